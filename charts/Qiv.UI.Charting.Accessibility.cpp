/*
 * Exposes a chart host to Qt's accessibility layer as a tree two levels deep. The factory answers
 * for a chart widget with a chart interface, whose child() makes a segment interface on first
 * request, registers it with QAccessible and keeps the id in the list that the chart owns. A
 * segment stores just the chart and a position, and reads the layout, selection and focus afresh
 * on each call, so it has to check its validity before it touches a shape.
 */
#include "charts/Qiv.UI.Charting.Accessibility.h"

#include "charts/Qiv.UI.Charting.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>
#include <mutex>

namespace {

// One segment of the chart's current layout, by its position in the shapes.
class TQivChartSegmentAccessible : public QAccessibleInterface
{
public:
  TQivChartSegmentAccessible(TQivBaseChart* pChart, int pShape)
      : fChart(pChart)
      , fShape(pShape)
  {
  }

  // False once the chart is destroyed or a newer layout has fewer shapes: with 4 shapes left,
  // position 5 is invalid. The chart is tested first, as the layout is read through it.
  bool isValid() const override { return fChart && fShape < fChart->CurrentLayout().Shapes.size(); }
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
    const TQivChartShape& lShape = fChart->CurrentLayout().Shapes[fShape];
    switch (pText) {
    case QAccessible::Name: return lShape.Legend;
    case QAccessible::Value: return fChart->FormatValue(lShape.Value);
    case QAccessible::Description: return lShape.Label;
    default: return QString();
    }
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override
  {
    if (!isValid())
      return QRect();
    // The box encloses the whole path, rounded outwards to whole pixels, so for a pie slice it
    // covers more than the slice itself.
    const QRect lLocal = fChart->CurrentLayout().Shapes[fShape].Path.boundingRect().toAlignedRect();
    return QRect(fChart->mapToGlobal(lLocal.topLeft()), lLocal.size());
  }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override
  {
    QAccessible::State lState;
    lState.focusable = true;
    lState.selectable = true;
    // Must return here: the lines below dereference the chart, which may be gone.
    if (!isValid()) {
      lState.invalid = true;
      return lState;
    }
    const bool lSelected = fChart->SelectedShape() == fShape;
    lState.selected = lSelected;
    lState.focused = lSelected && fChart->hasFocus();
    lState.invisible = !fChart->isVisible();
    return lState;
  }

private:
  // Turns null when the widget is destroyed, so an interface that a reader still holds becomes
  // invalid instead of dangling.
  QPointer<TQivBaseChart> fChart;
  int fShape;
};

class TQivChartAccessible : public QAccessibleWidget
{
public:
  explicit TQivChartAccessible(TQivBaseChart* pChart)
      : QAccessibleWidget(pChart, QAccessible::Chart)
  {
  }

  TQivBaseChart* Chart() const { return static_cast<TQivBaseChart*>(widget()); }

  QString text(QAccessible::Text pText) const override
  {
    if (pText == QAccessible::Name) {
      const QString lTitle = Chart()->GetTitle().simplified();
      return lTitle.isEmpty() ? QAccessibleWidget::text(pText) : lTitle;
    }
    return QAccessibleWidget::text(pText);
  }
  int childCount() const override { return static_cast<int>(Chart()->CurrentLayout().Shapes.size()); }
  QAccessibleInterface* child(int pIndex) const override
  {
    TQivBaseChart* lChart = Chart();
    QList<QAccessible::Id>& lIds = lChart->AccessibleSegments();
    // The id list is checked as well as the layout, because both are indexed below and their
    // lengths are separate.
    if (pIndex < 0 || pIndex >= childCount() || pIndex >= lIds.size())
      return nullptr;
    // Id 0 means not made yet. Registering hands the object to QAccessible, which owns it from
    // then on; the chart keeps the id, so later calls find the same object.
    if (lIds[pIndex] == 0)
      lIds[pIndex] = QAccessible::registerAccessibleInterface(new TQivChartSegmentAccessible(lChart, pIndex));
    return QAccessible::accessibleInterface(lIds[pIndex]);
  }
  int indexOfChild(const QAccessibleInterface* pChild) const override
  {
    const QList<QAccessible::Id>& lIds = Chart()->AccessibleSegments();
    for (int i = 0; i < lIds.size(); ++i)
      if (lIds[i] != 0 && QAccessible::accessibleInterface(lIds[i]) == pChild)
        return i;
    return -1;
  }
  QAccessibleInterface* childAt(int pX, int pY) const override
  {
    const QPoint lLocal = Chart()->mapFromGlobal(QPoint(pX, pY));
    const QList<TQivChartShape>& lShapes = Chart()->CurrentLayout().Shapes;
    // Searches from the last shape to the first, so where paths overlap the later one wins: of
    // shapes 0 and 2 under the pointer, 2 is returned.
    for (int i = static_cast<int>(lShapes.size()) - 1; i >= 0; --i)
      if (lShapes[i].Path.contains(QPointF(lLocal)))
        return child(i);
    return nullptr;
  }
  QAccessibleInterface* focusChild() const override
  {
    const int lSelected = Chart()->SelectedShape();
    // A negative selection means none; then, or without the keyboard focus, the widget's own
    // answer applies.
    return lSelected >= 0 && Chart()->hasFocus() ? child(lSelected) : QAccessibleWidget::focusChild();
  }
};

} // namespace

QAccessibleInterface* QivChartAccessibleFactory(const QString&, QObject* pObject)
{
  if (auto* lChart = qobject_cast<TQivBaseChart*>(pObject))
    return new TQivChartAccessible(lChart);
  // A null result lets QAccessible go on to its other factories for objects that are not charts.
  return nullptr;
}

void InstallQivChartAccessibleFactory()
{
  static std::once_flag sInstalled;
  std::call_once(sInstalled, [] { QAccessible::installFactory(&QivChartAccessibleFactory); });
}
