// The file group and file-age editors of the options dialog, end to end: groups and
// intervals edited in the dialog's core and confirmed with OK are what a rescan of a small
// folder then shows on the statistics pages: the extensions list grouped by the new file
// group, and the age-of-files chart with a bar per new interval holding the files dated
// into it.
#include "charts/Korvalin.Presenter.Charts.AgeOfFiles.h"
#include "classification/Qiv.FileAge.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "presenters/viewmodels/Qiv.ViewModels.Statistics.h"
#include "settings/Qiv.VizoZorerEvorizizuz.Options.Logins.h"
#include "tests/charts/AgeOfFilesTestSupport.h"
#include "tests/charts/RecordingChartViews.h"
#include "tests/presenters/StatisticsViewModelTestSupport.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/windows/options/OptionsEditsTestSupport.h"
#include "windows/options/Korvalin.UI.Options.Core.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using ChartTest::TRecordedPoint;

// A file of pSize bytes last changed pDaysAgo days before today's noon.
bool WriteDatedFile(const QString& pPath, int pSize, int pDaysAgo)
{
  QFile lFile(pPath);
  if (!lFile.open(QIODevice::WriteOnly) || lFile.write(QByteArray(pSize, 'x')) != pSize)
    return false;
  lFile.close();
  const QDateTime lWhen(QDate::currentDate().addDays(-pDaysAgo), QTime(12, 0));
  struct timespec lTimes[2];
  lTimes[0].tv_sec = lTimes[1].tv_sec = lWhen.toSecsSinceEpoch();
  lTimes[0].tv_nsec = lTimes[1].tv_nsec = 0;
  return utimensat(AT_FDCWD, QFile::encodeName(pPath).constData(), lTimes, AT_SYMLINK_NOFOLLOW) == 0;
}

class EditedGroupsAndAgesAfterRescan : public TSettingsTestBase
{
protected:
  void SetUp() override
  {
    TSettingsTestBase::SetUp();
    ASSERT_TRUE(fFolder.isValid());
    // Interval by the edited borders 3 and 152 days: a.skt and b.skt in the first, c.skt in
    // the second, d.txt beyond both.
    ASSERT_TRUE(WriteDatedFile(fFolder.filePath(QStringLiteral("a.skt")), 100, 1));
    ASSERT_TRUE(QDir(fFolder.path()).mkpath(QStringLiteral("sub")));
    ASSERT_TRUE(WriteDatedFile(fFolder.filePath(QStringLiteral("sub/b.skt")), 200, 2));
    ASSERT_TRUE(WriteDatedFile(fFolder.filePath(QStringLiteral("c.skt")), 400, 40));
    ASSERT_TRUE(WriteDatedFile(fFolder.filePath(QStringLiteral("d.txt")), 800, 400));
    fMain = Make<TGlobalOptions>();
    fMain->SetSaveOptionsBeforeDestroy(sbdNever);
    fMain->AssignToGlobalInstance();
    fMain->SetGroupExtensionsByFileType(true);
    fMain->SetFileAgesDateType(dtLastChange);
    fMain->SetChartShowCosts(false);
    fMain->SetSizeFormat(TSizeFormat::Create(suByte, 0, iuAlways));
    fMain->SetViewMode(Own(vt_Size)); // publishes the settings for the scans
    SetMainSettings(fMain.get());
    RegisterDiskSpaceOptionsServices();
    TQivGlobalContainer::Build();
  }
  void TearDown() override
  {
    if (fRoot)
      fRoot->Dispose();
    TQivGlobalContainer::Finalize();
    SetMainSettings(nullptr);
    fMain = nullptr;
    TSettingsTestBase::TearDown();
  }

  QTemporaryDir fFolder;
  Ref<TGlobalOptions> fMain;
  Ref<ScanTest::TScanRoot> fRoot;
};

} // namespace

TEST_F(EditedGroupsAndAgesAfterRescan, TheStatisticsShowTheGroupsAndIntervalsConfirmedWithOk)
{
  TOptionsDialogCore lCore(fMain.get());
  lCore.Load();
  lCore.SetValue("FileAgeStatistics", true);
  lCore.SetValue("GroupExtensions", true);
  EditSketchesGroupAndTwoIntervals(lCore);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(lCore.Save());

  fRoot = ScanTest::TScanRoot::Create(fFolder.path());
  ASSERT_TRUE(fRoot->ScanAndWait());
  const Ref<IHierarchicalElement> lFolder = fRoot->GetRootFolder();
  ASSERT_EQ(lFolder->GetPlainValue(Own(vt_Files)), 4);

  // The extensions page: the new group holds the three sketches.
  const Ref<TExtensionsViewModelProvider> lExtensions =
      Make<TExtensionsViewModelProvider>(QStringLiteral("Extensions"));
  const Ref<IViewModelRows> lRows = lExtensions->ComputeViewModel(lFolder);
  ASSERT_TRUE(lRows);
  const Ref<IMetaDataFormatter> lSketches = RowOf(lRows, QStringLiteral("Sketches"));
  ASSERT_TRUE(lSketches) << KeysOf(lRows).join(QStringLiteral(", ")).toStdString();
  EXPECT_EQ(lExtensions->GetText(lSketches, Own(vt_Name), lFolder, TSizeFormat::Plain()), QStringLiteral("Sketches"));
  EXPECT_TRUE(TAssocSizeArrayViewModelProvider::IsGroupRow(lSketches));
  EXPECT_EQ(lExtensions->GetValue(lSketches, Own(vt_Size), lFolder), 700);
  EXPECT_EQ(lExtensions->GetValue(lSketches, Own(vt_Files), lFolder), 3);

  // The age-of-files page: one bar per edited interval with the files dated into it.
  const Ref<PresenterTest::TTestView> lView = Make<PresenterTest::TTestView>();
  const Ref<TPresenterManager<IHierarchicalElement>> lManager =
      Make<TPresenterManager<IHierarchicalElement>>(lView.get());
  const Ref<ChartTest::TRecordingChartViews> lViews = Make<ChartTest::TRecordingChartViews>();
  const Ref<TKRVAgeOfFilesChartPresenter> lChart = Make<TKRVAgeOfFilesChartPresenter>(
      lViews, lManager, Make<AgeOfFilesTest::TRecordingSearchStarter>(), PresenterIDAgeOfFilesChart);
  lManager->RegisterPresenter(PresenterIDAgeOfFilesChart, lChart, true);
  lView->SetVisible(PresenterIDAgeOfFilesChart, true);
  lManager->SetCurrentHierarchicalObject(lFolder);
  lChart->Update(lFolder, ualFull);
  const Ref<IFileAgeDistribution> lDistribution = lChart->GetFileAgeDistribution();
  ASSERT_TRUE(lDistribution);
  EXPECT_EQ(lDistribution->GetFileAges()->GetAsString(), QStringLiteral("3;152;2147483647"));
  ASSERT_TRUE(lViews->Chart);
  const QList<TRecordedPoint> lBars = lViews->Chart->Series->Points;
  ASSERT_EQ(lBars.size(), 3);
  const int64_t cSizes[] = {300, 400, 800};
  for (int lIndex = 0; lIndex < 3; ++lIndex) {
    EXPECT_EQ(lBars.at(lIndex).Legend, lDistribution->GetFileAges()->GetLabel(lIndex));
    EXPECT_EQ(lBars.at(lIndex).Value, static_cast<double>(cSizes[lIndex])) << lIndex;
  }
  EXPECT_EQ(lBars.at(1).Legend,
            TFileAges::FileAgeLabelFromDays(3) + QStringLiteral(" - ") + TFileAges::FileAgeLabelFromDays(152));
  lChart->Dispose();
  lManager->Dispose();
}
