// The control binder, the radio group across containers with its arrow keys, and the
// buttons that size themselves to their caption.
#include "gui/foundation/Qiv.UI.ControlBinder.h"
#include "gui/foundation/Qiv.UI.Controls.h"
#include "gui/foundation/Qiv.UI.RadioButtonGroup.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <gtest/gtest.h>

// Resizes, clicks and sends keys to real widgets, then reads back their geometry, check state and
// focus. The radio tests share a fixture that puts four buttons in two panels, adds them to one
// group and waits for an active window, because moving the focus depends on it. The last tests use
// single buttons that are not shown and work out the expected sizes from the font at run time, so
// no pixel width is tied to one font.
TEST(ControlBinderTest, DestinationsFollowTheSourcesResize)
{
  QWidget lSource; // shown: a hidden widget's resize reaches it only when it is shown
  QWidget lFirst;
  QWidget lSecond;
  lSource.resize(100, 30);
  lFirst.resize(50, 10);
  lSecond.resize(70, 12);
  lSource.show();

  TControlBinder lUnbound;
  lUnbound.AddDestination(&lFirst);
  lUnbound.ApplySizeValues();
  EXPECT_EQ(lFirst.height(), 10); // no source: nothing changes

  TControlBinder lBinder;
  lBinder.AddDestination(&lFirst);
  lBinder.AddDestination(nullptr); // skipped
  lBinder.AddDestination(&lSecond);
  // Setting the source applies its size at once. In the binder's initial mode only the height is
  // copied: 50 x 10 becomes 50 x 30 and keeps its width.
  lBinder.SetSource(&lSource);
  EXPECT_EQ(lFirst.size(), QSize(50, 30));
  EXPECT_EQ(lSecond.size(), QSize(70, 30));
  lSource.resize(100, 44);
  EXPECT_EQ(lFirst.height(), 44);
  EXPECT_EQ(lSecond.height(), 44);

  // A change of mode is applied at once too. The width 100 comes from the source now, while the
  // height 44 is left over from the mode before.
  lBinder.SetMode(TControlBinderMode::ApplyWidth);
  EXPECT_EQ(lFirst.size(), QSize(100, 44));
  // If the binder still followed the old source, the next resize would make lFirst 150 wide.
  lBinder.SetSource(nullptr);
  lSource.resize(150, 20);
  EXPECT_EQ(lFirst.size(), QSize(100, 44));
}

namespace {

// Radio buttons in two panels of a shown window, one group.
class RadioGroupTest : public testing::Test
{
protected:
  void SetUp() override
  {
    // The panels start at y 0 and 150, so buttons 0 to 3 lie at window rows 10, 40, 160 and 190.
    // Buttons 0 and 2 have the same position inside their own panels, so only a comparison across
    // panels can order them.
    fWindow.resize(400, 300);
    auto* lTop = new QWidget(&fWindow);
    lTop->setGeometry(0, 0, 400, 100);
    auto* lBottom = new QWidget(&fWindow);
    lBottom->setGeometry(0, 150, 400, 100);
    // Made out of screen order: the group sorts them.
    fButtons[2] = new TQivRadioButton(QStringLiteral("Older than"), lBottom);
    fButtons[2]->move(10, 10);
    fButtons[0] = new TQivRadioButton(QStringLiteral("Today"), lTop);
    fButtons[0]->move(10, 10);
    fButtons[1] = new TQivRadioButton(QStringLiteral("This week"), lTop);
    fButtons[1]->move(10, 40);
    fButtons[3] = new TQivRadioButton(QStringLiteral("Any time"), lBottom);
    fButtons[3]->move(10, 40);
    for (TQivRadioButton* lButton : {fButtons[2], fButtons[0], fButtons[1], fButtons[3]})
      lButton->SetRadioGroup(&fGroup);
    fWindow.show();
    QApplication::setActiveWindow(&fWindow);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fWindow));
  }

  // The window owns the buttons through their panels. Members are destroyed in reverse order, so
  // the group goes first, while its buttons still exist.
  QWidget fWindow;
  TRadioButtonGroup fGroup;
  TQivRadioButton* fButtons[4] = {};
};

} // namespace

TEST_F(RadioGroupTest, MembersAreOrderedByTheirPlaceOnScreen)
{
  ASSERT_EQ(fGroup.Count(), 4);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(fGroup.GetItem(i), fButtons[i]) << i;
}

TEST_F(RadioGroupTest, AClickInOnePanelUnchecksTheOtherPanelsButtonAndRunsItsOwnHandler)
{
  int lOwnClicks = 0;
  QObject::connect(fButtons[3], &QRadioButton::clicked, fButtons[3], [&lOwnClicks] { ++lOwnClicks; });
  // The point near the left edge hits the indicator, whatever the width of the caption.
  QTest::mouseClick(fButtons[0], Qt::LeftButton, {}, QPoint(8, fButtons[0]->height() / 2));
  ASSERT_TRUE(fButtons[0]->isChecked());
  QTest::mouseClick(fButtons[3], Qt::LeftButton, {}, QPoint(8, fButtons[3]->height() / 2));
  EXPECT_TRUE(fButtons[3]->isChecked());
  EXPECT_FALSE(fButtons[0]->isChecked());
  EXPECT_EQ(lOwnClicks, 1);
  // Leaves button 1 checked and button 3 unchecked for the next part. They have different parents,
  // so Qt's own exclusiveness between siblings could not uncheck button 1 there; only the group
  // could.
  QTest::mouseClick(fButtons[1], Qt::LeftButton, {}, QPoint(8, fButtons[1]->height() / 2));
  EXPECT_FALSE(fButtons[3]->isChecked());

  // Out of the group the button's own handler still runs, and the group leaves it alone.
  fButtons[3]->SetRadioGroup(nullptr);
  EXPECT_EQ(fGroup.Count(), 3);
  QTest::mouseClick(fButtons[3], Qt::LeftButton, {}, QPoint(8, fButtons[3]->height() / 2));
  EXPECT_EQ(lOwnClicks, 2);
  EXPECT_TRUE(fButtons[1]->isChecked());
}

TEST_F(RadioGroupTest, ArrowKeysMoveThroughTheGroupSkippingHiddenMembersAndWrapping)
{
  fButtons[0]->hide();
  fButtons[3]->setFocus();
  QTest::keyClick(fButtons[3], Qt::Key_Down); // last in screen order: wraps to the first visible
  EXPECT_TRUE(fButtons[1]->hasFocus());
  QTest::keyClick(fButtons[1], Qt::Key_Up); // the first visible: wraps to the last
  EXPECT_TRUE(fButtons[3]->hasFocus());
  // Left steps back like Up and Right steps forward like Down, here across neighbours without
  // wrapping.
  QTest::keyClick(fButtons[3], Qt::Key_Left);
  EXPECT_TRUE(fButtons[2]->hasFocus());
  QTest::keyClick(fButtons[2], Qt::Key_Right);
  EXPECT_TRUE(fButtons[3]->hasFocus());
}

TEST(AutoSizeButtonTest, WidthFollowsTheCaption)
{
  TQivCheckBox lBox(QStringLiteral("Include hidden files"));
  const int lTextWidth = lBox.fontMetrics().horizontalAdvance(QStringLiteral("Include hidden files"));
  EXPECT_EQ(lBox.width(), lTextWidth + ScaleValue(&lBox, 28));
  // A width the caption could not produce: if it is still 10 afterwards, no sizing took place.
  lBox.resize(10, lBox.height());
  lBox.SetCaption(QStringLiteral("Include hidden files")); // the same text: no resize
  EXPECT_EQ(lBox.width(), 10);
  lBox.SetCaption(QStringLiteral("All"));
  EXPECT_EQ(lBox.width(), lBox.fontMetrics().horizontalAdvance(QStringLiteral("All")) + ScaleValue(&lBox, 28));

  int lClicks = 0;
  // Counts toggled, which a plain setChecked would emit as well, so the state has to change with
  // that signal held back.
  QObject::connect(&lBox, &QCheckBox::toggled, &lBox, [&lClicks] { ++lClicks; });
  lBox.SetCheckedWithoutClick(true);
  EXPECT_TRUE(lBox.isChecked());
  EXPECT_EQ(lClicks, 0);
}

TEST(AutoSizeButtonTest, AWrappingButtonThatFillsItsParentGrowsInLines)
{
  TQivRadioButton lButton;
  const QString lCaption = QStringLiteral("Delete the files that are older than the date set above");
  const int lTextWidth = lButton.fontMetrics().horizontalAdvance(lCaption);
  lButton.SetWordWrap(true);
  lButton.SetFillsParent(true);
  // The width comes before the caption because the line count depends on it. A text of 300 gives a
  // width of 120, and 300 / 120 + 1 in whole numbers is 3 lines.
  lButton.resize(int(lTextWidth / 2.5), 20);
  const int lWidth = lButton.width();
  lButton.SetCaption(lCaption);
  EXPECT_EQ(lButton.width(), lWidth);
  EXPECT_EQ(lButton.height(), (lTextWidth / lWidth + 1) * lButton.fontMetrics().height());
  EXPECT_EQ(lTextWidth / lWidth + 1, 3);
}
