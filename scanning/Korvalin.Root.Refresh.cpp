// TCustomRoot after its scan: refreshes of an element or of the whole root, the change
// events of the followed path turned into refreshes, removals and renames of tree nodes,
// and the exclusion of items from the tree and from later scans.
#include "scanning/Korvalin.Root.Refresh.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.Debug.h"
#include "core/threading/Qiv.Threading.h"
#include "expressions/Qiv.Expressions.h"
#include "model/Korvalin.Folder.Interfaces.h"
#include "scanning/Korvalin.Root.h"
#include "sizetree/Korvalin.ExcludeExpression.h"

namespace {

// A file created is looked at after this delay: the writer has usually finished by then.
constexpr int32_t cFileCreateDelayMs = 50;

} // namespace

// ---- refreshing --------------------------------------------------------------------------------

void TCustomRoot::RefreshElement(const Ref<IHierarchicalElement>& pElement, bool pRescan)
{
  if (!pElement) {
    if (!pRescan) {
      if (Ref<IRefreshable> lFolder = Supports<IRefreshable>(GetRootFolder()))
        lFolder->Refresh(false);
      return;
    }
    Terminate();
    Scan();
    return;
  }
  Ref<IConcurrentList<Ref<IHierarchicalObject>>> lErrors;
  {
    std::lock_guard lGuard(fConfigLock);
    lErrors = fErrors;
  }
  if (lErrors)
    lErrors->Remove(Ref<IHierarchicalObject>(pElement));
  const Ref<IRefreshable> lRefreshable = Supports<IRefreshable>(pElement);
  if (!lRefreshable)
    return;
  if (pRescan)
    if (Ref<ITopSizeList> lTopSizeList = GetTopSizeList())
      lTopSizeList->RemovePath(pElement->GetFullPath());
  lRefreshable->Refresh(pRescan);
  if (pRescan)
    ClearCompareCache();
  if (!HasState(rsCompared))
    return;
  Ref<IHierarchicalRoot> lCompareRoot;
  {
    TReadLockGuard lGuard(fSynchronizer);
    lCompareRoot = fCompareData.CompareRoot;
  }
  // The partner in a live comparison source follows.
  if (lCompareRoot && (lCompareRoot->GetState() & cLiveSourceMask) == cLiveSource)
    if (Ref<IRefreshable> lPartner = Supports<IRefreshable>(GetCompareElement(pElement)))
      lPartner->Refresh(pRescan);
}

void TCustomRoot::RefreshPath(const QString& pPath, TElementOperation pOperation,
                              THierarchicalObjectType pHierarchicalObjectType)
{
  if (pPath.isEmpty())
    throw EArgumentException(ResStr("TCustomRoot.RefreshPath() cannot be called with an empty path"));
  if (IsCancellationRequested() || HasState(rsInitializing | rsDisposed | rsPreviousState))
    return;
  if (IsMainThread()) {
    // Lookups and refreshes run on a worker; a root disposed before it runs does nothing.
    const Ref<TCustomRoot> lSelf(this);
    TAsyncProcedure::CreateAndQueue(
        [lSelf, pPath, pOperation, pHierarchicalObjectType] {
          lSelf->RefreshPath(pPath, pOperation, pHierarchicalObjectType);
        },
        Supports<ICancellationIndicator>(lSelf));
    return;
  }
  const Ref<IFolderData> lNode =
      Supports<IFolderData>(GetElementByPath(pPath, false, {pHierarchicalObjectType}, nullptr));
  if (!lNode) {
    TDebug::Log(QStringLiteral("TCustomRoot.RefreshPath(): FindFolder() for ") + GetPath() +
                QStringLiteral(" did not return a folder object for path ") + pPath);
    // The nearest ancestor the tree knows is read again; a path above the root or without
    // parent ends the search.
    const QString lParent = TPath::GetParentFolder(pPath);
    if (!lParent.isEmpty() && PathWithoutTrailingDelimiter(lParent) != PathWithoutTrailingDelimiter(pPath))
      RefreshPath(lParent, tvoChanged, htFolder);
    return;
  }
  const TFolderStates lState = lNode->GetFolderState();
  if (lState.Contains(fsRemoving))
    return;
  if (pOperation == tvoRemove) {
    if (!lState.Contains(fsIsRoot) && !lState.Contains(fsIsDummyForComparison)) {
      if (Ref<IDisposable> lDisposable = Supports<IDisposable>(lNode))
        lDisposable->Dispose(); // the node leaves its parent and takes its sizes along
      return;
    }
    // The followed folder itself is gone: it is no longer followed.
    ExcludeStates(rsAutoUpdate);
    return;
  }
  if (!HasState(rsScanFinished))
    return; // the running scan sees the change
  if (Ref<IRefreshable> lRefreshable = Supports<IRefreshable>(lNode))
    lRefreshable->Refresh(false);
}

// ---- change events -----------------------------------------------------------------------------

void TCustomRoot::PathChanged(TNotificationEvent pEvent, const QString& pPath, const QString& pNewPath)
{
  HandleChangeNotifierMessage(pEvent, pPath, pNewPath);
}

void TCustomRoot::HandleChangeNotifierMessage(TNotificationEvent pEvent, const QString& pPath, const QString& pNewPath)
{
  if (HasState(rsPreviousState | rsDisposed) || pPath.isEmpty())
    return;
  // The files the scan kept no longer show the folders as they are, unless the event only
  // tells that the drive's free space changed (any write anywhere on the drive, the
  // run's own reports too): that leaves every item as the scan saw it.
  if (pEvent != neDriveSpaceChange)
    fKeptFiles.Drop();
  const auto lRemoveFromTopSizeList = [this](const QString& pRemoved) {
    if (Ref<ITopSizeList> lTopSizeList = GetTopSizeList())
      lTopSizeList->RemovePath(pRemoved);
  };
  switch (pEvent) {
  case neFileCreate: {
    // The folder of the new file, a moment later on a worker.
    const qsizetype lLast = pPath.lastIndexOf(PathDelimiter());
    if (lLast <= 0)
      return;
    const QString lFolder = pPath.left(lLast);
    const Ref<TCustomRoot> lSelf(this);
    TDelayedProcedure::CreateAndQueue([lSelf, lFolder] { lSelf->RefreshPath(lFolder, tvoChanged, htFolder); },
                                      cFileCreateDelayMs, true, Supports<ICancellationIndicator>(lSelf));
    return;
  }
  case neFileChange: RefreshPath(pPath, tvoChanged, htFile); return;
  case neFileDelete:
    RefreshPath(pPath, tvoRemove, htFile);
    lRemoveFromTopSizeList(pPath);
    return;
  case neFolderCreate: RefreshPath(pPath, tvoAdd, htFolder); return;
  case neFolderDelete: RefreshPath(pPath, tvoRemove, htFolder); return;
  case neFolderUpdate:
    RefreshPath(pPath, tvoChanged, htFolder);
    if (Ref<IRefreshable> lTopSizeList = Supports<IRefreshable>(GetTopSizeList()))
      lTopSizeList->Refresh(true);
    return;
  case neFileRename:
  case neFolderRename: {
    if (pNewPath.isEmpty())
      return;
    const Ref<IStringEqualityComparer> lComparer = GetPathComparer();
    if (lComparer->Equals(pPath, pNewPath))
      return;
    if (lComparer->Equals(TPath::GetParentFolder(pPath), TPath::GetParentFolder(pNewPath))) {
      // Renamed in place: the node keeps its sizes and children.
      const Ref<IHierarchicalElement> lNode = GetElementByPath(pPath, false, {htFolder, htFile}, nullptr);
      if (lNode && lNode->GetParent()) {
        TDebug::Log(QStringLiteral("TCustomRoot.HandleChangeNotifierMessage(): Found renamed folder: ") +
                    lNode->GetFormattedString(Own(vt_DisplayPath)));
        if (Ref<IViewTypeSetter> lSetter = Supports<IViewTypeSetter>(lNode))
          lSetter->SetValue(Own(vt_Name), TPath::ExtractFileName(pNewPath));
      }
    } else {
      // Moved to another folder: the old node goes, the new place is read.
      RefreshPath(pPath, tvoRemove, htFolder);
      RefreshPath(pNewPath, tvoAdd, htFolder);
    }
    lRemoveFromTopSizeList(pPath);
    return;
  }
  case neDriveRemove:
  case neMediaRemove: {
    // The drive that holds the root's path (at it or above it, where the tree has no node
    // for it): the root's own target is gone.
    const QString lDrive = PathWithoutTrailingDelimiter(pPath);
    const QString lRootPath = PathWithoutTrailingDelimiter(GetPath());
    if (GetPathComparer()->Equals(lDrive, lRootPath) || TPath::IsSubPathOf(pPath, GetPath())) {
      SetState(GetState() & ~rsModifiable);
      return;
    }
    if (Ref<IHierarchicalElement> lNode = GetElementByPath(pPath, false, {htFolder}, nullptr))
      if (Ref<IHierarchicalRoot> lRoot = lNode->GetRoot())
        lRoot->SetState(lRoot->GetState() & ~rsModifiable);
    return;
  }
  default: return;
  }
}

void TCustomRoot::FollowChanges(bool pOn)
{
  Ref<IDisposable> lOld;
  {
    std::lock_guard lLock(fChangeFollowerLock);
    lOld = std::exchange(fChangeFollower, nullptr);
  }
  if (lOld)
    lOld->Dispose();
  fFollowsPartOfTree.store(false, std::memory_order_release);
  if (!pOn || HasState(rsDisposed))
    return;
  // The follower is disposed before the root ends (here, or in Dispose): the raw pointer
  // in its closures never outlives the root.
  TCustomRoot* const lRoot = this;
  Ref<IDisposable> lNew = Make<TRootChangeFollower>(
      this, GetPath(),
      [lRoot] {
        // Lost events: the whole tree is read again once the scan that knows it ended.
        if (lRoot->HasState(rsScanFinished) && !lRoot->HasState(rsScanning | rsDisposed))
          lRoot->RefreshElement(nullptr, true);
      },
      [lRoot] {
        lRoot->fFollowsPartOfTree.store(true, std::memory_order_release);
        TDebug::Log(QStringLiteral("TCustomRoot.FollowChanges(): ") + lRoot->GetPath() +
                    QStringLiteral(" is followed only in part; changes elsewhere are not seen."));
        lRoot->Notify(lRoot->GetRootFolder(), tvoChanged);
      });
  {
    // Another call may have started a follower meanwhile, or the root was disposed: one
    // follower at most, none on a disposed root.
    std::lock_guard lLock(fChangeFollowerLock);
    if (!fChangeFollower && !HasState(rsDisposed))
      std::swap(fChangeFollower, lNew);
  }
  if (lNew)
    lNew->Dispose();
}

// ---- exclusion ---------------------------------------------------------------------------------

void TCustomRoot::Exclude(const Ref<IHierarchicalObject>& pItem, bool pGlobally)
{
  const Ref<IExpression> lCondition = CreateExcludeExpression(pItem);
  if (!lCondition)
    return;
  const Ref<IExpression> lNegated = TExpressionHelper::Negate(lCondition);
  if (pGlobally) {
    Ref<IScanFilterSettings> lSettings;
    if (TQivGlobalContainer::TryResolve(lSettings) && lSettings)
      lSettings->SetScanFilter(TMultiExpression::Combine<TExpressionAnd>({lSettings->GetScanFilter(), lNegated}));
  }
  // A new expression replaces the old one: a scan that reads the filter meanwhile keeps
  // the one it has.
  SetExpression(TMultiExpression::Combine<TExpressionAnd>({GetExpression(), lNegated}));
  fExcludedObjects.fetch_add(1, std::memory_order_acq_rel);
  const Ref<IInterface> lKeep(pItem);
  TProcedureWorkItemWithRef::CreateAndQueue(
      [lKeep] {
        if (Ref<IDisposable> lDisposable = Supports<IDisposable>(lKeep))
          lDisposable->Dispose();
      },
      lKeep);
  Notify(pItem, tvoRemove);
}
