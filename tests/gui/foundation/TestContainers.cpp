// The group box, page control and card panel: heights that follow the content, the
// information button by mouse, the enabling of inner widgets, Shift+Tab out of a group,
// page changes by code, bold highlighted tabs, and the card's border opened under its tab.
#include "gui/foundation/Qiv.UI.GroupBox.h"
#include "gui/foundation/Qiv.UI.PageControl.h"
#include "tests/gui/foundation/RecordingHelp.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Runs the event loop until pDone holds (the guard bounds only a failing test).
template <class TCondition>
bool ContainersProcessEventsUntil(TCondition pDone)
{
  // The wait ends as soon as the condition holds and returns false after 5000 milliseconds, so a
  // height or focus that never arrives fails the assertion instead of hanging the run.
  return QTest::qWaitFor(pDone, 5000);
}

} // namespace

TEST(GroupBoxTest, AutoSizedHeightFollowsTheLowestVisibleChild)
{
  QWidget lWindow;
  auto* lBox = new TQivGroupBox(QStringLiteral("Limits"), &lWindow);
  // The top margin is kept as the box set it, while the bottom margin of 7 is a number that can be
  // recognised in each expected height below.
  lBox->setContentsMargins(4, lBox->contentsMargins().top(), 4, 7);
  lBox->setGeometry(0, 0, 300, 10);
  QList<QWidget*> lRows;
  for (int i = 0; i < 3; ++i) {
    auto* lRow = new QLineEdit(lBox);
    // The rows start at 30, 60 and 90 and are 24 high, so the lowest one ends at 114.
    lRow->setGeometry(4, 30 + i * 30, 200, 24);
    lRows << lRow;
  }
  lWindow.show();
  // The height is the bottom edge of the lowest visible row plus the bottom margin: 114 + 7 = 121.
  // Once the third row is hidden the second decides, with 84 + 7 = 91.
  ASSERT_TRUE(ContainersProcessEventsUntil([lBox] { return lBox->height() == 30 + 2 * 30 + 24 + 7; }));
  lRows[2]->hide();
  ASSERT_TRUE(ContainersProcessEventsUntil([lBox] { return lBox->height() == 30 + 30 + 24 + 7; }));
  lRows[0]->hide();
  lRows[1]->hide();
  // Without a visible child the content counts as 1 high, not 0, which leaves 1 + 7 = 8.
  ASSERT_TRUE(ContainersProcessEventsUntil([lBox] { return lBox->height() == 1 + 7; }));
  lBox->SetAutoSize(false);
  lRows[2]->show();
  // Any pending resize gets its chance to run before the check; without this the unchanged height
  // would prove nothing.
  QCoreApplication::processEvents();
  EXPECT_EQ(lBox->height(), 1 + 7);
}

// The button shows when the mouse enters (unless vetoed) and goes when it leaves the box;
// switching modes never makes a second button.
TEST(GroupBoxTest, InfoButtonShowsWhileTheMouseIsOverTheBox)
{
  QWidget lWindow;
  lWindow.resize(400, 200);
  auto* lBox = new TQivGroupBox(QStringLiteral("Mail"), &lWindow);
  // The box has no child controls, so automatic sizing would shrink it to almost nothing and the
  // mouse positions used below would fall outside it.
  lBox->SetAutoSize(false);
  lBox->setGeometry(10, 10, 300, 120);
  lWindow.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lWindow));
  // Choosing the mode creates the button at once but leaves it hidden, so InfoButton() is not null
  // before the mouse has entered.
  lBox->SetShowInfoButtonMode(TShowButtonMode::OnMouseOver);
  QToolButton* lButton = lBox->InfoButton();
  ASSERT_NE(lButton, nullptr);
  EXPECT_FALSE(lButton->isVisible());

  const auto Enter = [lBox] {
    QCursor::setPos(lBox->mapToGlobal(QPoint(50, 50)));
    QEnterEvent lEnter(QPointF(50, 50), QPointF(50, 50), QPointF(lBox->mapToGlobal(QPoint(50, 50))));
    QApplication::sendEvent(lBox, &lEnter);
  };
  // A leave event carries no position. The box can learn where the mouse went only from the
  // cursor, so the cursor is moved before the event is sent.
  const auto Leave = [lBox](QPoint pTo) {
    QCursor::setPos(pTo);
    QEvent lLeave(QEvent::Leave);
    QApplication::sendEvent(lBox, &lLeave);
  };
  bool lVeto = true;
  // The callback answers through its reference parameter and is asked again at each entry; lVeto
  // is captured by reference, so changing the variable is enough to change the next answer.
  lBox->OnCanShowHelpButton = [&lVeto](bool& pCanShow) { pCanShow = !lVeto; };
  Enter();
  EXPECT_FALSE(lButton->isVisible());
  lVeto = false;
  Enter();
  EXPECT_TRUE(lButton->isVisible());
  EXPECT_GT(lButton->x(), lBox->CaptionRect().right());
  Leave(lButton->mapToGlobal(QPoint(5, 5))); // onto the button: it stays
  EXPECT_TRUE(lButton->isVisible());
  // The box covers x from 10 to 309 and y from 10 to 129 in the window, so this point lies outside
  // both the box and its button.
  Leave(lWindow.mapToGlobal(QPoint(390, 190)));
  EXPECT_FALSE(lButton->isVisible());

  lBox->SetShowInfoButtonMode(TShowButtonMode::Always);
  EXPECT_EQ(lBox->InfoButton(), lButton);
  EXPECT_TRUE(lButton->isVisible());
  lBox->SetShowInfoButtonMode(TShowButtonMode::OnMouseOver);
  EXPECT_EQ(lBox->InfoButton(), lButton);
  EXPECT_EQ(lBox->findChildren<QToolButton*>().size(), 1);
  // Switching the button off takes it out of the box immediately, so lButton is not used from here
  // on.
  lBox->SetShowHelpButton(false);
  EXPECT_EQ(lBox->InfoButton(), nullptr);
  EXPECT_TRUE(lBox->findChildren<QToolButton*>().isEmpty());
}

// Without a handler of its click the button shows the box's help topic; with one, only the
// handler runs.
TEST(GroupBoxTest, TheInfoButtonShowsTheHelpTopicUnlessAHandlerTakesTheClick)
{
  const TRecordingHelpScope lHelp;
  TQivGroupBox lBox(QStringLiteral("Mail"));
  lBox.setProperty("HelpContext", 1203);
  lBox.SetShowInfoButtonMode(TShowButtonMode::Always);
  lBox.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lBox));
  QTest::mouseClick(lBox.InfoButton(), Qt::LeftButton);
  EXPECT_EQ(TRecordingWidgetHelp::Topics(), QList<int>{1203});
  int lHandled = 0;
  // The connection alone decides who handles the click: no property or mode is changed between the
  // two clicks. The unchanged list of topics afterwards proves that the help was not shown a
  // second time.
  QObject::connect(&lBox, &TQivGroupBox::InfoButtonClicked, &lBox, [&lHandled] { ++lHandled; });
  QTest::mouseClick(lBox.InfoButton(), Qt::LeftButton);
  EXPECT_EQ(lHandled, 1);
  EXPECT_EQ(TRecordingWidgetHelp::Topics(), QList<int>{1203});
}

TEST(GroupBoxTest, ChildControlsAreEnabledAtAnyDepthWhileTheBoxKeepsItsState)
{
  TQivGroupBox lBox(QStringLiteral("Options"));
  auto* lPanel = new QWidget(&lBox);
  auto* lInner = new QWidget(lPanel);
  auto* lNested = new QCheckBox(lInner);
  auto* lDirect = new QLineEdit(&lBox);
  lBox.SetChildControlsEnabled(false);
  // In Qt a child of a disabled widget reports itself as disabled too, so the checks on the
  // children would also pass if the box had simply been disabled. This line rules that out.
  EXPECT_TRUE(lBox.isEnabled());
  EXPECT_FALSE(lNested->isEnabled());
  EXPECT_FALSE(lDirect->isEnabled());
  lBox.SetChildControlsEnabled(true);
  EXPECT_TRUE(lNested->isEnabled());
}

TEST(GroupBoxTest, ShiftTabLeavesAFocusableGroupForTheWidgetBeforeIt)
{
  QWidget lWindow;
  auto* lBefore = new QLineEdit(&lWindow);
  lBefore->setObjectName(QStringLiteral("Before"));
  auto* lBox = new TQivGroupBox(QStringLiteral("Server"), &lWindow);
  // The box is a tab stop itself and hands the focus it receives to its topmost child. Shift+Tab
  // from that child must therefore pass over the box; stopping there would send the focus straight
  // back and trap the user in the group.
  lBox->setFocusPolicy(Qt::TabFocus);
  lBox->setGeometry(0, 40, 300, 100);
  auto* lFirst = new QLineEdit(lBox);
  lFirst->setGeometry(4, 30, 200, 24);
  auto* lSecond = new QLineEdit(lBox);
  lSecond->setGeometry(4, 60, 200, 24);
  lWindow.show();
  QApplication::setActiveWindow(&lWindow);
  // Keyboard focus is given to widgets of the active window, so the test waits for activation
  // before it sets any focus.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&lWindow));

  lBefore->setFocus();
  QTest::keyClick(lBefore, Qt::Key_Tab); // into the box: its topmost child
  ASSERT_TRUE(ContainersProcessEventsUntil([lFirst] { return lFirst->hasFocus(); }));
  QTest::keyClick(lFirst, Qt::Key_Backtab);
  ASSERT_TRUE(ContainersProcessEventsUntil([lBefore] { return lBefore->hasFocus(); }));
}

TEST(PageControlTest, ChangesByCodeAreReportedOnlyForAnotherPage)
{
  TQivPageControl lPages;
  lPages.addTab(new QWidget, QStringLiteral("Chart"));
  lPages.addTab(new QWidget, QStringLiteral("Details"));
  lPages.addTab(new QWidget, QStringLiteral("Users"));
  int lChanges = 0;
  // Connected after the pages were added, so the change caused by adding the first page is not
  // counted. That page is already current, which is why selecting index 0 reports nothing.
  QObject::connect(&lPages, &TQivPageControl::Changed, &lPages, [&lChanges] { ++lChanges; });
  lPages.SetActivePageIndex(0);
  EXPECT_EQ(lChanges, 0);
  lPages.SetActivePageIndex(2);
  EXPECT_EQ(lChanges, 1);
  lPages.SetActivePage(lPages.widget(2));
  EXPECT_EQ(lChanges, 1);
}

TEST(PageControlTest, AHighlightedPageGetsABoldAndWiderTab)
{
  TQivPageControl lPages;
  lPages.addTab(new QWidget, QStringLiteral("Extensions"));
  // Both tabs have the same caption, so a difference in width can come only from the highlighting.
  lPages.addTab(new QWidget, QStringLiteral("Extensions"));
  lPages.SetPageHighlighted(1, true);
  EXPECT_TRUE(lPages.IsPageHighlighted(1));
  EXPECT_FALSE(lPages.IsPageHighlighted(0));
  EXPECT_GT(lPages.tabBar()->tabRect(1).width(), lPages.tabBar()->tabRect(0).width());
  const QPixmap lTab = lPages.GetTabAsBitmap(80, 24, true);
  EXPECT_EQ(lTab.size(), QSize(80, 24));
}

// The shown card's tab is checked alone, and the border is open under it only.
TEST(CardPanelTest, TheShownCardSelectsItsTabAndOpensTheBorderUnderIt)
{
  QWidget lWindow;
  lWindow.resize(320, 200);
  auto* lChartTab = new QPushButton(QStringLiteral("Chart"), &lWindow);
  lChartTab->setGeometry(10, 0, 80, 24);
  auto* lUsersTab = new QPushButton(QStringLiteral("Users"), &lWindow);
  lUsersTab->setGeometry(100, 0, 80, 24);
  auto* lCards = new TQivCardPanel(&lWindow);
  // The panel begins at the bottom edge of the tabs and at the same left edge as the window, so
  // the tabs' x ranges hold inside the panel as well: 10 to 89 for "Chart" and 100 to 179 for
  // "Users". The opening in the border is worked out from these positions.
  lCards->setGeometry(0, 24, 320, 176);
  auto* lChart = new QLabel(QStringLiteral("chart"));
  auto* lUsers = new QLabel(QStringLiteral("users"));
  lCards->addWidget(lChart);
  lCards->addWidget(lUsers);
  // The buttons are never made checkable here, and a QPushButton that is not checkable cannot be
  // checked, so the panel has to see to that for the tabs it is given.
  lCards->AddTab(lChartTab, lChart);
  lCards->AddTab(lUsersTab, lUsers);
  QWidget* lPrevious = nullptr;
  QWidget* lNext = nullptr;
  QObject::connect(lCards, &TQivCardPanel::CardChanged, lCards, [&](QWidget* pPrevious, QWidget* pNext) {
    lPrevious = pPrevious;
    lNext = pNext;
  });
  lWindow.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lWindow));

  QTest::mouseClick(lUsersTab, Qt::LeftButton);
  EXPECT_EQ(lCards->currentWidget(), lUsers);
  EXPECT_TRUE(lUsersTab->isChecked());
  EXPECT_FALSE(lChartTab->isChecked());
  EXPECT_EQ(lNext, lUsers);
  // The first card added is the one shown at the start, so it is the previous card of the first
  // change.
  EXPECT_EQ(lPrevious, lChart);

  const QImage lPicture = lCards->grab().toImage();
  const QRgb lBorder = lCards->palette().color(QPalette::Mid).rgb();
  const QRgb lOpen = lCards->palette().color(lCards->backgroundRole()).rgb();
  // If the palette gave both colours the same value, the pixel checks could not tell an open
  // border from a closed one.
  ASSERT_NE(lBorder, lOpen);
  EXPECT_EQ(lPicture.pixel(140, 0), lOpen);   // under "Users"
  EXPECT_EQ(lPicture.pixel(50, 0), lBorder);  // under "Chart"
  EXPECT_EQ(lPicture.pixel(250, 0), lBorder); // beside both

  QTest::mouseClick(lChartTab, Qt::LeftButton);
  EXPECT_TRUE(lChartTab->isChecked());
  EXPECT_FALSE(lUsersTab->isChecked());
  EXPECT_EQ(lPrevious, lUsers);
  // The opening moves with the selection: x = 140 was open for "Users" and must be drawn as border
  // again.
  EXPECT_EQ(lCards->grab().toImage().pixel(140, 0), lBorder);
}

TEST(CardPanelTest, TheRoundedStyleRoundsTheBorderTheNormalStyleKeepsItsCorners)
{
  TQivCardPanel lCards;
  lCards.resize(200, 120);
  lCards.addWidget(new QLabel(QStringLiteral("card")));
  const QRgb lBorder = lCards.palette().color(QPalette::Mid).rgb();
  EXPECT_EQ(lCards.Style(), TPanelStyle::Normal);
  QImage lPicture = lCards.grab().toImage();
  EXPECT_EQ(lPicture.pixel(0, 0), lBorder) << "a plain rectangle has its corner";
  EXPECT_EQ(lPicture.pixel(0, 60), lBorder);

  lCards.SetStyle(TPanelStyle::Rounded);
  lPicture = lCards.grab().toImage();
  // Only the corner changes with the style. The middle of the left edge and of the bottom edge
  // keep the border colour, so the rounded outline still reaches the sides of the panel.
  EXPECT_NE(lPicture.pixel(0, 0), lBorder) << "the rounded border passes inside the corner";
  EXPECT_EQ(lPicture.pixel(0, 60), lBorder);
  EXPECT_EQ(lPicture.pixel(100, lPicture.height() - 1), lBorder);
}
