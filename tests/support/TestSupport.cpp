#include "tests/support/TestSupport.h"

#include <QtGlobal>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

int RunUnprivileged(const std::function<int()>& pBody)
{
  pid_t lChild = fork();
  if (lChild < 0)
    return 125;
  if (lChild == 0) {
    const uid_t lNobody = 65534;
    if (geteuid() == 0) {
      if (setgroups(0, nullptr) != 0 || setgid(lNobody) != 0 || setuid(lNobody) != 0)
        _exit(125);
    }
    int lResult = 126;
    try {
      lResult = pBody();
    } catch (...) {
      lResult = 126;
    }
    _exit(lResult);
  }
  int lStatus = 0;
  if (waitpid(lChild, &lStatus, 0) != lChild)
    return 126;
  return WIFEXITED(lStatus) ? WEXITSTATUS(lStatus) : 126;
}

bool IsRunningAsRoot()
{
  return geteuid() == 0;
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

namespace {

// Deletes the entry pName of the folder pParent (a descriptor) with everything below it.
void RemoveEntry(int pParent, const char* pName)
{
  if (::unlinkat(pParent, pName, 0) == 0 || errno == ENOENT)
    return;
  const int lFolder = ::openat(pParent, pName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (lFolder < 0)
    return;
  if (DIR* lDir = ::fdopendir(lFolder)) {
    while (const dirent* lEntry = ::readdir(lDir))
      if (std::strcmp(lEntry->d_name, ".") != 0 && std::strcmp(lEntry->d_name, "..") != 0)
        RemoveEntry(::dirfd(lDir), lEntry->d_name);
    ::closedir(lDir);
  } else
    ::close(lFolder);
  ::unlinkat(pParent, pName, AT_REMOVEDIR);
}

} // namespace

void RemoveTreeAtBytes(const QByteArray& pPath)
{
  RemoveEntry(AT_FDCWD, pPath.constData());
}
