// The text, CSV and path-list reports of a scanned tree against golden files, read back;
// a tree of awkward names; the file rules (byte-order mark, append, replace, failure,
// cancellation); the cell rules of CSV and fixed-width text; rows handed over as a cursor.
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/containers/Qiv.Generics.Lists.h"
#include "model/Korvalin.Folder.Interfaces.h"
#include "platform/Platform.FileNames.h"
#include "settings/Korvalin.Options.Columns.h"
#include "sizetree/Korvalin.DataModel.Unloader.h"
#include "tests/reports/text/ExportTestSupport.h"
#include "tests/scanning/RootsTestSupport.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <array>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace ExportTest;

namespace {

// The report text with the machine's tree path, and the drive line of the volume it lies on,
// in a fixed form.
QString Normalized(const QByteArray& pBytes, const QString& pTreePath)
{
  // The mark is cut only where it leads the file. One that ended up further down, for instance
  // between two reports, stays in the text and so shows up in the comparison.
  QString lText = QString::fromUtf8(pBytes.startsWith(Bom()) ? pBytes.mid(Bom().size()) : pBytes);
  // This runs before the tree path is replaced, because the pattern needs a slash after "Drive: ":
  // were the tree itself the mount point, the line would already read "Drive: <TREE>" and no
  // longer match. The character classes exclude CR and LF, so one match stays within its line and
  // the line's end is kept.
  lText.replace(QRegularExpression(QStringLiteral("^Drive: /[^\\r\\n]* Size: [^\\r\\n]* Free: [^\\r\\n]*"),
                                   QRegularExpression::MultilineOption),
                QStringLiteral("<DRIVE>"));
  // Each occurrence is replaced, in the title as well as in path cells, so a golden file has to
  // hold <TREE> wherever the report names the scanned folder.
  return lText.replace(pTreePath, QStringLiteral("<TREE>"));
}

// A golden file holds text that is already normalized, <TREE> and <DRIVE> included; nothing is
// replaced in it here. A new golden file must therefore be made from the result of Normalized, not
// from a raw report.
QString Golden(const QString& pName)
{
  return QString::fromUtf8(ReadBytes(FixturePath(QStringLiteral("exporting/") + pName)));
}

class TTreeExport : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // FAIL is fatal in SetUp, so GoogleTest skips the test body; the tests can use
    // fTree.RootFolder() without checking it again.
    if (!fTree.Valid())
      FAIL() << "the fixture tree could not be scanned";
  }
  // pFile has to be the path pExporter was made with: the export returns no text, so the report is
  // read back from the disk. Use this for comparisons with golden files; tests that look at exact
  // bytes call ReadBytes themselves, since the mark is lost here.
  QString Export(const Ref<TBaseExport>& pExporter, const TExportSettings& pSettings, const QString& pFile)
  {
    RunExport(pExporter, pSettings);
    return Normalized(ReadBytes(pFile), fTree.Path());
  }

  TScannedTree fTree;
  TPublishedExportSettings fSettings;
};

// One golden file and the settings that produce it. Units switches two things, the unit in the
// cells and the size unit (automatic or bytes); Headers switches column captions and summary
// together.
struct TGoldenCase
{
  const char* Golden;
  TMediaType Media;
  bool Units;
  bool Headers;
};

// TTreeExport is already a ::testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class TTreeGolden : public TTreeExport, public ::testing::WithParamInterface<TGoldenCase>
{
};

TEST_P(TTreeGolden, CustomColumnsMatchTheGoldenReport)
{
  const TGoldenCase lCase = GetParam();
  TMediaSettings& lMedium = fSettings.Medium(lCase.Media);
  lMedium.SetUseDetailsViewColumns(false);
  // The report is to stand alone in its file, as the golden text does.
  lMedium.SetAppendtoFiles(false);
  lMedium.SetIncludeUnits(lCase.Units);
  // Without units the sizes are given in bytes, so a number in that golden file has one meaning
  // although no unit stands beside it.
  lMedium.SetSizeUnit(lCase.Units ? suAuto : suByte);
  lMedium.SetHeaderSettings(lCase.Headers ? THeaderSettings{ColumnHeaders, SummaryInformation} : THeaderSettings{});
  lMedium.SetListSeparator(lCase.Media == cmCSV ? QStringLiteral(",") : QStringLiteral(" "));
  // Published after the last change to the medium and before the exporter is made, so it does not
  // matter whether the exporter takes its settings when it is constructed or when it runs.
  fSettings.Publish(CustomColumns());
  // The name has no extension: the format comes from the exporter class chosen below, not from the
  // file name.
  const QString lFile = fTree.Report(QStringLiteral("report"));
  // Both arms are converted to Ref<TBaseExport> by hand because the conditional operator needs a
  // common type, and the two Make calls return references to different classes.
  const Ref<TBaseExport> lExporter = lCase.Media == cmCSV ? Ref<TBaseExport>(Make<TCSVExport>(lFile))
                                                          : Ref<TBaseExport>(Make<TFormattedTextExport>(lFile));
  QString lText = Export(lExporter, TreeSettings(fTree.RootFolder()), lFile);
  // The title line carries the tree's title, which holds the machine's path.
  EXPECT_EQ(lText.toStdString(), Golden(QString::fromLatin1(lCase.Golden)).toStdString());
}

// Each medium runs once with units and headers and once with neither. GoogleTest numbers the cases
// in this order (Reports/TTreeGolden.CustomColumnsMatchTheGoldenReport/0 to /3), so inserting one
// in the middle renames those after it; add new cases at the end.
INSTANTIATE_TEST_SUITE_P(Reports, TTreeGolden,
                         ::testing::Values(TGoldenCase{"tree-units-headers.txt", cmText, true, true},
                                           TGoldenCase{"tree-bytes-noheaders.txt", cmText, false, false},
                                           TGoldenCase{"tree-units-headers.csv", cmCSV, true, true},
                                           TGoldenCase{"tree-bytes-noheaders.csv", cmCSV, false, false}));

// The list is checked twice: as text against the golden file, and line by line against the disk,
// which also catches a golden file that agrees with the report on a wrong path.
TEST_F(TTreeExport, PathListMatchesTheGoldenList)
{
  fSettings.Publish(CustomColumns());
  const QString lFile = fTree.Report(QStringLiteral("paths.txt"));
  const QString lText = Export(Make<TPathListExport>(lFile, false), TreeSettings(fTree.RootFolder()), lFile);
  EXPECT_EQ(lText.toStdString(), Golden(QStringLiteral("tree-paths.txt")).toStdString());
  // The text was normalized, so the real tree path is put back before the disk is asked. Empty
  // parts are skipped because the CR LF after the last path leaves one.
  for (const QString& lLine : lText.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
    EXPECT_TRUE(QFileInfo::exists(QString(lLine).replace(QStringLiteral("<TREE>"), fTree.Path())))
        << lLine.toStdString();
}

TEST_F(TTreeExport, CsvReadsBackToTheValuesOfTheTree)
{
  TMediaSettings& lMedium = fSettings.Medium(cmCSV);
  lMedium.SetUseDetailsViewColumns(false);
  // Plain byte counts are needed here: toLongLong gives 0 for a cell such as "1.5 KB", and the
  // comparison with the sizes on disk would fail.
  lMedium.SetIncludeUnits(false);
  lMedium.SetSizeUnit(suByte);
  // This separator must be the character handed to ReadCsv below.
  lMedium.SetListSeparator(QStringLiteral(","));
  // Captions only: with the summary switched on, title and drive lines would come before the
  // captions, and the first row would not be the one checked.
  lMedium.SetHeaderSettings(THeaderSettings{ColumnHeaders});
  fSettings.Publish(CustomColumns());
  const QString lFile = fTree.Report(QStringLiteral("report.csv"));
  RunExport(Make<TCSVExport>(lFile), TreeSettings(fTree.RootFolder()));
  bool lOk = false;
  // The mark is cut off by its length, without looking, so that it does not become part of the
  // first caption. If the report began without one, real characters would be lost and the check of
  // the captions would fail.
  const QList<QStringList> lRows =
      ReadCsv(QString::fromUtf8(ReadBytes(lFile).mid(Bom().size())), QLatin1Char(','), lOk);
  ASSERT_TRUE(lOk);
  ASSERT_FALSE(lRows.isEmpty());
  EXPECT_EQ(lRows.first(),
            (QStringList{QStringLiteral("Name"), QStringLiteral("Size (Bytes)"), QStringLiteral("Files")}));
  // The key is the bare name without its folder, and a later row with the same name replaces the
  // earlier one. The check therefore relies on the names looked up being unique in the fixture
  // tree.
  QHash<QString, qint64> lSizes;
  // Row 0 holds the captions.
  for (qsizetype i = 1; i < lRows.size(); ++i) {
    // Fatal on purpose, since the next line reads cells 0 and 1 of the row.
    ASSERT_EQ(lRows.at(i).size(), 3);
    lSizes.insert(lRows.at(i).at(0), lRows.at(i).at(1).toLongLong());
  }
  // Every file of the tree with its size on disk, the awkward name among them.
  for (const QString& lName : {QStringLiteral("a.txt"), QStringLiteral("b c.log"), QStringLiteral("q\"uote,x.txt"),
                               QStringLiteral("c.dat"), QStringLiteral("d")}) {
    ASSERT_TRUE(lSizes.contains(lName)) << lName.toStdString();
    // The table gives bare names, so the folder is put back here: c.dat lies in sub, d in
    // sub/deeper, the other three directly in the tree. A file added to the list from elsewhere
    // needs its own branch.
    const QString lPath = lName == QStringLiteral("c.dat")
                              ? fTree.Path() + QStringLiteral("/sub/c.dat")
                              : (lName == QStringLiteral("d") ? fTree.Path() + QStringLiteral("/sub/deeper/d")
                                                              : fTree.Path() + QLatin1Char('/') + lName);
    EXPECT_EQ(lSizes.value(lName), QFileInfo(lPath).size()) << lName.toStdString();
  }
  // The folder is compared with a fixed number because QFileInfo::size of a directory does not
  // tell the size of its content. Changing the size of a file below "sub" in the fixture changes
  // this number.
  EXPECT_EQ(lSizes.value(QStringLiteral("sub")), 31);
}

// Finds a folder by its exact name among those the enumerator of pFolder hands out, or returns
// null, which callers must check. Only folders are asked for: the test below counts loaded files,
// and a lookup that also asked for files would change what is loaded before the report starts.
Ref<IHierarchicalElement> ChildNamed(const Ref<IHierarchicalElement>& pFolder, const QString& pName)
{
  const Ref<IHierarchicalElementEnumerator> lChildren =
      pFolder
          ->GetEnumeratorFiltered(TRecursionLevel::Create(Own(vt_DirLevel), 2147483647.0, false,
                                                          THierarchicalObjectTypes{htFolder}, nullptr))
          ->GetValue();
  // The enumerator stands before the first child, so MoveNext has to come before GetCurrent.
  while (lChildren->MoveNext())
    if (lChildren->GetCurrent()->GetObjectName() == pName)
      return lChildren->GetCurrent();
  return nullptr;
}

// An export has to load the files of folders nobody has read yet, and is to release just those.
// The test prepares both kinds of folder: "sub" with its files loaded beforehand, the root and
// "deeper" without.
TEST_F(TTreeExport, FilesReadForTheReportAreLetGoAndFilesLoadedBeforeStay)
{
  // The unloader is registered before the container is built, and both happen before the first
  // export that is to use it.
  RegisterDataModelUnloader();
  TQivGlobalContainer::Build();
  TMediaSettings& lMedium = fSettings.Medium(cmCSV);
  lMedium.SetUseDetailsViewColumns(false);
  // Both exports below write to the same path. If the second were appended, its text would hold
  // the first report too, and the two could not be equal.
  lMedium.SetAppendtoFiles(false);
  lMedium.SetHeaderSettings(THeaderSettings{ColumnHeaders});
  fSettings.Publish(CustomColumns());
  const Ref<IHierarchicalElement> lSub = ChildNamed(fTree.RootFolder(), QStringLiteral("sub"));
  ASSERT_TRUE(lSub);
  const Ref<IHierarchicalElement> lDeeper = ChildNamed(lSub, QStringLiteral("deeper"));
  ASSERT_TRUE(lDeeper);
  // A reader holds the files of "sub" already.
  ASSERT_TRUE(lSub->GetEnumeratorFiltered(FoldersAndFiles())->GetValue());
  // The starting point for the later check: one file, c.dat, is loaded in "sub". Without this, a
  // count of 1 after the export would not show that the export left it alone.
  ASSERT_EQ(LoadedFiles(lSub), 1);

  const QString lFile = fTree.Report(QStringLiteral("report.csv"));
  const QString lFirst = Export(Make<TCSVExport>(lFile), TreeSettings(fTree.RootFolder()), lFile);
  // The root and "deeper" had no reader before the export, so nothing may stay loaded there; "sub"
  // keeps the one file it had.
  EXPECT_EQ(LoadedFiles(fTree.RootFolder()), 0);
  EXPECT_EQ(LoadedFiles(lDeeper), 0);
  EXPECT_EQ(LoadedFiles(lSub), 1);
  // The next report reads them again and lists the same rows.
  const QString lSecond = Export(Make<TCSVExport>(lFile), TreeSettings(fTree.RootFolder()), lFile);
  EXPECT_EQ(lSecond.toStdString(), lFirst.toStdString());
  // Equal reports alone would also pass if both lacked the files, so one file from each of the
  // three folders is looked for.
  for (const QString& lName : {QStringLiteral("a.txt"), QStringLiteral("c.dat"), QStringLiteral("d")})
    EXPECT_TRUE(lFirst.contains(lName)) << lName.toStdString();
  EXPECT_EQ(LoadedFiles(fTree.RootFolder()), 0);
  // Letting go of the file items must not touch the folder's own figures: it still counts the 5
  // files of the tree while none of them is loaded at the root.
  EXPECT_EQ(Supports<IFolderData>(fTree.RootFolder())->GetPlainValue(Own(vt_Files)), 5);
}

// Runs the column set as TColumns constructs it, with no change by the test, so a new default
// column or a changed caption shows up here first.
TEST_F(TTreeExport, DefaultColumnSetWritesItsVisibleCaptionsAndEqualRows)
{
  const Ref<TColumns> lDefault = Make<TColumns>();
  TMediaSettings& lMedium = fSettings.Medium(cmCSV);
  lMedium.SetListSeparator(QStringLiteral(";"));
  lMedium.SetHeaderSettings(THeaderSettings{ColumnHeaders});
  fSettings.Publish(lDefault);
  const QString lFile = fTree.Report(QStringLiteral("default.csv"));
  RunExport(Make<TCSVExport>(lFile), TreeSettings(fTree.RootFolder()));
  bool lOk = false;
  const QList<QStringList> lRows =
      ReadCsv(QString::fromUtf8(ReadBytes(lFile).mid(Bom().size())), QLatin1Char(';'), lOk);
  ASSERT_TRUE(lOk);
  // At least one row besides the captions, or the check of equal widths below would have nothing
  // to compare.
  ASSERT_GT(lRows.size(), 1);
  // The golden file holds the captions on one line joined by "|". It is trimmed because a text
  // file usually ends with a line break, which the joined captions do not have.
  EXPECT_EQ(lRows.first().join(QLatin1Char('|')).toStdString(),
            Golden(QStringLiteral("default-columns-csv.txt")).trimmed().toStdString());
  for (const QStringList& lRow : lRows)
    EXPECT_EQ(lRow.size(), lRows.first().size());
}

// ---- Awkward names -------------------------------------------------------------------------

TEST(HostileTreeExport, EveryItemIsOneRowOrIsLeftOutAndCounted)
{
  // The tree comes from a generator with a fixed seed. The expected numbers are still counted from
  // the tree further down, so other generator arguments do not require new constants.
  ScanTest::TTree lBuilt({QStringLiteral("--hostile"), QStringLiteral("--files"), QStringLiteral("60"),
                          QStringLiteral("--seed"), QStringLiteral("7")});
  ASSERT_FIXTURE(lBuilt.Outcome());
  // Beside the generator's names: names with the CSV's separators and a path's look, a
  // real character of the block that stands for undecodable bytes, and a chain of folders
  // whose paths grow past 2000 characters.
  {
    // Paths are built from encoded bytes, as names in this test need not be valid UTF-8 and could
    // not all pass through a QString unchanged by plain UTF-8 conversion.
    const std::filesystem::path lTop(EncodeFileName(lBuilt.Path()).toStdString());
    std::filesystem::path lOdd = lTop / "semi;colon,comma|pipe \\back";
    ASSERT_TRUE(std::filesystem::create_directory(lOdd));
    // The bytes FF and FE occur in no valid UTF-8 text, while the three bytes at the start do form
    // a character, so one name holds both kinds. The temporary stream is closed at the end of the
    // statement, which leaves a file of one byte.
    std::ofstream(lOdd / "\xef\xbe\x80private \xff\xfe.bin").put('x');
    std::ofstream(lOdd / "..looks like ..").put('x');
    std::filesystem::path lDeep = lTop;
    // Each name has 4 + 1 + 64 = 69 characters for 0 to 9 and 70 for 10 to 29; with a slash each,
    // the chain adds 10 * 70 + 20 * 71 = 2120 characters. That passes the 2000 checked below,
    // while a single name stays under the usual limit of 255 bytes and the whole path under the
    // 4096 of Linux.
    for (int i = 0; i < 30; ++i) {
      lDeep /= std::string("deep") + std::to_string(i) + std::string(64, 'x');
      ASSERT_TRUE(std::filesystem::create_directory(lDeep));
    }
    std::ofstream(lDeep / "leaf\\file;,\"x\".txt").put('x');
  }
  // Scanned only now, after the extra names exist; anything created later would be on disk but not
  // in the report.
  TScannedTree lTree(lBuilt.Path());
  ASSERT_TRUE(lTree.RootFolder());
  TPublishedExportSettings lSettings;
  for (TMediaType lMedia : {cmCSV, cmText}) {
    lSettings.Medium(lMedia).SetUseDetailsViewColumns(false);
    lSettings.Medium(lMedia).SetHeaderSettings(THeaderSettings{ColumnHeaders});
    lSettings.Medium(lMedia).SetAppendtoFiles(false);
  }
  lSettings.Medium(cmCSV).SetListSeparator(QStringLiteral(","));
  const Ref<IViewTypeColumns> lColumns = CustomColumns();
  // The path becomes the fourth column after name, size and files. The checks below depend on that
  // place: they expect 4 cells in each row and take the last one as the path. It is added with no
  // media, so it is then made visible for text and CSV.
  lColumns->AddColumn(Own(vt_FullPath), TMediaTypes());
  for (TMediaType lMedia : {cmText, cmCSV})
    lColumns->GetColumn(Own(vt_FullPath))->GetMedia()->GetItem(lMedia)->SetVisible(true);
  lColumns->InvalidateVisibleOrder();
  lSettings.Publish(lColumns);

  // The items and their paths, as the walk sees them.
  int64_t lItems = 0;
  // A path list has one path per line, so a path with a line break cannot be written to it. These
  // are counted here to be compared with the number the exporter reports as left out.
  int64_t lBrokenPaths = 0;
  // Walks the tree by calling itself through the std::function, which is why it captures by
  // reference and needs its type spelled out. The folder it starts with is not counted, just as
  // the root gets no row in the report.
  std::function<void(const Ref<IHierarchicalElement>&)> lCount = [&](const Ref<IHierarchicalElement>& pFolder) {
    const Ref<IHierarchicalElementEnumerator> lChildren = pFolder->GetEnumeratorFiltered(FoldersAndFiles())->GetValue();
    // A folder may answer no enumerator at all; it then counts as one without children.
    while (lChildren && lChildren->MoveNext()) {
      const Ref<IHierarchicalElement> lChild = lChildren->GetCurrent();
      ++lItems;
      // The full path is examined, not the name: a file with a harmless name inside a folder whose
      // name holds a line break has a broken path as well.
      const QString lPath = lChild->GetFormattedString(Own(vt_FullPath));
      if (lPath.contains(QLatin1Char('\r')) || lPath.contains(QLatin1Char('\n')))
        ++lBrokenPaths;
      if (lChild->GetHierarchicalObjectType() == htFolder)
        lCount(lChild);
    }
  };
  lCount(lTree.RootFolder());
  ASSERT_GT(lItems, 0);

  const QString lCsv = lBuilt.Scratch() + QStringLiteral("/hostile.csv");
  RunExport(Make<TCSVExport>(lCsv), TreeSettings(lTree.RootFolder()));
  bool lOk = false;
  const QList<QStringList> lRows = ReadCsv(QString::fromUtf8(ReadBytes(lCsv).mid(Bom().size())), QLatin1Char(','), lOk);
  EXPECT_TRUE(lOk);
  // One row per item plus the captions. A line break in a name that was not quoted would split its
  // row and raise this number.
  EXPECT_EQ(lRows.size(), lItems + 1);
  for (const QStringList& lRow : lRows)
    EXPECT_EQ(lRow.size(), 4);
  // The rows' paths are those on disk: every folder (with its delimiter) and every file
  // below the root, its bytes decoded, once each.
  QStringList lOnDisk;
  // From here the disk is read independently of the scanner, so an error shared by the walk above
  // and the export would still be noticed.
  const std::filesystem::path lTopBytes(EncodeFileName(lTree.Path()).toStdString());
  for (const auto& lEntry : std::filesystem::recursive_directory_iterator(lTopBytes)) {
    // This has to come before is_directory, which follows a link: a link to a folder would
    // otherwise be listed as a folder with a slash.
    if (lEntry.is_symlink())
      continue;
    // native() gives the bytes of the name as the system stores them, with no conversion. They go
    // through the same decoding as the report's paths, so undecodable bytes compare equal.
    const std::string& lBytes = lEntry.path().native();
    lOnDisk.append(DecodeFileName(lBytes.data(), qsizetype(lBytes.size())) +
                   (lEntry.is_directory() ? QStringLiteral("/") : QString()));
  }
  QStringList lRowPaths;
  for (qsizetype i = 1; i < lRows.size(); ++i)
    if (!lRows.at(i).isEmpty() && lRows.at(i).last().startsWith(lTree.Path()))
      lRowPaths.append(lRows.at(i).last());
  // The chain of deep folders alone brings 30 entries and its file one more, so a smaller number
  // means the disk was not walked through.
  ASSERT_GT(lOnDisk.size(), 30);
  // Shows that the longest path got into the report uncut; the chain built above is what takes it
  // past 2000.
  EXPECT_GT(std::max_element(lRowPaths.begin(), lRowPaths.end(),
                             [](const QString& a, const QString& b) { return a.size() < b.size(); })
                ->size(),
            2000);
  // Exactly one: 0 means an item is missing or its name was altered, 2 means it was written twice.
  for (const QString& lPath : std::as_const(lOnDisk))
    EXPECT_EQ(lRowPaths.count(lPath), 1) << lPath.toStdString();

  const QString lText = lBuilt.Scratch() + QStringLiteral("/hostile.txt");
  RunExport(Make<TFormattedTextExport>(lText), TreeSettings(lTree.RootFolder()));
  const QStringList lLines = QString::fromUtf8(ReadBytes(lText)).split(QStringLiteral("\r\n"));
  // Header row, underline, one line per item, and the empty rest after the last CR LF.
  EXPECT_EQ(lLines.size(), lItems + 3);
  // After splitting at CR LF, a single CR or LF left in a line can only come from a name that was
  // written raw.
  for (const QString& lLine : lLines)
    EXPECT_FALSE(lLine.contains(QLatin1Char('\n')) || lLine.contains(QLatin1Char('\r')));

  const QString lList = lBuilt.Scratch() + QStringLiteral("/hostile-paths.txt");
  const Ref<TPathListExport> lPaths = Make<TPathListExport>(lList, false);
  RunExport(lPaths, TreeSettings(lTree.RootFolder()));
  // Leaving out an item is allowed only if it is counted. Together with the number of lines below,
  // each item is either listed or in this count.
  EXPECT_EQ(lPaths->LeftOutItems(), lBrokenPaths);
  const QStringList lPathLines =
      QString::fromUtf8(ReadBytes(lList).mid(Bom().size())).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  EXPECT_EQ(lPathLines.size(), lItems - lBrokenPaths);
  for (const QString& lLine : lPathLines)
    EXPECT_TRUE(lLine.startsWith(lTree.Path())) << lLine.toStdString();
}

// ---- File rules ----------------------------------------------------------------------------

class TFileRules : public TTreeExport
{
protected:
  // GoogleTest calls only this override, so the base has to be called by hand. If the base fails,
  // it returns here and the settings are still made, but the test body is skipped.
  void SetUp() override
  {
    TTreeExport::SetUp();
    TMediaSettings& lMedium = fSettings.Medium(cmCSV);
    lMedium.SetUseDetailsViewColumns(false);
    lMedium.SetHeaderSettings(THeaderSettings{ColumnHeaders});
    lMedium.SetListSeparator(QStringLiteral(","));
    fSettings.Publish(CustomColumns());
  }
  // Writes the tree's CSV to pFile and returns the raw bytes, mark included. Nothing is
  // normalized: the results are compared only with other reports of the same tree in the same run.
  QByteArray CsvOfTree(bool pAppend, const QString& pFile)
  {
    const Ref<TCSVExport> lExporter = Make<TCSVExport>(pFile);
    // Append is set on the exporter for this one run, which lets a test try both ways without
    // publishing the settings again.
    lExporter->SetAppendToFile(pAppend);
    RunExport(lExporter, TreeSettings(fTree.RootFolder()));
    return ReadBytes(pFile);
  }
};

TEST_F(TFileRules, ByteOrderMarkOnlyAtTheStartOfAFile)
{
  const QString lFile = fTree.Report(QStringLiteral("bom.csv"));
  struct TCase
  {
    const char* Name;
    bool Exists;
    QByteArray Former;
    bool Append;
  };
  // What counts is content, not existence: an empty file that is appended to gets the mark like a
  // new one, and only a file that already has bytes goes without.
  const TCase cCases[] = {{"new file", false, {}, true},
                          {"empty file appended to", true, {}, true},
                          {"non-empty file appended to", true, QByteArray("former\r\n"), true},
                          {"non-empty file replaced", true, QByteArray("former\r\n"), false}};
  // The reference for all cases, made once. The file is removed at the start of each round, so
  // this first report does not leak into the "new file" case.
  const QByteArray lAlone = CsvOfTree(false, lFile);
  ASSERT_TRUE(lAlone.startsWith(Bom()));
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    QFile::remove(lFile);
    if (lCase.Exists) {
      ASSERT_TRUE(WriteBytes(lFile, lCase.Former));
    }
    const QByteArray lResult = CsvOfTree(lCase.Append, lFile);
    // For "former" appended to, the expected bytes are the former line followed by the report
    // without its mark; in the other three cases they are the plain report.
    const QByteArray lExpected =
        (lCase.Append && !lCase.Former.isEmpty()) ? lCase.Former + lAlone.mid(Bom().size()) : lAlone;
    EXPECT_EQ(lResult, lExpected);
    EXPECT_EQ(lResult.count(Bom()), 1 - (lCase.Append && !lCase.Former.isEmpty() ? 1 : 0));
  }
}

// A presenter no text report can write: the export fails after the first list.
class TPictureOnlyPresenter : public TInterfacedObject, public virtual IHasTitle
{
public:
  // The title is what the failing test looks for in the error message.
  QString GetTitle() override { return QStringLiteral("Chart"); }
  QString GetSubTitle() override { return QString(); }
  QString GetTitle(TMarkState) override { return GetTitle(); }
  QString GetDescription(TMarkState) override { return QString(); }
};

TEST_F(TFileRules, FailedExportLeavesTheFormerFileAsItWas)
{
  const QString lFile = fTree.Report(QStringLiteral("former.csv"));
  const QByteArray lFormer("former report\r\n");
  // The former file has to survive in both modes: a replacing export must not have emptied it, an
  // appending one must not have left its first list at the end.
  for (bool lAppend : {false, true}) {
    SCOPED_TRACE(lAppend ? "append" : "replace");
    ASSERT_TRUE(WriteBytes(lFile, lFormer));
    TExportSettings lSettings = TreeSettings(fTree.RootFolder());
    // Placed after the tree's own presenter, so one complete list has been produced by the time
    // the export fails. With the order reversed, the test would not show that finished output is
    // withdrawn.
    lSettings.Presenter.append(Make<TPictureOnlyPresenter>());
    const Ref<TCSVExport> lExporter = Make<TCSVExport>(lFile);
    lExporter->SetAppendToFile(lAppend);
    try {
      RunExport(lExporter, lSettings);
      // Not fatal, so a failure in one mode still lets the other one run.
      ADD_FAILURE() << "the picture-only presenter was exported";
    } catch (const EInvalidOp& E) {
      EXPECT_TRUE(E.Message().contains(QStringLiteral("Chart"))) << E.Message().toStdString();
    }
    EXPECT_EQ(ReadBytes(lFile), lFormer);
    // Hidden files are listed too, to catch a temporary file left behind. This holds only as long
    // as the test writes no other report to that folder.
    EXPECT_EQ(QDir(fTree.Report(QString())).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("former.csv")});
  }
}

TEST_F(TFileRules, UnwritableTargetGivesAClearErrorAndKeepsTheFile)
{
  // A target below a regular file cannot be created, whoever runs the test.
  const QString lBlocker = fTree.Report(QStringLiteral("blocker"));
  // A path below a regular file fails because its parent is no directory. A missing write
  // permission would not do, since it does not stop the superuser.
  ASSERT_TRUE(WriteBytes(lBlocker, QByteArray("keep")));
  const QString lFile = lBlocker + QStringLiteral("/report.csv");
  for (bool lAppend : {false, true}) {
    const Ref<TCSVExport> lExporter = Make<TCSVExport>(lFile);
    lExporter->SetAppendToFile(lAppend);
    try {
      RunExport(lExporter, TreeSettings(fTree.RootFolder()));
      ADD_FAILURE() << "wrote below a file";
    } catch (const EOSError& E) {
      // The message has to name the target, and the system's error code has to be passed on, not
      // lost on the way.
      EXPECT_TRUE(E.Message().contains(lFile)) << E.Message().toStdString();
      EXPECT_NE(E.ErrorCode, 0u);
    }
  }
  EXPECT_EQ(ReadBytes(lBlocker), QByteArray("keep"));
}

TEST_F(TFileRules, CancelledExportKeepsTheRowsWritten)
{
  const QString lFile = fTree.Report(QStringLiteral("cancelled.csv"));
  ASSERT_TRUE(WriteBytes(lFile, QByteArray("former\r\n")));
  // The uncancelled report goes to a file of its own and serves as the text the cancelled one must
  // be a beginning of.
  const QByteArray lFull = CsvOfTree(false, fTree.Report(QStringLiteral("full.csv")));
  const Ref<TDummyProgressControl> lProgress = Make<TDummyProgressControl>();
  TExportSettings lSettings = TreeSettings(fTree.RootFolder());
  lSettings.Progress = lProgress;
  const Ref<TCSVExport> lExporter = Make<TCSVExport>(lFile);
  lExporter->SetAppendToFile(false);
  int lSeen = 0;
  lExporter->SetFilterPredicate([&](const Ref<IMetaDataFormatter>&) {
    // The filter is asked while the rows are being written, which makes it a place to cancel at a
    // known row. It still returns true on the second call, so that row is accepted and written:
    // captions, row 1 and row 2 give the 3 line breaks expected below.
    if (++lSeen == 2)
      lProgress->Cancel();
    return true;
  });
  RunExport(lExporter, lSettings);
  const QByteArray lResult = ReadBytes(lFile);
  // The header and the two rows written before the cancellation, nothing else.
  EXPECT_EQ(lResult.count("\r\n"), 3);
  // As a beginning of the full report, the result also shows that the former content is gone and
  // that no half row follows.
  EXPECT_TRUE(lFull.startsWith(lResult));
}

TEST_F(TFileRules, TwoPresentersShareOneFileWithTwoLineBreaksBetween)
{
  const QString lFile = fTree.Report(QStringLiteral("two.csv"));
  const QByteArray lOne = CsvOfTree(false, fTree.Report(QStringLiteral("one.csv")));
  TExportSettings lSettings = TreeSettings(fTree.RootFolder());
  // A second view of the same tree, so the second list has the same bytes as the first and the
  // expected file can be put together from one report.
  lSettings.Presenter.append(Make<TDefaultHierarchicalViewModelProvider>(QString()));
  const Ref<TCSVExport> lExporter = Make<TCSVExport>(lFile);
  lExporter->SetAppendToFile(false);
  RunExport(lExporter, lSettings);
  // The captions are repeated for the second list, but the byte-order mark is not: it belongs to
  // the file, not to a list.
  EXPECT_EQ(ReadBytes(lFile), lOne + QByteArray("\r\n\r\n") + lOne.mid(Bom().size()));
}

// The report as a string is the file's text (after CR LF); an HTML file's text stands as
// it is, with no clipboard header before it.
TEST_F(TFileRules, ReportAsStringIsTheFileText)
{
  const QByteArray lFile = CsvOfTree(false, fTree.Report(QStringLiteral("plain.csv")));
  // The function under test chooses the path itself and passes it in here. The return value is
  // converted so that the lambda yields the base type for whatever exporter it makes.
  auto lCreate = [](const QString& pPath) { return Ref<TFileStreamExport>(Make<TCSVExport>(pPath)); };
  const TExportSettings lSettings = TreeSettings(fTree.RootFolder());
  const QString lFileText = QString::fromUtf8(lFile.mid(Bom().size()));
  EXPECT_EQ(TFileStreamExport::GetReportAsString(lCreate, QStringLiteral(".csv"), lSettings, {}),
            lFileText + QStringLiteral("\r\n"));
  // The same CSV exporter is used as before, so the missing CR LF at the end is due to the
  // extension alone.
  EXPECT_EQ(TFileStreamExport::GetReportAsString(lCreate, QStringLiteral(".html"), lSettings, {}), lFileText);
}

TEST_F(TFileRules, TextReportAppendedStartsWithTheDivider)
{
  TMediaSettings& lText = fSettings.Medium(cmText);
  lText.SetUseDetailsViewColumns(false);
  lText.SetHeaderSettings(THeaderSettings{ColumnHeaders, SummaryInformation});
  // SetUp has already published, so the settings are published again after the text medium was
  // changed.
  fSettings.Publish(CustomColumns());
  const QString lFile = fTree.Report(QStringLiteral("appended.txt"));
  const QByteArray lFormer = QByteArray("earlier report\r\n");
  ASSERT_TRUE(WriteBytes(lFile, lFormer));
  const Ref<TFormattedTextExport> lExporter = Make<TFormattedTextExport>(lFile);
  lExporter->SetAppendToFile(true);
  RunExport(lExporter, TreeSettings(fTree.RootFolder()));
  // The former text already ends with CR LF, so the two further ones leave two empty lines before
  // the divider of 48 underscores. Only the beginning is compared, because the lines after the
  // title depend on the machine.
  EXPECT_TRUE(ReadBytes(lFile).startsWith(lFormer + "\r\n\r\n" + QByteArray(48, '_') + "\r\nReport title\r\n"));
}

TEST_F(TFileRules, ScanThrottleIsOffWhileAListIsWrittenAndBackAfterwards)
{
  // Gives the throttle a value of its own, 10, that can be told from the -1 seen during the
  // export.
  fSettings.Publish(CustomColumns(), [](TModelSettings& pSettings) { pSettings.MaxThrottleWaitTime = 10; });
  const Ref<TCSVExport> lExporter = Make<TCSVExport>(fTree.Report(QStringLiteral("throttle.csv")));
  QList<int> lSeen;
  // The filter serves as a probe here: it runs while the list is written and notes the value in
  // force for each row.
  lExporter->SetFilterPredicate([&](const Ref<IMetaDataFormatter>&) {
    lSeen.append(TModelSettings::Current()->EffectiveMaxThrottleWaitTime());
    return true;
  });
  RunExport(lExporter, TreeSettings(fTree.RootFolder()));
  // Without a single row, the comparison with a list of the same length would be true for two
  // empty lists.
  ASSERT_FALSE(lSeen.isEmpty());
  EXPECT_EQ(lSeen, QList<int>(lSeen.size(), -1));
  // Both are checked: the value in force is back, and the stored setting still holds what was
  // published.
  EXPECT_EQ(TModelSettings::Current()->EffectiveMaxThrottleWaitTime(), 10);
  EXPECT_EQ(TModelSettings::Current()->MaxThrottleWaitTime, 10);
}

TEST(ExportOptions, JobsStartWithTheirDocumentedDefaults)
{
  const TExportOptions lPlain = TExportOptions::Create(nullptr, QStringLiteral("r.txt"));
  EXPECT_EQ(lPlain.MediaType, cmText);
  EXPECT_EQ(lPlain.FilePath, QStringLiteral("r.txt"));
  // The parentheses around the arrays are needed, since the preprocessor would take the commas
  // inside the braces as separators of macro arguments.
  EXPECT_EQ((std::array{lPlain.ImageWidth, lPlain.ImageHeight, lPlain.MinImageWidth, lPlain.MinImageHeight}),
            (std::array{-1, -1, -1, -1}));
  EXPECT_TRUE(lPlain.Settings.RecursionLevel.IsFull());
  EXPECT_TRUE(lPlain.Settings.Progress);
  EXPECT_FALSE(lPlain.Settings.HierarchicalObject());

  const TExportOptions lChart = TExportOptions::ChartExportOptions(nullptr, QStringLiteral("c.png"), 640, 480);
  EXPECT_EQ(std::make_pair(lChart.ImageWidth, lChart.ImageHeight), std::make_pair(640, 480));
  EXPECT_EQ(TExportOptions::UnattendedExportOptions(nullptr, QString(), cmCSV).MediaType, cmCSV);

  // A list job brings its own rows, so its recursion level names no object types to descend to;
  // the rows are limited to the selected ones.
  const TExportOptions lList =
      TExportOptions::ListExportOptions(QStringLiteral("l.csv"), cmCSV, QStringLiteral("List"), true, false);
  EXPECT_TRUE(lList.Settings.RecursionLevel.HierarchicalObjectTypes.IsEmpty());
  EXPECT_EQ(lList.RequiredStates, TMarkStates{ms_Selected});
  EXPECT_EQ(lList.Title, QStringLiteral("List"));
}

TEST(TextExportRegistration, ContainerMakesTheTextAndCsvReports)
{
  RegisterTextExporters();
  TQivGlobalContainer::Build();
  // The exporter is found by a name, and the second argument carries the values for its
  // constructor, here the file path. The last check of the test shows that the path arrives.
  const Ref<IExportMaster> lText =
      TQivGlobalContainer::Resolve<IExportMaster>(QStringLiteral("txt"), {QStringLiteral("a.txt")});
  const Ref<IExportMaster> lCsv =
      TQivGlobalContainer::Resolve<IExportMaster>(QStringLiteral("csv"), {QStringLiteral("a.csv")});
  EXPECT_TRUE(Supports<TFormattedTextExport>(lText));
  EXPECT_TRUE(Supports<TCSVExport>(lCsv));
  EXPECT_EQ(Supports<TCSVExport>(lCsv)->FilePath(), QStringLiteral("a.csv"));
}

// ---- Cell rules ----------------------------------------------------------------------------

TEST(CsvCell, QuotesWhereReadersWouldSplitTheValue)
{
  struct TCase
  {
    bool Text;
    QString Value, Separator, Group, Expected;
  };
  // A text cell is quoted even when plain; other cells only if they hold the separator, a quote or
  // a line break. The group separator goes first: "1,234,567" becomes 1234567, which then needs no
  // quotes although the list separator is a comma. With no group separator given, "1,5 KB" keeps
  // its comma and is quoted. Quotes inside a quoted cell are doubled.
  const TCase cCases[] = {
      {true, QStringLiteral("a\"b"), QStringLiteral(","), QString(), QStringLiteral("\"a\"\"b\"")},
      {true, QStringLiteral("plain"), QStringLiteral(";"), QString(), QStringLiteral("\"plain\"")},
      {false, QStringLiteral("1,5 KB"), QStringLiteral(";"), QString(), QStringLiteral("1,5 KB")},
      {false, QStringLiteral("1,5 KB"), QStringLiteral(","), QString(), QStringLiteral("\"1,5 KB\"")},
      {false, QStringLiteral("1,234,567"), QStringLiteral(","), QStringLiteral(","), QStringLiteral("1234567")},
      {false, QStringLiteral("1.234,5"), QStringLiteral(";"), QStringLiteral("."), QStringLiteral("1234,5")},
      {false, QStringLiteral("line\r\nbreak"), QStringLiteral(","), QString(), QStringLiteral("\"line\r\nbreak\"")},
      {false, QStringLiteral("say \"x\""), QStringLiteral(","), QString(), QStringLiteral("\"say \"\"x\"\"\"")},
  };
  for (const TCase& lCase : cCases)
    EXPECT_EQ(TCSVExport::FormatCsvCell(lCase.Text, lCase.Value, lCase.Separator, lCase.Group), lCase.Expected)
        << lCase.Value.toStdString();
}

// The rows made ahead of the writer get their cells written straight into the row's UTF-8
// text: the same bytes as the cell's text encoded by QString::toUtf8, also for quotes, line
// breaks and halves of a surrogate pair ("?" there, not U+FFFD).
class TCsvCellProbe : public TCSVExport
{
public:
  using TCSVExport::AppendCell;
  using TCSVExport::FormatCell;
  using TCSVExport::TakeGroupSeparator;
  using TCSVExport::TCSVExport;
};

// Opens the same two methods of TTextExport, so its cells are held against its own FormatCell and
// not against the CSV rules.
class TTabCellProbe : public TTextExport
{
public:
  using TTextExport::AppendCell;
  using TTextExport::FormatCell;
  using TTextExport::TTextExport;
};

TEST(CsvCell, WrittenIntoTheRowAsTheCellsTextEncodes)
{
  // The surrogate halves are built from QChar because a string literal cannot spell one alone.
  // They stand by themselves, before a quote and at the very end, where a writer that looks at the
  // next character could go wrong; the last value holds a complete pair, which must stay one
  // character.
  const QString cValues[] = {QString(),
                             QStringLiteral("plain"),
                             QStringLiteral("a\"b\"\"c\""),
                             QStringLiteral("line\r\nbreak"),
                             QStringLiteral("tab\tand") + QChar(char16_t(1)) + QStringLiteral("control"),
                             QString(QChar(char16_t(0xD800))),
                             QStringLiteral("a") + QChar(char16_t(0xDC00)) + QStringLiteral("\"b"),
                             QStringLiteral("\"") + QChar(char16_t(0xD83D)),
                             QStringLiteral("smile \U0001F600 caf\u00E9")};
  const Ref<TCsvCellProbe> lCsv = Make<TCsvCellProbe>(QStringLiteral("a.csv"));
  const Ref<TTabCellProbe> lTabs = Make<TTabCellProbe>(QStringLiteral("a.txt"));
  // A text column and a number column, since the two are quoted by different rules.
  for (const TShellColumnId& lColumn : {Own(vt_Name), Own(vt_Size)})
    for (const QString& lValue : cValues) {
      SCOPED_TRACE(testing::Message() << QString::fromLatin1(lValue.toUtf8().toHex()).toStdString());
      // The row starts with a byte of its own, which shows that the cell is added behind existing
      // content and does not replace it.
      QByteArray lCsvRow("x");
      lCsv->AppendCell(lColumn, lValue, lCsvRow);
      EXPECT_EQ(lCsvRow, QByteArray("x") + lCsv->FormatCell(lColumn, lValue, QString()).toUtf8());
      QByteArray lTabRow("x");
      lTabs->AppendCell(lColumn, lValue, lTabRow);
      EXPECT_EQ(lTabRow, QByteArray("x") + lTabs->FormatCell(lColumn, lValue, QString()).toUtf8());
    }
}

// Where the locale's thousands separator is the list separator, number cells lose it, and
// the cells written straight into the row are still the bytes of the cell's text: plain
// numbers, and the numbers that quotes, line breaks, other characters or a separator of
// several characters take past that short way.
TEST(CsvCell, NumbersLoseTheGroupSeparatorWrittenIntoTheRowAsTheCellsText)
{
  // A default-constructed QLocale is a copy of the current default, kept to be set again at the
  // end; the default locale is shared by all tests of the process.
  const QLocale lLocale;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  const Ref<TCsvCellProbe> lCsv = Make<TCsvCellProbe>(QStringLiteral("a.csv"));
  // The locale has to be set before this, as the group separator is taken from it; the exporter's
  // settings are taken first because they supply the list separator it is compared with.
  lCsv->TakeSettings();
  lCsv->TakeGroupSeparator();
  // Makes sure that the separator really is removed now. If it were not, the comparisons below
  // would still agree, but on cells that never lost anything.
  ASSERT_EQ(lCsv->FormatCell(Own(vt_Size), QStringLiteral("1,234,567"), QString()), QStringLiteral("1234567"));
  // Some values combine several rules: ",," consists of separators only, and in 1,5"2 a separator
  // is dropped while the quote has to be doubled.
  const QString cValues[] = {QString(),
                             QStringLiteral("1,234,567"),
                             QStringLiteral(",,"),
                             QStringLiteral("12.5 %"),
                             QStringLiteral("1,5\"2"),
                             QStringLiteral("1,2\n3"),
                             QStringLiteral("9\r"),
                             QStringLiteral("1,234 caf\u00E9"),
                             QStringLiteral("1\u00A0234,5"),
                             QStringLiteral("2,0") + QChar(char16_t(0xD800)),
                             QStringLiteral("27 Dec 2026")};
  for (const TShellColumnId& lColumn : {Own(vt_Size), Own(vt_Name)})
    for (const QString& lValue : cValues) {
      SCOPED_TRACE(testing::Message() << QString::fromLatin1(lValue.toUtf8().toHex()).toStdString());
      QByteArray lRow("x");
      lCsv->AppendCell(lColumn, lValue, lRow);
      EXPECT_EQ(lRow, QByteArray("x") + lCsv->FormatCell(lColumn, lValue, QString()).toUtf8());
    }
  QLocale::setDefault(lLocale);
}

TEST(FixedWidthText, HeaderCaptionsWrapIntoRowsOfTheColumnWidth)
{
  // The first caption is cut at 5 characters into "NineC" and "hars", the second fits and is moved
  // right to width 6. Each row is 5 + 1 + 6 = 12 characters wide, also where a column has no text
  // left, and the last row is the underline.
  const QStringList lRows =
      TFormattedTextExport::HeaderRows({QStringLiteral("NineChars"), QStringLiteral("Size")}, {5, 6},
                                       {taLeftJustify, taRightJustify}, QStringLiteral(" "));
  EXPECT_EQ(lRows, (QStringList{QStringLiteral("NineC   Size"), QStringLiteral("hars        "),
                                QStringLiteral("----- ------")}));
  // A blank that would begin a continuation piece is dropped.
  EXPECT_EQ(
      TFormattedTextExport::HeaderRows({QStringLiteral("Last Access")}, {5}, {taLeftJustify}, QStringLiteral(" ")),
      (QStringList{QStringLiteral("Last "), QStringLiteral("Acces"), QStringLiteral("s    "),
                   QStringLiteral("-----")}));
}

TEST(FixedWidthText, CellsAreCutAndPaddedByAlignment)
{
  const QString E(QChar(char16_t(0x2026)));
  struct TCase
  {
    QString Text;
    int Width;
    TAlignment Alignment;
    bool PathLike;
    QString Expected;
  };
  // Alignment also decides which end is lost, and the ellipsis counts towards the width. "123,456
  // KB" at width 6, right-aligned, keeps its last 5 characters behind the ellipsis; "abcdefgh" at
  // width 5, left-aligned, keeps its first 4 before it. Width 0 gives an empty cell, not a lone
  // ellipsis.
  const TCase cCases[] = {
      {QStringLiteral("123,456 KB"), 6, taRightJustify, false, E + QStringLiteral("56 KB")},
      {QStringLiteral("abcdefgh"), 5, taLeftJustify, false, QStringLiteral("abcd") + E},
      {QStringLiteral("ab"), 5, taLeftJustify, false, QStringLiteral("ab   ")},
      {QStringLiteral("ab"), 5, taRightJustify, false, QStringLiteral("   ab")},
      {QStringLiteral("anything"), 0, taLeftJustify, false, QString()},
  };
  for (const TCase& lCase : cCases)
    EXPECT_EQ(TFormattedTextExport::FitCell(lCase.Text, lCase.Width, lCase.Alignment, lCase.PathLike), lCase.Expected)
        << lCase.Text.toStdString();
  // A long path loses its middle, not its end.
  const QString lPath = QStringLiteral("/home/user/some/deep/folder/file.txt");
  // The path has 36 characters, so 16 or more must go. It is trimmed before the check of its end
  // because a shortened path that comes out below 20 is filled up with blanks.
  const QString lShort = TFormattedTextExport::FitCell(lPath, 20, taLeftJustify, true);
  EXPECT_EQ(lShort.size(), 20);
  EXPECT_TRUE(lShort.trimmed().endsWith(QStringLiteral("file.txt"))) << lShort.toStdString();
  EXPECT_TRUE(lShort.contains(E));
}

TEST(TextCells, ControlCharactersShowAsTheirSymbols)
{
  // Each symbol is 0x2400 plus the code of the control character, so tab (9) becomes 0x2409. CR LF
  // gives two symbols: characters are replaced one for one and the length stays the same.
  EXPECT_EQ(ControlCharactersAsSymbols(QStringLiteral("a\tb\r\nc")), QStringLiteral("a") + QChar(char16_t(0x2409)) +
                                                                         QStringLiteral("b") + QChar(char16_t(0x240D)) +
                                                                         QChar(char16_t(0x240A)) + QStringLiteral("c"));
}

// ---- Row sources -------------------------------------------------------------------------

// Rows handed over as a cursor: walking them again continues where the first walk ended.
class TRowsWalkedOnce : public TEnumeratorIntf<Ref<IMetaDataFormatter>>
{
public:
  explicit TRowsWalkedOnce(QList<Ref<IMetaDataFormatter>> pRows)
      : fRows(std::move(pRows))
  {
  }

protected:
  Ref<IMetaDataFormatter> DoGetCurrent() override { return fRows.at(fIndex); }
  // The index only grows and nothing sets it back, so a second walk finds no rows that the first
  // one has already passed. It starts at -1, hence GetCurrent is valid only after a MoveNext that
  // returned true.
  bool DoMoveNext() override { return ++fIndex < fRows.size(); }

private:
  QList<Ref<IMetaDataFormatter>> fRows;
  qsizetype fIndex = -1;
};

// An item of a scan root, of the kind given.
class TItemOfRoot : public RootsTest::TNode
{
public:
  // The node gets no parent; its link to the scan is the root alone, which may be null for an item
  // that belongs to none. The path lies below /data in either case.
  TItemOfRoot(THierarchicalObjectType pType, const QString& pName, Ref<IHierarchicalRoot> pRoot)
      : TNode(pType, pName, nullptr)
      , fRoot(std::move(pRoot))
  {
    SetFullPath(QStringLiteral("/data/") + pName);
  }
  Ref<IHierarchicalRoot> GetRoot() override { return fRoot; }

private:
  Ref<IHierarchicalRoot> fRoot;
};

class TRowSources : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The later lines rely on this directory. If it fails, SetUp ends here and fRoot stays null.
    ASSERT_TRUE(fDir.isValid());
    TMediaSettings& lMedium = fSettings.Medium(cmCSV);
    lMedium.SetUseDetailsViewColumns(false);
    // The summary is switched on because the drive line is part of it.
    lMedium.SetHeaderSettings(THeaderSettings{ColumnHeaders, SummaryInformation});
    lMedium.SetListSeparator(QStringLiteral(","));
    fSettings.Publish(CustomColumns());
    fRoot = Make<RootsTest::TRoot>(QStringLiteral("/data"));
    // These three values are what the drive line of the header is made from, so the tests need no
    // real volume.
    fRoot->Folder()->SetText(RootDriveInfoColumn, QStringLiteral("/data"));
    fRoot->Folder()->SetValue(TShellColumns::Volume_TotalSpace(), 1000000);
    fRoot->Folder()->SetValue(TShellColumns::Volume_FreeSpace(), 400000);
  }
  void TearDown() override
  {
    // GoogleTest calls TearDown even after SetUp has failed, and then there may be no root to
    // dispose of.
    if (fRoot)
      fRoot->Dispose();
  }
  Ref<IMetaDataFormatter> Item(THierarchicalObjectType pType, const QString& pName, bool pOfRoot = true)
  {
    return Ref<IMetaDataFormatter>(
        Make<TItemOfRoot>(pType, pName, pOfRoot ? Ref<IHierarchicalRoot>(fRoot) : Ref<IHierarchicalRoot>()));
  }
  // The CSV report of pSource at pLevel.
  QString Csv(const Ref<IInterface>& pSource, const TRecursionLevel& pLevel)
  {
    const QString lFile = fDir.filePath(QStringLiteral("rows.csv"));
    // Tests call this several times with the same file name, and a leftover report would be
    // counted along if the new one were appended.
    QFile::remove(lFile);
    TExportSettings lSettings;
    lSettings.RecursionLevel = pLevel;
    // The source is taken as a plain interface: a list, a cursor or a single item can be handed
    // over, and the exporter has to find out which.
    lSettings.RootFolder = pSource;
    lSettings.Progress = Make<TDummyProgressControl>();
    RunExport(Make<TCSVExport>(lFile), lSettings);
    return QString::fromUtf8(ReadBytes(lFile));
  }
  static TRecursionLevel FlatList()
  {
    TRecursionLevel lLevel = TRecursionLevel::Full();
    lLevel.HierarchicalObjectTypes = {htFile, htFolder, htFileCollection};
    // The rows of the list are written themselves, without descending into folders among them.
    lLevel.FlatListOnly = true;
    return lLevel;
  }

  QTemporaryDir fDir;
  TPublishedExportSettings fSettings;
  Ref<RootsTest::TRoot> fRoot;
};

// Rows that can be walked once lose none to the drive line of the header, which is still
// the first row's.
TEST_F(TRowSources, RowsThatCanBeWalkedOnceAreAllWrittenUnderTheFirstRowsDriveLine)
{
  // No name is contained in another, so counting a name in the text counts its row.
  const QStringList lNames{QStringLiteral("first-row.txt"), QStringLiteral("second-row.txt"),
                           QStringLiteral("third-row.txt")};
  QList<Ref<IMetaDataFormatter>> lRows;
  for (const QString& lName : lNames)
    lRows.append(Item(htFile, lName));
  // Had the exporter fetched the first row in a walk of its own to learn the drive, the cursor
  // would stand behind it and "first-row.txt" would be missing from the list.
  const QString lText = Csv(Make<TRowsWalkedOnce>(lRows), FlatList());
  EXPECT_TRUE(lText.contains(QStringLiteral("Drive: /data"))) << lText.toStdString();
  for (const QString& lName : lNames)
    EXPECT_EQ(lText.count(lName), 1) << lName.toStdString() << "\n" << lText.toStdString();
}

// A folder row whose children are asked for and that answers none has no children: the
// report holds its row and goes on.
TEST_F(TRowSources, AFolderThatGivesNoChildrenIsARowWithoutChildren)
{
  struct TCase
  {
    const char* Name;
    bool List;   // the folders as rows of a list, else the first folder as the exported object
    bool OfRoot; // the folders belong to a scan root (the walk reads ahead below them)
    bool WithFiles;
  };
  // The cases differ in how the children are reached: not asked for at all, below the rows of a
  // list, or below the exported folder, the latter two both with and without a scan root.
  const QList<TCase> lCases{
      {"a flat list of folders", true, true, false},
      {"a list of folders with their files", true, true, true},
      {"a list of folders of no root with their files", true, false, true},
      {"a folder with its files", false, true, true},
      {"a folder of no root with its files", false, false, true},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    const QList<Ref<IMetaDataFormatter>> lFolders{Item(htFolder, QStringLiteral("empty-one"), lCase.OfRoot),
                                                  Item(htFolder, QStringLiteral("empty-two"), lCase.OfRoot)};
    // The single folder is the default; a list case replaces it with a list of both folders.
    Ref<IInterface> lSource = Ref<IInterface>(lFolders.first());
    if (lCase.List) {
      const Ref<IConcurrentList<Ref<IMetaDataFormatter>>> lList =
          TConcurrentList<Ref<IMetaDataFormatter>>::CreateList();
      for (const Ref<IMetaDataFormatter>& lFolder : lFolders)
        lList->Add(lFolder);
      lSource = lList;
    }
    const QString lText = Csv(lSource, lCase.WithFiles ? FoldersAndFiles() : FlatList());
    EXPECT_EQ(lText.count(QStringLiteral("empty-one")), 1) << lText.toStdString();
    // A list must go on to the second folder after the first gave no children. In the other cases
    // the second folder is made but not handed over, so its name may not appear.
    EXPECT_EQ(lText.count(QStringLiteral("empty-two")), lCase.List ? 1 : 0) << lText.toStdString();
  }
}

} // namespace
