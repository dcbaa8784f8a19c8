// The view models of result lists (flat lists of found items, such as the lists of the
// search window): rows = the items of one result list, in list order, taken as a snapshot
// at every ComputeViewModel, so the search may add and remove items meanwhile. The list
// is shared with the list presenter and the search, never copied.
//
// No lock of its own: the result list is thread-safe, and the title and sort state follow
// the rules of TBaseViewModelProvider.
#pragma once

#include "presenters/viewmodels/Qiv.ViewModels.Base.h"

template <class T>
class TResultListViewModelProvider : public TBaseViewModelProvider<T>
{
public:
  TResultListViewModelProvider(const Ref<ISimpleList<Ref<T>>>& pResultList, const QString& pTitle);

  // The current object is ignored.
  Ref<IViewModelRows> ComputeViewModel(const Ref<T>& pObject) override;
  // The number of items in the list; pIncludesSubItems false.
  int64_t GetExportItemCount(const Ref<T>& pObject, const TRecursionLevel& pRecursionLevel,
                             bool& pIncludesSubItems) override;
  // Always a plain result-list view model over the same list, titled with this one's
  // plain title (a clone carries nothing a descendant adds).
  Ref<IViewModelProvider<T>> Clone() override;

  Ref<ISimpleList<Ref<T>>> GetResultList() const { return fResultList; }

protected:
  Ref<ISimpleList<Ref<T>>> fResultList;
};

extern template class TResultListViewModelProvider<IHierarchicalObject>;
