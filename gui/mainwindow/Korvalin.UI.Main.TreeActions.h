// The main window's actions on the directory tree and on the lists of the right-hand pages:
// expanding the tree to a level or a size threshold, finding the deepest folder, searching
// the tree, refreshing a branch, a folder or every scan, selecting in the lists and choosing
// the details list's columns. Every update handler reads the current node, root, page and
// settings anew; the handlers keep no state.
//
// The active list is the list of the page shown: "DetailsList", "ExtensionsList",
// "UsersList" or "TopFilesList"; the other pages have none.
//
// Actions whose window does not exist on this system (the scan error list, the move/copy
// dialog, the software control-panel applet) stay disabled and say why in their hint.
//
// Threads: main thread (refreshes and expansions start their own work).
#pragma once

#include "core/base/Qiv.Core.h"
#include "model/Qiv.Enumerators.Interfaces.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"

#include <QString>

class IMainWindowContext;

// Adds the family's actions to pForm.
void CreateTreeActions(IMainWindowContext& pForm);

// The expansion of the level actions: the depth value pDepth (vt_DirLevel) over folders and
// files nodes, neither restricted to expanded nodes nor asked of a presenter.
TRecursionLevel ExpandLevelOf(double pDepth);

// The folder of greatest depth (vt_DirLevel) in pStart's branch, pStart included: depth
// first, children in the order the node gives them, non-folders skipped; among equally deep
// folders the first one met. Nil for nil.
Ref<IHierarchicalElement> FindDeepestFolder(const Ref<IHierarchicalElement>& pStart);

// The root states in which a folder of the root cannot be refreshed: scanning, comparing,
// closed, showing a previous state, the grouped-scans root.
inline constexpr TRootStates cNoRefreshStates = rsScanning | rsComparing | rsDisposed | rsPreviousState | rsVirtual;
