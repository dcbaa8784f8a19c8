// Programs started by the tests: output and errors collected apart, the exit code, input,
// environment changes, the working folder, a program that cannot be started, and the
// guard against a program that does not end.
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

TProgramRun Shell(const char* pScript, const TProgramOptions& pOptions = {})
{
  return RunProgram(S("sh"), {S("-c"), S(pScript)}, pOptions);
}

TEST(RunProgram, OutputErrorsAndExitCodeAreKeptApart)
{
  const struct
  {
    const char* Script;
    int ExitCode;
    QByteArray Output;
    QByteArray Errors;
  } cCases[] = {
      {"printf 'out'; printf 'err' >&2", 0, "out", "err"},
      {"echo one; exit 3", 3, "one\n", ""},
      {"printf 'a\\0b'; exit 255", 255, QByteArray("a\0b", 3), ""},
      {"kill -KILL $$", -1, "", ""}, // ended by a signal
  };
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Script);
    const TProgramRun lRun = Shell(lCase.Script);
    EXPECT_TRUE(lRun.Started);
    EXPECT_FALSE(lRun.TimedOut);
    EXPECT_EQ(lRun.ExitCode, lCase.ExitCode);
    EXPECT_EQ(lRun.Output, lCase.Output);
    EXPECT_EQ(lRun.Errors, lCase.Errors);
    EXPECT_EQ(lRun.Succeeded(), lCase.ExitCode == 0);
  }
}

// More than a pipe holds, in both directions at once.
TEST(RunProgram, LargeInputAndOutputPassWhole)
{
  QByteArray lInput;
  for (int i = 0; i < 200000; ++i)
    lInput += QByteArray::number(i) + '\n';
  TProgramOptions lOptions;
  lOptions.Input = lInput;
  const TProgramRun lRun = RunProgram(S("cat"), {}, lOptions);
  ASSERT_TRUE(lRun.Succeeded());
  EXPECT_EQ(lRun.Output, lInput);

  // Without input the program reads an empty file.
  const TProgramRun lEmpty = RunProgram(S("wc"), {S("-c")});
  ASSERT_TRUE(lEmpty.Succeeded());
  EXPECT_EQ(lEmpty.Output.trimmed(), "0");
}

// Without input the program reads an empty input, never the caller's own: the caller's
// standard input is replaced (in a child) by one that holds bytes, a pipe or a file.
TEST(RunProgram, WithoutInputTheCallersOwnInputIsNotPassedOn)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QByteArray lCallersInput("the caller's own input\n");
  const QByteArray lFile = QFile::encodeName(lFolder.filePath(S("input")));
  {
    QFile lWriter(lFolder.filePath(S("input")));
    ASSERT_TRUE(lWriter.open(QIODevice::WriteOnly));
    ASSERT_EQ(lWriter.write(lCallersInput), lCallersInput.size());
  }
  // The caller's input as a descriptor that holds lCallersInput; -1 when it cannot be made.
  const std::function<int()> cInputs[] = {
      [&] {
        int lPipe[2];
        if (::pipe(lPipe) != 0)
          return -1;
        const bool lWritten =
            ::write(lPipe[1], lCallersInput.constData(), size_t(lCallersInput.size())) == ssize_t(lCallersInput.size());
        ::close(lPipe[1]);
        return lWritten ? lPipe[0] : -1;
      },
      [&] { return ::open(lFile.constData(), O_RDONLY); },
  };
  for (const std::function<int()>& lInput : cInputs) {
    const int lResult = RunInChild([&] {
      const int lDescriptor = lInput();
      if (lDescriptor < 0 || ::dup2(lDescriptor, 0) != 0)
        return 1;
      ::close(lDescriptor);
      const TProgramRun lRun = RunProgram(S("wc"), {S("-c")});
      if (!lRun.Succeeded())
        return 2;
      return lRun.Output.trimmed() == "0" ? 0 : 3;
    });
    EXPECT_EQ(lResult, 0) << "1: no input made, 2: wc failed, 3: wc read the caller's input";
  }
}

// A caller whose standard streams are closed: the descriptors made for the program may
// take their numbers, and the program still gets all three.
TEST(RunProgram, ACallerWithoutStandardStreams)
{
  const int lResult = RunInChild([] {
    for (int lStream = 0; lStream < 3; ++lStream)
      ::close(lStream);
    const TProgramRun lRun = Shell("wc -c; printf 'err' >&2");
    return lRun.Succeeded() && lRun.Output.trimmed() == "0" && lRun.Errors == "err" ? 0 : 1;
  });
  EXPECT_EQ(lResult, 0);
}

// A program that ends without reading its input leaves the caller running.
TEST(RunProgram, ProgramThatIgnoresItsInput)
{
  TProgramOptions lOptions;
  lOptions.Input = QByteArray(4 << 20, 'x');
  const TProgramRun lRun = Shell("exec true", lOptions);
  EXPECT_TRUE(lRun.Succeeded());
}

TEST(RunProgram, EnvironmentChangesAndWorkingFolder)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  TScopedEnvironmentVariable lRemoved("KORVALIN_RUN_PROGRAM_REMOVED", "present");
  TProgramOptions lOptions;
  lOptions.WorkingDirectory = lFolder.path();
  lOptions.Environment = {{"KORVALIN_RUN_PROGRAM_SET", QByteArray("new value")},
                          {"KORVALIN_RUN_PROGRAM_REMOVED", std::nullopt}};
  const TProgramRun lRun =
      Shell("printf '%s|%s|%s' \"$KORVALIN_RUN_PROGRAM_SET\" \"${KORVALIN_RUN_PROGRAM_REMOVED-unset}\" \"$(pwd -P)\"",
            lOptions);
  ASSERT_TRUE(lRun.Succeeded()) << lRun.Errors.constData();
  EXPECT_EQ(QString::fromUtf8(lRun.Output), S("new value|unset|") + QDir(lFolder.path()).canonicalPath());

  // The caller's environment reaches the program unchanged otherwise.
  const TProgramRun lInherited = Shell("printf '%s' \"$KORVALIN_RUN_PROGRAM_REMOVED\"");
  EXPECT_EQ(lInherited.Output, "present");
}

TEST(RunProgram, ProgramsThatCannotStart)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  TProgramOptions lMissingFolder;
  lMissingFolder.WorkingDirectory = lFolder.filePath(S("missing"));
  const TProgramRun lRuns[] = {
      RunProgram(S("korvalin-no-such-program"), {}),
      RunProgram(lFolder.filePath(S("no-such-file")), {}),
      RunProgram(lFolder.path(), {}), // a folder
      RunProgram(S("true"), {}, lMissingFolder),
  };
  for (const TProgramRun& lRun : lRuns) {
    EXPECT_FALSE(lRun.Started);
    EXPECT_EQ(lRun.ExitCode, -1);
    EXPECT_FALSE(lRun.Succeeded());
  }
}

// The guard kills a program that runs past it; what it wrote before is kept.
TEST(RunProgram, ProgramPastItsTimeOutIsKilled)
{
  TProgramOptions lOptions;
  lOptions.Timeout = std::chrono::seconds(1);
  const TProgramRun lRun = Shell("echo started; exec sleep 600", lOptions);
  EXPECT_TRUE(lRun.Started);
  EXPECT_TRUE(lRun.TimedOut);
  EXPECT_EQ(lRun.ExitCode, -1);
  EXPECT_EQ(lRun.Output, "started\n");
}

// A program that leaves a descendant holding its output behind: its own end counts (the
// descendant would hold the pipe until the guard).
TEST(RunProgram, DescendantsThatKeepTheOutputOpenAreNotWaitedFor)
{
  TProgramOptions lOptions;
  lOptions.Timeout = std::chrono::seconds(100);
  const TProgramRun lRun = Shell("sleep 600 & echo $!", lOptions);
  EXPECT_TRUE(lRun.Succeeded());
  EXPECT_FALSE(lRun.TimedOut);
  const pid_t lDescendant = lRun.Output.trimmed().toInt();
  ASSERT_GT(lDescendant, 0);
  ::kill(lDescendant, SIGKILL);
}

} // namespace
