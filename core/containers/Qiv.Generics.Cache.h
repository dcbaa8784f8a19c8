// TConcurrentCache<TKey,TValue>: a thread-safe key/value store whose entries expire.
//
// - Every entry carries the tick count (milliseconds) from which on it counts as expired;
//   UINT64_MAX means never. An expired entry reads as absent but stays stored until it is
//   replaced or removed: there is no timer and no purge.
// - The clock is TSystem::TickCount unless the creator passes another one (tests).
// - Keys and values are held by value. Object values are held as Ref<T>: a reader's copy
//   is a counted reference, so replacing or removing the entry never frees what a reader
//   holds, and ValueNotify must not dispose a value that readers may still use (put such
//   clean-up in the value's destructor). Likewise a key is a value (a security identifier
//   is its text), so no key notification frees anything a caller holds.
// - KeyNotify and ValueNotify run under the exclusive lock (inside Add and Remove) and,
//   without a lock, for every remaining entry when the cache dies; they must not call
//   the cache. IsItemValid and the expiry handler run after the lock is released and may
//   call Add and Remove.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/containers/Qiv.Generics.Enumerators.h"
#include "core/containers/Qiv.Generics.EqualityComparer.h"
#include "core/containers/Qiv.Interfaces.h"
#include "core/threading/Qiv.SysUtils.h"
#include "core/threading/Qiv.ThreadUtils.h"

#include <QList>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <unordered_map>
#include <utility>

// What a collection tells its hooks about an element.
enum TCollectionNotification : uint8_t { cnAdded = 0, cnRemoved = 1, cnExtracted = 2 };
QIV_ENUM_NAMES(TCollectionNotification, "cnAdded", "cnRemoved", "cnExtracted");

template <class TKey, class TValue>
class TConcurrentCache : public TInterfacedObject, public virtual ICache<TKey, TValue>, public virtual IEnumerable<TKey>
{
public:
  static constexpr uint64_t cNeverExpires = std::numeric_limits<uint64_t>::max();

  // Answers the current tick count in milliseconds.
  using TClock = std::function<uint64_t()>;
  // Called with the value of an expired entry that was read.
  using TCacheItemExpiredEvent = std::function<void(const TValue& Sender)>;

  // What the cache stores per key.
  struct TCacheItem
  {
    uint64_t TickCount = 0; // expired from this tick count on; cNeverExpires: never
    TValue Value{};

    static TCacheItem Create(const TValue& pValue, uint64_t pTimeToLive, uint64_t pNow)
    {
      uint64_t lTickCount = pTimeToLive == cNeverExpires ? cNeverExpires : pNow + pTimeToLive;
      if (lTickCount < pNow) // a lifetime that runs past the end of the clock never ends
        lTickCount = cNeverExpires;
      return TCacheItem{lTickCount, pValue};
    }
  };

  // pComparer: key equality and hash (nil: the natural equality of TKey). pCapacity: the
  // initial capacity. pTimeToLive: the default lifetime in milliseconds (cNeverExpires:
  // entries never expire unless Add gives a lifetime). pClock: nil for TSystem::TickCount.
  TConcurrentCache(const Ref<IEqualityComparer<TKey>>& pComparer, int pCapacity, uint64_t pTimeToLive,
                   TClock pClock = {})
      : fDictionary(static_cast<size_t>(std::max(pCapacity, 0)), TKeyEquality<TKey>(pComparer),
                    TKeyEquality<TKey>(pComparer))
      , fTimeToLive(pTimeToLive)
      , fClock(pClock ? std::move(pClock) : TClock(&TSystem::TickCount))
  {
  }

  // Stores or replaces the entry. pTimeToLive: 0 for the default, cNeverExpires for never.
  // A new key reports KeyNotify(cnAdded), ValueNotify(cnAdded). A stored key (expired or
  // not) stays; the item is replaced with a fresh lifetime and the cache reports the old
  // value removed, the new one added, and the passed key removed.
  void Add(const TKey& pKey, const TValue& pValue, uint64_t pTimeToLive) override
  {
    const uint64_t lTimeToLive = pTimeToLive == 0 ? fTimeToLive : pTimeToLive;
    TCacheItem lItem = TCacheItem::Create(pValue, lTimeToLive, fClock());
    TWriteLockGuard lGuard(fLock);
    auto [lIt, lAdded] = fDictionary.try_emplace(pKey, lItem);
    if (lAdded) {
      KeyNotify(pKey, cnAdded);
      ValueNotify(pValue, cnAdded);
      return;
    }
    std::swap(lIt->second, lItem); // lItem now holds the old item, released after the lock
    ValueNotify(lItem.Value, cnRemoved);
    ValueNotify(pValue, cnAdded);
    KeyNotify(pKey, cnRemoved);
  }

  // True and the value when the key is stored and its entry has not expired; otherwise
  // false and the default value.
  bool TryGetValue(const TKey& pKey, TValue& pValue) override
  {
    pValue = TValue{};
    TCacheItem lItem;
    {
      TReadLockGuard lGuard(fLock);
      auto lIt = fDictionary.find(pKey);
      if (lIt == fDictionary.end())
        return false;
      lItem = lIt->second;
    }
    if (!IsItemValid(lItem))
      return false;
    pValue = std::move(lItem.Value);
    return true;
  }

  // Removes the entry (expired or not) and reports its key and value removed; an absent
  // key reports nothing.
  void Remove(const TKey& pKey) override
  {
    typename TMap::node_type lRemoved; // released after the lock
    TWriteLockGuard lGuard(fLock);
    lRemoved = fDictionary.extract(pKey);
    if (!lRemoved)
      return;
    KeyNotify(lRemoved.key(), cnRemoved);
    ValueNotify(lRemoved.mapped().Value, cnRemoved);
  }

  // The key of the first entry (in storage order) whose value equals pValue by the natural
  // equality of TValue; true only when that entry has not expired (the walk does not go
  // past an expired match). Otherwise false and the default key. A linear walk.
  bool LookupKeyForValue(const TValue& pValue, TKey& pKey) override
  {
    pKey = TKey{};
    TKey lKey;
    TCacheItem lItem;
    {
      TReadLockGuard lGuard(fLock);
      auto lIt = std::find_if(fDictionary.begin(), fDictionary.end(), [&pValue](const auto& pEntry) {
        return QivDetail::TDefaultEquality<TValue>::Equals(pEntry.second.Value, pValue);
      });
      if (lIt == fDictionary.end())
        return false;
      lKey = lIt->first;
      lItem = lIt->second;
    }
    if (!IsItemValid(lItem))
      return false;
    pKey = std::move(lKey);
    return true;
  }

  // A snapshot of every stored key, expired ones included.
  Ref<IEnumerator<TKey>> GetEnumerator() override
  {
    QList<TKey> lKeys;
    TReadLockGuard lGuard(fLock);
    lKeys.reserve(static_cast<qsizetype>(fDictionary.size()));
    for (const auto& lEntry : fDictionary)
      lKeys.append(lEntry.first);
    return Make<TDeletionSafeEnumerator<TKey>>(std::move(lKeys));
  }

  // The expiry event; empty after construction. Any thread may set it.
  void SetOnCacheItemExpired(TCacheItemExpiredEvent pHandler)
  {
    TWriteLockGuard lGuard(fLock);
    fOnCacheItemExpired = std::move(pHandler);
  }

protected:
  using TMap = std::unordered_map<TKey, TCacheItem, TKeyEquality<TKey>, TKeyEquality<TKey>>;

  // Whether a found item may be returned: the clock is below its tick count. An expired
  // item calls the expiry handler (when set) with its value and stays stored. Called
  // without the lock.
  virtual bool IsItemValid(const TCacheItem& pItem)
  {
    if (fClock() < pItem.TickCount)
      return true;
    TCacheItemExpiredEvent lHandler;
    {
      TReadLockGuard lGuard(fLock);
      lHandler = fOnCacheItemExpired;
    }
    if (lHandler)
      lHandler(pItem.Value);
    return false;
  }
  // A key entered (cnAdded) or left (cnRemoved) the cache. Does nothing here.
  virtual void KeyNotify(const TKey& pKey, TCollectionNotification pAction)
  {
    Q_UNUSED(pKey);
    Q_UNUSED(pAction);
  }
  // A value entered (cnAdded) or left (cnRemoved) the cache. Does nothing here.
  virtual void ValueNotify(const TValue& pValue, TCollectionNotification pAction)
  {
    Q_UNUSED(pValue);
    Q_UNUSED(pAction);
  }

  // The cache's clock, in milliseconds.
  uint64_t CurrentTickCount() const { return fClock(); }

  // Reports every remaining entry removed, key first, then value, before the cache dies.
  // A descendant that overrides it runs its own clean-up first, then this one.
  void BeforeDestruction() override
  {
    TInterfacedObject::BeforeDestruction();
    for (const auto& lEntry : fDictionary) {
      KeyNotify(lEntry.first, cnRemoved);
      ValueNotify(lEntry.second.Value, cnRemoved);
    }
    fDictionary.clear();
  }

  TMap fDictionary; // guarded by fLock
  const uint64_t fTimeToLive;
  TCacheItemExpiredEvent fOnCacheItemExpired; // guarded by fLock
  TSlimReaderWriterLock fLock;

private:
  const TClock fClock;
};
