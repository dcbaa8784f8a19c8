/*
 * Turns the drag events of a window into copy or move operations on files. TDragManager::DragOver
 * picks a target, enters it and keeps it in fShellDropItem together with the element it was picked
 * for and the last accepted effect and key state. DragDrop works from that state alone, so a drop
 * without a target from an earlier DragOver ends at once with 0. TElementDropTarget caches the
 * dragged files in DragEnter for the DragOver calls that follow, while its Drop reads them from
 * the data object again.
 */
#include "presenters/framework/Qiv.VizoZorerEvorizizuz.DragManager.h"

#include "core/composition/Qiv.ServiceLocator.h"
#include "core/logging/Qiv.Utils.Debug.h"
#include "fileops/Qiv.FileOperations.Dialogs.h"
#include "fileops/Qiv.FileOperations.h"
#include "model/Korvalin.Scan.Interfaces.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.RootOperations.Interfaces.h"
#include "platform/Platform.FileSystem.h"
#include "presenters/directorytree/Qiv.VizoZorerEvorizizuz.Presenter.DirectoryTree.h"
#include "presenters/framework/Qiv.VizoZorerEvorizizuz.Presenter.h"

// ---- TElementDropTarget -------------------------------------------------------------------

TElementDropTarget::TElementDropTarget(const Ref<IHierarchicalObject>& pFolder, TOnOperationFinishedEvent pOnFinished)
    : fFolder(pFolder)
    , fOnFinished(std::move(pOnFinished))
{
}

// Ctrl is tested first, so Ctrl and Shift together copy, and Ctrl also overrides the cut mark.
int TElementDropTarget::ChooseEffect(int pKeyState, int pAllowed, bool pCut) noexcept
{
  int lWanted = DROPEFFECT_COPY;
  if ((pKeyState & MK_CONTROL) != 0)
    lWanted = DROPEFFECT_COPY;
  else if ((pKeyState & MK_SHIFT) != 0 || pCut)
    lWanted = DROPEFFECT_MOVE;
  if ((pAllowed & lWanted) != 0)
    return lWanted;
  // Shift with only DROPEFFECT_COPY allowed wants a move, fails the test above and ends here as a
  // copy.
  for (const int lEffect : {DROPEFFECT_COPY, DROPEFFECT_MOVE})
    if ((pAllowed & lEffect) != 0)
      return lEffect;
  return DROPEFFECT_NONE;
}

bool TElementDropTarget::CanTake(const TDragData::TDroppedFiles& pFiles, const QString& pFolderPath)
{
  if (pFiles.Foreign || pFiles.Paths.isEmpty() || !TQivDropFiles::IsFileSystemPath(pFolderPath))
    return false;
  // Both sides get a closing slash so that the prefix test compares whole names: "/a/bc/" does not
  // start with "/a/b/", though "/a/bc" starts with "/a/b".
  const QString lFolder = pFolderPath.endsWith(QLatin1Char('/')) ? pFolderPath : pFolderPath + QLatin1Char('/');
  for (const QString& lPath : pFiles.Paths) {
    const QString lSource = lPath.endsWith(QLatin1Char('/')) ? lPath : lPath + QLatin1Char('/');
    if (lFolder.startsWith(lSource)) // the folder itself or one below the source
      return false;
    // The path cut after its last slash is its parent: "/a/b/c.txt" gives "/a/b/" and is refused
    // for the folder "/a/b". One such path refuses the whole set.
    if (lPath.left(lPath.lastIndexOf(QLatin1Char('/')) + 1) == lFolder) // already there
      return false;
  }
  return true;
}

TDragData::TDroppedFiles TElementDropTarget::FilesOf(const Ref<IDataObject>& pDataObject)
{
  if (const auto* lMime = dynamic_cast<const TMimeDataObject*>(pDataObject.get()))
    return lMime->Files();
  // A plain list of names carries no cut mark, so Cut keeps its default here.
  TDragData::TDroppedFiles lFiles;
  if (const Ref<IFileNamesDataObject> lNames = Supports<IFileNamesDataObject>(pDataObject))
    for (const QString& lName : lNames->GetFileNames()) {
      // A name that is no file-system path is not just skipped: Foreign makes CanTake refuse all
      // the files.
      if (TQivDropFiles::IsFileSystemPath(lName))
        lFiles.Paths.append(lName);
      else
        lFiles.Foreign = true;
    }
  return lFiles;
}

bool TElementDropTarget::DragEnter(const Ref<IDataObject>& pDataObject, int pKeyState, const QPoint& pPoint,
                                   int& pEffect)
{
  fFiles = FilesOf(pDataObject);
  fAcceptable = fFolder && CanTake(fFiles, fFolder->GetFullPath());
  if (!fAcceptable) {
    pEffect = DROPEFFECT_NONE;
    return false;
  }
  // pEffect still holds the allowed effects here; DragOver replaces them with the chosen one.
  return DragOver(pKeyState, pPoint, pEffect);
}

bool TElementDropTarget::DragOver(int pKeyState, const QPoint& pPoint, int& pEffect)
{
  (void)pPoint;
  // pEffect is read as the allowed effects and overwritten with a single one, so a caller has to
  // restore the full set before each further call.
  pEffect = fAcceptable ? ChooseEffect(pKeyState, pEffect, fFiles.Cut) : DROPEFFECT_NONE;
  return pEffect != DROPEFFECT_NONE;
}

bool TElementDropTarget::DragLeave()
{
  fFiles = {};
  fAcceptable = false;
  return true;
}

bool TElementDropTarget::Drop(const Ref<IDataObject>& pDataObject, int pKeyState, const QPoint& pPoint, int& pEffect)
{
  (void)pPoint;
  const TDragData::TDroppedFiles lFiles = FilesOf(pDataObject);
  const QString lFolder = fFolder ? fFolder->GetFullPath() : QString();
  Ref<IFileOperationEngine> lEngine;
  // The choice is limited to what pEffect brings: if that is only DROPEFFECT_MOVE, pressing Ctrl
  // at the last moment still moves.
  const int lEffect = ChooseEffect(pKeyState, pEffect, lFiles.Cut);
  if (!CanTake(lFiles, lFolder) || lEffect == DROPEFFECT_NONE || !TQivGlobalContainer::TryResolve(lEngine)) {
    pEffect = DROPEFFECT_NONE;
    return false;
  }
  const Ref<IHierarchicalRoot> lRoot = fFolder->GetRoot();
  THierarchicalObjects lSources;
  for (const QString& lPath : lFiles.Paths)
    lSources.append(
        TFileOperation::CreateObjectForPath(lPath, lRoot, PathExists(lPath, TItemKind::Folder, TFollowLinks::No)));
  const TFileOperationType lType = lEffect == DROPEFFECT_MOVE ? MoveOperation : CopyOperation;
  // The answer true means that the engine was given the work, not that the files have arrived; the
  // end is reported through fOnFinished.
  lEngine->Execute(lSources, TFileOperationOptions::Create(lFolder, lType, {}, KeepExisting, -1), fOnFinished);
  pEffect = lEffect;
  return true;
}

// ---- TDragManager ---------------------------------------------------------------------------

TDragManager::TDragManager(TRefreshableQuery pOnGetDefaultRefreshable)
    : fOnGetDefaultRefreshable(std::move(pOnGetDefaultRefreshable))
{
}

void TDragManager::SetDraggedItems(const QList<Ref<IInterface>>& pItems)
{
  fDraggedItems = pItems;
}

void TDragManager::DragLeave()
{
  // The field is emptied before the call, so the target is left once, however often this runs.
  if (const Ref<IDropTarget> lTarget = std::exchange(fShellDropItem, nullptr))
    lTarget->DragLeave();
}

void TDragManager::ForgetDrag()
{
  fDropItem = nullptr;
  fDraggedItems.clear();
}

void TDragManager::ValidateDraggedItems()
{
  for (const Ref<IInterface>& lItem : fDraggedItems)
    if (Supports<IHierarchicalObject>(lItem) && IsBeingRemoved(lItem)) {
      // Clearing the list ends the loop's iteration over it, so the return must follow directly.
      fDraggedItems.clear();
      return;
    }
}

Ref<IDropTarget> TDragManager::GetDropTarget(const Ref<IHierarchicalObject>& pElement)
{
  if (!pElement || !pElement->IsFolder() || IsBeingRemoved(Ref<IInterface>(pElement.get())))
    return nullptr;
  const Ref<IHierarchicalRoot> lRoot = pElement->GetRoot();
  if (!lRoot || !Supports<IRootOperations>(lRoot) || !TFileOperation::IsFileSystemRoot(lRoot))
    return nullptr;
  return Make<TElementDropTarget>(pElement, fOnDropFinished);
}

bool TDragManager::DragOver(const Ref<IDataObject>& pDataObject, const Ref<IBackgroundDroppable>& pBackground,
                            const Ref<IInterface>& pDropItem, int pKeyState, QPoint& pPoint, int& pEffect)
{
  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  // The background of the directory tree takes drops even when AllowDragDrop is off; DragDrop
  // makes the same exception.
  const bool lTreeBackground = !pDropItem && Supports<IDirectoryTreePresenter>(pBackground);
  if (!lTreeBackground && !lSettings->AllowDragDrop) {
    DragLeave();
    return false;
  }
  ValidateDraggedItems();
  for (const Ref<IInterface>& lItem : fDraggedItems)
    if (pDropItem && lItem.get() == pDropItem.get()) {
      DragLeave();
      return false;
    }
  // Over the background the old target is always left, so the branch below enters the background's
  // target anew on every event.
  if (!pDropItem) {
    DragLeave();
    if (!pBackground)
      return false;
  }
  bool lAccepted = false;
  // While the cursor stays on one element, its target is asked again without a new DragEnter, even
  // if that target refused before.
  if (pDropItem && pDropItem.get() == fDropItem.get() && fShellDropItem) {
    lAccepted = fShellDropItem->DragOver(pKeyState, pPoint, pEffect) && pEffect != DROPEFFECT_NONE;
  } else {
    fDropItem = pDropItem;
    DragLeave();
    Ref<IDropTarget> lTarget;
    const Ref<IHierarchicalObject> lObject = Supports<IHierarchicalObject>(fDropItem);
    if (lObject && !IsBeingRemoved(fDropItem))
      lTarget = GetDropTarget(lObject);
    // An element without a target of its own, such as a file, passes the drag on to the view's
    // background.
    if (!lTarget && pBackground)
      lTarget = pBackground->GetBackgroundDropTarget();
    if (!lTarget) {
      pEffect = DROPEFFECT_NONE;
      return false;
    }
    fShellDropItem = lTarget;
    // DragEnter narrows pEffect to one effect. With copy and move allowed it may leave only copy,
    // and DragOver could then no longer choose a move, so the full set is put back.
    const int lAllowed = pEffect;
    lAccepted = lTarget->DragEnter(pDataObject, pKeyState, pPoint, pEffect);
    if (lAccepted) {
      pEffect = lAllowed;
      lAccepted = lTarget->DragOver(pKeyState, pPoint, pEffect) && pEffect != DROPEFFECT_NONE;
    }
  }
  // A key state of 0 does not overwrite the kept one, so DragDrop can still tell which button was
  // held after it is released.
  if (lAccepted) {
    fLastAcceptedEffect = pEffect;
    if (pKeyState != 0)
      fLastShiftState = pKeyState;
  } else {
    // With no effect kept, TElementDropTarget::Drop finds nothing allowed and refuses a drop that
    // follows a refused DragOver.
    fLastAcceptedEffect = 0;
    fLastShiftState = 0;
  }
  return lAccepted;
}

bool TDragManager::ConfirmDropOfDraggedItems()
{
  THierarchicalObjects lObjects;
  for (const Ref<IInterface>& lItem : fDraggedItems)
    if (const Ref<IHierarchicalObject> lObject = Supports<IHierarchicalObject>(lItem))
      lObjects.append(lObject);
  // A move takes the items from their old place, so the warning is asked for as if they were
  // deleted.
  return TFileOperationDialogs::WarnForSystemFolders(lObjects, DeleteOperation);
}

int TDragManager::DragDrop(const Ref<IDataObject>& pDataObject, const Ref<IBackgroundDroppable>& pBackground,
                           QPoint& pPoint, int pKeyState)
{
  if (!fShellDropItem) {
    ForgetDrag();
    return 0;
  }
  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  // The pointers match only when the background hands out the same target object that DragOver
  // kept.
  const bool lTreeBackground = Supports<IDirectoryTreePresenter>(pBackground) &&
                               pBackground->GetBackgroundDropTarget().get() == fShellDropItem.get();
  if (!lTreeBackground && (lSettings->RestrictedMode || !lSettings->AllowDragDrop)) {
    ForgetDrag();
    return 0;
  }
  // From here the manager's own DragLeave no longer reaches the target, so every path below has to
  // leave it itself.
  const Ref<IDropTarget> lTarget = std::exchange(fShellDropItem, nullptr);
  int lEffect = fLastAcceptedEffect;
  // A drag with the right button opens the choice again for Drop. The added move bit also brings
  // up the question below, even if Drop then settles on a copy.
  if ((fLastShiftState & MK_RBUTTON) != 0)
    lEffect |= DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
  if ((lEffect & DROPEFFECT_MOVE) != 0 && !ConfirmDropOfDraggedItems()) {
    lTarget->DragLeave();
    ForgetDrag();
    return 0;
  }
  // Drop narrows lEffect to the effect it carried out, which is the value returned at the end.
  if (!lTarget->Drop(pDataObject, pKeyState, pPoint, lEffect)) {
    lTarget->DragLeave();
    ForgetDrag();
    return 0;
  }
  if (Supports<IRefreshable>(fDropItem)) {
    RefreshAfterDrop(fDropItem);
    if (const Ref<IHierarchicalObject> lObject = Supports<IHierarchicalObject>(fDropItem))
      TDebugLog::LogMessage(ClassName() + QStringLiteral("PerformDragDrop(): Drop on ") + lObject->GetFullPath());
  } else if (pBackground) {
    RefreshAfterDrop(Supports<IRefreshable>(pBackground->GetBackgroundDropTarget()));
  } else {
    RefreshAfterDrop(nullptr);
  }
  lTarget->DragLeave();
  // This has to come last, because RefreshAfterDrop still needs the drop item and the dragged
  // items.
  ForgetDrag();
  return lEffect;
}

void TDragManager::RefreshAfterDrop(const Ref<IInterface>& pRefreshable)
{
  Ref<IRefreshable> lDropSide = Supports<IRefreshable>(pRefreshable);
  if (!lDropSide && fOnGetDefaultRefreshable)
    lDropSide = Supports<IRefreshable>(fOnGetDefaultRefreshable());
  if (lDropSide)
    lDropSide->Refresh(false);
  // The list is checked again, since items may have begun to be removed since the last DragOver.
  ValidateDraggedItems();
  for (const Ref<IInterface>& lItem : fDraggedItems) {
    const Ref<IHierarchicalElement> lElement = Supports<IHierarchicalElement>(lItem);
    const Ref<IHierarchicalRoot> lRoot = lElement ? lElement->GetRoot() : nullptr;
    // Items that are no elements have no root here and are skipped along with those whose root
    // updates itself.
    if (!lRoot || (lRoot->GetState() & rsAutoUpdate) != 0)
      continue;
    if (const Ref<IRefreshable> lRefreshable = Supports<IRefreshable>(lItem))
      lRefreshable->Refresh(true);
  }
}
