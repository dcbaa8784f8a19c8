#include "charts/Korvalin.Presenter.Charts.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "model/Qiv.ModelSettings.h"
#include "settings/Qiv.VizoZorerEvorizizuz.Options.h"

#include <QCursor>

QString TKRVSizeArrayPieChartPresenter::GetNoDataMessage()
{
  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  if ((GetPresenterID() == PresenterIDExtensionsPieChart && lSettings->GroupExtensions) ||
      (GetPresenterID() == PresenterIDUsersPieChart && lSettings->GroupUsers))
    return ResStr("A rescan must be performed to gather this information.");
  return TSizeArrayPieBaseChartPresenter::GetNoDataMessage();
}

// ---- TKRVTreeMapChartPresenter ------------------------------------------------------------------

bool TKRVTreeMapChartPresenter::ChartContextPopup(QPoint pPoint)
{
  const bool lOverCell = TKorvalinTreeMapChartPresenter::ChartContextPopup(pPoint);
  if (!fPopupMenu || (!lOverCell && GetCurrentHierarchicalObject()))
    return lOverCell;
  fPopupMenu->popup(QCursor::pos());
  return true;
}
