// The root operations of the "outlook:" target ("IRootOperations" + "outlook:"). A mailbox
// file is scanned read-only: deleting (with or without undo) is offered, so that the user
// is told why nothing happens, and raises the service's read-only error (EOSError 19)
// without touching the file or the tree. An item (not a folder) can be opened ("Open", the
// default action: a temporary message file handed to the desktop's opener) and read as a
// stream (its message file); every other command is not offered.
#pragma once

#include "targets/outlook/Qiv.Outlook.Service.h"
#include "targets/remote/Qiv.RemoteStorage.RootOperations.h"

class TOutlookOperations : public TBaseRemoteStorageRootOperations
{
public:
  using TBaseRemoteStorageRootOperations::TBaseRemoteStorageRootOperations;

  // Delete and delete without undo: true; the default action: true for an item (or no
  // object), false for a folder; anything else false.
  bool SupportsCommand(const TShellCommand& pCommand, const Ref<IHierarchicalObject>& pObject) override;
  // The default action is "Open".
  QString GetActionCaption(TShellAction pAction) override;
  // An item: its message file (TOutlookService::MessageFileOf) as a read-only stream;
  // nil for a folder.
  Ref<IStream> GetStream(const Ref<IHierarchicalObject>& pObject, TStreamRetrieval pRetrieval) override;
  using TBaseRemoteStorageRootOperations::InvokeOperation;
  // Delete: the read-only error, the tree unchanged. The default action on an item: the
  // service's DisplayItem (nothing on a folder). Other commands: the read-only error too
  // (they would change the file) unless they change nothing.
  void InvokeOperation(const Ref<IHierarchicalObject>& pObject, const TShellCommand& pOperation) override;

protected:
  QString ProtocolPrefix() const override;

private:
  // The root's service; without a root (or one without a service), a service for the file
  // pObject's address names (EOSError 3 for an address of no mailbox file).
  Ref<TOutlookService> Service(const Ref<IHierarchicalObject>& pObject);
};

// Registers TOutlookOperations as "IRootOperations" + "outlook:".
void RegisterOutlookOperations();
