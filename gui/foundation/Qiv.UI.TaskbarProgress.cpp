/*
 * Announces progress as a single D-Bus signal without waiting for a reply: Update sends the URI
 * from ApplicationUri followed by a map of properties.
 */
#include "gui/foundation/Qiv.UI.TaskbarProgress.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QVariantMap>
#include <algorithm>

QString TTaskbarProgress::ApplicationUri()
{
  QString lDesktopFile = QGuiApplication::desktopFileName();
  if (lDesktopFile.isEmpty())
    lDesktopFile = QStringLiteral("korvalin");
  if (!lDesktopFile.endsWith(QLatin1String(".desktop")))
    lDesktopFile += QLatin1String(".desktop");
  return QStringLiteral("application://") + lDesktopFile;
}

void TTaskbarProgress::Update(double pProgress, bool pVisible)
{
  QDBusConnection lBus = QDBusConnection::sessionBus();
  if (!lBus.isConnected())
    return;
  QDBusMessage lSignal =
      QDBusMessage::createSignal(QLatin1String(cObjectPath), QLatin1String(cInterface), QStringLiteral("Update"));
  QVariantMap lProperties;
  // 1.5 is sent as 1.0 and -0.2 as 0.0.
  lProperties.insert(QStringLiteral("progress"), std::clamp(pProgress, 0.0, 1.0));
  lProperties.insert(QStringLiteral("progress-visible"), pVisible);
  lSignal << ApplicationUri() << lProperties;
  lBus.send(lSignal);
}
