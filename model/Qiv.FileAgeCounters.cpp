/*
 * Sums file count, size and allocated space per file-age interval, in two forms. The accumulator
 * holds plain values and has no synchronisation of its own, while the counters are atomics in one
 * heap block, so several threads can add to them and read them at once. A caller turns an age into
 * an index with IntervalOf, adds under that index, and can then merge a whole accumulator into the
 * counters. Both forms know intervals only by position, so merged objects must share the same
 * bounds. The interval count has to be set before the first add, because any index is out of range
 * without intervals.
 */
#include "model/Qiv.FileAgeCounters.h"

#include "core/base/Qiv.Exceptions.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <utility>

namespace {

// With no intervals the message reads "(0..-1)".
[[noreturn]] void RaiseIndex(int pIndex, int pCount)
{
  throw EArgumentOutOfRangeException(
      QStringLiteral("Age interval %1 out of range (0..%2)").arg(pIndex).arg(pCount - 1));
}

} // namespace

// ---- TFileAgeAccumulator --------------------------------------------------------------------

TFileAgeAccumulator::TFileAgeAccumulator(int pIntervalCount)
    : fValues(static_cast<size_t>(std::max(pIntervalCount, 0)))
{
}

void TFileAgeAccumulator::Add(int pIndex, const TStatisticValues& pValues)
{
  if (pIndex < 0 || pIndex >= IntervalCount())
    RaiseIndex(pIndex, IntervalCount());
  TStatisticValues& lValues = fValues[static_cast<size_t>(pIndex)];
  lValues.Files += pValues.Files;
  lValues.Size += pValues.Size;
  lValues.Allocated += pValues.Allocated;
}

const TStatisticValues& TFileAgeAccumulator::Item(int pIndex) const
{
  if (pIndex < 0 || pIndex >= IntervalCount())
    RaiseIndex(pIndex, IntervalCount());
  return fValues[static_cast<size_t>(pIndex)];
}

bool TFileAgeAccumulator::IsEmpty() const noexcept
{
  return std::all_of(fValues.begin(), fValues.end(), [](const TStatisticValues& pValues) { return pValues.IsZero(); });
}

void TFileAgeAccumulator::Clear(int pIntervalCount)
{
  // assign overwrites the existing entries too; a mere resize would keep old sums in them.
  fValues.assign(static_cast<size_t>(std::max(pIntervalCount, 0)), TStatisticValues{});
}

void TFileAgeAccumulator::Clear() noexcept
{
  // The interval count stays, so indices valid before remain valid.
  std::fill(fValues.begin(), fValues.end(), TStatisticValues{});
}

// Expects ascending bounds, as the first match wins. With bounds 1, 7, 30 an age of 1.0 gives 0,
// 1.5 gives 1, and 45 falls through to the last index, 2. A negative age lands in interval 0.
// Empty bounds give -1, which Add rejects with an exception.
int TFileAgeAccumulator::IntervalOf(const std::vector<int64_t>& pBounds, double pAgeDays) noexcept
{
  for (size_t i = 0; i < pBounds.size(); ++i)
    if (pAgeDays <= static_cast<double>(pBounds[i]))
      return static_cast<int>(i);
  return static_cast<int>(pBounds.size()) - 1;
}

// ---- TFileAgeCounters -----------------------------------------------------------------------

// The counters of one interval; the header's count is followed by Count of them.
struct TFileAgeCounters::TBlock
{
  struct TCounters
  {
    std::atomic<int64_t> Files{0};
    std::atomic<int64_t> Size{0};
    std::atomic<int64_t> Allocated{0};
  };

  uint32_t Count = 0;
  uint32_t Unused = 0; // keeps the counters after the header aligned
  // The counters start directly behind the header, so this + 1 is their address; it is valid only
  // for blocks built by Make.
  TCounters* Items() noexcept { return reinterpret_cast<TCounters*>(this + 1); }
  const TCounters* Items() const noexcept { return reinterpret_cast<const TCounters*>(this + 1); }

  static TBlock* Make(uint32_t pCount)
  {
    static_assert(sizeof(TBlock) % alignof(TCounters) == 0);
    // One allocation holds header and counters, so it must be released through Free, not with a
    // plain delete.
    void* lMemory = ::operator new(HeaderSize() + size_t(pCount) * sizeof(TCounters));
    auto* lBlock = new (lMemory) TBlock;
    lBlock->Count = pCount;
    for (uint32_t i = 0; i < pCount; ++i)
      new (lBlock->Items() + i) TCounters;
    return lBlock;
  }
  static void Free(TBlock* pBlock) noexcept
  {
    if (!pBlock)
      return;
    // Count lives in the header, so the counters are destroyed before it.
    for (uint32_t i = 0; i < pBlock->Count; ++i)
      pBlock->Items()[i].~TCounters();
    pBlock->~TBlock();
    ::operator delete(pBlock);
  }
  static constexpr size_t HeaderSize() noexcept { return sizeof(TBlock); }
};

TFileAgeCounters::~TFileAgeCounters()
{
  TBlock::Free(fBlock);
}

// Discards all sums, even if the count is unchanged. The old block is freed at once and the
// pointer is not atomic, so no other thread may use the counters meanwhile.
void TFileAgeCounters::SetIntervalCount(int pCount)
{
  // Allocated before the old block is released: if this throws, the existing counters stay intact.
  TBlock* lNew = pCount > 0 ? TBlock::Make(static_cast<uint32_t>(pCount)) : nullptr;
  TBlock::Free(std::exchange(fBlock, lNew));
}

int TFileAgeCounters::IntervalCount() const noexcept
{
  return fBlock ? static_cast<int>(fBlock->Count) : 0;
}

void TFileAgeCounters::Add(int pIndex, const TStatisticValues& pValues)
{
  if (pIndex < 0 || pIndex >= IntervalCount())
    RaiseIndex(pIndex, IntervalCount());
  TBlock::TCounters& lItem = fBlock->Items()[pIndex];
  // Relaxed order is enough for sums: no addition is lost, but the three fields are not updated as
  // a unit.
  lItem.Files.fetch_add(pValues.Files, std::memory_order_relaxed);
  lItem.Size.fetch_add(pValues.Size, std::memory_order_relaxed);
  lItem.Allocated.fetch_add(pValues.Allocated, std::memory_order_relaxed);
}

void TFileAgeCounters::Add(const TFileAgeAccumulator& pAccumulator)
{
  // Intervals beyond the shorter side are ignored, so the indexed calls below cannot raise.
  const int lCount = std::min(IntervalCount(), pAccumulator.IntervalCount());
  for (int i = 0; i < lCount; ++i)
    if (!pAccumulator.Item(i).IsZero())
      Add(i, pAccumulator.Item(i));
}

void TFileAgeCounters::Add(const TFileAgeCounters& pOther)
{
  // Works on a copy of the values, so adding an object to itself doubles each entry.
  const std::vector<TStatisticValues> lOther = pOther.Items();
  const int lCount = std::min(IntervalCount(), static_cast<int>(lOther.size()));
  for (int i = 0; i < lCount; ++i)
    Add(i, lOther[static_cast<size_t>(i)]);
}

void TFileAgeCounters::Subtract(const TFileAgeCounters& pOther)
{
  const std::vector<TStatisticValues> lOther = pOther.Items();
  const int lCount = std::min(IntervalCount(), static_cast<int>(lOther.size()));
  for (int i = 0; i < lCount; ++i) {
    const TStatisticValues& lValues = lOther[static_cast<size_t>(i)];
    // Subtracting adds the negated values; nothing stops at zero, so 2 files minus 5 leaves -3.
    Add(i, {-lValues.Files, -lValues.Size, -lValues.Allocated});
  }
}

// Keeps this object's own interval count: with 3 intervals here and 2 in pOther, the third becomes
// zero; surplus entries of pOther are dropped. The stores overwrite, so additions made by other
// threads meanwhile can be lost.
void TFileAgeCounters::Assign(const TFileAgeCounters& pOther)
{
  if (&pOther == this)
    return;
  const std::vector<TStatisticValues> lOther = pOther.Items();
  for (int i = 0; i < IntervalCount(); ++i) {
    const TStatisticValues lValues =
        i < static_cast<int>(lOther.size()) ? lOther[static_cast<size_t>(i)] : TStatisticValues{};
    TBlock::TCounters& lItem = fBlock->Items()[i];
    lItem.Files.store(lValues.Files, std::memory_order_relaxed);
    lItem.Size.store(lValues.Size, std::memory_order_relaxed);
    lItem.Allocated.store(lValues.Allocated, std::memory_order_relaxed);
  }
}

void TFileAgeCounters::Reset() noexcept
{
  for (int i = 0; i < IntervalCount(); ++i) {
    TBlock::TCounters& lItem = fBlock->Items()[i];
    lItem.Files.store(0, std::memory_order_relaxed);
    lItem.Size.store(0, std::memory_order_relaxed);
    lItem.Allocated.store(0, std::memory_order_relaxed);
  }
}

TStatisticValues TFileAgeCounters::Item(int pIndex) const
{
  if (pIndex < 0 || pIndex >= IntervalCount())
    RaiseIndex(pIndex, IntervalCount());
  const TBlock::TCounters& lItem = fBlock->Items()[pIndex];
  // Three separate loads: during a concurrent Add the result may contain the new file count but
  // still the old size.
  return {lItem.Files.load(std::memory_order_relaxed), lItem.Size.load(std::memory_order_relaxed),
          lItem.Allocated.load(std::memory_order_relaxed)};
}

std::vector<TStatisticValues> TFileAgeCounters::Items() const
{
  std::vector<TStatisticValues> lItems;
  lItems.reserve(static_cast<size_t>(IntervalCount()));
  for (int i = 0; i < IntervalCount(); ++i)
    lItems.push_back(Item(i));
  return lItems;
}

bool TFileAgeCounters::IsEmpty() const noexcept
{
  for (int i = 0; i < IntervalCount(); ++i) {
    const TBlock::TCounters& lItem = fBlock->Items()[i];
    if (lItem.Files.load(std::memory_order_relaxed) != 0 || lItem.Size.load(std::memory_order_relaxed) != 0 ||
        lItem.Allocated.load(std::memory_order_relaxed) != 0)
      return false;
  }
  return true;
}

size_t TFileAgeCounters::HeapBytes() const noexcept
{
  // Must match the size requested in Make.
  return fBlock ? TBlock::HeaderSize() + size_t(fBlock->Count) * sizeof(TBlock::TCounters) : 0;
}
