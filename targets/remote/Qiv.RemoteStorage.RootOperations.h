// TBaseRemoteStorageRootOperations: the base of the remote targets' root operations ("ssh:",
// "zip:", ...). It holds what they share, all through the root's IRemoteStorageService:
// - a copy with a destination: an address of the same target is a copy on the target
//   (CopyFile, then the new item is told to the size tree); a local path is a download
//   (DownloadTo: a new file, or a folder, not a link to one, to copy into; a folder item is
//   refused with 50, the file-operation engine copies folders file by file; a local item
//   of that name is never replaced, 183);
// - a paste into a folder: of the local files the command's destination names (one a
//   line, as PathListText gives them) or, without a destination, of the clipboard
//   (Qiv.RemoteStorage.Clipboard): its files are uploaded, its addresses of this target
//   copied into the folder; then the folder is told as changed;
// - a rename of a file as a copy to the new name and a delete of the old one (the address
//   read once, before the copy; DeleteRenamedSource);
// - deletes (DeleteRemoteObject), then the item is told as removed.
// A target overrides what it does otherwise, and says which commands it offers
// (SupportsCommand). Any thread; the services serialise what they must.
#pragma once

#include "fileops/Qiv.VizoZorerEvorizizuz.RootOperations.Base.h"
#include "model/Qiv.RemoteStorage.Interfaces.h"

#include <functional>

class TBaseRemoteStorageRootOperations : public TBaseRootOperations
{
public:
  using TBaseRootOperations::InvokeOperation;
  using TBaseRootOperations::TBaseRootOperations;

  // The largest file whose content a stream brings with NoRecall.
  static constexpr int64_t cNoRecallMaxBytes = 1048576;

  // Copy with a destination, paste, rename of a file, delete and delete without undo as
  // above; anything else goes to TBaseRootOperations.
  void InvokeOperation(const Ref<IHierarchicalObject>& pObject, const TShellCommand& pOperation) override;

  // The root's service: through its IRemoteStorageServiceProvider, or the root itself; nil
  // when it has none.
  Ref<IRemoteStorageService> GetRemoteStorageService();
  // Deletes the item through the service and tells the size tree it is gone.
  void DeleteRemoteObject(const Ref<IHierarchicalObject>& pObject, bool pPermanently);
  // Whether a paste into pObject can run: the clipboard holds files or addresses of this
  // target, and pObject is a folder. A clipboard that cannot be read gives false.
  bool CanPaste(const Ref<IHierarchicalObject>& pObject);
  // Whether pPath is an address of this target's protocol (compared without case).
  bool IsSameProtocol(const QString& pPath) const;

protected:
  // The target's protocol prefix, such as "ssh:".
  virtual QString ProtocolPrefix() const = 0;
  // The service for a command on pPath: GetRemoteStorageService, else EOSError 50 naming
  // the address as shown.
  virtual Ref<IRemoteStorageService> RequireService(const QString& pPath);
  // Copies the item to the local pDestination (see above).
  virtual void DownloadTo(const Ref<IHierarchicalObject>& pObject, const QString& pDestination);
  // Uploads one local file into the folder item under its own name.
  virtual void UploadInto(const QString& pLocalFile, const Ref<IHierarchicalObject>& pFolder);
  // Opens a file item with the desktop's handler (the dialog host's IQivWebPageHost): a
  // read-only copy downloaded through the service into a new temporary folder (removed
  // when the program ends). A folder, or a run without a window (no handler), does nothing.
  void OpenDownloadedCopy(const Ref<IHierarchicalObject>& pObject);
  // The name of the item's copy on this machine (OpenDownloadedCopy): its object name; a
  // target whose names may hold a "/" makes one file name of it.
  virtual QString LocalFileName(const Ref<IHierarchicalObject>& pObject) { return pObject->GetObjectName(); }
  // Deletes the renamed file's old object, which was at pAddress before the copy: through
  // pObject while it is still there, else through the root's item now at that address;
  // none is EOSError 2. A target that deletes by address overrides it.
  virtual void DeleteRenamedSource(const Ref<IHierarchicalObject>& pObject, const QString& pAddress);
  // Reads a file's content through pRead (the item's address and the most bytes to take,
  // EOSError ERROR_FILE_TOO_LARGE beyond) into a read-only stream; nil for anything but a
  // file. With NoRecall it takes at most cNoRecallMaxBytes and gives nil for a larger file,
  // whether the item's size says so or the read finds it (the size may be out of date).
  Ref<IStream> ReadContentStream(const Ref<IHierarchicalObject>& pObject, TStreamRetrieval pRetrieval,
                                 const std::function<QByteArray(const QString& pAddress, int64_t pMaxSize)>& pRead);
  // Uploads the files and copies the addresses into the folder item, then tells it changed.
  void PasteInto(const Ref<IHierarchicalObject>& pFolder, const QStringList& pFiles, const QStringList& pAddresses);
};
