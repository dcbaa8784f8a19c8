// The program's drop-down field: a rounded panel with one line of text and a drop-down
// button at its right edge that opens a popup window below itself (above it when the popup
// would run past the bottom of a screen whose lower half the field is in). The popup is a
// Qt::Popup window: it closes at Esc and at a click elsewhere; a click on the field or its
// button closes it without opening it again. Descendants turn the popup's content into the
// text shown and back (CaptionEditChange, UpdateCaptionFromPopup, CaptionEditKeyDown).
//
// TQivPopupPanel<T> is the field with a popup of type T; the behaviour lives in
// TQivCustomPopupPanel. The field does not own its popup (descendants make it with the
// field as parent). Main thread.
#pragma once

#include "gui/foundation/Qiv.UI.ButtonEx.h"
#include "gui/foundation/Qiv.UI.Panel.h"

#include <QPointer>

class QKeyEvent;
class QLineEdit;

class TQivCustomPopupPanel : public TQivRoundablePanel
{
  Q_OBJECT

public:
  explicit TQivCustomPopupPanel(QWidget* pParent = nullptr);

  QWidget* PopupWidget() const { return fPopup; }
  // Makes pPopup the field's popup window (a Qt::Popup); its showing and hiding drive the
  // field's look.
  virtual void SetPopupWidget(QWidget* pPopup);
  TThemeButton* ComboButton() const { return fComboButton; }
  QLineEdit* CaptionEdit() const { return fCaptionLabel; }
  // Whether the line of text is shown (it is from the first text on, or once editable).
  bool CaptionVisible() const;

  QString Text() const;
  void SetText(const QString& pText);
  bool ReadOnly() const;
  void SetReadOnly(bool pReadOnly);
  bool AutoHeight() const { return fAutoHeight; }
  void SetAutoHeight(bool pAutoHeight);
  bool ApplyWidthToPopup() const { return fApplyWidthToPopup; }
  void SetApplyWidthToPopup(bool pApply) { fApplyWidthToPopup = pApply; }
  bool PopupVisible() const;

  // Opens the popup when it is hidden and closes it when it is shown.
  virtual void TogglePopup();
  void SetFocused(bool pFocused) override;

Q_SIGNALS:
  void PopupShow(QObject* pSender);
  void PopupHide(QObject* pSender);

protected:
  virtual void PopupShown();
  virtual void PopupHidden();
  virtual void ArrangeComboButton();
  virtual void CaptionEditChange(QObject* pSender);
  virtual void UpdateCaptionFromPopup();
  virtual void CaptionEditKeyDown(QKeyEvent* pEvent);
  void ApplyAutoHeight();
  void ArrangeCaption();

  void resizeEvent(QResizeEvent* pEvent) override;
  void mousePressEvent(QMouseEvent* pEvent) override;
  void keyPressEvent(QKeyEvent* pEvent) override;
  void changeEvent(QEvent* pEvent) override;
  void enterEvent(QEnterEvent* pEvent) override;
  void leaveEvent(QEvent* pEvent) override;
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
  QPointer<QWidget> fPopup;
  TThemeButton* fComboButton;
  bool fApplyWidthToPopup = true;
  bool fAutoHeight = false;
  QWidget* fCaptionPanel;
  QLineEdit* fCaptionLabel;
};

class QAccessibleInterface;
class QObject;

// What a screen reader sees of a drop-down field that takes the focus itself: a combo box
// with the field's accessible name. Fields register it for their class
// (InstallAccessibleFactory).
QAccessibleInterface* MakeDropDownFieldAccessible(QObject* pObject);

template <class T>
class TQivPopupPanel : public TQivCustomPopupPanel
{
public:
  using TQivCustomPopupPanel::TQivCustomPopupPanel;

  T* Popup() const { return static_cast<T*>(PopupWidget()); }
  void SetPopup(T* pPopup) { SetPopupWidget(pPopup); }
};
