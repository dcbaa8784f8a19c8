#include "core/threading/ThreadPool.h"

#include <QCoreApplication>
#include <chrono>
#include <memory>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

thread_local TQivThread* tCurrentThread = nullptr;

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
  if (!fStarted.compare_exchange_strong(lExpected, true, std::memory_order_acq_rel))
    return;
  TTaskStatus lWaiting = TTaskStatus::WaitingToRun;
  fStatus.compare_exchange_strong(lWaiting, TTaskStatus::Running, std::memory_order_acq_rel);
  std::lock_guard lGuard(fHandleLock);
  try {
    fHandle = std::thread(&TQivThread::ThreadProc, this, Ref<TQivThread>(this));
  } catch (...) {
    fStarted.store(false, std::memory_order_release);
    throw;
  }
}

void TQivThread::Terminate()
{
  {
    // Under the lock: a paused thread checks the flag under it before it waits.
    std::lock_guard lGuard(fStateLock);
    fTerminated.store(true, std::memory_order_release);
  }
  fStateChanged.notify_all();
  SignalTermination(); // a sleep of this thread ends
  TerminatedSet();
}

bool TQivThread::WaitForFinished(uint32_t pTimeOut)
{
  std::unique_lock lLock(fStateLock);
  return fStateChanged.wait_for(lLock, std::chrono::milliseconds(pTimeOut), [this] { return Finished(); });
}

bool TQivThread::CheckTerminated()
{
  if (Paused() && !Terminated()) {
    std::unique_lock lLock(fStateLock);
    fStateChanged.wait(lLock, [this] { return !Paused() || Terminated(); });
  }
  return Terminated() || (fCancellationIndicator && fCancellationIndicator->IsCancellationRequested());
}

void TQivThread::SetPaused(bool pValue)
{
  TTaskStatus lStatus = Status();
  if (pValue) {
    while ((lStatus == TTaskStatus::WaitingToRun || lStatus == TTaskStatus::Running) &&
           !fStatus.compare_exchange_weak(lStatus, TTaskStatus::Paused)) {
    }
  } else {
    bool lResumed = false;
    {
      // Under the lock: a paused thread checks its status under it before it waits.
      std::lock_guard lGuard(fStateLock);
      while (lStatus == TTaskStatus::Paused &&
             !(lResumed = fStatus.compare_exchange_weak(lStatus, TTaskStatus::Running))) {
      }
    }
    if (lResumed)
      fStateChanged.notify_all();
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
  if (const int lTid = ThreadID(); lTid != 0 && !Finished())
    ApplyThreadPriority(lTid, pValue);
}

void TQivThread::ThreadProc(Ref<TQivThread> pSelf)
{
  tCurrentThread = this;
  fThreadID.store(static_cast<int>(syscall(SYS_gettid)), std::memory_order_release);
  if (Priority() != tpNormal)
    ApplyThreadPriority(0, Priority());
  try {
    Execute();
  } catch (...) {
    HandleBackgroundException(this, std::current_exception());
  }
  EndOfThread();
  tCurrentThread = nullptr;
  // pSelf goes last: the object may die here, on its own thread.
}

void TQivThread::EndOfThread()
{
  if (Status() != TTaskStatus::Canceled)
    SetStatus(TTaskStatus::Completed);
  try {
    DoTerminate();
  } catch (...) {
    HandleBackgroundException(this, std::current_exception());
  }
  // OnThreadTerminated runs on the main thread while this thread waits outside its pool
  // section, so that the pool's waits never wait for a section that waits for them.
  TNotifyEvent lOnTerminated;
  WithThreadPool([&lOnTerminated](TCustomThreadPool& pPool) { lOnTerminated = pPool.OnThreadTerminated; });
  if (lOnTerminated)
    RunOnMainThreadAndWait([lOnTerminated, this] { lOnTerminated(this); });
  // Finished before the pool lets the thread go: whoever finds it gone from the pool's list
  // (or the list empty) finds it finished.
  {
    std::lock_guard lGuard(fStateLock);
    fFinished.store(true, std::memory_order_release);
  }
  fStateChanged.notify_all();
  SignalMainThreadWait(); // a main thread waiting for this end looks again
  // The pool takes the handle and joins it later; it may free itself in here.
  if (!WithThreadPool([this](TCustomThreadPool& pPool) { pPool.HandleThreadTermination(this); })) {
    std::lock_guard lHandleGuard(fHandleLock);
    if (fHandle.joinable())
      fHandle.detach(); // no pool (or abandoned): nobody joins it
  }
}

TCustomThreadPool* TQivThread::EnterPool()
{
  std::lock_guard lGuard(fStateLock);
  TCustomThreadPool* lPool = fThreadPool.load(std::memory_order_relaxed);
  if (lPool)
    ++fPoolSections;
  return lPool;
}

void TQivThread::LeavePool()
{
  bool lLast;
  {
    std::lock_guard lGuard(fStateLock);
    lLast = --fPoolSections == 0;
  }
  if (lLast)
    fStateChanged.notify_all(); // an abandoning pool may wait for this
}

void TQivThread::Synchronize(const std::function<void()>& pCall)
{
  if (IsMainThread() || !QCoreApplication::instance()) {
    pCall();
    return;
  }
  std::exception_ptr lError;
  auto lCapturing = [&pCall, &lError] {
    try {
      pCall();
    } catch (...) {
      lError = std::current_exception();
    }
  };
  if (TQivThread* lThread = CurrentThread()) {
    lThread->RunOnMainThreadAndWait(lCapturing);
  } else {
    // A thread of no pool: a queued call and a wait of its own.
    struct TState
    {
      std::mutex Lock;
      std::condition_variable Done;
      bool Ran = false;
    };
    auto lState = std::make_shared<TState>();
    QueueOnMainThread([lState, lCapturing] {
      lCapturing();
      {
        std::lock_guard lGuard(lState->Lock);
        lState->Ran = true;
      }
      lState->Done.notify_all();
    });
    std::unique_lock lLock(lState->Lock);
    lState->Done.wait(lLock, [&lState] { return lState->Ran; });
  }
  if (lError)
    std::rethrow_exception(lError);
}

void TQivThread::RunOnMainThreadAndWait(std::function<void()> pCall)
{
  QCoreApplication* lApp = QCoreApplication::instance();
  if (IsMainThread() || !lApp) {
    pCall();
    return;
  }
  {
    std::lock_guard lGuard(fStateLock);
    fMainThreadCall = std::move(pCall);
    fMainThreadCallPending = true;
  }
  fStateChanged.notify_all(); // a pool wait on the main thread runs it
  Ref<TQivThread> lSelf(this);
  QueueOnMainThread([lSelf] { lSelf->RunPendingMainThreadCall(); });
  std::unique_lock lLock(fStateLock);
  fStateChanged.wait(lLock, [this] { return !fMainThreadCallPending; });
}

void TQivThread::RunPendingMainThreadCall()
{
  std::function<void()> lCall;
  {
    std::lock_guard lGuard(fStateLock);
    if (!fMainThreadCall)
      return; // already run by the other way
    lCall = std::move(fMainThreadCall);
    fMainThreadCall = nullptr;
  }
  try {
    lCall();
  } catch (...) {
    HandleBackgroundException(this, std::current_exception());
  }
  {
    std::lock_guard lGuard(fStateLock);
    fMainThreadCallPending = false;
  }
  fStateChanged.notify_all();
}

bool TQivThread::WaitUntil(const std::function<bool()>& pDone, std::chrono::steady_clock::time_point pDeadline)
{
  const bool lMain = IsMainThread();
  std::unique_lock lLock(fStateLock);
  for (;;) {
    const bool lWoken =
        fStateChanged.wait_until(lLock, pDeadline, [&] { return pDone() || (lMain && fMainThreadCall); });
    if (lMain && fMainThreadCall) {
      lLock.unlock();
      RunPendingMainThreadCall();
      lLock.lock();
      continue;
    }
    return lWoken;
  }
}

// ---- TCOMThread --------------------------------------------------------------------------

TCOMThread::TCOMThread(std::function<void()> pExecute, Ref<IInterface> pComObjectToKeepAlive, bool pFreeThreaded,
                       bool /*pFreeOnTerminate: threads always free themselves*/)
    : fComObjectToKeepAlive(std::move(pComObjectToKeepAlive))
    , fFreeThreaded(pFreeThreaded)
    , fExecute(std::move(pExecute))
{
}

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
