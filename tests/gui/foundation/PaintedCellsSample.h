// A painted view of the tests for TPaintedCellsAccessible: its cells are named rectangles,
// found by position (their interfaces in the view's TPaintedCellIds) or, made with
// pByObject, each held by a TSampleCell object of its own. Cell 0 is a push button, the
// others take the default role; a cell with an empty rectangle is not shown; cells held by
// objects answer the press action, which the view records. Main thread.
#pragma once

#include "gui/foundation/Qiv.UI.Accessibility.h"

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

class TSampleCell : public QObject
{
  Q_OBJECT

public:
  using QObject::QObject;
};

class TSampleCellsView : public QWidget
{
  Q_OBJECT

public:
  struct TCell
  {
    QString Name;
    QRect Rect;
  };

  // Registers the view's and the cells' interfaces with QAccessible (once).
  explicit TSampleCellsView(bool pByObject);

  bool ByObject() const { return fByObject; }
  // Replaces the cells; the interfaces made for the old ones go.
  void SetCells(const QList<TCell>& pCells);
  // Takes cell pCell out; its object is deleted with pDelete, else kept (returned, owned by
  // the caller) though it no longer stands for a cell of the view.
  TSampleCell* TakeCell(int pCell, bool pDelete);

  QList<TCell> Cells;
  QList<TSampleCell*> Objects;
  int Focused = -1;
  // "action:name" per action done on a cell.
  QStringList Done;
  TPaintedCellIds Ids;

private:
  bool fByObject;
};

// A kind of the view: served by the same registration.
class TSampleCellsSubView : public TSampleCellsView
{
  Q_OBJECT

public:
  TSampleCellsSubView()
      : TSampleCellsView(false)
  {
  }
};

// The view's interface as the registration makes it.
class TSampleCellsAccessible : public TPaintedCellsAccessible
{
public:
  explicit TSampleCellsAccessible(TSampleCellsView* pView);

  TSampleCellsView* SampleView() const { return static_cast<TSampleCellsView*>(widget()); }

  int CellCount() const override { return static_cast<int>(SampleView()->Cells.size()); }
  QString CellText(int pCell, QAccessible::Text pText) const override;
  QAccessible::Role CellRole(int pCell) const override;
  std::optional<QRect> CellRect(int pCell) const override;
  QAccessible::State CellState(int pCell) const override;
  int CellAt(const QPoint& pLocal) const override;
  int FocusCell() const override { return SampleView()->Focused; }
  QStringList CellActions(int) const override { return {QAccessibleActionInterface::pressAction()}; }
  void DoCellAction(int pCell, const QString& pName) override;
  TPaintedCellIds* CellIds() const override { return SampleView()->ByObject() ? nullptr : &SampleView()->Ids; }
  QObject* CellObject(int pCell) const override { return SampleView()->Objects[pCell]; }
  int CellOfObject(const QObject* pObject) const override;
};
