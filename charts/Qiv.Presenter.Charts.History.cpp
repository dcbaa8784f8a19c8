/*
 * Draws the scan history of the current folder's root as lines over time, gives it as text, and
 * removes single points from the history. An update resets the chart, chooses the unit and the
 * lines, reads the points under the document's read lock and adds one value per line and point.
 * The unit and the notes on incomplete scans are kept from that update, and the axis, the hints
 * and the text form use them later, so they describe what was last drawn. A click stores the
 * point's index together with its scan date, and a removal finds the point again by that date
 * under the write lock. Notices from the history document lead back to the same update.
 */
#include "charts/Qiv.Presenter.Charts.History.h"

#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/time/Qiv.DateUtils.h"
#include "core/time/Qiv.FormatSettings.h"
#include "history/Korvalin.History.Document.h"
#include "model/Qiv.ModelSettings.h"
#include "settings/Qiv.VizoZorerEvorizizuz.Options.h"

#include <QFontMetricsF>

namespace {

// The settings object when there is one; nil in tests and early start-up.
TQIVDiskSpaceGlobalOptions* HistoryChartSettingsOrNil()
{
  // Instance() reports a missing settings object by throwing EInvalidOperation, which becomes nil
  // here; other exceptions pass through. Callers must test the result and choose their own
  // fallback.
  try {
    return TQIVDiskSpaceGlobalOptions::Instance();
  } catch (const EInvalidOperation&) {
    return nullptr;
  }
}

// The separator of list items in the user's number format: ";" where the comma is the
// decimal separator, "," otherwise.
bool HistoryChartShowsFiles()
{
  // In this view the chart draws plain counts: no unit suffix, no division by a factor, and a
  // single line.
  return TModelSettings::Current()->ViewMode == TViewTypeHelper::ToMetaData(vt_Files);
}

} // namespace

// ---- THistoryBaseChartPresenter -------------------------------------------------------------

THistoryBaseChartPresenter::THistoryBaseChartPresenter(
    const Ref<IQivChartViews>& pViews, const Ref<IPresenterManager<IHierarchicalElement>>& pPresenterManager,
    const TPresenterID& pPresenterID)
    : TQivChartBasePresenter(pViews, pPresenterManager, pPresenterID)
{
}

// Gives nil when the host is no line chart. The callers use the result untested, so the host has
// to be of the kind that ChartKind() names.
IQivLineChartControl* THistoryBaseChartPresenter::LineChart()
{
  return dynamic_cast<IQivLineChartControl*>(GetChart());
}

void THistoryBaseChartPresenter::ConfigureChart(IQivChartControl& pChart)
{
  // The base goes first, so where both set the same option the value given here stays.
  TQivChartBasePresenter::ConfigureChart(pChart);
  auto& lLines = dynamic_cast<ILineChart&>(pChart);
  const TQIVDiskSpaceGlobalOptions* lSettings = HistoryChartSettingsOrNil();
  // Without a settings object both the markers and the zero point are shown.
  lLines.SetShowMarkers(!lSettings || lSettings->ChartShowPointsInLineSeries());
  lLines.SetShowZeroPoint(!lSettings || lSettings->ChartShowZeroInHistory());
  pChart.setOption(qcoShowScrollBar, true);
  pChart.setOption(qcoThreeD, false);
  pChart.setOption(qcoShowLegend, true);
  // The suffix comes from fUnit, so the unit must be settled before this runs.
  // _UpdateChartInternal therefore calls ConfigureChart at its very end.
  pChart.SetAxisYFormat(HistoryChartShowsFiles() ? QStringLiteral("{#,##0}")
                                                 : QStringLiteral("{#,##0.##}") + TSizeUnitHelper::GetSuffix(fUnit));
}

QString THistoryBaseChartPresenter::GetTextualRepresentation(int32_t pFormat)
{
  QString lText = ResStr("History of ") + GetChart()->GetTitle() + QLatin1String("\r\n\r\n") + ResStr("Date") +
                  LineChart()->CreateTextualRepresentation();
  if (!fIncompleteScans.isEmpty())
    lText += QLatin1String("\r\n") + fIncompleteScans;
  // The replacement covers the whole text, including the tabs in the lines on incomplete scans, so
  // it has to come after they are appended.
  if (pFormat != 2)
    lText.replace(QLatin1Char('\t'), TextListSeparator());
  return lText;
}

bool THistoryBaseChartPresenter::CopyToClipboard(TCopyToClipBoardMode pMode)
{
  if (pMode != ctmText)
    return TQivChartBasePresenter::CopyToClipboard(pMode);
  // Format 2 keeps the tabs, so a pasted table falls into columns.
  GetChart()->CopyTextToClipboard(GetTextualRepresentation(2));
  return true;
}

// ---- TKRVHistoryChartPresenter --------------------------------------------------------------

TKRVHistoryChartPresenter::TKRVHistoryChartPresenter(
    const Ref<IQivChartViews>& pViews, const Ref<IPresenterManager<IHierarchicalElement>>& pPresenterManager,
    const TPresenterID& pPresenterID, const Ref<IHistoryDocument>& pHistoryDocument)
    : THistoryBaseChartPresenter(pViews, pPresenterManager, pPresenterID)
    , fHistoryDocument(pHistoryDocument)
{
}

void TKRVHistoryChartPresenter::Dispose()
{
  // Unsubscribes before the base is disposed, while the presenter is still whole. A second call
  // finds fObserving already false and does not unsubscribe again.
  Observe(false);
  THistoryBaseChartPresenter::Dispose();
}

void TKRVHistoryChartPresenter::Update(const Ref<IHierarchicalElement>& pToDisplay, TUpdateLevel pUpdateLevel)
{
  THistoryBaseChartPresenter::Update(pToDisplay, pUpdateLevel);
  // A nil element ends the observation. Repeated updates with a folder subscribe once, because
  // Observe ignores a state that is already set.
  Observe(bool(pToDisplay));
}

void TKRVHistoryChartPresenter::Update(const int& pValue, TElementOperation pOperation)
{
  // For a plain change pValue is not looked at: the whole chart is drawn again from the document.
  if (pOperation != tvoRemove) {
    UpdateChart();
    return;
  }
  const Ref<IHierarchicalElement> lFolder = GetCurrentHierarchicalObject();
  const Ref<IHierarchicalRoot> lRoot = lFolder ? lFolder->GetRoot() : nullptr;
  if (!lRoot || !fHistoryDocument || pValue < 0)
    return;
  // The date of the point as the user saw it: the click's, or the point's now.
  TDateTime lDate = 0;
  // The date is fixed before the question is asked, as the list may change while the user decides.
  // If point 3 was clicked and a new scan then moves it to index 4, its date still leads to it.
  if (pValue == fLastClickedPoint)
    lDate = fLastClickedDate;
  else if (pValue < fHistoryDocument->GetHistoryCount(lRoot)) {
    if (const Ref<IHistoryData> lPoint = fHistoryDocument->GetHistoryData(pValue, lRoot))
      lDate = lPoint->GetDate();
  }
  if (lDate == 0)
    return;
  // Asked before the write lock is taken, so the document is not locked while the question is
  // open. A refusal leaves the clicked point remembered.
  if (fOnConfirmDeletePoint && !fOnConfirmDeletePoint())
    return;
  ShowingErrors([&] {
    // Found and deleted under the document's lock: no recording reads the list anew
    // between the two.
    fHistoryDocument->BeginWrite();
    // The destructor releases the write lock on every way out, also when the deletion throws.
    struct TEndWrite
    {
      IHistoryDocument& Document;
      ~TEndWrite() { Document.EndWrite(); }
    } lEndWrite{*fHistoryDocument};
    const int lIndex = FindPoint(lRoot, pValue, lDate);
    if (lIndex >= 0)
      fHistoryDocument->DeleteHistoryPoint(lIndex, lRoot);
  });
  // The index may now belong to another point, so the click is forgotten; a second removal needs a
  // new click.
  fLastClickedPoint = -1;
  UpdateChart();
}

int TKRVHistoryChartPresenter::FindPoint(const Ref<IHierarchicalRoot>& pRoot, int pIndex, TDateTime pDate)
{
  // Dates are compared for exact equality. With points dated 1, 2, 2 and pIndex 2 the result is 2,
  // the point meant; with pIndex 0 and date 2 the search from the start gives 1. The caller holds
  // the document's lock, so that the index stays valid until it is used.
  const int lCount = fHistoryDocument->GetHistoryCount(pRoot);
  const auto lDatedAt = [&](int pAt) {
    const Ref<IHistoryData> lPoint = fHistoryDocument->GetHistoryData(pAt, pRoot);
    return lPoint && lPoint->GetDate() == pDate;
  };
  if (pIndex >= 0 && pIndex < lCount && lDatedAt(pIndex))
    return pIndex;
  for (int lAt = 0; lAt < lCount; ++lAt)
    if (lDatedAt(lAt))
      return lAt;
  return -1;
}

bool TKRVHistoryChartPresenter::CanDeleteClickedPoint() const
{
  const TQIVDiskSpaceGlobalOptions* lSettings = HistoryChartSettingsOrNil();
  // Without a settings object deleting is off, unlike the display options, which then default to
  // on.
  return fLastClickedPoint >= 0 && lSettings && lSettings->AllowDeleteHistoryPoints();
}

void TKRVHistoryChartPresenter::DeleteClickedPoint()
{
  if (CanDeleteClickedPoint())
    Update(fLastClickedPoint, tvoRemove);
}

QString TKRVHistoryChartPresenter::DeletePointQuestion()
{
  return ResStr("Are you sure you want to proceed?");
}

QString TKRVHistoryChartPresenter::DeletePointTitle()
{
  return ResStr("Confirm Delete Operation");
}

QString TKRVHistoryChartPresenter::DeletePointQuestionID()
{
  return QStringLiteral("HistoryDeleteDataPointID");
}

void TKRVHistoryChartPresenter::DoChartClick(const TQivMouseEvent& pEvent)
{
  // Cleared first, so a click beside the points also drops the earlier one and the menu cannot act
  // on it.
  fLastClickedPoint = -1;
  fLastClickedDate = 0;
  const Ref<IHierarchicalElement> lFolder = GetCurrentHierarchicalObject();
  const Ref<IHierarchicalRoot> lRoot = lFolder ? lFolder->GetRoot() : nullptr;
  if (!pEvent.NoSegment && pEvent.Segment >= 0 && lRoot && fHistoryDocument &&
      pEvent.Segment < fHistoryDocument->GetHistoryCount(lRoot))
    if (const Ref<IHistoryData> lPoint = fHistoryDocument->GetHistoryData(pEvent.Segment, lRoot)) {
      fLastClickedPoint = pEvent.Segment;
      fLastClickedDate = lPoint->GetDate();
    }
  // The menu opens after the point is noted, so CanDeleteClickedPoint() already answers for this
  // click.
  if (pEvent.Button == 1)
    ShowPopupMenu();
}

void TKRVHistoryChartPresenter::Observe(bool pObserve)
{
  // exchange() returns the former state. If it equals the wanted one nothing is left to do, so
  // subscribing and unsubscribing stay paired even with calls from several threads.
  if (fObserving.exchange(pObserve) == pObserve)
    return;
  if (const Ref<IHistoryElementIndexObservable> lObservable =
          Supports<IHistoryElementIndexObservable>(fHistoryDocument)) {
    if (pObserve)
      lObservable->Subscribe(Ref<IObserver<int>>(this));
    else
      lObservable->Unsubscribe(Ref<IObserver<int>>(this));
  }
}

TSizeUnit TKRVHistoryChartPresenter::AutoUnitOfRoot(const Ref<IHierarchicalRoot>& pRoot)
{
  TSizeUnit lUnit = suMega;
  const Ref<IHierarchicalElement> lTop = pRoot ? pRoot->GetRootFolder() : nullptr;
  const int64_t lSize = lTop ? lTop->GetPlainValue(TViewTypeHelper::ToMetaData(vt_Size)) : NoPlainValue;
  TSizeFormat lFormat = TModelSettings::Current()->SizeFormat;
  // A unit fixed in the settings wins; the root's size decides only for suAuto and suDefault.
  if (lFormat.SizeUnit != suAuto && lFormat.SizeUnit != suDefault)
    return lFormat.SizeUnit;
  lFormat.SizeUnit = suAuto;
  // Called for the unit it leaves in lUnit, not for its text. A root without a size value counts
  // as 0.
  lFormat.FormatValue(lSize == NoPlainValue ? 0 : lSize, lUnit);
  return lUnit;
}

void TKRVHistoryChartPresenter::_UpdateChartInternal()
{
  THistoryBaseChartPresenter::_UpdateChartInternal();
  IQivLineChartControl* lChart = LineChart();
  lChart->BeginEdit();
  struct TEndEdit
  {
    TKRVHistoryChartPresenter& Presenter;
    IQivLineChartControl& Chart;
    ~TEndEdit()
    {
      // Runs on every return below, so an empty chart is configured too and BeginEdit gets its
      // EndEdit. By then fUnit holds the new unit if a root was found. The read lock, declared
      // later, is released before this.
      Presenter.ConfigureChart(Chart);
      Chart.EndEdit();
    }
  } lEndEdit{*this, *lChart};
  lChart->Reset();
  fIncompleteScans.clear();

  const std::shared_ptr<const TModelSettings> lModel = TModelSettings::Current();
  const TQIVDiskSpaceGlobalOptions* lSettings = HistoryChartSettingsOrNil();
  const bool lFiles = HistoryChartShowsFiles();
  THistoryShowTypes lShown = lSettings ? lSettings->HistoryShowTypes() : THistoryShowTypes{};
  // Noted now, because the file-count view replaces lShown further down and would lose the
  // average.
  const bool lAverage = lShown.Contains(st_average);
  // The measure of the current view is drawn even if the settings leave it out, so there is at
  // least one line.
  lShown.Include(lModel->ViewMode == TViewTypeHelper::ToMetaData(vt_Allocated) ? st_alloc : st_size);

  const Ref<IHierarchicalElement> lFolder = GetCurrentHierarchicalObject();
  if (!lFolder || lFolder->GetFolderState().Contains(fsRemoving))
    return;
  lChart->SetAxisXFormat(TDateUtils::IsoFormatToNative(TDateUtils::GetDateFormat(lModel->DateTimeFormat)));
  const Ref<IHierarchicalRoot> lRoot = lFolder->GetRoot();
  if (!lRoot)
    return;
  fUnit = AutoUnitOfRoot(lRoot);
  QString lTitle = lRoot->GetPath();
  if (fHistoryDocument && fHistoryDocument->GetHistoryCount(lRoot) <= 0)
    lTitle += QLatin1String("\r\n") + ResStr("No history statistic available.");
  else if (lModel->ChartHistoryIgnoreExcludePattern)
    lTitle += QLatin1String("\r\n(") + ResStr("Scan filter ignored") + QLatin1Char(')');
  lChart->SetTitle(lTitle);

  Ref<IQivSeries> lSizeSeries;
  Ref<IQivSeries> lAllocSeries;
  if (lFiles)
    lShown = THistoryShowTypes{st_size};
  if (lShown.Contains(st_size)) {
    lSizeSeries = lChart->GetSeries();
    lSizeSeries->SetSeriesTitle(TMetaDataHelper::GetCaption(TViewTypeHelper::ToMetaData(lFiles ? vt_Files : vt_Size)));
  }
  if (lShown.Contains(st_alloc)) {
    // The first line takes the chart's existing series and a second one is added. With allocated
    // space alone, GetSeries() is used here, so no empty series is left over.
    lAllocSeries = lSizeSeries ? lChart->AddSeries() : lChart->GetSeries();
    lAllocSeries->SetSeriesTitle(TMetaDataHelper::GetCaption(TViewTypeHelper::ToMetaData(vt_Allocated)));
  }
  // The title and the named series are in place by now, so a chart without points still tells what
  // it is about.
  if (!fHistoryDocument || (lRoot->GetState() & rsDisposed) != 0)
    return;

  const double lFactor = static_cast<double>(TSizeUnitHelper::GetFactor(fUnit));
  TSizeFormat lLabelFormat = lModel->SizeFormat;
  lLabelFormat.SizeUnit = fUnit;
  lLabelFormat.IncludeUnit = iuAlways;
  const bool lMarks = lSettings && lSettings->ChartHistoryShowMarks();

  fHistoryDocument->BeginRead();
  struct TEndRead
  {
    IHistoryDocument& Document;
    ~TEndRead() { Document.EndRead(); }
  } lEndRead{*fHistoryDocument};
  // Counted again, since the count used for the title was read before the lock was taken.
  const int lCount = fHistoryDocument->GetHistoryCount(lRoot);
  if (lCount <= 0)
    return;
  QList<Ref<IHistoryData>> lPoints;
  for (int i = 0; i < lCount; ++i)
    if (const Ref<IHistoryData> lPoint = fHistoryDocument->GetHistoryData(i, lRoot))
      lPoints.append(lPoint);
  if (lPoints.isEmpty())
    return;
  // The earliest and latest dates are searched for, so the span does not depend on the order of
  // the points.
  TDateTime lFirst = lPoints.front()->GetDate();
  TDateTime lLast = lFirst;
  for (const Ref<IHistoryData>& lPoint : std::as_const(lPoints)) {
    lFirst = std::min(lFirst, lPoint->GetDate());
    lLast = std::max(lLast, lPoint->GetDate());
  }
  // A label is kept only when it lies at least its own width and 10 pixels to the right of
  // the last label kept, at the width the dates take on the axis.
  const double lSpan = (lLast - lFirst) * 86400.0;
  // Three quarters of the chart's width are taken as the plot area. At 800 pixels and a span of 10
  // days, a day takes 60 pixels. A label 50 pixels wide plus the margin of 10 at 96 dpi needs 60,
  // so a point one day on keeps its label and one half a day on loses it.
  const double lWidth = lChart->GetWidth();
  const double lMargin = 10.0 * lChart->GetLogicalDpiX() / 96.0;
  const QFontMetricsF lMetrics(lChart->GetFont());
  TDateTime lLastLabelled = lFirst;
  for (qsizetype i = 0; i < lPoints.size(); ++i) {
    const Ref<ISizeData> lSizes = lPoints[i]->GetSizeData();
    const TDateTime lDate = lPoints[i]->GetDate();
    QString lSizeLabel;
    QString lAllocLabel;
    if (lMarks) {
      lSizeLabel = lFiles ? FormatFloatWithSeparators(static_cast<double>(lSizes->GetFiles()), 0)
                          : lLabelFormat.Format(lSizes->GetSize());
      lAllocLabel = lFiles ? QString() : lLabelFormat.Format(lSizes->GetAllocated());
      const double lLabelWidth =
          std::max(lMetrics.horizontalAdvance(lSizeLabel), lMetrics.horizontalAdvance(lAllocLabel));
      const double lApart = (lDate - lLastLabelled) * 86400.0;
      // The first point keeps its label. If all dates are equal the span is 0, and the test on
      // lSpan avoids the division and drops the other labels.
      if (i == 0 || (lSpan > 0 && lWidth * 0.75 * lApart / lSpan >= lLabelWidth + lMargin))
        lLastLabelled = lDate;
      else {
        lSizeLabel.clear();
        lAllocLabel.clear();
      }
    }
    if (lPoints[i]->IsIncomplete()) {
      // The point says so on the chart itself (also in a picture of it), whatever labels
      // were left out.
      const THistoryUnreadFolders lUnread = lPoints[i]->GetUnreadFolders();
      // The note goes on one line's label only: the size or file line if there is one, else the
      // allocated line.
      QString& lLabel = lSizeSeries ? lSizeLabel : lAllocLabel;
      lLabel += (lLabel.isEmpty() ? QString() : QStringLiteral("\n")) + IncompleteScanText(lUnread);
      fIncompleteScans +=
          lChart->DateText(lDate) + QLatin1Char('\t') + IncompleteScanText(lUnread) + QLatin1String("\r\n");
      for (const THistoryUnreadFolder& lFolder : lUnread)
        fIncompleteScans += QLatin1Char('\t') + lFolder.Path +
                            (lFolder.Error.isEmpty() ? QString() : QStringLiteral(": ") + lFolder.Error) +
                            QLatin1String("\r\n");
    }
    if (lFiles)
      lSizeSeries->AddValue(static_cast<double>(lSizes->GetFiles()), lDate, lSizeLabel, 0);
    else {
      // Divided by the unit's factor, so the numbers on the axis match its suffix; hints get
      // values that are already scaled.
      if (lSizeSeries)
        lSizeSeries->AddValue(static_cast<double>(lSizes->GetSize()) / lFactor, lDate, lSizeLabel, 0);
      if (lAllocSeries)
        lAllocSeries->AddValue(static_cast<double>(lSizes->GetAllocated()) / lFactor, lDate, lAllocLabel, 0);
    }
  }
  if (lAverage) {
    const QString lSuffix = lFiles ? QStringLiteral(" ") + ResStr("Files") : TSizeUnitHelper::GetSuffix(fUnit);
    const QString lFormat = lMarks ? QStringLiteral("#VALY{#,##0.#}") + lSuffix : QString();
    // The average follows the view: the allocated line in the allocated view, otherwise the size
    // or file line.
    const bool lOnSize = lModel->ViewMode != TViewTypeHelper::ToMetaData(vt_Allocated) && lSizeSeries;
    const Ref<IQivSeries> lOf = lOnSize ? lSizeSeries : lAllocSeries;
    if (lOf) {
      const Ref<IQivSeries> lAverageSeries = lChart->AddAverageSeries(
          lOf, Format(ResStr("Average (%s)"), {lOf->GetSeriesTitle()}), lOnSize ? lFormat : QString());
      lAverageSeries->SetSeriesColor(cDefaultAverageSeriesColor);
    }
  }
}

void TKRVHistoryChartPresenter::DoChartHint(TQivHintEvent& pEvent)
{
  const Ref<IHierarchicalElement> lFolder = GetCurrentHierarchicalObject();
  const Ref<IHierarchicalRoot> lRoot = lFolder ? lFolder->GetRoot() : nullptr;
  const bool lIsPoint =
      lRoot && fHistoryDocument && pEvent.Segment >= 0 && pEvent.Segment < fHistoryDocument->GetHistoryCount(lRoot);
  const Ref<IHistoryData> lPoint = lIsPoint ? fHistoryDocument->GetHistoryData(pEvent.Segment, lRoot) : nullptr;
  // Off the points, or when the point has gone since the drawing, the old hint is removed.
  if (!lPoint) {
    pEvent.Clear = true;
    GetChart()->SetHint(QString());
    return;
  }
  QString lText = TDateUtils::DateTimeToString(lPoint->GetDate(), dfDateTimeLong, true) + QLatin1String(":\r\n");
  // The value is already in fUnit, so it is formatted and given the suffix without another
  // division.
  if (HistoryChartShowsFiles())
    lText += FormatFloatWithSeparators(pEvent.Value, 0) + QLatin1Char(' ') + ResStr("Files");
  else
    lText += FormatFloatWithSeparators(pEvent.Value, TModelSettings::Current()->SizeFormat.Decimals) +
             TSizeUnitHelper::GetSuffix(fUnit);
  if (lPoint->IsIncomplete())
    lText += QLatin1String("\r\n") + IncompleteScanText(lPoint->GetUnreadFolders());
  pEvent.HintText = lText;
  GetChart()->SetHint(lText);
}
