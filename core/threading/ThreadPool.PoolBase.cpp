#include "core/threading/ThreadPool.h"

#include "core/threading/Qiv.SysUtils.h"
#include "platform/Platform.Resources.h"

#include <QtDebug>
#include <algorithm>
#include <chrono>
#include <unistd.h>

namespace {

// Pools handed to their threads (FreeByLastThread) and not freed yet. Never destroyed
// itself, so that a last thread that is just finishing can never meet a destroyed lock at
// process exit.
struct TPendingFrees
{
  // The threads belong to this process; a forked child has none of them.
  const pid_t Owner = ::getpid();
  std::mutex Lock;
  std::condition_variable Condition;
  int Count = 0; // guarded by Lock
};

TPendingFrees& PendingFrees()
{
  static auto* sPending = new TPendingFrees;
  return *sPending;
}

} // namespace

// ---- TCustomThreadPool -------------------------------------------------------------------

TCustomThreadPool::TCustomThreadPool()
    : FMaxRunningThreads(DefaultMaxRunningThreads())
{
}

TCustomThreadPool::~TCustomThreadPool()
{
  ShutDown([this] { TCustomThreadPool::TerminateAllThreads(true); });
}

void TCustomThreadPool::ShutDown(const std::function<void()>& pTerminateAll)
{
  if (fShutDown.exchange(true, std::memory_order_acq_rel))
    return;
  fClosing.store(true, std::memory_order_release);
  SetFreeOnLastThreadTermination(false);
  pTerminateAll();
  MarkDestroying();
  WaitForEndingThreads();
  JoinFinishedThreads();
}

bool TCustomThreadPool::IsOwnThread() const
{
  TQivThread* lCurrent = TQivThread::CurrentThread();
  return lCurrent && lCurrent->ThreadPool() == this;
}

void TCustomThreadPool::ShutDownBeforeFree()
{
  // Called on the complete object: the virtual TerminateAllThreads and the hooks the
  // ending threads call are those of the most derived class.
  ShutDown([this] { TerminateAllThreads(true); });
}

void TCustomThreadPool::FreeSelf()
{
  ShutDownBeforeFree();
  delete this;
}

void TCustomThreadPool::FreeByLastThread()
{
  {
    TPendingFrees& lPending = PendingFrees();
    std::lock_guard lGuard(lPending.Lock);
    ++lPending.Count;
  }
  fPendingFree.store(true, std::memory_order_release);
  SetFreeOnLastThreadTermination(true);
  // Asks every thread to end, this one included; none is waited for.
  TerminateAllThreads(false);
}

void TCustomThreadPool::WaitForPendingFrees()
{
  TPendingFrees& lPending = PendingFrees();
  if (lPending.Owner != ::getpid())
    return;
  std::unique_lock lLock(lPending.Lock);
  lPending.Condition.wait(lLock, [&lPending] { return lPending.Count == 0; });
}

void* TCustomThreadPool::QueryInterface(const TInterfaceQuery& pQuery) noexcept
{
  if (pQuery.Is<IInterface>())
    return static_cast<IInterface*>(this);
  return pQuery.Cast(this);
}

int TCustomThreadPool::ProcessorCountFrom(const QByteArray& pEnvironmentValue, int pPlatformCount)
{
  bool lOk = false;
  const int lValue = pEnvironmentValue.trimmed().toInt(&lOk);
  return lOk ? lValue : pPlatformCount;
}

int TCustomThreadPool::ProcessorCount()
{
  // The processors this process may use (its affinity and CPU quota), not the machine's:
  // a pool sized for every processor of a machine the process shares only oversubscribes.
  static const int sCount = ProcessorCountFrom(qgetenv("NUMBER_OF_PROCESSORS"), UsableProcessorCount());
  return sCount;
}

int TCustomThreadPool::DefaultMaxRunningThreads()
{
  return DefaultMaxRunningThreadsFor(ProcessorCount());
}

int TCustomThreadPool::Add(const Ref<TQivThread>& pThread)
{
  // Set before the thread runs, so nobody else can hold its pool lock yet.
  pThread->fThreadPool.store(this, std::memory_order_release);
  std::lock_guard lGuard(fLock);
  fThreads.push_back(pThread);
  fThreadCount.fetch_add(1, std::memory_order_acq_rel);
  try {
    Notify(pThread);
  } catch (...) {
    fThreads.pop_back();
    fThreadCount.fetch_sub(1, std::memory_order_acq_rel);
    pThread->fThreadPool.store(nullptr, std::memory_order_release);
    throw;
  }
  return static_cast<int>(fThreads.size()) - 1;
}

void TCustomThreadPool::Notify(const Ref<TQivThread>& pThread)
{
  if (Priority() != tpNormal)
    pThread->SetPriority(Priority());
  if (GetPaused())
    pThread->SetPaused(true);
  if (pThread->Suspended() && static_cast<int>(fThreads.size()) <= MaxRunningThreads())
    pThread->Start();
}

int TCustomThreadPool::Count()
{
  return fThreadCount.load(std::memory_order_acquire);
}

bool TCustomThreadPool::ThreadExists(TQivThread* aThread)
{
  std::lock_guard lGuard(fLock);
  return std::any_of(fThreads.begin(), fThreads.end(), [aThread](const auto& lThread) { return lThread == aThread; });
}

void TCustomThreadPool::TerminateAllThreads(bool pForce)
{
  if (Count() == 0) {
    // On its own last thread the ending thread frees it when it leaves.
    if (FreeOnLastThreadTermination() && !IsOwnThread())
      FreeSelf();
    return;
  }
  fTerminated.store(true, std::memory_order_release);
  {
    std::lock_guard lGuard(fLock);
    for (auto lIt = fThreads.rbegin(); lIt != fThreads.rend(); ++lIt) {
      (*lIt)->Terminate();
      if ((*lIt)->Suspended())
        (*lIt)->Start(); // so that it can end
    }
  }
  if (pForce) {
    ProcessMainThreadQueue();
    for (;;) {
      Ref<TQivThread> lThread;
      {
        std::lock_guard lGuard(fLock);
        if (fThreads.empty())
          break;
        lThread = fThreads.front();
      }
      StopThread(lThread);
    }
    JoinFinishedThreads();
  }
  ProcessMainThreadQueue();
}

void TCustomThreadPool::StopThread(const Ref<TQivThread>& pThread)
{
  if (pThread->Status() == TTaskStatus::Completed)
    ProcessMainThreadQueue();
  pThread->Terminate();
  if (pThread->Suspended())
    pThread->Start();
  // Woken when the thread leaves the list (or asks the main thread for a call).
  const auto lDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(MaxTimeUntilHardTerminate());
  TQivThread* lThread = pThread.get();
  if (!lThread->WaitUntil([lThread] { return lThread->fLeftPool; }, lDeadline))
    AbandonThread(pThread);
}

QString TCustomThreadPool::AbandonMessage(TQivThread* pThread)
{
  return QStringLiteral("Thread %1 did not end in time and was abandoned. Thread ID: %2")
      .arg(pThread->ClassName())
      .arg(pThread->ThreadID());
}

void TCustomThreadPool::AbandonThread(const Ref<TQivThread>& pThread)
{
  // A thread is abandoned outside its pool sections (they are short and never wait for
  // the main thread); once its pool is taken it never enters one again.
  bool lStillOurs;
  {
    std::unique_lock lLock(pThread->fStateLock);
    pThread->fStateChanged.wait(lLock, [&pThread] { return pThread->fPoolSections == 0; });
    lStillOurs = pThread->fThreadPool.load() == this && !pThread->Finished() && !pThread->fLeftPool;
    if (lStillOurs)
      pThread->fThreadPool.store(nullptr, std::memory_order_release);
  }
  if (!lStillOurs)
    return;
  qWarning("%s", qUtf8Printable(AbandonMessage(pThread.get())));
  bool lEmpty;
  {
    std::lock_guard lGuard(fLock);
    lEmpty = RemoveFromList(pThread.get());
  }
  if (lEmpty)
    DoAllThreadsTerminated();
}

bool TCustomThreadPool::RemoveFromList(TQivThread* pThread)
{
  {
    std::lock_guard lGuard(pThread->fStateLock);
    pThread->fLeftPool = true;
  }
  pThread->fStateChanged.notify_all(); // StopThread waits for this
  std::erase_if(fThreads, [pThread](const auto& lThread) { return lThread == pThread; });
  fThreadCount.store(static_cast<int>(fThreads.size()), std::memory_order_release);
  NotifyRemoved();
  const bool lEmpty = fThreads.empty();
  if (lEmpty)
    fTerminated.store(false, std::memory_order_release);
  return lEmpty;
}

void TCustomThreadPool::HandleThreadTermination(TQivThread* pThread)
{
  // Counted until the thread's last touch of the pool, so that destruction waits for it.
  // (OnThreadTerminated ran before, outside the thread's pool section.)
  fThreadsEnding.fetch_add(1, std::memory_order_acq_rel);
  ThreadFinished(pThread);
  const bool lFree = fFreeAfterLastThread.exchange(false, std::memory_order_acq_rel);
  const bool lPendingFree = lFree && fPendingFree.load(std::memory_order_acquire);
  {
    // Notified under the lock: once a waiter sees the count drop, this thread no longer
    // touches the pool (the waiter may destroy it right away).
    std::lock_guard lGuard(fEndingLock);
    fThreadsEnding.fetch_sub(1, std::memory_order_acq_rel);
    fEndingCondition.notify_all();
  }
  if (!lFree)
    return;
  FreeSelf();
  if (lPendingFree) {
    TPendingFrees& lPending = PendingFrees();
    std::lock_guard lGuard(lPending.Lock);
    --lPending.Count;
    lPending.Condition.notify_all();
  }
}

void TCustomThreadPool::WaitForEndingThreads()
{
  // Ending threads no longer wait for the main thread here (OnThreadTerminated ran
  // before they were counted).
  std::unique_lock lLock(fEndingLock);
  fEndingCondition.wait(lLock, [this] { return fThreadsEnding.load(std::memory_order_acquire) == 0; });
}

void TCustomThreadPool::ThreadFinished(TQivThread* pThread)
{
  bool lEmpty;
  {
    std::lock_guard lGuard(fLock);
    {
      std::lock_guard lHandleGuard(pThread->fHandleLock);
      if (pThread->fHandle.joinable())
        fFinishedHandles.push_back(std::move(pThread->fHandle));
    }
    lEmpty = RemoveFromList(pThread);
  }
  if (lEmpty)
    DoAllThreadsTerminated();
}

void TCustomThreadPool::DoAllThreadsTerminated()
{
  if (OnAllThreadsTerminated)
    OnAllThreadsTerminated(this);
  // The ending thread deletes the pool once it no longer touches it.
  if (FreeOnLastThreadTermination())
    fFreeAfterLastThread.store(true, std::memory_order_release);
}

void TCustomThreadPool::JoinFinishedThreads()
{
  std::vector<std::thread> lHandles;
  {
    std::lock_guard lGuard(fLock);
    lHandles.swap(fFinishedHandles);
  }
  // Outside the lock: an ending thread only releases its own object after handing over
  // its handle.
  for (std::thread& lHandle : lHandles) {
    if (lHandle.get_id() == std::this_thread::get_id())
      lHandle.detach();
    else
      lHandle.join();
  }
}

void TCustomThreadPool::SetMaxRunningThreads(int pValue)
{
  if (FMaxRunningThreads.exchange(pValue) == pValue)
    return;
  std::lock_guard lGuard(fLock);
  int lRunning = 0;
  for (const Ref<TQivThread>& lThread : fThreads) {
    if (lThread->Suspended())
      continue;
    if (lRunning < pValue)
      ++lRunning;
    else
      lThread->Terminate();
  }
  for (const Ref<TQivThread>& lThread : fThreads) {
    if (lRunning >= pValue)
      break;
    if (lThread->Suspended()) {
      lThread->Start();
      ++lRunning;
    }
  }
}

void TCustomThreadPool::SetPaused(bool pValue)
{
  std::lock_guard lGuard(fLock);
  if (FPaused.load() == pValue)
    return;
  for (const Ref<TQivThread>& lThread : fThreads)
    lThread->SetPaused(pValue);
  FPaused.store(pValue);
}

void TCustomThreadPool::SetPriority(TThreadPriority pValue)
{
  if (FPriority.load() == pValue)
    return;
  std::lock_guard lGuard(fLock);
  for (const Ref<TQivThread>& lThread : fThreads)
    lThread->SetPriority(pValue);
  FPriority.store(pValue);
}

// ---- TThreadPool -------------------------------------------------------------------------

TThreadPool::~TThreadPool()
{
  // Here, not in the base: NotifyRemoved of this class still runs while threads end.
  ShutDown([this] { TThreadPool::TerminateAllThreads(true); });
}

int TThreadPool::Add(const Ref<TQivThread>& Item)
{
  if (Terminated())
    Item->Terminate();
  return TCustomThreadPool::Add(Item);
}

void TThreadPool::Notify(const Ref<TQivThread>& pThread)
{
  TCustomThreadPool::Notify(pThread);
}

int TThreadPool::RunningCount()
{
  return static_cast<int>(std::count_if(fThreads.begin(), fThreads.end(), [](const Ref<TQivThread>& lThread) {
    return !lThread->Suspended() && lThread->Status() != TTaskStatus::Completed;
  }));
}

void TThreadPool::NotifyRemoved()
{
  if (RunningCount() >= MaxRunningThreads())
    return;
  for (const Ref<TQivThread>& lThread : fThreads) {
    if (lThread->Suspended()) {
      lThread->Start();
      return;
    }
  }
}
