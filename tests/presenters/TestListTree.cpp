// The list tree on its own: which nodes it holds.
#include "presenters/lists/Qiv.Presenter.Lists.Tree.h"

#include <functional>
#include <gtest/gtest.h>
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
