// The search text of filter trees: each condition the language has words for is written so
// that the parser reads the same tree back (name lists, full-path regular expressions,
// bracketed groups); conditions without words are refused with the one message.
#include "core/base/Qiv.StringUtils.h"
#include "expressions/Qiv.Expressions.Numeric.h"
#include "expressions/Qiv.Expressions.h"
#include "expressions/Qiv.Search.Parser.h"
#include "expressions/Qiv.Search.QueryText.h"

#include <gtest/gtest.h>

namespace {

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

Ref<IExpression> TextSize(TOperator pOperator, int64_t pValue, bool pNegated = false)
{
  return Make<TNumericExpression>(Own(vt_Size), pOperator, pValue, pNegated);
}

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
      {TextAnd({TextOr({TextName("*a*"), TextSize(TOperator::Larger, 1)}), TextName("*c*")}),
       "(name:*a* OR size:>1) name:*c*"},
      {TextOr({TextName("*a*"), TextAnd({TextName("*b*"), TextName("*c*")})}), "name:*a* OR (name:*b* name:*c*)"},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Text);
    QString lText;
    ASSERT_NO_THROW(lText = TSearchQueryText::FromExpression(lCase.Expression));
    EXPECT_EQ(lText, QString::fromUtf8(lCase.Text));
    EXPECT_TRUE(
        TSearchQueryText::Normalized(TextParse(lText))->IsEqualTo(TSearchQueryText::Normalized(lCase.Expression).get()))
        << lCase.Text;
  }
  EXPECT_EQ(TSearchQueryText::FromExpression(nullptr), QString());
  EXPECT_EQ(TSearchQueryText::FromExpression(Make<TExpressionAnd>()), QString());
}

TEST(SearchQueryText, ConditionsWithoutWordsAreRefused)
{
  using enum TStringOperator;
  Ref<IExpression> lInactive = TextName("*a*");
  lInactive->SetActive(false);
  const std::vector<Ref<IExpression>> lCases = {
      Make<TTimespanExpression>(TTimespan::Unrestricted(), Own(vt_LastChange), false),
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
  for (const Ref<IExpression>& lCase : lCases)
    EXPECT_EQ(Refusal(lCase), TSearchQueryText::NotWritableMessage()) << lCase->ToXMLString().toStdString();
}
