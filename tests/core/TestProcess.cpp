// Starting processes: the argument-text splitter, arguments that reach the child
// unchanged, captured output and exit codes, pipes that fill up at once, waits and
// time-outs, missing programs, the shell start's choice of what to run.
#include "FileTestSupport.h"
#include "core/base/Qiv.Exceptions.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/system/Qiv.System.Process.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QScopeGuard>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

QStringList L(const std::vector<const char*>& pTexts)
{
  QStringList lList;
  for (const char* lText : pTexts)
    lList.append(S(lText));
  return lList;
}

// ---- The argument-text splitter ----------------------------------------------------------

struct TSplitCase
{
  const char* Text;
  std::vector<const char*> Expected;
};

TEST(CommandLineSplitter, SplitsByTheWindowsRules)
{
  const TSplitCase lCases[] = {
      {"", {}},
      {"   \t ", {}},
      {"a b\tc", {"a", "b", "c"}},
      {"  lead and trail  ", {"lead", "and", "trail"}},
      {R"("a b c" d e)", {"a b c", "d", "e"}},
      {R"("ab\"c" "\\" d)", {R"(ab"c)", R"(\)", "d"}},
      {R"(a\\\b d"e f"g h)", {R"(a\\\b)", "de fg", "h"}},
      {R"(a\\\"b c d)", {R"(a\"b)", "c", "d"}},
      {R"(a\\\\"b c" d e)", {R"(a\\b c)", "d", "e"}},
      {R"(a"b"" c d)", {R"(ab" c d)"}},
      {R"(a "" b)", {"a", "", "b"}},
      {R"("")", {""}},
      {R"(\\server\share\x)", {R"(\\server\share\x)"}},
      {R"(C:\Program Files\x)", {R"(C:\Program)", R"(Files\x)"}},
      {R"("C:\Program Files\\" next)", {R"(C:\Program Files\)", "next"}},
      {R"("C:\Program Files\" next)", {R"(C:\Program Files" next)"}},
      {R"("unterminated quote)", {"unterminated quote"}},
      {R"(a"b c"d)", {"ab cd"}},
      {R"($HOME 'single' `id`)", {"$HOME", "'single'", "`id`"}},
  };
  for (const TSplitCase& lCase : lCases)
    EXPECT_EQ(SplitCommandLineArguments(S(lCase.Text)), L(lCase.Expected)) << lCase.Text;
}

TEST(CommandLineSplitter, QuotesOnlyWhereNeeded)
{
  const std::pair<const char*, const char*> lCases[] = {
      {"plain", "plain"},
      {R"(back\slash\)", R"(back\slash\)"},
      {"", R"("")"},
      {"a b", R"("a b")"},
      {R"(a b\)", R"("a b\\")"},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(x\"y)", R"("x\\\"y")"},
  };
  for (const auto& [lArgument, lQuoted] : lCases)
    EXPECT_EQ(QuoteCommandLineArgument(QString::fromUtf8(lArgument)), QString::fromUtf8(lQuoted)) << lArgument;
}

TEST(CommandLineSplitter, JoinedListsSplitBackUnchanged)
{
  const QStringList lArguments = L({"", "with space", R"(quo"te)", R"(back\slash)", R"(trail\)", R"(both \" )", "\ttab",
                                    "$HOME", R"(\\)", R"("")", "ünïcödé", "line\nbreak"});
  EXPECT_EQ(SplitCommandLineArguments(JoinCommandLineArguments(lArguments)), lArguments);
}

// ---- Direct starts: arguments, output, exit codes ------------------------------------------

const QStringList cAwkwardArguments =
    L({"with space", R"(quo"te)", R"(back\slash)", "$HOME", R"(trail\)", "", "*", "`id`; echo no", "'single'", "ünï"}) +
    QStringList{DecodeFileName(QByteArray("raw\xff\xfe"))};

// The lines "[argument]" that printf writes for each argument.
QStringList Bracketed(const QStringList& pArguments)
{
  QStringList lLines;
  for (const QString& lArgument : pArguments)
    lLines.append(u'[' + lArgument + u']');
  return lLines;
}

// A direct start of /bin/sh running pScript with pArguments as "$@", waiting, both
// streams captured.
std::unique_ptr<TProcess> ShellScriptProcess(const QString& pScript, const QStringList& pArguments)
{
  auto lProcess = std::make_unique<TProcess>(QStringLiteral("/bin/sh"), QString());
  lProcess->SetArgumentList(QStringList{QStringLiteral("-c"), pScript, QStringLiteral("sh")} + pArguments);
  lProcess->SetUseShellExecute(false);
  lProcess->SetWait(true);
  lProcess->SetRedirectStandardOutput(true);
  lProcess->SetRedirectStandardError(true);
  return lProcess;
}

const QString cPrintArguments = QStringLiteral(R"(printf '[%s]\n' "$@")");

TEST(ProcessStart, ArgumentListReachesTheChildUnchanged)
{
  auto lProcess = ShellScriptProcess(cPrintArguments, cAwkwardArguments);
  ASSERT_TRUE(lProcess->Start());
  EXPECT_EQ(lProcess->StandardOutput(), Bracketed(cAwkwardArguments));
  EXPECT_EQ(lProcess->ExitCode(), 0);
}

TEST(ProcessStart, ArgumentTextIsSplitByTheWindowsRules)
{
  TProcess lProcess(QStringLiteral("/bin/sh"), QString());
  lProcess.SetArguments(JoinCommandLineArguments(QStringList{S("-c"), cPrintArguments, S("sh")} + cAwkwardArguments));
  lProcess.SetUseShellExecute(false);
  lProcess.SetWait(true);
  lProcess.SetRedirectStandardOutput(true);
  ASSERT_TRUE(lProcess.Start());
  EXPECT_EQ(lProcess.StandardOutput(), Bracketed(cAwkwardArguments));
}

TEST(ProcessStart, CapturesBothStreamsAndTheExitCode)
{
  auto lProcess =
      ShellScriptProcess(QStringLiteral("echo out1; echo err1 >&2; printf 'out2\\r\\n\\n  \\n'; exit 7"), {});
  ASSERT_TRUE(lProcess->Start());
  EXPECT_EQ(lProcess->StandardOutput(), L({"out1", "out2"}));
  EXPECT_EQ(lProcess->StandardError(), L({"err1"}));
  EXPECT_EQ(lProcess->ExitCode(), 7);
}

TEST(ProcessStart, DropsTheByteOrderMarkAndKeepsUndecodableBytes)
{
  auto lProcess = ShellScriptProcess(QStringLiteral(R"(printf '\357\273\277h\303\251 \377')"), {});
  ASSERT_TRUE(lProcess->Start());
  EXPECT_EQ(lProcess->StandardOutput(), QStringList{QStringLiteral("hé ") + DecodeFileName(QByteArray("\xff"))});
}

TEST(ProcessStart, LargeOutputOnBothPipesDoesNotBlock)
{
  // The error stream is filled first: a reader that waited for the end of the output
  // stream before reading the error stream would never see either end.
  const QString lScript = QStringLiteral("yes 0123456789abcdef | head -c 4194304 >&2; "
                                         "yes 0123456789ABCDEF | head -c 4194304");
  auto lProcess = ShellScriptProcess(lScript, {});
  ASSERT_TRUE(lProcess->Start());
  EXPECT_EQ(lProcess->StandardError().size(), 4194304 / 17 + 1);
  EXPECT_EQ(lProcess->StandardOutput().size(), 4194304 / 17 + 1);
  EXPECT_EQ(lProcess->StandardError().first(), QStringLiteral("0123456789abcdef"));
  EXPECT_EQ(lProcess->StandardOutput().first(), QStringLiteral("0123456789ABCDEF"));
  EXPECT_EQ(lProcess->ExitCode(), 0);
}

TEST(ProcessStart, RedirectedInputEndsAtOnce)
{
  TProcess lProcess(QStringLiteral("cat"), QString());
  lProcess.SetUseShellExecute(false);
  lProcess.SetWait(true);
  lProcess.SetRedirectStandardInput(true);
  lProcess.SetRedirectStandardOutput(true);
  ASSERT_TRUE(lProcess.Start());
  EXPECT_TRUE(lProcess.StandardOutput().isEmpty());
  EXPECT_EQ(lProcess.ExitCode(), 0);
}

TEST(ProcessStart, ChildGetsNoOtherDescriptors)
{
  const int lInherited = fcntl(1, F_DUPFD, 10); // without close-on-exec
  ASSERT_GE(lInherited, 10);
  auto lProcess = ShellScriptProcess(QStringLiteral(R"(ls /proc/self/fd)"), {});
  const bool lStarted = lProcess->Start();
  ::close(lInherited);
  ASSERT_TRUE(lStarted);
  // ls sees 0, 1, 2 and the descriptor it opened to read the folder.
  EXPECT_FALSE(lProcess->StandardOutput().contains(QString::number(lInherited)));
  EXPECT_LE(lProcess->StandardOutput().size(), 4);
}

TEST(ProcessStart, ClassOperations)
{
  EXPECT_EQ(TProcess::StartAndReturnExitCode(QStringLiteral("/bin/sh"), QStringLiteral(R"(-c "exit 5")"), true,
                                             QString(), pwsHidden),
            5);
  EXPECT_TRUE(TProcess::Start(QStringLiteral("/bin/sh"), QStringLiteral(R"(-c "exit 0")"), true));
  EXPECT_EQ(
      TProcess::StartAndReturnOutput(QStringLiteral("/bin/sh"), QStringLiteral(R"(-c "echo a; echo b >&2")"), false),
      QStringLiteral("a"));
  EXPECT_EQ(
      TProcess::StartAndReturnOutput(QStringLiteral("/bin/sh"), QStringLiteral(R"(-c "echo a; echo b >&2")"), true),
      QStringLiteral("b"));
  EXPECT_EQ(TProcess::StartAndReturnOutput(QStringLiteral("korvalin-no-such-tool"), QStringLiteral("x"), false),
            QString());
}

// ---- Files, folders and names ---------------------------------------------------------

class ProcessFiles : public TFileTestFolder
{
protected:
  void WriteScript(const QString& pPath, const QByteArray& pBody)
  {
    WriteFile(pPath, "#!/bin/sh\n" + pBody + "\n");
    ASSERT_EQ(::chmod(EncodeFileName(pPath).constData(), 0755), 0);
  }
};

TEST_F(ProcessFiles, ProgramPathAndWorkingFolderGoThroughTheCodec)
{
  const QString lFolder = PathOf(DecodeFileName(QByteArray("dir \xff name")));
  MakeFolder(lFolder);
  const QString lTool = PathOf(DecodeFileName(QByteArray("my tool \xfe.sh")));
  WriteScript(lTool, "pwd; echo \"$1\"");

  TProcess lProcess(lTool, QStringLiteral(R"("first arg" second)"));
  EXPECT_EQ(lProcess.FileName(), u'"' + lTool + u'"');
  lProcess.SetWorkingDirectory(lFolder);
  lProcess.SetUseShellExecute(false);
  lProcess.SetWait(true);
  lProcess.SetRedirectStandardOutput(true);
  ASSERT_TRUE(lProcess.Start());
  const QString lPhysical = QDir(fFolder.path()).canonicalPath() + u'/' + lFolder.mid(fFolder.path().size() + 1);
  EXPECT_EQ(lProcess.StandardOutput(), (QStringList{lPhysical, S("first arg")}));
  // QTemporaryDir cannot remove names that are not UTF-8.
  ::unlink(EncodeFileName(lTool).constData());
  ::rmdir(EncodeFileName(lFolder).constData());
}

TEST_F(ProcessFiles, ProgramsAreFoundInSearchPathFoldersThatAreNotUtf8)
{
  const QString lFolder = PathOf(DecodeFileName(QByteArray("bin \xE9")));
  const auto lCleanup = qScopeGuard([&] { RemoveTreeAt(EncodeFileName(lFolder)); });
  MakeFolder(lFolder);
  WriteScript(lFolder + S("/korvalin-path-probe"), "echo found");
  const TScopedEnvironmentVariable lPath("PATH", EncodeFileName(lFolder) + ":/usr/bin:/bin");
  EXPECT_EQ(TProcess::StartAndReturnOutput(S("korvalin-path-probe"), QString(), false), S("found"));
}

TEST_F(ProcessFiles, DirectStartRunsInTheProgramsFolderByDefault)
{
  const QString lTool = PathOf(QStringLiteral("where.sh"));
  WriteScript(lTool, "pwd");
  TProcess lProcess(lTool, QString());
  lProcess.SetUseShellExecute(false);
  lProcess.SetWait(true);
  lProcess.SetRedirectStandardOutput(true);
  ASSERT_TRUE(lProcess.Start());
  EXPECT_EQ(lProcess.StandardOutput(), QStringList{QDir(fFolder.path()).canonicalPath()});
}

TEST_F(ProcessFiles, MissingProgramsRaiseFileNotFound)
{
  const QString lMissing = PathOf(QStringLiteral("missing"));
  const QString lExpected = SystemErrorText(ERROR_FILE_NOT_FOUND) + QStringLiteral(" Path: ") + lMissing;
  for (bool lShell : {false, true}) {
    TProcess lProcess(lMissing, QString());
    lProcess.SetUseShellExecute(lShell);
    try {
      lProcess.Start();
      ADD_FAILURE() << "no exception, shell start " << lShell;
    } catch (const EFileNotFoundException& e) {
      EXPECT_EQ(e.Message(), lExpected);
    }
  }
  TProcess lAlongPath(QStringLiteral("korvalin-no-such-tool"), QString());
  lAlongPath.SetUseShellExecute(false);
  EXPECT_THROW(lAlongPath.Start(), EFileNotFoundException);
}

TEST_F(ProcessFiles, FailedStartsReturnFalseWithTheCode)
{
  const QString lNotExecutable = PathOf(QStringLiteral("plain.sh"));
  WriteFile(lNotExecutable, "#!/bin/sh\n");
  TProcess lDirect(lNotExecutable, QString());
  lDirect.SetUseShellExecute(false);
  EXPECT_FALSE(lDirect.Start());
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

  TProcess lUnknownName(QStringLiteral("korvalin-no-such-tool"), QString());
  EXPECT_FALSE(lUnknownName.Start());
  EXPECT_EQ(
      TProcess::StartAndReturnExitCode(QStringLiteral("korvalin-no-such-tool"), QString(), true, QString(), pwsNormal),
      -1);
}

TEST_F(ProcessFiles, FileNameSetter)
{
  EXPECT_THROW(TProcess(QString(), QString()), EArgumentNilException);

  TProcess lProcess(QStringLiteral("/bin/sh"), QString());
  EXPECT_TRUE(lProcess.WorkingDirectory().isEmpty()); // the constructor clears it again
  lProcess.SetFileName(PathOf(QStringLiteral("a b")));
  EXPECT_EQ(lProcess.FileName(), u'"' + PathOf(QStringLiteral("a b")) + u'"');
  EXPECT_EQ(lProcess.WorkingDirectory(), fFolder.path() + u'/');
  lProcess.SetFileName(QStringLiteral("\"/x y/z\""));
  EXPECT_EQ(lProcess.FileName(), QStringLiteral("\"/x y/z\""));
  lProcess.SetFileName(fFolder.path());
  EXPECT_EQ(lProcess.FileName(), fFolder.path() + u'/');
}

TEST_F(ProcessFiles, ShellStartChoosesWhatRunsTheName)
{
  const QString lDocument = PathOf(QStringLiteral("notes.txt"));
  WriteFile(lDocument, "text");
  const QString lTool = PathOf(QStringLiteral("tool.sh"));
  WriteScript(lTool, "exit 0");

  struct TCase
  {
    QString Name, Verb, Arguments;
    QString Program;
    QStringList ProgramArguments;
  };
  const QString lUrl = S("https://example.invalid/a?b");
  const TCase lCases[] = {
      {lTool, {}, S("a \"b c\""), lTool, L({"a", "b c"})},
      {lTool, S("open"), {}, lTool, {}},
      {S("sh"), {}, S("-c x"), S("/bin/sh"), L({"-c", "x"})},
      {lDocument, {}, {}, S("xdg-open"), {lDocument}},
      {fFolder.path(), S("explore"), {}, S("xdg-open"), {fFolder.path() + u'/'}},
      {lUrl, {}, {}, S("xdg-open"), {lUrl}},
      {lTool, S("runas"), S("-x \"$y z\""), S("pkexec"), QStringList{lTool} + L({"-x", "$y z"})},
      {lDocument, S("print"), {}, {}, {}},
      {S("korvalin-no-such-tool"), {}, {}, {}, {}},
  };
  for (const TCase& lCase : lCases) {
    TProcess lProcess(lCase.Name, lCase.Arguments);
    lProcess.SetVerb(lCase.Verb);
    const TStartCommand lCommand = lProcess.ShellStartCommand();
    // "sh" is found along PATH; accept any folder for it.
    if (lCase.Name == QStringLiteral("sh"))
      EXPECT_TRUE(lCommand.Program.endsWith(QStringLiteral("/sh"))) << lCommand.Program.toStdString();
    else
      EXPECT_EQ(lCommand.Program, lCase.Program) << lCase.Name.toStdString() << " " << lCase.Verb.toStdString();
    EXPECT_EQ(lCommand.Arguments, lCase.ProgramArguments) << lCase.Name.toStdString();
  }
}

TEST_F(ProcessFiles, ShellStartOfAProgramWaitsAndReadsTheExitCode)
{
  const QString lTool = PathOf(QStringLiteral("exit3.sh"));
  WriteScript(lTool, "exit 3");
  TProcess lProcess(lTool, QString());
  lProcess.SetWait(true);
  ASSERT_TRUE(lProcess.Start());
  EXPECT_EQ(lProcess.ExitCode(), 3);
  EXPECT_EQ(lProcess.Handle(), cInvalidProcessHandle);
}

TEST_F(ProcessFiles, WaitingShellStartOnTheMainThreadKeepsMessagesMoving)
{
  const QString lTool = PathOf(QStringLiteral("slow.sh"));
  WriteScript(lTool, "sleep 0.3");
  auto lRan = std::make_shared<bool>(false);
  QMetaObject::invokeMethod(
      qApp, [lRan] { *lRan = true; }, Qt::QueuedConnection);
  TProcess lProcess(lTool, QString());
  lProcess.SetWait(true);
  ASSERT_TRUE(lProcess.Start());
  EXPECT_TRUE(*lRan);
  EXPECT_EQ(lProcess.ExitCode(), 0);
}

// Opening a document does not wait for the opener; an opener that is missing from PATH or
// ends with an error is told to the user through the dialogs, naming the file and the
// opener. The end is heard on the main thread's event loop.
TEST_F(ProcessFiles, OpeningADocumentTellsWhenTheOpenerFails)
{
  class TErrorRecorder : public TInterfacedObject, public virtual IQivDialogHost
  {
  public:
    void ShowErrorDialog(const QString&, const QString& pMessage) override
    {
      Shown.append(pMessage);
      Loop.quit();
    }
    QStringList Shown;
    QEventLoop Loop;
  };
  const Ref<TErrorRecorder> lDialogs = Make<TErrorRecorder>();
  TDialog::SetHost(lDialogs);
  const auto lRestoreHost = qScopeGuard([] { TDialog::SetHost(nullptr); });
  const QString lBin = PathOf(QStringLiteral("bin"));
  MakeFolder(lBin);
  const QString lDocument = PathOf(QStringLiteral("report.csv"));
  WriteFile(lDocument, "a,b\n");
  const TScopedEnvironmentVariable lPath("PATH", EncodeFileName(lBin));
  struct TCase
  {
    const char* Name;
    QByteArray Opener; // empty: none on PATH
    const char* Told;
  };
  const TCase cCases[] = {
      {"an opener that finds no viewer", "exit 4", "\" exited with error code 4."},
      {"no opener", QByteArray(), "\" could not be started. "},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    ::unlink(EncodeFileName(lBin + S("/xdg-open")).constData());
    if (!lCase.Opener.isEmpty())
      WriteScript(lBin + S("/xdg-open"), lCase.Opener);
    lDialogs->Shown.clear();
    QTimer::singleShot(60000, &lDialogs->Loop, [&] { lDialogs->Loop.quit(); }); // a guard against hangs only
    TProcess::OpenDocument(lDocument);
    if (lDialogs->Shown.isEmpty())
      lDialogs->Loop.exec();
    ASSERT_EQ(lDialogs->Shown.size(), 1);
    EXPECT_TRUE(
        lDialogs->Shown.front().startsWith(u'"' + lDocument + S("\" could not be opened: the program \"xdg-open")))
        << qPrintable(lDialogs->Shown.front());
    EXPECT_TRUE(lDialogs->Shown.front().contains(S(lCase.Told))) << qPrintable(lDialogs->Shown.front());
  }
}

TEST_F(ProcessFiles, PowerShellScriptsRunThroughTheHost)
{
  const QString lScript = PathOf(QStringLiteral("my script.ps1"));
  WriteFile(lScript, "exit 0");
  TProcess lProcess(lScript, QStringLiteral("-x 1"));
  lProcess.Start(); // succeeds only where the host is installed
  EXPECT_EQ(lProcess.FileName(), QStringLiteral("pwsh"));
  EXPECT_EQ(lProcess.Arguments(), QStringLiteral("-ExecutionPolicy Bypass -NonInteractive -NoProfile -File \"") +
                                      lScript + QStringLiteral("\" -x 1"));
  EXPECT_EQ(SplitCommandLineArguments(lProcess.Arguments()).at(5), lScript);
}

// ---- Waits, time-outs, handles ----------------------------------------------------------

// A direct start of /bin/sh running pScript, not waiting.
std::unique_ptr<TProcess> StartedWithoutWait(const QString& pScript)
{
  auto lProcess = std::make_unique<TProcess>(QStringLiteral("/bin/sh"), QString());
  lProcess->SetArgumentList({QStringLiteral("-c"), pScript});
  lProcess->SetUseShellExecute(false);
  return lProcess;
}

TEST(ProcessWait, TimeOutWhileRunningThenTerminate)
{
  auto lProcess = StartedWithoutWait(QStringLiteral("exec sleep 60"));
  EXPECT_EQ(lProcess->StartAndWaitFor(5), wrTimeout);
  ASSERT_NE(lProcess->Handle(), cInvalidProcessHandle);
  EXPECT_EQ(lProcess->ExitCode(), int32_t(cStillActive));
  EXPECT_EQ(WaitForTermination(lProcess->Handle(), 5, 5000), wrTimeout);
  EXPECT_EQ(lProcess->Terminate(), ERROR_SUCCESS);
  EXPECT_EQ(lProcess->Handle(), cInvalidProcessHandle);
}

TEST(ProcessWait, EndedProcessIsSignaledWithItsCode)
{
  auto lProcess = StartedWithoutWait(QStringLiteral("exit 4"));
  EXPECT_EQ(lProcess->StartAndWaitFor(cInfiniteTimeout), wrSignaled);
  EXPECT_EQ(lProcess->ExitCode(), 4);
  EXPECT_EQ(TProcess::GetExitCode(lProcess->Handle()), 4u);
}

TEST(ProcessWait, ProcessEndedBySignalReportsItsNumber)
{
  auto lProcess = StartedWithoutWait(QStringLiteral("kill -TERM $$"));
  EXPECT_EQ(lProcess->StartAndWaitFor(cInfiniteTimeout), wrSignaled);
  EXPECT_EQ(lProcess->ExitCode(), 128 + SIGTERM);
}

TEST(ProcessWait, InvalidHandles)
{
  EXPECT_EQ(WaitForTermination(cInvalidProcessHandle, 5, 5000), wrError);
  uint32_t lCode = 0;
  EXPECT_FALSE(TryGetProcessExitCode(cInvalidProcessHandle, lCode));
  EXPECT_THROW(TProcess::GetExitCode(cInvalidProcessHandle), EOSError);
  EXPECT_EQ(TProcess::TerminateByHandle(cInvalidProcessHandle, false), ERROR_INVALID_HANDLE);

  TProcess lNeverStarted(QStringLiteral("/bin/true"), QString());
  EXPECT_THROW(lNeverStarted.ExitCode(), EInvalidOperation);
}

TEST(ProcessWait, ClosingTheHandleReapsTheChild)
{
  uint32_t lPid = 0;
  {
    auto lProcess = StartedWithoutWait(QStringLiteral("exit 0"));
    ASSERT_EQ(lProcess->StartAndWaitFor(cInfiniteTimeout), wrSignaled);
    lPid = lProcess->ProcessID();
  }
  EXPECT_EQ(waitpid(static_cast<pid_t>(lPid), nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(ProcessWait, KeptHandleStaysOpen)
{
  TProcessHandle lHandle = cInvalidProcessHandle;
  {
    auto lProcess = StartedWithoutWait(QStringLiteral("exit 2"));
    lProcess->SetKeepHandle(true);
    ASSERT_TRUE(lProcess->Start());
    lHandle = lProcess->Handle();
  }
  EXPECT_EQ(WaitForTermination(lHandle, cInfiniteTimeout, 5000), wrSignaled);
  EXPECT_EQ(TProcess::GetExitCode(lHandle), 2u);
  CloseProcessHandle(lHandle);
}

} // namespace
