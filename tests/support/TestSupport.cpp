#include "tests/support/TestSupport.h"

#include "platform/Platform.FileNames.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QtGlobal>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

int RunInChild(const std::function<int()>& pBody, std::chrono::seconds pGuard)
{
  // The child holds the write end until it ends: its closing wakes the parent.
  int lEnded[2];
  if (::pipe2(lEnded, O_CLOEXEC) != 0)
    return 125;
  const pid_t lChild = ::fork();
  if (lChild < 0) {
    ::close(lEnded[0]);
    ::close(lEnded[1]);
    return 125;
  }
  if (lChild == 0) {
    ::close(lEnded[0]);
    int lResult = 126;
    try {
      lResult = pBody();
    } catch (...) {
      lResult = 126;
    }
    ::_exit(lResult);
  }
  ::close(lEnded[1]);
  const auto lDeadline = std::chrono::steady_clock::now() + pGuard;
  bool lEnd = false;
  while (!lEnd) {
    const auto lLeft =
        std::chrono::duration_cast<std::chrono::milliseconds>(lDeadline - std::chrono::steady_clock::now());
    if (lLeft.count() <= 0)
      break;
    pollfd lPoll{lEnded[0], POLLIN, 0};
    const int lReady = ::poll(&lPoll, 1, static_cast<int>(lLeft.count()));
    if (lReady > 0) {
      char lByte;
      if (::read(lEnded[0], &lByte, 1) <= 0) // end of file: the child's end is closed
        lEnd = true;
    } else if (lReady < 0 && errno != EINTR) {
      break;
    }
  }
  ::close(lEnded[0]);
  if (!lEnd)
    ::kill(lChild, SIGKILL);
  int lStatus = 0;
  pid_t lWaited;
  while ((lWaited = ::waitpid(lChild, &lStatus, 0)) < 0 && errno == EINTR) {
  }
  if (!lEnd)
    return -1;
  if (lWaited != lChild)
    return 126;
  return WIFEXITED(lStatus) ? WEXITSTATUS(lStatus) : 126;
}

int WaitForChildren(const std::vector<int>& pChildren)
{
  int lFailures = 0;
  for (const int lChild : pChildren) {
    int lStatus = 0;
    while (::waitpid(lChild, &lStatus, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(lStatus) || WEXITSTATUS(lStatus) != 0)
      ++lFailures;
  }
  return lFailures;
}

int RunUnprivileged(const std::function<int()>& pBody)
{
  const int lResult = RunInChild([&pBody] {
    const uid_t lNobody = 65534;
    if (::geteuid() == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(lNobody) != 0 || ::setuid(lNobody) != 0)
        return 125;
    }
    return pBody();
  });
  return lResult < 0 ? 126 : lResult;
}

// This file is compiled in each pass with the pass's own options (the test support library is
// built by each), so the compilers' own marks tell: GCC defines __SANITIZE_*__, clang answers
// __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KORVALIN_SANITIZED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KORVALIN_SANITIZED_BUILD 1
#endif
#endif

bool RunsUnderSanitizer()
{
#ifdef KORVALIN_SANITIZED_BUILD
  return true;
#else
  return false;
#endif
}

int RunGuarded(const std::function<int()>& pBody)
{
  return RunInChild([&pBody] {
#ifndef KORVALIN_SANITIZED_BUILD
    // The sanitizers reserve terabytes of address space up front, so there the cap is left
    // out and the guard against hangs stays.
    long lPages = 0;
    if (FILE* lStatm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(lStatm, "%ld", &lPages) != 1)
        lPages = 0;
      std::fclose(lStatm);
    }
    const rlim_t lSpace = rlim_t(lPages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (rlim_t(1) << 30);
    const rlimit lLimit{lSpace, lSpace};
    ::setrlimit(RLIMIT_AS, &lLimit);
#endif
    return pBody();
  });
}

namespace {

// pProgram itself when it holds a slash, else the first executable regular file of that
// name in the folders of pSearchPath; empty when there is none.
QByteArray FindProgram(const QByteArray& pProgram, const QByteArray& pSearchPath)
{
  if (pProgram.isEmpty())
    return {};
  if (pProgram.contains('/'))
    return pProgram;
  for (const QByteArray& lFolder : pSearchPath.split(':')) {
    const QByteArray lCandidate = (lFolder.isEmpty() ? QByteArray(".") : lFolder) + '/' + pProgram;
    struct stat lStat;
    if (::stat(lCandidate.constData(), &lStat) == 0 && S_ISREG(lStat.st_mode) &&
        ::access(lCandidate.constData(), X_OK) == 0)
      return lCandidate;
  }
  return {};
}

void CloseIfOpen(int& pDescriptor)
{
  if (pDescriptor >= 0)
    ::close(pDescriptor);
  pDescriptor = -1;
}

// Reads what pDescriptor has now into pInto; closes it at its end or on an error.
void ReadAvailable(int& pDescriptor, QByteArray& pInto)
{
  char lBuffer[65536];
  while (pDescriptor >= 0) {
    const ssize_t lRead = ::read(pDescriptor, lBuffer, sizeof(lBuffer));
    if (lRead > 0) {
      pInto.append(lBuffer, qsizetype(lRead));
      continue;
    }
    if (lRead < 0 && errno == EINTR)
      continue;
    if (lRead < 0 && errno == EAGAIN)
      return;
    CloseIfOpen(pDescriptor);
  }
}

// Makes pDescriptor the standard stream pStream of a child about to execute: a descriptor
// that already has that number (the caller's own stream was closed) keeps it, open past the
// exec. Only system calls, so it may run between vfork and exec.
bool AsStandardStream(int pDescriptor, int pStream)
{
  if (pDescriptor == pStream)
    return ::fcntl(pStream, F_SETFD, 0) == 0;
  return ::dup2(pDescriptor, pStream) == pStream;
}

} // namespace

std::vector<QByteArray> ProgramEnvironment(const TProgramOptions& pOptions)
{
  std::vector<QByteArray> lEnvironment;
  for (char** lVariable = environ; lVariable && *lVariable; ++lVariable) {
    const QByteArray lEntry(*lVariable);
    const QByteArray lName = lEntry.left(lEntry.indexOf('='));
    if (std::none_of(pOptions.Environment.begin(), pOptions.Environment.end(),
                     [&lName](const auto& lChange) { return lChange.first == lName; }))
      lEnvironment.push_back(lEntry);
  }
  for (const auto& [lName, lValue] : pOptions.Environment)
    if (lValue)
      lEnvironment.push_back(lName + '=' + *lValue);
  return lEnvironment;
}

TProgramRun RunProgram(const QString& pProgram, const QStringList& pArguments, const TProgramOptions& pOptions)
{
  TProgramRun lRun;
  // Everything the child needs is made before the vfork: after it, in a process with
  // threads and its memory shared, the child may only make system calls.
  std::vector<QByteArray> lEnvironment = ProgramEnvironment(pOptions);
  QByteArray lSearchPath("/usr/local/bin:/usr/bin:/bin");
  for (const QByteArray& lEntry : lEnvironment)
    if (lEntry.startsWith("PATH="))
      lSearchPath = lEntry.mid(5);
  const QByteArray lExecutable = FindProgram(EncodeFileName(pProgram), lSearchPath);
  if (lExecutable.isEmpty())
    return lRun;
  std::vector<QByteArray> lArguments{EncodeFileName(pProgram)};
  for (const QString& lArgument : pArguments)
    lArguments.push_back(EncodeFileName(lArgument));
  std::vector<char*> lArgv;
  for (QByteArray& lArgument : lArguments)
    lArgv.push_back(lArgument.data());
  lArgv.push_back(nullptr);
  std::vector<char*> lEnvp;
  for (QByteArray& lEntry : lEnvironment)
    lEnvp.push_back(lEntry.data());
  lEnvp.push_back(nullptr);
  const QByteArray lFolder = EncodeFileName(pOptions.WorkingDirectory);

  int lOut[2] = {-1, -1}, lErr[2] = {-1, -1}, lIn[2] = {-1, -1}, lExecFailed[2] = {-1, -1};
  auto lCloseAll = [&] {
    for (int* lPipe : {lOut, lErr, lIn, lExecFailed}) {
      CloseIfOpen(lPipe[0]);
      CloseIfOpen(lPipe[1]);
    }
  };
  const auto lErrorStream = [&pOptions](int* pEnds) {
    if (!pOptions.ErrorsOnTerminal)
      return ::pipe2(pEnds, O_CLOEXEC) == 0;
    // The parent reads the terminal's master side, the child writes to its slave side.
    if (::openpty(&pEnds[0], &pEnds[1], nullptr, nullptr, nullptr) != 0)
      return false;
    return ::fcntl(pEnds[0], F_SETFD, FD_CLOEXEC) == 0 && ::fcntl(pEnds[1], F_SETFD, FD_CLOEXEC) == 0;
  };
  const bool lPiped = ::pipe2(lOut, O_CLOEXEC) == 0 && lErrorStream(lErr) && ::pipe2(lExecFailed, O_CLOEXEC) == 0 &&
                      (pOptions.Input.isEmpty() ? (lIn[0] = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0
                                                : ::pipe2(lIn, O_CLOEXEC) == 0);
  if (!lPiped) {
    lCloseAll();
    return lRun;
  }
  // vfork: the child borrows this process's memory until it executes, where a fork copied
  // the page tables of the whole test program (half a gigabyte under AddressSanitizer, whose
  // freed memory waits in quarantine) and made every page copy-on-write, to be faulted in
  // again after each start: 70 ms a start there, against 5. This thread waits meanwhile; the
  // child only sets up its streams and executes (or writes why it could not and leaves).
  const pid_t lChild = ::vfork();
  if (lChild < 0) {
    lCloseAll();
    return lRun;
  }
  if (lChild == 0) {
    if (AsStandardStream(lIn[0], 0) && AsStandardStream(lOut[1], 1) && AsStandardStream(lErr[1], 2) &&
        (lFolder.isEmpty() || ::chdir(lFolder.constData()) == 0))
      ::execve(lExecutable.constData(), lArgv.data(), lEnvp.data());
    const int lError = errno;
    [[maybe_unused]] const ssize_t lWritten = ::write(lExecFailed[1], &lError, sizeof(lError));
    ::_exit(127);
  }
  CloseIfOpen(lIn[0]);
  CloseIfOpen(lOut[1]);
  CloseIfOpen(lErr[1]);
  CloseIfOpen(lExecFailed[1]);
  // The write end closes at the exec (close-on-exec): end of file means it started.
  int lExecError = 0;
  ssize_t lStatusRead;
  while ((lStatusRead = ::read(lExecFailed[0], &lExecError, sizeof(lExecError))) < 0 && errno == EINTR) {
  }
  CloseIfOpen(lExecFailed[0]);
  auto lReap = [lChild] {
    int lStatus = 0;
    while (::waitpid(lChild, &lStatus, 0) < 0 && errno == EINTR) {
    }
    return lStatus;
  };
  if (lStatusRead > 0) {
    lReap();
    lCloseAll();
    return lRun;
  }
  lRun.Started = true;

  for (int lDescriptor : {lOut[0], lErr[0], lIn[1]})
    if (lDescriptor >= 0)
      ::fcntl(lDescriptor, F_SETFL, ::fcntl(lDescriptor, F_GETFL) | O_NONBLOCK);
  // A program that stops reading its input must not end this one with SIGPIPE: blocked
  // on this thread while the input is written, a pending one taken back afterwards.
  sigset_t lPipeSignal, lOldMask;
  sigemptyset(&lPipeSignal);
  sigaddset(&lPipeSignal, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &lPipeSignal, &lOldMask);
  // The end of the child is seen through a process descriptor where the kernel has them,
  // else by asking between short polls.
  int lProcess = static_cast<int>(::syscall(SYS_pidfd_open, lChild, 0));
  const auto lDeadline = std::chrono::steady_clock::now() + pOptions.Timeout;
  qsizetype lInputWritten = 0;
  bool lExited = false;
  int lStatus = 0;
  while (!lExited) {
    const auto lLeft =
        std::chrono::duration_cast<std::chrono::milliseconds>(lDeadline - std::chrono::steady_clock::now()).count();
    if (lLeft <= 0) {
      lRun.TimedOut = true;
      ::kill(lChild, SIGKILL);
      break;
    }
    pollfd lPolls[5];
    nfds_t lCount = 0;
    for (int lDescriptor : {lOut[0], lErr[0], lProcess, pOptions.WakeDescriptor})
      if (lDescriptor >= 0)
        lPolls[lCount++] = pollfd{lDescriptor, POLLIN, 0};
    if (lIn[1] >= 0)
      lPolls[lCount++] = pollfd{lIn[1], POLLOUT, 0};
    const int lWait = lProcess >= 0 ? int(std::min<long long>(lLeft, 60000)) : int(std::min<long long>(lLeft, 20));
    if (::poll(lPolls, lCount, lWait) < 0 && errno != EINTR)
      break;
    ReadAvailable(lOut[0], lRun.Output);
    ReadAvailable(lErr[0], lRun.Errors);
    if (pOptions.WhileRunning)
      pOptions.WhileRunning(lRun, lChild);
    while (lIn[1] >= 0) {
      const ssize_t lWritten =
          ::write(lIn[1], pOptions.Input.constData() + lInputWritten, size_t(pOptions.Input.size() - lInputWritten));
      if (lWritten > 0)
        lInputWritten += lWritten;
      else if (lWritten < 0 && errno == EINTR)
        continue;
      else if (lWritten < 0 && errno == EAGAIN)
        break;
      else
        CloseIfOpen(lIn[1]); // the program closed its input
      if (lInputWritten == pOptions.Input.size())
        CloseIfOpen(lIn[1]);
    }
    pid_t lWaited;
    while ((lWaited = ::waitpid(lChild, &lStatus, WNOHANG)) < 0 && errno == EINTR) {
    }
    lExited = lWaited == lChild;
  }
  CloseIfOpen(lIn[1]);
  if (!lExited)
    lStatus = lReap();
  // What the program wrote before it ended is in the pipes; descendants that keep them
  // open are not waited for.
  ReadAvailable(lOut[0], lRun.Output);
  ReadAvailable(lErr[0], lRun.Errors);
  CloseIfOpen(lProcess);
  lCloseAll();
  sigset_t lPending;
  if (::sigpending(&lPending) == 0 && sigismember(&lPending, SIGPIPE)) {
    const timespec lNoWait{0, 0};
    ::sigtimedwait(&lPipeSignal, nullptr, &lNoWait);
  }
  ::pthread_sigmask(SIG_SETMASK, &lOldMask, nullptr);
  lRun.ExitCode = !lRun.TimedOut && WIFEXITED(lStatus) ? WEXITSTATUS(lStatus) : -1;
  return lRun;
}

bool ToolSucceeded(const QString& pProgram, const QStringList& pArguments, QString* pOutput)
{
  TProgramOptions lOptions;
  lOptions.Timeout = std::chrono::seconds(60);
  const TProgramRun lRun = RunProgram(pProgram, pArguments, lOptions);
  if (lRun.TimedOut)
    return false;
  if (pOutput)
    *pOutput = QString::fromUtf8(lRun.Output);
  return lRun.Succeeded();
}

QString MakeTreeScriptPath()
{
  return ProjectPath(QStringLiteral("scripts/make-tree"));
}

std::string MakeTreeUnavailableReason()
{
  if (::access("/usr/bin/python3", X_OK) != 0)
    return "/usr/bin/python3 is missing: scripts/make-tree cannot build the test tree";
  return {};
}

TGeneratedTree BuildGeneratedTree(const QString& pPath, const QStringList& pOptions)
{
  TGeneratedTree lResult;
  lResult.WhyNot = MakeTreeUnavailableReason();
  lResult.GeneratorMissing = !lResult.WhyNot.empty();
  if (lResult.GeneratorMissing)
    return lResult;
  TProgramOptions lOptions;
  lOptions.Timeout = std::chrono::seconds(600);
  const TProgramRun lRun = RunProgram(MakeTreeScriptPath(), QStringList{pPath} + pOptions, lOptions);
  lResult.Built = lRun.Succeeded();
  if (!lResult.Built) {
    if (!lRun.Started)
      lResult.WhyNot = "scripts/make-tree could not be started: " + MakeTreeScriptPath().toStdString();
    else
      lResult.WhyNot = "scripts/make-tree " + pOptions.join(u' ').toStdString() + " failed (exit code " +
                       std::to_string(lRun.ExitCode) + (lRun.TimedOut ? ", timed out" : "") +
                       "): " + lRun.Errors.toStdString();
    ADD_FAILURE() << lResult.WhyNot;
  }
  return lResult;
}

// In the build folder's generated ProjectPaths.cpp.
extern const char* const cProjectSourceDir;
extern const char* const cKorvalinExecutable;
extern const char* const cTestProgramsDir;

QString ProjectPath(const QString& pRelative)
{
  return DecodeFileName(QByteArray(cProjectSourceDir)) + u'/' + pRelative;
}

QString KorvalinExecutable()
{
  return DecodeFileName(QByteArray(cKorvalinExecutable));
}

QString TestProgramPath(const QString& pName)
{
  return DecodeFileName(QByteArray(cTestProgramsDir)) + u'/' + pName;
}

QString FixturePath(const QString& pRelative)
{
  return ProjectPath(QStringLiteral("tests/fixtures/") + pRelative);
}

bool IsRunningAsRoot()
{
  return ::geteuid() == 0;
}

namespace {

// Empties the folder open as pFolder (which it closes). One folder is open at a time: the
// walk goes down by name and back up through "..", so neither descriptors nor paths grow
// with the depth. False when something could not be removed.
bool RemoveContent(int pFolder)
{
  std::vector<QByteArray> lEntered; // the names walked down from the top folder
  int lCurrent = pFolder;
  bool lDone = true;
  for (;;) {
    QByteArray lFolder; // a sub-folder to empty first
    const int lScan = ::dup(lCurrent);
    DIR* lDir = lScan >= 0 ? ::fdopendir(lScan) : nullptr;
    if (!lDir) {
      if (lScan >= 0)
        ::close(lScan);
      lDone = false;
      break;
    }
    ::rewinddir(lDir);
    while (const dirent* lEntry = ::readdir(lDir)) {
      const QByteArray lName(lEntry->d_name);
      if (lName == "." || lName == "..")
        continue;
      if (::unlinkat(lCurrent, lName.constData(), 0) == 0)
        continue;
      if (errno != EISDIR) {
        lDone = false;
        break;
      }
      lFolder = lName;
      break;
    }
    ::closedir(lDir);
    if (!lDone)
      break;
    if (!lFolder.isEmpty()) {
      // A folder this user may not enter or empty yet is made its own first.
      ::fchmodat(lCurrent, lFolder.constData(), 0700, 0);
      const int lChild = ::openat(lCurrent, lFolder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (lChild < 0) {
        lDone = false;
        break;
      }
      ::close(lCurrent);
      lCurrent = lChild;
      lEntered.push_back(lFolder);
      continue;
    }
    if (lEntered.empty())
      break; // the top folder is empty
    const int lParent = ::openat(lCurrent, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lParent < 0) {
      lDone = false;
      break;
    }
    ::close(lCurrent);
    lCurrent = lParent;
    if (::unlinkat(lCurrent, lEntered.back().constData(), AT_REMOVEDIR) != 0) {
      lDone = false;
      break;
    }
    lEntered.pop_back();
  }
  ::close(lCurrent);
  return lDone;
}

} // namespace

bool MakeFolderChain(const QByteArray& pTop, int pDepth, int pFileEvery)
{
  int lDir = ::open(pTop.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int lLevel = 1; lDir >= 0 && lLevel <= pDepth; ++lLevel) {
    if (pFileEvery > 0 && lLevel % pFileEvery == 0) {
      const int lFile = ::openat(lDir, "f", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      const QByteArray lContent(lLevel, 'x');
      const bool lWritten = lFile >= 0 && ::write(lFile, lContent.constData(), size_t(lContent.size())) == lLevel;
      if (lFile >= 0)
        ::close(lFile);
      if (!lWritten)
        break;
    }
    const int lNext = ::mkdirat(lDir, "d", 0755) == 0 ? ::openat(lDir, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    ::close(lDir);
    lDir = lNext;
    if (lLevel == pDepth && lDir >= 0) {
      ::close(lDir);
      return true;
    }
  }
  if (lDir >= 0)
    ::close(lDir);
  return false;
}

int BindSocketFile(const QByteArray& pPath)
{
  const qsizetype lSlash = pPath.lastIndexOf('/');
  const QByteArray lFolder = lSlash > 0 ? pPath.left(lSlash) : QByteArray(lSlash == 0 ? "/" : ".");
  const int lDirectory = ::open(lFolder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (lDirectory < 0)
    return -1;
  const QByteArray lShort = "/proc/self/fd/" + QByteArray::number(lDirectory) + '/' + pPath.mid(lSlash + 1);
  sockaddr_un lAddress{};
  lAddress.sun_family = AF_UNIX;
  int lSocket = -1;
  int lError = ENAMETOOLONG;
  if (size_t(lShort.size()) < sizeof lAddress.sun_path) {
    std::memcpy(lAddress.sun_path, lShort.constData(), size_t(lShort.size()));
    lSocket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    lError = errno;
    if (lSocket >= 0 && ::bind(lSocket, reinterpret_cast<const sockaddr*>(&lAddress), sizeof lAddress) != 0) {
      lError = errno;
      ::close(lSocket);
      lSocket = -1;
    }
  }
  ::close(lDirectory);
  if (lSocket < 0)
    errno = lError;
  return lSocket;
}

bool RemoveTreeAt(const QByteArray& pPath)
{
  struct stat lStat;
  if (::lstat(pPath.constData(), &lStat) != 0)
    return errno == ENOENT;
  if (S_ISDIR(lStat.st_mode)) {
    ::chmod(pPath.constData(), 0700);
    const int lFolder = ::open(pPath.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (lFolder >= 0)
      RemoveContent(lFolder);
    ::rmdir(pPath.constData());
  } else {
    ::unlink(pPath.constData());
  }
  return ::lstat(pPath.constData(), &lStat) != 0 && errno == ENOENT;
}

TScopedEnvironmentVariable::TScopedEnvironmentVariable(const char* pName, const QByteArray& pValue, bool pUnset)
    : fName(pName)
    , fOldValue(qgetenv(pName))
    , fWasSet(qEnvironmentVariableIsSet(pName))
{
  if (pUnset)
    qunsetenv(pName);
  else
    qputenv(pName, pValue);
}

TScopedEnvironmentVariable::~TScopedEnvironmentVariable()
{
  if (fWasSet)
    qputenv(fName, fOldValue);
  else
    qunsetenv(fName);
}

bool WriteSizedFiles(const QString& pFolder, const QStringList& pEntries)
{
  for (const QString& lEntry : pEntries) {
    const QStringList lParts = lEntry.split(u'=');
    const QString lPath = pFolder + u'/' + lParts[0];
    QDir().mkpath(lPath.left(lPath.lastIndexOf(u'/')));
    QFile lFile(lPath);
    if (!lFile.open(QIODevice::WriteOnly))
      return false;
    lFile.write(QByteArray(lParts.value(1).toInt(), 'x'));
  }
  return true;
}
