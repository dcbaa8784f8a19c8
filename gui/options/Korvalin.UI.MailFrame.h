// The e-mail settings frame on Qt Widgets: the Email page's recipient, subject, format,
// transport and SMTP connection over TEmailFrameCore (windows/options/), and the test mail
// sent in the background. The password edit never shows its text.
//
// Main thread only.
#pragma once

#include "windows/options/Korvalin.UI.MailFrame.Core.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TValidationEdit;

class TEmailFrame : public QWidget
{
  Q_OBJECT

public:
  // pCore: the frame's core (borrowed; outlives the frame).
  TEmailFrame(TEmailFrameCore* pCore, QWidget* pParent);

  // Shows what the core holds (after the owner has loaded it).
  void ShowValues();

  TValidationEdit* MailToEdit() const { return fMailTo; }
  QLineEdit* MailSubjectEdit() const { return fSubject; }
  QComboBox* MailFormatComboBox() const { return fFormat; }
  QRadioButton* MAPIRadioButton() const { return fMapi; }
  QRadioButton* SMTPRadioButton() const { return fSmtp; }
  TValidationEdit* MailFromEdit() const { return fMailFrom; }
  TValidationEdit* ServerAddressEdit() const { return fServer; }
  QSpinBox* ServerPortLabelSpinEdit() const { return fPort; }
  QCheckBox* UseSSLCheckBox() const { return fUseSSL; }
  QCheckBox* ServerRequiresAuthCheckBox() const { return fRequiresAuth; }
  QLineEdit* UsernameQivEdit() const { return fUsername; }
  TValidationEdit* PasswordQivEdit() const { return fPassword; }
  QPushButton* TestConnectionButton() const { return fTestConnection; }

  // The connection test: checks, asks, then sends the test mail on the worker pool and
  // reports the outcome when it is done.
  void TestConnectionButtonClick();

private:
  void ShowStates();

  TEmailFrameCore* fCore;
  bool fLoading = false;
  TValidationEdit* fMailTo = nullptr;
  QLineEdit* fSubject = nullptr;
  QComboBox* fFormat = nullptr;
  QRadioButton* fMapi = nullptr;
  QRadioButton* fSmtp = nullptr;
  TValidationEdit* fMailFrom = nullptr;
  TValidationEdit* fServer = nullptr;
  QSpinBox* fPort = nullptr;
  QCheckBox* fUseSSL = nullptr;
  QCheckBox* fRequiresAuth = nullptr;
  QLabel* fUsernameLabel = nullptr;
  QLineEdit* fUsername = nullptr;
  QLabel* fPasswordLabel = nullptr;
  TValidationEdit* fPassword = nullptr;
  QPushButton* fTestConnection = nullptr;
};
