// The age-of-files chart that the main window creates (AgeOfFilesChart): the bars of the
// shown folder's distribution, with a title that says why when there is none, and the start
// of a file search over one interval. No widget library is linked.
#pragma once

#include "charts/Qiv.Presenter.Charts.AgeOfFiles.h"

class TKRVAgeOfFilesChartPresenter : public TAgeOfFilesBaseChartPresenter
{
public:
  using TAgeOfFilesBaseChartPresenter::TAgeOfFilesBaseChartPresenter;

  // A search in the search window for every file of the last clicked interval below the
  // shown folder, titled with the interval's label; nothing without an interval, a search
  // starter or a date the ages were measured on.
  void ShowFilesOfFileAge(QObject* pSender) override;

protected:
  // The bars of the shown folder's distribution; a title that says why when there is none.
  void _UpdateChartInternal() override;
};
