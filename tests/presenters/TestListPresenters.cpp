// The list machinery on the main thread: the list tree and its element-to-node map, the
// view-state snapshot, sorting by header clicks and SortBy (without the delay), the values
// offered by a column filter, walks by mark state, the selection, removal of rows, and the
// result list's refill rules.
#include "model/Qiv.VizoZorerEvorizizuz.SizeArrays.h"
#include "presenters/lists/Qiv.Presenter.Lists.AssocSizeArray.h"
#include "presenters/viewmodels/Qiv.ViewModels.TopFiles.h"
#include "tests/presenters/ListPresenterTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <vector>

using namespace ListTest;

namespace {

// Gives an item the interface type that the tree, the mapper and the presenter use for their rows,
// which keeps the calls below short.
Ref<IMetaDataFormatter> F(const Ref<TListItem>& pItem)
{
  return Ref<IMetaDataFormatter>(pItem);
}

} // namespace

// ---- the map of a tree ---------------------------------------------------------------------

TEST(ListNodeMapper, EntryLivesExactlyAsLongAsItsNode)
{
  const Ref<TTestRoot> lRoot = Make<TTestRoot>(QStringLiteral("/m"));
  TListTree lTree;
  // The mapper gets the address of the tree and hooks its OnFreeNode, so the tree has to exist
  // before the mapper and is declared first.
  const Ref<TFolderDataTreeNodeMapper<IMetaDataFormatter>> lMapper =
      Make<TFolderDataTreeNodeMapper<IMetaDataFormatter>>(&lTree);
  const Ref<TListItem> lParent = Make<TListItem>(lRoot.get(), QStringLiteral("p"), 1);
  const Ref<TListItem> lChild = Make<TListItem>(lRoot.get(), QStringLiteral("c"), 2);
  PVirtualNode lParentNode = lTree.AddChild(nullptr, F(lParent));
  // Add records an element for a node that already exists. Creating the node is a separate step on
  // the tree, so a node without an entry is possible.
  lMapper->Add(F(lParent), lParentNode);
  lMapper->Add(F(lChild), lTree.AddChild(lParentNode, F(lChild)));

  // The same object asked through another interface is the same key.
  PVirtualNode lFound = nullptr;
  // Converting through another interface can give a different pointer to the same object. The
  // lookup must therefore go by the object and not by the pointer value.
  EXPECT_TRUE(lMapper->TryGetValue(Ref<IMetaDataFormatter>(Ref<IHierarchicalObject>(lChild)), lFound));
  EXPECT_TRUE(lMapper->GetStateInView(F(lParent), vsExpandable));
  // The duplicate is refused even though it names the very node already recorded for this element.
  EXPECT_THROW(lMapper->Add(F(lChild), lFound), EListError);

  // Deleting the parent frees both nodes: both entries go.
  lTree.DeleteNode(lParentNode);
  EXPECT_EQ(lMapper->GetCount(), 0);
  for (const Ref<TListItem>& lItem : {lParent, lChild}) {
    EXPECT_FALSE(lMapper->ContainsKey(F(lItem)));
    EXPECT_FALSE(lMapper->GetStateInView(F(lItem), vsVisible));
    // An element without a node answers true for expandable alone: as long as it is not shown,
    // nothing rules out that it has children.
    EXPECT_TRUE(lMapper->GetStateInView(F(lItem), vsExpandable));
  }
  // A nil element: not shown, possibly expandable.
  EXPECT_FALSE(lMapper->GetStateInView(nullptr, vsSelected));
  EXPECT_TRUE(lMapper->GetStateInView(nullptr, vsExpandable));
  // Dispose takes the mapper's handler off the tree again, so the tree does not call into a mapper
  // that is gone and can be given to another one.
  lMapper->Dispose();
  EXPECT_FALSE(lTree.OnFreeNode);
}

TEST(ListNodeMapper, ResetClearsTheTreeOnlyWhenItHoldsEntries)
{
  const Ref<TTestRoot> lRoot = Make<TTestRoot>(QStringLiteral("/m"));
  TListTree lTree;
  const Ref<TFolderDataTreeNodeMapper<IMetaDataFormatter>> lMapper =
      Make<TFolderDataTreeNodeMapper<IMetaDataFormatter>>(&lTree);
  const Ref<TListItem> lItem = Make<TListItem>(lRoot.get(), QStringLiteral("a"), 1);
  lTree.AddChild(nullptr, F(lItem)); // a node the map does not know
  // With no entries in the map, Reset leaves the tree as it is, so the unknown node survives.
  // After the next Add the map holds an entry, and the same call empties both.
  lMapper->Reset();
  EXPECT_EQ(lTree.TotalCount(), 1);
  lTree.Clear();
  lMapper->Add(F(lItem), lTree.AddChild(nullptr, F(lItem)));
  lMapper->Reset();
  EXPECT_EQ(lTree.TotalCount(), 0);
  EXPECT_EQ(lMapper->GetCount(), 0);
  lMapper->Dispose();
}

// The tree has one slot for the free handler. Taking it over would silence the existing handler,
// so construction fails instead.
TEST(ListNodeMapper, RefusesATreeWithAFreeHandlerOfItsOwn)
{
  TListTree lTree;
  // Even a handler that does nothing counts, because the mapper can only see that the slot is
  // taken.
  lTree.OnFreeNode = [](PVirtualNode) {};
  // A try block is used instead of EXPECT_THROW because the text of the message is checked as
  // well. Only its beginning is compared, so the rest may change.
  try {
    Make<TFolderDataTreeNodeMapper<IMetaDataFormatter>>(&lTree);
    FAIL() << "no error";
  } catch (const EInvalidOperation& lError) {
    EXPECT_TRUE(QString::fromUtf8(lError.what()).startsWith(QStringLiteral("TFolderDataTreeNodeMapper supports only")));
  }
}

TEST(ListNodeMapper, CheckedMeansCheckedNormalOrPressed)
{
  const Ref<TTestRoot> lRoot = Make<TTestRoot>(QStringLiteral("/m"));
  TListTree lTree;
  const Ref<TFolderDataTreeNodeMapper<IMetaDataFormatter>> lMapper =
      Make<TFolderDataTreeNodeMapper<IMetaDataFormatter>>(&lTree);
  const Ref<TListItem> lItem = Make<TListItem>(lRoot.get(), QStringLiteral("a"), 1);
  PVirtualNode lNode = lTree.AddChild(nullptr, F(lItem));
  lMapper->Add(F(lItem), lNode);
  // Mixed states do not count as checked, not even while pressed, and neither does a disabled
  // unchecked box. Pressed on a checked box still does.
  const std::pair<TCheckState, bool> cCases[] = {{csUncheckedNormal, false}, {csMixedNormal, false},
                                                 {csMixedPressed, false},    {csCheckedNormal, true},
                                                 {csCheckedPressed, true},   {csUncheckedDisabled, false}};
  for (const auto& [lState, lChecked] : cCases) {
    lTree.SetCheckState(lNode, lState);
    EXPECT_EQ(lMapper->GetStateInView(F(lItem), vsChecked), lChecked) << int(lState);
  }
  lMapper->Dispose();
}

// ---- result list refills -------------------------------------------------------------------

TEST(ResultListPresenter, ShowsTheListAndIgnoresTheSameListAgain)
{
  TListFixture lFixture;
  lFixture.AddItem(QStringLiteral("a"), 1);
  lFixture.AddItem(QStringLiteral("b"), 2);
  lFixture.Show();
  EXPECT_EQ(lFixture.Names(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
  // Fills counts how often the presenter filled its view. Showing the same list a second time must
  // not raise it, as a refill would do the whole work again for the same rows.
  const int lFills = lFixture.Presenter->Fills.load();
  lFixture.Show();
  EXPECT_EQ(lFixture.Presenter->Fills.load(), lFills);

  // Setting no list empties the view. From then on ItemAdded and AddToView raise, because a row
  // could not belong to any list.
  lFixture.Presenter->SetResultList(nullptr);
  EXPECT_TRUE(lFixture.Presenter->IsEmpty());
  // Without a list no item is added.
  const Ref<TListItem> lLate = Make<TListItem>(lFixture.Root.get(), QStringLiteral("late"), 3);
  EXPECT_THROW(lFixture.Presenter->ItemAdded(F(lLate)), EInvalidOperation);
  EXPECT_THROW(lFixture.Presenter->AddToView(F(lLate), nullptr), EInvalidOperation);
}

TEST(ResultListPresenter, AnItemAlreadyShownGetsNoSecondNode)
{
  TListFixture lFixture;
  const Ref<TListItem> lItem = lFixture.AddItem(QStringLiteral("a"), 1);
  lFixture.Show();
  // The item is reported again although Show already gave it a node. The presenter has to find the
  // existing node and leave the tree at one row.
  lFixture.Presenter->ItemAdded(F(lItem));
  EXPECT_EQ(lFixture.Presenter->GetView()->TotalCount(), 1);
}

TEST(ResultListPresenter, RemovingTheSelectedRowSelectsItsNeighbour)
{
  struct TCase
  {
    int Removed;
    int Selected; // -1: none
  };
  // The rows are r0 to r3. Removing r1 selects the following row r2, and removing r0 selects r1.
  // Removing r3, which has no row after it, selects the row before it, r2.
  const TCase cCases[] = {{1, 2}, {3, 2}, {0, 1}};
  for (const TCase& lCase : cCases) {
    // A new fixture for each case, because the removal changes the list that the next case would
    // start from.
    TListFixture lFixture;
    QList<Ref<TListItem>> lItems;
    for (int i = 0; i < 4; ++i)
      lItems.append(lFixture.AddItem(QStringLiteral("r%1").arg(i), i));
    lFixture.Show();
    // The selection has to be set before the removal: the case under test is the loss of a
    // selected row.
    lFixture.Presenter->GetView()->SetSelected(lFixture.NodeOf(lItems.at(lCase.Removed)), true);
    lFixture.Presenter->ItemRemoved(F(lItems.at(lCase.Removed)));
    EXPECT_FALSE(lFixture.NodeOf(lItems.at(lCase.Removed)));
    const PVirtualNode lSelected = lFixture.Presenter->GetView()->GetFirstSelected();
    // Checked apart from the comparison below: NodeOf gives null for a missing row, and two nulls
    // would compare equal.
    ASSERT_TRUE(lSelected) << lCase.Removed;
    EXPECT_EQ(lSelected, lFixture.NodeOf(lItems.at(lCase.Selected))) << lCase.Removed;
    // Exactly one row is selected afterwards, so the selection moved and did not spread to both
    // neighbours.
    EXPECT_EQ(lFixture.Presenter->GetView()->SelectedCount(), 1);
  }
}

TEST(ResultListPresenter, RepaintLevelChangesNothing)
{
  TListFixture lFixture;
  lFixture.AddItem(QStringLiteral("a"), 1);
  lFixture.Show();
  // Both counters are read after Show, which fills and paints on its own. What counts is that the
  // update at repaint level raises neither of them.
  const int64_t lPaints = lFixture.Presenter->GetView()->Invalidations();
  const int lFills = lFixture.Presenter->Fills.load();
  lFixture.Presenter->Update(Ref<IHierarchicalElement>(lFixture.Root->Folder().get()), ualRepaint);
  EXPECT_EQ(lFixture.Presenter->GetView()->Invalidations(), lPaints);
  EXPECT_EQ(lFixture.Presenter->Fills.load(), lFills);
  EXPECT_EQ(lFixture.Names(), QStringList{QStringLiteral("a")});
}

// ---- sorting -------------------------------------------------------------------------------

TEST(ListSorting, HeaderClicksFollowTheColumnsDefaultDirectionThenFlip)
{
  TListFixture lFixture;
  // Without the delay the sort runs inside HeaderClick, so the order of the rows can be read
  // directly after the call.
  lFixture.Presenter->SetNoSortDelay(true);
  // The size comes from AddItem. The name column gets a number of its own as sort value, chosen in
  // the order of the letters.
  lFixture.AddItem(QStringLiteral("b"), 20)->SetValue(Own(vt_Name), 2);
  lFixture.AddItem(QStringLiteral("a"), 10)->SetValue(Own(vt_Name), 1);
  lFixture.AddItem(QStringLiteral("c"), 30)->SetValue(Own(vt_Name), 3);
  lFixture.Show();
  TListTree* lView = lFixture.Presenter->GetView();
  const int lSize = 1;
  const int lName = 0;
  // The first click on the size column sorts from large to small: c with 30, b with 20, a with 10.
  // The second click on the same column turns this round.
  lFixture.Presenter->HeaderClick(lSize);
  EXPECT_EQ(lView->SortDirection(), sdDescending);
  EXPECT_EQ(lFixture.Names(), (QStringList{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")}));
  lFixture.Presenter->HeaderClick(lSize);
  EXPECT_EQ(lView->SortDirection(), sdAscending);
  EXPECT_EQ(lFixture.Names(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
  // A click on another column does not flip the current direction but starts with that column's
  // default, which for names is ascending.
  lFixture.Presenter->HeaderClick(lName);
  EXPECT_EQ(lView->SortDirection(), sdAscending);
  // The sort is kept with the columns.
  EXPECT_EQ(lFixture.Presenter->GetColumns()->GetSortOptions(cmScreen).SortColumn, Own(vt_Name));
}

TEST(ListSorting, EqualValuesKeepTheirOrderInBothDirections)
{
  TListFixture lFixture;
  lFixture.Presenter->SetNoSortDelay(true);
  // The letter decides the size, 5 for x and 7 for y, and the digit records the order of
  // insertion. The names alone then show whether ties kept their order.
  for (const char* lName : {"x1", "y1", "x2", "y2", "x3"})
    lFixture.AddItem(QString::fromLatin1(lName), lName[0] == 'x' ? 5 : 7);
  lFixture.Show();
  // SortBy takes the column's default direction, so the larger y rows come first.
  lFixture.Presenter->SortBy(Own(vt_Size));
  EXPECT_EQ(lFixture.Names().join(QLatin1Char(',')), QStringLiteral("y1,y2,x1,x2,x3"));
  // Flipping the direction must not simply reverse the rows. A reversal would give x3,x2,x1,y2,y1,
  // while the expected order still counts upwards within each size.
  lFixture.Presenter->HeaderClick(1);
  EXPECT_EQ(lFixture.Names().join(QLatin1Char(',')), QStringLiteral("x1,x2,x3,y1,y2"));
}

TEST(ListSorting, ColumnsWithKeysCompareOnlyRowsWhoseKeysAreEqual)
{
  TListFixture lFixture;
  // The multiplier 7919 shares no factor with 1000, so the 300 different inputs give 300 different
  // sizes. Rows 100 and 300, for example, both use the input 100 and get the size 900.
  lFixture.Presenter->SetNoSortDelay(true);
  // 300 sizes in a scattered order, each twice but for the first 100.
  for (int i = 0; i < 500; ++i)
    lFixture.AddItem(QStringLiteral("r%1").arg(i), (i < 100 ? i : 100 + (i - 100) % 200) * 7919 % 1000);
  lFixture.Show();
  TListTree* lView = lFixture.Presenter->GetView();
  lFixture.Presenter->SortBy(Own(vt_Size));
  ASSERT_GE(lView->SortColumn(), 0);
  for (const TSortDirection lDirection : {sdAscending, sdDescending}) {
    // The counter is read before each sort, so the compares made by SortBy and by the other
    // direction are not counted.
    const int64_t lCompares = lFixture.ViewModel->Compares.load();
    lView->SetSortDirection(lDirection);
    // Setting the direction and sorting are separate calls. The explicit sort makes sure that
    // there is one to measure in this direction.
    lView->SortTree(lView->SortColumn(), lDirection);
    // Fewer compares than rows: the rows are not compared pairwise.
    EXPECT_LT(lFixture.ViewModel->Compares.load() - lCompares, lView->RootNodeCount());
    for (int i = 1; i < lView->RootNodeCount(); ++i) {
      const int64_t lBefore = lView->RootNode(i - 1)->Data->GetPlainValue(Own(vt_Size));
      const int64_t lAfter = lView->RootNode(i)->Data->GetPlainValue(Own(vt_Size));
      // Neighbours may be equal, since 200 sizes occur twice. Few compares alone would prove
      // little, so this check shows that the order is right as well.
      EXPECT_TRUE(lDirection == sdDescending ? lBefore >= lAfter : lBefore <= lAfter) << i;
    }
  }
}

// Rows whose values and names make ties, short and long runs of them, extremes and awkward
// names: the order of a sort with the view model's keys and tie texts is that of a stable
// sort through its Compare alone.
TEST(ListSorting, KeysGiveTheComparersOrderForHostileValues)
{
  struct TRowCase
  {
    const char* Name;
    int64_t Size;
    int64_t Files;
  };
  // The table mixes the largest and smallest 64-bit integers, rows without a value, zero and
  // negative counts, an empty name, and names that differ by case, a leading zero or a space. One
  // file9 row occurs twice with identical values, so only stability decides between the two.
  const TRowCase cRows[] = {
      {"file10", 5, 2},
      {"file9", 5, 2},
      {"File9", 5, 0},
      {"file09", 0, 0},
      {"", 0, 0},
      {"a b", -1, 7},
      {"\xc3\xa4", 5, 7},
      {"file9", 5, 2},
      {"z", INT64_MAX, 0},
      {"y", INT64_MIN, 0},
      {"x", NoPlainValue, NoPlainValue},
      {"10", INT64_MAX, 1},
      {"9", 0, INT64_MAX},
      {"file 9", 5, 1},
      {"FILE10", 5, -1},
  };
  TListFixture lFixture;
  // The fixture's own presenter is replaced, because this test needs the top files view model with
  // its keys and tie texts. The old one is disposed first, and the items are added after the
  // exchange.
  lFixture.Presenter->Dispose();
  const Ref<TTopFilesViewModelProvider> lViewModel = Make<TTopFilesViewModelProvider>(QStringLiteral("Top"));
  lFixture.Presenter = Make<TCountingListPresenter>(
      nullptr, nullptr, Ref<IViewModelProvider<IHierarchicalElement>>(lViewModel), ListTest::NewPresenterID(), nullptr);
  lFixture.Presenter->SetNoSortDelay(true);
  for (const TRowCase& lRow : cRows)
    lFixture.AddItem(QString::fromUtf8(lRow.Name), lRow.Size)->SetValue(Own(vt_Files), lRow.Files);
  // And a run of equal values long enough to be ordered by the names' collation keys.
  const QStringList cStems = {QStringLiteral("run"),  QStringLiteral("Run"),  QStringLiteral("r\u00FCn"),
                              QStringLiteral("run "), QStringLiteral("run-"), QStringLiteral("RUN0")};
  // The six stems and the thirteen numbers combine without repeating within 48 rows: row 0 is
  // run0, row 1 is Run7, row 5 is RUN09. All have size 5 and 2 files, so the names must settle
  // their order.
  for (int i = 0; i < 48; ++i)
    lFixture.AddItem(cStems.at(i % cStems.size()) + QString::number(i * 7 % 13), 5)->SetValue(Own(vt_Files), 2);
  lFixture.Show();
  TListTree* lView = lFixture.Presenter->GetView();
  // The expected order comes from a second provider, so setting the sort column on it does not
  // disturb the one the presenter sorts with.
  const Ref<TTopFilesViewModelProvider> lComparer = Make<TTopFilesViewModelProvider>(QStringLiteral("Top"));
  for (const TViewType lColumn : {vt_Size, vt_Files}) {
    lFixture.Presenter->SortBy(Own(lColumn));
    ASSERT_GE(lView->SortColumn(), 0);
    // Two clicks on the column that is already sorted flip the direction twice, which covers both
    // directions for each column.
    for (int lClick = 0; lClick < 2; ++lClick) {
      QList<Ref<IMetaDataFormatter>> lExpected;
      // The order before the click is the input of the expected sort. It has to be copied first,
      // because ties keep the order the view had just before it was sorted.
      for (int i = 0; i < lView->RootNodeCount(); ++i)
        lExpected.append(lView->RootNode(i)->Data);
      lFixture.Presenter->HeaderClick(lView->SortColumn());
      const bool lDescending = lView->SortDirection() == sdDescending;
      lComparer->SetSortColumn(Own(lColumn), lDescending ? -1 : 1);
      // For descending order the test asks for a result above zero instead of reversing a sorted
      // list, so rows that compare equal still keep their incoming order.
      std::stable_sort(lExpected.begin(), lExpected.end(), [&](const auto& pLeft, const auto& pRight) {
        const int lResult = lComparer->Compare(pLeft, pRight, nullptr);
        return lDescending ? lResult > 0 : lResult < 0;
      });
      ASSERT_EQ(lView->RootNodeCount(), lExpected.size());
      // The rows are compared as objects, not by name, because two rows with the same name and
      // values would otherwise be taken for each other.
      for (int i = 0; i < lView->RootNodeCount(); ++i)
        EXPECT_EQ(lView->RootNode(i)->Data.get(), lExpected.at(i).get())
            << lColumn << " " << lClick << " " << i << " " << NameOf(lExpected.at(i)).toStdString();
    }
  }
}

TEST(ListSorting, SortByAColumnTheSetDoesNotHoldChangesNothing)
{
  TListFixture lFixture;
  lFixture.Presenter->SetNoSortDelay(true);
  lFixture.AddItem(QStringLiteral("a"), 1);
  lFixture.Show();
  const int64_t lSorts = lFixture.Presenter->GetView()->Sorts();
  // The column set has no such column. The view keeps -1, which stands for unsorted, and the
  // counter shows that no sort ran in spite of that.
  lFixture.Presenter->SortBy(Own(vt_MD5));
  EXPECT_EQ(lFixture.Presenter->GetView()->SortColumn(), -1);
  EXPECT_EQ(lFixture.Presenter->GetView()->Sorts(), lSorts);
}

TEST(ListSorting, DelayGrowsWithTheNumberOfRows)
{
  // The three cases give three steps of the delay: 500 for 10 rows, 1000 for 50001 and 2000 for
  // 200001.
  const std::pair<int, int> cCases[] = {{10, 500}, {50001, 1000}, {200001, 2000}};
  for (const auto& [lRows, lDelay] : cCases) {
    TListFixture lFixture;
    const Ref<TListItem> lItem = lFixture.AddItem(QStringLiteral("a"), 1);
    TListTree* lView = lFixture.Presenter->GetView();
    // The rows carry no element. The delay depends on how many there are, so filling the tree
    // directly is enough and spares building a large list.
    for (int i = 0; i < lRows; ++i)
      lView->AddChild(nullptr, nullptr);
    EXPECT_EQ(lFixture.Presenter->ResortDelay(), lDelay) << lRows;
  }
}

// ---- the filter's values -------------------------------------------------------------------

TEST(ListFilter, ValuesAreGroupedByTheirMarkerAndSorted)
{
  TListFixture lFixture;
  // Two values share the marker Owner and two have none. In the result the marked ones appear
  // without it, as Alice and Bob under the single heading //Owner, while Everyone stands before
  // that heading and Carol after it.
  const char* const cValues[] = {"Everyone", "Owner: Bob", "Owner: Alice", "Carol"};
  for (const char* lValue : cValues)
    lFixture.AddItem(QStringLiteral("i"), 1)->SetText(Own(vt_Owner), QString::fromLatin1(lValue));
  lFixture.Show();
  EXPECT_EQ(lFixture.Presenter->GetAvailableFilterValues(Own(vt_Owner)),
            (QStringList{QStringLiteral("No filter"), QStringLiteral("Everyone"), QStringLiteral("//Owner"),
                         QStringLiteral("Alice"), QStringLiteral("Bob"), QStringLiteral("Carol")}));
}

// ---- walks and selection -------------------------------------------------------------------

TEST(ListIteration, DeletingTheVisitedRowContinuesWithThePreviousMatch)
{
  TListFixture lFixture;
  QList<Ref<TListItem>> lItems;
  for (int i = 0; i < 5; ++i)
    lItems.append(lFixture.AddItem(QStringLiteral("r%1").arg(i), i));
  lFixture.Show();
  TListTree* lView = lFixture.Presenter->GetView();
  // Rows r0, r2 and r4 are checked, so there is an unvisited row between any two matches and the
  // walk has to skip it.
  for (int i : {0, 2, 4})
    lView->SetCheckState(lFixture.NodeOf(lItems.at(i)), csCheckedNormal);
  QStringList lVisited;
  lFixture.Presenter->IterateItems(
      [&](const Ref<IMetaDataFormatter>& pElement, bool&) {
        lVisited.append(pElement->GetFormattedString(Own(vt_Name)));
        // The callback receives an element and not a node, so the node is looked up in the map
        // before it is deleted. When the callback returns that node is gone, and the walk cannot
        // step on from it.
        PVirtualNode lNode = nullptr;
        lFixture.Presenter->GetModelViewMapper()->TryGetValue(pElement, lNode);
        lView->DeleteNode(lNode);
      },
      ms_Checked, inAllNodes, nullptr);
  // The walk runs from the end of the list to its start. All three matches are visited although
  // each was deleted during its own visit.
  EXPECT_EQ(lVisited, (QStringList{QStringLiteral("r4"), QStringLiteral("r2"), QStringLiteral("r0")}));
  EXPECT_EQ(lFixture.Names(), (QStringList{QStringLiteral("r1"), QStringLiteral("r3")}));
}

TEST(ListIteration, AnEmptyListShowsAndClosesTheProgressOnly)
{
  TListFixture lFixture;
  lFixture.Show();
  const Ref<TDummyProgressControl> lProgress = Make<TDummyProgressControl>();
  // A position other than zero is set beforehand, so that the reset by a new run can be seen
  // afterwards.
  lProgress->SetPosition(7);
  int lCalls = 0;
  lFixture.Presenter->IterateItems([&](const Ref<IMetaDataFormatter>&, bool&) { ++lCalls; }, ms_All, inAllNodes,
                                   Ref<IQivProgressControl>(lProgress));
  EXPECT_EQ(lCalls, 0);
  EXPECT_EQ(lProgress->Position(), 0); // shown (a new run)
}

TEST(ListIteration, StopEndsTheWalkAndTheCancelledProgressToo)
{
  TListFixture lFixture;
  for (int i = 0; i < 4; ++i)
    lFixture.AddItem(QStringLiteral("r%1").arg(i), i);
  lFixture.Show();
  int lCalls = 0;
  // The assignment leaves pStop false on the first call and sets it true on the second, so two of
  // the four rows are visited.
  lFixture.Presenter->IterateItems([&](const Ref<IMetaDataFormatter>&, bool& pStop) { pStop = ++lCalls == 2; }, ms_All,
                                   inAllNodes, nullptr);
  EXPECT_EQ(lCalls, 2);
  const Ref<TDummyProgressControl> lProgress = Make<TDummyProgressControl>();
  lCalls = 0;
  lFixture.Presenter->IterateItems(
      [&](const Ref<IMetaDataFormatter>&, bool&) {
        // Cancelling during the first visit has to be noticed before the next row, which is why
        // the count stays at 1 although the callback never sets its stop flag.
        ++lCalls;
        lProgress->Cancel();
      },
      ms_All, inAllNodes, Ref<IQivProgressControl>(lProgress));
  EXPECT_EQ(lCalls, 1);
}

TEST(ListSelection, AsArrayIsInViewOrderAndSkipsGroupRows)
{
  TListFixture lFixture;
  QList<Ref<TListItem>> lItems;
  for (int i = 0; i < 6; ++i)
    lItems.append(lFixture.AddItem(QStringLiteral("r%1").arg(i), i));
  lFixture.Show();
  TListTree* lView = lFixture.Presenter->GetView();
  // A group row with a member below it, both selected.
  const Ref<TListItem> lMember = Make<TListItem>(lFixture.Root.get(), QStringLiteral("member"), 9);
  // The member is added to the tree directly, without the map, so its node is fetched as the first
  // child. Having a child is what makes r0 a group row.
  lView->AddChild(lFixture.NodeOf(lItems.at(0)), F(lMember));
  PVirtualNode lMemberNode = lView->GetFirstChild(lFixture.NodeOf(lItems.at(0)));
  // The rows are selected in the order r5, r2, r0, member. The expected array has the order of the
  // view instead: the member below r0, then r2, then r5, with the group row r0 left out.
  for (PVirtualNode lNode :
       {lFixture.NodeOf(lItems.at(5)), lFixture.NodeOf(lItems.at(2)), lFixture.NodeOf(lItems.at(0)), lMemberNode})
    lView->SetSelected(lNode, true);
  const THierarchicalObjects lSelected = lFixture.Presenter->GetAsArray(ms_Selected);
  ASSERT_EQ(lSelected.size(), 3);
  EXPECT_EQ(lSelected.at(0)->GetFormattedString(Own(vt_Name)), QStringLiteral("member"));
  EXPECT_EQ(lSelected.at(1)->GetFormattedString(Own(vt_Name)), QStringLiteral("r2"));
  EXPECT_EQ(lSelected.at(2)->GetFormattedString(Own(vt_Name)), QStringLiteral("r5"));
  // The count and the selected objects do include the group row, giving 4 against the 3 entries of
  // the array. The two must not be used in place of each other.
  EXPECT_EQ(lFixture.Presenter->GetSelectedCount(), 4);
  EXPECT_EQ(lFixture.Presenter->GetSelectedObjects().size(), 4);
}

TEST(ListSelection, EverySelectionChangeAgesTheSelectionAndTellsTheObservers)
{
  TListFixture lFixture;
  const Ref<TListItem> lItem = lFixture.AddItem(QStringLiteral("a"), 1);
  lFixture.Show();
  // Records each notification as a pair of state and operation, so both the number of calls and
  // their order can be checked.
  struct TObserver : TInterfacedObject, IObserver<TMarkState>
  {
    QList<std::pair<TMarkState, TElementOperation>> Seen;
    void Update(const TMarkState& pState, TElementOperation pOperation) override { Seen.append({pState, pOperation}); }
  };
  const Ref<TObserver> lObserver = Make<TObserver>();
  // The observers are reached through an interface query on the presenter, as other code holding
  // only the interface would do it.
  const Ref<IMarkStateObservable> lMarks = Supports<IMarkStateObservable>(Ref<IInterface>(lFixture.Presenter));
  ASSERT_TRUE(lMarks);
  lMarks->Subscribe(Ref<IObserver<TMarkState>>(lObserver));
  // The age is compared with this starting value, since the fixture may have changed the selection
  // before. Selecting and clearing one row are two changes, so it rises by 2.
  const int64_t lAge = lFixture.Presenter->GetSelectionAge();
  lFixture.Presenter->GetView()->SetSelected(lFixture.NodeOf(lItem), true);
  lFixture.Presenter->GetView()->SetSelected(lFixture.NodeOf(lItem), false);
  EXPECT_EQ(lFixture.Presenter->GetSelectionAge(), lAge + 2);
  ASSERT_EQ(lObserver->Seen.size(), 2);
  EXPECT_EQ(lObserver->Seen.at(0), std::make_pair(ms_Selected, tvoAdd));
  EXPECT_EQ(lObserver->Seen.at(1), std::make_pair(ms_Selected, tvoRemove));
  // The observer is taken out before the test ends, so that nothing done while the fixture is
  // taken down is reported to it.
  lMarks->Unsubscribe(Ref<IObserver<TMarkState>>(lObserver));
}

TEST(ListSelection, UnknownMarkStateRaisesWithItsOrdinal)
{
  TListFixture lFixture;
  const Ref<TListItem> lItem = lFixture.AddItem(QStringLiteral("a"), 1);
  lFixture.Show();
  lFixture.Presenter->GetView()->SetSelected(lFixture.NodeOf(lItem), true);
  EXPECT_TRUE(lFixture.Presenter->HasMarkState(F(lItem), ms_Selected));
  EXPECT_FALSE(lFixture.Presenter->HasMarkState(F(lItem), ms_UnSelected));
  // The row was never checked, so it has the unchecked state while it is selected: checking and
  // selecting are independent of each other.
  EXPECT_TRUE(lFixture.Presenter->HasMarkState(F(lItem), ms_UnChecked));
  try {
    // This value means that no state was given, so there is nothing to answer. The exception names
    // the ordinal 5, which lets a message from elsewhere be traced to the value.
    lFixture.Presenter->HasMarkState(F(lItem), ms_UnSpecified);
    FAIL() << "no error";
  } catch (const EUnknownEnumException& lError) {
    EXPECT_TRUE(QString::fromUtf8(lError.what()).contains(QStringLiteral("(5)")));
  }
  // The presenter answers questions about the selection but does not set it through
  // SetStateInView. The test selects rows on the view itself.
  EXPECT_THROW(lFixture.Presenter->SetStateInView(F(lItem), vsSelected, true), ENotImplemented);
}

// ---- export support ------------------------------------------------------------------------

TEST(ListExportSupport, SnapshotKeepsTheStatesOfItsMoment)
{
  TListFixture lFixture;
  const Ref<TListItem> lA = lFixture.AddItem(QStringLiteral("a"), 1);
  const Ref<TListItem> lB = lFixture.AddItem(QStringLiteral("b"), 2);
  lFixture.Show();
  TListTree* lView = lFixture.Presenter->GetView();
  lView->SetSelected(lFixture.NodeOf(lA), true);
  TExportSettings lSettings;
  // Without an element the level carries no snapshot. Given one, it does, and the snapshot is
  // taken at the time of the call.
  EXPECT_FALSE(lFixture.Presenter->GetRecursionLevel(nullptr, lSettings).QueryablePresenter);
  const TRecursionLevel lLevel = lFixture.Presenter->GetRecursionLevel(F(lA), lSettings);
  ASSERT_TRUE(lLevel.QueryablePresenter);
  // The largest signed 32-bit integer, held in a floating point field, serves as a depth without a
  // practical limit.
  EXPECT_EQ(lLevel.Value, 2147483647.0);
  // All three changes come after the snapshot: a loses its selection, b gains it, and then b's row
  // is deleted. The answers below still describe the view before them, where a was selected and b
  // was visible but not selected.
  lView->SetSelected(lFixture.NodeOf(lA), false);
  lView->SetSelected(lFixture.NodeOf(lB), true);
  lView->DeleteNode(lFixture.NodeOf(lB));
  EXPECT_TRUE(lLevel.QueryablePresenter->HasViewState(F(lA), vsSelected));
  EXPECT_TRUE(lLevel.QueryablePresenter->HasViewState(F(lA), vsVisible));
  EXPECT_FALSE(lLevel.QueryablePresenter->HasViewState(F(lB), vsSelected));
  EXPECT_TRUE(lLevel.QueryablePresenter->HasViewState(F(lB), vsVisible));
  // An element it does not hold: nothing, not even expandable.
  const Ref<TListItem> lOther = Make<TListItem>(lFixture.Root.get(), QStringLiteral("o"), 3);
  // Here the snapshot differs from the live map, which answers true for expandable when it does
  // not know an element.
  EXPECT_FALSE(lLevel.QueryablePresenter->HasViewState(F(lOther), vsExpandable));
}

TEST(ListExportSupport, ExportersGetTheViewModelSortedLikeTheList)
{
  TListFixture lFixture;
  lFixture.Presenter->SetNoSortDelay(true);
  lFixture.AddItem(QStringLiteral("a"), 1);
  lFixture.Show();
  const Ref<IViewModelProvider<IHierarchicalElement>> lNone = lFixture.Presenter->GetViewModelProvider();
  ASSERT_TRUE(lNone);
  // Before the first sort the exporter receives an invalid column and the neutral direction 1, so
  // an unsorted list is told apart by its column and not by its direction.
  EXPECT_FALSE(lNone->GetSortColumn().IsValid());
  EXPECT_EQ(lNone->GetSortDirection(), 1);
  lFixture.Presenter->SortBy(Own(vt_Size));
  // Asked for a view model, the presenter hands out its own, told the list's sort.
  const Ref<IViewModelProvider<IHierarchicalElement>> lAsked =
      Supports<IViewModelProvider<IHierarchicalElement>>(Ref<IInterface>(lFixture.Presenter));
  ASSERT_TRUE(lAsked);
  // The fixture's view model is cast to the interface first, because a pointer to the class and
  // one to its interface may differ for the same object.
  EXPECT_EQ(lAsked.get(), static_cast<IViewModelProvider<IHierarchicalElement>*>(lFixture.ViewModel.get()));
  EXPECT_EQ(lAsked->GetSortColumn(), Own(vt_Size));
  // Size sorts descending by default, and the view model expresses this as -1.
  EXPECT_EQ(lAsked->GetSortDirection(), -1);
  // The columns of a medium are a copy.
  const Ref<IViewTypeColumns> lCsv = lFixture.Presenter->GetColumnsForMedia(cmCSV);
  // An exporter may change the set it receives without touching the columns on the screen. The
  // copy starts with as many visible columns for its medium as the screen shows.
  EXPECT_NE(lCsv.get(), lFixture.Presenter->GetColumns().get());
  EXPECT_EQ(lCsv->GetVisibleCount(cmCSV), lFixture.Presenter->GetColumns()->GetVisibleCount(cmScreen));
}

TEST(ListSelectionOfObjects, EachSelectedObjectOnceInSelectionOrder)
{
  const Ref<TTestRoot> lRoot = Make<TTestRoot>(QStringLiteral("/g"));
  TListTree lTree;
  const Ref<TListItem> lA = Make<TListItem>(lRoot.get(), QStringLiteral("a"), 1);
  const Ref<TListItem> lB = Make<TListItem>(lRoot.get(), QStringLiteral("b"), 1);
  // The element a is shown in two selected rows. The result names it once, at the place of its
  // first selection, followed by b.
  lTree.SetSelected(lTree.AddChild(nullptr, F(lA)), true);
  lTree.SetSelected(lTree.AddChild(nullptr, F(lB)), true);
  lTree.SetSelected(lTree.AddChild(nullptr, F(lA)), true);
  const THierarchicalObjects lSelection = TVTCommonEvents<IMetaDataFormatter>::GetSelection(&lTree);
  ASSERT_EQ(lSelection.size(), 2);
  // Identities are compared, because the list holds the objects through another interface than the
  // items and plain pointers could differ.
  EXPECT_EQ(ObjectIdentity(lSelection.at(0).get()), ObjectIdentity(lA.get()));
  EXPECT_EQ(ObjectIdentity(lSelection.at(1).get()), ObjectIdentity(lB.get()));
}

TEST(ListTree, WalksFindEachRowAfterDeletionsAndSorts)
{
  // Rows 0..9 at the top level, row 3 with children 30..32; sorted descending, then rows deleted
  // from the middle, the front and the back. Every walk must agree with the order the tree holds.
  TListTree lTree;
  // The nodes carry no data here, so the test keeps their numbers in a map of its own. The compare
  // handler and the walks read it, so it must hold an entry for each node in the tree.
  std::map<PVirtualNode, int> lValues;
  const auto lAdd = [&](PVirtualNode pParent, int pValue) {
    PVirtualNode lNode = lTree.AddChild(pParent, nullptr);
    lValues[lNode] = pValue;
    return lNode;
  };
  std::vector<PVirtualNode> lRows;
  for (int i = 0; i < 10; ++i)
    lRows.push_back(lAdd(nullptr, i));
  for (int i = 30; i < 33; ++i)
    lAdd(lRows.at(3), i);
  // The difference serves as the compare result. The values lie between 0 and 32, so it cannot
  // overflow.
  lTree.OnCompareNodes = [&](PVirtualNode pLeft, PVirtualNode pRight, int) {
    return lValues.at(pLeft) - lValues.at(pRight);
  };
  // Goes down through the whole tree: a parent comes before its children, so row 3 is followed by
  // 32, 31 and 30 after the descending sort.
  const auto lForward = [&] {
    std::vector<int> lOrder;
    for (PVirtualNode lNode = lTree.GetFirst(); lNode; lNode = lTree.GetNext(lNode))
      lOrder.push_back(lValues.at(lNode));
    return lOrder;
  };
  // Walks from the end but inserts at the front, which gives the order of a forward walk. Both
  // results can then be compared with the same expected list.
  const auto lBackward = [&] {
    std::vector<int> lOrder;
    for (PVirtualNode lNode = lTree.GetLast(); lNode; lNode = lTree.GetPrevious(lNode))
      lOrder.insert(lOrder.begin(), lValues.at(lNode));
    return lOrder;
  };
  // Checks the place and both neighbours of each top level row, with null expected beyond the
  // first and the last. A stale index after a deletion or a sort would show up here.
  const auto lSiblingsAgree = [&] {
    for (int i = 0; i < lTree.RootNodeCount(); ++i) {
      PVirtualNode lNode = lTree.RootNode(i);
      EXPECT_EQ(lTree.IndexOf(lNode), i);
      EXPECT_EQ(lTree.GetNextSibling(lNode), i + 1 < lTree.RootNodeCount() ? lTree.RootNode(i + 1) : nullptr);
      EXPECT_EQ(lTree.GetPreviousSibling(lNode), i > 0 ? lTree.RootNode(i - 1) : nullptr);
    }
  };

  lTree.SortTree(0, sdDescending);
  EXPECT_EQ(lForward(), (std::vector<int>{9, 8, 7, 6, 5, 4, 3, 32, 31, 30, 2, 1, 0}));
  EXPECT_EQ(lBackward(), lForward());
  lSiblingsAgree();

  // The deletions build on each other, so each Left list is the tree after all deletions up to
  // that case. They take a middle row, the first, the last, a child, and finally the parent
  // together with its remaining children.
  const struct
  {
    int Value;
    std::vector<int> Left;
  } cDeletions[] = {{5, {9, 8, 7, 6, 4, 3, 32, 31, 30, 2, 1, 0}},
                    {9, {8, 7, 6, 4, 3, 32, 31, 30, 2, 1, 0}},
                    {0, {8, 7, 6, 4, 3, 32, 31, 30, 2, 1}},
                    {31, {8, 7, 6, 4, 3, 32, 30, 2, 1}},
                    {3, {8, 7, 6, 4, 2, 1}}};
  for (const auto& lCase : cDeletions) {
    const auto lAt =
        std::find_if(lValues.begin(), lValues.end(), [&](const auto& pEntry) { return pEntry.second == lCase.Value; });
    ASSERT_NE(lAt, lValues.end());
    lTree.DeleteNode(lAt->first);
    EXPECT_EQ(lForward(), lCase.Left) << lCase.Value;
    EXPECT_EQ(lBackward(), lCase.Left) << lCase.Value;
    lSiblingsAgree();
    // The total includes child rows: after the first deletion 9 rows remain at the top level and 3
    // below row 3, which makes 12.
    EXPECT_EQ(lTree.TotalCount(), static_cast<int>(lCase.Left.size()));
    // Deleting row 3 freed the nodes of 30 and 32 as well, so their entries are removed as keys
    // without a node. Row 31 was already deleted by the case before.
    if (lCase.Value == 3)
      for (int lChild : {30, 32})
        lValues.erase(
            std::find_if(lValues.begin(), lValues.end(), [&](const auto& pEntry) { return pEntry.second == lChild; }));
    // Erased last, because the node to delete is read through this iterator. Removing the
    // children's entries before it does not invalidate it, as a std::map keeps iterators to its
    // other elements.
    lValues.erase(lAt);
  }
  lTree.SortTree(0, sdAscending);
  EXPECT_EQ(lForward(), (std::vector<int>{1, 2, 4, 6, 7, 8}));
  lSiblingsAgree();
}

// Items whose values change while a sort runs (a search still filling in their metadata)
// answer one pair otherwise from one comparison to the next: the sort ends with every row
// once, in some order, with walks and places that agree; with values that hold still it is
// the stable order.
TEST(ListTree, ASortWhoseAnswersChangeMidwayKeepsEveryRowOnce)
{
  TListTree lTree;
  std::map<PVirtualNode, int> lValues;
  constexpr int cRows = 3000;
  for (int i = 0; i < cRows; ++i)
    lValues[lTree.AddChild(nullptr, nullptr)] = (i * 7919) % 1000;
  // First: each row answers 0 until it was asked once, then its value (metadata that
  // arrives during the sort). Then: answers of the moment, not the values'. Last: steady.
  enum { cArriving, cRandom, cSteady } lMode = cArriving;
  // Holds the rows that have been asked for their value in the current sort. It is cleared before
  // each sort, so the values arrive anew each time.
  std::set<PVirtualNode> lAsked;
  // A fixed start value makes the changing answers the same in each run, so a failure can be
  // repeated.
  uint32_t lState = 12345;
  const auto lValueOf = [&](PVirtualNode pNode) {
    const auto lFound = lValues.find(pNode);
    // The insertion reports whether the row was new. On the first question it is, and the answer
    // is 0; from the second on the real value is returned. A node the map does not know answers 0
    // without being recorded.
    return lFound != lValues.end() && !lAsked.insert(pNode).second ? lFound->second : 0;
  };
  lTree.OnCompareNodes = [&](PVirtualNode pLeft, PVirtualNode pRight, int) {
    switch (lMode) {
    case cArriving: return lValueOf(pLeft) - lValueOf(pRight);
    // A simple generator whose unsigned arithmetic wraps around by definition. Its top three bits
    // give 0 to 7, so the result lies between -3 and 4 and has nothing to do with the rows
    // compared.
    case cRandom: lState = lState * 1664525u + 1013904223u; return static_cast<int>(lState >> 29) - 3;
    case cSteady: break;
    }
    return lValues.at(pLeft) - lValues.at(pRight);
  };
  // Checks that the sort lost, repeated or invented no row: each node must be known, be met for
  // the first time and have the index of its place in the walk, and their number must still be
  // 3000.
  const auto lRowsOnce = [&] {
    std::set<PVirtualNode> lSeen;
    int lPlace = 0;
    for (PVirtualNode lNode = lTree.GetFirst(); lNode; lNode = lTree.GetNext(lNode), ++lPlace) {
      EXPECT_TRUE(lValues.count(lNode));
      EXPECT_TRUE(lSeen.insert(lNode).second);
      EXPECT_EQ(lTree.IndexOf(lNode), lPlace);
    }
    EXPECT_EQ(static_cast<int>(lSeen.size()), cRows);
  };
  for (auto lUnsteady : {cArriving, cRandom})
    for (TSortDirection lDirection : {sdAscending, sdDescending}) {
      lMode = lUnsteady;
      lAsked.clear();
      lTree.SortTree(0, lDirection);
      lRowsOnce();
    }
  // The steady sort starts from the disorder the earlier sorts left behind, which also shows that
  // they did not damage the tree.
  lMode = cSteady;
  lTree.SortTree(0, sdAscending);
  lRowsOnce();
  // Starts below the smallest possible value, which is 0. Each value occurs three times among the
  // 3000 rows, so equal neighbours are allowed.
  int lLast = -1;
  for (PVirtualNode lNode = lTree.GetFirst(); lNode; lNode = lTree.GetNext(lNode)) {
    EXPECT_LE(lLast, lValues.at(lNode));
    lLast = lValues.at(lNode);
  }
}

// ---- statistics lists ----------------------------------------------------------------------

namespace {

// A statistics list over rows the test adds itself.
class TBareExtensionsList : public TQivExtensionsListPresenter
{
public:
  using TQivExtensionsListPresenter::TQivExtensionsListPresenter;
  // Hands out a new, empty size array on each call, so no counted extensions join the rows that a
  // test puts into the view.
  Ref<ICustomAssocSizeArray> GetSizeArray(bool) override { return Make<TExtensionSizeArray>(); }
  QString GetTitle(TMarkState) override { return QStringLiteral("Extensions"); }
};

// The tests need neither a model nor a view model, so the presenter gets null for everything but
// its identifier.
Ref<TBareExtensionsList> NewExtensionsList()
{
  return Make<TBareExtensionsList>(nullptr, nullptr, nullptr, NewPresenterID(), nullptr);
}

// Builds a group with its members in the child list. This does not show anything yet: a test adds
// the group and its members to the view itself.
Ref<TSizeDataGroup> Group(const QString& pName, const QStringList& pMembers)
{
  const Ref<TSizeDataGroup> lGroup = Make<TSizeDataGroup>(pName);
  for (const QString& lMember : pMembers)
    lGroup->GetChildList()->Add(Ref<IBasicSizeData>(Make<TNamedSizeData>(lMember)));
  return lGroup;
}

QStringList NamesOf(const QList<Ref<IBasicSizeData>>& pEntries)
{
  QStringList lNames;
  for (const Ref<IBasicSizeData>& lEntry : pEntries)
    lNames.append(lEntry->GetFormattedString(Own(vt_Name)));
  return lNames;
}

} // namespace

TEST(StatisticsList, ASelectedGroupStandsForItselfSelectedMembersForThemselves)
{
  const Ref<TBareExtensionsList> lList = NewExtensionsList();
  const Ref<TSizeDataGroup> lPictures =
      Group(QStringLiteral("Pictures"), {QStringLiteral(".jpg"), QStringLiteral(".png")});
  const Ref<TSizeDataGroup> lText = Group(QStringLiteral("Text"), {QStringLiteral(".txt"), QStringLiteral(".md")});
  TListTree* lView = lList->GetView();
  for (const Ref<TSizeDataGroup>& lGroup : {lPictures, lText}) {
    // The parent is named by its element, so the group has to be in the view before its members
    // are added below it.
    lList->AddToView(Ref<IMetaDataFormatter>(lGroup), nullptr);
    for (const Ref<IBasicSizeData>& lMember : lGroup->GetChildList()->ToArray())
      lList->AddToView(Ref<IMetaDataFormatter>(lMember), Ref<IMetaDataFormatter>(lGroup));
  }
  lView->SetSelected(lView->RootNode(0), true);                                              // Pictures
  lView->SetSelected(lView->GetFirstChild(lView->RootNode(0)), true);                        // .jpg inside it
  lView->SetSelected(lView->GetNextSibling(lView->GetFirstChild(lView->RootNode(1))), true); // .md
  // The selected .jpg is left out because its group Pictures is selected and already covers it.
  // The group Text is not selected, so its member .md appears by itself.
  EXPECT_EQ(NamesOf(lList->GetSelectedItems()), (QStringList{QStringLiteral("Pictures"), QStringLiteral(".md")}));
  EXPECT_TRUE(TQivSizeArrayBaseListPresenter::NodeIsFileTypeGroup(lView->RootNode(0)));
  // With a group and a single extension selected together the caption speaks of extensions. It
  // names file groups further down, where a group is the whole selection.
  EXPECT_EQ(lList->GetLimitToCriteriaCaption(true), QStringLiteral("&Filter by these extensions"));
  // The old selection is cleared row by row, so that Text alone is selected for the next captions.
  lView->SetSelected(lView->GetFirstChild(lView->RootNode(0)), false);
  lView->SetSelected(lView->GetNextSibling(lView->GetFirstChild(lView->RootNode(1))), false);
  lView->SetSelected(lView->RootNode(0), false);
  lView->SetSelected(lView->RootNode(1), true);
  EXPECT_EQ(lList->GetLimitToCriteriaCaption(true), QStringLiteral("&Filter by these file groups"));
  EXPECT_EQ(lList->GetAddDetailsColumnCaption(false),
            QStringLiteral("Add column for this file group to the &Details list"));

  // A group made afresh (as a view model makes them) is the shown group: by name.
  const Ref<TSizeDataGroup> lAgain = Group(QStringLiteral("Text"), {});
  const Ref<IEqualityComparer<Ref<IMetaDataFormatter>>> lComparer = lList->GetEqualityComparer();
  EXPECT_TRUE(lComparer->Equals(Ref<IMetaDataFormatter>(lText), Ref<IMetaDataFormatter>(lAgain)));
  // Equal elements must have equal hash codes as well, otherwise a lookup by hash would miss the
  // shown group although Equals says yes.
  EXPECT_EQ(lComparer->GetHashCode(Ref<IMetaDataFormatter>(lText)),
            lComparer->GetHashCode(Ref<IMetaDataFormatter>(lAgain)));
  EXPECT_FALSE(lComparer->Equals(Ref<IMetaDataFormatter>(lText), Ref<IMetaDataFormatter>(lPictures)));
  // The new object was never added to the view. Its state is found through the comparer, which
  // leads to the selected row of Text.
  EXPECT_TRUE(lList->GetStateInView(Ref<IMetaDataFormatter>(lAgain), vsSelected));
  EXPECT_FALSE(lList->GetStateInView(Ref<IMetaDataFormatter>(lPictures), vsSelected));
  lList->Dispose();
}

TEST(StatisticsList, GroupedExportsTakeTheGroupsOnlyOrWhatIsExpanded)
{
  // The settings are shared by the whole process, so the former ones are kept and put back at the
  // end. The loop uses EXPECT and not ASSERT, so a failed check still reaches that line.
  const std::shared_ptr<const TModelSettings> lFormer = TModelSettings::Current();
  struct TCase
  {
    bool Grouped;
    bool Expanded;
    bool Wysiwyg;
    double Value;
    bool ExpandedOnly;
  };
  // Only grouped lists without either switch stop at level 1, the groups themselves. The third
  // case lifts the limit but restricts the export to what is expanded on the screen, and an
  // ungrouped list has no limit at all.
  const TCase cCases[] = {{true, false, false, 1.0, false},
                          {true, true, false, 2147483647.0, false},
                          {true, false, true, 2147483647.0, true},
                          {false, false, false, 2147483647.0, false}};
  for (const TCase& lCase : cCases) {
    // Changes are made to a copy that is then set as current, so the saved settings stay as they
    // were. This happens before the list is created and asked, so it works with the case's values.
    auto lSettings = std::make_shared<TModelSettings>(*lFormer);
    lSettings->GroupExtensionsByFileType = lCase.Grouped;
    lSettings->ExportGroupsExpanded = lCase.Expanded;
    TModelSettings::SetCurrent(lSettings);
    const Ref<TBareExtensionsList> lList = NewExtensionsList();
    TExportSettings lExport;
    lExport.WYSIWYG = lCase.Wysiwyg;
    const TRecursionLevel lLevel = lList->GetRecursionLevel(nullptr, lExport);
    EXPECT_EQ(lLevel.Value, lCase.Value) << lCase.Grouped << lCase.Expanded << lCase.Wysiwyg;
    EXPECT_EQ(lLevel.IncludeExpandedOnly, lCase.ExpandedOnly) << lCase.Grouped << lCase.Expanded << lCase.Wysiwyg;
    EXPECT_EQ(lLevel.MetaData, Own(vt_DirLevel));
    lList->Dispose();
  }
  TModelSettings::SetCurrent(lFormer);
}

TEST(StatisticsList, SelectedExtensionsBecomeAFileSearch)
{
  const Ref<TBareExtensionsList> lList = NewExtensionsList();
  TListTree* lView = lList->GetView();
  // Without a selection: an OR without members, which matches nothing.
  const Ref<TTestRoot> lRoot = Make<TTestRoot>(QStringLiteral("/s"));
  // The extension is in capitals on purpose, while the key in the list is in small letters.
  const Ref<TListItem> lText = Make<TListItem>(lRoot.get(), QStringLiteral("notes.TXT"), 1);
  const Ref<TListItem> lPicture = Make<TListItem>(lRoot.get(), QStringLiteral("photo.jpg"), 1);
  const Ref<TListItem> lLog = Make<TListItem>(lRoot.get(), QStringLiteral("run.log"), 1);
  EXPECT_FALSE(lList->CanExtractSearchExpression());
  // Without a selection the result is still an expression and not null, so a caller can use it
  // without a special case. CanExtractSearchExpression is what tells that there is nothing to
  // search for.
  const Ref<IExpression> lNothing = lList->ExtractSearchExpression();
  ASSERT_TRUE(lNothing);
  EXPECT_NE(lNothing->Matches(lText.get())->Value(), TMatchResultValue::Match);
  for (const char* lKey : {".txt", ".log", ".jpg"})
    lList->AddToView(Ref<IMetaDataFormatter>(Make<TNamedSizeData>(QString::fromLatin1(lKey))), nullptr);
  // The first two rows are .txt and .log in the order they were added. The third, .jpg, stays
  // unselected, so the picture must not match.
  lView->SetSelected(lView->RootNode(0), true);
  lView->SetSelected(lView->RootNode(1), true);
  ASSERT_TRUE(lList->CanExtractSearchExpression());
  const Ref<IExpression> lSearch = lList->ExtractSearchExpression();
  EXPECT_EQ(lSearch->Matches(lText.get())->Value(), TMatchResultValue::Match); // letter case ignored
  EXPECT_EQ(lSearch->Matches(lLog.get())->Value(), TMatchResultValue::Match);
  EXPECT_NE(lSearch->Matches(lPicture.get())->Value(), TMatchResultValue::Match);
  lList->Dispose();
}
