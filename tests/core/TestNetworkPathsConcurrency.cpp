// The share cache under many threads: conversions while the mount table changes and the
// clock runs past the entries' lifetime (refills), and the first use from many threads.
#include "core/files/Qiv.PathUtils.Network.h"

#include <gtest/gtest.h>

#include <atomic>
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

TEST(NetworkPathsConcurrency, ConversionsStayConsistentWhileTheTableChangesAndEntriesExpire)
{
  auto lTable = std::make_shared<TSharedTable>();
  auto lNow = std::make_shared<std::atomic<uint64_t>>(1000);
  const Ref<TPath::TLocalToUNCPathCache> lSaved =
      TPath::ReplaceLocalToUNCPathCache(TPath::TLocalToUNCPathCache::Create(
          [lTable] { return lTable->Read(); },
          [] { return QList<TLocalShare>{{QStringLiteral("/srv/data"), QStringLiteral("//thishost/data")}}; },
          [lNow] { return lNow->load(); }));

  constexpr int cWorkers = 6;
  constexpr int cRounds = 400;
  std::latch lStart(cWorkers + 1);
  std::atomic<int> lUnexpected{0};
  std::vector<std::thread> lThreads;
  for (int t = 0; t < cWorkers; ++t)
    lThreads.emplace_back([&, t] {
      lStart.arrive_and_wait();
      for (int i = 0; i < cRounds; ++i) {
        const QString lUnc = TPath::ToUNC(QStringLiteral("/mnt/share/dir"), false, (i + t) % 7 == 0);
        if (lUnc != QStringLiteral("//srv/share/dir") && lUnc != QStringLiteral("//other/vol/dir"))
          ++lUnexpected;
        const QString lLocal = TPath::ToLocal(QStringLiteral("//srv/share/dir"), true);
        if (!lLocal.isEmpty() && lLocal != QStringLiteral("/mnt/share/dir"))
          ++lUnexpected;
        // Entries that never change answer the same all the time.
        if (TPath::ToLocal(QStringLiteral("nas:/export/x")) != QStringLiteral("/net/nfs/x") ||
            TPath::ToLocal(QStringLiteral("//thishost/data/f")) != QStringLiteral("/srv/data/f") ||
            !TPath::Equals(QStringLiteral("/net/nfs/x"), QStringLiteral("NAS:/export/x"), false, true))
          ++lUnexpected;
      }
    });
  lStart.arrive_and_wait();
  for (int i = 0; i < 50; ++i) {
    lTable->Set(i % 2 ? cTableA : cTableB);
    *lNow += TPath::TLocalToUNCPathCache::cDefaultTimeToLive;
    std::this_thread::yield();
  }
  for (std::thread& lThread : lThreads)
    lThread.join();
  EXPECT_EQ(lUnexpected.load(), 0);

  // At rest, the table that is there now answers.
  lTable->Set(cTableB);
  EXPECT_EQ(TPath::ToUNC(QStringLiteral("/mnt/share/dir"), false, true), QStringLiteral("//other/vol/dir"));
  EXPECT_EQ(TPath::ToLocal(QStringLiteral("//other/vol/dir")), QStringLiteral("/mnt/share/dir"));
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
