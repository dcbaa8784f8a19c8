/*
 * Turns S3 addresses into bucket names and object keys and runs listing, upload, download, copy
 * and delete requests against Amazon or a compatible store. An operation works out its key, calls
 * Authenticate, sends the request through a fresh client built from a copy of the connection, and
 * judges the answer with CheckResponse; GetBucket instead leaves that to its caller. Bucket name
 * and connection share one lock, while the region sits in its own locked string and is looked up
 * once bucket and secret key are known. The two derived services differ mainly in how they build
 * the connection and where the bucket stands in the address.
 */
#include "targets/s3/Qiv.S3.Service.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/logging/Qiv.Debug.h"
#include "core/net/Qiv.Net.HTTP.Client.h"
#include "core/net/Qiv.Net.HTTP.h"
#include "core/net/Qiv.Net.Retry.h"
#include "core/threading/Qiv.SysUtils.h"
#include "core/xml/Qiv.XMLUtils.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.ScanRoots.Interfaces.h"
#include "platform/Platform.Errors.h"
#include "settings/Qiv.VizoZorerEvorizizuz.Options.h"

#include <QFileInfo>

namespace {

// Null when the global options object is of another type; callers test for that and fall back to
// their defaults.
const TQIVDiskSpaceGlobalOptions* Settings()
{
  return dynamic_cast<const TQIVDiskSpaceGlobalOptions*>(TQivGlobalOptions::Instance());
}

// In minutes; 10 applies when no model settings are current.
int MaxThrottleWait()
{
  const std::shared_ptr<const TModelSettings> lModel = TModelSettings::Current();
  return lModel ? lModel->EffectiveMaxThrottleWaitTime() : 10;
}

// "http://host:1" -> "host:1" with pScheme "http"; no scheme leaves pScheme empty.
QString SplitScheme(QString pEndpoint, QString& pScheme)
{
  // Cleared first so that a value left by the caller cannot pass for a scheme found here.
  pScheme.clear();
  for (const QString& lScheme : {QStringLiteral("https"), QStringLiteral("http")}) {
    if (pEndpoint.startsWith(lScheme + QStringLiteral("://"), Qt::CaseInsensitive)) {
      pScheme = lScheme;
      pEndpoint = pEndpoint.mid(lScheme.size() + 3);
      break;
    }
  }
  while (pEndpoint.endsWith(u'/'))
    pEndpoint.chop(1);
  return pEndpoint;
}

QString FullPathOf(const Ref<IHierarchicalBase>& pObject)
{
  return pObject ? pObject->GetFullPath() : QString();
}

bool IsFolderObject(const Ref<IHierarchicalBase>& pObject)
{
  return pObject && pObject->IsFolder();
}

// The address of the container's argument list (the scan address).
TURL ArgumentURL(const QVariantList& pArguments)
{
  TURL lURL;
  // Without arguments, or with text that does not parse, the caller works with whatever a default
  // TURL and TryParse leave in lURL; nothing is raised here.
  if (!pArguments.isEmpty())
    TURL::TryParse(pArguments.first().toString(), lURL);
  return lURL;
}

} // namespace

// ---- TS3BaseService ----------------------------------------------------------------------

QString TS3BaseService::DefaultEndpointHost()
{
  const TQIVDiskSpaceGlobalOptions* lSettings = Settings();
  const QString lHost = lSettings ? lSettings->S3DefaultEndpoint() : QString();
  // An empty setting counts as unset, so the result is never empty. That matters because other
  // methods use it as a suffix or substring to compare with, and an empty one would match every
  // host.
  return lHost.isEmpty() ? QStringLiteral("s3.amazonaws.com") : lHost;
}

TS3BaseService::TS3BaseService(const TURL& pBaseURL, TS3Connection pConnection, const QString& pBucketName,
                               bool pIsCompatible)
    : TBaseUnixRemoteStorageService(pBaseURL)
    , fBucketName(pBucketName)
    , fConnection(std::move(pConnection))
    , fIsCompatible(pIsCompatible)
{
  // Read once per service object: a later change of the setting reaches new services and clones,
  // not this one.
  fConnection.MaxThrottleWaitMinutes = MaxThrottleWait();
}

QString TS3BaseService::URLToPath(const QString& pURL, bool pEncode, const QString& pConcatenate)
{
  TURL lURL;
  if (!TURL::TryParse(pURL, lURL))
    throw EOSError(QStringLiteral("URL could not be parsed: ") + ShownAddress(pURL), ERROR_INVALID_DATA);
  QString lKey = pEncode ? TURL::EncodePath(lURL.Path) : lURL.Path;
  while (lKey.startsWith(u'/'))
    lKey.remove(0, 1);
  if (!pConcatenate.isEmpty()) {
    if (!lKey.endsWith(u'/'))
      lKey += u'/';
    lKey += pConcatenate;
  }
  return lKey;
}

// For "s3" the bucket is the host, less the endpoint: "photos.s3.amazonaws.com" gives "photos" and
// the bare endpoint gives an empty name. For any other protocol it is the first path segment:
// "/photos/2020" gives "photos". The placeholder "*" is returned as it stands, and the
// constructors turn it into "no bucket".
QString TS3BaseService::ExtractBucketName(const TURL& pURL)
{
  if (pURL.Protocol != QStringLiteral("s3")) {
    const QString lRest = pURL.Path.mid(1);
    const qsizetype lSlash = lRest.indexOf(u'/');
    return lSlash < 0 ? lRest : lRest.left(lSlash);
  }
  QString lHost = pURL.Host;
  const QString lDefault = DefaultEndpointHost();
  if (lHost.endsWith(lDefault, Qt::CaseInsensitive)) {
    lHost.chop(lDefault.size());
    // The dot that joined bucket and endpoint is left over after the chop and is no part of the
    // name.
    if (lHost.endsWith(u'.'))
      lHost.chop(1);
  }
  return lHost;
}

// A name may carry a path after the bucket: "photos/2020" becomes host "photos" and path "2020".
// An empty name builds the address of the storage root. No login is put in here; the constructors
// add it to the base address.
TURL TS3BaseService::GetS3Url(const QString& pBucketName, const QString& pProtocolID)
{
  if (pBucketName.isEmpty())
    return TURL::Construct(QString(), QStringLiteral("//"), 0, pProtocolID, QString(), QString(), QString());
  const qsizetype lSlash = pBucketName.indexOf(u'/');
  if (lSlash >= 0)
    return TURL::Construct(pBucketName.left(lSlash), pBucketName.mid(lSlash + 1), 0, pProtocolID, QString(), QString(),
                           QString());
  return TURL::Construct(pBucketName, QString(), 0, pProtocolID, QString(), QString(), QString());
}

// True for an "s3" address that names no bucket, that is one whose host is empty or "*" once
// slashes are trimmed. "s3c" addresses are never a root here.
bool TS3BaseService::IsStorageRoot(const QString& pUrl)
{
  TURL lURL;
  if (!TURL::TryParse(pUrl, lURL) || lURL.Protocol.compare(QStringLiteral("s3"), Qt::CaseInsensitive) != 0)
    return false;
  QString lHost = lURL.Host;
  while (lHost.startsWith(u'/'))
    lHost.remove(0, 1);
  while (lHost.endsWith(u'/'))
    lHost.chop(1);
  return lHost.isEmpty() || lHost == QStringLiteral("*");
}

// The colon is part of the test, so "s3:" does not also match "s3c:". A web address counts only if
// it contains the configured default endpoint host.
bool TS3BaseService::IsS3CompatibleAddress(const QString& pUrl) const
{
  if (pUrl.startsWith(QStringLiteral("s3:"), Qt::CaseInsensitive) ||
      pUrl.startsWith(QStringLiteral("s3c:"), Qt::CaseInsensitive))
    return TURL::IsURL(pUrl);
  if (pUrl.startsWith(QStringLiteral("http"), Qt::CaseInsensitive))
    return TURL::IsURL(pUrl) && pUrl.contains(DefaultEndpointHost(), Qt::CaseInsensitive);
  return false;
}

QString TS3BaseService::GetBucketName() const
{
  std::lock_guard lLock(fLock);
  return fBucketName;
}

// An empty pBucketLocation forgets the old region, so the next GetBucketLocation looks it up for
// the new bucket. Pass it whenever the bucket changes and its region is not known.
void TS3BaseService::SetBucket(const QString& pBucketName, const QString& pBucketLocation)
{
  {
    std::lock_guard lLock(fLock);
    fBucketName = pBucketName;
  }
  fBucketLocation.Assign(pBucketLocation);
}

// Returns a copy, so a request can run for long without holding the lock. Changes made to the copy
// do not reach the service.
TS3Connection TS3BaseService::GetConnection() const
{
  std::lock_guard lLock(fLock);
  return fConnection;
}

TQivAmazonStorageService TS3BaseService::CreateStorageService() const
{
  return TQivAmazonStorageService(GetConnection());
}

// With bucket "photos", "Photos/2020/a.jpg" becomes "2020/a.jpg". The slash belongs to the prefix,
// so that "photos2/a.jpg" is left whole. For Amazon the bucket is in the host, and a folder named
// like the bucket must stay in the key.
QString TS3BaseService::StripBucketPrefix(const QString& pKey) const
{
  if (!fIsCompatible)
    return pKey;
  const QString lPrefix = GetBucketName() + u'/';
  return pKey.startsWith(lPrefix, Qt::CaseInsensitive) ? pKey.mid(lPrefix.size()) : pKey;
}

QString TS3BaseService::KeyOf(const QString& pFullPath, bool pEncode) const
{
  return StripBucketPrefix(URLToPath(pFullPath, pEncode));
}

// Statuses below 400 pass, redirects included. A caller that needs more than the status, such as
// DeleteKey, tests its own result afterwards.
void TS3BaseService::CheckResponse(const TCloudResponseInfo& pInfo)
{
  if (pInfo.StatusCode < 400)
    return;
  TDebug::Log(QStringLiteral("TCloudResponseInfo.StatusMessage: ") + pInfo.StatusMessage);
  QString lMessage = pInfo.StatusMessage;
  if (lMessage.contains(QStringLiteral("SignatureDoesNotMatch")))
    lMessage += QStringLiteral(" Secret key may be wrong!");
  // From 501 upwards the answer's headers join the message; 500 itself keeps the plain text.
  if (pInfo.StatusCode > 500) {
    QStringList lHeaders;
    for (const auto& [lName, lValue] : pInfo.Headers)
      lHeaders << lName + QStringLiteral(": ") + lValue;
    // Message and headers go into one arg() call so that a "%3" inside the message is not taken
    // for the place of the headers.
    lMessage = QStringLiteral("%1: %2 (%3)").arg(pInfo.StatusCode).arg(lMessage, lHeaders.join(QStringLiteral(", ")));
  }
  RaiseHTTPStatusError(pInfo.StatusCode, lMessage);
}

// Does nothing when the region is known, when there is no bucket, or when no secret key is set, so
// it can be called before sign-in. Otherwise it sends two requests: one for the bucket list, to
// correct the name's spelling, and one for the region.
void TS3BaseService::EnsureBucketLocation()
{
  const QString lBucket = GetBucketName();
  if (!QString(fBucketLocation).isEmpty() || lBucket.isEmpty() || GetConnection().SecretKey.isEmpty())
    return;
  TCloudResponseInfo lInfo;
  // The lookup's retries wait the same (twice the first wait) each time.
  const QString lRegion = TCloudRetry::Run(TCloudRetry::S3RegionForm(), [&] {
    // A new client for each attempt; the bucket name is read again as well, so a retry uses the
    // corrected spelling.
    TQivAmazonStorageService lClient = CreateStorageService();
    // The server's spelling of the bucket's name counts.
    for (const TAmazonBucketItem& lItem : lClient.ListBuckets(nullptr)) {
      if (lItem.Name.compare(lBucket, Qt::CaseInsensitive) == 0) {
        // The lock ends with this block. GetBucketName below takes the same non-recursive mutex
        // and would deadlock if it were still held.
        std::lock_guard lLock(fLock);
        fBucketName = lItem.Name;
        break;
      }
    }
    return lClient.GetBucketLocation(GetBucketName(), &lInfo);
  });
  // Judges the region request alone, as the bucket list was asked for without a response record.
  // It must come before the fallback below, or an error with an empty answer would be stored as a
  // region.
  CheckResponse(lInfo);
  // An empty answer is the first region: the connection's own, or Amazon's first.
  const TS3Connection lConnection = GetConnection();
  // A compatible connection carries the region "dummy", so an empty answer there stores "dummy".
  // The stored value is never empty, which keeps the lookup from running again.
  fBucketLocation.Assign(!lRegion.isEmpty()              ? lRegion
                         : !lConnection.Region.isEmpty() ? lConnection.Region
                                                         : QStringLiteral("us-east-1"));
}

// May go to the network on first use, and raises what that lookup raises. Without a bucket or
// secret key the result is empty.
QString TS3BaseService::GetBucketLocation()
{
  EnsureBucketLocation();
  return fBucketLocation;
}

// Asks at most twice for one page. Null means the last answer had a status of 300 or above, with
// the details in pResponseInfo; a network or parse failure on the second try raises EOSError with
// code 1. A cancelled request is never repeated and its exception passes unchanged.
std::unique_ptr<TAmazonBucketResult>
TS3BaseService::GetBucket(const QString& pPrefix, TCloudResponseInfo& pResponseInfo, const QString& pMarker)
{
  const QString lBucket = GetBucketName();
  if (lBucket.isEmpty())
    throw EInvalidOperation(QStringLiteral("TS3BaseService.GetBucket() can only be used with a valid bucket name."));
  Authenticate(false);
  // The delimiter makes the server group deeper keys by folder, so a page describes one level
  // below the prefix.
  QList<std::pair<QString, QString>> lParameters{{QStringLiteral("delimiter"), QStringLiteral("/")},
                                                 {QStringLiteral("prefix"), pPrefix}};
  // "-1-" is a request for a single entry and not a position, so it must not be sent as a marker.
  if (pMarker == QStringLiteral("-1-"))
    lParameters.append({QStringLiteral("max-keys"), QStringLiteral("1")});
  else if (!pMarker.isEmpty())
    lParameters.append({QStringLiteral("marker"), pMarker});
  // Fetched once, ahead of both tries; a failure of the region lookup is therefore outside the
  // retry below and goes straight to the caller.
  const QString lRegion = GetBucketLocation();

  const auto lFetch = [&]() -> std::unique_ptr<TAmazonBucketResult> {
    const QByteArray lXML = CreateStorageService().GetBucketXML(lBucket, lParameters, &pResponseInfo, lRegion);
    if (pResponseInfo.StatusCode >= 300)
      return nullptr;
    // A key may hold characters XML does not allow: they go, the rest of the page is read.
    return ParseBucketListing(TXMLUtils::FilterInvalidChars(QString::fromUtf8(lXML)).toUtf8(), &pResponseInfo);
  };
  // A failed fetch (no listing, a server error, a network failure) is asked once more after
  // two seconds (the net settings' ListingRetryWaitMs); what that one gives counts.
  std::unique_ptr<TAmazonBucketResult> lPage;
  try {
    lPage = lFetch();
  } catch (const EHTTPError& lError) {
    // A cancel by the user must not lead to the wait and a second request.
    if (lError.Failure == THTTPFailure::Cancelled)
      throw;
    TDebug::Log(QStringLiteral("TS3BaseService.GetBucket: ") + lError.Message());
  } catch (const EListingParseError& lError) {
    TDebug::Log(QStringLiteral("TS3BaseService.GetBucket: ") + lError.Message());
  }
  if (lPage && pResponseInfo.StatusCode <= 499 &&
      !pResponseInfo.StatusMessage.contains(QStringLiteral("SignatureDoesNotMatch")))
    return lPage;
  // 403 or 404 returns here at once. 429 means too many requests and may succeed later, so it goes
  // on to the wait, as do 5xx answers and redirects.
  if (pResponseInfo.StatusCode >= 400 && pResponseInfo.StatusCode <= 499 && pResponseInfo.StatusCode != 429)
    return nullptr; // a refusal is not asked again; the caller checks the response
  TSystem::Delay(TNetSettings::Current()->ListingRetryWaitMs);
  try {
    return lFetch();
  } catch (const EHTTPError& lError) {
    if (lError.Failure == THTTPFailure::Cancelled)
      throw;
    throw EOSError(lError.Message(), 1);
  } catch (const EListingParseError& lError) {
    throw EOSError(lError.Message(), 1);
  }
}

// An empty list is a valid answer. PerformAuthAttempt calls this just for its errors, to test a
// pair of keys, so failures have to raise and not return an empty list.
QStringList TS3BaseService::ListBuckets()
{
  TCloudResponseInfo lInfo;
  QList<TAmazonBucketItem> lBuckets;
  try {
    lBuckets = CreateStorageService().ListBuckets(&lInfo);
  } catch (const EHTTPError& lError) {
    // Cancelling keeps its own exception type so that callers can tell it from a failure; other
    // transport errors become EOSError with the address asked.
    if (lError.Failure == THTTPFailure::Cancelled)
      throw;
    throw EOSError(lError.Message() + QStringLiteral(": ") + GetConnection().StorageURL(fBucketLocation), 0);
  } catch (const EListingParseError& lError) {
    throw EOSError(lError.Message(), 1);
  }
  CheckResponse(lInfo);
  QStringList lLines;
  for (const TAmazonBucketItem& lItem : lBuckets)
    lLines << lItem.Name + u'=' + lItem.CreationDate;
  return lLines;
}

// Tries the user name and password of pURL as the key pair. With a secret key already present it
// returns without a request, so operations may call Authenticate each time.
void TS3BaseService::PerformAuthAttempt(const TURL& pURL)
{
  {
    std::lock_guard lLock(fLock);
    if (!fConnection.SecretKey.isEmpty())
      return;
    // The keys must be in fConnection before the test, because each client is built from a copy of
    // it. The block releases the lock first, since ListBuckets takes it again through
    // GetConnection.
    fConnection.AccessKey = pURL.Username;
    fConnection.SecretKey = pURL.Password;
  }
  try {
    ListBuckets();
    EnsureBucketLocation();
  } catch (const EOSError& lError) {
    {
      std::lock_guard lLock(fLock);
      // Without this the next attempt would find a secret key, return early and count as signed in
      // with refused keys.
      fConnection.SecretKey.clear();
    }
    // A refused login is asked again; every other failure is the sign-in's error.
    if (lError.ErrorCode == ERROR_ACCESS_DENIED || lError.ErrorCode == ERROR_NOT_AUTHENTICATED)
      throw EOSError(lError.Message(), ERROR_NOT_AUTHENTICATED);
    throw;
  }
}

// The region goes along with the bucket, which saves the clone the two lookup requests. The key
// pair is not copied here; Clone passes it to the constructor.
void TS3BaseService::CopyStateTo(TS3BaseService& pClone)
{
  pClone.SetBucket(GetBucketName(), fBucketLocation);
  pClone.SetWasCancelled(GetWasCancelled());
  pClone.SetBaseURL(GetBaseURL());
}

// Items listed from the storage root can lie in different buckets, so the item's own column goes
// before the service's bucket.
QString TS3BaseService::BucketOf(const Ref<IHierarchicalBase>& pObject) const
{
  QString lBucket;
  if (const Ref<IMetaDataFormatter> lFormatter = Supports<IMetaDataFormatter>(pObject))
    lBucket = lFormatter->GetFormattedString(RootVolumeNameColumn);
  return lBucket.isEmpty() ? GetBucketName() : lBucket;
}

// Deletes the single key of the item and does not walk through objects below a folder. The second
// parameter has no effect.
void TS3BaseService::Delete(const Ref<IHierarchicalBase>& pObject, bool)
{
  const QString lPath = FullPathOf(pObject);
  // An item without an address (no longer in the tree) names no key: nothing was deleted.
  if (lPath.isEmpty())
    throw EOSError::CreateFromCodeWithInfo(ERROR_FILE_NOT_FOUND, pObject ? pObject->GetObjectName() : QString());
  // A folder's own object has a key ending in a slash: folder "2020/may" is deleted as
  // "2020/may/", while "2020/may" would name a different object.
  QString lKey = KeyOf(lPath, false);
  if (IsFolderObject(pObject) && !lKey.endsWith(u'/'))
    lKey += u'/';
  DeleteKey(lKey);
}

void TS3BaseService::DeleteKey(const QString& lKey)
{
  Authenticate(false);
  TCloudResponseInfo lInfo;
  const bool lDeleted = CreateStorageService().DeleteObject(GetBucketName(), lKey, &lInfo, GetBucketLocation());
  // Comes before the test of lDeleted so that the server's reason is reported rather than the
  // general message.
  CheckResponse(lInfo);
  // A delete the server did not confirm is a failure, not a line in the log.
  if (!lDeleted)
    throw EOSError(QStringLiteral("Unable to delete: ") + lKey, 1);
}

// The file is read into memory in full before the request, and its time stamp is not passed on.
void TS3BaseService::Upload(const QString& pLocalFile, const Ref<IHierarchicalBase>& pTargetFolder, bool)
{
  UploadObject(ReadUploadContent(pLocalFile), QFileInfo(pLocalFile).fileName(), pTargetFolder);
}

void TS3BaseService::UploadObject(const QByteArray& pContent, const QString& pName,
                                  const Ref<IHierarchicalBase>& pTargetFolder)
{
  QString lKey = pName;
  if (pTargetFolder) {
    const QString lFolder = pTargetFolder->GetFullPath();
    lKey = KeyOf(lFolder, false);
    // A bucket's top has an empty key; adding a slash there would make "/a.jpg", which is another
    // object than "a.jpg".
    if (!lKey.isEmpty() && !lKey.endsWith(u'/'))
      lKey += u'/';
    lKey += pName;
    // A service opened at the storage root takes its bucket from the folder. This has to happen
    // before the region lookup, which does nothing without a bucket.
    if (GetBucketName().isEmpty()) {
      TURL lURL;
      if (TURL::TryParse(lFolder, lURL))
        SetBucket(fIsCompatible ? ExtractBucketName(lURL) : lURL.Host, QString());
    }
  }
  Authenticate(false);
  TCloudResponseInfo lInfo;
  // Each attempt builds its own client and overwrites lInfo, so the check after the loop judges
  // the last answer.
  TCloudRetry::Run(TCloudRetry::S3Form(), [&] {
    return CreateStorageService().PutObject(GetBucketName(), lKey, pContent, &lInfo, GetBucketLocation());
  });
  CheckResponse(lInfo);
}

void TS3BaseService::Download(const Ref<IHierarchicalBase>& pObject, const QString& pLocalPath)
{
  TFile::ForceDirectories(QFileInfo(pLocalPath).absolutePath());
  const QString lKey = KeyOf(FullPathOf(pObject), false);
  const QString lBucket = BucketOf(pObject);
  Authenticate(false);
  TCloudResponseInfo lInfo;
  TCloudRetry::Run(TCloudRetry::S3Form(), [&] {
    return CreateStorageService().GetObjectToFile(lBucket, lKey, pLocalPath, &lInfo, GetBucketLocation());
  });
  // Must run before CheckResponse, which raises for these statuses and would leave the file
  // behind.
  if (lInfo.StatusCode >= 400)
    QFile::remove(pLocalPath); // the error document is no content
  CheckResponse(lInfo);
}

void TS3BaseService::CreateFolder(const QString& pBasePath, const QString& pRelativePath, const QString&)
{
  QString lKey = URLToPath(pBasePath, false, pRelativePath);
  if (!lKey.endsWith(u'/'))
    lKey += u'/';
  UploadObject(QByteArray(), StripBucketPrefix(lKey), nullptr);
}

// The server copies the object, so its content does not pass through this machine. The source must
// have this service's protocol. Afterwards the service stays on the destination bucket.
void TS3BaseService::CopyFile(const QString& pSource, const QString& pDestination)
{
  TURL lSource;
  if (!TURL::TryParse(pSource, lSource) || lSource.Protocol.compare(GetProtocolName(), Qt::CaseInsensitive) != 0)
    throw EOSError::CreateFromCodeWithInfo(ERROR_INVALID_DATA, ShownAddress(pSource));
  TURL lDestination;
  if (!TURL::TryParse(pDestination, lDestination))
    throw EOSError(QStringLiteral("URL could not be parsed: ") + ShownAddress(pDestination), ERROR_INVALID_DATA);
  const QString lSourceBucket = fIsCompatible ? ExtractBucketName(lSource) : lSource.Host;
  QString lSourceKey = lSource.Path;
  while (lSourceKey.startsWith(u'/'))
    lSourceKey.remove(0, 1);
  const QString lDestinationBucket = fIsCompatible ? ExtractBucketName(lDestination) : lDestination.Host;
  // Has to precede KeyOf, which strips the name of the service's current bucket. The empty region
  // makes the lookup run for the destination bucket.
  SetBucket(lDestinationBucket, QString());
  const QString lDestinationKey = KeyOf(pDestination, false);
  // KeyOf cannot be used for the source, as the service now points to the destination bucket; the
  // source's own bucket is cut here instead: "photos/a.jpg" becomes "a.jpg".
  if (fIsCompatible && lSourceKey.startsWith(lSourceBucket + u'/', Qt::CaseInsensitive))
    lSourceKey = lSourceKey.mid(lSourceBucket.size() + 1);
  Authenticate(false);
  TCloudResponseInfo lInfo;
  const bool lCopied = CreateStorageService().CopyObject(lDestinationBucket, lDestinationKey, lSourceBucket, lSourceKey,
                                                         &lInfo, GetBucketLocation());
  CheckResponse(lInfo);
  if (!lCopied)
    throw EOSError(QStringLiteral("Unable to copy: ") + lSourceKey, 1);
}

// Loads the whole object into memory, up to the read limit, and returns a stream that owns the
// bytes. It makes one attempt, without the retry that Download has.
Ref<IStream> TS3BaseService::GetStream(const Ref<IHierarchicalBase>& pObject)
{
  const QString lKey = KeyOf(FullPathOf(pObject), false);
  const QString lBucket = BucketOf(pObject);
  Authenticate(false);
  TCloudResponseInfo lInfo;
  QByteArray lContent;
  try {
    lContent = CreateStorageService().GetObject(lBucket, lKey, TFile::cReadAllBytesLimit, &lInfo, GetBucketLocation());
  } catch (const EHTTPError& lError) {
    if (lError.Failure == THTTPFailure::Cancelled)
      throw;
    throw EOSError(lError.Message(), 12007);
  }
  CheckResponse(lInfo);
  return Make<TReadOnlyBytesStream>(std::move(lContent));
}

// Answers the columns S3 handles differently and leaves the others to the base class. A "break" in
// the switch also leads to the base class, while a "return" ends with the value set here.
void TS3BaseService::GetMetaData(QVariant& Value, const Ref<IMetaDataFormatter>& Formatter,
                                 const TShellColumnId& Column, bool& Cacheable)
{
  if (Column == RootVolumeNameColumn) {
    Value = GetBucketName();
    // The bucket can change during the service's life, through SetBucket or the spelling
    // correction, so the name must not be cached.
    Cacheable = false;
    return;
  }
  if (TMetaDataHelper::IsViewType(Column)) {
    switch (TMetaDataHelper::AsViewType(Column)) {
    case vt_Title:
    case vt_Name:
    case vt_FileType:
      if (Formatter && IsStorageRoot(Formatter->GetFormattedString(TViewTypeHelper::ToMetaData(vt_FullPath)))) {
        Value = ResStr("S3 Storage");
        Cacheable = true;
        return;
      }
      break;
    case vt_CreationDate:
    case vt_LastAccess:
      // No value is supplied for these two dates; marking the empty value cacheable keeps it from
      // being asked for again.
      Value = QVariant();
      Cacheable = true;
      return;
    case vt_LastChange:
      if (GetBucketName().isEmpty())
        break;
      // This can cost a listing request for each item, which is why the result is cacheable even
      // when it is empty.
      Value = LastChangeFromListing(Formatter);
      Cacheable = true;
      return;
    default: break;
    }
  }
  TBaseUnixRemoteStorageService::GetMetaData(Value, Formatter, Column, Cacheable);
}

QVariant TS3BaseService::LastChangeFromListing(const Ref<IMetaDataFormatter>& pItem)
{
  TURL lURL;
  if (!pItem || !TURL::TryParse(pItem->GetFormattedString(TViewTypeHelper::ToMetaData(vt_FullPath)), lURL))
    return QVariant();
  // Text the parser put into Params belongs to the object's name here, so it is joined to the path
  // again.
  QString lKey = lURL.Path + lURL.Params;
  if (lKey.startsWith(u'/'))
    lKey.remove(0, 1);
  // Keys go to a compatible store without their bucket segment, as every key it is sent.
  lKey = StripBucketPrefix(lKey);
  // An empty key is the bucket itself; as a prefix it would match everything and give the date of
  // some unrelated object.
  if (lKey.isEmpty())
    return QVariant();
  TCloudResponseInfo lInfo;
  // One page only. A refused listing comes back as null and leaves the column empty; errors that
  // GetBucket raises still pass through.
  const std::unique_ptr<TAmazonBucketResult> lPage = GetBucket(lKey, lInfo, QString());
  if (!lPage || lPage->Objects.isEmpty())
    return QVariant();
  const QDateTime lValue = LastChangeOf(lPage->Objects, lKey);
  return lValue.isValid() ? QVariant(lValue) : QVariant();
}

// For the key "a/" with "a/x" on 1 May 10:00, "a/y" on 1 May 18:00 and "a/z" on 3 May, the result
// starts at 1 May 10:00, ignores "a/y" as the same day and ends at 3 May.
QDateTime TS3BaseService::LastChangeOf(const QList<TAmazonObjectResult>& pObjects, const QString& pKey)
{
  // The first object's date, replaced by a later object's only when that falls on a later
  // day; the object whose key is the item's own sets it when met. A file's own object is
  // its date: objects after it only share its name's start ("a.txt.bak" for "a.txt").
  const bool lFile = !pKey.endsWith(u'/');
  QDateTime lValue;
  for (const TAmazonObjectResult& lObject : pObjects) {
    // Converted to local time before the comparison, so a "later day" is one by this machine's
    // calendar. Objects with an unreadable date are skipped.
    const QDateTime lModified = QDateTime::fromString(lObject.LastModified, Qt::ISODateWithMs).toLocalTime();
    if (!lModified.isValid())
      continue;
    // The exact match wins even over a later date already held. For a folder the loop goes on, so
    // an object of a later day can still replace it.
    if (lObject.Name == pKey) {
      lValue = lModified;
      if (lFile)
        break;
    } else if (!lValue.isValid() || lModified.date() > lValue.date()) {
      lValue = lModified;
    }
  }
  return lValue;
}

// ---- TAmazonRemoteStorageService -----------------------------------------------------------

TS3Connection TAmazonRemoteStorageService::CreateConnection(const QString& pAccessKey, const QString& pSecretAccessKey)
{
  // The scheme split from the endpoint setting has to be known before ChooseProtocol is called; it
  // is empty when the setting has none.
  const TQIVDiskSpaceGlobalOptions* lSettings = Settings();
  const bool lAllowHttp = lSettings && lSettings->S3AllowPlainHttp();
  QString lScheme;
  const QString lOverride = SplitScheme(lSettings ? lSettings->S3Endpoint() : QString(), lScheme);
  TS3Connection lConnection;
  lConnection.AccessKey = pAccessKey;
  lConnection.SecretKey = pSecretAccessKey;
  lConnection.Endpoint = lOverride.isEmpty() ? DefaultEndpointHost() : lOverride;
  lConnection.Protocol = TQivAmazonStorageService::ChooseProtocol(lScheme, lConnection.Endpoint, lAllowHttp);
  lConnection.AllowPlainHttp = lAllowHttp;
  // Buckets are hosts below Amazon's endpoint; any other endpoint takes them in the path.
  lConnection.PathStyle = !lConnection.Endpoint.endsWith(DefaultEndpointHost(), Qt::CaseInsensitive);
  return lConnection;
}

TAmazonRemoteStorageService::TAmazonRemoteStorageService(const QString& pAccessKey, const QString& pSecretAccessKey,
                                                         const QString& pBucketName)
    : TS3BaseService(GetS3Url(pBucketName, QStringLiteral("s3")), CreateConnection(pAccessKey, pSecretAccessKey),
                     pBucketName, false)
{
  // GetS3Url leaves the login out, so it is added to the base address here.
  TURL lBase = GetBaseURL();
  lBase.Username = pAccessKey;
  lBase.Password = pSecretAccessKey;
  SetBaseURL(lBase);
}

// The secret key starts empty, which is what lets PerformAuthAttempt run later and fill in the
// pair. A bucket "*" means the storage root and becomes an empty name.
TAmazonRemoteStorageService::TAmazonRemoteStorageService(const QVariantList& pArguments)
    : TAmazonRemoteStorageService(ArgumentURL(pArguments).Username, QString(),
                                  ExtractBucketName(ArgumentURL(pArguments)) == QStringLiteral("*")
                                      ? QString()
                                      : ExtractBucketName(ArgumentURL(pArguments)))
{
}

// The connection is built anew from the current settings, with only the key pair taken over;
// CopyStateTo then adds region, cancelled flag and base address.
Ref<IS3Service> TAmazonRemoteStorageService::Clone()
{
  const TS3Connection lConnection = GetConnection();
  const Ref<TAmazonRemoteStorageService> lClone =
      Make<TAmazonRemoteStorageService>(lConnection.AccessKey, lConnection.SecretKey, GetBucketName());
  CopyStateTo(*lClone);
  return lClone;
}

bool TAmazonRemoteStorageService::IsS3CompatibleAddress(const QString& pUrl) const
{
  if (pUrl.startsWith(QStringLiteral("s3:"), Qt::CaseInsensitive))
    return TURL::IsURL(pUrl);
  if (pUrl.startsWith(QStringLiteral("http"), Qt::CaseInsensitive))
    return TURL::IsURL(pUrl) && pUrl.contains(DefaultEndpointHost(), Qt::CaseInsensitive);
  return false;
}

// ---- TS3CompatibleRemoteStorageService ------------------------------------------------------

TS3Connection TS3CompatibleRemoteStorageService::CreateConnection(const QString& pEndPoint, const QString&,
                                                                  const QString& pAccessKey,
                                                                  const QString& pSecretAccessKey)
{
  // The endpoint setting replaces the address's endpoint if it is not empty. The region parameter
  // is unnamed because it is not used here; the constructor hands it to SetBucket.
  const TQIVDiskSpaceGlobalOptions* lSettings = Settings();
  const bool lAllowHttp = lSettings && lSettings->S3CompatibleAllowPlainHttp();
  const QString lOverride = lSettings ? lSettings->S3CompatibleEndpoint() : QString();
  QString lScheme;
  TS3Connection lConnection;
  lConnection.AccessKey = pAccessKey;
  lConnection.SecretKey = pSecretAccessKey;
  // SplitScheme must fill lScheme before the test below. The endpoint may hold a port, so the
  // loopback test parses it as an address to get the host alone.
  lConnection.Endpoint = SplitScheme(lOverride.isEmpty() ? pEndPoint : lOverride, lScheme);
  // Without a scheme: http where it may go (this machine, or allowed), else https.
  if (lScheme.isEmpty())
    lScheme = lAllowHttp || IsLoopbackHost(TURL::Create(QStringLiteral("s3c://") + lConnection.Endpoint).Host)
                  ? QStringLiteral("http")
                  : QStringLiteral("https");
  lConnection.Protocol = TQivAmazonStorageService::ChooseProtocol(lScheme, lConnection.Endpoint, lAllowHttp);
  lConnection.AllowPlainHttp = lAllowHttp;
  lConnection.PathStyle = true;
  lConnection.Region = QStringLiteral("dummy");
  return lConnection;
}

TS3CompatibleRemoteStorageService::TS3CompatibleRemoteStorageService(const QString& pEndPoint, const QString& pRegion,
                                                                     const QString& pAccessKey,
                                                                     const QString& pSecretAccessKey,
                                                                     const QString& pBucketName)
    : TS3BaseService(TURL::Create(QStringLiteral("s3c://") +
                                  CreateConnection(pEndPoint, pRegion, pAccessKey, pSecretAccessKey).Endpoint +
                                  QStringLiteral("/") + pBucketName),
                     CreateConnection(pEndPoint, pRegion, pAccessKey, pSecretAccessKey), pBucketName, true)
{
  // The base constructor takes no region, so it is set here; an empty one is looked up on first
  // use.
  SetBucket(pBucketName, pRegion);
  TURL lBase = GetBaseURL();
  lBase.Username = pAccessKey;
  lBase.Password = pSecretAccessKey;
  SetBaseURL(lBase);
}

namespace {

// Port 0 stands for "none given": "host" stays "host", and port 9000 gives "host:9000".
QString EndpointOf(const TURL& pURL)
{
  return pURL.Port == 0 ? pURL.Host : pURL.Host + u':' + QString::number(pURL.Port);
}

} // namespace

TS3CompatibleRemoteStorageService::TS3CompatibleRemoteStorageService(const QVariantList& pArguments)
    : TS3CompatibleRemoteStorageService(EndpointOf(ArgumentURL(pArguments)), QString(),
                                        ArgumentURL(pArguments).Username, QString(),
                                        ExtractBucketName(ArgumentURL(pArguments)) == QStringLiteral("*")
                                            ? QString()
                                            : ExtractBucketName(ArgumentURL(pArguments)))
{
}

Ref<IS3Service> TS3CompatibleRemoteStorageService::Clone()
{
  const TS3Connection lConnection = GetConnection();
  // The protocol is put before the endpoint because a bare endpoint would have its scheme chosen
  // afresh, and the clone could switch between http and https. The empty region is replaced by
  // CopyStateTo.
  const Ref<TS3CompatibleRemoteStorageService> lClone =
      Make<TS3CompatibleRemoteStorageService>(lConnection.Protocol + QStringLiteral("://") + lConnection.Endpoint,
                                              QString(), lConnection.AccessKey, lConnection.SecretKey, GetBucketName());
  CopyStateTo(*lClone);
  return lClone;
}

bool TS3CompatibleRemoteStorageService::IsS3CompatibleAddress(const QString& pUrl) const
{
  return pUrl.startsWith(QStringLiteral("s3c:"), Qt::CaseInsensitive) && TURL::IsURL(pUrl);
}

// Both classes register for the same interface, so the name alone, colon included, decides which
// one an address gets.
void RegisterS3Services()
{
  TQivGlobalContainer::RegisterType<IRemoteStorageService, TAmazonRemoteStorageService>(QStringLiteral("s3:"));
  TQivGlobalContainer::RegisterType<IRemoteStorageService, TS3CompatibleRemoteStorageService>(QStringLiteral("s3c:"));
}
