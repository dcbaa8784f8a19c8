// The search base and its container under threads: the private pool ends the search when
// its work runs out, concurrent first uses agree on one pool and one roots list, and the
// state handlers of searches ending on pool threads leave the container in one final state.
#include "scanning/Qiv.VizoZorerEvorizizuz.Search.h"
#include "tests/scanning/SearchContainerTestSupport.h"

#include <QSet>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

using namespace SearchContainerTest;

namespace {

constexpr auto cSearchGuardTimeout = std::chrono::seconds(20);

// Waits (without polling) until a search announces pState.
class TStateWaiter
{
public:
  TStateWaiter(TSearchStateChangedMulticastEvent& pEvent, TSearchState pState)
  {
    pEvent.Add([this, pState](const Ref<IInterface>&, TSearchState pNew) {
      if (pNew != pState)
        return;
      std::lock_guard lGuard(fLock);
      fReached = true;
      fCondition.notify_all();
    });
  }
  bool Wait()
  {
    std::unique_lock lGuard(fLock);
    return fCondition.wait_for(lGuard, cSearchGuardTimeout, [this] { return fReached; });
  }

private:
  std::mutex fLock;
  std::condition_variable fCondition;
  bool fReached = false;
};

} // namespace

TEST(SearchContainerConcurrency, ThePrivatePoolFinishesTheSearchWhenItsWorkRunsOut)
{
  const Ref<TTestSearch> lSearch = Make<TTestSearch>();
  TStateWaiter lFinished(lSearch->OnStateChanged(), ssFinished);
  lSearch->Start({});
  std::atomic<int> lDone{0};
  IWorkItems lItems;
  for (int i = 0; i < 16; ++i)
    lItems.push_back(Make<TAsyncProcedure>([&lDone] { lDone.fetch_add(1); }));
  lSearch->GetThreadPool()->AddWorkItems(lItems);
  ASSERT_TRUE(lFinished.Wait());
  EXPECT_EQ(lDone.load(), 16);
  EXPECT_EQ(lSearch->GetState(), ssFinished);
  EXPECT_EQ(lSearch->Stops.load(), 0); // ended by its pool, not stopped
}

TEST(SearchContainerConcurrency, ConcurrentFirstUsesAgreeOnOnePoolAndOneRootsList)
{
  const Ref<TTestSearch> lSearch = Make<TTestSearch>();
  constexpr int cThreads = 8;
  std::vector<IInterface*> lPools(cThreads), lRoots(cThreads);
  std::atomic<bool> lGo{false};
  std::vector<std::thread> lThreads;
  for (int i = 0; i < cThreads; ++i)
    lThreads.emplace_back([&, i] {
      while (!lGo.load())
        std::this_thread::yield();
      lPools[i] = lSearch->GetThreadPool().get();
      lRoots[i] = lSearch->GetSearchRoots().get();
    });
  lGo.store(true);
  for (std::thread& lThread : lThreads)
    lThread.join();
  EXPECT_EQ(QSet<IInterface*>(lPools.begin(), lPools.end()).size(), 1);
  EXPECT_EQ(QSet<IInterface*>(lRoots.begin(), lRoots.end()).size(), 1);
  EXPECT_EQ(lPools[0], lSearch->GetThreadPool().get());
}

TEST(SearchContainerConcurrency, SearchesEndingOnTheirPoolsLeaveTheContainerFinished)
{
  const Ref<TSearchContainer> lContainer = Make<TSearchContainer>();
  TStateWaiter lFinished(lContainer->OnStateChanged(), ssFinished);
  constexpr int cSearches = 4;
  std::vector<Ref<TTestSearch>> lSearches;
  for (int i = 0; i < cSearches; ++i) {
    lSearches.push_back(Make<TTestSearch>());
    lContainer->RegisterSearch(lSearches.back(), {QUuid::createUuid()});
    lSearches.back()->Start({});
  }
  for (const Ref<TTestSearch>& lSearch : lSearches)
    lSearch->GetThreadPool()->AddWorkItem(Make<TAsyncProcedure>([] {}));
  ASSERT_TRUE(lFinished.Wait());
  for (const Ref<TTestSearch>& lSearch : lSearches) {
    TStateWaiter lEnded(lSearch->OnStateChanged(), ssFinished);
    if (lSearch->GetState() != ssFinished) {
      ASSERT_TRUE(lEnded.Wait());
    }
  }
  EXPECT_EQ(lContainer->GetState(), ssFinished);
  lContainer->Dispose();
}

// Handlers added and removed on one thread while another thread invokes the event: every
// invocation calls the handler that stays registered throughout, and (under
// ThreadSanitizer) the handler list is never read while it is changed.
TEST(SearchContainerConcurrency, HandlersChangeWhileAnotherThreadInvokesTheEvent)
{
  TSearchStateChangedMulticastEvent lEvent;
  std::atomic<int> lCalls{0};
  lEvent.Add([&lCalls](const Ref<IInterface>&, TSearchState) { lCalls.fetch_add(1, std::memory_order_relaxed); });
  constexpr int cRounds = 2000;
  std::atomic<bool> lDone{false};
  std::thread lInvoker([&] {
    for (int i = 0; i < cRounds; ++i)
      lEvent.Invoke(nullptr, ssSearching);
    lDone.store(true, std::memory_order_release);
  });
  int lChanges = 0;
  while (!lDone.load(std::memory_order_acquire) || lChanges == 0) {
    const int lCookie = lEvent.Add([](const Ref<IInterface>&, TSearchState) {});
    lEvent.Remove(lCookie);
    ++lChanges;
  }
  lInvoker.join();
  EXPECT_EQ(lCalls.load(), cRounds);
  EXPECT_EQ(lEvent.Count(), 1);
}
