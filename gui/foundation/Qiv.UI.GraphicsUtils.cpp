/*
 * Answers system colour indexes from a palette and supplies padding, icon and painting helpers for
 * the windows. A colour takes one of two paths: with a palette at hand it is looked up there
 * directly, and without one it comes from a table of atomics that InstallPaletteSystemColors fills
 * and PaletteColorResolver reads. The table holds zeros until the first installation. Tooltip
 * metrics and drawn icons are kept in function-local statics; the icon cache has no lock, which
 * ties it to the main thread.
 */
#include "gui/foundation/Qiv.UI.GraphicsUtils.h"

#include "core/base/Qiv.GraphicsUtils.ColorHelper.h"
#include "core/system/Qiv.RegUtils.h"
#include "reports/drawn/Qiv.GraphicsUtils.Drawing.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <QPainter>
#include <QPair>
#include <QStyle>
#include <QToolTip>
#include <QWidget>
#include <array>
#include <atomic>
#include <cstdlib>
#include <optional>

namespace {

constexpr uint8_t cSystemColorCount = 31;

// The installed colours; read by any thread through PaletteColorResolver.
std::array<std::atomic<TColor>, cSystemColorCount> gPaletteSystemColors{};

// Relaxed order is enough because each entry is complete in itself; two lookups made while another
// palette is being installed may still come from different palettes.
TColor PaletteColorResolver(uint8_t pIndex)
{
  return pIndex < cSystemColorCount ? gPaletteSystemColors[pIndex].load(std::memory_order_relaxed) : 0;
}

struct TSystemColorRole
{
  QPalette::ColorGroup Group;
  QPalette::ColorRole Role;
};

// The role of each system colour by index; index 25 has none.
std::optional<TSystemColorRole> SystemColorRole(uint8_t pIndex)
{
  using P = QPalette;
  // The position in the table is the colour index, so rows must keep their order. A row left out
  // at the end would still compile and read as Active WindowText, the zero values of both enums.
  static constexpr std::array<TSystemColorRole, cSystemColorCount> cRoles = {{
      {P::Active, P::Button},          // 0 scroll bar
      {P::Active, P::Shadow},          // 1 desktop
      {P::Active, P::Highlight},       // 2 active caption
      {P::Inactive, P::Button},        // 3 inactive caption
      {P::Active, P::Window},          // 4 menu
      {P::Active, P::Base},            // 5 window
      {P::Active, P::Dark},            // 6 window frame
      {P::Active, P::WindowText},      // 7 menu text
      {P::Active, P::Text},            // 8 window text
      {P::Active, P::HighlightedText}, // 9 caption text
      {P::Disabled, P::WindowText},    // 10 active border: visible on light and dark windows
      {P::Active, P::Midlight},        // 11 inactive border
      {P::Active, P::Dark},            // 12 application workspace
      {P::Active, P::Highlight},       // 13 highlight
      {P::Active, P::HighlightedText}, // 14 highlight text
      {P::Active, P::Button},          // 15 button face
      {P::Active, P::Dark},            // 16 button shadow
      {P::Disabled, P::Text},          // 17 grey text
      {P::Active, P::ButtonText},      // 18 button text
      {P::Inactive, P::WindowText},    // 19 inactive caption text
      {P::Active, P::Light},           // 20 button highlight
      {P::Active, P::Shadow},          // 21 3-D dark shadow
      {P::Active, P::Midlight},        // 22 3-D light
      {P::Active, P::ToolTipText},     // 23 tooltip text
      {P::Active, P::ToolTipBase},     // 24 tooltip background
      {P::Active, P::NoRole},          // 25 (none)
      {P::Active, P::Link},            // 26 hot-tracked item
      {P::Active, P::Highlight},       // 27 gradient of the active caption
      {P::Active, P::Window},          // 28 gradient of the inactive caption
      {P::Active, P::Highlight},       // 29 menu highlight
      {P::Active, P::Window},          // 30 menu bar
  }};
  if (pIndex >= cSystemColorCount || cRoles[pIndex].Role == QPalette::NoRole)
    return std::nullopt;
  return cRoles[pIndex];
}

// The tooltip font's measures, taken once.
const QFontMetrics& HintFontMetrics()
{
  static const QFontMetrics lMetrics(QToolTip::font());
  return lMetrics;
}

} // namespace

TColor PaletteSystemColor(const QPalette& pPalette, uint8_t pIndex)
{
  const std::optional<TSystemColorRole> lRole = SystemColorRole(pIndex);
  return lRole ? FromQColor(pPalette.color(lRole->Group, lRole->Role)) : 0;
}

QColor ResolvedColor(TColor pColor, const QPalette& pPalette)
{
  // A top byte of $FF marks a system colour and the low byte is its index: $FF00000F is index 15,
  // the button face.
  if ((pColor >> 24) == 0xFF)
    return ToQColor(PaletteSystemColor(pPalette, static_cast<uint8_t>(pColor & 0xFF)));
  return ToQColor(pColor);
}

QColor ReadableTextColor(const QColor& pBackground, const QColor& pWanted, const QPalette& pPalette)
{
  return ToQColor(TColorHelper::ReadableTextColor(FromQColor(pBackground), FromQColor(pWanted),
                                                  FromQColor(pPalette.color(QPalette::Text))));
}

void InstallPaletteSystemColors(const QPalette& pPalette)
{
  // The table is filled before the resolver is handed over, so that lookups through it find
  // colours and not the initial zeros.
  for (uint8_t i = 0; i < cSystemColorCount; ++i)
    gPaletteSystemColors[i].store(PaletteSystemColor(pPalette, i), std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  SetSystemColorResolver(&PaletteColorResolver);
}

QString PadTextToWidth(const QString& pText, int pWidth, const QFontMetrics& pMetrics)
{
  const int lBlank = pMetrics.horizontalAdvance(QLatin1Char(' '));
  if (lBlank <= 0)
    return pText;
  // With blanks of 4 pixels, a text of 70 and a width of 100, 30 / 4 = 7.5 rounds to 8 blanks and
  // the line ends at 102. A text wider than pWidth gives a negative count and is returned uncut.
  const int lCount = RoundEven(static_cast<double>(pWidth - pMetrics.horizontalAdvance(pText)) / lBlank);
  return lCount > 0 ? pText + QString(lCount, QLatin1Char(' ')) : pText;
}

QImage FileTypeIconImage(const QString& pFileName, bool pFolder, int pSize)
{
  // Many extensions share a type's icon: each icon is drawn once per style and size, the
  // type lookup is what a further extension costs.
  static QHash<QPair<QString, int>, QImage> sDrawn;
  QString lName;
  QMimeType lType;
  if (pFolder)
    lName = QStringLiteral("/folder");
  else {
    // Matching by extension looks at the name alone, so the file is not opened and need not exist.
    lType = QMimeDatabase().mimeTypeForFile(pFileName, QMimeDatabase::MatchExtension);
    lName = lType.iconName() + u'|' + lType.genericIconName();
  }
  // the style draws the folder's and the fallback icons
  const QPair<QString, int> lKey(QApplication::style()->name() + u'|' + lName, pSize);
  if (const auto lFound = sDrawn.constFind(lKey); lFound != sDrawn.constEnd())
    return *lFound;
  QIcon lIcon;
  if (pFolder)
    lIcon = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
  else {
    // The lookup goes from the specific to the general: a C source tries text-x-csrc, then
    // text-x-generic, then the style's plain file icon.
    lIcon = QIcon::fromTheme(lType.iconName(), QIcon::fromTheme(lType.genericIconName()));
    if (lIcon.isNull())
      lIcon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
  }
  return *sDrawn.insert(lKey, lIcon.pixmap(pSize, pSize).toImage());
}

QString PadTextToColumns(const QString& pText, int pColumns)
{
  const QFontMetrics& lMetrics = HintFontMetrics();
  return PadTextToWidth(pText, pColumns * lMetrics.horizontalAdvance(QLatin1Char(' ')), lMetrics);
}

void ReplaceNearColor(QImage& pImage, const QRect& pRect, TColor pColor, int pTolerance)
{
  const QColor lTarget = ToQColor(pColor);
  // Without an overlap the intersection is empty, its bottom lies above its top, and the loops do
  // not run.
  const QRect lArea = pRect.intersected(pImage.rect());
  // The comparison is strict: around a target of 200 a tolerance of 10 takes 191 to 209, a
  // tolerance of 1 takes 200 alone and 0 takes nothing.
  auto lNear = [pTolerance](int a, int b) { return std::abs(a - b) < pTolerance; };
  for (int y = lArea.top(); y <= lArea.bottom(); ++y)
    for (int x = lArea.left(); x <= lArea.right(); ++x) {
      const QColor lPixel = pImage.pixelColor(x, y);
      if (lNear(lPixel.red(), lTarget.red()) && lNear(lPixel.green(), lTarget.green()) &&
          lNear(lPixel.blue(), lTarget.blue())) {
        QColor lExact = lTarget;
        lExact.setAlpha(lPixel.alpha());
        pImage.setPixelColor(x, y, lExact);
      }
    }
}

void DrawExplorerItemBackground(QPainter& pCanvas, const QRect& pRect, TThemedListview pState, uint8_t pKeptSides,
                                const QPalette& pPalette)
{
  constexpr int cOutside = 4;
  // For a row of three cells the first passes left, top and bottom (1 + 2 + 8 = 11), the middle
  // one top and bottom (10) and the last top, right and bottom (14); the clip below hides the
  // sides pushed out.
  const QRect lDrawn = pRect.adjusted((pKeptSides & ksLeft) ? 0 : -cOutside, (pKeptSides & ksTop) ? 0 : -cOutside,
                                      (pKeptSides & ksRight) ? 0 : cOutside, (pKeptSides & ksBottom) ? 0 : cOutside);
  QColor lFill = pPalette.color(QPalette::Highlight);
  lFill.setAlpha(pState == tlListItemHotSelected ? 0x70 : 0x50);
  pCanvas.save();
  pCanvas.setClipRect(pRect, Qt::IntersectClip);
  pCanvas.setRenderHint(QPainter::Antialiasing, false);
  pCanvas.setPen(QPen(pPalette.color(QPalette::Highlight), 1));
  pCanvas.setBrush(lFill);
  // A 1-pixel pen draws the right and bottom lines one pixel beyond the rectangle, so it is made
  // smaller by one to keep the frame inside.
  pCanvas.drawRect(lDrawn.adjusted(0, 0, -1, -1));
  pCanvas.restore();
}

void DrawBitmapResourceScaled(QPainter& pCanvas, const QString& pName, const QRect& pRect)
{
  pCanvas.fillRect(pRect, pCanvas.brush());
  const QImage lImage(pName);
  if (lImage.isNull())
    return;
  pCanvas.save();
  pCanvas.setRenderHint(QPainter::SmoothPixmapTransform, true);
  // QRect's right and bottom are the last pixels inside, hence the + 1: a pRect at (10, 10) of 90
  // by 40 gives a picture of 100 by 50.
  pCanvas.drawImage(QRect(0, 0, pRect.right() + 1, pRect.bottom() + 1), lImage);
  pCanvas.restore();
}

bool IsDwmColorPrevalenceEnabled()
{
  return TRegUtils::GetKeyBool(QStringLiteral("SOFTWARE\\Microsoft\\Windows\\DWM\\ColorPrevalence"));
}

int64_t GetActiveTitleBarColor(const QWidget* pForm)
{
  // The window is checked first, so the registry is read for the active window only.
  if (!pForm || pForm != QApplication::activeWindow() || !IsDwmColorPrevalenceEnabled())
    return -1;
  const auto lAccent = static_cast<uint32_t>(
      TRegUtils::GetKeyValue(QStringLiteral("SOFTWARE\\Microsoft\\Windows\\DWM\\AccentColor"), 0));
  const uint32_t lRed = lAccent & 0xFF, lGreen = (lAccent >> 8) & 0xFF, lBlue = (lAccent >> 16) & 0xFF;
  // Red and blue change places: $FFD77800 becomes $FF0078D7. The 64-bit result keeps opaque white,
  // 4294967295, apart from the -1 for no colour.
  return static_cast<int64_t>(0xFF000000u | (lRed << 16) | (lGreen << 8) | lBlue);
}
