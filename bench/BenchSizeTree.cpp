// Building the size tree the way scan jobs do, on the shape of
//   scripts/make-tree DEST --files 1000000 --dirs 100000 --seed 7
// (read from "scripts/make-tree --list", which prints that tree without touching the
// disk), with extension and owner statistics and the seven file-age intervals on: items
// per second from 1 and 8 threads, the heap the finished tree holds (mallinfo2), per
// folder node, per "[Files]" node and per statistics entry, and the time the root's
// extension statistics take to read the first and the second time.
//
// Also: a folder with 10,000 children, enumerated and searched by name.
//
// Run: bench_size_tree [--benchmark_filter=...]; KORVALIN_TREE_FILES / KORVALIN_TREE_DIRS
// change the shape.
#include "bench/BenchTreeShape.h"
#include "classification/Qiv.FileAge.h"
#include "model/Qiv.FileAgeCounters.h"
#include "sizetree/Korvalin.Custom.Folder.h"
#include "sizetree/Korvalin.Custom.SingleFile.h"
#include "tests/sizetree/ScanJobQueue.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <malloc.h>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct TShapeFile
{
  int Extension;
  int64_t Size;
  // Age in days of the file's last change. make-tree leaves every date at "now"; the
  // benchmark draws the ages instead: each folder has an age (many recent folders, fewer
  // old ones) and its files lie between half and twice of it, as files written together.
  double AgeDays;
};

// The seven default file-age intervals (upper bounds in days).
const std::vector<int64_t> cAgeBounds{1, 7, 30, 182, 365, 730, 2147483647};

// A number in [0, 1) drawn from pValue.
double UnitOf(uint64_t pValue)
{
  pValue *= 0x9E3779B97F4A7C15ull;
  pValue ^= pValue >> 29;
  pValue *= 0xBF58476D1CE4E5B9ull;
  pValue ^= pValue >> 32;
  return double(pValue >> 11) / double(uint64_t(1) << 53);
}

double AgeOfFile(int pFolder, int64_t pFile)
{
  const double lFolder = UnitOf(uint64_t(pFolder) + 1);
  const double lFolderAge = 3650.0 * lFolder * lFolder * lFolder;
  return lFolderAge * (0.5 + 1.5 * UnitOf(uint64_t(pFile) + (uint64_t(1) << 40)));
}

struct TShapeFolder
{
  std::vector<int> Children;
  std::vector<TShapeFile> Files;
};

struct TShape
{
  std::vector<TShapeFolder> Folders;
  QStringList Extensions;
  int64_t FileCount = 0;
};

int EnvOr(const char* pName, int pDefault)
{
  const QByteArray lValue = qgetenv(pName);
  return lValue.isEmpty() ? pDefault : lValue.toInt();
}

const TShape& Shape()
{
  static const TShape lShape = [] {
    TShape lResult;
    lResult.Folders.emplace_back();
    ReadMakeTreeListing(
        EnvOr("KORVALIN_TREE_FILES", 1000000), EnvOr("KORVALIN_TREE_DIRS", 100000), 7,
        [&lResult](int pParent) {
          lResult.Folders[pParent].Children.push_back(int(lResult.Folders.size()));
          lResult.Folders.emplace_back();
        },
        [&lResult](int pParent, const char* pExtension, int64_t pSize) {
          const QString lKey = pExtension[0] == '-' ? QString() : QLatin1Char('.') + QString::fromLatin1(pExtension);
          qsizetype lIndex = lResult.Extensions.indexOf(lKey);
          if (lIndex < 0) {
            lIndex = lResult.Extensions.size();
            lResult.Extensions.append(lKey);
          }
          lResult.Folders[pParent].Files.push_back({int(lIndex), pSize, AgeOfFile(pParent, lResult.FileCount)});
          ++lResult.FileCount;
        });
    return lResult;
  }();
  return lShape;
}

// The scan root of the benchmark: statistics and file ages as asked, nothing else.
class TBenchRoot : public TInterfacedObject, public virtual IKorvalinRoot, public virtual IFileAgeProvider
{
public:
  TBenchRoot(bool pStatistics, bool pAges)
      : fStatistics(pStatistics)
      , fAges(pAges ? Make<TFileAges>(true) : nullptr)
  {
  }
  Ref<IFileAges> GetFileAges() override { return fAges; }
  void SetFileAges(const Ref<IFileAges>& pFileAges) override { fAges = pFileAges; }
  QString GetFormattedString(const TShellColumnId&) override { return QString(); }
  int64_t GetPlainValue(const TShellColumnId&) override { return NoPlainValue; }
  QString GetPath() override { return QStringLiteral("/bench"); }
  Ref<IHierarchicalElement> GetRootFolder() override { return nullptr; }
  TRootStates GetState() override { return RootStateValid | RootStateScanRunning; }
  void SetState(TRootStates) override {}
  QString GetRootTypeName() override { return QStringLiteral("TBenchRoot"); }
  void Scan() override {}
  QString ToString() override { return GetPath(); }
  void Dispose() override {}
  void RefreshElement(const Ref<IHierarchicalElement>&, bool) override {}
  bool GetDoUsersStatistics() override { return fStatistics; }
  bool GetDoExtensionsStatistics() override { return fStatistics; }
  Ref<IHierarchicalEnumerator> CreateEnumerator(THierarchicalEnumeratorFlags, const Ref<IHierarchicalBase>&) override
  {
    return nullptr;
  }
  TQivFileTime GetLatestPlausibleItemDate() override { return TQivFileTime(); }

private:
  const bool fStatistics;
  Ref<IFileAges> fAges;
};

// One enumerated item, reused by a scan thread for every item it hands on.
class TBenchItem : public TInterfacedObject, public virtual IHierarchicalBase
{
public:
  QString GetFormattedString(const TShellColumnId&) override { return QString(); }
  int64_t GetPlainValue(const TShellColumnId& pViewType) override
  {
    if (!TMetaDataHelper::IsViewType(pViewType))
      return 0;
    switch (TMetaDataHelper::AsViewType(pViewType)) {
    case vt_Size: return Size;
    case vt_Allocated: return (Size + 4095) / 4096 * 4096;
    case vt_Files: return Folder ? 0 : 1;
    default: return 0;
    }
  }
  QString GetObjectName() override { return Name; }
  QString GetFullPath() override { return Name; }
  TAttributes GetAttributes() override { return Folder ? TAttributes(FILE_ATTRIBUTE_DIRECTORY) : 0; }
  TQivFileTime GetLastAccessDate() override { return TQivFileTime(); }
  TQivFileTime GetLastChangeDate() override { return TQivFileTime(Changed); }
  int64_t GetSize() override { return Size; }
  int64_t GetAllocated() override { return (Size + 4095) / 4096 * 4096; }
  bool IsFolder() override { return Folder; }
  TMetaDataArray GetAdditionalMetaData() override { return {}; }

  QString Name;
  bool Folder = false;
  int64_t Size = 0;
  uint64_t Changed = 0;
};

const QStringList cOwners{QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("root")};

// Builds the tree from pThreads scan threads; answers the root folder.
Ref<IFolderData> BuildTree(TBenchRoot* pRoot, int pThreads, const TShape& pShape)
{
  std::vector<Ref<IFolderData>> lNodes(pShape.Folders.size());
  lNodes[0] = Make<TFolderData>(pRoot);
  TScanJobQueue lQueue;
  lQueue.Put(0);
  const uint64_t lNow = TQivFileTime::UnixEpoch + uint64_t(time(nullptr)) * TQivFileTime::TicksPerSecond;
  auto lScan = [&] {
    Ref<TBenchItem> lItem = Make<TBenchItem>();
    int lIndex = 0;
    while (lQueue.Take(lIndex)) {
      const TShapeFolder& lFolder = pShape.Folders[size_t(lIndex)];
      const Ref<IFolderData> lNode = lNodes[size_t(lIndex)];
      lNode->ChangeFolderStatesInterlocked({fsScanning}, {});
      lItem->Folder = true;
      lItem->Size = 0;
      for (int lChild : lFolder.Children) {
        lItem->Name = QStringLiteral("d%1").arg(lChild, 5, 10, QLatin1Char('0'));
        lNodes[size_t(lChild)] = lNode->CreateSubItem(lItem);
        lQueue.Put(lChild);
      }
      // The level's files, summed privately.
      Ref<IFolderData> lLevel = Make<TFileGroupData>(nullptr, pRoot, nullptr);
      const Ref<ICustomAssocSizeArray> lExtensions = lLevel->GetExtensionSizeArray();
      const Ref<ICustomAssocSizeArray> lUsers = lLevel->GetUserSizeArray();
      lItem->Folder = false;
      int lOwner = 0;
      for (const TShapeFile& lFile : lFolder.Files) {
        lItem->Size = lFile.Size;
        lItem->Changed = lNow - uint64_t(lFile.AgeDays * 86400.0) * TQivFileTime::TicksPerSecond;
        lLevel->AddSizes(lItem, {});
        if (lExtensions)
          lExtensions->AddSizes(pShape.Extensions[lFile.Extension], lItem);
        if (lUsers)
          lUsers->AddSizes(cOwners[lOwner++ % cOwners.size()], lItem);
      }
      lNode->AddSizesRecursive(lLevel);
      if (!lFolder.Children.empty() && !lFolder.Files.empty())
        lLevel->SetParentFolder(lNode, true);
      lNode->ChangeFolderStatesInterlocked({}, {fsScanning});
      lQueue.Done();
    }
  };
  std::vector<std::thread> lThreads;
  for (int lThread = 0; lThread < pThreads; ++lThread)
    lThreads.emplace_back(lScan);
  for (std::thread& lThread : lThreads)
    lThread.join();
  return lNodes[0];
}

size_t HeapInUse()
{
  const struct mallinfo2 lInfo = mallinfo2();
  return lInfo.uordblks + lInfo.hblkhd;
}

// Milliseconds one call of pWork takes.
template <class TWork>
double MillisecondsOf(TWork&& pWork)
{
  const auto lStart = std::chrono::steady_clock::now();
  pWork();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - lStart).count();
}

// Reads every entry of a folder's extension statistics (what a statistics list does).
int64_t ReadExtensionStatistics(const Ref<IFolderData>& pFolder)
{
  int64_t lFiles = 0;
  if (Ref<ICustomAssocSizeArray> lArray = pFolder->GetExtensionSizeArray())
    for (const QString& lKey : lArray->GetKeys(true))
      lFiles += lArray->GetValue(lKey, Own(vt_Files), nullptr);
  return lFiles;
}

// What the finished tree holds, node by node.
struct TTreeCensus
{
  int64_t FolderNodes = 0;
  int64_t FilesNodes = 0;
  size_t FolderHeap = 0;
  size_t FilesNodeHeap = 0;
  int64_t Entries = 0;
  int64_t FilesNodeEntries = 0;
  // Entries of the nodes that hold a folder level's files: the "[Files]" nodes and the
  // folders without sub-folders.
  int64_t LevelEntries = 0;
  size_t StatisticHeap = 0;
};

TTreeCensus CensusOf(const Ref<IFolderData>& pTree)
{
  TTreeCensus lCensus;
  std::vector<Ref<IFolderData>> lPending{pTree};
  while (!lPending.empty()) {
    Ref<IFolderData> lNode = lPending.back();
    lPending.pop_back();
    const bool lFilesNode = lNode->GetHierarchicalObjectType() == htFileCollection;
    const bool lLevelHolder = lFilesNode || lNode->GetPlainValue(Own(vt_Folders)) == 0;
    if (auto* lFolder = dynamic_cast<TCustomFolderData*>(lNode.get())) {
      // The entries the node stores (not its subtree's, which are summed when asked).
      const int64_t lCount = lFolder->StoredStatisticCount();
      lCensus.Entries += lCount;
      lCensus.FilesNodeEntries += lFilesNode ? lCount : 0;
      lCensus.LevelEntries += lLevelHolder ? lCount : 0;
      const size_t lHeap = lFolder->HeapBytes();
      (lFilesNode ? lCensus.FilesNodeHeap : lCensus.FolderHeap) += lHeap;
      lCensus.StatisticHeap += lFolder->StatisticHeapBytes();
    }
    ++(lFilesNode ? lCensus.FilesNodes : lCensus.FolderNodes);
    if (Ref<IFolderDataList> lChildren = lNode->GetSubFolders())
      for (int lIndex = 0; lIndex < lChildren->GetCount(); ++lIndex)
        lPending.push_back(lChildren->GetItem(lIndex));
  }
  return lCensus;
}

// The number of age intervals each folder level uses, summed over the levels.
int64_t UsedAgeIntervals(const TShape& pShape)
{
  int64_t lUsed = 0;
  for (const TShapeFolder& lFolder : pShape.Folders) {
    uint32_t lMask = 0;
    for (const TShapeFile& lFile : lFolder.Files)
      lMask |= 1u << TFileAgeAccumulator::IntervalOf(cAgeBounds, lFile.AgeDays);
    lUsed += __builtin_popcount(lMask);
  }
  return lUsed;
}

void BM_BuildSizeTree(benchmark::State& pState)
{
  const TShape& lShape = Shape();
  const int lThreads = int(pState.range(0));
  const bool lStatistics = pState.range(1) != 0;
  const bool lAges = pState.range(2) != 0;
  Ref<TBenchRoot> lRoot = Make<TBenchRoot>(lStatistics, lAges);
  size_t lBytes = 0;
  TTreeCensus lCensus;
  double lFirstAsk = 0;
  double lSecondAsk = 0;
  size_t lAskedBytes = 0;
  for (auto _ : pState) {
    malloc_trim(0);
    const size_t lBefore = HeapInUse();
    Ref<IFolderData> lTree = BuildTree(lRoot.get(), lThreads, lShape);
    pState.PauseTiming();
    lBytes = HeapInUse() - lBefore;
    int64_t lFiles = 0;
    lFirstAsk = MillisecondsOf([&] { lFiles = ReadExtensionStatistics(lTree); });
    lSecondAsk = MillisecondsOf([&] { ReadExtensionStatistics(lTree); });
    lAskedBytes = HeapInUse() - lBefore;
    if (lAges) {
      int64_t lAgedFiles = 0;
      if (Ref<IFileAgeDistribution> lDistribution = lTree->GetFileAgeDistribution(nullptr, dtNone))
        for (int lIndex = 0; lIndex < lDistribution->GetCount(); ++lIndex)
          lAgedFiles += lDistribution->GetItem(lIndex)->GetFiles();
      if (lAgedFiles != lShape.FileCount)
        pState.SkipWithError("the tree's file ages are wrong");
    }
    lCensus = CensusOf(lTree);
    if (lTree->GetPlainValue(Own(vt_Files)) != lShape.FileCount ||
        lTree->GetPlainValue(Own(vt_Folders)) != int64_t(lShape.Folders.size()) - 1 ||
        (lStatistics && lFiles != lShape.FileCount))
      pState.SkipWithError("the tree's totals are wrong");
    lTree->Remove(false);
    lTree.Reset();
    pState.ResumeTiming();
  }
  const int64_t lItems = lShape.FileCount + int64_t(lShape.Folders.size());
  pState.SetItemsProcessed(pState.iterations() * lItems);
  auto lPer = [](double pBytes, int64_t pCount) { return pCount > 0 ? pBytes / double(pCount) : 0.0; };
  pState.counters["folders"] = double(lShape.Folders.size());
  pState.counters["files_nodes"] = double(lCensus.FilesNodes);
  pState.counters["stat_entries"] = double(lCensus.Entries);
  pState.counters["stat_entries_in_files_nodes"] = double(lCensus.FilesNodeEntries);
  pState.counters["stat_entries_in_level_holders"] = double(lCensus.LevelEntries);
  pState.counters["tree_MB"] = double(lBytes) / 1e6;
  pState.counters["tree_MB_after_asking_root"] = double(lAskedBytes) / 1e6;
  pState.counters["bytes_per_folder_all_in"] = lPer(double(lBytes), int64_t(lShape.Folders.size()));
  pState.counters["bytes_per_folder_node"] =
      double(sizeof(TFolderData)) + lPer(double(lCensus.FolderHeap), lCensus.FolderNodes);
  pState.counters["bytes_per_files_node"] =
      double(sizeof(TFileGroupData)) + lPer(double(lCensus.FilesNodeHeap), lCensus.FilesNodes);
  pState.counters["bytes_per_stat_entry"] = lPer(double(lCensus.StatisticHeap), lCensus.Entries);
  // File ages are not held by the folders yet: what a sparse store of the used intervals
  // (one 32-byte entry per used interval and level, 16 bytes per store) would take.
  const int64_t lUsedIntervals = UsedAgeIntervals(lShape);
  pState.counters["age_intervals_used_per_level"] = lPer(double(lUsedIntervals), int64_t(lShape.Folders.size()));
  pState.counters["bytes_per_age_distribution_estimate"] =
      16.0 + lPer(32.0 * double(lUsedIntervals), int64_t(lShape.Folders.size()));
  pState.counters["ask_root_extensions_first_ms"] = lFirstAsk;
  pState.counters["ask_root_extensions_second_ms"] = lSecondAsk;
  pState.counters["sizeof_folder"] = double(sizeof(TFolderData));
  pState.counters["sizeof_files_node"] = double(sizeof(TFileGroupData));
  pState.counters["sizeof_sub_list"] = double(sizeof(TSubFolderList));
}

// A folder with pChildren sub-folders named "c00000", "c00001", ...
Ref<IFolderData> WideFolder(TBenchRoot* pRoot, int pChildren)
{
  Ref<IFolderData> lFolder = Make<TFolderData>(pRoot);
  Ref<TBenchItem> lItem = Make<TBenchItem>();
  lItem->Folder = true;
  for (int lIndex = 0; lIndex < pChildren; ++lIndex) {
    lItem->Name = QStringLiteral("c%1").arg(lIndex, 5, 10, QLatin1Char('0'));
    lFolder->CreateSubItem(lItem);
  }
  return lFolder;
}

// GetEnumerator of a folder with 10,000 children and a walk over all of them.
void BM_EnumerateWideFolder(benchmark::State& pState)
{
  Ref<TBenchRoot> lRoot = Make<TBenchRoot>(false, false);
  Ref<IFolderData> lFolder = WideFolder(lRoot.get(), 10000);
  TCustomFolderData& lNode = dynamic_cast<TCustomFolderData&>(*lFolder);
  for (auto _ : pState) {
    Ref<IHierarchicalElementEnumerator> lChildren = lNode.GetEnumerator();
    int64_t lCount = 0;
    while (lChildren->MoveNext())
      lCount += lChildren->GetCurrent() ? 1 : 0;
    if (lCount != 10000)
      pState.SkipWithError("the walk missed children");
    benchmark::DoNotOptimize(lCount);
  }
  pState.SetItemsProcessed(pState.iterations() * 10000);
  lFolder->Remove(false);
}

// 10,000 lookups by name (every child once, in a scattered order) in a folder with 10,000
// children.
void BM_LookUpInWideFolder(benchmark::State& pState)
{
  Ref<TBenchRoot> lRoot = Make<TBenchRoot>(false, false);
  Ref<IFolderData> lFolder = WideFolder(lRoot.get(), 10000);
  QStringList lNames;
  for (int lIndex = 0; lIndex < 10000; ++lIndex)
    lNames.append(QStringLiteral("c%1").arg((lIndex * 7919) % 10000, 5, 10, QLatin1Char('0')));
  for (auto _ : pState) {
    int64_t lFound = 0;
    for (const QString& lName : lNames)
      lFound += lFolder->GetSubFolder(lName, false, {htFolder}) ? 1 : 0;
    if (lFound != 10000)
      pState.SkipWithError("a lookup failed");
  }
  pState.SetItemsProcessed(pState.iterations() * 10000);
  lFolder->Remove(false);
}

// A chain of pDepth folders below a new root folder (pTop); answers the deepest.
Ref<IFolderData> FolderChain(TBenchRoot* pRoot, int pDepth, Ref<IFolderData>& pTop)
{
  pTop = Make<TFolderData>(pRoot);
  Ref<IFolderData> lNode = pTop;
  Ref<TBenchItem> lItem = Make<TBenchItem>();
  lItem->Folder = true;
  for (int lLevel = 0; lLevel < pDepth; ++lLevel) {
    lItem->Name = QStringLiteral("level%1").arg(lLevel);
    lNode = lNode->CreateSubItem(lItem);
  }
  return lNode;
}

constexpr int cChainDepth = 16;

// Walks from a folder 16 levels deep up to its root folder through the parent references,
// as the size and date updates of a scan do: from 1 and 8 threads, each in a chain of its
// own (second argument 0) or all in one chain (1: the same parents, read at once).
void BM_WalkUpParents(benchmark::State& pState)
{
  static const Ref<TBenchRoot> sRoot = Make<TBenchRoot>(false, false);
  static std::mutex sSharedLock;
  static Ref<IFolderData> sSharedTop;
  static Ref<IFolderData> sSharedLeaf;
  Ref<IFolderData> lTop;
  Ref<IFolderData> lLeaf;
  if (pState.range(0) != 0) {
    std::lock_guard lGuard(sSharedLock);
    if (!sSharedLeaf)
      sSharedLeaf = FolderChain(sRoot.get(), cChainDepth, sSharedTop);
    lLeaf = sSharedLeaf;
  } else {
    lLeaf = FolderChain(sRoot.get(), cChainDepth, lTop);
  }
  const Ref<IHierarchicalElement> lStart(lLeaf.get());
  for (auto _ : pState) {
    Ref<IHierarchicalElement> lNode = lStart;
    int lLevels = 0;
    while (Ref<IHierarchicalElement> lParent = lNode->GetParent()) {
      lNode = std::move(lParent);
      ++lLevels;
    }
    if (lLevels != cChainDepth)
      pState.SkipWithError("the walk did not reach the top");
    benchmark::DoNotOptimize(lLevels);
  }
  pState.SetItemsProcessed(pState.iterations() * cChainDepth);
  lLeaf.Reset();
  if (lTop)
    lTop->Remove(false);
}

// The names of 10,000 nodes read as text and compared with bytes (what a view and a
// refresh ask of every node).
void BM_ReadNodeNames(benchmark::State& pState)
{
  Ref<TBenchRoot> lRoot = Make<TBenchRoot>(false, false);
  Ref<IFolderData> lFolder = WideFolder(lRoot.get(), 10000);
  std::vector<Ref<IFolderData>> lChildren;
  Ref<IFolderDataList> lList = lFolder->GetSubFolders();
  for (int lIndex = 0; lIndex < lList->GetCount(); ++lIndex)
    lChildren.push_back(lList->GetItem(lIndex));
  for (auto _ : pState) {
    int64_t lMatches = 0;
    for (const Ref<IFolderData>& lChild : lChildren) {
      const QString lName = lChild->GetObjectName();
      lMatches += lChild->HasNameBytes(std::string_view("c00042")) ? 1 : 0;
      benchmark::DoNotOptimize(lName.size());
    }
    if (lMatches != 1)
      pState.SkipWithError("the name comparison failed");
  }
  pState.SetItemsProcessed(pState.iterations() * int64_t(lChildren.size()));
  lChildren.clear();
  lFolder->Remove(false);
}

} // namespace

BENCHMARK(BM_EnumerateWideFolder)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LookUpInWideFolder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadNodeNames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WalkUpParents)->Arg(0)->Arg(1)->Threads(1)->Threads(8)->UseRealTime();

// Arguments: threads, extension and owner statistics on, the seven file-age intervals on.
BENCHMARK(BM_BuildSizeTree)
    ->Args({1, 0, 0})
    ->Args({1, 1, 0})
    ->Args({1, 1, 1})
    ->Args({8, 1, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
