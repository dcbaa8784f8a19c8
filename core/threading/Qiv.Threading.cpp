#include "core/threading/Qiv.Threading.h"

#include "core/threading/ThreadPool.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace {

bool IsFinalStatus(TTaskStatus pStatus) noexcept
{
  return pStatus == TTaskStatus::Completed || pStatus == TTaskStatus::Canceled;
}

// How often a waiter re-reads the status, which consults the item's token: a token cancelled
// from outside changes no status until someone reads it, and tokens have no event.
constexpr std::chrono::milliseconds cWaitRecheckPeriod{20};

// Waiters on a work item sleep on one of a few process-wide condition variables chosen by
// the item's address, so a work item carries no mutex of its own. The stripes are never
// destroyed: a worker of a pool may still end an item (and wake its waiters) while the
// process runs its exit handlers, which would otherwise destroy them under its feet.
struct alignas(64) TWaitStripe
{
  std::mutex fMutex;
  std::condition_variable fCondition;
};

constexpr std::size_t cWaitStripeCount = 64;

TWaitStripe& WaitStripeOf(const void* pItem) noexcept
{
  static TWaitStripe* const sStripes = new TWaitStripe[cWaitStripeCount];
  const auto lAddress = reinterpret_cast<std::uintptr_t>(pItem);
  return sStripes[(lAddress >> 6) % cWaitStripeCount];
}

} // namespace

// ---- tokens ------------------------------------------------------------------------------

Ref<ICancellationToken> TCancellationToken::Construct()
{
  return Make<TCancellationToken>();
}

CancellationToken::CancellationToken(const CancellationToken& pOther)
{
  fCancellationToken.store(pOther.Current().Detach(), std::memory_order_release);
}

CancellationToken& CancellationToken::operator=(const CancellationToken& pOther)
{
  if (this == &pOther)
    return *this;
  ICancellationToken* lNew = pOther.Current().Detach();
  ICancellationToken* lOld;
  {
    TWriteLockGuard lGuard(fLock);
    lOld = fCancellationToken.exchange(lNew, std::memory_order_acq_rel);
  }
  if (lOld)
    lOld->Release();
  return *this;
}

CancellationToken::~CancellationToken()
{
  if (ICancellationToken* lToken = fCancellationToken.load(std::memory_order_acquire))
    lToken->Release();
}

Ref<ICancellationToken> CancellationToken::Current() const
{
  // The shared lock keeps Reset from releasing the token between the load and AddRef.
  TReadLockGuard lGuard(fLock);
  return Ref<ICancellationToken>(fCancellationToken.load(std::memory_order_acquire));
}

Ref<ICancellationToken> CancellationToken::Token() const
{
  for (;;) {
    if (Ref<ICancellationToken> lToken = Current())
      return lToken;
    Ref<ICancellationToken> lNew = TCancellationToken::Construct();
    // The record's own reference, counted before publishing: a Reset right after the
    // exchange may release it while we still hold ours.
    ICancellationToken* lForRecord = Ref<ICancellationToken>(lNew).Detach();
    ICancellationToken* lExpected = nullptr;
    if (fCancellationToken.compare_exchange_strong(lExpected, lForRecord, std::memory_order_acq_rel))
      return lNew;
    lForRecord->Release(); // another thread won; take its token on the next pass
  }
}

void CancellationToken::Cancel()
{
  if (Ref<ICancellationToken> lToken = Current())
    lToken->Cancel();
}

void CancellationToken::Reset()
{
  Cancel();
  ICancellationToken* lOld;
  {
    TWriteLockGuard lGuard(fLock);
    lOld = fCancellationToken.exchange(nullptr, std::memory_order_acq_rel);
  }
  if (lOld)
    lOld->Release();
}

bool CancellationToken::IsCancellationRequested() const
{
  Ref<ICancellationToken> lToken = Current();
  return lToken && lToken->IsCancellationRequested();
}

// ---- TBasicWorkItem ----------------------------------------------------------------------

TBasicWorkItem::TBasicWorkItem(Ref<ICancellationIndicator> pCancellationToken, TWorkDoneEvent pOnWorkDone)
    : fOnWorkDone(std::move(pOnWorkDone))
    , fCancellationToken(std::move(pCancellationToken))
{
}

TWorkDoneEvent TBasicWorkItem::GetOnWorkDone()
{
  TReadLockGuard lGuard(fLock);
  return fOnWorkDone;
}

void TBasicWorkItem::SetOnWorkDone(const TWorkDoneEvent& pValue)
{
  TWorkDoneEvent lOld = pValue;
  {
    TWriteLockGuard lGuard(fLock);
    fOnWorkDone.swap(lOld);
  }
}

TTaskStatus TBasicWorkItem::GetStatus()
{
  if (fCancellationToken && RawStatus() != TTaskStatus::Canceled && fCancellationToken->IsCancellationRequested())
    SetStatus(TTaskStatus::Canceled);
  return RawStatus();
}

void TBasicWorkItem::SetStatus(TTaskStatus pValue)
{
  if (pValue == TTaskStatus::Canceled && RawStatus() != TTaskStatus::Canceled)
    Terminate();
  StoreStatus(pValue);
}

void TBasicWorkItem::StoreStatus(TTaskStatus pValue)
{
  if (pValue == TTaskStatus::Running || pValue == TTaskStatus::Paused || pValue == TTaskStatus::Completed) {
    // A cancel that arrives between a worker's look at the status and its store stays:
    // only a new queueing (WaitingToRun, Created) replaces Canceled. Neither does a pause
    // or a resume replace Completed (a pause of the worker racing with the item's end, a
    // resume of an item that has finished): its waiters would wait for an end that came.
    const bool lKeepsCompleted = pValue != TTaskStatus::Completed;
    TTaskStatus lCurrent = fStatus.load(std::memory_order_acquire);
    do {
      if (lCurrent == TTaskStatus::Canceled || (lKeepsCompleted && lCurrent == TTaskStatus::Completed))
        return;
    } while (!fStatus.compare_exchange_weak(lCurrent, pValue, std::memory_order_seq_cst, std::memory_order_acquire));
  } else {
    // Sequentially consistent with the waiter's increment and status read: either the
    // waiter sees this status before it sleeps, or this store sees the waiter and wakes it.
    if (pValue == TTaskStatus::WaitingToRun)
      fQueued.store(true, std::memory_order_relaxed);
    fStatus.store(pValue, std::memory_order_seq_cst);
  }
  if (fWaiters.load(std::memory_order_seq_cst) != 0)
    WakeWaiters();
  // A thread waiting for work to leave the pool looks again. An item run in place (the
  // fills of an export's folders) was never in a pool: waking the main thread for each
  // of those cost a futex call and a switch per folder.
  if (IsFinalStatus(pValue) && fQueued.load(std::memory_order_relaxed))
    SignalWorkItemEnd(this);
}

void TBasicWorkItem::WakeWaiters()
{
  TWaitStripe& lStripe = WaitStripeOf(this);
  {
    // Taking the mutex orders the notify after a waiter's check under it.
    std::lock_guard<std::mutex> lGuard(lStripe.fMutex);
  }
  lStripe.fCondition.notify_all();
}

void TBasicWorkItem::Terminate()
{
  StoreStatus(TTaskStatus::Canceled);
}

bool TBasicWorkItem::IsCancellationRequested()
{
  return RawStatus() == TTaskStatus::Canceled || (fCancellationToken && fCancellationToken->IsCancellationRequested());
}

bool TBasicWorkItem::WaitFor()
{
  if (IsFinalStatus(GetStatus()))
    return true;
  return WaitForEvent(TWaitClock::time_point::max(), [this] { return IsFinalStatus(RawStatus()); });
}

bool TBasicWorkItem::WaitForFinalStatus(std::chrono::milliseconds pTimeout)
{
  if (IsFinalStatus(GetStatus()))
    return true;
  return WaitForEvent(TWaitClock::now() + pTimeout, [this] { return IsFinalStatus(RawStatus()); });
}

bool TBasicWorkItem::WaitForEvent(TWaitClock::time_point pDeadline, const std::function<bool()>& pReady)
{
  TWaitStripe& lStripe = WaitStripeOf(this);
  fWaiters.fetch_add(1, std::memory_order_seq_cst);
  bool lReady = false;
  for (;;) {
    (void)GetStatus(); // a cancelled token makes the item Canceled here
    lReady = pReady();
    const TWaitClock::time_point lNow = TWaitClock::now();
    if (lReady || lNow >= pDeadline)
      break;
    std::unique_lock<std::mutex> lLock(lStripe.fMutex);
    lReady = pReady();
    if (lReady)
      break;
    lStripe.fCondition.wait_until(lLock, pDeadline - lNow > cWaitRecheckPeriod ? lNow + cWaitRecheckPeriod : pDeadline);
  }
  fWaiters.fetch_sub(1, std::memory_order_relaxed);
  return lReady;
}

void TBasicWorkItem::WaitWhilePaused()
{
  if (RawStatus() == TTaskStatus::Paused)
    WaitForEvent(TWaitClock::time_point::max(), [this] { return RawStatus() != TTaskStatus::Paused; });
}

void TBasicWorkItem::Finished()
{
  if (GetStatus() == TTaskStatus::Canceled)
    return;
  if (FireOnWorkDoneSynchronized() && !IsMainThread()) {
    Ref<TBasicWorkItem> lSelf(this);
    QueueOnMainThread([lSelf] { lSelf->Finished(); });
    return;
  }
  DeliverWorkDone();
}

void TBasicWorkItem::DeliverWorkDone()
{
  DoWorkDone();
  if (TWorkDoneEvent lEvent = GetOnWorkDone())
    lEvent(Ref<IWorkItem>(this));
}

// ---- TAsyncProcedure ---------------------------------------------------------------------

TAsyncProcedure::TAsyncProcedure(std::function<void()> pMethod, Ref<ICancellationIndicator> pCancellationToken,
                                 std::function<void()> pOnWorkDone)
    : TBasicWorkItem(std::move(pCancellationToken))
    , fProcedure(std::move(pMethod))
    , fWorkDone(std::move(pOnWorkDone))
{
}

Ref<TAsyncProcedure> TAsyncProcedure::CreateNoAdd(std::function<void()> pMethod,
                                                  Ref<ICancellationIndicator> pCancellationToken,
                                                  TWorkDoneEvent pOnWorkDone, int64_t pTag)
{
  Ref<TAsyncProcedure> lItem = Make<TAsyncProcedure>(std::move(pMethod), std::move(pCancellationToken));
  lItem->SetOnWorkDone(pOnWorkDone);
  lItem->SetTag(pTag);
  return lItem;
}

Ref<IWorkItem> TAsyncProcedure::CreateAndQueue(std::function<void()> pMethod,
                                               Ref<ICancellationIndicator> pCancellationToken,
                                               std::function<void()> pOnWorkDone)
{
  Ref<IWorkItem> lItem =
      Make<TAsyncProcedure>(std::move(pMethod), std::move(pCancellationToken), std::move(pOnWorkDone));
  TWorkerPool::GlobalInstance()->AddWorkItem(lItem, TPriority::Normal);
  return lItem;
}

void TAsyncProcedure::DoWork()
{
  WaitWhilePaused();
  if (GetStatus() != TTaskStatus::Canceled && fProcedure)
    fProcedure();
}

void TAsyncProcedure::DoWorkDone()
{
  if (fWorkDone)
    fWorkDone();
}

TProcedureWorkItemWithRef::TProcedureWorkItemWithRef(std::function<void()> pMethod, Ref<IInterface> pKeepAlive)
    : TAsyncProcedure(std::move(pMethod))
    , fRef(std::move(pKeepAlive))
{
}

Ref<TProcedureWorkItemWithRef> TProcedureWorkItemWithRef::CreateNoAdd(std::function<void()> pMethod,
                                                                      Ref<IInterface> pKeepAlive)
{
  return Make<TProcedureWorkItemWithRef>(std::move(pMethod), std::move(pKeepAlive));
}

Ref<IWorkItem> TProcedureWorkItemWithRef::CreateAndQueue(std::function<void()> pMethod, Ref<IInterface> pKeepAlive)
{
  Ref<IWorkItem> lItem = CreateNoAdd(std::move(pMethod), std::move(pKeepAlive));
  TWorkerPool::GlobalInstance()->AddWorkItem(lItem, TPriority::Normal);
  return lItem;
}

// ---- TDelayedProcedure -------------------------------------------------------------------

TDelayedProcedure::TDelayedProcedure(std::function<void()> pMethod, int32_t pDelay, bool pExecuteAsynchronous,
                                     Ref<ICancellationIndicator> pCancellationToken)
    : TBasicWorkItem(std::move(pCancellationToken))
    , fDelay(pDelay)
    , fMethod(std::move(pMethod))
    , fExecuteAsynchronous(pExecuteAsynchronous)
{
  SetFireOnWorkDoneSynchronized(false);
}

Ref<IWorkItem> TDelayedProcedure::CreateAndQueue(std::function<void()> pMethod, int32_t pDelay,
                                                 bool pExecuteAsynchronous,
                                                 Ref<ICancellationIndicator> pCancellationToken)
{
  Ref<IWorkItem> lItem =
      Make<TDelayedProcedure>(std::move(pMethod), pDelay, pExecuteAsynchronous, std::move(pCancellationToken));
  TWorkerPool::GlobalInstance()->AddWorkItem(lItem, TPriority::Normal);
  return lItem;
}

Ref<IWorkItem> TDelayedProcedure::CreateAndQueue(std::function<void()> pMethod,
                                                 Ref<ICancellationIndicator> pCancellationToken)
{
  return CreateAndQueue(std::move(pMethod), 0, true, std::move(pCancellationToken));
}

bool TDelayedProcedure::WaitOutDelay()
{
  if (fDelay <= 0)
    return true;
  TWaitClock::time_point lDeadline = TWaitClock::now() + std::chrono::milliseconds(fDelay);
  for (;;) {
    WaitForEvent(lDeadline, [this] {
      const TTaskStatus lStatus = RawStatus();
      return lStatus == TTaskStatus::Canceled || lStatus == TTaskStatus::Paused;
    });
    if (GetStatus() == TTaskStatus::Canceled)
      return false;
    if (RawStatus() == TTaskStatus::Paused) {
      // The time paused does not count.
      const TWaitClock::time_point lPausedAt = TWaitClock::now();
      WaitWhilePaused();
      lDeadline += TWaitClock::now() - lPausedAt;
    } else if (TWaitClock::now() >= lDeadline) {
      return true;
    }
  }
}

void TDelayedProcedure::DoWork()
{
  if (!WaitOutDelay())
    return;
  if (!fExecuteAsynchronous) {
    Ref<TDelayedProcedure> lSelf(this);
    QueueOnMainThread([lSelf] { lSelf->RunOnMainThread(); });
    return;
  }
  WaitWhilePaused();
  if (GetStatus() != TTaskStatus::Canceled && fMethod)
    fMethod();
}

void TDelayedProcedure::RunOnMainThread()
{
  WaitWhilePaused();
  if (GetStatus() != TTaskStatus::Canceled && fMethod)
    fMethod();
}

void WaitForWorkItems(IWorkItems pWorkItems)
{
  for (const Ref<IWorkItem>& lItem : pWorkItems)
    lItem->WaitFor();
}

// ---- TWorkItemEnd ------------------------------------------------------------------------

namespace {

struct TWorkItemEndState
{
  bool Running = false;
  std::vector<std::function<void()>> Procedures;
};

thread_local TWorkItemEndState tWorkItemEnd;

} // namespace

bool TWorkItemEnd::Register(std::function<void()> pProcedure)
{
  if (!tWorkItemEnd.Running || !pProcedure)
    return false;
  tWorkItemEnd.Procedures.push_back(std::move(pProcedure));
  return true;
}

bool TWorkItemEnd::InWorkItem() noexcept
{
  return tWorkItemEnd.Running;
}

void TWorkItemEnd::Begin() noexcept
{
  tWorkItemEnd.Running = true;
}

void TWorkItemEnd::End() noexcept
{
  TWorkItemEndState& lState = tWorkItemEnd;
  // A procedure may register another one (it runs in this loop too).
  while (!lState.Procedures.empty()) {
    const std::function<void()> lProcedure = std::move(lState.Procedures.back());
    lState.Procedures.pop_back();
    try {
      lProcedure();
    } catch (...) {
      HandleBackgroundException(nullptr, std::current_exception());
    }
  }
  lState.Running = false;
}

// ---- TWorkerPool -------------------------------------------------------------------------

Ref<IWorkerThreadPool> TWorkerPool::GlobalInstance()
{
  return Ref<IWorkerThreadPool>(TWorkerThreadPool::Instance());
}

Ref<IWorkerThreadPool> TWorkerPool::ExistingGlobalInstance()
{
  return Ref<IWorkerThreadPool>(TWorkerThreadPool::ExistingInstance());
}

Ref<IWorkerThreadPool> TWorkerPool::CreateInstance(const TWorkerPoolConfig& pWorkerPoolConfig)
{
  return Make<TWorkerThreadPoolRefCounted>(pWorkerPoolConfig);
}

Ref<IWorkerThreadPool> TWorkerPool::CreateInstance(TAllWorkItemsFinished pAllWorkItemsFinished)
{
  TWorkerPoolConfig lConfig = TWorkerPoolConfig::Create();
  lConfig.OnAllWorkItemsFinished = std::move(pAllWorkItemsFinished);
  return CreateInstance(lConfig);
}

void TWorkerPool::Finalize()
{
  TWorkerThreadPool::FinalizeInstance();
  TWorkerThreadPoolRefCounted::WaitForPendingDestructions();
}
