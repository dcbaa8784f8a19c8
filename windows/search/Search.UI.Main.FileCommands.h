// The search window's file commands on its results, without widgets: when each command is
// offered and enabled, the options the file-operation dialog opens with for the checked
// results, the result lists those are taken from, and the removal of results whose files no
// longer exist.
//
// The commands on the selected rows (open, open the containing folder, properties, cut,
// copy, delete, the bulk renamer of the checked ones) run through the presenter of the
// list shown (IUICommandInvokable, as the main window's lists do); those on the checked
// rows (move or copy, delete, archive, pass to an executable) through the file-operation
// dialog, and the end of either reaches the core's FileOperationFinished, which takes what
// was moved or deleted out of every result list.
//
// Threads: main thread.
#pragma once

#include "core/threading/Qiv.Progress.h"
#include "fileops/Qiv.VizoZorerEvorizizuz.FileOperationOptions.h"
#include "model/Qiv.PresenterIDs.h"

#include <QList>

class TFileSearchPresenter;

enum class TSearchFileCommand : uint8_t {
  Open,
  OpenContainingFolder,
  Properties,
  Cut,
  Copy,
  DeleteSelected,
  MoveChecked,
  DeleteChecked,
  ArchiveChecked,
  PassToExecutable,
  RenameChecked,
  RemoveNonExisting,
  SelectAll,
  InvertSelection,
  ChangeOwnerSelected,
  ChangeOwnerChecked,
  Compress,
  Decompress
};

// What the commands' states depend on: the list shown and the settings.
struct TSearchFileCommandState
{
  // A result list is shown.
  bool HasList = false;
  // Its top-level rows, selected rows and checked rows (each only as far as more than
  // none matters).
  int64_t Rows = 0;
  int64_t Selected = 0;
  int64_t Checked = 0;
  // The settings forbid changes on disk.
  bool ReadOnly = false;
  // The user-interface level is Restricted or Simple.
  bool SimpleLevel = false;
  // The window shows the dark style.
  bool Dark = false;
  // The bulk renamer can be shown.
  bool HasBulkRenamer = true;
  // The target of some selected row can compress or decompress it.
  bool CanCompress = false;
  bool CanDecompress = false;
};

struct TSearchFileCommandAvailability
{
  bool Visible = true;
  bool Enabled = false;
};

struct TSearchFileCommands
{
  // The most selected rows asked whether their targets can compress them.
  static constexpr qsizetype cMaxCompressionChecks = 10000;

  // The commands in the order the window makes them.
  static QList<TSearchFileCommand> All();
  // The name of the command's action in the window.
  static const char* ActionName(TSearchFileCommand pCommand);
  static TSearchFileCommandAvailability Availability(TSearchFileCommand pCommand,
                                                     const TSearchFileCommandState& pState);

  // The operation of a command on the checked rows; NoOperation for the others.
  static TFileOperationType OperationOf(TSearchFileCommand pCommand);
  // Whether pNew replaces the stored operation pStored: not when both move or copy ("Move /
  // Copy" covers both), nor when both delete, with or without the trash.
  static bool ShouldApplyOperationType(TFileOperationType pNew, TFileOperationType pStored);
  // The options the file-operation dialog opens with for pCommand: a copy of pLastUsed with
  // the command's operation (as ShouldApplyOperationType decides) and the extended
  // protocols unless the level is Simple or Restricted.
  static TFileOperationOptions CheckedOperationOptions(const TFileOperationOptions& pLastUsed,
                                                       TSearchFileCommand pCommand, bool pSimpleLevel);
  // The result lists the checked rows are taken from: pCurrent alone while pCurrentOnly
  // (the settings' FileOperationsCurrentSearchOnly), else all of pAll.
  static TPresenterIDs CheckedSearchIDs(const TPresenterID& pCurrent, const TPresenterIDs& pAll, bool pCurrentOnly);
  // Takes the rows of pList whose files no longer exist out of the list (rows of targets
  // that cannot tell stay); answers how many went. pProgress (may be nil) steps once a row;
  // once it is cancelled the rows not yet looked at stay.
  static int RemoveNonExisting(TFileSearchPresenter& pList, const Ref<IQivProgressControl>& pProgress = nullptr);
};
