/*
 * Copies and checks CDO transport settings and gives TCdoMessage its settings object. Both Assign
 * overloads end in the SMTP field copy of the base class, and the CDO form then derives the login
 * flag from the authentication type. TCdoMessage keeps its settings non-null from construction on,
 * which its other methods rely on. Its Send checks the recipients and then raises in either case.
 */
#include "reports/text/Qiv.Mail.Cdo.h"

#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"

#include <array>

QIV_REGISTER_CLASS(TCdoTransportSettings, "Qiv.Mail.Cdo");
QIV_REGISTER_CLASS(TCdoMessage, "Qiv.Mail.Cdo");
QIV_REGISTER_INTERFACE_TYPE(ICdoTransportSettings);

QString TCdoCharsetHelper::ToMimeName(TCdoCharset pValue)
{
  // Indexed by the enum's numeric value, so the order must match TCdoCharset: ccUTF_8 is 19 and
  // cNames[19] is "utf-8".
  static constexpr std::array<const char*, 21> cNames{
      "big5",       "euc-jp",     "euc-kr",     "gb2312",     "iso-2022-jp", "iso-2022-kr", "iso-8859-1",
      "iso-8859-2", "iso-8859-3", "iso-8859-4", "iso-8859-5", "iso-8859-6",  "iso-8859-7",  "iso-8859-8",
      "iso-8859-9", "koi8-r",     "shift-jis",  "us-ascii",   "utf-7",       "utf-8",       "iso-8859-15"};
  const auto lIndex = static_cast<size_t>(pValue);
  if (lIndex >= cNames.size())
    throw EUnknownEnumException::CreateForValue(pValue);
  return QString::fromLatin1(cNames[lIndex]);
}

// ---- TCdoTransportSettings ----------------------------------------------------------------

void TCdoTransportSettings::SetSenderPort(int pValue)
{
  if (pValue == fSenderPort)
    return;
  // 0 and 65535 pass, 65536 raises; the old port is kept on a raise.
  if (pValue < 0 || pValue > 65535)
    throw EInvalidArgumentValue(ResStr("Invalid sender port: ") + QString::number(pValue));
  fSenderPort = pValue;
}

void TCdoTransportSettings::Assign(ICdoTransportSettings* pValue)
{
  if (!pValue)
    return;
  AssignSmtpFields(pValue);
  SetSenderPort(pValue->GetSenderPort());
  SetAuthenticationType(pValue->AuthenticationType());
  SetIsAuthenticationRequired(pValue->AuthenticationType() != cdoAnonymous);
  SetConnectionTimeout(pValue->ConnectionTimeout());
}

void TCdoTransportSettings::Assign(ISmtpTransportSettings* pValue)
{
  // Decided by what the object supports at run time, not by the pointer's declared type. lCdo
  // selects the other overload, so this does not recurse.
  if (const Ref<ICdoTransportSettings> lCdo = Supports<ICdoTransportSettings>(pValue)) {
    Assign(lCdo.get());
    return;
  }
  TSmtpTransportSettings::Assign(pValue);
}

bool TCdoTransportSettings::IsValid()
{
  // The result is ignored because the call resets and fills the error message, which the last line
  // tests.
  TSmtpTransportSettings::IsValid();
  if (AuthenticationType() != cdoAnonymous && (Username().isEmpty() || Password().isEmpty()))
    SetErrorMessage(ResStr("Username and/or password not valid."));
  return ErrorMessage().isEmpty();
}

// ---- TCdoMessage ------------------------------------------------------------------------------

TCdoMessage::TCdoMessage()
    : fTransportSettings(Make<TCdoTransportSettings>())
{
}

TCdoMessage::TCdoMessage(ICdoTransportSettings* pTransportSettings)
    : fTransportSettings(pTransportSettings)
{
  // SetTransportSettings dereferences the pointer unchecked, so it must never stay null.
  if (!fTransportSettings)
    fTransportSettings = Make<TCdoTransportSettings>();
}

TCdoMessage::TCdoMessage(ISmtpTransportSettings* pTransportSettings)
    : fTransportSettings(Make<TCdoTransportSettings>())
{
  fTransportSettings->Assign(pTransportSettings);
}

void TCdoMessage::SetTransportSettings(ISmtpTransportSettings* pValue)
{
  fTransportSettings->Assign(pValue);
}

void TCdoMessage::Send()
{
  if (!IsValidAddress(MailTo(), true, true))
    throw EMailException(::Format(ResStr("No valid email address was specified for \"%s\"."), {ResStr("Mail To")}));
  throw EMailException(ResStr("Sending e-mail through CDO is not available on this system."));
}
