// Processes started from several threads at once: each start captures its own child's
// output and exit code (no pipe end of one start reaches another start's child). The wait
// of the main thread, which serves its queue meanwhile: it ends with the process, and at
// its time-out.
#include "core/system/Qiv.System.Process.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "platform/Platform.Errors.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

TEST(ProcessConcurrency, StartsFromSeveralThreadsKeepTheirOutput)
{
  constexpr int cThreads = 4;
  constexpr int cPerThread = 5;
  std::vector<std::thread> lThreads;
  for (int t = 0; t < cThreads; ++t)
    lThreads.emplace_back([t] {
      for (int i = 0; i < cPerThread; ++i) {
        const QString lTag = QStringLiteral("%1-%2").arg(t).arg(i);
        TProcess lProcess(QStringLiteral("/bin/sh"), QString());
        lProcess.SetArgumentList(
            {QStringLiteral("-c"), QStringLiteral("echo \"$1\"; exit %1").arg(t + 10), QStringLiteral("sh"), lTag});
        lProcess.SetUseShellExecute(false);
        lProcess.SetWait(true);
        lProcess.SetRedirectStandardOutput(true);
        EXPECT_TRUE(lProcess.Start());
        EXPECT_EQ(lProcess.StandardOutput(), QStringList{lTag});
        EXPECT_EQ(lProcess.ExitCode(), t + 10);
      }
    });
  for (std::thread& lThread : lThreads)
    lThread.join();
}

// The waits below run on the main thread; the procedures they run meanwhile come from its
// queue.
TEST(ProcessConcurrency, AWaitingShellStartOnTheMainThreadEndsWithTheProcess)
{
  using namespace std::chrono_literals;
  TProcess lProcess(QStringLiteral("/bin/sleep"), QStringLiteral("60"));
  lProcess.SetWait(true);
  // Run by the wait as soon as it begins to serve the queue: the process ends there, long
  // before its sleep, so a wait that ended with the process's end ended by that end.
  std::atomic<bool> lKilled{false};
  QueueOnMainThread([&lProcess, &lKilled] {
    EXPECT_EQ(::kill(static_cast<pid_t>(lProcess.ProcessID()), SIGKILL), 0);
    lKilled = true;
  });
  ASSERT_TRUE(lProcess.Start());
  ASSERT_TRUE(lKilled) << "the wait served the main thread's queue";
  EXPECT_EQ(lProcess.ExitCode(), 128 + SIGKILL);
  EXPECT_EQ(lProcess.Handle(), cInvalidProcessHandle);
}

TEST(ProcessConcurrency, AWaitServingMessagesEndsAtItsTimeOutWhileTheProcessRuns)
{
  using namespace std::chrono_literals;
  TProcess lProcess(QStringLiteral("/bin/sh"), QString());
  lProcess.SetArgumentList({QStringLiteral("-c"), QStringLiteral("exec sleep 60")});
  lProcess.SetUseShellExecute(false);
  ASSERT_TRUE(lProcess.Start());
  int lRan = 0;
  QueueOnMainThread([&lRan] { ++lRan; });
  const auto lStart = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitForTerminationServingMessages(lProcess.Handle(), 200), wrTimeout);
  const auto lWaited = std::chrono::steady_clock::now() - lStart;
  EXPECT_GE(lWaited, 200ms);
  EXPECT_LT(lWaited, 30s) << "the time-out bounds the wait";
  EXPECT_EQ(lRan, 1) << "the queue was served while waiting";
  EXPECT_EQ(lProcess.ExitCode(), int32_t(cStillActive));
  EXPECT_EQ(lProcess.Terminate(), ERROR_SUCCESS);
  EXPECT_EQ(WaitForTerminationServingMessages(cInvalidProcessHandle, 5), wrError);
}

} // namespace
