// The per-item cache of computed column values (TMetaDataCache) and its background queries.
//
// - An item creates its cache on first use; most items never have one. The cache asks the
//   item's supplier once per column and keeps the answer (non-cacheable answers of a
//   background query for five seconds).
// - A main-thread reader never blocks on a slow column: the column gets the in-progress
//   marker, a TQueryMetaDataWorkItem computes it on the global worker pool, and the reader
//   gets the intermediate value meanwhile (TMetaDataCache::SetIntermediateValueSupplier).
//   Other threads, and any thread while the no-async level is above 0, compute on the
//   calling thread and wait while another thread's query for the column runs.
// - The values live in a small flat array behind one slim lock; the lock is never held
//   while a supplier or the update callback runs.
// - The update callback may run on a worker thread; its receivers post to the main thread.
// - Dispose releases the supplier and the callback and, when asked at construction, waits
//   until the cache's work items are gone (not for one that is disposing the cache itself).
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/shell/Qiv.Shell.Types.ItemIdList.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "core/threading/Qiv.Threading.h"
#include "model/Qiv.Enumerators.Interfaces.h"
#include "model/Qiv.VariantMetaDataProvider.h"

#include <QVariant>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

class TMetaDataCache : public TInterfacedObject, public virtual IMetaDataCache, public virtual ICancellationIndicator
{
public:
  // The lifetime that never expires (written -1 by callers).
  static constexpr uint64_t cNeverExpires = std::numeric_limits<uint64_t>::max();
  // How long a background value its supplier marked non-cacheable is kept (ms).
  static constexpr uint64_t cNonCacheableLifetime = 5000;

  // pMetaDataSupplier computes the values (TNoMetaDataSupplier for caches filled only
  // through SetValue); pOnUpdateEvent is called after a stored value changed (may be
  // empty); with pWaitForWorkersOnDispose, Dispose waits for the cache's running queries.
  TMetaDataCache(const Ref<IMetaDataSupplier>& pMetaDataSupplier, TMetaDataUpdated pOnUpdateEvent,
                 bool pWaitForWorkersOnDispose);
  ~TMetaDataCache() override;

  // IMetaDataCache. Any thread.
  void SetValue(const TShellColumnId& Column, const QVariant& Value, uint64_t Lifetime) override;
  void Clear() override;
  void Remove(const TShellColumnId& Column) override;
  void GetValue(QVariant& Value, const TShellColumnId& Column, const Ref<IMetaDataFormatter>& Formatter,
                bool Compute) override;
  void SetOnMetaDataUpdated(const TMetaDataUpdated& Callback) override;
  // IDisposable
  void Dispose() override;
  // ICancellationIndicator: true once the cache is disposed.
  bool IsCancellationRequested() override;

  // True once Dispose ran (the cache then answers Null and stores nothing).
  bool IsDisposed() const;

  // ---- process-wide settings of all caches ----

  // Readers that need complete values raise the no-async level around their reads; while
  // it is above 0 no background query starts. EndNoAsync without a matching BeginNoAsync
  // raises ERangeError and leaves the level at 0.
  static void BeginNoAsync();
  static void EndNoAsync();
  static bool AsyncAllowed();

  // Registers the supplier of the values shown while a background query runs. A nil or
  // TNullSupplier argument never replaces a registered supplier; a real supplier replaces
  // only the initial TNullSupplier; replacing another real supplier raises
  // EInvalidOperation.
  static void SetIntermediateValueSupplier(const Ref<IMetaDataSupplier>& pSupplier);
  static Ref<IMetaDataSupplier> GetIntermediateValueSupplier();
  // Drops the registered intermediate value supplier, so the TNullSupplier answers again
  // (the end of the process, and tests).
  static void ResetIntermediateValueSupplier();

  // The own columns that may be computed in the background; also the own columns whose
  // synchronously computed values are kept.
  static const TViewTypes& BackgroundColumns() noexcept;
  // The columns for which a main-thread reader waits briefly for the background answer.
  static bool IsShortWaitColumn(const TShellColumnId& pColumn) noexcept;
  // The item identifier list pseudo-column, through which an item hands out its shell item
  // (an IItemIdList as a Ref<IInterface> variant); always computed on the calling thread.
  static constexpr TShellColumnId ItemIdListColumn() noexcept { return {ItemIdListFormatId, InterfaceColumnPid}; }
  // Whether a column read on this thread would be computed in the background now.
  static bool IsBackgroundAllowed(const TShellColumnId& pColumn);

  // The text stored for a column while its background query runs.
  static QString InProgressMarker();
  static bool IsInProgressMarker(const QVariant& pValue);

  // The clock of lifetimes in milliseconds; nil (the default) for TSystem::TickCount.
  // Meant for tests; set it while no cache is in use.
  using TClock = uint64_t (*)();
  static void SetClock(TClock pClock);

private:
  friend class TQueryMetaDataWorkItem;

  struct TEntry
  {
    TShellColumnId Column;
    uint64_t ExpiresAt; // tick count from which on the entry reads as absent; cNeverExpires: never
    QVariant Value;
  };
  enum class TLookup : uint8_t { Absent, Stored, InProgress };

  // The column's entry unless it expired; call under the lock.
  const TEntry* FindLive(const TShellColumnId& pColumn, uint64_t pNow) const;
  // Reads the column under the lock; expired entries read as absent.
  TLookup Lookup(const TShellColumnId& pColumn, QVariant& pValue) const;
  // The same without copying the value (safe while the waiters' mutex is held: no value
  // is released there).
  TLookup State(const TShellColumnId& pColumn) const;
  // Stores without notification; answers the previous value when there was one.
  bool Store(const TShellColumnId& pColumn, const QVariant& pValue, uint64_t pLifetime, QVariant* pOldValue);
  // Stores the in-progress marker when the column holds no live value; false when it does
  // (or the cache is disposed).
  bool TryClaim(const TShellColumnId& pColumn);
  // Removes the entry only while it still holds the in-progress marker.
  void RemoveInProgressMarker(const TShellColumnId& pColumn);
  void DoMetaDataUpdated(const TShellColumnId& pColumn);
  // The update callback, with the calling thread counted among those in a callback (leave
  // with LeaveUserCallBack); empty, and nothing counted, once the cache is disposed.
  TMetaDataUpdated EnterUpdateCallBack();
  Ref<IMetaDataSupplier> CurrentSupplier() const;
  void EnterUserCallBack();
  void LeaveUserCallBack();
  int CallBacksOfCurrentThread() const;
  int CallBacksOfOtherThreads() const;
  void QueueQuery(const Ref<IMetaDataSupplier>& pSupplier, const Ref<IMetaDataFormatter>& pFormatter,
                  const TShellColumnId& pColumn);
  void WorkerDestroyed();
  static uint64_t Now();

  static std::atomic<TClock> sClock;

  mutable TSlimReaderWriterLock fLock; // guards every field below except the atomics
  bool fWaitForWorkersOnDispose;
  std::atomic<int32_t> fRunningWorkers{0};
  std::atomic<bool> fDisposing{false};      // Dispose waits: a thread leaving a callback tells it
  Ref<IMetaDataSupplier> fMetaDataSupplier; // nil after Dispose
  TMetaDataUpdated fOnMetaDataUpdated;
  std::vector<TEntry> fEntries; // the value store; empty and unallocated until first use
  // The threads inside a supplier call or the update callback of this cache; made on
  // first use, as most caches never run either.
  std::unique_ptr<std::vector<std::thread::id>> fWorkersInUserCallBack;
};

// Computes one column of one item for a cache on the global worker pool and stores the
// answer with notification. The cache is its cancellation indicator, so a disposed cache
// cancels it.
class TQueryMetaDataWorkItem : public TBasicWorkItem
{
public:
  TQueryMetaDataWorkItem(const Ref<IMetaDataSupplier>& pMetaDataSupplier, const Ref<IMetaDataFormatter>& pObject,
                         const Ref<TMetaDataCache>& pMetaDataCache, const TShellColumnId& pViewType);
  ~TQueryMetaDataWorkItem() override;
  void DoWork() override;

private:
  const TShellColumnId fViewType;
  const Ref<TMetaDataCache> fMetaDataCache;
  const Ref<IMetaDataSupplier> fMetaDataSupplier;
  const Ref<IMetaDataFormatter> fObject;
};

// The supplier of caches that are filled only through SetValue (scan-file and remote
// readers): computing a value raises ENotImplemented.
class TNoMetaDataSupplier : public TInterfacedObject, public virtual IMetaDataSupplier
{
public:
  void GetMetaData(QVariant& Value, const Ref<IMetaDataFormatter>& Formatter, const TShellColumnId& Column,
                   bool& Cacheable) override;
};

// Answers Null, not cacheable.
class TNullSupplier : public TInterfacedObject, public virtual IMetaDataSupplier
{
public:
  void GetMetaData(QVariant& Value, const Ref<IMetaDataFormatter>& Formatter, const TShellColumnId& Column,
                   bool& Cacheable) override;
};
