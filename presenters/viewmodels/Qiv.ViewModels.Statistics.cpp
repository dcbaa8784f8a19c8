/*
 * Turns the per-key totals of one folder into the rows, cell texts, sort order and styles of a
 * statistics list. ComputeViewModel makes the rows; GetText, GetValue, Compare and
 * GetStyleSettings then take one row at a time and find its key again through the row's vt_Name
 * text. The descendants choose the array through GetSizeArray, and the shared Entry methods work
 * on whatever it returns. Group rows have no entry in an array, so their changes are summed anew
 * from the difference array. Compare reads the sort column stored in the view model, so that has
 * to be set before a sort.
 */
#include "presenters/viewmodels/Qiv.ViewModels.Statistics.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/containers/Qiv.Generics.Enumerators.h"
#include "core/shell/Qiv.Shell.Types.PropertyValue.h"
#include "model/Korvalin.Folder.Interfaces.h"
#include "model/Korvalin.Interfaces.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.Quota.h"
#include "model/Qiv.VizoZorerEvorizizuz.HierarchicalObject.Comparer.h"
#include "model/Qiv.VizoZorerEvorizizuz.SizeArrays.h"
#include "platform/Platform.FileTypes.h"

#include <QHash>
#include <QList>
#include <QLocale>
#include <algorithm>

namespace {

using TRowList = QList<Ref<IMetaDataFormatter>>;

// The own column kind a statistics cell is written as: the column's property id (the
// format is not looked at); -1 beyond the own columns.
int KindOf(const TShellColumnId& pColumn) noexcept
{
  // The -1 matches no case label in the switches on this value, so a foreign column goes to their
  // default branch.
  return pColumn.Column.pid < uint32_t(ViewTypeCount) ? int(pColumn.Column.pid) : -1;
}

// Takes the list as an rvalue so that it is moved into the enumerator; the caller's list must not
// be read afterwards.
Ref<IViewModelRows> RowsOf(TRowList&& pRows)
{
  return Make<TDeletionSafeEnumerator<Ref<IMetaDataFormatter>>>(std::move(pRows));
}

// This asks the row itself and not GetText, so it yields the key the arrays are looked up by. The
// display text "(none)" that the extensions list writes for "." would find no such entry.
QString KeyOf(const Ref<IMetaDataFormatter>& pRow)
{
  return pRow->GetFormattedString(Own(vt_Name));
}

// The whole number a change text shows ("+1,234", "-5"), group separators of the locale
// removed; 0 when it shows none.
int64_t NumberOfChangeText(QString pText)
{
  // GetEntryText writes separators when the base is the number of files, and toLongLong does not
  // accept them. With "," as separator "+1,234" becomes "+1234", then "1234"; a text that still
  // holds a unit or a decimal point does not parse and counts as 0.
  pText.remove(QLocale().groupSeparator());
  if (pText.startsWith(QLatin1Char('+')))
    pText.remove(0, 1);
  bool lOk = false;
  const qlonglong lValue = pText.toLongLong(&lOk);
  return lOk ? lValue : 0;
}

// The number a change-ratio text shows ("+12.5 %"): blanks and "%" at its ends and group
// separators removed, the locale's decimal separator read as the point; 0 when it shows
// none (such as "+∞").
double NumberOfRatioText(QString pText)
{
  const QChar lPercent = QLatin1Char('%');
  // Blanks and percent signs are taken off in one loop because they can follow each other in
  // either order: "+12.5 %" loses the "%" first and then the blank before it.
  while (!pText.isEmpty() && (pText.front().isSpace() || pText.front() == lPercent))
    pText.remove(0, 1);
  while (!pText.isEmpty() && (pText.back().isSpace() || pText.back() == lPercent))
    pText.chop(1);
  const QLocale lLocale;
  // Separators have to go before the decimal sign is replaced. In a locale that writes "1.234,5"
  // this gives "1234,5" and then "1234.5"; the other way round the new point would be removed as a
  // separator too, leaving "12345".
  pText.remove(lLocale.groupSeparator());
  pText.replace(lLocale.decimalPoint(), QStringLiteral("."));
  if (pText.startsWith(QLatin1Char('+')))
    pText.remove(0, 1);
  bool lOk = false;
  const double lValue = pText.toDouble(&lOk);
  return lOk ? lValue : 0.0;
}

// Reduces a difference to its sign while it still has its full type. Converted straight to int, a
// ratio difference of 0.4 would become 0 and rows that differ would compare as equal.
template <class TNumber>
int SignOf(TNumber pValue) noexcept
{
  return pValue > 0 ? 1 : (pValue < 0 ? -1 : 0);
}

} // namespace

// ---- TAssocSizeArrayViewModelProvider -------------------------------------------------------

bool TAssocSizeArrayViewModelProvider::IsCompared(const Ref<IHierarchicalElement>& pCurrentObject)
{
  // A missing element or root counts as not compared. Callers rely on this to stop before they ask
  // for the difference array, which needs both.
  if (!pCurrentObject)
    return false;
  const Ref<IHierarchicalRoot> lRoot = pCurrentObject->GetRoot();
  return lRoot && (lRoot->GetState() & rsCompared) != 0;
}

// Decides which keys get a row. The texts and values of the change columns test IsCompared alone,
// so they are filled even while the setting is off.
bool TAssocSizeArrayViewModelProvider::IsChangeView(const TModelSettings& pSettings,
                                                    const Ref<IHierarchicalElement>& pCurrentObject)
{
  return pSettings.ShowSizeChangesIfCompared && IsCompared(pCurrentObject);
}

// Recognises a group by its interface: a row that is a parent of size entries. The extensions list
// uses this to choose between its two ways of computing a cell.
bool TAssocSizeArrayViewModelProvider::IsGroupRow(const Ref<IMetaDataFormatter>& pRow)
{
  return bool(Supports<IParent<Ref<IBasicSizeData>>>(pRow));
}

// The property id of the filter column is used here as a key into the columns mapper, not as a
// view type. An empty result stands for "no filter", and the row builders test for it before they
// add a row.
QString TAssocSizeArrayViewModelProvider::LimitElementOf(const TModelSettings& pSettings)
{
  if (!pSettings.FilteredViewType.IsValid() || !pSettings.CustomColumnsMapper)
    return QString();
  try {
    return pSettings.CustomColumnsMapper->GetName(int32_t(pSettings.FilteredViewType.Column.pid));
  } catch (const EListError&) {
    // A stored filter whose key the mapper no longer holds filters by nothing.
    return QString();
  }
}

// Accepts a filter of whatever format; the descendants override this to let through just the
// formats that fit their own keys.
QString TAssocSizeArrayViewModelProvider::GetLimitElement()
{
  return LimitElementOf(*TModelSettings::Current());
}

// With pCompared false the result is the folder's own array, or nil; with true it is a new object
// the caller may change. If ".txt" had 300 bytes in the compared scan and has 500 now, its
// difference is 200; a key that had 40 bytes and is gone now gets -40. As the template is defined
// in this file, a descendant in another source file could not instantiate it.
template <class TArrayOf, class TCreateEmpty>
Ref<ICustomAssocSizeArray> TAssocSizeArrayViewModelProvider::SizeArrayOf(const Ref<IHierarchicalElement>& pObject,
                                                                         bool pCompared, TArrayOf pArrayOf,
                                                                         TCreateEmpty pCreateEmpty)
{
  const Ref<IDistributionProvider> lProvider = Supports<IDistributionProvider>(pObject);
  if (!lProvider)
    throw EInvalidOpException(
        ResStr("An element needs to implement IDistributionProvider to be used as base of a size array statistic."));
  if (!pCompared)
    return pArrayOf(*lProvider);
  const Ref<ICompareDataProvider> lCompareData = Supports<ICompareDataProvider>(pObject->GetRoot());
  if (!lCompareData)
    throw EInvalidOpException(
        ResStr("We need the root to implement ICompareDataProvider to create compare information."));
  const Ref<IHierarchicalElement> lCounterpart = lCompareData->GetCompareElement(pObject);
  const Ref<ICustomAssocSizeArray> lCurrent = pArrayOf(*lProvider);
  // This case comes before the check for a missing current array because it tolerates one:
  // pCreateEmpty then supplies an array without entries. Once a counterpart exists, a missing
  // current array raises instead.
  if (!lCounterpart) {
    // The folder did not exist in the compared scan: everything it holds is new.
    return lCurrent ? lCurrent->Clone() : pCreateEmpty();
  }
  if (!lCurrent)
    throw EInvalidOpException(
        ResStr("The current element needs to have a size array assigned to be used within a size array statistic."));
  // Subtract changes the array it is called on, hence the clone. When the counterpart offers no
  // statistics or has no array, nothing is subtracted and the whole current total counts as
  // growth.
  Ref<ICustomAssocSizeArray> lDifference = lCurrent->Clone();
  if (const Ref<IDistributionProvider> lPrevious = Supports<IDistributionProvider>(lCounterpart))
    if (const Ref<ICustomAssocSizeArray> lPreviousArray = pArrayOf(*lPrevious))
      lDifference->Subtract(lPreviousArray);
  return lDifference;
}

// The temporary shared pointer lives until the end of the full expression, so the settings
// reference stays valid throughout the call. GetText and GetValue below depend on the same rule.
Ref<IViewModelRows> TAssocSizeArrayViewModelProvider::ComputeViewModel(const Ref<IHierarchicalElement>& pObject)
{
  return ComputeEntryRows(*TModelSettings::Current(), pObject);
}

Ref<IViewModelRows> TAssocSizeArrayViewModelProvider::ComputeEntryRows(const TModelSettings& pSettings,
                                                                       const Ref<IHierarchicalElement>& pObject)
{
  TRowList lRows;
  const Ref<ICustomAssocSizeArray> lCurrent = GetSizeArray(pObject, false);
  if (!lCurrent)
    return RowsOf(std::move(lRows));
  const bool lChange = IsChangeView(pSettings, pObject);
  // The key source only says which keys are listed. A key whose total did not change has a zero
  // difference but still belongs in the list, which is why the change view asks GetKeys for zero
  // entries too.
  const Ref<ICustomAssocSizeArray> lKeySource = lChange ? GetSizeArray(pObject, true) : lCurrent;
  QString lLimit = GetLimitElement();
  // In the change view every key of the difference array is listed, also unchanged keys
  // and keys only the compared scan has (an empty entry of the current array).
  for (const QString& lKey : lKeySource->GetKeys(!lChange)) {
    // The row is the entry of the folder's own array even when the key came from the difference
    // array, so the size columns show current totals, not changes.
    lRows.append(lCurrent->GetOrCreate(lKey));
    // Clearing the limit once its row is listed keeps the step after the loop from adding the same
    // key twice.
    if (lKey == lLimit)
      lLimit.clear();
  }
  // The format is checked because the extensions list also lets a file type group filter through.
  // Its limit is then a group caption, which is no key of this array and must not become an entry.
  const TFormatId lFilterFormat = pSettings.FilteredViewType.Column.fmtid;
  if (!lLimit.isEmpty() && (lFilterFormat == THierarchicalComparer::UsersFilterFormatId ||
                            lFilterFormat == THierarchicalComparer::ExtensionsFilterFormatId))
    lRows.append(lCurrent->GetOrCreate(lLimit)); // shown even when the folder has none of it
  return RowsOf(std::move(lRows));
}

QString TAssocSizeArrayViewModelProvider::GetText(const Ref<IMetaDataFormatter>& pObject, const TShellColumnId& pColumn,
                                                  const Ref<IHierarchicalElement>& pCurrentObject,
                                                  const TSizeFormat& pSizeFormat)
{
  return GetEntryText(*TModelSettings::Current(), pObject, pColumn, pCurrentObject, pSizeFormat);
}

QString TAssocSizeArrayViewModelProvider::GetEntryText(const TModelSettings& pSettings,
                                                       const Ref<IMetaDataFormatter>& pObject,
                                                       const TShellColumnId& pColumn,
                                                       const Ref<IHierarchicalElement>& pCurrentObject,
                                                       const TSizeFormat& pSizeFormat)
{
  const QString lKey = KeyOf(pObject);
  const TShellColumnId lPercentBase = pSettings.DefaultViewTypeForPercent;
  switch (KindOf(pColumn)) {
  case vt_Percent:
    // GetValue gives the share in parts per million, so 250000 divided by 10000 is 25 percent. The
    // max keeps a negative number of decimals from turning into a huge unsigned one.
    return TSizeFormat::FormatPercent(static_cast<double>(GetValue(pObject, pColumn, pCurrentObject)) / 10000.0,
                                      static_cast<unsigned>(std::max(0, pSizeFormat.Decimals)),
                                      pSizeFormat.IncludeUnit);
  case vt_Owner:
  case vt_UserFullName:
  case vt_UserComment: {
    // These texts come from the array, looked up by the row's key, and not from the row. Without a
    // folder or an array the cell stays empty.
    const Ref<ICustomAssocSizeArray> lArray = pCurrentObject ? GetSizeArray(pCurrentObject, false) : nullptr;
    return lArray ? lArray->GetFormattedString(lKey, pColumn, pSizeFormat, nullptr) : QString();
  }
  case vt_UserQuotaUsage:
  case vt_UserQuotaLimit: {
    // the owner's quota on the file system of the folder shown (local folders only)
    const QString lPath = pCurrentObject ? pCurrentObject->GetFullPath() : QString();
    // A missing folder leaves the path empty, so it fails this test as well and no quota is looked
    // up.
    if (lKey.isEmpty() || !lPath.startsWith(u'/'))
      return QString();
    return TQuota::GetUserQuota(lKey, lPath, KindOf(pColumn) == vt_UserQuotaUsage ? qvUsageRelative : qvLimit,
                                pSizeFormat);
  }
  case vt_SizeChange: {
    // GetValue answers 0 for a scan that is not compared, which would look like "no change";
    // returning here keeps the cell empty instead.
    if (!IsCompared(pCurrentObject))
      return QString();
    const int64_t lValue = GetValue(pObject, pColumn, pCurrentObject);
    // The plus sign matters beyond display: GetStyleSettings picks the colour of the cell from the
    // first character of this text.
    const QString lSign = lValue > 0 ? QStringLiteral("+") : QString(); // a decrease carries its own "-"
    // When shares are based on the number of files the change is a count, so it is written as a
    // whole number and not in a size unit.
    if (TMetaDataHelper::IsViewType(lPercentBase, vt_Files))
      return lSign + FormatFloatWithSeparators(static_cast<double>(lValue), 0);
    return lSign + pSizeFormat.Format(lValue);
  }
  case vt_SizeChangePercent: {
    if (!IsCompared(pCurrentObject))
      return QString();
    // The formatter is given the current total and the change, not the previous total: with 150
    // now and a change of 50, the previous total was 100.
    const Ref<ICustomAssocSizeArray> lDifference = GetSizeArray(pCurrentObject, true);
    return TSizeFormat::GetFormattedSizeGrowthPercentString(
        pObject->GetPlainValue(lPercentBase), lDifference->GetValue(lKey, lPercentBase, nullptr), pSizeFormat.Decimals);
  }
  // The call names the base class on purpose. A plain GetText would be dispatched to the override,
  // which leads back here without end.
  case vt_Cost: return TBaseViewModelProvider::GetText(pObject, pColumn, pCurrentObject, pSizeFormat);
  default: break;
  }
  // The test for 0 or more has to come first, because -1 cast to uint32_t would be 4294967295 and
  // no column number.
  if (KindOf(pColumn) >= 0 && cSizeColumns.Contains(uint32_t(KindOf(pColumn))))
    return pSizeFormat.Format(pObject->GetPlainValue(pColumn));
  return pObject->GetFormattedString(pColumn);
}

int64_t TAssocSizeArrayViewModelProvider::GetValue(const Ref<IMetaDataFormatter>& pObject,
                                                   const TShellColumnId& pColumn,
                                                   const Ref<IHierarchicalElement>& pCurrentObject)
{
  return GetEntryValue(*TModelSettings::Current(), pObject, pColumn, pCurrentObject);
}

// Share and change are both measured in the setting's percent base, so they agree with the texts
// of GetEntryText. Columns that are neither go to the base class.
int64_t TAssocSizeArrayViewModelProvider::GetEntryValue(const TModelSettings& pSettings,
                                                        const Ref<IMetaDataFormatter>& pObject,
                                                        const TShellColumnId& pColumn,
                                                        const Ref<IHierarchicalElement>& pCurrentObject)
{
  const TShellColumnId lPercentBase = pSettings.DefaultViewTypeForPercent;
  if (TMetaDataHelper::IsViewType(pColumn, vt_Percent)) {
    // The folder's own total is the 100 percent mark: an entry of 250 in a folder of 1000 gives
    // 250000 parts per million. Without a folder the total passed on is 0.
    const int64_t lTotal = pCurrentObject ? pCurrentObject->GetPlainValue(lPercentBase) : 0;
    return TSizeFormat::GetPercentOfParentInPPM(pObject->GetPlainValue(lPercentBase), lTotal);
  }
  if (TMetaDataHelper::IsViewType(pColumn, vt_SizeChange) ||
      TMetaDataHelper::IsViewType(pColumn, vt_SizeChangePercent)) {
    // This has to precede GetSizeArray, which goes through the folder's root and raises when the
    // root has no comparison data.
    if (!IsCompared(pCurrentObject))
      return 0;
    const int64_t lChange = GetSizeArray(pCurrentObject, true)->GetValue(KeyOf(pObject), lPercentBase, nullptr);
    if (TMetaDataHelper::IsViewType(pColumn, vt_SizeChange))
      return lChange;
    return TSizeFormat::GetPlainSizeChangePercentValue(pObject->GetPlainValue(lPercentBase), lChange);
  }
  return TBaseViewModelProvider::GetValue(pObject, pColumn, pCurrentObject);
}

void TAssocSizeArrayViewModelProvider::GetImageIndex(const Ref<IMetaDataFormatter>& pObject, TImageKind pKind,
                                                     int pImageSize, TImageIndex& pImageIndex, Ref<IInterface>& pImages)
{
  // On the other path pImages is left as the caller passed it, so the index of -1 is the sign that
  // there is no image.
  if (Supports<IImageProvider>(pObject)) {
    TBaseViewModelProvider::GetImageIndex(pObject, pKind, pImageSize, pImageIndex, pImages);
    return;
  }
  // The coloured squares of the keys and the icons of file types come with the image lists
  // of the user interface.
  pImageIndex = -1;
}

// The branches run from values to texts. A value column whose rows do not both offer
// IBasicSizeData is not decided by the first branch and falls through to the text comparison at
// the end.
int TAssocSizeArrayViewModelProvider::Compare(const Ref<IMetaDataFormatter>& pItem1,
                                              const Ref<IMetaDataFormatter>& pItem2,
                                              const Ref<IHierarchicalElement>& pCurrentObject)
{
  const TShellColumnId lColumn = GetSortColumn();
  if (TMetaDataHelper::IsInViewTypes(lColumn, TViewTypes{vt_Size, vt_Allocated, vt_Files, vt_Percent})) {
    const Ref<IBasicSizeData> lData1 = Supports<IBasicSizeData>(pItem1);
    const Ref<IBasicSizeData> lData2 = Supports<IBasicSizeData>(pItem2);
    if (lData1 && lData2)
      return TCustomAssocSizeArray::Compare(lData1, lData2, lColumn);
  }
  // The change texts are parsed back into numbers, so they must carry no unit: "12.5 MB" would not
  // parse and would count as 0.
  const TSizeFormat lPlain = TSizeFormat::Plain();
  // Going through the virtual GetText lets group rows compare by their summed change, which the
  // descendant computes. Rows with an empty text count as 0 and compare as equal.
  if (TMetaDataHelper::IsViewType(lColumn, vt_SizeChange))
    return SignOf(NumberOfChangeText(GetText(pItem1, lColumn, pCurrentObject, lPlain)) -
                  NumberOfChangeText(GetText(pItem2, lColumn, pCurrentObject, lPlain)));
  if (TMetaDataHelper::IsViewType(lColumn, vt_SizeChangePercent))
    return SignOf(NumberOfRatioText(GetText(pItem1, lColumn, pCurrentObject, lPlain)) -
                  NumberOfRatioText(GetText(pItem2, lColumn, pCurrentObject, lPlain)));
  // The remaining columns use the configured format, so the order follows the same texts the
  // user's settings produce.
  const TSizeFormat lFormat = TModelSettings::Current()->SizeFormat;
  return CompareTextLogical(GetText(pItem1, lColumn, pCurrentObject, lFormat),
                            GetText(pItem2, lColumn, pCurrentObject, lFormat));
}

int64_t TAssocSizeArrayViewModelProvider::GetExportItemCount(const Ref<IHierarchicalElement>& pObject,
                                                             const TRecursionLevel& pRecursionLevel,
                                                             bool& pIncludesSubItems)
{
  (void)pRecursionLevel;
  (void)pIncludesSubItems;
  // Counts entries of the current array, not rows: grouping, the added row of the limit element
  // and keys found only in the compared scan do not enter the number.
  const Ref<ICustomAssocSizeArray> lArray = GetSizeArray(pObject, false);
  return lArray ? lArray->GetCount(true) : 0;
}

void TAssocSizeArrayViewModelProvider::GetStyleSettings(const Ref<IMetaDataFormatter>& pObject,
                                                        const TShellColumnId& pColumn,
                                                        const Ref<IHierarchicalElement>& pCurrentObject,
                                                        TCustomStyleSettings& pStyles)
{
  // The name is read as displayed, so "(none)" has to be turned back into the key "." before it
  // can match the limit element. Both places use the same resource string, so this also holds for
  // a translated text.
  QString lName = GetText(pObject, Own(vt_Name), pCurrentObject, TModelSettings::Current()->SizeFormat);
  if (lName == ResStr("(none)"))
    lName = QStringLiteral(".");
  if (CompareText(lName, GetLimitElement()) == 0 || IsGroupRow(pObject))
    pStyles.FontStyle.Include(fsBold);
  else
    pStyles.FontStyle.Exclude(fsBold);
  if (!TMetaDataHelper::IsChangeColumn(pColumn))
    return;
  // The colour follows the sign of the text. An unchanged or empty cell starts with neither sign
  // and keeps the font colour the caller passed in.
  const QString lText = GetText(pObject, pColumn, pCurrentObject, TSizeFormat::Plain());
  if (lText.startsWith(QLatin1Char('-')))
    pStyles.FontColor = ColorSizeDecrease;
  else if (lText.startsWith(QLatin1Char('+')))
    pStyles.FontColor = ColorSizeIncrease;
}

// ---- TExtensionsViewModelProvider ----------------------------------------------------------

Ref<ICustomAssocSizeArray> TExtensionsViewModelProvider::GetSizeArray(const Ref<IHierarchicalElement>& pObject,
                                                                      bool pCompared)
{
  // The same selector is applied to the folder and to its counterpart in the compared scan, so
  // extension totals are subtracted from extension totals.
  return SizeArrayOf(
      pObject, pCompared, [](IDistributionProvider& pProvider) { return pProvider.GetExtensionSizeArray(); },
      [] { return Ref<ICustomAssocSizeArray>(Make<TExtensionSizeArray>()); });
}

QString TExtensionsViewModelProvider::GetLimitElement()
{
  // The shared pointer is kept in a local because the settings are used over several statements. A
  // group filter is let through as well, since in the grouped view its caption names a row.
  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  const TFormatId lFormat = lSettings->FilteredViewType.Column.fmtid;
  if (lFormat == THierarchicalComparer::ExtensionsFilterFormatId ||
      lFormat == THierarchicalComparer::GroupsFilterFormatId)
    return LimitElementOf(*lSettings);
  return QString();
}

Ref<IViewModelRows> TExtensionsViewModelProvider::ComputeViewModel(const Ref<IHierarchicalElement>& pObject)
{
  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  // Without groups to put them in, the extensions would all be left out.
  const Ref<IFileTypeGroups> lGroups = TExtensionSizeArray::CurrentFileTypeGroups();
  if (!lSettings->GroupExtensionsByFileType || !lGroups || lGroups->GetCount() == 0)
    return ComputeEntryRows(*lSettings, pObject);
  return ComputeGroupRows(*lSettings, pObject);
}

Ref<IViewModelRows> TExtensionsViewModelProvider::ComputeGroupRows(const TModelSettings& pSettings,
                                                                   const Ref<IHierarchicalElement>& pObject)
{
  const Ref<ICustomAssocSizeArray> lSizeArray = GetSizeArray(pObject, false);
  if (!lSizeArray)
    return RowsOf(TRowList());
  const bool lChange = IsChangeView(pSettings, pObject);
  const Ref<ICustomAssocSizeArray> lSource = lChange ? GetSizeArray(pObject, true) : lSizeArray;
  QString lLimit = GetLimitElement();
  const TFormatId lFilterFormat = pSettings.FilteredViewType.Column.fmtid;
  const Ref<IFileTypeGroups> lGroups = TExtensionSizeArray::CurrentFileTypeGroups();

  // Group caption -> group row (exact comparison), in the order the groups were first met.
  QHash<QString, Ref<TSizeDataGroup>> lByCaption;
  TRowList lRows;
  // Finds the row of a caption or makes it. The hash serves the lookup and gives nil for an
  // unknown caption; it has no order of its own, so lRows keeps the order of first use.
  const auto lGroupRow = [&](const QString& pCaption) {
    Ref<TSizeDataGroup> lGroup = lByCaption.value(pCaption);
    if (!lGroup) {
      lGroup = Make<TSizeDataGroup>(pCaption);
      lByCaption.insert(pCaption, lGroup);
      lRows.append(lGroup);
      // pCaption can be a reference to lLimit itself, as in the call for an empty group further
      // down. Clearing lLimit then empties pCaption too, so it must not be read after this point.
      if (pCaption == lLimit && lFilterFormat == THierarchicalComparer::GroupsFilterFormatId)
        lLimit.clear();
    }
    return lGroup;
  };
  // The first call adds to the totals of the group, the second makes the entry its child. Both are
  // needed, or the group's sum and its children would disagree.
  const auto lAddToGroup = [](const Ref<TSizeDataGroup>& pGroup, const Ref<IBasicSizeData>& pEntry) {
    pGroup->Add(pEntry);
    pGroup->GetChildList()->Add(pEntry);
  };

  if (lGroups) {
    // Sums are taken from the current entries; in the change view the difference array
    // only decides which keys take part.
    TCustomAssocSizeArray::FillCustomAssocSizeArrayGrouped(
        lSource,
        [&](const QString& pKey, int pGroupIndex, bool pAdditionalMatch) {
          // Runs once per match of a key with a group. An extension with 100 bytes that belongs to
          // two groups adds 100 to both, so the shares of all groups can exceed 100 percent
          // together.
          const Ref<TSizeDataGroup> lGroup = lGroupRow(lGroups->GetItem(pGroupIndex)->GetCaption());
          Ref<IBasicSizeData> lEntry = lSizeArray->GetOrCreate(pKey);
          if (pAdditionalMatch) {
            // A separate child object in every further group.
            Ref<TNamedSizeData> lCopy = Make<TNamedSizeData>(QString());
            lCopy->Assign(lEntry);
            lEntry = lCopy;
          }
          lAddToGroup(lGroup, lEntry);
          if (pKey == lLimit && lFilterFormat == THierarchicalComparer::ExtensionsFilterFormatId)
            lLimit.clear();
        },
        !lChange, lGroups);
  }

  // A limit still set here means the loop met no row for the filter.
  if (!lLimit.isEmpty()) {
    if (lFilterFormat == THierarchicalComparer::GroupsFilterFormatId) {
      lGroupRow(lLimit); // an empty row for a group without files
    } else if (lGroups) {
      // The extension filtered by goes, empty, under the first group that takes it.
      for (int lIndex = 0; lIndex < lGroups->GetCount(); ++lIndex) {
        const Ref<IFileTypeGroup> lGroup = lGroups->GetItem(lIndex);
        if (lGroup && lGroup->MatchesExtension(lLimit)) {
          // A separate object is used in place of GetOrCreate, so the folder's array gains no
          // entry. The row of the group is reused if it exists, and being empty the child leaves
          // its sum unchanged; if no group matches, no row is added.
          lAddToGroup(lGroupRow(lGroup->GetCaption()), Make<TNamedSizeData>(lLimit));
          break;
        }
      }
    }
  }
  return RowsOf(std::move(lRows));
}

int64_t TExtensionsViewModelProvider::GroupChange(const TModelSettings& pSettings,
                                                  const Ref<IMetaDataFormatter>& pGroup,
                                                  const Ref<IHierarchicalElement>& pCurrentObject)
{
  if (!IsCompared(pCurrentObject))
    return 0;
  const Ref<IFileTypeGroups> lGroups = TExtensionSizeArray::CurrentFileTypeGroups();
  const Ref<IFileTypeGroup> lGroup = lGroups ? lGroups->GetGroupByCaption(KeyOf(pGroup)) : nullptr;
  if (!lGroup)
    return 0;
  // The children of a group row hold current totals, so the change cannot be read from the row. It
  // is summed from the difference array over the extensions of the group.
  return TExtensionSizeArray::CalculateSizeDataForGroup(GetSizeArray(pCurrentObject, true), lGroup,
                                                        pSettings.DefaultViewTypeForPercent, lGroups);
}

QString TExtensionsViewModelProvider::GetText(const Ref<IMetaDataFormatter>& pObject, const TShellColumnId& pColumn,
                                              const Ref<IHierarchicalElement>& pCurrentObject,
                                              const TSizeFormat& pSizeFormat)
{
  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  const TShellColumnId lPercentBase = lSettings->DefaultViewTypeForPercent;
  const int lKind = KindOf(pColumn);
  // Ungrouped rows and the children of groups take this path. Just the type columns and the name
  // of files without extension are written here; the rest is left to GetEntryText.
  if (!IsGroupRow(pObject)) {
    const QString lKey = KeyOf(pObject);
    const bool lNoExtension = lKey.isEmpty() || lKey == QStringLiteral(".") || lKey == ResStr("(none)");
    if (lKind == vt_FileType || lKind == vt_Description)
      return lNoExtension ? ResStr("No file extension") : FileTypeOfExtension(lKey);
    // This changes the displayed name alone. KeyOf still gives the original key, so lookups in the
    // arrays keep working.
    if (lKind == vt_Name && (lKey.isEmpty() || lKey == QStringLiteral(".")))
      return ResStr("(none)");
    return GetEntryText(*lSettings, pObject, pColumn, pCurrentObject, pSizeFormat);
  }

  // Without a folder in a tree a group row has no text in any column, its name included.
  if (!pCurrentObject || !pCurrentObject->GetRoot())
    return QString();
  const bool lCompared = IsCompared(pCurrentObject);
  switch (lKind) {
  case vt_Percent: {
    // The tiny addend prevents 0 divided by 0 in an empty folder, where the share becomes 0. For
    // real totals it does not show: 250 of 1000 still gives 25.
    const double lShare = static_cast<double>(pObject->GetPlainValue(lPercentBase)) /
                          (static_cast<double>(pCurrentObject->GetPlainValue(lPercentBase)) + 1e-8) * 100.0;
    return TSizeFormat::FormatPercent(lShare, static_cast<unsigned>(std::max(0, pSizeFormat.Decimals)),
                                      pSizeFormat.IncludeUnit);
  }
  case vt_FileType:
  case vt_Description: {
    const Ref<IFileTypeGroups> lGroups = TExtensionSizeArray::CurrentFileTypeGroups();
    const Ref<IFileTypeGroup> lGroup = lGroups ? lGroups->GetGroupByCaption(KeyOf(pObject)) : nullptr;
    return lGroup ? lGroup->GetDescription() : QString();
  }
  case vt_SizeChange: {
    if (!lCompared)
      return QString();
    const int64_t lChange = GroupChange(*lSettings, pObject, pCurrentObject);
    // With a base that is not a size, such as the number of files, the change is written as bare
    // digits without a unit.
    const QString lText = TMetaDataHelper::IsInViewTypes(lPercentBase, cSizeColumns) ? pSizeFormat.Format(lChange)
                                                                                     : QString::number(lChange);
    return lChange > 0 ? QStringLiteral("+") + lText : lText;
  }
  case vt_SizeChangePercent:
    if (!lCompared)
      return QString();
    return TSizeFormat::GetFormattedSizeGrowthPercentString(
        pObject->GetPlainValue(lPercentBase), GroupChange(*lSettings, pObject, pCurrentObject), pSizeFormat.Decimals);
  default: return GetEntryText(*lSettings, pObject, pColumn, pCurrentObject, pSizeFormat);
  }
}

int64_t TExtensionsViewModelProvider::GetValue(const Ref<IMetaDataFormatter>& pObject, const TShellColumnId& pColumn,
                                               const Ref<IHierarchicalElement>& pCurrentObject)
{
  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  // Mirrors GetText: extensions use the shared code at once, groups only for columns other than
  // the change columns, because a lookup by caption in the difference array would not give the
  // group's sum.
  if (!IsGroupRow(pObject))
    return GetEntryValue(*lSettings, pObject, pColumn, pCurrentObject);
  if (!pCurrentObject || !pCurrentObject->GetRoot())
    return 0;
  if (TMetaDataHelper::IsViewType(pColumn, vt_SizeChange))
    return GroupChange(*lSettings, pObject, pCurrentObject);
  if (TMetaDataHelper::IsViewType(pColumn, vt_SizeChangePercent)) {
    if (!IsCompared(pCurrentObject))
      return 0;
    return TSizeFormat::GetPlainSizeChangePercentValue(pObject->GetPlainValue(lSettings->DefaultViewTypeForPercent),
                                                       GroupChange(*lSettings, pObject, pCurrentObject));
  }
  return GetEntryValue(*lSettings, pObject, pColumn, pCurrentObject);
}

Ref<IViewModelProvider<IHierarchicalElement>> TExtensionsViewModelProvider::Clone()
{
  const Ref<TExtensionsViewModelProvider> lClone = Make<TExtensionsViewModelProvider>(GetTitle(ms_UnSpecified));
  // The constructor takes just the title, so the sort state has to be carried over here for the
  // clone to order its rows as this view model does.
  lClone->SetSortColumn(GetSortColumn(), GetSortDirection());
  return lClone;
}

// ---- TUsersViewModelProvider ---------------------------------------------------------------

Ref<ICustomAssocSizeArray> TUsersViewModelProvider::GetSizeArray(const Ref<IHierarchicalElement>& pObject,
                                                                 bool pCompared)
{
  // Differs from the extensions list only in the array it picks and the empty one it creates; the
  // comparison itself is shared.
  return SizeArrayOf(
      pObject, pCompared, [](IDistributionProvider& pProvider) { return pProvider.GetUserSizeArray(); },
      [] { return Ref<ICustomAssocSizeArray>(Make<TUserSizeArray>()); });
}

QString TUsersViewModelProvider::GetLimitElement()
{
  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  // While the window is filtered by an extension or a group, this list has no limit element, so no
  // owner row is added for the filter.
  if (lSettings->FilteredViewType.Column.fmtid == THierarchicalComparer::UsersFilterFormatId)
    return LimitElementOf(*lSettings);
  return QString();
}

Ref<IViewModelProvider<IHierarchicalElement>> TUsersViewModelProvider::Clone()
{
  const Ref<TUsersViewModelProvider> lClone = Make<TUsersViewModelProvider>(GetTitle(ms_UnSpecified));
  lClone->SetSortColumn(GetSortColumn(), GetSortDirection());
  return lClone;
}
