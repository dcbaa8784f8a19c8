// The age-of-files chart's menu on the window side: its commands bound to the presenter.
// The column command of the Details list (TAddDetailsColumnAction) toggles the column of
// the last clicked interval; the search commands (TChartShowFilesOfFileAgeAction,
// TChartLimitDistributionAction) are enabled over an interval and start the search of its
// files, the text copy (TChartCopyPlainTextAction) while the chart has a text form; they get
// that state each time the presenter opens the menu. The presenter's Dispose cuts every
// handler the binding gave. Main thread.
#pragma once

class TAgeOfFilesBaseChartPresenter;
class TQivChartViews;

// Binds the menu of pViews to pPresenter, whose views they are (neither is owned).
void BindAgeOfFilesChartMenu(TQivChartViews& pViews, TAgeOfFilesBaseChartPresenter& pPresenter);
