// Threads and thread pools: TQivThread (a std::thread with task status, pause and
// cancellation), TCOMThread (runs one procedure), the pool base TCustomThreadPool (thread
// list, running-thread cap, pause, priority, termination), TThreadPool (runs at most
// MaxRunningThreads ready-made threads at once) and the worker pool TWorkerThreadPool that
// runs work items from a priority queue on TWorkerThreads it creates on demand.
//
// Threads are never killed: a thread that does not end within MaxTimeUntilHardTerminate
// after being asked is logged and abandoned (detached from its pool; it frees itself when
// it ends and no longer touches the pool).
#pragma once

#include "core/threading/Qiv.Threading.h"
#include "core/threading/Qiv.ThreadUtils.h"

#include <condition_variable>
#include <deque>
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
  // Execute returned and the end-of-thread step ran.
  bool Finished() const noexcept { return fFinished.load(std::memory_order_acquire); }
  // Blocks without processing messages until Finished or pTimeOut ms passed; true when
  // finished.
  bool WaitForFinished(uint32_t pTimeOut);

  // While Paused and not terminated sleeps in 100 ms steps; then true when Terminated or
  // the cancellation indicator reports cancellation.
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

protected:
  virtual void Execute() = 0;
  // Runs on the requesting thread when termination is asked for.
  virtual void TerminatedSet() {}
  // Runs in the ending thread after Execute, before the pool is told.
  virtual void DoTerminate() {}
  const Ref<ICancellationIndicator>& CancellationIndicator() const { return fCancellationIndicator; }

  // Runs pAction with the owning pool while the thread is not abandoned; false when it
  // has no pool (pAction not run). The pool cannot be abandoned meanwhile.
  template <class F>
  bool WithThreadPool(F&& pAction)
  {
    std::lock_guard lGuard(fPoolLock);
    TCustomThreadPool* lPool = fThreadPool.load(std::memory_order_acquire);
    if (!lPool)
      return false;
    pAction(*lPool);
    return true;
  }

private:
  friend class TCustomThreadPool;
  void ThreadProc(Ref<TQivThread> pSelf);
  void EndOfThread();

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
  // Held while the thread uses its pool; abandoning clears fThreadPool under it. Taken
  // before the pool's lock.
  std::mutex fPoolLock;
  std::atomic<TCustomThreadPool*> fThreadPool{nullptr};
  std::mutex fFinishLock; // with fFinishedCondition: WaitForFinished
  std::condition_variable fFinishedCondition;
};

// Runs one procedure on its own thread, keeping an object alive for the thread's life.
// COM apartments mean nothing here; the flag is kept. An exception from the procedure goes
// to HandleBackgroundException.
class TCOMThread : public TQivThread
{
public:
  TCOMThread(std::function<void()> pExecute, Ref<IInterface> pComObjectToKeepAlive, bool pFreeThreaded,
             bool pFreeOnTerminate = true);
  static Ref<TCOMThread> Run(std::function<void()> pExecute, Ref<IInterface> pComObjectToKeepAlive,
                             bool pFreeThreaded);
  bool FreeThreaded() const { return fFreeThreaded; }

protected:
  void Execute() override;

private:
  const Ref<IInterface> fComObjectToKeepAlive;
  const bool fFreeThreaded;
  const std::function<void()> fExecute;
};

// The pool base: a list of threads with a cap on running threads, pause, priority and
// termination. Reference counting through its interfaces is off: the pool lives until it
// is deleted (or deletes itself with FreeOnLastThreadTermination). The pool lock is
// recursive and guards the thread list and every decision that reads and changes it.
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
  // "NUMBER_OF_PROCESSORS" when it is a number, else the hardware's count; read once.
  static int ProcessorCount();
  static int ProcessorCountFrom(const QByteArray& pEnvironmentValue, int pPlatformCount);

  // Appends the thread (and starts it when the running cap allows); returns its index.
  virtual int Add(const Ref<TQivThread>& pThread);
  int Count();
  bool ThreadsActive() { return Count() > 0; }
  bool ThreadExists(TQivThread* aThread);
  // Asks every thread to end; with pForce also waits for them (pumping the main thread's
  // queue when called there) and abandons those still running after
  // MaxTimeUntilHardTerminate ms.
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

  // Set before threads are added. OnThreadTerminated runs on the main thread (the ending
  // thread waits; directly when no event loop exists), OnAllThreadsTerminated on the last
  // ending thread.
  TNotifyEvent OnThreadTerminated;
  TNotifyEvent OnAllThreadsTerminated;

protected:
  // Called by the ending thread (under the thread's pool lock, not the pool's).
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
  // Joins OS threads that have ended (never the calling one). Under the lock.
  void JoinFinishedThreads();
  void MarkDestroying() { fDestroying.store(true, std::memory_order_release); }
  // The destructors' shut-down: no new threads, every thread ended (TerminateAllThreads
  // of the class whose destructor calls this), ending threads waited for and joined.
  void ShutDown();
  // True once a destructor began: no new threads.
  bool Closing() const { return fClosing.load(std::memory_order_acquire); }
  // Waits (pumping the main thread's queue) until no ending thread touches the pool.
  void WaitForEndingThreads();
  std::atomic<bool> fClosing{false};

  std::recursive_mutex fLock;
  std::vector<Ref<TQivThread>> fThreads; // guarded by fLock
  std::atomic<int> fThreadCount{0};      // fThreads.size(), readable without the lock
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
  std::atomic<int> fThreadsEnding{0};         // threads inside HandleThreadTermination
  std::mutex fEndingLock;                     // with fEndingCondition: WaitForEndingThreads
  std::condition_variable fEndingCondition;
  std::atomic<bool> fFreeAfterLastThread{false}; // FreeOnLastThreadTermination fired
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
  void SetWorkItem(Ref<IWorkItem> pWorkItem);

  std::mutex fWorkItemLock; // guards fWorkItem
  Ref<IWorkItem> fWorkItem;
};

// The queue of a worker pool: Highest items on a stack, Normal items in a FIFO; Highest
// first. O(1) per item. Thread-safe (own lock).
class TWorkItemsQueue
{
public:
  int Count();
  // Marks the item WaitingToRun and queues it.
  void Enqueue(const Ref<IWorkItem>& pItem, TPriority pPriority);
  Ref<IWorkItem> Dequeue();
  // Removes all items and hands them back (the caller decides what they are told).
  IWorkItems Clear();
  bool ContainsWorkItem(const TInterfaceQuery& pInterfaceID);
  bool ContainsTaggedWorkItem(int64_t pTag);

private:
  std::mutex fLock;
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
  void SetMaxIdleTime(uint32_t pValue) { fMaxIdleTime.store(pValue); }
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
  void SignalNewWork(bool pAll);
  void CheckNotDestroying();
  void CancelItems(const IWorkItems& pItems);

  std::atomic<int> fMinWorkerThreads{1};
  std::atomic<bool> fUseLIFO{false};
  std::atomic<bool> fIsTerminatingAllWorkitems{false};
  std::atomic<int> fTerminatingThreads{0}; // TerminateAllThreads calls in progress
  std::atomic<int> fAllWorkItemsDoneEventCount{0};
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
  // The auto-reset "new work" event.
  std::mutex fEventLock;
  std::condition_variable fEventCondition;
  int fEventSignals = 0; // guarded by fEventLock
  int fWaitingWorkers = 0; // guarded by fEventLock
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
// Releasing the last reference on one of its own workers hands the destruction to a
// helper thread (TWorkerPool::Finalize waits for those).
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

  // Waits for pools being destroyed on helper threads (none in a forked child).
  static void WaitForPendingDestructions();

private:
  bool IsOwnWorker();
  TRefCount fRefCount;
};
