// The rows of the result lists: the reason a row matched, and its place among the child
// rows of its parent as it moves and is disposed.
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "expressions/Qiv.Expressions.h"
#include "search/engine/Search.Results.h"
#include "tests/scanning/RootsTestSupport.h"

#include <gtest/gtest.h>

namespace {

Ref<TSearchResultData> ResultRow(const QString& pPath, const Ref<IHierarchicalObject>& pParent,
                                 const Ref<IMatchReason>& pReason = nullptr)
{
  Ref<RootsTest::TNode> lNode = Make<RootsTest::TNode>(htFolder, pPath, nullptr);
  lNode->SetFullPath(pPath);
  return Make<TSearchResultData>(lNode, pParent, pReason);
}

QStringList ChildPaths(const Ref<TSearchResultData>& pRow)
{
  QStringList lResult;
  for (const Ref<IHierarchicalObject>& lChild : pRow->GetChildList()->ToArray())
    lResult.append(lChild->GetFullPath());
  return lResult;
}

} // namespace

TEST(SearchResults, ARowMovesBetweenParentsAndLeavesOnDispose)
{
  const Ref<TSearchResultData> lFirst = ResultRow(QStringLiteral("/first"), nullptr);
  const Ref<TSearchResultData> lSecond = ResultRow(QStringLiteral("/second"), nullptr);
  const Ref<TSearchResultData> lRow = ResultRow(QStringLiteral("/first/row"), lFirst);
  const Ref<TSearchResultData> lOther = ResultRow(QStringLiteral("/first/other"), lFirst);
  EXPECT_EQ(ChildPaths(lFirst), (QStringList{QStringLiteral("/first/row"), QStringLiteral("/first/other")}));

  lRow->SetParent(lSecond);
  EXPECT_EQ(lRow->GetParent().get(), static_cast<IHierarchicalObject*>(lSecond.get()));
  EXPECT_EQ(ChildPaths(lFirst), QStringList{QStringLiteral("/first/other")});
  EXPECT_EQ(ChildPaths(lSecond), QStringList{QStringLiteral("/first/row")});

  lOther->Dispose();
  EXPECT_FALSE(lOther->GetParent());
  EXPECT_TRUE(ChildPaths(lFirst).isEmpty());
  // The child list is made once.
  EXPECT_EQ(lSecond->GetChildList().get(), lSecond->GetChildList().get());
  lRow->Dispose();
}

TEST(SearchResults, TheMatchReasonColumnIsTheReasonsTextAndTheRestTheItems)
{
  const Ref<IMatchReason> lReason = Make<TChildMatchReason>(QStringLiteral("Name starts with tmp"));
  const Ref<TSearchResultData> lWithReason = ResultRow(QStringLiteral("/tmp"), nullptr, lReason);
  const Ref<TSearchResultData> lWithout = ResultRow(QStringLiteral("/data"), nullptr);
  EXPECT_EQ(lWithReason->GetFormattedString(Own(vt_MatchReason)), lReason->ToString());
  EXPECT_FALSE(lWithReason->GetFormattedString(Own(vt_MatchReason)).isEmpty());
  EXPECT_EQ(lWithout->GetFormattedString(Own(vt_MatchReason)), QString());
  EXPECT_EQ(lWithReason->GetFormattedString(Own(vt_Name)), QStringLiteral("/tmp"));
  EXPECT_EQ(lWithReason->GetFullPath(), QStringLiteral("/tmp"));
}
