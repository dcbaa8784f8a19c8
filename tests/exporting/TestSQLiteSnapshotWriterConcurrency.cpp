// The snapshot writer's two threads: rows made on the caller's thread and run on the
// export's writer thread, batch after batch. A tree of many batches comes back whole, and a
// failure or a cancel that the writer thread meets after many batches keeps the former file.
#include "tests/exporting/SnapshotTestSupport.h"

using namespace SnapshotTest;

namespace {

// A tree of awkward names large enough for many batches of rows.
class TManyBatches : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!fBuilt.Valid())
      GTEST_SKIP() << "make-tree or python3 is missing";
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

} // namespace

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
