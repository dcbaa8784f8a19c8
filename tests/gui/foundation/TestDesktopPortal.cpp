// The desktop's appearance through the XDG desktop portal on a private session bus (the test
// program runs under dbus-run-session): the test owns org.freedesktop.portal.Desktop on a
// connection and a thread of its own and answers Read with a nested variant, as older portals
// do; the source reads the colour scheme and the contrast, follows SettingChanged of the
// appearance namespace only, and without a portal has no preference.
#include "gui/foundation/Qiv.UI.Appearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

namespace {

const QString cPortalTestService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString cPortalTestPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString cPortalTestInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString cPortalTestAppearance = QStringLiteral("org.freedesktop.appearance");
const QString cPortalTestConnection = QStringLiteral("portal-server");

// The portal's Settings as a desktop offers them; answers on a thread of its own, since the
// source waits for the answer without taking events.
class TPortalSettings : public QObject
{
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
  std::atomic<uint> ColorScheme{0};
  std::atomic<uint> Contrast{0};

public Q_SLOTS:
  QDBusVariant Read(const QString& pNamespace, const QString& pKey)
  {
    uint lValue = 0;
    if (pNamespace == cPortalTestAppearance && pKey == QLatin1String("color-scheme"))
      lValue = ColorScheme;
    else if (pNamespace == cPortalTestAppearance && pKey == QLatin1String("contrast"))
      lValue = Contrast;
    return QDBusVariant(QVariant::fromValue(QDBusVariant(lValue)));
  }
};

class TPortalServer
{
public:
  TPortalServer()
      : fBus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, cPortalTestConnection))
  {
    fSettings.moveToThread(&fThread);
    fThread.start();
  }
  ~TPortalServer()
  {
    fBus.unregisterObject(cPortalTestPath);
    fBus.unregisterService(cPortalTestService);
    QDBusConnection::disconnectFromBus(cPortalTestConnection);
    fThread.quit();
    fThread.wait();
  }

  bool Start()
  {
    return fBus.registerObject(cPortalTestPath, &fSettings, QDBusConnection::ExportAllSlots) &&
           fBus.registerService(cPortalTestService);
  }

  void Change(const QString& pNamespace, const QString& pKey, uint pValue)
  {
    QDBusMessage lSignal =
        QDBusMessage::createSignal(cPortalTestPath, cPortalTestInterface, QStringLiteral("SettingChanged"));
    lSignal << pNamespace << pKey << QVariant::fromValue(QDBusVariant(pValue));
    fBus.send(lSignal);
  }

  TPortalSettings fSettings;

private:
  QThread fThread;
  QDBusConnection fBus;
};

} // namespace

TEST(DesktopPortalTest, SourceReadsThePreferencesAndFollowsTheirChanges)
{
  ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
  TPortalServer lServer;
  lServer.fSettings.ColorScheme = 1;
  lServer.fSettings.Contrast = 1;
  ASSERT_TRUE(lServer.Start());

  TPortalColorSchemeSource lSource;
  EXPECT_EQ(lSource.ColorScheme(), TColorScheme::Dark);
  EXPECT_TRUE(lSource.HighContrast());
  EXPECT_EQ(TUIAppearance::DesktopColorScheme(), TColorScheme::Dark);

  QSignalSpy lChanged(&lSource, &IDesktopColorSchemeSource::Changed);
  // Another namespace, then the scheme: only the second is heard (signals arrive in order).
  lServer.Change(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"), 2);
  lServer.Change(cPortalTestAppearance, QStringLiteral("color-scheme"), 2);
  ASSERT_TRUE(lChanged.wait(10000));
  EXPECT_EQ(lChanged.count(), 1);
  EXPECT_EQ(lSource.ColorScheme(), TColorScheme::Light);
  EXPECT_TRUE(lSource.HighContrast());

  lServer.Change(cPortalTestAppearance, QStringLiteral("contrast"), 0);
  ASSERT_TRUE(lChanged.wait(10000));
  EXPECT_FALSE(lSource.HighContrast());
  // No preference.
  lServer.Change(cPortalTestAppearance, QStringLiteral("color-scheme"), 0);
  ASSERT_TRUE(lChanged.wait(10000));
  EXPECT_EQ(lSource.ColorScheme(), std::nullopt);
}

TEST(DesktopPortalTest, WithoutAPortalThereIsNoPreference)
{
  ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
  const TPortalColorSchemeSource lSource;
  EXPECT_EQ(lSource.ColorScheme(), std::nullopt);
  EXPECT_FALSE(lSource.HighContrast());
  EXPECT_EQ(TUIAppearance::DesktopColorScheme(), std::nullopt);
}

#include "TestDesktopPortal.moc"
