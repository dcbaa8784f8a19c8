// A view model's order as a comparer, for code that sorts a collection by itself (the
// exporters sort the children of a folder with it before they write them): the view
// model's ascending comparison turned by its sort direction. With direction 0 every pair
// compares equal.
//
// Called on the thread that sorts; the view model is read, never changed.
#pragma once

#include "model/Qiv.VizoZorerEvorizizuz.ViewModel.Interfaces.h"

template <class T>
class TViewModelComparer : public TInterfacedObject, public virtual IComparer<Ref<T>>
{
public:
  // pRootElement is handed to the view model as the current object.
  TViewModelComparer(const Ref<IViewModelProvider<T>>& pViewModelProvider, const Ref<T>& pRootElement)
      : fViewModelProvider(pViewModelProvider)
      , fRootElement(pRootElement)
  {
  }

  int Compare(const Ref<T>& Left, const Ref<T>& Right) override
  {
    return fViewModelProvider->Compare(Left, Right, fRootElement) *
           static_cast<int>(fViewModelProvider->GetSortDirection());
  }

private:
  Ref<IViewModelProvider<T>> fViewModelProvider;
  Ref<T> fRootElement;
};
