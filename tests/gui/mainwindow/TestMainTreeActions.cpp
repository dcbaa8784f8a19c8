// The tree, refresh, selection and column actions of the main window over real scans: the
// depth each level action expands to, the deepest folder, the size threshold, the refresh
// rule and what the refreshes read again, the selections of the page's list, and the
// actions whose windows this system lacks.
#include "core/files/Qiv.IO.FaultInjection.h"
#include "gui/foundation/Qiv.UI.BulkRenamer.h"
#include "gui/foundation/Qiv.UI.Ribbon.h"
#include "gui/foundation/Qiv.VizoZorerEvorizizuz.Presenter.DirectoryTree.VirtualTree.h"
#include "gui/mainwindow/Korvalin.UI.Main.TreeActions.h"
#include "gui/renamer/Qiv.UI.RenamerDialog.h"
#include "presenters/lists/Qiv.Presenter.Lists.Cells.h"
#include "presenters/lists/Qiv.Presenter.Lists.Tree.h"
#include "settings/Qiv.GlobalOptions.Common.h"
#include "tests/gui/mainwindow/MainFormWindowTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QAbstractSpinBox>
#include <QDir>
#include <QMap>
#include <QPointer>
#include <QScopeGuard>
#include <QToolBar>

namespace {

using TreeActions = MainFormActionsTest;

// The folders a/b/c/d/e below the scanned folder, each with one file.
const QStringList cChain{S("a"), S("a/b"), S("a/b/c"), S("a/b/c/d"), S("a/b/c/d/e")};

TEST_F(TreeActions, EachLevelActionExpandsTheBranchToItsDepthBelowTheNode)
{
  Open();
  const QString lPath = MakeTree(S("scan"), cChain);
  const Ref<IHierarchicalRoot> lRoot = ScanAndShow(lPath);
  ASSERT_TRUE(lRoot);
  const Ref<IDirectoryTreePresenter> lTree = DirectoryTreePresenter(*fForm);
  ASSERT_TRUE(lTree);
  QList<Ref<IHierarchicalElement>> lChain;
  for (const QString& lFolder : cChain)
    lChain.append(Node(lRoot, lPath + QLatin1Char('/') + lFolder));
  for (const auto& lNode : lChain)
    ASSERT_TRUE(lNode);
  // The whole branch is made and expanded first.
  ASSERT_TRUE(Select(lChain[0]));
  ASSERT_TRUE(Updated("ExpandFullAction")->isEnabled());
  Action("ExpandFullAction")->Execute();
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(lTree->GetStateInView(lChain[i], vsExpanded)) << i;
  // On a/b: level 1 keeps b expanded and collapses c; level 2 also expands c, not d.
  ASSERT_TRUE(Select(lChain[1]));
  const int64_t lDepth = lChain[1]->GetPlainValue(Own(vt_DirLevel));
  EXPECT_EQ(lChain[2]->GetPlainValue(Own(vt_DirLevel)), lDepth + 1);
  struct TCase
  {
    const char* Action;
    int DeepestExpanded; // index into the chain
  };
  for (const TCase& lCase :
       {TCase{"ExpandLevel1Action", 1}, TCase{"ExpandLevel2Action", 2}, TCase{"ExpandLevel3Action", 3}}) {
    ASSERT_TRUE(Updated(lCase.Action)->isVisible()) << lCase.Action;
    Action(lCase.Action)->Execute();
    for (int i = 1; i < 4; ++i)
      EXPECT_EQ(lTree->GetStateInView(lChain[i], vsExpanded), i <= lCase.DeepestExpanded)
          << lCase.Action << " at " << qPrintable(cChain[i]);
  }
  // The files node of a folder is no folder: the level actions are neither offered nor shown.
  lTree->NavigateToPath(lPath + S("/a/*.*"));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return fForm->CurrentNode() && fForm->CurrentNode()->GetHierarchicalObjectType() == htFileCollection; },
      cGuardMs));
  for (const char* lName : {"ExpandLevel1Action", "ExpandFullAction", "FindDeepestNestingAction"}) {
    EXPECT_FALSE(Updated(lName)->isEnabled()) << lName;
    EXPECT_FALSE(Action(lName)->isVisible()) << lName;
  }
}

TEST_F(TreeActions, TheDeepestFolderIsSelectedTheFirstOfEquallyDeepOnesWins)
{
  Open();
  const QString lPath = MakeTree(S("scan"), {S("p/q/r/s"), S("x/y/z"), S("t/u/v/w")});
  const Ref<IHierarchicalRoot> lRoot = ScanAndShow(lPath);
  ASSERT_TRUE(lRoot);
  const Ref<IHierarchicalElement> lTop = lRoot->GetRootFolder();
  // Of the two equally deep folders, the one whose branch the top folder gives first.
  const Ref<IFuture<Ref<IHierarchicalElementEnumerator>>> lFuture =
      lTop->GetEnumeratorFiltered(TRecursionLevel::Create(Own(vt_DirLevel), 2147483647, false, {htFolder}, nullptr));
  ASSERT_TRUE(lFuture);
  const Ref<IHierarchicalElementEnumerator> lChildren = lFuture->GetValue();
  QString lFirstDeepBranch;
  while (lChildren->MoveNext() && lFirstDeepBranch.isEmpty())
    if (const QString lName = lChildren->GetCurrent()->GetObjectName(); lName == S("p") || lName == S("t"))
      lFirstDeepBranch = lName;
  const Ref<IHierarchicalElement> lExpected =
      Node(lRoot, lFirstDeepBranch == S("p") ? lPath + S("/p/q/r/s") : lPath + S("/t/u/v/w"));
  ASSERT_TRUE(lExpected);
  ASSERT_TRUE(Updated("FindDeepestNestingAction")->isEnabled());
  Action("FindDeepestNestingAction")->Execute();
  ASSERT_TRUE(QTest::qWaitFor([&] { return fForm->CurrentNode() && fForm->CurrentNode() != lTop; }, cGuardMs));
  EXPECT_EQ(fForm->CurrentNode(), lExpected) << qPrintable(fForm->CurrentNode()->GetFullPath());
  // From a folder without deeper ones the folder itself is the deepest.
  const Ref<IHierarchicalElement> lLeaf = Node(lRoot, lPath + S("/x/y/z"));
  EXPECT_EQ(FindDeepestFolder(lLeaf), lLeaf);
  EXPECT_EQ(FindDeepestFolder(Node(lRoot, lPath + S("/x"))), lLeaf);
}

TEST_F(TreeActions, TheSizeThresholdIsAskedFromTheSettingsAndStoredOnOk)
{
  Open();
  fSettings->SetFinalExpandSize(int64_t(50) << 20);
  TQivCustomAction* lSet = Updated("ExpandSetSizeAction");
  ASSERT_TRUE(lSet->isEnabled());
  lSet->Execute(); // cancelled
  ASSERT_EQ(fDialogs->Queries,
            QStringList{S("Set size threshold | Specify the minimum size for expanding and removing:")});
  EXPECT_EQ(fDialogs->QueriedNumbers.value(0), int64_t(50) << 20);
  EXPECT_EQ(fSettings->FinalExpandSize(), int64_t(50) << 20);
  fDialogs->Sizes = {int64_t(3) << 30};
  lSet->Execute();
  EXPECT_EQ(fSettings->FinalExpandSize(), int64_t(3) << 30);
  // The expansion by size names its threshold.
  const Ref<IHierarchicalRoot> lRoot = ScanAndShow(MakeTree(S("scan"), {S("a")}));
  ASSERT_TRUE(lRoot);
  TQivCustomAction* lOver = Updated("ExpandOverAction");
  EXPECT_TRUE(lOver->isEnabled());
  EXPECT_EQ(lOver->text(), S("Expand f&olders larger than:  ") + fSettings->FinalExpandLevel().ToString());
}

// The tool bar's size edit and the settings' threshold follow each other.
TEST_F(TreeActions, TheToolBarsSizeEditShowsAndSetsTheThreshold)
{
  fSettings->SetFinalExpandSize(int64_t(50) << 20);
  Open();
  auto* lEdit = fForm->findChild<TRibbonSizeValueEdit*>(S("SmallFoldersSizeValueEdit"));
  ASSERT_TRUE(lEdit);
  // It stands in the tree group of the tool bar and the menu, beside the hide command.
  QToolBar* lBar = nullptr;
  for (QToolBar* lCandidate : fForm->findChildren<QToolBar*>())
    if (lCandidate->actions().contains(lEdit))
      lBar = lCandidate;
  ASSERT_TRUE(lBar);
  const QList<QAction*> lEntries = lBar->actions();
  EXPECT_EQ(lEntries.indexOf(lEdit), lEntries.indexOf(fForm->Action(S("HideSmallFoldersRibbonAction"))) + 1);
  auto* lNumber =
      qobject_cast<QAbstractSpinBox*>(lBar->widgetForAction(lEdit)->findChild<QAbstractSpinBox*>(S("SizeValueNumber")));
  ASSERT_TRUE(lNumber);
  EXPECT_EQ(lEdit->DisplayTexts().value(0), S("50 MB"));
  // Typed: the unit stays, the settings take the bytes.
  lNumber->selectAll();
  QTest::keyClicks(lNumber, S("7"));
  EXPECT_EQ(fSettings->FinalExpandSize(), int64_t(7) << 20);
  // Set elsewhere: the edit shows it.
  fSettings->SetFinalExpandSize(int64_t(2) << 30);
  EXPECT_TRUE(QTest::qWaitFor([&] { return lEdit->Value() == int64_t(2) << 30; }, cGuardMs));
  EXPECT_EQ(lEdit->DisplayTexts().value(0), S("2 GB"));
}

// Both refreshes of a folder follow one rule: not while the root scans, compares, is
// closed, shows a stored state or is the grouped-scans root.
TEST_F(TreeActions, FolderRefreshesAreOfferedOnlyForALiveIdleScan)
{
  Open();
  EXPECT_FALSE(Updated("UpdateBranchAction")->isEnabled());
  EXPECT_FALSE(Updated("UpdateAllAction")->isEnabled());
  const Ref<IHierarchicalRoot> lRoot = ScanAndShow(MakeTree(S("scan"), {S("a")}));
  ASSERT_TRUE(lRoot);
  const TRootStates lIdle = lRoot->GetState();
  for (const TRootStates lState : {TRootStates(0), rsScanning, rsComparing, rsDisposed, rsPreviousState, rsVirtual}) {
    lRoot->SetState(lIdle | lState);
    for (const char* lName : {"UpdateBranchAction", "UpdateFolderNonRecusivelyAction"})
      EXPECT_EQ(Updated(lName)->isEnabled(), lState == 0) << lName << " in state " << lState;
    EXPECT_EQ(Updated("UpdateAllAction")->isEnabled(), lState != rsComparing) << "state " << lState;
  }
  lRoot->SetState(lIdle);
  EXPECT_EQ(Action("UpdateBranchAction")->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F5));
  EXPECT_EQ(Action("UpdateFolderNonRecusivelyAction")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F5));
}

// The branch refresh reads the sub-folders again, the other one the folder's own files only.
TEST_F(TreeActions, TheBranchRefreshReadsTheSubFoldersTheFolderRefreshOnlyTheFolder)
{
  Open();
  const QString lPath = MakeTree(S("scan"), {S("a"), S("a/b")});
  const Ref<IHierarchicalRoot> lRoot = ScanAndShow(lPath);
  ASSERT_TRUE(lRoot);
  const Ref<IHierarchicalElement> lA = Node(lRoot, lPath + S("/a"));
  ASSERT_TRUE(lA && Select(lA));
  const int64_t lFiles = lA->GetPlainValue(Own(vt_Files));
  const auto lFilesOfA = [&] {
    const Ref<IHierarchicalElement> lNow = Node(lRoot, lPath + S("/a"));
    return lNow ? lNow->GetPlainValue(Own(vt_Files)) : -1;
  };
  const auto lSettle = [&](int64_t pExpected) {
    return QTest::qWaitFor([&] { return lFilesOfA() == pExpected; }, cGuardMs);
  };
  // A file in a and one in b: the folder refresh takes a's own.
  WriteFile(lPath + S("/a/own.bin"), 10);
  WriteFile(lPath + S("/a/b/deeper.bin"), 10);
  ASSERT_TRUE(Updated("UpdateFolderNonRecusivelyAction")->isEnabled());
  Action("UpdateFolderNonRecusivelyAction")->Execute();
  EXPECT_TRUE(lSettle(lFiles + 1));
  // Once the re-read is over (a's level neither re-read, asked for again nor scanned, the
  // scan ended) b's file can come no more.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const Ref<IHierarchicalElement> lNow = Node(lRoot, lPath + S("/a"));
        const TFolderStates lState = lNow ? lNow->GetFolderState() : TFolderStates{fsUpdatePending};
        return !lState.Contains(fsUpdatePending) && !lState.Contains(fsRefreshRequested) &&
               !lState.Contains(fsScanning) && !IsActiveRootState(lRoot->GetState());
      },
      cGuardMs));
  EXPECT_EQ(lFilesOfA(), lFiles + 1);
  // The branch refresh takes b's as well.
  ASSERT_TRUE(Select(Node(lRoot, lPath + S("/a"))));
  ASSERT_TRUE(Updated("UpdateBranchAction")->isEnabled());
  Action("UpdateBranchAction")->Execute();
  EXPECT_TRUE(lSettle(lFiles + 2));
}

// A folder waiting for its update keeps the details list's rows when the branch is
// refreshed; any other folder's list is emptied first.
// Notes whether a list's rows were all gone after one of its changes, while it exists.
class TEmptiedRows : public IListTreeObserver
{
public:
  explicit TEmptiedRows(TListTree& pRows)
      : fRows(pRows)
  {
    fRows.AddObserver(this);
  }
  ~TEmptiedRows() override { fRows.RemoveObserver(this); }
  void BeforeChange(const TListTreeChange&) override {}
  void AfterChange(const TListTreeChange&) override { Seen = Seen || fRows.RootNodeCount() == 0; }

  bool Seen = false;

private:
  TListTree& fRows;
};

TEST_F(TreeActions, RefreshingAFolderThatWaitsForItsUpdateKeepsTheDetailsList)
{
  Open();
  fForm->Action(S("ShowDetailsAction"))->Execute();
  const QString lPath = MakeTree(S("scan"), {S("a"), S("b")});
  const Ref<IHierarchicalRoot> lRoot = ScanAndShow(lPath);
  ASSERT_TRUE(lRoot);
  Ref<IElementPresenter> lDetails;
  ASSERT_TRUE(fForm->PresenterManager()->TryGetPresenter(PresenterIDDetailsList, lDetails));
  TListTree* lRows = Supports<IListPresenterCells>(lDetails)->GetListTree();
  ASSERT_NE(lRows, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return lRows->RootNodeCount() > 0; }, cGuardMs));
  struct TCase
  {
    bool Pending;
    bool Kept;
  };
  for (const TCase& lCase : {TCase{true, true}, TCase{false, false}}) {
    // A refresh of the top folder makes it anew: the one shown once the refresh has ended,
    // waiting for nothing, with its rows.
    Ref<IHierarchicalElement> lTop;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          lTop = lRoot->GetRootFolder();
          return lRows->RootNodeCount() > 0 && (lRoot->GetState() & rsScanning) == 0 && lTop &&
                 fForm->CurrentNode() == lTop && !lTop->GetFolderState().Contains(fsUpdatePending);
        },
        cGuardMs));
    if (lCase.Pending)
      lTop->ChangeFolderStatesInterlocked({fsUpdatePending}, {});
    ASSERT_TRUE(Updated("UpdateBranchAction")->isEnabled());
    // Whether the rows went while the action ran (the refresh may bring them back at once).
    TEmptiedRows lEmptied(*lRows);
    Action("UpdateBranchAction")->Execute();
    EXPECT_EQ(!lEmptied.Seen, lCase.Kept) << "pending " << lCase.Pending;
    if (lCase.Pending)
      lTop->ChangeFolderStatesInterlocked({}, {fsUpdatePending});
  }
}

TEST_F(TreeActions, SelectionsActOnTheListOfThePageShown)
{
  Open();
  fForm->Action(S("ShowDetailsAction"))->Execute();
  const Ref<IHierarchicalRoot> lRoot = ScanAndShow(MakeTree(S("scan"), {S("a"), S("b"), S("c")}));
  ASSERT_TRUE(lRoot);
  Ref<IElementPresenter> lDetails;
  ASSERT_TRUE(fForm->PresenterManager()->TryGetPresenter(PresenterIDDetailsList, lDetails));
  TListTree* lRows = Supports<IListPresenterCells>(lDetails)->GetListTree();
  ASSERT_TRUE(QTest::qWaitFor([&] { return lRows->RootNodeCount() >= 3; }, cGuardMs));
  const int lCount = lRows->RootNodeCount();
  ASSERT_TRUE(Updated("SelectAllAction")->isEnabled());
  Action("SelectAllAction")->Execute();
  EXPECT_EQ(lRows->SelectedCount(), lCount);
  Updated("SelectNoneAction")->Execute();
  EXPECT_EQ(lRows->SelectedCount(), 0);
  lRows->SetSelected(lRows->GetFirst(), true);
  Updated("InvertSelectionAction")->Execute();
  EXPECT_EQ(lRows->SelectedCount(), lCount - 1);
  EXPECT_FALSE(lRows->GetFirst()->Selected);
  // The chart page has no list: nothing to select there.
  fForm->Action(S("ShowChartAction"))->Execute();
  for (const char* lName : {"SelectAllAction", "SelectNoneAction", "InvertSelectionAction", "ExpandAllGroupsAction"})
    EXPECT_FALSE(Updated(lName)->isEnabled()) << lName;
  EXPECT_EQ(Action("SelectAllAction")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_A));
}

// The file groups of the extensions list open and close together, while the list groups.
TEST_F(TreeActions, TheExtensionGroupsExpandAndCollapseTogether)
{
  fSettings->SetGroupExtensionsByFileType(true);
  Open();
  const QString lPath = MakeTree(S("scan"), {S("a")});
  for (const char* lName : {"a/one.txt", "a/two.jpg", "a/three.mp3", "a/four.zip"})
    WriteFile(lPath + QLatin1Char('/') + QString::fromLatin1(lName), 10);
  ASSERT_TRUE(ScanAndShow(lPath));
  fForm->Action(S("ShowExtensionsListAction"))->Execute();
  Ref<IElementPresenter> lExtensions;
  ASSERT_TRUE(fForm->PresenterManager()->TryGetPresenter(PresenterIDExtensionsList, lExtensions));
  TListTree* lRows = Supports<IListPresenterCells>(lExtensions)->GetListTree();
  ASSERT_TRUE(QTest::qWaitFor([&] { return lRows->RootNodeCount() > 1; }, cGuardMs));
  const auto lExpandedGroups = [lRows] {
    int lCount = 0;
    for (int i = 0; i < lRows->RootNodeCount(); ++i)
      lCount += lRows->RootNode(i)->Expanded ? 1 : 0;
    return lCount;
  };
  ASSERT_TRUE(Updated("CollapseAllGroupsAction")->isEnabled());
  Action("CollapseAllGroupsAction")->Execute();
  EXPECT_EQ(lExpandedGroups(), 0);
  ASSERT_TRUE(Updated("ExpandAllGroupsAction")->isEnabled());
  Action("ExpandAllGroupsAction")->Execute();
  EXPECT_EQ(lExpandedGroups(), lRows->RootNodeCount());
  // Without grouping there are no groups to open.
  fSettings->SetGroupExtensionsByFileType(false);
  EXPECT_FALSE(Updated("ExpandAllGroupsAction")->isEnabled());
}

// "&Bulk Rename" opens the window's bulk renamer over the selection of the list shown; with
// nothing selected, without a renamer and in read-only mode it is not offered.
TEST_F(TreeActions, BulkRenameOpensTheRenamerOnTheSelectionOfTheListShown)
{
  Open();
  fForm->Action(S("ShowDetailsAction"))->Execute();
  ASSERT_TRUE(ScanAndShow(MakeTree(S("scan"), {S("a"), S("b"), S("c")})));
  Ref<IElementPresenter> lDetails;
  ASSERT_TRUE(fForm->PresenterManager()->TryGetPresenter(PresenterIDDetailsList, lDetails));
  TListTree* lRows = Supports<IListPresenterCells>(lDetails)->GetListTree();
  ASSERT_TRUE(QTest::qWaitFor([&] { return lRows->RootNodeCount() >= 3; }, cGuardMs));
  EXPECT_FALSE(Updated("RenameSelectedItemsAction")->isEnabled());
  lRows->SetSelected(lRows->GetFirst(), true);
  lRows->SetSelected(lRows->GetNext(lRows->GetFirst()), true);
  TQivCustomAction* lRename = Updated("RenameSelectedItemsAction");
  ASSERT_TRUE(lRename->isEnabled());
  lRename->Execute();
  TRenamerDialog* lRenamer = TRenamerDialog::Existing();
  ASSERT_TRUE(lRenamer);
  EXPECT_TRUE(lRenamer->isVisible());
  QStringList lExpected;
  for (const PVirtualNode lNode : {lRows->GetFirst(), lRows->GetNext(lRows->GetFirst())}) {
    const Ref<IHierarchicalObject> lObject = Supports<IHierarchicalObject>(lNode->Data);
    ASSERT_TRUE(lObject);
    // The renamer keys its items without a trailing "/".
    lExpected << QDir::cleanPath(lObject->GetFullPath());
  }
  QStringList lListed;
  for (int i = 0; i < lRenamer->Core().ItemCount(); ++i)
    lListed << lRenamer->Core().PathAt(i);
  lExpected.sort();
  lListed.sort();
  EXPECT_EQ(lListed, lExpected);
  lRenamer->close();
  // Nothing selected: nothing to rename.
  lRows->SetSelected(lRows->GetFirst(), false);
  lRows->SetSelected(lRows->GetNext(lRows->GetFirst()), false);
  EXPECT_FALSE(Updated("RenameSelectedItemsAction")->isEnabled());
  // Without a renamer: disabled, and the hint says why.
  lRows->SetSelected(lRows->GetFirst(), true);
  SetBulkRenamer(nullptr);
  EXPECT_FALSE(Updated("RenameSelectedItemsAction")->isEnabled());
  EXPECT_EQ(lRename->toolTip(), S("The bulk renamer is not available on this system yet."));
  // Read-only: not offered at all.
  fSettings->SetReadOnlyMode(true);
  EXPECT_FALSE(Updated("RenameSelectedItemsAction")->isVisible());
  fSettings->SetReadOnlyMode(false);
}

TEST_F(TreeActions, ActionsWithoutTheirWindowOnThisSystemAreDisabledAndSayWhy)
{
  Open();
  ASSERT_TRUE(ScanAndShow(MakeTree(S("scan"), {S("a")})));
  for (const char* lName : {"SoftwareAppletAction"}) {
    TQivCustomAction* lAction = Updated(lName);
    EXPECT_FALSE(lAction->isEnabled()) << lName;
    EXPECT_FALSE(lAction->toolTip().isEmpty()) << lName;
  }
}

// "Move / Copy" acts on the selection of the list shown, through the dialog's one entry and
// the file-operation engine; an unattended run takes the last used options without the
// dialog. It is offered only with a selection and never in read-only mode.
TEST_F(TreeActions, MoveCopyActsOnTheSelectionOfTheListShown)
{
  Open();
  fForm->Action(S("ShowDetailsAction"))->Execute();
  const QString lScanned = MakeTree(S("scan"), {S("a"), S("b")});
  ASSERT_TRUE(ScanAndShow(lScanned));
  Ref<IElementPresenter> lDetails;
  ASSERT_TRUE(fForm->PresenterManager()->TryGetPresenter(PresenterIDDetailsList, lDetails));
  TListTree* lRows = Supports<IListPresenterCells>(lDetails)->GetListTree();
  ASSERT_TRUE(QTest::qWaitFor([&] { return lRows->RootNodeCount() >= 2; }, cGuardMs));
  EXPECT_FALSE(Updated("MoveDialogAction")->isEnabled());
  // The row of folder "a" as the list holds it now: the operation's end fills the list
  // again, and the rows of before are gone then.
  const auto lFolderA = [&]() -> PVirtualNode {
    for (int i = 0; i < lRows->RootNodeCount(); ++i)
      if (lRows->RootNode(i)->Data->GetFormattedString(Own(vt_Name)) == S("a"))
        return lRows->RootNode(i);
    return nullptr;
  };
  ASSERT_TRUE(lFolderA());
  lRows->SetSelected(lFolderA(), true);
  ASSERT_TRUE(Updated("MoveDialogAction")->isEnabled());

  const QString lTarget = MakeTree(S("copies"), {});
  const QString lLog = lTarget + S("/log.csv");
  TFileOperationOptions lLastUsed = TFileOperationOptions::Create(lTarget, CopyOperation, {}, KeepExisting, -1);
  lLastUsed.CreateLogFile = true;
  lLastUsed.LogFileName = lLog;
  fSettings->SetLastUsedFileOperationOptions(lLastUsed);
  const bool lWasSilent = TQIVCommonGlobalOptions::SilentMode();
  TQIVCommonGlobalOptions::SetSilentMode(true);
  const auto lLoud = qScopeGuard([lWasSilent] { TQIVCommonGlobalOptions::SetSilentMode(lWasSilent); });
  Updated("MoveDialogAction")->Execute();
  const auto lLogFinished = [&] {
    QFile lFile(lLog);
    return lFile.open(QIODevice::ReadOnly) && lFile.readAll().contains("File operation finished.");
  };
  ASSERT_TRUE(QTest::qWaitFor(lLogFinished, cGuardMs));
  EXPECT_TRUE(QFileInfo::exists(lTarget + S("/a/file.bin")));
  EXPECT_FALSE(QFileInfo::exists(lTarget + S("/b")));
  EXPECT_TRUE(QFileInfo::exists(lScanned + S("/a/file.bin")));
  EXPECT_EQ(fSettings->LastUsedFileOperationOptions(), lLastUsed);

  ASSERT_TRUE(QTest::qWaitFor([&] { return lFolderA() != nullptr; }, cGuardMs));
  lRows->SetSelected(lFolderA(), false);
  EXPECT_FALSE(Updated("MoveDialogAction")->isEnabled());
  fSettings->SetReadOnlyMode(true);
  EXPECT_FALSE(Updated("MoveDialogAction")->isVisible());
  fSettings->SetReadOnlyMode(false);
}

// "Show all errors" is offered for a root whose scan recorded errors.
TEST_F(TreeActions, ShowAllErrorsIsOfferedForAScanWithErrors)
{
  Open();
  const QString lClean = MakeTree(S("clean"), {S("a")});
  ASSERT_TRUE(ScanAndShow(lClean));
  EXPECT_FALSE(Updated("ShowAllErrorsAction")->isEnabled());
  const QString lLocked = MakeTree(S("locked"), {S("a"), S("b")});
  const auto lClear = qScopeGuard([] { TFaultInjection::ClearAnyThread(); });
  for (const QString& lPath : {lLocked + S("/b"), lLocked + S("/b/")})
    TFaultInjection::ArmForAnyThread(TFaultPoint::Open, lPath, 5, 1000);
  ASSERT_TRUE(ScanAndShow(lLocked));
  TFaultInjection::ClearAnyThread();
  EXPECT_TRUE(Updated("ShowAllErrorsAction")->isEnabled());
}

// Counts the paint events of the widget it watches.
class TPaintCounter : public QObject
{
public:
  explicit TPaintCounter(QWidget* pWidget)
      : fWidget(pWidget)
  {
    pWidget->installEventFilter(this);
  }
  ~TPaintCounter() override
  {
    if (fWidget)
      fWidget->removeEventFilter(this);
  }
  int Count = 0;

protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override
  {
    if (pWatched == fWidget && pEvent->type() == QEvent::Paint)
      ++Count;
    return false;
  }

private:
  QPointer<QWidget> fWidget;
};

// The rows below the top folder, as the tree's model holds them: names in row order, and
// the text of each by its name.
struct TTreeRows
{
  QStringList Names;
  QMap<QString, QString> Texts;
};

TTreeRows RowsBelow(TDirectoryTreeModel& pModel, const Ref<IHierarchicalElement>& pTop)
{
  TTreeRows lRows;
  const QModelIndex lTop = pModel.IndexOf(pTop);
  for (int lRow = 0; lRow < pModel.rowCount(lTop); ++lRow) {
    const QModelIndex lIndex = pModel.index(lRow, 0, lTop);
    const QString lName = pModel.ElementOf(lIndex)->GetObjectName();
    lRows.Names.append(lName);
    lRows.Texts.insert(lName, lIndex.data(Qt::DisplayRole).toString());
  }
  return lRows;
}

// The value kind (Ctrl+1, Ctrl+2) and the sort commands of the View menu re-sort the tree and
// repaint it at once, as they do the Details list. The three folders hold one file each,
// so that every order differs: by size zeta (a sparse file: nothing allocated), mid, alpha;
// by allocated space mid, alpha, zeta; by name alpha, mid, zeta.
TEST_F(TreeActions, TheValueKindAndTheSortCommandsReSortAndRepaintTheTreeAtOnce)
{
  fSettings->SetViewType(vt_Allocated);
  fSettings->SetSortBy(Own(vt_Allocated));
  fSettings->SetSizeUnit(suKilo);
  TMainForm& lForm = Open();
  const QString lPath = fFolders.filePath(S("scan"));
  for (const auto& [lName, lBytes] : {std::pair{"alpha", 100}, std::pair{"mid", 40000}})
    MakeTree(S("scan"), {QString::fromLatin1(lName)}, lBytes);
  ASSERT_TRUE(QDir().mkpath(lPath + S("/zeta")));
  {
    QFile lSparse(lPath + S("/zeta/file.bin"));
    ASSERT_TRUE(lSparse.open(QIODevice::WriteOnly));
    ASSERT_TRUE(lSparse.resize(512 << 10));
  }
  const Ref<IHierarchicalRoot> lRoot = ScanAndShow(lPath);
  ASSERT_TRUE(lRoot);
  const Ref<IHierarchicalElement> lTop = lRoot->GetRootFolder();
  ASSERT_EQ(Node(lRoot, lPath + S("/zeta"))->GetPlainValue(Own(vt_Allocated)), 0) << "no sparse files here";
  const auto lTree = Supports<TDirectoryTreePresenterVirtualTree>(DirectoryTreePresenter(lForm));
  ASSERT_TRUE(lTree);
  TDirectoryTreeModel& lModel = *lTree->Model();
  lTree->SetStateInView(lTop, vsExpanded, true);
  // The rows arrive as the scan found them; the tree sorts them after the scan's end, on
  // its own delay: that first order is where the commands start from.
  const QStringList lAllocatedOrder{S("mid"), S("alpha"), S("zeta")};
  EXPECT_TRUE(QTest::qWaitFor([&] { return RowsBelow(lModel, lTop).Names == lAllocatedOrder; }, cGuardMs));
  lForm.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&lForm));
  const TTreeRows lStart = RowsBelow(lModel, lTop);
  ASSERT_EQ(lStart.Names, lAllocatedOrder);
  EXPECT_EQ(lStart.Texts.value(S("zeta")).trimmed(), S("0.0 KB  zeta"));

  QWidget* const lViewport = lForm.DirectoryTree()->viewport();
  const struct TStep
  {
    QKeySequence Keys; // pressed on the window; none: the action runs
    const char* Action;
    QStringList Order;
    const char* ZetaText; // zeta's row: its value and name
  } cSteps[] = {
      {QKeySequence(Qt::CTRL | Qt::Key_1), "ActionShowSize", {S("zeta"), S("mid"), S("alpha")}, "512.0 KB  zeta"},
      {QKeySequence(), "SortByNameAction", {S("alpha"), S("mid"), S("zeta")}, "512.0 KB  zeta"},
      {QKeySequence(Qt::CTRL | Qt::Key_2), "ActionShowAllocated", {S("alpha"), S("mid"), S("zeta")}, "0.0 KB  zeta"},
      {QKeySequence(), "SortBySizeAction", {S("mid"), S("alpha"), S("zeta")}, "0.0 KB  zeta"},
  };
  for (const TStep& lStep : cSteps) {
    // Whatever waits to be painted is painted now: a later paint is the step's.
    QCoreApplication::processEvents();
    lViewport->repaint();
    TPaintCounter lPaints(lViewport);
    if (lStep.Keys.isEmpty())
      Action(lStep.Action)->Execute();
    else
      QTest::keySequence(&lForm, lStep.Keys);
    EXPECT_TRUE(Updated(lStep.Action)->isChecked()) << lStep.Action;
    // At once: no further scan, no click on a row.
    const TTreeRows lRows = RowsBelow(lModel, lTop);
    EXPECT_EQ(lRows.Names, lStep.Order) << lStep.Action;
    EXPECT_EQ(lRows.Texts.value(S("zeta")).trimmed(), QString::fromLatin1(lStep.ZetaText)) << lStep.Action;
    EXPECT_TRUE(QTest::qWaitFor([&] { return lPaints.Count > 0; }, cGuardMs)) << lStep.Action;
  }
}

} // namespace
