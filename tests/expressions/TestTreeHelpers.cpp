// Transformations of whole expression trees: the negation by De Morgan's rules, and
// folders exempt from date conditions.
#include "ExpressionTestSupport.h"
#include "expressions/Qiv.Expressions.Numeric.h"

#include <gtest/gtest.h>

namespace {

// Serves both as the attribute value of the test items and as the value the attribute condition
// looks for.
constexpr TAttributes cHidden = 0x2;

Ref<TTestItem> Item(const QString& pName, TAttributes pAttributes)
{
  Ref<TTestItem> lItem = Make<TTestItem>(pName);
  lItem->SetPlain(vt_Attributes, pAttributes);
  return lItem;
}

bool IsMatch(const Ref<IExpression>& pExpression, const Ref<TTestItem>& pItem)
{
  return pExpression->Matches(pItem.get())->Value() == TMatchResultValue::Match;
}

// And(name contains "a", Or(extension equals ".txt", attribute Hidden set)).
Ref<IExpression> SampleTree()
{
  Ref<IExpression> lExtension = Make<TStringExpression>(TStringExpressionParameters::Create(
      QStringLiteral(".txt"), TStringOperator::Equals, Own(vt_Extension), false, false, false));
  Ref<IExpression> lHidden = Make<TAttributeExpression>(cHidden, false);
  return TMultiExpression::Combine<TExpressionAnd>({NameCondition(QStringLiteral("a"), TStringOperator::Contains),
                                                    TMultiExpression::Combine<TExpressionOr>({lExtension, lHidden})});
}

TEST(ExpressionTreeNegation, DeMorganOverAndOrAndLeaves)
{
  Ref<IExpression> lTree = SampleTree();
  // Kept as text before the negation, so that a change made to the original tree would show up in
  // the comparison below.
  const QString lBefore = lTree->GetStringRepresentation();
  Ref<IExpression> lNegated = TExpressionHelper::Negate(lTree);

  // Or(name does not contain "a", And(extension not equal ".txt", Hidden not set)).
  auto* lOr = dynamic_cast<TExpressionOr*>(lNegated.get());
  // The checks on casts and counts are fatal, because the lines after them dereference the pointer
  // or index the members.
  ASSERT_TRUE(lOr);
  EXPECT_TRUE(lOr->GetActive());
  ASSERT_EQ(lOr->Count(), 2);
  auto* lName = dynamic_cast<TStringExpression*>(lOr->GetSubExpressions()[0].get());
  ASSERT_TRUE(lName);
  // A text condition is negated by swapping its operator for the opposite one. Its negated flag
  // stays as it was; doing both would cancel out.
  EXPECT_EQ(lName->GetOperator(), TStringOperator::NotContains);
  EXPECT_FALSE(lName->GetNegated());
  auto* lAnd = dynamic_cast<TExpressionAnd*>(lOr->GetSubExpressions()[1].get());
  ASSERT_TRUE(lAnd);
  ASSERT_EQ(lAnd->Count(), 2);
  auto* lExtension = dynamic_cast<TStringExpression*>(lAnd->GetSubExpressions()[0].get());
  ASSERT_TRUE(lExtension);
  EXPECT_EQ(lExtension->GetOperator(), TStringOperator::NotEquals);
  auto* lHidden = dynamic_cast<TAttributeExpression*>(lAnd->GetSubExpressions()[1].get());
  ASSERT_TRUE(lHidden);
  // The attribute condition is negated the other way: its flag flips and the value it looks for
  // stays the same.
  EXPECT_TRUE(lHidden->GetNegated());
  EXPECT_EQ(lHidden->GetValue(), cHidden);

  // A new tree: the original is unchanged, and negating twice gives it back.
  EXPECT_EQ(lTree->GetStringRepresentation(), lBefore);
  EXPECT_TRUE(TExpressionHelper::Negate(lNegated)->IsEqualTo(lTree.get()));
}

// Checks the negation by behaviour instead of structure: for each item exactly one of the two
// trees may match.
TEST(ExpressionTreeNegation, NegatedTreeMatchesExactlyTheOtherItems)
{
  Ref<IExpression> lTree = SampleTree();
  Ref<IExpression> lNegated = TExpressionHelper::Negate(lTree);
  const Ref<TTestItem> lItems[] = {
      Item(QStringLiteral("alpha.txt"), 0),       Item(QStringLiteral("alpha.doc"), 0),
      Item(QStringLiteral("alpha.doc"), cHidden), Item(QStringLiteral("beta.txt"), cHidden),
      Item(QStringLiteral("xyz.txt"), 0),         Item(QStringLiteral("xyz"), cHidden),
  };
  int lMatched = 0;
  for (const Ref<TTestItem>& lItem : lItems) {
    SCOPED_TRACE(lItem->GetObjectName().toStdString());
    const bool lOriginal = IsMatch(lTree, lItem);
    lMatched += lOriginal ? 1 : 0;
    EXPECT_NE(IsMatch(lNegated, lItem), lOriginal);
  }
  // Three items match: "alpha.txt" by its extension, the hidden "alpha.doc" by its attribute and
  // "beta.txt" by both. The plain "alpha.doc" fails the inner Or, and the two "xyz" items have no
  // "a" in the name. Without this count the loop would also pass for a tree that matches
  // everything or nothing.
  EXPECT_EQ(lMatched, 3) << "the table holds items on both sides";
}

TEST(ExpressionTreeNegation, InactiveMembersStayInactiveAndCompoundsBecomeActive)
{
  Ref<IExpression> lSwitchedOff = NameCondition(QStringLiteral("tmp"), TStringOperator::EndsWith);
  lSwitchedOff->SetActive(false);
  Ref<IMultiExpression> lAnd = TMultiExpression::Combine<TExpressionAnd>(
      {NameCondition(QStringLiteral("a"), TStringOperator::StartsWith), lSwitchedOff});

  Ref<IMultiExpression> lOr = Supports<IMultiExpression>(TExpressionHelper::Negate(lAnd));
  ASSERT_TRUE(lOr);
  ASSERT_EQ(lOr->Count(), 2);
  // Only the "starts with" member counts as active. The switched-off one is still negated and
  // keeps its place at index 1.
  EXPECT_EQ(lOr->ActiveCount(), 1);
  auto* lNegatedOff = dynamic_cast<TStringExpression*>(lOr->GetSubExpressions()[1].get());
  ASSERT_TRUE(lNegatedOff);
  EXPECT_FALSE(lNegatedOff->GetActive());
  EXPECT_EQ(lNegatedOff->GetOperator(), TStringOperator::NotEndsWith);

  // A switched-off group (which switches off its members) gives an active group whose
  // members stay off.
  lAnd->SetActive(false);
  // Negates the same group again in its new state; the first result was a separate tree built
  // while the group was active.
  lOr = Supports<IMultiExpression>(TExpressionHelper::Negate(lAnd));
  ASSERT_TRUE(lOr);
  EXPECT_TRUE(lOr->GetActive());
  EXPECT_EQ(lOr->Count(), 2);
  // Zero instead of one, because switching the group off also switched off the member that had
  // been active.
  EXPECT_EQ(lOr->ActiveCount(), 0);
}

TEST(ExpressionTreeNegation, NegatedTextConditionKeepsItsNegatedFlagAndFlipsItsOperator)
{
  // A condition stored as "not (name matches *.bak)": its negation matches "*.bak" names.
  Ref<IExpression> lCondition = NameCondition(QStringLiteral("*.bak"), TStringOperator::Matches, true);
  // Negating flips only the operator. For "old.bak", NotMatches gives false and the kept flag
  // turns that into true, so the negation matches. In the original, Matches gives true and the
  // flag turns it into false.
  Ref<IExpression> lNegated = TExpressionHelper::Negate(lCondition);
  auto* lText = dynamic_cast<TStringExpression*>(lNegated.get());
  ASSERT_TRUE(lText);
  EXPECT_TRUE(lText->GetNegated());
  EXPECT_EQ(lText->GetOperator(), TStringOperator::NotMatches);
  EXPECT_TRUE(IsMatch(lNegated, Item(QStringLiteral("old.bak"), 0)));
  EXPECT_FALSE(IsMatch(lCondition, Item(QStringLiteral("old.bak"), 0)));
  // A null expression is accepted and gives a null result instead of throwing.
  EXPECT_FALSE(TExpressionHelper::Negate(nullptr));
}

TEST(ExpressionTreeNegation, ExpressionThatCannotBeCopiedIsRefused)
{
  // Negate builds a new tree from copies, so an expression without a copy ends in an exception,
  // not in a partial result.
  EXPECT_THROW(TExpressionHelper::Negate(Make<TContainerExpression>()), EInvalidOperation);
}

} // namespace

// ---- Folders exempt from date conditions ------------------------------------------------------

namespace {

Ref<TTestItem> DatedItem(const QString& pName, bool pFolder, int pDaysAgo)
{
  // The first factor is 64 bits wide so that the whole product is. 400 days are already 34,560,000
  // seconds before the multiplication by the ticks, which leaves little room in 32 bits.
  const int64_t lDay = int64_t(24) * 3600 * int64_t(TQivFileTime::TicksPerSecond);
  Ref<TTestItem> lItem = Make<TTestItem>(pName, pFolder);
  lItem->SetPlain(vt_Attributes, pFolder ? 0x10 : 0x20);
  // The date is counted back from the current time, so an item's age is the same whenever the test
  // runs.
  lItem->SetPlain(vt_LastChange, static_cast<int64_t>(TQivFileTime::Now().Date) - pDaysAgo * lDay);
  return lItem;
}

} // namespace

// Runs the same tree before and after the exemption, with a date condition directly in the And and
// another one nested in an Or, to show that both levels are reached.
TEST(ExpressionTreeExemption, DateConditionsLetFoldersPassInEveryCompound)
{
  const TTimespan lThisWeek = TTimespan::Create(0, 7, dvDays, true);
  Ref<IExpression> lDate = Make<TTimespanExpression>(lThisWeek, Own(vt_LastChange), false);
  // A second object with the same settings, so that the pointer checks below can tell the outer
  // date condition from the nested one.
  Ref<IExpression> lInnerDate = Make<TTimespanExpression>(lThisWeek, Own(vt_LastChange), false);
  Ref<IExpression> lName = NameCondition(QStringLiteral("x"), TStringOperator::Contains);
  Ref<IMultiExpression> lInner = TMultiExpression::Combine<TExpressionOr>(
      {NameCondition(QStringLiteral("zzz"), TStringOperator::Contains), lInnerDate});
  Ref<IMultiExpression> lTree = TMultiExpression::Combine<TExpressionAnd>({lDate, lName, lInner});

  const Ref<TTestItem> lOldFolder = DatedItem(QStringLiteral("x-archive"), true, 400);
  const Ref<TTestItem> lOldFile = DatedItem(QStringLiteral("x.txt"), false, 400);
  const Ref<TTestItem> lNewFile = DatedItem(QStringLiteral("x.txt"), false, 1);
  // The starting point: the name contains "x", but an age of 400 days fails the seven-day
  // condition. Without this check the later match would prove nothing.
  EXPECT_FALSE(IsMatch(lTree, lOldFolder));

  // Works on the tree it is given, unlike Negate, which returns a new one. The members must
  // therefore be read again afterwards.
  TExpressionHelper::ExemptFoldersFromTimespans(lTree);
  // And(Or(folders only, date), name, Or(name, Or(folders only, date))): same object, rebuilt.
  const TExpressions lMembers = lTree->GetSubExpressions();
  ASSERT_EQ(lMembers.size(), 3);
  const Ref<IMultiExpression> lExempted = Supports<IMultiExpression>(lMembers[0]);
  ASSERT_TRUE(lExempted && dynamic_cast<TExpressionOr*>(lExempted.get()));
  ASSERT_EQ(lExempted->Count(), 2);
  auto* lFoldersOnly = dynamic_cast<TFilesAndFoldersExpression*>(lExempted->GetSubExpressions()[0].get());
  ASSERT_TRUE(lFoldersOnly);
  EXPECT_EQ(lFoldersOnly->GetFilesAndFolders(), ffFoldersOnly);
  // Compared by pointer: the original date condition moves into the new Or and is not replaced by
  // a copy.
  EXPECT_EQ(lExempted->GetSubExpressions()[1].get(), lDate.get());
  EXPECT_EQ(lMembers[1].get(), lName.get());
  // The nested compound also stays the same object; only its date member at index 1 is replaced.
  EXPECT_EQ(lMembers[2].get(), lInner.get());
  const Ref<IMultiExpression> lInnerExempted = Supports<IMultiExpression>(lInner->GetSubExpressions()[1]);
  ASSERT_TRUE(lInnerExempted);
  EXPECT_EQ(lInnerExempted->GetSubExpressions()[1].get(), lInnerDate.get());

  // The old folder now passes the first Or as a folder, then the name test, then the nested Or
  // through its own folder exemption, since its name has no "zzz".
  EXPECT_TRUE(IsMatch(lTree, lOldFolder));
  // A file gains nothing from the exemption: at 400 days it still fails the first Or.
  EXPECT_FALSE(IsMatch(lTree, lOldFile));
  // One day old, the file passes both date conditions by its date alone.
  EXPECT_TRUE(IsMatch(lTree, lNewFile));

  // A single condition is no compound: left alone.
  Ref<IExpression> lAlone = Make<TTimespanExpression>(lThisWeek, Own(vt_LastChange), false);
  TExpressionHelper::ExemptFoldersFromTimespans(lAlone);
  EXPECT_TRUE(dynamic_cast<TTimespanExpression*>(lAlone.get()));
}
