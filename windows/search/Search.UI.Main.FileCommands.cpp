/*
 * Decides what the search window's file commands may do, and takes rows of vanished files out of a
 * result list. Most of it is stateless: Availability turns a snapshot of the list and the settings
 * into a visible and an enabled flag, and CheckedOperationOptions passes a command through
 * OperationOf and ShouldApplyOperationType to prepare a copy of the last used options.
 * RemoveNonExisting is the part that changes a list: it asks the target of each row it reaches,
 * gathers the rows found gone, and hands them to TSearchResultCommands for the removal.
 */
#include "windows/search/Search.UI.Main.FileCommands.h"

#include "model/Qiv.RootOperations.Interfaces.h"
#include "windows/search/Search.Presenters.h"
#include "windows/search/Search.UI.Main.ResultCommands.h"

namespace {

bool IsMoveOrCopy(TFileOperationType pType)
{
  return pType == MoveOperation || pType == CopyOperation;
}

bool IsDelete(TFileOperationType pType)
{
  return pType == DeleteOperation || pType == DeleteNoUndoOperation;
}

// Whether the file of pItem is known to be gone: its target's operations say so. A target
// without operations, or one that cannot tell, keeps the row.
bool IsInvalidObject(const Ref<IHierarchicalObject>& pItem)
{
  // A null item counts as still present, so it never lands among the rows to remove.
  if (!pItem)
    return false;
  const Ref<IRootOperations> lOperations = Supports<IRootOperations>(pItem->GetRoot());
  if (!lOperations)
    return false;
  // A check that throws proves nothing about the file, so it is read as "cannot tell" and the row
  // stays.
  try {
    return !lOperations->CheckIfValid(pItem);
  } catch (const std::exception&) {
    return false;
  }
}

} // namespace

QList<TSearchFileCommand> TSearchFileCommands::All()
{
  using C = TSearchFileCommand;
  return {C::Open,
          C::OpenContainingFolder,
          C::Properties,
          C::Cut,
          C::Copy,
          C::DeleteSelected,
          C::MoveChecked,
          C::DeleteChecked,
          C::ArchiveChecked,
          C::PassToExecutable,
          C::RenameChecked,
          C::RemoveNonExisting,
          C::SelectAll,
          C::InvertSelection,
          C::ChangeOwnerSelected,
          C::ChangeOwnerChecked,
          C::Compress,
          C::Decompress};
}

const char* TSearchFileCommands::ActionName(TSearchFileCommand pCommand)
{
  // No default here, so a compiler that warns about unhandled enumerators can point at a new
  // command without a name. A value outside the enumeration falls through to the empty name below.
  switch (pCommand) {
  case TSearchFileCommand::Open: return "OpenSelectedAction";
  case TSearchFileCommand::OpenContainingFolder: return "OpenContainingFolderAction";
  case TSearchFileCommand::Properties: return "PropertiesAction";
  case TSearchFileCommand::Cut: return "ShellCutAction";
  case TSearchFileCommand::Copy: return "ShellCopyAction";
  case TSearchFileCommand::DeleteSelected: return "DeleteSelectedAction";
  case TSearchFileCommand::MoveChecked: return "MoveCheckedAction";
  case TSearchFileCommand::DeleteChecked: return "DeleteCheckedFilesAction";
  case TSearchFileCommand::ArchiveChecked: return "ArchiveCheckedFilesAction";
  case TSearchFileCommand::PassToExecutable: return "PassToExecutableAction";
  case TSearchFileCommand::RenameChecked: return "RenameItemsAction";
  case TSearchFileCommand::RemoveNonExisting: return "RemoveNonExistingAction";
  case TSearchFileCommand::SelectAll: return "SelectAllAction";
  case TSearchFileCommand::InvertSelection: return "InvertSelectionAction";
  case TSearchFileCommand::ChangeOwnerSelected: return "ChangeFileOwnerAction";
  case TSearchFileCommand::ChangeOwnerChecked: return "ChangeFileOwnerOfCheckedFilesAction";
  case TSearchFileCommand::Compress: return "CompressAction";
  case TSearchFileCommand::Decompress: return "DecompressAction";
  }
  return "";
}

TSearchFileCommandAvailability TSearchFileCommands::Availability(TSearchFileCommand pCommand,
                                                                 const TSearchFileCommandState& pState)
{
  // The row count gates the other two: with Rows 0, a Selected of 2 still gives no selection, so
  // stale counts cannot enable a command.
  const bool lRows = pState.HasList && pState.Rows > 0;
  const bool lSelection = lRows && pState.Selected > 0;
  const bool lChecked = lRows && pState.Checked > 0;
  switch (pCommand) {
  case TSearchFileCommand::Open:
  // The pairs are {Visible, Enabled}, in the order of the struct's fields. These two are always
  // shown and merely greyed without a selection.
  case TSearchFileCommand::Properties: return {true, lSelection};
  case TSearchFileCommand::OpenContainingFolder:
    // Hidden while it cannot run, except in the dark style, where it stays (disabled).
    return {lSelection || pState.Dark, lSelection};
  case TSearchFileCommand::Cut:
  case TSearchFileCommand::Copy:
  // ReadOnly both hides and disables, so a caller that looks at Enabled alone is still kept from
  // changing the disk.
  case TSearchFileCommand::DeleteSelected: return {!pState.ReadOnly, lSelection && !pState.ReadOnly};
  case TSearchFileCommand::MoveChecked:
  case TSearchFileCommand::DeleteChecked:
  case TSearchFileCommand::ArchiveChecked:
  case TSearchFileCommand::PassToExecutable: return {!pState.ReadOnly, lChecked && !pState.ReadOnly};
  case TSearchFileCommand::RenameChecked:
    // A missing renamer only disables the command; it stays visible unless ReadOnly hides it.
    return {!pState.ReadOnly, lChecked && !pState.ReadOnly && pState.HasBulkRenamer};
  case TSearchFileCommand::RemoveNonExisting:
  case TSearchFileCommand::SelectAll:
  case TSearchFileCommand::InvertSelection: return {true, lRows};
  // The owner and the file system's compression are for the levels above Simple.
  case TSearchFileCommand::ChangeOwnerSelected: return {!pState.SimpleLevel, lSelection && !pState.ReadOnly};
  case TSearchFileCommand::ChangeOwnerChecked: return {!pState.SimpleLevel, lChecked && !pState.ReadOnly};
  case TSearchFileCommand::Compress: return {!pState.SimpleLevel, lSelection && !pState.ReadOnly && pState.CanCompress};
  case TSearchFileCommand::Decompress:
    return {!pState.SimpleLevel, lSelection && !pState.ReadOnly && pState.CanDecompress};
  }
  // Reached only by a value outside the enumeration: the struct's defaults, visible but disabled.
  return {};
}

TFileOperationType TSearchFileCommands::OperationOf(TSearchFileCommand pCommand)
{
  switch (pCommand) {
  case TSearchFileCommand::MoveChecked: return MoveOperation;
  case TSearchFileCommand::DeleteChecked: return DeleteOperation;
  case TSearchFileCommand::ArchiveChecked: return ZipOperation;
  case TSearchFileCommand::PassToExecutable: return ExecOperation;
  default: return NoOperation;
  }
}

bool TSearchFileCommands::ShouldApplyOperationType(TFileOperationType pNew, TFileOperationType pStored)
{
  // A stored CopyOperation with MoveOperation as the new one gives false, so the dialog opens with
  // the user's last choice, Copy. With ZipOperation stored, the same command gives true and Move
  // replaces it.
  if (IsMoveOrCopy(pNew) && IsMoveOrCopy(pStored))
    return false;
  return !(IsDelete(pNew) && IsDelete(pStored));
}

TFileOperationOptions TSearchFileCommands::CheckedOperationOptions(const TFileOperationOptions& pLastUsed,
                                                                   TSearchFileCommand pCommand, bool pSimpleLevel)
{
  TFileOperationOptions lOptions = pLastUsed;
  lOptions.ExtendedProtocols = !pSimpleLevel;
  const TFileOperationType lType = OperationOf(pCommand);
  // Commands without an operation of their own must not overwrite the stored one with NoOperation;
  // the first test sees to that.
  if (lType != NoOperation && ShouldApplyOperationType(lType, lOptions.OperationType))
    lOptions.OperationType = lType;
  return lOptions;
}

TPresenterIDs TSearchFileCommands::CheckedSearchIDs(const TPresenterID& pCurrent, const TPresenterIDs& pAll,
                                                    bool pCurrentOnly)
{
  // A null ID yields an empty list, not a list holding a null ID, so callers can loop over the
  // result without testing its entries.
  if (pCurrentOnly)
    return pCurrent.isNull() ? TPresenterIDs{} : TPresenterIDs{pCurrent};
  return pAll;
}

int TSearchFileCommands::RemoveNonExisting(TFileSearchPresenter& pList, const Ref<IQivProgressControl>& pProgress)
{
  // Gathered first and removed together at the end, which keeps the removal out of the walk over
  // the rows.
  THierarchicalObjects lGone;
  for (const Ref<IHierarchicalObject>& lItem : pList.GetAsArray(ms_All)) {
    // Cancelling ends the search for missing files, not the removal: if 3 of the first 10 rows
    // were found gone, those 3 are still taken out below.
    if (pProgress && pProgress->IsCancellationRequested())
      break;
    if (IsInvalidObject(lItem))
      lGone.append(lItem);
    if (pProgress)
      pProgress->StepIt(1, QString(), QString());
  }
  if (lGone.isEmpty())
    return 0;
  return TSearchResultCommands::RemoveFromSearchResults(pList, lGone);
}
