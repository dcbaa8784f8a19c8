// The process's resource limits: the soft limit of open files raised to the hard limit.
#include "platform/Platform.Resources.h"
#include "tests/support/TestSupport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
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

} // namespace
