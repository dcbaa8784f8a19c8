// The pie and bar presenters without a window, over scanned generated trees: the pies of a
// folder's extension and owner distributions against the generator's own listing (keys,
// sizes, colours, the "Others" segment), the folder pie and bars against the sub-folders on
// disk, and what they ask of their views on a click (the menu at the pointer or at the
// click, the shell's entries of the menu) and of the presenter manager on a double click.
// The program links no widget library.
#include "charts/Korvalin.Presenter.Charts.Folders.h"
#include "charts/Korvalin.Presenter.Charts.SizeArrays.h"
#include "core/base/Qiv.GraphicsUtils.ColorHelper.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "presenters/framework/Qiv.Presenter.Manager.h"
#include "presenters/framework/Qiv.VizoZorerEvorizizuz.PresenterIDHelper.h"
#include "settings/Korvalin.Options.h"
#include "tests/charts/GeneratedTreeChartTestSupport.h"
#include "tests/charts/RecordingChartViews.h"
#include "tests/presenters/PresenterFrameworkTestSupport.h"
#include "tests/scanning/ScanEngineTestSupport.h"

#include <QMap>
#include <gtest/gtest.h>
#include <pwd.h>

using namespace PresenterTest;
using ChartTest::TRecordedPoint;
using ChartTest::TRecordingChartViews;

namespace {

using GeneratedTreeChartTest::BytesOnDisk;
using GeneratedTreeChartTest::cFolderTreeOptions;
using GeneratedTreeChartTest::cPieTreeOptions;
using GeneratedTreeChartTest::ListedBytesByExtension;

// Each test scans a generated tree, builds one presenter at a time through Chart() and then checks
// what fViews recorded, so no widget is needed. fViews and fChart form a pair that Chart()
// replaces together: whatever is read from fViews afterwards belongs to the newest presenter
// alone. Clicks go the other way, from the recording views into the presenter, and their effect
// shows in fViews or in the current object of fManager.
class PieAndBarPresentersTest : public GeneratedTreeChartTest::TGeneratedTreeChartTest
{
protected:
  void SetUp() override
  {
    TGeneratedTreeChartTest::SetUp();
    fViews = Make<TRecordingChartViews>();
  }
  void TearDown() override
  {
    // fChart is null when a test ends before its first Chart() call, for instance on a failed
    // scan. The presenter was built on the base fixture's fManager, so it is disposed before the
    // base class tears down.
    if (fChart)
      fChart->Dispose();
    TGeneratedTreeChartTest::TearDown();
  }
  // A presenter of pID over new views, showing the scan's root folder.
  template <class TPresenter>
  Ref<TPresenter> Chart(const TPresenterID& pID)
  {
    // Tests call this once per loop pass. Disposing the previous presenter here leaves at most one
    // for TearDown and keeps two live ones from working on the same manager.
    if (fChart)
      fChart->Dispose();
    // New views start with empty records, which lets a test expect one popup menu in every pass
    // instead of a running total.
    fViews = Make<TRecordingChartViews>();
    const Ref<TPresenter> lChart = Make<TPresenter>(fViews, fManager, pID);
    fChart = lChart;
    // The current object starts at the root folder, so a later comparison shows whether a double
    // click moved it.
    fManager->SetCurrentHierarchicalObject(fRoot->GetRootFolder());
    lChart->Update(fRoot->GetRootFolder(), ualFull);
    return lChart;
  }
  // Needs a chart, so call it only after Chart(). Do not keep the reference across another Chart()
  // call, which replaces fViews.
  const QList<TRecordedPoint>& Points() const { return fViews->Chart->Series->Points; }

  Ref<TRecordingChartViews> fViews;
  Ref<TQivChartBasePresenter> fChart;
};

} // namespace

TEST_F(PieAndBarPresentersTest, ThePiesOfTheDistributionsAreTheListedExtensionsAndOwners)
{
  ASSERT_FIXTURE(ScanTree(cPieTreeOptions));
  const QMap<QString, double> lByExtension = ListedBytesByExtension();
  // With an empty listing the loop over the expected keys would check nothing and still pass.
  ASSERT_FALSE(lByExtension.isEmpty());
  double lTotal = 0;
  for (const double lBytes : lByExtension)
    lTotal += lBytes;
  // The test process creates the tree, so its effective user owns the files and the owner pie has
  // a single key. Extensions of 100 and 50 bytes, for example, lead to one owner segment of 150.
  const passwd* lUser = ::getpwuid(::geteuid());
  // getpwuid returns null for a user without an account entry, and pw_name is read below.
  ASSERT_TRUE(lUser);
  const struct
  {
    TPresenterID ID;
    QMap<QString, double> Expected; // by key
  } lCases[] = {
      {PresenterIDExtensionsPieChart, lByExtension},
      {PresenterIDUsersPieChart, {{QString::fromLocal8Bit(lUser->pw_name), lTotal}}},
  };
  for (const auto& lCase : lCases) {
    SCOPED_TRACE(TPresenterIDHelper::ToName(lCase.ID).toStdString());
    const Ref<TKRVSizeArrayPieChartPresenter> lPie = Chart<TKRVSizeArrayPieChartPresenter>(lCase.ID);
    ASSERT_TRUE(fViews->Chart);
    EXPECT_EQ(fViews->Chart->Kind, qckPie);
    QMap<QString, TRecordedPoint> lPoints;
    // insert replaces an earlier point with the same legend, so the size check below counts
    // distinct legends, not points.
    for (const TRecordedPoint& lPoint : Points())
      lPoints.insert(lPoint.Legend, lPoint);
    ASSERT_EQ(lPoints.size(), lCase.Expected.size());
    for (auto lKey = lCase.Expected.cbegin(); lKey != lCase.Expected.cend(); ++lKey) {
      const QString lLegend = TSizeArrayBaseChartPresenter::KeyCaption(lKey.key());
      ASSERT_TRUE(lPoints.contains(lLegend)) << lLegend.toStdString();
      const TRecordedPoint& lPoint = lPoints[lLegend];
      // Byte counts are whole numbers, which a double holds exactly up to 2^53, so no tolerance is
      // needed.
      EXPECT_EQ(lPoint.Value, lKey.value()) << lLegend.toStdString();
      EXPECT_EQ(lPoint.Color, TColorHelper::ToARGB(TCustomAssocSizeArray::GetColorForKey(lKey.key()), 255))
          << lLegend.toStdString();
      // The segment index is the key's position in the presenter's keys.
      const auto lSegment = static_cast<qsizetype>(lPoint.X);
      // QList::at requires an index within the list, so a wrong segment has to end the test here.
      ASSERT_GE(lSegment, 0);
      ASSERT_LT(lSegment, lPie->GetKeys().size());
      EXPECT_EQ(lPie->GetKeys().at(lSegment), lKey.key());
    }
    // The points above are still one per key. Only the limits handed to the host are checked here,
    // not a merged segment.
    const TOthersSegmentProperties lOthers = fViews->Chart->Series->Others;
    EXPECT_EQ(lOthers.ThresholdPercent, 3);
    EXPECT_EQ(lOthers.MaxSegmentCount, 10);
    EXPECT_EQ(lOthers.MaxValueCount, 1000);
    EXPECT_EQ(lOthers.SegmentColor, TColorHelper::ToARGB(0x00C0C0C0, 255));
    EXPECT_EQ(lOthers.SegmentTitle, QStringLiteral("Others"));
  }
}

TEST_F(PieAndBarPresentersTest, APieOfADistributionOpensTheMenuAtThePointerWithoutTheShellsEntries)
{
  ASSERT_FIXTURE(ScanTree(cPieTreeOptions));
  // The result can be dropped because fChart keeps the presenter alive for the clicks.
  Chart<TKRVSizeArrayPieChartPresenter>(PresenterIDExtensionsPieChart);
  // The second argument is the button: 0 opens no menu, 1 does. Either click appends one entry to
  // ShellEntries, which is why the list has grown to two after the second.
  fViews->Click(0, 0);
  EXPECT_EQ(fViews->ShellEntries, QList<bool>{false});
  EXPECT_EQ(fViews->PopupMenus, 0);
  fViews->Click(0, 1);
  EXPECT_EQ(fViews->ShellEntries, (QList<bool>{false, false}));
  EXPECT_EQ(fViews->PopupMenus, 1);
  EXPECT_TRUE(fViews->PopupPoints.isEmpty()) << "at the pointer, not at a point of the chart";
}

TEST_F(PieAndBarPresentersTest, TheFolderChartsShowTheFoldersChildrenWithTheirSizes)
{
  ASSERT_FIXTURE(ScanTree(cFolderTreeOptions));
  const QString lTop = fRoot->GetRootFolder()->GetFullPath();
  const QStringList lSubFolders =
      QDir(lTop).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System | QDir::NoSymLinks);
  ASSERT_GE(lSubFolders.size(), 16);
  // With false only the files directly in the folder count; the sub-folders below are measured
  // with true, which takes in their whole subtree.
  const double lOwnFiles = BytesOnDisk(lTop, false);
  ASSERT_GT(lOwnFiles, 0);
  const QList<TColor> lColors = fSettings->ChartColor();
  ASSERT_FALSE(lColors.isEmpty());
  for (const TPresenterID& lID : {PresenterIDPieChart, PresenterIDBarChart}) {
    SCOPED_TRACE(TPresenterIDHelper::ToName(lID).toStdString());
    // The conditional operator needs one common type, so both branches are converted to a Ref of
    // the base class.
    const Ref<TQivFoldersChartBasePresenter> lChart =
        lID == PresenterIDPieChart ? Ref<TQivFoldersChartBasePresenter>(Chart<TKRVFoldersPieChartPresenter>(lID))
                                   : Ref<TQivFoldersChartBasePresenter>(Chart<TKRVFoldersBarChartPresenter>(lID));
    EXPECT_EQ(fViews->Chart->Kind, lID == PresenterIDPieChart ? qckPie : qckBar);
    const QList<Ref<IHierarchicalElement>>& lShown = lChart->GetCurrentChartFolders();
    // The sub-folders and one files node.
    ASSERT_EQ(lShown.size(), lSubFolders.size() + 1);
    ASSERT_EQ(Points().size(), lShown.size());
    QStringList lSeen;
    for (const TRecordedPoint& lPoint : Points()) {
      const auto lSegment = static_cast<qsizetype>(lPoint.X);
      ASSERT_GE(lSegment, 0);
      ASSERT_LT(lSegment, lShown.size());
      const Ref<IHierarchicalElement>& lElement = lShown.at(lSegment);
      const bool lFilesNode = lElement->GetHierarchicalObjectType() == htFileCollection;
      // The files node goes by the empty name, which no folder can have, so it cannot clash with a
      // sub-folder in the duplicate check.
      const QString lName = lFilesNode ? QString() : lElement->GetObjectName();
      if (!lFilesNode) {
        EXPECT_TRUE(lSubFolders.contains(lName)) << lName.toStdString();
      }
      lSeen.append(lName);
      EXPECT_EQ(lPoint.Value, lFilesNode ? lOwnFiles : BytesOnDisk(lTop + QLatin1Char('/') + lName, true))
          << lName.toStdString();
      // Pie segments take the chart colours in turn; bars all take the one bar colour.
      if (lID == PresenterIDPieChart)
        EXPECT_EQ(lPoint.Color, TColorHelper::ToARGB(lColors.at(lSegment % lColors.size()), 255));
      else
        EXPECT_EQ(lPoint.Color, cChartNoColor);
    }
    // Point and child counts are already known to be equal. If as many names remain without
    // duplicates, each child was drawn exactly once: 16 sub-folders and the files node must leave
    // 17 names.
    lSeen.removeDuplicates();
    EXPECT_EQ(lSeen.size(), lShown.size());
    // The host sorts them, largest first.
    EXPECT_TRUE(fViews->Chart->Series->Sorts.contains(QPair<int32_t, int32_t>(2, 1)));
    if (lID == PresenterIDBarChart) {
      // The series carries the bar colour, while the single points are left at cChartNoColor.
      EXPECT_EQ(fViews->Chart->Series->Color, TColorHelper::ToARGB(fSettings->UniChartColor(), 255));
    }
  }
}

TEST_F(PieAndBarPresentersTest, AFolderChartOpensTheMenuAtTheClickAndItsFoldersOnADoubleClick)
{
  ASSERT_FIXTURE(ScanTree(cFolderTreeOptions));
  // The shell's entries show by the setting: at the default UI level, not in a restricted run.
  for (const bool lRestricted : {false, true}) {
    SCOPED_TRACE(lRestricted);
    // Set before Chart(), so the presenter is built and clicked under the mode being tested. The
    // last pass leaves the restricted mode on for the double clicks after the loop.
    fSettings->SetRestrictedMode(lRestricted);
    const bool lShellEntries = fSettings->ShowExplorerContextMenuInCharts();
    EXPECT_EQ(lShellEntries, !lRestricted);
    const Ref<TKRVFoldersPieChartPresenter> lChart = Chart<TKRVFoldersPieChartPresenter>(PresenterIDPieChart);
    TQivMouseEvent lRight;
    lRight.X = 40;
    lRight.Y = 30;
    lRight.Button = 1;
    // A right click beside the segments must open the menu too, at the coordinates of the event.
    lRight.NoSegment = true;
    fViews->Events->ChartClick(lRight);
    EXPECT_EQ(fViews->PopupMenus, 1);
    EXPECT_EQ(fViews->PopupPoints, QList<QPoint>{QPoint(40, 30)});
    EXPECT_EQ(fViews->ShellEntries, QList<bool>{lShellEntries});
  }
  const Ref<TQivFoldersChartBasePresenter> lChart =
      Ref<TQivFoldersChartBasePresenter>(Chart<TKRVFoldersBarChartPresenter>(PresenterIDBarChart));
  // A copy, not a reference: Update below receives an element of this list, and the presenter's
  // own list may change during that call.
  const QList<Ref<IHierarchicalElement>> lShown = lChart->GetCurrentChartFolders();
  // The files node may stand at any index and is no folder to open, so the first real folder is
  // searched for. With the files node at 0, lFolder becomes 1.
  qsizetype lFolder = 0;
  while (lFolder < lShown.size() && lShown.at(lFolder)->GetHierarchicalObjectType() != htFolder)
    ++lFolder;
  ASSERT_LT(lFolder, lShown.size());
  fViews->Click(static_cast<int32_t>(lFolder), 0, true);
  EXPECT_EQ(ObjectIdentity(fManager->GetCurrentHierarchicalObject().get()), ObjectIdentity(lShown.at(lFolder).get()));
  // The chart now shows the opened folder, whose parent is the root folder that the next double
  // click must lead to.
  lChart->Update(lShown.at(lFolder), ualFull);
  // Segment -1 is a click beside the bars.
  fViews->Click(-1, 0, true);
  EXPECT_EQ(ObjectIdentity(fManager->GetCurrentHierarchicalObject().get()),
            ObjectIdentity(fRoot->GetRootFolder().get()));
  EXPECT_EQ(fViews->PopupMenus, 0);
}
