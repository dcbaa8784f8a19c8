// TCustomRoot compared with another tree: starting a comparison with a path or a root,
// following the compare root's notifications, finding the partner of each element on
// demand (cached under the root's write lock), and ending a comparison.
#include "scanning/Korvalin.Root.Compare.h"

#include "core/base/Qiv.StringUtils.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/logging/Qiv.Debug.h"
#include "core/logging/Qiv.Dialogs.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"
#include "scanning/Korvalin.ComparePaths.h"
#include "scanning/Korvalin.Root.h"
#include "scanning/Qiv.XML.DiskSpaceParser.h"

#include <exception>
#include <functional>
#include <limits>

namespace {

// Every level below a folder, of the given types.
TRecursionLevel AllLevels(THierarchicalObjectTypes pTypes)
{
  TRecursionLevel lLevel;
  lLevel.MetaData = Own(vt_DirLevel);
  lLevel.Value = std::numeric_limits<int32_t>::max();
  lLevel.HierarchicalObjectTypes = pTypes;
  return lLevel;
}

// Loads the children of pFolder (a folder of a snapshot, or files read on demand) and
// waits until they are there.
void LoadChildren(const Ref<IHierarchicalElement>& pFolder, THierarchicalObjectTypes pTypes)
{
  if (Ref<IFuture<Ref<IHierarchicalElementEnumerator>>> lFuture = pFolder->GetEnumeratorFiltered(AllLevels(pTypes)))
    lFuture->GetValue();
}

bool IsSameRoot(const Ref<IHierarchicalRoot>& pRoot, IHierarchicalRoot* pThis)
{
  return pRoot && pRoot.get() == pThis;
}

} // namespace

// ---- TCompareCache -----------------------------------------------------------------------------

bool TCompareCache::Find(IHierarchicalElement* pElement, Ref<IHierarchicalElement>& pPartner) const
{
  const auto lFound = fPairs.constFind(pElement);
  if (lFound == fPairs.constEnd())
    return false;
  pPartner = lFound->Partner;
  return true;
}

void TCompareCache::Add(const Ref<IHierarchicalElement>& pElement, const Ref<IHierarchicalElement>& pPartner)
{
  fPairs.insert(pElement.get(), TPair{pElement, pPartner});
}

// ---- starting a comparison ---------------------------------------------------------------------

void TCustomRoot::CompareWithPath(const QString& pPath, TScanCompareType pCompareType, TQivFileTime pDate)
{
  TDebug::Log(ClassName() + QStringLiteral(".CompareWithPath() with path: ") + pPath);
  const Ref<IScanRoots> lOwner = GetOwner();
  if (!lOwner)
    return;
  Ref<IHierarchicalRoot> lCompareRoot = lOwner->FindRootByPath(pPath);
  if (!lCompareRoot) {
    try {
      lCompareRoot = lOwner->CreateRootIfNotExists(pPath, false);
    } catch (const ENotSupportedException& lError) {
      TDialog::ShowError(lError, QString(), true);
      // No one reads the dialog of an unattended run: the comparison it asked for failed.
      if (TRunMode::Unattended() && TRunMode::ExitCode() == 0)
        TRunMode::SetExitCode(1);
      return;
    }
    if (!lCompareRoot)
      return;
    // Made only for this comparison: hidden, and disposed when the comparison ends.
    lCompareRoot->SetState(lCompareRoot->GetState() | rsComparisonSource);
  }
  CompareWithRoot(lCompareRoot, pCompareType, pDate);
}

void TCustomRoot::CompareWithRoot(const Ref<IHierarchicalRoot>& pCompareRoot, TScanCompareType pCompareType,
                                  TQivFileTime pDate)
{
  if (!pCompareRoot || IsSameRoot(pCompareRoot, this))
    return;
  // An earlier comparison ends (SetState drops its data).
  SetState(GetState() & ~rsCompared);
  TQivFileTime lDate = pDate;
  if ((pCompareRoot->GetState() & rsPreviousState) != 0) {
    // A stored scan is dated by its scan time.
    const int64_t lScanTime = pCompareRoot->GetPlainValue(RootScanTimeColumn);
    lDate = lScanTime > 0 ? TQivFileTime(lScanTime) : TQivFileTime();
  }
  IncludeStates(rsComparing);
  ResetCompareData();
  // Made outside the lock: it subscribes to the compare root.
  TCompareData lData(pCompareRoot, Ref<IHierarchicalRoot>(this), pCompareRoot->GetFormattedString(Own(vt_FullPath)),
                     pCompareType, lDate);
  {
    TWriteLockGuard lGuard(fSynchronizer);
    fCompareData = lData;
    fCompareCache = Make<TCompareCache>();
  }
  // Progress now follows the compare root.
  fProgress.ResetFinishedFolders();
  fTotalFilesFound.store(0, std::memory_order_release);
  // The state is read after the subscription above: a scan that ends later is seen
  // through its notification. A scan under way (another comparison started it, as each
  // member of a group compares with the same tree) is waited for, not started again: a
  // new scan would drop the tree that the earlier comparison waits for.
  const TRootStates lState = pCompareRoot->GetState();
  const bool lUnderWay = (lState & rsScanning) != 0;
  if ((lState & rsScanFinished) != 0 || (!lUnderWay && (lState & rsFinishing) != 0))
    CompareRootChanged(lData.CompareStartNode(), tvoFinished);
  else if (!lUnderWay)
    pCompareRoot->Scan();
}

TCompareData TCustomRoot::GetCompareData()
{
  TReadLockGuard lGuard(fSynchronizer);
  return fCompareData;
}

void TCustomRoot::AfterComparison(std::function<void()> pProcedure)
{
  if (!pProcedure)
    return;
  {
    // The end clears rsComparing before it takes the list: a procedure is either taken
    // with the list or sees the comparison ended.
    std::lock_guard lLock(fComparisonWaitLock);
    if (HasState(rsComparing) && !HasState(rsDisposed)) {
      fComparisonWaits.push_back(std::move(pProcedure));
      return;
    }
  }
  pProcedure();
}

void TCustomRoot::ComparisonEnded()
{
  std::vector<std::function<void()>> lWaits;
  {
    std::lock_guard lLock(fComparisonWaitLock);
    lWaits.swap(fComparisonWaits);
  }
  // Each runs, also when one before it fails; the first failure goes on to the caller.
  std::exception_ptr lError;
  for (const std::function<void()>& lProcedure : lWaits) {
    try {
      lProcedure();
    } catch (...) {
      if (!lError)
        lError = std::current_exception();
    }
  }
  if (lError)
    std::rethrow_exception(lError);
}

// ---- the compare root's notifications ----------------------------------------------------------

void TCustomRoot::CompareRootChanged(const Ref<IHierarchicalObject>& pValue, TElementOperation pOperation)
{
  if (!pValue)
    return;
  if (pOperation == tvoFinished) {
    Ref<IHierarchicalElement> lStart;
    {
      TReadLockGuard lGuard(fSynchronizer);
      lStart = fCompareData.CompareStartNode();
    }
    if (!lStart || static_cast<IHierarchicalObject*>(lStart.get()) != pValue.get())
      return;
    ClearCompareCache();
    const Ref<IHierarchicalRoot> lRoot = lStart->GetRoot();
    if (!lRoot || (lRoot->GetState() & rsTerminated) != 0) {
      // The compare scan was stopped: the comparison ends.
      ResetCompareData();
      ExcludeStates(rsComparing | rsCompared);
      ComparisonEnded();
      return;
    }
    // Its step that leaves rsComparing (SetState) ends what waits.
    TXMLParseHelper::AfterCompareRoot(Ref<IHierarchicalRoot>(this));
    return;
  }
  if (pOperation == tvoRemove) {
    const Ref<IHierarchicalElement> lElement = Supports<IHierarchicalElement>(pValue);
    if (lElement && IsSameRoot(lElement->GetRoot(), this))
      if (Ref<IDisposable> lDisposable = Supports<IDisposable>(lElement))
        lDisposable->Dispose();
  }
}

// ---- partners ----------------------------------------------------------------------------------

Ref<IHierarchicalElement> TCustomRoot::GetCompareElement(const Ref<IHierarchicalElement>& pElement)
{
  if (!pElement)
    return nullptr;
  const TFolderStates lState = pElement->GetFolderState();
  if (lState.Contains(fsRemoving))
    return nullptr;
  // The whole lookup runs under the write lock: lookups of one root are serialised, the
  // compare root's own locks are taken inside.
  TWriteLockGuard lGuard(fSynchronizer);
  if (lState.Contains(fsIsRoot))
    return fCompareData.CompareStartNode();
  TCompareCache* const lCache = dynamic_cast<TCompareCache*>(fCompareCache.get());
  if (!lCache)
    return nullptr;
  const Ref<IHierarchicalRoot> lCompareRoot = fCompareData.CompareRoot;
  const Ref<IHierarchicalElement> lStart = fCompareData.CompareStartNode();
  const bool lLive = fCompareData.CanQueryLiveData();
  const Ref<IHierarchicalRoot> lSelf(this);

  std::function<Ref<IHierarchicalElement>(const Ref<IHierarchicalElement>&)> lFind =
      [&](const Ref<IHierarchicalElement>& pNode) -> Ref<IHierarchicalElement> {
    const TFolderStates lNodeState = pNode->GetFolderState();
    if (lNodeState.Contains(fsRemoving))
      return nullptr;
    if (lNodeState.Contains(fsIsRoot))
      return lStart;
    Ref<IHierarchicalElement> lPartner;
    if (lCache->Find(pNode.get(), lPartner))
      return lPartner;
    if (!lCompareRoot)
      return nullptr;
    const THierarchicalObjectType lType = pNode->GetHierarchicalObjectType();
    const QString lName = pNode->GetObjectName();
    const Ref<IHierarchicalElement> lParent = pNode->GetParent();
    if (lType != htFile) {
      if (lName.isEmpty())
        return nullptr;
      const Ref<IHierarchicalElement> lPartnerParent = lParent ? lFind(lParent) : lStart;
      if (!lPartnerParent)
        return nullptr;
      const QString lPath = TranslatePathToCompareRoot(pNode->GetFullPath(), lSelf, lCompareRoot);
      lPartner = lCompareRoot->GetElementByPath(lPath, false, {lType}, lPartnerParent);
      if (!lPartner) {
        const Ref<IHierarchicalRoot> lPartnerRoot = lPartnerParent->GetRoot();
        if (lPartnerRoot && (lPartnerRoot->GetState() & rsSnapshotDatabase) != 0)
          LoadChildren(lPartnerParent, {htFolder, htFile, htFileCollection});
        lPartner = lCompareRoot->GetElementByPath(lPath, true, {lType}, lPartnerParent);
        if (lPartner)
          lPartner->ChangeFolderStatesInterlocked({fsIsDummyForComparison}, {});
      }
    } else {
      if (!lLive)
        return nullptr;
      const Ref<IHierarchicalElement> lPartnerParent = lParent ? lFind(lParent) : lStart;
      if (!lPartnerParent)
        return nullptr;
      lPartner = lPartnerParent->GetSubFolder(lName, false, {htFile});
      if (!lPartner) {
        LoadChildren(lPartnerParent, {htFile});
        lPartner = lPartnerParent->GetSubFolder(lName, false, {htFile});
        if (!lPartner) {
          lPartner = lPartnerParent->GetSubFolder(lName, true, {htFile});
          if (lPartner)
            lPartner->ChangeFolderStatesInterlocked({fsIsDummyForComparison}, {});
        }
      }
    }
    if (lPartner)
      lCache->Add(pNode, lPartner);
    return lPartner;
  };
  return lFind(pElement);
}

// ---- ending a comparison -----------------------------------------------------------------------

void TCustomRoot::ResetCompareData()
{
  TCompareData lData;
  {
    TWriteLockGuard lGuard(fSynchronizer);
    std::swap(lData, fCompareData);
    fCompareData.CompareType = lData.CompareType;
  }
  // Outside the lock: it unsubscribes from the compare root and may dispose it.
  lData.Reset();
}

void TCustomRoot::ClearCompareCache()
{
  TWriteLockGuard lGuard(fSynchronizer);
  if (TCompareCache* lCache = dynamic_cast<TCompareCache*>(fCompareCache.get()))
    lCache->Clear();
}

void TCustomRoot::TerminateCompareRoot()
{
  const Ref<IHierarchicalRoot> lCompareRoot = GetCompareData().CompareRoot;
  if (lCompareRoot && (lCompareRoot->GetState() & rsComparisonSource) != 0)
    if (Ref<ITerminatable> lTerminatable = Supports<ITerminatable>(lCompareRoot))
      lTerminatable->Terminate();
}

void TCustomRoot::PauseCompareRoot(bool pValue)
{
  const Ref<IHierarchicalRoot> lCompareRoot = GetCompareData().CompareRoot;
  if (lCompareRoot && (lCompareRoot->GetState() & rsComparisonSource) == 0)
    if (Ref<IPausable> lPausable = Supports<IPausable>(lCompareRoot))
      lPausable->SetPaused(pValue);
}

void TCustomRoot::CompareAfterScanFinished()
{
  if (!HasState(rsCompared))
    return;
  const Ref<IHierarchicalRoot> lCompareRoot = GetCompareData().CompareRoot;
  if (!lCompareRoot || (lCompareRoot->GetState() & cLiveSourceMask) != cLiveSource)
    return;
  // A live comparison follows the new scan: the source is scanned again.
  ClearCompareCache();
  IncludeStates(rsComparing);
  lCompareRoot->Scan();
}
