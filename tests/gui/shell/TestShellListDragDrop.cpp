// The effect the keys of a drag choose. Drag and drop of the folder list offscreen, with
// synthetic drag events that carry the window system's mime data: a drop on a folder row
// copies, moves or links per the keys through the file-operation engine; the " .. " row
// takes drops for the parent folder; file rows and the empty area give the drop to the
// shown folder; foreign data, a folder dropped into itself or below itself, and a read-only
// list change nothing; a drop with the right button asks what to do, offering what the source
// allows, and a press of that button drags the rows or opens their menu on release; the
// events and the copy mode narrow or veto drops; the drag data of
// the selected rows; dropped files are selected once their rows arrive; the list's drag
// data dropped on the folder tree moves the file.
#include "gui/shell/Qiv.Shell.Controls.ShellDrop.h"
#include "presenters/framework/Qiv.VizoZorerEvorizizuz.DragManager.h"
#include "tests/gui/shell/ShellListDropTestSupport.h"

#include <QMenu>
#include <QTest>
#include <QWindow>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// EffectOfKeyState is called directly with plain numbers, so this test needs no list, window or
// events.
TEST(ShellDrop, TheKeysChooseTheEffectWithinWhatIsAllowed)
{
  constexpr int cAll = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
  struct TCase
  {
    int KeyState;
    int Allowed;
    bool Cut;
    int Proposed;
    int Effect;
  };
  // Each row reads key state, allowed effects, cut, proposal and expected effect. With no modifier
  // key, cut data outranks the proposal: in the third row a proposed copy becomes a move. A held
  // Ctrl outranks both, so the fourth row copies data that was cut and proposed as a move. In the
  // last row the keys, the cut flag and the proposal all ask for a move, yet an empty set of
  // allowed effects still gives DROPEFFECT_NONE.
  const TCase lCases[] = {
      {MK_LBUTTON, cAll, false, DROPEFFECT_MOVE, DROPEFFECT_MOVE}, // the source's proposal
      {MK_LBUTTON, cAll, false, DROPEFFECT_COPY, DROPEFFECT_COPY},
      {MK_LBUTTON, cAll, true, DROPEFFECT_COPY, DROPEFFECT_MOVE}, // cut data moves
      {MK_CONTROL, cAll, true, DROPEFFECT_MOVE, DROPEFFECT_COPY},
      {MK_SHIFT, cAll, false, DROPEFFECT_COPY, DROPEFFECT_MOVE},
      {MK_CONTROL | MK_SHIFT, cAll, false, DROPEFFECT_MOVE, DROPEFFECT_LINK},
      // What is not allowed falls back: copy, then move, then link.
      {MK_CONTROL | MK_SHIFT, DROPEFFECT_COPY | DROPEFFECT_MOVE, false, DROPEFFECT_MOVE, DROPEFFECT_COPY},
      {MK_SHIFT, DROPEFFECT_COPY, false, DROPEFFECT_MOVE, DROPEFFECT_COPY},
      {MK_CONTROL, DROPEFFECT_MOVE | DROPEFFECT_LINK, false, DROPEFFECT_COPY, DROPEFFECT_MOVE},
      {MK_LBUTTON, DROPEFFECT_LINK, false, DROPEFFECT_NONE, DROPEFFECT_LINK},
      {MK_SHIFT, DROPEFFECT_NONE, true, DROPEFFECT_MOVE, DROPEFFECT_NONE},
  };
  // The inputs are streamed into the message because a failed EXPECT goes on with the next row and
  // would not say which one failed.
  for (const TCase& lCase : lCases)
    EXPECT_EQ(TShellDrop::EffectOfKeyState(lCase.KeyState, lCase.Allowed, lCase.Cut, lCase.Proposed), lCase.Effect)
        << lCase.KeyState << ' ' << lCase.Allowed << ' ' << lCase.Cut << ' ' << lCase.Proposed;
}

// Each case drops its own file, named after the case, so the four results gather in the same
// target folder without a name clash.
TEST_F(ShellListDropTest, ADropOnAFolderRowCopiesMovesOrLinksPerTheKeys)
{
  struct TCase
  {
    const char* Name;
    Qt::KeyboardModifiers Modifiers;
    // In the three cases with keys the proposal differs from the expected answer, so a list that
    // merely echoed the proposal would fail. Ctrl, for example, is offered a move and must copy.
    Qt::DropAction Proposed;
    TQivShellOperation Kind; // sopCopy, sopMove, or sopDrop alone for a link
    Qt::DropAction Answer;
  };
  const TCase lCases[] = {
      {"plain", Qt::NoModifier, Qt::MoveAction, sopMove, Qt::MoveAction},
      {"ctrl", Qt::ControlModifier, Qt::MoveAction, sopCopy, Qt::CopyAction},
      {"shift", Qt::ShiftModifier, Qt::CopyAction, sopMove, Qt::MoveAction},
      {"ctrl-shift", Qt::ControlModifier | Qt::ShiftModifier, Qt::MoveAction, sopDrop, Qt::LinkAction},
  };
  const QString lTarget = fShown + u"/target"_s;
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    const QString lSource = fOutside + u'/' + QLatin1String(lCase.Name) + u".txt"_s;
    const QString lDropped = lTarget + u'/' + QLatin1String(lCase.Name) + u".txt"_s;
    WriteFile(lSource, lCase.Name);
    // Reports pile up over the cases and WaitForReports takes a total, so the count before the
    // drop is kept. The third case starts at 2 and waits for 3.
    const qsizetype lReported = fReports.size();
    const std::unique_ptr<QMimeData> lData = TDragData::CreateMimeData({lSource}, false);
    const TDropAnswer lAnswer = DragAndDrop(*lData, PointOf(Row("target")), lCase.Modifiers, lCase.Proposed);
    EXPECT_TRUE(lAnswer.EnterAccepted);
    EXPECT_TRUE(lAnswer.MoveAccepted);
    EXPECT_EQ(lAnswer.MoveAction, lCase.Answer);
    // fHighlightedRow still holds the row seen during the drag after the drop has ended, while
    // IsDropItemHighlighted gives the list's present state. That is why both can be checked here.
    EXPECT_EQ(fHighlightedRow, Row("target")) << "the folder row is highlighted as the drop target";
    EXPECT_TRUE(lAnswer.DropAccepted);
    EXPECT_EQ(lAnswer.DropAction, lCase.Answer);
    EXPECT_FALSE(fList->IsDropItemHighlighted()) << "the highlight goes with the drop";

    // An accepted drop only means that the work was handed over. The report marks its end, so
    // every check on the disk must come after this wait.
    ASSERT_TRUE(WaitForReports(lReported + 1)) << qPrintable(fHost->Errors.join(u'\n'));
    const TReport& lReport = fReports.last();
    // The set starts with sopDrop and takes in the case's kind. For a link that kind is sopDrop
    // again, so nothing is added and the expected set stays {sopDrop}.
    TQivShellOperations lExpected{sopDrop};
    lExpected.Include(lCase.Kind);
    EXPECT_EQ(lReport.Operations, lExpected);
    EXPECT_EQ(lReport.Paths, QStringList{lSource});
    EXPECT_EQ(lReport.Destination, lTarget);
    const QFileInfo lResult(lDropped);
    // QFileInfo::exists follows symbolic links, so in the link case this also requires that the
    // link leads to an existing file.
    EXPECT_TRUE(lResult.exists());
    EXPECT_EQ(lResult.isSymLink(), lCase.Answer == Qt::LinkAction);
    if (lCase.Answer == Qt::LinkAction) {
      EXPECT_EQ(lResult.symLinkTarget(), lSource);
    }
    // Only a move may take the source away; after a copy or a link it must still be there.
    EXPECT_EQ(QFileInfo::exists(lSource), lCase.Answer != Qt::MoveAction);
  }
}

// The choice in the menu decides the effect, not the keys: one case holds Shift, which means a
// move with the left button, and still copies.
TEST_F(ShellListDropTest, ARightButtonDropAsksWhatToDoWithTheEffectsTheSourceAllows)
{
  struct TCase
  {
    const char* Name;
    Qt::KeyboardModifiers Modifiers;
    // What the source offers decides which entries are enabled. Copy and link without move, for
    // example, leaves "Move Here" visible but disabled.
    Qt::DropActions Possible;
    const char* Chosen;      // the entry picked
    const char* Disabled;    // the entries shown disabled, joined by '|'
    TQivShellOperation Kind; // sopCopy, sopMove, or sopDrop alone for a link
    Qt::DropAction Answer;   // IgnoreAction: nothing dropped
  };
  constexpr Qt::DropActions cAll = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
  const TCase lCases[] = {
      {"move", Qt::NoModifier, cAll, "Move Here", "", sopMove, Qt::MoveAction},
      {"copy-despite-shift", Qt::ShiftModifier, cAll, "Copy Here", "", sopCopy, Qt::CopyAction},
      {"link", Qt::NoModifier, Qt::CopyAction | Qt::LinkAction, "Create Link Here", "Move Here", sopDrop,
       Qt::LinkAction},
      {"copy-only", Qt::NoModifier, Qt::CopyAction, "Copy Here", "Move Here|Create Link Here", sopCopy, Qt::CopyAction},
      {"cancel", Qt::NoModifier, cAll, "Cancel", "", sopDrop, Qt::IgnoreAction},
  };
  const QString lTarget = fShown + u"/target"_s;
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    const QString lSource = fOutside + u'/' + QLatin1String(lCase.Name) + u".txt"_s;
    const QString lDropped = lTarget + u'/' + QLatin1String(lCase.Name) + u".txt"_s;
    WriteFile(lSource, lCase.Name);
    const qsizetype lReported = fReports.size();
    // The timer's lambda fills both lists by reference while DragAndDrop is still running, because
    // the drop returns only after the menu has closed. They can therefore be compared right after
    // the call.
    QStringList lCaptions;
    QStringList lDisabled;
    // The menu runs its own event loop: the entry is picked from there, by its keys.
    QTimer::singleShot(0, fList.get(), [&] {
      // With no popup open the cast gives null and the lambda returns. The captions then stay
      // empty and the comparison after the drop fails, instead of a null menu being used.
      auto* lMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!lMenu)
        return;
      for (QAction* lAction : lMenu->actions()) {
        // Separators are noted as "-", so that a single comparison covers the entries, their order
        // and the place of the separator.
        lCaptions.append(lAction->isSeparator() ? u"-"_s : lAction->text());
        if (!lAction->isSeparator() && !lAction->isEnabled())
          lDisabled.append(lAction->text());
        // This only makes the entry the current one. The Return key after the loop triggers it and
        // closes the menu, which lets the drop go on.
        if (lAction->text() == QLatin1String(lCase.Chosen))
          lMenu->setActiveAction(lAction);
      }
      QTest::keyClick(lMenu, Qt::Key_Return);
    });
    const std::unique_ptr<QMimeData> lData = TDragData::CreateMimeData({lSource}, false);
    // The proposal is a move in every case, even where the source does not allow one. A copy or
    // link answer must therefore come from the chosen entry.
    const TDropAnswer lAnswer = DragAndDrop(*lData, PointOf(Row("target")), lCase.Modifiers, Qt::MoveAction,
                                            lCase.Possible & cAll, Qt::RightButton);
    EXPECT_EQ(lCaptions, (QStringList{u"Copy Here"_s, u"Move Here"_s, u"Create Link Here"_s, u"-"_s, u"Cancel"_s}));
    EXPECT_EQ(lDisabled.join(u'|'), QLatin1String(lCase.Disabled));
    EXPECT_EQ(lAnswer.DropAccepted, lCase.Answer != Qt::IgnoreAction);
    if (lAnswer.DropAccepted) {
      EXPECT_EQ(lAnswer.DropAction, lCase.Answer);
    }
    if (lCase.Answer == Qt::IgnoreAction) {
      // No report can be waited for when nothing should happen. Queued work is run first, so that
      // an operation started by mistake has a chance to show up in fReports.
      RunQueuedWork();
      EXPECT_EQ(fReports.size(), lReported) << "a cancelled menu drops nothing";
      EXPECT_FALSE(QFileInfo::exists(lDropped));
      EXPECT_TRUE(QFileInfo::exists(lSource));
      // The cancelled case must leave here, since the wait below expects one more report. Its Kind
      // value is never looked at.
      continue;
    }
    ASSERT_TRUE(WaitForReports(lReported + 1)) << qPrintable(fHost->Errors.join(u'\n'));
    TQivShellOperations lExpected{sopDrop};
    lExpected.Include(lCase.Kind);
    EXPECT_EQ(fReports.last().Operations, lExpected);
    EXPECT_EQ(fReports.last().Destination, lTarget);
    const QFileInfo lResult(lDropped);
    EXPECT_TRUE(lResult.exists());
    EXPECT_EQ(lResult.isSymLink(), lCase.Answer == Qt::LinkAction);
    EXPECT_EQ(QFileInfo::exists(lSource), lCase.Answer != Qt::MoveAction);
  }
}

TEST_F(ShellListDropTest, TheRightButtonDragsTheRowsOrOpensTheMenuOnRelease)
{
  // The mouse input goes through the native window, so the list has to be exposed and have a
  // window handle before anything is pressed.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(fList.get()));
  QWindow* const lWindow = fList->windowHandle();
  ASSERT_NE(lWindow, nullptr);
  // PointOf gives viewport coordinates, while the press is made in those of the list's window. The
  // two differ by whatever lies around the viewport, such as a header or a frame.
  const auto lAt = [&](const QPoint& pInViewport) { return fList->viewport()->mapTo(fList.get(), pInViewport); };
  const QPoint lRow = PointOf(Row("a.txt"));
  QStringList lDragged;
  fList->OnBeforeShellDrag = [&](QObject*, std::unique_ptr<QMimeData>& pData) {
    // The paths have to be read before the reset, which destroys the mime data. The emptied
    // pointer also tells the list not to start the drag.
    lDragged = TDragData::ReadMimeData(*pData).Paths;
    pData.reset(); // the drag itself cannot run offscreen
  };

  struct TCase
  {
    const char* Name;
    int Moved; // pixels moved with the button down
    // The phase in which the menu appeared, as RightPressMenuPhase names it; an empty string means
    // that no menu appeared.
    const char* MenuShownIn;
    bool Dragged;
  };
  // A few pixels beyond the threshold at which Qt regards a movement as a drag: with a distance of
  // 10 the pointer moves 14.
  const int lFar = QApplication::startDragDistance() + 4;
  for (const TCase& lCase : {TCase{"click", 0, "release", false}, TCase{"drag", lFar, "", true}}) {
    SCOPED_TRACE(lCase.Name);
    lDragged.clear();
    // Where the menu opens: during the press, or at the release.
    EXPECT_EQ(RightPressMenuPhase(lWindow, lAt(lRow), lCase.Moved), QLatin1String(lCase.MenuShownIn));
    // The test selects no row itself, so the press on a.txt is what must bring that file into the
    // drag data.
    EXPECT_EQ(lDragged, lCase.Dragged ? QStringList{fShown + u"/a.txt"_s} : QStringList());
  }
}

TEST_F(ShellListDropTest, TheParentRowTakesDropsForTheParentFolder)
{
  const QString lSource = fOutside + u"/up.txt"_s;
  WriteFile(lSource, "up");
  // The parent row cannot be found by the name "..", so the test addresses it by its index, 0. The
  // next check makes sure that row 0 really is the parent row.
  ASSERT_EQ(Row(".."), -1);
  ASSERT_TRUE(fList->Model()->Item(0).IsParentFolderItem);
  // The shown folder lies directly in fTemp, which makes fTemp.path() the folder that row 0 stands
  // for.
  EXPECT_EQ(fList->GetDropTargetFor(0), fTemp.path());
  const std::unique_ptr<QMimeData> lData = TDragData::CreateMimeData({lSource}, false);
  const TDropAnswer lAnswer = DragAndDrop(*lData, PointOf(0), Qt::ShiftModifier);
  EXPECT_EQ(fHighlightedRow, 0);
  EXPECT_TRUE(lAnswer.DropAccepted);
  ASSERT_TRUE(WaitForReports(1)) << qPrintable(fHost->Errors.join(u'\n'));
  EXPECT_EQ(fReports.last().Destination, fTemp.path());
  EXPECT_TRUE(QFileInfo::exists(fTemp.path() + u"/up.txt"_s));
  EXPECT_FALSE(QFileInfo::exists(lSource));
}

TEST_F(ShellListDropTest, AFileRowAndTheEmptyAreaGiveTheDropToTheShownFolder)
{
  struct TCase
  {
    const char* Name;
    bool OnFileRow;
  };
  for (const TCase lCase : {TCase{"on-file.txt", true}, TCase{"on-empty.txt", false}}) {
    SCOPED_TRACE(lCase.Name);
    const QString lSource = fOutside + u'/' + QLatin1String(lCase.Name);
    WriteFile(lSource, "x");
    const qsizetype lReported = fReports.size();
    const std::unique_ptr<QMimeData> lData = TDragData::CreateMimeData({lSource}, false);
    const QPoint lAt = lCase.OnFileRow ? PointOf(Row("a.txt")) : EmptyArea();
    // Guards the setup: the first point must hit a row and the second none. Otherwise both cases
    // could test the same path unnoticed.
    ASSERT_EQ(fList->indexAt(lAt).isValid(), lCase.OnFileRow);
    const TDropAnswer lAnswer = DragAndDrop(*lData, lAt, Qt::ShiftModifier);
    // Row -1 stands for the shown folder. A file row cannot take a drop itself, so it is not
    // highlighted even with the pointer on it.
    EXPECT_EQ(fHighlightedRow, -1) << "nothing is highlighted for the shown folder";
    EXPECT_TRUE(lAnswer.MoveAccepted);
    EXPECT_TRUE(lAnswer.DropAccepted);
    ASSERT_TRUE(WaitForReports(lReported + 1)) << qPrintable(fHost->Errors.join(u'\n'));
    EXPECT_EQ(fReports.last().Destination, fShown);
    EXPECT_TRUE(QFileInfo::exists(fShown + u'/' + QLatin1String(lCase.Name)));
    EXPECT_FALSE(QFileInfo::exists(lSource));
  }
}

TEST_F(ShellListDropTest, ForeignDataADropIntoItselfAndAReadOnlyListChangeNothing)
{
  const QString lLocal = fOutside + u"/local.txt"_s;
  WriteFile(lLocal, "local");
  const QString lTarget = fShown + u"/target"_s;
  struct TCase
  {
    const char* Name;
    // The raw bytes of a text/uri-list, in which each URI ends with CR LF. Writing them by hand
    // allows remote URIs and foreign host names.
    QByteArray UriList;
    const char* Row; // nullptr: the empty area
    bool ReadOnly;
  };
  // A single remote URI refuses the whole drop, the local file beside it included. The last case
  // uses data and a row that a writable list would accept, so ReadOnly alone is the reason for its
  // refusal.
  const TCase lCases[] = {
      {"a remote URI beside a local one", EncodedFileUri(lLocal) + "\r\nhttp://host/x\r\n", "target", false},
      {"another host's file", "file://elsewhere" + EncodeFileName(lLocal) + "\r\n", "target", false},
      {"a folder onto its own row", EncodedFileUri(lTarget) + "\r\n", "target", false},
      {"the shown folder onto its empty area", EncodedFileUri(fShown) + "\r\n", nullptr, false},
      {"files already in the shown folder", EncodedFileUri(fShown + u"/a.txt"_s) + "\r\n", nullptr, false},
      {"a read-only list", EncodedFileUri(lLocal) + "\r\n", "target", true},
  };
  // Contents of all three folders before any drop. The same sum, in the same order, is compared at
  // the end, so an entry added, lost or moved in one of them shows up.
  const QStringList lBefore = Listing(fShown) + Listing(lTarget) + Listing(fOutside);
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    fList->Model()->ReadOnly = lCase.ReadOnly;
    QMimeData lData;
    lData.setData(u"text/uri-list"_s, lCase.UriList);
    const TDropAnswer lAnswer =
        DragAndDrop(lData, lCase.Row ? PointOf(Row(lCase.Row)) : EmptyArea(), Qt::ShiftModifier);
    EXPECT_FALSE(lAnswer.MoveAccepted);
    EXPECT_FALSE(lAnswer.DropAccepted);
  }
  // The last case left the list read-only. Without this reset the next drop would be refused for
  // that reason and not because of the folders.
  fList->Model()->ReadOnly = false;
  // A folder below the dragged one refuses it as well.
  ShowFolder(lTarget);
  QMimeData lIntoInner;
  lIntoInner.setData(u"text/uri-list"_s, EncodedFileUri(lTarget) + "\r\n");
  // The list now shows the target folder itself, so this drops a folder onto its own subfolder.
  // The row is looked up only now because row numbers belong to the folder shown.
  EXPECT_FALSE(DragAndDrop(lIntoInner, PointOf(Row("inner")), Qt::ShiftModifier).DropAccepted);
  RunQueuedWork();
  EXPECT_TRUE(fReports.isEmpty());
  EXPECT_EQ(Listing(fShown) + Listing(lTarget) + Listing(fOutside), lBefore);
}

// The three blocks build on one another: they share lForced and the growing list of reports, which
// holds 1 after the first, 2 after the second and still 2 after the veto.
TEST_F(ShellListDropTest, TheEventsAndTheCopyModeNarrowOrVetoADrop)
{
  const QString lTarget = fShown + u"/target"_s;
  QList<int> lAskedRows;
  TQivDropEffect lForced = deDefault;
  fList->OnShellDragOver = [&](QObject*, int pRow, const QStringList& pFiles, int, int, int, TQivDropEffect& pMode) {
    EXPECT_EQ(pFiles.size(), 1);
    lAskedRows.append(pRow);
    // Only folder rows get the forced effect. The question for the shown folder comes with row -1
    // and keeps its mode, which leaves the list a target to fall back to.
    if (pRow >= 0)
      pMode = lForced;
  };
  // The event forbids the folder row: the shown folder is offered instead.
  {
    const QString lSource = fOutside + u"/refused-row.txt"_s;
    WriteFile(lSource, "x");
    lForced = deNone;
    const std::unique_ptr<QMimeData> lData = TDragData::CreateMimeData({lSource}, false);
    const TDropAnswer lAnswer = DragAndDrop(*lData, PointOf(Row("target")), Qt::ShiftModifier);
    // The exact list expects one question per target over the whole drag: first the folder row,
    // then -1 once that row has been refused.
    EXPECT_EQ(lAskedRows, (QList<int>{Row("target"), -1}));
    EXPECT_EQ(fHighlightedRow, -1);
    EXPECT_TRUE(lAnswer.DropAccepted);
    ASSERT_TRUE(WaitForReports(1));
    EXPECT_EQ(fReports.last().Destination, fShown);
    EXPECT_TRUE(QFileInfo::exists(fShown + u"/refused-row.txt"_s));
  }
  // CopyMode deCopy copies even with Shift held.
  {
    const QString lSource = fOutside + u"/forced-copy.txt"_s;
    WriteFile(lSource, "x");
    // The handler is still installed and would refuse the folder row again with deNone, so it has
    // to be switched to copy as well.
    lForced = deCopy;
    fList->SetCopyMode(deCopy);
    const std::unique_ptr<QMimeData> lData = TDragData::CreateMimeData({lSource}, false);
    const TDropAnswer lAnswer = DragAndDrop(*lData, PointOf(Row("target")), Qt::ShiftModifier);
    EXPECT_EQ(lAnswer.DropAction, Qt::CopyAction);
    ASSERT_TRUE(WaitForReports(2));
    EXPECT_EQ(fReports.last().Operations, (TQivShellOperations{sopDrop, sopCopy}));
    EXPECT_TRUE(QFileInfo::exists(lSource));
    EXPECT_TRUE(QFileInfo::exists(lTarget + u"/forced-copy.txt"_s));
  }
  // Allowed drop effects reset the copy mode; OnBeforeShellDrop cancels a drop.
  lForced = deDefault;
  fList->SetAllowedDropEffects(DropEffectsOf({deCopy}));
  // With the copy mode back at its default, the copy answered in the next block can only come from
  // the allowed drop effects.
  EXPECT_EQ(fList->CopyMode(), deDefault);
  {
    const QString lSource = fOutside + u"/vetoed.txt"_s;
    WriteFile(lSource, "x");
    // Neither a row nor the -1 of the shown folder, so a handler that was never called cannot pass
    // for one that was asked.
    int lAskedRow = -2;
    fList->OnBeforeShellDrop = [&](QObject*, int pRow, const QStringList& pFiles, bool& pExecute, int) {
      EXPECT_EQ(pFiles, QStringList{lSource});
      lAskedRow = pRow;
      pExecute = false;
    };
    const std::unique_ptr<QMimeData> lData = TDragData::CreateMimeData({lSource}, false);
    const TDropAnswer lAnswer = DragAndDrop(*lData, PointOf(Row("target")), Qt::ShiftModifier);
    // Shift asks for a move, but only copying is allowed, so the drag falls back to a copy. The
    // veto comes later, at the drop, and does not change this answer.
    EXPECT_EQ(lAnswer.MoveAction, Qt::CopyAction) << "only copies are allowed";
    EXPECT_EQ(lAskedRow, Row("target"));
    EXPECT_FALSE(lAnswer.DropAccepted);
    RunQueuedWork();
    EXPECT_EQ(fReports.size(), 2);
    EXPECT_FALSE(QFileInfo::exists(lTarget + u"/vetoed.txt"_s));
  }
}

TEST_F(ShellListDropTest, DragDataHoldsTheSelectedRowsButTheParentRow)
{
  EXPECT_EQ(fList->CreateDragData(), nullptr) << "nothing is selected";
  QItemSelection lSelection;
  // Row 0 is the parent row. It is selected on purpose, to see that it does not get into the drag
  // data.
  for (int lRow : {0, Row("b.txt"), Row("target")})
    lSelection.select(fList->Model()->index(lRow, 0), fList->Model()->index(lRow, 0));
  fList->selectionModel()->select(lSelection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  const std::unique_ptr<QMimeData> lData = fList->CreateDragData();
  ASSERT_NE(lData, nullptr);
  const QByteArray lTarget = EncodedFileUri(fShown + u"/target"_s);
  const QByteArray lB = EncodedFileUri(fShown + u"/b.txt"_s);
  // The target folder comes before b.txt although b.txt was added to the selection first, so the
  // order of selecting does not decide the order of the data.
  EXPECT_EQ(lData->data(u"text/uri-list"_s), lTarget + "\r\n" + lB + "\r\n");
  // This format begins with the word "copy" and puts a line feed between the URIs but none after
  // the last, unlike the URI list above, where each URI has its own line end.
  EXPECT_EQ(lData->data(u"x-special/gnome-copied-files"_s), "copy\n" + lTarget + '\n' + lB);

  struct TCase
  {
    TQivDropEffect CopyMode;
    TQivDropEffects Allowed;
    int Effects;
  };
  // Allowing deDefault permits all three effects. A specific copy mode then narrows them, so
  // deCopy leaves only the copy and deNone leaves nothing to drag.
  const TCase lCases[] = {
      {deDefault, DropEffectsOf({deDefault}), DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK},
      {deDefault, DropEffectsOf({deCopy, deMove}), DROPEFFECT_COPY | DROPEFFECT_MOVE},
      {deCopy, DropEffectsOf({deDefault}), DROPEFFECT_COPY},
      {deNone, DropEffectsOf({deDefault}), DROPEFFECT_NONE},
  };
  for (const TCase& lCase : lCases) {
    fList->SetAllowedDragEffects(lCase.Allowed);
    fList->SetCopyMode(lCase.CopyMode);
    EXPECT_EQ(fList->DragEffectsOfSelection(), lCase.Effects) << int(lCase.CopyMode) << ' ' << int(lCase.Allowed);
  }
  // Out of a folder the user may not change, entries are not moved.
  if (::geteuid() != 0) {
    // The last case left the copy mode at deNone. Setting the allowed drag effects brings it back
    // to the default; otherwise the check below would get DROPEFFECT_NONE. For the same reason the
    // loop above sets the copy mode second.
    fList->SetAllowedDragEffects(DropEffectsOf({deDefault}));
    // Taking an entry out of a folder needs write permission on that folder, which 0555 removes,
    // while copying and linking only read there. Root is not bound by these bits, hence the
    // condition around this block.
    ASSERT_EQ(::chmod(EncodeFileName(fShown).constData(), 0555), 0);
    // An EXPECT and not an ASSERT, so that a failure here still reaches the next line, which
    // restores the permissions the later removal of the temporary folder needs.
    EXPECT_EQ(fList->DragEffectsOfSelection(), DROPEFFECT_COPY | DROPEFFECT_LINK);
    ASSERT_EQ(::chmod(EncodeFileName(fShown).constData(), 0755), 0);
  }
}

TEST_F(ShellListDropTest, DroppedFilesAreSelectedOnceTheirRowsArrive)
{
  const QString lSource = fOutside + u"/arriving.txt"_s;
  WriteFile(lSource, "x");
  fList->SetChangeDelay(0);
  // The spy must exist before the drop, since the selection may change as early as the wait for
  // the report.
  QSignalSpy lSelection(fList.get(), &TQivBaseShellListView::SelectionChanged);
  const std::unique_ptr<QMimeData> lData = TDragData::CreateMimeData({lSource}, false);
  ASSERT_TRUE(DragAndDrop(*lData, EmptyArea(), Qt::ShiftModifier).DropAccepted);
  ASSERT_TRUE(WaitForReports(1));
  // wait() sees only signals that come after it is called, so the count is checked first for one
  // that has already arrived.
  ASSERT_TRUE(lSelection.count() > 0 || lSelection.wait(cGuardMs));
  EXPECT_EQ(fList->SelectedFiles(), QStringList{u"arriving.txt"_s});
}

// The list's drag data dropped on a folder of the tree moves the file there.
TEST_F(ShellTreeTest, TheFolderListsDragDataDroppedOnATreeFolderMovesTheFile)
{
  DragDropTest::RegisterDropServices();
  const QString lShown = fTemp.path() + u"/listed"_s;
  MakeFolder(lShown);
  WriteFile(lShown + u"/from-list.txt"_s, "moved");
  TQivShellList lList;
  QSignalSpy lFilled(&lList, &TQivShellList::ItemsFilled);
  lList.SetPath(lShown);
  ASSERT_TRUE(lFilled.count() > 0 || lFilled.wait(cGuardMs));
  // The file's row exists only once the folder has been read and filled, hence the wait before
  // this lookup.
  const int lRow = lList.Model()->RowOfName("from-list.txt");
  ASSERT_GE(lRow, 0);
  lList.selectionModel()->select(lList.Model()->index(lRow, 0),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  // The drag events below keep only a plain pointer to this data, so it has to live until the drop
  // has been delivered.
  const std::unique_ptr<QMimeData> lData = lList.CreateDragData();
  ASSERT_NE(lData, nullptr);

  Expanded(RootIndex());
  const QModelIndex lAlpha = ChildNamed(Model(), RootIndex(), u"Alpha"_s);
  ASSERT_TRUE(lAlpha.isValid());
  // Scrolling brings the folder into view, so that the centre of its rectangle is a point inside
  // the viewport, whose coordinates the events use.
  fTree->scrollTo(lAlpha);
  const QPoint lAt = fTree->visualRect(lAlpha).center();
  bool lReported = false;
  QEventLoop lLoop;
  // The handler may run while the drop event is still being sent, before the loop starts. Quitting
  // has no effect then, so the flag records the report and the loop is skipped.
  fTree->OnOperation = [&](QObject*, TQivShellOperations pOperations, const QStringList&, const QString&) {
    EXPECT_EQ(pOperations, (TQivShellOperations{sopMove, sopDrop}));
    lReported = true;
    lLoop.quit();
  };
  // Enter, move and drop are sent to the viewport in the order of a real drag. The source offers
  // move and copy but no link.
  QDragEnterEvent lEnter(lAt, Qt::MoveAction | Qt::CopyAction, lData.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(fTree->viewport(), &lEnter);
  QDragMoveEvent lMove(lAt, Qt::MoveAction | Qt::CopyAction, lData.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(fTree->viewport(), &lMove);
  QDropEvent lDrop(QPointF(lAt), Qt::MoveAction | Qt::CopyAction, lData.get(), Qt::LeftButton, Qt::NoModifier);
  // Sets the move explicitly, so the result does not depend on the default action Qt would pick
  // from the two possible ones.
  lDrop.setDropAction(Qt::MoveAction);
  QCoreApplication::sendEvent(fTree->viewport(), &lDrop);
  // Ends the wait if no report comes; the flag is then still false and the check below fails with
  // the collected errors.
  QTimer::singleShot(cGuardMs, &lLoop, &QEventLoop::quit);
  if (!lReported)
    lLoop.exec();
  EXPECT_TRUE(lReported) << qPrintable(fHost->Errors.join(u'\n'));
  EXPECT_TRUE(QFileInfo::exists(fFolder + u"/Alpha/from-list.txt"_s));
  EXPECT_FALSE(QFileInfo::exists(lShown + u"/from-list.txt"_s));
}
