/*
 * Shows how a folder's contents divide among file extensions or users, as chart segments. An
 * update takes the folder's size array, sorts its keys in PrepareKeys and fills the series, either
 * summed per file type group (FillGrouped) or key by key (FillUngrouped). Hints, clicks and
 * colouring go the other way: KeyOfSegment turns a segment number back into a key, so the key
 * lists must keep the order in which the series was filled. fFilterGroup names the group opened by
 * a double click; while it is set, that group's extensions are shown in place of the groups.
 */
#include "charts/Qiv.Presenter.Charts.SizeArrays.h"

#include "core/base/Qiv.FileAttributes.h"
#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.GraphicsUtils.ColorHelper.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "model/Korvalin.Folder.Interfaces.h"
#include "model/Qiv.FileTypeGroups.Interfaces.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.VizoZorerEvorizizuz.HierarchicalObject.Comparer.h"
#include "model/Qiv.VizoZorerEvorizizuz.SizeArrays.h"
#include "settings/Qiv.VizoZorerEvorizizuz.Options.h"

namespace {

bool IsFilesColumn(const TShellColumnId& pColumn)
{
  return TMetaDataHelper::IsViewType(pColumn, vt_Files);
}

bool IsPercentColumn(const TShellColumnId& pColumn)
{
  return TMetaDataHelper::IsViewType(pColumn, vt_Percent);
}

// The value line of a segment's label: the formatted view column, the files caption for
// counts shown without a unit, a line break; empty when the view shows percentages.
QString SizeArraySegmentValueLine(const Ref<ICustomAssocSizeArray>& pArray, const QString& pKey,
                                  const TModelSettings& pSettings)
{
  // The fill methods append the percentage to each label themselves, so a value line would repeat
  // it.
  if (IsPercentColumn(pSettings.ViewMode))
    return {};
  QString lText = pArray->GetFormattedString(pKey, pSettings.ViewMode, pSettings.SizeFormat, nullptr);
  // A bare count such as "12" becomes "12 Files". The comparison relies on the order of the
  // enumerators: iuAlways must stay above the values that can leave the unit out.
  if (IsFilesColumn(pSettings.ViewMode) && pSettings.SizeFormat.IncludeUnit < iuAlways)
    lText += QLatin1Char(' ') + TMetaDataHelper::GetCaption(TViewTypeHelper::ToMetaData(vt_Files));
  // The line break belongs to the value; an empty text must not push the percentage onto a second
  // line.
  if (!lText.isEmpty())
    lText += QLatin1String("\r\n");
  return lText;
}

int64_t OpaqueSliceColor(TColor pColor)
{
  return TColorHelper::ToARGB(pColor, 255);
}

} // namespace

// ---- TSizeArrayBaseChartPresenter ---------------------------------------------------------------

bool TSizeArrayBaseChartPresenter::IsExtensionKind() const
{
  // Any other presenter ID counts as user statistics in UpdateSizeArray.
  return GetPresenterID() == PresenterIDExtensionsPieChart || GetPresenterID() == PresenterIDExtensionsBarChart;
}

QString TSizeArrayBaseChartPresenter::KeyCaption(const QString& pKey)
{
  // For display only: fKeys keeps the raw key, which the look-ups in fArray need.
  if (pKey.isEmpty() || pKey == QLatin1String("."))
    return ResStr("(none)");
  return pKey;
}

bool TSizeArrayBaseChartPresenter::IsGroupedView() const
{
  // Opening a group sets fFilterGroup and so ends the grouped view, although the setting stays on.
  return IsExtensionKind() && TModelSettings::Current()->GroupExtensionsByFileType && fFilterGroup.isEmpty();
}

void TSizeArrayBaseChartPresenter::UpdateSizeArray()
{
  // Cleared first, so that no folder, a folder being removed and one without a distribution all
  // leave nil, which the fill and title code test for.
  fArray = nullptr;
  const Ref<IHierarchicalElement> lFolder = GetCurrentHierarchicalObject();
  if (!lFolder || lFolder->GetFolderState().Contains(fsRemoving))
    return;
  if (const Ref<IDistributionProvider> lProvider = Supports<IDistributionProvider>(lFolder))
    fArray = IsExtensionKind() ? lProvider->GetExtensionSizeArray() : lProvider->GetUserSizeArray();
}

void TSizeArrayBaseChartPresenter::PrepareKeys()
{
  GetChart()->Reset();
  UpdateSizeArray();
  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  // Sorted by the same measure that later gives the segments their values.
  fKeys = fArray ? TCustomAssocSizeArray::GetKeysSorted(fArray, lSettings->DefaultViewTypeForPercent) : QStringList();
  fSizeFormat = lSettings->SizeFormat;
  fSizeFormat.IncludeUnit = iuAlways;
  // The series compares plain numbers, so all segments need one fixed unit. With a unit chosen per
  // value, 900 KB and 2 MB would go in as 900 and 2, and the smaller would get the larger slice.
  if (fSizeFormat.SizeUnit == suAuto || fSizeFormat.SizeUnit == suDefault) {
    // The unit the shown folder's own value is written in.
    TSizeUnit lUnit = suMega;
    // FormatValue is called only for the unit it reports in lUnit; its text is dropped.
    if (const Ref<IHierarchicalElement> lFolder = GetCurrentHierarchicalObject())
      lSettings->SizeFormat.FormatValue(THierarchicalComparer::GetFilteredValue(Ref<IHierarchicalBase>(lFolder),
                                                                                lSettings->DefaultViewTypeForPercent,
                                                                                lSettings->FilteredViewType),
                                        lUnit);
    // Megabytes serve when there is no folder or no fixed unit was reported.
    fSizeFormat.SizeUnit = lUnit == suAuto || lUnit == suDefault ? suMega : lUnit;
  }
}

bool TSizeArrayBaseChartPresenter::FillGrouped()
{
  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  // Each return of false comes before the first value is added, so the caller can go on to
  // FillUngrouped without filling the series twice.
  if (!IsGroupedView() || !fArray)
    return false;
  const Ref<IFileTypeGroups> lGroups = TExtensionSizeArray::CurrentFileTypeGroups();
  if (!lGroups || lGroups->GetCount() == 0)
    return false;
  if (!fGroupDictionary)
    fGroupDictionary = Make<TExtensionSizeArray>();
  // AddSizes accumulates, so totals left from the previous fill would be counted into this one.
  fGroupDictionary->Clear();
  fGroupFilterPatternDictionary.clear();
  QList<QString> lPatterns(lGroups->GetCount());
  // Each call adds one extension's sizes to the total under its group's caption and extends that
  // group's file pattern: ".jpg" and ".png" in one group give "*.jpg;*.png".
  TCustomAssocSizeArray::FillCustomAssocSizeArrayGrouped(
      fArray,
      [&](const QString& pKey, int pGroupIndex, bool) {
        fGroupDictionary->AddSizes(lGroups->GetItem(pGroupIndex)->GetCaption(), fArray->GetOrCreate(pKey));
        QString& lPattern = lPatterns[pGroupIndex];
        if (!lPattern.isEmpty())
          lPattern += QLatin1Char(';');
        lPattern += QLatin1Char('*') + pKey;
      },
      true, lGroups);
  for (int lIndex = 0; lIndex < lGroups->GetCount(); ++lIndex)
    fGroupFilterPatternDictionary.insert(lGroups->GetItem(lIndex)->GetCaption(), lPatterns.at(lIndex));
  fGroupedKeys = fGroupDictionary->GetKeys(true);
  // The order is settled before numbering: the index passed to the series below is the one
  // KeyOfSegment looks up, so the list must not be reordered afterwards.
  fGroupedKeys.sort();
  const Ref<IQivSeries> lSeries = GetChart()->GetSeries();
  const bool lLegend = ChartSettings() && ChartSettings()->ChartShowLegend();
  for (qsizetype i = 0; i < fGroupedKeys.size(); ++i) {
    const QString& lKey = fGroupedKeys.at(i);
    const double lValue =
        fGroupDictionary->GetValueAsDouble(lKey, lSettings->DefaultViewTypeForPercent, fSizeFormat, nullptr);
    QString lText = SizeArraySegmentValueLine(fGroupDictionary, lKey, *lSettings) + QLatin1String("#PERCENT{P1}");
    // Without a legend the label is the only place for the name, so it becomes the first line,
    // above the value and the percentage.
    if (!lLegend)
      lText = lKey + QLatin1String("\r\n") + lText;
    lSeries->AddValueWithLabel(lValue, static_cast<double>(i), lKey,
                               OpaqueSliceColor(TCustomAssocSizeArray::GetColorForKey(lKey.toLower())), lText);
  }
  return true;
}

void TSizeArrayBaseChartPresenter::FillUngrouped()
{
  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  Ref<IFileTypeGroups> lGroups;
  Ref<IFileTypeGroup> lChosen;
  // lChosen stays nil without a filter or without groups, and then every key is shown.
  if (!fFilterGroup.isEmpty() && (lGroups = TExtensionSizeArray::CurrentFileTypeGroups()))
    lChosen = lGroups->GetGroupByCaption(fFilterGroup);
  const Ref<IQivSeries> lSeries = GetChart()->GetSeries();
  const bool lLegend = ChartSettings() && ChartSettings()->ChartShowLegend();
  for (qsizetype i = 0; i < fKeys.size(); ++i) {
    const QString& lKey = fKeys.at(i);
    if (lChosen) {
      bool lBelongs = lChosen->MatchesExtension(lKey);
      // The fallback group takes what no ordinary group matches. An extension matched by an images
      // group is not its own, one that none of them matches is; other fallback groups are left out
      // of the test.
      if (lChosen->IsFallbackGroup()) {
        lBelongs = true;
        for (int lIndex = 0; lIndex < lGroups->GetCount() && lBelongs; ++lIndex) {
          const Ref<IFileTypeGroup> lOther = lGroups->GetItem(lIndex);
          if (lOther != lChosen && !lOther->IsFallbackGroup() && lOther->MatchesExtension(lKey))
            lBelongs = false;
        }
      }
      if (!lBelongs)
        continue;
    }
    const double lValue = fArray->GetValueAsDouble(lKey, lSettings->DefaultViewTypeForPercent, fSizeFormat, nullptr);
    QString lText = SizeArraySegmentValueLine(fArray, lKey, *lSettings) + QLatin1String("#PERCENT{P1}");
    if (!lLegend)
      lText = KeyCaption(lKey) + QLatin1String("\r\n") + lText;
    // The index also counts the keys skipped above, so it stays the key's position in fKeys. If
    // the second of three keys is skipped, the third still goes in as 2, and KeyOfSegment(2) finds
    // it.
    lSeries->AddValueWithLabel(lValue, static_cast<double>(i), KeyCaption(lKey),
                               OpaqueSliceColor(TCustomAssocSizeArray::GetColorForKey(lKey)), lText);
  }
}

QString TSizeArrayBaseChartPresenter::KeyOfSegment(int32_t pSegment) const
{
  // The same choice as in SizeDataOfSegment; if the two differed, a key of one list would be
  // looked up in the other array.
  const QStringList& lKeys = IsGroupedView() && !fGroupedKeys.isEmpty() ? fGroupedKeys : fKeys;
  if (pSegment < 0 || pSegment >= lKeys.size())
    return {};
  return lKeys.at(pSegment);
}

Ref<IBasicSizeData> TSizeArrayBaseChartPresenter::SizeDataOfSegment(int32_t pSegment)
{
  const QString lKey = KeyOfSegment(pSegment);
  // An empty key may be a real one, the entry KeyCaption shows as "(none)", so it means no segment
  // only together with a negative number.
  if (lKey.isEmpty() && pSegment < 0)
    return nullptr;
  const Ref<ICustomAssocSizeArray> lArray = IsGroupedView() && !fGroupedKeys.isEmpty() ? fGroupDictionary : fArray;
  // KeyOfSegment also returns an empty string for a number past the end; without this check the
  // look-up would answer with the data of the empty key.
  if (!lArray || pSegment >= (lArray == fArray ? fKeys.size() : fGroupedKeys.size()))
    return nullptr;
  return lArray->GetOrCreate(lKey);
}

void TSizeArrayBaseChartPresenter::DoChartHint(TQivHintEvent& pEvent)
{
  TQivChartBasePresenter::DoChartHint(pEvent);
  IQivChartControl* lChart = GetChart();
  // Numbers below cChartOthersSegment belong to no slice. Clear is set in both cases, so they
  // leave the event in the same state.
  if (pEvent.Clear || pEvent.Segment < cChartOthersSegment) {
    lChart->SetHint(QString());
    pEvent.Clear = true;
    return;
  }
  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  const QString lPercent = QString::number(pEvent.Percent, 'f', 1) + QLatin1String(" %");
  // The collected slice has no key and so no size data; its text comes from the event's value.
  // That is already in the unit of fSizeFormat, with which the series was filled, so only the
  // suffix is added.
  if (pEvent.Segment == cChartOthersSegment) {
    QString lValueLine;
    if (IsFilesColumn(lSettings->ViewMode))
      lValueLine = FormatFloatWithSeparators(pEvent.Value, 0) + QLatin1Char(' ') + ResStr("Files");
    else
      lValueLine = FormatFloatWithSeparators(pEvent.Value, 0) + TSizeUnitHelper::GetSuffix(fSizeFormat.SizeUnit);
    pEvent.HintText = ResStr("Others") + QLatin1String("\r\n") + lValueLine + QLatin1String("\r\n") + lPercent;
    lChart->SetHint(ResStr("Others"));
    return;
  }
  // The control gets the bare text before value and percentage are appended to the event's copy.
  lChart->SetHint(pEvent.HintText);
  const Ref<IBasicSizeData> lData = SizeDataOfSegment(pEvent.Segment);
  if (!lData) {
    pEvent.HintText = pEvent.HintText + QLatin1String("\r\n") + lPercent;
    return;
  }
  // Formats the size data anew in the user's own format, not in the fixed unit of fSizeFormat:
  // with an automatic unit, a small slice of a chart drawn in megabytes can read in kilobytes.
  TSizeFormat lFormat = lSettings->SizeFormat;
  lFormat.IncludeUnit = iuAlways;
  QString lValue;
  TMetaDataHelper::FormatValue(lSettings->DefaultViewTypeForPercent, lValue, lData.get(), lFormat);
  pEvent.HintText = pEvent.HintText + QLatin1String("\r\n") + lValue + QLatin1String("\r\n") + lPercent;
}

void TSizeArrayBaseChartPresenter::DoChartClick(const TQivMouseEvent& pEvent)
{
  TQIVDiskSpaceGlobalOptions* lSettings = ChartSettings();
  if (lSettings) {
    // Must come before the clearing below, because ColorizeSegment reads the colour from the
    // settings.
    if (!pEvent.NoSegment && lSettings->ChartColorizeColor() != clNone)
      ColorizeSegment(pEvent.Segment);
    // Cleared on every click, so one beside the segments calls off a pending colouring.
    lSettings->SetChartColorizeColor(clNone);
  }
  if (pEvent.Button == 1)
    ShowPopupMenu();
}

void TSizeArrayBaseChartPresenter::StoreSegmentColor(int32_t pSegment)
{
  TQIVDiskSpaceGlobalOptions* lSettings = ChartSettings();
  // Stores the colour under the key, where the base class uses a palette position, so it is not
  // tied to a segment number that differs from folder to folder. An empty key stores nothing.
  const QString lKey = KeyOfSegment(pSegment);
  if (!lSettings || lKey.isEmpty())
    return;
  lSettings->SetCustomSliceColor(lKey, lSettings->ChartColorizeColor());
}

// ---- TSizeArrayPieBaseChartPresenter ------------------------------------------------------------

TSizeArrayPieBaseChartPresenter::TSizeArrayPieBaseChartPresenter(
    const Ref<IQivChartViews>& pViews, const Ref<IPresenterManager<IHierarchicalElement>>& pPresenterManager,
    const TPresenterID& pPresenterID)
    : TSizeArrayBaseChartPresenter(pViews, pPresenterManager, pPresenterID)
{
}

QString TSizeArrayPieBaseChartPresenter::GetNoDataMessage()
{
  return ResStr("The option to create this statistics is currently not activated.");
}

void TSizeArrayPieBaseChartPresenter::SetCurrentHierarchicalObject(const Ref<IHierarchicalElement>& pObject)
{
  // A newly shown folder starts without an open group; clearing first means that any update the
  // base call starts already sees no filter.
  fFilterGroup.clear();
  TSizeArrayBaseChartPresenter::SetCurrentHierarchicalObject(pObject);
}

QList<Ref<IBasicSizeData>> TSizeArrayPieBaseChartPresenter::GetSelectedItems()
{
  QList<Ref<IBasicSizeData>> lResult;
  // GetChart would make a host, and asking for the selection must not do that.
  if (!HasChart())
    return lResult;
  auto* lPie = dynamic_cast<IPieChart*>(GetChart());
  if (!lPie)
    return lResult;
  if (const Ref<IBasicSizeData> lData = SizeDataOfSegment(lPie->GetSelected()))
    lResult.append(lData);
  return lResult;
}

void TSizeArrayPieBaseChartPresenter::_UpdateChartInternal()
{
  if (IsCancellationRequested())
    return;
  // ChartKind must name a host that implements IPieChart, as lPie is used below without a test.
  auto* lPie = dynamic_cast<IPieChart*>(GetChart());
  const bool lKeep = KeepSelection();
  // Selection and threshold are read before the base call resets the host, and put back at the end
  // when the selection is to be kept.
  const int32_t lSelected = lPie->GetSelected();
  const double lThreshold = lPie->GetThreshold();
  TSizeArrayBaseChartPresenter::_UpdateChartInternal();
  IQivChartControl* lChart = GetChart();
  const Ref<IHierarchicalElement> lFolder = GetCurrentHierarchicalObject();
  // Only FillGrouped rebuilds the grouped data. Without this, an empty chart would keep the last
  // folder's groups, and KeyOfSegment would still find them.
  if (!lFolder || lFolder->GetFolderState().Contains(fsRemoving)) {
    if (fGroupDictionary)
      fGroupDictionary->Clear();
    fGroupedKeys.clear();
  }
  TQIVDiskSpaceGlobalOptions* lSettings = ChartSettings();
  lChart->BeginEdit();
  // Pairs BeginEdit with EndEdit on every way out of the block below, early returns included, and
  // then applies the display options to the finished chart.
  struct TEndEdit
  {
    TSizeArrayPieBaseChartPresenter& Presenter;
    ~TEndEdit()
    {
      Presenter.GetChart()->EndEdit();
      Presenter.ConfigureChart(*Presenter.GetChart());
    }
  };
  {
    TEndEdit lEnd{*this};
    // Only the two pie IDs are filled here; any other presenter ID, or no folder, leaves the chart
    // as the base class reset it.
    if ((GetPresenterID() != PresenterIDExtensionsPieChart && GetPresenterID() != PresenterIDUsersPieChart) || !lFolder)
      return;
    PrepareKeys();
    // Needs fArray from PrepareKeys, and comes before the test for an empty array so that the
    // title can say why nothing is drawn.
    UpdateTitle();
    if (!fArray || fArray->IsEmpty())
      return;
    // An open group has a meaning only while grouping is on; dropping it here makes FillUngrouped
    // list every extension.
    if (!TModelSettings::Current()->GroupExtensionsByFileType)
      fFilterGroup.clear();
    if (!FillGrouped())
      FillUngrouped();
    const Ref<IQivSeries> lSeries = lChart->GetSeries();
    TOthersSegmentProperties lOthers = lSeries->GetOthersSegment();
    // In unattended runs the series keeps the limit it has. The 1000 in the message and in
    // MaxValueCount must be changed together.
    if (!TRunMode::Unattended()) {
      lOthers.TooManyValuesMessage =
          ResStr("Folder \"{0}\" can not be displayed as pie chart because it contains more than {1} values.")
              .replace(QLatin1String("{0}"), lFolder->GetFullPath())
              .replace(QLatin1String("{1}"), QStringLiteral("1000"));
      lOthers.MaxValueCount = 1000;
    }
    if (TMetaDataHelper::IsViewType(TModelSettings::Current()->SortBy, vt_Name))
      lSeries->Sort(0, 0);
    else
      lSeries->Sort(2, 1);
    lOthers.SegmentLabel = QLatin1String("#PERCENT{P1}");
    // Follows the rule of the other labels: the name goes into the label only when no legend shows
    // it.
    if (!(lSettings && lSettings->ChartShowLegend()))
      lOthers.SegmentLabel = ResStr("Others") + QLatin1String("\r\n") + lOthers.SegmentLabel;
    lOthers.SegmentTitle = ResStr("Others");
    if (lSettings)
      lOthers.SegmentColor = OpaqueSliceColor(lSettings->ChartOtherSliceColor());
    lOthers.CannotDrawMessage = ResStr("Pie chart can not be drawn");
    lOthers.ThresholdPercent = lSettings ? lSettings->ChartOtherSliceValue() : 0;
    lOthers.MaxSegmentCount = 10;
    // lOthers is a local copy, so none of the settings above reach the series before this call.
    lSeries->SetOthersSegment(lOthers);
  }
  // Runs after the block has ended, so the selection is set on a finished, configured chart. The
  // early returns above skip it, as there are then no slices to select.
  if (lKeep) {
    lPie->SetThreshold(lThreshold);
    lPie->SetSelected(lSelected);
  }
}

void TSizeArrayPieBaseChartPresenter::UpdateTitle()
{
  IQivChartControl* lChart = GetChart();
  // No array means that the statistics are not available; the message then replaces the whole
  // title.
  if (!fArray) {
    lChart->SetTitle(GetNoDataMessage());
    return;
  }
  TSizeArrayBaseChartPresenter::UpdateTitle();
  QString lSubject = GetPresenterID() == PresenterIDExtensionsPieChart ? ResStr("Extensions") : ResStr("Users");
  const Ref<IHierarchicalElement> lFolder = GetCurrentHierarchicalObject();
  // An open group is named first; only without one does an empty array get its reason, a symbolic
  // link or an empty folder. Unknown attributes are ruled out before the bit test, because their
  // value says nothing about a link.
  if (!fFilterGroup.isEmpty())
    lSubject += QLatin1String(": ") + fFilterGroup;
  else if (fArray->IsEmpty())
    lSubject += QLatin1String(": ") +
                (lFolder && lFolder->GetAttributes() != AttributesUnknown &&
                         (lFolder->GetAttributes() & FILE_ATTRIBUTE_REPARSE_POINT) != 0
                     ? ResStr("This folder is a symbolic link. For links to external targets, you can enable the "
                              "option to follow these links in the Options dialog.")
                     : ResStr("This folder is empty"));
  // Extends the title the base class has just set, giving three lines, for example the chart
  // title, "(Size)" and "(Extensions: Images)".
  lChart->SetTitle(lChart->GetTitle() + QLatin1String("\r\n") + QLatin1Char('(') + lSubject + QLatin1Char(')'));
  // Going up means leaving the open group or moving to the parent folder, the same two steps as a
  // double click beside the slices.
  lChart->setOption(qcoCanGoUp, !fFilterGroup.isEmpty() || (lFolder && lFolder->GetParent()));
}

void TSizeArrayPieBaseChartPresenter::DoChartClick(const TQivMouseEvent& pEvent)
{
  // Set before the base handler runs, since that may open the menu, whose commands can then ask
  // for the clicked segment.
  SetLastClickedIndex(pEvent.NoSegment ? -1 : pEvent.Segment);
  GetViews()->ShowShellEntries(false);
  if (pEvent.DoubleClick && pEvent.Button == 0) {
    if (pEvent.NoSegment) {
      // Beside the slices, a double click first closes an open group; only the next one leads to
      // the parent folder.
      if (!fFilterGroup.isEmpty()) {
        fFilterGroup.clear();
        UpdateChart();
      } else if (const Ref<IHierarchicalElement> lFolder = GetCurrentHierarchicalObject()) {
        // The parent is set on the manager and not on this presenter, so the move changes the
        // manager's current element; at the top folder nothing happens.
        if (const Ref<IHierarchicalElement> lParent = lFolder->GetParent())
          if (const Ref<IPresenterManager<IHierarchicalElement>> lManager = GetPresenterManager())
            lManager->SetCurrentHierarchicalObject(lParent);
      }
    } else if (GetPresenterID() == PresenterIDExtensionsPieChart && fArray && IsGroupedView() && pEvent.Segment >= 0 &&
               pEvent.Segment < fGroupedKeys.size()) {
      // With the caption as filter, IsGroupedView turns false, and the update lists the extensions
      // of that group. The caption is copied before the update can rebuild fGroupedKeys.
      fFilterGroup = fGroupedKeys.at(pEvent.Segment);
      UpdateChart();
    }
  }
  TSizeArrayBaseChartPresenter::DoChartClick(pEvent);
}
