// Statistics arrays on the scan path: adding (extension, size) pairs from one and from
// eight threads, and the memory one entry takes.
#include "model/Qiv.VizoZorerEvorizizuz.SizeArrays.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <thread>
#include <vector>

namespace {

constexpr int64_t cPairs = 10000000;

// A file as the scan hands it over: fixed plain values.
class TBenchFile : public TInterfacedObject, public virtual IMetaDataFormatter
{
public:
  explicit TBenchFile(int64_t pSize)
      : fSize(pSize)
  {
  }
  QString GetFormattedString(const TShellColumnId&) override { return {}; }
  int64_t GetPlainValue(const TShellColumnId& pViewType) override
  {
    switch (TMetaDataHelper::IsViewType(pViewType) ? TMetaDataHelper::AsViewType(pViewType) : vt_Name) {
    case vt_Size: return fSize;
    case vt_Allocated: return (fSize + 4095) / 4096 * 4096;
    case vt_Files: return 1;
    default: return 0;
    }
  }

private:
  int64_t fSize;
};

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

} // namespace
