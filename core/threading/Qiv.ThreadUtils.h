// The lowest layer of the program's own synchronisation: the pause of spin loops, the slim
// reader/writer lock that containers and model classes embed as their only lock, a string
// guarded by one, and the closure types used as handlers of multicast events; the thread
// routines (priorities, terminate-and-wait, terminable sleep), the hand-over to the main
// thread and the hook that receives exceptions escaping background work.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/base/Qiv.Exceptions.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>

// One round of a spin on a value another thread changes: tells the processor that this
// thread only waits (x86 "pause", ARM "yield"): the core's sibling thread gets its share
// and the loop ends without a pipeline flush. No system call; the thread keeps its
// processor.
inline void CpuRelax() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// A reader/writer lock in one 32-bit word, embedded by value in its owner.
// - All bits zero means unlocked: a zero-initialised owner has a ready lock; no set-up and
//   no clean-up call exist.
// - Any number of readers share it; a writer holds it alone.
// - Not reentrant: a thread that holds it (shared or exclusive) must not take it again,
//   and there is no upgrade from shared to exclusive. Never call out to other objects'
//   code while holding it.
// - Not fair, but a waiting writer holds back new readers, so a stream of readers cannot
//   keep a writer out forever.
// - Blocked threads spin briefly, then sleep on the word (futex through std::atomic::wait).
// Prefer TReadLockGuard / TWriteLockGuard, which release on every path.
class TSlimReaderWriterLock
{
public:
  constexpr TSlimReaderWriterLock() noexcept = default;
  TSlimReaderWriterLock(const TSlimReaderWriterLock&) = delete;
  TSlimReaderWriterLock& operator=(const TSlimReaderWriterLock&) = delete;

  void BeginRead() noexcept
  {
    uint32_t lState = FLock.load(std::memory_order_relaxed);
    if ((lState & cWriterBits) != 0 ||
        !FLock.compare_exchange_weak(lState, lState + 1, std::memory_order_acquire, std::memory_order_relaxed))
      BeginReadSlow();
  }
  void EndRead() noexcept
  {
    const uint32_t lPrevious = FLock.fetch_sub(1, std::memory_order_release);
    if ((lPrevious & cReaderMask) == 1 && (lPrevious & cWaiters) != 0)
      WakeWaiters();
  }
  void BeginWrite() noexcept
  {
    uint32_t lExpected = 0;
    if (!FLock.compare_exchange_strong(lExpected, cWriter, std::memory_order_acquire, std::memory_order_relaxed))
      BeginWriteSlow();
  }
  void EndWrite() noexcept
  {
    // While a writer holds the lock no reader is counted, so the word holds only flags.
    const uint32_t lPrevious = FLock.exchange(0, std::memory_order_release);
    if ((lPrevious & cWaiters) != 0)
      FLock.notify_all();
  }
  // Never block; false when the access could not be granted at once (for reads also while
  // a writer is waiting).
  bool TryBeginRead() noexcept;
  bool TryBeginWrite() noexcept;

private:
  // Bits 0..28 count readers; bit 29: threads sleep on the word; bit 30: a writer waits;
  // bit 31: a writer holds the lock.
  static constexpr uint32_t cReaderMask = 0x1FFFFFFFu;
  static constexpr uint32_t cWaiters = 0x20000000u;
  static constexpr uint32_t cWriterWaiting = 0x40000000u;
  static constexpr uint32_t cWriter = 0x80000000u;
  static constexpr uint32_t cWriterBits = cWriter | cWriterWaiting;

  void BeginReadSlow() noexcept;
  void BeginWriteSlow() noexcept;
  void WakeWaiters() noexcept;
  // Marks the word as having sleepers and sleeps while it still holds pState; false when
  // the word changed before that could be marked.
  bool SleepWhile(uint32_t pState) noexcept;

  std::atomic<uint32_t> FLock{0};
};

static_assert(sizeof(TSlimReaderWriterLock) <= sizeof(void*));

// Holds shared access for its lifetime.
class [[nodiscard]] TReadLockGuard
{
public:
  explicit TReadLockGuard(TSlimReaderWriterLock& pLock) noexcept
      : fLock(pLock)
  {
    fLock.BeginRead();
  }
  ~TReadLockGuard() { fLock.EndRead(); }
  TReadLockGuard(const TReadLockGuard&) = delete;
  TReadLockGuard& operator=(const TReadLockGuard&) = delete;

private:
  TSlimReaderWriterLock& fLock; // not owned
};

// Holds exclusive access for its lifetime.
class [[nodiscard]] TWriteLockGuard
{
public:
  explicit TWriteLockGuard(TSlimReaderWriterLock& pLock) noexcept
      : fLock(pLock)
  {
    fLock.BeginWrite();
  }
  ~TWriteLockGuard() { fLock.EndWrite(); }
  TWriteLockGuard(const TWriteLockGuard&) = delete;
  TWriteLockGuard& operator=(const TWriteLockGuard&) = delete;

private:
  TSlimReaderWriterLock& fLock; // not owned
};

// A string that any thread may assign and read; a reader never sees a half-written value.
// Empty until assigned. Copying reads the source under its lock and gives the copy its
// own lock.
class TThreadSafeString
{
public:
  TThreadSafeString() noexcept = default;
  TThreadSafeString(const TThreadSafeString& pOther)
      : fValue(pOther)
  {
  }
  TThreadSafeString& operator=(const TThreadSafeString& pOther)
  {
    if (this != &pOther)
      Assign(pOther);
    return *this;
  }

  void Assign(const QString& pValue);
  // A copy of the current value (QString copies share their data, so this is cheap).
  operator QString() const;

private:
  mutable TSlimReaderWriterLock fLock;
  QString fValue;
};

// Closure types for event handlers: TProcedureEvent<T> takes aParam, TProcedureEvent<T1, T2>
// takes Param1 and Param2.
namespace QivDetail {
template <class T1, class T2>
struct TProcedureEventOf
{
  using Type = std::function<void(T1 Param1, T2 Param2)>;
};
template <class T>
struct TProcedureEventOf<T, void>
{
  using Type = std::function<void(T aParam)>;
};
} // namespace QivDetail

template <class T1, class T2 = void>
using TProcedureEvent = typename QivDetail::TProcedureEventOf<T1, T2>::Type;

// ---- thread routines ----------------------------------------------------------------------

// The scheduling priorities of threads, in Windows order. On Linux they map to nice values
// (tpIdle to SCHED_IDLE); raising a priority needs privileges and silently fails without.
enum TThreadPriority : int { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };
QIV_ENUM_NAMES(TThreadPriority, "tpIdle", "tpLowest", "tpLower", "tpNormal", "tpHigher", "tpHighest", "tpTimeCritical");

class TQivThread;

// The Windows process priority class that corresponds to a thread priority: tpIdle $40,
// tpLowest and tpLower $4000, tpNormal $20, tpHigher $8000, tpHighest $80,
// tpTimeCritical $100. Raises EUnknownEnumException for any other value.
uint32_t ThreadPriorityToPriorityClass(TThreadPriority pPriority);
// The display text of a priority ("Idle" ... "Realtime"); empty for any other value.
QString ThreadPriorityToString(TThreadPriority pPriority);
// The nice value a priority stands for (tpIdle: 19; the thread also goes SCHED_IDLE).
int ThreadPriorityToNice(TThreadPriority pPriority) noexcept;
// Applies a priority to the thread with the kernel id pThreadId (0: the calling thread).
// Failures (missing privileges) are ignored; returns whether the kernel accepted it.
bool ApplyThreadPriority(int pThreadId, TThreadPriority pPriority) noexcept;

// Asks the thread in pThread to terminate and waits up to pTimeOut ms for it to end; on
// the main thread it runs the queued procedures whenever one is handed over meanwhile.
// Returns at once when pThread is empty. pThread is cleared when the thread ended (or
// when something else cleared it). A thread that does not end in time is not killed: it
// is logged and abandoned (pThread is cleared; the thread keeps running and frees itself
// when it ends). Call from the thread that owns the variable.
void TerminateThreadAndWait(Ref<TQivThread>& pThread, uint32_t pTimeOut);
// Sleeps up to pMilliseconds, woken when IsCurrentThreadTerminated() becomes true or the
// application is terminating (SetApplicationTerminated, TQivThread::Terminate). Returns at
// once when termination is already signalled.
void SleepUnlessTerminated(int32_t pMilliseconds);
// SleepUnlessTerminated that ends early, with true, once pDone answers true. pDone is asked
// at the start and at each wake-up: whoever makes it true announces that with
// SignalTermination (which only makes the sleepers look again). pDone must not block.
bool SleepUnlessTerminated(int32_t pMilliseconds, const std::function<bool()>& pDone);
// Wakes the threads in SleepUnlessTerminated so that they look at their flags (and their
// conditions) again; called by SetApplicationTerminated and TQivThread::Terminate. Any thread.
void SignalTermination() noexcept;
// On the main thread: the application's terminated flag (SetApplicationTerminated, or Qt
// shutting down). On a TQivThread: its Terminated flag. Any other thread: false.
bool IsCurrentThreadTerminated() noexcept;

// The process-wide "application terminated" flag, set by the composition root when the
// program begins to shut down (and by tests).
void SetApplicationTerminated(bool pValue) noexcept;
bool IsApplicationTerminated() noexcept;

// ---- threads of their own --------------------------------------------------------------------

// How long the application's end waits for threads of their own still running.
constexpr int cOwnThreadsEndWaitMs = 2000;

// Runs pWork on a thread of its own that nobody joins: for work that may hang in the kernel
// (the reading of a volume whose server is gone) and so must keep neither its caller nor a
// worker of a shared pool. The application object's end (or, without one, the process's
// exit) waits up to cOwnThreadsEndWaitMs for those still running, so that none of them meets
// the process's globals while they are destroyed; one still hanging then is left to end with
// the process. An exception of pWork goes to HandleBackgroundException. Any thread.
void RunOnThreadOfItsOwn(std::function<void()> pWork);
// Waits up to pTimeOutMs for the threads of RunOnThreadOfItsOwn still running; true when
// none is left. Any thread but one of those.
bool WaitForThreadsOfTheirOwn(int pTimeOutMs);

// ---- main-thread queue and exception hand-over ----------------------------------------------

// Hands pProcedure to the main thread's event loop (asynchronously; the caller never
// waits). Runs when the main thread processes its queued calls (event loop,
// TSystem::Delay, pool waits). Dropped when no QCoreApplication exists. Any thread.
void QueueOnMainThread(std::function<void()> pProcedure);
// Makes the queue of QueueOnMainThread on the main thread (called there once the
// application exists, before other threads hand procedures over). Made by another thread's
// first call instead, the queue object would be read unordered by application event
// filters on the main thread, which see its events before it runs them.
void PrepareMainThreadQueue();
// Runs the procedures queued to the main thread so far. Main thread only; no-op elsewhere.
void ProcessMainThreadQueue();

// Announces an event a thread waiting in TMainThreadWait may be waiting for: QueueOnMainThread
// does so for every procedure it hands over. Any thread; costs an atomic load while no
// thread waits.
void SignalMainThreadWait() noexcept;

// Which ends of queued work items end a TMainThreadWait: each one, or only those of
// non-interruptible items (a wait for the program's last work, which would otherwise wake
// for every row job of an export that runs meanwhile).
enum class TWorkItemEnds { Each, NonInterruptible };

// Announces the end of pItem, a queued work item: to the waits for each end, and to every
// wait when pItem is non-interruptible (asked only while a thread waits).
void SignalWorkItemEnd(IInterface* pItem) noexcept;
// Announces to every wait that pItem, when non-interruptible, has left its pool (a wait
// that asks the pool for such items then finds it gone).
void SignalWorkItemLeft(IInterface* pItem) noexcept;

// The wait of a thread (mostly the main thread) that pumps its queue between looks at a
// condition: Wait returns when an event was announced (SignalMainThreadWait, or the end of
// a work item as pEnds asks) since the object was made or since the last Wait, or when the
// deadline passes. Events announced while the object exists are never missed, so: make the
// object, then look at the condition and pump, then Wait. Processes no messages itself.
// One thread per object.
class TMainThreadWait
{
public:
  explicit TMainThreadWait(TWorkItemEnds pEnds = TWorkItemEnds::Each) noexcept;
  ~TMainThreadWait();
  TMainThreadWait(const TMainThreadWait&) = delete;
  TMainThreadWait& operator=(const TMainThreadWait&) = delete;

  // True when an event came before pDeadline.
  bool Wait(std::chrono::steady_clock::time_point pDeadline);

private:
  uint64_t SeenNow() const noexcept;

  uint64_t fSeen;
  const TWorkItemEnds fEnds;
};

// Receives exceptions that escaped background work (work items, threads, all-done
// handlers), with the object that ran it as sender (may be nullptr). The diagnostics layer
// installs the program's handler; the default writes a warning with the message.
// Called on the thread where the exception was caught; must not throw.
using TBackgroundExceptionHandler = std::function<void(TObject* Sender, std::exception_ptr pException)>;
// Installs pHandler for the whole process; an empty handler restores the default.
void SetBackgroundExceptionHandler(TBackgroundExceptionHandler pHandler);
void HandleBackgroundException(TObject* Sender, std::exception_ptr pException) noexcept;
// The message of an exception for logs ("Class: message" for the program's exceptions).
QString ExceptionMessageOf(const std::exception_ptr& pException);
