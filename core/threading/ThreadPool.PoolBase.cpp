#include "core/threading/ThreadPool.h"

#include "core/system/Qiv.SysUtils.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QtDebug>

#include <algorithm>
#include <chrono>

namespace {

// How long a wait on the main thread blocks before it serves the main thread's queue again.
constexpr int cPumpInterval = 10;

void SleepMs(int pMilliseconds)
{
  std::this_thread::sleep_for(std::chrono::milliseconds(pMilliseconds));
}

} // namespace

// ---- TCustomThreadPool -------------------------------------------------------------------

TCustomThreadPool::TCustomThreadPool()
  : FMaxRunningThreads(DefaultMaxRunningThreads())
{
}

TCustomThreadPool::~TCustomThreadPool()
{
  ShutDown();
}

void TCustomThreadPool::ShutDown()
{
  fClosing.store(true, std::memory_order_release);
  SetFreeOnLastThreadTermination(false);
  TerminateAllThreads(true); // virtual: the override of the class whose destructor runs
  MarkDestroying();
  WaitForEndingThreads();
  JoinFinishedThreads();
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
  static const int sCount = ProcessorCountFrom(qgetenv("NUMBER_OF_PROCESSORS"),
                                               std::max(1, static_cast<int>(std::thread::hardware_concurrency())));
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
    if (FreeOnLastThreadTermination())
      delete this;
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
    SleepMs(20);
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
  SleepMs(1);
  ProcessMainThreadQueue();
}

void TCustomThreadPool::StopThread(const Ref<TQivThread>& pThread)
{
  if (pThread->Status() == TTaskStatus::Completed)
    ProcessMainThreadQueue();
  pThread->Terminate();
  if (pThread->Suspended())
    pThread->Start();
  const uint64_t lStart = TSystem::TickCount();
  while (ThreadExists(pThread.get())) {
    if (TSystem::IsTimeElapsed(lStart, MaxTimeUntilHardTerminate())) {
      AbandonThread(pThread);
      return;
    }
    SleepMs(10);
    ProcessMainThreadQueue();
  }
}

QString TCustomThreadPool::AbandonMessage(TQivThread* pThread)
{
  return QStringLiteral("Thread %1 did not end in time and was abandoned. Thread ID: %2")
    .arg(pThread->ClassName())
    .arg(pThread->ThreadID());
}

void TCustomThreadPool::AbandonThread(const Ref<TQivThread>& pThread)
{
  // The thread may hold its pool lock while it waits for the main thread: keep the main
  // thread's queue moving until the lock is ours. (A timed lock would wait without the
  // polling, but ThreadSanitizer of GCC 12 does not see the timed acquisition and then
  // reports every unlock.)
  while (!pThread->fPoolLock.try_lock()) {
    SleepMs(1);
    ProcessMainThreadQueue();
  }
  const bool lStillOurs = pThread->fThreadPool.load() == this && !pThread->Finished() && ThreadExists(pThread.get());
  if (lStillOurs) {
    qWarning("%s", qUtf8Printable(AbandonMessage(pThread.get())));
    pThread->fThreadPool.store(nullptr, std::memory_order_release); // never touches this pool again
  }
  pThread->fPoolLock.unlock();
  if (!lStillOurs)
    return;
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
  fThreadsEnding.fetch_add(1, std::memory_order_acq_rel);
  if (OnThreadTerminated) {
    const TNotifyEvent lHandler = OnThreadTerminated;
    QCoreApplication* lApp = QCoreApplication::instance();
    if (IsMainThread() || !lApp)
      lHandler(pThread);
    else
      QMetaObject::invokeMethod(lApp, [lHandler, pThread] { lHandler(pThread); }, Qt::BlockingQueuedConnection);
  }
  ThreadFinished(pThread);
  const bool lFree = fFreeAfterLastThread.exchange(false, std::memory_order_acq_rel);
  {
    // Notified under the lock: once a waiter sees the count drop, this thread no longer
    // touches the pool (the waiter may destroy it right away).
    std::lock_guard lGuard(fEndingLock);
    fThreadsEnding.fetch_sub(1, std::memory_order_acq_rel);
    fEndingCondition.notify_all();
  }
  if (lFree)
    delete this;
}

void TCustomThreadPool::WaitForEndingThreads()
{
  std::unique_lock lLock(fEndingLock);
  while (!fEndingCondition.wait_for(lLock, std::chrono::milliseconds(cPumpInterval),
                                    [this] { return fThreadsEnding.load(std::memory_order_acquire) == 0; })) {
    // An ending thread may wait for the main thread's queue.
    lLock.unlock();
    ProcessMainThreadQueue();
    lLock.lock();
  }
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
  fClosing.store(true, std::memory_order_release);
  SetFreeOnLastThreadTermination(false);
  TThreadPool::TerminateAllThreads(true);
  WaitForEndingThreads();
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
