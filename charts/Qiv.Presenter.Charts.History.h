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
#include <functional>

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
  // any thread). tvoRemove (main thread) is the menu's "&Remove this Point": after the
  // confirmation the point pValue of the current folder's root is deleted from the history
  // and the chart drawn again. The point clicked is found again by its scan date, so that
  // a list read anew meanwhile (a scan recorded, an import) loses the point the user saw and
  // nothing else; a point that is gone by then removes nothing.
  void Update(const int& pValue, TElementOperation pOperation) override;

  // ---- the point of the last click and its removal (main thread)
  // The point under the last click; -1 when the click hit none.
  int GetLastClickedPoint() const { return fLastClickedPoint; }
  // Whether "&Remove this Point" acts: a point was hit and the settings allow deleting
  // history points.
  bool CanDeleteClickedPoint() const;
  // Removes the point of the last click (the observer's tvoRemove); nothing without one.
  void DeleteClickedPoint();
  // Asked before a point is removed; false keeps it. Without a handler the removal goes on
  // (a run without a window asks nobody).
  void SetOnConfirmDeletePoint(std::function<bool()> pHandler) { fOnConfirmDeletePoint = std::move(pHandler); }
  // The question and its title.
  static QString DeletePointQuestion();
  static QString DeletePointTitle();
  // The do-not-ask-again id of the question.
  static QString DeletePointQuestionID();

protected:
  void _UpdateChartInternal() override;
  // The point's scan date (long date and time), then its value in the unit drawn, and
  // "incomplete (N Errors)" for a scan that could not read some folders.
  void DoChartHint(TQivHintEvent& pEvent) override;
  // Notes the point under the click; a right click opens the chart's menu.
  void DoChartClick(const TQivMouseEvent& pEvent) override;

private:
  // The index of the point of pRoot dated pDate (the first at that date), preferring
  // pIndex; -1 when none is.
  int FindPoint(const Ref<IHierarchicalRoot>& pRoot, int pIndex, TDateTime pDate);

  // The unit the sizes are drawn in: the automatic unit of the root folder's size.
  TSizeUnit AutoUnitOfRoot(const Ref<IHierarchicalRoot>& pRoot);

  // Subscribes to or unsubscribes from the document's notifications.
  void Observe(bool pObserve);

  const Ref<IHistoryDocument> fHistoryDocument;
  std::atomic<bool> fObserving{false};
  int fLastClickedPoint = -1;
  TDateTime fLastClickedDate = 0;
  std::function<bool()> fOnConfirmDeletePoint;
};
