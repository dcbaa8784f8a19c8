/*
 * Serves a shared result list as rows: ComputeViewModel copies the references into a new list,
 * while the export count asks the result list directly. The two are separate reads, so a running
 * search can make them differ.
 */
#include "presenters/viewmodels/Qiv.ViewModels.ResultList.h"

#include "core/containers/Qiv.Generics.Enumerators.h"

template <class T>
TResultListViewModelProvider<T>::TResultListViewModelProvider(const Ref<ISimpleList<Ref<T>>>& pResultList,
                                                              const QString& pTitle)
    : TBaseViewModelProvider<T>(pTitle)
    , fResultList(pResultList)
{
}

template <class T>
Ref<IViewModelRows> TResultListViewModelProvider<T>::ComputeViewModel(const Ref<T>& pObject)
{
  (void)pObject;
  QList<Ref<IMetaDataFormatter>> lRows;
  // The list's own enumerator walks a snapshot taken under the list's lock.
  Ref<IEnumerator<Ref<T>>> lItems = fResultList ? fResultList->GetEnumerator() : nullptr;
  // Null entries are skipped, and a missing list gives an empty enumerator rather than nil.
  while (lItems && lItems->MoveNext())
    if (Ref<T> lItem = lItems->GetCurrent())
      lRows.append(Ref<IMetaDataFormatter>(std::move(lItem)));
  return Make<TDeletionSafeEnumerator<Ref<IMetaDataFormatter>>>(std::move(lRows));
}

template <class T>
int64_t TResultListViewModelProvider<T>::GetExportItemCount(const Ref<T>& pObject,
                                                            const TRecursionLevel& pRecursionLevel,
                                                            bool& pIncludesSubItems)
{
  (void)pObject;
  (void)pRecursionLevel;
  pIncludesSubItems = false;
  return fResultList ? fResultList->GetCount() : 0;
}

template <class T>
Ref<IViewModelProvider<T>> TResultListViewModelProvider<T>::Clone()
{
  // GetTitle is virtual, so a descendant's override supplies the clone's title.
  return Make<TResultListViewModelProvider<T>>(fResultList, this->GetTitle(ms_UnSpecified));
}

// The header declares this instantiation extern, so it must be defined here; another T would need
// its own line.
template class TResultListViewModelProvider<IHierarchicalObject>;
