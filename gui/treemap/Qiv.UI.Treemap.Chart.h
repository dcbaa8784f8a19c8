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

#include "gui/foundation/Qiv.UI.Accessibility.h"
#include "treemap/Qiv.Treemap.Control.Interfaces.h"
#include "treemap/Qiv.Treemap.Export.h"
#include "treemap/Qiv.Treemap.Worker.h"

#include <QDropEvent>
#include <QFontMetrics>
#include <QImage>
#include <QMimeData>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <memory>

class TTreemapChart : public QWidget, public ITreemapControl
{
  Q_OBJECT

public:
  explicit TTreemapChart(QWidget* pParent = nullptr);
  ~TTreemapChart() override;

  // As ITreemapSchemeable gives them; the presenter forwards its own to these.
  void SetColorScheme(TTreemapColorScheme pScheme) override;
  bool IsSchemeActive(TTreemapColorScheme pScheme) const override;

  // The owner's data callbacks; without both no picture is produced and the old one stays.
  TTreemapGetChildCountEvent OnGetChildCount;
  TTreemapGetChildDataEvent OnGetChildData;
  // The icons of the flat modes' captions and the owner's choice among them (on the work
  // items' threads); without both no icons are drawn.
  TTreemapGetImageIndexEvent OnGetImageIndex;
  const Ref<TTreemapImageList>& Images() const { return fImages; }
  void SetImages(Ref<TTreemapImageList> pValue) override;
  // Called on the main thread with each configured item before it is queued.
  std::function<void(TTreemapWorkItem& pWorkItem)> OnNewWorkItem;
  // Called on the main thread when a picture has been taken over; the item's laid-out tree has
  // moved to the control by then (CachedElementsRoot).
  std::function<void(ITreeMapWorkItem& pWorkItem)> OnWorkItemDone;

  TPaintAlgorithm PaintAlgorithm() const override { return fPaintAlgorithm; }
  void SetPaintAlgorithm(TPaintAlgorithm pValue) override;
  // How captions that do not fit are treated; tmShowPossible elides them at a word.
  TTextMode TextMode() const { return fTextMode; }
  void SetTextMode(TTextMode pValue);
  int Padding() const { return fPadding; }
  void SetPadding(int pValue) override;
  TTreemapFlags Flags() const override { return fFlags; }
  // Flags that describe the request (not the control's state bits); marks the picture stale.
  void SetFlag(TTreemapFlag pFlag, bool pValue) override;

  // The picture is stale: the next paint starts a new request.
  void MarkStale() override;
  bool CacheInvalid() const { return fFlags.Contains(tmfCacheInvalid); }
  // Starts a request now (as the next paint would); for owners that do not wait for a paint.
  void Render();
  // The owner's data changed: running items stop, the laid-out tree is dropped.
  void RequestNewToken() override;

  // The treemap presenter's contract while the shown root is scanned.
  void SetScanRunning(bool pValue);
  bool ScanRunning() const { return fScanRunning; }

  int64_t LatestLogicalTime() const { return fTimes->Latest.load(); }
  int64_t CurrentLogicalTime() const { return fTimes->Current.load(); }
  // Items queued on the pool whose DoWork has not ended yet.
  int ItemsInFlight() const { return fItemsInFlight; }
  // A request waiting for the item in flight (only while a scan runs).
  bool HasQueuedRequest() const { return fQueuedRequest; }

  // The legend strip below the map (tmfLegend): its entries are the items' legend content,
  // else one per level drawn.
  bool Legend() const { return fFlags.Contains(tmfLegend); }
  void SetLegend(bool pValue) { SetFlag(tmfLegend, pValue); }

  // The rectangles of the map, of the map in zoomed coordinates and of the legend strip for a
  // control of pSize (the map fills what the legend leaves; empty legend without tmfLegend).
  struct TRects
  {
    QRect Zoom, Map, Legend;
  };
  TRects CalculateRects(QSize pSize) const;

  // Zoom in percent; 100 shows the whole map. Values of 99 or less, and those whose zoomed
  // area would reach 2147483647 pixels, are refused (false; also false when unchanged). The
  // scroll bars keep the point under the pointer (else the map's centre) in place.
  int ZoomFactor() const override { return fZoomFactor; }
  bool SetZoomFactor(int pValue) override;
  // Called after ZoomFactor has changed.
  std::function<void()> OnZoom;
  // Moves each visible scroll bar by the delta, within its range; a change marks the picture
  // stale.
  void ScrollBy(int pDeltaX, int pDeltaY);
  // The visible window's offset in the zoomed map (the scroll bars' positions; (0, 0) at 100).
  QPoint ScrollOffset() const;
  QScrollBar* HorizontalScrollBar() const { return fHorizontalBar; }
  QScrollBar* VerticalScrollBar() const { return fVerticalBar; }

  // The hint of the element under pPoint: OnGetHint's text, else OnGetHintExt's, else its
  // name, path and size; empty where there is no element. Shown as the tooltip once the
  // pointer has rested on one element for a second (while tmfShowHint is set).
  QString HintText(QPoint pPoint) const;
  // The tooltip of a hint text: its characters as they are (a name may hold "<" or "&"),
  // blanks and line breaks kept, never read as markup.
  static QString HintRichText(const QString& pHintText);
  std::function<void(TTreemapElementID pElementID, QString& pHintText)> OnGetHint;
  std::function<void(TTreemapElementID pElementID, TTreemapElementID pParentID, int pIndex, QString& pHintText)>
      OnGetHintExt;

  // The picture shown and the laid-out tree it was painted from.
  QImage MapImage() const override { return fMapImage; }
  QImage LegendImage() const { return fLegendImage; }
  QRect MapRect() const { return fMapRect; }
  QRect LegendRect() const { return fLegendRect; }
  const TSortArrayElement& CachedElementsRoot() const { return fCachedRoot; }
  // The hit test on the shown picture's laid-out tree; nothing (ID cNoTreemapElement) while
  // the picture is stale or no picture is shown.
  THintData HitTest(QPoint pPoint) const override;
  // The rectangle framed as the element under the pointer; empty when none.
  QRect HoverRect() const { return fHoverRect; }
  // The completion step (main thread): takes pWorkItem's picture over when it is newer than
  // the shown one. The pool's queued completion calls it.
  void WorkItemDone(const Ref<IWorkItem>& pWorkItem);
  // Moves the hover frame to the element under pPoint (mouse moves call it).
  void TrackHover(QPoint pPoint);

  // Writes the picture, rendered again at pExportWidth x pExportHeight (a negative side: the
  // shown one), to pPath: JPEG (quality 100, pTitle as its title) for ".jpg" and ".jpeg", PNG
  // for ".png", GIF for ".gif" where a GIF writer exists (else the name is refused), a bitmap
  // for any other extension (compared ignoring case). OnBeforeSave may change the path or
  // veto; an empty path writes nothing. Any thread: the item is made on the main thread, and
  // rendered and written on the calling one. Raises ETreemapPictureError or EOSError.
  void SaveToFile(const QString& pPath, int pExportWidth = -1, int pExportHeight = -1,
                  const QString& pTitle = QString()) override;
  std::function<void(QString& pFilePath, bool& pDoSave)> OnBeforeSave;
  // Puts the shown picture on the clipboard, with the legend strip below the map when it is
  // shown. Main thread.
  void CopyToClipboardBitmap() const override;

  // ---- ITreemapControl: the callbacks above set through the contract, and the widget's font,
  // resolution and size.
  void SetOnGetChildCount(TTreemapGetChildCountEvent pHandler) override { OnGetChildCount = std::move(pHandler); }
  void SetOnGetChildData(TTreemapGetChildDataEvent pHandler) override { OnGetChildData = std::move(pHandler); }
  void SetOnGetImageIndex(TTreemapGetImageIndexEvent pHandler) override { OnGetImageIndex = std::move(pHandler); }
  void SetOnNewWorkItem(std::function<void(TTreemapWorkItem& pWorkItem)> pHandler) override
  {
    OnNewWorkItem = std::move(pHandler);
  }
  void SetOnWorkItemDone(std::function<void(ITreeMapWorkItem& pWorkItem)> pHandler) override
  {
    OnWorkItemDone = std::move(pHandler);
  }
  void SetOnGetHintExt(
      std::function<void(TTreemapElementID pElementID, TTreemapElementID pParentID, int pIndex, QString& pHintText)>
          pHandler) override
  {
    OnGetHintExt = std::move(pHandler);
  }
  void SetOnCreateDataObject(
      std::function<std::unique_ptr<QMimeData>(TTreemapElementID pElementID, TTreemapElementID pParentID, int pIndex)>
          pHandler) override
  {
    OnCreateDataObject = std::move(pHandler);
  }
  void SetOnDragStarting(std::function<void(const THintData& pDragged)> pHandler) override
  {
    OnDragStarting = std::move(pHandler);
  }
  QFont GetFont() const override { return font(); }
  void SetFont(const QFont& pFont) override { setFont(pFont); }
  int GetLogicalDpiY() const override { return logicalDpiY(); }
  QSize GetSize() const override { return size(); }

  // ---- drag and drop (tmfOLEDragDrop). A drag of the element pressed on starts once the
  // pointer has moved beyond the drag distance with a button down; OnCreateDataObject gives
  // its data, and without data no drag starts until the next press. Drops over the control
  // go to OnDragOver and OnDrop with the element under the pointer (ID cNoTreemapElement on
  // the legend strip); no hint is shown while something is dragged over.
  bool OLEDragDrop() const { return fFlags.Contains(tmfOLEDragDrop); }
  void SetOLEDragDrop(bool pValue);
  std::function<std::unique_ptr<QMimeData>(TTreemapElementID pElementID, TTreemapElementID pParentID, int pIndex)>
      OnCreateDataObject;
  // Answers whether a drop here is accepted; pAction comes in as the proposed action and
  // goes out as the one to take.
  std::function<bool(const QMimeData& pData, const THintData& pTarget, const QDragMoveEvent& pEvent,
                     Qt::DropAction& pAction)>
      OnDragOver;
  // The action performed; Qt::IgnoreAction when nothing was dropped.
  std::function<Qt::DropAction(const QMimeData& pData, const THintData& pTarget, const QDropEvent& pEvent)> OnDrop;
  std::function<void()> OnDragLeave;
  // Called on the main thread around the window system's drag loop of a drag from the map:
  // with the dragged element before, with nothing (ID cNoTreemapElement) after.
  std::function<void(const THintData& pDragged)> OnDragStarting;
  // The picture of the element at pPoint for the drag cursor: its part of the shown map,
  // at most 200 pixels on its longer side; null outside the map.
  QImage DragImage(QPoint pPoint) const;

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
  TPaintedCellIds& AccessibleCells() const { return fAccessibleCells; }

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
  void keyReleaseEvent(QKeyEvent* pEvent) override;
  void mousePressEvent(QMouseEvent* pEvent) override;
  void mouseReleaseEvent(QMouseEvent* pEvent) override;
  void wheelEvent(QWheelEvent* pEvent) override;
  void dragEnterEvent(QDragEnterEvent* pEvent) override;
  void dragMoveEvent(QDragMoveEvent* pEvent) override;
  void dragLeaveEvent(QDragLeaveEvent* pEvent) override;
  void dropEvent(QDropEvent* pEvent) override;
  bool event(QEvent* pEvent) override;

private:
  void StartWorkItem();
  Ref<TTreemapWorkItem> CreateWorkItem();
  // The control's values and data callbacks, as every item of it gets them.
  void ConfigureWorkItem(TTreemapWorkItem& pItem) const;
  void WorkItemEnded();
  void Dispose();
  void ForgetCells();
  // Shows or hides the bars for the zoom and sets their ranges; pOldZoom is the zoomed map's
  // size before the change.
  void UpdateScrollBars(QSize pOldZoom);
  void PlaceScrollBars();
  bool ZoomedIn() const { return fZoomFactor > 100; }
  void UpdateHint(QPoint pPoint);
  void EndPanning();
  // Runs the drag of the element at pPoint (the press point).
  void StartDrag(QPoint pPoint);
  void EndDragOver();

  TTreemapFlags fFlags;
  TPaintAlgorithm fPaintAlgorithm = paBevelStyle;
  TTextMode fTextMode = tmShowPossible;
  int fPadding = 3;
  int fLayerDependentPadding = 6;
  int fBorder = 1;
  QList<TColor> fColors2D, fColors3D;
  Ref<TPhongProperties> fPhong = Make<TPhongProperties>();
  Ref<TTreemapImageList> fImages;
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
  QImage fMapImage, fLegendImage;
  QRect fMapRect, fLegendRect;
  // The zoomed map and the visible window's offset in it of the picture shown.
  QRect fZoomRectShown;
  QPoint fShownScrollOffset;
  TSortArrayElement fCachedRoot;
  bool fHasCachedRoot = false;
  QRect fHoverRect;
  // Where the hover frame is not drawn: the parent's caption strip above the framed cell.
  QRect fHoverKeepOut;
  int fZoomFactor = 100;
  QScrollBar* fHorizontalBar = nullptr;
  QScrollBar* fVerticalBar = nullptr;
  QPoint fLastMousePos;
  QPoint fMouseDownPos;
  bool fPanning = false;
  QString fHintText;
  QTimer* fHintTimer = nullptr;
  mutable QList<TCell> fCells;
  mutable bool fCellsValid = false;
  mutable TPaintedCellIds fAccessibleCells;
  int fFocusedCell = -1;
  // Shared with the work items' queued notices: cleared when the control goes.
  std::shared_ptr<TTreemapChart*> fSelf;
};
