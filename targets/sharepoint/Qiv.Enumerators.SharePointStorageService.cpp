/*
 * Carries out one target's work on a SharePoint server through its REST interface: signing in,
 * listing, and deleting, moving, renaming, uploading and downloading items. Requests go through
 * SendRequest, which throws on a failed status, or through Write and Read, which hand the answer
 * back; all of them end in ExecuteRequest, which handles throttling, repetition and cancelling. A
 * 401 after sign-in leads to one renewal shared by all threads and one repetition. fCredentialLock
 * guards the login state, fWebLock the cached web address and digest. Item requests look up their
 * web first, because that lookup also fetches the digest that POSTs send.
 */
#include "targets/sharepoint/Qiv.Enumerators.SharePointStorageService.h"

#include "core/base/Qiv.Core.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.Debug.h"
#include "core/net/Qiv.Net.HTTP.h"
#include "core/net/Qiv.Net.Retry.h"
#include "core/threading/Qiv.SysUtils.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "fileops/Qiv.VizoZorerEvorizizuz.FileSystem.Operations.h"
#include "model/Qiv.ModelSettings.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.Files.h"
#include "targets/remote/Qiv.RemoteStorage.DeviceCode.h"
#include "targets/remote/Qiv.UserLoginHelper.h"
#include "targets/sharepoint/Qiv.Enumerators.Sharepoint.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>
#include <QXmlStreamReader>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// SharePoint's own error identifiers and messages of answers that are not asked again.
const char* const cKnownErrorMarkers[] = {
    "<m:code>-2130575257, Microsoft.SharePoint.SPException</m:code>",
    "<m:code>-2146232832, Microsoft.SharePoint.SPException</m:code>",
    "The length of the URL for this request exceeds the configured maxUrlLength value",
    "HTTP Error 400. The request URL is invalid.",
    "<m:code>-2130247139, Microsoft.SharePoint.SPException</m:code>",
    "<m:code>-2147024860, Microsoft.SharePoint.SPQueryThrottledException</m:code>",
    "<m:code>-2130575245, Microsoft.SharePoint.SPException</m:code>",
    "<m:code>-2113929210, Microsoft.SharePoint.SPException</m:code>",
    "<m:code>-1, Microsoft.SharePoint.Client.InvalidClientQueryException</m:code>",
    "<m:code>-1, Microsoft.Office.Server.Search.REST.SearchServiceException</m:code>",
};

// Two minutes, taken when a 429 or 503 brings no usable Retry-After. The two budgets after it, 20
// seconds and five minutes, bound the repetitions after a 400 or 500; throttled answers are
// bounded by the configured minutes instead.
constexpr uint32_t cThrottleWithoutRetryAfterMs = 120000;
constexpr uint32_t cMainThreadBudgetMs = 20000;
constexpr uint32_t cWorkerBudgetMs = 300000;

// Decides whether a 400 or 500 is answered at once or asked again. UploadSource looks for two of
// these codes in the answer it gets back, so they have to stay in the list: without them
// ExecuteRequest would repeat the request until its budget ends and then raise an error instead of
// returning the answer.
bool HasKnownErrorMarker(const QByteArray& pBody)
{
  return std::any_of(std::begin(cKnownErrorMarkers), std::end(cKnownErrorMarkers),
                     [&](const char* pMarker) { return pBody.contains(pMarker); });
}

// Minutes a throttled request may wait in total. A negative number means no limit, and 0 leaves no
// room for any wait.
int MaxThrottleWaitMinutes()
{
  return TModelSettings::Current()->EffectiveMaxThrottleWaitTime();
}

// Compares in 64 bits, since minutes times 60000 can pass the range of 32 bits. With a limit of 2
// the budget is used once the summed waits reach 120000 ms, with 0 at once, with a negative limit
// never.
bool ThrottleBudgetUsed(uint32_t pElapsed)
{
  const int lMax = MaxThrottleWaitMinutes();
  return lMax >= 0 && int64_t(pElapsed) >= int64_t(lMax) * 60000;
}

QString IncludeSlash(const QString& pText)
{
  return TBaseUnixRemoteStorageService::IncludeTrailingSlash(pText);
}

// The address text without the login. It is the cache key of GetWebFullURL and the start of
// request addresses, so one folder gives the same text whichever login the URL carries.
QString AddressOf(const TURL& pURL)
{
  return pURL.AsUrl(TURLCompareOptions{TURLCompareOption::IgnoreCredentials});
}

// The error of a sign-in through the token service that has no client id to ask with.
[[noreturn]] void RaiseMissingClientConfiguration()
{
  throw EOSError(ResStr("The application is missing configuration for the Application ID and Redirect URI to "
                        "authenticate with Microsoft Azure AD.") +
                     QStringLiteral("\n\n") +
                     ResStr("Please refer to the help files or contact your local administrator for further "
                            "instructions."),
                 ERROR_NOT_AUTHENTICATED);
}

// The debug log's line of a failed answer (its body shortened).
QString FailureLine(int pStatus, const QString& pURL, const QString& pReason, const QByteArray& pBody)
{
  // The two-argument arg() fills %2 and %3 in one pass. Filled one after the other, a "%3A" inside
  // the percent-encoded address would itself be taken for the place of the reason.
  return QStringLiteral("A request failed with ResponseCode %1. Request was: \"%2\". ResponseText: \"%3\" + Result: \"")
             .arg(pStatus)
             .arg(THTTPClient::RedactedUrl(pURL), pReason) +
         QString::fromUtf8(pBody.left(1000));
}

} // namespace

const QString& TSharePointStorageService::ItemFields()
{
  // Names for the $select of the folder, file and web listings. Further lists are joined to it
  // with a comma, so the text neither starts nor ends with one.
  static const QString sFields = QStringLiteral(
      "Name,Title,Length,UIVersionLabel,ServerRelativeUrl,TimeCreated,Created,TimeLastModified,LastItemModifiedDate");
  return sFields;
}

const QString& TSharePointStorageService::ShortProperties()
{
  // In these names "_x005f_" is the encoded form of an underscore: "vti_x005f_title" stands for
  // the property vti_title. The names only resolve in a query that also expands Properties.
  static const QString sFields = QStringLiteral("Properties/vti_x005f_winfileattribs,Properties/vti_x005f_title");
  return sFields;
}

const QString& TSharePointStorageService::DocumentProperties()
{
  // What file listings and GetListItems ask for: the two short properties plus the texts that
  // describe a document. GetElements selects the shorter list for folders. Here too the query has
  // to expand Properties.
  static const QString sFields =
      QStringLiteral("Properties/vti_x005f_winfileattribs,Properties/vti_x005f_title,Properties/OData__x005f_Comments,"
                     "Properties/Subject,Properties/OData__x005f_EmailSubject,Properties/vti_x005f_description");
  return sFields;
}

const QString& TSharePointStorageService::ListItemFields()
{
  // Fields of the list item behind a file. They need ListItemAllFields in the $expand, which is
  // why GetElements uses them for Files and leaves out both the fields and the expansion for
  // FilesNoList.
  static const QString sFields =
      QStringLiteral("ListItemAllFields/Modified,ListItemAllFields/Keywords,ListItemAllFields/TaxKeyword,"
                     "ListItemAllFields/AuthorId,ListItemAllFields/EditorId");
  return sFields;
}

TSharePointStorageService::TSharePointStorageService(const TURL& pURL)
    : TBaseUnixRemoteStorageService(pURL)
{
}

// Takes the address from the first argument, with or without the "sharepoint:" prefix. Further
// arguments are not read, and an empty list behaves like an empty address.
TSharePointStorageService::TSharePointStorageService(const QVariantList& pArguments)
    : TBaseUnixRemoteStorageService(
          TURL::Create(WithoutPrefix(pArguments.isEmpty() ? QString() : pArguments.first().toString())))
{
}

// Picks the text by the integer value of the enumeration, so the table has to keep the order of
// TSharepointEnumerationType, and a new value needs its text at the same position.
QString TSharePointStorageService::DisplayText(TSharepointEnumerationType pType)
{
  static const char* const cTexts[] = {"Initializing",
                                       "Folders",
                                       "Folders from a list",
                                       "Files",
                                       "Files not part of a list",
                                       "Files from a list",
                                       "Webs",
                                       "WebFailure",
                                       "Invalid",
                                       "Versions",
                                       ""};
  return QString::fromLatin1(cTexts[int(pType)]);
}

QString TSharePointStorageService::WithoutPrefix(const QString& pAddress)
{
  static const QString cPrefix = QStringLiteral("sharepoint:");
  if (pAddress.startsWith(cPrefix, Qt::CaseInsensitive)) {
    QString lRest = pAddress.mid(cPrefix.size());
    // The factory's split of addresses that are no URL of their own puts a "/" in front.
    if (lRest.startsWith(u'/'))
      lRest.remove(0, 1);
    if (lRest.startsWith(u"https://", Qt::CaseInsensitive) || lRest.startsWith(u"http://", Qt::CaseInsensitive))
      return lRest;
  }
  return pAddress;
}

// Builds the call that names a file or folder by its server-relative path, for example
// GetFolderByServerRelativeUrl('/sites/a'). A path with "%" or "#" takes the Path(decodedurl=...)
// form instead, because in the Url form these characters can be mistaken for an escape or a
// fragment. The result has no leading "/" and is appended to a base that ends in "_api/Web/".
QString TSharePointStorageService::GetServerRelativeReference(QString pPath, bool pIsFolder)
{
  QString lReference =
      pIsFolder ? QStringLiteral("GetFolderByServerRelative") : QStringLiteral("GetFileByServerRelative");
  lReference +=
      pPath.contains(u'%') || pPath.contains(u'#') ? QStringLiteral("Path(decodedurl='") : QStringLiteral("Url('");
  // A single quote would end the literal, so it is doubled: O'Neil becomes O''Neil. This happens
  // before the percent-encoding, which then covers the finished literal.
  pPath.replace(u'\'', QStringLiteral("''"));
  // "&" and "+" are encoded as well because UseParameterAlias moves the literal into the query,
  // where "&" would end the value and "+" can be read as a blank.
  QString lEncoded = TURL::EncodePath(pPath, QStringLiteral("&+"));
  if (lEncoded.endsWith(u'/'))
    lEncoded.chop(1);
  return lReference + lEncoded + QStringLiteral("')");
}

// Moves the quoted path out of the address path into the query, which keeps the path part short
// for deep folders. "GetFolderByServerRelativeUrl('/a/b')/Files?$select=Name" becomes
// "GetFolderByServerRelativeUrl(@v)/Files?$select=Name&@v='/a/b'". Without a "?" in the address
// the alias starts the query itself. An address with none of the four calls, such as
// "_api/contextinfo", is returned unchanged.
QString TSharePointStorageService::UseParameterAlias(const QString& pURL)
{
  static const QString cMarkers[] = {QStringLiteral("GetFolderByServerRelativePath(decodedurl="),
                                     QStringLiteral("GetFileByServerRelativePath(decodedurl="),
                                     QStringLiteral("GetFolderByServerRelativeUrl("),
                                     QStringLiteral("GetFileByServerRelativeUrl(")};
  for (const QString& lMarker : cMarkers) {
    const qsizetype lAt = pURL.indexOf(lMarker);
    if (lAt < 0)
      continue;
    const QString lHead = pURL.left(lAt + lMarker.size());
    const QString lRest = pURL.mid(lHead.size());
    // An address that names its item by an alias already (a listing's next page) stays.
    if (!lRest.startsWith(u'\''))
      return pURL;
    const qsizetype lFirst = lRest.indexOf(u'\'');
    const qsizetype lSecond = lFirst < 0 ? -1 : lRest.indexOf(u'\'', lFirst + 1);
    // A literal with no closing quote takes the whole rest as its value, gets the quote added and
    // leaves no tail.
    const QString lValue = lSecond < 0 ? lRest + u'\'' : lRest.left(lSecond) + u'\'';
    const QString lTail = lSecond < 0 ? QString() : lRest.mid(lSecond + 1);
    return lHead + QStringLiteral("@v") + lTail +
           (pURL.contains(u'?') ? QStringLiteral("&@v=") : QStringLiteral("?@v=")) + lValue;
  }
  return pURL;
}

// Raises a counter instead of setting a flag: each operation remembers the number it started with
// and stops once it differs. Requests begun after the cancel read the new number and run normally,
// so nothing has to be reset. The signal wakes a main thread that is waiting.
void TSharePointStorageService::Cancel() noexcept
{
  fCancelEpoch.fetch_add(1, std::memory_order_acq_rel);
  SignalMainThreadWait();
}

// pEpoch has to be read before the work it protects begins. Read later, it could already contain
// the cancel, and the work would go on.
void TSharePointStorageService::RaiseWhenCancelled(uint64_t pEpoch) const
{
  if (CancelEpoch() != pEpoch)
    throw EOSError::CreateFromCodeWithInfo(ERROR_OPERATION_ABORTED, ShownAddress(GetBaseURL()));
}

// Returns normally only after the full time; a cancel ends the delay early and turns into
// ERROR_OPERATION_ABORTED. fWaitStarted, when set, is told the length before the wait begins.
void TSharePointStorageService::Wait(uint32_t pMilliseconds, uint64_t pEpoch)
{
  if (fWaitStarted)
    fWaitStarted(pMilliseconds);
  // The wait of the throttled cloud requests (TThrottleWait::WaitOut's), woken by Cancel.
  if (TSystem::Delay(pMilliseconds, TSystem::pmDefault, [this, pEpoch] { return CancelEpoch() != pEpoch; }))
    RaiseWhenCancelled(pEpoch);
}

// Returns a copy made under the lock, so a request keeps one consistent login while another
// thread's renewal replaces the stored one.
TSharePointStorageService::TCredentials TSharePointStorageService::Credentials() const
{
  std::lock_guard lGuard(fCredentialLock);
  return fCredentials;
}

// Sends one request and repeats it until there is an answer worth returning. 429 and 503 wait for
// the server's delay, 400 and 500 without a known marker wait at least a second, and broken
// connections wait about a second; any other status is returned as it is, 401 and 404 included. So
// callers get failed statuses as answers, and exceptions for cancelling, used-up budgets and
// transport errors. The delay lives in fThrottleDelay and is shared, so one throttled request
// slows the others of this service too.
TSharePointStorageService::TAnswer TSharePointStorageService::ExecuteRequest(const QString& pURL, bool pPost,
                                                                             const TCredentials& pCredentials,
                                                                             qint64 pMaxResponseSize,
                                                                             const TWrite* pWrite)
{
  const uint64_t lEpoch = CancelEpoch();
  // Sums the waits that were asked for, not clock time: the time the requests themselves take does
  // not count against the budgets.
  uint32_t lElapsed = 0;
  int lPreviousStatus = 0;
  QString lPreviousReason;
  QByteArray lPreviousBody;
  for (;;) {
    RaiseWhenCancelled(lEpoch);
    // The throttle gate: the service's pending delay, within the budgets.
    if (const uint32_t lDelay = fThrottleDelay.load(std::memory_order_relaxed); lDelay != 0) {
      const int lMax = MaxThrottleWaitMinutes();
      const bool lMain = IsMainThread();
      // With a limit set, the main thread gives up on throttling at once instead of blocking,
      // whereas a worker waits until the limit is reached. With a negative limit neither gives up
      // here.
      const bool lGiveUpThrottled = lMax >= 0 && (lMain || int64_t(lElapsed) >= int64_t(lMax) * 60000);
      // The budget for repeated 400 and 500 answers. At one second per wait the main thread sends
      // the request 21 times, the last after 20 waits, and then raises the error; a worker gets
      // 300 waits.
      const bool lGiveUpOther = (lMain && lElapsed >= cMainThreadBudgetMs) || lElapsed >= cWorkerBudgetMs;
      const QString lBody = QString::fromUtf8(lPreviousBody);
      // No answer yet in this call: the delay was left by an earlier or parallel request. If it
      // may not be waited out, the request fails as throttled without having been sent.
      if (lPreviousStatus == 0) {
        if (lGiveUpThrottled)
          RaiseHTTPStatusError(429, QStringLiteral("Too Many Requests"), &lBody);
      } else if (((lPreviousStatus == 429 || lPreviousStatus == 503) && lGiveUpThrottled) ||
                 (lPreviousStatus != 429 && lPreviousStatus != 503 && lGiveUpOther)) {
        RaiseHTTPStatusError(lPreviousStatus, lPreviousReason, &lBody);
      }
      // Added before the wait, so the next round's budget check already counts it.
      lElapsed += lDelay;
      Wait(lDelay, lEpoch);
    }

    // Built anew in each round, so the digest is read again and BeforeSend can start the body
    // afresh.
    THTTPRequest lRequest;
    lRequest.Method = pPost ? QByteArrayLiteral("POST") : QByteArrayLiteral("GET");
    lRequest.Url = pURL;
    lRequest.Headers.Add("Accept", "application/atom+xml");
    lRequest.Headers.Add("User-Agent", "Korvalin");
    if (!pCredentials.Authorization.isEmpty())
      lRequest.Headers.Add("Authorization", pCredentials.Authorization);
    if (!pCredentials.Cookie.isEmpty())
      lRequest.Headers.Add("Cookie", pCredentials.Cookie);
    // NTLM is a handshake on the connection, so the HTTP layer gets user and password instead of a
    // finished header.
    if (pCredentials.Ntlm) {
      lRequest.ServerAuth = THTTPServerAuth::Ntlm;
      lRequest.AuthUser = pCredentials.User;
      lRequest.AuthPassword = pCredentials.Password;
    }
    // POSTs carry the digest that GetWebFullURL stored last. Without a body the length 0 is stated
    // explicitly, because servers can refuse a POST that gives none.
    if (pPost) {
      std::lock_guard lGuard(fWebLock);
      if (!fXRequestDigest.isEmpty())
        lRequest.Headers.Add("X-RequestDigest", fXRequestDigest.toUtf8());
      if (!pWrite || (pWrite->Body.isEmpty() && !pWrite->BodyReader))
        lRequest.Headers.Add("Content-Length", "0");
    }
    if (pWrite) {
      for (const auto& [lName, lValue] : pWrite->Headers)
        lRequest.Headers.Add(lName, lValue);
      lRequest.Body = pWrite->Body;
      // The reader is used only when there is no ready body; a body in memory wins.
      if (pWrite->BodyReader && pWrite->Body.isEmpty()) {
        lRequest.BodyReader = pWrite->BodyReader;
        lRequest.BodySize = pWrite->BodySize;
      }
      lRequest.ResponseWriter = pWrite->ResponseWriter;
      // Runs ahead of each attempt, not once per call: uploads rewind their source here and
      // downloads empty their file.
      if (pWrite->BeforeSend)
        pWrite->BeforeSend();
    }
    // Zero or a negative number leaves the request's own default limit in place.
    if (pMaxResponseSize > 0)
      lRequest.MaxResponseSize = pMaxResponseSize;
    lRequest.AllowPlainHttp = TNetSettings::Current()->SharePointAllowPlainHttp;
    // Lets a cancel break off a transfer that is already running; the check at the top of the loop
    // only covers the time between attempts.
    lRequest.CancelCheck = [this, lEpoch] { return CancelEpoch() != lEpoch; };
    THTTPResponse lResponse;
    try {
      lResponse = THTTPClient::Execute(lRequest);
    } catch (const EHTTPError& lError) {
      if (lError.Failure == THTTPFailure::Cancelled)
        RaiseWhenCancelled(lEpoch);
      // A connection reset is tried again after 900 to 1099 ms; the random part keeps parallel
      // threads from returning at the same moment. These waits count against the throttle limit,
      // so a limit of 0 means no second attempt.
      if (lError.IsInvalidResponseOrReset() && !ThrottleBudgetUsed(lElapsed)) {
        const uint32_t lWait = 900 + QRandomGenerator::global()->bounded(200u);
        Wait(lWait, lEpoch);
        lElapsed += lWait;
        continue;
      }
      throw EOSError(lError.Message() + QStringLiteral(" - Request: ") + THTTPClient::RedactedUrl(pURL),
                     lError.ErrorCode);
    }

    const int lStatus = lResponse.Status;
    if (lStatus == 429 || lStatus == 503) {
      // A Retry-After of 30 seconds becomes 30000 ms, a negative result stands for a missing or
      // unreadable header and gives two minutes, and a larger number than 32 bits hold is cut to
      // the maximum.
      const int64_t lAsked =
          TThrottleWait::RetryAfterMs(lResponse.Header("Retry-After"), QDateTime::currentMSecsSinceEpoch());
      const uint32_t lWanted =
          lAsked < 0 ? cThrottleWithoutRetryAfterMs : uint32_t(std::min<int64_t>(lAsked, UINT32_MAX));
      // A pending longer delay is kept: if another thread has just been told 60 seconds, an answer
      // of 10 does not shorten it.
      const uint32_t lDelay = std::max(lWanted, fThrottleDelay.load(std::memory_order_relaxed));
      fThrottleDelay.store(lDelay, std::memory_order_relaxed);
      TDebug::Log(ResStr("The request failed because the connection has been throttled by the server. Please try to "
                         "perform the operation again later. Please consider to deactivate unused statistics as well "
                         "to decrease the overall amount of data transferred.") +
                  u' ' +
                  ResStr("Retry-After value is set to %s seconds.")
                      .replace(QStringLiteral("%s"), QString::number(lDelay / 1000.0)));
      lPreviousStatus = lStatus;
      lPreviousReason = lResponse.Reason;
      // For a throttled answer the reason phrase stands in for the body, so the error raised when
      // the budget ends carries that text.
      lPreviousBody = lResponse.Reason.toUtf8();
      continue;
    }
    // An answer of this kind shows that the server is serving again, so the shared delay is lifted
    // for all threads. It does not mean success: the caller still has to look at the status.
    if (lStatus != 400 && lStatus != 500) {
      fThrottleDelay.store(0, std::memory_order_relaxed);
      return TAnswer{lStatus, lResponse.Reason, std::move(lResponse.Body), lResponse.Header("WWW-Authenticate")};
    }
    // Repeating these would give the same answer. The shared delay stays as it is, since a known
    // error says nothing about throttling.
    if (HasKnownErrorMarker(lResponse.Body)) {
      TDebug::Log(QStringLiteral("Skip without retry for known error: ") +
                  FailureLine(lStatus, pURL, lResponse.Reason, lResponse.Body));
      return TAnswer{lStatus, lResponse.Reason, std::move(lResponse.Body), {}};
    }
    TDebug::Log(QStringLiteral("Retry for error: ") + FailureLine(lStatus, pURL, lResponse.Reason, lResponse.Body));
    // At least one second before the next attempt; a longer throttle delay stays in force.
    fThrottleDelay.store(std::max<uint32_t>(fThrottleDelay.load(std::memory_order_relaxed), 1000),
                         std::memory_order_relaxed);
    lPreviousStatus = lStatus;
    lPreviousReason = lResponse.Reason;
    lPreviousBody = lResponse.Body;
  }
}

// One request with no renewal of the sign-in. Once the sign-in has been rejected nothing is sent
// any more, until PerformAuthAttempt succeeds and clears the flag. RaiseHTTPStatusError returns
// for a good status, and the body is then handed on whole.
QByteArray TSharePointStorageService::SendOnce(const QString& pURL, bool pPost, qint64 pMaxResponseSize)
{
  {
    std::lock_guard lGuard(fCredentialLock);
    if (fRejected)
      throw EOSError::CreateFromCodeWithInfo(ERROR_NOT_AUTHENTICATED, ShownAddress(GetBaseURL()));
  }
  TAnswer lAnswer = ExecuteRequest(UseParameterAlias(pURL), pPost, Credentials(pURL), pMaxResponseSize);
  // Only the first 64 KB are decoded, enough for an error text, so a large listing is not
  // converted a second time.
  const QString lBody = QString::fromUtf8(lAnswer.Body.left(64 * 1024));
  RaiseHTTPStatusError(lAnswer.Status, lAnswer.Reason + QStringLiteral(" - Request: ") + THTTPClient::RedactedUrl(pURL),
                       &lBody);
  return std::move(lAnswer.Body);
}

uint64_t TSharePointStorageService::SignInGeneration() const
{
  std::lock_guard lGuard(fCredentialLock);
  return fSignInGeneration;
}

// pGeneration is the number the caller read before its failed request. If two threads both read 3
// and both get a 401, the first signs in and raises the number to 4; the second, which waited for
// fSignInAgainLock, sees 4 and just takes over the outcome. Returns whether the request is worth
// repeating. fSignInAgainLock is taken before fCredentialLock, and that order has to stay.
bool TSharePointStorageService::RenewSignIn(uint64_t pGeneration)
{
  // The server stopped taking the sign-in: one silent sign-in again (one thread does it;
  // the others use its outcome).
  std::lock_guard lAgain(fSignInAgainLock);
  bool lDone = false;
  {
    std::lock_guard lGuard(fCredentialLock);
    lDone = fSignInGeneration != pGeneration || fRejected;
  }
  if (!lDone) {
    // Runs without fCredentialLock, because SignInAgain and the requests it sends take that lock
    // themselves. An exception counts as a 401.
    int lStatus = 0;
    try {
      lStatus = SignInAgain();
    } catch (const EOSError&) {
      lStatus = 401;
    }
    std::lock_guard lGuard(fCredentialLock);
    // Raised after a failed renewal too, so waiting threads do not try the same refused login
    // again.
    ++fSignInGeneration;
    if (lStatus >= 400)
      fRejected = true;
  }
  std::lock_guard lGuard(fCredentialLock);
  return !fRejected;
}

// The usual way for reads and plain POSTs: failed statuses become exceptions, and a refused
// sign-in is renewed once. The second attempt stands outside the try block's reach, so a second
// 401 goes to the caller and cannot start a loop.
QByteArray TSharePointStorageService::SendRequest(const QString& pURL, bool pPost, qint64 pMaxResponseSize)
{
  // Read before sending. Read after the failure, it could already be the number of another
  // thread's renewal, and this thread would sign in once more for nothing.
  const uint64_t lGeneration = SignInGeneration();
  // A site collection that refused its own sign-in is not signed in again.
  RequireSiteSignIn(pURL);
  try {
    return SendOnce(pURL, pPost, pMaxResponseSize);
  } catch (const EOSError& lError) {
    // Only a service that is already signed in renews. While the sign-in is still being worked
    // out, a 401 is its result and has to reach the code that tries the logins.
    if (lError.ErrorCode != ERROR_NOT_AUTHENTICATED || GetAuthenticationState() != TAuthenticationState::Authenticated)
      throw;
    if (!RenewSignIn(lGeneration))
      throw;
    // Then the request once more; its failures pass.
    return SendOnce(pURL, pPost, pMaxResponseSize);
  }
}

// Checks an address that came out of a server answer before it is asked with the login: protocol
// and host are compared in any case, the port exactly, and a user name or password inside the
// address is refused. An address that cannot be parsed fails the same way.
void TSharePointStorageService::RequireSameOrigin(const QString& pAddress, const TURL& pAsked)
{
  TURL lGot;
  if (!TURL::TryParse(pAddress, lGot) || lGot.Protocol.compare(pAsked.Protocol, Qt::CaseInsensitive) != 0 ||
      lGot.Host.compare(pAsked.Host, Qt::CaseInsensitive) != 0 || lGot.Port != pAsked.Port ||
      !lGot.Username.isEmpty() || !lGot.Password.isEmpty())
    throw EOSError(ResStr("The SharePoint server named an address on another server: ") + ShownAddress(pAddress) +
                       ResStr(" (asked: ") + AddressOf(pAsked) + u')',
                   ERROR_INVALID_DATA);
}

// Tries a login with a POST to "_api/contextinfo" and returns the status instead of throwing for
// 401 and 403, which mean "not with this login". Other failures, such as a 404, are raised,
// because another login would not cure them. The credentials come as a parameter, so a login can
// be tried before it is stored. pChallenge may be null; otherwise it receives the WWW-Authenticate
// header, from which PerformAuthAttempt picks the next method.
int TSharePointStorageService::ProbeSignIn(const TURL& pURL, const TCredentials& pCredentials, QByteArray* pChallenge)
{
  const QString lUrl = IncludeSlash(AddressOf(pURL)) + QStringLiteral("_api/contextinfo");
  const TAnswer lAnswer = ExecuteRequest(lUrl, true, pCredentials, 1024 * 1024);
  if (pChallenge)
    *pChallenge = lAnswer.Challenge;
  if (lAnswer.Status == 401 || lAnswer.Status == 403 || lAnswer.Status < 400)
    return lAnswer.Status;
  const QString lBody = QString::fromUtf8(lAnswer.Body.left(64 * 1024));
  RaiseHTTPStatusError(lAnswer.Status, lAnswer.Reason + QStringLiteral(" - Request: ") + THTTPClient::RedactedUrl(lUrl),
                       &lBody);
  return lAnswer.Status;
}

// The user name "auth:MSAL", in any case, marks a login whose password field holds a refresh token
// instead of a password.
bool TSharePointStorageService::IsOAuthLogin(const QString& pUser)
{
  return pUser.compare(u"auth:MSAL", Qt::CaseInsensitive) == 0;
}

// Exchanges a refresh token for an access token. The request goes straight to the HTTP client and
// not through ExecuteRequest, which would add the site's digest and repeat a 400, the usual status
// for a refused token.
TSharePointStorageService::TCredentials TSharePointStorageService::RequestToken(const QString& pRefreshToken,
                                                                                const TURL& pURL)
{
  // Held for the whole call, so client id and token address come from the same settings even if
  // these are replaced meanwhile.
  const std::shared_ptr<const TNetSettings> lSettings = TNetSettings::Current();
  if (lSettings->SharePointClientId.isEmpty())
    RaiseMissingClientConfiguration();
  if (pRefreshToken.isEmpty())
    throw EOSError(ResStr("The login auth:MSAL needs a refresh token as its password for ") + ShownAddress(pURL),
                   ERROR_NOT_AUTHENTICATED);
  // Every value percent-encoded whole, "+", "&" and "=" of a token too.
  const auto lField = [](const char* pName, const QString& pValue) {
    return QByteArray(pName) + '=' + QUrl::toPercentEncoding(pValue);
  };
  THTTPRequest lRequest;
  lRequest.Method = QByteArrayLiteral("POST");
  lRequest.Url = lSettings->SharePointTokenUrl;
  lRequest.Headers.Add("Content-Type", "application/x-www-form-urlencoded");
  lRequest.Headers.Add("Accept", "application/json");
  lRequest.Body =
      lField("grant_type", QStringLiteral("refresh_token")) + '&' + lField("client_id", lSettings->SharePointClientId) +
      '&' + lField("refresh_token", pRefreshToken) + '&' +
      lField("scope", pURL.Protocol + QStringLiteral("://") + pURL.Host + QStringLiteral("/.default offline_access"));
  lRequest.MaxResponseSize = 1024 * 1024;
  const THTTPResponse lAnswer = THTTPClient::Execute(lRequest);
  // An answer that is not JSON gives an empty object, so it ends in the refusal below and needs no
  // check of its own.
  const QJsonObject lJson = QJsonDocument::fromJson(lAnswer.Body).object();
  const QString lAccess = lJson.value(QStringLiteral("access_token")).toString();
  if (lAnswer.Status != 200 || lAccess.isEmpty())
    // The service's error name only: its description may quote what was sent.
    throw EOSError(
        ResStr("The sign-in service refused the refresh token of ") + ShownAddress(pURL) +
            QStringLiteral(" (%1 %2)").arg(lAnswer.Status).arg(lJson.value(QStringLiteral("error")).toString()),
        ERROR_NOT_AUTHENTICATED);
  TCredentials lCredentials;
  lCredentials.Authorization = "Bearer " + lAccess.toUtf8();
  // The service may replace the refresh token with each use. Without a new one the old token stays
  // valid and is carried on, so RefreshToken is never empty after this call.
  const QString lRotated = lJson.value(QStringLiteral("refresh_token")).toString();
  lCredentials.RefreshToken = lRotated.isEmpty() ? pRefreshToken : lRotated;
  return lCredentials;
}

namespace {

// The identity service's device-code endpoint beside its token endpoint (".../token" gives
// ".../devicecode").
QString DeviceCodeUrlOf(const QString& pTokenUrl)
{
  // The 5 is the length of "token". An address with another ending gives an empty text, which the
  // code sign-in reports as missing configuration.
  if (pTokenUrl.endsWith(u"token"))
    return pTokenUrl.left(pTokenUrl.size() - 5) + QStringLiteral("devicecode");
  return QString();
}

} // namespace

// Signs in by device code: fetches a code, shows it, then polls the token address until the user
// has entered it in a browser. It ends with credentials, or with an exception for a refusal, the
// time limit, the prompt's cancel or a Cancel of the service. The result is not probed or stored
// here; PerformAuthAttempt does both.
TSharePointStorageService::TCredentials TSharePointStorageService::SignInWithDeviceCode(const TURL& pURL)
{
  const std::shared_ptr<const TNetSettings> lSettings = TNetSettings::Current();
  const QString lDeviceUrl = DeviceCodeUrlOf(lSettings->SharePointTokenUrl);
  if (lSettings->SharePointClientId.isEmpty() || lDeviceUrl.isEmpty())
    RaiseMissingClientConfiguration();
  const uint64_t lEpoch = CancelEpoch();
  const auto lField = [](const char* pName, const QString& pValue) {
    return QByteArray(pName) + '=' + QUrl::toPercentEncoding(pValue);
  };
  // Sends directly instead of through ExecuteRequest, since a pending sign-in is normally answered
  // with status 400, which ExecuteRequest would repeat on its own. The cancel check is therefore
  // set here.
  const auto lPost = [&](const QString& pUrl, const QByteArray& pBody) {
    THTTPRequest lRequest;
    lRequest.Method = QByteArrayLiteral("POST");
    lRequest.Url = pUrl;
    lRequest.Headers.Add("Content-Type", "application/x-www-form-urlencoded");
    lRequest.Headers.Add("Accept", "application/json");
    lRequest.Body = pBody;
    lRequest.MaxResponseSize = 1024 * 1024;
    lRequest.CancelCheck = [this, lEpoch] { return CancelEpoch() != lEpoch; };
    return THTTPClient::Execute(lRequest);
  };
  const QByteArray lClient = lField("client_id", lSettings->SharePointClientId);
  const THTTPResponse lCodeAnswer =
      lPost(lDeviceUrl, lClient + '&' +
                            lField("scope", pURL.Protocol + QStringLiteral("://") + pURL.Host +
                                                QStringLiteral("/.default offline_access")));
  const QJsonObject lCode = QJsonDocument::fromJson(lCodeAnswer.Body).object();
  const QString lDeviceCode = lCode.value(QStringLiteral("device_code")).toString();
  TDeviceCode lShown;
  lShown.Host = ShownAddress(pURL);
  lShown.UserCode = lCode.value(QStringLiteral("user_code")).toString();
  lShown.Address = lCode.value(QStringLiteral("verification_uri")).toString();
  if (lCodeAnswer.Status != 200 || lDeviceCode.isEmpty() || lShown.UserCode.isEmpty() || lShown.Address.isEmpty())
    throw EOSError(
        ResStr("The sign-in service gave no code to sign in to ") + ShownAddress(pURL) +
            QStringLiteral(" (%1 %2)").arg(lCodeAnswer.Status).arg(lCode.value(QStringLiteral("error")).toString()),
        ERROR_NOT_AUTHENTICATED);
  // The service's interval (at least a second), and its time limit for the code.
  int64_t lInterval = std::max<int64_t>(1, lCode.value(QStringLiteral("interval")).toInteger(5));
  // 900 seconds when the service names no limit. The clock starts once the code has arrived,
  // before the prompt is shown.
  const int64_t lExpires = std::max<int64_t>(1, lCode.value(QStringLiteral("expires_in")).toInteger(900));
  const uint64_t lStart = TSystem::TickCount();
  // Shared with the prompt, which may call the cancel after the sign-in has ended.
  const auto lCancelled = std::make_shared<std::atomic<bool>>(false);
  const TDeviceCodePrompt::TCloser lClose = TDeviceCodePrompt::Show(lShown, [lCancelled] {
    lCancelled->store(true, std::memory_order_release);
    SignalMainThreadWait();
  });
  // Closes the prompt on each way out of this function, by return or by exception. It refers to
  // lClose and has to be declared after it, so that it is destroyed first.
  struct TClosing
  {
    const TDeviceCodePrompt::TCloser& Close;
    ~TClosing()
    {
      if (Close)
        Close();
    }
  } lClosing{lClose};
  for (;;) {
    if (TSystem::IsTimeElapsed(lStart, uint64_t(lExpires) * 1000))
      throw EOSError(ResStr("The code to sign in was not entered in time: ") + ShownAddress(pURL),
                     ERROR_NOT_AUTHENTICATED);
    if (fWaitStarted)
      fWaitStarted(uint32_t(lInterval * 1000));
    // The wait comes before the first poll too, as nobody can have entered the code yet. Either
    // kind of cancel ends it early, and the checks that follow tell them apart: the prompt's gives
    // ERROR_CANCELLED, the service's gives ERROR_OPERATION_ABORTED.
    TSystem::Delay(uint32_t(lInterval * 1000), TSystem::pmDefault,
                   [&] { return lCancelled->load(std::memory_order_acquire) || CancelEpoch() != lEpoch; });
    if (lCancelled->load(std::memory_order_acquire))
      throw EOSError::CreateFromCodeWithInfo(ERROR_CANCELLED, ShownAddress(pURL));
    RaiseWhenCancelled(lEpoch);
    THTTPResponse lAnswer;
    try {
      lAnswer = lPost(lSettings->SharePointTokenUrl,
                      lField("grant_type", QStringLiteral("urn:ietf:params:oauth:grant-type:device_code")) + '&' +
                          lClient + '&' + lField("device_code", lDeviceCode));
    } catch (const EHTTPError& lError) {
      if (lError.Failure == THTTPFailure::Cancelled)
        RaiseWhenCancelled(lEpoch);
      throw;
    }
    const QJsonObject lJson = QJsonDocument::fromJson(lAnswer.Body).object();
    const QString lAccess = lJson.value(QStringLiteral("access_token")).toString();
    // The refresh token can be empty here. PerformAuthAttempt then stores no login, and
    // SignInAgain can only probe the same access token again.
    if (lAnswer.Status == 200 && !lAccess.isEmpty()) {
      TCredentials lCredentials;
      lCredentials.Authorization = "Bearer " + lAccess.toUtf8();
      lCredentials.RefreshToken = lJson.value(QStringLiteral("refresh_token")).toString();
      return lCredentials;
    }
    // The outcome is read from the error name and not from the status, because waiting and refusal
    // come with the same one.
    const QString lError = lJson.value(QStringLiteral("error")).toString();
    if (lError == u"authorization_pending")
      continue;
    // The longer pause holds for all further polls: 5 seconds become 10, after a second such
    // answer 15.
    if (lError == u"slow_down") {
      lInterval += 5;
      continue;
    }
    if (lError == u"authorization_declined" || lError == u"access_denied")
      throw EOSError::CreateFromCodeWithInfo(ERROR_CANCELLED, ShownAddress(pURL));
    // The service's error name only: its description may quote what was sent.
    throw EOSError(ResStr("The sign-in service refused the code sign-in to ") + ShownAddress(pURL) +
                       QStringLiteral(" (%1 %2)").arg(lAnswer.Status).arg(lError),
                   ERROR_NOT_AUTHENTICATED);
  }
}

// The silent renewal behind RenewSignIn: a login with a refresh token gets a new access token, any
// other is just probed again. It probes through ProbeSignIn, which bypasses SendRequest, so a 401
// here cannot start another renewal.
int TSharePointStorageService::SignInAgain()
{
  TCredentials lCredentials = Credentials();
  if (!lCredentials.RefreshToken.isEmpty()) {
    lCredentials = RequestToken(lCredentials.RefreshToken, GetBaseURL());
    // Stored before the probe, since the old refresh token may already be used up. The lock covers
    // only the assignment, because the probe sends a request.
    std::lock_guard lGuard(fCredentialLock);
    fCredentials = lCredentials;
  }
  const int lStatus = ProbeSignIn(GetBaseURL(), lCredentials);
  // A refresh token the service rotated is stored as the login's password.
  if (lStatus < 400 && !lCredentials.RefreshToken.isEmpty()) {
    TURL lLogin = GetBaseURL();
    // Nothing is written when the service gave the same token back.
    if (lLogin.Password != lCredentials.RefreshToken) {
      TURL lLookup = lLogin;
      lLogin.Password = lCredentials.RefreshToken;
      // Calls the base class directly: the override would look for a token kept by
      // PerformAuthAttempt, and the new one is already in lLogin.
      TBaseUnixRemoteStorageService::SetBaseURL(lLogin);
      // Each store is updated only if it already holds this login, so a login kept for this run
      // does not turn into a permanent one.
      if (TUserLoginHelper::TryGetPasswordAndUser(lLookup, TUserLoginHelper::GetPermanentLogins()))
        TUserLoginHelper::StoreCredentials(lLogin, true);
      lLookup = GetBaseURL();
      if (TUserLoginHelper::TryGetPasswordAndUser(lLookup, nullptr))
        TUserLoginHelper::StoreCredentials(lLogin, false);
    }
  }
  return lStatus;
}

// Puts in a refresh token that was replaced during the sign-in. The caller still passes the login
// it tried, with the old token as password, so the new one is swapped in once and then forgotten.
// Without this the base URL would keep a token the service may no longer accept.
void TSharePointStorageService::SetBaseURL(const TURL& pURL)
{
  TURL lURL = pURL;
  {
    std::lock_guard lGuard(fCredentialLock);
    if (!fRotatedRefreshToken.isEmpty() && IsOAuthLogin(pURL.Username)) {
      lURL.Password = fRotatedRefreshToken;
      fRotatedRefreshToken.clear();
    }
  }
  TBaseUnixRemoteStorageService::SetBaseURL(lURL);
}

namespace {

// pText in a CDATA section, a "]]>" in it split across two.
QByteArray CData(const QString& pText)
{
  return "<![CDATA[" + pText.toUtf8().replace("]]>", "]]]]><![CDATA[>") + "]]>";
}

QByteArray XmlEscaped(const QString& pText)
{
  return pText.toHtmlEscaped().toUtf8();
}

// The text of the first element named pLocalName (any namespace); empty when there is none.
QString FirstElementText(const QByteArray& pXml, const QString& pLocalName)
{
  // Malformed XML also ends the loop, because the reader reports its end after an error; the
  // result is then empty, just as for a missing element.
  QXmlStreamReader lReader(pXml);
  while (!lReader.atEnd()) {
    if (lReader.readNext() == QXmlStreamReader::StartElement && lReader.name() == pLocalName)
      return lReader.readElementText(QXmlStreamReader::IncludeChildElements);
  }
  return QString();
}

} // namespace

namespace {

// A WS-Trust token request to pTo for pResource; pSecurity is what the Security header holds
// (the login's UsernameToken, or a SAML assertion).
QByteArray TokenRequest(const QByteArray& pSecurity, const QString& pTo, const QString& pResource)
{
  // pSecurity is inserted as it stands and has to be finished XML, while pTo and pResource are
  // escaped here. SignInThroughSts and SignInThroughFederation differ only in what they pass for
  // these three.
  return "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
         "xmlns:a=\"http://www.w3.org/2005/08/addressing\" "
         "xmlns:u=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd\">\n"
         "<s:Header>\n"
         "<a:Action s:mustUnderstand=\"1\">http://schemas.xmlsoap.org/ws/2005/02/trust/RST/Issue</a:Action>\n"
         "<a:ReplyTo><a:Address>http://www.w3.org/2005/08/addressing/anonymous</a:Address></a:ReplyTo>\n"
         "<a:To s:mustUnderstand=\"1\">" +
         XmlEscaped(pTo) +
         "</a:To>\n"
         "<o:Security s:mustUnderstand=\"1\" "
         "xmlns:o=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd\">\n" +
         pSecurity +
         "\n</o:Security>\n"
         "</s:Header>\n"
         "<s:Body>\n"
         "<t:RequestSecurityToken xmlns:t=\"http://schemas.xmlsoap.org/ws/2005/02/trust\">\n"
         "<wsp:AppliesTo xmlns:wsp=\"http://schemas.xmlsoap.org/ws/2004/09/policy\"><a:EndpointReference><a:Address>" +
         XmlEscaped(pResource) +
         "</a:Address></a:EndpointReference></wsp:AppliesTo>\n"
         "<t:KeyType>http://schemas.xmlsoap.org/ws/2005/05/identity/NoProofKey</t:KeyType>\n"
         "<t:RequestType>http://schemas.xmlsoap.org/ws/2005/02/trust/Issue</t:RequestType>\n"
         "<t:TokenType>urn:oasis:names:tc:SAML:1.0:assertion</t:TokenType>\n"
         "</t:RequestSecurityToken>\n"
         "</s:Body>\n"
         "</s:Envelope>";
}

QByteArray UsernameToken(const TURL& pURL)
{
  // CDATA lets user names and passwords contain "&" or an opening angle bracket without breaking
  // the envelope.
  return "<o:UsernameToken><o:Username>" + CData(pURL.Username) + "</o:Username><o:Password>" + CData(pURL.Password) +
         "</o:Password></o:UsernameToken>";
}

// The XML of the first element named pLocalName in the namespace pNamespace, as it stands in
// pXml; empty when there is none.
QByteArray ElementXml(const QByteArray& pXml, const QString& pNamespace, const QString& pLocalName)
{
  // Read from the decoded text, in whose characters the reader counts its offsets.
  const QString lXml = QString::fromUtf8(pXml);
  QXmlStreamReader lReader(lXml);
  while (!lReader.atEnd()) {
    if (lReader.readNext() != QXmlStreamReader::StartElement || lReader.name() != pLocalName ||
        lReader.namespaceUri() != pNamespace)
      continue;
    // The element's text from its "<" to the end of its end tag.
    const qint64 lEndOfStart = lReader.characterOffset();
    // After the start tag the reader stands just behind its closing bracket. Searching backwards
    // finds the tag's own opening bracket, since XML does not allow that character unescaped
    // inside an attribute value. The element is cut out and not written anew, because a signature
    // within it holds only for the unchanged text.
    const qint64 lStart = lXml.lastIndexOf(u'<', lEndOfStart - 1);
    lReader.skipCurrentElement();
    // Also reached when the document breaks off inside the element; half an element is not
    // returned.
    if (lReader.hasError() || lStart < 0)
      return QByteArray();
    return lXml.mid(lStart, lReader.characterOffset() - lStart).toUtf8();
  }
  return QByteArray();
}

} // namespace

// Sign-in with user name and password at the online service's token service. An empty Cookie in
// the result means that this way did not work.
TSharePointStorageService::TCredentials TSharePointStorageService::SignInThroughSts(const TURL& pURL)
{
  const std::shared_ptr<const TNetSettings> lSettings = TNetSettings::Current();
  TDebug::Log(QStringLiteral("Test authentication for TSTSWithoutAssertion: ") + ShownAddress(pURL));
  return SignInWithStsToken(pURL, TokenRequest(UsernameToken(pURL), lSettings->SharePointStsUrl, HostOnly(pURL)));
}

// Protocol, host and port only, without path, parameters and login: the token is asked for the
// whole site host and not for one folder.
QString TSharePointStorageService::HostOnly(const TURL& pURL)
{
  TURL lHost = pURL;
  lHost.Path.clear();
  lHost.Params.clear();
  lHost.Username.clear();
  lHost.Password.clear();
  return AddressOf(lHost);
}

// The second half of both token sign-ins: sends the prepared request, takes the security token
// from the answer and trades it at the site for cookies. Returning empty credentials lets
// PerformAuthAttempt try the next way, whereas an HTTP error status of the token service is raised
// and ends the attempt.
TSharePointStorageService::TCredentials TSharePointStorageService::SignInWithStsToken(const TURL& pURL,
                                                                                      const QByteArray& pRequest)
{
  const std::shared_ptr<const TNetSettings> lSettings = TNetSettings::Current();
  THTTPRequest lTokenRequest;
  lTokenRequest.Method = QByteArrayLiteral("POST");
  lTokenRequest.Url = lSettings->SharePointStsUrl;
  lTokenRequest.Headers.Add("Content-Type", "application/soap+xml; charset=utf-8");
  lTokenRequest.Body = pRequest;
  lTokenRequest.MaxResponseSize = 1024 * 1024;
  // The body holds a password or an assertion, so a redirect is followed only within the same
  // origin.
  lTokenRequest.Redirects = THTTPRedirects::SameOrigin;
  const THTTPResponse lTokenAnswer = THTTPClient::Execute(lTokenRequest);
  if (lTokenAnswer.Status >= 400) {
    const QString lBody = QString::fromUtf8(lTokenAnswer.Body.left(64 * 1024));
    RaiseHTTPStatusError(lTokenAnswer.Status, lTokenAnswer.Reason, &lBody);
  }
  const QString lToken = FirstElementText(lTokenAnswer.Body, QStringLiteral("BinarySecurityToken"));
  if (lToken.isEmpty()) {
    // A fault (a wrong password, say): this sign-in did not work. Its reason, never the login.
    TDebug::Log(QStringLiteral("TSTSWithoutAssertion: ") + FirstElementText(lTokenAnswer.Body, QStringLiteral("Text")));
    return TCredentials();
  }
  // The token for the site's cookies.
  const QString lSite = IncludeSlash(HostOnly(pURL));
  THTTPRequest lSignIn;
  lSignIn.Method = QByteArrayLiteral("POST");
  lSignIn.Url = lSite + QStringLiteral("_forms/default.aspx?wa=wsignin1.0");
  lSignIn.Headers.Add("Content-Type", "application/x-www-form-urlencoded");
  lSignIn.Body = lToken.toUtf8();
  lSignIn.MaxResponseSize = 1024 * 1024;
  lSignIn.AllowPlainHttp = lSettings->SharePointAllowPlainHttp;
  const THTTPResponse lSignedIn = THTTPClient::Execute(lSignIn);
  QByteArray lRtFa;
  QByteArray lFedAuth;
  // Of each cookie only the "name=value" part before the first ";" is kept; path, expiry and flags
  // mean nothing in a Cookie header. Names are compared in any case.
  for (const auto& [lName, lValue] : lSignedIn.Headers.Fields()) {
    if (lName.compare("Set-Cookie", Qt::CaseInsensitive) != 0)
      continue;
    const QByteArray lPair = lValue.left(lValue.indexOf(';')).trimmed();
    const QByteArray lCookieName = lPair.left(lPair.indexOf('=')).trimmed();
    if (lCookieName.compare("rtFa", Qt::CaseInsensitive) == 0)
      lRtFa = lPair;
    else if (lCookieName.compare("FedAuth", Qt::CaseInsensitive) == 0)
      lFedAuth = lPair;
  }
  TCredentials lCredentials;
  // Either cookie alone is accepted, and both are joined with "; ". With neither, Cookie stays
  // empty, which callers read as a failed sign-in.
  if (!lRtFa.isEmpty() || !lFedAuth.isEmpty())
    lCredentials.Cookie = lRtFa.isEmpty() ? lFedAuth : lFedAuth.isEmpty() ? lRtFa : lRtFa + "; " + lFedAuth;
  return lCredentials;
}

// For accounts whose password is checked by their own organisation's server. Four requests follow
// one another: the realm lookup names that server, the server turns the login into an assertion,
// the token service turns the assertion into a token, and the site turns the token into cookies.
// The password goes only to the federation server in these steps.
TSharePointStorageService::TCredentials TSharePointStorageService::SignInThroughFederation(const TURL& pURL)
{
  const std::shared_ptr<const TNetSettings> lSettings = TNetSettings::Current();
  TDebug::Log(QStringLiteral("Test authentication for TSTSWithAssertion: ") + ShownAddress(pURL));
  // The user's federation server, as the online service's user-realm discovery names it
  // (beside the token service: ".../extSTS.srf" gives ".../GetUserRealm.srf").
  const QString lSts = lSettings->SharePointStsUrl;
  if (!lSts.endsWith(u"/extSTS.srf"))
    return TCredentials();
  THTTPRequest lRealm;
  lRealm.Method = QByteArrayLiteral("POST");
  // The user name is percent-encoded because it becomes a query value; an "@" or "+" in it has to
  // arrive unchanged.
  lRealm.Url = lSts.left(lSts.size() - int(qstrlen("extSTS.srf"))) + QStringLiteral("GetUserRealm.srf?xml=1&login=") +
               QString::fromLatin1(QUrl::toPercentEncoding(pURL.Username));
  lRealm.Headers.Add("Content-Type", "application/xml");
  lRealm.MaxResponseSize = 1024 * 1024;
  const THTTPResponse lRealmAnswer = THTTPClient::Execute(lRealm);
  const QString lFederation = FirstElementText(lRealmAnswer.Body, QStringLiteral("STSAuthURL")).trimmed();
  // No federation address means that the account is not federated, so there is nothing more to
  // try.
  if (lFederation.isEmpty())
    return TCredentials();
  // The login goes to the federation server only over https (plain http to this machine
  // alone, the HTTP layer's rule), never to an address of another kind.
  TURL lFederationURL;
  if (!TURL::TryParse(lFederation, lFederationURL) ||
      (lFederationURL.Protocol.compare(u"https", Qt::CaseInsensitive) != 0 &&
       lFederationURL.Protocol.compare(u"http", Qt::CaseInsensitive) != 0) ||
      !lFederationURL.Username.isEmpty() || !lFederationURL.Password.isEmpty())
    throw EOSError(ResStr("The sign-in service named a federation server of an unknown form: ") +
                       ShownAddress(lFederation),
                   ERROR_NOT_AUTHENTICATED);
  THTTPRequest lAssertionRequest;
  lAssertionRequest.Method = QByteArrayLiteral("POST");
  lAssertionRequest.Url = lFederation;
  lAssertionRequest.Headers.Add("Content-Type", "application/soap+xml; charset=utf-8");
  lAssertionRequest.Body =
      TokenRequest(UsernameToken(pURL), lFederation, QStringLiteral("urn:federation:MicrosoftOnline"));
  lAssertionRequest.MaxResponseSize = 1024 * 1024;
  const THTTPResponse lAnswer = THTTPClient::Execute(lAssertionRequest);
  if (lAnswer.Status >= 400) {
    const QString lBody = QString::fromUtf8(lAnswer.Body.left(64 * 1024));
    RaiseHTTPStatusError(lAnswer.Status,
                         ResStr("Connection to the AD FS host could not be established: ") + lAnswer.Reason, &lBody);
  }
  // Taken out as raw text and passed on unchanged as the security part of the next request.
  const QByteArray lAssertion =
      ElementXml(lAnswer.Body, QStringLiteral("urn:oasis:names:tc:SAML:1.0:assertion"), QStringLiteral("Assertion"));
  if (lAssertion.isEmpty()) {
    // The answer is not logged: an assertion of another form may still be in it.
    TDebug::Log(QStringLiteral("ADFS Authentication on ") + ShownAddress(lFederation) +
                QStringLiteral(" did not return the expected Assertion."));
    // An answer with a Reason or Text element is a normal refusal and counts as a failed login.
    // One with neither is no usable answer at all and is raised as an error.
    if (FirstElementText(lAnswer.Body, QStringLiteral("Reason")).isEmpty() &&
        FirstElementText(lAnswer.Body, QStringLiteral("Text")).isEmpty())
      throw EOSError(ResStr("Unknown authentication failure. STS did not return valid SAML."), ERROR_NOT_AUTHENTICATED);
    return TCredentials();
  }
  TDebug::Log(QStringLiteral("TSTSWithAssertion: Try with accep encoding *"));
  return SignInWithStsToken(pURL, TokenRequest(lAssertion, lSts, HostOnly(pURL)));
}

// Probes with empty credentials. A 401 or 403 gives false, while other failures are raised. The
// stored credentials are not touched.
bool TSharePointStorageService::PerformAnonymousAttempt(const TURL& pURL)
{
  return ProbeSignIn(pURL, TCredentials()) < 400;
}

// Tries the login in pURL and stores the credentials only after the server has accepted them. A
// token login ("auth:MSAL") has one way; a user name with password goes through Basic, then NTLM
// or the online token service, depending on what the server answers. It returns normally on
// success and throws ERROR_NOT_AUTHENTICATED when no way worked. Success also clears fRejected,
// which lets requests through again after a refused renewal.
void TSharePointStorageService::PerformAuthAttempt(const TURL& pURL)
{
  if (pURL.Username.isEmpty())
    throw EOSError::CreateFromCodeWithInfo(ERROR_NOT_AUTHENTICATED, ShownAddress(pURL));
  if (IsOAuthLogin(pURL.Username)) {
    TCredentials lCredentials;
    // No refresh token yet (the login dialog writes "empty" for this login): the user signs
    // in with a code, and the refresh token is kept as the login's password, encrypted in
    // the store of logins, for the next runs.
    const bool lByCode = pURL.Password.isEmpty() || pURL.Password == u"empty";
    try {
      lCredentials = lByCode ? SignInWithDeviceCode(pURL) : RequestToken(pURL.Password, pURL);
    } catch (const EOSError& lError) {
      // The sign-in asks again and shows its own text; the reason stays in the debug log.
      TDebug::Log(QStringLiteral("TSharePointStorageService.PerformAuthAttempt: ") + lError.Message());
      throw;
    }
    // The token service having issued a token does not mean that this site accepts it, so it is
    // probed before it is stored.
    if (ProbeSignIn(pURL, lCredentials) >= 400)
      throw EOSError(ResStr("The SharePoint server did not accept the login for ") + ShownAddress(pURL),
                     ERROR_NOT_AUTHENTICATED);
    {
      // Credentials and flag change under one lock, so no thread sees the new login together with
      // the old refusal.
      std::lock_guard lGuard(fCredentialLock);
      fCredentials = lCredentials;
      fRejected = false;
      // The sign-in's state machine stores the login that worked through SetBaseURL.
      if (lCredentials.RefreshToken != pURL.Password)
        fRotatedRefreshToken = lCredentials.RefreshToken;
    }
    if (lByCode && !lCredentials.RefreshToken.isEmpty()) {
      // Kept with the saved logins, unless the user asked the login dialog to keep this login
      // for this run only.
      TURL lTemporary = pURL;
      TURL lSaved = pURL;
      // True when the login is known for this run but not among the permanent ones. In all other
      // cases, an unknown login included, the token is saved permanently.
      const bool lForThisRun = TUserLoginHelper::TryGetPasswordAndUser(lTemporary, nullptr) &&
                               !TUserLoginHelper::TryGetPasswordAndUser(lSaved, TUserLoginHelper::GetPermanentLogins());
      TURL lLogin = pURL;
      lLogin.Password = lCredentials.RefreshToken;
      TUserLoginHelper::StoreCredentials(lLogin, !lForThisRun);
    }
    return;
  }
  // Basic first; a server that refuses it and asks for NTLM (a Windows server signing in
  // its domain's users) gets the NTLM handshake, which libcurl runs on the connection.
  TCredentials lCredentials;
  // The usual Basic form: user "a" with password "b" is sent as the Base64 text of "a:b", which is
  // "YTpi".
  lCredentials.Authorization = "Basic " + (pURL.Username + u':' + pURL.Password).toUtf8().toBase64();
  QByteArray lChallenge;
  int lStatus = ProbeSignIn(pURL, lCredentials, &lChallenge);
  // Only a 401 that offers NTLM leads here; a 403 means the login was understood but is not
  // enough. The Basic header is dropped first, so the handshake runs without it.
  if (lStatus == 401 && lChallenge.toUpper().contains("NTLM")) {
    lCredentials = TCredentials();
    lCredentials.Ntlm = true;
    lCredentials.User = pURL.Username;
    lCredentials.Password = pURL.Password;
    lStatus = ProbeSignIn(pURL, lCredentials);
  } else if (lStatus == 401 && !TNetSettings::Current()->SharePointStsUrl.isEmpty() &&
             !TNetSettings::Current()->SharePointOnlineHostSuffix.isEmpty() &&
             pURL.Host.endsWith(TNetSettings::Current()->SharePointOnlineHostSuffix, Qt::CaseInsensitive)) {
    // Only sites of the online service: the login goes to its token service, never for a
    // server of another host; a federated account's through its federation server first.
    lCredentials = SignInThroughSts(pURL);
    // An empty cookie stands for "did not work". lStatus keeps the 401 of the Basic attempt unless
    // one of the two ways brings a cookie that can be probed.
    if (lCredentials.Cookie.isEmpty())
      lCredentials = SignInThroughFederation(pURL);
    if (!lCredentials.Cookie.isEmpty())
      lStatus = ProbeSignIn(pURL, lCredentials);
  }
  // One check for all ways: lStatus belongs to the last probe that was made.
  if (lStatus >= 400)
    throw EOSError(ResStr("The SharePoint server did not accept the login for ") + ShownAddress(pURL),
                   ERROR_NOT_AUTHENTICATED);
  std::lock_guard lGuard(fCredentialLock);
  fCredentials = lCredentials;
  fRejected = false;
}

// Finds the web (site) that an address belongs to and stores the digest from the same answer,
// which ExecuteRequest sends with later POSTs. Only the last address is remembered, so repeated
// calls for one folder cost one request, while alternating between two folders asks each time.
QString TSharePointStorageService::GetWebFullURL(const TURL& pURL)
{
  const QString lKey = AddressOf(pURL);
  {
    std::lock_guard lGuard(fWebLock);
    if (lKey == fLastWebFullURLQuery)
      return fLastWebFullURLResult;
  }
  // Sent without holding fWebLock, because ExecuteRequest takes it for the digest of a POST. Two
  // threads may therefore ask at the same time, and the later answer stays in the cache.
  const QByteArray lAnswer = PostRequest(IncludeSlash(lKey) + QStringLiteral("_api/contextinfo"));
  const QString lWhat = ShownAddress(lKey);
  const QString lWeb = TSharePointAnswer::FirstDataValue(lAnswer, QStringLiteral("WebFullUrl"), lWhat);
  if (lWeb.isEmpty())
    throw EOSError(ResStr("Failed to query the WebFullURL for: ") + lKey);
  // Checked before anything is stored, so an address on another server does not get into the cache
  // or into later requests.
  RequireSameOrigin(lWeb, pURL);
  const QString lDigest = TSharePointAnswer::FirstDataValue(lAnswer, QStringLiteral("FormDigestValue"), lWhat);
  // Key, result and digest are replaced together, so a hit in the cache belongs to the digest
  // fetched with it.
  std::lock_guard lGuard(fWebLock);
  fLastWebFullURLQuery = lKey;
  fLastWebFullURLResult = lWeb;
  fXRequestDigest = lDigest;
  return lWeb;
}

// Builds the listing address for one kind of element and reads all of its pages. pExtraQuery is
// appended as it stands to the folder and file listings and so has to begin with "&"; webs and
// versions do not use it. A kind with no address of its own here throws EInvalidArgumentValue.
QList<TSharePointEntry> TSharePointStorageService::GetElements(TSharepointEnumerationType pElementType,
                                                               const TURL& pURL, const QString& pWebURL,
                                                               const QString& pExtraQuery)
{
  const QString lBase = IncludeSlash(pWebURL) + QStringLiteral("_api/Web/");
  const QString lFolder = GetServerRelativeReference(pURL.Path, true);
  QString lUrl;
  switch (pElementType) {
  // The folder itself is asked for first, so a missing folder is reported as ERROR_PATH_NOT_FOUND
  // and cannot be confused with an empty one. The answer is not used otherwise.
  case TSharepointEnumerationType::Folders: try { (void)GetRequest(lBase + lFolder);
    } catch (const EOSError& lError) {
      if (lError.ErrorCode == ERROR_FILE_NOT_FOUND)
        throw EOSError::CreateFromCodeWithInfo(ERROR_PATH_NOT_FOUND, AddressOf(pURL));
      throw;
    }
    lUrl = lBase + lFolder + QStringLiteral("/Folders?$select=") + ItemFields() + u',' + ShortProperties() +
           QStringLiteral("&$expand=Properties") + pExtraQuery;
    break;
  case TSharepointEnumerationType::Files:
    lUrl = lBase + lFolder + QStringLiteral("/Files?$select=") + ItemFields() + u',' + ListItemFields() + u',' +
           DocumentProperties() + QStringLiteral("&$expand=Properties,ListItemAllFields") + pExtraQuery;
    break;
  case TSharepointEnumerationType::FilesNoList:
    lUrl = lBase + lFolder + QStringLiteral("/Files?$select=") + ItemFields() + u',' + DocumentProperties() +
           QStringLiteral("&$expand=Properties") + pExtraQuery;
    break;
  // Sub-webs belong to the web as a whole, so they are listed only when pURL is the web's own
  // address. For a folder below it the result is empty without a request; otherwise the same webs
  // would appear again under each folder.
  case TSharepointEnumerationType::Webs: {
    const TURL lWeb = TURL::Create(pWebURL);
    if (!pURL.Equals(lWeb, TURLCompareOptions{TURLCompareOption::IgnoreCredentials, TURLCompareOption::IgnorePort,
                                              TURLCompareOption::IgnoreProtocol}))
      return {};
    lUrl = lBase + QStringLiteral("webs?$select=") + ItemFields();
    break;
  }
  // Here pURL is a file. Only the length of each version is asked for.
  case TSharepointEnumerationType::Versions:
    lUrl = lBase + GetServerRelativeReference(pURL.Path, false) + QStringLiteral("/Versions?$select=Length");
    break;
  default: throw EInvalidArgumentValue(QStringLiteral("pElementType: ") + DisplayText(pElementType));
  }
  return ReadAllPages(lUrl, pWebURL, ShownAddress(pURL), AddressOf(pURL),
                      ResStr("The folder lists more entries than a scan reads: ") + AddressOf(pURL));
}

// Follows the next-page links until there are none. Nothing partial comes back: an error on a
// later page, too many entries or a repeated page throws, and the entries read so far are dropped.
QList<TSharePointEntry> TSharePointStorageService::ReadAllPages(QString pUrl, const QString& pWebURL,
                                                                const QString& pFeedShown, const QString& pShown,
                                                                const QString& pTooMany)
{
  const TURL lWebURL = TURL::Create(pWebURL);
  QList<TSharePointEntry> lEntries;
  QString lAsked;
  while (!pUrl.isEmpty()) {
    TSharePointFeed lPage = TSharePointAnswer::ParseFeed(GetRequest(pUrl), pFeedShown);
    lEntries.append(std::move(lPage.Entries));
    // Checked after each page, so the list passes the limit by at most one page before it stops.
    if (lEntries.size() > cMaxEntriesPerListing)
      throw EOSError::CreateFromCodeWithInfo(ERROR_INVALID_DATA, pTooMany);
    if (!lPage.NextLink.isEmpty()) {
      // The link comes from the server's answer and the next request to it carries the login, so
      // it has to stay on the web's own server.
      RequireSameOrigin(lPage.NextLink, lWebURL);
      if (lPage.NextLink == lAsked || lPage.NextLink == pUrl)
        throw EOSError(ResStr("The SharePoint server answered the same listing page twice; the listing stops: ") +
                           pShown,
                       ERROR_INVALID_DATA);
    }
    // Keeps the page before the current one. If page A names B and B names A again, the link
    // equals lAsked and the listing stops; a page that names itself equals pUrl. Longer circles
    // end at the entry limit, as long as their pages hold entries.
    lAsked = pUrl;
    pUrl = lPage.NextLink;
  }
  return lEntries;
}

// Returns the id in the form guid'...', wrapper included, ready to be put between the brackets of
// Lists(...) by GetListItems. The result is empty when the folder's list item carries no such
// link; callers have to check for that.
QString TSharePointStorageService::GetListID(const TURL& pFolderURL, const QString& pWebURL)
{
  const QByteArray lAnswer =
      GetRequest(IncludeSlash(pWebURL) + QStringLiteral("_api/Web/") +
                 GetServerRelativeReference(pFolderURL.Path, true) + QStringLiteral("/ListItemAllFields"));
  // The list's id in the first edit link of the folder's list item.
  static const QRegularExpression cEditLink(QStringLiteral(R"(<link rel="edit" href="Web/Lists\((.*?)\)/Items)"),
                                            QRegularExpression::CaseInsensitiveOption);
  // The shortest match up to the first closing bracket: from Web/Lists(guid'ab12')/Items(5) it
  // takes guid'ab12'. Without a match captured(1) is empty.
  const QString lID = cEditLink.match(QString::fromUtf8(lAnswer)).captured(1);
  // The id goes into the next address: only the form the server writes is taken.
  static const QRegularExpression cGuid(QStringLiteral("^guid'[0-9A-Fa-f-]{1,64}'$"));
  if (!lID.isEmpty() && !cGuid.match(lID).hasMatch())
    throw EOSError(ResStr("The SharePoint server named a list id of an unknown form: ") + AddressOf(pFolderURL),
                   ERROR_INVALID_DATA);
  return lID;
}

// Reads files and folders of a whole list in one run instead of folder by folder. Each item
// carries both sets of fields, and FileSystemObjectType and FileDirRef tell what it is and where
// it lies. The fixed order by Id keeps the pages from overlapping while they are read.
QList<TSharePointEntry> TSharePointStorageService::GetListItems(const QString& pListID, const QString& pWebURL)
{
  static const QString cFileFields = QStringLiteral(
      "file/Name,Title,file/Length,file/UIVersionLabel,file/ServerRelativeUrl,file/TimeCreated,file/Created,"
      "file/TimeLastModified,file/LastItemModifiedDate");
  static const QString cFolderFields = QStringLiteral(
      "folder/Name,folder/Title,folder/Length,folder/UIVersionLabel,folder/ServerRelativeUrl,folder/TimeCreated,"
      "folder/Created,folder/TimeLastModified,folder/LastItemModifiedDate");
  QString lUrl = IncludeSlash(pWebURL) + QStringLiteral("_api/Web/Lists(") + pListID +
                 QStringLiteral(")/Items?$orderby=Id%20asc&$top=") + QString::number(cListPageSize) +
                 QStringLiteral("&$expand=file,folder,properties&$select=") + cFileFields + u',' + cFolderFields +
                 u',' + DocumentProperties() +
                 QStringLiteral(",FileSystemObjectType,Modified,Keywords,AuthorId,EditorId,FileDirRef");
  return ReadAllPages(lUrl, pWebURL, ShownAddress(pWebURL), ShownAddress(pWebURL),
                      ResStr("The list holds more entries than a scan reads: ") + ShownAddress(pWebURL));
}

// POSTs with headers and body of their own and returns the status for the caller to judge;
// UploadSource needs this to treat a 404 or an existing file as a normal case. Cancelling, a
// rejected sign-in and used-up budgets still throw. pAlias false sends the address exactly as
// given.
TSharePointStorageService::TAnswer TSharePointStorageService::Write(const QString& pURL, const TWrite& pWrite,
                                                                    bool pAlias)
{
  // Credentials are fetched inside the lambda, so the second call uses the renewed login and not
  // the refused one.
  const auto lOnce = [&] {
    {
      std::lock_guard lGuard(fCredentialLock);
      if (fRejected)
        throw EOSError::CreateFromCodeWithInfo(ERROR_NOT_AUTHENTICATED, ShownAddress(GetBaseURL()));
    }
    return ExecuteRequest(pAlias ? UseParameterAlias(pURL) : pURL, true, Credentials(pURL), 1024 * 1024, &pWrite);
  };
  // A refused sign-in is renewed once, as for every request; a second refusal is answered.
  const uint64_t lGeneration = SignInGeneration();
  TAnswer lAnswer = lOnce();
  if (lAnswer.Status == 401 && GetAuthenticationState() == TAuthenticationState::Authenticated &&
      RenewSignIn(lGeneration))
    lAnswer = lOnce();
  return lAnswer;
}

// The start of REST addresses for the web that holds pURL. Calling it before a write also makes
// sure that a digest has been fetched.
QString TSharePointStorageService::RestBaseOf(const TURL& pURL)
{
  return IncludeSlash(GetWebFullURL(pURL)) + QStringLiteral("_api/Web/");
}

namespace {

// "/a/b" gives "/a", and "/a" and "/" both give "/". A trailing "/" has to be removed beforehand,
// since "/a/b/" would give "/a/b".
TURL ParentOf(TURL pURL)
{
  const qsizetype lSlash = pURL.Path.lastIndexOf(u'/');
  pURL.Path = lSlash <= 0 ? QStringLiteral("/") : pURL.Path.left(lSlash);
  return pURL;
}

// "/a/b.txt" gives "b.txt". Without a "/" the search returns -1 and the whole text is the name.
QString LastSegment(const QString& pPath)
{
  return pPath.mid(pPath.lastIndexOf(u'/') + 1);
}

// Turns a failed answer of Write or Read into the matching exception and returns for a good one,
// so callers simply go on after it.
void RaiseFor(int pStatus, const QString& pReason, const QString& pURL, const QByteArray& pBody)
{
  const QString lBody = QString::fromUtf8(pBody.left(64 * 1024));
  RaiseHTTPStatusError(pStatus, pReason + QStringLiteral(" - Request: ") + THTTPClient::RedactedUrl(pURL), &lBody);
}

} // namespace

// Moves the item to the recycle bin, or removes it for good when pPermanently is set. A null
// object is ignored.
void TSharePointStorageService::Delete(const Ref<IHierarchicalBase>& pObject, bool pPermanently)
{
  if (!pObject)
    return;
  Authenticate(false);
  const bool lFolder = pObject->IsFolder();
  TURL lURL = TURL::Create(WithoutPrefix(pObject->GetFullPath()));
  lURL.Params.clear();
  while (lURL.Path.size() > 1 && lURL.Path.endsWith(u'/'))
    lURL.Path.chop(1);
  // The server's root is left alone without an error, so an address that lost its path cannot
  // delete a whole site.
  if (lURL.Path.isEmpty() || lURL.Path == u"/")
    return;
  // The web is looked up from a folder's address: the item itself when it is a folder, otherwise
  // the folder that holds the file.
  const QString lRequest = RestBaseOf(lFolder ? lURL : ParentOf(lURL)) +
                           GetServerRelativeReference(lURL.Path, lFolder) +
                           (pPermanently ? QString() : QStringLiteral("/recycle()"));
  TWrite lWrite;
  // The request is a POST, and X-HTTP-Method makes the server treat it as a DELETE. "IF-MATCH: *"
  // accepts whatever version the item has now.
  lWrite.Headers = {{"IF-MATCH", "*"}, {"X-HTTP-Method", "DELETE"}};
  const TAnswer lAnswer = Write(lRequest, lWrite);
  RaiseFor(lAnswer.Status, lAnswer.Reason, lRequest, {});
}

// Copies by reading the whole file into memory and uploading it again, so its size is bound by the
// read limit. An existing target file gets the new content, as with any upload here. Time stamps
// are not carried over. Source and target have to share host and port.
void TSharePointStorageService::CopyFile(const QString& pSource, const QString& pDestination)
{
  TURL lSource = TURL::Create(WithoutPrefix(pSource));
  TURL lTarget = TURL::Create(WithoutPrefix(pDestination));
  lSource.Params.clear();
  lTarget.Params.clear();
  if (lSource.Host != lTarget.Host || lSource.Port != lTarget.Port)
    throw EOSError(ResStr("Moving files between different hosts is not yet possible. Please create a local copy of "
                          "the data first."),
                   0);
  Authenticate(false);
  const QString lGet =
      RestBaseOf(ParentOf(lSource)) + GetServerRelativeReference(lSource.Path, false) + QStringLiteral("/$value");
  const QByteArray lContent = SendRequest(lGet, false, TFile::cReadAllBytesLimit);
  UploadContent(lContent, ParentOf(lTarget), LastSegment(lTarget.Path));
}

namespace {

// An item's address as the tree gives it: without the prefix, parameters and trailing "/".
TURL ItemURL(const QString& pAddress)
{
  TURL lURL = TURL::Create(TSharePointStorageService::WithoutPrefix(pAddress));
  lURL.Params.clear();
  while (lURL.Path.size() > 1 && lURL.Path.endsWith(u'/'))
    lURL.Path.chop(1);
  return lURL;
}

// A server-relative path inside a quoted literal of a call: quotes doubled, percent-encoded
// ("&" and "+" too), one trailing "/" removed.
QString EncodedPath(QString pPath)
{
  // Quotes are doubled before the encoding, as in GetServerRelativeReference, so that both forms
  // name the same item.
  pPath.replace(u'\'', QStringLiteral("''"));
  QString lEncoded = TURL::EncodePath(pPath, QStringLiteral("&+"));
  if (lEncoded.endsWith(u'/'))
    lEncoded.chop(1);
  return lEncoded;
}

// A JSON string whose every character below 32 and above 127 is a \u escape (the bodies are
// plain ASCII).
QByteArray JsonString(const QString& pText)
{
  QByteArray lOut = "\"";
  for (const QChar lChar : pText) {
    const char16_t lCode = lChar.unicode();
    if (lCode == u'"' || lCode == u'\\') {
      lOut += '\\';
      lOut += char(lCode);
    } else if (lCode < 32 || lCode > 127) {
      lOut += "\\u" + QByteArray::number(lCode, 16).rightJustified(4, '0');
    } else {
      lOut += char(lCode);
    }
  }
  return lOut + '"';
}

// Checks a single name, not a path, with the same rule that renaming uses.
void RequireItemName(const QString& pName)
{
  if (!RenameTargetNameError(pName).isEmpty())
    throw EOSError::CreateFromCodeWithInfo(ERROR_INVALID_NAME, pName);
}

// The text of the attribute pAttribute of the first element named pLocalName; empty when
// there is none.
QString FirstAttribute(const QByteArray& pXml, const QString& pLocalName, const QString& pAttribute)
{
  QXmlStreamReader lReader(pXml);
  while (!lReader.atEnd()) {
    if (lReader.readNext() == QXmlStreamReader::StartElement && lReader.name() == pLocalName)
      return lReader.attributes().value(pAttribute).toString();
  }
  return QString();
}

} // namespace

// The counterpart of Write for a GET whose body goes to pWrite's ResponseWriter. The -1 leaves the
// response limit at its default, as the writer counts the bytes itself. The renewal and single
// repetition are the same, and BeforeSend runs again for the second attempt.
TSharePointStorageService::TAnswer TSharePointStorageService::Read(const QString& pURL, const TWrite& pWrite)
{
  const auto lOnce = [&] {
    {
      std::lock_guard lGuard(fCredentialLock);
      if (fRejected)
        throw EOSError::CreateFromCodeWithInfo(ERROR_NOT_AUTHENTICATED, ShownAddress(GetBaseURL()));
    }
    return ExecuteRequest(UseParameterAlias(pURL), false, Credentials(pURL), -1, &pWrite);
  };
  const uint64_t lGeneration = SignInGeneration();
  TAnswer lAnswer = lOnce();
  if (lAnswer.Status == 401 && GetAuthenticationState() == TAuthenticationState::Authenticated &&
      RenewSignIn(lGeneration))
    lAnswer = lOnce();
  return lAnswer;
}

// Writes one file to a new local file and never replaces an existing one. The bytes go straight to
// disk as they arrive, and after any failure the file made here is removed again. Folders are
// refused.
void TSharePointStorageService::Download(const Ref<IHierarchicalBase>& pObject, const QString& pLocalPath)
{
  if (!pObject)
    throw EInvalidArgumentValue(QStringLiteral("pObject"));
  if (pObject->IsFolder())
    throw EOSError::CreateFromCodeWithInfo(ERROR_NOT_SUPPORTED, ShownAddress(pObject->GetFullPath()));
  Authenticate(false);
  const TURL lURL = ItemURL(pObject->GetFullPath());
  const QString lRequest =
      RestBaseOf(ParentOf(lURL)) + GetServerRelativeReference(lURL.Path, false) + QStringLiteral("/$value");
  const QString lName = TPath::ExtractFileName(pLocalPath);
  // The local name is checked before any folder is created, so a bad name leaves nothing behind.
  if (!RenameTargetNameError(lName).isEmpty())
    throw EOSError::CreateFromCodeWithInfo(ERROR_INVALID_NAME, pLocalPath);
  const QString lFolder = TPath::GetParentFolder(pLocalPath);
  TFile::ForceDirectories(lFolder);
  // The new file in its folder, both opened without following a link; a name that is taken
  // (by a link too) is never written through.
  TDescriptor lDir(::open(EncodeFileName(lFolder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (lDir.Get() < 0)
    throw EOSError::CreateFromCodeWithInfo(WindowsErrorFromErrno(errno), lFolder);
  const QByteArray lLeaf = EncodeFileName(lName);
  TDescriptor lFile(
      ::openat(lDir.Get(), lLeaf.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0644));
  if (lFile.Get() < 0) {
    // Kept at once, because calls made while the exception is built may change errno.
    const int lErrno = errno;
    throw EOSError::CreateFromCodeWithInfo(lErrno == EEXIST ? ERROR_ALREADY_EXISTS : WindowsErrorFromErrno(lErrno),
                                           pLocalPath);
  }
  // Device and inode identify the file made here; lRemove compares them before it deletes by name.
  struct stat lMade = {};
  ::fstat(lFile.Get(), &lMade);
  const auto lRemove = [&] {
    // Only the file made here: the name may have been taken over meanwhile.
    struct stat lNow = {};
    if (::fstatat(lDir.Get(), lLeaf.constData(), &lNow, AT_SYMLINK_NOFOLLOW) == 0 && lNow.st_dev == lMade.st_dev &&
        lNow.st_ino == lMade.st_ino)
      ::unlinkat(lDir.Get(), lLeaf.constData(), 0);
  };
  const qint64 lMax = MaxDownloadSize();
  qint64 lWritten = 0;
  bool lTooLarge = false;
  int lWriteErrno = 0;
  TWrite lRead;
  // ExecuteRequest calls this ahead of each attempt. Counters, flags and file position therefore
  // belong to the last attempt alone when Read returns, and bytes of a broken-off one do not stay
  // at the front of the file.
  lRead.BeforeSend = [&] {
    // A repetition starts the file afresh.
    lWritten = 0;
    lTooLarge = false;
    lWriteErrno = 0;
    if (::ftruncate(lFile.Get(), 0) != 0 || ::lseek(lFile.Get(), 0, SEEK_SET) != 0)
      lWriteErrno = errno;
  };
  lRead.ResponseWriter = [&](const char* pData, qint64 pSize) {
    if (lWriteErrno != 0)
      return false;
    // Checked before writing, so the file on disk does not grow beyond the limit. A file of
    // exactly lMax bytes still passes.
    if (lWritten + pSize > lMax) {
      lTooLarge = true;
      return false;
    }
    // write() may take fewer bytes than offered, so the rest is offered again; an interrupted call
    // is simply repeated.
    while (pSize > 0) {
      const ssize_t lDone = ::write(lFile.Get(), pData, size_t(pSize));
      if (lDone < 0) {
        if (errno == EINTR)
          continue;
        lWriteErrno = errno;
        return false;
      }
      pData += lDone;
      pSize -= lDone;
      lWritten += lDone;
    }
    return true;
  };
  try {
    const TAnswer lAnswer = Read(lRequest, lRead);
    // The local reasons come before the status, because a transfer that the writer broke off says
    // nothing useful about the server.
    if (lWriteErrno != 0)
      throw EOSError::CreateFromCodeWithInfo(WindowsErrorFromErrno(lWriteErrno), pLocalPath);
    if (lTooLarge)
      throw EOSError(ResStr("The file is larger than the %1 bytes a download may write: ").arg(lMax) +
                         ShownAddress(lURL),
                     ERROR_FILE_TOO_LARGE);
    if (lAnswer.Status >= 400) {
      // The answer's body went to the file: what it says of the failure.
      QByteArray lBody(int(std::min<qint64>(lWritten, THTTPRequest::cMaxErrorBodySize)), Qt::Uninitialized);
      const ssize_t lGot = ::pread(lFile.Get(), lBody.data(), size_t(lBody.size()), 0);
      lBody.truncate(lGot < 0 ? 0 : int(lGot));
      RaiseFor(lAnswer.Status, lAnswer.Reason, lRequest, lBody);
    }
    // Closing is checked as well, since some file systems report a failed write only then.
    if (lFile.Close() != 0)
      throw EOSError::CreateFromCodeWithInfo(WindowsErrorFromErrno(errno), pLocalPath);
  } catch (...) {
    lFile.Close();
    lRemove();
    throw;
  }
}

// The folder's times, or empty ones when they cannot be had; only a cancel is passed on as an
// exception. pMissing, when given, tells a folder that does not exist from other failures, and
// Upload uses it to decide whether to create the folder.
TFileTimeStamps TSharePointStorageService::TryGetFolderTimeStamps(const TURL& pFolder, bool* pMissing)
{
  if (pMissing)
    *pMissing = false;
  try {
    const QString lRequest = RestBaseOf(pFolder) + GetServerRelativeReference(pFolder.Path, true) +
                             QStringLiteral("?$select=TimeCreated,TimeLastModified");
    const TSharePointFeed lFeed = TSharePointAnswer::ParseFeed(GetRequest(lRequest), ShownAddress(AddressOf(pFolder)));
    if (lFeed.Entries.isEmpty())
      return TFileTimeStamps::Empty();
    // The server gives a changed and a created time; the changed one fills both of the first two
    // values.
    const TSharePointEntry& lEntry = lFeed.Entries.first();
    const TQivFileTime lChanged = TSharepointEnumerator::ParseDate(lEntry.Value(QStringLiteral("TimeLastModified")));
    return TFileTimeStamps::Create(lChanged, lChanged,
                                   TSharepointEnumerator::ParseDate(lEntry.Value(QStringLiteral("TimeCreated"))));
  } catch (const EOSError& lError) {
    if (lError.ErrorCode == ERROR_OPERATION_ABORTED)
      throw;
    if (pMissing)
      *pMissing = lError.ErrorCode == ERROR_FILE_NOT_FOUND || lError.ErrorCode == ERROR_PATH_NOT_FOUND;
    TDebug::Log(QStringLiteral("TSharePointStorageService.TryGetFolderTimeStamps: ") + lError.Message());
    return TFileTimeStamps::Empty();
  }
}

// For times that are nice to have: a failure is logged and the work goes on, but a cancel still
// stops it.
void TSharePointStorageService::TrySetTimeStamps(const TURL& pItem, const TFileTimeStamps& pTimeStamps, bool pIsFolder)
{
  try {
    SetTimeStamps(pItem, pTimeStamps, pIsFolder);
  } catch (const EOSError& lError) {
    if (lError.ErrorCode == ERROR_OPERATION_ABORTED)
      throw;
    TDebug::Log(QStringLiteral("TSharePointStorageService.TrySetTimeStamps: ") + lError.Message());
  }
}

// Creates a folder below pBasePath. With a local template folder the new one takes over its times,
// and the base folder gets back the times it had before; with an empty template no times are read
// or set.
void TSharePointStorageService::CreateFolder(const QString& pBasePath, const QString& pRelativePath,
                                             const QString& pTemplateFolder)
{
  const QStringList lNames = pRelativePath.split(u'/', Qt::SkipEmptyParts);
  if (lNames.isEmpty())
    throw EOSError::CreateFromCodeWithInfo(ERROR_INVALID_NAME, pRelativePath);
  // All names are checked before the first request, so a bad one in "a/b/c" does not leave part of
  // the path behind.
  for (const QString& lName : lNames)
    RequireItemName(lName);
  Authenticate(false);
  const TURL lBase = ItemURL(pBasePath);
  // The base folder's times before the new folder changes them, to give them back after.
  const TFileTimeStamps lBaseStamps =
      pTemplateFolder.isEmpty() ? TFileTimeStamps::Empty() : TryGetFolderTimeStamps(lBase);
  // Creating a folder is a POST to the web's folder collection; the body names the full
  // server-relative path.
  const QString lRequest = IncludeSlash(GetWebFullURL(lBase)) + QStringLiteral("_api/Web/folders");
  TWrite lWrite;
  lWrite.Headers = {{"Content-Type", "application/json;odata=verbose"}};
  lWrite.Body = "{\"__metadata\":{\"type\":\"SP.Folder\"},\"ServerRelativeUrl\":" +
                JsonString(IncludeSlash(lBase.Path) + lNames.join(u'/')) + '}';
  const TAnswer lAnswer = Write(lRequest, lWrite);
  RaiseFor(lAnswer.Status, lAnswer.Reason, lRequest, lAnswer.Body);
  if (pTemplateFolder.isEmpty())
    return;
  TURL lMade = lBase;
  lMade.Path = IncludeSlash(lBase.Path) + lNames.join(u'/');
  // Failing to set the new folder's own times is an error, whereas the base folder's times are
  // only tried.
  SetTimeStamps(lMade, TFile::TryGetTimeStamps(pTemplateFolder), true);
  // A library's own folder is no list item and keeps what the server gives it.
  if (lBaseStamps.HasAny())
    TrySetTimeStamps(lBase, lBaseStamps, true);
}

void TSharePointStorageService::CreateFolderPath(const TURL& pFolder)
{
  CreateFolderPath(pFolder, QString());
}

// Creates a folder and whatever is missing above it. For "/a/b/c" with local "/x/y", where "/a/b"
// is missing: the first try fails, then "/a/b" is made with the times of "/x", then "/a/b/c" with
// those of "/y" inside it. The recursion goes up one level at a time and stops at the root, where
// the error is passed on.
void TSharePointStorageService::CreateFolderPath(const TURL& pFolder, const QString& pLocalFolder)
{
  const TURL lParent = ParentOf(pFolder);
  const QString lName = LastSegment(pFolder.Path);
  QString lLocal = pLocalFolder;
  // A trailing "/" would make the local parent the same folder again and shift the times by one
  // level.
  while (lLocal.size() > 1 && lLocal.endsWith(u'/'))
    lLocal.chop(1);
  try {
    CreateFolder(AddressOf(lParent), lName, lLocal);
  } catch (const EOSError& lError) {
    // The parent is not there either: it first (up to the server's root), with the times of
    // the local folder's parent.
    if (lError.ErrorCode != ERROR_FILE_NOT_FOUND || lParent.Path.size() <= 1 || lParent.Path == pFolder.Path)
      throw;
    const qsizetype lSlash = lLocal.lastIndexOf(u'/');
    // Where the local path has no parent left, as with "/x", an empty text is passed and the
    // remote folder keeps the server's times.
    CreateFolderPath(lParent, lSlash > 0 ? lLocal.left(lSlash) : QString());
    CreateFolder(AddressOf(lParent), lName, lLocal);
  }
}

// Moves within one server, so nothing is downloaded. Only the target's path is sent, which is why
// host and port have to be equal.
void TSharePointStorageService::MoveItem(const QString& pSource, const QString& pDestination, bool pIsFolder)
{
  const TURL lSource = ItemURL(pSource);
  const TURL lTarget = ItemURL(pDestination);
  if (lSource.Host != lTarget.Host || lSource.Port != lTarget.Port)
    throw EOSError(ResStr("Moving files between different hosts is not yet possible. Please create a local copy of "
                          "the data first."),
                   0);
  Authenticate(false);
  const QString lItem =
      RestBaseOf(pIsFolder ? lSource : ParentOf(lSource)) + GetServerRelativeReference(lSource.Path, pIsFolder);
  (void)PostRequest(lItem + QStringLiteral("/MoveTo(newurl='") + EncodedPath(lTarget.Path) + QStringLiteral("')"));
}

// Renames on the server first and then in the shown object, so a failure leaves the old name in
// view. An unchanged name does nothing.
void TSharePointStorageService::Rename(const Ref<IHierarchicalBase>& pObject, const QString& pNewName)
{
  if (!pObject)
    throw EInvalidArgumentValue(QStringLiteral("pObject"));
  if (pObject->GetObjectName() == pNewName)
    return;
  RequireItemName(pNewName);
  Authenticate(false);
  const bool lFolder = pObject->IsFolder();
  const TURL lURL = ItemURL(pObject->GetFullPath());
  const QString lItem = RestBaseOf(lFolder ? lURL : ParentOf(lURL)) + GetServerRelativeReference(lURL.Path, lFolder);
  try {
    // As a list item: its entity type, then a MERGE of its name.
    const QString lListItem = lItem + QStringLiteral("/ListItemAllFields");
    // The entity type differs from list to list and has to be named in the MERGE, so it is read
    // from the item's category element first.
    const QString lType = FirstAttribute(GetRequest(lListItem + QStringLiteral("?$select=category")),
                                         QStringLiteral("category"), QStringLiteral("term"));
    // This error does not reach the caller: the handler below logs it and moves the item to the
    // new name instead.
    if (lType.isEmpty())
      throw EOSError(pObject->GetObjectName() + ResStr(" can not be renamed, as it is not part of a list."), 1);
    TWrite lWrite;
    lWrite.Headers = {
        {"Content-Type", "application/json;odata=verbose"}, {"IF-MATCH", "*"}, {"X-HTTP-Method", "MERGE"}};
    // FileLeafRef is the file or folder name itself; Title is set along with it so that both
    // agree.
    lWrite.Body = "{\"__metadata\":{\"type\":" + JsonString(lType) + "},\"Title\":" + JsonString(pNewName) +
                  ",\"FileLeafRef\":" + JsonString(pNewName) + '}';
    const TAnswer lAnswer = Write(lListItem, lWrite);
    RaiseFor(lAnswer.Status, lAnswer.Reason, lListItem, lAnswer.Body);
  } catch (const EOSError& lError) {
    if (lError.ErrorCode == ERROR_OPERATION_ABORTED)
      throw;
    // Not an item of a list (or the list refused it): moved to the new name instead.
    TDebug::Log(QStringLiteral("TSharePointStorageService.Rename: ") + lError.Message());
    // Same parent, new last segment: "/a/old.txt" becomes "/a/new.txt". An error of the move does
    // reach the caller.
    TURL lTarget = ParentOf(lURL);
    lTarget.Path = IncludeSlash(lTarget.Path) + pNewName;
    MoveItem(AddressOf(lURL), AddressOf(lTarget), lFolder);
  }
  if (const Ref<IViewTypeSetter> lSetter = Supports<IViewTypeSetter>(pObject))
    lSetter->SetValue(Own(vt_Name), pNewName);
}

// Writes the created and modified times through the item's list entry; invalid times are left out,
// and with none left no request is sent.
void TSharePointStorageService::SetTimeStamps(const TURL& pItem, const TFileTimeStamps& pTimeStamps, bool pIsFolder)
{
  const auto lLocal = [](const TQivFileTime& pTime) {
    const timespec lUnix = pTime.ToUnixTime();
    // Written as local time without a zone and in whole seconds; the fraction is dropped.
    return QDateTime::fromSecsSinceEpoch(lUnix.tv_sec).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  };
  QByteArrayList lValues;
  if (pTimeStamps.Creation.IsValid())
    lValues.append("{\"FieldName\":\"Created\",\"FieldValue\":" + JsonString(lLocal(pTimeStamps.Creation)) + '}');
  if (pTimeStamps.LastChange.IsValid())
    lValues.append("{\"FieldName\":\"Modified\",\"FieldValue\":" + JsonString(lLocal(pTimeStamps.LastChange)) + '}');
  if (lValues.isEmpty())
    return;
  const TURL lItem = ItemURL(AddressOf(pItem));
  const QString lRequest = RestBaseOf(ParentOf(lItem)) + GetServerRelativeReference(lItem.Path, pIsFolder) +
                           QStringLiteral("/ListItemAllFields/ValidateUpdateListItem");
  TWrite lWrite;
  lWrite.Headers = {{"Content-Type", "application/json;odata=verbose"}};
  lWrite.Body = "{\"formValues\":[" + lValues.join(',') + "],\"bNewDocumentUpdate\":false}";
  const TAnswer lAnswer = Write(lRequest, lWrite);
  RaiseFor(lAnswer.Status, lAnswer.Reason, lRequest, lAnswer.Body);
}

// Uploads one regular file under its local name, replacing the content of a file already there.
// The file stays open for the whole upload and is read by position, so a repetition only has to
// set the offset back. The lambdas refer to local variables here, which works because UploadSource
// has finished with them when it returns.
void TSharePointStorageService::Upload(const QString& pLocalFile, const Ref<IHierarchicalBase>& pTargetFolder,
                                       bool pPreserveTimeStamps)
{
  if (!pTargetFolder)
    throw EInvalidArgumentValue(QStringLiteral("pTargetFolder"));
  Authenticate(false);
  TDebug::Log(QStringLiteral("Uploading file from: \"") + pLocalFile + QStringLiteral("\" to \"") +
              ShownAddress(pTargetFolder->GetFullPath()) + u'"');
  // A regular file, opened without following a link (O_NONBLOCK: a FIFO never blocks the
  // open; it is refused below).
  TDescriptor lFile(
      ::open(EncodeFileName(pLocalFile).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (lFile.Get() < 0)
    throw EOSError::CreateFromCodeWithInfo(WindowsErrorFromErrno(errno), pLocalFile);
  struct stat lInfo = {};
  if (::fstat(lFile.Get(), &lInfo) != 0)
    throw EOSError::CreateFromCodeWithInfo(WindowsErrorFromErrno(errno), pLocalFile);
  if (!S_ISREG(lInfo.st_mode))
    throw EOSError(ResStr("Only regular files can be uploaded: ") + pLocalFile, ERROR_ACCESS_DENIED);
  const int lFd = lFile.Get();
  qint64 lOffset = 0;
  TUploadSource lSource;
  lSource.Size = lInfo.st_size;
  lSource.Rewind = [&] { lOffset = 0; };
  lSource.Read = [&](char* pBuffer, qint64 pMaxSize) -> qint64 {
    // Bound to the size seen at the start, which the request has already announced: bytes added to
    // the file later are not sent. Returns 0 at the end and -1 for an error.
    const qint64 lWanted = std::min(pMaxSize, lSource.Size - lOffset);
    if (lWanted <= 0)
      return 0;
    for (;;) {
      const ssize_t lGot = ::pread(lFd, pBuffer, size_t(lWanted), lOffset);
      if (lGot < 0 && errno == EINTR)
        continue;
      // A file that shrank while it was sent fails the request.
      if (lGot <= 0)
        return -1;
      lOffset += lGot;
      return lGot;
    }
  };
  const TURL lFolder = ItemURL(pTargetFolder->GetFullPath());
  const QString lName = pLocalFile.mid(pLocalFile.lastIndexOf(u'/') + 1);
  // With the times kept: a folder that is not there is made with the times of the file's
  // local folder (its missing parents with those of the local parents); the folder's times
  // as they are then are given back after the upload, which changes them.
  TFileTimeStamps lFolderStamps = TFileTimeStamps::Empty();
  if (pPreserveTimeStamps) {
    bool lMissing = false;
    lFolderStamps = TryGetFolderTimeStamps(lFolder, &lMissing);
    if (lMissing) {
      const qsizetype lSlash = pLocalFile.lastIndexOf(u'/');
      CreateFolderPath(lFolder, lSlash > 0 ? pLocalFile.left(lSlash) : QString());
      // Read again after creation, since the first attempt found no folder and gave no times to
      // restore.
      lFolderStamps = TryGetFolderTimeStamps(lFolder);
    }
  }
  UploadSource(lSource, lFolder, lName);
  if (pPreserveTimeStamps) {
    TURL lFile = lFolder;
    lFile.Path = IncludeSlash(lFile.Path) + lName;
    // Has to follow the upload, which sets the file's changed time to now. The folder's times come
    // last, after the work inside it is done.
    SetTimeStamps(lFile, TFile::TryGetTimeStamps(pLocalFile), false);
    if (lFolderStamps.HasAny())
      TrySetTimeStamps(lFolder, lFolderStamps, true);
  }
}

// The same upload from memory. pContent is not copied and has to live until the call returns.
void TSharePointStorageService::UploadContent(const QByteArray& pContent, const TURL& pFolder, const QString& pFileName)
{
  qint64 lOffset = 0;
  TUploadSource lSource;
  lSource.Size = pContent.size();
  lSource.Rewind = [&] { lOffset = 0; };
  lSource.Read = [&](char* pBuffer, qint64 pMaxSize) -> qint64 {
    // The offset never passes the size, so at the end this is 0, which the reader's contract takes
    // as end of data.
    const qint64 lGot = std::min(pMaxSize, lSource.Size - lOffset);
    memcpy(pBuffer, pContent.constData() + lOffset, size_t(lGot));
    lOffset += lGot;
    return lGot;
  };
  UploadSource(lSource, pFolder, pFileName);
}

// Common path of both uploads, in two steps. First an empty file is created, which also shows
// whether the folder exists and whether the name is accepted; then the content is written in one
// request or in chunks. If the second step fails, a newly created empty file stays on the server.
void TSharePointStorageService::UploadSource(const TUploadSource& pSource, const TURL& pFolder,
                                             const QString& pFileName)
{
  if (!RenameTargetNameError(pFileName).isEmpty())
    throw EOSError(ResStr("A SharePoint file cannot have this name: ") + pFileName, ERROR_INVALID_NAME);
  TURL lFolder = pFolder;
  lFolder.Params.clear();
  while (lFolder.Path.size() > 1 && lFolder.Path.endsWith(u'/'))
    lFolder.Path.chop(1);
  const QString lBase = RestBaseOf(lFolder);
  TDebug::Log(QStringLiteral("Uploading stream to \"") + ShownAddress(lFolder) + QStringLiteral("\", Filename: \"") +
              pFileName + QStringLiteral("\", Size: ") + QString::number(pSource.Size));
  QString lName = EncodedPath(pFileName);
  // The encoding writes a path: the "/" it may put in front is no part of the name.
  if (lName.startsWith(u'/'))
    lName.remove(0, 1);
  const QString lStub = lBase + GetServerRelativeReference(lFolder.Path, true) +
                        QStringLiteral("/Files/AddStubUsingPath(decodedurl='") + lName +
                        QStringLiteral("',overwrite=false)");
  // A stub answer of 404 or a known 400 comes back as a status and steers the code below, which is
  // why this uses Write and not a call that throws.
  TAnswer lStubAnswer = Write(lStub, {});
  if (lStubAnswer.Status == 404) {
    // The folder is not there: it and its missing parents first.
    CreateFolderPath(lFolder);
    // Tried once more; if it fails again, the checks below raise the error.
    lStubAnswer = Write(lStub, {});
  }
  // A file of that name is there already: its content is replaced below.
  const bool lExists = lStubAnswer.Status == 400 &&
                       lStubAnswer.Body.contains("<m:code>-2130575257, Microsoft.SharePoint.SPException</m:code>");
  // An existing file is no failure: overwrite=false only kept the stub from touching it, and the
  // content request replaces what it holds.
  if (lStubAnswer.Status >= 400 && !lExists) {
    if (lStubAnswer.Body.contains("<m:code>-2130575245, Microsoft.SharePoint.SPException</m:code>")) {
      // The server's own message: the text of its <m:message ...> element.
      const qsizetype lOpen = lStubAnswer.Body.indexOf("<m:message");
      const qsizetype lStart = lOpen < 0 ? -1 : lStubAnswer.Body.indexOf('>', lOpen);
      const qsizetype lEnd = lStart < 0 ? -1 : lStubAnswer.Body.indexOf("</m:message>", lStart);
      const QString lMessage =
          lEnd < 0 ? QString() : QString::fromUtf8(lStubAnswer.Body.mid(lStart + 1, lEnd - lStart - 1).left(1000));
      // Raised with the server's own text and the hint about blanks, since the code alone does not
      // tell what is wrong with the name.
      RaiseHTTPStatusError(400,
                           lMessage + QStringLiteral(". ") +
                               ResStr("The filename may also not start or end with a blank character, like a space."),
                           nullptr);
    }
    RaiseFor(lStubAnswer.Status, lStubAnswer.Reason, lStub, lStubAnswer.Body);
  }
  TDebug::Log(QStringLiteral("Uploading stream: Folder path and file do exist"));
  const QString lFileRef = GetServerRelativeReference(IncludeSlash(lFolder.Path) + pFileName, false);
  // A source of exactly the limit still goes in one request.
  if (pSource.Size > cWholeUploadLimit) {
    UploadInChunks(pSource, lBase, lFileRef);
    return;
  }
  const QString lPut = lBase + lFileRef + QStringLiteral("/$value");
  TWrite lWrite;
  lWrite.Headers = {{"X-HTTP-Method", "PUT"}};
  lWrite.BodyReader = pSource.Read;
  lWrite.BodySize = pSource.Size;
  // The source is read while it is sent, so each attempt has to start at its beginning; without
  // the rewind a repetition would send only what was left.
  lWrite.BeforeSend = pSource.Rewind;
  const TAnswer lAnswer = Write(lPut, lWrite);
  if (lAnswer.Status > 399)
    TDebug::Log(QStringLiteral("Upload failed with code %1: ").arg(lAnswer.Status) + lAnswer.Reason);
  RaiseFor(lAnswer.Status, lAnswer.Reason, lPut, {});
}

// Sends a large source as one upload session: startupload with the first chunk, continueupload for
// each further full one, finishupload for the rest. With 2.5 chunks of data these carry 1, 1 and
// 0.5 chunks; with exactly 2 the last request is empty but still needed, as it completes the file.
void TSharePointStorageService::UploadInChunks(const TUploadSource& pSource, const QString& pBase,
                                               const QString& pFileRef)
{
  const uint64_t lEpoch = CancelEpoch();
  const QString lId = QUuid::createUuid().toString(QUuid::WithoutBraces);
  const QString lRef = pBase + pFileRef;
  // One buffer for every chunk.
  QByteArray lChunk(int(cUploadChunkSize), Qt::Uninitialized);
  pSource.Rewind();
  const auto lReadChunk = [&] {
    qint64 lGot = 0;
    // Read may return less than asked, so it is called until the chunk is full or the source ends.
    // A short chunk therefore always means the end, and the loop below relies on that.
    while (lGot < cUploadChunkSize) {
      const qint64 lRead = pSource.Read(lChunk.data() + lGot, cUploadChunkSize - lGot);
      if (lRead < 0)
        throw EOSError(ResStr("The file changed while it was uploaded: ") + ShownAddress(lRef), ERROR_INVALID_DATA);
      if (lRead == 0)
        break;
      lGot += lRead;
    }
    return lGot;
  };
  const auto lPost = [&](const QString& pURL, qint64 pSize) {
    TWrite lWrite;
    // The bytes are referenced, not copied, so lChunk may be filled again only after Write has
    // returned, its repetitions included.
    lWrite.Body = QByteArray::fromRawData(lChunk.constData(), int(pSize));
    const TAnswer lAnswer = Write(pURL, lWrite);
    if (lAnswer.Status > 399) {
      TDebug::Log(QStringLiteral("Upload failed with code %1: ").arg(lAnswer.Status) + lAnswer.Reason +
                  QStringLiteral(" - ") + QString::fromUtf8(lAnswer.Body.left(1000)));
      RaiseFor(lAnswer.Status, lAnswer.Reason, pURL, {});
    }
    return lAnswer.Body;
  };
  // The offset the server has taken so far, from its StartUpload or ContinueUpload answer.
  const auto lOffsetOf = [](const QByteArray& pBody) {
    static const QRegularExpression cOffset(QStringLiteral("\\>(\\d+)\\<\\/d\\:.*Upload>"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch lMatch = cOffset.match(QString::fromUtf8(pBody));
    bool lNumber = false;
    // Stays unset both when nothing matches and when the number does not fit 64 bits, so both end
    // in the same error instead of an offset of 0.
    const qint64 lOffset = lMatch.hasMatch() ? lMatch.captured(1).toLongLong(&lNumber) : 0;
    if (!lNumber)
      throw EConvertError(ResStr("The server's answer to an upload chunk holds no offset."));
    return lOffset;
  };
  const QString lSession = QStringLiteral("(uploadId=guid'") + lId + u'\'';
  // Any failure inside, a cancel too, ends the session on the server. That request still gets
  // through after a cancel, because ExecuteRequest reads the cancel counter anew when it starts.
  try {
    qint64 lSize = lReadChunk();
    TDebug::Log(QStringLiteral("Uploading first chunk. Size: ") + QString::number(lSize));
    qint64 lOffset = lOffsetOf(lPost(lRef + QStringLiteral("/startupload") + lSession + u')', lSize));
    qint64 lSent = lSize;
    if (fChunkSent)
      fChunkSent(lSent);
    lSize = lReadChunk();
    // A full chunk may have more behind it and is sent as a middle one; the first short one leaves
    // the loop and becomes the final chunk.
    while (lSize == cUploadChunkSize) {
      // Each Write watches only for cancels that come after its own start, so one that falls
      // between two chunks is noticed here.
      RaiseWhenCancelled(lEpoch);
      TDebug::Log(QStringLiteral("Uploading next chunk. Size: ") + QString::number(lSize));
      // The offset comes from the server's previous answer and not from lSent, so each chunk
      // continues where the server says it stands.
      lOffset = lOffsetOf(lPost(lRef + QStringLiteral("/continueupload") + lSession + QStringLiteral(",fileOffset=") +
                                    QString::number(lOffset) + u')',
                                lSize));
      lSent += lSize;
      if (fChunkSent)
        fChunkSent(lSent);
      lSize = lReadChunk();
    }
    RaiseWhenCancelled(lEpoch);
    // Compared before the finishing request, so a source that ended early cancels the session and
    // does not become a complete-looking file.
    if (lSent + lSize != pSource.Size)
      throw EOSError(ResStr("The file changed while it was uploaded: ") + ShownAddress(lRef), ERROR_INVALID_DATA);
    TDebug::Log(QStringLiteral("Uploading final chunk. Size: ") + QString::number(lSize));
    (void)lPost(lRef + QStringLiteral("/finishupload") + lSession + QStringLiteral(",fileOffset=") +
                    QString::number(lOffset) + u')',
                lSize);
  } catch (const Exception&) {
    // The server drops what it took of the session; then the first error passes (a failure
    // of the cancel itself passes instead).
    (void)Write(lRef + QStringLiteral("/cancelupload") + lSession + u')', {});
    throw;
  }
}
