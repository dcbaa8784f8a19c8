// The text colours the shell views give entries by their kind, one routine for the folder
// list and the folder tree: compressed entries blue, encrypted ones green (green when both),
// each lightened where the palette is dark, on whose base clBlue and clGreen are unreadable,
// and made readable on the palette's list colour (ReadableTextColor: 4.5:1 at least).
#pragma once

#include <QColor>

// The colour for an entry of those kinds, each counted only where its switch is on; an
// invalid colour when none applies (the view's own text colour then).
QColor ShellItemKindColor(bool pColorEncrypted, bool pEncrypted, bool pColorCompressed, bool pCompressed);
