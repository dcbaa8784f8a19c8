#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QtGlobal>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

int RunGuarded(const std::function<int()>& pBody)
{
  return RunInChild([&pBody] {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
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

QString SharedToolPath(const QString& pName)
{
  return QStringLiteral(KORVALIN_SHARED_DIR "/tools/") + pName;
}

QString FixturePath(const QString& pRelative)
{
  return QStringLiteral(KORVALIN_FIXTURES_DIR "/") + pRelative;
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
