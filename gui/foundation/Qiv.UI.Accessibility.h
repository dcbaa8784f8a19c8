// Finding an element of one of our own windows by its caption, through the window's
// accessible tree (QAccessible): for placing a popup or a highlight next to a button that
// the caller cannot reach as a control of its own (a tool bar's button made from an
// action). Only the widgets of this process are searched.
//
// The caption is tried three ways, the first hit wins: with its mnemonics resolved ("&x"
// becomes "x", "&&" becomes "&"), without a bracketed mnemonic ("Scan (&S)" becomes
// "Scan"), and as it is. An element matches by its accessible name (case-sensitive), by its
// object name, or by the object name of the action a tool button shows; and only with a
// positive size (a hidden button is passed over). A path names the ancestors from the
// window's top element down, "*" standing for any element at its level. Main thread.
//
// Below that, the one accessible form of a painted view (a chart, a treemap, a breadcrumb
// bar): TPaintedCellsAccessible, and the one factory table through which our widgets give
// QAccessible their interfaces (InstallAccessibleFactory).
#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>

class QMetaObject;
class QObject;
class QPoint;
class QWidget;

struct TAccessibilityElement
{
  QString Name;
  QString Value;
  QString Description;
  // On the screen.
  QRect Dimension;

  static TAccessibilityElement Empty() { return {}; }
  bool IsEmpty() const { return Name.isEmpty() && Value.isEmpty() && Description.isEmpty() && Dimension.isNull(); }
};

// The element, or an empty one when none was found (also for no window).
TAccessibilityElement FindAccessibleElement(QWidget* pWindow, const QString& pCaption,
                                            const QStringList& pPath = QStringList());
// The window's accessible object; nullptr for no window. Not owned (Qt keeps it).
QAccessibleInterface* GetAccessibleObject(QWidget* pWindow);
// Name, value, description and screen rectangle of the element itself.
TAccessibilityElement ElementFromAccessible(QAccessibleInterface* pAccessible);

// ---- Painted cells

// The accessible interfaces made for a painted view's cells, by cell position (0 until a
// reader asks for that cell). The view keeps one and calls Reset when its cells change: the
// interfaces made so far read as gone at once (a reader holding one sees it invalid) and are
// deleted on the next pass of the event loop, as Reset may run from inside one of their
// methods (a read that rebuilds the view's layout); a view deleted meanwhile changes
// nothing. Main thread.
class TPaintedCellIds
{
public:
  TPaintedCellIds() = default;
  TPaintedCellIds(const TPaintedCellIds&) = delete;
  TPaintedCellIds& operator=(const TPaintedCellIds&) = delete;
  ~TPaintedCellIds() { Reset(0); }

  // Retires the interfaces made so far (deleted later, see above) and makes room for pCount
  // cells.
  void Reset(qsizetype pCount);
  qsizetype Size() const { return fIds.size(); }
  QAccessible::Id& operator[](qsizetype pCell) { return fIds[pCell]; }
  // The position of pCell's interface; -1 when it is not one of these.
  int IndexOf(const QAccessibleInterface* pCell) const;

private:
  QList<QAccessible::Id> fIds;
};

// What a screen reader sees of a painted view: the view (its own role and name) and below it
// one child per cell, in the order the view gives. The kind of view derives from this and
// answers what its cells are (count, name and other texts, role, rectangle, state, actions,
// the cell under a point, the keyboard's cell); this class does the rest: makes the cells'
// interfaces when a reader asks, finds them again (by position through the view's
// TPaintedCellIds, or by the object a cell stands for, whose interface QAccessible keeps),
// maps rectangles and points to the screen, answers the focus child. A cell's questions are
// asked only for a position below CellCount. Owned by QAccessible; main thread only.
class TPaintedCellsAccessible : public QAccessibleWidget
{
public:
  // pCellRole: the role of a cell that does not say otherwise (and of a cell that is gone);
  // pCellActions: whether the cells answer the action interface.
  TPaintedCellsAccessible(QWidget* pView, QAccessible::Role pViewRole, QAccessible::Role pCellRole,
                          bool pCellActions = false);

  virtual int CellCount() const = 0;
  virtual QString CellText(int pCell, QAccessible::Text pText) const = 0;
  virtual QAccessible::Role CellRole(int) const { return fCellRole; }
  // In the view's coordinates; nullopt for a cell that is not shown (no rectangle).
  virtual std::optional<QRect> CellRect(int pCell) const = 0;
  virtual QAccessible::State CellState(int pCell) const = 0;
  // The cell under pLocal (view coordinates), -1 for none.
  virtual int CellAt(const QPoint& pLocal) const = 0;
  // The cell that is the focus child, -1 for none (the view's own focus child then).
  virtual int FocusCell() const = 0;
  virtual QStringList CellActions(int) const { return {}; }
  virtual void DoCellAction(int, const QString&) {}
  // Cells by position: the view's interfaces table. nullptr for cells that are objects of
  // their own (CellObject, CellOfObject), whose interfaces come from InstallAccessibleFactory
  // through MakePaintedCellAccessible.
  virtual TPaintedCellIds* CellIds() const { return nullptr; }
  virtual QObject* CellObject(int) const { return nullptr; }
  // The position of the cell pObject stands for, -1 when it is none of this view's.
  virtual int CellOfObject(const QObject*) const { return -1; }

  QWidget* View() const { return widget(); }
  QAccessible::Role DefaultCellRole() const { return fCellRole; }
  bool CellsHaveActions() const { return fCellActions; }

  int childCount() const override;
  QAccessibleInterface* child(int pIndex) const override;
  int indexOfChild(const QAccessibleInterface* pChild) const override;
  QAccessibleInterface* childAt(int pX, int pY) const override;
  QAccessibleInterface* focusChild() const override;

private:
  QAccessible::Role fCellRole;
  bool fCellActions;
};

// The interface of the cell that pCellObject stands for in pView (whose interface is a
// TPaintedCellsAccessible); for a factory registered for the cells' class.
QAccessibleInterface* MakePaintedCellAccessible(QWidget* pView, QObject* pCellObject);

// Tells assistive programs that the keyboard moved to pCell of pView (when one listens).
void NotifyPaintedCellFocus(QWidget* pView, int pCell);

// ---- Factories

// Gives QAccessible pMake's interface for every object of pClass (or a class derived from
// it); pMake returns nullptr to leave an object to Qt. One QAccessible factory serves every
// registered class; registering a class again changes nothing. Main thread.
using TAccessibleMaker = QAccessibleInterface* (*)(QObject* pObject);
void InstallAccessibleFactory(const QMetaObject& pClass, TAccessibleMaker pMake);
