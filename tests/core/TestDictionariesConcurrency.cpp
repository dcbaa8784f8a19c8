/*
 * Puts the concurrent dictionaries, the cache and the update queue under load from cThreads
 * threads released together by RunTogether. While the threads race, the tests assert only what
 * must hold under any interleaving, such as a non-null value or an upper bound on the keys. Exact
 * totals are compared after the threads have been joined. Probe ids, creation counters and
 * observer counters make a lost, doubled or misplaced element visible.
 */
#include "core/containers/Qiv.Generics.Cache.h"
#include "core/containers/Qiv.Generics.Dictionaries.h"
#include "core/containers/Qiv.Generics.Ring.h"
#include "tests/core/ContainerTestTypes.h"
#include "tests/support/TestSupport.h"

#include <QString>
#include <algorithm>
#include <atomic>
#include <barrier>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// Runs pWork(thread index) on cThreads threads that start together.
template <class TWork>
void RunTogether(TWork pWork)
{
  // Declared before the threads, so it is destroyed after them. The jthread destructors join at
  // the end of this function, which therefore returns only when the work is done; callers may
  // capture their locals by reference.
  std::barrier lStart(cThreads);
  std::vector<std::jthread> lThreads;
  for (int i = 0; i < cThreads; ++i)
    lThreads.emplace_back([&lStart, &pWork, i] {
      lStart.arrive_and_wait();
      pWork(i);
    });
}

// Counts its reports; optionally calls back into the dictionary from inside Update.
class TCountingKeyObserver : public TInterfacedObject, public virtual IObserver<QString>
{
public:
  // Atomic because Update runs on whichever thread made the change, several at a time.
  std::atomic<int> Adds{0};
  std::atomic<int> Changes{0};
  std::atomic<int> Removes{0};
  ISimpleDictionary<QString, Ref<IProbe>>* CallBack = nullptr; // not owned

  void Update(const QString& pValue, TElementOperation pOperation) override
  {
    switch (pOperation) {
    case tvoAdd: Adds.fetch_add(1); break;
    case tvoChanged: Changes.fetch_add(1); break;
    case tvoRemove: Removes.fetch_add(1); break;
    default: break;
    }
    // This would deadlock if the dictionary still held a non-recursive lock while reporting.
    if (CallBack)
      CallBack->ContainsKey(pValue);
  }
};

TEST(DictionariesConcurrency, EightThreadsMixingEveryOperation)
{
  std::atomic<int> lDestroyed{0};
  std::atomic<int> lCreated{0};
  {
    Ref<ISimpleDictionary<QString, Ref<IProbe>>> lDictionary = Make<TConcurrentDictionary<QString, Ref<IProbe>>>();
    RunTogether([&](int pThread) {
      for (int i = 0; i < 2000; ++i) {
        // Folds the work onto keys 0 to 63, so that threads keep colliding on the same entries.
        const QString lKey = QString::number((i * 7 + pThread) % 64);
        Ref<IProbe> lValue;
        // The thread index shifts the sequence, so neighbouring threads perform different
        // operations at the same i.
        switch ((i + pThread) % 8) {
        case 0:
          lCreated.fetch_add(1);
          lDictionary->AddOrSetValue(lKey, Make<TProbe>(i, &lDestroyed));
          break;
        case 1:
          lCreated.fetch_add(1);
          try {
            // Add throws when the key exists, which is normal here. The rejected probe was already
            // counted as created and must still be destroyed.
            lDictionary->Add(lKey, Make<TProbe>(i, &lDestroyed));
          } catch (const EListError&) {
          }
          break;
        case 2: lDictionary->Remove(lKey); break;
        case 3:
          if (lDictionary->TryGetValue(lKey, lValue)) {
            EXPECT_GE(lValue->Id(), 0);
          }
          break;
        case 4: lDictionary->ContainsKey(lKey); break;
        case 5: {
          // Walks while other threads add, remove and clear; a pair that is handed out must still
          // carry its value.
          Ref<IEnumerator<TPair<QString, Ref<IProbe>>>> lPairs = lDictionary->GetEnumerator();
          while (lPairs->MoveNext())
            EXPECT_TRUE(lPairs->GetCurrent().Value);
          break;
        }
        case 6: {
          QList<QString> lKeys = WalkAll(lDictionary->GetKeys());
          EXPECT_LE(lKeys.size(), 64);
          EXPECT_GE(lDictionary->GetCount(), 0);
          break;
        }
        case 7:
          // Since 200 is a multiple of 8, i % 200 == 7 fits this case only for thread indexes
          // divisible by 8. Thread 0 clears ten times, at i = 7, 207 and so on up to 1807.
          if (i % 200 == 7)
            lDictionary->Clear();
          break;
        }
      }
    });
    // At rest the count, the keys and the pairs agree.
    EXPECT_EQ(WalkAll(lDictionary->GetKeys()).size(), lDictionary->GetCount());
    EXPECT_EQ(WalkAll(lDictionary->GetEnumerator()).size(), lDictionary->GetCount());
  }
  // Compared after the inner block has released the dictionary, so values still stored at the end
  // are counted as well.
  EXPECT_EQ(lDestroyed.load(), lCreated.load()); // every value released exactly once
}

TEST(DictionariesConcurrency, ValueFactoryRunsOnceUnderContention)
{
  // Each round uses a new dictionary, because the race for the missing key can happen only once in
  // each.
  for (int lRound = 0; lRound < 20; ++lRound) {
    std::atomic<int> lFactoryCalls{0};
    auto lDictionary = Make<TConcurrentObservableDictionary<QString, Ref<IProbe>>>(
        [&lFactoryCalls] { return Ref<IProbe>(Make<TProbe>(lFactoryCalls.fetch_add(1))); });
    Ref<TCountingKeyObserver> lObserver = Make<TCountingKeyObserver>();
    lObserver->CallBack = lDictionary.get(); // observers may call back without deadlock
    Supports<IObservable<QString>>(lDictionary)->Subscribe(lObserver);

    // Each thread writes its own slot, so no lock is needed. The pointers stay valid for
    // comparison because the dictionary keeps the value.
    std::vector<IProbe*> lSeen(cThreads, nullptr);
    RunTogether([&](int pThread) {
      Ref<IProbe> lValue;
      EXPECT_TRUE(lDictionary->TryGetValue(QStringLiteral("search"), lValue));
      lSeen[pThread] = lValue.get();
    });
    // The threads that lose the race must receive the winner's value: one factory call, one tvoAdd
    // report and the same pointer everywhere.
    EXPECT_EQ(lFactoryCalls.load(), 1);
    EXPECT_EQ(lObserver->Adds.load(), 1);
    for (IProbe* lValue : lSeen)
      EXPECT_EQ(lValue, lSeen.front());
  }
}

TEST(DictionariesConcurrency, ObservableReportsMatchTheChanges)
{
  auto lDictionary = Make<TConcurrentObservableDictionary<QString, Ref<IProbe>>>();
  Ref<TCountingKeyObserver> lObserver = Make<TCountingKeyObserver>();
  lObserver->CallBack = lDictionary.get();
  Supports<IObservable<QString>>(lDictionary)->Subscribe(lObserver);
  std::atomic<int> lAddOrSets{0};
  RunTogether([&](int pThread) {
    for (int i = 0; i < 500; ++i) {
      const QString lKey = QString::number((i + pThread) % 16);
      // Of 500 steps per thread, 166 remove and 334 set. Whether a set is an add or a change
      // depends on timing, so only their sum can be checked.
      if (i % 3 == 2) {
        lDictionary->Remove(lKey);
      } else {
        lDictionary->AddOrSetValue(lKey, Make<TProbe>(i));
        lAddOrSets.fetch_add(1);
      }
    }
  });
  // Every AddOrSetValue reported exactly one of tvoAdd and tvoChanged.
  EXPECT_EQ(lObserver->Adds.load() + lObserver->Changes.load(), lAddOrSets.load());
  // At rest Clear reports each remaining key once.
  const int lRemaining = lDictionary->GetCount();
  // The number of earlier removals varies from run to run; the difference isolates those reported
  // by Clear.
  const int lRemovesBeforeClear = lObserver->Removes.load();
  lDictionary->Clear();
  EXPECT_EQ(lDictionary->GetCount(), 0);
  EXPECT_EQ(lObserver->Removes.load() - lRemovesBeforeClear, lRemaining);
}

TEST(DictionariesConcurrency, ObservableClearRacingWithAdders)
{
  auto lDictionary = Make<TConcurrentObservableDictionary<QString, Ref<IProbe>>>();
  std::atomic<bool> lStop{false};
  std::jthread lClearer([&] {
    while (!lStop.load())
      lDictionary->Clear();
  });
  RunTogether([&](int pThread) {
    // With only 300 steps per thread, pThread * 1000 + i never repeats, so the adders compete with
    // Clear and not for a key.
    for (int i = 0; i < 300; ++i)
      lDictionary->AddOrSetValue(QString::number(pThread * 1000 + i), Make<TProbe>(i));
  });
  // Must precede the join, or the clearing loop would never end.
  lStop = true;
  lClearer.join();
  // Adders may have stored entries after the last pass of the clearing thread, so the count is
  // certain only after this call.
  lDictionary->Clear();
  EXPECT_EQ(lDictionary->GetCount(), 0);
}

TEST(DictionariesConcurrency, CacheReadersAndWriters)
{
  std::atomic<uint64_t> lNow{0};
  auto lCache = Make<TConcurrentCache<int, Ref<IProbe>>>(nullptr, 0, 50, [&lNow] { return lNow.load(); });
  Ref<ICache<int, Ref<IProbe>>> lInterface = lCache;
  RunTogether([&](int pThread) {
    for (int i = 0; i < 2000; ++i) {
      // The probe's id equals its key, so a hit with another id would mean that a value was
      // returned for the wrong key. As 32 and 5 share no factor, each key meets all five
      // operations.
      const int lKey = (i + pThread) % 32;
      Ref<IProbe> lValue;
      int lFound = 0;
      switch (i % 5) {
      case 0: lInterface->Add(lKey, Make<TProbe>(lKey), 0); break;
      case 1:
        if (lInterface->TryGetValue(lKey, lValue)) {
          EXPECT_EQ(lValue->Id(), lKey);
        }
        break;
      case 2: lInterface->Remove(lKey); break;
      case 3: lNow.fetch_add(1); break;
      case 4:
        // lValue is new in each step and still null here, so the lookup must find nothing.
        if (lInterface->LookupKeyForValue(lValue, lFound))
          ADD_FAILURE() << "nil is never stored";
        WalkAll(lCache->GetEnumerator());
        break;
      }
    }
  });
}

TEST(DictionariesConcurrency, UpdateQueueLosesNothingBetweenBatches)
{
  Ref<IUpdateQueue<int>> lQueue = Make<TUpdateQueue<int>>();
  std::atomic<int> lProducersLeft{cThreads - 1};
  QList<int> lTaken;
  RunTogether([&](int pThread) {
    if (pThread == 0) { // the consumer
      bool lLast = false;
      while (!lLast) {
        // The order matters: the counter is read before the batch is taken. Taken first, the batch
        // could miss elements queued by a producer that finishes just before the counter is read,
        // and the loop would end without them.
        lLast = lProducersLeft.load() == 0; // a batch taken after this holds the rest
        const TElementOperationLists<int> lBatch = lQueue->TakeAll();
        for (const QList<int>& lList : lBatch)
          lTaken.append(lList);
      }
      return;
    }
    for (int i = 0; i < 1000; ++i)
      lQueue->Enqueue(static_cast<TElementOperation>(i % 5), pThread * 1000 + i);
    // Comes after the producer's last Enqueue, so a count of zero means that nothing more will
    // arrive.
    lProducersLeft.fetch_sub(1);
  });
  EXPECT_EQ(lTaken.size(), (cThreads - 1) * 1000);
  // Values are unique per producer, thread 2 sending 2000 to 2999, for example. The right total
  // without duplicates therefore means that none was lost or delivered twice.
  std::sort(lTaken.begin(), lTaken.end());
  EXPECT_EQ(std::unique(lTaken.begin(), lTaken.end()), lTaken.end());
}

} // namespace
