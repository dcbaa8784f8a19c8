// The built korvalin run from outside: the environment the programs it starts get. A run
// without windows makes its application on Qt's own event dispatcher (QT_NO_GLIB while the
// application is made); the window program it hands a run to and the children it starts
// (here a stand-in xdg-email first on PATH) still get the caller's environment as it was,
// whether the caller had QT_NO_GLIB unset, empty or set.
#include "tests/app/KorvalinRunSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <array>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace KorvalinRun;

// The variables a shell adds on its own to what it was given.
bool IsShellsOwn(const QByteArray& pEntry)
{
  for (const char* lName : {"PWD=", "OLDPWD=", "SHLVL=", "_="})
    if (pEntry.startsWith(lName))
      return true;
  return false;
}

// "NAME=value" entries (as text, so that a difference reads as such) without the shell's own.
std::set<std::string> EnvironmentEntries(const QList<QByteArray>& pEntries)
{
  std::set<std::string> lEntries;
  for (const QByteArray& lEntry : pEntries)
    if (!lEntry.isEmpty() && !IsShellsOwn(lEntry))
      lEntries.insert(lEntry.toStdString());
  return lEntries;
}

// What the child got against what the caller gave it.
void ExpectTheCallersEnvironment(const QByteArray& pRecorded, const TProgramOptions& pOptions)
{
  const std::vector<QByteArray> lGiven = ProgramEnvironment(pOptions);
  EXPECT_EQ(EnvironmentEntries(pRecorded.split('\0')),
            EnvironmentEntries(QList<QByteArray>(lGiven.begin(), lGiven.end())));
}

class RunEnvironment : public ::testing::Test
{
protected:
  void SetUp() override { ASSERT_TRUE(fHome.isValid()); }

  QString InHome(const QString& pName) const { return fHome.path() + u'/' + pName; }

  // A script at pPath that writes its environment (NUL-separated) to pRecord and ends.
  static void WriteEnvironmentRecorder(const QString& pPath, const QString& pRecord)
  {
    QFile lFile(pPath);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    lFile.write("#!/bin/sh\nenv -0 > \"" + QFile::encodeName(pRecord) + "\"\nexit 0\n");
    lFile.close();
    ASSERT_TRUE(lFile.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
  }

  static QByteArray ReadAll(const QString& pPath)
  {
    QFile lFile(pPath);
    return lFile.open(QIODevice::ReadOnly) ? lFile.readAll() : QByteArray();
  }

  // What the caller's environment was for one case: QT_NO_GLIB unset, empty or set.
  struct TCase
  {
    const char* Name;
    std::optional<QByteArray> NoGlib;
  };
  static constexpr int cCaseCount = 4;
  static std::array<TCase, cCaseCount> Cases()
  {
    return {{{"unset", std::nullopt}, {"empty", QByteArray("")}, {"zero", QByteArray("0")}, {"one", QByteArray("1")}}};
  }

  QTemporaryDir fHome;
};

// A run without windows hands its mail to xdg-email: the child's environment is the one
// the run was started with.
TEST_F(RunEnvironment, AChildOfARunWithoutWindowsGetsTheCallersEnvironment)
{
  ASSERT_TRUE(QDir().mkpath(InHome(S("bin"))));
  const QString lRecord = InHome(S("child-environment"));
  WriteEnvironmentRecorder(InHome(S("bin/xdg-email")), lRecord);
  const QString lBody = InHome(S("body.txt"));
  {
    QFile lFile(lBody);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly) && lFile.write("a body\n") == 7);
  }
  for (const TCase& lCase : Cases()) {
    SCOPED_TRACE(lCase.Name);
    QFile::remove(lRecord);
    TProgramOptions lOptions = Options(fHome.path());
    lOptions.Environment.emplace_back(QByteArray("PATH"), QFile::encodeName(InHome(S("bin"))) + ':' + qgetenv("PATH"));
    lOptions.Environment.emplace_back(QByteArray("QT_NO_GLIB"), lCase.NoGlib);
    const TRun lRun =
        KorvalinRun::Run({S("/NOGUI"), S("/SENDMAPIMAIL"), S("/EMAILTO"), S("b@example.test"), S("/EMAILSUBJECT"),
                          S("s"), S("/EMAILFORMAT"), S("TEXT"), S("/EMAILCONTENTFILE"), lBody},
                         lOptions);
    ASSERT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
    const QByteArray lGot = ReadAll(lRecord);
    ASSERT_FALSE(lGot.isEmpty()) << "xdg-email was not started";
    ExpectTheCallersEnvironment(lGot, lOptions);
    const bool lHasNoGlib = lGot.startsWith("QT_NO_GLIB=") || lGot.contains(QByteArray("\0QT_NO_GLIB=", 12));
    EXPECT_EQ(lHasNoGlib, lCase.NoGlib.has_value());
  }
}

// A run with a window goes to korvalin-window beside the program, with the environment it
// was started with. The program is copied into the test's folder beside a stand-in window
// program that records its environment.
TEST_F(RunEnvironment, TheWindowProgramGetsTheCallersEnvironment)
{
  ASSERT_TRUE(QDir().mkpath(InHome(S("program"))));
  const QString lProgram = InHome(S("program/korvalin"));
  ASSERT_TRUE(QFile::copy(KorvalinExecutable(), lProgram));
  ASSERT_TRUE(QFile::setPermissions(lProgram, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
  const QString lRecord = InHome(S("window-environment"));
  WriteEnvironmentRecorder(InHome(S("program/korvalin-window")), lRecord);
  for (const TCase& lCase : Cases()) {
    SCOPED_TRACE(lCase.Name);
    QFile::remove(lRecord);
    TProgramOptions lOptions = Options(fHome.path());
    lOptions.Environment.emplace_back(QByteArray("QT_NO_GLIB"), lCase.NoGlib);
    const TProgramRun lRun = RunProgram(lProgram, {S("/SCAN"), fHome.path()}, lOptions);
    ASSERT_TRUE(lRun.Started && !lRun.TimedOut);
    EXPECT_EQ(lRun.ExitCode, 0) << lRun.Errors.toStdString();
    const QByteArray lGot = ReadAll(lRecord);
    ASSERT_FALSE(lGot.isEmpty()) << "korvalin-window was not started";
    ExpectTheCallersEnvironment(lGot, lOptions);
  }
}

} // namespace
