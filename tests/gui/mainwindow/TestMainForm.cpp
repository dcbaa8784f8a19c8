// The main window offscreen: the views it reports visible on each page, the persisted
// page, the close on SIGTERM and its wait for the work that must finish, the settings
// applied (also when they change on another thread), the view switches, the Linux words of
// its commands and Exit on Ctrl+Q, and a scan typed into the folder combo that the tree
// shows with the figures of the command-line report.
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/crypto/Qiv.CryptProvider.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/logging/Qiv.CommandLineParser.h"
#include "core/system/Qiv.ApplicationHelper.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "enumerators/Qiv.Enumerators.FileSystem.h"
#include "enumerators/Qiv.Enumerators.NTApi.h"
#include "fileops/Qiv.RootOperations.Registration.h"
#include "gui/foundation/Qiv.UI.ActionSearchBox.h"
#include "gui/foundation/Qiv.UI.DirectoryTree.Control.h"
#include "gui/foundation/Qiv.UI.DirectoryTree.Model.h"
#include "gui/foundation/Qiv.UI.OverviewPanel.h"
#include "gui/foundation/Qiv.UI.Statusbar.h"
#include "gui/mainwindow/Korvalin.UI.Main.CommandBars.h"
#include "gui/mainwindow/Korvalin.UI.Main.Form.h"
#include "gui/shell/Qiv.Shell.Controls.DriveList.h"
#include "gui/shell/QivControls.FolderCombo.h"
#include "postscan/Qiv.PostScanActions.h"
#include "presenters/lists/Korvalin.Presenter.Lists.h"
#include "reports/text/Qiv.Hierarchical.Exporting.Helper.h"
#include "scanning/Qiv.Roots.Registration.h"
#include "settings/Korvalin.Options.h"
#include "settings/Qiv.VizoZorerEvorizizuz.Options.Logins.h"
#include "startup/Korvalin.CommandLineHandler.h"
#include "startup/Qiv.CommandLineParser.GlobalOptions.h"
#include "tests/core/ThreadingTestSupport.h"
#include "tests/gui/mainwindow/MainWindowTestBase.h"
#include "tests/reports/text/ExportHelperTestSupport.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/ApplicationHelperTestSeam.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <thread>

namespace {

constexpr int cGuardMs = 60000;

// What the start-up registers that the window uses, for the length of one test (the other
// tests of this program keep containers of their own).

// Every presenter id the window knows, with its name for messages.
const std::vector<std::pair<TPresenterID, const char*>>& AllIds()
{
  static const std::vector<std::pair<TPresenterID, const char*>> cIds = {
      {PresenterIDScantree, "Scantree"},
      {PresenterIDDetailsList, "DetailsList"},
      {PresenterIDPieChart, "PieChart"},
      {PresenterIDBarChart, "BarChart"},
      {PresenterIDHistoryChart, "HistoryChart"},
      {PresenterIDAgeOfFilesChart, "AgeOfFilesChart"},
      {PresenterIDExtensionsMap, "ExtensionsMap"},
      {PresenterIDUsersMap, "UsersMap"},
      {PresenterIDExtensionsPieChart, "ExtensionsPieChart"},
      {PresenterIDUsersPieChart, "UsersPieChart"},
      {PresenterIDTreemap, "Treemap"},
      {PresenterIDUsersList, "UsersList"},
      {PresenterIDExtensionsList, "ExtensionsList"},
      {PresenterIDTopFilesList, "TopFilesList"},
      {PresenterIDShellCombo, "ShellCombo"},
      {PresenterIDScansList, "ScansList"},
      {PresenterIDOverviewPanel, "OverviewPanel"},
      {PresenterIDStatusBar, "StatusBar"},
      {PresenterIDPreview, "Preview"},
      {PresenterIDDupfilesList, "DupfilesList (not the window's)"},
  };
  return cIds;
}

class MainForm : public TMainWindowTestBase
{
protected:
  TMainForm& Open(bool pShow = true) { return OpenWindow(pShow); }

  // The ids the window reports visible.
  QSet<QString> VisibleIds() const
  {
    QSet<QString> lVisible;
    for (const auto& [lId, lName] : AllIds())
      if (fForm->IsPresenterVisible(lId))
        lVisible.insert(QString::fromLatin1(lName));
    return lVisible;
  }
  static QSet<QString> Names(std::initializer_list<const char*> pNames)
  {
    QSet<QString> lSet;
    for (const char* lName : pNames)
      lSet.insert(QString::fromLatin1(lName));
    return lSet;
  }
};

TEST_F(MainForm, TheViewsVisibleAreThoseOfThePageShown)
{
  fSettings->SetShowDrivesPanel(true);
  fSettings->SetShowOverViewPanel(TUserSelectionState::Enabled);
  TMainForm& lForm = Open();
  // Around every page: the tree, the folder combo, the drive list, the overview and the
  // status bar.
  const QSet<QString> lFrame = Names({"Scantree", "ShellCombo", "ScansList", "OverviewPanel", "StatusBar"});
  struct TCase
  {
    const char* Action;
    std::initializer_list<const char*> Page;
  };
  const TCase cCases[] = {
      {"ShowDetailsAction", {"DetailsList"}},
      {"ShowExtensionsListAction", {"ExtensionsList", "ExtensionsMap"}},
      {"ShowUsersListAction", {"UsersList", "UsersMap"}},
      {"ShowAgeOfFilesAction", {"AgeOfFilesChart"}},
      {"ShowTopFilesAction", {"TopFilesList"}},
      {"ShowHistoryAction", {"HistoryChart"}},
      {"ShowPieChartAction", {"PieChart"}},
      {"ShowBarChartAction", {"BarChart"}},
      {"ShowTreeMapAction", {"Treemap"}},
      {"ShowExtensionsPieChartAction", {"ExtensionsPieChart"}},
      {"ShowUsersPieChartAction", {"UsersPieChart"}},
  };
  for (const TCase& lCase : cCases) {
    TQivCustomAction* lAction = lForm.Action(S(lCase.Action));
    ASSERT_NE(lAction, nullptr) << lCase.Action;
    lAction->Execute();
    EXPECT_EQ(VisibleIds(), lFrame + Names(lCase.Page)) << lCase.Action;
  }
  // The preview comes with the details list only.
  lForm.Action(S("ShowDetailsAction"))->Execute();
  lForm.Action(S("TogglePreviewPaneAction"))->setChecked(true);
  lForm.Action(S("TogglePreviewPaneAction"))->Execute();
  EXPECT_EQ(VisibleIds(), lFrame + Names({"DetailsList", "Preview"}));
  lForm.Action(S("ShowTopFilesAction"))->Execute();
  EXPECT_FALSE(lForm.IsPresenterVisible(PresenterIDPreview));
  // Panels switched off take their views along.
  fSettings->SetShowDrivesPanel(false);
  lForm.Action(S("OverviewToolbarVisibility"))->setChecked(false);
  lForm.Action(S("OverviewToolbarVisibility"))->Execute();
  lForm.Action(S("ShowStatusBarAction"))->setChecked(false);
  lForm.Action(S("ShowStatusBarAction"))->Execute();
  fSettings->Changed(ualConfigChanged);
  EXPECT_EQ(VisibleIds(), Names({"Scantree", "ShellCombo", "TopFilesList"}));
}

TEST_F(MainForm, TheTabButtonsShowTheirPagesAndThePageAndPanelsAreKept)
{
  TMainForm& lForm = Open();
  for (int lCard = 0; lCard < TMainForm::ciCount; ++lCard) {
    lForm.TabButton(TMainForm::TCard(lCard))->click();
    EXPECT_EQ(lForm.ActiveCard(), lCard);
    EXPECT_TRUE(lForm.TabButton(TMainForm::TCard(lCard))->isChecked());
  }
  lForm.TabButton(TMainForm::ciTopFiles)->click();
  lForm.Action(S("ShowStatusBarAction"))->setChecked(false);
  lForm.Action(S("ShowStatusBarAction"))->Execute();
  const int lLeftWidth = lForm.LeftPanel()->PanelWidth();
  lForm.Dispose();
  // The next window opens as the last one closed: page, status bar, tree width.
  EXPECT_EQ(fSettings->ReadInteger(S("ActiveCard"), -1), int(TMainForm::ciTopFiles));
  EXPECT_FALSE(fSettings->ReadBool(S("StatusBar.Visible"), true));
  EXPECT_EQ(fSettings->ReadInteger(S("SplitterV4"), -1), lLeftWidth);
  fForm.reset();
  TMainForm& lNext = Open();
  EXPECT_EQ(lNext.ActiveCard(), TMainForm::ciTopFiles);
  EXPECT_TRUE(lNext.StatusBar()->isHidden());
  EXPECT_FALSE(lNext.Action(S("ShowStatusBarAction"))->isChecked());
  EXPECT_EQ(lNext.LeftPanel()->PanelWidth(), lLeftWidth);
}

TEST_F(MainForm, WithNoGuiNoViewIsVisibleAndTheUserInterfacePresentersAreMissing)
{
  fSettings->SetNOGUI(true);
  TMainForm& lForm = Open(false);
  EXPECT_TRUE(VisibleIds().isEmpty());
  for (const TPresenterID& lId : {PresenterIDOverviewPanel, PresenterIDStatusBar, PresenterIDPreview}) {
    Ref<IElementPresenter> lPresenter;
    EXPECT_FALSE(lForm.PresenterManager()->TryGetPresenter(lId, lPresenter));
  }
  Ref<IElementPresenter> lTree;
  EXPECT_TRUE(lForm.PresenterManager()->TryGetPresenter(PresenterIDScantree, lTree));
  EXPECT_FALSE(lForm.FolderCombo()->isEnabled());
}

TEST_F(MainForm, SigtermClosesTheWindowLikeExitAndTheRunEndsWithZero)
{
  TMainForm& lForm = Open();
  ASSERT_TRUE(lForm.isVisible());
  std::raise(SIGTERM);
  EXPECT_TRUE(QTest::qWaitFor([&lForm] { return !lForm.isVisible(); }, cGuardMs));
  EXPECT_EQ(lForm.PresenterManager(), nullptr); // disposed
  EXPECT_EQ(TRunMode::ExitCode(), 0);
  // ExitAction closes the same way; a second close after the first does not fail.
  fForm.reset();
  TMainForm& lNext = Open();
  lNext.Action(S("ExitAction"))->Execute();
  EXPECT_FALSE(lNext.isVisible());
  EXPECT_EQ(lNext.PresenterManager(), nullptr);
  lNext.Dispose();
}

TEST_F(MainForm, TheHiddenWindowLivesOnWhileWorkThatMustFinishRuns)
{
  TMainForm& lForm = Open();
  auto lStarted = std::make_shared<TGate>();
  auto lRelease = std::make_shared<TGate>();
  const Ref<TExportWorkItem> lWork = TExportWorkItem::CreateAndQueue([lStarted, lRelease] {
    lStarted->Open();
    lRelease->Wait();
    return TExportResult{};
  });
  ASSERT_TRUE(lStarted->Wait());
  // While the close waits: hidden, its presenters still there; then the work may end.
  bool lHiddenWhileWaiting = false;
  bool lPresentersWhileWaiting = false;
  QTimer::singleShot(0, &lForm, [&] {
    lHiddenWhileWaiting = !lForm.isVisible();
    lPresentersWhileWaiting = bool(lForm.PresenterManager());
    lRelease->Open();
  });
  lForm.close();
  EXPECT_TRUE(lHiddenWhileWaiting);
  EXPECT_TRUE(lPresentersWhileWaiting);
  EXPECT_FALSE(TWorkerPool::GlobalInstance()->ContainsWorkItem<INonInterruptable>());
  EXPECT_EQ(lForm.PresenterManager(), nullptr);
  EXPECT_TRUE(lWork->WaitFor());
}

TEST_F(MainForm, SettingsChangedOnAnotherThreadReachTheWindowOnTheMainThread)
{
  fSettings->SetShowDrivesPanel(true);
  TMainForm& lForm = Open();
  ASSERT_TRUE(lForm.IsPresenterVisible(PresenterIDScansList));
  std::thread lWorker([this] {
    fSettings->SetShowDrivesPanel(false);
    fSettings->Changed(ualConfigChanged);
  });
  lWorker.join();
  // Nothing changed on the worker; the queued change applies on the main thread.
  EXPECT_TRUE(lForm.IsPresenterVisible(PresenterIDScansList));
  EXPECT_TRUE(QTest::qWaitFor([&lForm] { return !lForm.IsPresenterVisible(PresenterIDScansList); }, cGuardMs));
  EXPECT_FALSE(lForm.DriveList()->isEnabled());
}

// Both collections carry one item per file-age interval; when the intervals shrink the
// items past them are hidden, not removed.
TEST_F(MainForm, TheAgeOfFilesCollectionsFollowTheIntervals)
{
  TMainForm& lForm = Open();
  const auto lItems = [&lForm](const char* pCollection) {
    QList<QAction*> lList = lForm.Action(S(pCollection))->menu()->actions();
    return lList;
  };
  const auto lVisible = [](const QList<QAction*>& pItems) {
    QStringList lCaptions;
    for (const QAction* lItem : pItems)
      if (lItem->isVisible())
        lCaptions.append(lItem->text());
    return lCaptions;
  };
  const auto lApply = [this](const char* pIntervals) {
    fSettings->FileAges()->SetAsString(S(pIntervals));
    fSettings->Changed(ualConfigChanged);
    QTest::qWait(0);
  };
  lApply("1;7;30;180;365");
  const int lMany = fSettings->FileAges()->GetCount();
  QStringList lLabels;
  for (int i = 0; i < lMany; ++i)
    lLabels.append(fSettings->FileAges()->GetLabel(i));
  for (const char* lCollection :
       {"AddAgeOfFilesToDetailsRibbonCollectionAction", "SearchForFilesOfAgeRibbonCollectionAction"}) {
    EXPECT_EQ(lItems(lCollection).size(), lMany) << lCollection;
    EXPECT_EQ(lVisible(lItems(lCollection)), lLabels) << lCollection;
  }
  lApply("1;7;30");
  const int lFew = fSettings->FileAges()->GetCount();
  ASSERT_LT(lFew, lMany);
  for (const char* lCollection :
       {"AddAgeOfFilesToDetailsRibbonCollectionAction", "SearchForFilesOfAgeRibbonCollectionAction"}) {
    EXPECT_EQ(lItems(lCollection).size(), lMany) << lCollection;
    EXPECT_EQ(lVisible(lItems(lCollection)).size(), lFew) << lCollection;
    for (int i = 0; i < lFew; ++i)
      EXPECT_EQ(lItems(lCollection).at(i)->data().toInt(), i);
  }
}

// The command line runs while the window is made, before it is shown, with every presenter
// in place; the owner filter hides the owners' page in restricted mode only.
TEST_F(MainForm, TheCommandLineRunsBeforeTheWindowIsShown)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  struct TCase
  {
    QStringList Arguments;
    bool Restricted;
    int Roots;
    bool UsersTab;
    bool GroupUsers;
  };
  const TCase cCases[] = {
      {{S("/SCAN"), lFolder.path()}, false, 1, true, false},
      {{S("/USERFILTER"), S("root")}, false, 0, true, true},
      {{S("/USERFILTER"), S("ro*")}, true, 0, false, true},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(qPrintable(lCase.Arguments.join(u' ')));
    SetCommandLine(QStringList{S("korvalin")} + lCase.Arguments);
    fSettings->SetRestrictedMode(lCase.Restricted);
    fSettings->SetGroupUsers(false);
    TMainForm& lForm = Open(false);
    EXPECT_FALSE(lForm.isVisible());
    EXPECT_EQ(lForm.Roots()->GetCount(), lCase.Roots);
    EXPECT_EQ(lForm.Core()->ScanPathsGivenOnStartup(), lCase.Roots > 0);
    EXPECT_EQ(lForm.PresenterManager()->GetPresenterIDs().size(), 19);
    EXPECT_EQ(!lForm.TabButton(TMainForm::ciUsers)->isHidden(), lCase.UsersTab);
    EXPECT_EQ(fSettings->GroupUsers(), lCase.GroupUsers);
    fForm.reset();
    TCommandLineHandler::Reset();
    fSettings->SetExpression(nullptr);
  }
  SetCommandLine({S("korvalin")});
}

TEST_F(MainForm, TheTreesEmptyTextPointsToTheDrivesWhenTheyAreShown)
{
  struct TCase
  {
    bool DrivesPanel;
    bool MentionsDrive;
  };
  const TCase cCases[] = {{true, true}, {false, false}};
  for (const TCase& lCase : cCases) {
    fSettings->SetShowDrivesPanel(lCase.DrivesPanel);
    TMainForm& lForm = Open();
    const QString lText = lForm.DirectoryTree()->toolTip();
    EXPECT_TRUE(lText.startsWith(S("To start a scan choose a path from the folder dropdown box above")))
        << qPrintable(lText);
    EXPECT_EQ(lText.contains(S("double click on a Drive below.")), lCase.MentionsDrive) << qPrintable(lText);
    // No options dialog to send a new user to.
    EXPECT_FALSE(lText.contains(S("Options"))) << qPrintable(lText);
    fForm.reset();
  }
}

TEST_F(MainForm, TheCommandsNameTheLinuxProgramsAndCtrlQExits)
{
  TMainForm& lForm = Open();
  // The Windows programs and places the Linux build replaces, in any letter case ("UNC" as
  // a word of capitals: "uncompressed" is no network path).
  const std::pair<const char*, Qt::CaseSensitivity> cWindowsWords[] = {
      {"File Explorer", Qt::CaseInsensitive},   {"command prompt", Qt::CaseInsensitive},
      {"recycle bin", Qt::CaseInsensitive},     {"Cluster", Qt::CaseInsensitive},
      {"Windows account", Qt::CaseInsensitive}, {"UNC", Qt::CaseSensitive},
      {"Microsoft Excel", Qt::CaseInsensitive}, {"Control Panel", Qt::CaseInsensitive}};
  const QList<QAction*> lActions = lForm.findChildren<QAction*>();
  ASSERT_GT(lActions.size(), 100);
  for (const QAction* lAction : lActions) {
    SCOPED_TRACE(lAction->objectName().toStdString());
    const auto* lCustom = qobject_cast<const TQivCustomAction*>(lAction);
    const QStringList lTexts{lAction->text(),      lAction->iconText(),  lAction->toolTip(),
                             lAction->statusTip(), lAction->whatsThis(), lCustom ? lCustom->Category() : QString()};
    for (QString lText : lTexts) {
      lText.remove(QLatin1Char('&')); // the mnemonic's mark
      for (const auto& [lWord, lCase] : cWindowsWords)
        EXPECT_FALSE(lText.contains(QString::fromLatin1(lWord), lCase)) << lWord << " in " << qPrintable(lText);
    }
  }
  for (const auto& [lName, lText] : {std::pair{"OpenDriveInExplorerAction", "&Open in File Manager"},
                                     std::pair{"CmdExplorerOpen", "&Open in File Manager"},
                                     std::pair{"DetailsListCommandPromptAction", "Open &Terminal"},
                                     std::pair{"EmptyRecycleBinAction", "&Empty Trash"},
                                     std::pair{"AddUncPathAction", "Add folder or &network path..."},
                                     std::pair{"ExportDriveListToExcelAction", "&Excel workbook"}}) {
    const TQivCustomAction* lAction = lForm.Action(QString::fromLatin1(lName));
    ASSERT_NE(lAction, nullptr) << lName;
    EXPECT_EQ(lAction->text(), QString::fromLatin1(lText)) << lName;
  }

  // Ctrl+Q quits, as in every KDE and GNOME program; Alt+F4 stays.
  EXPECT_EQ(lForm.Action(S("ExitAction"))->shortcuts(),
            (QList<QKeySequence>{QKeySequence(Qt::ALT | Qt::Key_F4), QKeySequence(Qt::CTRL | Qt::Key_Q)}));
  lForm.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&lForm));
  QTest::keySequence(&lForm, QKeySequence(Qt::CTRL | Qt::Key_Q));
  EXPECT_TRUE(QTest::qWaitFor([&lForm] { return !lForm.isVisible(); }, cGuardMs));
  EXPECT_EQ(lForm.PresenterManager(), nullptr);
}

// The View menu's decimal places say what they are: in a menu they stand without their
// group's name.
TEST_F(MainForm, TheDecimalPlacesItemsOfTheViewMenuAreLabelled)
{
  TMainForm& lForm = Open();
  const QMenu* lView = lForm.menuBar()->findChild<QMenu*>(S("ViewTab"), Qt::FindDirectChildrenOnly);
  ASSERT_NE(lView, nullptr);
  int lDecimalItems = 0;
  for (const QAction* lAction : lView->actions())
    if (lAction->objectName().startsWith(S("Decimals"))) {
      ++lDecimalItems;
      QString lText = lAction->text();
      lText.remove(QLatin1Char('&'));
      EXPECT_TRUE(lText.contains(S("decimal"), Qt::CaseInsensitive))
          << qPrintable(lAction->objectName()) << ": " << qPrintable(lText);
    }
  EXPECT_EQ(lDecimalItems, 4);
}

// The F6 search lists every command once, those of the menu bar under the menu's name.
TEST_F(MainForm, TheCommandSearchListsEachCommandOnceUnderANamedGroup)
{
  TMainForm& lForm = Open();
  TTitleSearchBox* lBox = MainTitleSearchBox(&lForm);
  ASSERT_NE(lBox, nullptr);
  lBox->Initialize();
  const TActionSearcherItems lItems = lBox->ActionSearcher()->GetMatchingItems(QString());
  ASSERT_GT(lItems.size(), 50);
  QSet<const QAction*> lSeen;
  int lTreemaps = 0;
  for (const Ref<IActionSearcherItem>& lItem : lItems) {
    const auto* lActionItem = dynamic_cast<const TActionItem*>(lItem.get());
    if (!lActionItem)
      continue;
    const QAction* lAction = lActionItem->Action();
    SCOPED_TRACE(lAction->objectName().toStdString());
    EXPECT_FALSE(lSeen.contains(lAction)) << qPrintable(lItem->GetCaption()) << " twice";
    lSeen.insert(lAction);
    // A command of the menu bar is found under a group name.
    bool lInMenuBar = false;
    for (const QObject* lOwner : lAction->associatedObjects())
      if (const auto* lMenu = qobject_cast<const QMenu*>(lOwner))
        lInMenuBar = lInMenuBar || lForm.menuBar()->actions().contains(lMenu->menuAction());
    if (lInMenuBar) {
      EXPECT_FALSE(lItem->GetCategory().isEmpty()) << qPrintable(lItem->GetCaption());
    }
    if (lItem->GetCaption() == S("Treemap Chart")) {
      ++lTreemaps;
      EXPECT_EQ(lItem->GetCategory(), S("Chart"));
    }
  }
  EXPECT_EQ(lTreemaps, 1);
}

TEST_F(MainForm, ViewSwitches)
{
  TMainForm& lForm = Open();
  // The value of the tree: the sort follows it unless the tree is sorted by name.
  fSettings->SetSortBy(Own(vt_Name));
  lForm.Action(S("ActionShowPercent"))->Execute();
  EXPECT_EQ(fSettings->ViewType(), vt_Percent);
  EXPECT_EQ(fSettings->SortBy(), Own(vt_Name));
  fSettings->SetSortBy(Own(vt_Size));
  lForm.Action(S("ActionShowFileCount"))->Execute();
  EXPECT_EQ(fSettings->ViewType(), vt_Files);
  EXPECT_EQ(fSettings->SortBy(), fSettings->ViewMode());
  lForm.UpdateActions();
  EXPECT_TRUE(lForm.Action(S("ActionShowFileCount"))->isChecked());
  EXPECT_FALSE(lForm.Action(S("ActionShowSize"))->isChecked());

  // Without a compared scan "show size changes" changes nothing.
  const TVisibleChangesAfterCompare lBefore = fSettings->CompareAdjustView();
  lForm.Action(S("ShowSizeChangesAction"))->Execute();
  EXPECT_TRUE(fSettings->CompareAdjustView() == lBefore);
  EXPECT_FALSE(lForm.ShowSizeChanges());

  // Every page switch clears the chart highlight.
  for (const char* lPage : {"ShowTopFilesAction", "ShowDetailsAction", "ShowChartAction"}) {
    fSettings->SetChartColorizeColor(0x00FF00);
    lForm.Action(S(lPage))->Execute();
    EXPECT_EQ(fSettings->ChartColorizeColor(), clNone) << lPage;
  }

  // The overview bar hidden and shown again gives the folder combo a fifth of the window;
  // shown twice in a row it keeps its width.
  lForm.resize(1000, 600);
  QTest::qWait(0);
  TQivCustomAction* lOverview = lForm.Action(S("OverviewToolbarVisibility"));
  lOverview->setChecked(false);
  lOverview->Execute();
  EXPECT_TRUE(lForm.OverViewPanel()->isHidden());
  lOverview->setChecked(true);
  lOverview->Execute();
  auto* lSplitter = lForm.findChild<QSplitter*>(S("NavigationPanelSplitter"));
  ASSERT_NE(lSplitter, nullptr);
  const int lFifth = lSplitter->sizes().value(0);
  EXPECT_NEAR(lFifth, lForm.width() / 5, 8);
  lSplitter->setSizes({lForm.width() / 2, lForm.width() / 2});
  const int lMoved = lSplitter->sizes().value(0);
  lOverview->Execute();
  EXPECT_EQ(lSplitter->sizes().value(0), lMoved);
}

// The end of a scan brings the views up to date when it is told, not at the timer's next
// step: with the timer stopped, a new scan of the shown root still fills the visible list.
TEST_F(MainForm, TheEndOfTheShownScanRefreshesTheViewsWithoutTheTimer)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lTree = lFolder.filePath(S("tree"));
  const TGeneratedTree lBuilt =
      BuildGeneratedTree(lTree, {S("--files"), S("30"), S("--dirs"), S("4"), S("--seed"), S("5"), S("--dense")});
  ASSERT_FIXTURE(lBuilt.Outcome());
  TMainForm& lForm = Open();
  lForm.Action(S("ShowTopFilesAction"))->Execute();
  auto* lTopFiles = lForm.findChild<QAbstractItemView*>(S("TopFilesList"));
  ASSERT_NE(lTopFiles, nullptr);
  QSignalSpy lShown(&lForm, &TMainForm::ScanEndShown);
  lForm.ScanPath(lTree);
  ASSERT_TRUE(QTest::qWaitFor([&] { return lShown.size() == 1 && lForm.CurrentRoot(); }, cGuardMs));
  const Ref<IHierarchicalRoot> lRoot = lForm.CurrentRoot();
  ASSERT_TRUE(QTest::qWaitFor([lTopFiles] { return lTopFiles->model()->rowCount() > 0; }, cGuardMs));

  auto* lTimer = lForm.findChild<QTimer*>(S("Timer"));
  ASSERT_NE(lTimer, nullptr);
  lTimer->stop();
  // A file more, larger than any (real bytes: the top files are those that take the most
  // room), and the scan again: the list shows it once the scan has ended.
  QFile lNew(lTree + S("/zz-the-largest.bin"));
  ASSERT_TRUE(lNew.open(QIODevice::WriteOnly));
  ASSERT_EQ(lNew.write(QByteArray(8 << 20, 'x')), 8 << 20);
  lNew.close();
  lRoot->Scan();
  ASSERT_TRUE(QTest::qWaitFor([&] { return lShown.size() == 2; }, cGuardMs)) << lShown.size();
  EXPECT_FALSE(lTimer->isActive());
  EXPECT_EQ(lForm.CurrentRoot(), lRoot);
  EXPECT_EQ(lRoot->GetState() & rsScanning, TRootStates(0));
  const QModelIndex lFirst = lTopFiles->model()->index(0, 0);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return lTopFiles->model()->data(lTopFiles->model()->index(0, 0)).toString() == S("zz-the-largest.bin"); },
      cGuardMs))
      << qPrintable(lTopFiles->model()->data(lFirst).toString());
  // One refresh per scan's end: the timer's step afterwards finds it done.
  lForm.TimerTimer();
  EXPECT_EQ(lShown.size(), 2);
}

// The window's own keys reach it, and its actions follow what it shows without being
// asked: the timer's step and a menu about to open bring their states up to date.
TEST_F(MainForm, TheWindowsKeysAndTheStatesOfItsActionsFollowIt)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lTree = lFolder.filePath(S("tree"));
  const TGeneratedTree lBuilt =
      BuildGeneratedTree(lTree, {S("--files"), S("10"), S("--dirs"), S("2"), S("--seed"), S("2")});
  ASSERT_FIXTURE(lBuilt.Outcome());
  TMainForm& lForm = Open();
  lForm.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&lForm));
  lForm.DirectoryTree()->setFocus();
  QTest::keyClick(lForm.DirectoryTree(), Qt::Key_F4);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return QApplication::focusWidget() && lForm.FolderCombo()->isAncestorOf(QApplication::focusWidget()); },
      cGuardMs));

  TQivCustomAction* lSizeChanges = lForm.Action(S("ShowSizeChangesAction"));
  ASSERT_NE(lSizeChanges, nullptr);
  lForm.UpdateActions();
  ASSERT_FALSE(lSizeChanges->isEnabled());
  lForm.ScanPath(lTree);
  EXPECT_TRUE(QTest::qWaitFor([&] { return lForm.CurrentRoot() && lSizeChanges->isEnabled(); }, cGuardMs));
  // Without a scan (removed behind the window's back) a menu about to open shows it.
  lForm.findChild<QTimer*>(S("Timer"))->stop();
  lForm.Roots()->RemoveRoot(lForm.CurrentRoot());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !lForm.CurrentRoot(); }, cGuardMs));
  ASSERT_TRUE(lSizeChanges->isEnabled());
  QMenu* lMenu = lForm.menuBar()->findChildren<QMenu*>().value(0);
  ASSERT_NE(lMenu, nullptr);
  QMetaObject::invokeMethod(lMenu, "aboutToShow");
  EXPECT_FALSE(lSizeChanges->isEnabled());
}

// The first window covers about four fifths of its screen's work area, centred; where the
// user left it at its close is where the next window opens.
TEST_F(MainForm, TheFirstWindowTakesMostOfTheScreenAndTheNextOneWhereTheLastWasLeft)
{
  Open();
  const QScreen* lScreen = fForm->screen();
  ASSERT_NE(lScreen, nullptr);
  const QRect lArea = lScreen->availableGeometry();
  const QRect lFirst = fForm->geometry();
  EXPECT_NEAR(lFirst.width(), lArea.width() * TMainForm::cScreenShare, 1) << lArea.width();
  EXPECT_NEAR(lFirst.height(), lArea.height() * TMainForm::cScreenShare, 1) << lArea.height();
  EXPECT_LE(std::abs(lFirst.center().x() - lArea.center().x()), 1);
  EXPECT_LE(std::abs(lFirst.center().y() - lArea.center().y()), 1);

  // Moved and made smaller by the user, then closed.
  const QRect lLeft(lArea.left() + 10, lArea.top() + 20, std::max(fForm->minimumWidth(), lArea.width() * 7 / 10),
                    std::max(fForm->minimumHeight(), lArea.height() * 7 / 10));
  fForm->setGeometry(lLeft);
  ASSERT_EQ(fForm->geometry(), lLeft);
  fForm->Dispose();
  fForm.reset();

  Open();
  EXPECT_EQ(fForm->geometry(), lLeft);
}

// The program itself on an X server of its own: without switches it opens the window, and
// SIGTERM ends it with exit code 0.
TEST_F(MainForm, TheProgramOpensTheWindowAndSigtermEndsItWithZero)
{
  QTemporaryDir lHome;
  ASSERT_TRUE(lHome.isValid());
  // timeout --foreground passes the signal on to the program once; without it, it sends the
  // signal a second time to its process group, and a second SIGTERM ends the program at once.
  const QString lScript = S("timeout --foreground 60 \"$0\" & lProgram=$!; "
                            "timeout 30 xdotool search --sync --onlyvisible --name '^Korvalin' >/dev/null || exit 90; "
                            "kill -TERM $lProgram; wait $lProgram");
  TProgramOptions lOptions;
  for (const char* lName : {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    lOptions.Environment.emplace_back(QByteArray(lName), std::nullopt);
  for (const auto& [lName, lFolder] : {std::pair{"HOME", "home"}, std::pair{"XDG_CONFIG_HOME", "config"},
                                       std::pair{"XDG_DATA_HOME", "data"}, std::pair{"XDG_CACHE_HOME", "cache"}})
    lOptions.Environment.emplace_back(QByteArray(lName), QFile::encodeName(lHome.filePath(S(lFolder))));
  lOptions.Environment.emplace_back(QByteArray("QT_QPA_PLATFORM"), QByteArray("xcb"));
  // Under AddressSanitizer: the X keyboard library hands strndup names that end at their
  // length, not at a NUL, which strict string checks report although strndup reads no further.
  if (const QByteArray lSanitizer = qgetenv("ASAN_OPTIONS"); !lSanitizer.isEmpty())
    lOptions.Environment.emplace_back(QByteArray("ASAN_OPTIONS"), lSanitizer + " strict_string_checks=0");
  const TProgramRun lRun = RunProgram(ProjectPath(QStringLiteral("scripts/run-on-xvfb")),
                                      {S("bash"), S("-c"), lScript, KorvalinExecutable()}, lOptions);
  ASSERT_TRUE(lRun.Started);
  if (lRun.ExitCode == 127)
    GTEST_SKIP() << "no X server here: " << lRun.Errors.constData();
  EXPECT_NE(lRun.ExitCode, 90) << "the window did not open";
  EXPECT_EQ(lRun.ExitCode, 0) << lRun.Errors.constData();
}

// A CSV report's rows: the fields of each record, quoted fields with their doubled quotes
// and line breaks taken back.
QList<QStringList> ParseCsv(const QString& pText)
{
  QList<QStringList> lRows;
  QStringList lRow;
  QString lField;
  bool lQuoted = false;
  for (qsizetype i = 0; i < pText.size(); ++i) {
    const QChar c = pText[i];
    if (lQuoted) {
      if (c == u'"' && i + 1 < pText.size() && pText[i + 1] == u'"') {
        lField += u'"';
        ++i;
      } else if (c == u'"') {
        lQuoted = false;
      } else {
        lField += c;
      }
    } else if (c == u'"') {
      lQuoted = true;
    } else if (c == u',') {
      lRow.append(lField);
      lField.clear();
    } else if (c == u'\n' || c == u'\r') {
      if (c == u'\r' && i + 1 < pText.size() && pText[i + 1] == u'\n')
        ++i;
      lRow.append(lField);
      lField.clear();
      lRows.append(lRow);
      lRow.clear();
    } else {
      lField += c;
    }
  }
  if (!lField.isEmpty() || !lRow.isEmpty()) {
    lRow.append(lField);
    lRows.append(lRow);
  }
  return lRows;
}

// The tree model as the tester reads it: every change passes through, fetching stays with
// the window's tree control. (The tester fetches below each inserted row from inside its
// own insert handler, before it has taken note of that insert; a model that fills a folder
// at once when fetched would look like an insert inside an insert.)
class TFetchLeftToTheView : public QIdentityProxyModel
{
public:
  using QIdentityProxyModel::QIdentityProxyModel;
  bool canFetchMore(const QModelIndex&) const override { return false; }
  void fetchMore(const QModelIndex&) override {}
};

struct TFigures
{
  qint64 Size = -1, Allocated = -1, Files = -1, Folders = -1;
  bool operator==(const TFigures&) const = default;
};

void PrintTo(const TFigures& pFigures, std::ostream* pStream)
{
  *pStream << "{size " << pFigures.Size << ", allocated " << pFigures.Allocated << ", files " << pFigures.Files
           << ", folders " << pFigures.Folders << "}";
}

// Records the task dialogs and answers each with its last command button.
class TCancellingDialogHost : public ExportHelperTest::TRecordingDialogHost
{
public:
  int ShowTaskDialog(const TTaskDialogProperties& pProperties) override
  {
    ExportHelperTest::TRecordingDialogHost::ShowTaskDialog(pProperties);
    return pProperties.CommandButtons.isEmpty() ? pProperties.DefaultButton : pProperties.CommandButtons.constLast().Id;
  }
};

TEST_F(MainForm, AScanTypedIntoTheFolderComboShowsInTheTreeWithTheReportsFigures)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lTree = lFolder.filePath(S("tree"));
  // The awkward tree holds folders without write permission: removed through descriptors.
  const std::unique_ptr<void, std::function<void(void*)>> lRemove(
      &lFolder, [lTree](void*) { RemoveTreeAt(QFile::encodeName(lTree)); });
  const TGeneratedTree lBuilt =
      BuildGeneratedTree(lTree, {S("--files"), S("120"), S("--dirs"), S("14"), S("--seed"), S("11"), S("--hostile")});
  ASSERT_FIXTURE(lBuilt.Outcome());

  // The report of the same folder from the command line, without a window.
  const QString lCsv = lFolder.filePath(S("report.csv"));
  TProgramOptions lOptions;
  for (const char* lName : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    lOptions.Environment.emplace_back(QByteArray(lName), std::nullopt);
  lOptions.Environment.emplace_back(QByteArray("HOME"), QFile::encodeName(lFolder.filePath(S("home"))));
  lOptions.Environment.emplace_back(QByteArray("XDG_CONFIG_HOME"), QFile::encodeName(lFolder.filePath(S("config"))));
  const TProgramRun lRun =
      RunProgram(KorvalinExecutable(), {S("/SCAN"), lTree, S("/NOUNITS"), S("/CSV"), lCsv, S("/NOGUI")}, lOptions);
  ASSERT_TRUE(lRun.Succeeded()) << lRun.Errors.constData();
  QFile lReport(lCsv);
  ASSERT_TRUE(lReport.open(QIODevice::ReadOnly));
  std::map<QString, TFigures> lExpected;
  int lHeader = -1;
  const QList<QStringList> lRows = ParseCsv(QString::fromUtf8(lReport.readAll()));
  for (int i = 0; i < lRows.size(); ++i) {
    const QStringList& lRow = lRows[i];
    if (lHeader < 0) {
      if (lRow.value(0) == S("Path") && lRow.value(1) == S("Size"))
        lHeader = i;
      continue;
    }
    // Folders end with the separator; the files of a folder ("*.*") are no folder.
    if (lRow.size() < 5 || !lRow[0].endsWith(u'/'))
      continue;
    lExpected[lRow[0]] = {lRow[1].toLongLong(), lRow[2].toLongLong(), lRow[3].toLongLong(), lRow[4].toLongLong()};
  }
  ASSERT_GE(lExpected.size(), 2u);

  TMainForm& lForm = Open();
  auto* lModel = qobject_cast<TDirectoryTreeModel*>(lForm.DirectoryTree()->model());
  ASSERT_NE(lModel, nullptr);
  // The model keeps its contract while the scan changes it.
  auto lProxy = std::make_unique<TFetchLeftToTheView>();
  lProxy->setSourceModel(lModel);
  auto lTester =
      std::make_unique<QAbstractItemModelTester>(lProxy.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  // The top files are on screen while the scan runs.
  lForm.Action(S("ShowTopFilesAction"))->Execute();
  auto* lTopFiles = lForm.findChild<QAbstractItemView*>(S("TopFilesList"));
  ASSERT_NE(lTopFiles, nullptr);
  QLineEdit* lEdit = lForm.FolderCombo()->lineEdit();
  ASSERT_NE(lEdit, nullptr);
  lEdit->clear();
  QTest::keyClicks(lForm.FolderCombo(), lTree);
  QTest::keyClick(lForm.FolderCombo(), Qt::Key_Return);
  ASSERT_EQ(lForm.Roots()->GetCount(), 1);
  const Ref<IEnumerator<Ref<IHierarchicalRoot>>> lRoots = lForm.Roots()->GetEnumerator();
  ASSERT_TRUE(lRoots->MoveNext());
  const Ref<IHierarchicalRoot> lRoot = lRoots->GetCurrent();
  ASSERT_TRUE(lRoot);
  // Done when the scan has ended and the tree shows its top folder.
  const auto lTopShown = [&] {
    const Ref<IHierarchicalElement> lTop = lRoot->GetRootFolder();
    return (lRoot->GetState() & (rsScanning | rsScanFinished)) == rsScanFinished && lTop &&
           lModel->IndexOf(lTop).isValid() && lForm.CurrentNode();
  };
  ASSERT_TRUE(QTest::qWaitFor(lTopShown, cGuardMs));
  // The end of the scan fills the visible list (refreshes wait while the shown scan runs).
  EXPECT_TRUE(QTest::qWaitFor([lTopFiles] { return lTopFiles->model()->rowCount() > 0; }, cGuardMs));

  // Every folder of the tree, expanded so that it shows its children too.
  std::map<QString, TFigures> lShown;
  std::function<void(const QModelIndex&)> lWalk = [&](const QModelIndex& pParent) {
    for (int lRow = 0; lRow < lModel->rowCount(pParent); ++lRow) {
      const QModelIndex lIndex = lModel->index(lRow, 0, pParent);
      const Ref<IHierarchicalElement> lElement = lModel->ElementOf(lIndex);
      if (!lElement || lElement->GetHierarchicalObjectType() != htFolder)
        continue;
      // The report names a folder by its display path.
      QString lPath = lElement->GetFormattedString(Own(vt_DisplayPath));
      if (!lPath.endsWith(u'/'))
        lPath += u'/';
      lShown[lPath] = {lElement->GetSize(), lElement->GetPlainValue(Own(vt_Allocated)),
                       lElement->GetPlainValue(Own(vt_Files)), lElement->GetPlainValue(Own(vt_Folders))};
      lForm.DirectoryTree()->expand(lIndex);
      if (lModel->canFetchMore(lIndex))
        lModel->fetchMore(lIndex);
      lWalk(lIndex);
    }
  };
  // The tree shows the folders once it has heard of the scan's end (queued): walked again
  // until every folder of the report is there.
  const auto lAllShown = [&] {
    lShown.clear();
    lWalk(QModelIndex());
    return std::all_of(lExpected.begin(), lExpected.end(),
                       [&](const auto& pExpected) { return lShown.count(pExpected.first) != 0; });
  };
  EXPECT_TRUE(QTest::qWaitFor(lAllShown, cGuardMs));
  for (const auto& [lPath, lFigures] : lExpected) {
    ASSERT_NE(lShown.find(lPath), lShown.end()) << qPrintable(lPath);
    EXPECT_EQ(lShown[lPath], lFigures) << qPrintable(lPath);
  }
  // "Show size changes" on a scan never compared asks to compare instead of switching (the
  // question answered with its last button, Cancel).
  const Ref<TCancellingDialogHost> lDialogs = Make<TCancellingDialogHost>();
  TDialog::SetHost(lDialogs);
  const TVisibleChangesAfterCompare lBefore = fSettings->CompareAdjustView();
  lForm.UpdateActions();
  ASSERT_TRUE(lForm.Action(S("ShowSizeChangesAction"))->isEnabled());
  lForm.Action(S("ShowSizeChangesAction"))->Execute();
  TDialog::SetHost(fHost);
  ASSERT_EQ(lDialogs->TaskDialogs().size(), 1);
  const TTaskDialogProperties lAsked = lDialogs->TaskDialogs().constFirst();
  EXPECT_EQ(lAsked.Title, S("Compare scan data now?"));
  ASSERT_EQ(lAsked.CommandButtons.size(), 3);
  EXPECT_EQ(lAsked.CommandButtons[0].Id, 100);
  EXPECT_EQ(lAsked.CommandButtons[2].Caption, S("Cancel"));
  EXPECT_TRUE(fSettings->CompareAdjustView() == lBefore);

  // The window shows the scan: its root is the current one, and the title names it (the
  // title follows the tree's selection, which the tree reports queued, and the window's timer).
  EXPECT_EQ(lForm.CurrentRoot(), lRoot);
  EXPECT_TRUE(QTest::qWaitFor([&] { return lForm.windowTitle().startsWith(lRoot->GetPath()); }, cGuardMs))
      << qPrintable(lForm.windowTitle());
  // The tester and its proxy go before the window: closing the scans delivers the events
  // still queued for the model, which they would otherwise receive with the model half gone.
  lTester.reset();
  lProxy.reset();
  fForm.reset();
}

} // namespace
