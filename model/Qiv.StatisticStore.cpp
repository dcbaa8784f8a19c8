/*
 * Keeps counters per statistics key in one heap block of entries sorted by key, so that a lookup
 * is a binary search. A batch of adds first runs under the shared lock and changes counters
 * atomically; if a key is missing, nothing has been added yet and the batch is merged again under
 * the exclusive lock, which also covers growing, moving and dropping entries. Batches come from a
 * single value, from an accumulator or from a snapshot of another store, and must be in strictly
 * ascending key order. Work between two stores goes through a snapshot, so the two locks are not
 * held together.
 */
#include "model/Qiv.StatisticStore.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <utility>

namespace {

// Counters are added to by several threads under the shared lock, so every access that
// may meet another thread's goes through an atomic reference.
inline int64_t Load(const int64_t& pValue) noexcept
{
  // The reference type needs a mutable object, hence the cast; the value is only read.
  return std::atomic_ref<int64_t>(const_cast<int64_t&>(pValue)).load(std::memory_order_relaxed);
}

inline void AtomicAdd(int64_t& pValue, int64_t pDelta) noexcept
{
  // A zero delta leaves the memory unwritten. Relaxed order is enough because a counter publishes
  // no other data; the lock orders changes of the block itself.
  if (pDelta != 0)
    std::atomic_ref<int64_t>(pValue).fetch_add(pDelta, std::memory_order_relaxed);
}

// Key and Name are read plainly because they change only under the exclusive lock. The three
// counters are loaded one after another, so during a concurrent add the copy may hold the new
// Files with the old Size.
TStatisticEntry LoadEntry(const TStatisticEntry& pEntry) noexcept
{
  return {pEntry.Key, pEntry.Name, Load(pEntry.Files), Load(pEntry.Size), Load(pEntry.Allocated)};
}

} // namespace

// ---- TStatisticAccumulator ------------------------------------------------------------------

void TStatisticAccumulator::Add(TStatisticKey pKey, const TStatisticValues& pValues)
{
  TStatisticEntry* lEntry = nullptr;
  // Repeated adds for one key skip the search. The index cannot go stale: an insertion shifts
  // entries but sets fLast anew, and Clear resets it.
  if (fLast < fEntries.size() && fEntries[fLast].Key == pKey.Key) {
    lEntry = &fEntries[fLast];
  } else {
    auto lPosition =
        std::lower_bound(fEntries.begin(), fEntries.end(), pKey.Key,
                         [](const TStatisticEntry& pEntry, TStatisticKeyId pId) { return pEntry.Key < pId; });
    // The name that comes with the first add of a key stays; later names for that key are ignored.
    if (lPosition == fEntries.end() || lPosition->Key != pKey.Key)
      lPosition = fEntries.insert(lPosition, TStatisticEntry{pKey.Key, pKey.Name, 0, 0, 0});
    fLast = static_cast<size_t>(lPosition - fEntries.begin());
    lEntry = &*lPosition;
  }
  lEntry->Files += pValues.Files;
  lEntry->Size += pValues.Size;
  lEntry->Allocated += pValues.Allocated;
}

void TStatisticAccumulator::Clear() noexcept
{
  fEntries.clear();
  // No entry can have this index, so the next Add takes the search path.
  fLast = SIZE_MAX;
}

// ---- TStatisticStore ------------------------------------------------------------------------

// The header of the heap block; the entries follow it.
struct TStatisticStore::TBlock
{
  uint32_t Count;
  uint32_t Capacity;

  TStatisticEntry* Entries() noexcept { return reinterpret_cast<TStatisticEntry*>(this + 1); }
  const TStatisticEntry* Entries() const noexcept { return reinterpret_cast<const TStatisticEntry*>(this + 1); }

  // Returns raw storage: no entry is constructed, and only the first Count of them have meaning.
  // The caller fills the entries before raising Count.
  static TBlock* Make(uint32_t pCapacity)
  {
    // Entries start right behind the header, so its size must be a multiple of their alignment.
    static_assert(sizeof(TBlock) % alignof(TStatisticEntry) == 0);
    void* lMemory = ::operator new(sizeof(TBlock) + size_t(pCapacity) * sizeof(TStatisticEntry));
    auto* lBlock = static_cast<TBlock*>(lMemory);
    lBlock->Count = 0;
    lBlock->Capacity = pCapacity;
    return lBlock;
  }
  static void Free(TBlock* pBlock) noexcept { ::operator delete(pBlock); }
};

// Takes no lock, so no other thread may still be using the store. Without a block the delete of
// null does nothing.
TStatisticStore::~TStatisticStore()
{
  TBlock::Free(fBlock);
}

// Returns the index of pKey, or -(insertion index) - 1 when it is missing. A key that belongs at
// index 3 gives -4, and -(-4) - 1 gives 3 back; no block gives -1, insertion index 0. The caller
// holds the lock.
int64_t TStatisticStore::IndexOf(const TBlock* pBlock, TStatisticKeyId pKey) noexcept
{
  if (!pBlock)
    return -1;
  const TStatisticEntry* lBegin = pBlock->Entries();
  const TStatisticEntry* lEnd = lBegin + pBlock->Count;
  const TStatisticEntry* lFound = std::lower_bound(
      lBegin, lEnd, pKey, [](const TStatisticEntry& pEntry, TStatisticKeyId pId) { return pEntry.Key < pId; });
  const int64_t lIndex = lFound - lBegin;
  return lFound != lEnd && lFound->Key == pKey ? lIndex : -lIndex - 1;
}

// Makes room for pExtra more entries without changing Count. It may replace and free the block, so
// the caller needs the exclusive lock and must fetch entry pointers again afterwards. A full block
// of 8 asked for one more grows to max(9, 8 + 2 + 1) = 11.
void TStatisticStore::Reserve(uint32_t pExtra)
{
  const uint32_t lCount = fBlock ? fBlock->Count : 0;
  const uint32_t lCapacity = fBlock ? fBlock->Capacity : 0;
  const uint64_t lNeeded = uint64_t(lCount) + pExtra;
  if (lNeeded <= lCapacity)
    return;
  // Exact for a first fill (a folder's own level), a quarter more when an array grows
  // again, so that adding new keys one by one stays linear.
  const uint64_t lNew = lCapacity == 0 ? lNeeded : std::max<uint64_t>(lNeeded, uint64_t(lCapacity) + lCapacity / 4 + 1);
  if (lNew > UINT32_MAX / sizeof(TStatisticEntry))
    throw std::bad_alloc();
  TBlock* lBlock = TBlock::Make(static_cast<uint32_t>(lNew));
  if (fBlock) {
    std::memcpy(static_cast<void*>(lBlock->Entries()), fBlock->Entries(), size_t(lCount) * sizeof(TStatisticEntry));
    lBlock->Count = lCount;
    TBlock::Free(fBlock);
  }
  fBlock = lBlock;
}

// Opens a gap at pIndex and puts a zeroed entry there. pIndex must come from IndexOf under the
// same exclusive lock, or the key order breaks. The reference lasts until the block changes next.
TStatisticEntry& TStatisticStore::InsertAt(uint32_t pIndex, TStatisticKey pKey)
{
  Reserve(1);
  TStatisticEntry* lEntries = fBlock->Entries();
  std::memmove(static_cast<void*>(lEntries + pIndex + 1), lEntries + pIndex,
               size_t(fBlock->Count - pIndex) * sizeof(TStatisticEntry));
  ++fBlock->Count;
  return lEntries[pIndex] = TStatisticEntry{pKey.Key, pKey.Name, 0, 0, 0};
}

void TStatisticStore::Add(TStatisticKey pKey, const TStatisticValues& pValues)
{
  const TStatisticEntry lEntry{pKey.Key, pKey.Name, pValues.Files, pValues.Size, pValues.Allocated};
  AddSorted(&lEntry, 1);
}

// A key that is not here yet gets an entry with negated counters, so a subtraction that arrives
// before its add still balances.
void TStatisticStore::Subtract(TStatisticKey pKey, const TStatisticValues& pValues)
{
  const TStatisticEntry lEntry{pKey.Key, pKey.Name, pValues.Files, pValues.Size, pValues.Allocated};
  {
    TReadLockGuard lGuard(fLock);
    if (AddSortedShared(&lEntry, 1, -1))
      return;
  }
  TWriteLockGuard lGuard(fLock);
  AddSortedExclusive(&lEntry, 1, -1);
}

bool TStatisticStore::AddToExisting(TStatisticKeyId pKey, const TStatisticValues& pValues)
{
  // The name 0 is a mere filler: the shared path never reads it, and this method does not go on to
  // the exclusive one.
  const TStatisticEntry lEntry{pKey, 0, pValues.Files, pValues.Size, pValues.Allocated};
  TReadLockGuard lGuard(fLock);
  return AddSortedShared(&lEntry, 1, 1);
}

void TStatisticStore::SetEntry(TStatisticKey pKey, const TStatisticValues& pValues)
{
  TWriteLockGuard lGuard(fLock);
  const int64_t lIndex = IndexOf(fBlock, pKey.Key);
  TStatisticEntry& lEntry =
      lIndex >= 0 ? fBlock->Entries()[lIndex] : InsertAt(static_cast<uint32_t>(-lIndex - 1), pKey);
  // Replaces the name as well as the counters, unlike an add, which leaves an existing name alone.
  lEntry = TStatisticEntry{pKey.Key, pKey.Name, pValues.Files, pValues.Size, pValues.Allocated};
}

bool TStatisticStore::SetName(TStatisticKeyId pKey, TStatisticKeyId pName)
{
  // Exclusive although no entry moves: readers under the shared lock load Name without an atomic.
  TWriteLockGuard lGuard(fLock);
  const int64_t lIndex = IndexOf(fBlock, pKey);
  if (lIndex < 0)
    return false;
  fBlock->Entries()[lIndex].Name = pName;
  return true;
}

// pField 0 is Files, 1 is Size, any other value Allocated. The store is atomic because adders may
// work on the same counter under the shared lock; an add that lands just before it is overwritten.
bool TStatisticStore::SetExistingField(TStatisticKeyId pKey, int pField, int64_t pValue)
{
  TReadLockGuard lGuard(fLock);
  const int64_t lIndex = IndexOf(fBlock, pKey);
  if (lIndex < 0)
    return false;
  TStatisticEntry& lEntry = fBlock->Entries()[lIndex];
  int64_t& lField = pField == 0 ? lEntry.Files : (pField == 1 ? lEntry.Size : lEntry.Allocated);
  std::atomic_ref<int64_t>(lField).store(pValue, std::memory_order_relaxed);
  return true;
}

bool TStatisticStore::Ensure(TStatisticKey pKey)
{
  {
    TReadLockGuard lGuard(fLock);
    if (IndexOf(fBlock, pKey.Key) >= 0)
      return false;
  }
  TWriteLockGuard lGuard(fLock);
  // Searched again because another thread may have inserted the key, or shifted the entries,
  // between the two locks.
  const int64_t lIndex = IndexOf(fBlock, pKey.Key);
  if (lIndex >= 0)
    return false;
  InsertAt(static_cast<uint32_t>(-lIndex - 1), pKey);
  return true;
}

void TStatisticStore::Add(const TStatisticStore& pOther)
{
  // The snapshot releases the other store's lock before this one's is taken. Two stores adding
  // each other thus cannot deadlock, and adding a store to itself works.
  const std::vector<TStatisticEntry> lOther = pOther.Snapshot();
  AddSorted(lOther.data(), lOther.size());
}

void TStatisticStore::Subtract(const TStatisticStore& pOther)
{
  const std::vector<TStatisticEntry> lOther = pOther.Snapshot();
  // The exclusive path needs at least one entry: with none and no block, Reserve would leave
  // fBlock null.
  if (lOther.empty())
    return;
  {
    TReadLockGuard lGuard(fLock);
    if (AddSortedShared(lOther.data(), lOther.size(), -1))
      return;
  }
  TWriteLockGuard lGuard(fLock);
  AddSortedExclusive(lOther.data(), lOther.size(), -1);
}

void TStatisticStore::Add(const TStatisticAccumulator& pAccumulator)
{
  AddSorted(pAccumulator.Entries().data(), pAccumulator.Entries().size());
}

void TStatisticStore::AddSorted(const TStatisticEntry* pEntries, size_t pCount, int pSign)
{
  if (pCount == 0)
    return;
  // Only the direction counts: -5 becomes -1, and 0 becomes 1.
  pSign = pSign < 0 ? -1 : 1;
  {
    TReadLockGuard lGuard(fLock);
    if (AddSortedShared(pEntries, pCount, pSign))
      return;
  }
  // The store may have changed since the shared lock was released, so the exclusive path starts
  // over and relies on nothing found before.
  TWriteLockGuard lGuard(fLock);
  AddSortedExclusive(pEntries, pCount, pSign);
}

bool TStatisticStore::AddSortedShared(const TStatisticEntry* pEntries, size_t pCount, int pSign)
{
  // The keys of a batch are distinct, so a store with fewer entries than the batch must lack one.
  if (!fBlock || fBlock->Count < pCount)
    return false;
  TStatisticEntry* lBegin = fBlock->Entries();
  TStatisticEntry* lEnd = lBegin + fBlock->Count;
  // First make sure every key is here, so that nothing is added twice when the exclusive
  // path has to run after all.
  TStatisticEntry* lFrom = lBegin;
  for (size_t i = 0; i < pCount; ++i) {
    // Each search starts where the last one ended, which is right only for ascending keys.
    lFrom = std::lower_bound(lFrom, lEnd, pEntries[i].Key,
                             [](const TStatisticEntry& pEntry, TStatisticKeyId pId) { return pEntry.Key < pId; });
    if (lFrom == lEnd || lFrom->Key != pEntries[i].Key)
      return false;
  }
  lFrom = lBegin;
  for (size_t i = 0; i < pCount; ++i) {
    lFrom = std::lower_bound(lFrom, lEnd, pEntries[i].Key,
                             [](const TStatisticEntry& pEntry, TStatisticKeyId pId) { return pEntry.Key < pId; });
    AtomicAdd(lFrom->Files, pSign * pEntries[i].Files);
    AtomicAdd(lFrom->Size, pSign * pEntries[i].Size);
    AtomicAdd(lFrom->Allocated, pSign * pEntries[i].Allocated);
  }
  return true;
}

void TStatisticStore::AddSortedExclusive(const TStatisticEntry* pEntries, size_t pCount, int pSign)
{
  // Count the keys that are missing, make room once, then merge from the back.
  const uint32_t lCount = fBlock ? fBlock->Count : 0;
  uint64_t lMissing = 0;
  {
    // Binary steps, not a walk: a large store that gains one key must not cost its size.
    const TStatisticEntry* lHere = fBlock ? fBlock->Entries() : nullptr;
    const TStatisticEntry* lEnd = lHere + lCount;
    const TStatisticEntry* lFrom = lHere;
    for (size_t j = 0; j < pCount; ++j) {
      lFrom = std::lower_bound(lFrom, lEnd, pEntries[j].Key,
                               [](const TStatisticEntry& pEntry, TStatisticKeyId pId) { return pEntry.Key < pId; });
      if (lFrom == lEnd || lFrom->Key != pEntries[j].Key)
        ++lMissing;
    }
  }
  if (lMissing > UINT32_MAX - uint64_t(lCount))
    throw std::bad_alloc();
  // Both throwing steps come before the first entry is touched, so a failure leaves the store as
  // it was.
  Reserve(static_cast<uint32_t>(lMissing));
  TStatisticEntry* lEntries = fBlock->Entries();
  int64_t i = int64_t(lCount) - 1;
  int64_t j = int64_t(pCount) - 1;
  int64_t w = int64_t(lCount + lMissing) - 1;
  // Going from the back, w stays ahead of i by the number of missing keys still to place, so no
  // unread entry is overwritten. With 2, 5, 9 here and 5, 7 coming in, 9 moves to slot 3, 7 goes
  // to slot 2 and 5 is summed in slot 1. The loop then ends, since 2 is already in place.
  while (j >= 0) {
    const TStatisticEntry& lSource = pEntries[j];
    if (i >= 0 && lEntries[i].Key > lSource.Key) {
      lEntries[w--] = lEntries[i--];
    } else if (i >= 0 && lEntries[i].Key == lSource.Key) {
      TStatisticEntry lEntry = lEntries[i--];
      lEntry.Files += pSign * lSource.Files;
      lEntry.Size += pSign * lSource.Size;
      lEntry.Allocated += pSign * lSource.Allocated;
      lEntries[w--] = lEntry;
      --j;
    } else {
      lEntries[w--] = TStatisticEntry{lSource.Key, lSource.Name, pSign * lSource.Files, pSign * lSource.Size,
                                      pSign * lSource.Allocated};
      --j;
    }
  }
  fBlock->Count = static_cast<uint32_t>(lCount + lMissing);
}

void TStatisticStore::Assign(const TStatisticStore& pOther)
{
  // Without this, adds made between the snapshot and the swap would be lost.
  if (&pOther == this)
    return;
  const std::vector<TStatisticEntry> lOther = pOther.Snapshot();
  AssignSorted(lOther.data(), lOther.size());
}

// Builds the new block before taking the lock and frees the old one after it, so other threads
// wait only for a pointer swap. An empty input leaves no block.
void TStatisticStore::AssignSorted(const TStatisticEntry* pEntries, size_t pCount)
{
  TBlock* lNew = nullptr;
  if (pCount > 0) {
    if (pCount > UINT32_MAX / sizeof(TStatisticEntry))
      throw std::bad_alloc();
    lNew = TBlock::Make(static_cast<uint32_t>(pCount));
    std::memcpy(static_cast<void*>(lNew->Entries()), pEntries, pCount * sizeof(TStatisticEntry));
    lNew->Count = static_cast<uint32_t>(pCount);
  }
  TBlock* lOld = nullptr;
  {
    TWriteLockGuard lGuard(fLock);
    lOld = std::exchange(fBlock, lNew);
  }
  TBlock::Free(lOld);
}

void TStatisticStore::DropZeroEntries()
{
  DropEntries(0, UINT32_MAX, true);
}

void TStatisticStore::DropZeroEntries(TStatisticKeyId pFrom, TStatisticKeyId pTo)
{
  DropEntries(pFrom, pTo, true);
}

void TStatisticStore::RemoveRange(TStatisticKeyId pFrom, TStatisticKeyId pTo)
{
  DropEntries(pFrom, pTo, false);
}

// Both ends of the range are included. Kept entries move forward in order, and lKept never passes
// lIndex, so only entries already examined are overwritten. Capacity stays unless nothing is left,
// in which case the whole block goes.
void TStatisticStore::DropEntries(TStatisticKeyId pFrom, TStatisticKeyId pTo, bool pZeroOnly)
{
  TBlock* lOld = nullptr;
  {
    TWriteLockGuard lGuard(fLock);
    if (!fBlock)
      return;
    TStatisticEntry* lEntries = fBlock->Entries();
    uint32_t lKept = 0;
    for (uint32_t lIndex = 0; lIndex < fBlock->Count; ++lIndex) {
      const TStatisticEntry& lEntry = lEntries[lIndex];
      const bool lInRange = lEntry.Key >= pFrom && lEntry.Key <= pTo;
      if (!lInRange || (pZeroOnly && !lEntry.Values().IsZero()))
        lEntries[lKept++] = lEntry;
    }
    fBlock->Count = lKept;
    if (lKept == 0)
      lOld = std::exchange(fBlock, nullptr);
  }
  TBlock::Free(lOld);
}

// Closes the gap but keeps the block, even when the last entry goes, so a later insert can reuse
// the room.
bool TStatisticStore::Remove(TStatisticKeyId pKey)
{
  TWriteLockGuard lGuard(fLock);
  const int64_t lIndex = IndexOf(fBlock, pKey);
  if (lIndex < 0)
    return false;
  TStatisticEntry* lEntries = fBlock->Entries();
  std::memmove(static_cast<void*>(lEntries + lIndex), lEntries + lIndex + 1,
               size_t(fBlock->Count - lIndex - 1) * sizeof(TStatisticEntry));
  --fBlock->Count;
  return true;
}

void TStatisticStore::Clear() noexcept
{
  TBlock* lOld = nullptr;
  {
    TWriteLockGuard lGuard(fLock);
    lOld = std::exchange(fBlock, nullptr);
  }
  TBlock::Free(lOld);
}

// pEntry is left untouched when the key is missing.
bool TStatisticStore::Find(TStatisticKeyId pKey, TStatisticEntry& pEntry) const
{
  TReadLockGuard lGuard(fLock);
  const int64_t lIndex = IndexOf(fBlock, pKey);
  if (lIndex < 0)
    return false;
  pEntry = LoadEntry(fBlock->Entries()[lIndex]);
  return true;
}

bool TStatisticStore::Contains(TStatisticKeyId pKey) const
{
  TReadLockGuard lGuard(fLock);
  return IndexOf(fBlock, pKey) >= 0;
}

// Includes entries whose counters are all zero; NonZeroCount leaves them out.
int TStatisticStore::Count() const
{
  TReadLockGuard lGuard(fLock);
  return fBlock ? static_cast<int>(fBlock->Count) : 0;
}

int TStatisticStore::NonZeroCount() const
{
  TReadLockGuard lGuard(fLock);
  int lCount = 0;
  if (fBlock)
    for (uint32_t i = 0; i < fBlock->Count; ++i)
      lCount += LoadEntry(fBlock->Entries()[i]).Values().IsZero() ? 0 : 1;
  return lCount;
}

std::vector<TStatisticEntry> TStatisticStore::Snapshot() const
{
  std::vector<TStatisticEntry> lEntries;
  SnapshotInto(lEntries);
  return lEntries;
}

// The result is in ascending key order, as AddSorted and AssignSorted need it. Clearing keeps the
// vector's capacity, so a caller can reuse one buffer for several stores.
void TStatisticStore::SnapshotInto(std::vector<TStatisticEntry>& pInto) const
{
  pInto.clear();
  TReadLockGuard lGuard(fLock);
  if (fBlock) {
    pInto.reserve(fBlock->Count);
    for (uint32_t i = 0; i < fBlock->Count; ++i)
      pInto.push_back(LoadEntry(fBlock->Entries()[i]));
  }
}

// Counts the reserved capacity, not just the entries in use; without a block it is 0.
size_t TStatisticStore::HeapBytes() const
{
  TReadLockGuard lGuard(fLock);
  return fBlock ? sizeof(TBlock) + size_t(fBlock->Capacity) * sizeof(TStatisticEntry) : 0;
}
