// The main window's actions of the drive list below the directory tree: showing the list,
// adding a path or all shares of a server to it, removing entries for good, scanning the
// selected entry (also by a double click), printing the list and showing drive names. The
// paths the user added (AdditionalDrivesForDriveList) and removed (DriveListExcludes) live
// in the settings; the list's Delete key removes entries as the remove action does.
//
// - ShowDrivesPanelAction, ShowDrivesPanelContextMenuAction, AddUncPathAction,
//   AddAllSharesServerAction, RemoveFromDriveListAction, ScanSelectedDriveAction,
//   PrintDriveListAction (the list printed after the print dialog),
//   ListViewCopyAction (the list as text on the clipboard),
//   DriveListShowShellObjectNames.
//
// Main thread.
#pragma once

#include <QString>

class IMainWindowContext;

// Adds the actions to pForm (while it makes its actions) and hooks the list's double click
// and Delete key.
void CreateDriveListActions(IMainWindowContext& pForm);

namespace DriveListActions {
// Adds pPath to the list and the added paths, and takes it off the removed ones.
void AddPath(IMainWindowContext& pForm, const QString& pPath);
// Adds the accessible shares of the server pServerText names ("\\" put in front when
// missing); an invalid name, and errors of the enumeration, are shown. Nothing for an
// empty text or the preset "\\Server".
void AddAllSharesOfServer(IMainWindowContext& pForm, const QString& pServerText);
// Removes the selected entries for good: local paths are remembered as removed, every path
// leaves the added paths and the list.
void RemoveSelected(IMainWindowContext& pForm);
// Scans the first selected entry and gives the tree the focus.
void ScanSelected(IMainWindowContext& pForm);
} // namespace DriveListActions
