// The bulk renamer window with sample content, for korvalin_show_window (and so for
// scripts/screenshot): photos below pFolder (made there) with a replace and a serialize
// rule, the second rule being edited; or, refused, a delete rule that would give two of
// them one name.
#pragma once

#include <QString>
#include <memory>

class TRenamerDialog;

std::unique_ptr<TRenamerDialog> SampleRenamerDialog(const QString& pFolder, bool pRefused);

// The bulk renamer over photos whose numbers a serialize rule turns round: three in a cycle
// and two that swap, none of them refused, since one run renames them all.
std::unique_ptr<TRenamerDialog> SampleRenamerCycleDialog(const QString& pFolder);
