/*
 * Builds, signs and sends the S3 requests and turns the answers into lists, bytes or a success
 * flag. The request methods differ in verb, headers, body and size bound, and all go through Send,
 * which forms the address, signs, waits out throttling and fills the caller's response info.
 * Redirects are not followed, so a status of 300 or more counts as failure throughout. A failed
 * request gives an empty result or false, and the response info tells why; transport errors are
 * not caught here.
 */
#include "targets/s3/Qiv.S3.Client.h"

#include "core/logging/Qiv.Debug.h"
#include "core/net/Qiv.Net.HTTP.h"
#include "core/net/Qiv.Net.Retry.h"
#include "core/net/Qiv.Net.Signing.h"
#include "platform/Platform.Errors.h"

#include <QDateTime>

namespace {

// The largest listing page or bucket list taken in (the parsers bound it again).
constexpr qint64 cMaxListingBytes = qint64(32) << 20;

// The host part of an endpoint "host", "host:port" or "[v6]:port".
QString EndpointHost(const QString& pEndpoint)
{
  // An IPv6 address has colons of its own, so the closing bracket marks its end: "[::1]:9000"
  // gives "[::1]", while "localhost:9000" is cut at the colon. Without a closing bracket the text
  // is returned whole.
  if (pEndpoint.startsWith(u'[')) {
    const qsizetype lEnd = pEndpoint.indexOf(u']');
    return lEnd < 0 ? pEndpoint : pEndpoint.left(lEnd + 1);
  }
  const qsizetype lColon = pEndpoint.indexOf(u':');
  return lColon < 0 ? pEndpoint : pEndpoint.left(lColon);
}

void FillResponse(const THTTPResponse& pAnswer, TCloudResponseInfo* pResponse)
{
  // Callers may pass null when they do not want the details.
  if (!pResponse)
    return;
  pResponse->StatusCode = pAnswer.Status;
  pResponse->StatusMessage = pAnswer.Reason;
  // The same structure can serve several requests, so headers of an earlier answer must not
  // remain.
  pResponse->Headers.clear();
  for (const auto& [lName, lValue] : pAnswer.Headers.Fields())
    pResponse->Headers.append({QString::fromLatin1(lName), QString::fromUtf8(lValue)});
  if (pAnswer.Status >= 400) {
    TCloudError lError;
    try {
      // A 404 with an error document may read "Not Found - NoSuchKey: The specified key does not
      // exist." An empty body, as after HEAD, leaves the reason phrase alone.
      if (!pAnswer.Body.isEmpty() && ParseCloudError(pAnswer.Body, lError)) {
        pResponse->StatusMessage += QStringLiteral(" - ") + lError.Code;
        if (!lError.Message.isEmpty())
          pResponse->StatusMessage += QStringLiteral(": ") + lError.Message;
      }
    } catch (const EListingParseError&) {
      // Not an error document: the status alone says it.
    }
  }
}

} // namespace

QString TS3Connection::StorageURL(const QString& pBucket) const
{
  return Protocol + QStringLiteral("://") + Endpoint + QLatin1Char('/') + pBucket;
}

// Anything other than "http" in any case, the empty string included, gives https. The port is cut
// off before the loopback test, so "localhost:9000" may use plain http without the setting.
QString TQivAmazonStorageService::ChooseProtocol(const QString& pRequested, const QString& pEndpoint,
                                                 bool pAllowPlainHttp)
{
  if (pRequested.compare(QStringLiteral("http"), Qt::CaseInsensitive) != 0)
    return QStringLiteral("https");
  if (pAllowPlainHttp || IsLoopbackHost(EndpointHost(pEndpoint)))
    return QStringLiteral("http");
  throw EOSError::CreateFromCodeWithInfo(
      ERROR_INVALID_DATA,
      QStringLiteral("plain http to %1 is not allowed (the target's setting allows it)").arg(pEndpoint));
}

TQivAmazonStorageService::TQivAmazonStorageService(TS3Connection pConnection, std::function<bool()> pCancelled)
    : fConnection(std::move(pConnection))
    , fCancelled(std::move(pCancelled))
{
}

// The caller's region wins, then the connection's, then "us-east-1". The signature covers the
// region, so a request signed for the wrong one is refused by Amazon S3.
QString TQivAmazonStorageService::RegionFor(const QString& pRegion) const
{
  if (!pRegion.isEmpty())
    return pRegion;
  return fConnection.Region.isEmpty() ? QStringLiteral("us-east-1") : fConnection.Region;
}

// Keys and query values come in decoded and are encoded here once; a caller that encodes them
// first would get "%2520" for a space. The payload hash must belong to the body in pRequest,
// because it is part of what is signed.
THTTPResponse TQivAmazonStorageService::Send(THTTPRequest pRequest, const QString& pBucket, const QString& pKey,
                                             const QList<std::pair<QString, QString>>& pQuery, const QString& pRegion,
                                             TCloudResponseInfo* pResponse, const QByteArray& pPayloadHash)
{
  // A bucket name with a dot falls back to path style even when the connection asks for virtual
  // hosts. An empty bucket addresses the bare endpoint.
  const bool lVirtualHost = !fConnection.PathStyle && !pBucket.isEmpty() && !pBucket.contains(u'.');
  QString lHost = fConnection.Endpoint;
  QString lPath = QStringLiteral("/");
  // For bucket "b" and key "x/y" the virtual host form is "b.ENDPOINT" with path "/x/y", the path
  // style "/b/x/y". A path-style bucket request with a query gets a slash after the bucket,
  // "/b/?location=", and without key and query it is just "/b".
  if (lVirtualHost)
    lHost = pBucket + QLatin1Char('.') + fConnection.Endpoint;
  else if (!pBucket.isEmpty())
    lPath += pBucket + (pKey.isEmpty() && pQuery.isEmpty() ? QString() : QStringLiteral("/"));
  lPath += pKey;

  QByteArray lQuery;
  for (const auto& [lName, lValue] : pQuery) {
    lQuery += lQuery.isEmpty() ? "?" : "&";
    lQuery += TS3SigV4Signer::UriEncode(lName, false) + '=' + TS3SigV4Signer::UriEncode(lValue, false);
  }
  // The address and the signature are built from the same host, path and query. If one is changed
  // without the other, the server computes a different signature and refuses the request.
  pRequest.Url = fConnection.Protocol + QStringLiteral("://") + lHost +
                 QString::fromLatin1(TS3SigV4Signer::UriEncode(lPath, true) + lQuery);
  pRequest.AllowPlainHttp = fConnection.AllowPlainHttp;
  // A signature covers the host, so it would not hold at a redirect's target; the 3xx answer is
  // handed back instead.
  pRequest.Redirects = THTTPRedirects::Return;
  if (fCancelled)
    pRequest.CancelCheck = fCancelled;

  // Made once outside the loop, so the waiting limit covers all repeats of this request together
  // and does not start again with each one.
  TThrottleWait lThrottle(fConnection.MaxThrottleWaitMinutes);
  for (;;) {
    // Every round signs afresh from the untouched pRequest: the signature carries the time, and
    // after a long wait the old one would be out of date.
    TSignRequest lSign;
    lSign.Method = pRequest.Method;
    lSign.Host = lHost;
    lSign.Path = lPath;
    lSign.Query = pQuery;
    THTTPRequest lRequest = pRequest;
    for (const auto& [lName, lValue] : pRequest.Headers.Fields())
      lSign.Headers.append({lName, lValue});
    TS3SigV4Signer::Sign(lSign, {fConnection.AccessKey, fConnection.SecretKey}, RegionFor(pRegion),
                         QDateTime::currentDateTimeUtc(), pPayloadHash);
    // The signed list already holds the caller's headers, so it replaces them; adding to them
    // would send each twice.
    lRequest.Headers.Clear();
    for (const auto& [lName, lValue] : lSign.Headers) {
      // libcurl writes Host itself from the address, which is the value signed.
      if (lName.compare("host", Qt::CaseInsensitive) != 0)
        lRequest.Headers.Add(lName, lValue);
    }
    THTTPResponse lAnswer = THTTPClient::Execute(lRequest);
    // When WaitOut declines to wait, the throttled answer is returned like any other error.
    if (TThrottleWait::IsThrottled(lAnswer.Status) &&
        lThrottle.WaitOut(lAnswer.Status, lAnswer.Header("Retry-After"), fCancelled))
      continue;
    FillResponse(lAnswer, pResponse);
    return lAnswer;
  }
}

QList<TAmazonBucketItem> TQivAmazonStorageService::ListBuckets(TCloudResponseInfo* pResponse)
{
  THTTPRequest lRequest;
  lRequest.MaxResponseSize = cMaxListingBytes;
  // Collected locally and copied out, so a null pResponse is fine.
  TCloudResponseInfo lInfo;
  const THTTPResponse lAnswer =
      Send(lRequest, QString(), QString(), {}, QString(), &lInfo, TS3SigV4Signer::PayloadHash({}));
  if (pResponse)
    *pResponse = lInfo;
  if (lAnswer.Status >= 300)
    return {};
  return ParseBucketList(lAnswer.Body);
}

QString TQivAmazonStorageService::GetBucketLocation(const QString& pBucket, TCloudResponseInfo* pResponse)
{
  THTTPRequest lRequest;
  // The answer is one short element, so 65536 bytes are plenty.
  lRequest.MaxResponseSize = 1 << 16;
  TCloudResponseInfo lInfo;
  const THTTPResponse lAnswer = Send(lRequest, pBucket, QString(), {{QStringLiteral("location"), QString()}}, QString(),
                                     &lInfo, TS3SigV4Signer::PayloadHash({}));
  if (pResponse)
    *pResponse = lInfo;
  if (lAnswer.Status >= 300)
    return {};
  QString lRegion = ParseBucketLocation(lAnswer.Body);
  // "EU" is an old location name that buckets in eu-west-1 can still report. It is not a region
  // name requests can be signed for, so it is translated.
  if (lRegion == QStringLiteral("EU"))
    lRegion = QStringLiteral("eu-west-1");
  return lRegion;
}

QByteArray TQivAmazonStorageService::GetBucketXML(const QString& pBucket,
                                                  const QList<std::pair<QString, QString>>& pParameters,
                                                  TCloudResponseInfo* pResponse, const QString& pRegion)
{
  THTTPRequest lRequest;
  lRequest.MaxResponseSize = cMaxListingBytes;
  const THTTPResponse lAnswer =
      Send(lRequest, pBucket, QString(), pParameters, pRegion, pResponse, TS3SigV4Signer::PayloadHash({}));
  // An empty array stands for failure, so the caller has to look at the status in pResponse to
  // tell why.
  return lAnswer.Status >= 300 ? QByteArray() : lAnswer.Body;
}

bool TQivAmazonStorageService::GetObjectToFile(const QString& pBucket, const QString& pKey, const QString& pFile,
                                               TCloudResponseInfo* pResponse, const QString& pRegion)
{
  THTTPRequest lRequest;
  // The content goes to the file and not into memory, so no size bound is set as for GetObject.
  lRequest.ResponseFile = pFile;
  const THTTPResponse lAnswer = Send(lRequest, pBucket, pKey, {}, pRegion, pResponse, TS3SigV4Signer::PayloadHash({}));
  return lAnswer.Status < 300;
}

QByteArray TQivAmazonStorageService::GetObject(const QString& pBucket, const QString& pKey, qint64 pMaxBytes,
                                               TCloudResponseInfo* pResponse, const QString& pRegion)
{
  THTTPRequest lRequest;
  lRequest.MaxResponseSize = pMaxBytes;
  const THTTPResponse lAnswer = Send(lRequest, pBucket, pKey, {}, pRegion, pResponse, TS3SigV4Signer::PayloadHash({}));
  return lAnswer.Status >= 300 ? QByteArray() : lAnswer.Body;
}

// The whole content is held in memory and hashed for the signature before sending. The object is
// stored with a private ACL.
bool TQivAmazonStorageService::PutObject(const QString& pBucket, const QString& pKey, const QByteArray& pContent,
                                         TCloudResponseInfo* pResponse, const QString& pRegion)
{
  THTTPRequest lRequest;
  lRequest.Method = "PUT";
  lRequest.Body = pContent;
  lRequest.BodySize = pContent.size();
  lRequest.Headers.Add("x-amz-acl", "private");
  lRequest.Headers.Add("Content-Type", "application/octet-stream");
  const THTTPResponse lAnswer =
      Send(lRequest, pBucket, pKey, {}, pRegion, pResponse, TS3SigV4Signer::PayloadHash(pContent));
  return lAnswer.Status < 300;
}

bool TQivAmazonStorageService::DeleteObject(const QString& pBucket, const QString& pKey, TCloudResponseInfo* pResponse,
                                            const QString& pRegion)
{
  // Amazon S3 answers 204 for a key that does not exist as well, so true means the key is gone,
  // not that it was there.
  THTTPRequest lRequest;
  lRequest.Method = "DELETE";
  const THTTPResponse lAnswer = Send(lRequest, pBucket, pKey, {}, pRegion, pResponse, TS3SigV4Signer::PayloadHash({}));
  return lAnswer.Status < 300;
}

bool TQivAmazonStorageService::CopyObject(const QString& pBucket, const QString& pKey, const QString& pSourceBucket,
                                          const QString& pSourceKey, TCloudResponseInfo* pResponse,
                                          const QString& pRegion)
{
  THTTPRequest lRequest;
  lRequest.Method = "PUT";
  // The source travels in a header, so it is encoded here and not by Send. The slashes stay as
  // separators: "/src/a b.txt" becomes "/src/a%20b.txt".
  lRequest.Headers.Add(
      "x-amz-copy-source",
      TS3SigV4Signer::UriEncode(QLatin1Char('/') + pSourceBucket + QLatin1Char('/') + pSourceKey, true));
  lRequest.Headers.Add("x-amz-acl", "private");
  const THTTPResponse lAnswer = Send(lRequest, pBucket, pKey, {}, pRegion, pResponse, TS3SigV4Signer::PayloadHash({}));
  // A copy can fail after its 200 has been sent: the body is then an error document.
  if (lAnswer.Status < 300 && lAnswer.Body.contains("<Error>")) {
    // The 200 is replaced by 500, so callers that look at the status and not at the result also
    // see the failure.
    if (pResponse) {
      pResponse->StatusCode = 500;
      TCloudError lError;
      if (ParseCloudError(lAnswer.Body, lError))
        pResponse->StatusMessage = lError.Code + QStringLiteral(": ") + lError.Message;
    }
    return false;
  }
  return lAnswer.Status < 300;
}

// Asks for the object's headers without its content; they reach the caller through pResponse.
bool TQivAmazonStorageService::HeadObject(const QString& pBucket, const QString& pKey, TCloudResponseInfo* pResponse,
                                          const QString& pRegion)
{
  THTTPRequest lRequest;
  lRequest.Method = "HEAD";
  const THTTPResponse lAnswer = Send(lRequest, pBucket, pKey, {}, pRegion, pResponse, TS3SigV4Signer::PayloadHash({}));
  return lAnswer.Status < 300;
}
