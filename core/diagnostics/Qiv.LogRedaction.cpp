#include "core/diagnostics/Qiv.LogRedaction.h"

#include <QRegularExpression>

namespace {

QString Unquoted(const QString& pText)
{
  if (pText.size() >= 2 && pText.startsWith(QLatin1Char('"')) && pText.endsWith(QLatin1Char('"')))
    return pText.mid(1, pText.size() - 2);
  return pText;
}

// What one argument says about secrets: a secret switch whose value is the next argument,
// or a secret switch with its value attached after "=" or ":" (from ValueStart on).
struct TSwitchForm
{
  bool ValueFollows = false;
  qsizetype ValueStart = -1;
};

TSwitchForm SecretSwitchForm(const QString& pArgument)
{
  const QString lArgument = Unquoted(pArgument);
  qsizetype lNameStart = 0;
  while (lNameStart < 2 && lNameStart < lArgument.size() &&
         (lArgument[lNameStart] == QLatin1Char('-') || lArgument[lNameStart] == QLatin1Char('/')))
    ++lNameStart;
  if (lNameStart == 0)
    return {};
  qsizetype lNameEnd = lNameStart;
  while (lNameEnd < lArgument.size() && lArgument[lNameEnd] != QLatin1Char('=') &&
         lArgument[lNameEnd] != QLatin1Char(':'))
    ++lNameEnd;
  if (!TLogRedaction::IsSecretSwitch(lArgument.mid(lNameStart, lNameEnd - lNameStart)))
    return {};
  if (lNameEnd == lArgument.size())
    return {true, -1};
  // Positions in the argument as given (a leading quote shifts them by one).
  const qsizetype lShift = lArgument.size() == pArgument.size() ? 0 : 1;
  return {false, lNameEnd + 1 + lShift};
}

// "scheme://user:password@host..." anywhere in a text; the user name stops at the
// delimiters of an address, the password runs to the last "@" of the word (a password may
// hold "/" or "@"); blanks and quotes end both.
const QRegularExpression& AddressCredentials()
{
  thread_local const QRegularExpression sPattern(
      QStringLiteral(R"(([A-Za-z][A-Za-z0-9+.\-]*://[^/?#\s"'<>:@]*):([^\s"'<>]+)@)"));
  return sPattern;
}

QString RedactAddressesIn(const QString& pText)
{
  if (!pText.contains(QStringLiteral("://")))
    return pText;
  QString lResult;
  qsizetype lCopied = 0;
  QRegularExpressionMatchIterator lMatches = AddressCredentials().globalMatch(pText);
  while (lMatches.hasNext()) {
    const QRegularExpressionMatch lMatch = lMatches.next();
    lResult += QStringView(pText).mid(lCopied, lMatch.capturedStart(2) - lCopied);
    lResult += TLogRedaction::Mask();
    lCopied = lMatch.capturedEnd(2);
  }
  if (lCopied == 0)
    return pText;
  lResult += QStringView(pText).mid(lCopied);
  return lResult;
}

// One whole argument: "scheme://user:password@host/..." or the scp-like
// "user:password@host:/path". The password runs from the ":" after the user name to the
// last "@" (blanks included: the argument is one word). "host:/path" has no password.
QString RedactCredentialsOfArgument(const QString& pArgument)
{
  const qsizetype lUserStart = TLogRedaction::SchemeLength(pArgument);
  if (lUserStart == 0 && (pArgument.startsWith(QLatin1Char('-')) || pArgument.startsWith(QLatin1Char('/'))))
    return pArgument;
  qsizetype lColon = lUserStart;
  while (lColon < pArgument.size() && pArgument[lColon] != QLatin1Char(':') && pArgument[lColon] != QLatin1Char('/') &&
         pArgument[lColon] != QLatin1Char('@') && pArgument[lColon] != QLatin1Char('\\'))
    ++lColon;
  if (lColon == lUserStart || lColon + 1 >= pArgument.size() || pArgument[lColon] != QLatin1Char(':'))
    return pArgument;
  const QChar lFirst = pArgument[lColon + 1];
  if (lFirst == QLatin1Char('/') || lFirst == QLatin1Char('\\'))
    return pArgument;
  const qsizetype lAt = pArgument.lastIndexOf(QLatin1Char('@'));
  if (lAt <= lColon + 1)
    return pArgument;
  return pArgument.left(lColon + 1) + TLogRedaction::Mask() + pArgument.mid(lAt);
}

// What the rules above miss in a text that does not parse as an address ("//bob:pw@host",
// a scheme with a blank or a stray character): after the first "//", the part from the
// first ":" to the last "@" is masked. "//host/share" and "ssh://bob@host" have none.
QString RedactCredentialsAfterSlashes(const QString& pAddress)
{
  const qsizetype lSlashes = pAddress.indexOf(QStringLiteral("//"));
  if (lSlashes < 0)
    return pAddress;
  const qsizetype lUserStart = lSlashes + 2;
  const qsizetype lAt = pAddress.lastIndexOf(QLatin1Char('@'));
  if (lAt <= lUserStart)
    return pAddress;
  const qsizetype lColon = pAddress.indexOf(QLatin1Char(':'), lUserStart);
  if (lColon < 0 || lColon + 1 >= lAt)
    return pAddress;
  return pAddress.left(lColon + 1) + TLogRedaction::Mask() + pAddress.mid(lAt);
}

QString QuotedForCommandLine(const QString& pArgument)
{
  if (!pArgument.isEmpty() && !pArgument.contains(QLatin1Char(' ')) && !pArgument.contains(QLatin1Char('"')))
    return pArgument;
  QString lEscaped = pArgument;
  lEscaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
  return QLatin1Char('"') + lEscaped + QLatin1Char('"');
}

} // namespace

bool TLogRedaction::IsSecretSwitch(const QString& pName)
{
  return pName.compare(QStringLiteral("PASSWORD"), Qt::CaseInsensitive) == 0 ||
         pName.compare(QStringLiteral("ENCRYPTEDPASSWORD"), Qt::CaseInsensitive) == 0;
}

// Read by hand rather than by a regular expression: every start redacts its command line,
// and a pattern would load and compile the expression engine for each of them.
qsizetype TLogRedaction::SchemeLength(QStringView pAddress)
{
  const auto lIsLetter = [](char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); };
  if (pAddress.isEmpty() || !lIsLetter(pAddress[0].unicode()))
    return 0;
  qsizetype lEnd = 1;
  while (lEnd < pAddress.size()) {
    const char16_t c = pAddress[lEnd].unicode();
    if (!lIsLetter(c) && !(c >= u'0' && c <= u'9') && c != u'+' && c != u'.' && c != u'-')
      break;
    ++lEnd;
  }
  return pAddress.mid(lEnd).startsWith(u"://") ? lEnd + 3 : 0;
}

QStringList TLogRedaction::RedactArguments(const QStringList& pArguments)
{
  QStringList lResult;
  lResult.reserve(pArguments.size());
  bool lValueIsSecret = false;
  for (const QString& lArgument : pArguments) {
    if (lValueIsSecret) {
      lResult.append(Mask());
      lValueIsSecret = false;
      continue;
    }
    const TSwitchForm lForm = SecretSwitchForm(lArgument);
    if (lForm.ValueFollows) {
      lResult.append(lArgument);
      lValueIsSecret = true;
    } else if (lForm.ValueStart >= 0) {
      const bool lQuoted = lArgument.endsWith(QLatin1Char('"')) && lArgument.startsWith(QLatin1Char('"'));
      lResult.append(lArgument.left(lForm.ValueStart) + Mask() + (lQuoted ? QStringLiteral("\"") : QString()));
    } else {
      lResult.append(RedactAddress(lArgument));
    }
  }
  return lResult;
}

QString TLogRedaction::RedactedCommandLine(const QStringList& pArguments)
{
  QStringList lQuoted;
  for (const QString& lArgument : RedactArguments(pArguments))
    lQuoted.append(QuotedForCommandLine(lArgument));
  return lQuoted.join(QLatin1Char(' '));
}

QString TLogRedaction::Redact(const QString& pText)
{
  return RedactAddressesIn(pText);
}

QString TLogRedaction::RedactAddress(const QString& pAddress)
{
  const QString lResult = RedactAddressesIn(RedactCredentialsOfArgument(pAddress));
  return lResult != pAddress ? lResult : RedactCredentialsAfterSlashes(pAddress);
}

QString TLogRedaction::RedactHttpTrace(const QString& pText)
{
  static const QRegularExpression sHeaders(
      QStringLiteral(R"(^([ \t]*(?:Authorization|Proxy-Authorization|Cookie|Set-Cookie|x-amz-security-token|)"
                     R"(x-ms-[A-Za-z0-9-]*(?:key|token|authorization|signature)[A-Za-z0-9-]*)[ \t]*:)[^\r\n]*)"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
  static const QRegularExpression sQuery(
      QStringLiteral(R"(([?&;](?:X-Amz-Signature|X-Amz-Credential|X-Amz-Security-Token|sig|signature|)"
                     R"(AWSAccessKeyId|access_token|token|code)=)[^&\s#"']*)"),
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression sUserInfo(QStringLiteral(R"(([A-Za-z][A-Za-z0-9+.-]*://)[^/?#@\s]+@)"));
  QString lText = pText;
  lText.replace(sHeaders, QStringLiteral("\\1 ") + Mask());
  lText.replace(sQuery, QStringLiteral("\\1") + Mask());
  lText.replace(sUserInfo, QStringLiteral("\\1") + Mask() + QLatin1Char('@'));
  return lText;
}
