#include "tests/support/TestSupport.h"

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
