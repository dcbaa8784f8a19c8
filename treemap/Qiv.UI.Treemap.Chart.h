// The treemap control: a widget that shows the picture its last finished work item rendered
// and draws the frame of the element under the pointer over it. It holds no data: the owner
// (the treemap presenter) answers the data callbacks, which the work items call on pool
// threads. Whenever the picture becomes stale (a resize, a changed setting, MarkStale) the
// next paint starts a work item on the process-wide pool; a newer request makes the older
// item stop at its next check (compared by logical time), and only a picture newer than the
// shown one is taken over.
//
// While a scan runs (SetScanRunning) at most one item is in flight and at most one request
// waits behind it: further requests only renew the waiting one, which starts with the
// newest logical time once the item in flight has ended.
//
// Threads: main thread only. Work items never see the widget: they get copies of its values
// and the callbacks, paint into QImages, and their completion comes back queued.
#pragma once

#include "treemap/Qiv.Treemap.Worker.h"

#include <QAccessible>
#include <QImage>
#include <QWidget>
#include <atomic>
#include <memory>

class TTreemapChart : public QWidget
{
  Q_OBJECT

public:
  explicit TTreemapChart(QWidget* pParent = nullptr);
  ~TTreemapChart() override;

  // As ITreemapSchemeable gives them; the presenter forwards its own to these.
  void SetColorScheme(TTreemapColorScheme pScheme);
  bool IsSchemeActive(TTreemapColorScheme pScheme) const;

  // The owner's data callbacks; without both no picture is produced and the old one stays.
  TTreemapGetChildCountEvent OnGetChildCount;
  TTreemapGetChildDataEvent OnGetChildData;
  // Called on the main thread with each configured item before it is queued.
  std::function<void(TTreemapWorkItem& pWorkItem)> OnNewWorkItem;
  // Called on the main thread when a picture has been taken over; the item's laid-out tree has
  // moved to the control by then (CachedElementsRoot).
  std::function<void(ITreeMapWorkItem& pWorkItem)> OnWorkItemDone;

  TPaintAlgorithm PaintAlgorithm() const { return fPaintAlgorithm; }
  void SetPaintAlgorithm(TPaintAlgorithm pValue);
  int Padding() const { return fPadding; }
  void SetPadding(int pValue);
  TTreemapFlags Flags() const { return fFlags; }
  // Flags that describe the request (not the control's state bits); marks the picture stale.
  void SetFlag(TTreemapFlag pFlag, bool pValue);

  // The picture is stale: the next paint starts a new request.
  void MarkStale();
  bool CacheInvalid() const { return fFlags.Contains(tmfCacheInvalid); }
  // Starts a request now (as the next paint would); for owners that do not wait for a paint.
  void Render();
  // The owner's data changed: running items stop, the laid-out tree is dropped.
  void RequestNewToken();

  // The treemap presenter's contract while the shown root is scanned.
  void SetScanRunning(bool pValue);
  bool ScanRunning() const { return fScanRunning; }

  int64_t LatestLogicalTime() const { return fTimes->Latest.load(); }
  int64_t CurrentLogicalTime() const { return fTimes->Current.load(); }
  // Items queued on the pool whose DoWork has not ended yet.
  int ItemsInFlight() const { return fItemsInFlight; }
  // A request waiting for the item in flight (only while a scan runs).
  bool HasQueuedRequest() const { return fQueuedRequest; }

  // The picture shown and the laid-out tree it was painted from.
  QImage MapImage() const { return fMapImage; }
  const TSortArrayElement& CachedElementsRoot() const { return fCachedRoot; }
  // The hit test on the shown picture's laid-out tree; nothing (ID cNoTreemapElement) while
  // the picture is stale or no picture is shown.
  THintData HitTest(QPoint pPoint) const;
  // The rectangle framed as the element under the pointer; empty when none.
  QRect HoverRect() const { return fHoverRect; }
  // The completion step (main thread): takes pWorkItem's picture over when it is newer than
  // the shown one. The pool's queued completion calls it.
  void WorkItemDone(const Ref<IWorkItem>& pWorkItem);
  // Moves the hover frame to the element under pPoint (mouse moves call it).
  void TrackHover(QPoint pPoint);

  // The laid-out cells of the shown picture, depth first (the root's children and below), as
  // a screen reader walks them; made when first asked after a picture was taken over.
  struct TCell
  {
    QString Path; // captions from below the root, joined with cTreemapHintPathDelimiter
    int64_t Size = 0;
    QRect Rect;
  };
  const QList<TCell>& Cells() const;
  // The cell the keyboard has moved to (-1: none); arrow keys move it in Cells' order.
  int FocusedCell() const { return fFocusedCell; }
  void SetFocusedCell(int pIndex);
  // The registered accessible interfaces of the cells (0 until a reader asks), kept by the
  // control's accessible interface and dropped with the picture.
  QList<QAccessible::Id>& AccessibleCells() const { return fAccessibleCells; }

Q_SIGNALS:
  // A picture has been taken over and is shown.
  void PictureTaken();
  // A work item's DoWork has ended (completed or cancelled); ItemsInFlight is updated.
  void RequestEnded();

protected:
  void paintEvent(QPaintEvent* pEvent) override;
  void resizeEvent(QResizeEvent* pEvent) override;
  void mouseMoveEvent(QMouseEvent* pEvent) override;
  void leaveEvent(QEvent* pEvent) override;
  void keyPressEvent(QKeyEvent* pEvent) override;

private:
  void StartWorkItem();
  Ref<TTreemapWorkItem> CreateWorkItem();
  void WorkItemEnded();
  void Dispose();
  void ForgetCells();

  TTreemapFlags fFlags;
  TPaintAlgorithm fPaintAlgorithm = paBevelStyle;
  int fPadding = 3;
  int fLayerDependentPadding = 6;
  int fBorder = 1;
  QList<TColor> fColors2D, fColors3D;
  Ref<TPhongProperties> fPhong = Make<TPhongProperties>();
  CancellationToken fToken;
  // The latest request and the picture shown; work items read both from their threads and
  // share them, so that an item still running after the control has gone reads valid ones.
  struct TLogicalTimes
  {
    std::atomic<int64_t> Latest{1};
    std::atomic<int64_t> Current{0};
  };
  std::shared_ptr<TLogicalTimes> fTimes = std::make_shared<TLogicalTimes>();
  bool fScanRunning = false;
  int fItemsInFlight = 0;
  bool fQueuedRequest = false;
  QImage fMapImage;
  QRect fMapRect;
  TSortArrayElement fCachedRoot;
  bool fHasCachedRoot = false;
  QRect fHoverRect;
  mutable QList<TCell> fCells;
  mutable bool fCellsValid = false;
  mutable QList<QAccessible::Id> fAccessibleCells;
  int fFocusedCell = -1;
  // Shared with the work items' queued notices: cleared when the control goes.
  std::shared_ptr<TTreemapChart*> fSelf;
};
