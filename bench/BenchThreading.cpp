// Queue throughput of a private worker pool: empty work items per second, with eight
// workers from the start and no delivery to the main thread, so the figure measures the
// queue and the workers' hand-over, not the growth throttle or the event loop. Then the
// cost of one AddWorkItem call while all workers are busy (no worker to wake) and while
// they all sleep (every add wakes one). Two figures side by side: single adds against one
// batch (medians and their ratio), and the time from an add to an idle pool until the
// item runs (median and 90th percentile), right after the previous item and once every
// worker sleeps, beside a bare condition-variable wake-up after the same pause. Last, the
// CPU an idle pool uses: none once its workers' short spin is over.
#include "core/threading/Qiv.Threading.h"
#include "core/threading/ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

// Counts the items of a batch; the last one wakes the benchmark.
struct TBatch
{
  std::atomic<int> Remaining{0};
  std::mutex Lock;
  std::condition_variable Condition;
  bool Done = false;

  void ItemDone()
  {
    if (Remaining.fetch_sub(1, std::memory_order_acq_rel) != 1)
      return;
    {
      std::lock_guard lGuard(Lock);
      Done = true;
    }
    Condition.notify_all();
  }
  void Start(int pCount)
  {
    std::lock_guard lGuard(Lock);
    Done = false;
    Remaining.store(pCount);
  }
  void Wait()
  {
    std::unique_lock lLock(Lock);
    Condition.wait(lLock, [this] { return Done; });
  }
};

// Does nothing but count itself.
class TEmptyItem : public TBasicWorkItem
{
public:
  explicit TEmptyItem(TBatch* pBatch)
      : fBatch(pBatch)
  {
    SetFireOnWorkDoneSynchronized(false);
  }
  void DoWork() override { fBatch->ItemDone(); }

private:
  TBatch* fBatch; // not owned
};

// Keeps its worker busy for a few microseconds, then counts itself.
class TBusyItem : public TBasicWorkItem
{
public:
  explicit TBusyItem(TBatch* pBatch)
      : fBatch(pBatch)
  {
    SetFireOnWorkDoneSynchronized(false);
  }
  void DoWork() override
  {
    const auto lEnd = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
    while (std::chrono::steady_clock::now() < lEnd) {
    }
    fBatch->ItemDone();
  }

private:
  TBatch* fBatch; // not owned
};

// Notes when it starts to run, then counts itself.
class TStampedItem : public TBasicWorkItem
{
public:
  TStampedItem(TBatch* pBatch, std::chrono::steady_clock::time_point* pStarted)
      : fBatch(pBatch)
      , fStarted(pStarted)
  {
    SetFireOnWorkDoneSynchronized(false);
  }
  void DoWork() override
  {
    *fStarted = std::chrono::steady_clock::now(); // read after the batch's wait
    fBatch->ItemDone();
  }

private:
  TBatch* fBatch;                                  // not owned
  std::chrono::steady_clock::time_point* fStarted; // not owned
};

// The value at pFraction (0..1) of the sorted pValues.
double Percentile(std::vector<double> pValues, double pFraction)
{
  if (pValues.empty())
    return 0;
  std::sort(pValues.begin(), pValues.end());
  const auto lIndex = static_cast<size_t>(pFraction * static_cast<double>(pValues.size() - 1) + 0.5);
  return pValues[std::min(lIndex, pValues.size() - 1)];
}

// The process's user and system CPU seconds so far.
double ProcessCpuSeconds()
{
  rusage lUsage{};
  ::getrusage(RUSAGE_SELF, &lUsage);
  auto lSeconds = [](const timeval& pTime) { return double(pTime.tv_sec) + double(pTime.tv_usec) / 1e6; };
  return lSeconds(lUsage.ru_utime) + lSeconds(lUsage.ru_stime);
}

double SecondsSince(std::chrono::steady_clock::time_point pStart)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - pStart).count();
}

std::unique_ptr<TWorkerThreadPool> MakePool()
{
  auto lPool = std::make_unique<TWorkerThreadPool>();
  lPool->SetMaxRunningThreads(8);
  lPool->SetMinWorkerThreads(8);
  return lPool;
}

// pCount items of one kind, each counting itself done in pBatch.
template <typename TItem>
IWorkItems MakeItems(int pCount, TBatch& pBatch)
{
  IWorkItems lItems;
  lItems.reserve(static_cast<size_t>(pCount));
  for (int lIndex = 0; lIndex < pCount; ++lIndex)
    lItems.push_back(Make<TItem>(&pBatch));
  return lItems;
}

// One AddWorkItem per item, as scans queue their folders.
void BM_WorkerPoolQueueThroughput(benchmark::State& pState)
{
  const int lCount = static_cast<int>(pState.range(0));
  TBatch lBatch;
  auto lPool = MakePool();
  for (auto _ : pState) {
    lBatch.Start(lCount);
    for (int lIndex = 0; lIndex < lCount; ++lIndex)
      lPool->AddWorkItem(Make<TEmptyItem>(&lBatch), TPriority::Normal);
    lBatch.Wait();
  }
  pState.SetItemsProcessed(pState.iterations() * lCount);
}
BENCHMARK(BM_WorkerPoolQueueThroughput)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole batch through one AddWorkItems call.
void BM_WorkerPoolQueueThroughputBatch(benchmark::State& pState)
{
  const int lCount = static_cast<int>(pState.range(0));
  TBatch lBatch;
  auto lPool = MakePool();
  for (auto _ : pState) {
    const IWorkItems lItems = MakeItems<TEmptyItem>(lCount, lBatch);
    lBatch.Start(lCount);
    lPool->AddWorkItems(lItems, TPriority::Normal);
    lBatch.Wait();
  }
  pState.SetItemsProcessed(pState.iterations() * lCount);
}
BENCHMARK(BM_WorkerPoolQueueThroughputBatch)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Single AddWorkItem calls while the eight workers are busy: items take 50 µs each, so the
// queue grows and no add finds a sleeping worker. Only the adds are timed (the items are
// made before, the queue drains after).
void BM_WorkerPoolSingleAddBusy(benchmark::State& pState)
{
  const int lCount = static_cast<int>(pState.range(0));
  TBatch lBatch;
  auto lPool = MakePool();
  for (auto _ : pState) {
    const IWorkItems lItems = MakeItems<TBusyItem>(lCount, lBatch);
    lBatch.Start(lCount);
    const auto lStart = std::chrono::steady_clock::now();
    for (const Ref<IWorkItem>& lItem : lItems)
      lPool->AddWorkItem(lItem, TPriority::Normal);
    const auto lEnd = std::chrono::steady_clock::now();
    pState.SetIterationTime(std::chrono::duration<double>(lEnd - lStart).count());
    lBatch.Wait();
  }
  pState.SetItemsProcessed(pState.iterations() * lCount);
}
BENCHMARK(BM_WorkerPoolSingleAddBusy)->Arg(20000)->Unit(benchmark::kMillisecond)->UseManualTime();

// Single AddWorkItem calls into a pool whose workers sleep: each item is added alone and
// waited for, so every add wakes a worker. Items per second of add, wake-up and run.
void BM_WorkerPoolSingleAddIdle(benchmark::State& pState)
{
  TBatch lBatch;
  auto lPool = MakePool();
  for (auto _ : pState) {
    lBatch.Start(1);
    lPool->AddWorkItem(Make<TEmptyItem>(&lBatch), TPriority::Normal);
    lBatch.Wait();
  }
  pState.SetItemsProcessed(pState.iterations());
}
BENCHMARK(BM_WorkerPoolSingleAddIdle)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Each iteration runs the items once as single adds and once as one batch on the same
// pool. The counters are the medians over the iterations (items per second) and the ratio
// of single to batched.
void BM_WorkerPoolSingleAgainstBatched(benchmark::State& pState)
{
  const int lCount = static_cast<int>(pState.range(0));
  TBatch lBatch;
  auto lPool = MakePool();
  std::vector<double> lSingle, lBatched;
  for (auto _ : pState) {
    auto lStart = std::chrono::steady_clock::now();
    lBatch.Start(lCount);
    for (int lIndex = 0; lIndex < lCount; ++lIndex)
      lPool->AddWorkItem(Make<TEmptyItem>(&lBatch), TPriority::Normal);
    lBatch.Wait();
    lSingle.push_back(lCount / SecondsSince(lStart));

    lStart = std::chrono::steady_clock::now();
    const IWorkItems lItems = MakeItems<TEmptyItem>(lCount, lBatch);
    lBatch.Start(lCount);
    lPool->AddWorkItems(lItems, TPriority::Normal);
    lBatch.Wait();
    lBatched.push_back(lCount / SecondsSince(lStart));
  }
  const double lSingleMedian = Percentile(lSingle, 0.5);
  const double lBatchedMedian = Percentile(lBatched, 0.5);
  pState.counters["single/s"] = lSingleMedian;
  pState.counters["batched/s"] = lBatchedMedian;
  pState.counters["single:batched"] = lBatchedMedian > 0 ? lSingleMedian / lBatchedMedian : 0;
}
BENCHMARK(BM_WorkerPoolSingleAgainstBatched)->Arg(100000)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();

// One add to an idle pool, timed until the item starts to run. Before each add the
// benchmark pauses for the argument's milliseconds (not timed): 0 adds as soon as the
// previous item has told the benchmark it ran, 5 is long enough for every worker to have
// stopped looking for work and to sleep. The time column is the mean; the counters give
// the median and the 90th percentile in microseconds.
void BM_WorkerPoolIdleAddLatency(benchmark::State& pState)
{
  const auto lPause = std::chrono::milliseconds(pState.range(0));
  TBatch lBatch;
  auto lPool = MakePool();
  std::vector<double> lLatencies;
  std::chrono::steady_clock::time_point lStarted;
  for (auto _ : pState) {
    if (lPause.count() > 0)
      std::this_thread::sleep_for(lPause);
    Ref<IWorkItem> lItem = Make<TStampedItem>(&lBatch, &lStarted);
    lBatch.Start(1);
    const auto lAdded = std::chrono::steady_clock::now();
    lPool->AddWorkItem(lItem, TPriority::Normal);
    lBatch.Wait();
    const double lSeconds = std::chrono::duration<double>(lStarted - lAdded).count();
    pState.SetIterationTime(lSeconds);
    lLatencies.push_back(lSeconds * 1e6);
  }
  pState.counters["median_us"] = Percentile(lLatencies, 0.5);
  pState.counters["p90_us"] = Percentile(lLatencies, 0.9);
}
BENCHMARK(BM_WorkerPoolIdleAddLatency)->Arg(0)->Arg(5)->Iterations(400)->Unit(benchmark::kMicrosecond)->UseManualTime();

// The floor under the figure above: no pool, one thread asleep on a condition variable,
// woken after the same pause as the pool's workers, timed from the notify until it runs.
// What is left of the pool's time once this is taken off is the pool's own work; the rest
// is the system's wake-up of a thread (and of the idle processor it sleeps on).
void BM_BareWakeLatency(benchmark::State& pState)
{
  const auto lPause = std::chrono::milliseconds(pState.range(0));
  std::mutex lLock;
  std::condition_variable lWake, lRan;
  bool lGo = false, lStop = false, lDone = false;
  std::chrono::steady_clock::time_point lStarted;
  std::thread lSleeper([&] {
    std::unique_lock lGuard(lLock);
    for (;;) {
      lWake.wait(lGuard, [&] { return lGo || lStop; });
      if (lStop)
        return;
      lStarted = std::chrono::steady_clock::now();
      lGo = false;
      lDone = true;
      lRan.notify_one();
    }
  });
  std::vector<double> lLatencies;
  for (auto _ : pState) {
    if (lPause.count() > 0)
      std::this_thread::sleep_for(lPause);
    std::unique_lock lGuard(lLock);
    lDone = false;
    lGo = true;
    const auto lNotified = std::chrono::steady_clock::now();
    lGuard.unlock();
    lWake.notify_one();
    lGuard.lock();
    lRan.wait(lGuard, [&] { return lDone; });
    const double lSeconds = std::chrono::duration<double>(lStarted - lNotified).count();
    pState.SetIterationTime(lSeconds);
    lLatencies.push_back(lSeconds * 1e6);
  }
  {
    std::lock_guard lGuard(lLock);
    lStop = true;
  }
  lWake.notify_one();
  lSleeper.join();
  pState.counters["median_us"] = Percentile(lLatencies, 0.5);
  pState.counters["p90_us"] = Percentile(lLatencies, 0.9);
}
BENCHMARK(BM_BareWakeLatency)->Arg(5)->Iterations(400)->Unit(benchmark::kMicrosecond)->UseManualTime();

// The CPU of an idle pool: a batch runs, then the eight workers have nothing to do for the
// argument's milliseconds (the benchmark thread sleeps meanwhile). The counter is the
// process's CPU time over that pause, in milliseconds per second of pause; the spin of the
// workers that ran the last items is part of it.
void BM_WorkerPoolIdleCpu(benchmark::State& pState)
{
  const auto lPause = std::chrono::milliseconds(pState.range(0));
  TBatch lBatch;
  auto lPool = MakePool();
  double lCpu = 0, lWall = 0;
  for (auto _ : pState) {
    const IWorkItems lItems = MakeItems<TEmptyItem>(1000, lBatch);
    lBatch.Start(1000);
    lPool->AddWorkItems(lItems, TPriority::Normal);
    lBatch.Wait();
    const double lCpuBefore = ProcessCpuSeconds();
    const auto lStart = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(lPause);
    lCpu += ProcessCpuSeconds() - lCpuBefore;
    lWall += SecondsSince(lStart);
  }
  pState.counters["idle_cpu_ms/s"] = lWall > 0 ? lCpu * 1e3 / lWall : 0;
}
BENCHMARK(BM_WorkerPoolIdleCpu)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
