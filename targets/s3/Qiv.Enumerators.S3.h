// The enumerators and roots of the S3 targets. "s3:" addresses (Amazon S3): s3:// or s3://*
// is the account level (its buckets), s3://bucket/a/b a folder of a bucket. "s3c:"
// addresses (a store at a user-given endpoint): s3c://host:port or s3c://host:port/* is
// the account level, s3c://host:port/bucket/a/b a folder. The user name of an address is
// the access key id; the secret comes from the sign-in (the login helper).
//
// S3 has no folders: a level lists the common prefixes of the listing with the delimiter
// "/" as folders, then the objects as files; the placeholder object of the folder itself
// (its key is the level's prefix) is left out. Pages are followed by their marker; a
// truncated page without one continues after its last key, and a page that makes no
// progress ends the level with an error instead of being asked for again.
//
// Paths written (enumerated and full paths) carry no user info and are percent-encoded.
// The root enumerator of a scan makes the service; the levels below share it (the
// account level gives each bucket a clone re-targeted to it).
//
// Threads: an enumerator is moved by one thread at a time; the services are thread-safe.
#pragma once

#include "enumerators/Qiv.Enumerators.Base.h"
#include "scanning/Korvalin.Root.h"
#include "targets/s3/Qiv.S3.Service.h"

#include <memory>

class TAmazonS3Enumerator : public TBaseHierarchicalEnumeratorUnix, public virtual IHighLatency
{
public:
  TAmazonS3Enumerator(Ref<IS3Service> pService, const THierarchicalEnumeratorOptions& pOptions);

  Ref<IRemoteStorageService> GetRemoteStorageService() override { return fService; }
  // IStream: the current object's content (the service's GetStream, at most
  // TFile::cReadAllBytesLimit bytes); nil for a folder, past the end or when the read fails.
  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override;
  const Ref<IS3Service>& Service() const noexcept { return fService; }
  // Signs in.
  virtual void PrepareListing();

  // The root enumerator's service when there is one (cloned when its bucket differs from
  // pBucket), else nil.
  static Ref<IS3Service> ServiceOfRoot(const THierarchicalEnumeratorOptions& pOptions, const QString& pBucket);

protected:
  Ref<IS3Service> fService;
};

class TAmazonS3BucketsEnumerator : public TAmazonS3Enumerator
{
public:
  using TAmazonS3Enumerator::TAmazonS3Enumerator;

  static QString ProtocolPrefix() { return QStringLiteral("s3:"); }
  static Ref<IHierarchicalEnumerator> CreateForPath(QString& pPath, const THierarchicalEnumeratorOptions& pOptions);

  QString GetProtocolPrefix() const override { return ProtocolPrefix(); }
  QString GetEnumeratedPath() const override;
  QString GetFullPath() override;
  bool Next() override;
  void Reset(THierarchicalEnumeratorFlags pFlags) override;
  Ref<IHierarchicalEnumerator> GetChildHierarchicalEnumerator() override;
  QString GetObjectName() override;
  TAttributes GetAttributes() override { return TAttributes(FILE_ATTRIBUTE_DIRECTORY); }
  QString GetFormattedString(const TShellColumnId& pViewType) override;
  TMetaDataArray GetAdditionalMetaData() override;

protected:
  QStringList fBuckets;
  bool fLoaded = false;
  qsizetype fCurrentIndex = -1;
};

class TAmazonS3FolderEnumerator : public TAmazonS3Enumerator
{
public:
  // pPath: the key prefix of the level (leading "/" removed, one trailing "/" added).
  TAmazonS3FolderEnumerator(const QString& pPath, Ref<IS3Service> pService,
                            const THierarchicalEnumeratorOptions& pOptions);

  static QString ProtocolPrefix() { return QStringLiteral("s3:"); }
  static Ref<IHierarchicalEnumerator> CreateForPath(QString& pPath, const THierarchicalEnumeratorOptions& pOptions);
  // pPath as a level's prefix.
  static QString LevelPrefix(QString pPath);

  QString GetProtocolPrefix() const override { return ProtocolPrefix(); }
  QString GetEnumeratedPath() const override;
  QString GetFullPath() override;
  bool Next() override;
  void Reset(THierarchicalEnumeratorFlags pFlags) override;
  Ref<IHierarchicalEnumerator> GetChildHierarchicalEnumerator() override;
  QString GetObjectName() override { return fCurrentObjectName; }
  TAttributes GetAttributes() override;
  int64_t GetSize() override;
  TQivFileTime GetLastChangeDate() override;
  QString GetFormattedString(const TShellColumnId& pViewType) override;
  TMetaDataArray GetAdditionalMetaData() override;

  // Whether pPath (a prefix ending in "/") is a common prefix of its parent level.
  bool FolderExists(const QString& pPath);
  const QString& Path() const noexcept { return fPath; }

protected:
  // The address of the level's prefix plus pRest, without credentials.
  virtual QString AddressOf(const QString& pRest) const;
  // The level of the current folder item: its parent's page has just named the prefix, so
  // its first page is not preceded by the check that the folder exists.
  template <class TLevel>
  Ref<IHierarchicalEnumerator> ListedChild();

private:
  void LoadPage(const QString& pMarker);
  const TAmazonObjectResult* CurrentObject() const;

  std::unique_ptr<TAmazonBucketResult> fBucketResult;
  QString fPageMarker; // the marker the current page was asked for with
  qsizetype fCurrentFolderIndex = -1;
  QString fCurrentObjectName;
  // Keys and prefixes of this level's pages whose name cannot be a child's, as listed: the
  // level ends with an error naming them once its last page is read.
  QStringList fLeftOut;
  QString fPath;
  qsizetype fCurrentObjectIndex = -1;
  bool fListedByParent = false;
};

class TS3CompatibleBucketEnumerator : public TAmazonS3BucketsEnumerator
{
public:
  using TAmazonS3BucketsEnumerator::TAmazonS3BucketsEnumerator;

  static QString ProtocolPrefix() { return QStringLiteral("s3c:"); }
  static Ref<IHierarchicalEnumerator> CreateForPath(QString& pPath, const THierarchicalEnumeratorOptions& pOptions);

  QString GetProtocolPrefix() const override { return ProtocolPrefix(); }
  QString GetEnumeratedPath() const override;
  Ref<IHierarchicalEnumerator> GetChildHierarchicalEnumerator() override;
  QString GetFormattedString(const TShellColumnId& pViewType) override;
};

class TS3CompatibleFolderEnumerator : public TAmazonS3FolderEnumerator
{
public:
  using TAmazonS3FolderEnumerator::TAmazonS3FolderEnumerator;

  static QString ProtocolPrefix() { return QStringLiteral("s3c:"); }
  static Ref<IHierarchicalEnumerator> CreateForPath(QString& pPath, const THierarchicalEnumeratorOptions& pOptions);

  QString GetProtocolPrefix() const override { return ProtocolPrefix(); }
  Ref<IHierarchicalEnumerator> GetChildHierarchicalEnumerator() override;
  QString GetFormattedString(const TShellColumnId& pViewType) override;

protected:
  QString AddressOf(const QString& pRest) const override;
};

// The scan roots: "/"-delimited, only modification dates; the volume-name column is the
// root enumerator's (the bucket name).
class TAmazonS3Root : public TCustomUnixRoot
{
public:
  using TCustomUnixRoot::TCustomUnixRoot;
  void AfterConstruction() override;
  QString GetFormattedString(const TShellColumnId& pColumn) override;
};

class TS3CompatibleRoot : public TCustomUnixRoot
{
public:
  using TCustomUnixRoot::TCustomUnixRoot;
  void AfterConstruction() override;
  QString GetFormattedString(const TShellColumnId& pColumn) override;
};

// Registers both targets: the folder enumerators with the factory (asked first), the roots
// as "IHierarchicalRoot", the operations as "IRootOperations" and the services as
// "IRemoteStorageService", each + "s3:" and + "s3c:".
void RegisterS3Targets();
