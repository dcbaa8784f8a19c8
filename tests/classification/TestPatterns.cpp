// Pattern kinds: how each kind turns its text into a matcher, what each target tests,
// equality, and the scan-file element.
#include "ClassificationTestItems.h"
#include "classification/Qiv.FileGroupPattern.h"
#include "classification/Qiv.PatternMatching.h"
#include "classification/Qiv.PatternMatchingEx.h"
#include "core/time/Qiv.DateTime.h"
#include "core/time/Qiv.DateUtils.h"
#include "core/xml/Qiv.XMLUtils.FileStream.h"
#include "platform/Platform.FileNames.h"
#include "tests/core/WildcardCases.h"
#include "tests/support/XmlElementTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

// Builds a pattern with its target given outright, so no table row depends on the guess the
// shorter constructors make from the text. It covers the three classes in the switch. Any other
// value ends in the null return, and the table loops use the result without a null check, so a
// table row with a new class needs a case here first.
Ref<TCustomPattern> MakePattern(TPatternClass pClass, const QString& pText, TPatternTarget pTarget,
                                TPatternType pType = ptyInclude)
{
  switch (pClass) {
  case pcWildcard: return Make<TWildcardPattern>(pText, T(pTarget), pType);
  case pcRegEx: return Make<TRegExPattern>(pText, T(pTarget), pType);
  case pcExact: return Make<TExactPattern>(pText, T(pTarget), pType);
  }
  return nullptr;
}

// One row of the path table. Expected is the answer of the include form. The loop derives both
// exclude answers from it, so a row needs no separate value for them.
struct TPathCase
{
  TPatternClass Class;
  const char* Text;
  TPatternTarget Target;
  const char* Path;
  bool Expected;
};

// A row is judged on the part its target names, not on the whole path. "abc" on "/abc/ab" is false
// because the object name is just "ab", and the folder "abc" does not count. "src" as parent
// folder of "/p/src" is false too, because there "src" is the object itself and its parent is "p".
const TPathCase cPathCases[] = {
    // Wildcard texts without wildcards are contains / begins-with / ends-with tests, case ignored.
    {pcWildcard, "abc", ptaObjectName, "/x/xxABCyy", true},
    {pcWildcard, "abc", ptaObjectName, "/abc/ab", false},
    {pcWildcard, "abc*", ptaObjectName, "/x/AbCd", true},
    {pcWildcard, "abc*", ptaObjectName, "/x/xabc", false},
    {pcWildcard, "*abc", ptaObjectName, "/x/xabc", true},
    {pcWildcard, "*abc", ptaObjectName, "/x/abcx", false},
    {pcWildcard, "a*c", ptaObjectName, "/x/aBBBc", true},
    {pcWildcard, "a*c", ptaObjectName, "/x/abcd", false},
    {pcWildcard, "a?c", ptaObjectName, "/x/abc", true},
    {pcWildcard, "a?c", ptaObjectName, "/x/abbc", false},
    {pcWildcard, "*.txt;*.log", ptaObjectName, "/x/a.LOG", true},
    {pcWildcard, "*.txt;*.log", ptaObjectName, "/x/a.doc", false},
    // "*." stands for names without an extension.
    {pcWildcard, "*.", ptaObjectName, "/x/readme", true},
    {pcWildcard, "*.", ptaObjectName, "/x/a.txt", false},
    // Quoted: only the mask between the quotes, no stars added.
    {pcWildcard, "\"abc\"", ptaObjectName, "/x/ABC", true},
    {pcWildcard, "\"abc\"", ptaObjectName, "/x/xabc", false},
    // "*.*" on a name is reduced to "contains a dot"; as a file-type mask it takes every extension.
    {pcWildcard, "*.*", ptaObjectName, "/x/readme", false},
    {pcWildcard, "*.*", ptaObjectName, "/x/a.b", true},
    {pcWildcard, "*.*", ptaFileType, "/x/a.b", true},
    // A rooted path without wildcards: everything that begins with it.
    {pcWildcard, "/data/x", ptaFullPath, "/DATA/x", true},
    {pcWildcard, "/data/x", ptaFullPath, "/data/x/y/z", true},
    {pcWildcard, "/data/x", ptaFullPath, "/data/xy", true},
    {pcWildcard, "/data/x", ptaFullPath, "/other/data/x", false},
    // An unrooted one: anything that contains it.
    {pcWildcard, "data/x", ptaFullPath, "/other/data/x/y", true},
    {pcWildcard, "*.mp3", ptaFileType, "/a/song.MP3", true},
    {pcWildcard, "*.mp3", ptaFileType, "/a/song.mp4", false},
    {pcWildcard, "src", ptaParentFolderName, "/p/src/a.c", true},
    {pcWildcard, "src", ptaParentFolderName, "/p/src", false},
    {pcWildcard, "src", ptaAnyParentFolderName, "/p/src/q/a.c", true},
    {pcWildcard, "src", ptaAnyParentFolderName, "/p/q/a.c", false},
    // Regular expressions ignore case by default.
    {pcRegEx, "^a.c$", ptaObjectName, "/x/ABC", true},
    {pcRegEx, "^a.c$", ptaObjectName, "/x/abcd", false},
    {pcRegEx, "^/data/\\d+$", ptaFullPath, "/data/42", true},
    // Exact names: the whole name, case ignored; path columns also without a trailing delimiter.
    {pcExact, "readme.txt", ptaObjectName, "/x/README.TXT", true},
    {pcExact, "readme.txt", ptaObjectName, "/x/readme.txt.bak", false},
    {pcExact, "/data/x", ptaFullPath, "/data/x/", true},
    {pcExact, "/data/x", ptaFullPath, "/data/x/y", false},
    {pcExact, "src", ptaAnyParentFolderName, "/p/src/q/a.c", true},
    {pcExact, "src", ptaAnyParentFolderName, "/p/srcx/q/a.c", false},
};

} // namespace

TEST(Patterns, PathMatchingByKindAndTarget)
{
  for (const TPathCase& lCase : cPathCases) {
    // A new pattern for each row, so no matcher, target or type is carried over from the row
    // before.
    const Ref<TCustomPattern> lPattern = MakePattern(lCase.Class, QString::fromUtf8(lCase.Text), lCase.Target);
    EXPECT_EQ(lPattern->Matches(QString::fromUtf8(lCase.Path), true), lCase.Expected)
        << lCase.Text << " on " << lCase.Path;
    // The exclude form inverts the answer only when the pattern type is considered.
    const Ref<TCustomPattern> lExclude =
        MakePattern(lCase.Class, QString::fromUtf8(lCase.Text), lCase.Target, ptyExclude);
    // For "abc" on "/x/xxABCyy" the include form gives true, so the exclude form must give false
    // with the second argument true and true with it false.
    EXPECT_EQ(lExclude->Matches(QString::fromUtf8(lCase.Path), true), !lCase.Expected) << lCase.Text;
    EXPECT_EQ(lExclude->Matches(QString::fromUtf8(lCase.Path), false), lCase.Expected) << lCase.Text;
  }
}

// The empty path fails even the mask "*", and the inversion comes after that check. An exclude
// pattern therefore turns the built-in false into true and accepts an empty path.
TEST(Patterns, EmptyPathNeverMatchesBeforeInversion)
{
  EXPECT_FALSE(Make<TWildcardPattern>(QStringLiteral("*"), ptyInclude)->Matches(QString(), true));
  EXPECT_TRUE(Make<TWildcardPattern>(QStringLiteral("*"), ptyExclude)->Matches(QString(), true));
}

TEST(Patterns, FileAndFolderTargetsLookAtTheFileSystemAndTheItemKind)
{
  // The directory and all that is created in it are removed when this object goes out of scope, so
  // the string checks below must run while it lives.
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  ASSERT_TRUE(QDir(lFolder.path()).mkdir(QStringLiteral("thing")));
  const QString lFolderPath = lFolder.filePath(QStringLiteral("thing"));
  const QString lFilePath = lFolder.filePath(QStringLiteral("thing.txt"));
  QFile lFile(lFilePath);
  // Opening for writing is what creates the file. It may stay empty, since only its existence and
  // kind matter here.
  ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
  lFile.close();

  // "thing*" fits both "thing" and "thing.txt", so any difference in the answers comes from the
  // kind of object and not from the name.
  const auto lFileName = Make<TWildcardPattern>(QStringLiteral("thing*"), T(ptaFileName), ptyInclude);
  const auto lFolderName = Make<TWildcardPattern>(QStringLiteral("thing*"), T(ptaFolderName), ptyInclude);
  // A plain path string says nothing about its kind, which is why the folder and the file were
  // really created above.
  EXPECT_TRUE(lFileName->Matches(lFilePath, false));
  EXPECT_FALSE(lFileName->Matches(lFolderPath, false));
  EXPECT_TRUE(lFolderName->Matches(lFolderPath, false));
  EXPECT_FALSE(lFolderName->Matches(lFilePath, false));

  // The test never creates these paths. With an item the answer comes from the kind the item
  // itself reports, file or folder.
  EXPECT_TRUE(lFileName->Matches(FileItem(QStringLiteral("/a/thing.txt")).get(), false));
  EXPECT_FALSE(lFileName->Matches(FolderItem(QStringLiteral("/a/thing")).get(), false));
  EXPECT_TRUE(lFolderName->Matches(FolderItem(QStringLiteral("/a/thing")).get(), false));
  EXPECT_FALSE(lFolderName->Matches(FileItem(QStringLiteral("/a/thing.txt")).get(), false));
}

TEST(Patterns, ItemMatchingReadsTheTargetColumn)
{
  // One item serves all the checks, so each answer shows which part the target picks: the owner
  // "ann", the extension of "song.mp3", the direct parent "music", or the whole path, which begins
  // with "/home/ann".
  const Ref<TTestItem> lItem = FileItem(QStringLiteral("/home/ann/music/song.mp3"), QStringLiteral("ann"));
  EXPECT_TRUE(Make<TWildcardPattern>(QStringLiteral("ann"), T(ptaOwner), ptyInclude)->Matches(lItem.get(), false));
  EXPECT_FALSE(Make<TWildcardPattern>(QStringLiteral("bob"), T(ptaOwner), ptyInclude)->Matches(lItem.get(), false));
  EXPECT_TRUE(Make<TWildcardPattern>(QStringLiteral("*.mp3"), T(ptaFileType), ptyInclude)->Matches(lItem.get(), false));
  EXPECT_TRUE(
      Make<TWildcardPattern>(QStringLiteral("music"), T(ptaParentFolderName), ptyInclude)->Matches(lItem.get(), false));
  EXPECT_TRUE(
      Make<TWildcardPattern>(QStringLiteral("/home/ann"), T(ptaFullPath), ptyInclude)->Matches(lItem.get(), false));
}

// The form of the text decides which owner value is read. A complete identifier goes to the SID,
// in either letter case. An unfinished one such as "S-1-5-21-", or one with a stray letter at the
// end, is treated as a plain name, compared with "ann" and found different; it raises no error.
TEST(Patterns, OwnerPatternsInTheFormOfASecurityIdentifierReadTheOwnersSid)
{
  const Ref<TTestItem> lItem = FileItem(QStringLiteral("/home/ann/a.txt"), QStringLiteral("ann"));
  const struct
  {
    const char* Text;
    bool Expected;
  } cCases[] = {
      {"S-1-5-21-1000", true}, {"s-1-5-21-1000", true},   // a SID: compared with the owner's SID
      {"S-1-5-21-", false},    {"S-1-5-21-1000x", false}, // no SID: compared with the owner's name
      {"S-1-", false},         {"ann", true},
  };
  for (const auto& lCase : cCases)
    EXPECT_EQ(Make<TExactPattern>(QString::fromUtf8(lCase.Text), T(ptaOwner), ptyInclude)->Matches(lItem.get(), false),
              lCase.Expected)
        << lCase.Text;
}

TEST(Patterns, WildcardRebuildsOnEveryChange)
{
  // "*." starts as the special mask for names without an extension. Going from it to "*.txt" shows
  // that the special handling is dropped with the old text: "readme" matched before and must fail
  // afterwards.
  const auto lPattern = Make<TWildcardPattern>(QStringLiteral("*."), T(ptaObjectName), ptyInclude);
  EXPECT_TRUE(lPattern->Matches(QStringLiteral("/x/readme"), false));
  lPattern->SetPattern(QStringLiteral("*.txt"));
  EXPECT_FALSE(lPattern->Matches(QStringLiteral("/x/readme"), false));
  EXPECT_TRUE(lPattern->Matches(QStringLiteral("/x/a.txt"), false));

  // A file-type mask "*.*" through SetPattern is held as a five-character mask; a rebuild
  // by a target change holds the three-character one.
  lPattern->SetTarget(T(ptaFileType));
  // The target has to be the file type already when the text is set, since the longer mask comes
  // from SetPattern working under that target.
  lPattern->SetPattern(QStringLiteral("*.*"));
  EXPECT_EQ(lPattern->GetEffectivePattern(), QStringLiteral("*.*.*"));
  // The target is the same as before, yet the call must still rebuild. A setter that returned
  // early on an unchanged value would leave "*.*.*" in place and fail the next check.
  lPattern->SetTarget(T(ptaFileType));
  EXPECT_EQ(lPattern->GetEffectivePattern(), QStringLiteral("*.*"));
  // Back to the object name, so the blank texts below are not handled under the file-type target.
  lPattern->SetTarget(T(ptaObjectName));

  // Blanks only: stored between two stars.
  lPattern->SetPattern(QStringLiteral("  "));
  // GetPattern itself returns the stars, so here the stored text is changed and not just the
  // effective mask. For "abc" the stars appear in the display form.
  EXPECT_EQ(lPattern->GetPattern(), QStringLiteral("*  *"));
  // The tab and the control character U+0001 count as blanks like the space, so this mixture is
  // wrapped in stars as well.
  lPattern->SetPattern(QStringLiteral(" \t\x01"));
  EXPECT_EQ(lPattern->GetPattern(), QStringLiteral("* \t\x01*"));
  // A no-break space is a character, not a blank.
  lPattern->SetPattern(QStringLiteral("\u00a0"));
  // The text comes back without stars, which shows that it was not taken for blanks. A
  // Unicode-wide space test would include this character and change the result.
  EXPECT_EQ(lPattern->GetPattern(), QStringLiteral("\u00a0"));
}

TEST(Patterns, DateInAWildcardTextIsTheDateOfTheRebuild)
{
  // Around midnight the date may change between the rebuild and the check: take both sides.
  const QString lBefore = TDateUtils::DateTimeToString(Now(), dfDate, true);
  const auto lPath = Make<TWildcardPattern>(QStringLiteral("/backup/%date%"), T(ptaFullPath), ptyInclude);
  // The placeholder is in capitals here and in small letters above: both spellings are replaced.
  const auto lName = Make<TWildcardPattern>(QStringLiteral("log-%DATE%.txt"), T(ptaObjectName), ptyInclude);
  const QString lAfter = TDateUtils::DateTimeToString(Now(), dfDate, true);
  // With an empty date the comparisons below could pass for a placeholder that was simply deleted,
  // so the test stops here in that case.
  ASSERT_FALSE(lBefore.isEmpty());
  const QString lPathMask = lPath->GetEffectivePattern();
  // The effective pattern is the text with the date put in and nothing added. That a rooted path
  // also covers what lies below it shows in the display form, as "/data*", but not in this value.
  EXPECT_TRUE(lPathMask == QStringLiteral("/backup/") + lBefore || lPathMask == QStringLiteral("/backup/") + lAfter)
      << qPrintable(lPathMask);
  const QString lNameMask = lName->GetEffectivePattern();
  EXPECT_TRUE(lNameMask == QStringLiteral("log-%1.txt").arg(lBefore) ||
              lNameMask == QStringLiteral("log-%1.txt").arg(lAfter))
      << qPrintable(lNameMask);
  // The text itself keeps the placeholder.
  EXPECT_EQ(lName->GetPattern(), QStringLiteral("log-%DATE%.txt"));
}

// The refusal concerns an empty text that is passed in. Constructing a pattern with no arguments
// at all is allowed, and the Assign test relies on it. An exact pattern keeps the empty text as it
// is.
TEST(Patterns, EmptyTextIsRefusedExceptByExactPatterns)
{
  EXPECT_THROW(Make<TWildcardPattern>(QString(), ptyInclude), EInvalidArgumentValue);
  EXPECT_THROW(Make<TRegExPattern>(QString(), ptyInclude), EInvalidArgumentValue);
  const auto lExact = Make<TExactPattern>(QString(), ptyInclude);
  EXPECT_EQ(lExact->GetPattern(), QString());
}

TEST(Patterns, InvalidRegularExpressionNeverMatchesAndRaisesNothing)
{
  // The group is never closed, so the expression cannot compile. The constructor still succeeds,
  // unlike with an empty text; the failure is kept in the object and read through IsValid and
  // ErrorMessage.
  const auto lPattern = Make<TRegExPattern>(QStringLiteral("(abc"), ptyInclude);
  EXPECT_FALSE(lPattern->Matches(QStringLiteral("/x/abc"), false));
  EXPECT_FALSE(lPattern->IsValid());
  EXPECT_FALSE(lPattern->ErrorMessage().isEmpty());
  // Fixing the text makes it valid again.
  lPattern->SetPattern(QStringLiteral("(abc)"));
  EXPECT_TRUE(lPattern->IsValid());
  EXPECT_TRUE(lPattern->ErrorMessage().isEmpty());
  // The same object matches again, so the error state belongs to the current text and does not
  // outlast it.
  EXPECT_TRUE(lPattern->Matches(QStringLiteral("/x/abc"), false));
}

TEST(Patterns, RegularExpressionMatchesRunInsideLimits)
{
  // The handler below captures nothing, so whatever it writes to must have static storage.
  static std::atomic<int> sReports{0};
  static QString sMessage;
  // Statics survive the end of the test. Without the reset, a repeated run in the same process
  // would start from the old count.
  sReports = 0;
  // The handler set before is kept so that it can be put back once the counted part is over.
  const TRegExLimitHandler lBefore = SetRegExLimitHandler([](const QString& pMessage) {
    sMessage = pMessage;
    ++sReports;
  });
  // Exponential backtracking: 20 letters need more steps than the limit allows, though
  // fewer than PCRE2's own default limit.
  const TCompiledRegEx lRegEx(QStringLiteral("(a+)+$"), TCompiledRegEx::TOptions{});
  ASSERT_TRUE(lRegEx.IsValid());
  const QString lText = QString(20, QLatin1Char('a')) + QStringLiteral("b");
  // A stopped search returns -1, the same as an honest "not found". Only LimitReached tells the
  // two apart. The second call is there to show that a further stop is not reported again.
  EXPECT_EQ(lRegEx.IndexIn(lText), -1);
  EXPECT_EQ(lRegEx.IndexIn(lText), -1);
  EXPECT_TRUE(lRegEx.LimitReached());
  EXPECT_EQ(sReports.load(), 1); // once per expression
  EXPECT_TRUE(sMessage.contains(QStringLiteral("(a+)+$")));
  EXPECT_EQ(lRegEx.LimitMessage(), sMessage);
  // Texts within the limits still match, and leave no report.
  const TCompiledRegEx lHarmless(QStringLiteral("(a+)+$"), TCompiledRegEx::TOptions{});
  // The match starts after the "x", at index 1, and runs to the end of the text.
  EXPECT_EQ(lHarmless.IndexIn(QStringLiteral("xaaa")), 1);
  EXPECT_FALSE(lHarmless.LimitReached());
  EXPECT_TRUE(lHarmless.LimitMessage().isEmpty());
  // Put back before the pattern below runs into the limit, so that stop goes to the earlier
  // handler and cannot change sReports or sMessage.
  SetRegExLimitHandler(lBefore);
  EXPECT_EQ(sReports.load(), 1);
  // A pattern tells of its own expression's stop, and a new text starts afresh.
  TRegExPattern lPattern(QStringLiteral("(a+)+$"), ptyInclude);
  EXPECT_TRUE(lPattern.LimitMessage().isEmpty());
  // The object name of this path is exactly lText, so the pattern's expression gets the same input
  // as lRegEx and stops in the same way. That is why the two messages can be compared for
  // equality.
  EXPECT_FALSE(lPattern.Matches(QStringLiteral("/x/") + lText, false));
  EXPECT_EQ(lPattern.LimitMessage(), lRegEx.LimitMessage());
  lPattern.SetPattern(QStringLiteral("a+$"));
  EXPECT_TRUE(lPattern.LimitMessage().isEmpty());
  EXPECT_TRUE(lPattern.Matches(QStringLiteral("/x/aaa"), false));
}

TEST(Patterns, RegularExpressionCompileErrorNamesTheOffset)
{
  // An empty string means that the expression compiles. There is no separate success flag.
  EXPECT_TRUE(TCompiledRegEx::CompileError(QStringLiteral("^a[0-9]+$"), true).isEmpty());
  const QString lError = TCompiledRegEx::CompileError(QStringLiteral("ab(c"), true);
  EXPECT_TRUE(lError.contains(QStringLiteral("missing closing parenthesis"))) << lError.toStdString();
  // The offset is where the compiler gave up, not where the group opens. "ab(c" has four
  // characters and the parenthesis is still missing at its end, so it reports 4 and not 2. The
  // wording comes from PCRE2.
  EXPECT_TRUE(lError.endsWith(QStringLiteral("at offset 4"))) << lError.toStdString();
}

TEST(Patterns, RegularExpressionReplacesEveryMatch)
{
  // Expected may be null, which stands for 100 times "b", the one result too long to write out in
  // the table.
  struct TCase
  {
    const char* Pattern;
    bool NotEmpty;
    const char* Text;
    const char* Replacement;
    const char* Expected;
  };
  // With NotEmpty, "x*" on "axxbx" replaces "xx" and the last "x", giving "a-b-". Without it, "x*"
  // on "ab" also matches the empty text at positions 0, 1 and 2, giving "-a-b-". The long row
  // turns ten letters into ten characters each, 100 in all. The last row finds nothing and returns
  // the text unchanged.
  const TCase lCases[] = {
      {"(\\w+)-(\\w+)", false, "left-right", "$2-$1", "right-left"},
      {"x*", true, "axxbx", "-", "a-b-"},
      {"x*", false, "ab", "-", "-a-b-"},
      // far longer than the text (100 times "b"): the first buffer is too short
      {"a", false, "aaaaaaaaaa", "bbbbbbbbbb", nullptr},
      {"q", false, "abc", "z", "abc"},
  };
  for (const TCase& lCase : lCases) {
    TCompiledRegEx::TOptions lOptions;
    lOptions.NotEmpty = lCase.NotEmpty;
    const TCompiledRegEx lRegEx(QString::fromUtf8(lCase.Pattern), lOptions);
    QString lResult, lError;
    // True means that the replacement ran without an error, not that something was replaced: the
    // row with "q" matches nothing and still has to return true.
    EXPECT_TRUE(lRegEx.ReplaceAll(QString::fromUtf8(lCase.Text), QString::fromUtf8(lCase.Replacement), lResult, lError))
        << lCase.Pattern << ": " << lError.toStdString();
    const QString lExpected = lCase.Expected ? QString::fromUtf8(lCase.Expected) : QString(100, u'b');
    EXPECT_EQ(lResult, lExpected) << lCase.Pattern;
  }
  // An invalid expression, and a reference to a group it does not have: an error, the
  // result untouched.
  QString lResult = QStringLiteral("kept"), lError;
  EXPECT_FALSE(TCompiledRegEx(QStringLiteral("([a"), {}).ReplaceAll(u"abc", QStringLiteral("z"), lResult, lError));
  EXPECT_FALSE(lError.isEmpty());
  // Cleared so that the next check can pass only on a message written by the second call.
  lError.clear();
  // The expression is valid and does match the "a" in "abc", so the error comes from the
  // replacement text: there is no group 7.
  EXPECT_FALSE(TCompiledRegEx(QStringLiteral("a"), {}).ReplaceAll(u"abc", QStringLiteral("$7"), lResult, lError));
  EXPECT_FALSE(lError.isEmpty());
  EXPECT_EQ(lResult, QStringLiteral("kept"));
}

TEST(Patterns, RegularExpressionCaseOption)
{
  // The last argument has the opposite sense of the property: false means "do not ignore case", so
  // GetCaseSensitive gives true on the next line.
  const auto lPattern = Make<TRegExPattern>(QStringLiteral("^a"), ptyInclude, false);
  EXPECT_TRUE(lPattern->GetCaseSensitive());
  EXPECT_FALSE(lPattern->Matches(QStringLiteral("/x/Abc"), false));
  // The display form puts the expression between slashes and adds "i" only when case is ignored,
  // so it has to change together with the option.
  EXPECT_EQ(lPattern->ToString(), QStringLiteral("/^a/"));
  lPattern->SetCaseSensitive(false);
  EXPECT_TRUE(lPattern->Matches(QStringLiteral("/x/Abc"), false)); // compiled again with the new option
  EXPECT_EQ(lPattern->ToString(), QStringLiteral("/^a/i"));
}

TEST(Patterns, DisplayFormsAndMatchesAll)
{
  // The display form shows the stars that a text without wildcards implies: on both sides for a
  // name, only at the end for a rooted full path. A text that has its own star, such as "a*", gets
  // no more.
  EXPECT_EQ(Make<TWildcardPattern>(QStringLiteral("abc"), ptyInclude)->ToString(), QStringLiteral("*abc*"));
  EXPECT_EQ(Make<TWildcardPattern>(QStringLiteral("a*"), ptyInclude)->ToString(), QStringLiteral("a*"));
  EXPECT_EQ(Make<TWildcardPattern>(QStringLiteral("/data"), T(ptaFullPath), ptyInclude)->ToString(),
            QStringLiteral("/data*"));
  // Exact patterns are shown in quotes, the notation that also keeps a wildcard text from getting
  // stars.
  EXPECT_EQ(Make<TExactPattern>(QStringLiteral("abc"), ptyInclude)->ToString(), QStringLiteral("\"abc\""));

  EXPECT_TRUE(Make<TWildcardPattern>(QStringLiteral("*"), ptyInclude)->MatchesAll());
  // With the exclude type the mask "*" rejects every non-empty path, so it cannot count as
  // matching all.
  EXPECT_FALSE(Make<TWildcardPattern>(QStringLiteral("*"), ptyExclude)->MatchesAll());
  // For a regular expression ".*" the answer is true with the exclude type as well, unlike the
  // wildcard in the check above.
  EXPECT_TRUE(Make<TRegExPattern>(QStringLiteral(".*"), ptyExclude)->MatchesAll());
  // The text "x" would not match everything. Only the inactive state makes the answer true.
  const auto lInactive = Make<TExactPattern>(QStringLiteral("x"), ptyInclude);
  lInactive->SetActive(false);
  EXPECT_TRUE(lInactive->MatchesAll());
}

TEST(Patterns, TargetIsGuessedFromTheText)
{
  // These constructors get no target, so it is taken from the text: a leading delimiter or a drive
  // letter points to the full path, everything else here to the object name.
  EXPECT_EQ(Make<TWildcardPattern>(QStringLiteral("/data/*"), ptyInclude)->GetTarget(), T(ptaFullPath));
  EXPECT_EQ(Make<TWildcardPattern>(QStringLiteral("C:\\data"), ptyInclude)->GetTarget(), T(ptaFullPath));
  EXPECT_EQ(Make<TWildcardPattern>(QStringLiteral("*.tmp"), ptyInclude)->GetTarget(), T(ptaObjectName));
  // In a regular expression a backslash is usually an escape. The one in "a\d" belongs to the
  // digit class and must not make the text look like a path.
  EXPECT_EQ(Make<TRegExPattern>(QStringLiteral("a\\d"), ptyInclude)->GetTarget(), T(ptaObjectName));
  // After the C++ escapes the expression is "c:\\data", which matches the text "c:\data". The
  // drive letter makes it a full path.
  EXPECT_EQ(Make<TRegExPattern>(QStringLiteral("c:\\\\data"), ptyInclude)->GetTarget(), T(ptaFullPath));
}

TEST(Patterns, EqualityIgnoresTextCaseButNotClassTypeOrTarget)
{
  // The second argument of Equals says whether the active state counts too. The unequal cases for
  // class, type and target pass false, so the one difference each of them contains must be enough
  // by itself.
  const Ref<IPattern> lWildcard = Make<TWildcardPattern>(QStringLiteral("ABC"), ptyInclude);
  EXPECT_TRUE(lWildcard->Equals(Make<TWildcardPattern>(QStringLiteral("abc"), ptyInclude), true));
  EXPECT_FALSE(lWildcard->Equals(Make<TExactPattern>(QStringLiteral("abc"), ptyInclude), false));
  EXPECT_FALSE(lWildcard->Equals(Make<TWildcardPattern>(QStringLiteral("abc"), ptyExclude), false));
  // lWildcard had its target guessed as the object name, so naming the file-name target here is
  // the only difference.
  EXPECT_FALSE(lWildcard->Equals(Make<TWildcardPattern>(QStringLiteral("abc"), T(ptaFileName), ptyInclude), false));
  const auto lInactive = Make<TWildcardPattern>(QStringLiteral("abc"), ptyInclude);
  lInactive->SetActive(false);
  EXPECT_TRUE(lWildcard->Equals(lInactive, false));
  EXPECT_FALSE(lWildcard->Equals(lInactive, true));
  // Comparing with null gives false and raises nothing.
  EXPECT_FALSE(lWildcard->Equals(nullptr, false));
}

TEST(Patterns, AssignKeepsTheKindAndCopiesTheState)
{
  // The text, target, type, case option and active state are all set on the source, so a property
  // left out by Assign has a chance to show.
  const auto lSource = Make<TRegExPattern>(QStringLiteral("^x"), T(ptaFullPath), ptyExclude);
  lSource->SetCaseSensitive(true);
  lSource->SetActive(false);
  const auto lTarget = Make<TRegExPattern>();
  lTarget->Assign(lSource);
  EXPECT_TRUE(lTarget->Equals(lSource, true));
  EXPECT_TRUE(lTarget->GetCaseSensitive());
  // Assigning across kinds copies the text but does not turn the target into a regular expression.
  // From then on "^x" is read as a wildcard text, where "^" has no special meaning.
  const auto lWildcard = Make<TWildcardPattern>();
  lWildcard->Assign(lSource);
  EXPECT_EQ(lWildcard->PatternClass(), pcWildcard);
  EXPECT_EQ(lWildcard->GetPattern(), QStringLiteral("^x"));
}

TEST(Patterns, AnswersItsCancellationToken)
{
  const auto lPattern = Make<TWildcardPattern>(QStringLiteral("x"), ptyInclude);
  // The token is asked for through the general interface, as code that knows nothing of patterns
  // would do.
  const Ref<ICancellationToken> lToken = Supports<ICancellationToken>(static_cast<IInterface*>(lPattern.get()));
  ASSERT_TRUE(lToken);
  // The pointers are compared because the answer has to be the pattern's own token. A separate one
  // would never see a cancellation made on the pattern.
  EXPECT_EQ(lToken.get(), lPattern->CancellationToken().get());
}

TEST(Patterns, ContentSearchTextsAreSplitOnlyInBraces)
{
  // The braces disappear and ";" separates. The blank inside "b c" does not, so a search text may
  // contain several words.
  EXPECT_EQ(TCustomPattern::SplitSearchTexts(QStringLiteral("{a;b c;d}")),
            (QStringList{QStringLiteral("a"), QStringLiteral("b c"), QStringLiteral("d")}));
  // Braces without ";" are not a list: the text stays whole and keeps its braces. Without braces,
  // ";" is an ordinary character.
  EXPECT_EQ(TCustomPattern::SplitSearchTexts(QStringLiteral("{ab}")), QStringList{QStringLiteral("{ab}")});
  EXPECT_EQ(TCustomPattern::SplitSearchTexts(QStringLiteral("a;b")), QStringList{QStringLiteral("a;b")});
}

TEST(Patterns, ContentTargetsSearchTheFileForEverySplitText)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  const QString lPath = lDir.filePath(QStringLiteral("a.txt"));
  {
    // The file object lives only inside this block. Its destructor flushes and closes the file, so
    // the content is on disk before the first pattern reads it.
    QFile lFile(lPath);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write("a RED car and a Green tree\n");
  }
  // The file contains "RED" and "Green". "{red;green}" therefore succeeds only where case is
  // ignored, while "{RED;Green}" has the exact letters and succeeds on the case-sensitive target
  // too.
  struct TCase
  {
    const char* Text;
    TPatternTarget Target;
    bool Expected;
  } const cCases[] = {
      {"{red;green}", ptaFileContentCaseInsensitive, true},
      {"{red;blue}", ptaFileContentCaseInsensitive, false}, // every text must be found
      {"{RED;Green}", ptaFileContent, true},
      {"{red;green}", ptaFileContent, false},          // the case counts on the case-sensitive target
      {"{car}", ptaFileContentCaseInsensitive, false}, // no ";": the braces are searched too
  };
  for (const TCase& c : cCases) {
    const auto lPattern = Make<TWildcardPattern>(QString::fromLatin1(c.Text), T(c.Target), ptyInclude);
    EXPECT_EQ(lPattern->Matches(lPath, false), c.Expected) << c.Text;
  }
  const auto lPattern =
      Make<TWildcardPattern>(QStringLiteral("{red;green}"), T(ptaFileContentCaseInsensitive), ptyInclude);
  // A folder never matches a content pattern.
  EXPECT_FALSE(lPattern->Matches(FolderItem(lDir.path()).get(), false));
  // A file that cannot be read is an error, not a silent "no".
  EXPECT_THROW(lPattern->Matches(lDir.filePath(QStringLiteral("missing.txt")), false), EOSError);
}

// ---- Scan-file element --------------------------------------------------------------------

TEST(Patterns, ElementRoundTripKeepsClassTextTargetTypeAndActivity)
{
  // The text contains the characters that XML must escape in an attribute, so the round trip also
  // proves that they are written and read back correctly.
  const auto lPattern = Make<TExactPattern>(QStringLiteral("a<b>&\"c\""), T(ptaFolderName), ptyExclude);
  lPattern->SetActive(false);
  QString lText;
  // Returns the attributes as a reader gets them, for the way back, and puts the raw element into
  // lText, for the check of what is written.
  const QXmlStreamAttributes lAttributes = WrittenElement(*lPattern, QStringLiteral("Pattern"), &lText);
  // One unbroken piece is compared, so the order of the attributes is fixed along with their
  // values. The target is written as two attributes, and an inactive pattern has Active "0".
  EXPECT_TRUE(lText.contains(
      QStringLiteral("Class=\"TExactPattern\" Text=\"a&lt;b&gt;&amp;&quot;c&quot;\" Active=\"0\" "
                     "Target_fmtid=\"{B0461F53-EAF6-4DA1-B879-BEA641BF670E}\" Target_pid=\"55\" PatternType=\"1\"")))
      << qPrintable(lText);
  const Ref<TCustomPattern> lRead = TCustomPattern::CreateForXML(lAttributes);
  // The real class is checked by name, because CreateForXML returns the base type and has to
  // choose the class from the Class attribute.
  EXPECT_EQ(QString::fromLatin1(lRead->metaObject()->className()), QStringLiteral("TExactPattern"));
  EXPECT_TRUE(lRead->Equals(lPattern, true));
}

TEST(Patterns, ElementOfOlderFilesNamesTheTargetByOrdinal)
{
  // These attributes have no Target_fmtid or Target_pid, so the target has to come from
  // PatternTarget.
  const Ref<TCustomPattern> lRead = TCustomPattern::CreateForXML(XmlAttributes({{"Class", "TWildcardPattern"},
                                                                                {"Text", "tmp"},
                                                                                {"Active", "-1"},
                                                                                {"PatternTarget", "5"},
                                                                                {"PatternType", "0"}}));
  // The number 5 must go on meaning ptaFolderName. Reordering the targets without regard to this
  // would change what older scan files say.
  EXPECT_EQ(lRead->GetTarget(), T(ptaFolderName));
  // Active is stored as "-1" for true, the value the current writer uses as well.
  EXPECT_TRUE(lRead->GetActive());
}

TEST(Patterns, ElementWithAnUnknownClassIsRefused)
{
  try {
    TCustomPattern::CreateForXML(XmlAttributes(
        {{"Class", "TNoSuchPattern"}, {"Text", "x"}, {"Active", "0"}, {"PatternType", "0"}, {"PatternTarget", "0"}}));
    // FAIL leaves the test at once, so the check below the handler does not run if no exception
    // came.
    FAIL() << "no exception";
  } catch (const EUnknownValueException& lError) {
    // The message is compared in full, so its text in the pattern code and the text here can only
    // be changed together.
    EXPECT_EQ(lError.Message(),
              QStringLiteral("Class \"TNoSuchPattern\" is no knonw class derived by TCustomPattern."));
  }
  // The class is known this time, but the text, target and type are absent. That is a conversion
  // error, a different exception from the one for an unknown class.
  EXPECT_THROW(TCustomPattern::CreateForXML(XmlAttributes({{"Class", "TWildcardPattern"}, {"Active", "0"}})),
               EConvertError);
}

// The mask rules of patterns and mask lists, in the table of every matcher's rules.
TEST(MaskMatching, MatchesSpecAnswersItsColumnOfTheWildcardTable)
{
  // The table holds one expected answer per kind of matcher, and Spec is the column for this
  // function. A row changed for another matcher must leave Spec as it is.
  for (const TWildcardCase& lCase : WildcardCases())
    EXPECT_EQ(MatchesSpec(lCase.TextString(), lCase.MaskString()), lCase.Spec) << lCase.Text << " ~ " << lCase.Mask;
}

// ---- Delimiters of the item's target ------------------------------------------------------

namespace {

// A byte that is no UTF-8 decodes to a private-use character (U+EF00 + byte).
const QString cPrivateUseName = DecodeFileName(QByteArray("caf\xE9.txt"));

// Holds QString, unlike the first table, because some rows use text computed from cPrivateUseName,
// such as its upper-case form or its fourth character alone.
struct TNameCase
{
  TPatternClass Class;
  QString Text;
  TPatternTarget Target;
  QString Path;
  bool Expected;
};

std::vector<TNameCase> NameCases()
{
  const QString lPrivateUse = QStringLiteral("/data/") + cPrivateUseName;
  return {
      // On a local path "\" is a name character: "a\b" is one name, its parent is "x".
      {pcExact, QStringLiteral("a\\b"), ptaObjectName, QStringLiteral("/x/a\\b"), true},
      {pcExact, QStringLiteral("b"), ptaObjectName, QStringLiteral("/x/a\\b"), false},
      {pcWildcard, QStringLiteral("\"x\""), ptaParentFolderName, QStringLiteral("/x/a\\b"), true},
      {pcWildcard, QStringLiteral("\"a\""), ptaParentFolderName, QStringLiteral("/x/a\\b"), false},
      {pcWildcard, QStringLiteral("\"a\\b\""), ptaParentFolderName, QStringLiteral("/x/a\\b/f"), true},
      {pcExact, QStringLiteral("a"), ptaAnyParentFolderName, QStringLiteral("/x/a\\b/f"), false},
      {pcExact, QStringLiteral("a\\b"), ptaAnyParentFolderName, QStringLiteral("/x/a\\b/f"), true},
      {pcWildcard, QStringLiteral("\"a\""), ptaAnyParentFolderName, QStringLiteral("/x/a\\b/f"), false},
      {pcRegEx, QStringLiteral("^b$"), ptaObjectName, QStringLiteral("/x/a\\b"), false},
      {pcWildcard, QStringLiteral("*."), ptaObjectName, QStringLiteral("/x/a.d\\b"), false},
      {pcWildcard, QStringLiteral("*.c"), ptaFileType, QStringLiteral("/x/a\\b.c"), true},
      {pcExact, QStringLiteral("/x/a\\"), ptaFullPath, QStringLiteral("/x/a\\"), true},
      {pcExact, QStringLiteral("/x/a"), ptaFullPath, QStringLiteral("/x/a\\"), false},
      // Windows forms (scan files written on Windows) keep "\" as a delimiter.
      {pcExact, QStringLiteral("x.txt"), ptaObjectName, QStringLiteral("C:\\data\\x.txt"), true},
      {pcExact, QStringLiteral("data"), ptaParentFolderName, QStringLiteral("C:\\data\\x.txt"), true},
      {pcExact, QStringLiteral("data"), ptaAnyParentFolderName, QStringLiteral("\\\\srv\\share\\data\\x.txt"), true},
      {pcExact, QStringLiteral("C:\\data"), ptaFullPath, QStringLiteral("C:\\data\\"), true},
      // Private-use names from the file-name codec are ordinary characters to every kind.
      {pcExact, cPrivateUseName, ptaObjectName, lPrivateUse, true},
      {pcExact, cPrivateUseName.toUpper(), ptaObjectName, lPrivateUse, true},
      {pcExact, QStringLiteral("cafe.txt"), ptaObjectName, lPrivateUse, false},
      {pcWildcard, QStringLiteral("caf?.TXT"), ptaObjectName, lPrivateUse, true},
      {pcWildcard, QStringLiteral("caf??.txt"), ptaObjectName, lPrivateUse, false},
      {pcWildcard, cPrivateUseName.mid(3, 1), ptaObjectName, lPrivateUse, true},
      {pcRegEx, QStringLiteral("^caf\\x{efe9}\\.txt$"), ptaObjectName, lPrivateUse, true},
      {pcRegEx, QStringLiteral("^caf.\\.txt$"), ptaObjectName, lPrivateUse, true},
      {pcRegEx, QStringLiteral("^caf\\.txt$"), ptaObjectName, lPrivateUse, false},
      {pcWildcard, QStringLiteral("/data/caf*"), ptaFullPath, lPrivateUse, true},
  };
}

} // namespace

TEST(Patterns, PathsSplitAtTheDelimiterOfTheirForm)
{
  // Three letters, one private-use character and ".txt" make 8. The rows take the character at
  // index 3, so the test stops here if the name was decoded in another way.
  ASSERT_EQ(cPrivateUseName.size(), 8);
  // The byte 0xE9 opens a longer UTF-8 sequence, but a "." follows, so it is not valid there. It
  // is kept as 0xEF00 + 0xE9 = 0xEFE9, the value that the regular expression row writes out.
  ASSERT_EQ(cPrivateUseName[3].unicode(), 0xEFE9);
  for (const TNameCase& lCase : NameCases()) {
    const Ref<TCustomPattern> lPattern = MakePattern(lCase.Class, lCase.Text, lCase.Target);
    EXPECT_EQ(lPattern->Matches(lCase.Path, false), lCase.Expected)
        << qPrintable(lCase.Text) << " on " << qPrintable(lCase.Path);
  }
}

TEST(Patterns, ItemsSplitTheirPathsAtTheirTargetsDelimiter)
{
  // A local item: "\" belongs to the folder name "a\b".
  const Ref<TTestItem> lLocal = FileItem(QStringLiteral("/x/a\\b/f.txt"));
  // The item carries its own delimiter, and matching an item uses it to split the path.
  lLocal->SetPathDelimiter(QStringLiteral("/"));
  EXPECT_TRUE(Make<TWildcardPattern>(QStringLiteral("\"a\\b\""), T(ptaParentFolderName), ptyInclude)
                  ->Matches(lLocal.get(), false));
  // "b" would be a folder name only if the path were split at the backslash.
  EXPECT_FALSE(
      Make<TExactPattern>(QStringLiteral("b"), T(ptaAnyParentFolderName), ptyInclude)->Matches(lLocal.get(), false));
  EXPECT_TRUE(
      Make<TExactPattern>(QStringLiteral("a\\b"), T(ptaAnyParentFolderName), ptyInclude)->Matches(lLocal.get(), false));

  // A target that names "\" as its delimiter splits there, whatever the form of the path.
  const Ref<TTestItem> lRemote = FileItem(QStringLiteral("host\\share\\dir\\f.txt"));
  // This path has neither a drive letter nor two leading backslashes, so its form alone would make
  // it one long local name. The delimiter set here is what turns "dir" and "share" into folders.
  lRemote->SetPathDelimiter(QStringLiteral("\\"));
  EXPECT_TRUE(
      Make<TExactPattern>(QStringLiteral("dir"), T(ptaParentFolderName), ptyInclude)->Matches(lRemote.get(), false));
  EXPECT_TRUE(
      Make<TExactPattern>(QStringLiteral("dir"), T(ptaAnyParentFolderName), ptyInclude)->Matches(lRemote.get(), false));
  EXPECT_TRUE(Make<TWildcardPattern>(QStringLiteral("\"share\""), T(ptaAnyParentFolderName), ptyInclude)
                  ->Matches(lRemote.get(), false));
}

TEST(Patterns, GuessedTargetKeepsALocalBackslashInTheName)
{
  // One backslash inside a text is no sign of a path. It takes a root, a drive letter or two
  // leading backslashes, as in the third check.
  EXPECT_EQ(Make<TWildcardPattern>(QStringLiteral("a\\b*"), ptyInclude)->GetTarget(), T(ptaObjectName));
  EXPECT_EQ(Make<TExactPattern>(QStringLiteral("a\\b"), ptyInclude)->GetTarget(), T(ptaObjectName));
  EXPECT_EQ(Make<TWildcardPattern>(QStringLiteral("\\\\srv\\share"), ptyInclude)->GetTarget(), T(ptaFullPath));
  // The expression is "a\\b", which stands for one literal backslash between two letters, so it is
  // a name by the same rule as the wildcard text.
  EXPECT_EQ(Make<TRegExPattern>(QStringLiteral("a\\\\b"), ptyInclude)->GetTarget(), T(ptaObjectName));
  // The "^" in front does not hide the root: the guess looks at what follows it.
  EXPECT_EQ(Make<TRegExPattern>(QStringLiteral("^/data/"), ptyInclude)->GetTarget(), T(ptaFullPath));
  // After the C++ escapes the expression is "^\\\\srv\\", which matches the text "\\srv\", the
  // start of a network path.
  EXPECT_EQ(Make<TRegExPattern>(QStringLiteral("^\\\\\\\\srv\\\\"), ptyInclude)->GetTarget(), T(ptaFullPath));
}

// Asks whether a folder can still lead to a match, which holds for folders on the way to the
// pattern as well as for those below it.
TEST(Patterns, FullPathReachCountsOnlyTheDelimitersOfThePath)
{
  const struct
  {
    const char* Pattern;
    const char* Folder;
    bool Reachable;
  } cCases[] = {
      {"/data/a\\b/*", "/data", true},
      {"/data/a\\b/*", "/data/a\\b", true},
      {"/data/a\\b/*", "/data/a\\b/c", true},
      {"/data/a\\b/*", "/data/a", false},
      {"/data/a\\b/*", "/other", false},
      {"/data/*\\b/*.txt", "/data/x\\b", true},
      {"/data/*\\b/*.txt", "/data/x", true}, // the "*" may still take "x\b"
      {"a\\b", "/anything", true},           // not rooted
  };
  for (const auto& lCase : cCases) {
    const auto lPattern = Make<TWildcardPattern>(QString::fromUtf8(lCase.Pattern), T(ptaFullPath), ptyInclude);
    EXPECT_EQ(lPattern->FullPathCanBeReached(QString::fromUtf8(lCase.Folder)), lCase.Reachable)
        << lCase.Pattern << " from " << lCase.Folder;
  }
}

// ---- Regular expressions: validation ------------------------------------------------------

TEST(Patterns, InvalidRegularExpressionCarriesTheCompilersMessage)
{
  const auto lPattern = Make<TRegExPattern>(QStringLiteral("a(b"), ptyInclude);
  // Asked before any call of Matches, so the expression has to be compiled, and its error known,
  // without a match being tried first.
  EXPECT_FALSE(lPattern->IsValid());
  EXPECT_TRUE(lPattern->ErrorMessage().contains(QStringLiteral("missing closing parenthesis")))
      << qPrintable(lPattern->ErrorMessage());
  // The path contains the pattern's text letter for letter, and still nothing matches: an invalid
  // expression is not searched for as plain text.
  EXPECT_FALSE(lPattern->Matches(QStringLiteral("/x/a(b"), false));
  // The case option compiles again, and a valid text clears the message.
  lPattern->SetCaseSensitive(true);
  // The changed option does not hide the error, because the same faulty text is compiled again.
  EXPECT_FALSE(lPattern->IsValid());
  lPattern->SetPattern(QStringLiteral("a\\(b"));
  EXPECT_TRUE(lPattern->IsValid());
  EXPECT_EQ(lPattern->ErrorMessage(), QString());
  EXPECT_TRUE(lPattern->Matches(QStringLiteral("/x/a(b"), false));
  // The case option set while the expression was invalid still holds after the new text, so "A(B"
  // is refused.
  EXPECT_FALSE(lPattern->Matches(QStringLiteral("/x/A(B"), false));
}

// ---- Scan-file element of every kind ------------------------------------------------------

namespace {

// A file-group pattern on its own target (the file type).
Ref<TCustomPattern> FileGroupPattern(const QString& pCaption, TPatternType pType)
{
  // Made without arguments and filled through the setters. The target is left alone, so the
  // element in the table below shows the one this class starts with.
  const auto lPattern = Make<TFileGroupPattern>();
  lPattern->SetPatternType(pType);
  lPattern->SetPattern(pCaption);
  return lPattern;
}

} // namespace

TEST(Patterns, ElementOfEveryKindRoundTripsInItsAttributeOrder)
{
  // Element leaves out the end of the tag, so the text is looked for inside the written output. It
  // fixes the order of the attributes and shows that XML escapes "&" and "<" but leaves
  // backslashes as they are.
  const struct
  {
    Ref<TCustomPattern> Pattern;
    const char* Element;
  } cCases[] = {
      {Make<TWildcardPattern>(QStringLiteral("*.tmp"), T(ptaFileName), ptyExclude),
       "<Pattern Class=\"TWildcardPattern\" Text=\"*.tmp\" Active=\"-1\" "
       "Target_fmtid=\"{B0461F53-EAF6-4DA1-B879-BEA641BF670E}\" Target_pid=\"54\" PatternType=\"1\""},
      {Make<TRegExPattern>(QStringLiteral("^/data/a\\\\b$"), T(ptaFullPath), ptyInclude),
       "<Pattern Class=\"TRegExPattern\" Text=\"^/data/a\\\\b$\" Active=\"-1\" "
       "Target_fmtid=\"{DE632DE0-4253-4BAB-85C4-CA3BE18AA0F6}\" Target_pid=\"1\" PatternType=\"0\""},
      {Make<TExactPattern>(QStringLiteral("a\\b & <c>"), T(ptaObjectName), ptyInclude),
       "<Pattern Class=\"TExactPattern\" Text=\"a\\b &amp; &lt;c&gt;\" Active=\"-1\" "
       "Target_fmtid=\"{B0461F53-EAF6-4DA1-B879-BEA641BF670E}\" Target_pid=\"61\" PatternType=\"0\""},
      {FileGroupPattern(QStringLiteral("Music"), ptyExclude),
       "<Pattern Class=\"TFileGroupPattern\" Text=\"Music\" Active=\"-1\" "
       "Target_fmtid=\"{B0461F53-EAF6-4DA1-B879-BEA641BF670E}\" Target_pid=\"56\" PatternType=\"1\""},
  };
  for (const auto& lCase : cCases) {
    QString lText;
    const QXmlStreamAttributes lAttributes = WrittenElement(*lCase.Pattern, QStringLiteral("Pattern"), &lText);
    EXPECT_TRUE(lText.contains(QString::fromUtf8(lCase.Element))) << qPrintable(lText);
    const Ref<TCustomPattern> lRead = TCustomPattern::CreateForXML(lAttributes);
    ASSERT_TRUE(lRead);
    // Comparing the meta-objects demands exactly the same class, so a base or sibling class would
    // not pass.
    EXPECT_EQ(lRead->metaObject(), lCase.Pattern->metaObject());
    EXPECT_TRUE(lRead->Equals(lCase.Pattern, true)) << lCase.Element;
    // A check of its own because Equals ignores the letter case of the text and would accept
    // "music" for "Music".
    EXPECT_EQ(lRead->GetPattern(), lCase.Pattern->GetPattern()); // letter case kept too
  }
}

TEST(Patterns, ElementWhoseClassIsNoPatternIsRefused)
{
  // Registered classes that are no patterns, and a pattern base that cannot be created.
  for (const char* lClass : {"TFileAges", "TCollection", "TCustomPattern"}) {
    try {
      TCustomPattern::CreateForXML(XmlAttributes(
          {{"Class", lClass}, {"Text", "x"}, {"Active", "-1"}, {"PatternTarget", "0"}, {"PatternType", "0"}}));
      // Unlike FAIL this does not leave the test, so the remaining class names are still tried.
      ADD_FAILURE() << lClass << ": no exception";
    } catch (const EUnknownValueException& lError) {
      EXPECT_EQ(
          lError.Message(),
          QStringLiteral("Class \"%1\" is no knonw class derived by TCustomPattern.").arg(QString::fromUtf8(lClass)));
    }
  }
}
