// The thread-safe dictionaries:
// - TConcurrentDictionary<TKey,TValue>: one hash map behind one slim reader/writer lock.
//   Lookups share the lock, changes hold it exclusively; walks go over snapshots.
// - TConcurrentObservableDictionary<TKey,TValue>: tells observers which key was added,
//   changed or removed, and creates a missing value on lookup through a value factory.
//
// Keys and values are stored by value: Refs and Qt strings as counted references
// (released when the entry goes), records as copies, raw pointers as bare values that the
// dictionary never frees. A value a caller reads out is its own copy (a counted reference
// for Refs), so a later change of the dictionary never frees what a caller holds.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/containers/Qiv.Generics.Enumerators.h"
#include "core/containers/Qiv.Generics.EqualityComparer.h"
#include "core/containers/Qiv.Generics.HashSet.h"
#include "core/containers/Qiv.Interfaces.h"
#include "core/threading/Qiv.ThreadUtils.h"

#include <QList>
#include <atomic>
#include <functional>
#include <type_traits>
#include <unordered_map>
#include <utility>

// The inner map of a concurrent dictionary. It has no lock of its own: its owner's lock
// guards every call, except Count, which any thread may read at any time (an atomic
// copy of the number of entries, updated by every change).
template <class TKey, class TValue>
class TConcurrentDictionaryMap
{
public:
  using TMap = std::unordered_map<TKey, TValue, TKeyEquality<TKey>, TKeyEquality<TKey>>;
  using TNode = typename TMap::node_type;

  TConcurrentDictionaryMap(int pCapacity, const Ref<IEqualityComparer<TKey>>& pComparer)
      : fMap(static_cast<size_t>(pCapacity), TKeyEquality<TKey>(pComparer), TKeyEquality<TKey>(pComparer))
  {
  }

  // Reading: under the owner's lock in either mode.
  const TValue* Find(const TKey& pKey) const
  {
    auto lIt = fMap.find(pKey);
    return lIt == fMap.end() ? nullptr : &lIt->second;
  }
  bool Contains(const TKey& pKey) const { return fMap.find(pKey) != fMap.end(); }
  bool IsEmpty() const noexcept { return fMap.empty(); }
  auto begin() const noexcept { return fMap.begin(); }
  auto end() const noexcept { return fMap.end(); }
  QList<TKey> Keys() const
  {
    QList<TKey> lResult;
    lResult.reserve(static_cast<qsizetype>(fMap.size()));
    for (const auto& lEntry : fMap)
      lResult.append(lEntry.first);
    return lResult;
  }

  // Any thread, no lock; may be out of date when the caller sees it.
  int Count() const noexcept { return fCount.load(std::memory_order_relaxed); }

  // Changing: under the owner's exclusive lock.
  // Inserts the pair; false and no change when the key is present.
  bool TryAdd(const TKey& pKey, const TValue& pValue)
  {
    bool lAdded = fMap.try_emplace(pKey, pValue).second;
    UpdateCount();
    return lAdded;
  }
  // Inserts the pair or replaces the value of a present key; answers whether the key was
  // present. The replaced value goes to pOldValue, so that the caller can release it
  // after the lock.
  bool AddOrSet(const TKey& pKey, const TValue& pValue, TValue& pOldValue)
  {
    auto [lIt, lAdded] = fMap.try_emplace(pKey, pValue);
    if (!lAdded)
      pOldValue = std::exchange(lIt->second, pValue);
    UpdateCount();
    return !lAdded;
  }
  // Takes the key's entry out; an empty node when the key is absent. The caller drops the
  // node after the lock.
  TNode Extract(const TKey& pKey)
  {
    TNode lNode = fMap.extract(pKey);
    UpdateCount();
    return lNode;
  }
  // Takes every entry out into the map answered; the caller drops it after the lock.
  TMap TakeAll()
  {
    TMap lOld(0, fMap.hash_function(), fMap.key_eq());
    lOld.swap(fMap);
    UpdateCount();
    return lOld;
  }

private:
  void UpdateCount() noexcept { fCount.store(static_cast<int>(fMap.size()), std::memory_order_relaxed); }

  TMap fMap;
  std::atomic<int> fCount{0};
};

// A thread-safe dictionary (see the top of this file). Every operation may be called
// from any thread. Under the lock it calls only the key comparer; entries it drops are
// released after the lock, so their destructors may use the dictionary.
//
// Descendants override the virtual operations and work on fDictionary while they hold
// fLock in the mode their operation needs. It answers a query only for
// ISimpleDictionary<TKey,TValue> (and what descendants add), not for its parents alone.
template <class TKey, class TValue>
class TConcurrentDictionary : public TInterfacedObject, public virtual ISimpleDictionary<TKey, TValue>
{
public:
  using TPairType = TPair<TKey, TValue>;

  // pCapacity: entries held before the map first grows (negative raises "Argument out of
  // range"). AComparer: key equality and hash; nil for the natural equality of TKey
  // (exact for strings, identity for Refs).
  explicit TConcurrentDictionary(int pCapacity = 0, const Ref<IEqualityComparer<TKey>>& AComparer = nullptr)
      : fDictionary(CheckedCapacity(pCapacity), AComparer)
  {
  }

  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override
  {
    if (pQuery.Is<ISimpleReadOnlyDictionary<TKey, TValue>>() || pQuery.Is<IEnumerable<TPairType>>() ||
        pQuery.Is<IUntypedEnumerable>())
      return nullptr;
    return TInterfacedObject::QueryInterface(pQuery);
  }

  // A snapshot of every pair, in the map's order.
  Ref<IEnumerator<TPairType>> GetEnumerator() final
  {
    TReadLockGuard lGuard(fLock);
    return Make<TDeletionSafeEnumerator<TPairType>>(fDictionary);
  }
  // A snapshot of every key, in the map's order.
  Ref<IEnumerator<TKey>> GetKeys() final
  {
    TReadLockGuard lGuard(fLock);
    return Make<TDeletionSafeEnumerator<TKey>>(fDictionary.Keys());
  }
  int GetCount() final { return fDictionary.Count(); }

  // True and the stored value when the key is present. On a miss pValue is the default
  // value of TValue, except that an empty dictionary answers at once and leaves a plain
  // (trivially copyable) pValue as the caller passed it.
  bool TryGetValue(const TKey& pKey, TValue& pValue) override
  {
    if constexpr (!std::is_trivially_copyable_v<TValue>)
      pValue = TValue{};
    TReadLockGuard lGuard(fLock);
    if (fDictionary.IsEmpty())
      return false;
    const TValue* lFound = fDictionary.Find(pKey);
    pValue = lFound ? *lFound : TValue{};
    return lFound != nullptr;
  }
  bool ContainsKey(const TKey& pKey) override
  {
    TReadLockGuard lGuard(fLock);
    return !fDictionary.IsEmpty() && fDictionary.Contains(pKey);
  }
  // A present key raises EListError ("Duplicates not allowed") and keeps its value.
  void Add(const TKey& pKey, const TValue& pValue) override
  {
    bool lAdded;
    {
      TWriteLockGuard lGuard(fLock);
      lAdded = fDictionary.TryAdd(pKey, pValue);
    }
    if (!lAdded)
      throw EListError(ResStr("Duplicates not allowed"));
  }
  void AddOrSetValue(const TKey& pKey, const TValue& pValue) override { SetValue(pKey, pValue); }
  // An absent key is no error.
  void Remove(const TKey& pKey) override
  {
    typename TConcurrentDictionaryMap<TKey, TValue>::TNode lRemoved;
    TWriteLockGuard lGuard(fLock);
    lRemoved = fDictionary.Extract(pKey);
  } // the guard goes before lRemoved: the entry is released after the lock
  void Clear() override
  {
    typename TConcurrentDictionaryMap<TKey, TValue>::TMap lRemoved;
    TWriteLockGuard lGuard(fLock);
    lRemoved = fDictionary.TakeAll();
  }

protected:
  // Add or replace under one exclusive hold; answers whether the key was present.
  bool SetValue(const TKey& pKey, const TValue& pValue)
  {
    TValue lOldValue{}; // released after the lock
    TWriteLockGuard lGuard(fLock);
    return fDictionary.AddOrSet(pKey, pValue, lOldValue);
  }

  TConcurrentDictionaryMap<TKey, TValue> fDictionary; // guarded by fLock (Count excepted)
  TSlimReaderWriterLock fLock;

private:
  static int CheckedCapacity(int pCapacity)
  {
    if (pCapacity < 0)
      throw EArgumentOutOfRangeException(ResStr("Argument out of range"));
    return pCapacity;
  }
};

// A concurrent dictionary that reports key changes to observers (tvoAdd, tvoChanged,
// tvoRemove, with the key; never the value) and creates a missing value on lookup.
//
// - A query for IObservable<TKey> answers the inner TObservable<TKey> itself; a reference
//   to it keeps the observable alive, not the dictionary. The dictionary never disposes it.
// - Notifications go out after the lock is released, on the thread that made the change;
//   an observer may call any operation of the dictionary. Reports of changes made at the
//   same time on different threads may arrive in another order than the changes.
// - The value factory runs under the exclusive lock and must not call the dictionary.
template <class TKey, class TValue>
class TConcurrentObservableDictionary : public TConcurrentDictionary<TKey, TValue>
{
  using TInherited = TConcurrentDictionary<TKey, TValue>;

public:
  // Creates a value for a key looked up for the first time.
  using TValueFactory = std::function<TValue()>;

  // pFactory may be nil: then lookups never create a value.
  explicit TConcurrentObservableDictionary(TValueFactory pFactory = {},
                                           const Ref<IEqualityComparer<TKey>>& AComparer = nullptr)
      : TInherited(0, AComparer)
      , fObservable(Make<TObservable<TKey>>())
      , fFactory(std::move(pFactory))
  {
  }

  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override
  {
    if (pQuery.Is<IObservable<TKey>>())
      return fObservable->QueryInterface(pQuery);
    return TInherited::QueryInterface(pQuery);
  }

  // Exclusive, also for present keys. A missing key gets a value from the factory (run
  // once, however many threads miss at the same time), which is stored, answered and
  // reported as tvoAdd. Without a factory a miss answers false and changes nothing. An
  // error of the factory reaches the caller with nothing stored or reported.
  bool TryGetValue(const TKey& pKey, TValue& pValue) override
  {
    pValue = TValue{};
    {
      TWriteLockGuard lGuard(this->fLock);
      if (const TValue* lFound = this->fDictionary.Find(pKey)) {
        pValue = *lFound;
        return true;
      }
      if (!fFactory)
        return false;
      TValue lCreated = fFactory();
      this->fDictionary.TryAdd(pKey, lCreated);
      pValue = std::move(lCreated);
    }
    fObservable->Notify(pKey, tvoAdd);
    return true;
  }
  // Reports tvoAdd; a present key raises (see the base) and reports nothing.
  void Add(const TKey& pKey, const TValue& pValue) override
  {
    TInherited::Add(pKey, pValue);
    fObservable->Notify(pKey, tvoAdd);
  }
  // Reports tvoChanged when the key was present, tvoAdd when not, decided in the same
  // hold of the lock as the store.
  void AddOrSetValue(const TKey& pKey, const TValue& pValue) override
  {
    bool lWasPresent = this->SetValue(pKey, pValue);
    fObservable->Notify(pKey, lWasPresent ? tvoChanged : tvoAdd);
  }
  // Reports tvoRemove, also for an absent key.
  void Remove(const TKey& pKey) override
  {
    TInherited::Remove(pKey);
    fObservable->Notify(pKey, tvoRemove);
  }
  // Removes the keys one at a time through Remove, so each gets its own tvoRemove. Not
  // atomic: other threads see the dictionary partly cleared, keys they add meanwhile are
  // removed too, and it ends when it reads a count of 0.
  void Clear() override
  {
    do {
      QList<TKey> lKeys;
      {
        TWriteLockGuard lGuard(this->fLock);
        lKeys = this->fDictionary.Keys();
      }
      for (const TKey& lKey : std::as_const(lKeys))
        Remove(lKey);
    } while (this->GetCount() != 0);
  }

private:
  const Ref<IObservable<TKey>> fObservable;
  const TValueFactory fFactory;
};
