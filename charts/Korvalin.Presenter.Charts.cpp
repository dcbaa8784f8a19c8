/*
 * Opens the treemap's popup menu over a cell, or anywhere while no folder is shown.
 */
#include "charts/Korvalin.Presenter.Charts.h"

bool TKRVTreeMapChartPresenter::ChartContextPopup(QPoint pPoint)
{
  const bool lOverCell = TKorvalinTreeMapChartPresenter::ChartContextPopup(pPoint);
  if (!lOverCell && GetCurrentHierarchicalObject())
    return lOverCell;
  return GetViews()->ShowPopupMenu() || lOverCell;
}
