// The folder pie (PieChart) and bars (BarChart) that the main window creates; they add nothing
// to their general classes. No widget library is linked.
#pragma once

#include "charts/Qiv.Presenter.Charts.Folders.h"

class TKRVFoldersPieChartPresenter : public TQivFoldersPieChartBasePresenter
{
public:
  using TQivFoldersPieChartBasePresenter::TQivFoldersPieChartBasePresenter;
};

class TKRVFoldersBarChartPresenter : public TQivFoldersBarChartBasePresenter
{
public:
  using TQivFoldersBarChartBasePresenter::TQivFoldersBarChartBasePresenter;
};
