// The scan control and navigation actions of the main window over real scans: what they
// offer without a scan, pause and resume, stop and removal on the pool, watching for
// changes, grouped scans, the scheduler dialog for the scan and for the list of tasks, going
// up (inside a scan, and from its top folder to a scan of the parent folder), back and forward, the trash question, and
// the running scan: current at once, in the Home menu and first on the tool bar, and its progress strip.
#include "core/base/Qiv.GraphicsUtils.ColorHelper.h"
#include "gui/foundation/Qiv.UI.Appearance.h"
#include "gui/foundation/Qiv.UI.Statusbar.h"
#include "gui/mainwindow/Korvalin.UI.Main.ScanProgress.h"
#include "gui/scheduler/Qiv.UI.SchedulerForm.h"
#include "gui/shell/Qiv.Shell.Controls.DriveList.h"
#include "model/Qiv.ScanRoots.Interfaces.h"
#include "platform/Platform.Trash.h"
#include "presenters/lists/Qiv.Presenter.Details.h"
#include "reports/drawn/Qiv.GraphicsUtils.Drawing.h"
#include "scanning/Qiv.Roots.List.h"
#include "tests/gui/mainwindow/HeldScanTestSupport.h"
#include "tests/gui/mainwindow/MainFormWindowTestSupport.h"
#include "tests/support/TestSupport.h"
#include "windows/main/Korvalin.UI.Main.Core.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

namespace {

using ScanControlActions = MainFormActionsTest;

TEST_F(ScanControlActions, WithoutAScanOnlyWatchingIsOfferedAndShowsTheDefaultForNewScans)
{
  Open();
  for (const char* lName : {"StopScanAction", "PauseResumeScanAction", "StopOrResumeAction", "UpdateAction",
                            "RemoveFromKorvalinAction", "MergeInVirtualRootAction", "ParentFolderAction",
                            "NavigateBackAction", "NavigateForwardAction", "RenameAction"})
    EXPECT_FALSE(Updated(lName)->isEnabled()) << lName;
  for (const bool lDefault : {true, false}) {
    fSettings->SetDefaultValueAutomaticUpdates(lDefault);
    TQivCustomAction* lWatch = Updated("AutomaticUpdatesAction");
    EXPECT_TRUE(lWatch->isEnabled());
    EXPECT_EQ(lWatch->isChecked(), lDefault);
  }
}

// Scheduling this scan opens the scheduler dialog on its Options page with the scanned path;
// managing the tasks opens it on the list without paths. Both are offered without a scan.
TEST_F(ScanControlActions, SchedulingOpensTheSchedulerDialog)
{
  TMainForm& lForm = Open();
  for (const char* lName : {"SchedulerAction", "EditScheduledTasksAction"})
    EXPECT_TRUE(Updated(lName)->isEnabled()) << lName;
  const Ref<IHierarchicalRoot> lRoot = ScanAndShow(MakeTree(QStringLiteral("scan"), {QStringLiteral("a")}));
  ASSERT_TRUE(lRoot);
  struct TCase
  {
    const char* Action;
    int Page;
    QString Paths;
  };
  const TCase cCases[] = {{"SchedulerAction", siOptions, QuoteScheduledValue(lRoot->GetPath())},
                          {"EditScheduledTasksAction", siListOfTasks, QString()}};
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Action);
    bool lShown = false;
    int lPage = -1;
    QString lPaths;
    // Runs inside the dialog's own event loop: looks at it and closes it.
    QTimer::singleShot(0, &lForm, [&] {
      auto* lDialog = lForm.findChild<TSchedulerForm*>();
      if (!lDialog || !lDialog->isVisible())
        return;
      lShown = true;
      lPage = lDialog->SelectedItemIndex();
      lPaths = lDialog->Core().Controls().ScanPaths;
      lDialog->CancelButton()->click();
    });
    Updated(lCase.Action)->Execute();
    EXPECT_TRUE(lShown);
    EXPECT_EQ(lPage, lCase.Page);
    EXPECT_EQ(lPaths, lCase.Paths);
    EXPECT_FALSE(lForm.findChild<TSchedulerForm*>());
  }
}

// A running scan (its state says so) paused and resumed through both actions: the captions
// and images follow the pause; the one-button action stops again once resumed.
TEST_F(ScanControlActions, PauseAndResumeFollowTheScansPause)
{
  Open();
  const Ref<IHierarchicalRoot> lRoot = ScanAndShow(MakeTree(QStringLiteral("scan"), {QStringLiteral("a")}));
  ASSERT_TRUE(lRoot);
  const Ref<IPausable> lPausable = Supports<IPausable>(lRoot);
  ASSERT_TRUE(lPausable);
  const TRootStates lFinished = lRoot->GetState();
  lRoot->SetState(lFinished | rsScanning);
  TQivCustomAction* lPause = Updated("PauseResumeScanAction");
  ASSERT_TRUE(lPause->isEnabled());
  EXPECT_TRUE(lPause->isVisible());
  EXPECT_EQ(lPause->text(), S("Pa&use"));
  EXPECT_EQ(lPause->property("ImageIndex").toInt(), 200);
  lPause->Execute();
  EXPECT_TRUE(lPausable->GetPaused());
  lPause->Update();
  EXPECT_EQ(lPause->text(), S("Res&ume"));
  EXPECT_EQ(lPause->property("ImageIndex").toInt(), 205);
  EXPECT_EQ(lPause->toolTip(), S("Resume the currently selected scan."));

  TQivCustomAction* lStopOrResume = Updated("StopOrResumeAction");
  EXPECT_EQ(lStopOrResume->text(), S("Res&ume"));
  lStopOrResume->Execute();
  EXPECT_FALSE(lPausable->GetPaused());
  lStopOrResume->Update();
  const TQivCustomAction* lStop = Updated("StopScanAction");
  EXPECT_EQ(lStopOrResume->text(), lStop->text());
  EXPECT_EQ(lStopOrResume->toolTip(), lStop->toolTip());
  EXPECT_TRUE(lStop->isEnabled());
  // Running again, the one button stops the scan (on the pool).
  lStopOrResume->Execute();
  EXPECT_TRUE(QTest::qWaitFor([&] { return (lRoot->GetState() & rsTerminated) != 0; }, cGuardMs));

  // A scan that has ended offers neither.
  lRoot->SetState(lFinished);
  EXPECT_FALSE(Updated("PauseResumeScanAction")->isVisible());
  EXPECT_FALSE(Updated("StopOrResumeAction")->isEnabled());
  EXPECT_FALSE(Updated("StopScanAction")->isEnabled());
}

// Stop and removal run on the pool, each holding the root: removing a scan while its stop
// is queued does not fail, and both happen.
TEST_F(ScanControlActions, StopAndRemoveRunOnThePoolWithTheirOwnReference)
{
  Open();
  const Ref<IHierarchicalRoot> lRoot = ScanAndShow(MakeTree(QStringLiteral("scan"), {QStringLiteral("a")}));
  ASSERT_TRUE(lRoot);
  lRoot->SetState(lRoot->GetState() | rsScanning);
  ASSERT_TRUE(Updated("StopScanAction")->isEnabled());
  Action("StopScanAction")->Execute();
  ASSERT_TRUE(Updated("RemoveFromKorvalinAction")->isEnabled());
  Action("RemoveFromKorvalinAction")->Execute();
  EXPECT_TRUE(QTest::qWaitFor([&] { return fForm->Roots()->GetCount() == 0; }, cGuardMs));
  EXPECT_TRUE(QTest::qWaitFor([&] { return (lRoot->GetState() & rsTerminated) != 0; }, cGuardMs));
  EXPECT_NE(lRoot->GetState() & rsDisposed, 0u);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !fForm->CurrentNode(); }, cGuardMs));
  EXPECT_FALSE(Updated("RemoveFromKorvalinAction")->isEnabled());
}

// A new scan's top folder becomes the current node as soon as the scan starts, however much
// it has found by then, so its stop and pause are offered without a click in the tree; the
// stop ends the scan while a folder is still being listed.
TEST_F(ScanControlActions, ANewScanIsCurrentAtOnceAndCanBeStoppedAndPausedWithoutAClick)
{
  Open();
  const QString lPath = MakeTree(S("scan"), {S("a"), S("held")});
  WriteFile(lPath + S("/top.bin"), 10);
  THeldScan lHeld(lPath);
  const std::shared_ptr<THeldFolder> lFolder = lHeld.Hold(lPath + S("/held"));
  fForm->ScanPath(lPath);
  const Ref<IHierarchicalRoot> lRoot = fForm->Roots()->FindRootByPath(lPath);
  ASSERT_TRUE(lRoot);
  ASSERT_TRUE(QTest::qWaitFor([&] { return lFolder->Entered.IsOpen(); }, cGuardMs));
  // What the tree showed when the scan was added is replaced once it runs: the new top
  // folder is current then.
  ASSERT_TRUE(QTest::qWaitFor([&] { return lRoot->GetRootFolder() && fForm->CurrentNode() == lRoot->GetRootFolder(); },
                              cGuardMs));
  EXPECT_NE(lRoot->GetState() & rsScanning, 0u);
  EXPECT_TRUE(Updated("StopScanAction")->isEnabled());
  TQivCustomAction* lPause = Updated("PauseResumeScanAction");
  EXPECT_TRUE(lPause->isEnabled());
  EXPECT_TRUE(lPause->isVisible());
  EXPECT_TRUE(Updated("StopOrResumeAction")->isEnabled());
  // The Home menu names each of its commands once; the tool bar begins with the stop.
  fForm->UpdateActions();
  auto* lHome = fForm->menuBar()->findChild<QMenu*>(S("HomeTab"));
  ASSERT_NE(lHome, nullptr);
  QStringList lCommands;
  for (const QAction* lEntry : lHome->actions())
    if (!lEntry->isSeparator() && lEntry->isVisible())
      lCommands.append(lEntry->text());
  EXPECT_TRUE(lCommands.contains(S("S&top"))) << qPrintable(lCommands.join(u'|'));
  QStringList lOnce = lCommands;
  lOnce.removeDuplicates();
  EXPECT_EQ(lCommands, lOnce);
  auto* lBar = fForm->findChild<QToolBar*>(S("MAINToolBar"));
  ASSERT_NE(lBar, nullptr);
  ASSERT_FALSE(lBar->actions().isEmpty());
  EXPECT_EQ(lBar->actions().constFirst(), Action("StopOrResumeAction"));
  EXPECT_TRUE(lBar->actions().constFirst()->isVisible());

  Action("StopScanAction")->Execute();
  EXPECT_TRUE(QTest::qWaitFor([&] { return (lRoot->GetState() & rsTerminated) != 0; }, cGuardMs));
  lFolder->Released.Open();
  EXPECT_TRUE(QTest::qWaitFor([&] { return (lRoot->GetState() & rsScanning) == 0; }, cGuardMs));
  EXPECT_FALSE(Updated("StopScanAction")->isEnabled());
}

// While a scan runs the strip above the pages tells how far it has come, and its button
// stops it. The scan is held at the listing of held (the top's one folder) and then of
// held/inner (held's one folder): one folder a level, so each is walked by a job of its own.
TEST_F(ScanControlActions, TheStripAboveThePagesShowsARunningScansProgressAndStopsIt)
{
  Open();
  const QString lPath = MakeTree(S("scan"), {S("held"), S("held/inner")});
  WriteFile(lPath + S("/top.bin"), 100);
  THeldScan lHeld(lPath);
  const std::shared_ptr<THeldFolder> lFirst = lHeld.Hold(lPath + S("/held"));
  const std::shared_ptr<THeldFolder> lInner = lHeld.Hold(lPath + S("/held/inner"));
  TMainScanProgressPanel* lStrip = fForm->ScanProgressPanel();
  ASSERT_NE(lStrip, nullptr);
  EXPECT_TRUE(lStrip->isHidden());
  fForm->ScanPath(lPath);
  const Ref<IHierarchicalRoot> lRoot = fForm->Roots()->FindRootByPath(lPath);
  ASSERT_TRUE(lRoot);
  ASSERT_TRUE(QTest::qWaitFor([&] { return lFirst->Entered.IsOpen(); }, cGuardMs));
  ASSERT_TRUE(QTest::qWaitFor([&] { return lStrip->isVisible(); }, cGuardMs));
  // The top folder listed: held and top.bin.
  const auto lShows = [lStrip](const char* pFolders, const char* pFiles) {
    const QStringList lTexts = lStrip->Texts();
    return lTexts.at(0) == S(pFolders) && lTexts.at(1) == S(pFiles);
  };
  EXPECT_TRUE(QTest::qWaitFor([&] { return lShows("Folders: 1", "Files: 1"); }, cGuardMs))
      << qPrintable(lStrip->Texts().join(u'|'));
  const QStringList lFirstTexts = lStrip->Texts();
  EXPECT_EQ(lFirstTexts.at(2), S("Size: 100 Bytes"));
  EXPECT_TRUE(lFirstTexts.at(3).startsWith(S("Elapsed time: 0:0"))) << qPrintable(lFirstTexts.at(3));
  EXPECT_EQ(lStrip->StopButton()->defaultAction(), Action("StopOrResumeAction"));

  // held listed while inner waits: inner and held's file join.
  lFirst->Released.Open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return lInner->Entered.IsOpen(); }, cGuardMs));
  EXPECT_TRUE(QTest::qWaitFor([&] { return lShows("Folders: 2", "Files: 2"); }, cGuardMs))
      << qPrintable(lStrip->Texts().join(u'|'));
  EXPECT_EQ(lStrip->Texts().at(2), S("Size: 200 Bytes"));
  EXPECT_NE(lRoot->GetState() & rsScanning, 0u);

  Updated("StopOrResumeAction");
  ASSERT_TRUE(lStrip->StopButton()->isEnabled());
  lStrip->StopButton()->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return (lRoot->GetState() & rsTerminated) != 0; }, cGuardMs));
  lInner->Released.Open();
  EXPECT_TRUE(QTest::qWaitFor([&] { return lStrip->isHidden(); }, cGuardMs));
}

// The strip's clock: minutes and seconds, hours in front once there are any.
TEST(ScanProgressStrip, TheElapsedTimeReadsAsAClock)
{
  const struct
  {
    int64_t Seconds;
    const char* Text;
  } cCases[] = {{0, "0:00"},     {5, "0:05"},       {59, "0:59"},       {65, "1:05"},
                {3599, "59:59"}, {3723, "1:02:03"}, {36000, "10:00:00"}};
  for (const auto& lCase : cCases)
    EXPECT_EQ(TMainFormCore::ElapsedText(lCase.Seconds), QString::fromLatin1(lCase.Text)) << lCase.Seconds;
}

TEST_F(ScanControlActions, WatchingSwitchesTheScanAndTheDefaultAndIsNotOfferedForAComparison)
{
  Open();
  const Ref<IHierarchicalRoot> lRoot = ScanAndShow(MakeTree(QStringLiteral("scan"), {QStringLiteral("a")}));
  ASSERT_TRUE(lRoot);
  TQivCustomAction* lWatch = Updated("AutomaticUpdatesAction");
  ASSERT_TRUE(lWatch->isEnabled());
  for (const bool lOn : {true, false}) {
    lWatch->setChecked(lOn);
    lWatch->Execute();
    EXPECT_EQ((lRoot->GetState() & rsAutoUpdate) != 0, lOn);
    EXPECT_EQ(fSettings->DefaultValueAutomaticUpdates(), lOn);
    lWatch->Update();
    EXPECT_EQ(lWatch->isChecked(), lOn);
  }
  // A comparison or a stored state is not watched.
  for (const TRootStates lState : {rsCompared, rsPreviousState}) {
    const TRootStates lBefore = lRoot->GetState();
    lRoot->SetState(lBefore | lState | rsAutoUpdate);
    lWatch->Update();
    EXPECT_FALSE(lWatch->isEnabled());
    EXPECT_FALSE(lWatch->isChecked());
    lRoot->SetState(lBefore);
  }
}

// F5 refreshes the scan only while neither the details list nor the drive list has the focus.
TEST_F(ScanControlActions, F5BelongsToTheListsWhileTheyHaveTheFocus)
{
  fSettings->SetShowDrivesPanel(true);
  Open();
  fForm->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(fForm.get()));
  const Ref<IHierarchicalRoot> lRoot = ScanAndShow(MakeTree(QStringLiteral("scan"), {QStringLiteral("a")}));
  ASSERT_TRUE(lRoot);
  fForm->Action(S("ShowDetailsAction"))->Execute();
  auto* lDetails = fForm->findChild<QWidget*>(S("DetailsList"));
  ASSERT_NE(lDetails, nullptr);
  struct TCase
  {
    QWidget* Focus;
    bool F5;
  };
  const TCase cCases[] = {{fForm->DirectoryTree(), true}, {lDetails, false}, {fForm->DriveList(), false}};
  for (const TCase& lCase : cCases) {
    lCase.Focus->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return HasFocusWithin(lCase.Focus); }, cGuardMs))
        << qPrintable(lCase.Focus->objectName());
    TQivCustomAction* lUpdate = Updated("UpdateAction");
    EXPECT_TRUE(lUpdate->isEnabled());
    EXPECT_EQ(lUpdate->shortcut() == QKeySequence(Qt::Key_F5), lCase.F5) << qPrintable(lCase.Focus->objectName());
  }
}

// A refresh rescans the root from scratch: a file added meanwhile is counted.
TEST_F(ScanControlActions, RefreshRescansTheScan)
{
  Open();
  const QString lPath = MakeTree(QStringLiteral("scan"), {QStringLiteral("a")});
  const Ref<IHierarchicalRoot> lRoot = ScanAndShow(lPath);
  ASSERT_TRUE(lRoot);
  const int64_t lFiles = lRoot->GetRootFolder()->GetPlainValue(Own(vt_Files));
  WriteFile(lPath + S("/a/new.bin"), 10);
  ASSERT_TRUE(Updated("UpdateAction")->isEnabled());
  Action("UpdateAction")->Execute();
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        const Ref<IHierarchicalElement> lTop = lRoot->GetRootFolder();
        return (lRoot->GetState() & (rsScanning | rsScanFinished)) == rsScanFinished && lTop &&
               lTop->GetPlainValue(Own(vt_Files)) == lFiles + 1;
      },
      cGuardMs));
  // While the root compares, there is no refresh.
  lRoot->SetState(lRoot->GetState() | rsComparing);
  EXPECT_FALSE(Updated("UpdateAction")->isEnabled());
  lRoot->SetState(lRoot->GetState() & ~rsComparing);
}

TEST_F(ScanControlActions, AScanJoinsAndLeavesTheGroupedScans)
{
  Open();
  const Ref<IHierarchicalRoot> lFirst = ScanAndShow(MakeTree(QStringLiteral("one"), {QStringLiteral("a")}));
  ASSERT_TRUE(lFirst);
  fSettings->SetGroupScans(false);
  TQivCustomAction* lMerge = Updated("MergeInVirtualRootAction");
  ASSERT_TRUE(lMerge->isEnabled());
  EXPECT_FALSE(lMerge->isChecked());
  lMerge->Execute();
  EXPECT_TRUE(fSettings->GroupScans());
  ASSERT_TRUE(lFirst->GetRootFolder());
  EXPECT_TRUE(lFirst->GetRootFolder()->GetParent());
  ASSERT_TRUE(Select(lFirst->GetRootFolder()));
  lMerge->Update();
  EXPECT_TRUE(lMerge->isChecked());
  lMerge->Execute();
  EXPECT_FALSE(lFirst->GetRootFolder()->GetParent());
  lMerge->Update();
  EXPECT_FALSE(lMerge->isChecked());
}

// Inside a scan "Go up" shows the parent folder with the folder just left selected in the
// details list; back and forward step through the folders visited.
TEST_F(ScanControlActions, GoingUpSelectsTheFolderLeftAndBackAndForwardRetraceTheSteps)
{
  Open();
  fForm->Action(S("ShowDetailsAction"))->Execute();
  const QString lPath = MakeTree(QStringLiteral("scan"), {QStringLiteral("a/b"), QStringLiteral("c")});
  const Ref<IHierarchicalRoot> lRoot = ScanAndShow(lPath);
  ASSERT_TRUE(lRoot);
  const Ref<IHierarchicalElement> lA = Node(lRoot, lPath + S("/a"));
  const Ref<IHierarchicalElement> lB = Node(lRoot, lPath + S("/a/b"));
  ASSERT_TRUE(lA && lB);
  ASSERT_TRUE(Select(lB));
  ASSERT_TRUE(Updated("ParentFolderAction")->isEnabled());
  Action("ParentFolderAction")->Execute();
  EXPECT_TRUE(QTest::qWaitFor([&] { return fForm->CurrentNode() == lA; }, cGuardMs));
  Ref<IElementPresenter> lDetails;
  ASSERT_TRUE(fForm->PresenterManager()->TryGetPresenter(PresenterIDDetailsList, lDetails));
  const Ref<IFolderSelectable> lSelection = Supports<IFolderSelectable>(lDetails);
  ASSERT_TRUE(lSelection);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        const THierarchicalObjects lSelected = lSelection->GetSelectedObjects();
        return lSelected.size() == 1 && lSelected.constFirst().get() == static_cast<IHierarchicalObject*>(lB.get());
      },
      cGuardMs));

  // Back to b, forward to a again.
  TQivCustomAction* lBack = Updated("NavigateBackAction");
  ASSERT_TRUE(lBack->isEnabled());
  EXPECT_TRUE(lBack->toolTip().contains(S("b"))) << qPrintable(lBack->toolTip());
  lBack->Execute();
  EXPECT_TRUE(QTest::qWaitFor([&] { return fForm->CurrentNode() == lB; }, cGuardMs));
  TQivCustomAction* lForward = Updated("NavigateForwardAction");
  ASSERT_TRUE(lForward->isEnabled());
  lForward->Execute();
  EXPECT_TRUE(QTest::qWaitFor([&] { return fForm->CurrentNode() == lA; }, cGuardMs));
  EXPECT_FALSE(Updated("NavigateForwardAction")->isEnabled());
}

// At the top folder of a scan "Go up" offers to scan the parent folder; Yes replaces the
// scan by the parent's, No leaves it.
TEST_F(ScanControlActions, GoingUpFromTheTopOfAScanOffersItsParentFolder)
{
  Open();
  const QString lParent = MakeTree(QStringLiteral("data"), {QStringLiteral("projects/x")});
  const QString lPath = lParent + S("/projects");
  const Ref<IHierarchicalRoot> lRoot = ScanAndShow(lPath);
  ASSERT_TRUE(lRoot);
  const QString lQuestion = S("Do you want to scan the current folder's parent folder \"") + lParent + S("\"?");
  ASSERT_TRUE(Updated("ParentFolderAction")->isEnabled());

  fDialogs->Answers = {TDialog::ModalResultOf(drNo)};
  Action("ParentFolderAction")->Execute();
  ASSERT_EQ(fDialogs->Shown, QStringList{lQuestion});
  EXPECT_EQ(fForm->Roots()->GetCount(), 1);
  EXPECT_EQ(fForm->Roots()->FindRootByPath(lPath), lRoot);

  fDialogs->Answers = {TDialog::ModalResultOf(drYes)};
  Action("ParentFolderAction")->Execute();
  EXPECT_EQ(fDialogs->Shown.size(), 2);
  EXPECT_EQ(fForm->Roots()->GetCount(), 1);
  EXPECT_FALSE(fForm->Roots()->FindRootByPath(lPath));
  const Ref<IHierarchicalRoot> lParentRoot = fForm->Roots()->FindRootByPath(lParent);
  ASSERT_TRUE(lParentRoot);
  EXPECT_NE(lRoot->GetState() & rsDisposed, 0u);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return (lParentRoot->GetState() & (rsScanning | rsScanFinished)) == rsScanFinished; }, cGuardMs));
}

// The trash is emptied only after the user agreed.
TEST_F(ScanControlActions, TheTrashIsKeptUnlessTheUserAgrees)
{
  Open();
  ASSERT_TRUE(Updated("EmptyRecycleBinAction")->isEnabled());
  fDialogs->Answers = {TDialog::ModalResultOf(drNo)};
  // A trashed file of this user's own trash (in the test's data folder) stays.
  struct TDataHome
  {
    explicit TDataHome(const QString& pFolder)
        : Had(qEnvironmentVariableIsSet("XDG_DATA_HOME"))
        , Old(qgetenv("XDG_DATA_HOME"))
    {
      qputenv("XDG_DATA_HOME", QFile::encodeName(pFolder));
    }
    ~TDataHome()
    {
      if (Had)
        qputenv("XDG_DATA_HOME", Old);
      else
        qunsetenv("XDG_DATA_HOME");
    }
    bool Had;
    QByteArray Old;
  } lDataHome(fTemp.path() + S("/data"));
  const QString lTrashed = HomeTrashFolder() + S("/files/kept.bin");
  ASSERT_TRUE(lTrashed.startsWith(fTemp.path())) << qPrintable(lTrashed);
  ASSERT_TRUE(QDir().mkpath(HomeTrashFolder() + S("/files")));
  WriteFile(lTrashed, 10);
  Action("EmptyRecycleBinAction")->Execute();
  ASSERT_EQ(fDialogs->Shown, QStringList{S("Do you want to delete everything in the trash for good?")});
  // The emptying would run on the pool: the wait ends as soon as the file went.
  EXPECT_FALSE(QTest::qWaitFor([&] { return !QFile::exists(lTrashed); }, 100));
}

// A folder dropped on the window itself becomes one of its scans.
TEST_F(ScanControlActions, AFolderDroppedOnTheWindowIsScannedInItsScans)
{
  Open();
  const QString lPath = MakeTree(S("dropped"), {S("a")});
  QMimeData lData;
  lData.setData(S("text/uri-list"), QUrl::fromLocalFile(lPath).toEncoded() + "\r\n");
  QDragEnterEvent lEnter(QPoint(5, 5), Qt::CopyAction, &lData, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(fForm.get(), &lEnter);
  ASSERT_TRUE(lEnter.isAccepted());
  QDropEvent lDrop(QPointF(5, 5), Qt::CopyAction, &lData, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(fForm.get(), &lDrop);
  EXPECT_TRUE(lDrop.isAccepted());
  const Ref<IHierarchicalRoot> lRoot = fForm->Roots()->FindRootByPath(lPath);
  ASSERT_TRUE(lRoot);
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return (lRoot->GetState() & (rsScanning | rsScanFinished)) == rsScanFinished; }, cGuardMs));
}

// A page tab clicked while a scan runs (held running here) brings its own page to the front:
// the Extensions list is on screen and the Details list is not.
TEST_F(ScanControlActions, APageTabClickedDuringAScanShowsItsPage)
{
  TMainForm& lForm = Open();
  const Ref<IHierarchicalRoot> lRoot = ScanAndShow(MakeTree(S("scan"), {S("a"), S("b/c")}));
  ASSERT_TRUE(lRoot);
  ASSERT_EQ(lForm.ActiveCard(), TMainForm::ciDetails);
  const TRootStates lFinished = lRoot->GetState();
  lRoot->SetState(lFinished | rsScanning);
  QWidget* lDetails = lForm.findChild<QWidget*>(S("DetailsList"));
  QWidget* lExtensions = lForm.findChild<QWidget*>(S("ExtensionsList"));
  ASSERT_TRUE(lDetails && lExtensions);
  ASSERT_TRUE(lDetails->isVisible());
  lForm.TabButton(TMainForm::ciExtensions)->click();
  EXPECT_TRUE(lForm.TabButton(TMainForm::ciExtensions)->isChecked());
  EXPECT_EQ(lForm.ActiveCard(), TMainForm::ciExtensions);
  EXPECT_TRUE(lExtensions->isVisible());
  EXPECT_FALSE(lDetails->isVisible());
  EXPECT_TRUE(lForm.IsPresenterVisible(PresenterIDExtensionsList));
  EXPECT_FALSE(lForm.IsPresenterVisible(PresenterIDDetailsList));
  lRoot->SetState(lFinished);
}

// The scan's strip and the status bar take no colours of their own: in both shipped styles
// each of their texts reads by 4.5:1 at least on the colour of the widget that paints what
// it stands on (the nearest one that fills its background).
TEST_F(ScanControlActions, TheStripsAndTheStatusBarsTextsReadInBothStyles)
{
  Open();
  QApplication& lApplication = *qobject_cast<QApplication*>(QCoreApplication::instance());
  const auto lBackgroundOf = [](const QWidget* pWidget) {
    const QWidget* lPainter = pWidget;
    while (lPainter->parentWidget() && !lPainter->autoFillBackground() && !lPainter->isWindow())
      lPainter = lPainter->parentWidget();
    return lPainter->palette().color(lPainter->backgroundRole());
  };
  for (const TColorScheme lScheme : {TColorScheme::Light, TColorScheme::Dark}) {
    SCOPED_TRACE(lScheme == TColorScheme::Dark ? "dark" : "light");
    TUIAppearance::Apply(lApplication, lScheme);
    QCoreApplication::processEvents();
    int lTexts = 0;
    for (QWidget* lArea :
         {static_cast<QWidget*>(fForm->ScanProgressPanel()), static_cast<QWidget*>(fForm->StatusBar())}) {
      ASSERT_NE(lArea, nullptr);
      for (const QLabel* lLabel : lArea->findChildren<QLabel*>()) {
        const QColor lText = lLabel->palette().color(lLabel->foregroundRole());
        const QColor lBackground = lBackgroundOf(lLabel);
        EXPECT_GE(TColorHelper::ContrastRatio(FromQColor(lText), FromQColor(lBackground)),
                  TColorHelper::cMinTextContrast)
            << lLabel->objectName().toStdString() << " \"" << lLabel->text().toStdString()
            << "\": " << lText.name().toStdString() << " on " << lBackground.name().toStdString();
        ++lTexts;
      }
    }
    EXPECT_GE(lTexts, 5) << "the strip's four counters and the status bar's texts";
  }
  TUIAppearance::Apply(lApplication, TColorScheme::Light);
}

} // namespace
