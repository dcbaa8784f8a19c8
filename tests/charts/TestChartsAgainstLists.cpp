// The charts and the lists of the main window over one scan of a generated tree, its files
// dated into every file-age interval: the extension and owner pies show for each key what
// the extensions and users lists show in their rows, and the age-of-files bars show for
// each interval what the details list's column of that interval sums over its rows, by
// size and by file count.
#include "charts/Korvalin.Presenter.Charts.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "gui/charts/Qiv.UI.Charting.Views.h"
#include "model/Qiv.ModelSettings.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.Interfaces.h"
#include "presenters/framework/Qiv.Presenter.Manager.h"
#include "presenters/framework/Qiv.VizoZorerEvorizizuz.PresenterIDHelper.h"
#include "presenters/lists/Korvalin.Presenter.Lists.h"
#include "presenters/lists/Qiv.Presenter.Details.h"
#include "presenters/viewmodels/Qiv.ViewModels.Details.h"
#include "presenters/viewmodels/Qiv.ViewModels.Statistics.h"
#include "settings/Korvalin.Options.h"
#include "tests/charts/ChartHostOf.h"
#include "tests/charts/ChartSettingsTestSupport.h"
#include "tests/charts/DatedTree.h"
#include "tests/presenters/ListPresenterTestSupport.h"
#include "tests/presenters/PresenterFrameworkTestSupport.h"
#include "tests/scanning/ScanEngineTestSupport.h"

#include <QDir>
#include <QMap>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

using namespace PresenterTest;

namespace {

// Compares what chart presenters draw with what list presenters hold, both updated from the same
// root folder of one real scan. SetUp creates the settings, panel and presenter manager, then the
// tree, its file dates and the scan, in that order. A failure on the way is noted in fOutcome, so
// a test asserts on that before it touches fRoot, which stays null when the tree could not be made
// or dated. Tests obtain presenters through Chart and List, which also store them so that TearDown
// can dispose of them before the manager and the root.
const QStringList cTreeOptions = {QStringLiteral("--files"), QStringLiteral("150"),    QStringLiteral("--dirs"),
                                  QStringLiteral("12"),      QStringLiteral("--seed"), QStringLiteral("23")};

// The segments of a chart's series by their legend texts.
QMap<QString, double> ValuesByLegend(TQivBaseChart& pChart)
{
  // Stays empty when the chart's series is of another type, so a comparison with filled rows
  // fails. A legend that occurs twice keeps only its last value.
  QMap<QString, double> lValues;
  if (const auto* lSeries = dynamic_cast<TQivChartSeries*>(pChart.GetSeries().get()))
    for (const TQivChartPoint& lPoint : lSeries->Points())
      lValues.insert(lPoint.Legend, lPoint.Value);
  return lValues;
}

class ChartsAgainstListsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    fSettings = ChartTest::NewGroupingSettings();
    // These options are set ahead of the SetViewMode call, so that the snapshot it publishes for
    // the scan already carries them.
    fSettings->SetFileAgeStatistics(true);
    fSettings->SetChartShowCosts(false);
    fSettings->SetViewMode(Own(vt_Size)); // publishes the snapshot
    fPanel = std::make_unique<QWidget>();
    // The layout installs itself on the panel, which then owns and deletes it.
    new QVBoxLayout(fPanel.get());
    fPanel->resize(500, 400);
    fView = Make<TTestView>();
    fManager = Make<TPresenterManager<IHierarchicalElement>>(fView.get());

    fTree = std::make_unique<ScanTest::TTree>(cTreeOptions);
    if (!fTree->Valid()) {
      fOutcome = fTree->Outcome();
      return;
    }
    // The dates are written before the scan starts, because the scan has to meet the files with
    // their final times.
    if (!DatedTree::DateFiles(fTree->Path())) {
      fOutcome.Failure = "the files could not be dated";
      return;
    }
    fRoot = ScanTest::TScanRoot::Create(fTree->Path());
    if (!fRoot->ScanAndWait())
      fOutcome.Failure = "the generated tree could not be scanned";
  }
  void TearDown() override
  {
    // Disposal runs from the dependents to what they were built on: charts, lists, manager, root.
    // The charts give up their controls while the panel still exists, as the panel goes only with
    // the fixture's members. The manager needs no null check, being created before SetUp can
    // return early; the root does.
    for (const Ref<TQivChartBasePresenter>& lChart : fCharts) {
      lChart->ReleaseChartControl();
      lChart->Dispose();
    }
    for (const Ref<TQivBaseListPresenter<IHierarchicalElement>>& lList : fLists)
      lList->Dispose();
    fManager->Dispose();
    if (fRoot)
      fRoot->Dispose();
    fSettings = nullptr;
  }
  Ref<IHierarchicalElement> RootFolder() const { return fRoot->GetRootFolder(); }
  template <class TList, class TViewModel>
  Ref<TList> List(const TPresenterID& pID, const QString& pTitle)
  {
    const Ref<TList> lList = Make<TList>(
        nullptr, nullptr, Ref<IViewModelProvider<IHierarchicalElement>>(Make<TViewModel>(pTitle)), pID, nullptr);
    lList->SetNoSortDelay(true);
    fLists.append(Ref<TQivBaseListPresenter<IHierarchicalElement>>(lList));
    return lList;
  }
  // The extra arguments go between the manager and the ID in the constructor call: none for the
  // pies, the search starter for the age chart.
  template <class TChart, class... TArgs>
  Ref<TChart> Chart(const TPresenterID& pID, TArgs&&... pArgs)
  {
    const Ref<TChart> lChart = Make<TChart>(Make<TQivChartViews>(fPanel.get(), nullptr, nullptr), fManager,
                                            std::forward<TArgs>(pArgs)..., pID);
    fCharts.append(Ref<TQivChartBasePresenter>(lChart));
    return lChart;
  }
  // The rows of a statistics list as its cells show them: the name column's text and the
  // size column's value.
  static QMap<QString, double> ListRows(TQivBaseListPresenter<IHierarchicalElement>& pList,
                                        const TShellColumnId& pMeasured)
  {
    TListTree* lView = pList.GetView();
    // Columns are found by ID, not by a fixed position. indexOf gives -1 for a column the header
    // lacks, which the two expectations report.
    const int lName = static_cast<int>(lView->HeaderColumns().indexOf(Own(vt_Name)));
    const int lValue = static_cast<int>(lView->HeaderColumns().indexOf(pMeasured));
    EXPECT_GE(lName, 0);
    EXPECT_GE(lValue, 0);
    QMap<QString, double> lRows;
    // Only top-level nodes are read. Rows are keyed by their displayed name, so two rows with the
    // same text would leave one entry.
    for (int i = 0; i < lView->RootNodeCount(); ++i)
      lRows.insert(pList.GetText(lView->RootNode(i), lName, TSizeFormat::Create(suByte, 0, iuAlways)),
                   static_cast<double>(pList.GetCellValue(lView->RootNode(i), lValue)));
    return lRows;
  }

  Ref<TGlobalOptions> fSettings;
  std::unique_ptr<QWidget> fPanel;
  Ref<TTestView> fView;
  Ref<TPresenterManager<IHierarchicalElement>> fManager;
  std::unique_ptr<ScanTest::TTree> fTree;
  Ref<ScanTest::TScanRoot> fRoot;
  // Charts stay alive until TearDown, so those of earlier cases are still on the panel when a
  // later one is made.
  QList<Ref<TQivChartBasePresenter>> fCharts;
  QList<Ref<TQivBaseListPresenter<IHierarchicalElement>>> fLists;
  TFixtureOutcome fOutcome;
};

} // namespace

TEST_F(ChartsAgainstListsTest, ThePiesShowTheRowsOfTheExtensionsAndUsersLists)
{
  ASSERT_FIXTURE(fOutcome);
  struct TCase
  {
    TPresenterID Pie;
    // A factory, because the two lists differ in type and each is built only when its case runs.
    std::function<Ref<TQivBaseListPresenter<IHierarchicalElement>>()> MakeList;
  };
  const TCase lCases[] = {
      {PresenterIDExtensionsPieChart,
       [this] {
         return List<TKRVExtensionsListPresenter, TExtensionsViewModelProvider>(PresenterIDExtensionsList,
                                                                                QStringLiteral("Extensions"));
       }},
      {PresenterIDUsersPieChart,
       [this] {
         return List<TKRVUsersListPresenter, TUsersViewModelProvider>(PresenterIDUsersList, QStringLiteral("Users"));
       }},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(TPresenterIDHelper::ToName(lCase.Pie).toStdString());
    const Ref<TKRVSizeArrayPieChartPresenter> lPie = Chart<TKRVSizeArrayPieChartPresenter>(lCase.Pie);
    lPie->Update(RootFolder(), ualFull);
    ASSERT_TRUE(lPie->HasChart());
    const Ref<TQivBaseListPresenter<IHierarchicalElement>> lList = lCase.MakeList();
    lList->Update(RootFolder(), ualFull);
    const QMap<QString, double> lRows = ListRows(*lList, Own(vt_Size));
    // Two empty maps would compare equal, so an empty list has to fail here, giving the list's own
    // message as the reason.
    ASSERT_FALSE(lRows.isEmpty()) << lList->GetView()->EmptyListMessage().toStdString();
    // Comparing whole maps catches a missing or an extra segment as well as a wrong value.
    EXPECT_EQ(ValuesByLegend(*ChartHostOf(lPie)), lRows);
  }
}

TEST_F(ChartsAgainstListsTest, TheAgeBarsShowTheSumsOfTheDetailsListsIntervalColumns)
{
  ASSERT_FIXTURE(fOutcome);
  for (const TShellColumnId& lMeasure : {Own(vt_Size), Own(vt_Files)}) {
    SCOPED_TRACE(TMetaDataHelper::GetCaption(lMeasure).toStdString());
    fSettings->SetViewMode(lMeasure); // the chart's measure and the lists' measure of shares
    const Ref<TKRVAgeOfFilesChartPresenter> lChart =
        Chart<TKRVAgeOfFilesChartPresenter>(PresenterIDAgeOfFilesChart, Ref<IFileSearchStarter>());
    lChart->Update(RootFolder(), ualFull);
    ASSERT_TRUE(lChart->HasChart());
    const auto* lSeries = dynamic_cast<TQivChartSeries*>(ChartHostOf(lChart)->GetSeries().get());
    ASSERT_TRUE(lSeries);
    const QList<TQivChartPoint> lBars = lSeries->Points();
    // Fatal, since the loop below indexes the bars by interval.
    ASSERT_EQ(lBars.size(), DatedTree::cIntervals);

    const Ref<TQivDetailsListPresenter> lDetails =
        List<TQivDetailsListPresenter, TDetailsViewModelProvider>(PresenterIDDetailsList, QStringLiteral("Details"));
    lDetails->Update(RootFolder(), ualFull);
    // The rows arrive queued: the sub-folders first, the files once the folder's files are read.
    TListTree* lView = lDetails->GetView();
    // Counts the direct children on disk, hidden ones included, as the number of rows to wait for.
    // With 5 sub-folders and 9 files that is 14; summing at 5 rows would leave out the files.
    const int lOnDisk = static_cast<int>(
        QDir(fTree->Path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden).size());
    ASSERT_TRUE(ListTest::WaitFor([&] { return lView->RootNodeCount() == lOnDisk; }))
        << lView->RootNodeCount() << " rows of " << lOnDisk;
    const Ref<IFileAges> lAges = lChart->GetFileAgeDistribution()->GetFileAges();
    ASSERT_EQ(lAges->GetCount(), DatedTree::cIntervals);
    double lAll = 0;
    for (int i = 0; i < DatedTree::cIntervals; ++i) {
      SCOPED_TRACE(lAges->GetLabel(i).toStdString());
      // The column the chart's popup menu adds to the details list for this interval.
      const TShellColumnId lColumn = TAgeOfFilesBaseChartPresenter::FileAgeColumnOf(lAges, i);
      // The value is asked of the view model by column ID, so the column need not be in the list's
      // header. The rows are direct children only, so a sub-folder's value must cover everything
      // beneath it for the sum to match the bar. Whole numbers add exactly in a double up to 2 to
      // the power of 53, which permits the exact comparison.
      double lSum = 0;
      for (int lRow = 0; lRow < lView->RootNodeCount(); ++lRow)
        lSum += static_cast<double>(
            lDetails->GetViewModelProvider()->GetValue(lView->RootNode(lRow)->Data, lColumn, RootFolder()));
      EXPECT_EQ(lBars.at(i).Legend, lAges->GetLabel(i));
      EXPECT_EQ(lBars.at(i).Value, lSum);
      EXPECT_GT(lSum, 0); // every interval holds files of the tree
      lAll += lSum;
    }
    // The intervals together must give the folder's total: a file counted in two intervals or in
    // none would show here even if every bar agreed with its column.
    EXPECT_EQ(lAll, static_cast<double>(RootFolder()->GetPlainValue(lMeasure)));
  }
}
