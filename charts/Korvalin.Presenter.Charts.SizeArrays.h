// The pies of a folder's distributions that the main window creates (ExtensionsPieChart,
// UsersPieChart): instances of one class that differ only by their presenter id. No widget
// library is linked.
#pragma once

#include "charts/Qiv.Presenter.Charts.SizeArrays.h"

class TKRVSizeArrayPieChartPresenter : public TSizeArrayPieBaseChartPresenter
{
public:
  using TSizeArrayPieBaseChartPresenter::TSizeArrayPieBaseChartPresenter;

  // Tells statistics that are switched off apart from statistics that are switched on but
  // missing from the shown scan (made before they were switched on).
  QString GetNoDataMessage() override;
};
