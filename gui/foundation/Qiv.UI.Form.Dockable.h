// A window that docks to the left or right edge of a parent window (TDockableForm): shown
// beside the parent, it follows the parent when that moves or changes size, can be dragged
// away, and snaps back when dragged close to the parent's edge. The wizard window derives
// from it.
//
// Docking: the right side has room when the space right of the parent on its screen is
// more than 0.75 of the form's width, the left side when the parent's left edge is further
// right than that. A form dragged away from its dock snaps back only after it has first
// moved 16 pixels from where the drag began, and then once its edge comes within 9 pixels
// of the parent's. A parent that is maximised or minimised gets the form centred on the
// screen instead. All positions are the windows' outer (frame) geometry.
//
// The window system tells of a user's drag through spontaneous moves of the form; a window
// with a drag of its own (a title strip of its own) calls UserMoveStarted, UserMoved and
// UserMoveFinished itself. The parent is watched through an event filter, not owned. Main
// thread only.
#pragma once

#include "gui/foundation/Qiv.UI.Form.h"

#include <QPointer>

enum class TDockPosition { Left, Right, None };

class TDockableForm : public TQIVForm
{
  Q_OBJECT

public:
  explicit TDockableForm(QWidget* pParent = nullptr, Qt::WindowFlags pFlags = Qt::Window);
  ~TDockableForm() override;

  // The window to dock to; setting one places the form beside it.
  QWidget* ParentForm() const { return fParentForm; }
  void SetParentForm(QWidget* pParent);
  TDockPosition DockPosition() const { return fDockPosition; }

  bool CanDockTo(TDockPosition pSide) const;
  void DockTo(TDockPosition pSide);
  bool TryDock(TDockPosition pSide);
  void PositionBesideParent();

  // A drag of the form by the user: its start (a docked form undocks), each move (the snap
  // rules), and its end (the distance to the parent's top is kept from then on).
  void UserMoveStarted();
  void UserMoved();
  void UserMoveFinished();

protected:
  void showEvent(QShowEvent* pEvent) override;
  void moveEvent(QMoveEvent* pEvent) override;
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
  // Sets the form's outer left edge (and top), marked as the form's own move.
  void MoveFrameTo(int pLeft, int pTop);

  QPointer<QWidget> fParentForm;
  bool fPreventReDocking = false;
  TDockPosition fDockPosition = TDockPosition::None;
  int fMoveStartPosition = 0;
  int fTopOffset = 0;
  bool fUpdating = false;
  bool fInUserMove = false;
  // Where the form last moved itself.
  QPoint fOwnPosition;
};
