// Compact storage of the statistics by key (extension, owner) that every folder keeps for
// its whole subtree, and the accumulator with which a scan thread counts one folder level
// before it publishes the sums.
//
// - TStatisticEntry: one entry, 32 bytes: interned key and name ids, file count, size and
//   allocated space. No object and no text per entry.
// - TStatisticStore: a flat array of entries sorted by key id behind the 4-byte slim lock;
//   meant to be a member of a folder node (16 bytes when empty: a pointer to the block
//   and the lock). Adding to entries that exist takes the lock shared and changes the
//   counters with atomic additions, so scan threads publishing into one ancestor do not
//   wait for each other; creating entries, removing them and assigning take it
//   exclusively. Readers get copies (Find, Snapshot), never pointers into the block,
//   which moves when it grows.
// - TStatisticAccumulator: the private sums of one thread (no lock, no atomics); Publish
//   carries them into any number of stores, one short lock hold per store.
//
// Every operation of a store may be called from any thread; an accumulator belongs to one
// thread at a time. A store never calls out to other code while it holds its lock, and
// operations between two stores copy the source first and never hold both locks.
#pragma once

#include "core/threading/Qiv.ThreadUtils.h"
#include "model/Qiv.StatisticKeys.h"

#include <cstdint>
#include <vector>

// The three totals of an entry.
struct TStatisticValues
{
  int64_t Files = 0;
  int64_t Size = 0;
  int64_t Allocated = 0;

  bool IsZero() const noexcept { return Files == 0 && Size == 0 && Allocated == 0; }
  friend bool operator==(const TStatisticValues&, const TStatisticValues&) = default;
};

struct TStatisticEntry
{
  TStatisticKeyId Key = 0;
  TStatisticKeyId Name = 0;
  int64_t Files = 0;
  int64_t Size = 0;
  int64_t Allocated = 0;

  TStatisticValues Values() const noexcept { return {Files, Size, Allocated}; }
  friend bool operator==(const TStatisticEntry&, const TStatisticEntry&) = default;
};
static_assert(sizeof(TStatisticEntry) == 32);

// Sums of one folder level, kept by one thread.
class TStatisticAccumulator
{
public:
  // Adds to the key's sums (the name is kept from the first add of the key).
  void Add(TStatisticKey pKey, const TStatisticValues& pValues);
  // Adds one file.
  void AddFile(TStatisticKey pKey, int64_t pSize, int64_t pAllocated) { Add(pKey, {1, pSize, pAllocated}); }
  bool IsEmpty() const noexcept { return fEntries.empty(); }
  // The sums, sorted by key id.
  const std::vector<TStatisticEntry>& Entries() const noexcept { return fEntries; }
  // Forgets the sums and keeps the memory for the next level.
  void Clear() noexcept;

private:
  std::vector<TStatisticEntry> fEntries; // sorted by key id
  // The index of the key added last: files of one folder often share their key.
  size_t fLast = SIZE_MAX;
};

class TStatisticStore
{
public:
  TStatisticStore() noexcept = default;
  ~TStatisticStore();
  TStatisticStore(const TStatisticStore&) = delete;
  TStatisticStore& operator=(const TStatisticStore&) = delete;

  // --- changing ---------------------------------------------------------------------------
  // Adds pValues to the entry of pKey, created (named pKey.Name) when missing.
  void Add(TStatisticKey pKey, const TStatisticValues& pValues);
  void Subtract(TStatisticKey pKey, const TStatisticValues& pValues);
  // Adds pValues to the entry of pKey only when it exists; false when it does not.
  bool AddToExisting(TStatisticKeyId pKey, const TStatisticValues& pValues);
  // Sets the totals and the name of the entry of pKey, created when missing.
  void SetEntry(TStatisticKey pKey, const TStatisticValues& pValues);
  // Renames an existing entry; false when the entry does not exist.
  bool SetName(TStatisticKeyId pKey, TStatisticKeyId pName);
  // Sets one total of an existing entry (pField: 0 files, 1 size, 2 allocated); false when
  // the entry does not exist.
  bool SetExistingField(TStatisticKeyId pKey, int pField, int64_t pValue);
  // The entry of pKey, created with zero totals when missing; true when it was created.
  bool Ensure(TStatisticKey pKey);
  // Adds (subtracts) every entry of pOther to the entry of the same key here, created with
  // pOther's name when missing. pOther may be this store.
  void Add(const TStatisticStore& pOther);
  void Subtract(const TStatisticStore& pOther);
  // Adds (pSign < 0: subtracts) entries given sorted by key id (a snapshot or an
  // accumulator's sums); missing entries are created with the given names.
  void AddSorted(const TStatisticEntry* pEntries, size_t pCount, int pSign = 1);
  // Publishes an accumulator's sums: one lock hold, shared when every key exists.
  void Add(const TStatisticAccumulator& pAccumulator);
  // Becomes a copy of pOther (nothing changes when pOther is this store).
  void Assign(const TStatisticStore& pOther);
  // Becomes exactly the entries given sorted by key id (one exclusive lock hold: readers
  // see the old entries or the new ones).
  void AssignSorted(const TStatisticEntry* pEntries, size_t pCount);
  // Removes the entry of pKey; false when there is none.
  bool Remove(TStatisticKeyId pKey);
  // Removes the entries whose totals are all zero (the block is freed when none is left).
  void DropZeroEntries();
  // The same for the entries with keys from pFrom to pTo (both included).
  void DropZeroEntries(TStatisticKeyId pFrom, TStatisticKeyId pTo);
  // Removes the entries with keys from pFrom to pTo (both included); the block is freed
  // when none is left.
  void RemoveRange(TStatisticKeyId pFrom, TStatisticKeyId pTo);
  // Removes every entry and frees the block.
  void Clear() noexcept;

  // --- reading ----------------------------------------------------------------------------
  // A copy of the entry of pKey; false (and pEntry untouched) when there is none.
  bool Find(TStatisticKeyId pKey, TStatisticEntry& pEntry) const;
  bool Contains(TStatisticKeyId pKey) const;
  // The number of entries, zero ones included.
  int Count() const;
  // The number of entries with a total that is not zero.
  int NonZeroCount() const;
  // Copies of all entries, sorted by key id.
  std::vector<TStatisticEntry> Snapshot() const;
  // The same copies in pInto (what it held before is dropped, its memory kept).
  void SnapshotInto(std::vector<TStatisticEntry>& pInto) const;
  // Heap bytes held (the block), for measurements.
  size_t HeapBytes() const;

private:
  struct TBlock;
  // Under the lock (either mode): the index of pKey, or the insert position negated − 1.
  static int64_t IndexOf(const TBlock* pBlock, TStatisticKeyId pKey) noexcept;
  // Under the exclusive lock: room for pExtra more entries.
  void Reserve(uint32_t pExtra);
  // Under the exclusive lock: inserts a zero entry at pIndex.
  TStatisticEntry& InsertAt(uint32_t pIndex, TStatisticKey pKey);
  // Removes the entries with keys in [pFrom, pTo], with pZeroOnly only those at zero.
  void DropEntries(TStatisticKeyId pFrom, TStatisticKeyId pTo, bool pZeroOnly);
  // Under the exclusive lock: adds with plain arithmetic, creating entries.
  void AddSortedExclusive(const TStatisticEntry* pEntries, size_t pCount, int pSign);
  // Under the shared lock: adds with atomic additions; false (nothing changed) when a key
  // is missing.
  bool AddSortedShared(const TStatisticEntry* pEntries, size_t pCount, int pSign);

  TBlock* fBlock = nullptr; // guarded by fLock; owned
  mutable TSlimReaderWriterLock fLock;
};
