// The main window's actions that act on the scan selected in the directory tree (stop, pause
// and resume, refresh, watch for file-system changes, remove, group with other scans), on the
// window's set of scans (empty the trash, schedule) and on the position in the tree (go up,
// back, forward, rename). Every update handler reads the current node, root and settings
// anew; the handlers keep no state.
//
// - Stopping and removing a scan run on the global worker pool; each work item holds its own
//   reference to the root until it has run, so a root removed meanwhile stays valid for it.
// - "Go up" at the top folder of a scan offers to scan the parent folder instead; on Yes the
//   new scan takes the old one's place (the old root is removed from the window's scans).
// - Emptying the trash asks first (nothing else asks on Linux), then runs on the pool and
//   refreshes the trash folders the window's scans hold.
// - The scheduled scans have no window on Linux yet: their two actions stay disabled.
//
// Threads: main thread (the queued stop, removal and trash run on the pool).
#pragma once

#include "core/base/Qiv.Core.h"

#include <QString>

class IDirectoryTreePresenter;
class QAction;
class QWidget;
class IMainWindowContext;

// Adds the family's actions to pForm.
void CreateScanControlActions(IMainWindowContext& pForm);

// The window's directory tree presenter; nil before the presenters are made and after the
// window's disposal.
Ref<IDirectoryTreePresenter> DirectoryTreePresenter(const IMainWindowContext& pForm);
// Whether pWidget or a control inside it has the keyboard focus; false for nil.
bool HasFocusWithin(const QWidget* pWidget);
// Empties the details list (its rows come back with the list's next fill).
void ClearDetailsList(const IMainWindowContext& pForm);
