// Drag and drop between two item views of one window, offscreen: the selection of one view
// dragged onto a folder row of another is copied into that folder by the file-operation
// engine (whose pool reports the end); data with a URI that is no local file is ignored
// by the view and changes nothing; no drag starts in a restricted or read-only run or with
// drags forbidden; a press on a row that is not selected drags it in one stroke when the
// drag starts manually (tablet mode) or the press is a finger's or a pen's, while the
// mouse must press on the selection; Qt's actions and keys become the drag manager's terms.
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/system/Qiv.RegUtils.h"
#include "gui/foundation/Qiv.UI.ViewDragDrop.h"
#include "model/Qiv.ModelSettings.h"
#include "platform/Platform.FileNames.h"
#include "presenters/framework/Qiv.VizoZorerEvorizizuz.DragManager.h"
#include "sizetree/Qiv.Hierarchical.Data.h"
#include "tests/platform/RegistryTestFolder.h"
#include "tests/presenters/DragDropTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QListView>
#include <QPointingDevice>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace DragDropTest;

// A list view whose rows show the elements of a vector, with its drag binding.
struct TElementList
{
  // Row n of the model shows the name of Elements[n], and the binding's function maps a row back
  // by the same number, so neither list may be reordered alone. That function captures this, so
  // the struct has to stay where it was built.
  TElementList(const Ref<IDragManager>& pManager, QList<Ref<IHierarchicalObject>> pElements)
      : Elements(std::move(pElements))
  {
    QStringList lNames;
    for (const Ref<IHierarchicalObject>& lElement : Elements)
      lNames.append(lElement->GetObjectName());
    Model.setStringList(lNames);
    View.setModel(&Model);
    // A list view starts with single selection, where selectAll() selects nothing; the tests need
    // both rows selected at once.
    View.setSelectionMode(QAbstractItemView::ExtendedSelection);
    Binding = new TViewDragDrop(&View, pManager, [this](const QModelIndex& pIndex) -> Ref<IInterface> {
      // A row beyond the vector gives null instead of reading past its end.
      return pIndex.row() < Elements.size() ? Ref<IInterface>(Elements.at(pIndex.row()).get()) : nullptr;
    });
    View.resize(200, 200);
    View.show();
  }
  // The point is in the viewport's coordinates, which is why the tests send their events to the
  // viewport and not to the view.
  QPoint RowCentre(int pRow) { return View.visualRect(Model.index(pRow)).center(); }

  // The order of the members matters at the end: they go in reverse, so the view and its binding
  // are gone before the model and the elements they refer to.
  QList<Ref<IHierarchicalObject>> Elements;
  QStringListModel Model;
  QListView View;
  TViewDragDrop* Binding = nullptr; // a child of the view
};

// The drag manager of the window, counting the drags it was told of (items handed over).
class TCountingDragManager : public TDragManager
{
public:
  using TDragManager::TDragManager;
  // An empty list is not counted and leaves LastDragged as it was, so a test can still read what
  // was dragged when the drag is over. The call is passed on in both cases, because
  // GetDraggedItems() answers from the base class.
  void SetDraggedItems(const QList<Ref<IInterface>>& pItems) override
  {
    if (!pItems.isEmpty()) {
      ++Started;
      LastDragged = pItems;
    }
    TDragManager::SetDraggedItems(pItems);
  }
  int Started = 0;
  QList<Ref<IInterface>> LastDragged; // the items of the last drag that started
};

// Each test gets a new temporary folder with two files in src and an empty dst, and two views that
// share one drag manager. The sharing lets the target's view know what the source's view drags.
class ViewDragDrop : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fDir.isValid());
    RegisterDropServices();
    WriteFileAt(In("src/one.txt"));
    // The byte 0xFE occurs in no valid UTF-8 text, so this name survives only if its bytes are
    // carried through unchanged from the model to the copy. The escape ends at the dot, which is
    // no hexadecimal digit.
    WriteFileAt(In("src/two \xfe.txt"));
    ASSERT_TRUE(QDir().mkpath(DecodeFileName(In("dst"))));
    fRoot = TQivGlobalContainer::Resolve<IScanRoots>()->CreateRootIfNotExists(fDir.path(), true);
    ASSERT_TRUE(fRoot);
    // The end of a drop is reported to fEnd, where the tests wait for it or count the calls.
    fManager->SetOnDropFinished(fEnd.Event());
    fSource = std::make_unique<TElementList>(
        Ref<IDragManager>(fManager.get()),
        QList<Ref<IHierarchicalObject>>{Item("src/one.txt", false), Item("src/two \xfe.txt", false)});
    fTarget = std::make_unique<TElementList>(Ref<IDragManager>(fManager.get()),
                                             QList<Ref<IHierarchicalObject>>{Item("dst", true)});
    // The tests take row positions from the target and send it events, so its window has to be up
    // and laid out first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fTarget->View));
  }
  void TearDown() override
  {
    // The views go first, while the manager, the root and the files they refer to still exist.
    fSource.reset();
    fTarget.reset();
    EXPECT_TRUE(RemoveTreeAt(fDir.path().toUtf8()));
  }

  // Paths are built as bytes, because the second file's name has no exact form as plain UTF-8
  // text; DecodeFileName() turns them into a QString where one is needed.
  QByteArray In(const char* pRelative) const { return fDir.path().toUtf8() + '/' + pRelative; }
  // Builds an element by hand, without a scan. The attributes are what marks it as a folder or a
  // file, so they must fit what SetUp() put on the disk.
  Ref<IHierarchicalObject> Item(const char* pRelative, bool pFolder)
  {
    const Ref<THierarchicalObject> lItem = Make<THierarchicalObject>(fRoot);
    lItem->SetFullPath(DecodeFileName(In(pRelative)));
    lItem->SetValue(Own(vt_Attributes), QVariant::fromValue<qint64>(pFolder ? 0x10 : 0x20));
    return lItem;
  }
  // Sends a drag-enter and, when it was accepted and pDrop, the drop at pPosition of the
  // target's viewport; whether each was accepted and the drop's action.
  struct TOutcome
  {
    bool Entered = false;
    bool Dropped = false;
    Qt::DropAction Action = Qt::IgnoreAction;
  };
  // Plays the window system's part: both events go straight to the viewport and are handled before
  // sendEvent() returns. A copy that the drop sets off may still be running then.
  TOutcome DragOntoTarget(const QMimeData& pData, const QPoint& pPosition, Qt::KeyboardModifiers pModifiers)
  {
    TOutcome lOutcome;
    QWidget* lViewport = fTarget->View.viewport();
    QDragEnterEvent lEnter(pPosition, Qt::CopyAction | Qt::MoveAction, &pData, Qt::LeftButton, pModifiers);
    QApplication::sendEvent(lViewport, &lEnter);
    lOutcome.Entered = lEnter.isAccepted();
    // A refused drag gets no drop, as with a real one; the outcome keeps its defaults, Dropped
    // false and IgnoreAction.
    if (!lOutcome.Entered)
      return lOutcome;
    QDropEvent lDrop(QPointF(pPosition), Qt::CopyAction | Qt::MoveAction, &pData, Qt::LeftButton, pModifiers);
    QApplication::sendEvent(lViewport, &lDrop);
    lOutcome.Dropped = lDrop.isAccepted();
    lOutcome.Action = lDrop.dropAction();
    return lOutcome;
  }

  // Members are destroyed in reverse order: fManager, which holds an event of fEnd, goes before
  // fEnd, and the folder goes last.
  QTemporaryDir fDir;
  Ref<IHierarchicalRoot> fRoot;
  TDropEnd fEnd;
  Ref<TCountingDragManager> fManager = Make<TCountingDragManager>(nullptr);
  std::unique_ptr<TElementList> fSource;
  std::unique_ptr<TElementList> fTarget;
};

TEST_F(ViewDragDrop, TheSelectionOfOneViewDroppedOnAFolderRowOfAnotherIsCopiedThere)
{
  fSource->View.selectAll();
  ASSERT_EQ(fSource->Binding->SelectedElements().size(), 2);
  const std::unique_ptr<QMimeData> lData = fSource->Binding->CreateMimeDataOfSelection(false);
  // No real drag runs in this test, so the manager is told by hand what is being dragged.
  fManager->SetDraggedItems(fSource->Binding->SelectedElements());

  // Over the empty area below the rows nothing takes the drop.
  const QPoint lBelowRows(10, fTarget->View.viewport()->height() - 5);
  // The target has one row in a view 200 high, so a point 5 above the lower edge lies under it.
  // The check makes sure of that, as otherwise the refusal below would prove nothing.
  ASSERT_FALSE(fTarget->View.indexAt(lBelowRows).isValid());
  EXPECT_FALSE(DragOntoTarget(*lData, lBelowRows, Qt::ControlModifier).Entered);

  // Copy and move are both offered, and the Control key picks the copy. That is why the source
  // file must still be there at the end.
  const TOutcome lOutcome = DragOntoTarget(*lData, fTarget->RowCentre(0), Qt::ControlModifier);
  EXPECT_TRUE(lOutcome.Entered);
  EXPECT_TRUE(lOutcome.Dropped);
  EXPECT_EQ(lOutcome.Action, Qt::CopyAction);
  // The files are copied in the background. Looking into dst before the end is reported would be a
  // race, so a failed wait ends the test here.
  ASSERT_TRUE(fEnd.Wait());
  EXPECT_EQ(fEnd.Failed, 0);
  EXPECT_TRUE(ExistsAt(In("dst/one.txt")));
  EXPECT_TRUE(ExistsAt(In("dst/two \xfe.txt"))) << "the same bytes";
  EXPECT_TRUE(ExistsAt(In("src/one.txt")));
  EXPECT_TRUE(fManager->GetDraggedItems().isEmpty()) << "the drop ends the drag";
}

TEST_F(ViewDragDrop, AViewIgnoresDataWithAUriThatIsNoLocalFile)
{
  QMimeData lData;
  // The first URI is a file that exists and could be copied; the second is the one that is not
  // local. One such entry makes the view refuse the data as a whole, instead of taking the part it
  // could use.
  lData.setData(QString::fromLatin1(TDragData::cUriListFormat),
                QByteArray("file://") + In("src/one.txt") + "\r\nhttp://127.0.0.1:9/fetch-me\r\n");
  const TOutcome lOutcome = DragOntoTarget(lData, fTarget->RowCentre(0), Qt::NoModifier);
  EXPECT_FALSE(lOutcome.Entered);
  // DragOntoTarget() stops after the refused drag, so the drop is sent here directly to see that
  // it is refused as well.
  QDropEvent lDrop(QPointF(fTarget->RowCentre(0)), Qt::CopyAction, &lData, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(fTarget->View.viewport(), &lDrop);
  EXPECT_FALSE(lDrop.isAccepted()) << "a drop without an accepted drag does nothing";
  // No end was reported and no file arrived: no operation was started, not even for the local
  // file.
  EXPECT_EQ(fEnd.CallCount(), 0);
  EXPECT_FALSE(ExistsAt(In("dst/one.txt")));
}

TEST_F(ViewDragDrop, ASelectedRowCountsOnceWhateverItsColumns)
{
  // selectAll() selects six cells here, but the elements go by rows: two are expected, not six.
  // The model is declared before the table so that it outlives it.
  QStandardItemModel lModel(2, 3); // two rows of three columns
  QTableView lTable;
  lTable.setModel(&lModel);
  auto* lBinding = new TViewDragDrop(&lTable, Ref<IDragManager>(fManager.get()),
                                     [this](const QModelIndex& pIndex) -> Ref<IInterface> {
                                       return Ref<IInterface>(fSource->Elements.at(pIndex.row()).get());
                                     });
  lTable.selectAll();
  EXPECT_EQ(lBinding->SelectedElements().size(), 2);
  // The argument true marks the data as cut, which the first line of the copied-files format
  // tells; the first copy test passes false.
  const std::unique_ptr<QMimeData> lData = lBinding->CreateMimeDataOfSelection(true);
  EXPECT_TRUE(lData->data(QString::fromLatin1(TDragData::cCopiedFilesFormat)).startsWith("cut\n"));
  // Reading the data back gives one path for each row, so the columns do not multiply the files
  // either.
  EXPECT_EQ(TDragData::ReadMimeData(*lData).Paths.size(), 2);
}

TEST_F(ViewDragDrop, NoDragStartsInARestrictedOrReadOnlyRunOrWithDragsForbidden)
{
  struct TModeCase
  {
    const char* Mode;
    std::function<void(TModelSettings&)> Change;
    bool Starts;
  };
  const TModeCase cModeCases[] = {
      {"read-only", [](TModelSettings& p) { p.ReadOnlyMode = true; }, false},
      {"restricted", [](TModelSettings& p) { p.RestrictedMode = true; }, false},
      {"drags forbidden", [](TModelSettings& p) { p.AllowDragDrop = false; }, false},
      {"allowed", [](TModelSettings&) {}, true},
  };
  fSource->View.selectAll();
  for (const TModeCase& lCase : cModeCases) {
    SCOPED_TRACE(lCase.Mode);
    // Each case changes a copy of the current settings, so only the one switch differs from the
    // normal run.
    auto lSettings = std::make_shared<TModelSettings>(*TModelSettings::Current());
    lCase.Change(*lSettings);
    TModelSettings::SetCurrent(std::move(lSettings));
    const int lBefore = fManager->Started;
    // A drag that starts runs the window system's loop: it is ended from there.
    QTimer::singleShot(0, &fSource->View, [] { QDrag::cancel(); });
    // A drag that starts does not return from here until it is ended, so the timer that cancels it
    // has to be set before the call.
    fSource->Binding->StartDrag();
    // Where no drag started, the timer is still waiting. It has to fire now, or it could cancel
    // the drag of the next case.
    QCoreApplication::processEvents();
    EXPECT_EQ(fManager->Started - lBefore, lCase.Starts ? 1 : 0);
    EXPECT_TRUE(fManager->GetDraggedItems().isEmpty());
    // The changed settings are taken back before the next case reads Current(). The loop uses
    // EXPECT only: a failing ASSERT would leave the test before this line, with the changed
    // settings still in force.
    TModelSettings::SetCurrent(nullptr);
  }
}

TEST_F(ViewDragDrop, APressOnAnUnselectedRowDragsItWhenTheDragStartsManuallyOrByFingerOrPen)
{
  // The events below are all mouse events; only the device they carry tells a finger or a pen from
  // the mouse. Both devices are declared before the cases, which keep pointers to them.
  QPointingDevice lTouch(QStringLiteral("test touch screen"), 901, QInputDevice::DeviceType::TouchScreen,
                         QPointingDevice::PointerType::Finger, QInputDevice::Capability::Position, 1, 0);
  QPointingDevice lPen(QStringLiteral("test pen"), 902, QInputDevice::DeviceType::Stylus,
                       QPointingDevice::PointerType::Pen, QInputDevice::Capability::Position, 1, 0);
  struct TCase
  {
    const char* Name;
    const QPointingDevice* Device;
    bool Manual;
    bool PressOnSelected; // the pressed row (1) was the selected one before
    bool Starts;
  };
  // The pressed row is always row 1. With the plain mouse it must already be selected; a manual
  // drag start, a finger or a pen drags it although row 0 was the selected one.
  const TCase cCases[] = {
      {"mouse on an unselected row", QPointingDevice::primaryPointingDevice(), false, false, false},
      {"mouse on the selected row", QPointingDevice::primaryPointingDevice(), false, true, true},
      {"mouse, manual drag start", QPointingDevice::primaryPointingDevice(), true, false, true},
      {"finger", &lTouch, false, false, true},
      {"pen", &lPen, false, false, true},
  };
  QWidget* lViewport = fSource->View.viewport();
  const Ref<IInterface> lSecond(fSource->Elements.at(1).get());
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    fSource->Binding->SetManualDragStart(lCase.Manual);
    const QModelIndex lSelected = fSource->Model.index(lCase.PressOnSelected ? 1 : 0);
    fSource->View.selectionModel()->select(lSelected, QItemSelectionModel::ClearAndSelect);
    // Cleared so that the items of an earlier case cannot pass for this one's.
    fManager->LastDragged.clear();
    const int lBefore = fManager->Started;
    const QPoint lFrom = fSource->RowCentre(1);
    // Two pixels beyond the distance at which Qt takes a move for a drag: with a distance of 10
    // the pointer goes 12 to the right and stays at the height of row 1.
    const QPoint lTo = lFrom + QPoint(QApplication::startDragDistance() + 2, 0);
    QMouseEvent lPress(QEvent::MouseButtonPress, QPointF(lFrom), QPointF(lViewport->mapToGlobal(lFrom)), Qt::LeftButton,
                       Qt::LeftButton, Qt::NoModifier, lCase.Device);
    QApplication::sendEvent(lViewport, &lPress);
    QTimer::singleShot(0, &fSource->View, [] { QDrag::cancel(); });
    // A move changes no button, hence NoButton, but the left one is still held, hence LeftButton.
    // Without the held button this would be no drag.
    QMouseEvent lMove(QEvent::MouseMove, QPointF(lTo), QPointF(lViewport->mapToGlobal(lTo)), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier, lCase.Device);
    QApplication::sendEvent(lViewport, &lMove);
    // The release ends the press in the cases without a drag too, so the next case does not start
    // with a button held.
    QMouseEvent lRelease(QEvent::MouseButtonRelease, QPointF(lTo), QPointF(lViewport->mapToGlobal(lTo)), Qt::LeftButton,
                         Qt::NoButton, Qt::NoModifier, lCase.Device);
    QApplication::sendEvent(lViewport, &lRelease);
    // Lets the cancelling timer fire if no drag has used it up, before the next case sets its own.
    QCoreApplication::processEvents();
    EXPECT_EQ(fManager->Started - lBefore, lCase.Starts ? 1 : 0);
    if (lCase.Starts) {
      // The press selected the row first: the drag carries it alone.
      ASSERT_EQ(fManager->LastDragged.size(), 1);
      // The same object is expected, not just an equal one. In the cases that began with row 0
      // selected, this shows that the press moved the selection before the drag took it.
      EXPECT_EQ(fManager->LastDragged.constFirst().get(), lSecond.get());
    }
    EXPECT_TRUE(fManager->GetDraggedItems().isEmpty()) << "the drag is over";
  }
}

TEST_F(ViewDragDrop, TheDragStartsManuallyWhileTheDesktopIsInTabletMode)
{
  const QString lTabletPath =
      QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\ImmersiveShell\\TabletMode\\TabletMode");
  for (const int lValue : {0, 1}) {
    SCOPED_TRACE(lValue);
    // A new test folder for each value, so the 1 is not read on top of what the round before
    // wrote.
    TRegistryTestFolder lRegistry;
    TRegUtils::SetKeyValue(lTabletPath, lValue);
    // The list is built after the value is written, so its binding meets the mode from its first
    // moment. It gets its own copy of the elements and leaves the fixture's lists alone.
    const TElementList lList(Ref<IDragManager>(fManager.get()), fSource->Elements);
    EXPECT_EQ(lList.Binding->ManualDragStart(), lValue == 1);
  }
}

// These conversions are static and need neither a window nor files, so the test does without the
// fixture.
TEST(ViewDragDropTerms, QtActionsAndKeysBecomeDropEffectsAndKeyStates)
{
  struct TKeys
  {
    Qt::KeyboardModifiers Modifiers;
    Qt::MouseButtons Buttons;
    int KeyState;
  };
  // Keys and buttons are joined as bits of one number: Shift with the left button gives MK_LBUTTON
  // | MK_SHIFT. With no button held, only the bits of the keys remain.
  const TKeys lKeys[] = {
      {Qt::NoModifier, Qt::LeftButton, MK_LBUTTON},
      {Qt::ShiftModifier, Qt::LeftButton, MK_LBUTTON | MK_SHIFT},
      {Qt::ControlModifier, Qt::RightButton, MK_RBUTTON | MK_CONTROL},
      {Qt::ShiftModifier | Qt::ControlModifier, Qt::NoButton, MK_SHIFT | MK_CONTROL},
  };
  for (const TKeys& lCase : lKeys)
    EXPECT_EQ(TViewDragDrop::KeyStateOf(lCase.Modifiers, lCase.Buttons), lCase.KeyState);
  // EffectsOf() takes a set of actions and joins their effects, while ActionOf() turns a single
  // effect back into one action. Nothing allowed and nothing done have their own pair,
  // IgnoreAction and DROPEFFECT_NONE, in both directions.
  EXPECT_EQ(TViewDragDrop::EffectsOf(Qt::CopyAction | Qt::MoveAction), DROPEFFECT_COPY | DROPEFFECT_MOVE);
  EXPECT_EQ(TViewDragDrop::EffectsOf(Qt::LinkAction), DROPEFFECT_LINK);
  EXPECT_EQ(TViewDragDrop::EffectsOf(Qt::IgnoreAction), DROPEFFECT_NONE);
  EXPECT_EQ(TViewDragDrop::ActionOf(DROPEFFECT_MOVE), Qt::MoveAction);
  EXPECT_EQ(TViewDragDrop::ActionOf(DROPEFFECT_COPY), Qt::CopyAction);
  EXPECT_EQ(TViewDragDrop::ActionOf(DROPEFFECT_LINK), Qt::LinkAction);
  EXPECT_EQ(TViewDragDrop::ActionOf(DROPEFFECT_NONE), Qt::IgnoreAction);
}

} // namespace
