#include "targets/smb/Qiv.Avahi.Browser.h"

#include "core/threading/Qiv.ThreadUtils.h"

#include <QAtomicInt>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <mutex>
#include <vector>

namespace {

const QString cService = QStringLiteral("org.freedesktop.Avahi");
const QString cServerInterface = QStringLiteral("org.freedesktop.Avahi.Server");
const QString cServer2Interface = QStringLiteral("org.freedesktop.Avahi.Server2");
const QString cBrowserInterface = QStringLiteral("org.freedesktop.Avahi.ServiceBrowser");
constexpr int cIfUnspec = -1;    // every interface
constexpr int cProtoUnspec = -1; // IPv4 and IPv6

// What the receiver's thread has been handed: the browser's signals and the replies to
// the resolving calls, in the order they came.
struct TInbox
{
  std::mutex Lock;
  std::vector<QDBusMessage> Signals;
  std::vector<QDBusMessage> Replies;
  int Errors = 0;
};

} // namespace

// Lives on a thread of its own with an event loop, where Qt DBus delivers the signals and
// the replies; it only files them and wakes the waiting thread.
class TAvahiReceiver : public QObject
{
  Q_OBJECT
public:
  explicit TAvahiReceiver(TInbox& pInbox)
      : fInbox(pInbox)
  {
  }

public Q_SLOTS:
  void OnSignal(const QDBusMessage& pMessage)
  {
    {
      std::lock_guard lGuard(fInbox.Lock);
      fInbox.Signals.push_back(pMessage);
    }
    SignalTermination(); // the waiting thread looks again
  }
  void OnReply(const QDBusMessage& pMessage)
  {
    {
      std::lock_guard lGuard(fInbox.Lock);
      fInbox.Replies.push_back(pMessage);
    }
    SignalTermination();
  }
  void OnError(const QDBusError& /*pError*/, const QDBusMessage& /*pCall*/)
  {
    {
      std::lock_guard lGuard(fInbox.Lock);
      ++fInbox.Errors;
    }
    SignalTermination();
  }

private:
  TInbox& fInbox;
};

namespace {

QString ErrorText(const QDBusMessage& pReply)
{
  return pReply.errorName() + QStringLiteral(": ") + pReply.errorMessage();
}

bool IsUnknownMember(const QDBusMessage& pReply)
{
  const QString lName = pReply.errorName();
  return lName == QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod") ||
         lName == QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface") ||
         lName == QStringLiteral("org.freedesktop.DBus.Error.UnknownObject");
}

bool IsNoService(const QDBusMessage& pReply)
{
  const QString lName = pReply.errorName();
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
  bool operator==(const TService& pOther) const
  {
    return Name == pOther.Name && Type == pOther.Type && Domain == pOther.Domain;
  }
};

// The connection, the receiver's thread and the browser of one browse, let go in order.
class TBrowseSession
{
public:
  TBrowseSession()
      : fReceiver(new TAvahiReceiver(fInbox))
  {
    static QAtomicInt sCount;
    fName = QStringLiteral("korvalin-avahi-%1").arg(sCount.fetchAndAddRelaxed(1));
    fBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(TAvahiBrowser::SystemBusAddress(), fName));
    fReceiver->moveToThread(&fThread);
    fThread.setObjectName(QStringLiteral("Avahi receiver"));
    fThread.start();
  }
  ~TBrowseSession()
  {
    if (!fBrowserPath.isEmpty() && fBus->isConnected()) {
      QDBusMessage lFree =
          QDBusMessage::createMethodCall(cService, fBrowserPath, cBrowserInterface, QStringLiteral("Free"));
      fBus->call(lFree, QDBus::Block, fCallTimeOutMs);
    }
    fBus.reset();
    QDBusConnection::disconnectFromBus(fName);
    fThread.quit();
    fThread.wait();
    delete fReceiver;
  }
  TBrowseSession(const TBrowseSession&) = delete;
  TBrowseSession& operator=(const TBrowseSession&) = delete;

  QDBusConnection& Bus() { return *fBus; }
  TAvahiReceiver* Receiver() { return fReceiver; }
  TInbox& Inbox() { return fInbox; }
  void SetBrowserPath(const QString& pPath, int pCallTimeOutMs)
  {
    fBrowserPath = pPath;
    fCallTimeOutMs = pCallTimeOutMs;
  }
  // Returns once the receiver has filed everything that Qt DBus handed it before now.
  void Flush()
  {
    QMetaObject::invokeMethod(
        fReceiver, [] {}, Qt::BlockingQueuedConnection);
  }
  bool Subscribe(const QString& pPath)
  {
    bool lAll = true;
    for (const char* lMember : {"ItemNew", "ItemRemove", "AllForNow", "Failure"})
      lAll = fBus->connect(cService, pPath, cBrowserInterface, QLatin1String(lMember), fReceiver,
                           SLOT(OnSignal(QDBusMessage))) &&
             lAll;
    return lAll;
  }

private:
  TInbox fInbox;
  QString fName;
  std::unique_ptr<QDBusConnection> fBus;
  QThread fThread;
  TAvahiReceiver* fReceiver;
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

TAvahiBrowseResult CallFailed(const QDBusMessage& pReply)
{
  if (IsNoService(pReply))
    return Ended(TAvahiBrowseResult::boNoAvahi,
                 QStringLiteral("the system bus has no Avahi service (") + ErrorText(pReply) + QLatin1Char(')'));
  return Ended(TAvahiBrowseResult::boFailed, QStringLiteral("Avahi answered ") + ErrorText(pReply));
}

} // namespace

QString TAvahiBrowser::SystemBusAddress()
{
  const QByteArray lAddress = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
  if (!lAddress.isEmpty())
    return QString::fromUtf8(lAddress);
  return QStringLiteral("unix:path=/run/dbus/system_bus_socket");
}

bool TAvahiBrowser::IsAcceptableHostName(const QString& pHostName)
{
  if (pHostName.isEmpty() || pHostName.size() > 255)
    return false;
  for (const QChar lChar : pHostName)
    if (lChar == QLatin1Char('\\') || lChar == QLatin1Char('/') || lChar.category() == QChar::Other_Control)
      return false;
  return true;
}

TAvahiBrowseResult TAvahiBrowser::Browse(const QString& pServiceType, int pTimeOutMs, int pCallTimeOutMs)
{
  TBrowseSession lSession;
  QDBusConnection& lBus = lSession.Bus();
  if (!lBus.isConnected())
    return Ended(TAvahiBrowseResult::boNoBus, QStringLiteral("no system bus at ") + SystemBusAddress() +
                                                  QStringLiteral(" (") + lBus.lastError().message() + QLatin1Char(')'));

  const QVariantList lBrowserArguments{cIfUnspec, cProtoUnspec, pServiceType, QString(), 0u};
  // The browser made first and started once its signals are subscribed.
  QDBusMessage lPrepare = QDBusMessage::createMethodCall(cService, QStringLiteral("/"), cServer2Interface,
                                                         QStringLiteral("ServiceBrowserPrepare"));
  lPrepare.setArguments(lBrowserArguments);
  const QDBusMessage lPrepared = lBus.call(lPrepare, QDBus::Block, pCallTimeOutMs);
  QString lPath;
  if (lPrepared.type() == QDBusMessage::ReplyMessage && !lPrepared.arguments().isEmpty()) {
    lPath = qvariant_cast<QDBusObjectPath>(lPrepared.arguments().constFirst()).path();
    lSession.SetBrowserPath(lPath, pCallTimeOutMs);
    if (!lSession.Subscribe(lPath))
      return Ended(TAvahiBrowseResult::boFailed, QStringLiteral("the browser's signals could not be subscribed (") +
                                                     lBus.lastError().message() + QLatin1Char(')'));
    const QDBusMessage lStarted =
        lBus.call(QDBusMessage::createMethodCall(cService, lPath, cBrowserInterface, QStringLiteral("Start")),
                  QDBus::Block, pCallTimeOutMs);
    if (lStarted.type() != QDBusMessage::ReplyMessage)
      return CallFailed(lStarted);
  } else if (lPrepared.type() == QDBusMessage::ErrorMessage && IsUnknownMember(lPrepared)) {
    // An older server: every browser's signals are subscribed before the browser exists
    // (it starts at once), and those of its path are kept below.
    if (!lSession.Subscribe(QString()))
      return Ended(TAvahiBrowseResult::boFailed, QStringLiteral("the browser's signals could not be subscribed (") +
                                                     lBus.lastError().message() + QLatin1Char(')'));
    QDBusMessage lNew = QDBusMessage::createMethodCall(cService, QStringLiteral("/"), cServerInterface,
                                                       QStringLiteral("ServiceBrowserNew"));
    lNew.setArguments(lBrowserArguments);
    const QDBusMessage lMade = lBus.call(lNew, QDBus::Block, pCallTimeOutMs);
    if (lMade.type() != QDBusMessage::ReplyMessage || lMade.arguments().isEmpty())
      return CallFailed(lMade);
    lPath = qvariant_cast<QDBusObjectPath>(lMade.arguments().constFirst()).path();
    lSession.SetBrowserPath(lPath, pCallTimeOutMs);
  } else
    return CallFailed(lPrepared);

  // The browser's signals until AllForNow or Failure, the time-out or a stop.
  TInbox& lInbox = lSession.Inbox();
  const auto lOurs = [&lPath](const QDBusMessage& pSignal) {
    return pSignal.path() == lPath && pSignal.interface() == cBrowserInterface;
  };
  const auto lBrowseEnded = [&] {
    std::lock_guard lGuard(lInbox.Lock);
    for (const QDBusMessage& lSignal : lInbox.Signals)
      if (lOurs(lSignal) &&
          (lSignal.member() == QStringLiteral("AllForNow") || lSignal.member() == QStringLiteral("Failure")))
        return true;
    return false;
  };
  const bool lEnded = SleepUnlessTerminated(pTimeOutMs, lBrowseEnded);
  lSession.Flush();

  TAvahiBrowseResult lResult;
  lResult.Outcome = lEnded
                        ? TAvahiBrowseResult::boComplete
                        : (IsCurrentThreadTerminated() || IsApplicationTerminated() ? TAvahiBrowseResult::boStopped
                                                                                    : TAvahiBrowseResult::boTimedOut);
  std::vector<TService> lServices;
  {
    std::lock_guard lGuard(lInbox.Lock);
    for (const QDBusMessage& lSignal : lInbox.Signals) {
      if (!lOurs(lSignal))
        continue;
      const QVariantList lArguments = lSignal.arguments();
      const QString lMember = lSignal.member();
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
  lResult.Reason = lResult.Outcome == TAvahiBrowseResult::boComplete
                       ? QStringLiteral("Avahi has announced all it knows")
                       : QStringLiteral("Avahi sent no end of its list within %1 ms").arg(pTimeOutMs);

  // Every service resolved at once, then the host names in the order of the services.
  int lSent = 0;
  for (const TService& lService : lServices) {
    QDBusMessage lResolve = QDBusMessage::createMethodCall(cService, QStringLiteral("/"), cServerInterface,
                                                           QStringLiteral("ResolveService"));
    lResolve.setArguments(
        {lService.Interface, lService.Protocol, lService.Name, lService.Type, lService.Domain, cProtoUnspec, 0u});
    if (lBus.callWithCallback(lResolve, lSession.Receiver(), SLOT(OnReply(QDBusMessage)),
                              SLOT(OnError(QDBusError, QDBusMessage)), pCallTimeOutMs))
      ++lSent;
  }
  // Each call ends by itself, with an error at its time-out; the second more only guards
  // against a reply that never reaches the receiver.
  const bool lResolved = SleepUnlessTerminated(pCallTimeOutMs + 1000, [&] {
    std::lock_guard lGuard(lInbox.Lock);
    return static_cast<int>(lInbox.Replies.size()) + lInbox.Errors >= lSent;
  });
  lSession.Flush();
  if (!lResolved && (IsCurrentThreadTerminated() || IsApplicationTerminated())) {
    lResult.Outcome = TAvahiBrowseResult::boStopped;
    lResult.Reason = QStringLiteral("the scan was stopped while Avahi resolved the computers");
    return lResult;
  }
  std::vector<std::pair<TService, TAvahiBrowseResult::TComputer>> lFound;
  {
    std::lock_guard lGuard(lInbox.Lock);
    for (const QDBusMessage& lReply : lInbox.Replies) {
      const QVariantList lArguments = lReply.arguments();
      if (lArguments.size() < 8)
        continue;
      TService lService{lArguments[0].toInt(), lArguments[1].toInt(), lArguments[2].toString(),
                        lArguments[3].toString(), lArguments[4].toString()};
      lFound.push_back({std::move(lService), {lArguments[5].toString(), lArguments[7].toString()}});
    }
  }
  for (const TService& lService : lServices)
    for (const auto& [lOf, lComputer] : lFound)
      if (lOf == lService) {
        if (!IsAcceptableHostName(lComputer.HostName))
          break;
        const bool lKnown =
            std::any_of(lResult.Computers.begin(), lResult.Computers.end(),
                        [&](const TAvahiBrowseResult::TComputer& pOld) { return pOld.HostName == lComputer.HostName; });
        if (!lKnown)
          lResult.Computers.push_back(lComputer);
        break;
      }
  return lResult;
}

#include "Qiv.Avahi.Browser.moc"
