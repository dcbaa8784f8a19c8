// Leaf conditions: the text operators with their preparation and whole-word rule, the
// pruning answers of path conditions, attribute and date conditions, and renderings.
#include "ExpressionTestSupport.h"
#include "core/time/Qiv.FileTime.h"
#include "tests/core/WildcardCases.h"

#include <gtest/gtest.h>

namespace {

// A row of OperatorTable. Column is used twice, for the condition and for the item's text, so both
// sides read the same column. Rows are filled by position, and Negated and WholeWord are
// neighbouring bools, so swapping them still compiles but tests something else.
struct TStringCase
{
  TViewType Column;
  const char* Value;
  TStringOperator Operator;
  bool Negated;
  bool WholeWord;
  const char* ItemText;
  TMatchResultValue Expected;
};

// The last argument of Create stays false in every row, so the table says nothing about conditions
// that set it.
Ref<TStringExpression> Condition(const TStringCase& pCase)
{
  return Make<TStringExpression>(TStringExpressionParameters::Create(
      QString::fromUtf8(pCase.Value), pCase.Operator, Own(pCase.Column), pCase.Negated, pCase.WholeWord, false));
}

// Sub-folder checks off unless a test asks for them.
class TCheckModeScope
{
public:
  // fSaved is initialised before the body runs, so it holds the mode from before the change.
  explicit TCheckModeScope(int pMode)
      : fSaved(GetSubFolderPathCheckMode())
  {
    SetSubFolderPathCheckMode(pMode);
  }
  // Runs on every normal way out of a test, an early return from a failed ASSERT included, so the
  // mode set for one test does not leak into the next.
  ~TCheckModeScope() { SetSubFolderPathCheckMode(fSaved); }

private:
  int fSaved;
};

using enum TStringOperator;

} // namespace

TEST(StringCondition, OperatorTable)
{
  // The scope object needs a name: an unnamed temporary would be destroyed at the end of its
  // statement, and the rows would run in the old mode.
  TCheckModeScope lMode(0);
  // In "concat cat" the hit at index 3 sits inside a word but the one at index 7 stands alone, so
  // a whole-word search must go on after a rejected hit. Space, dot and hyphen end a word in these
  // rows, while the plus in "cat+dog" does not. For "*.jp" with StartsWith the star is dropped and
  // no second dot is added, which leaves ".jp", a prefix of ".jpeg".
  const TStringCase cCases[] = {
      {vt_Name, "REPORT.txt", Equals, false, false, "report.TXT", M},
      {vt_Name, "report", Equals, false, false, "report.txt", N},
      {vt_Name, "rep", StartsWith, false, false, "Report.txt", M},
      {vt_Name, "*rep?", StartsWith, false, false, "report.txt", M}, // wildcards removed for own columns
      {vt_Name, "port", Contains, false, false, "report.txt", M},
      {vt_Name, "", Contains, false, false, "anything", M},
      {vt_Name, ".TXT", EndsWith, false, false, "report.txt", M},
      {vt_Name, "r*.t?t", Matches, false, false, "report.txt", M},
      {vt_Name, "r*.doc", Matches, false, false, "report.txt", N},
      {vt_Name, "^rep.*\\.txt$", MatchesRegEx, false, false, "REPORT.txt", M},
      {vt_Name, "report.txt", NotEquals, false, false, "report.txt", N},
      {vt_Name, "z", NotContains, false, false, "report.txt", M},
      {vt_Name, "r*.doc", NotMatches, false, false, "report.txt", M},
      // Negated flag plus a negative operator behaves as the positive operator.
      {vt_Name, "port", NotContains, true, false, "report.txt", M},
      {vt_Name, "port", Contains, true, false, "report.txt", N},
      // Extensions get their dot.
      {vt_Extension, "jpg", Equals, false, false, ".jpg", M},
      {vt_Extension, "*.jp", StartsWith, false, false, ".jpeg", M},
      {vt_Extension, "jpg", NotEquals, false, false, ".jpg", N},
      // Paths compare without one trailing delimiter; local paths exactly, Windows forms
      // with letter case ignored.
      {vt_FullPath, "/data/pics/", Equals, false, false, "/data/pics", M},
      {vt_FullPath, "/data/pics/", Equals, false, false, "/DATA/pics", N},
      {vt_FullPath, "/data/a\\b", Equals, false, false, "/data/a/b", N},
      {vt_FullPath, "C:\\Data\\", Equals, false, false, "c:\\data", M},
      // Whole words.
      {vt_Name, "cat", Contains, false, true, "my cat.jpg", M},
      {vt_Name, "cat", Contains, false, true, "cat", M},
      {vt_Name, "cat", Contains, false, true, "concat.txt", N},
      {vt_Name, "cat", Contains, false, true, "concat cat", M},
      {vt_Name, "cat", StartsWith, false, true, "category", N},
      {vt_Name, "cat", StartsWith, false, true, "cat-food", M},
      {vt_Name, "cat", Contains, false, true, "cat+dog", N},
      {vt_Name, "cat", EndsWith, false, true, "my.cat", M},
      // Masks: the whole-word expression is made of the escaped mask.
      {vt_Name, "*cat*", Matches, false, true, "my cat.jpg", M},
      {vt_Name, "cat", Matches, false, true, "concat", N},
      {vt_Name, "c?t", Matches, false, true, "cot", M},
      {vt_Name, "a+b", Matches, false, true, "a+b", M},
      {vt_Name, "*(1)*", Matches, false, true, "x (1).txt", M},
      {vt_Name, "*cat*", NotMatches, false, true, "my cat.jpg", N},
      {vt_Name, "cat", NotMatches, false, true, "concat", M},
  };
  for (const TStringCase& lCase : cCases) {
    // The constructor text serves as the item's name, as the wildcard table test relies on, so in
    // vt_Name rows SetText has to replace it with the row's own text.
    Ref<TTestItem> lItem = Make<TTestItem>(QStringLiteral("item"));
    lItem->SetText(lCase.Column, QString::fromUtf8(lCase.ItemText));
    // All rows share this line, so the value, operator and item text are printed to show which one
    // failed. EXPECT lets the remaining rows run.
    EXPECT_EQ(Condition(lCase)->Matches(lItem.get())->Value(), lCase.Expected)
        << lCase.Value << " " << EnumValueName(lCase.Operator).toStdString() << " " << lCase.ItemText;
  }
}

TEST(StringCondition, SubFolderPathsPrune)
{
  TCheckModeScope lMode(1);
  struct TCase
  {
    TViewType Column;
    const char* Value;
    TStringOperator Operator;
    const char* FolderPath;
    TMatchResultValue Expected;
  };
  // X is right only when nothing below the folder can match either. A path under "/other" can
  // never start with "/data/pics", so X; "/data" fails too, but its child "pics" may match, so N.
  // Negative operators work the other way round: everything below "/temp" still contains "temp",
  // so NotContains can give up there, whereas Contains on "/other" must keep looking because a
  // deeper name may hold the text.
  const TCase cCases[] = {
      {vt_FullPath, "/data/pics", StartsWith, "/other", X},
      {vt_FullPath, "/data/pics", StartsWith, "/data", N},
      {vt_FullPath, "/data/pics", NotStartsWith, "/data/pics/2020", X},
      {vt_FullPath, "temp", NotContains, "/temp", X},
      {vt_FullPath, "temp", Contains, "/other", N},
      {vt_Name, "temp", NotContains, "/temp", N}, // only path columns prune
  };
  for (const TCase& lCase : cCases) {
    Ref<TTestItem> lFolder = Make<TTestItem>(QStringLiteral("f"), true);
    lFolder->SetText(vt_FullPath, QString::fromUtf8(lCase.FolderPath));
    // The name gets the same text as the path, so the vt_Name row fails on the same "/temp" as the
    // vt_FullPath row and the two differ by column alone: N against X.
    lFolder->SetText(vt_Name, QString::fromUtf8(lCase.FolderPath));
    Ref<TStringExpression> lCondition = Make<TStringExpression>(TStringExpressionParameters::Create(
        QString::fromUtf8(lCase.Value), lCase.Operator, Own(lCase.Column), false, false, false));
    EXPECT_EQ(lCondition->Matches(lFolder.get())->Value(), lCase.Expected) << lCase.Value << " " << lCase.FolderPath;
    // This asks what the condition could ever answer, not what it answered for this folder. The
    // "/data" row expects N from Matches and still true here.
    EXPECT_EQ(lCondition->CanReturnNeverMatch(), lCase.Column == vt_FullPath);
  }
}

TEST(StringCondition, AnyParentFolderNegativeTestPrunesEvenWithoutChecks)
{
  TCheckModeScope lMode(0);
  Ref<TStringExpression> lCondition = Make<TStringExpression>(TStringExpressionParameters::Create(
      QStringLiteral("backup"), NotContains, PatternColumn(58), false, false, false));
  Ref<TTestItem> lItem = Make<TTestItem>(QStringLiteral("x"), true);
  // The text equals the searched value, so NotContains fails on this item, and for this column the
  // failure must come back as X and not as a plain N, although the mode is 0.
  lItem->SetText(PatternColumn(58), QStringLiteral("backup"));
  EXPECT_EQ(lCondition->Matches(lItem.get())->Value(), X);
  EXPECT_EQ(lCondition->GetCost(), 5);
}

TEST(StringCondition, NegateFlipsTheOperatorAndTheRenderingsFollowIt)
{
  // The third argument sets the Negated flag. Together with NotContains it makes a double
  // negative, so the effective operator is Contains and both renderings must show the positive
  // form.
  Ref<TStringExpression> lCondition = NameCondition(QStringLiteral("tmp"), NotContains, true);
  EXPECT_EQ(lCondition->EffectiveOperator(), Contains);
  EXPECT_EQ(lCondition->ToJSONFilter(),
            QStringLiteral("{ \"property\": \"Name\", \"operator\": \"Like\", \"value\": \"tmp\" }"));
  EXPECT_EQ(lCondition->ToSharePointQuery(), QStringLiteral("\"tmp\""));

  // Negate changes the object in place, so the checks above have to come first. The stored
  // operator goes from NotContains to Contains while the flag stays true, which turns the
  // effective meaning into "does not contain" and gives the query its NOT.
  EXPECT_TRUE(lCondition->Negate()); // answers the Negated flag, which stays as it was
  EXPECT_EQ(lCondition->GetOperator(), Contains);
  EXPECT_TRUE(lCondition->GetNegated());
  EXPECT_EQ(lCondition->ToSharePointQuery(), QStringLiteral("NOT (\"tmp\")"));
}

TEST(StringCondition, JsonOperatorNamesAndEscaping)
{
  struct TCase
  {
    TStringOperator Operator;
    bool WholeWord;
    const char* Json;
  };
  // WholeWord takes part in the choice of name: Contains is written as Like without it and as
  // Equal with it.
  const TCase cCases[] = {{Equals, false, "Equal"},          {Contains, false, "Like"},
                          {Contains, true, "Equal"},         {NotEquals, false, "NotLike"},
                          {NotContains, false, "NotEqual"},  {MatchesRegEx, false, "Match"},
                          {NotEndsWith, false, "NotEndWith"}};
  for (const TCase& lCase : cCases) {
    // The value is the four characters a, backslash, quote, b. Backslash and quote each get a
    // backslash of their own, so six characters are expected between the JSON quotes.
    Ref<TStringExpression> lCondition = Make<TStringExpression>(TStringExpressionParameters::Create(
        QStringLiteral("a\\\"b"), lCase.Operator, Own(vt_Name), false, lCase.WholeWord, false));
    EXPECT_EQ(lCondition->ToJSONFilter(), QStringLiteral("{ \"property\": \"Name\", \"operator\": \"") +
                                              QString::fromUtf8(lCase.Json) +
                                              QStringLiteral("\", \"value\": \"a\\\\\\\"b\" }"));
  }
}

TEST(StringCondition, KeywordQueryKeepsOnlyAPrefix)
{
  // The leading star and the dot are both dropped, so "*.tmp" becomes the plain word "tmp".
  EXPECT_EQ(NameCondition(QStringLiteral("*.tmp"), Matches)->ToSharePointQuery(), QStringLiteral("\"tmp\""));
  Ref<TStringExpression> lOwner = Make<TStringExpression>(
      TStringExpressionParameters::Create(QStringLiteral("ab*cd*"), Matches, Own(vt_Owner), false, false, false));
  // In "ab*cd*" all after the first star is cut and "ab*" remains. Only the end is compared, which
  // leaves the property name before the colon open.
  EXPECT_TRUE(lOwner->ToSharePointQuery().endsWith(QStringLiteral(":\"ab*\"")));
  EXPECT_TRUE(NameCondition(QStringLiteral("*"), Matches)->ToSharePointQuery().isEmpty());
}

TEST(AttributeCondition, SetAndNotSet)
{
  struct TCase
  {
    TAttributes Condition;
    bool Negated;
    int64_t ItemAttributes;
    TMatchResultValue Expected;
  };
  // All bits of the condition must be present: 0x21 holds 0x20, so the first row matches, but 0x20
  // lacks the lowest bit of 0x21, so the second does not. An item without attributes counts as
  // having none set, so the negated condition matches it.
  const TCase cCases[] = {
      {0x20, false, 0x21, M},    {0x21, false, 0x20, N},         {0x1000, true, 0x20, M},
      {0x1000, true, 0x1020, N}, {0x20, false, NoPlainValue, N}, {0x20, true, NoPlainValue, M},
  };
  for (const TCase& lCase : cCases) {
    Ref<TTestItem> lItem = Make<TTestItem>(QStringLiteral("x"));
    lItem->SetPlain(vt_Attributes, lCase.ItemAttributes);
    Ref<TAttributeExpression> lCondition = Make<TAttributeExpression>(lCase.Condition, lCase.Negated);
    EXPECT_EQ(lCondition->Matches(lItem.get())->Value(), lCase.Expected)
        << lCase.Condition << " " << lCase.ItemAttributes;
  }
  EXPECT_TRUE(Make<TAttributeExpression>(TAttributes(0), false)->IsEmpty());
  // The negation is carried by the value false in the query term, without a NOT around it.
  EXPECT_EQ(Make<TAttributeExpression>(TAttributes(0x10), true)->ToSharePointQuery(),
            QStringLiteral("(IsContainer=false)"));
  EXPECT_TRUE(Make<TAttributeExpression>(TAttributes(0x8000), false)->RequiresHardLinkTracking());
}

TEST(TimespanCondition, MatchesDatesInsideTheSpanAndNeverAMissingDate)
{
  TTimespan lLastWeek = TTimespan::Create(0, 7, dvDays, true);
  const int64_t lNow = static_cast<int64_t>(TQivFileTime::Now().Date);
  // Ten days are 864,000 seconds, three days outside the seven-day span, so the time the test
  // takes cannot change the result. The 64-bit first factor keeps the whole product from
  // overflowing an int.
  const int64_t lTenDaysAgo = lNow - int64_t(10) * 24 * 3600 * int64_t(TQivFileTime::TicksPerSecond);
  struct TCase
  {
    bool Negated;
    int64_t Date;
    TMatchResultValue Expected;
  };
  // A missing date answers N with and without Negated, unlike missing attributes, where the
  // negated condition matches. A change that simply inverts the result at the end would break the
  // last row.
  const TCase cCases[] = {{false, lNow, M}, {false, lTenDaysAgo, N},  {true, lTenDaysAgo, M},
                          {true, lNow, N},  {false, NoPlainValue, N}, {true, NoPlainValue, N}};
  for (const TCase& lCase : cCases) {
    Ref<TTestItem> lItem = Make<TTestItem>(QStringLiteral("x"));
    lItem->SetPlain(vt_CreationDate, lCase.Date);
    Ref<TTimespanExpression> lCondition = Make<TTimespanExpression>(lLastWeek, Own(vt_CreationDate), lCase.Negated);
    EXPECT_EQ(lCondition->Matches(lItem.get())->Value(), lCase.Expected) << lCase.Negated << " " << lCase.Date;
  }
  EXPECT_TRUE(Make<TTimespanExpression>(lLastWeek, Own(vt_CreationDate), false)->RequiresFolderTotals());
  // A span on a column that holds no date is refused with an exception. The statement covers both
  // construction and rendering, so either may throw.
  EXPECT_THROW(Make<TTimespanExpression>(lLastWeek, Own(vt_Name), true)->GetStringRepresentation(),
               EInvalidArgumentValue);
  EXPECT_TRUE(Make<TTimespanExpression>(lLastWeek, Own(vt_CreationDate), true)
                  ->GetStringRepresentation()
                  .startsWith(QStringLiteral("Not created: ")));
}

TEST(OperatorVocabulary, NegationsAndTexts)
{
  // Negate must pair the operators: applying it twice gives back the start, and each step flips
  // IsNegated. The loop relies on the ordinals running from 0 without gaps.
  for (int i = 0; i < StringOperatorCount; ++i) {
    const auto lOperator = static_cast<TStringOperator>(i);
    EXPECT_EQ(TStringOperatorHelper::Negate(TStringOperatorHelper::Negate(lOperator)), lOperator);
    EXPECT_NE(TStringOperatorHelper::IsNegated(lOperator),
              TStringOperatorHelper::IsNegated(TStringOperatorHelper::Negate(lOperator)));
  }
  // The opposite of Smaller has to include equality: for 5 and 5, Smaller is false, so its
  // negation must be true.
  EXPECT_EQ(TOperatorHelper::Negate(TOperator::Smaller), TOperator::LargerOrEqual);
  // Ordinal 12 must lie outside the enumeration. Adding an operator that takes this number would
  // make the check fail.
  EXPECT_THROW(TStringOperatorHelper::Negate(static_cast<TStringOperator>(12)), EUnknownEnumException);

  TStringOperator lOperator = Equals;
  // Starting from Equals shows that the call really wrote Contains, and that the caption is found
  // regardless of letter case. The failed lookup after it must leave the variable as it was.
  EXPECT_TRUE(TStringOperatorHelper::FromCaption(QStringLiteral("CONTAINS"), lOperator));
  EXPECT_EQ(lOperator, Contains);
  EXPECT_FALSE(TStringOperatorHelper::FromCaption(QStringLiteral("resembles"), lOperator));
  EXPECT_EQ(lOperator, Contains);
}

// The mask rules of the "Matches" operator, in the table of every matcher's rules.
TEST(StringCondition, MatchesAnswersItsColumnOfTheWildcardTable)
{
  // The table is shared with other matchers, so a changed row can affect their tests too. The
  // Condition field holds the answer meant for this one.
  for (const TWildcardCase& lCase : WildcardCases()) {
    Ref<TTestItem> lItem = Make<TTestItem>(lCase.TextString());
    const Ref<TStringExpression> lCondition = Make<TStringExpression>(
        TStringExpressionParameters::Create(lCase.MaskString(), Matches, Own(vt_Name), false, false, false));
    EXPECT_EQ(lCondition->Matches(lItem.get())->Value(), lCase.Condition ? M : N) << lCase.Text << " ~ " << lCase.Mask;
  }
}
