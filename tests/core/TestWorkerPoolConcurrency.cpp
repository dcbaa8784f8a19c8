// Worker pools: queue order, growth under the CPU cap, idle end, the all-done event,
// termination, pause, many producers, the global pool, private pools and TThreadPool; work
// in pieces shared by a caller and a pool's workers.
#include "core/threading/Qiv.ClaimedWork.h"
#include "tests/core/ThreadingTestSupport.h"
#include "tests/support/TestSupport.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// A pool driven by a CPU figure the test sets; every check may grow (interval 0).
struct TPoolFixture
{
  std::atomic<int> Cpu{0};
  std::unique_ptr<TWorkerThreadPool> Pool = std::make_unique<TWorkerThreadPool>();

  TPoolFixture(int pMin, int pMax, uint32_t pInterval = 0)
  {
    Pool->SetCpuUsageSource([this] { return Cpu.load(); });
    Pool->SetGrowthCheckInterval(pInterval);
    Pool->SetMaxRunningThreads(pMax);
    Pool->SetMinWorkerThreads(pMin);
  }
};

// Items that report when they start and wait at a gate.
struct TBlockedItems
{
  TCounter Started;
  TGate Gate;
  IWorkItems Items;

  void Add(TWorkerThreadPool& pPool, int pCount)
  {
    for (int lIndex = 0; lIndex < pCount; ++lIndex) {
      Ref<IWorkItem> lItem = Make<TClosureItem>([this](TClosureItem&) {
        Started.Increment();
        Gate.Wait();
      });
      Items.push_back(lItem);
      pPool.AddWorkItem(lItem, TPriority::Normal);
    }
  }
  void Finish()
  {
    Gate.Open();
    WaitForWorkItems(Items);
  }
};

TEST(WorkerPool, EmptyQueueCreatesNoWorker)
{
  TPoolFixture lFixture(8, 16);
  EXPECT_EQ(lFixture.Pool->Count(), 0);
}

TEST(WorkerPool, PriorityOrder)
{
  struct
  {
    const char* Adds; // upper case: Highest, lower case: Normal; '*': one-argument add
    bool UseLIFO;
    const char* Expected;
  } const cCases[] = {
      {"abcDE", false, "EDabc"},
      {"aBcDe", false, "DBace"},
      {"***", false, "abc"}, // one-argument adds are Normal
      {"***", true, "cba"},  // ... and Highest with UseLIFO
  };
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Adds);
    TWorkerThreadPool lPool;
    lPool.SetMaxRunningThreads(1);
    lPool.SetUseLIFO(lCase.UseLIFO);
    TBlockedItems lBlocker;
    lBlocker.Add(lPool, 1);
    ASSERT_TRUE(lBlocker.Started.WaitFor(1));

    std::mutex lLock;
    std::string lOrder;
    IWorkItems lItems;
    char lNext = 'a';
    for (const char* lP = lCase.Adds; *lP; ++lP) {
      const char lName = *lP == '*' ? lNext++ : static_cast<char>(std::tolower(*lP));
      Ref<IWorkItem> lItem = Make<TClosureItem>([&lLock, &lOrder, lName](TClosureItem&) {
        std::lock_guard lGuard(lLock);
        lOrder += lName;
      });
      lItems.push_back(lItem);
      if (*lP == '*')
        lPool.AddWorkItem(lItem);
      else
        lPool.AddWorkItem(lItem, std::isupper(*lP) ? TPriority::Highest : TPriority::Normal);
    }
    lBlocker.Finish();
    WaitForWorkItems(lItems);
    std::string lExpected = lCase.Expected;
    for (char& lC : lExpected)
      lC = static_cast<char>(std::tolower(lC));
    std::lock_guard lGuard(lLock);
    EXPECT_EQ(lOrder, lExpected);
  }
}

TEST(WorkerPool, GrowthFollowsQueueLengthAndCpuCap)
{
  struct
  {
    int Min, Max, Items, Cpu;
    int ExpectedRunning; // items running at once
  } const cCases[] = {
      {1, 8, 3, 0, 3},   // below the cap: a worker per queued item
      {1, 4, 10, 0, 4},  // ... up to MaxRunningThreads
      {1, 8, 5, 100, 1}, // at the cap: only the minimum
      {3, 8, 5, 100, 3}, // the minimum grows without consulting the CPU
      {2, 8, 1, 0, 1},   // one item: one worker, whatever the minimum
  };
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(testing::Message() << lCase.Min << "/" << lCase.Max << " items " << lCase.Items << " cpu "
                                    << lCase.Cpu);
    TPoolFixture lFixture(lCase.Min, lCase.Max);
    lFixture.Cpu = lCase.Cpu;
    TBlockedItems lItems;
    lItems.Add(*lFixture.Pool, lCase.Items);
    ASSERT_TRUE(lItems.Started.WaitFor(lCase.ExpectedRunning));
    EXPECT_EQ(lFixture.Pool->ActiveThreadCount(), lCase.ExpectedRunning);
    EXPECT_LE(lFixture.Pool->Count(), lCase.Max);
    if (lCase.Cpu >= 80) {
      // At the cap, no check ever passes the minimum.
      EXPECT_EQ(lFixture.Pool->Count(), lCase.ExpectedRunning);
      EXPECT_EQ(lFixture.Pool->QueueLength(), lCase.Items - lCase.ExpectedRunning);
    }
    lItems.Finish();
  }
}

TEST(WorkerPool, GrowsOnceTheCpuFallsBelowTheCap)
{
  TPoolFixture lFixture(1, 4);
  lFixture.Cpu = 95;
  TBlockedItems lItems;
  lItems.Add(*lFixture.Pool, 6);
  ASSERT_TRUE(lItems.Started.WaitFor(1));
  EXPECT_EQ(lFixture.Pool->Count(), 1);

  lFixture.Cpu = 10;
  lItems.Add(*lFixture.Pool, 1); // the next check may grow; each new worker checks again
  ASSERT_TRUE(lItems.Started.WaitFor(4));
  EXPECT_EQ(lFixture.Pool->Count(), 4);
  EXPECT_EQ(lFixture.Pool->QueueLength(), 3);
  lItems.Finish();
}

TEST(WorkerPool, AboveTheMinimumAtMostOneWorkerPerInterval)
{
  TPoolFixture lFixture(1, 8, 3600000);
  TBlockedItems lItems;
  lItems.Add(*lFixture.Pool, 5);
  // The first worker comes for the minimum, one more from the check that the minimum
  // still allows; then the hour-long interval holds further growth back.
  ASSERT_TRUE(lItems.Started.WaitFor(2));
  EXPECT_EQ(lFixture.Pool->Count(), 2);
  EXPECT_EQ(lFixture.Pool->QueueLength(), 3);
  lItems.Finish();
}

TEST(WorkerPool, IdleWorkersEndAndNewWorkStartsANewOne)
{
  // Before the pool, so that it outlives it: the pool's last workers end when it is freed,
  // and announce that once more.
  TGate lAllEnded;
  TPoolFixture lFixture(1, 4);
  lFixture.Pool->SetMaxIdleTime(20);
  lFixture.Pool->OnAllThreadsTerminated = [&](TObject*) { lAllEnded.Open(); };
  Ref<IWorkItem> lFirst = Make<TClosureItem>([](TClosureItem&) {});
  lFixture.Pool->AddWorkItem(lFirst, TPriority::Normal);
  ASSERT_TRUE(lAllEnded.Wait());
  EXPECT_EQ(lFixture.Pool->Count(), 0);
  EXPECT_EQ(lFirst->GetStatus(), TTaskStatus::Completed);

  TGate lRan;
  Ref<IWorkItem> lSecond = Make<TClosureItem>([&](TClosureItem&) { lRan.Open(); });
  lFixture.Pool->AddWorkItem(lSecond, TPriority::Normal);
  EXPECT_TRUE(lRan.Wait());
}

TEST(WorkerPool, AllWorkDoneIsDeliveredOnceWithTheTerminatedFlag)
{
  std::mutex lLock;
  std::vector<bool> lDeliveries;
  TGate lDelivered;
  auto lPool = std::make_unique<TWorkerThreadPool>();
  lPool->SetMaxRunningThreads(4);
  lPool->SetMinWorkerThreads(4);
  lPool->SetOnAllWorkItemsDone([&](bool pTerminated) {
    {
      std::lock_guard lGuard(lLock);
      lDeliveries.push_back(pTerminated);
    }
    lDelivered.Open();
  });
  TBlockedItems lItems;
  lItems.Add(*lPool, 6);
  lItems.Finish();
  ASSERT_TRUE(lDelivered.Wait());
  {
    std::lock_guard lGuard(lLock);
    EXPECT_EQ(lDeliveries, std::vector<bool>{false});
    lDeliveries.clear();
  }

  // Terminating: running items poll their cancellation, queued ones are dropped.
  TCounter lStarted;
  IWorkItems lRunning;
  for (int lIndex = 0; lIndex < 8; ++lIndex) {
    Ref<IWorkItem> lItem = Make<TClosureItem>([&](TClosureItem& pSelf) {
      lStarted.Increment();
      while (!pSelf.IsCancellationRequested())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    lRunning.push_back(lItem);
    lPool->AddWorkItem(lItem, TPriority::Normal);
  }
  ASSERT_TRUE(lStarted.WaitFor(1));
  lPool->TerminateAllThreads(true);
  EXPECT_EQ(lPool->Count(), 0);
  EXPECT_EQ(lPool->WorkItemsCount(), 0);
  for (const Ref<IWorkItem>& lItem : lRunning)
    EXPECT_EQ(lItem->GetStatus(), TTaskStatus::Canceled); // none waits forever
  std::lock_guard lGuard(lLock);
  EXPECT_EQ(lDeliveries, std::vector<bool>{true});
}

// An all-done event that comes while the one before is still being delivered is delivered
// after it, never dropped: here the queue is emptied by TerminateAllWorkItems while the
// handler of the first event still runs on the pool's only worker.
TEST(WorkerPool, AnAllDoneEventDuringADeliveryIsDeliveredAfterIt)
{
  std::mutex lLock;
  std::vector<bool> lDeliveries;
  TCounter lDelivered;
  TGate lInFirstDelivery;
  TGate lEndFirstDelivery;
  auto lPool = std::make_unique<TWorkerThreadPool>();
  lPool->SetMaxRunningThreads(1);
  lPool->SetOnAllWorkItemsDone([&](bool pTerminated) {
    bool lFirst;
    {
      std::lock_guard lGuard(lLock);
      lDeliveries.push_back(pTerminated);
      lFirst = lDeliveries.size() == 1;
    }
    if (lFirst) {
      lInFirstDelivery.Open();
      EXPECT_TRUE(lEndFirstDelivery.Wait());
    }
    lDelivered.Increment();
  });
  lPool->AddWorkItem(Make<TClosureItem>([](TClosureItem&) {}), TPriority::Normal);
  ASSERT_TRUE(lInFirstDelivery.Wait());

  // Queued while the first event is delivered (the worker is busy with it), then emptied.
  IWorkItems lQueued;
  for (int lIndex = 0; lIndex < 3; ++lIndex)
    lQueued.push_back(Make<TClosureItem>([](TClosureItem&) {}));
  lPool->AddWorkItems(lQueued, TPriority::Normal);
  EXPECT_EQ(lPool->TerminateAllWorkItems(), 3);
  lEndFirstDelivery.Open();
  ASSERT_TRUE(lDelivered.WaitFor(2));
  lPool.reset();
  std::lock_guard lGuard(lLock);
  EXPECT_EQ(lDeliveries, (std::vector<bool>{false, false}));
}

TEST(WorkerPool, TerminateAllWorkItemsCancelsQueuedAndRunningItems)
{
  TWorkerThreadPool lPool;
  lPool.SetMaxRunningThreads(1);
  TGate lStarted;
  Ref<IWorkItem> lRunning = Make<TClosureItem>([&](TClosureItem& pSelf) {
    lStarted.Open();
    while (!pSelf.IsCancellationRequested())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  lPool.AddWorkItem(lRunning, TPriority::Normal);
  ASSERT_TRUE(lStarted.Wait());
  std::atomic<bool> lQueuedRan{false};
  Ref<IWorkItem> lQueued = Make<TClosureItem>([&](TClosureItem&) { lQueuedRan = true; });
  lPool.AddWorkItem(lQueued, TPriority::Normal);

  EXPECT_EQ(lPool.TerminateAllWorkItems(), 2);
  EXPECT_TRUE(lQueued->WaitFor());
  EXPECT_TRUE(lRunning->WaitFor());
  EXPECT_EQ(lQueued->GetStatus(), TTaskStatus::Canceled);
  EXPECT_EQ(lRunning->GetStatus(), TTaskStatus::Canceled);
  EXPECT_FALSE(lQueuedRan);
}

TEST(WorkerPool, FailingItemDoesNotStopTheWorker)
{
  SetBackgroundExceptionHandler([](TObject*, std::exception_ptr) {});
  TWorkerThreadPool lPool;
  lPool.SetMaxRunningThreads(1);
  TBlockedItems lBlocker;
  lBlocker.Add(lPool, 1);
  ASSERT_TRUE(lBlocker.Started.WaitFor(1));
  std::atomic<std::thread::id> lFailedOn{};
  std::atomic<std::thread::id> lNextOn{};
  Ref<IWorkItem> lFailing = Make<TClosureItem>([&](TClosureItem&) {
    lFailedOn = std::this_thread::get_id();
    throw std::runtime_error("failure");
  });
  Ref<IWorkItem> lNext = Make<TClosureItem>([&](TClosureItem&) { lNextOn = std::this_thread::get_id(); });
  lPool.AddWorkItem(lFailing, TPriority::Normal);
  lPool.AddWorkItem(lNext, TPriority::Normal);
  lBlocker.Finish();
  lNext->WaitFor();
  EXPECT_EQ(lFailing->GetStatus(), TTaskStatus::Canceled);
  EXPECT_EQ(lNext->GetStatus(), TTaskStatus::Completed);
  EXPECT_EQ(lFailedOn.load(), lNextOn.load());
  SetBackgroundExceptionHandler({});
}

class TDestroyingPool : public TWorkerThreadPool
{
public:
  using TWorkerThreadPool::MarkDestroying;
};

TEST(WorkerPool, AddingToADestroyingPoolRaises)
{
  TDestroyingPool lPool;
  lPool.MarkDestroying();
  try {
    lPool.AddWorkItem(Make<TClosureItem>([](TClosureItem&) {}), TPriority::Normal);
    FAIL() << "no exception";
  } catch (const EInvalidOperation& lError) {
    EXPECT_EQ(lError.Message(), QStringLiteral("New workitems cannot be added to a threadpool that is destroying."));
  }
}

TEST(WorkerPool, ContainsRunningAndQueuedItems)
{
  class TKeepItem : public TClosureItem, public INonInterruptable
  {
  public:
    using TClosureItem::TClosureItem;
  };
  TWorkerThreadPool lPool;
  lPool.SetMaxRunningThreads(1);
  TGate lStarted, lRelease;
  Ref<TKeepItem> lRunning = Make<TKeepItem>([&](TClosureItem&) {
    lStarted.Open();
    lRelease.Wait();
  });
  lRunning->SetTag(42);
  lPool.AddWorkItem(Ref<IWorkItem>(lRunning), TPriority::Normal);
  ASSERT_TRUE(lStarted.Wait());
  Ref<TClosureItem> lQueued = Make<TClosureItem>([](TClosureItem&) {});
  lQueued->SetTag(7);
  lPool.AddWorkItem(Ref<IWorkItem>(lQueued), TPriority::Normal);

  EXPECT_TRUE(lPool.ContainsWorkItem<INonInterruptable>());
  EXPECT_TRUE(lPool.ContainsWorkItem(int64_t{42}));
  EXPECT_TRUE(lPool.ContainsWorkItem(int64_t{7}));
  EXPECT_FALSE(lPool.ContainsWorkItem(int64_t{8}));
  EXPECT_EQ(lPool.ActiveThreadCount(), 1);
  EXPECT_TRUE(lPool.WorkItemsActive());
  lRelease.Open();
  lQueued->WaitFor();
}

// An item on its way from the queue to the worker that takes it is still in the pool:
// asked at any moment between the add and the item's start, the pool names it. A close
// that waits while the pool holds work that must finish relies on that.
TEST(WorkerPool, AnItemIsFoundWhileAWorkerTakesItFromTheQueue)
{
  class TKeepItem : public TClosureItem, public INonInterruptable
  {
  public:
    using TClosureItem::TClosureItem;
  };
  TWorkerThreadPool lPool;
  lPool.SetMaxRunningThreads(4);
  constexpr int cRounds = 3000;
  int lMissed = 0;
  for (int lRound = 0; lRound < cRounds; ++lRound) {
    std::atomic<bool> lStarted{false};
    TGate lRelease;
    Ref<TKeepItem> lItem = Make<TKeepItem>([&](TClosureItem&) {
      lStarted.store(true);
      lRelease.Wait();
    });
    lPool.AddWorkItem(Ref<IWorkItem>(lItem), TPriority::Normal);
    while (!lStarted.load())
      if (!lPool.ContainsWorkItem<INonInterruptable>()) {
        ++lMissed;
        break;
      }
    lRelease.Open();
    ASSERT_TRUE(lItem->WaitFor());
    // Workers that are awake take the next item at once; some rounds find them asleep.
    if (lRound % 3 == 0)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  EXPECT_EQ(lMissed, 0);
}

TEST(WorkerPool, GlobalPoolSizing)
{
  auto* lPool = dynamic_cast<TWorkerThreadPool*>(TWorkerPool::GlobalInstance().get());
  ASSERT_NE(lPool, nullptr);
  EXPECT_EQ(lPool, TWorkerThreadPool::Instance());
  const int lBase = std::max(TCustomThreadPool::ProcessorCount(), 4);
  EXPECT_EQ(lPool->MinWorkerThreads(), lBase * 2);
  EXPECT_EQ(lPool->MaxRunningThreads(), lBase * 4);
  EXPECT_EQ(lPool->MaxIdleTime(), 60000u);
  EXPECT_EQ(lPool->MaxCpuUsage(), 80);
}

// A forked child inherits the process-wide pool, whose idle workers wait while they hold
// their pool locks, but none of its threads: finalising there, as the child's exit
// handlers do, must end at once and leave the parent's pool working.
TEST(WorkerPool, FinalizingInAForkedChildEndsAtOnce)
{
  Ref<IWorkerThreadPool> lPool = TWorkerPool::GlobalInstance();
  auto lRunOne = [&lPool] {
    TGate lRan;
    Ref<TClosureItem> lItem = Make<TClosureItem>([&lRan](TClosureItem&) { lRan.Open(); });
    lItem->SetFireOnWorkDoneSynchronized(false);
    lPool->AddWorkItem(Ref<IWorkItem>(lItem), TPriority::Normal);
    return lRan.Wait() && lItem->WaitFor();
  };
  // Two rounds: the worker of the first waits for work by the time the second is done.
  ASSERT_TRUE(lRunOne());
  ASSERT_TRUE(lRunOne());
  ASSERT_GT(TWorkerThreadPool::Instance()->Count(), 0);

  const int lResult = RunInChild([] {
    TWorkerPool::Finalize();
    TWorkerThreadPoolRefCounted::WaitForPendingDestructions();
    return 0;
  });
  EXPECT_EQ(lResult, 0) << "-1: the child's finalisation did not end";
  EXPECT_EQ(TWorkerThreadPool::Instance(), lPool.get());
  EXPECT_TRUE(lRunOne());
}

// Qt frees what a worker kept from it (the font cache of a worker that drew text) only when
// the worker ends while Qt's globals exist, not in the exit handlers after them: a program
// that never ends the process-wide pool itself still has its workers ended, and their data
// freed, by the time its application object is gone.
TEST(WorkerPool, EndsWithTheApplicationObject)
{
  const TProgramRun lRun = RunProgram(TestProgramPath(QStringLiteral("pool_ends_with_application")), {});
  ASSERT_TRUE(lRun.Started);
  EXPECT_FALSE(lRun.TimedOut);
  EXPECT_EQ(lRun.Output, "released\n") << lRun.Errors.constData();
  EXPECT_EQ(lRun.ExitCode, 0) << lRun.Errors.constData(); // under the sanitizers: no leak either
}

TEST(WorkerPool, PrivatePoolFromConfigAndReleaseOnItsOwnWorker)
{
  TWorkerPoolConfig lConfig = TWorkerPoolConfig::Create();
  lConfig.MaxRunningThreads = 3;
  lConfig.MinRunningThreads = 2;
  lConfig.MaxCpuUsage = 50;
  Ref<IWorkerThreadPool> lPool = TWorkerPool::CreateInstance(lConfig);
  auto* lConcrete = dynamic_cast<TWorkerThreadPoolRefCounted*>(lPool.get());
  ASSERT_NE(lConcrete, nullptr);
  EXPECT_EQ(lConcrete->MaxRunningThreads(), 3);
  EXPECT_EQ(lConcrete->MinWorkerThreads(), 2);
  EXPECT_EQ(lConcrete->MaxCpuUsage(), 50);

  // The item holds the last reference; the worker releases it after the item.
  TGate lAllEnded;
  lConcrete->OnAllThreadsTerminated = [&](TObject*) { lAllEnded.Open(); };
  TGate lRan;
  Ref<IWorkerThreadPool> lCaptured = lPool;
  Ref<TClosureItem> lItem = Make<TClosureItem>([&lRan, lCaptured](TClosureItem&) { lRan.Open(); });
  lItem->SetFireOnWorkDoneSynchronized(false); // no reference waits in the main thread's queue
  lCaptured.Reset();
  lPool->AddWorkItem(Ref<IWorkItem>(lItem), TPriority::Normal);
  lPool.Reset();
  lItem.Reset();
  ASSERT_TRUE(lRan.Wait());
  EXPECT_TRUE(lAllEnded.Wait()); // the pool was destroyed, its worker ended
  TWorkerThreadPoolRefCounted::WaitForPendingDestructions();
}

// A counted pool of a derived class whose last reference goes while its workers wait for
// work: they end while the object is still whole, so every ending worker reaches the
// derived class's hook (a worker ending during destruction would meet a half-destroyed
// object and call the base's).
TEST(WorkerPool, ReleasedDerivedPoolEndsItsWorkersBeforeItIsDestroyed)
{
  class TCountingPool : public TWorkerThreadPoolRefCounted
  {
  public:
    TCountingPool(const TWorkerPoolConfig& pConfig, TCounter& pEnded)
        : TWorkerThreadPoolRefCounted(pConfig)
        , fEnded(pEnded)
    {
    }

  protected:
    void ThreadFinished(TQivThread* pThread) override
    {
      {
        std::lock_guard lGuard(fLock);
        fEndedIds.push_back(pThread->ThreadID()); // a field of this class
      }
      fEnded.Increment();
      TWorkerThreadPoolRefCounted::ThreadFinished(pThread);
    }

  private:
    TCounter& fEnded;
    std::vector<int> fEndedIds;
  };
  TWorkerPoolConfig lConfig = TWorkerPoolConfig::Create();
  lConfig.MinRunningThreads = 3;
  lConfig.MaxRunningThreads = 3;
  TCounter lEnded;
  Ref<TCountingPool> lPool = Make<TCountingPool>(lConfig, lEnded);
  TBlockedItems lItems;
  lItems.Add(*lPool, 3);
  ASSERT_TRUE(lItems.Started.WaitFor(3));
  lItems.Finish(); // the workers now wait for more work
  ASSERT_EQ(lPool->Count(), 3);
  lPool.Reset(); // the last reference, on the main thread
  EXPECT_EQ(lEnded.Value(), 3);
}

// Dispose ends threads and items but keeps the pool: later work starts new workers.
TEST(WorkerPool, WorkAddedAfterDisposeStartsNewWorkers)
{
  TPoolFixture lFixture(1, 2);
  TWorkerThreadPool& lPool = *lFixture.Pool;
  TBlockedItems lFirst;
  lFirst.Add(lPool, 2);
  ASSERT_TRUE(lFirst.Started.WaitFor(2));
  lFirst.Gate.Open();
  lPool.Dispose();
  WaitForWorkItems(lFirst.Items);

  TGate lRan;
  Ref<IWorkItem> lLater = Make<TClosureItem>([&lRan](TClosureItem&) { lRan.Open(); });
  lPool.AddWorkItem(lLater, TPriority::Normal);
  EXPECT_TRUE(lRan.Wait());
  EXPECT_TRUE(lLater->WaitFor());
  EXPECT_EQ(lLater->GetStatus(), TTaskStatus::Completed);
}

// A paused worker waits without polling: resuming must wake it, or the queued item never
// runs (the failure guard ends the wait).
TEST(WorkerPool, ResumingWakesThePausedWorker)
{
  TWorkerThreadPool lPool;
  lPool.SetMaxRunningThreads(1);
  TBlockedItems lBlocker;
  lBlocker.Add(lPool, 1);
  ASSERT_TRUE(lBlocker.Started.WaitFor(1));
  lPool.SetPaused(true);
  EXPECT_EQ(lBlocker.Items[0]->GetStatus(), TTaskStatus::Paused); // passed on to the item

  TGate lRan;
  Ref<IWorkItem> lQueued = Make<TClosureItem>([&lRan](TClosureItem&) { lRan.Open(); });
  lPool.AddWorkItem(lQueued, TPriority::Normal);
  lBlocker.Finish(); // the worker ends its item and then waits while paused
  EXPECT_FALSE(lRan.IsOpen());
  EXPECT_EQ(lPool.QueueLength(), 1);

  lPool.SetPaused(false);
  EXPECT_TRUE(lRan.Wait());
  EXPECT_TRUE(lQueued->WaitFor());
}

// A pool paused before its first item, resumed once its new worker waits in the pause: the
// woken worker must not take the pause again from the pool's flag, which the resume sets
// only after it has woken the workers.
TEST(WorkerPool, AResumeWhileTheFirstWorkerStartsIsNotLost)
{
  constexpr int cRounds = 400;
  int lLost = 0;
  for (int lRound = 0; lRound < cRounds && lLost == 0; ++lRound) {
    TWorkerThreadPool lPool;
    lPool.SetMaxRunningThreads(1);
    lPool.SetPaused(true);
    TCounter lRan;
    lPool.AddWorkItem(Make<TClosureItem>([&lRan](TClosureItem&) { lRan.Increment(); }), TPriority::Normal);
    // Time for the new worker to start and wait in its pause; the resume wakes it there.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    lPool.SetPaused(false);
    if (!lRan.WaitFor(1, std::chrono::seconds(5))) {
      ++lLost;
      lPool.SetPaused(true); // let the stuck worker end with the pool
      lPool.SetPaused(false);
    }
  }
  EXPECT_EQ(lLost, 0) << "a worker stayed paused after the pool was resumed";
}

// Destroying a pool with queued items: the running item is cancelled, the queued ones are
// cancelled without running, and nobody waits for them forever.
TEST(WorkerPool, DestroyingWithQueuedItemsCancelsThem)
{
  auto lPool = std::make_unique<TWorkerThreadPool>();
  lPool->SetMaxRunningThreads(1);
  TGate lStarted;
  Ref<IWorkItem> lRunning = Make<TClosureItem>([&lStarted](TClosureItem& pSelf) {
    lStarted.Open();
    while (!pSelf.IsCancellationRequested())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  lPool->AddWorkItem(lRunning, TPriority::Normal);
  ASSERT_TRUE(lStarted.Wait());
  std::atomic<int> lRan{0};
  IWorkItems lQueued;
  for (int lIndex = 0; lIndex < 5; ++lIndex) {
    lQueued.push_back(Make<TClosureItem>([&lRan](TClosureItem&) { ++lRan; }));
    lPool->AddWorkItem(lQueued.back(), lIndex % 2 ? TPriority::Highest : TPriority::Normal);
  }
  lPool.reset();
  EXPECT_EQ(lRunning->GetStatus(), TTaskStatus::Canceled);
  for (const Ref<IWorkItem>& lItem : lQueued) {
    EXPECT_TRUE(lItem->WaitFor());
    EXPECT_EQ(lItem->GetStatus(), TTaskStatus::Canceled);
  }
  EXPECT_EQ(lRan.load(), 0);
}

// Many threads adding single items and batches at once, while workers come and go: every
// item runs exactly once and the count returns to zero with one last delivery.
TEST(WorkerPool, ManyProducersEveryItemRunsOnce)
{
  constexpr int cProducers = 8;
  constexpr int cPerProducer = 1000;
  constexpr int cTotal = cProducers * cPerProducer;
  std::vector<std::atomic<int>> lRuns(cTotal);
  TCounter lDone;
  auto lPool = std::make_unique<TWorkerThreadPool>();
  lPool->SetGrowthCheckInterval(0);
  lPool->SetMaxRunningThreads(4);
  lPool->SetMaxIdleTime(1); // idle workers end and are made again
  std::atomic<int> lDeliveries{0};
  lPool->SetOnAllWorkItemsDone([&lDeliveries](bool) { ++lDeliveries; });

  std::vector<std::thread> lProducers;
  for (int lProducer = 0; lProducer < cProducers; ++lProducer) {
    lProducers.emplace_back([&, lProducer] {
      IWorkItems lBatch;
      for (int lIndex = 0; lIndex < cPerProducer; ++lIndex) {
        const int lId = lProducer * cPerProducer + lIndex;
        Ref<TClosureItem> lItem = Make<TClosureItem>([&lRuns, &lDone, lId](TClosureItem&) {
          ++lRuns[static_cast<size_t>(lId)];
          lDone.Increment();
        });
        lItem->SetFireOnWorkDoneSynchronized(false);
        if (lIndex % 10 == 9) {
          lBatch.push_back(Ref<IWorkItem>(lItem));
          lPool->AddWorkItems(lBatch, TPriority::Highest);
          lBatch.clear();
        } else {
          lPool->AddWorkItem(Ref<IWorkItem>(lItem), lIndex % 3 ? TPriority::Normal : TPriority::Highest);
        }
      }
    });
  }
  for (std::thread& lProducer : lProducers)
    lProducer.join();
  ASSERT_TRUE(lDone.WaitFor(cTotal));
  lPool.reset(); // waits for the workers, so the last delivery is over
  for (int lId = 0; lId < cTotal; ++lId)
    ASSERT_EQ(lRuns[static_cast<size_t>(lId)].load(), 1) << "item " << lId;
  EXPECT_GE(lDeliveries.load(), 1);
}

// ---- the wake-up of sleeping workers -------------------------------------------------------

// A lost wake-up leaves an item queued (no new worker can start to rescue it) until a
// sleeping worker's idle time is up and it looks again: with that time far beyond the
// guard of each round, the guard sees the item left behind, however slow the machine.
constexpr auto cWakeUpBound = cFailureGuard;
constexpr uint32_t cIdleTimeBeyondTheBoundMs =
    std::chrono::duration_cast<std::chrono::milliseconds>(cWakeUpBound * 10).count();

// Four workers, all made by the minimum before the test goes on; none can be added.
// pSpins: whether a worker out of work spins before it sleeps (the wake-up tests run
// both ways: without the spin, every add to an idle pool depends on the wake-up).
std::unique_ptr<TWorkerThreadPool> MakeFourWorkerPool(bool pSpins)
{
  auto lPool = std::make_unique<TWorkerThreadPool>();
  lPool->SetSpinsForWork(pSpins);
  lPool->SetMaxRunningThreads(4);
  lPool->SetMinWorkerThreads(4);
  lPool->SetMaxIdleTime(cIdleTimeBeyondTheBoundMs);
  TBlockedItems lBlockers;
  lBlockers.Add(*lPool, 4);
  EXPECT_TRUE(lBlockers.Started.WaitFor(4));
  lBlockers.Finish();
  EXPECT_EQ(lPool->Count(), 4);
  return lPool;
}

// One add at a time to an idle pool: right after the previous item, while its worker may
// still be looking for work, and after pauses that let every worker go to sleep. Each add
// must wake a worker.
TEST(WorkerPool, EveryAddToAnIdlePoolRuns)
{
  for (const bool lSpins : {true, false}) {
    SCOPED_TRACE(lSpins ? "workers spin" : "workers sleep at once");
    auto lPool = MakeFourWorkerPool(lSpins);
    using std::chrono::microseconds;
    const microseconds cPauses[] = {microseconds(0), microseconds(20), microseconds(300), microseconds(2000)};
    constexpr int cRounds = 400;
    TCounter lRan;
    for (int lRound = 0; lRound < cRounds; ++lRound) {
      const microseconds lPause = cPauses[lRound % std::size(cPauses)];
      if (lPause.count() > 0)
        std::this_thread::sleep_for(lPause); // lets the workers stop looking and sleep
      Ref<TClosureItem> lItem = Make<TClosureItem>([&lRan](TClosureItem&) { lRan.Increment(); });
      lItem->SetFireOnWorkDoneSynchronized(false);
      lPool->AddWorkItem(Ref<IWorkItem>(lItem), lRound % 3 ? TPriority::Normal : TPriority::Highest);
      ASSERT_TRUE(lRan.WaitFor(lRound + 1, cWakeUpBound)) << "round " << lRound << ", pause " << lPause.count();
    }
    EXPECT_EQ(lPool->Count(), 4);
  }
}

// Bursts of single adds from several threads at once into a pool whose workers sleep:
// the wake-up passes from worker to worker, and every item runs exactly once.
TEST(WorkerPool, BurstsOfSingleAddsFromSeveralThreadsRunEveryItemOnce)
{
  constexpr int cProducers = 6;
  constexpr int cPerProducer = 500;
  constexpr int cBursts = 4;
  constexpr int cPerBurst = cProducers * cPerProducer;
  for (const bool lSpins : {true, false}) {
    SCOPED_TRACE(lSpins ? "workers spin" : "workers sleep at once");
    auto lPool = MakeFourWorkerPool(lSpins);
    std::vector<std::atomic<int>> lRuns(cBursts * cPerBurst);
    TCounter lDone;
    for (int lBurst = 0; lBurst < cBursts; ++lBurst) {
      TGate lGo;
      std::vector<std::thread> lProducers;
      for (int lProducer = 0; lProducer < cProducers; ++lProducer) {
        lProducers.emplace_back([&, lBurst, lProducer] {
          lGo.Wait();
          for (int lIndex = 0; lIndex < cPerProducer; ++lIndex) {
            const size_t lId = static_cast<size_t>(lBurst * cPerBurst + lProducer * cPerProducer + lIndex);
            Ref<TClosureItem> lItem = Make<TClosureItem>([&lRuns, &lDone, lId](TClosureItem&) {
              ++lRuns[lId];
              lDone.Increment();
            });
            lItem->SetFireOnWorkDoneSynchronized(false);
            lPool->AddWorkItem(Ref<IWorkItem>(lItem), lIndex % 4 ? TPriority::Normal : TPriority::Highest);
          }
        });
      }
      lGo.Open();
      for (std::thread& lProducer : lProducers)
        lProducer.join();
      ASSERT_TRUE(lDone.WaitFor((lBurst + 1) * cPerBurst, cWakeUpBound)) << "burst " << lBurst;
      std::this_thread::sleep_for(std::chrono::milliseconds(2)); // the workers go to sleep
    }
    lPool.reset(); // waits for the workers: no item runs after this
    for (size_t lId = 0; lId < lRuns.size(); ++lId)
      ASSERT_EQ(lRuns[lId].load(), 1) << "item " << lId;
  }
}

// ---- TThreadPool -------------------------------------------------------------------------

class TGatedThread : public TQivThread
{
public:
  TGatedThread(TCounter& pStarted, TGate& pGate)
      : fStarted(pStarted)
      , fGate(pGate)
  {
  }

protected:
  void Execute() override
  {
    fStarted.Increment();
    fGate.Wait();
  }

private:
  TCounter& fStarted;
  TGate& fGate;
};

TEST(ThreadPool, RunsAtMostMaxRunningThreadsAndStartsTheNextWhenOneEnds)
{
  TCounter lStarted;
  TGate lFirstGate, lOthersGate;
  TThreadPool lPool;
  lPool.SetMaxRunningThreads(2);
  std::vector<Ref<TQivThread>> lThreads{
      Make<TGatedThread>(lStarted, lFirstGate), Make<TGatedThread>(lStarted, lOthersGate),
      Make<TGatedThread>(lStarted, lOthersGate), Make<TGatedThread>(lStarted, lOthersGate)};
  for (const Ref<TQivThread>& lThread : lThreads)
    lPool.Add(lThread);
  ASSERT_TRUE(lStarted.WaitFor(2));
  EXPECT_FALSE(lThreads[0]->Suspended());
  EXPECT_FALSE(lThreads[1]->Suspended());
  EXPECT_TRUE(lThreads[2]->Suspended());
  EXPECT_TRUE(lThreads[3]->Suspended());

  lFirstGate.Open(); // the first ends, the third starts
  ASSERT_TRUE(lStarted.WaitFor(3));
  EXPECT_FALSE(lThreads[2]->Suspended());
  EXPECT_TRUE(lThreads[3]->Suspended());

  lPool.SetMaxRunningThreads(3); // exactly one more
  ASSERT_TRUE(lStarted.WaitFor(4));
  lOthersGate.Open();
  lPool.TerminateAllThreads(true);
  EXPECT_EQ(lPool.Count(), 0);
  for (const Ref<TQivThread>& lThread : lThreads)
    EXPECT_TRUE(lThread->Finished());
}

TEST(ThreadPool, AThreadIsFinishedOnceItsPoolNoLongerCountsIt)
{
  // The ending thread is held in OnAllThreadsTerminated, after it has left the list: a
  // waiter that sees the pool empty then must find the thread finished.
  TCounter lStarted, lPoolEmpty;
  TGate lGate, lHold;
  TThreadPool lPool;
  lPool.OnAllThreadsTerminated = [&](TObject*) {
    lPoolEmpty.Increment();
    lHold.Wait();
  };
  Ref<TQivThread> lThread = Make<TGatedThread>(lStarted, lGate);
  lPool.Add(lThread);
  ASSERT_TRUE(lStarted.WaitFor(1));
  EXPECT_FALSE(lThread->Finished());
  lGate.Open();
  ASSERT_TRUE(lPoolEmpty.WaitFor(1));
  EXPECT_EQ(lPool.Count(), 0);
  EXPECT_TRUE(lThread->Finished());
  EXPECT_EQ(lThread->Status(), TTaskStatus::Completed);
  lHold.Open();
  lPool.TerminateAllThreads(true);
  EXPECT_TRUE(lThread->WaitForFinished(60000));
}

class TStubbornThread : public TQivThread
{
public:
  explicit TStubbornThread(TGate& pGate)
      : fGate(pGate)
  {
  }

protected:
  void Execute() override { fGate.Wait(); } // ignores Terminated

private:
  TGate& fGate;
};

TEST(ThreadPool, ThreadThatDoesNotEndIsAbandonedNotKilled)
{
  auto lGate = std::make_shared<TGate>();
  Ref<TQivThread> lThread = Make<TStubbornThread>(*lGate);
  {
    TThreadPool lPool;
    lPool.SetMaxTimeUntilHardTerminate(50);
    lPool.Add(lThread);
    lPool.TerminateAllThreads(true);
    EXPECT_EQ(lPool.Count(), 0);
    EXPECT_FALSE(lThread->Finished()); // still running, no longer the pool's
  }
  lGate->Open();
  EXPECT_TRUE(lThread->WaitForFinished(60000));
  EXPECT_EQ(lThread->Status(), TTaskStatus::Completed);
}

TEST(ThreadPool, AddingToATerminatingPoolTerminatesTheThread)
{
  TCounter lStarted;
  TGate lGate;
  TThreadPool lPool;
  lPool.Add(Make<TGatedThread>(lStarted, lGate));
  ASSERT_TRUE(lStarted.WaitFor(1));
  lPool.TerminateAllThreads(false); // the gated thread keeps the pool terminating
  Ref<TQivThread> lLate = Make<TGatedThread>(lStarted, lGate);
  lPool.Add(lLate);
  EXPECT_TRUE(lLate->Terminated());
  lGate.Open();
}

// An ending thread runs OnThreadTerminated on the main thread and waits for it, while the
// main thread waits for that thread to leave the pool: the wait runs the call.
TEST(ThreadPool, OnThreadTerminatedRunsOnTheWaitingMainThread)
{
  ASSERT_TRUE(IsMainThread());
  TCounter lStarted;
  TGate lGate;
  TThreadPool lPool;
  lPool.SetMaxTimeUntilHardTerminate(60000); // a missed call would show as an abandoned thread
  std::atomic<int> lCalls{0};
  std::atomic<bool> lOnMain{false};
  lPool.OnThreadTerminated = [&](TObject*) {
    lOnMain = IsMainThread();
    ++lCalls;
  };
  Ref<TQivThread> lThread = Make<TGatedThread>(lStarted, lGate);
  lPool.Add(lThread);
  ASSERT_TRUE(lStarted.WaitFor(1));
  lGate.Open();
  lPool.TerminateAllThreads(true);
  EXPECT_EQ(lPool.Count(), 0);
  EXPECT_EQ(lCalls.load(), 1);
  EXPECT_TRUE(lOnMain);
  EXPECT_TRUE(lThread->WaitForFinished(60000));
}

// A pool that frees itself: when its last thread ends, or at once when it is terminated
// empty.
TEST(ThreadPool, FreeOnLastThreadTermination)
{
  class TWatchedPool : public TThreadPool
  {
  public:
    explicit TWatchedPool(TGate& pFreed)
        : fFreed(pFreed)
    {
    }
    ~TWatchedPool() override { fFreed.Open(); }

  private:
    TGate& fFreed;
  };
  for (const bool lWithThread : {true, false}) {
    SCOPED_TRACE(lWithThread ? "last thread ends" : "terminated empty");
    TGate lFreed;
    auto* lPool = new TWatchedPool(lFreed);
    lPool->SetFreeOnLastThreadTermination(true);
    if (lWithThread) {
      TCounter lStarted;
      TGate lGate;
      Ref<TQivThread> lThread = Make<TGatedThread>(lStarted, lGate);
      lPool->Add(lThread);
      ASSERT_TRUE(lStarted.WaitFor(1));
      EXPECT_FALSE(lFreed.IsOpen());
      lGate.Open(); // the pool is not touched after this
      EXPECT_TRUE(lFreed.Wait());
      EXPECT_TRUE(lThread->WaitForFinished(60000));
    } else {
      lPool->TerminateAllThreads(false);
      EXPECT_TRUE(lFreed.IsOpen());
    }
  }
}

TEST(ThreadRoutinesConcurrency, TerminateThreadAndWaitClearsTheVariable)
{
  class TPolling : public TQivThread
  {
  protected:
    void Execute() override
    {
      while (!CheckTerminated())
        SleepUnlessTerminated(60000);
    }
  };
  Ref<TQivThread> lThread = Make<TPolling>();
  lThread->Start();
  TerminateThreadAndWait(lThread, 60000);
  EXPECT_FALSE(lThread);
}

} // namespace

// The last reference goes inside a work item, while the worker is in the middle of it
// (a job that owns its pool and ends with the scan).
TEST(WorkerPool, LastReferenceReleasedInsideAnItemFreesThePoolAfterItsWorkersEnd)
{
  TWorkerPoolConfig lConfig = TWorkerPoolConfig::Create();
  lConfig.MaxRunningThreads = 2;
  Ref<IWorkerThreadPool> lPool = TWorkerPool::CreateInstance(lConfig);
  auto* lConcrete = dynamic_cast<TWorkerThreadPoolRefCounted*>(lPool.get());
  ASSERT_NE(lConcrete, nullptr);
  TGate lAllEnded;
  lConcrete->OnAllThreadsTerminated = [&](TObject*) { lAllEnded.Open(); };
  TGate lReleased;
  auto lHolder = std::make_shared<Ref<IWorkerThreadPool>>(lPool);
  Ref<TClosureItem> lItem = Make<TClosureItem>([&lReleased, lHolder](TClosureItem&) {
    lHolder->Reset();
    lReleased.Open();
  });
  lItem->SetFireOnWorkDoneSynchronized(false);
  lPool->AddWorkItem(Ref<IWorkItem>(lItem), TPriority::Normal);
  lPool.Reset();
  lItem.Reset();
  ASSERT_TRUE(lReleased.Wait());
  EXPECT_TRUE(lAllEnded.Wait());
  TWorkerThreadPoolRefCounted::WaitForPendingDestructions();
}

// Synchronize runs the call on the main thread, for a pool's worker and for a thread of no
// pool alike, and raises the call's exception again in the waiting thread.
TEST(WorkerPool, SynchronizeRunsOnTheMainThreadAndRaisesInTheCaller)
{
  std::atomic<int> lOnMain{0};
  std::atomic<int> lRaisedInCaller{0};
  auto lWork = [&] {
    TQivThread::Synchronize([&] { lOnMain.fetch_add(IsMainThread() ? 1 : 0); });
    try {
      TQivThread::Synchronize([] { throw EInvalidOperation(QStringLiteral("refused on the main thread")); });
    } catch (const EInvalidOperation&) {
      lRaisedInCaller.fetch_add(1);
    }
  };
  const Ref<IWorkItem> lItem = TAsyncProcedure::CreateAndQueue(lWork);
  std::thread lPlain(lWork);
  ASSERT_TRUE(WaitUntil([&] {
    ProcessMainThreadQueue();
    return lRaisedInCaller.load() == 2;
  }));
  lPlain.join();
  lItem->WaitFor();
  EXPECT_EQ(lOnMain.load(), 2);
}

// Pieces shared by the caller and a pool's workers: each runs once, and the call returns only
// once every piece has ended. With a pool the caller's first piece waits until a helper has
// begun one, and the helper's pieces take a while: a return that did not wait for them
// finds one unfinished. Without a pool, or with one piece, the caller runs them all.
TEST(RunPieces, EveryPieceRunsOnceAndHasEndedWhenTheCallReturns)
{
  auto lPool = std::make_unique<TWorkerThreadPool>();
  lPool->SetMaxRunningThreads(4);
  lPool->SetMinWorkerThreads(4);
  const struct
  {
    const char* Name;
    TWorkerThreadPool* Pool;
    size_t Pieces;
  } cCases[] = {
      {"with free workers", lPool.get(), 300}, {"without a pool", nullptr, 40}, {"one piece", lPool.get(), 1}};
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    const bool lHelped = lCase.Pool && lCase.Pieces > 1;
    std::vector<std::atomic<int>> lRuns(lCase.Pieces);
    std::vector<std::atomic<bool>> lEnded(lCase.Pieces);
    TGate lHelperBegan;
    std::atomic<bool> lOthers{false};
    const std::thread::id lCaller = std::this_thread::get_id();
    RunPieces(lCase.Pool, lCase.Pieces, 3, [&](size_t pPiece) {
      lRuns[pPiece].fetch_add(1);
      if (std::this_thread::get_id() != lCaller) {
        lOthers.store(true);
        lHelperBegan.Open();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      } else if (lHelped) {
        EXPECT_TRUE(lHelperBegan.Wait()) << "no helper began a piece";
      }
      lEnded[pPiece].store(true);
    });
    for (size_t lPiece = 0; lPiece < lCase.Pieces; ++lPiece) {
      EXPECT_EQ(lRuns[lPiece].load(), 1) << "piece " << lPiece;
      EXPECT_TRUE(lEnded[lPiece].load()) << "piece " << lPiece;
    }
    EXPECT_EQ(lOthers.load(), lHelped);
  }
}

// A piece that raises stops none of the others; the caller gets the exception once all ended.
TEST(RunPieces, APieceThatRaisesStopsNoOtherAndIsRaisedOnTheCaller)
{
  auto lPool = std::make_unique<TWorkerThreadPool>();
  lPool->SetMaxRunningThreads(4);
  lPool->SetMinWorkerThreads(4);
  std::vector<std::atomic<int>> lRuns(64);
  try {
    RunPieces(lPool.get(), lRuns.size(), 3, [&](size_t pPiece) {
      lRuns[pPiece].fetch_add(1);
      if (pPiece == 5 || pPiece == 40)
        throw EInvalidOperation(QStringLiteral("piece %1 failed").arg(pPiece));
    });
    ADD_FAILURE() << "the failure of a piece was not raised";
  } catch (const EInvalidOperation& pError) {
    EXPECT_TRUE(pError.Message() == QStringLiteral("piece 5 failed") ||
                pError.Message() == QStringLiteral("piece 40 failed"))
        << pError.Message().toStdString();
  }
  for (size_t lPiece = 0; lPiece < lRuns.size(); ++lPiece)
    EXPECT_EQ(lRuns[lPiece].load(), 1) << "piece " << lPiece;
}

// With every worker busy the caller runs each piece itself and returns; the helpers it
// asked for start after its routine and data are gone, and find nothing left to run.
TEST(RunPieces, HelpersThatStartAfterTheCallReturnedFindNothingLeft)
{
  TGate lAllDone;
  auto lPool = std::make_unique<TWorkerThreadPool>();
  lPool->SetMaxRunningThreads(1);
  lPool->SetMinWorkerThreads(1);
  lPool->SetOnAllWorkItemsDone([&](bool) { lAllDone.Open(); });
  TBlockedItems lBusy;
  lBusy.Add(*lPool, 1);
  ASSERT_TRUE(lBusy.Started.WaitFor(1));
  {
    auto lRuns = std::make_unique<std::vector<int>>(8, 0);
    const std::thread::id lCaller = std::this_thread::get_id();
    RunPieces(lPool.get(), lRuns->size(), 3, [&](size_t pPiece) {
      EXPECT_EQ(std::this_thread::get_id(), lCaller);
      ++(*lRuns)[pPiece];
    });
    EXPECT_EQ(*lRuns, std::vector<int>(8, 1));
  }
  lBusy.Finish();
  EXPECT_TRUE(lAllDone.Wait()) << "the helpers ran and ended";
  EXPECT_EQ(lPool->WorkItemsCount(), 0);
}
