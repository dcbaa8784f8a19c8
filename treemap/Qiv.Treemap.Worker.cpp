/*
 * Lays out a treemap by the squarified method, paints it into pictures and answers hit tests on
 * the finished layout. DoWork makes the pictures, sets the painter and the root's cushion surface
 * while drawing lasts, and calls PaintTreemap, which places the root and starts LayoutLevel. That
 * recursion fetches a level's children, sorts them, gives them rectangles, paints them and then
 * enters those with children. Without a picture the same path computes rectangles and draws
 * nothing. The hit test repeats the layout's insets and size limits on the stored rectangles, so
 * the two must change together.
 */
#include "treemap/Qiv.Treemap.Worker.h"

#include "core/base/Qiv.StringUtils.h"
#include "treemap/Qiv.Treemap.Painting.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {
// Converting a double that is not finite or is out of range to int is undefined, so the first
// becomes 0 and the second is held at a thousand million either way.
int RoundTreemapCoordinate(double pValue)
{
  if (!std::isfinite(pValue))
    return 0;
  return static_cast<int>(Round(std::clamp(pValue, -1e9, 1e9)));
}
} // namespace

// The far edges are rounded from position plus size, not from a rounded size, so that neighbours
// meet. X 10.4 and width 5.3 give the edges 10 and 16, and a neighbour starting at 15.7 also
// begins at 16; a rounded width of 5 would leave a gap at 15.
TTreemapRect TTreemapRect::OfElement(const TSortArrayElement& pElement)
{
  return {RoundTreemapCoordinate(pElement.X), RoundTreemapCoordinate(pElement.Y),
          RoundTreemapCoordinate(double(pElement.X) + double(pElement.Width)),
          RoundTreemapCoordinate(double(pElement.Y) + double(pElement.Height))};
}

// Edges that would cross fall together on the middle of the old rectangle: Left 10 and Right 14
// shrunk by 3 give 13 and 11, so both become 12. The width is then 0 and not negative.
TTreemapRect TTreemapRect::Shrunk(int pBy) const
{
  TTreemapRect lResult{Left + pBy, Top + pBy, Right - pBy, Bottom - pBy};
  if (lResult.Right < lResult.Left)
    lResult.Left = lResult.Right = static_cast<int>(Round((double(Left) + double(Right)) / 2));
  if (lResult.Bottom < lResult.Top)
    lResult.Top = lResult.Bottom = static_cast<int>(Round((double(Top) + double(Bottom)) / 2));
  return lResult;
}

TTreemapWorkItem::TTreemapWorkItem(Ref<ICancellationIndicator> pCancellationToken)
    : TBasicWorkItem(std::move(pCancellationToken))
{
  fColors->Assign(TreemapLevelColors(TTreemapColorScheme::Default));
}

// Saves PaintTreemap the request for the root only: LayoutLevel clears the children of an element
// and fetches them again.
void TTreemapWorkItem::SetCachedElementsRoot(const TSortArrayElement& pRoot)
{
  fRoot = pRoot;
  fRootFetched = true;
}

// Dots per inch become dots per metre, at 0.0254 metres to the inch: 96 gives 3780. QImage leaves
// the new pixels uninitialised, so the caller has to fill the picture before drawing on it.
QImage TreemapCanvasImage(QSize pSize, int pPPI)
{
  QImage lImage(pSize, QImage::Format_RGB32);
  const int lDotsPerMeter = static_cast<int>(Round(pPPI / 0.0254));
  lImage.setDotsPerMeterX(lDotsPerMeter);
  lImage.setDotsPerMeterY(lDotsPerMeter);
  return lImage;
}

int TTreemapImageList::IndexOf(const QString& pKey) const
{
  std::lock_guard lLock(fLock);
  return fIndexes.value(pKey, -1);
}

// Scaling is done before the lock is taken, so a slow picture does not hold up other threads. The
// price is that another thread may add the same key meanwhile, hence the second look under the
// lock; the first picture stored wins and its index is returned.
int TTreemapImageList::Add(const QString& pKey, const QImage& pImage)
{
  const QImage lImage =
      pImage.size() == fSize ? pImage : pImage.scaled(fSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  std::lock_guard lLock(fLock);
  if (const auto lFound = fIndexes.constFind(pKey); lFound != fIndexes.constEnd())
    return *lFound;
  fImages.append(lImage);
  const int lIndex = static_cast<int>(fImages.size()) - 1;
  fIndexes.insert(pKey, lIndex);
  return lIndex;
}

// Any index outside the list, including the -1 of IndexOf, gives a null image. The result shares
// its pixels by reference count, so it stays valid after the lock is released.
QImage TTreemapImageList::Image(int pIndex) const
{
  std::lock_guard lLock(fLock);
  return pIndex >= 0 && pIndex < fImages.size() ? fImages.at(pIndex) : QImage();
}

int TTreemapImageList::Count() const
{
  std::lock_guard lLock(fLock);
  return static_cast<int>(fImages.size());
}

int TTreemapWorkItem::GetImageIndex(const TTreemapItem& pItem) const
{
  if (!OnGetImageIndex || !fImages)
    return -1;
  // A handler that leaves the index alone thereby chooses image 0; -1 is kept for having no
  // handler or no images.
  int lIndex = 0;
  // the owner reads the item (its provider data), never changes it
  OnGetImageIndex(pItem, const_cast<TTreemapWorkItem&>(*this), lIndex);
  return lIndex;
}

// Turns a length given at 96 dpi into canvas pixels: 4 becomes 6 at 144 dpi.
int TTreemapWorkItem::ScaleToCanvas(double pValue) const
{
  return static_cast<int>(Round(fCanvasPPI / 96.0 * pValue));
}

// Decides whether a cell is worth drawing or dividing. Both edges must reach the minimum, and then
// the area, weighted by the root of the squareness, must too. At 96 dpi a 40 by 10 cell has
// squareness 0.25, weight 0.5 and area 400, so it counts as 200, while a 20 by 20 cell counts as
// its full 400.
bool TTreemapWorkItem::IsLargeEnough(const TTreemapRect& pRect) const
{
  const int lWidth = pRect.Width();
  const int lHeight = pRect.Height();
  if (lWidth < 0 || lHeight < 0)
    return false;
  const int lMinimumEdge = ScaleToCanvas(static_cast<int32_t>(fMinimumEdgeSize));
  if (lWidth < lMinimumEdge || lHeight < lMinimumEdge)
    return false;
  const double lSquareness =
      lWidth == 0 || lHeight == 0 ? 0.0 : std::min(double(lWidth) / lHeight, double(lHeight) / lWidth);
  // The area is taken back to 96 dpi so that one minimum size selects much the same cells at any
  // resolution.
  const double lTo96 = 96.0 / fCanvasPPI;
  const int64_t lArea96 = Round(lTo96 * lWidth) * Round(lTo96 * lHeight);
  return std::sqrt(lSquareness) * double(lArea96) >= double(fMinimumSize);
}

// An item older than the current logical time is ended in any case, one older than the latest time
// only with tmfTerminateOutdatedWorker. An exporting item is exempt from both tests, since its
// result is wanted however old it is.
bool TTreemapWorkItem::CheckCanceled()
{
  WaitWhilePaused();
  if (GetStatus() != TTaskStatus::Canceled && !fFlags.Contains(tmfExporting)) {
    int64_t lLatest = 0;
    int64_t lCurrent = 0;
    if (OnGetCurrentLogicalTime)
      OnGetCurrentLogicalTime(lLatest, lCurrent);
    if (fLogicalTime < lCurrent || (fFlags.Contains(tmfTerminateOutdatedWorker) && fLogicalTime < lLatest))
      Terminate();
  }
  // A pause may have begun during the callback. The status is read after this wait, so a
  // cancellation that arrives while waiting still counts.
  WaitWhilePaused();
  return GetStatus() == TTaskStatus::Canceled;
}

// The answer false means that nobody was asked, which a count of 0 alone could not tell. Without a
// handler there is nothing to lay out, so the item ends itself.
bool TTreemapWorkItem::GetChildCount(TTreemapElementID pParentID, int& pCount)
{
  pCount = 0;
  if (!OnGetChildCount) {
    Terminate();
    return false;
  }
  WaitWhilePaused();
  if (GetStatus() == TTaskStatus::Canceled)
    return false;
  OnGetChildCount(pParentID, *this, pCount);
  return true;
}

// The caller fills pItem with defaults first: the handler need only set what differs, and on false
// those defaults remain.
bool TTreemapWorkItem::GetChildData(TTreemapElementID pParentID, int pIndex, TTreemapElementID pPrevious,
                                    TTreemapItem& pItem)
{
  if (!OnGetChildData) {
    Terminate();
    return false;
  }
  WaitWhilePaused();
  if (GetStatus() == TTaskStatus::Canceled)
    return false;
  OnGetChildData(pParentID, pIndex, pPrevious, *this, pItem);
  return true;
}

bool TTreemapWorkItem::CheckHighlight(const TSortArrayElement& pElement) const
{
  return OnCheckHighlight && OnCheckHighlight(pElement);
}

void TTreemapWorkItem::DoWork()
{
  if (CheckCanceled())
    return;
  try {
    if (fPaintingEnabled) {
      // The pictures are made at the item's resolution (a new QImage says 72 dpi), so that
      // text, paddings and the hit tests all count in the same pixels.
      if (!fClientRect.IsEmpty())
        fClientBitmap = TreemapCanvasImage(QSize(fClientRect.Width(), fClientRect.Height()), fCanvasPPI);
      if (!fLegendRect.IsEmpty())
        fLegendBitmap = TreemapCanvasImage(QSize(fLegendRect.Width(), fLegendRect.Height()), fCanvasPPI);
      // Forces CaptionHeaderHeight to measure again for the settings of this run.
      fHeaderHeight = -1;
    }
    // Layout without painting: fPainter stays null, the rectangles are still computed and the
    // legend is skipped.
    if (fClientBitmap.isNull()) {
      PaintTreemap(fZoomRect);
      return;
    }
    fClientBitmap.fill(Qt::black);
    TTreemapCushionSurface lSurface;
    {
      QPainter lCanvas(&fClientBitmap);
      // Elements have coordinates of the whole map. With a scroll offset of 300, a cell at x 500
      // lands at 200 in the picture.
      lCanvas.translate(-fScrollOffset);
      TTreemapPainter lPainter(*this, lCanvas, VisibleWindow());
      // Both pointers refer to locals of this function, so they are cleared on the way out, by an
      // exception as well; otherwise they would dangle.
      fPainter = &lPainter;
      fRootSurface = &lSurface;
      try {
        PaintTreemap(fZoomRect);
      } catch (...) {
        fPainter = nullptr;
        fRootSurface = nullptr;
        throw;
      }
      fPainter = nullptr;
      fRootSurface = nullptr;
    }
    // The legend has to wait for the layout, which is what finds fDeepestLayer. The block above
    // has already ended the first QPainter.
    if (fFlags.Contains(tmfLegend) && !fLegendBitmap.isNull() && !CheckCanceled()) {
      PrepareLegendContent();
      fLegendBitmap.fill(Qt::white);
      QPainter lCanvas(&fLegendBitmap);
      const TTreemapRect lLegend{0, 0, fLegendRect.Width(), fLegendRect.Height()};
      TTreemapPainter(*this, lCanvas, lLegend).PaintLegend(lLegend, fDeepestLayer);
    }
  } catch (...) {
    // A failed run counts as canceled before the exception travels on, so its half-made result is
    // not taken for a finished one.
    SetStatus(TTaskStatus::Canceled);
    throw;
  }
}

TTreemapRect TTreemapWorkItem::VisibleWindow() const
{
  return {fScrollOffset.x(), fScrollOffset.y(), fScrollOffset.x() + fClientRect.Width(),
          fScrollOffset.y() + fClientRect.Height()};
}

void TTreemapWorkItem::PaintElement(const TTreemapRect& pRect, const TTreemapItem& pItem, int pLevel, bool pFrameOnly)
{
  if (fPainter)
    fPainter->PaintElement(pRect, pItem, pLevel, pFrameOnly, false);
}

void TTreemapWorkItem::PaintTreemap(const TTreemapRect& pRect)
{
  if (!fRootFetched) {
    fRoot.Data.Initialize();
    fRoot.Data.Color = fColors->GetItem(0);
    fRoot.Children.clear();
    // The root is asked for as index -1 of parent 0. On failure fRootFetched stays false, so a
    // later run asks again.
    if (!GetChildData(0, -1, cNoPreviousTreemapElement, fRoot.Data))
      return;
    fRootFetched = true;
  }
  fRoot.X = float(pRect.Left);
  fRoot.Y = float(pRect.Top);
  fRoot.Width = float(pRect.Width());
  fRoot.Height = float(pRect.Height());
  fDeepestLayer = 0;
  // The root's ridge goes into the shared surface itself; PaintChildren later starts from copies
  // of it, so this has to happen before LayoutLevel.
  if (fPainter && TTreemapPainter::IsCushionMode(fPaintAlgorithm))
    fPainter->AddCushionRidge(pRect, *fRootSurface, 0, fRoot.Data, false);
  else
    PaintElement(pRect, fRoot.Data, 0, false);
  TTreemapRect lContent = pRect;
  if (fFlags.Contains(tmfParents)) {
    if (fFlags.Contains(tmfShowRoot))
      lContent = ApplyPaddingAndHeader(lContent, fPadding + fLayerDependentPadding, true);
    else
      lContent = lContent.Shrunk(std::max(0, ScaleToCanvas(fLayerDependentPadding)));
  }
  LayoutLevel(fRoot, lContent, 1);
}

// Takes the area left for children from a cell. The layout and HitTestLevel both call it, which
// keeps the hit areas on the cells as drawn.
TTreemapRect TTreemapWorkItem::ApplyPaddingAndHeader(TTreemapRect pRect, int pTotalPadding, bool pNested) const
{
  pRect = pRect.Shrunk(std::max(0, ScaleToCanvas(pTotalPadding)));
  // A nested element's caption gets a strip of its own above the children, which would
  // otherwise cover it.
  if (pNested)
    pRect.Top = std::min(pRect.Bottom, pRect.Top + CaptionHeaderHeight());
  // Added after the header was limited to Bottom, so Top can pass Bottom in a low cell;
  // IsLargeEnough turns away a negative height.
  pRect.Top += fCaptionPadding;
  return pRect;
}

// Measured once per run and kept in fHeaderHeight, where a negative value means not yet measured.
// A text height of 15 with icons 16 high gives 17 at 96 dpi.
int TTreemapWorkItem::CaptionHeaderHeight() const
{
  if (!fFlags.Contains(tmfShowNonLeafCaptions))
    return 0;
  if (fHeaderHeight < 0) {
    // measured as the painting draws the caption: on a picture of the client bitmap's kind,
    // below the caption's offset of one pixel
    const QImage lDevice = TreemapCanvasImage(QSize(1, 1), fCanvasPPI);
    // with icons the taller of the text and the icon, which the caption is centred against
    const int lImages = fImages ? fImages->Size().height() : 0;
    fHeaderHeight = std::max(QFontMetrics(fFont, &lDevice).height(), lImages) + std::max(1, ScaleToCanvas(1));
  }
  return fHeaderHeight;
}

// Asks the provider for the children one by one, in its own order, and sorts them afterwards. On
// cancellation the list is cut to the elements received and left unsorted, so LayoutLevel checks
// for cancellation before using it.
void TTreemapWorkItem::FetchChildren(TTreemapElementID pParentID, int pColorLevel, int pCount, TSortArray& pChildren)
{
  pChildren.resize(static_cast<size_t>(std::max(pCount, 0)));
  TTreemapElementID lPrevious = cNoTreemapElement;
  for (size_t i = 0; i < pChildren.size(); ++i) {
    TSortArrayElement& lChild = pChildren[i];
    if (CheckCanceled()) {
      pChildren.resize(i);
      return;
    }
    lChild.Data.Initialize();
    lChild.Data.Color = fColors->GetItem(pColorLevel + 1);
    if (!GetChildData(pParentID, static_cast<int>(i), lPrevious, lChild.Data)) {
      pChildren.resize(i);
      return;
    }
    // Handing over the previous ID lets a provider step from sibling to sibling; the first child
    // gets cNoTreemapElement.
    lPrevious = lChild.Data.ID;
    // Noted before the sort, which loses the provider's order; HitTestChildren reports this index.
    lChild.TreemapItemIndex = static_cast<int32_t>(i);
  }
  // Largest first: the row building, the summing of positive weights and the early exits of the
  // loops over a level all rest on this order.
  if (pChildren.size() >= 2)
    std::sort(pChildren.begin(), pChildren.end(), [](const TSortArrayElement& pA, const TSortArrayElement& pB) {
      return TSortArrayElement::Compare(pA, pB) > 0;
    });
}

// Divides pRect among the children of pElement. The whole level is painted before any child is
// entered, so deeper levels come to lie on top of it.
void TTreemapWorkItem::LayoutLevel(TSortArrayElement& pElement, TTreemapRect pRect, int pLevel)
{
  if (CheckCanceled())
    return;
  // Painted ahead of the size test, so a parent too small to be divided still gets its background.
  PaintElement(pRect, pElement.Data, pLevel - 1, true);
  if (!IsLargeEnough(pRect))
    return;
  // The bevel mode lays out one pixel further in at the left and top, and PaintChildren moves each
  // cell back by that pixel, so that neighbours overlap by one.
  const TTreemapRect lOuter = pRect;
  if (fPaintAlgorithm == paBevelStyle) {
    pRect.Left += 1;
    pRect.Top += 1;
  }
  int lCount = 0;
  if (!GetChildCount(pElement.Data.ID, lCount))
    return;
  pElement.Children.clear();
  FetchChildren(pElement.Data.ID, std::max(pLevel - 1, 0) + 1, lCount, pElement.Children);
  if (CheckCanceled())
    return;
  TSortArray& lChildren = pElement.Children;

  // A parent of no weight shares its area equally among its children.
  const bool lZeroWeight = pElement.Data.Value == 0 && !lChildren.empty();
  // Four children of a weightless parent each count as 1 and get a quarter of the area. Without
  // this the total would be 0 and nothing would be laid out.
  if (lZeroWeight)
    for (TSortArrayElement& lChild : lChildren)
      lChild.Data.Value = 1;
  // Elements of no (or negative) weight get no area; sorted largest first, they come last.
  size_t lPositive = 0;
  int64_t lTotal = 0;
  while (lPositive < lChildren.size() && lChildren[lPositive].Data.Value > 0)
    lTotal += lChildren[lPositive++].Data.Value;
  if (lTotal <= 0)
    return;

  // Area shares in hundredths of a pixel; the factor cancels in the row thickness.
  const double lUnit = double(int64_t(pRect.Width()) * pRect.Height()) / double(lTotal) / 100.0;
  // In a 200 by 100 area with a total weight of 50, one unit is 20000 / 50 / 100 = 4, so a weight
  // of 10 adds 40, standing for 4000 pixels. As a column 100 high it gets the thickness 40 / 100 *
  // 100 = 40, and 40 by 100 is 4000 again.
  float lRunning = 0;
  for (size_t i = 0; i < lPositive; ++i) {
    lRunning = float(double(lRunning) + double(float(lUnit * double(lChildren[i].Data.Value))));
    lChildren[i].TotalSizeToIndex = lRunning;
  }
  SquarifyLevel(lChildren, lPositive, pRect, lOuter);
  PaintChildren(pLevel, lChildren);

  for (size_t k = 0; k < lPositive; ++k) {
    TSortArrayElement& lChild = lChildren[k];
    TTreemapRect lChildRect = TTreemapRect::OfElement(lChild);
    if (fFlags.Contains(tmfParents))
      lChildRect = ApplyPaddingAndHeader(lChildRect, fPadding, lChild.Data.HasChildren);
    // Later children weigh no more than this one, so the level ends at the first that is too
    // small. HitTestLevel stops by the same rule.
    if (!IsLargeEnough(lChildRect))
      break;
    if (lChildRect.IsEmpty() || lChild.Data.Value <= 0 || !lChild.Data.HasChildren)
      continue;
    // The 1 served the division of this level only. With 0 put back, the recursion shares this
    // child's area equally as well, and HitTestLevel can recognise the case.
    if (lZeroWeight)
      lChild.Data.Value = 0;
    if (fPainter && TTreemapPainter::IsCushionMode(fPaintAlgorithm))
      fPainter->RenderCushion(lChildRect, *fRootSurface, pLevel + 1, true, lChild.Data, false);
    LayoutLevel(lChild, lChildRect, pLevel + 1);
  }
}

// Grows a row for as long as the aspect ratio of its last element does not get worse, then fixes
// the row and goes on in the rest. Weights 6, 6, 4 of a total of 24 in 600 by 400: the first alone
// is 150 by 400, ratio 2.67; two are 300 by 200 each, ratio 1.5; with the third the column is 400
// wide and that element 100 high, ratio 4, so the column closes with two.
void TTreemapWorkItem::SquarifyLevel(TSortArray& pChildren, size_t pCount, const TTreemapRect& pRect,
                                     const TTreemapRect& pOuter)
{
  const bool lKeepOrientation = fFlags.Contains(tmfKeepOrientation);
  // Normally a row runs along the shorter side, which keeps cells near square: a rest of 300 by
  // 200 gets a column 200 high. With tmfKeepOrientation it runs along the longer side.
  auto lRowIsVertical = [lKeepOrientation](float pWidth, float pHeight) {
    return lKeepOrientation ? pHeight > pWidth : pWidth >= pHeight;
  };
  // The running sums give the area of any stretch of elements by one subtraction, without adding
  // up the row again.
  auto lArea = [&pChildren](size_t pFrom, size_t pTo) {
    return pFrom == 0 ? pChildren[pTo].TotalSizeToIndex
                      : float(double(pChildren[pTo].TotalSizeToIndex) - double(pChildren[pFrom - 1].TotalSizeToIndex));
  };
  // Tries the row pFrom..pTo: the tentative sizes, and the aspect ratio of its last element
  // (0 for a degenerate row).
  auto lRowAspectRatio = [&](size_t pFrom, size_t pTo, bool pColumn, float pWidth, float pHeight) -> float {
    // Written as a negated comparison so that NaN is caught along with zero and negative sizes.
    if (!(pWidth > 0) || !(pHeight > 0))
      return 0;
    const float lRowArea = lArea(pFrom, pTo);
    if (!(lRowArea > 0))
      return 0;
    const float lThickness = float(double(lRowArea) / (pColumn ? pHeight : pWidth) * 100.0);
    for (size_t j = pFrom; j <= pTo; ++j) {
      const float lShare = float(double(lArea(j, j)) / lRowArea);
      if (pColumn) {
        pChildren[j].TempWidth = lThickness;
        pChildren[j].TempHeight = float(double(pHeight) * lShare);
      } else {
        pChildren[j].TempHeight = lThickness;
        pChildren[j].TempWidth = float(double(pWidth) * lShare);
      }
    }
    // The last element of a row is its lightest and so has the smallest share; its ratio stands
    // for the row.
    const float lWidth = pChildren[pTo].TempWidth;
    const float lHeight = pChildren[pTo].TempHeight;
    if (!(lWidth > 0) || !(lHeight > 0))
      return 0;
    return std::max(lWidth / lHeight, lHeight / lWidth);
  };
  // pEnd is exclusive here, unlike pTo above, because the element at pEnd has already been refused
  // by the row.
  auto lPlaceRow = [&](size_t pFrom, size_t pEnd, bool pColumn, float pConsumedX, float pConsumedY) {
    float lOffset = 0;
    for (size_t j = pFrom; j < pEnd; ++j) {
      pChildren[j].X = float(double(pRect.Left) + pConsumedX + (pColumn ? 0 : lOffset));
      pChildren[j].Y = float(double(pRect.Top) + pConsumedY + (pColumn ? lOffset : 0));
      lOffset = float(double(lOffset) + (pColumn ? pChildren[j].Height : pChildren[j].Width));
    }
  };
  // Clears elements past pCount too: a size of zero marks an element that was not laid out, and
  // PaintChildren skips it.
  for (size_t j = 0; j < pChildren.size(); ++j)
    pChildren[j].X = pChildren[j].Y = pChildren[j].Width = pChildren[j].Height = 0;

  const float lFullWidth = float(pRect.Width());
  const float lFullHeight = float(pRect.Height());
  size_t lStart = 0;
  size_t i = 0;
  float lPrevious = FLT_MAX;
  float lConsumedX = 0;
  float lConsumedY = 0;
  float lWidth = lFullWidth;
  float lHeight = lFullHeight;
  bool lColumn = lRowIsVertical(lWidth, lHeight);
  bool lCut = false;
  for (; i < pCount; ++i) {
    const float lRatio = lRowAspectRatio(lStart, i, lColumn, lWidth, lHeight);
    if (lRatio > lPrevious || lRatio < 0) {
      lPlaceRow(lStart, i, lColumn, lConsumedX, lConsumedY);
      if (lColumn)
        lConsumedX = float(double(lConsumedX) + pChildren[lStart].Width);
      else
        lConsumedY = float(double(lConsumedY) + pChildren[lStart].Height);
      lWidth = float(double(lFullWidth) - lConsumedX);
      lHeight = float(double(lFullHeight) - lConsumedY);
      lColumn = lRowIsVertical(lWidth, lHeight);
      // The refused element opens the next row without being tried alone. The next pass tries it
      // together with its successor, and FLT_MAX lets that pair in; if there is no successor, the
      // stretching at the end gives it its size.
      lStart = i;
      lPrevious = FLT_MAX;
    } else {
      // Every member is copied again, since one more element changes the thickness of the row and
      // the shares of the earlier ones.
      for (size_t j = lStart; j <= i; ++j) {
        pChildren[j].Width = pChildren[j].TempWidth;
        pChildren[j].Height = pChildren[j].TempHeight;
      }
      lPrevious = lRatio;
    }
    // Level of detail: once the last element of the previous row is too small, all later
    // (smaller) elements stay empty.
    if (lStart > 0) {
      const TSortArrayElement& lLast = pChildren[lStart - 1];
      const TTreemapRect lTest{0, 0, RoundTreemapCoordinate(lLast.Width), RoundTreemapCoordinate(lLast.Height)};
      if (!IsLargeEnough(lTest)) {
        for (size_t j = lStart; j <= i; ++j)
          pChildren[j].Width = pChildren[j].Height = 0;
        lCut = true;
        break;
      }
    }
  }
  // After a cut the rest of the level stays empty, so nothing may be placed or stretched.
  if (lCut || lStart >= i)
    return;
  lPlaceRow(lStart, i, lColumn, lConsumedX, lConsumedY);
  // Stretching the last element to the outer edges takes up what float rounding left over, so no
  // strip stays bare at the right or bottom.
  TSortArrayElement& lLastOfLevel = pChildren[i - 1];
  lLastOfLevel.Width = float(double(pOuter.Right) - lLastOfLevel.X);
  lLastOfLevel.Height = float(double(pOuter.Bottom) - lLastOfLevel.Y);
}

// Draws the cells of one level and keeps track of the deepest level reached. With tmfShowLeafs
// off, leaves give way to a single block.
void TTreemapWorkItem::PaintChildren(int pLevel, TSortArray& pChildren)
{
  const bool lCushion = TTreemapPainter::IsCushionMode(fPaintAlgorithm);
  const bool lShowLeafs = fFlags.Contains(tmfShowLeafs);
  const TTreemapRect lVisible = VisibleWindow();
  for (size_t i = 0; i < pChildren.size(); ++i) {
    TSortArrayElement& lChild = pChildren[i];
    if (!(lChild.Width > 0) || !(lChild.Height > 0))
      continue;
    TTreemapRect lRect = TTreemapRect::OfElement(lChild);
    if (fPaintAlgorithm == paBevelStyle) {
      lRect.Left -= 1;
      lRect.Top -= 1;
    }
    // Skipping is tied to the painter: a painted run counts just the levels it can show towards
    // fDeepestLayer, a run without pictures counts cells outside the window too.
    if (fPainter && !lRect.Intersects(lVisible))
      continue;
    if (fPainter && lCushion) {
      // Each child bends its own copy of the root's surface, so the ridges of siblings and of the
      // parents in between do not add up.
      TTreemapCushionSurface lSurface = *fRootSurface;
      fPainter->AddCushionRidge(lRect, lSurface, pLevel, lChild.Data, false);
    }
    if (lChild.Data.Value <= 0 || !IsLargeEnough(lRect))
      continue;
    fDeepestLayer = std::max(fDeepestLayer, pLevel);
    if (lShowLeafs || lChild.Data.HasChildren) {
      PaintElement(lRect, lChild.Data, pLevel, false);
      continue;
    }
    // A hidden leaf: the leaves of the level are shown as one block with their total.
    int64_t lLeafTotal = 0;
    // The total covers all leaves of the level, also those before i. With a parent of 50 and
    // leaves of 30 and 20, the block is drawn in the cell of the 30, shows 50 and ends the loop,
    // as no parent follows.
    bool lLaterParent = false;
    for (size_t k = 0; k < pChildren.size(); ++k) {
      if (!pChildren[k].Data.HasChildren)
        lLeafTotal += std::max<int64_t>(0, pChildren[k].Data.Value);
      else if (k >= i)
        lLaterParent = true;
    }
    if (!lLaterParent) {
      if (fPainter)
        fPainter->PaintRestBlock(lRect, lLeafTotal, lChild.Data.Color);
      break;
    }
    // When parents still follow, the block is drawn only if the leaf is the largest element; the
    // loop then goes on to reach those parents.
    if (i == 0 && fPainter)
      fPainter->PaintRestBlock(lRect, lLeafTotal, lChild.Data.Color);
  }
}

// Works on the stored rectangles and asks the provider for no elements. pPoint is in coordinates
// of the whole map, like the rectangles.
void TTreemapWorkItem::CalculateHint(const TSortArrayElement& pCachedElements, const QRect& pSearchRect, QPoint pPoint,
                                     THintData& pHintData)
{
  HitTestLevel(pCachedElements, TTreemapRect::FromQRect(pSearchRect), 0, pPoint, pHintData);
}

// Follows LayoutLevel downwards. Each level that is hit overwrites the element in pHint and
// lengthens the path, so the deepest hit remains at the end.
void TTreemapWorkItem::HitTestLevel(const TSortArrayElement& pElement, TTreemapRect pRect, int pLevel, QPoint pPoint,
                                    THintData& pHint)
{
  if (CheckCanceled() || !IsLargeEnough(pRect))
    return;
  const bool lBevel = fPaintAlgorithm == paBevelStyle;
  const bool lZeroWeight = pElement.Data.Value == 0 && !pElement.Children.empty();
  HitTestChildren(pLevel, pElement, pElement.Children, pPoint, pHint);
  for (const TSortArrayElement& lChild : pElement.Children) {
    TTreemapRect lChildRect = TTreemapRect::OfElement(lChild);
    if (lBevel) {
      lChildRect.Left -= 1;
      lChildRect.Top -= 1;
    }
    if (fFlags.Contains(tmfParents))
      lChildRect = ApplyPaddingAndHeader(lChildRect, fPadding, lChild.Data.HasChildren);
    if (!IsLargeEnough(lChildRect))
      break;
    // Below a weightless parent the children that have children were set back to 0, so their
    // weight cannot decide here. A highlighted child is entered even when the point lies
    // elsewhere. The bevel's pixel, taken off for the test of the point, is added again for the
    // recursion.
    if ((lZeroWeight || lChild.Data.Value > 0) && lChild.Data.HasChildren &&
        (lChildRect.Contains(pPoint) || CheckHighlight(lChild)))
      HitTestLevel(lChild,
                   lBevel ? TTreemapRect{lChildRect.Left + 1, lChildRect.Top + 1, lChildRect.Right, lChildRect.Bottom}
                          : lChildRect,
                   pLevel + 1, pPoint, pHint);
  }
}

bool TTreemapWorkItem::HitTestChildren(int pLevel, const TSortArrayElement& pParent, const TSortArray& pChildren,
                                       QPoint pPoint, THintData& pHint)
{
  const bool lShowLeafs = fFlags.Contains(tmfShowLeafs);
  const TTreemapRect lVisible{fScrollOffset.x(), fScrollOffset.y(), fScrollOffset.x() + fClientRect.Width(),
                              fScrollOffset.y() + fClientRect.Height()};
  for (const TSortArrayElement& lChild : pChildren) {
    TTreemapRect lRect = TTreemapRect::OfElement(lChild);
    if (fPaintAlgorithm == paBevelStyle) {
      lRect.Left -= 1;
      lRect.Top -= 1;
    }
    if (!lRect.Intersects(lVisible))
      continue;
    const bool lContains = lRect.Contains(pPoint);
    if (!lContains && !CheckHighlight(lChild))
      continue;
    // Remembered so that the caption can be taken off again when the hit falls back to the parent.
    const qsizetype lPathLength = pHint.HintPath.size();
    const bool lNamed = lShowLeafs || lChild.Data.HasChildren;
    if (lNamed) {
      if (!pHint.HintPath.isEmpty() && !pHint.HintPath.endsWith(cTreemapHintPathDelimiter))
        pHint.HintPath += cTreemapHintPathDelimiter;
      pHint.HintPath += lChild.Data.Caption;
    }
    if (lShowLeafs)
      pHint.HierarchyRects.append(lRect.ToQRect());
    if (!lContains && lChild.Data.HasChildren && IsLargeEnough(lRect))
      continue; // highlighted on the way: its path component stays
    // What remains inside the frame decides whether the cell can be named. With a bevel width of 2
    // and a border of 1 the standard mode takes 5 pixels from each side, so a 20 by 20 cell is
    // judged as 10 by 10. If that is too small, or the leaf is hidden, the parent is reported with
    // index -1.
    TTreemapRect lInner = lRect;
    if (fPaintAlgorithm == paBevelStyle)
      lInner = lRect.Shrunk(3 * fBorder);
    else if (fPaintAlgorithm == paStandard)
      lInner = lRect.Shrunk(2 * fBevelWidth + fBorder);
    pHint.Layer = pLevel + 1;
    pHint.ParentID = pParent.Data.ID;
    if (IsLargeEnough(lInner) && lNamed) {
      pHint.TreemapItem = lChild.Data;
      pHint.Index = lChild.TreemapItemIndex;
    } else {
      pHint.HintPath.truncate(lPathLength);
      pHint.TreemapItem = pParent.Data;
      if (fPaintAlgorithm == paCushion || fPaintAlgorithm == paCushionPhong)
        pHint.TreemapItem.Value = 0;
      pHint.Index = -1;
    }
    return true;
  }
  return false;
}
