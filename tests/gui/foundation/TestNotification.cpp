// Notifications on a private session bus (the test program runs under dbus-run-session):
// the test owns org.freedesktop.Notifications on a connection of its own and sees the
// Notify call's arguments (the message escaped, the "default" action); the server's
// "default" action brings the main window to the front; the setting and the foreground
// rule keep calls away from the server; without a server nothing is reported.
#include "gui/foundation/Qiv.UI.Notification.h"
#include "settings/Korvalin.Options.h"
#include "settings/Qiv.GlobalOptions.h"
#include "tests/gui/foundation/UITestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTest>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <thread>

namespace {

// A notification server as the desktop runs one: answers Notify with increasing ids and
// records each call.
class TNotificationServer : public QObject
{
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
  struct TCall
  {
    QString AppName;
    QString Summary;
    QString Body;
    QStringList Actions;
    QVariantMap Hints;
  };

  TNotificationServer()
      : fBus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("notification-server")))
  {
  }
  ~TNotificationServer() override
  {
    fBus.unregisterService(QLatin1String(TQIVNotification::cService));
    QDBusConnection::disconnectFromBus(QStringLiteral("notification-server"));
  }

  bool Start()
  {
    return fBus.registerObject(QLatin1String(TQIVNotification::cObjectPath), this, QDBusConnection::ExportAllSlots) &&
           fBus.registerService(QLatin1String(TQIVNotification::cService));
  }

  // The user clicks notification pId.
  void InvokeAction(uint pId, const QString& pAction)
  {
    QDBusMessage lSignal =
        QDBusMessage::createSignal(QLatin1String(TQIVNotification::cObjectPath),
                                   QLatin1String(TQIVNotification::cInterface), QStringLiteral("ActionInvoked"));
    lSignal << pId << pAction;
    fBus.send(lSignal);
  }

  QList<TCall> Calls;

Q_SIGNALS:
  void Called();

public Q_SLOTS:
  uint Notify(const QString& pAppName, uint, const QString&, const QString& pSummary, const QString& pBody,
              const QStringList& pActions, const QVariantMap& pHints, int)
  {
    Calls.append(TCall{pAppName, pSummary, pBody, pActions, pHints});
    Q_EMIT Called();
    return static_cast<uint>(Calls.size()) + 40;
  }
  QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body-markup")}; }

private:
  QDBusConnection fBus;
};

class NotificationTest : public TWindowedDialogTest
{
protected:
  void SetUp() override
  {
    TWindowedDialogTest::SetUp();
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no session bus: run under dbus-run-session";
    fSettings = Make<TGlobalOptions>();
    ASSERT_EQ(TQivGlobalOptions::Instance(), fSettings.get());
  }
  void TearDown() override
  {
    fSettings = nullptr;
    TWindowedDialogTest::TearDown();
  }

  // Waits for the server's answer to the instance's last Notify (shown or failed).
  static bool WaitForAnswer()
  {
    QSignalSpy lShown(TQIVNotification::GetInstance(), &TQIVNotification::NotificationShown);
    QSignalSpy lFailed(TQIVNotification::GetInstance(), &TQIVNotification::NotificationFailed);
    return lShown.wait(5000) || !lFailed.isEmpty();
  }

  Ref<TGlobalOptions> fSettings;
};

} // namespace

// The call as the server sees it: our name, the title, the message with its markup
// characters escaped, the "default" action; its id answers; the sound flag as a hint.
TEST_F(NotificationTest, TheServerGetsTheEscapedMessageAndTheDefaultAction)
{
  TNotificationServer lServer;
  ASSERT_TRUE(lServer.Start());
  QSignalSpy lShown(TQIVNotification::GetInstance(), &TQIVNotification::NotificationShown);
  TQIVNotification::Notify(QStringLiteral("Scan finished"), QStringLiteral("<b>/data</b> & \"more\": 3 < 4"), false,
                           false);
  ASSERT_TRUE(lShown.wait(5000));
  EXPECT_EQ(lShown.first().first().toUInt(), 41u);
  ASSERT_EQ(lServer.Calls.size(), 1);
  const TNotificationServer::TCall& lCall = lServer.Calls.first();
  EXPECT_EQ(lCall.AppName, QCoreApplication::applicationName());
  EXPECT_EQ(lCall.Summary, QStringLiteral("Scan finished"));
  EXPECT_EQ(lCall.Body, QStringLiteral("&lt;b&gt;/data&lt;/b&gt; &amp; &quot;more&quot;: 3 &lt; 4"));
  ASSERT_GE(lCall.Actions.size(), 2);
  EXPECT_EQ(lCall.Actions[0], QStringLiteral("default"));
  EXPECT_FALSE(lCall.Actions[1].isEmpty());
  EXPECT_EQ(lCall.Hints.value(QStringLiteral("suppress-sound")).toBool(), true);
}

// The server's "default" action of our notification raises the main window; an action of a
// notification that is not ours does nothing.
TEST_F(NotificationTest, TheDefaultActionRaisesTheMainWindow)
{
  TNotificationServer lServer;
  ASSERT_TRUE(lServer.Start());
  QMainWindow lMain;
  lMain.setObjectName(QStringLiteral("MainWindow"));
  lMain.show();
  QWidget lOther;
  lOther.show();
  QApplication::setActiveWindow(&lOther);
  ASSERT_NE(QApplication::activeWindow(), &lMain);

  QSignalSpy lShown(TQIVNotification::GetInstance(), &TQIVNotification::NotificationShown);
  TQIVNotification::Notify(QStringLiteral("Search finished"), QStringLiteral("12 files"), true, false);
  ASSERT_TRUE(lShown.wait(5000));
  const uint lId = lShown.first().first().toUInt();

  QSignalSpy lActivated(TQIVNotification::GetInstance(), &TQIVNotification::MainWindowActivated);
  lServer.InvokeAction(lId + 100, QStringLiteral("default"));
  lServer.InvokeAction(lId, QStringLiteral("default"));
  ASSERT_TRUE(lActivated.wait(5000));
  EXPECT_EQ(lActivated.size(), 1);
  // The platform hands the activation back as an event of its own.
  EXPECT_TRUE(QTest::qWaitForWindowActive(&lMain));
  EXPECT_EQ(QApplication::activeWindow(), &lMain);
}

// Switched off in the settings nothing reaches the server; from a worker thread while one of
// our windows is active only the beep is given. The calls after them show that the server
// would have seen them (a connection's messages arrive in order).
TEST_F(NotificationTest, TheSettingAndTheForegroundKeepCallsAway)
{
  TNotificationServer lServer;
  ASSERT_TRUE(lServer.Start());
  QWidget lWindow;
  lWindow.show();
  QApplication::setActiveWindow(&lWindow);
  ASSERT_TRUE(QApplication::activeWindow());

  fSettings->SetEnableNotifications(false);
  TQIVNotification::Notify(QStringLiteral("off"), QStringLiteral("not shown"), false, false);
  fSettings->SetEnableNotifications(true);
  std::thread lWorker(
      [] { TQIVNotification::Notify(QStringLiteral("worker"), QStringLiteral("only a beep"), true, false); });
  lWorker.join();
  // Queued behind the worker's call, which runs first on this thread.
  QMetaObject::invokeMethod(
      qApp, [] { TQIVNotification::Notify(QStringLiteral("main"), QStringLiteral("shown"), false, false); },
      Qt::QueuedConnection);
  QSignalSpy lCalled(&lServer, &TNotificationServer::Called);
  ASSERT_TRUE(lCalled.wait(5000));
  ASSERT_TRUE(WaitForAnswer());
  ASSERT_EQ(lServer.Calls.size(), 1);
  EXPECT_EQ(lServer.Calls.first().Summary, QStringLiteral("main"));
}

namespace {

QStringList gMessages;

void RecordMessage(QtMsgType pType, const QMessageLogContext&, const QString& pText)
{
  if (pType != QtDebugMsg && pType != QtInfoMsg)
    gMessages.append(pText);
}

} // namespace

// No server owns the name: the call fails quietly, without a warning or an error dialog.
TEST_F(NotificationTest, WithoutAServerNothingIsReported)
{
  ASSERT_FALSE(
      QDBusConnection::sessionBus().interface()->isServiceRegistered(QLatin1String(TQIVNotification::cService)));
  gMessages.clear();
  const QtMessageHandler lPrevious = qInstallMessageHandler(&RecordMessage);
  QSignalSpy lFailed(TQIVNotification::GetInstance(), &TQIVNotification::NotificationFailed);
  TQIVNotification::Notify(QStringLiteral("Scan finished"), QStringLiteral("nobody listens"), true, false);
  const bool lAnswered = lFailed.wait(5000);
  qInstallMessageHandler(lPrevious);
  EXPECT_TRUE(lAnswered);
  EXPECT_TRUE(gMessages.isEmpty()) << gMessages.join(QLatin1Char('\n')).toStdString();
}

#include "TestNotification.moc"
