// Threads and thread pools: TQivThread (a std::thread with task status, pause and
// cancellation), TCOMThread (runs one procedure), the pool base TCustomThreadPool (thread
// list, running-thread cap, pause, priority, termination), TThreadPool (runs at most
// MaxRunningThreads ready-made threads at once) and the worker pool TWorkerThreadPool that
// runs work items from a priority queue on TWorkerThreads it creates on demand.
//
// Ownership and lifetime, the one model of this unit:
// - A thread object is counted. Its running OS thread holds one reference, so the object
//   lives until the thread has ended and the last other reference is gone. A pool holds a
//   reference to each thread in its list and the OS handle of each thread that ended in it
//   (joined by the pool; never by the thread itself).
// - A pool is owned by whoever made it (delete, std::unique_ptr, a local variable), or by
//   its counted references (TWorkerThreadPoolRefCounted). Only two things free a pool on
//   their own, both through TCustomThreadPool::FreeSelf: FreeOnLastThreadTermination (the
//   last thread to leave frees it, or TerminateAllThreads when the list is already empty),
//   and the last Release of a counted pool. A counted pool released on one of its own
//   workers is handed to its threads: they are asked to end and the last one frees it.
// - A thread uses its pool only inside sections (WithThreadPool). No section waits for
//   the main thread, and every wait inside one (pause, an idle worker's wait for work)
//   ends as soon as the thread is asked to terminate. Abandoning a thread waits for its
//   section to end and then takes the pool from it, so an abandoned thread never touches
//   the pool again.
// - Shutting down: FreeSelf calls the virtual ShutDownBeforeFree before delete, so that
//   the threads have ended while the complete object (its most derived hooks and fields)
//   still exists: no new threads, every thread asked to end and waited for, those still
//   running after MaxTimeUntilHardTerminate abandoned (never killed: logged, they free
//   themselves when they end), the ending threads waited for and the OS threads joined.
//   An owner that deletes a pool of a derived class calls ShutDownBeforeFree first. The
//   destructors of the classes here still shut down with their own (not virtually called)
//   TerminateAllThreads for pools deleted without it; the shut-down runs once per pool. A
//   pool is never destroyed on one of its own threads, except by FreeSelf on its last one.
// - Waits block on condition variables; only the hard-terminate time-out and the idle
//   time-out are timed. A waiting main thread runs the main-thread calls that the ending
//   thread asks for (OnThreadTerminated) as they arrive. The one spin: a worker that finds
//   the queue empty keeps looking for at most 100 µs, pausing the processor, before it
//   sleeps; one worker of a pool spins at a time, the others sleep at once.
#pragma once

#include "core/threading/Qiv.ThreadUtils.h"
#include "core/threading/Qiv.Threading.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class TCustomThreadPool;
class TWorkerThreadPool;

class IPausable : public virtual IInterface
{
public:
  virtual bool GetPaused() = 0;
  virtual void SetPaused(bool pValue) = 0;
};

// A thread with a task status. Created suspended (no OS thread until Start); the running
// thread holds a reference to its object, so the object lives until the thread has ended
// and the last other reference is gone ("frees itself on termination").
class TQivThread : public TInterfacedObject
{
public:
  explicit TQivThread(Ref<ICancellationIndicator> pCancellationIndicator = nullptr);
  ~TQivThread() override;

  // Starts the OS thread; the status becomes Running. Does nothing when already started.
  // Raises std::system_error when the system refuses a thread.
  void Start();
  // Asks the thread to end (sets Terminated and runs TerminatedSet); nothing is forced.
  void Terminate();
  bool Terminated() const noexcept { return fTerminated.load(std::memory_order_acquire); }
  // Not started yet.
  bool Suspended() const noexcept { return !fStarted.load(std::memory_order_acquire); }
  // Execute returned and the end-of-thread step ran (DoTerminate, OnThreadTerminated).
  // Set before the thread leaves its pool's list: a thread the pool no longer counts is
  // finished (its pool's bookkeeping may still run on it; the pool waits for that).
  bool Finished() const noexcept { return fFinished.load(std::memory_order_acquire); }
  // Blocks without processing messages until Finished or pTimeOut ms passed; true when
  // finished.
  bool WaitForFinished(uint32_t pTimeOut);

  // While Paused and not terminated waits (woken by resuming or terminating); then true
  // when Terminated or the cancellation indicator reports cancellation.
  bool CheckTerminated();
  TTaskStatus Status() const noexcept { return fStatus.load(std::memory_order_acquire); }
  void SetStatus(TTaskStatus pValue) noexcept { fStatus.store(pValue, std::memory_order_release); }
  bool Paused() const noexcept { return Status() == TTaskStatus::Paused; }
  // true: WaitingToRun/Running become Paused; false: Paused becomes Running.
  virtual void SetPaused(bool pValue);
  // Lowers the calling thread's scheduling priority (true) or asks to restore it (false;
  // unprivileged processes cannot raise it again, which is ignored).
  bool BackgroundMode() const noexcept { return fBackgroundMode.load(std::memory_order_relaxed); }
  void SetBackgroundMode(bool pValue);
  TThreadPriority Priority() const noexcept { return fPriority.load(std::memory_order_relaxed); }
  void SetPriority(TThreadPriority pValue);
  // The kernel thread id; 0 before the thread runs.
  int ThreadID() const noexcept { return fThreadID.load(std::memory_order_acquire); }
  // The pool the thread belongs to (not owned); nullptr when none or abandoned.
  TCustomThreadPool* ThreadPool() const noexcept { return fThreadPool.load(std::memory_order_acquire); }

  // The TQivThread running the calling code, or nullptr.
  static TQivThread* CurrentThread() noexcept;
  // Runs pCall on the main thread and waits for it; an exception of pCall is raised again
  // in the caller. Runs it directly on the main thread or without an application. On a
  // TQivThread a pool wait on the main thread also runs it, so a main thread that waits
  // for the pool does not block the call.
  static void Synchronize(const std::function<void()>& pCall);

protected:
  virtual void Execute() = 0;
  // Runs on the requesting thread when termination is asked for.
  virtual void TerminatedSet() {}
  // Runs in the ending thread after Execute, before the pool is told.
  virtual void DoTerminate() {}
  const Ref<ICancellationIndicator>& CancellationIndicator() const { return fCancellationIndicator; }

  // Runs pAction with the owning pool inside a section (see the top of this file); false
  // when the thread has no pool or was abandoned (pAction not run). Sections nest.
  template <class F>
  bool WithThreadPool(F&& pAction)
  {
    TCustomThreadPool* lPool = EnterPool();
    if (!lPool)
      return false;
    struct TLeave
    {
      TQivThread* Thread;
      ~TLeave() { Thread->LeavePool(); }
    } lLeave{this};
    pAction(*lPool);
    return true;
  }

private:
  friend class TCustomThreadPool;
  void ThreadProc(Ref<TQivThread> pSelf);
  void EndOfThread();
  TCustomThreadPool* EnterPool();
  void LeavePool();
  // Runs pCall on the main thread and waits for it: directly on the main thread or without
  // an application; otherwise by the main thread's event loop or by a pool wait on the main
  // thread, whichever comes first.
  void RunOnMainThreadAndWait(std::function<void()> pCall);
  // Main thread: runs the call this thread waits for, if any.
  void RunPendingMainThreadCall();
  // The pool's waits on this thread: until pDone (checked under fStateLock) or pDeadline;
  // on the main thread it runs this thread's main-thread call meanwhile. False on time-out.
  bool WaitUntil(const std::function<bool()>& pDone, std::chrono::steady_clock::time_point pDeadline);

  const Ref<ICancellationIndicator> fCancellationIndicator;
  std::atomic<TTaskStatus> fStatus{TTaskStatus::WaitingToRun};
  std::atomic<bool> fTerminated{false};
  std::atomic<bool> fStarted{false};
  std::atomic<bool> fFinished{false};
  std::atomic<bool> fBackgroundMode{false};
  std::atomic<TThreadPriority> fPriority{tpNormal};
  std::atomic<int> fThreadID{0};
  std::mutex fHandleLock; // guards fHandle
  std::thread fHandle;
  // With fStateChanged: every wait on this thread (pause, finish, its pool section, its
  // leaving the pool's list, its main-thread call). Taken after the pool's lock.
  std::mutex fStateLock;
  std::condition_variable fStateChanged;
  std::atomic<TCustomThreadPool*> fThreadPool{nullptr}; // written under fStateLock
  int fPoolSections = 0;                                // sections entered and not left; guarded by fStateLock
  bool fLeftPool = false;                               // out of its pool's list; guarded by fStateLock
  std::function<void()> fMainThreadCall;                // waiting to run; guarded by fStateLock
  bool fMainThreadCallPending = false;                  // guarded by fStateLock
};

// Runs one procedure on its own thread, keeping an object alive for the thread's life.
// COM apartments mean nothing here; the flag is kept. An exception from the procedure goes
// to HandleBackgroundException.
class TCOMThread : public TQivThread
{
public:
  TCOMThread(std::function<void()> pExecute, Ref<IInterface> pComObjectToKeepAlive, bool pFreeThreaded,
             bool pFreeOnTerminate = true);
  static Ref<TCOMThread> Run(std::function<void()> pExecute, Ref<IInterface> pComObjectToKeepAlive, bool pFreeThreaded);
  bool FreeThreaded() const { return fFreeThreaded; }

protected:
  void Execute() override;

private:
  const Ref<IInterface> fComObjectToKeepAlive;
  const bool fFreeThreaded;
  const std::function<void()> fExecute;
};

// The pool base: a list of threads with a cap on running threads, pause, priority and
// termination. Reference counting through its interfaces is off: the pool lives until its
// owner deletes it (see the top of this file). The pool lock is recursive and guards the
// thread list and every decision that reads and changes it.
class TCustomThreadPool : public TObject, public virtual IPausable
{
public:
  TCustomThreadPool();
  ~TCustomThreadPool() override;

  void AddRef() noexcept override {}
  void Release() noexcept override {}
  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override;

  // 3 × processor count + 2.
  static int DefaultMaxRunningThreads();
  static int DefaultMaxRunningThreadsFor(int pProcessorCount) { return 3 * pProcessorCount + 2; }
  // "NUMBER_OF_PROCESSORS" when it is a number, else the processors this process may use
  // (its affinity mask and CPU quota: UsableProcessorCount); read once.
  static int ProcessorCount();
  static int ProcessorCountFrom(const QByteArray& pEnvironmentValue, int pPlatformCount);

  // Appends the thread (and starts it when the running cap allows); returns its index.
  virtual int Add(const Ref<TQivThread>& pThread);
  int Count();
  bool ThreadsActive() { return Count() > 0; }
  bool ThreadExists(TQivThread* aThread);
  // Asks every thread to end; with pForce also waits for them (on the main thread running
  // the calls that ending threads ask of it, and its queued calls once before and after)
  // and abandons those still running after MaxTimeUntilHardTerminate ms.
  virtual void TerminateAllThreads(bool pForce);

  int MaxRunningThreads() const { return FMaxRunningThreads.load(std::memory_order_relaxed); }
  virtual void SetMaxRunningThreads(int pValue);
  bool GetPaused() override { return FPaused.load(std::memory_order_relaxed); }
  void SetPaused(bool pValue) override;
  TThreadPriority Priority() const { return FPriority.load(std::memory_order_relaxed); }
  void SetPriority(TThreadPriority pValue);
  uint32_t MaxTimeUntilHardTerminate() const { return fMaxTimeUntilHardTerminate.load(std::memory_order_relaxed); }
  void SetMaxTimeUntilHardTerminate(uint32_t pValue) { fMaxTimeUntilHardTerminate.store(pValue); }
  bool FreeOnLastThreadTermination() const { return fFreeOnLastThreadTermination.load(); }
  void SetFreeOnLastThreadTermination(bool pValue) { fFreeOnLastThreadTermination.store(pValue); }
  bool Terminated() const { return fTerminated.load(std::memory_order_acquire); }
  bool Destroying() const { return fDestroying.load(std::memory_order_acquire); }

  // Stops the pool before it is freed: no new threads, every thread ended and joined (see
  // ShutDown; the most derived TerminateAllThreads(true) runs). FreeSelf calls it before
  // delete; a class whose threads need more to end overrides it and calls this one. Runs
  // once; later calls do nothing.
  virtual void ShutDownBeforeFree();

  // Set before threads are added. OnThreadTerminated runs on the main thread (the ending
  // thread waits; directly when no event loop exists), OnAllThreadsTerminated on the last
  // ending thread.
  TNotifyEvent OnThreadTerminated;
  TNotifyEvent OnAllThreadsTerminated;

protected:
  // Called by the ending thread inside its pool section (not under the pool's lock), after
  // OnThreadTerminated; the pool may free itself in here (FreeOnLastThreadTermination).
  void HandleThreadTermination(TQivThread* pThread);
  virtual void ThreadFinished(TQivThread* pThread);
  virtual void DoAllThreadsTerminated();
  // Runs when a thread enters the list (under the lock): sets its pool and priority and
  // starts it while the count does not exceed MaxRunningThreads.
  virtual void Notify(const Ref<TQivThread>& pThread);
  // Runs after a thread left the list (under the lock).
  virtual void NotifyRemoved() {}
  // Waits until pThread has left the list; abandons it after MaxTimeUntilHardTerminate.
  void StopThread(const Ref<TQivThread>& pThread);
  virtual QString AbandonMessage(TQivThread* pThread);
  // Joins OS threads that have ended (never the calling one).
  void JoinFinishedThreads();
  void MarkDestroying() { fDestroying.store(true, std::memory_order_release); }
  // The destructors' shut-down, once per pool: no new threads, pTerminateAll (the
  // TerminateAllThreads(true) of the class whose destructor calls this, called by name),
  // ending threads waited for and joined.
  void ShutDown(const std::function<void()>& pTerminateAll);
  // True once a destructor began: no new threads.
  bool Closing() const { return fClosing.load(std::memory_order_acquire); }
  // Waits until no ending thread touches the pool any more.
  void WaitForEndingThreads();
  // True on one of this pool's own threads.
  bool IsOwnThread() const;
  // The one place where a pool frees itself (see the top of this file): ShutDownBeforeFree,
  // then delete.
  void FreeSelf();
  // Hands the pool to its threads: they are asked to end and the last one frees it; until
  // then it counts as a pending free (WaitForPendingFrees). Call on one of its threads.
  void FreeByLastThread();
  // Waits until every pool handed to its threads is freed (nothing in a forked child).
  static void WaitForPendingFrees();
  std::atomic<bool> fClosing{false};

  std::recursive_mutex fLock;
  std::vector<Ref<TQivThread>> fThreads;     // guarded by fLock
  std::atomic<int> fThreadCount{0};          // fThreads.size(), readable without the lock
  std::vector<std::thread> fFinishedHandles; // ended threads to join; guarded by fLock

private:
  friend class TQivThread;
  void AbandonThread(const Ref<TQivThread>& pThread);
  // Takes pThread out of the list and calls NotifyRemoved; true when the list is now
  // empty (then Terminated is reset). The caller holds fLock.
  bool RemoveFromList(TQivThread* pThread);

  std::atomic<int> FMaxRunningThreads;
  std::atomic<bool> FPaused{false};
  std::atomic<TThreadPriority> FPriority{tpNormal};
  std::atomic<uint32_t> fMaxTimeUntilHardTerminate{3000};
  std::atomic<bool> fFreeOnLastThreadTermination{false};
  std::atomic<bool> fTerminated{false};
  std::atomic<bool> fDestroying{false};
  std::atomic<int> fThreadsEnding{0}; // threads inside HandleThreadTermination
  std::mutex fEndingLock;             // with fEndingCondition: WaitForEndingThreads
  std::condition_variable fEndingCondition;
  std::atomic<bool> fFreeAfterLastThread{false}; // FreeOnLastThreadTermination fired
  std::atomic<bool> fShutDown{false};            // ShutDown ran
  std::atomic<bool> fPendingFree{false};         // handed to its threads (FreeByLastThread)
};

// Runs at most MaxRunningThreads of its threads at once; the others wait suspended and
// start, in list order, as running threads end.
class TThreadPool : public TCustomThreadPool
{
public:
  ~TThreadPool() override;
  int Add(const Ref<TQivThread>& Item) override;

protected:
  void Notify(const Ref<TQivThread>& pThread) override;
  void NotifyRemoved() override;

private:
  int RunningCount();
  void StartWaitingThreads();
};

// A worker of a TWorkerThreadPool: takes items from the pool's queue until asked to end or
// idle for MaxIdleTime.
class TWorkerThread : public TQivThread
{
public:
  explicit TWorkerThread(TWorkerThreadPool* pPool);
  // The item being run, or nullptr.
  Ref<IWorkItem> CurrentWorkItem();
  void SetPaused(bool pValue) override;
  // Cancels the current item (the pool's terminate-all path).
  bool TerminateCurrentWorkItem();

protected:
  void Execute() override;
  void TerminatedSet() override;

private:
  void RunWorkItem(const Ref<IWorkItem>& pWorkItem);
  // Makes the item current and, unless it is cancelled or this thread is terminating,
  // marks it Running (Paused); false: the item is dropped.
  bool StartWorkItem(const Ref<IWorkItem>& pWorkItem);
  void SetWorkItem(Ref<IWorkItem> pWorkItem);
  // The item this worker takes from the queue, made current while the queue's lock is
  // held: between the queue and its start the item is always found in the pool.
  void HoldWorkItem(const Ref<IWorkItem>& pWorkItem);
  friend class TWorkItemsQueue;

  // Guards fWorkItem and orders every status change of the current item against
  // termination, so that no Canceled is overwritten by Running or Paused.
  std::mutex fWorkItemLock;
  Ref<IWorkItem> fWorkItem;
};

// The queue of a worker pool: Highest items on a stack, Normal items in a FIFO; Highest
// first. O(1) per item. Thread-safe (own lock: the slim lock, whose short spin keeps an
// add that meets a worker's take from sleeping on the lock; both hold it for well under
// a microsecond).
class TWorkItemsQueue
{
public:
  int Count();
  // Marks the item WaitingToRun and queues it.
  void Enqueue(const Ref<IWorkItem>& pItem, TPriority pPriority);
  // The next item; pTaker (a worker of the pool) holds it as its current item before the
  // queue lets it go.
  Ref<IWorkItem> Dequeue(TWorkerThread* pTaker = nullptr);
  // Removes all items and hands them back (the caller decides what they are told).
  IWorkItems Clear();
  bool ContainsWorkItem(const TInterfaceQuery& pInterfaceID);
  bool ContainsTaggedWorkItem(int64_t pTag);

private:
  TSlimReaderWriterLock fLock;
  std::vector<Ref<IWorkItem>> fHighest;
  std::deque<Ref<IWorkItem>> fNormal;
  std::atomic<int> fCount{0}; // items in both, readable without the lock
};

// The worker pool. Creates a worker when work is queued and the pool has fewer than
// MinWorkerThreads threads, or (at most one per GrowthCheckInterval) while the CPU usage
// is below MaxCpuUsage, up to MaxRunningThreads; a worker idle for MaxIdleTime ends.
// Not counted: delete it (or use TWorkerThreadPoolRefCounted). Never delete it on one of
// its own workers.
class TWorkerThreadPool : public TCustomThreadPool, public virtual IWorkerThreadPool
{
public:
  using TNewThreadEvent = std::function<void(TWorkerThreadPool* Sender, TQivThread* Thread)>;
  using TCpuUsageSource = std::function<int()>;

  explicit TWorkerThreadPool(bool aInitializeCOM = false);
  ~TWorkerThreadPool() override;

  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override;

  // IWorkerThreadPool
  void AddWorkItem(const Ref<IWorkItem>& pWorkItem, TPriority pPriority) override;
  void AddWorkItems(const IWorkItems& pWorkItems, TPriority pPriority) override;
  bool ContainsWorkItem(const TInterfaceQuery& pInterfaceID) override;
  using IWorkerThreadPool::ContainsWorkItem;
  // Terminates threads and items without destroying the pool; later work starts new
  // threads.
  void Dispose() override { TerminateAllThreads(false); }

  // Normal, or Highest with UseLIFO.
  void AddWorkItem(const Ref<IWorkItem>& pWorkItem);
  bool ContainsWorkItem(int64_t pTag);
  int QueueLength() { return fWorkerItemsQueue.Count(); }
  // Threads that hold an item right now.
  int ActiveThreadCount();
  int WorkItemsCount() const { return fWorkItemsCount.load(std::memory_order_acquire); }
  // WorkItemsCount > 0; raises EInvalidOperation when items are counted but no thread
  // exists.
  bool WorkItemsActive();
  // Cancels queued and running items; returns how many. Cleared items become Canceled.
  virtual int TerminateAllWorkItems();
  void TerminateAllThreads(bool pForce) override;
  void TerminateThreads(bool pForce) { TerminateAllThreads(pForce); }
  void SetMaxRunningThreads(int pValue) override;

  int MinWorkerThreads() const { return fMinWorkerThreads.load(std::memory_order_relaxed); }
  void SetMinWorkerThreads(int pValue);
  int MaxCpuUsage() const { return fMaxCpuUsage.load(std::memory_order_relaxed); }
  void SetMaxCpuUsage(int pValue);
  uint32_t MaxIdleTime() const { return fMaxIdleTime.load(std::memory_order_relaxed); }
  void SetMaxIdleTime(uint32_t pValue);
  // Whether a worker out of work spins a moment before it sleeps (on by default): it then
  // takes an add that comes soon without a wake-up, for the processor time of the spin. A
  // pool whose adds come well ahead of the need for their work is better off asleep.
  bool SpinsForWork() const { return fSpinsForWork.load(std::memory_order_relaxed); }
  void SetSpinsForWork(bool pValue) { fSpinsForWork.store(pValue, std::memory_order_relaxed); }
  bool UseLIFO() const { return fUseLIFO.load(std::memory_order_relaxed); }
  void SetUseLIFO(bool pValue) { fUseLIFO.store(pValue); }
  bool InitializeCOM() const { return fInitializeCOM; }
  // Milliseconds between growth checks above the minimum (400).
  uint32_t GrowthCheckInterval() const { return fGrowthCheckInterval.load(std::memory_order_relaxed); }
  void SetGrowthCheckInterval(uint32_t pValue) { fGrowthCheckInterval.store(pValue); }
  // Where the growth check reads the CPU usage (default GetCPUUsage). Set before use.
  void SetCpuUsageSource(TCpuUsageSource pSource);
  // Set before work is added.
  void SetOnAllWorkItemsDone(TAllWorkItemsFinished pValue);
  void SetOnNewThread(TNewThreadEvent pValue);
  // True for the process-wide pool (names its workers accordingly).
  bool IsGlobalPool() const { return fIsGlobalPool; }

  // The system's CPU usage in percent (0..100) from /proc/stat, sampled at most every
  // 200 ms for the whole process.
  static int GetCPUUsage();
  // The usage between two /proc/stat "cpu" lines (rounded; 100 when no time passed;
  // -1 when a line cannot be read).
  static int CpuUsageBetween(const QByteArray& pPreviousLine, const QByteArray& pCurrentLine);

  // The process-wide pool (see TWorkerPool::GlobalInstance).
  static TWorkerThreadPool* Instance();
  // The process-wide pool if it exists and is not finalized; nil otherwise (never makes one).
  static TWorkerThreadPool* ExistingInstance();
  // Destroys the process-wide pool; does nothing in a forked child of the process that
  // made it (the child has none of its threads).
  static void FinalizeInstance();

protected:
  void ThreadFinished(TQivThread* pThread) override;
  virtual void DoThreadStarted(TQivThread* pThread);
  QString AbandonMessage(TQivThread* pThread) override;

private:
  friend class TWorkerThread;
  void GrowIfNeeded();
  bool MayGrow(int pThreadCount);
  Ref<IWorkItem> GetNextWorkItem(TWorkerThread* pThread);
  void WorkItemDone();
  void DoAllWorkItemsDone();
  // New work: wakes one sleeping worker unless a worker is looking for work already (or
  // none sleeps); with pAll wakes every sleeper (to see a termination or a new idle time).
  void SignalNewWork(bool pAll);
  // The looking worker's short spin on the queue before it sleeps (see fLookingWorkers);
  // nullptr when nothing came, the thread is asked to end or paused, or pUntil passed.
  Ref<IWorkItem> SpinForWork(TWorkerThread* pThread, std::chrono::steady_clock::time_point pUntil);
  // The looking worker's sleep until new work, a wake-up of all or MaxIdleTime after
  // pIdleStart (read under the event lock). It no longer counts as looking when this
  // returns; true when an add woke it to look (it spins again before its next sleep).
  bool WaitForWork(TWorkerThread* pThread, std::chrono::steady_clock::time_point pIdleStart);

  // A worker asleep in WaitForWork; lives in its frame, listed in fSleepingWorkers while
  // it sleeps. Guarded by fEventLock.
  struct TSleepingWorker
  {
    std::condition_variable Condition;
    bool Woken = false; // taken off the list by an add: it looks next
  };
  void CheckNotDestroying();
  void CancelItems(const IWorkItems& pItems);

  std::atomic<int> fMinWorkerThreads{1};
  std::atomic<bool> fUseLIFO{false};
  std::atomic<bool> fIsTerminatingAllWorkitems{false};
  std::atomic<int> fTerminatingThreads{0};            // TerminateAllThreads calls in progress
  std::atomic<int> fAllWorkItemsDoneEventCount{0};    // all-done events not yet delivered
  std::atomic<bool> fAllDoneTerminatedPending{false}; // one of them came from a termination
  std::atomic<uint32_t> fMaxIdleTime{60000};
  std::atomic<int> fWorkItemsCount{0};
  std::atomic<uint64_t> fLastCheckAddNewWorkerThread{0};
  std::atomic<int> fMaxCpuUsage{80};
  std::atomic<uint32_t> fGrowthCheckInterval{400};
  const bool fInitializeCOM;
  bool fIsGlobalPool = false;
  TAllWorkItemsFinished fOnAllWorkItemsDone;
  TNewThreadEvent fOnNewThread;
  TCpuUsageSource fCpuUsageSource;
  TWorkItemsQueue fWorkerItemsQueue;
  // The wake-up. A worker that finds the queue empty counts itself in fLookingWorkers and
  // spins on the queue for a short while (unless another worker spins already); then it
  // counts itself in fSleepers, stops counting as looking, looks at the queue a last time
  // and sleeps. An add queues its item and then reads fLookingWorkers and fSleepers (all of
  // it sequentially consistent): either the add sees the worker counted, or the worker's
  // last look sees the item. An add that finds a looking worker, or no sleeper, wakes nobody
  // and takes no lock; one that finds a sleeper and nobody looking counts the sleeper it
  // wakes as looking (0 to 1, so that adds until it runs wake nobody else) and wakes the
  // worker that fell asleep last (its processor and caches are the least cold), which takes
  // that count over; when the list is empty by then, it posts a signal that the next worker
  // to enter the wait takes over instead. So fLookingWorkers is the spinning workers, the
  // woken ones not yet running and the signals not yet taken, and while a signal is posted
  // no worker sleeps. A worker that takes an item while more are queued passes the wake-up
  // on in the same way.
  std::mutex fEventLock;
  std::condition_variable fAllDoneCondition;      // with fEventLock: the end of an all-done delivery
  std::vector<TSleepingWorker*> fSleepingWorkers; // last asleep at the back; guarded by fEventLock
  std::atomic<int> fLookingWorkers{0};
  std::atomic<int> fSpinningWorkers{0}; // inside SpinForWork's loop (at most one)
  std::atomic<bool> fSpinsForWork{true};
  std::atomic<int> fSleepers{0}; // workers inside WaitForWork; changed under fEventLock
  int fEventSignals = 0;         // guarded by fEventLock
  uint64_t fWakeAllCount = 0;    // SignalNewWork(true) calls; guarded by fEventLock
};

// The settings of a private pool.
struct TWorkerPoolConfig
{
  int MaxCpuUsage = 80;
  int MaxRunningThreads = TCustomThreadPool::DefaultMaxRunningThreads();
  int MinRunningThreads = 1;
  TThreadPriority ThreadPriority = tpNormal;
  TAllWorkItemsFinished OnAllWorkItemsFinished;

  static TWorkerPoolConfig Create() { return {}; }
};

// A worker pool that lives as long as counted references to it exist; create with Make.
// Releasing the last reference on one of its own workers hands the pool to its threads:
// they end and the last one frees it (TWorkerPool::Finalize waits for those).
class TWorkerThreadPoolRefCounted : public TWorkerThreadPool
{
public:
  TWorkerThreadPoolRefCounted();
  explicit TWorkerThreadPoolRefCounted(const TWorkerPoolConfig& pWorkerPoolConfig);

  void AddRef() noexcept override { fRefCount.Increment(); }
  void Release() noexcept override;
  void AfterConstruction() { fRefCount.ClearConstructingFlag(); }
  void DropConstructionReference() noexcept { fRefCount.DropConstructionReference(); }
  int32_t RefCount() const noexcept { return fRefCount.Count(); }

  // Waits for pools handed to their threads to be freed (none in a forked child).
  static void WaitForPendingDestructions() { WaitForPendingFrees(); }

private:
  TRefCount fRefCount;
};
