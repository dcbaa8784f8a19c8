/*
 * Asks the Avahi daemon over the system bus which computers offer a service type, and returns
 * their host names and addresses. Browse makes a service browser, collects its signals up to the
 * end of the list, replays them into a list of services and resolves these in parallel. The
 * connection's thread files signals and replies in a locked inbox and calls SignalTermination; the
 * browsing thread, waiting in SleepUnlessTerminated, then looks at the inbox again. TBrowseSession
 * owns the connection and the browser and lets both go on every way out of Browse.
 */
#include "targets/smb/Qiv.Avahi.Browser.h"

#include "core/threading/Qiv.ThreadUtils.h"
#include "platform/Platform.Bus.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace {

const QString cService = QStringLiteral("org.freedesktop.Avahi");
const QString cServerInterface = QStringLiteral("org.freedesktop.Avahi.Server");
const QString cServer2Interface = QStringLiteral("org.freedesktop.Avahi.Server2");
const QString cBrowserInterface = QStringLiteral("org.freedesktop.Avahi.ServiceBrowser");
constexpr int cIfUnspec = -1;    // every interface
constexpr int cProtoUnspec = -1; // IPv4 and IPv6

// What the connection's thread has been handed: the browser's signals and the replies to
// the resolving calls, in the order they came.
struct TInbox
{
  // Guards the two lists and the counter. Messages are only added during a browse, never taken
  // out, so a reader can go through a list again from its start.
  std::mutex Lock;
  std::vector<TBusMessage> Signals;
  std::vector<TBusMessage> Replies;
  // Failed resolving calls. Together with the number of Replies it tells how many of the calls
  // have ended.
  int Errors = 0;
};

QString ErrorText(const TBusMessage& pReply)
{
  return pReply.ErrorName + QStringLiteral(": ") + pReply.ErrorMessage;
}

// These errors say that the service answers but lacks the object, interface or method. Browse
// takes them as the sign to use the older call instead of giving up.
bool IsUnknownMember(const TBusMessage& pReply)
{
  const QString& lName = pReply.ErrorName;
  return lName == QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod") ||
         lName == QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface") ||
         lName == QStringLiteral("org.freedesktop.DBus.Error.UnknownObject");
}

// The bus itself answers this way when nobody owns the name, which sets a missing daemon apart
// from a daemon that refused the call.
bool IsNoService(const TBusMessage& pReply)
{
  const QString& lName = pReply.ErrorName;
  return lName == QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown") ||
         lName == QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner");
}

// One service as ItemNew announced it.
struct TService
{
  int Interface = cIfUnspec;
  int Protocol = cProtoUnspec;
  QString Name;
  QString Type;
  QString Domain;
  // Interface and Protocol are left out on purpose of the match: one service announced on two
  // interfaces, each with IPv4 and IPv6, is four signals but one entry. The entry keeps the
  // interface and protocol of its first announcement, and a resolving reply is matched to it by
  // the same three texts.
  bool operator==(const TService& pOther) const
  {
    return Name == pOther.Name && Type == pOther.Type && Domain == pOther.Domain;
  }
};

// The connection of one browse and its browser, let go in order: the browser is freed,
// then the connection closes (and its thread, which files the signals and the replies,
// ends).
class TBrowseSession
{
public:
  // A failed connection leaves fBus null and the reason in fError. IsConnected must therefore be
  // asked before Bus, Subscribe, Resolve or Flush, which use fBus without a test.
  TBrowseSession() { fBus = ConnectToBus(TAvahiBrowser::SystemBusAddress(), fError); }
  ~TBrowseSession()
  {
    // A path is set only after the connection was found to be there, so fBus is not null when the
    // first test passes. A browser the daemon still holds is freed while the connection can carry
    // the call.
    if (!fBrowserPath.isEmpty() && fBus->IsConnected())
      fBus->Call(TBusMessage::MethodCall(cService, fBrowserPath, cBrowserInterface, QStringLiteral("Free")),
                 fCallTimeOutMs);
  }
  // The callbacks given to the connection hold the address of this object, so it must not be
  // copied; declaring these also rules out an implicit move.
  TBrowseSession(const TBrowseSession&) = delete;
  TBrowseSession& operator=(const TBrowseSession&) = delete;

  // Whether the connection is there; pReason says why not.
  bool IsConnected(QString& pReason) const
  {
    if (fBus && fBus->IsConnected())
      return true;
    pReason = fBus ? fBus->LastErrorMessage() : fError;
    return false;
  }
  IBusConnection& Bus() { return *fBus; }
  TInbox& Inbox() { return fInbox; }
  // Call this as soon as the daemon has named the browser, since the destructor frees only a
  // browser whose path it knows.
  void SetBrowserPath(const QString& pPath, int pCallTimeOutMs)
  {
    fBrowserPath = pPath;
    fCallTimeOutMs = pCallTimeOutMs;
  }
  // Returns once everything the connection received before now is filed.
  void Flush() { fBus->Flush(); }
  // An empty path stands for the browsers of every path. The call stands left of && so that all
  // four signals are tried even after one of them failed.
  bool Subscribe(const QString& pPath)
  {
    bool lAll = true;
    for (const char* lMember : {"ItemNew", "ItemRemove", "AllForNow", "Failure"})
      lAll = fBus->Subscribe(cService, pPath, cBrowserInterface, QLatin1String(lMember),
                             [this](const TBusMessage& pSignal) { File(fInbox.Signals, pSignal); }) &&
             lAll;
    return lAll;
  }
  // Sends a resolving call, whose reply or error is filed.
  bool Resolve(const TBusMessage& pCall, int pCallTimeOutMs)
  {
    // Each call sent ends in exactly one entry, a filed reply or a counted error, and the wait in
    // Browse relies on that sum. The result only says whether the call was sent.
    return fBus->CallWithCallback(
        pCall,
        [this](const TBusMessage& pReply) {
          if (pReply.IsError()) {
            {
              std::lock_guard lGuard(fInbox.Lock);
              ++fInbox.Errors;
            }
            // An error wakes the waiting thread too; otherwise a last call that fails would leave
            // it asleep until its time-out.
            SignalTermination();
          } else
            File(fInbox.Replies, pReply);
        },
        pCallTimeOutMs);
  }

private:
  // Files pMessage and wakes the waiting thread, which looks again.
  void File(std::vector<TBusMessage>& pInto, const TBusMessage& pMessage)
  {
    {
      // pInto must be one of the inbox's own lists, because this lock guards nothing else. It is
      // released before the signal, so the woken thread can take it at once.
      std::lock_guard lGuard(fInbox.Lock);
      pInto.push_back(pMessage);
    }
    SignalTermination();
  }

  TInbox fInbox; // outlives the connection, whose thread files into it
  QString fError;
  std::unique_ptr<IBusConnection> fBus;
  QString fBrowserPath;
  int fCallTimeOutMs = TAvahiBrowser::cDefaultCallTimeOutMs;
};

TAvahiBrowseResult Ended(TAvahiBrowseResult::TOutcome pOutcome, const QString& pReason)
{
  TAvahiBrowseResult lResult;
  lResult.Outcome = pOutcome;
  lResult.Reason = pReason;
  return lResult;
}

// Turns the answer to a failed call into an outcome, keeping "no Avahi here" apart from an Avahi
// that reported an error.
TAvahiBrowseResult CallFailed(const TBusMessage& pReply)
{
  if (IsNoService(pReply))
    return Ended(TAvahiBrowseResult::boNoAvahi,
                 QStringLiteral("the system bus has no Avahi service (") + ErrorText(pReply) + QLatin1Char(')'));
  return Ended(TAvahiBrowseResult::boFailed, QStringLiteral("Avahi answered ") + ErrorText(pReply));
}

} // namespace

QString TAvahiBrowser::SystemBusAddress()
{
  // qgetenv gives an empty array for an unset variable as well as for an empty one, and both lead
  // to the usual socket.
  const QByteArray lAddress = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
  if (!lAddress.isEmpty())
    return QString::fromUtf8(lAddress);
  return QStringLiteral("unix:path=/run/dbus/system_bus_socket");
}

bool TAvahiBrowser::IsAcceptableHostName(const QString& pHostName)
{
  // An empty name is refused; 255 characters still pass and 256 do not.
  if (pHostName.isEmpty() || pHostName.size() > 255)
    return false;
  // The name was announced by another machine, so it is checked before use: "nas.local" passes,
  // "nas/share" and a name with a line break do not. Letters outside ASCII are accepted.
  for (const QChar lChar : pHostName)
    if (lChar == QLatin1Char('\\') || lChar == QLatin1Char('/') || lChar.category() == QChar::Other_Control)
      return false;
  return true;
}

// Blocks the calling thread and reports failures as an outcome with a reason. The waits add up:
// with a browse time of 3000 ms and a call time of 5000 ms, two calls to make the browser, the
// browse, the resolving and the final Free can take 10000 + 3000 + 6000 + 5000 = 24000 ms, besides
// connecting, subscribing and flushing.
TAvahiBrowseResult TAvahiBrowser::Browse(const QString& pServiceType, int pTimeOutMs, int pCallTimeOutMs)
{
  TBrowseSession lSession;
  QString lNoBus;
  if (!lSession.IsConnected(lNoBus))
    return Ended(TAvahiBrowseResult::boNoBus, QStringLiteral("no system bus at ") + SystemBusAddress() +
                                                  QStringLiteral(" (") + lNoBus + QLatin1Char(')'));
  IBusConnection& lBus = lSession.Bus();

  // Shared by both ways of making a browser. The types count as much as the values: a D-Bus call
  // carries a signature, and the last argument, the flags, is unsigned, hence 0u and not 0.
  const QVariantList lBrowserArguments{cIfUnspec, cProtoUnspec, pServiceType, QString(), 0u};
  // The browser made first and started once its signals are subscribed.
  const TBusMessage lPrepared =
      lBus.Call(TBusMessage::MethodCall(cService, QStringLiteral("/"), cServer2Interface,
                                        QStringLiteral("ServiceBrowserPrepare"), lBrowserArguments),
                pCallTimeOutMs);
  QString lPath;
  if (lPrepared.Type == TBusMessage::bmReply && !lPrepared.Arguments.isEmpty()) {
    lPath = lPrepared.Arguments.constFirst().toString();
    // Set before anything else can fail, so that the returns below still free the browser.
    lSession.SetBrowserPath(lPath, pCallTimeOutMs);
    if (!lSession.Subscribe(lPath))
      return Ended(TAvahiBrowseResult::boFailed, QStringLiteral("the browser's signals could not be subscribed (") +
                                                     lBus.LastErrorMessage() + QLatin1Char(')'));
    // Signals begin only now, after the subscriptions, so none of the announcements can be missed.
    const TBusMessage lStarted =
        lBus.Call(TBusMessage::MethodCall(cService, lPath, cBrowserInterface, QStringLiteral("Start")), pCallTimeOutMs);
    if (lStarted.Type != TBusMessage::bmReply)
      return CallFailed(lStarted);
  } else if (lPrepared.IsError() && IsUnknownMember(lPrepared)) {
    // An older server: every browser's signals are subscribed before the browser exists
    // (it starts at once), and those of its path are kept below.
    if (!lSession.Subscribe(QString()))
      return Ended(TAvahiBrowseResult::boFailed, QStringLiteral("the browser's signals could not be subscribed (") +
                                                     lBus.LastErrorMessage() + QLatin1Char(')'));
    const TBusMessage lMade = lBus.Call(TBusMessage::MethodCall(cService, QStringLiteral("/"), cServerInterface,
                                                                QStringLiteral("ServiceBrowserNew"), lBrowserArguments),
                                        pCallTimeOutMs);
    if (lMade.Type != TBusMessage::bmReply || lMade.Arguments.isEmpty())
      return CallFailed(lMade);
    // Signals of this browser may already be in the inbox; they can be told from others only from
    // here on, when its path is known.
    lPath = lMade.Arguments.constFirst().toString();
    lSession.SetBrowserPath(lPath, pCallTimeOutMs);
  } else
    return CallFailed(lPrepared);

  // The browser's signals until AllForNow or Failure, the time-out or a stop.
  TInbox& lInbox = lSession.Inbox();
  // Needed most with an older server, where the subscription covers all paths and the inbox can
  // hold signals of other browsers.
  const auto lOurs = [&lPath](const TBusMessage& pSignal) {
    return pSignal.Path == lPath && pSignal.Interface == cBrowserInterface;
  };
  // Runs in the waiting thread each time it looks again. It goes through all signals from the
  // start under the lock, and so also sees an end that came before the wait began.
  const auto lBrowseEnded = [&] {
    std::lock_guard lGuard(lInbox.Lock);
    for (const TBusMessage& lSignal : lInbox.Signals)
      if (lOurs(lSignal) &&
          (lSignal.Member == QStringLiteral("AllForNow") || lSignal.Member == QStringLiteral("Failure")))
        return true;
    return false;
  };
  // True only when the end was seen; a time-out and a stop both give false and are told apart
  // below.
  const bool lEnded = SleepUnlessTerminated(pTimeOutMs, lBrowseEnded);
  // After a time-out as well, signals already received but not yet filed should count in the
  // evaluation that follows.
  lSession.Flush();

  TAvahiBrowseResult lResult;
  lResult.Outcome = lEnded
                        ? TAvahiBrowseResult::boComplete
                        : (IsCurrentThreadTerminated() || IsApplicationTerminated() ? TAvahiBrowseResult::boStopped
                                                                                    : TAvahiBrowseResult::boTimedOut);
  std::vector<TService> lServices;
  {
    std::lock_guard lGuard(lInbox.Lock);
    // Replays the signals in the order they came, so a service that was added and then removed is
    // gone at the end, and one added again is back. AllForNow ends the replay, and what was filed
    // after it is ignored.
    for (const TBusMessage& lSignal : lInbox.Signals) {
      if (!lOurs(lSignal))
        continue;
      const QVariantList& lArguments = lSignal.Arguments;
      const QString& lMember = lSignal.Member;
      // The count is tested before the arguments 0 to 4 are read; a shorter signal is passed over.
      if ((lMember == QStringLiteral("ItemNew") || lMember == QStringLiteral("ItemRemove")) && lArguments.size() >= 5) {
        TService lService{lArguments[0].toInt(), lArguments[1].toInt(), lArguments[2].toString(),
                          lArguments[3].toString(), lArguments[4].toString()};
        const auto lAt = std::find(lServices.begin(), lServices.end(), lService);
        if (lMember == QStringLiteral("ItemRemove")) {
          if (lAt != lServices.end())
            lServices.erase(lAt);
        } else if (lAt == lServices.end())
          lServices.push_back(std::move(lService));
      } else if (lMember == QStringLiteral("Failure")) {
        // Replaces whatever the wait concluded, even a time-out or a stop, and returns without
        // resolving the services found so far.
        lResult.Outcome = TAvahiBrowseResult::boFailed;
        lResult.Reason = QStringLiteral("the Avahi browser failed: ") +
                         (lArguments.isEmpty() ? QString() : lArguments.constFirst().toString());
        return lResult;
      } else if (lMember == QStringLiteral("AllForNow"))
        break;
    }
  }
  if (lResult.Outcome == TAvahiBrowseResult::boStopped) {
    lResult.Reason = QStringLiteral("the scan was stopped while Avahi browsed");
    return lResult;
  }
  // A time-out does not end the browse: the services announced until then are still resolved, and
  // the outcome stays boTimedOut to show that the list may be incomplete.
  lResult.Reason = lResult.Outcome == TAvahiBrowseResult::boComplete
                       ? QStringLiteral("Avahi has announced all it knows")
                       : QStringLiteral("Avahi sent no end of its list within %1 ms").arg(pTimeOutMs);

  // Every service resolved at once, then the host names in the order of the services.
  int lSent = 0;
  // The calls run side by side, so their waits overlap: with a call time of 5000 ms, 20 services
  // take at most 6000 ms here, not 100000.
  for (const TService& lService : lServices) {
    // The interface and protocol are those of the service's first announcement. The later
    // cProtoUnspec leaves open whether the address comes back as IPv4 or IPv6.
    const TBusMessage lResolve = TBusMessage::MethodCall(
        cService, QStringLiteral("/"), cServerInterface, QStringLiteral("ResolveService"),
        {lService.Interface, lService.Protocol, lService.Name, lService.Type, lService.Domain, cProtoUnspec, 0u});
    // Only calls really sent are counted; one that was not sent brings no reply, and the wait
    // below would run to its full length.
    if (lSession.Resolve(lResolve, pCallTimeOutMs))
      ++lSent;
  }
  // Each call ends by itself, with an error at its time-out; the second more only guards
  // against a reply that never reaches the receiver.
  const bool lResolved = SleepUnlessTerminated(pCallTimeOutMs + 1000, [&] {
    std::lock_guard lGuard(lInbox.Lock);
    // With 3 calls sent, 2 replies and 1 error end the wait; with none sent it is over at the
    // first look.
    return static_cast<int>(lInbox.Replies.size()) + lInbox.Errors >= lSent;
  });
  lSession.Flush();
  // Only a stop gives up the result. After a mere time-out, the replies that did arrive are used.
  if (!lResolved && (IsCurrentThreadTerminated() || IsApplicationTerminated())) {
    lResult.Outcome = TAvahiBrowseResult::boStopped;
    lResult.Reason = QStringLiteral("the scan was stopped while Avahi resolved the computers");
    return lResult;
  }
  std::vector<std::pair<TService, TAvahiBrowseResult::TComputer>> lFound;
  {
    std::lock_guard lGuard(lInbox.Lock);
    for (const TBusMessage& lReply : lInbox.Replies) {
      const QVariantList& lArguments = lReply.Arguments;
      // Arguments 0 to 4 repeat the service, 5 is the host name and 7 the address, so fewer than 8
      // cannot be read.
      if (lArguments.size() < 8)
        continue;
      TService lService{lArguments[0].toInt(), lArguments[1].toInt(), lArguments[2].toString(),
                        lArguments[3].toString(), lArguments[4].toString()};
      lFound.push_back({std::move(lService), {lArguments[5].toString(), lArguments[7].toString()}});
    }
  }
  // Replies come in any order, so the outer loop follows the services: with A and B announced and
  // B answered first, the result is still A, B. The first reply that matches a service is the one
  // used, and a service without a reply adds nothing.
  for (const TService& lService : lServices)
    for (const auto& [lOf, lComputer] : lFound)
      if (lOf == lService) {
        // A refused host name drops the service without an error or a note in the result.
        if (!IsAcceptableHostName(lComputer.HostName))
          break;
        // A computer that offers several services is listed once, with the address of the first.
        // Host names are compared exactly, including their case.
        const bool lKnown =
            std::any_of(lResult.Computers.begin(), lResult.Computers.end(),
                        [&](const TAvahiBrowseResult::TComputer& pOld) { return pOld.HostName == lComputer.HostName; });
        if (!lKnown)
          lResult.Computers.push_back(lComputer);
        break;
      }
  return lResult;
}
