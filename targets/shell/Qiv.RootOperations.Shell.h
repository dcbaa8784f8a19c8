// The root operations of the "shell:" target ("IRootOperations" + "shell"): items of the
// Trash can be deleted, for good only (both delete commands remove them without a way
// back, through the root's TShellRemoteStorageService); the items of the other virtual
// places are the user's own files and folders, which a scan of a place does not change.
// Nothing else is offered here: a place that is a local folder is scanned by a local root,
// whose operations are the file system's.
#pragma once

#include "targets/remote/Qiv.RemoteStorage.RootOperations.h"

class TShellRootOperations : public TBaseRemoteStorageRootOperations
{
public:
  using TBaseRemoteStorageRootOperations::TBaseRemoteStorageRootOperations;

  // Delete and delete without undo for an item below "shell:Trash"; anything else false.
  bool SupportsCommand(const TShellCommand& pCommand, const Ref<IHierarchicalObject>& pObject) override;
  // The inherited checks, then: the item's local path is still there (a link not followed).
  bool CheckIfValid(const Ref<IHierarchicalObject>& pObject) override;
  // Both deletes are for good; every other command is refused with EOSError 50.
  using TBaseRemoteStorageRootOperations::InvokeOperation;
  void InvokeOperation(const Ref<IHierarchicalObject>& pObject, const TShellCommand& pOperation) override;

  // Whether pAddress is an item below "shell:Trash".
  static bool IsTrashItem(const QString& pAddress);

protected:
  QString ProtocolPrefix() const override { return QStringLiteral("shell"); }
};

// Registers TShellRootOperations as "IRootOperations" + "shell".
void RegisterShellOperations();
