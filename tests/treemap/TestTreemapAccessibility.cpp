#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "gui/treemap/Qiv.UI.Treemap.Chart.h"
#include "gui/treemap/Qiv.UI.Treemap.SampleData.h"
#include "tests/gui/foundation/AccessibleWalk.h"

#include <QAccessible>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// The control over the sample tree, shown with its picture taken over.
bool ShowSampleTreemap(TTreemapChart& pChart)
{
  TInitSampleData::Instance().AttachTo(pChart);
  QSignalSpy lTaken(&pChart, &TTreemapChart::PictureTaken);
  pChart.resize(640, 400);
  pChart.show();
  return lTaken.wait(30000);
}
} // namespace

// A screen reader walks the cells: each laid-out cell is a child of the control's interface,
// named by its path with its size text as value, and the walk finds no unnamed element.
TEST(TreemapAccessibility, CellsAreNamedChildrenOfTheControl)
{
  TTreemapChart lChart;
  ASSERT_TRUE(ShowSampleTreemap(lChart));
  QAccessibleInterface* lAccessible = QAccessible::queryAccessibleInterface(&lChart);
  ASSERT_NE(lAccessible, nullptr);
  EXPECT_EQ(lAccessible->role(), QAccessible::Chart);
  EXPECT_FALSE(lAccessible->text(QAccessible::Name).isEmpty());
  ASSERT_EQ(lAccessible->childCount(), static_cast<int>(lChart.Cells().size()));
  ASSERT_GE(lAccessible->childCount(), 10);
  QStringList lNames;
  for (int i = 0; i < lAccessible->childCount(); ++i) {
    QAccessibleInterface* lCell = lAccessible->child(i);
    ASSERT_NE(lCell, nullptr);
    EXPECT_EQ(lCell->parent(), lAccessible);
    EXPECT_EQ(lAccessible->indexOfChild(lCell), i);
    lNames.append(lCell->text(QAccessible::Name) + QLatin1Char('=') + lCell->text(QAccessible::Value));
  }
  // depth first from the largest child of the root: directory (400) > directory (300) > .txt (150)
  ASSERT_GE(lNames.size(), 3);
  EXPECT_EQ(lNames[0], u"directory="_qs + TSizeFormat::Default().Format(400));
  EXPECT_EQ(lNames[1], u"directory/directory="_qs + TSizeFormat::Default().Format(300));
  EXPECT_EQ(lNames[2], u"directory/directory/.txt="_qs + TSizeFormat::Default().Format(150));
  // the reader's point lookup gives the innermost cell
  const QRect lTxt = lChart.Cells()[2].Rect;
  const QPoint lGlobal = lChart.mapToGlobal(lTxt.center());
  QAccessibleInterface* lAt = lAccessible->childAt(lGlobal.x(), lGlobal.y());
  ASSERT_NE(lAt, nullptr);
  EXPECT_EQ(lAt->text(QAccessible::Name), u"directory/directory/.txt"_qs);
  const TAccessibleWalk lWalk = WalkAccessibleWindow(&lChart);
  EXPECT_GE(lWalk.Interactive, lAccessible->childCount());
  EXPECT_TRUE(lWalk.Faults.isEmpty()) << qPrintable(lWalk.Faults.join(QLatin1Char('\n')));
}

// The focused cell follows the arrow keys and is the interface's focus child; the hover frame
// shows it.
TEST(TreemapAccessibility, FocusedCellFollowsTheKeyboard)
{
  TTreemapChart lChart;
  ASSERT_TRUE(ShowSampleTreemap(lChart));
  QApplication::setActiveWindow(&lChart);
  lChart.setFocus();
  QAccessibleInterface* lAccessible = QAccessible::queryAccessibleInterface(&lChart);
  const struct
  {
    Qt::Key Key;
    int Cell;
  } lSteps[] = {{Qt::Key_Right, 0}, {Qt::Key_Right, 1}, {Qt::Key_Down, 2},
                {Qt::Key_Left, 1},  {Qt::Key_Up, 0},    {Qt::Key_Up, 0}};
  for (const auto& lStep : lSteps) {
    QTest::keyClick(&lChart, lStep.Key);
    EXPECT_EQ(lChart.FocusedCell(), lStep.Cell);
    QAccessibleInterface* lFocus = lAccessible->focusChild();
    ASSERT_NE(lFocus, nullptr);
    EXPECT_EQ(lFocus->text(QAccessible::Name), lChart.Cells()[lStep.Cell].Path);
    EXPECT_TRUE(lFocus->state().focused);
    EXPECT_EQ(lChart.HoverRect(), lChart.Cells()[lStep.Cell].Rect);
  }
}
