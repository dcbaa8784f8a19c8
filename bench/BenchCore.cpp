// Costs of the core primitives that sit on hot paths: the slim reader/writer lock (beside
// std::shared_mutex for comparison) and copying a counted reference.
#include "core/base/Qiv.Core.h"
#include "core/threading/Qiv.ThreadUtils.h"

#include <benchmark/benchmark.h>
#include <shared_mutex>

namespace {

// ---- slim reader/writer lock -----------------------------------------------------------

void BM_SlimLock_ReadPair(benchmark::State& pState)
{
  static TSlimReaderWriterLock sLock;
  for (auto _ : pState) {
    sLock.BeginRead();
    benchmark::ClobberMemory();
    sLock.EndRead();
  }
}
BENCHMARK(BM_SlimLock_ReadPair);
// The same lock for all threads: shared access from several threads at once.
BENCHMARK(BM_SlimLock_ReadPair)->Threads(2)->Threads(4)->Threads(8)->UseRealTime();

void BM_SlimLock_WritePair(benchmark::State& pState)
{
  TSlimReaderWriterLock lLock;
  for (auto _ : pState) {
    lLock.BeginWrite();
    benchmark::ClobberMemory();
    lLock.EndWrite();
  }
}
BENCHMARK(BM_SlimLock_WritePair);

void BM_SlimLock_ReadGuard(benchmark::State& pState)
{
  TSlimReaderWriterLock lLock;
  for (auto _ : pState) {
    TReadLockGuard lGuard(lLock);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SlimLock_ReadGuard);

// ---- std::shared_mutex for comparison ----------------------------------------------------

void BM_SharedMutex_ReadPair(benchmark::State& pState)
{
  static std::shared_mutex sMutex;
  for (auto _ : pState) {
    sMutex.lock_shared();
    benchmark::ClobberMemory();
    sMutex.unlock_shared();
  }
}
BENCHMARK(BM_SharedMutex_ReadPair);
BENCHMARK(BM_SharedMutex_ReadPair)->Threads(2)->Threads(4)->Threads(8)->UseRealTime();

void BM_SharedMutex_WritePair(benchmark::State& pState)
{
  std::shared_mutex lMutex;
  for (auto _ : pState) {
    lMutex.lock();
    benchmark::ClobberMemory();
    lMutex.unlock();
  }
}
BENCHMARK(BM_SharedMutex_WritePair);

void BM_LockSizes(benchmark::State& pState)
{
  for (auto _ : pState)
    benchmark::DoNotOptimize(sizeof(TSlimReaderWriterLock));
  pState.counters["SlimLockBytes"] = sizeof(TSlimReaderWriterLock);
  pState.counters["SharedMutexBytes"] = sizeof(std::shared_mutex);
}
BENCHMARK(BM_LockSizes)->Iterations(1);

// ---- counted references ------------------------------------------------------------------

class TBenchObject : public TInterfacedObject
{
public:
  int Value = 0;
};

void BM_RefCopy(benchmark::State& pState)
{
  static Ref<TBenchObject> sObject = Make<TBenchObject>();
  for (auto _ : pState) {
    Ref<TBenchObject> lCopy = sObject; // AddRef ... Release
    benchmark::DoNotOptimize(lCopy.get());
  }
}
BENCHMARK(BM_RefCopy);
// All threads copy references to one object: the count's cache line moves between cores.
BENCHMARK(BM_RefCopy)->Threads(2)->Threads(4)->Threads(8)->UseRealTime();

} // namespace
