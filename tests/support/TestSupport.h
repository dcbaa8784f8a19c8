// Helpers shared by the tests.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Runs pBody in a forked child, which leaves through _exit: the exit handlers and static
// objects of the parent's copy never run there. Returns pBody's result, 126 when pBody
// threw or the child died by a signal, 125 when no child could be made, and -1 when the
// child had not ended after pGuard (a guard against hangs only; the child is killed then).
int RunInChild(const std::function<int()>& pBody, std::chrono::seconds pGuard = std::chrono::seconds(60));

// Waits for every forked child of pChildren (process ids) and answers how many did not exit
// with 0 (a signal counts as a failure).
int WaitForChildren(const std::vector<int>& pChildren);

// Runs pBody in a forked child process that has dropped root privileges (user and group
// "nobody"), so that tests of access denial work when the tests run as root. Returns the
// child's exit code: pBody's result, or 125 when privileges could not be dropped, or 126
// when the child died by a signal, pBody threw or it hung past the guard of RunInChild.
int RunUnprivileged(const std::function<int()>& pBody);

// As RunInChild, and the child may take only 1 GiB of address space beyond what it starts
// with (a guard for a call that might read without end; left out in sanitizer builds, which
// reserve far more up front). The results are RunInChild's.
int RunGuarded(const std::function<int()>& pBody);

// What a program started by RunProgram did.
struct TProgramRun
{
  // The program was found and executed (false: not found, not executable, no child).
  bool Started = false;
  // It had not ended at the time-out and was killed.
  bool TimedOut = false;
  // Its exit code; -1 when it did not end normally (killed by a signal, or not started).
  int ExitCode = -1;
  QByteArray Output; // its standard output
  QByteArray Errors; // its standard error

  // Started, ended by itself, exit code 0.
  bool Succeeded() const { return Started && !TimedOut && ExitCode == 0; }
};

// How RunProgram starts a program.
struct TProgramOptions
{
  // The child's working folder; empty: the caller's.
  QString WorkingDirectory;
  // Environment changes on top of the caller's: the name and its value, or no value to
  // remove the variable.
  std::vector<std::pair<QByteArray, std::optional<QByteArray>>> Environment;
  // What the program reads on standard input (then end of file); without input it reads
  // /dev/null.
  QByteArray Input;
  // A guard against hangs: the program is killed when it runs longer.
  std::chrono::seconds Timeout{120};
  // Standard error is a pseudo-terminal (what the program writes there still arrives in
  // Errors, with the terminal's line ends) instead of a pipe.
  bool ErrorsOnTerminal = false;
  // Called while the program runs, each time its output or WakeDescriptor woke the wait:
  // the run so far (Output, Errors) and the program's process id, to signal it. It reads
  // what woke it on WakeDescriptor itself.
  std::function<void(const TProgramRun& pSoFar, int pProcessId)> WhileRunning;
  // A further descriptor that wakes WhileRunning when readable (an inotify descriptor); -1:
  // none.
  int WakeDescriptor = -1;
};

// The caller's environment with the changes of pOptions, as "NAME=value" entries.
std::vector<QByteArray> ProgramEnvironment(const TProgramOptions& pOptions);

// Runs pProgram (a path, or a name looked for in PATH) with pArguments and waits for it,
// collecting its standard output and error. Starts the child (vfork) and executes in this
// code (not inside a library), so that the sanitizers see the whole of it; the child only
// executes the program, or leaves through _exit when it cannot. The program, its arguments and the
// working folder are encoded through the file-name codec (platform/Platform.FileNames.h), so
// a name decoded from the system reaches the program as exactly its bytes.
TProgramRun RunProgram(const QString& pProgram, const QStringList& pArguments, const TProgramOptions& pOptions = {});
// Runs a system tool the way fixtures do (setfacl, chmod, chown): true when it ended by itself
// within a minute with exit code 0; its standard output goes to pOutput, when given.
bool ToolSucceeded(const QString& pProgram, const QStringList& pArguments, QString* pOutput = nullptr);

// Polls pDone every millisecond until it answers true; false when pGuard passed first (a
// guard against hangs only). The calling thread's events are not processed meanwhile.
template <class TDone>
bool WaitUntil(TDone pDone, std::chrono::seconds pGuard = std::chrono::seconds(60))
{
  const auto lDeadline = std::chrono::steady_clock::now() + pGuard;
  while (!pDone()) {
    if (std::chrono::steady_clock::now() > lDeadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A QString of a UTF-8 text.
inline QString S(const char* pText)
{
  return QString::fromUtf8(pText);
}

// Texts in failure messages as text.
inline void PrintTo(const QString& pText, std::ostream* pStream)
{
  *pStream << '"' << pText.toStdString() << '"';
}

// The program's path (argv[0]) in the command lines of the tests.
inline const QString cProgram = QStringLiteral("/usr/bin/korvalin");

// How many threads a concurrency test runs at once, unless it needs a number of its own.
inline constexpr int cThreads = 8;

// Runs pBody(thread index) on pCount threads and waits until all of them ended.
template <class TBody>
void RunOnThreads(int pCount, TBody pBody)
{
  std::vector<std::thread> lThreads;
  for (int i = 0; i < pCount; ++i)
    lThreads.emplace_back([pBody, i] { pBody(i); });
  for (std::thread& lThread : lThreads)
    lThread.join();
}

// True when the process runs as root (then files are readable whatever their mode).
bool IsRunningAsRoot();
// Whether this program runs under AddressSanitizer or ThreadSanitizer, whose frames are several
// times larger and which reserve terabytes of address space up front. Asked at run time: the
// test programs' own code is the same object in the optimised and the AddressSanitizer pass.
bool RunsUnderSanitizer();

// True when the tests run under pam_wrapper (the CTest entries set up its environment).
inline bool PamWrapperLoaded()
{
  return qgetenv("PAM_WRAPPER") == "1" && !qgetenv("PAM_WRAPPER_SERVICE_DIR").isEmpty();
}

// Removes pPath and everything below it through descriptors (openat/unlinkat), so that
// names that are not valid UTF-8 and trees deeper than PATH_MAX go too; pPath is the
// file-system name as bytes. Links are removed, never followed. True when nothing is left.
bool RemoveTreeAt(const QByteArray& pPath);

// A Unix socket bound at pPath (file-system bytes), so that a socket file stands there; the
// path may be longer than a socket address holds (a long temporary folder): it is reached
// through its folder's descriptor. The socket's descriptor, or -1 with errno.
int BindSocketFile(const QByteArray& pPath);

// The project's tree generator, scripts/make-tree (a program: it runs through its own
// interpreter line, /usr/bin/python3).
QString MakeTreeScriptPath();

// Why scripts/make-tree cannot run here (its interpreter is missing); empty when it can.
std::string MakeTreeUnavailableReason();

// What stands in the way of a test's fixture. Missing names a prerequisite this machine
// lacks (a tool, a file system feature): the test cannot run and skips. Failure says how
// making the fixture went wrong (a tree that could not be written or scanned): that is a
// fault the test exists to find, and it fails. Both empty: the fixture is there.
struct TFixtureOutcome
{
  std::string Missing;
  std::string Failure;
};

// Fails the running test when pOutcome holds a Failure and skips it when pOutcome names
// something Missing, returning from the calling function (which returns void) in both
// cases; goes on when the fixture was made.
#define ASSERT_FIXTURE(pOutcome)                                                                                       \
  do {                                                                                                                 \
    const TFixtureOutcome lFixtureOutcome_ = (pOutcome);                                                               \
    if (!lFixtureOutcome_.Failure.empty())                                                                             \
      FAIL() << lFixtureOutcome_.Failure;                                                                              \
    if (!lFixtureOutcome_.Missing.empty())                                                                             \
      GTEST_SKIP() << lFixtureOutcome_.Missing;                                                                        \
  } while (false)

// True when a peer's failure to start says that its port was taken.
inline bool PeerPortWasTaken(const std::string& pWhyNot)
{
  return pWhyNot.find("EADDRINUSE") != std::string::npos || pWhyNot.find("ddress already in use") != std::string::npos;
}

// Starts the test peer pPeer (Start(pArguments..., why not)) as a test's fixture: a peer
// whose programs this machine lacks (TPeer::UnavailableReason) is Missing, one that is
// there and does not come up is a Failure. A port found free may be taken by another
// program (another test's peer) before the peer binds it: a peer that ended on a port in use
// is started again, each Start picking new ports, a few times.
template <class TPeer, class... TArguments>
TFixtureOutcome StartPeer(TPeer& pPeer, const TArguments&... pArguments)
{
  constexpr int cTries = 5;
  TFixtureOutcome lOutcome{TPeer::UnavailableReason(), {}};
  if (!lOutcome.Missing.empty())
    return lOutcome;
  for (int lTry = 1;; ++lTry) {
    lOutcome.Failure.clear();
    if (pPeer.Start(pArguments..., lOutcome.Failure))
      return {};
    if (lOutcome.Failure.empty())
      lOutcome.Failure = "the peer did not start";
    if (lTry == cTries || !PeerPortWasTaken(lOutcome.Failure))
      return lOutcome;
  }
}

// What BuildGeneratedTree did: the tree was built, or why not.
struct TGeneratedTree
{
  bool Built = false;
  std::string WhyNot;
  // True when the generator cannot run here (WhyNot says why), false when it ran and failed.
  bool GeneratorMissing = false;
  // The build as a fixture's outcome: a missing generator skips, a failed one fails.
  TFixtureOutcome Outcome() const
  {
    if (Built)
      return {};
    return GeneratorMissing ? TFixtureOutcome{WhyNot, {}} : TFixtureOutcome{{}, WhyNot};
  }
};

// Builds the tree of scripts/make-tree at pPath (absent or an empty folder) with the
// generator's options pOptions ("--files", "200", ...), waiting up to 10 minutes. When the
// generator cannot run nothing is built and WhyNot says why; a generator that fails
// is also a failure of the calling test, and WhyNot holds its error.
TGeneratedTree BuildGeneratedTree(const QString& pPath, const QStringList& pOptions);

// Makes pDepth folders "d" below the existing folder pTop (its file-system name as bytes),
// each inside the one before, through descriptors (openat/mkdirat), so that the chain may
// go far beyond PATH_MAX; every level whose number is a multiple of pFileEvery (counted
// from 1) gets a file "f" of as many bytes, beside the level's "d". Remove it with
// RemoveTreeAt. True when the whole chain was made.
bool MakeFolderChain(const QByteArray& pTop, int pDepth, int pFileEvery);

// Writes files below pFolder from entries "a/b.txt=12" (12 bytes of 'x', so files of one
// size are equal), making their folders; false when one cannot be written.
bool WriteSizedFiles(const QString& pFolder, const QStringList& pEntries);

// A file or folder of the checkout the tests were built from, by its path relative to its
// top ("scripts/atspi-dump").
QString ProjectPath(const QString& pRelative);

// The program app/korvalin of this build (empty in a build without it: the ThreadSanitizer
// build).
QString KorvalinExecutable();

// A helper program that tests/CMakeLists.txt builds beside the test programs
// ("registry_writer").
QString TestProgramPath(const QString& pName);

// A file of tests/fixtures, by its path relative to that folder ("xml/a.xml").
QString FixturePath(const QString& pRelative);

// Sets an environment variable to raw bytes (unset with pUnset) for the life of the
// object, then puts back what was there before, also when the test fails.
class TScopedEnvironmentVariable
{
public:
  TScopedEnvironmentVariable(const char* pName, const QByteArray& pValue, bool pUnset = false);
  ~TScopedEnvironmentVariable();
  TScopedEnvironmentVariable(const TScopedEnvironmentVariable&) = delete;
  TScopedEnvironmentVariable& operator=(const TScopedEnvironmentVariable&) = delete;

private:
  const char* fName;
  QByteArray fOldValue;
  bool fWasSet;
};
