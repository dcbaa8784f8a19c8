/*
 * Paints the cells of a laid-out treemap, their captions, the text of rest blocks and the legend
 * through a QPainter. Flat modes go through PaintElement; in the cushion modes AddCushionRidge
 * adds a cell's slopes to a surface and RenderCushion shades the pixels from it in a buffer reused
 * from cell to cell. Both routes end in PaintCaption, which for a cushion picks the ink from the
 * pixels just shaded; fCaptionPixels and fCaptionArea describe them and are set for that one call
 * only. PaintLegend sends its entries through the same two routes.
 */
#include "treemap/Qiv.Treemap.Painting.h"

#include "core/base/Qiv.GraphicsUtils.ColorHelper.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"

#include <QFontMetrics>
#include <algorithm>
#include <cmath>

namespace {
// The system colours of a raised edge, resolved by the style in force.
constexpr TColor cTreemapEdgeHighlight = 0xFF000014; // button highlight
constexpr TColor cTreemapEdgeDarkShadow = 0xFF000015;
constexpr TColor cTreemapEdgeLight = 0xFF000016;
constexpr TColor cTreemapEdgeShadow = 0xFF000010; // button shadow

// ColorToRGB comes first because pColor may be a system colour, such as the edge constants above.
// The result has red in the lowest byte, so 0x0000FF is pure red, the reverse of the order in a
// QRgb.
QColor TreemapQColor(TColor pColor)
{
  const TColor lColor = ColorToRGB(pColor);
  return QColor(int(lColor & 0xFF), int(lColor >> 8 & 0xFF), int(lColor >> 16 & 0xFF));
}

Qt::BrushStyle TreemapQtBrushStyle(TTreemapBrushStyle pStyle)
{
  switch (pStyle) {
  case tbsClear: return Qt::NoBrush;
  case tbsHorizontal: return Qt::HorPattern;
  case tbsVertical: return Qt::VerPattern;
  case tbsFDiagonal: return Qt::FDiagPattern;
  case tbsBDiagonal: return Qt::BDiagPattern;
  case tbsCross: return Qt::CrossPattern;
  case tbsDiagCross: return Qt::DiagCrossPattern;
  default: return Qt::SolidPattern;
  }
}

uint8_t TreemapChannel(double pValue)
{
  // Written as a negation so that NaN ends up as 0 too. The upper limit is applied before
  // narrowing: 300 gives 255, where a bare cast to a byte would give 44.
  if (!(pValue > 0))
    return 0;
  return static_cast<uint8_t>(std::min<int64_t>(255, Round(pValue)));
}

void NormalizeTreemapVector(double (&pVector)[3])
{
  const double lLength = std::sqrt(pVector[0] * pVector[0] + pVector[1] * pVector[1] + pVector[2] * pVector[2]);
  // A zero vector stays zero; dividing by its length would spread NaN through the shading.
  if (lLength > 0)
    for (double& lComponent : pVector)
      lComponent /= lLength;
}
} // namespace

// fPx is the width of one 96 dpi pixel on this canvas, used for gaps and the text shadow: 2 at 192
// dpi, and never below 1. The font is set here because the caption methods measure with the
// canvas's own font metrics.
TTreemapPainter::TTreemapPainter(const TTreemapWorkItem& pItem, QPainter& pCanvas, const TTreemapRect& pVisible)
    : fItem(pItem)
    , fCanvas(pCanvas)
    , fVisible(pVisible)
    , fPx(std::max(1, static_cast<int>(Round(pItem.fCanvasPPI / 96.0))))
{
  fCanvas.setFont(pItem.fFont);
}

void TTreemapPainter::FillRect(const TTreemapRect& pRect, TColor pColor)
{
  // Callers shrink rectangles without checking what is left, so an empty one is ignored here.
  if (!pRect.IsEmpty())
    fCanvas.fillRect(pRect.ToQRect(), TreemapQColor(pColor));
}

// The inner area of a nested element: black in the cushion modes, the element's colour in the
// flat ones; only where a padding or a minimum size leaves room around the children.
void TTreemapPainter::FillBackgroundPattern(const TTreemapRect& pRect, TColor pColor)
{
  if (fItem.fPadding == 0 && fItem.fMinimumSize <= 1)
    return;
  FillRect(pRect, IsCushionMode(fItem.fPaintAlgorithm) ? TColor(0) : pColor);
}

// Draws a cell of the flat modes from the outside in, each fill covering the middle of the one
// before, so what stays visible of an outer fill is its rim. In the cushion modes it does nothing,
// as RenderCushion draws those cells.
void TTreemapPainter::PaintElement(const TTreemapRect& pRect, const TTreemapItem& pItem, int pLevel, bool pFrameOnly,
                                   bool pSkipSizeCheck)
{
  Q_UNUSED(pLevel);
  const TPaintAlgorithm lAlgorithm = fItem.fPaintAlgorithm;
  if (IsCushionMode(lAlgorithm))
    return;
  const int lBorder = fItem.fBorder;
  const int lBevel = fItem.fBevelWidth;
  // The size is tested on what the frame leaves over. With a border of 1 and a bevel of 2, the
  // standard mode shrinks the cell by 2 * 2 + 1 = 5 before asking, the bevel mode by 3. Legend
  // entries skip the test.
  if (!pSkipSizeCheck &&
      !fItem.IsLargeEnough(pRect.Shrunk(lAlgorithm == paBevelStyle ? 3 * lBorder : 2 * lBevel + lBorder)))
    return;
  const bool lHighlight = fItem.fFlags.Contains(tmfHighlightCellBorders);
  // This fill becomes the border. With highlighting it is reduced by 0.12 and the ring inside by
  // 0.1, around a face in the full colour; without it all three have the same colour and no frame
  // shows.
  FillRect(pRect, lHighlight ? TColorHelper::GetReducedColor(pItem.Color, 0.12) : pItem.Color);
  const TTreemapRect lInner = pRect.Shrunk(lBorder);
  if (pFrameOnly) {
    FillBackgroundPattern(lInner, pItem.Color);
    return;
  }
  if (lAlgorithm == paStandard) {
    if (lBevel == 0)
      return;
    const TTreemapRect lRing = lBorder > 0 ? lInner.Shrunk(lBevel) : lInner;
    FillRect(lRing, lHighlight ? TColorHelper::GetReducedColor(pItem.Color, 0.1) : pItem.Color);
    const TTreemapRect lFace = lRing.Shrunk(lBevel);
    FillRect(lFace, pItem.Color);
    PaintCaption(lFace, pItem, true);
    return;
  }
  // paBevelStyle: the face in the item's brush over its background colour, a raised edge.
  if (!lInner.IsEmpty()) {
    const Qt::BrushStyle lStyle = TreemapQtBrushStyle(pItem.BrushStyle);
    // A pattern brush paints only its lines and leaves the gaps untouched, so the background
    // colour has to be there first. A solid brush would cover it anyway, and tbsClear shows
    // nothing else.
    if (lStyle != Qt::SolidPattern)
      FillRect(lInner, pItem.BrushBkColor);
    if (lStyle != Qt::NoBrush)
      fCanvas.fillRect(lInner.ToQRect(), QBrush(TreemapQColor(pItem.Color), lStyle));
    const QRect lEdge = lInner.ToQRect();
    // A QRect made from two corner points includes both, so equal X or equal Y values give a line
    // one pixel thick. The dark lines are drawn after the light ones and therefore own the two
    // corners they share.
    auto lLine = [this](int pX1, int pY1, int pX2, int pY2, TColor pColor) {
      fCanvas.fillRect(QRect(QPoint(pX1, pY1), QPoint(pX2, pY2)), TreemapQColor(pColor));
    };
    // outer ring: highlight top and left, dark shadow bottom and right; inner ring alike
    lLine(lEdge.left(), lEdge.top(), lEdge.right(), lEdge.top(), cTreemapEdgeHighlight);
    lLine(lEdge.left(), lEdge.top(), lEdge.left(), lEdge.bottom(), cTreemapEdgeHighlight);
    lLine(lEdge.left(), lEdge.bottom(), lEdge.right(), lEdge.bottom(), cTreemapEdgeDarkShadow);
    lLine(lEdge.right(), lEdge.top(), lEdge.right(), lEdge.bottom(), cTreemapEdgeDarkShadow);
    // The inner ring needs at least 3 pixels each way; 3 leaves it a single pixel.
    if (lEdge.width() > 2 && lEdge.height() > 2) {
      const QRect lIn = lEdge.adjusted(1, 1, -1, -1);
      lLine(lIn.left(), lIn.top(), lIn.right(), lIn.top(), cTreemapEdgeLight);
      lLine(lIn.left(), lIn.top(), lIn.left(), lIn.bottom(), cTreemapEdgeLight);
      lLine(lIn.left(), lIn.bottom(), lIn.right(), lIn.bottom(), cTreemapEdgeShadow);
      lLine(lIn.right(), lIn.top(), lIn.right(), lIn.bottom(), cTreemapEdgeShadow);
    }
  }
  PaintCaption(lInner.Shrunk(2 * lBorder), pItem, true);
}

// Picks black or white ink for a caption. Without shaded pixels at hand the cell is taken as one
// flat colour, pBackground.
TColor TTreemapPainter::CaptionTextColor(const TTreemapRect& pRect, TColor pBackground) const
{
  if (!fCaptionPixels)
    return TColorHelper::ReadableTextColor(ColorToRGB(pBackground));
  // The caption crosses the cushion's shading: the colour whose weakest contrast over the
  // lightest and the darkest pixel under it is the larger. Black reads worst on the darkest
  // pixel, white on the lightest.
  const QRect lUnder =
      pRect.ToQRect().intersected(fCaptionArea).translated(-fCaptionArea.topLeft()).intersected(fCaptionPixels->rect());
  // The clipping to fCaptionArea matters beyond bounds: the shared buffer can be larger than the
  // cell and still hold pixels of an earlier one. If nothing is left under the caption, the plain
  // colour decides.
  if (lUnder.isEmpty())
    return TColorHelper::ReadableTextColor(ColorToRGB(pBackground));
  // Black's contrast with a pixel grows with the pixel's luminance, white's falls with it: the
  // darkest and the lightest pixel decide, so one pass finds those two.
  double lDarkest = 1;
  double lLightest = 0;
  for (int y = lUnder.top(); y <= lUnder.bottom(); ++y) {
    const auto* lLine = reinterpret_cast<const QRgb*>(fCaptionPixels->constScanLine(y));
    for (int x = lUnder.left(); x <= lUnder.right(); ++x) {
      const QRgb lPixel = lLine[x];
      const double lLuminance = TColorHelper::RelativeLuminance(TColor(qRed(lPixel)) | TColor(qGreen(lPixel)) << 8 |
                                                                TColor(qBlue(lPixel)) << 16);
      lDarkest = std::min(lDarkest, lLuminance);
      lLightest = std::max(lLightest, lLuminance);
    }
  }
  // With luminance 0 for black and 1 for white, pixels from 0.2 to 0.4 give black 0.25 / 0.05 = 5
  // and white 1.05 / 0.45 = 2.3, so black wins. A tie goes to white.
  const double lBlackWorst = (lDarkest + 0.05) / (TColorHelper::RelativeLuminance(0) + 0.05);
  const double lWhiteWorst = (TColorHelper::RelativeLuminance(0xFFFFFF) + 0.05) / (lLightest + 0.05);
  return lBlackWorst > lWhiteWorst ? TColor(0) : TColor(0xFFFFFF);
}

void TTreemapPainter::DrawCaptionText(const TTreemapRect& pRect, const QString& pText, TColor pTextColor)
{
  const QRect lRect = pRect.ToQRect();
  const bool lWhite = pTextColor != 0;
  // Any ink other than black gets a black shadow one fPx down and to the right. It is drawn first
  // so that the text lies over it.
  if (lWhite) {
    fCanvas.setPen(Qt::black);
    fCanvas.drawText(lRect.translated(fPx, fPx).intersected(lRect.adjusted(0, 0, fPx, fPx)),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, pText);
  }
  fCanvas.setPen(TreemapQColor(pTextColor));
  fCanvas.drawText(lRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, pText);
}

void TTreemapPainter::PaintCaption(const TTreemapRect& pRect, const TTreemapItem& pItem, bool pWithImage)
{
  const TTreemapFlags lFlags = fItem.fFlags;
  // The root's caption has its own flag, tested before the leaf and non-leaf flags. An item
  // without an element ID passes both tests, so its caption does not depend on them.
  if (pItem.ID == fItem.fRoot.Data.ID && pItem.ID != cNoTreemapElement && !lFlags.Contains(tmfShowRoot))
    return;
  const bool lShown = pItem.ID == cNoTreemapElement || (pItem.HasChildren ? lFlags.Contains(tmfShowNonLeafCaptions)
                                                                          : lFlags.Contains(tmfShowLeafCaptions));
  if (!lShown)
    return;
  // The icon before the caption, where one fits beside it.
  const TTreemapImageList* lImages = fItem.fImages.get();
  int lImageWidth = 0;
  int lImageHeight = 0;
  int lImageIndex = -1;
  // The gap of fPx counts as part of the icon. At fPx 1 a 16 pixel icon takes 17 and the text
  // starts 18 pixels from the left; a cell 17 wide gets no icon. Where there is none, the sizes
  // return to 0 and the text moves back to the left edge.
  if (pWithImage && lImages && pItem.ID != cNoTreemapElement) {
    lImageWidth = lImages->Size().width() + fPx;
    lImageHeight = lImages->Size().height() + fPx;
    if (lImageWidth < pRect.Width() && lImageHeight <= pRect.Height())
      lImageIndex = fItem.GetImageIndex(pItem);
    if (lImageIndex < 0)
      lImageWidth = lImageHeight = 0;
  }
  const TTreemapRect lText{pRect.Left + lImageWidth + fPx, pRect.Top + fPx, pRect.Right, pRect.Bottom};
  const QFontMetrics lMetrics = fCanvas.fontMetrics();
  // only a caption that fits whole in height is drawn, never a clipped strip of it
  if (lMetrics.height() > pRect.Height() - fPx)
    return;
  if (lImageIndex >= 0) {
    const QImage lIcon = lImages->Image(lImageIndex);
    const int lIconHeight = lImageHeight - fPx;
    // The icon is centred on the text line when the font is taller: a height of 20 against an icon
    // of 16 moves it down by 2.
    const int lTop =
        pRect.Top + fPx + static_cast<int>(Round((std::max(lMetrics.height(), lIconHeight) - lIconHeight) / 2.0));
    fCanvas.drawImage(QPoint(pRect.Left + fPx, lTop), lIcon);
  }
  if (pItem.Caption.isEmpty() || lText.IsEmpty() || lMetrics.height() > lText.Height())
    return;
  QString lCaption = pItem.Caption;
  // In this mode a caption appears whole or not at all. Modes without a test here rely on the clip
  // rectangle below to cut the text.
  if (fItem.fTextMode == tmDontShow && lMetrics.horizontalAdvance(lCaption) >= pRect.Width())
    return;
  if (fItem.fTextMode == tmShowPossible) {
    // what is left after eliding must fit, else the cell stays without a caption
    lCaption = lMetrics.elidedText(lCaption, Qt::ElideRight, lText.Width());
    // what is left after eliding must fit and keep more than one character of the caption,
    // else the cell stays without one
    const bool lElided = lCaption != pItem.Caption;
    // The ellipsis counts as one character, so an elided text needs 3: "Do…" is kept, "D…" is
    // dropped. A caption that was not shortened may be a single character.
    if (lCaption.size() < (lElided ? 3 : 1) || lMetrics.horizontalAdvance(lCaption) > lText.Width())
      return;
  }
  // Only the height of the text line is examined for the ink, so shading further down the cell has
  // no say in it.
  const TTreemapRect lLine{lText.Left, lText.Top, lText.Right, std::min(lText.Bottom, lText.Top + lMetrics.height())};
  const TColor lInk = CaptionTextColor(lLine, pItem.Color);
  fCanvas.save();
  fCanvas.setClipRect(lText.ToQRect());
  DrawCaptionText(lText, lCaption, lInk);
  fCanvas.restore();
}

// Lights the surface at the pixel's centre: the negated slopes and 1 form the normal, and the
// constants are a unit vector towards a light at the upper right. The factor runs from 40 / 255
// for a face turned away to at most 1. A flat spot has a cosine of 0.9759 and a factor of 0.98, so
// a channel of 200 becomes 196.
uint32_t TTreemapPainter::CushionPixel(const TTreemapCushionSurface& pSurface, int pX, int pY, TColor pColor)
{
  const double lNx = -(2 * pSurface.X2 * (pX + 0.5) + pSurface.X1);
  const double lNy = -(2 * pSurface.Y2 * (pY + 0.5) + pSurface.Y1);
  const double lCos = std::min(1.0, (0.09759 * lNx - 0.19518 * lNy + 0.9759) / std::sqrt(lNx * lNx + lNy * lNy + 1));
  const double lFactor = (std::max(0.0, 215 * lCos) + 40) / 255;
  const uint32_t lRed = TreemapChannel((pColor & 0xFF) * lFactor);
  const uint32_t lGreen = TreemapChannel((pColor >> 8 & 0xFF) * lFactor);
  const uint32_t lBlue = TreemapChannel((pColor >> 16 & 0xFF) * lFactor);
  return 0xFF000000u | lRed << 16 | lGreen << 8 | lBlue;
}

// Phong shading: an ambient, a diffuse and a specular part per channel. fItem.fPhong must be set
// in this mode, as it is dereferenced unchecked.
uint32_t TTreemapPainter::PhongPixel(const TTreemapCushionSurface& pSurface, int pX, int pY, TColor pColor) const
{
  const TPhongProperties& lPhong = *fItem.fPhong;
  double lLight[3] = {lPhong.LightVector(0), lPhong.LightVector(1), lPhong.LightVector(2)};
  double lView[3] = {lPhong.ViewVector(0), lPhong.ViewVector(1), lPhong.ViewVector(2)};
  double lNormal[3] = {2 * pSurface.X2 * (pX + 0.5) + pSurface.X1, 2 * pSurface.Y2 * (pY + 0.5) + pSurface.Y1, 1};
  NormalizeTreemapVector(lLight);
  NormalizeTreemapVector(lView);
  NormalizeTreemapVector(lNormal);
  const double lDiffuse = lNormal[0] * lLight[0] + lNormal[1] * lLight[1] + lNormal[2] * lLight[2];
  double lReflected = 0;
  // Sums the dot product of the view vector and the light mirrored at the normal, 2(N·L)N - L. All
  // three vectors must have unit length by now.
  for (int i = 0; i < 3; ++i)
    lReflected += (2 * lDiffuse * lNormal[i] - lLight[i]) * lView[i];
  double lSpecular = lPhong.PhongShininess() == 0 ? 1.0 : std::pow(lReflected, lPhong.PhongShininess());
  // The negated test also catches NaN, which pow returns for a negative base with a fractional
  // exponent.
  if (!(lSpecular >= 0))
    lSpecular = 0;
  const double lKa = lPhong.PhongAmbientCoeff() / 100.0;
  const double lKd = lPhong.PhongDiffuseCoeff() / 100.0;
  const double lKs = lPhong.PhongSpecularCoeff() / 100.0;
  uint32_t lChannels[3];
  for (int i = 0; i < 3; ++i) {
    double lValue;
    // With layer colours the cell tints the ambient and diffuse parts, while the highlight is
    // added equally to all channels and so looks white. A channel of 204 is 0.8; with Ka 0.2, Kd
    // 0.5, Ks 0.1 and both light terms at 1 it gives 0.16 + 0.4 + 0.1 = 0.66, or 168.
    if (lPhong.PhongDifferentLayerColors()) {
      const double lComponent = (pColor >> (8 * i) & 0xFF) / 255.0;
      lValue = lComponent * lKa + lComponent * lKd * lDiffuse + lKs * lSpecular;
    } else
      lValue = lPhong.AmbientColor(i) / 100.0 * lKa + lPhong.DiffuseColor(i) / 100.0 * lKd * lDiffuse +
               lKs * lPhong.SpecularColor(i) / 100.0 * lSpecular;
    // The sum may be negative or above 1, as nothing limits it earlier; TreemapChannel does.
    lChannels[i] = TreemapChannel(lValue * 255);
  }
  return 0xFF000000u | lChannels[0] << 16 | lChannels[1] << 8 | lChannels[2];
}

// A 3 x 3 box filter in place, row by row: the outer row at the top and bottom and the two
// outer columns on each side stay.
void TTreemapPainter::SmoothPhong(QImage& pPixels) const
{
  const int lWidth = pPixels.width();
  const int lHeight = pPixels.height();
  for (int y = 1; y < lHeight - 1; ++y) {
    const uint32_t* lAbove = reinterpret_cast<const uint32_t*>(pPixels.constScanLine(y - 1));
    // scanLine detaches an image that shares its data, which would leave lAbove pointing into the
    // old one. pPixels must therefore be unshared, as the fresh copy from RenderCushion is.
    uint32_t* lRow = reinterpret_cast<uint32_t*>(pPixels.scanLine(y));
    const uint32_t* lBelow = reinterpret_cast<const uint32_t*>(pPixels.constScanLine(y + 1));
    for (int x = 2; x < lWidth - 2; ++x) {
      uint32_t lResult = 0xFF000000u;
      for (int lShift = 0; lShift <= 16; lShift += 8) {
        uint32_t lSum = 0;
        for (int dx = -1; dx <= 1; ++dx)
          lSum +=
              (lAbove[x + dx] >> lShift & 0xFF) + (lRow[x + dx] >> lShift & 0xFF) + (lBelow[x + dx] >> lShift & 0xFF);
        // Nine bytes add up to at most 2295, so the mean fits its 8 bits and cannot spill into the
        // next channel.
        lResult |= (lSum / 9) << lShift;
      }
      lRow[x] = lResult;
    }
  }
}

// Adds one parabolic ridge per axis to pSurface, in place, so that ridges added earlier stay in
// the shading. The surface is changed even when RenderCushion then refuses the cell.
int TTreemapPainter::AddCushionRidge(const TTreemapRect& pRect, TTreemapCushionSurface& pSurface, int pLevel,
                                     const TTreemapItem& pItem, bool pSkipSizeCheck)
{
  // The height shrinks by the scale per level: height 50 and scale 50 give 0.5 at level 0 and 0.25
  // at level 1. The limit matters for a scale above 100, where the power grows.
  const double lHeight = std::min<double>(fItem.fCushionHeight,
                                          fItem.fCushionHeight / 100.0 * std::pow(fItem.fCushionScale / 100.0, pLevel));
  const double lF = 4 * lHeight;
  if (pRect.Width() > 0) {
    // The slope falls evenly from lF at the left edge through 0 in the middle to -lF at the right,
    // whatever the width. For a cell from 0 to 100 and lF 2, X1 grows by 2 and X2 drops by 0.02,
    // so the slope at x = 50 is 2 - 2 * 0.02 * 50 = 0.
    pSurface.X1 += lF * (pRect.Right + pRect.Left) / pRect.Width();
    pSurface.X2 -= lF / pRect.Width();
  }
  if (pRect.Height() > 0) {
    pSurface.Y1 += lF * (pRect.Bottom + pRect.Top) / pRect.Height();
    pSurface.Y2 -= lF / pRect.Height();
  }
  return RenderCushion(pRect, pSurface, pLevel, false, pItem, pSkipSizeCheck);
}

// Returns -1 for a cell that is refused, otherwise pLevel, even when the cell is empty or outside
// the visible part and no pixel was drawn.
int TTreemapPainter::RenderCushion(const TTreemapRect& pRect, const TTreemapCushionSurface& pSurface, int pLevel,
                                   bool pNoPixels, const TTreemapItem& pItem, bool pSkipSizeCheck)
{
  if (!pSkipSizeCheck && !fItem.IsLargeEnough(pRect))
    return -1;
  // Without padding or a minimum size no room is left around the children, so shading the parent
  // would be wasted work.
  if (pItem.HasChildren && fItem.fPadding == 0 && fItem.fMinimumSize <= 1)
    return -1;
  if (pRect.IsEmpty())
    return pLevel;
  FillBackgroundPattern(pRect, pItem.Color);
  if (pNoPixels)
    return pLevel;
  // Only the part inside the picture is computed.
  const QRect lArea = pRect.ToQRect().intersected(fVisible.ToQRect());
  if (lArea.isEmpty())
    return pLevel;
  // The buffer grows in each direction and does not shrink here: after cells of 300 x 20 and 50 x
  // 200 it is 300 x 200. Its size therefore says nothing about the current cell, and lArea must
  // limit every use.
  if (fCushionPixels.width() < lArea.width() || fCushionPixels.height() < lArea.height())
    fCushionPixels = QImage(std::max(lArea.width(), fCushionPixels.width()),
                            std::max(lArea.height(), fCushionPixels.height()), QImage::Format_RGB32);
  const bool lPhong = fItem.fPaintAlgorithm == paCushionPhong;
  const TColor lColor = ColorToRGB(pItem.Color);
  for (int lRow = 0; lRow < lArea.height(); ++lRow) {
    uint32_t* lLine = reinterpret_cast<uint32_t*>(fCushionPixels.scanLine(lRow));
    const int lY = lArea.top() + lRow;
    for (int lColumn = 0; lColumn < lArea.width(); ++lColumn) {
      // The surface is evaluated at canvas coordinates, not at buffer ones, so a cell cut off by
      // the visible area keeps the shading of the whole cell.
      const int lX = lArea.left() + lColumn;
      lLine[lColumn] = lPhong ? PhongPixel(pSurface, lX, lY, lColor) : CushionPixel(pSurface, lX, lY, lColor);
    }
  }
  QImage lCell;
  if (lPhong) {
    // The filter works on a whole image and spares its edges, so it needs one of exactly the
    // cell's size; in the shared buffer it would mix in pixels left from other cells.
    lCell = fCushionPixels.copy(0, 0, lArea.width(), lArea.height());
    SmoothPhong(lCell);
    fCanvas.drawImage(lArea.topLeft(), lCell);
  } else
    fCanvas.drawImage(lArea.topLeft(), fCushionPixels, QRect(0, 0, lArea.width(), lArea.height()));
  // In the Phong mode this points at the local lCell, so it has to be cleared again before the
  // method returns. The cleared pointer also tells CaptionTextColor that later text stands on a
  // flat colour.
  fCaptionPixels = lPhong ? &lCell : &fCushionPixels;
  fCaptionArea = lArea;
  PaintCaption(pRect, pItem);
  fCaptionPixels = nullptr;
  return pLevel;
}

void TTreemapPainter::PaintRestBlock(const TTreemapRect& pRect, int64_t pTotal, TColor pColor)
{
  Q_UNUSED(pColor);
  if (!fItem.fFlags.Contains(tmfShowLeafCaptions))
    return;
  const QString lText = fItem.fCaptionRest + u' ' + QString::number(pTotal);
  const QFontMetrics lMetrics = fCanvas.fontMetrics();
  // The text is never shortened: a cut number would read as a different total.
  if (lMetrics.height() >= pRect.Height() || lMetrics.horizontalAdvance(lText) >= pRect.Width())
    return;
  fCanvas.save();
  fCanvas.setClipRect(pRect.ToQRect());
  // The block stands on the black of the cushion modes, on its colour in the flat ones.
  DrawCaptionText({pRect.Left + fPx, pRect.Top + fPx, pRect.Right, pRect.Bottom}, lText,
                  TColorHelper::ReadableTextColor(IsCushionMode(fItem.fPaintAlgorithm) ? 0 : ColorToRGB(pColor)));
  fCanvas.restore();
}

// Draws the frame, then as many entries as fit side by side. Entries come from fLegendContent or,
// when that is empty, from the levels 0 to pDeepestLayer; those that do not fit are dropped from
// the end.
void TTreemapPainter::PaintLegend(const TTreemapRect& pRect, int pDeepestLayer)
{
  const int lMargin = fItem.ScaleToCanvas(5);
  fCanvas.setPen(QPen(TreemapQColor(fItem.fLegendFrameColor), 1));
  fCanvas.setBrush(TreemapQColor(fItem.fLegendBackgroundColor));
  // A one pixel pen draws the right and bottom lines just outside the rectangle's size, hence the
  // reduction by 1.
  fCanvas.drawRect(pRect.ToQRect().adjusted(0, 0, -1, -1));
  if (pRect.Height() < 2 * lMargin)
    return;
  const int lItemHeight = pRect.Height() - lMargin;
  const int lAvailable = pRect.Width() - lMargin;
  const QString lLevel = ResStr("Level");
  const int lSlot = static_cast<int>(Round(fItem.fCanvasPPI / 96.0 *
                                           (lMargin + 2 * fItem.fBorder + 4 * fItem.fBevelWidth +
                                            fCanvas.fontMetrics().horizontalAdvance(u' ' + lLevel + u" XX"_qs) + 1)));
  const int lCount = lSlot > 0 ? lAvailable / lSlot : 0;
  if (lCount < 1)
    return;
  const QList<QPair<TColor, QString>>& lContent = fItem.fLegendContent;
  const int lItems =
      lContent.isEmpty() ? std::min(lCount, pDeepestLayer + 1) : std::min(lCount, static_cast<int>(lContent.size()));
  if (lItems < 1)
    return;
  const int lWidth = lAvailable / lItems;
  // The pixels left by the division go to the first entries, one each. For 103 pixels and 4
  // entries the width is 25 and the rest 3: they start at 0, 26, 52 and 78, and the last ends at
  // 103.
  const int lRest = lAvailable - lItems * lWidth;
  for (int i = 0; i < lItems; ++i) {
    const int lX = pRect.Left + i * lWidth + std::min(i, lRest);
    const TTreemapRect lRect{lX + lMargin, pRect.Top + lMargin, lX + lWidth + (i < lRest ? 1 : 0),
                             pRect.Top + lItemHeight};
    TTreemapItem lEntry;
    lEntry.Initialize();
    if (lContent.isEmpty()) {
      lEntry.Caption = u' ' + lLevel + u' ' + QString::number(i);
      lEntry.Color = fItem.fColors->GetItem(i);
    } else {
      lEntry.Caption = u' ' + lContent[i].second;
      lEntry.Color = lContent[i].first;
    }
    if (IsCushionMode(fItem.fPaintAlgorithm)) {
      // Each entry starts from an empty surface with a single ridge of level 0 height, so all
      // entries are shaded alike and differ only in colour, whatever level they stand for.
      TTreemapCushionSurface lSurface;
      const double lF = 4.0 * fItem.fCushionHeight / 100.0;
      if (lRect.Width() > 0) {
        lSurface.X1 = lF * (lRect.Right + lRect.Left) / lRect.Width();
        lSurface.X2 = -lF / lRect.Width();
      }
      if (lRect.Height() > 0) {
        lSurface.Y1 = lF * (lRect.Bottom + lRect.Top) / lRect.Height();
        lSurface.Y2 = -lF / lRect.Height();
      }
      RenderCushion(lRect, lSurface, i, false, lEntry, true);
    } else
      PaintElement(lRect, lEntry, i, false, true);
  }
}
