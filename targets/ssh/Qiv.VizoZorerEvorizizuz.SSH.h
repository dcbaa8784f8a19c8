// TSSHRootOperations: the file operations on the items of an "ssh:" scan root. Each runs
// through the root's communicator (the target's IRemoteStorageService): one command with
// every name quoted, or SFTP for the transfers. Items are addressed by their full paths,
// which are the target's addresses.
//
// - Deletes are final whatever the command says: the host has no recycle bin.
// - Rename and new folder take one path component (RenameTargetNameError); a rename never
//   replaces an item of that name (183).
// - Copy, paste and delete are those of TBaseRemoteStorageRootOperations; an upload never
//   replaces an item of that name on the host (183).
//
// A stream over a file's content reads the whole file once through SFTP (at most
// TFile::cReadAllBytesLimit bytes); with NoRecall a file above 1 MiB gives none.
//
// Without a communicator (a root that is no SSH scan) every command raises EOSError 50.
// Any thread; the communicator serialises what it must.
#pragma once

#include "targets/remote/Qiv.RemoteStorage.RootOperations.h"
#include "targets/ssh/Qiv.SSH.Communicator.h"

class TSSHRootOperations : public TBaseRemoteStorageRootOperations
{
public:
  using TBaseRemoteStorageRootOperations::TBaseRemoteStorageRootOperations;

  // Registers the class as the root operations of "ssh:" roots.
  static void Register();

  void InvokeOperation(const Ref<IHierarchicalObject>& pObject, const TShellCommand& pOperation) override;
  using TBaseRemoteStorageRootOperations::InvokeOperation;
  // The base's check, then whether the item's path exists on the host.
  bool CheckIfValid(const Ref<IHierarchicalObject>& pObject) override;
  // Copy, cut, new folder and delete without undo; paste into a folder; rename of anything
  // but a "[Files]" node. Never a delete to a recycle bin.
  bool SupportsCommand(const TShellCommand& pCommand, const Ref<IHierarchicalObject>& pObject) override;
  // A read-only stream over the content of a file; nil for anything else.
  Ref<IStream> GetStream(const Ref<IHierarchicalObject>& pObject, TStreamRetrieval pRetrieval) override;

  // The communicator of the root's scan; raises EOSError 50 naming pPath without one.
  Ref<TUnixCommunicator> GetCommunicator(const QString& pPath);

protected:
  QString ProtocolPrefix() const override { return QStringLiteral("ssh:"); }
  // The communicator: a root that is no SSH scan has none.
  Ref<IRemoteStorageService> RequireService(const QString& pPath) override;
  // Refuses a name taken on the host (183), then uploads.
  void UploadInto(const QString& pLocalFile, const Ref<IHierarchicalObject>& pFolder) override;

private:
  void Rename(const Ref<IHierarchicalObject>& pObject, const QString& pNewName);
  void CreateNewFolder(const Ref<IHierarchicalObject>& pParentFolder, const QString& pName);
};
