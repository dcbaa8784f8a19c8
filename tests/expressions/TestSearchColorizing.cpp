// The colouring of the search box: the runs of each query of a table (text, colour,
// bold), the runs joining back to the query, the validity of tokens where they stand,
// and the colours in high-contrast mode.
#include "core/base/Qiv.GraphicsUtils.ColorHelper.h"
#include "expressions/Qiv.Search.Lexer.h"
#include "expressions/Qiv.Search.Syntax.Colorizing.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// Trailing: the blanks at the end, whose selected style is that of the run before (or the
// base style).
enum class TRunKind { Text, Property, Operator, Conjunction, Marker, Invalid, InvalidBold, Trailing };

// Text includes the blanks in front of a token, as in " OR", because those blanks are coloured
// together with the token that follows them.
struct TExpectedRun
{
  const char* Text;
  TRunKind Kind;
};

// The runs must cover the whole query in order, since the test compares their number as well as
// their content.
struct TColouringCase
{
  const char* Query;
  std::vector<TExpectedRun> Runs;
};

// Builds a new grammar and mapping on each call. The second argument is the base style, which is
// why the tests compare with TCustomStyleSettings::Create() where no run comes before.
TStringCustomStyleMappingFunction SearchBoxColouring()
{
  return TDSMSyntaxColorizing::GetColorMapping(Make<TDSMLexerGrammar>(TGrammarSettings::Default()),
                                               TCustomStyleSettings::Create());
}

// pBefore is the style of the run to the left and matters for trailing blanks alone. For the other
// kinds the switch picks the expected colour and weight, and the shared checks after it do the
// comparing.
void ExpectRun(const TStringColorPair& pRun, const TExpectedRun& pExpected, const TCustomStyleSettings& pBefore)
{
  EXPECT_EQ(pRun.first, QString::fromUtf8(pExpected.Text));
  const TCustomStyleSettings& lStyle = pRun.second;
  TColor lColor = TDSMSyntaxColorizing::GetWindowTextColor();
  bool lBold = false;
  switch (pExpected.Kind) {
  case TRunKind::Text: break;
  case TRunKind::Trailing:
    // Trailing blanks look like plain text when not selected but borrow both selected colours from
    // the run before. This branch returns early because the shared checks below demand that the
    // selected font colour equals the normal one, which need not hold here.
    EXPECT_EQ(pRun.second.FontColor, lColor);
    EXPECT_TRUE(pRun.second.FontStyle.IsEmpty());
    EXPECT_EQ(pRun.second.BackGroundColor, TDSMSyntaxColorizing::GetWindowColor());
    EXPECT_EQ(pRun.second.FontColorSelected, pBefore.FontColorSelected);
    EXPECT_EQ(pRun.second.BackGroundColorSelected, pBefore.BackGroundColorSelected);
    return;
  case TRunKind::Property: lColor = 0x008000; break;
  // TColor keeps blue in the high byte and red in the low one, so 0x4C4CCC reads as blue 4C, green
  // 4C, red CC. By the same order the 0x0000FF of invalid tokens is red.
  case TRunKind::Operator: lColor = 0x4C4CCC; break; // (204, 76, 76)
  case TRunKind::Conjunction:
    lColor = 0xBB7032; // (50, 112, 187)
    lBold = true;
    break;
  case TRunKind::Marker:
    lColor = 0xFF00FF;
    lBold = true;
    break;
  case TRunKind::Invalid: lColor = 0x0000FF; break;
  case TRunKind::InvalidBold:
    lColor = 0x0000FF;
    lBold = true;
    break;
  }
  EXPECT_EQ(lStyle.FontColor, lColor);
  EXPECT_EQ(lStyle.FontStyle.Contains(fsBold), lBold);
  // Selecting a token changes its background alone; the font colour and style stay, so the syntax
  // remains readable inside a selection.
  EXPECT_EQ(lStyle.FontColorSelected, lStyle.FontColor);
  EXPECT_EQ(lStyle.FontStyleSelected.Bits(), lStyle.FontStyle.Bits());
  EXPECT_EQ(lStyle.BackGroundColor, TDSMSyntaxColorizing::GetWindowColor());
  EXPECT_EQ(lStyle.BackGroundColorSelected, TColor(0xF0CAA6)); // (166, 202, 240)
  EXPECT_EQ(lStyle.FontColorTextHint, TCustomStyleSettings::Create().FontColorTextHint);
}

// Stands in for the system's answer so that the high-contrast path runs on any machine.
bool HighContrastOn()
{
  return true;
}

} // namespace

TEST(SearchColorizing, RunsOfQueries)
{
  using enum TRunKind;
  // Validity depends on the place of a token. In "name:OR a" the property is invalid because a
  // conjunction follows instead of a value, while in "a name:" it is still valid at the end of the
  // text. In "a OR AND b" the first conjunction is the invalid one. After "name:!=" the "<" is
  // plain text, since the property already has its operator.
  const std::vector<TColouringCase> lCases = {
      {"", {}},
      {"   ", {{"   ", Trailing}}},
      {"name:report OR size:>1MB",
       {{"name:", Property},
        {"report", Text},
        {" OR", Conjunction},
        {" size:", Property},
        {">", Operator},
        {"1MB", Text}}},
      {"name:*.log size:>10MB OR ext:tmp",
       {{"name:", Property},
        {"*.log", Text},
        {" size:", Property},
        {">", Operator},
        {"10MB", Text},
        {" OR", Conjunction},
        {" ext:", Property},
        {"tmp", Text}}},
      {"OR a", {{"OR", InvalidBold}, {" a", Text}}},
      {"name:OR a", {{"name:", Invalid}, {"OR", InvalidBold}, {" a", Text}}},
      {"a OR AND b", {{"a", Text}, {" OR", InvalidBold}, {" AND", Conjunction}, {" b", Text}}},
      {"name:size:1", {{"name:", Invalid}, {"size:", Property}, {"1", Text}}},
      {"size:> OR a", {{"size:", Invalid}, {">", Operator}, {" OR", Conjunction}, {" a", Text}}},
      {"a name:", {{"a", Text}, {" name:", Property}}},
      {"(a) b ", {{"(", Marker}, {"a", Text}, {")", Marker}, {" b", Text}, {" ", Trailing}}},
      {"name:!=<x", {{"name:", Property}, {"!=", Operator}, {"<", Text}, {"x", Text}}},
      {"\"a b\" c", {{"\"a b\"", Text}, {" ", Conjunction}, {"c", Text}}},
      {"ANDROID", {{"AND", InvalidBold}, {"ROID", Text}}},
  };
  const TStringCustomStyleMappingFunction lColouring = SearchBoxColouring();
  for (const TColouringCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Query);
    const TStringColorPairs lRuns = lColouring(QString::fromUtf8(lCase.Query));
    // The sizes must agree before the loop indexes both lists. A mismatch ends the whole test, and
    // the trace names the query.
    ASSERT_EQ(size_t(lRuns.size()), lCase.Runs.size());
    for (size_t lIndex = 0; lIndex < lCase.Runs.size(); ++lIndex) {
      SCOPED_TRACE(lIndex);
      // The first run has no left neighbour, so the base style takes its place. The query of three
      // blanks depends on this, as its single run is a trailing one.
      ExpectRun(lRuns[qsizetype(lIndex)], lCase.Runs[lIndex],
                lIndex > 0 ? lRuns[qsizetype(lIndex) - 1].second : TCustomStyleSettings::Create());
    }
  }
}

TEST(SearchColorizing, RunsJoinBackToAnyText)
{
  // Mixes brackets, quotes, separators and operator characters with letters that can form AND, OR,
  // name: or size:, so random texts often come close to real syntax.
  const QString lAlphabet = QStringLiteral(" ()\",~!=<>:ANDORnamesizpth;\tx");
  // The fixed seed gives the same texts on each run, so a failure can be repeated.
  QRandomGenerator lRandom(11);
  const TStringCustomStyleMappingFunction lColouring = SearchBoxColouring();
  for (int lRound = 0; lRound < 2000; ++lRound) {
    QString lText;
    // bounded(24) gives 0 to 23, so the empty text can occur too.
    const int lLength = int(lRandom.bounded(24));
    for (int lIndex = 0; lIndex < lLength; ++lIndex)
      lText += lAlphabet.at(lRandom.bounded(int(lAlphabet.size())));
    QString lJoined;
    for (const TStringColorPair& lRun : lColouring(lText)) {
      // An empty run would not change the joined text, so the comparison below could not notice
      // it.
      EXPECT_FALSE(lRun.first.isEmpty()) << lText.toStdString();
      lJoined += lRun.first;
    }
    ASSERT_EQ(lJoined, lText);
  }
}

TEST(SearchColorizing, HighContrastTakesSystemColours)
{
  // The query is global state. It has to be on while the colouring runs, and it is put back before
  // the first assertion, so a failing ASSERT that leaves the test cannot keep high contrast on for
  // later tests.
  const THighContrastQuery lBefore = SetHighContrastQuery(&HighContrastOn);
  const TStringColorPairs lRuns = SearchBoxColouring()(QStringLiteral("(name:a OR size:>1)"));
  SetHighContrastQuery(lBefore);
  // The eight runs are "(", "name:", "a", " OR", " size:", ">", "1" and ")", which gives the
  // indexes used below.
  ASSERT_EQ(lRuns.size(), 8);
  const TColor lHighlight = ColorToRGB(0xFF00000D);
  const TColor lHighlightText = ColorToRGB(0xFF00000E);
  EXPECT_EQ(lRuns[0].second.FontColor, lHighlight);             // "("
  EXPECT_EQ(lRuns[1].second.FontColor, ColorToRGB(0xFF000011)); // "name:": grey text
  EXPECT_EQ(lRuns[3].second.FontColor, lHighlight);             // " OR"
  EXPECT_EQ(lRuns[5].second.FontColor, ColorToRGB(0xFF00001A)); // ">": hot light
  EXPECT_EQ(lRuns[7].second.FontColor, lHighlight);             // ")"
  for (const TStringColorPair& lRun : lRuns)
    EXPECT_EQ(lRun.second.FontColorSelected, lHighlightText);
  // Off again: the fixed colours.
  EXPECT_EQ(TDSMSyntaxColorizing::GetMarkerColor(), TColor(0xFF00FF));
}
