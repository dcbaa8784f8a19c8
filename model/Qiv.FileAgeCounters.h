// The counters of the file-age statistics of one folder: per age interval (the intervals of
// the scan root's file ages) the file count, size and allocated space of the subtree, and
// the accumulator with which a scan thread counts one folder level before publishing it.
//
// - TFileAgeCounters: meant to be a member of a folder node (one pointer; the block with
//   the counters is made for the number of intervals). Adding and reading use relaxed
//   atomics without a lock: publishing a level costs one atomic addition per total and
//   interval. SetIntervalCount replaces the block and may only run while no other thread
//   uses the counters (the node's owner holds it exclusively, as when the node is set up
//   or reset).
// - TFileAgeAccumulator: the private sums of one thread for one level (no atomics).
#pragma once

#include "model/Qiv.StatisticStore.h"

#include <cstdint>
#include <vector>

class TFileAgeAccumulator
{
public:
  explicit TFileAgeAccumulator(int pIntervalCount = 0);

  int IntervalCount() const noexcept { return static_cast<int>(fValues.size()); }
  // Adds to interval pIndex; an index outside the intervals raises
  // EArgumentOutOfRangeException.
  void Add(int pIndex, const TStatisticValues& pValues);
  void AddFile(int pIndex, int64_t pSize, int64_t pAllocated) { Add(pIndex, {1, pSize, pAllocated}); }
  const TStatisticValues& Item(int pIndex) const;
  bool IsEmpty() const noexcept;
  // Zero sums for pIntervalCount intervals (memory kept).
  void Clear(int pIntervalCount);
  void Clear() noexcept;

  // The interval of an age in days (with fraction, negative for the future) by the upper
  // bounds pBounds (ascending): the first bound that is at least the age, the last
  // interval for an age beyond every bound; −1 without bounds.
  static int IntervalOf(const std::vector<int64_t>& pBounds, double pAgeDays) noexcept;

private:
  std::vector<TStatisticValues> fValues;
};

class TFileAgeCounters
{
public:
  TFileAgeCounters() noexcept = default;
  ~TFileAgeCounters();
  TFileAgeCounters(const TFileAgeCounters&) = delete;
  TFileAgeCounters& operator=(const TFileAgeCounters&) = delete;

  // Zero counters for pCount intervals (0 frees the block). Exclusive use only.
  void SetIntervalCount(int pCount);
  int IntervalCount() const noexcept;

  // Adds to interval pIndex (outside the intervals: EArgumentOutOfRangeException).
  void Add(int pIndex, const TStatisticValues& pValues);
  // Publishes an accumulator's sums, interval by interval, as far as both have intervals.
  void Add(const TFileAgeAccumulator& pAccumulator);
  // Adds (subtracts) the counters of pOther, as far as both have intervals.
  void Add(const TFileAgeCounters& pOther);
  void Subtract(const TFileAgeCounters& pOther);
  // Takes the values of pOther, as far as both have intervals; the rest become zero.
  void Assign(const TFileAgeCounters& pOther);
  // Every counter zero; the intervals stay.
  void Reset() noexcept;

  // The totals of interval pIndex (outside the intervals: EArgumentOutOfRangeException).
  TStatisticValues Item(int pIndex) const;
  // All totals, in interval order.
  std::vector<TStatisticValues> Items() const;
  // No interval, or every counter zero.
  bool IsEmpty() const noexcept;
  size_t HeapBytes() const noexcept;

private:
  struct TBlock;
  TBlock* fBlock = nullptr; // owned
};
