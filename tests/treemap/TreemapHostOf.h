// The treemap control and the views of a treemap presenter as the widgets they are: the
// presenters see them only through their contracts, the window tests click and read them.
#pragma once

#include "gui/treemap/Qiv.UI.Treemap.Views.h"

// The control of pPresenter (a pointer or a Ref to a treemap presenter), made on first use.
template <class TPresenterPointer>
TTreemapChart* TreemapHostOf(const TPresenterPointer& pPresenter)
{
  return dynamic_cast<TTreemapChart*>(pPresenter->GetChart());
}

// The views of pPresenter.
template <class TPresenterPointer>
TTreemapViews* TreemapViewsOf(const TPresenterPointer& pPresenter)
{
  return dynamic_cast<TTreemapViews*>(pPresenter->GetViews().get());
}
