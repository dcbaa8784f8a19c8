// The D-Bus module over Qt DBus (see Platform.Bus.h): built as libkorvalin_dbus.so, the one
// part of the program without windows that links Qt DBus. It links Qt only, no library of
// the program, so that it holds no second copy of the program's globals.
#include "platform/Platform.Bus.Module.h"

#include <QAtomicInt>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusSignature>
#include <QDBusVariant>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <memory>
#include <type_traits>
#include <vector>

namespace {

// A value of a received message as one of Qt's plain types (see Platform.Bus.h).
QVariant PlainValue(const QVariant& pValue)
{
  const QMetaType lType = pValue.metaType();
  if (lType == QMetaType::fromType<QDBusObjectPath>())
    return qvariant_cast<QDBusObjectPath>(pValue).path();
  if (lType == QMetaType::fromType<QDBusSignature>())
    return qvariant_cast<QDBusSignature>(pValue).signature();
  if (lType == QMetaType::fromType<QDBusVariant>())
    return PlainValue(qvariant_cast<QDBusVariant>(pValue).variant());
  if (lType == QMetaType::fromType<QDBusArgument>())
    return QVariant();
  return pValue;
}

TBusMessage FromQt(const QDBusMessage& pMessage)
{
  TBusMessage lMessage;
  switch (pMessage.type()) {
  case QDBusMessage::ReplyMessage: lMessage.Type = TBusMessage::bmReply; break;
  case QDBusMessage::SignalMessage: lMessage.Type = TBusMessage::bmSignal; break;
  case QDBusMessage::MethodCallMessage: lMessage.Type = TBusMessage::bmCall; break;
  default: lMessage.Type = TBusMessage::bmError; break;
  }
  lMessage.Service = pMessage.service();
  lMessage.Path = pMessage.path();
  lMessage.Interface = pMessage.interface();
  lMessage.Member = pMessage.member();
  const QVariantList lArguments = pMessage.arguments();
  lMessage.Arguments.reserve(lArguments.size());
  for (const QVariant& lArgument : lArguments)
    lMessage.Arguments.append(PlainValue(lArgument));
  if (lMessage.Type == TBusMessage::bmError) {
    lMessage.ErrorName = pMessage.errorName();
    lMessage.ErrorMessage = pMessage.errorMessage();
  }
  return lMessage;
}

QDBusMessage ToQt(const TBusMessage& pCall)
{
  QDBusMessage lCall = QDBusMessage::createMethodCall(pCall.Service, pCall.Path, pCall.Interface, pCall.Member);
  lCall.setArguments(pCall.Arguments);
  return lCall;
}

} // namespace

// Lives on the connection's thread, where Qt DBus delivers the signals and the replies it
// was given for; hands each to its handler there.
class TBusReceiver : public QObject
{
  Q_OBJECT
public:
  explicit TBusReceiver(TBusHandler pHandler)
      : fHandler(std::move(pHandler))
  {
  }

public Q_SLOTS:
  void OnMessage(const QDBusMessage& pMessage) { fHandler(FromQt(pMessage)); }
  void OnError(const QDBusError& pError, const QDBusMessage& pCall)
  {
    TBusMessage lError;
    lError.Type = TBusMessage::bmError;
    lError.Service = pCall.service();
    lError.Path = pCall.path();
    lError.Interface = pCall.interface();
    lError.Member = pCall.member();
    lError.ErrorName = pError.name();
    lError.ErrorMessage = pError.message();
    fHandler(lError);
  }

private:
  const TBusHandler fHandler;
};

namespace {

class TQtBusConnection final : public IBusConnection
{
public:
  TQtBusConnection(bool pSession, const QString& pAddress)
  {
    if (pSession) {
      fBus = std::make_unique<QDBusConnection>(QDBusConnection::sessionBus());
      return;
    }
    static QAtomicInt sCount;
    fName = QStringLiteral("korvalin-bus-%1").arg(sCount.fetchAndAddRelaxed(1));
    fBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(pAddress, fName));
  }
  ~TQtBusConnection() override
  {
    // The connection goes first, so that nothing more is delivered; then the thread ends
    // and the receivers, which only it used, go.
    fBus.reset();
    if (!fName.isEmpty())
      QDBusConnection::disconnectFromBus(fName);
    if (fThread) {
      fThread->quit();
      fThread->wait();
    }
    for (TBusReceiver* lReceiver : fReceivers)
      delete lReceiver;
  }
  TQtBusConnection(const TQtBusConnection&) = delete;
  TQtBusConnection& operator=(const TQtBusConnection&) = delete;

  bool IsConnected() const override { return fBus->isConnected(); }
  QString LastErrorMessage() const override { return fBus->lastError().message(); }

  TBusMessage Call(const TBusMessage& pCall, int pTimeOutMs) override
  {
    return FromQt(fBus->call(ToQt(pCall), QDBus::Block, pTimeOutMs));
  }

  bool IsServiceRegistered(const QString& pService) override
  {
    if (!fBus->isConnected() || !fBus->interface())
      return false;
    return fBus->interface()->isServiceRegistered(pService).value();
  }

  bool Subscribe(const QString& pService, const QString& pPath, const QString& pInterface, const QString& pMember,
                 TBusHandler pHandler) override
  {
    return fBus->connect(pService, pPath, pInterface, pMember, NewReceiver(std::move(pHandler)),
                         SLOT(OnMessage(QDBusMessage)));
  }

  bool CallWithCallback(const TBusMessage& pCall, TBusHandler pHandler, int pTimeOutMs) override
  {
    return fBus->callWithCallback(ToQt(pCall), NewReceiver(std::move(pHandler)), SLOT(OnMessage(QDBusMessage)),
                                  SLOT(OnError(QDBusError, QDBusMessage)), pTimeOutMs);
  }

  void Flush() override
  {
    if (fReceivers.empty())
      return;
    QMetaObject::invokeMethod(
        fReceivers.front(), [] {}, Qt::BlockingQueuedConnection);
  }

private:
  // A receiver for pHandler on the connection's thread (started with the first).
  TBusReceiver* NewReceiver(TBusHandler pHandler)
  {
    if (!fThread) {
      fThread = std::make_unique<QThread>();
      fThread->setObjectName(QStringLiteral("D-Bus receiver"));
      fThread->start();
    }
    auto* lReceiver = new TBusReceiver(std::move(pHandler));
    lReceiver->moveToThread(fThread.get());
    fReceivers.push_back(lReceiver);
    return lReceiver;
  }

  QString fName; // a connection of its own: its name; empty for the session bus
  std::unique_ptr<QDBusConnection> fBus;
  std::unique_ptr<QThread> fThread;
  std::vector<TBusReceiver*> fReceivers; // owned; used on fThread only
};

} // namespace

extern "C" __attribute__((visibility("default"))) IBusConnection* KorvalinConnectToBus(bool pSession,
                                                                                       const QString& pAddress)
{
  return new TQtBusConnection(pSession, pAddress);
}
static_assert(std::is_same_v<decltype(&KorvalinConnectToBus), TConnectBusEntry>);

#include "Platform.Bus.Module.moc"
