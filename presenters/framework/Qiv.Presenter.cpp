#include "presenters/framework/Qiv.Presenter.h"

#include "model/Qiv.MetaData.Cache.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"

#include <QCoreApplication>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

// What a delayed update holds (the procedure and the token, both counting the presenter),
// let go on the main thread. The update's item ends on a worker; a presenter whose window
// went meanwhile must not end there, since its last steps touch its widgets.
struct TDelayedUpdate
{
  std::function<void()> Procedure;
  Ref<ICancellationIndicator> Cancellation;

  // The last holder off the main thread hands it there (where a queue that is dropped lets
  // it go too).
  static std::shared_ptr<TDelayedUpdate> Hold(std::function<void()> pProcedure,
                                              Ref<ICancellationIndicator> pCancellation)
  {
    return std::shared_ptr<TDelayedUpdate>(new TDelayedUpdate{std::move(pProcedure), std::move(pCancellation)},
                                           [](TDelayedUpdate* pUpdate) {
                                             if (IsMainThread() || !QCoreApplication::instance()) {
                                               delete pUpdate;
                                               return;
                                             }
                                             QueueOnMainThread([lOwned = std::shared_ptr<TDelayedUpdate>(pUpdate)] {});
                                           });
  }
};

// The update's token as its item asks it, without a count of the presenter of its own.
class TDelayedUpdateCancellation : public TInterfacedObject, public virtual ICancellationIndicator
{
public:
  explicit TDelayedUpdateCancellation(std::shared_ptr<TDelayedUpdate> pUpdate)
      : fUpdate(std::move(pUpdate))
  {
  }
  bool IsCancellationRequested() override
  {
    return fUpdate->Cancellation && fUpdate->Cancellation->IsCancellationRequested();
  }

private:
  const std::shared_ptr<TDelayedUpdate> fUpdate;
};

class TPoolDelayQueue : public TInterfacedObject, public virtual IPresenterDelayQueue
{
public:
  void QueueDelayed(std::function<void()> pProcedure, int32_t pDelay,
                    const Ref<ICancellationIndicator>& pCancellation) override
  {
    const std::shared_ptr<TDelayedUpdate> lUpdate = TDelayedUpdate::Hold(std::move(pProcedure), pCancellation);
    TDelayedProcedure::CreateAndQueue(
        [lUpdate] {
          if (lUpdate->Procedure)
            lUpdate->Procedure();
        },
        pDelay, true, ::Make<TDelayedUpdateCancellation>(lUpdate));
  }
  // The pool's items see the cancellation themselves.
  void DropPending(ICancellationIndicator*) override {}
};

} // namespace

Ref<IPresenterDelayQueue> IPresenterDelayQueue::PoolInstance()
{
  static const Ref<IPresenterDelayQueue> sInstance = Make<TPoolDelayQueue>();
  return sInstance;
}

template <class T>
TPresenter<T>::TPresenter(const Ref<IPresenterManager<T>>& pPresenterManager, const TPresenterID& pPresenterID)
    : fPresenterManager(pPresenterManager)
    , fPresenterID(pPresenterID)
    , fDelayQueue(IPresenterDelayQueue::PoolInstance())
{
}

template <class T>
TPresenter<T>::TPresenter()
    : TPresenter(nullptr, TPresenterID())
{
}

template <class T>
void TPresenter<T>::Dispose()
{
  fIsCancellationRequested.store(true, std::memory_order_release);
  // A queue that holds its procedures itself would keep the presenter alive through them.
  if (fDelayQueue)
    fDelayQueue->DropPending(this);
  if (GetCurrentHierarchicalObject())
    Update(nullptr, ualFull);
}

template <class T>
void TPresenter<T>::Update(const Ref<T>& pToDisplay, TUpdateLevel pUpdateLevel)
{
  (void)pUpdateLevel;
  if (ObjectIdentity(pToDisplay.get()) != ObjectIdentity(GetCurrentHierarchicalObject().get()))
    SetCurrentHierarchicalObject(pToDisplay);
}

template <class T>
void TPresenter<T>::UpdateElement(const Ref<IHierarchicalObject>& pElement, TElementOperation pOperation)
{
  Ref<T> lElement = Supports<T>(pElement);
  if (pElement && !lElement)
    return;
  if (AcceptsElement(lElement, pOperation))
    DoUpdateElement(lElement, pOperation);
}

template <class T>
Ref<T> TPresenter<T>::GetCurrentHierarchicalObject() const
{
  TReadLockGuard lGuard(fCurrentLock);
  return fCurrentHierarchicalObject;
}

template <class T>
Ref<T> TPresenter<T>::ExchangeCurrentHierarchicalObject(Ref<T> pObject)
{
  {
    TWriteLockGuard lGuard(fCurrentLock);
    fCurrentHierarchicalObject.Swap(pObject);
  }
  return pObject; // the previous object, released by the caller outside the guard
}

template <class T>
void TPresenter<T>::SetCurrentHierarchicalObject(const Ref<T>& pObject)
{
  // An object whose last reference went is being destroyed: showing it would hold a
  // pointer that dies with it.
  Ref<T> lNew = pObject && IsInterfaceObjectDestroying(pObject.get()) ? nullptr : pObject;
  Ref<T> lOld = ExchangeCurrentHierarchicalObject(std::move(lNew));
}

template <class T>
int32_t TPresenter<T>::GetUpdateDelay(TElementOperation pOperation)
{
  (void)pOperation;
  return 500;
}

template <class T>
TUpdateLevel TPresenter<T>::GetUpdateLevel(TElementOperation pOperation)
{
  return pOperation == tvoInvalid ? ualRepaint : ualFull;
}

template <class T>
void TPresenter<T>::ExecuteInMainThread(std::function<void()> pProc)
{
  if (IsMainThread()) {
    pProc();
    return;
  }
  if (TMetaDataCache::AsyncAllowed() || !QCoreApplication::instance()) {
    QueueOnMainThread(std::move(pProc));
    return;
  }
  // An export runs: the caller waits until the main thread has run the procedure.
  struct TDone
  {
    std::mutex Lock;
    std::condition_variable Signal;
    bool Done = false;
  };
  auto lDone = std::make_shared<TDone>();
  QueueOnMainThread([lDone, lProc = std::move(pProc)] {
    struct TSignal
    {
      TDone& Done;
      ~TSignal()
      {
        {
          std::lock_guard lGuard(Done.Lock);
          Done.Done = true;
        }
        Done.Signal.notify_all();
      }
    } lSignal{*lDone};
    lProc();
  });
  std::unique_lock lLock(lDone->Lock);
  lDone->Signal.wait(lLock, [&lDone] { return lDone->Done; });
}

template <class T>
bool TPresenter<T>::AcceptsElement(const Ref<T>& pElement, TElementOperation pOperation)
{
  (void)pOperation;
  switch (GetUpdateOnElements()) {
  case TReactOnElementsConfiguration::None: return false;
  case TReactOnElementsConfiguration::All: return true;
  case TReactOnElementsConfiguration::CurrentElementOnly:
    return ObjectIdentity(pElement.get()) == ObjectIdentity(GetCurrentHierarchicalObject().get());
  case TReactOnElementsConfiguration::CurrentBranchOnly: {
    const Ref<IHierarchicalObject> lCurrent = Supports<IHierarchicalObject>(GetCurrentHierarchicalObject());
    const Ref<IHierarchicalObject> lElement = Supports<IHierarchicalObject>(pElement);
    if (!lCurrent || !lElement)
      return true;
    return ObjectIdentity(lCurrent.get()) == ObjectIdentity(lElement.get()) ||
           IsParentOf(lCurrent, lElement, 0x7FFFFFFF);
  }
  }
  return false;
}

template <class T>
void TPresenter<T>::DoUpdateElement(const Ref<T>& pElement, TElementOperation pOperation)
{
  if (pOperation == tvoRemove && pElement &&
      ObjectIdentity(pElement.get()) == ObjectIdentity(GetCurrentHierarchicalObject().get())) {
    Update(nullptr, ualFull);
    return;
  }
  TElementOperation lPending = fLastOperation.load(std::memory_order_acquire);
  for (;;) {
    if (lPending == tvoInvalid) {
      if (fLastOperation.compare_exchange_weak(lPending, pOperation, std::memory_order_acq_rel)) {
        // The first notification of a burst: one delayed update for all of it.
        Ref<TPresenter<T>> lSelf(this);
        fDelayQueue->QueueDelayed([lSelf] { lSelf->ProcessPendingOperation(); }, GetUpdateDelay(pOperation),
                                  Ref<ICancellationIndicator>(this));
        return;
      }
      continue;
    }
    // A burst is pending: raise its operation to the stronger one. When the delayed update
    // took it meanwhile, this notification starts the next burst (loop above).
    if (pOperation <= lPending || fLastOperation.compare_exchange_weak(lPending, pOperation, std::memory_order_acq_rel))
      return;
  }
}

template <class T>
void TPresenter<T>::ProcessPendingOperation()
{
  const TElementOperation lOperation = fLastOperation.exchange(tvoInvalid, std::memory_order_acq_rel);
  if (GetCurrentHierarchicalObject() && lOperation != tvoInvalid)
    UpdateStatus(GetUpdateLevel(lOperation));
}

template class TPresenter<IHierarchicalElement>;
template class TPresenter<IHierarchicalObject>;
