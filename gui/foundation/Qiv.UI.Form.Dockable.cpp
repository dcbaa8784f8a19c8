/*
 * Keeps a window at the side of a parent window and tells the user's drags from its own moves.
 * Every position change made here goes through MoveFrameTo, which raises fUpdating and notes the
 * target, so that moveEvent can ignore the result. Spontaneous moves run through UserMoveStarted
 * and UserMoved, which undock the form or snap it back through DockTo. The parent's moves and
 * resizes arrive in eventFilter and carry a docked form along, with fTopOffset as the vertical
 * distance between the two.
 */
#include "gui/foundation/Qiv.UI.Form.Dockable.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QScopedValueRollback>
#include <QScreen>
#include <cmath>
#include <cstdlib>

namespace {

constexpr double cDockRoomFactor = 0.75;
constexpr int cSnapDistance = 10;
constexpr int cUndockDistance = 16;

} // namespace

TDockableForm::TDockableForm(QWidget* pParent, Qt::WindowFlags pFlags)
    : TQIVForm(pParent, pFlags)
{
}

TDockableForm::~TDockableForm()
{
  SetParentForm(nullptr);
}

void TDockableForm::SetParentForm(QWidget* pParent)
{
  // Taking the filter off first leaves one watched parent at a time, also when the same parent is
  // set again.
  if (fParentForm)
    fParentForm->removeEventFilter(this);
  fParentForm = pParent;
  if (pParent) {
    pParent->installEventFilter(this);
    PositionBesideParent();
  }
}

bool TDockableForm::CanDockTo(TDockPosition pSide) const
{
  if (!fParentForm)
    return false;
  const QRect lParent = fParentForm->frameGeometry();
  // A form 400 pixels wide needs more than 300 free pixels; exactly 300 is too little.
  const double lNeeded = cDockRoomFactor * frameGeometry().width();
  switch (pSide) {
  case TDockPosition::Left: return lParent.left() > lNeeded;
  case TDockPosition::Right: {
    const QScreen* lScreen = fParentForm->screen();
    const QRect lArea = lScreen ? lScreen->geometry() : QRect();
    // left() + width() is the first pixel past the edge; QRect::right() would be one less.
    return (lArea.left() + lArea.width()) - (lParent.left() + lParent.width()) > lNeeded;
  }
  case TDockPosition::None: return true;
  }
  return false;
}

void TDockableForm::DockTo(TDockPosition pSide)
{
  if (fParentForm) {
    const QRect lParent = fParentForm->frameGeometry();
    const QRect lOwn = frameGeometry();
    if (pSide == TDockPosition::Right)
      MoveFrameTo(lParent.left() + lParent.width(), lOwn.top());
    else if (pSide == TDockPosition::Left)
      MoveFrameTo(lParent.left() - lOwn.width(), lOwn.top());
  }
  // Recorded even without a parent. DockTo does not check for room; that is TryDock's part.
  fDockPosition = pSide;
}

bool TDockableForm::TryDock(TDockPosition pSide)
{
  if (!CanDockTo(pSide))
    return false;
  DockTo(pSide);
  return true;
}

void TDockableForm::PositionBesideParent()
{
  if (!fParentForm)
    return;
  // MoveFrameTo restores the value it found, so this outer guard keeps moveEvent quiet until the
  // whole placement is done.
  const QScopedValueRollback lUpdating(fUpdating, true);
  const QRect lOwn = frameGeometry();
  if (fParentForm->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) {
    const QScreen* lScreen = QGuiApplication::primaryScreen();
    const QRect lArea = lScreen ? lScreen->geometry() : QRect();
    // Halves round to the even neighbour.
    MoveFrameTo(int(std::nearbyint(lArea.width() / 2.0 - lOwn.width() / 2.0)),
                int(std::nearbyint(lArea.height() / 2.0 - lOwn.height() / 2.0)));
    return;
  }
  // The top comes first because DockTo keeps the form's own top. The last docked side is then
  // preferred, the right one by default. With no room on either side the form keeps its left edge
  // and its dock position.
  MoveFrameTo(lOwn.left(), fParentForm->frameGeometry().top());
  if (fDockPosition == TDockPosition::Left) {
    if (!TryDock(TDockPosition::Left))
      TryDock(TDockPosition::Right);
  } else if (!TryDock(TDockPosition::Right)) {
    TryDock(TDockPosition::Left);
  }
}

void TDockableForm::UserMoveStarted()
{
  fInUserMove = true;
  if (fDockPosition != TDockPosition::None) {
    // UserMoved returns at once for a docked form, so the drag has to undock it first.
    fDockPosition = TDockPosition::None;
    fPreventReDocking = true;
    fMoveStartPosition = frameGeometry().left();
  } else {
    fPreventReDocking = false;
  }
}

void TDockableForm::UserMoved()
{
  if (!fParentForm || fUpdating || fDockPosition != TDockPosition::None)
    return;
  const QRect lParent = fParentForm->frameGeometry();
  const QRect lOwn = frameGeometry();
  if (!fPreventReDocking) {
    // With the parent's right edge at 800, a left edge from 791 to 809 snaps.
    if (std::abs(lOwn.left() - (lParent.left() + lParent.width())) < cSnapDistance) {
      DockTo(TDockPosition::Right);
      return;
    }
    if (std::abs(lOwn.left() + lOwn.width() - lParent.left()) < cSnapDistance) {
      DockTo(TDockPosition::Left);
      return;
    }
  }
  // For a drag begun at 800, snapping stays blocked from 785 to 815. Reaching 784 or 816 lifts the
  // block, and the next move is the first that can snap.
  if (std::abs(fMoveStartPosition - lOwn.left()) < cUndockDistance)
    return;
  fPreventReDocking = false;
  fMoveStartPosition = lParent.left() + lParent.width();
}

void TDockableForm::UserMoveFinished()
{
  fInUserMove = false;
  fPreventReDocking = false;
  if (fParentForm)
    fTopOffset = frameGeometry().top() - fParentForm->frameGeometry().top();
}

void TDockableForm::showEvent(QShowEvent* pEvent)
{
  TQIVForm::showEvent(pEvent);
  PositionBesideParent();
}

void TDockableForm::moveEvent(QMoveEvent* pEvent)
{
  TQIVForm::moveEvent(pEvent);
  if (fUpdating)
    return;
  if (pEvent->spontaneous()) {
    // The window system confirming a move of the form's own is no drag.
    if (pos() == fOwnPosition)
      return;
    // The window system moved the form: the user drags it. Each move counts as the end
    // too, since the window system tells no end of a drag.
    if (!fInUserMove || fDockPosition != TDockPosition::None)
      UserMoveStarted();
    UserMoved();
    if (fParentForm)
      fTopOffset = frameGeometry().top() - fParentForm->frameGeometry().top();
    return;
  }
  // A docked form moves only vertically, except when it follows its parent.
  if (fDockPosition != TDockPosition::None)
    DockTo(fDockPosition);
}

bool TDockableForm::eventFilter(QObject* pWatched, QEvent* pEvent)
{
  // An undocked form stays where it is when the parent changes. On a move DockTo corrects the left
  // edge and the second step the top; a resize leaves the top alone.
  if (pWatched == fParentForm && fDockPosition != TDockPosition::None) {
    if (pEvent->type() == QEvent::Move) {
      DockTo(fDockPosition);
      const QScopedValueRollback lUpdating(fUpdating, true);
      MoveFrameTo(frameGeometry().left(), fParentForm->frameGeometry().top() + fTopOffset);
    } else if (pEvent->type() == QEvent::Resize) {
      DockTo(fDockPosition);
    }
  }
  return TQIVForm::eventFilter(pWatched, pEvent);
}

void TDockableForm::MoveFrameTo(int pLeft, int pTop)
{
  // The flag covers a move event delivered during move(); fOwnPosition covers the window system's
  // confirmation that arrives later.
  const QScopedValueRollback lUpdating(fUpdating, true);
  // move() places the outer frame.
  fOwnPosition = QPoint(pLeft, pTop);
  move(fOwnPosition);
}
