#include "core/threading/ThreadPool.h"

#include "core/threading/Qiv.SysUtils.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>

// ---- TWorkerThreadPool -------------------------------------------------------------------

namespace {

// How long a worker that found the queue empty keeps looking before it sleeps: longer
// than waking a sleeping thread takes, short enough to cost nothing worth mentioning when
// work stops.
constexpr auto cWorkerSpinTime = std::chrono::microseconds(100);
// Workers of one pool that spin at once (see SpinForWork).
constexpr int cMaxSpinningWorkers = 1;
// Spin rounds between two looks at the clock.
constexpr unsigned cSpinRoundsPerClockRead = 8;

} // namespace

TWorkerThreadPool::TWorkerThreadPool(bool aInitializeCOM)
    : fInitializeCOM(aInitializeCOM)
{
}

TWorkerThreadPool::~TWorkerThreadPool()
{
  // Here, not in the base: the worker hooks of this class still run while threads end.
  ShutDown([this] { TWorkerThreadPool::TerminateAllThreads(true); });
}

void TWorkerThreadPool::SetMaxIdleTime(uint32_t pValue)
{
  fMaxIdleTime.store(pValue);
  SignalNewWork(true); // sleeping workers take the new time-out
}

void* TWorkerThreadPool::QueryInterface(const TInterfaceQuery& pQuery) noexcept
{
  return TCustomThreadPool::QueryInterface(pQuery);
}

void TWorkerThreadPool::CheckNotDestroying()
{
  if (Destroying())
    throw EInvalidOperation(QStringLiteral("New workitems cannot be added to a threadpool that is destroying."));
}

void TWorkerThreadPool::AddWorkItem(const Ref<IWorkItem>& pWorkItem)
{
  AddWorkItem(pWorkItem, UseLIFO() ? TPriority::Highest : TPriority::Normal);
}

void TWorkerThreadPool::AddWorkItem(const Ref<IWorkItem>& pWorkItem, TPriority pPriority)
{
  CheckNotDestroying();
  if (fIsTerminatingAllWorkitems.load(std::memory_order_acquire)) {
    // Dropped: mark it, so that nobody waits for it forever.
    pWorkItem->SetStatus(TTaskStatus::Canceled);
    return;
  }
  fWorkItemsCount.fetch_add(1, std::memory_order_acq_rel);
  fWorkerItemsQueue.Enqueue(pWorkItem, pPriority);
  SignalNewWork(false);
  GrowIfNeeded();
}

void TWorkerThreadPool::AddWorkItems(const IWorkItems& pWorkItems, TPriority pPriority)
{
  {
    std::lock_guard lGuard(fLock);
    CheckNotDestroying();
    for (const Ref<IWorkItem>& lItem : pWorkItems) {
      fWorkItemsCount.fetch_add(1, std::memory_order_acq_rel);
      fWorkerItemsQueue.Enqueue(lItem, pPriority);
    }
  }
  SignalNewWork(false);
  GrowIfNeeded();
}

void TWorkerThreadPool::SignalNewWork(bool pAll)
{
  if (pAll) {
    std::lock_guard lGuard(fEventLock);
    ++fWakeAllCount;
    // Under the lock: a sleeper leaves the list (and its frame) only under it.
    for (TSleepingWorker* lSleeper : fSleepingWorkers)
      lSleeper->Condition.notify_one();
    fAllDoneCondition.notify_all();
    return;
  }
  // The item is queued before these loads (see fLookingWorkers): a looking worker finds
  // it, and so does every busy worker before it sleeps.
  if (fLookingWorkers.load(std::memory_order_seq_cst) > 0 || fSleepers.load(std::memory_order_seq_cst) == 0)
    return;
  int lNobody = 0;
  if (!fLookingWorkers.compare_exchange_strong(lNobody, 1, std::memory_order_seq_cst))
    return; // a worker began to look meanwhile; it counted itself before its next look
  std::lock_guard lGuard(fEventLock);
  if (fSleepingWorkers.empty()) {
    ++fEventSignals; // the sleepers left meanwhile: the next one to enter the wait looks
    return;
  }
  TSleepingWorker* lSleeper = fSleepingWorkers.back();
  fSleepingWorkers.pop_back();
  lSleeper->Woken = true;
  lSleeper->Condition.notify_one(); // under the lock, like the wake-up of all
}

Ref<IWorkItem> TWorkerThreadPool::SpinForWork(TWorkerThread* pThread, std::chrono::steady_clock::time_point pUntil)
{
  // One spinning worker takes the next add as soon as a crowd of them would; the others
  // sleep at once instead of burning a processor each. A worker that takes an item while
  // more are queued wakes the next one (GetNextWorkItem passes the wake-up on).
  if (fSpinningWorkers.fetch_add(1, std::memory_order_relaxed) >= cMaxSpinningWorkers) {
    fSpinningWorkers.fetch_sub(1, std::memory_order_relaxed);
    return nullptr;
  }
  struct TSpinEnd
  {
    std::atomic<int>& Count;
    ~TSpinEnd() { Count.fetch_sub(1, std::memory_order_relaxed); }
  } lSpinEnd{fSpinningWorkers};
  for (unsigned lRound = 0;; ++lRound) {
    if (fWorkerItemsQueue.Count() > 0) {
      // Read after the count, so a termination or pause asked for before the item was
      // queued is seen here: such a worker takes no item (nor does it after its wait).
      if (pThread->Terminated() || pThread->Paused())
        return nullptr;
      if (Ref<IWorkItem> lItem = fWorkerItemsQueue.Dequeue(pThread))
        return lItem;
    }
    if (pThread->Terminated() || pThread->Paused())
      return nullptr;
    // The clock is read every few rounds only: a read costs more than a round's pause.
    if (lRound % cSpinRoundsPerClockRead == 0 && std::chrono::steady_clock::now() >= pUntil)
      return nullptr;
    CpuRelax();
  }
}

bool TWorkerThreadPool::WaitForWork(TWorkerThread* pThread, std::chrono::steady_clock::time_point pIdleStart)
{
  std::unique_lock lLock(fEventLock);
  // A sleeper before it stops looking, and both before the last look at the queue: an add
  // sees one of the two counts, or this look sees its item.
  fSleepers.fetch_add(1, std::memory_order_seq_cst);
  fLookingWorkers.fetch_sub(1, std::memory_order_seq_cst);
  bool lTakenOver = false;
  if (fEventSignals > 0) {
    --fEventSignals;
    lTakenOver = true;
  } else if (fWorkerItemsQueue.Count() == 0) {
    // Read under the lock: a new MaxIdleTime is stored before its wake-up of all.
    const auto lIdleEnd = pIdleStart + std::chrono::milliseconds(MaxIdleTime()) + std::chrono::milliseconds(1);
    const uint64_t lWakeAll = fWakeAllCount;
    TSleepingWorker lSelf;
    fSleepingWorkers.push_back(&lSelf);
    lSelf.Condition.wait_until(lLock, lIdleEnd, [this, pThread, lWakeAll, &lSelf] {
      return lSelf.Woken || fWakeAllCount != lWakeAll || pThread->Terminated();
    });
    lTakenOver = lSelf.Woken;
    if (!lTakenOver)
      std::erase(fSleepingWorkers, &lSelf);
  }
  fSleepers.fetch_sub(1, std::memory_order_seq_cst);
  // Taken over: this worker is the one an add counted as looking. It looks next, before
  // it could block (paused), so it drops that count now and counts itself when it spins.
  if (lTakenOver)
    fLookingWorkers.fetch_sub(1, std::memory_order_seq_cst);
  return lTakenOver;
}

bool TWorkerThreadPool::MayGrow(int pThreadCount)
{
  // No worker starts while a termination runs: the pool's flag is cleared when its last
  // thread ends, before the queue is emptied.
  if (pThreadCount >= MaxRunningThreads() || fWorkerItemsQueue.Count() == 0 || Terminated() || Closing() ||
      fTerminatingThreads.load(std::memory_order_acquire) > 0)
    return false;
  if (pThreadCount < MinWorkerThreads())
    return true;
  const int lUsage = fCpuUsageSource ? fCpuUsageSource() : GetCPUUsage();
  return lUsage < MaxCpuUsage();
}

void TWorkerThreadPool::GrowIfNeeded()
{
  // The common case, a pool at its cap, needs no lock.
  if (Count() >= MaxRunningThreads())
    return;
  auto lDue = [this] {
    return TSystem::IsTimeElapsed(fLastCheckAddNewWorkerThread.load(std::memory_order_relaxed),
                                  GrowthCheckInterval()) ||
           Count() <= MinWorkerThreads();
  };
  if (!lDue())
    return;
  bool lReap;
  {
    std::lock_guard lGuard(fLock);
    // Again under the lock, so that concurrent checks cannot both pass one interval.
    if (!lDue())
      return;
    lReap = !fFinishedHandles.empty();
    const int lCount = static_cast<int>(fThreads.size());
    if (MayGrow(lCount)) {
      try {
        Add(Make<TWorkerThread>(this));
      } catch (const std::system_error&) {
        if (lCount == 0)
          throw;
      }
    }
    fLastCheckAddNewWorkerThread.store(TSystem::TickCount(), std::memory_order_relaxed);
  }
  if (lReap)
    JoinFinishedThreads(); // ended workers: their OS threads are reaped here
}

Ref<IWorkItem> TWorkerThreadPool::GetNextWorkItem(TWorkerThread* pThread)
{
  if (pThread->CheckTerminated())
    return nullptr;
  if (fAllWorkItemsDoneEventCount.load(std::memory_order_acquire) > 0) {
    // No new item while the all-done event is delivered: wait for its end.
    std::unique_lock lLock(fEventLock);
    fAllDoneCondition.wait(lLock, [this, pThread] {
      return fAllWorkItemsDoneEventCount.load(std::memory_order_acquire) == 0 || pThread->Terminated();
    });
    return nullptr;
  }
  Ref<IWorkItem> lItem = fWorkerItemsQueue.Dequeue(pThread);
  const auto lStart = std::chrono::steady_clock::now();
  // A worker that has just run an item, or that an add woke, spins before it sleeps: the
  // next item is often only microseconds away. One woken for anything else sleeps again.
  bool lSpin = true;
  while (!lItem) {
    // MaxIdleTime is read again after every wake-up (its setter wakes the sleepers).
    const auto lIdleEnd = lStart + std::chrono::milliseconds(MaxIdleTime());
    const auto lNow = std::chrono::steady_clock::now();
    if (lNow > lIdleEnd) {
      pThread->Terminate(); // idle too long: this worker ends
      return nullptr;
    }
    fLookingWorkers.fetch_add(1, std::memory_order_seq_cst);
    if (lSpin && SpinsForWork())
      lItem = SpinForWork(pThread, std::min(lNow + cWorkerSpinTime, lIdleEnd));
    if (lItem) {
      fLookingWorkers.fetch_sub(1, std::memory_order_seq_cst);
      break;
    }
    lSpin = WaitForWork(pThread, lStart);
    if (pThread->CheckTerminated()) {
      // It may have taken over the wake-up of an item it now leaves: passed on.
      if (fWorkerItemsQueue.Count() > 0)
        SignalNewWork(false);
      return nullptr;
    }
    lItem = fWorkerItemsQueue.Dequeue(pThread);
  }
  // A batch wakes one sleeper; each worker that takes an item passes the wake-up on while
  // items are left (nothing to do while another worker looks or none sleeps).
  if (fWorkerItemsQueue.Count() > 0)
    SignalNewWork(false);
  GrowIfNeeded();
  return lItem;
}

void TWorkerThreadPool::WorkItemDone()
{
  if (fWorkItemsCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    DoAllWorkItemsDone();
}

void TWorkerThreadPool::DoAllWorkItemsDone()
{
  if (!fOnAllWorkItemsDone)
    return;
  // fAllWorkItemsDoneEventCount counts the events not yet delivered. One thread delivers at a
  // time; an event that comes while another is delivered is left to the delivering thread,
  // which delivers it next instead of dropping it. Whether it came from a termination is
  // kept with it, since the termination may be over by the time it is delivered.
  if (Terminated() || fTerminatingThreads.load(std::memory_order_acquire) > 0)
    fAllDoneTerminatedPending.store(true, std::memory_order_release);
  if (fAllWorkItemsDoneEventCount.fetch_add(1, std::memory_order_acq_rel) != 0)
    return;
  do {
    const bool lTerminated = fAllDoneTerminatedPending.exchange(false, std::memory_order_acq_rel) || Terminated() ||
                             fTerminatingThreads.load(std::memory_order_acquire) > 0;
    try {
      fOnAllWorkItemsDone(lTerminated);
    } catch (...) {
      HandleBackgroundException(this, std::current_exception());
    }
  } while (fAllWorkItemsDoneEventCount.fetch_sub(1, std::memory_order_acq_rel) != 1);
  // Workers that found a delivery in progress wait for its end.
  std::lock_guard lGuard(fEventLock);
  fAllDoneCondition.notify_all();
}

void TWorkerThreadPool::CancelItems(const IWorkItems& pItems)
{
  for (const Ref<IWorkItem>& lItem : pItems)
    lItem->SetStatus(TTaskStatus::Canceled);
}

int TWorkerThreadPool::TerminateAllWorkItems()
{
  if (WorkItemsCount() == 0)
    return 0;
  fIsTerminatingAllWorkitems.store(true, std::memory_order_release);
  struct TFlagReset
  {
    std::atomic<bool>& Flag;
    ~TFlagReset() { Flag.store(false, std::memory_order_release); }
  } lReset{fIsTerminatingAllWorkitems};

  const IWorkItems lRemoved = fWorkerItemsQueue.Clear();
  CancelItems(lRemoved);
  int lResult = static_cast<int>(lRemoved.size());
  if (lResult > 0 && fWorkItemsCount.fetch_sub(lResult, std::memory_order_acq_rel) == lResult) {
    DoAllWorkItemsDone();
    return lResult;
  }
  std::lock_guard lGuard(fLock);
  for (const Ref<TQivThread>& lThread : fThreads)
    if (static_cast<TWorkerThread*>(lThread.get())->TerminateCurrentWorkItem())
      ++lResult;
  return lResult;
}

void TWorkerThreadPool::TerminateAllThreads(bool pForce)
{
  // The threads may all have ended (clearing Terminated) before the queue is cleared:
  // the all-done event still reports termination.
  fTerminatingThreads.fetch_add(1, std::memory_order_acq_rel);
  {
    struct TCountReset
    {
      std::atomic<int>& Count;
      ~TCountReset() { Count.fetch_sub(1, std::memory_order_acq_rel); }
    } lReset{fTerminatingThreads};
    TCustomThreadPool::TerminateAllThreads(false);
    TerminateAllWorkItems();
    SignalNewWork(true);
    TCustomThreadPool::TerminateAllThreads(pForce);
    if (pForce) {
      CancelItems(fWorkerItemsQueue.Clear());
      if (fWorkItemsCount.exchange(0, std::memory_order_acq_rel) != 0)
        DoAllWorkItemsDone();
    }
  }
  // Work queued meanwhile and kept (without pForce) gets a worker now that it is over.
  if (!Closing() && QueueLength() > 0)
    GrowIfNeeded();
  ProcessMainThreadQueue();
}

void TWorkerThreadPool::ThreadFinished(TQivThread* pThread)
{
  if (QueueLength() > 0)
    GrowIfNeeded();
  TCustomThreadPool::ThreadFinished(pThread);
  // Work queued while the pool was terminating gets a worker once termination is over.
  if (!Closing() && QueueLength() > 0 && !Terminated())
    GrowIfNeeded();
}

void TWorkerThreadPool::DoThreadStarted(TQivThread* pThread)
{
  // COM initialisation means nothing here; fInitializeCOM is kept for callers that ask.
  if (fOnNewThread)
    fOnNewThread(this, pThread);
}

QString TWorkerThreadPool::AbandonMessage(TQivThread* pThread)
{
  if (auto* lWorker = dynamic_cast<TWorkerThread*>(pThread)) {
    if (Ref<IWorkItem> lItem = lWorker->CurrentWorkItem())
      return QStringLiteral("Worker thread with work item %1 did not end in time and was abandoned.")
          .arg(ClassNameOf(lItem->ClassType()));
  }
  return TCustomThreadPool::AbandonMessage(pThread);
}

bool TWorkerThreadPool::ContainsWorkItem(const TInterfaceQuery& pInterfaceID)
{
  if (fWorkerItemsQueue.ContainsWorkItem(pInterfaceID))
    return true;
  std::lock_guard lGuard(fLock);
  for (const Ref<TQivThread>& lThread : fThreads) {
    Ref<IWorkItem> lItem = static_cast<TWorkerThread*>(lThread.get())->CurrentWorkItem();
    if (lItem && lItem->QueryInterface(pInterfaceID))
      return true;
  }
  return false;
}

bool TWorkerThreadPool::ContainsWorkItem(int64_t pTag)
{
  if (fWorkerItemsQueue.ContainsTaggedWorkItem(pTag))
    return true;
  std::lock_guard lGuard(fLock);
  for (const Ref<TQivThread>& lThread : fThreads) {
    Ref<IWorkItem> lItem = static_cast<TWorkerThread*>(lThread.get())->CurrentWorkItem();
    if (lItem && lItem->GetTag() == pTag)
      return true;
  }
  return false;
}

int TWorkerThreadPool::ActiveThreadCount()
{
  std::lock_guard lGuard(fLock);
  return static_cast<int>(std::count_if(fThreads.begin(), fThreads.end(), [](const Ref<TQivThread>& lThread) {
    return static_cast<bool>(static_cast<TWorkerThread*>(lThread.get())->CurrentWorkItem());
  }));
}

bool TWorkerThreadPool::WorkItemsActive()
{
  if (WorkItemsCount() <= 0)
    return false;
  if (Count() == 0)
    throw EInvalidOperation(ClassName() + QStringLiteral(" should have worker threads in case it has worker items."));
  return true;
}

void TWorkerThreadPool::SetMaxRunningThreads(int pValue)
{
  if (MinWorkerThreads() > pValue)
    fMinWorkerThreads.store(std::max(1, pValue - 1));
  TCustomThreadPool::SetMaxRunningThreads(pValue);
}

void TWorkerThreadPool::SetMinWorkerThreads(int pValue)
{
  fMinWorkerThreads.store(pValue);
  if (pValue > MaxRunningThreads())
    SetMaxRunningThreads(pValue);
  GrowIfNeeded();
}

void TWorkerThreadPool::SetMaxCpuUsage(int pValue)
{
  fMaxCpuUsage.store(std::clamp(pValue, 0, 100));
}

void TWorkerThreadPool::SetCpuUsageSource(TCpuUsageSource pSource)
{
  std::lock_guard lGuard(fLock);
  fCpuUsageSource = std::move(pSource);
}

void TWorkerThreadPool::SetOnAllWorkItemsDone(TAllWorkItemsFinished pValue)
{
  fOnAllWorkItemsDone = std::move(pValue);
}

void TWorkerThreadPool::SetOnNewThread(TNewThreadEvent pValue)
{
  fOnNewThread = std::move(pValue);
}
