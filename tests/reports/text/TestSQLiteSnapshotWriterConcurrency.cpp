// The snapshot writer's threads: rows' values read on the walk's row pool, numbered on the
// caller's thread and run on the export's writer thread, batch after batch. A tree of many
// batches comes back whole (also with the files inserted several at once), the rows the
// pool makes give the file of a walk on one thread, and a failure or a cancel that the writer thread meets after many
// batches keeps the former file.
#include "tests/reports/text/SnapshotTestSupport.h"

#include <atomic>
#include <thread>

using namespace SnapshotTest;

namespace {

// A tree of awkward names large enough for many batches of rows.
class TManyBatches : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_FIXTURE(fBuilt.Outcome());
    fTree = std::make_unique<TScannedTree>(fBuilt.Path());
    ASSERT_TRUE(fTree->RootFolder());
    fSettings.Medium(cmSQLite).SetUseDetailsViewColumns(false);
    fSettings.Publish(SnapshotColumns());
    RegisterSnapshotReader();
  }

  ScanTest::TTree fBuilt{{QStringLiteral("--hostile"), QStringLiteral("--files"), QStringLiteral("9000"),
                          QStringLiteral("--dirs"), QStringLiteral("400"), QStringLiteral("--seed"),
                          QStringLiteral("11")}};
  std::unique_ptr<TScannedTree> fTree;
  TPublishedExportSettings fSettings;
};

// A snapshot writer that counts the rows whose values were read on another thread than
// the one that runs the export.
class TCountingSQLiteExport : public TCustomSQLiteExport
{
public:
  explicit TCountingSQLiteExport(const QString& pFile)
      : TCustomSQLiteExport(pFile)
  {
  }
  std::atomic<int> OtherThreadRows{0};
  std::atomic<int> Rows{0};

protected:
  void AppendRowText(const Ref<IMetaDataFormatter>& pItem, QByteArray& pText) const override
  {
    TCustomSQLiteExport::AppendRowText(pItem, pText);
    auto& lSelf = const_cast<TCountingSQLiteExport&>(*this);
    ++lSelf.Rows;
    if (std::this_thread::get_id() != fCaller)
      ++lSelf.OtherThreadRows;
  }

private:
  std::thread::id fCaller = std::this_thread::get_id();
};

// Every row of every table, in row order, but the scan's time stamp and the volume's free
// space (other programs write to the disk between two exports).
std::string Contents(const QString& pFile)
{
  TSQLiteConnectionPtr lConnection = Connect(pFile);
  std::string lText;
  for (const char* lTable :
       {"ROOT_META_DATA", "FOLDERS", "FILES", "FOLDER_META_DATA", "FILE_META_DATA", "META_DATA", "sqlite_master"}) {
    QString lSQL = QStringLiteral("SELECT * FROM %1").arg(QLatin1String(lTable));
    if (QLatin1String(lTable) == QLatin1String("ROOT_META_DATA"))
      lSQL += QStringLiteral(" WHERE REFERENCE_ID <> 5 AND NOT (REFERENCE_ID = 2 AND "
                             "GUID = '{9B174B35-40FF-11D2-A27E-00C04FC30871}')");
    else if (QLatin1String(lTable) == QLatin1String("sqlite_master"))
      lSQL = QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master");
    lSQL += QStringLiteral(" ORDER BY rowid");
    lText += std::string(lTable) + ":\n";
    for (TSQLiteQueryPtr lRows = TQIVSQLiteDatabase::OpenQuery(lSQL, *lConnection); !lRows->Eof(); lRows->Next()) {
      for (int i = 0; i < lRows->FieldCount(); ++i)
        lText += lRows->FieldAsString(i).toStdString() + '|';
      lText += '\n';
    }
  }
  return lText;
}

} // namespace

TEST_F(TManyBatches, RowsMadeOnTheRowPoolGiveTheFileOfAWalkOnOneThread)
{
  std::string lFiles[2];
  for (const int lThreads : {1, 4}) {
    SCOPED_TRACE(lThreads);
    fSettings.Publish(SnapshotColumns(), [&](TModelSettings& pSettings) { pSettings.MaximumThreads = lThreads; });
    const QString lFile = fBuilt.Scratch() + QStringLiteral("/threads-%1.sqlite").arg(lThreads);
    const Ref<TCountingSQLiteExport> lExporter = Make<TCountingSQLiteExport>(lFile);
    RunExport(lExporter, TreeSettings(fTree->RootFolder()));
    EXPECT_GT(lExporter->Rows.load(), 0);
    if (lThreads == 1)
      EXPECT_EQ(lExporter->OtherThreadRows.load(), 0);
    else
      EXPECT_GT(lExporter->OtherThreadRows.load(), 0);
    EXPECT_GT(Scalar(*Connect(lFile), QStringLiteral("SELECT COUNT(*) FROM FILE_META_DATA")), 0);
    lFiles[lThreads == 1 ? 0 : 1] = Contents(lFile);
  }
  EXPECT_EQ(lFiles[0], lFiles[1]);
}

TEST_F(TManyBatches, TheTreeComesBackWholeWithEveryValueOfEveryRow)
{
  const QString lFile = fBuilt.Scratch() + QStringLiteral("/many.sqlite");
  RunExport(Make<TCustomSQLiteExport>(lFile), TreeSettings(fTree->RootFolder()));
  const TItems lLive = ItemsOf(fTree->RootFolder());
  ASSERT_FALSE(lLive.empty());
  const Ref<ScanTest::TScanRoot> lRoot = ScanTest::TScanRoot::Create(TSQLiteEnumerator::ProtocolPrefix() + lFile);
  ASSERT_TRUE(lRoot->ScanAndWait());
  EXPECT_EQ(Text(ItemsOf(lRoot->GetRootFolder())), Text(lLive));
  lRoot->Dispose();

  TSQLiteConnectionPtr lConnection = Connect(lFile);
  // The value rows of every file name their file and column, in the order of the rows.
  EXPECT_EQ(Scalar(*lConnection, QStringLiteral("SELECT COUNT(*) FROM FILE_META_DATA v LEFT JOIN FILES f ON "
                                                "f.FI_ID = v.FI_ID LEFT JOIN META_DATA m ON m.META_DATA_ID = "
                                                "v.META_DATA_ID WHERE f.FI_ID IS NULL OR m.META_DATA_ID IS NULL")),
            0);
  EXPECT_EQ(Scalar(*lConnection, QStringLiteral("SELECT COUNT(*) FROM FILES f WHERE (SELECT COUNT(*) FROM "
                                                "FILE_META_DATA v WHERE v.FI_ID = f.FI_ID) <> 2")),
            0);
  // The folder ranges hold the files of their subtrees.
  EXPECT_EQ(Scalar(*lConnection, QStringLiteral("SELECT COUNT(*) FROM FOLDERS fo WHERE fo.REAL_SIZE <> (SELECT "
                                                "COALESCE(SUM(REAL_SIZE), 0) FROM FILES WHERE PARENT_NS_LEFT "
                                                "BETWEEN fo.NS_LEFT AND fo.NS_RIGHT)")),
            0);
  if (!QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty()) {
    const TProgramRun lRun = RunProgram(QStringLiteral("sqlite3"),
                                        {lFile, QStringLiteral("PRAGMA integrity_check; PRAGMA foreign_key_check;")});
    ASSERT_TRUE(lRun.Succeeded());
    EXPECT_EQ(lRun.Output.trimmed(), QByteArray("ok"));
  }
}

// Without value columns the files of a folder follow one another in a batch and go in
// several rows per statement (16, 8, 4, 2, then one): each comes back with its own values,
// numbered in walk order, below its own folder.
TEST_F(TManyBatches, FilesInsertedSeveralAtOnceComeBackWithTheirOwnValues)
{
  const Ref<TViewTypeColumns> lColumns = Make<TViewTypeColumns>(TMediaTypes{cmScreen, cmSQLite});
  for (TViewType lType : {vt_Name, vt_Size, vt_Owner, vt_Files, vt_Allocated, vt_LastChange}) {
    lColumns->AddColumn(Own(lType), TMediaTypes());
    lColumns->GetColumn(Own(lType))->GetMedia()->GetItem(cmSQLite)->SetVisible(true);
  }
  lColumns->InvalidateVisibleOrder();
  fSettings.Publish(lColumns);
  const QString lFile = fBuilt.Scratch() + QStringLiteral("/at-once.sqlite");
  RunExport(Make<TCustomSQLiteExport>(lFile), TreeSettings(fTree->RootFolder()));
  const TItems lLive = ItemsOf(fTree->RootFolder());
  ASSERT_FALSE(lLive.empty());
  const Ref<ScanTest::TScanRoot> lRoot = ScanTest::TScanRoot::Create(TSQLiteEnumerator::ProtocolPrefix() + lFile);
  ASSERT_TRUE(lRoot->ScanAndWait());
  EXPECT_EQ(Text(ItemsOf(lRoot->GetRootFolder())), Text(lLive));
  lRoot->Dispose();

  TSQLiteConnectionPtr lConnection = Connect(lFile);
  EXPECT_EQ(Scalar(*lConnection, QStringLiteral("SELECT COUNT(*) FROM FILE_META_DATA")), 0);
  // Some folders hold more files than one statement takes, and every file count comes in.
  EXPECT_GT(Scalar(*lConnection, QStringLiteral("SELECT MAX(n) FROM (SELECT COUNT(*) AS n FROM FILES GROUP BY "
                                                "PARENT_ID)")),
            16);
  EXPECT_EQ(Scalar(*lConnection, QStringLiteral("SELECT COUNT(*) FROM FILES")),
            Scalar(*lConnection, QStringLiteral("SELECT MAX(FI_ID) FROM FILES")));
  // Each file's parent is a folder whose range holds it, and its values are of its kind.
  EXPECT_EQ(Scalar(*lConnection, QStringLiteral("SELECT COUNT(*) FROM FILES f LEFT JOIN FOLDERS fo ON fo.FO_ID = "
                                                "f.PARENT_ID WHERE fo.FO_ID IS NULL OR f.PARENT_NS_LEFT <> "
                                                "fo.NS_LEFT OR typeof(f.FILE_NAME) <> 'text' OR "
                                                "typeof(f.REAL_SIZE) <> 'integer' OR typeof(f.LASTMODIFIED_TIME) "
                                                "<> 'real' OR typeof(f.ATTRIBUTES) <> 'integer'")),
            0);
  EXPECT_EQ(Scalar(*lConnection, QStringLiteral("SELECT COUNT(*) FROM FOLDERS fo WHERE fo.REAL_SIZE <> (SELECT "
                                                "COALESCE(SUM(REAL_SIZE), 0) FROM FILES WHERE PARENT_NS_LEFT "
                                                "BETWEEN fo.NS_LEFT AND fo.NS_RIGHT)")),
            0);
}

TEST_F(TManyBatches, AFailureOrCancelAfterManyBatchesKeepsTheFormerFile)
{
  const QString lFile = fBuilt.Scratch() + QStringLiteral("/keep.sqlite");
  ASSERT_TRUE(WriteBytes(lFile, QByteArray("former snapshot")));
  const QStringList lKeep{QStringLiteral("keep.sqlite"), QStringLiteral("tree")};
  constexpr int cLate = 12000;
  {
    const Ref<TFailingSQLiteExport> lExporter = Make<TFailingSQLiteExport>(lFile, cLate);
    try {
      RunExport(lExporter, TreeSettings(fTree->RootFolder()));
      ADD_FAILURE() << "the failure on the writer thread was not reported";
    } catch (const ESQLiteError& E) {
      EXPECT_TRUE(E.Message().contains(QStringLiteral("full")));
    }
    EXPECT_EQ(lExporter->Runs, cLate); // nothing ran after the failure
    EXPECT_EQ(ReadBytes(lFile), QByteArray("former snapshot"));
    EXPECT_TRUE(OtherFiles(fBuilt.Scratch(), lKeep).isEmpty());
  }
  {
    const Ref<TDummyProgressControl> lProgress = Make<TDummyProgressControl>();
    TExportSettings lSettings = TreeSettings(fTree->RootFolder());
    lSettings.Progress = lProgress;
    const Ref<TFailingSQLiteExport> lExporter = Make<TFailingSQLiteExport>(lFile, cLate, lProgress);
    RunExport(lExporter, lSettings);
    EXPECT_GE(lExporter->Runs, cLate);
    EXPECT_EQ(ReadBytes(lFile), QByteArray("former snapshot"));
    EXPECT_TRUE(OtherFiles(fBuilt.Scratch(), lKeep).isEmpty());
  }
}
