// The chart presenters of the main window over a scanned generated tree. The pies of a
// folder's extension and owner distributions: the segments against the generator's own
// listing of the tree (keys, sizes, colours, the "Others" segment), the clicks (up to the
// parent folder, colouring a key), and the title when the shown scan has no distribution.
// The folder pie and bars: the segments against the sub-folders on disk, the "Others" rule,
// the clicks that open a sub-folder and go up, the title of an empty folder.
#include "charts/Korvalin.Presenter.Charts.h"
#include "core/base/Qiv.GraphicsUtils.ColorHelper.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "gui/charts/Qiv.UI.Charting.Views.h"
#include "presenters/framework/Qiv.Presenter.Manager.h"
#include "presenters/framework/Qiv.VizoZorerEvorizizuz.PresenterIDHelper.h"
#include "settings/Korvalin.Options.h"
#include "tests/charts/ChartHostOf.h"
#include "tests/charts/GeneratedTreeChartTestSupport.h"
#include "tests/presenters/PresenterFrameworkTestSupport.h"
#include "tests/scanning/ScanEngineTestSupport.h"

#include <QMap>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <pwd.h>

using namespace PresenterTest;

namespace {

using GeneratedTreeChartTest::BytesOnDisk;
using GeneratedTreeChartTest::cFolderTreeOptions;
using GeneratedTreeChartTest::cPieTreeOptions;
using GeneratedTreeChartTest::ListedBytesByExtension;

// Returns an empty map when the series is not a TQivChartSeries, so the callers' size checks fail
// instead of a null pointer being used. Of several points with one legend only the last is kept.
// That suits the distribution pies, but not the folder pie, whose segments from 15 on all have an
// empty legend.
QMap<QString, TQivChartPoint> PointsByLegend(TQivBaseChart& pChart)
{
  QMap<QString, TQivChartPoint> lPoints;
  const auto* lSeries = dynamic_cast<TQivChartSeries*>(pChart.GetSeries().get());
  if (lSeries)
    for (const TQivChartPoint& lPoint : lSeries->Points())
      lPoints.insert(lPoint.Legend, lPoint);
  return lPoints;
}

// The presenters draw into real chart controls on a panel that is never shown. A test builds one
// with Pie() or FolderChart(), calls Update and reads the result through ChartHostOf. Afterwards
// the control is released first and the presenter disposed second, both while fPanel still exists.
// Neither factory releases the presenter it replaces, so a test that loops has to do that at the
// end of each pass; TearDown handles whatever is left.
class SizeArrayPieChartTest : public GeneratedTreeChartTest::TGeneratedTreeChartTest
{
protected:
  void SetUp() override
  {
    TGeneratedTreeChartTest::SetUp();
    fPanel = std::make_unique<QWidget>();
    // The panel is the layout's parent and deletes it, so the plain new does not leak.
    new QVBoxLayout(fPanel.get());
    // Without being shown the panel gets no size from a window system, so the charts get a fixed
    // one here.
    fPanel->resize(500, 400);
  }
  void TearDown() override
  {
    ReleaseFolderChart();
    // Null when the test made no distribution pie or has already released its last one.
    if (fPie) {
      fPie->ReleaseChartControl();
      fPie->Dispose();
    }
    TGeneratedTreeChartTest::TearDown();
  }
  Ref<TKRVSizeArrayPieChartPresenter> Pie(const TPresenterID& pID)
  {
    // Overwrites fPie without releasing the old presenter. Release and dispose it before calling
    // this again.
    fPie = Make<TKRVSizeArrayPieChartPresenter>(Make<TQivChartViews>(fPanel.get(), nullptr, nullptr), fManager, pID);
    return fPie;
  }
  // The folder pie (PieChart) or bars (BarChart); released by TearDown.
  Ref<TQivFoldersChartBasePresenter> FolderChart(const TPresenterID& pID)
  {
    // Any ID other than the bar chart's gives the pie.
    if (pID == PresenterIDBarChart)
      fFolders =
          Make<TKRVFoldersBarChartPresenter>(Make<TQivChartViews>(fPanel.get(), nullptr, nullptr), fManager, pID);
    else
      fFolders =
          Make<TKRVFoldersPieChartPresenter>(Make<TQivChartViews>(fPanel.get(), nullptr, nullptr), fManager, pID);
    return fFolders;
  }
  void ReleaseFolderChart()
  {
    // Does nothing when there is no folder chart, so tests can call it after each pass and
    // TearDown can call it once more.
    if (fFolders) {
      fFolders->ReleaseChartControl();
      fFolders->Dispose();
    }
    fFolders = nullptr;
  }

  // Declared before the presenters, and therefore destroyed after them, because members are
  // destroyed in reverse order.
  std::unique_ptr<QWidget> fPanel;
  Ref<TKRVSizeArrayPieChartPresenter> fPie;
  Ref<TQivFoldersChartBasePresenter> fFolders;
};

} // namespace

TEST_F(SizeArrayPieChartTest, TheSegmentsAreTheScannedTreesExtensionsAndOwnersWithTheirSizesAndColours)
{
  ASSERT_FIXTURE(ScanTree());
  const QMap<QString, double> lListed = ListedBytesByExtension();
  ASSERT_FALSE(lListed.isEmpty());
  double lTotal = 0;
  for (const double lBytes : lListed)
    lTotal += lBytes;
  // The scanned files were written by this process, so the owner pie must show one segment, named
  // after the effective user, that holds the sum of all extensions.
  const passwd* lUser = ::getpwuid(::geteuid());
  ASSERT_TRUE(lUser);
  struct TCase
  {
    TPresenterID ID;
    QMap<QString, double> Expected; // by key
  };
  const TCase lCases[] = {
      {PresenterIDExtensionsPieChart, lListed},
      {PresenterIDUsersPieChart, {{QString::fromLocal8Bit(lUser->pw_name), lTotal}}},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(TPresenterIDHelper::ToName(lCase.ID).toStdString());
    const Ref<TKRVSizeArrayPieChartPresenter> lPie = Pie(lCase.ID);
    lPie->Update(fRoot->GetRootFolder(), ualFull);
    ASSERT_TRUE(lPie->HasChart());
    const QMap<QString, TQivChartPoint> lPoints = PointsByLegend(*ChartHostOf(lPie));
    ASSERT_EQ(lPoints.size(), lCase.Expected.size());
    for (auto lKey = lCase.Expected.cbegin(); lKey != lCase.Expected.cend(); ++lKey) {
      const QString lLegend = TSizeArrayBaseChartPresenter::KeyCaption(lKey.key());
      ASSERT_TRUE(lPoints.contains(lLegend)) << lLegend.toStdString();
      const TQivChartPoint& lPoint = lPoints[lLegend];
      EXPECT_EQ(lPoint.Value, lKey.value()) << lLegend.toStdString();
      EXPECT_EQ(lPoint.Color, TColorHelper::ToARGB(TCustomAssocSizeArray::GetColorForKey(lKey.key()), 255))
          << lLegend.toStdString();
      // The segment index is the key's position in the presenter's keys.
      ASSERT_GE(lPoint.Segment, 0);
      // The upper bound is asserted because at() below must not be given an index outside the
      // keys.
      ASSERT_LT(lPoint.Segment, lPie->GetKeys().size());
      EXPECT_EQ(lPie->GetKeys().at(lPoint.Segment), lKey.key());
    }
    const TOthersSegmentProperties lOthers = ChartHostOf(lPie)->GetSeries()->GetOthersSegment();
    EXPECT_EQ(lOthers.ThresholdPercent, 3);
    EXPECT_EQ(lOthers.MaxSegmentCount, 10);
    EXPECT_EQ(lOthers.MaxValueCount, 1000);
    EXPECT_EQ(lOthers.SegmentColor, TColorHelper::ToARGB(0x00C0C0C0, 255));
    EXPECT_EQ(lOthers.SegmentTitle, QStringLiteral("Others"));
    // The pie collects exactly what lies below the threshold or beyond the tenth segment.
    QList<double> lValues = lCase.Expected.values();
    std::sort(lValues.begin(), lValues.end(), std::greater<>());
    double lCollected = 0;
    // Both sides are multiplied out instead of divided. With a total of 1000, a value of 25 gives
    // 2500 < 3000 and is collected, while 30 gives 3000 < 3000, which is false, so exactly 3 %
    // keeps its own segment. The index counts from the largest value, so i >= 10 collects from the
    // eleventh on.
    for (qsizetype i = 0; i < lValues.size(); ++i)
      if (i >= 10 || lValues.at(i) * 100 < 3 * lTotal)
        lCollected += lValues.at(i);
    // The panel is never painted, so the test asks for the layout itself before it reads the
    // collected value.
    ChartHostOf(lPie)->CurrentLayout();
    EXPECT_DOUBLE_EQ(dynamic_cast<IPieChart*>(ChartHostOf(lPie))->GetCollectedValue(), lCollected);
    lPie->ReleaseChartControl();
    lPie->Dispose();
    // Cleared so that TearDown does not release and dispose the same presenter a second time.
    fPie = nullptr;
  }
}

TEST_F(SizeArrayPieChartTest, ADoubleClickBesideTheSegmentsGoesUpAndAColouredSegmentKeepsItsKeysColour)
{
  ASSERT_FIXTURE(ScanTree());
  const Ref<TKRVSizeArrayPieChartPresenter> lPie = Pie(PresenterIDExtensionsPieChart);
  lPie->Update(fRoot->GetRootFolder(), ualFull);
  ASSERT_FALSE(lPie->GetKeys().isEmpty());
  // The first key belongs to segment 0, the one clicked below. It is held as a copy because the
  // later Update may rebuild the presenter's keys.
  const QString lKey = lPie->GetKeys().first();

  // A pending colour goes to the clicked segment's key, for this and later charts.
  fSettings->SetChartColorizeColor(0x00123456);
  TQivMouseEvent lClick;
  lClick.NoSegment = false;
  lClick.Segment = 0;
  // Emitting the control's own signal takes the place of a real mouse click and reaches the
  // presenter through the same connection.
  Q_EMIT ChartHostOf(lPie)->Click(lClick);
  // The pending colour is good for one click: once given to a key it falls back to clNone, so the
  // next click colours nothing.
  EXPECT_EQ(fSettings->ChartColorizeColor(), clNone);
  // The lookup is static, so the colour does not belong to this presenter. Tests that expect a
  // key's colour therefore ask GetColorForKey instead of naming a value.
  EXPECT_EQ(TCustomAssocSizeArray::GetColorForKey(lKey), TColor(0x00123456));
  lPie->Update(fRoot->GetRootFolder(), ualFull);
  EXPECT_EQ(PointsByLegend(*ChartHostOf(lPie)).value(TSizeArrayBaseChartPresenter::KeyCaption(lKey)).Color,
            TColorHelper::ToARGB(0x00123456, 255));

  // A double click on a segment of the flat pie stays; beside the segments it goes up.
  const Ref<IHierarchicalElement> lSub = [&] {
    // Asks for the folders one level below the root: the root's own vt_DirLevel plus one, so a
    // root at level 0 asks for level 1. The type set keeps the files node out.
    const Ref<IFuture<Ref<IHierarchicalElementEnumerator>>> lChildren =
        fRoot->GetRootFolder()->GetEnumeratorFiltered(TRecursionLevel::Create(
            Own(vt_DirLevel), static_cast<double>(fRoot->GetRootFolder()->GetPlainValue(Own(vt_DirLevel))) + 1, false,
            THierarchicalObjectTypes{htFolder}, nullptr));
    const Ref<IHierarchicalElementEnumerator> lElements = lChildren->GetValue();
    // No enumerator or no sub-folder gives a null Ref, which the assertion after the lambda
    // reports.
    return lElements && lElements->MoveNext() ? lElements->GetCurrent() : Ref<IHierarchicalElement>();
  }();
  ASSERT_TRUE(lSub);
  // Manager and chart both start on the sub-folder. Staying there and going up to the root are
  // then two results that can be told apart.
  fManager->SetCurrentHierarchicalObject(lSub);
  lPie->Update(lSub, ualFull);
  TQivMouseEvent lDouble;
  lDouble.DoubleClick = true;
  lDouble.NoSegment = false;
  lDouble.Segment = 0;
  Q_EMIT ChartHostOf(lPie)->Click(lDouble);
  EXPECT_EQ(ObjectIdentity(fManager->GetCurrentHierarchicalObject().get()), ObjectIdentity(lSub.get()));
  // Segment still holds 0 from the first double click, so NoSegment alone decides that this one
  // goes up.
  lDouble.NoSegment = true;
  Q_EMIT ChartHostOf(lPie)->Click(lDouble);
  EXPECT_EQ(ObjectIdentity(fManager->GetCurrentHierarchicalObject().get()),
            ObjectIdentity(fRoot->GetRootFolder().get()));
}

TEST_F(SizeArrayPieChartTest, WithoutADistributionTheTitleTellsWhetherTheStatisticsAreOffOrNeedARescan)
{
  // This root is built by hand and never scanned, so its folder has neither distribution. It does
  // not belong to the fixture, and the test disposes it itself at the end.
  const Ref<TTestRoot> lRoot = Make<TTestRoot>(QStringLiteral("/data"));
  struct TCase
  {
    TPresenterID ID;
    bool Gathered;
    QString Title;
  };
  const QString lRescan = QStringLiteral("A rescan must be performed to gather this information.");
  const QString lOff = QStringLiteral("The option to create this statistics is currently not activated.");
  const TCase lCases[] = {
      {PresenterIDExtensionsPieChart, true, lRescan},
      {PresenterIDExtensionsPieChart, false, lOff},
      {PresenterIDUsersPieChart, true, lRescan},
      {PresenterIDUsersPieChart, false, lOff},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(TPresenterIDHelper::ToName(lCase.ID).toStdString() + (lCase.Gathered ? " gathered" : " off"));
    // Both switches get the same value, so one flag in the table serves either pie. Switched on,
    // the data is merely absent from this scan and the title asks for a rescan; switched off, a
    // rescan would not help and the title names the option.
    fSettings->SetGroupExtensions(lCase.Gathered);
    fSettings->SetGroupUsers(lCase.Gathered);
    const Ref<TKRVSizeArrayPieChartPresenter> lPie = Pie(lCase.ID);
    // A folder that holds no distribution: a scan made before the statistics were on.
    lPie->Update(lRoot->GetRootFolder(), ualFull);
    ASSERT_TRUE(lPie->HasChart());
    EXPECT_EQ(ChartHostOf(lPie)->GetTitle(), lCase.Title);
    // The chart exists even without data, since its title has to carry the message; the series
    // simply stays empty.
    EXPECT_EQ(ChartHostOf(lPie)->GetSeries()->GetValueCount(), 0);
    lPie->ReleaseChartControl();
    lPie->Dispose();
    fPie = nullptr;
  }
  lRoot->Dispose();
}

// ---- the folder charts -------------------------------------------------------------------------

TEST_F(SizeArrayPieChartTest, TheFolderChartsShowTheFoldersChildrenWithTheirSizesLargestFirst)
{
  ASSERT_FIXTURE(ScanTree(cFolderTreeOptions));
  const QString lTop = fRoot->GetRootFolder()->GetFullPath();
  const QStringList lSubFolders =
      QDir(lTop).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System | QDir::NoSymLinks);
  ASSERT_GE(lSubFolders.size(), 16); // more than get a label, more than the pie shows alone
  const double lOwnFiles = BytesOnDisk(lTop, false);
  ASSERT_GT(lOwnFiles, 0);
  // The size of the whole tree, own files included, is the base of the percentage worked out for
  // the "Others" threshold.
  const double lWhole = BytesOnDisk(lTop, true);
  for (const TPresenterID& lID : {PresenterIDPieChart, PresenterIDBarChart}) {
    SCOPED_TRACE(TPresenterIDHelper::ToName(lID).toStdString());
    const Ref<TQivFoldersChartBasePresenter> lChart = FolderChart(lID);
    lChart->Update(fRoot->GetRootFolder(), ualFull);
    ASSERT_TRUE(lChart->HasChart());
    const QList<Ref<IHierarchicalElement>>& lShown = lChart->GetCurrentChartFolders();
    // The sub-folders and one files node.
    ASSERT_EQ(lShown.size(), lSubFolders.size() + 1);
    auto* lSeries = dynamic_cast<TQivChartSeries*>(ChartHostOf(lChart)->GetSeries().get());
    ASSERT_TRUE(lSeries);
    ASSERT_EQ(lSeries->Points().size(), lShown.size());
    QStringList lSeen;
    // Starts at the largest double so that the first point passes the order check whatever its
    // size.
    double lPrevious = std::numeric_limits<double>::max();
    for (const TQivChartPoint& lPoint : lSeries->Points()) {
      ASSERT_GE(lPoint.Segment, 0);
      ASSERT_LT(lPoint.Segment, lShown.size());
      // Sorting moves the points but not their Segment, which remains the index into lShown. A
      // point's position in the series must not be used to find its folder.
      const Ref<IHierarchicalElement>& lElement = lShown.at(lPoint.Segment);
      const bool lFilesNode = lElement->GetHierarchicalObjectType() == htFileCollection;
      const QString lName = lFilesNode ? QString() : lElement->GetObjectName();
      if (!lFilesNode) {
        EXPECT_TRUE(lSubFolders.contains(lName)) << lName.toStdString();
      }
      lSeen.append(lName);
      const double lExpected = lFilesNode ? lOwnFiles : BytesOnDisk(lTop + QLatin1Char('/') + lName, true);
      EXPECT_EQ(lPoint.Value, lExpected) << lName.toStdString();
      // Largest first, as the series is sorted by value.
      EXPECT_LE(lPoint.Value, lPrevious);
      // Equal neighbours are allowed, as two folders may have the same size.
      lPrevious = lPoint.Value;
      // The limit goes by the child's index, not by its rank in size. At least 16 sub-folders and
      // the files node make 17 children or more, so segments 15 and 16 are sure to be checked.
      if (lID == PresenterIDPieChart && lPoint.Segment >= 15) {
        EXPECT_TRUE(lPoint.Legend.isEmpty() && lPoint.Label.isEmpty()) << lPoint.Segment;
      }
      // Pie segments take the chart colours in turn; bars all take the one bar colour.
      const QList<TColor> lColors = fSettings->ChartColor();
      ASSERT_FALSE(lColors.isEmpty());
      // The remainder starts the colours over when they run out: with 8 colours, segment 9 takes
      // the one at index 1. A bar's point has no valid colour of its own, and the series colour
      // checked after the loop applies.
      if (lID == PresenterIDPieChart)
        EXPECT_EQ(lPoint.Color, TColorHelper::ToARGB(lColors.at(lPoint.Segment % lColors.size()), 255));
      else
        EXPECT_EQ(TQivBaseChart::ChartColor(lPoint.Color).isValid(), false);
    }
    // The number of points was asserted above, so as many distinct names mean that no child was
    // drawn twice or left out.
    lSeen.removeDuplicates();
    EXPECT_EQ(lSeen.size(), lShown.size());
    if (lID == PresenterIDBarChart) {
      EXPECT_EQ(lSeries->GetSeriesColor(), TColorHelper::ToARGB(fSettings->UniChartColor(), 255));
    }
    if (lID == PresenterIDPieChart) {
      // "Others" collects below the larger of the tenth child's share and the setting (3 %).
      QList<double> lValues;
      for (const TQivChartPoint& lPoint : lSeries->Points())
        lValues.append(lPoint.Value);
      std::sort(lValues.begin(), lValues.end(), std::greater<>());
      // Index 9 is the tenth largest value and exists because there are at least 17 points. In a
      // tree of 1000 bytes a tenth child of 50 gives 5 %, which becomes the threshold; one of 20
      // gives 2 %, and the 3 % of the setting holds.
      const double lTenth = lValues.at(9) * 100 / lWhole;
      EXPECT_DOUBLE_EQ(lSeries->GetOthersSegment().ThresholdPercent, std::max(lTenth, 3.0));
      EXPECT_EQ(lSeries->GetOthersSegment().MaxSegmentCount, 10);
    }
    // The next pass overwrites fFolders, so this chart has to leave the shared panel first.
    ReleaseFolderChart();
  }
}

TEST_F(SizeArrayPieChartTest, ADoubleClickOnAFolderSegmentOpensItAndBesideTheSegmentsGoesUp)
{
  ASSERT_FIXTURE(ScanTree(cFolderTreeOptions));
  for (const TPresenterID& lID : {PresenterIDPieChart, PresenterIDBarChart}) {
    SCOPED_TRACE(TPresenterIDHelper::ToName(lID).toStdString());
    const Ref<TQivFoldersChartBasePresenter> lChart = FolderChart(lID);
    // Each pass starts from the root folder, so that opening the sub-folder is a visible change.
    fManager->SetCurrentHierarchicalObject(fRoot->GetRootFolder());
    lChart->Update(fRoot->GetRootFolder(), ualFull);
    // Copied because Update below is passed an element of the list while the presenter may be
    // refilling its own.
    const QList<Ref<IHierarchicalElement>> lShown = lChart->GetCurrentChartFolders();
    qsizetype lFolder = 0;
    while (lFolder < lShown.size() && lShown.at(lFolder)->GetHierarchicalObjectType() != htFolder)
      ++lFolder;
    // Fails when only a files node was found, before lFolder is used as an index.
    ASSERT_LT(lFolder, lShown.size());
    TQivMouseEvent lDouble;
    lDouble.DoubleClick = true;
    lDouble.NoSegment = false;
    lDouble.Segment = static_cast<int32_t>(lFolder);
    Q_EMIT ChartHostOf(lChart)->Click(lDouble);
    EXPECT_EQ(ObjectIdentity(fManager->GetCurrentHierarchicalObject().get()), ObjectIdentity(lShown.at(lFolder).get()));
    // Puts the chart on the folder just opened, so that going up from it must end at the root
    // folder.
    lChart->Update(lShown.at(lFolder), ualFull);
    lDouble.NoSegment = true;
    Q_EMIT ChartHostOf(lChart)->Click(lDouble);
    EXPECT_EQ(ObjectIdentity(fManager->GetCurrentHierarchicalObject().get()),
              ObjectIdentity(fRoot->GetRootFolder().get()));
    ReleaseFolderChart();
  }
}

TEST_F(SizeArrayPieChartTest, AnEmptyFolderGetsNoSegmentAndSaysSoInTheTitle)
{
  const Ref<TTestRoot> lRoot = Make<TTestRoot>(QStringLiteral("/data"));
  for (const TPresenterID& lID : {PresenterIDPieChart, PresenterIDBarChart}) {
    SCOPED_TRACE(TPresenterIDHelper::ToName(lID).toStdString());
    const Ref<TQivFoldersChartBasePresenter> lChart = FolderChart(lID);
    lChart->Update(lRoot->GetRootFolder(), ualFull);
    ASSERT_TRUE(lChart->HasChart());
    // Not even a files node is drawn for a folder without content.
    EXPECT_EQ(ChartHostOf(lChart)->GetSeries()->GetValueCount(), 0);
    // Only the end of the title is compared; the text before the line break is left open.
    EXPECT_TRUE(ChartHostOf(lChart)->GetTitle().endsWith(QStringLiteral("\r\n(This folder is empty)")))
        << ChartHostOf(lChart)->GetTitle().toStdString();
    ReleaseFolderChart();
  }
  // Disposed last, when both charts that showed its folder are gone.
  lRoot->Dispose();
}
