// The one HTTP request layer of the program's cloud targets and downloads, over libcurl.
//
// THTTPClient::Execute sends one THTTPRequest and answers its THTTPResponse. Each thread
// keeps one curl handle and reuses it (connections stay open between requests); all
// threads share one cache of DNS answers and TLS sessions. Nothing a caller gives is
// trusted: only http and https, https unless the host is this machine or the request
// allows plain http; no URL user info; certificate and host name always checked, against
// the CA file of the net settings or the system's store; redirects are handed back to the
// caller, or followed only to the same scheme, host and port.
//
// With the debug log on, curl's trace goes to the debug log with credentials, keys,
// tokens and signatures masked; bodies are never logged.
//
// Threads: any thread; a request runs on the calling thread and blocks it. Cancellation
// and progress callbacks are called on that thread.
#pragma once

#include "core/base/Qiv.Exceptions.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

// The process-wide settings of the HTTP layer: an immutable snapshot that the settings
// push down when they change (SetCurrent); requests read the snapshot of their start.
struct TNetSettings
{
  // A PEM file of the certificate authorities to trust; empty: the system's store.
  QString CAFile;

  // The Blob service target ("azureblob:"): the host suffix of the accounts' public
  // addresses (account + suffix); the address of the blob service that replaces
  // "https://" + account + suffix when not empty (an emulator's "http://127.0.0.1:10000/
  // devstoreaccount1", a private endpoint); and whether that address may be plain http
  // to a host other than this machine.
  QString AzureBlobHostSuffix = QStringLiteral(".blob.core.windows.net");
  QString AzureBlobEndpoint;
  bool AzureBlobAllowPlainHttp = false;
  // The host suffix of the SharePoint online service's addresses: web addresses on it are
  // SharePoint targets, not WebDAV folders.
  QString SharePointOnlineHostSuffix = QStringLiteral(".sharepoint.com");
  // The SharePoint target ("sharepoint:"): whether its addresses may be plain http to a host
  // other than this machine.
  bool SharePointAllowPlainHttp = false;
  // The SharePoint target's OAuth2 sign-in (the login "auth:MSAL" with a refresh token as
  // its password): the identity service's token endpoint and the application (client) id
  // registered there; without an id that sign-in is refused with the configuration error.
  QString SharePointTokenUrl = QStringLiteral("https://login.microsoftonline.com/organizations/oauth2/v2.0/token");
  QString SharePointClientId;
  // The security token service of the SharePoint online sign-in (a user's password traded
  // for the site's sign-in cookies); empty: that sign-in is not tried.
  QString SharePointStsUrl = QStringLiteral("https://login.microsoftonline.com/extSTS.srf");
  // The WebDAV target ("webdav:"): whether its addresses may be plain http to a host other
  // than this machine.
  bool WebDavAllowPlainHttp = false;

  // The SMB servers and the directories of domains (the settings SmbPort,
  // SmbServerAccounts, DomainDirectories): the port of SMB sessions; the account of a
  // server, "SERVER=USER" or "SERVER=DOMAIN\\USER" (its password is the login store's,
  // never a setting); the directory of a domain, "DOMAIN=ldap://HOST:PORT/" and further
  // fields separated by ";": "Base=", "BindDn=" (the bind password is the login store's),
  // "UserFilter=", "GroupFilter=".
  int SmbPort = 445;
  QStringList SmbServerAccounts;
  QStringList DomainDirectories;

  // The web host of the Google Drive service, as the scan-target picker recognises its
  // addresses (compared without case).
  QString GoogleDriveWebHost = QStringLiteral("drive.google.com");

  // The address of the usage-statistics service (TTelemetry), without its paths: the
  // maker's service by default (the build's KORVALIN_TELEMETRY_URL); tests point it at a
  // peer on this machine.
  QString TelemetryBaseUrl = DefaultTelemetryBaseUrl();
  static QString DefaultTelemetryBaseUrl();

  // Not options of the user; tests of the peers' faults make them short. The stall time-out
  // of the requests that name none (no byte moving in either direction); the first wait of
  // the cloud retry rules (TCloudRetry; 0: 900 ms plus a random part below 200 ms); the
  // first wait for a throttled answer without Retry-After (TThrottleWait, then doubled); the
  // wait before a failed page of an object store's listing is asked once more.
  int StallTimeoutMs = 15000;
  uint32_t RetryFirstWaitMs = 0;
  int64_t ThrottleFirstWaitMs = 2000;
  uint32_t ListingRetryWaitMs = 2000;

  static std::shared_ptr<const TNetSettings> Current();
  // nullptr restores the defaults. Any thread.
  static void SetCurrent(std::shared_ptr<const TNetSettings> pSettings);
};

// Header fields in the order given; names compare case-insensitively (ASCII).
class THTTPHeaders
{
public:
  void Add(const QByteArray& pName, const QByteArray& pValue) { fFields.append({pName, pValue}); }
  // Replaces every field of that name by one.
  void Set(const QByteArray& pName, const QByteArray& pValue);
  // The value of the first field of that name; empty when there is none.
  QByteArray Value(const QByteArray& pName) const;
  bool Contains(const QByteArray& pName) const;
  const QList<QPair<QByteArray, QByteArray>>& Fields() const { return fFields; }
  void Clear() { fFields.clear(); }

private:
  QList<QPair<QByteArray, QByteArray>> fFields;
};

// Returns the count of bytes put into pBuffer (at most pMaxSize), 0 at the end, -1 to
// fail the request.
using THTTPBodyReader = std::function<qint64(char* pBuffer, qint64 pMaxSize)>;
// Takes the next bytes of the response body; false stops the transfer, and the response
// (status, headers) is answered as it stands.
using THTTPBodyWriter = std::function<bool(const char* pData, qint64 pSize)>;
// Bytes received so far and the expected total (0 when unknown).
using THTTPProgress = std::function<void(qint64 pReceived, qint64 pTotal)>;

enum class THTTPRedirects : uint8_t {
  Return,     // a 3xx answer goes back to the caller, nothing is followed
  SameOrigin, // followed while scheme, host and port stay the same; any other is an error
};

// Credentials libcurl itself answers a server's challenge with (a handshake over the one
// connection, which a plain header cannot do).
enum class THTTPServerAuth : uint8_t {
  None,
  Ntlm, // NTLM; the user as "DOMAIN\\user" or "user"
};

struct THTTPRequest
{
  static constexpr qint64 cDefaultMaxResponseSize = 16 * 1024 * 1024;
  // What is kept of the body of an answer that is no success when a file was to be written.
  static constexpr qint64 cMaxErrorBodySize = 64 * 1024;

  QByteArray Method = QByteArrayLiteral("GET");
  QString Url; // the full address, encoded or not; never with user info
  THTTPHeaders Headers;
  // The body: Body, else the file BodyFile, else BodyReader with BodySize bytes (-1:
  // unknown, sent chunked). Without any, no body.
  QByteArray Body;
  QString BodyFile;
  THTTPBodyReader BodyReader;
  qint64 BodySize = -1;
  // The response body: into ResponseFile, else into ResponseWriter, else into
  // THTTPResponse::Body up to MaxResponseSize bytes (more is an error). ResponseFile takes
  // the body of a success (2xx) only, written to a new file beside it (TReportFile) that
  // replaces it once the whole body has come: a transfer that fails or is cancelled, and
  // any other answer, leave the file as it was (the temporary file is removed). A symbolic
  // link at that name is refused, never followed. The body of another answer goes to
  // THTTPResponse::Body, at most cMaxErrorBodySize bytes of it.
  QString ResponseFile;
  THTTPBodyWriter ResponseWriter;
  qint64 MaxResponseSize = cDefaultMaxResponseSize;
  // Upper bounds: to set up the connection (TLS included), and without any byte moving
  // in either direction (0: the net settings' StallTimeoutMs).
  int ConnectTimeoutMs = 10000;
  int StallTimeoutMs = 0;
  // Polled while the request runs (at least about once a second); true cancels it.
  std::function<bool()> CancelCheck;
  const std::atomic<bool>* CancelFlag = nullptr;
  THTTPProgress Progress;
  // Plain http to a host other than this machine; a target's explicit setting only.
  bool AllowPlainHttp = false;
  THTTPRedirects Redirects = THTTPRedirects::Return;
  int MaxRedirects = 5;
  // Server credentials by ServerAuth (the debug trace masks what they make of them).
  THTTPServerAuth ServerAuth = THTTPServerAuth::None;
  QString AuthUser;
  QString AuthPassword;
};

struct THTTPResponse
{
  int Status = 0;
  QString Reason;
  THTTPHeaders Headers;
  QByteArray Body; // empty when the body went to a writer, or as a success to a file
  QString Url;     // the address that answered (after followed redirects), without query

  QByteArray Header(const QByteArray& pName) const { return Headers.Value(pName); }
};

// Why a request failed: the EOSError codes of the remote targets.
enum class THTTPFailure : uint8_t {
  Refused,        // the request itself was not acceptable (address, scheme, body file); code 87 or 13
  Client,         // resolve, connect, TLS, certificate; 12007
  Response,       // the answer failed for another reason (too large, redirect refused); 12030
  InvalidOrReset, // the answer was invalid or empty, or the connection was reset; 12030
  Timeout,        // 1460
  Cancelled,      // 995
};

class EHTTPError : public EOSError
{
public:
  EHTTPError(const QString& pMessage, uint32_t pErrorCode, THTTPFailure pFailure)
      : EOSError(pMessage, pErrorCode)
      , Failure(pFailure)
  {
  }
  // The retry rules of the object stores repeat these.
  bool IsInvalidResponseOrReset() const noexcept { return Failure == THTTPFailure::InvalidOrReset; }

  THTTPFailure Failure;
};

class THTTPClient
{
public:
  THTTPClient() = delete;

  // Sends pRequest and answers the response, whatever its status. Raises EHTTPError for
  // every failure below HTTP (the message names the host and path, never a secret), and
  // EOSError for a response file that cannot be written.
  static THTTPResponse Execute(const THTTPRequest& pRequest);

  // The address as the debug log and error texts show it: without user info, and with
  // the values of signatures and tokens in the query masked.
  static QString RedactedUrl(const QString& pUrl);
};
