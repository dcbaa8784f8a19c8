#include "scanning/Korvalin.ScanEngine.h"

#include "classification/Qiv.FileAge.h"
#include "core/base/Qiv.FileAttributes.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.Debug.h"
#include "core/time/Qiv.DateTime.h"
#include "enumerators/Qiv.Enumerators.FileSystem.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.SizeData.h"
#include "model/Qiv.StatisticStore.h"
#include "model/Qiv.VizoZorerEvorizizuz.SizeArrays.h"
#include "platform/Platform.FileNames.h"
#include "sizetree/Korvalin.Custom.Folder.h"
#include "sizetree/Korvalin.ScanLevel.h"

#include <QStringDecoder>
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

// What the jobs of one engine share: where they read the CPU use.
struct TScanEngine::TRules
{
  std::function<int()> CpuUsage;
  bool Uncapped = false;
};

namespace {

using TEngineRules = TScanEngine::TRules;

// A job's queue limit before it walks sub-folders in its own thread: this many times the
// pool's threads.
constexpr int cQueuePerThread = 20;

// The folder levels one thread walks inside each other at most; a sub-folder below gets a
// job of its own, so that no thread's stack limits the depth of a tree.
constexpr size_t cMaxLevelsInThread = 64;

// ---- keys interned through a per-thread cache ----------------------------------------------

struct TBytesHash
{
  using is_transparent = void;
  size_t operator()(std::string_view pText) const noexcept { return std::hash<std::string_view>{}(pText); }
};

// The keys one scan thread has met. An extension or owner is looked up in the process-wide
// table once per thread; later files of the same kind cost one probe here.
struct TThreadKeys
{
  std::unordered_map<std::string, TStatisticKey, TBytesHash, std::equal_to<>> Extensions;
  std::unordered_map<uid_t, TStatisticKey> Owners;
  // The last ones asked: files of one folder often share them.
  std::string LastExtension;
  TStatisticKey LastExtensionKey;
  bool HasLastExtension = false;
  uid_t LastOwner = 0;
  TStatisticKey LastOwnerKey;
  bool HasLastOwner = false;

  TStatisticKey OwnerKey(uid_t pUser)
  {
    if (HasLastOwner && pUser == LastOwner)
      return LastOwnerKey;
    auto lFound = Owners.find(pUser);
    if (lFound == Owners.end())
      lFound = Owners.emplace(pUser, TStatisticKeys::OwnerKeyOf(pUser)).first;
    LastOwner = pUser;
    LastOwnerKey = lFound->second;
    HasLastOwner = true;
    return LastOwnerKey;
  }

  // pExtension: the bytes from the last dot on (empty: no dot).
  TStatisticKey ExtensionKey(std::string_view pExtension)
  {
    if (HasLastExtension && pExtension == LastExtension)
      return LastExtensionKey;
    auto lFound = Extensions.find(pExtension);
    if (lFound == Extensions.end()) {
      // New to this thread: formed as the extension arrays form their keys.
      const QString lText = DecodeFileName(pExtension.data(), qsizetype(pExtension.size()));
      const QString lExtension = lText.size() > TPath::cMaxExtensionLength + 1 ? QString() : lText;
      lFound = Extensions
                   .emplace(std::string(pExtension),
                            TStatisticKeys::KeyOf(lExtension, TExtensionSizeArray::DefaultOptions()))
                   .first;
    }
    LastExtension.assign(pExtension);
    LastExtensionKey = lFound->second;
    HasLastExtension = true;
    return LastExtensionKey;
  }
};

thread_local TThreadKeys tKeys;

// The bytes of a name from its last dot on, as the path routines take the extension of a
// local name; empty without a dot.
std::string_view ExtensionBytes(std::string_view pName)
{
  const size_t lDot = pName.rfind('.');
  if (lDot == std::string_view::npos)
    return {};
  return pName.substr(lDot);
}

// ---- the sums of one folder level ------------------------------------------------------------

// What a walk sums privately for one level; reused by the thread for its next level (the
// vectors keep their memory). Nothing here is shared.
struct TLevelSums
{
  int64_t Size = 0;
  int64_t Allocated = 0;
  int64_t Files = 0;
  TCompressionStates Compression;
  TQivFileTime LastAccess;
  TQivFileTime LastChange;
  bool LongPaths = false;
  TStatisticAccumulator Extensions;
  TStatisticAccumulator Owners;
  std::vector<TStatisticValues> Ages;
  std::vector<TStatisticEntry> Tagged;

  void Clear(size_t pAgeIntervals)
  {
    Size = Allocated = Files = 0;
    Compression = {};
    LastAccess = {};
    LastChange = {};
    LongPaths = false;
    Extensions.Clear();
    Owners.Clear();
    Ages.assign(pAgeIntervals, TStatisticValues{});
    Tagged.clear();
  }
};

// The level sums of the walks running on this thread, one per depth of in-thread
// recursion.
struct TLevelStack
{
  std::vector<std::unique_ptr<TLevelSums>> Levels;
  size_t Depth = 0;
};

thread_local TLevelStack tLevels;

class TLevelLease
{
public:
  TLevelLease()
  {
    if (tLevels.Depth == tLevels.Levels.size())
      tLevels.Levels.push_back(std::make_unique<TLevelSums>());
    fSums = tLevels.Levels[tLevels.Depth++].get();
  }
  ~TLevelLease() { --tLevels.Depth; }
  TLevelLease(const TLevelLease&) = delete;
  TLevelLease& operator=(const TLevelLease&) = delete;
  TLevelSums& operator*() const { return *fSums; }
  TLevelSums* operator->() const { return fSums; }

private:
  TLevelSums* fSums;
};

// The file-age classification of one scan thread, read again when the root changes or
// after a second.
struct TAgeRules
{
  const void* Root = nullptr;
  std::chrono::steady_clock::time_point Read;
  std::vector<uint64_t> Limits;
  TDateType DateType = dtLastChange;
  int Intervals = 0;
};

thread_local TAgeRules tAgeRules;

const TAgeRules& AgeRulesOf(IKorvalinRoot* pRoot)
{
  const auto lClock = std::chrono::steady_clock::now();
  if (tAgeRules.Root != pRoot || lClock - tAgeRules.Read >= std::chrono::seconds(1)) {
    tAgeRules.Root = pRoot;
    tAgeRules.Read = lClock;
    Ref<IFileAges> lAges;
    if (Ref<IFileAgeProvider> lProvider = Supports<IFileAgeProvider>(pRoot))
      lAges = lProvider->GetFileAges();
    tAgeRules.Intervals = lAges ? lAges->GetCount() : 0;
    tAgeRules.Limits = TFileAgeRules::LimitsOf(TFileAgeRules::BoundsOf(lAges), DateOf(Now()));
    tAgeRules.DateType = TModelSettings::Current()->FileAgesDateType;
    if (tAgeRules.DateType != dtLastAccess && tAgeRules.DateType != dtCreation)
      tAgeRules.DateType = dtLastChange;
  }
  return tAgeRules;
}

TQivFileTime Later(TQivFileTime pA, TQivFileTime pB)
{
  return pB.Date > pA.Date ? pB : pA;
}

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
    SetFireOnWorkDoneSynchronized(false);
  }

  ~TScanJob() override
  {
    // A job dropped unrun (a disposed pool) does not leave its folder "scanning".
    if (fFromFolder)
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
      }
    } lRelease{*this};
    if (IsCancelled(fFromFolder))
      return;
    const Ref<IFolderData> lFolder = fFromFolder;
    if (TEnumeratorCapabilities::FromBits(
            uint32_t(fEnumerator->GetPlainValue(EnumeratorCapabilitiesColumn) & 0xFFFFFFFF))
            .Contains(ecCompleteFolderData)) {
      // A stored scan: the folders below arrive complete when they are opened; the root
      // folder takes its stored totals from the enumerator here.
      if (lFolder->GetFolderState().Contains(fsIsRoot))
        TakeStoredValues(lFolder, fEnumerator);
      ScanningEnded(lFolder);
      return;
    }
    fFromRoot = lFolder->GetFolderState().Contains(fsIsRoot);
    WalkFolder(lFolder, fEnumerator);
  }

private:
  // Waits while the job is paused; then whether it counts as cancelled.
  bool IsCancelled(const Ref<IFolderData>& pFolder)
  {
    WaitWhilePaused();
    if (GetStatus() == TTaskStatus::Canceled)
      return true;
    if (fFromFolder && fFromFolder->GetFolderState().Contains(fsRemoving))
      return true;
    if (pFolder && pFolder != fFromFolder) {
      const TFolderStates lState = pFolder->GetFolderState();
      if (lState.Contains(fsRemoving))
        return true;
    }
    if (pFolder)
      if (IKorvalinRoot* lRoot = pFolder->GetScanRoot().get())
        if ((lRoot->GetState() & RootStateStopped) != 0)
          return true;
    return false;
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

  void WalkFolder(const Ref<IFolderData>& pFolder, const Ref<IHierarchicalEnumerator>& pEnumerator)
  {
    // The level's files node; it carries the statistics the root collects.
    IKorvalinRoot* lRoot = pFolder->GetScanRoot().get();
    const Ref<IFolderData> lFiles =
        TCustomFolderData::CreateChild(nullptr, lRoot, htFileCollection, Ref<IHierarchicalBase>());
    auto* lFilesNode = DynamicCast<TCustomFolderData>(lFiles.get());
    const bool lExtensions = bool(lFiles->GetExtensionSizeArray());
    const bool lOwners = bool(lFiles->GetUserSizeArray());
    const TAgeRules* lAges = nullptr;
    if (lFiles->GetFileAgeDistribution(nullptr, dtNone)) {
      lAges = &AgeRulesOf(lRoot);
      if (lAges->Limits.empty() || lAges->Intervals <= 0)
        lAges = nullptr;
    }
    TLevelLease lSums;
    lSums->Clear(lAges ? size_t(lAges->Intervals) : 0);

    // How files are taken: the raw entries of the file-system enumerators spare every
    // text; a root without a file filter spares the include test.
    auto* lRaw = DynamicCast<TBaseFileSystemEnumerator>(pEnumerator.get());
    const Ref<IScanFileCounter> lCounter = Supports<IScanFileCounter>(fRoot);
    const bool lCheckFiles = !lCounter || !lCounter->GetIncludesEveryFile();
    const int lLongPathLength = TModelSettings::Current()->LongPathLength;
    qsizetype lFolderPathLength = -1; // the enumerated folder's path with its delimiter, when needed
    const Ref<ISizeData> lScratch = lCheckFiles ? Make<TSizeData>() : nullptr;
    const Ref<IHierarchicalBase> lItem = pEnumerator;
    int64_t lSeen = 0;

    try {
      try {
        while (pEnumerator->Next()) {
          if (lItem->IsFolder()) {
            if (IsCancelled(pFolder))
              break;
            SubFolder(pFolder, pEnumerator);
            continue;
          }
          int64_t lSize, lAllocated;
          TCompressionStates lCompression;
          if (lCheckFiles) {
            if (!fRoot->IsIncludedWithSize(lItem, lScratch, true))
              continue;
            lSize = lScratch->GetSize();
            lAllocated = lScratch->GetAllocated();
            lCompression = lScratch->GetCompression();
          } else {
            ++lSeen;
            lSize = lItem->GetSize();
            lAllocated = lItem->GetAllocated();
            lCompression = (lItem->GetAttributes() & FILE_ATTRIBUTE_COMPRESSED) != 0 ? TCompressionStates{compr_yes}
                                                                                     : TCompressionStates{compr_no};
          }
          TLevelSums& lLevel = *lSums;
          lLevel.Size += lSize;
          lLevel.Allocated += lAllocated;
          ++lLevel.Files;
          lLevel.Compression = lLevel.Compression + lCompression;
          const TQivFileTime lAccess = lItem->GetLastAccessDate();
          const TQivFileTime lChange = lItem->GetLastChangeDate();
          lLevel.LastAccess = Later(lLevel.LastAccess, lAccess);
          lLevel.LastChange = Later(lLevel.LastChange, lChange);

          std::string_view lName;
          const struct statx* lStatus = nullptr;
          const bool lHasRaw = lRaw && lRaw->GetEntry(lName, lStatus);
          if (lOwners) {
            TStatisticKey lKey;
            if (lHasRaw && (lStatus->stx_mask & STATX_UID) != 0)
              lKey = tKeys.OwnerKey(lStatus->stx_uid);
            else
              lKey = TStatisticKeys::KeyOf(lItem->GetFormattedString(Own(vt_Owner)), TUserSizeArray::DefaultOptions());
            lLevel.Owners.AddFile(lKey, lSize, lAllocated);
          }
          if (lExtensions) {
            TStatisticKey lKey;
            const std::string_view lExtension = lHasRaw ? ExtensionBytes(lName) : std::string_view();
            if (lHasRaw && lExtension.find_first_of("\\:") == std::string_view::npos)
              lKey = tKeys.ExtensionKey(lExtension);
            else
              lKey =
                  TStatisticKeys::KeyOf(TPath::ExtractFileExtension(lItem->GetObjectName(), TPath::cMaxExtensionLength),
                                        TExtensionSizeArray::DefaultOptions());
            lLevel.Extensions.AddFile(lKey, lSize, lAllocated);
          }
          if (lAges) {
            const TQivFileTime lDate = lAges->DateType == dtLastAccess ? lAccess
                                       : lAges->DateType == dtLastChange
                                           ? lChange
                                           : TFileAgeRules::FileDateOf(*lItem, dtCreation);
            const int lIndex = TFileAgeRules::IntervalOf(lAges->Limits, lDate);
            if (lIndex >= 0 && lIndex < int(lLevel.Ages.size())) {
              TStatisticValues& lAge = lLevel.Ages[size_t(lIndex)];
              ++lAge.Files;
              lAge.Size += lSize;
              lAge.Allocated += lAllocated;
            }
          }
          if (!lLevel.LongPaths) {
            if (lHasRaw) {
              // A name's bytes are never fewer than its characters: only names that may
              // reach the limit are decoded.
              if (lFolderPathLength < 0)
                lFolderPathLength = lRaw->IncludeTrailingPathDelimiter(lRaw->GetEnumeratedPath()).size();
              if (lFolderPathLength + qsizetype(lName.size()) >= lLongPathLength &&
                  lFolderPathLength + DecodeFileName(lName.data(), qsizetype(lName.size())).size() >= lLongPathLength)
                lLevel.LongPaths = true;
            } else if (lItem->GetFullPath().size() >= lLongPathLength) {
              lLevel.LongPaths = true;
            }
          }
          if (fTopSizeList)
            fTopSizeList->AddItem(lItem, false);
        }
      } catch (const EOSError& lError) {
        TDebug::LogException(QStringLiteral("TScanJob: reading ") + pFolder->GetFullPath() + QStringLiteral(" failed"),
                             &lError);
        StoreError(pFolder, lError.ErrorCode, lError.Message());
      }
    } catch (const std::exception& lError) {
      // Any other failure of the walk ends this level the same way: stored on the folder,
      // whose files found so far still count, and the scan goes on.
      TDebug::LogException(QStringLiteral("TScanJob: scanning ") + pFolder->GetFullPath() + QStringLiteral(" failed"),
                           &lError);
      StoreError(pFolder, 0, ExceptionMessage(lError));
    } catch (...) {
      StoreError(pFolder, 0, ResStr("Unknown error while scanning this folder."));
    }
    if (lSeen > 0 && lCounter)
      lCounter->AddFilesSeen(lSeen);
    Publish(pFolder, lFiles, lFilesNode, *lSums);
    ScanningEnded(pFolder);
  }

  // The level is read: its child list is complete, and a refresh asked for meanwhile
  // follows.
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

  static void ScanningEnded(const Ref<IFolderData>& pFolder)
  {
    auto* lNode = DynamicCast<TCustomFolderData>(pFolder.get());
    if (lNode)
      lNode->CompactChildren();
    pFolder->ChangeFolderStatesInterlocked({}, {fsScanning});
    if (lNode && pFolder->GetFolderState().Contains(fsRefreshRequested))
      lNode->RunRequestedRefresh();
  }

  // The level's sums go into its files node, and from there once to the folder and every
  // ancestor; the files node stays as "[Files]" beside sub-folders.
  static void Publish(const Ref<IFolderData>& pFolder, const Ref<IFolderData>& pFiles, TCustomFolderData* pFilesNode,
                      TLevelSums& pSums)
  {
    if (pSums.Files <= 0)
      return;
    const Ref<TSizeData> lTotals = Make<TSizeData>();
    lTotals->SetSize(pSums.Size);
    lTotals->SetAllocated(pSums.Allocated);
    lTotals->SetFiles(pSums.Files);
    lTotals->SetCompression(pSums.Compression);
    pFiles->AddSizes(Ref<IMetaDataFormatter>(lTotals), {});
    if (pFilesNode) {
      auto lTag = [&pSums](const TStatisticAccumulator& pKind, int pKindIndex) {
        for (const TStatisticEntry& lEntry : pKind.Entries()) {
          TStatisticEntry lTagged = lEntry;
          lTagged.Key = TCustomFolderData::KindKey(pKindIndex, lEntry.Key);
          pSums.Tagged.push_back(lTagged);
        }
      };
      lTag(pSums.Extensions, TCustomFolderData::cExtensionKind);
      lTag(pSums.Owners, TCustomFolderData::cUserKind);
      for (size_t i = 0; i < pSums.Ages.size(); ++i)
        if (!pSums.Ages[i].IsZero()) {
          const TStatisticKeyId lKey = TStatisticKeyId(i + 1);
          pSums.Tagged.push_back({TCustomFolderData::KindKey(TCustomFolderData::cAgeKind, lKey), lKey,
                                  pSums.Ages[i].Files, pSums.Ages[i].Size, pSums.Ages[i].Allocated});
        }
      if (!pSums.Tagged.empty()) {
        std::sort(pSums.Tagged.begin(), pSums.Tagged.end(),
                  [](const TStatisticEntry& pA, const TStatisticEntry& pB) { return pA.Key < pB.Key; });
        pFilesNode->ChangeOwnEntries(pSums.Tagged.data(), pSums.Tagged.size(), 1);
        pFilesNode->StatisticsChanged();
      }
    }
    if (pSums.LastAccess.Date != 0)
      pFiles->UpdateLastAccessDate(pSums.LastAccess);
    if (pSums.LastChange.Date != 0)
      pFiles->UpdateLastChangeDate(pSums.LastChange);
    if (pSums.LongPaths)
      pFiles->ChangeFolderStatesInterlocked({fsContainsLongPaths}, {});
    pFolder->AddSizesRecursive(pFiles);
    if (pFolder->GetPlainValue(Own(vt_Folders)) > 0)
      pFiles->SetParentFolder(pFolder, true);
  }

  void SubFolder(const Ref<IFolderData>& pFolder, const Ref<IHierarchicalEnumerator>& pEnumerator)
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
                                  lPool->MaxCpuUsage(), lPool->Count(), IsCancelled(lChild));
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
      lChild->ChangeFolderStatesInterlocked({}, {fsScanning});
    }
  }

  Ref<IFolderData> fFromFolder;
  Ref<IHierarchicalEnumerator> fEnumerator;
  Ref<IScanConfiguration> fRoot;
  Ref<ITopSizeList> fTopSizeList;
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
  Dispose();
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
