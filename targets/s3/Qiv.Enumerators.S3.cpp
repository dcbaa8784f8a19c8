/*
 * Turns the answers of an S3 service into walkable levels: a list of buckets for an account and,
 * inside a bucket, folders and files cut out of flat object keys. CreateForPath parses an address,
 * picks the bucket or account level and takes the root enumerator's service or makes a new one.
 * Next then signs in, fetches a listing when it has none loaded and moves an index over it; the
 * name, size, date and column getters read the item at that index. Reset drops the loaded listing,
 * so the following Next starts again from the service. The store at a user-given endpoint reuses
 * the Amazon walk and replaces the way addresses are read and written and the type of the child
 * levels. The roots and the registration at the end make both targets reachable by their address
 * prefix.
 */
#include "targets/s3/Qiv.Enumerators.S3.h"

#include "core/base/Qiv.LeftOutEntries.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/files/Qiv.PathUtils.h"
#include "platform/Platform.Errors.h"
#include "targets/s3/Qiv.RootOperations.S3.h"

#include <QDateTime>
#include <utility>

namespace {

// The kind of the column is tested before it is converted, because a column id need not be a view
// type at all.
bool IsColumn(const TShellColumnId& pColumn, TViewType pViewType)
{
  return TMetaDataHelper::IsViewType(pColumn) && TMetaDataHelper::AsViewType(pColumn) == pViewType;
}

// The endpoint text a service is made with: host "store" with port 9000 gives "store:9000". Port 0
// stands for an address that names no port and leaves the host alone.
QString EndpointOfURL(const TURL& pURL)
{
  return pURL.Port == 0 ? pURL.Host : pURL.Host + u':' + QString::number(pURL.Port);
}

// "s3c://ENDPOINT" + pPath as an address without credentials, the path percent-encoded.
QString CompatibleAddress(const QString& pEndpoint, const QString& pPath)
{
  // Construct takes host and port apart, so the endpoint text, which may carry ":port", is parsed
  // back into an address first.
  const TURL lURL = TURL::Create(QStringLiteral("s3c://") + pEndpoint);
  return TURL::Construct(lURL.Host, pPath, lURL.Port, QStringLiteral("s3c"), QString(), QString(), QString())
      .AsUrl(TURLCompareOptions{TURLCompareOption::IgnoreCredentials});
}

// The bucket takes the place of the host here, unlike CompatibleAddress, where it is part of the
// path.
QString AmazonAddress(const QString& pBucket, const QString& pPath)
{
  return TURL::Construct(pBucket, pPath, 0, QStringLiteral("s3"), QString(), QString(), QString())
      .AsUrl(TURLCompareOptions{TURLCompareOption::IgnoreCredentials});
}

// Ignores case, so a key still loses its prefix when the address was typed in another case:
// "Docs/a.txt" without "docs/" is "a.txt". A text that does not start with pStart comes back
// whole, as does any text for an empty pStart (the top of a bucket).
QString RemoveStart(const QString& pText, const QString& pStart)
{
  return pText.startsWith(pStart, Qt::CaseInsensitive) ? pText.mid(pStart.size()) : pText;
}

} // namespace

// ---- TAmazonS3Enumerator ---------------------------------------------------------------

TAmazonS3Enumerator::TAmazonS3Enumerator(Ref<IS3Service> pService, const THierarchicalEnumeratorOptions& pOptions)
    : TBaseHierarchicalEnumeratorUnix(pOptions)
    , fService(std::move(pService))
{
}

void* TAmazonS3Enumerator::QueryInterface(const TInterfaceQuery& pQuery) noexcept
{
  if (!pQuery.Is<IStream>())
    return TBaseHierarchicalEnumeratorUnix::QueryInterface(pQuery);
  // The method is noexcept, so an exception from the service must end here; escaping, it would
  // terminate the process. The caller sees nullptr, the same answer as for an interface that is
  // not supported.
  try {
    if (GetObjectName().isEmpty() || IsFolder())
      return nullptr;
    if (Ref<IStream> lStream = fService->GetStream(Ref<IHierarchicalBase>(this)))
      return QueryView<TOwnedStreamView<TAmazonS3Enumerator>>(this, pQuery, std::move(lStream));
  } catch (...) {
  }
  return nullptr;
}

// Runs before a listing is requested: once per load of the bucket list, and in a folder level once
// for every page, so an override must tolerate repeated calls.
void TAmazonS3Enumerator::PrepareListing()
{
  fService->Authenticate(false);
}

Ref<IS3Service> TAmazonS3Enumerator::ServiceOfRoot(const THierarchicalEnumeratorOptions& pOptions,
                                                   const QString& pBucket)
{
  const Ref<IRemoteStorageServiceProvider> lProvider = Supports<IRemoteStorageServiceProvider>(pOptions.RootEnumerator);
  if (!lProvider)
    return nullptr;
  Ref<IS3Service> lService = Supports<IS3Service>(lProvider->GetRemoteStorageService());
  // The root's service is shared by other levels. Setting another bucket on it would redirect
  // their requests too, so a clone is re-targeted instead. An empty pBucket asks for the account
  // level; a root service bound to a bucket is then cloned and loses that binding.
  if (lService && lService->GetBucketName() != pBucket) {
    lService = lService->Clone();
    lService->SetBucket(pBucket, QString());
  }
  return lService;
}

// ---- TAmazonS3BucketsEnumerator ----------------------------------------------------------

Ref<IHierarchicalEnumerator> TAmazonS3BucketsEnumerator::CreateForPath(QString& pPath,
                                                                       const THierarchicalEnumeratorOptions& pOptions)
{
  // Returning nullptr means that the address does not belong to this level; it is not an error.
  if (!TS3BaseService::IsStorageRoot(pPath))
    return nullptr;
  const TURL lURL = TURL::Create(pPath);
  Ref<IS3Service> lService = ServiceOfRoot(pOptions, QString());
  if (!lService)
    lService = Make<TAmazonRemoteStorageService>(lURL.Username, lURL.Password, QString());
  return Make<TAmazonS3BucketsEnumerator>(lService, pOptions);
}

QString TAmazonS3BucketsEnumerator::GetEnumeratedPath() const
{
  return QStringLiteral("s3://");
}

QString TAmazonS3BucketsEnumerator::GetFullPath()
{
  return AmazonAddress(GetObjectName(), QString());
}

bool TAmazonS3BucketsEnumerator::Next()
{
  // The list is fetched on the first step, not on construction, so creating a level costs no
  // request. With two buckets the index runs 0, 1 and then 2, which ends the walk.
  if (!fLoaded) {
    PrepareListing();
    fBuckets = fService->ListBuckets();
    fLoaded = true;
  }
  ++fCurrentIndex;
  if (fCurrentIndex >= fBuckets.size()) {
    // Going back to the start also empties the list: GetObjectName returns an empty name after the
    // end, and a further Next signs in and lists the buckets anew.
    Reset(THierarchicalEnumeratorFlags{heoDefault});
    return false;
  }
  return true;
}

void TAmazonS3BucketsEnumerator::Reset(THierarchicalEnumeratorFlags pFlags)
{
  TAmazonS3Enumerator::Reset(pFlags);
  fBuckets.clear();
  fLoaded = false;
  fCurrentIndex = -1;
}

QString TAmazonS3BucketsEnumerator::GetObjectName()
{
  // The index is -1 before the first Next, so a caller asking too early gets an empty name.
  if (fCurrentIndex < 0 || fCurrentIndex >= fBuckets.size())
    return {};
  const QString& lLine = fBuckets[fCurrentIndex];
  // An entry is the bucket name, optionally followed by "=" and more text. Without "=" indexOf
  // gives -1, and left(-1) returns the whole entry.
  return lLine.left(lLine.indexOf(u'='));
}

Ref<IHierarchicalEnumerator> TAmazonS3BucketsEnumerator::GetChildHierarchicalEnumerator()
{
  // This level keeps using fService for its own list, so the bucket is set on a clone. The child
  // starts with an empty prefix, the top of the bucket, for which LoadPage makes no existence
  // check.
  const Ref<IS3Service> lClone = fService->Clone();
  lClone->SetBucket(GetObjectName(), QString());
  return Make<TAmazonS3FolderEnumerator>(QString(), lClone, GetOptions());
}

QString TAmazonS3BucketsEnumerator::GetFormattedString(const TShellColumnId& pViewType)
{
  if (IsColumn(pViewType, vt_FileType))
    return ResStr("Bucket");
  if (IsColumn(pViewType, vt_ProtocolPrefix))
    return GetProtocolPrefix();
  return TAmazonS3Enumerator::GetFormattedString(pViewType);
}

TMetaDataArray TAmazonS3BucketsEnumerator::GetAdditionalMetaData()
{
  return {Own(vt_FullPath), Own(vt_FileType)};
}

// ---- TAmazonS3FolderEnumerator -------------------------------------------------------------

TAmazonS3FolderEnumerator::TAmazonS3FolderEnumerator(const QString& pPath, Ref<IS3Service> pService,
                                                     const THierarchicalEnumeratorOptions& pOptions)
    : TAmazonS3Enumerator(std::move(pService), pOptions)
    , fPath(LevelPrefix(pPath))
{
}

// Brings a path into the form the rest of the class relies on: "/a/b" becomes "a/b/", while "/"
// and an empty path become empty, the top of the bucket. The closing "/" matters because S3
// matches prefixes as plain text: "a/b" would also match "a/bc.txt". It also lets names be
// appended directly to fPath.
QString TAmazonS3FolderEnumerator::LevelPrefix(QString pPath)
{
  while (pPath.startsWith(u'/'))
    pPath.remove(0, 1);
  if (!pPath.isEmpty() && !pPath.endsWith(u'/'))
    pPath += u'/';
  return pPath;
}

Ref<IHierarchicalEnumerator> TAmazonS3FolderEnumerator::CreateForPath(QString& pPath,
                                                                      const THierarchicalEnumeratorOptions& pOptions)
{
  if (!pPath.startsWith(QStringLiteral("s3:"), Qt::CaseInsensitive) &&
      !pPath.startsWith(QStringLiteral("http"), Qt::CaseInsensitive))
    return nullptr;
  // Of the web addresses only those that mention the default endpoint host are taken; others get
  // nullptr, so they stay open to other enumerators.
  if (pPath.startsWith(QStringLiteral("http"), Qt::CaseInsensitive) &&
      !pPath.contains(TS3BaseService::DefaultEndpointHost(), Qt::CaseInsensitive))
    return nullptr;
  if (!TURL::IsURL(pPath))
    return nullptr;
  TURL lURL;
  try {
    lURL = TURL::Create(pPath);
  } catch (const EConvertError& lError) {
    // The text has already been recognised as an S3 address, so one that cannot be parsed raises
    // an error here instead of being declined with nullptr.
    throw EOSError(lError.Message(), ERROR_NOT_SUPPORTED);
  }
  // A web address whose host is exactly the default endpoint has no bucket in its host part. It
  // skips this branch and is left to the account level below, which still declines it when it is
  // not a storage root.
  if (!lURL.Protocol.startsWith(QStringLiteral("http"), Qt::CaseInsensitive) ||
      lURL.Host.compare(TS3BaseService::DefaultEndpointHost(), Qt::CaseInsensitive) != 0) {
    const QString lBucket = TS3BaseService::ExtractBucketName(lURL);
    // An empty bucket or "*" stands for the whole account.
    if (!lBucket.isEmpty() && lBucket != QStringLiteral("*")) {
      Ref<IS3Service> lService = ServiceOfRoot(pOptions, lBucket);
      if (!lService)
        lService = Make<TAmazonRemoteStorageService>(lURL.Username, lURL.Password, lBucket);
      return Make<TAmazonS3FolderEnumerator>(lURL.Path, lService, pOptions);
    }
  }
  return TAmazonS3BucketsEnumerator::CreateForPath(pPath, pOptions);
}

QString TAmazonS3FolderEnumerator::AddressOf(const QString& pRest) const
{
  // fPath is empty or ends in "/", so pRest follows without a separator: prefix "a/" and rest
  // "x.txt" give the path "/a/x.txt". The method is virtual, which lets GetEnumeratedPath and
  // GetFullPath serve both kinds of store.
  return AmazonAddress(fService->GetBucketName(), QLatin1Char('/') + fPath + pRest);
}

QString TAmazonS3FolderEnumerator::GetEnumeratedPath() const
{
  return AddressOf(QString());
}

QString TAmazonS3FolderEnumerator::GetFullPath()
{
  return AddressOf(fCurrentObjectName);
}

// Searches the pages of the parent level, ignoring case, until the prefix turns up or the pages
// end. The closing "/" of pPath is a precondition, as its last character is cut off unseen.
bool TAmazonS3FolderEnumerator::FolderExists(const QString& pPath)
{
  QString lParent = pPath.left(pPath.size() - 1);
  // "a/b/" was cut to "a/b" and now becomes "a/". For "b/" lastIndexOf gives -1, so the parent is
  // empty, the top of the bucket.
  lParent = lParent.left(lParent.lastIndexOf(u'/') + 1);
  QString lMarker;
  for (;;) {
    TCloudResponseInfo lInfo;
    const std::unique_ptr<TAmazonBucketResult> lPage = fService->GetBucket(lParent, lInfo, lMarker);
    TS3BaseService::CheckResponse(lInfo);
    if (!lPage)
      return false;
    for (const QString& lPrefix : lPage->Prefixes) {
      if (lPrefix.compare(pPath, Qt::CaseInsensitive) == 0)
        return true;
    }
    // Objects below the prefix without a common prefix (a store that lists them so) count.
    for (const TAmazonObjectResult& lObject : lPage->Objects) {
      if (lObject.Name.startsWith(pPath, Qt::CaseInsensitive))
        return true;
    }
    if (!lPage->IsTruncated)
      return false;
    QString lNext;
    // Without a new marker the same page would be requested forever. Raising an error also keeps
    // an incomplete search from being reported as a missing folder.
    if (!NextBucketMarker(*lPage, lMarker, lNext))
      throw EOSError(QStringLiteral("The listing of \"%1\" makes no progress after \"%2\".").arg(lParent, lMarker), 1);
    lMarker = lNext;
  }
}

// Fetches one page into fBucketResult; an empty pMarker means the first page of a new pass. On
// return without an exception fBucketResult is set, which Next relies on when it reads the page.
void TAmazonS3FolderEnumerator::LoadPage(const QString& pMarker)
{
  PrepareListing();
  // Reset keeps fLeftOut, because Next calls it between pages and the names must add up over the
  // whole level. The start of a pass is therefore the place to clear them.
  if (pMarker.isEmpty())
    fLeftOut.clear();
  // S3 answers a prefix that matches nothing with an empty listing, so a mistyped folder would
  // look like an empty one. The extra listing of the parent is spared at the top of the bucket, on
  // later pages and for a level its parent has just listed.
  if (!fPath.isEmpty() && pMarker.isEmpty() && !fListedByParent && !FolderExists(fPath))
    throw EOSError::CreateFromCodeWithInfo(ERROR_PATH_NOT_FOUND, fPath);
  TCloudResponseInfo lInfo;
  fBucketResult = fService->GetBucket(fPath, lInfo, pMarker);
  // Kept so that Next can tell whether the following marker moves on, and can name the position in
  // its error.
  fPageMarker = pMarker;
  TS3BaseService::CheckResponse(lInfo);
  if (!fBucketResult) {
    QStringList lHeaders;
    for (const auto& [lName, lValue] : lInfo.Headers)
      lHeaders << lName + QStringLiteral(": ") + lValue;
    throw EOSError(QStringLiteral("No bucket result was returned for path: ") + fPath +
                       QStringLiteral("\r\nResponse: ") + lInfo.StatusMessage + QStringLiteral("\r\n") +
                       lHeaders.join(QStringLiteral("\r\n")),
                   1);
  }
}

// Walks the prefixes of a page, then its objects, then loads the next page. For level "a/" with
// prefix "a/x/" and objects "a/" and "a/1.txt" it stops at "x", passes over "a/" and stops at
// "1.txt". While it stands on a folder fCurrentObjectIndex stays -1; GetAttributes, CurrentObject
// and ListedChild tell folders from files by that.
bool TAmazonS3FolderEnumerator::Next()
{
  if (!fBucketResult)
    LoadPage(QString());
  for (;;) {
    // A prefix names the folder of its one segment below the level, a key the file of its
    // rest; the level's own marker object (the key of the level) is no entry. A name that
    // cannot be a child's ("..", "a/b", an empty segment) is left out and named.
    while (fCurrentFolderIndex < fBucketResult->Prefixes.size() - 1) {
      ++fCurrentFolderIndex;
      const QString& lPrefix = fBucketResult->Prefixes[fCurrentFolderIndex];
      fCurrentObjectName = RemoveStart(lPrefix, fPath);
      // One "/" is taken off: "a/x/" below "a/" leaves "x". A prefix "a//" leaves an empty name,
      // which the check below sorts out.
      if (fCurrentObjectName.endsWith(u'/'))
        fCurrentObjectName.chop(1);
      if (TPath::ChildNameError(fCurrentObjectName).isEmpty())
        return true;
      fLeftOut.append(lPrefix);
    }
    while (fCurrentObjectIndex < fBucketResult->Objects.size() - 1) {
      ++fCurrentObjectIndex;
      const QString& lKey = fBucketResult->Objects[fCurrentObjectIndex].Name;
      fCurrentObjectName = RemoveStart(lKey, fPath);
      // The second test separates the level's own key from an empty key, which also yields an
      // empty name but belongs among the entries left out.
      if (fCurrentObjectName.isEmpty() && lKey.compare(fPath, Qt::CaseInsensitive) == 0)
        continue;
      if (TPath::ChildNameError(fCurrentObjectName).isEmpty())
        return true;
      fLeftOut.append(lKey);
    }
    if (!fBucketResult->IsTruncated) {
      // Moved out before the error is raised, so the names are reported once. The level is also
      // reset first; a caller that catches the error after receiving the usable entries finds the
      // enumerator back at its start.
      const QStringList lLeftOut = std::exchange(fLeftOut, {});
      Reset(THierarchicalEnumeratorFlags{heoDefault});
      if (!lLeftOut.isEmpty())
        throw ELeftOutEntries(TPath::LeftOutEntriesMessage(GetEnumeratedPath(), lLeftOut), ERROR_INVALID_DATA);
      return false;
    }
    // The next page: after the page's marker, or after its last key when it names none; a
    // page that gives nothing to continue from ends the level with an error.
    QString lMarker;
    // Must come before Reset, which frees the page and clears the marker that the next position is
    // worked out from.
    if (!NextBucketMarker(*fBucketResult, fPageMarker, lMarker)) {
      // A copy, because Reset clears fPageMarker before the message is built.
      const QString lAfter = fPageMarker;
      Reset(THierarchicalEnumeratorFlags{heoDefault});
      throw EOSError(QStringLiteral("The listing of \"%1\" makes no progress after \"%2\".").arg(fPath, lAfter), 1);
    }
    // Puts both indexes back to -1 for the new page. LoadPage then fills fBucketResult again
    // before the loop reads it.
    Reset(THierarchicalEnumeratorFlags{heoDefault});
    LoadPage(lMarker);
  }
}

// Leaves fLeftOut and fListedByParent as they are: the first spans several pages, the second
// describes how the level was made and holds for later passes too.
void TAmazonS3FolderEnumerator::Reset(THierarchicalEnumeratorFlags pFlags)
{
  TAmazonS3Enumerator::Reset(pFlags);
  fCurrentFolderIndex = -1;
  fCurrentObjectIndex = -1;
  fBucketResult.reset();
  fPageMarker.clear();
  fCurrentObjectName.clear();
}

// nullptr while the current item is a folder or there is none. The pointer leads into the loaded
// page and is invalid after Reset or a step to another page, so it must not be kept across Next.
const TAmazonObjectResult* TAmazonS3FolderEnumerator::CurrentObject() const
{
  if (!fBucketResult || fCurrentObjectIndex < 0 || fCurrentObjectIndex >= fBucketResult->Objects.size())
    return nullptr;
  return &fBucketResult->Objects[fCurrentObjectIndex];
}

TAttributes TAmazonS3FolderEnumerator::GetAttributes()
{
  // No object index means a folder. Before the first Next and after the end the answer is a folder
  // as well.
  return fCurrentObjectIndex < 0 ? TAttributes(FILE_ATTRIBUTE_DIRECTORY) : TAttributes(0);
}

int64_t TAmazonS3FolderEnumerator::GetSize()
{
  const TAmazonObjectResult* lObject = CurrentObject();
  return lObject ? lObject->Size : TAmazonS3Enumerator::GetSize();
}

TQivFileTime TAmazonS3FolderEnumerator::GetLastChangeDate()
{
  const TAmazonObjectResult* lObject = CurrentObject();
  if (!lObject)
    return TAmazonS3Enumerator::GetLastChangeDate();
  const QDateTime lTime = QDateTime::fromString(lObject->LastModified, Qt::ISODateWithMs);
  // A missing or unreadable time falls back to the base class, as for a folder.
  if (!lTime.isValid())
    return TAmazonS3Enumerator::GetLastChangeDate();
  const qint64 lMs = lTime.toMSecsSinceEpoch();
  // Splits milliseconds into whole seconds and nanoseconds: a remainder of 250 ms becomes
  // 250000000.
  return TQivFileTime::FromUnixTime(lMs / 1000, uint32_t(lMs % 1000) * 1000000u);
}

QString TAmazonS3FolderEnumerator::GetFormattedString(const TShellColumnId& pViewType)
{
  // First, without the current item: the root asks for it from other threads.
  if (pViewType == RootVolumeNameColumn) {
    const QString lBucket = fService->GetBucketName();
    if (!lBucket.isEmpty())
      return lBucket;
    // Without a bucket in the service, the host part of the current address serves as the name.
    TURL lURL;
    return TURL::TryParse(GetFullPath(), lURL) ? lURL.Host : QString();
  }
  if (const TAmazonObjectResult* lObject = CurrentObject()) {
    if (IsColumn(pViewType, vt_Version))
      return lObject->VersionId;
    if (IsColumn(pViewType, vt_MD5)) {
      // S3 delivers the entity tag in double quotes; they are stripped at both ends so that the
      // column shows the bare value.
      QString lTag = lObject->ETag;
      while (lTag.startsWith(u'"'))
        lTag.remove(0, 1);
      while (lTag.endsWith(u'"'))
        lTag.chop(1);
      return lTag;
    }
    // The display name may be absent from a listing; the owner's id then stands in.
    if (IsColumn(pViewType, vt_Owner))
      return lObject->OwnerDisplayName.isEmpty() ? lObject->OwnerID : lObject->OwnerDisplayName;
    if (IsColumn(pViewType, vt_Description))
      return lObject->StorageClass;
  }
  if (IsColumn(pViewType, vt_ProtocolPrefix))
    return GetProtocolPrefix();
  return TAmazonS3Enumerator::GetFormattedString(pViewType);
}

TMetaDataArray TAmazonS3FolderEnumerator::GetAdditionalMetaData()
{
  return {Own(vt_Version), Own(vt_MD5), Own(vt_Owner), Own(vt_Description)};
}

// TLevel lets the derived enumerator get children of its own type, which keep writing its kind of
// address. The service is shared without a clone, since a subfolder lies in the same bucket. The
// current item must be a folder set by Next: "a/" and "x" are passed on as "a/x", to which the
// constructor adds the closing "/".
template <class TLevel>
Ref<IHierarchicalEnumerator> TAmazonS3FolderEnumerator::ListedChild()
{
  if (fCurrentObjectIndex >= 0)
    return nullptr;
  const Ref<TLevel> lChild = Make<TLevel>(fPath + fCurrentObjectName, fService, GetOptions());
  lChild->fListedByParent = true;
  return lChild;
}

Ref<IHierarchicalEnumerator> TAmazonS3FolderEnumerator::GetChildHierarchicalEnumerator()
{
  return ListedChild<TAmazonS3FolderEnumerator>();
}

// ---- TS3CompatibleBucketEnumerator ---------------------------------------------------------

Ref<IHierarchicalEnumerator>
TS3CompatibleBucketEnumerator::CreateForPath(QString& pPath, const THierarchicalEnumeratorOptions& pOptions)
{
  // Takes any address that parses. The check of the scheme and of the missing bucket is made by
  // TS3CompatibleFolderEnumerator::CreateForPath before it hands the address over.
  TURL lURL;
  if (!TURL::TryParse(pPath, lURL))
    return nullptr;
  Ref<IS3Service> lService = ServiceOfRoot(pOptions, QString());
  if (!lService)
    lService = Make<TS3CompatibleRemoteStorageService>(EndpointOfURL(lURL), QString(), lURL.Username, lURL.Password,
                                                       QString());
  return Make<TS3CompatibleBucketEnumerator>(lService, pOptions);
}

QString TS3CompatibleBucketEnumerator::GetEnumeratedPath() const
{
  // "s3c://" and the endpoint, without the "/" of an empty path.
  QString lPath = CompatibleAddress(fService->GetConnection().Endpoint, QString());
  // The second condition stops the loop at the "://" of the scheme, so the prefix survives even
  // when nothing follows it.
  while (lPath.endsWith(u'/') && !lPath.endsWith(QStringLiteral("://")))
    lPath.chop(1);
  return lPath;
}

Ref<IHierarchicalEnumerator> TS3CompatibleBucketEnumerator::GetChildHierarchicalEnumerator()
{
  // Cloned for the same reason as at the Amazon account level. The child is of the compatible
  // type, so its addresses carry the endpoint.
  const Ref<IS3Service> lClone = fService->Clone();
  lClone->SetBucket(GetObjectName(), QString());
  return Make<TS3CompatibleFolderEnumerator>(QString(), lClone, GetOptions());
}

QString TS3CompatibleBucketEnumerator::GetFormattedString(const TShellColumnId& pViewType)
{
  if (IsColumn(pViewType, vt_ProtocolPrefix))
    return GetProtocolPrefix();
  return TAmazonS3BucketsEnumerator::GetFormattedString(pViewType);
}

// ---- TS3CompatibleFolderEnumerator ---------------------------------------------------------

Ref<IHierarchicalEnumerator>
TS3CompatibleFolderEnumerator::CreateForPath(QString& pPath, const THierarchicalEnumeratorOptions& pOptions)
{
  if (!pPath.startsWith(QStringLiteral("s3c:"), Qt::CaseInsensitive) || !TURL::IsURL(pPath))
    return nullptr;
  TURL lURL;
  // An address that cannot be parsed is declined with nullptr, whereas the Amazon counterpart
  // raises an error for it.
  if (!TURL::TryParse(pPath, lURL))
    return nullptr;
  const QString lBucket = TS3BaseService::ExtractBucketName(lURL);
  if (lBucket.isEmpty() || lBucket == QStringLiteral("*"))
    return TS3CompatibleBucketEnumerator::CreateForPath(pPath, pOptions);
  Ref<IS3Service> lService = ServiceOfRoot(pOptions, lBucket);
  if (!lService)
    lService =
        Make<TS3CompatibleRemoteStorageService>(EndpointOfURL(lURL), QString(), lURL.Username, lURL.Password, lBucket);
  QString lPath = lURL.Path;
  // The bucket is the first segment of the path here and must not become part of the key prefix:
  // "/photos/a" with bucket "photos" leaves "/a", which the constructor turns into "a/".
  lPath = RemoveStart(lPath, QLatin1Char('/') + lBucket);
  return Make<TS3CompatibleFolderEnumerator>(lPath, lService, pOptions);
}

QString TS3CompatibleFolderEnumerator::AddressOf(const QString& pRest) const
{
  // For bucket "photos", prefix "a/" and rest "x.txt" the path is "/photos/a/x.txt", the form
  // CreateForPath takes apart again.
  return CompatibleAddress(fService->GetConnection().Endpoint,
                           QLatin1Char('/') + fService->GetBucketName() + QLatin1Char('/') + Path() + pRest);
}

Ref<IHierarchicalEnumerator> TS3CompatibleFolderEnumerator::GetChildHierarchicalEnumerator()
{
  return ListedChild<TS3CompatibleFolderEnumerator>();
}

QString TS3CompatibleFolderEnumerator::GetFormattedString(const TShellColumnId& pViewType)
{
  if (IsColumn(pViewType, vt_ProtocolPrefix))
    return GetProtocolPrefix();
  return TAmazonS3FolderEnumerator::GetFormattedString(pViewType);
}

// ---- Roots and registration ------------------------------------------------------------------

void TAmazonS3Root::AfterConstruction()
{
  TCustomUnixRoot::AfterConstruction();
  // An S3 listing gives a single time per object, its last modification, so there are no creation
  // or access dates to offer.
  IncludeStates(rsLastChangeDatesOnly);
}

void TS3CompatibleRoot::AfterConstruction()
{
  TCustomUnixRoot::AfterConstruction();
  IncludeStates(rsLastChangeDatesOnly);
}

namespace {

// The volume-name column of an S3 root: its root enumerator's, when it has one.
bool RootEnumeratorVolumeName(const TBaseRoot& pRoot, const TShellColumnId& pColumn, QString& pName)
{
  if (pColumn != RootVolumeNameColumn)
    return false;
  // Without a root enumerator the result is false and the caller falls back to the base class.
  // With one, its answer counts even when it is empty.
  const Ref<IHierarchicalEnumerator> lEnumerator = pRoot.GetRootEnumerator();
  if (!lEnumerator)
    return false;
  pName = lEnumerator->GetFormattedString(pColumn);
  return true;
}

} // namespace

QString TAmazonS3Root::GetFormattedString(const TShellColumnId& pColumn)
{
  QString lName;
  return RootEnumeratorVolumeName(*this, pColumn, lName) ? lName : TCustomUnixRoot::GetFormattedString(pColumn);
}

QString TS3CompatibleRoot::GetFormattedString(const TShellColumnId& pColumn)
{
  QString lName;
  return RootEnumeratorVolumeName(*this, pColumn, lName) ? lName : TCustomUnixRoot::GetFormattedString(pColumn);
}

void RegisterS3Targets()
{
  // The account levels are not registered themselves; they are reached through the CreateForPath
  // of the folder enumerators when an address names no bucket.
  THierarchicalEnumeratorFactory::RegisterEnumerator(THierarchicalEnumeratorClass::Of<TAmazonS3FolderEnumerator>(),
                                                     true);
  THierarchicalEnumeratorFactory::RegisterEnumerator(THierarchicalEnumeratorClass::Of<TS3CompatibleFolderEnumerator>(),
                                                     true);
  TQivGlobalContainer::RegisterType<IHierarchicalRoot, TAmazonS3Root>(QStringLiteral("s3:"));
  TQivGlobalContainer::RegisterType<IHierarchicalRoot, TS3CompatibleRoot>(QStringLiteral("s3c:"));
  RegisterS3Operations();
  RegisterS3Services();
}
