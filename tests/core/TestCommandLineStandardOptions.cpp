// The parser's standard switches SHORTDATEFORMAT and SETADMINFLAG, shell items among the
// free arguments, and the registry used through its interface.
#include "core/diagnostics/Qiv.Messages.MessageManager.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/logging/Qiv.CommandLineParser.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/time/Qiv.FormatSettings.h"
#include "tests/sizetree/HierarchicalDataTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Puts cProgram in front, since the parser expects the program's name as the first entry, as in
// argv. Real arguments therefore start at position 1, which is the count the shell item test
// relies on in its "@1" to "@4".
QStringList Args(std::initializer_list<QString> pArguments)
{
  QStringList lResult{cProgram};
  lResult.append(QStringList(pArguments));
  return lResult;
}

// Stands in for the dialog window: the message text is kept in the order of arrival and the other
// string is dropped. A test can thus tell whether an error was shown to the user, and with what
// words, without anything opening.
class TErrorDialogs : public TInterfacedObject, public virtual IQivDialogHost
{
public:
  void ShowErrorDialog(const QString&, const QString& pMessage) override { Messages.append(pMessage); }
  QStringList Messages;
};

class TLines : public TAbstractMessageHandler
{
public:
  // Lowers the threshold to debug so that debug messages are recorded too; the password check has
  // to see them as well.
  TLines() { SetMessageLevel(mlDebug); }
  QStringList Lines;

protected:
  void DoWrite(const QString& pMessage, const QString&, TMessageLevel, const QString&) override
  {
    Lines.append(pMessage);
  }
};

// The parser instance, dialog host, message handlers, run mode and date format are shared by the
// whole process. SetUp and TearDown therefore both put them into a known state, so that no test
// depends on which one ran before it.
class CommandLineStandardOptions : public ::testing::Test
{
protected:
  void SetUp() override
  {
    fDialogs = Make<TErrorDialogs>();
    TDialog::SetHost(fDialogs);
    TMessageManager::Clear();
    fLines = Make<TLines>();
    TMessageManager::Enregister(fLines);
    TRunMode::SetExitCode(0);
    TRunMode::SetUnattended(false);
    TQivCommandLineParser::ResetEndRequested();
  }
  void TearDown() override
  {
    // Leaves the shared parser with the program name alone, so that a later test doesn't work
    // through this test's arguments.
    TQivCommandLineParser::GetInstance()->SetParams({cProgram});
    // A test's handler may capture a local variable by reference, as the one counting lEnds does.
    // It has to be detached here, because that variable is gone once the test body returns.
    TQivCommandLineParser::SetOnEndApplication(nullptr);
    TQivCommandLineParser::ResetEndRequested();
    TFormatSettings::SetProgramShortDateFormat(QString(), QChar());
    TMessageManager::Clear();
    TDialog::SetHost(nullptr);
    TRunMode::SetExitCode(0);
    TRunMode::SetUnattended(false);
  }

  // Fires tmInitialize of the program-wide parser (which has the standard switches) on
  // pArguments; the exit code of a critical error that left it, or nothing.
  static std::optional<int> FireInitialize(const QStringList& pArguments)
  {
    // Works on the one shared instance, so a call replaces the arguments of the call before it.
    const Ref<TQivCommandLineParser> lParser = TQivCommandLineParser::GetInstance();
    lParser->SetParams(pArguments);
    try {
      lParser->FireMoment(tmInitialize);
      return std::nullopt;
    } catch (const ECommandLineParserCriticalException& lError) {
      // Critical errors are the only ones turned into a result; another exception type would leave
      // this function and fail the test. A switch that merely reports an error, as SETADMINFLAG
      // does, also gives nullopt, so its outcome has to be checked through the dialogs and the run
      // mode.
      return lError.ExitCode();
    }
  }

  Ref<TErrorDialogs> fDialogs;
  Ref<TLines> fLines;
};

TEST_F(CommandLineStandardOptions, ShortDateFormatSetsTheProgramsDateFormatAndSeparator)
{
  // Day 24 can't be a month, so a format that swaps day and month shows up in the text.
  const TDateTime lChristmas = EncodeDate(2026, 12, 24);
  struct TCase
  {
    QString Value;
    QChar Separator;
    QString Formatted;
  };
  // The third value arrives in straight quotes, which must not become part of the format. The
  // fourth has no separator to find; its null QChar means that the separator in force before
  // stays.
  const TCase cCases[] = {
      {QStringLiteral("dd.MM.yyyy"), QLatin1Char('.'), QStringLiteral("24.12.2026")},
      {QStringLiteral("yyyy-MM-dd"), QLatin1Char('-'), QStringLiteral("2026-12-24")},
      {QStringLiteral("\"MM/dd/yyyy\""), QLatin1Char('/'), QStringLiteral("12/24/2026")},
      {QStringLiteral("yyyyMMdd"), QChar(), QStringLiteral("20261224")},
  };
  for (const TCase& lCase : cCases) {
    // Goes back to the initial format for each case. Without this the '/' set by the third case
    // would be taken for the locale's separator in the fourth.
    TFormatSettings::SetProgramShortDateFormat(QString(), QChar());
    const QChar lLocaleSeparator = TFormatSettings::Current()->DateSeparator;
    EXPECT_EQ(FireInitialize(Args({QStringLiteral("-shortdateformat"), lCase.Value})), std::nullopt)
        << qPrintable(lCase.Value);
    const std::shared_ptr<const TFormatSettings> lSettings = TFormatSettings::Current();
    EXPECT_EQ(lSettings->DateSeparator, lCase.Separator.isNull() ? lLocaleSeparator : lCase.Separator)
        << qPrintable(lCase.Value);
    // "ddddd" formats with the short date format in force, so this shows that the switch reaches
    // ordinary formatting calls and not just the settings record.
    EXPECT_EQ(FormatDateTime(QStringLiteral("ddddd"), lChristmas), lCase.Formatted) << qPrintable(lCase.Value);
  }
}

TEST_F(CommandLineStandardOptions, MissingValuesAndMisplacedSwitchesGiveTheirExitCodes)
{
  struct TCase
  {
    QStringList Arguments;
    int ExitCode;
  };
  // A missing value gives 160, whether nothing follows or another switch does. Typographic quotes,
  // unlike the straight ones above, don't make a usable value. A password switch is refused at
  // this moment with its own code, 87.
  const TCase cCases[] = {
      {Args({QStringLiteral("/SHORTDATEFORMAT")}), 160},
      {Args({QStringLiteral("-SETADMINFLAG")}), 160},
      // A switch is no value.
      {Args({QStringLiteral("/SHORTDATEFORMAT"), QStringLiteral("/DEBUGLOG")}), 160},
      {Args({QStringLiteral("-SHORTDATEFORMAT"), QStringLiteral("\u201Edd.MM.yyyy\u201C")}), 160},
      {Args({QStringLiteral("/PASSWORD"), QStringLiteral("s3cret")}), 87},
  };
  const QString lFormatBefore = TFormatSettings::Current()->ShortDateFormat;
  for (const TCase& lCase : cCases) {
    // Four cases in a row expect 160, so a code left over from the case before would hide one that
    // was never set.
    TRunMode::SetExitCode(0);
    EXPECT_EQ(FireInitialize(lCase.Arguments), lCase.ExitCode) << qPrintable(lCase.Arguments.join(u' '));
    EXPECT_EQ(TRunMode::ExitCode(), lCase.ExitCode);
  }
  // None of the refused switches may have changed the format on its way to the error.
  EXPECT_EQ(TFormatSettings::Current()->ShortDateFormat, lFormatBefore);
  // A critical error travels as an exception; it must not also ask the program to end.
  EXPECT_FALSE(TQivCommandLineParser::EndRequested());
  // fLines has gathered the messages of all five cases by now, and the refused password may not
  // appear in one of them.
  for (const QString& lLine : fLines->Lines)
    EXPECT_FALSE(lLine.contains(QStringLiteral("s3cret"))) << qPrintable(lLine);
}

TEST_F(CommandLineStandardOptions, SetAdminFlagReportsThatLinuxHasNoSuchFlagAndEndsTheProgram)
{
  int lEnds = 0;
  // lEnds is never reset, so the three parts below expect 1, 2 and 3. The third part starts with
  // the end still requested from the second, and the handler must run again nevertheless.
  TQivCommandLineParser::SetOnEndApplication([&lEnds] { ++lEnds; });

  // A launcher has no run-as-administrator flag here: an error at error level.
  EXPECT_EQ(FireInitialize(Args({QStringLiteral("/SETADMINFLAG"), QStringLiteral("/opt/app/Korvalin.lnk")})),
            std::nullopt);
  // Has to be an ASSERT, because first() on an empty list is not allowed.
  ASSERT_EQ(fDialogs->Messages.size(), 1);
  EXPECT_TRUE(fDialogs->Messages.first().contains(QStringLiteral("Korvalin.lnk")))
      << qPrintable(fDialogs->Messages.first());
  EXPECT_EQ(lEnds, 1);
  EXPECT_TRUE(TQivCommandLineParser::EndRequested());

  // Unattended, the process ends with the error's code.
  TQivCommandLineParser::ResetEndRequested();
  TRunMode::SetUnattended(true);
  EXPECT_EQ(FireInitialize(Args({QStringLiteral("-SetAdminFlag"), QStringLiteral("/opt/app/Korvalin.lnk")})),
            std::nullopt);
  EXPECT_EQ(TRunMode::ExitCode(), 50);
  EXPECT_EQ(lEnds, 2);
  EXPECT_TRUE(TQivCommandLineParser::EndRequested());

  // A path that is no shortcut is left alone; the program ends all the same.
  TRunMode::SetUnattended(false);
  TRunMode::SetExitCode(0);
  // Removes the message of the first part, which would otherwise look like a new one.
  fDialogs->Messages.clear();
  EXPECT_EQ(FireInitialize(Args({QStringLiteral("-SETADMINFLAG"), QStringLiteral("/opt/app/korvalin")})), std::nullopt);
  EXPECT_TRUE(fDialogs->Messages.isEmpty());
  EXPECT_EQ(TRunMode::ExitCode(), 0);
  EXPECT_EQ(lEnds, 3);
}

TEST_F(CommandLineStandardOptions, FreeArgumentsThatAreShellItemsGoToTheirHandler)
{
  QTemporaryDir lTemp;
  // The folder must really exist, or its path would not be reported as a folder.
  ASSERT_TRUE(lTemp.isValid());
  // Gives the three possible answers: an item, an item without a path, which counts as invalid,
  // and null for text that is no item. The prefix "sqlite:" has 7 characters, so mid(7) leaves
  // "/data/scan.db".
  TQivCommandLineParser::SetItemIdListParser([](const QString& pText) -> Ref<IItemIdList> {
    if (pText.startsWith(QStringLiteral("sqlite:")))
      return Make<TTestItemIdList>(pText.mid(7));
    if (pText == QStringLiteral("broken:"))
      return Make<TTestItemIdList>(QString()); // an invalid item
    return nullptr;
  });
  // Uses a parser of its own instead of the shared one, so the handlers below, which refer to the
  // local lSeen, go away with it.
  const Ref<TQivCommandLineParser> lParser = TQivCommandLineParser::Construct(
      Args({lTemp.path(), QStringLiteral("sqlite:/data/scan.db"), QStringLiteral("broken:"), QStringLiteral("what")}));
  QStringList lSeen;
  // Builds a handler that notes kind, argument and position, as in "unknown:what@4". The kind is
  // kept as a bare pointer, which is enough for string literals.
  const auto Record = [&lSeen](const char* pKind) {
    return [&lSeen, pKind](const QString& pArgument, int pPosition) {
      lSeen.append(QString::fromLatin1(pKind) + QLatin1Char(':') + pArgument + QLatin1Char('@') +
                   QString::number(pPosition));
    };
  };
  lParser->SetOnFolderFound(Record("folder"));
  lParser->SetOnParameterNotKnown(Record("unknown"));
  lParser->SetOnItemIdListFound([&lSeen](const QString& pArgument, int pPosition, const Ref<IItemIdList>& pItem) {
    lSeen.append(QStringLiteral("item:") + pArgument + QLatin1Char('@') + QString::number(pPosition) +
                 QLatin1Char('=') + pItem->Path());
  });
  // Used through its interface, as the program's units do.
  const Ref<IQivCommandLineParser> lRegistry = Supports<IQivCommandLineParser>(lParser.get());
  ASSERT_TRUE(lRegistry);
  EXPECT_EQ(lRegistry->FireMoment(tmInitialize), 0);
  // The reports follow the order of the arguments. "broken:" ends up as unknown just like "what",
  // although its parser returned an object and not null.
  EXPECT_EQ(lSeen, (QStringList{QStringLiteral("folder:") + lTemp.path() + QStringLiteral("@1"),
                                QStringLiteral("item:sqlite:/data/scan.db@2=/data/scan.db"),
                                QStringLiteral("unknown:broken:@3"), QStringLiteral("unknown:what@4")}));

  // Without a way to read shell items every such argument is unknown.
  TQivCommandLineParser::SetItemIdListParser(nullptr);
  lSeen.clear();
  lParser->SetOnParameterNotKnown(Record("unknown"));
  // New arguments replace the old ones, positions start at 1 again, and the same moment can be
  // fired a second time.
  lParser->SetParams(Args({QStringLiteral("sqlite:/data/scan.db")}));
  EXPECT_EQ(lParser->FireMoment(tmInitialize), 0);
  EXPECT_EQ(lSeen, QStringList{QStringLiteral("unknown:sqlite:/data/scan.db@1")});
}

} // namespace
