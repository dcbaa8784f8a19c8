// The user's service manager over D-Bus, against a stand-in for systemd's manager
// (tests/windows/scheduler/fake_systemd_manager.py) on a private session bus (the test
// program runs under dbus-run-session): the calls each operation makes with their
// arguments, the states read back, the manager's refusals as errors, and the choice of the
// D-Bus manager once the bus has the service. The systemd on this machine is never asked.
#include "core/base/Qiv.Exceptions.h"
#include "tests/support/TestSupport.h"
#include "windows/scheduler/Qiv.Scheduler.UserManager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

const QString cPython = QStringLiteral("/usr/bin/python3");

QString S(const char* pText)
{
  return QString::fromUtf8(pText);
}

// One call the stand-in was answered: its member and its arguments.
struct TCall
{
  QString Member;
  QJsonArray Arguments;
};

class UserManagerDBus : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
      GTEST_SKIP() << "no session bus: the program runs under dbus-run-session (as ctest starts it)";
    if (QProcess::execute(cPython, {S("-c"), S("import dbus, gi.repository.GLib")}) != 0)
      GTEST_SKIP() << "no python3-dbus and python3-gi: the stand-in for the service manager cannot run";
    const QJsonObject lUnits{
        {S("korvalin-weekly.timer"), QJsonObject{{S("file"), S("disabled")}, {S("active"), S("inactive")}}},
        {S("korvalin-weekly.service"),
         QJsonObject{{S("file"), S("static")}, {S("active"), S("inactive")}, {S("status"), 3}}},
    };
    fManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    fManager.start(cPython, {ProjectPath(S("tests/windows/scheduler/fake_systemd_manager.py")),
                             QString::fromUtf8(QJsonDocument(lUnits).toJson(QJsonDocument::Compact))});
    ASSERT_TRUE(fManager.waitForStarted(-1)) << qPrintable(fManager.errorString());
    ASSERT_EQ(ReadLine(), S("ready"));
  }

  void TearDown() override
  {
    if (fManager.state() == QProcess::NotRunning)
      return;
    ::kill(static_cast<pid_t>(fManager.processId()), SIGTERM);
    fManager.waitForFinished(-1);
  }

  // The next line the stand-in writes; empty when it ends first.
  QString ReadLine()
  {
    while (!fManager.canReadLine())
      if (!fManager.waitForReadyRead(-1))
        return fManager.canReadLine() ? QString::fromUtf8(fManager.readLine()).trimmed() : QString();
    return QString::fromUtf8(fManager.readLine()).trimmed();
  }

  // The next pCount calls the stand-in answered.
  std::vector<TCall> Calls(int pCount)
  {
    std::vector<TCall> lCalls;
    for (int i = 0; i < pCount; ++i) {
      const QString lLine = ReadLine();
      if (!lLine.startsWith(S("CALL "))) {
        ADD_FAILURE() << "not a call: " << qPrintable(lLine);
        break;
      }
      const QString lRest = lLine.mid(5);
      const qsizetype lSpace = lRest.indexOf(u' ');
      lCalls.push_back({lRest.left(lSpace), QJsonDocument::fromJson(lRest.mid(lSpace + 1).toUtf8()).array()});
    }
    return lCalls;
  }

  static QJsonArray Arguments(std::initializer_list<QJsonValue> pValues) { return QJsonArray(pValues); }

  QProcess fManager;
};

TEST_F(UserManagerDBus, TheManagerIsChosenOnceTheBusHasIt)
{
  EXPECT_TRUE(TDBusUserManager::IsAvailable());
  QString lReason = S("stale");
  const Ref<IUserServiceManager> lManager = DefaultUserManager(lReason);
  ASSERT_TRUE(lManager);
  EXPECT_TRUE(dynamic_cast<TDBusUserManager*>(lManager.get())) << "not the D-Bus manager";
  EXPECT_TRUE(lReason.isEmpty());
}

// Each operation makes the manager's calls in order with systemd's argument types (the
// unit lists as string arrays, the flags as booleans), and the states read back follow.
TEST_F(UserManagerDBus, EachOperationMakesTheManagersCallsAndTheStatesFollow)
{
  TDBusUserManager lManager;
  const QString lTimer = S("korvalin-weekly.timer");
  const QString lService = S("korvalin-weekly.service");
  const QJsonArray lTimers{lTimer};

  EXPECT_EQ(lManager.UnitFileState(lTimer), S("disabled"));
  EXPECT_EQ(lManager.ActiveState(lTimer), S("inactive"));
  lManager.EnableAndStart(lTimer);
  EXPECT_EQ(lManager.UnitFileState(lTimer), S("enabled"));
  EXPECT_EQ(lManager.ActiveState(lTimer), S("active"));
  EXPECT_EQ(lManager.LastExitStatus(lService), 3);
  lManager.Start(lService);
  lManager.Stop(lService);
  lManager.StopAndDisable(lTimer);
  EXPECT_EQ(lManager.UnitFileState(lTimer), S("disabled"));
  lManager.Reload();

  struct TExpected
  {
    const char* Member;
    QJsonArray Arguments;
  };
  const QJsonArray lGetActive{lTimer, S("org.freedesktop.systemd1.Unit"), S("ActiveState")};
  const TExpected cExpected[] = {
      {"GetUnitFileState", {lTimer}},
      {"LoadUnit", {lTimer}},
      {"Get", lGetActive},
      {"EnableUnitFiles", {lTimers, false, true}},
      {"Reload", {}},
      {"StartUnit", {lTimer, S("replace")}},
      {"GetUnitFileState", {lTimer}},
      {"LoadUnit", {lTimer}},
      {"Get", lGetActive},
      {"LoadUnit", {lService}},
      {"Get", {lService, S("org.freedesktop.systemd1.Service"), S("ExecMainStatus")}},
      {"StartUnit", {lService, S("replace")}},
      {"StopUnit", {lService, S("replace")}},
      {"StopUnit", {lTimer, S("replace")}},
      {"DisableUnitFiles", {lTimers, false}},
      {"Reload", {}},
      {"GetUnitFileState", {lTimer}},
      {"Reload", {}},
  };
  const std::vector<TCall> lCalls = Calls(static_cast<int>(std::size(cExpected)));
  ASSERT_EQ(lCalls.size(), std::size(cExpected));
  for (size_t i = 0; i < lCalls.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lCalls[i].Member, S(cExpected[i].Member));
    EXPECT_EQ(lCalls[i].Arguments, cExpected[i].Arguments)
        << qPrintable(QString::fromUtf8(QJsonDocument(lCalls[i].Arguments).toJson(QJsonDocument::Compact)));
  }
}

// A unit the manager does not know: its file state is empty, every other operation raises
// the manager's own message.
TEST_F(UserManagerDBus, TheManagersRefusalsAreErrorsWithItsMessage)
{
  TDBusUserManager lManager;
  const QString lUnknown = S("korvalin-gone.timer");
  EXPECT_TRUE(lManager.UnitFileState(lUnknown).isEmpty());
  struct TCase
  {
    const char* Operation;
    std::function<void()> Run;
    const char* Refused;
  };
  const TCase cCases[] = {
      {"start", [&] { lManager.Start(lUnknown); }, "refused \"StartUnit\""},
      {"stop", [&] { lManager.Stop(lUnknown); }, "refused \"StopUnit\""},
      {"enable", [&] { lManager.EnableAndStart(lUnknown); }, "refused \"EnableUnitFiles\""},
      {"state", [&] { lManager.ActiveState(lUnknown); }, "refused \"LoadUnit\""},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Operation);
    try {
      lCase.Run();
      ADD_FAILURE() << "no error";
    } catch (const EInvalidOperation& lError) {
      EXPECT_TRUE(lError.Message().contains(S(lCase.Refused))) << qPrintable(lError.Message());
      EXPECT_TRUE(lError.Message().contains(S("Unit korvalin-gone.timer not found."))) << qPrintable(lError.Message());
    }
  }
}

} // namespace
