/*
 * Gathers failed items into a list and sets up the presenter that shows them with their path and
 * error, sorted by path. Either Collect overload supplies the list, from a scan's error provider
 * or from a plain array, and CreatePresenter takes it together with optional columns. Each call
 * builds new objects, so two error lists do not share a list or a presenter.
 */
#include "windows/fileops/Qiv.UI.ScanErrorList.Core.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/containers/Qiv.Generics.Lists.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.h"
#include "presenters/viewmodels/Qiv.ViewModels.ResultList.h"

namespace {

// The list's own presenter: its id is no view of the main window's catalogue, so it names
// itself.
class TErrorListPresenter : public TQivResultListPresenter<IHierarchicalObject>
{
public:
  using TQivResultListPresenter<IHierarchicalObject>::TQivResultListPresenter;
  QString GetTitle(TMarkState) override { return ResStr("Errors"); }
  QString GetTitle() override { return GetTitle(ms_UnSpecified); }
};

} // namespace

// Copies the errors present at the time of the call; later ones need another call. A null
// provider, or one without an enumeration, gives an empty list and not null, so the result can go
// straight to CreatePresenter.
Ref<ISimpleList<Ref<IHierarchicalObject>>> TScanErrorListCore::Collect(const Ref<IScanErrorProvider>& pErrors)
{
  const Ref<IConcurrentList<Ref<IHierarchicalObject>>> lList =
      TObservableConcurrentList<Ref<IHierarchicalObject>>::CreateList();
  if (pErrors)
    if (const Ref<IEnumerable<Ref<IHierarchicalObject>>> lItems = pErrors->GetErrors())
      for (const Ref<IEnumerator<Ref<IHierarchicalObject>>> lEach = lItems->GetEnumerator(); lEach->MoveNext();)
        lList->Add(lEach->GetCurrent());
  return Ref<ISimpleList<Ref<IHierarchicalObject>>>(lList);
}

// Null entries are left out, so the list can be shorter than the array: three entries with one
// null give two.
Ref<ISimpleList<Ref<IHierarchicalObject>>> TScanErrorListCore::Collect(const THierarchicalObjects& pItems)
{
  const Ref<IConcurrentList<Ref<IHierarchicalObject>>> lList =
      TObservableConcurrentList<Ref<IHierarchicalObject>>::CreateList();
  for (const Ref<IHierarchicalObject>& lItem : pItems)
    if (lItem)
      lList->Add(lItem);
  return Ref<ISimpleList<Ref<IHierarchicalObject>>>(lList);
}

QString TScanErrorListCore::ScanMessage()
{
  return ResStr("Errors detected within the last scan.");
}

Ref<IViewTypeColumns> TScanErrorListCore::ErrorColumns()
{
  const Ref<TViewTypeListColumns> lColumns =
      Make<TViewTypeListColumns>(TMetaDataArray{Own(vt_DisplayPath), Own(vt_Error)});
  lColumns->Initialize(true);
  return Ref<IViewTypeColumns>(lColumns);
}

Ref<TQivResultListPresenter<IHierarchicalObject>>
TScanErrorListCore::CreatePresenter(const Ref<ISimpleList<Ref<IHierarchicalObject>>>& pList,
                                    const Ref<IViewTypeColumns>& pColumns)
{
  // Without pColumns the path and error columns of ErrorColumns are used.
  const Ref<TQivResultListPresenter<IHierarchicalObject>> lPresenter =
      Make<TErrorListPresenter>(nullptr, nullptr,
                                Ref<IViewModelProvider<IHierarchicalObject>>(
                                    Make<TResultListViewModelProvider<IHierarchicalObject>>(nullptr, QString())),
                                cPresenterID, pColumns ? pColumns : ErrorColumns());
  // Set before the list is handed over and sorted, so that the first sort already runs without the
  // delay.
  lPresenter->SetNoSortDelay(true);
  lPresenter->Update(Ref<IHierarchicalObject>(), ualConfigChanged);
  lPresenter->SetResultList(pList);
  lPresenter->SortBy(Own(vt_DisplayPath));
  return lPresenter;
}
