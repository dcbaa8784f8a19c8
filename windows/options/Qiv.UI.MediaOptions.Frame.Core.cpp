/*
 * Keeps the export settings of one medium as plain fields that controls can show, and moves them
 * between those fields and a TGlobalOptions. ApplyOptionsToFrame only notes the options on a frame
 * not loaded yet; LoadPending then reads them when asked, while a loaded frame reads them at once.
 * After that the setters change the frame's fields, except for column widths, which go straight
 * into the loaded options' column settings. ApplyFrameToOptions writes the fields back, and does
 * nothing until a Load has found the medium, so settings that were never loaded stay as they are.
 */
#include "windows/options/Qiv.UI.MediaOptions.Frame.Core.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "reports/text/Qiv.Mail.h"
#include "settings/Korvalin.Options.h"

#include <algorithm>
#include <cmath>

namespace {

// The largest 32-bit signed value, used as a level to mean no depth limit: SelectedRecursionLevel
// writes it and ApplyRecursionLevel recognises it again, so both must use the same number.
constexpr int cUnlimitedLevel = 2147483647;
// The same limit applies whether widths currently count pixels or characters.
constexpr int cMaximumColumnWidth = 4000;
constexpr int cPixelsPerCharacter = 8;

bool IsOneOf(TMediaType pMedia, std::initializer_list<TMediaType> pMedia2)
{
  return std::find(pMedia2.begin(), pMedia2.end(), pMedia) != pMedia2.end();
}

// The medium's settings of pOptions; nil when it has none.
Ref<TMediaSettings> MediumOf(TGlobalOptions* pOptions, TMediaType pMedia)
{
  return pOptions && pOptions->Media() ? pOptions->Media()->GetItem(pMedia) : Ref<TMediaSettings>();
}

// The settings of each column of pColumns on pMedia, in the set's order.
QList<Ref<IColumnSettings>> MediumColumnSettings(IViewTypeColumns* pColumns, TMediaType pMedia)
{
  QList<Ref<IColumnSettings>> lResult;
  if (!pColumns)
    return lResult;
  const Ref<IEnumerator<Ref<IColumn>>> lColumns = pColumns->GetEnumerator();
  while (lColumns->MoveNext()) {
    // Declared inside the loop so that each column starts with an empty reference; a column
    // without settings for the medium is skipped and cannot reuse the previous column's.
    Ref<IColumnSettings> lSettings;
    if (const Ref<IColumn> lColumn = lColumns->GetCurrent();
        lColumn && lColumn->GetMedia()->TryGetValue(pMedia, lSettings) && lSettings)
      lResult.append(lSettings);
  }
  return lResult;
}

} // namespace

TMediaOptionsFrameCore::TMediaOptionsFrameCore(TMediaType pMediaType)
    : fMediaType(pMediaType)
{
  if (pMediaType > cmSQLite)
    throw EUnknownEnumException::CreateForValue(pMediaType);
  // One flag per entry of PresenterBoxes, at the same index; Load and SetPresenterChecked rely on
  // the two lists having equal length.
  for (int lIndex = 0; lIndex < PresenterBoxes().size(); ++lIndex)
    fPresenterChecked.append(false);
  fColumnSizeInPixels = fMediaType != cmText;
  // Text does not offer lsDefault (see Separators), so the frame needs another start value there.
  if (fMediaType == cmText)
    fListSeparator = lsSpace;
}

bool TMediaOptionsFrameCore::HasColumnWidth() const
{
  return IsOneOf(fMediaType, {cmText, cmPrinter, cmMail, cmPDF});
}

// Decides display only. ApplyFrameToOptions also writes the values of hidden groups, which then go
// back as they were loaded. Units and Formatting need expert mode on top of a fitting medium;
// SQLite, for example, shows just these two, and none outside expert mode.
bool TMediaOptionsFrameCore::IsGroupVisible(TMediaFramePart pPart) const
{
  switch (pPart) {
  case TMediaFramePart::ColumnSize: return HasColumnWidth();
  case TMediaFramePart::BoldText:
  case TMediaFramePart::Charts:
  case TMediaFramePart::Lists: return IsOneOf(fMediaType, {cmExcel, cmPrinter, cmHTML, cmMail, cmPDF});
  case TMediaFramePart::Hyperlinks: return IsOneOf(fMediaType, {cmExcel, cmHTML, cmMail});
  case TMediaFramePart::Collapsible: return fMediaType == cmExcel;
  case TMediaFramePart::StyleSheet: return fMediaType == cmHTML;
  case TMediaFramePart::ListSeparator: return IsOneOf(fMediaType, {cmText, cmCSV});
  case TMediaFramePart::ExportDepth: return !IsOneOf(fMediaType, {cmScreen, cmSQLite});
  case TMediaFramePart::ExportedElements:
  case TMediaFramePart::Header:
  case TMediaFramePart::ColumnChoice: return !IsOneOf(fMediaType, {cmScreen, cmXML, cmSQLite});
  case TMediaFramePart::Units: return fExpertMode && !IsOneOf(fMediaType, {cmScreen, cmXML});
  case TMediaFramePart::Formatting:
    return fExpertMode && !fFormattingHiddenByMailFormat && !IsOneOf(fMediaType, {cmScreen, cmText, cmCSV, cmXML});
  }
  return false;
}

QString TMediaOptionsFrameCore::ColumnsGroupCaption() const
{
  return fMediaType == cmScreen ? ResStr("Visible Columns") : ResStr("Exported Columns");
}

const QList<TMediaPresenterBox>& TMediaOptionsFrameCore::PresenterBoxes()
{
  // Built once, at the first call: eight charts, then six lists. The position is the index
  // SetPresenterChecked takes, while stored settings hold the Id, so reordering the entries does
  // not affect saved selections.
  static const QList<TMediaPresenterBox> cBoxes = {
      {QStringLiteral("ExportPieChartCheckBox"), ResStr("Pie chart"), PresenterIDPieChart, true},
      {QStringLiteral("ExportBarChartCheckBox"), ResStr("Bar chart"), PresenterIDBarChart, true},
      {QStringLiteral("ExportTreeMapCheckBox"), ResStr("Treemap chart"), PresenterIDTreemap, true},
      {QStringLiteral("ExportExtensionsCheckBox"), ResStr("Extensions"), PresenterIDExtensionsPieChart, true},
      {QStringLiteral("ExportUsersCheckBox"), ResStr("Users"), PresenterIDUsersPieChart, true},
      {QStringLiteral("ExportAgeOfFilesCheckBox"), ResStr("Age of Files"), PresenterIDAgeOfFilesChart, true},
      {QStringLiteral("ExportSizeOfFilesCheckBox"), ResStr("Size of Files"), PresenterIDSizeOfFilesChart, true},
      {QStringLiteral("ExportHistoryCheckBox"), ResStr("History"), PresenterIDHistoryChart, true},
      {QStringLiteral("ExportDirectoryTreeCheckBox"), ResStr("Directory Tree"), PresenterIDScantree, false},
      {QStringLiteral("ExportDetailsCheckBox"), ResStr("Details list"), PresenterIDDetailsList, false},
      {QStringLiteral("ExportTopFilesCheckBox"), ResStr("Top files"), PresenterIDTopFilesList, false},
      {QStringLiteral("ExportDuplicatesCheckBox"), ResStr("Duplicates"), PresenterIDDupfilesList, false},
      {QStringLiteral("ExportUsersStatisticCheckBox"), ResStr("Users statistic"), PresenterIDUsersList, false},
      {QStringLiteral("ExportExtensionslistBarChart"), ResStr("Extensions list"), PresenterIDExtensionsList, false}};
  return cBoxes;
}

QStringList TMediaOptionsFrameCore::SizeUnitCaptions()
{
  QStringList lCaptions;
  // Entry 0 belongs to suByte and the suffixes follow in enumeration order up to suTera; the two
  // special choices come after them.
  for (int lUnit = suByte; lUnit <= suTera; ++lUnit)
    lCaptions.append(TSizeUnitHelper::GetSuffix(static_cast<TSizeUnit>(lUnit)).trimmed());
  lCaptions.append(ResStr("Automatic Units"));
  lCaptions.append(ResStr("Last used in user interface"));
  return lCaptions;
}

QStringList TMediaOptionsFrameCore::HyperlinkCaptions()
{
  return {ResStr("Plain text"), ResStr("Hyperlinks"), ResStr("Colorized & underlined hyperlinks")};
}

QList<TListSeparatorType> TMediaOptionsFrameCore::Separators() const
{
  QList<TListSeparatorType> lSeparators;
  // Walks the ordinals from lsDefault to lsPipe. As text leaves out lsDefault, a position in this
  // list is not the ordinal there: position 0 is the value after lsDefault. Callers must map a
  // position through this list, which SeparatorCaptions follows entry by entry.
  for (int lValue = lsDefault; lValue <= lsPipe; ++lValue)
    if (!(lValue == lsDefault && fMediaType == cmText))
      lSeparators.append(static_cast<TListSeparatorType>(lValue));
  return lSeparators;
}

QStringList TMediaOptionsFrameCore::SeparatorCaptions() const
{
  QStringList lCaptions;
  for (TListSeparatorType lSeparator : Separators())
    lCaptions.append(TListSeparatorTypeHelper::GetCaption(lSeparator));
  return lCaptions;
}

void TMediaOptionsFrameCore::ApplyOptionsToFrame(TGlobalOptions* pOptions)
{
  fCachedOptions = pOptions;
  fFormattingHiddenByMailFormat = false;
  // A frame that has been loaded refreshes at once; otherwise the options wait in fCachedOptions
  // until LoadPending is called.
  if (fLoaded)
    LoadPending();
}

bool TMediaOptionsFrameCore::LoadPending()
{
  // fUpdating turns away a nested call made while Load is still running.
  if (!fCachedOptions || fUpdating)
    return false;
  fUpdating = true;
  try {
    Load(fCachedOptions);
  } catch (...) {
    // The flag is reset before the exception goes on, or no later load could start. fCachedOptions
    // is kept, so a further call tries the same options again.
    fUpdating = false;
    throw;
  }
  fUpdating = false;
  // Cleared after success, so a second call returns false and does not overwrite what has been
  // edited since.
  fCachedOptions = nullptr;
  return true;
}

bool TMediaOptionsFrameCore::UnitsInPixels(TGlobalOptions* pOptions) const
{
  if (fMediaType == cmText)
    return false;
  // Mail counts in pixels for HTML alone; without options or a mail object the answer is
  // characters.
  if (fMediaType == cmMail)
    return pOptions && pOptions->Mail() && pOptions->Mail()->Format() == mfHtml;
  return true;
}

void TMediaOptionsFrameCore::Load(TGlobalOptions* pOptions)
{
  const Ref<TMediaSettings> lMedium = MediumOf(pOptions, fMediaType);
  if (!lMedium)
    return;
  ApplyRecursionLevel(lMedium->RecursionLevel());
  fIncludeHeader = lMedium->IncludeHeader();
  fIncludeUnits = lMedium->IncludeUnits();
  // Must follow the assignment of fIncludeUnits: for suAuto the setter forces the units on, and a
  // later assignment would undo that. It raises for a value beyond suDefault, which ends the load.
  SetSizeUnit(lMedium->SizeUnit());
  fUseDetailsViewColumns = lMedium->UseDetailsViewColumns();
  fUseBoldTextAndColors = lMedium->UseBoldTextAndColors();
  // A stored value beyond the known range becomes hetClickable here, whereas SetUseHyperLinks
  // would raise.
  fUseHyperLinks = lMedium->UseHyperLinks() <= hetClickableAndColorized ? lMedium->UseHyperLinks() : hetClickable;
  fExpandableReport = lMedium->ExpandableReport();
  // Assigned directly, because SetColumnSizeInPixels would rescale the stored widths, which are
  // already in this unit.
  fColumnSizeInPixels = UnitsInPixels(pOptions); // no width is converted here
  fListSeparator = Separators().contains(lMedium->ListSeparatorEnum()) ? lMedium->ListSeparatorEnum() : lsSpace;
  const TPresenterIDs lIds = lMedium->PresenterIDs();
  for (int lIndex = 0; lIndex < PresenterBoxes().size(); ++lIndex)
    fPresenterChecked[lIndex] = lIds.contains(PresenterBoxes().at(lIndex).Id);
  // Both fields must be set before FillColumns, which returns without them.
  fLoaded = true;
  fLoadedOptions = pOptions;
  FillColumns();
}

void TMediaOptionsFrameCore::FillColumns()
{
  if (!fLoaded || !fLoadedOptions)
    return;
  // With the Details view's columns in use, the list shows the screen medium's columns instead of
  // this medium's own.
  fColumns.ApplyFromViewTypeColumns(fLoadedOptions->Columns(), fUseDetailsViewColumns ? cmScreen : fMediaType);
}

void TMediaOptionsFrameCore::ApplyFrameToOptions(TGlobalOptions* pOptions)
{
  const Ref<TMediaSettings> lMedium = MediumOf(pOptions, fMediaType);
  if (!fLoaded || !lMedium)
    return;
  lMedium->SetIncludeHeader(fIncludeHeader);
  lMedium->SetIncludeUnits(fIncludeUnits);
  lMedium->SetSizeUnit(fSizeUnit);
  lMedium->SetUseDetailsViewColumns(fUseDetailsViewColumns);
  lMedium->SetUseBoldTextAndColors(fUseBoldTextAndColors);
  // The list as shown, also while it shows the Details view's columns.
  if (fColumns.IsEnabled() && !fColumns.Items().isEmpty())
    fColumns.ApplyToViewTypeColumns(pOptions->Columns(), fMediaType);
  lMedium->SetRecursionLevel(SelectedRecursionLevel());
  lMedium->SetUseHyperLinks(fUseHyperLinks);
  lMedium->SetExpandableReport(fExpandableReport);
  lMedium->SetListSeparatorEnum(fListSeparator);
  // Starts from the stored list, so identifiers that have no box here survive and the existing
  // order is kept; newly checked ones go to the end.
  TPresenterIDs lIds = lMedium->PresenterIDs();
  for (int lIndex = 0; lIndex < PresenterBoxes().size(); ++lIndex) {
    const TPresenterID& lId = PresenterBoxes().at(lIndex).Id;
    if (fPresenterChecked.at(lIndex)) {
      if (!lIds.contains(lId))
        lIds.append(lId);
    } else {
      lIds.removeAll(lId);
    }
  }
  if (lIds != lMedium->PresenterIDs())
    lMedium->SetPresenterIDs(lIds);
}

void TMediaOptionsFrameCore::SetIncludeUnits(bool pValue)
{
  // While the choice is disabled the units stay on, whatever value is passed.
  fIncludeUnits = IsIncludeUnitsEnabled() ? pValue : true;
}

void TMediaOptionsFrameCore::SetSizeUnit(TSizeUnit pValue)
{
  if (pValue > suDefault)
    throw EInvalidArgumentValue(QStringLiteral("No size unit %1.").arg(int(pValue)));
  fSizeUnit = pValue;
  // Leaving suAuto later does not switch the units off again.
  if (fSizeUnit == suAuto)
    fIncludeUnits = true;
}

void TMediaOptionsFrameCore::SetUseHyperLinks(THyperLinkExportType pValue)
{
  if (pValue > hetClickableAndColorized)
    throw EInvalidArgumentValue(QStringLiteral("No hyperlink format %1.").arg(int(pValue)));
  fUseHyperLinks = pValue;
}

void TMediaOptionsFrameCore::SetListSeparator(TListSeparatorType pValue)
{
  if (!Separators().contains(pValue))
    throw EInvalidArgumentValue(QStringLiteral("The separator %1 is not offered here.").arg(int(pValue)));
  fListSeparator = pValue;
}

void TMediaOptionsFrameCore::SetPresenterChecked(int pIndex, bool pValue)
{
  if (pIndex < 0 || pIndex >= fPresenterChecked.size())
    throw EInvalidArgumentValue(QStringLiteral("No chart or list %1.").arg(pIndex));
  // Unchecking the last checked box checks the directory tree instead; if that box was itself the
  // last one, it simply stays checked.
  fPresenterChecked[pIndex] = pValue;
  // At least one chart or list: the directory tree.
  if (!pValue && !fPresenterChecked.contains(true))
    for (int lIndex = 0; lIndex < PresenterBoxes().size(); ++lIndex)
      if (PresenterBoxes().at(lIndex).Id == PresenterIDScantree)
        fPresenterChecked[lIndex] = true;
}

void TMediaOptionsFrameCore::SetRecursionLevel(int pValue)
{
  fRecursionLevel = std::max(pValue, 0);
}

void TMediaOptionsFrameCore::SetRecursionSize(int64_t pValue)
{
  fRecursionSize = std::max<int64_t>(pValue, 0);
}

// The inverse of ApplyRecursionLevel. Folders are always included, file collections and single
// files by their flags. Level 3 gives a vt_DirLevel limit of 3, full expansion the same column
// with cUnlimitedLevel, and a size limit uses vt_Size.
TRecursionLevel TMediaOptionsFrameCore::SelectedRecursionLevel() const
{
  THierarchicalObjectTypes lTypes{htFolder};
  if (fFilesNode)
    lTypes.Include(htFileCollection);
  if (fSingleFiles)
    lTypes.Include(htFile);
  const TShellColumnId lLevel = TViewTypeHelper::ToMetaData(vt_DirLevel);
  switch (fExportDepth) {
  case edExpandedFoldersOnly: return TRecursionLevel::Create(lLevel, cUnlimitedLevel, true, lTypes, nullptr);
  case edFullExpand: return TRecursionLevel::Create(lLevel, cUnlimitedLevel, false, lTypes, nullptr);
  case edRecursionLevel: return TRecursionLevel::Create(lLevel, fRecursionLevel, false, lTypes, nullptr);
  case edSizeRecursionLevel:
    return TRecursionLevel::Create(TViewTypeHelper::ToMetaData(vt_Size), static_cast<double>(fRecursionSize), false,
                                   lTypes, nullptr);
  }
  return TRecursionLevel::Create(lLevel, cUnlimitedLevel, false, lTypes, nullptr);
}

void TMediaOptionsFrameCore::ApplyRecursionLevel(const TRecursionLevel& pLevel)
{
  fFilesNode = pLevel.HierarchicalObjectTypes.Contains(htFileCollection);
  fSingleFiles = pLevel.HierarchicalObjectTypes.Contains(htFile);
  // Tested first, because an expanded-only level also carries vt_DirLevel with cUnlimitedLevel and
  // would otherwise be taken for full expansion.
  if (pLevel.IncludeExpandedOnly) {
    fExportDepth = edExpandedFoldersOnly;
  } else if (pLevel.MetaData == TViewTypeHelper::ToMetaData(vt_Size)) {
    fExportDepth = edSizeRecursionLevel;
    fRecursionSize = std::llround(pLevel.Value);
  } else if (pLevel.MetaData == TViewTypeHelper::ToMetaData(vt_DirLevel)) {
    // Compared before the conversion to int: 2147483647 selects full expansion, while 3 selects
    // edRecursionLevel with level 3. A level on a column other than size or directory level leaves
    // the depth choice unchanged.
    if (pLevel.Value >= cUnlimitedLevel) {
      fExportDepth = edFullExpand;
    } else {
      fExportDepth = edRecursionLevel;
      fRecursionLevel = std::max(0, static_cast<int>(std::lround(pLevel.Value)));
    }
  }
}

QString TMediaOptionsFrameCore::SingleFilesVisibleOnlyText()
{
  return ResStr("Please note: Only files that are visible in the directory tree will be included in the export.") +
         QStringLiteral("\n\n") + ResStr("To include only certain files, expand their parent node by clicking on it.") +
         u'\n' +
         ResStr("To include all files, change the option \"{0}\" to \"{1}\".")
             .replace(QStringLiteral("{0}"), ResStr("Elements that are currently visible in the user interface"))
             .replace(QStringLiteral("{1}"), ResStr("Full directory tree"));
}

void TMediaOptionsFrameCore::SetUseDetailsViewColumns(bool pValue)
{
  if (fUseDetailsViewColumns == pValue)
    return;
  // The new value must be in place before FillColumns, which picks the medium by it and reads the
  // options again, not the list as edited.
  fUseDetailsViewColumns = pValue;
  FillColumns();
}

int TMediaOptionsFrameCore::SelectedColumnWidth() const
{
  // -1 stands for no width: nothing selected, nothing loaded, or a column without settings for
  // this medium.
  if (!fColumns.HasSelection() || !fLoadedOptions || !fLoadedOptions->Columns())
    return -1;
  Ref<IColumn> lColumn;
  Ref<IColumnSettings> lSettings;
  if (!fLoadedOptions->Columns()->TryGetValue(fColumns.GetSelectedMetaData(), lColumn) || !lColumn ||
      !lColumn->GetMedia()->TryGetValue(fMediaType, lSettings) || !lSettings)
    return -1;
  return lSettings->GetWidth();
}

void TMediaOptionsFrameCore::SetSelectedColumnWidth(int pValue)
{
  if (!fColumns.HasSelection() || !fLoadedOptions || !fLoadedOptions->Columns())
    return;
  Ref<IColumn> lColumn;
  Ref<IColumnSettings> lSettings;
  if (fLoadedOptions->Columns()->TryGetValue(fColumns.GetSelectedMetaData(), lColumn) && lColumn &&
      lColumn->GetMedia()->TryGetValue(fMediaType, lSettings) && lSettings)
    lSettings->SetWidth(std::clamp(pValue, 0, cMaximumColumnWidth));
}

void TMediaOptionsFrameCore::SetColumnSizeInPixels(bool pValue, IViewTypeColumns* pColumns)
{
  // Without this return, repeating the same unit would scale the widths a second time.
  if (fColumnSizeInPixels == pValue)
    return;
  fColumnSizeInPixels = pValue;
  for (const Ref<IColumnSettings>& lSettings : MediumColumnSettings(pColumns, fMediaType)) {
    const double lWidth = pValue ? double(lSettings->GetWidth()) * cPixelsPerCharacter
                                 : double(lSettings->GetWidth()) / cPixelsPerCharacter;
    // Rounds up, so a narrow column never drops to 0: 1 pixel becomes 1 character. The round trip
    // is not exact: 100 pixels give 12.5, stored as 13 characters, and those turn back into 104
    // pixels.
    lSettings->SetWidth(static_cast<int32_t>(std::ceil(lWidth)));
  }
}

void TMediaOptionsFrameCore::SetMailFormat(TMailFormat pFormat, IViewTypeColumns* pColumns)
{
  // Holds until the next ApplyOptionsToFrame, which clears it.
  fFormattingHiddenByMailFormat = pFormat != mfHtml;
  SetColumnSizeInPixels(pFormat == mfHtml, pColumns);
}

QString TMediaOptionsFrameCore::ColumnSizeLabel() const
{
  return ResStr("&Size of selected column (%s):")
      .replace(QStringLiteral("%s"), fColumnSizeInPixels ? ResStr("in pixels") : ResStr("in characters"));
}
