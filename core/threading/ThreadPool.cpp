/*
 * Runs threads that keep themselves alive while they run, and groups them in pools of two kinds:
 * one starts a thread object per job, the other feeds long-lived workers from a queue. An ending
 * thread reports to its pool from EndOfThread; the pool takes its OS handle, drops it from the
 * list and may start a successor. Shutdown asks the threads to end, waits until none still touches
 * the pool, and then joins the handles. Waits on that path serve the main thread's queue in short
 * steps, because an ending thread may be blocked on a handler that runs there.
 */
#include "core/threading/ThreadPool.h"

#include "core/threading/Qiv.SysUtils.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
#include <QtDebug>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <pthread.h>
#include <sys/syscall.h>
#include <system_error>
#include <unistd.h>

namespace {

// Set only while ThreadProc runs, so it stays null on the main thread and on threads that were not
// started through TQivThread.
thread_local TQivThread* tCurrentThread = nullptr;

// How long a wait on the main thread blocks before it serves the main thread's queue again.
constexpr int cPumpInterval = 10;

void SleepMs(int pMilliseconds)
{
  std::this_thread::sleep_for(std::chrono::milliseconds(pMilliseconds));
}

void SetCurrentThreadName(const QString& pName)
{
  // Linux takes at most 16 bytes including the terminating zero and rejects a longer name instead
  // of cutting it.
  pthread_setname_np(pthread_self(), pName.left(15).toUtf8().constData());
}

} // namespace

// ---- TQivThread --------------------------------------------------------------------------

TQivThread::TQivThread(Ref<ICancellationIndicator> pCancellationIndicator)
  : fCancellationIndicator(std::move(pCancellationIndicator))
{
}

TQivThread::~TQivThread()
{
  // The ending thread hands its handle to its pool or detaches it; only a thread that
  // never ran gets here with nothing to do.
  std::lock_guard lGuard(fHandleLock);
  if (fHandle.joinable())
    fHandle.detach();
}

TQivThread* TQivThread::CurrentThread() noexcept
{
  return tCurrentThread;
}

void TQivThread::Start()
{
  bool lExpected = false;
  // Only the first caller gets past this exchange, so a repeated Start does nothing.
  if (!fStarted.compare_exchange_strong(lExpected, true, std::memory_order_acq_rel))
    return;
  TTaskStatus lWaiting = TTaskStatus::WaitingToRun;
  // Changes the status only if it is still WaitingToRun: a thread paused before its start stays
  // Paused and is held at its first CheckTerminated.
  fStatus.compare_exchange_strong(lWaiting, TTaskStatus::Running, std::memory_order_acq_rel);
  // Held until fHandle is assigned. The new thread may reach its end before that, and the code
  // that moves or detaches the handle takes the same lock.
  std::lock_guard lGuard(fHandleLock);
  try {
    // The Ref passed along keeps the object alive until ThreadProc returns, even if the caller
    // drops its own reference at once.
    fHandle = std::thread(&TQivThread::ThreadProc, this, Ref<TQivThread>(this));
  } catch (...) {
    // No thread came into being, so the flag is reset and a later Start can try again.
    fStarted.store(false, std::memory_order_release);
    throw;
  }
}

void TQivThread::Terminate()
{
  // The flag is stored before the hook runs, so whatever TerminatedSet wakes or stops already
  // finds the thread terminated.
  fTerminated.store(true, std::memory_order_release);
  TerminatedSet();
}

bool TQivThread::WaitForFinished(uint32_t pTimeOut)
{
  std::unique_lock lLock(fFinishLock);
  // Returns false when the time runs out first. EndOfThread changes the flag under the same lock,
  // so its notification cannot fall between the check and the wait.
  return fFinishedCondition.wait_for(lLock, std::chrono::milliseconds(pTimeOut), [this] { return Finished(); });
}

bool TQivThread::CheckTerminated()
{
  // A pause takes effect only here: Execute has to call this regularly, and the thread then polls
  // every 100 ms until it is resumed or terminated.
  while (Paused() && !Terminated())
    SleepMs(100);
  return Terminated() || (fCancellationIndicator && fCancellationIndicator->IsCancellationRequested());
}

void TQivThread::SetPaused(bool pValue)
{
  TTaskStatus lStatus = Status();
  if (pValue) {
    // A failed exchange reloads lStatus, so the loop ends as soon as the thread has moved to
    // another state; a Completed or Canceled thread is never turned back into a Paused one.
    while ((lStatus == TTaskStatus::WaitingToRun || lStatus == TTaskStatus::Running) &&
           !fStatus.compare_exchange_weak(lStatus, TTaskStatus::Paused))
    {
    }
  } else {
    while (lStatus == TTaskStatus::Paused && !fStatus.compare_exchange_weak(lStatus, TTaskStatus::Running)) {
    }
  }
}

void TQivThread::SetBackgroundMode(bool pValue)
{
  if (fBackgroundMode.exchange(pValue) == pValue)
    return;
  // Like the Windows background mode, this changes the calling thread.
  ApplyThreadPriority(0, pValue ? tpIdle : tpNormal);
}

void TQivThread::SetPriority(TThreadPriority pValue)
{
  fPriority.store(pValue, std::memory_order_relaxed);
  // An ID of 0 means that the thread has not run yet; ThreadProc then applies the stored priority
  // itself.
  if (const int lTid = ThreadID(); lTid != 0 && !Finished())
    ApplyThreadPriority(lTid, pValue);
}

// Body of the OS thread. It publishes the thread's identity, applies the priority, and runs
// Execute and then EndOfThread whether or not Execute raised.
void TQivThread::ThreadProc(Ref<TQivThread> pSelf)
{
  tCurrentThread = this;
  fThreadID.store(static_cast<int>(syscall(SYS_gettid)), std::memory_order_release);
  if (Priority() != tpNormal)
    ApplyThreadPriority(0, Priority());
  try {
    Execute();
  } catch (...) {
    // An exception that left the thread function would end the process through std::terminate.
    HandleBackgroundException(this, std::current_exception());
  }
  // Runs while tCurrentThread is still set, so code called during termination can still find its
  // thread.
  EndOfThread();
  tCurrentThread = nullptr;
  // pSelf goes last: the object may die here, on its own thread.
}

void TQivThread::EndOfThread()
{
  // A Canceled status is kept, so that it can be told apart from a normal end.
  if (Status() != TTaskStatus::Canceled)
    SetStatus(TTaskStatus::Completed);
  try {
    DoTerminate();
  } catch (...) {
    HandleBackgroundException(this, std::current_exception());
  }
  {
    // Held for the whole report. AbandonThread clears fThreadPool under this lock, so the pool
    // pointer stays valid in here, or is already null and the thread cleans up alone.
    std::lock_guard lGuard(fPoolLock);
    if (TCustomThreadPool* lPool = fThreadPool.load(std::memory_order_acquire)) {
      // The pool takes the handle and joins it later; it may delete itself in here.
      lPool->HandleThreadTermination(this);
    } else {
      // Without a pool nobody joins the thread, and destroying a std::thread that is still
      // joinable ends the process.
      std::lock_guard lHandleGuard(fHandleLock);
      if (fHandle.joinable())
        fHandle.detach();
    }
  }
  {
    // Set last, so that WaitForFinished returns true only after DoTerminate and the report to the
    // pool are over.
    std::lock_guard lGuard(fFinishLock);
    fFinished.store(true, std::memory_order_release);
  }
  fFinishedCondition.notify_all();
}

// ---- TCOMThread --------------------------------------------------------------------------

TCOMThread::TCOMThread(std::function<void()> pExecute, Ref<IInterface> pComObjectToKeepAlive, bool pFreeThreaded,
                       bool /*pFreeOnTerminate: threads always free themselves*/)
  : fComObjectToKeepAlive(std::move(pComObjectToKeepAlive))
  , fFreeThreaded(pFreeThreaded)
  , fExecute(std::move(pExecute))
{
}

// The result may be ignored: the running thread holds a reference to itself.
Ref<TCOMThread> TCOMThread::Run(std::function<void()> pExecute, Ref<IInterface> pComObjectToKeepAlive,
                                bool pFreeThreaded)
{
  Ref<TCOMThread> lThread = Make<TCOMThread>(std::move(pExecute), std::move(pComObjectToKeepAlive), pFreeThreaded);
  lThread->Start();
  return lThread;
}

void TCOMThread::Execute()
{
  try {
    if (fExecute)
      fExecute();
  } catch (...) {
    HandleBackgroundException(this, std::current_exception());
  }
}

// ---- TCustomThreadPool -------------------------------------------------------------------

TCustomThreadPool::TCustomThreadPool()
  : FMaxRunningThreads(DefaultMaxRunningThreads())
{
}

TCustomThreadPool::~TCustomThreadPool()
{
  // Covers this class alone. In a base destructor virtual calls no longer reach the derived
  // overrides, so the derived destructors stop their threads themselves and this call then finds
  // an empty list.
  ShutDown();
}

void TCustomThreadPool::ShutDown()
{
  fClosing.store(true, std::memory_order_release);
  // Cleared first, because the last ending thread, or TerminateAllThreads on an empty pool, would
  // otherwise delete the pool a second time.
  SetFreeOnLastThreadTermination(false);
  TerminateAllThreads(true); // virtual: the override of the class whose destructor runs
  MarkDestroying();
  // An ending thread leaves the list before it has finished with the pool, so an empty list is not
  // enough to go on with the destruction.
  WaitForEndingThreads();
  JoinFinishedThreads();
}

void* TCustomThreadPool::QueryInterface(const TInterfaceQuery& pQuery) noexcept
{
  if (pQuery.Is<IInterface>())
    return static_cast<IInterface*>(this);
  return pQuery.Cast(this);
}

// A value that parses as a number wins over the platform count: " 8 " gives 8, while "abc" gives
// pPlatformCount.
int TCustomThreadPool::ProcessorCountFrom(const QByteArray& pEnvironmentValue, int pPlatformCount)
{
  bool lOk = false;
  const int lValue = pEnvironmentValue.trimmed().toInt(&lOk);
  return lOk ? lValue : pPlatformCount;
}

int TCustomThreadPool::ProcessorCount()
{
  // Evaluated once per process, so later changes of the environment have no effect. The standard
  // lets hardware_concurrency return 0 when the count is unknown, hence the lower bound of 1.
  static const int sCount = ProcessorCountFrom(qgetenv("NUMBER_OF_PROCESSORS"),
                                               std::max(1, static_cast<int>(std::thread::hardware_concurrency())));
  return sCount;
}

int TCustomThreadPool::DefaultMaxRunningThreads()
{
  return DefaultMaxRunningThreadsFor(ProcessorCount());
}

// Returns the thread's index in the list. The pool keeps a reference until the thread ends or is
// abandoned.
int TCustomThreadPool::Add(const Ref<TQivThread>& pThread)
{
  // Set before the thread runs, so nobody else can hold its pool lock yet.
  pThread->fThreadPool.store(this, std::memory_order_release);
  // GrowIfNeeded adds its workers with fLock already held, so this lock must allow its owner to
  // take it again.
  std::lock_guard lGuard(fLock);
  fThreads.push_back(pThread);
  fThreadCount.fetch_add(1, std::memory_order_acq_rel);
  try {
    // Comes after the insertion because Notify compares the size of the list, new thread included,
    // with the limit.
    Notify(pThread);
  } catch (...) {
    // The lock is still held, so the last entry is still the one added above.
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
  // Done before Start, which leaves a Paused status alone; the thread then waits at its first
  // CheckTerminated.
  if (GetPaused())
    pThread->SetPaused(true);
  // With a limit of 4 the fourth thread starts at once, while the fifth stays suspended until a
  // place becomes free or the limit rises.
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

// Asks the listed threads to end. With pForce it also waits until the list is empty, abandoning
// threads that take too long; without it, threads may still be running on return.
void TCustomThreadPool::TerminateAllThreads(bool pForce)
{
  // In an empty pool no ending thread is left to trigger the deletion, so it happens here.
  if (Count() == 0) {
    if (FreeOnLastThreadTermination())
      delete this;
    return;
  }
  // RemoveFromList clears this again when the last thread leaves, which makes the pool usable for
  // new threads.
  fTerminated.store(true, std::memory_order_release);
  {
    std::lock_guard lGuard(fLock);
    for (auto lIt = fThreads.rbegin(); lIt != fThreads.rend(); ++lIt) {
      (*lIt)->Terminate();
      // A suspended thread has to run to leave the list, since it reports from its own end.
      // Terminate comes first, so that it meets the flag at its first check.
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
        // Held only to pick the next thread: an ending thread needs this lock to remove itself, so
        // waiting for it under the lock would deadlock.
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

// Waits for one thread to leave the list and gives up on it after MaxTimeUntilHardTerminate. The
// caller must not hold fLock.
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
    // The thread may be blocked in the call that delivers OnThreadTerminated on the main thread;
    // without this step both would wait for each other.
    ProcessMainThreadQueue();
  }
}

QString TCustomThreadPool::AbandonMessage(TQivThread* pThread)
{
  return QStringLiteral("Thread %1 did not end in time and was abandoned. Thread ID: %2")
    .arg(pThread->ClassName())
    .arg(pThread->ThreadID());
}

// Gives up on a thread without killing it: the pool forgets it, and the thread later detaches
// itself in EndOfThread.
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
  // Checked again under the lock, because the thread may have ended between the timeout and this
  // point and has then been removed the regular way.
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
    // The abandoned thread will not report any more, so its removal, and the event for the last
    // thread, have to happen here.
    lEmpty = RemoveFromList(pThread.get());
  }
  if (lEmpty)
    DoAllThreadsTerminated();
}

// The caller must hold fLock. Returns true when the list is empty afterwards, and leaves the event
// for that to the caller, who raises it outside the lock.
bool TCustomThreadPool::RemoveFromList(TQivThread* pThread)
{
  std::erase_if(fThreads, [pThread](const auto& lThread) { return lThread == pThread; });
  fThreadCount.store(static_cast<int>(fThreads.size()), std::memory_order_release);
  // Comes after the erase, so that an override looking for a free place already sees the one just
  // given up.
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
  // Raised before the thread leaves the list, so the handler still finds it there. Away from the
  // main thread the call blocks until the handler has returned, which also keeps pThread alive for
  // it.
  if (OnThreadTerminated) {
    const TNotifyEvent lHandler = OnThreadTerminated;
    QCoreApplication* lApp = QCoreApplication::instance();
    if (IsMainThread() || !lApp)
      lHandler(pThread);
    else
      QMetaObject::invokeMethod(lApp, [lHandler, pThread] { lHandler(pThread); }, Qt::BlockingQueuedConnection);
  }
  ThreadFinished(pThread);
  // Read before the count below drops, because a waiter may destroy the pool right after. The
  // exchange lets a single thread take over the deletion.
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
      // Start may still be assigning the handle under this lock when a short thread already gets
      // here.
      std::lock_guard lHandleGuard(pThread->fHandleLock);
      if (pThread->fHandle.joinable())
        fFinishedHandles.push_back(std::move(pThread->fHandle));
    }
    lEmpty = RemoveFromList(pThread);
  }
  // Raised after fLock is released, so other threads can use the pool while the handler runs.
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
    // Swapping the list out under the lock gives each handle to exactly one caller, so none is
    // joined twice.
    lHandles.swap(fFinishedHandles);
  }
  // Outside the lock: an ending thread only releases its own object after handing over
  // its handle.
  for (std::thread& lHandle : lHandles) {
    // Joining the calling thread itself would throw, which can come up when a thread of the pool
    // gets here.
    if (lHandle.get_id() == std::this_thread::get_id())
      lHandle.detach();
    else
      lHandle.join();
  }
}

// The first pass counts started threads and terminates those beyond the limit; the second starts
// suspended ones up to it. From 4 down to 2 with four started, the first two stay and the others
// are asked to end. From 2 up to 4 with two started and three suspended, two more start and one
// keeps waiting.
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
  // Add also runs under this lock, so a thread added meanwhile is either in the list for the loop
  // below or sees the new value in Notify.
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
  // The threads have to end here, while the NotifyRemoved override of this class can still be
  // called; the base destructor joins what remains.
  TThreadPool::TerminateAllThreads(true);
  WaitForEndingThreads();
}

int TThreadPool::Add(const Ref<TQivThread>& Item)
{
  // The thread is marked before it starts, so it joins a terminating pool only to end at its first
  // check.
  if (Terminated())
    Item->Terminate();
  return TCustomThreadPool::Add(Item);
}

void TThreadPool::Notify(const Ref<TQivThread>& pThread)
{
  TCustomThreadPool::Notify(pThread);
}

// Reads the list without locking; NotifyRemoved calls it with fLock held. A Completed thread may
// still be listed but no longer takes up a place.
int TThreadPool::RunningCount()
{
  return static_cast<int>(std::count_if(fThreads.begin(), fThreads.end(), [](const Ref<TQivThread>& lThread) {
    return !lThread->Suspended() && lThread->Status() != TTaskStatus::Completed;
  }));
}

// Each removal starts at most one waiting thread, the one added longest ago.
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

// ---- TWorkItemsQueue ---------------------------------------------------------------------

int TWorkItemsQueue::Count()
{
  return fCount.load(std::memory_order_seq_cst);
}

void TWorkItemsQueue::Enqueue(const Ref<IWorkItem>& pItem, TPriority pPriority)
{
  // Set before the item is in the queue; afterwards a worker could already have it Running, and
  // this would overwrite that.
  pItem->SetStatus(TTaskStatus::WaitingToRun);
  std::lock_guard lGuard(fLock);
  if (pPriority == TPriority::Highest)
    fHighest.push_back(pItem);
  else
    fNormal.push_back(pItem);
  fCount.fetch_add(1, std::memory_order_seq_cst);
}

// Highest items come first and newest first, normal items oldest first. Normal items 1 and 2
// followed by Highest items 3 and 4 leave in the order 4, 3, 1, 2. Returns null when nothing is
// queued.
Ref<IWorkItem> TWorkItemsQueue::Dequeue()
{
  Ref<IWorkItem> lItem;
  // Spares idle workers the lock. An item queued at this very moment may be missed here, but
  // AddWorkItem signals after queueing.
  if (Count() == 0)
    return lItem;
  std::lock_guard lGuard(fLock);
  if (!fHighest.empty()) {
    lItem = std::move(fHighest.back());
    fHighest.pop_back();
  } else if (!fNormal.empty()) {
    lItem = std::move(fNormal.front());
    fNormal.pop_front();
  }
  if (lItem)
    fCount.fetch_sub(1, std::memory_order_release);
  return lItem;
}

// Hands the items over in the order in which Dequeue would have returned them; the caller has to
// cancel them and correct the pool's item count.
IWorkItems TWorkItemsQueue::Clear()
{
  IWorkItems lItems;
  std::lock_guard lGuard(fLock);
  lItems.reserve(fHighest.size() + fNormal.size());
  for (auto lIt = fHighest.rbegin(); lIt != fHighest.rend(); ++lIt)
    lItems.push_back(std::move(*lIt));
  for (Ref<IWorkItem>& lItem : fNormal)
    lItems.push_back(std::move(lItem));
  fHighest.clear();
  fNormal.clear();
  fCount.store(0, std::memory_order_release);
  return lItems;
}

bool TWorkItemsQueue::ContainsWorkItem(const TInterfaceQuery& pInterfaceID)
{
  auto lSupports = [&pInterfaceID](const Ref<IWorkItem>& lItem) { return lItem->QueryInterface(pInterfaceID) != nullptr; };
  std::lock_guard lGuard(fLock);
  return std::any_of(fHighest.begin(), fHighest.end(), lSupports) ||
         std::any_of(fNormal.begin(), fNormal.end(), lSupports);
}

bool TWorkItemsQueue::ContainsTaggedWorkItem(int64_t pTag)
{
  auto lHasTag = [pTag](const Ref<IWorkItem>& lItem) { return lItem->GetTag() == pTag; };
  std::lock_guard lGuard(fLock);
  return std::any_of(fHighest.begin(), fHighest.end(), lHasTag) || std::any_of(fNormal.begin(), fNormal.end(), lHasTag);
}

// ---- TWorkerThread -----------------------------------------------------------------------

TWorkerThread::TWorkerThread(TWorkerThreadPool* pPool)
{
  (void)pPool; // the pool sets itself when it adds the thread
}

// Returns a counted reference, so the item stays alive for the caller even if the worker moves on
// meanwhile.
Ref<IWorkItem> TWorkerThread::CurrentWorkItem()
{
  std::lock_guard lGuard(fWorkItemLock);
  return fWorkItem;
}

void TWorkerThread::SetWorkItem(Ref<IWorkItem> pWorkItem)
{
  std::lock_guard lGuard(fWorkItemLock);
  fWorkItem.Swap(pWorkItem);
  // the previous item is released after the lock
}

// Works on its own reference, so the item's Terminate runs without fWorkItemLock. True means that
// there was an item to ask, not that it has stopped.
bool TWorkerThread::TerminateCurrentWorkItem()
{
  Ref<IWorkItem> lItem = CurrentWorkItem();
  if (!lItem)
    return false;
  lItem->Terminate();
  return true;
}

void TWorkerThread::TerminatedSet()
{
  TerminateCurrentWorkItem();
}

void TWorkerThread::SetPaused(bool pValue)
{
  // The thread comes first; the current item then follows only between Running and Paused, so a
  // Canceled or Completed item keeps its status.
  TQivThread::SetPaused(pValue);
  if (Ref<IWorkItem> lItem = CurrentWorkItem()) {
    const TTaskStatus lStatus = lItem->GetStatus();
    if (pValue && lStatus == TTaskStatus::Running)
      lItem->SetStatus(TTaskStatus::Paused);
    else if (!pValue && lStatus == TTaskStatus::Paused)
      lItem->SetStatus(TTaskStatus::Running);
  }
}

// Main loop of a worker: fetch an item, publish it, run it, report it done. The pool is reached
// only through WithThreadPool, whose false result ends the loop.
void TWorkerThread::Execute()
{
  if (CheckTerminated()) {
    SetStatus(TTaskStatus::Completed);
    return;
  }
  bool lGlobal = false;
  WithThreadPool([this, &lGlobal](TCustomThreadPool& pPool) {
    auto& lPool = static_cast<TWorkerThreadPool&>(pPool);
    lGlobal = lPool.IsGlobalPool();
    if (lPool.GetPaused())
      SetPaused(true);
    lPool.DoThreadStarted(this);
  });
  SetCurrentThreadName(lGlobal ? QStringLiteral("QivGlobalWorker") : ClassName());
  while (!CheckTerminated()) {
    Ref<IWorkItem> lItem;
    if (!WithThreadPool([this, &lItem](TCustomThreadPool& pPool) {
          lItem = static_cast<TWorkerThreadPool&>(pPool).GetNextWorkItem(this);
        }))
      break; // abandoned
    // Null does not mean the end: the pool also returns it while the all-done event is being
    // delivered. The loop condition decides whether to go on.
    if (!lItem)
      continue;
    // Published before it runs, so that Terminate, SetPaused and the pool's searches can reach it.
    SetWorkItem(lItem);
    RunWorkItem(lItem);
    SetWorkItem(nullptr);
    // Both references are dropped before WorkItemDone, so the worker no longer keeps the item
    // alive when the all-done event is raised.
    lItem.Reset();
    if (!WithThreadPool([](TCustomThreadPool& pPool) { static_cast<TWorkerThreadPool&>(pPool).WorkItemDone(); }))
      break;
  }
  SetStatus(TTaskStatus::Completed);
}

void TWorkerThread::RunWorkItem(const Ref<IWorkItem>& pWorkItem)
{
  // The caller still reports such an item through WorkItemDone, so the pool's count stays right.
  if (pWorkItem->GetStatus() == TTaskStatus::Canceled)
    return; // dropped without DoWork and without completion
  pWorkItem->SetStatus(Paused() ? TTaskStatus::Paused : TTaskStatus::Running);
  try {
    pWorkItem->DoWork();
  } catch (...) {
    // Marks the failure before the check below, which would otherwise record the item as
    // Completed.
    pWorkItem->SetStatus(TTaskStatus::Canceled);
    HandleBackgroundException(this, std::current_exception());
  }
  if (pWorkItem->GetStatus() != TTaskStatus::Canceled)
    pWorkItem->SetStatus(TTaskStatus::Completed);
  try {
    // Also called for an item that raised or was canceled during DoWork; only one canceled before
    // its start is skipped.
    pWorkItem->Finished();
  } catch (...) {
    // A completion delivered on the worker that raised; the worker goes on.
    HandleBackgroundException(this, std::current_exception());
  }
}

// ---- TWorkerThreadPool -------------------------------------------------------------------

namespace {

// The process-wide CPU sampler.
struct TCpuSampler
{
  std::mutex Lock;
  uint64_t LastSample = 0;
  bool Sampled = false;
  QByteArray PreviousLine;
  // Holds -1 after a failed reading, which GetCPUUsage reports as 0.
  int Usage = 0;
};

TCpuSampler& CpuSampler()
{
  static auto* sSampler = new TCpuSampler; // never destroyed: workers may ask at exit
  return *sSampler;
}

QByteArray ReadProcStatCpuLine()
{
  QFile lFile(QStringLiteral("/proc/stat"));
  if (!lFile.open(QIODevice::ReadOnly))
    return {};
  // The first line of /proc/stat sums up all processors, so one line is enough.
  return lFile.readLine().trimmed();
}

// Total and idle (idle + iowait) jiffies of a "cpu" line; false when unreadable.
bool ParseCpuLine(const QByteArray& pLine, uint64_t& pTotal, uint64_t& pIdle)
{
  pTotal = 0;
  pIdle = 0;
  if (pLine.isEmpty())
    return true; // the zero sample before the first one
  const QList<QByteArray> lFields = pLine.simplified().split(' ');
  if (lFields.size() < 5 || !lFields[0].startsWith("cpu"))
    return false;
  // user nice system idle iowait irq softirq steal (guest times are included in user).
  for (qsizetype lIndex = 1; lIndex < lFields.size() && lIndex <= 8; ++lIndex) {
    bool lOk = false;
    const uint64_t lValue = lFields[lIndex].toULongLong(&lOk);
    if (!lOk)
      return false;
    pTotal += lValue;
    if (lIndex == 4 || lIndex == 5)
      pIdle += lValue;
  }
  return true;
}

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

// Busy share in percent between two samples, or -1 if one is unreadable. From "cpu 100 0 100 800
// 0" to "cpu 150 0 150 900 0" the total rises by 200 and idle by 100, which gives 50.
int TWorkerThreadPool::CpuUsageBetween(const QByteArray& pPreviousLine, const QByteArray& pCurrentLine)
{
  uint64_t lPreviousTotal, lPreviousIdle, lTotal, lIdle;
  if (!ParseCpuLine(pPreviousLine, lPreviousTotal, lPreviousIdle) || pCurrentLine.isEmpty() ||
      !ParseCpuLine(pCurrentLine, lTotal, lIdle))
    return -1;
  // No measurable time has passed. The answer 100 errs towards a busy machine, so MayGrow adds
  // nothing beyond the minimum on its account.
  if (lTotal <= lPreviousTotal)
    return 100;
  // The inner minimum keeps the unsigned subtraction from wrapping if the idle counter went
  // backwards.
  const double lIdleShare = static_cast<double>(lIdle - std::min(lIdle, lPreviousIdle)) /
                            static_cast<double>(lTotal - lPreviousTotal);
  return static_cast<int>(std::lround((1.0 - lIdleShare) * 100.0));
}

int TWorkerThreadPool::GetCPUUsage()
{
  TCpuSampler& lSampler = CpuSampler();
  std::lock_guard lGuard(lSampler.Lock);
  // The sample is shared by all pools and renewed at most about every 201 ms, so frequent calls
  // neither reread the file nor measure tiny intervals.
  if (!lSampler.Sampled || TSystem::IsTimeElapsed(lSampler.LastSample, 201)) {
    const QByteArray lLine = ReadProcStatCpuLine();
    lSampler.Usage = CpuUsageBetween(lSampler.PreviousLine, lLine);
    // After a failed read the old line stays, and the next sample covers the longer span.
    if (!lLine.isEmpty())
      lSampler.PreviousLine = lLine;
    lSampler.LastSample = TSystem::TickCount();
    lSampler.Sampled = true;
  }
  return std::max(0, lSampler.Usage);
}

TWorkerThreadPool::TWorkerThreadPool(bool aInitializeCOM)
  : fInitializeCOM(aInitializeCOM)
{
}

TWorkerThreadPool::~TWorkerThreadPool()
{
  // Has to run in this destructor, while the overrides for the queue and the workers can still be
  // called.
  ShutDown();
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
  // The Highest lane works as a stack, which is what gives the LIFO order.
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
  // Counted before it is queued: a worker could otherwise finish the item first and take the count
  // below its true value.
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
  // One signal serves the whole batch: busy workers look at the queue before they wait, and each
  // worker that takes an item checks for growth again.
  SignalNewWork(false);
  GrowIfNeeded();
}

void TWorkerThreadPool::SignalNewWork(bool pAll)
{
  {
    std::lock_guard lGuard(fEventLock);
    // Busy workers look at the queue before they wait: wake only those already waiting.
    if (fWaitingWorkers == 0 && !pAll)
      return;
    // Like an event that stays set, but one signal per waiting worker at most.
    fEventSignals = std::min(fEventSignals + 1, std::max(1, MaxRunningThreads()));
  }
  if (pAll)
    fEventCondition.notify_all();
  else
    fEventCondition.notify_one();
}

// With a minimum of 8 and a maximum of 16, queued work adds a worker to a pool of 5 without
// looking at the CPU, to one of 8 to 15 only below MaxCpuUsage, and to one of 16 not at all.
bool TWorkerThreadPool::MayGrow(int pThreadCount)
{
  if (pThreadCount >= MaxRunningThreads() || fWorkerItemsQueue.Count() == 0 || Terminated() || Closing())
    return false;
  if (pThreadCount < MinWorkerThreads())
    return true;
  const int lUsage = fCpuUsageSource ? fCpuUsageSource() : GetCPUUsage();
  return lUsage < MaxCpuUsage();
}

// Adds at most one worker per call. Above the minimum the checks are spaced by
// GrowthCheckInterval; up to the minimum every call may add one.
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
        // The system may refuse another thread. With workers present the pool carries on; with
        // none the queued work would never run, so the caller gets the error.
        if (lCount == 0)
          throw;
      }
    }
    // Stamped even if no worker was added, so a busy pool does not repeat the CPU check for each
    // item.
    fLastCheckAddNewWorkerThread.store(TSystem::TickCount(), std::memory_order_relaxed);
  }
  if (lReap)
    JoinFinishedThreads(); // ended workers: their OS threads are reaped here
}

// Blocks until there is an item, the worker is terminated or it has idled too long. The caller
// tells the null results apart with CheckTerminated.
Ref<IWorkItem> TWorkerThreadPool::GetNextWorkItem(TWorkerThread* pThread)
{
  if (pThread->CheckTerminated())
    return nullptr;
  if (fAllWorkItemsDoneEventCount.load(std::memory_order_acquire) > 0) {
    SleepMs(1); // no new item while the all-done event is delivered
    return nullptr;
  }
  Ref<IWorkItem> lItem = fWorkerItemsQueue.Dequeue();
  const uint64_t lStart = TSystem::TickCount();
  while (!lItem) {
    const uint64_t lIdle = TSystem::TickCount() - lStart;
    if (lIdle > MaxIdleTime()) {
      pThread->Terminate(); // idle too long: this worker ends
      return nullptr;
    }
    // Waits at most 500 ms, so the queue is looked at again even without a signal. With
    // MaxIdleTime at 1200 and 1000 ms idle the wait is 201 ms; the extra one carries it just past
    // the limit.
    const uint64_t lWait = std::min<uint64_t>(500, MaxIdleTime() - lIdle + 1);
    {
      std::unique_lock lLock(fEventLock);
      // Work queued before this point is seen here; work queued later signals us.
      if (fWorkerItemsQueue.Count() == 0) {
        ++fWaitingWorkers;
        fEventCondition.wait_for(lLock, std::chrono::milliseconds(lWait),
                                 [this, pThread] { return fEventSignals > 0 || pThread->Terminated(); });
        --fWaitingWorkers;
        // Uses up one signal whatever ended the wait, so that signals do not pile up beyond the
        // workers waiting for them.
        if (fEventSignals > 0)
          --fEventSignals;
      }
    }
    if (pThread->CheckTerminated())
      return nullptr;
    lItem = fWorkerItemsQueue.Dequeue();
  }
  // Checked as each item is taken, so a backlog can bring in more workers while this one is busy.
  GrowIfNeeded();
  return lItem;
}

void TWorkerThreadPool::WorkItemDone()
{
  // fetch_sub returns the old value, so only the caller that takes the count from 1 to 0 raises
  // the event.
  if (fWorkItemsCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    DoAllWorkItemsDone();
}

void TWorkerThreadPool::DoAllWorkItemsDone()
{
  if (!fOnAllWorkItemsDone)
    return;
  // The counter is also a gate: GetNextWorkItem hands out nothing while it is above zero, and a
  // second caller meanwhile skips the event.
  if (fAllWorkItemsDoneEventCount.fetch_add(1, std::memory_order_acq_rel) == 0) {
    try {
      fOnAllWorkItemsDone(Terminated() || fTerminatingThreads.load(std::memory_order_acquire) > 0);
    } catch (...) {
      HandleBackgroundException(this, std::current_exception());
    }
  }
  fAllWorkItemsDoneEventCount.fetch_sub(1, std::memory_order_acq_rel);
}

void TWorkerThreadPool::CancelItems(const IWorkItems& pItems)
{
  for (const Ref<IWorkItem>& lItem : pItems)
    lItem->SetStatus(TTaskStatus::Canceled);
}

// Cancels queued items and asks running ones to stop, without waiting for them. Returns the number
// of both together.
int TWorkerThreadPool::TerminateAllWorkItems()
{
  if (WorkItemsCount() == 0)
    return 0;
  // While this is set, AddWorkItem cancels new items instead of queueing them; lReset clears it on
  // every way out.
  fIsTerminatingAllWorkitems.store(true, std::memory_order_release);
  struct TFlagReset
  {
    std::atomic<bool>& Flag;
    ~TFlagReset() { Flag.store(false, std::memory_order_release); }
  } lReset{fIsTerminatingAllWorkitems};

  const IWorkItems lRemoved = fWorkerItemsQueue.Clear();
  CancelItems(lRemoved);
  int lResult = static_cast<int>(lRemoved.size());
  // Removed items never reach WorkItemDone, so they are subtracted here. With 5 counted, 3 of them
  // queued, the old value 5 differs from 3 and the running items are dealt with below; had it been
  // 3, nothing would be left to stop.
  if (lResult > 0 && fWorkItemsCount.fetch_sub(lResult, std::memory_order_acq_rel) == lResult) {
    DoAllWorkItemsDone();
    return lResult;
  }
  std::lock_guard lGuard(fLock);
  // The unchecked cast requires that this pool holds only TWorkerThread objects.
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
  struct TCountReset
  {
    std::atomic<int>& Count;
    ~TCountReset() { Count.fetch_sub(1, std::memory_order_acq_rel); }
  } lReset{fTerminatingThreads};
  // Flags the workers first without waiting, so that those whose items are stopped next do not
  // fetch new ones.
  TCustomThreadPool::TerminateAllThreads(false);
  TerminateAllWorkItems();
  // Wakes the idle workers, which would otherwise notice the termination only when their wait runs
  // out.
  SignalNewWork(true);
  TCustomThreadPool::TerminateAllThreads(pForce);
  if (pForce) {
    // Catches items queued since the first clearing.
    CancelItems(fWorkerItemsQueue.Clear());
    // Items of abandoned workers are never reported done, so the count is reset here, and the
    // event is raised if anything was left.
    if (fWorkItemsCount.exchange(0, std::memory_order_acq_rel) != 0)
      DoAllWorkItemsDone();
  }
  ProcessMainThreadQueue();
}

void TWorkerThreadPool::ThreadFinished(TQivThread* pThread)
{
  // The ending thread is still listed here, so a pool at its limit cannot grow yet; the check
  // after the removal sees the free place.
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

// Covers queued items as well as those the workers are running.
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
  // Keeps the minimum below a lowered maximum, but at least at 1: with a minimum of 8, a maximum
  // of 4 gives 3, and a maximum of 1 gives 1.
  if (MinWorkerThreads() > pValue)
    fMinWorkerThreads.store(std::max(1, pValue - 1));
  TCustomThreadPool::SetMaxRunningThreads(pValue);
}

void TWorkerThreadPool::SetMinWorkerThreads(int pValue)
{
  fMinWorkerThreads.store(pValue);
  // Raises the maximum instead of refusing: a minimum of 10 with a maximum of 4 ends as 10 and 10.
  // The minimum is stored first, so the call finds both equal and leaves it alone.
  if (pValue > MaxRunningThreads())
    SetMaxRunningThreads(pValue);
  GrowIfNeeded();
}

void TWorkerThreadPool::SetMaxCpuUsage(int pValue)
{
  // At 0 the pool never grows beyond its minimum, because no usage is below 0.
  fMaxCpuUsage.store(std::clamp(pValue, 0, 100));
}

void TWorkerThreadPool::SetCpuUsageSource(TCpuUsageSource pSource)
{
  // MayGrow reads the source while GrowIfNeeded holds this lock.
  std::lock_guard lGuard(fLock);
  fCpuUsageSource = std::move(pSource);
}

void TWorkerThreadPool::SetOnAllWorkItemsDone(TAllWorkItemsFinished pValue)
{
  // Workers read the handler without a lock, so it has to be set before work is queued.
  fOnAllWorkItemsDone = std::move(pValue);
}

void TWorkerThreadPool::SetOnNewThread(TNewThreadEvent pValue)
{
  fOnNewThread = std::move(pValue);
}

TWorkerThreadPool* TWorkerThreadPool::Instance()
{
  if (TWorkerThreadPool* lPool = gGlobalPool.load(std::memory_order_acquire))
    return lPool;
  std::lock_guard lGuard(gGlobalPoolLock);
  if (gGlobalPoolFinalized)
    throw EInvalidOperation(QStringLiteral("New workitems cannot be added to a threadpool that is destroying."));
  // Another thread may have made the pool while this one waited for the lock.
  if (TWorkerThreadPool* lPool = gGlobalPool.load(std::memory_order_acquire))
    return lPool;
  auto* lPool = new TWorkerThreadPool(true);
  lPool->fIsGlobalPool = true;
  const int lBase = std::max(ProcessorCount(), 4);
  // With 2 processors the base is 4, giving at most 16 and at least 8 workers; with 16 processors
  // it is 64 and 32.
  lPool->SetMaxRunningThreads(lBase * 4);
  lPool->SetMinWorkerThreads(lBase * 2);
  gGlobalPoolOwner.store(::getpid(), std::memory_order_release);
  // Published only after the limits and the owner are set, since the check at the top reads it
  // without a lock.
  gGlobalPool.store(lPool, std::memory_order_release);
  // A static initialiser runs once, so the exit handler is registered a single time.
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
  // Deleted outside the lock: destruction waits for the workers, and one of them may be calling
  // Instance, which needs that lock.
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
  // The maximum goes first, so that a larger configured minimum can still raise it: 4 and 6 end as
  // 6 and 6.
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

// Dropping the last reference destroys the pool, on the calling thread or, if that is one of the
// pool's own workers, on a helper thread.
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
    // Counted before the helper starts, so WaitForPendingDestructions cannot miss it.
    ++lPending.Count;
  }
  try {
    std::thread([this, &lPending] {
      // The count drops only after the pool is gone, so a waiter that sees 0 knows that the
      // destruction is complete.
      delete this;
      std::lock_guard lGuard(lPending.Lock);
      --lPending.Count;
      lPending.Condition.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    qWarning("A worker pool released by its own worker could not be destroyed.");
    std::lock_guard lGuard(lPending.Lock);
    // No helper exists to lower the count, and a waiter would otherwise block forever.
    --lPending.Count;
  }
}

void TWorkerThreadPoolRefCounted::WaitForPendingDestructions()
{
  TPendingDestructions& lPending = Pending();
  // In a forked child the helpers do not exist, so a count copied from the parent would never
  // reach 0.
  if (lPending.Owner != ::getpid())
    return;
  std::unique_lock lLock(lPending.Lock);
  lPending.Condition.wait(lLock, [&lPending] { return lPending.Count == 0; });
}
