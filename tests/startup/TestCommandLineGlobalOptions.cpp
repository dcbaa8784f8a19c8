// Published settings as command-line switches: "-NAME value" and "/NAME value" set a
// setting for the run, unknown names give the error that names the switch, paths stay
// paths, and no password is shown on the way.
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/logging/Qiv.CommandLineParser.h"
#include "reports/text/Qiv.Mail.h"
#include "settings/Korvalin.Options.h"
#include "startup/Qiv.CommandLineParser.GlobalOptions.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

class CommandLineGlobalOptions : public TSettingsTestBase
{
protected:
  void SetUp() override
  {
    TSettingsTestBase::SetUp();
    TGlobalOptions::SetCommandLineSource([] { return QStringList{cProgram}; });
    fOptions = Make<TGlobalOptions>();
    fOptions->SetSaveOptionsBeforeDestroy(sbdNever);
    ASSERT_EQ(TQivGlobalOptions::Instance(), fOptions.get());
    TCommandLineGlobalOptions::Install();
    TRunMode::SetExitCode(0);
  }
  void TearDown() override
  {
    TCommandLineGlobalOptions::Uninstall();
    TQivCommandLineParser::GetInstance()->SetParams({cProgram});
    fOptions = nullptr;
    TGlobalOptions::SetCommandLineSource(nullptr);
    TRunMode::SetExitCode(0);
    TSettingsTestBase::TearDown();
  }

  Ref<TGlobalOptions> fOptions;
};

TEST_F(CommandLineGlobalOptions, ASwitchSetsThePublishedSettingOfItsNameForTheRun)
{
  struct TCase
  {
    QString Param;
    QString ParamValue;
    int Result;
    const char* Property;
    QVariant Expected;
  };
  const TCase cCases[] = {
      {S("-NumberOfTopFiles"), S("25"), 2, "NumberOfTopFiles", QVariant(25)},
      {S("/numberoftopfiles"), S("30"), 2, "NumberOfTopFiles", QVariant(30)},
      {S("-GroupScans"), S("false"), 2, "GroupScans", QVariant(false)},
      // Without a value a Boolean setting is switched on; the next switch is no value.
      {S("-GroupScans"), S("-NOGUI"), 1, "GroupScans", QVariant(true)},
      {S("-DefaultCostUnit"), S("\u20AC"), 2, "DefaultCostUnit", QVariant(S("\u20AC"))},
      {S("-EmailTransportType"), S("1"), 2, "EmailTransportType", QVariant::fromValue(ettSmtp)},
      {S("-EmailTransportType"), S("0"), 2, "EmailTransportType", QVariant::fromValue(ettMapi)},
  };
  fOptions->SetGroupScans(true);
  for (const TCase& lCase : cCases) {
    EXPECT_EQ(TCommandLineGlobalOptions::TryApplyCommandLineOptionToGlobalOptions(lCase.Param, lCase.ParamValue),
              lCase.Result)
        << qPrintable(lCase.Param);
    EXPECT_EQ(fOptions->property(lCase.Property), lCase.Expected) << qPrintable(lCase.Param);
  }
  EXPECT_TRUE(fHost->Messages.isEmpty()) << qPrintable(fHost->Messages.join(u'\n'));
  EXPECT_EQ(TRunMode::ExitCode(), 0);
  // The parser reaches the settings only through the bridge the start-up installs.
  EXPECT_EQ(TQivCommandLineParser::TryApplyCommandLineOptionToGlobalOptions(S("-NumberOfTopFiles"), S("9")), 2);
  EXPECT_EQ(fOptions->NumberOfTopFiles(), 9);
  TCommandLineGlobalOptions::Uninstall();
  EXPECT_EQ(TQivCommandLineParser::TryApplyCommandLineOptionToGlobalOptions(S("-NumberOfTopFiles"), S("10")), 0);
  EXPECT_EQ(fOptions->NumberOfTopFiles(), 9);
}

// "Object\Property" reaches the settings of an object the settings hold, also one held as an
// interface (the SMTP server, the e-mail defaults); no switch sets a password there.
TEST_F(CommandLineGlobalOptions, NestedSettingsAreSwitchesButNoPasswordIs)
{
  const struct
  {
    QString Param;
    QString ParamValue;
    int Result;
  } cCases[] = {
      {S("-MailTransportSettings\\ServerPort"), S("2525"), 2},
      {S("-mailtransportsettings\\serveraddress"), S("127.0.0.1"), 2},
      {S("-MailTransportSettings\\UseSSL"), QString(), 1},
      {S("-Mail\\MailFrom"), S("k@example.test"), 2},
  };
  for (const auto& lCase : cCases)
    EXPECT_EQ(TCommandLineGlobalOptions::TryApplyCommandLineOptionToGlobalOptions(lCase.Param, lCase.ParamValue),
              lCase.Result)
        << qPrintable(lCase.Param);
  EXPECT_EQ(fOptions->MailTransportSettings()->ServerPort(), 2525);
  EXPECT_EQ(fOptions->MailTransportSettings()->ServerAddress(), S("127.0.0.1"));
  EXPECT_TRUE(fOptions->MailTransportSettings()->UseSSL());
  EXPECT_EQ(fOptions->Mail()->MailFrom(), S("k@example.test"));
  EXPECT_TRUE(fHost->Messages.isEmpty()) << qPrintable(fHost->Messages.join(u'\n'));
  EXPECT_EQ(TRunMode::ExitCode(), 0);

  // The password switch takes its value along (it is no path and no other switch), sets
  // nothing, fails the run and never shows the value.
  fOptions->MailTransportSettings()->SetPassword(S("kept"));
  for (const QString& lParam : {S("-MailTransportSettings\\Password"), S("-MAILTRANSPORTSETTINGS\\password")}) {
    fHost->Messages.clear();
    TRunMode::SetExitCode(0);
    EXPECT_EQ(TCommandLineGlobalOptions::TryApplyCommandLineOptionToGlobalOptions(lParam, S("s3cret")), 2);
    EXPECT_EQ(fOptions->MailTransportSettings()->Password(), S("kept"));
    EXPECT_EQ(TRunMode::ExitCode(), 1);
    ASSERT_EQ(fHost->Messages.size(), 1);
    EXPECT_FALSE(fHost->Messages[0].contains(S("s3cret")));
    EXPECT_TRUE(fHost->Messages[0].contains(S("cannot be given on the command line")));
  }
  // An unknown nested name is named like any unknown setting.
  fHost->Messages.clear();
  EXPECT_EQ(
      TCommandLineGlobalOptions::TryApplyCommandLineOptionToGlobalOptions(S("-MailTransportSettings\\Nope"), S("1")),
      0);
  EXPECT_EQ(fHost->Messages, QStringList{S("The given property \"MailTransportSettings\\Nope\" does not exist")});
}

TEST_F(CommandLineGlobalOptions, AnUnknownSettingOrAValueThatDoesNotFitIsNamedAndFailsTheRun)
{
  EXPECT_EQ(TCommandLineGlobalOptions::TryApplyCommandLineOptionToGlobalOptions(S("-NoSuchSettingXyz"), S("1")), 0);
  EXPECT_EQ(fHost->Messages, QStringList{S("The given property \"NoSuchSettingXyz\" does not exist")});
  EXPECT_EQ(TRunMode::ExitCode(), 1);

  // Without a value, too.
  fHost->Messages.clear();
  TRunMode::SetExitCode(0);
  EXPECT_EQ(TCommandLineGlobalOptions::TryApplyCommandLineOptionToGlobalOptions(S("-NoSuchSettingXyz"), QString()), 0);
  EXPECT_EQ(fHost->Messages, QStringList{S("The given property \"NoSuchSettingXyz\" does not exist")});
  EXPECT_EQ(TRunMode::ExitCode(), 1);

  // A value that does not fit a setting that wants one: the error names that value and the
  // run ends with the code of an invalid value.
  fHost->Messages.clear();
  const int lBefore = fOptions->NumberOfTopFiles();
  EXPECT_EQ(TCommandLineGlobalOptions::TryApplyCommandLineOptionToGlobalOptions(S("-NumberOfTopFiles"), S("many")), 0);
  EXPECT_EQ(fOptions->NumberOfTopFiles(), lBefore);
  EXPECT_EQ(fHost->Messages,
            QStringList{S("Unable to convert \"many\" to a valid value of for \"NumberOfTopFiles\".")});
  EXPECT_EQ(TRunMode::ExitCode(), 160);
}

TEST_F(CommandLineGlobalOptions, PathsAndPlainArgumentsAreNoSettings)
{
  struct TCase
  {
    QString Param;
    QString ParamValue;
    int Result;
  };
  const TCase cCases[] = {
      {S("/srv/data"), S("1"), 0}, // a path, whether or not it exists
      {S("/tmp"), S("1"), 0},
      {S("/NoSuchSettingXyz"), S("1"), 0}, // "/NAME" of no setting is a path
      {S("/"), QString(), 0},
      {S("NumberOfTopFiles"), S("5"), 0},
      // Internal switches of the program's restarts are passed over with their value.
      {S("/QIV_RESTARTED"), S("5"), 2},
      {S("-QIV_RESTARTED"), S("-NOGUI"), 1},
  };
  const int lBefore = fOptions->NumberOfTopFiles();
  for (const TCase& lCase : cCases)
    EXPECT_EQ(TCommandLineGlobalOptions::TryApplyCommandLineOptionToGlobalOptions(lCase.Param, lCase.ParamValue),
              lCase.Result)
        << qPrintable(lCase.Param);
  EXPECT_EQ(fOptions->NumberOfTopFiles(), lBefore);
  EXPECT_TRUE(fHost->Messages.isEmpty()) << qPrintable(fHost->Messages.join(u'\n'));
  EXPECT_EQ(TRunMode::ExitCode(), 0);
  // Once the bridge is installed, "/NAME" of a published setting reads as a switch and a
  // path does not.
  EXPECT_TRUE(TQivCommandLineParser::IsSwitchArgument(S("/GroupScans")));
  EXPECT_FALSE(TQivCommandLineParser::IsSwitchArgument(S("/srv/data")));
  EXPECT_EQ(TQivCommandLineParser::FindPathAfterSwitch(S("GroupScans"),
                                                       QStringList{cProgram, S("/GroupScans"), S("/srv/data")}),
            S("/srv/data"));
}

TEST_F(CommandLineGlobalOptions, TheStartUpOffersEveryUnknownSwitchAndNoPasswordIsShown)
{
  const Ref<TQivCommandLineParser> lParser = TQivCommandLineParser::GetInstance();
  lParser->SetParams({cProgram, S("-nogui"), S("-GroupScans"), S("/srv/data"), S("-NumberOfTopFiles"), S("7"),
                      S("/USERNAME"), S("me"), S("/PASSWORD"), S("s3cret"), S("-PASSWORT"), S("s3cret"), S("/DEBUGLOG"),
                      S("-DefaultCostUnit"), S("-5"), S("-Search:Start")});
  fOptions->SetGroupScans(false);
  EXPECT_FALSE(TCommandLineGlobalOptions::ApplyUnknownSwitches(*lParser, TCommandLineGlobalOptions::StartUpSwitches()));
  EXPECT_TRUE(fOptions->GroupScans());
  EXPECT_EQ(fOptions->NumberOfTopFiles(), 7);
  EXPECT_EQ(fOptions->DefaultCostUnit(), S("-5")) << "a negative number is a value";
  // The mistyped password switch is named; its value is not shown.
  EXPECT_EQ(fHost->Messages, QStringList{S("The given property \"PASSWORT\" does not exist")});
  EXPECT_EQ(TRunMode::ExitCode(), 1);

  // The switches the start-up handles itself are no settings.
  fHost->Messages.clear();
  TRunMode::SetExitCode(0);
  lParser->SetParams({cProgram, S("-NOGUI"), S("-GroupScans"), S("0")});
  EXPECT_TRUE(TCommandLineGlobalOptions::ApplyUnknownSwitches(*lParser, TCommandLineGlobalOptions::StartUpSwitches()));
  EXPECT_FALSE(fOptions->GroupScans());
  EXPECT_TRUE(fHost->Messages.isEmpty()) << qPrintable(fHost->Messages.join(u'\n'));
  EXPECT_EQ(TRunMode::ExitCode(), 0);

  // The value of a known switch is passed over with it, even when it begins like a switch:
  // a password "-pw1" is never offered to the settings (whose error would show it).
  lParser->SetParams({cProgram, S("-USERNAME"), S("bob"), S("-PASSWORD"), S("-pw1"), S("/ENCRYPTEDPASSWORD"), S("-pw3"),
                      S("-GroupScans"), S("1")});
  EXPECT_TRUE(TCommandLineGlobalOptions::ApplyUnknownSwitches(*lParser, TCommandLineGlobalOptions::StartUpSwitches()));
  EXPECT_TRUE(fOptions->GroupScans());
  EXPECT_TRUE(fHost->Messages.isEmpty()) << qPrintable(fHost->Messages.join(u'\n'));
  EXPECT_EQ(TRunMode::ExitCode(), 0);
}

TEST_F(CommandLineGlobalOptions, RegisteredSettingsAreSwitchesOfTheCreateMoment)
{
  const Ref<TQivCommandLineParser> lParser = TQivCommandLineParser::Construct(
      {cProgram, S("-NumberOfTopFiles"), S("12"), S("/GroupScans"), S("true"), S("-RestrictedMode"), S("1")});
  QStringList lOwn;
  lParser->RegisterCmdLineSwitch(
      S("RestrictedMode"), [&lOwn](const Ref<ICommandLineItem>& pItem) { lOwn.append(pItem->GetValue()); }, {tmCreate},
      veYes);
  fOptions->SetGroupScans(false);
  const bool lRestricted = fOptions->RestrictedMode();
  TCommandLineGlobalOptions::RegisterGlobalOptionsProperties(fOptions.get(), *lParser);
  EXPECT_EQ(lParser->FireMoment(tmInitialize), 0);
  EXPECT_NE(fOptions->NumberOfTopFiles(), 12) << "not before tmCreate";
  EXPECT_EQ(lParser->FireMoment(tmCreate), 0);
  EXPECT_EQ(fOptions->NumberOfTopFiles(), 12);
  EXPECT_TRUE(fOptions->GroupScans());
  EXPECT_EQ(lOwn, QStringList{S("1")}) << "a switch registered before keeps its command";
  EXPECT_EQ(fOptions->RestrictedMode(), lRestricted);

  // A value that does not fit leaves FireMoment with the error that names the setting.
  lParser->SetParams({cProgram, S("-NumberOfTopFiles"), S("many")});
  try {
    lParser->FireMoment(tmCreate);
    ADD_FAILURE() << "no error";
  } catch (const EUnknownValueException& lError) {
    EXPECT_EQ(lError.Message(), S("Unable to convert \"many\" to a valid value of for \"NumberOfTopFiles\"."));
  }
  EXPECT_EQ(fOptions->NumberOfTopFiles(), 12);
}

} // namespace
