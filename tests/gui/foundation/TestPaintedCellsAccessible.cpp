// The one accessible form of a painted view (TPaintedCellsAccessible) over a sample view:
// cells by position and by object as children of the view, their screen rectangles, the
// point lookup and the focus child, cells that went, the actions, and the factory table.
#include "tests/gui/foundation/PaintedCellsSample.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A (the push button), B with Inner inside it, and Hidden, which has no rectangle.
const QList<TSampleCellsView::TCell> cSampleCells = {{QStringLiteral("A"), QRect(0, 0, 50, 20)},
                                                     {QStringLiteral("B"), QRect(60, 0, 50, 20)},
                                                     {QStringLiteral("Inner"), QRect(65, 5, 10, 10)},
                                                     {QStringLiteral("Hidden"), QRect()}};

std::unique_ptr<TSampleCellsView> ShownSampleView(bool pByObject)
{
  auto lView = std::make_unique<TSampleCellsView>(pByObject);
  lView->SetCells(cSampleCells);
  lView->resize(200, 50);
  lView->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(lView.get()));
  return lView;
}

QPoint GlobalCenter(const QWidget& pView, const QRect& pLocal)
{
  return pView.mapToGlobal(pLocal.center());
}

} // namespace

// Both kinds of cells are children of the view in its order, with the view's texts, roles,
// screen rectangles and states; the point lookup finds the innermost cell.
TEST(PaintedCellsAccessible, CellsAreChildrenOfTheViewInItsOrder)
{
  for (const bool lByObject : {false, true}) {
    SCOPED_TRACE(lByObject ? "by object" : "by position");
    const auto lView = ShownSampleView(lByObject);
    QAccessibleInterface* lAccessible = QAccessible::queryAccessibleInterface(lView.get());
    ASSERT_NE(dynamic_cast<TSampleCellsAccessible*>(lAccessible), nullptr);
    EXPECT_EQ(lAccessible->role(), QAccessible::Chart);
    EXPECT_EQ(lAccessible->text(QAccessible::Name), QStringLiteral("Sample cells"));
    ASSERT_EQ(lAccessible->childCount(), 4);
    for (int i = 0; i < lAccessible->childCount(); ++i) {
      SCOPED_TRACE(i);
      QAccessibleInterface* lCell = lAccessible->child(i);
      ASSERT_NE(lCell, nullptr);
      EXPECT_EQ(lAccessible->child(i), lCell);
      EXPECT_TRUE(lCell->isValid());
      EXPECT_EQ(lCell->parent(), lAccessible);
      EXPECT_EQ(lAccessible->indexOfChild(lCell), i);
      EXPECT_EQ(lCell->text(QAccessible::Name), cSampleCells[i].Name);
      EXPECT_EQ(lCell->text(QAccessible::Value), QStringLiteral("value %1").arg(i));
      EXPECT_EQ(lCell->role(), i == 0 ? QAccessible::PushButton : QAccessible::ListItem);
      EXPECT_EQ(lCell->window(), lView->windowHandle());
      EXPECT_EQ(lCell->object(), lByObject ? lView->Objects[i] : nullptr);
      EXPECT_EQ(lCell->state().invisible, cSampleCells[i].Rect.isEmpty());
      const QRect lExpected = cSampleCells[i].Rect.isEmpty() ? QRect()
                                                             : QRect(lView->mapToGlobal(cSampleCells[i].Rect.topLeft()),
                                                                     cSampleCells[i].Rect.size());
      EXPECT_EQ(lCell->rect(), lExpected);
    }
    EXPECT_EQ(lAccessible->child(-1), nullptr);
    EXPECT_EQ(lAccessible->child(4), nullptr);
    EXPECT_EQ(lAccessible->indexOfChild(nullptr), -1);
    EXPECT_EQ(lAccessible->indexOfChild(lAccessible), -1);

    const struct
    {
      QPoint Global;
      const char* Name;
    } lPoints[] = {{GlobalCenter(*lView, cSampleCells[2].Rect), "Inner"},
                   {lView->mapToGlobal(QPoint(100, 10)), "B"},
                   {lView->mapToGlobal(QPoint(5, 5)), "A"},
                   {lView->mapToGlobal(QPoint(190, 40)), nullptr}};
    for (const auto& lPoint : lPoints) {
      SCOPED_TRACE(lPoint.Name ? lPoint.Name : "none");
      QAccessibleInterface* lAt = lAccessible->childAt(lPoint.Global.x(), lPoint.Global.y());
      if (!lPoint.Name) {
        EXPECT_EQ(lAt, nullptr);
        continue;
      }
      ASSERT_NE(lAt, nullptr);
      EXPECT_EQ(lAt->text(QAccessible::Name), QString::fromLatin1(lPoint.Name));
      EXPECT_EQ(lAt, lAccessible->child(lAccessible->indexOfChild(lAt)));
    }
  }
}

// The view's focus cell is the focus child (and says it is focused); without one the view's
// own focus child stands.
TEST(PaintedCellsAccessible, TheFocusCellIsTheFocusChild)
{
  for (const bool lByObject : {false, true}) {
    SCOPED_TRACE(lByObject ? "by object" : "by position");
    const auto lView = ShownSampleView(lByObject);
    QAccessibleInterface* lAccessible = QAccessible::queryAccessibleInterface(lView.get());
    // no focus cell: the view's own answer, none of the cells
    QAccessibleInterface* lOwn = lAccessible->focusChild();
    EXPECT_TRUE(!lOwn || lAccessible->indexOfChild(lOwn) < 0);
    for (const int lFocused : {2, 0}) {
      lView->Focused = lFocused;
      EXPECT_EQ(lAccessible->focusChild(), lAccessible->child(lFocused));
      for (int i = 0; i < lAccessible->childCount(); ++i)
        EXPECT_EQ(lAccessible->child(i)->state().focused, i == lFocused) << i;
    }
  }
}

// Cells by position: new cells make the interfaces made for the old ones gone at once and
// delete them on the next pass of the event loop, and a cell past the view's count is gone
// (invalid, without texts or rectangle) until then.
TEST(PaintedCellsAccessible, CellsByPositionGoWithTheCellsTheyWereMadeFor)
{
  const auto lView = ShownSampleView(false);
  QAccessibleInterface* lAccessible = QAccessible::queryAccessibleInterface(lView.get());
  QAccessibleInterface* lLast = lAccessible->child(3);
  ASSERT_NE(lLast, nullptr);
  const QAccessible::Id lFirstId = QAccessible::uniqueId(lAccessible->child(0));
  const QAccessible::Id lLastId = QAccessible::uniqueId(lLast);
  EXPECT_EQ(lLast->actionInterface(), nullptr);

  lView->Cells.removeLast();
  EXPECT_FALSE(lLast->isValid());
  EXPECT_TRUE(lLast->state().invalid);
  EXPECT_TRUE(lLast->text(QAccessible::Name).isEmpty());
  EXPECT_EQ(lLast->rect(), QRect());
  EXPECT_EQ(lLast->role(), QAccessible::ListItem);
  EXPECT_EQ(lAccessible->childCount(), 3);
  EXPECT_EQ(lAccessible->child(3), nullptr);

  lView->SetCells({{QStringLiteral("New"), QRect(0, 0, 20, 20)}});
  QAccessibleInterface* lOldFirst = QAccessible::accessibleInterface(lFirstId);
  ASSERT_NE(lOldFirst, nullptr);
  EXPECT_FALSE(lOldFirst->isValid());
  EXPECT_TRUE(lOldFirst->text(QAccessible::Name).isEmpty());
  EXPECT_EQ(lAccessible->indexOfChild(lOldFirst), -1);
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(QAccessible::accessibleInterface(lFirstId), nullptr);
  EXPECT_EQ(QAccessible::accessibleInterface(lLastId), nullptr);
  ASSERT_EQ(lAccessible->childCount(), 1);
  ASSERT_NE(lAccessible->child(0), nullptr);
  EXPECT_EQ(lAccessible->child(0)->text(QAccessible::Name), QStringLiteral("New"));
  EXPECT_EQ(lAccessible->indexOfChild(lAccessible->child(0)), 0);
}

// Cells by object: a cell keeps its interface while its object lives and follows it when the
// cells before it go; a cell whose object left the view is gone; the actions reach the view.
TEST(PaintedCellsAccessible, CellsByObjectFollowTheirObject)
{
  const auto lView = ShownSampleView(true);
  QAccessibleInterface* lAccessible = QAccessible::queryAccessibleInterface(lView.get());
  QAccessibleInterface* lB = lAccessible->child(1);
  ASSERT_NE(lB, nullptr);
  EXPECT_EQ(lB, QAccessible::queryAccessibleInterface(lView->Objects[1]));
  const QAccessible::Id lFirstId = QAccessible::uniqueId(lAccessible->child(0));

  lView->TakeCell(0, true);
  EXPECT_EQ(QAccessible::accessibleInterface(lFirstId), nullptr);
  EXPECT_EQ(lAccessible->child(0), lB);
  EXPECT_EQ(lAccessible->indexOfChild(lB), 0);
  EXPECT_EQ(lB->text(QAccessible::Name), QStringLiteral("B"));
  EXPECT_EQ(lB->role(), QAccessible::PushButton);

  ASSERT_NE(lB->actionInterface(), nullptr);
  EXPECT_EQ(lB->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
  lB->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(lView->Done, QStringList{QStringLiteral("Press:B")});

  QAccessibleInterface* lInner = lAccessible->child(1);
  ASSERT_NE(lInner, nullptr);
  const std::unique_ptr<TSampleCell> lTaken(lView->TakeCell(1, false));
  EXPECT_FALSE(lInner->isValid());
  EXPECT_TRUE(lInner->state().invalid);
  EXPECT_TRUE(lInner->text(QAccessible::Name).isEmpty());
  EXPECT_EQ(lInner->rect(), QRect());
  EXPECT_EQ(lAccessible->indexOfChild(lInner), -1);
  EXPECT_TRUE(lInner->actionInterface()->actionNames().isEmpty());
  lInner->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(lView->Done, QStringList{QStringLiteral("Press:B")});
}

// The factory table serves a registered class and the classes derived from it, leaves other
// objects to Qt, and a class registered again keeps its first maker.
TEST(PaintedCellsAccessible, TheFactoryServesTheClassAndItsKinds)
{
  const auto lView = ShownSampleView(false);
  InstallAccessibleFactory(TSampleCellsView::staticMetaObject,
                           [](QObject*) -> QAccessibleInterface* { return nullptr; });
  TSampleCellsSubView lKind;
  QWidget lOther;
  const auto* lKindAccessible = dynamic_cast<TSampleCellsAccessible*>(QAccessible::queryAccessibleInterface(&lKind));
  ASSERT_NE(lKindAccessible, nullptr);
  EXPECT_EQ(lKindAccessible->object(), &lKind);
  QAccessibleInterface* lOtherAccessible = QAccessible::queryAccessibleInterface(&lOther);
  ASSERT_NE(lOtherAccessible, nullptr);
  EXPECT_EQ(dynamic_cast<TPaintedCellsAccessible*>(lOtherAccessible), nullptr);
  // a cell object outside any view gets no interface of ours
  TSampleCell lLoose;
  EXPECT_EQ(dynamic_cast<TPaintedCellsAccessible*>(QAccessible::queryAccessibleInterface(&lLoose)), nullptr);
}
