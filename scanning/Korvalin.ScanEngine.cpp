#include "scanning/Korvalin.ScanEngine.h"

#include "core/base/Qiv.FileAttributes.h"
#include "core/base/Qiv.LeftOutEntries.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/logging/Qiv.Debug.h"
#include "model/Korvalin.ScanErrors.h"
#include "model/Qiv.SizeData.h"
#include "platform/Platform.Errors.h"
#include "sizetree/Korvalin.Custom.Folder.h"
#include "sizetree/Korvalin.ScanLevel.h"

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

// What the jobs of one engine share: where they read the CPU use, and whether the engine
// was stopped (Dispose), which makes the folders its jobs leave unread not scanned.
struct TScanEngine::TRules
{
  std::function<int()> CpuUsage;
  bool Uncapped = false;
  mutable std::atomic<bool> Stopped{false};
  // The engine, as its root names its current one (IScanEngineOwner).
  const IScanEngine* Engine = nullptr;
};

namespace {

using TEngineRules = TScanEngine::TRules;

// A job's queue limit before it walks sub-folders in its own thread: this many times the
// pool's threads.
constexpr int cQueuePerThread = 20;

// The folder levels one thread walks inside each other at most; a sub-folder below gets a
// job of its own, so that no thread's stack limits the depth of a tree.
constexpr size_t cMaxLevelsInThread = 64;

// ---- the level sums of the walks on one thread ---------------------------------------------

// One per depth of in-thread recursion; reused by the thread for its next level (the sums
// keep their memory). Nothing here is shared.
struct TLevelStack
{
  std::vector<std::unique_ptr<TScanLevel>> Levels;
  size_t Depth = 0;
};

thread_local TLevelStack tLevels;

class TLevelLease
{
public:
  TLevelLease()
  {
    if (tLevels.Depth == tLevels.Levels.size())
      tLevels.Levels.push_back(std::make_unique<TScanLevel>());
    fLevel = tLevels.Levels[tLevels.Depth++].get();
  }
  ~TLevelLease() { --tLevels.Depth; }
  TLevelLease(const TLevelLease&) = delete;
  TLevelLease& operator=(const TLevelLease&) = delete;
  TScanLevel& operator*() const { return *fLevel; }
  TScanLevel* operator->() const { return fLevel; }

private:
  TScanLevel* fLevel;
};

// ---- the "scanning" mark of a folder --------------------------------------------------------

// The level is read (or its walk ended early): the folder leaves "scanning", and a
// refresh asked for meanwhile follows.
void ScanningEnded(const Ref<IFolderData>& pFolder)
{
  auto* lNode = DynamicCast<TCustomFolderData>(pFolder.get());
  if (lNode)
    lNode->CompactChildren();
  pFolder->ChangeFolderStatesInterlocked({}, {fsScanning});
  if (lNode && pFolder->GetFolderState().Contains(fsRefreshRequested))
    lNode->RunRequestedRefresh();
}

// The mark of the folder a walk owns: taken off once, when the walk ends for any reason
// (done, cancelled, raised). Whatever waits for the folder's state (a removal, a refresh
// asked for meanwhile) depends on it. Not shared between threads.
class TFolderScanMark
{
public:
  explicit TFolderScanMark(const Ref<IFolderData>& pFolder)
      : fFolder(pFolder)
  {
  }
  ~TFolderScanMark()
  {
    if (!fFolder)
      return;
    try {
      End();
    } catch (const std::exception& lError) {
      TDebug::LogException(QStringLiteral("TScanJob: ending the scan of a folder failed"), &lError);
    } catch (...) {
    }
  }
  TFolderScanMark(const TFolderScanMark&) = delete;
  TFolderScanMark& operator=(const TFolderScanMark&) = delete;

  // Takes the mark off now (again: nothing).
  void End()
  {
    Ref<IFolderData> lFolder;
    lFolder.Swap(fFolder);
    if (lFolder)
      ScanningEnded(lFolder);
  }
  // Another owner ends the mark from here on.
  void HandOver() { fFolder = nullptr; }

private:
  Ref<IFolderData> fFolder;
};

// ---- the job ---------------------------------------------------------------------------------

class TScanJob : public TBasicWorkItem
{
public:
  TScanJob(const Ref<IFolderData>& pFromFolder, const Ref<IHierarchicalEnumerator>& pEnumerator,
           const Ref<TWorkerThreadPoolRefCounted>& pThreadPool, const Ref<IScanConfiguration>& pRoot,
           bool pFolderDateBasedOnFilesOnly, std::shared_ptr<const TEngineRules> pRules)
      : fFromFolder(pFromFolder)
      , fEnumerator(pEnumerator)
      , fRoot(pRoot)
      , fThreadPool(pThreadPool)
      , fRules(std::move(pRules))
      , fFolderDateBasedOnFilesOnly(pFolderDateBasedOnFilesOnly)
  {
    fTopSizeList = fRoot ? fRoot->GetTopSizeList() : nullptr;
    fEngineOwner = Supports<IScanEngineOwner>(fRoot);
    SetFireOnWorkDoneSynchronized(false);
  }

  ~TScanJob() override
  {
    // A job dropped unrun (a disposed pool) does not leave its folder "scanning"; a stopped
    // scan never read it.
    if (!fFromFolder)
      return;
    try {
      MarkNotScanned(fFromFolder, false);
    } catch (const std::exception& lError) {
      TDebug::LogException(QStringLiteral("TScanJob: marking a folder as not scanned failed"), &lError);
    } catch (...) {
    }
    fFromFolder->ChangeFolderStatesInterlocked({}, {fsScanning});
  }

  void DoWork() override
  {
    struct TRelease
    {
      TScanJob& Job;
      ~TRelease()
      {
        Job.fFromFolder = nullptr;
        Job.fEnumerator = nullptr;
        Job.fRoot = nullptr;
        Job.fTopSizeList = nullptr;
        Job.fThreadPool = nullptr;
        Job.fCounter = nullptr;
        Job.fEngineOwner = nullptr;
      }
    } lRelease{*this};
    // Ends before lRelease lets the job's folder go, on every way out.
    TFolderScanMark lMark(fFromFolder);
    if (IsCancelled(fFromFolder)) {
      MarkNotScanned(fFromFolder, false);
      return;
    }
    const Ref<IFolderData> lFolder = fFromFolder;
    if (TEnumeratorCapabilities::FromBits(
            uint32_t(fEnumerator->GetPlainValue(EnumeratorCapabilitiesColumn) & 0xFFFFFFFF))
            .Contains(ecCompleteFolderData)) {
      // A stored scan: the folders below arrive complete when they are opened; the root
      // folder takes its stored totals from the enumerator here.
      if (lFolder->GetFolderState().Contains(fsIsRoot))
        TakeStoredValues(lFolder, fEnumerator);
      lMark.End();
      return;
    }
    fFromRoot = lFolder->GetFolderState().Contains(fsIsRoot);
    fCounter = Supports<IScanFileCounter>(fRoot);
    lMark.HandOver();
    WalkFolder(lFolder, fEnumerator);
  }

private:
  // Waits while the job is paused; then whether it counts as cancelled. pRoot is pFolder's
  // scan root where the caller has it (a folder and its sub-folders share one), so that a
  // walk does not count references on the root, which every thread of the scan shares.
  bool IsCancelled(const Ref<IFolderData>& pFolder, IKorvalinRoot* pRoot = nullptr)
  {
    WaitWhilePaused();
    // A job queued after the stop (by a walk that had not seen it yet) is cancelled too.
    if (GetStatus() == TTaskStatus::Canceled || fRules->Stopped.load(std::memory_order_acquire))
      return true;
    if (fFromFolder && fFromFolder->GetFolderState().Contains(fsRemoving))
      return true;
    if (pFolder && pFolder != fFromFolder) {
      const TFolderStates lState = pFolder->GetFolderState();
      if (lState.Contains(fsRemoving))
        return true;
    }
    if (!pFolder)
      return false;
    if (pRoot)
      return (pRoot->GetState() & RootStateStopped) != 0;
    const Ref<IKorvalinRoot> lRoot = pFolder->GetScanRoot();
    return lRoot && (lRoot->GetState() & RootStateStopped) != 0;
  }

  // A folder that a stopped scan left unread (pPartly: its walk ended before the end of its
  // listing) gets the not-scanned error: it is marked and counted as a folder the scan
  // could not read. Nothing for a scan that ended otherwise (a replaced engine, a folder
  // being removed, a closed root): no one reads that tree any more.
  void MarkNotScanned(const Ref<IFolderData>& pFolder, bool pPartly) const
  {
    if (!pFolder || !fRules || !fRules->Stopped.load(std::memory_order_acquire))
      return;
    if (pFolder->GetFolderState().Contains(fsRemoving))
      return;
    const Ref<IKorvalinRoot> lRoot = pFolder->GetScanRoot();
    if (!lRoot || (lRoot->GetState() & rsDisposed) != 0)
      return;
    if (fEngineOwner && !fEngineOwner->ScansWith(fRules->Engine))
      return;
    StoreError(pFolder, ERROR_CANCELLED, NotScannedText(pPartly));
  }

  // Stores a failure on the folder it concerns: the Windows code (above 1 only) and the
  // message.
  static void StoreError(const Ref<IFolderData>& pFolder, uint32_t pCode, const QString& pMessage)
  {
    const Ref<IViewTypeSetter> lSetter = Supports<IViewTypeSetter>(pFolder);
    if (!lSetter)
      return;
    if (pCode > 1)
      lSetter->SetValue(Own(vt_ErrorCode), QVariant(int32_t(pCode)));
    lSetter->SetValue(Own(vt_Error), QVariant(pMessage));
  }

  // Takes pFolder's "scanning" mark off when it ends, however it ends.
  void WalkFolder(const Ref<IFolderData>& pFolder, const Ref<IHierarchicalEnumerator>& pEnumerator)
  {
    TFolderScanMark lMark(pFolder);
    // The level collects the statistics a files node of the root collects; the node is
    // made when the level is published, and only where the folder needs one.
    IKorvalinRoot* lRoot = pFolder->GetScanRoot().get();
    TLevelLease lLevel;
    lLevel->Begin(lRoot, fTopSizeList.get(), false);

    // How files are taken: what the enumerator tells of its raw entries spares every text;
    // a root without a file filter spares the include test.
    IRawEntrySource* lRaw = DynamicCast<IRawEntrySource>(pEnumerator.get());
    IScanFileCounter* lCounter = fCounter.get();
    const bool lCheckFiles = !lCounter || !lCounter->GetIncludesEveryFile();
    const Ref<ISizeData> lScratch = lCheckFiles ? Make<TSizeData>() : nullptr;
    const Ref<IHierarchicalBase> lItem = pEnumerator;
    const bool lKeep = lLevel->KeepsFiles();
    int64_t lSeen = 0;

    try {
      try {
        while (pEnumerator->Next()) {
          if (lItem->IsFolder()) {
            if (IsCancelled(pFolder, lRoot)) {
              lLevel->DropKeptFiles();
              MarkNotScanned(pFolder, true);
              break;
            }
            SubFolder(pFolder, pEnumerator, lRoot);
            continue;
          }
          // A run that exports every file keeps what the folder lists for the fill of its
          // file nodes.
          if (lKeep)
            lLevel->KeepFile(lItem, lRaw);
          if (lCheckFiles) {
            if (!fRoot->IsIncludedWithSize(lItem, lScratch, true))
              continue;
            lLevel->AddFile(lItem, lRaw, lScratch->GetSize(), lScratch->GetAllocated(), lScratch->GetCompression());
          } else {
            ++lSeen;
            lLevel->AddFile(lItem, lRaw, lItem->GetSize(), lItem->GetAllocated(),
                            (lItem->GetAttributes() & FILE_ATTRIBUTE_COMPRESSED) != 0 ? TCompressionStates{compr_yes}
                                                                                      : TCompressionStates{compr_no});
          }
        }
      } catch (const ELeftOutEntries& lError) {
        // Raised after the level's last entry: the files kept are all the folder holds but
        // for the names left out, so they stay for the report.
        TDebug::LogException(QStringLiteral("TScanJob: reading ") + pFolder->GetFullPath() + QStringLiteral(" failed"),
                             &lError);
        StoreError(pFolder, lError.ErrorCode, lError.Message());
      } catch (const EOSError& lError) {
        // A listing that broke off: the folder's files kept so far are not all it holds.
        TDebug::LogException(QStringLiteral("TScanJob: reading ") + pFolder->GetFullPath() + QStringLiteral(" failed"),
                             &lError);
        StoreError(pFolder, lError.ErrorCode, lError.Message());
        lLevel->DropKeptFiles();
      }
    } catch (const std::exception& lError) {
      // Any other failure of the walk ends this level the same way: stored on the folder,
      // whose files found so far still count, and the scan goes on.
      TDebug::LogException(QStringLiteral("TScanJob: scanning ") + pFolder->GetFullPath() + QStringLiteral(" failed"),
                           &lError);
      StoreError(pFolder, 0, ExceptionMessage(lError));
      lLevel->DropKeptFiles();
    } catch (...) {
      StoreError(pFolder, 0, ResStr("Unknown error while scanning this folder."));
      lLevel->DropKeptFiles();
    }
    if (lSeen > 0 && lCounter)
      lCounter->AddFilesSeen(lSeen);
    Publish(pFolder, lRoot, *lLevel);
    lMark.End();
  }

  // The values an enumerator of a stored scan carries for its folder (totals, dates and
  // stored columns), set on the folder node.
  static void TakeStoredValues(const Ref<IFolderData>& pFolder, const Ref<IHierarchicalEnumerator>& pEnumerator)
  {
    const Ref<IViewTypeSetter> lSetter = Supports<IViewTypeSetter>(pFolder);
    const Ref<IVariantMetaDataProvider> lValues = Supports<IVariantMetaDataProvider>(pEnumerator);
    if (!lSetter || !lValues)
      return;
    for (const TShellColumnId& lColumn : pEnumerator->GetAdditionalMetaData())
      lSetter->SetValue(lColumn, lValues->GetVariantValue(lColumn));
  }

  // The level's sums go once to the folder and every ancestor; beside sub-folders they
  // stay in a files node, "[Files]".
  static void Publish(const Ref<IFolderData>& pFolder, IKorvalinRoot* pRoot, TScanLevel& pLevel)
  {
    if (pLevel.Files() <= 0)
      return;
    if (auto* lNode = DynamicCast<TCustomFolderData>(pFolder.get())) {
      pLevel.PublishToFolder(*lNode);
      return;
    }
    // Another kind of folder takes the sums from a files node.
    const Ref<IFolderData> lFiles = TCustomFolderData::CreateChild(nullptr, pRoot, htFileCollection, nullptr);
    pLevel.PublishTo(lFiles);
    pFolder->AddSizesRecursive(lFiles);
    if (pFolder->GetPlainValue(Own(vt_Folders)) > 0)
      lFiles->SetParentFolder(pFolder, true);
  }

  // pRoot: pFolder's scan root, which its sub-folders share.
  void SubFolder(const Ref<IFolderData>& pFolder, const Ref<IHierarchicalEnumerator>& pEnumerator, IKorvalinRoot* pRoot)
  {
    const Ref<IHierarchicalBase> lItem = pEnumerator;
    if (fRoot && !fRoot->IsIncluded(lItem, true))
      return;
    const Ref<IHierarchicalEnumerator> lChildEnumerator = pEnumerator->GetChildHierarchicalEnumerator();
    const Ref<IFolderData> lChild = pFolder->CreateSubItem(lItem);
    if (!lChildEnumerator || !lChild)
      return;
    if (!fFolderDateBasedOnFilesOnly) {
      pFolder->UpdateLastChangeDate(lItem->GetLastChangeDate());
      pFolder->UpdateLastAccessDate(lItem->GetLastAccessDate());
    }
    lChild->ChangeFolderStatesInterlocked({fsScanning}, {});
    TWorkerThreadPool* lPool = fThreadPool.get();
    const bool lInThread =
        !fFromRoot && tLevels.Depth < cMaxLevelsInThread && lPool->QueueLength() > lPool->MaxRunningThreads() &&
        TScanEngine::WalkInThread(false, lPool->QueueLength(), lPool->MaxRunningThreads(),
                                  fRules->CpuUsage ? fRules->CpuUsage() : TWorkerThreadPool::GetCPUUsage(),
                                  lPool->MaxCpuUsage(), lPool->Count(), IsCancelled(lChild, pRoot));
    if (lInThread) {
      WalkFolder(lChild, lChildEnumerator);
      return;
    }
    try {
      lPool->AddWorkItem(
          Make<TScanJob>(lChild, lChildEnumerator, fThreadPool, fRoot, fFolderDateBasedOnFilesOnly, fRules),
          TPriority::Normal);
    } catch (const EInvalidOperation&) {
      // The pool is going: the child is not walked; its job would have been dropped too.
      MarkNotScanned(lChild, false);
      lChild->ChangeFolderStatesInterlocked({}, {fsScanning});
    }
  }

  Ref<IFolderData> fFromFolder;
  Ref<IHierarchicalEnumerator> fEnumerator;
  Ref<IScanConfiguration> fRoot;
  // fRoot's file counter (nil when it keeps none), asked once per job, not per folder.
  Ref<IScanFileCounter> fCounter;
  Ref<ITopSizeList> fTopSizeList;
  // fRoot's answer to which engine it scans with (nil when it gives none).
  Ref<IScanEngineOwner> fEngineOwner;
  Ref<TWorkerThreadPoolRefCounted> fThreadPool;
  std::shared_ptr<const TEngineRules> fRules;
  const bool fFolderDateBasedOnFilesOnly;
  bool fFromRoot = false;
};

} // namespace

// ---- TScanEngine ---------------------------------------------------------------------------------

TScanEngine::TScanEngine(int pMaxRunningThreads, const Ref<IHierarchicalEnumerator>& pRootEnumerator,
                         TThreadPriority pThreadPriority, TAllWorkItemsFinished pOnFinished,
                         const TScanEngineTuning& pTuning)
    : fUncapped(pTuning.Uncapped)
{
  auto lRules = std::make_shared<TEngineRules>();
  lRules->CpuUsage = pTuning.CpuUsageSource;
  lRules->Uncapped = pTuning.Uncapped;
  lRules->Engine = this;
  fRules = lRules;
  fPool = Make<TWorkerThreadPoolRefCounted>();
  fKeep = fPool;
  if (pTuning.CpuUsageSource)
    fPool->SetCpuUsageSource(pTuning.CpuUsageSource);
  if (pTuning.GrowthCheckInterval > 0)
    fPool->SetGrowthCheckInterval(pTuning.GrowthCheckInterval);
  int lThreads = pMaxRunningThreads < 1 ? 1 : pMaxRunningThreads;
  const bool lSingle = pRootEnumerator && Supports<ISingleThreaded>(pRootEnumerator);
  if (lSingle)
    lThreads = 1;
  fPool->SetMaxRunningThreads(lThreads);
  if (!lSingle && pRootEnumerator && Supports<IHighLatency>(pRootEnumerator))
    fPool->SetMinWorkerThreads(KeptThreadsFor(lThreads));
  if (pTuning.Uncapped)
    fPool->SetMinWorkerThreads(lThreads);
  fPool->SetPriority(pThreadPriority);
  fPool->SetOnAllWorkItemsDone(std::move(pOnFinished));
  const int lProcessors = pTuning.ProcessorCount > 0 ? pTuning.ProcessorCount : TCustomThreadPool::ProcessorCount();
  fPool->SetMaxCpuUsage(pTuning.Uncapped ? 100 : CpuCapFor(lProcessors));
}

TScanEngine::~TScanEngine()
{
  EndPool();
}

void TScanEngine::QueueJob(const Ref<IFolderData>& pFromFolder, const Ref<IHierarchicalEnumerator>& pEnumerator,
                           const Ref<IScanConfiguration>& pRoot, bool pFolderDateBasedOnFilesOnly)
{
  const Ref<TWorkerThreadPoolRefCounted> lPool = Pool();
  if (!lPool)
    throw EInvalidOperation(QStringLiteral("The scan engine has been disposed."));
  lPool->SetPaused(false);
  lPool->AddWorkItem(Make<TScanJob>(pFromFolder, pEnumerator, lPool, pRoot, pFolderDateBasedOnFilesOnly, fRules),
                     TPriority::Normal);
}

void TScanEngine::Dispose()
{
  // A stop: what the jobs leave unread is not scanned. An engine that is only let go (its
  // root scans anew) ends without it.
  fRules->Stopped.store(true, std::memory_order_release);
  EndPool();
}

void TScanEngine::EndPool()
{
  Ref<TWorkerThreadPoolRefCounted> lPool;
  {
    TWriteLockGuard lGuard(fLock);
    lPool.Swap(fPool);
  }
  if (!lPool)
    return;
  // Queued jobs are dropped (and release their references to the pool), running ones are
  // asked to end. On one of the pool's own threads (the end-of-scan hand-off) the pool is
  // only let go: it ends when its last thread does.
  TQivThread* lCurrent = TQivThread::CurrentThread();
  if (!lCurrent || lCurrent->ThreadPool() != lPool.get())
    lPool->TerminateAllThreads(false);
  else
    lPool->TerminateAllWorkItems();
}

Ref<TWorkerThreadPoolRefCounted> TScanEngine::Pool() const
{
  TReadLockGuard lGuard(fLock);
  return fPool;
}

QString TScanEngine::GetInfo(TItemIdListInfoLevel)
{
  const Ref<TWorkerThreadPoolRefCounted> lPool = Pool();
  if (!lPool)
    return QStringLiteral("No worker threadpool active");
  return QStringLiteral("Threads: %1 of max %2").arg(lPool->Count()).arg(lPool->MaxRunningThreads());
}

void* TScanEngine::QueryInterface(const TInterfaceQuery& pQuery) noexcept
{
  if (pQuery.Is<IPausable>()) {
    if (const Ref<TWorkerThreadPoolRefCounted> lPool = Pool())
      return lPool->QueryInterface(pQuery);
    return nullptr;
  }
  return TDisposableObject::QueryInterface(pQuery);
}

int TScanEngine::CpuCapFor(int pLogicalProcessors)
{
  return std::clamp(100 - 5 * pLogicalProcessors, 60, 80);
}

int TScanEngine::RunningThreadsFor(int pMaximumThreads, int pActiveScans)
{
  return std::max(1, pMaximumThreads - pActiveScans + 1);
}

int TScanEngine::KeptThreadsFor(int pMaxRunningThreads)
{
  return pMaxRunningThreads <= 2 ? pMaxRunningThreads : (pMaxRunningThreads + 1) / 2;
}

bool TScanEngine::WalkInThread(bool pFromRoot, int pQueueLength, int pMaxRunningThreads, int pCpuUsage,
                               int pMaxCpuUsage, int pThreadCount, bool pCancelled)
{
  if (pFromRoot || pQueueLength <= pMaxRunningThreads)
    return false;
  return pCpuUsage >= pMaxCpuUsage || pQueueLength > cQueuePerThread * pThreadCount || pCancelled;
}

void TScanEngine::ProcessFile(const Ref<IFolderData>& pFolderData, const Ref<IBasicSizeData>& pFileSizeData,
                              const Ref<IHierarchicalBase>& pFindData, const Ref<ITopSizeList>& pTopSizeList,
                              bool pTopCheckForDuplicates)
{
  TScanLevel::ProcessFile(pFolderData, pFileSizeData, pFindData, pTopSizeList, pTopCheckForDuplicates);
}
