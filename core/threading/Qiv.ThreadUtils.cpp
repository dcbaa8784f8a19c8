#include "core/threading/Qiv.ThreadUtils.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/threading/Qiv.SysUtils.h"
#include "core/threading/ThreadPool.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QtDebug>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

// Spins before a blocked thread goes to sleep; short enough that a lock held for long
// costs no CPU worth mentioning.
constexpr int cSpinLimit = 100;

} // namespace

bool TSlimReaderWriterLock::SleepWhile(uint32_t pState) noexcept
{
  const uint32_t lMarked = pState | cWaiters;
  if (lMarked != pState && !FLock.compare_exchange_strong(pState, lMarked, std::memory_order_relaxed))
    return false;
  FLock.wait(lMarked, std::memory_order_relaxed);
  return true;
}

void TSlimReaderWriterLock::BeginReadSlow() noexcept
{
  int lSpins = 0;
  for (;;) {
    uint32_t lState = FLock.load(std::memory_order_relaxed);
    if ((lState & cWriterBits) == 0) {
      if (FLock.compare_exchange_weak(lState, lState + 1, std::memory_order_acquire, std::memory_order_relaxed))
        return;
      continue;
    }
    if (lSpins < cSpinLimit) {
      ++lSpins;
      CpuRelax();
      continue;
    }
    SleepWhile(lState);
  }
}

void TSlimReaderWriterLock::BeginWriteSlow() noexcept
{
  int lSpins = 0;
  for (;;) {
    uint32_t lState = FLock.load(std::memory_order_relaxed);
    if ((lState & (cWriter | cReaderMask)) == 0) {
      // Taking the lock clears our waiting mark; other waiting writers set it again when
      // they wake. The sleepers mark stays, so that EndWrite wakes them.
      const uint32_t lTaken = (lState & ~cWriterWaiting) | cWriter;
      if (FLock.compare_exchange_weak(lState, lTaken, std::memory_order_acquire, std::memory_order_relaxed))
        return;
      continue;
    }
    if ((lState & cWriterWaiting) == 0) {
      // Hold back new readers while the present ones finish.
      FLock.compare_exchange_weak(lState, lState | cWriterWaiting, std::memory_order_relaxed);
      continue;
    }
    if (lSpins < cSpinLimit) {
      ++lSpins;
      CpuRelax();
      continue;
    }
    SleepWhile(lState);
  }
}

void TSlimReaderWriterLock::WakeWaiters() noexcept
{
  // The last reader left while others sleep (a writer waits for zero readers). Clear the
  // mark first: whoever still has to sleep after waking marks the word again.
  FLock.fetch_and(~cWaiters, std::memory_order_relaxed);
  FLock.notify_all();
}

bool TSlimReaderWriterLock::TryBeginRead() noexcept
{
  uint32_t lState = FLock.load(std::memory_order_relaxed);
  while ((lState & cWriterBits) == 0) {
    // A failed exchange means another reader came or went: try again.
    if (FLock.compare_exchange_weak(lState, lState + 1, std::memory_order_acquire, std::memory_order_relaxed))
      return true;
  }
  return false;
}

bool TSlimReaderWriterLock::TryBeginWrite() noexcept
{
  uint32_t lState = FLock.load(std::memory_order_relaxed);
  while ((lState & (cWriter | cReaderMask)) == 0) {
    const uint32_t lTaken = (lState & ~cWriterWaiting) | cWriter;
    if (FLock.compare_exchange_weak(lState, lTaken, std::memory_order_acquire, std::memory_order_relaxed))
      return true;
  }
  return false;
}

void TThreadSafeString::Assign(const QString& pValue)
{
  // Copy outside the lock: only the pointer swap happens under it, and the old value is
  // released after the lock is gone.
  QString lValue = pValue;
  {
    TWriteLockGuard lGuard(fLock);
    fValue.swap(lValue);
  }
}

TThreadSafeString::operator QString() const
{
  TReadLockGuard lGuard(fLock);
  return fValue;
}

// ---- thread routines ------------------------------------------------------------------------

uint32_t ThreadPriorityToPriorityClass(TThreadPriority pPriority)
{
  switch (pPriority) {
  case tpIdle: return 0x40;
  case tpLowest:
  case tpLower: return 0x4000;
  case tpNormal: return 0x20;
  case tpHigher: return 0x8000;
  case tpHighest: return 0x80;
  case tpTimeCritical: return 0x100;
  }
  throw EUnknownEnumException::CreateForValue(pPriority);
}

QString ThreadPriorityToString(TThreadPriority pPriority)
{
  switch (pPriority) {
  case tpIdle: return ResStr("Idle");
  case tpLowest: return ResStr("Low");
  case tpLower: return ResStr("Below normal");
  case tpNormal: return ResStr("Normal");
  case tpHigher: return ResStr("Above normal");
  case tpHighest: return ResStr("High");
  case tpTimeCritical: return ResStr("Realtime");
  }
  return {};
}

int ThreadPriorityToNice(TThreadPriority pPriority) noexcept
{
  static constexpr int cNice[] = {19, 15, 10, 0, -5, -10, -15};
  const int lIndex = static_cast<int>(pPriority);
  return lIndex >= 0 && lIndex < 7 ? cNice[lIndex] : 0;
}

bool ApplyThreadPriority(int pThreadId, TThreadPriority pPriority) noexcept
{
  const int lTid = pThreadId != 0 ? pThreadId : static_cast<int>(syscall(SYS_gettid));
  sched_param lParam{};
  // SCHED_IDLE for the idle priority; back to the normal policy for the others.
  sched_setscheduler(lTid, pPriority == tpIdle ? SCHED_IDLE : SCHED_OTHER, &lParam);
  return setpriority(PRIO_PROCESS, static_cast<id_t>(lTid), ThreadPriorityToNice(pPriority)) == 0;
}

namespace {
std::atomic<bool> gApplicationTerminated{false};

// A condition and its lock, signalled by threads that may still run while the process
// exits (a detached pool thread ending its last item): the events below are made once and
// never destroyed, so that such a signal never meets a destroyed condition.
struct TSignalledEvent
{
  std::mutex Lock;
  std::condition_variable Changed;
};

// The wake-up of SleepUnlessTerminated: notified when the application or any TQivThread
// is told to terminate.
TSignalledEvent& TerminationEvent() noexcept
{
  static TSignalledEvent* const sEvent = new TSignalledEvent();
  return *sEvent;
}
} // namespace

void SignalTermination() noexcept
{
  TSignalledEvent& lEvent = TerminationEvent();
  {
    // Orders the notify after a sleeper's look at its flags under the lock.
    std::lock_guard lGuard(lEvent.Lock);
  }
  lEvent.Changed.notify_all();
}

void SetApplicationTerminated(bool pValue) noexcept
{
  gApplicationTerminated.store(pValue, std::memory_order_release);
  if (pValue)
    SignalTermination();
}

bool IsApplicationTerminated() noexcept
{
  return gApplicationTerminated.load(std::memory_order_acquire);
}

bool IsCurrentThreadTerminated() noexcept
{
  if (IsMainThread())
    return IsApplicationTerminated() || QCoreApplication::closingDown();
  TQivThread* lThread = TQivThread::CurrentThread();
  return lThread && lThread->Terminated();
}

void SleepUnlessTerminated(int32_t pMilliseconds)
{
  const auto lEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(pMilliseconds, 0));
  TSignalledEvent& lEvent = TerminationEvent();
  std::unique_lock lLock(lEvent.Lock);
  lEvent.Changed.wait_until(lLock, lEnd, [] { return IsCurrentThreadTerminated() || IsApplicationTerminated(); });
}

bool SleepUnlessTerminated(int32_t pMilliseconds, const std::function<bool()>& pDone)
{
  const auto lEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(pMilliseconds, 0));
  TSignalledEvent& lEvent = TerminationEvent();
  std::unique_lock lLock(lEvent.Lock);
  bool lDone = false;
  lEvent.Changed.wait_until(lLock, lEnd, [&] {
    lDone = pDone && pDone();
    return lDone || IsCurrentThreadTerminated() || IsApplicationTerminated();
  });
  return lDone;
}

void TerminateThreadAndWait(Ref<TQivThread>& pThread, uint32_t pTimeOut)
{
  if (!pThread)
    return;
  pThread->Terminate();
  if (!IsMainThread()) {
    pThread->WaitForFinished(pTimeOut);
  } else {
    // The thread's end and every procedure handed to the main thread end a wait; the
    // queue runs after each.
    TMainThreadWait lWait;
    const auto lEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(pTimeOut);
    while (pThread && !pThread->Finished() && std::chrono::steady_clock::now() < lEnd) {
      lWait.Wait(lEnd);
      ProcessMainThreadQueue();
    }
  }
  if (!pThread || pThread->Finished()) {
    pThread.Reset();
    return;
  }
  qWarning("Thread %s (id %d) did not end within %u ms; abandoned.", qUtf8Printable(pThread->ClassName()),
           pThread->ThreadID(), pTimeOut);
  pThread.Reset();
}

// ---- threads of their own --------------------------------------------------------------------

namespace {

// The threads of RunOnThreadOfItsOwn still running. Made once and never destroyed: a thread
// that hangs past the application's end still counts itself out when it returns.
struct TOwnThreads : TSignalledEvent
{
  int Running = 0;            // guarded by Lock
  bool EndRegistered = false; // guarded by Lock: the application's end waits for them
};

TOwnThreads& OwnThreads() noexcept
{
  static TOwnThreads* const sThreads = new TOwnThreads();
  return *sThreads;
}

void WaitForOwnThreadsAtEnd()
{
  {
    std::lock_guard lGuard(OwnThreads().Lock);
    OwnThreads().EndRegistered = false; // Qt forgets its routines once it has run them
  }
  if (!WaitForThreadsOfTheirOwn(cOwnThreadsEndWaitMs))
    qWarning("A thread of its own still runs at the application's end; it ends with the process.");
}

void WaitForOwnThreadsAtExit()
{
  (void)WaitForThreadsOfTheirOwn(cOwnThreadsEndWaitMs);
}

} // namespace

void RunOnThreadOfItsOwn(std::function<void()> pWork)
{
  TOwnThreads& lThreads = OwnThreads();
  static const bool sAtExit = (std::atexit(&WaitForOwnThreadsAtExit), true);
  (void)sAtExit;
  {
    std::lock_guard lGuard(lThreads.Lock);
    ++lThreads.Running;
    if (!lThreads.EndRegistered && QCoreApplication::instance()) {
      lThreads.EndRegistered = true;
      qAddPostRoutine(&WaitForOwnThreadsAtEnd);
    }
  }
  try {
    std::thread([pWork = std::move(pWork)]() mutable {
      try {
        pWork();
      } catch (...) {
        HandleBackgroundException(nullptr, std::current_exception());
      }
      pWork = nullptr; // what it holds goes while the thread still counts
      TOwnThreads& lThreads = OwnThreads();
      {
        std::lock_guard lGuard(lThreads.Lock);
        --lThreads.Running;
      }
      lThreads.Changed.notify_all();
    }).detach();
  } catch (...) {
    std::lock_guard lGuard(lThreads.Lock);
    --lThreads.Running;
    throw;
  }
}

bool WaitForThreadsOfTheirOwn(int pTimeOutMs)
{
  TOwnThreads& lThreads = OwnThreads();
  std::unique_lock lLock(lThreads.Lock);
  return lThreads.Changed.wait_for(lLock, std::chrono::milliseconds(std::max(pTimeOutMs, 0)),
                                   [&lThreads] { return lThreads.Running == 0; });
}

// ---- main-thread queue and exception hand-over ----------------------------------------------

namespace {

// The procedures handed to the main thread, in order. The posted Qt event only says "run
// the queue" and is never read; the procedures pass through this mutex, so every hand-over
// is ordered for the memory model (and for ThreadSanitizer, which cannot see into Qt).
class TMainThreadQueue : public QObject
{
public:
  void Enqueue(std::function<void()> pProcedure)
  {
    // Posted under the lock: Drain takes it, which orders the event's allocation before
    // Qt frees it on the main thread. An application event filter sees the event before
    // Drain runs: filters look at the receiver (a QObject, no widget) before the event.
    std::lock_guard lGuard(fLock);
    const bool lWasEmpty = fProcedures.empty();
    fProcedures.push_back(std::move(pProcedure));
    if (lWasEmpty)
      // Posted as a meta call, so that every wait that runs queued calls runs these too.
      QCoreApplication::postEvent(this, new QEvent(QEvent::MetaCall));
  }

protected:
  // Every event this object receives means "run the queue".
  bool event(QEvent* /*pEvent*/) override
  {
    if (!IsMainThread())
      return true; // the thread-change event of its creation
    // The object may have been made on another thread: this pairs with its publication.
    (void)gPublishedQueue.load(std::memory_order_acquire);
    Drain();
    return true;
  }

public:
  static inline std::atomic<TMainThreadQueue*> gPublishedQueue{nullptr};

private:
private:
  void Drain()
  {
    std::deque<std::function<void()>> lProcedures;
    {
      std::lock_guard lGuard(fLock);
      lProcedures.swap(fProcedures);
    }
    for (std::function<void()>& lProcedure : lProcedures) {
      try {
        lProcedure();
      } catch (...) {
        HandleBackgroundException(nullptr, std::current_exception());
      }
    }
  }

  std::mutex fLock;
  std::deque<std::function<void()>> fProcedures; // guarded by fLock
};

// Created on first use and moved to the main thread; lives for the rest of the process.
TMainThreadQueue* MainThreadQueue(QCoreApplication* pApp)
{
  static TMainThreadQueue* sQueue = [pApp] {
    auto* lQueue = new TMainThreadQueue;
    lQueue->moveToThread(pApp->thread());
    TMainThreadQueue::gPublishedQueue.store(lQueue, std::memory_order_release);
    return lQueue;
  }();
  return sQueue;
}

} // namespace

void PrepareMainThreadQueue()
{
  if (QCoreApplication* lApp = QCoreApplication::instance(); lApp && IsMainThread())
    (void)MainThreadQueue(lApp);
}

void QueueOnMainThread(std::function<void()> pProcedure)
{
  QCoreApplication* lApp = QCoreApplication::instance();
  if (!lApp)
    return;
  MainThreadQueue(lApp)->Enqueue(std::move(pProcedure));
  SignalMainThreadWait();
}

namespace {

// The events of TMainThreadWait: a count, and the threads waiting for it to move.
struct TMainThreadWaitState : TSignalledEvent
{
  std::atomic<uint64_t> Events{0};
  // The ends of work items only the waits for each end look at.
  std::atomic<uint64_t> ItemEnds{0};
  // The waits, in the low half; those that wake for each work item's end, in the high half.
  std::atomic<uint64_t> Waiters{0};
};

constexpr uint64_t cEachEndWaiter = uint64_t(1) << 32;
constexpr uint64_t cAnyWaiters = cEachEndWaiter - 1;

TMainThreadWaitState& MainThreadWaitState() noexcept
{
  static TMainThreadWaitState* const sState = new TMainThreadWaitState();
  return *sState;
}

uint64_t WaiterCount(TWorkItemEnds pEnds) noexcept
{
  return 1 + (pEnds == TWorkItemEnds::Each ? cEachEndWaiter : 0);
}

// Sequentially consistent with the waiter's registration: either a signal sees the waiter,
// or the waiter was registered after the event and looks at its condition later.
bool MainThreadWaited() noexcept
{
  return (MainThreadWaitState().Waiters.load(std::memory_order_seq_cst) & cAnyWaiters) != 0;
}

bool MainThreadWaitsForEachItemEnd() noexcept
{
  return MainThreadWaitState().Waiters.load(std::memory_order_seq_cst) >= cEachEndWaiter;
}

// Counts one more event in pCount and wakes the waits.
void Announce(std::atomic<uint64_t> TMainThreadWaitState::*pCount) noexcept
{
  TMainThreadWaitState& lState = MainThreadWaitState();
  {
    std::lock_guard lGuard(lState.Lock);
    (lState.*pCount).fetch_add(1, std::memory_order_relaxed);
  }
  lState.Changed.notify_all();
}

bool IsNonInterruptible(IInterface* pItem) noexcept
{
  return pItem && Supports<INonInterruptable>(pItem);
}

} // namespace

void SignalMainThreadWait() noexcept
{
  if (MainThreadWaited())
    Announce(&TMainThreadWaitState::Events);
}

void SignalWorkItemEnd(IInterface* pItem) noexcept
{
  if (!MainThreadWaited())
    return;
  if (IsNonInterruptible(pItem))
    Announce(&TMainThreadWaitState::Events);
  else if (MainThreadWaitsForEachItemEnd())
    Announce(&TMainThreadWaitState::ItemEnds);
}

void SignalWorkItemLeft(IInterface* pItem) noexcept
{
  if (MainThreadWaited() && IsNonInterruptible(pItem))
    Announce(&TMainThreadWaitState::Events);
}

TMainThreadWait::TMainThreadWait(TWorkItemEnds pEnds) noexcept
    : fEnds(pEnds)
{
  TMainThreadWaitState& lState = MainThreadWaitState();
  lState.Waiters.fetch_add(WaiterCount(fEnds), std::memory_order_seq_cst);
  std::lock_guard lGuard(lState.Lock);
  fSeen = SeenNow();
}

// The events this wait looks at so far (called under the state's lock).
uint64_t TMainThreadWait::SeenNow() const noexcept
{
  const TMainThreadWaitState& lState = MainThreadWaitState();
  const uint64_t lEvents = lState.Events.load(std::memory_order_relaxed);
  return fEnds == TWorkItemEnds::Each ? lEvents + lState.ItemEnds.load(std::memory_order_relaxed) : lEvents;
}

TMainThreadWait::~TMainThreadWait()
{
  MainThreadWaitState().Waiters.fetch_sub(WaiterCount(fEnds), std::memory_order_relaxed);
}

bool TMainThreadWait::Wait(std::chrono::steady_clock::time_point pDeadline)
{
  TMainThreadWaitState& lState = MainThreadWaitState();
  std::unique_lock lLock(lState.Lock);
  const bool lEvent = lState.Changed.wait_until(lLock, pDeadline, [this] { return SeenNow() != fSeen; });
  fSeen = SeenNow();
  return lEvent;
}

void ProcessMainThreadQueue()
{
  if (IsMainThread() && QCoreApplication::instance())
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

namespace {

std::mutex gExceptionHandlerLock;
TBackgroundExceptionHandler gExceptionHandler; // guarded by gExceptionHandlerLock

void DefaultBackgroundExceptionHandler(TObject* Sender, const std::exception_ptr& pException)
{
  const QString lSender = Sender ? Sender->ClassName() : QStringLiteral("(none)");
  qWarning("Exception in background work (%s): %s", qUtf8Printable(lSender),
           qUtf8Printable(ExceptionMessageOf(pException)));
}

} // namespace

void SetBackgroundExceptionHandler(TBackgroundExceptionHandler pHandler)
{
  std::lock_guard lGuard(gExceptionHandlerLock);
  gExceptionHandler = std::move(pHandler);
}

void HandleBackgroundException(TObject* Sender, std::exception_ptr pException) noexcept
{
  try {
    TBackgroundExceptionHandler lHandler;
    {
      std::lock_guard lGuard(gExceptionHandlerLock);
      lHandler = gExceptionHandler;
    }
    if (lHandler)
      lHandler(Sender, pException);
    else
      DefaultBackgroundExceptionHandler(Sender, pException);
  } catch (...) {
    qWarning("The handler of background exceptions raised an exception.");
  }
}

QString ExceptionMessageOf(const std::exception_ptr& pException)
{
  if (!pException)
    return {};
  try {
    std::rethrow_exception(pException);
  } catch (const Exception& lError) {
    return lError.ClassName() + QStringLiteral(": ") + lError.Message();
  } catch (const std::exception& lError) {
    return QString::fromUtf8(lError.what());
  } catch (...) {
    return QStringLiteral("unknown exception");
  }
}
