/*
 * Implements a test widget whose cells are plain data, and the accessible interface that describes
 * them. The view's constructor installs the factories that make the interfaces. These read the
 * view's lists at the call, so a changed cell needs no copying. With cell objects, Cells and
 * Objects run in parallel and one index serves both.
 */
#include "tests/gui/foundation/PaintedCellsSample.h"

namespace {

QAccessibleInterface* MakeSampleCellsAccessible(QObject* pObject)
{
  return new TSampleCellsAccessible(static_cast<TSampleCellsView*>(pObject));
}

// A cell released by TakeCell has no parent any more; the cast then yields null and the object
// gets no interface.
QAccessibleInterface* MakeSampleCellAccessible(QObject* pObject)
{
  auto* lView = qobject_cast<TSampleCellsView*>(pObject->parent());
  return lView ? MakePaintedCellAccessible(lView, pObject) : nullptr;
}

} // namespace

TSampleCellsView::TSampleCellsView(bool pByObject)
    : fByObject(pByObject)
{
  InstallAccessibleFactory(TSampleCellsView::staticMetaObject, &MakeSampleCellsAccessible);
  InstallAccessibleFactory(TSampleCell::staticMetaObject, &MakeSampleCellAccessible);
  setAccessibleName(QStringLiteral("Sample cells"));
}

void TSampleCellsView::SetCells(const QList<TCell>& pCells)
{
  // The list is emptied before the objects are deleted, so a lookup during deletion finds no
  // dangling pointer.
  qDeleteAll(std::exchange(Objects, {}));
  Cells = pCells;
  Ids.Reset(fByObject ? 0 : Cells.size());
  if (fByObject)
    for (qsizetype i = 0; i < Cells.size(); ++i)
      Objects.append(new TSampleCell(this));
}

// Needs a view made with pByObject and an index valid in both lists. Both shrink before the object
// is deleted, so they agree by then; later cells move down, cell 2 becoming cell 1 when cell 1 is
// taken.
TSampleCell* TSampleCellsView::TakeCell(int pCell, bool pDelete)
{
  Cells.removeAt(pCell);
  TSampleCell* lObject = Objects.takeAt(pCell);
  if (pDelete) {
    delete lObject;
    return nullptr;
  }
  lObject->setParent(nullptr);
  return lObject;
}

TSampleCellsAccessible::TSampleCellsAccessible(TSampleCellsView* pView)
    : TPaintedCellsAccessible(pView, QAccessible::Chart, QAccessible::ListItem, pView->ByObject())
{
}

QString TSampleCellsAccessible::CellText(int pCell, QAccessible::Text pText) const
{
  switch (pText) {
  case QAccessible::Name: return SampleView()->Cells[pCell].Name;
  case QAccessible::Value: return QStringLiteral("value %1").arg(pCell);
  default: return QString();
  }
}

QAccessible::Role TSampleCellsAccessible::CellRole(int pCell) const
{
  return pCell == 0 ? QAccessible::PushButton : TPaintedCellsAccessible::CellRole(pCell);
}

std::optional<QRect> TSampleCellsAccessible::CellRect(int pCell) const
{
  const QRect& lRect = SampleView()->Cells[pCell].Rect;
  return lRect.isEmpty() ? std::nullopt : std::optional<QRect>(lRect);
}

QAccessible::State TSampleCellsAccessible::CellState(int pCell) const
{
  QAccessible::State lState;
  lState.focusable = true;
  lState.focused = SampleView()->Focused == pCell;
  lState.invisible = SampleView()->Cells[pCell].Rect.isEmpty();
  return lState;
}

// Searches from the last cell back, so where rectangles overlap the later cell wins; -1 means no
// cell was hit.
int TSampleCellsAccessible::CellAt(const QPoint& pLocal) const
{
  const QList<TSampleCellsView::TCell>& lCells = SampleView()->Cells;
  for (int i = static_cast<int>(lCells.size()) - 1; i >= 0; --i)
    if (lCells[i].Rect.contains(pLocal))
      return i;
  return -1;
}

void TSampleCellsAccessible::DoCellAction(int pCell, const QString& pName)
{
  SampleView()->Done.append(pName + QLatin1Char(':') + SampleView()->Cells[pCell].Name);
}

// Compares addresses without dereferencing pObject. An object already taken out gives -1, as does
// any object when the view identifies cells by position, since Objects is then empty.
int TSampleCellsAccessible::CellOfObject(const QObject* pObject) const
{
  const QList<TSampleCell*>& lObjects = SampleView()->Objects;
  for (qsizetype i = 0; i < lObjects.size(); ++i)
    if (lObjects[i] == pObject)
      return static_cast<int>(i);
  return -1;
}
