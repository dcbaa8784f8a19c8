// The small stateless painting routines of reports and lists, on a QPainter: one-line
// column text, the header block and the footer line of printed and PDF reports, size bars
// (a bar per row showing a share in percent), gradients, the sort arrow of a column header,
// pictures stretched into a rectangle, and file names shortened to a column width.
//
// Report canvases measure in 0.1 mm with the y axis pointing up (the painter's transform
// has a negative vertical scale): report code keeps positions as positive distances from
// the top and hands them to the painter negated. Text and pictures stay upright on such a
// painter; every other routine draws in the painter's coordinates as they are.
//
// Font heights are cell heights (ascent plus descent), as report layouts count them; text
// is measured without hinting, so that a page laid out on one device breaks like on any
// other.
//
// Threads: a painter belongs to one thread; the routines keep no state but the per-family
// font scale (guarded).
#pragma once

#include "core/base/Qiv.Graphics.h"
#include "core/base/Qiv.GraphicsUtils.ExportHeader.h"
#include "core/shell/Qiv.Shell.Types.ColumnId.h"
#include "reports/text/Qiv.Hierarchical.Exporting.MediaOptions.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <cmath>

class QFont;
class QPainter;

enum TGradientDirection : uint8_t { gdHorizontal, gdVertical };
enum TScrollDirection : uint8_t { sdLeft, sdRight, sdUp, sdDown };

// pValue rounded to the nearest whole number, a half to the even one.
inline int RoundEven(double pValue)
{
  return static_cast<int>(std::nearbyint(pValue));
}

// A plain colour ($00BBGGRR, system colours resolved) as a QColor; clNone is transparent.
QColor ToQColor(TColor pColor);
// The QColor as a plain colour.
TColor FromQColor(const QColor& pColor);

// Round(s x k / 32) with halves to even: the report's size steps for a base size s.
int ExportSize5(int pBaseSize);
int ExportSize24(int pBaseSize);
int ExportSize25(int pBaseSize);
int ExportSize36(int pBaseSize);
int ExportSize58(int pBaseSize);

// Sets the font's size so that a line of it is pHeight units high (ascent plus descent)
// in the painter's coordinates, and switches hinting off.
void SetFontHeight(QFont& pFont, int pHeight);
void SetFontHeight(QPainter& pCanvas, int pHeight);
// Width and height of pText in the painter's font, in the painter's coordinates.
int TextWidth(const QPainter& pCanvas, const QString& pText);
int TextHeight(const QPainter& pCanvas, const QString& pText);

// pText as one line in a column from (x, y), pWidth wide: cut with "..." at the end when it
// is wider, aligned by pAlignment, not clipped; nothing when pWidth < 0. On a canvas whose
// y axis points up, y is the line's top (a negative value) and the text runs downward.
// Ampersands are plain characters.
void DrawColumnText(QPainter& pCanvas, int pX, int pY, const QString& pText, int pWidth, TAlignment pAlignment);

// The report header block (see the .cpp) from the top margin downward; answers the
// distance from the top below it.
int DrawExportHeader(QPainter& pCanvas, const QPoint& pPageSize, const TRect& pMargins,
                     const TExportHeaderStrings& pHeader, int pBaseSize);
// The footer line at the bottom margin: "Page n" ending at the right margin (not for
// pPageNumber -1), the text left-aligned from the left margin up to it. Answers the
// footer's y plus one text height.
int DrawPageFooter(QPainter& pCanvas, const QPoint& pPageSize, const QString& pText, const TRect& pMargins,
                   int pPageNumber);

// A linear gradient over pRect; with pMiddleColor (not clNone) the rectangle is split at
// its middle: the first half runs from the start to the middle colour, the second from the
// middle to the end colour. pClip limits the drawing when given.
void DrawGradientRect(QPainter& pCanvas, TGradientDirection pDirection, const QRect& pRect, TColor pStartColor,
                      TColor pEndColor, TColor pMiddleColor, const QRect* pClip);
// A size bar in the default blues, chosen by the brush colour's darkness.
void DrawPercentBar(QPainter& pCanvas, const QRect& pRect, double pFraction, const QString& pText);
// A size bar: background shade of the brush colour, the filled share as the beginning of
// a full-width gradient, the frame (unless clNone) and the text (see the .cpp), in the
// pen's colour, or where that would not read by 4.5:1 on the background or the fill, in
// the readable colour nearest to it (TColorHelper::ReadableTextColor).
void DrawColoredPercentBar(QPainter& pCanvas, const QRect& pRect, double pFraction, TColor pStartColor,
                           TColor pEndColor, const QString& pText, TColor pFrameColor);
// A filled triangle pointing in pDirection in the square of side pSize at pLocation (its
// corner nearest the origin in the painter's coordinates), in the pen's colour.
void DrawArrow(QPainter& pCanvas, TScrollDirection pDirection, const QPoint& pLocation, int pSize);
// pImage stretched into pRect (any two opposite corners), upright on an upward canvas.
void StretchDrawImage(QPainter& pCanvas, const QImage& pImage, const QRect& pRect);

// pFileName unchanged when it fits pMaxWidth in the painter's font (the application font
// without a painter; unchanged when there is no GUI application either); otherwise
// shortened in the middle: head, "...", and a tail of the extension's length with its dot
// clamped to 3..6 characters; the head keeps at least 2 characters.
QString ShortenFileNameToWidth(const QString& pFileName, int pMaxWidth, const QPainter* pCanvas);
