// The string list view, offscreen: its buttons' states and moves, drops from inside only, the
// button bar's width, the icons of a dark palette and the names a screen reader reads.
#include "gui/foundation/Qiv.UI.Appearance.h"
#include "gui/foundation/Qiv.UI.Resources.h"
#include "gui/foundation/Qiv.UI.SpeedButtonEx.h"
#include "gui/foundation/Qiv.UI.StringListView.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Gives each test a shown list with the entries "a" to "e". fNodes keeps their nodes in the order
// they were added, so an index stands for an entry and not for a row: fNodes[0] is "a" wherever it
// has been moved.
class TStringListViewTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Made before the view and released after it, so the resources are there for as long as the
    // view lives.
    fResources = std::make_unique<TQivResources>();
    fView = std::make_unique<TQivStringListView>();
    // Attached before the first entry is added, so inserts and moves are checked as well. In Fatal
    // mode a broken model rule ends the whole test program, not just the test.
    fTester = std::make_unique<QAbstractItemModelTester>(fView->ListView()->Nodes(),
                                                         QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (const char* lName : {"a", "b", "c", "d", "e"})
      fNodes.append(fView->AddEntry(QString::fromLatin1(lName)));
    fView->resize(320, 240);
    fView->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fView.get()));
  }
  void TearDown() override
  {
    // The tester watches the view's model and therefore goes first.
    fTester.reset();
    fView.reset();
    fResources.reset();
    // The colour scheme belongs to the application, so it is set back here even if a test stops
    // early while it is dark.
    TUIAppearance::Apply(*qApp, TColorScheme::Light);
  }
  void Select(std::initializer_list<int> pRows)
  {
    // Clearing first makes the selection exactly the given entries; an empty list selects nothing.
    fView->ListView()->ClearSelection();
    for (const int lRow : pRows)
      fView->ListView()->SetSelected(fNodes[lRow], true);
  }

  std::unique_ptr<TQivResources> fResources;
  std::unique_ptr<TQivStringListView> fView;
  std::unique_ptr<QAbstractItemModelTester> fTester;
  QList<TVirtualNode*> fNodes;
};

} // namespace

TEST_F(TStringListViewTest, ButtonsFollowTheSelection)
{
  struct TCase
  {
    std::initializer_list<int> Selected;
    bool Delete, Up, Down;
  };
  // Delete needs a selection, Up also needs the first entry to be unselected, and Down the last.
  // With {0, 2} Up is off although entry 2 alone could move.
  const TCase lCases[] = {{{}, false, false, false}, {{0}, true, false, true}, {{0, 2}, true, false, true},
                          {{2}, true, true, true},   {{4}, true, true, false}, {{1, 4}, true, true, false}};
  for (const TCase& lCase : lCases) {
    Select(lCase.Selected);
    EXPECT_EQ(fView->ButtonDelete()->isEnabled(), lCase.Delete);
    EXPECT_EQ(fView->MoveUpButton()->isEnabled(), lCase.Up);
    EXPECT_EQ(fView->MoveDownButton()->isEnabled(), lCase.Down);
    EXPECT_TRUE(fView->ButtonAdd()->isEnabled());
    EXPECT_TRUE(fView->MenuButton()->isEnabled());
  }
}

TEST_F(TStringListViewTest, MoveButtonsKeepTheOrderOfTheSelectedEntries)
{
  QSignalSpy lDown(fView.get(), &TQivStringListView::ButtonDownClicked);
  QSignalSpy lAdd(fView.get(), &TQivStringListView::ButtonAddClicked);
  Select({1, 2, 3});
  // The block "b", "c", "d" passes "e" and now ends the list, which turns Down off.
  QTest::mouseClick(fView->MoveDownButton(), Qt::LeftButton);
  EXPECT_EQ(fView->Entries(), (QStringList{QStringLiteral("a"), QStringLiteral("e"), QStringLiteral("b"),
                                           QStringLiteral("c"), QStringLiteral("d")}));
  EXPECT_EQ(lDown.count(), 1);
  EXPECT_FALSE(fView->MoveDownButton()->isEnabled()) << "the last entry is selected now";
  // The first click brings back a, b, c, d, e; the second takes the block past "a" to the top,
  // which turns Up off.
  QTest::mouseClick(fView->MoveUpButton(), Qt::LeftButton);
  QTest::mouseClick(fView->MoveUpButton(), Qt::LeftButton);
  EXPECT_EQ(fView->Entries(), (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                                           QStringLiteral("a"), QStringLiteral("e")}));
  EXPECT_FALSE(fView->MoveUpButton()->isEnabled());
  QTest::mouseClick(fView->ButtonAdd(), Qt::LeftButton);
  EXPECT_EQ(lAdd.count(), 1);
  EXPECT_EQ(fView->Entries().size(), 5) << "adding is the owner's";
}

TEST_F(TStringListViewTest, DropsComeFromTheListItselfAndLandBeforeOrAfterTheTarget)
{
  QWidget* lViewport = fView->ListView()->viewport();
  // Where "d" stands; both events below are aimed at it.
  const QRect lTarget = fView->ListView()->visualRect(fView->ListView()->Nodes()->IndexOf(fNodes[3]));
  QMimeData lData;
  lData.setText(QStringLiteral("a"));
  // From outside (no source in this list): refused, nothing moves.
  QDragEnterEvent lEnter(lTarget.center(), Qt::MoveAction, &lData, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(lViewport, &lEnter);
  EXPECT_FALSE(lEnter.isAccepted());
  // "a" is selected so that a drop taken by mistake would move it from the front and be noticed.
  Select({0});
  // One pixel above the bottom edge is the lower half of "d", where a drop would land after it.
  QDropEvent lDrop(QPointF(lTarget.center().x(), lTarget.bottom() - 1), Qt::MoveAction, &lData, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(lViewport, &lDrop);
  EXPECT_EQ(fView->Entries().first(), QStringLiteral("a"));

  // A drop inside the list on the lower half of "d" puts the selection after it, in order.
  Select({0, 1});
  fView->MoveSelectionTo(fNodes[3], true);
  EXPECT_EQ(fView->Entries(), (QStringList{QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("a"),
                                           QStringLiteral("b"), QStringLiteral("e")}));
  Select({4});
  // False puts the selection before the target. fNodes[2] is still "c", now in the first row, so
  // "e" goes to the front.
  fView->MoveSelectionTo(fNodes[2], false);
  EXPECT_EQ(fView->Entries(), (QStringList{QStringLiteral("e"), QStringLiteral("c"), QStringLiteral("d"),
                                           QStringLiteral("a"), QStringLiteral("b")}));
  // Without a target, "e" stays selected at the front.
  fView->MoveSelectionTo(nullptr, true);
  EXPECT_EQ(fView->Entries().first(), QStringLiteral("e"));
}

TEST_F(TStringListViewTest, ButtonBarSitsTopRightAndShrinksWithAHiddenButton)
{
  const QRect lBar = fView->ButtonPanel()->geometry();
  // Five buttons of 27 pixels and 2 more make 137; with one hidden, 4 * 27 + 2 = 110.
  EXPECT_EQ(lBar.width(), 5 * 27 + 2);
  EXPECT_EQ(lBar.height(), 27 + 2);
  EXPECT_EQ(lBar.top(), 6);
  // QRect::right() is the last column inside the rectangle, hence the 1 taken off to get the gap
  // of 3.
  EXPECT_EQ(fView->width() - lBar.right() - 1, 3);
  fView->MenuButton()->hide();
  // Read without processing events, so the bar has to shrink within hide() itself. The gap on the
  // right stays 3: the bar gives way on its left.
  EXPECT_EQ(fView->ButtonPanel()->width(), 4 * 27 + 2);
  EXPECT_EQ(fView->width() - fView->ButtonPanel()->geometry().right() - 1, 3);
}

TEST_F(TStringListViewTest, DarkPaletteShowsTheLightIconVariants)
{
  // The index of the icon shown is read from a dynamic property of the button; a button without it
  // would give 0.
  const auto lShownIndex = [](QToolButton* pButton) { return pButton->property("ImageIndex").toInt(); };
  EXPECT_EQ(lShownIndex(fView->ButtonAdd()), TQivResources::cPlusSimpleIndex);
  EXPECT_EQ(lShownIndex(fView->MenuButton()), TQivResources::cMenuDotsIndex);
  TUIAppearance::Apply(*qApp, TColorScheme::Dark);
  // Lets the events that follow the palette change reach the buttons before their icons are read.
  QApplication::processEvents();
  EXPECT_EQ(lShownIndex(fView->ButtonAdd()), fResources->GetDarkModeIndex(TQivResources::cPlusSimpleIndex));
  EXPECT_EQ(lShownIndex(fView->MoveDownButton()), fResources->GetDarkModeIndex(TQivResources::cArrowDownSimpleIndex));
  // The pixel at 8, 8 lies in the middle of the 16 pixel picture, where the strokes of the plus
  // cross.
  const QImage lLight = fView->ButtonAdd()->icon().pixmap(16, 16).toImage();
  EXPECT_GT(lLight.pixelColor(8, 8).lightness(), 150) << "the plus's centre is light on a dark palette";
  TUIAppearance::Apply(*qApp, TColorScheme::Light);
  QApplication::processEvents();
  EXPECT_EQ(lShownIndex(fView->ButtonAdd()), TQivResources::cPlusSimpleIndex);
}

TEST_F(TStringListViewTest, EveryPartHasAName)
{
  for (QToolButton* lButton : fView->ButtonPanel()->findChildren<QToolButton*>()) {
    QAccessibleInterface* lAccessible = QAccessible::queryAccessibleInterface(lButton);
    // Stops the test on null, as the next line reads through the pointer.
    ASSERT_NE(lAccessible, nullptr);
    EXPECT_FALSE(lAccessible->text(QAccessible::Name).isEmpty());
  }
  EXPECT_EQ(QAccessible::queryAccessibleInterface(fView->ListView())->text(QAccessible::Name),
            QStringLiteral("String List View"));
  fView->ListView()->Nodes()->Clear();
  fView->SetEmptyListMessage(QStringLiteral("No rules yet."));
  EXPECT_EQ(fView->ListView()->EmptyListMessage(), QStringLiteral("No rules yet."));
  EXPECT_EQ(fView->Caption(), QStringLiteral("Insert Caption"));
}

TEST_F(TStringListViewTest, TheRoundedStyleRoundsAndFramesTheContentPanelOffTheEdges)
{
  TQivRoundablePanel* lPanel = fView->ContentPanel();
  fView->SetStyle(TPanelStyle::Normal);
  QApplication::processEvents();
  EXPECT_EQ(lPanel->Style(), TPanelStyle::Normal);
  EXPECT_EQ(lPanel->BorderStyle(), bsNone);
  EXPECT_TRUE(lPanel->mask().isEmpty()) << "a plain rectangle";
  // The plain geometry is the base for the offsets checked further down.
  const QRect lPlain = lPanel->geometry();

  fView->SetStyle(TPanelStyle::Rounded);
  QApplication::processEvents();
  EXPECT_EQ(lPanel->Style(), TPanelStyle::Rounded);
  EXPECT_EQ(lPanel->BorderStyle(), bsSingle);
  const QRegion lShape = lPanel->mask();
  // An empty region contains no point, so without this the corner check below would pass for a
  // panel that has no mask at all.
  ASSERT_FALSE(lShape.isEmpty());
  EXPECT_FALSE(lShape.contains(QPoint(0, 0))) << "the corner is cut off";
  EXPECT_TRUE(lShape.contains(lPanel->rect().center()));
  const QRect lRounded = lPanel->geometry();
  // The left edge moves in by 9 and the top by 2 while the right edge stays, so the rounded panel
  // is 9 pixels narrower.
  EXPECT_EQ(lRounded.left() - lPlain.left(), 9);
  EXPECT_EQ(lRounded.top() - lPlain.top(), 2);
  EXPECT_EQ(lRounded.right(), lPlain.right());
  // The frame is drawn in the panel's frame colour at the middle of its left edge.
  const QImage lPicture = lPanel->grab().toImage();
  // Half way down, column 0 is clear of the rounded corners, so the pixel belongs to the frame.
  EXPECT_EQ(lPicture.pixelColor(0, lPicture.height() / 2), lPanel->FrameColor());
}
