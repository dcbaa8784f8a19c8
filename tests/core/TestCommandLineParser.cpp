#include "core/composition/Qiv.ServiceLocator.h"
#include "core/diagnostics/Qiv.Messages.MessageManager.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/logging/Qiv.CommandLineParser.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

QStringList Args(std::initializer_list<const char*> pArguments)
{
  QStringList lResult{cProgram};
  for (const char* lArgument : pArguments)
    lResult.append(QString::fromUtf8(lArgument));
  return lResult;
}

QStringList Texts(const std::vector<const char*>& pTexts)
{
  QStringList lResult;
  for (const char* lText : pTexts)
    lResult.append(QString::fromUtf8(lText));
  return lResult;
}

// Keeps every message written, to check texts and that no secret leaks.
class TRecorder : public TAbstractMessageHandler
{
public:
  TRecorder() { SetMessageLevel(mlDebug); }
  QStringList Lines;

protected:
  void DoWrite(const QString& pMessage, const QString& pExceptionText, TMessageLevel, const QString&) override
  {
    Lines.append(pMessage + QLatin1Char('|') + pExceptionText);
  }
};

// A parser over a given argument list that records what its switches and handlers see.
class CommandLineParser : public ::testing::Test
{
protected:
  void SetUp() override
  {
    TMessageManager::Clear();
    fRecorder = Make<TRecorder>();
    TMessageManager::Enregister(fRecorder);
    TRunMode::SetExitCode(0);
  }
  void TearDown() override
  {
    TMessageManager::Clear();
    TRunMode::SetExitCode(0);
  }

  Ref<TQivCommandLineParser> Parser(const QStringList& pArguments)
  {
    Ref<TQivCommandLineParser> lParser = TQivCommandLineParser::Construct(pArguments);
    lParser->SetOnParameterNotKnown(
        [this](const QString& pArgument, int pPosition) { fUnknown.append(Position(pArgument, pPosition)); });
    lParser->SetOnFolderFound(
        [this](const QString& pArgument, int pPosition) { fFolders.append(Position(pArgument, pPosition)); });
    return lParser;
  }

  // Registers a switch whose command records "NAME=VALUE" and "NAME.CHILD=VALUE" per child.
  TParameterCommand Recording()
  {
    return [this](const Ref<ICommandLineItem>& pItem) {
      QString lText = pItem->GetParameter() + QLatin1Char('=') + pItem->GetValue();
      for (const Ref<ICommandLineItem>& lChild : pItem->GetChildren())
        lText += QLatin1Char(' ') + lChild->GetParameter() + QLatin1Char('=') + lChild->GetValue();
      fRan.append(lText);
    };
  }

  static QString Position(const QString& pArgument, int pPosition)
  {
    return pArgument + QLatin1Char('@') + QString::number(pPosition);
  }

  // The exit code of the critical error that left FireMoment, or nothing.
  static std::optional<int> Fire(const Ref<TQivCommandLineParser>& pParser, TTimeMoment pMoment)
  {
    try {
      pParser->FireMoment(pMoment);
      return std::nullopt;
    } catch (const ECommandLineParserCriticalException& lError) {
      return lError.ExitCode();
    }
  }

  Ref<TRecorder> fRecorder;
  QStringList fRan;
  QStringList fUnknown;
  QStringList fFolders;
};

TEST_F(CommandLineParser, SwitchSyntax)
{
  struct TCase
  {
    QStringList Arguments;
    std::vector<const char*> Ran;
    std::vector<const char*> Unknown;
    std::optional<int> ExitCode;
  };
  const TCase cCases[] = {
      // Indicators and case.
      {Args({"-value", "a"}), {"VALUE=a"}, {}, {}},
      {Args({"/VALUE", "a"}), {"VALUE=a"}, {}, {}},
      {Args({"--VALUE", "a"}), {}, {"--VALUE@1", "a@2"}, {}},
      // Values that begin with an indicator but are no known switch, POSIX paths.
      {Args({"/VALUE", "-1"}), {"VALUE=-1"}, {}, {}},
      {Args({"/VALUE", "/home/me"}), {"VALUE=/home/me"}, {}, {}},
      {Args({"/VALUE", "/FLAG"}), {}, {}, 160}, // a registered switch is no value
      // Quotes and lists.
      {Args({"/VALUE", "\"/home/me/My Files\""}), {"VALUE=/home/me/My Files"}, {}, {}},
      {Args({"/VALUE", "\"\""}), {"VALUE=\"\""}, {}, {}},
      {Args({"/VALUE", "/srv/a;/srv/b"}), {"VALUE=/srv/a;/srv/b"}, {}, {}},
      {Args({"/VALUE", "\u201E/home/me\u201C"}), {}, {}, 160},
      // One typographic quote at either end is refused too.
      {Args({"/VALUE", "\u201Cpw"}), {}, {}, 160},
      {Args({"/VALUE", "pw\u201D"}), {}, {}, 160},
      {Args({"/VALUE", "\u201Epw"}), {}, {}, 160},
      // Every switch is checked before any command runs, a later moment's value too.
      {Args({"/FLAG", "/VALUE", "\u201Epw"}), {}, {}, 160},
      {Args({"/FLAG", "/LATER", "pw\u201D"}), {}, {}, 160},
      {Args({"/FLAG", "/PARENT", "p", "/CHILD", "\u201Cc"}), {}, {}, 160},
      // Mandatory value missing, also for a switch of a later moment.
      {Args({"/VALUE"}), {}, {}, 160},
      {Args({"/LATER"}), {}, {}, 160},
      {Args({"/LATER", "x", "/FLAG"}), {"FLAG="}, {}, {}},
      {Args({"/FLAG", "/VALUE"}), {}, {}, 160},
      // Optional value: taken, or left to a following switch.
      {Args({"/OPT", "/FLAG"}), {"OPT=", "FLAG="}, {}, {}},
      // Child switches: each occurrence with its own value; a free argument ends them.
      {Args({"/PARENT", "p", "/CHILD", "c1", "/CHILD", "c2", "free"}), {"PARENT=p CHILD=c1 CHILD=c2"}, {"free@7"}, {}},
      {Args({"/CHILD", "c"}), {}, {}, 87},
      // Internal switches and their values are passed over; the ignore list.
      {Args({"/QIV_ANYTHING", "5", "-qiv_other", "x"}), {}, {}, {}},
      {Args({"/IGNORED", "kept", "/IGNOREDWITHVALUE", "dropped"}), {}, {"kept@2"}, {}},
      {Args({"unknown", "/FLAG"}), {"FLAG="}, {"unknown@1"}, {}},
  };
  for (const TCase& lCase : cCases) {
    const QString lLine = lCase.Arguments.join(QLatin1Char(' '));
    fRan.clear();
    fUnknown.clear();
    Ref<TQivCommandLineParser> lParser = Parser(lCase.Arguments);
    lParser->RegisterCmdLineSwitch(QStringLiteral("VALUE"), Recording(), {tmInitialize}, veYes);
    lParser->RegisterCmdLineSwitch(QStringLiteral("FLAG"), Recording(), {tmInitialize}, veNo);
    lParser->RegisterCmdLineSwitch(QStringLiteral("LATER"), Recording(), {tmCreate}, veYes);
    lParser->RegisterCmdLineSwitch(QStringLiteral("OPT"), Recording(), {tmInitialize}, veOptional);
    lParser->RegisterCmdLineSwitch(QStringLiteral("PARENT"), Recording(), {tmInitialize}, veYes, true);
    lParser->RegisterCmdLineSwitch(QStringLiteral("CHILD"), Recording(), {tmInitialize}, veYes, false);
    lParser->RegisterParametersToIgnore({QStringLiteral("IGNORED")}, false);
    lParser->RegisterParametersToIgnore({QStringLiteral("/IGNOREDWITHVALUE")}, true);
    EXPECT_EQ(Fire(lParser, tmInitialize), lCase.ExitCode) << qPrintable(lLine);
    EXPECT_EQ(fRan, Texts(lCase.Ran)) << qPrintable(lLine);
    EXPECT_EQ(fUnknown, Texts(lCase.Unknown)) << qPrintable(lLine);
  }
}

TEST_F(CommandLineParser, CriticalErrorsAreLoggedAndSetTheExitCode)
{
  Ref<TQivCommandLineParser> lParser = Parser(Args({"/VALUE", "\u201Dx\u201D", "/FLAG"}));
  lParser->RegisterCmdLineSwitch(QStringLiteral("VALUE"), Recording(), {tmInitialize}, veYes);
  lParser->RegisterCmdLineSwitch(QStringLiteral("FLAG"), Recording(), {tmInitialize}, veNo);
  QStringList lHandled;
  lParser->SetOnCriticalException(
      [&lHandled](const Ref<ICommandLineItem>&, const QString& pMessage, int pExitCode, bool& pHandled) {
        lHandled.append(pMessage + QLatin1Char('#') + QString::number(pExitCode));
        pHandled = true;
      });
  EXPECT_EQ(lParser->FireMoment(tmInitialize), 0);
  EXPECT_EQ(lHandled, QStringList{QStringLiteral("Unsupported quotation marks: \u201Dx\u201D#160")});
  EXPECT_EQ(fRan, QStringList{QStringLiteral("FLAG=")}); // the walk went on
  EXPECT_TRUE(fRecorder->Lines.contains(QStringLiteral("Unsupported quotation marks: \u201Dx\u201D|")));

  // Without a handler the error leaves FireMoment with the process exit code set.
  Ref<TQivCommandLineParser> lOther = Parser(Args({"/VALUE"}));
  lOther->RegisterCmdLineSwitch(QStringLiteral("VALUE"), Recording(), {tmInitialize}, veYes);
  EXPECT_EQ(Fire(lOther, tmInitialize), 160);
  EXPECT_EQ(TRunMode::ExitCode(), 160);
}

TEST_F(CommandLineParser, MomentsFireOnceAndInOrder)
{
  Ref<TQivCommandLineParser> lParser = Parser(Args({"/FIRST", "/SECOND", "/FIRST"}));
  lParser->RegisterCmdLineSwitch(QStringLiteral("FIRST"), Recording(), {tmInitialize}, veNo);
  lParser->RegisterCmdLineSwitch(QStringLiteral("SECOND"), Recording(), {tmCreate}, veNo);
  EXPECT_FALSE(lParser->IsTimeMomentUsed(tmShow));
  EXPECT_EQ(lParser->FireMoment(tmCreate), 0); // fires tmInitialize first
  EXPECT_EQ(lParser->FireMoment(tmCreate), 0);
  EXPECT_EQ(lParser->FireMoment(tmInitialize), 0);
  EXPECT_EQ(fRan, (QStringList{QStringLiteral("FIRST="), QStringLiteral("FIRST="), QStringLiteral("SECOND=")}));

  // Unknown arguments are reported for the first moment only.
  EXPECT_TRUE(fUnknown.isEmpty());
  lParser->SetParams(Args({"stray"}));
  lParser->SetOnParameterNotKnown(
      [this](const QString& pArgument, int pPosition) { fUnknown.append(Position(pArgument, pPosition)); });
  EXPECT_EQ(lParser->FireMoment(tmInitialize), 0);
  EXPECT_EQ(fUnknown, QStringList{QStringLiteral("stray@1")});
  EXPECT_EQ(lParser->FireMoment(tmCreate), 0);
  EXPECT_EQ(fUnknown.size(), 1);
}

TEST_F(CommandLineParser, LateRegistrationEvaluatesAtOnce)
{
  Ref<TQivCommandLineParser> lParser = Parser(Args({"/LATE", "one", "/LATE", "two", "/KID", "k"}));
  EXPECT_EQ(lParser->FireMoment(tmInitialize), 0);
  lParser->RegisterCmdLineSwitch(QStringLiteral("LATE"), Recording(), {tmInitialize}, veYes);
  EXPECT_EQ(fRan, (QStringList{QStringLiteral("LATE=one"), QStringLiteral("LATE=two")}));
  // A switch of a later moment waits for it.
  lParser->RegisterCmdLineSwitch(QStringLiteral("TOMORROW"), Recording(), {tmCreate}, veNo);
  EXPECT_EQ(fRan.size(), 2);
  // A child switch met late is a critical error that sets the exit code.
  lParser->RegisterCmdLineSwitch(QStringLiteral("KID"), Recording(), {tmInitialize}, veYes, false);
  EXPECT_EQ(TRunMode::ExitCode(), 87);
  EXPECT_TRUE(fRecorder->Lines.contains(QStringLiteral("Child-switches are not allowed in TimeMoment tmInitialize|")));
}

TEST_F(CommandLineParser, RegistrationRules)
{
  Ref<TQivCommandLineParser> lParser = Parser(Args({"/NAME"}));
  lParser->RegisterParametersToIgnore({QStringLiteral("/NAME")}, false);
  lParser->RegisterCmdLineSwitch(QStringLiteral("NAME"), Recording(), {tmInitialize}, veNo);
  EXPECT_TRUE(fRecorder->Lines.contains(QStringLiteral("Parameter NAME was already registered as an ignorable switch. "
                                                       "It cannot be registered as a normal switch again.|")));
  EXPECT_EQ(lParser->FireMoment(tmInitialize), 0);
  EXPECT_TRUE(fRan.isEmpty());
  EXPECT_TRUE(fUnknown.isEmpty()); // still ignored

  // A low-priority registration never replaces a normal one; the reverse replaces it.
  Ref<TQivCommandLineParser> lOther = Parser(Args({"/S"}));
  lOther->RegisterCmdLineSwitch(QStringLiteral("S"),
                                [this](const Ref<ICommandLineItem>&) { fRan.append(QStringLiteral("normal")); },
                                {tmInitialize});
  lOther->RegisterCmdLineSwitch(
      QStringLiteral("S"), [this](const Ref<ICommandLineItem>&) { fRan.append(QStringLiteral("low")); }, {tmInitialize},
      veNo, true, {}, true);
  EXPECT_EQ(lOther->FireMoment(tmInitialize), 0);
  EXPECT_EQ(fRan, QStringList{QStringLiteral("normal")});

  EXPECT_THROW(lOther->RegisterCmdLineSwitch(QStringLiteral("X"), Recording(), {}), EInvalidArgumentValue);
}

TEST_F(CommandLineParser, UnusedOptionalValueReachesTheFolderHandler)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  Ref<TQivCommandLineParser> lParser = Parser({cProgram, QStringLiteral("/OPT"), lFolder.path()});
  lParser->RegisterCmdLineSwitch(
      QStringLiteral("OPT"), [](const Ref<ICommandLineItem>& pItem) { pItem->SetWasOptionalValueUsed(false); },
      {tmInitialize}, veOptional);
  EXPECT_EQ(lParser->FireMoment(tmInitialize), 0);
  EXPECT_EQ(fFolders, QStringList{Position(lFolder.path(), 2)});
}

// "/NAME" is a path, not a switch, when something exists at that absolute path.
TEST_F(CommandLineParser, SlashNameThatExistsIsAPath)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lPath = lFolder.path(); // "/tmp/xyz-abc"
  const QString lName = lPath.mid(1);   // registered as a switch name of the same text
  const QString lGone = lPath + QStringLiteral("-gone");
  ASSERT_FALSE(QFileInfo::exists(lGone));

  Ref<TQivCommandLineParser> lParser = Parser({cProgram, lPath, QStringLiteral("-") + lName, lGone});
  lParser->RegisterCmdLineSwitch(QStringList{lName, lGone.mid(1)}, Recording(), {tmInitialize}, veNo);
  EXPECT_EQ(lParser->FireMoment(tmInitialize), 0);
  EXPECT_EQ(fFolders, QStringList{Position(lPath, 1)});
  EXPECT_EQ(fRan, (QStringList{lName + QLatin1Char('='), lGone.mid(1) + QLatin1Char('=')}));

  // As a value: the existing folder is taken as the value of a switch.
  fRan.clear();
  Ref<TQivCommandLineParser> lValued = Parser({cProgram, QStringLiteral("/SCAN"), lPath});
  lValued->RegisterCmdLineSwitch(QStringLiteral("SCAN"), Recording(), {tmInitialize}, veYes);
  lValued->RegisterCmdLineSwitch(lName, Recording(), {tmInitialize}, veNo);
  EXPECT_EQ(lValued->FireMoment(tmInitialize), 0);
  EXPECT_EQ(fRan, QStringList{QStringLiteral("SCAN=") + lPath});

  // The query operations follow the same rule for names the program-wide parser knows.
  TQivCommandLineParser::GetInstance()->RegisterParametersToIgnore({lName, lGone.mid(1)}, false);
  EXPECT_EQ(TQivCommandLineParser::FindPathAfterSwitch(QStringLiteral("SCAN"),
                                                       QStringList{cProgram, QStringLiteral("/SCAN"), lPath}),
            lPath);
  EXPECT_EQ(TQivCommandLineParser::FindPathAfterSwitch(QStringLiteral("SCAN"),
                                                       QStringList{cProgram, QStringLiteral("/SCAN"), lGone}),
            QString());
  EXPECT_FALSE(TQivCommandLineParser::FindSwitch(lName, QStringList{cProgram, lPath}));
  EXPECT_TRUE(TQivCommandLineParser::FindSwitch(lName, QStringList{cProgram, QStringLiteral("-") + lName}));
  EXPECT_EQ(TQivCommandLineParser::FindPathsAfterSwitch(
                QStringLiteral("SCAN"), QStringList{cProgram, QStringLiteral("/SCAN"), lPath, lGone, lPath}),
            QStringList{lPath});
}

TEST_F(CommandLineParser, QueryOperations)
{
  TQivCommandLineParser::GetInstance()->RegisterParametersToIgnore({QStringLiteral("KNOWNSWITCH")}, false);
  struct TCase
  {
    const char* CmdLine;
    QString Path;      // FindPathAfterSwitch("SCAN")
    QStringList Paths; // FindPathsAfterSwitch("SCAN")
  };
  const TCase cCases[] = {
      {"korvalin /SCAN /home/me", QStringLiteral("/home/me"), {QStringLiteral("/home/me")}},
      {"korvalin -scan /home/me /srv \"/home/my files\" -NOGUI /x",
       QStringLiteral("/home/me"),
       {QStringLiteral("/home/me"), QStringLiteral("/srv"), QStringLiteral("/home/my files")}},
      {"korvalin /SCAN -NOGUI", {}, {}},
      {"korvalin /SCAN /KNOWNSWITCH /home", {}, {}},
      {"korvalin /SCAN -12.5", QStringLiteral("-12.5"), {}},
      {"korvalin /SCAN \"/home/a b\"", QStringLiteral("/home/a b"), {QStringLiteral("/home/a b")}},
      {"korvalin /SCAN", {}, {}},
      {"korvalin /OTHER /home/me", {}, {}},
      {"korvalin --SCAN /home/me", {}, {}},
  };
  for (const TCase& lCase : cCases) {
    const QString lCmdLine = QString::fromUtf8(lCase.CmdLine);
    EXPECT_EQ(TQivCommandLineParser::FindPathAfterSwitch(QStringLiteral("SCAN"), lCmdLine), lCase.Path)
        << lCase.CmdLine;
    EXPECT_EQ(TQivCommandLineParser::FindPathsAfterSwitch(QStringLiteral("SCAN"), lCmdLine), lCase.Paths)
        << lCase.CmdLine;
  }

  EXPECT_TRUE(TQivCommandLineParser::FindSwitch(QStringLiteral("nogui"), QStringLiteral("korvalin /scan -NoGui")));
  EXPECT_TRUE(TQivCommandLineParser::FindSwitch(QStringLiteral("/NOGUI"), QStringLiteral("korvalin /nogui")));
  EXPECT_FALSE(TQivCommandLineParser::FindSwitch(QStringLiteral("/NOGUI"), QStringLiteral("korvalin -nogui")));
  EXPECT_TRUE(
      TQivCommandLineParser::FindSwitch(QStringLiteral("Search:Start"), QStringLiteral("korvalin /SEARCH:START")));
  EXPECT_TRUE(TQivCommandLineParser::FindSwitches({QStringLiteral("A"), QStringLiteral("B")}, QStringLiteral("k -b")));

  bool lFlag = true;
  EXPECT_FALSE(
      TQivCommandLineParser::FindBooleanValueAfterSwitch(QStringLiteral("X"), lFlag, QStringLiteral("k /X yes")));
  EXPECT_TRUE(lFlag);
  EXPECT_TRUE(
      TQivCommandLineParser::FindBooleanValueAfterSwitch(QStringLiteral("X"), lFlag, QStringLiteral("k /X FALSE")));
  EXPECT_FALSE(lFlag);
  EXPECT_TRUE(TQivCommandLineParser::FindBooleanValueAfterSwitch(
      QStringLiteral("X"), lFlag, QStringList{cProgram, QStringLiteral("-x"), QStringLiteral("1")}));
  EXPECT_TRUE(lFlag);
  int lNumber = 7;
  EXPECT_TRUE(
      TQivCommandLineParser::FindIntegerValueAfterSwitch(QStringLiteral("N"), lNumber, QStringLiteral("k /N -3")));
  EXPECT_EQ(lNumber, -3);
  EXPECT_FALSE(
      TQivCommandLineParser::FindIntegerValueAfterSwitch(QStringLiteral("N"), lNumber, QStringLiteral("k /N 3x")));
  EXPECT_EQ(lNumber, -3);

  struct TValueCase
  {
    QString Text;
    bool IsValue;
  };
  const TValueCase cValues[] = {{{}, false},
                                {QStringLiteral("text"), true},
                                {QStringLiteral("/home/me"), true},
                                {QStringLiteral("-5"), true},
                                {QStringLiteral("-x"), false},
                                {QStringLiteral("/KNOWNSWITCH"), false}};
  for (const TValueCase& lCase : cValues)
    EXPECT_EQ(TQivCommandLineParser::IsValue(lCase.Text), lCase.IsValue) << qPrintable(lCase.Text);

  const QStringList lParams{QStringLiteral("/KNOWNSWITCH"), QStringLiteral("v"), QStringLiteral("/home/me"),
                            QStringLiteral("free"), QStringLiteral("-x")};
  EXPECT_EQ(TQivCommandLineParser::GetFilteredCommandLineWithoutPaths({}, &lParams),
            QStringLiteral("/KNOWNSWITCH v -x "));
  EXPECT_EQ(TQivCommandLineParser::GetFilteredCommandLineWithoutPaths(QStringLiteral("/knownswitch;"), &lParams),
            QStringLiteral("-x "));
}

// Switch names compare with only the ASCII letters folded, in the query operations too.
TEST_F(CommandLineParser, QueriesFoldOnlyAsciiLetters)
{
  TQivCommandLineParser::GetInstance()->RegisterParametersToIgnore({QStringLiteral("KNOWNSWITCH")}, false);
  const QString lLongS = QStringLiteral("/PA\u017F\u017FWORD");
  const QString lKelvin = QStringLiteral("/\u212ANOWNSWITCH");
  EXPECT_FALSE(TQivCommandLineParser::FindSwitch(QStringLiteral("PASSWORD"), QStringList{cProgram, lLongS}));
  EXPECT_TRUE(TQivCommandLineParser::FindSwitch(QStringLiteral("PASSWORD"),
                                                QStringList{cProgram, QStringLiteral("/pAsSwOrD")}));
  EXPECT_EQ(TQivCommandLineParser::FindPathAfterSwitch(QStringLiteral("PASSWORD"),
                                                       QStringList{cProgram, lLongS, QStringLiteral("pw")}),
            QString());
  EXPECT_FALSE(TQivCommandLineParser::IsSwitchArgument(lKelvin));
  EXPECT_TRUE(TQivCommandLineParser::IsSwitchArgument(QStringLiteral("/knownSwitch")));
  EXPECT_TRUE(TQivCommandLineParser::IsValue(lKelvin));
  bool lFlag = true;
  EXPECT_FALSE(TQivCommandLineParser::FindBooleanValueAfterSwitch(
      QStringLiteral("X"), lFlag, QStringList{cProgram, QStringLiteral("-x"), QStringLiteral("fal\u017Fe")}));
  EXPECT_TRUE(lFlag);
}

// The Boolean value of a switch: four words in any letter case; anything else is no value
// and leaves the flag as it was.
TEST_F(CommandLineParser, BooleanValuesAreTrueFalseOneAndZero)
{
  const struct
  {
    const char* Text;
    bool Taken;
    bool Value;
  } cCases[] = {
      {"true", true, true}, {"TRUE", true, true},  {"1", true, true},       {"False", true, false},
      {"0", true, false},   {"yes", false, false}, {"", false, false},      {" true", false, false},
      {"01", false, false}, {"-1", false, false},  {"truE ", false, false},
  };
  for (const auto& lCase : cCases)
    for (const bool lBefore : {false, true}) {
      bool lValue = lBefore;
      EXPECT_EQ(TQivCommandLineParser::ReadBoolean(QString::fromUtf8(lCase.Text), lValue), lCase.Taken)
          << '"' << lCase.Text << '"';
      EXPECT_EQ(lValue, lCase.Taken ? lCase.Value : lBefore) << '"' << lCase.Text << '"';
    }
}

// The switches of a command line with the value after each kept switch; paths, filtered
// switches and their values left out. "-NAME" is always a switch.
TEST_F(CommandLineParser, FilteredCommandLineKeepsSwitchesAndTheirValues)
{
  TQivCommandLineParser::GetInstance()->RegisterParametersToIgnore({QStringLiteral("KNOWNSWITCH")}, false);
  struct TCase
  {
    QStringList Arguments;
    QString Filter;
    QStringList Expected;
  };
  const TCase cCases[] = {
      {Texts({"-EXPORT", "x.csv"}), {}, Texts({"-EXPORT", "x.csv"})},
      {Texts({"/KNOWNSWITCH", "my report.txt", "-NOGUI"}), {}, Texts({"/KNOWNSWITCH", "my report.txt", "-NOGUI"})},
      // "/NAME" of a name the program does not know is a path.
      {Texts({"/EXPORT", "x.csv", "-NOGUI"}), {}, Texts({"-NOGUI"})},
      {Texts({"-nogui", "/home/me", "free"}), {}, Texts({"-nogui", "/home/me"})},
      {Texts({"/home/me", "-N", "-5"}), {}, Texts({"-N", "-5"})},
      // Filtered switches go with their value, in either form and any ASCII case.
      {Texts({"-SCAN", "/data", "/KNOWNSWITCH", "v"}), QStringLiteral("/SCAN;"), Texts({"/KNOWNSWITCH", "v"})},
      {Texts({"/knownswitch", "v", "-Scan", "/data", "-NOGUI"}), QStringLiteral("/SCAN;/KNOWNSWITCH;"),
       Texts({"-NOGUI"})},
      {Texts({"-\u017FCAN", "/data"}), QStringLiteral("/SCAN;"), Texts({"-\u017FCAN", "/data"})},
      // Only the one value after a kept switch; a list's further items are paths.
      {Texts({"-SCAN", "/a", "/b", "-EXPORT", "x.csv", "y.csv"}), QStringLiteral("/SCAN;"),
       Texts({"-EXPORT", "x.csv"})},
      {{}, {}, {}},
  };
  for (const TCase& lCase : cCases) {
    const QString lLine = lCase.Arguments.join(QLatin1Char(' '));
    EXPECT_EQ(TQivCommandLineParser::GetFilteredArgumentsWithoutPaths(lCase.Filter, &lCase.Arguments), lCase.Expected)
        << qPrintable(lLine);
    QString lText;
    for (const QString& lArgument : lCase.Expected)
      lText += lArgument + QLatin1Char(' ');
    EXPECT_EQ(TQivCommandLineParser::GetFilteredCommandLineWithoutPaths(lCase.Filter, &lCase.Arguments), lText)
        << qPrintable(lLine);
  }
}

// A password is masked where the parser puts a value into a message; the rest of every
// message stays as written, also when the password is a letter or a common word that
// occurs in it.
TEST_F(CommandLineParser, PasswordsAreMaskedWhereInsertedAndOtherTextStays)
{
  const QString lText = QStringLiteral("Crypt Provider: SCAN y - PASSWORD ENCRYPTEDPASSWORD /x-y");
  struct TCase
  {
    bool Critical;
    bool WithHandler;
  };
  const TCase cCases[] = {{false, false}, {true, false}, {true, true}};
  for (const char* lSwitch : {"-PASSWORD", "/EncryptedPassword"}) {
    for (const char* lPassword : {"y", "Crypt", "SCAN", "-", "PASSWORD"}) {
      for (const TCase& lCase : cCases) {
        const QString lLine = QString::fromUtf8(lSwitch) + QLatin1Char(' ') + QString::fromUtf8(lPassword);
        fRecorder->Lines.clear();
        Ref<TQivCommandLineParser> lParser = Parser(Args({lSwitch, lPassword, "/REPORT"}));
        lParser->RegisterCmdLineSwitch(QStringList{QStringLiteral("PASSWORD"), QStringLiteral("ENCRYPTEDPASSWORD")}, {},
                                       {tmInitialize}, veYes);
        lParser->RegisterCmdLineSwitch(QStringLiteral("REPORT"),
                                       [&lCase, &lText](const Ref<ICommandLineItem>&) {
                                         if (lCase.Critical)
                                           throw ECommandLineParserCriticalException(lText, 160);
                                         throw ECommandLineParserException(lText);
                                       },
                                       {tmInitialize});
        QStringList lHandled;
        if (lCase.WithHandler)
          lParser->SetOnCriticalException(
              [&lHandled](const Ref<ICommandLineItem>&, const QString& pMessage, int, bool& pHandled) {
                lHandled.append(pMessage);
                pHandled = true;
              });
        QString lLeft;
        try {
          lParser->FireMoment(tmInitialize);
        } catch (const ECommandLineParserException& lError) {
          lLeft = lError.Message();
        }
        EXPECT_EQ(fRecorder->Lines, QStringList{lText + QLatin1Char('|')}) << qPrintable(lLine);
        EXPECT_EQ(lLeft, lCase.Critical && !lCase.WithHandler ? lText : QString()) << qPrintable(lLine);
        EXPECT_EQ(lHandled, lCase.WithHandler ? QStringList{lText} : QStringList()) << qPrintable(lLine);
      }

      // A refused password value: the switch name stands where the value would be.
      const QString lQuoted = QStringLiteral("\u201E") + QString::fromUtf8(lPassword) + QStringLiteral("\u201C");
      fRecorder->Lines.clear();
      Ref<TQivCommandLineParser> lParser = Parser({cProgram, QString::fromUtf8(lSwitch), lQuoted});
      lParser->RegisterCmdLineSwitch(QStringList{QStringLiteral("PASSWORD"), QStringLiteral("ENCRYPTEDPASSWORD")}, {},
                                     {tmInitialize}, veYes);
      EXPECT_EQ(Fire(lParser, tmInitialize), 160);
      EXPECT_EQ(fRecorder->Lines, QStringList{QStringLiteral("Unsupported quotation marks: ") +
                                              QString::fromUtf8(lSwitch).mid(1).toUpper() + QLatin1Char('|')});
    }
  }

  // Other values are shown from the masked copy of the arguments: an address keeps its
  // user and host, not its password.
  fRecorder->Lines.clear();
  Ref<TQivCommandLineParser> lParser = Parser(Args({"/VALUE", "\u201Cssh://bob:y@host/srv"}));
  lParser->RegisterCmdLineSwitch(QStringLiteral("VALUE"), Recording(), {tmInitialize}, veYes);
  EXPECT_EQ(Fire(lParser, tmInitialize), 160);
  EXPECT_EQ(fRecorder->Lines,
            QStringList{QStringLiteral("Unsupported quotation marks: \u201Cssh://bob:*****@host/srv|")});
}

// A crypt provider that reverses the text and checks the key it was given.
class TReversingCrypt : public TInterfacedObject, public virtual ICryptProvider
{
public:
  void Encrypt(const QString& pText, const QString& pKey, QString& pResult) override { Decrypt(pText, pKey, pResult); }
  void Decrypt(const QString& pValue, const QString& pKey, QString& pResult) override
  {
    if (pKey != QStringLiteral("0123456789abcdef0123456789abcdef"))
      throw Exception(QStringLiteral("bad key for ") + pValue);
    pResult = pValue;
    std::reverse(pResult.begin(), pResult.end());
  }
};

// The standard options of the program-wide parser: credentials for later log-ons. A
// password never appears in a message, and misuse ends with a non-zero exit code.
TEST_F(CommandLineParser, UserNameAndPassword)
{
  TQivGlobalContainer::Finalize();
  TQivGlobalContainer::RegisterType<ICryptProvider, TReversingCrypt>();
  TQivGlobalContainer::Build();
  TQivCommandLineParser::SetDecryptionKey(QStringLiteral("0123456789abcdef0123456789abcdef"));
  QStringList lSupplied;
  TQivCommandLineParser::SetOnSupplyUser([&lSupplied](const QString& pUser, const QString& pPassword) {
    lSupplied.append(pUser + QLatin1Char(':') + pPassword);
  });

  struct TCase
  {
    QStringList Arguments;
    std::optional<int> ExitCode;
    QStringList Supplied;
  };
  const TCase cCases[] = {
      {Args({"/USERNAME", "me", "/PASSWORD", "s3cret"}), {}, {QStringLiteral("me:s3cret")}},
      {Args({"-username", "me", "-encryptedpassword", "terc3s"}), {}, {QStringLiteral("me:s3cret")}},
      {Args({"/PASSWORD", "s3cret"}), 87, {}},
      {Args({"/ENCRYPTEDPASSWORD", "s3cret"}), 87, {}},
      {Args({"/USERNAME", "", "/PASSWORD", "s3cret"}), 160, {}},
      {Args({"/USERNAME", "me", "/PASSWORD", "s3cret", "/ENCRYPTEDPASSWORD", "s3cret"}), 87, {}},
      {Args({"/PASSWORD", "\u201Cs3cret\u201D", "/USERNAME", "me"}), 160, {}},
      {Args({"-ENCRYPTEDPASSWORD", "\u201Es3cret\u201C"}), 160, {}},
      // USERNAME comes first, but hands nothing on before PASSWORD has been checked.
      {Args({"/USERNAME", "me", "/PASSWORD", "\u201Cs3cret\u201D"}), 160, {}},
      {Args({"/USERNAME", "me", "/PASSWORD", "s3cret\u201D"}), 160, {}},
      {Args({"/USERNAME", "me", "-ENCRYPTEDPASSWORD", "\u201Eterc3s"}), 160, {}},
      {Args({"/USERNAME", "me", "/PASSWORD"}), 160, {}},
      // Switch names fold only ASCII letters: the long s is no "s", the Kelvin sign no "K".
      {Args({"/USERNAME", "me", "/PA\u017F\u017FWORD", "s3cret"}), {}, {QStringLiteral("me:")}},
      {Args({"/U\u017FERNAME", "me", "/PASSWORD", "s3cret"}), 87, {}},
  };
  Ref<TQivCommandLineParser> lParser = TQivCommandLineParser::GetInstance();
  for (const TCase& lCase : cCases) {
    const QString lLine = lCase.Arguments.join(QLatin1Char(' '));
    lSupplied.clear();
    fRecorder->Lines.clear();
    TRunMode::SetExitCode(0);
    lParser->SetParams(lCase.Arguments);
    std::optional<int> lExitCode;
    try {
      lParser->FireMoment(tmInitialize);
    } catch (const ECommandLineParserCriticalException& lError) {
      lExitCode = lError.ExitCode();
      EXPECT_FALSE(lError.Message().contains(QStringLiteral("s3cret"))) << qPrintable(lLine);
    }
    EXPECT_EQ(lExitCode, lCase.ExitCode) << qPrintable(lLine);
    EXPECT_EQ(TRunMode::ExitCode(), lCase.ExitCode.value_or(0)) << qPrintable(lLine);
    EXPECT_EQ(lSupplied, lCase.Supplied) << qPrintable(lLine);
    for (const QString& lMessage : fRecorder->Lines)
      EXPECT_FALSE(lMessage.contains(QStringLiteral("s3cret"))) << qPrintable(lMessage);
  }

  // A critical-error handler that lets the walk go on does not let a refused password
  // through either.
  bool lHandledAll = false;
  lParser->SetOnCriticalException([&lHandledAll](const Ref<ICommandLineItem>&, const QString&, int, bool& pHandled) {
    lHandledAll = true;
    pHandled = true;
  });
  lSupplied.clear();
  lParser->SetParams(Args({"/USERNAME", "me", "/PASSWORD", "s3cret\u201D"}));
  EXPECT_EQ(lParser->FireMoment(tmInitialize), 0);
  EXPECT_TRUE(lHandledAll);
  EXPECT_TRUE(lSupplied.isEmpty()) << qPrintable(lSupplied.join(QLatin1Char(' ')));
  lParser->SetOnCriticalException(nullptr);

  // Without a crypt provider, or when it fails, nothing of the value is shown either.
  TQivCommandLineParser::SetDecryptionKey(QStringLiteral("wrong"));
  lParser->SetParams(Args({"/USERNAME", "me", "/ENCRYPTEDPASSWORD", "terc3s"}));
  EXPECT_EQ(Fire(lParser, tmInitialize), 160);
  TQivGlobalContainer::Finalize();
  lParser->SetParams(Args({"/USERNAME", "me", "/ENCRYPTEDPASSWORD", "terc3s"}));
  EXPECT_EQ(Fire(lParser, tmInitialize), 87);
  for (const QString& lMessage : fRecorder->Lines)
    EXPECT_FALSE(lMessage.contains(QStringLiteral("terc3s"))) << qPrintable(lMessage);
  EXPECT_TRUE(fRecorder->Lines.contains(
      QStringLiteral("Command line parameter /ENCRYPTEDPASSWORD was given but no Crypt Provider registered.|")));
  // A password that occurs in that message leaves the message as it is.
  for (const char* lPassword : {"y", "Crypt", "ENCRYPTEDPASSWORD", "Provider"}) {
    fRecorder->Lines.clear();
    lParser->SetParams(Args({"/USERNAME", "me", "/ENCRYPTEDPASSWORD", lPassword}));
    EXPECT_EQ(Fire(lParser, tmInitialize), 87) << lPassword;
    EXPECT_EQ(fRecorder->Lines, QStringList{QStringLiteral("Command line parameter /ENCRYPTEDPASSWORD was given but no "
                                                           "Crypt Provider registered.|")})
        << lPassword;
  }

  TQivCommandLineParser::SetOnSupplyUser(nullptr);
  TQivCommandLineParser::SetDecryptionKey({});
  lParser->SetParams({cProgram});
}

} // namespace
