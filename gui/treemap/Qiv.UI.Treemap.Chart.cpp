/*
 * Shows a treemap rendered by work items and handles its zoom, scrolling, hover frame, hints, drag
 * and drop, and keyboard focus. A change calls MarkStale; the next paint runs StartWorkItem, which
 * snapshots the settings into an item and runs it on the pool or in place. WorkItemDone takes over
 * the laid-out tree, images and rectangles if they are newer than what is shown. HitTest works on
 * that taken picture, and hover, hints and dragging build on it. Logical times in fTimes order the
 * results, and fItemsInFlight counts items until their end notice arrives.
 */
#include "gui/treemap/Qiv.UI.Treemap.Chart.h"

#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "core/threading/ThreadPool.h"
#include "gui/treemap/Qiv.UI.Treemap.Accessibility.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

namespace {
// The zoom step of the control's own keys and wheel, in percentage points.
constexpr int cTreemapZoomStep = 10;
// The width of the frame around the element under the pointer.
constexpr int cHoverFrameWidth = 3;

// A palette colour as the work items take colours (TColor holds red in its low byte).
TColor TreemapTColor(const QColor& pColor)
{
  // Red 255, green 128, blue 0 gives 255 + 128 * 256 = 0x0080FF.
  return TColor(pColor.red()) | TColor(pColor.green()) << 8 | TColor(pColor.blue()) << 16;
}

// The control's item: tells the control when it has gone, also when it was cancelled (a
// cancelled item reports no completion), so that the control knows what is in flight. The
// last reference goes after the completion has been delivered, so the notice follows it.
class TTreemapChartWorkItem : public TTreemapWorkItem
{
public:
  using TTreemapWorkItem::TTreemapWorkItem;
  ~TTreemapChartWorkItem() override
  {
    // The last reference may be dropped on a pool thread, while the handler changes the control's
    // counters, so it is queued to the main thread. It is moved out because the item itself is
    // about to disappear.
    if (OnEnded)
      QueueOnMainThread(std::move(OnEnded));
  }

  std::function<void()> OnEnded;
};
} // namespace

TTreemapChart::TTreemapChart(QWidget* pParent)
    : QWidget(pParent)
    , fFlags{tmfShowRoot,        tmfShowLeafCaptions, tmfShowNonLeafCaptions, tmfHighlightCellBorders,
             tmfParents,         tmfShowLeafs,        tmfCacheInvalid,        tmfShowHint,
             tmfKeepOrientation, tmfPaintConcurrent}
    , fColors2D(TreemapLevelColors(TTreemapColorScheme::Default))
    , fColors3D(TreemapCushionPalette())
    , fSelf(std::make_shared<TTreemapChart*>(this))
{
  // Qt no longer clears the background before painting, so paintEvent has to cover every pixel
  // itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Hover frame and hints need move events without a pressed button.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  fPhong->OnChange = [this](TPhongProperties*) { MarkStale(); };
  for (QScrollBar** lBar : {&fHorizontalBar, &fVerticalBar}) {
    *lBar = new QScrollBar(lBar == &fHorizontalBar ? Qt::Horizontal : Qt::Vertical, this);
    (*lBar)->setFocusPolicy(Qt::NoFocus);
    (*lBar)->hide();
    // Scrolling renders anew: the picture holds just the visible window, so every new bar value
    // makes it stale.
    connect(*lBar, &QScrollBar::valueChanged, this, [this] { MarkStale(); });
  }
  fHorizontalBar->setAccessibleName(ResStr("Horizontal scroll bar"));
  fVerticalBar->setAccessibleName(ResStr("Vertical scroll bar"));
  fHintTimer = new QTimer(this);
  fHintTimer->setSingleShot(true);
  fHintTimer->setInterval(1000);
  connect(fHintTimer, &QTimer::timeout, this, [this] {
    // Not over an open menu (the map's own, opened by a right click on the cell).
    if (fFlags.Contains(tmfShowHint) && !fHintText.isEmpty() && underMouse() && !QApplication::activePopupWidget())
      QToolTip::showText(QCursor::pos(), HintRichText(fHintText), this);
  });
  InstallTreemapAccessibleFactory();
}

// fSelf is emptied first, so a completion or end notice that is still queued finds no control and
// does nothing. Then the cells go, and the token is cancelled for items still running.
TTreemapChart::~TTreemapChart()
{
  *fSelf = nullptr;
  ForgetCells();
  Dispose();
  // The handler captures this and must not stay behind on the properties object.
  fPhong->OnChange = nullptr;
}

void TTreemapChart::SetColorScheme(TTreemapColorScheme pScheme)
{
  fColors2D = TreemapLevelColors(pScheme);
  fColors3D = TreemapCushionPalette();
  MarkStale();
}

// No scheme is stored; the palettes in use are compared with those the scheme would give.
bool TTreemapChart::IsSchemeActive(TTreemapColorScheme pScheme) const
{
  return fColors2D == TreemapLevelColors(pScheme) && fColors3D == TreemapCushionPalette();
}

void TTreemapChart::SetPaintAlgorithm(TPaintAlgorithm pValue)
{
  fFlags.Include(tmfParents);
  if (fPaintAlgorithm == pValue)
    return;
  fPaintAlgorithm = pValue;
  MarkStale();
}

void TTreemapChart::SetImages(Ref<TTreemapImageList> pValue)
{
  if (fImages == pValue)
    return;
  fImages = std::move(pValue);
  MarkStale();
}

void TTreemapChart::SetTextMode(TTextMode pValue)
{
  if (fTextMode == pValue)
    return;
  fTextMode = pValue;
  MarkStale();
}

void TTreemapChart::SetPadding(int pValue)
{
  if (fPadding == pValue)
    return;
  fPadding = pValue;
  MarkStale();
}

// Returns false and changes nothing for a value below 100, for the current value, or for a zoomed
// area too large for a 32-bit int. A 1000 x 800 control at 200 gives 2000 * 1600 = 3,200,000 and
// passes.
bool TTreemapChart::SetZoomFactor(int pValue)
{
  if (pValue <= 99 || pValue == fZoomFactor)
    return false;
  // The product is formed in 64 bits, since in 32 it could overflow before the comparison.
  const int64_t lArea = Round(width() * (pValue / 100.0)) * Round(height() * (pValue / 100.0));
  if (lArea >= 2147483647)
    return false;
  // Taken before fZoomFactor changes: UpdateScrollBars needs the old extent to keep the point at
  // the anchor in place.
  const QSize lOldZoom = CalculateRects(size()).Zoom.size();
  fZoomFactor = pValue;
  UpdateScrollBars(lOldZoom);
  if (OnZoom)
    OnZoom();
  MarkStale();
  return true;
}

QPoint TTreemapChart::ScrollOffset() const
{
  if (fZoomFactor == 100)
    return QPoint(0, 0);
  return QPoint(fHorizontalBar->value(), fVerticalBar->value());
}

void TTreemapChart::ScrollBy(int pDeltaX, int pDeltaY)
{
  // the bars keep their values within 0..(maximum - page), and a change marks the picture stale
  if (!fHorizontalBar->isHidden())
    fHorizontalBar->setValue(fHorizontalBar->value() + pDeltaX);
  if (!fVerticalBar->isHidden())
    fVerticalBar->setValue(fVerticalBar->value() + pDeltaY);
}

// Fits ranges, steps and positions of the bars to the current size and zoom. pOldZoom is the
// zoomed extent before the change. Signals are blocked throughout, so callers mark the picture
// stale themselves, once, instead of once per bar.
void TTreemapChart::UpdateScrollBars(QSize pOldZoom)
{
  if (fZoomFactor == 100) {
    for (QScrollBar* lBar : {fHorizontalBar, fVerticalBar}) {
      const QSignalBlocker lQuiet(lBar);
      lBar->hide();
      lBar->setRange(0, 0);
      lBar->setValue(0);
    }
    return;
  }
  fHorizontalBar->show();
  fVerticalBar->show();
  PlaceScrollBars();
  // Calculated after the bars are shown, because CalculateRects takes off the space of bars that
  // are not hidden.
  const TRects lRects = CalculateRects(size());
  const QPoint lCursor = mapFromGlobal(QCursor::pos());
  // Zooming holds on to the point under the pointer, or to the middle of the map when the pointer
  // is elsewhere.
  const QPoint lAnchor = underMouse() && lRects.Map.contains(lCursor) ? lCursor : lRects.Map.center();
  const auto lSet = [](QScrollBar* pBar, int pZoom, int pPage, int pOldZoom, int pAnchor) {
    const QSignalBlocker lQuiet(pBar);
    const int lOld = pBar->value();
    pBar->setRange(0, std::max(0, pZoom - pPage));
    pBar->setPageStep(std::max(1, pPage));
    pBar->setSingleStep(std::max(1, static_cast<int>(Round(pPage / 20.0))));
    const int lLarge = std::max(1, static_cast<int>(Round(pPage / 5.0)));
    // Kept as a property because QScrollBar has no third step size; keyPressEvent reads it for
    // Ctrl with an arrow key. A page of 980 gives a single step of 49 and a large one of 196.
    pBar->setProperty("largeStep", lLarge);
    // The content point at the anchor is pAnchor + lOld; it is scaled to the new extent and put
    // back under the anchor. With old extent 1000, new 2000, anchor 300 and old value 0, the
    // position is 2000 * 300 / 1000 - 300 = 300. An empty old extent gives 0.
    const int64_t lPosition = pOldZoom > 0 ? Round(double(pZoom) * (pAnchor + lOld) / pOldZoom - pAnchor) : 0;
    pBar->setValue(static_cast<int>(std::clamp<int64_t>(lPosition, 0, pBar->maximum())));
  };
  lSet(fHorizontalBar, lRects.Zoom.width(), lRects.Map.width(), pOldZoom.width(), lAnchor.x());
  lSet(fVerticalBar, lRects.Zoom.height(), lRects.Map.height(), pOldZoom.height(), lAnchor.y());
}

// Each bar stops short of the other, leaving the corner free. In a 1000 x 600 control with bars 16
// thick, the horizontal one is 984 wide at y 584 and the vertical one 584 high at x 984.
void TTreemapChart::PlaceScrollBars()
{
  const int lBarWidth = fVerticalBar->sizeHint().width();
  const int lBarHeight = fHorizontalBar->sizeHint().height();
  fHorizontalBar->setGeometry(0, height() - lBarHeight, std::max(0, width() - lBarWidth), lBarHeight);
  fVerticalBar->setGeometry(width() - lBarWidth, 0, lBarWidth, std::max(0, height() - lBarHeight));
}

void TTreemapChart::SetFlag(TTreemapFlag pFlag, bool pValue)
{
  // Drag and drop also switches the widget's acceptance of drops and leaves the picture valid, so
  // it takes its own path.
  if (pFlag == tmfOLEDragDrop)
    return SetOLEDragDrop(pValue);
  if (UpdateTreemapFlag(fFlags, pFlag, pValue))
    MarkStale();
}

// Only flags the picture and asks for a paint. Qt merges pending updates, so several settings
// changed in a row usually end in one work item, started by paintEvent.
void TTreemapChart::MarkStale()
{
  fFlags.Include(tmfCacheInvalid);
  update();
}

// Starts the work without waiting for a paint event; does nothing when the picture is up to date.
void TTreemapChart::Render()
{
  if (CacheInvalid())
    StartWorkItem();
}

// Drops the laid-out tree and cancels the token. The images stay, so the last picture can still be
// painted, but HitTest finds nothing in it until a new result is taken.
void TTreemapChart::Dispose()
{
  ForgetCells();
  fCachedRoot = TSortArrayElement();
  fHasCachedRoot = false;
  fToken.Cancel();
}

// Dispose has to come before the reset: it cancels the token the running items were started with,
// and the reset then readies fToken for the next ones.
void TTreemapChart::RequestNewToken()
{
  Dispose();
  fToken.Reset();
  // What was in flight stops at its next check; its end notice still arrives.
  fQueuedRequest = false;
  MarkStale();
}

// While a scan runs, StartWorkItem holds back requests that meet an item in flight. When the scan
// ends, the held request starts at once, without waiting for that item.
void TTreemapChart::SetScanRunning(bool pValue)
{
  fScanRunning = pValue;
  if (!fScanRunning && fQueuedRequest) {
    fQueuedRequest = false;
    StartWorkItem();
  }
}

// Both callbacks hold a weak pointer to fSelf and not the control. The lock fails once the
// control's members are gone, and the inner null covers the time in which its destructor is
// running.
Ref<TTreemapWorkItem> TTreemapChart::CreateWorkItem()
{
  Ref<TTreemapChartWorkItem> lItem = Make<TTreemapChartWorkItem>(fToken);
  ConfigureWorkItem(*lItem);
  std::weak_ptr<TTreemapChart*> lSelf = fSelf;
  lItem->SetOnWorkDone([lSelf](const Ref<IWorkItem>& pWorkItem) {
    if (std::shared_ptr<TTreemapChart*> lControl = lSelf.lock(); lControl && *lControl)
      (*lControl)->WorkItemDone(pWorkItem);
  });
  lItem->OnEnded = [lSelf] {
    if (std::shared_ptr<TTreemapChart*> lControl = lSelf.lock(); lControl && *lControl)
      (*lControl)->WorkItemEnded();
  };
  // Called after the configuration, so a listener sees the final settings and can still change
  // them.
  if (OnNewWorkItem)
    OnNewWorkItem(*lItem);
  return Ref<TTreemapWorkItem>(lItem);
}

// Copies everything the item needs while on the main thread, so that rendering on the pool does
// not have to read the widget.
void TTreemapChart::ConfigureWorkItem(TTreemapWorkItem& pItem) const
{
  pItem.SetLogicalTime(fTimes->Latest.load());
  // Captures fTimes instead of this: the item compares its own time with the latest one while it
  // runs, possibly on another thread.
  pItem.OnGetCurrentLogicalTime = [lTimes = fTimes](int64_t& pLatest, int64_t& pCurrent) {
    pLatest = lTimes->Latest.load();
    pCurrent = lTimes->Current.load();
  };
  pItem.SetCanvasPPI(logicalDpiY());
  pItem.SetFont(font());
  TTreemapFlags lFlags = fFlags;
  // This flag describes the control's picture, not a way of rendering, so it is not passed on.
  lFlags.Exclude(tmfCacheInvalid);
  pItem.SetFlags(lFlags);
  pItem.SetPaintAlgorithm(fPaintAlgorithm);
  pItem.SetTextMode(fTextMode);
  pItem.SetPadding(fPadding);
  pItem.SetLayerDependentPadding(fLayerDependentPadding);
  pItem.SetBorder(fBorder);
  pItem.SetPhongShading(fPhong);
  // TColor holds red in its low byte
  const QColor lLegendBackground = palette().color(QPalette::Base);
  pItem.SetLegendBackgroundColor(TreemapTColor(lLegendBackground));
  pItem.SetLegendFrameColor(TreemapTColor(palette().color(QPalette::Text)));
  const bool lCushion = fPaintAlgorithm == paCushion || fPaintAlgorithm == paCushionPhong;
  pItem.SetColors(lCushion ? fColors3D : fColors2D);
  const TRects lRects = CalculateRects(size());
  pItem.SetZoomRect(lRects.Zoom);
  pItem.SetClientRect(lRects.Map);
  pItem.SetLegendRect(lRects.Legend);
  pItem.SetScrollOffset(ScrollOffset());
  pItem.OnGetChildCount = OnGetChildCount;
  pItem.OnGetChildData = OnGetChildData;
  pItem.SetImages(fImages);
  pItem.OnGetImageIndex = OnGetImageIndex;
}

// Splits a control of the given size into the visible map, the whole zoomed map and the legend
// strip. Map and Zoom are reduced by the same amounts, so their difference remains the scroll
// range. No width or height goes below 0.
TTreemapChart::TRects TTreemapChart::CalculateRects(QSize pSize) const
{
  TRects lRects;
  lRects.Map = lRects.Zoom = QRect(0, 0, pSize.width(), pSize.height());
  if (fZoomFactor != 100) {
    lRects.Zoom.setWidth(static_cast<int>(Round(pSize.width() * (fZoomFactor / 100.0))));
    lRects.Zoom.setHeight(static_cast<int>(Round(pSize.height() * (fZoomFactor / 100.0))));
    // what the bars cover, and a gap of 2 pixels, is taken off both
    if (!fVerticalBar->isHidden()) {
      // For a width of 1000 at zoom 150 and a bar 16 wide, 18 is taken off: Map gets 982, Zoom
      // 1482, and 500 remains to scroll.
      const int lBar = fVerticalBar->sizeHint().width() + 2;
      lRects.Map.setWidth(std::max(0, lRects.Map.width() - lBar));
      lRects.Zoom.setWidth(std::max(0, lRects.Zoom.width() - lBar));
    }
    if (!fHorizontalBar->isHidden()) {
      const int lBar = fHorizontalBar->sizeHint().height() + 2;
      lRects.Map.setHeight(std::max(0, lRects.Map.height() - lBar));
      lRects.Zoom.setHeight(std::max(0, lRects.Zoom.height() - lBar));
    }
  }
  if (fFlags.Contains(tmfLegend)) {
    // At 96 dpi the margin is 5, so a font 15 high gives a strip of 15 + 4 * 5 = 35. A map 600
    // high then keeps 565, with the legend starting at y 565.
    const int lMargin = static_cast<int>(Round(logicalDpiY() / 96.0 * 5));
    const int lHeight = QFontMetrics(font()).height() + 4 * lMargin;
    const int lBottom = lRects.Map.top() + lRects.Map.height();
    lRects.Legend = QRect(0, std::max(0, lBottom - lHeight), lRects.Map.width(), std::min(lHeight, lBottom));
    lRects.Map.setHeight(std::max(0, lRects.Map.height() - lHeight));
    lRects.Zoom.setHeight(std::max(0, lRects.Zoom.height() - lHeight));
  }
  return lRects;
}

// Sends one request for the current settings, or notes it for later during a scan. Main thread
// only, as it reads the widget and changes the counters without a lock.
void TTreemapChart::StartWorkItem()
{
  // Cleared before the early returns, so a control without data callbacks or without an area does
  // not try again at each paint; the next MarkStale brings it back.
  fFlags.Exclude(tmfCacheInvalid);
  if (!OnGetChildCount || !OnGetChildData || width() <= 0 || height() <= 0)
    return;
  // During a scan requests can come faster than they are rendered. One note stands for all of
  // them, since the item is configured from the state at the time it is finally started.
  if (fScanRunning && fItemsInFlight > 0) {
    fQueuedRequest = true;
    return;
  }
  // Raised before the item is created, because ConfigureWorkItem stamps the item with this value.
  // The step also tells older items that they are outdated.
  ++fTimes->Latest;
  Ref<TTreemapWorkItem> lItem = CreateWorkItem();
  // The first request after an idle period runs to its end; later ones may be superseded.
  if (fFlags.Contains(tmfTerminateOutdatedWorker)) {
    TTreemapFlags lFlags = lItem->Flags();
    lFlags.Include(tmfTerminateOutdatedWorker);
    lItem->SetFlags(lFlags);
  }
  fFlags.Include(tmfTerminateOutdatedWorker);
  ++fItemsInFlight;
  if (fFlags.Contains(tmfPaintConcurrent))
    TWorkerPool::GlobalInstance()->AddWorkItem(Ref<IWorkItem>(lItem), TPriority::Normal);
  else {
    // In place there is no pool to drive the item, so its steps are done here in order: work,
    // status, then Finished for the completion. A cancelled status is kept, so WorkItemDone can
    // refuse the result.
    lItem->SetFireOnWorkDoneSynchronized(false);
    lItem->DoWork();
    if (lItem->GetStatus() != TTaskStatus::Canceled)
      lItem->SetStatus(TTaskStatus::Completed);
    lItem->Finished();
  }
}

// Runs once per item, cancelled or not, and is therefore the place to count down. A request noted
// during a scan starts when the last item has gone.
void TTreemapChart::WorkItemEnded()
{
  if (fItemsInFlight > 0)
    --fItemsInFlight;
  if (fQueuedRequest && fItemsInFlight == 0) {
    fQueuedRequest = false;
    StartWorkItem();
  }
  Q_EMIT RequestEnded();
}

// Takes over a finished picture unless it was cancelled or a newer one is already shown. On
// acceptance tree, images and rectangles are replaced together, because HitTest and painting need
// them to belong to the same layout.
void TTreemapChart::WorkItemDone(const Ref<IWorkItem>& pWorkItem)
{
  Ref<ITreeMapWorkItem> lItem = Supports<ITreeMapWorkItem>(pWorkItem);
  if (!lItem)
    return;
  // An item without the flag was the one allowed to run to its end. Now that it has, the control's
  // flag goes too, and the next request gets the same right.
  if (!lItem->Flags().Contains(tmfTerminateOutdatedWorker))
    fFlags.Exclude(tmfTerminateOutdatedWorker);
  if (pWorkItem->GetStatus() == TTaskStatus::Canceled || fToken.IsCancellationRequested())
    return;
  const int64_t lTime = lItem->LogicalTime();
  int64_t lCurrent = fTimes->Current.load();
  // Raises Current to this item's time. On success lCurrent keeps the old, smaller value, which is
  // how the test below knows. With Current 3, item 5 is accepted; if item 4 arrives afterwards it
  // meets 5 and is dropped.
  while (lCurrent < lTime && !fTimes->Current.compare_exchange_weak(lCurrent, lTime)) {
  }
  if (lCurrent >= lTime) {
    pWorkItem->Terminate();
    return;
  }
  // The cells, their accessible ids and the focused index belong to the old tree and have to go
  // before it is replaced.
  ForgetCells();
  fCachedRoot = lItem->TakeCachedElementsRoot();
  fHasCachedRoot = true;
  if (OnWorkItemDone)
    OnWorkItemDone(*lItem);
  fMapRect = lItem->ClientRect();
  fMapImage = lItem->ClientBitmap();
  fLegendRect = lItem->LegendRect();
  fZoomRectShown = lItem->ZoomRect();
  fShownScrollOffset = lItem->ScrollOffset();
  fLegendImage = lItem->LegendBitmap();
  fHoverRect = QRect();
  update();
  Q_EMIT PictureTaken();
}

// Finds the element under a point in control coordinates by running the layout's own search with a
// temporary item. The ID is cNoTreemapElement when there is no tree or the point is off the map.
// HierarchyRects are in zoomed map coordinates, so callers subtract fShownScrollOffset before
// drawing or copying.
THintData TTreemapChart::HitTest(QPoint pPoint) const
{
  THintData lHint;
  lHint.Initialize();
  lHint.TreemapItem.ID = cNoTreemapElement;
  if (!fHasCachedRoot || !fMapRect.contains(pPoint))
    return lHint;
  Ref<TTreemapWorkItem> lItem = Make<TTreemapWorkItem>();
  // at the resolution the picture was painted at
  lItem->SetCanvasPPI(logicalDpiY());
  TTreemapFlags lFlags = fFlags;
  lFlags.Include(tmfExporting);
  lItem->SetFlags(lFlags);
  lItem->SetPaintAlgorithm(fPaintAlgorithm);
  lItem->SetPadding(fPadding);
  lItem->SetLayerDependentPadding(fLayerDependentPadding);
  lItem->SetBorder(fBorder);
  lItem->SetClientRect(fMapRect);
  // The rectangles and the offset of the shown picture are used, not fresh ones: a newer zoom or
  // scroll position may still be rendering.
  lItem->SetZoomRect(fZoomRectShown.isEmpty() ? fMapRect : fZoomRectShown);
  lItem->SetScrollOffset(fShownScrollOffset);
  // the laid-out tree is in zoomed map coordinates
  QRect lSearch =
      fZoomFactor == 100 || fZoomRectShown.isEmpty() ? fMapRect : QRect(QPoint(0, 0), fZoomRectShown.size());
  pPoint += fShownScrollOffset;
  if (fFlags.Contains(tmfParents)) {
    const int lPadding = lItem->ScaleToCanvas(fPadding + fLayerDependentPadding);
    lItem->SetFont(font());
    lItem->SetImages(fImages);
    // The root's padding and caption are not part of the area its children share, so they are cut
    // off the search area. The top is capped at the bottom for maps lower than the caption.
    lSearch = TTreemapRect::FromQRect(lSearch).Shrunk(lPadding).ToQRect();
    lSearch.setTop(std::min(lSearch.bottom(), lSearch.top() + lItem->CaptionHeaderHeight()));
  }
  lHint.TreemapItem = fCachedRoot.Data;
  lItem->CalculateHint(fCachedRoot, lSearch, pPoint, lHint);
  // Gives callers at least the searched area, so last() on the list is valid after a hit test
  // inside the map.
  if (lHint.HierarchyRects.isEmpty())
    lHint.HierarchyRects.append(lSearch);
  return lHint;
}

namespace {
// The format of a picture file by its extension: "jpeg", "png", "gif", else "bmp". Where
// no GIF writer is at hand a ".gif" name is refused by the writer rather than given a bitmap.
QByteArray TreemapPictureFormat(QString pPath)
{
  // Trailing slashes would hide the extension: "map.png/" is treated as "map.png".
  while (pPath.endsWith(u'/'))
    pPath.chop(1);
  if (pPath.endsWith(u".jpg", Qt::CaseInsensitive) || pPath.endsWith(u".jpeg", Qt::CaseInsensitive))
    return QByteArrayLiteral("jpeg");
  if (pPath.endsWith(u".png", Qt::CaseInsensitive))
    return QByteArrayLiteral("png");
  if (pPath.endsWith(u".gif", Qt::CaseInsensitive))
    return QByteArrayLiteral("gif");
  return QByteArrayLiteral("bmp");
}
} // namespace

namespace {
// The map picture with the legend strip below it, as the export and the clipboard take them.
QImage ComposedTreemapPicture(const QImage& pMap, const QRect& pMapRect, const QImage& pLegend,
                              const QRect& pLegendRect)
{
  // Without a legend the map is already the whole picture and is returned as it is.
  if (pLegend.isNull() || pLegendRect.isEmpty())
    return pMap;
  QImage lPicture(pMapRect.width(), pMapRect.height() + pLegendRect.height(), QImage::Format_RGB32);
  lPicture.fill(Qt::white);
  QPainter lPainter(&lPicture);
  // The legend is placed relative to the map's top: map top 0 and legend top 565 put it at y 565
  // of a 600 high picture.
  lPainter.drawImage(QPoint(0, pLegendRect.top() - pMapRect.top()), pLegend);
  if (!pMap.isNull())
    lPainter.drawImage(QPoint(0, 0), pMap);
  return lPicture;
}
} // namespace

// Renders on the calling thread, after collecting the settings on the main thread through
// Synchronize. A negative width or height stands for the shown one. The item shares fToken, so
// cancelling the control's work reaches the export too.
void TTreemapChart::SaveToFile(const QString& pPath, int pExportWidth, int pExportHeight, const QString& pTitle)
{
  Ref<TTreemapWorkItem> lItem;
  TQivThread::Synchronize([&] {
    // an item of its own: the control's requests and its picture are left alone
    lItem = Make<TTreemapWorkItem>(fToken);
    ConfigureWorkItem(*lItem);
    if (OnNewWorkItem)
      OnNewWorkItem(*lItem);
    TTreemapFlags lFlags = lItem->Flags();
    lFlags.Include(tmfExporting);
    lItem->SetFlags(lFlags);
    TRects lRects;
    // When the requested size equals the shown one, the file gets the same zoomed and scrolled
    // window as the screen.
    if (!fMapImage.isNull() && (pExportWidth < 0 || pExportWidth == fMapRect.width()) &&
        (pExportHeight < 0 || pExportHeight == fMapRect.height() + fLegendRect.height())) {
      // the picture as shown: its rectangles and the visible window
      lRects = {fZoomRectShown, fMapRect, fLegendRect};
      lItem->SetScrollOffset(fShownScrollOffset);
    } else {
      const QSize lShown =
          fMapImage.isNull() ? size() : QSize(fMapRect.width(), fMapRect.height() + fLegendRect.height());
      lRects = CalculateRects(
          QSize(pExportWidth < 0 ? lShown.width() : pExportWidth, pExportHeight < 0 ? lShown.height() : pExportHeight));
      // At any other size the whole map is fitted into the file: zoom area equals visible area, so
      // there is nothing to scroll. Asking for 1600 x -1 with 800 x 600 on show gives a 1600 x 600
      // picture.
      lRects.Zoom = lRects.Map;
      lItem->SetScrollOffset(QPoint(0, 0));
    }
    CheckTreemapPictureSize(QSize(lRects.Map.width(), lRects.Map.height() + lRects.Legend.height()));
    lItem->SetZoomRect(lRects.Zoom);
    lItem->SetClientRect(lRects.Map);
    lItem->SetLegendRect(lRects.Legend);
  });
  lItem->SetFireOnWorkDoneSynchronized(false);
  lItem->DoWork();
  // The images are fetched before Terminate ends the item.
  const QImage lMap = lItem->ClientBitmap();
  const QImage lPicture =
      lMap.isNull() ? lMap
                    : ComposedTreemapPicture(lMap, lItem->ClientRect(),
                                             lItem->Flags().Contains(tmfLegend) ? lItem->LegendBitmap() : QImage(),
                                             lItem->LegendRect());
  lItem->Terminate();
  QString lPath = pPath;
  bool lDoSave = true;
  // The listener may change the path or turn the save down. The format is chosen afterwards, so a
  // changed extension counts.
  if (OnBeforeSave)
    OnBeforeSave(lPath, lDoSave);
  if (!lDoSave || lPath.isEmpty())
    return;
  // Checked after the listener, so a save that was turned down does not raise this error.
  if (lPicture.isNull())
    throw ETreemapPictureError(
        Format(ResStr("The picture could not be written to %s: %s"), {lPath, ResStr("nothing could be rendered")}));
  SaveTreemapPicture(lPicture, lPath, TreemapPictureFormat(lPath), 100, pTitle);
}

void TTreemapChart::CopyToClipboardBitmap() const
{
  if (fMapImage.isNull())
    return;
  QGuiApplication::clipboard()->setImage(
      ComposedTreemapPicture(fMapImage, fMapRect, Legend() ? fLegendImage : QImage(), fLegendRect));
}

// The text comes from OnGetHint if set, else from OnGetHintExt, else from caption, path and plain
// size number. It is empty where there is no element.
QString TTreemapChart::HintText(QPoint pPoint) const
{
  const THintData lHint = HitTest(pPoint);
  QString lText;
  if (lHint.TreemapItem.ID == cNoTreemapElement)
    return lText;
  if (OnGetHint)
    OnGetHint(lHint.TreemapItem.ID, lText);
  else if (OnGetHintExt)
    OnGetHintExt(lHint.TreemapItem.ID, lHint.ParentID, lHint.Index, lText);
  else
    lText = ResStr("Name: ") + lHint.TreemapItem.Caption + u'\n' + ResStr("Path: ") + lHint.HintPath + u'\n' +
            ResStr("Size: ") + QString::number(lHint.TreemapItem.Value);
  return lText;
}

// Captions are escaped, so a name such as "a<b" is shown literally and not read as markup;
// white-space:pre keeps the line breaks.
QString TTreemapChart::HintRichText(const QString& pHintText)
{
  QString lText = pHintText;
  lText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return QStringLiteral("<p style=\"white-space:pre\">") + lText.toHtmlEscaped() + QStringLiteral("</p>");
}

void TTreemapChart::UpdateHint(QPoint pPoint)
{
  if (!fFlags.Contains(tmfShowHint)) {
    fHintText.clear();
    fHintTimer->stop();
    QToolTip::hideText();
    return;
  }
  const QString lText = HintText(pPoint);
  // Elements are told apart by their text, so moving within one cell neither hides a visible hint
  // nor restarts the timer.
  if (lText == fHintText)
    return;
  // a new element: the hint waits until the pointer has rested on it for a second
  fHintText = lText;
  QToolTip::hideText();
  if (fHintText.isEmpty())
    fHintTimer->stop();
  else
    fHintTimer->start();
}

// Moves the hover frame to the innermost element under the point and repaints only if its
// rectangle changed. Layer 0 gets no frame.
void TTreemapChart::TrackHover(QPoint pPoint)
{
  const THintData lHint = HitTest(pPoint);
  const QRect lRect = lHint.HierarchyRects.isEmpty() || lHint.Layer == 0
                          ? QRect()
                          : lHint.HierarchyRects.last().translated(-fShownScrollOffset).intersected(fMapRect);
  if (lRect == fHoverRect)
    return;
  fHoverRect = lRect;
  // A cell in the first row of its parent has the parent's caption strip right above it:
  // the frame keeps out of it.
  fHoverKeepOut = QRect();
  if (!lRect.isEmpty() && lHint.HierarchyRects.size() >= 2) {
    const QRect lParent = lHint.HierarchyRects.at(lHint.HierarchyRects.size() - 2).translated(-fShownScrollOffset);
    // An estimate of the tallest caption strip. With a font 15 high, no images and 4 pixels of
    // padding it is 34: a cell 20 below its parent's top counts as first row and 20 pixels are
    // kept clear, one 200 below does not.
    const int lStrip = 2 * QFontMetrics(font()).height() + (fImages ? fImages->Size().height() : 0) +
                       static_cast<int>(Round(logicalDpiY() / 96.0 * (fPadding + fLayerDependentPadding)));
    if (lRect.top() > lParent.top() && lRect.top() - lParent.top() <= lStrip)
      fHoverKeepOut = QRect(lParent.left(), lParent.top(), lParent.width(), lRect.top() - lParent.top());
  }
  update();
}

void TTreemapChart::paintEvent(QPaintEvent*)
{
  // queued on the pool, or (without tmfPaintConcurrent) rendered here before the blit
  if (CacheInvalid())
    StartWorkItem();
  QPainter lPainter(this);
  // only what the picture leaves uncovered gets the background
  const bool lLegend = Legend() && !fLegendImage.isNull();
  // Filling just the gaps avoids flicker. They appear while the control has grown and the picture
  // for the new size is still being rendered.
  QRegion lUncovered = QRegion(rect()) - QRect(fMapRect.topLeft(), fMapImage.size());
  if (lLegend)
    lUncovered -= QRect(fLegendRect.topLeft(), fLegendImage.size());
  for (const QRect& lPart : lUncovered)
    lPainter.fillRect(lPart, palette().color(QPalette::Window));
  if (lLegend)
    lPainter.drawImage(fLegendRect.topLeft(), fLegendImage);
  if (!fMapImage.isNull())
    lPainter.drawImage(fMapRect.topLeft(), fMapImage);
  if (!fHoverRect.isEmpty()) {
    // the highlight between a dark line outside and a line of its text colour inside, so that
    // the frame stands out on light and dark cells alike. It lies around the cell, in the
    // padding between cells, and takes only the cell's outermost pixels: the caption at the
    // cell's top left (right at the edge in the cushion modes) stays readable, and so does
    // the parent's caption above a cell of its first row.
    lPainter.setBrush(Qt::NoBrush);
    lPainter.setClipRegion(QRegion(fMapRect) - fHoverKeepOut);
    for (int i = -cHoverFrameWidth; i <= 0; ++i) {
      // drawRect paints one pixel beyond the given width and height, hence the extra -1. So i = -3
      // is the dark ring three pixels outside, -2 and -1 are the highlight, and 0 lies on the
      // cell's own edge pixels.
      const QRect lRing = fHoverRect.adjusted(i, i, -i - 1, -i - 1);
      if (lRing.width() < 1 || lRing.height() < 1)
        break;
      const QPalette::ColorRole lRole = i == -cHoverFrameWidth ? QPalette::Shadow
                                        : i < 0                ? QPalette::Highlight
                                                               : QPalette::HighlightedText;
      lPainter.setPen(QPen(palette().color(lRole), 0));
      lPainter.drawRect(lRing);
    }
  }
}

void TTreemapChart::resizeEvent(QResizeEvent* pEvent)
{
  QWidget::resizeEvent(pEvent);
  // The first resize has an invalid old size; the current one then stands in, which leaves the
  // scroll position unscaled.
  if (fZoomFactor != 100)
    UpdateScrollBars(CalculateRects(pEvent->oldSize().isValid() ? pEvent->oldSize() : size()).Zoom.size());
  MarkStale();
  // A resize supersedes what is being laid out for the old size at once.
  StartWorkItem();
}

void TTreemapChart::mouseMoveEvent(QMouseEvent* pEvent)
{
  const QPoint lPos = pEvent->position().toPoint();
  if (fPanning) {
    // Last minus current makes the content follow the hand: moving the pointer from x 100 to 90
    // scrolls 10 to the right.
    const QPoint lDelta = fLastMousePos - lPos;
    fLastMousePos = lPos;
    ScrollBy(lDelta.x(), lDelta.y());
    QWidget::mouseMoveEvent(pEvent);
    return;
  }
  if (!fMapRect.contains(lPos)) {
    fLastMousePos = lPos;
    UpdateHint(lPos);
    QWidget::mouseMoveEvent(pEvent);
    return;
  }
  if ((pEvent->buttons() & (Qt::LeftButton | Qt::RightButton)) && fFlags.Contains(tmfPerformDragOnMouseMove) &&
      (std::abs(lPos.x() - fMouseDownPos.x()) > QApplication::startDragDistance() ||
       std::abs(lPos.y() - fMouseDownPos.y()) > QApplication::startDragDistance())) {
    // Starts from the pressed point, as the pointer may already be over a neighbouring cell.
    StartDrag(fMouseDownPos);
    return;
  }
  TrackHover(lPos);
  UpdateHint(lPos);
  fLastMousePos = lPos;
  QWidget::mouseMoveEvent(pEvent);
}

void TTreemapChart::mousePressEvent(QMouseEvent* pEvent)
{
  // A click puts the cell's hint away, also the one still waiting to show.
  fHintTimer->stop();
  QToolTip::hideText();
  QWidget::mousePressEvent(pEvent);
  fLastMousePos = fMouseDownPos = pEvent->position().toPoint();
  // Space with the left button pans a zoomed map. Any other press prepares a drag instead, if drag
  // and drop is on; the two modes exclude each other.
  if (fFlags.Contains(tmfSpacePressed) && pEvent->button() == Qt::LeftButton && ZoomedIn()) {
    fPanning = true;
    fFlags.Include(tmfScrollOnMouseMove);
    setCursor(Qt::ClosedHandCursor);
    update();
  } else
    UpdateTreemapFlag(fFlags, tmfPerformDragOnMouseMove, OLEDragDrop());
  setFocus(Qt::MouseFocusReason);
}

void TTreemapChart::SetOLEDragDrop(bool pValue)
{
  // only the flag: the picture does not change
  UpdateTreemapFlag(fFlags, tmfOLEDragDrop, pValue);
  setAcceptDrops(pValue);
}

// Cuts the visible part of the element out of the shown picture. Parts with a side of 200 or more
// are scaled to fit 200 x 200: 400 x 100 becomes 200 x 50, while 150 x 120 stays.
QImage TTreemapChart::DragImage(QPoint pPoint) const
{
  const THintData lHint = HitTest(pPoint);
  if (lHint.HierarchyRects.isEmpty() || fMapImage.isNull())
    return QImage();
  const QRect lRect = lHint.HierarchyRects.last().translated(-fShownScrollOffset).intersected(fMapRect);
  if (lRect.isEmpty())
    return QImage();
  const QImage lPart = fMapImage.copy(lRect.translated(-fMapRect.topLeft()));
  if (lPart.width() < 200 && lPart.height() < 200)
    return lPart;
  return lPart.scaled(200, 200, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// Runs a whole drag for the element at the point. Without a data object nothing starts, and
// clearing the flag stops further tries until the next press.
void TTreemapChart::StartDrag(QPoint pPoint)
{
  const THintData lHint = HitTest(pPoint);
  std::unique_ptr<QMimeData> lData;
  if (OnCreateDataObject && lHint.TreemapItem.ID != cNoTreemapElement)
    lData = OnCreateDataObject(lHint.TreemapItem.ID, lHint.ParentID, lHint.Index);
  if (!lData) {
    fFlags.Exclude(tmfPerformDragOnMouseMove);
    return;
  }
  auto* lDrag = new QDrag(this);
  // QDrag takes ownership of the data, hence the release.
  lDrag->setMimeData(lData.release());
  const QImage lImage = DragImage(pPoint);
  if (!lImage.isNull()) {
    lDrag->setPixmap(QPixmap::fromImage(lImage));
    lDrag->setHotSpot(QPoint(lImage.width() / 8, lImage.height() / 10));
  }
  // Cleared before exec, which handles events until the drop; a move arriving meanwhile must not
  // start a second drag.
  fFlags.Exclude(tmfPerformDragOnMouseMove);
  if (OnDragStarting)
    OnDragStarting(lHint);
  lDrag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
  // The same listener hears of the end through a hint without an element.
  if (OnDragStarting) {
    THintData lNone;
    lNone.Initialize();
    lNone.TreemapItem.ID = cNoTreemapElement;
    OnDragStarting(lNone);
  }
}

void TTreemapChart::dragEnterEvent(QDragEnterEvent* pEvent)
{
  // no hints while something is dragged over
  fFlags.Exclude(tmfShowHint);
  UpdateHint(pEvent->position().toPoint());
  dragMoveEvent(pEvent);
}

void TTreemapChart::dragMoveEvent(QDragMoveEvent* pEvent)
{
  fFlags.Exclude(tmfShowHint);
  const QPoint lPos = pEvent->position().toPoint();
  // Drag move events also arrive while the pointer rests, so the hover search is skipped for an
  // unchanged position. The target is still asked each time, since modifier keys can change the
  // action.
  if (lPos != fLastMousePos) {
    TrackHover(lPos);
    fLastMousePos = lPos;
  }
  Qt::DropAction lAction = pEvent->proposedAction();
  if (OnDragOver && pEvent->mimeData() && OnDragOver(*pEvent->mimeData(), HitTest(lPos), *pEvent, lAction)) {
    pEvent->setDropAction(lAction);
    pEvent->accept();
  } else
    pEvent->ignore();
}

void TTreemapChart::EndDragOver()
{
  fFlags.Include(tmfShowHint);
}

void TTreemapChart::dragLeaveEvent(QDragLeaveEvent* pEvent)
{
  EndDragOver();
  if (OnDragLeave)
    OnDragLeave();
  QWidget::dragLeaveEvent(pEvent);
}

void TTreemapChart::dropEvent(QDropEvent* pEvent)
{
  // Stays at ignore when there is no handler or no data, so the drop is refused below.
  Qt::DropAction lAction = Qt::IgnoreAction;
  if (OnDrop && pEvent->mimeData())
    lAction = OnDrop(*pEvent->mimeData(), HitTest(pEvent->position().toPoint()), *pEvent);
  EndDragOver();
  if (lAction == Qt::IgnoreAction)
    pEvent->ignore();
  else {
    pEvent->setDropAction(lAction);
    pEvent->accept();
  }
}

void TTreemapChart::mouseReleaseEvent(QMouseEvent* pEvent)
{
  QWidget::mouseReleaseEvent(pEvent);
  if (pEvent->button() == Qt::LeftButton)
    EndPanning();
}

// Reached by releasing either the button or Space, whichever comes first; the second call finds
// nothing to do.
void TTreemapChart::EndPanning()
{
  if (!fPanning)
    return;
  fPanning = false;
  fFlags.Exclude(tmfScrollOnMouseMove);
  unsetCursor();
}

// Ctrl zooms, Shift scrolls sideways, Alt scrolls a page, and Shift with Alt a page sideways. A
// usual notch of 120 scrolls 120 pixels or zooms by 10 points. Turning up is positive and moves
// towards the start, hence the minus signs.
void TTreemapChart::wheelEvent(QWheelEvent* pEvent)
{
  const QPoint lAngle = pEvent->angleDelta();
  // with Alt some platforms turn the wheel's motion into a horizontal one
  const int lDelta = lAngle.y() != 0 ? lAngle.y() : lAngle.x();
  if (lDelta == 0)
    return QWidget::wheelEvent(pEvent);
  const int lSign = lDelta > 0 ? 1 : -1;
  const Qt::KeyboardModifiers lModifiers = pEvent->modifiers();
  if (lModifiers & Qt::ControlModifier)
    SetZoomFactor(fZoomFactor + lSign * cTreemapZoomStep);
  else if ((lModifiers & Qt::ShiftModifier) && (lModifiers & Qt::AltModifier))
    ScrollBy(-lSign * fMapRect.width(), 0);
  else if (lModifiers & Qt::ShiftModifier)
    ScrollBy(-lDelta, 0);
  else if (lModifiers & Qt::AltModifier)
    ScrollBy(0, -lSign * fMapRect.height());
  else
    ScrollBy(0, -lDelta);
  pEvent->accept();
}

bool TTreemapChart::event(QEvent* pEvent)
{
  // the hint follows its own timing (UpdateHint), not the widget's tooltip
  if (pEvent->type() == QEvent::ToolTip)
    return true;
  return QWidget::event(pEvent);
}

void TTreemapChart::leaveEvent(QEvent* pEvent)
{
  fHintTimer->stop();
  // Forgetting the text lets the hint start again when the pointer returns to the same element;
  // UpdateHint would otherwise see no change.
  fHintText.clear();
  if (!fHoverRect.isEmpty()) {
    fHoverRect = QRect();
    update();
  }
  QWidget::leaveEvent(pEvent);
}

namespace {
// Appends each cell before its children, the order CellAt relies on when it searches from the
// back. The root itself is not listed, so paths begin with its children. An empty rectangle leaves
// out the whole branch below it.
void CollectTreemapCells(const TSortArrayElement& pElement, const QString& pPath, QList<TTreemapChart::TCell>& pCells)
{
  for (const TSortArrayElement& lChild : pElement.Children) {
    const TTreemapRect lRect = TTreemapRect::OfElement(lChild);
    if (lRect.IsEmpty())
      continue;
    const QString lPath =
        pPath.isEmpty() ? lChild.Data.Caption : pPath + cTreemapHintPathDelimiter + lChild.Data.Caption;
    pCells.append({lPath, lChild.Data.Value, lRect.ToQRect()});
    CollectTreemapCells(lChild, lPath, pCells);
  }
}
} // namespace

// Built on first use and kept until ForgetCells. The returned reference shows the new content
// after a rebuild, so indexes and elements must not be kept across a picture change.
const QList<TTreemapChart::TCell>& TTreemapChart::Cells() const
{
  if (!fCellsValid) {
    fCells.clear();
    if (fHasCachedRoot)
      CollectTreemapCells(fCachedRoot, QString(), fCells);
    fCellsValid = true;
    fAccessibleCells.Reset(fCells.size());
  }
  return fCells;
}

void TTreemapChart::ForgetCells()
{
  fAccessibleCells.Reset(0);
  fCells.clear();
  fCellsValid = false;
  fFocusedCell = -1;
}

// Out-of-range and unchanged indexes are ignored. The hover frame doubles as the focus mark, so
// the pointer and the keys move the same frame. Screen readers are told only while the control has
// the focus.
void TTreemapChart::SetFocusedCell(int pIndex)
{
  const QList<TCell>& lCells = Cells();
  if (pIndex < 0 || pIndex >= lCells.size() || pIndex == fFocusedCell)
    return;
  fFocusedCell = pIndex;
  fHoverRect = lCells[pIndex].Rect;
  fHoverKeepOut = QRect();
  update();
  if (hasFocus())
    NotifyPaintedCellFocus(this, pIndex);
}

void TTreemapChart::keyPressEvent(QKeyEvent* pEvent)
{
  const bool lCtrl = pEvent->modifiers() & Qt::ControlModifier;
  const int lKey = pEvent->key();
  if (lKey == Qt::Key_Space) {
    fFlags.Include(tmfSpacePressed);
    return;
  }
  // Handled ahead of the zoomed branch, since zooming in has to work from 100 as well.
  if (lKey == Qt::Key_Plus) {
    if (lCtrl)
      SetZoomFactor(fZoomFactor + cTreemapZoomStep);
    return;
  }
  if (ZoomedIn()) {
    const auto lLarge = [](QScrollBar* pBar) { return pBar->property("largeStep").toInt(); };
    switch (lKey) {
    case Qt::Key_PageUp: ScrollBy(0, -fMapRect.height()); return;
    case Qt::Key_PageDown: ScrollBy(0, fMapRect.height()); return;
    // Going by the full maximum reaches the end from any position, because the bars clamp their
    // values.
    case Qt::Key_Home: ScrollBy(-fHorizontalBar->maximum(), -fVerticalBar->maximum()); return;
    case Qt::Key_End: ScrollBy(fHorizontalBar->maximum(), fVerticalBar->maximum()); return;
    case Qt::Key_Left: ScrollBy(-(lCtrl ? lLarge(fHorizontalBar) : fHorizontalBar->singleStep()), 0); return;
    case Qt::Key_Right: ScrollBy(lCtrl ? lLarge(fHorizontalBar) : fHorizontalBar->singleStep(), 0); return;
    case Qt::Key_Up: ScrollBy(0, -(lCtrl ? lLarge(fVerticalBar) : fVerticalBar->singleStep())); return;
    case Qt::Key_Down: ScrollBy(0, lCtrl ? lLarge(fVerticalBar) : fVerticalBar->singleStep()); return;
    // At 105 a step would give 95, which SetZoomFactor refuses, so the zoom stays as it is.
    case Qt::Key_Minus:
      if (lCtrl)
        SetZoomFactor(fZoomFactor - cTreemapZoomStep);
      return;
    case Qt::Key_0:
      if (lCtrl && (pEvent->modifiers() & Qt::AltModifier)) {
        SetZoomFactor(100);
        return;
      }
      break;
    default: break;
    }
  }
  // unzoomed the arrow keys walk the cells, as a screen reader does
  const int lCount = static_cast<int>(Cells().size());
  // With no cell focused (-1) either direction begins at cell 0. At the first and last cell the
  // index stays put, without wrapping round.
  switch (lKey) {
  case Qt::Key_Right:
  case Qt::Key_Down:
    if (lCount > 0)
      SetFocusedCell(fFocusedCell < 0 ? 0 : std::min(fFocusedCell + 1, lCount - 1));
    return;
  case Qt::Key_Left:
  case Qt::Key_Up:
    if (lCount > 0)
      SetFocusedCell(std::max(fFocusedCell - 1, 0));
    return;
  default: QWidget::keyPressEvent(pEvent);
  }
}

void TTreemapChart::keyReleaseEvent(QKeyEvent* pEvent)
{
  // A held key can send release events while it repeats; taking those for real would end the
  // panning under the user's hand.
  if (pEvent->key() == Qt::Key_Space && !pEvent->isAutoRepeat()) {
    fFlags.Exclude(tmfSpacePressed);
    EndPanning();
    return;
  }
  QWidget::keyReleaseEvent(pEvent);
}
