// The history chart's menu on the window side: "&Remove this Point"
// (TChartDeletePointFromHistoryAction) first in the menu, shown where the settings allow
// deleting history points, enabled when the click that opened the menu hit a point, and
// removing that point after the question "Are you sure you want to proceed?" (with "Do not
// show again"). The presenter's Dispose cuts the handlers and takes the entry out. Main
// thread.
#pragma once

class TKRVHistoryChartPresenter;
class TQivChartViews;

// Binds the menu of pViews to pPresenter, whose views they are (neither is owned).
void BindHistoryChartMenu(TQivChartViews& pViews, TKRVHistoryChartPresenter& pPresenter);
