// Reports of a scan that kept its files, written from records of the kept entries that
// never enter the tree: the same rows as the reports whose folders are filled with file
// nodes, for several orders and filters and over awkward names, in text, CSV, fixed-width
// and SQLite; no file node is added to the tree for them, and the kept lists are taken. A
// folder whose list one report took is read again by the next.
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/database/Qiv.VizoZorerEvorizizuz.DB.SQLite.h"
#include "reports/text/Qiv.Hierarchical.Exporting.SQLite.h"
#include "sizetree/Korvalin.DataModel.Unloader.h"
#include "sizetree/Korvalin.KeptFiles.h"
#include "tests/reports/text/ExportTestSupport.h"
#include "tests/support/ScanManifest.h"

#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>

using namespace ExportTest;

namespace {

enum class TRowsKind { Csv, Tabs, Fixed, SQLite };

// Counts the file nodes a root reports as added to its tree.
class TFileAdds : public TInterfacedObject, public virtual IObserver<Ref<IHierarchicalObject>>
{
public:
  void Update(const Ref<IHierarchicalObject>& pValue, TElementOperation pOperation) override
  {
    if (pOperation == tvoAdd && pValue && pValue->GetHierarchicalObjectType() == htFile)
      Count.fetch_add(1, std::memory_order_relaxed);
  }
  std::atomic<int> Count{0};
};

// A scan of the tree that keeps its files, with an observer of its tree.
class TKeepingScan
{
public:
  explicit TKeepingScan(const QString& pPath)
  {
    TKeptFileLists::KeepFilesOfScans(true);
    fRoot = ScanTest::TScanRoot::Create(pPath);
    const bool lScanned = fRoot->ScanAndWait();
    TKeptFileLists::KeepFilesOfScans(false);
    if (!lScanned)
      fRoot = nullptr;
    else
      fRoot->Subscribe(Adds);
  }
  ~TKeepingScan()
  {
    if (fRoot) {
      fRoot->Unsubscribe(Adds);
      fRoot->Dispose();
    }
  }
  TKeepingScan(const TKeepingScan&) = delete;
  TKeepingScan& operator=(const TKeepingScan&) = delete;

  Ref<IHierarchicalElement> RootFolder() const { return fRoot ? fRoot->GetRootFolder() : nullptr; }
  size_t Kept() const { return fRoot->KeptFiles().Count(); }

  const Ref<TFileAdds> Adds = Make<TFileAdds>();

private:
  Ref<ScanTest::TScanRoot> fRoot;
};

// The rows of a snapshot's tables of files and folders, one line each.
QByteArray SnapshotRows(const QString& pFile)
{
  QByteArray lRows;
  const TSQLiteConnectionPtr lConnection = TQIVSQLiteDatabase::ConnectReadOnly(pFile, true);
  for (const char* lTable : {"FOLDERS", "FOLDER_META_DATA", "FILES", "FILE_META_DATA"}) {
    lRows += QByteArray(lTable) + ":\n";
    const TSQLiteQueryPtr lQuery = TQIVSQLiteDatabase::OpenQuery(
        QStringLiteral("SELECT * FROM \"%1\" ORDER BY 1, 2").arg(QLatin1String(lTable)), *lConnection, {});
    for (; !lQuery->Eof(); lQuery->Next()) {
      for (int i = 0; i < lQuery->FieldCount(); ++i) {
        const std::string_view lField = lQuery->FieldAsUtf8(i);
        lRows += QByteArray(lField.data(), qsizetype(lField.size())) + '|';
      }
      lRows += '\n';
    }
  }
  return lRows;
}

class TKeptFileRowsExport : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    RegisterDataModelUnloader();
    TQivGlobalContainer::Build();
    sBuilt = new ScanTest::TTree({QStringLiteral("--hostile"), QStringLiteral("--files"), QStringLiteral("400"),
                                  QStringLiteral("--dirs"), QStringLiteral("40"), QStringLiteral("--seed"),
                                  QStringLiteral("5")});
  }
  static void TearDownTestSuite()
  {
    delete sBuilt;
    sBuilt = nullptr;
  }
  void SetUp() override
  {
    ASSERT_FIXTURE(sBuilt->Outcome());
    for (TMediaType lMedia : {cmCSV, cmText}) {
      fSettings.Medium(lMedia).SetUseDetailsViewColumns(false);
      fSettings.Medium(lMedia).SetHeaderSettings(THeaderSettings{ColumnHeaders});
      fSettings.Medium(lMedia).SetAppendtoFiles(false);
    }
    fSettings.Medium(cmCSV).SetListSeparator(QStringLiteral(","));
    fColumns = CustomColumns();
    fColumns->AddColumn(Own(vt_FullPath), TMediaTypes());
    fColumns->AddColumn(Own(vt_Owner), TMediaTypes());
    for (TViewType lType : {vt_FullPath, vt_Owner})
      for (TMediaType lMedia : {cmText, cmCSV})
        fColumns->GetColumn(Own(lType))->GetMedia()->GetItem(lMedia)->SetVisible(true);
    fColumns->GetColumn(Own(vt_FullPath))->GetMedia()->GetItem(cmText)->SetWidth(40);
    fColumns->InvalidateVisibleOrder();
    // A snapshot's columns: the names, sizes, owners, types and shares of its rows.
    const Ref<TViewTypeColumns> lSnapshot = Make<TViewTypeColumns>(TMediaTypes{cmScreen, cmSQLite});
    for (TViewType lType : {vt_Name, vt_Size, vt_Owner, vt_Files, vt_FileType, vt_Percent, vt_LastChange}) {
      lSnapshot->AddColumn(Own(lType), TMediaTypes());
      lSnapshot->GetColumn(Own(lType))->GetMedia()->GetItem(cmSQLite)->SetVisible(true);
    }
    lSnapshot->InvalidateVisibleOrder();
    fSnapshotColumns = lSnapshot;
  }

  // The report of pKind of a new scan that kept its files. pFilled: the folders are filled
  // with file nodes (a filter that takes every row sends the rows through the tree; a
  // snapshot has no filter, so its scan keeps nothing and its folders are read again).
  // pAdds: the file nodes the tree was told of; pKeptLeft: the kept lists no fill took.
  QByteArray Report(TRowsKind pKind, bool pFilled, TViewType pSortBy, const TRecursionLevel& pLevel, int& pAdds,
                    size_t& pKeptLeft)
  {
    fSettings.Publish(pKind == TRowsKind::SQLite ? fSnapshotColumns : fColumns, [&](TModelSettings& pSettings) {
      pSettings.MaximumThreads = 4;
      pSettings.SortBy = Own(pSortBy);
    });
    const bool lKeep = !(pFilled && pKind == TRowsKind::SQLite);
    std::optional<TKeepingScan> lScan;
    if (lKeep)
      lScan.emplace(sBuilt->Path());
    std::optional<TScannedTree> lPlain;
    if (!lKeep)
      lPlain.emplace(sBuilt->Path());
    const Ref<IHierarchicalElement> lRootFolder = lKeep ? lScan->RootFolder() : lPlain->RootFolder();
    if (!lRootFolder) {
      ADD_FAILURE() << "the generated tree could not be scanned";
      return {};
    }
    if (lKeep) {
      EXPECT_GT(lScan->Kept(), 0u);
    }
    const QString lFile = sBuilt->Scratch() + QStringLiteral("/report-%1").arg(++fReports);
    TExportSettings lSettings = TreeSettings(lRootFolder);
    lSettings.RecursionLevel = pLevel;
    Ref<TFileExport> lExporter;
    if (pKind == TRowsKind::SQLite)
      lExporter = Make<TCustomSQLiteExport>(lFile);
    else {
      Ref<TFileStreamExport> lStream;
      switch (pKind) {
      case TRowsKind::Csv: lStream = Make<TCSVExport>(lFile); break;
      case TRowsKind::Tabs: lStream = Make<TTextExport>(lFile); break;
      default: lStream = Make<TFormattedTextExport>(lFile); break;
      }
      if (pFilled)
        lStream->SetFilterPredicate([](const Ref<IMetaDataFormatter>&) { return true; });
      lExporter = lStream;
    }
    lExporter->SetAppendToFile(false);
    RunExport(lExporter, lSettings);
    const QByteArray lBytes = pKind == TRowsKind::SQLite ? SnapshotRows(lFile) : ReadBytes(lFile);
    QFile::remove(lFile);
    pAdds = lKeep ? lScan->Adds->Count.load() : -1;
    pKeptLeft = lKeep ? lScan->Kept() : 0;
    return lBytes;
  }

  static ScanTest::TTree* sBuilt;
  TPublishedExportSettings fSettings;
  Ref<IViewTypeColumns> fColumns;
  Ref<IViewTypeColumns> fSnapshotColumns;
  int fReports = 0;
};

ScanTest::TTree* TKeptFileRowsExport::sBuilt = nullptr;

TRecursionLevel RowsLevel(double pDepth, THierarchicalObjectTypes pTypes, int64_t pSmallerThan)
{
  TRecursionLevel lLevel = TRecursionLevel::Create(Own(vt_DirLevel), pDepth, false, pTypes, nullptr);
  if (pSmallerThan > 0) {
    lLevel.FilterSmallerThan = pSmallerThan;
    lLevel.FilterSmallerThanMetaData = Own(vt_Size);
  }
  return lLevel;
}

TEST_F(TKeptFileRowsExport, RowsOfKeptRecordsAreTheRowsOfFilledNodes)
{
  const struct
  {
    TViewType SortBy;
    TRecursionLevel Level;
    bool Everything; // every file is listed
    const char* What;
  } cCases[] = {
      {vt_Name, FoldersAndFiles(), true, "by name, everything"},
      {vt_Size, FoldersAndFiles(), true, "by size, everything"},
      {vt_Extension, FoldersAndFiles(), true, "by extension (compared by the view model)"},
      {vt_Allocated, RowsLevel(2147483647.0, {htFolder, htFile}, 4096), false, "by allocation, small items left out"},
      {vt_Files, RowsLevel(2, {htFolder, htFile}, 0), false, "by file count, two levels"},
      {vt_Size, RowsLevel(2147483647.0, {htFolder, htFile, htFileCollection}, 0), true, "files nodes"},
  };
  for (const auto& lCase : cCases)
    for (TRowsKind lKind : {TRowsKind::Csv, TRowsKind::Tabs, TRowsKind::Fixed, TRowsKind::SQLite}) {
      SCOPED_TRACE(testing::Message() << lCase.What << ", kind " << int(lKind));
      int lFilledAdds = 0;
      int lRecordAdds = 0;
      size_t lFilledLeft = 0;
      size_t lRecordsLeft = 0;
      const QByteArray lFilled = Report(lKind, true, lCase.SortBy, lCase.Level, lFilledAdds, lFilledLeft);
      const QByteArray lRecords = Report(lKind, false, lCase.SortBy, lCase.Level, lRecordAdds, lRecordsLeft);
      ASSERT_FALSE(lFilled.isEmpty());
      EXPECT_EQ(lRecords, lFilled);
      if (lCase.Everything) {
        // Awkward names reach the rows (a name that is no valid UTF-8 among them), and
        // both take the kept list of every folder (a folder a filtered report passes by
        // may keep its list, depending on how far the read-ahead had got).
        EXPECT_TRUE(lFilled.contains("quote'single")) << lFilled.left(400).constData();
        EXPECT_EQ(lRecordsLeft, 0u);
        if (lKind != TRowsKind::SQLite) {
          EXPECT_EQ(lFilledLeft, 0u);
        }
      }
      if (lKind != TRowsKind::SQLite) {
        EXPECT_GT(lFilledAdds, 0) << "the filtered report fills its folders";
      }
      EXPECT_EQ(lRecordAdds, 0) << "no file node enters the tree for the records";
    }
}

// The files of a snapshot, each as the path of the folder row its parent number names and
// its own name ("-|name" where no folder row has that number).
QStringList SnapshotFilesInFolders(const QString& pFile)
{
  QStringList lRows;
  const TSQLiteConnectionPtr lConnection = TQIVSQLiteDatabase::ConnectReadOnly(pFile, true);
  const TSQLiteQueryPtr lQuery = TQIVSQLiteDatabase::OpenQuery(
      QStringLiteral("SELECT IFNULL(d.FULL_PATH, '-'), f.FILE_NAME FROM FILES f LEFT JOIN FOLDERS d ON "
                     "d.FO_ID = f.PARENT_ID"),
      *lConnection, {});
  for (; !lQuery->Eof(); lQuery->Next())
    lRows << lQuery->FieldAsString(0) + u'|' + lQuery->FieldAsString(1);
  return lRows;
}

// Of the reports of one scan, the first to reach a folder takes the files the scan kept of
// it; the next reads the folder again by its address. A folder named with "*" and "?" is
// read again as the folder it is, not refused as a pattern: its file is in every report,
// whichever comes first, and in the snapshot below its folder.
TEST_F(TKeptFileRowsExport, AFolderNamedWithWildcardsIsReadAgainByTheNextReport)
{
  enum class TReport { Filled, Records, Snapshot };
  const struct
  {
    std::vector<TReport> Reports;
    const char* What;
  } cCases[] = {
      {{TReport::Filled, TReport::Snapshot}, "a report that fills the folders, then the snapshot"},
      {{TReport::Records, TReport::Snapshot}, "a report of the kept records, then the snapshot"},
      {{TReport::Snapshot, TReport::Filled}, "the snapshot, then a report that fills the folders"},
      {{TReport::Snapshot, TReport::Records}, "the snapshot, then a report of records"},
  };
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  const QString lTree = lDir.path() + QStringLiteral("/tree");
  ASSERT_TRUE(MakeHostileTree(QFile::encodeName(lTree)));
  const QString lStarred = lTree + QStringLiteral("/star*q?/");
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.What);
    const TKeepingScan lScan(lTree);
    ASSERT_TRUE(lScan.RootFolder());
    EXPECT_GT(lScan.Kept(), 0u);
    for (TReport lReport : lCase.Reports) {
      SCOPED_TRACE(int(lReport));
      const QString lFile = lDir.path() + QStringLiteral("/report-%1").arg(++fReports);
      fSettings.Publish(lReport == TReport::Snapshot ? fSnapshotColumns : fColumns,
                        [](TModelSettings& pSettings) { pSettings.MaximumThreads = 4; });
      if (lReport == TReport::Snapshot) {
        RunExport(Make<TCustomSQLiteExport>(lFile), TreeSettings(lScan.RootFolder()));
        // Every file, each below its folder's row.
        const QStringList lRows = SnapshotFilesInFolders(lFile);
        EXPECT_EQ(lRows.size(), HostileTreeFiles().size()) << lRows.join(u'\n').toStdString();
        EXPECT_TRUE(lRows.contains(lStarred + QStringLiteral("|inner.txt"))) << lRows.join(u'\n').toStdString();
        for (const QString& lRow : lRows)
          EXPECT_FALSE(lRow.startsWith(QStringLiteral("-|"))) << lRow.toStdString();
      } else {
        const Ref<TCSVExport> lCsv = Make<TCSVExport>(lFile);
        lCsv->SetAppendToFile(false);
        if (lReport == TReport::Filled)
          lCsv->SetFilterPredicate([](const Ref<IMetaDataFormatter>&) { return true; });
        RunExport(lCsv, TreeSettings(lScan.RootFolder()));
        const QByteArray lText = ReadBytes(lFile);
        EXPECT_TRUE(lText.contains((lStarred + QStringLiteral("inner.txt")).toUtf8())) << lText.constData();
      }
      QFile::remove(lFile);
    }
  }
  // Names that are no text are removed as bytes.
  std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(lTree).toStdString()));
}

} // namespace
