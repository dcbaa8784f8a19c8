// Refresh of a folder node after its scan: one level re-read in the background (new
// sub-folders added and scanned, renamed ones keeping their nodes, vanished children
// removed, the folder's own file totals re-summed and only the difference applied), or a
// sub-branch handed to the root again; and the re-summing step shared with the fill of
// file children.
#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/containers/Qiv.Generics.Decorators.h"
#include "core/logging/Qiv.Debug.h"
#include "core/threading/Qiv.Threading.h"
#include "model/Korvalin.Scan.Interfaces.h"
#include "model/Qiv.SizeData.h"
#include "model/Qiv.VizoZorerEvorizizuz.SizeData.Comparer.h"
#include "platform/Platform.Errors.h"
#include "sizetree/Korvalin.Custom.Folder.h"
#include "sizetree/Korvalin.ScanLevel.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Root states a refresh tests: the root shows a previous state of its scan; the root's
// items can be read live, and its companion bit (both go when the root path vanished).
constexpr TRootStates cRootShowsPreviousState = rsPreviousState;
constexpr TRootStates cRootLiveItems = rsModifiable | rsAutoUpdate;

QString Quoted(const QString& pText)
{
  return QLatin1Char('"') + pText + QLatin1Char('"');
}

class TFolderRefreshView : public TOwnerView<TCustomFolderData, IRefreshable>
{
public:
  using TOwnerView::TOwnerView;
  void Refresh(bool pRecursive) override { Owner().Refresh(pRecursive); }
};

// The claim of a queued re-read: when the pool drops the item unrun (its root was
// cancelled), the folder is released, so that later refreshes and file fills go on.
class TQueuedClaim
{
public:
  explicit TQueuedClaim(Ref<TCustomFolderData> pFolder)
      : fFolder(std::move(pFolder))
  {
  }
  TQueuedClaim(const TQueuedClaim&) = delete;
  TQueuedClaim& operator=(const TQueuedClaim&) = delete;
  ~TQueuedClaim()
  {
    if (!fRan)
      fFolder->ChangeFolderStatesInterlocked({}, {fsUpdatePending});
  }
  void Run()
  {
    fRan = true;
    fFolder->RefreshNonRecursive();
  }

private:
  const Ref<TCustomFolderData> fFolder;
  bool fRan = false;
};

// The folders whose update claim the running thread holds (nested: a folder's re-read
// refreshes its "[Files]" node inside).
thread_local std::vector<const TCustomFolderData*> tHeldClaims;

} // namespace

// ---- the update claim --------------------------------------------------------------------------

bool TCustomFolderData::TryClaimUpdate()
{
  // The include changes nothing, and fails, while another thread holds the claim.
  if (GetFolderState().Contains(fsRemoving) || !ChangeFolderStatesInterlocked({fsUpdatePending}, {}))
    return false;
  if (!GetFolderState().Contains(fsRemoving))
    return true;
  // Remove started in between: it waits for this claim, so give it back.
  ChangeFolderStatesInterlocked({}, {fsUpdatePending});
  return false;
}

bool TCustomFolderData::HoldsUpdateClaim() const
{
  return std::find(tHeldClaims.begin(), tHeldClaims.end(), this) != tHeldClaims.end();
}

bool TCustomFolderData::WaitForUpdateClaim()
{
  if (HoldsUpdateClaim())
    return false;
  WaitForStateChanges([this] { return ChangeFolderStatesInterlocked({fsUpdatePending}, {}); });
  return true;
}

TCustomFolderData::TUpdateClaimScope::TUpdateClaimScope(TCustomFolderData& pFolder)
    : fFolder(pFolder)
{
  tHeldClaims.push_back(&fFolder);
}

TCustomFolderData::TUpdateClaimScope::~TUpdateClaimScope()
{
  tHeldClaims.erase(std::find(tHeldClaims.begin(), tHeldClaims.end(), &fFolder));
  fFolder.ChangeFolderStatesInterlocked({}, {fsUpdatePending});
  fFolder.RunRequestedRefresh();
}

void TCustomFolderData::RunRequestedRefresh()
{
  // The requester sets the bit before it looks whether the folder is busy, and the busy
  // side clears its own bit before it looks here: one of the two always sees the other.
  const TFolderStates lState = GetFolderState();
  if (!lState.Contains(fsRefreshRequested) || lState.Contains(fsScanning) || lState.Contains(fsUpdatePending) ||
      lState.Contains(fsRemoving) || !RootPointer() || !KorvalinRoot() || RootHas(RootStateCompared) ||
      !RootHas(RootStateScanRunning | RootStateScanCompleted))
    return;
  // The claim is taken before the re-read is queued: of two threads that both see the
  // request (one letting its claim go, one asking), only one queues it, and the other finds
  // the folder busy. Without it the second re-read could start after the first had ended,
  // when the folder already looked settled.
  if (!TryClaimUpdate())
    return;
  // Queued, never run here: writes that go on keep asking, and each re-read comes back
  // through this point.
  auto lClaim = std::make_shared<TQueuedClaim>(Ref<TCustomFolderData>(this));
  TAsyncProcedure::CreateAndQueue([lClaim] { lClaim->Run(); }, Supports<ICancellationIndicator>(RootPointer()));
}

void* TCustomFolderData::QueryRefreshable(const TInterfaceQuery& pQuery) noexcept
{
  if (pQuery.Is<IRefreshable>())
    return QueryView<TFolderRefreshView>(this, pQuery);
  return nullptr;
}

// ---- refresh -----------------------------------------------------------------------------------

void TCustomFolderData::Refresh(bool pRecursive)
{
  IKorvalinRoot* lRoot = KorvalinRoot();
  if (!lRoot)
    return;
  const TFolderStates lState = GetFolderState();
  if (lState.Contains(fsRemoving))
    return;
  // What is read from now on is newer than the scan's picture of the files.
  DropKeptFiles();
  // The scan or re-read that runs may already have passed what changed: it reads the
  // level again when it ends.
  const auto lRequestAfterRunningWork = [this] {
    if (ChangeFolderStatesInterlocked({fsRefreshRequested}, {}))
      RunRequestedRefresh();
  };
  if (lState.Contains(fsScanning) || lState.Contains(fsUpdatePending)) {
    if (!pRecursive)
      lRequestAfterRunningWork();
    return;
  }
  if ((pRecursive && IsPending()) || RootHas(RootStateCompared))
    return;
  if (!RootHas(RootStateScanRunning | RootStateScanCompleted)) {
    TDebug::Log(QStringLiteral("TCustomFolderData.Refresh: Not performing update on ") + Quoted(GetFullPath()) +
                QStringLiteral(". The root was never scanned."));
    return;
  }
  const THierarchicalObjectType lType = GetHierarchicalObjectType();
  if (pRecursive && lType == htFolder && IsRoot()) {
    // A full rescan.
    if (Ref<IRefreshable> lRefreshable = Supports<IRefreshable>(RootPointer()))
      lRefreshable->Refresh(true);
    return;
  }
  if (!pRecursive || lType != htFolder) {
    if (!TryClaimUpdate()) {
      lRequestAfterRunningWork(); // a re-read or fill took the claim meanwhile, or the folder goes
      return;
    }
    if (!IsMainThread()) {
      RefreshNonRecursive();
      return;
    }
    auto lClaim = std::make_shared<TQueuedClaim>(Ref<TCustomFolderData>(this));
    TAsyncProcedure::CreateAndQueue([lClaim]() { lClaim->Run(); }, Supports<ICancellationIndicator>(RootPointer()));
    return;
  }
  if (RootHas(RootStateStopped))
    return;
  if (RootHas(cRootShowsPreviousState))
    throw EInvalidOperation(
        ResStr("For a root that shows a previous state a sub-branch refresh should no be performed."));
  Reset();
  // The root's scan engine rescans the branch.
  lRoot->AddScanJob(Ref<IHierarchicalElement>(this), nullptr);
  if (Ref<IHierarchicalElement> lParent = GetParent())
    lParent->ChangeFolderStatesInterlocked({}, {fsSubFolderScanningFinished});
}

void TCustomFolderData::Reset()
{
  CancelPendingScans(true);
  // The totals leave the ancestors and the folder itself. A folder that holds only
  // (empty) sub-folders has folder counts to give back too: they come again with the
  // rescan.
  if (RootPointer() && (GetFilesCount() > 0 || GetFoldersCount() > 0))
    SubSizesRecursive(Ref<IFolderData>(this), false);
  // The children go without touching the totals (no node lock is held meanwhile: each
  // child calls back into this folder as it leaves).
  if (Ref<TSubFolderList> lList = DetachChildren())
    lList->Dispose();
  SetSizeField(0);
  SetAllocatedField(0);
  SetFilesCount(0);
  SetFoldersCount(0);
  SetCompressionField({});
  SetAttributes(GetAttributes());
  if (HasKind(cAgeKind)) {
    // What is left of the file ages is this node's own part now.
    std::vector<TStatisticEntry> lAges[cStatisticKinds];
    lAges[cAgeKind] = SubtreeStatistics(cAgeKind);
    ChangeOwnStatistics(lAges, -1, false);
    StatisticsChanged();
  }
  ChangeFolderStatesInterlocked({}, {fsSubFolderScanningFinished, fsContainsLongPaths, fsDummySubFoldersAdded});
}

struct TCustomFolderData::TRenameSources
{
  // The folder children with a creation date when the re-read first met an unknown
  // folder, sorted by the date; nodes made by the re-read are never among them.
  std::optional<std::vector<std::pair<int64_t, Ref<IFolderData>>>> ByCreationDate;
};

void TCustomFolderData::RefreshNonRecursive()
{
  // The claim goes when the re-read ends, however it ends (the node lives that long).
  Ref<IFolderData> lSelf(this);
  const TUpdateClaimScope lClaim(*this);
  // This re-read covers every change reported until now.
  ChangeFolderStatesInterlocked({}, {fsRefreshRequested});
  DropKeptFiles();

  // The "[Files]" node re-reads the files itself.
  bool lFilesTakenOver = false;
  if (Ref<IRefreshable> lFiles = Supports<IRefreshable>(GetFilesNode())) {
    lFiles->Refresh(false);
    lFilesTakenOver = true;
  }
  const Ref<ISizeData> lFileSize = Make<TSizeData>();
  IKorvalinRoot* lRoot = KorvalinRoot();
  if (!lRoot || GetFolderState().Contains(fsRemoving))
    return;
  const Ref<IScanConfiguration> lConfiguration = Supports<IScanConfiguration>(RootPointer());
  const Ref<ITopSizeList> lTopSizeList = lConfiguration ? lConfiguration->GetTopSizeList() : nullptr;
  Ref<IHierarchicalEnumerator> lEnumerator =
      lRoot->CreateEnumerator({heoNoCaching, heoNoRecursive}, Ref<IHierarchicalBase>(this));
  if (!lEnumerator)
    return;

  for (const Ref<IFolderData>& lChild : ChildrenSnapshot())
    lChild->ChangeFolderStatesInterlocked({}, {fsDetectedDuringRefresh});
  const Ref<IFolderData> lSizes = Make<TFileGroupData>(nullptr, lRoot, nullptr);
  TRenameSources lRenameSources;
  const bool lCollection = GetHierarchicalObjectType() == htFileCollection;
  try {
    for (;;) {
      if (!lEnumerator->Next()) {
        SetNewSize(lSizes);
        break;
      }
      if (IsStopping() || GetFolderState().Contains(fsScanning))
        return; // nothing is removed
      const Ref<IHierarchicalBase> lItem = lEnumerator;
      const QString lName = lItem->GetObjectName();
      if (lItem->IsFolder()) {
        Ref<IHierarchicalElement> lChild = GetSubFolder(lName, false, {htFolder});
        if (lChild)
          lChild->ChangeFolderStatesInterlocked({fsDetectedDuringRefresh}, {});
        if (lCollection || (lConfiguration && !lConfiguration->IsIncluded(lItem, false)))
          continue;
        lSizes->IncrementFolderCount();
        if (lChild || GetFolderState().Contains(fsScanning))
          continue;
        if (TakeRenamedSubFolder(lItem, lRenameSources))
          continue;
        TDebug::Log(QStringLiteral("TCustomFolderData.RefreshNonRecursive: Found new subfolder ") + Quoted(lName) +
                    QStringLiteral(" in ") + Quoted(GetFullPath()) + QStringLiteral("."));
        const Ref<IFolderData> lNew = CreateSubItem(lItem);
        if (Ref<IRefreshable> lRefreshable = Supports<IRefreshable>(lNew))
          lRefreshable->Refresh(true);
        lNew->ChangeFolderStatesInterlocked({fsDetectedDuringRefresh}, {});
        continue;
      }
      bool lIncluded;
      if (lConfiguration) {
        lIncluded = lConfiguration->IsIncludedWithSize(lItem, lFileSize, false);
      } else {
        lIncluded = true;
        TSizeData::Assign(Ref<IMetaDataFormatter>(lItem), Ref<IBasicSizeData>(lFileSize), {});
      }
      if (!lFilesTakenOver) {
        Ref<IHierarchicalElement> lChild = GetSubFolder(lName, false, {htFile});
        if (!lChild && lIncluded && GetSubFolders() && !HasSubFolders()) {
          Ref<IFolderData> lFile = Supports<IFolderData>(GetSubFolder(lName, true, {htFile}));
          if (lFile)
            lFile->AssignFrom(lItem);
          lChild = lFile;
        }
        if (lChild)
          lChild->ChangeFolderStatesInterlocked({fsDetectedDuringRefresh}, {});
      }
      if (lIncluded)
        TScanLevel::ProcessFile(lSizes, lFileSize, lItem, lTopSizeList, true);
    }
  } catch (const EOSError& lError) {
    TDebug::Log(QStringLiteral("TCustomFolderData.RefreshNonRecursive: Reading ") + Quoted(GetFullPath()) +
                QStringLiteral(" failed: ") + lError.Message());
    if (lError.ErrorCode == ERROR_PATH_NOT_FOUND) {
      if (!IsRoot()) {
        Remove(true);
        return;
      }
      lRoot->SetState(lRoot->GetState() & ~cRootLiveItems);
    }
  }

  if (!lCollection)
    FindMissedSubFolders(lConfiguration, lRenameSources);
  // Children not seen any more leave; vanished files were already taken out by the re-sum.
  for (const Ref<IFolderData>& lChild : ChildrenSnapshot()) {
    const THierarchicalObjectType lType = lChild->GetHierarchicalObjectType();
    if (lType != htFileCollection && !lChild->GetFolderState().Contains(fsDetectedDuringRefresh))
      lChild->Remove(lType == htFolder);
  }
}

Ref<IFolderData> TCustomFolderData::FindRenamedSubFolder(const Ref<IHierarchicalBase>& pItem, TRenameSources& pSources)
{
  const int64_t lCreated = pItem->GetPlainValue(Own(vt_CreationDate));
  IKorvalinRoot* lRoot = KorvalinRoot();
  if (lCreated == 0 || !lRoot)
    return nullptr;
  if (!pSources.ByCreationDate) {
    // One pass over the children, however many new folders the level has.
    auto& lSources = pSources.ByCreationDate.emplace();
    for (const Ref<IFolderData>& lChild : ChildrenSnapshot())
      if (lChild->GetHierarchicalObjectType() == htFolder)
        if (const int64_t lChildCreated = lChild->GetPlainValue(Own(vt_CreationDate)); lChildCreated != 0)
          lSources.emplace_back(lChildCreated, lChild);
    std::sort(lSources.begin(), lSources.end(),
              [](const auto& pLeft, const auto& pRight) { return pLeft.first < pRight.first; });
  }
  const auto& lSources = *pSources.ByCreationDate;
  auto lIt = std::lower_bound(lSources.begin(), lSources.end(), lCreated,
                              [](const auto& pSource, int64_t pDate) { return pSource.first < pDate; });
  for (; lIt != lSources.end() && lIt->first == lCreated; ++lIt) {
    const Ref<IFolderData>& lChild = lIt->second;
    const TFolderStates lState = lChild->GetFolderState();
    if (lState.Contains(fsDetectedDuringRefresh) || lState.Contains(fsRemoving))
      continue;
    // The rename event may have reached the child since the re-read looked for the name.
    if (lChild->GetObjectName() == pItem->GetObjectName())
      return lChild;
    // Folders made within one tick of a coarse clock share the date: the child counts as
    // renamed only when its own path is gone.
    try {
      const Ref<IHierarchicalEnumerator> lOld =
          lRoot->CreateEnumerator({heoNoCaching, heoNoRecursive}, Ref<IHierarchicalBase>(lChild));
      if (lOld)
        lOld->Next();
    } catch (const EOSError& lError) {
      if (lError.ErrorCode == ERROR_PATH_NOT_FOUND)
        return lChild;
    }
  }
  return nullptr;
}

bool TCustomFolderData::TakeRenamedSubFolder(const Ref<IHierarchicalBase>& pItem, TRenameSources& pSources)
{
  const Ref<IFolderData> lRenamed = FindRenamedSubFolder(pItem, pSources);
  if (!lRenamed)
    return false;
  const QString lName = pItem->GetObjectName();
  TDebug::Log(QStringLiteral("TCustomFolderData.RefreshNonRecursive: Found subfolder ") +
              Quoted(lRenamed->GetObjectName()) + QStringLiteral(" renamed to ") + Quoted(lName) +
              QStringLiteral(" in ") + Quoted(GetFullPath()) + QStringLiteral("."));
  if (Ref<IViewTypeSetter> lSetter = Supports<IViewTypeSetter>(lRenamed))
    lSetter->SetValue(Own(vt_Name), lName);
  lRenamed->ChangeFolderStatesInterlocked({fsDetectedDuringRefresh}, {});
  return true;
}

void TCustomFolderData::FindMissedSubFolders(const Ref<IScanConfiguration>& pConfiguration, TRenameSources& pSources)
{
  bool lMissed = false;
  for (const Ref<IFolderData>& lChild : ChildrenSnapshot())
    lMissed = lMissed || (lChild->GetHierarchicalObjectType() == htFolder &&
                          !lChild->GetFolderState().Contains(fsDetectedDuringRefresh));
  IKorvalinRoot* lRoot = KorvalinRoot();
  if (!lMissed || !lRoot || IsStopping())
    return;
  // Only folders are looked for: files and totals stay as the first listing found them,
  // and a folder made since then is added by the refresh its creation asks for.
  const Ref<IHierarchicalEnumerator> lEnumerator =
      lRoot->CreateEnumerator({heoNoCaching, heoNoRecursive}, Ref<IHierarchicalBase>(this));
  if (!lEnumerator)
    return;
  try {
    while (lEnumerator->Next()) {
      if (IsStopping() || GetFolderState().Contains(fsScanning))
        return;
      const Ref<IHierarchicalBase> lItem = lEnumerator;
      if (!lItem->IsFolder())
        continue;
      if (Ref<IHierarchicalElement> lChild = GetSubFolder(lItem->GetObjectName(), false, {htFolder}))
        lChild->ChangeFolderStatesInterlocked({fsDetectedDuringRefresh}, {});
      else if (!pConfiguration || pConfiguration->IsIncluded(lItem, false))
        TakeRenamedSubFolder(lItem, pSources);
    }
  } catch (const EOSError& lError) {
    // What is still missed leaves.
    TDebug::Log(QStringLiteral("TCustomFolderData.RefreshNonRecursive: Reading ") + Quoted(GetFullPath()) +
                QStringLiteral(" again failed: ") + lError.Message());
  }
}

// ---- re-summing --------------------------------------------------------------------------------

void TCustomFolderData::SetNewSize(const Ref<IFolderData>& pSizes)
{
  if (GetFolderState().Contains(fsRemoving))
    return;
  if (Ref<IFolderData> lFiles = GetFilesNode()) {
    lFiles->SetNewSize(pSizes);
    return;
  }
  Ref<IFolderData> lSelf(this);
  if (HasSubFolders()) {
    // The files belong in a "[Files]" node that does not exist yet.
    const TFolderStates lState = GetFolderState();
    if (lState.Contains(fsScanning) || lState.Contains(fsRemoving) || pSizes->GetPlainValue(Own(vt_Files)) == 0)
      return;
    TDebug::Log(
        QStringLiteral("TCustomFolderData.SetNewSize(): Creating [Files] in a folder with subfolders as there are "
                       "now files in it: ") +
        GetFullPath());
    CreateChild(lSelf, KorvalinRoot(), htFileCollection, pSizes);
    if (Ref<IViewTypeSetter> lSetter = Supports<IViewTypeSetter>(pSizes))
      lSetter->SetValue(Own(vt_Folders), 0);
    AddSizesRecursive(pSizes);
    return;
  }
  // The folder holds its file totals itself: only the difference is applied.
  if (TSizeDataComparer::Equals(Ref<IMetaDataFormatter>(lSelf), Ref<IMetaDataFormatter>(pSizes),
                                TSizeDataComparer::DefaultCompareTypes()))
    return;
  const Ref<IFolderData> lDifference = Clone();
  lDifference->SubSizesRecursive(pSizes, false); // old - new
  if (lDifference->GetPlainValue(Own(vt_Files)) == 0 && lDifference->GetPlainValue(Own(vt_Size)) == 0 &&
      lDifference->GetPlainValue(Own(vt_Allocated)) == 0)
    return;
  if (Ref<IViewTypeSetter> lSetter = Supports<IViewTypeSetter>(lDifference))
    lSetter->SetValue(Own(vt_Folders), 0);
  SubSizesRecursive(lDifference, true);
  // Files that changed carry their newer dates up.
  UpdateLastAccessDate(pSizes->GetLastAccessDate());
  UpdateLastChangeDate(pSizes->GetLastChangeDate());
  if (GetHierarchicalObjectType() == htFileCollection && GetFilesCount() == 0 &&
      !GetFolderState().Contains(fsIsDummyForComparison) && GetParent()) {
    TDebug::Log(QStringLiteral("TCustomFolderData.SetNewSize(): Disposing [Files] node as there are no files in it: ") +
                GetFullPath());
    Remove(false);
  }
}
