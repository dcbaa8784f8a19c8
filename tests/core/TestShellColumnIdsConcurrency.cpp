// Column ids from many threads at once: the catalogue's key index is built on first use
// and must be built once, never read half-built.
#include "core/shell/Qiv.Shell.Types.h"

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

namespace {

TEST(ShellColumnIdsConcurrency, FirstLookupsFromManyThreadsAgree)
{
  constexpr int cThreads = 8;
  std::latch start(cThreads);
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < cThreads; ++t) {
    threads.emplace_back([&start, &mismatches] {
      start.arrive_and_wait();
      for (const auto& row : TShellPropertyCatalog::All()) {
        const QString name = QString::fromLatin1(row.CanonicalName);
        if (row.Key.ToString() != name || TShellColumnId::FromString(name) != row.Key ||
            row.Key.GetDisplayType() != row.DisplayType)
          mismatches.fetch_add(1);
      }
    });
  }
  for (auto& thread : threads)
    thread.join();
  EXPECT_EQ(mismatches.load(), 0);
}

} // namespace
