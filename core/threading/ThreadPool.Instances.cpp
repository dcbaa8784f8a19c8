#include "core/threading/ThreadPool.h"

#include <QCoreApplication>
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

// Ends the pool with the application object, or at process exit when none existed. Qt
// frees what a thread of ours kept from it (the font cache a worker filled while it drew
// text, the record Qt made of the thread) when the thread ends, but only while Qt's own
// globals still exist; the exit handlers destroy those made after the pool before they
// reach this one, and a worker ending then leaves all of it behind. The application
// object runs its post routines first when it is destroyed, with Qt still whole.
void FinalizeAtEnd()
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
  static const bool sAtExit = (std::atexit(&FinalizeAtEnd), true);
  (void)sAtExit;
  if (QCoreApplication::instance())
    qAddPostRoutine(&FinalizeAtEnd);
  return lPool;
}

TWorkerThreadPool* TWorkerThreadPool::ExistingInstance()
{
  return gGlobalPool.load(std::memory_order_acquire);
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
