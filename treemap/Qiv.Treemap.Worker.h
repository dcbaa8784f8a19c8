// One request of the treemap: the work item pulls the element tree from its data provider
// through callbacks, lays it out level by level as a squarified treemap, paints it into its
// own pictures (QImage, never widgets or pixmaps) and keeps the laid-out tree, on which later
// hit tests walk without fetching data again.
//
// Threads: DoWork runs on a pool thread (or on the caller's for exports and hit tests); the
// data callbacks are called on that thread. A newer request makes an older item stop at its
// next check (CheckCanceled: before each level and each fetched element), compared by
// LogicalTime against the counters OnGetCurrentLogicalTime reports. A cancelled item reports
// no completion, so only the newest picture reaches the control. Configure the item before it
// is queued; afterwards the pictures and the laid-out tree belong to it until it completes.
#pragma once

#include "core/persistence/Qiv.GraphicsUtils.h"
#include "core/threading/Qiv.Threading.h"
#include "treemap/Qiv.Treemap.Types.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QPair>
#include <mutex>

class ITreeMapWorkItem;

// The delimiter between the captions of a hint path (and of a cell's accessible name).
inline constexpr QChar cTreemapHintPathDelimiter = u'/';
// A picture of pSize at pPPI pixels per inch, as the work items paint and measure on.
QImage TreemapCanvasImage(QSize pSize, int pPPI);

// The icons of the cells: pictures of one size, each under a key of its owner's (an
// extension, a kind of cell). Added on the main thread, read by the work items on theirs;
// an icon once added stays, so an index handed out stays valid.
class TTreemapImageList : public TInterfacedObject
{
public:
  explicit TTreemapImageList(QSize pSize)
      : fSize(pSize)
  {
  }
  QSize Size() const { return fSize; }
  // The index of pKey's icon; -1 when there is none.
  int IndexOf(const QString& pKey) const;
  // Adds pImage (scaled to Size) under pKey, or finds the icon already there; its index.
  int Add(const QString& pKey, const QImage& pImage);
  // The icon at pIndex; a null image outside the list.
  QImage Image(int pIndex) const;
  int Count() const;

private:
  const QSize fSize;
  mutable std::mutex fLock;
  QList<QImage> fImages;
  QHash<QString, int> fIndexes;
};
class TTreemapPainter;
struct TTreemapCushionSurface;

// A rectangle as the layout computes it: Right and Bottom are exclusive, so the width is
// Right - Left. Turned into a QRect only at the edges of the treemap.
struct TTreemapRect
{
  int Left = 0, Top = 0, Right = 0, Bottom = 0;

  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  bool Contains(QPoint pPoint) const
  {
    return pPoint.x() >= Left && pPoint.x() < Right && pPoint.y() >= Top && pPoint.y() < Bottom;
  }
  bool Intersects(const TTreemapRect& pOther) const
  {
    return Left < pOther.Right && pOther.Left < Right && Top < pOther.Bottom && pOther.Top < Bottom;
  }
  QRect ToQRect() const { return QRect(Left, Top, Width(), Height()); }
  static TTreemapRect FromQRect(const QRect& pRect)
  {
    return {pRect.left(), pRect.top(), pRect.left() + pRect.width(), pRect.top() + pRect.height()};
  }
  // The accepted rectangle of a laid-out element, each edge rounded half to even; a value
  // that is no finite number counts as 0.
  static TTreemapRect OfElement(const TSortArrayElement& pElement);
  // Shrunk by pBy on every side; a side pair that crosses meets in its middle.
  TTreemapRect Shrunk(int pBy) const;
};

// The data provider's callbacks, called on the thread that runs the item.
using TTreemapGetChildCountEvent =
    std::function<void(TTreemapElementID pParentID, ITreeMapWorkItem& pWorkItem, int& pChildCount)>;
using TTreemapGetChildDataEvent =
    std::function<void(TTreemapElementID pParentID, int pIndex, TTreemapElementID pPreviousElementID,
                       ITreeMapWorkItem& pWorkItem, TTreemapItem& pData)>;
// The control's latest request counter and the logical time of the picture it shows.
using TTreemapOnGetCurrentLogicalTime = std::function<void(int64_t& pLatestLogicalTime, int64_t& pCurrentLogicalTime)>;
using TTreemapCheckHighlightEvent = std::function<bool(const TSortArrayElement& pElement)>;
// The icon of an item: an index into the item's image list, or a negative value for none;
// pImageIndex comes in as 0.
using TTreemapGetImageIndexEvent =
    std::function<void(const TTreemapItem& pItem, ITreeMapWorkItem& pWorkItem, int& pImageIndex)>;

// What the control reads of a finished (or synchronously run) item. The readers are
// queries; only the take-over of the laid-out root changes the item.
class ITreeMapWorkItem : public virtual IWorkItem
{
public:
  virtual QPoint ScrollOffset() const = 0;
  virtual int DeepestLayer() const = 0;
  virtual int CanvasPPI() const = 0;
  // A copy of the laid-out root.
  virtual TSortArrayElement CachedElementsRoot() const = 0;
  // The laid-out root moved out (the item keeps an empty one): the control's take-over of a
  // finished item, which would otherwise copy every laid-out element on the main thread.
  virtual TSortArrayElement TakeCachedElementsRoot() = 0;
  virtual QImage ClientBitmap() const = 0;
  virtual QImage LegendBitmap() const = 0;
  virtual int64_t LogicalTime() const = 0;
  virtual QRect ZoomRect() const = 0;
  virtual QRect LegendRect() const = 0;
  virtual QRect ClientRect() const = 0;
  virtual TTreemapFlags Flags() const = 0;
};

class TTreemapWorkItem : public TBasicWorkItem, public virtual ITreeMapWorkItem
{
public:
  explicit TTreemapWorkItem(Ref<ICancellationIndicator> pCancellationToken = nullptr);

  // ITreeMapWorkItem
  QPoint ScrollOffset() const override { return fScrollOffset; }
  int DeepestLayer() const override { return fDeepestLayer; }
  int CanvasPPI() const override { return fCanvasPPI; }
  TSortArrayElement CachedElementsRoot() const override { return fRoot; }
  TSortArrayElement TakeCachedElementsRoot() override { return std::move(fRoot); }
  QImage ClientBitmap() const override { return fClientBitmap; }
  QImage LegendBitmap() const override { return fLegendBitmap; }
  int64_t LogicalTime() const override { return fLogicalTime; }
  QRect ZoomRect() const override { return fZoomRect.ToQRect(); }
  QRect LegendRect() const override { return fLegendRect.ToQRect(); }
  QRect ClientRect() const override { return fClientRect.ToQRect(); }
  TTreemapFlags Flags() const override { return fFlags; }

  // Renders the map and the legend; see the header comment. An error cancels the item and
  // passes on.
  void DoWork() override;
  // The hit test on a laid-out tree (pCachedElements), without fetching data: fills
  // pHintData with the element under pPoint inside pSearchRect. The caller has stored the
  // root's item in pHintData.
  void CalculateHint(const TSortArrayElement& pCachedElements, const QRect& pSearchRect, QPoint pPoint,
                     THintData& pHintData);
  // Whether the item should stop: waits out a pause, then compares LogicalTime with the
  // control's counters (unless tmfExporting) and terminates itself when it is outdated.
  bool CheckCanceled();

  // The request; set before the item runs.
  void SetLogicalTime(int64_t pValue) { fLogicalTime = pValue; }
  void SetFlags(TTreemapFlags pValue)
  {
    fFlags = pValue;
    fHeaderHeight = -1;
  }
  void SetScrollOffset(QPoint pValue) { fScrollOffset = pValue; }
  void SetZoomRect(const QRect& pValue) { fZoomRect = TTreemapRect::FromQRect(pValue); }
  void SetClientRect(const QRect& pValue) { fClientRect = TTreemapRect::FromQRect(pValue); }
  void SetLegendRect(const QRect& pValue) { fLegendRect = TTreemapRect::FromQRect(pValue); }
  // Replaces the level colours (read cyclically; the list must not be empty).
  void SetColors(const QList<TColor>& pColors) { fColors->Assign(pColors); }
  void SetPaintAlgorithm(TPaintAlgorithm pValue) { fPaintAlgorithm = pValue; }
  void SetPadding(int pValue) { fPadding = pValue; }
  void SetLayerDependentPadding(int pValue) { fLayerDependentPadding = pValue; }
  void SetCaptionPadding(int pValue) { fCaptionPadding = pValue; }
  void SetBorder(int pValue) { fBorder = pValue; }
  void SetBevelWidth(int pValue) { fBevelWidth = pValue; }
  void SetMinimumSize(int64_t pValue) { fMinimumSize = pValue; }
  void SetMinimumEdgeSize(int64_t pValue) { fMinimumEdgeSize = pValue; }
  void SetTextMode(TTextMode pValue) { fTextMode = pValue; }
  // Percent, 0 to 100.
  void SetCushionHeight(int pValue) { fCushionHeight = pValue; }
  void SetCushionScale(int pValue) { fCushionScale = pValue; }
  // Shared with the control, which must not change it while the item runs.
  void SetPhongShading(Ref<TPhongProperties> pValue) { fPhong = std::move(pValue); }
  // The caption font, copied from the control.
  void SetFont(const QFont& pValue)
  {
    fFont = pValue;
    fHeaderHeight = -1;
  }
  void SetCaptionRest(const QString& pValue) { fCaptionRest = pValue; }
  void SetLegendBackgroundColor(TColor pValue) { fLegendBackgroundColor = pValue; }
  // The outline of the legend strip; the control gives its palette's text colour, which
  // stands out on the legend background in light and dark styles alike.
  void SetLegendFrameColor(TColor pValue) { fLegendFrameColor = pValue; }
  // The resolution the item lays out, paints and hit-tests at (pixels per inch, 96 unless
  // set): its pictures are made at it, so that a hit test given the same value finds the
  // rectangles the painting drew.
  void SetCanvasPPI(int pValue)
  {
    fCanvasPPI = pValue > 0 ? pValue : 96;
    fHeaderHeight = -1;
  }
  // The legend's entries (colour, text); empty: one entry per level drawn.
  void SetLegendContent(const QList<QPair<TColor, QString>>& pValue) { fLegendContent = pValue; }
  // A layout without painting: the laid-out tree only (hit tests, measurements).
  void SetPaintingEnabled(bool pValue) { fPaintingEnabled = pValue; }
  // The laid-out tree to start from; also marks it as fetched (the root is not asked for).
  void SetCachedElementsRoot(const TSortArrayElement& pRoot);
  // What the data provider keeps with this request (its own snapshot of what the callbacks
  // read); set before the item is queued, read by the callbacks on the item's thread.
  void SetProviderData(Ref<IInterface> pValue) { fProviderData = std::move(pValue); }
  const Ref<IInterface>& ProviderData() const { return fProviderData; }

  TTreemapGetChildCountEvent OnGetChildCount;
  TTreemapGetChildDataEvent OnGetChildData;
  TTreemapOnGetCurrentLogicalTime OnGetCurrentLogicalTime;
  TTreemapCheckHighlightEvent OnCheckHighlight;
  TTreemapGetImageIndexEvent OnGetImageIndex;
  // The icons drawn before the captions of the flat modes; nil: no icons.
  void SetImages(Ref<TTreemapImageList> pValue)
  {
    fImages = std::move(pValue);
    fHeaderHeight = -1;
  }
  const Ref<TTreemapImageList>& Images() const { return fImages; }
  // The icon of pItem: OnGetImageIndex's answer when it and the images are set, else -1.
  int GetImageIndex(const TTreemapItem& pItem) const;

  // Pixels of the canvas for pValue pixels at 96 dpi (half to even).
  int ScaleToCanvas(double pValue) const;
  // The strip above a nested element's children for its caption; 0 without non-leaf captions.
  int CaptionHeaderHeight() const;
  // The size test every element passes before it is laid out, painted or hit.
  bool IsLargeEnough(const TTreemapRect& pRect) const;

protected:
  // The level's children laid out in pRect, then each large enough child's own level.
  virtual void LayoutLevel(TSortArrayElement& pElement, TTreemapRect pRect, int pLevel);
  // Called for each laid-out level with its children before they are descended into; the
  // painting hooks in here.
  virtual void PaintChildren(int pLevel, TSortArray& pChildren);
  // Called before the legend is painted; fills the legend content where a subclass has one.
  virtual void PrepareLegendContent() {}

private:
  friend class TTreemapPainter;

  void PaintTreemap(const TTreemapRect& pRect);
  TTreemapRect VisibleWindow() const;
  void PaintElement(const TTreemapRect& pRect, const TTreemapItem& pItem, int pLevel, bool pFrameOnly);
  void FetchChildren(TTreemapElementID pParentID, int pColorLevel, int pCount, TSortArray& pChildren);
  void SquarifyLevel(TSortArray& pChildren, size_t pCount, const TTreemapRect& pRect, const TTreemapRect& pOuter);
  // pRect less the padding and, for an element with children (pNested), the caption header.
  TTreemapRect ApplyPaddingAndHeader(TTreemapRect pRect, int pTotalPadding, bool pNested) const;

  bool GetChildCount(TTreemapElementID pParentID, int& pCount);
  bool GetChildData(TTreemapElementID pParentID, int pIndex, TTreemapElementID pPrevious, TTreemapItem& pItem);
  void HitTestLevel(const TSortArrayElement& pElement, TTreemapRect pRect, int pLevel, QPoint pPoint, THintData& pHint);
  bool HitTestChildren(int pLevel, const TSortArrayElement& pParent, const TSortArray& pChildren, QPoint pPoint,
                       THintData& pHint);
  bool CheckHighlight(const TSortArrayElement& pElement) const;

  int64_t fLogicalTime = 0;
  TTreemapFlags fFlags;
  QPoint fScrollOffset;
  TTreemapRect fZoomRect, fClientRect, fLegendRect;
  QImage fClientBitmap, fLegendBitmap;
  TSortArrayElement fRoot;
  bool fRootFetched = false;
  int fCanvasPPI = 96;
  int fDeepestLayer = 0;
  Ref<TQivColorList> fColors = Make<TQivColorList>();
  TPaintAlgorithm fPaintAlgorithm = paBevelStyle;
  int fPadding = 3;
  int fLayerDependentPadding = 6;
  int fCaptionPadding = 0;
  int fBorder = 1;
  int fBevelWidth = 1;
  int64_t fMinimumSize = 1;
  int64_t fMinimumEdgeSize = 0;
  bool fPaintingEnabled = true;
  TTextMode fTextMode = tmCutOff;
  int fCushionHeight = 50;
  int fCushionScale = 95;
  Ref<TPhongProperties> fPhong = Make<TPhongProperties>();
  QFont fFont;
  mutable int fHeaderHeight = -1;
  QString fCaptionRest;
  TColor fLegendBackgroundColor = 0xFFFFFF;
  TColor fLegendFrameColor = 0;
  QList<QPair<TColor, QString>> fLegendContent;
  Ref<IInterface> fProviderData;
  Ref<TTreemapImageList> fImages;
  // Set while DoWork paints: the painter over the client picture, and the root's cushion.
  TTreemapPainter* fPainter = nullptr;
  TTreemapCushionSurface* fRootSurface = nullptr;
};
