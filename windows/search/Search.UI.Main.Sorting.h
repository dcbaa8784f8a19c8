// The sorting of the search window's result lists, without the window's control: by a
// column in its default direction (a hidden column is shown first), ascending or
// descending, no sorting, and by check marks. The sort state is the screen medium's sort
// option of the list's column set, which the settings keep per search type; the check-mark
// sort changes only the order of the rows, never that option.
//
// Threads: main thread (the list tree's).
#pragma once

#include "presenters/columns/Qiv.ViewTypes.Columns.Interfaces.h"
#include "presenters/lists/Qiv.Presenter.Lists.Tree.h"

class TFileSearchPresenter;

struct TSearchListSorting
{
  // The screen medium's sort option of pList's columns (the default option without columns).
  static TColumnSortOptions ScreenSortOption(TFileSearchPresenter& pList);

  // "&" and a column's caption in "So&rt by": the option becomes pColumn in its default
  // direction with sorting on; a column of the set that is hidden on the screen is made
  // visible; the option is applied to the list (its sort column and direction) and the
  // rows are sorted. False (nothing changed) for a column the set does not hold.
  static bool SortByColumn(TFileSearchPresenter& pList, const TShellColumnId& pColumn);
  // Checked while pColumn is the option's sort column.
  static bool IsSortColumn(TFileSearchPresenter& pList, const TShellColumnId& pColumn);

  // "&Ascending" / "D&escending": the option's direction is set and applied, and the rows
  // are sorted unless the list sorts by itself (AutoSort).
  static void SetSortDirection(TFileSearchPresenter& pList, bool pDescending);
  // Checked while the option has a sort column and that direction (never after No Sorting).
  static bool IsAscendingChecked(TFileSearchPresenter& pList);
  static bool IsDescendingChecked(TFileSearchPresenter& pList);

  // "&No Sorting": the option becomes the unsorted state and the list has no sort column;
  // the rows keep their order.
  static void NoSorting(TFileSearchPresenter& pList);

  // The weight of a check mark in the check-mark sort: checked 1, checked-disabled 2, mixed
  // 3, mixed-disabled 4, unchecked 5, unchecked-disabled (a locked row) 6.
  static int CheckStateWeight(TCheckState pState);
  // "&Sort by checkstates": the rows of every level ordered by their marks' weights
  // (checked rows first, locked rows last; equal weights keep their order); the list is
  // left without a sort column, descending, and its comparison handlers are restored, also
  // when the sort raises. The option is not changed. Answers the first row (to be shown),
  // nil for an empty list.
  static PVirtualNode SortByCheckStates(TFileSearchPresenter& pList);

private:
  // The option's column and direction given to pList's tree; the rows sorted when pSort and
  // the tree does not sort by itself.
  static void ApplySortOption(TFileSearchPresenter& pList, bool pSort);
};
