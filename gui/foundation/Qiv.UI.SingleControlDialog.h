// Turns one widget into a modal dialog: the widget fills the window, an optional wrapped
// message stands above it, and a row of buttons (commit, cancel, one per extra action)
// closes it. The window is sized from the widget's size when it was given and from the
// font. The hosted widget becomes a child of the window: when this object made the window,
// destroying the object destroys both, so callers read the widget after Show and before
// the object goes (the static routines free it before they return). F1 in a window of its
// own shows the help topic of the widget's "HelpContext" property. Main thread.
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class QAction;
class QDialog;
class QWidget;

class TSingleControlDialog
{
public:
  // pDialog, when given, is the caller's window (not owned); otherwise one is made.
  explicit TSingleControlDialog(QWidget* pControl, QDialog* pDialog = nullptr, QList<QAction*> pActions = {});
  ~TSingleControlDialog();
  TSingleControlDialog(const TSingleControlDialog&) = delete;
  TSingleControlDialog& operator=(const TSingleControlDialog&) = delete;

  QString Title() const;
  void SetTitle(const QString& pTitle);
  void SetControl(QWidget* pControl);
  QWidget* Control() const { return fControl; }
  QDialog* Dialog() const { return fDialog; }
  void SetMessageText(const QString& pText) { fMessageText = pText; }
  // An empty caption means no such button.
  void SetCommitButtonCaption(const QString& pCaption) { fCommitButtonCaption = pCaption; }
  void SetCancelButtonCaption(const QString& pCaption) { fCancelButtonCaption = pCaption; }
  // Extra buttons widen to their caption (on by default).
  void SetAutoSizeAdditionalActionsButtons(bool pAutoSize) { fAutoSizeAdditionalActionsButtons = pAutoSize; }

  // Builds the rest of the window and shows it modally: QDialog::Accepted or Rejected.
  int Show();

  // Shows pControl with the captions given ("OK" and "Cancel" unless told) and the actions.
  static int ShowDialog(QWidget* pControl, const QString& pMessageText, const QString& pTitle,
                        QDialog* pDialog = nullptr, const QString& pCommitButtonCaption = DefaultCommitCaption(),
                        const QString& pCancelButtonCaption = DefaultCancelCaption(), QList<QAction*> pActions = {});
  // A list to choose from: pListIndex selects an item and receives the selected one, also
  // when the user cancels.
  static int ShowListBoxDialog(const QStringList& pStringsInList, int& pListIndex, const QString& pMessageText,
                               const QString& pTitle, QDialog* pDialog = nullptr);

  static QString DefaultCommitCaption();
  static QString DefaultCancelCaption();

private:
  int fButtonTop = 0;
  int fButtonWidth = 0;
  int fPromptWidth = 0;
  int fPromptLeft = 0;
  int fControlWidth = 0;
  int fControlHeight = 0;
  QPointer<QDialog> fDialog;
  QPointer<QWidget> fControl;
  QString fMessageText;
  QString fCommitButtonCaption;
  QString fCancelButtonCaption;
  bool fOwnsDialog = false;
  QList<QPointer<QAction>> fAdditionalActions;
  bool fAutoSizeAdditionalActionsButtons = true;
};
