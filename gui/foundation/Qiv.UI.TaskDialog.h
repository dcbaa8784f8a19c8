// The window of a task dialog (TTaskDialogProperties, core/logging/Qiv.Dialogs.h): the
// icon, the title as the main instruction, the text, the command buttons in their order and
// the verification box. When any button has a note the buttons are command links (caption
// and note), otherwise a row of push buttons. The button whose id is the default button is
// the default one and has the focus. Esc and the close box answer the properties'
// EscapeAnswer (2, Cancel, as the platform's task dialog does, unless the caller says
// otherwise; with 0 they leave the window open). A text that holds a link ("<a href=\"") is shown as rich text
// and its links open with their default handler. Main thread.
#pragma once

#include "core/logging/Qiv.Dialogs.h"

#include <QDialog>

class QCheckBox;
class QVBoxLayout;

class TTaskDialogWindow : public QDialog
{
  Q_OBJECT

public:
  // The answer of a dialog closed without a button, unless its properties name another.
  static constexpr int cCancelAnswer = 2;

  explicit TTaskDialogWindow(const TTaskDialogProperties& pProperties, QWidget* pParent = nullptr);

  // The id of the button pressed (the escape answer after Esc or the close box; the default
  // button before the dialog was answered).
  int Answer() const { return fAnswer; }
  // The verification box's state; false when the dialog has none.
  bool VerificationChecked() const;

  void reject() override;

private:
  void AddButtons(const TTaskDialogProperties& pProperties, QVBoxLayout* pLayout);
  void Answer(int pId);

  int fAnswer = 0;
  int fEscapeAnswer = cCancelAnswer;
  QCheckBox* fVerification = nullptr;
};
