// Work items, cancellation tokens, asynchronous and delayed procedures, and completion on
// the main thread; threads of their own, which the application's end waits for.
#include "tests/core/ThreadingTestSupport.h"

#include <QCoreApplication>
#include <atomic>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace {

// A private pool with one worker, so that items run one after another.
std::unique_ptr<TWorkerThreadPool> MakeSerialPool()
{
  auto lPool = std::make_unique<TWorkerThreadPool>();
  lPool->SetMaxRunningThreads(1);
  return lPool;
}

// Occupies the pool's worker until Release; Started opens when it runs.
struct TBlocker
{
  TGate Started;
  TGate Released;
  Ref<IWorkItem> Item;

  explicit TBlocker(TWorkerThreadPool& pPool)
  {
    Item = Make<TClosureItem>([this](TClosureItem&) {
      Started.Open();
      Released.Wait();
    });
    pPool.AddWorkItem(Item, TPriority::Normal);
    Started.Wait();
  }
};

// ---- tokens ------------------------------------------------------------------------------

TEST(CancellationToken, ConcurrentFirstConversionsYieldOneToken)
{
  for (int lRound = 0; lRound < 20; ++lRound) {
    CancellationToken lRecord;
    std::vector<ICancellationToken*> lSeen(8);
    std::vector<std::thread> lThreads;
    std::atomic<bool> lGo{false};
    for (size_t lIndex = 0; lIndex < lSeen.size(); ++lIndex)
      lThreads.emplace_back([&, lIndex] {
        while (!lGo.load())
          std::this_thread::yield();
        lSeen[lIndex] = Ref<ICancellationToken>(lRecord).get();
      });
    lGo.store(true);
    for (std::thread& lThread : lThreads)
      lThread.join();
    for (ICancellationToken* lToken : lSeen)
      EXPECT_EQ(lToken, lSeen[0]);
    EXPECT_EQ(Ref<ICancellationToken>(lRecord).get(), lSeen[0]);
  }
}

TEST(CancellationToken, CancelBeforeFirstUseAndReset)
{
  CancellationToken lRecord;
  lRecord.Cancel(); // nobody can be watching: no effect
  Ref<ICancellationIndicator> lFirst = lRecord;
  EXPECT_FALSE(lFirst->IsCancellationRequested());

  lRecord.Reset();
  EXPECT_TRUE(lFirst->IsCancellationRequested());
  Ref<ICancellationIndicator> lSecond = lRecord;
  EXPECT_NE(lFirst.get(), lSecond.get());
  EXPECT_FALSE(lSecond->IsCancellationRequested());

  lRecord.Cancel();
  EXPECT_TRUE(lSecond->IsCancellationRequested());
  EXPECT_TRUE(lRecord.IsCancellationRequested());
}

TEST(CancellationToken, ConcurrentResetAndConversionNeverSeeAFreedToken)
{
  CancellationToken lRecord;
  std::atomic<bool> lStop{false};
  std::thread lResetter([&] {
    while (!lStop.load())
      lRecord.Reset();
  });
  for (int lIndex = 0; lIndex < 20000; ++lIndex) {
    Ref<ICancellationToken> lToken = lRecord;
    ASSERT_TRUE(lToken);
    lToken->IsCancellationRequested();
  }
  lStop.store(true);
  lResetter.join();
}

// ---- status and cancellation of items ----------------------------------------------------

TEST(WorkItems, StatusFollowsTerminateAndToken)
{
  Ref<TClosureItem> lPlain = Make<TClosureItem>([](TClosureItem&) {});
  EXPECT_EQ(lPlain->GetStatus(), TTaskStatus::Created);
  EXPECT_FALSE(lPlain->IsCancellationRequested());
  lPlain->Terminate();
  EXPECT_EQ(lPlain->GetStatus(), TTaskStatus::Canceled);
  EXPECT_TRUE(lPlain->IsCancellationRequested());
  EXPECT_TRUE(lPlain->WaitFor());

  CancellationToken lToken;
  Ref<TClosureItem> lWithToken = Make<TClosureItem>([](TClosureItem&) {}, lToken);
  EXPECT_FALSE(lWithToken->IsCancellationRequested());
  lToken.Cancel();
  EXPECT_TRUE(lWithToken->IsCancellationRequested());
  EXPECT_EQ(lWithToken->GetStatus(), TTaskStatus::Canceled);
}

// A cancel that lands between a worker's look at the status and its store is kept: the
// worker's Running, Paused or Completed never replaces it; a new queueing does.
TEST(WorkItems, ACancelIsNeverOverwrittenByTheWorkersStatus)
{
  for (TTaskStatus lLate : {TTaskStatus::Running, TTaskStatus::Paused, TTaskStatus::Completed}) {
    Ref<TClosureItem> lItem = Make<TClosureItem>([](TClosureItem&) {});
    lItem->SetStatus(TTaskStatus::WaitingToRun);
    lItem->Terminate();
    lItem->SetStatus(lLate);
    EXPECT_EQ(lItem->GetStatus(), TTaskStatus::Canceled) << int(lLate);
    EXPECT_TRUE(lItem->IsCancellationRequested());
    lItem->SetStatus(TTaskStatus::WaitingToRun);
    EXPECT_EQ(lItem->GetStatus(), TTaskStatus::WaitingToRun);
    lItem->SetStatus(lLate);
    EXPECT_EQ(lItem->GetStatus(), lLate);
  }
  // Racing for real: every cancel made while workers start and end items survives.
  auto lPool = MakeSerialPool();
  std::vector<Ref<IWorkItem>> lItems;
  for (int i = 0; i < 2000; ++i) {
    lItems.push_back(Make<TClosureItem>([](TClosureItem&) {}));
    lPool->AddWorkItem(lItems.back(), TPriority::Normal);
    if (i % 2 == 0)
      lItems.back()->Terminate();
  }
  for (size_t i = 0; i < lItems.size(); i += 2)
    EXPECT_EQ(lItems[i]->GetStatus(), TTaskStatus::Canceled) << i;
  for (const Ref<IWorkItem>& lItem : lItems)
    lItem->WaitFor();
  for (size_t i = 0; i < lItems.size(); i += 2)
    EXPECT_EQ(lItems[i]->GetStatus(), TTaskStatus::Canceled) << i;
  ASSERT_TRUE(PumpMainThreadUntil([&] { return lPool->WorkItemsCount() == 0; }));
}

// A resume or a pause that comes after the item's end (a pause of the pool racing with the
// worker's completion, a user resuming a finished export) leaves it Completed, so that its
// waiters return; a new queueing starts it over.
TEST(WorkItems, AFinishedItemIsNeverMadeRunningOrPausedAgain)
{
  for (TTaskStatus lLate : {TTaskStatus::Running, TTaskStatus::Paused}) {
    Ref<TClosureItem> lItem = Make<TClosureItem>([](TClosureItem&) {});
    lItem->SetStatus(TTaskStatus::WaitingToRun);
    lItem->SetStatus(TTaskStatus::Running);
    lItem->SetStatus(TTaskStatus::Completed);
    lItem->SetStatus(lLate);
    ASSERT_EQ(lItem->GetStatus(), TTaskStatus::Completed) << int(lLate);
    EXPECT_TRUE(lItem->WaitFor());
    lItem->SetStatus(TTaskStatus::WaitingToRun);
    lItem->SetStatus(lLate);
    EXPECT_EQ(lItem->GetStatus(), lLate);
  }
}

TEST(WorkItems, TokenCancelledWhileQueuedNeverRunsNorCompletes)
{
  auto lPool = MakeSerialPool();
  TBlocker lBlocker(*lPool);
  CancellationToken lToken;
  std::atomic<bool> lRan{false};
  std::atomic<bool> lCompleted{false};
  Ref<IWorkItem> lItem = Make<TAsyncProcedure>([&] { lRan = true; }, lToken, [&] { lCompleted = true; });
  lPool->AddWorkItem(lItem, TPriority::Normal);
  lToken.Cancel();
  lBlocker.Released.Open();
  EXPECT_TRUE(lItem->WaitFor());
  lBlocker.Item->WaitFor();
  // Both items have left the pool once the count is back at zero.
  ASSERT_TRUE(PumpMainThreadUntil([&] { return lPool->WorkItemsCount() == 0; }));
  EXPECT_FALSE(lRan);
  EXPECT_FALSE(lCompleted);
  EXPECT_EQ(lItem->GetStatus(), TTaskStatus::Canceled);
}

TEST(WorkItems, TokenStopsARunningItemThatPolls)
{
  auto lPool = MakeSerialPool();
  CancellationToken lToken;
  TGate lStarted;
  std::atomic<bool> lCompleted{false};
  Ref<IWorkItem> lItem = Make<TClosureItem>(
      [&](TClosureItem& pSelf) {
        lStarted.Open();
        while (!pSelf.IsCancellationRequested())
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
      },
      lToken, [&](const Ref<IWorkItem>&) { lCompleted = true; });
  lPool->AddWorkItem(lItem, TPriority::Normal);
  ASSERT_TRUE(lStarted.Wait());
  lToken.Cancel();
  EXPECT_TRUE(lItem->WaitFor());
  EXPECT_EQ(lItem->GetStatus(), TTaskStatus::Canceled);
  ASSERT_TRUE(PumpMainThreadUntil([&] { return lPool->WorkItemsCount() == 0; }));
  QCoreApplication::processEvents();
  EXPECT_FALSE(lCompleted);
}

TEST(WorkItems, ItemThatRaisesEndsCanceledAndGoesToTheHandler)
{
  std::atomic<int> lHandled{0};
  SetBackgroundExceptionHandler([&](TObject*, std::exception_ptr pError) {
    if (ExceptionMessageOf(pError).contains(QStringLiteral("boom")))
      ++lHandled;
  });
  auto lPool = MakeSerialPool();
  std::atomic<bool> lCompleted{false};
  Ref<IWorkItem> lItem = Make<TClosureItem>([](TClosureItem&) { throw EInvalidOperation(QStringLiteral("boom")); },
                                            nullptr, [&](const Ref<IWorkItem>&) { lCompleted = true; });
  lPool->AddWorkItem(lItem, TPriority::Normal);
  EXPECT_TRUE(lItem->WaitFor());
  EXPECT_EQ(lItem->GetStatus(), TTaskStatus::Canceled);
  ASSERT_TRUE(PumpMainThreadUntil([&] { return lPool->WorkItemsCount() == 0; }));
  QCoreApplication::processEvents();
  EXPECT_FALSE(lCompleted);
  EXPECT_EQ(lHandled.load(), 1);
  SetBackgroundExceptionHandler({});
}

// ---- completion on the main thread -------------------------------------------------------

TEST(WorkItems, CompletionOfAsyncProcedureRunsOnTheMainThreadAfterTheWork)
{
  std::atomic<bool> lWorkDone{false};
  std::atomic<bool> lWorkOnMain{true};
  bool lCompletionOnMain = false;
  bool lWorkDoneBeforeCompletion = false;
  bool lCompleted = false;
  Ref<IWorkItem> lItem = TAsyncProcedure::CreateAndQueue(
      [&] {
        lWorkOnMain = IsMainThread();
        lWorkDone = true;
      },
      nullptr,
      [&] {
        lCompletionOnMain = IsMainThread();
        lWorkDoneBeforeCompletion = lWorkDone;
        lCompleted = true;
      });
  ASSERT_TRUE(PumpMainThreadUntil([&] { return lCompleted; }));
  EXPECT_FALSE(lWorkOnMain);
  EXPECT_TRUE(lCompletionOnMain);
  EXPECT_TRUE(lWorkDoneBeforeCompletion);
  EXPECT_EQ(lItem->GetStatus(), TTaskStatus::Completed);
}

TEST(WorkItems, CompletionsArriveOnTheMainThreadInOrder)
{
  auto lPool = MakeSerialPool();
  constexpr int cItems = 200;
  std::vector<int> lOrder; // touched on the main thread only
  bool lAllOnMain = true;
  for (int lIndex = 0; lIndex < cItems; ++lIndex) {
    Ref<TAsyncProcedure> lItem = TAsyncProcedure::CreateNoAdd([] {}, nullptr,
                                                              [&lOrder, &lAllOnMain](const Ref<IWorkItem>& pItem) {
                                                                lAllOnMain = lAllOnMain && IsMainThread();
                                                                lOrder.push_back(static_cast<int>(pItem->GetTag()));
                                                              },
                                                              lIndex);
    lPool->AddWorkItem(lItem, TPriority::Normal);
  }
  ASSERT_TRUE(PumpMainThreadUntil([&] { return lOrder.size() == cItems; }));
  EXPECT_TRUE(lAllOnMain);
  for (int lIndex = 0; lIndex < cItems; ++lIndex)
    ASSERT_EQ(lOrder[lIndex], lIndex);
}

TEST(WorkItems, ItemCancelledBeforeDeliveryReportsNothing)
{
  auto lPool = MakeSerialPool();
  bool lCompleted = false;
  Ref<IWorkItem> lItem = Make<TAsyncProcedure>([] {}, nullptr, [&] { lCompleted = true; });
  lPool->AddWorkItem(lItem, TPriority::Normal);
  // The delivery is queued to this thread, which does not process it before the cancel.
  lItem->WaitFor();
  const auto lEnd = std::chrono::steady_clock::now() + cFailureGuard;
  while (lPool->WorkItemsCount() != 0 && std::chrono::steady_clock::now() < lEnd)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  lItem->Terminate();
  QCoreApplication::processEvents();
  ProcessMainThreadQueue();
  EXPECT_FALSE(lCompleted);
}

// ---- main-thread waits --------------------------------------------------------------------

// A TMainThreadWait lasts to its deadline when nothing happens, and ends when another
// thread announces an event, hands a procedure to the main thread or ends a work item that
// was queued on a pool.
TEST(MainThreadWait, EndsOnAnEventOrAtItsDeadline)
{
  {
    // Work of earlier tests that ends meanwhile announces itself too; each such wake is
    // taken, and a wait with nothing more announced ends at its deadline, answering false.
    TMainThreadWait lWait;
    const auto lStart = std::chrono::steady_clock::now();
    int lEarlyWakes = 0;
    while (lWait.Wait(lStart + std::chrono::milliseconds(100)) && ++lEarlyWakes < 1000) {
    }
    EXPECT_LT(lEarlyWakes, 1000);
    EXPECT_GE(std::chrono::steady_clock::now() - lStart, std::chrono::milliseconds(100));
  }
  struct TCase
  {
    const char* Name;
    std::function<void()> Event;
  };
  const TCase cCases[] = {
      {"announced", [] { SignalMainThreadWait(); }},
      {"procedure handed over", [] { QueueOnMainThread([] {}); }},
      {"queued work item ended",
       [] {
         const Ref<TAsyncProcedure> lItem = Make<TAsyncProcedure>([] {});
         lItem->SetStatus(TTaskStatus::WaitingToRun);
         lItem->SetStatus(TTaskStatus::Completed);
       }},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    TMainThreadWait lWait;
    std::thread lOther([&lCase] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      lCase.Event();
    });
    // The deadline lies beyond the failure guard: true says an event ended the wait.
    EXPECT_TRUE(lWait.Wait(std::chrono::steady_clock::now() + cFailureGuard));
    lOther.join();
  }
  ProcessMainThreadQueue();
}

namespace {

class TMustFinishProcedure : public TAsyncProcedure, public virtual INonInterruptable
{
public:
  explicit TMustFinishProcedure(std::function<void()> pOnWorkDone = {})
      : TAsyncProcedure([] {}, nullptr, std::move(pOnWorkDone))
  {
    SetFireOnWorkDoneSynchronized(false); // delivered on the worker, before it lets go
  }
};

// Ends pItem as a pool does: queued, then completed.
void EndQueued(const Ref<TAsyncProcedure>& pItem)
{
  pItem->SetStatus(TTaskStatus::WaitingToRun);
  pItem->SetStatus(TTaskStatus::Completed);
}

} // namespace

// A wait for the non-interruptible work ends when such an item ends, not when any other
// item does (a wait for each end sees both). It ends again once the item has left its
// pool: the item ends, then holds its worker (its completion waits) while the waiter finds
// it still in the pool and waits on.
TEST(MainThreadWait, AWaitForNonInterruptibleWorkIgnoresTheEndsOfOtherItems)
{
  {
    TMainThreadWait lEach;
    TMainThreadWait lMustFinish(TWorkItemEnds::NonInterruptible);
    EndQueued(Make<TAsyncProcedure>([] {}));
    // Deadlines already passed: each Wait answers whether an event came since the last.
    EXPECT_TRUE(lEach.Wait(std::chrono::steady_clock::now()));
    EXPECT_FALSE(lMustFinish.Wait(std::chrono::steady_clock::now()));
    EndQueued(Make<TMustFinishProcedure>());
    EXPECT_TRUE(lEach.Wait(std::chrono::steady_clock::now()));
    EXPECT_TRUE(lMustFinish.Wait(std::chrono::steady_clock::now()));
  }
  const Ref<TWorkerThreadPoolRefCounted> lPool = Make<TWorkerThreadPoolRefCounted>();
  {
    TMainThreadWait lWait(TWorkItemEnds::NonInterruptible);
    TGate lLetGo;
    lPool->AddWorkItem(Ref<IWorkItem>(Make<TMustFinishProcedure>([&lLetGo] { lLetGo.Wait(); })), TPriority::Normal);
    const auto lGiveUp = std::chrono::steady_clock::now() + cFailureGuard;
    ASSERT_TRUE(lWait.Wait(lGiveUp)); // the item's end
    EXPECT_TRUE(lPool->ContainsWorkItem<INonInterruptable>());
    lLetGo.Open();
    bool lWoke = true;
    while (lWoke && lPool->ContainsWorkItem<INonInterruptable>())
      lWoke = lWait.Wait(lGiveUp);
    EXPECT_TRUE(lWoke) << "the wait ran to its deadline";
    EXPECT_FALSE(lPool->ContainsWorkItem<INonInterruptable>());
  }
  lPool->Dispose();
}

// A sleep ends when its thread or the application is told to terminate, and the main
// thread's TerminateThreadAndWait ends when the thread has ended. The sleeps are far longer
// than the waits for them, so a sleep that ended before its wait gave up was ended by the
// termination, whatever the load; twenty rounds let the termination race the sleeper's
// look at its flags. A sleep nobody ends lasts its time.
TEST(ThreadRoutinesConcurrency, SleepAndTerminateThreadAndWaitEndOnTheirEvents)
{
  {
    const auto lStart = std::chrono::steady_clock::now();
    SleepUnlessTerminated(100);
    EXPECT_GE(std::chrono::steady_clock::now() - lStart, std::chrono::milliseconds(100));
  }
  constexpr int cRounds = 20;
  // Twice the failure guard: beyond every wait below, yet a broken wake still lets the
  // thread end (and be joined) soon after the failure is seen.
  constexpr int32_t cSleep = int32_t(std::chrono::milliseconds(2 * cFailureGuard).count());
  constexpr uint32_t cWait = uint32_t(std::chrono::milliseconds(cFailureGuard).count());
  {
    SCOPED_TRACE("thread terminated");
    for (int lRound = 0; lRound < cRounds; ++lRound) {
      // Shared with the thread: one that failed to end in time is abandoned, not joined.
      struct TGates
      {
        TGate Sleeping;
        TGate Woke;
      };
      const auto lGates = std::make_shared<TGates>();
      Ref<TQivThread> lThread = TCOMThread::Run(
          [lGates] {
            lGates->Sleeping.Open();
            SleepUnlessTerminated(cSleep);
            lGates->Woke.Open();
          },
          nullptr, true);
      const bool lStarted = lGates->Sleeping.Wait();
      const Ref<TQivThread> lSame = lThread;
      TerminateThreadAndWait(lThread, cWait);
      ASSERT_TRUE(lStarted);
      EXPECT_FALSE(lThread);
      // Ended within the wait, long before its sleep: the termination woke it.
      ASSERT_TRUE(lSame->Finished()) << "round " << lRound;
      EXPECT_TRUE(lGates->Woke.IsOpen());
    }
  }
  {
    SCOPED_TRACE("application terminated");
    for (int lRound = 0; lRound < cRounds; ++lRound) {
      TGate lSleeping;
      TGate lWoke;
      std::thread lSleeper([&lSleeping, &lWoke] {
        lSleeping.Open();
        SleepUnlessTerminated(cSleep);
        lWoke.Open();
      });
      const bool lStarted = lSleeping.Wait();
      SetApplicationTerminated(true);
      const bool lWokeInTime = lWoke.Wait();
      lSleeper.join();
      SetApplicationTerminated(false);
      ASSERT_TRUE(lStarted);
      ASSERT_TRUE(lWokeInTime) << "round " << lRound;
    }
  }
}

// ---- delayed procedures ------------------------------------------------------------------

TEST(DelayedProcedure, FiresOnceAfterItsDelay)
{
  struct
  {
    int Delay;
  } const cCases[] = {{0}, {30}, {120}};
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Delay);
    std::atomic<int> lRuns{0};
    const auto lStart = std::chrono::steady_clock::now();
    std::atomic<int64_t> lElapsed{0};
    Ref<IWorkItem> lItem = TDelayedProcedure::CreateAndQueue(
        [&] {
          lElapsed =
              std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - lStart).count();
          ++lRuns;
        },
        lCase.Delay, true);
    EXPECT_TRUE(lItem->WaitFor());
    EXPECT_EQ(lItem->GetStatus(), TTaskStatus::Completed);
    EXPECT_EQ(lRuns.load(), 1);
    EXPECT_GE(lElapsed.load(), lCase.Delay);
  }
}

// A delayed procedure that tells when its worker starts it and when the worker is done
// with it (its DoWork returned).
class TWatchedDelayedProcedure : public TDelayedProcedure
{
public:
  using TDelayedProcedure::TDelayedProcedure;
  void DoWork() override
  {
    Started.Open();
    TDelayedProcedure::DoWork();
    Returned.Open();
  }
  TGate Started;
  TGate Returned;
};

// Terminating a delayed procedure while it waits out its delay (what the pool's stop does
// to the item a worker runs) frees its worker: the delay is far longer than the test, and
// the pool waits for its worker longer than any wait here, so only the termination can
// have ended it; many rounds let the termination race the start of the wait. The delay
// itself still runs out when nothing ends it (FiresOnceAfterItsDelay).
TEST(DelayedProcedure, TerminatingTheItemOrStoppingThePoolEndsTheDelayAtOnce)
{
  struct TCase
  {
    const char* Name;
    bool StopPool; // else the item is terminated and the worker takes the next item
  };
  constexpr int cRounds = 20;
  constexpr uint32_t cPoolPatience = uint32_t(std::chrono::milliseconds(cFailureGuard).count());
  for (const TCase& lCase : {TCase{"item terminated", false}, TCase{"pool stopped", true}}) {
    SCOPED_TRACE(lCase.Name);
    for (int lRound = 0; lRound < cRounds; ++lRound) {
      std::unique_ptr<TWorkerThreadPool> lPool = MakeSerialPool();
      // Not abandoned while the failure guard lasts: the stop below ends by the worker's end.
      lPool->SetMaxTimeUntilHardTerminate(cPoolPatience);
      // The flag outlives the pool, and with it every worker that could run the procedure.
      const auto lRan = std::make_shared<std::atomic<bool>>(false);
      Ref<TWatchedDelayedProcedure> lItem =
          Make<TWatchedDelayedProcedure>([lRan] { lRan->store(true); }, 3600000, true);
      lPool->AddWorkItem(lItem, TPriority::Normal);
      ASSERT_TRUE(lItem->Started.Wait());
      if (lCase.StopPool) {
        lPool.reset(); // terminates the worker and waits for it to end
      } else {
        lItem->Terminate();
        TGate lNextRan;
        lPool->AddWorkItem(Make<TClosureItem>([&lNextRan](TClosureItem&) { lNextRan.Open(); }), TPriority::Normal);
        // The one worker takes the next item only once the delayed one let it go.
        EXPECT_TRUE(lNextRan.Wait()) << "round " << lRound;
        lPool.reset();
      }
      // The worker was done with the item before the pool ended, long before the delay.
      EXPECT_TRUE(lItem->Returned.IsOpen()) << "round " << lRound;
      EXPECT_EQ(lItem->GetStatus(), TTaskStatus::Canceled);
      EXPECT_FALSE(lRan->load());
      if (HasFailure())
        return; // each failing round waits out the guards: one is enough
    }
  }
}

TEST(DelayedProcedure, CancelledTokenDropsTheCall)
{
  for (const bool lAsynchronous : {true, false}) {
    SCOPED_TRACE(lAsynchronous);
    CancellationToken lToken;
    std::atomic<bool> lRan{false};
    // A delay far beyond any test run: only the cancellation can end it.
    Ref<IWorkItem> lItem = TDelayedProcedure::CreateAndQueue([&] { lRan = true; }, 3600000, lAsynchronous, lToken);
    lToken.Cancel();
    EXPECT_TRUE(lItem->WaitFor());
    EXPECT_EQ(lItem->GetStatus(), TTaskStatus::Canceled);
    QCoreApplication::processEvents();
    ProcessMainThreadQueue();
    EXPECT_FALSE(lRan);
  }
}

TEST(DelayedProcedure, MainThreadCallRunsAfterTheItemCompletedAndNotAfterCancel)
{
  bool lRan = false;
  bool lRanOnMain = false;
  Ref<IWorkItem> lItem = TDelayedProcedure::CreateAndQueue(
      [&] {
        lRan = true;
        lRanOnMain = IsMainThread();
      },
      0, false);
  EXPECT_TRUE(lItem->WaitFor());
  EXPECT_EQ(lItem->GetStatus(), TTaskStatus::Completed);
  EXPECT_FALSE(lRan); // this thread has not processed its queue yet
  ASSERT_TRUE(PumpMainThreadUntil([&] { return lRan; }));
  EXPECT_TRUE(lRanOnMain);

  CancellationToken lToken;
  bool lCancelledRan = false;
  Ref<IWorkItem> lCancelled = TDelayedProcedure::CreateAndQueue([&] { lCancelledRan = true; }, 0, false, lToken);
  lCancelled->WaitFor();
  lToken.Cancel(); // before the main thread gets to it
  QCoreApplication::processEvents();
  ProcessMainThreadQueue();
  EXPECT_FALSE(lCancelledRan);
}

TEST(WorkItems, WaitForWorkItemsWaitsForEachItem)
{
  TCounter lDone;
  IWorkItems lItems;
  for (int lIndex = 0; lIndex < 10; ++lIndex)
    lItems.push_back(TAsyncProcedure::CreateAndQueue([&] { lDone.Increment(); }));
  WaitForWorkItems(lItems);
  EXPECT_EQ(lDone.Value(), 10);
  for (const Ref<IWorkItem>& lItem : lItems)
    EXPECT_EQ(lItem->GetStatus(), TTaskStatus::Completed);
}

// Waiters asleep in WaitFor return when another thread gives the item a final status,
// whichever way it is given; many rounds let the finish race the waiters' checks.
TEST(WorkItems, WaitForReturnsWhenAnotherThreadFinishesTheItem)
{
  struct TCase
  {
    const char* Name;
    std::function<void(TClosureItem&)> Finish;
    TTaskStatus Expected;
  };
  const std::vector<TCase> lCases = {
      {"completed", [](TClosureItem& pItem) { pItem.SetStatus(TTaskStatus::Completed); }, TTaskStatus::Completed},
      {"cancelled", [](TClosureItem& pItem) { pItem.SetStatus(TTaskStatus::Canceled); }, TTaskStatus::Canceled},
      {"terminated", [](TClosureItem& pItem) { pItem.Terminate(); }, TTaskStatus::Canceled},
  };
  constexpr int cWaiters = 3;
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    for (int lRound = 0; lRound < 50; ++lRound) {
      Ref<TClosureItem> lItem = Make<TClosureItem>([](TClosureItem&) {});
      lItem->SetStatus(TTaskStatus::Running);
      TCounter lEntered;
      TCounter lReturned;
      std::vector<std::thread> lWaiters;
      for (int lIndex = 0; lIndex < cWaiters; ++lIndex)
        lWaiters.emplace_back([&] {
          lEntered.Increment();
          if (lItem->WaitFor())
            lReturned.Increment();
        });
      ASSERT_TRUE(lEntered.WaitFor(cWaiters));
      if (lRound % 2 == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      std::thread lFinisher([&] { lCase.Finish(*lItem); });
      EXPECT_TRUE(lReturned.WaitFor(cWaiters));
      lFinisher.join();
      for (std::thread& lWaiter : lWaiters)
        lWaiter.join();
      EXPECT_EQ(lItem->GetStatus(), lCase.Expected);
    }
  }
}

// A token cancelled from outside changes no status by itself; the waiter still notices it.
TEST(WorkItems, TokenCancelledFromOutsideEndsWaitFor)
{
  CancellationToken lToken;
  Ref<TClosureItem> lItem = Make<TClosureItem>([](TClosureItem&) {}, lToken);
  lItem->SetStatus(TTaskStatus::Running);
  TGate lEntered;
  TGate lReturned;
  std::thread lWaiter([&] {
    lEntered.Open();
    if (lItem->WaitFor())
      lReturned.Open();
  });
  ASSERT_TRUE(lEntered.Wait());
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  lToken.Cancel();
  EXPECT_TRUE(lReturned.Wait());
  lWaiter.join();
  EXPECT_EQ(lItem->GetStatus(), TTaskStatus::Canceled);
}

TEST(WorkItems, ProcedureWithRefKeepsItsObjectUntilReleased)
{
  struct TProbe : TInterfacedObject
  {
    std::atomic<bool>* Destroyed;
    explicit TProbe(std::atomic<bool>* pDestroyed)
        : Destroyed(pDestroyed)
    {
    }
    ~TProbe() override { *Destroyed = true; }
  };
  std::atomic<bool> lDestroyed{false};
  Ref<IWorkItem> lItem;
  {
    Ref<IInterface> lProbe = Make<TProbe>(&lDestroyed);
    lItem = TProcedureWorkItemWithRef::CreateAndQueue([] {}, lProbe);
  }
  lItem->WaitFor();
  EXPECT_FALSE(lDestroyed);
  // The pool drops its references after the item; ours is the last one then.
  ASSERT_TRUE(PumpMainThreadUntil(
      [&] { return static_cast<TInterfacedObject*>(dynamic_cast<TBasicWorkItem*>(lItem.get()))->RefCount() == 1; }));
  lItem.Reset();
  EXPECT_TRUE(lDestroyed);
}

} // namespace

// A thread of its own counts until its work (and what the work held) is gone; an error of
// the work reaches the background handler instead of ending the process.
TEST(ThreadsOfTheirOwn, AreWaitedForUntilTheirWorkIsDoneAndHandTheirErrorsOn)
{
  std::atomic<int> lHandled{0};
  SetBackgroundExceptionHandler([&](TObject*, std::exception_ptr pError) {
    if (ExceptionMessageOf(pError).contains(QStringLiteral("own thread")))
      ++lHandled;
  });
  std::promise<void> lRelease;
  auto lHeld = std::make_shared<int>(0);
  std::weak_ptr<int> lHeldByWork = lHeld;
  RunOnThreadOfItsOwn([lGo = lRelease.get_future().share(), lHeld = std::move(lHeld)] {
    lGo.wait();
    throw EInvalidOperation(QStringLiteral("own thread"));
  });
  EXPECT_FALSE(WaitForThreadsOfTheirOwn(20)) << "its work still waits";
  lRelease.set_value();
  EXPECT_TRUE(WaitForThreadsOfTheirOwn(60000));
  EXPECT_EQ(lHandled.load(), 1);
  EXPECT_TRUE(lHeldByWork.expired()) << "the work's captures go before it counts out";
  SetBackgroundExceptionHandler({});
}
