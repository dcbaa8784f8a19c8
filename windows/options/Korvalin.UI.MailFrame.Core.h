// The e-mail settings frame without widgets: how e-mail reports are sent (recipient,
// sender, subject, format, the transport and the SMTP connection), edited in private
// copies, and the test mail that checks the SMTP settings.
//
// The owner hands in the stored values (SetSMTPTransportSettings, then SetMail, both copy)
// and the transport; the controls hand their changes to the setters, which report each one
// through the change handler. Editing a connection setting (sender, server, port, SSL,
// authentication, user name, password) selects the SMTP transport, as the user means it;
// the recipient, subject and format belong to both transports. The owner reads the edited
// copies back when it saves and lets its settings take them over (Assign), so the password
// reaches the settings file only in the protected form its store writes.
//
// The password is never part of a message, a log line or a text this core makes.
//
// Threads: main thread only.
#pragma once

#include "reports/text/Qiv.Mail.Smtp.h"
#include "reports/text/Qiv.Mail.h"

#include <QString>
#include <functional>

class TEmailFrameCore
{
public:
  TEmailFrameCore();

  // Copies pValue into the edited SMTP settings (and keeps a copy as the last assigned).
  void SetSMTPTransportSettings(ISmtpTransportSettings* pValue);
  ISmtpTransportSettings* SMTPTransportSettings() const { return fSMTPTransportSettings.get(); }
  // Copies pValue into the edited mail, an SMTP mail over the edited SMTP settings.
  void SetMail(IMail* pValue);
  IMail* Mail() const { return fMail.get(); }
  TEmailTransportType TransportType() const { return fTransportType; }
  void SetTransportType(TEmailTransportType pValue);

  // The controls' changes.
  void SetMailTo(const QString& pValue);
  void SetSubject(const QString& pValue);
  void SetFormat(TMailFormat pValue);
  void SetMailFrom(const QString& pValue);
  void SetServerAddress(const QString& pValue);
  void SetServerPort(int pValue);
  // A change of the setting also sets the port: 465 with SSL, 25 without.
  void SetUseSSL(bool pValue);
  void SetAuthenticationRequired(bool pValue);
  void SetUsername(const QString& pValue);
  void SetPassword(const QString& pValue);

  // The help link beside the format: shown only with the text format.
  bool ShowsTextFormatLink() const { return fMail->Format() == mfText; }
  // The user-name and password controls: enabled only while a login is required.
  bool CredentialsEnabled() const { return fSMTPTransportSettings->IsAuthenticationRequired(); }

  // The checks the edits show while typing: one or more addresses separated by ";", not
  // empty; one address, not empty; a server name or IP address, not empty; a password
  // without a double quotation mark (empty allowed).
  static bool IsValidRecipients(const QString& pText);
  static bool IsValidSender(const QString& pText);
  static bool IsValidServer(const QString& pText);
  static bool IsValidPassword(const QString& pText);
  // "Password contains characters that are currently not supported."
  static QString PasswordErrorText();

  // Saving: the edited objects are valid; otherwise false with the error message of the
  // mail or, when the mail is valid, of the SMTP settings. Recipients and sender are
  // trimmed first; the change handler runs.
  bool TryApplySettings(QString& pErrorMessage);

  // The test mail over a copy of the last assigned SMTP settings overwritten by the edited
  // ones; nullptr with the error text to show when the settings or addresses are not valid.
  // Its subject (and text): the subject as edited with environment variables expanded, or,
  // when that is empty, the stored subject pattern with the application title for "%s".
  Ref<IMail> MakeTestMail(QString& pErrorMessage) const;
  // The confirmation asked before the test mail is sent, and its do-not-ask-again id.
  static QString TestConfirmationText();
  static QString TestConfirmationId();
  // "The SMTP server connection has been checked successfully."
  static QString TestSucceededText();

  // Runs after every change of the edited objects.
  std::function<void()> OnPropertyChanged;

private:
  void Changed(bool pSelectsSmtp);

  Ref<TSmtpTransportSettings> fSMTPTransportSettings;
  Ref<TMail> fMail;
  Ref<TSmtpTransportSettings> fOriginalSMTPTransportSettings;
  QString fOriginalSubject;
  TEmailTransportType fTransportType = ettSmtp;
};
