// The root operations of the "outlook:" target ("IRootOperations" + "outlook:"). A mailbox
// file is scanned read-only: deleting (with or without undo) is offered, so that the user
// is told why nothing happens, and raises the service's read-only error (EOSError 19)
// without touching the file or the tree; every other command is not offered.
#pragma once

#include "targets/remote/Qiv.RemoteStorage.RootOperations.h"

class TOutlookOperations : public TBaseRemoteStorageRootOperations
{
public:
  using TBaseRemoteStorageRootOperations::TBaseRemoteStorageRootOperations;

  // Delete and delete without undo: true; anything else false.
  bool SupportsCommand(const TShellCommand& pCommand, const Ref<IHierarchicalObject>& pObject) override;
  // Nil: no item content can be read out of the file.
  Ref<IStream> GetStream(const Ref<IHierarchicalObject>& pObject, TStreamRetrieval pRetrieval) override;
  using TBaseRemoteStorageRootOperations::InvokeOperation;
  // Delete: the read-only error, the tree unchanged. Other commands: the read-only error
  // too (they would change the file) unless they change nothing.
  void InvokeOperation(const Ref<IHierarchicalObject>& pObject, const TShellCommand& pOperation) override;

protected:
  QString ProtocolPrefix() const override;
};

// Registers TOutlookOperations as "IRootOperations" + "outlook:".
void RegisterOutlookOperations();
