// The process's resource limits: the soft limit of open files raised to the hard limit; the
// processors it may use (affinity and CPU quota).
#include "platform/Platform.Resources.h"
#include "tests/support/TestSupport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

// In a child, so that the limits of the test program stay as they were.
TEST(Resources, RaiseOpenFileLimitLiftsTheSoftLimitToTheHardOne)
{
  const int lResult = RunInChild([]() -> int {
    struct rlimit lLimit;
    if (::getrlimit(RLIMIT_NOFILE, &lLimit) != 0)
      return 10;
    if (lLimit.rlim_max != RLIM_INFINITY && lLimit.rlim_max < 256)
      return 125; // too little room to show anything
    // A low soft limit, as many systems start programs with.
    struct rlimit lLow = lLimit;
    lLow.rlim_cur = 64;
    if (::setrlimit(RLIMIT_NOFILE, &lLow) != 0)
      return 11;
    const uint64_t lRaised = RaiseOpenFileLimit();
    struct rlimit lNow;
    if (::getrlimit(RLIMIT_NOFILE, &lNow) != 0)
      return 12;
    if (lLimit.rlim_max != RLIM_INFINITY ? lNow.rlim_cur != lLimit.rlim_max : lNow.rlim_cur < 256)
      return 13;
    if (lRaised != (lNow.rlim_cur == RLIM_INFINITY ? UINT64_MAX : uint64_t(lNow.rlim_cur)))
      return 14;
    // More descriptors than the old soft limit can be open at once.
    std::vector<int> lHandles;
    for (int i = 0; i < 200; ++i) {
      const int lHandle = ::open("/dev/null", O_RDONLY);
      if (lHandle < 0)
        return 15;
      lHandles.push_back(lHandle);
    }
    for (const int lHandle : lHandles)
      ::close(lHandle);
    // Already at the hard limit: nothing changes.
    return RaiseOpenFileLimit() == lRaised ? 0 : 16;
  });
  if (lResult == 125)
    GTEST_SKIP() << "the hard limit of open files is below 256";
  EXPECT_EQ(lResult, 0);
}

TEST(Resources, CpuQuotaGivesWholeProcessorsRoundedUp)
{
  struct
  {
    const char* CpuMax;
    bool Caps;
    int Processors;
  } const cCases[] = {
      {"max 100000\n", false, 0}, {"200000 100000\n", true, 2}, {"150000 100000", true, 2}, {"50000 100000\n", true, 1},
      {"100000 100000", true, 1}, {"0 100000", false, 0},       {"-1 100000", false, 0},    {"", false, 0},
      {"garbage", false, 0},      {"400000 0", false, 0},
  };
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.CpuMax);
    int64_t lQuota = 0, lPeriod = 0;
    const bool lCaps = ParseCpuMax(lCase.CpuMax, lQuota, lPeriod);
    EXPECT_EQ(lCaps, lCase.Caps);
    EXPECT_EQ(lCaps ? ProcessorsOfQuota(lQuota, lPeriod) : 0, lCase.Processors);
  }
  // cgroup v1: a quota of -1 is no cap.
  EXPECT_EQ(ProcessorsOfQuota(-1, 100000), 0);
  EXPECT_EQ(ProcessorsOfQuota(250000, 100000), 3);
}

// In a child whose affinity is narrowed to one of the processors it may use.
TEST(Resources, UsableProcessorsFollowTheAffinityMask)
{
  cpu_set_t lAllowed;
  CPU_ZERO(&lAllowed);
  ASSERT_EQ(::sched_getaffinity(0, sizeof lAllowed, &lAllowed), 0);
  const int lCount = UsableProcessorCount();
  EXPECT_GE(lCount, 1);
  EXPECT_LE(lCount, CPU_COUNT(&lAllowed));
  const int lResult = RunInChild([&]() -> int {
    cpu_set_t lOne;
    CPU_ZERO(&lOne);
    for (int i = 0; i < CPU_SETSIZE; ++i)
      if (CPU_ISSET(i, &lAllowed)) {
        CPU_SET(i, &lOne);
        break;
      }
    if (::sched_setaffinity(0, sizeof lOne, &lOne) != 0)
      return 10;
    return UsableProcessorCount() == 1 ? 0 : 11;
  });
  EXPECT_EQ(lResult, 0);
}

} // namespace
