/*
 * Connects the validators' one-element hook to the address checks of TPath, TMail, TURL and
 * IsValidHostName. The IPv4 validator can also strip its value before validation.
 */
#include "reports/text/Qiv.Validators.Net.h"

#include "core/files/Qiv.PathUtils.h"
#include "enumerators/Qiv.Net.URL.h"
#include "enumerators/Qiv.Network.Windows.h"
#include "reports/text/Qiv.Mail.h"

namespace {

bool IsUrlOfScheme(const QString& pElement, QLatin1StringView pScheme)
{
  return pElement.startsWith(pScheme, Qt::CaseSensitive) && TURL::IsURL(pElement);
}

} // namespace

// ---- TIPV4Validator -------------------------------------------------------------------------

void TIPV4Validator::Sanitize()
{
  const QString& lSeparator = fOptions.MultipleValuesSeparator;
  const bool lKeepSeparator = fOptions.MultipleValues && lSeparator.size() == 1;
  QString lResult;
  lResult.reserve(fValue.size());
  for (const QChar lChar : std::as_const(fValue))
    if ((lChar >= u'0' && lChar <= u'9') || lChar == u'.' || (lKeepSeparator && lChar == lSeparator[0]))
      lResult.append(lChar);
  fValue = lResult;
}

bool TIPV4Validator::ValidateSingleElement(const QString& pElement)
{
  return TPath::IsValidIPv4(pElement);
}

// ---- the other address validators -----------------------------------------------------------

bool TIPV6Validator::ValidateSingleElement(const QString& pElement)
{
  return TPath::IsValidIPv6(pElement);
}

bool TMailValidator::ValidateSingleElement(const QString& pElement)
{
  // Lists are refused here because the base class has already cut the value into elements.
  return TMail::IsValidAddress(pElement, true, false);
}

bool TServerNameValidator::ValidateSingleElement(const QString& pElement)
{
  return IsValidHostName(pElement, false);
}

bool TServerNameOrIpAddressValidator::ValidateSingleElement(const QString& pElement)
{
  return IsValidHostName(pElement, true);
}

bool TUrlValidator::ValidateSingleElement(const QString& pElement)
{
  return TURL::IsURL(pElement);
}

bool TftpAddressValidator::ValidateSingleElement(const QString& pElement)
{
  return IsUrlOfScheme(pElement, QLatin1StringView("ftp:"));
}

bool ThttpAddressValidator::ValidateSingleElement(const QString& pElement)
{
  return IsUrlOfScheme(pElement, QLatin1StringView("http:"));
}

bool ThttpsAddressValidator::ValidateSingleElement(const QString& pElement)
{
  return IsUrlOfScheme(pElement, QLatin1StringView("https:"));
}
