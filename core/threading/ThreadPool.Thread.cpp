#include "core/threading/ThreadPool.h"

#include "core/system/Qiv.SysUtils.h"

#include <chrono>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

thread_local TQivThread* tCurrentThread = nullptr;

void SleepMs(int pMilliseconds)
{
  std::this_thread::sleep_for(std::chrono::milliseconds(pMilliseconds));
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
  fTerminated.store(true, std::memory_order_release);
  TerminatedSet();
}

bool TQivThread::WaitForFinished(uint32_t pTimeOut)
{
  std::unique_lock lLock(fFinishLock);
  return fFinishedCondition.wait_for(lLock, std::chrono::milliseconds(pTimeOut), [this] { return Finished(); });
}

bool TQivThread::CheckTerminated()
{
  while (Paused() && !Terminated())
    SleepMs(100);
  return Terminated() || (fCancellationIndicator && fCancellationIndicator->IsCancellationRequested());
}

void TQivThread::SetPaused(bool pValue)
{
  TTaskStatus lStatus = Status();
  if (pValue) {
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
  {
    std::lock_guard lGuard(fPoolLock);
    if (TCustomThreadPool* lPool = fThreadPool.load(std::memory_order_acquire)) {
      // The pool takes the handle and joins it later; it may delete itself in here.
      lPool->HandleThreadTermination(this);
    } else {
      std::lock_guard lHandleGuard(fHandleLock);
      if (fHandle.joinable())
        fHandle.detach();
    }
  }
  {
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
