/*
 * Collects the details rows by asking the folder for one filtered enumeration per object type and
 * appending the accepted elements to a single list. ComputeViewModel passes that list to
 * AddChildren twice, and the order of the two calls is what puts folders before files. Overlay
 * images and the export count are answered apart from the rows.
 */
#include "presenters/viewmodels/Qiv.ViewModels.Details.h"

#include "core/containers/Qiv.Generics.Enumerators.h"
#include "model/Qiv.ModelSettings.h"

Ref<IViewModelRows> TDetailsViewModelProvider::ComputeViewModel(const Ref<IHierarchicalElement>& pObject)
{
  QList<Ref<IMetaDataFormatter>> lRows;
  if (pObject) {
    AddChildren(pObject, htFolder, lRows);
    AddChildren(pObject, htFile, lRows);
  }
  return Make<TDeletionSafeEnumerator<Ref<IMetaDataFormatter>>>(std::move(lRows));
}

void TDetailsViewModelProvider::AddChildren(const Ref<IHierarchicalElement>& pFolder,
                                            THierarchicalObjectType pObjectType, QList<Ref<IMetaDataFormatter>>& pList)
{
  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  TRecursionLevel lLevel;
  // The level is copied out of the shared settings snapshot before its type filter is replaced, so
  // the snapshot stays as it was. Without the replacement both calls could return the same
  // elements and rows would appear twice.
  if (lSettings->HideSmallFolders && lSettings->FinalExpandLevel) {
    lLevel = *lSettings->FinalExpandLevel;
    lLevel.HierarchicalObjectTypes = THierarchicalObjectTypes{pObjectType};
  } else {
    // Exactly one level below the folder.
    const double lChildLevel = static_cast<double>(pFolder->GetPlainValue(Own(vt_DirLevel))) + 1;
    // A folder whose vt_DirLevel is 3 asks for elements at level 4.
    lLevel =
        TRecursionLevel::Create(Own(vt_DirLevel), lChildLevel, false, THierarchicalObjectTypes{pObjectType}, nullptr);
  }
  const Ref<IFuture<Ref<IHierarchicalElementEnumerator>>> lFuture = pFolder->GetEnumeratorFiltered(lLevel);
  if (!lFuture)
    return;
  Ref<IHierarchicalElementEnumerator> lElements;
  // Each call decides for its own type: if only the files are ready, the list holds files without
  // folders until a later update.
  if (IsMainThread()) {
    // A list never waits: what is not computed yet comes with a later update.
    if (lFuture->TryGetValue(0, lElements) != TTaskStatus::Completed)
      return;
  } else {
    lElements = lFuture->GetValue();
  }
  if (!lElements)
    return;
  while (lElements->MoveNext()) {
    const Ref<IHierarchicalElement> lElement = lElements->GetCurrent();
    if (!lElement)
      continue;
    const Ref<IHierarchicalRoot> lRoot = lElement->GetRoot();
    if (!lRoot)
      continue;
    // A placeholder is kept only if both conditions hold.
    if (lElement->GetFolderState().Contains(fsIsDummyForComparison) &&
        !((lRoot->GetState() & rsCompared) != 0 && lSettings->ShowSizeChangesIfCompared))
      continue;
    pList.append(lElement);
  }
}

void TDetailsViewModelProvider::GetImageIndex(const Ref<IMetaDataFormatter>& pObject, TImageKind pKind, int pImageSize,
                                              TImageIndex& pImageIndex, Ref<IInterface>& pImages)
{
  if (pKind == ikOverlay)
    if (const Ref<IHierarchicalElement> lElement = Supports<IHierarchicalElement>(pObject))
      if (lElement->GetFolderState().Contains(fsIsDummyForComparison)) {
        pImageIndex = ComparisonPlaceholderOverlay;
        return;
      }
  TBaseViewModelProvider::GetImageIndex(pObject, pKind, pImageSize, pImageIndex, pImages);
}

int64_t TDetailsViewModelProvider::GetExportItemCount(const Ref<IHierarchicalElement>& pObject,
                                                      const TRecursionLevel& pRecursionLevel, bool& pIncludesSubItems)
{
  (void)pRecursionLevel;
  pIncludesSubItems = false;
  // This is a value of the folder, not a count of the rows, so the two can differ while small
  // folders are hidden.
  return pObject ? pObject->GetPlainValue(ChildCountColumn) : 0;
}

Ref<IViewModelProvider<IHierarchicalElement>> TDetailsViewModelProvider::Clone()
{
  return Make<TDetailsViewModelProvider>(GetTitle(ms_UnSpecified));
}
