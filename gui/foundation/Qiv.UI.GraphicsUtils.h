// The drawing helpers of the windows, beside the report routines of reports/drawn/ that they
// share (column text, gradients, size bars, shortened file names): the system colours
// answered from the application's palette, tooltip lines padded to a pixel column, near
// colours snapped to one colour, the selection look of list rows, a bundled picture drawn
// scaled, and the title-bar accent colour of the registry.
//
// Main thread, except the installed system-colour lookup, which any thread may call.
#pragma once

#include "core/base/Qiv.Graphics.h"

#include <QPalette>
#include <QRect>
#include <QString>
#include <cstdint>

class QFontMetrics;
class QImage;
class QPainter;
class QWidget;

// The palette colour behind system colour index pIndex ($FF0000nn): window, button face,
// highlight, borders and the rest by the role that plays their part (0 for index 25 and
// any index past the last, 30).
TColor PaletteSystemColor(const QPalette& pPalette, uint8_t pIndex);
// pColor as a QColor, a system colour taken from pPalette; clNone is transparent.
QColor ResolvedColor(TColor pColor, const QPalette& pPalette);
// The text colour to draw where pWanted would stand on pBackground
// (TColorHelper::ReadableTextColor): pWanted, or its hue made lighter or darker until it
// reaches 4.5:1, else the palette's text colour. Alpha is dropped.
QColor ReadableTextColor(const QColor& pBackground, const QColor& pWanted, const QPalette& pPalette);
// Makes pPalette the answer of every system colour (ColorToRGB, TColorHelper), until the
// next call. The colours are copied: later changes of pPalette are not seen.
void InstallPaletteSystemColors(const QPalette& pPalette);

// pText followed by Round((pWidth - text width) / width of one blank) blanks, measured with
// pMetrics; none when that count is not positive.
QString PadTextToWidth(const QString& pText, int pWidth, const QFontMetrics& pMetrics);
// PadTextToWidth to pColumns blank widths of the tooltip font, as it was at the first call.
QString PadTextToColumns(const QString& pText, int pColumns);

// The icon of a file type at pSize x pSize: a folder's for pFolder, else the theme's icon of
// the type pFileName's extension stands for, else the style's file icon. Main thread.
QImage FileTypeIconImage(const QString& pFileName, bool pFolder, int pSize);

// Every pixel of pRect (both edges included; points outside the image are skipped) whose
// red, green and blue each differ from pColor by less than pTolerance becomes pColor.
void ReplaceNearColor(QImage& pImage, const QRect& pRect, TColor pColor, int pTolerance);

enum TThemedListview : uint8_t { tlListItemSelected, tlListItemHotSelected };
// Kept sides of DrawExplorerItemBackground: each bit keeps the frame on that side.
enum : uint8_t { ksLeft = 1, ksTop = 2, ksRight = 4, ksBottom = 8 };

// The selection of a list row: a frame in the highlight colour around a fill of it, lighter
// than the highlight itself (a little stronger for the hot state). A side whose bit is
// missing in pKeptSides has its frame pushed 4 pixels out of pRect, beyond the clip, so
// that neighbouring cells join into one selection.
void DrawExplorerItemBackground(QPainter& pCanvas, const QRect& pRect, TThemedListview pState, uint8_t pKeptSides,
                                const QPalette& pPalette);

// pRect filled with the painter's brush, then the bundled picture pName (":/" resource or
// file) drawn smoothly scaled to pRect's right and bottom from (0, 0). No picture: only
// the fill.
void DrawBitmapResourceScaled(QPainter& pCanvas, const QString& pName, const QRect& pRect);

// The registry's "SOFTWARE\Microsoft\Windows\DWM\ColorPrevalence" of the current user:
// whether title bars show the accent colour.
bool IsDwmColorPrevalenceEnabled();
// -1 unless pForm is the active window and IsDwmColorPrevalenceEnabled; then the accent
// colour "SOFTWARE\Microsoft\Windows\DWM\AccentColor" ($AABBGGRR, 0 when absent) as the
// opaque ARGB value $FFRRGGBB.
int64_t GetActiveTitleBarColor(const QWidget* pForm);
