/*
 * Turns one medium's column settings into a check list, lets it be edited in memory and writes
 * visibility and positions back on request. Loading fixes each item's state, and toggling and
 * moving then work only on those states and on the selection flag kept inside each item. A click
 * and the space key both end in ToggleItems, which keeps at least one column visible. The list
 * index is what gets stored as the order, so moving a column is a plain swap of items.
 */
#include "windows/options/Korvalin.UI.ColumnsListView.Core.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"

#include <QSet>

namespace {

constexpr int cLastOrder = 65;

bool IsFixed(const TShellColumnId& pColumn, TMediaType pMedia)
{
  if (pMedia == cmXML)
    return TMetaDataHelper::IsInViewTypes(
        pColumn, TViewTypes{vt_Name, vt_Size, vt_Allocated, vt_Files, vt_Folders, vt_LastChange, vt_Error});
  if (pMedia == cmSQLite)
    return TMetaDataHelper::IsInViewTypes(pColumn, TViewTypes{vt_Name, vt_Size, vt_Allocated, vt_Files, vt_Folders,
                                                              vt_CreationDate, vt_LastAccess, vt_LastChange,
                                                              vt_Attributes, vt_Extension, vt_DisplayPath});
  return false;
}

// Columns an XML report does not carry.
bool IsNeverListedForXml(const TShellColumnId& pColumn)
{
  return !TMetaDataHelper::IsViewType(pColumn) ||
         TMetaDataHelper::IsInViewTypes(pColumn,
                                        TViewTypes{vt_FileType, vt_Version, vt_OfficeAuthor, vt_OfficeLastSaveDate,
                                                   vt_Hardlinks, vt_MD5, vt_SHA256, vt_Extension, vt_ADS});
}

// Both checked forms count as visible, so a grey-checked column alone is enough to satisfy
// AnyVisible.
bool IsVisibleState(TQivSelectionState pState)
{
  return pState == ssChecked || pState == ssGrayed;
}

} // namespace

void TColumnsListCore::ApplyFromViewTypeColumns(IViewTypeColumns* pColumns, TMediaType pMedia, bool pEnabled)
{
  // The old items are dropped before the null test, so a null set leaves an empty list rather than
  // the previous one.
  fItems.clear();
  fEnabled = pEnabled;
  if (!pColumns)
    return;
  QSet<QString> lCaptions;
  // One pass per position brings the columns into order without a sort. A column whose order lies
  // outside 0 to 65 matches no pass and is not listed.
  for (int lOrder = 0; lOrder <= cLastOrder; ++lOrder) {
    const Ref<IEnumerator<Ref<IColumn>>> lColumns = pColumns->GetEnumerator();
    while (lColumns->MoveNext()) {
      const Ref<IColumn> lColumn = lColumns->GetCurrent();
      Ref<IColumnSettings> lSettings;
      if (!lColumn || !lColumn->GetMedia()->TryGetValue(pMedia, lSettings) || !lSettings ||
          lSettings->GetOrder() != lOrder)
        continue;
      const TShellColumnId lId = lColumn->GetMetaData();
      if (pMedia == cmXML && IsNeverListedForXml(lId))
        break;
      const QString lCaption = TMetaDataHelper::GetCaption(lId);
      // Passes run from low to high order, so of two columns with the same caption the one with
      // the lower position is kept.
      if (lCaptions.contains(lCaption))
        continue;
      lCaptions.insert(lCaption);
      TColumnListItem lItem;
      lItem.Caption = lCaption;
      lItem.Column = lId;
      // This test comes first, so a fixed column is grey-checked whatever its stored visibility,
      // and ApplyToViewTypeColumns later writes it as visible.
      if (IsFixed(lId, pMedia))
        lItem.State = ssGrayed;
      else if (pEnabled)
        lItem.State = lSettings->GetVisible() ? ssChecked : ssUnChecked;
      else
        lItem.State = lSettings->GetVisible() ? ssGrayed : ssDisabled;
      fItems.append(lItem);
    }
  }
}

bool TColumnsListCore::ApplyToViewTypeColumns(IViewTypeColumns* pColumns, TMediaType pMedia) const
{
  if (!pColumns)
    return false;
  bool lChanged = false;
  for (int lIndex = 0; lIndex < fItems.size(); ++lIndex) {
    Ref<IColumn> lColumn;
    Ref<IColumnSettings> lSettings;
    if (!pColumns->TryGetValue(fItems[lIndex].Column, lColumn) || !lColumn ||
        !lColumn->GetMedia()->TryGetValue(pMedia, lSettings) || !lSettings)
      continue;
    const bool lVisible = IsVisibleState(fItems[lIndex].State);
    if (lSettings->GetVisible() != lVisible) {
      lSettings->SetVisible(lVisible);
      lChanged = true;
    }
    // Positions are stored without gaps: three items loaded with orders 0, 3 and 7 are written as
    // 0, 1 and 2, which counts as a change even if nobody moved them.
    if (lSettings->GetOrder() != lIndex) {
      lSettings->SetOrder(lIndex);
      lChanged = true;
    }
  }
  if (lChanged)
    pColumns->InvalidateVisibleOrder();
  return lChanged;
}

void TColumnsListCore::SetSelection(const QList<int>& pIndexes)
{
  for (int lIndex = 0; lIndex < fItems.size(); ++lIndex)
    fItems[lIndex].Selected = pIndexes.contains(lIndex);
}

bool TColumnsListCore::HasSelection() const
{
  for (const TColumnListItem& lItem : fItems)
    if (lItem.Selected)
      return true;
  return false;
}

TShellColumnId TColumnsListCore::GetSelectedMetaData() const
{
  for (const TColumnListItem& lItem : fItems)
    if (lItem.Selected)
      return lItem.Column;
  throw EInvalidArgumentValue(ResStr("There was no item selected"));
}

bool TColumnsListCore::AnyVisible() const
{
  for (const TColumnListItem& lItem : fItems)
    if (IsVisibleState(lItem.State))
      return true;
  return false;
}

// Flips only the items still in state pFrom, so grey and disabled items in a mixed selection stay
// as they are. The indexes are not checked here; both callers pass valid ones.
bool TColumnsListCore::ToggleItems(const QList<int>& pIndexes, TQivSelectionState pFrom, int pChanged)
{
  const TQivSelectionState lTo = pFrom == ssChecked ? ssUnChecked : ssChecked;
  for (int lIndex : pIndexes)
    if (fItems[lIndex].State == pFrom)
      fItems[lIndex].State = lTo;
  if (AnyVisible())
    return true;
  // Only pChanged is checked again. With items 0 and 1 the only visible ones, both selected and
  // item 1 clicked, both are unchecked, then item 1 is restored and item 0 stays unchecked.
  fItems[pChanged].State = ssChecked;
  return false;
}

bool TColumnsListCore::ToggleItem(int pIndex)
{
  if (pIndex < 0 || pIndex >= fItems.size())
    return true;
  const TQivSelectionState lState = fItems[pIndex].State;
  // Grey and disabled items ignore the click. True here means that nothing was refused, not that
  // something changed.
  if (lState != ssChecked && lState != ssUnChecked)
    return true;
  QList<int> lIndexes{pIndex};
  if (fItems[pIndex].Selected)
    for (int lIndex = 0; lIndex < fItems.size(); ++lIndex)
      if (fItems[lIndex].Selected && lIndex != pIndex)
        lIndexes.append(lIndex);
  return ToggleItems(lIndexes, lState, pIndex);
}

bool TColumnsListCore::SpaceKey()
{
  QList<int> lSelected;
  for (int lIndex = 0; lIndex < fItems.size(); ++lIndex)
    if (fItems[lIndex].Selected)
      lSelected.append(lIndex);
  if (lSelected.isEmpty())
    return true;
  // The first selected item decides for all: if it is grey or disabled, the key does nothing, even
  // when changeable items are selected below it.
  const TQivSelectionState lState = fItems[lSelected.first()].State;
  if (lState != ssChecked && lState != ssUnChecked)
    return true;
  return ToggleItems(lSelected, lState, lSelected.first());
}

QString TColumnsListCore::AtLeastOneColumnText()
{
  return ResStr("At least one column must be selected!");
}

bool TColumnsListCore::CanMoveUp() const
{
  for (int lIndex = 0; lIndex < fItems.size(); ++lIndex)
    if (fItems[lIndex].Selected)
      return lIndex > 0;
  return false;
}

bool TColumnsListCore::CanMoveDown() const
{
  // HasSelection is tested first because constLast needs a list that is not empty.
  return HasSelection() && !fItems.constLast().Selected;
}

void TColumnsListCore::MoveUp()
{
  // Going top to bottom lets a selected block move as one: with B and C selected, A B C becomes B
  // A C and then B C A. A block already at the top stays, since no unselected item is above it.
  for (int lIndex = 1; lIndex < fItems.size(); ++lIndex)
    if (fItems[lIndex].Selected && !fItems[lIndex - 1].Selected)
      fItems.swapItemsAt(lIndex, lIndex - 1);
}

void TColumnsListCore::MoveDown()
{
  // The direction matters: going top to bottom here would meet the swapped item again at each step
  // and carry it to the end.
  for (int lIndex = fItems.size() - 2; lIndex >= 0; --lIndex)
    if (fItems[lIndex].Selected && !fItems[lIndex + 1].Selected)
      fItems.swapItemsAt(lIndex, lIndex + 1);
}
