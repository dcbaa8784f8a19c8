/*
 * Carries out deletes, uploads, downloads, copies and content reads on one container of a storage
 * account, and keeps the sign-in they depend on. An operation turns an address into a blob name,
 * signs in if no account key is held, then makes a client through CreateBlobService and turns a
 * failed status into an exception. Account and key sit in fConnection and are handed out as
 * copies, so fConnectionLock is not held during a request. The static helpers translate between
 * web addresses, internal addresses and blob names, for the enumerator as well.
 */
#include "targets/azure/Qiv.Azure.StorageService.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.Debug.h"
#include "core/net/Qiv.Net.HTTP.h"
#include "core/net/Qiv.Net.Retry.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "platform/Platform.Errors.h"

namespace {

QString TrimLeadingSlashes(QString pText)
{
  while (pText.startsWith(u'/'))
    pText.remove(0, 1);
  return pText;
}

// A blob name from the path of its address: without the one "/" after the container. A
// name may begin with "/" itself ("//leading.txt" names "/leading.txt").
QString WithoutRootSlash(const QString& pPath)
{
  return pPath.startsWith(u'/') ? pPath.mid(1) : pPath;
}

// The suffix of the accounts' public hosts, without its leading dot.
QString HostSuffixWithoutDot()
{
  QString lSuffix = TNetSettings::Current()->AzureBlobHostSuffix;
  while (lSuffix.startsWith(u'.'))
    lSuffix.remove(0, 1);
  return lSuffix;
}

} // namespace

// The base gets an address without credentials; GetBaseURL adds the current ones when asked. An
// empty key is allowed here: the first operation then signs in.
TAzureRemoteStorageService::TAzureRemoteStorageService(const QString& pName, const QString& pKey,
                                                       const QString& pContainerName)
    : TBaseUnixRemoteStorageService(GetAzureUrl(pContainerName))
    , fContainerName(pContainerName)
{
  if (!pName.isEmpty())
    fConnection.AccountName = pName;
  if (!pKey.isEmpty())
    fConnection.AccountKey = pKey;
}

namespace {

// An address that is missing or does not parse gives TURL::Empty() rather than an exception, as
// this runs in a constructor's initializer list.
TURL InternalFormOf(const QVariantList& pArguments)
{
  TURL lUrl;
  if (pArguments.isEmpty() || !TURL::TryParse(pArguments.first().toString(), lUrl))
    return TURL::Empty();
  const QString lSuffix = TNetSettings::Current()->AzureBlobHostSuffix;
  if (!lSuffix.isEmpty() && lUrl.Host.endsWith(lSuffix, Qt::CaseInsensitive))
    lUrl = TAzureRemoteStorageService::ConvertToInternalURL(lUrl);
  return lUrl;
}

} // namespace

// In the internal form the host is the container. Container names of the Blob service are
// lower-case, so a typed "Box" becomes "box". The path is dropped, since the service stands for
// the whole container.
TAzureRemoteStorageService::TAzureRemoteStorageService(const QVariantList& pArguments)
    : TAzureRemoteStorageService(InternalFormOf(pArguments).Username, InternalFormOf(pArguments).Password,
                                 InternalFormOf(pArguments).Host.toLower())
{
}

QString TAzureRemoteStorageService::ContainerConnectionText()
{
  return ResStr("The connection to the chosen container could not be established with the provided credentials. "
                "Please make sure to use the correct storage account name and access key.");
}

// ---- class operations -----------------------------------------------------------------------

TURL TAzureRemoteStorageService::ConvertToInternalURL(const TURL& pUrl)
{
  // The second "/" divides container from blob: "/box/dir/a.txt" has it at index 4, which gives
  // "/box" and "/dir/a.txt". "/box" has a single "/" and is all container.
  const QString lPath = pUrl.Path;
  QString lBlobPath;
  QString lContainerPart = lPath;
  if (lPath.count(u'/') >= 2) {
    const qsizetype lSecond = lPath.indexOf(u'/', lPath.indexOf(u'/') + 1);
    lBlobPath = lPath.mid(lSecond);
    lContainerPart = lPath.left(lSecond);
  }
  // "/box/" leaves "/" as the blob path. Cleared, it names the container's top just as "/box"
  // does.
  if (lBlobPath == u"/")
    lBlobPath.clear();
  QString lAccount = pUrl.Host;
  const QString lSuffix = TNetSettings::Current()->AzureBlobHostSuffix;
  // Cutting the suffix from the host leaves the account name. A host without the suffix is taken
  // whole as the account.
  if (!lSuffix.isEmpty() && lAccount.endsWith(lSuffix, Qt::CaseInsensitive))
    lAccount.chop(lSuffix.size());
  TURL lResult = TURL::Empty();
  lResult.Host = TrimLeadingSlashes(lContainerPart);
  lResult.Path = lBlobPath;
  lResult.Protocol = ProtocolName();
  lResult.Username = lAccount;
  lResult.Password = pUrl.Password;
  return lResult;
}

QString TAzureRemoteStorageService::GetFullBlobName(const QString& pFullPath, bool pEncode)
{
  TURL lUrl;
  // The error text goes through ShownAddress because pFullPath may carry credentials.
  if (!TURL::TryParse(pFullPath, lUrl))
    throw EOSError(ResStr("URL could not be parsed: ") + ShownAddress(pFullPath));
  return WithoutRootSlash(pEncode ? TURL::EncodePath(lUrl.Path) : lUrl.Path);
}

QString TAzureRemoteStorageService::ExtractSubPath(const TURL& pUrl)
{
  // For example "/dir/sub" becomes "dir/sub/". The closing "/" matters when this serves as a
  // listing prefix: without it "dir/subway.txt" would match too.
  return IncludeTrailingSlash(WithoutRootSlash(pUrl.Path));
}

QString TAzureRemoteStorageService::ExcludeTrailingSlashes(QString pText)
{
  while (pText.endsWith(u'/'))
    pText.chop(1);
  return pText;
}

TURL TAzureRemoteStorageService::GetAzureUrl(const QString& pContainerName)
{
  TURL lUrl = TURL::Empty();
  lUrl.Protocol = ProtocolName();
  lUrl.Host = pContainerName;
  if (pContainerName.isEmpty())
    lUrl.Path = QStringLiteral("//");
  lUrl.Port = 0;
  lUrl.UseSSL = false;
  return lUrl;
}

bool TAzureRemoteStorageService::IsValid(const TURL& pUrl)
{
  if (pUrl.Host.isEmpty())
    return false;
  if (pUrl.Protocol.compare(ProtocolName(), Qt::CaseInsensitive) == 0)
    return true;
  // The empty suffix is tested on its own because endsWith is true for an empty string, which
  // would let every http address pass as one of this target.
  const QString lSuffix = HostSuffixWithoutDot();
  return pUrl.Protocol.startsWith(QStringLiteral("http"), Qt::CaseInsensitive) && !lSuffix.isEmpty() &&
         pUrl.Host.endsWith(lSuffix, Qt::CaseInsensitive);
}

bool TAzureRemoteStorageService::IsGoogleDriveURL(const TURL& pURL)
{
  if (pURL.Protocol.compare(QStringLiteral("gdrive"), Qt::CaseInsensitive) == 0)
    return true;
  return !pURL.Host.isEmpty() && pURL.Protocol.startsWith(QStringLiteral("http"), Qt::CaseInsensitive) &&
         pURL.Host.compare(TNetSettings::Current()->GoogleDriveWebHost, Qt::CaseInsensitive) == 0;
}

bool TAzureRemoteStorageService::CheckFolderPath(const QString& pContainerName, const QString& pPath,
                                                 const TAzureBlobService& pAzureBlobService)
{
  // One entry is enough to answer the question, so one is asked for. With the delimiter "/" a
  // folder holding nothing but subfolders comes back as a prefix, hence the look at both lists.
  TCloudResponseInfo lResponse;
  const TAzureBlobListing lListing =
      pAzureBlobService.ListBlobs(pContainerName, pPath, QStringLiteral("/"), QString(), 1, lResponse);
  RaiseForListingStatus(lResponse);
  return !lListing.Blobs.isEmpty() || !lListing.BlobPrefixes.isEmpty();
}

void TAzureRemoteStorageService::RaiseForListingStatus(const TCloudResponseInfo& pResponse)
{
  if (pResponse.StatusCode < 400)
    return;
  // The service answers 403 when it refuses the signature. Raised as 401 it reaches callers as the
  // "not authenticated" error, the same one a rejected sign-in gives.
  if (pResponse.StatusCode == 403)
    RaiseHTTPStatusError(401, ContainerConnectionText());
  RaiseHTTPStatusError(pResponse.StatusCode, pResponse.StatusMessage);
}

void TAzureRemoteStorageService::RaiseForStatus(const TCloudResponseInfo& pResponse)
{
  if (pResponse.StatusCode >= 400)
    RaiseHTTPStatusError(pResponse.StatusCode, pResponse.StatusMessage);
  // What gets past the first test and fails here lies outside 200 to 299 but below 400, such as
  // 304. The operation was not done, so returning normally would report a success that did not
  // happen.
  if (!TAzureBlobService::IsSuccess(pResponse))
    throw EOSError(ResStr("The blob service gave an unexpected answer: ") + QString::number(pResponse.StatusCode) +
                       u' ' + pResponse.StatusMessage,
                   ERROR_INVALID_FUNCTION);
}

// ---- sign-in --------------------------------------------------------------------------------

TAzureConnectionInfo TAzureRemoteStorageService::Connection() const
{
  // The copy lets a caller build a client and wait on the network while another thread takes the
  // lock.
  std::lock_guard lGuard(fConnectionLock);
  return fConnection;
}

TURL TAzureRemoteStorageService::GetBaseURL() const
{
  TURL lUrl = TBaseUnixRemoteStorageService::GetBaseURL();
  const TAzureConnectionInfo lConnection = Connection();
  lUrl.Host = fContainerName;
  lUrl.Username = lConnection.AccountName;
  lUrl.Password = lConnection.AccountKey;
  return lUrl;
}

// Stores the offered credentials, tries them with a one-entry listing of the container, and takes
// the key out again on failure, so that HasAccountKey stays false and a later operation signs in
// anew. fKeyRejected tells SignIn whether the key itself was at fault.
void TAzureRemoteStorageService::PerformAuthAttempt(const TURL& pURL)
{
  TAzureConnectionInfo lConnection;
  {
    std::lock_guard lGuard(fConnectionLock);
    // A key that is already held ends the attempt without a request, so one given to the
    // constructor is not tried out here.
    if (fConnection.HasAccountKey())
      return;
    fConnection.AccountName = pURL.Username;
    fConnection.AccountKey = pURL.Password;
    lConnection = fConnection;
  }
  // The flag describes the latest attempt. Left over from an earlier one, it would make SignIn
  // report a rejected key after an unrelated failure.
  fKeyRejected.store(false, std::memory_order_relaxed);
  // This takes fConnectionLock itself, and a std::mutex cannot be locked twice by one thread; the
  // block above therefore ends before anything can call it.
  const auto lClearKey = [this] {
    std::lock_guard lGuard(fConnectionLock);
    fConnection.AccountKey.clear();
  };
  TCloudResponseInfo lResponse;
  try {
    if (lConnection.AccountName.isEmpty() || lConnection.AccountKey.isEmpty())
      throw EArgumentException(ResStr("A storage account name and access key are needed."));
    TAzureBlobService(lConnection).ListBlobs(fContainerName, QString(), QStringLiteral("/"), QString(), 1, lResponse);
  } catch (const EArgumentException&) {
    // No account or no key: nothing the service could take.
    lClearKey();
    fKeyRejected.store(true, std::memory_order_relaxed);
    throw EOSError(ContainerConnectionText(), ERROR_NOT_AUTHENTICATED);
  } catch (const EOSError& lError) {
    lClearKey();
    // The code alone does not settle it: an EHTTPError with the same code is rethrown as well,
    // with fKeyRejected still false, so SignIn passes it on unchanged.
    if (lError.ErrorCode != ERROR_NOT_AUTHENTICATED || dynamic_cast<const EHTTPError*>(&lError))
      throw; // a network failure is no answer about the key
    // A key that is no Base64.
    fKeyRejected.store(true, std::memory_order_relaxed);
    throw EOSError(ContainerConnectionText(), ERROR_NOT_AUTHENTICATED);
  } catch (const EListingParseError& lError) {
    // An answer the listing reader refuses is an outcome of the sign-in, as a refused key
    // is: it settles the sign-in as failed with its code, so the run ends with it.
    lClearKey();
    throw EOSError(ResStr("The blob service gave an answer that cannot be read: ") + lError.Message(),
                   ERROR_INVALID_DATA);
  } catch (...) {
    // A network failure is no answer about the key: it passes as it is.
    lClearKey();
    throw;
  }
  if (lResponse.StatusCode == 200)
    return;
  // The status goes to the log here because a 403 is replaced below by the general container text,
  // which no longer says what the service answered.
  TDebug::Log(QStringLiteral("TCloudResponseInfo.StatusMessage: ") + lResponse.StatusMessage +
              QStringLiteral(" Code: ") + QString::number(lResponse.StatusCode));
  lClearKey();
  if (lResponse.StatusCode == 403) {
    fKeyRejected.store(true, std::memory_order_relaxed);
    RaiseHTTPStatusError(401, ContainerConnectionText());
  }
  // An answer that is neither success nor an error does not sign anybody in.
  RaiseForStatus(lResponse);
}

void TAzureRemoteStorageService::SignIn()
{
  try {
    Authenticate(false);
  } catch (const EOSError& lError) {
    // Both conditions are needed. The code can also come from a sign-in that failed without the
    // service refusing a key, and that error keeps its own text.
    if (lError.ErrorCode == ERROR_NOT_AUTHENTICATED && fKeyRejected.load(std::memory_order_relaxed))
      throw EOSError(ContainerConnectionText(), ERROR_NOT_AUTHENTICATED);
    throw;
  }
}

// ---- instance operations ----------------------------------------------------------------

std::unique_ptr<TAzureBlobService> TAzureRemoteStorageService::CreateBlobService()
{
  // The client gets the connection as it stands now, so sign in before calling this; a client made
  // earlier does not learn of a key stored later.
  auto lClient = std::make_unique<TAzureBlobService>(Connection());
  // The client lives within the call of its caller, which holds this service.
  const uint64_t lEpoch = CancelEpoch();
  // The client remembers the count it started from. Made at 3, it sees itself cancelled once
  // Cancel has raised the count to 4, and stays so for the rest of its life; a client made
  // afterwards starts from 4 and runs normally. The enumerator keeps one client for its listings,
  // so a single Cancel ends those too.
  lClient->SetCancelCheck([this, lEpoch] { return CancelEpoch() != lEpoch; }, fWaitStarted);
  return lClient;
}

void TAzureRemoteStorageService::Cancel() noexcept
{
  // The count must change before the signal: a woken wait asks the cancel check again and would go
  // back to waiting if it still saw the old value.
  fCancelEpoch.fetch_add(1, std::memory_order_acq_rel);
  SignalMainThreadWait();
}

// The clone has its own cancel count, starting at 0, so Cancel on this service does not reach the
// clone's requests. The wait callback is not carried over either.
Ref<IAzureStorageService> TAzureRemoteStorageService::Clone()
{
  const TAzureConnectionInfo lConnection = Connection();
  const Ref<TAzureRemoteStorageService> lClone =
      Make<TAzureRemoteStorageService>(lConnection.AccountName, lConnection.AccountKey, fContainerName);
  lClone->SetWasCanceled(GetWasCanceled());
  return lClone;
}

template <class F>
void TAzureRemoteStorageService::WithRetry(F&& pOperation)
{
  // Signing in stays outside the retry, so a refused key is not offered again with growing waits.
  // pOperation may run several times and has to start afresh on each run; the callers make their
  // client and response inside it for that reason.
  if (!Connection().HasAccountKey())
    SignIn();
  TCloudRetry::Run(TCloudRetry::BlobForm(), std::forward<F>(pOperation));
}

void TAzureRemoteStorageService::Delete(const Ref<IHierarchicalBase>& pObject, bool /*pPermanently*/)
{
  const QString lFullPath = pObject->GetFullPath();
  if (lFullPath.isEmpty())
    return;
  // The name is taken decoded because the client encodes what it sends. A folder "dir/sub" becomes
  // "dir/sub/", the name its placeholder blob would have; without the "/" the request could hit a
  // file blob called "dir/sub".
  QString lBlob = GetFullBlobName(lFullPath, false);
  const bool lFolder = pObject->IsFolder();
  if (lFolder)
    lBlob = IncludeTrailingSlash(lBlob);
  if (lBlob.isEmpty())
    return; // the container's top: nothing of its own to delete
  WithRetry([&] {
    TCloudResponseInfo lResponse;
    CreateBlobService()->DeleteBlob(fContainerName, lBlob, lResponse);
    // A folder is virtual: only a placeholder blob of its name, where there is one, goes.
    if (lFolder && lResponse.StatusCode == 404)
      return;
    RaiseForStatus(lResponse);
  });
}

void TAzureRemoteStorageService::Upload(const QString& pLocalFile, const Ref<IHierarchicalBase>& pTargetFolder,
                                        bool /*pPreserveTimeStamps*/)
{
  // The file is read once, ahead of the retry, so a repeated attempt sends the same bytes even if
  // the file changes meanwhile.
  const QByteArray lContent = ReadUploadContent(pLocalFile);
  const QString lName = TPath::ExtractFileName(pLocalFile);
  // "report.pdf" put into the folder "docs" becomes "docs/report.pdf". A null target folder means
  // the container's top, where the file name is the whole blob name.
  const QString lBlob =
      pTargetFolder ? IncludeTrailingSlash(GetFullBlobName(pTargetFolder->GetFullPath(), false)) + lName : lName;
  WithRetry([&] {
    TCloudResponseInfo lResponse;
    CreateBlobService()->PutBlockBlob(fContainerName, lBlob, lContent, lResponse);
    RaiseForStatus(lResponse);
  });
}

void TAzureRemoteStorageService::Download(const Ref<IHierarchicalBase>& pObject, const QString& pLocalPath)
{
  // The parent folders must exist before GetBlobToFile creates the file. As that call empties an
  // existing file, a repeated attempt does not append to a partial one.
  TFile::ForceDirectories(TPath::GetParentFolder(pLocalPath));
  const QString lBlob = GetFullBlobName(pObject->GetFullPath(), false);
  WithRetry([&] {
    TCloudResponseInfo lResponse;
    CreateBlobService()->GetBlobToFile(fContainerName, lBlob, pLocalPath, lResponse);
    RaiseForStatus(lResponse);
  });
}

// A folder exists through the blobs whose names begin with its prefix, so there is nothing to send
// before the first upload into it.
void TAzureRemoteStorageService::CreateFolder(const QString&, const QString&, const QString&) {}

void TAzureRemoteStorageService::CopyFile(const QString& pSource, const QString& pDestination)
{
  TURL lSource;
  try {
    // TURL::Create reports bad text as EConvertError; it is turned into EOSError, the type the
    // other failures of this method have.
    lSource = TURL::Create(pSource);
  } catch (const EConvertError& lError) {
    throw EOSError(lError.Message(), ERROR_NOT_SUPPORTED);
  }
  // The internal form is required. A web address has the account as its host, which would be taken
  // for the container below.
  if (lSource.Protocol.compare(ProtocolName(), Qt::CaseInsensitive) != 0)
    throw EOSError::CreateFromCodeWithInfo(ERROR_INVALID_DATA, ShownAddress(pSource));
  // The client encodes the names it sends: both go decoded.
  const QString lSourceBlob = GetFullBlobName(pSource, false);
  const QString lTargetBlob = GetFullBlobName(pDestination, false);
  // The source's own container (the service's when the address names none).
  const QString lSourceContainer = lSource.Host.isEmpty() ? fContainerName : lSource.Host.toLower();
  WithRetry([&] {
    TCloudResponseInfo lResponse;
    // The target container is this service's own; the host in pDestination is not read.
    CreateBlobService()->CopyBlob(fContainerName, lTargetBlob, lSourceContainer, lSourceBlob, lResponse);
    RaiseForStatus(lResponse);
    // A large copy may still run on the server when the answer comes: it is no finished
    // copy, and a rename must not delete its source.
    const QString lStatus = lResponse.Header(QStringLiteral("x-ms-copy-status"));
    // A missing header counts as finished. Any value but "success", for example "pending", raises.
    if (!lStatus.isEmpty() && lStatus.compare(QStringLiteral("success"), Qt::CaseInsensitive) != 0)
      throw EOSError(ResStr("The blob service has not finished the copy yet (%1): ").arg(lStatus) +
                         ShownAddress(pDestination),
                     ERROR_BUSY);
  });
}

Ref<IStream> TAzureRemoteStorageService::GetStream(const Ref<IHierarchicalBase>& pObject)
{
  if (!Connection().HasAccountKey())
    SignIn();
  const QString lBlob = GetFullBlobName(pObject->GetFullPath(), false);
  TCloudResponseInfo lResponse;
  // This runs once, outside WithRetry. The stream takes over the bytes, so it stays readable
  // without a connection, at the price of holding the whole blob in memory.
  QByteArray lContent = CreateBlobService()->GetBlob(fContainerName, lBlob, TFile::cReadAllBytesLimit, lResponse);
  RaiseForStatus(lResponse);
  return Make<TReadOnlyBytesStream>(std::move(lContent));
}
