// The list tree on its own: which nodes it holds.
#include "presenters/lists/Qiv.Presenter.Lists.Tree.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <vector>

TEST(ListTreeMembership, HoldsItsLiveNodesOnlyWhateverWasAskedBefore)
{
  // Rows a, b, c at the top level, a with children a1, a2. Each step changes the tree after
  // membership was asked at least once, and every node must then be answered as it stands.
  TListTree lTree;
  TListTree lOther;
  PVirtualNode lA = lTree.AddChild(nullptr, nullptr);
  PVirtualNode lB = lTree.AddChild(nullptr, nullptr);
  PVirtualNode lC = lTree.AddChild(nullptr, nullptr);
  PVirtualNode lA1 = lTree.AddChild(lA, nullptr);
  PVirtualNode lA2 = lTree.AddChild(lA, nullptr);
  PVirtualNode lForeign = lOther.AddChild(nullptr, nullptr);
  PVirtualNode lB1 = nullptr;
  PVirtualNode lD = nullptr;

  const struct
  {
    const char* Step;
    std::function<void()> Change;
    std::vector<PVirtualNode*> In;
    std::vector<PVirtualNode*> Out;
  } cSteps[] = {
      {"as added", [] {}, {&lA, &lB, &lC, &lA1, &lA2}, {&lForeign}},
      {"a child added later", [&] { lB1 = lTree.AddChild(lB, nullptr); }, {&lA, &lB, &lC, &lA1, &lA2, &lB1}, {}},
      {"a row added later", [&] { lD = lTree.AddChild(nullptr, nullptr); }, {&lD, &lB1}, {&lForeign}},
      {"a child deleted", [&] { lTree.DeleteNode(lA1); }, {&lA, &lA2, &lB1, &lD}, {&lA1}},
      {"a row deleted with its children", [&] { lTree.DeleteNode(lB); }, {&lA, &lA2, &lC, &lD}, {&lB, &lB1, &lA1}},
      {"cleared", [&] { lTree.Clear(); }, {}, {&lA, &lA2, &lC, &lD}},
  };
  EXPECT_FALSE(lTree.Contains(nullptr));
  for (const auto& lStep : cSteps) {
    lStep.Change();
    for (PVirtualNode* lNode : lStep.In)
      EXPECT_TRUE(lTree.Contains(*lNode)) << lStep.Step;
    for (PVirtualNode* lNode : lStep.Out)
      EXPECT_FALSE(lTree.Contains(*lNode)) << lStep.Step;
  }
  PVirtualNode lAfterClear = lTree.AddChild(nullptr, nullptr);
  EXPECT_TRUE(lTree.Contains(lAfterClear));
  EXPECT_EQ(lTree.TotalCount(), 1);
}

// ---- observers -----------------------------------------------------------------------------

namespace {

// The nodes at a change's rows of its parent as the tree holds them now (nil past the end).
std::vector<PVirtualNode> NodesAtRows(const TListTree& pTree, const TListTreeChange& pChange)
{
  std::vector<PVirtualNode> lNodes;
  const int lCount = pChange.Parent ? static_cast<int>(pChange.Parent->Children.size()) : pTree.RootNodeCount();
  for (int i = pChange.First; i <= pChange.Last; ++i)
    lNodes.push_back(i < lCount ? (pChange.Parent ? pChange.Parent->Children.at(i).get() : pTree.RootNode(i))
                                : nullptr);
  return lNodes;
}

// Records each notification and the nodes at its rows at that moment.
class TRecordingObserver : public IListTreeObserver
{
public:
  struct TEntry
  {
    bool Before;
    TListTreeChange Change;
    std::vector<PVirtualNode> Nodes;
    int TotalCount;
  };
  explicit TRecordingObserver(TListTree& pTree)
      : fTree(pTree)
  {
    fTree.AddObserver(this);
  }
  ~TRecordingObserver() override { fTree.RemoveObserver(this); }
  void BeforeChange(const TListTreeChange& pChange) override { Record(true, pChange); }
  void AfterChange(const TListTreeChange& pChange) override { Record(false, pChange); }
  std::vector<TEntry> Entries;

private:
  void Record(bool pBefore, const TListTreeChange& pChange)
  {
    Entries.push_back({pBefore, pChange, NodesAtRows(fTree, pChange), fTree.TotalCount()});
  }
  TListTree& fTree;
};

// Rows r0, r1, r2 at the top level, r1 with children c0, c1; sorted by their values.
struct TObservedTree
{
  TListTree Tree;
  std::map<PVirtualNode, int> Values;
  PVirtualNode R0, R1, R2, C0, C1;
  TObservedTree()
  {
    R0 = Add(nullptr, 1);
    R1 = Add(nullptr, 3);
    R2 = Add(nullptr, 2);
    C0 = Add(R1, 5);
    C1 = Add(R1, 4);
    Tree.OnCompareNodes = [this](PVirtualNode pLeft, PVirtualNode pRight, int) {
      return Values.at(pLeft) - Values.at(pRight);
    };
  }
  PVirtualNode Add(PVirtualNode pParent, int pValue)
  {
    PVirtualNode lNode = Tree.AddChild(pParent, nullptr);
    Values[lNode] = pValue;
    return lNode;
  }
};

} // namespace

TEST(ListTreeObservers, EachChangeIsBracketedOnceWithItsParentAndRows)
{
  const struct
  {
    const char* Name;
    std::function<void(TObservedTree&, TRecordingObserver&)> Change;
    // The change told; none: nothing told.
    std::function<std::optional<TListTreeChange>(TObservedTree&)> Expected;
  } cCases[] = {
      {"add a row", [](TObservedTree& t, TRecordingObserver&) { t.Add(nullptr, 0); },
       [](TObservedTree&) {
         return TListTreeChange{lcAdd, nullptr, 3, 3};
       }},
      {"add a child", [](TObservedTree& t, TRecordingObserver&) { t.Add(t.R1, 0); },
       [](TObservedTree& t) {
         return TListTreeChange{lcAdd, t.R1, 2, 2};
       }},
      {"add a grandchild", [](TObservedTree& t, TRecordingObserver&) { t.Add(t.C1, 0); },
       [](TObservedTree& t) {
         return TListTreeChange{lcAdd, t.C1, 0, 0};
       }},
      {"delete a child", [](TObservedTree& t, TRecordingObserver&) { t.Tree.DeleteNode(t.C1); },
       [](TObservedTree& t) {
         return TListTreeChange{lcDelete, t.R1, 1, 1};
       }},
      {"delete a row with its children", [](TObservedTree& t, TRecordingObserver&) { t.Tree.DeleteNode(t.R1); },
       [](TObservedTree&) {
         return TListTreeChange{lcDelete, nullptr, 1, 1};
       }},
      {"clear", [](TObservedTree& t, TRecordingObserver&) { t.Tree.Clear(); },
       [](TObservedTree&) {
         return TListTreeChange{lcClear, nullptr, 0, 2};
       }},
      {"clear an empty tree",
       [](TObservedTree& t, TRecordingObserver& o) {
         t.Tree.Clear();
         o.Entries.clear();
         t.Tree.Clear();
       },
       [](TObservedTree&) { return std::optional<TListTreeChange>(); }},
      {"sort", [](TObservedTree& t, TRecordingObserver&) { t.Tree.SortTree(0, sdDescending); },
       [](TObservedTree&) {
         return TListTreeChange{lcSort, nullptr, 0, 2};
       }},
      {"sort cancelled",
       [](TObservedTree& t, TRecordingObserver&) {
         t.Tree.OnStartOperation = [&t](TVTOperationKind) { t.Tree.CancelOperation(); };
         t.Tree.SortTree(0, sdDescending);
       },
       [](TObservedTree&) { return std::optional<TListTreeChange>(); }},
      {"invalidate the tree", [](TObservedTree& t, TRecordingObserver&) { t.Tree.Invalidate(); },
       [](TObservedTree&) {
         return TListTreeChange{lcInvalidate, nullptr, 0, 2};
       }},
      {"invalidate a child", [](TObservedTree& t, TRecordingObserver&) { t.Tree.InvalidateNode(t.C1); },
       [](TObservedTree& t) {
         return TListTreeChange{lcInvalidate, t.R1, 1, 1};
       }},
      {"select a row", [](TObservedTree& t, TRecordingObserver&) { t.Tree.SetSelected(t.R2, true); },
       [](TObservedTree&) {
         return TListTreeChange{lcInvalidate, nullptr, 2, 2};
       }},
      {"check a child", [](TObservedTree& t, TRecordingObserver&) { t.Tree.SetCheckState(t.C0, csCheckedNormal); },
       [](TObservedTree& t) {
         return TListTreeChange{lcInvalidate, t.R1, 0, 0};
       }},
  };
  for (const auto& lCase : cCases) {
    TObservedTree lTree;
    TRecordingObserver lObserver(lTree.Tree);
    const std::optional<TListTreeChange> lExpected = lCase.Expected(lTree);
    lCase.Change(lTree, lObserver);
    if (!lExpected) {
      EXPECT_TRUE(lObserver.Entries.empty()) << lCase.Name;
      continue;
    }
    ASSERT_EQ(lObserver.Entries.size(), 2u) << lCase.Name;
    EXPECT_TRUE(lObserver.Entries.at(0).Before) << lCase.Name;
    EXPECT_FALSE(lObserver.Entries.at(1).Before) << lCase.Name;
    EXPECT_EQ(lObserver.Entries.at(0).Change, *lExpected) << lCase.Name;
    EXPECT_EQ(lObserver.Entries.at(1).Change, *lExpected) << lCase.Name;
  }
}

TEST(ListTreeObservers, TheRowsNamedBeforeAChangeAreTheOnesThatChange)
{
  {
    // A deletion names the row while it still stands, with its children; after it the row
    // and its children are gone and nothing else is.
    TObservedTree lTree;
    TRecordingObserver lObserver(lTree.Tree);
    lTree.Tree.DeleteNode(lTree.R1);
    ASSERT_EQ(lObserver.Entries.size(), 2u);
    EXPECT_EQ(lObserver.Entries.at(0).Nodes, std::vector<PVirtualNode>{lTree.R1});
    EXPECT_EQ(lObserver.Entries.at(0).TotalCount, 5);
    EXPECT_EQ(lObserver.Entries.at(1).Nodes, std::vector<PVirtualNode>{lTree.R2});
    EXPECT_EQ(lObserver.Entries.at(1).TotalCount, 2);
    for (PVirtualNode lGone : {lTree.R1, lTree.C0, lTree.C1})
      EXPECT_FALSE(lTree.Tree.Contains(lGone));
    EXPECT_EQ(lTree.Tree.RootNode(0), lTree.R0);
  }
  {
    // An addition names a row that does not exist yet and holds the new node afterwards.
    TObservedTree lTree;
    TRecordingObserver lObserver(lTree.Tree);
    PVirtualNode lNew = lTree.Add(lTree.R1, 9);
    ASSERT_EQ(lObserver.Entries.size(), 2u);
    EXPECT_EQ(lObserver.Entries.at(0).Nodes, std::vector<PVirtualNode>{nullptr});
    EXPECT_EQ(lObserver.Entries.at(1).Nodes, std::vector<PVirtualNode>{lNew});
  }
  {
    // A clear names every top-level row, a sort every top-level row in its old order and
    // then the same rows in their new order (their children sorted too).
    TObservedTree lTree;
    TRecordingObserver lObserver(lTree.Tree);
    lTree.Tree.SortTree(0, sdAscending);
    EXPECT_EQ(lTree.Tree.GetFirstChild(lTree.R1), lTree.C1);
    lTree.Tree.Clear();
    ASSERT_EQ(lObserver.Entries.size(), 4u);
    EXPECT_EQ(lObserver.Entries.at(0).Nodes, (std::vector<PVirtualNode>{lTree.R0, lTree.R1, lTree.R2}));
    EXPECT_EQ(lObserver.Entries.at(1).Nodes, (std::vector<PVirtualNode>{lTree.R0, lTree.R2, lTree.R1}));
    EXPECT_EQ(lObserver.Entries.at(2).Nodes, (std::vector<PVirtualNode>{lTree.R0, lTree.R2, lTree.R1}));
    EXPECT_EQ(lObserver.Entries.at(2).TotalCount, 5);
    EXPECT_EQ(lObserver.Entries.at(3).Nodes, (std::vector<PVirtualNode>{nullptr, nullptr, nullptr}));
    EXPECT_EQ(lObserver.Entries.at(3).TotalCount, 0);
  }
}
