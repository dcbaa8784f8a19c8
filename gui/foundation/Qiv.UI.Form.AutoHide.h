// The borderless popup behind every drop-down of the program (TQivAutoHideForm). It closes
// by itself when the user turns to something else: at once when the application loses the
// activation; when the popup loses the activation or the focus moves, unless the mouse
// pointer rests on one of its trigger controls (a click on the drop-down button then
// toggles the popup instead of closing and reopening it) or the focus is inside the popup
// or on one of its focusable controls. Esc closes it with mrCancel, unless a control inside
// took the key.
//
// A popup is placed by whoever opens it: it never restores a stored placement and is never
// moved into a screen's work area. With BorderWidth > 0 it draws a one-pixel frame in the
// palette's Mid colour. Trigger and focusable controls are not owned. Main thread only.
#pragma once

#include "gui/foundation/Qiv.UI.Form.h"

#include <QList>
#include <QPointer>

class TQivAutoHideForm : public TQIVForm
{
  Q_OBJECT

public:
  explicit TQivAutoHideForm(QWidget* pOwner = nullptr);
  ~TQivAutoHideForm() override;

  // The controls that open the popup; a pointer over one of them keeps it open.
  void AddTriggerControl(QWidget* pControl);
  const QList<QPointer<QWidget>>& TriggerControls() const { return fTriggerControls; }
  // Controls outside the popup that may hold the focus while it stays open.
  void AddFocussableControl(QWidget* pControl);
  const QList<QPointer<QWidget>>& FocussableControls() const { return fFocussableControls; }

  // The form that holds the popup's owner: the one set, else the owner when it is a TQIVForm.
  TQIVForm* ContainingForm() const;
  void SetContainingForm(TQIVForm* pForm) { fContainingForm = pForm; }

  // A shadow under the popup where the window system draws one; true after construction.
  bool DropShadow() const { return fDropShadow; }
  void SetDropShadow(bool pValue);
  // The width of the inner border; with more than 0 a one-pixel frame is drawn.
  int BorderWidth() const { return fBorderWidth; }
  void SetBorderWidth(int pValue);

  // Closes the popup (the whole application lost the activation).
  virtual void ApplicationDeactivate();
  // The focus is in the popup, or on one of its focusable controls.
  virtual bool ContainsFocus() const;
  // Closes the popup unless the pointer is over a trigger control or it holds the focus.
  void CheckAutoHide();
  bool IsMouseOverTrigger() const;

Q_SIGNALS:
  // The popup was closed while it was shown (closing a hidden popup tells nobody).
  void Closed();

protected:
  void PlaceOnMonitor() override {}
  void showEvent(QShowEvent* pEvent) override;
  void closeEvent(QCloseEvent* pEvent) override;
  void keyPressEvent(QKeyEvent* pEvent) override;
  void changeEvent(QEvent* pEvent) override;
  void paintEvent(QPaintEvent* pEvent) override;

private:
  QList<QPointer<QWidget>> fTriggerControls;
  QList<QPointer<QWidget>> fFocussableControls;
  QPointer<TQIVForm> fContainingForm;
  bool fDropShadow = true;
  int fBorderWidth = 0;
};
