/*
 * Keeps the sort order of a result list in the screen medium's sort option of its column set and
 * carries that option over to the list tree. The setters follow one path: build or change an
 * option, store it in the column set, then let ApplySortOption read it back and give the tree its
 * column index and direction, so the option must be stored before that call. The checked-state
 * queries read the same option, not the tree. Sorting by check marks leaves the option alone and
 * swaps the tree's comparison handlers for a single sort.
 */
#include "windows/search/Search.UI.Main.Sorting.h"

#include "model/Qiv.ModelSettings.h"
#include "windows/search/Search.Presenters.h"

#include <utility>

namespace {

Ref<IViewTypeColumns> ColumnsOf(TFileSearchPresenter& pList)
{
  return pList.GetColumns();
}

// The header index of pColumn in the set's index order (-1: not in the set).
int IndexOf(const Ref<IViewTypeColumns>& pColumns, const TShellColumnId& pColumn)
{
  // A null set answers -1 too, the same value ApplySortOption uses for "no sort column".
  return pColumns ? pColumns->GetUIListMapper()->IndexOfColumn(pColumn, false) : -1;
}

// Shows pColumn on the screen media (the screen's and the one the list headers read).
void MakeVisible(const Ref<IViewTypeColumns>& pColumns, const Ref<IColumn>& pColumn)
{
  bool lChanged = false;
  // Both entries can name the same medium; the second pass then finds the column visible and does
  // nothing. A medium without settings for this column is passed over.
  for (const TMediaType lMedia : {cmScreen, TModelSettings::Current()->DefaultScreenMediaType}) {
    Ref<IColumnSettings> lSettings;
    if (pColumn->GetMedia()->TryGetValue(lMedia, lSettings) && lSettings && !lSettings->GetVisible()) {
      lSettings->SetVisible(true);
      lChanged = true;
    }
  }
  if (lChanged)
    pColumns->InvalidateVisibleOrder();
}

// Restores a tree's comparison handlers when it goes, also after an exception.
class TCompareHandlersScope
{
public:
  // Takes the three handlers out of the tree and leaves it without any, so a sort inside the scope
  // uses only what is set after this point. The tree must outlive the scope, which holds a
  // reference to it.
  explicit TCompareHandlersScope(TListTree& pTree)
      : fTree(pTree)
      , fCompare(std::exchange(pTree.OnCompareNodes, nullptr))
      , fKeys(std::exchange(pTree.OnGetSortKeys, nullptr))
      , fTies(std::exchange(pTree.OnGetTieTexts, nullptr))
  {
  }
  ~TCompareHandlersScope()
  {
    fTree.OnCompareNodes = std::move(fCompare);
    fTree.OnGetSortKeys = std::move(fKeys);
    fTree.OnGetTieTexts = std::move(fTies);
  }
  // Not copyable, since a copy would put the handlers back a second time.
  TCompareHandlersScope(const TCompareHandlersScope&) = delete;
  TCompareHandlersScope& operator=(const TCompareHandlersScope&) = delete;

private:
  TListTree& fTree;
  decltype(TListTree::OnCompareNodes) fCompare;
  decltype(TListTree::OnGetSortKeys) fKeys;
  decltype(TListTree::OnGetTieTexts) fTies;
};

} // namespace

TColumnSortOptions TSearchListSorting::ScreenSortOption(TFileSearchPresenter& pList)
{
  const Ref<IViewTypeColumns> lColumns = ColumnsOf(pList);
  return lColumns ? lColumns->GetSortOptions(cmScreen) : TColumnSortOptions::Default();
}

void TSearchListSorting::ApplySortOption(TFileSearchPresenter& pList, bool pSort)
{
  TListTree* lTree = pList.GetListTree();
  const Ref<IViewTypeColumns> lColumns = ColumnsOf(pList);
  if (!lTree || !lColumns)
    return;
  const TColumnSortOptions lOption = lColumns->GetSortOptions(cmScreen);
  // -1 covers three cases: sorting is switched off, the option names no column, or the set does
  // not hold the named column.
  const int lIndex = lOption.NoSorting || !lOption.HasSortColumn() ? -1 : IndexOf(lColumns, lOption.SortColumn);
  lTree->SetSortDirection(lOption.SortDirection == sdDescending ? sdDescending : sdAscending);
  lTree->SetSortColumn(lIndex);
  // A tree that sorts by itself needs no explicit sort, and an index of -1 never reaches SortTree.
  if (pSort && lIndex >= 0 && !lTree->AutoSort())
    lTree->SortTree(lIndex, lTree->SortDirection());
}

bool TSearchListSorting::SortByColumn(TFileSearchPresenter& pList, const TShellColumnId& pColumn)
{
  const Ref<IViewTypeColumns> lColumns = ColumnsOf(pList);
  Ref<IColumn> lColumn;
  if (!lColumns || !lColumns->TryGetValue(pColumn, lColumn) || !lColumn)
    return false;
  // Built from the default option rather than the stored one, so nothing of the previous sorting
  // carries over.
  TColumnSortOptions lOption = TColumnSortOptions::Default();
  lOption.SortColumn = pColumn;
  lOption.SortDirection = pList.GetDefaultSortDirection(pColumn);
  lOption.NoSorting = false;
  lColumns->SetSortOptions(cmScreen, lOption);
  MakeVisible(lColumns, lColumn);
  ApplySortOption(pList, true);
  return true;
}

bool TSearchListSorting::IsSortColumn(TFileSearchPresenter& pList, const TShellColumnId& pColumn)
{
  const TColumnSortOptions lOption = ScreenSortOption(pList);
  return !lOption.NoSorting && lOption.HasSortColumn() && lOption.SortColumn == pColumn;
}

void TSearchListSorting::SetSortDirection(TFileSearchPresenter& pList, bool pDescending)
{
  const Ref<IViewTypeColumns> lColumns = ColumnsOf(pList);
  if (!lColumns)
    return;
  // Starts from the stored option, so the sort column and the NoSorting flag stay as they are and
  // only the direction changes.
  TColumnSortOptions lOption = lColumns->GetSortOptions(cmScreen);
  lOption.SortDirection = pDescending ? sdDescending : sdAscending;
  lColumns->SetSortOptions(cmScreen, lOption);
  ApplySortOption(pList, true);
}

bool TSearchListSorting::IsAscendingChecked(TFileSearchPresenter& pList)
{
  const TColumnSortOptions lOption = ScreenSortOption(pList);
  return lOption.HasSortColumn() && lOption.SortDirection == sdAscending;
}

bool TSearchListSorting::IsDescendingChecked(TFileSearchPresenter& pList)
{
  const TColumnSortOptions lOption = ScreenSortOption(pList);
  return lOption.HasSortColumn() && lOption.SortDirection == sdDescending;
}

void TSearchListSorting::NoSorting(TFileSearchPresenter& pList)
{
  const Ref<IViewTypeColumns> lColumns = ColumnsOf(pList);
  if (!lColumns)
    return;
  lColumns->SetSortOptions(cmScreen, TColumnSortOptions::NoSort());
  ApplySortOption(pList, false);
}

int TSearchListSorting::CheckStateWeight(TCheckState pState)
{
  // A pressed state weighs the same as its normal one, so holding the mouse on a mark does not
  // change where its row belongs.
  switch (pState) {
  case csCheckedNormal:
  case csCheckedPressed: return 1;
  case csCheckedDisabled: return 2;
  case csMixedNormal:
  case csMixedPressed: return 3;
  case csMixedDisabled: return 4;
  case csUncheckedNormal:
  case csUncheckedPressed: return 5;
  case csUncheckedDisabled: return 6;
  }
  // A state outside the cases above ranks as plain unchecked.
  return 5;
}

PVirtualNode TSearchListSorting::SortByCheckStates(TFileSearchPresenter& pList)
{
  TListTree* lTree = pList.GetListTree();
  if (!lTree)
    return nullptr;
  {
    const TCompareHandlersScope lScope(*lTree);
    lTree->OnCompareNodes = [](PVirtualNode pNode1, PVirtualNode pNode2, int) {
      // The second weight comes first in the subtraction: for a checked node (1) against an
      // unchecked one (5) this is 5 - 1 = 4, so the checked node counts as the greater and the
      // descending sort puts it on top. Equal weights give 0.
      const int lDifference = CheckStateWeight(pNode2->CheckState) - CheckStateWeight(pNode1->CheckState);
      return (lDifference > 0) - (lDifference < 0);
    };
    // The header shows no sort column; the comparison reads no column, so the tree is
    // handed its first one (a negative column sorts nothing), and descending puts the
    // smaller weights first.
    lTree->SetSortColumn(-1);
    lTree->SetSortDirection(sdDescending);
    lTree->SortTree(0, sdDescending);
  }
  return lTree->GetFirst();
}
