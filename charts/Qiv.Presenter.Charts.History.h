// The history chart: how the scan root of the current folder grew, as one line per measure
// (size, allocated space, or number of files) through the points that the scan history
// holds for that root, optionally with the average line. THistoryBaseChartPresenter holds
// the line-chart options and the text form; TKRVHistoryChartPresenter reads the history
// document, fills the lines and builds the hints.
//
// Values are drawn in the automatic unit of the root folder's size (or as plain counts in
// the file-count view); each point's X position is its scan date.
//
// Threads: main thread only; the document's read lock is held while the points are read.
// No widget library is linked: the host is reached through the chart component's contract.
#pragma once

#include "charts/Qiv.Presenter.Charts.MSChart.h"
#include "model/Korvalin.History.Interfaces.h"

#include <atomic>

class THistoryBaseChartPresenter : public TQivChartBasePresenter, public virtual IHasTextualRepresentation
{
public:
  THistoryBaseChartPresenter(const Ref<IQivChartViews>& pViews,
                             const Ref<IPresenterManager<IHierarchicalElement>>& pPresenterManager,
                             const TPresenterID& pPresenterID);

  // "History of " and the title, a blank line, then "Date" and the line chart's table, then
  // a line per incomplete scan (its date, "incomplete (N Errors)") with a line per folder
  // it could not read. The format 2 keeps the tabs; any other puts the locale's list
  // separator in their place.
  QString GetTextualRepresentation(int32_t pFormat) override;
  // ctmText puts the text form (with tabs) on the clipboard; the rest is the picture.
  bool CopyToClipboard(TCopyToClipBoardMode pMode) override;

  static constexpr int64_t cDefaultAverageSeriesColor = 0xFF008000;

protected:
  TQivChartKind ChartKind() override { return qckLine; }
  // The line options of the settings, and the value axis in the unit drawn.
  void ConfigureChart(IQivChartControl& pChart) override;
  // The host as a line chart.
  IQivLineChartControl* LineChart();

  // The unit the sizes are drawn in (the last update's).
  TSizeUnit fUnit = suMega;
  // The lines of the text form on the incomplete scans drawn (the last update's).
  QString fIncompleteScans;
};

// While it shows a folder, the presenter observes the history document and draws again
// when the document reports a change (a recorded scan, an import).
class TKRVHistoryChartPresenter : public THistoryBaseChartPresenter, public virtual IObserver<int>
{
public:
  TKRVHistoryChartPresenter(const Ref<IQivChartViews>& pViews,
                            const Ref<IPresenterManager<IHierarchicalElement>>& pPresenterManager,
                            const TPresenterID& pPresenterID, const Ref<IHistoryDocument>& pHistoryDocument);

  int32_t GetMaxZoom() override { return 500; }
  // Ends the observation of the document.
  void Dispose() override;

  using THistoryBaseChartPresenter::Update;
  // Observes the document from the first folder shown until nothing is shown.
  void Update(const Ref<IHierarchicalElement>& pToDisplay, TUpdateLevel pUpdateLevel) override;
  // ---- IObserver of the document's point indexes: a change draws the chart again (from
  // any thread). The removal of a point is asked for by the popup menu's delete entry,
  // which this presenter does not offer yet; it is ignored.
  void Update(const int& pValue, TElementOperation pOperation) override;

protected:
  void _UpdateChartInternal() override;
  // The point's scan date (long date and time), then its value in the unit drawn, and
  // "incomplete (N Errors)" for a scan that could not read some folders.
  void DoChartHint(TQivHintEvent& pEvent) override;

private:
  // The unit the sizes are drawn in: the automatic unit of the root folder's size.
  TSizeUnit AutoUnitOfRoot(const Ref<IHierarchicalRoot>& pRoot);

  // Subscribes to or unsubscribes from the document's notifications.
  void Observe(bool pObserve);

  const Ref<IHistoryDocument> fHistoryDocument;
  std::atomic<bool> fObserving{false};
};
