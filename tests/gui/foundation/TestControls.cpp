// The control helpers: scaling with ties to even, work deferred past the current event and
// dropped with its owner, nested wait cursors from any thread, the lookups and layout of a
// container, and the one balloon tip.
#include "gui/foundation/Qiv.UI.Controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Runs the main thread's event loop until pDone holds; the guard only bounds a failing test.
template <class TCondition>
bool ControlsProcessEventsUntil(TCondition pDone)
{
  // Returns false after 10000 milliseconds if the condition never holds, which turns a lost call
  // into a failed assertion.
  return QTest::qWaitFor(pDone, 10000);
}

} // namespace

TEST(ControlHelpersTest, ScaleValueRoundsHalvesToEven)
{
  struct TCase
  {
    int PixelsPerInch;
    int Value;
    int Scaled;
  };
  // Values are scaled by the resolution divided by 96. At 144 dpi the factor is 1.5: 1 gives 1.5
  // and rounds to 2, 3 gives 4.5 and rounds to 4, 5 gives 7.5 and rounds to 8. Negative values
  // follow the same rule, with -4.5 becoming -4. Rounding halves upwards would break the rows for
  // 3 at 144 dpi and 2 at 120 dpi.
  const TCase cCases[] = {{96, 1, 1},  {96, 7, 7},  {96, 0, 0},  {144, 1, 2},   {144, 3, 4},
                          {144, 5, 8}, {120, 2, 2}, {120, 6, 8}, {192, 11, 22}, {144, -3, -4}};
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(testing::Message() << lCase.PixelsPerInch << " dpi, " << lCase.Value);
    EXPECT_EQ(ScaleValueAt(lCase.PixelsPerInch, lCase.Value), lCase.Scaled);
  }
  QWidget lWidget;
  EXPECT_EQ(ScaleValue(&lWidget, 5), ScaleValueAt(lWidget.logicalDpiY(), 5));
}

// Not while the current event is handled, once afterwards; never once the owner is gone; a
// worker's call reaches the main thread.
TEST(ControlHelpersTest, ExecuteLaterRunsOnceAfterTheCurrentEventUnlessItsOwnerWentFirst)
{
  // Held by a smart pointer so that the owner can be destroyed in the middle of the test, while a
  // call is still queued for it.
  auto lOwner = std::make_unique<QObject>();
  int lRuns = 0;
  ExecuteLater(lOwner.get(), [&lRuns] { ++lRuns; });
  EXPECT_EQ(lRuns, 0);
  ASSERT_TRUE(ControlsProcessEventsUntil([&lRuns] { return lRuns > 0; }));
  // Another pass through the event loop gives an unwanted second run the chance to show itself.
  QCoreApplication::processEvents();
  EXPECT_EQ(lRuns, 1);

  int lOrphanRuns = 0;
  int lMarkerRuns = 0;
  ExecuteLater(lOwner.get(), [&lOrphanRuns] { ++lOrphanRuns; });
  lOwner.reset();
  QObject lMarkerOwner;
  // A call that must not happen cannot be waited for. The marker is queued later, so once it has
  // run, the orphan's turn has passed and its counter of 0 is conclusive.
  ExecuteLater(&lMarkerOwner, [&lMarkerRuns] { ++lMarkerRuns; }); // queued behind the orphan
  ASSERT_TRUE(ControlsProcessEventsUntil([&lMarkerRuns] { return lMarkerRuns > 0; }));
  EXPECT_EQ(lOrphanRuns, 0);

  Qt::HANDLE lRanOn = nullptr;
  // The worker has ended before the main loop runs again, so the work cannot depend on that
  // thread. With a null owner nothing exists that could cancel it, and it must be queued to the
  // main thread.
  std::thread([&lRanOn] { ExecuteLater(nullptr, [&lRanOn] { lRanOn = QThread::currentThreadId(); }); }).join();
  ASSERT_TRUE(ControlsProcessEventsUntil([&lRanOn] { return lRanOn != nullptr; }));
  EXPECT_EQ(lRanOn, QThread::currentThreadId());
}

// The screen cursor is shared by the whole application, so it is put back to the default before
// and after each test; a cursor left over from one test would change the result of the next.
class WaitCursorTest : public testing::Test
{
protected:
  void SetUp() override { SetScreenCursor(crDefault); }
  void TearDown() override { SetScreenCursor(crDefault); }
};

TEST_F(WaitCursorTest, NestedHourglassesRestoreTheDefaultOnlyWithTheOuterOne)
{
  Ref<IQivWaitCursor> lOuter = TQivWaitCursor::CreateAndApply(crHourGlass);
  EXPECT_EQ(ScreenCursor(), crHourGlass);
  {
    Ref<IQivWaitCursor> lInner = TQivWaitCursor::CreateAndApply(crHourGlass);
    EXPECT_EQ(ScreenCursor(), crHourGlass);
  }
  EXPECT_EQ(ScreenCursor(), crHourGlass);
  {
    // Each object remembers the cursor it found and puts that one back when its last reference
    // goes: the hand returns to the hourglass, and the outer hourglass returns to the default.
    Ref<IQivWaitCursor> lHand = TQivWaitCursor::CreateAndApply(crHandPoint);
    EXPECT_EQ(ScreenCursor(), crHandPoint);
  }
  EXPECT_EQ(ScreenCursor(), crHourGlass);
  lOuter = nullptr;
  EXPECT_EQ(ScreenCursor(), crDefault);
}

TEST_F(WaitCursorTest, ReleasedAfterAnotherChangeLeavesTheScreenCursorAlone)
{
  Ref<IQivWaitCursor> lCursor = TQivWaitCursor::CreateAndApply(crHourGlass);
  SetScreenCursor(crHandPoint);
  // Releasing restores the old cursor only while the screen still shows the one that was applied.
  // Otherwise a late release would undo a change made by somebody else.
  lCursor = nullptr;
  EXPECT_EQ(ScreenCursor(), crHandPoint);
}

TEST_F(WaitCursorTest, AnHourglassAskedForByAWorkerShowsTheStartingCursor)
{
  // The promise carries the reference out of the worker, so the cursor object outlives the thread
  // that created it.
  std::promise<Ref<IQivWaitCursor>> lMade;
  std::thread lWorker([&lMade] { lMade.set_value(TQivWaitCursor::CreateAndApply(crHourGlass)); });
  Ref<IQivWaitCursor> lCursor = lMade.get_future().get();
  lWorker.join();
  // The worker's request takes effect through the main thread's event loop, so the cursor changes
  // only after events have been processed.
  ASSERT_TRUE(ControlsProcessEventsUntil([] { return ScreenCursor() != crDefault; }));
  EXPECT_EQ(ScreenCursor(), crAppStart);
  // The reference is moved into the lambda, so the last one is dropped on the other thread and the
  // restore has to travel to the main thread too. The lambda is mutable because it clears its own
  // capture.
  std::thread([lHeld = std::move(lCursor)]() mutable { lHeld = nullptr; }).join();
  ASSERT_TRUE(ControlsProcessEventsUntil([] { return ScreenCursor() == crDefault; }));
}

TEST(ControlHelpersTest, LookupsWalkChildrenInOrder)
{
  QWidget lContainer;
  // An empty container still requires a height of 1, so a caller that sizes a widget by this value
  // never makes it 0 high.
  EXPECT_EQ(TControlHelper::GetRequiredClientHeight(&lContainer), 1);
  EXPECT_EQ(TControlHelper::GetLowestVisibleControl(&lContainer), nullptr);

  auto* lOuterFrame = new QFrame(&lContainer);
  lOuterFrame->setGeometry(0, 10, 100, 30);
  auto* lInnerFrame = new QFrame(lOuterFrame);
  auto* lDeep = new QLineEdit(lInnerFrame);
  // Placed beside the deep branch so that a search which does not return from lInnerFrame to its
  // siblings would miss it.
  auto* lLaterBox = new QCheckBox(lOuterFrame); // a later sibling of the deep branch
  auto* lSecondFrame = new QFrame(&lContainer);
  lSecondFrame->setGeometry(0, 50, 100, 25);
  auto* lHidden = new QFrame(&lContainer);
  lHidden->setGeometry(0, 200, 100, 25);
  lHidden->hide();

  EXPECT_TRUE(TControlHelper::ContainsControl(&lContainer, lDeep));
  EXPECT_TRUE(TControlHelper::ContainsControl(&lContainer, lLaterBox));
  EXPECT_FALSE(TControlHelper::ContainsControl(lSecondFrame, lDeep));
  EXPECT_EQ(TControlHelper::FindChildOfClass<QLineEdit>(&lContainer), lDeep);
  EXPECT_EQ(TControlHelper::FindChildOfClass<QFrame>(&lContainer), lOuterFrame);
  // Frames inside a matched frame are not listed.
  EXPECT_EQ(TControlHelper::FindChildrenOfClass<QFrame>(&lContainer),
            (QList<QFrame*>{lOuterFrame, lSecondFrame, lHidden}));
  EXPECT_TRUE(TControlHelper::HasParentOfClass<QFrame>(lDeep));
  // The search starts at the parent: lOuterFrame is a frame itself but stands directly in a plain
  // widget, so it does not count as its own parent.
  EXPECT_FALSE(TControlHelper::HasParentOfClass<QFrame>(lOuterFrame));

  // The hidden frame would reach down to 225 but is skipped, so the second frame decides with 50 +
  // 25 = 75. The container is never shown, so visibility here must mean not explicitly hidden;
  // isVisible() would be false for all of them.
  EXPECT_EQ(TControlHelper::GetLowestVisibleControl(&lContainer), lSecondFrame);
  EXPECT_EQ(TControlHelper::GetRequiredClientHeight(&lContainer), 75);
}

TEST(ControlHelpersTest, AScrollAreaGrowsUnlessItSizesItsContentItself)
{
  for (const bool lResizable : {false, true}) {
    SCOPED_TRACE(lResizable);
    QScrollArea lArea;
    lArea.setWidgetResizable(lResizable);
    auto* lContent = new QWidget;
    lContent->resize(300, 200);
    lArea.setWidget(lContent);
    lArea.resize(100, 100);
    // Read after the area has its content and its size, because an area that sizes its content may
    // already have changed the 300 by 200 set above.
    const QSize lBefore = lContent->size();
    // A widget lies between the field and the content, so the search for the scroll area has to
    // climb several levels.
    auto* lDeep = new QLineEdit(new QWidget(lContent));
    TControlHelper::GrowParentScrollRange(lDeep, 50, 20);
    EXPECT_EQ(lContent->size(), lResizable ? lBefore : lBefore + QSize(50, 20));
  }
}

TEST(ControlHelpersTest, TabOrderFollowsThePositionTopToBottomThenLeftToRight)
{
  QWidget lWindow; // the container in a window, as on a form
  auto* lBefore = new QLineEdit(&lWindow);
  auto* lContainerWidget = new QWidget(&lWindow);
  lContainerWidget->move(0, 30);
  QWidget& lContainer = *lContainerWidget;
  // The fields are created in the reverse of the expected order. Qt chains widgets in the order of
  // their creation, so the order checked below can come only from the sorting.
  auto* lBottom = new QLineEdit(&lContainer);
  lBottom->setGeometry(0, 60, 50, 20);
  auto* lTopRight = new QLineEdit(&lContainer);
  lTopRight->setGeometry(100, 0, 50, 20);
  auto* lTopLeft = new QLineEdit(&lContainer);
  lTopLeft->setGeometry(0, 0, 50, 20);
  TControlHelper::SortTabOrderByPosition(&lContainer);
  EXPECT_EQ(lTopLeft->nextInFocusChain(), lTopRight);
  EXPECT_EQ(lTopRight->nextInFocusChain(), lBottom);
  // The sorted fields are linked behind their container, and the container must keep its place
  // after the widget before it, or Tab would no longer lead into it from the rest of the window.
  EXPECT_EQ(lBefore->nextInFocusChain(), &lContainer);
}

TEST(ControlHelpersTest, CheckedWithoutClickRunsNoHandler)
{
  QCheckBox lBox;
  int lHandled = 0;
  QObject::connect(&lBox, &QCheckBox::toggled, &lBox, [&lHandled] { ++lHandled; });
  QObject::connect(&lBox, &QCheckBox::clicked, &lBox, [&lHandled] { ++lHandled; });
  SetCheckedWithoutClick(&lBox, true);
  EXPECT_TRUE(lBox.isChecked());
  EXPECT_EQ(lHandled, 0);
  lBox.setChecked(false);
  // This setChecked emits toggled but not clicked, hence 1 and not 2. It also shows that the
  // signals were silenced just for the one call.
  EXPECT_EQ(lHandled, 1);
}

TEST(ControlHelpersTest, ShowAndSelectPageMakesTheHoldingPageCurrent)
{
  QTabWidget lTabs;
  lTabs.addTab(new QWidget, QStringLiteral("One"));
  auto* lPage = new QWidget;
  lTabs.addTab(lPage, QStringLiteral("Two"));
  auto* lField = new QLineEdit(lPage);
  lField->hide();
  int lChanges = 0;
  // Connected after both pages exist, so the change from adding the first tab is not counted.
  QObject::connect(&lTabs, &QTabWidget::currentChanged, &lTabs, [&lChanges] { ++lChanges; });
  TControlHelper::ShowAndSelectPage(lField);
  EXPECT_EQ(lTabs.currentWidget(), lPage);
  // The tab widget is never shown, so isVisible() would be false in any case; the field's own
  // hidden flag is what the call has to clear.
  EXPECT_FALSE(lField->isHidden());
  EXPECT_EQ(lChanges, 1);
}

TEST(ControlHelpersTest, RichTextLosesItsBracesAndControlWords)
{
  QTextEdit lEdit;
  // The first space after a control word ends that word and is not text. Of the two spaces after
  // "\b0" one is swallowed and one stays, which gives "Bold text" with a single space.
  SetRichEditText(&lEdit, QStringLiteral("{\\rtf1 \\b Bold\\b0  text}"));
  EXPECT_EQ(lEdit.toPlainText(), QStringLiteral("Bold text"));
  SetRichEditText(&lEdit, QStringLiteral("plain"));
  EXPECT_EQ(lEdit.toPlainText(), QStringLiteral("plain"));
}

// Only for a widget of the active window; a second call for the same widget opens nothing,
// one for another widget moves the balloon there.
TEST(ControlHelpersTest, BalloonTipOpensOnceForAWidgetOfTheActiveWindow)
{
  QWidget lWindow;
  auto* lFirst = new QLineEdit(&lWindow);
  auto* lSecond = new QLineEdit(&lWindow);
  lSecond->move(0, 30);
  QWidget lOtherWindow;
  auto* lInactive = new QLineEdit(&lOtherWindow);
  lWindow.show();
  lOtherWindow.show();
  QApplication::setActiveWindow(&lWindow);
  ASSERT_TRUE(ControlsProcessEventsUntil([&lWindow] { return QApplication::activeWindow() == &lWindow; }));

  // The counter runs on for the whole process, so the checks compare with its value at the start.
  const int lBefore = BalloonTipsOpened();
  ShowBalloonTip(lInactive, QStringLiteral("Title"), QStringLiteral("Text"), 2, 300);
  EXPECT_EQ(BalloonTipsOpened(), lBefore);
  EXPECT_EQ(BalloonTipControl(), nullptr);

  ShowBalloonTip(lFirst, QStringLiteral("Title"), QStringLiteral("Text"), 2, 300);
  ShowBalloonTip(lFirst, QStringLiteral("Title"), QStringLiteral("Text"), 2, 300);
  EXPECT_EQ(BalloonTipsOpened(), lBefore + 1);
  EXPECT_EQ(BalloonTipControl(), lFirst);

  ShowBalloonTip(lSecond, QStringLiteral("Title"), QStringLiteral("Text"), 3, 300);
  EXPECT_EQ(BalloonTipsOpened(), lBefore + 2);
  EXPECT_EQ(BalloonTipControl(), lSecond);
  // There is one balloon for the application, and hiding is not tied to the widget it belongs to:
  // the call names lFirst, yet the balloon at lSecond closes.
  HideBalloonTip(lFirst);
  EXPECT_EQ(BalloonTipControl(), nullptr);
}
