// The root operations of the S3 targets ("IRootOperations" + "s3:" and + "s3c:"): copies
// out (downloads), pastes (uploads), copies on the store (server-side copies), renames of
// objects (a copy and a delete of the key the object had before the copy), new folders (an empty object whose key ends
// in "/") and deletes, all through the root's service. A folder is deleted depth first: its objects and sub-folders,
// then its own placeholder. Deletes are final (a store has no recycle bin); a delete the server refuses is an error.
//
// Any thread; the services are thread-safe.
#pragma once

#include "targets/remote/Qiv.RemoteStorage.RootOperations.h"
#include "targets/s3/Qiv.S3.Service.h"

class TAamazonS3Operations : public TBaseRemoteStorageRootOperations
{
public:
  using TBaseRemoteStorageRootOperations::TBaseRemoteStorageRootOperations;

  bool SupportsCommand(const TShellCommand& pCommand, const Ref<IHierarchicalObject>& pObject) override;
  // Whether the object still exists (a probe for one entry below its key).
  bool CheckIfValid(const Ref<IHierarchicalObject>& pObject) override;
  Ref<IStream> GetStream(const Ref<IHierarchicalObject>& pObject, TStreamRetrieval pRetrieval) override;
  using TBaseRemoteStorageRootOperations::InvokeOperation;
  void InvokeOperation(const Ref<IHierarchicalObject>& pObject, const TShellCommand& pOperation) override;

  // The root's service as an S3 service; EOSError 50 naming pPath without one.
  Ref<IS3Service> GetS3Service(const QString& pPath);

protected:
  QString ProtocolPrefix() const override { return QStringLiteral("s3:"); }
  // The old object of a renamed file is deleted by its key, whatever became of the item.
  void DeleteRenamedSource(const Ref<IHierarchicalObject>& pObject, const QString& pAddress) override;

private:
  // Whether the folder key pKey lists anything.
  bool FolderHasContent(const Ref<IS3Service>& pService, const QString& pKey);
  // Deletes everything below pKey, depth first.
  void DeleteFolderContents(const Ref<IS3Service>& pService, const QString& pKey);
  // pKey without the bucket segment (compatible stores).
  static QString WithoutBucket(const Ref<IS3Service>& pService, const QString& pKey);
};

class TS3CompatibleOperations : public TAamazonS3Operations
{
public:
  using TAamazonS3Operations::TAamazonS3Operations;

protected:
  QString ProtocolPrefix() const override { return QStringLiteral("s3c:"); }
};

void RegisterS3Operations();
