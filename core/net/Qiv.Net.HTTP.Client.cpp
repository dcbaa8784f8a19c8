/*
 * Sends HTTP requests through libcurl on one reusable handle per thread. Execute checks the
 * address, calls Perform for each hop and follows redirects itself, with curl's own following
 * switched off. While EasyPerform runs, curl calls OnHeader, OnBody, OnRead and OnProgress; these
 * share a TTransfer, where a callback that ends the transfer notes why. Perform reads those notes
 * after curl has returned and turns them into exceptions or a normal end. DNS answers and TLS
 * sessions are shared between threads, while connections stay with each thread's handle.
 */
#include "core/net/Qiv.Net.HTTP.Client.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/diagnostics/Qiv.DebugFlag.h"
#include "core/diagnostics/Qiv.LogRedaction.h"
#include "core/files/Qiv.IO.AtPath.h"
#include "core/files/Qiv.IO.ReportFile.h"
#include "core/files/Qiv.Streams.h"
#include "core/logging/Qiv.Debug.h"
#include "core/net/Qiv.Net.Curl.h"
#include "core/net/Qiv.Net.HTTP.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.Files.h"

#include <QFile>
#include <QUrl>
#include <QUrlQuery>
#include <chrono>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>

namespace {

// --- Process-wide state ---------------------------------------------------------------

// The process's libcurl, loaded and initialised before the first handle exists; raises the
// client's error when it cannot be loaded or started.
const TCurlLibrary& Curl()
{
  QString lError;
  if (const TCurlLibrary* lCurl = CurlLibrary(&lError))
    return *lCurl;
  throw EHTTPError(ResStr("The HTTP client could not be started: ") + lError, 12007, THTTPFailure::Client);
}

// The DNS answers and TLS sessions all threads' handles share, each kind under its own
// lock. Lives until the process ends (handles of threads still running may use it).
class TCurlShare
{
public:
  TCurlShare()
      : fHandle(Curl().ShareInit())
  {
    // Requests still work without a share: CURLOPT_SHARE then gets null and each handle keeps its
    // own caches.
    if (!fHandle)
      return;
    // The lock functions must be in place before any handle uses the share, because libcurl
    // refuses to change a share that is in use.
    Curl().ShareSetOpt(fHandle, CURLSHOPT_LOCKFUNC, &TCurlShare::Lock);
    Curl().ShareSetOpt(fHandle, CURLSHOPT_UNLOCKFUNC, &TCurlShare::Unlock);
    Curl().ShareSetOpt(fHandle, CURLSHOPT_USERDATA, this);
    Curl().ShareSetOpt(fHandle, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    Curl().ShareSetOpt(fHandle, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  }
  CURLSH* Handle() const { return fHandle; }

private:
  // The access kind is ignored, so readers exclude each other as well.
  static void Lock(CURL*, curl_lock_data pData, curl_lock_access, void* pShare)
  {
    static_cast<TCurlShare*>(pShare)->LockOf(pData).lock();
  }
  static void Unlock(CURL*, curl_lock_data pData, void* pShare)
  {
    static_cast<TCurlShare*>(pShare)->LockOf(pData).unlock();
  }
  std::mutex& LockOf(curl_lock_data pData)
  {
    // A kind outside the array falls back to the slot of CURL_LOCK_DATA_SHARE instead of indexing
    // past the end.
    return fLocks[pData >= 0 && pData < CURL_LOCK_DATA_LAST ? pData : CURL_LOCK_DATA_SHARE];
  }

  CURLSH* fHandle;
  std::mutex fLocks[CURL_LOCK_DATA_LAST];
};

CURLSH* SharedCache()
{
  static TCurlShare* const sShare = new TCurlShare(); // never freed: see TCurlShare
  return sShare->Handle();
}

// The calling thread's handle, made on its first request and reused (keep-alive).
class TThreadHandle
{
public:
  // Runs when the thread ends and closes the connections its handle kept open.
  ~TThreadHandle()
  {
    if (fHandle)
      Curl().EasyCleanup(fHandle);
  }
  CURL* Get()
  {
    // The reset puts all options back to their defaults, so no login, method or callback of the
    // previous request carries over. Perform therefore has to set everything it needs each time.
    if (!fHandle)
      fHandle = Curl().EasyInit();
    else
      Curl().EasyReset(fHandle); // keeps open connections and caches
    return fHandle;
  }

private:
  CURL* fHandle = nullptr;
};

thread_local TThreadHandle tHandle;

struct TCurlListDeleter
{
  void operator()(curl_slist* pList) const { Curl().SListFreeAll(pList); }
};
using TCurlList = std::unique_ptr<curl_slist, TCurlListDeleter>;

// --- One transfer ---------------------------------------------------------------------

struct TTransfer
{
  // Borrowed from the caller of Perform, like the file pointers below from Perform itself; none of
  // them is valid after Perform returns.
  const THTTPRequest* Request = nullptr;
  THTTPResponse* Response = nullptr;
  // body source
  qint64 BodyOffset = 0;
  QFile* BodyFile = nullptr;
  // response sink
  TReportFile* ResponseFile = nullptr;
  std::exception_ptr SinkError; // of writing the response file
  bool TooLarge = false;
  // Set when the body was cut on purpose; Perform then treats curl's write error as a normal end.
  bool WriterStopped = false;
  bool SourceFailed = false;
  bool Cancelled = false;
  // The stall check: the stall time-out, the bytes moved at the last check that saw any
  // move, and when that was.
  std::chrono::milliseconds StallTimeout{0};
  curl_off_t Downloaded = 0;
  curl_off_t Uploaded = 0;
  std::chrono::steady_clock::time_point LastMoved;
  bool Stalled = false;
};

// Called by curl with one header line at a time, including the status line and the blank line that
// ends a block.
size_t OnHeader(char* pData, size_t pSize, size_t pCount, void* pTransfer)
{
  auto* lTransfer = static_cast<TTransfer*>(pTransfer);
  const size_t lBytes = pSize * pCount;
  QByteArray lLine(pData, static_cast<qsizetype>(lBytes));
  lLine = lLine.trimmed();
  if (lLine.startsWith("HTTP/")) {
    // A new header block (after 100 Continue, or of the next response).
    THTTPResponse& lResponse = *lTransfer->Response;
    // Headers of an earlier block are dropped, so the caller sees only those of the final answer.
    lResponse.Headers.Clear();
    const QList<QByteArray> lParts = lLine.split(' ');
    lResponse.Status = lParts.size() > 1 ? lParts[1].toInt() : 0;
    // Finds the space after the status code: in "HTTP/1.1 404 Not Found" the search starts at 9
    // and finds 12, so the reason is "Not Found". "HTTP/2 204" has only two parts and gives an
    // empty reason.
    const qsizetype lReason = lLine.indexOf(' ', lParts.isEmpty() ? 0 : lParts[0].size() + 1);
    lResponse.Reason = lReason < 0 || lParts.size() < 3 ? QString() : QString::fromLatin1(lLine.mid(lReason + 1));
  } else if (const qsizetype lColon = lLine.indexOf(':'); lColon > 0) {
    // Split at the first colon only, so a value may hold more of them: "Host: a:80" gives "Host"
    // and "a:80".
    lTransfer->Response->Headers.Add(lLine.left(lColon).trimmed(), lLine.mid(lColon + 1).trimmed());
  }
  // curl aborts the transfer when any other number than the size it passed comes back.
  return lBytes;
}

// 300 and 304 are not in the list, so Execute hands them to the caller as they are.
bool IsRedirect(int pStatus)
{
  return pStatus == 301 || pStatus == 302 || pStatus == 303 || pStatus == 307 || pStatus == 308;
}

bool IsSuccess(int pStatus)
{
  return pStatus >= 200 && pStatus <= 299;
}

// Chooses the sink for each block: the response file for a 2xx answer, else a short error body
// when a file was asked for, else the caller's writer, else memory. Returning 0 for a block that
// holds data makes curl end the transfer with CURLE_WRITE_ERROR.
size_t OnBody(char* pData, size_t pSize, size_t pCount, void* pTransfer)
{
  auto* lTransfer = static_cast<TTransfer*>(pTransfer);
  const THTTPRequest& lRequest = *lTransfer->Request;
  const qint64 lBytes = static_cast<qint64>(pSize * pCount);
  // The body of a redirect that is followed belongs to no one.
  if (lRequest.Redirects == THTTPRedirects::SameOrigin && IsRedirect(lTransfer->Response->Status))
    return static_cast<size_t>(lBytes);
  if (lTransfer->ResponseFile && IsSuccess(lTransfer->Response->Status)) {
    try {
      lTransfer->ResponseFile->Write(pData, lBytes);
    } catch (...) {
      // An exception must not unwind through libcurl's C code, so it is kept here and thrown again
      // by Perform.
      lTransfer->SinkError = std::current_exception();
      return 0;
    }
  } else if (lTransfer->ResponseFile) {
    // The body of any other answer says what went wrong; the file stays as it was.
    QByteArray& lBody = lTransfer->Response->Body;
    // The part that still fits is kept. A block that fills the room exactly does not stop the
    // transfer; the next one then finds a room of 0 and does.
    const qint64 lRoom = THTTPRequest::cMaxErrorBodySize - lBody.size();
    lBody.append(pData, std::min(lRoom, lBytes));
    if (lBytes > lRoom) {
      lTransfer->WriterStopped = true; // the rest is not wanted
      return 0;
    }
  } else if (lRequest.ResponseWriter) {
    if (!lRequest.ResponseWriter(pData, lBytes)) {
      lTransfer->WriterStopped = true;
      return 0;
    }
  } else {
    QByteArray& lBody = lTransfer->Response->Body;
    // Tested before the append, so the body in memory never grows past MaxResponseSize; a body of
    // exactly that size is accepted.
    if (lBody.size() + lBytes > lRequest.MaxResponseSize) {
      lTransfer->TooLarge = true;
      return 0; // ends the transfer
    }
    lBody.append(pData, lBytes);
  }
  return static_cast<size_t>(lBytes);
}

size_t OnRead(char* pBuffer, size_t pSize, size_t pCount, void* pTransfer)
{
  auto* lTransfer = static_cast<TTransfer*>(pTransfer);
  const THTTPRequest& lRequest = *lTransfer->Request;
  const qint64 lMax = static_cast<qint64>(pSize * pCount);
  qint64 lRead = 0;
  // The order of the sources must match the one by which Perform works out the body size, or the
  // announced length would belong to another source.
  if (!lRequest.Body.isEmpty()) {
    // Continues where the last call stopped: a body of 100 bytes with a buffer of 64 goes out as
    // 64, then 36, then 0, which tells curl that the body has ended.
    lRead = std::min(lMax, lRequest.Body.size() - lTransfer->BodyOffset);
    memcpy(pBuffer, lRequest.Body.constData() + lTransfer->BodyOffset, static_cast<size_t>(lRead));
    lTransfer->BodyOffset += lRead;
  } else if (lTransfer->BodyFile) {
    lRead = lTransfer->BodyFile->read(pBuffer, lMax);
  } else if (lRequest.BodyReader) {
    lRead = lRequest.BodyReader(pBuffer, lMax);
  }
  // Curl takes the returned number as bytes it may send from its buffer, so a negative count or
  // one above the buffer's size ends the transfer instead.
  if (lRead < 0 || lRead > lMax) {
    lTransfer->SourceFailed = true;
    return CURL_READFUNC_ABORT;
  }
  return static_cast<size_t>(lRead);
}

// Curl calls this regularly even when nothing moves, and both cancelling and the stall check
// depend on that. A result other than 0 makes EasyPerform return CURLE_ABORTED_BY_CALLBACK for
// either reason, so a flag records which one it was.
int OnProgress(void* pTransfer, curl_off_t pDownloadTotal, curl_off_t pDownloaded, curl_off_t, curl_off_t pUploaded)
{
  auto* lTransfer = static_cast<TTransfer*>(pTransfer);
  const THTTPRequest& lRequest = *lTransfer->Request;
  if ((lRequest.CancelFlag && lRequest.CancelFlag->load(std::memory_order_acquire)) ||
      (lRequest.CancelCheck && lRequest.CancelCheck())) {
    lTransfer->Cancelled = true;
    return 1;
  }
  // Stalled: no byte moved either way for the whole stall time. (curl's own low-speed check
  // averages the speed over the last seconds, so a stall went on up to five seconds longer.)
  const auto lNow = std::chrono::steady_clock::now();
  // With a stall time-out of 15000 ms and the last byte seen at second 2, the first call at or
  // after second 17 ends the transfer.
  if (pDownloaded != lTransfer->Downloaded || pUploaded != lTransfer->Uploaded) {
    lTransfer->Downloaded = pDownloaded;
    lTransfer->Uploaded = pUploaded;
    lTransfer->LastMoved = lNow;
  } else if (lNow - lTransfer->LastMoved >= lTransfer->StallTimeout) {
    lTransfer->Stalled = true;
    return 1;
  }
  if (lRequest.Progress)
    lRequest.Progress(pDownloaded, pDownloadTotal);
  return 0;
}

// curl's trace into the debug log: texts and headers only, with the secrets masked.
int OnTrace(CURL*, curl_infotype pType, char* pData, size_t pSize, void*)
{
  const char* lPrefix = nullptr;
  switch (pType) {
  case CURLINFO_TEXT: lPrefix = "HTTP * "; break;
  case CURLINFO_HEADER_IN: lPrefix = "HTTP < "; break;
  case CURLINFO_HEADER_OUT: lPrefix = "HTTP > "; break;
  default: return 0; // bodies and TLS records are not logged
  }
  // curl's trace data has no terminating zero, so the size must be passed along.
  const QString lText = QString::fromUtf8(pData, static_cast<qsizetype>(pSize)).trimmed();
  if (!lText.isEmpty())
    TDebug::Log(QLatin1String(lPrefix) + TLogRedaction::RedactHttpTrace(lText));
  return 0;
}

// --- Addresses ------------------------------------------------------------------------

// Scheme, host, port and path: how messages name a request.
QString DisplayAddress(const QUrl& pUrl)
{
  // A query can carry a signature or token, so it is cut off before the address goes into a
  // message or into THTTPResponse::Url.
  return pUrl.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

// Used by CheckedUrl, which Execute runs before the first Perform, so nothing has been sent when
// such an error is raised.
EHTTPError Refusal(const QString& pMessage, uint32_t pCode)
{
  return EHTTPError(pMessage, pCode, THTTPFailure::Refused);
}

// The checked address of pText; raises for every address the layer does not send to.
QUrl CheckedUrl(const QString& pText, bool pAllowPlainHttp)
{
  const QUrl lUrl(pText);
  const QString lScheme = lUrl.scheme().toLower();
  if (!lUrl.isValid() || (lScheme != QLatin1String("https") && lScheme != QLatin1String("http")))
    throw Refusal(ResStr("The address \"%1\" is no http or https address.").arg(THTTPClient::RedactedUrl(pText)), 13);
  // This message leaves out the address, since it would show the very login it complains about.
  // The check also comes before the messages that follow.
  if (!lUrl.userInfo().isEmpty())
    throw Refusal(ResStr("The address must not hold a user name or password."), 87);
  if (lUrl.host().isEmpty())
    throw Refusal(ResStr("The address \"%1\" names no host.").arg(THTTPClient::RedactedUrl(pText)), 87);
  // Plain http passes for a loopback host, or for any host when the request sets AllowPlainHttp.
  if (lScheme == QLatin1String("http") && !pAllowPlainHttp && !IsLoopbackHost(lUrl.host()))
    throw Refusal(
        ResStr("The address \"%1\" uses plain http, which is allowed only to this machine.").arg(DisplayAddress(lUrl)),
        13);
  return lUrl;
}

// The bytes curl gets: the caller's text when it is plain printable ASCII (signatures
// were computed over exactly that form), else the address encoded.
QByteArray WireUrl(const QString& pText, const QUrl& pUrl)
{
  // One space, control character or non-ASCII character is enough to have the whole address
  // encoded. Otherwise an escape such as %2F stays exactly as the caller wrote it.
  for (const QChar lChar : pText)
    if (lChar.unicode() <= 0x20 || lChar.unicode() >= 0x7F)
      return pUrl.toEncoded();
  return pText.toLatin1();
}

// A missing port counts as the scheme's default, so https without a port equals the same host with
// port 443. A change from http to https on one host is another origin.
bool SameOrigin(const QUrl& pA, const QUrl& pB)
{
  const auto lPort = [](const QUrl& pUrl) {
    return pUrl.port(pUrl.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
  };
  return pA.scheme().compare(pB.scheme(), Qt::CaseInsensitive) == 0 &&
         pA.host().compare(pB.host(), Qt::CaseInsensitive) == 0 && lPort(pA) == lPort(pB);
}

// --- Errors ---------------------------------------------------------------------------

EHTTPError CurlFailure(CURLcode pCode, const char* pErrorText, const QUrl& pUrl)
{
  // These values stand for every code the switch does not name, so a new curl error is reported as
  // a client failure.
  uint32_t lCode = 12007;
  THTTPFailure lFailure = THTTPFailure::Client;
  switch (pCode) {
  // Perform sets no limit for the whole transfer, so this is mainly the connect time-out; a stall
  // is found by OnProgress and reported by Perform itself.
  case CURLE_OPERATION_TIMEDOUT:
    lCode = 1460;
    lFailure = THTTPFailure::Timeout;
    break;
  case CURLE_ABORTED_BY_CALLBACK:
    lCode = 995;
    lFailure = THTTPFailure::Cancelled;
    break;
  case CURLE_RECV_ERROR:
  case CURLE_SEND_ERROR:
  case CURLE_GOT_NOTHING:
  case CURLE_PARTIAL_FILE:
  case CURLE_WEIRD_SERVER_REPLY:
  case CURLE_HTTP2:
  case CURLE_HTTP2_STREAM:
  case CURLE_HTTP3:
  case CURLE_BAD_CONTENT_ENCODING:
    lCode = 12030;
    lFailure = THTTPFailure::InvalidOrReset;
    break;
  case CURLE_WRITE_ERROR:
  case CURLE_READ_ERROR:
  case CURLE_FILESIZE_EXCEEDED:
  case CURLE_TOO_MANY_REDIRECTS:
    lCode = 12030;
    lFailure = THTTPFailure::Response;
    break;
  default: break; // resolve, connect, TLS, certificate, proxy
  }
  // The error buffer names the concrete cause and is preferred; it is empty when curl wrote
  // nothing, and the general text of the code is used. Either may quote parts of the request,
  // hence the redaction.
  const QString lDetail = TLogRedaction::RedactHttpTrace(
      QString::fromUtf8(pErrorText && *pErrorText ? pErrorText : Curl().EasyStrError(pCode)));
  return EHTTPError(ResStr("The HTTP request to %1 failed: %2").arg(DisplayAddress(pUrl), lDetail), lCode, lFailure);
}

// --- One request on the thread's handle ---------------------------------------------

void Perform(const THTTPRequest& pRequest, const QString& pUrlText, const QUrl& pUrl, bool pAsGet,
             THTTPResponse& pResponse)
{
  Curl();
  CURL* lHandle = tHandle.Get();
  if (!lHandle)
    throw EHTTPError(ResStr("The HTTP client could not be started."), 12007, THTTPFailure::Client);
  const std::shared_ptr<const TNetSettings> lSettings = TNetSettings::Current();

  TTransfer lTransfer;
  lTransfer.Request = &pRequest;
  lTransfer.Response = &pResponse;
  // Execute passes the same object for each hop, so the redirect's status, headers and body must
  // be cleared before the next answer.
  pResponse = THTTPResponse();

  TDescriptorFile lBodyFile;
  // After a redirect that turns into GET, the request's own method and body are both ignored.
  const QByteArray lMethod = pAsGet ? QByteArrayLiteral("GET") : pRequest.Method.toUpper();
  // PUT, POST and PATCH always send a body, if an empty one (with its length 0).
  const bool lHasBody = !pAsGet && (!pRequest.Body.isEmpty() || !pRequest.BodyFile.isEmpty() || pRequest.BodyReader ||
                                    lMethod == "PUT" || lMethod == "POST" || lMethod == "PATCH");
  qint64 lBodySize = 0;
  if (lHasBody) {
    if (!pRequest.Body.isEmpty()) {
      lBodySize = pRequest.Body.size();
    } else if (!pRequest.BodyFile.isEmpty()) {
      if (const int lError = OpenFileDescriptor(lBodyFile, pRequest.BodyFile, O_RDONLY, QIODevice::ReadOnly))
        throw EOSError::CreateFromCodeWithInfo(WindowsErrorFromErrno(lError), pRequest.BodyFile);
      lTransfer.BodyFile = &lBodyFile;
      lBodySize = lBodyFile.size();
    } else if (pRequest.BodyReader) {
      // A reader's length cannot be measured, so the caller's BodySize is what curl is told.
      lBodySize = pRequest.BodySize;
    }
  }

  // Written beside the target and renamed over it only when the whole body has come.
  std::optional<TReportFile> lResponseFile;
  if (!pRequest.ResponseFile.isEmpty()) {
    // Looked up without following links: the rename at the end would replace the link itself and
    // leave the file it points to unchanged.
    struct statx lNamed;
    if (StatDeepPath(pRequest.ResponseFile, TFollowLinks::No, STATX_TYPE, lNamed) == 0 && S_ISLNK(lNamed.stx_mode))
      throw EOSError::CreateFromCodeWithInfo(WindowsErrorFromErrno(ELOOP), pRequest.ResponseFile);
    lResponseFile.emplace(pRequest.ResponseFile, TReportFile::TKind::Replace);
    lTransfer.ResponseFile = &*lResponseFile;
  }

  TCurlList lHeaders;
  for (const auto& [lName, lValue] : pRequest.Headers.Fields()) {
    // In curl's syntax "Name;" sends a header with an empty value, while "Name:" with nothing
    // after it would remove the header.
    const QByteArray lLine = lValue.isEmpty() ? lName + ';' : lName + ": " + lValue;
    curl_slist* lNext = Curl().SListAppend(lHeaders.get(), lLine.constData());
    if (!lNext)
      throw EHTTPError(ResStr("The HTTP client ran out of memory."), 12007, THTTPFailure::Client);
    // SListAppend returns the head of the same list, so the pointer is released first; reset alone
    // would free the list just extended. When the append fails, the old list is untouched and
    // lHeaders still frees it.
    lHeaders.release();
    lHeaders.reset(lNext);
  }

  const QByteArray lWireUrl = WireUrl(pUrlText, pUrl);
  const QByteArray lCAFile = lSettings->CAFile.toUtf8();
  // curl keeps pointers to this buffer and to the header list, not copies, so both must live until
  // EasyPerform has returned.
  char lErrorText[CURL_ERROR_SIZE] = {};
  // EasySetOpt is variadic and does not convert its arguments, so numbers must be passed as long
  // or curl_off_t, as each option expects.
  Curl().EasySetOpt(lHandle, CURLOPT_SHARE, SharedCache());
  Curl().EasySetOpt(lHandle, CURLOPT_URL, lWireUrl.constData());
  // Keeps curl from collapsing "/../" and "/./" in the path, which would change the address a
  // signature was computed for.
  Curl().EasySetOpt(lHandle, CURLOPT_PATH_AS_IS, 1L);
  Curl().EasySetOpt(lHandle, CURLOPT_PROTOCOLS_STR, "http,https");
  // Execute follows redirects instead, because it checks the origin of every target first.
  Curl().EasySetOpt(lHandle, CURLOPT_FOLLOWLOCATION, 0L);
  Curl().EasySetOpt(lHandle, CURLOPT_SSL_VERIFYPEER, 1L);
  Curl().EasySetOpt(lHandle, CURLOPT_SSL_VERIFYHOST, 2L);
  // An empty CAFile leaves curl's default certificate store in use.
  if (!lCAFile.isEmpty())
    Curl().EasySetOpt(lHandle, CURLOPT_CAINFO, lCAFile.constData());
  // Without this, curl may use signals for name look-up time-outs, which does not work in a
  // program with several threads.
  Curl().EasySetOpt(lHandle, CURLOPT_NOSIGNAL, 1L);
  Curl().EasySetOpt(lHandle, CURLOPT_TCP_KEEPALIVE, 1L);
  // At least 1, because curl reads 0 as its own default of 300 seconds.
  Curl().EasySetOpt(lHandle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(1, pRequest.ConnectTimeoutMs)));
  Curl().EasySetOpt(lHandle, CURLOPT_ERRORBUFFER, lErrorText);
  Curl().EasySetOpt(lHandle, CURLOPT_HTTPHEADER, lHeaders.get());
  Curl().EasySetOpt(lHandle, CURLOPT_HEADERFUNCTION, &OnHeader);
  Curl().EasySetOpt(lHandle, CURLOPT_HEADERDATA, &lTransfer);
  Curl().EasySetOpt(lHandle, CURLOPT_WRITEFUNCTION, &OnBody);
  Curl().EasySetOpt(lHandle, CURLOPT_WRITEDATA, &lTransfer);
  // Progress calls are off by default; without this line neither cancelling nor the stall check
  // would work.
  Curl().EasySetOpt(lHandle, CURLOPT_NOPROGRESS, 0L);
  Curl().EasySetOpt(lHandle, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  Curl().EasySetOpt(lHandle, CURLOPT_XFERINFODATA, &lTransfer);
  const QByteArray lAuthUser = pRequest.AuthUser.toUtf8();
  const QByteArray lAuthPassword = pRequest.AuthPassword.toUtf8();
  if (pRequest.ServerAuth == THTTPServerAuth::Ntlm) {
    Curl().EasySetOpt(lHandle, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_NTLM));
    Curl().EasySetOpt(lHandle, CURLOPT_USERNAME, lAuthUser.constData());
    Curl().EasySetOpt(lHandle, CURLOPT_PASSWORD, lAuthPassword.constData());
  }
  if (TDebugFlag::Active()) {
    Curl().EasySetOpt(lHandle, CURLOPT_DEBUGFUNCTION, &OnTrace);
    Curl().EasySetOpt(lHandle, CURLOPT_VERBOSE, 1L);
  }

  // Setting HEAD as a custom method would let curl wait for the body that Content-Length
  // announces; NOBODY makes it stop after the headers.
  if (lMethod == "HEAD") {
    Curl().EasySetOpt(lHandle, CURLOPT_NOBODY, 1L);
  } else if (lHasBody) {
    Curl().EasySetOpt(lHandle, CURLOPT_READFUNCTION, &OnRead);
    Curl().EasySetOpt(lHandle, CURLOPT_READDATA, &lTransfer);
    if (lMethod == "POST") {
      Curl().EasySetOpt(lHandle, CURLOPT_POST, 1L);
      Curl().EasySetOpt(lHandle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(lBodySize));
    } else {
      // UPLOAD alone sends PUT, so other methods with a body, such as PATCH, replace the method's
      // name but keep the upload handling.
      Curl().EasySetOpt(lHandle, CURLOPT_UPLOAD, 1L);
      Curl().EasySetOpt(lHandle, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(lBodySize));
      if (lMethod != "PUT")
        Curl().EasySetOpt(lHandle, CURLOPT_CUSTOMREQUEST, lMethod.constData());
    }
  } else if (lMethod != "GET") {
    // A method such as DELETE without a body only needs its name; GET is what the reset handle
    // does by default.
    Curl().EasySetOpt(lHandle, CURLOPT_CUSTOMREQUEST, lMethod.constData());
  }

  // A value above 0 in the request wins over the net settings.
  const int lStallTimeoutMs =
      pRequest.StallTimeoutMs > 0 ? pRequest.StallTimeoutMs : TNetSettings::Current()->StallTimeoutMs;
  lTransfer.StallTimeout = std::chrono::milliseconds(std::max(1, lStallTimeoutMs));
  // The stall clock also runs while connecting. With a connect limit of 10000 ms and a stall limit
  // of 15000 ms the connect limit strikes first; a stall limit of 5000 ms would end a slow connect
  // itself.
  lTransfer.LastMoved = std::chrono::steady_clock::now();
  const CURLcode lResult = Curl().EasyPerform(lHandle);
  // No pointer into this frame stays with the handle.
  Curl().EasySetOpt(lHandle, CURLOPT_ERRORBUFFER, nullptr);
  Curl().EasySetOpt(lHandle, CURLOPT_HTTPHEADER, nullptr);
  pResponse.Url = DisplayAddress(pUrl);
  // The notes of the callbacks are read before curl's result, which says only that a callback
  // stopped the transfer and would hide the reason.
  if (lTransfer.TooLarge)
    throw EHTTPError(
        ResStr("The answer of %1 is larger than %2 bytes.").arg(DisplayAddress(pUrl)).arg(pRequest.MaxResponseSize),
        12030, THTTPFailure::Response);
  if (lTransfer.SinkError)
    std::rethrow_exception(lTransfer.SinkError);
  if (lTransfer.Cancelled)
    throw EHTTPError(ResStr("The HTTP request to %1 was cancelled.").arg(DisplayAddress(pUrl)), 995,
                     THTTPFailure::Cancelled);
  if (lTransfer.Stalled)
    throw EHTTPError(ResStr("The HTTP request to %1 failed: no byte came or went for %2 ms.")
                         .arg(DisplayAddress(pUrl))
                         .arg(lTransfer.StallTimeout.count()),
                     1460, THTTPFailure::Timeout);
  // Nothing is left to commit here: with a response file, WriterStopped is set only for an answer
  // that is not 2xx.
  if (lTransfer.WriterStopped && lResult == CURLE_WRITE_ERROR)
    return;
  if (lResult != CURLE_OK)
    throw CurlFailure(lResult, lErrorText, pUrl);
  // For any other status the new file is not committed, so the target keeps its former content.
  if (lResponseFile && IsSuccess(pResponse.Status))
    lResponseFile->Commit();
}

} // namespace

// --- THTTPHeaders -----------------------------------------------------------------------

void THTTPHeaders::Set(const QByteArray& pName, const QByteArray& pValue)
{
  // Every field of that name goes, in any letter case, so exactly one remains and it stands at the
  // end.
  fFields.removeIf([&](const QPair<QByteArray, QByteArray>& pField) {
    return pField.first.compare(pName, Qt::CaseInsensitive) == 0;
  });
  Add(pName, pValue);
}

QByteArray THTTPHeaders::Value(const QByteArray& pName) const
{
  // The first field wins when a name occurs more than once. A missing field and an empty value
  // both give an empty result; Contains tells them apart.
  for (const auto& lField : fFields)
    if (lField.first.compare(pName, Qt::CaseInsensitive) == 0)
      return lField.second;
  return QByteArray();
}

bool THTTPHeaders::Contains(const QByteArray& pName) const
{
  for (const auto& lField : fFields)
    if (lField.first.compare(pName, Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

// --- THTTPClient ------------------------------------------------------------------------

QString THTTPClient::RedactedUrl(const QString& pUrl)
{
  return TLogRedaction::RedactHttpTrace(pUrl);
}

THTTPResponse THTTPClient::Execute(const THTTPRequest& pRequest)
{
  // The caller's spelling is kept beside the parsed address, because WireUrl sends it unchanged
  // where it can.
  QString lUrlText = pRequest.Url;
  QUrl lUrl = CheckedUrl(lUrlText, pRequest.AllowPlainHttp);
  bool lAsGet = false;
  THTTPResponse lResponse;
  for (int lRedirects = 0;; ++lRedirects) {
    Perform(pRequest, lUrlText, lUrl, lAsGet, lResponse);
    if (pRequest.Redirects == THTTPRedirects::Return || !IsRedirect(lResponse.Status))
      return lResponse;
    const QByteArray lLocation = lResponse.Header("Location");
    // A body read from a callback cannot be sent again: the caller gets the redirect.
    const bool lReplayable = !pRequest.BodyReader || lResponse.Status == 303;
    // Without a Location there is nowhere to go, so the redirect itself is the answer.
    if (lLocation.isEmpty() || !lReplayable)
      return lResponse;
    // Location may be relative: "new/a" in an answer for /old/x leads to /old/new/a.
    const QUrl lTarget = lUrl.resolved(QUrl::fromEncoded(lLocation));
    // The next hop would send the same headers, login and body again, so a target of another
    // origin raises an error instead.
    if (!SameOrigin(lUrl, lTarget))
      throw EHTTPError(ResStr("The server at %1 redirected the request to %2, which is not followed.")
                           .arg(DisplayAddress(lUrl), DisplayAddress(lTarget)),
                       12030, THTTPFailure::Response);
    // lRedirects counts the hops already followed: with MaxRedirects 5 the fifth redirect is
    // followed at 4 and the sixth raises at 5, after six requests.
    if (lRedirects >= pRequest.MaxRedirects)
      throw EHTTPError(ResStr("The server at %1 redirected the request too often.").arg(DisplayAddress(lUrl)), 12030,
                       THTTPFailure::Response);
    // 307 and 308 keep the method and the body, as do 301 and 302 for anything but POST. Once set,
    // lAsGet stays set for the later hops.
    if (lResponse.Status == 303 || ((lResponse.Status == 301 || lResponse.Status == 302) &&
                                    pRequest.Method.compare("POST", Qt::CaseInsensitive) == 0))
      lAsGet = true;
    lUrl = lTarget;
    // The encoded form is plain ASCII, so WireUrl passes it on without encoding it a second time.
    lUrlText = QString::fromLatin1(lTarget.toEncoded());
  }
}
