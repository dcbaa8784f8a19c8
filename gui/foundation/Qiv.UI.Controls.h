// The small toolbox every window uses on any widget: design-time pixel values scaled to the
// widget's resolution, work deferred to after the current event on the main thread, a wait
// cursor that may be asked for from any thread, layout and focus helpers, one balloon tip
// at a time, and single-line text drawn on a widget's painter. Everything here is
// stateless except the balloon tip. Main thread, except ExecuteLater and the wait cursor.
#pragma once

#include "core/base/Qiv.Core.h"

#include <QFont>
#include <QList>
#include <QPalette>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QMouseEvent;
class QPainter;
class QTextEdit;

// Cursor ids as the program names them; the screen cursor is the application's override
// cursor (crDefault: none).
using TCursorId = int16_t;
constexpr TCursorId crDefault = 0;
constexpr TCursorId crHourGlass = -11;
constexpr TCursorId crAppStart = -19;
constexpr TCursorId crHandPoint = -21;

// pValue design-time pixels (96 dpi) at pPixelsPerInch: pPixelsPerInch / 96.0 * pValue,
// rounded to the nearest integer with ties to even (144 dpi: 1 -> 2, 3 -> 4, 5 -> 8).
int ScaleValueAt(int pPixelsPerInch, int pValue);
// The same at the widget's logical resolution; a null widget counts as 96 dpi.
int ScaleValue(const QWidget* pControl, int pValue);

// Runs pProcedure once, later. On the main thread: after the current event, on the event
// loop, and never when pOwner is destroyed first (the deferral belongs to it). On any
// other thread: queued to the main thread behind the calls already queued; pOwner plays
// no part.
void ExecuteLater(QObject* pOwner, std::function<void()> pProcedure);

// The screen cursor: the shape of the application's override cursor, crDefault without one.
TCursorId ScreenCursor();
// Sets the screen cursor (crDefault removes every override). Main thread.
void SetScreenCursor(TCursorId pCursor);

class IQivWaitCursor : public virtual IInterface
{
public:
  virtual void SetCursor(TCursorId pCursor) = 0;
  virtual void RestoreCursor() = 0;
};

// Shows a cursor for as long as a reference is held; the last release restores the one it
// replaced, unless somebody changed the screen cursor since. Nested wait cursors need no
// counter: one that asks for the cursor already shown changes nothing. An hourglass asked
// for off the main thread becomes the application-starting cursor. Any thread; the screen
// cursor itself changes on the main thread only (queued work holds a reference until run).
class TQivWaitCursor : public TInterfacedObject, public IQivWaitCursor
{
public:
  static Ref<IQivWaitCursor> CreateAndApply(TCursorId pCursor);

  void SetCursor(TCursorId pCursor) override;
  void RestoreCursor() override;

protected:
  void BeforeDestruction() override;

private:
  void SetCursorOnMainThread(TCursorId pCursor);

  TCursorId fSavedCursor = crDefault;
  TCursorId fSetCursor = -1; // the cursor this object showed; -1: none
};

// Shows the help topic of the widget's "HelpContext" property through the program's help
// (IQivHelp in the container); false when there is no help or it could not show the topic.
bool ShowWidgetHelp(const QWidget* pControl);

// Sets the check state with the button's signals blocked: no clicked or toggled handler
// runs, also when the assignment raises.
void SetCheckedWithoutClick(QAbstractButton* pCheckBox, bool pChecked);

enum class TControlTextAlignment { Left, Right, Center };
// One line of text on a widget's painter, top-aligned, unclipped, shortened with an ellipsis
// at its end to the rectangle's width; in pFont when given, else in the painter's font; in
// the palette's pRole colour (window text unless told).
void DrawControlText(QPainter& pPainter, const QWidget* pControl, const QString& pText, const QRect& pRect,
                     TControlTextAlignment pAlignment, const QFont* pFont = nullptr,
                     QPalette::ColorRole pRole = QPalette::WindowText);

// Shows a text that may be RTF as plain text: curly braces and RTF control words (a
// backslash, its word characters and the one character after them) are removed.
void SetRichEditText(QTextEdit* pEdit, const QString& pText);

// The layout, focus and lookup helpers of a container widget.
class TControlHelper
{
public:
  TControlHelper() = delete;

  // Focuses the widget when it is visible and can take the focus; a page of a tab widget
  // with children focuses its first child. Nothing for a null widget.
  static void TrySetFocus(QWidget* pControl);
  // The visible child whose bottom edge is greatest (the first on a tie); null when none.
  static QWidget* GetLowestVisibleControl(const QWidget* pContainer);
  // The bottom edge of the lowest visible child, 1 without visible children.
  static int GetRequiredClientHeight(const QWidget* pContainer);
  // The first descendant of type T in a depth-first walk in child order (a child before its
  // own children); null when none.
  template <class T>
  static T* FindChildOfClass(const QWidget* pContainer)
  {
    for (QWidget* lChild : DirectChildren(pContainer)) {
      if (auto* lMatch = qobject_cast<T*>(lChild))
        return lMatch;
      if (auto* lMatch = FindChildOfClass<T>(lChild))
        return lMatch;
    }
    return nullptr;
  }
  // Every descendant of type T in the same order; the children of a match are not searched.
  template <class T>
  static QList<T*> FindChildrenOfClass(const QWidget* pContainer)
  {
    QList<T*> lFound;
    for (QWidget* lChild : DirectChildren(pContainer)) {
      if (auto* lMatch = qobject_cast<T*>(lChild))
        lFound.append(lMatch);
      else
        lFound.append(FindChildrenOfClass<T>(lChild));
    }
    return lFound;
  }
  // Whether a parent of the widget (the widget itself excluded) is of type T.
  template <class T>
  static bool HasParentOfClass(const QWidget* pControl)
  {
    for (QWidget* lParent = pControl ? pControl->parentWidget() : nullptr; lParent; lParent = lParent->parentWidget())
      if (qobject_cast<T*>(lParent))
        return true;
    return false;
  }
  // Whether pControl lies inside pContainer at any depth.
  static bool ContainsControl(const QWidget* pContainer, const QWidget* pControl);
  // Gives every descendant a tab order by position: top to bottom, then left to right,
  // equal positions in child order; each child's own children sorted the same way.
  static void SortTabOrderByPosition(QWidget* pContainer);
  // Whether the screen point lies in the widget's rectangle on screen.
  static bool ContainsScreenPoint(const QWidget* pControl, const QPoint& pScreenPoint);
  static bool IsMouseInside(const QWidget* pControl);
  // Grows what the nearest scroll area above the widget scrolls over by (pDx, pDy), unless
  // that area sizes its content itself.
  static void GrowParentScrollRange(QWidget* pControl, int pDx, int pDy);
  // Adds pDelta to the height of every ancestor up to the window.
  static void GrowParentHeights(QWidget* pControl, int pDelta);
  // Clips the widget to a rounded rectangle of corner diameter ScaleValue(pRadius).
  static void SetRoundedCorners(QWidget* pControl, int pRadius);
  // Shows the widget and makes the page of its nearest tab widget that holds it current.
  static void ShowAndSelectPage(QWidget* pControl);
  // Moves the focus to the next (or previous) widget of the focus chain after pCurrent that
  // lies in the container and accepts the focus (by tab when pCheckTabStop).
  static bool SelectNextControl(QWidget* pContainer, QWidget* pCurrent, bool pForward, bool pCheckTabStop);
  // Centres the widget vertically in its parent: Top = round(parent height / 2 - height / 2).
  static void CenterControlVertically(QWidget* pControl);

private:
  static QList<QWidget*> DirectChildren(const QWidget* pContainer);
};

// The one balloon tip of the process: a tool tip with a title and text under a widget,
// shown only when the widget's window is the active window. Showing it again for the same
// widget keeps the open balloon; showing it for another widget closes that one first. Icons:
// 0 none, 1 information, 2 warning, 3 error. It hides after pHideAfterMs milliseconds
// (-1: the tool tip's own time). Main thread.
void ShowBalloonTip(QWidget* pControl, const QString& pTitle, const QString& pText, int pIcon, int pMaxWidth,
                    int pHideAfterMs = -1);
// Closes the open balloon, whichever widget it belongs to.
void HideBalloonTip(QWidget* pControl);
// The widget the open balloon belongs to (null when none) and how often one was opened.
QWidget* BalloonTipControl();
QString BalloonTipText();
int BalloonTipsOpened();

// A widget that paints no background of its own (what lies behind it shows through) and
// reports its mouse presses, releases and clicks.
class TTransparentControl : public QWidget
{
  Q_OBJECT

public:
  explicit TTransparentControl(QWidget* pParent = nullptr);

Q_SIGNALS:
  void MouseDown(QMouseEvent* pEvent);
  void MouseUp(QMouseEvent* pEvent);
  void Clicked();

protected:
  void mousePressEvent(QMouseEvent* pEvent) override;
  void mouseReleaseEvent(QMouseEvent* pEvent) override;
};
