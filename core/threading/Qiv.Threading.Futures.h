// Futures: a value of type T computed by a work item on a worker pool while another thread
// waits for it, without limit (GetValue) or for a bounded time (TryGetValue). Mostly used
// to put a time limit on calls that can hang. TImmediateFuture<T> answers an already
// known value through the same interface.
//
// GetValue waits as WaitFor does (woken when the future finishes, the status re-read every
// 20 ms); TryGetValue too, for at most its time-out. Waits process no messages: a wait on
// the main thread blocks it, and a future's function must never wait for the main thread
// when the main thread may be the waiter. Giving up a wait never
// stops the work; the future stays in its pool, runs to its end and drops its value with
// the last reference.
//
// Every instantiation is its own interface (IFuture<bool> and IFuture<QString> are
// unrelated); keep the typed reference the factory returned.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "core/threading/Qiv.Threading.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>

template <class T>
class IFuture : public virtual IInterface
{
public:
  // Waits until the future is Completed or Canceled, then answers the value it holds
  // (the default value of T when it was cancelled before the work set one).
  virtual T GetValue() = 0;
  // Waits at most about pTimeout ms. Answers Completed or Canceled when the future
  // finished within that time, else Running; pValue receives the value held at that
  // moment in every case.
  virtual TTaskStatus TryGetValue(uint64_t pTimeout, T& pValue) = 0;
  virtual TTaskStatus GetStatus() = 0;
};

namespace QivDetail {
// TryGetValue counts its time-out in whole steps of 40 ms.
inline constexpr uint64_t cFutureTimedWaitStep = 40;
} // namespace QivDetail

// A work item that produces a value. Descendants override DoWork and store the value with
// SetResult; they may override GetResult to build the value when it is asked for.
// The result is written by the worker and read by waiters under the future's own lock,
// so a waiter that stops early gets the default value or the complete value, never a
// partly written one; the status is published after the result is written.
template <class T>
class TFuture : public TBasicWorkItem, public virtual IFuture<T>
{
public:
  // A TAnonymousFuture<T> over pFunction, not queued: add its IWorkItem face to a pool of
  // your choice (Supports<IWorkItem>(future)).
  static Ref<IFuture<T>> Construct(std::function<T()> pFunction, Ref<ICancellationIndicator> pCancellationIndicator);
  // As Construct, then added with priority Normal to pThreadPool, or to the process-wide
  // pool when pThreadPool is nil.
  static Ref<IFuture<T>> CreateAndQueue(std::function<T()> pFunction,
                                        Ref<ICancellationIndicator> pCancellationIndicator,
                                        Ref<IWorkerThreadPool> pThreadPool = nullptr);

  T GetValue() override
  {
    this->WaitFor();
    return GetResult();
  }

  // The time-out is rounded down to whole 40 ms steps; under one step the status is not
  // looked at (Running). Otherwise the wait ends when the future finishes, or after the
  // steps have passed.
  TTaskStatus TryGetValue(uint64_t pTimeout, T& pValue) override
  {
    pValue = T();
    const uint64_t lSteps = pTimeout / QivDetail::cFutureTimedWaitStep;
    if (lSteps > 0 && this->WaitForFinalStatus(std::chrono::milliseconds(lSteps * QivDetail::cFutureTimedWaitStep))) {
      const TTaskStatus lStatus = GetStatus();
      pValue = GetResult();
      return lStatus;
    }
    pValue = GetResult();
    return TTaskStatus::Running;
  }

  // The work item's status query (a cancelled indicator makes the future Canceled first).
  TTaskStatus GetStatus() override { return TBasicWorkItem::GetStatus(); }

  // The value handed out by GetValue and TryGetValue; the default value of T until the
  // work has set one.
  virtual T GetResult()
  {
    TReadLockGuard lGuard(fResultLock);
    return fResult;
  }

protected:
  // For descendants: completion is delivered on the worker thread.
  explicit TFuture(Ref<ICancellationIndicator> pCancellationIndicator)
      : TBasicWorkItem(std::move(pCancellationIndicator))
  {
    SetFireOnWorkDoneSynchronized(false);
  }
  // For TAnonymousFuture: completion stays on the main thread, as in every work item.
  struct TMainThreadCompletion
  {
  };
  TFuture(Ref<ICancellationIndicator> pCancellationIndicator, TMainThreadCompletion)
      : TBasicWorkItem(std::move(pCancellationIndicator))
  {
  }

  // Called by DoWork of descendants, once, on the worker.
  void SetResult(T pValue)
  {
    TWriteLockGuard lGuard(fResultLock);
    fResult = std::move(pValue);
  }

private:
  TSlimReaderWriterLock fResultLock;
  T fResult{};
};

// A future whose value is computed by a closure. The closure lives as long as the future,
// so data it writes stays valid after a waiter timed out. When the closure raises, the
// future ends Canceled with the default value and the exception goes to the background
// exception handler, never to the waiter: capture errors in the closure when you need them.
template <class T>
class TAnonymousFuture : public TFuture<T>
{
public:
  TAnonymousFuture(std::function<T()> pFunction, Ref<ICancellationIndicator> pCancellationIndicator)
      : TFuture<T>(std::move(pCancellationIndicator), typename TFuture<T>::TMainThreadCompletion{})
      , fFunction(std::move(pFunction))
  {
  }

  void DoWork() override { this->SetResult(fFunction()); }

private:
  const std::function<T()> fFunction;
};

template <class T>
Ref<IFuture<T>> TFuture<T>::Construct(std::function<T()> pFunction, Ref<ICancellationIndicator> pCancellationIndicator)
{
  return Make<TAnonymousFuture<T>>(std::move(pFunction), std::move(pCancellationIndicator));
}

template <class T>
Ref<IFuture<T>> TFuture<T>::CreateAndQueue(std::function<T()> pFunction,
                                           Ref<ICancellationIndicator> pCancellationIndicator,
                                           Ref<IWorkerThreadPool> pThreadPool)
{
  Ref<TAnonymousFuture<T>> lFuture = Make<TAnonymousFuture<T>>(std::move(pFunction), std::move(pCancellationIndicator));
  Ref<IWorkerThreadPool> lPool = pThreadPool ? std::move(pThreadPool) : TWorkerPool::GlobalInstance();
  lPool->AddWorkItem(Ref<IWorkItem>(lFuture), TPriority::Normal);
  return lFuture;
}

// An already completed future over a known value; not a work item, never queued. Any
// thread may ask it; it never waits. The value is released with the future.
template <class T>
class TImmediateFuture : public TInterfacedObject, public virtual IFuture<T>
{
public:
  explicit TImmediateFuture(T pResult)
      : fResult(std::move(pResult))
  {
  }

  T GetValue() override { return fResult; }
  // Ignores pTimeout.
  TTaskStatus TryGetValue(uint64_t, T& pValue) override
  {
    pValue = fResult;
    return TTaskStatus::Completed;
  }
  TTaskStatus GetStatus() override { return TTaskStatus::Completed; }

private:
  const T fResult;
};
