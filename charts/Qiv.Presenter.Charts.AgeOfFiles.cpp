/*
 * Turns a folder's file-age distribution into bars and a parallel text form, and lets the user act
 * on the bar clicked last. FillChart puts values, labels and text into the series and appends the
 * same data to fFileAgesAsText, which the copy and text methods read. DoChartClick stores the
 * clicked index; the details-column commands and the search expression read it later and combine
 * it with the intervals of the folder's root. Whoever fills the chart must therefore start the
 * text form first, and a click must be stored before a command uses it.
 */
#include "charts/Qiv.Presenter.Charts.AgeOfFiles.h"

#include "core/base/Qiv.GraphicsUtils.ColorHelper.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/time/Qiv.DateUtils.Timespan.h"
#include "expressions/Qiv.Expressions.h"
#include "model/Korvalin.Folder.Interfaces.h"
#include "model/Korvalin.Interfaces.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.ScanRoots.Interfaces.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.Interfaces.h"
#include "presenters/viewmodels/Qiv.ViewModels.Base.h"
#include "settings/Qiv.VizoZorerEvorizizuz.Options.h"

namespace {

// Alpha 255 makes the colour fully opaque.
int64_t AgeChartColor(TColor pColor)
{
  return TColorHelper::ToARGB(pColor, 255);
}

// The measured column: the view's when it is a size or the file count, else the allocated
// space (a percent view measures allocated space).
TShellColumnId AgeChartMeasure(const TModelSettings& pSettings)
{
  for (const TViewType lType : {vt_Allocated, vt_Size, vt_Files})
    if (TMetaDataHelper::IsViewType(pSettings.ViewMode, lType))
      return pSettings.ViewMode;
  return Own(vt_Allocated);
}

} // namespace

TAgeOfFilesBaseChartPresenter::TAgeOfFilesBaseChartPresenter(
    const Ref<IQivChartViews>& pViews, const Ref<IPresenterManager<IHierarchicalElement>>& pPresenterManager,
    const Ref<IFileSearchStarter>& pSearch, const TPresenterID& pPresenterID)
    : TQivChartBasePresenter(pViews, pPresenterManager, pPresenterID)
    , fSearch(pSearch)
{
}

// Without a folder the ages are nil and the answer is false; an index of -1 is turned down by
// IsFileAgeColumnVisibleInDetails.
bool TAgeOfFilesBaseChartPresenter::IsClickedIntervalInDetails()
{
  const Ref<IFileAges> lAges = GetCurrentHierarchicalObject() ? RootFileAges() : nullptr;
  return lAges && IsFileAgeColumnVisibleInDetails(lAges, GetLastClickedIndex());
}

void TAgeOfFilesBaseChartPresenter::ToggleClickedIntervalInDetails()
{
  if (GetCurrentHierarchicalObject())
    if (const Ref<IFileAges> lAges = RootFileAges())
      ToogleFileAgeColumnInDetails(lAges, GetLastClickedIndex());
}

Ref<IFileAges> TAgeOfFilesBaseChartPresenter::RootFileAges()
{
  const Ref<IHierarchicalElement> lFolder = GetCurrentHierarchicalObject();
  const Ref<IFileAgeProvider> lProvider = Supports<IFileAgeProvider>(lFolder ? lFolder->GetRoot() : nullptr);
  return lProvider ? lProvider->GetFileAges() : nullptr;
}

TDateType TAgeOfFilesBaseChartPresenter::RootDateType()
{
  const Ref<IHierarchicalElement> lFolder = GetCurrentHierarchicalObject();
  const Ref<IHierarchicalRoot> lRoot = lFolder ? lFolder->GetRoot() : nullptr;
  if (!lRoot)
    return dtNone;
  const int64_t lType = lRoot->GetPlainValue(RootFileAgesDateTypeColumn);
  // The stored number is checked before the cast, so a value outside dtLastAccess to dtNone
  // becomes dtNone instead of an enum value that no switch knows.
  return lType >= dtLastAccess && lType <= dtNone ? static_cast<TDateType>(lType) : dtNone;
}

TShellColumnId TAgeOfFilesBaseChartPresenter::FileAgeColumnOf(const Ref<IFileAges>& pFileAges, int pFileAgeIndex)
{
  // The key is the interval's bound and not its position, so a column keeps belonging to the same
  // bound when the list of intervals changes. The index must be valid; both callers check it
  // first.
  return TShellColumnId(FileAgeColumnsFormatId, static_cast<uint32_t>(pFileAges->GetItem(pFileAgeIndex)));
}

bool TAgeOfFilesBaseChartPresenter::IsFileAgeColumnVisibleInDetails(const Ref<IFileAges>& pFileAges, int pFileAgeIndex)
{
  if (!pFileAges || pFileAgeIndex < 0 || pFileAgeIndex >= pFileAges->GetCount())
    return false;
  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  const Ref<IViewTypeColumns> lColumns = Supports<IViewTypeColumns>(lSettings->Columns);
  Ref<IColumn> lColumn;
  // A column that the collection does not hold counts as hidden, which is why toggling it adds it.
  if (!lColumns || !lColumns->TryGetValue(FileAgeColumnOf(pFileAges, pFileAgeIndex), lColumn) || !lColumn)
    return false;
  Ref<IColumnSettings> lOnScreen;
  return lColumn->GetMedia()->TryGetValue(lSettings->DefaultScreenMediaType, lOnScreen) && lOnScreen &&
         lOnScreen->GetVisible();
}

void TAgeOfFilesBaseChartPresenter::ToogleFileAgeColumnInDetails(const Ref<IFileAges>& pFileAges, int pFileAgeIndex)
{
  if (!pFileAges || pFileAgeIndex < 0 || pFileAgeIndex >= pFileAges->GetCount())
    return;
  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  const Ref<IViewTypeColumns> lColumns = Supports<IViewTypeColumns>(lSettings->Columns);
  if (!lColumns)
    return;
  const TShellColumnId lColumnId = FileAgeColumnOf(pFileAges, pFileAgeIndex);
  const TMediaType lScreen = lSettings->DefaultScreenMediaType;
  Ref<IColumn> lColumn;
  if (lColumns->TryGetValue(lColumnId, lColumn) && lColumn) {
    Ref<IColumnSettings> lOnScreen;
    // An existing column only has its screen setting flipped; its settings for other media stay as
    // they are.
    if (lColumn->GetMedia()->TryGetValue(lScreen, lOnScreen) && lOnScreen)
      lOnScreen->SetVisible(!lOnScreen->GetVisible());
    // Visibility was changed on the column's own settings, so the collection has to be told that
    // its order of visible columns is out of date.
    lColumns->InvalidateVisibleOrder();
    return;
  }
  // Hidden on all eleven media but the screen.
  uint16_t lHidden = 2047;
  // 2047 has bits 0 to 10 set. Clearing the screen's bit makes the new column visible there: for a
  // medium numbered 2 the mask becomes 2043. The check keeps the shift inside the 16-bit mask.
  if (static_cast<int>(lScreen) <= 15)
    lHidden = static_cast<uint16_t>(lHidden & ~(1u << static_cast<int>(lScreen)));
  lColumns->AddColumn(lColumnId, TMediaTypes::FromBits(lHidden));
}

Ref<IExpression> TAgeOfFilesBaseChartPresenter::GetExpressionForIntervalIndex(const Ref<IFileAges>& pFileAges,
                                                                              TDateType pDateType, int pFileAgeIndex)
{
  TShellColumnId lColumn;
  switch (pDateType) {
  case dtLastAccess: lColumn = Own(vt_LastAccess); break;
  case dtLastChange: lColumn = Own(vt_LastChange); break;
  case dtCreation: lColumn = Own(vt_CreationDate); break;
  default: throw ERangeError(ResStr("Unknown Date type ") + QString::number(static_cast<int>(pDateType)));
  }
  // The span lies between the interval's own bound and that of its predecessor: index 3 uses
  // bounds 3 and 2. Index 0 asks for bound -1, so FileAgeFromNow has to accept -1 as the open end.
  const TTimespan lSpan =
      TTimespan::Create(pFileAges->FileAgeFromNow(pFileAgeIndex), pFileAges->FileAgeFromNow(pFileAgeIndex - 1));
  return Make<TTimespanExpression>(lSpan, lColumn, false);
}

// Call it only after CanExtractSearchExpression returned true and RootFileAges gave a result, as
// ShowFilesOfFileAge does. With dtNone the expression builder throws, and the ages are used there
// without a nil check.
Ref<IExpression> TAgeOfFilesBaseChartPresenter::ExtractSearchExpression()
{
  return GetExpressionForIntervalIndex(RootFileAges(), RootDateType(), GetLastClickedIndex());
}

bool TAgeOfFilesBaseChartPresenter::CanExtractSearchExpression()
{
  const Ref<IHierarchicalElement> lFolder = GetCurrentHierarchicalObject();
  return GetLastClickedIndex() >= 0 && lFolder && lFolder->GetRoot() && RootDateType() != dtNone;
}

QString TAgeOfFilesBaseChartPresenter::GetTextualRepresentation(int32_t pFormat)
{
  if (pFormat == 2)
    return fFileAgesAsText;
  // QString::replace changes the string in place, so it works on a copy and the stored text keeps
  // its tabs for format 2 and the clipboard.
  QString lText = fFileAgesAsText;
  return lText.replace(QLatin1Char('\t'), TextListSeparator());
}

bool TAgeOfFilesBaseChartPresenter::CopyToClipboard(TCopyToClipBoardMode pMode)
{
  if (pMode != ctmText)
    return TQivChartBasePresenter::CopyToClipboard(pMode);
  GetChart()->CopyTextToClipboard(fFileAgesAsText);
  return true;
}

// Needs both the compared state of the root and the option to show size changes; FillChart then
// leaves out the percentages.
bool TAgeOfFilesBaseChartPresenter::IsComparedView()
{
  const Ref<IHierarchicalElement> lFolder = GetCurrentHierarchicalObject();
  const Ref<IHierarchicalRoot> lRoot = lFolder ? lFolder->GetRoot() : nullptr;
  const TQIVDiskSpaceGlobalOptions* lSettings = ChartSettings();
  return lRoot && (lRoot->GetState() & rsCompared) != 0 && lSettings && lSettings->ShowSizeChangesIfCompared();
}

Ref<IFileAgeDistribution> TAgeOfFilesBaseChartPresenter::GetFileAgeDistribution()
{
  const Ref<IDistributionProvider> lProvider = Supports<IDistributionProvider>(GetCurrentHierarchicalObject());
  return lProvider ? lProvider->GetFileAgeDistribution(nullptr, dtNone) : nullptr;
}

Ref<IViewModelProvider<IHierarchicalElement>> TAgeOfFilesBaseChartPresenter::DefaultViewModelProvider()
{
  // Created on first use and kept, because FillChart asks for it once per bar when costs are
  // shown.
  if (!fDefaultViewModelProviderInstance)
    fDefaultViewModelProviderInstance = Make<TDefaultHierarchicalViewModelProvider>(QString());
  return fDefaultViewModelProviderInstance;
}

void TAgeOfFilesBaseChartPresenter::FillChart(const Ref<IFileAgeDistribution>& pDistribution,
                                              const Ref<IHierarchicalElement>& pFolder)
{
  IQivChartControl* lChart = GetChart();
  // Opens an edit of its own inside the one the update already holds, so BeginEdit and EndEdit
  // have to nest.
  lChart->BeginEdit();
  struct TEndEdit
  {
    IQivChartControl& Chart;
    ~TEndEdit() { Chart.EndEdit(); }
  } lEnd{*lChart};
  const Ref<IQivSeries> lSeries = lChart->GetSeries();
  lSeries->SetSeriesOption(2, true);
  lChart->SetAxisXFormat(QStringLiteral("#LEGENDTEXT"));

  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  const TShellColumnId lMeasure = AgeChartMeasure(*lSettings);
  const bool lFiles = TMetaDataHelper::IsViewType(lMeasure, vt_Files);
  // The folder's total in the measured column; it picks the common unit and is the 100 % of the
  // shares below.
  const int64_t lWhole = pFolder->GetPlainValue(lMeasure);
  fSizeFormat = lSettings->SizeFormat;
  // The bars are plain numbers and compare only in one unit: 900 MB and 2 GB in units of their own
  // would be drawn as 900 against 2. The folder's total therefore decides the unit for the whole
  // chart, with mega as the fallback if none is settled.
  if (fSizeFormat.SizeUnit == suAuto || fSizeFormat.SizeUnit == suDefault) {
    TSizeUnit lUnit = suMega;
    lSettings->SizeFormat.FormatValue(lWhole, lUnit);
    fSizeFormat.SizeUnit = lUnit == suAuto || lUnit == suDefault ? suMega : lUnit;
  }
  const TQIVDiskSpaceGlobalOptions* lOptions = ChartSettings();
  const bool lCosts = lOptions && lOptions->ChartShowCosts();
  const bool lCompared = IsComparedView();
  const Ref<IFileAges> lAges = pDistribution->GetFileAges();
  // A bar needs a label from the intervals and data from the distribution, so the shorter list
  // decides: 8 intervals and 6 items give 6 bars, and missing ages give none.
  const int lCount = lAges ? std::min(lAges->GetCount(), pDistribution->GetCount()) : 0;
  for (int i = 0; i < lCount; ++i) {
    const QString lLabel = lAges->GetLabel(i);
    const Ref<IBasicSizeData> lData = pDistribution->GetItem(i);
    double lValue = 0;
    QString lText;
    if (lFiles) {
      const int64_t lFileCount = lData->GetPlainValue(Own(vt_Files));
      lValue = static_cast<double>(lFileCount);
      lText = FormatFloatWithSeparators(lValue, 0) + QLatin1Char(' ') + TMetaDataHelper::GetCaption(Own(vt_Files));
    } else {
      // The bar's height is in the common unit, while the text is formatted by the item itself.
      lValue = fSizeFormat.FormatValue(lData->GetPlainValue(lMeasure));
      lText = lData->GetFormattedString(lMeasure);
    }
    // The share is taken from the raw values, not from the converted bar height: 250 of 1000 gives
    // 25 %. A total of zero would divide by zero, so the line is left out.
    if (!lCompared && lWhole != 0)
      lText += QLatin1String("\r\n") +
               FormatFloatWithSeparators(static_cast<double>(lData->GetPlainValue(lMeasure)) /
                                             static_cast<double>(lWhole) * 100.0,
                                         lSettings->SizeFormat.Decimals) +
               QLatin1String(" %");
    if (lCosts)
      lText += QLatin1String("\r\n") + DefaultViewModelProvider()->GetText(Ref<IMetaDataFormatter>(lData), Own(vt_Cost),
                                                                           pFolder, lSettings->SizeFormat);
    // The position i is the interval's index, which hints and clicks hand back as Segment.
    lSeries->AddValueWithLabel(lValue, i, lLabel, cChartNoColor, lText);
    // The line breaks inside a bar's text become tabs, so each interval stays on one line: label,
    // 12 Files, 25 %, then a closing tab. The temporary copy keeps lText unchanged.
    fFileAgesAsText += lLabel + QLatin1Char('\t') + QString(lText).replace(QLatin1String("\r\n"), QLatin1String("\t")) +
                       QLatin1String("\t\r\n");
  }
  lChart->setOption(qcoShowScrollBar, true);
  lChart->setOption(qcoCanGoUp, static_cast<bool>(pFolder->GetParent()));
}

void TAgeOfFilesBaseChartPresenter::ConfigureChart(IQivChartControl& pChart)
{
  // The base settings go first, so that the ones below override them.
  TQivChartBasePresenter::ConfigureChart(pChart);
  // Orientation and style exist only on bar charts; another control skips them and still gets the
  // common options.
  if (auto* lBars = dynamic_cast<IBarChart*>(&pChart)) {
    lBars->SetOrientation(0);
    lBars->SetStyle(4);
  }
  pChart.setOption(qcoVerticalGrid, false);
  pChart.setOption(qcoShowLegend, false);
  pChart.setOption(11, false);
  const TQIVDiskSpaceGlobalOptions* lSettings = ChartSettings();
  pChart.GetSeries()->SetSeriesOption(qsoSegmentGradient, lSettings && lSettings->ChartSegmentGradient());
  if (lSettings)
    pChart.GetSeries()->SetSeriesColor(AgeChartColor(lSettings->UniChartColor()));
}

void TAgeOfFilesBaseChartPresenter::DoChartHint(TQivHintEvent& pEvent)
{
  TQivChartBasePresenter::DoChartHint(pEvent);
  IQivChartControl* lChart = GetChart();
  // Outside a bar or without a folder the old hint is removed, and Clear is set so that the
  // event's sender sees it too.
  if (pEvent.Clear || pEvent.Segment < 0 || !GetCurrentHierarchicalObject()) {
    lChart->SetHint(QString());
    pEvent.Clear = true;
    return;
  }
  const TQIVDiskSpaceGlobalOptions* lSettings = ChartSettings();
  // The distribution is fetched anew for the hint, so the segment is checked against its present
  // count before the item is read.
  if (lSettings && lSettings->ChartShowLongTooltips())
    if (const Ref<IFileAgeDistribution> lDistribution = GetFileAgeDistribution();
        lDistribution && pEvent.Segment < lDistribution->GetCount())
      pEvent.HintText +=
          QLatin1String("\r\n") + lDistribution->GetItem(pEvent.Segment)->GetFormattedString(Own(vt_LongHintText));
  lChart->SetHint(pEvent.HintText);
}

void TAgeOfFilesBaseChartPresenter::DoChartClick(const TQivMouseEvent& pEvent)
{
  IQivChartControl* lChart = GetChart();
  const TQIVDiskSpaceGlobalOptions* lSettings = ChartSettings();
  const Ref<IQivSeries> lSeries = lChart->GetSeries();
  // The old mark has to go before SetLastClickedIndex below overwrites the index, as the marked
  // bar could no longer be found afterwards.
  if (GetLastClickedIndex() >= 0) {
    // The marked bar gets the series' colour again.
    lSeries->SetSeriesOption(qsoSegmentGradient, lSettings && lSettings->ChartSegmentGradient());
    lSeries->SetSegmentColor(GetLastClickedIndex(), cChartNoColor);
  }
  const bool lHit = !pEvent.NoSegment && pEvent.Segment >= 0;
  // Stored before the menu opens or a search starts, because both work on the last clicked
  // interval. A click beside the bars stores -1, which turns those commands off.
  SetLastClickedIndex(lHit ? pEvent.Segment : -1);
  // The mark is derived from the configured chart colour; without settings the bar stays unmarked,
  // though its index is stored.
  if (lHit && lSettings)
    lSeries->SetSegmentColor(pEvent.Segment,
                             AgeChartColor(TColorHelper::GetReducedColor(lSettings->UniChartColor(), 0.12)));
  // This button only opens the menu; the return keeps a double click with it from navigating or
  // searching.
  if (pEvent.Button == 1) {
    // The menu's commands: the files of the clicked interval, the text form.
    ShowPopupMenu();
    return;
  }
  if (!pEvent.DoubleClick)
    return;
  // A double click beside the bars goes up to the parent folder, and does nothing where there is
  // none.
  if (GetLastClickedIndex() < 0) {
    const Ref<IHierarchicalElement> lFolder = GetCurrentHierarchicalObject();
    const Ref<IPresenterManager<IHierarchicalElement>> lManager = GetPresenterManager();
    if (lFolder && lManager)
      if (const Ref<IHierarchicalElement> lParent = lFolder->GetParent())
        lManager->SetCurrentHierarchicalObject(lParent);
  } else {
    ShowFilesOfFileAge(nullptr);
  }
}
