#include "charts/Korvalin.Presenter.Charts.h"

#include <QCursor>

// ---- TKRVTreeMapChartPresenter ------------------------------------------------------------------

bool TKRVTreeMapChartPresenter::ChartContextPopup(QPoint pPoint)
{
  const bool lOverCell = TKorvalinTreeMapChartPresenter::ChartContextPopup(pPoint);
  if (!fPopupMenu || (!lOverCell && GetCurrentHierarchicalObject()))
    return lOverCell;
  fPopupMenu->popup(QCursor::pos());
  return true;
}
