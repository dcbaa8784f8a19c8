/*
 * Supplies the rows, cell values, texts, styles and ordering that list and tree views show for the
 * hierarchical model. A template base turns an enumerable object into rows and answers questions
 * per row and column. Its text path first asks for a cell rule that depends only on the settings
 * and the column, then applies that rule to the row. The default provider for hierarchical
 * elements takes its sort order from the shared model settings instead of its own fields, and adds
 * a key-based sort that must give the same order as the pairwise comparison. Font colours and bold
 * are worked out from the element's state, the settings and the comparison state of its root. A
 * separate generator numbers groups once, on the first question, and answers later ones from a
 * hash.
 */
#include "presenters/viewmodels/Qiv.ViewModels.Base.h"

#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/containers/Qiv.Generics.Enumerators.h"
#include "core/shell/Qiv.Shell.Types.PropertyValue.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.VizoZorerEvorizizuz.HierarchicalObject.Comparer.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <vector>

namespace {

// The columns whose values are shares or ratios.
constexpr TViewTypes cRatioColumns{vt_Percent, vt_CompressionRate, vt_SizeChangePercent};

constexpr double cBytesPerGiB = 1073741824.0;
// Scale that lets a fractional cost travel as an int64_t: GetValue multiplies by it and GetText
// divides by it, so both must use the same constant.
constexpr double cMillionths = 1000000.0;
constexpr int64_t cBytesPerMiB = 1048576;

} // namespace

// ---- TBaseViewModelProvider ------------------------------------------------------------------

template <class T>
TBaseViewModelProvider<T>::TBaseViewModelProvider(const QString& pTitle)
    : fTitle(pTitle)
    , fSortColumn(Own(vt_Name))
{
}

// Collects the rows into a list first, so the returned enumerator walks that list and not the
// source object. Items that are not IMetaDataFormatter are dropped. An object that cannot be
// enumerated gives nullptr, while an enumerable one without rows gives an empty enumerator.
template <class T>
Ref<IViewModelRows> TBaseViewModelProvider<T>::ComputeViewModel(const Ref<T>& pObject)
{
  Ref<IUntypedEnumerable> lEnumerable = Supports<IUntypedEnumerable>(pObject);
  if (!lEnumerable)
    return nullptr;
  QList<Ref<IMetaDataFormatter>> lRows;
  Ref<IUntypedEnumerator> lEnumerator = lEnumerable->GetUntypedEnumerator();
  while (lEnumerator && lEnumerator->MoveNext())
    if (Ref<IMetaDataFormatter> lRow = Supports<IMetaDataFormatter>(lEnumerator->GetCurrentInterface()))
      lRows.append(std::move(lRow));
  return Make<TDeletionSafeEnumerator<Ref<IMetaDataFormatter>>>(std::move(lRows));
}

// ---- TViewModelCells -------------------------------------------------------------------------

TViewModelCells::TRule TViewModelCells::RuleOf(const TModelSettings& pSettings, const TShellColumnId& pColumn)
{
  // Returned untouched in the two cases that GetText formats itself below its switch: costs, and
  // size changes counted in files.
  TRule lRule;
  if (TMetaDataHelper::IsViewType(pColumn, vt_Cost))
    return lRule;
  // A name cell shows the title column. Only formatted cells use this replacement; value cells
  // keep pColumn.
  const TShellColumnId lDisplayColumn = TMetaDataHelper::IsViewType(pColumn, vt_Name) ? Own(vt_Title) : pColumn;
  // Size columns are always value cells. Another column becomes one only if it is no share or
  // ratio, takes a relative view type, and the settings' percent type is itself a size column. The
  // same column can therefore change its kind when that setting changes, so a rule must not
  // outlive the settings it was made from.
  const bool lValueCell = TMetaDataHelper::IsInViewTypes(pColumn, cSizeColumns) ||
                          (!TMetaDataHelper::IsInViewTypes(lDisplayColumn, cRatioColumns) &&
                           TColumn::ShouldIncludeRelativeViewType(pColumn) &&
                           TMetaDataHelper::IsInViewTypes(pSettings.DefaultViewTypeForPercent, cSizeColumns));
  if (!lValueCell) {
    lRule.Kind = ckFormatted;
    lRule.Column = lDisplayColumn;
    lRule.Formatted = THierarchicalComparer::FormattedKindOf(pSettings, lDisplayColumn);
    return lRule;
  }
  // Changes counted in files: a whole number with separators, the view model's own.
  if (TMetaDataHelper::IsViewType(pColumn, vt_SizeChange) &&
      TMetaDataHelper::IsViewType(pSettings.DefaultViewTypeForPercent, vt_Files))
    return lRule;
  lRule.Kind = ckValue;
  lRule.Column = pColumn;
  return lRule;
}

// The active filter is applied only when pObject is given; a row that is no hierarchical object
// answers with its unfiltered plain value. pObject must be the same item as pRow, and pRow is
// dereferenced when pObject is null.
int64_t TViewModelCells::ValueOf(const TModelSettings& pSettings, IMetaDataFormatter* pRow,
                                 IHierarchicalObject* pObject, const TShellColumnId& pColumn)
{
  if (pObject)
    return THierarchicalComparer::GetFilteredValue(pSettings, pObject, pColumn, pSettings.FilteredViewType);
  return pRow->GetPlainValue(pColumn);
}

// Everything that is not ckValue is treated as formatted here, so the caller has to sort out ckOwn
// rules beforehand, as GetText does.
QString TViewModelCells::Text(const TModelSettings& pSettings, const TRule& pRule, IMetaDataFormatter* pRow,
                              IHierarchicalObject* pObject, const TSizeFormat& pSizeFormat)
{
  if (pRule.Kind == ckValue)
    return pSizeFormat.Format(ValueOf(pSettings, pRow, pObject, pRule.Column));
  return THierarchicalComparer::FilteredFormattedString(pSettings, pRule.Formatted, pRow, pObject, pRule.Column,
                                                        pSettings.FilteredViewType, pSizeFormat);
}

// Tells a caller that the cell's text is just the digits of PlainNumber, so it can work with the
// integer and skip building the string through Text.
bool TViewModelCells::IsPlainNumber(const TRule& pRule, const TSizeFormat& pSizeFormat)
{
  // TSizeFormat::Format of whole bytes without unit: QString::number.
  const bool lSizeText =
      pRule.Kind == ckValue || (pRule.Kind == ckFormatted && pRule.Formatted == THierarchicalComparer::fkSize);
  return lSizeText && pSizeFormat.SizeUnit == suByte && pSizeFormat.IncludeUnit == iuNoUnit;
}

// Meaningful for rules that IsPlainNumber accepts. It follows the same split by kind as Text, so
// number and text come from the same filtered value.
int64_t TViewModelCells::PlainNumber(const TModelSettings& pSettings, const TRule& pRule, IMetaDataFormatter* pRow,
                                     IHierarchicalObject* pObject)
{
  if (pRule.Kind == ckValue)
    return ValueOf(pSettings, pRow, pObject, pRule.Column);
  return THierarchicalComparer::FilteredValueOf(pSettings, pRow, pObject, pRule.Column, pSettings.FilteredViewType);
}

// ---- TBaseViewModelProvider (values and texts) -----------------------------------------------

template <class T>
int64_t TBaseViewModelProvider<T>::GetValue(const Ref<IMetaDataFormatter>& pObject, const TShellColumnId& pColumn,
                                            const Ref<T>& pCurrentObject)
{
  (void)pCurrentObject;
  const TModelSettings::TThreadSnapshot lSettings;
  if (TMetaDataHelper::IsViewType(pColumn, vt_Cost)) {
    // Millionths of the cost unit, sizes counted in GiB; ties round to even.
    const double lSize = static_cast<double>(pObject->GetPlainValue(lSettings->CostViewType));
    // Example: 2 GiB at a cost of 0.05 per unit is 2147483648 / 1073741824 * 0.05 = 0.1, returned
    // as 100000.
    return static_cast<int64_t>(std::nearbyint(lSize / cBytesPerGiB * lSettings->DefaultCostPerGB * cMillionths));
  }
  const Ref<IHierarchicalObject> lObject = Supports<IHierarchicalObject>(pObject);
  return TViewModelCells::ValueOf(*lSettings, pObject.get(), lObject.get(), pColumn);
}

// The rule decides the path: value cells format GetValue, formatted cells go through the comparer,
// and the rest falls out of the switch to the cost and file-count formats below.
template <class T>
QString TBaseViewModelProvider<T>::GetText(const Ref<IMetaDataFormatter>& pObject, const TShellColumnId& pColumn,
                                           const Ref<T>& pCurrentObject, const TSizeFormat& pSizeFormat)
{
  const TModelSettings::TThreadSnapshot lSettings;
  const TViewModelCells::TRule lRule = TViewModelCells::RuleOf(*lSettings, pColumn);
  switch (lRule.Kind) {
  case TViewModelCells::ckValue: return pSizeFormat.Format(GetValue(pObject, pColumn, pCurrentObject));
  case TViewModelCells::ckFormatted: {
    // Here the row's own string is final: pSizeFormat and the filter play no part, and the query
    // for IHierarchicalObject is spared.
    if (lRule.Formatted == THierarchicalComparer::fkObjectText)
      return pObject->GetFormattedString(lRule.Column);
    const Ref<IHierarchicalObject> lObject = Supports<IHierarchicalObject>(pObject);
    return TViewModelCells::Text(*lSettings, lRule, pObject.get(), lObject.get(), pSizeFormat);
  }
  case TViewModelCells::ckOwn: break;
  }
  if (TMetaDataHelper::IsViewType(pColumn, vt_Cost)) {
    const double lCost = static_cast<double>(GetValue(pObject, pColumn, pCurrentObject)) / cMillionths;
    // Negative decimals are raised to 0 before the cast, since -1 as unsigned would be a huge
    // count. Any unit option other than iuNoUnit is treated as iuAlways, so a cost loses its unit
    // only on explicit request.
    return TSizeFormat::FormatCost(lCost, static_cast<unsigned>(std::max(0, pSizeFormat.Decimals)),
                                   pSizeFormat.IncludeUnit == iuNoUnit ? iuNoUnit : iuAlways,
                                   lSettings->DefaultCostUnit);
  }
  // Changes counted in files: a whole number with separators.
  return TSizeFormat::FormatNumber(static_cast<double>(GetValue(pObject, pColumn, pCurrentObject)),
                                   pSizeFormat.IncludeUnit == iuAlways ? TViewTypeHelper::GetCaption(vt_Files)
                                                                       : QString());
}

template <class T>
void TBaseViewModelProvider<T>::GetImageIndex(const Ref<IMetaDataFormatter>& pObject, TImageKind pKind, int pImageSize,
                                              TImageIndex& pImageIndex, Ref<IInterface>& pImages)
{
  // Without an image provider only the index is set, to -1; pImages keeps what the caller passed
  // in.
  if (Ref<IImageProvider> lProvider = Supports<IImageProvider>(pObject))
    lProvider->GetImage(pKind, pImageSize, pImageIndex, pImages);
  else
    pImageIndex = -1;
}

template <class T>
void TBaseViewModelProvider<T>::SetSortColumn(const TShellColumnId& pColumn, TSignedSortDirection pDirection)
{
  fSortColumn = pColumn;
  fSortDirection = pDirection;
}

template <class T>
TShellColumnId TBaseViewModelProvider<T>::GetSortColumn()
{
  return fSortColumn;
}

template <class T>
TSignedSortDirection TBaseViewModelProvider<T>::GetSortDirection()
{
  return fSortDirection;
}

template <class T>
int TBaseViewModelProvider<T>::Compare(const Ref<IMetaDataFormatter>& pItem1, const Ref<IMetaDataFormatter>& pItem2,
                                       const Ref<T>& pCurrentObject)
{
  (void)pCurrentObject;
  Ref<IHierarchicalObject> lObject1 = Supports<IHierarchicalObject>(pItem1);
  Ref<IHierarchicalObject> lObject2 = Supports<IHierarchicalObject>(pItem2);
  // If either row is no hierarchical object, the names alone decide, without regard to the sort
  // column or direction.
  if (!lObject1 || !lObject2)
    return CompareTextLogical(NameOf(pItem1), NameOf(pItem2));
  // The result is in ascending sense and the caller turns it for a descending sort. Example: A and
  // B have equal sizes and the direction is -1. The names give -1, the tie-break turns this to 1,
  // and the caller's turn makes it -1 again, so A stays before B.
  int lResult = THierarchicalComparer::Compare(Ref<IHierarchicalBase>(lObject1), Ref<IHierarchicalBase>(lObject2),
                                               GetSortColumn(), false);
  // The tie-break carries the direction, so equal rows stay in ascending name order
  // whichever way the caller turns the result.
  if (lResult == 0)
    lResult = CompareTextLogical(NameOf(pItem1), NameOf(pItem2)) * GetSortDirection();
  return lResult;
}

// Says whether one integer per row can stand in for Compare's look at the sort column. With a
// filter active this is refused, because TryGetSortKey delivers the unfiltered plain value.
template <class T>
bool TBaseViewModelProvider<T>::HasSortKey()
{
  const TModelSettings::TThreadSnapshot lSettings;
  return TMetaDataHelper::IsInViewTypes(GetSortColumn(), TViewTypes{vt_Size, vt_Allocated, vt_CDSize, vt_Files}) &&
         !lSettings->FilteredViewType.IsValid();
}

// Does not check the column itself, so ask HasSortKey first. On false pKey is left unchanged and
// the row has to be ordered through Compare.
template <class T>
bool TBaseViewModelProvider<T>::TryGetSortKey(const Ref<IMetaDataFormatter>& pItem, int64_t& pKey)
{
  const Ref<IHierarchicalObject> lObject = Supports<IHierarchicalObject>(pItem);
  if (!lObject)
    return false;
  pKey = lObject->GetPlainValue(GetSortColumn());
  return true;
}

// The text that decides between rows with equal keys. It is the same name Compare uses for ties,
// but not yet turned by the sort direction.
template <class T>
bool TBaseViewModelProvider<T>::TryGetTieText(const Ref<IMetaDataFormatter>& pItem, QString& pText)
{
  if (!Supports<IHierarchicalObject>(pItem))
    return false;
  pText = NameOf(pItem);
  return true;
}

// Estimates the export size from the object's own counters without walking the tree. With 12
// folders and 340 files the result is 352 if the recursion level contains htFile, otherwise 12. An
// object without counters counts as 1, and pIncludesSubItems then keeps the caller's value.
template <class T>
int64_t TBaseViewModelProvider<T>::GetExportItemCount(const Ref<T>& pObject, const TRecursionLevel& pRecursionLevel,
                                                      bool& pIncludesSubItems)
{
  Ref<IMetaDataFormatter> lFormatter = Supports<IMetaDataFormatter>(pObject);
  if (!lFormatter)
    return 1;
  pIncludesSubItems = true;
  int64_t lResult = lFormatter->GetPlainValue(Own(vt_Folders));
  if (pRecursionLevel.HierarchicalObjectTypes.Contains(htFile))
    lResult += lFormatter->GetPlainValue(Own(vt_Files));
  return lResult;
}

template <class T>
void TBaseViewModelProvider<T>::GetStyleSettings(const Ref<IMetaDataFormatter>& pObject, const TShellColumnId& pColumn,
                                                 const Ref<T>& pCurrentObject, TCustomStyleSettings& pStyles)
{
  (void)pCurrentObject;
  // Rows that are not hierarchical elements keep the styles the caller passed in.
  if (Ref<IHierarchicalElement> lElement = Supports<IHierarchicalElement>(pObject))
    TDefaultHierarchicalViewModelProvider::CalculateStyleSettings(lElement, pColumn, pStyles);
}

template <class T>
QString TBaseViewModelProvider<T>::GetTitle(TMarkState pMarkState)
{
  (void)pMarkState;
  return fTitle;
}

template <class T>
QString TBaseViewModelProvider<T>::GetDescription(TMarkState pMarkState)
{
  (void)pMarkState;
  return QString();
}

// The member bodies live in this source file, so each T in use needs an explicit instantiation
// here; a new one without it fails at link time.
template class TBaseViewModelProvider<IHierarchicalElement>;
template class TBaseViewModelProvider<IHierarchicalObject>;

// ---- TDefaultHierarchicalViewModelProvider ---------------------------------------------------

void TDefaultHierarchicalViewModelProvider::SetSortColumn(const TShellColumnId& pColumn,
                                                          TSignedSortDirection pDirection)
{
  (void)pColumn;
  (void)pDirection;
}

// Read from the settings at each call, which is why SetSortColumn of this class ignores its
// arguments: the order is changed through the settings, not through the provider.
TShellColumnId TDefaultHierarchicalViewModelProvider::GetSortColumn()
{
  return TModelSettings::Current()->SortBy;
}

TSignedSortDirection TDefaultHierarchicalViewModelProvider::GetSortDirection()
{
  // Derived from the column alone: the types in DescendingViewTypes start with the largest value,
  // all others ascend.
  return TMetaDataHelper::IsInViewTypes(GetSortColumn(), DescendingViewTypes) ? -1 : 1;
}

// Sorts by values and names fetched once per row instead of calling Compare for each pair. On
// false pRows is untouched and the caller must sort with Compare. Any change to Compare or to the
// sort direction has to be mirrored here, or the two ways would order rows differently.
bool TDefaultHierarchicalViewModelProvider::SortRowsByKeys(QList<Ref<IMetaDataFormatter>>& pRows, int pDirection)
{
  // Compare of this class, and only of this class: a derived view model may compare as it
  // likes.
  if (typeid(*this) != typeid(TDefaultHierarchicalViewModelProvider))
    return false;
  const TShellColumnId lColumn = GetSortColumn();
  const int lTieDirection = GetSortDirection();
  bool lByName = false;
  if (TMetaDataHelper::IsViewType(lColumn, vt_Name))
    lByName = true;
  else if (!TMetaDataHelper::IsInViewTypes(lColumn, TViewTypes{vt_Size, vt_Allocated, vt_CDSize, vt_Files}) ||
           TModelSettings::Current()->FilteredViewType.IsValid())
    return false;
  const qsizetype lCount = pRows.size();
  // The sort column's plain value, or 0 for folders and 1 for the rest.
  std::vector<int64_t> lValues(static_cast<size_t>(lCount));
  std::vector<QString> lNames(static_cast<size_t>(lCount));
  for (qsizetype i = 0; i < lCount; ++i) {
    const Ref<IHierarchicalObject> lObject = Supports<IHierarchicalObject>(pRows.at(i));
    // One row without a hierarchical object rules out the key sort for the whole list. Nothing has
    // been moved yet, so leaving here is harmless to pRows.
    if (!lObject)
      return false;
    lValues[static_cast<size_t>(i)] = lByName ? (lObject->IsFolder() ? 0 : 1) : lObject->GetPlainValue(lColumn);
    lNames[static_cast<size_t>(i)] = NameOf(pRows.at(i));
  }
  // Compare: the sort column (for names, folders first and then the names), then the names
  // turned by the sort direction; every result turned by pDirection. So the rows sort by
  // their values, and each run of equal values by the names.
  std::vector<size_t> lOrder(static_cast<size_t>(lCount));
  // Positions are sorted instead of the rows, so values, names and rows stay aligned by their
  // original index.
  for (size_t i = 0; i < lOrder.size(); ++i)
    lOrder[i] = i;
  // The comparison must stay strict: with >= or <= equal values would break the ordering
  // std::stable_sort requires.
  std::stable_sort(lOrder.begin(), lOrder.end(), [&](size_t a, size_t b) {
    return pDirection < 0 ? lValues[a] > lValues[b] : lValues[a] < lValues[b];
  });
  // For sizes, a tie direction of -1 and a pDirection of -1 give 1, so equal sizes list their
  // names ascending. For names the settings' direction is left out: a pDirection of -1 puts files
  // before folders, and the names run backwards within each group.
  const int lRunDirection = (lByName ? 1 : lTieDirection) * pDirection;
  std::vector<size_t> lRun;
  for (size_t lStart = 0; lStart < lOrder.size();) {
    size_t lEnd = lStart + 1;
    // Equal values are adjacent after the sort, so a run ends at the first different value. Values
    // 9, 5, 5, 2 give the runs [0,1), [1,3) and [3,4), and only the middle one needs its names
    // compared.
    while (lEnd < lOrder.size() && lValues[lOrder[lEnd]] == lValues[lOrder[lStart]])
      ++lEnd;
    if (lEnd - lStart > 1) {
      lRun.assign(lOrder.begin() + static_cast<std::ptrdiff_t>(lStart),
                  lOrder.begin() + static_cast<std::ptrdiff_t>(lEnd));
      SortPlacesByTextLogical(lRun, lNames, lRunDirection);
      // The run goes back into the same slots, so the order between different values is not
      // disturbed.
      std::copy(lRun.begin(), lRun.end(), lOrder.begin() + static_cast<std::ptrdiff_t>(lStart));
    }
    lStart = lEnd;
  }
  QList<Ref<IMetaDataFormatter>> lSorted;
  lSorted.reserve(lCount);
  // lOrder holds each index exactly once, so every reference is moved out once. From here on pRows
  // has emptied entries until it is replaced, so no early return may be added in between.
  for (const size_t i : lOrder)
    lSorted.append(std::move(pRows[static_cast<qsizetype>(i)]));
  pRows = std::move(lSorted);
  return true;
}

// Holds for exactly this class, since a derived view model may override its texts; such a class
// must be asked through GetText.
bool TDefaultHierarchicalViewModelProvider::TextsAreCellRules() const
{
  return typeid(*this) == typeid(TDefaultHierarchicalViewModelProvider);
}

// Only the title has to be carried over, because the sort order comes from the settings.
Ref<IViewModelProvider<IHierarchicalElement>> TDefaultHierarchicalViewModelProvider::Clone()
{
  return Make<TDefaultHierarchicalViewModelProvider>(GetTitle(ms_UnSpecified));
}

// A comparison counts as shown only once it is complete: while rsComparing is set the answer is
// false, even if rsCompared is set as well.
bool TDefaultHierarchicalViewModelProvider::ShowsComparison(const Ref<IHierarchicalRoot>& pRoot)
{
  if (!pRoot)
    return false;
  const TRootStates lState = pRoot->GetState();
  return (lState & rsCompared) != 0 && (lState & rsComparing) == 0;
}

void TDefaultHierarchicalViewModelProvider::CalculateStyleSettings(const Ref<IHierarchicalElement>& pElement,
                                                                   const TShellColumnId& pColumn,
                                                                   TCustomStyleSettings& pStyles)
{
  // Fetches the current settings for this one call. Code that styles many cells can use the other
  // overload and pass one settings object for all of them.
  CalculateStyleSettings(*TModelSettings::Current(), pElement, pColumn, pStyles);
}

void TDefaultHierarchicalViewModelProvider::CalculateStyleSettings(const TModelSettings& pSettings,
                                                                   const Ref<IHierarchicalElement>& pElement,
                                                                   const TShellColumnId& pColumn,
                                                                   TCustomStyleSettings& pStyles)
{
  const TFolderStates lStates = pElement->GetFolderState();
  // An element being removed keeps the incoming styles entirely; not even the bold flag is reset.
  if (lStates.Contains(fsRemoving))
    return;
  // Long paths take precedence over compression. A change colour set further down replaces either
  // of them.
  if (pSettings.ColorForLongPaths && lStates.Contains(fsContainsLongPaths)) {
    pStyles.FontColor = ColorLongPaths;
  } else if (pSettings.ColorForCompressed) {
    // The compression state is a bit set in the low byte of a plain value. Both compr_yes and
    // compr_no present means partly compressed, compr_yes alone fully compressed; without
    // compr_yes the colour stays as it is.
    const auto lCompression =
        TCompressionStates::FromBits(static_cast<uint8_t>(pElement->GetPlainValue(CompressionStateColumn) & 0xFF));
    if (lCompression.Contains(compr_yes))
      pStyles.FontColor =
          lCompression.Contains(compr_no) ? pSettings.ColorPartialCompressed : pSettings.ColorFullCompressed;
  }
  // Bold is set or cleared explicitly, so a flag left in pStyles from another cell does not carry
  // over.
  if (ToShowBold(pSettings, pElement))
    pStyles.FontStyle.Include(fsBold);
  else
    pStyles.FontStyle.Exclude(fsBold);
  if (TMetaDataHelper::IsChangeColumn(pColumn) && ShowsComparison(pElement->GetRoot())) {
    // The percent column takes its colour from the absolute size change, so both change columns of
    // a row agree in colour.
    const TShellColumnId lValueColumn =
        TMetaDataHelper::IsViewType(pColumn, vt_SizeChangePercent) ? Own(vt_SizeChange) : pColumn;
    pStyles.FontColor = GetSizeIncreaseColor(pSettings, pElement->GetPlainValue(lValueColumn));
  }
}

TColor TDefaultHierarchicalViewModelProvider::GetSizeIncreaseColor(int64_t pSize)
{
  return GetSizeIncreaseColor(*TModelSettings::Current(), pSize);
}

// Growth and shrinkage are told apart by sign alone; dark mode changes only the colour for growth.
TColor TDefaultHierarchicalViewModelProvider::GetSizeIncreaseColor(const TModelSettings& pSettings, int64_t pSize)
{
  if (pSize > 0)
    return pSettings.IsDarkMode ? ColorSizeIncreaseDark : ColorSizeIncrease;
  if (pSize < 0)
    return ColorSizeDecrease;
  // No styles here: the user interface resolves the system colour.
  return clWindowText;
}

bool TDefaultHierarchicalViewModelProvider::ToShowBold(const Ref<IHierarchicalObject>& pFolderData)
{
  return ToShowBold(*TModelSettings::Current(), pFolderData);
}

// Judges an item by the settings' bold rule, with strict comparisons: an item exactly at the
// threshold is not bold. Without an item or a root the answer is false.
bool TDefaultHierarchicalViewModelProvider::ToShowBold(const TModelSettings& pSettings,
                                                       const Ref<IHierarchicalObject>& pFolderData)
{
  if (!pFolderData)
    return false;
  Ref<IHierarchicalRoot> lRoot = pFolderData->GetRoot();
  if (!lRoot)
    return false;
  // While the tree shows size changes, no item is bold.
  if (pSettings.ShowSizeChangesIfCompared && ShowsComparison(lRoot))
    return false;
  // The column matters only for the percent rule. The percent and name modes have no amount of
  // their own to compare, so they are replaced by the configured percent type and by the allocated
  // size.
  TShellColumnId lColumn = pSettings.ViewMode;
  if (TMetaDataHelper::IsViewType(lColumn, vt_Percent))
    lColumn = pSettings.DefaultViewTypeForPercent;
  else if (TMetaDataHelper::IsViewType(lColumn, vt_Name))
    lColumn = Own(vt_Allocated);
  switch (pSettings.BoldFactorType) {
  case bftPercent: {
    // The share of the whole scan, not of the parent folder.
    Ref<IHierarchicalElement> lRootFolder = lRoot->GetRootFolder();
    if (!lRootFolder)
      return false;
    const double lValue = static_cast<double>(pFolderData->GetPlainValue(lColumn));
    const double lReference = static_cast<double>(lRootFolder->GetPlainValue(lColumn));
    // With a root value of 1000 and a factor of 20 the threshold is 200: 200 is not bold, 201 is.
    // The multiplication avoids dividing by an empty root; 0 > 0 is simply false.
    return lValue > lReference * pSettings.BoldFactor / 100.0;
  }
  case bftAllocated:
    // The factor counts MiB here: 500 means more than 524288000 bytes.
    return pFolderData->GetPlainValue(Own(vt_Allocated)) > int64_t(pSettings.BoldFactor) * cBytesPerMiB;
  case bftSize: return pFolderData->GetPlainValue(Own(vt_Size)) > int64_t(pSettings.BoldFactor) * cBytesPerMiB;
  }
  return false;
}

// ---- TGroupIDGenerator -----------------------------------------------------------------------

TGroupIDGenerator::TGroupIDGenerator(const Ref<ISimpleList<Ref<IMetaDataFormatter>>>& pResultList)
    : fResultList(pResultList)
{
}

// Returns the zero-based position of the group that holds pElement, or -1 if there is none. The
// hash is built on the first call and then kept, so groups or members added to the list later are
// not seen.
int TGroupIDGenerator::GetGroupID(const Ref<IMetaDataFormatter>& pElement)
{
  // Covers both build and lookup, so concurrent first callers build the hash only once and nobody
  // reads it half filled.
  std::lock_guard lLock(fLock);
  if (!fBuilt) {
    // Built aside and kept only when complete: a list holding a non-group raises again
    // on the next question.
    QHash<IInterface*, int> lGroupIDs;
    // Holds a reference to every member, because the hash keys are bare pointers: a freed member's
    // address could be reused by another object, which would then be given the wrong group.
    QList<Ref<IInterface>> lMembers;
    int lNumber = 0;
    Ref<IEnumerator<Ref<IMetaDataFormatter>>> lGroups = fResultList ? fResultList->GetEnumerator() : nullptr;
    while (lGroups && lGroups->MoveNext()) {
      Ref<IUntypedEnumerable> lGroup = Supports<IUntypedEnumerable>(lGroups->GetCurrent());
      if (!lGroup)
        throw EInvalidCast(QStringLiteral("Interface not supported"));
      Ref<IUntypedEnumerator> lMemberEnumerator = lGroup->GetUntypedEnumerator();
      while (lMemberEnumerator && lMemberEnumerator->MoveNext()) {
        Ref<IInterface> lMember = lMemberEnumerator->GetCurrentInterface();
        if (!lMember)
          continue;
        // Inserting an existing key overwrites it, so a member of several groups gets the number
        // of the last one.
        lGroupIDs.insert(ObjectIdentity(lMember.get()), lNumber);
        lMembers.append(std::move(lMember));
      }
      // Empty groups use up a number too, which keeps the ID equal to the position in the list:
      // for groups {A, B}, {} and {C}, C gets 2.
      ++lNumber;
    }
    fGroupIDs = std::move(lGroupIDs);
    fMembers = std::move(lMembers);
    // Set last, so an exception during the build leaves the generator unbuilt with its fields
    // unchanged.
    fBuilt = true;
  }
  // Checked after the build, so even a call without an element builds the hash and can raise the
  // cast error.
  if (!pElement)
    return -1;
  // The lookup key goes through ObjectIdentity just as the stored keys did; a raw interface
  // pointer in either place could miss the match.
  return fGroupIDs.value(ObjectIdentity(static_cast<IInterface*>(pElement.get())), -1);
}
