// Exports on the global pool: the work item writes the report and its result reaches the
// caller, a file error as the shown error and any other error as it was raised; and the
// background prefetch of expensive columns, which must not change the report.
#include "model/Qiv.MetaData.Cache.h"
#include "tests/reports/text/ExportHelperTestSupport.h"
#include "tests/reports/text/ExportTestSupport.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace ExportTest;
using namespace ExportHelperTest;

namespace {

// Exports a scanned fixture tree through the global pool and checks what the waiting caller gets
// back. SetUp fills the global container with the text exporters and publishes CSV settings. The
// pool tests then take one path: the helper hands out a work item, WaitFor blocks until it has
// run, and only then is Result read, whose RaiseIfFailed throws the stored error in the caller.
// The prefetch tests check which columns are fetched ahead and that two runs differing only in
// that setting write the same bytes.
class TAsyncExport : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!fTree.Valid())
      FAIL() << "the fixture tree could not be scanned";
    // The container is shared by the whole process, so earlier registrations are dropped first;
    // the exporters go in before Build.
    TQivGlobalContainer::Finalize();
    RegisterTextExporters();
    TQivGlobalContainer::Build();
    TMediaSettings& lMedium = fSettings.Medium(cmCSV);
    lMedium.SetUseDetailsViewColumns(false);
    lMedium.SetAppendtoFiles(false);
    lMedium.SetHeaderSettings(THeaderSettings{ColumnHeaders});
    lMedium.SetListSeparator(QStringLiteral(","));
    fSettings.Publish(CustomColumns(), [](TModelSettings& pSettings) { pSettings.OpenSavedFiles = false; });
  }
  void TearDown() override { TQivGlobalContainer::Finalize(); }

  TScannedTree fTree;
  TPublishedExportSettings fSettings;
};

TEST_F(TAsyncExport, RunsOnThePoolAsAnExportThePoolLetsFinish)
{
  const QString lFile = fTree.Report(QStringLiteral("async.csv"));
  const Ref<TExportWorkItem> lItem =
      TQivExportHelper::PerformExportAsync(fTree.RootFolder(), lFile, cmCSV, TreeSettings(fTree.RootFolder()));
  ASSERT_TRUE(lItem);
  EXPECT_TRUE(Supports<INonInterruptable>(lItem));
  ASSERT_TRUE(lItem->WaitFor());
  EXPECT_TRUE(lItem->Result().Succeeded()) << lItem->Result().Message.toStdString();
  EXPECT_TRUE(ReadBytes(lFile).contains("\"a.txt\""));
}

TEST_F(TAsyncExport, AFileErrorReachesTheCaller)
{
  TInstalledDialogHost lHost;
  const QString lFile = fTree.Report(QStringLiteral("no-such-folder/async.csv"));
  const Ref<TExportWorkItem> lItem =
      TQivExportHelper::PerformExportAsync(fTree.RootFolder(), lFile, cmCSV, TreeSettings(fTree.RootFolder()));
  // WaitFor tells only that the item ran to its end: it is true here although the export failed.
  // The outcome is in Result().
  ASSERT_TRUE(lItem->WaitFor());
  const TExportResult lResult = lItem->Result();
  ASSERT_FALSE(lResult.Succeeded());
  EXPECT_TRUE(lResult.Message.startsWith(QStringLiteral("An error occurred while exporting to file: ") + lFile));
  // Comparing the whole list also proves that the error was shown exactly once, in the words the
  // result carries.
  EXPECT_EQ(lHost->Errors(), QStringList{lResult.Message});
  EXPECT_THROW(lResult.RaiseIfFailed(), EOSError);
}

TEST_F(TAsyncExport, OtherErrorsReachTheCallerAsRaised)
{
  TQivGlobalContainer::Finalize(); // no exporter registered
  const Ref<TExportWorkItem> lItem = TQivExportHelper::PerformExportAsync(
      fTree.RootFolder(), fTree.Report(QStringLiteral("x.csv")), cmCSV, TreeSettings(fTree.RootFolder()));
  ASSERT_TRUE(lItem->WaitFor());
  const TExportResult lResult = lItem->Result();
  ASSERT_FALSE(lResult.Succeeded());
  // A failure can have no message, so callers must test Succeeded() and not the text.
  EXPECT_TRUE(lResult.Message.isEmpty());
  EXPECT_THROW(lResult.RaiseIfFailed(), EContainerException);
}

TEST_F(TAsyncExport, PathListsRunOnThePoolToo)
{
  // SetUp prepared only the CSV medium; the text medium gets its own setting, followed by a new
  // Publish.
  fSettings.Medium(cmText).SetAppendtoFiles(false);
  fSettings.Publish(CustomColumns(), [](TModelSettings& pSettings) { pSettings.OpenSavedFiles = false; });
  const QString lFile = fTree.Report(QStringLiteral("paths.txt"));
  const Ref<TExportWorkItem> lItem =
      TQivExportHelper::PerformPathListExportAsync(lFile, cmText, TreeSettings(fTree.RootFolder()));
  ASSERT_TRUE(lItem->WaitFor());
  EXPECT_TRUE(lItem->Result().Succeeded());
  // The line end is part of the match: a quote after the name, or a bare line feed, would fail it.
  EXPECT_TRUE(QString::fromUtf8(ReadBytes(lFile)).contains(fTree.Path() + QStringLiteral("/b c.log\r\n")));
  // A path list into a missing folder fails on the pool and says so.
  const Ref<TExportWorkItem> lFailed = TQivExportHelper::PerformPathListExportAsync(
      fTree.Report(QStringLiteral("none/paths.txt")), cmText, TreeSettings(fTree.RootFolder()));
  ASSERT_TRUE(lFailed->WaitFor());
  EXPECT_THROW(lFailed->Result().RaiseIfFailed(), EOSError);
}

// ---- Background prefetch -------------------------------------------------------------------

TEST(ExportPrefetch, ExpensiveColumnsAreComputedAhead)
{
  EXPECT_TRUE(TPrefetchMetaDataWorkItem::NeedsPrefetch(Own(vt_Owner)));
  EXPECT_TRUE(TPrefetchMetaDataWorkItem::NeedsPrefetch(Own(vt_MD5)));
  EXPECT_FALSE(TPrefetchMetaDataWorkItem::NeedsPrefetch(Own(vt_Size)));
  EXPECT_FALSE(TPrefetchMetaDataWorkItem::NeedsPrefetch(Own(vt_Name)));
  EXPECT_TRUE(TPrefetchMetaDataWorkItem::NeedsPrefetch(TShellColumns::Volume_FreeSpace()));
  EXPECT_FALSE(TPrefetchMetaDataWorkItem::NeedsPrefetch(TMetaDataCache::ItemIdListColumn()));
}

TEST_F(TAsyncExport, PrefetchLeavesTheReportAsItIs)
{
  // Name, size, files and the owner (a background column).
  const Ref<IViewTypeColumns> lColumns = CustomColumns();
  lColumns->AddColumn(Own(vt_Owner), TMediaTypes());
  // Adding the column is not enough for the report: it is made visible for CSV, and the visible
  // order is then invalidated.
  lColumns->GetColumn(Own(vt_Owner))->GetMedia()->GetItem(cmCSV)->SetVisible(true);
  lColumns->InvalidateVisibleOrder();
  QByteArray lReports[2];
  for (int i = 0; i < 2; ++i) {
    // Round 0 runs without prefetch and round 1 with it; all else is equal, so a difference in the
    // bytes can come only from the prefetch.
    fSettings.Publish(lColumns, [i](TModelSettings& pSettings) {
      pSettings.PrefetchFiles = i == 1;
      pSettings.MaximumThreads = 4;
    });
    const Ref<TCSVExport> lExporter = Make<TCSVExport>(fTree.Report(QStringLiteral("prefetch%1.csv").arg(i)));
    RunExport(lExporter, TreeSettings(fTree.RootFolder()));
    lReports[i] = ReadBytes(lExporter->FilePath());
  }
  // Guards the comparison below, which two empty reports would also pass.
  EXPECT_TRUE(lReports[0].contains("\"a.txt\""));
  EXPECT_EQ(lReports[1], lReports[0]);
}

} // namespace
