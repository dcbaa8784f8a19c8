// The matches of filter expressions marked in names, paths and extensions: the runs each
// kind of text condition gives in the column that shows it (wildcards, anchors, whole words,
// case, characters outside the basic plane, several conditions, AND and OR groups, file type
// groups), the cache per item and column, and the boxes painted behind the runs.
#include "gui/foundation/Qiv.Highlighting.Utils.h"
#include "tests/expressions/ExpressionTestSupport.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <cctype>
#include <gtest/gtest.h>
#include <string>

namespace {

using TRuns = QList<std::pair<int32_t, int32_t>>;

TShellColumnId Pattern(TPatternTarget pTarget)
{
  return TPatternTargetHelper::ToMetaData(pTarget);
}

// Create takes the value before the operator and the column last of the three, an order different
// from this helper's.
Ref<IExpression> Condition(const TShellColumnId& pColumn, TStringOperator pOperator, const QString& pValue,
                           bool pWholeWord = false, bool pCaseSensitive = false)
{
  return Make<TStringExpression>(
      TStringExpressionParameters::Create(pValue, pOperator, pColumn, false, pWholeWord, pCaseSensitive));
}

// Case sensitivity stays at its default of false, so conditions built here fold case; the
// case-sensitive cases call Condition directly.
Ref<IExpression> Name(TStringOperator pOperator, const QString& pValue, bool pWholeWord = false)
{
  return Condition(Own(vt_Name), pOperator, pValue, pWholeWord);
}

// T is TExpressionAnd or TExpressionOr. The members are added in the order given, and that order
// shows in the expected runs.
template <class T>
Ref<IExpression> Group(std::initializer_list<Ref<IExpression>> pMembers)
{
  Ref<T> lGroup = Make<T>();
  for (const Ref<IExpression>& lMember : pMembers)
    lGroup->Add(lMember);
  return lGroup;
}

// A file as the lists show it: its name, the name without the extension, its folder path,
// and the name in the pattern columns the conditions read.
Ref<TTestItem> File(const QString& pName, const QString& pFolder = QStringLiteral("/home/user/"))
{
  Ref<TTestItem> lItem = Make<TTestItem>(pName);
  // The last dot counts: report_2024.txt gives report_2024. A name without a dot is kept whole,
  // and one whose only dot comes first gives an empty text.
  const qsizetype lDot = pName.lastIndexOf(QLatin1Char('.'));
  lItem->SetText(vt_NameWithoutExtension, lDot >= 0 ? pName.left(lDot) : pName);
  lItem->SetText(vt_DisplayPathWithoutName, pFolder);
  // The two are joined as they are, so pFolder has to end with a slash.
  lItem->SetText(vt_DisplayPath, pFolder + pName);
  // The pattern columns repeat the name and the folder, so a condition on them has a text to read
  // while its runs are marked in a column the list shows.
  lItem->SetText(Pattern(ptaFileName), pName);
  lItem->SetText(Pattern(ptaObjectName), pName);
  lItem->SetText(Pattern(ptaParentFolderName), pFolder);
  return lItem;
}

// Expected holds pairs of start and length, counted in UTF-16 units, in the order the provider
// reports them and not sorted by position.
struct THighlightCase
{
  const char* Label;
  Ref<IExpression> Expression;
  QString Name;
  TShellColumnId Column;
  TRuns Expected;
};

// The parameter is an index into Cases() and not the case itself, so the parameter stays a plain
// number and the expressions are built when a test needs them.
class MatchHighlightRuns : public testing::TestWithParam<int>
{
public:
  // Each call builds the whole list anew, so no test shares an expression object with another. A
  // case can be added anywhere, since the range of the suite is taken from the size, but its label
  // must stay unique once CaseName has replaced the punctuation.
  static std::vector<THighlightCase> Cases()
  {
    using O = TStringOperator;
    const TShellColumnId lName = Own(vt_Name);
    // The folder column holds /home/user/ in these cases, so a match of user starts at 6, after
    // the six units of /home/.
    const TShellColumnId lPath = Own(vt_DisplayPathWithoutName);
    // Some of the numbers traced: U+1D49C takes two units, so in the third case the first match
    // covers 1 to 3 and the next starts at 4. For abc*xyz the name abcxyzabc_xyz is marked at 0
    // and at 10, its two ends, and the inner xyz at 3 and abc at 6 stay unmarked. The pattern aa
    // in aaaaa gives 0 and 2; the fifth letter has no partner left. The mask of the file type
    // group includes the dot, so logo.svg is marked from 4 with length 4, while an extension
    // condition starts behind the dot.
    return {
        {"contains every run, case folded",
         Name(O::Contains, QStringLiteral("LOG")),
         QStringLiteral("Logbook.log"),
         lName,
         {{0, 3}, {8, 3}}},
        {"case folded beyond ASCII", Name(O::Contains, QStringLiteral("äb")), QStringLiteral("xÄB"), lName, {{1, 2}}},
        {"a character outside the basic plane is two units",
         Name(O::Contains, QStringLiteral("\U0001D49Cb")),
         QStringLiteral("x\U0001D49Cb\U0001D49Cb"),
         lName,
         {{1, 3}, {4, 3}}},
        {"case folded outside the basic plane",
         Name(O::Contains, QStringLiteral("\U00010428")),
         QStringLiteral("x\U00010400"),
         lName,
         {{1, 2}}},
        {"a combining mark stays with its letter",
         Name(O::Contains, QStringLiteral("e\u0301")),
         QStringLiteral("cafe\u0301 cafe"),
         lName,
         {{3, 2}}},
        {"a case-sensitive condition marks only its own case",
         Condition(lName, O::Contains, QStringLiteral("Log"), false, true),
         QStringLiteral("Logbook.log"),
         lName,
         {{0, 3}}},
        {"a case-sensitive regular expression keeps its case",
         Condition(lName, O::MatchesRegEx, QStringLiteral("[A-Z]+"), false, true),
         QStringLiteral("abCDe"),
         lName,
         {{2, 2}}},
        {"negated marks nothing", Name(O::NotContains, QStringLiteral("x")), QStringLiteral("xxx"), lName, {}},
        {"empty value marks nothing", Name(O::Contains, QString()), QStringLiteral("abc"), lName, {}},
        {"only wildcards mark nothing", Name(O::Contains, QStringLiteral("*?")), QStringLiteral("abc"), lName, {}},
        {"wildcard at the end marks the start",
         Name(O::Matches, QStringLiteral("report*")),
         QStringLiteral("report_2024.txt"),
         lName,
         {{0, 6}}},
        {"wildcard at the start marks the end",
         Name(O::Matches, QStringLiteral("*.txt")),
         QStringLiteral("report_2024.txt"),
         lName,
         {{11, 4}}},
        {"wildcard between marks both ends",
         Name(O::Matches, QStringLiteral("abc*xyz")),
         QStringLiteral("abcxyzabc_xyz"),
         lName,
         {{0, 3}, {10, 3}}},
        {"wildcards on both sides mark every run",
         Name(O::Matches, QStringLiteral("*abc*")),
         QStringLiteral("abc_abc"),
         lName,
         {{0, 3}, {4, 3}}},
        {"question mark is one character",
         Name(O::Matches, QStringLiteral("a?c")),
         QStringLiteral("xabcx"),
         lName,
         {{1, 3}}},
        {"contains drops the wildcards",
         Name(O::Contains, QStringLiteral("a*b")),
         QStringLiteral("xabyab"),
         lName,
         {{1, 2}, {4, 2}}},
        {"starts with is anchored", Name(O::StartsWith, QStringLiteral("re")), QStringLiteral("rere"), lName, {{0, 2}}},
        {"ends with is anchored", Name(O::EndsWith, QStringLiteral("re")), QStringLiteral("rere"), lName, {{2, 2}}},
        {"equals is not anchored", Name(O::Equals, QStringLiteral("txt")), QStringLiteral("a.txt"), lName, {{2, 3}}},
        {"regular expression characters are literal",
         Name(O::Contains, QStringLiteral("a+(b)")),
         QStringLiteral("aab a+(b)"),
         lName,
         {{4, 5}}},
        {"regular expression as it is",
         Name(O::MatchesRegEx, QStringLiteral("o+")),
         QStringLiteral("foo boo"),
         lName,
         {{1, 2}, {5, 2}}},
        {"adjacent matches stay apart",
         Name(O::MatchesRegEx, QStringLiteral("aa")),
         QStringLiteral("aaaaa"),
         lName,
         {{0, 2}, {2, 2}}},
        {"empty regular expression matches are never counted",
         Name(O::MatchesRegEx, QStringLiteral("x*")),
         QStringLiteral("axxb"),
         lName,
         {{1, 2}}},
        {"invalid regular expression marks nothing",
         Name(O::MatchesRegEx, QStringLiteral("(a")),
         QStringLiteral("(a"),
         lName,
         {}},
        {"whole word after a blank",
         Name(O::Contains, QStringLiteral("log"), true),
         QStringLiteral("error log"),
         lName,
         {{6, 3}}},
        {"whole word not inside a word",
         Name(O::Contains, QStringLiteral("log"), true),
         QStringLiteral("catalog"),
         lName,
         {}},
        {"plus is no word delimiter",
         Name(O::Contains, QStringLiteral("log"), true),
         QStringLiteral("log+x"),
         lName,
         {}},
        {"equals sign is no word delimiter",
         Name(O::Contains, QStringLiteral("log"), true),
         QStringLiteral("x=log"),
         lName,
         {}},
        {"a wildcard switches whole words off",
         Name(O::Matches, QStringLiteral("*log*"), true),
         QStringLiteral("catalog"),
         lName,
         {{4, 3}}},
        {"overlapping conditions each keep their runs",
         Group<TExpressionAnd>({Name(O::Contains, QStringLiteral("abc")), Name(O::Contains, QStringLiteral("bcd"))}),
         QStringLiteral("abcd"),
         lName,
         {{0, 3}, {1, 3}}},
        {"several words in the order of the expression",
         Group<TExpressionAnd>({Name(O::Contains, QStringLiteral("bar")), Name(O::Contains, QStringLiteral("foo"))}),
         QStringLiteral("foo_bar"),
         lName,
         {{4, 3}, {0, 3}}},
        {"an AND group that fails marks nothing",
         Group<TExpressionOr>({Group<TExpressionAnd>({Name(O::Contains, QStringLiteral("foo")),
                                                      Name(O::Contains, QStringLiteral("zzz"))}),
                               Name(O::Contains, QStringLiteral("bar"))}),
         QStringLiteral("foo_bar"),
         lName,
         {{4, 3}}},
        {"an OR group is walked although one member fails",
         Group<TExpressionOr>({Name(O::Contains, QStringLiteral("zzz")), Name(O::Contains, QStringLiteral("foo"))}),
         QStringLiteral("foo_bar"),
         lName,
         {{0, 3}}},
        {"a condition on another column is not marked here",
         Condition(lPath, O::Contains, QStringLiteral("foo")),
         QStringLiteral("foo"),
         lName,
         {}},
        {"a file name condition is marked in the name",
         Condition(Pattern(ptaFileName), O::Contains, QStringLiteral("oo")),
         QStringLiteral("foo"),
         lName,
         {{1, 2}}},
        {"a parent folder condition is marked in the path",
         Condition(Pattern(ptaParentFolderName), O::Contains, QStringLiteral("user")),
         QStringLiteral("user.txt"),
         lPath,
         {{6, 4}}},
        {"a parent folder condition is not marked in the name",
         Condition(Pattern(ptaParentFolderName), O::Contains, QStringLiteral("user")),
         QStringLiteral("user.txt"),
         lName,
         {}},
        {"a negated parent folder condition marks nothing",
         Condition(Pattern(ptaParentFolderName), O::NotContains, QStringLiteral("user")),
         QStringLiteral("a.txt"),
         lPath,
         {}},
        {"an extension is marked inside the name",
         Condition(Own(vt_Extension), O::Contains, QStringLiteral("txt")),
         QStringLiteral("notes.txt"),
         lName,
         {{6, 3}}},
        {"a file type group marks its masks",
         Make<TFileTypeGroupExpression>(QStringLiteral("Images"), O::Equals, false),
         QStringLiteral("logo.svg"),
         lName,
         {{4, 4}}},
        {"a file type group of every file marks nothing",
         Make<TFileTypeGroupExpression>(QStringLiteral("Miscellaneous Files"), O::Equals, false),
         QStringLiteral("logo.xyz"),
         lName,
         {}},
    };
  }
};

TEST_P(MatchHighlightRuns, MarksTheRunsOfTheCell)
{
  // A copy, not a reference: Cases() returns a temporary list that is gone after this line. at()
  // stops an index outside the list with an exception.
  const THighlightCase lCase = Cases().at(GetParam());
  SCOPED_TRACE(lCase.Label);
  const Ref<THighlightingProvider> lProvider = Make<THighlightingProvider>(lCase.Expression);
  const Ref<TTestItem> lItem = File(lCase.Name);
  // The comparison is exact, so order, duplicates and the split between adjacent runs all count.
  EXPECT_EQ(lProvider->GetHighlightPositions(lItem.get(), lCase.Column).Positions, lCase.Expected);
}

// Each case is named by its label, so that a failure says which one.
std::string CaseName(const testing::TestParamInfo<int>& pInfo)
{
  std::string lName = MatchHighlightRuns::Cases().at(pInfo.param).Label;
  // GoogleTest accepts only letters, digits and underscores in the name of a case, so "starts with
  // is anchored" becomes starts_with_is_anchored. The cast is needed because isalnum is undefined
  // for negative char values.
  for (char& c : lName)
    if (!std::isalnum(static_cast<unsigned char>(c)))
      c = '_';
  return lName;
}

// Range leaves out its upper bound, so the indexes run from 0 to the size minus 1.
INSTANTIATE_TEST_SUITE_P(TextConditions, MatchHighlightRuns,
                         testing::Range(0, static_cast<int>(MatchHighlightRuns::Cases().size())), CaseName);

TEST(MatchHighlighting, InactiveConditionsAndNoExpressionMarkNothing)
{
  const Ref<TTestItem> lItem = File(QStringLiteral("foo_bar"));
  const Ref<IExpression> lFoo = Name(TStringOperator::Contains, QStringLiteral("foo"));
  // The name foo_bar would match both members; with foo switched off just bar is left, at 4 with
  // length 3.
  lFoo->SetActive(false);
  const Ref<THighlightingProvider> lProvider =
      Make<THighlightingProvider>(Group<TExpressionOr>({lFoo, Name(TStringOperator::Contains, QStringLiteral("bar"))}));
  EXPECT_EQ(lProvider->GetHighlightPositions(lItem.get(), Own(vt_Name)).Positions, (TRuns{{4, 3}}));
  // A provider without any expression is a valid state and answers with an empty record.
  const Ref<THighlightingProvider> lNone = Make<THighlightingProvider>();
  EXPECT_TRUE(lNone->GetHighlightPositions(lItem.get(), Own(vt_Name)).IsEmpty());
}

// The runs are kept per item and column: the same expression set again serves them from the
// cache (a changed text is not seen), another one finds them afresh.
TEST(MatchHighlighting, SameExpressionKeepsTheRunsAnotherOneFindsThemAgain)
{
  const Ref<TTestItem> lItem = File(QStringLiteral("abc"));
  const Ref<IExpression> lExpression = Name(TStringOperator::Contains, QStringLiteral("b"));
  const Ref<THighlightingProvider> lProvider = Make<THighlightingProvider>(lExpression);
  ASSERT_EQ(lProvider->GetHighlightPositions(lItem.get(), Own(vt_Name)).Positions, (TRuns{{1, 1}}));
  // The b moves from 1 to 2 in the item, which makes a cached answer distinguishable from a fresh
  // one.
  lItem->SetText(vt_Name, QStringLiteral("xxb"));
  // This is the same object as before, so the stored runs stay and the old position 1 is reported.
  lProvider->SetExpression(lExpression);
  EXPECT_EQ(lProvider->GetHighlightPositions(lItem.get(), Own(vt_Name)).Positions, (TRuns{{1, 1}}));
  // Another column of the same item is its own entry.
  lItem->SetText(vt_DisplayPathWithoutName, QStringLiteral("/b/"));
  // The path contains a b, but the condition reads the name. Had the cache been keyed by item
  // alone, the name's run would come back here.
  EXPECT_TRUE(lProvider->GetHighlightPositions(lItem.get(), Own(vt_DisplayPathWithoutName)).IsEmpty());
  // A new object with equal content still drops the cache, so it is the object's identity that
  // decides and not what the expression says. The run is now found at 2.
  lProvider->SetExpression(Name(TStringOperator::Contains, QStringLiteral("b")));
  EXPECT_EQ(lProvider->GetHighlightPositions(lItem.get(), Own(vt_Name)).Positions, (TRuns{{2, 1}}));
}

TEST(MatchHighlighting, PositionsRecordCombinesWithoutMerging)
{
  // The runs are added out of order and {4, 2} appears in both records, so sorting, merging or
  // dropping duplicates would all change the result.
  THighlightPositions lFirst;
  EXPECT_TRUE(lFirst.IsEmpty());
  lFirst.AddHighlight(4, 2);
  THighlightPositions lSecond;
  lSecond.AddHighlight(0, 5);
  lSecond.AddHighlight(4, 2);
  // The second record's runs are appended in their own order behind those already there; lSecond
  // is the source and lFirst the target.
  lFirst.Combine(lSecond);
  EXPECT_EQ(lFirst.Positions, (TRuns{{4, 2}, {0, 5}, {4, 2}}));
  // Called on a record with three runs, Empty() still gives one without any.
  EXPECT_TRUE(lFirst.Empty().IsEmpty());
}

// The boxes: behind each of the first five runs, where the run's text is drawn from the
// rectangle's left edge; the text between runs and further runs stay unmarked.
TEST(MatchHighlighting, BoxesLieBehindTheFirstFiveRuns)
{
  // The letters a stand at 3, 5, 7, 9, 11 and 13: six runs, one more than gets a box.
  const QString lText = QStringLiteral("xx a a a a a a");
  const Ref<TTestItem> lItem = File(lText);
  const Ref<THighlightingProvider> lProvider =
      Make<THighlightingProvider>(Name(TStringOperator::Contains, QStringLiteral("a")));
  // All six are reported, so the limit of five belongs to the drawing and not to the search.
  ASSERT_EQ(lProvider->GetHighlightPositions(lItem.get(), Own(vt_Name)).Positions.size(), 6);

  QImage lImage(400, 40, QImage::Format_ARGB32);
  lImage.fill(Qt::white);
  QFont lFont(QStringLiteral("DejaVu Sans"));
  // A size in pixels keeps the text widths independent of the screen's resolution.
  lFont.setPixelSize(20);
  // The left edge is 10 and not 0, so boxes measured from the image's edge instead of the
  // rectangle's would miss the sampled points.
  const QRect lDrawRect(10, 0, 380, 40);
  {
    // The inner block ends the painter before the image is read below.
    QPainter lPainter(&lImage);
    // The painter must use the same font as lMetrics, or the computed centres would not match the
    // drawn boxes.
    lPainter.setFont(lFont);
    lProvider->DrawHighlighted(lItem.get(), Own(vt_Name), lPainter, lDrawRect);
  }
  const QFontMetricsF lMetrics(lFont);
  // The width of the text before pStart gives the character's left edge, and half its own width
  // leads to its middle. The text is measured as a whole up to there, so the result follows the
  // font's real advances.
  auto lCentreOf = [&](int pStart) {
    const qreal lLeft = lDrawRect.left() + lMetrics.horizontalAdvance(lText.left(pStart));
    return QPoint(qRound(lLeft + lMetrics.horizontalAdvance(lText.mid(pStart, 1)) / 2 - 1), lDrawRect.center().y());
  };
  // Plain white fails on blue alone, as 255 is not below 200, so an unpainted point does not count
  // as marked.
  auto lMarked = [&](QPoint pPoint) {
    const QColor lColor = lImage.pixelColor(pPoint);
    // Yellow laid over white: red and green stay high, blue drops.
    return lColor.red() > 230 && lColor.green() > 220 && lColor.blue() < 200;
  };
  // 3 + 2 * lRun gives 3, 5, 7, 9 and 11, the starts of the first five runs; the sixth, at 13, is
  // checked after the loop.
  for (int lRun = 0; lRun < 5; ++lRun)
    EXPECT_TRUE(lMarked(lCentreOf(3 + 2 * lRun))) << "run " << lRun;
  EXPECT_FALSE(lMarked(lCentreOf(13))) << "the sixth run";
  // Index 0 is the first x, which no condition matches, so its background must be exactly white
  // and not just outside the yellow range.
  EXPECT_EQ(lImage.pixelColor(lCentreOf(0)), QColor(Qt::white));
  // A point at x = 210, close to the upper edge, shows that the rest of the rectangle is not
  // filled.
  EXPECT_EQ(lImage.pixelColor(QPoint(lDrawRect.left() + 200, 2)), QColor(Qt::white));
}

} // namespace
