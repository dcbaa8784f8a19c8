// The main window's commands on files and folders: delete, copy as path, properties, open
// the containing folder or the folder in the file manager, compress and decompress, paste
// and a new folder on the details' background, and the exclusion of folders from their
// scans. Each is a presenter action (gui/foundation/Qiv.VizoZorerEvorizizuz.Actions*) pointed at the
// details list, the top files list or the directory tree; the shell verb actions run their
// command through the presenter's own command invocation and learn in the background
// whether the target of the selection can run it.
//
// Opening in the file manager starts the desktop's application for folders with the
// folder's path as its one argument; no path becomes text of a command line.
//
// Threads: main thread.
#pragma once

#include <QStringList>

class IMainWindowContext;

// Adds the actions of this family to pForm (while it makes its actions).
void CreateFileActions(IMainWindowContext& pForm);

class TMainFileActions
{
public:
  TMainFileActions() = delete;

  // Read-only mode: the commands that change the disk (the three deletes, the details'
  // paste and new folder) are hidden, and shown again when it ends.
  static void ApplyReadOnlyMode(IMainWindowContext& pForm, bool pReadOnly);
  // The folders that hold the items (each once, in the items' order).
  static QStringList ContainingFolders(const QStringList& pItemPaths);
  // The properties window of the items at pPaths (local paths); nothing for none, what
  // failed is shown.
  static void ShowProperties(const QStringList& pPaths);
};
