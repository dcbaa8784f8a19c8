/*
 * Talks to the Azure blob service over REST: it builds signed HTTP requests, repeats them while
 * the service throttles, and turns listing answers into objects. The public operations fill a
 * TCall and pass it to Send, which does the signing, transport and waiting. An HTTP failure is
 * reported through the caller's TCloudResponseInfo and not as an exception, so callers test that
 * before they use a result. Exceptions remain for an unusable address, a login that cannot be
 * signed and a cancelled wait.
 */
#include "targets/azure/Qiv.Azure.BlobClient.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/net/Qiv.Net.Retry.h"
#include "core/net/Qiv.Net.Signing.h"
#include "model/Qiv.ModelSettings.h"
#include "platform/Platform.Errors.h"

#include <QDateTime>
#include <QFile>
#include <QUrl>

namespace {

// The parts of the blob service's address a request is made of.
struct TEndpoint
{
  // Either "http" or "https" once SplitEndpoint has returned; QUrl lowercases it.
  QString Scheme;
  QString Host; // the Host header's value: host, with ":port" when given
  QString Path; // decoded, without a trailing "/"; empty for an account's own host
};

// Raises EOSError unless the address is a plain http(s) one with a host. A query or fragment is
// refused because WireUrl appends path and query to these parts. User info is refused too, and is
// stripped from the message so that no password shows there.
TEndpoint SplitEndpoint(const QString& pEndpoint)
{
  const QUrl lUrl(pEndpoint, QUrl::StrictMode);
  if (!lUrl.isValid() || lUrl.host().isEmpty() || !lUrl.userInfo().isEmpty() ||
      (lUrl.scheme() != u"https" && lUrl.scheme() != u"http") || lUrl.hasQuery() || lUrl.hasFragment())
    throw EOSError(
        ResStr("The address of the blob service is not valid: ") + lUrl.toDisplayString(QUrl::RemoveUserInfo), 87);
  TEndpoint lResult;
  lResult.Scheme = lUrl.scheme();
  lResult.Host = lUrl.host(QUrl::FullyEncoded);
  // QUrl::port gives -1 when the address names no port. Host "h" with port 8080 becomes "h:8080";
  // the same text is signed and put into the URL.
  if (lUrl.port() > 0)
    lResult.Host += QStringLiteral(":%1").arg(lUrl.port());
  lResult.Path = lUrl.path(QUrl::FullyDecoded);
  while (lResult.Path.endsWith(u'/'))
    lResult.Path.chop(1);
  return lResult;
}

// The path stays decoded here; WireUrl encodes it. With endpoint path "/acct", container "logs"
// and blob "x/a.txt" the result is "/acct/logs/x/a.txt". Without a container the blob name is
// ignored and the account's root is addressed, "/" at the least.
QString ResourcePath(const TEndpoint& pEndpoint, const QString& pContainer, const QString& pBlob)
{
  if (pContainer.isEmpty())
    return pEndpoint.Path.isEmpty() ? QStringLiteral("/") : pEndpoint.Path;
  QString lPath = pEndpoint.Path + u'/' + pContainer;
  if (!pBlob.isEmpty())
    lPath += u'/' + pBlob;
  return lPath;
}

QString WireUrl(const TEndpoint& pEndpoint, const QString& pPath, const QList<std::pair<QString, QString>>& pQuery)
{
  // Encoding happens once, here. A name passed in already encoded would be encoded again, its "%"
  // becoming "%25", and would address another blob.
  QString lUrl = pEndpoint.Scheme + QStringLiteral("://") + pEndpoint.Host +
                 QString::fromLatin1(TS3SigV4Signer::UriEncode(pPath, true));
  for (qsizetype i = 0; i < pQuery.size(); ++i)
    lUrl += (i == 0 ? u'?' : u'&') + QString::fromLatin1(TS3SigV4Signer::UriEncode(pQuery[i].first, false)) + u'=' +
            QString::fromLatin1(TS3SigV4Signer::UriEncode(pQuery[i].second, false));
  return lUrl;
}

// Read anew for each Send, so a changed setting counts from the next request on.
int MaxThrottleWaitMinutes()
{
  return TModelSettings::Current()->EffectiveMaxThrottleWaitTime();
}

// The status message of an answer: the reason, and the code and message of its error
// document when it has one.
QString StatusMessageOf(const THTTPResponse& pResponse)
{
  // Reason "Not Found" with code "BlobNotFound" and a message of two lines gives "Not Found
  // (BlobNotFound: first line)". The further lines of the message are dropped.
  QString lMessage = pResponse.Reason;
  TCloudError lError;
  try {
    if (!pResponse.Body.isEmpty() && ParseCloudError(pResponse.Body, lError) && !lError.Code.isEmpty())
      lMessage += QStringLiteral(" (") + lError.Code +
                  (lError.Message.isEmpty() ? QString() : QStringLiteral(": ") + lError.Message.section(u'\n', 0, 0)) +
                  u')';
  } catch (const EListingParseError&) {
    // an error body that is no error document: the reason alone
  }
  return lMessage;
}

} // namespace

QString TAzureConnectionInfo::BlobEndpoint() const
{
  const std::shared_ptr<const TNetSettings> lSettings = TNetSettings::Current();
  // An address in the settings replaces the one composed of protocol, account name and host
  // suffix; the account name is then not added to it.
  QString lEndpoint = lSettings->AzureBlobEndpoint.trimmed();
  if (lEndpoint.isEmpty())
    lEndpoint = Protocol + QStringLiteral("://") + AccountName + lSettings->AzureBlobHostSuffix;
  // ResourcePath puts its own "/" before the container, so a trailing one here would double it.
  while (lEndpoint.endsWith(u'/'))
    lEndpoint.chop(1);
  return lEndpoint;
}

// Address and plain-HTTP permission are taken once, so later changes of the settings do not reach
// an existing service object. The address is not checked here: a bad one raises at the first
// request or ResourceUrl.
TAzureBlobService::TAzureBlobService(const TAzureConnectionInfo& pConnection)
    : fConnection(pConnection)
    , fEndpoint(pConnection.BlobEndpoint())
    , fAllowPlainHttp(TNetSettings::Current()->AzureBlobAllowPlainHttp)
{
}

QString TAzureBlobService::ResourceUrl(const QString& pContainer, const QString& pBlob) const
{
  const TEndpoint lEndpoint = SplitEndpoint(fEndpoint);
  return WireUrl(lEndpoint, ResourcePath(lEndpoint, pContainer, pBlob), {});
}

// Returns the last answer, successful or not, with its status also in pResponse. Each pass of the
// loop builds and signs the request from scratch, because the signature covers the current time
// and an old one would expire during a long wait.
THTTPResponse TAzureBlobService::Send(const TCall& pCall, TCloudResponseInfo& pResponse) const
{
  const TEndpoint lEndpoint = SplitEndpoint(fEndpoint);
  // Stands outside the loop so that one wait object sees all the attempts of this call; created
  // inside, it would start afresh with each answer.
  TThrottleWait lThrottle(MaxThrottleWaitMinutes());
  for (;;) {
    TSignRequest lSign;
    lSign.Method = pCall.Method;
    lSign.Host = lEndpoint.Host;
    lSign.Path = ResourcePath(lEndpoint, pCall.Container, pCall.Blob);
    lSign.Query = pCall.Query;
    // The call's headers must be in place before signing, since the signature covers the x-ms-
    // ones; one added afterwards would make the service reject the request.
    for (const auto& [lName, lValue] : pCall.Headers.Fields())
      lSign.Headers.append({lName, lValue});
    // Set for an empty body too: CopyBlob and CreateContainer send "0".
    if (pCall.Method == "PUT" || pCall.Method == "POST")
      lSign.SetHeader("Content-Length", QByteArray::number(pCall.Body.size()));
    try {
      TAzureSharedKeySigner::Sign(lSign, fConnection.AccountName, fConnection.AccountKey,
                                  QDateTime::currentDateTimeUtc());
    } catch (const EArgumentException& lError) {
      // No account, or a key that is no Base64: no login the service could take.
      throw EOSError(lError.Message(), ERROR_NOT_AUTHENTICATED);
    }

    THTTPRequest lRequest;
    lRequest.Method = pCall.Method;
    // Built from the same path and query that were signed. If the two differed, the service would
    // compute another signature and refuse the request.
    lRequest.Url = WireUrl(lEndpoint, lSign.Path, pCall.Query);
    // Copies the signer's list, not pCall.Headers, as it also holds what was added for signing.
    for (const auto& [lName, lValue] : lSign.Headers)
      lRequest.Headers.Add(lName, lValue);
    lRequest.Body = pCall.Body;
    lRequest.ResponseFile = pCall.ResponseFile;
    lRequest.MaxResponseSize = pCall.MaxResponseSize;
    lRequest.AllowPlainHttp = fAllowPlainHttp;
    if (fCancelled)
      lRequest.CancelCheck = fCancelled;
    // An error answer to a download is read into memory, not into the file.
    THTTPResponse lResponse = THTTPClient::Execute(lRequest);
    // Cleared on each pass, so headers of a throttled attempt do not mix with those of the final
    // answer.
    pResponse = TCloudResponseInfo();
    pResponse.StatusCode = lResponse.Status;
    for (const auto& [lName, lValue] : lResponse.Headers.Fields())
      pResponse.Headers.append({QString::fromLatin1(lName), QString::fromUtf8(lValue)});
    pResponse.StatusMessage = StatusMessageOf(lResponse);
    if (TThrottleWait::IsThrottled(lResponse.Status)) {
      if (fWaitStarted)
        fWaitStarted();
      if (lThrottle.WaitOut(lResponse.Status, lResponse.Header("Retry-After"), fCancelled))
        continue;
      // The wait ended without a retry. A cancelled one raises; otherwise the throttled answer
      // itself goes back to the caller as a failure.
      if (fCancelled && fCancelled())
        throw EOSError::CreateFromCodeWithInfo(ERROR_OPERATION_ABORTED, ResourceUrl(pCall.Container, pCall.Blob));
    }
    return lResponse;
  }
}

// Fetches one page; an empty pMarker asks for the first. After a failure the listing is empty,
// just as for an account without containers, so pResponse must be checked.
TAzureContainerListing TAzureBlobService::ListContainers(const QString& pPrefix, const QString& pMarker,
                                                         int pMaxResults, bool pWithMetadata,
                                                         TCloudResponseInfo& pResponse) const
{
  TCall lCall;
  lCall.Method = "GET";
  lCall.Query.append({QStringLiteral("comp"), QStringLiteral("list")});
  if (!pPrefix.isEmpty())
    lCall.Query.append({QStringLiteral("prefix"), pPrefix});
  if (!pMarker.isEmpty())
    lCall.Query.append({QStringLiteral("marker"), pMarker});
  // Zero or a negative number leaves the parameter out and the page size to the service; larger
  // requests are cut to cMaxResultsPerPage.
  if (pMaxResults > 0)
    lCall.Query.append({QStringLiteral("maxresults"), QString::number(std::min(pMaxResults, cMaxResultsPerPage))});
  if (pWithMetadata)
    lCall.Query.append({QStringLiteral("include"), QStringLiteral("metadata")});
  const THTTPResponse lResponse = Send(lCall, pResponse);
  if (!IsSuccess(pResponse))
    return {};
  return ParseContainerListing(lResponse.Body);
}

// With a delimiter such as "/" the service folds deeper names into common prefixes, which gives
// one folder level; without one it lists every blob below pPrefix, page by page.
TAzureBlobListing TAzureBlobService::ListBlobs(const QString& pContainer, const QString& pPrefix,
                                               const QString& pDelimiter, const QString& pMarker, int pMaxResults,
                                               TCloudResponseInfo& pResponse) const
{
  TCall lCall;
  lCall.Method = "GET";
  lCall.Container = pContainer;
  lCall.Query.append({QStringLiteral("restype"), QStringLiteral("container")});
  lCall.Query.append({QStringLiteral("comp"), QStringLiteral("list")});
  if (!pPrefix.isEmpty())
    lCall.Query.append({QStringLiteral("prefix"), pPrefix});
  if (!pDelimiter.isEmpty())
    lCall.Query.append({QStringLiteral("delimiter"), pDelimiter});
  if (!pMarker.isEmpty())
    lCall.Query.append({QStringLiteral("marker"), pMarker});
  if (pMaxResults > 0)
    lCall.Query.append({QStringLiteral("maxresults"), QString::number(std::min(pMaxResults, cMaxResultsPerPage))});
  const THTTPResponse lResponse = Send(lCall, pResponse);
  if (!IsSuccess(pResponse))
    return {};
  return ParseBlobListing(lResponse.Body);
}

// A file at pLocalFile does not prove a download, since an empty one can remain after a failure;
// pResponse decides.
void TAzureBlobService::GetBlobToFile(const QString& pContainer, const QString& pBlob, const QString& pLocalFile,
                                      TCloudResponseInfo& pResponse) const
{
  TCall lCall;
  lCall.Method = "GET";
  lCall.Container = pContainer;
  lCall.Blob = pBlob;
  lCall.ResponseFile = pLocalFile;
  Send(lCall, pResponse);
  if (IsSuccess(pResponse))
    return;
  // The error document went into the file: its text for the message, then the file is
  // emptied, so that no error text passes for the blob's content.
  QFile lFile(pLocalFile);
  if (lFile.open(QIODevice::ReadWrite)) {
    THTTPResponse lError;
    lError.Reason = pResponse.StatusMessage;
    lError.Body = lFile.read(64 * 1024);
    pResponse.StatusMessage = StatusMessageOf(lError);
    lFile.resize(0);
  }
}

// An empty result means either a failure or a blob of zero bytes; only pResponse tells them apart.
// pMaxBytes is passed on as the limit for the answer's size.
QByteArray TAzureBlobService::GetBlob(const QString& pContainer, const QString& pBlob, qint64 pMaxBytes,
                                      TCloudResponseInfo& pResponse) const
{
  TCall lCall;
  lCall.Method = "GET";
  lCall.Container = pContainer;
  lCall.Blob = pBlob;
  lCall.MaxResponseSize = pMaxBytes;
  THTTPResponse lResponse = Send(lCall, pResponse);
  return IsSuccess(pResponse) ? std::move(lResponse.Body) : QByteArray();
}

// Sends the whole content in one request and overwrites an existing blob of that name, as no
// condition header is set.
void TAzureBlobService::PutBlockBlob(const QString& pContainer, const QString& pBlob, const QByteArray& pContent,
                                     TCloudResponseInfo& pResponse) const
{
  TCall lCall;
  lCall.Method = "PUT";
  lCall.Container = pContainer;
  lCall.Blob = pBlob;
  // The service requires this header when a blob is put and refuses the request without it.
  lCall.Headers.Add("x-ms-blob-type", "BlockBlob");
  lCall.Body = pContent;
  Send(lCall, pResponse);
}

// A missing blob shows as a failed status in pResponse, not as an exception. No header asks for
// snapshots to go too, so the service refuses a blob that has some.
void TAzureBlobService::DeleteBlob(const QString& pContainer, const QString& pBlob, TCloudResponseInfo& pResponse) const
{
  TCall lCall;
  lCall.Method = "DELETE";
  lCall.Container = pContainer;
  lCall.Blob = pBlob;
  Send(lCall, pResponse);
}

// The service does the copying; no content passes through this process. It may accept the request
// and finish later, so look at x-ms-copy-status in pResponse.Headers before deleting the source.
void TAzureBlobService::CopyBlob(const QString& pTargetContainer, const QString& pTargetBlob,
                                 const QString& pSourceContainer, const QString& pSourceBlob,
                                 TCloudResponseInfo& pResponse) const
{
  TCall lCall;
  lCall.Method = "PUT";
  lCall.Container = pTargetContainer;
  lCall.Blob = pTargetBlob;
  // The header needs the full, encoded URL of the source. ResourceUrl builds it from this object's
  // endpoint, so both blobs lie in the same account.
  lCall.Headers.Add("x-ms-copy-source", ResourceUrl(pSourceContainer, pSourceBlob).toUtf8());
  Send(lCall, pResponse);
}

// The properties arrive as pResponse.Headers. An answer to HEAD has no body, so after a failure
// the status message is the bare reason.
void TAzureBlobService::GetBlobProperties(const QString& pContainer, const QString& pBlob,
                                          TCloudResponseInfo& pResponse) const
{
  TCall lCall;
  lCall.Method = "HEAD";
  lCall.Container = pContainer;
  lCall.Blob = pBlob;
  Send(lCall, pResponse);
}

void TAzureBlobService::CreateContainer(const QString& pContainer, TCloudResponseInfo& pResponse) const
{
  TCall lCall;
  lCall.Method = "PUT";
  lCall.Container = pContainer;
  // Marks the PUT as one for a container. An existing container of that name comes back as a
  // failed status.
  lCall.Query.append({QStringLiteral("restype"), QStringLiteral("container")});
  Send(lCall, pResponse);
}
