// The program's own S3 client: the requests the S3 scan targets send (list buckets, bucket
// location, one page of a bucket listing, get, put, delete, server-side copy and head of an
// object), each signed with AWS Signature Version 4 and sent through the one HTTP layer.
//
// TS3Connection holds the account's key pair, the endpoint and how addresses are formed.
// The secret stays in the connection: no address, error text or log line the client writes
// carries it (addresses never have user info; the HTTP layer masks signatures).
//
// Addresses: path style (ENDPOINT/BUCKET/KEY) for S3-compatible stores and for endpoints
// that are not below the Amazon endpoint host; virtual-host style (BUCKET.ENDPOINT/KEY)
// otherwise, unless the bucket name holds a dot (its certificate would not match).
//
// https by default: plain http goes only to this machine, or where the target's setting
// allows it explicitly; an address that asks for http otherwise is refused, never sent
// quietly over https nor over http. A throttled answer (429, 503) is waited out per its
// Retry-After within MaxThrottleWaitTime minutes and sent again.
//
// Threads: any thread; a connection is read only once made.
#pragma once

#include "core/net/Qiv.Net.HTTP.Client.h"
#include "core/net/Qiv.Net.Listings.h"

#include <QString>
#include <functional>

struct TS3Connection
{
  QString AccessKey;
  QString SecretKey;
  QString Protocol = QStringLiteral("https"); // "https" or "http"
  QString Endpoint;                           // host, with ":port" when not the default
  QString Region;                             // the region the requests are signed for
  bool PathStyle = true;
  bool AllowPlainHttp = false; // http to a host other than this machine
  int MaxThrottleWaitMinutes = 10;

  // The storage address of a bucket without credentials ("https://ENDPOINT/BUCKET").
  QString StorageURL(const QString& pBucket) const;
};

class TQivAmazonStorageService
{
public:
  // The protocol for a connection to pEndpoint that asks for pRequested ("http", "https"
  // or empty): https, or http for this machine or when allowed; otherwise EOSError 13
  // naming the endpoint.
  static QString ChooseProtocol(const QString& pRequested, const QString& pEndpoint, bool pAllowPlainHttp);

  explicit TQivAmazonStorageService(TS3Connection pConnection, std::function<bool()> pCancelled = {});

  const TS3Connection& Connection() const noexcept { return fConnection; }

  // "ListAllMyBucketsResult": the buckets of the account.
  QList<TAmazonBucketItem> ListBuckets(TCloudResponseInfo* pResponse);
  // The bucket's region ("us-east-1" for an empty answer of Amazon S3, which means it).
  QString GetBucketLocation(const QString& pBucket, TCloudResponseInfo* pResponse);
  // The raw XML of one listing page (list objects version 1), pParameters in the order
  // given; at most the listing bound of bytes.
  QByteArray GetBucketXML(const QString& pBucket, const QList<std::pair<QString, QString>>& pParameters,
                          TCloudResponseInfo* pResponse, const QString& pRegion);
  // The object's content into the local file pFile (a final link is not followed).
  bool GetObjectToFile(const QString& pBucket, const QString& pKey, const QString& pFile, TCloudResponseInfo* pResponse,
                       const QString& pRegion);
  // The object's content in memory, at most pMaxBytes (more is EOSError 12030).
  QByteArray GetObject(const QString& pBucket, const QString& pKey, qint64 pMaxBytes, TCloudResponseInfo* pResponse,
                       const QString& pRegion);
  bool PutObject(const QString& pBucket, const QString& pKey, const QByteArray& pContent, TCloudResponseInfo* pResponse,
                 const QString& pRegion);
  bool DeleteObject(const QString& pBucket, const QString& pKey, TCloudResponseInfo* pResponse, const QString& pRegion);
  bool CopyObject(const QString& pBucket, const QString& pKey, const QString& pSourceBucket, const QString& pSourceKey,
                  TCloudResponseInfo* pResponse, const QString& pRegion);
  bool HeadObject(const QString& pBucket, const QString& pKey, TCloudResponseInfo* pResponse, const QString& pRegion);

  // Sends one signed request (keys are decoded; an empty bucket addresses the account).
  // The status of the answer goes to pResponse; an error document's code and message are
  // added to its status message.
  THTTPResponse Send(THTTPRequest pRequest, const QString& pBucket, const QString& pKey,
                     const QList<std::pair<QString, QString>>& pQuery, const QString& pRegion,
                     TCloudResponseInfo* pResponse, const QByteArray& pPayloadHash);

private:
  QString RegionFor(const QString& pRegion) const;

  TS3Connection fConnection;
  std::function<bool()> fCancelled;
};
