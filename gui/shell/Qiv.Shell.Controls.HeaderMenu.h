// The column menu of a list header, shared by the shell lists and the drive list: one
// checkable entry per column, checked while the column is shown, and optionally a separator
// and "Additional..." for a chooser of all columns.
//
// The menu knows nothing of the list: the caller gives the entries and is told of each toggle
// by the column's key. A toggle the caller refuses puts the check mark back.
//
// Main thread only.
#pragma once

#include "core/shell/Qiv.Shell.Types.ColumnId.h"

#include <QString>
#include <functional>
#include <vector>

class QMenu;
class QWidget;

struct TQivHeaderMenuItem
{
  TShellColumnId Id;
  QString Caption;
  bool Visible = true;
  // False for a column that cannot be hidden (the name column).
  bool Enabled = true;
};

// True when the column was shown (pVisible) or hidden; False refuses the toggle.
using TQivHeaderMenuToggle = std::function<bool(const TShellColumnId& pId, bool pVisible)>;

// A new menu owned by pOwner; pOnMore (when given) is run by the "Additional..." entry.
QMenu* CreateColumnHeaderMenu(QWidget* pOwner, const std::vector<TQivHeaderMenuItem>& pEntries,
                              TQivHeaderMenuToggle pOnToggle, std::function<void()> pOnMore = {});

// The caption of the entry that opens the chooser of all columns.
QString AdditionalColumnsCaption();
