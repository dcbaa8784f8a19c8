/*
 * Sends desktop notifications over the session bus and brings a window to the front when one is
 * clicked. Notify filters by settings, thread and foreground state, then passes to Show on the
 * single instance. The server's reply delivers an id, which is kept in fShown until the server
 * reports the notification closed. An action is obeyed only while its id is in that table.
 */
#include "gui/foundation/Qiv.UI.Notification.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "settings/Qiv.GlobalOptions.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMainWindow>
#include <QThread>
#include <QVariantMap>

namespace {

// Sent as the action's key in Show and compared in OnActionInvoked, so both must use this
// constant.
constexpr const char* cDefaultAction = "default";

bool NotificationsEnabled()
{
  const TQivGlobalOptions* lSettings = TQivGlobalOptions::Instance();
  // Without a settings object notifications count as enabled.
  return !lSettings || lSettings->EnableNotifications();
}

// One of the program's windows is the active one.
bool ProgramIsInForeground()
{
  return QApplication::activeWindow() != nullptr;
}

} // namespace

TQIVNotification::TQIVNotification()
{
  QDBusConnection lBus = QDBusConnection::sessionBus();
  if (!lBus.isConnected())
    return;
  // Connected by name: the signature in SLOT must match the slot's declaration, or the connection
  // fails at run time. Without a bus the instance still exists, and Show tests the connection
  // again.
  lBus.connect(QLatin1String(cService), QLatin1String(cObjectPath), QLatin1String(cInterface),
               QStringLiteral("ActionInvoked"), this, SLOT(OnActionInvoked(uint, QString)));
  lBus.connect(QLatin1String(cService), QLatin1String(cObjectPath), QLatin1String(cInterface),
               QStringLiteral("NotificationClosed"), this, SLOT(OnNotificationClosed(uint, uint)));
}

TQIVNotification* TQIVNotification::GetInstance()
{
  // Made on the main thread and kept until the program ends.
  static TQIVNotification* const sInstance = [] {
    auto* lInstance = new TQIVNotification();
    // As a child of the application object the instance is deleted with it, so it must not be used
    // after that.
    lInstance->setParent(QCoreApplication::instance());
    return lInstance;
  }();
  return sInstance;
}

void TQIVNotification::Notify(const QString& pTitle, const QString& pMessage, bool pSoundEnabled,
                              bool pOnlyIfInBackground)
{
  if (!NotificationsEnabled())
    return;
  QCoreApplication* lApplication = QCoreApplication::instance();
  if (!lApplication)
    return;
  if (QThread::currentThread() != lApplication->thread()) {
    // The strings are captured by value, because the caller may be gone when the queued call runs.
    // That call passes through Notify from the top, so the settings are read again then.
    QMetaObject::invokeMethod(
        lApplication, [pTitle, pMessage, pSoundEnabled] { Notify(pTitle, pMessage, pSoundEnabled, true); },
        Qt::QueuedConnection);
    return;
  }
  if (pOnlyIfInBackground && ProgramIsInForeground()) {
    if (pSoundEnabled)
      QApplication::beep();
    return;
  }
  GetInstance()->Show(pTitle, pMessage, pSoundEnabled);
}

void TQIVNotification::Show(const QString& pTitle, const QString& pMessage, bool pSoundEnabled)
{
  QDBusConnection lBus = QDBusConnection::sessionBus();
  if (!lBus.isConnected()) {
    Q_EMIT NotificationFailed(lBus.lastError().message());
    return;
  }
  const QString lName = QCoreApplication::applicationName() + QLatin1Char('_') + pTitle;
  // The arguments follow in the order and with the types the Notify method expects: 0 replaces no
  // earlier notification, the empty string names no icon, the actions are pairs of key and label,
  // and -1 leaves the display time to the server.
  QDBusMessage lCall = QDBusMessage::createMethodCall(QLatin1String(cService), QLatin1String(cObjectPath),
                                                      QLatin1String(cInterface), QStringLiteral("Notify"));
  QVariantMap lHints;
  // The hint is the reverse of the parameter: true asks the server to stay silent.
  lHints.insert(QStringLiteral("suppress-sound"), !pSoundEnabled);
  if (!QGuiApplication::desktopFileName().isEmpty())
    lHints.insert(QStringLiteral("desktop-entry"), QGuiApplication::desktopFileName());
  // The summary is plain text; the body is markup to the servers that support it.
  lCall << QCoreApplication::applicationName() << uint(0) << QString() << pTitle << pMessage.toHtmlEscaped()
        << QStringList{QLatin1String(cDefaultAction), ResStr("Open")} << lHints << int(-1);
  auto* lWatcher = new QDBusPendingCallWatcher(lBus.asyncCall(lCall), this);
  connect(lWatcher, &QDBusPendingCallWatcher::finished, this, [this, lName](QDBusPendingCallWatcher* pWatcher) {
    // The watcher is the sender of this signal, so it is deleted only after control is back in the
    // event loop.
    pWatcher->deleteLater();
    const QDBusPendingReply<uint> lReply = *pWatcher;
    if (lReply.isError()) {
      Q_EMIT NotificationFailed(lReply.error().message());
      return;
    }
    // The id is known only from the reply, so an action is recognised from here on.
    fShown.insert(lReply.value(), lName);
    Q_EMIT NotificationShown(lReply.value());
  });
}

void TQIVNotification::OnActionInvoked(uint pId, const QString& pActionKey)
{
  // Ids missing from fShown, such as those of other programs' notifications, are ignored, as are
  // other action keys.
  if (pActionKey != QLatin1String(cDefaultAction) || !fShown.contains(pId))
    return;
  ActivateMainWindow();
  Q_EMIT MainWindowActivated();
}

void TQIVNotification::OnNotificationClosed(uint pId, uint)
{
  // Removing an id that is not in the table does nothing, so foreign ids need no test.
  fShown.remove(pId);
}

void TQIVNotification::ActivateMainWindow()
{
  QWidget* lTarget = nullptr;
  for (QWidget* lWidget : QApplication::topLevelWidgets()) {
    if (!lWidget->isVisible() && !lWidget->isMinimized())
      continue;
    // A main window ends the search at once; any other window is only remembered, the first one
    // found, in case no main window follows.
    if (qobject_cast<QMainWindow*>(lWidget)) {
      lTarget = lWidget;
      break;
    }
    if (!lTarget && lWidget->isWindow())
      lTarget = lWidget;
  }
  if (!lTarget)
    return;
  // A minimized window is restored first, since raising alone would not bring it back on screen.
  if (lTarget->isMinimized())
    lTarget->showNormal();
  lTarget->raise();
  lTarget->activateWindow();
}
