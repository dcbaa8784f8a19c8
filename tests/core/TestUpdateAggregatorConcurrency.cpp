#include "core/threading/Qiv.SysUtils.h"
#include "core/threading/Qiv.ThreadUtils.UpdateAggregator.h"
#include "tests/core/ThreadingTestSupport.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

// Failure guard for waits on runs that must come; never a timing assertion.
constexpr int64_t cRunGuardMs = 20000;
constexpr int32_t cInterval = 100;

// Waits while the main thread keeps processing its queue (main-thread runs need it).
bool DelayUntil(const std::function<bool()>& pCondition, int64_t pLimitMs = cRunGuardMs)
{
  const auto lStart = TClock::now();
  while (!pCondition()) {
    if (MillisecondsSince(lStart) > pLimitMs)
      return false;
    TSystem::Delay(5);
  }
  return true;
}

// Lets time pass with the main thread's queue running, for "nothing more happens" checks.
void Idle(int64_t pMilliseconds)
{
  DelayUntil([] { return false; }, pMilliseconds);
}

// What the update procedure saw: its runs, where and when they ran, and overlaps.
struct TRunLog
{
  struct TRun
  {
    TClock::time_point Start, End;
    std::thread::id Thread;
  };

  int Count()
  {
    std::lock_guard lGuard(fMutex);
    return int(fRuns.size());
  }
  std::vector<TRun> Runs()
  {
    std::lock_guard lGuard(fMutex);
    return fRuns;
  }
  // Wraps pBody into a procedure that records each run.
  std::function<void()> Procedure(std::function<void(int pRun)> pBody = {})
  {
    return [this, pBody] {
      if (fActive.fetch_add(1) != 0)
        fOverlaps.fetch_add(1);
      TRun lRun{TClock::now(), {}, std::this_thread::get_id()};
      const int lIndex = fStarted.fetch_add(1);
      if (pBody)
        pBody(lIndex);
      lRun.End = TClock::now();
      fActive.fetch_sub(1);
      std::lock_guard lGuard(fMutex);
      fRuns.push_back(lRun);
    };
  }

  std::atomic<int> fOverlaps{0};

private:
  std::mutex fMutex;
  std::vector<TRun> fRuns;
  std::atomic<int> fActive{0};
  std::atomic<int> fStarted{0};
};

// Disposes the aggregator and waits until no run part or interval part holds it any more,
// so that nothing the test owns is used after the test.
bool DisposeAndWait(const Ref<TUpdateAggregator>& pAggregator)
{
  pAggregator->Dispose();
  return DelayUntil([&] { return pAggregator->RefCount() == 1; });
}

Ref<TUpdateAggregator> MakeAggregator(TRunLog& pLog, bool pAsync, bool pOneAtATime = true,
                                      std::function<void(int)> pBody = {})
{
  return Make<TUpdateAggregator>(pLog.Procedure(std::move(pBody)), pAsync, cInterval, pOneAtATime);
}

} // namespace

TEST(UpdateAggregator, OneRequestRunsOnceAndNothingFollows)
{
  for (bool lAsync : {true, false}) {
    SCOPED_TRACE(lAsync ? "async" : "main thread");
    TRunLog lLog;
    auto lAggregator = MakeAggregator(lLog, lAsync);
    lAggregator->Execute();
    ASSERT_TRUE(DelayUntil([&] { return lLog.Count() == 1; }));
    Idle(3 * cInterval);
    EXPECT_EQ(lLog.Count(), 1);
    EXPECT_TRUE(DisposeAndWait(lAggregator));
  }
}

TEST(UpdateAggregator, ExecuteNeverRunsTheProcedureOnTheCallersStack)
{
  TRunLog lLog;
  auto lAggregator = MakeAggregator(lLog, true);
  lAggregator->Execute();
  ASSERT_TRUE(DelayUntil([&] { return lLog.Count() == 1; }));
  const auto lRuns = lLog.Runs();
  EXPECT_NE(lRuns[0].Thread, std::this_thread::get_id());
  EXPECT_TRUE(DisposeAndWait(lAggregator));
}

// Ten requests in a burst: one run at once, and one more after the first has ended and the
// interval has passed.
TEST(UpdateAggregator, BurstOfTenRequestsRunsTwice)
{
  for (bool lOneAtATime : {true, false}) {
    SCOPED_TRACE(lOneAtATime ? "one execution at a time" : "interval from the start");
    TRunLog lLog;
    TGate lInFirstRun, lReleaseFirstRun;
    auto lAggregator = MakeAggregator(lLog, true, lOneAtATime, [&](int pRun) {
      if (pRun == 0) {
        lInFirstRun.Open();
        lReleaseFirstRun.Wait();
      }
    });
    const auto lFirstRequest = TClock::now();
    lAggregator->Execute();
    lInFirstRun.Wait();
    for (int i = 0; i < 9; ++i)
      lAggregator->Execute();
    lReleaseFirstRun.Open();

    ASSERT_TRUE(DelayUntil([&] { return lLog.Count() == 2; }));
    Idle(3 * cInterval);
    const auto lRuns = lLog.Runs();
    ASSERT_EQ(lRuns.size(), 2u);
    EXPECT_EQ(lLog.fOverlaps.load(), 0);
    if (lOneAtATime)
      EXPECT_GE(lRuns[1].Start - lRuns[0].End, std::chrono::milliseconds(cInterval));
    else
      EXPECT_GE(lRuns[1].Start - lFirstRequest, std::chrono::milliseconds(cInterval));
    EXPECT_TRUE(DisposeAndWait(lAggregator));
  }
}

TEST(UpdateAggregator, RequestFromInsideTheRunCausesOneMoreRun)
{
  TRunLog lLog;
  Ref<TUpdateAggregator> lAggregator;
  lAggregator = MakeAggregator(lLog, true, true, [&lAggregator](int pRun) {
    if (pRun == 0)
      lAggregator->Execute();
  });
  lAggregator->Execute();
  ASSERT_TRUE(DelayUntil([&] { return lLog.Count() == 2; }));
  Idle(3 * cInterval);
  const auto lRuns = lLog.Runs();
  ASSERT_EQ(lRuns.size(), 2u);
  EXPECT_GE(lRuns[1].Start - lRuns[0].End, std::chrono::milliseconds(cInterval));
  EXPECT_TRUE(DisposeAndWait(lAggregator));
}

TEST(UpdateAggregator, AfterDisposeNothingRuns)
{
  // Disposed before the first request.
  {
    TRunLog lLog;
    auto lAggregator = MakeAggregator(lLog, true);
    EXPECT_FALSE(lAggregator->IsCancellationRequested());
    EXPECT_TRUE(DisposeAndWait(lAggregator));
    EXPECT_TRUE(lAggregator->IsCancellationRequested());
    lAggregator->Execute();
    Idle(3 * cInterval);
    EXPECT_EQ(lLog.Count(), 0);
  }
  // Disposed while a further run is pending: it is dropped, and later requests do nothing.
  {
    TRunLog lLog;
    TGate lInFirstRun, lReleaseFirstRun;
    auto lAggregator = MakeAggregator(lLog, true, true, [&](int pRun) {
      if (pRun == 0) {
        lInFirstRun.Open();
        lReleaseFirstRun.Wait();
      }
    });
    lAggregator->Execute();
    lInFirstRun.Wait();
    lAggregator->Execute();
    lAggregator->Dispose();
    lReleaseFirstRun.Open();
    // The interval part after the run is dropped, so the aggregator is let go.
    EXPECT_TRUE(DelayUntil([&] { return lAggregator->RefCount() == 1; }));
    lAggregator->Execute();
    Idle(3 * cInterval);
    EXPECT_EQ(lLog.Count(), 1);
  }
}

TEST(UpdateAggregator, DisposedAggregatorIsReleasedOnceItsPendingRunsAreDropped)
{
  TRunLog lLog;
  auto lAggregator = MakeAggregator(lLog, false);
  lAggregator->Execute();
  lAggregator->Execute();
  EXPECT_TRUE(DisposeAndWait(lAggregator));
  Idle(2 * cInterval);
  EXPECT_EQ(lAggregator->RefCount(), 1);
  EXPECT_EQ(lLog.Count(), 0); // the main thread had not got to the run before Dispose
}

TEST(UpdateAggregator, MainThreadAggregatorRunsOnTheMainThreadWhateverTheCaller)
{
  TRunLog lLog;
  auto lAggregator = MakeAggregator(lLog, false);
  std::thread lCaller([lAggregator] { lAggregator->Execute(); });
  lCaller.join();
  ASSERT_TRUE(DelayUntil([&] { return lLog.Count() == 1; }));
  // A request during the interval runs again, again on the main thread.
  lAggregator->Execute();
  ASSERT_TRUE(DelayUntil([&] { return lLog.Count() == 2; }));
  for (const auto& lRun : lLog.Runs())
    EXPECT_EQ(lRun.Thread, std::this_thread::get_id());
  EXPECT_TRUE(IsMainThread());
  EXPECT_TRUE(DisposeAndWait(lAggregator));
}

TEST(UpdateAggregator, RaisingProcedureDoesNotStopLaterUpdates)
{
  SetBackgroundExceptionHandler([](TObject*, std::exception_ptr) {});
  std::atomic<int> lCalls{0};
  auto lAggregator = Make<TUpdateAggregator>(
      [&lCalls] {
        if (lCalls.fetch_add(1) == 0)
          throw std::runtime_error("update failed");
      },
      true, cInterval, true);
  lAggregator->Execute();
  // The cycle closes although the run raised: its pending parts let the aggregator go.
  ASSERT_TRUE(DelayUntil([&] { return lCalls.load() == 1 && lAggregator->RefCount() == 1; }));
  lAggregator->Execute();
  EXPECT_TRUE(DelayUntil([&] { return lCalls.load() == 2; }));
  EXPECT_TRUE(DisposeAndWait(lAggregator));
  SetBackgroundExceptionHandler({});
}

// Requests from many threads: the procedure never overlaps itself, and a run starts after
// the last request, so no request is lost.
TEST(UpdateAggregator, ConcurrentRequestsAreNeverLost)
{
  for (bool lOneAtATime : {true, false}) {
    SCOPED_TRACE(lOneAtATime ? "one execution at a time" : "interval from the start");
    TRunLog lLog;
    std::atomic<int> lRequests{0};
    std::atomic<int> lSeenByLastRun{-1};
    auto lAggregator = Make<TUpdateAggregator>(
        lLog.Procedure([&lRequests, &lSeenByLastRun](int) { lSeenByLastRun.store(lRequests.load()); }), true, 20,
        lOneAtATime);
    std::vector<std::thread> lThreads;
    for (int t = 0; t < 4; ++t)
      lThreads.emplace_back([lAggregator, &lRequests] {
        for (int i = 0; i < 50; ++i) {
          lRequests.fetch_add(1);
          lAggregator->Execute();
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
      });
    for (auto& lThread : lThreads)
      lThread.join();
    ASSERT_TRUE(DelayUntil([&] { return lSeenByLastRun.load() == 200; }));
    EXPECT_EQ(lLog.fOverlaps.load(), 0);
    EXPECT_LT(lLog.Count(), 200); // requests were merged
    EXPECT_TRUE(DisposeAndWait(lAggregator));
  }
}
