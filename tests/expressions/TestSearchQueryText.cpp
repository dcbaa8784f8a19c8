// The search text of filter trees: each condition the language has words for is written so
// that the parser reads the same tree back (name lists, full-path regular expressions,
// bracketed groups); conditions without words are refused with the one message.
#include "core/base/Qiv.StringUtils.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "core/time/Qiv.DateTime.h"
#include "expressions/Qiv.Expressions.Numeric.h"
#include "expressions/Qiv.Expressions.h"
#include "expressions/Qiv.Search.Parser.h"
#include "expressions/Qiv.Search.QueryText.h"

#include <gtest/gtest.h>

namespace {

// The helper takes whole word before case sensitivity, while Create takes them the other way
// round, so the two flags cross over in the call. With just a value, the condition is a
// case-insensitive wildcard match on the name column.
Ref<IExpression> TextName(const char* pValue, TStringOperator pOperator = TStringOperator::Matches,
                          TViewType pColumn = vt_Name, bool pWholeWord = false, bool pCaseSensitive = false)
{
  return Make<TStringExpression>(TStringExpressionParameters::Create(QString::fromUtf8(pValue), pOperator, Own(pColumn),
                                                                     pCaseSensitive, pWholeWord, false));
}

Ref<IExpression> TextContent(const char* pValue, TStringOperator pOperator, TStringOperatorOptions pOptions = {})
{
  return Make<TFileContentExpression>(
      TStringExpressionParameters::CreateForFileContent(QString::fromUtf8(pValue), pOperator, pOptions, false));
}

// Negation is a flag of its own and leaves pOperator as given, which lets a test build a negated
// Smaller 5 that differs as a tree from the opposite comparison.
Ref<IExpression> TextSize(TOperator pOperator, int64_t pValue, bool pNegated = false)
{
  return Make<TNumericExpression>(Own(vt_Size), pOperator, pValue, pNegated);
}

// A date condition from pFrom to pTo (local times, as the parser makes them).
Ref<IExpression> TextDates(TDateTime pFrom, TDateTime pTo, TShellColumnId pColumn = Own(vt_LastChange))
{
  return Make<TTimespanExpression>(TTimespan::Create(pFrom, pTo), pColumn, false);
}

// TDateTime counts in days, so a second is 1/86400. A whole day ends at its start + 1.0 - cSecond,
// which for 2020-01-01 is 23:59:59, and the exclusive bound "<2020-01-01T08:00:00" stands for an
// end of 07:59:59.
constexpr TDateTime cSecond = 1.0 / 86400.0;

Ref<IExpression> TextAnd(const TExpressions& pItems)
{
  return TMultiExpression::Combine<TExpressionAnd>(pItems);
}

Ref<IExpression> TextOr(const TExpressions& pItems)
{
  return TMultiExpression::Combine<TExpressionOr>(pItems);
}

Ref<IExpression> TextParse(const QString& pText)
{
  return Make<TDSMExpressionParser>(TGrammarSettings::Default())->Parse(pText);
}

// An empty result means that no refusal took place. Just ENotSupportedException is caught; another
// exception leaves the helper and fails the test that called it.
QString Refusal(const Ref<IExpression>& pExpression)
{
  try {
    TSearchQueryText::FromExpression(pExpression);
  } catch (const ENotSupportedException& lError) {
    return lError.Message();
  }
  return {};
}

} // namespace

TEST(SearchQueryText, ConditionsAreWrittenAsTheParserReadsThem)
{
  using enum TStringOperator;
  struct TCase
  {
    Ref<IExpression> Expression;
    const char* Text;
  };
  // Operator, column and value decide the form together. A regular expression on vt_FullPath still
  // uses the word name, while a wildcard value there uses path; whole word turns into quotes. An
  // OR of two name patterns folds into one list with a semicolon, but an OR of a name and a size
  // needs the word OR and, inside an AND, brackets.
  const std::vector<TCase> lCases = {
      {TextName("*report*"), "name:*report*"},
      {TextName("*abc*", NotMatches), "name:!=*abc*"},
      {TextName("report", Matches, vt_Name, true), "name:\"report\""},
      {TextName("^a[0-9]", MatchesRegEx), "name:~^a[0-9]"},
      {TextName("a\\\\b", MatchesRegEx, vt_FullPath), "name:~a\\\\b"},
      {TextName("*a/b*", Matches, vt_FullPath), "path:*a/b*"},
      {Make<TParentFolderNameExpression>(QStringLiteral("*temp*"), Matches, true, false), "path:*temp*"},
      {TextName("root", Matches, vt_Owner), "owner:root"},
      {TextName("root", NotContains, vt_Owner), "owner:!=root"},
      {Make<TFileTypeGroupExpression>(QStringLiteral(".txt"), Equals, false), "filetype:.txt"},
      {TextContent("budget", Contains), "content:budget"},
      {TextContent("budget", Contains, TStringOperatorOptions{TStringOperatorOption::WholeWord}), "content:\"budget\""},
      {TextContent("[0-9]+", NotMatchesRegEx), "content:!~[0-9]+"},
      {Make<TAttributeExpression>(TAttributesHelper::FromLetters(QStringLiteral("RH")), true), "attribute:!=RH"},
      {TextSize(TOperator::Larger, 10 << 20), "size:>10485760"},
      {TextSize(TOperator::Equal, 100), "size:100"},
      {TextOr({TextName("*.tmp"), TextName("*a/b*", Matches, vt_DisplayPath)}), "name:*.tmp;*a/b*"},
      // Dates: year first whatever the locale, the time of day after "T"; each bound as the
      // parser widens it (a whole day to its last second, a minute to its end).
      {TextDates(EncodeDate(2021, 3, 4), MaxDateTime), "modified:>=2021-03-04"},
      {TextDates(EncodeDateTime(2021, 3, 4, 10, 30, 5, 0), MaxDateTime, Own(vt_CreationDate)),
       "created:>=2021-03-04T10:30:05"},
      {TextDates(MinDateTime, EncodeDate(2020, 1, 1) + 1.0 - cSecond, Own(vt_LastAccess)), "accessed:<=2020-01-01"},
      {TextDates(MinDateTime, EncodeDateTime(2020, 1, 1, 8, 0, 0, 0) - cSecond), "modified:<2020-01-01T08:00:00"},
      {TextDates(EncodeDate(2019, 12, 31), EncodeDate(2019, 12, 31) + 1.0 - cSecond, TShellColumns::Photo_DateTaken()),
       "datetaken:2019-12-31"},
      {TextDates(EncodeDate(2019, 2, 1), EncodeDate(2019, 2, 28) + 1.0 - cSecond), "modified:2019-02-01-2019-02-28"},
      {TextDates(EncodeDateTime(2019, 2, 1, 9, 15, 0, 0), EncodeDateTime(2019, 2, 1, 17, 45, 0, 0) + 60 * cSecond),
       "modified:2019-02-01T09:15:00-2019-02-01T17:45:00"},
      {TextAnd({TextName("*.log"), TextDates(EncodeDate(2021, 3, 4), MaxDateTime)}),
       "name:*.log modified:>=2021-03-04"},
      {TextAnd({TextOr({TextName("*a*"), TextSize(TOperator::Larger, 1)}), TextName("*c*")}),
       "(name:*a* OR size:>1) name:*c*"},
      {TextOr({TextName("*a*"), TextAnd({TextName("*b*"), TextName("*c*")})}), "name:*a* OR (name:*b* name:*c*)"},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Text);
    // Declared outside the macro because ASSERT_NO_THROW runs its statement in a block of its own.
    // A throw ends the whole test here, since an empty text would make the checks below
    // meaningless.
    QString lText;
    ASSERT_NO_THROW(lText = TSearchQueryText::FromExpression(lCase.Expression));
    EXPECT_EQ(lText, QString::fromUtf8(lCase.Text));
    // Both trees are normalized first, so the round trip asks for the same normal form and not for
    // the same raw nesting.
    EXPECT_TRUE(
        TSearchQueryText::Normalized(TextParse(lText))->IsEqualTo(TSearchQueryText::Normalized(lCase.Expression).get()))
        << lCase.Text;
  }
  // No condition and an AND without members both give an empty text instead of a refusal; an OR
  // without members is refused in the next test.
  EXPECT_EQ(TSearchQueryText::FromExpression(nullptr), QString());
  EXPECT_EQ(TSearchQueryText::FromExpression(Make<TExpressionAnd>()), QString());
}

TEST(SearchQueryText, ConditionsWithoutWordsAreRefused)
{
  using enum TStringOperator;
  // Used twice below, alone and as a member of an AND, to show that one inactive condition is
  // enough to refuse the whole tree.
  Ref<IExpression> lInactive = TextName("*a*");
  lInactive->SetActive(false);
  // Several rows are one step away from a condition that can be written: "*a*" with Matches has
  // words, but not once it is case sensitive or on vt_OfficeAuthor, and Contains is accepted for
  // content but not for a name.
  const std::vector<Ref<IExpression>> lCases = {
      Make<TTimespanExpression>(TTimespan::Unrestricted(), Own(vt_LastChange), false),
      // A relative span, a bound within a second, an end one minute past midnight (the
      // parser widens a midnight to the whole day), a date of a column without a word.
      Make<TTimespanExpression>(TTimespan::Create(0, 7, dvDays, true), Own(vt_LastChange), false),
      TextDates(EncodeDateTime(2021, 3, 4, 10, 30, 5, 250), MaxDateTime),
      TextDates(EncodeDate(2021, 3, 4), EncodeDateTime(2021, 3, 5, 0, 1, 0, 0)),
      TextDates(EncodeDate(2021, 3, 4), MaxDateTime, Own(vt_OfficeLastSaveDate)),
      TextContent("x", Contains, TStringOperatorOptions{TStringOperatorOption::CaseSensitive}),
      TextName("*a*", Matches, vt_Name, false, true),
      TextName("*two words*"),
      TextName("abc", Contains),
      TextName("*a*", Matches, vt_OfficeAuthor),
      Make<TNumericExpression>(Own(vt_Files), TOperator::Larger, 3, false),
      lInactive,
      // A negated condition would read back as its complement, not negated: another tree.
      TextSize(TOperator::Smaller, 5, true),
      TextAnd({TextName("*a*"), lInactive}),
      Make<TExpressionOr>(),
  };
  // The XML of the condition is added to a failure because the expected message is the same for
  // every row and would not tell them apart.
  for (const Ref<IExpression>& lCase : lCases)
    EXPECT_EQ(Refusal(lCase), TSearchQueryText::NotWritableMessage()) << lCase->ToXMLString().toStdString();
}
