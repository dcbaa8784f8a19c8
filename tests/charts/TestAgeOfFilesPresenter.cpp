// The age-of-files presenter without a window: over the scan of a generated tree whose files
// the test dated into every interval, what it hands its host (one bar per interval with the
// scan's values and the labels of the view, the text form, the marked bar), what it asks of
// its views (the menu on a right click, the text on the clipboard, the detach at its end)
// and the commands of its menu (the search of an interval, the interval's Details column,
// the parent on a double click beside the bars). The program links no widget library.
#include "charts/Korvalin.Presenter.Charts.AgeOfFiles.h"
#include "classification/Qiv.FileAge.h"
#include "core/base/Qiv.GraphicsUtils.ColorHelper.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "model/Korvalin.Folder.Interfaces.h"
#include "model/Qiv.ModelSettings.h"
#include "presenters/framework/Qiv.Presenter.Manager.h"
#include "search/settings/Search.Options.MatchOptions.h"
#include "settings/Korvalin.Options.h"
#include "tests/charts/AgeOfFilesTestSupport.h"
#include "tests/charts/DatedTree.h"
#include "tests/charts/RecordingChartViews.h"
#include "tests/presenters/PresenterFrameworkTestSupport.h"
#include "tests/scanning/ScanEngineTestSupport.h"

#include <gtest/gtest.h>

using namespace PresenterTest;
using ChartTest::TRecordedPoint;
using ChartTest::TRecordingChartViews;

namespace {

using DatedTree::cIntervals;

class AgeOfFilesPresenterTest : public AgeOfFilesTest::TDatedTreeTest
{
protected:
  void SetUp() override
  {
    TDatedTreeTest::SetUp();
    fViews = Make<TRecordingChartViews>();
  }
  void TearDown() override
  {
    if (fChart)
      fChart->Dispose();
    TDatedTreeTest::TearDown();
  }
  // The presenter registered and visible, showing pFolder (the scan's root folder for nil).
  Ref<TKRVAgeOfFilesChartPresenter> Chart(Ref<IHierarchicalElement> pFolder = nullptr)
  {
    if (!pFolder)
      pFolder = fRoot->GetRootFolder();
    fChart = Make<TKRVAgeOfFilesChartPresenter>(fViews, fManager, fSearch, PresenterIDAgeOfFilesChart);
    fManager->RegisterPresenter(PresenterIDAgeOfFilesChart, fChart, true);
    fView->SetVisible(PresenterIDAgeOfFilesChart, true);
    fManager->SetCurrentHierarchicalObject(pFolder);
    fChart->Update(pFolder, ualFull);
    return fChart;
  }
  void Release()
  {
    fChart->Dispose();
    fManager->UnregisterPresenter(PresenterIDAgeOfFilesChart);
    fChart = nullptr;
  }
  QList<TRecordedPoint> Bars() const { return fViews->Chart ? fViews->Chart->Series->Points : QList<TRecordedPoint>(); }

  Ref<TRecordingChartViews> fViews;
  Ref<TKRVAgeOfFilesChartPresenter> fChart;
};

// The first sub-folder of pFolder that holds files of more than one interval.
Ref<IHierarchicalElement> SubFolderWithFiles(const Ref<IHierarchicalElement>& pFolder)
{
  for (const Ref<IHierarchicalElement>& lChild : FolderChartChildren(pFolder, THierarchicalObjectTypes{htFolder}))
    if (lChild->GetPlainValue(Own(vt_Files)) > 1)
      return lChild;
  return nullptr;
}

} // namespace

TEST_F(AgeOfFilesPresenterTest, ItShowsABarPerIntervalWithTheScansValuesInTheViewsMeasure)
{
  ASSERT_TRUE(Scan());
  struct TCase
  {
    TShellColumnId View;
    TShellColumnId Measured;
    const int64_t* Expected; // what the test dated into each interval; nil for allocated space
  };
  // A percent view measures allocated space.
  const TCase lCases[] = {{Own(vt_Size), Own(vt_Size), sExpected.Size},
                          {Own(vt_Files), Own(vt_Files), sExpected.Files},
                          {Own(vt_Allocated), Own(vt_Allocated), nullptr},
                          {Own(vt_Percent), Own(vt_Allocated), nullptr}};
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(TMetaDataHelper::GetCaption(lCase.View).toStdString());
    fSettings->SetViewMode(lCase.View);
    const Ref<TKRVAgeOfFilesChartPresenter> lChart = Chart();
    ASSERT_TRUE(fViews->Chart);
    EXPECT_EQ(fViews->Chart->Kind, qckBar);
    EXPECT_EQ(fViews->Chart->EditDepth, 0);
    const Ref<IFileAgeDistribution> lDistribution = lChart->GetFileAgeDistribution();
    ASSERT_TRUE(lDistribution);
    const Ref<IFileAges> lAges = lDistribution->GetFileAges();
    const QList<TRecordedPoint> lBars = Bars();
    ASSERT_EQ(lBars.size(), cIntervals);
    const int64_t lWhole = fRoot->GetRootFolder()->GetPlainValue(lCase.Measured);
    for (int i = 0; i < cIntervals; ++i) {
      const TRecordedPoint& lBar = lBars.at(i);
      const int64_t lValue = lDistribution->GetItem(i)->GetPlainValue(lCase.Measured);
      EXPECT_EQ(lBar.X, i);
      EXPECT_EQ(lBar.Legend, lAges->GetLabel(i));
      EXPECT_EQ(lBar.Value, static_cast<double>(lValue)) << i;
      if (lCase.Expected) {
        EXPECT_EQ(lValue, lCase.Expected[i]) << i;
      }
      // The label: the value as the view writes it, then its share of the folder (none of
      // nothing: a file system that allocates no blocks to small files).
      const QStringList lLines = lBar.Label.split(QStringLiteral("\r\n"));
      ASSERT_EQ(lLines.size(), lWhole != 0 ? 2 : 1) << lBar.Label.toStdString();
      if (lWhole != 0) {
        EXPECT_TRUE(lLines.at(1).endsWith(QLatin1String(" %"))) << lLines.at(1).toStdString();
        EXPECT_EQ(lLines.at(1).chopped(2).toDouble(), std::round(static_cast<double>(lValue) * 100.0 / lWhole)) << i;
      }
    }
    // The title names the folder and the date the ages are measured on.
    EXPECT_TRUE(fViews->Chart->Title.startsWith(fRoot->GetRootFolder()->GetFormattedString(Own(vt_Title))))
        << fViews->Chart->Title.toStdString();
    EXPECT_FALSE(fViews->Chart->Options.value(qcoCanGoUp, true));
    Release();
  }
}

TEST_F(AgeOfFilesPresenterTest, ASubFolderShowsItsOwnFilesAndCanGoUp)
{
  ASSERT_TRUE(Scan());
  const Ref<IHierarchicalElement> lFolder = SubFolderWithFiles(fRoot->GetRootFolder());
  ASSERT_TRUE(lFolder);
  const Ref<TKRVAgeOfFilesChartPresenter> lChart = Chart(lFolder);
  double lSum = 0;
  for (const TRecordedPoint& lBar : Bars())
    lSum += lBar.Value;
  EXPECT_EQ(lSum, static_cast<double>(lFolder->GetPlainValue(Own(vt_Size))));
  EXPECT_TRUE(fViews->Chart->Options.value(qcoCanGoUp, false));
  // A double click beside the bars shows the parent.
  fViews->Click(-1, 0, true);
  EXPECT_EQ(fManager->GetCurrentHierarchicalObject(), fRoot->GetRootFolder());
}

TEST_F(AgeOfFilesPresenterTest, TheTextFormGoesToTheClipboardThroughTheViews)
{
  ASSERT_TRUE(Scan());
  const Ref<TKRVAgeOfFilesChartPresenter> lChart = Chart();
  const QStringList lLines = lChart->GetTextualRepresentation(2).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  ASSERT_GE(lLines.size(), cIntervals);
  const QStringList lRows = lLines.mid(lLines.size() - cIntervals);
  for (int i = 0; i < cIntervals; ++i) {
    const QStringList lFields = lRows.at(i).split(u'\t');
    ASSERT_EQ(lFields.size(), 4) << lRows.at(i).toStdString();
    EXPECT_EQ(lFields.at(0), Bars().at(i).Legend);
  }
  ASSERT_TRUE(lChart->CopyToClipboard(ctmText));
  EXPECT_EQ(fViews->Chart->CopiedTexts, QStringList{lChart->GetTextualRepresentation(2)});
  EXPECT_EQ(fViews->Chart->PicturesCopied, 0);
  ASSERT_TRUE(lChart->CopyToClipboard(ctmImage));
  EXPECT_EQ(fViews->Chart->PicturesCopied, 1);
}

TEST_F(AgeOfFilesPresenterTest, ARightClickMarksTheBarAndOpensTheMenuOfItsCommands)
{
  ASSERT_TRUE(Scan());
  const Ref<TKRVAgeOfFilesChartPresenter> lChart = Chart();
  const Ref<IFileAges> lAges = lChart->GetFileAgeDistribution()->GetFileAges();
  const int64_t lMarked = TColorHelper::ToARGB(TColorHelper::GetReducedColor(fSettings->UniChartColor(), 0.12), 255);

  // Beside the bars: the menu opens, but nothing is marked and no interval is searched.
  fViews->Click(-1, 1);
  EXPECT_EQ(fViews->PopupMenus, 1);
  EXPECT_EQ(lChart->GetLastClickedIndex(), -1);
  EXPECT_FALSE(lChart->CanExtractSearchExpression());
  EXPECT_FALSE(lChart->IsClickedIntervalInDetails());
  lChart->ShowFilesOfFileAge(nullptr);
  EXPECT_EQ(fSearch->Starts, 0);

  const int lBar = 2;
  fViews->Click(lBar, 1);
  EXPECT_EQ(fViews->PopupMenus, 2);
  EXPECT_EQ(lChart->GetLastClickedIndex(), lBar);
  EXPECT_EQ(fViews->Chart->Series->ColorOf(lBar), lMarked);
  ASSERT_TRUE(lChart->CanExtractSearchExpression());
  lChart->ShowFilesOfFileAge(nullptr);
  ASSERT_EQ(fSearch->Starts, 1);
  EXPECT_EQ(fSearch->Element, fRoot->GetRootFolder());
  EXPECT_TRUE(fSearch->Run);
  ASSERT_TRUE(fSearch->Options);
  EXPECT_EQ(fSearch->Options->Title, lAges->GetLabel(lBar));

  // The interval's column of the Details list: shown, then hidden again.
  lChart->ToggleClickedIntervalInDetails();
  EXPECT_TRUE(lChart->IsClickedIntervalInDetails());
  EXPECT_TRUE(TAgeOfFilesBaseChartPresenter::IsFileAgeColumnVisibleInDetails(lAges, lBar));
  lChart->ToggleClickedIntervalInDetails();
  EXPECT_FALSE(lChart->IsClickedIntervalInDetails());

  // A left click beside the bars gives the marked bar its colour back.
  fViews->Click(-1, 0);
  EXPECT_EQ(fViews->Chart->Series->ColorOf(lBar), cChartNoColor);
  EXPECT_EQ(lChart->GetLastClickedIndex(), -1);
  EXPECT_EQ(fViews->PopupMenus, 2);

  // Its end detaches the views.
  EXPECT_FALSE(fViews->Detached);
  Release();
  EXPECT_TRUE(fViews->Detached);
  EXPECT_EQ(fViews->Events, nullptr);
}

TEST_F(AgeOfFilesPresenterTest, WithoutStatisticsTheTitleSaysWhetherTheyAreOffOrNeedARescan)
{
  fSettings->SetFileAgeStatistics(false);
  fSettings->SetViewMode(Own(vt_Allocated)); // publishes the snapshot
  ASSERT_TRUE(Scan());
  const Ref<TKRVAgeOfFilesChartPresenter> lChart = Chart();
  EXPECT_FALSE(lChart->GetFileAgeDistribution());
  EXPECT_EQ(fViews->Chart->Title, QStringLiteral("The option to create this statistics is currently not activated."));
  EXPECT_TRUE(Bars().isEmpty());
  fSettings->SetFileAgeStatistics(true);
  fSettings->SetViewMode(Own(vt_Size));
  lChart->Update(fRoot->GetRootFolder(), ualFull);
  EXPECT_EQ(fViews->Chart->Title, QStringLiteral("A rescan must be performed to gather this information."));
  // A released host is made again, by the views, at the next use.
  lChart->ReleaseChartControl();
  EXPECT_EQ(fViews->Released, 1);
  EXPECT_FALSE(lChart->HasChart());
  lChart->Update(fRoot->GetRootFolder(), ualFull);
  EXPECT_EQ(fViews->Created, 2);
}
