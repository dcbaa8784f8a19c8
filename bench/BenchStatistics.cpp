// Statistics on the scan path: adding (extension, size) pairs from one and from eight
// threads, the memory one entry and one folder's statistics take, and the cost of carrying
// a folder level to its ancestors. The array benchmarks use the array interface only; the
// store benchmarks measure the compact store underneath.
#include "bench/BenchFiles.h"
#include "model/Qiv.VizoZorerEvorizizuz.SizeArrays.h"
#if __has_include("model/Qiv.StatisticStore.h")
#include "model/Qiv.StatisticStore.h"
#define BENCH_STATISTIC_STORE 1
#endif

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <thread>
#include <vector>

namespace {

constexpr int64_t cPairs = 10000000;

QStringList Extensions()
{
  QStringList lKeys;
  for (const char* lKey : {".txt", ".TXT",  ".jpg", ".JPG", ".png", ".pdf", ".docx", ".xlsx", ".cpp", ".h",  ".o",
                           ".so",  ".mp3",  ".mp4", ".mkv", ".iso", ".zip", ".gz",   ".tar",  ".log", "",    ".json",
                           ".xml", ".html", ".css", ".js",  ".py",  ".sh",  ".md",   ".Jpeg", ".bak", ".tmp"})
    lKeys.append(QString::fromLatin1(lKey));
  return lKeys;
}

// 10 million pairs spread over state.range(0) threads, into one extension array.
void BM_AddExtensionSizes(benchmark::State& pState)
{
  const int lThreadCount = static_cast<int>(pState.range(0));
  const QStringList lKeys = Extensions();
  for (auto _ : pState) {
    Ref<ICustomAssocSizeArray> lArray = Make<TExtensionSizeArray>();
    std::vector<std::thread> lThreads;
    for (int t = 0; t < lThreadCount; ++t)
      lThreads.emplace_back([lArray, lKeys, t, lThreadCount] {
        Ref<IMetaDataFormatter> lFile = Make<TBenchFile>(1000 + t);
        const int64_t lCount = cPairs / lThreadCount;
        for (int64_t i = 0; i < lCount; ++i)
          lArray->AddSizes(lKeys.at(static_cast<qsizetype>((i * 7 + t) % lKeys.size())), lFile);
      });
    for (std::thread& lThread : lThreads)
      lThread.join();
    benchmark::DoNotOptimize(lArray->GetCount(true));
  }
  pState.SetItemsProcessed(pState.iterations() * cPairs);
}
BENCHMARK(BM_AddExtensionSizes)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Heap bytes per entry: one million distinct keys (key text, entry object, map node).
void BM_BytesPerEntry(benchmark::State& pState)
{
  constexpr int cEntries = 1000000;
  Ref<IMetaDataFormatter> lFile = Make<TBenchFile>(1);
  double lBytesPerEntry = 0;
  for (auto _ : pState) {
    const size_t lBefore = mallinfo2().uordblks;
    Ref<ICustomAssocSizeArray> lArray = Make<TUserSizeArray>();
    for (int i = 0; i < cEntries; ++i)
      lArray->AddSizes(QStringLiteral("user%1").arg(i), lFile);
    const size_t lAfter = mallinfo2().uordblks;
    lBytesPerEntry = double(lAfter - lBefore) / cEntries;
  }
  pState.counters["bytes_per_entry"] = lBytesPerEntry;
  pState.counters["sizeof_TNamedSizeData"] = double(sizeof(TNamedSizeData));
}
BENCHMARK(BM_BytesPerEntry)->Unit(benchmark::kMillisecond)->Iterations(1);

constexpr int cFolders = 20000;

// Heap bytes of one folder's extension array holding state.range(0) keys (the keys
// themselves exist already, as in a tree where many folders share extensions).
void BM_ArrayBytesPerFolder(benchmark::State& pState)
{
  const int lKeys = static_cast<int>(pState.range(0));
  QStringList lNames;
  for (int i = 0; i < lKeys; ++i)
    lNames.append(QStringLiteral(".ext%1").arg(i));
  Ref<IMetaDataFormatter> lFile = Make<TBenchFile>(100);
  {
    Ref<ICustomAssocSizeArray> lWarm = Make<TExtensionSizeArray>();
    for (const QString& lName : lNames)
      lWarm->AddSizes(lName, lFile);
  }
  double lBytes = 0;
  for (auto _ : pState) {
    std::vector<Ref<ICustomAssocSizeArray>> lArrays;
    lArrays.reserve(cFolders);
    const size_t lBefore = mallinfo2().uordblks;
    for (int f = 0; f < cFolders; ++f) {
      Ref<ICustomAssocSizeArray> lArray = Make<TExtensionSizeArray>();
      for (const QString& lName : lNames)
        lArray->AddSizes(lName, lFile);
      lArrays.push_back(lArray);
    }
    lBytes = double(mallinfo2().uordblks - lBefore) / cFolders;
  }
  pState.counters["bytes_per_folder"] = lBytes;
  pState.counters["bytes_per_key"] = lBytes / lKeys;
}
BENCHMARK(BM_ArrayBytesPerFolder)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(1);

// A folder level of 32 files in 8 extensions carried into 10 ancestors' arrays (the level's
// own array is filled first, then added to each ancestor).
void BM_ArrayPublishToAncestors(benchmark::State& pState)
{
  constexpr int cDepth = 10;
  const QStringList lKeys = Extensions();
  std::vector<Ref<ICustomAssocSizeArray>> lAncestors;
  for (int i = 0; i < cDepth; ++i)
    lAncestors.push_back(Make<TExtensionSizeArray>());
  Ref<IMetaDataFormatter> lFile = Make<TBenchFile>(1000);
  for (auto _ : pState) {
    Ref<ICustomAssocSizeArray> lLevel = Make<TExtensionSizeArray>();
    for (int i = 0; i < 32; ++i)
      lLevel->AddSizes(lKeys.at(i % 8), lFile);
    for (const Ref<ICustomAssocSizeArray>& lAncestor : lAncestors)
      lAncestor->Add(lLevel);
  }
  pState.SetItemsProcessed(pState.iterations());
}
BENCHMARK(BM_ArrayPublishToAncestors)->Unit(benchmark::kMicrosecond);

#ifdef BENCH_STATISTIC_STORE

// Heap bytes of one folder's store holding state.range(0) keys, filled by publishing one
// level, plus the store itself.
void BM_StoreBytesPerFolder(benchmark::State& pState)
{
  const int lKeys = static_cast<int>(pState.range(0));
  TStatisticAccumulator lLevel;
  for (int i = 0; i < lKeys; ++i)
    lLevel.AddFile(TExtensionSizeArray::KeyOfExtension(QStringLiteral(".ext%1").arg(i)), 100, 4096);
  double lBytes = 0;
  for (auto _ : pState) {
    std::vector<TStatisticStore> lStores(cFolders);
    const size_t lBefore = mallinfo2().uordblks;
    for (TStatisticStore& lStore : lStores)
      lStore.Add(lLevel);
    lBytes = double(mallinfo2().uordblks - lBefore) / cFolders + sizeof(TStatisticStore);
  }
  pState.counters["bytes_per_folder"] = lBytes;
  pState.counters["bytes_per_key"] = lBytes / lKeys;
}
BENCHMARK(BM_StoreBytesPerFolder)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(1);

// 10 million files over state.range(0) threads as a scan counts them: the extension is
// turned into its key per file, a level of 32 files is summed privately and published into
// its parent's store and the shared root store.
void BM_StoreAccumulateAndPublish(benchmark::State& pState)
{
  const int lThreadCount = static_cast<int>(pState.range(0));
  const QStringList lKeys = Extensions();
  for (auto _ : pState) {
    TStatisticStore lRoot;
    std::vector<std::thread> lThreads;
    for (int t = 0; t < lThreadCount; ++t)
      lThreads.emplace_back([&lRoot, lKeys, t, lThreadCount] {
        TStatisticAccumulator lLevel;
        TStatisticStore lParent;
        const int64_t lCount = cPairs / lThreadCount;
        for (int64_t i = 0; i < lCount; ++i) {
          const QString& lName = lKeys.at(static_cast<qsizetype>((i * 7 + t) % lKeys.size()));
          lLevel.AddFile(TExtensionSizeArray::KeyOfExtension(lName), 1000 + t, 4096);
          if (i % 32 == 31) {
            lParent.Add(lLevel);
            lRoot.Add(lLevel);
            lLevel.Clear();
          }
        }
        lRoot.Add(lLevel);
      });
    for (std::thread& lThread : lThreads)
      lThread.join();
    benchmark::DoNotOptimize(lRoot.Count());
  }
  pState.SetItemsProcessed(pState.iterations() * cPairs);
}
BENCHMARK(BM_StoreAccumulateAndPublish)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same level (32 files, 8 extensions) summed and published into 10 ancestors' stores.
void BM_StorePublishToAncestors(benchmark::State& pState)
{
  constexpr int cDepth = 10;
  const QStringList lKeys = Extensions();
  std::vector<TStatisticStore> lAncestors(cDepth);
  std::vector<TStatisticKey> lIds;
  for (int i = 0; i < 8; ++i)
    lIds.push_back(TExtensionSizeArray::KeyOfExtension(lKeys.at(i)));
  TStatisticAccumulator lLevel;
  for (auto _ : pState) {
    lLevel.Clear();
    for (int i = 0; i < 32; ++i)
      lLevel.AddFile(lIds[size_t(i % 8)], 1000, 4096);
    for (TStatisticStore& lAncestor : lAncestors)
      lAncestor.Add(lLevel);
  }
  pState.SetItemsProcessed(pState.iterations());
}
BENCHMARK(BM_StorePublishToAncestors)->Unit(benchmark::kMicrosecond);

#endif

} // namespace
