#include "core/containers/Qiv.Generics.Decorators.h"
#include "core/containers/Qiv.Generics.DisposeToken.h"
#include "core/containers/Qiv.Generics.Enumerators.h"
#include "tests/core/ContainerTestTypes.h"

#include <atomic>
#include <barrier>
#include <functional>
#include <gtest/gtest.h>
#include <shared_mutex>
#include <thread>
#include <vector>

namespace {

std::atomic<int> gSnapshotsDestroyed{0};
std::atomic<int> gDecoratorsDestroyed{0};

class TCountedSnapshot : public TDeletionSafeEnumerator<int>
{
public:
  using TDeletionSafeEnumerator<int>::TDeletionSafeEnumerator;
  ~TCountedSnapshot() override { gSnapshotsDestroyed.fetch_add(1); }
};

class TCountedDecorator : public TInterfaceDecorator<IProbe>
{
public:
  using TInterfaceDecorator<IProbe>::TInterfaceDecorator;
  ~TCountedDecorator() override { gDecoratorsDestroyed.fetch_add(1); }
};

// Creates an object per round, hands one reference to each of two threads and lets
// both drop theirs at the same moment. Answers the number of rounds.
int RaceLastTwoReleases(const std::function<Ref<IInterface>()>& pCreate)
{
  constexpr int cRounds = 2000;
  std::barrier lStart(3);
  std::barrier lDone(3);
  Ref<IInterface> lSlots[2];
  auto lDropper = [&](int pSlot) {
    for (int i = 0; i < cRounds; ++i) {
      lStart.arrive_and_wait();
      lSlots[pSlot].Reset();
      lDone.arrive_and_wait();
    }
  };
  std::jthread lFirst(lDropper, 0);
  std::jthread lSecond(lDropper, 1);
  for (int i = 0; i < cRounds; ++i) {
    Ref<IInterface> lObject = pCreate();
    lSlots[0] = lObject;
    lSlots[1] = std::move(lObject);
    lStart.arrive_and_wait();
    lDone.arrive_and_wait();
  }
  return cRounds;
}

} // namespace

TEST(EnumeratorsConcurrency, LastTwoReleasesOnTwoThreadsDestroyOnce)
{
  gSnapshotsDestroyed = 0;
  int lRounds = RaceLastTwoReleases([] { return Ref<IInterface>(Make<TCountedSnapshot>(QList<int>{1, 2})); });
  EXPECT_EQ(gSnapshotsDestroyed.load(), lRounds);

  std::atomic<int> lCursorsDestroyed{0};
  lRounds = RaceLastTwoReleases([&] { return Ref<IInterface>(Make<TCountingEnumerator>(1, -1, &lCursorsDestroyed)); });
  EXPECT_EQ(lCursorsDestroyed.load(), lRounds);

  std::atomic<int> lItemsDestroyed{0};
  gDecoratorsDestroyed = 0;
  lRounds =
      RaceLastTwoReleases([&] { return Ref<IInterface>(Make<TCountedDecorator>(Make<TProbe>(1, &lItemsDestroyed))); });
  EXPECT_EQ(gDecoratorsDestroyed.load(), lRounds);
  EXPECT_EQ(lItemsDestroyed.load(), lRounds);
}

// A writer keeps a container of consecutive ids (appending the next id, dropping the
// first) while readers take snapshots under the shared lock and walk them unlocked.
// Each walk must see one consistent state, with every element alive.
TEST(EnumeratorsConcurrency, SnapshotStaysConsistentWhileTheSourceChanges)
{
  std::shared_mutex lLock;
  QList<Ref<IProbe>> lContainer;
  std::atomic<int> lDestroyed{0};
  int lNextId = 0;
  for (; lNextId < 50; ++lNextId)
    lContainer.append(Make<TProbe>(lNextId, &lDestroyed));

  std::atomic<bool> lStop{false};
  std::atomic<int> lBadWalks{0};
  std::atomic<int> lWalks{0};

  auto lReader = [&] {
    while (!lStop.load()) {
      Ref<TDeletionSafeEnumerator<Ref<IProbe>>> lSnapshot;
      {
        std::shared_lock lGuard(lLock);
        lSnapshot = Make<TDeletionSafeEnumerator<Ref<IProbe>>>(lContainer);
      }
      int lPrevious = -1;
      int lCount = 0;
      while (lSnapshot->MoveNext()) {
        int lId = lSnapshot->GetCurrent()->Id();
        if (lPrevious >= 0 && lId != lPrevious + 1)
          lBadWalks.fetch_add(1);
        lPrevious = lId;
        ++lCount;
      }
      if (lCount != 50)
        lBadWalks.fetch_add(1);
      lWalks.fetch_add(1);
    }
  };
  std::vector<std::jthread> lReaders;
  for (int i = 0; i < 3; ++i)
    lReaders.emplace_back(lReader);

  for (int i = 0; i < 3000; ++i) {
    Ref<IProbe> lNew = Make<TProbe>(lNextId++, &lDestroyed);
    std::unique_lock lGuard(lLock);
    lContainer.removeFirst();
    lContainer.append(lNew);
  }
  while (lWalks.load() < 10)
    std::this_thread::yield();
  lStop = true;
  lReaders.clear();

  EXPECT_EQ(lBadWalks.load(), 0);
  // Every element dropped by the writer has died once, wherever its last holder was.
  EXPECT_EQ(lDestroyed.load(), 3000);
  lContainer.clear();
  EXPECT_EQ(lDestroyed.load(), 3050);
}

TEST(EnumeratorsConcurrency, DisposeTokenIsSeenByOtherThreads)
{
  Ref<IDisposeToken> lToken = Make<TDisposeToken>();
  std::vector<std::jthread> lReaders;
  for (int i = 0; i < 4; ++i)
    lReaders.emplace_back([lToken] {
      while (!lToken->IsDisposed())
        std::this_thread::yield();
    });
  lToken->Dispose();
  lReaders.clear(); // joins: every reader saw the change
  EXPECT_TRUE(lToken->IsDisposed());
}
