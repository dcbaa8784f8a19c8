// The scheduled tasks as systemd user units: what systemd itself makes of the units written
// (systemd-analyze verify and calendar), the run times, the arguments by systemd's escaping
// rules, names, deleting, and the calls to the user's service manager.
#include "core/base/Qiv.Exceptions.h"
#include "core/system/Qiv.System.Process.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"
#include "tests/support/TestSupport.h"
#include "windows/scheduler/Qiv.Scheduler.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Records what the scheduler asks of the service manager.
class TRecordingManager : public TInterfacedObject, public virtual IUserServiceManager
{
public:
  QStringList Calls;
  void Reload() override { Calls << QStringLiteral("reload"); }
  void EnableAndStart(const QString& pUnit) override { Calls << QStringLiteral("enable ") + pUnit; }
  void StopAndDisable(const QString& pUnit) override { Calls << QStringLiteral("disable ") + pUnit; }
  void Start(const QString& pUnit) override { Calls << QStringLiteral("start ") + pUnit; }
  void Stop(const QString& pUnit) override { Calls << QStringLiteral("stop ") + pUnit; }
  QString UnitFileState(const QString&) override { return QStringLiteral("enabled"); }
  QString ActiveState(const QString&) override { return QStringLiteral("inactive"); }
  int32_t LastExitStatus(const QString&) override { return 0; }
};

class SchedulerTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fRoot.isValid());
    fOldConfig = qgetenv("XDG_CONFIG_HOME");
    fHadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    fOldTz = qgetenv("TZ");
    fHadTz = qEnvironmentVariableIsSet("TZ");
    qputenv("XDG_CONFIG_HOME", fRoot.filePath(QStringLiteral("config")).toUtf8());
    // The program and systemd-analyze read the same zone.
    qputenv("TZ", "UTC");
    tzset();
    fProgram = MakeProgram(QStringLiteral("korvalin"));
    fManager = Make<TRecordingManager>();
    fScheduler = Make<TScheduler>(QString(), QStringLiteral("korvalin"), Ref<IUserServiceManager>(fManager));
  }

  void TearDown() override
  {
    // A name that is not UTF-8 is removed by its bytes (QTemporaryDir would miss it).
    EXPECT_TRUE(RemoveTreeAt(EncodeFileName(fRoot.path())));
    if (fHadConfig)
      qputenv("XDG_CONFIG_HOME", fOldConfig);
    else
      qunsetenv("XDG_CONFIG_HOME");
    if (fHadTz)
      qputenv("TZ", fOldTz);
    else
      qunsetenv("TZ");
    tzset();
  }

  // An executable script named pName in the test's own folder.
  QString MakeProgram(const QString& pName)
  {
    const QString lFolder = fRoot.filePath(QStringLiteral("bin"));
    QDir().mkpath(lFolder);
    const QString lPath = lFolder + QLatin1Char('/') + pName;
    const QByteArray lBytes = EncodeFileName(lPath);
    FILE* lFile = std::fopen(lBytes.constData(), "w");
    EXPECT_NE(lFile, nullptr) << lBytes.constData();
    if (!lFile)
      return lPath;
    std::fputs("#!/bin/sh\nexit 0\n", lFile);
    std::fclose(lFile);
    ::chmod(lBytes.constData(), 0755);
    return lPath;
  }

  QString UnitFolder() const { return TScheduler::DefaultUnitFolder(); }

  QStringList UnitFolderEntries() const
  {
    QStringList lNames;
    ListFolder(UnitFolder(), TFollowLinks::No, [&](int, const char* pName, unsigned char) {
      lNames << DecodeFileName(pName);
      return true;
    });
    lNames.sort();
    return lNames;
  }

  QByteArray ReadUnit(const QString& pFile) const
  {
    QFile lFile(UnitFolder() + QLatin1Char('/') + pFile);
    EXPECT_TRUE(lFile.open(QIODevice::ReadOnly)) << pFile.toStdString();
    return lFile.readAll();
  }

  Ref<IScheduledTask> Create(const QString& pName, const TTriggerOptions& pTrigger, const QString& pParams = {},
                             const QString& pProgram = {})
  {
    return fScheduler->CreateTask(TTaskCreationParameters::Create(pName, pProgram.isEmpty() ? fProgram : pProgram,
                                                                  pParams, pTrigger, {}, {}, TTaskRunLevel::NoAdmin));
  }

  // systemd-analyze verify on the task's two units; empty when it passed, else what it said.
  std::string Verify(const QString& pTaskName)
  {
    const QString lStem = TaskUnitStem(pTaskName);
    // A user manager of systemd-analyze's own needs a runtime folder; it gets one here.
    const QString lRuntime = fRoot.filePath(QStringLiteral("run"));
    QDir().mkpath(lRuntime);
    ::chmod(EncodeFileName(lRuntime).constData(), 0700);
    TProgramOptions lOptions;
    lOptions.Environment.push_back({"XDG_RUNTIME_DIR", EncodeFileName(lRuntime)});
    const TProgramRun lRun = RunProgram(QStringLiteral("systemd-analyze"),
                                        {QStringLiteral("--user"), QStringLiteral("--man=no"), QStringLiteral("verify"),
                                         UnitFolder() + QLatin1Char('/') + lStem + QStringLiteral(".timer"),
                                         UnitFolder() + QLatin1Char('/') + lStem + QStringLiteral(".service")},
                                        lOptions);
    // verify also reports the system's own units it pulled in; only lines about ours count.
    QStringList lOurs;
    for (const QByteArray& lLine : (lRun.Output + lRun.Errors).split('\n'))
      if (lLine.contains(lStem.toUtf8()) || lLine.contains(EncodeFileName(fRoot.path())))
        lOurs << QString::fromUtf8(lLine);
    if (!lRun.Started)
      return "systemd-analyze did not start";
    if (lRun.ExitCode != 0 || !lOurs.isEmpty())
      return QStringLiteral("exit %1: %2")
          .arg(lRun.ExitCode)
          .arg(QString::fromUtf8(lRun.Output + lRun.Errors))
          .toStdString();
    return {};
  }

  static bool HaveSystemdAnalyze() { return !FindProgram(QStringLiteral("systemd-analyze")).isEmpty(); }

  QTemporaryDir fRoot;
  QByteArray fOldConfig, fOldTz;
  bool fHadConfig = false, fHadTz = false;
  QString fProgram;
  Ref<TRecordingManager> fManager;
  Ref<TScheduler> fScheduler;
};

TTriggerOptions Trigger(TTaskTriggerType pType, uint32_t pInterval = 0, uint32_t pDaysOfMonth = 0, uint32_t pWeeks = 0,
                        uint32_t pMonths = 0, uint32_t pDaysOfWeek = 0)
{
  return TTriggerOptions::Create(pType, QDate(2027, 1, 2), QTime(10, 15, 0), pInterval, pDaysOfMonth, pWeeks, pMonths,
                                 pDaysOfWeek, 0, 0, 0);
}

struct TTriggerCase
{
  const char* Name;
  TTriggerOptions Options;
  // The line the timer holds besides OnCalendar= (event triggers), or null.
  const char* EventLine;
};

std::vector<TTriggerCase> TriggerCases()
{
  TTriggerOptions lOnce = Trigger(TASK_TIME_TRIGGER_ONCE);
  lOnce.TriggerDate = QDate(2027, 3, 14);
  return {
      {"once", lOnce, nullptr},
      {"daily", Trigger(TASK_TIME_TRIGGER_DAILY, 1), nullptr},
      {"every 3 days", Trigger(TASK_TIME_TRIGGER_DAILY, 3), nullptr},
      {"weekly on Monday and Thursday", Trigger(TASK_TIME_TRIGGER_WEEKLY, 1, 0, 0, 0, cMonday | cThursday), nullptr},
      {"monthly on day 31", Trigger(TASK_TIME_TRIGGER_MONTHLYDATE, 0, 1u << 30, 0, cAllMonths), nullptr},
      {"last Friday", Trigger(TASK_TIME_TRIGGER_MONTHLYDOW, 0, 0, cLastWeek, cAllMonths, cFriday), nullptr},
      {"first and third Sunday of March and October",
       Trigger(TASK_TIME_TRIGGER_MONTHLYDOW, 0, 0, cFirstWeek | cThirdWeek, 0x204, cSunday), nullptr},
      {"at logon", Trigger(TASK_EVENT_TRIGGER_AT_LOGON), "OnStartupSec=0"},
      {"at boot", Trigger(TASK_EVENT_TRIGGER_AT_SYSTEMSTART), "OnBootSec=0"},
  };
}

// The run times systemd-analyze calendar gives for the expressions after pBase, merged.
QList<QDateTime> SystemdRunTimes(const QStringList& pExpressions, const QDateTime& pBase, int pCount)
{
  QStringList lArguments{QStringLiteral("calendar"), QStringLiteral("--iterations=%1").arg(pCount),
                         QStringLiteral("--base-time=") + pBase.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))};
  lArguments += pExpressions;
  const TProgramRun lRun = RunProgram(QStringLiteral("systemd-analyze"), lArguments);
  EXPECT_TRUE(lRun.Succeeded()) << lRun.Errors.constData();
  static const QRegularExpression cLine(
      QStringLiteral(R"((?:Next elapse|Iter\. #\d+): \w+ (\d{4}-\d\d-\d\d \d\d:\d\d:\d\d))"));
  QList<QDateTime> lTimes;
  for (const QByteArray& lLine : lRun.Output.split('\n')) {
    const auto lMatch = cLine.match(QString::fromUtf8(lLine));
    if (lMatch.hasMatch())
      lTimes << QDateTime::fromString(lMatch.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  }
  std::sort(lTimes.begin(), lTimes.end());
  lTimes.erase(std::unique(lTimes.begin(), lTimes.end()), lTimes.end());
  if (lTimes.size() > pCount)
    lTimes.resize(pCount);
  return lTimes;
}

QStringList CalendarLines(const QByteArray& pTimer)
{
  QStringList lLines;
  for (const TUnitEntry& lEntry : ParseUnitText(pTimer))
    if (lEntry.Section == QLatin1String("Timer") && lEntry.Key == QLatin1String("OnCalendar"))
      lLines << QString::fromUtf8(lEntry.Value);
  return lLines;
}

} // namespace

// Every trigger: the units pass systemd's own check, the next five runs the program computes
// for the OnCalendar= it wrote are the ones systemd computes, the event triggers use the
// manager's start or the machine's, and the task reads back with the same trigger.
TEST_F(SchedulerTest, TriggersWrittenAsSystemdComputesThem)
{
  if (!HaveSystemdAnalyze())
    GTEST_SKIP() << "systemd-analyze is not installed";
  const QDateTime lBase(QDate(2027, 1, 2), QTime(12, 34, 56));
  for (const TTriggerCase& lCase : TriggerCases()) {
    SCOPED_TRACE(lCase.Name);
    const QString lName = QString::fromUtf8(lCase.Name);
    const Ref<IScheduledTask> lTask = Create(lName, lCase.Options, QStringLiteral("/NOGUI /SCAN /home"));
    ASSERT_TRUE(lTask);
    EXPECT_EQ(Verify(lName), "");
    const QByteArray lTimer = ReadUnit(TaskUnitStem(lName) + QStringLiteral(".timer"));
    const QStringList lCalendar = CalendarLines(lTimer);
    EXPECT_EQ(lCalendar, CalendarExpressions(lCase.Options));
    const QList<QDateTime> lOurs = NextRunTimes(lCase.Options, lBase, 5);
    if (lCase.EventLine) {
      EXPECT_TRUE(lCalendar.isEmpty());
      EXPECT_TRUE(lOurs.isEmpty());
      EXPECT_TRUE(lTimer.contains(QByteArray(lCase.EventLine) + '\n')) << lTimer.constData();
    } else {
      EXPECT_EQ(lOurs, SystemdRunTimes(lCalendar, lBase, 5));
      EXPECT_EQ(lOurs.size(), lCase.Options.TriggerType == TASK_TIME_TRIGGER_ONCE ? 1 : 5);
    }
    EXPECT_EQ(lTask->GetTriggerOptions(), lCase.Options);
    EXPECT_TRUE(Supports<IValidate>(lTask)->IsValid());
  }
  // Spot checks of the calendars themselves.
  EXPECT_EQ(CalendarExpressions(Trigger(TASK_TIME_TRIGGER_DAILY, 3)), QStringList{S("*-*-02/3 10:15:00")});
  EXPECT_EQ(CalendarExpressions(Trigger(TASK_TIME_TRIGGER_MONTHLYDOW, 0, 0, cLastWeek, cAllMonths, cFriday)),
            QStringList{S("Fri *-*~07/1 10:15:00")});
  const QList<QDateTime> lLastFridays =
      NextRunTimes(Trigger(TASK_TIME_TRIGGER_MONTHLYDOW, 0, 0, cLastWeek, cAllMonths, cFriday), lBase, 2);
  EXPECT_EQ(lLastFridays, (QList<QDateTime>{QDateTime(QDate(2027, 1, 29), QTime(10, 15)),
                                            QDateTime(QDate(2027, 2, 26), QTime(10, 15))}));
}

// Schedules a timer cannot keep are refused with the reason, and nothing is written.
TEST_F(SchedulerTest, SchedulesWithoutCalendarAreRefused)
{
  const std::vector<TTriggerOptions> lCases = {
      Trigger(TASK_EVENT_TRIGGER_ON_IDLE),
      Trigger(TASK_TIME_TRIGGER_WEEKLY, 2, 0, 0, 0, cMonday),
      Trigger(TASK_TIME_TRIGGER_WEEKLY, 1, 0, 0, 0, 0),
      Trigger(TASK_TIME_TRIGGER_DAILY, 0),
      Trigger(TASK_TIME_TRIGGER_MONTHLYDATE, 0, 1, 0, 0),
  };
  for (const TTriggerOptions& lCase : lCases) {
    SCOPED_TRACE(TriggerTypeToKey(lCase.TriggerType).toStdString());
    EXPECT_THROW(Create(QStringLiteral("refused"), lCase), EArgumentException);
    EXPECT_TRUE(UnitFolderEntries().isEmpty()) << UnitFolderEntries().join(QLatin1Char(' ')).toStdString();
  }
  EXPECT_THROW(TriggerTypeToKey(static_cast<TTaskTriggerType>(8)), EUnknownEnumException);
}

// Arguments and the program's own path come back unchanged through ExecStart=, by
// systemd's rules; systemd accepts the line; a line break is refused before anything is
// written.
TEST_F(SchedulerTest, ExecStartKeepsEveryPath)
{
  const QString lNotUtf8 = DecodeFileName(QByteArray("caf\xE9-\xFF\xFE"));
  const QStringList lArguments = {
      S("/NOGUI"),
      S("/SCAN"),
      S("/srv/with blanks/and  two"),
      S("/srv/100%/%n%%"),
      S("/srv/$HOME/${USER}/$$"),
      S("/srv/\"double\" and 'single'"),
      S("/srv/back\\slash\\"),
      S("/srv/tab\there"),
      S("/srv/;"),
      S("/srv/\u00E9t\u00E9 \u65E5\u672C"),
      QStringLiteral("/srv/") + lNotUtf8,
      S("/EMAIL"),
      S("a@example.org;b@example.org"),
  };
  const QString lProgram = MakeProgram(QStringLiteral("kor valin %h $x ") + DecodeFileName(QByteArray("\xFF")));
  ASSERT_TRUE(PathExists(lProgram));
  const Ref<TScheduler> lScheduler =
      Make<TScheduler>(QString(), QStringLiteral("kor valin %h $x ") + DecodeFileName(QByteArray("\xFF")),
                       Ref<IUserServiceManager>(fManager));
  const Ref<IScheduledTask> lTask = lScheduler->CreateTask(
      TTaskCreationParameters::Create(S("paths"), lProgram, JoinCommandLineArguments(lArguments),
                                      Trigger(TASK_TIME_TRIGGER_DAILY, 1), {}, {}, TTaskRunLevel::NoAdmin));
  ASSERT_TRUE(lTask);
  EXPECT_EQ(lTask->GetApplicationName(), lProgram);
  EXPECT_EQ(SplitCommandLineArguments(lTask->GetParameters()), lArguments);

  const QByteArray lService = ReadUnit(TaskUnitStem(S("paths")) + S(".service"));
  EXPECT_TRUE(lService.contains("\"/srv/100%%/%%n%%%%\"")) << lService.constData();
  EXPECT_TRUE(lService.contains("\"/srv/$$HOME/$${USER}/$$$$\"")) << lService.constData();
  EXPECT_TRUE(lService.contains("\"/srv/\\\"double\\\" and 'single'\"")) << lService.constData();
  EXPECT_TRUE(lService.contains("\"/srv/caf\\xe9-\\xff\\xfe\"")) << lService.constData();
  EXPECT_TRUE(lService.contains("\"/srv/tab\\x09here\"")) << lService.constData();
  EXPECT_TRUE(lService.contains("\"/srv/\xC3\xA9t\xC3\xA9 ")) << "valid UTF-8 stays as it is";
  if (HaveSystemdAnalyze()) {
    EXPECT_EQ(Verify(S("paths")), "");
  }

  EXPECT_TRUE(lService.contains("ExecStart=\"" + EncodeFileName(fRoot.path()) + "/bin/kor valin %%h $x \\xff\" "))
      << "the program: \"%\" doubled, \"$\" as it is";

  // A program systemd cannot start is refused with the reason.
  try {
    Create(S("quoted program"), Trigger(TASK_TIME_TRIGGER_DAILY, 1), {}, MakeProgram(S("it's")));
    ADD_FAILURE() << "a quote in the program was written";
  } catch (const EArgumentException& lError) {
    EXPECT_TRUE(lError.Message().contains(S("a quote, a backslash or a control character")))
        << lError.Message().toStdString();
  }

  // Values systemd would expand or refuse are not read as arguments.
  QStringList lRead;
  EXPECT_FALSE(ParseExecStartValue("\"/bin/x\" \"%n\"", lRead));
  EXPECT_FALSE(ParseExecStartValue("\"/bin/x\" $HOME", lRead));
  EXPECT_FALSE(ParseExecStartValue("\"/bin/x\" \"open", lRead));
  EXPECT_FALSE(ParseExecStartValue("\"/bin/x\" \"\\q\"", lRead));
  ASSERT_TRUE(ParseExecStartValue("-/bin/x a\\sb 'c d' \\101", lRead));
  EXPECT_EQ(lRead, (QStringList{S("/bin/x"), S("a b"), S("c d"), S("A")}));

  // A line break in the program or an argument: refused with the reason, nothing written.
  const QStringList lBefore = UnitFolderEntries();
  for (const auto& [lProgramPath, lParams] :
       {std::pair{fProgram, JoinCommandLineArguments({S("/SCAN"), S("/srv/line\nbreak")})},
        std::pair{fProgram + S("\nx"), QString()}}) {
    try {
      Create(S("line break"), Trigger(TASK_TIME_TRIGGER_DAILY, 1), lParams, lProgramPath);
      ADD_FAILURE() << "a line break was written";
    } catch (const EArgumentException& lError) {
      EXPECT_TRUE(lError.Message().contains(S("cannot hold a line break"))) << lError.Message().toStdString();
    }
  }
  EXPECT_EQ(UnitFolderEntries(), lBefore);
}

// Task names: any printable name comes back from its unit's file name; names that cannot be
// units are refused; a taken name fails with code 80; other programs' units are not listed.
TEST_F(SchedulerTest, NamesAndListing)
{
  const QStringList lNames = {S("Weekly scan"), S("a-b/"),       S(".hidden"),   S("\u00C4pfel \u65E5\u672C"),
                              S("x\\y:z_1.2"),  S("100% $HOME"), S("ends in \\")};
  for (const QString& lName : lNames) {
    if (lName.contains(QLatin1Char('/'))) {
      EXPECT_THROW(Create(lName, Trigger(TASK_TIME_TRIGGER_DAILY, 1)), EArgumentException);
      continue;
    }
    ASSERT_TRUE(Create(lName, Trigger(TASK_TIME_TRIGGER_DAILY, 1))) << lName.toStdString();
    if (HaveSystemdAnalyze()) {
      EXPECT_EQ(Verify(lName), "") << lName.toStdString();
    }
    EXPECT_TRUE(QRegularExpression(S("^korvalin-[A-Za-z0-9_.\\\\]+$")).match(TaskUnitStem(lName)).hasMatch())
        << TaskUnitStem(lName).toStdString();
  }
  for (const QString& lBad : {QString(), S("   "), S("tab\tname"), S("line\nname"), QString(300, QLatin1Char('n'))})
    EXPECT_THROW(Create(lBad, Trigger(TASK_TIME_TRIGGER_DAILY, 1)), EArgumentException) << lBad.toStdString();

  try {
    Create(S("weekly SCAN"), Trigger(TASK_TIME_TRIGGER_DAILY, 1));
    ADD_FAILURE() << "a taken name was accepted";
  } catch (const EOleSysError& lError) {
    EXPECT_EQ(lError.ErrorCode, 80);
    EXPECT_EQ(lError.Message(), S("A task with the name \"weekly SCAN\" already exists."));
  }

  // A task of another program in the same folder is not one of ours.
  const Ref<TScheduler> lOther =
      Make<TScheduler>(QString(), S("other"), Ref<IUserServiceManager>(Make<TRecordingManager>()));
  ASSERT_TRUE(lOther->CreateTask(TTaskCreationParameters::Create(
      S("foreign"), MakeProgram(S("other")), {}, Trigger(TASK_TIME_TRIGGER_DAILY, 1), {}, {}, TTaskRunLevel::NoAdmin)));
  QStringList lListed;
  for (const Ref<IScheduledTask>& lTask : fScheduler->GetTasks())
    lListed << lTask->GetName();
  QStringList lExpected = {S("Weekly scan"), S(".hidden"),    S("\u00C4pfel \u65E5\u672C"),
                           S("x\\y:z_1.2"),  S("100% $HOME"), S("ends in \\")};
  lListed.sort();
  lExpected.sort();
  EXPECT_EQ(lListed, lExpected);
  EXPECT_FALSE(fScheduler->GetTask(S("foreign")));
  EXPECT_TRUE(fScheduler->GetTask(S("WEEKLY SCAN")));
  const Ref<IScheduledTask> lWeekly = fScheduler->GetTask(S("Weekly scan"));
  EXPECT_EQ(lWeekly->GetTriggerDescription(), Trigger(TASK_TIME_TRIGGER_DAILY, 1).ToString());
  EXPECT_TRUE(lWeekly->GetTriggerDescription().endsWith(S(" every day")));
}

// Deleting a task disables its timer and removes its two files, and nothing else: other
// tasks, a foreign unit and the wants folder stay.
TEST_F(SchedulerTest, DeleteRemovesExactlyTheTwoFiles)
{
  ASSERT_TRUE(Create(S("one"), Trigger(TASK_TIME_TRIGGER_DAILY, 1)));
  ASSERT_TRUE(Create(S("two"), Trigger(TASK_TIME_TRIGGER_DAILY, 2)));
  ASSERT_TRUE(Create(S("two-b"), Trigger(TASK_TIME_TRIGGER_DAILY, 1)));
  QDir().mkpath(UnitFolder() + S("/timers.target.wants"));
  QFile lForeign(UnitFolder() + S("/korvalin-two.service.d.conf"));
  ASSERT_TRUE(lForeign.open(QIODevice::WriteOnly));
  lForeign.write("[Service]\n");
  lForeign.close();
  const QStringList lBefore = UnitFolderEntries();
  fManager->Calls.clear();

  fScheduler->DeleteTask(S("two"));

  QStringList lExpected = lBefore;
  lExpected.removeOne(S("korvalin-two.timer"));
  lExpected.removeOne(S("korvalin-two.service"));
  ASSERT_EQ(lExpected.size(), lBefore.size() - 2);
  EXPECT_EQ(UnitFolderEntries(), lExpected);
  EXPECT_EQ(fManager->Calls, (QStringList{S("disable korvalin-two.timer"), S("reload")}));
  EXPECT_THROW(fScheduler->DeleteTask(S("two")), EOleSysError);
  EXPECT_EQ(UnitFolderEntries(), lExpected);
}

// The manager is asked to reload and enable a new timer, to start and stop the service, and
// a changed task is written again and reloaded.
TEST_F(SchedulerTest, ManagerCallsAndSave)
{
  const Ref<IScheduledTask> lTask = Create(S("calls"), Trigger(TASK_TIME_TRIGGER_DAILY, 1), S("/NOGUI"));
  ASSERT_TRUE(lTask);
  EXPECT_EQ(fManager->Calls, (QStringList{S("reload"), S("enable korvalin-calls.timer")}));
  EXPECT_TRUE(lTask->IsEnabled());
  EXPECT_EQ(lTask->GetStateText(), S("Ready"));
  fManager->Calls.clear();
  lTask->Run();
  lTask->Stop();
  lTask->SetEnabled(false);
  EXPECT_EQ(fManager->Calls, (QStringList{S("start korvalin-calls.service"), S("stop korvalin-calls.service"),
                                          S("disable korvalin-calls.timer")}));

  fManager->Calls.clear();
  lTask->SetParameters(S("/NOGUI /SCAN \"/srv/new path\""));
  lTask->SetTrigger(Trigger(TASK_TIME_TRIGGER_WEEKLY, 1, 0, 0, 0, cFriday));
  lTask->Save({}, {});
  EXPECT_EQ(fManager->Calls, QStringList{S("reload")});
  const Ref<IScheduledTask> lRead = fScheduler->GetTask(S("calls"));
  ASSERT_TRUE(lRead);
  EXPECT_EQ(SplitCommandLineArguments(lRead->GetParameters()),
            (QStringList{S("/NOGUI"), S("/SCAN"), S("/srv/new path")}));
  EXPECT_EQ(lRead->GetTriggerOptions().TriggerType, TASK_TIME_TRIGGER_WEEKLY);
  EXPECT_EQ(CalendarLines(ReadUnit(S("korvalin-calls.timer"))), QStringList{S("Fri *-*-* 10:15:00")});
}

// Enabling through the user's real service manager, where one runs. The scheduler then
// works on the units of this account's manager, which reads its own unit folders: the test
// only checks that the manager answers, and leaves the user's units alone.
TEST_F(SchedulerTest, UserManagerAnswersWhereOneRuns)
{
  QString lReason;
  const Ref<IUserServiceManager> lManager = DefaultUserManager(lReason);
  if (!lManager)
    GTEST_SKIP() << "no systemd user manager runs here (PID 1 is not systemd, or no user session): "
                 << lReason.toStdString();
  EXPECT_FALSE(lManager->ActiveState(S("default.target")).isEmpty());
  EXPECT_TRUE(lReason.isEmpty());
}

// Without a manager the task is written, counts as not enabled, and running it says how
// to get one.
TEST_F(SchedulerTest, WithoutManagerTheTaskIsWrittenAndTheAdviceGiven)
{
  QString lReason;
  if (DefaultUserManager(lReason))
    GTEST_SKIP() << "a systemd user manager runs here";
  const Ref<TScheduler> lScheduler = Make<TScheduler>(QString(), S("korvalin"));
  EXPECT_FALSE(lScheduler->Manager());
  EXPECT_TRUE(lScheduler->ManagerMissingReason().contains(S("loginctl enable-linger")));
  const Ref<IScheduledTask> lTask = lScheduler->CreateTask(TTaskCreationParameters::Create(
      S("no manager"), fProgram, S("/NOGUI"), Trigger(TASK_TIME_TRIGGER_DAILY, 1), {}, {}, TTaskRunLevel::NoAdmin));
  ASSERT_TRUE(lTask);
  EXPECT_FALSE(lTask->IsEnabled());
  EXPECT_EQ(lTask->GetStateText(), S("Unknown"));
  try {
    lTask->Run();
    ADD_FAILURE() << "ran without a manager";
  } catch (const EInvalidOperation& lError) {
    EXPECT_TRUE(lError.Message().contains(S("loginctl enable-linger")));
  }
}

// The readable schedules.
TEST(TriggerOptionsText, Patterns)
{
  const struct
  {
    TTriggerOptions Options;
    const char* Text;
  } lCases[] = {
      {Trigger(TASK_TIME_TRIGGER_DAILY, 1), "At 10:15 every day"},
      {Trigger(TASK_TIME_TRIGGER_DAILY, 3), "At 10:15 every 3 days"},
      {Trigger(TASK_TIME_TRIGGER_WEEKLY, 1, 0, 0, 0, cSunday | cMonday | cThursday),
       "Weekly at 10:15 every Monday, Thursday, Sunday"},
      {Trigger(TASK_TIME_TRIGGER_MONTHLYDATE, 0, 1u | (1u << 30), 0, 0x801),
       "At 10:15 on day 1, 31 of January, December"},
      {Trigger(TASK_TIME_TRIGGER_MONTHLYDOW, 0, 0, cLastWeek, cAllMonths, cFriday),
       "Runs on the Last Friday, each January, February, March, April, May, June, July, August, September, October, "
       "November, December"},
      {Trigger(TASK_EVENT_TRIGGER_AT_LOGON), ""},
  };
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  for (const auto& lCase : lCases)
    EXPECT_EQ(lCase.Options.ToString().replace(S(" AM"), QString()), QString::fromUtf8(lCase.Text));
}
