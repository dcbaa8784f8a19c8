// The program's own client of the Blob service REST interface, over the one HTTP layer
// (core/net): list containers, list blobs by prefix, delimiter and marker, get a blob into a
// file or into memory, put a block blob, delete, copy on the server, read a blob's
// properties, and create a container. Every request is signed with the account's SharedKey
// (TAzureSharedKeySigner) and carries x-ms-date and x-ms-version.
//
// Addresses: the account's blob service is "https://" + account + the host suffix setting,
// or the endpoint setting when it is not empty (an emulator's path-style account
// "http://127.0.0.1:10000/devstoreaccount1"); containers and blobs follow as path segments.
// Plain http goes only to this machine unless the target's setting allows it (the HTTP
// layer refuses it otherwise). The key is read only to sign; no text the client hands out
// (errors, the debug log) holds it.
//
// Answers: an operation answers the HTTP status in pResponse (StatusCode, StatusMessage:
// the reason and, for an error document, its code and message); it raises only for a
// failure below HTTP (EHTTPError of the HTTP layer) and for a listing that does not parse
// (EListingParseError). A throttled answer (429, 503) is waited out as its Retry-After asks,
// within MaxThrottleWaitTime (TThrottleWait), then answered as it stands. Listings are
// bounded (TListingLimits, and the HTTP layer's answer size).
//
// Threads: an object is used by one thread at a time; any number of them may run at once.
#pragma once

#include "core/net/Qiv.Net.HTTP.Client.h"
#include "core/net/Qiv.Net.Listings.h"

#include <QByteArray>
#include <QString>
#include <functional>

// The account a service signs in to: name, key (Base64, as the portal shows it) and the
// protocol of its default address.
struct TAzureConnectionInfo
{
  QString AccountName;
  QString AccountKey;
  QString Protocol = QStringLiteral("https");

  bool HasAccountKey() const { return !AccountKey.isEmpty(); }
  // The blob service's address of the account without a trailing "/": the endpoint
  // setting, else Protocol + "://" + account + the host suffix setting.
  QString BlobEndpoint() const;
};

class TAzureBlobService
{
public:
  // The most entries one listing page may ask for (the service's own bound).
  static constexpr int cMaxResultsPerPage = 5000;

  explicit TAzureBlobService(const TAzureConnectionInfo& pConnection);

  // A status of 200 to 299.
  static bool IsSuccess(const TCloudResponseInfo& pResponse)
  {
    return pResponse.StatusCode >= 200 && pResponse.StatusCode < 300;
  }

  TAzureContainerListing ListContainers(const QString& pPrefix, const QString& pMarker, int pMaxResults,
                                        bool pWithMetadata, TCloudResponseInfo& pResponse) const;
  TAzureBlobListing ListBlobs(const QString& pContainer, const QString& pPrefix, const QString& pDelimiter,
                              const QString& pMarker, int pMaxResults, TCloudResponseInfo& pResponse) const;
  // Writes the blob's content into pLocalFile (created or emptied; a final link is not
  // followed). An error answer leaves the file empty.
  void GetBlobToFile(const QString& pContainer, const QString& pBlob, const QString& pLocalFile,
                     TCloudResponseInfo& pResponse) const;
  // The blob's content in memory, at most pMaxBytes (a larger blob fails with 12030).
  QByteArray GetBlob(const QString& pContainer, const QString& pBlob, qint64 pMaxBytes,
                     TCloudResponseInfo& pResponse) const;
  void PutBlockBlob(const QString& pContainer, const QString& pBlob, const QByteArray& pContent,
                    TCloudResponseInfo& pResponse) const;
  void DeleteBlob(const QString& pContainer, const QString& pBlob, TCloudResponseInfo& pResponse) const;
  // A copy on the server within the account (x-ms-copy-source).
  void CopyBlob(const QString& pTargetContainer, const QString& pTargetBlob, const QString& pSourceContainer,
                const QString& pSourceBlob, TCloudResponseInfo& pResponse) const;
  // The blob's properties (a HEAD request): the response headers in pResponse.
  void GetBlobProperties(const QString& pContainer, const QString& pBlob, TCloudResponseInfo& pResponse) const;
  void CreateContainer(const QString& pContainer, TCloudResponseInfo& pResponse) const;

  // The address of a container or blob (percent-encoded), as sent.
  QString ResourceUrl(const QString& pContainer, const QString& pBlob) const;

  // Asked during transfers and throttle waits (a wait wakes when whoever makes it true calls
  // SignalMainThreadWait); true ends the request with EOSError 995. pWaitStarted is called
  // as a throttle wait begins (for the tests, which cancel during it).
  void SetCancelCheck(std::function<bool()> pCancelled, std::function<void()> pWaitStarted = {})
  {
    fCancelled = std::move(pCancelled);
    fWaitStarted = std::move(pWaitStarted);
  }

private:
  struct TCall
  {
    QByteArray Method;
    QString Container;
    QString Blob;
    QList<std::pair<QString, QString>> Query; // decoded
    THTTPHeaders Headers;
    QByteArray Body;
    QString ResponseFile;
    qint64 MaxResponseSize = THTTPRequest::cDefaultMaxResponseSize;
  };
  // Signs and sends pCall, waiting out throttled answers; fills pResponse.
  THTTPResponse Send(const TCall& pCall, TCloudResponseInfo& pResponse) const;

  TAzureConnectionInfo fConnection;
  QString fEndpoint; // BlobEndpoint() when made
  bool fAllowPlainHttp = false;
  std::function<bool()> fCancelled;
  std::function<void()> fWaitStarted;
};
