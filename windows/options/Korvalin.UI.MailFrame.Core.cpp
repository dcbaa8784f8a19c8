/*
 * Edits one mail and its SMTP connection in objects of its own, so the caller's objects change
 * only when the caller copies the result back. The controls' setters write into these objects and
 * end in Changed, which selects the SMTP transport for connection fields and then runs the change
 * handler. A second copy of the settings and the subject last handed in are kept as well, and
 * MakeTestMail falls back on them. TryApplySettings trims and validates the edited objects, while
 * MakeTestMail validates fresh ones and leaves the edited ones alone.
 */
#include "windows/options/Korvalin.UI.MailFrame.Core.h"

#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/threading/Qiv.SysUtils.h"
#include "enumerators/Qiv.Network.Windows.h"
#include "reports/text/Qiv.Mail.Smtp.Sender.h"

namespace {

constexpr int cSmtpPort = 25;
constexpr int cSmtpSslPort = 465;

} // namespace

TEmailFrameCore::TEmailFrameCore()
    : fSMTPTransportSettings(Make<TSmtpTransportSettings>())
    , fOriginalSMTPTransportSettings(Make<TSmtpTransportSettings>())
{
  // The mail is built over the edited settings object itself, so later settings have to be
  // assigned into that object; a new object in its place would leave the mail with the old one.
  fMail = Make<TSmtpMetaMail>(Ref<ISmtpTransportSettings>(fSMTPTransportSettings.get()));
  fOriginalSubject = fMail->Subject();
}

void TEmailFrameCore::SetSMTPTransportSettings(ISmtpTransportSettings* pValue)
{
  // Null leaves both copies as they are, yet the change handler still runs.
  if (pValue) {
    fSMTPTransportSettings->Assign(pValue);
    fOriginalSMTPTransportSettings->Assign(pValue);
  }
  Changed(false);
}

void TEmailFrameCore::SetMail(IMail* pValue)
{
  if (pValue) {
    fMail->Assign(pValue);
    fOriginalSubject = pValue->Subject();
  }
  Changed(false);
}

void TEmailFrameCore::SetTransportType(TEmailTransportType pValue)
{
  // Stored without a call to Changed, so the handler does not run. A later connection edit
  // overrides the value with ettSmtp.
  fTransportType = pValue;
}

void TEmailFrameCore::SetMailTo(const QString& pValue)
{
  fMail->SetMailTo(pValue);
  Changed(false);
}

void TEmailFrameCore::SetSubject(const QString& pValue)
{
  fMail->SetSubject(pValue);
  Changed(false);
}

void TEmailFrameCore::SetFormat(TMailFormat pValue)
{
  fMail->SetFormat(pValue);
  Changed(false);
}

void TEmailFrameCore::SetMailFrom(const QString& pValue)
{
  fMail->SetMailFrom(pValue);
  Changed(true);
}

void TEmailFrameCore::SetServerAddress(const QString& pValue)
{
  fSMTPTransportSettings->SetServerAddress(pValue);
  Changed(true);
}

void TEmailFrameCore::SetServerPort(int pValue)
{
  fSMTPTransportSettings->SetServerPort(pValue);
  Changed(true);
}

void TEmailFrameCore::SetUseSSL(bool pValue)
{
  // The port follows only a real switch, so the comparison has to come before SetUseSSL. With SSL
  // on and port 587, passing true again keeps 587, while passing false sets 25.
  if (pValue != fSMTPTransportSettings->UseSSL())
    fSMTPTransportSettings->SetServerPort(pValue ? cSmtpSslPort : cSmtpPort);
  fSMTPTransportSettings->SetUseSSL(pValue);
  Changed(true);
}

void TEmailFrameCore::SetAuthenticationRequired(bool pValue)
{
  fSMTPTransportSettings->SetIsAuthenticationRequired(pValue);
  Changed(true);
}

void TEmailFrameCore::SetUsername(const QString& pValue)
{
  fSMTPTransportSettings->SetUsername(pValue);
  Changed(true);
}

void TEmailFrameCore::SetPassword(const QString& pValue)
{
  fSMTPTransportSettings->SetPassword(pValue);
  Changed(true);
}

bool TEmailFrameCore::IsValidRecipients(const QString& pText)
{
  // Surrounding blanks are ignored, in line with the trimming in TryApplySettings and
  // MakeTestMail. The last argument lets several addresses through here but not in IsValidSender.
  return !pText.trimmed().isEmpty() && TMail::IsValidAddress(pText.trimmed(), true, true);
}

bool TEmailFrameCore::IsValidSender(const QString& pText)
{
  return !pText.trimmed().isEmpty() && TMail::IsValidAddress(pText.trimmed(), true, false);
}

bool TEmailFrameCore::IsValidServer(const QString& pText)
{
  return !pText.isEmpty() && IsValidHostName(pText, true, Qt::CaseSensitive);
}

bool TEmailFrameCore::IsValidPassword(const QString& pText)
{
  return !pText.contains(QLatin1Char('"'));
}

QString TEmailFrameCore::PasswordErrorText()
{
  return ResStr("Password contains characters that are currently not supported.");
}

bool TEmailFrameCore::TryApplySettings(QString& pErrorMessage)
{
  pErrorMessage.clear();
  // Trimming changes the edited mail before the checks, so it stays even when the result is false,
  // and the handler already sees the trimmed addresses.
  fMail->SetMailTo(fMail->MailTo().trimmed());
  fMail->SetMailFrom(fMail->MailFrom().trimmed());
  if (OnPropertyChanged)
    OnPropertyChanged();
  if (!fMail->IsValid()) {
    pErrorMessage = fMail->ErrorMessage();
    return false;
  }
  if (!fSMTPTransportSettings->IsValid()) {
    pErrorMessage = fSMTPTransportSettings->ErrorMessage();
    return false;
  }
  return true;
}

Ref<IMail> TEmailFrameCore::MakeTestMail(QString& pErrorMessage) const
{
  pErrorMessage.clear();
  const QString lCannotTest = ResStr("The SMTP connection cannot be tested with the current settings.");
  const Ref<TSmtpTransportSettings> lSettings = Make<TSmtpTransportSettings>();
  // Settings that are not overwritten below keep the value last assigned.
  lSettings->Assign(fOriginalSMTPTransportSettings.get());
  lSettings->SetServerAddress(fSMTPTransportSettings->ServerAddress());
  lSettings->SetServerPort(fSMTPTransportSettings->ServerPort());
  lSettings->SetUseSSL(fSMTPTransportSettings->UseSSL());
  lSettings->SetIsAuthenticationRequired(fSMTPTransportSettings->IsAuthenticationRequired());
  lSettings->SetUsername(fSMTPTransportSettings->Username());
  lSettings->SetPassword(fSMTPTransportSettings->Password());
  if (!lSettings->IsValid()) {
    pErrorMessage = lCannotTest + QStringLiteral("\r\n\r\n") + lSettings->ErrorMessage();
    return nullptr;
  }
  const Ref<TSmtpMetaMail> lMail = Make<TSmtpMetaMail>(Ref<ISmtpTransportSettings>(lSettings.get()));
  lMail->SetFormat(fMail->Format());
  lMail->SetMailFrom(fMail->MailFrom().trimmed());
  lMail->SetMailTo(fMail->MailTo().trimmed());
  if (!lMail->IsValid()) {
    pErrorMessage = lCannotTest + QStringLiteral("\r\n\r\n") + lMail->ErrorMessage();
    return nullptr;
  }
  // A subject of blanks only is not empty and goes through the expansion.
  const QString lSubject = fMail->Subject().isEmpty() ? Format(fOriginalSubject, {TPath::ApplicationTitle()})
                                                      : TSystem::ExpandEnvironmentStrings(fMail->Subject());
  lMail->SetSubject(lSubject);
  lMail->SetBody(lSubject);
  return Ref<IMail>(lMail.get());
}

QString TEmailFrameCore::TestConfirmationText()
{
  return ResStr("To test the SMTP settings, a test mail will be sent using the currently specified settings (sender, "
                "recipient, subject, etc).") +
         QStringLiteral("\r\n\r\n") + ResStr("Do you want to proceed?");
}

QString TEmailFrameCore::TestConfirmationId()
{
  return QStringLiteral("{B8822AD3-31AA-4d41-9FA9-4A866AEA906F}");
}

QString TEmailFrameCore::TestSucceededText()
{
  return ResStr("The SMTP server connection has been checked successfully.");
}

void TEmailFrameCore::Changed(bool pSelectsSmtp)
{
  // The transport is set before the handler runs, so a handler that reads TransportType gets the
  // new value.
  if (pSelectsSmtp)
    fTransportType = ettSmtp;
  if (OnPropertyChanged)
    OnPropertyChanged();
}
