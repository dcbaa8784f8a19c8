// Threading contracts shared by the worker pools, their work items and the code that
// queues work: the task status, cancellation interfaces and tokens, the work-item
// interface, the base class of every work item (TBasicWorkItem) with its completion
// protocol, the ready-made items TAsyncProcedure, TProcedureWorkItemWithRef and
// TDelayedProcedure, and the entry points to pools (TWorkerPool).
//
// Completion ("DoWorkDone", "OnWorkDone") is delivered on the main thread through its Qt
// event loop unless an item switches that off. An item is Completed before its completion
// is delivered, so WaitFor (which processes no messages) may be called on the main thread;
// but the main thread must never wait for work that itself waits for the main thread.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/base/Qiv.Exceptions.h"
#include "core/threading/Qiv.ThreadUtils.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <typeinfo>
#include <vector>

// The status of a work item or thread. A one-byte value written and polled without lock.
enum class TTaskStatus : uint8_t { Created, WaitingToRun, Running, Paused, Completed, Canceled };
QIV_ENUM_NAMES(TTaskStatus, "Created", "WaitingToRun", "Running", "Paused", "Completed", "Canceled");

// Tells long-running work whether it should stop. Work items keep the indicator they are
// given as a counted reference for as long as they exist; a work item whose indicator
// reports cancellation counts as cancelled. May be asked from any thread.
class ICancellationIndicator : public virtual IInterface
{
public:
  virtual bool IsCancellationRequested() = 0;
};

// A cancellation indicator that can be cancelled. Cancel is final and may be called from
// any thread.
class ICancellationToken : public virtual ICancellationIndicator
{
public:
  virtual void Cancel() = 0;
};

class ITerminatable : public virtual IInterface
{
public:
  virtual void Terminate() = 0;
};

class IWorkItem;
using IWorkItems = std::vector<Ref<IWorkItem>>;
// Called with the finished item.
using TWorkDoneEvent = std::function<void(const Ref<IWorkItem>& pWorkItem)>;
// Called by a pool when its last item has finished; the argument is the pool's Terminated
// flag.
using TAllWorkItemsFinished = std::function<void(bool pTerminated)>;

// A unit of background work run by a worker pool. Every operation may be called from any
// thread unless noted.
class IWorkItem : public virtual ITerminatable
{
public:
  virtual TWorkDoneEvent GetOnWorkDone() = 0;
  virtual void SetOnWorkDone(const TWorkDoneEvent& pValue) = 0;
  virtual int64_t GetTag() = 0;
  // The work; called by a worker thread.
  virtual void DoWork() = 0;
  // Delivers the completion; called by the worker after DoWork.
  virtual void Finished() = 0;
  virtual void SetStatus(TTaskStatus pValue) = 0;
  virtual const std::type_info& ClassType() = 0;
  virtual TTaskStatus GetStatus() = 0;
  // Blocks (no message processing, no time-out) until the item is Completed or Canceled;
  // then true. Wakes when the status becomes final and re-reads the status every 20 ms,
  // so a token cancelled from outside ends the wait as well.
  virtual bool WaitFor() = 0;
};

// Marks work items that must be allowed to finish (exports, file operations); shutdown
// asks the global pool ContainsWorkItem<INonInterruptable>() and waits while one exists.
class INonInterruptable : public virtual IInterface
{
};

// The end of the queue at which an item is placed: Highest items run before all Normal
// items (the newest Highest first); Normal items run in order of arrival.
enum class TPriority : uint8_t { Highest, Normal };

// A worker pool as its users see it.
class IWorkerThreadPool : public virtual IDisposable
{
public:
  // Raises EInvalidOperation when the pool is being destroyed.
  virtual void AddWorkItem(const Ref<IWorkItem>& pWorkItem, TPriority pPriority = TPriority::Normal) = 0;
  virtual void AddWorkItems(const IWorkItems& pWorkItems, TPriority pPriority = TPriority::Normal) = 0;
  // True when a queued or running item answers the interface.
  virtual bool ContainsWorkItem(const TInterfaceQuery& pInterfaceID) = 0;
  template <class T>
  bool ContainsWorkItem()
  {
    return ContainsWorkItem(InterfaceQueryOf<T>());
  }
};

// ---- cancellation tokens ---------------------------------------------------------------

class TCustomCancellationToken : public TInterfacedObject, public virtual ICancellationToken
{
public:
  virtual void Cancel() override { fCancellationRequested.store(true, std::memory_order_release); }
  bool IsCancellationRequested() override { return fCancellationRequested.load(std::memory_order_acquire); }

private:
  std::atomic<bool> fCancellationRequested{false};
};

class TCancellationToken : public TCustomCancellationToken
{
public:
  static Ref<ICancellationToken> Construct();
};

// A token holder used by value: it makes its TCancellationToken on first conversion
// (thread-safe: concurrent first conversions yield one token). Cancel cancels the token
// when one exists; Reset cancels it and forgets it, so the next conversion makes a fresh,
// uncancelled token while holders of the old one see it cancelled. Any thread.
class CancellationToken
{
public:
  CancellationToken() noexcept = default;
  CancellationToken(const CancellationToken& pOther);
  CancellationToken& operator=(const CancellationToken& pOther);
  ~CancellationToken();

  operator Ref<ICancellationToken>() const { return Token(); }
  operator Ref<ICancellationIndicator>() const { return Ref<ICancellationIndicator>(Token()); }
  Ref<ICancellationToken> Token() const;
  void Cancel();
  void Reset();
  // True when a token exists and is cancelled.
  bool IsCancellationRequested() const;

private:
  Ref<ICancellationToken> Current() const;

  mutable TSlimReaderWriterLock fLock;
  // Holds one counted reference while set.
  mutable std::atomic<ICancellationToken*> fCancellationToken{nullptr};
};

// ---- work items --------------------------------------------------------------------------

// The base of every work item. Status changes are single atomic steps; each change also
// wakes the threads waiting on the item (WaitFor, WaitForEvent), which costs a notify only
// while one waits. Canceled is kept against Running, Paused and Completed (only a new
// queueing replaces it), so a cancel racing with a worker's start or end is never lost;
// Completed likewise against Running and Paused, so a pause or resume that comes after the
// end leaves the item finished. A cancelled token makes the item Canceled the next time its
// status is read.
class TBasicWorkItem : public TInterfacedObject, public virtual ICancellationIndicator, public virtual IWorkItem
{
public:
  explicit TBasicWorkItem(Ref<ICancellationIndicator> pCancellationToken = nullptr, TWorkDoneEvent pOnWorkDone = {});

  // IWorkItem
  TWorkDoneEvent GetOnWorkDone() override;
  void SetOnWorkDone(const TWorkDoneEvent& pValue) override;
  int64_t GetTag() override { return fTag.load(std::memory_order_relaxed); }
  void Finished() override;
  void SetStatus(TTaskStatus pValue) override;
  const std::type_info& ClassType() override { return typeid(*this); }
  TTaskStatus GetStatus() override;
  bool WaitFor() override;
  // ITerminatable: makes the item Canceled. Descendants stop their own work as well.
  void Terminate() override;
  // ICancellationIndicator: Canceled, or the token reports cancellation.
  bool IsCancellationRequested() override;

  void SetTag(int64_t pValue) { fTag.store(pValue, std::memory_order_relaxed); }
  // True (default): completion is delivered on the main thread.
  bool FireOnWorkDoneSynchronized() const { return fFireOnWorkDoneSynchronized.load(std::memory_order_relaxed); }
  void SetFireOnWorkDoneSynchronized(bool pValue)
  {
    fFireOnWorkDoneSynchronized.store(pValue, std::memory_order_relaxed);
  }
  // The token the item was created with (may be empty).
  const Ref<ICancellationIndicator>& CancellationIndicator() const { return fCancellationToken; }
  // Wakes the threads waiting on this item so that they look at their condition again:
  // for events other than the item's status (a resource another item gave back). Any
  // thread; costs a notify only while one waits.
  void WakeWaiters();

protected:
  using TWaitClock = std::chrono::steady_clock;

  // Waits until pReady answers true or pDeadline passes (TWaitClock::time_point::max():
  // no deadline); answers pReady's last answer. Woken by every status change and by
  // WakeWaiters. The status is also read every 20 ms, because a token cancelled from
  // outside changes no status until someone reads it and has no event of its own. pReady
  // is asked on the waiting thread, also under the lock the wake-ups take: it reads atomics
  // (RawStatus and the like) and calls out to nothing. No message processing.
  bool WaitForEvent(TWaitClock::time_point pDeadline, const std::function<bool()>& pReady);
  // WaitFor with a time-out: true when the status became final within pTimeout.
  bool WaitForFinalStatus(std::chrono::milliseconds pTimeout);
  // Called by Finished before the completion event, on the delivering thread.
  virtual void DoWorkDone() {}
  // The status without consulting the token.
  TTaskStatus RawStatus() const { return fStatus.load(std::memory_order_acquire); }
  // Waits while the item is Paused; woken by the change of its status.
  void WaitWhilePaused();

private:
  void DeliverWorkDone();
  // Stores the status and wakes the threads waiting on the item.
  void StoreStatus(TTaskStatus pValue);

  TSlimReaderWriterLock fLock; // guards fOnWorkDone
  TWorkDoneEvent fOnWorkDone;
  std::atomic<int64_t> fTag{0};
  std::atomic<TTaskStatus> fStatus{TTaskStatus::Created};
  std::atomic<uint32_t> fWaiters{0}; // threads inside WaitForEvent
  // Set when the item is queued on a pool: only such an item can end a wait for work to
  // leave a pool.
  std::atomic<bool> fQueued{false};
  std::atomic<bool> fFireOnWorkDoneSynchronized{true};
  const Ref<ICancellationIndicator> fCancellationToken;
};

// Runs a closure on a pool; the completion closure runs on the main thread.
class TAsyncProcedure : public TBasicWorkItem
{
public:
  TAsyncProcedure(std::function<void()> pMethod, Ref<ICancellationIndicator> pCancellationToken = nullptr,
                  std::function<void()> pOnWorkDone = {});
  // Not queued; with a completion event and a tag.
  static Ref<TAsyncProcedure> CreateNoAdd(std::function<void()> pMethod,
                                          Ref<ICancellationIndicator> pCancellationToken = nullptr,
                                          TWorkDoneEvent pOnWorkDone = {}, int64_t pTag = 0);
  // Created and queued (Normal) on the global pool.
  static Ref<IWorkItem> CreateAndQueue(std::function<void()> pMethod,
                                       Ref<ICancellationIndicator> pCancellationToken = nullptr,
                                       std::function<void()> pOnWorkDone = {});
  void DoWork() override;

protected:
  void DoWorkDone() override;

private:
  const std::function<void()> fProcedure;
  const std::function<void()> fWorkDone;
};

// A TAsyncProcedure that keeps an object alive until the item itself is released.
class TProcedureWorkItemWithRef : public TAsyncProcedure
{
public:
  TProcedureWorkItemWithRef(std::function<void()> pMethod, Ref<IInterface> pKeepAlive);
  static Ref<TProcedureWorkItemWithRef> CreateNoAdd(std::function<void()> pMethod, Ref<IInterface> pKeepAlive);
  static Ref<IWorkItem> CreateAndQueue(std::function<void()> pMethod, Ref<IInterface> pKeepAlive);

private:
  const Ref<IInterface> fRef;
};

// Runs a closure after a delay (waited out on a worker; time spent paused does not count),
// on the worker (pExecuteAsynchronous) or handed to the main thread. Cancelling its token
// before the delay ends, or before the main thread gets to it, drops the call; terminating
// the item (the pool's stop) ends the delay at once. Its own completion is delivered on
// the worker; a main-thread method runs after the item is Completed.
class TDelayedProcedure : public TBasicWorkItem
{
public:
  TDelayedProcedure(std::function<void()> pMethod, int32_t pDelay, bool pExecuteAsynchronous,
                    Ref<ICancellationIndicator> pCancellationToken = nullptr);
  static Ref<IWorkItem> CreateAndQueue(std::function<void()> pMethod, int32_t pDelay, bool pExecuteAsynchronous,
                                       Ref<ICancellationIndicator> pCancellationToken = nullptr);
  // Delay 0, run on the worker.
  static Ref<IWorkItem> CreateAndQueue(std::function<void()> pMethod,
                                       Ref<ICancellationIndicator> pCancellationToken = nullptr);
  void DoWork() override;

private:
  // False when the item was cancelled during the delay.
  bool WaitOutDelay();
  void RunOnMainThread();

  const int32_t fDelay;
  const std::function<void()> fMethod;
  const bool fExecuteAsynchronous;
};

// Clean-up that belongs to the work item running on the calling thread (state a work item
// gave its thread, such as acting as another account, must not pass on to the unrelated
// items the thread runs next). A worker runs the procedures registered during an item,
// newest first, right after the item's DoWork (also when DoWork raised) and before the
// item counts as finished; a procedure that raises goes to the background exception
// handler and the others still run. Register answers false, and keeps nothing, on a thread
// that is not running a work item. Begin and End are the worker's own calls.
class TWorkItemEnd
{
public:
  TWorkItemEnd() = delete;

  static bool Register(std::function<void()> pProcedure);
  // Whether the calling thread is running a work item.
  static bool InWorkItem() noexcept;

  static void Begin() noexcept;
  static void End() noexcept;
};

// Calls WaitFor on each item, in array order (on a copy of the array).
void WaitForWorkItems(IWorkItems pWorkItems);

struct TWorkerPoolConfig;

// Entry points to worker pools.
class TWorkerPool
{
public:
  // The process-wide pool, created on first use; it does not count references and lives
  // until Finalize: called by the composition root, otherwise when the application object
  // that existed at the pool's creation is destroyed, and at process exit when none did.
  static Ref<IWorkerThreadPool> GlobalInstance();
  // The process-wide pool when it exists: nil before its first use and after Finalize.
  // For those who only look at its work (what the pool does not have, nobody added).
  static Ref<IWorkerThreadPool> ExistingGlobalInstance();
  // A private pool that lives as long as references to it exist.
  static Ref<IWorkerThreadPool> CreateInstance(const TWorkerPoolConfig& pWorkerPoolConfig);
  static Ref<IWorkerThreadPool> CreateInstance(TAllWorkItemsFinished pAllWorkItemsFinished);
  // Ends the process-wide pool: running items are cancelled and waited for up to the
  // hard-terminate time, then abandoned (logged). Also waits for private pools whose
  // destruction was handed to a helper thread. Call on the main thread before
  // QCoreApplication goes (its destructor calls it first thing otherwise): Qt frees the
  // data a worker kept from it (font caches) only when the worker ends while Qt's globals
  // exist. Later calls do nothing. GlobalInstance afterwards raises.
  // In a forked child (which runs it at exit too) it does nothing: the pool's threads
  // live in the parent only.
  static void Finalize();
};
