// Splitters, the split view, the size grip and the lists of check boxes, driven with mouse
// events: the look of a handle, a pane closed and opened by its chevron strip and widened
// by its splitter, a popup resized through its grip, and check boxes acting on a selection.
#include "gui/foundation/Qiv.UI.ControlList.h"
#include "gui/foundation/Qiv.UI.Controls.h"
#include "gui/foundation/Qiv.UI.ProductIcon.h"
#include "gui/foundation/Qiv.UI.ResizerPanel.h"
#include "gui/foundation/Qiv.UI.Splitter.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Presses the left button at pFrom of pWidget, moves by pBy and lets go, as a drag.
void DragBy(QWidget* pWidget, QPoint pFrom, QPoint pBy)
{
  const QPoint lGlobal = pWidget->mapToGlobal(pFrom);
  QMouseEvent lPress(QEvent::MouseButtonPress, pFrom, lGlobal, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(pWidget, &lPress);
  QMouseEvent lMove(QEvent::MouseMove, pFrom + pBy, lGlobal + pBy, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(pWidget, &lMove);
  QMouseEvent lRelease(QEvent::MouseButtonRelease, pFrom + pBy, lGlobal + pBy, Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
  QApplication::sendEvent(pWidget, &lRelease);
}

} // namespace

TEST(SplitterTest, AGradientHandleWithAGripDrawsItsLineAtTheRightEdgeAndTenDots)
{
  TQivSplitter lSplitter(Qt::Horizontal);
  lSplitter.addWidget(new QLabel(QStringLiteral("tree")));
  lSplitter.addWidget(new QLabel(QStringLiteral("list")));
  lSplitter.SetStyle(TSplitterStyle::Gradient);
  lSplitter.SetShowGrip(true);
  lSplitter.resize(400, 200);
  lSplitter.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lSplitter));
  auto* lHandle = static_cast<TQivSplitterHandle*>(lSplitter.handle(1));
  const QImage lPicture = lHandle->grab().toImage();
  EXPECT_EQ(lPicture.pixel(lHandle->width() - 1, 5), lSplitter.Color().rgb());

  const int lStep = ScaleValue(lHandle, 4);
  const QList<QPoint> lDots = lHandle->GripDots();
  ASSERT_EQ(lDots.size(), 10);
  const int lCentreY = int(std::nearbyint(lHandle->height() / 2.0));
  EXPECT_EQ(lDots.first().y(), lCentreY - 4 * lStep);
  EXPECT_EQ(lDots.last().y(), lCentreY + 5 * lStep);
  const int d = ScaleValue(lHandle, 1);
  for (const QPoint& lDot : lDots) {
    EXPECT_EQ(lPicture.pixel(lDot.x() - d, lDot.y() - d), lHandle->palette().color(QPalette::Shadow).rgb());
    EXPECT_EQ(lPicture.pixel(lDot.x() + d, lDot.y() + d), lHandle->palette().color(QPalette::Light).rgb());
  }

  int lStops = 0;
  QObject::connect(&lSplitter, &TQivSplitter::StopSizing, &lSplitter, [&lStops] { ++lStops; });
  const int lBefore = lSplitter.sizes().first();
  DragBy(lHandle, QPoint(lHandle->width() / 2, 50), QPoint(30, 0));
  EXPECT_EQ(lSplitter.sizes().first(), lBefore + 30);
  EXPECT_EQ(lStops, 1);
}

// The strip closes the open view, a click anywhere opens the closed one, and the width the
// splitter was dragged to comes back.
TEST(SplitViewTest, TheChevronStripClosesAndOpensAndTheDraggedWidthReturns)
{
  TQivSplitter lSplitter(Qt::Horizontal);
  auto* lView = new TQivSplitView;
  lSplitter.addWidget(lView);
  lSplitter.addWidget(new QLabel(QStringLiteral("results")));
  lView->SetSplitter(&lSplitter);
  lSplitter.resize(600, 300);
  lSplitter.setSizes({200, 392});
  lSplitter.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lSplitter));

  DragBy(lSplitter.handle(1), QPoint(2, 50), QPoint(40, 0));
  const int lDragged = lView->width();
  EXPECT_EQ(lDragged, 240);
  EXPECT_EQ(lView->OpenedWidth(), 240);

  const QPoint lInStrip = lView->ToggleStrip().center();
  QTest::mouseMove(lView, lInStrip);
  EXPECT_TRUE(lView->IsHot());
  EXPECT_EQ(lView->cursor().shape(), Qt::PointingHandCursor);
  QTest::mouseClick(lView, Qt::LeftButton, {}, lInStrip);
  EXPECT_FALSE(lView->IsOpened());
  EXPECT_EQ(lView->width(), TQivSplitView::cCompactWidth);
  EXPECT_FALSE(lSplitter.handle(1)->isEnabled());

  QTest::mouseClick(lView, Qt::LeftButton, {}, QPoint(3, 3)); // anywhere on the closed view
  EXPECT_TRUE(lView->IsOpened());
  EXPECT_EQ(lView->width(), lDragged);
  EXPECT_TRUE(lSplitter.handle(1)->isEnabled());
  QTest::mouseClick(lView, Qt::LeftButton, {}, QPoint(3, 3)); // outside the strip: stays open
  EXPECT_TRUE(lView->IsOpened());
}

TEST(SplitViewTest, AShortCollapsedTextIsDrawnLarger)
{
  TQivSplitView lView;
  lView.SetCollapsedText(QStringLiteral("Tree"));
  const int lFour = lView.CollapsedTextPixelSize();
  lView.SetCollapsedText(QStringLiteral("Top"));
  EXPECT_EQ(lView.CollapsedTextPixelSize(), lFour + ScaleValue(&lView, 2));
}

TEST(ResizerGripTest, SitsFourPixelsFromTheCornerAndResizesThePopup)
{
  QWidget lPopup(nullptr, Qt::Tool | Qt::FramelessWindowHint);
  lPopup.resize(300, 200);
  TResizerGrip lGrip;
  lGrip.SetResizeComponent(&lPopup);
  lPopup.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lPopup));
  EXPECT_EQ(lGrip.parentWidget(), &lPopup);
  EXPECT_EQ(lGrip.geometry(), QRect(300 - 19 - 4, 200 - 19 - 4, 19, 19));

  DragBy(&lGrip, QPoint(10, 10), QPoint(50, 30));
  ASSERT_TRUE(QTest::qWaitFor([&lPopup] { return lPopup.width() == 350; }, 5000));
  EXPECT_EQ(lPopup.height(), 230);
  EXPECT_EQ(lGrip.size(), QSize(19, 19));
  EXPECT_EQ(lGrip.geometry().bottomRight(), QPoint(350 - 4 - 1, 230 - 4 - 1));
}

TEST(ControlListTest, ACheckBoxClickKeepsSeveralSelectedItemsSelected)
{
  TQivControlList lList;
  for (const char* lName : {"Documents", "Music", "Pictures", "Videos"}) {
    auto* lItem = new QListWidgetItem(QString::fromLatin1(lName), &lList);
    lItem->setFlags(lItem->flags() | Qt::ItemIsUserCheckable);
    lItem->setCheckState(Qt::Unchecked);
  }
  lList.resize(300, 200);
  lList.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lList));
  EXPECT_EQ(lList.GetFirstSelectedIndex(), -1);
  for (int lRow : {3, 1, 2})
    lList.item(lRow)->setSelected(true);
  EXPECT_EQ(lList.GetFirstSelectedIndex(), 1);
  QList<int> lClicked;
  QObject::connect(&lList, &TQivControlList::CheckBoxClicked, &lList, [&lClicked](int pRow) { lClicked << pRow; });

  QTest::mouseClick(lList.viewport(), Qt::LeftButton, {}, lList.CheckBoxRect(2).center());
  EXPECT_EQ(lClicked, QList<int>{2});
  EXPECT_EQ(lList.selectedItems().size(), 3);

  lList.clearSelection();
  lList.item(0)->setSelected(true);
  QTest::mouseClick(lList.viewport(), Qt::LeftButton, {}, lList.CheckBoxRect(1).center());
  EXPECT_EQ(lClicked, QList<int>{2}); // one selected: the list's own handling toggles
  EXPECT_EQ(lList.item(1)->checkState(), Qt::Checked);
}

TEST(CheckGroupTest, ItemsKeepTheHeightTheyWereGiven)
{
  TQivCheckGroup lGroup;
  lGroup.SetItemHeight(31);
  lGroup.AddCheckItem(QStringLiteral("Read only"), true);
  lGroup.AddCheckItem(QStringLiteral("Hidden"), false);
  lGroup.resize(200, 200);
  lGroup.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lGroup));
  EXPECT_EQ(lGroup.visualItemRect(lGroup.item(1)).height(), 31);
  EXPECT_EQ(lGroup.item(0)->checkState(), Qt::Checked);
}

// The program's icon is drawn at the control's size whenever that changes, from the
// application's window icon when there is one; the calendar takes its parent's font.
TEST(SmallControlsTest, TheProductIconFollowsItsSizeAndTheCalendarItsParentsFont)
{
  const QIcon lFormerIcon = QApplication::windowIcon();
  QWidget lWindow;
  auto* lIcon = new TProductIcon(&lWindow);
  EXPECT_EQ(lIcon->ResourceName(), QStringLiteral("MAINICON"));
  lWindow.resize(200, 200);
  lWindow.show(); // a hidden widget gets no resize events
  struct TCase
  {
    int Size;
  };
  for (const TCase lCase : {TCase{16}, TCase{48}, TCase{128}}) {
    SCOPED_TRACE(lCase.Size);
    lIcon->resize(lCase.Size, lCase.Size);
    const QPixmap lShown = lIcon->pixmap();
    ASSERT_FALSE(lShown.isNull());
    EXPECT_EQ(lShown.deviceIndependentSize().toSize(), QSize(lCase.Size, lCase.Size));
  }
  // A window icon of one colour: the control shows that picture, not the drawn mark.
  QPixmap lRed(64, 64);
  lRed.fill(Qt::red);
  QApplication::setWindowIcon(QIcon(lRed));
  lIcon->SetResourceName(QStringLiteral("OTHERICON"));
  const QImage lShown = lIcon->pixmap().toImage();
  EXPECT_EQ(lShown.pixelColor(lShown.width() / 2, lShown.height() / 2), QColor(Qt::red));
  QApplication::setWindowIcon(lFormerIcon);

  QFont lFont = lWindow.font();
  lFont.setPointSize(lFont.pointSize() + 5);
  lWindow.setFont(lFont);
  const TQivCalendarView lCalendar(&lWindow);
  EXPECT_EQ(lCalendar.font().pointSize(), lFont.pointSize());
}
