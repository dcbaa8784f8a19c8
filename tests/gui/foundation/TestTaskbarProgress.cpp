// The launcher entry's progress on a private session bus (the test program runs under
// dbus-run-session): a listener on a connection of its own sees the Update signal of the
// progress dialog and of the embedded bar, with the program's application address, the
// fraction done and the bar's visibility.
#include "gui/foundation/Qiv.UI.ProgressBar.h"
#include "gui/foundation/Qiv.UI.TaskbarProgress.h"
#include "gui/foundation/Qiv.UI.WinProgressDialog.h"
#include "tests/gui/foundation/UITestSupport.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QVariantMap>
#include <gtest/gtest.h>

namespace {

// Receives every launcher-entry Update on the session bus, through a connection of its own.
class TLauncherEntryListener : public QObject
{
  Q_OBJECT

public:
  struct TUpdate
  {
    QString Uri;
    double Progress = -1;
    bool Visible = false;
  };

  TLauncherEntryListener()
      : fBus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("launcher-listener")))
  {
    Connected = fBus.isConnected() && fBus.connect(QString(), QString(), QLatin1String(TTaskbarProgress::cInterface),
                                                   QStringLiteral("Update"), this, SLOT(OnUpdate(QDBusMessage)));
  }
  ~TLauncherEntryListener() override { QDBusConnection::disconnectFromBus(QStringLiteral("launcher-listener")); }

  // Waits for the next Update, or pTimeoutMs.
  bool WaitForUpdate(int pTimeoutMs = 5000)
  {
    QSignalSpy lSpy(this, &TLauncherEntryListener::Received);
    return lSpy.wait(pTimeoutMs);
  }

  bool Connected = false;
  QList<TUpdate> Updates;

Q_SIGNALS:
  void Received();

private Q_SLOTS:
  void OnUpdate(const QDBusMessage& pMessage)
  {
    const QList<QVariant> lArguments = pMessage.arguments();
    TUpdate lUpdate;
    if (lArguments.size() == 2) {
      lUpdate.Uri = lArguments[0].toString();
      const QVariantMap lProperties = qdbus_cast<QVariantMap>(lArguments[1]);
      lUpdate.Progress = lProperties.value(QStringLiteral("progress"), -1.0).toDouble();
      lUpdate.Visible = lProperties.value(QStringLiteral("progress-visible")).toBool();
    }
    Updates.append(lUpdate);
    Q_EMIT Received();
  }

private:
  QDBusConnection fBus;
};

class TaskbarProgressTest : public TWindowedDialogTest
{
};

} // namespace

// The dialog's content pushes put its fraction on the launcher entry; its end takes the bar
// away.
TEST_F(TaskbarProgressTest, TheDialogsProgressReachesTheLauncherEntry)
{
  ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no session bus: run under dbus-run-session";
  TLauncherEntryListener lListener;
  ASSERT_TRUE(lListener.Connected);
  const Ref<TWinProgressDialog> lDialog =
      Make<TWinProgressDialog>(nullptr, TProgressDialogOptions(pdoShowImmediately), 60000);
  lDialog->SetMax(200);
  lDialog->Show();
  lDialog->StepIt(50, QString(), QString());
  bool lSawQuarter = false;
  while (!lSawQuarter && lListener.WaitForUpdate())
    lSawQuarter = lListener.Updates.last().Visible && qFuzzyCompare(lListener.Updates.last().Progress, 0.25);
  ASSERT_TRUE(lSawQuarter);
  EXPECT_EQ(lListener.Updates.last().Uri, TTaskbarProgress::ApplicationUri());
  EXPECT_TRUE(lListener.Updates.last().Uri.startsWith(QLatin1String("application://")));
  lDialog->Close();
  ASSERT_TRUE(lListener.WaitForUpdate());
  EXPECT_FALSE(lListener.Updates.last().Visible);
}

// The embedded bar mirrors its steps, and hiding it from the task bar takes the bar away.
TEST_F(TaskbarProgressTest, TheEmbeddedBarMirrorsItsSteps)
{
  TLauncherEntryListener lListener;
  ASSERT_TRUE(lListener.Connected);
  QWidget lHost;
  auto* lBar = new TQivProgressBar(&lHost);
  lHost.show();
  lBar->SetMax(10);
  lBar->Show();
  lBar->StepBy(4);
  bool lSawStep = false;
  while (!lSawStep && lListener.WaitForUpdate())
    lSawStep = lListener.Updates.last().Visible && qFuzzyCompare(lListener.Updates.last().Progress, 0.4);
  ASSERT_TRUE(lSawStep);
  lBar->SetShowInTaskbar(false);
  ASSERT_TRUE(lListener.WaitForUpdate());
  EXPECT_FALSE(lListener.Updates.last().Visible);
}

#include "TestTaskbarProgress.moc"
