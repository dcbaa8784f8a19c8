#include "gui/treemap/Qiv.UI.Treemap.Chart.h"
#include "tests/treemap/TreemapTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <algorithm>
#include <condition_variable>
#include <functional>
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
  // the frame is drawn over the blitted picture in the palette's highlight colour, around
  // the cell: inside it only the outermost pixels change, so that a caption at the cell's
  // top left (the cushion modes draw it right at the edge) stays readable
  for (const TPaintAlgorithm lAlgorithm : {paBevelStyle, paCushion}) {
    SCOPED_TRACE(int(lAlgorithm));
    lChart.SetPaintAlgorithm(lAlgorithm);
    lChart.MarkStale();
    ASSERT_TRUE(lTaken.wait(30000));
    const QRect lLeaf = TTreemapRect::OfElement(lChart.CachedElementsRoot().Children[0].Children[0]).ToQRect();
    lChart.TrackHover(lLeaf.center());
    const QImage lScreen = lChart.grab().toImage();
    const QImage lMap = lChart.MapImage();
    const QRect lFrame = lChart.HoverRect();
    ASSERT_FALSE(lFrame.isEmpty());
    const int lY = lFrame.center().y();
    EXPECT_EQ(lScreen.pixelColor(lFrame.left() - 1, lY).rgb(), lChart.palette().color(QPalette::Highlight).rgb());
    EXPECT_EQ(lScreen.pixelColor(lFrame.left() - 3, lY).rgb(), lChart.palette().color(QPalette::Shadow).rgb());
    EXPECT_EQ(lScreen.pixelColor(lFrame.left(), lY).rgb(), lChart.palette().color(QPalette::HighlightedText).rgb());
    // the leaf is in its folder's first row: the folder's caption strip above it stays as painted
    const QPoint lAbove(lFrame.center().x(), lFrame.top() - 2);
    EXPECT_EQ(lScreen.pixelColor(lAbove).rgb(), lMap.pixelColor(lAbove).rgb());
    for (const QPoint lInside : {QPoint(lFrame.left() + 1, lFrame.top() + 1), QPoint(lFrame.left() + 2, lY),
                                 QPoint(lFrame.center().x(), lFrame.top() + 2), lFrame.center()})
      EXPECT_EQ(lScreen.pixelColor(lInside).rgb(), lMap.pixelColor(lInside).rgb()) << lInside.x() << "," << lInside.y();
  }
}

// The hit test counts at the resolution the picture was painted at: the first child of a
// nested cell starts right at its parent's padding, and a point there is the child's (a hit
// test at another resolution than the painting's puts it in the parent's padding).
TEST(TreemapChart, HitTestsFindTheCellsWhereTheyArePainted)
{
  TTreemapTestTree lTree(u"root"_qs, 1000);
  const int lOuter = lTree.Add(0, u"outer"_qs, 700);
  const int lInner = lTree.Add(lOuter, u"inner"_qs, 500);
  lTree.Add(lInner, u"leaf"_qs, 300);
  lTree.Add(lInner, u"other leaf"_qs, 200);
  lTree.Add(lOuter, u"sibling"_qs, 200);
  lTree.Add(0, u"rest"_qs, 300);
  for (const int lPadding : {3, 8, 12}) {
    SCOPED_TRACE(lPadding);
    TTreemapChart lChart;
    AttachTreemapChart(lChart, lTree);
    lChart.SetFlag(tmfPaintConcurrent, false);
    lChart.SetPadding(lPadding);
    lChart.resize(600, 400);
    lChart.Render();
    const TSortArrayElement& lRoot = lChart.CachedElementsRoot();
    int lChecked = 0;
    const std::function<void(const TSortArrayElement&)> lWalk = [&](const TSortArrayElement& pElement) {
      for (const TSortArrayElement& lChild : pElement.Children) {
        const QRect lRect = TTreemapRect::OfElement(lChild).ToQRect();
        if (lRect.width() < 4 || lRect.height() < 4)
          continue;
        for (const QPoint lPoint : {lRect.topLeft() + QPoint(1, 1), lRect.center()}) {
          const THintData lHit = lChart.HitTest(lPoint);
          const bool lInChild =
              std::none_of(lChild.Children.begin(), lChild.Children.end(), [&](const TSortArrayElement& pGrandChild) {
                return TTreemapRect::OfElement(pGrandChild).ToQRect().contains(lPoint);
              });
          if (lInChild) {
            EXPECT_EQ(lHit.TreemapItem.ID, lChild.Data.ID) << lChild.Data.Caption.toStdString();
            ++lChecked;
          }
        }
        lWalk(lChild);
      }
    };
    lWalk(lRoot);
    EXPECT_GE(lChecked, 8);
  }
}

// A ".gif" name gets a GIF where Qt can write one, and is refused otherwise: never a bitmap
// under a GIF name, and nothing is left behind.
TEST(TreemapChart, AGifNameGetsAGifOrNothing)
{
  const TTreemapTestTree lTree = TreemapChartSampleTree();
  TTreemapChart lChart;
  AttachTreemapChart(lChart, lTree);
  lChart.SetFlag(tmfPaintConcurrent, false);
  lChart.resize(200, 100);
  lChart.Render();
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lPath = lFolder.filePath(u"map.GIF"_qs);
  if (QImageWriter::supportedImageFormats().contains("gif")) {
    lChart.SaveToFile(lPath);
    QImageReader lReader(lPath);
    lReader.setDecideFormatFromContent(true);
    EXPECT_EQ(lReader.format(), "gif");
  } else {
    EXPECT_THROW(lChart.SaveToFile(lPath), ETreemapPictureError);
    EXPECT_FALSE(QFile::exists(lPath));
    EXPECT_TRUE(QDir(lFolder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
  }
}

// The tooltip shows a hint text as it is: names holding markup characters are no markup,
// and the blanks that line up the values and the line breaks stay.
TEST(TreemapChart, HintTooltipsShowNamesLiterally)
{
  const QString lHint = u"Name :    <b>x</b> & <i>y\r\nPath :    /tmp/<b>x</b>"_qs;
  QTextDocument lDocument;
  lDocument.setHtml(TTreemapChart::HintRichText(lHint));
  EXPECT_EQ(lDocument.toPlainText(), u"Name :    <b>x</b> & <i>y\nPath :    /tmp/<b>x</b>"_qs);
  EXPECT_FALSE(TTreemapChart::HintRichText(lHint).contains(u"<b>"_qs));
}

// A picture written to a file is rendered again: at the shown size when a side is negative,
// else at the size asked for, in the format of its extension whatever the case (a bitmap for
// any other); the owner may redirect it or veto, and an empty path writes nothing. The
// clipboard gets the shown picture.
TEST(TreemapChart, SaveToFileAndClipboardCopy)
{
  const TTreemapTestTree lTree = TreemapChartSampleTree();
  TTreemapChart lChart;
  AttachTreemapChart(lChart, lTree);
  lChart.SetFlag(tmfPaintConcurrent, false);
  lChart.resize(200, 100);
  lChart.Render();
  ASSERT_EQ(lChart.MapImage().size(), QSize(200, 100));
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());

  const struct
  {
    const char* Name;
    int Width, Height;
    QByteArray Format;
    QSize Size;
  } cCases[] = {
      {"map.PnG", -1, -1, "png", {200, 100}},
      {"map.jpeg", 1600, 1200, "jpeg", {1600, 1200}},
      {"map.JPG", 200, -1, "jpeg", {200, 100}},
      {"map.tiff", 300, -1, "bmp", {300, 100}},
  };
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    const QString lPath = lFolder.filePath(QString::fromLatin1(lCase.Name));
    lChart.SaveToFile(lPath, lCase.Width, lCase.Height);
    QImageReader lReader(lPath);
    lReader.setDecideFormatFromContent(true);
    EXPECT_EQ(lReader.format(), lCase.Format);
    EXPECT_EQ(lReader.size(), lCase.Size);
  }
  // the shown size, losslessly: the same picture the control shows
  EXPECT_EQ(QImage(lFolder.filePath(u"map.PnG"_qs)).convertToFormat(QImage::Format_RGB32), lChart.MapImage());
  EXPECT_THROW(lChart.SaveToFile(lFolder.filePath(u"huge.png"_qs), 100000, 10), ETreemapPictureError);
  EXPECT_FALSE(QFile::exists(lFolder.filePath(u"huge.png"_qs)));

  const QString lAsked = lFolder.filePath(u"asked.png"_qs);
  const QString lRedirected = lFolder.filePath(u"redirected.png"_qs);
  lChart.OnBeforeSave = [&](QString& pPath, bool&) { pPath = lRedirected; };
  lChart.SaveToFile(lAsked);
  EXPECT_FALSE(QFile::exists(lAsked));
  EXPECT_TRUE(QFile::exists(lRedirected));
  lChart.OnBeforeSave = [](QString&, bool& pDoSave) { pDoSave = false; };
  lChart.SaveToFile(lAsked);
  EXPECT_FALSE(QFile::exists(lAsked)) << "vetoed";
  lChart.OnBeforeSave = [](QString& pPath, bool&) { pPath.clear(); };
  lChart.SaveToFile(lAsked);
  EXPECT_FALSE(QFile::exists(lAsked)) << "no path";
  EXPECT_EQ(lChart.CurrentLogicalTime(), 2) << "an export leaves the shown picture alone";

  lChart.CopyToClipboardBitmap();
  EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), lChart.MapImage());
}

// With the legend the map gives the strip at the bottom its height: the strip is painted in
// the legend background (the palette's base colour) with one entry per level or per legend
// entry, hits there name no element, and the file and the clipboard get map and legend as
// one picture, at the size asked for.
TEST(TreemapChart, LegendStripBelowTheMap)
{
  const TTreemapTestTree lTree = TreemapChartSampleTree();
  TTreemapChart lChart;
  AttachTreemapChart(lChart, lTree);
  lChart.SetFlag(tmfPaintConcurrent, false);
  QPalette lPalette = lChart.palette();
  lPalette.setColor(QPalette::Base, QColor(0x20, 0x30, 0x40));
  lPalette.setColor(QPalette::Text, QColor(0xE0, 0xD0, 0xC0));
  lChart.setPalette(lPalette);
  lChart.resize(400, 300);
  const TTreemapChart::TRects lNone = lChart.CalculateRects(lChart.size());
  EXPECT_TRUE(lNone.Legend.isEmpty());
  EXPECT_EQ(lNone.Map, QRect(0, 0, 400, 300));
  lChart.SetLegend(true);
  lChart.OnNewWorkItem = [](TTreemapWorkItem& pItem) {
    pItem.SetLegendContent({{0x0000FF, u".txt"_qs}, {0x00FF00, u".bin"_qs}});
  };
  lChart.Render();
  const QRect lLegend = lChart.LegendRect();
  ASSERT_FALSE(lLegend.isEmpty());
  EXPECT_EQ(lLegend.bottom(), 299);
  EXPECT_EQ(lLegend.width(), 400);
  EXPECT_EQ(lChart.MapRect(), QRect(0, 0, 400, 300 - lLegend.height()));
  EXPECT_GT(lLegend.height(), QFontMetrics(lChart.font()).height());
  ASSERT_EQ(lChart.LegendImage().size(), lLegend.size());
  // background inside the frame, and each entry's colour inside its rectangle
  const QImage lStrip = lChart.LegendImage();
  EXPECT_EQ(lStrip.pixelColor(2, 2), QColor(0x20, 0x30, 0x40));
  // the frame in the palette's text colour, which stands out on its base colour
  EXPECT_EQ(lStrip.pixelColor(0, lLegend.height() / 2).rgb(), lChart.palette().color(QPalette::Text).rgb());
  EXPECT_EQ(lStrip.pixelColor(lLegend.width() / 2, 0).rgb(), lChart.palette().color(QPalette::Text).rgb());
  EXPECT_EQ(lStrip.pixelColor(400 / 4, lLegend.height() / 2).rgb(), QColor(0xFF, 0, 0).rgb());
  EXPECT_EQ(lStrip.pixelColor(400 * 3 / 4, lLegend.height() / 2).rgb(), QColor(0, 0xFF, 0).rgb());
  EXPECT_EQ(lChart.HitTest(lLegend.center()).TreemapItem.ID, cNoTreemapElement);
  // the window shows both
  const QImage lScreen = lChart.grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(lScreen.copy(lLegend), lStrip);

  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lShown = lFolder.filePath(u"shown.png"_qs);
  lChart.SaveToFile(lShown);
  const QImage lShownPicture = QImage(lShown).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(lShownPicture.size(), QSize(400, 300));
  EXPECT_EQ(lShownPicture.copy(lLegend), lStrip);
  EXPECT_EQ(lShownPicture.copy(lChart.MapRect()), lChart.MapImage());
  const QString lLarge = lFolder.filePath(u"large.png"_qs);
  lChart.SaveToFile(lLarge, 800, 600);
  const QImage lLargePicture(lLarge);
  ASSERT_EQ(lLargePicture.size(), QSize(800, 600));
  EXPECT_EQ(lLargePicture.pixelColor(2, 600 - lLegend.height() + 2), QColor(0x20, 0x30, 0x40));

  lChart.CopyToClipboardBitmap();
  EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), lScreen);
}

// Zoom: refused at 99 and below and where the zoomed area would be too large; zoomed in, the
// scroll bars cover the whole zoomed map, the picture is the visible window of it, and the
// hit test and the hover frame follow the scroll offset. Ctrl+wheel steps by 10, Ctrl+Alt+0
// resets, and scrolling stays within the bars' ranges.
TEST(TreemapChart, ZoomScrollsTheVisibleWindowOfTheZoomedMap)
{
  const TTreemapTestTree lTree = TreemapChartSampleTree();
  TTreemapChart lChart;
  AttachTreemapChart(lChart, lTree);
  lChart.SetFlag(tmfPaintConcurrent, false);
  lChart.resize(400, 300);
  lChart.show();
  lChart.Render();
  ASSERT_FALSE(lChart.MapImage().isNull());
  int lZooms = 0;
  lChart.OnZoom = [&] { ++lZooms; };
  EXPECT_FALSE(lChart.SetZoomFactor(99));
  EXPECT_FALSE(lChart.SetZoomFactor(100)) << "unchanged";
  EXPECT_FALSE(lChart.SetZoomFactor(100000)) << "the zoomed area would reach 2^31 pixels";
  EXPECT_EQ(lZooms, 0);
  EXPECT_TRUE(lChart.HorizontalScrollBar()->isHidden());

  // Ctrl+wheel down at 100 is refused, up gives 110
  QWheelEvent lDown(QPointF(200, 150), lChart.mapToGlobal(QPointF(200, 150)), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::ControlModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(&lChart, &lDown);
  EXPECT_EQ(lChart.ZoomFactor(), 100);
  QWheelEvent lUp(QPointF(200, 150), lChart.mapToGlobal(QPointF(200, 150)), QPoint(), QPoint(0, 120), Qt::NoButton,
                  Qt::ControlModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(&lChart, &lUp);
  EXPECT_EQ(lChart.ZoomFactor(), 110);
  EXPECT_EQ(lZooms, 1);

  ASSERT_TRUE(lChart.SetZoomFactor(200));
  lChart.Render();
  QScrollBar* lHorizontal = lChart.HorizontalScrollBar();
  QScrollBar* lVertical = lChart.VerticalScrollBar();
  ASSERT_FALSE(lHorizontal->isHidden());
  ASSERT_FALSE(lVertical->isHidden());
  const TTreemapChart::TRects lRects = lChart.CalculateRects(lChart.size());
  EXPECT_EQ(lRects.Map.width(), 400 - lVertical->sizeHint().width() - 2);
  EXPECT_EQ(lRects.Zoom.width(), 800 - lVertical->sizeHint().width() - 2);
  EXPECT_EQ(lHorizontal->maximum(), lRects.Zoom.width() - lRects.Map.width());
  EXPECT_EQ(lHorizontal->pageStep(), lRects.Map.width());
  EXPECT_EQ(lChart.MapImage().size(), lRects.Map.size());
  // the laid-out tree is twice as large as the control
  const TSortArrayElement& lRoot = lChart.CachedElementsRoot();
  EXPECT_EQ(TTreemapRect::OfElement(lRoot).ToQRect().size(), lRects.Zoom.size());

  // to the far end: the hit at a point is the element at that point plus the offset
  QKeyEvent lEnd(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
  QCoreApplication::sendEvent(&lChart, &lEnd);
  EXPECT_EQ(lHorizontal->value(), lHorizontal->maximum());
  EXPECT_EQ(lVertical->value(), lVertical->maximum());
  lChart.ScrollBy(1000, 1000);
  EXPECT_EQ(lHorizontal->value(), lHorizontal->maximum()) << "never past the end";
  lChart.Render();
  EXPECT_EQ(lChart.ScrollOffset(), QPoint(lHorizontal->maximum(), lVertical->maximum()));
  const QPoint lPoint(lRects.Map.width() - 20, lRects.Map.height() - 20);
  const THintData lHit = lChart.HitTest(lPoint);
  ASSERT_FALSE(lHit.HierarchyRects.isEmpty());
  EXPECT_TRUE(lHit.HierarchyRects.last().contains(lPoint + lChart.ScrollOffset()));
  lChart.TrackHover(lPoint);
  EXPECT_TRUE(lChart.HoverRect().contains(lPoint));
  EXPECT_TRUE(lRects.Map.contains(lChart.HoverRect()));
  // below the map (the bar) there is no element
  EXPECT_EQ(lChart.HitTest(QPoint(10, 299)).TreemapItem.ID, cNoTreemapElement);

  QKeyEvent lReset(QEvent::KeyPress, Qt::Key_0, Qt::ControlModifier | Qt::AltModifier);
  QCoreApplication::sendEvent(&lChart, &lReset);
  EXPECT_EQ(lChart.ZoomFactor(), 100);
  EXPECT_TRUE(lHorizontal->isHidden());
  EXPECT_EQ(lChart.ScrollOffset(), QPoint(0, 0));
  lChart.Render();
  EXPECT_EQ(lChart.MapImage().size(), QSize(400, 300));
}

// An export while zoomed with both sides negative writes the visible window; at a size of
// its own it writes the whole map, unzoomed.
TEST(TreemapChart, ExportWhileZoomed)
{
  const TTreemapTestTree lTree = TreemapChartSampleTree();
  TTreemapChart lChart;
  AttachTreemapChart(lChart, lTree);
  lChart.SetFlag(tmfPaintConcurrent, false);
  lChart.resize(400, 300);
  lChart.show();
  ASSERT_TRUE(lChart.SetZoomFactor(300));
  lChart.ScrollBy(100, 50);
  lChart.Render();
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lShown = lFolder.filePath(u"shown.png"_qs);
  lChart.SaveToFile(lShown);
  EXPECT_EQ(QImage(lShown).convertToFormat(QImage::Format_RGB32), lChart.MapImage());
  const QString lWhole = lFolder.filePath(u"whole.png"_qs);
  lChart.SaveToFile(lWhole, 1600, 1200);
  const QImage lPicture(lWhole);
  EXPECT_EQ(lPicture.size(), QSize(1600 - lChart.VerticalScrollBar()->sizeHint().width() - 2,
                                   1200 - lChart.HorizontalScrollBar()->sizeHint().height() - 2));
}

// The hint names the element under the pointer (name, path, size) unless the owner gives
// its own text; none outside the map and none while something is dragged over.
TEST(TreemapChart, HintTexts)
{
  const TTreemapTestTree lTree = TreemapChartSampleTree();
  TTreemapChart lChart;
  AttachTreemapChart(lChart, lTree);
  lChart.SetFlag(tmfPaintConcurrent, false);
  lChart.resize(400, 300);
  lChart.Render();
  const TSortArrayElement& lFolder = lChart.CachedElementsRoot().Children[0];
  ASSERT_FALSE(lFolder.Children.empty());
  const TSortArrayElement& lLeaf = lFolder.Children[0];
  const QPoint lInLeaf = TTreemapRect::OfElement(lLeaf).ToQRect().center();
  const QString lText = lChart.HintText(lInLeaf);
  EXPECT_TRUE(lText.startsWith(u"Name: "_qs + lLeaf.Data.Caption + u'\n')) << lText.toStdString();
  EXPECT_TRUE(lText.contains(u"Path: "_qs)) << lText.toStdString();
  EXPECT_TRUE(lText.endsWith(u"Size: "_qs + QString::number(lLeaf.Data.Value))) << lText.toStdString();
  EXPECT_TRUE(lChart.HintText(QPoint(-3, -3)).isEmpty());

  TTreemapElementID lAsked = cNoTreemapElement;
  lChart.OnGetHintExt = [&](TTreemapElementID pID, TTreemapElementID, int, QString& pText) {
    lAsked = pID;
    pText = u"own"_qs;
  };
  EXPECT_EQ(lChart.HintText(lInLeaf), u"own"_qs);
  EXPECT_EQ(lAsked, lLeaf.Data.ID);
  lChart.OnGetHint = [](TTreemapElementID, QString& pText) { pText = u"first"_qs; };
  EXPECT_EQ(lChart.HintText(lInLeaf), u"first"_qs) << "OnGetHint comes before OnGetHintExt";
}

// The hint of a cell shows after the pointer rested on it, but not while a menu is open
// over the map; a press puts a waiting hint away.
TEST(TreemapChart, APressOrAnOpenMenuKeepsTheHintAway)
{
  const TTreemapTestTree lTree = TreemapChartSampleTree();
  TTreemapChart lChart;
  AttachTreemapChart(lChart, lTree);
  lChart.SetFlag(tmfPaintConcurrent, false);
  lChart.resize(400, 300);
  lChart.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lChart));
  lChart.Render();
  lChart.setAttribute(Qt::WA_UnderMouse); // the pointer is over the map
  QTimer* lTimer = nullptr;
  for (QTimer* lChild : lChart.findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly))
    if (lChild->isSingleShot() && lChild->interval() == 1000)
      lTimer = lChild;
  ASSERT_NE(lTimer, nullptr) << "the hint's timer";
  const TSortArrayElement& lFolder = lChart.CachedElementsRoot().Children[0];
  ASSERT_GE(lFolder.Children.size(), 2u);
  const auto lMoveTo = [&lChart](const TSortArrayElement& pCell) {
    const QPoint lAt = TTreemapRect::OfElement(pCell).ToQRect().center();
    QMouseEvent lMove(QEvent::MouseMove, QPointF(lAt), QPointF(lChart.mapToGlobal(lAt)), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&lChart, &lMove);
    return lAt;
  };
  const auto lTimedOut = [lTimer] {
    QSignalSpy lSpy(lTimer, &QTimer::timeout);
    return lSpy.wait(30000);
  };

  // Rested on a cell: the hint shows.
  lMoveTo(lFolder.Children[0]);
  ASSERT_TRUE(lTimer->isActive());
  ASSERT_TRUE(lTimedOut());
  EXPECT_TRUE(QToolTip::isVisible());
  QToolTip::hideText();

  // A press on the next cell puts its waiting hint away.
  const QPoint lAt = lMoveTo(lFolder.Children[1]);
  ASSERT_TRUE(lTimer->isActive());
  QMouseEvent lPress(QEvent::MouseButtonPress, QPointF(lAt), QPointF(lChart.mapToGlobal(lAt)), Qt::RightButton,
                     Qt::RightButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&lChart, &lPress);
  EXPECT_FALSE(lTimer->isActive());
  EXPECT_FALSE(QToolTip::isVisible());

  // Over an open menu the hint stays away.
  lMoveTo(lFolder.Children[0]);
  ASSERT_TRUE(lTimer->isActive());
  QMenu lMenu;
  lMenu.addAction(QStringLiteral("Item"));
  lMenu.popup(lChart.mapToGlobal(lAt));
  ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 30000));
  ASSERT_TRUE(lTimedOut());
  EXPECT_FALSE(QToolTip::isVisible());
  lMenu.hide();
}

// A drag from a cell carries the data its owner makes for the pressed element and starts
// only once the pointer has gone beyond the drag distance; without data no drag starts until
// the next press. Drops are offered with the element under the pointer, the legend strip
// naming none, and no hint shows meanwhile.
TEST(TreemapChart, DragFromACellAndDropsOnCells)
{
  const TTreemapTestTree lTree = TreemapChartSampleTree();
  TTreemapChart lChart;
  AttachTreemapChart(lChart, lTree);
  lChart.SetFlag(tmfPaintConcurrent, false);
  lChart.SetOLEDragDrop(true);
  lChart.SetLegend(true);
  lChart.resize(400, 300);
  lChart.show();
  lChart.Render();
  EXPECT_TRUE(lChart.acceptDrops());
  const TSortArrayElement& lOther = lChart.CachedElementsRoot().Children[1];
  const QPoint lPress = TTreemapRect::OfElement(lOther).ToQRect().center();
  const QImage lDragImage = lChart.DragImage(lPress);
  ASSERT_FALSE(lDragImage.isNull());
  EXPECT_LE(std::max(lDragImage.width(), lDragImage.height()), 200);

  int lAsked = 0;
  QList<TTreemapElementID> lStarted;
  lChart.OnCreateDataObject = [&](TTreemapElementID pID, TTreemapElementID, int) -> std::unique_ptr<QMimeData> {
    ++lAsked;
    if (pID != lOther.Data.ID)
      return nullptr;
    auto lData = std::make_unique<QMimeData>();
    lData->setUrls({QUrl::fromLocalFile(u"/data/c.bin"_qs)});
    return lData;
  };
  lChart.OnDragStarting = [&](const THintData& pDragged) {
    lStarted.append(pDragged.TreemapItem.ID);
    if (pDragged.TreemapItem.ID != cNoTreemapElement)
      QTimer::singleShot(0, &lChart, [] { QDrag::cancel(); });
  };
  QTest::mousePress(&lChart, Qt::LeftButton, Qt::NoModifier, lPress);
  QMouseEvent lSmall(QEvent::MouseMove, QPointF(lPress + QPoint(1, 0)), lChart.mapToGlobal(QPointF(lPress)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&lChart, &lSmall);
  EXPECT_EQ(lAsked, 0) << "within the drag distance";
  const QPoint lFar = lPress + QPoint(QApplication::startDragDistance() + 2, 0);
  QMouseEvent lMove(QEvent::MouseMove, QPointF(lFar), lChart.mapToGlobal(QPointF(lFar)), Qt::NoButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(&lChart, &lMove);
  EXPECT_EQ(lAsked, 1);
  EXPECT_EQ(lStarted, (QList<TTreemapElementID>{lOther.Data.ID, cNoTreemapElement}));
  QTest::mouseRelease(&lChart, Qt::LeftButton, Qt::NoModifier, lFar);

  // a press on an element without data: no drag, and the next moves ask no more
  const QPoint lOnFolder =
      TTreemapRect::OfElement(lChart.CachedElementsRoot().Children[0].Children[0]).ToQRect().center();
  QTest::mousePress(&lChart, Qt::LeftButton, Qt::NoModifier, lOnFolder);
  for (int lStep : {10, 20}) {
    const QPoint lTo = lOnFolder + QPoint(0, lStep);
    QMouseEvent lAway(QEvent::MouseMove, QPointF(lTo), lChart.mapToGlobal(QPointF(lTo)), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&lChart, &lAway);
  }
  EXPECT_EQ(lAsked, 2);
  QTest::mouseRelease(&lChart, Qt::LeftButton, Qt::NoModifier, lOnFolder);

  // drops: the element under the pointer, -2 over the legend strip
  QList<TTreemapElementID> lOver;
  bool lHintsWhileOver = true;
  lChart.OnDragOver = [&](const QMimeData&, const THintData& pTarget, const QDragMoveEvent&, Qt::DropAction& pAction) {
    lOver.append(pTarget.TreemapItem.ID);
    lHintsWhileOver = lChart.Flags().Contains(tmfShowHint);
    pAction = Qt::MoveAction;
    return pTarget.TreemapItem.ID != cNoTreemapElement;
  };
  TTreemapElementID lDroppedOn = 0;
  lChart.OnDrop = [&](const QMimeData& pData, const THintData& pTarget, const QDropEvent&) {
    lDroppedOn = pTarget.TreemapItem.ID;
    return pData.hasUrls() ? Qt::MoveAction : Qt::IgnoreAction;
  };
  QMimeData lData;
  lData.setUrls({QUrl::fromLocalFile(u"/data/x.txt"_qs)});
  QDragEnterEvent lEnter(lPress, Qt::CopyAction | Qt::MoveAction, &lData, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&lChart, &lEnter);
  EXPECT_TRUE(lEnter.isAccepted());
  EXPECT_EQ(lEnter.dropAction(), Qt::MoveAction);
  EXPECT_FALSE(lHintsWhileOver);
  const QPoint lOnLegend = lChart.LegendRect().center();
  QDragMoveEvent lOverLegend(lOnLegend, Qt::CopyAction | Qt::MoveAction, &lData, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&lChart, &lOverLegend);
  EXPECT_FALSE(lOverLegend.isAccepted());
  EXPECT_EQ(lOver, (QList<TTreemapElementID>{lOther.Data.ID, cNoTreemapElement}));
  QDropEvent lDrop(QPointF(lOnLegend), Qt::CopyAction | Qt::MoveAction, &lData, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&lChart, &lDrop);
  EXPECT_EQ(lDroppedOn, cNoTreemapElement);
  EXPECT_TRUE(lChart.Flags().Contains(tmfShowHint)) << "hints come back after the drop";
}
