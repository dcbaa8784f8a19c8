/*
 * Runs the scan error dialog and the long-scan hint through tables of cases and compares the
 * answer, the dialogs shown and the settings left behind. A recording dialog host stands between:
 * a case puts its answer into fDialogs->Answers, makes the call, and reads what would have
 * appeared from fDialogs->Shown. Settings and host last for a whole test, so the table loops reset
 * what an earlier case may have changed before they call again. One test swaps in a host with real
 * windows to click the box and the button themselves.
 */
#include "core/files/Qiv.PathUtils.h"
#include "gui/foundation/Qiv.UI.TaskDialog.h"
#include "gui/mainwindow/Korvalin.UI.Main.Dialogs.h"
#include "settings/Korvalin.Options.UITypes.h"
#include "tests/gui/foundation/UITestSupport.h"
#include "tests/gui/mainwindow/MainFormTestSupport.h"

#include <QAbstractButton>
#include <QCheckBox>

namespace {

using TScanDialogsTest = MainFormTest;

// Sets the clock only and leaves the flags at their defaults. The cases that expect a dialog rely
// on those defaults meaning a run with a user present, no other modal window and no administrator.
TScanDialogSituation Interactive()
{
  TScanDialogSituation lSituation;
  lSituation.Now = TQivFileTime::Now();
  return lSituation;
}

// The settings a case changes before the call.
enum TSetting : uint8_t { sNone, sAlreadyShown, sNotAsked, sRestricted, sShowErrors, sSimpleLevel };

// What the scan error dialog answers and shows for each kind of error and situation.
TEST_F(TScanDialogsTest, ErrorMessageAnswersByErrorKindSettingsAndSituation)
{
  // One call of ShowErrorMessage: Setting is applied to fresh settings first, Expected is the
  // returned answer, and DialogsShown tells an answer given by the user from one given without
  // asking.
  struct TCase
  {
    const char* Name;
    uint32_t Code;
    TSetting Setting;
    TScanDialogSituation Situation;
    TQivDialogResult Expected;
    int DialogsShown;
  };
  // Each of these situations differs from Interactive() in one flag, so a failing case points at
  // the single condition that was not respected.
  TScanDialogSituation lAdmin = Interactive();
  lAdmin.UserIsAdministrator = true;
  TScanDialogSituation lSilent = Interactive();
  lSilent.Silent = true;
  TScanDialogSituation lModal = Interactive();
  lModal.ModalWindowOpen = true;
  TScanDialogSituation lEnding = Interactive();
  lEnding.Terminating = true;
  // Two answers come back without a dialog, and the difference matters: drNone where the question
  // is skipped, drNo where the interface level has no restart offer. Code 2 is no access error, so
  // it depends on the show-errors setting instead, and code 0 shows nothing even with that setting
  // on.
  const TCase cCases[] = {
      {"access denied asks", 5, sNone, Interactive(), drRetry, 1},
      {"bad network path asks", 53, sNone, Interactive(), drRetry, 1},
      {"network name deleted asks", 64, sNone, Interactive(), drRetry, 1},
      {"network access denied asks", 65, sNone, Interactive(), drRetry, 1},
      {"logon failure asks", 1326, sNone, Interactive(), drRetry, 1},
      {"cannot be accessed asks", 1920, sNone, Interactive(), drRetry, 1},
      {"asked once already", 5, sAlreadyShown, Interactive(), drNone, 0},
      {"not to be asked", 5, sNotAsked, Interactive(), drNone, 0},
      {"administrator", 5, sNone, lAdmin, drNone, 0},
      // Restricted mode gives the restricted level, which has no offer: nothing shown.
      {"restricted mode", 5, sRestricted, Interactive(), drNo, 0},
      {"silent run", 5, sNone, lSilent, drNone, 0},
      {"another modal window", 5, sNone, lModal, drNone, 0},
      {"program ending", 5, sNone, lEnding, drNone, 0},
      {"level without the offer", 5, sSimpleLevel, Interactive(), drNo, 0},
      {"file not found, errors hidden", 2, sNone, Interactive(), drNone, 0},
      {"file not found, errors shown", 2, sShowErrors, Interactive(), drOk, 1},
      {"file not found, errors shown, silent", 2, sShowErrors, lSilent, drNone, 0},
      {"no error", 0, sShowErrors, Interactive(), drNone, 0},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    // A fresh object for each case, because the question marks itself as shown in the settings.
    // With a shared object the first case would set that mark and the second, code 53, would get
    // drNone instead of drRetry.
    fSettings = Make<TGlobalOptions>();
    // Set before anything else is changed, as this object is let go when the next case assigns a
    // new one, and test values are not meant to be saved then.
    fSettings->SetSaveOptionsBeforeDestroy(sbdNever);
    fDialogs->Shown.clear();
    // The restart button is the prepared answer and leads to drRetry. Cases that show no dialog
    // never use it, so a drRetry there would reveal an unwanted question.
    fDialogs->Answers = {{TKorvalinDialog::cRestartAsAdministrator, false}};
    switch (lCase.Setting) {
    case sNone: break;
    case sAlreadyShown: fSettings->SetRestartAsAdminDialogShown(true); break;
    case sNotAsked: fSettings->SetAskForRestartAsAdministrator(false); break;
    case sRestricted: fSettings->SetRestrictedMode(true); break;
    case sShowErrors:
      fSettings->SetShowErrors(true);
      // The plain error message is answered by an ordinary OK button, not by a command button of
      // the restart question, so the prepared answer is replaced by the one that belongs to drOk.
      fDialogs->Answers = {{TDialog::ModalResultOf(drOk), false}};
      break;
    case sSimpleLevel: fSettings->SetInternalUILevelOptions(TUILevelHelper::UIOptions(TUILevel::Simple).get()); break;
    }
    // Read after the switch, so that the mark set by sAlreadyShown counts as the starting state.
    // Code 5 with one dialog expects false || (true && true), which is true; code 2 with one
    // dialog expects false || (true && false), so a plain error message must leave the mark alone.
    const bool lShownBefore = fSettings->RestartAsAdminDialogShown();
    EXPECT_EQ(TKorvalinDialog::ShowErrorMessage(*fSettings, lCase.Code, QStringLiteral("/srv/data"), lCase.Situation),
              lCase.Expected);
    EXPECT_EQ(fDialogs->Shown.size(), lCase.DialogsShown);
    // The question marks itself shown before it shows; nothing else marks it.
    EXPECT_EQ(fSettings->RestartAsAdminDialogShown(),
              lShownBefore || (lCase.DialogsShown == 1 && TKorvalinDialog::IsAccessError(lCase.Code)));
    // Restarting once must not turn into starting as administrator for good; that takes the other
    // button, which this table does not press.
    EXPECT_FALSE(fSettings->GetAlwaysStartAsAdministrator());
  }
}

// The simple level really lacks the offer (the case above relies on it), the normal one has it.
TEST_F(TScanDialogsTest, OnlySomeLevelsOfferTheRestart)
{
  // If the simple level gained the offer, the case "level without the offer" would show a dialog
  // and fail without telling why; this check names the cause.
  EXPECT_FALSE(TUILevelHelper::OptionSet(TUILevel::Simple).contains(TUIOption::ShowStartAsAdminOnScanError));
  EXPECT_TRUE(fSettings->UILevelOptions()->Contains(TUIOption::ShowStartAsAdminOnScanError));
}

// The restart question's buttons, each answered with and without "Do not show again".
TEST_F(TScanDialogsTest, RestartQuestionButtonsAndDoNotShowAgain)
{
  // Button and Tick are the user's answer; the last two fields are the returned result and the
  // stored setting expected after it.
  struct TCase
  {
    int Button;
    bool Tick;
    TQivDialogResult Expected;
    bool AlwaysAsAdministrator;
  };
  // Both restart buttons return drRetry and differ only in the stored setting. Continue and
  // cancelling the dialog both return drNo, so a caller cannot tell them apart.
  const TCase cCases[] = {
      {TKorvalinDialog::cRestartAsAdministrator, false, drRetry, false},
      {TKorvalinDialog::cRestartAsAdministrator, true, drRetry, false},
      {TKorvalinDialog::cAlwaysStartAsAdministrator, false, drRetry, true},
      {TKorvalinDialog::cAlwaysStartAsAdministrator, true, drRetry, true},
      {TKorvalinDialog::cContinue, false, drNo, false},
      {TKorvalinDialog::cContinue, true, drNo, false},
      {TTaskDialogWindow::cCancelAnswer, false, drNo, false},
  };
  const QString lTitle = TPath::ApplicationTitle();
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(testing::Message() << lCase.Button << " ticked " << lCase.Tick);
    fSettings = Make<TGlobalOptions>();
    fSettings->SetSaveOptionsBeforeDestroy(sbdNever);
    fDialogs->Shown.clear();
    fDialogs->Answers = {{lCase.Button, lCase.Tick}};
    EXPECT_EQ(TKorvalinDialog::ShowErrorMessage(*fSettings, 5, QStringLiteral("/root/secret"), Interactive()),
              lCase.Expected);
    // Stops the test here if nothing was shown, since first() below needs an entry; the check of
    // three command buttons protects the indexes in the same way.
    ASSERT_EQ(fDialogs->Shown.size(), 1);
    const TTaskDialogProperties& lShown = fDialogs->Shown.first();
    EXPECT_EQ(lShown.Title, QStringLiteral("Restart %1 and request admin privileges so that folders can be scanned "
                                           "that are otherwise not accessible?")
                                .arg(lTitle));
    EXPECT_EQ(lShown.Text, QStringLiteral("An \"access denied\" error occurred while trying to access "
                                          "\"/root/secret\". Would you like to restart all scans as administrator?"));
    // The default is the identifier of the first command button, the plain restart, as the list of
    // identifiers below confirms.
    EXPECT_EQ(lShown.DefaultButton, 100);
    EXPECT_EQ(lShown.VerificationText, QStringLiteral("&Do not show again"));
    ASSERT_EQ(lShown.CommandButtons.size(), 3);
    EXPECT_EQ(lShown.CommandButtons[0].Caption, QStringLiteral("Restart as administrator"));
    EXPECT_EQ(lShown.CommandButtons[0].Note,
              QStringLiteral("Restart %1 now with administrator privileges.").arg(lTitle));
    EXPECT_EQ(lShown.CommandButtons[1].Caption, QStringLiteral("Always start as administrator"));
    EXPECT_EQ(lShown.CommandButtons[1].Note,
              QStringLiteral("Always start %1 with administrator privileges. Restart %1 now.").arg(lTitle));
    EXPECT_EQ(lShown.CommandButtons[2].Caption, QStringLiteral("Continue"));
    EXPECT_EQ(lShown.CommandButtons[2].Note, QStringLiteral("Continue the scan with the current access permissions."));
    EXPECT_EQ(QList<int>({lShown.CommandButtons[0].Id, lShown.CommandButtons[1].Id, lShown.CommandButtons[2].Id}),
              QList<int>({100, 101, 102}));
    EXPECT_EQ(fSettings->GetAlwaysStartAsAdministrator(), lCase.AlwaysAsAdministrator);
    // The box works independently of the button: Continue with the box ticked also ends the
    // asking, and a restart without it leaves the asking on.
    EXPECT_EQ(fSettings->AskForRestartAsAdministrator(), !lCase.Tick);
    // The mark is set with or without the tick. The unticked cases are the ones that prove it
    // sufficient, because there the asking is still switched on and the second call must stay
    // silent all the same.
    EXPECT_TRUE(fSettings->RestartAsAdminDialogShown());
    // Asked once per configuration: the next access error asks nothing.
    EXPECT_EQ(TKorvalinDialog::ShowErrorMessage(*fSettings, 5, QStringLiteral("/root/other"), Interactive()), drNone);
    EXPECT_EQ(fDialogs->Shown.size(), 1);
  }
}

// The question in its window: the box ticked and "Always start as administrator" clicked.
TEST_F(TScanDialogsTest, RestartQuestionWindowTakesTheBoxAndTheButton)
{
  // From here on dialogs open as real windows and no longer go to the recording host, so this test
  // checks the returned answer and the settings, not fDialogs->Shown.
  TDialog::SetHost(Make<TWindowedDialogHost>(nullptr));
  bool lHadBox = false;
  // Has to be set up before ShowErrorMessage, which returns only after its modal window is
  // answered. The lambda holds lHadBox by reference, so that variable is declared first and
  // outlives it.
  const auto lAnswerer = AnswerNextModalWindow({}, [&lHadBox](QWidget* pWindow) {
    // The box comes before the button, because the button's click answers the dialog and a later
    // tick would be lost. lHadBox stays false both when there is no box and when its text differs.
    if (auto* lBox = pWindow->findChild<QCheckBox*>()) {
      lHadBox = lBox->text() == QStringLiteral("&Do not show again");
      lBox->click();
    }
    for (QAbstractButton* lButton : pWindow->findChildren<QAbstractButton*>())
      if (lButton->text().startsWith(QStringLiteral("Always start as administrator"))) {
        // The click ends the dialog, so the loop is left at once and the remaining buttons are not
        // touched.
        lButton->click();
        return;
      }
  });
  EXPECT_EQ(TKorvalinDialog::ShowErrorMessage(*fSettings, 5, QStringLiteral("/var/log/private"), Interactive()),
            drRetry);
  EXPECT_TRUE(lHadBox);
  EXPECT_TRUE(fSettings->GetAlwaysStartAsAdministrator());
  EXPECT_FALSE(fSettings->AskForRestartAsAdministrator());
}

// Other errors show the code's text for the path, which is named once.
TEST_F(TScanDialogsTest, ScanErrorTextNamesThePathOnce)
{
  // Message is the error's text, Path the folder or file it concerns, Expected the combined text.
  struct TCase
  {
    const char* Message;
    const char* Path;
    const char* Expected;
  };
  // The path is put in front only if the message lacks it. The search ignores case and a trailing
  // slash: "/data/x/" is found in "Cannot read /DATA/X now.", which stays as it is. An empty path
  // adds no prefix, so "Gone." does not become a message about a path "".
  const TCase cCases[] = {
      {"The file was not found.", "/data/x", "Path \"/data/x\": The file was not found."},
      {"Cannot read /DATA/X now.", "/data/x/", "Cannot read /DATA/X now."},
      {"Cannot read \"/data/x\".", "/data/x/", "Cannot read \"/data/x\"."},
      {"Gone.", "", "Gone."},
  };
  for (const TCase& lCase : cCases)
    EXPECT_EQ(TKorvalinDialog::ScanErrorText(QString::fromUtf8(lCase.Message), QString::fromUtf8(lCase.Path)),
              QString::fromUtf8(lCase.Expected));

  // Code 2 is shown only with this setting on. The answer is drClose this time, which shows that
  // the user's answer is passed through and not fixed to drOk.
  fSettings->SetShowErrors(true);
  fDialogs->Answers = {{TDialog::ModalResultOf(drClose), false}};
  EXPECT_EQ(TKorvalinDialog::ShowErrorMessage(*fSettings, 2, QStringLiteral("/data/gone"), Interactive()), drClose);
  ASSERT_EQ(fDialogs->Shown.size(), 1);
  // Title and text are joined because the test asks only that the message appears, not in which of
  // the two. The expected wording comes from SystemErrorText, so it follows the system's own text.
  const QString lShown = fDialogs->Shown.first().Title + fDialogs->Shown.first().Text;
  EXPECT_TRUE(lShown.contains(QStringLiteral("Path \"/data/gone\": ") + SystemErrorText(2))) << lShown.toStdString();
}

// ---- the long-scan hint ------------------------------------------------------------------------

constexpr int64_t cMinute = int64_t(60) * 1000 * int64_t(TQivFileTime::TicksPerMilliSecond);

// Supplies roots of a chosen age and kind together with settings under which the hint has
// something to offer, all measured against one fixed clock.
class TLongScanHintTest : public MainFormTest
{
protected:
  // A root of pPrefix scanning since pMinutesAgo (in ticks before now).
  Ref<TKindedTestRoot> ScanningRoot(const char* pPrefix, int64_t pTicksAgo)
  {
    auto lRoot = Make<TKindedTestRoot>(QStringLiteral("/data"), QString::fromLatin1(pPrefix));
    lRoot->StartScan(TQivFileTime(uint64_t(int64_t(fNow.Date) - pTicksAgo)));
    return lRoot;
  }
  // Every option of the hint applies.
  void SlowSettings()
  {
    // Each of the three values makes one button of the hint apply: users statistics, hard link
    // tracking, and the number of threads.
    fSettings->SetGroupUsers(true);
    fSettings->SetTrackHardLinksAndADS(true);
    fSettings->SetMaximumThreads(1);
  }
  TScanDialogSituation Situation() const
  {
    TScanDialogSituation lSituation;
    lSituation.Now = fNow;
    return lSituation;
  }

  // Taken once per test and used for both the scan's start and the situation's time, so a root's
  // age is exact however slowly the test runs. The case 20000 ticks below the limit would be
  // unreliable if the clock were read twice.
  TQivFileTime fNow = TQivFileTime::Now();
};

// Which scans get the hint: by target kind, time, states and situation.
TEST_F(TLongScanHintTest, RulesForTheHint)
{
  // Include is laid over the states of a running scan, SubFoldersFinished is set on the root's
  // folder, and Shown is the expected outcome.
  struct TCase
  {
    const char* Name;
    const char* Prefix;
    int64_t TicksAgo;
    TRootStates Include;
    bool SubFoldersFinished;
    bool Silent;
    bool Modal;
    bool Shown;
  };
  // Ten minutes exactly is already enough, 20000 ticks less is not. The cases that test a state or
  // a situation use 20 minutes, and the excluded kinds of target 60, so that time cannot be the
  // reason why their hint stays away.
  const TCase cCases[] = {
      {"local after ten minutes", "file:", 10 * cMinute, 0, false, false, false, true},
      {"WebDAV after ten minutes", "webdav:", 10 * cMinute, 0, false, false, false, true},
      {"virtual disk, any case", "VDISK:", 11 * cMinute, 0, false, false, false, true},
      {"SSH never", "ssh:", 60 * cMinute, 0, false, false, false, false},
      {"S3 never", "s3:", 60 * cMinute, 0, false, false, false, false},
      {"ZIP never", "zip:", 60 * cMinute, 0, false, false, false, false},
      {"just under ten minutes", "file:", 10 * cMinute - 20000, 0, false, false, false, false},
      {"initializing", "file:", 20 * cMinute, rsInitializing, false, false, false, false},
      {"comparing", "file:", 20 * cMinute, rsComparing, false, false, false, false},
      {"closed", "file:", 20 * cMinute, rsDisposed, false, false, false, false},
      {"terminated", "file:", 20 * cMinute, rsTerminated, false, false, false, false},
      {"previous state", "file:", 20 * cMinute, rsPreviousState, false, false, false, false},
      {"aggregate root", "file:", 20 * cMinute, rsVirtual, false, false, false, false},
      {"sub-folders finished", "file:", 20 * cMinute, 0, true, false, false, false},
      {"silent run", "file:", 20 * cMinute, 0, false, true, false, false},
      {"another modal window", "file:", 20 * cMinute, 0, false, false, true, false},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    // With all options applying, a missing dialog can only come from the rule under test and not
    // from a lack of buttons.
    SlowSettings();
    fDialogs->Shown.clear();
    // A new hint for each case, because it remembers that it was shown and would stay silent in
    // the cases after the first.
    TLongScanHint lHint;
    const Ref<TKindedTestRoot> lRoot = ScanningRoot(lCase.Prefix, lCase.TicksAgo);
    // Comes after ScanningRoot has started the scan, so the root is scanning and carries the
    // case's extra state at the same time.
    lRoot->SetRootStates(lCase.Include, 0);
    if (lCase.SubFoldersFinished)
      lRoot->Folder()->ChangeFolderStatesInterlocked(TFolderStates{fsSubFolderScanningFinished}, {});
    TScanDialogSituation lSituation = Situation();
    lSituation.Silent = lCase.Silent;
    lSituation.ModalWindowOpen = lCase.Modal;
    lHint.Check(*fSettings, lRoot, lSituation);
    EXPECT_EQ(fDialogs->Shown.size(), lCase.Shown ? 1 : 0);
    EXPECT_EQ(lHint.Shown(), lCase.Shown);
  }
  // A root that scans no more, nil, and the setting off.
  TLongScanHint lHint;
  // This root is old enough for the hint, so the ended scan alone has to keep it away.
  const Ref<TKindedTestRoot> lFinished = ScanningRoot("file:", 20 * cMinute);
  lFinished->FinishScan();
  lHint.Check(*fSettings, lFinished, Situation());
  lHint.Check(*fSettings, nullptr, Situation());
  // Switched off last: done earlier, it would also suppress the hint for the finished root and for
  // nil and hide a mistake there. One hint object serves all three calls, so a single check at the
  // end covers them.
  fSettings->SetShowLongScanHint(false);
  lHint.Check(*fSettings, ScanningRoot("file:", 20 * cMinute), Situation());
  EXPECT_FALSE(lHint.Shown());
}

// The buttons offered follow the settings; none applies: nothing shown, asked again later.
TEST_F(TLongScanHintTest, ButtonsFollowTheSettingsAndNoneMeansNoDialog)
{
  // Captions lists the expected buttons in order; an empty list stands for no dialog at all.
  struct TCase
  {
    bool Users;
    bool HardLinks;
    int Threads;
    QStringList Captions;
  };
  const QString cUsers = QStringLiteral("Turn off users statistics");
  const QString cLinks = QStringLiteral("Turn off tracking NTFS hardlinks / Alternate Data Streams");
  const QString cThreads = QStringLiteral("Increase maximum number of threads");
  const QString cNothing = QStringLiteral("Do not change any options.");
  // The thread button appears for 0 and 1 threads but not for 2 or 8. "Do not change any options."
  // only accompanies other buttons: with nothing to offer the list is empty and does not hold that
  // button alone.
  const TCase cCases[] = {
      {true, true, 1, {cUsers, cLinks, cThreads, cNothing}},
      {false, true, 8, {cLinks, cNothing}},
      {false, false, 0, {cThreads, cNothing}},
      {true, false, 2, {cUsers, cNothing}},
      {false, false, 8, {}},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Captions.join(u',').toStdString());
    fSettings->SetGroupUsers(lCase.Users);
    fSettings->SetTrackHardLinksAndADS(lCase.HardLinks);
    fSettings->SetMaximumThreads(lCase.Threads);
    fDialogs->Shown.clear();
    // Lives across the three ticks below, each of which brings a new root. A single dialog
    // therefore means that the hint object keeps count, not the root.
    TLongScanHint lHint;
    for (int lTick = 0; lTick < 3; ++lTick)
      lHint.Check(*fSettings, ScanningRoot("file:", 30 * cMinute), Situation());
    if (lCase.Captions.isEmpty()) {
      EXPECT_TRUE(fDialogs->Shown.isEmpty());
      EXPECT_FALSE(lHint.Shown()); // checked again on every tick
      continue;
    }
    ASSERT_EQ(fDialogs->Shown.size(), 1); // once, however often it is asked
    const TTaskDialogProperties& lShown = fDialogs->Shown.first();
    QStringList lCaptions;
    QList<int> lIds;
    for (const TQivDialogCustomButton& lButton : lShown.CommandButtons) {
      lCaptions.append(lButton.Caption);
      lIds.append(lButton.Id);
    }
    EXPECT_EQ(lCaptions, lCase.Captions);
    // Identifiers follow the position among the buttons offered, not the option. With only hard
    // links applying, that button has 100, while it has 101 when users statistics is offered
    // before it, so an answer has meaning only together with the list shown.
    for (int i = 0; i < lIds.size(); ++i)
      EXPECT_EQ(lIds[i], 100 + i);
    EXPECT_EQ(lShown.Caption, QStringLiteral("Long Running Scan"));
    EXPECT_EQ(lShown.Title, QStringLiteral("This scan has been running for more than 10 minutes.\nChanging certain "
                                           "options might improve the scan performance."));
    EXPECT_EQ(lShown.Text, QStringLiteral("Please note: Changes will not take effect until the next scan. You can "
                                          "modify the following settings in the options dialog at any time."));
    EXPECT_EQ(lShown.VerificationText, QStringLiteral("&Do not show again"));
  }
}

// Each button changes its setting only; the box switches the hint off for good.
TEST_F(TLongScanHintTest, AnswersChangeTheirSettings)
{
  // Button and Tick are the answer; Users, HardLinks and Threads are the settings expected after
  // it.
  struct TCase
  {
    int Button;
    bool Tick;
    bool Users;
    bool HardLinks;
    int Threads;
  };
  const int lDefault = TGlobalOptions::DefaultMaxThreadCount();
  // The cases start with one thread. If the default were 1 too, the thread button's effect could
  // not be told from no change.
  ASSERT_GE(lDefault, 2);
  // SlowSettings makes all options apply, so 100 to 103 stand for users, hard links, threads and
  // no change. Button 101 with the box ticked leaves users on, tracking off, one thread, and the
  // hint switched off.
  const TCase cCases[] = {
      {100, false, false, true, 1},
      {101, true, true, false, 1},
      {102, false, true, true, lDefault},
      {103, true, true, true, 1},
      {TTaskDialogWindow::cCancelAnswer, false, true, true, 1},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(testing::Message() << "button " << lCase.Button);
    // Undoes the option changed by the previous case; otherwise its button would be missing and
    // the identifiers of those after it would move up.
    SlowSettings();
    // Needed after a ticked case: once 101 has switched the hint off, case 102 would show no
    // dialog and change nothing.
    fSettings->SetShowLongScanHint(true);
    fDialogs->Answers = {{lCase.Button, lCase.Tick}};
    TLongScanHint lHint;
    lHint.Check(*fSettings, ScanningRoot("file:", 12 * cMinute), Situation());
    EXPECT_TRUE(lHint.Shown());
    EXPECT_EQ(fSettings->GroupUsers(), lCase.Users);
    EXPECT_EQ(fSettings->TrackHardLinksAndADS(), lCase.HardLinks);
    EXPECT_EQ(fSettings->GetMaximumThreads(), lCase.Threads);
    EXPECT_EQ(fSettings->ShowLongScanHint(), !lCase.Tick);
  }
}

} // namespace
