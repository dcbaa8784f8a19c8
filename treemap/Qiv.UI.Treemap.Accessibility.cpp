/*
 * Presents a treemap control and its laid-out cells to QAccessible. The factory wraps a chart in a
 * widget interface, which makes a cell interface on the first request for that child and keeps its
 * id in the chart's AccessibleCells at the cell's index. Ids, child indexes and the chart's Cells
 * therefore share one numbering. A cell stores just a guarded chart pointer and its index and
 * reads the rest from the chart on each query; the chart's ForgetCells deletes the registered
 * interfaces.
 */
#include "treemap/Qiv.UI.Treemap.Accessibility.h"

#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "treemap/Qiv.UI.Treemap.Chart.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>
#include <mutex>

namespace {

// One cell of the shown picture, by its position in the control's cells.
class TTreemapCellAccessible : public QAccessibleInterface
{
public:
  TTreemapCellAccessible(TTreemapChart* pChart, int pCell)
      : fChart(pChart)
      , fCell(pCell)
  {
  }

  // Cells() rebuilds its list on demand, so the index is tested against the present layout: cell 7
  // is invalid once the picture has 5 cells. The QPointer covers a chart that is already
  // destroyed.
  bool isValid() const override { return fChart && fCell < fChart->Cells().size(); }
  // A cell has no QObject of its own, so a focus event names the control and passes the cell's
  // index as child.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return fChart ? fChart->window()->windowHandle() : nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(fChart.data()); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text pText) const override
  {
    if (!isValid())
      return QString();
    const TTreemapChart::TCell& lCell = fChart->Cells()[fCell];
    switch (pText) {
    case QAccessible::Name: return lCell.Path;
    case QAccessible::Value: return TSizeFormat::Default().Format(lCell.Size);
    default: return QString();
    }
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override
  {
    if (!isValid())
      return QRect();
    const QRect lLocal = fChart->Cells()[fCell].Rect;
    return QRect(fChart->mapToGlobal(lLocal.topLeft()), lLocal.size());
  }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override
  {
    QAccessible::State lState;
    lState.focusable = true;
    if (!isValid()) {
      lState.invalid = true;
      return lState;
    }
    lState.focused = fChart->FocusedCell() == fCell && fChart->hasFocus();
    lState.invisible = !fChart->isVisible();
    return lState;
  }

private:
  QPointer<TTreemapChart> fChart;
  int fCell;
};

class TTreemapChartAccessible : public QAccessibleWidget
{
public:
  explicit TTreemapChartAccessible(TTreemapChart* pChart)
      : QAccessibleWidget(pChart, QAccessible::Chart)
  {
  }

  TTreemapChart* Chart() const { return static_cast<TTreemapChart*>(widget()); }

  QString text(QAccessible::Text pText) const override
  {
    const QString lText = QAccessibleWidget::text(pText);
    if (pText == QAccessible::Name && lText.isEmpty())
      return QStringLiteral("Treemap");
    return lText;
  }
  int childCount() const override { return static_cast<int>(Chart()->Cells().size()); }
  QAccessibleInterface* child(int pIndex) const override
  {
    TTreemapChart* lChart = Chart();
    // childCount() goes through Cells(), which refills the id list with one zero per cell after a
    // change, so this check must come before the list is indexed.
    if (pIndex < 0 || pIndex >= childCount())
      return nullptr;
    QList<QAccessible::Id>& lIds = lChart->AccessibleCells();
    // Id 0 means not made yet. Registering hands the object to QAccessible, and a later request
    // for the same index gets the same interface back.
    if (lIds[pIndex] == 0)
      lIds[pIndex] = QAccessible::registerAccessibleInterface(new TTreemapCellAccessible(lChart, pIndex));
    return QAccessible::accessibleInterface(lIds[pIndex]);
  }
  int indexOfChild(const QAccessibleInterface* pChild) const override
  {
    const QList<QAccessible::Id>& lIds = Chart()->AccessibleCells();
    for (int i = 0; i < lIds.size(); ++i)
      if (lIds[i] != 0 && QAccessible::accessibleInterface(lIds[i]) == pChild)
        return i;
    return -1;
  }
  QAccessibleInterface* childAt(int pX, int pY) const override
  {
    // the innermost cell under the point: the last in depth-first order that holds it
    const QPoint lLocal = Chart()->mapFromGlobal(QPoint(pX, pY));
    const QList<TTreemapChart::TCell>& lCells = Chart()->Cells();
    // A parent is collected before its descendants: when parent 0 and its child 1 both hold the
    // point, the backward walk meets 1 first.
    for (int i = static_cast<int>(lCells.size()) - 1; i >= 0; --i)
      if (lCells[i].Rect.contains(lLocal))
        return child(i);
    return nullptr;
  }
  QAccessibleInterface* focusChild() const override
  {
    const int lFocused = Chart()->FocusedCell();
    return lFocused >= 0 && Chart()->hasFocus() ? child(lFocused) : QAccessibleWidget::focusChild();
  }
};

} // namespace

// A null answer for other objects lets QAccessible go on to its other factories.
QAccessibleInterface* TreemapAccessibleFactory(const QString&, QObject* pObject)
{
  if (auto* lChart = qobject_cast<TTreemapChart*>(pObject))
    return new TTreemapChartAccessible(lChart);
  return nullptr;
}

void InstallTreemapAccessibleFactory()
{
  static std::once_flag sInstalled;
  std::call_once(sInstalled, [] { QAccessible::installFactory(&TreemapAccessibleFactory); });
}
