// The main window's actions that start scans from what the user typed, picked or listed:
// the folder combo box's path (StartScanningAction, also run by Enter in the box and by a
// choice from its list that is not yet shown in the tree), the scan-target browser
// (SelectDirectoryAction), path-list files (ImportScanPathsFromFile), the recently scanned
// paths (RecentlyScannedAction, a drop-down menu of the paths and "*** Clear list ***"), the
// mark that scans the current scan at every start (ScanAlwaysOnStartupAction), and the drive
// list's import of the clipboard's folders (ImportPathsFromClipboard, Ctrl+V while the list
// has the focus).
//
// - The scanning itself is TMainScanStart's (IMainWindowContext::ScanStart), the shortcuts'
//   TMainFormScanShortcuts'; the handlers here only bind them to the window's controls.
// - SelectOutlookAction asks for a mailbox file (PST, OST) and scans it read-only
//   (TMainScanStart::SelectOutlookFile). SelectSharepointAction opens the scan-target
//   browser at the SharePoint start address (TMainScanStart::SelectSharepoint).
// - WindowsSytemRestoreAction has nothing to work on here (no system restore): it stays
//   disabled and hidden. OpenDriveInExplorerAction asks the drive list's presenter to open
//   the selected entries in the desktop's file manager.
//
// Threads: main thread.
#pragma once

#include "gui/mainwindow/Korvalin.UI.Main.Context.h"

#include <QObject>
#include <QString>

class IMainWindowContext;

// Adds the family's actions to pForm and binds the folder combo box's Enter and choice to
// StartScanningAction.
void CreateScanEntryActions(IMainWindowContext& pForm);

namespace ScanEntryActions {
// The hint of SelectOutlookAction.
QString OutlookFileHint();
// The folder combo box's choice of pText from its list: the tree's node of that path becomes
// current when a scan shows it; otherwise StartScanningAction runs.
void ShellComboSelect(IMainWindowContext& pForm, const QString& pText);
// Enter (or Return) pressed in the folder combo box runs StartScanningAction, once per key
// press (the filter sits on the box).
class TEnterStartsScan : public QObject
{
public:
  TEnterStartsScan(IMainWindowContext& pForm, QObject* pParent);

protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
  TMainWindowContextPointer fForm;
};
} // namespace ScanEntryActions
