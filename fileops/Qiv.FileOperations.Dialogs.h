// The questions a file operation asks before it runs: the warning before a system folder
// is moved, the confirmations of deletes, and the question about a source whose target
// lies inside it or is itself. Each is a task dialog (TDialog::ShowTaskDialog) whose
// buttons answer the TQivDialogResult they name; without a window the dialog is answered
// with its default button, given below for each. Any thread (the installed host reaches
// the main thread).
#pragma once

#include "core/logging/Qiv.Dialogs.h"
#include "fileops/Qiv.RootOperations.Meta.h"
#include "model/Qiv.Enumerators.Interfaces.h"

#include <QString>
#include <cstdint>

class TFileOperationDialogs
{
public:
  TFileOperationDialogs() = delete;

  // pText with the buttons Cancel, Yes and Yes to all; without a window Yes (the object is
  // skipped, nothing is lost).
  static TQivDialogResult ConfirmSkip(const QString& pText);
  // True when no object of file-system kind is a system folder ("/", the folders of the
  // system below it such as "/usr" or "/etc", the home folder or a folder above it) or the
  // user goes on; without a window False.
  static bool WarnForSystemFolders(const THierarchicalObjects& pObjects, TFileOperationType pOperation);
  // True when every root can move its items to the recycle bin, or the user agrees to
  // remove them from the disk; without a window True.
  static bool ShowForceDeleteConfirmation(const TRootShares& pRootDictionary);
  // "Are you sure ...?" with Yes and No; without a window True.
  static bool ShowDeleteConfirmation(const THierarchicalObjects& pObjects, bool pNoUndo);
  // pMessageText with OK and Cancel: whether the operation goes on without its log or undo
  // script; without a window Cancel (nothing runs without what was asked for).
  static TQivDialogResult AskToContinueAfterError(const QString& pMessageText);
  // The answers to an undo script that exists already.
  enum TUndoScriptAnswer { usReplace = 100, usAppend = 101, usCancel = 102 };
  // Whether the undo script pName that exists is replaced or appended to, or the
  // operation cancelled; without a window Append.
  static TUndoScriptAnswer AskUndoScriptExists(const QString& pName);
  // Whether pPath is a system folder as WarnForSystemFolders sees it.
  static bool IsSystemFolder(const QString& pPath);
};
