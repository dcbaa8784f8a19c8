// The directory tree's commands in its window, offscreen, over a scanned folder written in the
// test's folder:
// - the check before an in-place rename (run on the pool, waited for within its bound);
// - the frozen snapshot of the view states, and an export's view states taken from it;
// - changes of the selection merged over the change delay before the other views hear;
// - several rows with F2 handed to the bulk renamer;
// - the context menu's commands;
// - the find window.
#include "core/composition/Qiv.ServiceLocator.h"
#include "fileops/Qiv.RootOperations.Registration.h"
#include "fileops/Qiv.VizoZorerEvorizizuz.RootOperations.Base.h"
#include "gui/foundation/Qiv.UI.BulkRenamer.h"
#include "gui/foundation/Qiv.UI.DirectoryTree.Control.h"
#include "gui/foundation/Qiv.UI.DirectoryTree.Model.h"
#include "gui/foundation/Qiv.UI.NameEditor.h"
#include "gui/foundation/Qiv.VizoZorerEvorizizuz.Presenter.DirectoryTree.VirtualTree.h"
#include "presenters/framework/Qiv.Presenter.Manager.h"
#include "reports/text/Qiv.Hierarchical.Exporting.Helper.h"
#include "scanning/Qiv.Roots.List.h"
#include "tests/gui/foundation/AccessibleWalk.h"
#include "tests/gui/foundation/DirectoryTreeTestSupport.h"
#include "tests/gui/foundation/DirectoryTreeWindowFixture.h"
#include "tests/gui/foundation/UITestSupport.h"
#include "tests/presenters/PresenterFrameworkTestSupport.h"
#include "tests/scanning/ScanEngineTestSupport.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <memory>

using namespace PresenterTest;

namespace {

using TCommandsTreeOnDisk = TreeWindowTest::TSampleTreeOnDisk;

// The clipboard of the root operations: the last text put there (files as their paths).
class TRecordingClipboard : public TInterfacedObject, public virtual IRootOperationsClipboard
{
public:
  // Text and files share one slot, so a test sees only the last thing put there, whichever way it
  // came.
  void SetText(const QString& pText, bool) override { LastText() = pText; }
  void SetFiles(const QStringList& pPaths, bool) override { LastText() = pPaths.join(QLatin1Char('\n')); }
  // The text is static because the container creates the clipboard itself and the tests hold no
  // instance to ask. It outlives each test, which is why RegisterServices clears it.
  static QString& LastText()
  {
    static QString sText;
    return sText;
  }
};

// Adds to the tree window's fixture the recording clipboard and the helpers that look up folders,
// the name editor and menu commands.
class DirectoryTreeCommands : public TreeWindowTest::TTreeWindowFixture
{
protected:
  void RegisterServices() override
  {
    TQivGlobalContainer::RegisterType<IRootOperationsClipboard, TRecordingClipboard>().AsSingleton();
    TRecordingClipboard::LastText().clear();
  }
  void TearDown() override
  {
    // The renamer a test installs may hold references to that test's local variables. Those are
    // gone by now, so it is removed before the window is taken down.
    SetBulkRenamer(nullptr);
    TTreeWindowFixture::TearDown();
  }

  // Gives the scanned tree's own element for a path below the root folder. The model and the view
  // states are asked by element, so the tests need these objects and not just names.
  Ref<IHierarchicalElement> Folder(const Ref<ScanTest::TScanRoot>& pRoot, const char* pRelative)
  {
    return Ref<IHierarchicalElement>(
        pRoot->GetRootFolder()->GetSubFolder(QString::fromUtf8(pRelative), false, {htFolder}));
  }
  // Null when column 0 has some other delegate; the rename test asserts it before use.
  TNameEditDelegate* NameEditor() const { return dynamic_cast<TNameEditDelegate*>(fControl->itemDelegateForColumn(0)); }
  // Sorted, so that a comparison does not depend on the order in which the objects were selected
  // or handed over.
  static QStringList NamesOf(const THierarchicalObjects& pObjects)
  {
    QStringList lNames;
    for (const Ref<IHierarchicalObject>& lObject : pObjects)
      lNames.append(lObject->GetObjectName());
    lNames.sort();
    return lNames;
  }
  // The captions in menu order with their "&" mnemonics; separators are left out.
  static QStringList CaptionsOf(const QMenu& pMenu)
  {
    QStringList lCaptions;
    for (const QAction* lAction : pMenu.actions())
      if (!lAction->isSeparator())
        lCaptions.append(lAction->text());
    return lCaptions;
  }
  // The caption has to match exactly, including the "&". The action belongs to the menu and must
  // not be used after it; null when there is no such command.
  static QAction* ActionNamed(const QMenu& pMenu, const QString& pCaption)
  {
    for (QAction* lAction : pMenu.actions())
      if (lAction->text() == pCaption)
        return lAction;
    return nullptr;
  }
};

// ---- the view-state snapshot ----------------------------------------------------------------

TEST_F(DirectoryTreeCommands, AViewStateSnapshotAnswersWhatTheTreeShowedWhenItWasTaken)
{
  TCommandsTreeOnDisk lDisk;
  const Ref<ScanTest::TScanRoot> lRoot = ScannedRoot(lDisk.Path());
  // RowOf does more than find the row here: the test relies on beta being selected afterwards, as
  // the check of vsSelected below shows.
  ASSERT_TRUE(RowOf(lDisk.Path(QStringLiteral("beta"))).isValid());
  const Ref<IHierarchicalElement> lTop = lRoot->GetRootFolder();
  // The order matters, since the test picks elements by index: 2 is beta, the selected folder, and
  // 3 is gamma.dir, which is removed later.
  const QList<Ref<IHierarchicalElement>> lShown{lTop, Folder(lRoot, "alpha"), Folder(lRoot, "beta"),
                                                Folder(lRoot, "gamma.dir")};
  const TViewState cStates[] = {vsSelected, vsExpanded, vsVisible, vsExpandable, vsChecked, vsInitialized};
  // Asks the tree itself for 4 elements in 6 states each, 24 answers in a fixed order. The
  // snapshot is asked in the same order below, so the two lists can be compared directly.
  const auto lLive = [&] {
    QList<bool> lStates;
    for (const Ref<IHierarchicalElement>& lElement : lShown)
      for (const TViewState lState : cStates)
        lStates.append(fTree->GetStateInView(lElement, lState));
    return lStates;
  };
  // Taken right before the capture with no events run in between, so both describe the same
  // moment.
  const QList<bool> lAtCapture = lLive();
  const Ref<IFormatterViewStateProvider> lSnapshot = fTree->CaptureViewStates();
  ASSERT_TRUE(lSnapshot);
  const auto lFrozen = [&] {
    QList<bool> lStates;
    for (const Ref<IHierarchicalElement>& lElement : lShown)
      for (const TViewState lState : cStates)
        lStates.append(lSnapshot->HasViewState(Ref<IMetaDataFormatter>(lElement), lState));
    return lStates;
  };
  EXPECT_EQ(lFrozen(), lAtCapture);
  EXPECT_TRUE(lSnapshot->HasViewState(Ref<IMetaDataFormatter>(lShown[2]), vsSelected));
  EXPECT_TRUE(lSnapshot->HasViewState(Ref<IMetaDataFormatter>(lTop), vsExpanded));

  // The tree changes: another folder selected, the top folder closed, a folder gone.
  ASSERT_TRUE(RowOf(lDisk.Path(QStringLiteral("alpha"))).isValid());
  // The element leaves the view, but the list above still holds it, so the snapshot can be asked
  // about it afterwards.
  fTree->RemoveFromView(lShown[3]);
  fControl->collapse(fTree->Model()->IndexOf(lTop));
  Settle();
  // Guards the next check: had the tree not changed, a snapshot that merely passed questions on to
  // the tree would pass too.
  ASSERT_NE(lLive(), lAtCapture) << "the tree was to change";
  EXPECT_EQ(lFrozen(), lAtCapture);
  // An element the snapshot does not hold (one of no tree) is in no state, not even
  // expandable.
  const Ref<IHierarchicalElement> lNeverShown(Make<TTestElement>(nullptr, nullptr, QStringLiteral("elsewhere")));
  for (const TViewState lState : cStates)
    EXPECT_FALSE(lSnapshot->HasViewState(Ref<IMetaDataFormatter>(lNeverShown), lState)) << int(lState);
}

// ---- the rename check -------------------------------------------------------------------------

TEST_F(DirectoryTreeCommands, TheRenameCheckDecidesWithinItsBoundWhetherTheEditStarts)
{
  TCommandsTreeOnDisk lDisk;
  ScannedRoot(lDisk.Path());
  struct TCase
  {
    const char* Name;
    bool Answer;
    bool Late; // answers only after the bound, when the test lets it
    bool Renamed;
  };
  // The successful rename comes last because it takes beta off the disk, and the cases before it
  // need that folder.
  const TCase lCases[] = {
      {"answers no", false, false, false},
      {"answers yes after the bound", true, true, false},
      {"answers yes", true, false, true},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    // Looked up anew for each case, which also makes beta the row that F2 applies to.
    const QModelIndex lRow = RowOf(lDisk.Path(QStringLiteral("beta")));
    ASSERT_TRUE(lRow.isValid());
    // The check runs on another thread and a late one may still be running when this round ends.
    // It therefore holds copies of the case and the future and shares ownership of the promise,
    // and touches no local variable by reference.
    auto lGate = std::make_shared<std::promise<void>>();
    auto lAsked = std::make_shared<std::promise<QString>>();
    std::shared_future<void> lOpened = lGate->get_future().share();
    ASSERT_TRUE(NameEditor());
    NameEditor()->SetRenameCheck(
        [lCase, lOpened, lAsked](const Ref<IHierarchicalObject>& pObject) {
          // Reports the name before any waiting, so the test learns that the check was asked even
          // when its answer comes too late. A promise takes only one value: a second call in the
          // same round would throw.
          lAsked->set_value(pObject ? pObject->GetObjectName() : QString());
          if (lCase.Late)
            lOpened.wait();
          return lCase.Answer;
        },
        200);
    fControl->setFocus();
    // The key is handled before this returns, including the wait for the check. The gate is opened
    // only afterwards, so the late check cannot answer within the bound, here 200.
    QTest::keyClick(fControl.get(), Qt::Key_F2);
    lGate->set_value(); // a late check ends now; its answer is dropped
    EXPECT_EQ(fControl->IsEditing(), lCase.Renamed);
    std::future<QString> lAskedFor = lAsked->get_future();
    // The minute only limits how long a failing test hangs; normally the name is there at once.
    ASSERT_EQ(lAskedFor.wait_for(std::chrono::minutes(1)), std::future_status::ready) << "no check was asked";
    EXPECT_EQ(lAskedFor.get(), QStringLiteral("beta"));
    if (lCase.Renamed) {
      // The editor is a child of the tree control and exists only while the edit runs. Return
      // commits the new name, and the folder on disk is looked at once the queued work has
      // settled.
      auto* lEdit = fControl->findChild<QLineEdit*>();
      ASSERT_TRUE(lEdit);
      lEdit->setText(QStringLiteral("renamed"));
      QTest::keyClick(lEdit, Qt::Key_Return);
      Settle();
      EXPECT_TRUE(lDisk.Entries().contains(QStringLiteral("renamed"))) << lDisk.Entries().join(u',').toStdString();
      EXPECT_FALSE(lDisk.Entries().contains(QStringLiteral("beta")));
    } else
      EXPECT_TRUE(lDisk.Entries().contains(QStringLiteral("beta")));
  }
}

TEST_F(DirectoryTreeCommands, AnExportOfTheTreeReadsTheStatesTheTreeHadWhenTheExportWasSetUp)
{
  TCommandsTreeOnDisk lDisk;
  const Ref<ScanTest::TScanRoot> lRoot = ScannedRoot(lDisk.Path());
  ASSERT_TRUE(RowOf(lDisk.Path(QStringLiteral("beta"))).isValid());
  const Ref<IHierarchicalElement> lTop = lRoot->GetRootFolder();
  const Ref<IHierarchicalElement> lAlpha = Folder(lRoot, "alpha");
  const Ref<IHierarchicalElement> lBeta = Folder(lRoot, "beta");
  // The export helper gets the tree by way of the manager, so the tree is registered only while
  // the settings are built. Once it is unregistered, the view states have to come from what the
  // settings themselves hold.
  fManager->RegisterPresenter(PresenterIDScantree, Ref<IElementPresenter>(fTree), false);
  const TExportSettings lSettings =
      TQivExportHelper::ConstructExportSettings(lTop, cmText, Ref<IElementPresenterManager>(fManager));
  fManager->UnregisterPresenter(PresenterIDScantree);
  const Ref<IFormatterViewStateProvider> lStates = lSettings.RecursionLevel.QueryablePresenter;
  ASSERT_TRUE(lStates) << "the export reads the tree's view states";
  // Asks for three states: beta selected, alpha selected, top folder expanded. While beta is the
  // selected row that gives true, false, true.
  const auto lExported = [&] {
    return QList<bool>{lStates->HasViewState(Ref<IMetaDataFormatter>(lBeta), vsSelected),
                       lStates->HasViewState(Ref<IMetaDataFormatter>(lAlpha), vsSelected),
                       lStates->HasViewState(Ref<IMetaDataFormatter>(lTop), vsExpanded)};
  };
  EXPECT_EQ(lExported(), (QList<bool>{true, false, true}));

  // The tree changes while the export runs: the export still sees what the tree showed.
  ASSERT_TRUE(RowOf(lDisk.Path(QStringLiteral("alpha"))).isValid());
  fControl->collapse(fTree->Model()->IndexOf(lTop));
  Settle();
  // Selecting alpha took the selection from beta, and the top folder is closed. The live tree
  // would now answer false to both questions, so the unchanged answers below can only come from
  // stored states.
  ASSERT_FALSE(fTree->GetStateInView(lBeta, vsSelected));
  ASSERT_FALSE(fTree->GetStateInView(lTop, vsExpanded));
  EXPECT_EQ(lExported(), (QList<bool>{true, false, true}));
}

// Counts the selection notifications the tree sends and keeps the selection's size at each.
class TSelectionCounter : public TInterfacedObject, public virtual IObserver<Ref<ISelectable<IBasicSizeData>>>
{
public:
  // Adds one number per notification: the length of the list is how often the tree spoke, each
  // value how many items were selected then. The list {1, 1} means two notifications with one item
  // each.
  void Update(const Ref<ISelectable<IBasicSizeData>>& pValue, TElementOperation) override
  {
    Sizes.append(int(pValue->GetSelectedItems().size()));
  }
  QList<int> Sizes;
};

TEST_F(DirectoryTreeCommands, ABurstOfSelectionChangesReachesTheOtherViewsOnceAfterTheChangeDelay)
{
  TCommandsTreeOnDisk lDisk;
  const Ref<ScanTest::TScanRoot> lRoot = ScannedRoot(lDisk.Path());
  ASSERT_TRUE(RowOf(lDisk.Path(QStringLiteral("alpha"))).isValid());
  ASSERT_EQ(fTree->GetCurrentHierarchicalObject()->GetObjectName(), QStringLiteral("alpha"));
  // What the scan still reports is taken first.
  Settle();
  // Subscribed only after the tree has settled, so the selection made by RowOf is not counted.
  const Ref<TSelectionCounter> lCounter = Make<TSelectionCounter>();
  const Ref<ISelectionObservable> lObservable = Supports<ISelectionObservable>(Ref<IInterface>(fTree));
  ASSERT_TRUE(lObservable);
  lObservable->Subscribe(Ref<IObserver<Ref<ISelectable<IBasicSizeData>>>>(lCounter));

  // The keys walk down three rows: nothing is told before the delay has passed.
  fControl->setFocus();
  // Three changes of the current row; told one by one they would give {1, 1, 1} instead of the
  // single entry expected below.
  for (int lStep = 0; lStep < 3; ++lStep)
    QTest::keyClick(fControl.get(), Qt::Key_Down);
  // The name is read from the control, so the test does not depend on how the rows are sorted; it
  // only needs the keys to have left alpha.
  const QString lReached = fControl->currentIndex().data(Qt::EditRole).toString();
  ASSERT_NE(lReached, QStringLiteral("alpha"));
  // Runs what is ready now, without letting the delay pass. A notification sent without delay
  // would arrive here and be caught by the check for an empty list.
  QCoreApplication::processEvents();
  ProcessMainThreadQueue();
  // (The scan's last element updates may still be queued beside it, with a delay of their
  // own: the pool can report them after the scan's end.)
  EXPECT_TRUE(fQueue->Delays().contains(TDirectoryTreePresenterVirtualTree::cSelectionChangeDelay));
  EXPECT_TRUE(lCounter->Sizes.isEmpty());
  // The control is already on the new row while the presenter still names the old one: its current
  // object follows only after the delay.
  EXPECT_EQ(fTree->GetCurrentHierarchicalObject()->GetObjectName(), QStringLiteral("alpha"));

  // Once it has passed, the other views hear once, of the row the keys reached.
  Settle();
  EXPECT_EQ(lCounter->Sizes, QList<int>{1});
  EXPECT_EQ(fTree->GetCurrentHierarchicalObject()->GetObjectName(), lReached);
  // The next change starts the next burst.
  const Ref<IHierarchicalElement> lTop = lRoot->GetRootFolder();
  // A change made through the control's current index, without keys, takes the same delayed way:
  // the presenter keeps the old object until the tree has settled.
  fControl->setCurrentIndex(fTree->Model()->IndexOf(lTop));
  EXPECT_EQ(fTree->GetCurrentHierarchicalObject()->GetObjectName(), lReached);
  Settle();
  EXPECT_EQ(lCounter->Sizes, (QList<int>{1, 1}));
  EXPECT_EQ(fTree->GetCurrentHierarchicalObject().get(), lTop.get());
  // The subscription ends with the test, so that changes during the teardown are no longer
  // counted.
  lObservable->Unsubscribe(Ref<IObserver<Ref<ISelectable<IBasicSizeData>>>>(lCounter));
}

// ---- the bulk renamer -------------------------------------------------------------------------

TEST_F(DirectoryTreeCommands, F2WithSeveralRowsSelectedHandsExactlyThoseItemsToTheBulkRenamer)
{
  TCommandsTreeOnDisk lDisk;
  const Ref<ScanTest::TScanRoot> lRoot = ScannedRoot(lDisk.Path());
  ASSERT_TRUE(RowOf(lDisk.Path(QStringLiteral("alpha"))).isValid());
  // Alpha is already selected by RowOf. Select adds the two rows to it without clearing, which
  // makes the three asserted below.
  for (const char* lName : {"beta", "gamma.dir"})
    fTree->Model()->SelectionModel()->select(fTree->Model()->IndexOf(Folder(lRoot, lName)),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
  ASSERT_EQ(fTree->GetSelectionCount(), 3);
  const QStringList lBefore = lDisk.Entries();
  const QStringList lSelected{QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma.dir")};

  QList<QStringList> lHanded;
  // Each call adds one list of names, so the outer list counts the calls and the inner ones show
  // what was handed over.
  SetBulkRenamer([&](const THierarchicalObjects& pObjects) { lHanded.append(NamesOf(pObjects)); });
  fControl->setFocus();
  QTest::keyClick(fControl.get(), Qt::Key_F2);
  // One call with all three items, not one call per item, and no in-place editor beside it.
  EXPECT_EQ(lHanded, QList<QStringList>{lSelected});
  EXPECT_FALSE(fControl->IsEditing());
  // Called directly, the command has to do the same as the key: a second call with the same three
  // names.
  fTree->RenameSelected();
  EXPECT_EQ(lHanded, (QList<QStringList>{lSelected, lSelected}));

  // Without a renamer nothing happens.
  SetBulkRenamer(nullptr);
  QTest::keyClick(fControl.get(), Qt::Key_F2);
  fTree->RenameSelected();
  Settle();
  // Still the two calls from before: neither the key nor the command reached the removed renamer,
  // and neither fell back to editing in place.
  EXPECT_EQ(lHanded.size(), 2);
  EXPECT_FALSE(fControl->IsEditing());
  EXPECT_EQ(lDisk.Entries(), lBefore);
}

// ---- the context menu -----------------------------------------------------------------------

TEST_F(DirectoryTreeCommands, TheContextMenuOffersTheRootsCommandsForAFolderAndTheyRun)
{
  TCommandsTreeOnDisk lDisk;
  const Ref<ScanTest::TScanRoot> lRoot = ScannedRoot(lDisk.Path());
  const QModelIndex lBeta = RowOf(lDisk.Path(QStringLiteral("beta")));
  ASSERT_TRUE(lBeta.isValid());
  // The menu is asked for by position. The rectangle of a row is in the coordinates of the
  // control's viewport, and its centre is sure to lie on beta.
  const QPoint lOnBeta = fControl->visualRect(lBeta).center();
  {
    // The caller owns the menu. Each block asks for a new one and deletes it at its end, together
    // with its actions.
    const std::unique_ptr<QMenu> lMenu = fTree->CreateContextMenu(lOnBeta);
    ASSERT_TRUE(lMenu);
    // No paste: no file list reaches the program through a clipboard.
    EXPECT_EQ(CaptionsOf(*lMenu), (QStringList{QStringLiteral("&Open"), QStringLiteral("Cu&t"), QStringLiteral("&Copy"),
                                               QStringLiteral("Cop&y as Path"), QStringLiteral("&Delete"),
                                               QStringLiteral("&Rename"), QStringLiteral("P&roperties")}));
    QAction* lCopyPath = ActionNamed(*lMenu, QStringLiteral("Cop&y as Path"));
    ASSERT_TRUE(lCopyPath);
    lCopyPath->trigger();
    // The path of a folder is copied with a slash at its end.
    EXPECT_EQ(TRecordingClipboard::LastText(), lDisk.Path(QStringLiteral("beta/")));
  }
  {
    const std::unique_ptr<QMenu> lMenu = fTree->CreateContextMenu(lOnBeta);
    ASSERT_TRUE(lMenu);
    QAction* lRename = ActionNamed(*lMenu, QStringLiteral("&Rename"));
    ASSERT_TRUE(lRename);
    lRename->trigger();
    ASSERT_TRUE(fControl->IsEditing());
    auto* lEdit = fControl->findChild<QLineEdit*>();
    ASSERT_TRUE(lEdit);
    EXPECT_EQ(lEdit->text(), QStringLiteral("beta"));
    // Esc ends the edit without a rename, so beta keeps its name and row for the menus that
    // follow.
    QTest::keyClick(lEdit, Qt::Key_Escape);
    Settle();
  }
  // The top folder of a root is not deleted from the tree; the control's own menu follows
  // the commands.
  QMenu lOwn;
  lOwn.addAction(QStringLiteral("Scan again"));
  // The control is given the address of a local menu, so it has to be reset before the end of the
  // test.
  fControl->SetPopupMenu(&lOwn);
  const QModelIndex lTop = fTree->Model()->IndexOf(lRoot->GetRootFolder());
  {
    const std::unique_ptr<QMenu> lMenu = fTree->CreateContextMenu(fControl->visualRect(lTop).center());
    ASSERT_TRUE(lMenu);
    const QStringList lCaptions = CaptionsOf(*lMenu);
    EXPECT_FALSE(lCaptions.contains(QStringLiteral("&Delete")));
    EXPECT_TRUE(lCaptions.contains(QStringLiteral("Cop&y as Path")));
    // The control's own commands are appended: the last caption is the one added above.
    EXPECT_EQ(lCaptions.constLast(), QStringLiteral("Scan again"));
  }
  // A restricted run shows only the control's own menu.
  TSettingsScope lRestricted([](TModelSettings& pSettings) { pSettings.RestrictedMode = true; });
  {
    const std::unique_ptr<QMenu> lMenu = fTree->CreateContextMenu(lOnBeta);
    ASSERT_TRUE(lMenu);
    EXPECT_EQ(CaptionsOf(*lMenu), QStringList{QStringLiteral("Scan again")});
  }
  // The run is still restricted, so without the control's own menu no command is left. The result
  // is then a null pointer and not an empty menu, and callers have to check for it.
  fControl->SetPopupMenu(nullptr);
  EXPECT_FALSE(fTree->CreateContextMenu(lOnBeta)) << "nothing to offer";
}

// ---- the find window ------------------------------------------------------------------------

TEST_F(DirectoryTreeCommands, TheFindWindowFindsAndSelectsAFolderByName)
{
  TCommandsTreeOnDisk lDisk;
  const Ref<ScanTest::TScanRoot> lRoot = ScannedRoot(lDisk.Path());
  // Starts from the root's folder, so that finding b1 has to move the selection.
  ASSERT_TRUE(fTree->NavigateToPath(lDisk.Path()));
  Settle();
  QString lTitle;
  QStringList lOptions;
  QStringList lFaults;
  {
    // The name is typed key by key, and Return then starts the search as the window's default
    // button would.
    QList<TKeyPress> lKeys = TypedKeys(QStringLiteral("b1"));
    lKeys.append(TKeyPress{Qt::Key_Return});
    // Made before the call that shows the window, since that call returns only when the window is
    // closed. The title, the captions and the accessibility faults are copied out while it is open
    // and checked afterwards.
    const auto lAnswer = AnswerNextModalWindow(lKeys, [&](QWidget* pWindow) {
      lTitle = pWindow->windowTitle();
      lFaults = WalkAccessibleWindow(pWindow).Faults;
      for (const QAbstractButton* lButton : pWindow->findChildren<QAbstractButton*>())
        lOptions.append(lButton->text());
    });
    EXPECT_TRUE(fTree->ShowFindDialog());
  }
  Settle();
  EXPECT_EQ(lTitle, QStringLiteral("Find"));
  EXPECT_TRUE(lFaults.isEmpty()) << qPrintable(lFaults.join(QLatin1Char('\n')));
  // Sorted because the order in which the buttons are found is not what is tested; "&" sorts
  // before the letters, so "&Find Next" comes first.
  lOptions.sort();
  EXPECT_EQ(lOptions, (QStringList{QStringLiteral("&Find Next"), QStringLiteral("Cancel"),
                                   QStringLiteral("Match &case"), QStringLiteral("Match &whole word only")}));
  const Ref<IHierarchicalElement> lFound = fTree->GetCurrentHierarchicalObject();
  ASSERT_TRUE(lFound);
  EXPECT_EQ(lFound->GetObjectName(), QStringLiteral("b1"));
  // The presenter's current object, the selection state and the control's current row are checked
  // separately, since all three have to agree on the folder found.
  EXPECT_TRUE(fTree->GetStateInView(lFound, vsSelected));
  EXPECT_EQ(fControl->currentIndex().data(Qt::EditRole).toString(), QStringLiteral("b1"));

  // Cancel searches nothing and leaves the selection.
  {
    const auto lAnswer = AnswerNextModalWindow({TKeyPress{Qt::Key_Escape}});
    EXPECT_FALSE(fTree->ShowFindDialog());
  }
  Settle();
  // Compares the objects themselves and not their names, so another folder called b1 would not
  // pass.
  EXPECT_EQ(fTree->GetCurrentHierarchicalObject().get(), lFound.get());
}

} // namespace
