// The remote-storage service of the Blob service target ("azureblob:"): one object serves
// one container of one storage account. Addresses of the target are
// "azureblob://account@container/dir/file": the account is the user name, the container
// the host; the account key never appears in an address the program writes (it comes
// from the login store, /PASSWORD or /ENCRYPTEDPASSWORD and is kept in the connection).
// Web addresses of the accounts' public hosts ("https://account" + host suffix +
// "/container/dir") are taken too (ConvertToInternalURL).
//
// Delete, upload, download and copy run under the cloud retry rule of the Blob service
// (TCloudRetry::BlobForm: failures below HTTP are repeated three times with growing
// waits, then raised as EOSError 12007). Every error answer raises its EOSError
// (RaiseHTTPStatusError): a failed delete is a failure. The virtual folder of a folder item
// has no blob of its own, so deleting one that the service does not know is no failure. A
// copy the server has not finished when it answers raises EOSError 170, so that a rename
// (copy, then delete) never deletes the source of an unfinished copy.
//
// Threads: any thread. The connection is written by the sign-in attempt (under the base's
// sign-in lock) and read by the operations through a copy taken under a lock of its own.
#pragma once

#include "core/files/Qiv.Streams.h"
#include "targets/azure/Qiv.Azure.BlobClient.h"
#include "targets/remote/Qiv.RemoteStorage.Service.h"

#include <QVariantList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class IAzureStorageService : public virtual IRemoteStorageService
{
public:
  // A new client on the service's connection; the caller owns it.
  virtual std::unique_ptr<TAzureBlobService> CreateBlobService() = 0;
  // A new service on the same account, key and container, with the same cancelled flag.
  virtual Ref<IAzureStorageService> Clone() = 0;
  virtual void SetWasCanceled(bool pValue) = 0;
  virtual bool GetWasCanceled() = 0;
  // The blob's whole content in memory (at most TFile::cReadAllBytesLimit bytes); no retry.
  virtual Ref<IStream> GetStream(const Ref<IHierarchicalBase>& pObject) = 0;
  virtual QString GetContainerName() const = 0;
  // Authenticate(false); a rejected key raises EOSError 1244 with the container-connection
  // text rather than the login helper's.
  virtual void SignIn() = 0;
};

class TAzureRemoteStorageService : public TBaseUnixRemoteStorageService, public virtual IAzureStorageService
{
public:
  TAzureRemoteStorageService(const QString& pName, const QString& pKey, const QString& pContainerName);
  // What the container passes: the address being scanned (internal or web form).
  explicit TAzureRemoteStorageService(const QVariantList& pArguments);

  static QString ProtocolName() { return QStringLiteral("azureblob"); }
  static QString ContainerConnectionText();

  // The internal form of a web address (host account + suffix, path /container/blob).
  static TURL ConvertToInternalURL(const TURL& pUrl);
  // The blob name of an internal address: its path (percent-encoded when pEncode) without
  // leading "/". Raises EOSError "URL could not be parsed: " + pFullPath.
  static QString GetFullBlobName(const QString& pFullPath, bool pEncode);
  // The folder prefix of an address: its path without leading "/" and with one trailing
  // "/"; empty for an empty path.
  static QString ExtractSubPath(const TURL& pUrl);
  // pText without its trailing "/" characters.
  static QString ExcludeTrailingSlashes(QString pText);
  static TURL GetAzureUrl(const QString& pContainerName);
  static bool IsValid(const TURL& pUrl);
  // For the scan-target picker: the protocol "gdrive", or an http(s) address whose host is
  // the Google Drive web host of the HTTP layer's settings (both without case).
  static bool IsGoogleDriveURL(const TURL& pURL);
  // Whether a listing of pPath in pContainerName holds at least one entry.
  static bool CheckFolderPath(const QString& pContainerName, const QString& pPath,
                              const TAzureBlobService& pAzureBlobService);
  // Raises for an answer of 400 or more: 403 as EOSError 1244 with the container-connection
  // text, any other through RaiseHTTPStatusError.
  static void RaiseForListingStatus(const TCloudResponseInfo& pResponse);
  // Raises for an answer of 400 or more through RaiseHTTPStatusError.
  static void RaiseForStatus(const TCloudResponseInfo& pResponse);

  void Delete(const Ref<IHierarchicalBase>& pObject, bool pPermanently) override;
  void Upload(const QString& pLocalFile, const Ref<IHierarchicalBase>& pTargetFolder,
              bool pPreserveTimeStamps) override;
  void Download(const Ref<IHierarchicalBase>& pObject, const QString& pLocalPath) override;
  void CopyFile(const QString& pSource, const QString& pDestination) override;
  // The service has no folders: nothing is made (the root operations refuse the command).
  void CreateFolder(const QString& pBasePath, const QString& pRelativePath, const QString& pTemplateFolder) override;

  // The base address with the container as host, the account as user name and the key as
  // password: for the sign-in and the login stores only; every text the target writes is
  // made without credentials (ShownAddress, TURL::AsUrl without them).
  TURL GetBaseURL() const override;

  std::unique_ptr<TAzureBlobService> CreateBlobService() override;
  Ref<IAzureStorageService> Clone() override;
  void SetWasCanceled(bool pValue) override { fWasCanceled.store(pValue, std::memory_order_relaxed); }
  bool GetWasCanceled() override { return fWasCanceled.load(std::memory_order_relaxed); }
  // Ends the requests under way (their throttle waits and transfers) with EOSError 995;
  // requests begun later are sent as usual. Any thread. The root calls it when its scan
  // stops.
  void Cancel() noexcept;
  uint64_t CancelEpoch() const noexcept { return fCancelEpoch.load(std::memory_order_acquire); }
  // Called as a throttle wait of one of its clients begins (for the tests).
  void SetWaitStarted(std::function<void()> pWaitStarted) { fWaitStarted = std::move(pWaitStarted); }
  Ref<IStream> GetStream(const Ref<IHierarchicalBase>& pObject) override;
  QString GetContainerName() const override { return fContainerName; }
  void SignIn() override;

protected:
  void PerformAuthAttempt(const TURL& pURL) override;

private:
  TAzureConnectionInfo Connection() const;
  // Runs pOperation under the Blob form of the cloud retry rule.
  template <class F>
  void WithRetry(F&& pOperation);

  mutable std::mutex fConnectionLock;
  TAzureConnectionInfo fConnection; // under fConnectionLock
  QString fContainerName;
  std::atomic<bool> fWasCanceled{false};
  std::atomic<uint64_t> fCancelEpoch{0};
  std::function<void()> fWaitStarted;
  std::atomic<bool> fKeyRejected{false}; // the last sign-in attempt's key was refused
};
