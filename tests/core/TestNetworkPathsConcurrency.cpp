// The share cache under many threads: conversions while entries expire and several threads
// refill the cache at once, and the first use from many threads.
#include "core/files/Qiv.PathUtils.Network.h"

#include <atomic>
#include <barrier>
#include <gtest/gtest.h>
#include <latch>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

const QByteArray cTableA = "20 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                           "30 20 0:40 / /mnt/share rw - cifs //srv/share rw\n"
                           "31 20 0:41 / /net/nfs rw - nfs4 nas:/export rw\n";
const QByteArray cTableB = "20 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                           "30 20 0:40 / /mnt/share rw - cifs //other/vol rw\n"
                           "31 20 0:41 / /net/nfs rw - nfs4 nas:/export rw\n";

struct TSharedTable
{
  std::mutex Lock;
  QByteArray Text = cTableA;

  QList<TMountEntry> Read()
  {
    std::lock_guard lGuard(Lock);
    return ParseMountInfo(Text);
  }
  void Set(const QByteArray& pText)
  {
    std::lock_guard lGuard(Lock);
    Text = pText;
  }
};

// Rounds: between two rounds the mount table may change and the clock moves one hour, so
// every entry has expired when a round starts; in the round all threads convert at once
// (several meet the expired entries and refill the cache side by side) and each answer
// must be the one of the table of that round.
TEST(NetworkPathsConcurrency, ConcurrentRefillsNeverLoseAMountedShare)
{
  auto lTable = std::make_shared<TSharedTable>();
  auto lNow = std::make_shared<std::atomic<uint64_t>>(1000);
  const Ref<TPath::TLocalToUNCPathCache> lSaved = TPath::ReplaceLocalToUNCPathCache(TPath::TLocalToUNCPathCache::Create(
      [lTable] { return lTable->Read(); },
      [] {
        return QList<TLocalShare>{{QStringLiteral("/srv/data"), QStringLiteral("//thishost/data")}};
      },
      [lNow] { return lNow->load(); }));

  constexpr int cWorkers = 6;
  constexpr int cRounds = 40;
  constexpr int cConversionsPerRound = 5;
  std::barrier lRound(cWorkers + 1);
  std::atomic<bool> lTableB{false};
  std::atomic<int> lUnexpected{0};
  std::vector<std::thread> lThreads;
  for (int t = 0; t < cWorkers; ++t)
    lThreads.emplace_back([&, t] {
      for (int r = 0; r < cRounds; ++r) {
        lRound.arrive_and_wait(); // the round starts
        const bool lB = lTableB.load();
        const QString lShare = lB ? QStringLiteral("//other/vol/dir") : QStringLiteral("//srv/share/dir");
        auto lToUNC = [&](int i) {
          // A refresh now and then replaces the entry while others read it.
          if (TPath::ToUNC(QStringLiteral("/mnt/share/dir"), false, (i + t) % 3 == 0) != lShare)
            ++lUnexpected;
        };
        for (int i = 0; i < cConversionsPerRound; ++i) {
          if (t % 2 == 0) // half the threads meet the expired entries through ToUNC first
            lToUNC(i);
          if (TPath::ToLocal(lShare, true) != QStringLiteral("/mnt/share/dir") ||
              TPath::ToLocal(QStringLiteral("nas:/export/x")) != QStringLiteral("/net/nfs/x") ||
              TPath::ToLocal(QStringLiteral("//thishost/data/f")) != QStringLiteral("/srv/data/f") ||
              !TPath::Equals(QStringLiteral("/net/nfs/x"), QStringLiteral("NAS:/export/x"), false, true))
            ++lUnexpected;
          if (t % 2 == 1)
            lToUNC(i);
        }
        lRound.arrive_and_wait(); // the round ends
      }
    });
  for (int r = 0; r < cRounds; ++r) {
    lTableB = r % 2 == 1;
    lTable->Set(r % 2 ? cTableB : cTableA);
    *lNow += TPath::TLocalToUNCPathCache::cDefaultTimeToLive;
    lRound.arrive_and_wait();
    lRound.arrive_and_wait();
  }
  for (std::thread& lThread : lThreads)
    lThread.join();
  EXPECT_EQ(lUnexpected.load(), 0);
  TPath::ReplaceLocalToUNCPathCache(lSaved);
}

TEST(NetworkPathsConcurrency, ThreadsRacingToTheFirstUseShareOneCache)
{
  const Ref<TPath::TLocalToUNCPathCache> lSaved = TPath::ReplaceLocalToUNCPathCache(nullptr);
  constexpr int cThreads = 8;
  std::latch lStart(cThreads);
  std::vector<TPath::TLocalToUNCPathCache*> lSeen(cThreads);
  std::vector<std::thread> lThreads;
  for (int t = 0; t < cThreads; ++t)
    lThreads.emplace_back([&, t] {
      lStart.arrive_and_wait();
      lSeen[t] = TPath::LocalToUNCPathCache().get();
    });
  for (std::thread& lThread : lThreads)
    lThread.join();
  const std::set<TPath::TLocalToUNCPathCache*> lDistinct(lSeen.begin(), lSeen.end());
  EXPECT_EQ(lDistinct.size(), 1u);
  EXPECT_EQ(*lDistinct.begin(), TPath::LocalToUNCPathCache().get());
  TPath::ReplaceLocalToUNCPathCache(lSaved);
}

} // namespace
