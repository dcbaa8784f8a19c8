#include "platform/Platform.Resources.h"

#include <cstdio>
#include <sys/resource.h>

namespace {

// The most descriptors the kernel lets a process have (fs.nr_open).
rlim_t KernelOpenFileMaximum()
{
  unsigned long long lValue = 0;
  if (FILE* lFile = std::fopen("/proc/sys/fs/nr_open", "re")) {
    if (std::fscanf(lFile, "%llu", &lValue) != 1)
      lValue = 0;
    std::fclose(lFile);
  }
  return lValue > 0 ? rlim_t(lValue) : rlim_t(1048576);
}

} // namespace

uint64_t RaiseOpenFileLimit()
{
  struct rlimit lLimit;
  if (::getrlimit(RLIMIT_NOFILE, &lLimit) != 0)
    return 0;
  // No limit at all cannot be a soft limit of descriptors: the kernel's maximum stands
  // for it.
  const rlim_t lTarget = lLimit.rlim_max == RLIM_INFINITY ? KernelOpenFileMaximum() : lLimit.rlim_max;
  if (lLimit.rlim_cur != RLIM_INFINITY && lLimit.rlim_cur < lTarget) {
    struct rlimit lRaised = lLimit;
    lRaised.rlim_cur = lTarget;
    if (::setrlimit(RLIMIT_NOFILE, &lRaised) == 0)
      lLimit = lRaised;
  }
  return lLimit.rlim_cur == RLIM_INFINITY ? UINT64_MAX : uint64_t(lLimit.rlim_cur);
}
