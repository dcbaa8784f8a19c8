// Costs of column ids on hot paths: comparing two ids, testing membership in a set of
// ids (QSet and std::unordered_set), and looking a canonical name up in the property
// catalogue (found and not found).
#include "core/shell/Qiv.Shell.Types.h"

#include <QSet>
#include <benchmark/benchmark.h>
#include <unordered_set>
#include <vector>

namespace {

std::vector<TShellColumnId> SampleIds()
{
  std::vector<TShellColumnId> ids;
  for (const auto& row : TShellPropertyCatalog::All())
    ids.push_back(row.Key);
  return ids;
}

void BM_ColumnId_Equality(benchmark::State& pState)
{
  const auto ids = SampleIds();
  std::size_t i = 0;
  for (auto _ : pState) {
    const bool equal = ids[i % ids.size()] == ids[(i * 7 + 3) % ids.size()];
    benchmark::DoNotOptimize(equal);
    ++i;
  }
}
BENCHMARK(BM_ColumnId_Equality);

void BM_ColumnId_QSetContains(benchmark::State& pState)
{
  const auto ids = SampleIds();
  QSet<TShellColumnId> set;
  for (std::size_t k = 0; k < ids.size(); k += 2)
    set.insert(ids[k]);
  std::size_t i = 0;
  for (auto _ : pState) {
    benchmark::DoNotOptimize(set.contains(ids[i++ % ids.size()]));
  }
}
BENCHMARK(BM_ColumnId_QSetContains);

void BM_ColumnId_UnorderedSetContains(benchmark::State& pState)
{
  const auto ids = SampleIds();
  std::unordered_set<TShellColumnId> set;
  for (std::size_t k = 0; k < ids.size(); k += 2)
    set.insert(ids[k]);
  std::size_t i = 0;
  for (auto _ : pState) {
    benchmark::DoNotOptimize(set.count(ids[i++ % ids.size()]));
  }
}
BENCHMARK(BM_ColumnId_UnorderedSetContains);

void BM_ColumnId_FromStringFound(benchmark::State& pState)
{
  QStringList names;
  for (const auto& row : TShellPropertyCatalog::All())
    names.append(QString::fromLatin1(row.CanonicalName).toUpper());
  qsizetype i = 0;
  for (auto _ : pState) {
    benchmark::DoNotOptimize(TShellColumnId::FromString(names[i++ % names.size()]));
  }
}
BENCHMARK(BM_ColumnId_FromStringFound);

void BM_ColumnId_FromStringUnknown(benchmark::State& pState)
{
  const QString name = QStringLiteral("System.NoSuchProperty");
  for (auto _ : pState) {
    benchmark::DoNotOptimize(TShellColumnId::FromString(name));
  }
}
BENCHMARK(BM_ColumnId_FromStringUnknown);

void BM_ColumnId_ToString(benchmark::State& pState)
{
  const auto ids = SampleIds();
  std::size_t i = 0;
  for (auto _ : pState) {
    benchmark::DoNotOptimize(ids[i++ % ids.size()].ToString());
  }
}
BENCHMARK(BM_ColumnId_ToString);

} // namespace
