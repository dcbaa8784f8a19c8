// The start-up sequence: its pieces in the test process, and the built korvalin run from
// outside with a settings, registry and state folder of its own and without a display.
#include "app/Korvalin.Startup.h"
#include "core/base/Qiv.Exceptions.h"
#include "core/crypto/Qiv.CryptProvider.h"
#include "core/logging/Qiv.CommandLineParser.h"
#include "core/system/Qiv.ApplicationHelper.h"
#include "core/system/Qiv.RegUtils.OptionsReader.h"
#include "core/system/Qiv.Registry.h"
#include "tests/app/KorvalinRunSupport.h"
#include "tests/platform/RegistryTestFolder.h"
#include "tests/support/EventLoopGuard.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// ---- The pieces ---------------------------------------------------------------------------

TEST(StartupPieces, OneFrontEndIsChosenBySwitchesInTheirOrder)
{
  struct TCase
  {
    // The executable's name is left out here; the loop puts it in front, since ChooseFrontEnd is
    // given the whole command line.
    QStringList Arguments;
    TFrontEnd Expected;
  };
  // The search is decided before the renamer whatever the order of the arguments: -RENAMER
  // followed by -SEARCH still gives the search form. Letter case and the indicator (- or /) make
  // no difference, but a suffix does: -Search:Internet is a search, -Search:StartX falls through
  // to the main form.
  const TCase lCases[] = {
      {{}, TFrontEnd::MainForm},
      {{S("-NOGUI")}, TFrontEnd::MainForm},
      {{S("/search:start")}, TFrontEnd::SearchForm},
      {{S("-SEARCH")}, TFrontEnd::SearchForm},
      {{S("-Search:Internet")}, TFrontEnd::SearchForm},
      {{S("-RENAMER"), S("-SEARCH")}, TFrontEnd::SearchForm},
      {{S("-renamer")}, TFrontEnd::Renamer},
      {{S("-INSTALLCERTIFICATE")}, TFrontEnd::None},
      {{S("-SETADMINFLAG"), S("x.lnk")}, TFrontEnd::None},
      {{S("-Search")}, TFrontEnd::SearchForm},
      {{S("-Search:StartX")}, TFrontEnd::MainForm}, // the whole argument must match
      {{S("Search:Start")}, TFrontEnd::MainForm},   // no indicator, no switch
  };
  for (const TCase& lCase : lCases)
    EXPECT_EQ(ChooseFrontEnd(QStringList{S("korvalin")} + lCase.Arguments), lCase.Expected)
        << lCase.Arguments.join(u' ').toStdString();
}

TEST(StartupPieces, TheSQLiteLibraryMustAnswerASQLite3Version)
{
  EXPECT_NO_THROW(RequireSQLiteLibrary());
  // SQLite packs its version as major * 1000000 + minor * 1000 + patch, so 3040001 is 3.40.1.
  EXPECT_NO_THROW(RequireSQLiteVersion(3040001));
  // No version at all, 2.8.17 and 4.0.0: a major version on either side of 3 is refused the same
  // way as a missing one.
  for (int lVersion : {0, 2008017, 4000000}) {
    try {
      RequireSQLiteVersion(lVersion);
      // Reached only when nothing was thrown. An exception of another type is not caught here and
      // fails the test by leaving it.
      ADD_FAILURE() << lVersion;
    } catch (const EQIVRequiredFileNotFoundException& lError) {
      EXPECT_EQ(lError.Message(), S("File not found: libsqlite3.so.0"));
    }
  }
}

TEST(StartupPieces, AnErrorEndingTheStartupGivesItsExitCode)
{
  // The parameter is auto because make_exception_ptr copies the static type of its argument: a
  // common base class here would slice the error and lose the type the exit code is chosen by.
  auto lCode = [](auto pError) { return ExitCodeOfStartupError(std::make_exception_ptr(pError)); };
  EXPECT_EQ(lCode(ECommandLineParserCriticalException(S("Mandatory value missing"), 160)), 160);
  EXPECT_EQ(lCode(ECommandLineParserCriticalException(S("Child"), 87)), 87);
  EXPECT_EQ(lCode(EOSError(S("denied"), 5)), 5);
  // A system error that carries the code 0 must not become the exit code 0, which a caller would
  // read as success; it ends with 1 like the errors without a code.
  EXPECT_EQ(lCode(EOSError(S("no code"), 0)), 1);
  EXPECT_EQ(lCode(EQIVRequiredFileNotFoundException(S("libsqlite3.so.0"))), 1);
  EXPECT_EQ(lCode(std::runtime_error("other")), 1);
}

TEST(StartupPieces, TheCommandLinePassPhraseIsTheUsersElseThePresetElseThePublishedDefault)
{
  // Stands before the first registry access: the first expectation needs a registry in which
  // neither root holds the value yet, and the test then writes under both roots.
  TRegistryTestFolder lRegistry;
  const QString lValueName = QString::fromLatin1(cCommandLinePassPhraseValueName);
  // The ASSERT inside leaves only this lambda, not the test, so a key that does not open shows up
  // again in the expectation that follows the call.
  auto lWrite = [&](HKEY pRoot, const QString& pValue) {
    TRegistry lKey;
    lKey.SetRootKey(pRoot);
    ASSERT_TRUE(lKey.OpenKey(TSimpleRegistryOptionsReader::DefaultRegPath(), true));
    lKey.WriteString(lValueName, pValue);
  };
  // The expectations build on each other and cannot be reordered: nothing set, then the machine's
  // value alone, then the user's above it, then the user's emptied while the machine's still
  // stands.
  EXPECT_EQ(CommandLinePassPhrase(), S("Hq4$Wt8!Zp2@Lm6#Xc9%Vb3&Ns7*Jd5^"));
  EXPECT_EQ(CommandLinePassPhrase().size(), 32);
  lWrite(HKEY_LOCAL_MACHINE, S("preset phrase"));
  EXPECT_EQ(CommandLinePassPhrase(), S("preset phrase"));
  lWrite(HKEY_CURRENT_USER, S("user phrase"));
  EXPECT_EQ(CommandLinePassPhrase(), S("user phrase"));
  lWrite(HKEY_CURRENT_USER, QString()); // empty counts as not set
  EXPECT_EQ(CommandLinePassPhrase(), S("preset phrase"));
  // The settings' own pass phrase is another value.
  EXPECT_EQ(SettingsPassPhrase(), QString::fromLatin1(cDefaultSettingsPassPhrase));
}

TEST(StartupPieces, TheArgumentsWithoutTheExecutableKeepQuotedFoldersWhole)
{
  // The executable's path has a space itself, so cutting the command line at the first space would
  // leave "Apps/korvalin" behind; the result must be empty.
  EXPECT_EQ(TApplicationHelper::GetCommandLineArguments({S("/opt/My Apps/korvalin")}), QString());
  EXPECT_EQ(
      TApplicationHelper::GetCommandLineArguments({S("/opt/My Apps/korvalin"), S("-SCAN"), S("/home/me/My Data")}),
      S("-SCAN \"/home/me/My Data\""));
  // An empty argument has to stay visible as a pair of quotes. Dropped, it would let -X take y as
  // its value when the line is parsed again.
  EXPECT_EQ(TApplicationHelper::GetCommandLineArguments({S("korvalin"), S("-X"), QString(), S("y")}), S("-X \"\" y"));
}

TEST(StartupPieces, ApplicationQueries)
{
  // The name counts without its folder, an .exe ending and letter case, and what is left must be
  // "tests" or end in ".tests". So a.TESTS.EXE matches, while MyTests lacks the dot and
  // Tests/korvalin has the word only in its folder.
  for (const char* lName : {"Tests", "tests.exe", "/x/Korvalin.Tests", "a.TESTS.EXE"})
    EXPECT_TRUE(TApplicationHelper::IsTestRun(S(lName))) << lName;
  for (const char* lName : {"korvalin", "test_startup", "Tests/korvalin", "MyTests"})
    EXPECT_FALSE(TApplicationHelper::IsTestRun(S(lName))) << lName;
  EXPECT_TRUE(TApplicationHelper::GetRegistryKey().startsWith(S("Software\\QIV Software\\")));
  EXPECT_FALSE(TApplicationHelper::IsServiceApplication());
  EXPECT_TRUE(TApplicationHelper::Is64BitApplication());
}

TEST(StartupPieces, TerminateSecureEndsTheEventLoopLaterOnTheMainThread)
{
  // Terminated() is state of the whole process and nothing here sets it back, so this test has to
  // run before the others in this process that terminate the application.
  ASSERT_FALSE(TApplicationHelper::Terminated());
  const TEventLoopGuard lGuard;
  TApplicationHelper::TerminateSecure();
  EXPECT_FALSE(TApplicationHelper::Terminated()); // scheduled, not done
  EXPECT_EQ(QCoreApplication::exec(), 0);
  // exec() returning 0 does not tell who ended the loop; only a guard that has not fired shows
  // that it was the scheduled termination.
  EXPECT_FALSE(lGuard.Fired());
  EXPECT_TRUE(TApplicationHelper::Terminated());
  EXPECT_TRUE(TApplicationHelper::IsMainFormVisible()); // no main form yet
  TApplicationHelper::SetShowMainForm(false);
  EXPECT_FALSE(TApplicationHelper::IsMainFormVisible());
  // The flag is static and outlives the test, so it is put back for the tests that run after this
  // one in the same process.
  TApplicationHelper::SetShowMainForm(true);
}

// The termination waits for the handler that asked for it to return, not for a fixed time:
// ten rounds of asking and running the event loop take far less than ten times the 300 ms
// the termination was once put off by.
TEST(StartupPieces, TerminateSecureEndsTheEventLoopAsSoonAsTheLoopRuns)
{
  const TEventLoopGuard lGuard;
  constexpr int cRounds = 10;
  const auto lStart = std::chrono::steady_clock::now();
  for (int lRound = 0; lRound < cRounds; ++lRound) {
    TApplicationHelper::TerminateSecure();
    EXPECT_EQ(QCoreApplication::exec(), 0);
  }
  // The limit is 10 * 300 / 2 = 1500 ms, half of the 3000 ms that ten fixed delays would add up
  // to. That leaves room for a slow machine and still fails if a delay of 300 ms comes back.
  EXPECT_LT(std::chrono::steady_clock::now() - lStart, std::chrono::milliseconds(cRounds * 300 / 2));
  EXPECT_FALSE(lGuard.Fired());
  EXPECT_TRUE(TApplicationHelper::Terminated());
}

TEST(StartupPieces, RestartWritesTheSettingsThenEndsTheProgram)
{
  int lWrites = 0;
  TApplicationHelper::SetWriteSettingsProcedure([&lWrites] { ++lWrites; });
  const TEventLoopGuard lGuard;
  // The program started again is this test program, asked only to list its tests.
  TApplicationHelper::Restart(false, S("--gtest_list_tests"));
  // Counted before the event loop runs: Restart writes the settings during the call itself, and
  // only the end of the program is left to the loop.
  EXPECT_EQ(lWrites, 1);
  EXPECT_EQ(QCoreApplication::exec(), 0);
  EXPECT_TRUE(TApplicationHelper::Terminated());
  // The procedure holds a reference to the local lWrites and is kept in static state, so it must
  // be taken out before this function returns.
  TApplicationHelper::SetWriteSettingsProcedure(nullptr);
}

// ---- The program from outside ----------------------------------------------------------

using KorvalinRun::TRun;

// Runs the built program as a child process with its folders below one temporary home. The test
// framework makes a new object for each test, so settings, registry and counters start empty in
// each test, while several runs within one test share them and see what the earlier ones wrote.
class StartupFromOutside : public ::testing::Test
{
protected:
  // A fatal failure in SetUp keeps the test body from running, so no test starts the program with
  // a home that was never created.
  void SetUp() override { ASSERT_TRUE(fHome.isValid()); }

  // Only composes the path; the file or folder need not exist and is not created.
  QString InHome(const char* pName) const { return fHome.path() + u'/' + S(pName); }

  // korvalin with pArguments, no display, folders inside the temporary home.
  TProgramOptions Options() const { return KorvalinRun::Options(fHome.path()); }

  TRun Run(const QStringList& pArguments) const { return KorvalinRun::Run(pArguments, Options()); }

  // korvalin as Run starts it, with standard error on a pseudo-terminal and standard output
  // on a pipe (pOutputOnTerminal: on the terminal as well). What the terminal received.
  QByteArray RunOnTerminal(const QStringList& pArguments, bool pOutputOnTerminal) const
  {
    int lMaster = -1;
    int lSlave = -1;
    int lPipe[2];
    if (::openpty(&lMaster, &lSlave, nullptr, nullptr, nullptr) != 0 || ::pipe(lPipe) != 0) {
      ADD_FAILURE() << "no pseudo-terminal";
      return {};
    }
    // All strings and pointer arrays are built before the fork, so that the child has nothing to
    // allocate between fork and execve, where only async-signal-safe calls are allowed if the
    // process has other threads.
    QList<QByteArray> lStrings{EncodeFileName(KorvalinExecutable())};
    for (const QString& lArgument : pArguments)
      lStrings.append(lArgument.toUtf8());
    std::vector<QByteArray> lEnvironment = ProgramEnvironment(Options());
    std::vector<char*> lArgv;
    std::vector<char*> lEnvp;
    // By reference, because the pointers must point into the strings held by the lists; a copy
    // made by the loop would be gone before execve reads it. For the same reason neither list may
    // change from here on.
    for (QByteArray& lString : lStrings)
      lArgv.push_back(lString.data());
    for (QByteArray& lString : lEnvironment)
      lEnvp.push_back(lString.data());
    // execve finds the end of both arrays by a null pointer.
    lArgv.push_back(nullptr);
    lEnvp.push_back(nullptr);
    // After the fork the parent closes its copies of the slave side and of the pipe's write end.
    // While it held them, the terminal would never report its other side closed and reading the
    // pipe would never reach an end.
    const pid_t lChild = ::fork();
    // In the child, _exit skips the exit handlers and buffered output copied from the test
    // process, which exit would run a second time. 127 is the shell's code for a command that
    // could not be started.
    if (lChild == 0) {
      ::dup2(lSlave, 2);
      ::dup2(pOutputOnTerminal ? lSlave : lPipe[1], 1);
      ::execve(lArgv[0], lArgv.data(), lEnvp.data());
      ::_exit(127);
    }
    ::close(lSlave);
    ::close(lPipe[1]);
    QByteArray lReceived;
    char lBuffer[4096];
    for (int lRound = 0; lRound < 1200; ++lRound) { // guard: two minutes without an end
      pollfd lPoll{lMaster, POLLIN, 0};
      // Zero is a quiet 100 ms, negative an interrupted wait; both only use up a round. A round
      // with data ends sooner but counts as well, so the limit is 1200 rounds and at most 1200 *
      // 100 ms = 120 s of waiting.
      if (::poll(&lPoll, 1, 100) <= 0)
        continue;
      // When the last descriptor of the slave side closes, poll reports the hang-up although only
      // POLLIN was asked for, so the loop comes here and the failing read ends it.
      const ssize_t lRead = ::read(lMaster, lBuffer, sizeof lBuffer);
      if (lRead <= 0)
        break; // EIO: the child's side is closed
      lReceived.append(lBuffer, lRead);
    }
    // What came through the pipe is read to its end and thrown away; only the terminal's text is
    // returned.
    while (::read(lPipe[0], lBuffer, sizeof lBuffer) > 0) {
    }
    int lStatus = 0;
    pid_t lEnded = 0;
    for (int lRound = 0; lRound < 1200 && lEnded == 0; ++lRound) { // guard: two minutes
      // With WNOHANG, 0 means the child still runs. The child's id or an error (-1) ends the loop.
      lEnded = ::waitpid(lChild, &lStatus, WNOHANG);
      if (lEnded == 0)
        ::usleep(100000);
    }
    // The second waitpid blocks, which is right after SIGKILL: it collects the killed child, so
    // that no zombie stays behind.
    if (lEnded == 0) {
      ::kill(lChild, SIGKILL);
      ::waitpid(lChild, &lStatus, 0);
      ADD_FAILURE() << "korvalin did not end";
    }
    ::close(lMaster);
    ::close(lPipe[0]);
    // The exit status is not part of the result. A program that could not be started wrote
    // nothing, so it shows up as an empty text and fails the callers' checks for a message.
    return lReceived;
  }

  static QByteArray ReadFile(const QString& pPath)
  {
    // A file that is missing gives the same empty result as an empty one. That is why the tests
    // that expect a line to be absent from a log also expect another line to be present in it.
    QFile lFile(pPath);
    return lFile.open(QIODevice::ReadOnly) ? lFile.readAll() : QByteArray();
  }

  // The first file below the home whose name is pName.
  QString FindFile(const char* pName) const
  {
    // Hidden entries are included, so folders beginning with a dot are searched too. The order of
    // the iterator is not defined, so the name should occur once below the home; without a match
    // the path is empty, and ReadFile turns that into empty content.
    QDirIterator lFiles(fHome.path(), {S(pName)}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    return lFiles.hasNext() ? lFiles.next() : QString();
  }

  // The data of the user hive's value pName under any key; -1 when there is none.
  int RegistryNumber(const char* pName) const
  {
    // The lambda calls itself, so it needs a named std::function with its type spelled out. It
    // searches depth first and the first match wins: an object {"Name": "ProgramStarts", "Data":
    // 2} anywhere in the hive gives 2.
    std::function<int(const QJsonValue&)> lFind = [&](const QJsonValue& pValue) -> int {
      if (pValue.isArray()) {
        for (const QJsonValue& lItem : pValue.toArray())
          if (const int lFound = lFind(lItem); lFound != -1)
            return lFound;
      } else if (pValue.isObject()) {
        const QJsonObject lObject = pValue.toObject();
        // Both members are required; an object with the right name but no data is searched like
        // the others. Data that is no integer gives -1, so a stored -1 cannot be told from a
        // missing value.
        if (lObject.value(S("Name")) == S(pName) && lObject.contains(S("Data")))
          return lObject.value(S("Data")).toInt(-1);
        for (const QJsonValue& lMember : lObject)
          if (const int lFound = lFind(lMember); lFound != -1)
            return lFound;
      }
      return -1;
    };
    // Without a hive file the content is empty, parses to an empty object and gives -1, the same
    // as a hive that lacks the value.
    return lFind(QJsonDocument::fromJson(ReadFile(FindFile("HKEY_CURRENT_USER.json"))).object());
  }

  QTemporaryDir fHome;
};

TEST_F(StartupFromOutside, ANoGuiRunWithoutDisplayRunsTheStepsInOrderAndEndsWithZero)
{
  const QString lLog = InHome("debug.txt");
  const TRun lRun = Run({S("/NOGUI"), S("-DEBUGLOG"), lLog});
  EXPECT_EQ(lRun.ExitCode, 0) << lRun.Error.toStdString();
  EXPECT_TRUE(lRun.Output.isEmpty()) << lRun.Output.toStdString();

  const QByteArray lText = ReadFile(lLog);
  // Starts at -1 so that the first search begins at position 0.
  qsizetype lAt = -1;
  for (const char* lStep :
       {"Start-up: moment tmInitialize", "Start-up: product information", "Start-up: container", "Start-up: settings",
        "Start-up: SQLite library", "Start-up: front end", "Usage event AppStart_Main = 1",
        "Main form: moment tmCreate", "Start-up: front end closed", "Start-up: shutdown"}) {
    // Each search starts behind the previous hit, so a step that was logged too early is not found
    // again and gives -1, which can never be greater than lAt.
    const qsizetype lNext = lText.indexOf(lStep, lAt + 1);
    EXPECT_GT(lNext, lAt) << "missing or out of order: " << lStep;
    // After a missing step the last good position is kept. Taking over the -1 would restart at the
    // top of the log and let later steps pass out of order.
    lAt = std::max(lAt, lNext);
  }
}

TEST_F(StartupFromOutside, SwitchesThatEndTheProgramEarlyCreateNoFrontEnd)
{
  const char cCertificateError[] = "Installing the publisher certificate failed.";
  // The only argument: the program ends before the settings.
  TRun lRun = Run({S("-INSTALLCERTIFICATE")});
  EXPECT_EQ(lRun.ExitCode, 0);
  EXPECT_TRUE(lRun.Error.contains(cCertificateError)) << lRun.Error.toStdString();
  // A run that reaches its main window prints its name and version to standard output, so the name
  // must not appear there.
  EXPECT_FALSE(lRun.Output.contains("Korvalin")) << lRun.Output.toStdString();
  // No count of program starts was stored, which shows that the run ended before it was counted.
  EXPECT_EQ(RegistryNumber("ProgramStarts"), -1);

  // With further arguments the start-up goes on, without a front end.
  const QString lLog = InHome("certificate.txt");
  lRun = Run({S("-INSTALLCERTIFICATE"), S("-DEBUGLOG"), lLog});
  EXPECT_TRUE(lRun.Error.contains(cCertificateError));
  QByteArray lText = ReadFile(lLog);
  EXPECT_TRUE(lText.contains("Start-up: settings"));
  // The prefix covers the events of the main form, the search and the renamer alike.
  EXPECT_FALSE(lText.contains("Usage event AppStart_"));
  EXPECT_FALSE(lRun.Output.contains("Korvalin")) << lRun.Output.toStdString();

  // UNINSTALL runs the switches of tmCreate and creates no front end.
  const QString lUninstallLog = InHome("uninstall.txt");
  lRun = Run({S("-UNINSTALL"), S("-DEBUGLOG"), lUninstallLog});
  EXPECT_EQ(lRun.ExitCode, 0) << lRun.Error.toStdString();
  lText = ReadFile(lUninstallLog);
  EXPECT_TRUE(lText.contains("Start-up: moment tmCreate for the uninstallation"));
  EXPECT_FALSE(lText.contains("Usage event AppStart_"));
  // In a full start this step comes after the settings and before the front end; an uninstallation
  // must not depend on the library.
  EXPECT_FALSE(lText.contains("Start-up: SQLite library"));

  // SETADMINFLAG ends the program at its first moment.
  const QString lAdminLog = InHome("adminflag.txt");
  lRun = Run({S("-SETADMINFLAG"), InHome("x.desktop"), S("-DEBUGLOG"), lAdminLog});
  lText = ReadFile(lAdminLog);
  EXPECT_TRUE(lText.contains("Start-up: moment tmInitialize"));
  EXPECT_FALSE(lText.contains("Start-up: settings"));
  EXPECT_FALSE(lRun.Output.contains("Korvalin")) << lRun.Output.toStdString();
}

// Every item below pRoot with its mode and content (a link: its target), for comparing trees.
QMap<QString, QByteArray> TreeBelow(const QString& pRoot)
{
  QMap<QString, QByteArray> lTree;
  // System adds links whose target is gone, which are otherwise left out. FollowSymlinks is not
  // given, so a link to a folder is listed as a link and not entered.
  QDirIterator lItems(pRoot, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
  while (lItems.hasNext()) {
    const QString lPath = lItems.next();
    struct stat lStat;
    // lstat describes a link itself instead of its target. An item that disappeared since it was
    // listed is left out of the tree.
    if (::lstat(EncodeFileName(lPath).constData(), &lStat) != 0)
      continue;
    // The octal mode holds the type as well as the permissions: a plain file with 0644 begins with
    // "100644 ", a folder with 0755 with "40755 ". Owners and times are not compared.
    QByteArray lEntry = QByteArray::number(lStat.st_mode, 8) + ' ';
    if (S_ISLNK(lStat.st_mode))
      lEntry += QFile::symLinkTarget(lPath).toUtf8();
    else if (QFile lFile(lPath); S_ISREG(lStat.st_mode) && lFile.open(QIODevice::ReadOnly))
      lEntry += lFile.readAll();
    // Keys are relative to pRoot and keep their leading slash, such as "/nautilus/scripts/Mine".
    lTree.insert(lPath.mid(pRoot.size()), lEntry);
  }
  return lTree;
}

TEST_F(StartupFromOutside, InstallWritesTheFileManagersMenusAndUninstallLeavesTheHomesAsTheyWere)
{
  // The user's own Thunar actions, three of them, and a Nautilus script of theirs.
  ASSERT_TRUE(QDir().mkpath(InHome("config/Thunar")));
  ASSERT_TRUE(QDir().mkpath(InHome("data/nautilus/scripts")));
  // The three actions differ in layout on purpose of the comparison below: tabs, everything on one
  // line, indentation by spaces, a letter outside ASCII and escaped quotes. Writing the file anew
  // from parsed XML would not give back these bytes.
  const QByteArray lUca = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n"
                          "<action>\n\t<name>Terminal</name>\n\t<unique-id>1-1</unique-id>\n"
                          "\t<command>exo-open --launch TerminalEmulator %f</command>\n\t<directories/>\n</action>\n"
                          "<action><name>Disk usage</name><unique-id>1-2</unique-id><command>du -sh %F</command>"
                          "<directories/></action>\n"
                          "  <action>\n    <name>Über</name>\n    <unique-id>1-3</unique-id>\n"
                          "    <command>echo &quot;%n&quot;</command>\n  </action>\n"
                          "</actions>\n";
  // Both pairs must have the same type for the list to compile, hence the explicit QByteArray
  // around the script's text.
  for (const auto& [lName, lContent] :
       {std::pair{"config/Thunar/uca.xml", lUca}, std::pair{"data/nautilus/scripts/Mine", QByteArray("#!/bin/sh\n")}}) {
    QFile lFile(InHome(lName));
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write(lContent);
  }
  // The program's own registry stays out of the homes compared.
  TProgramOptions lOptions = Options();
  // By default the registry lies in config/korvalin/registry, inside one of the compared trees,
  // and each run would change it there.
  lOptions.Environment.emplace_back("KORVALIN_REGISTRY_ROOT", EncodeFileName(InHome("registry")));
  // Taken after the user's files are written and before the first run; this is the state the
  // uninstallation must bring back.
  const QMap<QString, QByteArray> lData = TreeBelow(InHome("data"));
  const QMap<QString, QByteArray> lConfig = TreeBelow(InHome("config"));

  TRun lRun = KorvalinRun::Run({S("/INSTALL"), S("/NOGUI")}, lOptions);
  ASSERT_EQ(lRun.ExitCode, 0) << lRun.Error.toStdString();
  for (const char* lFile : {"data/kio/servicemenus/Korvalin.desktop", "data/nautilus/scripts/Scan with Korvalin",
                            "data/nemo/actions/Korvalin_Duplicate.nemo_action"})
    EXPECT_TRUE(QFile::exists(InHome(lFile))) << lFile;
  // Counts only the program's own entries; the user's ids 1-1 to 1-3 do not match the prefix.
  EXPECT_EQ(ReadFile(InHome("config/Thunar/uca.xml")).count("<unique-id>korvalin-"), 4);

  // REMOVECONTEXTMENU takes them out as well; INSTALL writes them again.
  lRun = KorvalinRun::Run({S("/REMOVECONTEXTMENU"), S("/NOGUI")}, lOptions);
  ASSERT_EQ(lRun.ExitCode, 0) << lRun.Error.toStdString();
  // The folder itself must be gone, not only the menu file in it, because the installation had
  // created it.
  EXPECT_FALSE(QFile::exists(InHome("data/kio")));
  EXPECT_EQ(ReadFile(InHome("config/Thunar/uca.xml")), lUca);
  lRun = KorvalinRun::Run({S("/INSTALL"), S("/NOGUI")}, lOptions);
  ASSERT_EQ(lRun.ExitCode, 0) << lRun.Error.toStdString();
  EXPECT_TRUE(QFile::exists(InHome("data/kio/servicemenus/Korvalin.desktop")));

  lRun = KorvalinRun::Run({S("/UNINSTALL")}, lOptions);
  ASSERT_EQ(lRun.ExitCode, 0) << lRun.Error.toStdString();
  // Comparing the maps finds leftovers as well as losses: an empty folder that stayed, a user's
  // file that is gone, or a changed mode each make them differ.
  EXPECT_EQ(TreeBelow(InHome("data")), lData);
  EXPECT_EQ(TreeBelow(InHome("config")), lConfig);
}

TEST_F(StartupFromOutside, TheSearchAndRenamerSwitchesChooseTheirFrontEnd)
{
  struct TCase
  {
    QStringList Arguments;
    const char* Event;
    // Neither front end can do what it was asked without a window: a search without a path
    // to search says so and ends with 1; the renamer, a window, says it needs a display and
    // ends with 50 (ERROR_NOT_SUPPORTED).
    int ExitCode;
    const char* Error;
  };
  const TCase lCases[] = {
      {{S("-search:start")}, "AppStart_Search", 1, "No available path for searching was checked."},
      {{S("/RENAMER"), S("-SEARCH")}, "AppStart_Search", 1, "No available path for searching was checked."},
      {{S("-Renamer")}, "AppStart_Renamer", 50, "needs a display"}};
  for (const TCase& lCase : lCases) {
    const QString lLog = InHome("frontend.txt");
    // The cases share one log name, so the log of the case before must go: its start event would
    // be counted below, where exactly one is allowed.
    QFile::remove(lLog);
    const TRun lRun = Run(lCase.Arguments + QStringList{S("-NOGUI"), S("-DEBUGLOG"), lLog});
    EXPECT_EQ(lRun.ExitCode, lCase.ExitCode) << lRun.Error.toStdString();
    EXPECT_TRUE(lRun.Error.contains(lCase.Error)) << lRun.Error.toStdString();
    const QByteArray lText = ReadFile(lLog);
    EXPECT_TRUE(lText.contains(QByteArray("Usage event ") + lCase.Event)) << lCase.Event;
    EXPECT_EQ(lText.count("Usage event AppStart_"), 1);
  }
}

// The renamer front end refuses a command line it cannot run with the reason and a non-zero
// exit code, before it looks for a display; nothing is renamed.
TEST_F(StartupFromOutside, TheRenamerRefusesABrokenCommandLineWithItsReason)
{
  const QString lItem = InHome("photo.jpg");
  {
    // The block closes the file before the program is started on it.
    QFile lFile(lItem);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
  }
  struct TCase
  {
    QStringList Arguments;
    int ExitCode;
    QString Error;
  };
  // In the first case one item exists and one does not: a single missing item refuses the whole
  // command line. An -IMPORT without its file fails like one whose file is missing.
  const TCase lCases[] = {
      {{S("-RENAMER"), lItem, InHome("gone.jpg")}, 87, S("The item \"") + InHome("gone.jpg") + S("\" does not exist.")},
      {{S("-RENAMER"), S("-IMPORT"), InHome("gone.lst")}, 87, S("Import failed.")},
      {{S("-RENAMER"), S("-IMPORT")}, 87, S("Import failed.")},
      // A command line that can run still needs a display.
      {{S("-RENAMER"), lItem}, 50, S("needs a display")},
  };
  for (const TCase& lCase : lCases) {
    const TRun lRun = Run(lCase.Arguments);
    EXPECT_EQ(lRun.ExitCode, lCase.ExitCode) << lCase.Arguments.join(u' ').toStdString();
    EXPECT_TRUE(lRun.ErrorText().contains(lCase.Error.toUtf8())) << lRun.Error.toStdString();
  }
  EXPECT_TRUE(QFile::exists(lItem));
}

TEST_F(StartupFromOutside, EachRunIsCountedOnce)
{
  EXPECT_EQ(Run({S("-NOGUI")}).ExitCode, 0);
  EXPECT_EQ(RegistryNumber("ProgramStarts"), 1);
  EXPECT_EQ(Run({S("-NOGUI")}).ExitCode, 0);
  // Run in the same home, so the count goes on from 1. Counting twice in a run or starting over
  // would both miss the 2.
  EXPECT_EQ(RegistryNumber("ProgramStarts"), 2);
}

TEST_F(StartupFromOutside, ARunWithAWindowSaysWhatItIs)
{
  const TRun lRun = Run({});
  EXPECT_EQ(lRun.ExitCode, 0);
  EXPECT_TRUE(lRun.Output.contains("Korvalin 9.")) << lRun.Output.toStdString();
}

TEST_F(StartupFromOutside, CommandLineErrorsEndWithTheirCodesAndNeverShowAPassword)
{
  struct TCase
  {
    QStringList Arguments;
    int ExitCode;
  };
  const QString lSecret = S("s3cr3t-Value");
  // 88 stands for a value that is missing or wrapped in typographic quotes, 87 for a password
  // given without a user name.
  const TCase lCases[] = {
      {{S("-NOGUI"), S("-USERNAME")}, 88},                   // value missing (system error 160)
      {{S("-NOGUI"), S("-PASSWORD"), lSecret}, 87},          // without USERNAME
      {{S("-NOGUI"), S("-ENCRYPTEDPASSWORD"), lSecret}, 87}, // without USERNAME
      {{S("-NOGUI"), S("-USERNAME"), S("bob"), S("-PASSWORD"), S("\u201E") + lSecret + S("\u201D")}, 88},
  };
  for (const TCase& lCase : lCases) {
    const TRun lRun = Run(lCase.Arguments);
    EXPECT_EQ(lRun.ExitCode, lCase.ExitCode) << lCase.Arguments.join(u' ').toStdString();
    EXPECT_FALSE(lRun.Output.contains(lSecret.toUtf8()));
    EXPECT_FALSE(lRun.Error.contains(lSecret.toUtf8())) << lRun.Error.toStdString();
    EXPECT_FALSE(lRun.Error.isEmpty()) << "the error is reported";
  }
  // A password that begins like a switch is still the password's value: it is never
  // offered to the settings (whose error would name it).
  for (const QString& lPassword : {S("-") + lSecret, S("/") + lSecret}) {
    // The value sought in the output is the part without its leading sign, so it is found however
    // the message would quote the argument.
    const TRun lRun = Run({S("-NOGUI"), S("-USERNAME"), S("bob"), S("-PASSWORD"), lPassword});
    EXPECT_EQ(lRun.ExitCode, 0) << lRun.Error.toStdString();
    EXPECT_FALSE(lRun.Output.contains(lSecret.toUtf8()));
    EXPECT_FALSE(lRun.Error.contains(lSecret.toUtf8())) << lRun.Error.toStdString();
  }
}

TEST_F(StartupFromOutside, TheRegistryValueDisableRightsElevationSwitchesTheSettingOn)
{
  // Each call is a run of the program that saves its settings, so the second call sees the
  // registry value written in between. The tag has 24 characters, and the 40 bytes cut out leave
  // 16 for the value; a missing tag gives an empty text and fails either check.
  auto lStoredSetting = [&] {
    EXPECT_EQ(Run({S("-NOGUI"), S("-SaveSettings")}).ExitCode, 0);
    const QByteArray lSettings = ReadFile(FindFile("GlobalOptions.xml"));
    const qsizetype lAt = lSettings.indexOf("<DisableRightsElevation>");
    return lAt < 0 ? QByteArray() : lSettings.mid(lAt, 40);
  };
  EXPECT_TRUE(lStoredSetting().contains(">False<"));
  {
    // Points the registry classes of this test process at the hive the program reads. Declared
    // before lKey, so the key is destroyed while the variable still holds.
    const TScopedEnvironmentVariable lRoot("KORVALIN_REGISTRY_ROOT", InHome("config/korvalin/registry").toUtf8());
    TRegistry lKey;
    lKey.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(lKey.OpenKey(TSimpleRegistryOptionsReader::DefaultRegPath(), true));
    lKey.WriteInteger(S("DisableRightsElevation"), 1);
  }
  EXPECT_TRUE(lStoredSetting().contains(">True<"));
}

TEST_F(StartupFromOutside, AnEncryptedPasswordIsReadWithTheConfiguredPassPhrase)
{
  const QString lSecret = S("s3cr3t-Value");
  auto lEncrypted = [&](const QString& pPassPhrase) {
    QString lText;
    Make<TCryptProvider>()->Encrypt(lSecret, pPassPhrase, lText);
    return lText;
  };
  // Checks on every run, accepted or refused, that the decrypted password appears in neither
  // stream, and returns the exit code for the caller to judge.
  auto lRunWith = [&](const QString& pValue) {
    const TRun lRun = Run({S("-NOGUI"), S("-USERNAME"), S("bob"), S("-ENCRYPTEDPASSWORD"), pValue});
    EXPECT_FALSE(lRun.Output.contains(lSecret.toUtf8()));
    EXPECT_FALSE(lRun.Error.contains(lSecret.toUtf8())) << lRun.Error.toStdString();
    return lRun.ExitCode;
  };
  const QString lDefault = QString::fromLatin1(cDefaultCommandLinePassPhrase);
  EXPECT_EQ(lRunWith(lEncrypted(lDefault)), 0);

  { // The user's own pass phrase, in the registry the program reads.
    const TScopedEnvironmentVariable lRoot("KORVALIN_REGISTRY_ROOT", InHome("config/korvalin/registry").toUtf8());
    TRegistry lKey;
    lKey.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(lKey.OpenKey(TSimpleRegistryOptionsReader::DefaultRegPath(), true));
    lKey.WriteString(QString::fromLatin1(cCommandLinePassPhraseValueName), S("our own phrase"));
  }
  EXPECT_EQ(lRunWith(lEncrypted(S("our own phrase"))), 0);
  // Once a user's pass phrase is set, the default one is not tried as a second choice, so texts
  // encrypted with it stop working.
  EXPECT_NE(lRunWith(lEncrypted(lDefault)), 0);
}

TEST_F(StartupFromOutside, RedirectedErrorOutputBeginsWithTheByteOrderMarkUnlessNoUtf8Bom)
{
  const QByteArray lBom("\xEF\xBB\xBF");
  // -USERNAME stands last so that no value follows it; that makes the run end with an error line
  // to look at.
  const TRun lWith = Run({S("-NOGUI"), S("-USERNAME")});
  EXPECT_EQ(lWith.ExitCode, 88);
  EXPECT_TRUE(lWith.Error.startsWith(lBom)) << lWith.Error.toStdString();
  EXPECT_TRUE(lWith.Error.contains("Mandatory value missing")) << lWith.Error.toStdString();

  const TRun lWithout = Run({S("-NOGUI"), S("-NOUTF8BOM"), S("-USERNAME")});
  EXPECT_EQ(lWithout.ExitCode, 88);
  // Looks for the mark anywhere in the output, not only at its start.
  EXPECT_FALSE(lWithout.Error.contains(lBom)) << lWithout.Error.toStdString();
  EXPECT_TRUE(lWithout.Error.contains("Mandatory value missing")) << lWithout.Error.toStdString();
}

TEST_F(StartupFromOutside, ErrorLinesAreRedOnlyOnATerminalWhileTheOutputIsRedirected)
{
  const QByteArray lRed("\x1B[91m");
  // Colour needs standard error on a terminal and standard output elsewhere. The three runs cover
  // this case, both on the terminal, and both redirected, where the codes would end up as text in
  // a file.
  const QByteArray lOnTerminal = RunOnTerminal({S("-NOGUI"), S("-USERNAME")}, false);
  EXPECT_TRUE(lOnTerminal.contains(lRed + "Mandatory value missing")) << lOnTerminal.toStdString();
  EXPECT_TRUE(lOnTerminal.contains("\x1B[0m"));
  EXPECT_FALSE(lOnTerminal.startsWith("\xEF\xBB\xBF")); // a terminal gets no mark

  const QByteArray lBothOnTerminal = RunOnTerminal({S("-NOGUI"), S("-USERNAME")}, true);
  EXPECT_TRUE(lBothOnTerminal.contains("Mandatory value missing")) << lBothOnTerminal.toStdString();
  EXPECT_FALSE(lBothOnTerminal.contains(lRed));

  const TRun lRedirected = Run({S("-NOGUI"), S("-USERNAME")});
  EXPECT_TRUE(lRedirected.Error.contains("Mandatory value missing"));
  EXPECT_FALSE(lRedirected.Error.contains(lRed));
}

TEST_F(StartupFromOutside, AnUnknownSettingAsSwitchEndsWithOneAndNamesIt)
{
  // "--help" is a name of the help switch, not a rule: "--NOGUI" is the unknown "-NOGUI".
  const struct
  {
    const char* Switch;
    // The name as the message gives it, after one leading dash is taken off: "--NOGUI" is reported
    // as "-NOGUI".
    const char* Named;
  } cCases[] = {{"-NoSuchSettingXyz", "NoSuchSettingXyz"}, {"--NOGUI", "-NOGUI"}};
  for (const auto& lCase : cCases) {
    const TRun lRun = Run({S("-NOGUI"), S(lCase.Switch), S("1")});
    EXPECT_EQ(lRun.ExitCode, 1) << lCase.Switch;
    EXPECT_TRUE(lRun.Error.contains(QByteArray("The given property \"") + lCase.Named + "\" does not exist"))
        << lRun.Error.toStdString();
  }
}

TEST_F(StartupFromOutside, APublishedSettingAsSwitchChangesThatSettingForTheRun)
{
  // SaveSettings makes the run write its settings, so the value the run had can be read.
  const TRun lRun = Run({S("-NOGUI"), S("-SaveSettings"), S("-NumberOfTopFiles"), S("77")});
  EXPECT_EQ(lRun.ExitCode, 0) << lRun.Error.toStdString();
  const QByteArray lSettings = ReadFile(FindFile("GlobalOptions.xml"));
  // Stops here when no settings were written, since the position searched for below would mean
  // nothing.
  ASSERT_FALSE(lSettings.isEmpty());
  const qsizetype lAt = lSettings.indexOf("NumberOfTopFiles");
  ASSERT_GE(lAt, 0);
  // The name takes 16 of the 80 bytes, so the value is looked for close behind it and a 77
  // elsewhere in the file does not count.
  EXPECT_TRUE(lSettings.mid(lAt, 80).contains("77")) << lSettings.mid(lAt, 80).toStdString();
}

} // namespace
