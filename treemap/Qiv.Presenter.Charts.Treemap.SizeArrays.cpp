/*
 * Adapts the general treemap to flat maps of a folder's extensions or owners. On a refresh the
 * base class applies the common settings first, then the size-array base overwrites them with a
 * fixed look, and last the extension or user class adds the option that makes its cells appear.
 * Clicks run the other way: a hit cell is turned into a filter column, which goes to the window
 * through a setting found in the global container.
 */
#include "treemap/Qiv.Presenter.Charts.Treemap.SizeArrays.h"

#include "core/composition/Qiv.ServiceLocator.h"
#include "model/Qiv.VizoZorerEvorizizuz.SizeArrays.h"
#include "presenters/lists/Qiv.Presenter.Lists.AssocSizeArray.h"
#include "presenters/lists/Qiv.Presenter.Lists.Filter.Interfaces.h"
#include "settings/Qiv.VizoZorerEvorizizuz.Options.h"

namespace {

// Turns the exception of missing options into null, on which the refresh methods leave the chart
// as it is.
TQIVDiskSpaceGlobalOptions* SizeArrayMapSettingsOrNil()
{
  try {
    return TQIVDiskSpaceGlobalOptions::Instance();
  } catch (const EInvalidOperation&) {
    return nullptr;
  }
}

// A key cell's filter string ("*.txt", "*alice") without its wildcards.
QString KeyOfFilterString(const Ref<ITreeMapElement>& pElement)
{
  return pElement->GetFilterString().remove(QLatin1Char('*'));
}

} // namespace

TTreeMapAdditionalOptions TSizeArrayMapBasePresenter::FixedOptions()
{
  return TTreeMapAdditionalOptions{tmoColorizeExtensionGroups, tmoColorizeExtensions,   tmoShowLeafCaptions,
                                   tmoShowNonLeafCaptions,     tmoHighlightCellBorders, tmoColorizeUsers,
                                   tmoIgnoreGlobalFilters};
}

// The kind of cell decides how its key is found: extensions and owners take it from the filter
// string, groups from the caption, since a group's filter string lists several extensions.
TShellColumnId TSizeArrayMapBasePresenter::GetFilterColumn(const Ref<ITreeMapElement>& pElement)
{
  if (!pElement)
    return TShellColumns::Invalid();
  if (Supports<ITreeMapElementExtension>(pElement))
    return TQivExtensionsListPresenter::GetExtensionDetailsColumn(KeyOfFilterString(pElement));
  if (Supports<ITreeMapElementExtensionGroup>(pElement)) {
    const QString lCaption = pElement->GetCaption();
    // The last " (" starts the value, so a name with brackets survives: "Text (old) (3 MB)" gives
    // "Text (old)".
    const qsizetype lValueStart = lCaption.lastIndexOf(QLatin1String(" ("));
    return TQivExtensionsListPresenter::GetGroupedDetailsColumn(lValueStart < 0 ? lCaption
                                                                                : lCaption.left(lValueStart));
  }
  if (Supports<ITreeMapElementUser>(pElement))
    return TQivUsersListPresenter::GetUserDetailsColumn(KeyOfFilterString(pElement));
  return TShellColumns::Invalid();
}

void TSizeArrayMapBasePresenter::SetFilteredViewType(const TShellColumnId& pColumn)
{
  // Without a registered setting the request is dropped quietly.
  Ref<IFilteredViewTypeSetting> lSetting;
  if (TQivGlobalContainer::TryResolve(lSetting) && lSetting)
    lSetting->SetFilteredViewType(pColumn);
}

void TSizeArrayMapBasePresenter::ChartDblClick(QPoint pPoint)
{
  if (!HasChart())
    return;
  if (const Ref<ITreeMapElement> lCell =
          Supports<ITreeMapElement>(GetChart()->HitTest(pPoint).TreemapItem.InterfaceReference))
    SetFilteredViewType(GetFilterColumn(lCell));
}

bool TSizeArrayMapBasePresenter::ChartContextPopup(QPoint pPoint)
{
  // Must run before the menu opens, since it stores the cell that LimitToCriteria reads.
  // ShowPopupMenu stands first in the || below so that the menu is opened over empty space too.
  const bool lOverCell = TTreeMapChartBasePresenter::ChartContextPopup(pPoint);
  return GetViews()->ShowPopupMenu() || lOverCell;
}

void TSizeArrayMapBasePresenter::LimitToCriteria()
{
  SetFilteredViewType(GetFilterColumn(GetFocusElement()));
}

void TSizeArrayMapBasePresenter::CreateChart()
{
  // The base switches dragging on while it sets up the chart, so it is switched off afterwards.
  TTreeMapChartBasePresenter::CreateChart();
  ITreemapControl* lChart = GetChart();
  lChart->SetFlag(tmfLegend, false);
  lChart->SetFlag(tmfOLEDragDrop, false);
}

void TSizeArrayMapBasePresenter::RefreshChartOptions()
{
  // The base writes the folder map's settings; the values below must follow it to win.
  TTreeMapChartBasePresenter::RefreshChartOptions();
  TQIVDiskSpaceGlobalOptions* lSettings = SizeArrayMapSettingsOrNil();
  if (!lSettings)
    return;
  ITreemapControl* lChart = GetChart();
  SetMinimumSize(lSettings->SizeArrayTreemapMinimumSize());
  if (lChart->PaintAlgorithm() != paStandard)
    lChart->SetPaintAlgorithm(paStandard);
  lChart->SetFlag(tmfOLEDragDrop, false);
  lChart->SetFlag(tmfHotTrackRectangles, true);
  lChart->SetFlag(tmfShowHint, true);
  lChart->SetFlag(tmfLegend, false);
  ReplaceAdditionalOptions(FixedOptions());
  lChart->SetFlag(tmfShowLeafCaptions, true);
  lChart->SetFlag(tmfShowNonLeafCaptions, true);
  lChart->SetFlag(tmfHighlightCellBorders, true);
  lChart->SetFlag(tmfShowRoot, false);
}

void TExtensionSizeArrayMapPresenter::RefreshChartOptions()
{
  TSizeArrayMapBasePresenter::RefreshChartOptions();
  TQIVDiskSpaceGlobalOptions* lSettings = SizeArrayMapSettingsOrNil();
  if (!lSettings)
    return;
  // Starts from the fixed options the base call has just put in place.
  TTreeMapAdditionalOptions lOptions = GetAdditionalOptions();
  lOptions.Include(tmoShowExtensions);
  // Without file type groups in force there is nothing to group by: the extensions alone.
  const Ref<IFileTypeGroups> lGroups = TExtensionSizeArray::CurrentFileTypeGroups();
  if (lSettings->GroupExtensionsByFileType() && lGroups && lGroups->GetCount() > 0)
    lOptions.Include(tmoShowExtensionGroups);
  ReplaceAdditionalOptions(lOptions);
}

void TUserSizeArrayMapPresenter::RefreshChartOptions()
{
  TSizeArrayMapBasePresenter::RefreshChartOptions();
  // Tested again because the base call returns without a word when there are no options.
  if (!SizeArrayMapSettingsOrNil())
    return;
  TTreeMapAdditionalOptions lOptions = GetAdditionalOptions();
  lOptions.Include(tmoShowUsers);
  ReplaceAdditionalOptions(lOptions);
}
