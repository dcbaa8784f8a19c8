// The wildcard engine: the table of every matcher's rules (WildcardCases.h) against the
// engine's rule sets, MatchesFileMask and the regular-expression form of WildcardToRegEx;
// then what the table cannot show: mask lists, exact letter case, delimiters, and the
// regular-expression form of literal runs.
#include "core/base/Qiv.StringUtils.h"
#include "core/base/Qiv.Wildcards.h"
#include "core/shell/Qiv.Shell.Types.SearchOptions.h"
#include "tests/core/WildcardCases.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

std::string Describe(const TWildcardCase& pCase)
{
  return (QStringLiteral("\"") + pCase.TextString() + QStringLiteral("\" ~ \"") + pCase.MaskString() +
          QStringLiteral("\""))
      .toStdString();
}

TWildcardRules Delimited(TWildcardRules pRules, QChar pDelimiter)
{
  pRules.Delimiter = pDelimiter;
  return pRules;
}

TEST(Wildcards, EveryRuleSetAnswersItsColumnOfTheTable)
{
  for (const TWildcardCase& lCase : WildcardCases()) {
    const QString lText = lCase.TextString();
    const QString lMask = lCase.MaskString();
    EXPECT_EQ(WildcardMatches(lText, lMask, cShellMaskRules), lCase.Spec) << Describe(lCase);
    EXPECT_EQ(WildcardMatches(lText, lMask, cFileMaskRules), lCase.FileMask) << Describe(lCase);
    EXPECT_EQ(WildcardMatches(lText, lMask, cConditionMaskRules), lCase.Condition) << Describe(lCase);
    EXPECT_EQ(WildcardMatches(lText, lMask, Delimited(cShellMaskRules, u'/')), lCase.Delimited) << Describe(lCase);
  }
}

TEST(Wildcards, MatchesFileMaskAnswersItsColumn)
{
  for (const TWildcardCase& lCase : WildcardCases())
    EXPECT_EQ(MatchesFileMask(lCase.TextString(), lCase.MaskString()), lCase.FileMask) << Describe(lCase);
}

// The regular-expression form, anchored and matched as conditions match, answers as the
// condition's rules do: it is the same rule table written for PCRE2.
TEST(Wildcards, TheRegularExpressionFormAnswersTheConditionColumn)
{
  for (const TWildcardCase& lCase : WildcardCases()) {
    const QRegularExpression lRegEx(QRegularExpression::anchoredPattern(WildcardToRegEx(lCase.MaskString())),
                                    QRegularExpression::CaseInsensitiveOption |
                                        QRegularExpression::DotMatchesEverythingOption);
    ASSERT_TRUE(lRegEx.isValid()) << Describe(lCase);
    EXPECT_EQ(lRegEx.match(lCase.TextString()).hasMatch(), lCase.Condition) << Describe(lCase);
  }
}

TEST(Wildcards, MaskListsSplitAtSemicolonsAndSkipEmptyMasks)
{
  const struct
  {
    const char* Text;
    const char* Masks;
    bool Trim;
    bool Matches;
  } cCases[] = {
      {"a.txt", "*.doc;*.txt", false, true},
      {"a.txt", "*.doc; *.txt", false, false},
      {"a.txt", "*.doc; *.txt ", true, true},
      {"a.txt", "", true, false},
      {"", ";;", true, false},
      {"", ";*;", false, true},
      {" ", " ", false, true},
      {" ", " ", true, false},
      {"a.txt", "*.doc;", true, false},
      {"readme", "*.doc;*.*", true, true},
  };
  for (const auto& lCase : cCases) {
    const QString lText = QString::fromUtf8(lCase.Text);
    const QString lMasks = QString::fromUtf8(lCase.Masks);
    EXPECT_EQ(WildcardMatchesAny(lText, lMasks, cShellMaskRules, lCase.Trim), lCase.Matches)
        << lCase.Text << " ~ " << lCase.Masks << " trim " << lCase.Trim;
    // The list split once answers the same, also as a copy of a list whose text is gone.
    TWildcardMaskList lCopy;
    {
      const TWildcardMaskList lList(lMasks, lCase.Trim);
      EXPECT_EQ(lList.Matches(lText, cShellMaskRules), lCase.Matches) << lCase.Text << " ~ " << lCase.Masks;
      lCopy = lList;
    }
    EXPECT_EQ(lCopy.Matches(lText, cShellMaskRules), lCase.Matches) << lCase.Text << " ~ " << lCase.Masks;
  }
}

// The file-mask rules ("*." for names without a dot, an optional ".*") through a split list.
TEST(Wildcards, SplitMaskListsFollowTheFileMaskRules)
{
  const QString lMasks = QStringLiteral(" *.TXT ;readme.*;*.;;Make?ile");
  const TWildcardMaskList lList(lMasks, true);
  for (const char16_t* lText :
       {u"a.txt", u"A.Txt", u"readme", u"readme.md", u"noext", u"Makefile", u"a.doc", u"txt", u"Makefile.am", u"a.b.c"})
    EXPECT_EQ(lList.Matches(lText, cFileMaskRules), WildcardMatchesAny(lText, lMasks, cFileMaskRules, true))
        << QString::fromUtf16(lText).toStdString();
  EXPECT_TRUE(lList.Matches(u"noext", cFileMaskRules));
  EXPECT_FALSE(lList.Matches(u"a.doc", cFileMaskRules));
}

TEST(Wildcards, ExactLetterCaseComparesUnitsAsTheyAre)
{
  TWildcardRules lRules = cShellMaskRules;
  lRules.CaseSensitivity = Qt::CaseSensitive;
  EXPECT_TRUE(WildcardMatches(u"Report.txt", u"R*.txt", lRules));
  EXPECT_FALSE(WildcardMatches(u"report.txt", u"R*.txt", lRules));
  EXPECT_FALSE(WildcardMatches(u"REPORT.TXT", u"*.txt", lRules));
}

// With a delimiter, components pair one for one; a trailing delimiter is an empty last
// component; another delimiter character is ordinary.
TEST(Wildcards, DelimitedMasksMatchComponentByComponent)
{
  const struct
  {
    const char16_t* Text;
    const char16_t* Mask;
    char16_t Delimiter;
    bool Matches;
  } cCases[] = {
      {u"/home/user/a.txt", u"/home/*/*.txt", u'/', true},
      {u"/home/user/x/a.txt", u"/home/*/*.txt", u'/', false},
      {u"/home/user/", u"/home/*/", u'/', true},
      {u"/home/user/", u"/home/*", u'/', false},
      {u"/home/user", u"/home/*/*", u'/', false},
      {u"C:\\Data\\a.txt", u"c:\\*\\*.TXT", u'\\', true},
      {u"C:\\Data\\x\\a.txt", u"c:\\*\\*.TXT", u'\\', false},
      {u"a/b\\c", u"*\\*", u'\\', true},
  };
  for (const auto& lCase : cCases)
    EXPECT_EQ(WildcardMatches(lCase.Text, lCase.Mask, Delimited(cShellMaskRules, lCase.Delimiter)), lCase.Matches)
        << QString::fromUtf16(lCase.Text).toStdString() << " ~ " << QString::fromUtf16(lCase.Mask).toStdString();
}

TEST(Wildcards, TheRegularExpressionFormEscapesEachLiteralRunByTheCallersRule)
{
  QStringList lRuns;
  const QString lForm = WildcardToRegExForm(u"a.b*?c*", [&](QStringView pRun) {
    lRuns.append(pRun.toString());
    return QStringLiteral("<") + pRun.toString() + QStringLiteral(">");
  });
  EXPECT_EQ(lForm, QStringLiteral("<a.b>.*.<c>.*"));
  EXPECT_EQ(lRuns, QStringList({QStringLiteral("a.b"), QStringLiteral("c")}));
  EXPECT_TRUE(WildcardToRegExForm(u"", [](QStringView) { return QStringLiteral("x"); }).isEmpty());
}

} // namespace
