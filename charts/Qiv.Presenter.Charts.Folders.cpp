/*
 * Draws the child folders of the shown folder as a pie or as bars and lets the user navigate by
 * clicking them. The shared update collects the children into fCurrentChartFolders, settles one
 * size unit, lets the derived class's FillSeries add the points, and then sorts the series. Hints,
 * clicks and element lookups use a segment number as an index into that list, so the list and the
 * series must be filled in the same update. Negative segment numbers stand for the collected small
 * slices and the free space, which have no element behind them.
 */
#include "charts/Qiv.Presenter.Charts.Folders.h"

#include "core/base/Qiv.FileAttributes.h"
#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.GraphicsUtils.ColorHelper.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.VizoZorerEvorizizuz.HierarchicalObject.Comparer.h"
#include "settings/Qiv.VizoZorerEvorizizuz.Options.h"

#include <algorithm>

namespace {

// Alpha 255 makes the colour fully opaque.
int64_t FolderChartColor(TColor pColor)
{
  return TColorHelper::ToARGB(pColor, 255);
}

} // namespace

// ---- TQivFoldersChartBasePresenter --------------------------------------------------------------

Ref<IHierarchicalElement> TQivFoldersChartBasePresenter::ChartFolderAt(int32_t pIndex) const
{
  // Negative numbers, such as those of the special segments or no selection, give nil, as does an
  // index past the end; callers test the result instead of the index.
  if (pIndex < 0 || pIndex >= fCurrentChartFolders.size())
    return nullptr;
  return fCurrentChartFolders.at(pIndex);
}

int64_t TQivFoldersChartBasePresenter::FilteredMeasure(const Ref<IHierarchicalElement>& pElement)
{
  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  const int64_t lValue = THierarchicalComparer::GetFilteredValue(
      Ref<IHierarchicalBase>(pElement), lSettings->DefaultViewTypeForPercent, lSettings->FilteredViewType);
  // The marker for a missing value must not reach the chart as a number, so it counts as 0.
  return lValue == NoPlainValue ? 0 : lValue;
}

QList<Ref<IHierarchicalElement>>
TQivFoldersChartBasePresenter::CollectChildren(const Ref<IHierarchicalElement>& pFolder)
{
  QList<Ref<IHierarchicalElement>> lChildren = FolderChartChildren(pFolder);
  // Largest first; a sort by name is the series' own (SortChart).
  const TShellColumnId lSortBy =
      TMetaDataHelper::IsViewType(TModelSettings::Current()->SortBy, vt_Size) ? Own(vt_Size) : Own(vt_Allocated);
  // A stable sort keeps equal children in the order they came in. The pie relies on the descending
  // order when it takes the tenth slice's share as a threshold.
  std::stable_sort(lChildren.begin(), lChildren.end(),
                   [&](const Ref<IHierarchicalElement>& pLeft, const Ref<IHierarchicalElement>& pRight) {
                     return THierarchicalComparer::Compare(pLeft, pRight, lSortBy) > 0;
                   });
  return lChildren;
}

void TQivFoldersChartBasePresenter::SortChart()
{
  // May be called while there is no chart; there is nothing to sort then.
  if (!HasChart())
    return;
  // Only the series is sorted. fCurrentChartFolders keeps its order, so a segment number still has
  // to mean a place in that list afterwards.
  if (TMetaDataHelper::IsViewType(TModelSettings::Current()->SortBy, vt_Name))
    GetChart()->GetSeries()->Sort(0, 0);
  else
    GetChart()->GetSeries()->Sort(2, 1);
}

void TQivFoldersChartBasePresenter::_UpdateChartInternal()
{
  TQivChartBasePresenter::_UpdateChartInternal();
  IQivChartControl* lChart = GetChart();
  // Emptied before any early return, so that hints and clicks cannot reach children of the folder
  // shown before.
  fCurrentChartFolders.clear();
  const Ref<IHierarchicalElement> lFolder = GetCurrentHierarchicalObject();
  // Shared by both exits below: it ends the edit first and then configures the chart again.
  struct TEndEdit
  {
    TQivFoldersChartBasePresenter& Presenter;
    ~TEndEdit()
    {
      Presenter.GetChart()->EndEdit();
      Presenter.ConfigureChart(*Presenter.GetChart());
    }
  };
  // A folder that is being removed is treated like no folder: its children are not read. The empty
  // edit still makes the guard run ConfigureChart.
  if (!lFolder || lFolder->GetFolderState().Contains(fsRemoving)) {
    lChart->BeginEdit();
    TEndEdit lEnd{*this};
    return;
  }
  // Sets the plain title first, since the remark for an empty folder is appended to it further
  // down.
  UpdateTitle();
  lChart->BeginEdit();
  TEndEdit lEnd{*this};
  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  fSizeFormat = lSettings->SizeFormat;
  // One unit for the whole chart, chosen by the shown folder's own filtered value, because bar
  // heights in different units could not be compared. Mega is the fallback if formatting settles
  // on none.
  if (fSizeFormat.SizeUnit == suAuto || fSizeFormat.SizeUnit == suDefault) {
    TSizeUnit lUnit = suMega;
    lSettings->SizeFormat.FormatValue(FilteredMeasure(lFolder), lUnit);
    fSizeFormat.SizeUnit = lUnit == suAuto || lUnit == suDefault ? suMega : lUnit;
  }
  fSizeFormat.IncludeUnit = iuAlways;
  // Has to come before FillSeries, which reads this list and not the folder.
  fCurrentChartFolders = CollectChildren(lFolder);
  FillSeries(lChart->GetSeries());
  // Judged by the collected children, not by the file count.
  if (fCurrentChartFolders.isEmpty()) {
    const TAttributes lAttributes = lFolder->GetAttributes();
    const QString lMessage =
        lAttributes != AttributesUnknown && (lAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0
            ? ResStr("This folder is a symbolic link. For links to external targets, you can enable the option to "
                     "follow these links in the Options dialog.")
            : ResStr("This folder is empty");
    lChart->SetTitle(lChart->GetTitle() + QLatin1String("\r\n") + QLatin1Char('(') + lMessage + QLatin1Char(')'));
  }
  // Sorting comes last because it needs the points that FillSeries added.
  SortChart();
}

void TQivFoldersChartBasePresenter::DoChartHint(TQivHintEvent& pEvent)
{
  TQivChartBasePresenter::DoChartHint(pEvent);
  IQivChartControl* lChart = GetChart();
  // Valid numbers run from cChartFreeSpaceSegment up to the last child: with 5 children, 4 is
  // accepted and 5 clears the hint.
  if (pEvent.Clear || pEvent.Segment < cChartFreeSpaceSegment || pEvent.Segment >= fCurrentChartFolders.size()) {
    lChart->SetHint(QString());
    pEvent.Clear = true;
    return;
  }
  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  const bool lPercentView = TMetaDataHelper::IsViewType(lSettings->ViewMode, vt_Percent);
  const QString lPercent = FormatFloatWithSeparators(pEvent.Percent, 0) + QLatin1String(" %");
  // These segments have no element to ask, so their text is built from the value and percentage in
  // the event.
  if (pEvent.Segment < 0) {
    const QString lTitle = pEvent.Segment == cChartOthersSegment ? ResStr("Others") : ResStr("Free Space");
    QString lText = lTitle + QLatin1String("\r\n");
    // In a percent view the amount is left out, because the percentage is added anyway.
    if (!lPercentView) {
      if (TMetaDataHelper::IsViewType(lSettings->ViewMode, vt_Files))
        lText += FormatFloatWithSeparators(pEvent.Value, 0) + QLatin1Char(' ') + ResStr("Files");
      else
        lText += lSettings->SizeFormat.Format(static_cast<int64_t>(pEvent.Value));
      lText += QLatin1String("\r\n");
    }
    pEvent.HintText = lText + lPercent;
    lChart->SetHint(lTitle);
    return;
  }
  const Ref<IHierarchicalElement> lElement = fCurrentChartFolders.at(pEvent.Segment);
  if (ChartSettings() && ChartSettings()->ChartShowLongTooltips()) {
    pEvent.HintText = lElement->GetFormattedString(Own(vt_LongHintText));
  } else {
    // Text that the event already carries is kept; the name only fills an empty hint.
    if (pEvent.HintText.isEmpty())
      pEvent.HintText = lElement->GetFormattedString(Own(vt_Name));
    pEvent.HintText += QLatin1String("\r\n");
    if (!lPercentView)
      pEvent.HintText += GetFilteredFormattedString(lElement, lSettings->ViewMode, lSettings->FilteredViewType) +
                         QLatin1String("\r\n");
    pEvent.HintText += lPercent;
  }
  lChart->SetHint(lElement->GetFormattedString(Own(vt_DisplayPath)));
}

void TQivFoldersChartBasePresenter::DoChartClick(const TQivMouseEvent& pEvent)
{
  TQIVDiskSpaceGlobalOptions* lSettings = ChartSettings();
  const Ref<IHierarchicalElement> lFolder = GetCurrentHierarchicalObject();
  // Stored before the menu opens, so that its commands find the segment under the pointer.
  SetLastClickedIndex(pEvent.NoSegment ? -1 : pEvent.Segment);
  if (pEvent.Button != 0) {
    // The shell entries are switched on or off before the menu is shown, and only offered while a
    // folder is shown.
    GetViews()->ShowShellEntries(lSettings && lSettings->ShowExplorerContextMenuInCharts() && lFolder);
    GetViews()->ShowPopupMenuAt(QPoint(pEvent.X, pEvent.Y));
  } else {
    if (!pEvent.NoSegment && lSettings && lSettings->ChartColorizeColor() != clNone)
      ColorizeSegment(pEvent.Segment);
    // A double click beside the segments goes up, one on a child goes down. The negative special
    // segments pass neither test, so they do nothing.
    if (pEvent.DoubleClick && lFolder && (pEvent.NoSegment || pEvent.Segment >= 0)) {
      const Ref<IPresenterManager<IHierarchicalElement>> lManager = GetPresenterManager();
      if (pEvent.NoSegment) {
        if (const Ref<IHierarchicalElement> lParent = lFolder->GetParent(); lParent && lManager)
          lManager->SetCurrentHierarchicalObject(lParent);
      } else if (lFolder->GetHierarchicalObjectType() != htFile) {
        // A file is opened through its root's operations, which charts do not reach.
        const Ref<IHierarchicalElement> lChild = ChartFolderAt(pEvent.Segment);
        if (lChild && lChild->GetHierarchicalObjectType() != htFile && lManager)
          lManager->SetCurrentHierarchicalObject(lChild);
      }
    }
  }
  // The colouring choice lasts for a single click: it is dropped here even if that click hit no
  // segment or opened the menu.
  if (lSettings)
    lSettings->SetChartColorizeColor(clNone);
}

// ---- TQivFoldersPieChartBasePresenter -----------------------------------------------------------

QList<Ref<IHierarchicalElement>> TQivFoldersPieChartBasePresenter::GetElementsForIndex(int32_t)
{
  // The passed index is ignored: the selected slice counts, and without one the shown folder
  // itself is returned. The list is empty only when no folder is shown.
  QList<Ref<IHierarchicalElement>> lResult;
  if (HasChart())
    if (auto* lPie = dynamic_cast<IPieChart*>(GetChart()))
      if (const Ref<IHierarchicalElement> lChild = ChartFolderAt(lPie->GetSelected()))
        lResult.append(lChild);
  if (lResult.isEmpty())
    if (const Ref<IHierarchicalElement> lFolder = GetCurrentHierarchicalObject())
      lResult.append(lFolder);
  return lResult;
}

void TQivFoldersPieChartBasePresenter::_UpdateChartInternal()
{
  auto* lPie = dynamic_cast<IPieChart*>(GetChart());
  // Both are read before the base update refills the series, which could lose the selection.
  const bool lKeep = KeepSelection();
  const int32_t lSelected = lPie->GetSelected();
  TQivFoldersChartBasePresenter::_UpdateChartInternal();
  TOthersSegmentProperties lOthers = GetChart()->GetSeries()->GetOthersSegment();
  // Set after the base update, since FillSeries writes these properties too. Reading them back and
  // changing one field keeps the threshold and texts it stored.
  lOthers.MaxSegmentCount = 10;
  GetChart()->GetSeries()->SetOthersSegment(lOthers);
  // The selection is restored by its index, not by the folder it stood for.
  if (lKeep)
    lPie->SetSelected(lSelected);
}

void TQivFoldersPieChartBasePresenter::FillSeries(const Ref<IQivSeries>& pSeries)
{
  IQivChartControl* lChart = GetChart();
  const Ref<IHierarchicalElement> lFolder = GetCurrentHierarchicalObject();
  if (!lFolder) {
    lChart->setOption(qcoCanGoUp, false);
    return;
  }
  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  TQIVDiskSpaceGlobalOptions* lOptions = ChartSettings();
  const bool lLegend = lOptions && lOptions->ChartShowLegend();
  const bool lPercentView = TMetaDataHelper::IsViewType(lSettings->ViewMode, vt_Percent);
  const QList<TColor> lColors = lSettings->ChartColors;
  double lThreshold = 0;
  // Counts the slices added so far; placeholder children of a comparison are skipped and take no
  // number.
  int32_t i = 0;
  for (const Ref<IHierarchicalElement>& lElement : std::as_const(fCurrentChartFolders)) {
    if (lElement->GetFolderState().Contains(fsIsDummyForComparison))
      continue;
    const int64_t lValue = FilteredMeasure(lElement);
    QString lLabel;
    QString lText;
    // The first 15 slices, i from 0 to 14, get a label and text; later ones are added with value
    // and colour only.
    if (i < 15) {
      lLabel = lElement->GetFormattedString(Own(vt_Name));
      if (!lLegend)
        lText = lElement->GetFormattedString(Own(vt_Title)) + QLatin1String("\r\n");
      if (!lPercentView)
        lText += GetFilteredFormattedString(lElement, lSettings->ViewMode, lSettings->FilteredViewType) +
                 QLatin1String("\r\n");
      lText += QLatin1String("#PERCENT{P1}\r\n");
    }
    // Colours repeat when they run out: with 6 colours, slice 7 gets colour 1. The check for an
    // empty list also avoids a modulo by zero.
    const int64_t lColor = lColors.isEmpty() ? cChartNoColor : FolderChartColor(lColors.at(i % lColors.size()));
    pSeries->AddValueWithLabel(static_cast<double>(lValue), i, lLabel, lColor, lText);
    ++i;
    if (i == 10) {
      // The tenth child's share decides what the "Others" segment collects.
      const int64_t lWhole = FilteredMeasure(lFolder);
      const double lShare = lWhole > 0 ? static_cast<double>(lValue * 100) / static_cast<double>(lWhole) : 0;
      // The larger of the tenth slice's share and the configured limit wins. A tenth child of 30
      // in a folder of 1000 has 3 %: a limit of 2 gives a threshold of 3, a limit of 5 gives 5.
      // With fewer than ten slices the threshold stays 0.
      lThreshold = std::max(lShare, static_cast<double>(lOptions ? lOptions->ChartOtherSliceValue() : 0));
      dynamic_cast<IPieChart*>(lChart)->SetThreshold(lThreshold);
    }
  }
  lChart->setOption(qcoCanGoUp, static_cast<bool>(lFolder->GetParent()));
  // Read, changed and written back, so that fields not named here keep their values.
  TOthersSegmentProperties lOthers = pSeries->GetOthersSegment();
  lOthers.ThresholdPercent = lThreshold;
  lOthers.SegmentLabel =
      (lLegend ? QString() : ResStr("Others") + QLatin1String("\r\n")) + QLatin1String("#PERCENT{P1}");
  lOthers.SegmentTitle = ResStr("Others");
  if (lOptions)
    lOthers.SegmentColor = FolderChartColor(lOptions->ChartOtherSliceColor());
  lOthers.CannotDrawMessage = ResStr("Pie chart can not be drawn");
  // The limit of 1000 values and its message are set only when a user is present; an unattended
  // run leaves both as they were.
  if (!TRunMode::Unattended()) {
    lOthers.TooManyValuesMessage =
        ResStr("Folder \"{0}\" can not be displayed as pie chart because it contains more than {1} values.")
            .replace(QLatin1String("{0}"), lFolder->GetFullPath())
            .replace(QLatin1String("{1}"), QStringLiteral("1000"));
    lOthers.MaxValueCount = 1000;
  }
  pSeries->SetOthersSegment(lOthers);
}

// ---- TQivFoldersBarChartBasePresenter -----------------------------------------------------------

QList<Ref<IHierarchicalElement>> TQivFoldersBarChartBasePresenter::GetElementsForIndex(int32_t pIndex)
{
  // Unlike the pie, an index without a child gives an empty list and not the shown folder.
  QList<Ref<IHierarchicalElement>> lResult;
  if (const Ref<IHierarchicalElement> lChild = ChartFolderAt(pIndex))
    lResult.append(lChild);
  return lResult;
}

void TQivFoldersBarChartBasePresenter::FillSeries(const Ref<IQivSeries>& pSeries)
{
  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  TQIVDiskSpaceGlobalOptions* lOptions = ChartSettings();
  const bool lLabels = lOptions && lOptions->ChartShowLabels();
  const bool lSmallLabels = lOptions && lOptions->ShowSmallChartLabels();
  const bool lPercentView = TMetaDataHelper::IsViewType(lSettings->ViewMode, vt_Percent);
  const bool lFiles = TMetaDataHelper::IsViewType(lSettings->DefaultViewTypeForPercent, vt_Files);
  // Measured in the chart's own font, so that the width limit for the names below fits what is
  // drawn.
  const QFontMetrics lMetrics(GetChart()->GetFont());
  for (qsizetype i = 0; i < fCurrentChartFolders.size(); ++i) {
    const Ref<IHierarchicalElement>& lElement = fCurrentChartFolders.at(i);
    const int64_t lMeasure = FilteredMeasure(lElement);
    // File counts are drawn as they are; sizes are converted to the unit that the update settled
    // on.
    const double lValue = lFiles ? static_cast<double>(lMeasure) : fSizeFormat.FormatValue(lMeasure);
    QString lText;
    if (lLabels) {
      lText = lElement->GetFormattedString(Own(vt_Title)) + QLatin1String("\r\n") +
              GetFilteredFormattedString(lElement, lSettings->ViewMode, lSettings->FilteredViewType);
      if (!lPercentView)
        lText += QLatin1String(" (") +
                 GetFilteredFormattedString(lElement, Own(vt_Percent), lSettings->FilteredViewType) + QLatin1Char(')');
    }
    // Long names are shortened in the middle to 100 pixels, which keeps their start and end
    // readable. With small labels a single blank takes the name's place.
    const QString lLabel = lSmallLabels
                               ? QStringLiteral(" ")
                               : lMetrics.elidedText(lElement->GetFormattedString(Own(vt_Name)), Qt::ElideMiddle, 100);
    // The position i is the child's index in fCurrentChartFolders, the one GetElementsForIndex
    // looks up.
    pSeries->AddValueWithLabel(lValue, static_cast<double>(i), lLabel, cChartNoColor, lText);
  }
  pSeries->SetSeriesOption(qsoHideSmallLabels, !lSmallLabels);
  const Ref<IHierarchicalElement> lFolder = GetCurrentHierarchicalObject();
  GetChart()->setOption(qcoCanGoUp, lFolder && lFolder->GetParent());
}

void TQivFoldersBarChartBasePresenter::ConfigureChart(IQivChartControl& pChart)
{
  // The base goes first, so that the bar settings below have the last word.
  TQivFoldersChartBasePresenter::ConfigureChart(pChart);
  if (auto* lBars = dynamic_cast<IBarChart*>(&pChart)) {
    lBars->SetOrientation(1);
    lBars->SetStyle(0);
  }
  if (TQIVDiskSpaceGlobalOptions* lOptions = ChartSettings())
    pChart.GetSeries()->SetSeriesColor(FolderChartColor(lOptions->UniChartColor()));
  pChart.setOption(qcoShowLegend, false);
}

void TQivFoldersBarChartBasePresenter::_UpdateChartInternal()
{
  // Read before the base update rebuilds the chart, and applied again at the end if it is not 100.
  const int32_t lZoom = GetInternalZoom();
  TQivFoldersChartBasePresenter::_UpdateChartInternal();
  // Title and scroll bar are set after the base update has returned, so its guard has already
  // ended the edit and run ConfigureChart.
  GetChart()->GetSeries()->SetSeriesTitle(TMetaDataHelper::GetCaption(TModelSettings::Current()->ViewMode));
  GetChart()->setOption(qcoShowScrollBar, true);
  if (lZoom != 100)
    StepZoom(lZoom);
}
