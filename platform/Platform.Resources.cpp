#include "platform/Platform.Resources.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <sched.h>
#include <string>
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

// The first line of a small system file, at most pSize - 1 bytes; false where it cannot be
// read.
bool ReadSmallFile(const std::string& pPath, char* pBuffer, size_t pSize)
{
  FILE* lFile = std::fopen(pPath.c_str(), "re");
  if (!lFile)
    return false;
  const bool lRead = std::fgets(pBuffer, int(pSize), lFile) != nullptr;
  std::fclose(lFile);
  return lRead;
}

// The processors of the affinity mask; the set may be larger than a cpu_set_t.
int AffinityProcessorCount()
{
  for (size_t lCount = CPU_SETSIZE; lCount <= 1u << 16; lCount *= 2) {
    cpu_set_t* lSet = CPU_ALLOC(lCount);
    if (!lSet)
      return 0;
    const size_t lSize = CPU_ALLOC_SIZE(lCount);
    CPU_ZERO_S(lSize, lSet);
    const int lResult = ::sched_getaffinity(0, lSize, lSet) == 0 ? CPU_COUNT_S(lSize, lSet) : -errno;
    CPU_FREE(lSet);
    if (lResult != -EINVAL)
      return std::max(lResult, 0);
  }
  return 0;
}

// The group of the controller pController in /proc/self/cgroup ("" for the v2 line
// "0::/path"); false where the process has none.
bool OwnControlGroup(const char* pController, std::string& pGroup)
{
  FILE* lFile = std::fopen("/proc/self/cgroup", "re");
  if (!lFile)
    return false;
  char lLine[4096];
  bool lFound = false;
  // Lines "id:controllers:path"; at most a few dozen of them.
  for (int lLines = 0; !lFound && lLines < 256 && std::fgets(lLine, sizeof lLine, lFile); ++lLines) {
    char* lControllers = std::strchr(lLine, ':');
    char* lPath = lControllers ? std::strchr(lControllers + 1, ':') : nullptr;
    if (!lPath)
      continue;
    *lPath++ = 0;
    ++lControllers;
    lPath[std::strcspn(lPath, "\n")] = 0;
    bool lMatch = *pController == 0 ? *lControllers == 0 : false;
    for (char* lName = lControllers; *pController != 0 && *lName != 0;) {
      const size_t lLength = std::strcspn(lName, ",");
      if (lLength == std::strlen(pController) && std::strncmp(lName, pController, lLength) == 0)
        lMatch = true;
      lName += lLength + (lName[lLength] == ',' ? 1 : 0);
    }
    if (lMatch && std::strstr(lPath, "/..") == nullptr) {
      pGroup = lPath;
      lFound = true;
    }
  }
  std::fclose(lFile);
  return lFound;
}

// The fewest processors a cgroup v2 quota allows, over the process's group and its
// ancestors; 0 where none caps.
int ControlGroupV2Processors()
{
  std::string lGroup;
  if (!OwnControlGroup("", lGroup))
    return 0;
  int lResult = 0;
  for (;;) {
    char lText[128];
    int64_t lQuota = 0, lPeriod = 0;
    if (ReadSmallFile("/sys/fs/cgroup" + lGroup + "/cpu.max", lText, sizeof lText) &&
        ParseCpuMax(lText, lQuota, lPeriod)) {
      const int lProcessors = ProcessorsOfQuota(lQuota, lPeriod);
      if (lProcessors > 0)
        lResult = lResult == 0 ? lProcessors : std::min(lResult, lProcessors);
    }
    const size_t lSlash = lGroup.find_last_of('/');
    if (lSlash == std::string::npos || lGroup.size() <= 1)
      return lResult;
    lGroup.resize(lSlash == 0 ? 1 : lSlash);
    if (lGroup == "/")
      lGroup.clear();
  }
}

// The processors a cgroup v1 CPU quota allows; 0 where none caps.
int ControlGroupV1Processors()
{
  std::string lGroup;
  if (!OwnControlGroup("cpu", lGroup))
    return 0;
  for (const char* lMount : {"/sys/fs/cgroup/cpu", "/sys/fs/cgroup/cpu,cpuacct"}) {
    const std::string lBase = lMount + (lGroup == "/" ? std::string() : lGroup);
    char lQuotaText[64], lPeriodText[64];
    if (!ReadSmallFile(lBase + "/cpu.cfs_quota_us", lQuotaText, sizeof lQuotaText) ||
        !ReadSmallFile(lBase + "/cpu.cfs_period_us", lPeriodText, sizeof lPeriodText))
      continue;
    int64_t lQuota = 0, lPeriod = 0;
    if (std::sscanf(lQuotaText, "%" SCNd64, &lQuota) != 1 || std::sscanf(lPeriodText, "%" SCNd64, &lPeriod) != 1)
      return 0;
    return ProcessorsOfQuota(lQuota, lPeriod);
  }
  return 0;
}

} // namespace

int ProcessorsOfQuota(int64_t pQuota, int64_t pPeriod)
{
  if (pQuota <= 0 || pPeriod <= 0)
    return 0;
  const int64_t lProcessors = (pQuota + pPeriod - 1) / pPeriod;
  return int(std::min<int64_t>(lProcessors, 1 << 16));
}

bool ParseCpuMax(const char* pText, int64_t& pQuota, int64_t& pPeriod)
{
  if (std::strncmp(pText, "max", 3) == 0)
    return false;
  return std::sscanf(pText, "%" SCNd64 " %" SCNd64, &pQuota, &pPeriod) == 2 && pQuota > 0 && pPeriod > 0;
}

int UsableProcessorCount()
{
  int lResult = AffinityProcessorCount();
  if (lResult <= 0)
    lResult = 1;
  int lQuota = ControlGroupV2Processors();
  if (lQuota == 0)
    lQuota = ControlGroupV1Processors();
  if (lQuota > 0)
    lResult = std::min(lResult, lQuota);
  return std::max(lResult, 1);
}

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
