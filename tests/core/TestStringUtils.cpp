// Text routines: numbered placeholders and their escapes, splitting, quoting, the Delphi
// text semantics (half-to-even rounding, ASCII CompareText, locale-aware AnsiCompareText),
// regular expressions, number and date recognition, the cipher and the shared comparer.
#include "core/base/Qiv.StringUtils.Cipher.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/columns/Qiv.StringUtils.Variants.h"
#include "core/containers/Qiv.StringUtils.Comparer.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "core/time/Qiv.FileTime.h"
#include "core/time/Qiv.FormatSettings.h"
#include "core/time/Qiv.StringUtils.Numbers.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QLocale>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Pins the process locale for one test.
class LocaleScope
{
public:
  explicit LocaleScope(const QLocale& pLocale) { QLocale::setDefault(pLocale); }
  ~LocaleScope() { QLocale::setDefault(fPrevious); }

private:
  QLocale fPrevious;
};

// ---- Numbered placeholders ---------------------------------------------------------------

TEST(StringUtilsFormat, EscapesAndPlaceholders)
{
  struct TCase
  {
    const char* Text;
    const char* Expected;
  };
  const TCase cCases[] = {
      {"a {0} b", "a x b"},
      {"100% {0}", "100% x"},        // a percent sign survives
      {"%s {0} %d", "%s x %d"},      // so do printf-like specifiers
      {"line\\nnext", "line\nnext"}, // escapes: LF, CR, tab, in any letter case
      {"a\\Tb\\rc\\Nd", "a\tb\rc\nd"},
      {"back\\\\slash", "back\\slash"}, // a doubled backslash is one
      {"{0}{0}", "xx"},                 // a placeholder may repeat
      {"{1}", "%1:s"},                  // without its argument it stays unresolved
      {"{x}", "{x}"},
  };
  for (const TCase& lCase : cCases)
    EXPECT_EQ(FormatText(S(lCase.Text), QStringLiteral("x")), S(lCase.Expected)) << lCase.Text;
}

TEST(StringUtilsFormat, ArgumentsByIndex)
{
  EXPECT_EQ(FormatText(S("{1} before {0}"), S("a"), S("b")), S("b before a"));
  EXPECT_EQ(FormatText(S("{2}{1}{0}"), S("a"), S("b"), S("c")), S("cba"));
  EXPECT_EQ(FormatText(S("{3}-{0}"), S("a"), S("b"), S("c"), S("d")), S("d-a"));
  EXPECT_EQ(FormatText(S("{0} of {1}"), int64_t(3), int64_t(-9000000000)), S("3 of -9000000000"));
  EXPECT_EQ(FormatText(S("n={0}"), int64_t(42)), S("n=42"));
  EXPECT_EQ(FormatTextIntArg(S("{0} has {1:d} files"), S("n"), 5), S("n has 5 files"));
  // An argument that looks like a placeholder is not formatted again.
  EXPECT_EQ(FormatText(S("{0}/{1}"), S("{1}%s"), S("z")), S("{1}%s/z"));
}

TEST(StringUtilsFormat, ArgsCountLimits)
{
  QVariantList lNine;
  for (int i = 0; i < 9; ++i)
    lNine << i;
  EXPECT_EQ(FormatTextArgs(S("{8}{0}{4}"), lNine), S("804"));
  EXPECT_EQ(FormatTextArgs(S("{0} {1}"), {S("a"), 7}), S("a 7"));
  QVariantList lTen = lNine;
  lTen << 9;
  EXPECT_THROW(FormatTextArgs(S("{0}"), lTen), ENotSupportedException);
  try {
    FormatTextArgs(S("{0}"), {});
    FAIL() << "no exception";
  } catch (const ENotSupportedException& lError) {
    EXPECT_EQ(lError.Message(), S("Only 1 - 9 placeholders are supported."));
  }
}

// ---- Delphi text semantics -------------------------------------------------------------------

TEST(StringUtilsDelphi, RoundHalvesToEven)
{
  const std::pair<double, int64_t> cCases[] = {{0.5, 0},
                                               {1.5, 2},
                                               {2.5, 2},
                                               {3.5, 4},
                                               {-0.5, 0},
                                               {-1.5, -2},
                                               {-2.5, -2},
                                               {2.4, 2},
                                               {2.6, 3},
                                               {-2.6, -3},
                                               {1e15 + 0.5, 1000000000000000}};
  for (const auto& [lValue, lExpected] : cCases)
    EXPECT_EQ(Round(lValue), lExpected) << lValue;
}

TEST(StringUtilsDelphi, CompareTextFoldsOnlyAscii)
{
  EXPECT_EQ(CompareText(u"ABC", u"abc"), 0);
  EXPECT_TRUE(SameText(u"Readme.TXT", u"readme.txt"));
  EXPECT_LT(CompareText(u"abc", u"ABD"), 0);
  EXPECT_GT(CompareText(u"abcd", u"ABC"), 0);
  // Letters outside ASCII are compared as they are.
  EXPECT_NE(CompareText(u"\u00C4", u"\u00E4"), 0);
  EXPECT_FALSE(SameText(u"STRASSE", u"stra\u00DFe"));
  // Ordinal: "_" (0x5F) lies between the upper-case (folded) letters and "a".."z".
  EXPECT_GT(CompareText(u"_", u"z"), 0);
  EXPECT_LT(CompareText(u"_", u"\u00E4"), 0);
  // Ordinal for non-ASCII: "ä" (U+00E4) sorts after "b".
  EXPECT_GT(CompareText(u"\u00E4", u"b"), 0);
}

TEST(StringUtilsDelphi, AnsiCompareTextIsLocaleAwareAndIgnoresCase)
{
  LocaleScope lLocale(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(AnsiCompareText(S("\u00C4rger"), S("\u00E4rger")), 0);
  EXPECT_EQ(AnsiCompareText(S("ABC"), S("abc")), 0);
  // Collation, not code points: "ä" before "b", where CompareText says the opposite.
  EXPECT_LT(AnsiCompareText(S("\u00E4"), S("b")), 0);
  EXPECT_LT(AnsiCompareText(S("a"), S("B")), 0);
  // CompareText folds to upper case: "a" (as "A", 0x41) sorts before "_" (0x5F).
  EXPECT_LT(CompareText(u"a", u"_"), 0);
}

// ---- Splitting and joining ---------------------------------------------------------------------

TEST(StringUtilsSplit, SplitTextTable)
{
  struct TCase
  {
    const char* Text;
    int Flags;
    QStringList Expected;
  };
  const TCase cCases[] = {
      {"a,b,c", 0, {S("a"), S("b"), S("c")}},
      {"a,b,", 0, {S("a"), S("b"), S("")}},
      {"a,b,", SPLIT_SKIP_EMPTY, {S("a"), S("b")}},
      {"a,,b", SPLIT_SKIP_EMPTY, {S("a"), S("b")}},
      {"a,,b", 0, {S("a"), S(""), S("b")}},
      {"\"x,y\",z", 0, {S("x,y"), S("z")}},
      {"\"x,y\",z", SPLIT_KEEP_QUOTES, {S("\"x,y\""), S("z")}},
      {"\"say \"\"hi\"\"\",n", 0, {S("say \"hi\""), S("n")}},
      {" a , b ", SPLIT_TRIM, {S("a"), S("b")}},
      {" \"q,r\" ,s", SPLIT_TRIM, {S("q,r"), S("s")}},
      {" \"q,r\" ,s", SPLIT_TRIM | SPLIT_KEEP_QUOTES, {S("\"q,r\""), S("s")}},
      {"ab\"c,d\"e,f", 0, {S("ab\"c,d\"e"), S("f")}},
      {"", 0, {}},
      {",", 0, {S(""), S("")}},
  };
  for (const TCase& lCase : cCases)
    EXPECT_EQ(SplitText(S(lCase.Text), QLatin1Char(','), QLatin1Char('"'), lCase.Flags), lCase.Expected)
        << lCase.Text << " flags " << lCase.Flags;
}

TEST(StringUtilsSplit, SplitByTextAndJoining)
{
  EXPECT_EQ(SplitByText(S(" a :: b ::  :: c"), S("::"), false), (QStringList{S("a"), S("b"), S(""), S("c")}));
  EXPECT_EQ(SplitByText(S("a::::b::"), S("::"), true), (QStringList{S("a"), S("b")}));
  EXPECT_EQ(SplitByText(S("a::b::"), S("::"), false), (QStringList{S("a"), S("b")}));
  EXPECT_EQ(SplitByText(S("a::B"), S("::b"), false), (QStringList{S("a::B")}));
  EXPECT_EQ(JoinQuotedStrings({S("a"), S("b c")}, S(", "), S("'")), S("'a', 'b c'"));
  EXPECT_EQ(JoinQuotedStrings({}, S(", "), S("'")), QString());
  QStringList lTarget{S("first")};
  SplitToStrings(S("x;y"), lTarget, QLatin1Char(';'), QLatin1Char('"'));
  EXPECT_EQ(lTarget, (QStringList{S("first"), S("x"), S("y")}));
}

TEST(StringUtilsSplit, CombineText)
{
  struct TCase
  {
    const char* Text;
    const char* Addition;
    const char* Separator;
    const char* Expected;
  };
  const TCase cCases[] = {
      {"a", "", ", ", "a"},        {"", "b", ", ", "b"},       {"a", "b", "", "ab"},     {"a, ", "b", ", ", "a, b"},
      {"a", "; B", "; b", "a; B"}, {"a", "b", " - ", "a - b"}, {"aX", "b", "x", "aXxb"}, // the ending of pText is
                                                                                         // compared case-sensitively
  };
  for (const TCase& lCase : cCases)
    EXPECT_EQ(CombineText(S(lCase.Text), S(lCase.Addition), S(lCase.Separator)), S(lCase.Expected));
}

// ---- Quoting, prefixes and suffixes --------------------------------------------------------------

TEST(StringUtilsQuoting, QuoteTable)
{
  struct TCase
  {
    const char* Text;
    bool Quoted;
    const char* Quote;
    const char* Unquote;
  };
  const TCase cCases[] = {
      {"", false, "", ""},
      {"\"\"", false, "\"\"\"\"", "\"\""}, // two quotation marks alone are not a quoted text
      {"\"a\"", true, "\"a\"", "a"},
      {"\"a", false, "\"\"a\"", "\"a"},
      {"a b", false, "\"a b\"", "a b"},
      {"\"a \"b\"", true, "\"a \"b\"", "a \"b"},
  };
  for (const TCase& lCase : cCases) {
    EXPECT_EQ(IsQuoted(S(lCase.Text)), lCase.Quoted) << lCase.Text;
    EXPECT_EQ(Quote(S(lCase.Text)), S(lCase.Quote)) << lCase.Text;
    EXPECT_EQ(Unquote(S(lCase.Text)), S(lCase.Unquote)) << lCase.Text;
  }
}

TEST(StringUtilsQuoting, PrefixesAndSuffixes)
{
  EXPECT_EQ(EnsureLeadingChar(S("a"), QLatin1Char('/')), S("/a"));
  EXPECT_EQ(EnsureLeadingChar(S(""), QLatin1Char('/')), S(""));
  EXPECT_EQ(RemoveLeadingChar(S("//a"), QLatin1Char('/')), S("/a"));
  EXPECT_EQ(EnsureTrailingChar(S("a/"), QLatin1Char('/')), S("a/"));
  EXPECT_EQ(RemoveTrailingChar(S("A"), QLatin1Char('a')), S("A"));
  EXPECT_EQ(EnsureLeadingText(S("HTTP://x"), S("http://")), S("HTTP://x"));
  EXPECT_EQ(EnsureTrailingText(S("file"), S(".TXT")), S("file.TXT"));
  EXPECT_EQ(EnsureTrailingText(S(""), S(".txt")), S(""));
  EXPECT_EQ(RemovePrefix(S("PreFix-x"), S("prefix-")), S("x"));
  EXPECT_EQ(RemoveSuffix(S("a.TXT.txt"), S(".txt")), S("a.TXT"));
  EXPECT_EQ(RemoveLeadingText(S("abABabc"), S("ab")), S("c"));
  EXPECT_EQ(RemoveTrailingText(S("x--"), S("-")), S("x"));
  EXPECT_EQ(RemoveTrailingText(S("xAa"), S("a")), S("xA"));
  EXPECT_EQ(TrimChars(S("--a-b--"), CharSet(u"-")), S("a-b"));
  EXPECT_EQ(TrimChars(S("----"), CharSet(u"-")), S(""));
  EXPECT_EQ(TrimCharsOf(S("xxaxx"), S("x"), false, true), S("xxa"));
  EXPECT_EQ(TrimCharsOf(S("12ab34"), S("0123456789"), true, true, true), S("12ab34"));
  EXPECT_EQ(TrimCharsOf(S("ab12cd"), S("0123456789"), true, true, true), S("12"));
  EXPECT_EQ(PadText(S("7"), 3, true, QLatin1Char('0')), S("007"));
  EXPECT_EQ(PadText(S("7"), 3, false), S("7  "));
  EXPECT_EQ(PadText(S("1234"), 3, true), S("1234"));
  EXPECT_EQ(TruncateText(S("abcdef"), 4, false, QLatin1Char('~')), S("abc~"));
  EXPECT_EQ(TruncateText(S("abcdef"), 4, true, QLatin1Char('~')), S("~def"));
  EXPECT_EQ(TruncateText(S("abc"), 4), S("abc"));
  EXPECT_EQ(TruncateText(S("abc"), 0), S(""));
}

// ---- Searching, counting, replacing -----------------------------------------------------------

TEST(StringUtilsSearch, SearchingAndCounting)
{
  EXPECT_EQ(TextAfterLast(S("a/b/c"), S("/")), S("c"));
  EXPECT_EQ(TextAfterLast(S("a/b/c"), S("::")), S("a/b/c"));
  EXPECT_EQ(TextAfterLast(S("a::b::c"), S("::")), S("c"));
  EXPECT_EQ(TextBeforeNth(S("aaaa"), S("aa"), 2), S("a")); // occurrences overlap
  EXPECT_EQ(TextBeforeNth(S("a.b.c"), S("."), 3), S("a.b.c"));
  EXPECT_EQ(TextBeforeWildcard(S("/data/*.txt")), S("/data/"));
  EXPECT_EQ(CountText(S("aaaa"), S("aa")), 2);
  EXPECT_EQ(CountText(S("AaAa"), S("aa")), 0);
  EXPECT_EQ(CountChar(S("a.b.c"), QLatin1Char('.')), 2);
  EXPECT_EQ(LastPos(S("abcabc"), S("bc")), 5);
  EXPECT_EQ(LastPos(S("abc"), S("x")), 0);
  EXPECT_EQ(PosText(S("B"), S("abab"), 3), 4);
  EXPECT_EQ(PosText(S("\u00C4"), S("\u00E4"), 1), 0); // only ASCII letters fold
  EXPECT_EQ(FirstIntegerInText(S("size 0 then 42 files")), 42);
  EXPECT_EQ(FirstIntegerInText(S("none here")), 0);
  EXPECT_TRUE(ContainsFormatSpecifier(S("Delete %s now?")));
  EXPECT_TRUE(ContainsFormatSpecifier(S("File \"%d\"")));
  EXPECT_FALSE(ContainsFormatSpecifier(S("100%sure")));
  EXPECT_TRUE(ContainsEscapedSlash(S("a\\/b")));
  EXPECT_FALSE(ContainsEscapedSlash(S("a\\b/")));
  EXPECT_TRUE(CompareStrings(S("\"ABC\""), S("abc"), COMPARE_IGNORE_CASE | COMPARE_UNQUOTE));
  EXPECT_FALSE(CompareStrings(S("\"ABC\""), S("abc"), COMPARE_IGNORE_CASE));
  EXPECT_TRUE(IsSeparatorChar(QLatin1Char('-'), true));
  EXPECT_FALSE(IsSeparatorChar(QLatin1Char('+'), true));
  EXPECT_FALSE(IsSeparatorChar(QLatin1Char('='), true));
  EXPECT_FALSE(IsSeparatorChar(QLatin1Char('-'), false));
  EXPECT_FALSE(IsSeparatorChar(QChar(0x2014), true));
}

TEST(StringUtilsReplace, Replacing)
{
  EXPECT_EQ(ReplaceLineBreaks(S("a\r\n\r\nb"), QLatin1Char('|')), S("a|b"));
  EXPECT_EQ(ReplaceLineBreaks(S("a\rb\nc"), QLatin1Char(' ')), S("a b c"));
  QString lText = S("One one ONE");
  ReplaceTextIgnoreCase(lText, S("one"), S("1"));
  EXPECT_EQ(lText, S("1 1 1"));
  EXPECT_EQ(ReplaceAllPairs(S("a-b"), {S("A"), S("B")}, {S("b"), S("c")}), S("c-c"));
  EXPECT_EQ(RemoveChars(S("a,b;c"), S(",;")), S("abc"));
  EXPECT_EQ(ReplaceChars(S("a,b;c"), S(",;"), QLatin1Char('_')), S("a_b_c"));
  EXPECT_EQ(RemoveText(S("xAxa"), S("a"), rfReplaceAll | rfIgnoreCase), S("xx"));
  EXPECT_EQ(RemoveText(S("xAxa"), S("a"), 0), S("xAx"));
  EXPECT_EQ(DoubleChar(S("a&b"), QLatin1Char('&')), S("a&&b"));
  EXPECT_EQ(CaptionToText(S("&Open_file...")), S("Open file"));
  EXPECT_EQ(ReplaceUnsafeXMLChars(S("a\u200Eb\uFDD5c\uFFFF") + QChar(5), S("?")), S("a?b?c??"));
  EXPECT_EQ(ReplaceUnsafeXMLChars(S("plain \u00E4"), S("?")), S("plain \u00E4"));
}

// ---- Regular expressions -------------------------------------------------------------------------

TEST(StringUtilsRegEx, MatchPositionGroupReplace)
{
  EXPECT_TRUE(RegExIsMatch(S("Report 2024.PDF"), S("\\.pdf$")));
  EXPECT_FALSE(RegExIsMatch(S("anything"), S("([unclosed")));
  int lLength = 0;
  EXPECT_EQ(RegExPos(S("B+"), S("aabbbc"), lLength), 2);
  EXPECT_EQ(lLength, 3);
  EXPECT_EQ(RegExPos(S("z"), S("abc"), lLength), -1);
  EXPECT_EQ(lLength, -1);
  EXPECT_EQ(RegExGroup(S("(\\d+)-(\\d+)"), S("pages 12-34"), 2), S("34"));
  EXPECT_EQ(RegExGroup(S("(\\d+)"), S("pages 12"), 2), S(""));
  EXPECT_EQ(RegExGroup(S("(\\d+)"), S("none"), 1), S(""));
  // Multi-line always; "." crosses line ends only in single-line mode; case by flag.
  EXPECT_EQ(RegExReplace(S("a1\nb2"), S("^([a-z])"), S("<\\1>")), S("<a>1\n<b>2"));
  EXPECT_EQ(RegExReplace(S("x\ny"), S("x.y"), S("-"), true), S("-"));
  EXPECT_EQ(RegExReplace(S("x\ny"), S("x.y"), S("-"), false), S("x\ny"));
  EXPECT_EQ(RegExReplace(S("Aa"), S("a"), S("_"), false, true), S("A_"));
  EXPECT_EQ(RegExReplace(S("Aa"), S("a"), S("_")), S("__"));
}

TEST(StringUtilsRegEx, WildcardsAndCharSets)
{
  const QString lPattern = WildcardToRegEx(S("a+b/*.t?t"));
  EXPECT_EQ(lPattern, S("a\\+b\\/.*\\.t.t"));
  EXPECT_TRUE(RegExIsMatch(S("a+b/report.txt"), S("^") + lPattern + S("$")));
  EXPECT_FALSE(RegExIsMatch(S("aab/report.txt"), S("^") + lPattern + S("$")));
  EXPECT_EQ(WildcardToRegEx(S("x\r\ny")), S("x\\r\\ny"));
  EXPECT_EQ(CharSetToText(CharSet(u"a\t/]")), S("[\\t\\/\\]a]"));
  const QString lSet = CharSetToText(CharSet(u"^-z"));
  EXPECT_TRUE(RegExIsMatch(S("^"), lSet));
  EXPECT_TRUE(RegExIsMatch(S("-"), lSet));
  EXPECT_FALSE(RegExIsMatch(S("q"), lSet));
}

// ---- Numbers and dates ---------------------------------------------------------------------------

TEST(StringUtilsNumbers, NumericAndFloatTexts)
{
  LocaleScope lLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_TRUE(IsNumericText(S("0123")));
  EXPECT_TRUE(IsNumericText(S("\u0661\u0662"))); // Arabic-Indic digits are decimal digits
  EXPECT_FALSE(IsNumericText(S("")));
  EXPECT_FALSE(IsNumericText(S("1,234.5")));
  EXPECT_TRUE(IsNumericText(S("1,234.5"), true));
  EXPECT_DOUBLE_EQ(StrToFloatDefSep(S(" 1,5 "), -1, QLatin1Char(',')), 1.5);
  EXPECT_DOUBLE_EQ(StrToFloatDefSep(S("1.5"), -1, QLatin1Char(',')), -1);
  EXPECT_DOUBLE_EQ(StrToFloatDefSep(S("2.5e3"), -1, QLatin1Char('.')), 2500);
  EXPECT_DOUBLE_EQ(StrToFloatDefSep(S("abc"), -1, QLatin1Char('.')), -1);
}

TEST(StringUtilsNumbers, NumberWithUnit)
{
  LocaleScope lLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  struct TCase
  {
    const char* Text;
    bool Ok;
    double Value;
    const char* Unit;
  };
  const TCase cCases[] = {
      {"1,234.5 KB", true, 1234.5, "KB"}, {"12 %", true, 12, "%"},          {"12%", true, 12, "%"},
      {"99.-$", true, 99, "$"},           {"1,234,567", true, 1234567, ""}, {"1,23", false, 0, ""},
      {"12,3456", false, 0, ""},          {"1,234.", true, 1234, ""},       {"abc", false, 0, ""},
  };
  for (const TCase& lCase : cCases) {
    double lValue = 0;
    QString lUnit;
    EXPECT_EQ(TryParseNumberWithUnit(S(lCase.Text), lValue, lUnit), lCase.Ok) << lCase.Text;
    if (lCase.Ok) {
      EXPECT_DOUBLE_EQ(lValue, lCase.Value) << lCase.Text;
      EXPECT_EQ(lUnit, S(lCase.Unit)) << lCase.Text;
    }
  }
}

TEST(StringUtilsNumbers, DateSniffing)
{
  LocaleScope lLocale(QLocale(QLocale::German, QLocale::Germany));
  const auto lSettings = TFormatSettings::Current();
  ASSERT_EQ(lSettings->DateSeparator, QLatin1Char('.'));
  TDateTime lValue = 0;
  EXPECT_TRUE(TextLooksLikeDateTime(S("24.12.2023"), lValue));
  EXPECT_DOUBLE_EQ(lValue, EncodeDate(2023, 12, 24));
  EXPECT_TRUE(TextLooksLikeDateTime(S("24.12.2023 18:30:05"), lValue));
  EXPECT_DOUBLE_EQ(lValue, EncodeDateTime(2023, 12, 24, 18, 30, 5, 0));
  EXPECT_FALSE(TextLooksLikeDateTime(S("1.2"), lValue));           // too short for a date
  EXPECT_FALSE(TextLooksLikeDateTime(S("1234"), lValue));          // no date separator
  EXPECT_FALSE(TextLooksLikeDateTime(S("24.12.2023\\x"), lValue)); // a backslash
  EXPECT_FALSE(TextLooksLikeDateTime(S("24.13.2023"), lValue));    // no such month
  EXPECT_FALSE(TextLooksLikeDateTime(S("1.5"), lValue));           // a number, not a date
}

TEST(StringUtilsNumbers, AnsiCompatibility)
{
  EXPECT_TRUE(IsAnsiCompatible(S("Gr\u00FC\u00DFe \u20AC \u0160")));
  EXPECT_FALSE(IsAnsiCompatible(S("\u4E2D")));
  EXPECT_EQ(TextToAnsi(S("\u20AC\u00E4?")), QByteArray("\x80\xE4?"));
  EXPECT_EQ(AnsiToText(QByteArray("\x80\x81\x9F")), S("\u20AC\u0081\u0178"));
}

// ---- Cipher ------------------------------------------------------------------------------------

TEST(StringUtilsCipher, FixedOutputForKnownInput)
{
  ASSERT_EQ(GetStringCipherConstants().Multiplier, 0x9E37);
  ASSERT_EQ(GetStringCipherConstants().Addend, 0x7F4A);
  EXPECT_EQ(EncryptString(S("Secret"), 0x1234), S("41C96AA8F651"));
  EXPECT_EQ(EncryptString(S("Gr\u00FC\u00DFe \u20AC"), 0xBEEF), S("F99845AF296218"));
  EXPECT_EQ(DecryptString(S("41C96AA8F651"), 0x1234), S("Secret"));
  EXPECT_EQ(EncryptString(S(""), 5), S(""));
  EXPECT_EQ(StrToHex(QByteArray("\x00\xAB\x0F", 3)), S("00AB0F"));
}

TEST(StringUtilsCipher, RoundTripsLongTextsAndDependsOnKeyAndConstants)
{
  QString lLong;
  for (int i = 0; i < 700; ++i)
    lLong += QChar(static_cast<char16_t>(0x20 + i % 0xDF));
  const QString lPlain = AnsiToText(TextToAnsi(lLong));
  const QString lHex = EncryptString(lPlain, 0xA5A5);
  EXPECT_EQ(lHex.size(), 2 * lPlain.size());
  EXPECT_EQ(DecryptString(lHex, 0xA5A5), lPlain);
  EXPECT_NE(DecryptString(lHex, 0xA5A6), lPlain);
  EXPECT_EQ(DecryptString(S("4G"), 1), S(""));  // not hexadecimal
  EXPECT_EQ(DecryptString(S("41C"), 1), S("")); // odd length

  const TStringCipherConstants lDefault = GetStringCipherConstants();
  SetStringCipherConstants({0x1111, 0x2222});
  const QString lOther = EncryptString(S("Secret"), 0x1234);
  EXPECT_NE(lOther, S("41C96AA8F651"));
  EXPECT_EQ(DecryptString(lOther, 0x1234), S("Secret"));
  SetStringCipherConstants(lDefault);
  EXPECT_EQ(EncryptString(S("Secret"), 0x1234), S("41C96AA8F651"));
}

// ---- The shared comparer -------------------------------------------------------------------------

TEST(StringUtilsComparer, IgnoresLatin1CaseOnly)
{
  const Ref<IStringEqualityComparer> lComparer = TConcurrentIStringComparer::Instance();
  ASSERT_TRUE(lComparer);
  EXPECT_TRUE(lComparer->Equals(S("//Server/Share/\u00C4"), S("//server/SHARE/\u00E4")));
  EXPECT_EQ(lComparer->GetHashCode(S("//Server/Share/\u00C4")), lComparer->GetHashCode(S("//server/SHARE/\u00E4")));
  EXPECT_FALSE(lComparer->Equals(S("\u0100"), S("\u0101"))); // above U+00FF: exact
  EXPECT_FALSE(lComparer->Equals(S("\u00D7"), S("\u00F7"))); // multiplication sign is no letter
  EXPECT_FALSE(lComparer->Equals(S("a"), S("ab")));
  EXPECT_EQ(TConcurrentIStringComparer::Instance().get(), lComparer.get());
}

TEST(StringUtilsComparer, CreateInstanceMakesNewObjects)
{
  EXPECT_NE(TConcurrentIStringComparer::CreateInstance().get(), TConcurrentIStringComparer::CreateInstance().get());
}

// ---- Variants ------------------------------------------------------------------------------------

TEST(StringUtilsVariants, Conversions)
{
  EXPECT_TRUE(VarIsNullOrEmpty(QVariant()));
  EXPECT_TRUE(VarIsNullOrEmpty(QVariant::fromValue(nullptr)));
  EXPECT_FALSE(VarIsNullOrEmpty(QVariant(QString()))); // an empty text is a value
  EXPECT_FALSE(VarIsNullOrEmpty(QVariant(0)));
  EXPECT_TRUE(VarIsDate(QVariant(QDateTime::currentDateTime())));
  EXPECT_FALSE(VarIsDate(QVariant(45000.5)));
  EXPECT_EQ(VarToIntDef(QVariant(), 7), 7);
  EXPECT_EQ(VarToIntDef(QVariant(S(" 12 ")), 7), 12);
  EXPECT_EQ(VarToIntDef(QVariant(S("abc")), 7), 7);
  EXPECT_EQ(VarToIntDef(QVariant(qlonglong(1) << 40), 7), 7); // overflow
  EXPECT_EQ(VarToIntDef(QVariant(2.5), 7), 2);                // half to even
  EXPECT_EQ(VarToIntDef(QVariant(true), 7), -1);
  EXPECT_DOUBLE_EQ(VarToFloatDef(QVariant(S("x")), 1.5), 1.5);
  EXPECT_DOUBLE_EQ(VarToFloatDef(QVariant(3), 1.5), 3.0);
  EXPECT_EQ(VarToInt64Def(QVariant(qlonglong(1) << 40), 7), qlonglong(1) << 40);
  EXPECT_EQ(VarToInt64Def(QVariant(S("123456789012")), 7), 123456789012LL);
  EXPECT_EQ(VarToInt64Def(QVariant(S("12x")), 7), 7);
  const QDateTime lLocal(QDate(2024, 3, 1), QTime(12, 0));
  EXPECT_EQ(VarToInt64Def(QVariant(lLocal), 7),
            static_cast<int64_t>(static_cast<uint64_t>(TQivFileTime::FromUnixTime(lLocal.toSecsSinceEpoch(), 0))));
}

TEST(StringUtilsVariants, ArraysAndDisplayText)
{
  EXPECT_EQ(VarArrayToText(QVariantList{S("a"), 2, S("c")}, S("|")), S("a|2|c"));
  EXPECT_EQ(VarArrayToText(QVariantList{S("a"), S(""), S("c")}, S("|")), S("a|c"));
  EXPECT_EQ(VarToDisplayText(QVariantList{S("x"), S("y"), S("z")}), S("x, y, z"));
  EXPECT_EQ(VarToDisplayText(QVariant()), S(""));
  EXPECT_EQ(VarToDisplayText(QVariant(42)), S("42"));
}

TEST(StringUtilsVariants, ColumnTextUsesThePropertyDisplayFormOfShellColumns)
{
  const QLocale lPrevious;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  struct TCase
  {
    QVariant Value;
    TShellColumnId Column;
    const char* Expected;
  };
  const TCase cCases[] = {
      // Sizes always in whole kilobytes, rounded up, with digit grouping.
      {QVariant(0), TShellColumns::Size(), "0 KB"},
      {QVariant(1), TShellColumns::Size(), "1 KB"},
      {QVariant(1024), TShellColumns::Size(), "1 KB"},
      {QVariant(1025), TShellColumns::Size(), "2 KB"},
      {QVariant(qlonglong(1234567)), TShellColumns::Size(), "1,206 KB"},
      // A size column holding no number shows its text.
      {QVariant(S("n/a")), TShellColumns::Size(), "n/a"},
      // Other described properties: their plain text.
      {QVariant(S("report.txt")), TShellColumns::Name(), "report.txt"},
      // Own columns, date/time columns and unknown keys: the variant's display text.
      {QVariant(1025), TViewTypeHelper::ToMetaData(vt_Size), "1025"},
      {QVariant(S("2024-01-02")), TShellColumnId::FromString(u"System.DateModified"), "2024-01-02"},
      {QVariant(QVariantList{S("a"), S("b")}), TShellColumns::Invalid(), "a, b"},
      {QVariant(), TShellColumns::Name(), ""},
  };
  for (const TCase& lCase : cCases)
    EXPECT_EQ(VarToColumnText(lCase.Value, lCase.Column), S(lCase.Expected))
        << lCase.Column.ToKeyText().toStdString() << " " << lCase.Expected;
  QLocale::setDefault(lPrevious);
}

} // namespace
