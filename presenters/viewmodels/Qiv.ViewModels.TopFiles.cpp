/*
 * Turns the list of largest files that a scan keeps into rows for a view and into a count for
 * export. Both requests use the same lookup, which asks the object itself first and its root
 * second, so they refer to the same list. The rows are built from an array taken at the call while
 * the count is read from the list directly, so the two can differ while a scan is still adding
 * files.
 */
#include "presenters/viewmodels/Qiv.ViewModels.TopFiles.h"

#include "core/containers/Qiv.Generics.Enumerators.h"
#include "model/Korvalin.Scan.Interfaces.h"

namespace {

// The list behind an object that is a top-size list, or that keeps one (a scan root).
Ref<IConcurrentList<Ref<IHierarchicalObject>>> ListOf(const Ref<IInterface>& pSource)
{
  if (!pSource)
    return nullptr;
  Ref<IInterface> lList = Supports<ITopSizeList>(pSource);
  if (!lList)
    if (const Ref<IScanConfiguration> lConfiguration = Supports<IScanConfiguration>(pSource))
      lList = lConfiguration->GetTopSizeList();
  return Supports<IConcurrentList<Ref<IHierarchicalObject>>>(lList);
}

} // namespace

Ref<IConcurrentList<Ref<IHierarchicalObject>>>
TTopFilesViewModelProvider::TopSizeListOf(const Ref<IHierarchicalElement>& pObject)
{
  if (!pObject)
    return nullptr;
  if (Ref<IConcurrentList<Ref<IHierarchicalObject>>> lOwn = ListOf(pObject))
    return lOwn;
  return ListOf(pObject->GetRoot());
}

Ref<IViewModelRows> TTopFilesViewModelProvider::ComputeViewModel(const Ref<IHierarchicalElement>& pObject)
{
  const Ref<IConcurrentList<Ref<IHierarchicalObject>>> lList = TopSizeListOf(pObject);
  // An object without a list yields an empty enumerator rather than nil, so a caller can walk the
  // result without a check.
  if (!lList)
    return Make<TEmptyEnumerator<Ref<IMetaDataFormatter>>>();
  QList<Ref<IMetaDataFormatter>> lRows;
  // The loop runs over the array from ToArray, so a list that changes meanwhile does not disturb
  // it.
  for (const Ref<IHierarchicalObject>& lFile : lList->ToArray())
    lRows.append(lFile);
  return Make<TDeletionSafeEnumerator<Ref<IMetaDataFormatter>>>(std::move(lRows));
}

int64_t TTopFilesViewModelProvider::GetExportItemCount(const Ref<IHierarchicalElement>& pObject,
                                                       const TRecursionLevel& pRecursionLevel, bool& pIncludesSubItems)
{
  (void)pRecursionLevel;
  pIncludesSubItems = false;
  const Ref<IConcurrentList<Ref<IHierarchicalObject>>> lList = TopSizeListOf(pObject);
  return lList ? lList->GetCount() : 0;
}

Ref<IViewModelProvider<IHierarchicalElement>> TTopFilesViewModelProvider::Clone()
{
  return Make<TTopFilesViewModelProvider>(GetTitle(ms_UnSpecified));
}
