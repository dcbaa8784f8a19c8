// TPresenter<T>: the base of every presenter. It shows one current object, takes the
// element notifications of the model (IObserver of the roots' elements), filters them by
// its update scope and merges each burst into one delayed status update.
//
// Threads: UpdateElement runs on whatever thread notifies (scan and file-operation
// workers, the main thread) and never waits or locks beyond a short guard of the shown
// object; the merged update (ProcessPendingOperation, UpdateStatus) runs on a worker of
// the global pool after the delay. Update and SetCurrentHierarchicalObject run on the main
// thread, and on the notifying thread when the shown object leaves the model.
//
// Ownership: the presenter holds its manager (counted) and the shown object (counted). A
// pending delayed update holds the presenter until it runs or is dropped; Dispose requests
// cancellation, so pending updates are dropped, and lets go of the shown object.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/containers/Qiv.Interfaces.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "core/threading/Qiv.Threading.h"
#include "model/Qiv.Enumerators.Interfaces.h"
#include "presenters/framework/Qiv.Presenter.Interfaces.h"

#include <atomic>
#include <cstdint>
#include <functional>

// The element notifications a root sends (its tree's elements, whatever the presenter's T).
using IElementObserver = IObserver<Ref<IHierarchicalObject>>;

// Where a presenter's merged update waits out its delay. The default (PoolInstance) hands
// it to the global worker pool as a delayed procedure that runs on the worker; tests give
// a queue they drain themselves.
class IPresenterDelayQueue : public virtual IInterface
{
public:
  // Runs pProcedure once, pDelay ms from now, on a worker thread; not at all when
  // pCancellation reports cancellation before. Any thread.
  virtual void QueueDelayed(std::function<void()> pProcedure, int32_t pDelay,
                            const Ref<ICancellationIndicator>& pCancellation) = 0;
  // Forgets the pending procedures of pCancellation (their owner is being disposed).
  virtual void DropPending(ICancellationIndicator* pCancellation) = 0;

  // The global pool's delayed procedures.
  static Ref<IPresenterDelayQueue> PoolInstance();
};

// Which element notifications a presenter takes.
enum class TReactOnElementsConfiguration : uint8_t { None, All, CurrentElementOnly, CurrentBranchOnly };
QIV_ENUM_NAMES(TReactOnElementsConfiguration, "None", "All", "CurrentElementOnly", "CurrentBranchOnly");

template <class T>
class TPresenter : public TDisposableObject,
                   public virtual IPresenter<T>,
                   public virtual IElementObserver,
                   public virtual ICancellationIndicator
{
public:
  // Keeps the manager (counted) and the id; takes every notification. The presenter does
  // not register itself: its creator registers it with the manager.
  TPresenter(const Ref<IPresenterManager<T>>& pPresenterManager, const TPresenterID& pPresenterID);
  // Without manager and with the null id (presenters without a root connection).
  TPresenter();

  // ---- IPresenter
  // Sets cancellation (pending delayed updates are dropped) and shows nil.
  void Dispose() override;
  // Shows pToDisplay unless it is the object already shown; the level is the descendants'.
  void Update(const Ref<T>& pToDisplay, TUpdateLevel pUpdateLevel) override;
  Ref<IPresenterManager<T>> GetPresenterManager() override { return fPresenterManager; }

  // ---- IElementObserver: one notification of the shown root's elements
  void Update(const Ref<IHierarchicalObject>& pElement, TElementOperation pOperation) override
  {
    UpdateElement(pElement, pOperation);
  }
  // Passes the notification on to DoUpdateElement when AcceptsElement takes it. An element
  // that is no T is not taken.
  void UpdateElement(const Ref<IHierarchicalObject>& pElement, TElementOperation pOperation);

  // ---- ICancellationIndicator: true once Dispose ran.
  bool IsCancellationRequested() override { return fIsCancellationRequested.load(std::memory_order_acquire); }

  // ---- state
  // The object shown; nil when none. Any thread.
  Ref<T> GetCurrentHierarchicalObject() const;
  TPresenterID GetPresenterID() const { return fPresenterID; }
  TReactOnElementsConfiguration GetUpdateOnElements() const
  {
    return fUpdateOnElements.load(std::memory_order_relaxed);
  }
  void SetUpdateOnElements(TReactOnElementsConfiguration pValue)
  {
    fUpdateOnElements.store(pValue, std::memory_order_relaxed);
  }
  // The pending operation of the running burst; tvoInvalid when none.
  TElementOperation GetPendingOperation() const { return fLastOperation.load(std::memory_order_acquire); }
  // Where merged updates wait (PoolInstance unless set). Set before notifications arrive.
  void SetDelayQueue(const Ref<IPresenterDelayQueue>& pQueue) { fDelayQueue = pQueue; }

protected:
  // Shows pObject (nil for an object already being destroyed) and releases the previous one.
  virtual void SetCurrentHierarchicalObject(const Ref<T>& pObject);
  // The delay of a merged update in ms: 500.
  virtual int32_t GetUpdateDelay(TElementOperation pOperation);
  // ualFull for every operation but tvoInvalid (ualRepaint).
  virtual TUpdateLevel GetUpdateLevel(TElementOperation pOperation);
  // Refreshes the view after merged model changes; runs on a worker. Empty here.
  virtual void UpdateStatus(TUpdateLevel pUpdateLevel) { (void)pUpdateLevel; }
  // Runs pProc on the main thread: at once there; queued from other threads while
  // background queries are allowed, otherwise queued and waited for.
  virtual void ExecuteInMainThread(std::function<void()> pProc);
  // The notification filter (by the update scope; the operation is not looked at).
  virtual bool AcceptsElement(const Ref<T>& pElement, TElementOperation pOperation);
  // The merge: a removal of the shown object shows nil at once; anything else becomes or
  // raises the pending operation, and the first one of a burst queues the delayed update.
  virtual void DoUpdateElement(const Ref<T>& pElement, TElementOperation pOperation);

  // Where merged updates wait.
  const Ref<IPresenterDelayQueue>& GetDelayQueue() const { return fDelayQueue; }
  // Swaps the shown object under the guard and answers the previous one.
  Ref<T> ExchangeCurrentHierarchicalObject(Ref<T> pObject);

private:
  // The delayed update: takes the pending operation and calls UpdateStatus when something
  // is shown.
  void ProcessPendingOperation();

  std::atomic<TElementOperation> fLastOperation{tvoInvalid};
  const Ref<IPresenterManager<T>> fPresenterManager;
  std::atomic<bool> fIsCancellationRequested{false};
  mutable TSlimReaderWriterLock fCurrentLock; // guards fCurrentHierarchicalObject only
  Ref<T> fCurrentHierarchicalObject;
  const TPresenterID fPresenterID;
  std::atomic<TReactOnElementsConfiguration> fUpdateOnElements{TReactOnElementsConfiguration::All};
  Ref<IPresenterDelayQueue> fDelayQueue;
};

extern template class TPresenter<IHierarchicalElement>;
extern template class TPresenter<IHierarchicalObject>;
