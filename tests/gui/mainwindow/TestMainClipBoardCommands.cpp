// The main window's clipboard script: its words and arguments, the run of a script's
// commands in order (unknown and disabled ones end it), the base commands, the commands on
// scans and settings, and the key that reads the clipboard.
#include "classification/Qiv.PatternMatching.Interfaces.h"
#include "core/base/Qiv.Exceptions.h"
#include "core/diagnostics/Qiv.Messages.MessageManager.h"
#include "core/logging/Qiv.ExceptionLog.h"
#include "core/net/Qiv.Telemetry.h"
#include "gui/mainwindow/Korvalin.UI.Main.ClipBoardCommands.h"
#include "gui/mainwindow/Korvalin.UI.Main.Keyboard.h"
#include "presenters/lists/Qiv.Presenter.Details.h"
#include "settings/Korvalin.Options.h"
#include "tests/gui/foundation/UITestSupport.h"
#include "tests/gui/mainwindow/MainFormKeysTestSupport.h"
#include "tests/scanning/RootsTestSupport.h"
#include "tests/settings/SettingsTestSupport.h"

#include <QClipboard>
#include <gtest/gtest.h>

using namespace MainFormKeysTest;

namespace {

using THandler = TKRVClipBoardCommandHandler;

class MainClipBoardCommands : public TSettingsTestBase
{
protected:
  void SetUp() override
  {
    TSettingsTestBase::SetUp();
    fSettings = Make<TGlobalOptions>();
    fSettings->SetSaveOptionsBeforeDestroy(sbdNever);
    fForm.AddAction(S("FirstAction"));
    fForm.AddAction(S("SecondAction"));
    fForm.AddAction(S("DisabledAction"), false);
  }
  void TearDown() override
  {
    TExceptionLogUtils::UnmaskFreezeReports();
    fSettings = nullptr;
    TSettingsTestBase::TearDown();
  }
  THandler Handler() { return THandler(&fForm.Window, fRoots, fSettings.get()); }

  TNamedActionForm fForm;
  Ref<TRecordingRoots> fRoots = Make<TRecordingRoots>();
  Ref<TGlobalOptions> fSettings;
};

TEST(ClipBoardCommandWords, WordsMatchWithoutCaseAndArgumentsFollowThem)
{
  const QString lWord = THandler::cActivationWord;
  const struct
  {
    const char* Item;
    bool Matches;
  } lMatches[] = {
      {"ActivateClipBoardCommands", true},    {"activateclipboardcommands", true},
      {"ActivateClipBoardCommands ", true},   {"ActivateClipBoardCommands  more", true},
      {" ActivateClipBoardCommands", false},  {"ActivateClipBoardCommandsX", false},
      {"\nActivateClipBoardCommands", false}, {"Activate", false},
  };
  for (const auto& lCase : lMatches)
    EXPECT_EQ(THandler::MatchesCommand(S(lCase.Item), lWord), lCase.Matches) << lCase.Item;

  const struct
  {
    const char* Text;
    const char* Name;
  } lNames[] = {
      {"  ShowDialog Hello", "showdialog"}, {"\r\nSleep 250", "sleep"}, {" \t\r\n", ""}, {"ClearRoots", "clearroots"}};
  for (const auto& lCase : lNames)
    EXPECT_EQ(THandler::GetCommandName(S(lCase.Text)), S(lCase.Name)) << lCase.Text;

  const struct
  {
    const char* Item;
    const char* Word;
    const char* Argument;
  } lArguments[] = {{"ShowDialog Hello", "ShowDialog", "Hello"},
                    {"showdialog  Hello there\r\n", "ShowDialog", "Hello there"},
                    {"\nShowDialog A", "ShowDialog", "ShowDialog A"},
                    {"Sleep", "Sleep", ""}};
  for (const auto& lCase : lArguments)
    EXPECT_EQ(THandler::ArgumentOf(S(lCase.Item), S(lCase.Word)), S(lCase.Argument)) << lCase.Item;
}

TEST(ClipBoardCommandWords, SleepAndUsageEventArgumentsFallBackToTheirDefaults)
{
  const struct
  {
    const char* Argument;
    int Ms;
  } lSleeps[] = {{"", 1000}, {"abc", 1000}, {"250", 250}, {"0", 0}, {"-5", 1000}, {"99999999999", 1000}};
  for (const auto& lCase : lSleeps)
    EXPECT_EQ(TDSMClipBoardCommandHandler::SleepDurationOf(S(lCase.Argument)), lCase.Ms) << lCase.Argument;

  const struct
  {
    const char* Argument;
    const char* Name;
    int Value;
  } lEvents[] = {
      {"Scan", "Scan", 1}, {"Scan:5", "Scan", 5}, {"Scan:x", "Scan", 1}, {"Scan:", "Scan", 1}, {":3", "", 3}};
  for (const auto& lCase : lEvents) {
    const auto [lName, lValue] = TDSMClipBoardCommandHandler::TelemetryEventOf(S(lCase.Argument));
    EXPECT_EQ(lName, S(lCase.Name)) << lCase.Argument;
    EXPECT_EQ(lValue, lCase.Value) << lCase.Argument;
  }
}

TEST_F(MainClipBoardCommands, ScriptsRunTheirCommandsInOrderAndStopAtOneThatCannotRun)
{
  enum TFailure { None, Unknown, Disabled };
  const struct
  {
    const char* Script;
    QStringList Ran;
    TFailure Failure;
  } lCases[] = {
      {"ActivateClipBoardCommands", {}, None},
      {"Other;FirstAction", {}, None},
      {" ActivateClipBoardCommands;FirstAction", {}, None},
      {"ActivateClipBoardCommands ;FirstAction", {S("FirstAction")}, None},
      {"activateclipboardcommands;secondaction;FIRSTACTION", {S("SecondAction"), S("FirstAction")}, None},
      {"ActivateClipBoardCommands;;FirstAction;;ActivateClipBoardCommands;SecondAction",
       {S("FirstAction"), S("SecondAction")},
       None},
      {"ActivateClipBoardCommands;\r\nFirstAction;\r\n", {S("FirstAction")}, None},
      {"ActivateClipBoardCommands;FirstAction;Nonsense;SecondAction", {S("FirstAction")}, Unknown},
      {"ActivateClipBoardCommands;FirstAction;DisabledAction;SecondAction", {S("FirstAction")}, Disabled},
  };
  for (const auto& lCase : lCases) {
    fForm.Ran.clear();
    THandler lHandler = Handler();
    try {
      lHandler.RunText(S(lCase.Script));
      EXPECT_EQ(lCase.Failure, None) << lCase.Script;
    } catch (const EInvalidArgumentValue& lError) {
      EXPECT_EQ(lCase.Failure, Unknown) << lCase.Script;
      EXPECT_EQ(lError.Message(), S("Nonsense"));
    } catch (const EInvalidOperation& lError) {
      EXPECT_EQ(lCase.Failure, Disabled) << lCase.Script;
      EXPECT_TRUE(lError.Message().contains(S("DisabledAction"))) << lError.Message().toStdString();
    }
    EXPECT_EQ(fForm.Ran, lCase.Ran) << lCase.Script;
  }
}

TEST_F(MainClipBoardCommands, BaseCommandsShowWaitAndMaskAsTheirItemsSay)
{
  const Ref<TMessageLineRecorder> lLog = Make<TMessageLineRecorder>();
  TMessageManager::Enregister(lLog);
  QList<int> lWaits;
  {
    THandler lHandler = Handler();
    lHandler.SetSleepProcedure([&lWaits](int pMs) { lWaits.append(pMs); });
    lHandler.RunText(S("activateclipboardcommands;showdialog Hello;Sleep;Sleep abc;Sleep 250;\nShowDialog A"));
  }
  TMessageManager::Deregister(lLog);
  EXPECT_EQ(lWaits, (QList<int>{1000, 1000, 250}));
  QStringList lShown;
  for (const QString& lLine : lLog->Lines)
    if (lLine.trimmed() == S("Hello") || lLine.trimmed() == S("ShowDialog A"))
      lShown.append(lLine.trimmed());
  EXPECT_EQ(lShown, (QStringList{S("Hello"), S("ShowDialog A")}));

  const struct
  {
    const char* Item;
    bool Masked;
  } lMasks[] = {{"MaskFreezeReports True", true}, {"MaskFreezeReports true", false}, {"MaskFreezeReports", false}};
  for (const auto& lCase : lMasks) {
    TExceptionLogUtils::UnmaskFreezeReports();
    if (!lCase.Masked)
      TExceptionLogUtils::MaskFreezeReports();
    Handler().RunText(THandler::cActivationWord + u';' + S(lCase.Item));
    EXPECT_EQ(TExceptionLogUtils::FreezeReportsMasked(), lCase.Masked) << lCase.Item;
  }
}

TEST_F(MainClipBoardCommands, UsageEventCommandsAreRecordedOnlyWhileTheStatisticsAreOn)
{
  // An installation the service knows: its events wait for 50 or a flush, so that they
  // can be counted here without a service.
  TTelemetry::Reset();
  TTelemetry::GetUserID();
  TTelemetry::SetUserIDState(TUserIDState::Completed);
  Handler().RunText(THandler::cActivationWord + S(";TriggerTelemetryEvent Off_Event"));
  EXPECT_EQ(TTelemetry::PendingEventCount(), 0);
  TTelemetry::SetSendAnonymousUserStatistics(true);
  Handler().RunText(THandler::cActivationWord + S(";TriggerTelemetryEvent Opened:3;TriggerTelemetryEvent Closed"));
  EXPECT_EQ(TTelemetry::PendingEventCount(), 2);
  TTelemetry::SetSendAnonymousUserStatistics(false);
  TTelemetry::Reset();
}

TEST_F(MainClipBoardCommands, SettingsCommandsChangeTheMainSettings)
{
  fSettings->SetTooltipStyle(TTooltipStlye::ContentPreview);
  fSettings->Patterns()->Add(S("*.tmp"), ptyExclude);
  ASSERT_EQ(fSettings->Patterns()->Count(false), 1);
  Handler().RunText(S("ActivateClipBoardCommands;HidePopups;ClearAllFilters"));
  EXPECT_EQ(fSettings->TooltipStyle(), TTooltipStlye::TruncatedLabels);
  EXPECT_EQ(fSettings->Patterns()->Count(false), 0);

  fSettings->SetUIStyle(TUIStyle::Dark);
  Handler().RunText(S("ActivateClipBoardCommands;ResetOptions"));
  EXPECT_EQ(fSettings->UIStyle(), TUIStyle::Auto);
}

// The details list's columns the settings' main set shows on the screen.
QList<TShellColumnId> ShownDetailColumns(TGlobalOptions& pSettings)
{
  QList<TShellColumnId> lShown;
  THandler::ApplyDetailColumns(pSettings.Columns(), [&lShown](const TColumnType&, const TCanonicalColumnInfo& pColumn) {
    if (pColumn.Visible)
      lShown.append(pColumn.ColumnID);
    return pColumn.Visible;
  });
  return lShown;
}

TEST_F(MainClipBoardCommands, DetailColumnCommandsShowTheirColumnsAndRefreshOnlyAfterAChange)
{
  int lRefreshes = 0;
  auto lRun = [&](const QString& pScript) {
    THandler lHandler = Handler();
    lHandler.OnDetailColumnsChanged = [&lRefreshes] { ++lRefreshes; };
    lHandler.RunText(THandler::cActivationWord + u';' + pScript);
  };
  const TMetaDataArray lOffered =
      TQivDetailsListPresenter::DetailsAvailableColumns() + TQivDetailsListPresenter::DetailsAdditionalColumns();

  lRun(S("EnableAllDetailColumns"));
  EXPECT_EQ(lRefreshes, 1);
  const QList<TShellColumnId> lAll = ShownDetailColumns(*fSettings);
  for (const TShellColumnId& lColumn : lOffered)
    EXPECT_TRUE(lAll.contains(lColumn)) << TMetaDataHelper::GetCanonicalName(lColumn).toStdString();

  // The own sets: every column the list offers under the program's own type stays.
  lRun(S("EnableAllQivDetailColumns"));
  const QList<TShellColumnId> lOwn = ShownDetailColumns(*fSettings);
  for (const TShellColumnId& lColumn : lOffered)
    EXPECT_TRUE(lOwn.contains(lColumn)) << TMetaDataHelper::GetCanonicalName(lColumn).toStdString();
  for (const TShellColumnId& lColumn : lOwn)
    EXPECT_TRUE(lAll.contains(lColumn)) << TMetaDataHelper::GetCanonicalName(lColumn).toStdString();

  const QString lNames = TMetaDataHelper::GetCanonicalName(Own(vt_Name)) + S(",no such column,") +
                         TMetaDataHelper::GetCanonicalName(Own(vt_Files));
  lRefreshes = 0;
  lRun(S("SetDetailColumns ") + lNames);
  EXPECT_EQ(lRefreshes, 1);
  EXPECT_EQ(ShownDetailColumns(*fSettings), (QList<TShellColumnId>{Own(vt_Name), Own(vt_Files)}));

  // Without names every column goes; the same again changes nothing and refreshes nothing.
  lRun(S("SetDetailColumns"));
  EXPECT_TRUE(ShownDetailColumns(*fSettings).isEmpty());
  EXPECT_EQ(lRefreshes, 2);
  lRun(S("SetDetailColumns"));
  EXPECT_EQ(lRefreshes, 2);
}

TEST_F(MainClipBoardCommands, StartScanScansItsArgumentAndAnEmptyOneIsAnError)
{
  Handler().RunText(S("ActivateClipBoardCommands;StartScan /srv/a;startscan   /srv/b c \r\n"));
  EXPECT_EQ(fRoots->Paths, (QStringList{S("/srv/a"), S("/srv/b c")}));
  try {
    Handler().RunText(S("ActivateClipBoardCommands;StartScan;FirstAction"));
    ADD_FAILURE() << "an empty path was scanned";
  } catch (const EInvalidArgumentValue& lError) {
    EXPECT_EQ(lError.Message(), S("The given path must not be empty"));
  }
  EXPECT_TRUE(fForm.Ran.isEmpty());
}

TEST_F(MainClipBoardCommands, ClearRootsTakesEveryRootOutAndDisposesIt)
{
  const Ref<TDSMCustomRoots> lRoots = Make<TDSMCustomRoots>();
  QList<Ref<RootsTest::TFsRoot>> lMade;
  for (const char* lPath : {"/srv/one", "/srv/two", "/srv/three"}) {
    lMade.append(Make<RootsTest::TFsRoot>(S(lPath)));
    lRoots->AddRoot(lMade.last());
  }
  THandler(&fForm.Window, lRoots, fSettings.get()).RunText(S("ActivateClipBoardCommands;ClearRoots"));
  EXPECT_EQ(lRoots->GetCount(), 0);
  for (const Ref<RootsTest::TFsRoot>& lRoot : lMade)
    EXPECT_NE(lRoot->GetState() & rsDisposed, 0u) << lRoot->GetPath().toStdString();
  // A window without scans: nothing to do.
  THandler(&fForm.Window, lRoots, fSettings.get()).RunText(S("ActivateClipBoardCommands;ClearRoots"));
  EXPECT_EQ(lRoots->GetCount(), 0);
  lRoots->Dispose();
}

TEST_F(MainClipBoardCommands, TheKeyRunsTheClipboardsScriptAndShowsItsError)
{
  auto* lKeyboard = new TMainFormKeyboard(&fForm.Window, fRoots, fSettings.get()); // the form owns it
  int lColumnRefreshes = 0;
  lKeyboard->OnDetailColumnsChanged = [&lColumnRefreshes] { ++lColumnRefreshes; };
  ASSERT_TRUE(fForm.Show());
  fForm.Tree->setFocus();
  QGuiApplication::clipboard()->setText(S("ActivateClipBoardCommands;FirstAction;SecondAction"));
  QTest::keyClick(fForm.Tree, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
  EXPECT_EQ(fForm.Ran, (QStringList{S("FirstAction"), S("SecondAction")}));
  // The form hears of a change of the details list's columns.
  QGuiApplication::clipboard()->setText(S("ActivateClipBoardCommands;SetDetailColumns"));
  QTest::keyClick(fForm.Tree, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
  EXPECT_EQ(lColumnRefreshes, 1);

  // Plain text is no script; an unknown command is shown and ends the script.
  fForm.Ran.clear();
  QGuiApplication::clipboard()->setText(S("FirstAction;SecondAction"));
  QTest::keyClick(fForm.Tree, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
  QGuiApplication::clipboard()->setText(S("ActivateClipBoardCommands;Nonsense;FirstAction"));
  QTest::keyClick(fForm.Tree, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
  EXPECT_TRUE(fForm.Ran.isEmpty());
  ASSERT_FALSE(fHost->Messages.isEmpty());
  EXPECT_TRUE(fHost->Messages.last().contains(S("Nonsense"))) << fHost->Messages.last().toStdString();
  QGuiApplication::clipboard()->clear();
}

} // namespace
