// The filter editor without widgets: a table of search texts whose parsed trees the editor
// shows and builds back into equal trees, and whose trees the editor writes as text that
// parses back into the same tree; the rows' kinds, operators, values and activation; the
// expressions it cannot show.
#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "expressions/Qiv.Expressions.Numeric.h"
#include "expressions/Qiv.Expressions.h"
#include "expressions/Qiv.Search.Parser.h"
#include "expressions/Qiv.Search.QueryText.h"
#include "presenters/expressionbuilder/Qiv.ExpressionBuilder.Model.h"

#include <gtest/gtest.h>

namespace {

// Makes a new parser with the default grammar on each call, so two calls with the same text give
// two separately built trees. The tests rely on this when they parse a query again as the expected
// value.
Ref<IExpression> Parse(const QString& pText)
{
  return Make<TDSMExpressionParser>(TGrammarSettings::Default())->Parse(pText);
}

// Normalizes both trees before comparing, so differences that Normalized removes do not count as
// failures. pQuery is only a label for the failure message. The ASSERT lines leave this helper
// alone, not the calling test, which goes on with its next line.
void ExpectSameTree(const Ref<IExpression>& pActual, const Ref<IExpression>& pExpected, const QString& pQuery)
{
  ASSERT_TRUE(pActual) << pQuery.toStdString();
  ASSERT_TRUE(pExpected) << pQuery.toStdString();
  const Ref<IExpression> lActual = TSearchQueryText::Normalized(pActual);
  const Ref<IExpression> lExpected = TSearchQueryText::Normalized(pExpected);
  // Two independent checks: IsEqualTo asks the expressions themselves, and the XML comparison also
  // catches a difference their equality might ignore and prints both trees when it fails.
  EXPECT_TRUE(lActual->IsEqualTo(lExpected.get())) << pQuery.toStdString();
  EXPECT_EQ(lActual->ToXMLString(), lExpected->ToXMLString()) << pQuery.toStdString();
}

// Runs the action and turns the expected exception into its message. An action that finishes
// normally gives an empty string, so comparing the result with a real message also fails when
// nothing was thrown. Exceptions of other types are not caught here and reach the test framework.
QString NotSupportedMessage(const std::function<void()>& pAction)
{
  try {
    pAction();
  } catch (const ENotSupportedException& lError) {
    return lError.Message();
  }
  return {};
}

} // namespace

// Two round trips per query: the parsed tree goes into the rows and comes back as a tree, then the
// model writes its text and that text is parsed again. The first compares with the original query,
// the second with what the model itself builds.
TEST(ExpressionBuilderModel, TreesOfQueriesRoundTripThroughTheEditorAndItsText)
{
  // The backslashes are doubled for C++: the regular expression case reaches the parser with two
  // backslashes between a and b, the plain name case with one. The mixed OR and AND entries, with
  // and without parentheses, cover grouping and precedence.
  const QStringList lQueries = {
      QStringLiteral("name:report"),
      QStringLiteral("name:*.log"),
      QStringLiteral("name:!=abc"),
      QStringLiteral("name:~^a[0-9]"),
      QStringLiteral("name:!~^tmp"),
      QStringLiteral("name:~a\\\\b"),
      QStringLiteral("name:a\\b;c"),
      QStringLiteral("name:c;a/b"),
      QStringLiteral("name:*.tmp;*.bak"),
      QStringLiteral("path:temp"),
      QStringLiteral("path:!=cache"),
      QStringLiteral("path:~^build$"),
      QStringLiteral("path:a/b"),
      QStringLiteral("content:budget"),
      QStringLiteral("content:\"budget\""),
      QStringLiteral("content:!=draft"),
      QStringLiteral("content:~[0-9]{4}"),
      QStringLiteral("attribute:R H"),
      QStringLiteral("attribute:!=RH"),
      QStringLiteral("size:>10MB"),
      QStringLiteral("size:100"),
      QStringLiteral("size:>=1 KB"),
      QStringLiteral("size:<=4096"),
      QStringLiteral("size:1-2"),
      QStringLiteral("allocated:>1MB"),
      QStringLiteral("owner:root"),
      QStringLiteral("owner:!=root"),
      QStringLiteral("a b"),
      QStringLiteral("a,b"),
      QStringLiteral("a OR b AND c"),
      QStringLiteral("a AND b OR c"),
      QStringLiteral("a OR b OR c"),
      QStringLiteral("(a OR b) c"),
      QStringLiteral("a OR (b c)"),
      QStringLiteral("((a OR b) (c OR d)) OR e"),
      QStringLiteral("report size:<1KB attribute:H"),
      QStringLiteral("name:!~^x owner:ann"),
      QStringLiteral("path:build name:*.o"),
      QStringLiteral("content:\"todo\" OR content:fixme"),
      QStringLiteral("name:*.log size:>10MB OR owner:bob"),
  };
  // Fixes the size of the table, so an entry lost or added by accident is noticed. Adding a query
  // means changing this number too.
  ASSERT_EQ(lQueries.size(), 40);
  for (const QString& lQuery : lQueries) {
    TExpressionBuilderModel lModel;
    lModel.SetExpressionTree(Parse(lQuery));
    const Ref<IExpression> lTree = lModel.ExpressionTree();
    // The expected tree is parsed afresh instead of reusing the one given to the model, so a
    // change the model made to its input could not hide in both sides of the comparison.
    ExpectSameTree(lTree, Parse(lQuery), lQuery);

    QString lText;
    // A query without text throws, and the ASSERT then ends the whole test, leaving the rest of
    // the table unchecked. The query is printed to tell which entry it was.
    ASSERT_NO_THROW(lText = lModel.QueryText()) << lQuery.toStdString();
    // The label joins the query and the written text, so a failure shows both what went in and
    // what the model made of it.
    ExpectSameTree(Parse(lText), lModel.ExpressionTree(), lQuery + QStringLiteral(" -> ") + lText);
  }
}

TEST(ExpressionBuilderModel, ANewEditorHoldsAnAndWithOneNameCondition)
{
  TExpressionBuilderModel lModel;
  ASSERT_EQ(lModel.Root()->Children().size(), 1u);
  EXPECT_TRUE(lModel.Root()->IsGroup());
  TExpressionBuilderRow* lRow = lModel.Root()->Children().front().get();
  EXPECT_TRUE(TExpressionType::IsDefault(lRow->GetType().get()));
  ASSERT_TRUE(lRow->GetOperator());
  // Operators are compared through their captions here and below, because the row hands out an
  // operator object and not the enumeration value.
  EXPECT_EQ(lRow->GetOperator()->ToString(), TStringOperatorHelper::GetCaption(TStringOperator::Contains));

  // Neither no tree nor a group without members leaves the editor empty: in both cases the root
  // still has one row to edit.
  lModel.SetExpressionTree(nullptr);
  EXPECT_EQ(lModel.Root()->Children().size(), 1u);
  lModel.SetExpressionTree(Make<TExpressionOr>());
  EXPECT_EQ(lModel.Root()->Children().size(), 1u);

  // A single condition is shown in an And root and read back as an And of one member.
  lModel.SetExpressionTree(Parse(QStringLiteral("size:>10MB")));
  const Ref<IMultiExpression> lTree = Supports<IMultiExpression>(lModel.ExpressionTree());
  ASSERT_TRUE(lTree);
  // IMultiExpression does not tell an And from an Or, so the concrete class is asked for.
  EXPECT_TRUE(dynamic_cast<TExpressionAnd*>(lTree.get()));
  EXPECT_EQ(lTree->Count(), 1);
}

// The row goes through three kinds: name to path, which are both edited as text, then path to path
// length, which is edited as a number. The text survives the first change, while the second brings
// a number and an operator of its own.
TEST(ExpressionBuilderModel, ChangingTheKindKeepsTheValueOnlyForTheSameEditor)
{
  TExpressionBuilderModel lModel;
  // Selects the set of kinds in which the two columns are looked up below. It has to come before
  // ConditionTypes is read.
  lModel.SetAvailableExpressions(TAvailableExpressions::Many);
  TExpressionBuilderRow* lRow = lModel.Root()->Children().front().get();
  lRow->Text = QStringLiteral("abc");
  Ref<IExpressionType> lPath, lSize;
  // Finds the kinds by their column instead of by position or caption, so their order in the set
  // does not matter. Kinds that are not bound to a column fail the Supports query and are passed
  // over.
  for (const Ref<IExpressionType>& lType : lModel.ConditionTypes()) {
    const Ref<IMetaDataExpressionType> lColumn = Supports<IMetaDataExpressionType>(lType);
    if (lColumn && lColumn->MetaData() == Own(vt_DisplayPath))
      lPath = lType;
    if (lColumn && lColumn->MetaData() == Own(vt_PathLength))
      lSize = lType;
  }
  ASSERT_TRUE(lPath && lSize);
  lRow->SetType(lPath);
  EXPECT_EQ(lRow->Text, QStringLiteral("abc"));
  // Only the value is kept: the operator changes from contains to starts with when the kind
  // becomes a path.
  EXPECT_EQ(lRow->GetOperator()->ToString(), TStringOperatorHelper::GetCaption(TStringOperator::StartsWith));
  lRow->SetType(lSize);
  EXPECT_EQ(lRow->ValueKind(), TExpressionValueKind::Number);
  // The text abc has no meaning for a number row, so the row shows 255 with the operator >=
  // instead.
  EXPECT_EQ(lRow->Number, 255);
  EXPECT_EQ(lRow->GetOperator()->ToString(), QStringLiteral(">="));
}

// A row has no separate switch for negation, so Show has to fold it into the operator. For
// example, not (size < 10) is shown as size >= 10: size 10 fails the smaller test and therefore
// passes both forms.
TEST(ExpressionBuilderModel, NegatedConditionsShowTheirEffectiveOperator)
{
  struct TCase
  {
    Ref<IExpression> Expression;
    QString Operator;
  };
  const std::vector<TCase> lCases = {
      {Make<TNumericExpression>(Own(vt_Size), TOperator::Smaller, 10, true), QStringLiteral(">=")},
      {Make<TAttributeExpression>(TAttributes(0x2), true),
       TAttributesOperatorHelper::GetCaption(TAttributesOperator::IsNotSet)},
      {Make<TTimespanExpression>(TTimespan::Unrestricted(), Own(vt_LastChange), true),
       TBinaryOperatorHelper::GetCaption(TBinaryOperator::IsNot)},
  };
  for (const TCase& lCase : lCases) {
    TExpressionBuilderRow lRow;
    lRow.Show(lCase.Expression.get());
    // Checked before the caption is read, because a condition whose negated operator was not found
    // would leave a null operator here.
    ASSERT_TRUE(lRow.GetOperator());
    EXPECT_EQ(lRow.GetOperator()->ToString(), lCase.Operator);
    const Ref<IExpression> lBuilt = lRow.Expression();
    ASSERT_TRUE(lBuilt);
    // Built back with the operator folded in, the condition selects the same items.
    const Ref<INegatable> lNegatable = Supports<INegatable>(lBuilt);
    // The number case loses its negation on the way back: Smaller with the flag set returns as
    // LargerOrEqual with the flag clear. The attribute and date conditions take the other branch
    // and keep the flag.
    if (const Ref<INumberExpression> lNumber = Supports<INumberExpression>(lBuilt)) {
      EXPECT_EQ(lNumber->GetOperator(), TOperator::LargerOrEqual);
      EXPECT_FALSE(lNegatable->GetNegated());
    } else {
      EXPECT_TRUE(lNegatable->GetNegated());
    }
  }
}

// A group has no activation independent of its rows: it reads as active as long as one child is,
// and setting it sets the children.
TEST(ExpressionBuilderModel, GroupsAreActiveWhileAnyChildIs)
{
  TExpressionBuilderModel lModel;
  lModel.SetExpressionTree(Parse(QStringLiteral("a (b OR c)")));
  // The query gives an And root with two rows, the condition a and the group for (b OR c), so the
  // last child is the group.
  TExpressionBuilderRow* lGroup = lModel.Root()->Children().back().get();
  ASSERT_TRUE(lGroup->IsGroup());
  lGroup->Children().front()->SetActive(false);
  EXPECT_TRUE(lGroup->GetActive());
  lGroup->Children().back()->SetActive(false);
  EXPECT_FALSE(lGroup->GetActive());
  // An inactive group is not dropped from the built tree. The And keeps both members, the second
  // one marked inactive, which is why Count is 2 while ActiveCount is 1.
  const Ref<IMultiExpression> lTree = Supports<IMultiExpression>(lModel.ExpressionTree());
  ASSERT_EQ(lTree->Count(), 2);
  EXPECT_FALSE(lTree->GetSubExpressions().back()->GetActive());
  EXPECT_EQ(lTree->ActiveCount(), 1);

  // Inactive conditions have no search text.
  EXPECT_EQ(NotSupportedMessage([&] { lModel.QueryText(); }), TSearchQueryText::NotWritableMessage());
  // Both children were off. Switching on the group switches them on again, and with no inactive
  // condition left the text can be written once more.
  lGroup->SetActive(true);
  EXPECT_TRUE(lGroup->Children().back()->GetActive());
  EXPECT_NO_THROW(lModel.QueryText());

  // Having no children is not the same as having only inactive ones: an empty group counts as
  // active.
  lGroup->ClearChildren();
  EXPECT_TRUE(lGroup->GetActive());
}

// Rows that cannot yield a condition do not make the tree fail. They are skipped while the
// remaining rows are built.
TEST(ExpressionBuilderModel, RowsWithoutOperatorOrListedValueAreLeftOut)
{
  TExpressionBuilderModel lModel;
  lModel.SetAvailableExpressions(TAvailableExpressions::All);
  lModel.SetExpressionTree(Parse(QStringLiteral("a b")));
  // A row without a kind has no operator either. Of a and b only the first is left, and the root
  // is still an And, now with one member.
  lModel.Root()->Children().back()->SetType(nullptr);
  const Ref<IMultiExpression> lTree = Supports<IMultiExpression>(lModel.ExpressionTree());
  ASSERT_TRUE(lTree);
  ASSERT_EQ(lTree->Count(), 1);
  EXPECT_TRUE(lTree->GetSubExpressions().front()->IsEqualTo(Parse(QStringLiteral("a")).get()));

  // A file type group row needs one of the groups in force as its value.
  Ref<IExpressionType> lGroupType;
  for (const Ref<IExpressionType>& lType : lModel.ConditionTypes())
    if (TExpressionBuilderTypes::ValueKindOf(lType.get()) == TExpressionValueKind::ValueList)
      lGroupType = lType;
  ASSERT_TRUE(lGroupType);
  TExpressionBuilderRow* lRow = lModel.AddCondition(lModel.Root());
  lRow->SetType(lGroupType);
  // The list of groups depends on the settings in force and may be empty. If it has entries, the
  // new row is expected to start with a valid one, otherwise no value could be valid.
  EXPECT_EQ(lRow->IsValid(), !lGroupType->Values().isEmpty());
  // Free text is accepted into the field but not as a value: a text outside the list makes the row
  // invalid, and Expression then returns null.
  lRow->Text = QStringLiteral("no such group");
  EXPECT_FALSE(lRow->IsValid());
  EXPECT_FALSE(lRow->Expression());
}

// Two different refusals with the same exception type: Show refuses an expression no kind matches,
// and QueryText refuses a tree that can be edited but not written.
TEST(ExpressionBuilderModel, ExpressionsWithoutKindAndTreesWithoutTextAreRefused)
{
  // A container of filters is a group of no kind the editor offers.
  TExpressionBuilderRow lRow;
  const Ref<IExpression> lContainer = Make<TContainerExpression>();
  const QString lMessage = NotSupportedMessage([&] { lRow.Show(lContainer.get()); });
  // The message is a fixed sentence followed by the XML of the expression, so the reader can see
  // what was refused. Both ends are checked, because the XML is the variable part.
  EXPECT_TRUE(lMessage.startsWith(QStringLiteral("Expression type is not supported in the current configuration: ")));
  EXPECT_TRUE(lMessage.endsWith(lContainer->ToXMLString()));

  // A date row is edited and built, but the search language has no words for any date at all.
  TExpressionBuilderModel lModel;
  lModel.SetAvailableExpressions(TAvailableExpressions::All);
  const Ref<IExpression> lDate = Make<TTimespanExpression>(TTimespan::Unrestricted(), Own(vt_LastChange), false);
  lModel.SetExpressionTree(lDate);
  // The bare date comes back equal although the model wraps it in an And, because both sides are
  // normalized before the comparison.
  ExpectSameTree(lModel.ExpressionTree(), lDate, QStringLiteral("date"));
  EXPECT_EQ(NotSupportedMessage([&] { lModel.QueryText(); }), TSearchQueryText::NotWritableMessage());
}

TEST(ExpressionBuilderModel, OperatorTextShowsAndReadsOperatorAndOptions)
{
  TExpressionBuilderRow lRow;
  // The file content kind is used because its conditions offer string options. The name row at the
  // end of this test shows the contrast.
  lRow.SetType(Make<TExpressionTypeFileContent>());
  ASSERT_TRUE(lRow.ApplyOperatorText(TStringOperatorHelper::GetCaption(TStringOperator::Contains)));
  lRow.SetOptions(TStringOperatorOptions{TStringOperatorOption::WholeWord});
  // The option follows the operator's caption in parentheses. This is the same form
  // ApplyOperatorText reads.
  EXPECT_EQ(lRow.OperatorText(), QStringLiteral("contains (Whole word)"));

  // The cases run on one row in this order, so each starts from what the one before left. The
  // unknown operator comes after a case that leaves an option set, which is how clearing the
  // options becomes visible.
  struct TCase
  {
    const char* Typed;
    TStringOperator Operator;
    TStringOperatorOptions Options;
    bool Valid;
  };
  const TStringOperatorOptions cBoth{TStringOperatorOption::CaseSensitive, TStringOperatorOption::WholeWord};
  const std::vector<TCase> lCases = {
      {"CONTAINS (case sensitive, whole word)", TStringOperator::Contains, cBoth, true},
      {"contains (Case sensitive, Bold)", TStringOperator::Contains, {TStringOperatorOption::CaseSensitive}, false},
      // An unknown operator selects the first one and clears the options.
      {"nothing", TStringOperator::Contains, {}, false},
      {"does not contain", TStringOperator::NotContains, {}, true},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Typed);
    // A false result does not mean that nothing was applied. With an unknown option such as Bold,
    // the recognized operator and Case sensitive are still taken over, so the checks after this
    // line run for invalid texts too.
    EXPECT_EQ(lRow.ApplyOperatorText(QString::fromUtf8(lCase.Typed)), lCase.Valid);
    ASSERT_TRUE(lRow.GetOperator());
    EXPECT_EQ(lRow.GetOperator()->ToString(), TStringOperatorHelper::GetCaption(lCase.Operator));
    EXPECT_EQ(lRow.GetOptions(), lCase.Options);
  }
  // With no options set the text is the bare caption, without empty parentheses.
  EXPECT_EQ(lRow.OperatorText(), TStringOperatorHelper::GetCaption(TStringOperator::NotContains));

  // Rows of other kinds offer no options: typed ones make the text invalid.
  TExpressionBuilderModel lModel;
  TExpressionBuilderRow* lName = lModel.Root()->Children().front().get();
  EXPECT_FALSE(lName->ApplyOperatorText(QStringLiteral("contains (Whole word)")));
  EXPECT_TRUE(lName->GetOptions().IsEmpty());
}

TEST(ExpressionBuilderModel, KindsOfShownConditionsStayOffered)
{
  TExpressionBuilderModel lModel;
  // Looks a kind up by its caption. The model is captured by reference, so every call reads the
  // kinds offered at that moment, before or after a tree was shown.
  const auto Offers = [&lModel](const QString& pDisplayName) {
    return std::any_of(
        lModel.ConditionTypes().begin(), lModel.ConditionTypes().end(),
        [&pDisplayName](const Ref<IExpressionType>& pType) { return pType->DisplayName() == pDisplayName; });
  };
  // The simple set has neither And/Or for conditions nor an owner kind.
  EXPECT_FALSE(Offers(ResStr("And")));
  const Ref<IExpression> lOwner = Parse(QStringLiteral("owner:root (size:>1 OR name:*.log)"));
  // The caption of the owner kind is taken from the kind that fits the parsed condition instead of
  // being written out, so the test follows a renamed kind.
  const Ref<IExpressionType> lOwnerType =
      TExpressionBuilderTypes::TypeForExpression(Supports<IMultiExpression>(lOwner)->GetSubExpressions().front().get());
  EXPECT_FALSE(Offers(lOwnerType->DisplayName()));
  // Taken before the tree is shown, because SetExpressionTree itself extends the offered kinds.
  const qsizetype lBefore = lModel.ConditionTypes().size();
  lModel.SetExpressionTree(lOwner);
  EXPECT_TRUE(Offers(lOwnerType->DisplayName()));
  // The size kind of the simple set creates another class than the parser's size condition,
  // so the condition brings a kind of its own as well; the name kind is offered already.
  EXPECT_EQ(lModel.ConditionTypes().size(), lBefore + 2);
  ExpectSameTree(lModel.ExpressionTree(), lOwner, QStringLiteral("owner"));
}

TEST(ExpressionBuilderModel, MovedRowsChangeTheOrderOfTheTree)
{
  TExpressionBuilderModel lModel;
  lModel.SetExpressionTree(Parse(QStringLiteral("name:a name:b name:c")));
  TExpressionBuilderRow* lRoot = lModel.Root();
  ASSERT_EQ(lRoot->Children().size(), 3u);
  // The rows are kept as plain pointers across the moves. This works because MoveChild reorders
  // the existing rows and does not create new ones, and it lets IndexOf follow a row to its new
  // place.
  TExpressionBuilderRow* lFirst = lRoot->Children()[0].get();
  TExpressionBuilderRow* lLast = lRoot->Children()[2].get();

  // The index is the place the row has after the move: a b c becomes b a c, with a at 1.
  lRoot->MoveChild(lFirst, 1);
  EXPECT_EQ(lRoot->IndexOf(lFirst), 1);
  ExpectSameTree(lModel.ExpressionTree(), Parse(QStringLiteral("name:b name:a name:c")), QStringLiteral("moved"));
  // Beyond either end the row stops at the end.
  lRoot->MoveChild(lLast, 5);
  EXPECT_EQ(lRoot->IndexOf(lLast), 2);
  // A negative index stops at the front in the same way, so b a c becomes c b a.
  lRoot->MoveChild(lLast, -1);
  EXPECT_EQ(lRoot->IndexOf(lLast), 0);
  ExpectSameTree(lModel.ExpressionTree(), Parse(QStringLiteral("name:c name:b name:a")), QStringLiteral("moved"));
  // A row of another group is not moved.
  TExpressionBuilderRow lOther;
  lRoot->MoveChild(&lOther, 0);
  // The foreign row is neither inserted nor does it push out another row: its index stays -1 and
  // the root keeps three children.
  EXPECT_EQ(lRoot->IndexOf(&lOther), -1);
  EXPECT_EQ(lRoot->Children().size(), 3u);
}
