/*
 * Shows a treemap that work items lay out and paint, and answers hover, hit tests and arrow keys
 * from the tree of the last accepted item. A change marks the picture stale; the next paint starts
 * a request, whose completion brings the new tree and image and triggers a repaint. Two shared
 * counters, Latest and Current, order the requests, and fItemsInFlight counts the items whose end
 * notice is still due. The cell list and its accessible ids derive from the cached tree and must
 * be forgotten before that tree is replaced.
 */
#include "treemap/Qiv.UI.Treemap.Chart.h"

#include "core/threading/Qiv.ThreadUtils.h"
#include "core/threading/ThreadPool.h"
#include "treemap/Qiv.UI.Treemap.Accessibility.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {
// The control's item: tells the control when it has gone, also when it was cancelled (a
// cancelled item reports no completion), so that the control knows what is in flight. The
// last reference goes after the completion has been delivered, so the notice follows it.
class TTreemapChartWorkItem : public TTreemapWorkItem
{
public:
  using TTreemapWorkItem::TTreemapWorkItem;
  ~TTreemapChartWorkItem() override
  {
    // The last reference may go on a pool thread, so the notice is queued instead of called, and
    // moved out because the item no longer exists when it runs.
    if (OnEnded)
      QueueOnMainThread(std::move(OnEnded));
  }

  std::function<void()> OnEnded;
};
} // namespace

// tmfCacheInvalid is set from the start, so the first paint requests a picture. fSelf is a shared
// box around the control's address: callbacks hold it weakly and the destructor empties it, so a
// late notice finds no control.
TTreemapChart::TTreemapChart(QWidget* pParent)
    : QWidget(pParent)
    , fFlags{tmfShowRoot,        tmfShowLeafCaptions, tmfShowNonLeafCaptions, tmfHighlightCellBorders,
             tmfParents,         tmfShowLeafs,        tmfCacheInvalid,        tmfShowHint,
             tmfKeepOrientation, tmfPaintConcurrent}
    , fColors2D(TreemapLevelColors(TTreemapColorScheme::Default))
    , fColors3D(TreemapCushionPalette())
    , fSelf(std::make_shared<TTreemapChart*>(this))
{
  // Qt does not clear the background under this attribute, so paintEvent has to fill whatever the
  // picture leaves uncovered.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  fPhong->OnChange = [this](TPhongProperties*) { MarkStale(); };
  InstallTreemapAccessibleFactory();
}

// The box is emptied first, so that notices arriving later do nothing. The shading object is
// shared with the items and can outlive the control, hence its hook, which captures this, is taken
// off.
TTreemapChart::~TTreemapChart()
{
  *fSelf = nullptr;
  ForgetCells();
  Dispose();
  fPhong->OnChange = nullptr;
}

void TTreemapChart::SetColorScheme(TTreemapColorScheme pScheme)
{
  fColors2D = TreemapLevelColors(pScheme);
  fColors3D = TreemapCushionPalette();
  MarkStale();
}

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

void TTreemapChart::SetPadding(int pValue)
{
  if (fPadding == pValue)
    return;
  fPadding = pValue;
  MarkStale();
}

void TTreemapChart::SetFlag(TTreemapFlag pFlag, bool pValue)
{
  if (UpdateTreemapFlag(fFlags, pFlag, pValue))
    MarkStale();
}

// Starts nothing itself: several setters in a row end in one paint and thus one request. The old
// picture stays visible meanwhile.
void TTreemapChart::MarkStale()
{
  fFlags.Include(tmfCacheInvalid);
  update();
}

void TTreemapChart::Render()
{
  if (CacheInvalid())
    StartWorkItem();
}

// Drops the tree but keeps the image on screen. Until the token is reset, WorkItemDone discards
// whatever still completes.
void TTreemapChart::Dispose()
{
  ForgetCells();
  fCachedRoot = TSortArrayElement();
  fHasCachedRoot = false;
  fToken.Cancel();
}

void TTreemapChart::RequestNewToken()
{
  // Cancelling comes before the reset: the items in flight are stopped, and those made afterwards
  // start with a token that is not cancelled.
  Dispose();
  fToken.Reset();
  // What was in flight stops at its next check; its end notice still arrives.
  fQueuedRequest = false;
  MarkStale();
}

void TTreemapChart::SetScanRunning(bool pValue)
{
  // Stored before the restart, because StartWorkItem would otherwise queue the request again while
  // an item is in flight.
  fScanRunning = pValue;
  if (!fScanRunning && fQueuedRequest) {
    fQueuedRequest = false;
    StartWorkItem();
  }
}

Ref<TTreemapWorkItem> TTreemapChart::CreateWorkItem()
{
  Ref<TTreemapChartWorkItem> lItem = Make<TTreemapChartWorkItem>(fToken);
  lItem->SetLogicalTime(fTimes->Latest.load());
  // Runs on the item's thread and may outlive the control, so it captures the shared counters and
  // not this.
  lItem->OnGetCurrentLogicalTime = [lTimes = fTimes](int64_t& pLatest, int64_t& pCurrent) {
    pLatest = lTimes->Latest.load();
    pCurrent = lTimes->Current.load();
  };
  lItem->SetFont(font());
  TTreemapFlags lFlags = fFlags;
  lFlags.Exclude(tmfCacheInvalid);
  lItem->SetFlags(lFlags);
  lItem->SetPaintAlgorithm(fPaintAlgorithm);
  lItem->SetPadding(fPadding);
  lItem->SetLayerDependentPadding(fLayerDependentPadding);
  lItem->SetBorder(fBorder);
  lItem->SetPhongShading(fPhong);
  // The mask removes the alpha byte: opaque white 0xFFFFFFFF becomes 0xFFFFFF.
  lItem->SetLegendBackgroundColor(palette().color(QPalette::Base).rgb() & 0xFFFFFF);
  const bool lCushion = fPaintAlgorithm == paCushion || fPaintAlgorithm == paCushionPhong;
  lItem->SetColors(lCushion ? fColors3D : fColors2D);
  const QRect lRect(0, 0, width(), height());
  lItem->SetZoomRect(lRect);
  lItem->SetClientRect(lRect);
  lItem->OnGetChildCount = OnGetChildCount;
  lItem->OnGetChildData = OnGetChildData;
  std::weak_ptr<TTreemapChart*> lSelf = fSelf;
  lItem->SetOnWorkDone([lSelf](const Ref<IWorkItem>& pWorkItem) {
    if (std::shared_ptr<TTreemapChart*> lControl = lSelf.lock(); lControl && *lControl)
      (*lControl)->WorkItemDone(pWorkItem);
  });
  lItem->OnEnded = [lSelf] {
    if (std::shared_ptr<TTreemapChart*> lControl = lSelf.lock(); lControl && *lControl)
      (*lControl)->WorkItemEnded();
  };
  // Called last, so that the handler can override the settings copied above.
  if (OnNewWorkItem)
    OnNewWorkItem(*lItem);
  return Ref<TTreemapWorkItem>(lItem);
}

void TTreemapChart::StartWorkItem()
{
  // Cleared even when nothing can be started, so a control without callbacks or size does not try
  // again at each paint, but after the next MarkStale.
  fFlags.Exclude(tmfCacheInvalid);
  if (!OnGetChildCount || !OnGetChildData || width() <= 0 || height() <= 0)
    return;
  // During a scan one item runs at a time and further requests collapse into one flag: three
  // requests while an item is in flight lead to a single start from WorkItemEnded.
  if (fScanRunning && fItemsInFlight > 0) {
    fQueuedRequest = true;
    return;
  }
  // Must precede CreateWorkItem, which stamps the item with Latest: going from 4 to 5, the new
  // item carries 5 and an item stamped 4 is outdated.
  ++fTimes->Latest;
  Ref<TTreemapWorkItem> lItem = CreateWorkItem();
  // The first request after an idle period runs to its end; later ones may be superseded.
  if (fFlags.Contains(tmfTerminateOutdatedWorker)) {
    TTreemapFlags lFlags = lItem->Flags();
    lFlags.Include(tmfTerminateOutdatedWorker);
    lItem->SetFlags(lFlags);
  }
  // Set after the item was made, so the first one goes without the flag and the next ones carry
  // it. WorkItemDone clears it again when an item without the flag completes.
  fFlags.Include(tmfTerminateOutdatedWorker);
  ++fItemsInFlight;
  if (fFlags.Contains(tmfPaintConcurrent))
    TWorkerPool::GlobalInstance()->AddWorkItem(Ref<IWorkItem>(lItem), TPriority::Normal);
  else {
    lItem->SetFireOnWorkDoneSynchronized(false);
    lItem->DoWork();
    // A cancelled item keeps its status, by which WorkItemDone recognises and drops it.
    if (lItem->GetStatus() != TTaskStatus::Canceled)
      lItem->SetStatus(TTaskStatus::Completed);
    lItem->Finished();
  }
}

// Runs once an item is gone, cancelled ones included, which keeps the count right. The deferred
// request starts before the signal, so a new item may already be in flight when RequestEnded is
// received.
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

void TTreemapChart::WorkItemDone(const Ref<IWorkItem>& pWorkItem)
{
  Ref<ITreeMapWorkItem> lItem = Supports<ITreeMapWorkItem>(pWorkItem);
  if (!lItem)
    return;
  // Done before the checks below, so the flag is cleared even if this picture is discarded.
  if (!lItem->Flags().Contains(tmfTerminateOutdatedWorker))
    fFlags.Exclude(tmfTerminateOutdatedWorker);
  if (pWorkItem->GetStatus() == TTaskStatus::Canceled || fToken.IsCancellationRequested())
    return;
  const int64_t lTime = lItem->LogicalTime();
  int64_t lCurrent = fTimes->Current.load();
  // Raises Current to this item's time unless a newer picture got there first; a failed exchange
  // reloads lCurrent. With Current 3, item 5 swaps and lCurrent stays 3, so it is accepted; item 4
  // arriving later reads 5 and is terminated.
  while (lCurrent < lTime && !fTimes->Current.compare_exchange_weak(lCurrent, lTime)) {
  }
  if (lCurrent >= lTime) {
    pWorkItem->Terminate();
    return;
  }
  ForgetCells();
  fCachedRoot = lItem->TakeCachedElementsRoot();
  fHasCachedRoot = true;
  // The root has already been moved out here, so the handler finds an empty tree in the item.
  if (OnWorkItemDone)
    OnWorkItemDone(*lItem);
  fMapRect = lItem->ClientRect();
  fMapImage = lItem->ClientBitmap();
  fHoverRect = QRect();
  update();
  Q_EMIT PictureTaken();
}

THintData TTreemapChart::HitTest(QPoint pPoint) const
{
  THintData lHint;
  lHint.Initialize();
  lHint.TreemapItem.ID = cNoTreemapElement;
  if (!fHasCachedRoot || !fMapRect.contains(pPoint))
    return lHint;
  Ref<TTreemapWorkItem> lItem = Make<TTreemapWorkItem>();
  TTreemapFlags lFlags = fFlags;
  // This item has no logical time or counters to compare, and tmfExporting makes CheckCanceled
  // skip that comparison.
  lFlags.Include(tmfExporting);
  lItem->SetFlags(lFlags);
  lItem->SetPaintAlgorithm(fPaintAlgorithm);
  lItem->SetPadding(fPadding);
  lItem->SetLayerDependentPadding(fLayerDependentPadding);
  lItem->SetBorder(fBorder);
  lItem->SetClientRect(fMapRect);
  lItem->SetZoomRect(fMapRect);
  QRect lSearch = fMapRect;
  if (fFlags.Contains(tmfParents)) {
    // With paddings 3 and 6 at 96 ppi the area shrinks by 9 on each side, so a 400 x 300 map is
    // searched in 382 x 282.
    const int lPadding = lItem->ScaleToCanvas(fPadding + fLayerDependentPadding);
    // no images: no header above the root's children
    lSearch = TTreemapRect::FromQRect(lSearch).Shrunk(lPadding).ToQRect();
  }
  lHint.TreemapItem = fCachedRoot.Data;
  lItem->CalculateHint(fCachedRoot, lSearch, pPoint, lHint);
  if (lHint.HierarchyRects.isEmpty())
    lHint.HierarchyRects.append(lSearch);
  return lHint;
}

void TTreemapChart::TrackHover(QPoint pPoint)
{
  const THintData lHint = HitTest(pPoint);
  // Layer 0 is the root, which gets no frame; otherwise the last rectangle is outlined.
  const QRect lRect = lHint.HierarchyRects.isEmpty() || lHint.Layer == 0 ? QRect() : lHint.HierarchyRects.last();
  if (lRect == fHoverRect)
    return;
  fHoverRect = lRect;
  update();
}

void TTreemapChart::paintEvent(QPaintEvent*)
{
  // queued on the pool, or (without tmfPaintConcurrent) rendered here before the blit
  if (CacheInvalid())
    StartWorkItem();
  QPainter lPainter(this);
  // only what the picture leaves uncovered gets the background
  const QRegion lUncovered = QRegion(rect()) - QRect(fMapRect.topLeft(), fMapImage.size());
  for (const QRect& lPart : lUncovered)
    lPainter.fillRect(lPart, palette().color(QPalette::Window));
  if (!fMapImage.isNull())
    lPainter.drawImage(fMapRect.topLeft(), fMapImage);
  if (!fHoverRect.isEmpty()) {
    lPainter.setBrush(Qt::NoBrush);
    lPainter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    // Inset by one, the two pixel pen stays inside the cell: for pixels 10 to 29 it covers 10, 11,
    // 28 and 29.
    lPainter.drawRect(fHoverRect.adjusted(1, 1, -1, -1));
  }
}

void TTreemapChart::resizeEvent(QResizeEvent* pEvent)
{
  QWidget::resizeEvent(pEvent);
  // The direct start clears the stale flag, so the paint requested here shows the old picture
  // without starting a second item.
  MarkStale();
  // A resize supersedes what is being laid out for the old size at once.
  StartWorkItem();
}

void TTreemapChart::mouseMoveEvent(QMouseEvent* pEvent)
{
  TrackHover(pEvent->position().toPoint());
  QWidget::mouseMoveEvent(pEvent);
}

void TTreemapChart::leaveEvent(QEvent* pEvent)
{
  if (!fHoverRect.isEmpty()) {
    fHoverRect = QRect();
    update();
  }
  QWidget::leaveEvent(pEvent);
}

namespace {
void CollectTreemapCells(const TSortArrayElement& pElement, const QString& pPath, QList<TTreemapChart::TCell>& pCells)
{
  for (const TSortArrayElement& lChild : pElement.Children) {
    const TTreemapRect lRect = TTreemapRect::OfElement(lChild);
    // Skipping an empty element also skips its whole subtree. The root itself is no cell, so paths
    // begin with its children's captions.
    if (lRect.IsEmpty())
      continue;
    const QString lPath =
        pPath.isEmpty() ? lChild.Data.Caption : pPath + cTreemapHintPathDelimiter + lChild.Data.Caption;
    pCells.append({lPath, lChild.Data.Value, lRect.ToQRect()});
    CollectTreemapCells(lChild, lPath, pCells);
  }
}
} // namespace

const QList<TTreemapChart::TCell>& TTreemapChart::Cells() const
{
  // Built on first use after a change. The id list is sized along with the cells, and the returned
  // reference holds its contents until ForgetCells.
  if (!fCellsValid) {
    fCells.clear();
    if (fHasCachedRoot)
      CollectTreemapCells(fCachedRoot, QString(), fCells);
    fCellsValid = true;
    fAccessibleCells = QList<QAccessible::Id>(fCells.size(), 0);
  }
  return fCells;
}

// The interfaces are deleted while their ids are still known. The focus goes too, since the same
// index would mean another cell in the next layout.
void TTreemapChart::ForgetCells()
{
  for (const QAccessible::Id lId : std::as_const(fAccessibleCells))
    if (lId != 0)
      QAccessible::deleteAccessibleInterface(lId);
  fAccessibleCells.clear();
  fCells.clear();
  fCellsValid = false;
  fFocusedCell = -1;
}

void TTreemapChart::SetFocusedCell(int pIndex)
{
  const QList<TCell>& lCells = Cells();
  if (pIndex < 0 || pIndex >= lCells.size() || pIndex == fFocusedCell)
    return;
  fFocusedCell = pIndex;
  // The keyboard's cell uses the hover frame, so mouse movement can replace the frame while
  // fFocusedCell stays.
  fHoverRect = lCells[pIndex].Rect;
  update();
  if (QAccessible::isActive() && hasFocus()) {
    QAccessibleEvent lEvent(this, QAccessible::Focus);
    lEvent.setChild(pIndex);
    QAccessible::updateAccessibility(&lEvent);
  }
}

void TTreemapChart::keyPressEvent(QKeyEvent* pEvent)
{
  const int lCount = static_cast<int>(Cells().size());
  // With no cell focused (-1), either direction selects cell 0: left gives max(-2, 0). Both ends
  // clamp, so with 5 cells right on cell 4 stays there. Other keys go to QWidget, which lets the
  // parent have them.
  switch (pEvent->key()) {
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
