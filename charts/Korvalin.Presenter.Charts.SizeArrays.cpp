/*
 * Picks the no-data message of the extension and user pies: a request to rescan when the grouping
 * they need is switched on, otherwise the base class's message.
 */
#include "charts/Korvalin.Presenter.Charts.SizeArrays.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "model/Qiv.ModelSettings.h"

QString TKRVSizeArrayPieChartPresenter::GetNoDataMessage()
{
  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  if ((GetPresenterID() == PresenterIDExtensionsPieChart && lSettings->GroupExtensions) ||
      (GetPresenterID() == PresenterIDUsersPieChart && lSettings->GroupUsers))
    return ResStr("A rescan must be performed to gather this information.");
  return TSizeArrayPieBaseChartPresenter::GetNoDataMessage();
}
