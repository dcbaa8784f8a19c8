#include "platform/Platform.Resources.h"

#include <sys/resource.h>

uint64_t RaiseOpenFileLimit()
{
  struct rlimit lLimit;
  if (::getrlimit(RLIMIT_NOFILE, &lLimit) != 0)
    return 0;
  if (lLimit.rlim_cur != lLimit.rlim_max) {
    struct rlimit lRaised = lLimit;
    lRaised.rlim_cur = lLimit.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &lRaised) == 0)
      lLimit = lRaised;
  }
  return lLimit.rlim_cur == RLIM_INFINITY ? UINT64_MAX : uint64_t(lLimit.rlim_cur);
}
