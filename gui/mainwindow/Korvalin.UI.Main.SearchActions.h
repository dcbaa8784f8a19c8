// The main window's actions that start the file search window for the current scan: the
// plain search window, the ready-made searches (large, old, temporary and duplicate files,
// long paths, recently created files), the advanced search, and the searches for the files
// of the extension, file group or owner selected in a list or chart. Each ends in one call
// of the file search starter resolved from the service container (IFileSearchStarter),
// which prepares the search settings and runs the search window as a process of its own
// (an argument list, never a command text); without a starter the actions do nothing.
//
// The presenter id an action works for is its property "PresenterID" (a QUuid): the
// selection searches look up the presenter registered under it, the page and chart
// switches point them at the view shown.
//
// Threads: main thread.
#pragma once

#include "model/Qiv.PresenterIDs.h"

class QAction;
class IMainWindowContext;

// Adds the search actions to pForm (while the form makes its actions).
void CreateSearchActions(IMainWindowContext& pForm);

// The presenter id of an action (the null id without one).
TPresenterID ActionPresenterID(const QAction* pAction);
void SetActionPresenterID(QAction* pAction, const TPresenterID& pPresenterID);
