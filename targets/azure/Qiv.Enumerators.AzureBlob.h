// TAzureBlobEnumerator: the Blob service target's enumerator. One instance lists one
// folder level of one container, "azureblob://account@container/dir/" (or the web form
// "https://account" + host suffix + "/container/dir/"); the instance is the current item.
// The service has no folders: a level is listed with the delimiter "/" and shows the
// virtual folders the service reports, plus every ancestor folder a blob name implies.
// There is no level above the container.
//
// The root enumerator of a scan makes the target's service (one account and container)
// and signs in on its first Next; its children share the service (not a clone) and skip
// the container check their parent's listing already made. A level is listed once (pages
// of 5000 joined, at most cMaxEntriesPerLevel entries; a page that would list the same
// marker again ends the listing with an error) and kept until Reset.
//
// Paths the enumerator writes are addresses without the account and its key
// ("azureblob://container/dir/"), names percent-encoded.
//
// Threads: one scan thread moves an enumerator; the tree may ask item properties from
// others, which read the name list built once under a lock (a thread that asks while it
// is built waits for it; the level's listing is made then, once).
#pragma once

#include "enumerators/Qiv.Enumerators.Base.h"
#include "targets/azure/Qiv.Azure.StorageService.h"

#include <QSet>
#include <memory>
#include <mutex>

class TAzureBlobEnumerator : public TBaseHierarchicalEnumeratorUnix, public virtual IHighLatency
{
public:
  // The containers asked for per page, and the bound of one level's listing.
  static constexpr int cContainersPerPage = 100;
  static constexpr int cMaxEntriesPerLevel = 5000000;

  // The root's service when pOptions carry an Azure root enumerator, else a new one.
  TAzureBlobEnumerator(const QString& pName, const QString& pAccessKey, const QString& pContainerName,
                       const QString& pPath, const THierarchicalEnumeratorOptions& pOptions);
  TAzureBlobEnumerator(Ref<IAzureStorageService> pService, const QString& pContainerName, const QString& pPath,
                       const THierarchicalEnumeratorOptions& pOptions, bool pContainerChecked = false);

  static QString ProtocolPrefix() { return QStringLiteral("azureblob:"); }
  // An enumerator for an "azureblob:" address or a web address of an account's blob host
  // that names a container; nil otherwise.
  static Ref<IHierarchicalEnumerator> CreateForPath(QString& pPath, const THierarchicalEnumeratorOptions& pOptions);

  QString GetProtocolPrefix() const override { return ProtocolPrefix(); }
  QString GetEnumeratedPath() const override;
  QString GetFullPath() override;
  Ref<IRemoteStorageService> GetRemoteStorageService() override;
  // IStream: the current blob's content (the service's GetStream, at most
  // TFile::cReadAllBytesLimit bytes); nil for a folder, before the first item or when the
  // read fails.
  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override;
  const Ref<IAzureStorageService>& GetAzureService() const { return fRemoteStorageService; }

  bool Next() override;
  void Reset(THierarchicalEnumeratorFlags pFlags) override;
  Ref<IHierarchicalEnumerator> GetChildHierarchicalEnumerator() override;
  QString GetObjectName() override;
  TAttributes GetAttributes() override;
  bool IsFolder() override;
  int64_t GetSize() override;
  TQivFileTime GetLastChangeDate() override;
  QString GetFormattedString(const TShellColumnId& pViewType) override;
  TMetaDataArray GetAdditionalMetaData() override;

  // "Wed, 09 Jun 2021 10:18:14 GMT" as a file time (UTC). Raises EOSError for a text of
  // another form; an invalid date gives 0.
  static TQivFileTime ParseLastModified(const QString& pText);

  // This level's blobs (virtual sub-folders as entries whose name ends in "/"), loaded on
  // first use; other threads reach it through GetBlobNames.
  const QList<TAzureBlobItem>& GetBlobItems();
  // The name list the cursor walks: the entries' names, then the ancestor folders they
  // imply, each once.
  struct TBlobNames
  {
    QStringList List;
    QStringList ListedUnder; // the prefix each name was listed under (fPath, or one below an empty segment)
    QSet<QString> Set;
  };
  std::shared_ptr<const TBlobNames> GetBlobNames();

private:
  void OpenContainer();
  const TAzureBlobItem* CurrentBlob();
  QString CurrentName();

  int fCurrentIndex = -1;
  QStringList fLeftOut; // listed names that cannot be children of this folder, as listed
  TAzureContainerItem fContainer;
  QString fContainerName;
  bool fContainerChecked = false;
  bool fBlobItemsLoaded = false;
  QList<TAzureBlobItem> fBlobItems;
  QStringList fListedUnder; // the prefix each of fBlobItems was listed under
  std::mutex fBlobNamesLock;
  std::shared_ptr<const TBlobNames> fBlobNames; // under fBlobNamesLock, which also guards the loading of fBlobItems
  QString fPath;
  std::unique_ptr<TAzureBlobService> fAzureBlobService;
  Ref<IAzureStorageService> fRemoteStorageService;
};

// Registers the target: the enumerator with the factory (asked first), TAzureBlobOperations
// as "IRootOperations" + "azureblob:", TAzureRemoteStorageService as "IRemoteStorageService"
// + "azureblob:" and TAzureBlobRoot as "IHierarchicalRoot" + "azureblob:".
void RegisterAzureBlobTarget();
