/*
 * Error statuses pass through two stages: the body is searched for a code and message that extend
 * the caller's text, then the exception is picked, first by the body's code and only then by the
 * status. The address functions are separate from that and mostly forward; the loopback test does
 * its own parsing and judges the text alone, without resolving a name.
 */
#include "core/net/Qiv.Net.HTTP.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/paths/Qiv.Shell.PathUtils.h"
#include "platform/Platform.Network.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// What the list service answers when a query passes the list view threshold.
const QString& ThresholdErrorCode()
{
  static const QString sCode = QStringLiteral("-2147024860");
  return sCode;
}

uint32_t ErrorCodeOfStatus(int pStatusCode)
{
  switch (pStatusCode) {
  case 401: return 1244; // not authenticated
  case 403: return 5;    // access denied
  case 404:
  case 500: return 2; // file not found
  case 429:
  case 503: return 170; // the requested resource is in use
  default: return 1;
  }
}

} // namespace

void RaiseHTTPStatusError(int pStatusCode, const QString& pMessage, const QString* pBody)
{
  if (pStatusCode <= 399)
    return;
  QString lText = pMessage;
  QString lCode;
  if (pBody) {
    // The lazy capture stops at the first comma or the closing tag, so "<m:code>-2147024860,
    // Abc</m:code>" gives "-2147024860", which the exact comparison below needs.
    static const QRegularExpression sCode(QStringLiteral("<m:code>(.*?)(,|<\\/m:code>)"));
    // The ".*" before ">" lets the opening tag carry attributes. A dot does not match a line feed,
    // so a message broken over lines is not added.
    static const QRegularExpression sMessage(QStringLiteral("<m:message.*>(.*?)<\\/m:message>"));
    if (const QRegularExpressionMatch lMatch = sCode.match(*pBody); lMatch.hasMatch()) {
      lCode = lMatch.captured(1);
      lText += QStringLiteral(" - ") + lCode;
    }
    if (const QRegularExpressionMatch lMatch = sMessage.match(*pBody); lMatch.hasMatch())
      lText += QStringLiteral(": ") + lMatch.captured(1);
  }
  // Tested before the status is mapped: a 500 with this code raises EThresholdError, not the
  // EOSError with code 2.
  if (lCode == ThresholdErrorCode())
    throw EThresholdError(lText, 68);
  const uint32_t lErrorCode = ErrorCodeOfStatus(pStatusCode);
  if (lErrorCode == 170)
    lText = ResStr("The request failed because the connection has been throttled by the server. Please try to perform "
                   "the operation again later. Please consider to deactivate unused statistics as well to decrease the "
                   "overall amount of data transferred.") +
            QStringLiteral(" (") + lText + QLatin1Char(')');
  throw EOSError(lText, lErrorCode);
}

QString ResolveHostToIPv4(const QString& pHostName)
{
  QString lAddress;
  return LookupHostIPv4(pHostName, lAddress) ? lAddress : QString();
}

bool IsIPv4Address(const QString& pText)
{
  return TPathUtils::IsValidIPv4(pText);
}

bool IsIPv6Address(const QString& pText)
{
  return TPathUtils::IsValidIPv6(pText);
}

bool IsIPAddress(const QString& pText)
{
  return TPathUtils::IsValidIP(pText);
}

bool IsLoopbackHost(const QString& pHost)
{
  if (pHost.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
    return true;
  if (pHost == QLatin1String("::1") || pHost == QLatin1String("[::1]"))
    return true;
  // 127.0.0.0/8, written as four decimal numbers.
  const QStringList lParts = pHost.split(QLatin1Char('.'));
  if (lParts.size() != 4 || lParts[0] != QLatin1String("127"))
    return false;
  for (const QString& lPart : lParts) {
    bool lOk = false;
    const int lValue = lPart.toInt(&lOk);
    // toInt also accepts a sign, so the digit test is what rejects "127.0.0.+1". The empty test
    // must stay ahead of front(), which needs at least one character.
    if (!lOk || lValue < 0 || lValue > 255 || lPart.isEmpty() || lPart.size() > 3 || !lPart.front().isDigit())
      return false;
  }
  return true;
}
