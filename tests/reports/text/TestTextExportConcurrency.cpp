// Exports on worker threads: the copies of the settings taken before the run keep a report
// as it was asked for while the settings change, and two exports of one tree at once write
// the same report.
#include "tests/reports/text/ExportTestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace ExportTest;

namespace {

class TExportThreads : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!fTree.Valid())
      FAIL() << "the fixture tree could not be scanned";
    TMediaSettings& lMedium = fSettings.Medium(cmCSV);
    lMedium.SetUseDetailsViewColumns(false);
    lMedium.SetHeaderSettings(THeaderSettings{ColumnHeaders});
    lMedium.SetListSeparator(QStringLiteral(","));
    fSettings.Publish(CustomColumns());
  }
  Ref<TCSVExport> Exporter(const QString& pName)
  {
    const Ref<TCSVExport> lExporter = Make<TCSVExport>(fTree.Report(pName));
    lExporter->SetAppendToFile(false);
    return lExporter;
  }

  TScannedTree fTree;
  TPublishedExportSettings fSettings;
};

TEST_F(TExportThreads, SettingsChangedDuringAnExportDoNotReachIt)
{
  const Ref<TCSVExport> lReference = Exporter(QStringLiteral("reference.csv"));
  RunExport(lReference, TreeSettings(fTree.RootFolder()));
  const QByteArray lExpected = ReadBytes(lReference->FilePath());
  ASSERT_TRUE(lExpected.contains(','));

  const Ref<TCSVExport> lExporter = Exporter(QStringLiteral("worker.csv"));
  lExporter->TakeSettings(); // on the thread that owns the settings
  const TExportSettings lSettings = TreeSettings(fTree.RootFolder());
  std::atomic<bool> lDone{false};
  std::thread lWorker([&] {
    RunExport(lExporter, lSettings);
    lDone = true;
  });
  // The settings' thread goes on changing the separator and publishing new snapshots.
  for (int i = 0; !lDone && i < 100000; ++i) {
    fSettings.Medium(cmCSV).SetListSeparator(i % 2 ? QStringLiteral(";") : QStringLiteral("|"));
    fSettings.Publish(CustomColumns());
  }
  lWorker.join();
  EXPECT_EQ(ReadBytes(lExporter->FilePath()), lExpected);
}

TEST_F(TExportThreads, TwoExportsOfOneTreeAtOnceWriteTheSameReport)
{
  const Ref<TCSVExport> lFirst = Exporter(QStringLiteral("first.csv"));
  const Ref<TCSVExport> lSecond = Exporter(QStringLiteral("second.csv"));
  lFirst->TakeSettings();
  lSecond->TakeSettings();
  const TExportSettings lSettings = TreeSettings(fTree.RootFolder());
  const TExportSettings lOther = TreeSettings(fTree.RootFolder());
  std::thread lA([&] { RunExport(lFirst, lSettings); });
  std::thread lB([&] { RunExport(lSecond, lOther); });
  lA.join();
  lB.join();
  const QByteArray lReport = ReadBytes(lFirst->FilePath());
  EXPECT_TRUE(lReport.contains("\"a.txt\""));
  EXPECT_EQ(ReadBytes(lSecond->FilePath()), lReport);
}

} // namespace
