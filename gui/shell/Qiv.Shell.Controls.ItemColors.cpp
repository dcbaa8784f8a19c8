/*
 * Picks the text colour from the entry's kind and the switches, then from the darkness of the
 * application palette, and passes it through ReadableTextColor against the list's base colour.
 */
#include "gui/shell/Qiv.Shell.Controls.ItemColors.h"

#include "gui/foundation/Qiv.UI.Appearance.h"
#include "gui/foundation/Qiv.UI.GraphicsUtils.h"

#include <QGuiApplication>
#include <QPalette>

QColor ShellItemKindColor(bool pColorEncrypted, bool pEncrypted, bool pColorCompressed, bool pCompressed)
{
  // An entry that is both kinds, with only the compressed switch on, comes out blue.
  const bool lEncrypted = pColorEncrypted && pEncrypted;
  if (!lEncrypted && !(pColorCompressed && pCompressed))
    return QColor();
  const QPalette lPalette = QGuiApplication::palette();
  const bool lDark = TUIAppearance::IsDark(lPalette);
  const QColor lWanted = lEncrypted ? (lDark ? QColor(0x40, 0xC0, 0x40) : QColor(0x00, 0x80, 0x00))
                                    : (lDark ? QColor(0x80, 0x80, 0xFF) : QColor(0x00, 0x00, 0xFF));
  return ReadableTextColor(lPalette.color(QPalette::Base), lWanted, lPalette);
}
