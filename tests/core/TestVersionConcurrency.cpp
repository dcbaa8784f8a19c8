#include "core/files/Qiv.Version.h"
#include "tests/core/FileTestSupport.h"
#include "tests/core/VersionTestSupport.h"

#include <atomic>
#include <thread>
#include <vector>

namespace {

class VersionCacheConcurrency : public TFileTestFolder
{
};

// Threads that meet the cache before it exists all end up with the one published cache,
// and every text read through it is right.
TEST_F(VersionCacheConcurrency, ThreadsShareOneCache)
{
  constexpr int cFiles = 6;
  constexpr int cThreads = 8;
  QStringList lPaths;
  for (int lIndex = 0; lIndex < cFiles; ++lIndex) {
    lPaths.append(PathOf(QStringLiteral("shared-%1.dll").arg(lIndex)));
    WriteFile(lPaths.last(), VersionFixture());
  }
  std::atomic<int> lWrong{0};
  std::atomic<bool> lGo{false};
  std::vector<std::thread> lThreads;
  for (int lThread = 0; lThread < cThreads; ++lThread)
    lThreads.emplace_back([&lPaths, &lWrong, &lGo, lThread] {
      while (!lGo.load())
        std::this_thread::yield();
      for (int lRound = 0; lRound < 20; ++lRound) {
        const QString& lPath = lPaths.at((lThread + lRound) % cFiles);
        if (TVersion::GetFileInfo(fiFileVersion, lPath, false, true) != QStringLiteral("2.1.0.5"))
          ++lWrong;
        if (TVersion::GetFileInfo(fiProductName, lPath, false, true) != QStringLiteral("Fixture Suite/Pro"))
          ++lWrong;
        if (!TVersion::GetFileVersion().Equal(TVersion::ProductVersion()))
          ++lWrong;
      }
    });
  lGo = true;
  for (std::thread& lThread : lThreads)
    lThread.join();
  EXPECT_EQ(lWrong.load(), 0);
  // Everything is cached now: a changed file keeps its first text.
  WriteFile(lPaths.first(), QByteArray("gone"));
  EXPECT_EQ(TVersion::GetFileInfo(fiFileVersion, lPaths.first(), false, true), QStringLiteral("2.1.0.5"));
}

} // namespace
