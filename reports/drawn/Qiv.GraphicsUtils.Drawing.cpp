/*
 * Draws the parts of a report page on a QPainter: header and footer, gradients, percent bars,
 * arrows, pictures and fitted text. The same code serves canvases whose y axis points down and
 * those where it points up; the direction is read from the painter's transform, and text and
 * pictures pass through one helper that turns them upright. Header and footer calculate in
 * distances down from the page top and negate y only for drawing. Font, pen and brush of the
 * painter act as inputs, so callers set them beforehand.
 */
#include "reports/drawn/Qiv.GraphicsUtils.Drawing.h"

#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.GraphicsUtils.ColorHelper.h"
#include "core/base/Qiv.ResourceStrings.h"

#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygon>
#include <QRegion>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

// Sizes are given in 32nds of the base size: a base of 20 with factor 58 gives 36.25 and so 36.
int ExportSize(int pBaseSize, int pFactor)
{
  return RoundEven(pBaseSize * static_cast<double>(pFactor) / 32.0);
}

bool IsUpward(const QPainter& pCanvas)
{
  // A negative vertical scale in the world transform means that y grows toward the top of the
  // page.
  return pCanvas.worldTransform().m22() < 0;
}

// Line height (ascent plus descent) of one pixel of the font's size, per family and style.
double CellHeightPerPixel(const QFont& pFont)
{
  static std::mutex lLock;
  static QHash<QString, double> lRatios;
  // The size is left out of the key because the ratio is per pixel and serves all sizes of the
  // font.
  const QString lKey = pFont.family() + QLatin1Char('/') + QString::number(pFont.weight()) + QLatin1Char('/') +
                       QString::number(pFont.style());
  {
    // The lock covers the lookup and the insert but not the measuring between them. Two threads
    // may measure the same font at once; both then store a ratio for the same key, which does no
    // harm.
    std::lock_guard<std::mutex> lGuard(lLock);
    const auto lFound = lRatios.constFind(lKey);
    if (lFound != lRatios.constEnd())
      return *lFound;
  }
  QFont lProbe(pFont);
  // A large probe size keeps rounding in the metrics small against the result.
  lProbe.setPixelSize(1000);
  const QFontMetricsF lMetrics(lProbe);
  double lRatio = (lMetrics.ascent() + lMetrics.descent()) / 1000.0;
  // Written as a negation so that NaN is caught too. SetFontHeight divides by this ratio, and one
  // near zero would give a huge font.
  if (!(lRatio > 0.1))
    lRatio = 1.0;
  std::lock_guard<std::mutex> lGuard(lLock);
  lRatios.insert(lKey, lRatio);
  return lRatio;
}

// Runs pDraw with the painter's y axis pointing down from (x, y), so that text and
// pictures drawn there stay upright.
template <class TDraw>
void Upright(QPainter& pCanvas, double pX, double pY, TDraw pDraw)
{
  pCanvas.save();
  // The move comes before the flip, so the position is read in the caller's coordinates and the
  // flip turns around that point.
  pCanvas.translate(pX, pY);
  if (IsUpward(pCanvas))
    pCanvas.scale(1, -1);
  pDraw();
  pCanvas.restore();
}

void FillRect(QPainter& pCanvas, int pLeft, int pTop, int pRight, int pBottom, const QColor& pColor)
{
  // Right and bottom are exclusive, so equal edges mean an empty area; crossed edges also draw
  // nothing.
  if (pRight <= pLeft || pBottom <= pTop)
    return;
  pCanvas.fillRect(QRect(pLeft, pTop, pRight - pLeft, pBottom - pTop), pColor);
}

} // namespace

QColor ToQColor(TColor pColor)
{
  if (pColor == clNone)
    return QColor(Qt::transparent);
  const TColor lColor = ColorToRGB(pColor);
  // A TColor holds red in its lowest byte and blue in its third: 0xFF7070 is red 0x70, green 0x70
  // and blue 0xFF.
  return QColor(lColor & 0xFF, (lColor >> 8) & 0xFF, (lColor >> 16) & 0xFF);
}

// Alpha is dropped, so the transparent colour made from clNone comes back as 0, not as clNone.
TColor FromQColor(const QColor& pColor)
{
  return static_cast<TColor>(pColor.red()) | (static_cast<TColor>(pColor.green()) << 8) |
         (static_cast<TColor>(pColor.blue()) << 16);
}

int ExportSize5(int pBaseSize)
{
  return ExportSize(pBaseSize, 5);
}
int ExportSize24(int pBaseSize)
{
  return ExportSize(pBaseSize, 24);
}
int ExportSize25(int pBaseSize)
{
  return ExportSize(pBaseSize, 25);
}
int ExportSize36(int pBaseSize)
{
  return ExportSize(pBaseSize, 36);
}
int ExportSize58(int pBaseSize)
{
  return ExportSize(pBaseSize, 58);
}

// Sets the font by line height, ascent plus descent, rather than by its nominal size. With a ratio
// of 1.25, a height of 30 gives 24 pixels. Both lower bounds of 1 keep the pixel size valid for
// Qt.
void SetFontHeight(QFont& pFont, int pHeight)
{
  // Set before the ratio is measured, because the probe copies this font. Without hinting the
  // metrics grow evenly with the size, so a ratio taken at 1000 pixels holds for small sizes.
  pFont.setHintingPreference(QFont::PreferNoHinting);
  pFont.setPixelSize(std::max(1, RoundEven(std::max(1, pHeight) / CellHeightPerPixel(pFont))));
}

void SetFontHeight(QPainter& pCanvas, int pHeight)
{
  QFont lFont = pCanvas.font();
  SetFontHeight(lFont, pHeight);
  pCanvas.setFont(lFont);
}

int TextWidth(const QPainter& pCanvas, const QString& pText)
{
  // Rounded up so that a column of this width holds the text without eliding it; the page number
  // in the footer relies on this.
  return static_cast<int>(std::ceil(QFontMetricsF(pCanvas.font()).horizontalAdvance(pText)));
}

// The result depends on the font alone; the text does not enter into it.
int TextHeight(const QPainter& pCanvas, const QString& pText)
{
  const QFontMetricsF lMetrics(pCanvas.font());
  return RoundEven(lMetrics.ascent() + lMetrics.descent());
}

// Draws one line with its top at pY, cut with an ellipsis when it is wider than the column. The
// position is in canvas coordinates, so on an upward canvas the caller passes the negated page
// distance.
void DrawColumnText(QPainter& pCanvas, int pX, int pY, const QString& pText, int pWidth, TAlignment pAlignment)
{
  if (pWidth < 0)
    return;
  const QFontMetricsF lMetrics(pCanvas.font());
  const QString lText = lMetrics.elidedText(pText, Qt::ElideRight, pWidth);
  int lFlags = Qt::TextSingleLine | Qt::AlignTop | Qt::TextDontClip;
  switch (pAlignment) {
  case taRightJustify: lFlags |= Qt::AlignRight; break;
  case taCenter: lFlags |= Qt::AlignHCenter; break;
  default: lFlags |= Qt::AlignLeft; break;
  }
  // The box is far taller than a line because the text hangs from its top; only its width matters,
  // for the alignment.
  Upright(pCanvas, pX, pY, [&] { pCanvas.drawText(QRectF(0, 0, pWidth, 2000), lFlags, lText); });
}

// Stacks the header blocks downward and returns the page distance where the content may start,
// positive on either kind of canvas. With a base size of 32, a top margin of 100 and only a title
// and a header line, the title is at 100, the header line at 100 + 58 + 36 = 194, and the result
// is 194 + 36 + 64 = 294. The painter keeps the bold font and the last height.
int DrawExportHeader(QPainter& pCanvas, const QPoint& pPageSize, const TRect& pMargins,
                     const TExportHeaderStrings& pHeader, int pBaseSize)
{
  struct TBlock
  {
    // Refers to the caller's string, which outlives the local table.
    const QString& Text;
    int Height;
    // Space above the block in canvas units; unlike the height, it does not scale with the base
    // size.
    int Gap;
    TAlignment Alignment;
  };
  const TBlock lBlocks[] = {
      {pHeader.TitleLine, ExportSize58(pBaseSize), 0, taCenter},
      {pHeader.VersionInfo, ExportSize24(pBaseSize), 2, taCenter},
      {pHeader.HeaderLine, ExportSize36(pBaseSize), 36, taCenter},
      {pHeader.DriveInformation, ExportSize36(pBaseSize), 24, taLeftJustify},
      {pHeader.FolderInformation, ExportSize36(pBaseSize), 24, taLeftJustify},
  };
  QFont lFont = pCanvas.font();
  lFont.setBold(true);
  pCanvas.setFont(lFont);
  const bool lUpward = IsUpward(pCanvas);
  const int lWidth = pPageSize.x() - pMargins.Left - pMargins.Right;
  int y = pMargins.Top;
  bool lFirst = true;
  for (const TBlock& lBlock : lBlocks) {
    // An empty block takes its gap with it, and the first block drawn starts directly at the
    // margin.
    if (lBlock.Text.isEmpty())
      continue;
    if (!lFirst)
      y += lBlock.Gap;
    lFirst = false;
    SetFontHeight(pCanvas, lBlock.Height);
    for (const QString& lLine : lBlock.Text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
      DrawColumnText(pCanvas, pMargins.Left, lUpward ? -y : y, lLine, lWidth, lBlock.Alignment);
      y += lBlock.Height;
    }
  }
  return y + 64;
}

// Puts the page number at the right margin and the text at the left, in the painter's current
// font. The text's top edge lies on the bottom margin line, so the footer hangs into the margin.
// Returns the page distance of its lower edge.
int DrawPageFooter(QPainter& pCanvas, const QPoint& pPageSize, const QString& pText, const TRect& pMargins,
                   int pPageNumber)
{
  const int lHeight = TextHeight(pCanvas, QStringLiteral("Gg"));
  const int y = pPageSize.y() - pMargins.Bottom;
  const int lDrawnY = IsUpward(pCanvas) ? -y : y;
  int x = pPageSize.x() - pMargins.Right;
  // A page number of -1 means none, and the text may then run to the right margin.
  if (pPageNumber != -1) {
    const QString lPage = Format(ResStr("Page %d"), {QString::number(pPageNumber)});
    const int lPageWidth = TextWidth(pCanvas, lPage);
    // x becomes the limit for the text as well, so a long text is elided before it reaches the
    // number.
    x -= lPageWidth;
    DrawColumnText(pCanvas, x, lDrawnY, lPage, lPageWidth, taLeftJustify);
  }
  DrawColumnText(pCanvas, pMargins.Left, lDrawnY, pText, x - pMargins.Left, taLeftJustify);
  return y + lHeight;
}

void DrawGradientRect(QPainter& pCanvas, TGradientDirection pDirection, const QRect& pRect, TColor pStartColor,
                      TColor pEndColor, TColor pMiddleColor, const QRect* pClip)
{
  pCanvas.save();
  // An existing clip is narrowed, not replaced, so the gradient stays inside what the caller
  // allowed; the restore at the end brings the old clip back.
  if (pClip)
    pCanvas.setClipRect(*pClip, pCanvas.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
  auto lFill = [&](const QRect& pPart, TColor pFrom, TColor pTo) {
    if (pPart.isEmpty())
      return;
    // The end point is one past the last pixel, since QRect's own right and bottom edges are
    // inclusive.
    const QPointF lEnd = pDirection == gdHorizontal ? QPointF(pPart.left() + pPart.width(), pPart.top())
                                                    : QPointF(pPart.left(), pPart.top() + pPart.height());
    QLinearGradient lGradient(QPointF(pPart.topLeft()), lEnd);
    lGradient.setColorAt(0, ToQColor(pFrom));
    lGradient.setColorAt(1, ToQColor(pTo));
    pCanvas.fillRect(pPart, lGradient);
  };
  if (pMiddleColor == clNone)
    lFill(pRect, pStartColor, pEndColor);
  else if (pDirection == gdHorizontal) {
    // The second part takes whatever the first leaves, so an odd width shows neither a gap nor an
    // overlap.
    const int lHalf = RoundEven(pRect.width() / 2.0);
    lFill(QRect(pRect.left(), pRect.top(), lHalf, pRect.height()), pStartColor, pMiddleColor);
    lFill(QRect(pRect.left() + lHalf, pRect.top(), pRect.width() - lHalf, pRect.height()), pMiddleColor, pEndColor);
  } else {
    const int lHalf = RoundEven(pRect.height() / 2.0);
    lFill(QRect(pRect.left(), pRect.top(), pRect.width(), lHalf), pStartColor, pMiddleColor);
    lFill(QRect(pRect.left(), pRect.top() + lHalf, pRect.width(), pRect.height() - lHalf), pMiddleColor, pEndColor);
  }
  pCanvas.restore();
}

// Paints from the outside in: frame, background, filled share, then the text in two passes. The
// brush colour gives the background and the pen colour the wanted text colour. A bar at 0 that is
// 200 wide and 20 high with a frame has b = 1 and an inside from 2 to 198; a fraction of 0.5 fills
// up to 2 + 98 = 100.
void DrawColoredPercentBar(QPainter& pCanvas, const QRect& pRect, double pFraction, TColor pStartColor,
                           TColor pEndColor, const QString& pText, TColor pFrameColor)
{
  // Edges as left/top inclusive, right/bottom exclusive.
  const TColor lBrush = FromQColor(pCanvas.brush().color());
  const QColor lBackground = ToQColor(TColorHelper::GetReducedColor(lBrush, 0.12));
  const int b = std::max(1, pRect.height() / 20);
  int lLeft = pRect.left() + b;
  int lTop = pRect.top() + b;
  int lRight = pRect.left() + pRect.width() - b;
  int lBottom = pRect.top() + pRect.height() - b;
  if (pFrameColor != clNone) {
    // The frame is a full rectangle; the background drawn later on the smaller inside leaves a
    // ring of width b.
    FillRect(pCanvas, lLeft, lTop, lRight, lBottom, ToQColor(pFrameColor));
    lLeft += b;
    lTop += b;
    lRight -= b;
    lBottom -= b;
  }
  FillRect(pCanvas, lLeft, lTop, lRight, lBottom, lBackground);
  const int lFilledRight = lLeft + RoundEven((lRight - lLeft) * pFraction);
  // A negative fraction ends left of the inside and draws no fill.
  if (lFilledRight >= lLeft) {
    if (pStartColor == pEndColor)
      FillRect(pCanvas, lLeft, lTop, std::min(lFilledRight, lRight), lBottom, ToQColor(pStartColor));
    else {
      // The gradient spans the bar as if it were full, and the unfilled rest is then covered with
      // background. A given position thus has the same colour at any fraction, instead of the
      // gradient being squeezed into the share.
      const int lGradientRight = pRect.left() + pRect.width() - 2 * b;
      if (lGradientRight > lLeft && lBottom > lTop)
        DrawGradientRect(pCanvas, gdHorizontal, QRect(lLeft, lTop, lGradientRight - lLeft, lBottom - lTop), pStartColor,
                         pEndColor, clNone, nullptr);
      FillRect(pCanvas, lFilledRight, lTop, lGradientRight, lBottom, lBackground);
    }
  }
  // Percentages and short texts are centred; longer ones start at the left, where eliding keeps
  // their beginning.
  const TAlignment lAlignment = pText.contains(QLatin1Char('%')) || pText.size() <= 8 ? taCenter : taLeftJustify;
  const int lTextTop = lTop + ((lBottom - lTop) - TextHeight(pCanvas, pText)) / 2;
  // The text in the pen's colour where that reads, else in the readable colour nearest to
  // it: over the background against the background, over the filled share against the
  // fill, both ends of its gradient (the text may cross any part of it).
  const int lFillRight = std::min(lFilledRight, lRight);
  const TColor lWanted = FromQColor(pCanvas.pen().color());
  // Both passes draw the same text at the same place under clips that do not overlap, so a glyph
  // crossing the fill's edge changes colour there.
  auto lDrawText = [&](const QRegion& pClip, TColor pColor) {
    if (pClip.isEmpty())
      return;
    pCanvas.save();
    pCanvas.setClipRegion(pClip, pCanvas.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    QPen lPen = pCanvas.pen();
    lPen.setColor(ToQColor(pColor));
    pCanvas.setPen(lPen);
    DrawColumnText(pCanvas, lLeft + 1, lTextTop, pText, (lRight - 1) - (lLeft + 1), lAlignment);
    pCanvas.restore();
  };
  // the columns of the fill, over the bar's whole height: a tall glyph is not cut
  const QRect lFilled(QPoint(lLeft, pRect.top()), QPoint(lFillRight - 1, pRect.bottom()));
  lDrawText(QRegion(pRect).subtracted(QRegion(lFilled)),
            TColorHelper::ReadableTextColor(FromQColor(lBackground), lWanted, lWanted));
  if (lFilled.isEmpty())
    return;
  TColor lFillEnd = pEndColor;
  const int lGradientRight = pRect.left() + pRect.width() - 2 * b;
  if (pStartColor != pEndColor && lGradientRight > lLeft) {
    // the gradient's colour at the fill's right edge
    const double t = std::clamp(static_cast<double>(lFillRight - lLeft) / (lGradientRight - lLeft), 0.0, 1.0);
    const auto lChannel = [&](int pShift) {
      const double lFrom = (pStartColor >> pShift) & 0xFF;
      const double lTo = (pEndColor >> pShift) & 0xFF;
      return static_cast<TColor>(std::lround(lFrom + (lTo - lFrom) * t)) << pShift;
    };
    lFillEnd = lChannel(0) | lChannel(8) | lChannel(16);
  }
  // Rates a text colour by its weaker contrast at the two ends of the fill. A colour with 5 and 3
  // counts as 3 and loses to one with 4 and 4.2.
  const auto lReadsOnFill = [&](TColor pText) {
    return std::min(TColorHelper::ContrastRatio(pText, pStartColor), TColorHelper::ContrastRatio(pText, lFillEnd));
  };
  const TColor lOnStart = TColorHelper::ReadableTextColor(pStartColor, lWanted, lWanted);
  const TColor lOnEnd = TColorHelper::ReadableTextColor(lFillEnd, lWanted, lWanted);
  lDrawText(lFilled, lReadsOnFill(lOnStart) >= lReadsOnFill(lOnEnd) ? lOnStart : lOnEnd);
}

// Picks the colours by the brush: the values hold blue in the top byte, so both pairs are blues,
// with a grey frame.
void DrawPercentBar(QPainter& pCanvas, const QRect& pRect, double pFraction, const QString& pText)
{
  // On a dark brush the blues are dark enough for light text all along (the light ones'
  // start, $FF7070, gave 3.3:1 under the dark style's text).
  const bool lDark = TColorHelper::IsDark(FromQColor(pCanvas.brush().color()));
  DrawColoredPercentBar(pCanvas, pRect, pFraction, lDark ? 0xFF4848 : 0xFFC0C0, lDark ? 0xFF2020 : 0xFF7070, pText,
                        0xB0B0B0);
}

void DrawArrow(QPainter& pCanvas, TScrollDirection pDirection, const QPoint& pLocation, int pSize)
{
  if (pSize <= 0)
    return;
  const int x = pLocation.x();
  const int y = pLocation.y();
  const int s = pSize;
  // The square runs from the location toward growing x and, on an upward canvas, toward
  // the bottom of the page (decreasing y).
  const int lDown = IsUpward(pCanvas) ? -1 : 1;
  QPolygon lTriangle;
  switch (pDirection) {
  // At (10, 10) with size 8 the tip is at (14, 18) on a downward canvas and at (14, 2) on an
  // upward one.
  case sdDown: lTriangle << QPoint(x, y) << QPoint(x + s, y) << QPoint(x + s / 2, y + lDown * s); break;
  case sdUp: lTriangle << QPoint(x, y + lDown * s) << QPoint(x + s, y + lDown * s) << QPoint(x + s / 2, y); break;
  case sdLeft: lTriangle << QPoint(x + s, y) << QPoint(x + s, y + lDown * s) << QPoint(x, y + lDown * s / 2); break;
  case sdRight: lTriangle << QPoint(x, y) << QPoint(x, y + lDown * s) << QPoint(x + s, y + lDown * s / 2); break;
  }
  pCanvas.save();
  // The pen's colour must be read before the pen is replaced, as setting a bare pen style resets
  // the colour to black.
  pCanvas.setBrush(pCanvas.pen().color());
  pCanvas.setPen(Qt::NoPen);
  pCanvas.drawPolygon(lTriangle);
  pCanvas.restore();
}

// Fills the rectangle without keeping the picture's proportions. Negative widths or heights are
// normalized first, so they do not mirror the picture.
void StretchDrawImage(QPainter& pCanvas, const QImage& pImage, const QRect& pRect)
{
  if (pImage.isNull())
    return;
  const QRect lRect = pRect.normalized();
  const bool lUpward = IsUpward(pCanvas);
  // On an upward canvas the rectangle's top edge is its greatest y.
  const int lTop = lUpward ? lRect.top() + lRect.height() : lRect.top();
  Upright(pCanvas, lRect.left(), lTop, [&] { pCanvas.drawImage(QRectF(0, 0, lRect.width(), lRect.height()), pImage); });
}

// Replaces the middle of a name with dots, keeping its beginning and its extension:
// holidaypicture.jpg may become holid....jpg. The result can still be wider than the limit, since
// the tail and two leading characters are not cut.
QString ShortenFileNameToWidth(const QString& pFileName, int pMaxWidth, const QPainter* pCanvas)
{
  QFont lFont;
  if (pCanvas)
    lFont = pCanvas->font();
  else if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    lFont = QGuiApplication::font();
  else
    return pFileName;
  const QFontMetricsF lMetrics(lFont);
  auto lWidth = [&](const QString& pText) { return lMetrics.horizontalAdvance(pText); };
  if (pMaxWidth >= lWidth(pFileName))
    return pFileName;
  const QString lSuffix = QFileInfo(pFileName).suffix();
  // The tail is the extension with its dot, held between 3 and 6 characters: .jpeg stays whole,
  // .properties leaves erties, and a name without an extension keeps its last three.
  const qsizetype lTailLength = std::clamp<qsizetype>(lSuffix.isEmpty() ? 0 : lSuffix.size() + 1, 3, 6);
  const QString lTail = pFileName.right(lTailLength);
  // The lower bound matters for names shorter than the tail, because left() with a negative length
  // returns the whole string and the name would appear twice.
  QString lHead = pFileName.left(std::max<qsizetype>(0, pFileName.size() - lTailLength));
  const QString lDots = QStringLiteral("...");
  while (lWidth(lDots) + lWidth(lHead) + lWidth(lTail) > pMaxWidth && lHead.size() > 2)
    lHead.chop(1);
  return lHead + lDots + lTail;
}
