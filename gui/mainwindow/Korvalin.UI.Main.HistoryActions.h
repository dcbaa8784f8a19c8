// The main window's actions of the "History" page: its display switches (data points, zero
// point, average series, scans of other scan filters) and the upkeep of the history store
// (values before a date purged, the data file moved, exported and imported), and the chart
// e-mail from the page. The history store is the container's IHistoryDocument, asked for
// each time; without one the upkeep actions do nothing.
//
// - HistoryShowPointsAction, ChartShowZeroAction, ShowAverageSeriesAction,
//   HistoryChartIgnoreExcludePatternAction, HistoryPurgeOldDataAction,
//   HistoryFileLocationAction, ExportHistoryDataAction, ImportHistoryDataAction,
//   HistoryStatisticsEmailAction (the chart e-mail action's work; disabled while the window
//   has none).
//
// The history page's resize updates the chart when it is shown.
//
// Main thread.
#pragma once

class IMainWindowContext;

// Adds the actions to pForm (while it makes its actions).
void CreateHistoryActions(IMainWindowContext& pForm);

namespace HistoryActions {
// Updates the history chart for its current object when its view is visible.
void UpdateHistoryView(IMainWindowContext& pForm);
} // namespace HistoryActions
