// The remote-storage services of the two S3 targets: TS3BaseService holds what both do
// (one bucket per service object, the bucket's region found on first use, the listing
// pages, object keys from the target's addresses, the items' columns, the storage
// operations with the cloud retry rule), TAmazonRemoteStorageService serves "s3:"
// addresses (the bucket is the host) and TS3CompatibleRemoteStorageService "s3c:"
// addresses at a user-given endpoint (the bucket is the first path segment, path-style
// requests).
//
// Secrets: the access key pair lives in the service's connection; addresses the service
// writes (items' paths, errors, the debug log) carry neither the key id's secret nor any
// user info. The base address keeps the login that signed in, in memory only, for the
// login helper's stores.
//
// Settings (the disk-space settings; the defaults apply without them): S3DefaultEndpoint,
// the Amazon S3 endpoint host ("s3.amazonaws.com"); S3Endpoint and S3CompatibleEndpoint,
// an endpoint that replaces the default or the address's one; S3AllowPlainHttp and
// S3CompatibleAllowPlainHttp, plain http to hosts other than this machine; the model's
// MaxThrottleWaitTime for throttled answers. All of them are switches of a run as well.
//
// Threads: any thread; every request uses its own client, the connection is copied under
// its lock, the region is a lock-protected string.
#pragma once

#include "core/files/Qiv.Streams.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "targets/remote/Qiv.RemoteStorage.Service.h"
#include "targets/s3/Qiv.S3.Client.h"

#include <QDateTime>
#include <QStringList>
#include <atomic>
#include <memory>
#include <mutex>

class IS3Service : public virtual IRemoteStorageService
{
public:
  virtual QString GetBucketName() const = 0;
  // An empty location: the region is not known yet.
  virtual void SetBucket(const QString& pBucketName, const QString& pBucketLocation) = 0;
  // One page of the bucket listing below pPrefix; pMarker "-1-" probes for one entry.
  // Nil when the server's answer is no listing.
  virtual std::unique_ptr<TAmazonBucketResult> GetBucket(const QString& pPrefix, TCloudResponseInfo& pResponseInfo,
                                                         const QString& pMarker) = 0;
  // "name=creation date" per bucket.
  virtual QStringList ListBuckets() = 0;
  virtual void UploadObject(const QByteArray& pContent, const QString& pName,
                            const Ref<IHierarchicalBase>& pTargetFolder) = 0;
  // Deletes the object pKey (a key as sent, without a bucket segment); a delete the server
  // does not confirm raises.
  virtual void DeleteKey(const QString& pKey) = 0;
  virtual void SetWasCancelled(bool pValue) = 0;
  virtual bool GetWasCancelled() const = 0;
  // The object's whole content (at most TFile::cReadAllBytesLimit bytes).
  virtual Ref<IStream> GetStream(const Ref<IHierarchicalBase>& pObject) = 0;
  virtual Ref<IS3Service> Clone() = 0;
  virtual TS3Connection GetConnection() const = 0;
  virtual bool IsCompatible() const = 0;
};

class TS3BaseService : public TBaseUnixRemoteStorageService, public virtual IS3Service
{
public:
  // The Amazon S3 endpoint host of the settings.
  static QString DefaultEndpointHost();

  // The object key of a target address (see the .cpp); EOSError "URL could not be
  // parsed: " for a text that is no address.
  static QString URLToPath(const QString& pURL, bool pEncode, const QString& pConcatenate = QString());
  static QString ExtractBucketName(const TURL& pURL);
  static TURL GetS3Url(const QString& pBucketName, const QString& pProtocolID);
  static bool IsStorageRoot(const QString& pUrl);
  virtual bool IsS3CompatibleAddress(const QString& pUrl) const;

  // IRemoteStorageService
  void Delete(const Ref<IHierarchicalBase>& pObject, bool pPermanently) override;
  void Upload(const QString& pLocalFile, const Ref<IHierarchicalBase>& pTargetFolder,
              bool pPreserveTimeStamps) override;
  void Download(const Ref<IHierarchicalBase>& pObject, const QString& pLocalPath) override;
  void CopyFile(const QString& pSource, const QString& pDestination) override;
  void CreateFolder(const QString& pBasePath, const QString& pRelativePath, const QString& pTemplateFolder) override;

  // IS3Service
  QString GetBucketName() const override;
  void SetBucket(const QString& pBucketName, const QString& pBucketLocation) override;
  std::unique_ptr<TAmazonBucketResult> GetBucket(const QString& pPrefix, TCloudResponseInfo& pResponseInfo,
                                                 const QString& pMarker) override;
  QStringList ListBuckets() override;
  void UploadObject(const QByteArray& pContent, const QString& pName,
                    const Ref<IHierarchicalBase>& pTargetFolder) override;
  void DeleteKey(const QString& pKey) override;
  void SetWasCancelled(bool pValue) override { fWasCancelled.store(pValue); }
  bool GetWasCancelled() const override { return fWasCancelled.load(); }
  Ref<IStream> GetStream(const Ref<IHierarchicalBase>& pObject) override;
  TS3Connection GetConnection() const override;
  bool IsCompatible() const override { return fIsCompatible; }

  virtual QString GetProtocolName() const = 0;

  void GetMetaData(QVariant& Value, const Ref<IMetaDataFormatter>& Formatter, const TShellColumnId& Column,
                   bool& Cacheable) override;

  // The item's vt_LastChange from a listing below its key: the date of its own object, or,
  // for a folder, of the object listed first, replaced by one on a later day; Null without
  // an object.
  QVariant LastChangeFromListing(const Ref<IMetaDataFormatter>& pItem);
  // That date among the objects of such a listing (local time); invalid without one.
  static QDateTime LastChangeOf(const QList<TAmazonObjectResult>& pObjects, const QString& pKey);

  // The region of the bucket, found on first use.
  QString GetBucketLocation();
  // pKey without "bucket/" at its start (compatible stores only).
  QString StripBucketPrefix(const QString& pKey) const;
  // Raises the error of a failed answer (status 400 and above).
  static void CheckResponse(const TCloudResponseInfo& pInfo);

protected:
  TS3BaseService(const TURL& pBaseURL, TS3Connection pConnection, const QString& pBucketName, bool pIsCompatible);

  void PerformAuthAttempt(const TURL& pURL) override;
  // Copies bucket, region, cancelled flag and login onto a clone.
  void CopyStateTo(TS3BaseService& pClone);

private:
  TQivAmazonStorageService CreateStorageService() const;
  void EnsureBucketLocation();
  // The bucket of an item: its volume-name column, else the service's.
  QString BucketOf(const Ref<IHierarchicalBase>& pObject) const;
  QString KeyOf(const QString& pFullPath, bool pEncode) const;

  std::atomic<bool> fWasCancelled{false};
  mutable std::mutex fLock; // guards fBucketName and fConnection
  QString fBucketName;
  TS3Connection fConnection;
  TThreadSafeString fBucketLocation;
  const bool fIsCompatible;
};

class TAmazonRemoteStorageService : public TS3BaseService
{
public:
  TAmazonRemoteStorageService(const QString& pAccessKey, const QString& pSecretAccessKey, const QString& pBucketName);
  // What the container passes: the scan address (its user name is the access key).
  explicit TAmazonRemoteStorageService(const QVariantList& pArguments);

  static TS3Connection CreateConnection(const QString& pAccessKey, const QString& pSecretAccessKey);
  QString GetProtocolName() const override { return QStringLiteral("s3"); }
  Ref<IS3Service> Clone() override;
  bool IsS3CompatibleAddress(const QString& pUrl) const override;
};

class TS3CompatibleRemoteStorageService : public TS3BaseService
{
public:
  // pEndPoint: host[:port], with or without "http://" or "https://" before it.
  TS3CompatibleRemoteStorageService(const QString& pEndPoint, const QString& pRegion, const QString& pAccessKey,
                                    const QString& pSecretAccessKey, const QString& pBucketName);
  explicit TS3CompatibleRemoteStorageService(const QVariantList& pArguments);

  // https unless the endpoint says "http://" (then http only for this machine or when the
  // setting allows it; otherwise EOSError 13).
  static TS3Connection CreateConnection(const QString& pEndPoint, const QString& pRegion, const QString& pAccessKey,
                                        const QString& pSecretAccessKey);
  QString GetProtocolName() const override { return QStringLiteral("s3c"); }
  Ref<IS3Service> Clone() override;
  bool IsS3CompatibleAddress(const QString& pUrl) const override;
};

// Registers both services as "IRemoteStorageService" + "s3:" and + "s3c:".
void RegisterS3Services();
