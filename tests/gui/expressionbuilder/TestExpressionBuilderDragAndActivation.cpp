// The filter editor offscreen: the activation boxes of its panels (shown on the selected
// panel, a group's box switching its rows, an inactive row struck out with its controls
// disabled and left out of nothing the tree keeps), and panels dropped onto one another
// (the marker of the drag, the new place, the drops that are refused).
#include "gui/expressionbuilder/Qiv.UI.ExpressionBuilder.h"
#include "tests/gui/expressionbuilder/ExpressionBuilderTestSupport.h"

#include <QCheckBox>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace ExpressionBuilderTest;

namespace {

QString ShapeOf(const TExpressionBuilderRow* pRow)
{
  QStringList lParts;
  for (const auto& lChild : pRow->Children())
    lParts.append(lChild->IsGroup() ? QLatin1Char('(') + ShapeOf(lChild.get()) + QLatin1Char(')')
                                    : QString(lChild->Text).remove(QLatin1Char('*')));
  return lParts.join(QLatin1Char(' '));
}

TExpressionPanel* PanelAt(TExpressionBuilder& pBuilder, std::initializer_list<int> pPath)
{
  const TExpressionBuilderRow* lRow = pBuilder.Model().Root();
  for (int lIndex : pPath)
    lRow = lRow->Children().at(lIndex).get();
  return pBuilder.PanelOf(lRow);
}

// A drag of the builder's dragged panel moved over and dropped on pTarget at height pY.
bool DropAt(TExpressionPanel* pTarget, int pY)
{
  QMimeData lData;
  lData.setData(TExpressionPanel::DragFormat(), QByteArray());
  const QPointF lPoint(pTarget->width() / 2.0, pY);
  QDragEnterEvent lEnter(lPoint.toPoint(), Qt::MoveAction, &lData, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(pTarget, &lEnter);
  if (!lEnter.isAccepted() || lEnter.dropAction() == Qt::IgnoreAction)
    return false;
  QDragMoveEvent lMove(lPoint.toPoint(), Qt::MoveAction, &lData, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(pTarget, &lMove);
  EXPECT_EQ(pTarget->DropMarker(), pY < pTarget->height() / 2 ? 0 : pTarget->height() - 2);
  QDropEvent lDrop(lPoint, Qt::MoveAction, &lData, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(pTarget, &lDrop);
  EXPECT_EQ(pTarget->DropMarker(), -1);
  return lDrop.isAccepted() && lDrop.dropAction() != Qt::IgnoreAction;
}

} // namespace

TEST(ExpressionBuilderActivation, TheSelectedPanelsBoxSwitchesItsRowAndAGroupsSwitchesItsRows)
{
  TExpressionBuilder lBuilder;
  lBuilder.SetAvailableExpressions(TAvailableExpressions::All);
  lBuilder.SetExpressionTree(Parse(QStringLiteral("name:a (name:b OR name:c)")));
  EXPECT_EQ(PanelAt(lBuilder, {0})->CheckBox(), nullptr); // without ShowCheckboxes
  lBuilder.SetShowCheckboxes(true);
  lBuilder.resize(700, 400);
  lBuilder.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lBuilder));

  TExpressionPanel* lA = PanelAt(lBuilder, {0});
  ASSERT_NE(lA->CheckBox(), nullptr);
  EXPECT_EQ(lA->CheckBox()->accessibleName(), QStringLiteral("Active"));
  EXPECT_FALSE(lA->CheckBox()->isVisible());
  lBuilder.Select(lA);
  EXPECT_TRUE(lA->CheckBox()->isVisible());
  EXPECT_TRUE(lA->CheckBox()->isChecked());

  // A condition switched off: struck out, its controls disabled, inactive in the tree.
  QSignalSpy lChanged(&lBuilder, &TExpressionBuilder::Changed);
  lA->CheckBox()->click();
  EXPECT_EQ(lChanged.size(), 1);
  EXPECT_FALSE(lA->Row()->GetActive());
  EXPECT_TRUE(lA->TypeSelection()->font().strikeOut());
  EXPECT_FALSE(lA->TypeSelection()->isEnabled());
  ASSERT_NE(lA->ValueSelection(), nullptr);
  EXPECT_FALSE(lA->ValueSelection()->isEnabled());
  const Ref<IMultiExpression> lTree = Supports<IMultiExpression>(lBuilder.ExpressionTree());
  ASSERT_TRUE(lTree);
  ASSERT_EQ(lTree->GetSubExpressions().size(), 2);
  EXPECT_FALSE(lTree->GetSubExpressions().at(0)->GetActive());
  EXPECT_TRUE(lTree->GetSubExpressions().at(1)->GetActive());

  // The group's box switches both its rows; one of them back on makes the group active.
  TExpressionPanel* lGroup = PanelAt(lBuilder, {1});
  lBuilder.Select(lGroup);
  ASSERT_TRUE(lGroup->CheckBox()->isVisible());
  lGroup->CheckBox()->click();
  for (int lChild : {0, 1}) {
    TExpressionPanel* lPanel = PanelAt(lBuilder, {1, lChild});
    EXPECT_FALSE(lPanel->Row()->GetActive()) << lChild;
    EXPECT_FALSE(lPanel->CheckBox()->isChecked()) << lChild;
    EXPECT_TRUE(lPanel->TypeSelection()->font().strikeOut()) << lChild;
  }
  EXPECT_FALSE(lGroup->Row()->GetActive());
  TExpressionPanel* lC = PanelAt(lBuilder, {1, 1});
  lBuilder.Select(lC);
  lC->CheckBox()->click();
  EXPECT_TRUE(lGroup->Row()->GetActive());
  EXPECT_TRUE(lGroup->CheckBox()->isChecked());
  EXPECT_FALSE(lGroup->TypeSelection()->font().strikeOut());
  EXPECT_FALSE(PanelAt(lBuilder, {1, 0})->Row()->GetActive());
  EXPECT_EQ(lChanged.size(), 3);

  // Shown again (a new tree), the rows keep their activation.
  lBuilder.SetExpressionTree(lBuilder.ExpressionTree());
  EXPECT_FALSE(PanelAt(lBuilder, {0})->Row()->GetActive());
  EXPECT_FALSE(PanelAt(lBuilder, {0})->TypeSelection()->isEnabled());
}

TEST(ExpressionBuilderDragAndDrop, APanelDroppedOnAnotherMovesThereAndRefusedDropsChangeNothing)
{
  TExpressionBuilder lBuilder;
  lBuilder.SetAvailableExpressions(TAvailableExpressions::All);
  lBuilder.resize(700, 500);
  lBuilder.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lBuilder));
  struct Case
  {
    const char* Name;
    std::initializer_list<int> Dragged;
    std::initializer_list<int> Target;
    bool Upper;
    const char* Shape;
  };
  const Case lCases[] = {
      {"below the next", {0}, {1}, false, "b a (c d)"},
      {"above the first", {1}, {0}, true, "b a (c d)"},
      {"into a group's end", {0}, {2}, false, "b (c d a)"},
      {"out of a group", {2, 1}, {0}, true, "d a b (c)"},
  };
  for (const Case& lCase : lCases) {
    lBuilder.SetExpressionTree(Parse(QStringLiteral("name:a name:b (name:c OR name:d)")));
    ASSERT_EQ(ShapeOf(lBuilder.Model().Root()), QStringLiteral("a b (c d)"));
    TExpressionPanel* lDragged = PanelAt(lBuilder, lCase.Dragged);
    TExpressionPanel* lTarget = PanelAt(lBuilder, lCase.Target);
    ASSERT_TRUE(lDragged && lTarget) << lCase.Name;
    lBuilder.SetDraggedPanel(lDragged);
    QSignalSpy lChanged(&lBuilder, &TExpressionBuilder::Changed);
    const QString lMoved = lDragged->Row()->Text;
    const int lY = lCase.Upper ? 2 : lTarget->height() - 3;
    ASSERT_TRUE(DropAt(lTarget, lY)) << lCase.Name;
    ASSERT_TRUE(lChanged.wait(10000)) << lCase.Name;
    EXPECT_EQ(ShapeOf(lBuilder.Model().Root()), QString::fromLatin1(lCase.Shape)) << lCase.Name;
    // The moved panel is the selected one.
    ASSERT_NE(lBuilder.SelectedPanel(), nullptr) << lCase.Name;
    EXPECT_EQ(lBuilder.SelectedPanel()->Row()->Text, lMoved) << lCase.Name;
    EXPECT_EQ(lBuilder.DraggedPanel(), nullptr) << lCase.Name;
  }

  // Refused: the root, a group into its own row, without a drag.
  lBuilder.SetExpressionTree(Parse(QStringLiteral("name:a name:b (name:c OR name:d)")));
  lBuilder.SetDraggedPanel(lBuilder.RootPanel());
  EXPECT_EQ(lBuilder.DraggedPanel(), nullptr);
  EXPECT_FALSE(DropAt(PanelAt(lBuilder, {0}), 2));
  lBuilder.SetDraggedPanel(PanelAt(lBuilder, {2}));
  EXPECT_FALSE(lBuilder.CanDropOn(PanelAt(lBuilder, {2, 0})));
  // Refused there, the drag does not reach the groups around it.
  EXPECT_FALSE(DropAt(PanelAt(lBuilder, {2, 0}), 2));
  EXPECT_EQ(lBuilder.RootPanel()->DropMarker(), -1);
  EXPECT_FALSE(DropAt(PanelAt(lBuilder, {2}), 2));
  EXPECT_TRUE(lBuilder.CanDropOn(PanelAt(lBuilder, {0})));
  RunQueued();
  EXPECT_EQ(ShapeOf(lBuilder.Model().Root()), QStringLiteral("a b (c d)"));
}
