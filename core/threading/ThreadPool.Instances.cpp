#include "core/threading/ThreadPool.h"

#include <QtDebug>

#include <cstdlib>
#include <system_error>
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
  delete lPool;
}

// ---- TWorkerThreadPoolRefCounted ---------------------------------------------------------

namespace {

// Pools being destroyed on helper threads. Never destroyed itself, so that a helper that
// is just finishing can never meet a destroyed lock at process exit.
struct TPendingDestructions
{
  // The helpers belong to this process; a forked child has none of them.
  const pid_t Owner = ::getpid();
  std::mutex Lock;
  std::condition_variable Condition;
  int Count = 0; // guarded by Lock
};

TPendingDestructions& Pending()
{
  static auto* sPending = new TPendingDestructions;
  return *sPending;
}

} // namespace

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

bool TWorkerThreadPoolRefCounted::IsOwnWorker()
{
  TQivThread* lCurrent = TQivThread::CurrentThread();
  return lCurrent && lCurrent->ThreadPool() == this;
}

void TWorkerThreadPoolRefCounted::Release() noexcept
{
  if (!fRefCount.Decrement())
    return;
  if (!IsOwnWorker()) {
    delete this;
    return;
  }
  // Destroying the pool waits for its workers, this one included: let another thread do it.
  TPendingDestructions& lPending = Pending();
  {
    std::lock_guard lGuard(lPending.Lock);
    ++lPending.Count;
  }
  try {
    std::thread([this, &lPending] {
      delete this;
      std::lock_guard lGuard(lPending.Lock);
      --lPending.Count;
      lPending.Condition.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    qWarning("A worker pool released by its own worker could not be destroyed.");
    std::lock_guard lGuard(lPending.Lock);
    --lPending.Count;
  }
}

void TWorkerThreadPoolRefCounted::WaitForPendingDestructions()
{
  TPendingDestructions& lPending = Pending();
  if (lPending.Owner != ::getpid())
    return;
  std::unique_lock lLock(lPending.Lock);
  lPending.Condition.wait(lLock, [&lPending] { return lPending.Count == 0; });
}
