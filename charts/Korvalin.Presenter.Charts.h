// The chart presenters that the main window creates, one class per chart view: the folder
// treemap's (Treemap), which adds its context menu, and, included here for the window, those
// of the other charts (Korvalin.Presenter.Charts.AgeOfFiles, .Folders and .SizeArrays). None
// links a widget library.
#pragma once

#include "charts/Korvalin.Presenter.Charts.AgeOfFiles.h"
#include "charts/Korvalin.Presenter.Charts.Folders.h"
#include "charts/Korvalin.Presenter.Charts.SizeArrays.h"
#include "treemap/Qiv.Presenter.Charts.Treemap.h"

class TKRVTreeMapChartPresenter : public TKorvalinTreeMapChartPresenter
{
public:
  using TKorvalinTreeMapChartPresenter::TKorvalinTreeMapChartPresenter;

  // The views' menu of the map opens at the pointer over a cell, and anywhere while nothing
  // is shown; true when it opened (or the pointer is over a cell).
  bool ChartContextPopup(QPoint pPoint) override;
};
