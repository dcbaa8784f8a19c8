/*
 * Exposes a treemap control and its laid-out cells to QAccessible. The interface keeps no cell
 * data: each query goes through Chart() to the control's current Cells() list, and a cell is known
 * by its index there. InstallTreemapAccessibleFactory registers MakeTreemapAccessible for the
 * control's meta-object. Since the list is rebuilt for a new picture, an index holds only as long
 * as that picture.
 */
#include "gui/treemap/Qiv.UI.Treemap.Accessibility.h"

#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "gui/foundation/Qiv.UI.Accessibility.h"
#include "gui/treemap/Qiv.UI.Treemap.Chart.h"

namespace {

// The control and the cells of its shown picture, by their position in the control's cells.
class TTreemapChartAccessible : public TPaintedCellsAccessible
{
public:
  explicit TTreemapChartAccessible(TTreemapChart* pChart)
      : TPaintedCellsAccessible(pChart, QAccessible::Chart, QAccessible::ListItem)
  {
  }

  TTreemapChart* Chart() const { return static_cast<TTreemapChart*>(widget()); }

  QString text(QAccessible::Text pText) const override
  {
    const QString lText = QAccessibleWidget::text(pText);
    // An accessible name set on the widget wins; the fixed word fills in when there is none.
    if (pText == QAccessible::Name && lText.isEmpty())
      return QStringLiteral("Treemap");
    return lText;
  }

  int CellCount() const override { return static_cast<int>(Chart()->Cells().size()); }
  QString CellText(int pCell, QAccessible::Text pText) const override
  {
    const TTreemapChart::TCell& lCell = Chart()->Cells()[pCell];
    switch (pText) {
    case QAccessible::Name: return lCell.Path;
    case QAccessible::Value: return TSizeFormat::Default().Format(lCell.Size);
    default: return QString();
    }
  }
  std::optional<QRect> CellRect(int pCell) const override { return Chart()->Cells()[pCell].Rect; }
  QAccessible::State CellState(int pCell) const override
  {
    QAccessible::State lState;
    lState.focusable = true;
    // FocusedCell() keeps its index while the keyboard is elsewhere, so widget focus is tested as
    // well.
    lState.focused = Chart()->FocusedCell() == pCell && Chart()->hasFocus();
    lState.invisible = !Chart()->isVisible();
    return lState;
  }
  int CellAt(const QPoint& pLocal) const override
  {
    // the innermost cell under the point: the last in depth-first order that holds it
    const QList<TTreemapChart::TCell>& lCells = Chart()->Cells();
    for (int i = static_cast<int>(lCells.size()) - 1; i >= 0; --i)
      if (lCells[i].Rect.contains(pLocal))
        return i;
    return -1;
  }
  int FocusCell() const override { return Chart()->hasFocus() ? Chart()->FocusedCell() : -1; }
  TPaintedCellIds* CellIds() const override { return &Chart()->AccessibleCells(); }
};

QAccessibleInterface* MakeTreemapAccessible(QObject* pObject)
{
  // The cast is unchecked and relies on the registration for TTreemapChart::staticMetaObject.
  return new TTreemapChartAccessible(static_cast<TTreemapChart*>(pObject));
}

} // namespace

void InstallTreemapAccessibleFactory()
{
  InstallAccessibleFactory(TTreemapChart::staticMetaObject, &MakeTreemapAccessible);
}
