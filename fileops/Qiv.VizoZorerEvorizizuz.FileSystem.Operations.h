// The operations objects of file-system roots. TBaseShellRootOperations: the shared part of
// targets whose items are files and folders at local paths (rename, copy or move of one
// item, change reports to the root). TFileSystemRootOperations: local and network folders,
// WebDAV folders and mounted virtual disks, registered for "file:", "vdisk:" and "webdav:"
// (RegisterRootOperations). Any thread.
//
// Renames never replace: an existing name (a link too, which is never followed) gives
// EOSError 183. A delete of a selection is a run of the file-operation engine; a delete of
// one item (the form the engine calls for items it does not delete itself) is the engine's
// delete of one local item, on the calling thread.
#pragma once

#include "core/shell/Qiv.Shell.ChangeNotifier.Types.h"
#include "fileops/Qiv.VizoZorerEvorizizuz.RootOperations.Base.h"

// Moves one local item into the desktop's trash (a path, not a listed item: the root
// operations delete through TDeleteOperations::DeleteListedItem).
class IRecycleBinPutter : public virtual IInterface
{
public:
  virtual void DeleteWithUndo(const QString& pPath) = 0;
};

// Why pName cannot be the new name of an item renamed or made in its folder: empty, "." or
// "..", holding "/" or NUL, or longer than NAME_MAX bytes as the file name is written. An
// empty text when it can; otherwise the message shown to the user.
QString RenameTargetNameError(const QString& pName);

class TBaseShellRootOperations : public TBaseRootOperations
{
public:
  using TBaseRootOperations::TBaseRootOperations;

  // A copy with a destination copies each item into that folder; a delete, to the trash or
  // without undo, goes to the engine whole (DeleteThroughEngine); a rename takes exactly one
  // item (ENotSupportedException otherwise); a paste takes exactly one folder (PasteInto);
  // the rest as the base does.
  void InvokeOperation(const THierarchicalObjects& pObjects, const TShellCommand& pOperation) override;
  // Rename to the destination (the new name); copy into the destination folder; paste into
  // the folder (PasteInto).
  void InvokeOperation(const Ref<IHierarchicalObject>& pObject, const TShellCommand& pOperation) override;
  // Rename needs an item that can be renamed; paste a folder and files on the clipboard
  // (CanPaste); the rest is offered.
  bool SupportsCommand(const TShellCommand& pCommand, const Ref<IHierarchicalObject>& pObject) override;

  // A folder (no "[Files]" node) and a clipboard whose file list has files; content the
  // clipboard reader refuses counts as none.
  static bool CanPaste(const Ref<IHierarchicalObject>& pFolder);
  // Copies files into pFolder through the container's IFileOperationEngine (none: EOSError
  // 50), as a drop on the folder does, never replacing what is there: the local paths of
  // pOperation's destination (separated by CR LF) when it has one, else the clipboard's file
  // list (Qiv.RemoteStorage.Clipboard). A path that is not absolute, and clipboard content
  // the reader refuses, raise EOSError 87 before anything is copied; nothing to paste does
  // nothing.
  void PasteInto(const Ref<IHierarchicalObject>& pFolder, const TShellCommand& pOperation);

  // Hands the delete of pObjects to the container's IFileOperationEngine as one run (none:
  // EOSError 50), to the trash or, with pNoUndo, for good, and returns: the run has its
  // progress, its cancel and its log, and refuses what DeleteItem refuses (a folder that a
  // link replaced since the listing, a folder in a listed file's place). The engine asks
  // the question of a delete without undo (a no deletes nothing). At the run's end, on one
  // of the engine's threads, the items it deleted are reported removed
  // (NotifyObjectsRemoved) and those it could not delete are shown in one error, each with
  // its reason; an item already gone is neither.
  void DeleteThroughEngine(const THierarchicalObjects& pObjects, bool pNoUndo);

  // False for a "[Files]" node and an item that is not there.
  bool CanRename(const Ref<IHierarchicalObject>& pObject);
  // Renames the item within its folder; nothing when the name is its own. A name that
  // RenameTargetNameError refuses raises EOSError 123; a taken name EOSError 183.
  void Rename(const Ref<IHierarchicalObject>& pObject, const QString& pNewName, TOperationOptions pOptions);
  // Copies (or moves) pSourcePath to pDestinationPath, making the missing folders above it;
  // an existing target is never replaced (EOSError 183).
  static void CopyOrMoveItem(const QString& pSourcePath, const QString& pDestinationPath, bool pMove);
  // Tells the root about a change at once (its IPathChangeObserver), when it observes paths.
  void ShellNotify(TNotificationEvent pEvent, const QString& pPath, const QString& pPath2);
};

class TFileSystemRootOperations : public TBaseShellRootOperations
{
public:
  using TBaseShellRootOperations::TBaseShellRootOperations;

  // The base's list form, but "compress" and "decompress" go to the file-operation engine,
  // and a new folder takes exactly one parent folder.
  void InvokeOperation(const THierarchicalObjects& pObjects, const TShellCommand& pOperation) override;
  // Copy of a file; delete to the trash or without undo (DeleteItem); a new folder (pObject
  // the parent, the destination its name); the rest as the base.
  void InvokeOperation(const Ref<IHierarchicalObject>& pObject, const TShellCommand& pOperation) override;
  // The base's check, then whether something is at the item's path (a final link is not
  // followed: a link that points nowhere is still there).
  bool CheckIfValid(const Ref<IHierarchicalObject>& pObject) override;
  bool SupportsCommand(const TShellCommand& pCommand, const Ref<IHierarchicalObject>& pObject) override;
  // A read-only stream over a regular file (links followed); nil for a folder, and with
  // NoRecall for an offline item. A file that cannot be opened raises EOSError naming it
  // (a FIFO, socket or device: 50).
  Ref<IStream> GetStream(const Ref<IHierarchicalObject>& pObject, TStreamRetrieval pRetrieval) override;

  // Makes pParentFolder's folder pName with the missing folders above it; false on an OS
  // error.
  bool CreateNewFolder(const Ref<IHierarchicalObject>& pParentFolder, const QString& pName);
  // The same, and an OS error is raised as EOSError naming the folder: a new-folder command
  // tells its user why nothing came.
  void CreateNewFolderOrRaise(const Ref<IHierarchicalObject>& pParentFolder, const QString& pName);
  // Deletes the item as the file-operation engine deletes a local item
  // (TDeleteOperations::DeleteListedItem): into the trash, or with pNoUndo for good (a
  // folder with its content, a link as a link), never through a folder that a link has
  // replaced since the listing; then reports it removed. A failure raises EOSError with
  // its code (2 for an item that is gone).
  void DeleteItem(const Ref<IHierarchicalObject>& pObject, bool pNoUndo);
};
