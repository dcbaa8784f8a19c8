#include "tests/support/TestSupport.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <grp.h>
#include <sys/resource.h>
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

int RunGuarded(const std::function<int()>& pBody)
{
  const pid_t lChild = fork();
  if (lChild < 0)
    return -1;
  if (lChild == 0) {
    long lPages = 0;
    if (FILE* lStatm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(lStatm, "%ld", &lPages) != 1)
        lPages = 0;
      std::fclose(lStatm);
    }
    const rlim_t lSpace = rlim_t(lPages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(1) << 30);
    const rlimit lLimit{lSpace, lSpace};
    setrlimit(RLIMIT_AS, &lLimit);
    alarm(60);
    int lResult = 255;
    try {
      lResult = std::clamp(pBody(), 0, 254);
    } catch (...) {
      lResult = 255;
    }
    _exit(lResult);
  }
  int lStatus = 0;
  while (waitpid(lChild, &lStatus, 0) < 0) {
    if (errno != EINTR)
      return -1;
  }
  return WIFEXITED(lStatus) ? WEXITSTATUS(lStatus) : -1;
}

bool IsRunningAsRoot()
{
  return geteuid() == 0;
}
