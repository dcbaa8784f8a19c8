// Lists, the hash set and observables used by eight threads at once. Each test checks
// an end state that only a race-free implementation reaches; ThreadSanitizer checks the
// rest.
#include "core/containers/Qiv.Generics.HashSet.h"
#include "core/containers/Qiv.Generics.Lists.h"
#include "tests/core/ContainerTestTypes.h"
#include "tests/support/TestSupport.h"

#include <QList>
#include <algorithm>
#include <atomic>
#include <barrier>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// Runs pBody(thread index) on cThreads threads that start together.
void RunOnThreadsTogether(const std::function<void(int)>& pBody)
{
  // No body starts until all cThreads threads have arrived, which makes them overlap. The barrier
  // is declared before the threads, so the jthread destructors join every thread before it goes
  // away; the function therefore returns only when all bodies have ended. The index is captured by
  // value because the loop goes on changing it.
  std::barrier lStart(cThreads);
  std::vector<std::jthread> lThreads;
  for (int t = 0; t < cThreads; ++t)
    lThreads.emplace_back([&, t] {
      lStart.arrive_and_wait();
      pBody(t);
    });
}

// Counts additions and removals in atomics, as several threads can be inside Update at once. Other
// operations are not counted.
class TCountingObserver : public TInterfacedObject, public virtual IObserver<Ref<IProbe>>
{
public:
  // Takes the address of the test's own reference instead of a counted copy, so the observer does
  // not keep the list alive. That reference must outlive the last notification.
  explicit TCountingObserver(Ref<IConcurrentList<Ref<IProbe>>>* pList)
      : fList(pList)
  {
  }
  void Update(const Ref<IProbe>& pValue, TElementOperation pOperation) override
  {
    // The count is never negative in a working list, so the call below is there for its effect: a
    // list that notified while holding a lock it can't enter again would hang. A negative count
    // would add 1000000 and spoil the balance.
    if (pOperation == tvoAdd)
      Added.fetch_add(1);
    else if (pOperation == tvoRemove)
      Removed.fetch_add(1);
    // Calls back into the list while other threads change it.
    if (pValue && (*fList)->GetCount() < 0)
      Removed.fetch_add(1000000);
  }
  std::atomic<int> Added{0};
  std::atomic<int> Removed{0};

private:
  Ref<IConcurrentList<Ref<IProbe>>>* fList; // not owned
};

} // namespace

// Changes the list in many ways at once and then checks two balances: announced additions less
// removals against the count, and probes created against probes destroyed.
TEST(ContainersConcurrency, ObservableListAnnouncesEveryChangeUnderMixedLoad)
{
  constexpr int cRounds = 400;
  std::atomic<int> lDestroyed{0};
  std::atomic<int> lCreated{0};
  auto lMake = [&](int pId) {
    // Every probe is made here, so lCreated is complete. A thread makes four in each of 400 rounds
    // and one more in every fifth, 1680 in all.
    lCreated.fetch_add(1);
    return Ref<IProbe>(Make<TProbe>(pId, &lDestroyed));
  };
  Ref<IConcurrentList<Ref<IProbe>>> lList = TObservableConcurrentList<Ref<IProbe>>::CreateList();
  auto lObserver = Make<TCountingObserver>(&lList);
  Supports<IObservable<Ref<IProbe>>>(lList)->Subscribe(lObserver);
  auto lSortable = Supports<ISortable<Ref<IProbe>>>(lList);

  // A round adds four items and takes away at most three, so no thread's net share ever falls
  // below zero. When a thread reaches DeleteRange(0, 2), its own round has left at least three
  // items in the total, whatever the others do.
  RunOnThreadsTogether([&](int t) {
    for (int i = 0; i < cRounds; ++i) {
      Ref<IProbe> lOwn = lMake(t * cRounds + i);
      lList->Add(lOwn);
      lList->Insert(0, lMake(-1));
      lList->InsertRange(0, {lMake(-2), lMake(-3)});
      // Other threads delete from the front, so lOwn may already be gone.
      (void)lList->IndexOf(lOwn);
      (void)lList->LastIndexOf(lOwn);
      (void)lList->Contains(lOwn);
      // The loop runs over a returned array and the walk over an enumerator, while other threads
      // insert and delete; neither may show a nil element.
      for (const Ref<IProbe>& lItem : lList->ToArray())
        EXPECT_TRUE(lItem);
      Ref<IEnumerator<Ref<IProbe>>> lWalk = lList->GetEnumerator();
      while (lWalk->MoveNext())
        EXPECT_TRUE(lWalk->GetCurrent());
      // The result is ignored, because another thread may have deleted this item already.
      lList->Remove(lOwn);
      switch (i % 5) {
      case 0: lList->DeleteRange(0, 2); break;
      case 1: try { lList->Delete(0);
        } catch (const EArgumentOutOfRangeException&) {
        }
        break;
      case 2: lList->Reverse(); break;
      case 3: lSortable->Sort(nullptr); break;
      case 4:
        try {
          // Replacing an item leaves the count as it was, so it must leave additions less removals
          // as it was too.
          lList->SetItem(0, lMake(-4));
          EXPECT_TRUE(lList->First());
          EXPECT_TRUE(lList->Last());
        } catch (const EArgumentOutOfRangeException&) {
        }
        break;
      }
      EXPECT_GE(lList->GetCount(), 0);
    }
  });

  // Compared only after all threads have ended, when no change is still on its way to the
  // observer. A lost or doubled notification makes the two sides differ.
  EXPECT_EQ(lObserver->Added.load() - lObserver->Removed.load(), lList->GetCount());
  // Clear must announce each item it drops as a removal, which brings the two counters level.
  lList->Clear();
  EXPECT_EQ(lObserver->Added.load(), lObserver->Removed.load());
  // With the list empty and the threads gone, a probe still alive would mean a reference that was
  // never released.
  EXPECT_EQ(lDestroyed.load(), lCreated.load());
}

TEST(ContainersConcurrency, ListKeepsExactlyWhatNoThreadRemoved)
{
  constexpr int cItems = 500;
  std::atomic<int> lAnnouncedAdds{0};
  std::atomic<int> lAnnouncedRemoves{0};
  // The callback counts every action other than caAdded as a removal, so an unexpected action
  // would show as a wrong total.
  Ref<IConcurrentList<int>> lList = Make<TConcurrentList<int>>([&](const int&, TCollectionChangedAction pAction) {
    (pAction == caAdded ? lAnnouncedAdds : lAnnouncedRemoves).fetch_add(1);
  });
  RunOnThreadsTogether([&](int t) {
    // Each thread has its own range, for example 500 to 999 for thread 1, so it can know what must
    // be present although the others change the same list.
    const int lBase = t * cItems;
    for (int i = 0; i < cItems; ++i)
      lList->Add(lBase + i);
    for (int i = 1; i < cItems; i += 2) {
      EXPECT_TRUE(lList->Contains(lBase + i));
      // Nobody else removes this item, so it must be found, but its index can be anything because
      // others shift the list.
      EXPECT_GE(lList->Remove(lBase + i), 0);
    }
    for (int i = 0; i < cItems; i += 2)
      EXPECT_GE(lList->LastIndexOf(lBase + i), 0); // nobody removes even items
  });
  QList<int> lRemaining = lList->ToArray();
  // The threads' items are interleaved in an unknown order, so both lists are compared sorted.
  std::sort(lRemaining.begin(), lRemaining.end());
  QList<int> lExpected;
  // cItems is even, so every range starts at an even number and the items left are exactly the
  // even ones.
  for (int lItem = 0; lItem < cThreads * cItems; lItem += 2)
    lExpected.append(lItem);
  EXPECT_EQ(lRemaining, lExpected);
  EXPECT_EQ(lAnnouncedAdds.load(), cThreads * cItems);
  EXPECT_EQ(lAnnouncedRemoves.load(), cThreads * cItems / 2);
  // Done after the totals were compared, so nothing it announces can affect them.
  Supports<IDisposable>(lList)->Dispose();
}

TEST(ContainersConcurrency, HashSetKeepsExactlyWhatNoThreadRemoved)
{
  constexpr int cItems = 1000;
  Ref<TConcurrentHashSet<int>> lSet = Make<TConcurrentHashSet<int>>();
  RunOnThreadsTogether([&](int t) {
    const int lBase = t * cItems;
    for (int i = 0; i < cItems; ++i) {
      lSet->Add(lBase + i);
      // Adding a present member must change nothing: the single Remove further down has to be
      // enough to make it disappear.
      lSet->Add(lBase + i);
      EXPECT_TRUE(lSet->Contains(lBase + i));
      // Copying and walking the whole set is limited to ten times per thread, at 0, 100 and so on
      // up to 900.
      if (i % 100 == 0) {
        EXPECT_TRUE(lSet->ToArray().contains(lBase + i));
        EXPECT_TRUE(WalkAll(lSet->GetEnumerator()).contains(lBase + i));
      }
    }
    for (int i = 1; i < cItems; i += 2) {
      lSet->Remove(lBase + i);
      EXPECT_FALSE(lSet->Contains(lBase + i));
    }
  });
  QList<int> lRemaining = lSet->ToArray();
  std::sort(lRemaining.begin(), lRemaining.end());
  QList<int> lExpected;
  for (int lItem = 0; lItem < cThreads * cItems; lItem += 2)
    lExpected.append(lItem);
  EXPECT_EQ(lRemaining, lExpected);
}

TEST(ContainersConcurrency, SnapshotTakenBeforeAnotherThreadRemovesKeepsTheMember)
{
  Ref<TConcurrentHashSet<int>> lSet = Make<TConcurrentHashSet<int>>();
  lSet->Add(1);
  // Taken while 1 is still a member; the walk itself starts only after the removal.
  Ref<IEnumerator<int>> lBefore = lSet->GetEnumerator();
  // Joined at once, so the removal is complete before either walk.
  std::jthread([lSet] { lSet->Remove(1); }).join();
  EXPECT_EQ(WalkAll(lBefore), QList<int>{1});
  EXPECT_TRUE(WalkAll(lSet->GetEnumerator()).isEmpty());
}

namespace {
class TTallyObserver : public TInterfacedObject, public virtual IObserver<int>
{
public:
  explicit TTallyObserver(std::function<void(TTallyObserver*)> pOnUpdate = {})
      : fOnUpdate(std::move(pOnUpdate))
  {
  }
  void Update(const int&, TElementOperation) override
  {
    Calls.fetch_add(1);
    // Calling an empty std::function would throw, and observers made without an action have one.
    if (fOnUpdate)
      fOnUpdate(this);
  }
  std::atomic<int> Calls{0};

private:
  std::function<void(TTallyObserver*)> fOnUpdate;
};
} // namespace

TEST(ContainersConcurrency, ObservableNotifiesWhileOtherThreadsSubscribeAndUnsubscribe)
{
  constexpr int cNotifies = 500;
  auto lObservable = Make<TObservable<int>>();
  auto lPermanent = Make<TTallyObserver>();
  lObservable->Subscribe(lPermanent);
  // Even threads notify and odd ones subscribe, so half of the threads work on each side.
  RunOnThreadsTogether([&](int t) {
    if (t % 2 == 0) {
      for (int i = 0; i < cNotifies; ++i)
        lObservable->Notify(i, tvoChanged);
      return;
    }
    for (int i = 0; i < cNotifies; ++i) {
      // Leaves on its first call, from inside Update.
      auto lTransient = Make<TTallyObserver>(
          [lObservable](TTallyObserver* pSelf) { lObservable->Unsubscribe(Ref<IObserver<int>>(pSelf)); });
      lObservable->Subscribe(lTransient);
      // The observer may have left already from inside Update, so this can be a second removal,
      // which must do no harm.
      if (i % 2 == 0)
        lObservable->Unsubscribe(lTransient);
    }
  });
  // Subscribed before the threads start and never removed, so it must get every notification: with
  // eight threads, 4 * 500 = 2000.
  EXPECT_EQ(lPermanent->Calls.load(), cThreads / 2 * cNotifies);
  // Only observers with an odd i can remain, 250 for each subscribing thread. With eight threads
  // that is at most 1000, plus the permanent one; those already notified have left, hence an upper
  // limit.
  EXPECT_LE(lObservable->ToArray().size(), cThreads / 2 * cNotifies / 2 + 1);
  lObservable->Dispose();
  EXPECT_TRUE(lObservable->ToArray().isEmpty());
}

TEST(ContainersConcurrency, ObservableCallsExactlyTheObserversLeftAfterConcurrentChanges)
{
  constexpr int cPerThread = 300;
  auto lObservable = Make<TObservable<int>>();
  // One inner vector per thread, all created beforehand, so each thread appends to its own without
  // a lock.
  std::vector<std::vector<Ref<TTallyObserver>>> lKept(cThreads);
  std::vector<std::vector<Ref<TTallyObserver>>> lLeft(cThreads);
  RunOnThreadsTogether([&](int t) {
    if (t == 0) {
      for (int i = 0; i < cPerThread; ++i)
        lObservable->Notify(i, tvoChanged);
      return;
    }
    for (int i = 0; i < cPerThread; ++i) {
      auto lObserver = Make<TTallyObserver>();
      lObservable->Subscribe(lObserver);
      (i % 3 == 0 ? lLeft : lKept)[t].push_back(lObserver);
    }
    // Starts after this thread has made all its subscriptions, while the other threads may still
    // be adding theirs.
    for (const Ref<TTallyObserver>& lObserver : lLeft[t])
      lObservable->Unsubscribe(lObserver);
  });
  // Every change has returned: one more pass reaches the kept observers and no other.
  std::vector<int> lBefore;
  // Flattens the counts in a fixed order, kept observers first and then those that left. The loop
  // after Notify must go through them in the same order, as only lIndex connects the two.
  for (const auto& lList : {std::cref(lKept), std::cref(lLeft)})
    for (const auto& lThread : lList.get())
      for (const Ref<TTallyObserver>& lObserver : lThread)
        lBefore.push_back(lObserver->Calls.load());
  lObservable->Notify(-1, tvoChanged);
  size_t lIndex = 0;
  int lWrong = 0;
  // lIndex moves on for every observer, right or wrong, because it is raised within the condition.
  // A kept observer must have gained exactly one call and one that left none.
  for (const bool lIsKept : {true, false})
    for (const auto& lThread : lIsKept ? lKept : lLeft)
      for (const Ref<TTallyObserver>& lObserver : lThread)
        if (lObserver->Calls.load() - lBefore[lIndex++] != (lIsKept ? 1 : 0))
          ++lWrong;
  EXPECT_EQ(lWrong, 0);
  // Rounds up the third that left: i = 0, 3 and so on up to 297 makes 100 of 300. With eight
  // threads, seven subscribe and keep 200 each, 1400 in all.
  EXPECT_EQ(lObservable->ToArray().size(), (cThreads - 1) * (cPerThread - (cPerThread + 2) / 3));
}
