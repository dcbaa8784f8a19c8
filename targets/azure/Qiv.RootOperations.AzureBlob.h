// The root operations of Blob service roots ("IRootOperations" + "azureblob:"): open, copy,
// cut, rename and delete (always final: the service has no recycle bin) on listed blobs and
// virtual folders, all through the root's IAzureStorageService. A folder is renamed by
// copying every blob below it to the new prefix on the server, then deleting the old ones;
// a folder is deleted by deleting every blob below it. A paste into a folder with one name
// copies the folder beside it under that name; a pasted folder of the container is copied
// blob by blob. New folders are refused (EOSError 50): the service has no empty folders.
// Copy to a local folder (download), paste of local files (upload) and of blobs (a
// server-side copy) and rename of a blob (server-side copy, then delete) are those of
// TBaseRemoteStorageRootOperations.
//
// Any thread; the service serialises what it must.
#pragma once

#include "targets/azure/Qiv.Azure.StorageService.h"
#include "targets/remote/Qiv.RemoteStorage.RootOperations.h"

class TAzureBlobOperations : public TBaseRemoteStorageRootOperations
{
public:
  using TBaseRemoteStorageRootOperations::InvokeOperation;
  using TBaseRemoteStorageRootOperations::TBaseRemoteStorageRootOperations;

  // Open for files; copy, cut, rename and delete without undo always; paste into a folder
  // when the clipboard holds files or addresses of the target; nothing else.
  bool SupportsCommand(const TShellCommand& pCommand, const Ref<IHierarchicalObject>& pObject) override;
  // The inherited check, then whether the blob (its properties) or the folder (a listing
  // with at least one entry) still exists, through a clone of the root's service.
  bool CheckIfValid(const Ref<IHierarchicalObject>& pObject) override;
  void InvokeOperation(const Ref<IHierarchicalObject>& pObject, const TShellCommand& pOperation) override;
  // A file's content in memory; nil for anything else, and with NoRecall above 1 MiB.
  Ref<IStream> GetStream(const Ref<IHierarchicalObject>& pObject, TStreamRetrieval pRetrieval) override;

  // The root's service; EInvalidOperation without one of this target.
  Ref<IAzureStorageService> GetAzureService();
  bool FolderExists(const QString& pContainer, const QString& pPath);
  // Deletes every blob below the folder prefix pPath, deepest first.
  void DeleteFolderContents(const QString& pContainer, const QString& pPath);
  // Copies every blob below the folder address pFrom to the folder address pTo.
  void CopyFolder(const QString& pContainer, const QString& pFrom, const QString& pTo);

protected:
  QString ProtocolPrefix() const override { return QStringLiteral("azureblob:"); }

private:
  void Open(const Ref<IHierarchicalObject>& pObject);
  // Whether a paste's destination is the name of a folder copy (one valid name).
  static bool IsFolderCopyName(const QString& pDestination);
  // The clipboard's local files (uploads) and blob addresses (server-side copies) into
  // pFolder; a folder address of the container is copied with everything below it.
  void PasteClipboardInto(const Ref<IHierarchicalObject>& pFolder, const QString& pContainer);
};
