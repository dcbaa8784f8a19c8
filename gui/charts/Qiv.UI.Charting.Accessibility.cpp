/*
 * Answers accessibility queries about a chart host from its current layout, so no copy of the
 * segments is held here. A cell number is an index into the layout's Shapes, and the overrides
 * give the base class the text, rectangle, state and hit test of each cell. The options hint
 * button, while it shows, is one more child after the cells, so childCount, child, indexOfChild
 * and childAt have to agree on that place.
 */
#include "gui/charts/Qiv.UI.Charting.Accessibility.h"

#include "gui/charts/Qiv.UI.Charting.h"
#include "gui/foundation/Qiv.UI.Accessibility.h"

#include <QPushButton>

namespace {

// The chart host and its segments, by their position in the current layout's shapes.
class TQivChartAccessible : public TPaintedCellsAccessible
{
public:
  explicit TQivChartAccessible(TQivBaseChart* pChart)
      : TPaintedCellsAccessible(pChart, QAccessible::Chart, QAccessible::ListItem)
  {
  }

  // The cast is unchecked; it holds because the constructor takes nothing but a TQivBaseChart.
  TQivBaseChart* Chart() const { return static_cast<TQivBaseChart*>(widget()); }

  QString text(QAccessible::Text pText) const override
  {
    if (pText == QAccessible::Name) {
      // simplified() folds line breaks and runs of spaces, so a title of blanks alone counts as
      // empty and falls back to the widget's own name.
      const QString lTitle = Chart()->GetTitle().simplified();
      return lTitle.isEmpty() ? QAccessibleWidget::text(pText) : lTitle;
    }
    return QAccessibleWidget::text(pText);
  }

  int CellCount() const override { return static_cast<int>(Chart()->CurrentLayout().Shapes.size()); }
  QString CellText(int pCell, QAccessible::Text pText) const override
  {
    // pCell is not checked here; it must be from 0 to CellCount() - 1 of the current layout.
    const TQivChartShape& lShape = Chart()->CurrentLayout().Shapes[pCell];
    switch (pText) {
    case QAccessible::Name: return lShape.Legend;
    case QAccessible::Value: return Chart()->FormatValue(lShape.Value);
    case QAccessible::Description: return lShape.Label;
    default: return QString();
    }
  }
  std::optional<QRect> CellRect(int pCell) const override
  {
    return Chart()->CurrentLayout().Shapes[pCell].Path.boundingRect().toAlignedRect();
  }
  QAccessible::State CellState(int pCell) const override
  {
    QAccessible::State lState;
    lState.focusable = true;
    lState.selectable = true;
    const bool lSelected = Chart()->SelectedShape() == pCell;
    lState.selected = lSelected;
    // A segment can stay selected while the keyboard is elsewhere, so the focus needs both
    // conditions.
    lState.focused = lSelected && Chart()->hasFocus();
    lState.invisible = !Chart()->isVisible();
    return lState;
  }
  int CellAt(const QPoint& pLocal) const override
  {
    const QList<TQivChartShape>& lShapes = Chart()->CurrentLayout().Shapes;
    // Runs from the last shape to the first, so where two shapes overlap the later one is hit.
    for (int i = static_cast<int>(lShapes.size()) - 1; i >= 0; --i)
      if (lShapes[i].Path.contains(QPointF(pLocal)))
        return i;
    return -1;
  }
  int FocusCell() const override { return Chart()->hasFocus() ? Chart()->SelectedShape() : -1; }
  TPaintedCellIds* CellIds() const override { return &Chart()->AccessibleSegments(); }

  // After the segments, the button of the title's options hint while it shows.
  QAccessibleInterface* HintButton() const
  {
    QPushButton* lButton = Chart()->OptionsHintButton();
    return lButton && !lButton->isHidden() ? QAccessible::queryAccessibleInterface(lButton) : nullptr;
  }
  int childCount() const override { return TPaintedCellsAccessible::childCount() + (HintButton() ? 1 : 0); }
  QAccessibleInterface* child(int pIndex) const override
  {
    const int lCells = TPaintedCellsAccessible::childCount();
    // With 5 segments the cells are 0 to 4 and the button is 5; without a button index 5 gives
    // null.
    return pIndex == lCells ? HintButton() : TPaintedCellsAccessible::child(pIndex);
  }
  int indexOfChild(const QAccessibleInterface* pChild) const override
  {
    // A null pChild must not get this far, as it would equal the null HintButton() returns when
    // there is no button.
    if (pChild && pChild == HintButton())
      return TPaintedCellsAccessible::childCount();
    return TPaintedCellsAccessible::indexOfChild(pChild);
  }
  QAccessibleInterface* childAt(int pX, int pY) const override
  {
    if (QAccessibleInterface* lButton = HintButton(); lButton && lButton->rect().contains(pX, pY))
      return lButton;
    return TPaintedCellsAccessible::childAt(pX, pY);
  }
};

QAccessibleInterface* MakeChartAccessible(QObject* pObject)
{
  return new TQivChartAccessible(static_cast<TQivBaseChart*>(pObject));
}

} // namespace

void InstallQivChartAccessibleFactory()
{
  InstallAccessibleFactory(TQivBaseChart::staticMetaObject, &MakeChartAccessible);
}
