// The chart presenters that the main window creates, one class per chart view. The two
// pies of a folder's distributions (ExtensionsPieChart, UsersPieChart) are instances of one
// class that differ only by their presenter id; the folder pie and bars add nothing to
// their general classes.
#pragma once

#include "charts/Qiv.Presenter.Charts.Folders.h"
#include "charts/Qiv.Presenter.Charts.SizeArrays.h"

class TKRVSizeArrayPieChartPresenter : public TSizeArrayPieBaseChartPresenter
{
public:
  using TSizeArrayPieBaseChartPresenter::TSizeArrayPieBaseChartPresenter;

  // Tells statistics that are switched off apart from statistics that are switched on but
  // missing from the shown scan (made before they were switched on).
  QString GetNoDataMessage() override;
};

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
