// Building the size tree the way scan jobs do, on the shape of
//   make-tree --files 1000000 --dirs 100000 --seed 7
// (read from MakeTreeListing.py, which makes make-tree's choices without touching the
// disk), with extension and owner statistics on: items per second from 1 and 8 threads,
// and the heap the finished tree holds (mallinfo2), per folder node, per "[Files]" node
// and per statistics entry.
//
// Also: a folder with 10,000 children, enumerated and searched by name.
//
// Run: bench_size_tree [--benchmark_filter=...]; KORVALIN_TREE_FILES / KORVALIN_TREE_DIRS
// change the shape.
#include "sizetree/Korvalin.Custom.Folder.h"
#include "sizetree/Korvalin.Custom.SingleFile.h"

#include <benchmark/benchmark.h>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <malloc.h>
#include <mutex>
#include <thread>
#include <vector>

#ifndef KORVALIN_BENCH_DIR
#error "KORVALIN_BENCH_DIR must name the bench folder"
#endif

namespace {

TShellColumnId Own(TViewType pViewType)
{
  return TViewTypeHelper::ToMetaData(pViewType);
}

struct TShapeFile
{
  int Extension;
  int64_t Size;
};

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
    const QByteArray lCommand = QByteArrayLiteral("python3 '" KORVALIN_BENCH_DIR "/MakeTreeListing.py' --files ") +
                                QByteArray::number(EnvOr("KORVALIN_TREE_FILES", 1000000)) + " --dirs " +
                                QByteArray::number(EnvOr("KORVALIN_TREE_DIRS", 100000)) + " --seed 7";
    FILE* lListing = popen(lCommand.constData(), "r");
    if (!lListing)
      qFatal("cannot run MakeTreeListing.py");
    lResult.Folders.emplace_back();
    char lLine[256];
    while (fgets(lLine, sizeof lLine, lListing)) {
      int lParent = 0;
      char lExtension[64];
      long long lSize = 0;
      if (lLine[0] == 'D' && sscanf(lLine, "D %d", &lParent) == 1) {
        lResult.Folders[lParent].Children.push_back(int(lResult.Folders.size()));
        lResult.Folders.emplace_back();
      } else if (lLine[0] == 'F' && sscanf(lLine, "F %d %63s %lld", &lParent, lExtension, &lSize) == 3) {
        const QString lKey = lExtension[0] == '-' ? QString() : QLatin1Char('.') + QString::fromLatin1(lExtension);
        qsizetype lIndex = lResult.Extensions.indexOf(lKey);
        if (lIndex < 0) {
          lIndex = lResult.Extensions.size();
          lResult.Extensions.append(lKey);
        }
        lResult.Folders[lParent].Files.push_back({int(lIndex), lSize});
        ++lResult.FileCount;
      }
    }
    pclose(lListing);
    return lResult;
  }();
  return lShape;
}

// The scan root of the benchmark: statistics as asked, nothing else.
class TBenchRoot : public TInterfacedObject, public virtual IKorvalinRoot
{
public:
  explicit TBenchRoot(bool pStatistics)
      : fStatistics(pStatistics)
  {
  }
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
  TAttributes GetAttributes() override { return Folder ? FILE_ATTRIBUTE_DIRECTORY : 0; }
  TQivFileTime GetLastAccessDate() override { return TQivFileTime(); }
  TQivFileTime GetLastChangeDate() override { return TQivFileTime(); }
  int64_t GetSize() override { return Size; }
  int64_t GetAllocated() override { return (Size + 4095) / 4096 * 4096; }
  bool IsFolder() override { return Folder; }
  TMetaDataArray GetAdditionalMetaData() override { return {}; }

  QString Name;
  bool Folder = false;
  int64_t Size = 0;
};

class TJobQueue
{
public:
  void Put(int pFolder)
  {
    {
      std::lock_guard lGuard(fMutex);
      fJobs.push_back(pFolder);
    }
    fChanged.notify_one();
  }
  bool Take(int& pFolder)
  {
    std::unique_lock lGuard(fMutex);
    fChanged.wait(lGuard, [this] { return !fJobs.empty() || fRunning == 0; });
    if (fJobs.empty())
      return false;
    pFolder = fJobs.front();
    fJobs.pop_front();
    ++fRunning;
    return true;
  }
  void Done()
  {
    {
      std::lock_guard lGuard(fMutex);
      --fRunning;
    }
    fChanged.notify_all();
  }

private:
  std::mutex fMutex;
  std::condition_variable fChanged;
  std::deque<int> fJobs;
  int fRunning = 0;
};

const QStringList cOwners{QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("root")};

// Builds the tree from pThreads scan threads; answers the root folder.
Ref<IFolderData> BuildTree(TBenchRoot* pRoot, int pThreads, const TShape& pShape)
{
  std::vector<Ref<IFolderData>> lNodes(pShape.Folders.size());
  lNodes[0] = Make<TFolderData>(pRoot);
  TJobQueue lQueue;
  lQueue.Put(0);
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

void BM_BuildSizeTree(benchmark::State& pState)
{
  const TShape& lShape = Shape();
  const int lThreads = int(pState.range(0));
  const bool lStatistics = pState.range(1) != 0;
  Ref<TBenchRoot> lRoot = Make<TBenchRoot>(lStatistics);
  size_t lBytes = 0;
  int64_t lEntries = 0;
  int64_t lFilesNodes = 0;
  int64_t lFilesNodeEntries = 0;
  for (auto _ : pState) {
    malloc_trim(0);
    const size_t lBefore = HeapInUse();
    Ref<IFolderData> lTree = BuildTree(lRoot.get(), lThreads, lShape);
    pState.PauseTiming();
    lBytes = HeapInUse() - lBefore;
    // Count the statistics entries and "[Files]" nodes of the finished tree.
    lEntries = 0;
    lFilesNodes = 0;
    lFilesNodeEntries = 0;
    std::vector<Ref<IFolderData>> lPending{lTree};
    while (!lPending.empty()) {
      Ref<IFolderData> lNode = lPending.back();
      lPending.pop_back();
      const bool lFilesNode = lNode->GetHierarchicalObjectType() == htFileCollection;
      for (const Ref<ICustomAssocSizeArray>& lArray : {lNode->GetExtensionSizeArray(), lNode->GetUserSizeArray()})
        if (lArray) {
          lEntries += lArray->GetCount(false);
          lFilesNodeEntries += lFilesNode ? lArray->GetCount(false) : 0;
        }
      lFilesNodes += lFilesNode ? 1 : 0;
      if (Ref<IFolderDataList> lChildren = lNode->GetSubFolders())
        for (int lIndex = 0; lIndex < lChildren->GetCount(); ++lIndex)
          lPending.push_back(lChildren->GetItem(lIndex));
    }
    if (lTree->GetPlainValue(Own(vt_Files)) != lShape.FileCount ||
        lTree->GetPlainValue(Own(vt_Folders)) != int64_t(lShape.Folders.size()) - 1)
      pState.SkipWithError("the tree's totals are wrong");
    lTree->Remove(false);
    lTree.Reset();
    pState.ResumeTiming();
  }
  const int64_t lItems = lShape.FileCount + int64_t(lShape.Folders.size());
  pState.SetItemsProcessed(pState.iterations() * lItems);
  pState.counters["folders"] = double(lShape.Folders.size());
  pState.counters["files_nodes"] = double(lFilesNodes);
  pState.counters["stat_entries"] = double(lEntries);
  pState.counters["stat_entries_in_files_nodes"] = double(lFilesNodeEntries);
  pState.counters["tree_MB"] = double(lBytes) / 1e6;
  pState.counters["bytes_per_folder_all_in"] = double(lBytes) / double(lShape.Folders.size());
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
  Ref<TBenchRoot> lRoot = Make<TBenchRoot>(false);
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
  Ref<TBenchRoot> lRoot = Make<TBenchRoot>(false);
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

} // namespace

BENCHMARK(BM_EnumerateWideFolder)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LookUpInWideFolder)->Unit(benchmark::kMillisecond);

// Arguments: threads, statistics on.
BENCHMARK(BM_BuildSizeTree)
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({8, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
