// Queue throughput of a private worker pool: empty work items per second, with eight
// workers from the start and no delivery to the main thread, so the figure measures the
// queue and the workers' hand-over, not the growth throttle or the event loop. Then the
// cost of one AddWorkItem call while all workers are busy (no worker to wake) and while
// they all sleep (every add wakes one).
#include "core/threading/Qiv.Threading.h"
#include "core/threading/ThreadPool.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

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

std::unique_ptr<TWorkerThreadPool> MakePool()
{
  auto lPool = std::make_unique<TWorkerThreadPool>();
  lPool->SetMaxRunningThreads(8);
  lPool->SetMinWorkerThreads(8);
  return lPool;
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
    IWorkItems lItems;
    lItems.reserve(static_cast<size_t>(lCount));
    for (int lIndex = 0; lIndex < lCount; ++lIndex)
      lItems.push_back(Make<TEmptyItem>(&lBatch));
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
    IWorkItems lItems;
    lItems.reserve(static_cast<size_t>(lCount));
    for (int lIndex = 0; lIndex < lCount; ++lIndex)
      lItems.push_back(Make<TBusyItem>(&lBatch));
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

} // namespace
