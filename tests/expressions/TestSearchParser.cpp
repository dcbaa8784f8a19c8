// The parser of the search box: the tree of each query of a table compared with a tree
// built from the conditions directly (IsEqualTo and the XML form), precedence and
// bracket groups, the date values in locales with ".", "/" and "-" as date separator,
// and the errors of texts the language cannot take (nesting, length, regular
// expressions, sizes beyond 64 bits, sizes and dates that do not read, a property
// without its value) with the position of the value.
#include "ExpressionTestSupport.h"
#include "classification/Qiv.FileTypeGroups.h"
#include "classification/Qiv.PatternMatchingEx.h"
#include "expressions/Qiv.Expressions.Numeric.h"
#include "expressions/Qiv.Search.Parser.h"
#include "expressions/Qiv.Search.Syntax.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

// Builds the condition directly, without the parser's additions. The caller has to write the
// asterisks the parser is expected to put around a plain word, so "report" is given here as
// "*report*".
Ref<IExpression> Name(const char* pValue, TStringOperator pOperator = TStringOperator::Matches,
                      TViewType pColumn = vt_Name, bool pWholeWord = false)
{
  return Make<TStringExpression>(TStringExpressionParameters::Create(QString::fromUtf8(pValue), pOperator, Own(pColumn),
                                                                     false, pWholeWord, false));
}

// The value is in bytes; units are already multiplied out by the caller.
Ref<IExpression> Size(TOperator pOperator, int64_t pValue)
{
  return Make<TNumericExpression>(Own(vt_Size), pOperator, pValue, false);
}

// Takes the text as the condition stores it, including the dot the parser adds to a bare
// extension.
Ref<IExpression> Group(const char* pValue, TStringOperator pOperator = TStringOperator::Equals)
{
  return Make<TFileTypeGroupExpression>(QString::fromUtf8(pValue), pOperator, false);
}

Ref<IExpression> And(const TExpressions& pItems)
{
  return TMultiExpression::Combine<TExpressionAnd>(pItems);
}

Ref<IExpression> Or(const TExpressions& pItems)
{
  return TMultiExpression::Combine<TExpressionOr>(pItems);
}

// Makes a new parser for each query, so no state passes from one case to the next. The file groups
// are supplied only on request, because captions such as "Software Development" can be recognised
// in free text only when the parser knows the groups.
Ref<IExpression> Parse(const QString& pQuery, bool pLanguageProcessing = false, bool pWithGroups = false)
{
  TGrammarSettings lSettings = TGrammarSettings::Default();
  lSettings.LanguageProcessing = pLanguageProcessing;
  if (pWithGroups)
    lSettings.AvailableFileGroups = Make<TStandardFileTypes>();
  return Make<TDSMExpressionParser>(lSettings)->Parse(pQuery);
}

// Checks the tree in two ways: IsEqualTo uses the conditions' own comparison, and the XML text
// shows in the failure message where the trees differ. Two null trees count as equal. The ASSERT
// leaves this helper only, so the calling test goes on with its next case.
void ExpectSameTree(const Ref<IExpression>& pActual, const Ref<IExpression>& pExpected)
{
  ASSERT_EQ(bool(pActual), bool(pExpected));
  if (!pExpected)
    return;
  EXPECT_TRUE(pActual->IsEqualTo(pExpected.get()));
  EXPECT_EQ(pActual->ToXMLString(), pExpected->ToXMLString());
}

// The message of the error of a parse, and the message of its reason.
std::pair<QString, QString> ParseError(const QString& pQuery)
{
  // A query that parses falls through to the empty pair at the end, so the comparison with "Failed
  // to parse: " fails in the caller. An exception of another type is not caught here and fails the
  // test by itself.
  try {
    Parse(pQuery);
  } catch (const EInvalidArgumentValue& lError) {
    QString lReason;
    try {
      // The inner exception has to be rethrown to reach its message. Rethrowing a null pointer is
      // undefined, so an error without an inner one leaves the reason empty.
      if (lError.InnerException())
        std::rethrow_exception(lError.InnerException());
    } catch (const std::exception& lInner) {
      lReason = ExceptionMessage(lInner);
    }
    return {lError.Message(), lReason};
  }
  return {};
}

// Changes the default locale for a scope. The destructor puts the old one back even when an ASSERT
// leaves the test early.
class TLocaleOverride
{
public:
  explicit TLocaleOverride(const QLocale& pLocale) { QLocale::setDefault(pLocale); }
  ~TLocaleOverride() { QLocale::setDefault(fBefore); }

private:
  // Has no initialiser on purpose: a default-constructed QLocale is a copy of the current default,
  // and members are constructed before the constructor body calls setDefault, so this holds the
  // locale from before the change.
  QLocale fBefore;
};

} // namespace

TEST(SearchParser, TreesOfQueries)
{
  using enum TStringOperator;
  // The expected tree is a function, so it is built when its case runs and an empty query can
  // simply return a null reference.
  struct TCase
  {
    const char* Query;
    std::function<Ref<IExpression>()> Expected;
  };
  const std::vector<TCase> lCases = {
      {"", [] { return Ref<IExpression>(); }},
      {"   ", [] { return Ref<IExpression>(); }},
      {"name:report", [] { return Name("*report*"); }},
      {"name:*.log", [] { return Name("*.log"); }},
      {"name:!=abc", [] { return Name("*abc*", NotMatches); }},
      {"name:\"report\"", [] { return Name("report", Matches, vt_Name, true); }},
      {"name:\"re*\"", [] { return Name("*re*", Matches, vt_Name, true); }},
      {"name:a\\b;c",
       [] {
         // A path separator in a part moves the condition to the display path, and the parts after
         // it follow: "c" has no separator of its own but comes after "a\b".
         return Or({Name("*a\\b*", Matches, vt_DisplayPath), Name("*c*", Matches, vt_DisplayPath)});
       }},
      {"name:c;a/b",
       [] {
         // The switch does not work backwards. Here "c" comes before the part with the separator
         // and keeps the name column.
         return Or({Name("*c*"), Name("*a/b*", Matches, vt_DisplayPath)});
       }},
      {"name:~^a[0-9]", [] { return Name("^a[0-9]", MatchesRegEx); }},
      {"name:~a\\\\b", [] { return Name("a\\\\b", MatchesRegEx, vt_FullPath); }},
      {"name:~(a, b)", [] { return Name("(a, b)", MatchesRegEx); }},
      {"path:temp", [] { return Make<TParentFolderNameExpression>(QStringLiteral("*temp*"), Matches, true, false); }},
      {"path:program files",
       [] { return Make<TParentFolderNameExpression>(QStringLiteral("*program files*"), Matches, true, false); }},
      {"path:a/b", [] { return Name("*a/b*", Matches, vt_FullPath); }},
      {"ext:txt;.doc",
       [] {
         // Both spellings end in the same form: "txt" gets a dot and ".doc" keeps the one it has.
         return Or({Group(".txt"), Group(".doc")});
       }},
      {"ext:!=*.tmp", [] { return Group("*.tmp", NotEquals); }},
      {"ext:office", [] { return Group("office"); }},
      {"filetype:Software Development", [] { return Group("Software Development"); }},
      {"filetype:\"Software Development\";Office",
       [] {
         // The quotes keep the two words together and are dropped from the value; the semicolon
         // then separates the alternatives.
         return Or({Group("Software Development"), Group("Office")});
       }},
      {"filetype:!=Office", [] { return Group("Office", NotEquals); }},
      {"content:budget",
       [] {
         // Content is searched with Contains and the bare word, so no asterisks are added as they
         // are for names.
         return Make<TFileContentExpression>(
             TStringExpressionParameters::CreateForFileContent(QStringLiteral("budget"), Contains, {}, false));
       }},
      {"content:\"budget\"",
       [] {
         // Quotes around content ask for a whole word; they turn into an option and do not stay in
         // the value.
         return Make<TFileContentExpression>(TStringExpressionParameters::CreateForFileContent(
             QStringLiteral("budget"), Contains, TStringOperatorOptions{TStringOperatorOption::WholeWord}, false));
       }},
      {"content:~\"a\"",
       [] {
         // After "~" the value is a regular expression, so the same quotes are now characters of
         // the pattern and no whole-word option is set.
         return Make<TFileContentExpression>(
             TStringExpressionParameters::CreateForFileContent(QStringLiteral("\"a\""), MatchesRegEx, {}, false));
       }},
      {"attribute:R H",
       [] { return Make<TAttributeExpression>(TAttributesHelper::FromLetters(QStringLiteral("RH")), false); }},
      {"attribute:!=RH",
       [] { return Make<TAttributeExpression>(TAttributesHelper::FromLetters(QStringLiteral("RH")), true); }},
      {"attribute:Ä", [] { return Make<TAttributeExpression>(AttributesUnknown, false); }},
      {"size:>10MB", [] { return Size(TOperator::Larger, 10 * 1024 * 1024); }},
      {"size:100", [] { return Size(TOperator::Equal, 100); }},
      {"size:>=1 KB", [] { return Size(TOperator::LargerOrEqual, 1024); }},
      {"size:1-2",
       [] {
         // A range without units counts in megabytes, here 1048576 to 2097152 bytes with both ends
         // included, whereas the single "size:100" above means 100 bytes.
         return And({Size(TOperator::LargerOrEqual, 1 << 20), Size(TOperator::SmallerOrEqual, 2 << 20)});
       }},
      {"owner:root", [] { return Name("root", Matches, vt_Owner); }},
      {"owner:!=root", [] { return Name("root", NotContains, vt_Owner); }},
      {"creator:ann",
       [] {
         // One property can test two columns: the author stored in the document or the owner of
         // the file, joined by Or.
         return Or({Name("ann", Matches, vt_OfficeAuthor), Name("ann", Matches, vt_Owner)});
       }},
      {"name:*.log size:>10MB OR ext:tmp",
       [] {
         // The blank between the first two conditions is an And and binds before the OR. "*.log"
         // already has a wildcard, so no asterisks are added around it.
         return Or({And({Name("*.log"), Size(TOperator::Larger, 10 << 20)}), Group(".tmp")});
       }},
      {"a b",
       [] {
         return And({Name("*a*"), Name("*b*")});
       }},
      {"a,b",
       [] {
         return Or({Name("*a*"), Name("*b*")});
       }},
      {"a OR b AND c",
       [] {
         // And binds tighter than Or on either side: "b AND c" is grouped first although the OR is
         // read first, and the next case shows the mirror image.
         return Or({Name("*a*"), And({Name("*b*"), Name("*c*")})});
       }},
      {"a AND b OR c",
       [] {
         return Or({And({Name("*a*"), Name("*b*")}), Name("*c*")});
       }},
      {"a OR b OR c",
       [] {
         // Conditions joined by the same conjunction nest to the right and are not flattened into
         // one list of three. The shape matters because the comparison looks at the tree, not at
         // its meaning.
         return Or({Name("*a*"), Or({Name("*b*"), Name("*c*")})});
       }},
      {"(a OR b) c",
       [] {
         // Brackets override the precedence. Without them the blank would bind "b" to "c" and give
         // a OR (b AND c).
         return And({Or({Name("*a*"), Name("*b*")}), Name("*c*")});
       }},
      {"a OR (b c)",
       [] {
         return Or({Name("*a*"), And({Name("*b*"), Name("*c*")})});
       }},
      {"a AND (b) OR c",
       [] {
         // A bracket around a single condition leaves no trace: the And with "a" is still complete
         // before the OR is applied.
         return Or({And({Name("*a*"), Name("*b*")}), Name("*c*")});
       }},
      {"((a))", [] { return Name("*a*"); }},
      {"name:", [] { return Ref<IExpression>(); }},
      {"a AND ext:;", [] { return And({Name("*a*")}); }},
      {"ANDROID", [] { return Name("*ROID*"); }},
      {"a\tb", [] { return Name("*a\tb*"); }},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Query);
    // Builds the expected tree only now, under the same locale as the parse beside it.
    ExpectSameTree(Parse(QString::fromUtf8(lCase.Query)), lCase.Expected());
  }
}

TEST(SearchParser, LanguageProcessingAddsGuesses)
{
  // With language processing on, a free text keeps its name condition and gets each further
  // reading as an alternative beside it: ".txt" may also be a file type.
  ExpectSameTree(Parse(QStringLiteral(".txt"), true), Or({Name("*.txt*"), Group(".txt")}));
  ExpectSameTree(Parse(QStringLiteral("10MB"), true), Or({Name("*10MB*"), Size(TOperator::Equal, 10 << 20)}));
  // Quotes mark the text as literal, so it gets a name condition and no guess.
  ExpectSameTree(Parse(QStringLiteral("\"x\""), true), Name("x", TStringOperator::Matches, vt_Name, true));
  ExpectSameTree(Parse(QStringLiteral("report"), true), Name("*report*"));
  // A group caption of two words: the second word joins the name conditions, the caption
  // becomes a group condition beside them.
  ExpectSameTree(Parse(QStringLiteral("Software Development"), true, true),
                 Or({And({Name("*Software*"), Name("*Development*")}), Group("Software Development")}));
  // One word of a two-word caption is not enough to suggest the group, even though the groups are
  // available.
  ExpectSameTree(Parse(QStringLiteral("Software"), true, true), Name("*Software*"));
  {
    const QLocale lBefore;
    // The text must be read as day, month, year with dots, which depends on the default locale at
    // the time of the parse.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // A TDateTime counts in days, so 1/86400 is one second. A date without a time covers the span
    // from 00:00:00 to 23:59:59, written as lDay + 1 - 1/86400.
    const TDateTime lDay = EncodeDate(2024, 5, 6);
    ExpectSameTree(
        Parse(QStringLiteral("06.05.2024"), true),
        Or({Name("*06.05.2024*"), Make<TTimespanExpression>(TTimespan::Create(lDay, lDay + 1.0 - 1.0 / 86400.0),
                                                            Own(vt_LastChange), false)}));
    // ExpectSameTree returns normally even when its ASSERT fails, so the locale is put back in
    // that case too.
    QLocale::setDefault(lBefore);
  }
}

TEST(SearchParser, DatesFollowTheLocale)
{
  // From and To are the bounds of the expected span. An open side is MinDateTime or MaxDateTime,
  // so one expression type serves comparisons, single days and ranges.
  struct TCase
  {
    QLocale Locale;
    const char* Query;
    TDateTime From;
    TDateTime To;
  };
  const TDateTime lDay = EncodeDate(2024, 5, 6);
  // The end of 6 May 2024 at 23:59:59. It closes "<=" and also opens ">", since the comparison is
  // about whole days and not about midnight.
  const TDateTime lLastSecond = lDay + 1.0 - 1.0 / 86400.0;
  const TDateTime lNextLastSecond = EncodeDate(2024, 5, 7) + 1.0 - 1.0 / 86400.0;
  // For one day D, "<=" ends at D's last second, "<" ends one second before D begins, ">" starts
  // at D's last second and ">=" at its first. The Dutch rows are the hard ones: the hyphen
  // separates both the date parts and the range, so "06-05-2024-07-05-2024" has to be divided
  // after its third part. In the row with 12:30 the time is half a day plus 1/48, which is 30
  // minutes.
  const std::vector<TCase> lCases = {
      {QLocale(QLocale::German, QLocale::Germany), "modified:<=06.05.2024", MinDateTime, lLastSecond},
      {QLocale(QLocale::German, QLocale::Germany), "modified:>06.05.2024", lLastSecond, MaxDateTime},
      {QLocale(QLocale::German, QLocale::Germany), "modified:06.05.2024-07.05.2024", lDay, lNextLastSecond},
      {QLocale(QLocale::English, QLocale::UnitedStates), "modified:<=5/6/2024", MinDateTime, lLastSecond},
      {QLocale(QLocale::English, QLocale::UnitedStates), "modified:5/6/2024 - 5/7/2024", lDay, lNextLastSecond},
      {QLocale(QLocale::Dutch, QLocale::Netherlands), "modified:06-05-2024", lDay, lLastSecond},
      {QLocale(QLocale::Dutch, QLocale::Netherlands), "modified:06-05-2024-07-05-2024", lDay, lNextLastSecond},
      {QLocale(QLocale::Dutch, QLocale::Netherlands), "modified:>=06-05-2024", lDay, MaxDateTime},
      // Year first is read in every locale, and means the date it names.
      {QLocale(QLocale::English, QLocale::UnitedStates), "modified:<2024-05-06", MinDateTime, lDay - 1.0 / 86400.0},
      {QLocale(QLocale::English, QLocale::UnitedStates), "modified:>=2024-05-06 12:30", lDay + 0.5 + 1.0 / 48.0,
       MaxDateTime},
      {QLocale(QLocale::German, QLocale::Germany), "modified:2024-05-06", lDay, lLastSecond},
      {QLocale(QLocale::German, QLocale::Germany), "modified:2024-05-06-2024-05-07", lDay, lNextLastSecond},
      {QLocale(QLocale::German, QLocale::Germany), "modified:<=2024-05-06", MinDateTime, lLastSecond},
      {QLocale(QLocale::Dutch, QLocale::Netherlands), "modified:2024-05-06", lDay, lLastSecond},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Query);
    // Must stand before the call to Parse, which reads dates by the default locale. It is undone
    // at the end of each round.
    TLocaleOverride lLocale(lCase.Locale);
    ExpectSameTree(Parse(QString::fromUtf8(lCase.Query)),
                   Make<TTimespanExpression>(TTimespan::Create(lCase.From, lCase.To), Own(vt_LastChange), false));
  }
}

TEST(SearchParser, TextsTheLanguageCannotTakeFailWithAReason)
{
  // The query is a QString here because some rows are built from thousands of repeated characters.
  struct TCase
  {
    QString Query;
    const char* Reason; // part of the reason
  };
  // The three sizes overflow at different steps. 99999999999999 fits 64 bits but not after
  // multiplication by the factor for TB; in "1-99999999999999999" the missing unit means
  // megabytes, which takes about 1e17 times 1048576 over the limit; the twenty digits of the last
  // row do not fit even as bytes. 65 brackets are the first depth refused, and 10000 must end in
  // the same error instead of exhausting the stack.
  const std::vector<TCase> lCases = {
      {QStringLiteral("a AND b AND ext:;"), "null"},
      {QString(10000, QLatin1Char('(')) + QStringLiteral("a") + QString(10000, QLatin1Char(')')), "nested"},
      {QString(65, QLatin1Char('(')) + QStringLiteral("a") + QString(65, QLatin1Char(')')), "nested"},
      {QString(TExpressionParser::cMaxQueryLength + 1, QLatin1Char('a')), "characters"},
      {QStringLiteral("name:~("), "offset"},
      {QStringLiteral("path:~a[b"), "offset"},
      {QStringLiteral("content:~x(?"), "offset"},
      {QStringLiteral("size:>99999999999999TB"), "number"},
      {QStringLiteral("size:1-99999999999999999"), "number"},
      {QStringLiteral("size:>99999999999999999999"), "number"},
  };
  for (const TCase& lCase : lCases) {
    // Cut to 40 characters, as some of these queries are thousands of characters long.
    SCOPED_TRACE(lCase.Query.left(40).toStdString());
    const auto [lMessage, lReason] = ParseError(lCase.Query);
    // The outer message repeats the complete query however long it is; the cause is in the inner
    // exception alone.
    EXPECT_EQ(lMessage, QStringLiteral("Failed to parse: ") + lCase.Query);
    EXPECT_TRUE(lReason.contains(QString::fromUtf8(lCase.Reason), Qt::CaseInsensitive)) << lReason.toStdString();
  }
  // 64 levels are still taken.
  ExpectSameTree(Parse(QString(64, QLatin1Char('(')) + QStringLiteral("a") + QString(64, QLatin1Char(')'))),
                 Name("*a*"));
}

// A value its property cannot read fails the parse with the value's 1-based position in
// the whole query, where it once became a bound that selects nothing (or, negated,
// everything), or cut the query short.
TEST(SearchParser, AValueThatDoesNotReadFailsAtItsPosition)
{
  // The position belongs to the value and not to its property: in "size:!=abc" the property takes
  // 1 to 5 and the operator 6 and 7, so the value begins at 8.
  struct TCase
  {
    const char* Query;
    int Position;
    const char* Reason; // part of the reason
  };
  // For a range the position is the start of the whole value: "size:1-abc" reports 6, where the
  // "1" stands, while the text names "abc" as the part that fails. In "name:a (b OR size:>1QB)"
  // the bracket, the blanks and the earlier conditions are counted as well, which leads to 20.
  const std::vector<TCase> lCases = {
      {"size:!=abc", 8, "\"abc\" is no size"},
      {"size:>10XB", 7, "\"10XB\" is no size"},
      {"size:>big", 7, "is no size"},
      {"size:<big", 7, "is no size"},
      {"size:1-abc", 6, "\"abc\" is no size"},
      {"allocated:>=lots", 13, "is no size"},
      {"created:>zzz", 10, "\"zzz\" is no date"},
      {"modified:2024-13-45", 10, "\"2024-13-45\" is no date"},
      {"modified:<2021-02-30", 11, "is no date"},
      {"modified:abc-def", 10, "is no date"},
      {"accessed:yesterday", 10, "is no date"},
      {"modified:!=2021-01-01", 12, "\"!=\""},
      {"name:ANDROID.txt", 6, "\"name:\" has no value: \"AND\" is a conjunction"},
      {"ext:txt OR name:ORDERS.csv", 17, "\"OR\" is a conjunction"},
      {"name:a (b OR size:>1QB)", 20, "\"1QB\" is no size"},
      {"name:~(", 7, "offset"},
      // A quote left open: its place, not conditions made of its words.
      {"\"a b", 1, "quote"},
      {"ext:txt name:\"annual report", 14, "quote"},
      {"name:\"a\" OR \"", 13, "quote"},
  };
  // Fixes the locale for the whole test, so that what counts as a date does not depend on the
  // machine.
  TLocaleOverride lLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Query);
    const QString lQuery = QString::fromUtf8(lCase.Query);
    const auto [lMessage, lReason] = ParseError(lQuery);
    EXPECT_EQ(lMessage, QStringLiteral("Failed to parse: ") + lQuery);
    // The reason has to begin with the position, so a position mentioned later in the text would
    // not satisfy the check.
    EXPECT_TRUE(lReason.startsWith(QStringLiteral("Position %1: ").arg(lCase.Position))) << lReason.toStdString();
    EXPECT_TRUE(lReason.contains(QString::fromUtf8(lCase.Reason))) << lReason.toStdString();
  }
  // What reads stays as it was: a bare number in bytes, a quoted name that begins with
  // AND, a raw file time after "!=".
  ExpectSameTree(Parse(QStringLiteral("size:!=100")), Size(TOperator::NotEqual, 100));
  // The counterpart to "name:ANDROID.txt" in the table: inside quotes the leading AND is not split
  // off as a conjunction.
  ExpectSameTree(Parse(QStringLiteral("name:\"ANDROID.txt\"")),
                 Name("ANDROID.txt", TStringOperator::Matches, vt_Name, true));
  // Only the fact that a condition comes back is checked here, not its bounds.
  EXPECT_TRUE(Parse(QStringLiteral("modified:!=132000000000000000")));
  ExpectSameTree(Parse(QStringLiteral("name:\"a b\"")), Name("a b", TStringOperator::Matches, vt_Name, true));
}

// Brackets that do not pair, empty groups and conjunctions without a condition on one
// side fail the parse at their place, where they once gave no condition at all or
// dropped the conjunction.
TEST(SearchParser, AMalformedQueryFailsAtItsPosition)
{
  // Reason is the complete text this time and is compared for equality, not searched for as in the
  // tests above.
  struct TCase
  {
    const char* Query;
    int Position;
    const char* Reason;
  };
  const char* const cNotClosed = "the bracket that opens here is not closed";
  const char* const cClosesNothing = "the bracket here closes no open bracket";
  const char* const cEmpty = "the brackets that open here hold no condition";
  // With several faults one place is reported. In "((a) (b" both the first and the last bracket
  // stay open, and the inner one at 6 is named. In "(a) OR (())" the empty pair is the inner one
  // at 9. For "a OR OR b" the first OR is blamed, since what follows it is no condition. Leading
  // blanks count, so the AND of "  AND b" is at 3. A lone "AND" lacks both sides, and the missing
  // left one is reported.
  const std::vector<TCase> lCases = {
      {"(a", 1, cNotClosed},
      {"a (b", 3, cNotClosed},
      {"(a (b)", 1, cNotClosed},
      {"((a) (b", 6, cNotClosed},
      {"a)", 2, cClosesNothing},
      {")", 1, cClosesNothing},
      {"(a)) b", 4, cClosesNothing},
      {")a(", 1, cClosesNothing},
      {"()", 1, cEmpty},
      {"a ( )", 3, cEmpty},
      {"(a) OR (())", 9, cEmpty},
      {"a AND", 3, "\"AND\" has no condition after it"},
      {"a OR", 3, "\"OR\" has no condition after it"},
      {"a,", 2, "\",\" has no condition after it"},
      {"OR b", 1, "\"OR\" has no condition before it"},
      {"AND", 1, "\"AND\" has no condition before it"},
      {"  AND b", 3, "\"AND\" has no condition before it"},
      {"a OR OR b", 3, "\"OR\" has no condition after it"},
      {"a AND OR b", 3, "\"AND\" has no condition after it"},
      {"(OR a)", 2, "\"OR\" has no condition before it"},
      {"(a AND) b", 4, "\"AND\" has no condition after it"},
      {"ext:txt (name:a OR)", 17, "\"OR\" has no condition after it"},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Query);
    const QString lQuery = QString::fromUtf8(lCase.Query);
    const auto [lMessage, lReason] = ParseError(lQuery);
    EXPECT_EQ(lMessage, QStringLiteral("Failed to parse: ") + lQuery);
    // The position is put in before the text, and the reasons hold no percent sign that a later
    // arg call could take for a placeholder.
    EXPECT_EQ(lReason, QStringLiteral("Position %1: %2").arg(lCase.Position).arg(QString::fromUtf8(lCase.Reason)));
  }
  // Brackets and conjunctions inside quotes and regular expressions are characters of the
  // value; what pairs keeps its meaning.
  ExpectSameTree(Parse(QStringLiteral("name:\"(a\"")), Name("(a", TStringOperator::Matches, vt_Name, true));
  ExpectSameTree(Parse(QStringLiteral("name:\"a OR\"")), Name("a OR", TStringOperator::Matches, vt_Name, true));
  // The bracket check must not look into a regular expression, where brackets and the bar belong
  // to the pattern.
  ExpectSameTree(Parse(QStringLiteral("name:~(a|b)")), Name("(a|b)", TStringOperator::MatchesRegEx));
  ExpectSameTree(Parse(QStringLiteral("(a) OR (b)")), Or({Name("*a*"), Name("*b*")}));
  // A blank at the end is no conjunction, so unlike "a AND" it does not ask for a second
  // condition.
  ExpectSameTree(Parse(QStringLiteral("a ")), Name("*a*"));
}

TEST(SearchParser, CatastrophicRegularExpressionEndsInItsLimit)
{
  // Static because the handler below captures nothing and could not reach a local variable. A
  // static keeps its value when the test runs again in the same process, hence the reset. The
  // atomic type keeps the count right if the handler is called on another thread.
  static std::atomic<int> sReports{0};
  sReports = 0;
  const TRegExLimitHandler lBefore = SetRegExLimitHandler([](const QString&) { ++sReports; });
  // The nested quantifiers let a backtracking matcher divide a run of a's in many ways. With 39 of
  // them followed by a "b" that defeats the "$", there are about 2 to the power of 38 divisions to
  // try, so the match ends in reasonable time only through the limit.
  const Ref<IExpression> lCondition = Parse(QStringLiteral("name:~(a+)+$"));
  ASSERT_TRUE(lCondition);
  const Ref<TTestItem> lItem = Make<TTestItem>(QString(39, QLatin1Char('a')) + QStringLiteral("b"));
  // Reaching the limit counts as no match and is not thrown at the caller. The item is tested
  // twice so that the count below can show that the same condition reports the limit once and not
  // on each match.
  EXPECT_EQ(lCondition->Matches(lItem.get())->Value(), TMatchResultValue::NoMatch);
  EXPECT_EQ(lCondition->Matches(lItem.get())->Value(), TMatchResultValue::NoMatch);
  EXPECT_EQ(sReports.load(), 1);
  // A harmless text still matches.
  const Ref<TTestItem> lPlain = Make<TTestItem>(QStringLiteral("aaa"));
  // Hitting the limit does not disable the condition; the same object must still answer correctly
  // for other items.
  EXPECT_EQ(lCondition->Matches(lPlain.get())->Value(), TMatchResultValue::Match);
  // The handler is global, so the earlier one is put back for the tests that follow.
  SetRegExLimitHandler(lBefore);
}
