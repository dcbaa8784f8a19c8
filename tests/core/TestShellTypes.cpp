// Shell commands (verbs, captions, conversions, comparisons), property values
// (conversions, texts, order) and the search options of the shell file lists (pattern
// splitting, item matching, query text).
#include "core/files/Qiv.IO.Files.h"
#include "core/shell/Qiv.Shell.Types.h"
#include "core/time/Qiv.FormatSettings.h"
#include "tests/core/TimeTestSupport.h"
#include "tests/support/AwkwardNames.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <thread>

namespace {

// --- Actions ---------------------------------------------------------------------------------

TEST(ShellAction, VerbsAndCaptionsOfEveryFixedAction)
{
  // A row pins three texts of one action: the verb, the caption with its & accelerator, and the
  // same caption without it. saDelete and saDeleteNoUndo share all three, so none of these texts
  // can tell the two apart.
  const struct
  {
    TShellAction Action;
    const char* Verb;
    const char* Caption;
    const char* Plain;
  } table[] = {
      {saDefault, "DEFAULT", "&Open / Execute", "Open / Execute"},
      {saOpen, "OPEN", "&Open", "Open"},
      {saExplore, "EXPLORE", "&Open in File Manager", "Open in File Manager"},
      {saCopy, "COPY", "&Copy", "Copy"},
      {saCut, "CUT", "Cu&t", "Cut"},
      {saPaste, "PASTE", "&Paste", "Paste"},
      {saDelete, "DELETE", "&Delete", "Delete"},
      {saRename, "RENAME", "&Rename", "Rename"},
      {saProperties, "PROPERTIES", "P&roperties", "Properties"},
      {saCopyPath, "copypath", "Cop&y as Path", "Copy as Path"},
      {saPinToHome, "PINTOHOME", "Pin to &Quick Access", "Pin to Quick Access"},
      {saCreateNewFolder, "NewFolder", "New Folder", "New Folder"},
      {saOpenCommandPrompt, "cmd", "Open &Terminal", "Open Terminal"},
      {saDeleteNoUndo, "DELETE", "&Delete", "Delete"},
      {saBdeUnlock, "unlock-bde", "&Unlock drive", "Unlock drive"},
      {saOpenWith, "openas", "Open wit&h...", "Open with..."},
      {saGoUp, "GOUP", "Go &Up", "Go Up"},
  };
  // Ties the table to the enum. saUnknown follows the fixed actions, so its value equals their
  // number, 17 here; an action added before it without a row stops the test at this line.
  ASSERT_EQ(std::size(table), std::size_t(saUnknown));
  for (const auto& row : table) {
    SCOPED_TRACE(row.Verb);
    EXPECT_EQ(ShellActionToVerb(row.Action), QString::fromUtf8(row.Verb));
    EXPECT_EQ(ShellActionToCaption(row.Action, true), QString::fromUtf8(row.Caption));
    EXPECT_EQ(ShellActionToCaption(row.Action, false), QString::fromUtf8(row.Plain));
  }
}

TEST(ShellAction, UnknownHasNeitherVerbNorCaption)
{
  // The exception is caught by hand because its text is checked too. FAIL leaves the test at once,
  // so the caption half runs only after the verb half has thrown.
  try {
    ShellActionToVerb(saUnknown);
    FAIL() << "no exception";
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("It is not possible to deliver a string verb for saUnknown."));
  }
  try {
    ShellActionToCaption(saUnknown);
    FAIL() << "no exception";
  } catch (const EInvalidOperation& e) {
    // 17 is the numeric value of saUnknown, so this text changes whenever a fixed action is added
    // or removed.
    EXPECT_EQ(e.Message(), QStringLiteral("No string for TShellAction 17"));
  }
}

TEST(ShellAction, StringToShellActionFindsCaptionsAndVerbsIgnoringCase)
{
  // The whole text is compared, with the accelerator where a caption is meant. "DELETE" and
  // "&Delete" would fit saDeleteNoUndo as well; the lookup has to settle on saDelete.
  const struct
  {
    const char* Text;
    TShellAction Expected;
  } table[] = {
      {"DELETE", saDelete},
      {"delete", saDelete},
      {"Delete", saDelete},
      {"&Delete", saDelete},
      {"&Open", saOpen},
      {"OPEN", saOpen},
      {"open", saOpen},
      {"copypath", saCopyPath},
      {"COPYPATH", saCopyPath},
      {"cop&y as path", saCopyPath},
      {"New Folder", saCreateNewFolder},
      {"newfolder", saCreateNewFolder},
      {"Cut", saCut},
      {"goup", saGoUp},
  };
  for (const auto& row : table)
    EXPECT_EQ(StringToShellAction(QString::fromUtf8(row.Text)), row.Expected) << row.Text;
}

TEST(ShellAction, CaptionWithoutAcceleratorMatchesOnlyWhereItIsAVerb)
{
  // "Copy as Path" is neither a caption with accelerator nor a verb.
  const char* const unknown[] = {"Copy as Path", "Open / Execute", "Properties ", "", "Windows.ModernShare"};
  // "Properties " shows that the input is not trimmed: without the trailing blank it would equal
  // the verb PROPERTIES. The empty text is an error too, not saUnknown.
  for (const char* text : unknown) {
    try {
      StringToShellAction(QString::fromUtf8(text));
      ADD_FAILURE() << "no exception for " << text;
    } catch (const EInvalidCast& e) {
      // The message ends with the text exactly as passed in, so the trailing blank of "Properties
      // " is part of it, and the empty text leaves nothing after the colon and blank.
      EXPECT_EQ(e.Message(), QStringLiteral("No TShellAction member could be found for: ") + QString::fromUtf8(text));
    }
  }
  // "Rename" without its accelerator equals the verb RENAME.
  EXPECT_EQ(StringToShellAction(QStringLiteral("Rename")), saRename);
}

TEST(ShellAction, IsShellActionVerb)
{
  EXPECT_TRUE(IsShellActionVerb(saDelete, QStringLiteral("delete")));
  // The verb of saDeleteNoUndo is DELETE as well, yet the answer is false: that text belongs to
  // saDelete, as in StringToShellAction.
  EXPECT_FALSE(IsShellActionVerb(saDeleteNoUndo, QStringLiteral("DELETE")));
  // A text that names no action gives false here, while StringToShellAction throws for it.
  EXPECT_FALSE(IsShellActionVerb(saOpen, QStringLiteral("Windows.ModernShare")));
  EXPECT_TRUE(IsShellActionVerb(saOpenWith, QStringLiteral("Open wit&h...")));
}

// --- Commands --------------------------------------------------------------------------------

TEST(ShellCommand, CreateFillsVerbAndDefaultOptions)
{
  const TShellCommand copy = TShellCommand::Create(saCopy, QStringLiteral("/tmp/target"));
  EXPECT_EQ(copy.fCommand, saCopy);
  EXPECT_EQ(copy.fVerb, QStringLiteral("COPY"));
  EXPECT_EQ(copy.Destination, QStringLiteral("/tmp/target"));
  // These three options are what an ordinary command starts with. The parentheses around the
  // braced set keep its commas from splitting the macro's arguments.
  EXPECT_EQ(copy.OperationOptions, (TOperationOptions{soAllowUndo, soNoConfirmMkDir, soAsync}));

  const TShellCommand noUndo = saDeleteNoUndo;
  EXPECT_EQ(noUndo.fVerb, QStringLiteral("DELETE"));
  // soAllowUndo is the one option missing here. As the verb is the same as for saDelete, the
  // action and this option carry the difference between the two ways to delete.
  EXPECT_EQ(noUndo.OperationOptions, (TOperationOptions{soNoConfirmMkDir, soAsync}));
  EXPECT_TRUE(noUndo.Destination.isEmpty());
}

TEST(ShellCommand, VerbTextGivesUnknownCommandWithThatVerb)
{
  // Building a command from text does not throw for an unknown verb, unlike StringToShellAction.
  // The text is kept, so commands outside the fixed actions can still be passed on.
  const TShellCommand share = QStringLiteral("Windows.ModernShare");
  EXPECT_EQ(share.fCommand, saUnknown);
  EXPECT_EQ(share.fVerb, QStringLiteral("Windows.ModernShare"));
  EXPECT_EQ(share.ToCommand(), QStringLiteral("Windows.ModernShare"));
  EXPECT_EQ(share.OperationOptions, TShellCommand::DefaultOptions());

  const TShellCommand del = QStringLiteral("delete");
  EXPECT_EQ(del.fCommand, saDelete);
  // A known verb sets the action but stays as it was written; it is not replaced by the DELETE
  // that ShellActionToVerb gives.
  EXPECT_EQ(del.fVerb, QStringLiteral("delete"));
}

TEST(ShellCommand, ToStringShowsCaptionsOrTheVerb)
{
  EXPECT_EQ(TShellCommand(saCut).ToString(true), QStringLiteral("Cu&t"));
  EXPECT_EQ(TShellCommand(saCut).ToString(false), QStringLiteral("Cut"));
  // An unknown command has no caption, so one is made from the verb: underscores become blanks,
  // and with accelerators wanted an & goes in front. my_special_verb gives "&my special verb".
  const TShellCommand verb = QStringLiteral("my_special_verb");
  EXPECT_EQ(verb.ToString(true), QStringLiteral("&my special verb"));
  EXPECT_EQ(verb.ToString(false), QStringLiteral("my special verb"));
}

TEST(ShellCommand, ToCommandFillsAnEmptyVerbFromTheAction)
{
  TShellCommand command;
  // Only the action is set, so fVerb is still empty and the verb has to come from the action when
  // it is asked for. The conversion to QString gives the same answer as ToCommand.
  command.fCommand = saRename;
  EXPECT_EQ(command.ToCommand(), QStringLiteral("RENAME"));
  EXPECT_EQ(QString(command), QStringLiteral("RENAME"));
  command.fCommand = saUnknown;
  // The empty result also shows that the calls above did not store RENAME in fVerb: an unknown
  // command returns its stored verb, as the share command does.
  EXPECT_TRUE(command.ToCommand().isEmpty());
}

TEST(ShellCommand, Comparisons)
{
  const TShellCommand del = saDelete;
  const TShellCommand delVerb = QStringLiteral("DELETE");
  const TShellCommand share = QStringLiteral("Windows.ModernShare");
  const TShellCommand shareLower = QStringLiteral("windows.modernshare");
  // The verb is written straight into the field because building the command from the text
  // "delete" would find saDelete. This way the action stays unknown while the verb matches a fixed
  // one.
  TShellCommand unknownDelete;
  unknownDelete.fVerb = QStringLiteral("delete");

  EXPECT_TRUE(del == saDelete);
  EXPECT_FALSE(del == saDeleteNoUndo);
  EXPECT_TRUE(del.In(TShellActions{saCopy, saDelete}));
  EXPECT_FALSE(del.In(TShellActions{saCopy, saCut}));
  EXPECT_TRUE(del == QStringLiteral("delete"));
  EXPECT_TRUE(del.Equals(QStringLiteral("Delete")));
  // Both sides hold saDelete, one from the action and one from its verb, so the way a command was
  // made does not matter once the action is known.
  EXPECT_TRUE(del == delVerb);
  // Neither text names a fixed action, so the verbs are compared, and letter case does not count.
  EXPECT_TRUE(share == shareLower);
  EXPECT_FALSE(share == del);
  // A fixed left command never equals an unknown right one, even with the same verb; an
  // unknown left one compares verbs.
  EXPECT_FALSE(del == unknownDelete);
  // Swapping the operands changes the answer, so code that compares commands has to mind which
  // side may be unknown.
  EXPECT_TRUE(unknownDelete == del);
  // Same verb, different fixed actions.
  EXPECT_FALSE(TShellCommand(saDelete) == TShellCommand(saDeleteNoUndo));
}

// --- Property values -------------------------------------------------------------------------

class PropertyValue : public ::testing::Test
{
protected:
  // The expected hours in these tests are worked out for Berlin, one hour ahead of UTC in winter
  // and two in summer, so they hold only where that zone's rules are available.
  void SetUp() override { SKIP_WITHOUT_ZONE("Europe/Berlin"); }
  // As a member it is built before SetUp and destroyed after the test body, so it is alive during
  // every conversion the test makes.
  TPinnedTimeZone fZone{"Europe/Berlin"};
};

TEST_F(PropertyValue, EmptyAndNull)
{
  // Empty and null are two separate states, and neither counts as the other. A default value and
  // an invalid QVariant are empty; a variant that cannot be represented is null.
  EXPECT_TRUE(TShellPropertyValue().IsEmpty());
  EXPECT_TRUE(TShellPropertyValue::CreateEmpty().IsEmpty());
  EXPECT_FALSE(TShellPropertyValue::CreateEmpty().IsNull());
  EXPECT_TRUE(TShellPropertyValue::CreateNull().IsNull());
  EXPECT_FALSE(TShellPropertyValue::CreateNull().IsEmpty());
  EXPECT_TRUE(TShellPropertyValue(QVariant()).IsEmpty());
  // Kinds that have no property form become null.
  EXPECT_TRUE(TShellPropertyValue(QVariant(QVariantMap{{QStringLiteral("a"), 1}})).IsNull());
  EXPECT_TRUE(TShellPropertyValue(QVariant(QDateTime())).IsNull());
  EXPECT_TRUE(TShellPropertyValue::CreateNull().ToString().isEmpty());
  EXPECT_EQ(TShellPropertyValue::CreateNull().ToLocalDateTime(), 0.0);
  // Fails only for a variant that is valid and not null. An invalid variant and a valid one
  // without a value are both accepted.
  EXPECT_FALSE(TShellPropertyValue::CreateNull().ToVariant().isValid() &&
               !TShellPropertyValue::CreateNull().ToVariant().isNull());
}

TEST_F(PropertyValue, TextsOfEachKind)
{
  // The large number is 2^64 - 1, which does not fit a signed 64-bit integer and would print as -1
  // after passing through one. List items are joined by "; ", and bytes print as unsigned numbers,
  // so 0xFF gives 255 and not -1.
  const struct
  {
    QVariant Value;
    const char* Text;
  } table[] = {
      {QVariant(42), "42"},
      {QVariant(qulonglong(18446744073709551615ull)), "18446744073709551615"},
      {QVariant(qlonglong(-5)), "-5"},
      {QVariant(1.5), "1.5"},
      {QVariant(true), "True"},
      {QVariant(QStringLiteral("abc")), "abc"},
      {QVariant(QStringList{QStringLiteral("a"), QStringLiteral("b")}), "a; b"},
      {QVariant(QByteArray("\x01\xff", 2)), "1; 255"},
  };
  for (const auto& row : table)
    EXPECT_EQ(TShellPropertyValue(row.Value).ToString(), QString::fromUtf8(row.Text)) << row.Text;
}

TEST_F(PropertyValue, UtcStampsReadAsLocalAndAsUtc)
{
  // 2024-07-01 10:00:00 UTC is 12:00 in Berlin (summer time).
  const TDateTime utc = EncodeDateTime(2024, 7, 1, 10, 0, 0, 0);
  const TQivFileTime stamp = TQivFileTime::FromUTCDateTime(utc);
  const TShellPropertyValue value = TShellPropertyValue::FromFileTime(stamp);
  EXPECT_TRUE(value.IsFileTime());
  EXPECT_DOUBLE_EQ(value.ToLocalDateTime(), EncodeDateTime(2024, 7, 1, 12, 0, 0, 0));
  EXPECT_DOUBLE_EQ(value.ToFileDateTime(), utc);
  // The text of a time stamp shows the UTC hour, 10 and not the local 12, and goes down to
  // milliseconds.
  EXPECT_EQ(value.ToString(), QStringLiteral("2024/07/01:10:00:00.000"));
  const QVariant variant = value.ToVariant();
  // QDateTime compares instants, so this line checks the moment in time. The round trip below then
  // checks that such a variant is read back as a time stamp.
  EXPECT_EQ(variant.toDateTime(), QDateTime(QDate(2024, 7, 1), QTime(10, 0), Qt::UTC));
  // Back through a QDateTime in UTC: the same stamp.
  EXPECT_TRUE(TShellPropertyValue(variant).IsFileTime());
  EXPECT_EQ(TShellPropertyValue(variant), value);
}

TEST_F(PropertyValue, LocalDatesReadAsLocalAndAsUtc)
{
  const TDateTime local = EncodeDateTime(2024, 1, 15, 8, 30, 0, 0);
  const TShellPropertyValue value = TShellPropertyValue::FromLocalDateTime(local);
  // The value remembers that it holds local time. Reading it as local therefore returns the number
  // untouched, and only ToFileDateTime has to convert.
  EXPECT_TRUE(value.IsLocalDateTime());
  EXPECT_DOUBLE_EQ(value.ToLocalDateTime(), local);
  // January is winter time in Berlin, one hour ahead of UTC, so 08:30 becomes 07:30.
  EXPECT_DOUBLE_EQ(value.ToFileDateTime(), EncodeDateTime(2024, 1, 15, 7, 30, 0, 0));
  // The same instant as a UTC stamp compares equal.
  const TShellPropertyValue stamp =
      TShellPropertyValue::FromFileTime(TQivFileTime::FromUTCDateTime(EncodeDateTime(2024, 1, 15, 7, 30, 0, 0)));
  // The two stored times differ by an hour on the clock, so the comparison has to bring both to
  // the same time base first.
  EXPECT_EQ(value.CompareTo(stamp), 0);
}

TEST_F(PropertyValue, NumbersReadAsDateNumbers)
{
  // A plain number carries no time zone, so the local and the UTC reading return it unchanged.
  // Text is parsed as a number first, and text that is no number gives 0.
  EXPECT_DOUBLE_EQ(TShellPropertyValue(QVariant(45000.25)).ToLocalDateTime(), 45000.25);
  EXPECT_DOUBLE_EQ(TShellPropertyValue(QVariant(45000.25)).ToFileDateTime(), 45000.25);
  EXPECT_DOUBLE_EQ(TShellPropertyValue(QVariant(QStringLiteral("12.5"))).ToLocalDateTime(), 12.5);
  EXPECT_EQ(TShellPropertyValue(QVariant(QStringLiteral("not a number"))).ToLocalDateTime(), 0.0);
}

TEST_F(PropertyValue, Order)
{
  const TShellPropertyValue empty, null = TShellPropertyValue::CreateNull();
  const TShellPropertyValue one(QVariant(1)), two(QVariant(qulonglong(2))), half(QVariant(0.5));
  const TShellPropertyValue minus(QVariant(qlonglong(-1))), huge(QVariant(qulonglong(18446744073709551615ull)));
  const TShellPropertyValue file9(QVariant(QStringLiteral("file9"))), file10(QVariant(QStringLiteral("FILE10")));

  // Empty and null are told apart by IsEmpty and IsNull but share one place in the order, before
  // the number 1 in the checks below.
  EXPECT_EQ(empty.CompareTo(null), 0);
  EXPECT_LT(null.CompareTo(one), 0);
  EXPECT_GT(one.CompareTo(empty), 0);
  EXPECT_LT(one.CompareTo(two), 0);
  EXPECT_GT(one.CompareTo(half), 0);
  // Turned into an unsigned 64-bit number, -1 would become 18446744073709551615, the very value on
  // the other side, and the two would look equal. The sign has to be looked at before the
  // magnitude.
  EXPECT_LT(minus.CompareTo(huge), 0);
  EXPECT_GT(huge.CompareTo(minus), 0);
  // Code by code, "FILE10" would come first, both for its capital F and for 1 before 9. Texts
  // ignore case here and compare digit runs by value, so 9 comes before 10.
  EXPECT_LT(file9.CompareTo(file10), 0);
  EXPECT_EQ(TShellPropertyValue(QVariant(QStringLiteral("ABC")))
                .CompareTo(TShellPropertyValue(QVariant(QStringLiteral("abc")))),
            0);
  // Values of different kinds can be equal: an integer matches a floating-point number of the same
  // size, and two lines down a number matches the text that spells it.
  EXPECT_TRUE(TShellPropertyValue(QVariant(5)) == TShellPropertyValue(QVariant(5.0)));
  EXPECT_FALSE(TShellPropertyValue(QVariant(5)) == TShellPropertyValue(QVariant(6)));
  EXPECT_TRUE(TShellPropertyValue(QVariant(10)) == TShellPropertyValue(QVariant(QStringLiteral("10"))));
}

TEST_F(PropertyValue, DateRoutines)
{
  const TDateTime local = EncodeDateTime(2024, 7, 1, 12, 0, 0, 0);
  const TDateTime utc = EncodeDateTime(2024, 7, 1, 10, 0, 0, 0);
  // Noon on 1 July in Berlin is 10:00 UTC, two hours back for summer time. The two lines below
  // check the same pair as date numbers, once in each direction.
  EXPECT_EQ(LocalDateTimeToFileTime(local), TQivFileTime::FromUTCDateTime(utc));
  EXPECT_DOUBLE_EQ(LocalDateTimeToUtc(local), utc);
  EXPECT_DOUBLE_EQ(UtcToLocalDateTime(utc), local);
  // Before 1601 there is no time stamp: the value comes back unchanged.
  const TDateTime early = EncodeDate(1500, 1, 1);
  EXPECT_DOUBLE_EQ(UtcToLocalDateTime(early), early);
}

TEST(CompareTextLogical, DigitRunsCompareByValue)
{
  EXPECT_LT(CompareTextLogical(u"a2", u"a10"), 0);
  EXPECT_GT(CompareTextLogical(u"a10", u"a2"), 0);
  // Letter case and leading zeros both drop out, so two different texts can compare as equal.
  EXPECT_EQ(CompareTextLogical(u"A007", u"a7"), 0);
  EXPECT_LT(CompareTextLogical(u"abc", u"abd"), 0);
  EXPECT_LT(CompareTextLogical(u"ab", u"abc"), 0);
  EXPECT_EQ(CompareTextLogical(u"", u""), 0);
}

// Where the quick comparison answers, it answers as the collator does, in locales with
// contractions and other orders of letters too; where a digit of another script or a
// surrogate meets the run, or the numbers are equal, it leaves the answer to the collator.
TEST(CompareTextLogical, TheQuickComparisonOfNumbersAgreesWithTheCollator)
{
  // Where the quick comparison answers, the first difference is a number: f0058656 and f0181462
  // share the f, and 58656 is below 181462. In a1b and a12 the numbers are 1 and 12, and the b is
  // not reached. The 18-digit limit keeps numbers within a signed 64-bit integer, which not every
  // 19-digit number fits.
  const struct
  {
    const char16_t* Left;
    const char16_t* Right;
    // Whether the quick comparison has to decide the pair. False means that it must decline, not
    // that the texts are equal.
    bool Answers;
  } cPairs[] = {
      {u"f0058656.docx", u"f0181462.jpg", true},
      {u"f12", u"f123", true},
      {u"file9", u"file10", true},
      {u"x007", u"x08", true},
      {u"a1b", u"a12", true},
      {u"99 bottles", u"100 bottles", true},
      {u"ch5", u"ch40", true},
      {u"aa3", u"aa21", true},
      {u"\u00E9t\u00E92", u"\u00E9t\u00E910", true},
      {u"12345678901234567", u"12345678901234568", true},
      {u"f007", u"f7", false},                                 // equal numbers
      {u"a12b", u"a12c", false},                               // no number decides
      {u"File9", u"file10", false},                            // letter case differs first
      {u"a1\u0663", u"a12", false},                            // an Arabic-Indic digit continues it
      {u"\u06635", u"\u066312", false},                        // and one before it
      {u"a1\U0001D7D9", u"a12", false},                        // a digit beyond the BMP
      {u"1234567890123456789", u"1234567890123456788", false}, // longer than 18 digits
      {u"abc", u"abd", false},
      {u"", u"1", false},
  };
  // A default-built QLocale is a copy of the current default. The default belongs to the whole
  // process, so it has to be put back for the tests that run later.
  const QLocale lSaved;
  // Czech sorts "ch" and Danish "aa" as one letter. The pairs ch5/ch40 and aa3/aa21 put such a
  // letter in front of the number, where the quick answer must still hold.
  for (const QLocale& lLocale :
       {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::Danish, QLocale::Denmark),
        QLocale(QLocale::Czech, QLocale::CzechRepublic), QLocale(QLocale::Swedish, QLocale::Sweden),
        QLocale(QLocale::Japanese, QLocale::Japan), QLocale(QLocale::Arabic, QLocale::Egypt)}) {
    QLocale::setDefault(lLocale);
    for (const auto& lPair : cPairs) {
      SCOPED_TRACE(lLocale.name().toStdString() + " " + QString::fromUtf16(lPair.Left).toStdString() + " " +
                   QString::fromUtf16(lPair.Right).toStdString());
      // Each pair is also compared the other way round, so a result that ignores which text is on
      // the left is found.
      for (const bool lTurned : {false, true}) {
        const QStringView lLeft = lTurned ? lPair.Right : lPair.Left;
        const QStringView lRight = lTurned ? lPair.Left : lPair.Right;
        int lResult = 0;
        // The return value says whether there is an answer, and lResult carries it. After a
        // refusal lResult is not looked at.
        EXPECT_EQ(TryCompareTextLogicalByDigits(lLeft, lRight, lResult), lPair.Answers);
        if (lPair.Answers) {
          EXPECT_EQ(lResult, CompareTextLogical(lLeft, lRight));
        }
      }
    }
  }
  // The checks above are EXPECT and not ASSERT, so a failed one does not leave the function and
  // this line still runs.
  QLocale::setDefault(lSaved);
}

// The collator as the natural order makes it, built here: the order the quick comparisons
// must give.
QCollator NaturalCollator(const QLocale& pLocale)
{
  // The C locale is collated as US English, which is also what CompareTextLogical has to give when
  // C is the default locale.
  QCollator lCollator(pLocale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : pLocale);
  // Makes digit runs compare by value, so that file9 comes before file10. Without it the expected
  // order would differ from the natural one in the tests that use this collator.
  lCollator.setNumericMode(true);
  lCollator.setCaseSensitivity(Qt::CaseInsensitive);
  return lCollator;
}

// Reduces the collator's result to -1, 0 or 1. Only the sign of QCollator::compare has a meaning,
// while the tests compare results for equality.
int Collated(const QCollator& pCollator, QStringView pLeft, QStringView pRight)
{
  const int lResult = pCollator.compare(pLeft, pRight);
  return lResult < 0 ? -1 : (lResult > 0 ? 1 : 0);
}

// Where the ASCII comparison answers, it answers as the locale's own collator does; it
// answers only in English (the C locale collates as US English), only for printable ASCII,
// and only where letters or characters of different groups meet at the first difference
// that letter case leaves, and no number runs on into a digit there.
TEST(CompareTextLogical, TheQuickComparisonOfAsciiAgreesWithTheCollator)
{
  // In "x-9 a" and "X-9 B" the case of the x is passed over, "-9 " is the same, and a against b
  // decides. "Zebra" follows "apple" although capital Z has the lower code. "f1.txt" and "f1_txt"
  // first differ in two punctuation marks, and in "a1x" and "a12" the 1 grows into 12, so both
  // pairs are left to the collator.
  const struct
  {
    const char16_t* Left;
    const char16_t* Right;
    bool Answers; // in English
  } cPairs[] = {
      {u"d00000", u"f0000007.txt", true},
      {u"[5 Files]", u"d00000", true},
      {u"abc", u"abd", true},
      {u"ABC", u"abd", true},
      {u"Zebra", u"apple", true},
      {u"cha", u"cia", true}, // Czech and Slovak put "ch" after "h"
      {u"aab", u"aac", true}, // Danish reads "aa" as one letter
      {u"y1", u"k1", true},   // Lithuanian puts "y" between "i" and "k"
      {u"v2", u"w1", true},
      {u"a1b", u"a1c", true},     // the same number before the letters
      {u"x-9 a", u"X-9 B", true}, // the same punctuation before them
      {u"a b", u"ab", true},
      {u"a1", u"ab", true},
      {u"_x", u"Ab", true},
      {u"a-b", u"a1b", true},
      {u"a1-", u"a1b", true},
      {u"f1.txt", u"f1_txt", false}, // punctuation has an order of its own
      {u"a1x", u"a12", false},       // the number runs on
      {u"a0-", u"a00", false},
      {u"ab", u"abc", false},
      {u"abc", u"ABC", false},
      {u"\u00E9a", u"\u00E9b", false},
      {u"a\u0301b", u"ab", false},
      {u"a\tb", u"a\tc", false},
      {u"", u"a", false},
  };
  const QLocale lSaved;
  for (const QLocale& lLocale :
       {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::English, QLocale::UnitedKingdom),
        QLocale::c(), QLocale(QLocale::Czech, QLocale::CzechRepublic), QLocale(QLocale::Danish, QLocale::Denmark),
        QLocale(QLocale::Lithuanian, QLocale::Lithuania), QLocale(QLocale::Swedish, QLocale::Sweden),
        QLocale(QLocale::Turkish, QLocale::Turkey)}) {
    QLocale::setDefault(lLocale);
    // C counts as English because it is collated as US English, so the quick comparison has to
    // answer there too.
    const bool lEnglish = lLocale.language() == QLocale::English || lLocale.language() == QLocale::C;
    const QCollator lCollator = NaturalCollator(lLocale);
    for (const auto& lPair : cPairs) {
      SCOPED_TRACE(lLocale.name().toStdString() + " " + QString::fromUtf16(lPair.Left).toStdString() + " " +
                   QString::fromUtf16(lPair.Right).toStdString());
      for (const bool lTurned : {false, true}) {
        const QStringView lLeft = lTurned ? lPair.Right : lPair.Left;
        const QStringView lRight = lTurned ? lPair.Left : lPair.Right;
        // Comes from a collator built in this file, so the expected value does not depend on the
        // functions under test.
        const int lExpected = Collated(lCollator, lLeft, lRight);
        int lResult = 0;
        // Outside English the quick comparison has to decline even the easy-looking pairs. Letter
        // by letter "cha" comes before "cia", but in Czech "ch" follows "h", so an answer by
        // letters would be wrong.
        EXPECT_EQ(TryCompareTextLogicalAscii(lLeft, lRight, lResult), lPair.Answers && lEnglish);
        if (lPair.Answers && lEnglish) {
          EXPECT_EQ(lResult, lExpected);
        }
        // Checked for every pair and locale, answered quickly or not: whichever way
        // CompareTextLogical takes, its result must be the collator's.
        EXPECT_EQ(CompareTextLogical(lLeft, lRight), lExpected);
      }
    }
  }
  QLocale::setDefault(lSaved);
}

// Every pair of short texts of letters in both cases, digits with zeros, a space and
// punctuation: wherever the ASCII comparison answers in English, the collator agrees.
TEST(CompareTextLogical, ShortAsciiTextsCompareAsTheCollatorDoes)
{
  // Eight characters in texts of up to three give 1 + 8 + 64 + 512 = 585 texts and 342225 ordered
  // pairs. Another character or a greater length makes the test grow quickly.
  const QString cAlphabet = QStringLiteral("aBb01 -[");
  QStringList lTexts{QString()};
  // Each round adds one character to the texts of the previous length, which lie from lStart up to
  // lEnd. The rounds cover places 0 to 1, 1 to 9 and 9 to 73.
  for (qsizetype lStart = 0, lLength = 0; lLength < 3; ++lLength) {
    // Taken before the inner loop appends, because the list grows while it is read; with a live
    // size the loop would run into its own new texts.
    const qsizetype lEnd = lTexts.size();
    for (qsizetype i = lStart; i < lEnd; ++i)
      for (const QChar lChar : cAlphabet)
        lTexts.append(lTexts[i] + lChar);
    lStart = lEnd;
  }
  const QLocale lSaved;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  // Has to follow setDefault, since QLocale() reads the default at that moment. One collator
  // serves all pairs.
  const QCollator lCollator = NaturalCollator(QLocale());
  int lAnswered = 0;
  for (const QString& lLeft : lTexts)
    for (const QString& lRight : lTexts) {
      int lResult = 0;
      if (!TryCompareTextLogicalAscii(lLeft, lRight, lResult))
        continue;
      ++lAnswered;
      if (lResult != Collated(lCollator, lLeft, lRight))
        ADD_FAILURE() << "\"" << lLeft.toStdString() << "\" against \"" << lRight.toStdString() << "\"";
    }
  QLocale::setDefault(lSaved);
  // A quick comparison that always declined would skip every pair and pass the loop unchecked;
  // this line catches that.
  EXPECT_GT(lAnswered, 0);
}

// Many texts are sorted through the collator's keys, a few pairwise, and names that differ in
// a number by the number: all give the order of a stable sort by CompareTextLogical, in
// either direction and in any locale.
TEST(CompareTextLogical, SortingPlacesByTextGivesThePairwiseOrder)
{
  // d00012 and d12 compare as equal, so their places show whether ties keep the input order. d345,
  // D7 and d12 differ in the number after the same letter, whose case does not count.
  const QStringList cNames =
      AwkwardNames() + QStringList{QStringLiteral("a1\u0663"), QStringLiteral("a12"),   QStringLiteral("d00012"),
                                   QStringLiteral("d345"),     QStringLiteral("D7"),    QStringLiteral("d0012b"),
                                   QStringLiteral("d12"),      QStringLiteral("d12.5"), QStringLiteral("e1")};
  const QLocale lSaved;
  for (const QLocale& lLocale : {QLocale(QLocale::English, QLocale::UnitedStates),
                                 QLocale(QLocale::Swedish, QLocale::Sweden), QLocale(QLocale::Czech)}) {
    QLocale::setDefault(lLocale);
    // Five texts stand for the pairwise sort and the full list for the sort by keys. If the limit
    // between the two ways moves, these counts have to stay on either side of it.
    for (const qsizetype lCount : {qsizetype(5), cNames.size()}) {
      const std::vector<QString> lTexts(cNames.begin(), cNames.begin() + lCount);
      for (const int lDirection : {1, -1, 0}) {
        SCOPED_TRACE(lLocale.name().toStdString() + " " + std::to_string(lCount) + " " + std::to_string(lDirection));
        std::vector<size_t> lExpected(lTexts.size());
        for (size_t i = 0; i < lExpected.size(); ++i)
          lExpected[i] = i;
        // Copied before the sort below, so both sorts start from the same places 0, 1, 2 and so
        // on, and ties can be compared.
        std::vector<size_t> lSorted = lExpected;
        std::stable_sort(lExpected.begin(), lExpected.end(), [&](size_t pLeft, size_t pRight) {
          // The direction multiplies the result. With 0 no text is before another, so the stable
          // sort leaves the input order. With -1 the order turns, but equal texts still keep their
          // input order, so descending is not simply ascending read backwards.
          return CompareTextLogical(lTexts[pLeft], lTexts[pRight]) * lDirection < 0;
        });
        // Moves only the places, which are indexes into lTexts; the texts stay where they are.
        SortPlacesByTextLogical(lSorted, lTexts, lDirection);
        EXPECT_EQ(lSorted, lExpected);
      }
    }
  }
  QLocale::setDefault(lSaved);
}

// A report's rows are sorted inside a locale scope, which compares the locale once: a locale
// changed during a scope leaves that scope's order alone, and the next scope follows it.
// Swedish puts "ä" after "z", German beside "a".
TEST(CompareTextLogical, LocaleScopesFollowALocaleChangedBetweenThem)
{
  const QLocale lSaved;
  // Place 0 is the text with the umlaut and place 1 is "zon". If place 1 ends up in front, the
  // umlaut sorts after z. The places are made anew on every call, so one call does not affect the
  // next.
  const auto lUmlautAfterZ = [] {
    std::vector<size_t> lPlaces{0, 1};
    SortPlacesByTextLogical(lPlaces, {QStringLiteral("\u00E4r"), QStringLiteral("zon")}, 1);
    return lPlaces.front() == 1;
  };
  QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden));
  {
    const TLocaleScope lScope;
    EXPECT_TRUE(lUmlautAfterZ());
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The default is German by now, but the open scope still sorts by Swedish rules.
    EXPECT_TRUE(lUmlautAfterZ());
  }
  {
    const TLocaleScope lScope;
    EXPECT_FALSE(lUmlautAfterZ());
  }
  // No scope is open here, so a single comparison has to notice the changed default by itself,
  // first German and then Swedish.
  EXPECT_GT(CompareTextLogical(u"zon", u"\u00E4r"), 0);
  QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden));
  EXPECT_LT(CompareTextLogical(u"zon", u"\u00E4r"), 0);
  QLocale::setDefault(lSaved);
}

TEST(CompareTextLogical, NamesSortAsPeopleReadThem)
{
  // An expected 0 stands between texts that differ, as in track007 and Track7, or 01 and 1 in the
  // dates. A zero therefore does not mean identical texts, and code that needs a unique order has
  // to add a rule of its own.
  const struct
  {
    const char16_t* Left;
    const char16_t* Right;
    int Expected;
  } table[] = {
      // Digit runs by value, leading zeros do not count.
      {u"file2.txt", u"file10.txt", -1},
      {u"img12.png", u"IMG3.png", 1},
      {u"v1.9", u"v1.10", -1},
      {u"track007", u"Track7", 0},
      {u"2024-01-05", u"2024-1-5", 0},
      {u"99 bottles", u"100 bottles", -1},
      // Letter case is ignored.
      {u"README", u"readme", 0},
      {u"Zebra", u"apple", 1},
      // Digits before letters; a prefix first.
      {u"1st", u"first", -1},
      {u"report", u"report 2", -1},
      // Accented letters beside their base letter, not after "z".
      {u"Ärger", u"Zebra", -1},
      {u"élan", u"flan", -1},
      {u"elan", u"élan", -1},
      {u"Öl", u"ol", 1},
      // Other scripts after Latin.
      {u"Ωmega", u"zulu", 1},
      {u"", u"a", -1},
  };
  for (const auto& lCase : table) {
    SCOPED_TRACE(QString::fromUtf16(lCase.Left).toStdString() + " / " + QString::fromUtf16(lCase.Right).toStdString());
    // The test sets no locale and uses the default of the process. A Swedish one would put "Ärger"
    // after "Zebra", so tests that change the default must restore it.
    EXPECT_EQ(CompareTextLogical(lCase.Left, lCase.Right), lCase.Expected);
    // Swapped texts must give the opposite sign. Sorting relies on this: a comparison that put
    // both texts before each other would break std::sort.
    EXPECT_EQ(CompareTextLogical(lCase.Right, lCase.Left), -lCase.Expected);
  }
}

TEST(CompareTextLogical, TheSameOrderOnEveryThread)
{
  const QStringList lNames = {QStringLiteral("b10"), QStringLiteral("B2"), QStringLiteral("ä1"),
                              QStringLiteral("a10"), QStringLiteral("Z"),  QStringLiteral("a9")};
  // "ä1" reads as "a1": the accent only decides between otherwise equal names.
  const QStringList lExpected = {QStringLiteral("ä1"), QStringLiteral("a9"),  QStringLiteral("a10"),
                                 QStringLiteral("B2"), QStringLiteral("b10"), QStringLiteral("Z")};
  QStringList lSorted = lNames;
  std::sort(lSorted.begin(), lSorted.end(),
            [](const QString& l, const QString& r) { return CompareTextLogical(l, r) < 0; });
  EXPECT_EQ(lSorted, lExpected);
  QStringList lOnThread;
  // A new thread starts without anything the first sort may have prepared for its own thread, so
  // this covers a first use there. The lambda holds references to locals, which the join below
  // keeps alive long enough.
  std::thread lThread([&] {
    lOnThread = lNames;
    std::sort(lOnThread.begin(), lOnThread.end(),
              [](const QString& l, const QString& r) { return CompareTextLogical(l, r) < 0; });
  });
  // lOnThread may be read only after this, since the other thread writes it without a lock.
  lThread.join();
  EXPECT_EQ(lOnThread, lExpected);
}

// --- File masks ------------------------------------------------------------------------------

TEST(FileMask, WildcardsIgnoreCase)
{
  // "*." takes names without an extension: README and "readme." pass, read.me does not. "*.*" also
  // takes a name without any dot. A ? needs exactly one character, and "*a*a*a*" needs three
  // letters a, so "aa" fails. An empty mask does not match "abc", while "**" matches even the
  // empty name.
  const struct
  {
    const char16_t* Name;
    const char16_t* Mask;
    bool Matches;
  } table[] = {
      {u"report.TXT", u"*.txt", true},
      {u"report.txt", u"*.doc", false},
      {u"abc", u"a?c", true},
      {u"ac", u"a?c", false},
      {u"README", u"*.", true},
      {u"read.me", u"*.", false},
      {u"readme.", u"*.", true},
      {u"noext", u"*.*", true},
      {u"a.b", u"*.*", true},
      {u"Übel.txt", u"üBEL*", true},
      {u"aaa", u"*a*a*a*", true},
      {u"aa", u"*a*a*a*", false},
      {u"x", u"**", true},
      {u"", u"**", true},
      {u"abc", u"", false},
  };
  for (const auto& row : table)
    EXPECT_EQ(MatchesFileMask(row.Name, row.Mask), row.Matches)
        << QString::fromUtf16(row.Name).toStdString() << " ~ " << QString::fromUtf16(row.Mask).toStdString();
}

// --- Search options --------------------------------------------------------------------------

TWin32FindData Item(const char* pName, std::uint64_t pSize = 0, std::uint32_t pAttributes = 0)
{
  // The three time stamps keep the values a new TWin32FindData has; tests of date bounds set them
  // through Dated instead.
  TWin32FindData data;
  data.cFileName = QString::fromUtf8(pName);
  data.nFileSize = pSize;
  data.dwFileAttributes = pAttributes;
  return data;
}

TEST(SearchOptions, DefaultsAfterCreate)
{
  TQivSearchOptions options;
  // -1 stands for no upper limit, because 0 is a real limit that lets only empty items through.
  // For dates 0.0 means that no bound is set.
  EXPECT_EQ(options.MaxFileSize(), -1);
  EXPECT_EQ(options.MinFileSize(), 0);
  EXPECT_TRUE(options.RecursiveSearch());
  EXPECT_EQ(options.FilesAndFolders(), ffFilesAndFolders);
  EXPECT_EQ(options.Filter(), QStringLiteral("*"));
  EXPECT_FALSE(options.IncludeHidden());
  EXPECT_TRUE(options.AutoWildcard());
  EXPECT_FALSE(options.UseFullPathWhenComparing());
  EXPECT_FALSE(options.IsRegex());
  EXPECT_EQ(options.AccessDateMax(), 0.0);
  EXPECT_EQ(options.LastWriteDateMin(), 0.0);
}

TEST(SearchOptions, SplittingTheFilter)
{
  // Pieces are trimmed, stripped of duplicates without regard to case, and sorted. In " *.txt ;
  // a?c ;plain" only "plain" has no wildcard, so only it gets stars. "a;;b;" has two empty pieces
  // that become one empty pattern, and of Foo, foo and FOO the first spelling stays.
  const struct
  {
    const char* Filter;
    bool AutoWildcard;
    QStringList Patterns;
  } table[] = {
      {"foo;bar", true, {QStringLiteral("*bar*"), QStringLiteral("*foo*")}},
      {"foo;bar", false, {QStringLiteral("bar"), QStringLiteral("foo")}},
      {" *.txt ; a?c ;plain", true, {QStringLiteral("*.txt"), QStringLiteral("*plain*"), QStringLiteral("a?c")}},
      {";", true, {QStringLiteral("**")}},
      {";", false, {QString()}},
      {"a;;b;", false, {QString(), QStringLiteral("a"), QStringLiteral("b")}},
      {"Foo;foo;FOO", false, {QStringLiteral("Foo")}},
  };
  for (const auto& row : table) {
    TQivSearchOptions options;
    options.SetAutoWildcard(row.AutoWildcard);
    options.SetFilter(QString::fromUtf8(row.Filter));
    EXPECT_EQ(options.Patterns(), row.Patterns) << row.Filter;
    // The filter is returned as it was set, with its blanks and order; the splitting affects only
    // the patterns.
    EXPECT_EQ(options.Filter(), QString::fromUtf8(row.Filter));
  }
}

TEST(SearchOptions, EmptyFilterStoresStarAndMatchesEverything)
{
  TQivSearchOptions options;
  // A real filter is set first, so the empty one has old patterns to clear away.
  options.SetFilter(QStringLiteral("foo"));
  options.SetFilter(QString());
  EXPECT_EQ(options.Filter(), QStringLiteral("*"));
  // No patterns at all means that every name passes. This differs from the filter ";", which
  // leaves one pattern made from an empty piece.
  EXPECT_TRUE(options.Patterns().isEmpty());
  EXPECT_TRUE(options.Matches(Item("anything.bin"), QStringLiteral("/data/")));
}

TEST(SearchOptions, SettingAutoWildcardSplitsAgain)
{
  TQivSearchOptions options;
  options.SetFilter(QStringLiteral("foo"));
  EXPECT_EQ(options.Patterns(), QStringList{QStringLiteral("*foo*")});
  // The filter is not set again, so the new patterns have to come from its stored text.
  options.SetAutoWildcard(false);
  EXPECT_EQ(options.Patterns(), QStringList{QStringLiteral("foo")});
  // Without the added stars the pattern has to cover the whole name, so "xfoox" fails and "FOO"
  // passes by ignoring case.
  EXPECT_FALSE(options.Matches(Item("xfoox"), QString()));
  EXPECT_TRUE(options.Matches(Item("FOO"), QString()));
}

TEST(SearchOptions, SemicolonAloneMatchesEveryName)
{
  TQivSearchOptions options;
  // With the automatic wildcards on, the single empty piece becomes "**", which matches any name.
  options.SetFilter(QStringLiteral(";"));
  EXPECT_TRUE(options.Matches(Item("whatever.txt"), QString()));
}

TEST(SearchOptions, NamesAndKinds)
{
  TQivSearchOptions options;
  // "report" has no wildcard and becomes "*report*", which is why "Annual Report 2024.pdf" matches
  // below.
  options.SetFilter(QStringLiteral("*.txt;report"));
  const struct
  {
    TWin32FindData Data;
    TFilesFolders Kind;
    bool Expected;
  } table[] = {
      {Item("."), ffFilesAndFolders, false},
      {Item("..", 0, FILE_ATTRIBUTE_DIRECTORY), ffFilesAndFolders, false},
      {Item("notes.TXT"), ffFilesAndFolders, true},
      {Item("Annual Report 2024.pdf"), ffFilesAndFolders, true},
      {Item("image.png"), ffFilesAndFolders, false},
      {Item("notes.txt"), ffFoldersOnly, false},
      {Item("dir.txt", 0, FILE_ATTRIBUTE_DIRECTORY), ffFoldersOnly, true},
      {Item("dir.txt", 0, FILE_ATTRIBUTE_DIRECTORY), ffFilesOnly, false},
      {Item("notes.txt"), ffFilesOnly, true},
  };
  for (const auto& row : table) {
    // The directory attribute and not the name decides the kind: dir.txt passes as a folder and is
    // turned away when only files are wanted.
    options.SetFilesAndFolders(row.Kind);
    EXPECT_EQ(options.Matches(row.Data, QStringLiteral("/home/u/")), row.Expected)
        << row.Data.cFileName.toStdString() << " kind " << int(row.Kind);
  }
}

TEST(SearchOptions, FullPathIsTriedWhenTheNameFails)
{
  TQivSearchOptions options;
  options.SetFilter(QStringLiteral("*/projects/*"));
  EXPECT_FALSE(options.Matches(Item("main.cpp"), QStringLiteral("/home/u/projects/")));
  options.SetUseFullPathWhenComparing(true);
  // The folder and the name are put together as "/home/u/projects/main.cpp", which holds the
  // "/projects/" that the bare name lacks. The folder is passed with its trailing slash.
  EXPECT_TRUE(options.Matches(Item("main.cpp"), QStringLiteral("/home/u/projects/")));
  EXPECT_FALSE(options.Matches(Item("main.cpp"), QStringLiteral("/home/u/other/")));
}

TEST(SearchOptions, RegularExpressionsIgnoreCaseAndInvalidOnesNeverMatch)
{
  TQivSearchOptions options;
  options.SetIsRegex(true);
  options.SetFilter(QStringLiteral("^rep.*\\.pdf$"));
  // AutoWildcard is on by default; the expression is still used as written.
  EXPECT_TRUE(options.Matches(Item("REPORT.PDF"), QString()));
  EXPECT_FALSE(options.Matches(Item("old report.pdf"), QString()));
  options.SetFilter(QStringLiteral("(unclosed"));
  // The name equals the text of the expression, yet it does not match: an invalid expression is
  // not tried as plain text instead.
  EXPECT_FALSE(options.Matches(Item("(unclosed"), QString()));
  // The filter is split at semicolons for expressions too. The broken first one is passed over,
  // and the second still finds x.LOG.
  options.SetFilter(QStringLiteral("(unclosed;\\.log$"));
  EXPECT_TRUE(options.Matches(Item("x.LOG"), QString()));
}

TEST(SearchOptions, SizeBounds)
{
  TQivSearchOptions options;
  // 2^40 bytes need more than 32 bits, and with the maximum at -1 no size is too large.
  EXPECT_TRUE(options.Matches(Item("big", 1ull << 40), QString()));
  options.SetMaxFileSize(0);
  EXPECT_TRUE(options.Matches(Item("empty", 0), QString()));
  EXPECT_TRUE(options.Matches(Item("folder", 0, FILE_ATTRIBUTE_DIRECTORY), QString()));
  EXPECT_FALSE(options.Matches(Item("one", 1), QString()));
  // Both bounds belong to the allowed range: 10 and 100 pass, 9 and 101 do not.
  options.SetMaxFileSize(100);
  options.SetMinFileSize(10);
  EXPECT_FALSE(options.Matches(Item("small", 9), QString()));
  EXPECT_TRUE(options.Matches(Item("low", 10), QString()));
  EXPECT_TRUE(options.Matches(Item("high", 100), QString()));
  EXPECT_FALSE(options.Matches(Item("over", 101), QString()));
}

TEST(SearchOptions, HiddenItemsNeedIncludeHidden)
{
  TQivSearchOptions options;
  // The name and size pass the default options otherwise, so IncludeHidden alone changes the
  // answer from here to the second check.
  EXPECT_FALSE(options.Matches(Item(".profile", 5, FILE_ATTRIBUTE_HIDDEN), QString()));
  options.SetIncludeHidden(true);
  EXPECT_TRUE(options.Matches(Item(".profile", 5, FILE_ATTRIBUTE_HIDDEN), QString()));
}

class SearchDates : public ::testing::Test
{
protected:
  void SetUp() override { SKIP_WITHOUT_ZONE("Europe/Berlin"); }
  TPinnedTimeZone fZone{"Europe/Berlin"};

  // Gives the three stamps the same instant, so the bound a test sets is the only thing that
  // decides which of them is looked at. The argument is local time and is converted to a stamp.
  static TWin32FindData Dated(TDateTime pLocalWrite)
  {
    TWin32FindData data = Item("file.txt");
    data.ftLastWriteTime = TQivFileTime::FromLocalDateTime(pLocalWrite);
    data.ftCreationTime = data.ftLastWriteTime;
    data.ftLastAccessTime = data.ftLastWriteTime;
    return data;
  }
};

TEST_F(SearchDates, BoundsCompareUtcInstants)
{
  TQivSearchOptions options;
  // Berlin went to summer time that night, so noon is 10:00 UTC and not 11:00. A bound converted
  // with the winter offset would be an hour off.
  const TDateTime noon = EncodeDateTime(2024, 3, 31, 12, 0, 0, 0); // after the change to summer time
  options.SetLastWriteDateMin(noon);
  EXPECT_FALSE(options.Matches(Dated(noon - 1.0 / 24), QString()));
  EXPECT_TRUE(options.Matches(Dated(noon), QString()));
  options.SetLastWriteDateMax(noon + 1.0);
  EXPECT_TRUE(options.Matches(Dated(noon + 1.0), QString()));
  // 1.0 is one day and 1.0 / 86400 one second. The upper bound itself still passes above, and one
  // second more does not.
  EXPECT_FALSE(options.Matches(Dated(noon + 1.0 + 1.0 / 86400), QString()));

  // New options carry no write bounds from above, so only the creation date can reject the item;
  // the access date gets its own options for the same reason.
  TQivSearchOptions created;
  created.SetCreationDateMax(noon);
  EXPECT_FALSE(created.Matches(Dated(noon + 1.0), QString()));
  TQivSearchOptions accessed;
  accessed.SetAccessDateMin(noon);
  EXPECT_FALSE(accessed.Matches(Dated(noon - 1.0), QString()));
}

TEST_F(SearchDates, ADateOfOneIsIgnoredByMatchesButWrittenByToAQS)
{
  TQivSearchOptions options;
  options.SetCreationDateMax(1.0);
  // As a real upper bound, day number 1 would lie long before 2024 and reject the item. That it
  // matches shows that Matches takes 1.0 as no bound.
  EXPECT_TRUE(options.Matches(Dated(EncodeDateTime(2024, 1, 1, 0, 0, 0, 0)), QString()));
  // The short date depends on the format settings, so the expected text is made with the same
  // routine instead of being spelled out.
  const QString shortDate = FormatDateTime(QStringLiteral("ddddd"), 1.0);
  EXPECT_EQ(options.ToAQS(), QStringLiteral("System.DateCreated:<=") + shortDate + QStringLiteral(" *"));
}

TEST(SearchOptionsQuery, ToAQS)
{
  TQivSearchOptions options;
  EXPECT_EQ(options.ToAQS(), QStringLiteral("*"));
  options.SetFilter(QStringLiteral("*.txt"));
  options.SetMinFileSize(1024);
  // The conditions come first, then a blank and the filter. The maximum is still -1 here and adds
  // no condition.
  EXPECT_EQ(options.ToAQS(), QStringLiteral("System.Size:>=1024 *.txt"));
  options.SetMaxFileSize(2048);
  EXPECT_EQ(options.ToAQS(), QStringLiteral("System.Size:>=1024 & System.Size:<=2048 *.txt"));

  TQivSearchOptions dates;
  const TDateTime d1 = EncodeDate(2023, 5, 6), d2 = EncodeDate(2024, 7, 8), d3 = EncodeDate(2022, 1, 2);
  // Set in another order than the query shows them: the text has created, accessed, modified,
  // whatever the order of the calls.
  dates.SetLastWriteDateMax(d2);
  dates.SetCreationDateMin(d1);
  dates.SetAccessDateMin(d3);
  // The query carries the filter as written, "x", and not the pattern "*x*" that the automatic
  // wildcards make of it.
  dates.SetFilter(QStringLiteral("x"));
  const auto text = [](TDateTime pDate) { return FormatDateTime(QStringLiteral("ddddd"), pDate); };
  EXPECT_EQ(dates.ToAQS(), QStringLiteral("System.DateCreated:>=") + text(d1) +
                               QStringLiteral(" & System.DateAccessed:>=") + text(d3) +
                               QStringLiteral(" & System.DateModified:<=") + text(d2) + QStringLiteral(" x"));
}

TEST(SearchOptions, AssignCopiesEveryProperty)
{
  TQivSearchOptions source;
  // The values set here differ from the defaults, so a property that Assign leaves out shows up
  // below with its default value.
  source.SetMaxFileSize(5);
  source.SetMinFileSize(1);
  source.SetRecursiveSearch(false);
  source.SetLastWriteDateMin(40000);
  source.SetFilesAndFolders(ffFoldersOnly);
  source.SetFilter(QStringLiteral("a;b"));
  source.SetIncludeHidden(true);
  source.SetAutoWildcard(false);
  source.SetUseFullPathWhenComparing(true);
  source.SetIsRegex(true);
  TQivSearchOptions copy;
  copy.Assign(&source);
  EXPECT_EQ(copy.MaxFileSize(), 5);
  EXPECT_EQ(copy.MinFileSize(), 1);
  EXPECT_FALSE(copy.RecursiveSearch());
  EXPECT_EQ(copy.LastWriteDateMin(), 40000.0);
  EXPECT_EQ(copy.FilesAndFolders(), ffFoldersOnly);
  EXPECT_EQ(copy.Filter(), QStringLiteral("a;b"));
  // The patterns are derived from the filter and AutoWildcard, so this shows that the copy has
  // both in step: with stars added they would read *a* and *b*.
  EXPECT_EQ(copy.Patterns(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
  EXPECT_TRUE(copy.IncludeHidden());
  EXPECT_FALSE(copy.AutoWildcard());
  EXPECT_TRUE(copy.UseFullPathWhenComparing());
  EXPECT_TRUE(copy.IsRegex());
  copy.Reset();
  EXPECT_EQ(copy.Filter(), QStringLiteral("*"));
  EXPECT_EQ(copy.MaxFileSize(), -1);
  EXPECT_TRUE(copy.AutoWildcard());
}

} // namespace
