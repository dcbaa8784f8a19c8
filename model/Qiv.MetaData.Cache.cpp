/*
 * Answers column values for one item from a small store of entries and asks the supplier when a
 * live entry is missing. GetValue claims a column by storing a marker, then computes it on the
 * calling thread or queues a work item that reports back through SetValue; other readers of that
 * column wait or get an intermediate value. Entries, supplier and callback are shared under fLock,
 * while sleeping and waking go through one process-wide hub. Code that changes a marker must
 * release fLock before it notifies the hub. Dispose drops the supplier, which turns later reads
 * into Null, and can then wait for queries and callbacks under way.
 */
#include "model/Qiv.MetaData.Cache.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/columns/Qiv.StringUtils.Variants.h"
#include "core/threading/Qiv.SysUtils.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace {

// A main-thread reader of a short-wait column waits this long for the background answer.
constexpr auto cShortWait = std::chrono::milliseconds(30);

// Readers that wait for another thread's query of a column, and Dispose waiting for the
// work items of its cache, sleep here. The hub is told whenever an in-progress marker
// leaves a store, a cache is disposed or a work item goes; all of these are rare, so one
// process-wide hub costs nothing on the paths that store ordinary values. Waiters test
// their condition while holding the hub's mutex; notifiers take it after changing the
// store, so no wake-up is lost. Never destroyed: work items may end during process exit.
struct TWaitHub
{
  std::mutex Mutex;
  std::condition_variable Changed;
};

TWaitHub& Hub()
{
  static TWaitHub* const sHub = new TWaitHub;
  return *sHub;
}

// Must not be called while holding a cache's fLock: the waiters' conditions take fLock while they
// hold the hub's mutex, so the opposite order could deadlock.
void NotifyWaiters()
{
  TWaitHub& lHub = Hub();
  {
    std::lock_guard lGuard(lHub.Mutex);
  }
  // All waiters are woken because caches and columns share the one condition variable; waking a
  // single thread might pick one that waits for something else.
  lHub.Changed.notify_all();
}

// Sleeps without a time limit until pPredicate holds. The predicate runs with the hub's mutex
// held, so it may read a cache under fLock but must not notify the hub itself.
template <class TPredicate>
void WaitUntil(TPredicate pPredicate)
{
  TWaitHub& lHub = Hub();
  std::unique_lock lGuard(lHub.Mutex);
  lHub.Changed.wait(lGuard, pPredicate);
}

// The same wait with a deadline; the result is the predicate's last answer, so false means that
// the time ran out first.
template <class TPredicate>
bool WaitUntil(TPredicate pPredicate, std::chrono::steady_clock::time_point pDeadline)
{
  TWaitHub& lHub = Hub();
  std::unique_lock lGuard(lHub.Mutex);
  return lHub.Changed.wait_until(lGuard, pDeadline, pPredicate);
}

// The process-wide settings.
std::atomic<int32_t> gNoAsyncLevel{0};

// Columns whose query the main thread hands to the worker pool. GetValue also uses the set for
// cacheability: a view type outside it starts as not cacheable and is computed on the asking
// thread.
constexpr TViewTypes cBackgroundColumns{vt_Owner,
                                        vt_Permissions,
                                        vt_Version,
                                        vt_Hardlinks,
                                        vt_ADS,
                                        vt_MD5,
                                        vt_UserFullName,
                                        vt_OfficeAuthor,
                                        vt_OfficeLastSaveDate,
                                        vt_SHA256,
                                        vt_InheritPermissions,
                                        vt_OwnPermissions,
                                        vt_LinkTarget,
                                        vt_Description,
                                        vt_VersionCount,
                                        vt_ImageIndex};

struct TIntermediateSupplier
{
  TSlimReaderWriterLock Lock;
  Ref<IMetaDataSupplier> Registered; // nil: the TNullSupplier answers
};

TIntermediateSupplier& IntermediateSupplier()
{
  static TIntermediateSupplier* const sSupplier = new TIntermediateSupplier;
  return *sSupplier;
}

// Stands in while no intermediate supplier is registered, so callers of
// GetIntermediateValueSupplier need no nil test. The extra reference below keeps the shared object
// alive after the local Ref ends.
Ref<IMetaDataSupplier> NullSupplier()
{
  static TNullSupplier* const sNull = [] {
    Ref<TNullSupplier> lSupplier = Make<TNullSupplier>();
    lSupplier->AddRef(); // kept for the process's lifetime
    return lSupplier.get();
  }();
  return Ref<IMetaDataSupplier>(sNull);
}

// The columns the current thread is computing, per cache. A supplier that asks the item it
// is computing for the same column again gets Null instead of waiting for itself.
struct TComputation
{
  const TMetaDataCache* Cache;
  TShellColumnId Column;
};
// A stack for each thread: a supplier may ask for other columns or other caches while it computes,
// so several entries can be open at once.
thread_local std::vector<TComputation> tComputations;

class [[nodiscard]] TComputationScope
{
public:
  TComputationScope(const TMetaDataCache* pCache, const TShellColumnId& pColumn)
  {
    tComputations.push_back({pCache, pColumn});
  }
  // Removes the newest entry, which is this scope's own as long as scopes end in the reverse order
  // of their start, as local objects do.
  ~TComputationScope() { tComputations.pop_back(); }
  TComputationScope(const TComputationScope&) = delete;
  TComputationScope& operator=(const TComputationScope&) = delete;

  static bool IsComputing(const TMetaDataCache* pCache, const TShellColumnId& pColumn)
  {
    return std::any_of(tComputations.begin(), tComputations.end(), [&](const TComputation& pComputation) {
      return pComputation.Cache == pCache && pComputation.Column == pColumn;
    });
  }
};

// Turns a lifetime into the clock value at which an entry ends. At clock 1000 a lifetime of 500
// gives 1500, so the entry is live at 1499 and gone at 1500. A lifetime of 0 means no expiry.
uint64_t ExpiryOf(uint64_t pLifetime, uint64_t pNow)
{
  if (pLifetime == 0 || pLifetime == TMetaDataCache::cNeverExpires)
    return TMetaDataCache::cNeverExpires;
  const uint64_t lExpiry = pNow + pLifetime;
  // An unsigned sum that wraps round is smaller than pNow; such an entry is kept without expiry
  // instead of being outdated at once.
  return lExpiry < pNow ? TMetaDataCache::cNeverExpires : lExpiry;
}

// Whether storing pNew over pOld changes the column: different types differ; otherwise the
// values' own equality decides (interfaces: the same object).
bool ValueChanged(const QVariant& pOld, const QVariant& pNew)
{
  // Compared first because QVariant's own equality can convert numbers: an int 1 and a double 1.0
  // may count as equal there, yet the column has changed its type.
  if (pOld.metaType() != pNew.metaType())
    return true;
  return !(pOld == pNew);
}

} // namespace

// ---- TMetaDataCache -----------------------------------------------------------------------

std::atomic<TMetaDataCache::TClock> TMetaDataCache::sClock{nullptr};

// A nil supplier makes the cache count as disposed from the start: SetValue then ignores values
// and GetValue answers Null. A cache meant to be filled from outside therefore still needs a
// supplier object.
TMetaDataCache::TMetaDataCache(const Ref<IMetaDataSupplier>& pMetaDataSupplier, TMetaDataUpdated pOnUpdateEvent,
                               bool pWaitForWorkersOnDispose)
    : fWaitForWorkersOnDispose(pWaitForWorkersOnDispose)
    , fMetaDataSupplier(pMetaDataSupplier)
    , fOnMetaDataUpdated(std::move(pOnUpdateEvent))
{
}

TMetaDataCache::~TMetaDataCache() = default;

// Lifetimes are measured in the unit of this clock. Callers in this class read it before taking
// fLock, so a replaced clock function does not run under the lock.
uint64_t TMetaDataCache::Now()
{
  const TClock lClock = sClock.load(std::memory_order_acquire);
  return lClock ? lClock() : TSystem::TickCount();
}

// A null pClock returns to the system tick count. The clock is shared by all caches, and entries
// already stored keep the expiry computed with the former clock.
void TMetaDataCache::SetClock(TClock pClock)
{
  sClock.store(pClock, std::memory_order_release);
}

// The marker is an ordinary string of three blanks kept in the entry's value. A column is in
// progress exactly while its live entry holds this text, so there is no separate flag to keep in
// step.
QString TMetaDataCache::InProgressMarker()
{
  return QStringLiteral("   ");
}

bool TMetaDataCache::IsInProgressMarker(const QVariant& pValue)
{
  // The type is tested first, so values of other types are not converted to text for the
  // comparison.
  return pValue.typeId() == QMetaType::QString && pValue.toString() == InProgressMarker();
}

bool TMetaDataCache::IsDisposed() const
{
  TReadLockGuard lGuard(fLock);
  return !fMetaDataSupplier;
}

// The work items receive the cache as their cancellation indicator, so disposing it is what asks
// them to stop.
bool TMetaDataCache::IsCancellationRequested()
{
  return IsDisposed();
}

// Returns a counted reference, so a query already started keeps its supplier even when Dispose
// clears the member meanwhile.
Ref<IMetaDataSupplier> TMetaDataCache::CurrentSupplier() const
{
  TReadLockGuard lGuard(fLock);
  return fMetaDataSupplier;
}

// An empty result means that nothing was counted, so the caller must not call LeaveUserCallBack
// for it; any other result needs exactly one such call, also after an exception.
TMetaDataUpdated TMetaDataCache::EnterUpdateCallBack()
{
  // Taken and counted under one lock: Dispose, which clears the callback under it, then
  // waits for every thread counted here, so none calls the callback after Dispose returned.
  TWriteLockGuard lGuard(fLock);
  if (!fOnMetaDataUpdated)
    return {};
  if (!fWorkersInUserCallBack)
    fWorkersInUserCallBack = std::make_unique<std::vector<std::thread::id>>();
  fWorkersInUserCallBack->push_back(std::this_thread::get_id());
  return fOnMetaDataUpdated;
}

// The caller must hold fLock, and the pointer is valid only as long as it does, since a change of
// the list can move the entries. An expired entry counts as absent but stays in the list until it
// is overwritten or removed.
const TMetaDataCache::TEntry* TMetaDataCache::FindLive(const TShellColumnId& pColumn, uint64_t pNow) const
{
  for (const TEntry& lEntry : fEntries)
    if (lEntry.Column == pColumn)
      return lEntry.ExpiresAt == cNeverExpires || pNow < lEntry.ExpiresAt ? &lEntry : nullptr;
  return nullptr;
}

// Leaves pValue untouched when the column is absent; for a column in progress it receives the
// marker itself, which callers must not pass on as a value.
TMetaDataCache::TLookup TMetaDataCache::Lookup(const TShellColumnId& pColumn, QVariant& pValue) const
{
  const uint64_t lNow = Now();
  TReadLockGuard lGuard(fLock);
  const TEntry* lEntry = FindLive(pColumn, lNow);
  if (!lEntry)
    return TLookup::Absent;
  pValue = lEntry->Value;
  return IsInProgressMarker(lEntry->Value) ? TLookup::InProgress : TLookup::Stored;
}

TMetaDataCache::TLookup TMetaDataCache::State(const TShellColumnId& pColumn) const
{
  const uint64_t lNow = Now();
  TReadLockGuard lGuard(fLock);
  const TEntry* lEntry = FindLive(pColumn, lNow);
  if (!lEntry)
    return TLookup::Absent;
  return IsInProgressMarker(lEntry->Value) ? TLookup::InProgress : TLookup::Stored;
}

// Returns whether a live entry was replaced, and fills pOldValue only then; an expired value is
// treated as if there had been none. The update callback is not called here, that is left to
// SetValue.
bool TMetaDataCache::Store(const TShellColumnId& pColumn, const QVariant& pValue, uint64_t pLifetime,
                           QVariant* pOldValue)
{
  const uint64_t lNow = Now();
  const uint64_t lExpiry = ExpiryOf(pLifetime, lNow);
  bool lHadValue = false;
  bool lReplacedMarker = false;
  QVariant lOld; // released after the lock
  {
    TWriteLockGuard lGuard(fLock);
    // Search and insertion happen under the same write lock, which keeps the list at one entry per
    // column.
    auto lIt = std::find_if(fEntries.begin(), fEntries.end(),
                            [&pColumn](const TEntry& pEntry) { return pEntry.Column == pColumn; });
    if (lIt == fEntries.end()) {
      fEntries.push_back(TEntry{pColumn, lExpiry, pValue});
    } else {
      // A marker counts as a live value too. When a worker stores "abc" over it, SetValue sees the
      // marker as the old value, finds a difference and reports the column.
      lHadValue = lIt->ExpiresAt == cNeverExpires || lNow < lIt->ExpiresAt;
      lReplacedMarker = IsInProgressMarker(lIt->Value);
      lOld = std::exchange(lIt->Value, pValue);
      lIt->ExpiresAt = lExpiry;
    }
  }
  if (lReplacedMarker)
    NotifyWaiters();
  if (pOldValue && lHadValue)
    *pOldValue = lOld;
  return lHadValue;
}

// Test and marking are one step under the write lock, so of several threads asking at once a
// single one gets true and must then store a value or remove the marker. False means a live entry
// exists or the cache is disposed; GetValue loops and finds out which.
bool TMetaDataCache::TryClaim(const TShellColumnId& pColumn)
{
  const uint64_t lNow = Now();
  QVariant lOld; // released after the lock
  TWriteLockGuard lGuard(fLock);
  if (!fMetaDataSupplier)
    return false;
  auto lIt = std::find_if(fEntries.begin(), fEntries.end(),
                          [&pColumn](const TEntry& pEntry) { return pEntry.Column == pColumn; });
  if (lIt == fEntries.end()) {
    fEntries.push_back(TEntry{pColumn, cNeverExpires, InProgressMarker()});
    return true;
  }
  if (lIt->ExpiresAt == cNeverExpires || lNow < lIt->ExpiresAt)
    return false; // another thread got there first
  // An expired entry is claimed in place. The marker gets no expiry, because a slow query would
  // otherwise look absent and be started a second time.
  lOld = std::exchange(lIt->Value, QVariant(InProgressMarker()));
  lIt->ExpiresAt = cNeverExpires;
  return true;
}

void TMetaDataCache::RemoveInProgressMarker(const TShellColumnId& pColumn)
{
  bool lRemoved = false;
  {
    TWriteLockGuard lGuard(fLock);
    // The value is checked along with the column, so an ordinary value that was stored in the
    // meantime survives this cleanup.
    auto lIt = std::find_if(fEntries.begin(), fEntries.end(), [&pColumn](const TEntry& pEntry) {
      return pEntry.Column == pColumn && IsInProgressMarker(pEntry.Value);
    });
    if (lIt != fEntries.end()) {
      fEntries.erase(lIt);
      lRemoved = true;
    }
  }
  if (lRemoved)
    NotifyWaiters();
}

void TMetaDataCache::SetValue(const TShellColumnId& Column, const QVariant& Value, uint64_t Lifetime)
{
  if (IsDisposed())
    return;
  QVariant lOld;
  const bool lHadValue = Store(Column, Value, Lifetime, &lOld);
  // Storing an equal value again renews its lifetime without calling the callback, which spares
  // the receiver needless updates.
  if (!lHadValue || ValueChanged(lOld, Value))
    DoMetaDataUpdated(Column);
}

// Takes markers away as well. Readers waiting for such a column wake, find it absent and go
// through GetValue's loop again. The update callback is not called.
void TMetaDataCache::Clear()
{
  std::vector<TEntry> lEntries; // released after the lock
  {
    TWriteLockGuard lGuard(fLock);
    lEntries.swap(fEntries);
  }
  if (std::any_of(lEntries.begin(), lEntries.end(),
                  [](const TEntry& pEntry) { return IsInProgressMarker(pEntry.Value); }))
    NotifyWaiters();
}

void TMetaDataCache::Remove(const TShellColumnId& Column)
{
  QVariant lOld; // released after the lock
  bool lFound = false;
  {
    TWriteLockGuard lGuard(fLock);
    auto lIt = std::find_if(fEntries.begin(), fEntries.end(),
                            [&Column](const TEntry& pEntry) { return pEntry.Column == Column; });
    if (lIt != fEntries.end()) {
      lOld = std::move(lIt->Value);
      fEntries.erase(lIt);
      lFound = true;
    }
  }
  if (lFound && IsInProgressMarker(lOld))
    NotifyWaiters();
}

// Replaces the callback for later updates; a thread that already took its copy in
// EnterUpdateCallBack may still call the former one.
void TMetaDataCache::SetOnMetaDataUpdated(const TMetaDataUpdated& Callback)
{
  TMetaDataUpdated lOld; // released after the lock
  TWriteLockGuard lGuard(fLock);
  lOld = std::exchange(fOnMetaDataUpdated, Callback);
}

// Counts the current thread as being inside foreign code. A thread may be listed several times
// when calls nest, and each entry needs its own LeaveUserCallBack.
void TMetaDataCache::EnterUserCallBack()
{
  TWriteLockGuard lGuard(fLock);
  if (!fWorkersInUserCallBack)
    fWorkersInUserCallBack = std::make_unique<std::vector<std::thread::id>>();
  fWorkersInUserCallBack->push_back(std::this_thread::get_id());
}

void TMetaDataCache::LeaveUserCallBack()
{
  {
    TWriteLockGuard lGuard(fLock);
    if (!fWorkersInUserCallBack)
      return;
    auto lIt = std::find(fWorkersInUserCallBack->begin(), fWorkersInUserCallBack->end(), std::this_thread::get_id());
    if (lIt != fWorkersInUserCallBack->end())
      fWorkersInUserCallBack->erase(lIt);
  }
  // Read after the entry was erased under fLock. Either Dispose's test already sees the shorter
  // list, or this thread sees the flag and wakes it, so the hub is left alone in the usual case.
  if (fDisposing.load(std::memory_order_acquire))
    NotifyWaiters(); // Dispose waits for the other threads' callbacks
}

int TMetaDataCache::CallBacksOfOtherThreads() const
{
  TReadLockGuard lGuard(fLock);
  if (!fWorkersInUserCallBack)
    return 0;
  const auto& lThreads = *fWorkersInUserCallBack;
  return int(std::count_if(lThreads.begin(), lThreads.end(),
                           [](const std::thread::id& pThread) { return pThread != std::this_thread::get_id(); }));
}

int TMetaDataCache::CallBacksOfCurrentThread() const
{
  TReadLockGuard lGuard(fLock);
  if (!fWorkersInUserCallBack)
    return 0;
  const auto& lThreads = *fWorkersInUserCallBack;
  return std::find(lThreads.begin(), lThreads.end(), std::this_thread::get_id()) != lThreads.end() ? 1 : 0;
}

// Runs the callback without fLock, so it may read or change this cache.
void TMetaDataCache::DoMetaDataUpdated(const TShellColumnId& pColumn)
{
  const TMetaDataUpdated lCallback = EnterUpdateCallBack();
  if (!lCallback)
    return;
  try {
    lCallback(pColumn);
  } catch (...) {
    LeaveUserCallBack();
    throw;
  }
  LeaveUserCallBack();
}

void TMetaDataCache::Dispose()
{
  Ref<IMetaDataSupplier> lSupplier; // both released after the lock
  TMetaDataUpdated lCallback;
  {
    TWriteLockGuard lGuard(fLock);
    lSupplier = std::move(fMetaDataSupplier);
    fMetaDataSupplier = nullptr;
    lCallback = std::exchange(fOnMetaDataUpdated, TMetaDataUpdated());
  }
  // Released by hand before the wait, so that a supplier or callback object does not have to live
  // until the last worker has ended.
  lSupplier = nullptr;
  lCallback = nullptr;
  NotifyWaiters(); // readers waiting for a column answer Null now
  if (!fWaitForWorkersOnDispose)
    return;
  // The queries under way, and the update callbacks other threads are in (a value set on a
  // scan thread): the callback points to the cache's owner, which goes once this returns.
  fDisposing.store(true, std::memory_order_release);
  // A thread that disposes the cache from inside a query would otherwise wait for its own work
  // item. With one item running and this thread inside it, the limit is 1 and the wait can end at
  // once; from a thread outside such calls the limit is 0.
  const int lOwnCallBacks = CallBacksOfCurrentThread();
  WaitUntil([this, lOwnCallBacks] {
    return fRunningWorkers.load(std::memory_order_acquire) <= lOwnCallBacks && CallBacksOfOtherThreads() == 0;
  });
}

void TMetaDataCache::WorkerDestroyed()
{
  fRunningWorkers.fetch_sub(1, std::memory_order_acq_rel);
  NotifyWaiters();
}

// The caller must have claimed the column. The work item holds a reference to the cache, so the
// cache outlives the query.
void TMetaDataCache::QueueQuery(const Ref<IMetaDataSupplier>& pSupplier, const Ref<IMetaDataFormatter>& pFormatter,
                                const TShellColumnId& pColumn)
{
  try {
    Ref<TQueryMetaDataWorkItem> lWorkItem =
        Make<TQueryMetaDataWorkItem>(pSupplier, pFormatter, Ref<TMetaDataCache>(this), pColumn);
    // Counted once it exists: its destructor counts it off again.
    fRunningWorkers.fetch_add(1, std::memory_order_acq_rel);
    TWorkerPool::GlobalInstance()->AddWorkItem(lWorkItem);
  } catch (...) {
    // Without the work item nobody would ever replace the marker.
    RemoveInProgressMarker(pColumn);
    throw;
  }
}

// Each turn of the loop looks at the store afresh and either answers or finds that another thread
// changed the column. Compute false prevents the start of a new query, but a column already in
// progress is still waited for or answered with the intermediate value.
void TMetaDataCache::GetValue(QVariant& Value, const TShellColumnId& Column, const Ref<IMetaDataFormatter>& Formatter,
                              bool Compute)
{
  Value = VarNull();
  for (;;) {
    const Ref<IMetaDataSupplier> lSupplier = CurrentSupplier();
    if (!lSupplier)
      return;

    QVariant lStored;
    const TLookup lLookup = Lookup(Column, lStored);
    if (lLookup == TLookup::Stored) {
      Value = lStored;
      return;
    }
    if (lLookup == TLookup::InProgress) {
      // The main thread must not block here: it gets the intermediate supplier's answer, and
      // SetValue reports the column once the worker has finished.
      if (IsBackgroundAllowed(Column)) {
        bool lCacheable = true;
        GetIntermediateValueSupplier()->GetMetaData(Value, Formatter, Column, lCacheable);
        return;
      }
      if (TComputationScope::IsComputing(this, Column))
        return; // asked again from within its own computation
      // The disposal test is needed because a marker may remain after Dispose, and the reader
      // would otherwise sleep on.
      WaitUntil([&] { return IsDisposed() || State(Column) != TLookup::InProgress; });
      continue; // stored, vanished (compute again) or disposed (Null)
    }

    if (!Compute)
      return;

    if (IsBackgroundAllowed(Column)) {
      QVariant lInHand;
      bool lCacheable = true;
      // Asked before the column is claimed, so an exception from this supplier leaves no marker
      // behind.
      GetIntermediateValueSupplier()->GetMetaData(lInHand, Formatter, Column, lCacheable);
      if (!TryClaim(Column))
        continue; // another thread stored or claimed the column meanwhile
      QueueQuery(lSupplier, Formatter, Column);
      // Waits when there is nothing to show yet, to spare the reader an empty value if the worker
      // is quick. After a timeout the lookup yields the marker, which becomes Null below.
      if (IsShortWaitColumn(Column) && VarIsNullOrEmpty(lInHand)) {
        WaitUntil([&] { return IsDisposed() || State(Column) != TLookup::InProgress; },
                  std::chrono::steady_clock::now() + cShortWait);
        if (Lookup(Column, lInHand) == TLookup::Absent)
          lInHand = VarNull();
      }
      Value = IsInProgressMarker(lInHand) ? VarNull() : lInHand;
      return;
    }

    // On the calling thread. A value that will be kept is claimed first, so that threads
    // asking for the same column at once wait for this one instead of asking the supplier
    // again.
    bool lCacheable =
        !TMetaDataHelper::IsViewType(Column) || TMetaDataHelper::IsInViewTypes(Column, cBackgroundColumns);
    // A column that starts as not cacheable is not claimed, so several threads may compute it at
    // the same time.
    const bool lClaimed = lCacheable && TryClaim(Column);
    if (lCacheable && !lClaimed)
      continue;
    QVariant lValue;
    try {
      // Registers the column for this thread; a supplier that asks this cache for it again finds
      // the marker and returns with Null instead of waiting for itself.
      TComputationScope lScope(this, Column);
      lSupplier->GetMetaData(lValue, Formatter, Column, lCacheable);
    } catch (...) {
      if (lClaimed)
        RemoveInProgressMarker(Column);
      throw;
    }
    // The supplier may have changed lCacheable. When it turned a claimed column to not cacheable,
    // the marker is removed, and waiting threads compute the value themselves. The store makes no
    // callback, as the caller receives the value directly.
    if (lCacheable)
      Store(Column, lValue, cNeverExpires, nullptr);
    else if (lClaimed)
      RemoveInProgressMarker(Column);
    Value = IsInProgressMarker(lValue) ? VarNull() : lValue;
    return;
  }
}

// ---- process-wide settings -----------------------------------------------------------------

void TMetaDataCache::BeginNoAsync()
{
  gNoAsyncLevel.fetch_add(1, std::memory_order_acq_rel);
}

void TMetaDataCache::EndNoAsync()
{
  int32_t lLevel = gNoAsyncLevel.load(std::memory_order_acquire);
  // A failed exchange reloads lLevel, so the test against 0 is repeated with the current level and
  // the counter cannot drop below zero; a surplus call raises ERangeError and leaves it unchanged.
  do {
    if (lLevel <= 0)
      throw ERangeError(QStringLiteral("lAsyncLevel was <0, which indicates an asynchronous call count between "
                                       "BeginNoAsnyc() and EndNoAsync()."));
  } while (!gNoAsyncLevel.compare_exchange_weak(lLevel, lLevel - 1, std::memory_order_acq_rel));
}

bool TMetaDataCache::AsyncAllowed()
{
  return gNoAsyncLevel.load(std::memory_order_acquire) == 0;
}

// Nil and a TNullSupplier are ignored. A second registration raises EInvalidOperation, even for
// the same object, until ResetIntermediateValueSupplier has been called.
void TMetaDataCache::SetIntermediateValueSupplier(const Ref<IMetaDataSupplier>& pSupplier)
{
  TIntermediateSupplier& lSupplier = IntermediateSupplier();
  Ref<IMetaDataSupplier> lOld; // released after the lock
  TWriteLockGuard lGuard(lSupplier.Lock);
  if (!pSupplier || Supports<TNullSupplier>(pSupplier))
    return;
  if (lSupplier.Registered && !Supports<TNullSupplier>(lSupplier.Registered)) {
    auto* lObject = dynamic_cast<TObject*>(lSupplier.Registered.get());
    throw EInvalidOperation(QStringLiteral("Duplicate registration for an IntermediateValueSupplier is not possible! "
                                           "Please disambiguate. Old class: ") +
                            (lObject ? lObject->ClassName() : QString()));
  }
  lOld = std::exchange(lSupplier.Registered, pSupplier);
}

Ref<IMetaDataSupplier> TMetaDataCache::GetIntermediateValueSupplier()
{
  TIntermediateSupplier& lSupplier = IntermediateSupplier();
  {
    TReadLockGuard lGuard(lSupplier.Lock);
    if (lSupplier.Registered)
      return lSupplier.Registered;
  }
  return NullSupplier();
}

void TMetaDataCache::ResetIntermediateValueSupplier()
{
  TIntermediateSupplier& lSupplier = IntermediateSupplier();
  Ref<IMetaDataSupplier> lOld; // released after the lock
  TWriteLockGuard lGuard(lSupplier.Lock);
  lOld = std::exchange(lSupplier.Registered, nullptr);
}

const TViewTypes& TMetaDataCache::BackgroundColumns() noexcept
{
  return cBackgroundColumns;
}

bool TMetaDataCache::IsShortWaitColumn(const TShellColumnId& pColumn) noexcept
{
  return pColumn == TShellColumns::Volume_TotalSpace() || pColumn == TShellColumns::Volume_FreeSpace();
}

// Worker threads compute columns themselves, as they may block. On the main thread view types need
// to be in the background set, while other columns qualify except the item id list.
bool TMetaDataCache::IsBackgroundAllowed(const TShellColumnId& pColumn)
{
  if (!AsyncAllowed() || !IsMainThread())
    return false;
  if (TMetaDataHelper::IsViewType(pColumn))
    return TMetaDataHelper::IsInViewTypes(pColumn, cBackgroundColumns);
  return !(pColumn == ItemIdListColumn());
}

// ---- TQueryMetaDataWorkItem ---------------------------------------------------------------

TQueryMetaDataWorkItem::TQueryMetaDataWorkItem(const Ref<IMetaDataSupplier>& pMetaDataSupplier,
                                               const Ref<IMetaDataFormatter>& pObject,
                                               const Ref<TMetaDataCache>& pMetaDataCache,
                                               const TShellColumnId& pViewType)
    : TBasicWorkItem(Ref<ICancellationIndicator>(pMetaDataCache))
    , fViewType(pViewType)
    , fMetaDataCache(pMetaDataCache)
    , fMetaDataSupplier(pMetaDataSupplier)
    , fObject(pObject)
{
  SetFireOnWorkDoneSynchronized(false);
}

TQueryMetaDataWorkItem::~TQueryMetaDataWorkItem()
{
  // The member reference is released after this body, so the cache still exists while it counts
  // the item off and wakes a waiting Dispose.
  fMetaDataCache->WorkerDestroyed();
}

// Runs the query on a pool thread, counted as a user callback so that Dispose can recognise a call
// coming from within it.
void TQueryMetaDataWorkItem::DoWork()
{
  WaitWhilePaused();
  if (GetStatus() == TTaskStatus::Canceled)
    return;
  QVariant lValue;
  bool lCacheable = true;
  try {
    fMetaDataCache->EnterUserCallBack();
    TComputationScope lScope(fMetaDataCache.get(), fViewType);
    fMetaDataSupplier->GetMetaData(lValue, fObject, fViewType, lCacheable);
  } catch (...) {
    fMetaDataCache->LeaveUserCallBack();
    // The next reader asks again instead of finding the column in progress for ever.
    fMetaDataCache->RemoveInProgressMarker(fViewType);
    throw;
  }
  fMetaDataCache->LeaveUserCallBack();
  WaitWhilePaused();
  if (GetStatus() == TTaskStatus::Canceled)
    return;
  // Also stores a value that is not cacheable, with its own lifetime: this replaces the marker,
  // and a reader told by the callback can fetch the result.
  fMetaDataCache->SetValue(fViewType, lValue,
                           lCacheable ? TMetaDataCache::cNeverExpires : TMetaDataCache::cNonCacheableLifetime);
}

// ---- fixed suppliers ----------------------------------------------------------------------

void TNoMetaDataSupplier::GetMetaData(QVariant& Value, const Ref<IMetaDataFormatter>&, const TShellColumnId&, bool&)
{
  Value = VarNull();
  throw ENotImplemented(QStringLiteral("This is a dummy used for a cache that can be filled externally only!"));
}

// Clearing Cacheable keeps this Null from being stored as a lasting answer when the supplier
// serves a cache directly.
void TNullSupplier::GetMetaData(QVariant& Value, const Ref<IMetaDataFormatter>&, const TShellColumnId&, bool& Cacheable)
{
  Value = VarNull();
  Cacheable = false;
}
