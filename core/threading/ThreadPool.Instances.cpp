#include "core/threading/ThreadPool.h"

#include <cstdlib>
#include <unistd.h>

// ---- the process-wide pool ---------------------------------------------------------------

namespace {

std::mutex gGlobalPoolLock;
std::atomic<TWorkerThreadPool*> gGlobalPool{nullptr};
bool gGlobalPoolFinalized = false; // guarded by gGlobalPoolLock
// The process that made the process-wide pool. A forked child inherits the pool's memory
// but none of its threads, and the locks those threads held at the fork stay held there:
// a child leaves the pool alone.
std::atomic<pid_t> gGlobalPoolOwner{0};

void FinalizeAtExit()
{
  TWorkerPool::Finalize();
}

} // namespace

TWorkerThreadPool* TWorkerThreadPool::Instance()
{
  if (TWorkerThreadPool* lPool = gGlobalPool.load(std::memory_order_acquire))
    return lPool;
  std::lock_guard lGuard(gGlobalPoolLock);
  if (gGlobalPoolFinalized)
    throw EInvalidOperation(QStringLiteral("New workitems cannot be added to a threadpool that is destroying."));
  if (TWorkerThreadPool* lPool = gGlobalPool.load(std::memory_order_acquire))
    return lPool;
  auto* lPool = new TWorkerThreadPool(true);
  lPool->fIsGlobalPool = true;
  const int lBase = std::max(ProcessorCount(), 4);
  lPool->SetMaxRunningThreads(lBase * 4);
  lPool->SetMinWorkerThreads(lBase * 2);
  gGlobalPoolOwner.store(::getpid(), std::memory_order_release);
  gGlobalPool.store(lPool, std::memory_order_release);
  static const bool sAtExit = (std::atexit(&FinalizeAtExit), true);
  (void)sAtExit;
  return lPool;
}

void TWorkerThreadPool::FinalizeInstance()
{
  const pid_t lOwner = gGlobalPoolOwner.load(std::memory_order_acquire);
  if (lOwner != 0 && lOwner != ::getpid())
    return; // a forked child: not its pool
  TWorkerThreadPool* lPool;
  {
    std::lock_guard lGuard(gGlobalPoolLock);
    gGlobalPoolFinalized = true;
    lPool = gGlobalPool.exchange(nullptr, std::memory_order_acq_rel);
  }
  if (lPool)
    lPool->FreeSelf();
}

// ---- TWorkerThreadPoolRefCounted ---------------------------------------------------------

TWorkerThreadPoolRefCounted::TWorkerThreadPoolRefCounted()
    : TWorkerThreadPool(true)
{
}

TWorkerThreadPoolRefCounted::TWorkerThreadPoolRefCounted(const TWorkerPoolConfig& pWorkerPoolConfig)
    : TWorkerThreadPool(true)
{
  SetMaxRunningThreads(pWorkerPoolConfig.MaxRunningThreads);
  SetMinWorkerThreads(pWorkerPoolConfig.MinRunningThreads);
  SetMaxCpuUsage(pWorkerPoolConfig.MaxCpuUsage);
  SetPriority(pWorkerPoolConfig.ThreadPriority);
  SetOnAllWorkItemsDone(pWorkerPoolConfig.OnAllWorkItemsFinished);
}

void TWorkerThreadPoolRefCounted::Release() noexcept
{
  if (!fRefCount.Decrement())
    return;
  if (!IsOwnThread()) {
    FreeSelf();
    return;
  }
  // Destroying the pool waits for its workers, this one included: its threads end and the
  // last one frees it.
  try {
    FreeByLastThread();
  } catch (...) {
    HandleBackgroundException(this, std::current_exception());
  }
}
