// Processes started from several threads at once: each start captures its own child's
// output and exit code (no pipe end of one start reaches another start's child).
#include "core/system/Qiv.System.Process.h"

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

} // namespace
