#include "core/net/Qiv.Telemetry.h"

#include "core/containers/Qiv.Generics.Lists.h"
#include "core/files/Qiv.Product.h"
#include "core/logging/Qiv.CommandLineParser.h"
#include "core/logging/Qiv.Debug.h"
#include "core/net/Qiv.Net.HTTP.Client.h"
#include "core/threading/ThreadPool.h"
#include "core/time/Qiv.DateUtils.h"
#include "platform/Platform.Accounts.h"
#include "platform/Platform.Network.h"

#include <QDateTime>
#include <QSysInfo>
#include <QTimeZone>
#include <QUrl>
#include <QUuid>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace {

using TEventList = Ref<IConcurrentList<TTelemetryEvent>>;

constexpr int cSendWorkers = 4;

// The process-wide state. Created once and never destroyed: a worker the pool abandoned at
// the end may still come back to it while the process's globals go.
struct TTelemetryState
{
  std::atomic<bool> SendAnonymousUserStatistics{false};
  std::atomic<bool> Suppressed{false};
  std::atomic<bool> FirstReportDue{true};

  std::mutex IdentifierLock;
  QUuid UserID;                                        // guarded by IdentifierLock
  TUserIDState UserIDState = TUserIDState::Unassigned; // guarded by IdentifierLock

  // The list reference: read under the shared lock, swapped under the exclusive one.
  TSlimReaderWriterLock ListLock;
  TEventList Events = TConcurrentList<TTelemetryEvent>::CreateList(nullptr, 0);
  // Taken without waiting by the metadata's sender: a second one skips.
  TSlimReaderWriterLock MetadataLock;

  // The workers of the sends and the count of the sends of that pool not ended yet, which
  // the hand-offs wait on; a new pool starts a new count (sends the old one dropped never
  // end, those it abandoned end later).
  std::mutex PoolLock;
  Ref<TWorkerThreadPoolRefCounted> Pool;                        // guarded by PoolLock
  std::shared_ptr<int> RunningSends = std::make_shared<int>(0); // guarded by PoolLock
  std::condition_variable SendEnded;
  // Set when the program ends: a send still running gives up at the next look.
  std::shared_ptr<std::atomic<bool>> Cancel = std::make_shared<std::atomic<bool>>(false); // guarded by PoolLock
};

TTelemetryState& State()
{
  static TTelemetryState* const sState = new TTelemetryState();
  return *sState;
}

TEventList CurrentList()
{
  TTelemetryState& lState = State();
  TReadLockGuard lGuard(lState.ListLock);
  return lState.Events;
}

QString IdentifierText(const QUuid& pID)
{
  return pID.toString(QUuid::Id128).toUpper();
}

// The identifier of the bodies, made first when none is assigned.
QUuid EnsureUserID()
{
  TTelemetryState& lState = State();
  std::lock_guard lGuard(lState.IdentifierLock);
  if (lState.UserID.isNull() || lState.UserIDState == TUserIDState::Unassigned) {
    lState.UserID = QUuid::createUuid();
    lState.UserIDState = TUserIDState::Created;
  }
  return lState.UserID;
}

QByteArray ProductName()
{
  try {
    return TTelemetry::JSONString(TProductInfo::MatomoShortName());
  } catch (const EInvalidOperation&) {
    return TTelemetry::JSONString(QString::fromLatin1(TProductInfo::cShortName));
  }
}

QString MajorMinor()
{
  const QStringList lParts = TProductInfo::Version().ToString().section(QLatin1Char(' '), 0, 0).split(QLatin1Char('.'));
  return lParts.value(0, QStringLiteral("0")) + QLatin1Char('.') + lParts.value(1, QStringLiteral("0"));
}

// The names that must not leave the machine: the login name (the account's and $USER) and
// the host name, each of at least two characters (a single letter is in every word).
QStringList PrivateNames()
{
  QStringList lNames;
  for (const QString& lName :
       {UserNameOf(getuid()), qEnvironmentVariable("USER"), qEnvironmentVariable("LOGNAME"),
        QSysInfo::machineHostName(), QSysInfo::machineHostName().section(QLatin1Char('.'), 0, 0)}) {
    if (lName.size() >= 2 && !lNames.contains(lName, Qt::CaseInsensitive))
      lNames.append(lName);
  }
  return lNames;
}

// Hands pSend to a worker of the telemetry's pool, counted until it ends.
void QueueSend(std::function<void(const std::atomic<bool>&)> pSend)
{
  TTelemetryState& lState = State();
  std::shared_ptr<std::atomic<bool>> lCancel;
  std::shared_ptr<int> lRunning;
  Ref<TWorkerThreadPoolRefCounted> lPool;
  {
    std::lock_guard lGuard(lState.PoolLock);
    if (!lState.Pool) {
      lState.Pool = Make<TWorkerThreadPoolRefCounted>();
      // A few workers, started without regard to the processor's load: a send mostly waits
      // on its peer. Sends beyond them wait in the queue (dropped at the end).
      lState.Pool->SetMaxRunningThreads(cSendWorkers);
      lState.Pool->SetMinWorkerThreads(cSendWorkers);
      // The bound of the hand-off at the end: a worker still in a send then is abandoned.
      lState.Pool->SetMaxTimeUntilHardTerminate(TTelemetry::cHandOffMs);
    }
    lPool = lState.Pool;
    lCancel = lState.Cancel;
    lRunning = lState.RunningSends;
    ++*lRunning;
  }
  const auto lEnded = [lRunning] {
    TTelemetryState& lEndState = State();
    {
      std::lock_guard lGuard(lEndState.PoolLock);
      --*lRunning;
    }
    lEndState.SendEnded.notify_all();
  };
  Ref<TAsyncProcedure> lItem = TAsyncProcedure::CreateNoAdd([pSend, lCancel, lEnded] {
    try {
      pSend(*lCancel);
    } catch (...) {
      lEnded();
      throw;
    }
    lEnded();
  });
  lItem->SetFireOnWorkDoneSynchronized(false);
  try {
    lPool->AddWorkItem(lItem);
  } catch (...) {
    lEnded();
    throw;
  }
}

// Waits at most cHandOffMs for the sends not ended yet.
void WaitForSends()
{
  TTelemetryState& lState = State();
  std::unique_lock lGuard(lState.PoolLock);
  const std::shared_ptr<int> lRunning = lState.RunningSends;
  lState.SendEnded.wait_for(lGuard, std::chrono::milliseconds(TTelemetry::cHandOffMs),
                            [&lRunning] { return *lRunning == 0; });
}

// One POST of pBody. A network error is logged and swallowed: the body is lost.
bool Post(const QString& pPath, const QByteArray& pBody, const std::atomic<bool>& pCancel, int& pStatus)
{
  THTTPRequest lRequest;
  lRequest.Method = QByteArrayLiteral("POST");
  // The base address is the setting's. Plain http only to 127.0.0.1 (the tests' peer),
  // every other address https: what the service receives never crosses a network
  // unencrypted.
  QString lBase = TNetSettings::Current()->TelemetryBaseUrl;
  while (lBase.endsWith(QLatin1Char('/')))
    lBase.chop(1);
  if (!TTelemetry::IsAllowedServiceAddress(lBase)) {
    TDebug::Log(QStringLiteral("Telemetry: refused the service address ") + THTTPClient::RedactedUrl(lBase));
    return false;
  }
  lRequest.Url = lBase + pPath;
  lRequest.Headers.Set(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json"));
  lRequest.Body = pBody;
  lRequest.CancelFlag = &pCancel;
  lRequest.MaxResponseSize = 64 * 1024;
  try {
    pStatus = THTTPClient::Execute(lRequest).Status;
    return true;
  } catch (const EHTTPError& lError) {
    TDebug::LogException(QStringLiteral("Telemetry: ") + pPath, &lError);
    return false;
  }
}

void ReportNewUserID()
{
  TTelemetryState& lState = State();
  if (!lState.SendAnonymousUserStatistics.load())
    return;
  const TUserIDState lIDState = TTelemetry::UserIDState();
  if (lIDState == TUserIDState::Unassigned)
    EnsureUserID();
  else if (lIDState == TUserIDState::Completed)
    return; // the service knows this installation
  const QByteArray lBody = TTelemetry::MetadataBody();
  QueueSend([lBody](const std::atomic<bool>& pCancel) {
    TTelemetryState& lSendState = State();
    if (!lSendState.MetadataLock.TryBeginWrite())
      return; // another send of the metadata runs
    int lStatus = 0;
    try {
      if (Post(QStringLiteral("/metadata/"), lBody, pCancel, lStatus) && lStatus == 200)
        TTelemetry::SetUserIDState(TUserIDState::Completed);
    } catch (...) {
      lSendState.MetadataLock.EndWrite();
      throw;
    }
    lSendState.MetadataLock.EndWrite();
  });
}

// Sends the cached events; pHandOff waits for the send at most cHandOffMs.
void ReportCachedEvents(bool pHandOff)
{
  TTelemetryState& lState = State();
  if (!lState.SendAnonymousUserStatistics.load())
    return;
  if (CurrentList()->GetCount() == 0)
    return;
  TEventList lTaken = TConcurrentList<TTelemetryEvent>::CreateList(nullptr, 0);
  {
    TWriteLockGuard lGuard(lState.ListLock);
    std::swap(lTaken, lState.Events);
  }
  ReportNewUserID();
  const QByteArray lBody = TTelemetry::EventsBody(lTaken->ToArray());
  QueueSend([lBody](const std::atomic<bool>& pCancel) {
    int lStatus = 0;
    Post(QStringLiteral("/events/"), lBody, pCancel, lStatus);
  });
  if (pHandOff)
    WaitForSends();
}

} // namespace

// ---- bodies -----------------------------------------------------------------------------

QByteArray TTelemetry::JSONString(const QString& pText)
{
  QByteArray lResult;
  lResult.reserve(pText.size() + 2);
  lResult.append('"');
  for (const QChar lChar : pText) {
    const char16_t lCode = lChar.unicode();
    if (lCode == u'"')
      lResult.append("\\\"");
    else if (lCode == u'\\')
      lResult.append("\\\\");
    else if (lCode < 32 || lCode > 127)
      lResult.append("\\u").append(QByteArray::number(lCode, 16).rightJustified(4, '0'));
    else
      lResult.append(static_cast<char>(lCode));
  }
  lResult.append('"');
  return lResult;
}

QByteArray TTelemetryEvent::ToJSONObject() const
{
  return QByteArrayLiteral("{\"Time\":") +
         TTelemetry::JSONString(TDateUtils::DateTimeToString(Timestamp, dfDateTimeISO, true)) +
         QByteArrayLiteral(",\"EventName\":") + TTelemetry::JSONString(EventName) + QByteArrayLiteral(",\"Value\":") +
         QByteArray::number(Value) + '}';
}

QByteArray TTelemetry::EventsBody(const QList<TTelemetryEvent>& pEvents)
{
  QByteArray lBody = QByteArrayLiteral("{\"ID\":") + JSONString(IdentifierText(EnsureUserID())) +
                     QByteArrayLiteral(",\"Product\":") + ProductName() + QByteArrayLiteral(",\"Version\":") +
                     JSONString(MajorMinor()) + QByteArrayLiteral(",\"Events\":[");
  for (qsizetype i = 0; i < pEvents.size(); ++i) {
    if (i > 0)
      lBody.append(',');
    lBody.append(pEvents[i].ToJSONObject());
  }
  return lBody.append("]}");
}

QByteArray TTelemetry::MetadataBody()
{
  // The zone's abbreviation only: its identifier may name a place the user chose.
  QString lZone = QTimeZone::systemTimeZone().abbreviation(QDateTime::currentDateTime());
  lZone.removeIf([](QChar pChar) {
    return !(pChar.unicode() < 128 && (pChar.isLetterOrNumber() || pChar == u'+' || pChar == u'-'));
  });
  return QByteArrayLiteral("{\"ID\":") + JSONString(IdentifierText(EnsureUserID())) +
         QByteArrayLiteral(",\"Product\":") + ProductName() + QByteArrayLiteral(",\"IsPartOfDomain\":") +
         (IsPartOfDomain() ? "1" : "0") + QByteArrayLiteral(",\"IsWindowsServer\":0,\"TimeZone\":") +
         JSONString(lZone.left(16)) + '}';
}

QString TTelemetry::ScrubbedEventName(const QString& pName)
{
  QString lName = pName;
  lName.removeIf(
      [](QChar pChar) { return !(pChar.isLetterOrNumber() || pChar == u'_' || pChar == u'-' || pChar == u'.'); });
  // Cut out until none is left: a cut may join two halves into the name again.
  const QStringList lPrivate = PrivateNames();
  for (bool lCut = true; lCut;) {
    lCut = false;
    for (const QString& lPrivateName : lPrivate) {
      if (lName.contains(lPrivateName, Qt::CaseInsensitive)) {
        lName.remove(lPrivateName, Qt::CaseInsensitive);
        lCut = true;
      }
    }
  }
  return lName.left(cMaxEventNameLength);
}

bool TTelemetry::IsAllowedServiceAddress(const QString& pBaseUrl)
{
  const QUrl lAddress(pBaseUrl, QUrl::StrictMode);
  if (!lAddress.isValid() || lAddress.host().isEmpty() || !lAddress.userInfo().isEmpty())
    return false;
  const QString lScheme = lAddress.scheme().toLower();
  return lScheme == QLatin1String("https") ||
         (lScheme == QLatin1String("http") && lAddress.host() == QLatin1String("127.0.0.1"));
}

// ---- events -----------------------------------------------------------------------------

void TTelemetry::TrackEvent(const QString& pName, int32_t pValue)
{
  TTelemetryState& lState = State();
  if (!lState.SendAnonymousUserStatistics.load() || lState.Suppressed.load())
    return;
  const QString lName = ScrubbedEventName(pName);
  if (lName.isEmpty())
    return;
  // Added under the shared lock: once a flush has swapped the list out, nobody adds to it.
  TEventList lList;
  {
    TReadLockGuard lGuard(lState.ListLock);
    lList = lState.Events;
    lList->Add(TTelemetryEvent{lName, pValue, Now()});
  }
  if (lState.FirstReportDue.load() || lList->GetCount() >= cFlushCount)
    ReportCachedEvents(false);
  lState.FirstReportDue.store(false);
}

void TTelemetry::FlushEvents(bool pSynchronous)
{
  ReportCachedEvents(pSynchronous);
}

int TTelemetry::PendingEventCount()
{
  return CurrentList()->GetCount();
}

// ---- switches and identifier ------------------------------------------------------------

bool TTelemetry::SendAnonymousUserStatistics() noexcept
{
  return State().SendAnonymousUserStatistics.load();
}

void TTelemetry::SetSendAnonymousUserStatistics(bool pValue) noexcept
{
  State().SendAnonymousUserStatistics.store(pValue);
}

bool TTelemetry::SuppressedByCommandLine(const QStringList& pCommandLine)
{
  for (const char* lSwitch : {"INSTALL", "UNINSTALL", "REGISTERPACKAGE", "UNREGISTERPACKAGE", "REMOVECONTEXTMENU"})
    if (TQivCommandLineParser::FindSwitch(QString::fromLatin1(lSwitch), pCommandLine))
      return true;
  return false;
}

void TTelemetry::SetSuppressed(bool pValue) noexcept
{
  State().Suppressed.store(pValue);
}

QString TTelemetry::GetUserID()
{
  return EnsureUserID().toString(QUuid::WithBraces).toUpper();
}

void TTelemetry::SetUserID(const QString& pValue)
{
  const QUuid lValue = QUuid::fromString(pValue.trimmed());
  if (lValue.isNull() && !pValue.trimmed().isEmpty()) {
    const EInvalidArgumentValue lError(QStringLiteral("The parameter UserGUID was invalid: \"%1\"").arg(pValue));
    TDebug::LogException(&lError);
  }
  TTelemetryState& lState = State();
  std::lock_guard lGuard(lState.IdentifierLock);
  lState.UserID = lValue; // null when the text is not a GUID: a new one is made on next use
}

TUserIDState TTelemetry::UserIDState() noexcept
{
  TTelemetryState& lState = State();
  std::lock_guard lGuard(lState.IdentifierLock);
  return lState.UserIDState;
}

void TTelemetry::SetUserIDState(TUserIDState pValue)
{
  TTelemetryState& lState = State();
  {
    std::lock_guard lGuard(lState.IdentifierLock);
    lState.UserIDState = pValue;
  }
  if (pValue == TUserIDState::Completed)
    lState.FirstReportDue.store(false);
}

// ---- end --------------------------------------------------------------------------------

void TTelemetry::Finalize()
{
  try {
    ReportCachedEvents(true);
  } catch (const std::exception& lError) {
    TDebug::LogException(&lError);
  }
  TTelemetryState& lState = State();
  Ref<TWorkerThreadPoolRefCounted> lPool;
  {
    std::lock_guard lGuard(lState.PoolLock);
    lState.Cancel->store(true);
    lState.Cancel = std::make_shared<std::atomic<bool>>(false);
    lState.RunningSends = std::make_shared<int>(0);
    lPool = std::move(lState.Pool);
  }
  // The last reference: the pool asks its workers to end and abandons, after cHandOffMs,
  // one still waiting on its peer.
  lPool.Reset();
}

void TTelemetry::Reset()
{
  Finalize();
  TTelemetryState& lState = State();
  lState.SendAnonymousUserStatistics.store(false);
  lState.Suppressed.store(false);
  lState.FirstReportDue.store(true);
  {
    std::lock_guard lGuard(lState.IdentifierLock);
    lState.UserID = QUuid();
    lState.UserIDState = TUserIDState::Unassigned;
  }
  TEventList lEmpty = TConcurrentList<TTelemetryEvent>::CreateList(nullptr, 0);
  TWriteLockGuard lGuard(lState.ListLock);
  std::swap(lEmpty, lState.Events);
}
