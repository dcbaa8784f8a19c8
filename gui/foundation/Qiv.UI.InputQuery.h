// The window of an input query (TInputQueryRequest, core/logging/Qiv.Dialogs.Input.h): the
// prompt above its field (a text or password edit, a number, a size edit, a date, a list),
// for a user name with password two of them, for credentials the additional text, user,
// password and the "save" check box, for a certificate sign-in the choice of the desktop's
// account or a user name or certificate file with its password and the "save" box, for
// three texts three fields (the third masked) and the check box, and OK (the default button) and Cancel below.
// Enter answers OK, Esc and the close box Cancel. A password field masks its text, keeps no
// completer or recent entries, and is emptied when the window has handed its text back.
// Main thread.
#pragma once

#include "core/logging/Qiv.Dialogs.Input.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLayout;
class QLineEdit;
class QTimeEdit;
class QRadioButton;
class QVBoxLayout;
class TInt64SpinBox;
class TSizeValueEdit;

class TInputQueryWindow : public QDialog
{
  Q_OBJECT

public:
  explicit TInputQueryWindow(const TInputQueryRequest& pRequest, QWidget* pParent = nullptr);
  ~TInputQueryWindow() override;

  // The values entered, into pRequest (the kind's fields only); OK only.
  void WriteAnswer(TInputQueryRequest& pRequest) const;

private:
  // A word-wrapped prompt for pField (none: a text alone), then pField, or pRow when the field
  // sits in a row of several; the first field takes the focus.
  void AddPrompt(const QString& pPrompt, QWidget* pField, QLayout* pRow = nullptr);
  QLineEdit* AddLineEdit(const QString& pPrompt, const QString& pText, const QString& pName);
  // The check box of the request, when it has a prompt.
  void AddCheckBox(const TInputQueryRequest& pRequest);

  TInputQueryKind fKind;
  QVBoxLayout* fLayout = nullptr;
  QLineEdit* fText = nullptr;
  QLineEdit* fSecondText = nullptr;
  QLineEdit* fPassword = nullptr;
  QCheckBox* fCheckBox = nullptr;
  QRadioButton* fAccount = nullptr;
  TInt64SpinBox* fNumber = nullptr;
  TSizeValueEdit* fSize = nullptr;
  QDateEdit* fDate = nullptr;
  QTimeEdit* fTime = nullptr;
  TDateTime fGivenDate = 0;
  QComboBox* fList = nullptr;
};
