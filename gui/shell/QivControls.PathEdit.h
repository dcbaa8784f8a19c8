// TQivPathEdit: a one-line editor for a file or folder path, with completion of typed paths
// (the parent folder is listed on a worker), a square browse button at its right edge that
// opens a file or folder dialog, a check of the path against a file filter, and the whole
// path as hint while it is wider than the box. Option pages and dialogs use it for path
// settings.
//
// The edit box's and the button's keys, clicks, mouse and focus arrive as the path edit's
// own (the sender is the path edit; mouse points stay relative to the inner control).
//
// Threads: main thread only.
#pragma once

#include "core/base/Qiv.Graphics.h"

#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <functional>

class QLineEdit;
class QToolButton;

class TQivPathEdit : public QWidget
{
  Q_OBJECT
public:
  static inline const QString cVersion = QStringLiteral(" V12.3.0.931");

  explicit TQivPathEdit(QWidget* pParent = nullptr);

  QString Version() const;
  QString Path() const;
  // Sets the text unless it is the current one (exactly: case counts); the hint shows the whole
  // path while the box is too narrow for it.
  void SetPath(const QString& pValue);
  bool FolderMode() const { return fFolderMode; }
  void SetFolderMode(bool pValue);
  QString FileFilter() const { return fFileFilter; }
  // Pairs of a description and a mask list, separated by "|"; masks separated by ";".
  void SetFileFilter(const QString& pValue) { fFileFilter = pValue; }
  QString DialogTitle() const { return fDialogTitle; }
  void SetDialogTitle(const QString& pValue) { fDialogTitle = pValue; }
  QString InitialDialogPath() const { return fInitialDialogPath; }
  void SetInitialDialogPath(const QString& pValue) { fInitialDialogPath = pValue; }
  QString DefaultExt() const { return fDefaultExt; }
  void SetDefaultExt(const QString& pValue) { fDefaultExt = pValue; }
  QString DialogButtonCaption() const { return fDialogButtonCaption; }
  void SetDialogButtonCaption(const QString& pValue) { fDialogButtonCaption = pValue; }
  bool OpenDialogButtonEnabled() const { return fOpenDialogButtonEnabled; }
  void SetOpenDialogButtonEnabled(bool pValue);
  bool ShowImage() const { return fShowImage; }
  void SetShowImage(bool pValue);
  // The desktop's font (the application's) instead of the parent's; off by default.
  bool UseSystemFont() const { return fUseSystemFont; }
  void SetUseSystemFont(bool pValue);
  // Whether the font follows the parent's; switching it on also ends UseSystemFont.
  bool ParentFont() const { return !testAttribute(Qt::WA_SetFont); }
  void SetParentFont(bool pValue);
  // The background of the panel and the edit box together; a system colour follows the
  // style (clWindow, the edit box's usual background, by default).
  TColor Color() const { return fColor; }
  void SetColor(TColor pValue);

  // In folder mode the path names a folder, otherwise a file.
  bool IsValidPath() const;
  bool CheckFilter() const;

  // The owner's menu of the edit box, also the button's while that has none of its own;
  // not owned (nil: the edit box's standard menu).
  QMenu* PopupMenu() const { return fPopupMenu; }
  void SetPopupMenu(QMenu* pMenu);
  // The owner's menu of the browse button; not owned.
  QMenu* PopupMenuButton() const { return fPopupMenuButton; }
  void SetPopupMenuButton(QMenu* pMenu) { fPopupMenuButton = pMenu; }

  QLineEdit* Edit() const { return fEdit; }
  QToolButton* Button() const { return fButton; }

  // Asked before a browse dialog opens; clearing pAllowOpen keeps it closed.
  std::function<void(TQivPathEdit* pSender, bool& pAllowOpen)> OnButtonClick;
  // Keys of the edit box and the button. A key pressed is OnKeyDown (Qt::Key), then, when it
  // types a character, OnKeyPress; a key let go is OnKeyUp. A handler that sets pKey to 0
  // swallows it; one that changes the character of OnKeyPress types that one instead.
  std::function<void(TQivPathEdit* pSender, int& pKey, Qt::KeyboardModifiers pShift)> OnKeyDown;
  std::function<void(TQivPathEdit* pSender, QChar& pKey)> OnKeyPress;
  std::function<void(TQivPathEdit* pSender, int& pKey, Qt::KeyboardModifiers pShift)> OnKeyUp;

Q_SIGNALS:
  void Changed();
  // The browse button, or a click into the edit box.
  void Clicked();
  void DoubleClicked();
  // Focus came into the path edit from outside, and again for each inner control that takes
  // it; Exited when it leaves the path edit (not when the window is left).
  void Entered();
  void Exited();
  void MouseDown(Qt::MouseButton pButton, Qt::KeyboardModifiers pShift, const QPoint& pPoint);
  void MouseMove(Qt::KeyboardModifiers pShift, const QPoint& pPoint);
  void MouseUp(Qt::MouseButton pButton, Qt::KeyboardModifiers pShift, const QPoint& pPoint);

protected:
  void resizeEvent(QResizeEvent* pEvent) override;
  void focusInEvent(QFocusEvent* pEvent) override;
  void changeEvent(QEvent* pEvent) override;
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
  void ArrangeControls();
  void UpdateAutoComplete();
  void UpdateButtonImage();
  void UpdateHint();
  void ButtonClick();
  void BrowseForFile();
  void BrowseForFolder();
  void ApplyColor();
  // The key events of an inner control; true when a handler swallowed or replaced the key.
  bool ForwardKey(QObject* pWatched, QKeyEvent* pEvent);
  void ForwardFocus(QEvent* pEvent);

  QLineEdit* fEdit;
  QToolButton* fButton;
  bool fFolderMode = false;
  QString fDialogTitle;
  QString fFileFilter;
  QString fDefaultExt;
  QString fDialogButtonCaption;
  bool fOpenDialogButtonEnabled = true;
  QString fInitialDialogPath;
  QString fHint; // the hint before a too-wide path took it over
  bool fHintTaken = false;
  bool fShowImage = true;
  bool fUseSystemFont = false;
  TColor fColor;
  bool fFocusWithin = false; // the focus is in the edit box or the button
  QPointer<QMenu> fPopupMenu;
  QPointer<QMenu> fPopupMenuButton;
};
