// The sort commands of the search window's result lists, without the window's control: a
// column sorts in its default direction (size largest first, the name from a to z) and is
// stored as the screen's sort option; a hidden column is shown before the list sorts by it;
// the direction commands are checked only while there is a sort column; No Sorting leaves
// neither checked; the check-mark sort puts checked rows first and locked rows last,
// keeps the order of equal marks, and leaves the stored sort and the list's comparison
// as they were.
#include "tests/support/TestSupport.h"
#include "tests/windows/search/SearchListTestSupport.h"
#include "windows/search/Search.UI.Main.Sorting.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace SearchRunTest;
using Sorting = TSearchListSorting;

namespace {

// Names and sizes in different orders: by name one, subway, two, x, y, z; by size z first.
const QStringList cSortTree{S("a/"),        S("a/one.txt=1"), S("a/two.txt=2"), S("a/subway.txt=3"),
                            S("a/x.log=4"), S("a/y.txt=5"),   S("b/"),          S("b/z.log=6")};

struct TSortList : TBasicSearchList
{
  // The sorts run at once instead of after the list's delay.
  TSortList()
      : TBasicSearchList(cSortTree, 6, [](TFileSearchPresenter& pList) { pList.SetNoSortDelay(true); })
  {
  }

  // The file names of the rows in list order.
  QStringList Rows() const
  {
    QStringList lRows;
    for (PVirtualNode lNode = List->GetView()->GetFirst(); lNode; lNode = List->GetView()->GetNextSibling(lNode))
      lRows.append(QFileInfo(Supports<IHierarchicalObject>(lNode->Data)->GetFullPath()).fileName());
    return lRows;
  }
  PVirtualNode Node(const QString& pName) const
  {
    for (PVirtualNode lNode = List->GetView()->GetFirst(); lNode; lNode = List->GetView()->GetNextSibling(lNode))
      if (QFileInfo(Supports<IHierarchicalObject>(lNode->Data)->GetFullPath()).fileName() == pName)
        return lNode;
    ADD_FAILURE() << qPrintable(pName) << " is not listed";
    return nullptr;
  }
  int IndexOf(TViewType pType) const { return List->GetColumns()->GetUIListMapper()->IndexOfColumn(Own(pType), false); }
};

} // namespace

TEST(SearchListSorting, AColumnSortsInItsDefaultDirectionAndTheDirectionCommandsFollowIt)
{
  TSortList lList;
  ASSERT_FALSE(HasFatalFailure());
  const QStringList lByName{S("one.txt"), S("subway.txt"), S("two.txt"), S("x.log"), S("y.txt"), S("z.log")};
  const QStringList lBySize{S("z.log"), S("y.txt"), S("x.log"), S("subway.txt"), S("two.txt"), S("one.txt")};
  auto lReversed = [](QStringList pRows) {
    std::reverse(pRows.begin(), pRows.end());
    return pRows;
  };
  struct TCase
  {
    const char* Name;
    TViewType Column;
    TSortDirection Default;
    QStringList Sorted;
  };
  const QList<TCase> lCases{
      {"size starts descending", vt_Size, sdDescending, lBySize},
      {"the name starts ascending", vt_Name, sdAscending, lByName},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    ASSERT_TRUE(Sorting::SortByColumn(*lList.List, Own(lCase.Column)));
    const TColumnSortOptions lOption = Sorting::ScreenSortOption(*lList.List);
    EXPECT_EQ(lOption.SortColumn, Own(lCase.Column));
    EXPECT_EQ(lOption.SortDirection, lCase.Default);
    EXPECT_FALSE(lOption.NoSorting);
    EXPECT_EQ(lList.List->GetView()->SortColumn(), lList.IndexOf(lCase.Column));
    EXPECT_EQ(lList.List->GetView()->SortDirection(), lCase.Default);
    EXPECT_EQ(lList.Rows(), lCase.Sorted);
    EXPECT_TRUE(Sorting::IsSortColumn(*lList.List, Own(lCase.Column)));
    EXPECT_FALSE(Sorting::IsSortColumn(*lList.List, Own(lCase.Column == vt_Size ? vt_Name : vt_Size)));
    EXPECT_EQ(Sorting::IsDescendingChecked(*lList.List), lCase.Default == sdDescending);
    EXPECT_EQ(Sorting::IsAscendingChecked(*lList.List), lCase.Default == sdAscending);

    // The other direction reverses the rows and moves the mark; the column stays.
    const bool lDescending = lCase.Default != sdDescending;
    Sorting::SetSortDirection(*lList.List, lDescending);
    EXPECT_EQ(Sorting::ScreenSortOption(*lList.List).SortColumn, Own(lCase.Column));
    EXPECT_EQ(Sorting::IsDescendingChecked(*lList.List), lDescending);
    EXPECT_EQ(Sorting::IsAscendingChecked(*lList.List), !lDescending);
    EXPECT_EQ(lList.Rows(), lReversed(lCase.Sorted));
    // Sorting by the column again starts from its default direction.
    ASSERT_TRUE(Sorting::SortByColumn(*lList.List, Own(lCase.Column)));
    EXPECT_EQ(lList.Rows(), lCase.Sorted);
  }

  // No Sorting: the unsorted state, no sort column, neither direction checked, and the rows
  // stay where they are; a direction command then sorts nothing and checks nothing.
  const QStringList lBefore = lList.Rows();
  Sorting::NoSorting(*lList.List);
  EXPECT_EQ(Sorting::ScreenSortOption(*lList.List), TColumnSortOptions::NoSort());
  EXPECT_EQ(lList.List->GetView()->SortColumn(), -1);
  EXPECT_FALSE(Sorting::IsAscendingChecked(*lList.List));
  EXPECT_FALSE(Sorting::IsDescendingChecked(*lList.List));
  EXPECT_FALSE(Sorting::IsSortColumn(*lList.List, Own(vt_Name)));
  EXPECT_EQ(lList.Rows(), lBefore);
  Sorting::SetSortDirection(*lList.List, true);
  EXPECT_FALSE(Sorting::IsAscendingChecked(*lList.List));
  EXPECT_FALSE(Sorting::IsDescendingChecked(*lList.List));
  EXPECT_EQ(lList.List->GetView()->SortColumn(), -1);
  EXPECT_EQ(lList.Rows(), lBefore);
}

TEST(SearchListSorting, AHiddenColumnIsShownBeforeTheListSortsByIt)
{
  TSortList lList;
  ASSERT_FALSE(HasFatalFailure());
  const Ref<IViewTypeColumns> lColumns = lList.List->GetColumns();
  ASSERT_TRUE(lColumns);
  // A column of the set that the screen does not show.
  Ref<IColumn> lHidden;
  const Ref<IEnumerator<Ref<IColumn>>> lWalk = lColumns->GetEnumerator();
  while (lWalk->MoveNext() && !lHidden)
    if (!lWalk->GetCurrent()->GetMedia()->GetItem(cmScreen)->GetVisible())
      lHidden = lWalk->GetCurrent();
  ASSERT_TRUE(lHidden) << "every column of the search list is shown";
  const int lVisibleBefore = lColumns->GetVisibleCount(cmScreen);

  ASSERT_TRUE(Sorting::SortByColumn(*lList.List, lHidden->GetMetaData()));
  EXPECT_TRUE(lHidden->GetMedia()->GetItem(cmScreen)->GetVisible());
  EXPECT_EQ(lColumns->GetVisibleCount(cmScreen), lVisibleBefore + 1);
  EXPECT_EQ(Sorting::ScreenSortOption(*lList.List).SortColumn, lHidden->GetMetaData());
  EXPECT_EQ(lList.List->GetView()->SortColumn(),
            lColumns->GetUIListMapper()->IndexOfColumn(lHidden->GetMetaData(), false));

  // A column the set does not hold changes nothing.
  const TColumnSortOptions lKept = Sorting::ScreenSortOption(*lList.List);
  EXPECT_FALSE(Sorting::SortByColumn(*lList.List, TShellColumnId(FileAgeColumnsFormatId, 424242)));
  EXPECT_EQ(Sorting::ScreenSortOption(*lList.List), lKept);
  EXPECT_EQ(lColumns->GetVisibleCount(cmScreen), lVisibleBefore + 1);
}

TEST(SearchListSorting, CheckMarksPutCheckedRowsFirstAndLockedRowsLastWithoutChangingTheStoredSort)
{
  const QList<QPair<TCheckState, int>> lWeights{
      {csCheckedNormal, 1},   {csCheckedPressed, 1},   {csCheckedDisabled, 2},
      {csMixedNormal, 3},     {csMixedPressed, 3},     {csMixedDisabled, 4},
      {csUncheckedNormal, 5}, {csUncheckedPressed, 5}, {csUncheckedDisabled, 6}};
  for (const auto& [lState, lWeight] : lWeights)
    EXPECT_EQ(Sorting::CheckStateWeight(lState), lWeight) << int(lState);

  TSortList lList;
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(Sorting::SortByColumn(*lList.List, Own(vt_Size)));
  const TColumnSortOptions lStored = Sorting::ScreenSortOption(*lList.List);
  // In size order: z (locked), y (unchecked), x (checked), subway (mixed), two (checked),
  // one (checked, disabled).
  TListTree& lTree = *lList.List->GetView();
  lTree.SetCheckState(lList.Node(S("z.log")), csUncheckedDisabled);
  lTree.SetCheckState(lList.Node(S("x.log")), csCheckedNormal);
  lTree.SetCheckState(lList.Node(S("subway.txt")), csMixedNormal);
  lTree.SetCheckState(lList.Node(S("two.txt")), csCheckedNormal);
  lTree.SetCheckState(lList.Node(S("one.txt")), csCheckedDisabled);

  const PVirtualNode lFirst = Sorting::SortByCheckStates(*lList.List);
  // Equal marks keep the size order (x before two).
  EXPECT_EQ(lList.Rows(),
            (QStringList{S("x.log"), S("two.txt"), S("one.txt"), S("subway.txt"), S("y.txt"), S("z.log")}));
  EXPECT_EQ(lFirst, lTree.GetFirst());
  EXPECT_EQ(lTree.SortColumn(), -1);
  EXPECT_EQ(lTree.SortDirection(), sdDescending);
  EXPECT_EQ(Sorting::ScreenSortOption(*lList.List), lStored);
  // The list's own comparison is back: the column sort orders by size again.
  EXPECT_TRUE(lTree.OnCompareNodes);
  EXPECT_TRUE(lTree.OnGetSortKeys);
  ASSERT_TRUE(Sorting::SortByColumn(*lList.List, Own(vt_Size)));
  EXPECT_EQ(lList.Rows(),
            (QStringList{S("z.log"), S("y.txt"), S("x.log"), S("subway.txt"), S("two.txt"), S("one.txt")}));
}

TEST(SearchListSorting, TheCheckMarkSortOfAnEmptyListAnswersNoRow)
{
  TSearchSettingsScope lSettings;
  const Ref<TAllListsShown> lView = Make<TAllListsShown>();
  const Ref<TFileSearchPresenterManager> lManager = Make<TFileSearchPresenterManager>(lView.get());
  const Ref<TFileSearchPresenter> lList = Make<TFileSearchPresenter>(
      TSearchPresenterCreationParams::Create(S("Basic Search"), PresenterIDBasicSearch, lManager));
  EXPECT_EQ(Sorting::SortByCheckStates(*lList), nullptr);
  EXPECT_EQ(lList->GetView()->SortColumn(), -1);
  lManager->Dispose();
}
