// Expression trees: AND/OR combination, equality, matching of the compounds (short
// circuit, pruning answers, the shared result of an And), flattening and the canonical text.
#include "ExpressionTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Returns the leaf as a plain IExpression, ready for a member list; tests that read Calls() create
// the TScriptedExpression themselves and keep its concrete type.
Ref<IExpression> Scripted(TMatchResultValue pAnswer, const QString& pReason = QStringLiteral("scripted"))
{
  return Make<TScriptedExpression>(pAnswer, pReason);
}

// Indexing the returned list directly, as in Items(x)[0], reads from a temporary that ends with
// the full expression, so don't keep a reference to an element past that statement.
TExpressions Items(const Ref<IMultiExpression>& pMulti)
{
  return pMulti->GetSubExpressions();
}

// Compares identity, not value: two conditions built from the same text are equal under IsEqualTo
// but not the same here. Both sides go through ObjectIdentity, so the answer speaks of the object
// and not of the interface pointer that happens to be held.
bool Same(const Ref<IExpression>& pLeft, const Ref<IExpression>& pRight)
{
  return ObjectIdentity(pLeft.get()) == ObjectIdentity(pRight.get());
}

} // namespace

TEST(ExpressionCombination, AndOnAnAndAddsToItselfAndAnswersItself)
{
  Ref<TExpressionAnd> lAnd = Make<TExpressionAnd>();
  Ref<IExpression> a = NameCondition(QStringLiteral("a"), TStringOperator::Contains);
  Ref<IExpression> b = NameCondition(QStringLiteral("b"), TStringOperator::Contains);

  // lFirst is lAnd itself, so the second AndWith below adds to the same object. The result is one
  // flat group of two members and not an And nested in an And.
  Ref<IMultiExpression> lFirst = lAnd->AndWith(a);
  Ref<IMultiExpression> lSecond = lFirst->AndWith(b);

  EXPECT_TRUE(Same(lFirst, Ref<IExpression>(lAnd)));
  EXPECT_TRUE(Same(lSecond, Ref<IExpression>(lAnd)));
  ASSERT_EQ(lAnd->Count(), 2);
  EXPECT_TRUE(Same(Items(lAnd)[0], a));
  EXPECT_TRUE(Same(Items(lAnd)[1], b));
}

TEST(ExpressionCombination, OrOnAnAndMakesANewOrHoldingBoth)
{
  Ref<TExpressionAnd> lAnd = Make<TExpressionAnd>();
  Ref<IExpression> b = NameCondition(QStringLiteral("b"), TStringOperator::Contains);

  // The And becomes the first member as it is, even though it is empty; combining does not tidy
  // up, that is left to Optimize.
  Ref<IMultiExpression> lOr = lAnd->OrWith(b);

  ASSERT_TRUE(dynamic_cast<TExpressionOr*>(lOr.get()));
  ASSERT_EQ(lOr->Count(), 2);
  EXPECT_TRUE(Same(Items(lOr)[0], Ref<IExpression>(lAnd)));
  EXPECT_TRUE(Same(Items(lOr)[1], b));
  // OrWith must leave its receiver alone: b went into the new Or, not into the And.
  EXPECT_EQ(lAnd->Count(), 0);

  // An Or asked to OR again keeps growing itself.
  Ref<IExpression> c = NameCondition(QStringLiteral("c"), TStringOperator::Contains);
  EXPECT_TRUE(Same(lOr->OrWith(c), Ref<IExpression>(lOr)));
  // The three members are the empty And, b and c.
  EXPECT_EQ(lOr->Count(), 3);
}

TEST(ExpressionCombination, LeafCombinationsMakeNewCompoundsAndSkipNil)
{
  Ref<IExpression> a = NameCondition(QStringLiteral("a"), TStringOperator::Contains);
  Ref<IExpression> b = Make<TAttributeExpression>(TAttributes(0x20), false);

  // A leaf cannot take members, so it has to create a group and put itself in first.
  Ref<IMultiExpression> lAnd = a->AndWith(b);
  ASSERT_TRUE(dynamic_cast<TExpressionAnd*>(lAnd.get()));
  EXPECT_EQ(lAnd->Count(), 2);

  // A nil operand still yields a group, with the leaf as its one member, so the caller can go on
  // adding to the answer without a special case.
  Ref<IMultiExpression> lOr = a->OrWith(nullptr);
  ASSERT_TRUE(dynamic_cast<TExpressionOr*>(lOr.get()));
  ASSERT_EQ(lOr->Count(), 1);
  EXPECT_TRUE(Same(Items(lOr)[0], a));

  // Here the class of the group is chosen at run time through its meta-object; the other tests use
  // the template form. The nil between the two leaves is dropped, so three entries give a count of
  // 2.
  Ref<IMultiExpression> lCombined = TMultiExpression::Combine(&TExpressionOr::staticMetaObject, {a, nullptr, b});
  ASSERT_TRUE(dynamic_cast<TExpressionOr*>(lCombined.get()));
  EXPECT_EQ(lCombined->Count(), 2);
}

TEST(ExpressionCombination, AddingNilIsRefusedAndAddsNothing)
{
  Ref<TContainerExpression> lContainer = Make<TContainerExpression>();
  // Add is strict where Combine and OrWith skip nil. The count of 0 afterwards shows that the
  // refusal leaves no empty slot behind.
  EXPECT_THROW(lContainer->Add(nullptr), EInvalidArgumentValue);
  EXPECT_EQ(lContainer->Count(), 0);
}

TEST(ExpressionCombination, RemoveTakesTheSameObjectOnlyAndSetActiveSwitchesTheGroup)
{
  Ref<IExpression> a = NameCondition(QStringLiteral("a"), TStringOperator::Contains);
  Ref<IExpression> lEqualToA = NameCondition(QStringLiteral("a"), TStringOperator::Contains);
  Ref<TExpressionAnd> lAnd = Make<TExpressionAnd>();
  lAnd->Add(a);
  lAnd->Add(lEqualToA);
  // The same object may be in a group twice; adding does not filter duplicates.
  lAnd->Add(a);

  // Both entries of a go, taking the count from 3 to 1. The twin with the same text stays, because
  // Remove looks for the object and not for an equal condition.
  lAnd->Remove(a.get());
  ASSERT_EQ(lAnd->Count(), 1);
  EXPECT_TRUE(Same(Items(lAnd)[0], lEqualToA));

  // Switching the group reaches down to its members: the flag of the leaf itself is cleared, so
  // anybody else who holds that leaf sees it inactive too.
  lAnd->SetActive(false);
  EXPECT_EQ(lAnd->ActiveCount(), 0);
  EXPECT_FALSE(lEqualToA->GetActive());
}

// ---- Equality ---------------------------------------------------------------------------------

namespace {

struct TEqualityCase
{
  const char* Name;
  // Factories instead of finished objects: a row that names the same factory on both sides still
  // compares two separate objects, never one with itself.
  std::function<Ref<IExpression>()> Left;
  std::function<Ref<IExpression>()> Right;
  // Holds for both directions, since the loop also asks the right side about the left one.
  bool Equal;
};

Ref<IExpression> StringOn(TViewType pColumn, const QString& pValue, TStringOperator pOperator, bool pNegate,
                          bool pWholeWord = false)
{
  return Make<TStringExpression>(
      TStringExpressionParameters::Create(pValue, pOperator, Own(pColumn), pNegate, pWholeWord, false));
}

// Changes the object it is given and hands the same one back; it makes no copy. On a group this
// also switches off the members.
Ref<IExpression> Inactive(Ref<IExpression> pExpression)
{
  pExpression->SetActive(false);
  return pExpression;
}

Ref<IExpression> Span(int pDays, bool pNegate)
{
  return Make<TTimespanExpression>(TTimespan::Create(0, pDays, dvDays, false), Own(vt_CreationDate), pNegate);
}

// Returns IExpression so that the result can be nested directly in another member list. Tests that
// need Count, Add or Remove call Combine themselves and keep the IMultiExpression.
Ref<IExpression> AndOf(const TExpressions& pItems)
{
  return TMultiExpression::Combine<TExpressionAnd>(pItems);
}

Ref<IExpression> OrOf(const TExpressions& pItems)
{
  return TMultiExpression::Combine<TExpressionOr>(pItems);
}

const TStringOperator cEq = TStringOperator::Equals;
const TStringOperator cNe = TStringOperator::NotEquals;

} // namespace

TEST(ExpressionEquality, Table)
{
  // Each call builds a new condition. The nested rows capture these two by value, so even the two
  // a() members inside one tree are different objects.
  auto a = [] { return StringOn(vt_Name, QStringLiteral("a"), cEq, false); };
  auto b = [] { return StringOn(vt_Name, QStringLiteral("b"), cEq, false); };
  const TEqualityCase cCases[] = {
      {"same string condition", a, a, true},
      {"other value", a, b, false},
      {"value differs in case only", a, [] { return StringOn(vt_Name, QStringLiteral("A"), cEq, false); }, false},
      {"other operator", a, [] { return StringOn(vt_Name, QStringLiteral("a"), cNe, false); }, false},
      {"negated", a, [] { return StringOn(vt_Name, QStringLiteral("a"), cEq, true); }, false},
      {"other column", a, [] { return StringOn(vt_Extension, QStringLiteral("a"), cEq, false); }, false},
      {"whole word is not compared", a, [] { return StringOn(vt_Name, QStringLiteral("a"), cEq, false, true); }, true},
      {"inactive", a, [] { return Inactive(StringOn(vt_Name, QStringLiteral("a"), cEq, false)); }, false},
      {"nil", a, [] { return Ref<IExpression>(); }, false},
      {"file type group vs string of same values",
       [] { return Make<TFileTypeGroupExpression>(QStringLiteral("Images"), cEq, false); },
       [] {
         // Same value and operator as the group on the left, and still unequal in both directions:
         // a plain string condition does not pass for a file type group.
         return Make<TStringExpression>(TStringExpressionParameters::Create(QStringLiteral("Images"), cEq,
                                                                            PatternColumn(56), false, false, false));
       },
       false},
      {"same attributes", [] { return Make<TAttributeExpression>(TAttributes(0x1000), true); },
       [] { return Make<TAttributeExpression>(TAttributes(0x1000), true); }, true},
      {"other attributes", [] { return Make<TAttributeExpression>(TAttributes(0x1000), true); },
       [] { return Make<TAttributeExpression>(TAttributes(0x20), true); }, false},
      {"attribute negation", [] { return Make<TAttributeExpression>(TAttributes(0x20), false); },
       [] { return Make<TAttributeExpression>(TAttributes(0x20), true); }, false},
      {"same time span", [] { return Span(7, false); }, [] { return Span(7, false); }, true},
      {"other time span", [] { return Span(7, false); }, [] { return Span(8, false); }, false},
      {"time span negation", [] { return Span(7, false); }, [] { return Span(7, true); }, false},
      {"nested equal",
       [a, b] {
         // Both sides are built anew at both levels, so a true answer needs a comparison that
         // descends into the inner Or.
         return AndOf({a(), OrOf({a(), b()})});
       },
       [a, b] {
         return AndOf({a(), OrOf({a(), b()})});
       },
       true},
      {"nested member differs",
       [a, b] {
         return AndOf({a(), OrOf({a(), b()})});
       },
       [a] {
         // The one difference is the second member of the inner Or, a instead of b; class and
         // count agree at both levels.
         return AndOf({a(), OrOf({a(), a()})});
       },
       false},
      {"order matters",
       [a, b] {
         return AndOf({a(), b()});
       },
       [a, b] {
         // Members are compared by position. The canonical text behaves differently: it is the
         // same for both orders, as the CanonicalText test shows.
         return AndOf({b(), a()});
       },
       false},
      {"And vs Or", [a] { return AndOf({a()}); }, [a] { return OrOf({a()}); }, false},
      {"extra member", [a] { return AndOf({a()}); },
       [a, b] {
         // The left group is a prefix of this one, so comparing just the members both sides have
         // would wrongly answer true. The reversed check covers the longer group on the left.
         return AndOf({a(), b()});
       },
       false},
      {"empty compounds", [] { return AndOf({}); }, [] { return AndOf({}); }, true},
      {"container vs And", [] { return Ref<IExpression>(Make<TContainerExpression>()); }, [] { return AndOf({}); },
       false},
  };
  for (const TEqualityCase& lCase : cCases) {
    Ref<IExpression> lLeft = lCase.Left();
    Ref<IExpression> lRight = lCase.Right();
    // The right side may be nil, and IsEqualTo then has to answer false. The reversed question
    // needs an object to ask, hence the check on lRight below.
    EXPECT_EQ(lLeft->IsEqualTo(lRight.get()), lCase.Equal) << lCase.Name;
    if (lRight) {
      EXPECT_EQ(lRight->IsEqualTo(lLeft.get()), lCase.Equal) << lCase.Name << " (reversed)";
    }
  }
}

// ---- Compound matching ------------------------------------------------------------------------

TEST(ExpressionMatching, AndStopsAtNeverMatchAndOrAtFirstMatch)
{
  Ref<TTestItem> lItem = Make<TTestItem>(QStringLiteral("x"));
  // The two scripted leaves serve both groups of this test, so their call counters add up over
  // both matches.
  auto lNever = Make<TScriptedExpression>(TMatchResultValue::NeverMatch);
  auto lMatch = Make<TScriptedExpression>(TMatchResultValue::Match);

  Ref<IMultiExpression> lAnd = TMultiExpression::Combine<TExpressionAnd>({lNever, lMatch});
  EXPECT_EQ(lAnd->Matches(lItem.get())->Value(), TMatchResultValue::NeverMatch);
  // The And met lNever first and stopped, so its second member was not asked at all.
  EXPECT_EQ(lMatch->Calls(), 0);

  Ref<IMultiExpression> lOr = TMultiExpression::Combine<TExpressionOr>({lMatch, lNever});
  EXPECT_EQ(lOr->Matches(lItem.get())->Value(), TMatchResultValue::Match);
  // This one call is left from the And above. The Or had its match from lMatch and did not go on
  // to lNever; had it done so, the counter would stand at 2.
  EXPECT_EQ(lNever->Calls(), 1);
}

TEST(ExpressionMatching, EmptyAndOrAndNeverMatchCounting)
{
  Ref<TTestItem> lItem = Make<TTestItem>(QStringLiteral("x"));
  // The empty groups differ: an And without members answers NoMatch, an Or NeverMatch. For the Or
  // this fits a count of NeverMatch answers against members, 0 of 0.
  EXPECT_EQ(Make<TExpressionAnd>()->Matches(lItem.get())->Value(), TMatchResultValue::NoMatch);
  EXPECT_EQ(Make<TExpressionOr>()->Matches(lItem.get())->Value(), TMatchResultValue::NeverMatch);

  Ref<IMultiExpression> lOr = TMultiExpression::Combine<TExpressionOr>(
      {Scripted(TMatchResultValue::NeverMatch), Scripted(TMatchResultValue::NeverMatch)});
  EXPECT_EQ(lOr->Matches(lItem.get())->Value(), TMatchResultValue::NeverMatch);
  // The inactive member gives no answer but still counts as a member: two NeverMatch answers now
  // stand against three members, so the Or falls back to the weaker NoMatch. This matters to an
  // enclosing And, which stops at NeverMatch.
  lOr->Add(Inactive(Scripted(TMatchResultValue::NeverMatch)));
  EXPECT_EQ(lOr->Matches(lItem.get())->Value(), TMatchResultValue::NoMatch);
}

TEST(ExpressionMatching, EmptyMembersAreSkippedAlsoInsideNestedGroups)
{
  Ref<TTestItem> lItem = Make<TTestItem>(QStringLiteral("report.txt"));
  Ref<IExpression> x = NameCondition(QStringLiteral("report"), TStringOperator::StartsWith);
  Ref<IExpression> y = NameCondition(QStringLiteral("nothing"), TStringOperator::Contains);
  Ref<IExpression> z = NameCondition(QString(), TStringOperator::Contains);
  // The name "report.txt" does not contain "nothing", so y on its own would fail. The expected
  // Match rests on x: the inner And, with the empty z in it, is passed over together with its y.
  Ref<IMultiExpression> lAnd = TMultiExpression::Combine<TExpressionAnd>({x, AndOf({y, z})});

  EXPECT_TRUE(z->IsEmpty());
  EXPECT_EQ(lAnd->Matches(lItem.get())->Value(), TMatchResultValue::Match);
}

TEST(ExpressionMatching, AndSharesOneResultUnlessAnOrIsInItsTree)
{
  Ref<TTestItem> lFirst = Make<TTestItem>(QStringLiteral("a1"));
  Ref<TTestItem> lSecond = Make<TTestItem>(QStringLiteral("a2"));
  Ref<IExpression> lStarts = NameCondition(QStringLiteral("a"), TStringOperator::StartsWith);
  Ref<IExpression> lContains = NameCondition(QStringLiteral("a"), TStringOperator::Contains);

  Ref<IMultiExpression> lPure = TMultiExpression::Combine<TExpressionAnd>({lStarts, lContains});
  Ref<IMatchResult> lResult1 = lPure->Matches(lFirst.get());
  Ref<IMatchResult> lResult2 = lPure->Matches(lSecond.get());
  // Same pointer for two different items: a result from a pure And says nothing about the item it
  // was made for, so don't store anything specific to an item in it.
  EXPECT_EQ(lResult1.get(), lResult2.get());
  // The text is put together from the members' own texts in member order, which is why it can be
  // shared as long as the member list stays as it is.
  EXPECT_EQ(lResult1->ToString(), lStarts->ToString() + QStringLiteral(" AND ") + lContains->ToString());

  Ref<IMultiExpression> lWithOr = TMultiExpression::Combine<TExpressionAnd>({lStarts, OrOf({lContains})});
  // Both results are alive until the whole comparison is done, so the second cannot get the
  // address of a freed first one and look shared by accident.
  EXPECT_NE(lWithOr->Matches(lFirst.get()).get(), lWithOr->Matches(lSecond.get()).get());

  // Adding to a pure And drops its kept result.
  lPure->Add(NameCondition(QStringLiteral("2"), TStringOperator::EndsWith));
  // The item "a1" does not end in "2", so a stale kept result would show up here as a Match.
  EXPECT_EQ(lPure->Matches(lFirst.get())->Value(), TMatchResultValue::NoMatch);
  // The item "a2" passes all three conditions but must get a new object. lResult1 is still held,
  // so its address cannot have been reused.
  EXPECT_NE(lPure->Matches(lSecond.get()).get(), lResult1.get());
}

TEST(ExpressionMatching, AnOrAppendedAnywhereBelowEndsTheSharedResult)
{
  Ref<TTestItem> lFirst = Make<TTestItem>(QStringLiteral("a1"));
  Ref<TTestItem> lSecond = Make<TTestItem>(QStringLiteral("a2"));
  const auto lShares = [&](const Ref<IMultiExpression>& pAnd) {
    // Both temporary results live to the end of this expression, so equal addresses mean one
    // object and not reused memory.
    return pAnd->Matches(lFirst.get()).get() == pAnd->Matches(lSecond.get()).get();
  };
  const auto lCondition = [] { return NameCondition(QStringLiteral("a"), TStringOperator::StartsWith); };
  // Appended one by one: an Or at the top of a member, deep inside one, or not at all.
  struct TCase
  {
    const char* Name;
    std::function<Ref<IExpression>()> Member;
    // Expected twice: right after the member is appended, and again after one more plain
    // condition.
    bool Shares;
  };
  const std::vector<TCase> lCases = {
      {"leaf", lCondition, true},
      {"And of leaves", [&] { return Ref<IExpression>(TMultiExpression::Combine<TExpressionAnd>({lCondition()})); },
       true},
      {"Or", [&] { return Ref<IExpression>(OrOf({lCondition()})); }, false},
      {"Or inside an And inside an And",
       [&] {
         // The Or sits two groups below the appended member's own top level, so looking at the
         // class of the new member, or of its direct members, is not enough to find it.
         return Ref<IExpression>(TMultiExpression::Combine<TExpressionAnd>(
             {lCondition(), TMultiExpression::Combine<TExpressionAnd>({OrOf({lCondition()})})}));
       },
       false},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    Ref<IMultiExpression> lAnd = TMultiExpression::Combine<TExpressionAnd>({lCondition()});
    // Appended with Add to an existing group, not passed to Combine, so the group has to look for
    // an Or in what arrives later too.
    lAnd->Add(lCase.Member());
    EXPECT_EQ(lShares(lAnd), lCase.Shares);
    // Once an Or is in the tree, further plain members do not bring the sharing back.
    lAnd->Add(lCondition());
    EXPECT_EQ(lShares(lAnd), lCase.Shares);
  }
  // Removing the Or brings it back.
  Ref<IExpression> lOr = OrOf({lCondition()});
  Ref<IMultiExpression> lAnd = TMultiExpression::Combine<TExpressionAnd>({lCondition(), lOr});
  EXPECT_FALSE(lShares(lAnd));
  // The And must judge its remaining members afresh on removal; a flag that is merely set when an
  // Or arrives would keep the sharing off for good.
  lAnd->Remove(lOr.get());
  EXPECT_TRUE(lShares(lAnd));
}

TEST(ExpressionMatching, ContainerIsNeverMatched)
{
  Ref<TTestItem> lItem = Make<TTestItem>(QStringLiteral("x"));
  Ref<TContainerExpression> lContainer = Make<TContainerExpression>();
  // A container just holds expressions without saying whether AND or OR joins them, so it has no
  // answer for an item and no filter text either. All three calls throw instead of picking one of
  // the two.
  EXPECT_THROW(lContainer->Matches(lItem.get()), EInvalidOperation);
  EXPECT_THROW(lContainer->ToJSONFilter(), EInvalidOperation);
  EXPECT_THROW(lContainer->ToSharePointQuery(), EInvalidOperation);
}

// ---- Tree operations --------------------------------------------------------------------------

TEST(ExpressionTree, OptimizeFlattensSameClassAndDropsEmptyGroups)
{
  Ref<IExpression> a = NameCondition(QStringLiteral("a"), TStringOperator::Contains);
  Ref<IExpression> b = NameCondition(QStringLiteral("b"), TStringOperator::Contains);
  Ref<IExpression> c = NameCondition(QStringLiteral("c"), TStringOperator::Contains);
  Ref<IExpression> lOrWithMembers = OrOf({a, b});
  // The leaves a and b sit in the inner And and in the last Or at once; membership is not
  // exclusive, so flattening one group must not disturb the other.
  Ref<IMultiExpression> lAnd = TMultiExpression::Combine<TExpressionAnd>({AndOf({a, b}), OrOf({}), c, lOrWithMembers});

  // Without sorting, the order is kept: the inner And gives way to a and b at its own place, the
  // empty Or disappears, c follows, and the filled Or stays whole because its class differs from
  // the outer group's. That makes 2 + 0 + 1 + 1 = 4 members.
  lAnd->Optimize(false);

  const TExpressions lItems = lAnd->GetSubExpressions();
  ASSERT_EQ(lItems.size(), 4);
  EXPECT_TRUE(Same(lItems[0], a));
  EXPECT_TRUE(Same(lItems[1], b));
  EXPECT_TRUE(Same(lItems[2], c));
  EXPECT_TRUE(Same(lItems[3], lOrWithMembers));
}

TEST(ExpressionTree, OptimizeWithSortRunsCheapTestsFirst)
{
  Ref<IExpression> lTimespan =
      Make<TTimespanExpression>(TTimespan::Create(0, 3, dvDays, false), Own(vt_LastChange), false);
  Ref<IExpression> lAttributes = Make<TAttributeExpression>(TAttributes(0x20), false);
  // The time span is put first on purpose, so the attribute test can reach position 0 only through
  // the sort. The order pays off in matching, where an And stops at the first NeverMatch and
  // spares the members behind it.
  Ref<IMultiExpression> lAnd = TMultiExpression::Combine<TExpressionAnd>({lTimespan, lAttributes});
  lAnd->Optimize(true);
  EXPECT_TRUE(Same(lAnd->GetSubExpressions()[0], lAttributes));
}

TEST(ExpressionTree, CanonicalTextIgnoresOrderAndNegationChangesIt)
{
  Ref<IExpression> a = NameCondition(QStringLiteral("alpha"), TStringOperator::Contains);
  Ref<IExpression> b = NameCondition(QStringLiteral("beta"), TStringOperator::Contains);
  Ref<IExpression> lAB = AndOf({a, b});
  Ref<IExpression> lBA = AndOf({b, a});
  EXPECT_EQ(lAB->GetStringRepresentation(), lBA->GetStringRepresentation());
  // Equal canonical text does not mean equal trees: the text puts the members in one fixed order,
  // while IsEqualTo goes by position.
  EXPECT_FALSE(lAB->IsEqualTo(lBA.get()));
  EXPECT_EQ(lAB->GetStringRepresentation(), QStringLiteral("Name contains \"alpha\" AND Name contains \"beta\""));

  // Here a is passed first but comes last in the text. The And's text stands in parentheses, and
  // "(" sorts before the "N" of "Name".
  Ref<IExpression> lNested = OrOf({a, lAB});
  EXPECT_EQ(lNested->GetStringRepresentation(),
            QStringLiteral("(Name contains \"alpha\" AND Name contains \"beta\") OR Name contains \"alpha\""));

  EXPECT_NE(NameCondition(QStringLiteral("x"), TStringOperator::Contains, true)->GetStringRepresentation(),
            NameCondition(QStringLiteral("x"), TStringOperator::Contains, false)->GetStringRepresentation());
}

TEST(ExpressionTree, JsonFilterOfOneMemberIsNotWrapped)
{
  Ref<IExpression> a = NameCondition(QStringLiteral("a"), TStringOperator::Contains);
  Ref<IExpression> b = NameCondition(QStringLiteral("b"), TStringOperator::Equals);
  // A single member is written bare, without an "and" list around it.
  EXPECT_EQ(AndOf({a})->ToJSONFilter(), a->ToJSONFilter());
  // Unlike the canonical text, the filter keeps the members in the order given. The comparison is
  // exact, down to the comma without a space after it.
  EXPECT_EQ(AndOf({a, b})->ToJSONFilter(), QStringLiteral("{ \"and\": [ ") + a->ToJSONFilter() + QLatin1Char(',') +
                                               b->ToJSONFilter() + QStringLiteral(" ] }"));
}

TEST(ExpressionTree, HelpersCountAndInspect)
{
  Ref<IExpression> lInactiveSize = Inactive(Make<TAttributeExpression>(TAttributes(0x20), false));
  Ref<IExpression> lTree = AndOf({NameCondition(QStringLiteral("a"), TStringOperator::Contains), lInactiveSize,
                                  OrOf({NameCondition(QString(), TStringOperator::Contains)})});
  // Just the condition on "a" counts. The attribute condition is inactive, the one inside the Or
  // has no text, and the groups themselves add nothing.
  EXPECT_EQ(TExpressionHelper::CountExpressions(lTree), 1);

  Ref<IExpression> lAllInactive = AndOf({Inactive(NameCondition(QStringLiteral("a"), TStringOperator::Contains))});
  // The tree has a filled condition, but with that one switched off nothing is left that could
  // filter.
  EXPECT_FALSE(TExpressionHelper::IsEffective(lAllInactive));
  EXPECT_TRUE(TExpressionHelper::IsEffective(lTree));

  Ref<IExpression> lContent = Make<TStringExpression>(TStringExpressionParameters::CreateForFileContent(
      QStringLiteral("x"), TStringOperator::Contains, TStringOperatorOptions{TStringOperatorOption::WholeWord}, false));
  Ref<IExpression> lInactiveOr = Inactive(OrOf({lContent}));
  // Switching off the Or has switched off lContent as well, so the leaf is turned on again here.
  // The helper must then find it although SetActive(false) was called on the group.
  lContent->SetActive(true);
  EXPECT_TRUE(TExpressionHelper::IsFileContentSearchActive(lInactiveOr));
  EXPECT_FALSE(TExpressionHelper::IsFileContentSearchActive(lTree));
}

TEST(ExpressionTree, FileContentParametersPickTheColumnByCase)
{
  const TStringExpressionParameters lParameters = TStringExpressionParameters::CreateForFileContent(
      QStringLiteral("x"), TStringOperator::Contains, TStringOperatorOptions{TStringOperatorOption::WholeWord}, false);
  // No case option is given, so the column is 60; whole word has its own flag and does not affect
  // the column.
  EXPECT_EQ(lParameters.MetaData, PatternColumn(60));
  EXPECT_TRUE(lParameters.WholeWordOnly);
  EXPECT_FALSE(lParameters.CaseSensitive);
}

TEST(ExpressionTree, CloneIsEqualButIndependent)
{
  // The tree mixes leaf classes and states: a negated name, negated attributes, an inactive time
  // span inside an Or, and a file type group. IsEqualTo compares negation and the active flag, so
  // a clone that loses one of them is caught below.
  Ref<IExpression> lTree =
      AndOf({NameCondition(QStringLiteral("a"), TStringOperator::Contains, true),
             Make<TAttributeExpression>(TAttributes(0x1000), true), OrOf({Inactive(Span(5, false))}),
             Make<TFileTypeGroupExpression>(QStringLiteral("Images"), cEq, false)});
  Ref<IExpression> lClone = Supports<ICloneable<IExpression>>(lTree)->Clone();
  EXPECT_TRUE(lClone->IsEqualTo(lTree.get()));
  EXPECT_NE(ObjectIdentity(lClone.get()), ObjectIdentity(lTree.get()));
  // Emptying the clone must not reach the member list of the source, which keeps its four
  // top-level members.
  Supports<IMultiExpression>(lClone)->Clear();
  EXPECT_EQ(Supports<IMultiExpression>(lTree)->Count(), 4);
}
