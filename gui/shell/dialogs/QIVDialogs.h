// The base of the shell dialogs that callers hold as components: the folder browser, the
// connection to a server and the column chooser. A component is a QObject with an owner;
// Execute builds its window, runs it modally and answers whether the user confirmed. The
// component raises Shown once its window is on screen and Closed after the window went,
// the only moments a caller (or a test) can reach the window while Execute runs.
//
// Main thread only.
#pragma once

#include <QObject>
#include <QString>

class QWidget;

class TQivBaseDialog : public QObject
{
  Q_OBJECT
  Q_PROPERTY(QString Version READ Version STORED false)

public:
  explicit TQivBaseDialog(QObject* pOwner = nullptr);

  // The class name followed by the component version.
  QString Version() const;

  // Runs the dialog with the owner window of the rule below; true when the user confirmed.
  bool Execute();
  // Runs the dialog over pParentWnd (nullptr: no parent window).
  virtual bool Execute(QWidget* pParentWnd) = 0;

  // The window the dialog belongs to when no parent is given: the owner's window when the
  // owner is a widget; else the same rule applied to the owner's owner; else the active
  // window of the application (nullptr without one).
  QWidget* OwnerWindow() const;

Q_SIGNALS:
  // The dialog's window is shown; pWindow lives until Closed.
  void Shown(QWidget* pWindow);
  void Closed();

protected:
  // Runs pWindow modally between Shown and Closed; true when it was accepted.
  bool RunModal(class QDialog* pWindow);
};
