// The filter editor's rows dropped on one another, without widgets: a table of drags onto
// the upper and lower halves of conditions and groups, within a group and between groups,
// and the drops that are refused (the root, a row into itself or below itself).
#include "expressions/Qiv.Expressions.h"
#include "expressions/Qiv.Search.Parser.h"
#include "presenters/expressionbuilder/Qiv.ExpressionBuilder.Model.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// The rows as their values (without the wildcards a name condition adds), a group in
// parentheses: "a b (c d)".
QString Shape(const TExpressionBuilderRow* pRow)
{
  QStringList lParts;
  for (const auto& lChild : pRow->Children())
    lParts.append(lChild->IsGroup() ? QLatin1Char('(') + Shape(lChild.get()) + QLatin1Char(')')
                                    : QString(lChild->Text).remove(QLatin1Char('*')));
  return lParts.join(QLatin1Char(' '));
}

// The row of a path of child indexes below the root ("2.0": the first row of the third).
TExpressionBuilderRow* At(TExpressionBuilderModel& pModel, const char* pPath)
{
  TExpressionBuilderRow* lRow = pModel.Root();
  if (!*pPath)
    return lRow;
  for (const QString& lStep : QString::fromLatin1(pPath).split(QLatin1Char('.')))
    lRow = lRow->Children().at(lStep.toInt()).get();
  return lRow;
}

class ExpressionBuilderDropsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    fModel.SetAvailableExpressions(TAvailableExpressions::All);
    fModel.SetExpressionTree(Make<TDSMExpressionParser>(TGrammarSettings::Default())
                                 ->Parse(QStringLiteral("name:a name:b (name:c OR name:d) name:e")));
    ASSERT_EQ(Shape(fModel.Root()), QStringLiteral("a b (c d) e"));
  }
  TExpressionBuilderModel fModel;
};

TEST_F(ExpressionBuilderDropsTest, ADroppedRowGoesBeforeOrAfterAConditionAndIntoOrBeforeAGroup)
{
  struct Case
  {
    const char* Dragged;
    const char* Target;
    bool Upper;
    const char* Shape;
  };
  const Case lCases[] = {
      {"0", "1", false, "b a (c d) e"},     // after the next sibling
      {"0", "3", true, "b (c d) a e"},      // before a later sibling
      {"3", "0", true, "e a b (c d)"},      // before the first
      {"1", "0", false, "a b (c d) e"},     // after its own predecessor: stays
      {"1", "1", true, "a b (c d) e"},      // onto itself: refused
      {"0", "2", false, "b (c d a) e"},     // the lower half of a group: at its end
      {"0", "2", true, "b a (c d) e"},      // the upper half of a group: before it
      {"0", "2.0", true, "b (a c d) e"},    // before a condition inside a group
      {"2.1", "0", true, "d a b (c) e"},    // out of a group
      {"2.0", "2.1", false, "a b (d c) e"}, // within a group
      {"2", "", true, "(c d) a b e"},       // the upper half of the root: first in it
      {"0", "", false, "b (c d) e a"},      // the lower half of the root: at its end
  };
  for (const Case& lCase : lCases) {
    SetUp();
    TExpressionBuilderRow* lDragged = At(fModel, lCase.Dragged);
    TExpressionBuilderRow* lTarget = At(fModel, lCase.Target);
    const bool lAllowed = lDragged != lTarget;
    EXPECT_EQ(TExpressionBuilderModel::CanDrop(lDragged, lTarget), lAllowed) << lCase.Dragged << " " << lCase.Target;
    EXPECT_EQ(TExpressionBuilderModel::DropRow(lDragged, lTarget, lCase.Upper), lAllowed)
        << lCase.Dragged << " " << lCase.Target;
    EXPECT_EQ(Shape(fModel.Root()), QString::fromLatin1(lCase.Shape)) << lCase.Dragged << " " << lCase.Target;
    EXPECT_EQ(lDragged->Parent() != nullptr, true);
  }
}

TEST_F(ExpressionBuilderDropsTest, TheRootAndDropsIntoItselfOrBelowItAreRefusedAndChangeNothing)
{
  struct Case
  {
    const char* Name;
    const char* Dragged;
    const char* Target;
  };
  const Case lCases[] = {
      {"the root", "", "0"},
      {"a group into its own row", "2", "2.0"},
      {"a group onto itself", "2", "2"},
      {"nothing dragged", nullptr, "0"},
  };
  for (const Case& lCase : lCases) {
    TExpressionBuilderRow* lDragged = lCase.Dragged ? At(fModel, lCase.Dragged) : nullptr;
    TExpressionBuilderRow* lTarget = At(fModel, lCase.Target);
    EXPECT_FALSE(TExpressionBuilderModel::CanDrop(lDragged, lTarget)) << lCase.Name;
    for (bool lUpper : {true, false})
      EXPECT_FALSE(TExpressionBuilderModel::DropRow(lDragged, lTarget, lUpper)) << lCase.Name;
    EXPECT_EQ(Shape(fModel.Root()), QStringLiteral("a b (c d) e")) << lCase.Name;
  }
  // The tree built after a move holds the moved condition at its new place.
  ASSERT_TRUE(TExpressionBuilderModel::DropRow(At(fModel, "3"), At(fModel, "2.0"), true));
  const Ref<IMultiExpression> lRoot = Supports<IMultiExpression>(fModel.ExpressionTree());
  ASSERT_TRUE(lRoot);
  ASSERT_EQ(lRoot->GetSubExpressions().size(), 3);
  const Ref<IMultiExpression> lGroup = Supports<IMultiExpression>(lRoot->GetSubExpressions().at(2));
  ASSERT_TRUE(lGroup);
  EXPECT_EQ(lGroup->GetSubExpressions().size(), 3);
}

} // namespace
