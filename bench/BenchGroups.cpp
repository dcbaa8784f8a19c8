// Group sums of an extension array: CalculateSizeDataForGroup over 2,000 extension keys and
// the 18 standard file type groups. One read is the sum of one group (the groups taken in
// turn, the catch-all group among them). "Naive" matches every key against the groups on
// every read, as the sums did before the key table; "Cached" is the program's routine,
// which keeps each key's groups per interned key; it runs on 1 and 8 threads at once.
#include "bench/BenchFiles.h"
#include "classification/Qiv.FileTypeGroups.h"
#include "model/Qiv.VizoZorerEvorizizuz.SizeArrays.h"

#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

constexpr int cKeys = 2000;

struct TFixture
{
  Ref<IFileTypeGroups> Groups = Make<TStandardFileTypes>();
  QList<Ref<IFileTypeGroup>> GroupList;
  Ref<ICustomAssocSizeArray> Array = Make<TExtensionSizeArray>();
  int NamedKeys = 0; // keys an ordinary group names

  TFixture()
  {
    for (int i = 0; i < Groups->GetCount(); ++i)
      GroupList.append(Groups->GetItem(i));
    // The extensions the standard groups name (one key per "*.ext" mask), then made-up ones
    // that only the catch-all group takes: 2,000 keys in all.
    QStringList lKeys;
    for (const Ref<IFileTypeGroup>& lGroup : GroupList)
      for (const QString& lMask : lGroup->GetPatterns()->Items())
        if (lMask.startsWith(QLatin1String("*.")) && lMask.count(QLatin1Char('*')) == 1 &&
            !lMask.contains(QLatin1Char('?')))
          lKeys.append(lMask.mid(1));
    lKeys.removeDuplicates();
    while (lKeys.size() > cKeys)
      lKeys.removeLast();
    for (int i = 0; lKeys.size() < cKeys; ++i)
      lKeys.append(QStringLiteral(".x%1").arg(i));
    NamedKeys = static_cast<int>(std::count_if(
        lKeys.cbegin(), lKeys.cend(), [](const QString& pKey) { return !pKey.startsWith(QLatin1String(".x")); }));
    for (qsizetype i = 0; i < lKeys.size(); ++i)
      Array->AddSizes(lKeys.at(i), Make<TBenchFile>(1000 + i));
  }
};

TFixture& Fixture()
{
  static TFixture gFixture;
  return gFixture;
}

// The sum as it was made before: every key matched against the groups on every read.
int64_t NaiveGroupSum(const Ref<ICustomAssocSizeArray>& pArray, const Ref<IFileTypeGroup>& pGroup,
                      const TShellColumnId& pViewType, const QList<Ref<IFileTypeGroup>>& pGroups)
{
  const bool lCatchAll = pGroup->IsFallbackGroup();
  int64_t lResult = 0;
  for (const QString& lKey : pArray->GetKeys(true)) {
    const bool lBelongs = lCatchAll
                              ? std::none_of(pGroups.cbegin(), pGroups.cend(),
                                             [&](const Ref<IFileTypeGroup>& pOther) {
                                               return !pOther->IsFallbackGroup() && pOther->MatchesExtension(lKey);
                                             })
                              : pGroup->MatchesExtension(lKey);
    if (lBelongs)
      lResult += pArray->GetValue(lKey, pViewType, nullptr);
  }
  return lResult;
}

void BM_GroupSumNaive(benchmark::State& pState)
{
  TFixture& lFixture = Fixture();
  const TShellColumnId lSize = TViewTypeHelper::ToMetaData(vt_Size);
  qsizetype lGroup = 0;
  for (auto _ : pState) {
    benchmark::DoNotOptimize(NaiveGroupSum(lFixture.Array, lFixture.GroupList.at(lGroup), lSize, lFixture.GroupList));
    lGroup = (lGroup + 1) % lFixture.GroupList.size();
  }
  pState.SetItemsProcessed(pState.iterations());
  pState.counters["groups"] = static_cast<double>(lFixture.GroupList.size());
  pState.counters["named_keys"] = lFixture.NamedKeys;
}
BENCHMARK(BM_GroupSumNaive)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_GroupSumCached(benchmark::State& pState)
{
  TFixture& lFixture = Fixture();
  const TShellColumnId lSize = TViewTypeHelper::ToMetaData(vt_Size);
  qsizetype lGroup = pState.thread_index() % lFixture.GroupList.size();
  for (auto _ : pState) {
    benchmark::DoNotOptimize(TExtensionSizeArray::CalculateSizeDataForGroup(
        lFixture.Array, lFixture.GroupList.at(lGroup), lSize, lFixture.Groups));
    lGroup = (lGroup + 1) % lFixture.GroupList.size();
  }
  pState.SetItemsProcessed(pState.iterations());
}
BENCHMARK(BM_GroupSumCached)->Unit(benchmark::kMicrosecond)->Threads(1)->Threads(8)->UseRealTime();

} // namespace
