// Programs started from several threads at once while others take and release locks: each
// run gets its own output and exit code (the fork happens in the tests' own code, so the
// sanitizers follow every lock across it).
#include "tests/support/TestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

TEST(RunProgramConcurrency, ThreadsStartProgramsAtOnce)
{
  constexpr int cThreads = 6;
  constexpr int cRuns = 10;
  std::mutex lLock;
  int lShared = 0; // guarded by lLock
  std::atomic<int> lWrong{0};
  std::vector<std::thread> lThreads;
  for (int t = 0; t < cThreads; ++t)
    lThreads.emplace_back([&, t] {
      for (int r = 0; r < cRuns; ++r) {
        {
          std::lock_guard lGuard(lLock);
          ++lShared;
        }
        const QByteArray lWord = "t" + QByteArray::number(t) + "r" + QByteArray::number(r);
        TProgramOptions lOptions;
        lOptions.Input = lWord;
        const TProgramRun lRun = RunProgram(
            QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cat; exit %1").arg(t + 1)}, lOptions);
        if (!lRun.Started || lRun.ExitCode != t + 1 || lRun.Output != lWord)
          ++lWrong;
      }
    });
  for (std::thread& lThread : lThreads)
    lThread.join();
  EXPECT_EQ(lWrong.load(), 0);
  EXPECT_EQ(lShared, cThreads * cRuns);
}
