// The thread-safe lists:
// - TBaseConcurrentList<T>: the list itself, abstract. Its items live in a QList guarded
//   by one slim reader/writer lock (reads shared, changes exclusive); every change is
//   announced through the virtual Notify, one call per item, after the lock is released
//   and on the thread that made the change. Enumeration walks a snapshot.
// - TConcurrentList<T>: announces to at most one change handler, given at construction.
// - TObservableConcurrentList<T>: announces to any number of observers through an
//   observable it owns, which it hands out when asked for IObservable<T>.
//
// Lists are made with CreateList (or TConcurrentList's constructor with a handler) and
// held as IConcurrentList<T>; the constructor without arguments is refused. A list
// answers queries for ISortable<T>, IEnumerable<T>, IConcurrentList<T> and IDisposable
// only: a query for ISimpleList<T> fails, while the upcast of the IConcurrentList<T>
// reference to it works.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/containers/Qiv.Generics.Enumerators.h"
#include "core/containers/Qiv.Generics.HashSet.h"
#include "core/containers/Qiv.Generics.h"
#include "core/containers/Qiv.Interfaces.h"
#include "core/threading/Qiv.ThreadUtils.h"

#include <QList>
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <memory>
#include <utility>

// Any thread may call any operation.
//
// While it holds its lock the list calls out only to the comparer (searches, Remove,
// Sort), which must not call back into the list. Items it drops (Remove, Delete, SetItem,
// DeleteRange, Clear) are released after the lock, so their destructors may use the list.
// Notify runs with no lock held: a handler or observer may call back into the list, and
// a change it makes announces itself inside the outer notification. Announcements of
// changes made at the same time by different threads are not ordered.
//
// Descendants may read fList while they hold fLock shared; one that changes fList under
// the exclusive lock calls SyncCount before releasing it. GetCount reads a copy of the
// count kept beside the list, without the lock.
template <class T>
class TBaseConcurrentList : public TDisposableObject, public virtual ISortable<T>, public virtual IConcurrentList<T>
{
public:
  // Lets CreateList (and only it) reach the constructors of the list classes; a
  // descendant takes it in its constructor and passes it on.
  class TCreateListKey
  {
    friend class TBaseConcurrentList<T>;
    TCreateListKey() = default;
  };

  // Refused: lists are made through CreateList. Raises ENotImplemented.
  TBaseConcurrentList()
  {
    throw ENotImplemented(
        ResStr("TBaseConcurrentList<T>.Create is not supported. Please use factory method CreateList."));
  }
  TBaseConcurrentList(TCreateListKey, const Ref<IComparer<T>>& pComparer, int pCapacity)
      : TBaseConcurrentList(pComparer, pCapacity)
  {
  }

  // Empties the list through the virtual Clear (announcing the items); stays usable.
  void Dispose() override { Clear(); }

  Ref<IEnumerator<T>> GetEnumerator() override { return Make<TDeletionSafeEnumerator<T>>(ToArray()); }

  T GetItem(int pIndex) override
  {
    TReadLockGuard lGuard(fLock);
    CheckIndex(pIndex);
    return fList.at(pIndex);
  }

  // No announcement.
  void SetItem(int pIndex, const T& pItem) override
  {
    [[maybe_unused]] T lReplaced; // released after the lock (declared before the guard)
    TWriteLockGuard lGuard(fLock);
    CheckIndex(pIndex);
    lReplaced = std::exchange(fList[pIndex], pItem);
  }

  int GetCount() override { return fCount.load(std::memory_order_acquire); }

  int Add(const T& pItem) override
  {
    int lIndex;
    {
      TWriteLockGuard lGuard(fLock);
      fList.append(pItem);
      lIndex = SyncCount() - 1;
    }
    Notify(pItem, caAdded);
    return lIndex;
  }

  // Removes the first item equal to pItem and announces pItem itself.
  int Remove(const T& pItem) override
  {
    int lIndex;
    [[maybe_unused]] T lRemoved; // released after the lock
    {
      TWriteLockGuard lGuard(fLock);
      lIndex = FindForward(pItem);
      if (lIndex < 0)
        return -1;
      lRemoved = fList.takeAt(lIndex);
      SyncCount();
    }
    Notify(pItem, caRemoved);
    return lIndex;
  }

  // Copies the source first (holding no lock, so the list itself may be the source),
  // appends the copy under one exclusive hold and announces exactly those items. A
  // source that raises leaves the list unchanged. Nil adds nothing.
  void AddRange(const Ref<IEnumerable<T>>& pItems) override
  {
    const QList<T> lAdded = TDeletionSafeEnumerator<T>::CreateEnumerable(pItems ? pItems->GetEnumerator() : nullptr);
    {
      TWriteLockGuard lGuard(fLock);
      AppendItems(lAdded);
      SyncCount();
    }
    NotifyEach(lAdded, caAdded);
  }

  void Insert(int pIndex, const T& pItem) override
  {
    {
      TWriteLockGuard lGuard(fLock);
      CheckInsertIndex(pIndex);
      fList.insert(pIndex, pItem);
      SyncCount();
    }
    Notify(pItem, caAdded);
  }

  void InsertRange(int pIndex, const QList<T>& pItems) override
  {
    {
      TWriteLockGuard lGuard(fLock);
      CheckInsertIndex(pIndex);
      const qsizetype lOldCount = fList.size();
      AppendItems(pItems);
      std::rotate(fList.begin() + pIndex, fList.begin() + lOldCount, fList.end());
      SyncCount();
    }
    NotifyEach(pItems, caAdded);
  }

  void Delete(int pIndex) override
  {
    T lRemoved;
    {
      TWriteLockGuard lGuard(fLock);
      CheckIndex(pIndex);
      lRemoved = fList.takeAt(pIndex);
      SyncCount();
    }
    Notify(lRemoved, caRemoved);
  }

  // pCount is lowered to the number of items; a count of 0 or less does nothing. A range
  // that then runs past the end raises and removes nothing.
  void DeleteRange(int pIndex, int pCount) override
  {
    QList<T> lRemoved;
    {
      TWriteLockGuard lGuard(fLock);
      const qsizetype lCount = std::min<qsizetype>(pCount, fList.size());
      if (lCount <= 0)
        return;
      CheckRange(pIndex, lCount);
      TakeRange(pIndex, lCount, lRemoved);
      SyncCount();
    }
    NotifyEach(lRemoved, caRemoved);
  }

  // Removes and announces every item, first item first.
  void Clear() override { DeleteRange(0, INT_MAX); }

  T First() override
  {
    TReadLockGuard lGuard(fLock);
    if (fList.isEmpty())
      RaiseIndexError(0);
    return fList.first();
  }

  T Last() override
  {
    TReadLockGuard lGuard(fLock);
    if (fList.isEmpty())
      RaiseIndexError(-1);
    return fList.last();
  }

  bool Contains(const T& pItem) override { return IndexOf(pItem) >= 0; }

  int IndexOf(const T& pItem) override
  {
    TReadLockGuard lGuard(fLock);
    return FindForward(pItem);
  }

  int LastIndexOf(const T& pItem) override
  {
    TReadLockGuard lGuard(fLock);
    for (qsizetype i = fList.size() - 1; i >= 0; --i)
      if (ItemsEqual(fList.at(i), pItem))
        return static_cast<int>(i);
    return -1;
  }

  // Announces once, with the default value of T, also for an empty list.
  void Reverse() override
  {
    {
      TWriteLockGuard lGuard(fLock);
      std::reverse(fList.begin(), fList.end());
    }
    Notify(T{}, caReseted);
  }

  // A new array, independent of the list.
  QList<T> ToArray() override
  {
    TReadLockGuard lGuard(fLock);
    return QList<T>(fList.cbegin(), fList.cend());
  }

  // Nil sorts by the list's own comparer. No announcement; equal items keep no defined
  // order.
  void Sort(const Ref<IComparer<T>>& pComparer) override
  {
    const Ref<IComparer<T>>& lComparer = pComparer ? pComparer : fComparer;
    TWriteLockGuard lGuard(fLock);
    std::sort(fList.begin(), fList.end(), [&lComparer](const T& pLeft, const T& pRight) {
      return (lComparer ? lComparer->Compare(pLeft, pRight) : QivDetail::TDefaultOrder<T>::Compare(pLeft, pRight)) < 0;
    });
  }

  // Refuses ISimpleList<T> (see the unit comment).
  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override
  {
    if (pQuery.Is<ISimpleList<T>>())
      return nullptr;
    return TDisposableObject::QueryInterface(pQuery);
  }

protected:
  // pComparer decides which items are equal (it answers 0) and the order of Sort; nil
  // means the natural order of T (reference identity for Refs, ordinal for strings).
  // pCapacity reserves room (0 or less reserves nothing).
  TBaseConcurrentList(const Ref<IComparer<T>>& pComparer, int pCapacity)
      : fComparer(pComparer)
  {
    if (pCapacity > 0)
      fList.reserve(pCapacity);
  }

  // A new list of class TClass, made through its (TCreateListKey, comparer, capacity)
  // constructor. Each list class offers it as its own CreateList.
  template <class TClass>
  static Ref<TClass> CreateListOf(const Ref<IComparer<T>>& pComparer, int pCapacity)
  {
    return Make<TClass>(TCreateListKey(), pComparer, pCapacity);
  }

  // Announces one change; called after the lock is released.
  virtual void Notify(const T& pItem, TCollectionChangedAction pAction) = 0;

  // Publishes fList's size to GetCount; call under the exclusive lock after a change.
  int SyncCount() noexcept
  {
    const int lCount = static_cast<int>(fList.size());
    fCount.store(lCount, std::memory_order_release);
    return lCount;
  }

  QList<T> fList;
  TSlimReaderWriterLock fLock;

private:
  bool ItemsEqual(const T& pLeft, const T& pRight) const
  {
    if (fComparer)
      return fComparer->Compare(pLeft, pRight) == 0;
    if constexpr (requires { pLeft == pRight; })
      return pLeft == pRight;
    else
      return QivDetail::TDefaultOrder<T>::Compare(pLeft, pRight) == 0;
  }

  int FindForward(const T& pItem) const
  {
    for (qsizetype i = 0; i < fList.size(); ++i)
      if (ItemsEqual(fList.at(i), pItem))
        return static_cast<int>(i);
    return -1;
  }

  void AppendItems(const QList<T>& pItems)
  {
    fList.reserve(fList.size() + pItems.size());
    for (const T& lItem : pItems)
      fList.append(lItem);
  }

  // Moves the items out into pRemoved; taking the whole list also frees its buffer.
  void TakeRange(qsizetype pIndex, qsizetype pCount, QList<T>& pRemoved)
  {
    if (pIndex == 0 && pCount == fList.size()) {
      std::swap(pRemoved, fList);
      return;
    }
    pRemoved.reserve(pCount);
    for (qsizetype i = pIndex; i < pIndex + pCount; ++i)
      pRemoved.append(std::move(fList[i]));
    fList.remove(pIndex, pCount);
  }

  void NotifyEach(const QList<T>& pItems, TCollectionChangedAction pAction)
  {
    for (const T& lItem : pItems)
      Notify(lItem, pAction);
  }

  void CheckIndex(int pIndex) const
  {
    if (static_cast<size_t>(static_cast<unsigned>(pIndex)) >= static_cast<size_t>(fList.size()))
      RaiseIndexError(pIndex);
  }
  void CheckInsertIndex(int pIndex) const
  {
    if (pIndex < 0 || pIndex > fList.size())
      RaiseIndexError(pIndex);
  }
  // Raises for the first index of pIndex .. pIndex + pCount - 1 that is out of bounds.
  void CheckRange(int pIndex, qsizetype pCount) const
  {
    if (pIndex < 0)
      RaiseIndexError(pIndex);
    if (pIndex + pCount > fList.size())
      RaiseIndexError(std::max<qsizetype>(pIndex, fList.size()));
  }

  [[noreturn]] void RaiseIndexError(qsizetype pIndex) const
  {
    const QString lListClass = ClassNameOf(typeid(fList));
    QString lMessage = ResStr("List index out of bounds (%1)").arg(pIndex);
    if (fList.isEmpty())
      lMessage += ResStr(".  %1 is empty").arg(lListClass);
    else
      lMessage += ResStr(".  %1 range is 0..%2").arg(lListClass).arg(fList.size() - 1);
    throw EArgumentOutOfRangeException(lMessage);
  }

  std::atomic<int> fCount{0};
  Ref<IComparer<T>> fComparer;
};

// Announces each change to the change handler given at construction, if any. Dispose
// drops the handler for good: the items it removes, and every later change, are not
// announced.
template <class T>
class TConcurrentList : public TBaseConcurrentList<T>
{
public:
  using TCreateListKey = typename TBaseConcurrentList<T>::TCreateListKey;

  // Refused (raises ENotImplemented): use CreateList or the constructor with a handler.
  TConcurrentList()
      : TBaseConcurrentList<T>()
  {
  }
  // The handler is called after the lock is released, on the thread that made the change.
  explicit TConcurrentList(TListChangeEvent<T> pOnChange)
      : TBaseConcurrentList<T>(nullptr, 0)
      , fOnChange(pOnChange ? std::make_unique<const TListChangeEvent<T>>(std::move(pOnChange)) : nullptr)
  {
  }
  TConcurrentList(TCreateListKey pKey, const Ref<IComparer<T>>& pComparer, int pCapacity)
      : TBaseConcurrentList<T>(pKey, pComparer, pCapacity)
  {
  }

  // A new list without a change handler. A descendant declares its own CreateList.
  static Ref<IConcurrentList<T>> CreateList(const Ref<IComparer<T>>& pComparer = nullptr, int pCapacity = 0)
  {
    return TBaseConcurrentList<T>::template CreateListOf<TConcurrentList<T>>(pComparer, pCapacity);
  }

  void Dispose() override
  {
    fHandlerDropped.store(true, std::memory_order_release);
    TBaseConcurrentList<T>::Dispose();
  }

protected:
  TConcurrentList(const Ref<IComparer<T>>& pComparer, int pCapacity)
      : TBaseConcurrentList<T>(pComparer, pCapacity)
  {
  }

  void Notify(const T& pItem, TCollectionChangedAction pAction) override
  {
    if (fOnChange && !fHandlerDropped.load(std::memory_order_acquire))
      (*fOnChange)(pItem, pAction);
  }

private:
  // Never changed after construction (so other threads may read it without a lock);
  // Dispose sets fHandlerDropped instead of emptying it. Nil when there is no handler,
  // which keeps the many lists without one small.
  const std::unique_ptr<const TListChangeEvent<T>> fOnChange;
  std::atomic<bool> fHandlerDropped{false};
};

// Announces each change to the observers of an observable it owns, translated with
// ToElementOperation: tvoAdd, tvoRemove, and tvoFinished with the default value of T
// after Reverse. A query for IObservable<T> answers that observable (counted on itself,
// not on the list); it outlives the list while others hold it. Dispose and destruction
// announce tvoRemove for every item.
template <class T>
class TObservableConcurrentList : public TBaseConcurrentList<T>
{
public:
  using TCreateListKey = typename TBaseConcurrentList<T>::TCreateListKey;

  // Refused (raises ENotImplemented): use CreateList.
  TObservableConcurrentList()
      : TBaseConcurrentList<T>()
  {
  }
  TObservableConcurrentList(TCreateListKey pKey, const Ref<IComparer<T>>& pComparer, int pCapacity)
      : TBaseConcurrentList<T>(pKey, pComparer, pCapacity)
      , fObservers(Make<TObservable<T>>())
  {
  }

  // A new observable list. A descendant declares its own CreateList.
  static Ref<IConcurrentList<T>> CreateList(const Ref<IComparer<T>>& pComparer = nullptr, int pCapacity = 0)
  {
    return TBaseConcurrentList<T>::template CreateListOf<TObservableConcurrentList<T>>(pComparer, pCapacity);
  }

  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override
  {
    if (pQuery.Is<IObservable<T>>())
      return fObservers->QueryInterface(pQuery);
    return TBaseConcurrentList<T>::QueryInterface(pQuery);
  }

protected:
  TObservableConcurrentList(const Ref<IComparer<T>>& pComparer, int pCapacity)
      : TBaseConcurrentList<T>(pComparer, pCapacity)
      , fObservers(Make<TObservable<T>>())
  {
  }

  const Ref<IObservable<T>>& Observers() const noexcept { return fObservers; }

  void Notify(const T& pItem, TCollectionChangedAction pAction) override
  {
    fObservers->Notify(pItem, ToElementOperation(pAction));
  }

private:
  const Ref<IObservable<T>> fObservers;
};
