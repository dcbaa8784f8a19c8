// The list of the largest files under the offers of a scan: 10,000,000 files with the size
// mix of scripts/make-tree (55 % up to 4 KiB, 30 % up to 1 MiB, 13 % up to 64 MiB, 2 % up to 4 GiB;
// drawn in memory, no files are made) are offered to a 1,000-entry list from 1 and from 8
// threads, each thread through one cursor item as an enumerator offers them. Reports
// offers per second (items_per_second) and how many offers got in (inserted); run with --benchmark_repetitions=3 for
// medians.
//
// Run: bench_top_size_list [--benchmark_filter=...]; KORVALIN_TOP_FILES changes the count.
#include "sizetree/Qiv.Hierarchical.Data.h"
#include "sizetree/Qiv.VizoZorerEvorizizuz.TopSizeList.h"

#include <atomic>
#include <barrier>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr int cCapacity = 1000;

int64_t FileCount()
{
  const char* lValue = std::getenv("KORVALIN_TOP_FILES");
  return lValue ? std::atoll(lValue) : 10'000'000;
}

// scripts/make-tree's sparse_size, on a 64-bit generator.
std::vector<int64_t> MakeSizes(int64_t pCount)
{
  std::mt19937_64 lRandom(1);
  std::uniform_real_distribution<double> lUnit(0.0, 1.0);
  auto lBetween = [&lRandom](int64_t pLow, int64_t pHigh) {
    return std::uniform_int_distribution<int64_t>(pLow, pHigh)(lRandom);
  };
  std::vector<int64_t> lSizes;
  lSizes.reserve(static_cast<size_t>(pCount));
  for (int64_t i = 0; i < pCount; ++i) {
    const double r = lUnit(lRandom);
    if (r < 0.55)
      lSizes.push_back(lBetween(0, 4096));
    else if (r < 0.85)
      lSizes.push_back(lBetween(4096, int64_t(1) << 20));
    else if (r < 0.98)
      lSizes.push_back(lBetween(int64_t(1) << 20, int64_t(64) << 20));
    else
      lSizes.push_back(lBetween(int64_t(64) << 20, int64_t(4) << 30));
  }
  return lSizes;
}

const std::vector<int64_t>& Sizes()
{
  static const std::vector<int64_t> sSizes = MakeSizes(FileCount());
  return sSizes;
}

// A local root that supplies the full path of the copies the list keeps.
class TBenchRoot : public TInterfacedObject, public virtual IHierarchicalRoot, public virtual IMetaDataSupplier
{
public:
  QString GetFormattedString(const TShellColumnId& pViewType) override
  {
    return pViewType == Own(vt_PathDelimiter) ? QStringLiteral("/") : QString();
  }
  int64_t GetPlainValue(const TShellColumnId&) override { return NoPlainValue; }
  QString GetPath() override { return QStringLiteral("/bench"); }
  Ref<IHierarchicalElement> GetRootFolder() override { return nullptr; }
  TRootStates GetState() override { return 0; }
  void SetState(TRootStates) override {}
  QString GetRootTypeName() override { return QStringLiteral("TBenchRoot"); }
  void Scan() override {}
  QString ToString() override { return GetPath(); }
  void Dispose() override {}

  void GetMetaData(QVariant& Value, const Ref<IMetaDataFormatter>& Formatter, const TShellColumnId& Column,
                   bool& Cacheable) override
  {
    Value = QVariant();
    if (Column == Own(vt_FullPath))
      if (const Ref<THierarchicalObject> lObject = Supports<THierarchicalObject>(Formatter))
        Value = lObject->GetPath() + lObject->GetObjectName();
  }
};

// One thread's cursor: the current file of its slice, as an enumerator item.
class TCursor : public TInterfacedObject, public virtual IHierarchicalBase
{
public:
  explicit TCursor(int pThread)
      : fFolder(QStringLiteral("/bench/t%1/").arg(pThread))
  {
  }
  void MoveTo(int64_t pIndex, int64_t pSize)
  {
    fIndex = pIndex;
    fSize = pSize;
  }

  QString GetFormattedString(const TShellColumnId& pViewType) override
  {
    return pViewType == Own(vt_PathWithoutName) ? fFolder : QString();
  }
  int64_t GetPlainValue(const TShellColumnId&) override { return NoPlainValue; }
  QString GetObjectName() override { return QStringLiteral("f%1").arg(fIndex); }
  QString GetFullPath() override { return fFolder + GetObjectName(); }
  TAttributes GetAttributes() override { return 0x20; }
  TQivFileTime GetLastAccessDate() override { return TQivFileTime(uint64_t(0)); }
  TQivFileTime GetLastChangeDate() override { return TQivFileTime(uint64_t(0)); }
  int64_t GetSize() override { return fSize; }
  int64_t GetAllocated() override { return fSize; }
  bool IsFolder() override { return false; }
  TMetaDataArray GetAdditionalMetaData() override { return {}; }

private:
  const QString fFolder;
  int64_t fIndex = 0;
  int64_t fSize = 0;
};

// Counts the insertions (the offers that took the list's lock and got in).
class TInsertCounter : public TInterfacedObject, public virtual IObserver<Ref<IHierarchicalObject>>
{
public:
  void Update(const Ref<IHierarchicalObject>&, TElementOperation pOperation) override
  {
    if (pOperation == tvoAdd)
      Inserted.fetch_add(1, std::memory_order_relaxed);
  }
  std::atomic<int64_t> Inserted{0};
};

void BM_TopSizeListOffers(benchmark::State& pState)
{
  const int lThreads = static_cast<int>(pState.range(0));
  const std::vector<int64_t>& lSizes = Sizes();
  const int64_t lCount = static_cast<int64_t>(lSizes.size());
  Ref<TBenchRoot> lRoot = Make<TBenchRoot>();
  for (auto _ : pState) {
    Ref<TTopSizeFileList> lList = Make<TTopSizeFileList>(lRoot, cCapacity, false);
    Ref<TInsertCounter> lCounter = Make<TInsertCounter>();
    Supports<IObservable<Ref<IHierarchicalObject>>>(lList)->Subscribe(lCounter);
    std::barrier lStart(lThreads);
    std::vector<std::thread> lWorkers;
    for (int t = 0; t < lThreads; ++t)
      lWorkers.emplace_back([&, t] {
        Ref<TCursor> lCursor = Make<TCursor>(t);
        const Ref<IHierarchicalBase> lOffered = lCursor; // as the scan holds its enumerator
        const int64_t lBegin = lCount * t / lThreads;
        const int64_t lEnd = lCount * (t + 1) / lThreads;
        lStart.arrive_and_wait();
        for (int64_t i = lBegin; i < lEnd; ++i) {
          lCursor->MoveTo(i, lSizes[static_cast<size_t>(i)]);
          lList->AddItem(lOffered, false);
        }
      });
    for (std::thread& lWorker : lWorkers)
      lWorker.join();
    pState.PauseTiming();
    if (lList->GetCount() != cCapacity)
      pState.SkipWithError("the list is not full");
    pState.counters["threshold"] = static_cast<double>(lList->GetMinSizeNeeded());
    pState.counters["inserted"] = static_cast<double>(lCounter->Inserted.load());
    lList->Dispose();
    pState.ResumeTiming();
  }
  pState.SetItemsProcessed(pState.iterations() * lCount);
}
BENCHMARK(BM_TopSizeListOffers)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
