#include "tests/treemap/TreemapTestSupport.h"
#include "treemap/Qiv.UI.Treemap.Chart.h"

#include <QSignalSpy>
#include <QTest>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

namespace {
// Holds the provider's thread for the items of one logical time until the test opens it.
class TTreemapChartGate
{
public:
  void Arrive()
  {
    std::unique_lock lLock(fMutex);
    ++fArrived;
    fChanged.notify_all();
    fChanged.wait_for(lLock, std::chrono::seconds(30), [this] { return fOpen; });
  }
  bool WaitArrived(int pCount = 1)
  {
    std::unique_lock lLock(fMutex);
    return fChanged.wait_for(lLock, std::chrono::seconds(30), [&] { return fArrived >= pCount; });
  }
  void Open()
  {
    std::lock_guard lLock(fMutex);
    fOpen = true;
    fChanged.notify_all();
  }
  int Arrived()
  {
    std::lock_guard lLock(fMutex);
    return fArrived;
  }

private:
  std::mutex fMutex;
  std::condition_variable fChanged;
  int fArrived = 0;
  bool fOpen = false;
};

TTreemapTestTree TreemapChartSampleTree()
{
  TTreemapTestTree lTree(u"root"_qs, 1000);
  const int lFolder = lTree.Add(0, u"folder"_qs, 600);
  lTree.Add(lFolder, u"a.txt"_qs, 400);
  lTree.Add(lFolder, u"b.txt"_qs, 200);
  lTree.Add(0, u"c.bin"_qs, 400);
  return lTree;
}

// The control over pTree; pGate (optional) holds the items whose logical time is pGatedTime
// at their first child.
void AttachTreemapChart(TTreemapChart& pChart, const TTreemapTestTree& pTree, TTreemapChartGate* pGate = nullptr,
                        int64_t pGatedTime = 0)
{
  pChart.OnGetChildCount = [&pTree](TTreemapElementID pParentID, ITreeMapWorkItem&, int& pCount) {
    pCount = static_cast<int>(pTree.Node(pParentID).Children.size());
  };
  pChart.OnGetChildData = [&pTree, pGate, pGatedTime](TTreemapElementID pParentID, int pIndex, TTreemapElementID,
                                                      ITreeMapWorkItem& pItem, TTreemapItem& pData) {
    if (pGate && pParentID != 0 && pIndex == 0 && pItem.LogicalTime() == pGatedTime)
      pGate->Arrive();
    pTree.Fill(pParentID, pIndex, pData);
  };
}

// Waits (on the event) until no item is in flight and no request waits.
bool WaitTreemapChartIdle(TTreemapChart& pChart)
{
  QSignalSpy lEnded(&pChart, &TTreemapChart::RequestEnded);
  while (pChart.ItemsInFlight() > 0 || pChart.HasQueuedRequest())
    if (!lEnded.wait(30000))
      return false;
  return true;
}
} // namespace

// A resize while the older item lays out: the newer request's picture is shown, and the older
// item stops without ever replacing it.
TEST(TreemapChart, ResizeDuringLayoutShowsOnlyTheNewerPicture)
{
  const TTreemapTestTree lTree = TreemapChartSampleTree();
  TTreemapChartGate lGate;
  TTreemapChart lChart;
  AttachTreemapChart(lChart, lTree, &lGate, 2);
  lChart.resize(200, 100);
  lChart.show(); // the first request, logical time 2, is held by the gate
  ASSERT_TRUE(lGate.WaitArrived());
  ASSERT_EQ(lChart.ItemsInFlight(), 1);

  QSignalSpy lTaken(&lChart, &TTreemapChart::PictureTaken);
  lChart.resize(400, 300);
  EXPECT_EQ(lChart.LatestLogicalTime(), 3);
  ASSERT_TRUE(lTaken.wait(30000));
  EXPECT_EQ(lChart.CurrentLogicalTime(), 3);
  EXPECT_EQ(lChart.MapImage().size(), QSize(400, 300));

  lGate.Open();
  ASSERT_TRUE(WaitTreemapChartIdle(lChart));
  QCoreApplication::processEvents();
  EXPECT_EQ(lTaken.count(), 1) << "the older item's picture was never taken over";
  EXPECT_EQ(lChart.CurrentLogicalTime(), 3);
  EXPECT_EQ(lChart.MapImage().size(), QSize(400, 300));
  EXPECT_EQ(lChart.CachedElementsRoot().Children.size(), 2u);
}

// While a scan runs at most one item is in flight and at most one request waits behind it;
// the waiting request starts with the newest logical time once the item in flight ends.
TEST(TreemapChart, DuringAScanOneItemInFlightAndOneQueued)
{
  struct TCase
  {
    const char* Name;
    bool Scanning;
    int Requests;         // requests made while the first item is held
    int InFlight;         // items queued on the pool meanwhile
    bool Queued;          // a request waits
    int64_t FinalPicture; // logical time of the picture shown at the end
  };
  const TCase lCases[] = {
      {"one request during a scan", true, 1, 1, true, 3},
      {"four requests during a scan", true, 4, 1, true, 3},
      {"no request during a scan", true, 0, 1, false, 2},
      {"three requests without a scan", false, 3, 4, false, 5},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    const TTreemapTestTree lTree = TreemapChartSampleTree();
    TTreemapChartGate lGate;
    TTreemapChart lChart;
    lChart.SetScanRunning(lCase.Scanning);
    AttachTreemapChart(lChart, lTree, &lGate, 2);
    lChart.resize(300, 200);
    lChart.show();
    ASSERT_TRUE(lGate.WaitArrived());
    for (int i = 0; i < lCase.Requests; ++i) {
      lChart.MarkStale();
      lChart.Render();
    }
    EXPECT_EQ(lChart.ItemsInFlight(), lCase.InFlight);
    EXPECT_EQ(lChart.HasQueuedRequest(), lCase.Queued);
    lGate.Open();
    ASSERT_TRUE(WaitTreemapChartIdle(lChart));
    EXPECT_EQ(lChart.CurrentLogicalTime(), lCase.FinalPicture);
    EXPECT_EQ(lChart.LatestLogicalTime(), lCase.FinalPicture);
    EXPECT_EQ(lChart.MapImage().size(), QSize(300, 200));
  }
}

// The hover frame follows the cell under the pointer: a leaf of the folder, the folder's own
// padding, a leaf of the root; the root's padding frames nothing.
TEST(TreemapChart, HoverFrameFollowsTheCellUnderThePointer)
{
  const TTreemapTestTree lTree = TreemapChartSampleTree();
  TTreemapChart lChart;
  AttachTreemapChart(lChart, lTree);
  QSignalSpy lTaken(&lChart, &TTreemapChart::PictureTaken);
  lChart.resize(500, 400);
  lChart.show();
  ASSERT_TRUE(lTaken.wait(30000));
  const TSortArrayElement& lRoot = lChart.CachedElementsRoot();
  ASSERT_EQ(lRoot.Children.size(), 2u);
  const TSortArrayElement& lFolder = lRoot.Children[0];
  ASSERT_EQ(lFolder.Children.size(), 2u);
  const QRect lFolderRect = TTreemapRect::OfElement(lFolder).ToQRect();
  const QRect lLeafRect = TTreemapRect::OfElement(lFolder.Children[0]).ToQRect();
  const QRect lOtherRect = TTreemapRect::OfElement(lRoot.Children[1]).ToQRect();
  struct TCase
  {
    const char* Name;
    QPoint Point;
    QRect Frame;
  };
  const TCase lCases[] = {
      {"a leaf of the folder", lLeafRect.center(), lLeafRect},
      {"the folder's padding", lFolderRect.topLeft() + QPoint(1, 1), lFolderRect},
      {"a leaf of the root", lOtherRect.center(), lOtherRect},
      {"the root's padding", QPoint(1, 1), QRect()},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    QTest::mouseMove(&lChart, lCase.Point);
    const QRect lFrame = lChart.HoverRect();
    if (lCase.Frame.isNull())
      EXPECT_TRUE(lFrame.isNull());
    else {
      EXPECT_TRUE(lFrame.contains(lCase.Point));
      EXPECT_TRUE(lCase.Frame.contains(lFrame.center()));
      EXPECT_GE(lFrame.width() * lFrame.height() * 10, lCase.Frame.width() * lCase.Frame.height() * 9);
    }
  }
  // the frame is drawn over the blitted picture in the palette's highlight colour
  lChart.TrackHover(lLeafRect.center());
  const QImage lScreen = lChart.grab().toImage();
  const QRect lFrame = lChart.HoverRect();
  EXPECT_EQ(lScreen.pixelColor(lFrame.left() + 1, lFrame.center().y()).rgb(),
            lChart.palette().color(QPalette::Highlight).rgb());
  EXPECT_EQ(lScreen.pixelColor(lFrame.center()).rgb(), lChart.MapImage().pixelColor(lFrame.center()).rgb());
}
