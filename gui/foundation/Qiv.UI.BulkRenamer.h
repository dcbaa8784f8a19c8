// The bulk renamer of the window: F2 (or the rename command) in a tree or list with several
// rows selected hands the selected items to it. The renamer's window is the main window's
// business: it sets the renamer here once; while none is set, asking for it does nothing
// and nothing is renamed.
//
// Threads: main thread only.
#pragma once

#include "model/Qiv.Enumerators.Interfaces.h"

#include <functional>

using TBulkRenamer = std::function<void(const THierarchicalObjects& pObjects)>;

// Replaces the renamer; nil takes it away.
void SetBulkRenamer(TBulkRenamer pRenamer);
// Whether a renamer is set.
bool HasBulkRenamer();
// Hands pObjects to the renamer; false when there is none or pObjects is empty.
bool ShowBulkRenamer(const THierarchicalObjects& pObjects);
