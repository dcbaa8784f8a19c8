// TSSHRootOperations: the file operations on the items of an "ssh:" scan root. Each runs
// through the root's communicator (the target's IRemoteStorageService): one command with
// every name quoted, or SFTP for the transfers. Items are addressed by their full paths,
// which are the target's addresses.
//
// - Deletes are final whatever the command says: the host has no recycle bin.
// - Rename and new folder take one path component (RenameTargetNameError); a rename never
//   replaces an item of that name (183).
// - Copy with a destination: another address of the host is a copy on the host; a local
//   path (a new file, or a folder to copy into) is a download. A folder is refused (50):
//   the file-operation engine makes the folders and copies the files one by one. A local
//   target that exists (a link too) is never replaced (183).
// - Paste into a folder with the local files in the destination (the full paths, one a
//   line, as PathListText gives them) uploads each under its own name; an item of that
//   name on the host is never replaced (183).
//
// A stream over a file's content reads the whole file once through SFTP (at most
// TFile::cReadAllBytesLimit bytes); with NoRecall a file above 1 MiB gives none.
//
// Without a communicator (a root that is no SSH scan) every command raises EOSError 50.
// Any thread; the communicator serialises what it must.
#pragma once

#include "fileops/Qiv.VizoZorerEvorizizuz.RootOperations.Base.h"
#include "targets/ssh/Qiv.SSH.Communicator.h"

class TSSHRootOperations : public TBaseRootOperations
{
public:
  using TBaseRootOperations::TBaseRootOperations;

  // Registers the class as the root operations of "ssh:" roots.
  static void Register();

  void InvokeOperation(const Ref<IHierarchicalObject>& pObject, const TShellCommand& pOperation) override;
  using TBaseRootOperations::InvokeOperation;
  // The base's check, then whether the item's path exists on the host.
  bool CheckIfValid(const Ref<IHierarchicalObject>& pObject) override;
  // Copy, cut, new folder and delete without undo; paste into a folder; rename of anything
  // but a "[Files]" node. Never a delete to a recycle bin.
  bool SupportsCommand(const TShellCommand& pCommand, const Ref<IHierarchicalObject>& pObject) override;
  // A read-only stream over the content of a file; nil for anything else.
  Ref<IStream> GetStream(const Ref<IHierarchicalObject>& pObject, TStreamRetrieval pRetrieval) override;

  // The largest file whose content a stream brings with NoRecall.
  static constexpr int64_t cNoRecallMaxBytes = 1048576;

  // The communicator of the root's scan; raises EOSError 50 naming pPath without one.
  Ref<TUnixCommunicator> GetCommunicator(const QString& pPath);
  // Whether pPath is an address of this target ("ssh:").
  static bool IsSameProtocol(const QString& pPath);

private:
  void Rename(const Ref<IHierarchicalObject>& pObject, const QString& pNewName);
  void CreateNewFolder(const Ref<IHierarchicalObject>& pParentFolder, const QString& pName);
  void CopyOut(const Ref<IHierarchicalObject>& pObject, const QString& pDestination);
  void UploadInto(const Ref<IHierarchicalObject>& pFolder, const QString& pLocalFiles);
};
