// The main window's actions around scan files: loading a saved scan (XML scan files, and
// SQLite snapshot files, which open as roots of the window's list), saving the current scan
// to such a file, and comparing the current scan with a saved scan or with another path.
// The snapshots of a volume (their comparison and creation) need a snapshot provider; none
// exists on this system, so those two actions stay disabled and say why.
//
// - LoadXMLAction, SaveXMLAction, CompareIndexFileAction, CompareWithPathAction,
//   CompareSnapshotAction, CreateSnapshotAction.
//
// The start folder of the open dialogs is the setting DefaultPathForXMLReport; it becomes
// the folder of each file loaded or compared with. Main thread.
#pragma once

#include "classification/Qiv.SaveDialogProperties.h"

#include <QString>

class IMainWindowContext;

// Adds the actions to pForm (while it makes its actions).
void CreateScanFileActions(IMainWindowContext& pForm);

namespace ScanFileActions {
// The dialog record of the open dialogs: "Open File", all files, scan files and SQLite
// files (SQLite chosen), files that exist, several of them with pMultiSelect, starting in
// pFolder.
TQivSaveDialogProperties OpenDialogProperties(bool pMultiSelect, const QString& pFolder);
// The folder of the first file of a dialog's answer (names split at ";", quotes removed).
QString FolderOfChosenFiles(const QString& pFileNames);
// Opens the files of a dialog's answer in pForm: SQLite snapshot files (known by their
// content) as roots of its list, the others as scan files read by the scan-file reader.
void LoadScanFiles(IMainWindowContext& pForm, const QString& pFileNames);
} // namespace ScanFileActions
