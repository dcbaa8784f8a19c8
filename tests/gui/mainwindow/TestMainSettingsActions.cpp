// The main window's settings actions and ribbon state: the options dialog reached through a
// registered dialog (and nothing without one, nor with "NoOptions"), the settings archive
// exported and imported through the file dialogs, the question of the first start, the
// ribbon's modes after settings changes (also from another thread), the contextual tab
// groups of the views shown, of the drive list's focus and of the first selection in the
// details list, and the views brought to the front by presenter id.
#include "core/base/Qiv.Exceptions.h"
#include "core/files/Qiv.Product.h"
#include "gui/foundation/Qiv.UI.Ribbon.h"
#include "gui/mainwindow/Korvalin.UI.Main.CommandBars.h"
#include "gui/mainwindow/Korvalin.UI.Main.SearchActions.h"
#include "gui/mainwindow/Korvalin.UI.Main.SettingsActions.h"
#include "gui/options/Korvalin.UI.Options.h"
#include "gui/shell/Qiv.Shell.Controls.DriveList.h"
#include "model/Qiv.OptionsUI.Interfaces.h"
#include "platform/Platform.Desktop.h"
#include "tests/gui/foundation/UITestSupport.h"
#include "tests/gui/mainwindow/MainWindowTestSupport.h"
#include "tests/presenters/OptionsUIRecorder.h"

#include <QFile>
#include <QFocusEvent>
#include <QLineEdit>
#include <gtest/gtest.h>
#include <thread>

namespace {

// A selection of a given number of rows.
class TCountedSelection : public TInterfacedObject, public virtual ISelectable<IBasicSizeData>
{
public:
  explicit TCountedSelection(int pCount)
      : fCount(pCount)
  {
  }
  // The item list stays empty even for a count of 1, so an observer handed this selection can
  // react to nothing but GetSelectedCount.
  QList<Ref<IBasicSizeData>> GetSelectedItems() override { return {}; }
  int GetSelectedCount() override { return fCount; }

private:
  int fCount;
};

using A = TRibbonContextAvailability;

// Fixture for the tests that need no options dialog. The helpers work on fForm, so Open has to run
// before Bars, Tab or Execute is used; SetLevel and Without touch no window and may come earlier.
class MainSettingsActions : public MainWindowTest
{
protected:
  // Looked up from fForm on each call and dereferenced unchecked. A test that resets fForm and
  // opens a second window therefore gets the bars of the new one.
  TRibbonCommandBarSet& Bars() const { return *TRibbonCommandBarSet::Of(fForm.get()); }
  A Tab(int32_t pGroup) const { return Bars().ContextAvailability(pGroup); }
  // Runs the action without updating it or checking that it is enabled. A failed ASSERT leaves
  // this helper only; the calling test goes on with its next line.
  void Execute(const char* pAction) const
  {
    TQivCustomAction* lAction = fForm->Action(QString::fromLatin1(pAction));
    ASSERT_NE(lAction, nullptr) << pAction;
    lAction->Execute();
  }
  // Replaces the options without calling Changed. A test that expects the open window's ribbon
  // modes to follow has to call fSettings->Changed(ualConfigChanged) itself.
  void SetLevel(TUILevel pLevel) const
  {
    const Ref<IUIOptions> lOptions = TUILevelHelper::UIOptions(pLevel);
    fSettings->SetInternalUILevelOptions(lOptions.get());
  }
  // Works on its own copy of the level's set. If the level lacks pOption the result equals the
  // full set, and a test built on the difference would prove nothing.
  static QSet<TUIOption> Without(TUILevel pLevel, TUIOption pOption)
  {
    QSet<TUIOption> lSet = TUILevelHelper::OptionSet(pLevel);
    lSet.remove(pOption);
    return lSet;
  }
  // Answers the next file dialog with pPath typed into its name field.
  static std::unique_ptr<TModalWindowAnswerer> AnswerFileDialog(const QString& pPath)
  {
    // The answerer has to exist before the action runs, because Execute does not return while the
    // modal dialog is open. The caller keeps the returned pointer until the dialog has been
    // answered, hence the small blocks around each use.
    return AnswerNextModalWindow({{Qt::Key_Return}}, [pPath](QWidget* pWindow) {
      // "fileNameEdit" is the object name inside Qt's own file dialog. A native dialog has no such
      // child, and then no path would be typed.
      if (auto* lName = pWindow->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        lName->setFocus();
        lName->setText(pPath);
      }
    });
  }
};

class MainSettingsActionsWithOptionsDialog : public MainSettingsActions
{
protected:
  void Register() override
  {
    // The recorded pages are static and outlive a single test, so they are emptied before the
    // recorder is registered.
    TRecordingOptionsDialog::Pages().clear();
    TQivGlobalContainer::RegisterType<IOptionsUIProvider, TRecordingOptionsDialog>();
  }
};

// The program's own dialog, registered as the start-up registers it.
class MainSettingsActionsWithTheMainOptionsDialog : public MainSettingsActions
{
protected:
  void Register() override { RegisterOptionsDialogProvider(); }
};

// This fixture registers no IOptionsUIProvider, which is the condition the disabled state and the
// tooltip depend on.
TEST_F(MainSettingsActions, WithoutAnOptionsDialogItsActionsAreOffAndSaySo)
{
  TMainForm& lForm = Open();
  lForm.UpdateActions();
  for (const char* lName : {"ShowOptionsAction", "CustomizeFileAgeIntervalsAction", "CustomizeExcludeFiltersAction",
                            "CustomizeExportAction"}) {
    TQivCustomAction* lAction = lForm.Action(QString::fromLatin1(lName));
    ASSERT_NE(lAction, nullptr) << lName;
    EXPECT_FALSE(lAction->isEnabled()) << lName;
    EXPECT_EQ(lAction->toolTip(), QStringLiteral("No options dialog is available.")) << lName;
  }
  // The settings file needs no dialog.
  EXPECT_TRUE(lForm.Action(QStringLiteral("ImportOptionsAction"))->isEnabled());
  EXPECT_TRUE(lForm.Action(QStringLiteral("ExportOptionsAction"))->isEnabled());
}

// The recorder notes the page number each command asks for instead of showing a dialog, so the
// commands can be executed without answering a modal window.
TEST_F(MainSettingsActionsWithOptionsDialog, TheOptionsActionsOpenTheirPagesUnlessNoOptionsWasGiven)
{
  TMainForm& lForm = Open();
  lForm.UpdateActions();
  // ShowOptionsAction names no page and hands over -1. With the main dialog registered, the same
  // command ends up on odmpView, as the last test checks.
  const std::pair<const char*, int> cPages[] = {{"ShowOptionsAction", -1},
                                                {"CustomizeFileAgeIntervalsAction", IOptionsUI::cFileAgePage},
                                                {"CustomizeExcludeFiltersAction", IOptionsUI::cScanFilterPage},
                                                {"CustomizeExportAction", odmpPrinter}};
  for (const auto& [lName, lPage] : cPages) {
    TQivCustomAction* lAction = lForm.Action(QString::fromLatin1(lName));
    EXPECT_TRUE(lAction->isEnabled()) << lName;
    // Emptied for each command, so comparing with a list of one entry also proves that the dialog
    // was requested exactly once.
    TRecordingOptionsDialog::Pages().clear();
    lAction->Execute();
    EXPECT_EQ(TRecordingOptionsDialog::Pages(), QList<int>{lPage}) << lName;
  }
  EXPECT_EQ(lForm.Action(QStringLiteral("ShowOptionsAction"))->toolTip(),
            QStringLiteral("Adjust scan settings, include/exclude filter and export options."));
  // While a mail's failure is shown the export command carries the e-mail page.
  TQivCustomAction* lCustomize = lForm.Action(QStringLiteral("CustomizeExportAction"));
  // The page is taken from the action's Tag property at the time it is executed: the action that
  // asked for odmpPrinter in the loop now asks for cEmailPage.
  lCustomize->setProperty("Tag", IOptionsUI::cEmailPage);
  TRecordingOptionsDialog::Pages().clear();
  lCustomize->Execute();
  EXPECT_EQ(TRecordingOptionsDialog::Pages(), QList<int>{IOptionsUI::cEmailPage});
  lCustomize->setProperty("Tag", 0);

  // The second window is opened under the new command line from its start. After this reset lForm
  // and lCustomize refer to a destroyed window; use lLocked from here on.
  fForm.reset();
  SetCommandLine({QStringLiteral("korvalin"), QStringLiteral("/NoOptions")});
  TMainForm& lLocked = Open();
  lLocked.UpdateActions();
  for (const char* lName : {"ShowOptionsAction", "ImportOptionsAction", "ExportOptionsAction"})
    EXPECT_FALSE(lLocked.Action(QString::fromLatin1(lName))->isEnabled()) << lName;
  // The pages that only show settings stay open.
  EXPECT_TRUE(lLocked.Action(QStringLiteral("CustomizeFileAgeIntervalsAction"))->isEnabled());
}

TEST_F(MainSettingsActions, NoOptionsIsASwitchInAnyCase)
{
  // The leading "/" or "-" is required, case is ignored and the whole word has to match:
  // "-NOOPTIONS" counts, while "NoOptions" without a prefix and "/NoOptionsX" with an extra letter
  // do not.
  const std::pair<const char*, bool> cCases[] = {
      {"/NoOptions", true}, {"-NOOPTIONS", true}, {"/nooptions", true}, {"NoOptions", false}, {"/NoOptionsX", false}};
  for (const auto& [lArgument, lHidden] : cCases) {
    // The program name takes the first place, as in a real command line. No window is needed,
    // since the function reads the command line set last.
    SetCommandLine({QStringLiteral("korvalin"), QString::fromLatin1(lArgument)});
    EXPECT_EQ(OptionsHiddenByCommandLine(), lHidden) << lArgument;
  }
}

// The archive holds the settings file: what was exported comes back, and the window shows
// the imported value at once.
TEST_F(MainSettingsActions, TheSettingsArchiveComesBackThroughTheFileDialogs)
{
  TMainForm& lForm = Open();
  // This is the value the archive has to bring back; it is set before the export so that the
  // exported settings contain it.
  fSettings->SetViewType(vt_Allocated);
  const QString lArchive = fTemp.filePath(QStringLiteral("settings.zip"));
  {
    const auto lAnswer = AnswerFileDialog(lArchive);
    Execute("ExportOptionsAction");
  }
  // The test stops here if the export failed, because the import below needs this file. The
  // collected error texts are printed as the reason.
  ASSERT_TRUE(QFile::exists(lArchive)) << qPrintable(fDialogs->Errors.join(u'\n'));
  ASSERT_TRUE(fDialogs->Errors.isEmpty()) << qPrintable(fDialogs->Errors.join(u'\n'));
  // Moves the setting away from the exported value. Without this step the check after the import
  // would pass even if the import did nothing.
  lForm.Action(QStringLiteral("ActionShowFileCount"))->Execute();
  ASSERT_EQ(fSettings->ViewType(), vt_Files);
  {
    const auto lAnswer = AnswerFileDialog(lArchive);
    Execute("ImportOptionsAction");
  }
  EXPECT_TRUE(fDialogs->Errors.isEmpty()) << qPrintable(fDialogs->Errors.join(u'\n'));
  ASSERT_EQ(fDialogs->Shown.size(), 1);
  // Text and title are joined, so the message may stand in either one, but the other has to be
  // empty for the strings to be equal.
  EXPECT_EQ(fDialogs->Shown.first().Text + fDialogs->Shown.first().Title,
            QStringLiteral("Options have been successfully imported from file."));
  EXPECT_EQ(fSettings->ViewType(), vt_Allocated);
  // The checked state of the action is refreshed by the update, so it has to run before isChecked
  // is read.
  lForm.UpdateActions();
  EXPECT_TRUE(lForm.Action(QStringLiteral("ActionShowAllocated"))->isChecked());

  // Files that hold no settings are reported as such and change nothing.
  const std::pair<const char*, const char*> cForeign[] = {{"notes.txt", "no settings here"},
                                                          {"other.xml", "<?xml version=\"1.0\"?><Other/>"}};
  // One file is plain text, the other well-formed XML with a foreign root element. Being readable
  // as XML is thus not enough to be accepted as settings.
  for (const auto& [lName, lContent] : cForeign) {
    const QString lPath = fTemp.filePath(QString::fromLatin1(lName));
    QFile lFile(lPath);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write(lContent);
    lFile.close();
    // The success message of the import above, or the failure of the previous round, is still in
    // the list and would spoil the count of one.
    fDialogs->Shown.clear();
    fDialogs->Errors.clear();
    {
      const auto lAnswer = AnswerFileDialog(lPath);
      Execute("ImportOptionsAction");
    }
    ASSERT_EQ(fDialogs->Shown.size(), 1) << lName;
    const QString lShown = fDialogs->Shown.first().Title + fDialogs->Shown.first().Text;
    EXPECT_TRUE(lShown.contains(QStringLiteral("Import options from file \"") + lPath + QStringLiteral("\" failed.")))
        << qPrintable(lShown);
    EXPECT_TRUE(lShown.contains(QStringLiteral("contains no"))) << qPrintable(lShown);
    EXPECT_EQ(fSettings->ViewType(), vt_Allocated) << lName;
  }
}

// Asked once, at the first showing: the level chosen becomes the options, the box the
// first-run wizard; closing the question leaves the options as they were.
TEST_F(MainSettingsActions, TheUserInterfaceQuestionIsAskedOnceAtTheFirstShowing)
{
  struct TCase
  {
    const char* Name;
    int Answer;
    bool Tick;
    TUILevel Level;
  };
  // The buttons carry the ids 100 to 102. Closing keeps the level at Normal, yet the ticked box
  // still counts: in the last case the wizard setting goes from false to true.
  const TCase cCases[] = {{"simple", 100, false, TUILevel::Simple},
                          {"expert", 102, true, TUILevel::Expert},
                          {"closed", 2, true, TUILevel::Normal}};
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    // The previous round left its own level behind. Starting from Normal again makes Simple and
    // Expert real changes, and lets "closed" show that the level was not touched.
    SetLevel(TUILevel::Normal);
    // Asking the question clears this flag, so it has to be set again for each round.
    fSettings->SetShowUILevelDialog(true);
    // Starts as the opposite of the expected result, so the check at the end of the round cannot
    // pass on an unchanged setting.
    fSettings->SetShowFirstRunWizard(!lCase.Tick);
    fDialogs->Shown.clear();
    // The answer is queued before the window opens, since the question comes up by itself with the
    // first showing.
    fDialogs->Answers = {{lCase.Answer, lCase.Tick}};
    TMainForm& lForm = Open();
    // The question may come only after Open has returned, so events are processed until it has
    // been recorded or the guard time is over.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !fDialogs->Shown.isEmpty(); }, cGuardMs));
    const TTaskDialogProperties lQuestion = fDialogs->Shown.first();
    EXPECT_EQ(lQuestion.DefaultButton, 101);
    ASSERT_EQ(lQuestion.CommandButtons.size(), 3);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(lQuestion.CommandButtons[i].Id, 100 + i);
    // These texts are built from patterns; a remaining "{0}" would mean that a placeholder was not
    // replaced.
    const QString lAll = lQuestion.Title + lQuestion.VerificationText + lQuestion.CommandButtons[2].Note;
    EXPECT_FALSE(lAll.contains(QStringLiteral("{0}"))) << qPrintable(lAll);
    EXPECT_EQ(lQuestion.VerificationText,
              QStringLiteral("Show me a wizard that guides me through my first steps with ") +
                  TProductInfo::Get().fProductName);
    EXPECT_FALSE(fSettings->ShowUILevelDialog());
    EXPECT_EQ(fSettings->UILevelOptions()->GetUILevel(), lCase.Level);
    EXPECT_EQ(fSettings->ShowFirstRunWizard(), lCase.Tick);
    // Shown again: no second question.
    lForm.hide();
    lForm.show();
    // Lets pending events run, so that a second question queued by the showing would be recorded
    // before the count is checked.
    QTest::qWait(0);
    EXPECT_EQ(fDialogs->Shown.size(), 1);
    // The next round needs a new window, because only a first showing asks the question.
    fForm.reset();
  }
}

TEST_F(MainSettingsActions, TheRibbonModesFollowTheSettingsAlsoChangedOnAnotherThread)
{
  SetLevel(TUILevel::Normal);
  Open();
  // The current modes go in as the first argument, so equality means that computing the modes
  // again from these options would change nothing. The checks on single bits below do not depend
  // on this function.
  const auto lExpected = [this](const QSet<TUIOption>& pOptions) {
    return MainRibbonApplicationModes(Bars().ApplicationModes(), pOptions, fSettings->ShowCheckForUpdate(),
                                      IsUserAnAdmin());
  };
  EXPECT_EQ(Bars().ApplicationModes(), lExpected(TUILevelHelper::OptionSet(TUILevel::Normal)));
  // Makes sure that taking AllowExports away below really changes the set.
  ASSERT_TRUE(TUILevelHelper::OptionSet(TUILevel::Normal).contains(TUIOption::AllowExports));
  EXPECT_NE(Bars().ApplicationModes() & (1u << 1), 0u);

  // Without exports: the groups of mode 3 instead of those of modes 1 and 2.
  const QSet<TUIOption> lNoExports = Without(TUILevel::Normal, TUIOption::AllowExports);
  const Ref<IUIOptions> lOptions = Make<TUIOptionSet>(lNoExports);
  fSettings->SetInternalUILevelOptions(lOptions.get());
  fSettings->Changed(ualConfigChanged);
  // The mask looks at modes 0 to 3 alone. Expected is 1 + 8 = 9: modes 0 and 3 are on, modes 1 and
  // 2 are off.
  EXPECT_EQ(Bars().ApplicationModes() & 0xFu, 1u | (1u << 3));

  // From a worker the change arrives on the main thread.
  const QSet<TUIOption> lNoSearch = Without(TUILevel::Normal, TUIOption::ShowStartFileSearch);
  const Ref<IUIOptions> lOther = Make<TUIOptionSet>(lNoSearch);
  fSettings->SetInternalUILevelOptions(lOther.get());
  // The options are replaced on the main thread beforehand; the worker does nothing but announce
  // the change.
  std::thread lWorker([this] { fSettings->Changed(ualConfigChanged); });
  // The main thread is blocked during the join, so Changed must return without waiting for it.
  // Work passed to the main thread can run only once qWaitFor processes events.
  lWorker.join();
  EXPECT_TRUE(QTest::qWaitFor([&] { return Bars().ApplicationModes() == lExpected(lNoSearch); }, cGuardMs));
  // This set was made from the full Normal set, so AllowExports is back and with it mode 1.
  EXPECT_NE(Bars().ApplicationModes() & (1u << 1), 0u);
}

// The tab group of the view shown, in the variant of the user-interface level; every other
// group is hidden, the selection search follows the view.
TEST_F(MainSettingsActions, TheContextualTabOfTheViewShownIsTheOnlyOne)
{
  Open();
  struct TCase
  {
    const char* Action;
    TUILevel Level;
    int32_t Group;
    TPresenterID SearchedView;
  };
  using namespace MainContextTabs;
  // Details, age of files, history and extensions have a group of their own for the simple level,
  // while users keeps cUsers there. The last case goes from Simple back to Expert and has to
  // return to cDetails.
  const TCase cCases[] = {
      {"ShowDetailsAction", TUILevel::Normal, cDetails, PresenterIDDetailsList},
      {"ShowBarChartAction", TUILevel::Normal, cChart, PresenterIDBarChart},
      {"ShowUsersPieChartAction", TUILevel::Normal, cChart, PresenterIDUsersPieChart},
      {"ShowTopFilesAction", TUILevel::Normal, cTop100, PresenterIDTopFilesList},
      {"ShowExtensionsListAction", TUILevel::Expert, cExtensions, PresenterIDExtensionsList},
      {"ShowHistoryAction", TUILevel::Expert, cHistory, PresenterIDHistoryChart},
      {"ShowDetailsAction", TUILevel::Simple, cDetailsSimple, PresenterIDDetailsList},
      {"ShowAgeOfFilesAction", TUILevel::Simple, cAgeOfFilesSimple, PresenterIDAgeOfFilesChart},
      {"ShowHistoryAction", TUILevel::Simple, cHistorySimple, PresenterIDHistoryChart},
      {"ShowExtensionsListAction", TUILevel::Simple, cExtensionsSimple, PresenterIDExtensionsList},
      {"ShowUsersListAction", TUILevel::Simple, cUsers, PresenterIDUsersList},
      {"ShowDetailsAction", TUILevel::Expert, cDetails, PresenterIDDetailsList},
  };
  const int32_t cGroups[] = {cDriveList,     cChart,         cDetails,          cExtensions,
                             cUsers,         cAgeOfFiles,    cTop100,           cHistory,
                             cDetailsSimple, cHistorySimple, cAgeOfFilesSimple, cExtensionsSimple};
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Action);
    // The level is set before the view is shown, because showing the view is what picks the
    // group's variant.
    SetLevel(lCase.Level);
    Execute(lCase.Action);
    // Checking the whole list catches a variant left behind: for the history at the simple level
    // cHistorySimple has to be active and cHistory hidden.
    for (const int32_t lGroup : cGroups)
      EXPECT_EQ(Tab(lGroup), lGroup == lCase.Group ? A::Active : A::NotAvailable) << lGroup;
    EXPECT_EQ(ActionPresenterID(fForm->Action(QStringLiteral("ShowFilesOfCriteriaAction"))), lCase.SearchedView);
  }
}

// The details tab comes up on the first selection in the details list, again only after
// another view's tab was shown.
TEST_F(MainSettingsActions, TheDetailsTabComesUpOnTheFirstSelection)
{
  TMainForm& lForm = Open();
  Execute("ShowDetailsAction");
  // The observer is called directly with made-up selections, so no rows have to be scanned or
  // selected. The cast gives access to IsActive.
  auto* lObserver = dynamic_cast<TContextualTabObserver*>(MainContextualTabObserver(lForm).get());
  ASSERT_NE(lObserver, nullptr);
  const Ref<ISelectable<IBasicSizeData>> lNone = Make<TCountedSelection>(0);
  const Ref<ISelectable<IBasicSizeData>> lOne = Make<TCountedSelection>(1);
  using namespace MainContextTabs;
  // Showing the details has already brought up their tab. It is hidden by hand so that a later
  // Active can only come from the observer.
  Bars().HideAllContextTabs();
  lObserver->Update(lNone, tvoChanged);
  EXPECT_EQ(Tab(cDetails), A::NotAvailable);
  lObserver->Update(lOne, tvoChanged);
  EXPECT_EQ(Tab(cDetails), A::Active);
  // The first real selection uses the observer up, which is why the same update below leaves the
  // hidden tab alone.
  EXPECT_FALSE(lObserver->IsActive());
  Bars().HideAllContextTabs();
  lObserver->Update(lOne, tvoChanged);
  EXPECT_EQ(Tab(cDetails), A::NotAvailable);
  // Another page and back: armed again.
  Execute("ShowBarChartAction");
  Execute("ShowDetailsAction");
  // Coming back to the details activated the tab again, so it has to be hidden once more before
  // the observer's effect can be seen.
  Bars().HideAllContextTabs();
  lObserver->Update(lOne, tvoChanged);
  EXPECT_EQ(Tab(cDetails), A::Active);
  // Not while the details list is not shown.
  Execute("ShowBarChartAction");
  lObserver->Update(lOne, tvoChanged);
  EXPECT_EQ(Tab(cDetails), A::NotAvailable);
}

TEST_F(MainSettingsActions, TheDriveListsTabShowsWhileItHasTheFocus)
{
  // Set before Open, so that the window is built with the drives panel shown.
  fSettings->SetShowDrivesPanel(true);
  TMainForm& lForm = Open();
  Execute("ShowDetailsAction");
  using namespace MainContextTabs;
  QFocusEvent lIn(QEvent::FocusIn);
  // The focus event is sent straight to the list. Real focus would depend on the desktop making
  // the test's window active.
  QCoreApplication::sendEvent(lForm.DriveList(), &lIn);
  EXPECT_EQ(Tab(cDriveList), A::Active);
  // The details tab may lose the front place to the drive list's tab but must not disappear. This
  // differs from changing views, where the old view's group is hidden.
  EXPECT_NE(Tab(cDetails), A::NotAvailable);
  QFocusEvent lOut(QEvent::FocusOut);
  QCoreApplication::sendEvent(lForm.DriveList(), &lOut);
  EXPECT_EQ(Tab(cDriveList), A::NotAvailable);
  EXPECT_NE(Tab(cDetails), A::NotAvailable);
}

TEST_F(MainSettingsActions, BeforeTheWindowShowsTabsAreOnlyMadeAvailable)
{
  // Opened without being shown. In a shown window the same view's tab becomes Active; here it may
  // only reach Available.
  TMainForm& lForm = Open(false);
  using namespace MainContextTabs;
  EnableContexTabForViewState(lForm, PresenterIDDetailsList, true, true);
  EXPECT_EQ(Tab(cDetails), A::Available);
  // A view without a tab group changes nothing.
  EnableContexTabForViewState(lForm, PresenterIDStatusBar, false, true);
  EXPECT_EQ(Tab(cDetails), A::Available);
}

TEST_F(MainSettingsActions, ViewsComeToTheFrontByTheirPresenterId)
{
  TMainForm& lForm = Open();
  // Several views can share a card: the treemap is expected on ciChart, not on a card of its own.
  const std::pair<TPresenterID, TMainForm::TCard> cCases[] = {{PresenterIDHistoryChart, TMainForm::ciHistory},
                                                              {PresenterIDUsersList, TMainForm::ciUsers},
                                                              {PresenterIDTreemap, TMainForm::ciChart},
                                                              {PresenterIDDetailsList, TMainForm::ciDetails}};
  for (const auto& [lView, lCard] : cCases) {
    // As the presenter manager asks its view.
    lForm.Core()->ActivateViewState(lView);
    EXPECT_EQ(lForm.ActiveCard(), lCard) << qPrintable(TPresenterIDHelper::ToName(lView));
    EXPECT_TRUE(lForm.IsPresenterVisible(lView)) << qPrintable(TPresenterIDHelper::ToName(lView));
  }
  try {
    ActivateViewState(lForm, PresenterIDDupfilesList);
    // Reached only if nothing was thrown. An exception of another type is not caught here and
    // fails the test as well.
    ADD_FAILURE() << "no error for a view the window lacks";
  } catch (const EArgumentException& lError) {
    // The message is just the display name of the requested view, with no further text.
    EXPECT_EQ(lError.Message(), TPresenterIDHelper::ToDisplayName(PresenterIDDupfilesList));
  }
}

// The Options command and the commands of the age-of-files and filter pages open the main
// options dialog on their pages; Cancel closes it without writing the settings file.
TEST_F(MainSettingsActionsWithTheMainOptionsDialog, TheCommandsOpenTheDialogOnTheirPages)
{
  TMainForm& lForm = Open();
  lForm.UpdateActions();
  // Writes the current settings first, so the file exists and a later difference can only stem
  // from the dialogs.
  fSettings->WriteOptions();
  QFile lFile(fSettings->XMLFileName());
  ASSERT_TRUE(lFile.open(QIODevice::ReadOnly));
  const QByteArray lBefore = lFile.readAll();
  lFile.close();
  // Here the numbers are the dialog's own pages, read from the open dialog, whereas the recorder's
  // test compares the numbers handed over.
  const std::pair<const char*, int> cPages[] = {{"ShowOptionsAction", odmpView},
                                                {"CustomizeFileAgeIntervalsAction", odmpAgeOfFiles},
                                                {"CustomizeExcludeFiltersAction", odmpFilter},
                                                {"CustomizeExportAction", odmpPrinter}};
  for (const auto& [lName, lPage] : cPages) {
    TQivCustomAction* lAction = lForm.Action(QString::fromLatin1(lName));
    ASSERT_TRUE(lAction->isEnabled()) << lName;
    // Stays at -1, with an empty title, if no dialog appears, so the checks after Execute then
    // fail.
    int lShown = -1;
    QString lTitle;
    // No keys are sent; the function reads page and title and then clicks Cancel itself. It writes
    // to locals of this round, which is fine because Execute returns only after the dialog has
    // closed.
    const auto lAnswer = AnswerNextModalWindow({}, [&](QWidget* pWindow) {
      auto* lDialog = qobject_cast<TQivOptionDlg*>(pWindow);
      ASSERT_NE(lDialog, nullptr);
      lShown = lDialog->SelectedItemIndex();
      lTitle = lDialog->HeaderTitle();
      lDialog->CancelButton()->click();
    });
    lAction->Execute();
    EXPECT_EQ(lShown, lPage) << lName;
    EXPECT_EQ(lTitle, TOptionsDialogCore::HeaderTitle(lPage)) << lName;
  }
  ASSERT_TRUE(lFile.open(QIODevice::ReadOnly));
  // Compared once after all four dialogs, so a changed file shows that one of them wrote, but not
  // which one.
  EXPECT_EQ(lFile.readAll(), lBefore);
}

} // namespace
