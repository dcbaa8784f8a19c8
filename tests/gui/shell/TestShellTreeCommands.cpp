// The folder tree's commands offscreen: its keys (keypad *, Shift+F10, Alt+Enter), the
// extra mouse buttons, pastes reported as a copy or a move by what became of the source, a
// read-only tree refusing drops, right-button drags and their drop menu, the hover that
// opens a folder during a drag, New Folder's errors shown only when asked, the owner's
// menu entries joined to the node's menu, its hook that may show a menu of its own, and
// Empty Trash on a trash root.
#include "core/logging/Qiv.Dialogs.h"
#include "fileops/Qiv.RemoteStorage.Clipboard.h"
#include "gui/foundation/Qiv.UI.ImageList.h"
#include "gui/shell/Qiv.Shell.Controls.ContextMenu.h"
#include "shellitems/Qiv.Shell.Clipboard.h"
#include "shellitems/Qiv.Shell.ContextMenu.h"
#include "tests/gui/shell/ShellTreeTestSupport.h"
#include "tests/shellitems/FixtureDesktop.h"

#include <QCursor>
#include <QMenu>
#include <QPainter>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QThread>
#include <QWindow>

TEST_F(ShellTreeTest, KeypadStarOpensTheSelectedFolderOneLevelOnly)
{
  fTree->setCurrentIndex(RootIndex());
  fTree->setFocus();
  QTest::keyClick(fTree.get(), Qt::Key_Asterisk, Qt::KeypadModifier);
  EXPECT_TRUE(fTree->isExpanded(RootIndex()));
  const QModelIndex lBeta = ChildNamed(Model(), RootIndex(), QStringLiteral("beta"));
  ASSERT_TRUE(lBeta.isValid());
  EXPECT_FALSE(fTree->isExpanded(lBeta));
  EXPECT_FALSE(Model().NodeOf(lBeta)->Listed); // nothing below is listed or watched
  EXPECT_EQ(fTree->WatchedFolders(), QStringList{fFolder});
}

TEST_F(ShellTreeTest, ExtraMouseButtonsMoveInTheHistoryOnlyWithoutKeys)
{
  Expanded(RootIndex());
  fTree->setCurrentIndex(ChildNamed(Model(), RootIndex(), QStringLiteral("Alpha")));
  fTree->setCurrentIndex(ChildNamed(Model(), RootIndex(), QStringLiteral("beta")));
  // Below the last row: a click there selects nothing of its own.
  const QPoint lAt(5, fTree->viewport()->height() - 5);
  QTest::mouseClick(fTree->viewport(), Qt::BackButton, Qt::ControlModifier, lAt);
  EXPECT_EQ(fTree->SelectedFolder(), fFolder + QStringLiteral("/beta"));
  QTest::mouseClick(fTree->viewport(), Qt::BackButton, Qt::NoModifier, lAt);
  EXPECT_EQ(fTree->SelectedFolder(), fFolder + QStringLiteral("/Alpha"));
  QTest::mouseClick(fTree->viewport(), Qt::ForwardButton, Qt::NoModifier, lAt);
  EXPECT_EQ(fTree->SelectedFolder(), fFolder + QStringLiteral("/beta"));
}

TEST_F(ShellTreeTest, ShiftF10OpensTheMenuAtTheSelectedNodeAltEnterActivatesNothing)
{
  Expanded(RootIndex());
  const QModelIndex lAlpha = ChildNamed(Model(), RootIndex(), QStringLiteral("Alpha"));
  fTree->setCurrentIndex(lAlpha);
  fTree->setFocus();
  QPoint lShownAt(-1, -1);
  QTimer::singleShot(0, fTree.get(), [&] {
    if (QWidget* lPopup = QApplication::activePopupWidget()) {
      lShownAt = lPopup->pos();
      lPopup->close();
    }
  });
  QTest::keyClick(fTree.get(), Qt::Key_F10, Qt::ShiftModifier);
  const QPoint lBelowText = fTree->viewport()->mapToGlobal(fTree->visualRect(lAlpha).bottomLeft());
  EXPECT_LE((lShownAt - lBelowText).manhattanLength(), 2) << lShownAt.x() << ',' << lShownAt.y();

  // Alt+Enter is taken (it asks for the node's Properties) and activates nothing.
  QSignalSpy lActivated(fTree.get(), &QAbstractItemView::activated);
  QTest::keyClick(fTree.get(), Qt::Key_Return, Qt::AltModifier);
  QTest::keyClick(fTree.get(), Qt::Key_Return);
  EXPECT_EQ(lActivated.size(), 1); // only the plain Enter
}

TEST_F(ShellTreeTest, APasteIsReportedAsACopyOrAsAMoveByWhatBecameOfTheSource)
{
  DragDropTest::RegisterDropServices();
  SetRemoteClipboardSource(&TQivShellClipboard::ReadWindowClipboard);
  const auto lNoSource = qScopeGuard([] { SetRemoteClipboardSource(nullptr); });
  Expanded(RootIndex());
  struct TCase
  {
    bool Cut;
    const char* Expected;
  };
  for (const TCase& lCase : {TCase{false, "sopCopy+sopPaste+sopAdd"}, TCase{true, "sopMove+sopPaste+sopAdd"}}) {
    const QString lSource = fTemp.path() + (lCase.Cut ? QStringLiteral("/cut.txt") : QStringLiteral("/copied.txt"));
    WriteFile(lSource, "pasted");
    ASSERT_TRUE(TQivShellClipboard::SetFiles({lSource}, lCase.Cut));
    QStringList lReported;
    QEventLoop lLoop;
    fTree->OnOperation = [&](QObject*, TQivShellOperations pOperations, const QStringList& pFiles, const QString& pTo) {
      lReported.append(OperationNames(pOperations) + QLatin1Char(' ') + pFiles.join(u',') + QStringLiteral(" -> ") +
                       pTo);
      lLoop.quit();
    };
    fTree->setCurrentIndex(ChildNamed(Model(), RootIndex(), QStringLiteral("Alpha")));
    fTree->setFocus();
    QTest::keyClick(fTree.get(), Qt::Key_V, Qt::ControlModifier);
    QTimer::singleShot(cGuardMs, &lLoop, &QEventLoop::quit);
    if (lReported.isEmpty())
      lLoop.exec();
    EXPECT_EQ(lReported, QStringList{QString::fromLatin1(lCase.Expected) + QLatin1Char(' ') + lSource +
                                     QStringLiteral(" -> ") + fFolder + QStringLiteral("/Alpha")})
        << qPrintable(fHost->Errors.join(u'\n'));
    EXPECT_EQ(QFileInfo::exists(lSource), !lCase.Cut);
  }
}

TEST_F(ShellTreeTest, AReadOnlyTreeRefusesDrops)
{
  const QString lSource = fTemp.path() + QStringLiteral("/listed.txt");
  WriteFile(lSource, "kept");
  Expanded(RootIndex());
  const QModelIndex lAlpha = ChildNamed(Model(), RootIndex(), QStringLiteral("Alpha"));
  const QPoint lAt = fTree->visualRect(lAlpha).center();
  const std::unique_ptr<QMimeData> lData = TDragData::CreateMimeData({lSource}, false);
  fTree->SetReadOnly(true);
  EXPECT_FALSE(Model().canDropMimeData(lData.get(), Qt::MoveAction, -1, -1, lAlpha));
  QDragEnterEvent lEnter(lAt, Qt::MoveAction | Qt::CopyAction, lData.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(fTree->viewport(), &lEnter);
  QDragMoveEvent lMove(lAt, Qt::MoveAction | Qt::CopyAction, lData.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(fTree->viewport(), &lMove);
  EXPECT_FALSE(lMove.isAccepted()); // the pointer shows the drop refused
  QDropEvent lDrop(QPointF(lAt), Qt::MoveAction | Qt::CopyAction, lData.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(fTree->viewport(), &lDrop);
  EXPECT_TRUE(QFileInfo::exists(lSource));
  fTree->SetReadOnly(false);
  EXPECT_TRUE(Model().canDropMimeData(lData.get(), Qt::MoveAction, -1, -1, lAlpha));
}

TEST_F(ShellTreeTest, AFolderADragRestsOnOpens)
{
  Expanded(RootIndex());
  const QModelIndex lBeta = ChildNamed(Model(), RootIndex(), QStringLiteral("beta"));
  const QPoint lAt = fTree->visualRect(lBeta).center();
  const std::unique_ptr<QMimeData> lData = TDragData::CreateMimeData({fFolder + QStringLiteral("/file.txt")}, false);
  QSignalSpy lExpanded(fTree.get(), &QTreeView::expanded);
  QCursor::setPos(fTree->viewport()->mapToGlobal(lAt)); // the view opens what is under the pointer
  QDragEnterEvent lEnter(lAt, Qt::MoveAction | Qt::CopyAction, lData.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(fTree->viewport(), &lEnter);
  QDragMoveEvent lMove(lAt, Qt::MoveAction | Qt::CopyAction, lData.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(fTree->viewport(), &lMove);
  ASSERT_TRUE(lExpanded.wait(cGuardMs));
  EXPECT_EQ(lExpanded.first().first().toModelIndex(), lBeta);
  QDragLeaveEvent lLeave;
  QCoreApplication::sendEvent(fTree->viewport(), &lLeave);
}

TEST_F(ShellTreeTest, NewFolderErrorsAreShownOnlyWhenAsked)
{
  // A name the shell item refuses: no folder, and an error only with ShowErrorMessages.
  for (const bool lShow : {false, true}) {
    fHost->Errors.clear();
    fTree->SetShowErrorMessages(lShow);
    fTree->CreateDir(fFolder, QStringLiteral("a/b"), false);
    EXPECT_FALSE(QFileInfo::exists(fFolder + QStringLiteral("/a")));
    EXPECT_EQ(fHost->Errors.size(), lShow ? 1 : 0);
  }
}

// A drop of one file on Alpha with the given keys and the tree's drop settings: what lands
// there (a file, a link to the source, or nothing), whether the source stays, and what is
// reported.
TEST_F(ShellTreeTest, DropsFollowTheKeysCopyModeTheAllowedEffectsAndTheOwnersEvents)
{
  DragDropTest::RegisterDropServices();
  Expanded(RootIndex());
  const QModelIndex lAlpha = ChildNamed(Model(), RootIndex(), QStringLiteral("Alpha"));
  const QPoint lAt = fTree->visualRect(lAlpha).center();
  enum class TLands { File, Link, Nothing };
  struct TCase
  {
    const char* Name;
    Qt::KeyboardModifiers Keys;
    TQivDropEffect CopyMode;
    TQivDropEffects Allowed;
    TQivDropEffect OverMode; // what OnShellDragOver answers; deDefault: leaves it
    bool Execute;            // what OnBeforeShellDrop answers
    TLands Lands;
    bool SourceStays;
    const char* Reported;
  };
  const TQivDropEffects lAny = DropEffectsOf({deDefault});
  for (const TCase& lCase : {
           TCase{"shift moves", Qt::ShiftModifier, deDefault, lAny, deDefault, true, TLands::File, false,
                 "sopMove+sopDrop"},
           TCase{"ctrl copies", Qt::ControlModifier, deDefault, lAny, deDefault, true, TLands::File, true,
                 "sopCopy+sopDrop"},
           TCase{"ctrl+shift links", Qt::ControlModifier | Qt::ShiftModifier, deDefault, lAny, deDefault, true,
                 TLands::Link, true, "sopDrop"},
           TCase{"links on drop", Qt::NoModifier, deLink, lAny, deDefault, true, TLands::Link, true, "sopDrop"},
           TCase{"copies only", Qt::ShiftModifier, deDefault, DropEffectsOf({deCopy}), deDefault, true, TLands::File,
                 true, "sopCopy+sopDrop"},
           TCase{"refused over the node", Qt::NoModifier, deDefault, lAny, deNone, true, TLands::Nothing, true, ""},
           TCase{"vetoed drop", Qt::NoModifier, deDefault, lAny, deDefault, false, TLands::Nothing, true, ""},
       }) {
    const QString lSource = fTemp.path() + QStringLiteral("/dropped.txt");
    const QString lTarget = fFolder + QStringLiteral("/Alpha/dropped.txt");
    QFile::remove(lTarget);
    WriteFile(lSource, "dropped");
    fTree->SetAllowedDropEffects(lCase.Allowed);
    fTree->SetCopyMode(lCase.CopyMode);
    QStringList lOverFiles;
    fTree->OnShellDragOver = [&](QObject*, const QModelIndex& pNode, const QStringList& pFiles, int, int, int,
                                 TQivDropEffect& pMode) {
      EXPECT_EQ(pNode, lAlpha);
      lOverFiles = pFiles;
      if (lCase.OverMode != deDefault)
        pMode = lCase.OverMode;
    };
    fTree->OnBeforeShellDrop = [&](QObject*, const QModelIndex&, const QStringList&, bool& pExecute, int) {
      pExecute = lCase.Execute;
    };
    QString lReported;
    bool lHeard = false;
    fTree->OnOperation = [&](QObject*, TQivShellOperations pOperations, const QStringList&, const QString&) {
      lReported = OperationNames(pOperations);
      lHeard = true;
    };
    const std::unique_ptr<QMimeData> lData = TDragData::CreateMimeData({lSource}, false);
    const Qt::DropActions lActions = Qt::MoveAction | Qt::CopyAction | Qt::LinkAction;
    QDragEnterEvent lEnter(lAt, lActions, lData.get(), Qt::LeftButton, lCase.Keys);
    QCoreApplication::sendEvent(fTree->viewport(), &lEnter);
    QDragMoveEvent lMove(lAt, lActions, lData.get(), Qt::LeftButton, lCase.Keys);
    QCoreApplication::sendEvent(fTree->viewport(), &lMove);
    EXPECT_EQ(lMove.isAccepted(), lCase.OverMode != deNone) << lCase.Name;
    EXPECT_EQ(lOverFiles, QStringList{lSource}) << lCase.Name;
    QDropEvent lDrop(QPointF(lAt), lActions, lData.get(), Qt::LeftButton, lCase.Keys);
    QCoreApplication::sendEvent(fTree->viewport(), &lDrop);
    if (lCase.Lands != TLands::Nothing) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return lHeard; }, cGuardMs)) << lCase.Name;
    }
    EXPECT_EQ(lReported, QString::fromLatin1(lCase.Reported)) << lCase.Name;
    const QFileInfo lLanded(lTarget);
    EXPECT_EQ(lLanded.exists() || lLanded.isSymLink(), lCase.Lands != TLands::Nothing) << lCase.Name;
    EXPECT_EQ(lLanded.isSymLink(), lCase.Lands == TLands::Link) << lCase.Name;
    if (lCase.Lands == TLands::Link) {
      EXPECT_EQ(lLanded.symLinkTarget(), lSource) << lCase.Name;
    }
    EXPECT_EQ(QFileInfo::exists(lSource), lCase.SourceStays) << lCase.Name;
    EXPECT_TRUE(fHost->Errors.isEmpty()) << lCase.Name << qPrintable(fHost->Errors.join(u'\n'));
  }
}

// A drop after a drag with the right button: the drop menu asks, offering what the source
// allows; the effect chosen is carried out and answered, a cancel drops and reports nothing.
TEST_F(ShellTreeTest, ARightButtonDropAsksWhatToDoWithTheEffectsTheSourceAllows)
{
  DragDropTest::RegisterDropServices();
  Expanded(RootIndex());
  const QModelIndex lAlpha = ChildNamed(Model(), RootIndex(), QStringLiteral("Alpha"));
  const QPoint lAt = fTree->visualRect(lAlpha).center();
  constexpr Qt::DropActions cAll = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
  struct TCase
  {
    const char* Name;
    Qt::KeyboardModifiers Keys;
    Qt::DropActions Possible;
    const char* Chosen;   // the entry picked
    const char* Disabled; // the entries shown disabled, joined by '|'
    const char* Reported;
    Qt::DropAction Answer; // IgnoreAction: nothing dropped
  };
  for (const TCase& lCase : {
           TCase{"move", Qt::NoModifier, cAll, "Move Here", "", "sopMove+sopDrop", Qt::MoveAction},
           TCase{"copy despite shift", Qt::ShiftModifier, cAll, "Copy Here", "", "sopCopy+sopDrop", Qt::CopyAction},
           TCase{"link", Qt::NoModifier, Qt::CopyAction | Qt::LinkAction, "Create Link Here", "Move Here", "sopDrop",
                 Qt::LinkAction},
           TCase{"copy only", Qt::NoModifier, Qt::CopyAction, "Copy Here", "Move Here|Create Link Here",
                 "sopCopy+sopDrop", Qt::CopyAction},
           TCase{"cancel", Qt::NoModifier, cAll, "Cancel", "", "", Qt::IgnoreAction},
       }) {
    SCOPED_TRACE(lCase.Name);
    const QString lSource = fTemp.path() + QStringLiteral("/right.txt");
    const QString lTarget = fFolder + QStringLiteral("/Alpha/right.txt");
    QFile::remove(lTarget);
    WriteFile(lSource, "right");
    QString lReported;
    bool lHeard = false;
    fTree->OnOperation = [&](QObject*, TQivShellOperations pOperations, const QStringList&, const QString&) {
      lReported = OperationNames(pOperations);
      lHeard = true;
    };
    QStringList lCaptions;
    QStringList lDisabled;
    // The menu runs its own event loop: the entry is picked from there, by its keys.
    QTimer::singleShot(0, fTree.get(), [&] {
      auto* lMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!lMenu)
        return;
      for (QAction* lAction : lMenu->actions()) {
        lCaptions.append(lAction->isSeparator() ? QStringLiteral("-") : lAction->text());
        if (!lAction->isSeparator() && !lAction->isEnabled())
          lDisabled.append(lAction->text());
        if (lAction->text() == QLatin1String(lCase.Chosen))
          lMenu->setActiveAction(lAction);
      }
      QTest::keyClick(lMenu, Qt::Key_Return);
    });
    const std::unique_ptr<QMimeData> lData = TDragData::CreateMimeData({lSource}, false);
    QDragEnterEvent lEnter(lAt, lCase.Possible, lData.get(), Qt::RightButton, lCase.Keys);
    QCoreApplication::sendEvent(fTree->viewport(), &lEnter);
    QDragMoveEvent lMove(lAt, lCase.Possible, lData.get(), Qt::RightButton, lCase.Keys);
    QCoreApplication::sendEvent(fTree->viewport(), &lMove);
    EXPECT_EQ(fTree->DropButton() & MK_RBUTTON, MK_RBUTTON);
    // The button is up when the drop comes.
    QDropEvent lDrop(QPointF(lAt), lCase.Possible, lData.get(), Qt::NoButton, lCase.Keys);
    QCoreApplication::sendEvent(fTree->viewport(), &lDrop);
    EXPECT_EQ(fTree->DropButton(), 0);
    EXPECT_EQ(lCaptions,
              (QStringList{QStringLiteral("Copy Here"), QStringLiteral("Move Here"), QStringLiteral("Create Link Here"),
                           QStringLiteral("-"), QStringLiteral("Cancel")}));
    EXPECT_EQ(lDisabled.join(u'|'), QLatin1String(lCase.Disabled));
    EXPECT_EQ(lDrop.isAccepted(), lCase.Answer != Qt::IgnoreAction);
    if (lCase.Answer == Qt::IgnoreAction) {
      QCoreApplication::processEvents();
      EXPECT_FALSE(lHeard) << "a cancelled menu drops nothing";
      EXPECT_FALSE(QFileInfo::exists(lTarget));
      EXPECT_TRUE(QFileInfo::exists(lSource));
      continue;
    }
    EXPECT_EQ(lDrop.dropAction(), lCase.Answer);
    EXPECT_TRUE(QTest::qWaitFor([&] { return lHeard; }, cGuardMs));
    EXPECT_EQ(lReported, QString::fromLatin1(lCase.Reported));
    const QFileInfo lLanded(lTarget);
    EXPECT_TRUE(lLanded.exists() || lLanded.isSymLink());
    EXPECT_EQ(lLanded.isSymLink(), lCase.Answer == Qt::LinkAction);
    EXPECT_EQ(QFileInfo::exists(lSource), lCase.Answer != Qt::MoveAction);
    EXPECT_TRUE(fHost->Errors.isEmpty()) << qPrintable(fHost->Errors.join(u'\n'));
  }
}

// A right press on a node opens its menu at the release; moved past the drag distance with
// the button down, it drags the node instead and no menu opens.
TEST_F(ShellTreeTest, TheRightButtonDragsTheNodeOrOpensTheMenuOnRelease)
{
  ASSERT_TRUE(QTest::qWaitForWindowExposed(fTree.get()));
  QWindow* const lWindow = fTree->windowHandle();
  ASSERT_NE(lWindow, nullptr);
  Expanded(RootIndex());
  const QModelIndex lAlpha = ChildNamed(Model(), RootIndex(), QStringLiteral("Alpha"));
  const QPoint lNode = fTree->viewport()->mapTo(fTree.get(), fTree->visualRect(lAlpha).center());
  QStringList lDragged;
  int lButton = 0;
  fTree->OnBeforeShellDrag = [&](QObject*, std::unique_ptr<QMimeData>& pData) {
    lDragged = TDragData::ReadMimeData(*pData).Paths;
    lButton = fTree->DragButton();
    pData.reset(); // the drag itself cannot run offscreen
  };
  struct TCase
  {
    const char* Name;
    int Moved; // pixels moved with the button down
    const char* MenuShownIn;
    bool Dragged;
  };
  const int lFar = QApplication::startDragDistance() + 4;
  for (const TCase& lCase : {TCase{"click", 0, "release", false}, TCase{"drag", lFar, "", true}}) {
    SCOPED_TRACE(lCase.Name);
    lDragged.clear();
    lButton = 0;
    // Where the menu opens: during the press, or at the release.
    EXPECT_EQ(RightPressMenuPhase(lWindow, lNode, lCase.Moved), QLatin1String(lCase.MenuShownIn));
    EXPECT_EQ(lDragged, lCase.Dragged ? QStringList{fFolder + QStringLiteral("/Alpha")} : QStringList());
    EXPECT_EQ(lButton, lCase.Dragged ? MK_RBUTTON : 0);
    EXPECT_EQ(fTree->DragButton(), 0) << "no drag runs afterwards";
  }
}

// Commands on the selected node: the hooks see each first and may refuse it; "NewFolder"
// makes a folder with its editor open, saRename opens the editor unless the tree is
// read-only, roots are not deleted, and a delete is reported once done.
TEST_F(ShellTreeTest, CommandsOnTheSelectedNodePassTheHooksAndTheReadOnlyState)
{
  DragDropTest::RegisterDropServices();
  Expanded(RootIndex());
  const QString lAlpha = fFolder + QStringLiteral("/Alpha");
  const QString lBeta = fFolder + QStringLiteral("/beta");
  QStringList lAsked;
  bool lRefuse = false;
  fTree->OnBeforeShellCommand() = [&](QObject*, const QString& pCommand, const Ref<IItemIdListCollection>&,
                                      bool& pAllow) {
    lAsked.append(pCommand);
    if (lRefuse)
      pAllow = false;
  };
  QStringList lReported;
  fTree->OnOperation = [&](QObject*, TQivShellOperations pOperations, const QStringList& pFiles, const QString&) {
    lReported.append(OperationNames(pOperations) + QLatin1Char(' ') + pFiles.join(u','));
  };
  const auto lSelect = [&](const QString& pPath) { ASSERT_TRUE(fTree->GotoFolder(pPath)); };

  // Nothing selected: nothing runs, no hook is asked.
  fTree->selectionModel()->clearCurrentIndex();
  EXPECT_FALSE(fTree->InvokeCommandOnSelected(TShellCommand(saCopy)));
  EXPECT_TRUE(lAsked.isEmpty());

  // A refused copy leaves the clipboard as it was.
  lSelect(lAlpha);
  ASSERT_TRUE(TQivShellClipboard::SetFiles({fFolder + QStringLiteral("/file.txt")}, false));
  lRefuse = true;
  EXPECT_FALSE(fTree->InvokeCommandOnSelected(TShellCommand(saCopy)));
  EXPECT_EQ(lAsked, QStringList{ShellActionToVerb(saCopy)});
  EXPECT_EQ(ClipboardPaths(), QStringList{fFolder + QStringLiteral("/file.txt")});
  lRefuse = false;
  EXPECT_TRUE(fTree->InvokeCommandOnSelected(TShellCommand(saCopy)));
  EXPECT_EQ(ClipboardPaths(), QStringList{lAlpha});

  // Rename opens the editor, not on a read-only tree.
  fTree->SetReadOnly(true);
  EXPECT_FALSE(fTree->InvokeCommandOnSelected(TShellCommand(saRename)));
  EXPECT_FALSE(fTree->IsEditing());
  EXPECT_FALSE(fTree->InvokeCommandOnSelected(TShellCommand(QStringLiteral("NewFolder"))));
  EXPECT_FALSE(QFileInfo::exists(lAlpha + QStringLiteral("/New Folder")));
  fTree->SetReadOnly(false);
  EXPECT_TRUE(fTree->InvokeCommandOnSelected(TShellCommand(saRename)));
  EXPECT_TRUE(fTree->IsEditing());
  QTest::keyClick(fTree->focusWidget() ? fTree->focusWidget() : fTree.get(), Qt::Key_Escape);

  // "NewFolder" makes a folder inside the selected one and opens its editor.
  lSelect(lAlpha);
  EXPECT_TRUE(fTree->InvokeCommandOnSelected(TShellCommand(QStringLiteral("NewFolder"))));
  EXPECT_TRUE(QFileInfo(lAlpha + QStringLiteral("/New Folder")).isDir());
  EXPECT_TRUE(fTree->IsEditing());
  QTest::keyClick(fTree->focusWidget() ? fTree->focusWidget() : fTree.get(), Qt::Key_Escape);

  // A root is not deleted; a folder below it is, and that is reported.
  fTree->setCurrentIndex(RootIndex());
  EXPECT_FALSE(fTree->InvokeCommandOnSelected(TShellCommand(saDeleteNoUndo)));
  EXPECT_TRUE(QFileInfo(fFolder).isDir());
  lSelect(lBeta);
  EXPECT_TRUE(fTree->InvokeCommandOnSelected(TShellCommand(saDeleteNoUndo)));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !lReported.isEmpty(); }, cGuardMs));
  EXPECT_EQ(lReported, QStringList{QStringLiteral("sopDelete+sopRemove ") + lBeta});
  EXPECT_FALSE(QFileInfo::exists(lBeta));
  EXPECT_TRUE(fHost->Errors.isEmpty()) << qPrintable(fHost->Errors.join(u'\n'));
}

// The menu shown for the selected node answers the verb that ran; OnContextMenuSelect
// hears each chosen verb first and may refuse it, and then nothing runs.
TEST_F(ShellTreeTest, TheShownMenuAnswersTheVerbRunAndTheSelectEventMayRefuseIt)
{
  Expanded(RootIndex());
  ASSERT_TRUE(fTree->GotoFolder(fFolder + QStringLiteral("/Alpha")));
  QStringList lTold;
  bool lAllow = true;
  fTree->OnContextMenuSelect() = [&](const QString& pCommand, bool& pExecute) {
    lTold.append(pCommand);
    pExecute = lAllow;
  };
  struct TCase
  {
    const char* Name;
    bool Allow;
    const char* Chosen; // a verb, or nothing: the menu is closed
    bool Editing;
  };
  for (const TCase& lCase : {TCase{"rename", true, "rename", true}, TCase{"refused", false, "rename", false},
                             TCase{"closed", true, "", false}, TCase{"new folder", true, "NewFolder", true}}) {
    SCOPED_TRACE(lCase.Name);
    lAllow = lCase.Allow;
    lTold.clear();
    QTimer::singleShot(0, fTree.get(), [&] {
      auto* lMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!lMenu)
        return;
      // Picked by its keys, as a user picks it: the menu closes, then the entry runs.
      if (QAction* lAction = FindContextMenuVerb(lMenu, QLatin1String(lCase.Chosen)); lAction && *lCase.Chosen) {
        lMenu->setActiveAction(lAction);
        QTest::keyClick(lMenu, Qt::Key_Return);
      } else
        lMenu->close();
    });
    const QString lRan = fTree->ShowContextMenu(fTree->viewport()->mapToGlobal(QPoint(5, 5)));
    EXPECT_EQ(lTold.join(u',').toLower(), QString::fromLatin1(lCase.Chosen).toLower());
    EXPECT_EQ(lRan.toLower(), lCase.Editing ? QString::fromLatin1(lCase.Chosen).toLower() : QString());
    EXPECT_EQ(fTree->IsEditing(), lCase.Editing);
    if (fTree->IsEditing())
      QTest::keyClick(fTree->focusWidget() ? fTree->focusWidget() : fTree.get(), Qt::Key_Escape);
  }
  // Without a selected node no menu opens.
  fTree->selectionModel()->clearCurrentIndex();
  bool lOpened = false;
  QTimer::singleShot(0, fTree.get(), [&] {
    if (QWidget* lPopup = QApplication::activePopupWidget()) {
      lOpened = true;
      lPopup->close();
    }
  });
  EXPECT_EQ(fTree->ShowContextMenu(QPoint(5, 5)), QString());
  QCoreApplication::processEvents();
  EXPECT_FALSE(lOpened);
}

// The owner's PopupMenu joins the node's menu on the side ShowContextMenuOnTop says, its
// actions shared with the owner's menu and running the owner's code.
TEST_F(ShellTreeTest, TheOwnersEntriesJoinTheNodeMenuOnTheirSide)
{
  Expanded(RootIndex());
  ASSERT_TRUE(fTree->GotoFolder(fFolder + QStringLiteral("/Alpha")));
  QMenu lOwn;
  int lClicked = 0;
  QAction* const lFirst = lOwn.addAction(QStringLiteral("Mark"), [&] { ++lClicked; });
  QAction* const lSecond = lOwn.addAction(QStringLiteral("Compare"));
  // Without an owner's menu the node's menu is the tree's own.
  const std::unique_ptr<QMenu> lPlain = fTree->CreateContextMenu();
  ASSERT_TRUE(lPlain);
  EXPECT_FALSE(lPlain->actions().contains(lFirst));
  fTree->PopupMenu = &lOwn;
  for (const bool lOnTop : {false, true}) {
    SCOPED_TRACE(lOnTop ? "shell entries on top" : "owner's entries on top");
    fTree->SetShowContextMenuOnTop(lOnTop);
    const std::unique_ptr<QMenu> lMenu = fTree->CreateContextMenu();
    ASSERT_TRUE(lMenu);
    const QList<QAction*> lActions = lMenu->actions();
    EXPECT_EQ(lActions.size(), lPlain->actions().size() + 3); // two entries and a separator
    const qsizetype lAt = lActions.indexOf(lFirst);
    ASSERT_GE(lAt, 0);
    ASSERT_LT(lAt + 1, lActions.size());
    EXPECT_EQ(lActions[lAt + 1], lSecond);
    const qsizetype lRefresh = lActions.indexOf(FindContextMenuVerb(lMenu.get(), QStringLiteral("refresh")));
    ASSERT_GE(lRefresh, 0);
    EXPECT_EQ(lRefresh < lAt, lOnTop);
    ASSERT_GE(lOnTop ? lAt - 1 : lAt + 2, 0);
    EXPECT_TRUE(lActions[lOnTop ? lAt - 1 : lAt + 2]->isSeparator());
    lFirst->trigger();
  }
  EXPECT_EQ(lClicked, 2);
  EXPECT_EQ(lOwn.actions(), (QList<QAction*>{lFirst, lSecond})); // the owner's menu keeps them
}

namespace {

// A tree whose drag start the test calls itself.
class TDragProbeTree : public TQivShellTree
{
public:
  using TQivShellTree::startDrag;
};

} // namespace

TEST_F(ShellTreeTest, ADragOutOffersTheNodeUnlessItIsARootOrNoEffectIsAllowed)
{
  TDragProbeTree lTree;
  QAbstractItemModelTester lTester(lTree.ShellModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  lTree.SetRoots({{QStringLiteral("Root"), TQivItemIdList::Parse(fFolder), SF_FILESYSTEMFOLDER}});
  lTree.show();
  const QModelIndex lRoot = lTree.ShellModel()->index(0, 0);
  lTree.expand(lRoot);
  const QModelIndex lAlpha = ChildNamed(*lTree.ShellModel(), lRoot, QStringLiteral("Alpha"));
  ASSERT_TRUE(lAlpha.isValid());
  QStringList lOffered;
  // The owner takes the data away: the drag is cancelled before it starts.
  lTree.OnBeforeShellDrag = [&](QObject*, std::unique_ptr<QMimeData>& pData) {
    lOffered = TDragData::ReadMimeData(*pData).Paths;
    pData.reset();
  };
  struct TCase
  {
    bool Root;
    TQivDropEffects Allowed;
    bool Offered;
  };
  for (const TCase& lCase :
       {TCase{false, DropEffectsOf({deDefault}), true}, TCase{true, DropEffectsOf({deDefault}), false},
        TCase{false, DropEffectsOf({deNone}), false}}) {
    lOffered.clear();
    lTree.SetAllowedDragEffects(lCase.Allowed);
    lTree.setCurrentIndex(lCase.Root ? lRoot : lAlpha);
    lTree.startDrag(Qt::CopyAction | Qt::MoveAction);
    EXPECT_EQ(lOffered, lCase.Offered ? QStringList{fFolder + QStringLiteral("/Alpha")} : QStringList());
  }
}

// With CustomIcons each node's path is offered to the custom-icon handler on the main
// thread as it is drawn: its picture is drawn instead of the node's icon when its index is
// within the handler's list, its caption instead of the node's name; off, nothing is asked.
TEST_F(ShellTreeTest, CustomIconsDrawTheHandlersPictureAndCaption)
{
  Expanded(RootIndex());
  const QString lAlpha = fFolder + QStringLiteral("/Alpha");
  const QString lBeta = fFolder + QStringLiteral("/beta");
  TQivImageCollection lCollection;
  QImage lPicture(16, 16, QImage::Format_ARGB32);
  lPicture.fill(Qt::red);
  lCollection.AddEntry(QStringLiteral("custom"), {lPicture});
  TQivVirtualImageList lList(&lCollection, 16, 16, nullptr);
  QStringList lAsked;
  bool lOtherThread = false;
  TGlobalCustomIconHandler::SetOnGetCustomIconForPath(
      [&](QObject* Sender, const QString& pPath, TCustomizeIconEventArgs& pArgs) {
        if (Sender != fTree.get())
          return;
        lOtherThread = lOtherThread || QThread::currentThread() != qApp->thread();
        lAsked.append(pPath);
        if (pPath == lAlpha) {
          pArgs.SetImageList(&lList);
          pArgs.SetImageIndex(0);
          pArgs.SetCaption(QStringLiteral("Scans"));
        } else if (pPath == lBeta) {
          pArgs.SetImageList(&lList);
          pArgs.SetImageIndex(1); // past the list's end: no picture
        }
      });
  const auto lRemove = qScopeGuard([] { TGlobalCustomIconHandler::SetOnGetCustomIconForPath({}); });
  const auto lPaint = [&](const QModelIndex& pIndex) {
    QImage lImage(200, 24, QImage::Format_ARGB32);
    lImage.fill(Qt::white);
    QPainter lPainter(&lImage);
    QStyleOptionViewItem lOption;
    lOption.initFrom(fTree->viewport());
    lOption.rect = lImage.rect();
    lOption.features |= QStyleOptionViewItem::HasDisplay;
    fTree->itemDelegate()->paint(&lPainter, lOption, pIndex);
    lPainter.end();
    return lImage;
  };
  const auto lRedPixels = [](const QImage& pImage) {
    int lCount = 0;
    for (int y = 0; y < pImage.height(); ++y)
      for (int x = 0; x < pImage.width(); ++x)
        lCount += pImage.pixelColor(x, y) == QColor(Qt::red);
    return lCount;
  };
  const QModelIndex lAlphaIndex = ChildNamed(Model(), RootIndex(), QStringLiteral("Alpha"));
  const QModelIndex lBetaIndex = ChildNamed(Model(), RootIndex(), QStringLiteral("beta"));
  ASSERT_TRUE(lAlphaIndex.isValid() && lBetaIndex.isValid());
  struct TCase
  {
    const char* Name;
    bool CustomIcons;
    QModelIndex Index;
    bool Red;
    const char* Asked; // the path offered, relative to the root; empty: none
  };
  for (const TCase& lCase :
       {TCase{"customised", true, lAlphaIndex, true, "/Alpha"},
        TCase{"index past the list", true, lBetaIndex, false, "/beta"}, TCase{"off", false, lAlphaIndex, false, ""}}) {
    SCOPED_TRACE(lCase.Name);
    fTree->SetCustomIcons(lCase.CustomIcons);
    lAsked.clear();
    const QImage lImage = lPaint(lCase.Index);
    EXPECT_EQ(lRedPixels(lImage) >= 16 * 16, lCase.Red);
    EXPECT_EQ(lAsked, *lCase.Asked ? QStringList{fFolder + QLatin1String(lCase.Asked)} : QStringList());
  }
  EXPECT_FALSE(lOtherThread);
  // The caption: Alpha drawn with the handler's caption looks as a node named so.
  fTree->SetCustomIcons(true);
  TGlobalCustomIconHandler::SetOnGetCustomIconForPath(
      [&](QObject*, const QString& pPath, TCustomizeIconEventArgs& pArgs) {
        if (pPath == lAlpha)
          pArgs.SetCaption(QStringLiteral("beta"));
      });
  EXPECT_EQ(lPaint(lAlphaIndex), lPaint(lBetaIndex));
  fTree->SetCustomIcons(false);
  EXPECT_NE(lPaint(lAlphaIndex), lPaint(lBetaIndex));
}

// A tree that shows files over a desktop of the test's own, whose Recorder opens text files.
class ShellTreeDesktop : public FixtureDesktopTest
{
protected:
  void SetUp() override
  {
    FixtureDesktopTest::SetUp();
    WriteFixtureFile(fDir.filePath(S("data/applications/korvalin-recorder.desktop")),
                     "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + fScript.toUtf8() +
                         " --open %f\nMimeType=text/plain;\n");
    fFolder = fDir.filePath(S("files"));
    WriteFixtureFile(fFolder + S("/todo.txt"), "to do\n");
    QDir().mkpath(fFolder + S("/inner"));
    fTree = std::make_unique<TQivShellTree>();
    fTester = std::make_unique<QAbstractItemModelTester>(fTree->ShellModel(),
                                                         QAbstractItemModelTester::FailureReportingMode::Fatal);
    fTree->SetShowFiles(true);
    fTree->SetRoots({{S("Files"), TQivItemIdList::Parse(fFolder), SF_FILESYSTEMFOLDER}});
    fTree->resize(300, 400);
    fTree->show();
    fTree->expand(fTree->ShellModel()->index(0, 0));
  }
  void TearDown() override
  {
    fTester.reset();
    fTree.reset();
  }

  QString fFolder;
  std::unique_ptr<TQivShellTree> fTree;
  std::unique_ptr<QAbstractItemModelTester> fTester;
};

// A double click on a file node opens the file with its default application.
TEST_F(ShellTreeDesktop, ADoubleClickOnAFileNodeRunsItsDefaultAction)
{
  const QModelIndex lFile = ChildNamed(*fTree->ShellModel(), fTree->ShellModel()->index(0, 0), S("todo.txt"));
  ASSERT_TRUE(lFile.isValid());
  QTest::mouseDClick(fTree->viewport(), Qt::LeftButton, Qt::NoModifier, fTree->visualRect(lFile).center());
  EXPECT_EQ(fTree->currentIndex(), lFile);
  EXPECT_EQ(RecordedArguments(), (QList<QByteArray>{"--open", EncodeFileName(fFolder + S("/todo.txt"))}));
}

namespace {

// Answers every question with one button and keeps the questions' texts.
class TAnsweringHost : public TInterfacedObject, public virtual IQivDialogHost, public virtual IQivTaskDialogHost
{
public:
  explicit TAnsweringHost(TQivDialogResult pAnswer)
      : fAnswer(pAnswer)
  {
  }
  void ShowErrorDialog(const QString& pTitle, const QString& pMessage) override
  {
    Errors.append(pTitle + QStringLiteral(": ") + pMessage);
  }
  int ShowTaskDialog(const TTaskDialogProperties& pProperties) override
  {
    Questions.append(pProperties.Text);
    return TDialog::ModalResultOf(fAnswer);
  }

  QStringList Questions;
  QStringList Errors;

private:
  TQivDialogResult fAnswer;
};

} // namespace

TEST_F(ShellTreeTest, TheOwnersPopupHookMayShowItsOwnMenuInstead)
{
  Expanded(RootIndex());
  ASSERT_TRUE(fTree->GotoFolder(fFolder + QStringLiteral("/Alpha")));
  QList<QPoint> lAsked;
  bool lHandled = true;
  fTree->OnContextPopup = [&](QObject* Sender, const QPoint& pPos, bool& pHandled) {
    EXPECT_EQ(Sender, fTree.get());
    lAsked.append(pPos);
    pHandled = lHandled;
  };
  for (const bool lCase : {true, false}) {
    SCOPED_TRACE(lCase ? "handled" : "not handled");
    lHandled = lCase;
    lAsked.clear();
    bool lOpened = false;
    QTimer::singleShot(0, fTree.get(), [&] {
      if (QWidget* lPopup = QApplication::activePopupWidget()) {
        lOpened = true;
        lPopup->close();
      }
    });
    EXPECT_EQ(fTree->ShowContextMenu(fTree->viewport()->mapToGlobal(QPoint(7, 9))), QString());
    QCoreApplication::processEvents();
    EXPECT_EQ(lAsked, QList<QPoint>{QPoint(7, 9)}); // in the viewport's coordinates
    EXPECT_EQ(lOpened, !lCase);
  }
}

TEST_F(ShellTreeTest, EmptyTrashAsksFirstThenListsTheTrashAgainAndRefreshesTheLinkFully)
{
  const QString lData = fTemp.path() + QStringLiteral("/data");
  const TScopedEnvironmentVariable lDataHome("XDG_DATA_HOME", EncodeFileName(lData));
  const QString lTrash = lData + QStringLiteral("/Trash");
  TQivShellLink lLink(Make<TFlatHistory>());
  const Ref<TRecordingControl> lOther = Make<TRecordingControl>();
  lLink.RegisterShellControl(lOther);
  fTree->SetShellLink(&lLink);
  fTree->SetShowFiles(true);
  fTree->SetRoots({{QStringLiteral("Root"), TQivItemIdList::Parse(fFolder), SF_FILESYSTEMFOLDER},
                   MakeShellTreeRoot(TQivItemIdList::Parse(lTrash + QStringLiteral("/files")), SF_BITBUCKET)});
  const QString lEmpty = QLatin1String(cEmptyTrashVerb);
  fTree->setCurrentIndex(RootIndex());
  EXPECT_FALSE(FindContextMenuVerb(fTree->CreateContextMenu().get(), lEmpty)); // a plain folder
  struct TCase
  {
    const char* Name;
    TQivDialogResult Answer;
    bool Emptied;
  };
  for (const TCase& lCase : {TCase{"declined", drNo, false}, TCase{"confirmed", drYes, true}}) {
    SCOPED_TRACE(lCase.Name);
    MakeFolder(lTrash + QStringLiteral("/info"));
    MakeFolder(lTrash + QStringLiteral("/files"));
    WriteFile(lTrash + QStringLiteral("/files/old.txt"), "old");
    WriteFile(lTrash + QStringLiteral("/info/old.txt.trashinfo"),
              "[Trash Info]\nPath=/tmp/old.txt\nDeletionDate=2026-01-01T00:00:00\n");
    const QModelIndex lTrashRoot = Expanded(Model().index(1, 0));
    fTree->setCurrentIndex(lTrashRoot);
    Model().RefreshNode(Model().NodeOf(lTrashRoot));
    ASSERT_EQ(Captions(Model(), lTrashRoot), QStringList{QStringLiteral("old.txt")});
    EXPECT_TRUE(FindContextMenuVerb(fTree->CreateContextMenu().get(), lEmpty));
    const Ref<TAnsweringHost> lHost = Make<TAnsweringHost>(lCase.Answer);
    TDialog::SetHost(lHost);
    lOther->Refreshes.clear();
    EXPECT_EQ(fTree->InvokeCommandOnSelected(TShellCommand(lEmpty)), lCase.Emptied);
    TDialog::SetHost(fHost);
    EXPECT_EQ(lHost->Questions.size(), 1);
    EXPECT_EQ(QFileInfo::exists(lTrash + QStringLiteral("/files/old.txt")), !lCase.Emptied);
    EXPECT_EQ(QFileInfo::exists(lTrash + QStringLiteral("/info/old.txt.trashinfo")), !lCase.Emptied);
    EXPECT_EQ(Captions(Model(), lTrashRoot).isEmpty(), lCase.Emptied);
    EXPECT_EQ(lOther->Refreshes.contains(rfFull), lCase.Emptied);
  }
  // A trash is no folder one keeps as a bookmark.
  const TScopedEnvironmentVariable lConfigHome("XDG_CONFIG_HOME",
                                               EncodeFileName(fTemp.path() + QStringLiteral("/config")));
  EXPECT_FALSE(fTree->InvokeCommandOnSelected(TShellCommand(saPinToHome)));
  EXPECT_FALSE(QFileInfo::exists(fTemp.path() + QStringLiteral("/config/gtk-3.0/bookmarks")));
  fTree->SetShellLink(nullptr);
}
