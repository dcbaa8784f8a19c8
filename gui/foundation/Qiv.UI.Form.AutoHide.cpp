/*
 * Decides when a popup closes by itself. Focus changes anywhere in the application and a lost
 * activation of the popup lead to CheckAutoHide, while an application that is no longer active
 * goes through the virtual ApplicationDeactivate. These paths and Esc end in close(), so
 * closeEvent is the one place that emits Closed. The handlers test isVisible() first, because the
 * application's signals also reach a hidden popup.
 */
#include "gui/foundation/Qiv.UI.Form.AutoHide.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QPainter>
#include <QShowEvent>

TQivAutoHideForm::TQivAutoHideForm(QWidget* pOwner)
    : TQIVForm(pOwner, Qt::Tool | Qt::FramelessWindowHint)
{
  SetPreserveFormSettings(false);
  setFocusPolicy(Qt::StrongFocus);
  // What the platform's idle-time update did: the popup looks again whenever the focus
  // moves, and leaves when the application does.
  connect(qApp, &QApplication::focusChanged, this, [this] {
    if (isVisible())
      CheckAutoHide();
  });
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState pState) {
    if (pState != Qt::ApplicationActive && isVisible())
      ApplicationDeactivate();
  });
}

TQivAutoHideForm::~TQivAutoHideForm()
{
  // The focus leaves the widgets while QWidget's destructor runs: no look at a popup that
  // is half gone.
  disconnect(qApp, nullptr, this, nullptr);
}

void TQivAutoHideForm::AddTriggerControl(QWidget* pControl)
{
  fTriggerControls.append(pControl);
}

void TQivAutoHideForm::AddFocussableControl(QWidget* pControl)
{
  fFocussableControls.append(pControl);
}

TQIVForm* TQivAutoHideForm::ContainingForm() const
{
  // The pointer turns null when the set form is destroyed; the owner then answers again.
  if (fContainingForm)
    return fContainingForm;
  return qobject_cast<TQIVForm*>(parentWidget());
}

void TQivAutoHideForm::SetDropShadow(bool pValue)
{
  // The field starts as true, matching a window without the no-shadow hint, so SetDropShadow(true)
  // on a new popup changes nothing.
  if (pValue == fDropShadow)
    return;
  fDropShadow = pValue;
  // A new window flag makes a new native window, hidden: a shown popup is shown again.
  const bool lVisible = isVisible();
  setWindowFlag(Qt::NoDropShadowWindowHint, !pValue);
  if (lVisible)
    show();
}

void TQivAutoHideForm::SetBorderWidth(int pValue)
{
  fBorderWidth = std::max(0, pValue);
  setContentsMargins(fBorderWidth, fBorderWidth, fBorderWidth, fBorderWidth);
  update();
}

void TQivAutoHideForm::ApplicationDeactivate()
{
  close();
}

bool TQivAutoHideForm::ContainsFocus() const
{
  QWidget* lFocus = QApplication::focusWidget();
  // Without a focused widget the active window stands in, so an active popup with no focusable
  // control inside still counts as holding the focus.
  if (!lFocus)
    lFocus = QApplication::activeWindow();
  if (!lFocus)
    return false;
  if (lFocus == this || lFocus->window() == this)
    return true;
  // Only the registered control itself matches, not its children. Entries of destroyed controls
  // are null and cannot equal lFocus, which is not null here.
  return std::any_of(fFocussableControls.cbegin(), fFocussableControls.cend(),
                     [lFocus](const QPointer<QWidget>& pControl) { return pControl == lFocus; });
}

void TQivAutoHideForm::CheckAutoHide()
{
  if (!IsMouseOverTrigger() && !ContainsFocus())
    close();
}

bool TQivAutoHideForm::IsMouseOverTrigger() const
{
  QWidget* lUnder = QApplication::widgetAt(QCursor::pos());
  return lUnder && std::any_of(fTriggerControls.cbegin(), fTriggerControls.cend(),
                               [lUnder](const QPointer<QWidget>& pControl) { return pControl == lUnder; });
}

void TQivAutoHideForm::showEvent(QShowEvent* pEvent)
{
  TQIVForm::showEvent(pEvent);
  SetModalResult(mrNone);
}

void TQivAutoHideForm::closeEvent(QCloseEvent* pEvent)
{
  // Qt sends a close event for close() on a hidden widget too; accepting it here skips the close
  // query and the signal.
  if (!isVisible()) {
    pEvent->accept();
    return;
  }
  TQIVForm::closeEvent(pEvent);
  // The base class ignores the event when its close query refuses; the popup then stays open.
  if (pEvent->isAccepted())
    Q_EMIT Closed();
}

void TQivAutoHideForm::keyPressEvent(QKeyEvent* pEvent)
{
  // Only keys no control inside took arrive here.
  if (pEvent->key() == Qt::Key_Escape) {
    // Set before close(), so that slots of Closed already find mrCancel.
    SetModalResult(mrCancel);
    close();
    return;
  }
  TQIVForm::keyPressEvent(pEvent);
}

void TQivAutoHideForm::changeEvent(QEvent* pEvent)
{
  TQIVForm::changeEvent(pEvent);
  if (pEvent->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow())
    CheckAutoHide();
}

void TQivAutoHideForm::paintEvent(QPaintEvent* pEvent)
{
  TQIVForm::paintEvent(pEvent);
  if (fBorderWidth <= 0)
    return;
  QPainter lPainter(this);
  lPainter.setPen(palette().color(QPalette::Mid));
  lPainter.setBrush(Qt::NoBrush);
  // A one-pixel outline reaches one pixel beyond the rectangle's width and height: a 100 x 40
  // popup needs 99 x 39 to show its right and bottom lines.
  lPainter.drawRect(rect().adjusted(0, 0, -1, -1));
}
