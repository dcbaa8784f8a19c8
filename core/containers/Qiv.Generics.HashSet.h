// The thread-safe hash set and the observer set built on it:
// - TConcurrentHashSet<T>: an unordered set, each member held once (equality and hash of
//   T: a Ref<I> member is the same member only as the same reference, a number as the
//   same value). Reads take its lock shared, changes exclusively; enumeration walks a
//   snapshot.
// - TObservable<T>: the observers of one source of change notifications. Notify takes
//   the current snapshot of the observers and calls them with no lock held, on the
//   calling thread, so an observer may subscribe, unsubscribe or notify from inside Update.
//
// Both answer queries only for ISimpleSet<T> (TObservable also IObservable<T>) and
// IDisposable: a query for the parent IEnumerable<T> fails, while an upcast of the
// ISimpleSet<T> reference to it works.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/containers/Qiv.Generics.Enumerators.h"
#include "core/containers/Qiv.Interfaces.h"
#include "core/threading/Qiv.ThreadUtils.h"

#include <QList>
#include <QSet>
#include <atomic>
#include <mutex>
#include <utility>

// Members live in a QSet that is never copied or shared, so no other thread ever sees
// its buffer; an empty set allocates nothing. The members have no order of their own:
// enumeration, ToArray and Notify follow the hash table's internal order, which stays
// the same while the set is unchanged. Any thread may call any operation. Members that
// Dispose drops are released after the lock is released, so their destructors may call
// the set.
template <class T>
class TConcurrentHashSet : public TDisposableObject, public virtual ISimpleSet<T>
{
public:
  TConcurrentHashSet() = default;

  // Removes every member; the set stays usable. Exclusive.
  void Dispose() override
  {
    QSet<T> lDropped;
    {
      TWriteLockGuard lGuard(fLock);
      std::swap(lDropped, fHashSet);
    }
  }

  // A snapshot of the members; walking it holds no lock.
  Ref<IEnumerator<T>> GetEnumerator() override { return Make<TDeletionSafeEnumerator<T>>(ToArray()); }

  // A member already present stays one member, unchanged. Exclusive.
  void Add(const T& pItem) override
  {
    TWriteLockGuard lGuard(fLock);
    fHashSet.insert(pItem);
  }

  // A non-member is ignored. Exclusive. (The caller's pItem keeps the member alive past
  // the lock.)
  void Remove(const T& pItem) override
  {
    TWriteLockGuard lGuard(fLock);
    fHashSet.remove(pItem);
  }

  bool Contains(const T& pItem) override
  {
    TReadLockGuard lGuard(fLock);
    return fHashSet.contains(pItem);
  }

  // A new array of the members in the set's internal order, independent of the set.
  // Shared.
  QList<T> ToArray()
  {
    TReadLockGuard lGuard(fLock);
    return QList<T>(fHashSet.cbegin(), fHashSet.cend());
  }

  // Refuses IEnumerable<T> (see the unit comment).
  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override
  {
    if (pQuery.Is<IEnumerable<T>>())
      return nullptr;
    return TDisposableObject::QueryInterface(pQuery);
  }

private:
  QSet<T> fHashSet;
  TSlimReaderWriterLock fLock;
};

// The observer set of one source. The source creates it, keeps it for its own lifetime
// and serves its observer operations through it; Dispose drops every subscription at
// once and leaves it usable. Named descendants may add an interface of their own.
//
// Notify is called for every change of a tree (every filled file node tells its root), so
// it reads a snapshot of the observers instead of copying the set: each change of the set
// makes a new snapshot, one at a time in the order of the changes, and a pass shares the
// current one (no copy, no count per observer). A snapshot replaced or dropped is released
// after every lock, so an observer's destructor may use the set.
template <class T>
class TObservable : public TConcurrentHashSet<Ref<IObserver<T>>>, public virtual IObservable<T>
{
  using TBase = TConcurrentHashSet<Ref<IObserver<T>>>;

public:
  TObservable() = default;

  void Dispose() override
  {
    TBase::Dispose();
    RenewSnapshot();
  }
  void Add(const Ref<IObserver<T>>& pItem) override
  {
    TBase::Add(pItem);
    RenewSnapshot();
  }
  void Remove(const Ref<IObserver<T>>& pItem) override
  {
    TBase::Remove(pItem);
    RenewSnapshot();
  }

  // Registering a registered observer again changes nothing. Exclusive.
  void Subscribe(const Ref<IObserver<T>>& pObserver) override { Add(pObserver); }
  // An observer that is not registered is ignored. Exclusive.
  void Unsubscribe(const Ref<IObserver<T>>& pObserver) override { Remove(pObserver); }

  // Calls Update of every observer registered when the call began, on this thread, with
  // no lock held. The snapshot keeps each observer alive until the pass ends; an observer
  // unsubscribed meanwhile is still called if its turn has not come, one subscribed
  // meanwhile first hears the next Notify. An exception from an observer ends the pass
  // and reaches the caller.
  void Notify(const T& pValue, TElementOperation pOperation) override
  {
    if (fCount.load(std::memory_order_acquire) == 0)
      return;
    QList<Ref<IObserver<T>>> lObservers;
    {
      TReadLockGuard lGuard(fSnapshotLock);
      lObservers = fSnapshot;
    }
    for (const Ref<IObserver<T>>& lObserver : std::as_const(lObservers))
      lObserver->Update(pValue, pOperation);
  }

private:
  // Makes the snapshot of the set as it is now. Renewals run one at a time, so the last
  // one sees every change made before it.
  void RenewSnapshot()
  {
    QList<Ref<IObserver<T>>> lReplaced;
    {
      std::lock_guard<std::mutex> lRenewal(fRenewal);
      QList<Ref<IObserver<T>>> lNew = this->ToArray();
      const int lCount = static_cast<int>(lNew.size());
      {
        TWriteLockGuard lGuard(fSnapshotLock);
        std::swap(fSnapshot, lNew);
        fCount.store(lCount, std::memory_order_release);
      }
      lReplaced = std::move(lNew);
    }
  }

  std::mutex fRenewal;
  TSlimReaderWriterLock fSnapshotLock;
  QList<Ref<IObserver<T>>> fSnapshot;
  std::atomic<int> fCount{0};
};
