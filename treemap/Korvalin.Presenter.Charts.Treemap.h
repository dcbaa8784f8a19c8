// The treemap presenters of the product: the extensions map (presenter id ExtensionsMap)
// and the users map (UsersMap) that the main window creates. The folder treemap of the
// product is TKorvalinTreeMapChartPresenter (Qiv.Presenter.Charts.Treemap). Neither adds
// anything to its general class; they exist so that the main window names one class per
// view.
#pragma once

#include "treemap/Qiv.Presenter.Charts.Treemap.SizeArrays.h"

class TKorvalinExtensionsTreeMapChartPresenter : public TExtensionSizeArrayMapPresenter
{
public:
  using TExtensionSizeArrayMapPresenter::TExtensionSizeArrayMapPresenter;
};

class TKorvalinUsersTreeMapChartPresenter : public TUserSizeArrayMapPresenter
{
public:
  using TUserSizeArrayMapPresenter::TUserSizeArrayMapPresenter;
};
