// Notifications when long work finishes (a scan, a search, a file operation), for a user
// who switched to another program: org.freedesktop.Notifications.Notify on the session
// bus. The notification carries the "default" action: the server invokes it when the user
// clicks the notification, and the program's main window comes to the front. The message
// is escaped, since servers read the body as markup. Without a session bus or without a
// notification server nothing is shown and nothing is reported. One instance per process.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>

class QDBusMessage;

class TQIVNotification : public QObject
{
  Q_OBJECT

public:
  static constexpr const char* cService = "org.freedesktop.Notifications";
  static constexpr const char* cObjectPath = "/org/freedesktop/Notifications";
  static constexpr const char* cInterface = "org.freedesktop.Notifications";

  // The single instance, made on first use (main thread, once the application exists): it
  // listens for the server's ActionInvoked and NotificationClosed signals.
  static TQIVNotification* GetInstance();
  // Shows one notification, titled pTitle with the text pMessage, unless the settings have
  // notifications switched off (EnableNotifications). With pOnlyIfInBackground, while one of
  // the program's windows is active, only a beep is given (with pSoundEnabled) instead.
  // Called off the main thread the call is queued to it with pOnlyIfInBackground true, and
  // returns at once. The server is called without waiting for its answer.
  static void Notify(const QString& pTitle, const QString& pMessage, bool pSoundEnabled, bool pOnlyIfInBackground);

  // Brings the program's main window to the front: the first visible main window, else the
  // first visible top-level window. Main thread.
  virtual void ActivateMainWindow();

Q_SIGNALS:
  // The server answered a Notify with the notification's id.
  void NotificationShown(uint pId);
  // A Notify failed (no server, no bus): nothing was shown.
  void NotificationFailed(const QString& pError);
  // The "default" action of one of our notifications came and ActivateMainWindow ran.
  void MainWindowActivated();

private Q_SLOTS:
  void OnActionInvoked(uint pId, const QString& pActionKey);
  void OnNotificationClosed(uint pId, uint pReason);

private:
  TQIVNotification();
  void Show(const QString& pTitle, const QString& pMessage, bool pSoundEnabled);

  // The ids of the notifications shown and not yet closed, with their names.
  QHash<uint, QString> fShown;
};
