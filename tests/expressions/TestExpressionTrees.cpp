// Expression trees filtering a small local tree: which items match and which folders are
// not entered (NeverMatch), for text conditions on names and full paths and their
// compounds; then the texts a condition renders for values with quotes and control
// characters.
#include "ExpressionTestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using enum TStringOperator;

namespace {

// The flags after the column are negate, whole word and case sensitive, in that order; the last
// two stay off here. Testing the full path is what lets a folder be ruled out together with its
// contents, since the path of each entry below begins with the folder's own path.
Ref<IExpression> PathCondition(const QString& pValue, TStringOperator pOperator, bool pNegate = false)
{
  return Make<TStringExpression>(
      TStringExpressionParameters::Create(pValue, pOperator, Own(vt_FullPath), pNegate, false, false));
}

Ref<IExpression> Name(const QString& pValue, TStringOperator pOperator, bool pNegate = false)
{
  return NameCondition(pValue, pOperator, pNegate);
}

// One row of the filter table. Both lists are compared as ordered vectors, so they must be written
// in the order in which the walk reports them. A folder that is neither matched nor pruned, such
// as /data in the "/data/old" prefix row, appears in neither list and is still entered.
struct TTreeCase
{
  const char* Description;
  Ref<IExpression> Expression;
  std::vector<std::string> Matched; // UTF-8
  // Folders that were not entered. A pruned folder stands for its whole subtree: with "/other"
  // listed here, "/other/x.txt" can be in neither list.
  std::vector<std::string> Pruned;
};

// Keeps the order of the list, which the comparison depends on. std::string is used because gtest
// prints it as readable text when two lists differ.
std::vector<std::string> Utf8(const QStringList& pTexts)
{
  std::vector<std::string> lResult;
  for (const QString& lText : pTexts)
    lResult.push_back(lText.toStdString());
  return lResult;
}

// Optimize works in place, and the same object is returned under its base interface, so the call
// can stand inside a table row. The caller must not expect an untouched copy to remain.
Ref<IExpression> Optimized(const Ref<IMultiExpression>& pExpression)
{
  pExpression->Optimize(true);
  return pExpression;
}

// Builds the name from code points because U+EF80 and U+EFFF are in Unicode's private use area and
// have no visible form in source text. The fixture tree must hold an entry of exactly this name
// under /data, or the rows that list it fail.
QString PrivateUseName()
{
  return QString(QChar(0xEF80)) + QChar(0xEFFF) + QStringLiteral(".bin");
}

} // namespace

TEST(ExpressionTree, FiltersTheFixtureTreeAndPrunesWhereNothingBelowCanMatch)
{
  // The Pruned lists below are written for mode 1. The assertion ends the test at once under
  // another mode, instead of letting row after row fail for a reason unrelated to its expression.
  ASSERT_EQ(GetSubFolderPathCheckMode(), 1);
  const std::string lPrivate = (QStringLiteral("/data/") + PrivateUseName()).toStdString();
  const TTreeCase cCases[] = {
      {"names ignore letter case",
       Name(QStringLiteral("*.txt"), Matches),
       {"/data/old/x.txt", "/data/old/sub/z.txt", "/data/new/Report.TXT", "/data/a\\b/c.txt", "/data/a/b.txt",
        "/other/x.txt", "/other/Backup/y.txt"},
       {}},
      {"a folder name in other letter case", Name(QStringLiteral("BACKUP"), Equals), {"/other/Backup"}, {}},
      {"a path prefix prunes the folders it cannot lie below",
       PathCondition(QStringLiteral("/data/old"), StartsWith),
       {"/data/old", "/data/old/x.txt", "/data/old/report.doc", "/data/old/sub", "/data/old/sub/z.txt"},
       {"/data/new", "/data/a\\b", "/data/a", "/other"}},
      {"a \"\\\" in a local name is no delimiter: /data/a is pruned",
       PathCondition(QStringLiteral("/data/a\\b"), StartsWith),
       {"/data/a\\b", "/data/a\\b/c.txt"},
       {"/data/old", "/data/new", "/data/a", "/other"}},
      {"a full-path mask prunes where it cannot be reached",
       PathCondition(QStringLiteral("/data/old/*"), Matches),
       {"/data/old/x.txt", "/data/old/report.doc", "/data/old/sub", "/data/old/sub/z.txt"},
       {"/data/new", "/data/a\\b", "/data/a", "/other"}},
      {"a negated NotMatches acts as Matches and keeps /data",
       PathCondition(QStringLiteral("/data/old/*"), NotMatches, true),
       {"/data/old/x.txt", "/data/old/report.doc", "/data/old/sub", "/data/old/sub/z.txt"},
       {"/data/new", "/data/a\\b", "/data/a", "/other"}},
      {"NotMatches with a trailing star prunes the folders it rejects",
       PathCondition(QStringLiteral("/data/old/*"), NotMatches),
       {"/data", "/data/old", "/data/new", "/data/new/Report.TXT", "/data/a\\b", "/data/a\\b/c.txt", "/data/a",
        "/data/a/b.txt", lPrivate, "/other", "/other/x.txt", "/other/Backup", "/other/Backup/y.txt"},
       {"/data/old/sub"}},
      {"a negated Matches without a trailing star never prunes",
       PathCondition(QStringLiteral("/data/*.txt"), Matches, true),
       {"/data", "/data/old", "/data/old/report.doc", "/data/old/sub", "/data/new", "/data/a\\b", "/data/a", lPrivate,
        "/other", "/other/x.txt", "/other/Backup", "/other/Backup/y.txt"},
       {}},
      {"NotContains prunes the folders that contain the text",
       PathCondition(QStringLiteral("old"), NotContains),
       {"/data", "/data/new", "/data/new/Report.TXT", "/data/a\\b", "/data/a\\b/c.txt", "/data/a", "/data/a/b.txt",
        lPrivate, "/other", "/other/x.txt", "/other/Backup", "/other/Backup/y.txt"},
       {"/data/old"}},
      {"a regular expression on the path with an escaped backslash",
       PathCondition(QStringLiteral("^/data/a\\\\b/.*\\.TXT$"), MatchesRegEx),
       {"/data/a\\b/c.txt"},
       {}},
      {"private-use names from the file-name codec",
       Name(QString(QChar(0xEF80)) + QStringLiteral("*.BIN"), Matches),
       {lPrivate},
       {}},
      {"private-use characters in a regular expression",
       Name(QStringLiteral("^\\x{EF80}\\x{EFFF}\\."), MatchesRegEx),
       {lPrivate},
       {}},
      {"And: a name test first stops the walk before the pruning path test",
       TMultiExpression::Combine<TExpressionAnd>(
           {Name(QStringLiteral(".txt"), EndsWith), PathCondition(QStringLiteral("/data/a\\b"), StartsWith)}),
       {"/data/a\\b/c.txt"},
       {}},
      {"And optimised: the pruning path test runs first",
       Optimized(TMultiExpression::Combine<TExpressionAnd>(
           {Name(QStringLiteral(".txt"), EndsWith), PathCondition(QStringLiteral("/data/a\\b"), StartsWith)})),
       {"/data/a\\b/c.txt"},
       {"/data/old", "/data/new", "/data/a", "/other"}},
      {"Or: a folder is pruned only where every member prunes",
       TMultiExpression::Combine<TExpressionOr>({PathCondition(QStringLiteral("/data/old/sub"), StartsWith),
                                                 PathCondition(QStringLiteral("/other/Backup"), StartsWith)}),
       {"/data/old/sub", "/data/old/sub/z.txt", "/other/Backup", "/other/Backup/y.txt"},
       {"/data/new", "/data/a\\b", "/data/a"}},
  };
  for (const TTreeCase& lCase : cCases) {
    // The row's Ref owns the expression for the whole walk, so handing over the raw pointer is
    // enough.
    const TFilterOutcome lOutcome = FilterTree(lCase.Expression.get(), FixtureTree());
    // Matches and pruned folders are checked apart: a walk that enters too many folders can still
    // find the right matches, and only the second list shows it. EXPECT lets the remaining rows
    // run after a failure.
    EXPECT_EQ(Utf8(lOutcome.Matched), lCase.Matched) << lCase.Description;
    EXPECT_EQ(Utf8(lOutcome.Pruned), lCase.Pruned) << lCase.Description;
  }
}

// CaseSensitive is carried for the content search and highlighting; the text test itself
// always ignores letter case.
TEST(ExpressionTree, TextConditionsIgnoreCaseWhateverCaseSensitiveSays)
{
  // The name mixes upper and lower case while the patterns below are all lower case, so a
  // comparison that respected case would fail for each positive operator.
  const Ref<TTestItem> lItem = Make<TTestItem>(QStringLiteral("Report.TXT"));
  // The cast relies on the operator values running from 0 to StringOperatorCount - 1 without gaps.
  // A newly added operator is then tested here without an edit, but it needs a fitting value
  // below.
  for (int i = 0; i < StringOperatorCount; ++i) {
    const auto lOperator = static_cast<TStringOperator>(i);
    // Each family of operators needs its own spelling of the same name. The regular expression
    // escapes the dot and is anchored, the mask lets "?" stand for the "X" of "TXT", and the plain
    // text is the full name, so it holds for equals, contains, starts with and ends with alike.
    const QString lValue = lOperator == MatchesRegEx || lOperator == NotMatchesRegEx ? QStringLiteral("^report\\.txt$")
                           : lOperator == Matches || lOperator == NotMatches         ? QStringLiteral("report.t?t")
                                                                                     : QStringLiteral("report.txt");
    const auto lCondition = Make<TStringExpression>(
        TStringExpressionParameters::Create(lValue, lOperator, Own(vt_Name), false, false, true));
    // Shows that the flag really was stored; otherwise the match below would prove nothing about
    // ignoring it.
    EXPECT_TRUE(lCondition->GetCaseSensitive());
    // The values all describe the item, so a positive operator has to match and its negated
    // partner must not: Contains gives Match, NotContains does not.
    const bool lExpected = !TStringOperatorHelper::IsNegated(lOperator);
    EXPECT_EQ(lCondition->Matches(lItem.get())->Value() == TMatchResultValue::Match, lExpected)
        << EnumValueName(lOperator).toStdString();
  }
}

TEST(ExpressionTree, ClassTypeAndCostOrder)
{
  const Ref<IExpression> lName = Name(QStringLiteral("a"), Contains);
  // A compound of a single member stays a compound: the class asked for below is TExpressionAnd,
  // not that of the member inside.
  const Ref<IExpression> lAnd = TMultiExpression::Combine<TExpressionAnd>({lName});
  const Ref<IClassType> lNameClass = Supports<IClassType>(static_cast<IInterface*>(lName.get()));
  const Ref<IClassType> lAndClass = Supports<IClassType>(static_cast<IInterface*>(lAnd.get()));
  // Both pointers are dereferenced next, so a failed interface query has to end the test here
  // rather than crash it.
  ASSERT_TRUE(lNameClass && lAndClass);
  EXPECT_STREQ(lNameClass->ClassType()->className(), "TStringExpression");
  EXPECT_STREQ(lAndClass->ClassType()->className(), "TExpressionAnd");

  const Ref<TScriptedExpression> lCheap = Make<TScriptedExpression>(TMatchResultValue::Match);
  const Ref<IExpression> lPruning = PathCondition(QStringLiteral("/data"), StartsWith); // cost 5
  TExpressionComparer lComparer;
  // A negative result sorts the path condition ahead of the scripted one. Swapping the arguments
  // must flip the sign and comparing an expression with itself must give 0, as a sort needs a
  // consistent order. The optimised And row of the tree test shows the same preference: there the
  // path test runs first.
  EXPECT_LT(lComparer.Compare(lPruning, Ref<IExpression>(lCheap)), 0);
  EXPECT_GT(lComparer.Compare(Ref<IExpression>(lCheap), lPruning), 0);
  EXPECT_EQ(lComparer.Compare(lPruning, lPruning), 0);
}

// ---- Renderings -----------------------------------------------------------------------------

TEST(ExpressionTree, CanonicalTextsOfConditions)
{
  // A pair of quotes around the whole value is dropped before the text is quoted again, and quotes
  // left inside are doubled: "a"b" with its outer quotes becomes a"b and is rendered as "a""b".
  // The And row adds the "b" condition first but expects the "a" condition first, so the text does
  // not follow the order of insertion.
  const struct
  {
    Ref<IExpression> Expression;
    const char* Text;
  } cCases[] = {
      {Name(QStringLiteral("cat"), Contains), "Name contains \"cat\""},
      {Name(QStringLiteral("cat"), Contains, true), "Name does not contain \"cat\""},
      {Name(QStringLiteral("\"cat\""), Equals), "Name equals \"cat\""},
      {Name(QStringLiteral("say \"hi\""), Equals), "Name equals \"say \"\"hi\"\"\""},
      {Name(QStringLiteral("\"a\"b\""), Equals), "Name equals \"a\"\"b\""},
      {TMultiExpression::Combine<TExpressionAnd>(
           {Name(QStringLiteral("b"), StartsWith), Name(QStringLiteral("a"), EndsWith)}),
       "Name ends with \"a\" AND Name starts with \"b\""},
  };
  for (const auto& lCase : cCases)
    EXPECT_EQ(lCase.Expression->GetStringRepresentation().toStdString(), lCase.Text);
}

// A quoted run of the canonical text: every quote inside is doubled.
static bool IsOneQuotedRun(const QString& pText)
{
  // The length test matters for a lone quote, which both starts and ends with a quote. It would
  // leave an empty inner text and pass as a complete run.
  if (pText.size() < 2 || !pText.startsWith(QLatin1Char('"')) || !pText.endsWith(QLatin1Char('"')))
    return false;
  const QString lInner = pText.mid(1, pText.size() - 2);
  // The condition itself steps i onto the partner of a quote, and the loop's own step then moves
  // past the pair. In a""b the quotes at 1 and 2 are taken together and i goes on at 3; in a"b the
  // partner would be b, so the answer is false. The bounds test has to come before the index, for
  // a quote at the very end.
  for (qsizetype i = 0; i < lInner.size(); ++i)
    if (lInner[i] == QLatin1Char('"') && (++i >= lInner.size() || lInner[i] != QLatin1Char('"')))
      return false;
  return true;
}

// A keyword phrase: after the opening quote, the first quote not escaped by a backslash is
// the last character.
static bool IsOnePhrase(const QString& pText)
{
  if (pText.size() < 2 || !pText.startsWith(QLatin1Char('"')))
    return false;
  // Starts behind the opening quote. For "a\"b" (six characters) the backslash at 2 skips the
  // quote at 3, and the quote at 5 is the last character, so the phrase is accepted. For "a"b" the
  // quote at 2 is not the last of five, so it is refused.
  for (qsizetype i = 1; i < pText.size(); ++i) {
    if (pText[i] == QLatin1Char('\\'))
      ++i;
    else if (pText[i] == QLatin1Char('"'))
      return i == pText.size() - 1;
  }
  // Reached when no closing quote was found, as in "trailing\" where the backslash swallows the
  // last quote.
  return false;
}

TEST(ExpressionTree, RenderingsOfValuesWithQuotesAndControlCharactersStayWellFormed)
{
  // Each value would break a naive rendering: quotes followed by OR could end the phrase early, a
  // final backslash could escape the closing quote, and control characters are not allowed bare in
  // a JSON string. Keep the space before "bell": a hex escape takes as many hex digits as follow,
  // so "\x1fbe" would be read as one character.
  const QString cValues[] = {
      QStringLiteral("say \"hi\" OR size:>1"),
      QStringLiteral("a\"b"),
      QStringLiteral("trailing\\"),
      QStringLiteral("tab\there, line\nbreak\r\nand \x01\x1f bell\x07"),
      QStringLiteral("\\\"quoted\\\""),
      QString(QChar(0xEF80)) + QStringLiteral("\b\f"),
  };
  for (const QString& lValue : cValues) {
    const Ref<TStringExpression> lCondition =
        Make<TStringExpression>(TStringExpressionParameters::Create(lValue, Equals, Own(vt_Name), false, false, false));
    // Percent encoding turns the value into plain ASCII, so a failure message stays readable and
    // still shows which control characters were involved.
    const QString lDescription = QString::fromLatin1(lValue.toUtf8().toPercentEncoding());

    const QString lCanonical = lCondition->GetStringRepresentation();
    const QString lPrefix = QStringLiteral("Name equals ");
    // The rest of the check cuts the text at the length of this prefix, which is meaningful only
    // if the prefix is there.
    ASSERT_TRUE(lCanonical.startsWith(lPrefix)) << lDescription.toStdString();
    EXPECT_TRUE(IsOneQuotedRun(lCanonical.mid(lPrefix.size()))) << lCanonical.toStdString();

    const QString lQuery = lCondition->ToSharePointQuery();
    EXPECT_TRUE(IsOnePhrase(lQuery)) << lQuery.toStdString();

    QJsonParseError lError;
    // A real parser judges the text, so a wrong escape shows up as a parse error and not merely as
    // a different string.
    const QJsonDocument lDocument = QJsonDocument::fromJson(lCondition->ToJSONFilter().toUtf8(), &lError);
    ASSERT_EQ(lError.error, QJsonParseError::NoError) << lCondition->ToJSONFilter().toStdString();
    // Being valid JSON is not enough: parsing must give back the exact value, with no character
    // lost, doubled or replaced.
    EXPECT_EQ(lDocument.object().value(QStringLiteral("value")).toString(), lValue) << lDescription.toStdString();
    EXPECT_EQ(lDocument.object().value(QStringLiteral("operator")).toString(), QStringLiteral("Equal"));
  }
  // The escapes themselves: the short forms and \u00XX for the rest.
  const QString lJson =
      Make<TStringExpression>(TStringExpressionParameters::Create(QStringLiteral("\t\n\x01\"\\"), Equals, Own(vt_Name),
                                                                  false, false, false))
          ->ToJSONFilter();
  EXPECT_TRUE(lJson.contains(QStringLiteral("\"value\": \"\\t\\n\\u0001\\\"\\\\\""))) << lJson.toStdString();
  // A quote in a keyword query is escaped; the shape of the query is kept.
  EXPECT_EQ(Name(QStringLiteral("a\"b"), Contains)->ToSharePointQuery(), QStringLiteral("\"a\\\"b\""));
  // Negation wraps the finished phrase in NOT (...), leaving the escaping inside the quotes as it
  // was.
  EXPECT_EQ(Name(QStringLiteral("a\"b"), Contains, true)->ToSharePointQuery(), QStringLiteral("NOT (\"a\\\"b\")"));
}

// ---- Questions asked before a traversal ----------------------------------------------------

namespace {

// What one leaf replies to the compound, plus whether it is active. The defaults describe an
// active leaf that says no to each question. The rows use designated initializers, which C++
// requires in declaration order, so moving a field can stop them from compiling.
struct TMetaAnswers
{
  bool FilesOnly = false;
  bool FolderTotals = false;
  bool HardLinks = false;
  bool NeverMatch = false;
  bool Active = true;
};

// A leaf with fixed answers, so that a compound's result depends on its own way of combining them
// and not on real conditions.
class TMetaLeaf : public TScriptedExpression
{
public:
  explicit TMetaLeaf(const TMetaAnswers& pAnswers)
      : TScriptedExpression(TMatchResultValue::NoMatch)
      , fAnswers(pAnswers)
  {
    // Being active is set on the base class, and the overrides do not look at it. An inactive leaf
    // therefore still answers as scripted, and leaving it out is the job of the compound.
    SetActive(pAnswers.Active);
  }
  bool MatchesFilesOnly() override { return fAnswers.FilesOnly; }
  bool RequiresFolderTotals() override { return fAnswers.FolderTotals; }
  bool RequiresHardLinkTracking() override { return fAnswers.HardLinks; }
  bool CanReturnNeverMatch() override { return fAnswers.NeverMatch; }

private:
  TMetaAnswers fAnswers;
};

// Adds the leaves in the given order and returns the compound through the interface that asks the
// questions. An empty list gives a compound without members, which is a case of its own.
template <class TCompound>
Ref<IExpressionMetaInformation> MetaOf(std::initializer_list<TMetaAnswers> pLeaves)
{
  Ref<TCompound> lCompound = Make<TCompound>();
  for (const TMetaAnswers& lLeaf : pLeaves)
    lCompound->Add(Make<TMetaLeaf>(lLeaf));
  return lCompound;
}

} // namespace

TEST(ExpressionTree, CompoundsAnswerTheQuestionsOfATraversal)
{
  const TMetaAnswers lFilesOnly{.FilesOnly = true};
  const TMetaAnswers lTotals{.FolderTotals = true};
  const TMetaAnswers lHardLinks{.HardLinks = true};
  const TMetaAnswers lNever{.NeverMatch = true};
  const TMetaAnswers lPlain{};
  const TMetaAnswers lInactiveNever{.NeverMatch = true, .Active = false};
  const TMetaAnswers lInactivePlain{.Active = false};
  const TMetaAnswers lInactiveFilesOnly{.FilesOnly = true, .Active = false};
  const struct
  {
    const char* Description;
    Ref<IExpressionMetaInformation> Compound;
    // The expected answers, in the order the rows list them. And may prune as soon as one member
    // can, even an inactive one; Or needs this from each active member, so {never, never, inactive
    // plain} gives true. An Or without members answers true to the questions about every member,
    // as nothing contradicts them, and false to those about any member.
    bool FilesOnly, FolderTotals, HardLinks, NeverMatch;
  } cCases[] = {
      {"And: files only wins over folder totals", MetaOf<TExpressionAnd>({lFilesOnly, lTotals}), true, false, false,
       false},
      {"And: any member", MetaOf<TExpressionAnd>({lTotals, lHardLinks, lNever}), false, true, true, true},
      {"And: an inactive member can still prune", MetaOf<TExpressionAnd>({lPlain, lInactiveNever}), false, false, false,
       true},
      {"And: inactive members answer nothing else", MetaOf<TExpressionAnd>({lPlain, lInactiveFilesOnly}), false, false,
       false, false},
      {"Or: every member", MetaOf<TExpressionOr>({lFilesOnly, lFilesOnly, lNever}), false, false, false, false},
      {"Or: files only when every member is",
       MetaOf<TExpressionOr>({lFilesOnly, {.FilesOnly = true, .NeverMatch = true}}), true, false, false, false},
      {"Or: pruning when every active member prunes", MetaOf<TExpressionOr>({lNever, lNever, lInactivePlain}), false,
       false, false, true},
      {"Or: any member needs totals or links", MetaOf<TExpressionOr>({lTotals, lHardLinks}), false, true, true, false},
      {"Or without members", MetaOf<TExpressionOr>({}), true, false, false, true},
  };
  for (const auto& lCase : cCases) {
    EXPECT_EQ(lCase.Compound->MatchesFilesOnly(), lCase.FilesOnly) << lCase.Description;
    EXPECT_EQ(lCase.Compound->RequiresFolderTotals(), lCase.FolderTotals) << lCase.Description;
    EXPECT_EQ(lCase.Compound->RequiresHardLinkTracking(), lCase.HardLinks) << lCase.Description;
    EXPECT_EQ(lCase.Compound->CanReturnNeverMatch(), lCase.NeverMatch) << lCase.Description;
  }
}

TEST(ExpressionTree, ForEachExpressionVisitsPreOrderActiveOrNot)
{
  const Ref<IExpression> a = Name(QStringLiteral("a"), Contains);
  const Ref<IExpression> b = Name(QStringLiteral("b"), Contains);
  const Ref<IExpression> c = Name(QStringLiteral("c"), Contains);
  const Ref<IExpression> d = Name(QStringLiteral("d"), Contains);
  // c is switched off before the tree is built, to show that the visit does not skip inactive
  // expressions.
  c->SetActive(false);
  const Ref<IExpression> lOr = TMultiExpression::Combine<TExpressionOr>({b, c});
  const Ref<IExpression> lAnd = TMultiExpression::Combine<TExpressionAnd>({a, lOr, d});
  QList<IExpression*> lVisited;
  TExpressionHelper::ForEachExpression(lAnd, [&lVisited](const Ref<IExpression>& p) { lVisited.append(p.get()); });
  // Raw pointers compare by identity, so the visit must pass the very objects put in, not copies.
  // A compound comes before its members, and the nested Or is finished with b and c before d is
  // reached.
  const QList<IExpression*> lExpected{lAnd.get(), a.get(), lOr.get(), b.get(), c.get(), d.get()};
  EXPECT_EQ(lVisited, lExpected);
}

// Paths of Windows form (remote targets keep their own form): "\" delimits there, and
// letter case is ignored.
TEST(ExpressionTree, WindowsFormPathsPruneByTheirOwnDelimiter)
{
  const auto Folder = [](const QString& pPath) { return FixtureItem({pPath, true}); };
  // "C:\Dat" is a prefix of "C:\Data\Pics" as text but does not end at a delimiter, so nothing
  // below it can match and the answer is NeverMatch. "C:\Data" does end at one and gives NoMatch,
  // which keeps the walk going. The last row shows that a trailing delimiter does not matter for
  // Equals.
  const struct
  {
    Ref<IExpression> Expression;
    const char* Folder;
    TMatchResultValue Expected;
  } cCases[] = {
      {PathCondition(QStringLiteral("C:\\Data\\Pics"), StartsWith), "C:\\Other", TMatchResultValue::NeverMatch},
      {PathCondition(QStringLiteral("C:\\Data\\Pics"), StartsWith), "C:\\Data", TMatchResultValue::NoMatch},
      {PathCondition(QStringLiteral("C:\\Data\\Pics"), StartsWith), "c:\\data\\", TMatchResultValue::NoMatch},
      {PathCondition(QStringLiteral("C:\\Data\\Pics"), StartsWith), "C:\\Dat", TMatchResultValue::NeverMatch},
      {PathCondition(QStringLiteral("temp"), NotContains), "C:\\temp", TMatchResultValue::NeverMatch},
      {PathCondition(QStringLiteral("C:\\Data\\"), Equals), "c:\\data", TMatchResultValue::Match},
  };
  for (const auto& lCase : cCases) {
    const QString lFolder = QString::fromUtf8(lCase.Folder);
    // The temporary item lives until the end of the full expression, so its raw pointer stays
    // valid while Matches runs and the value is read.
    EXPECT_EQ(lCase.Expression->Matches(Folder(lFolder).get())->Value(), lCase.Expected)
        << lCase.Expression->GetStringRepresentation().toStdString() << " on " << lCase.Folder;
  }
}
