// Sorting tree items through the shared comparer: the default order by size (numbers
// only) and by name (texts and the logical comparison), 200,000 items per sort.
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.VizoZorerEvorizizuz.HierarchicalObject.Comparer.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <random>
#include <vector>

namespace {

constexpr int cItems = 200000;

// A file with a name and a size; no other values.
class TBenchItem : public TInterfacedObject, public virtual IHierarchicalObject
{
public:
  TBenchItem(QString pName, int64_t pSize)
      : fName(std::move(pName))
      , fSize(pSize)
  {
  }
  QString GetFormattedString(const TShellColumnId& pViewType) override
  {
    return TMetaDataHelper::IsViewType(pViewType, vt_Name) ? fName : QString();
  }
  int64_t GetPlainValue(const TShellColumnId& pViewType) override
  {
    return TMetaDataHelper::IsViewType(pViewType, vt_Size) ? fSize : NoPlainValue;
  }
  QString GetObjectName() override { return fName; }
  QString GetFullPath() override { return fName; }
  TAttributes GetAttributes() override { return AttributesUnknown; }
  TQivFileTime GetLastAccessDate() override { return {}; }
  TQivFileTime GetLastChangeDate() override { return {}; }
  int64_t GetSize() override { return fSize; }
  int64_t GetAllocated() override { return fSize; }
  bool IsFolder() override { return false; }
  TMetaDataArray GetAdditionalMetaData() override { return {}; }
  THierarchicalObjectType GetHierarchicalObjectType() override { return htFile; }
  Ref<IHierarchicalRoot> GetRoot() override { return nullptr; }
  void Assign(const Ref<IHierarchicalBase>&) override {}

private:
  QString fName;
  int64_t fSize;
};

std::vector<Ref<IHierarchicalObject>> Items()
{
  std::mt19937_64 lRandom(42);
  std::vector<Ref<IHierarchicalObject>> lItems;
  lItems.reserve(cItems);
  for (int i = 0; i < cItems; ++i)
    lItems.push_back(Make<TBenchItem>(QStringLiteral("file%1.txt").arg(lRandom() % 1000000),
                                      static_cast<int64_t>(lRandom() % (1ull << 30))));
  return lItems;
}

void SortBy(benchmark::State& pState, TViewType pSortBy)
{
  auto lSettings = std::make_shared<TModelSettings>();
  lSettings->SortBy = TViewTypeHelper::ToMetaData(pSortBy);
  TModelSettings::SetCurrent(lSettings);
  const std::vector<Ref<IHierarchicalObject>> lSource = Items();
  const Ref<IComparer<Ref<IHierarchicalObject>>> lComparer = THierarchicalComparer::GetInstance();
  for (auto _ : pState) {
    pState.PauseTiming();
    std::vector<Ref<IHierarchicalObject>> lItems = lSource;
    pState.ResumeTiming();
    std::sort(lItems.begin(), lItems.end(),
              [&](const auto& pLeft, const auto& pRight) { return lComparer->Compare(pLeft, pRight) < 0; });
    benchmark::DoNotOptimize(lItems.data());
  }
  pState.SetItemsProcessed(pState.iterations() * cItems);
  TModelSettings::SetCurrent(nullptr);
}

void BM_SortBySize(benchmark::State& pState)
{
  SortBy(pState, vt_Size);
}
BENCHMARK(BM_SortBySize)->Unit(benchmark::kMillisecond);

void BM_SortByName(benchmark::State& pState)
{
  SortBy(pState, vt_Name);
}
BENCHMARK(BM_SortByName)->Unit(benchmark::kMillisecond);

} // namespace
