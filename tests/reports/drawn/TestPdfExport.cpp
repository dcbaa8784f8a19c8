// PDF reports of scanned trees read back with pdftotext: the header block, the list title,
// the column headers, the rows and the "Page n" footers in their places; page breaks with
// repeated column headers; exports appended to one document with continued page numbers,
// and the same exports replacing the file when appending is off; a document held open for
// appending written at the program's end; trees deeper than the tracked connector levels;
// pictures of views (written, empty, none).
#include "core/threading/Qiv.GlobalResource.h"
#include "reports/drawn/Qiv.Hierarchical.Exporting.PDF.h"
#include "tests/reports/drawn/ReportTestSupport.h"

#include <QFileInfo>
#include <QPainter>
#include <gtest/gtest.h>

using namespace ReportTest;

namespace {

class TPdfExport : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!HasPopplerTools())
      GTEST_SKIP() << "pdftotext and pdfinfo (poppler-utils) are needed";
    if (!fTree.Valid())
      FAIL() << "the fixture tree could not be scanned";
    PreparePrintMedia(fSettings);
    fSettings.Publish(PrintColumns());
  }

  // One export of pSettings into pFile.
  void Export(const QString& pFile, const TExportSettings& pSettings) { RunExport(Make<TPDFExport>(pFile), pSettings); }

  QString RootName() const { return fTree.RootFolder()->GetFormattedString(Own(vt_Name)); }
  // The line from pFrom on that shows the list title "root - pTitle": whole, or cut short
  // at its end where a long temporary folder leaves the title no room (the ellipsis as the
  // PDF's text reads back: one character or three dots); -1 when none does.
  qsizetype TitleLine(const QStringList& pLines, const QString& pTitle, qsizetype pFrom = 0) const
  {
    const QString lWhole = RootName() + QStringLiteral(" - ") + pTitle;
    for (qsizetype i = pFrom; i < pLines.size(); ++i) {
      const QString lShown = pLines.at(i).trimmed();
      const qsizetype lCut = lShown.endsWith(QChar(0x2026)) ? 1 : lShown.endsWith(QStringLiteral("...")) ? 3 : 0;
      if (lShown.contains(lWhole) ||
          (lCut > 0 && lShown.size() - lCut > RootName().size() + 3 && lWhole.startsWith(lShown.chopped(lCut))))
        return i;
    }
    return -1;
  }

  TScannedTree fTree;
  TPublishedExportSettings fSettings;
};

// Registers pPath as used by pUsers exports (as post-scan actions do) and ends the
// registration; takes back what is left when it goes.
class TFileUsers
{
public:
  TFileUsers(const QString& pPath, int pUsers)
      : fPath(QFileInfo(pPath).absoluteFilePath())
      , fLeft(pUsers)
  {
    for (int i = 0; i < pUsers; ++i)
      TGlobalResourceReferences::Instance()->AddReference(fPath);
    TGlobalResourceReferences::Instance()->EndRegistration();
  }
  ~TFileUsers()
  {
    while (fLeft-- > 0)
      TGlobalResourceReferences::Instance()->ReleaseReference(fPath);
  }
  void Release()
  {
    --fLeft;
    TGlobalResourceReferences::Instance()->ReleaseReference(fPath);
  }

private:
  QString fPath;
  int fLeft;
};

// Runs one export as a post-scan action does: the export, its file released, disposed.
void ExportAsAction(const QString& pFile, const TExportSettings& pSettings, TFileUsers& pUsers)
{
  const Ref<TPDFExport> lExporter = Make<TPDFExport>(pFile);
  lExporter->PerformExport(pSettings);
  pUsers.Release();
  lExporter->Dispose();
}

} // namespace

TEST_F(TPdfExport, ShowsHeaderTitleColumnsRowsAndFooterInTheirPlaces)
{
  const QString lFile = fTree.Report(QStringLiteral("tree.pdf"));
  Export(lFile, TitledTreeSettings(fTree.RootFolder(), QStringLiteral("Folders and files")));
  ASSERT_EQ(PdfPageCount(lFile), 1);
  const QStringList lLines = Lines(PdfText(lFile));
  ASSERT_GE(lLines.size(), 10) << PdfText(lFile).toStdString();
  // The header block: title, version, the folder's header line, drive and folder lines.
  EXPECT_EQ(lLines.at(0), QStringLiteral("Report title"));
  EXPECT_TRUE(lLines.at(1).startsWith(QStringLiteral("V 9.2"))) << lLines.at(1).toStdString();
  const qsizetype lFolder = LineWith(lLines, QStringLiteral("This Folder: Size:"));
  ASSERT_GT(lFolder, 1);
  EXPECT_TRUE(lLines.at(lFolder).contains(QStringLiteral("Allocated:")));
  EXPECT_TRUE(lLines.at(lFolder).contains(QStringLiteral("Files: 5")));
  EXPECT_TRUE(lLines.at(lFolder).contains(QStringLiteral("Folders: 2")));
  // The list title names the folder (the root folder's name is its path), then the column
  // headers, then the rows in order. A long temporary folder cuts the title short at its end.
  const qsizetype lTitle = TitleLine(lLines, QStringLiteral("Folders and files"), lFolder);
  ASSERT_GT(lTitle, lFolder) << PdfText(lFile).toStdString();
  const qsizetype lColumns = LineWith(lLines, QStringLiteral("Name"), lTitle);
  ASSERT_EQ(lColumns, lTitle + 1);
  EXPECT_TRUE(lLines.at(lColumns).contains(QStringLiteral("Size")));
  EXPECT_TRUE(lLines.at(lColumns).contains(QStringLiteral("Files")));
  qsizetype lRow = lColumns;
  for (const char* lName : {"sub", "deeper", "d", "c.dat", "a.txt", "b c.log", "q\"uote,x.txt"}) {
    const qsizetype lFound = LineWith(lLines, QString::fromUtf8(lName), lRow + 1);
    EXPECT_EQ(lFound, lRow + 1) << lName;
    lRow = lFound;
  }
  // The footer: the root's path and "Page 1", the page's last line.
  EXPECT_TRUE(lLines.last().contains(fTree.Path())) << lLines.last().toStdString();
  EXPECT_TRUE(lLines.last().endsWith(QStringLiteral("Page 1"))) << lLines.last().toStdString();
}

TEST_F(TPdfExport, RowsAreIndentedByTheirLevel)
{
  const QString lFile = fTree.Report(QStringLiteral("levels.pdf"));
  Export(lFile, TitledTreeSettings(fTree.RootFolder(), QStringLiteral("Folders and files")));
  // Word boxes in points; the first column starts at the left margin (100) plus U per
  // level (25 for the font size 32) plus half an icon (15).
  const QString lBoxes = RunText(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), lFile, QStringLiteral("-")});
  auto lLeft = [&](const QString& pWord) {
    const QRegularExpressionMatch lMatch =
        QRegularExpression(QStringLiteral("<word xMin=\"([0-9.]+)\"[^>]*>\u200E?%1</word>").arg(pWord)).match(lBoxes);
    return lMatch.hasMatch() ? lMatch.captured(1).toDouble() * 254.0 / 72.0 : -1.0;
  };
  EXPECT_NEAR(lLeft(QStringLiteral("sub")), 100 + 0 * 25 + 15, 2);
  EXPECT_NEAR(lLeft(QStringLiteral("deeper")), 100 + 1 * 25 + 15, 2);
  EXPECT_NEAR(lLeft(QStringLiteral("d")), 100 + 2 * 25 + 15, 2);
}

TEST_F(TPdfExport, LongListsBreakIntoPagesWithHeadersAndNumbers)
{
  QTemporaryDir lFolder;
  const TScannedTree lWide(BuildWideTree(lFolder.path() + QStringLiteral("/wide"), 3, 60));
  ASSERT_TRUE(lWide.Valid());
  const QString lFile = fTree.Report(QStringLiteral("wide.pdf"));
  Export(lFile, TitledTreeSettings(lWide.RootFolder(), QStringLiteral("Folders and files")));
  const int lPages = PdfPageCount(lFile);
  ASSERT_GE(lPages, 3);
  QStringList lRows;
  for (int lPage = 1; lPage <= lPages; ++lPage) {
    const QStringList lLines = Lines(PdfText(lFile, lPage));
    ASSERT_FALSE(lLines.isEmpty());
    EXPECT_TRUE(lLines.last().endsWith(QStringLiteral("Page %1").arg(lPage))) << lLines.last().toStdString();
    if (lPage > 1) {
      EXPECT_TRUE(lLines.first().startsWith(QStringLiteral("Name"))) << lLines.first().toStdString();
    }
    for (const QString& lLine : lLines)
      if (lLine.startsWith(QLatin1Char('n')) && lLine.contains(QStringLiteral(".dat")))
        lRows.append(lLine.section(QLatin1Char(' '), 0, 0));
  }
  // Every file once, in order, whatever page it is on.
  ASSERT_EQ(lRows.size(), 180);
  for (int i = 0; i < 180; ++i)
    EXPECT_EQ(lRows.at(i), QStringLiteral("n%1.dat").arg(i % 60, 3, 10, QLatin1Char('0')));
}

TEST_F(TPdfExport, AppendedExportsContinueThePageNumbers)
{
  const QString lFile = fTree.Report(QStringLiteral("appended.pdf"));
  fSettings.Medium(cmPDF).SetAppendtoFiles(true);
  fSettings.Publish(PrintColumns());
  const Ref<IHierarchicalElement> lSub = [&] {
    const Ref<IHierarchicalElementEnumerator> lChildren =
        fTree.RootFolder()->GetEnumeratorFiltered(FoldersAndFiles())->GetValue();
    while (lChildren->MoveNext())
      if (lChildren->GetCurrent()->GetFormattedString(Own(vt_Name)) == QStringLiteral("sub"))
        return lChildren->GetCurrent();
    return Ref<IHierarchicalElement>();
  }();
  ASSERT_TRUE(lSub);
  {
    TFileUsers lUsers(lFile, 2);
    ExportAsAction(lFile, TitledTreeSettings(fTree.RootFolder(), QStringLiteral("First")), lUsers);
    EXPECT_EQ(TPDFExport::OpenDocuments(), QStringList{QFileInfo(lFile).absoluteFilePath()});
    EXPECT_FALSE(QFileInfo::exists(lFile)) << "still being written";
    ExportAsAction(lFile, TitledTreeSettings(lSub, QStringLiteral("Second")), lUsers);
  }
  EXPECT_TRUE(TPDFExport::OpenDocuments().isEmpty());
  ASSERT_EQ(PdfPageCount(lFile), 2);
  const QStringList lFirst = Lines(PdfText(lFile, 1));
  const QStringList lSecond = Lines(PdfText(lFile, 2));
  ASSERT_FALSE(lFirst.isEmpty());
  ASSERT_FALSE(lSecond.isEmpty());
  EXPECT_GE(TitleLine(lFirst, QStringLiteral("First")), 0);
  EXPECT_LT(LineWith(lFirst, QStringLiteral("sub - Second")), 0);
  // The second report starts on a page of its own, numbered on.
  EXPECT_EQ(lSecond.first(), QStringLiteral("Report title"));
  EXPECT_GE(LineWith(lSecond, QStringLiteral("sub - Second")), 0);
  EXPECT_TRUE(lFirst.last().endsWith(QStringLiteral("Page 1")));
  EXPECT_TRUE(lSecond.last().endsWith(QStringLiteral("Page 2"))) << lSecond.last().toStdString();
}

TEST_F(TPdfExport, WithoutAppendingEachExportReplacesTheFile)
{
  const QString lFile = fTree.Report(QStringLiteral("replaced.pdf"));
  {
    TFileUsers lUsers(lFile, 2);
    ExportAsAction(lFile, TitledTreeSettings(fTree.RootFolder(), QStringLiteral("First")), lUsers);
    EXPECT_TRUE(QFileInfo::exists(lFile));
    ExportAsAction(lFile, TitledTreeSettings(fTree.RootFolder(), QStringLiteral("Second")), lUsers);
  }
  ASSERT_EQ(PdfPageCount(lFile), 1);
  const QStringList lLines = Lines(PdfText(lFile));
  EXPECT_LT(TitleLine(lLines, QStringLiteral("First")), 0);
  EXPECT_GE(TitleLine(lLines, QStringLiteral("Second")), 0);
  EXPECT_TRUE(lLines.last().endsWith(QStringLiteral("Page 1")));
}

TEST_F(TPdfExport, DocumentHeldOpenForAppendingIsWrittenAtTheProgramsEnd)
{
  const QString lFile = fTree.Report(QStringLiteral("held.pdf"));
  WriteBytes(lFile, QByteArray("former"));
  fSettings.Medium(cmPDF).SetAppendtoFiles(true);
  fSettings.Publish(PrintColumns());
  TFileUsers lUsers(lFile, 2);
  // The second user never exports (its scan failed, say): the document stays open.
  ExportAsAction(lFile, TitledTreeSettings(fTree.RootFolder(), QStringLiteral("Only")), lUsers);
  EXPECT_EQ(ReadBytes(lFile), QByteArray("former")) << "not replaced before the document is complete";
  EXPECT_EQ(TPDFExport::SaveOpenDocuments(), QStringList{QFileInfo(lFile).absoluteFilePath()});
  EXPECT_TRUE(TPDFExport::OpenDocuments().isEmpty());
  ASSERT_EQ(PdfPageCount(lFile), 1);
  EXPECT_GE(TitleLine(Lines(PdfText(lFile)), QStringLiteral("Only")), 0);
}

TEST_F(TPdfExport, FolderTreesDeeperThanTheTrackedLevelsAreExported)
{
  QTemporaryDir lFolder;
  QString lPath = lFolder.path() + QStringLiteral("/deep");
  const QString lRoot = lPath;
  for (int lLevel = 1; lLevel <= 300; ++lLevel)
    lPath += QStringLiteral("/L%1").arg(lLevel, 3, 10, QLatin1Char('0'));
  ASSERT_TRUE(QDir().mkpath(lPath));
  const TScannedTree lDeep(lRoot);
  ASSERT_TRUE(lDeep.Valid());
  // Small type and a wide first column, so that even the deepest row has room.
  fSettings.Publish(PrintColumns(780), [](TModelSettings& pSettings) { pSettings.ExportFontSize = 8; });
  const QString lFile = fTree.Report(QStringLiteral("deep.pdf"));
  TExportSettings lSettings = TitledTreeSettings(lDeep.RootFolder(), QStringLiteral("Folders"));
  lSettings.RecursionLevel.HierarchicalObjectTypes = THierarchicalObjectTypes{htFolder};
  Export(lFile, lSettings);
  const QString lText = PdfText(lFile);
  EXPECT_TRUE(lText.contains(QStringLiteral("L257")));
  EXPECT_TRUE(lText.contains(QStringLiteral("L258")));
  EXPECT_TRUE(lText.contains(QStringLiteral("L300")));
}

namespace {

// A view that writes itself as a picture: a real PNG, an empty file, or nothing.
class TPictureView : public TInterfacedObject, public virtual IImageFileExportable, public virtual IHasTitle
{
public:
  enum TKind { pkPicture, pkEmptyFile, pkRefuses, pkFails };
  explicit TPictureView(TKind pKind)
      : fKind(pKind)
  {
  }
  bool ExportToImageFile(const TExportOptions& pOptions) override
  {
    // Not the whole options: their settings hold this view (a cycle of references).
    Asked.ImageWidth = pOptions.ImageWidth;
    Asked.ImageHeight = pOptions.ImageHeight;
    Asked.MediaType = pOptions.MediaType;
    Asked.Title = pOptions.Title;
    if (fKind == pkRefuses)
      return false;
    if (fKind == pkFails)
      throw EOSError(QStringLiteral("The chart could not be drawn"), 5);
    if (fKind == pkEmptyFile)
      return WriteBytes(pOptions.FilePath, QByteArray());
    QImage lImage(pOptions.ImageWidth / 4, pOptions.ImageHeight / 4, QImage::Format_RGB32);
    lImage.fill(QColor(40, 120, 200));
    return lImage.save(pOptions.FilePath, "PNG");
  }
  QString GetTitle() override { return QStringLiteral("Chart"); }
  QString GetSubTitle() override { return QString(); }

  TExportOptions Asked;

private:
  TKind fKind;
};

} // namespace

TEST_F(TPdfExport, PicturesOfViewsArePlacedWithTheirTitles)
{
  struct TCase
  {
    TPictureView::TKind Kind;
    bool Title;
    int Images;
  };
  for (const TCase& lCase : {TCase{TPictureView::pkPicture, true, 1}, TCase{TPictureView::pkEmptyFile, true, 0},
                             TCase{TPictureView::pkRefuses, false, 0}}) {
    const QString lFile = fTree.Report(QStringLiteral("picture%1.pdf").arg(lCase.Kind));
    const Ref<TPictureView> lView = Make<TPictureView>(lCase.Kind);
    TExportSettings lSettings = TitledTreeSettings(fTree.RootFolder(), QStringLiteral("Folders and files"));
    lSettings.Presenter = {Ref<IInterface>(lView)};
    Export(lFile, lSettings);
    // The picture is three quarters of the printable width (A4 is 595 points, 2099 units,
    // less the margins), 4:3.
    EXPECT_EQ(lView->Asked.ImageWidth, (2099 - 200) * 3 / 4);
    EXPECT_EQ(lView->Asked.ImageHeight, lView->Asked.ImageWidth * 3 / 4);
    EXPECT_EQ(lView->Asked.MediaType, cmPDF);
    EXPECT_EQ(lView->Asked.Title, RootName() + QStringLiteral(" - Chart"));
    EXPECT_EQ(PdfText(lFile).contains(RootName() + QStringLiteral(" - Chart")), lCase.Title) << lCase.Kind;
    EXPECT_EQ(PdfImageCount(lFile), lCase.Images) << lCase.Kind;
  }
}

TEST_F(TPdfExport, FailedExportKeepsTheFormerFile)
{
  const QString lFile = fTree.Report(QStringLiteral("failed.pdf"));
  WriteBytes(lFile, QByteArray("former"));
  TExportSettings lSettings = TitledTreeSettings(fTree.RootFolder(), QStringLiteral("Folders and files"));
  lSettings.Presenter = {Ref<IInterface>(Make<TPictureView>(TPictureView::pkFails))};
  EXPECT_THROW(Export(lFile, lSettings), EOSError);
  EXPECT_EQ(ReadBytes(lFile), QByteArray("former"));
  EXPECT_TRUE(TPDFExport::OpenDocuments().isEmpty());
  EXPECT_EQ(QDir(QFileInfo(lFile).path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("failed")),
            QStringList{QStringLiteral("failed.pdf")})
      << "no temporary file is left";
}
