// TViewDragDrop: joins any QAbstractItemView (a list or the directory tree) to its
// window's drag manager. It starts drags of the view's selection (file URIs of the
// selected elements, TDragData) and hands the drag events on its viewport to the drag
// manager with the element under the cursor, converting Qt's actions and keys to the
// drop effects and key states of IDragManager.
//
// The view's side is one function: the element of an index of its model (the element a
// row shows, nil for none). The selection is read from the view's QItemSelectionModel, one
// element per selected row. A view whose empty area takes drops passes its
// IBackgroundDroppable.
//
// Drags start from a left press on a row moved past the start distance. With the mouse
// the press must be on a selected row (a press elsewhere selects, as the view has it). A
// drag starts manually (ManualDragStart: while the desktop is in tablet mode, and for any
// press of a finger or a pen) from a press on any row: the view's press selects the row,
// and the move drags the selection, so one stroke picks a row up.
//
// Ownership: a child QObject of the view; it holds the drag manager counted. Main thread.
#pragma once

#include "presenters/framework/Qiv.Presenter.Interfaces.h"

#include <QAbstractItemView>
#include <QList>
#include <QMimeData>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <functional>
#include <memory>

class QDropEvent;

class TViewDragDrop : public QObject
{
public:
  // The element a row of the view's model shows (any column of it); nil for none.
  using TElementOfIndex = std::function<Ref<IInterface>(const QModelIndex& pIndex)>;

  TViewDragDrop(QAbstractItemView* pView, const Ref<IDragManager>& pDragManager, TElementOfIndex pElementOfIndex,
                const Ref<IBackgroundDroppable>& pBackground = nullptr);

  // The elements of the selected rows, in the order of the rows' selection.
  QList<Ref<IInterface>> SelectedElements() const;
  // The drag data of the selection (also what a cut or copy puts on the clipboard).
  std::unique_ptr<QMimeData> CreateMimeDataOfSelection(bool pCut) const;
  // Starts a drag of the selection (nothing without a selected element of a local file):
  // tells the drag manager what is dragged and runs the window system's drag. In a
  // restricted or read-only run, or with the settings' AllowDragDrop off, no drag starts
  // and the drag manager hears of nothing; drops are the drag manager's to refuse.
  void StartDrag(Qt::DropActions pSupportedActions = Qt::CopyAction | Qt::MoveAction);

  // Whether a press on any row starts a drag when moved (the manual drag start), not only a
  // press on a selected row. From the desktop's tablet mode at construction.
  bool ManualDragStart() const { return fManualDragStart; }
  void SetManualDragStart(bool pManual) { fManualDragStart = pManual; }

  // Conversions between Qt and the drag manager's terms.
  static int KeyStateOf(Qt::KeyboardModifiers pModifiers, Qt::MouseButtons pButtons) noexcept;
  static int EffectsOf(Qt::DropActions pActions) noexcept;
  static Qt::DropAction ActionOf(int pEffect) noexcept;
  // Answers a drag move or a drop with an effect: its action accepted, or for none ignored.
  static void Answer(QDropEvent* pEvent, int pEffect);

protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
  // The element under pPosition of the viewport; nil over the empty area.
  Ref<IInterface> ElementAt(const QPoint& pPosition) const;

  QAbstractItemView* fView; // the parent
  // The viewport the filter watches, kept apart from the view: while the view is destroyed
  // its viewport still sends events (its hiding) after the view's own parts are gone.
  QPointer<QWidget> fViewport;
  Ref<IDragManager> fDragManager;
  TElementOfIndex fElementOfIndex;
  Ref<IBackgroundDroppable> fBackground;
  QPoint fPressPosition; // of the left button on a row that may start a drag
  bool fDragPending = false;
  bool fManualDragStart = false;
};
