/*
 * Copies, validates and stores the SMTP settings, with the password encrypted in storage. Reading
 * and writing enter the settings section, leave the ordinary properties to the base class and
 * handle the password entry themselves through ProtectPassword and UnprotectPassword. The copy and
 * the validation are also the base that the CDO settings build on.
 */
#include "reports/text/Qiv.Mail.Smtp.h"

#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.Cipher.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/crypto/Qiv.CryptProvider.h"
#include "core/diagnostics/Qiv.Messages.MessageManager.h"
#include "enumerators/Qiv.Network.Windows.h"
#include "reports/text/Qiv.Mail.Cdo.h"

QIV_REGISTER_CLASS(TSmtpTransportSettings, "Qiv.Mail.Smtp");
QIV_REGISTER_INTERFACE_TYPE(ISmtpTransportSettings);

namespace {

// Storage key shared by WriteProperties and ReadProperties; passwords already stored are found
// only under this name.
const QString cPasswordName = QStringLiteral("Password");

// Prefers the provider registered in the global container and falls back to a new TCryptProvider.
Ref<ICryptProvider> CryptProvider()
{
  Ref<ICryptProvider> lProvider;
  if (TQivGlobalContainer::TryResolve(lProvider) && lProvider)
    return lProvider;
  return Make<TCryptProvider>();
}

} // namespace

// pValue must not be null; the callers check it. The login flag is left out because each Assign
// derives it in its own way.
void TSmtpTransportSettings::AssignSmtpFields(ISmtpTransportSettings* pValue)
{
  SetServerAddress(pValue->ServerAddress());
  SetUsername(pValue->Username());
  SetPassword(pValue->Password());
  SetServerPort(pValue->ServerPort());
  SetUseSSL(pValue->UseSSL());
  SetCAFile(pValue->CAFile());
}

void TSmtpTransportSettings::Assign(ISmtpTransportSettings* pValue)
{
  if (!pValue)
    return;
  AssignSmtpFields(pValue);
  // For a CDO source the authentication type decides, not its flag: cdoBasic and cdoNTLM give
  // true, cdoAnonymous gives false.
  if (const Ref<ICdoTransportSettings> lCdo = Supports<ICdoTransportSettings>(pValue))
    SetIsAuthenticationRequired(lCdo->AuthenticationType() != cdoAnonymous);
  else
    SetIsAuthenticationRequired(pValue->IsAuthenticationRequired());
}

bool TSmtpTransportSettings::IsValid()
{
  // Cleared on each call so that an old error does not outlive a correction. The first failing
  // check sets the text; ports 0 and 65535 pass, 65536 does not.
  fErrorMessage.clear();
  const QString lAddress = ServerAddress();
  if (lAddress.isEmpty())
    fErrorMessage = ResStr("No SMTP mail server address has been set.");
  // The names as written, with their letter case: no letter outside ASCII passes.
  else if (!IsValidHostName(lAddress, true, Qt::CaseSensitive))
    fErrorMessage = Format(ResStr("\"%s\" is not a valid server address."), {lAddress});
  else if (ServerPort() < 0 || ServerPort() > 65535)
    fErrorMessage = Format(ResStr("%d is not a valid port."), {QString::number(ServerPort())});
  return fErrorMessage.isEmpty();
}

bool TSmtpTransportSettings::IsPropertyStored(const QMetaProperty& pProperty) const
{
  if (QByteArrayView(pProperty.name()) == "CAFile")
    return !CAFile().isEmpty();
  return TQIVSerializableObject::IsPropertyStored(pProperty);
}

QString TSmtpTransportSettings::ProtectPassword(const QString& pPassword)
{
  // An empty password is stored as empty text, which UnprotectPassword returns as empty.
  if (pPassword.isEmpty())
    return QString();
  QString lResult;
  CryptProvider()->Encrypt(pPassword, SettingsPassPhrase(), lResult);
  return lResult;
}

QString TSmtpTransportSettings::UnprotectPassword(const QString& pStoredText)
{
  if (pStoredText.isEmpty())
    return QString();
  // The prefix tells the two stored forms apart: text without it is decrypted with the legacy key,
  // so older entries stay readable.
  if (!pStoredText.startsWith(TCryptProvider::Prefix()))
    return DecryptString(pStoredText, cLegacyPasswordKey);
  QString lResult;
  CryptProvider()->Decrypt(pStoredText, SettingsPassPhrase(), lResult);
  return lResult;
}

void TSmtpTransportSettings::WriteProperties(IOptionsReaderWriter* pWriter, const QString& pPrefix)
{
  TSectionScope lSection(pWriter, pPrefix, coIfNotExists);
  if (!lSection.Entered())
    return;
  // The prefix is empty because lSection has already entered the section.
  TQIVSerializableObject::WriteProperties(pWriter, QString());
  pWriter->WriteString(cPasswordName, ProtectPassword(Password()));
}

bool TSmtpTransportSettings::ReadProperties(IOptionsReaderWriter* pReader, const QString& pPrefix)
{
  TSectionScope lSection(pReader, pPrefix, coNever);
  if (!lSection.Entered())
    return false;
  bool lFound = TQIVSerializableObject::ReadProperties(pReader, QString());
  QString lStored;
  // With no stored entry the current password stays and the base class's result is returned.
  if (!pReader->ReadString(cPasswordName, lStored))
    return lFound;
  // A password that cannot be decrypted must not stop the other settings from loading. It is
  // cleared, and the method still returns true because the entry was found.
  try {
    SetPassword(UnprotectPassword(lStored));
  } catch (const Exception&) {
    // The stored text never goes into the log, only the fact.
    SetPassword(QString());
    TMessageManager::Write(QStringLiteral("The stored SMTP password could not be decrypted; it has been cleared."),
                           mlWarning);
  }
  return true;
}
