/*
 * Orders items of the size tree by a column and computes the numbers and texts that a statistics
 * filter changes. The public Compare overloads take the current settings and end in CompareBy,
 * which returns an ascending result; direction is applied on top of it, in the settings-driven
 * Compare. Under a filter, values come from GetFilteredValue, which reads one key's share from a
 * folder's extension or owner statistics. GetPercentOfParent and FilteredFormattedString build on
 * that function, so order, percentages and texts follow the same filter. One settings object is
 * handed down through a whole call, so its parts cannot disagree.
 */
#include "model/Qiv.VizoZorerEvorizizuz.HierarchicalObject.Comparer.h"

#include "core/base/Qiv.StringUtils.h"
#include "core/paths/Qiv.Shell.PathList.h"
#include "core/shell/Qiv.Shell.Types.PropertyValue.h"
#include "model/Korvalin.Folder.Interfaces.h"
#include "model/Korvalin.Interfaces.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.VizoZorerEvorizizuz.SizeArrays.h"

#include <atomic>

namespace {

// Columns GetFilteredValue can answer for a single filter key; for a column outside this list the
// filter is ignored and the plain value returned.
constexpr TViewTypes cFilterableViewTypes{vt_Size,  vt_Allocated, vt_Percent,    vt_Wasted,           vt_CDSize,
                                          vt_Files, vt_Folders,   vt_SizeChange, vt_SizeChangePercent};
// Consulted in the default branch of CompareBy: a column listed here is ordered by its plain
// value, one that is not by its text. Columns with a case of their own in that switch do not get
// this far.
constexpr TViewTypes cNumericViewTypes{vt_Size,
                                       vt_Allocated,
                                       vt_Percent,
                                       vt_Wasted,
                                       vt_CDSize,
                                       vt_Files,
                                       vt_Folders,
                                       vt_LastChange,
                                       vt_LastAccess,
                                       vt_CreationDate,
                                       vt_CompressionRate,
                                       vt_DirLevel,
                                       vt_AverageFileSize,
                                       vt_CurrentDate,
                                       vt_Hardlinks,
                                       vt_ADS,
                                       vt_OfficeLastSaveDate,
                                       vt_SizeChange,
                                       vt_SizeChangePercent,
                                       vt_SizeChangeLastWeek,
                                       vt_SizeChangeLastMonth,
                                       vt_PathLength,
                                       vt_FilesChange,
                                       vt_Cost,
                                       vt_VersionCount,
                                       vt_ImageIndex,
                                       vt_NameLength};
// Columns whose text is built here from the filtered number. vt_Files is written as a count and
// vt_Percent as a percentage; the others go through the size format.
constexpr TViewTypes cSizeFormattedViewTypes{vt_Size,
                                             vt_Allocated,
                                             vt_Percent,
                                             vt_Wasted,
                                             vt_CDSize,
                                             vt_Files,
                                             vt_AverageFileSize,
                                             vt_ADS,
                                             vt_SizeChange,
                                             vt_SizeChangeLastWeek,
                                             vt_SizeChangeLastMonth};

// Owns one reference to the shared comparer once GetInstance has published it.
std::atomic<IComparer<Ref<IHierarchicalObject>>*> gHierarchicalComparer{nullptr};

enum class TFilterKind { Extensions, Groups, Users, FileAges, None };

// The format id of a filter column says which statistics it reads; its property id is the key's
// number in the columns mapper. FileAges is recognised, so CompareBy treats it as a filter column,
// but GetFilteredValue raises an exception for it.
TFilterKind KindOf(const TShellColumnId& pFilter)
{
  const TFormatId& lFormat = pFilter.Column.fmtid;
  if (lFormat == THierarchicalComparer::ExtensionsFilterFormatId)
    return TFilterKind::Extensions;
  if (lFormat == THierarchicalComparer::GroupsFilterFormatId)
    return TFilterKind::Groups;
  if (lFormat == THierarchicalComparer::UsersFilterFormatId)
    return TFilterKind::Users;
  if (lFormat == THierarchicalComparer::FileAgesFilterFormatId)
    return TFilterKind::FileAges;
  return TFilterKind::None;
}

// Compares instead of subtracting, because the difference of two distant 64-bit values can
// overflow and turn the order around.
int Sign(int64_t pValue1, int64_t pValue2) noexcept
{
  return pValue1 < pValue2 ? -1 : (pValue1 > pValue2 ? 1 : 0);
}

int ComparePlain(IHierarchicalBase* pItem1, IHierarchicalBase* pItem2, const TShellColumnId& pColumn)
{
  return Sign(pItem1->GetPlainValue(pColumn), pItem2->GetPlainValue(pColumn));
}

// File times are unsigned tick counts: "no value" ($8000000000000000) sorts after every date.
int CompareFileTimes(IHierarchicalBase* pItem1, IHierarchicalBase* pItem2, const TShellColumnId& pColumn)
{
  const auto lTime1 = static_cast<uint64_t>(pItem1->GetPlainValue(pColumn));
  const auto lTime2 = static_cast<uint64_t>(pItem2->GetPlainValue(pColumn));
  return lTime1 < lTime2 ? -1 : (lTime1 > lTime2 ? 1 : 0);
}

int CompareTexts(IHierarchicalBase* pItem1, IHierarchicalBase* pItem2, const TShellColumnId& pColumn)
{
  return CompareTextLogical(pItem1->GetFormattedString(pColumn), pItem2->GetFormattedString(pColumn));
}

// The node that gathers a folder's files counts as a folder here even if IsFolder denies it, so
// that a filter applies to its statistics as well.
bool IsFolderLike(IHierarchicalBase* pObject)
{
  if (pObject->IsFolder())
    return true;
  Ref<IHierarchicalElement> lElement = Supports<IHierarchicalElement>(pObject);
  if (!lElement)
    return false;
  const THierarchicalObjectType lType = lElement->GetHierarchicalObjectType();
  return lType == htFolder || lType == htFileCollection;
}

// The statistics array a filter reads: extensions for extension and group filters, owners
// for user filters.
Ref<ICustomAssocSizeArray> ArrayOf(const Ref<IDistributionProvider>& pProvider, TFilterKind pKind)
{
  return pKind == TFilterKind::Users ? pProvider->GetUserSizeArray() : pProvider->GetExtensionSizeArray();
}

int64_t ValueOfKey(const Ref<ICustomAssocSizeArray>& pArray, TFilterKind pKind, const QString& pKey,
                   const TShellColumnId& pViewType)
{
  if (pKind != TFilterKind::Groups)
    return pArray->GetValue(pKey, pViewType, nullptr);
  // A group has no entry of its own: its value is calculated from the extension array with the
  // current group definitions, so pArray must be the extension array, as ArrayOf supplies it.
  Ref<IFileTypeGroups> lGroups = TExtensionSizeArray::CurrentFileTypeGroups();
  Ref<IFileTypeGroup> lGroup = lGroups ? lGroups->GetGroupByCaption(pKey) : nullptr;
  return TExtensionSizeArray::CalculateSizeDataForGroup(pArray, lGroup, pViewType, lGroups);
}

// The percentage base; a base that is itself the percentage stands for its plain value.
bool PercentBaseOf(const TModelSettings& pSettings, TShellColumnId& pBase)
{
  // pBase is set even when the result is false. Callers must check the result before using it: a
  // base of vt_Percent would send CompareBy and GetFilteredValue back into themselves without end.
  pBase = pSettings.DefaultViewTypeForPercent;
  return !TMetaDataHelper::IsViewType(pBase, vt_Percent);
}

// The comparer of Construct: one column, with the tie-break by name.
class TColumnComparer : public TInterfacedObject, public virtual IComparer<Ref<IHierarchicalObject>>
{
public:
  explicit TColumnComparer(const TShellColumnId& pViewType)
      : fViewType(pViewType)
  {
  }
  int Compare(const Ref<IHierarchicalObject>& Left, const Ref<IHierarchicalObject>& Right) override
  {
    // The result is ascending whatever the column: sizes 10 and 20 give -1. A caller that wants
    // the largest first has to reverse it. The temporary snapshot lives until the end of this full
    // expression, so the settings reference stays valid throughout the call.
    return THierarchicalComparer::CompareBy(*TModelSettings::TThreadSnapshot(), Left.get(), Right.get(), fViewType,
                                            true);
  }

private:
  const TShellColumnId fViewType;
};

} // namespace

Ref<IComparer<Ref<IHierarchicalObject>>> THierarchicalComparer::GetInstance()
{
  // The acquire load pairs with the releasing exchange below, so a thread that sees the pointer
  // also sees the finished object.
  IComparer<Ref<IHierarchicalObject>>* lCurrent = gHierarchicalComparer.load(std::memory_order_acquire);
  if (!lCurrent) {
    IComparer<Ref<IHierarchicalObject>>* lNew = Make<THierarchicalComparer>().Detach();
    // If two threads get here together, one exchange succeeds. The other fails and writes the
    // winner's pointer into lCurrent, so both return the same comparer.
    if (gHierarchicalComparer.compare_exchange_strong(lCurrent, lNew, std::memory_order_acq_rel,
                                                      std::memory_order_acquire))
      lCurrent = lNew;
    else
      lNew->Release(); // another thread published first
  }
  return Ref<IComparer<Ref<IHierarchicalObject>>>(lCurrent);
}

Ref<IComparer<Ref<IHierarchicalObject>>> THierarchicalComparer::Construct(const TShellColumnId& pViewType)
{
  return Make<TColumnComparer>(pViewType);
}

int THierarchicalComparer::Compare(const Ref<IHierarchicalObject>& Left, const Ref<IHierarchicalObject>& Right)
{
  // The shared pointer keeps this settings object alive for the whole comparison, even if new
  // settings are published meanwhile.
  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  if (lSettings->ShowSizeChangesIfCompared && Left) {
    Ref<IHierarchicalRoot> lRoot = Left->GetRoot();
    // In a tree that shows a comparison, growth overrides the chosen sort column. The negation
    // puts the largest growth first: changes of 500 and 200 compare as 1 and are returned as -1.
    // The root of Left alone decides this.
    if (lRoot && (lRoot->GetState() & RootShowsComparison) != 0)
      return -CompareBy(*lSettings, Left.get(), Right.get(), TViewTypeHelper::ToMetaData(vt_SizeChange), true);
  }
  const int lResult = CompareBy(*lSettings, Left.get(), Right.get(), lSettings->SortBy, true);
  // Negating also turns the name tie-break round, which CompareBy allows for by returning it
  // reversed.
  return TMetaDataHelper::IsInViewTypes(lSettings->SortBy, DescendingViewTypes) ? -lResult : lResult;
}

int THierarchicalComparer::Compare(const Ref<IHierarchicalElement>& pItem1, const Ref<IHierarchicalElement>& pItem2)
{
  // Uses the shared comparer, so the order is that of the settings, including the growth override
  // and the descending columns.
  return GetInstance()->Compare(pItem1, pItem2);
}

int THierarchicalComparer::Compare(const Ref<IHierarchicalElement>& pItem1, const Ref<IHierarchicalElement>& pItem2,
                                   const TShellColumnId& pCompareType)
{
  // These extra rules apply to the name column alone. The result is not negated for descending
  // columns, unlike that of the Compare that reads the sort column from the settings.
  if (TMetaDataHelper::IsViewType(pCompareType, vt_Name)) {
    const THierarchicalObjectType lType1 = pItem1->GetHierarchicalObjectType();
    const THierarchicalObjectType lType2 = pItem2->GetHierarchicalObjectType();
    if (lType1 != lType2) {
      // Folders first. A file and the files node are left to the names, so the order
      // stays consistent in both directions.
      if (lType1 == htFolder)
        return -1;
      if (lType2 == htFolder)
        return 1;
    } else if (pItem1->GetFolderState().Contains(fsIsRoot)) {
      const bool lNetwork1 = TQivPathList::IsUNCPath(pItem1->GetFullPath());
      const bool lNetwork2 = TQivPathList::IsUNCPath(pItem2->GetFullPath());
      if (lNetwork1 != lNetwork2)
        return lNetwork1 ? 1 : -1;
    }
  }
  return CompareBy(*TModelSettings::TThreadSnapshot(), pItem1.get(), pItem2.get(), pCompareType, true);
}

int THierarchicalComparer::Compare(const Ref<IHierarchicalBase>& pItem1, const Ref<IHierarchicalBase>& pItem2,
                                   const TShellColumnId& pCompareType, bool pFallBackToNameIfEqual)
{
  return CompareBy(*TModelSettings::TThreadSnapshot(), pItem1.get(), pItem2.get(), pCompareType,
                   pFallBackToNameIfEqual);
}

int THierarchicalComparer::CompareBy(const TModelSettings& pSettings, IHierarchicalBase* pItem1,
                                     IHierarchicalBase* pItem2, const TShellColumnId& pCompareType,
                                     bool pFallBackToNameIfEqual)
{
  static constexpr TShellColumnId cName = TViewTypeHelper::ToMetaData(vt_Name);
  int lResult = 0;
  if (TMetaDataHelper::IsViewType(pCompareType)) {
    switch (TMetaDataHelper::AsViewType(pCompareType)) {
    case vt_Name: {
      // Folders precede other items before any name is looked at, so the texts are compared only
      // between items of the same sort.
      const bool lFolder1 = pItem1->IsFolder();
      if (lFolder1 != pItem2->IsFolder())
        return lFolder1 ? -1 : 1;
      lResult = CompareTexts(pItem1, pItem2, cName);
      break;
    }
    case vt_Size:
    case vt_Allocated:
    case vt_CDSize:
    case vt_Files:
      // With a filter set, the order follows the filtered numbers: a folder of 900 with 10 under
      // the filter ranks below a folder of 100 with 50 under it.
      if (pSettings.FilteredViewType.IsValid())
        lResult = Sign(GetFilteredValue(pSettings, pItem1, pCompareType, pSettings.FilteredViewType),
                       GetFilteredValue(pSettings, pItem2, pCompareType, pSettings.FilteredViewType));
      else
        lResult = ComparePlain(pItem1, pItem2, pCompareType);
      break;
    case vt_Percent: {
      TShellColumnId lBase;
      // Siblings share one parent, so ordering by the base value gives the same order as ordering
      // by their shares of it. PercentBaseOf excludes vt_Percent as the base, which keeps this
      // call from recursing endlessly.
      if (PercentBaseOf(pSettings, lBase))
        return CompareBy(pSettings, pItem1, pItem2, lBase, true);
      lResult = ComparePlain(pItem1, pItem2, pCompareType);
      break;
    }
    case vt_LastChange:
    case vt_LastAccess:
    case vt_CreationDate: lResult = CompareFileTimes(pItem1, pItem2, pCompareType); break;
    case vt_Owner:
      lResult = CompareText(pItem1->GetFormattedString(pCompareType), pItem2->GetFormattedString(pCompareType));
      break;
    case vt_SizeChangePercent:
      lResult = ComparePlain(pItem1, pItem2, pCompareType);
      // Equal percentages are separated by the absolute change: 10 to 15 and 1000 to 1500 are both
      // half as much again, but 500 ranks above 5.
      if (lResult == 0)
        lResult = ComparePlain(pItem1, pItem2, TViewTypeHelper::ToMetaData(vt_SizeChange));
      break;
    case vt_DirLevelAbsolute: lResult = ComparePlain(pItem1, pItem2, pCompareType); break;
    default:
      if (TMetaDataHelper::IsInViewTypes(pCompareType, cNumericViewTypes))
        lResult = ComparePlain(pItem1, pItem2, pCompareType);
      else
        lResult = CompareTexts(pItem1, pItem2, pCompareType);
      break;
    }
  } else {
    // Columns that are not view types may be numeric or not, so the numbers are tried first and
    // the texts decide between equal ones. For filter columns the texts are left out and a tie
    // goes straight to the names.
    lResult = ComparePlain(pItem1, pItem2, pCompareType);
    if (lResult == 0 && KindOf(pCompareType) == TFilterKind::None)
      lResult = CompareTexts(pItem1, pItem2, pCompareType);
  }
  if (lResult == 0 && pFallBackToNameIfEqual)
    lResult = -CompareTexts(pItem1, pItem2, cName);
  return lResult;
}

bool THierarchicalComparer::Equals(const Ref<IHierarchicalBase>& pItem1, const Ref<IHierarchicalBase>& pItem2)
{
  // Identities are compared rather than the pointers, since one object can be reached through
  // different interface pointers.
  if (ObjectIdentity(pItem1.get()) == ObjectIdentity(pItem2.get()))
    return true;
  if (!pItem1 || !pItem2)
    return false;
  static constexpr TShellColumnId cFullPath = TViewTypeHelper::ToMetaData(vt_FullPath);
  // Different objects with the same full path are equal, for example the same folder in two trees.
  // The comparison is case-sensitive, so paths that differ only in case are not equal.
  return pItem1->GetFormattedString(cFullPath) == pItem2->GetFormattedString(cFullPath);
}

int64_t THierarchicalComparer::GetFilteredValue(const Ref<IHierarchicalBase>& pObject, const TShellColumnId& pViewType,
                                                const TShellColumnId& pFilterViewType)
{
  return GetFilteredValue(*TModelSettings::TThreadSnapshot(), pObject.get(), pViewType, pFilterViewType);
}

int64_t THierarchicalComparer::GetFilteredValue(const TModelSettings& pSettings, IHierarchicalBase* pObject,
                                                const TShellColumnId& pViewType, const TShellColumnId& pFilterViewType)
{
  // Without a filter, for other columns and for single files the plain value is returned. A file
  // therefore keeps its own value even if it does not belong to the filtered key.
  if (!pFilterViewType.IsValid() || !TMetaDataHelper::IsInViewTypes(pViewType, cFilterableViewTypes) ||
      !IsFolderLike(pObject))
    return pObject->GetPlainValue(pViewType);
  if (TMetaDataHelper::IsViewType(pViewType, vt_Percent)) {
    // GetPercentOfParent calls back into this function, but with the base column, which it has
    // checked not to be vt_Percent, so the recursion ends there.
    Ref<IHierarchicalObject> lObject = Supports<IHierarchicalObject>(pObject);
    return lObject ? GetPercentOfParent(pSettings, lObject.get()) : NoPlainValue;
  }
  Ref<IDistributionProvider> lProvider = Supports<IDistributionProvider>(pObject);
  // NoPlainValue rather than 0: no statistics means the value is unknown, not that nothing matches
  // the filter.
  if (!lProvider)
    return NoPlainValue;
  const TFilterKind lKind = KindOf(pFilterViewType);
  if (lKind != TFilterKind::Extensions && lKind != TFilterKind::Groups && lKind != TFilterKind::Users)
    throw EInvalidArgumentValue(
        QStringLiteral("pFilterViewType"), TMetaDataHelper::GetCaption(pFilterViewType),
        QStringLiteral("Unknown filter type. Supported are Extensions, Groups, and Users only!"));
  Ref<ICustomAssocSizeArray> lArray = ArrayOf(lProvider, lKind);
  if (!lArray || !pSettings.CustomColumnsMapper)
    return NoPlainValue;
  // The mapper turns the column's property id back into the extension, group caption or owner
  // name. The id must be one the mapper handed out, because GetName raises an error for an unknown
  // index.
  const QString lKey = pSettings.CustomColumnsMapper->GetName(static_cast<int32_t>(pFilterViewType.Column.pid));

  if (!TMetaDataHelper::IsViewType(pViewType, vt_SizeChange) &&
      !TMetaDataHelper::IsViewType(pViewType, vt_SizeChangePercent))
    return ValueOfKey(lArray, lKind, lKey, pViewType);

  // Growth: the value now against the value in the compared data.
  Ref<IHierarchicalElement> lElement = Supports<IHierarchicalElement>(pObject);
  Ref<IHierarchicalRoot> lRoot = lElement ? lElement->GetRoot() : nullptr;
  // The counterpart comes from the root's comparison data. Without one that has statistics of its
  // own there is nothing to measure growth against, and the result is NoPlainValue.
  Ref<ICompareDataProvider> lCompareData = Supports<ICompareDataProvider>(lRoot);
  Ref<IHierarchicalElement> lCounterpart = lCompareData ? lCompareData->GetCompareElement(lElement) : nullptr;
  Ref<IDistributionProvider> lPreviousProvider = Supports<IDistributionProvider>(lCounterpart);
  if (!lPreviousProvider)
    return NoPlainValue;
  // Growth is measured in the column chosen as percentage base, so with vt_Allocated as base
  // vt_SizeChange is a change of allocated space.
  const TShellColumnId lBase = pSettings.DefaultViewTypeForPercent;
  const int64_t lCurrent = ValueOfKey(lArray, lKind, lKey, lBase);
  Ref<ICustomAssocSizeArray> lPreviousArray = ArrayOf(lPreviousProvider, lKind);
  // A counterpart without a statistics array counts as 0 before. With 500 now and 200 before the
  // difference is 300; without the array it is the full 500.
  const int64_t lPrevious = lPreviousArray ? ValueOfKey(lPreviousArray, lKind, lKey, lBase) : 0;
  const int64_t lDifference = lCurrent - lPrevious;
  if (TMetaDataHelper::IsViewType(pViewType, vt_SizeChange))
    return lDifference;
  // A placeholder left by the lookup stands for nothing in the compared data: all of the
  // value is growth, but there is nothing to take a share of.
  if (lCounterpart->GetFolderState().Contains(fsIsDummyForComparison))
    return NoPlainValue;
  // Takes the current value and the difference, not the previous value: 500 and 300 in the example
  // of 500 now and 200 before.
  return TSizeFormat::GetPlainSizeChangePercentValue(lCurrent, lDifference);
}

int64_t THierarchicalComparer::GetPercentOfParent(const Ref<IHierarchicalObject>& pElement)
{
  return GetPercentOfParent(*TModelSettings::TThreadSnapshot(), pElement.get());
}

int64_t THierarchicalComparer::GetPercentOfParent(const TModelSettings& pSettings, IHierarchicalObject* pElement)
{
  // An object without a parent is measured against itself, so a root is the whole of its own
  // value.
  Ref<IHierarchicalBase> lReference = pElement;
  if (Ref<IHierarchicalElement> lElement = Supports<IHierarchicalElement>(pElement)) {
    Ref<IHierarchicalElement> lParent = lElement->GetParent();
    if (lParent && lParent->GetHierarchicalObjectType() == htFileCollection)
      lParent = lParent->GetParent(); // a file of the files node is a part of the folder
    if (lParent)
      lReference = lParent;
  }
  TShellColumnId lBase;
  if (!PercentBaseOf(pSettings, lBase))
    return NoPlainValue; // a percentage of percentages has no meaning
  // Part and whole are read with the same filter: under an extension filter a subfolder holding 50
  // of the parent's 200 for that extension passes 50 and 200, whatever else the two folders
  // contain.
  return TSizeFormat::GetPercentOfParentInPPM(
      GetFilteredValue(pSettings, pElement, lBase, pSettings.FilteredViewType),
      GetFilteredValue(pSettings, lReference.get(), lBase, pSettings.FilteredViewType));
}

QString THierarchicalComparer::GetFilteredFormattedString(const Ref<IMetaDataFormatter>& pObject,
                                                          const TShellColumnId& pViewType,
                                                          const TShellColumnId& pFilterViewType,
                                                          const TSizeFormat& pSizeFormat)
{
  const TModelSettings::TThreadSnapshot lSettings;
  const TFormattedKind lKind = FormattedKindOf(*lSettings, pViewType);
  // Decided before the interface query below, which text taken from the object itself does not
  // need.
  if (lKind == fkObjectText)
    return pObject->GetFormattedString(pViewType);
  const Ref<IHierarchicalObject> lObject = Supports<IHierarchicalObject>(pObject);
  return FilteredFormattedString(*lSettings, lKind, pObject.get(), lObject.get(), pViewType, pFilterViewType,
                                 pSizeFormat);
}

THierarchicalComparer::TFormattedKind THierarchicalComparer::FormattedKindOf(const TModelSettings& pSettings,
                                                                             const TShellColumnId& pViewType)
{
  // The kind depends on the settings and the column but not on the row, so one result holds for a
  // whole column as long as the settings object stays the same.
  const bool lSizeFormatted = TMetaDataHelper::IsInViewTypes(pViewType, cSizeFormattedViewTypes) ||
                              pViewType == TShellColumns::Volume_FreeSpace() ||
                              pViewType == TShellColumns::Volume_TotalSpace();
  // With vt_Files as the percentage base a change is a number of files, which the size format
  // would show as bytes; such columns keep the object's own text.
  if (!lSizeFormatted || (TMetaDataHelper::IsChangeColumn(pViewType) &&
                          TMetaDataHelper::IsViewType(pSettings.DefaultViewTypeForPercent, vt_Files)))
    return fkObjectText;
  if (TMetaDataHelper::IsViewType(pViewType, vt_Files))
    return fkCount;
  if (TMetaDataHelper::IsViewType(pViewType, vt_Percent))
    return fkPercent;
  return fkSize;
}

int64_t THierarchicalComparer::FilteredValueOf(const TModelSettings& pSettings, IMetaDataFormatter* pRow,
                                               IHierarchicalObject* pObject, const TShellColumnId& pViewType,
                                               const TShellColumnId& pFilterViewType)
{
  // A row that is not a tree object has no statistics to filter, so its plain value is used even
  // when a filter is set.
  return pObject ? GetFilteredValue(pSettings, pObject, pViewType, pFilterViewType) : pRow->GetPlainValue(pViewType);
}

QString THierarchicalComparer::FilteredFormattedString(const TModelSettings& pSettings, TFormattedKind pKind,
                                                       IMetaDataFormatter* pRow, IHierarchicalObject* pObject,
                                                       const TShellColumnId& pViewType,
                                                       const TShellColumnId& pFilterViewType,
                                                       const TSizeFormat& pSizeFormat)
{
  if (pKind == fkObjectText)
    return pRow->GetFormattedString(pViewType);
  const int64_t lValue = FilteredValueOf(pSettings, pRow, pObject, pViewType, pFilterViewType);
  // The marker for a missing value has to be caught before formatting, or it would appear as a
  // huge number.
  if (lValue == NoPlainValue)
    return QString();
  switch (pKind) {
  case fkCount: return FormatFloatWithSeparators(static_cast<double>(lValue), 0);
  // Negative decimals are raised to 0 before the cast; -1 would otherwise become 4294967295 as an
  // unsigned number.
  case fkPercent: return TSizeFormat::FormatPercent(lValue, static_cast<unsigned>(std::max(pSizeFormat.Decimals, 0)));
  default: return pSizeFormat.Format(lValue);
  }
}
