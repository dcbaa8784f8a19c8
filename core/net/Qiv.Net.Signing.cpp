/*
 * Builds the exact text that a storage service rebuilds from the request it receives, and proves
 * knowledge of the account's key with an HMAC-SHA256 over it. Both Sign methods take the same
 * path: check the arguments, write the date header, assemble the string to sign, then store the
 * signature in Authorization. Headers that the signature covers must be in place before the string
 * is assembled, and changing one afterwards invalidates it. The S3 side signs a hash of the
 * canonical request with a derived key, while the SharedKey side signs its text directly with the
 * decoded account key.
 */
#include "core/net/Qiv.Net.Signing.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/crypto/Qiv.Crypto.Digests.h"

#include <QLocale>
#include <algorithm>

using QivCrypto::Hex;
using QivCrypto::HmacSha256;
using QivCrypto::Sha256;

QByteArray TSignRequest::Header(const QByteArray& pName) const
{
  // The first match wins when a name occurs several times. An empty result may also be a header
  // with an empty value; HasHeader tells the two apart.
  for (const auto& [lName, lValue] : Headers)
    if (lName.compare(pName, Qt::CaseInsensitive) == 0)
      return lValue;
  return {};
}

bool TSignRequest::HasHeader(const QByteArray& pName) const
{
  return std::any_of(Headers.begin(), Headers.end(),
                     [&](const auto& lHeader) { return lHeader.first.compare(pName, Qt::CaseInsensitive) == 0; });
}

void TSignRequest::SetHeader(const QByteArray& pName, const QByteArray& pValue)
{
  // Removing before appending lets a request be signed again: the old date and signature are
  // replaced, not doubled. The header moves to the end of the list, which does not matter to the
  // signers because they sort by name.
  Headers.removeIf([&](const auto& lHeader) { return lHeader.first.compare(pName, Qt::CaseInsensitive) == 0; });
  Headers.append({pName, pValue});
}

namespace {

// A header value as signatures see it: blanks at both ends removed, inner runs of white
// space made one blank.
QByteArray TrimmedValue(const QByteArray& pValue)
{
  return pValue.simplified();
}

QByteArray DateStamp(const QDateTime& pTime)
{
  // Has to name the same UTC day as AmzDate, since both enter the string to sign: 00:30 on 1 March
  // 2023 at UTC+2 gives 20230228.
  return pTime.toUTC().toString(QStringLiteral("yyyyMMdd")).toLatin1();
}

// Headers a proxy or the transport may change on the way: never signed.
bool IsUnsignedHeader(const QByteArray& pLowerName)
{
  // The comparison is exact, so the caller passes the name already trimmed and lower-cased.
  // Leaving out "authorization" also keeps an earlier signature out of a new one.
  return pLowerName == "authorization" || pLowerName == "user-agent" || pLowerName == "expect" ||
         pLowerName == "x-amzn-trace-id";
}

} // namespace

// --- TS3SigV4Signer ---------------------------------------------------------------------

QByteArray TS3SigV4Signer::UriEncode(const QString& pText, bool pKeepSlash)
{
  static constexpr char cDigits[] = "0123456789ABCDEF";
  const QByteArray lBytes = pText.toUtf8();
  QByteArray lResult;
  lResult.reserve(lBytes.size() * 3);
  for (const char lChar : lBytes) {
    // Unsigned, because a byte from 0x80 up could be negative as a plain char and would then index
    // outside cDigits.
    const auto c = static_cast<unsigned char>(lChar);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~' || (c == '/' && pKeepSlash))
      lResult += char(c);
    else {
      // The high half of the byte comes first: a blank (0x20) becomes "%20", and "é", two bytes in
      // UTF-8, becomes "%C3%A9".
      lResult += '%';
      lResult += cDigits[c >> 4];
      lResult += cDigits[c & 0xF];
    }
  }
  return lResult;
}

QByteArray TS3SigV4Signer::PayloadHash(const QByteArray& pBody)
{
  return Hex(Sha256(pBody));
}

QByteArray TS3SigV4Signer::AmzDate(const QDateTime& pTime)
{
  return pTime.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
}

QByteArray TS3SigV4Signer::CanonicalUri(const QString& pPath)
{
  if (pPath.isEmpty())
    return "/";
  // The path must arrive decoded: "/a b" gives "/a%20b", but an already encoded "/a%20b" would
  // give "/a%2520b".
  return UriEncode(pPath, true);
}

QByteArray TS3SigV4Signer::CanonicalQuery(const QList<std::pair<QString, QString>>& pQuery)
{
  QList<std::pair<QByteArray, QByteArray>> lEncoded;
  lEncoded.reserve(pQuery.size());
  for (const auto& [lName, lValue] : pQuery)
    lEncoded.append({UriEncode(lName, false), UriEncode(lValue, false)});
  // Sorted after encoding, because the order can differ from that of the decoded text: "a/b"
  // follows "a-b", yet "a%2Fb" precedes it.
  std::sort(lEncoded.begin(), lEncoded.end());
  QByteArray lResult;
  for (const auto& [lName, lValue] : lEncoded) {
    if (!lResult.isEmpty())
      lResult += '&';
    // The "=" is written for an empty value too, so a bare "acl" becomes "acl=".
    lResult += lName + '=' + lValue;
  }
  return lResult;
}

QByteArray TS3SigV4Signer::CanonicalRequest(const TSignRequest& pRequest, QByteArray& pSignedHeaders)
{
  // Lower-cased names, sorted; several headers of one name give one line, their values
  // joined with ",".
  QList<std::pair<QByteArray, QByteArray>> lHeaders;
  for (const auto& [lName, lValue] : pRequest.Headers) {
    const QByteArray lLower = lName.trimmed().toLower();
    if (IsUnsignedHeader(lLower))
      continue;
    lHeaders.append({lLower, TrimmedValue(lValue)});
  }
  // Stable, so that values of one name are joined in the order in which the request holds them.
  std::stable_sort(lHeaders.begin(), lHeaders.end(),
                   [](const auto& pLeft, const auto& pRight) { return pLeft.first < pRight.first; });
  QByteArray lCanonicalHeaders;
  pSignedHeaders.clear();
  for (qsizetype i = 0; i < lHeaders.size(); ++i) {
    if (i > 0 && lHeaders[i].first == lHeaders[i - 1].first) {
      // Takes back the line end to extend the previous line: "x-a:1" followed by a second x-a of 2
      // becomes "x-a:1,2". The name is already in pSignedHeaders and is not added twice.
      lCanonicalHeaders.chop(1);
      lCanonicalHeaders += ',' + lHeaders[i].second + '\n';
      continue;
    }
    lCanonicalHeaders += lHeaders[i].first + ':' + lHeaders[i].second + '\n';
    if (!pSignedHeaders.isEmpty())
      pSignedHeaders += ';';
    pSignedHeaders += lHeaders[i].first;
  }
  // Every header line brings its own line end, so the extra one after them makes the empty line
  // that closes the block. The last line is read back from the header, which is why it must be set
  // beforehand.
  return pRequest.Method.toUpper() + '\n' + CanonicalUri(pRequest.Path) + '\n' + CanonicalQuery(pRequest.Query) + '\n' +
         lCanonicalHeaders + '\n' + pSignedHeaders + '\n' + pRequest.Header("x-amz-content-sha256");
}

QByteArray TS3SigV4Signer::StringToSign(const QByteArray& pCanonicalRequest, const QDateTime& pTime,
                                        const QString& pRegion, const QString& pService)
{
  // Four lines: algorithm, time, scope and request hash. A scope looks like
  // "20230228/eu-west-1/s3/aws4_request".
  return QByteArray(cAlgorithm) + '\n' + AmzDate(pTime) + '\n' + DateStamp(pTime) + '/' + pRegion.toUtf8() + '/' +
         pService.toUtf8() + '/' + cTerminator + '\n' + Hex(Sha256(pCanonicalRequest));
}

QByteArray TS3SigV4Signer::SigningKey(const QString& pSecretAccessKey, const QDateTime& pTime, const QString& pRegion,
                                      const QString& pService)
{
  // Each step's raw digest, not its hexadecimal form, is the key of the next. The result therefore
  // fits just one UTC day, region and service.
  const QByteArray lDateKey = HmacSha256("AWS4" + pSecretAccessKey.toUtf8(), DateStamp(pTime));
  const QByteArray lRegionKey = HmacSha256(lDateKey, pRegion.toUtf8());
  const QByteArray lServiceKey = HmacSha256(lRegionKey, pService.toUtf8());
  return HmacSha256(lServiceKey, cTerminator);
}

void TS3SigV4Signer::Sign(TSignRequest& pRequest, const TAwsCredentials& pCredentials, const QString& pRegion,
                          const QDateTime& pTime, const QByteArray& pPayloadHash, const QString& pService)
{
  // Both checks run before the first header is set, so a refused request is left unchanged.
  if (pCredentials.AccessKeyId.isEmpty() || pCredentials.SecretAccessKey.isEmpty())
    throw EArgumentException(ResStr("A request cannot be signed without an access key."));
  if (pRegion.isEmpty() || pService.isEmpty())
    throw EArgumentException(ResStr("A request cannot be signed without its region."));
  if (!pRequest.HasHeader("host"))
    pRequest.SetHeader("host", pRequest.Host.toUtf8());
  pRequest.SetHeader("x-amz-date", AmzDate(pTime));
  pRequest.SetHeader("x-amz-content-sha256", pPayloadHash);
  QByteArray lSignedHeaders;
  const QByteArray lCanonicalRequest = CanonicalRequest(pRequest, lSignedHeaders);
  const QByteArray lStringToSign = StringToSign(lCanonicalRequest, pTime, pRegion, pService);
  const QByteArray lSignature =
      Hex(HmacSha256(SigningKey(pCredentials.SecretAccessKey, pTime, pRegion, pService), lStringToSign));
  // Must equal the scope inside StringToSign, as the service takes from it the values for deriving
  // the same key.
  const QByteArray lScope = DateStamp(pTime) + '/' + pRegion.toUtf8() + '/' + pService.toUtf8() + '/' + cTerminator;
  pRequest.SetHeader("Authorization", QByteArray(cAlgorithm) + " Credential=" + pCredentials.AccessKeyId.toUtf8() +
                                          '/' + lScope + ", SignedHeaders=" + lSignedHeaders +
                                          ", Signature=" + lSignature);
}

// --- TAzureSharedKeySigner --------------------------------------------------------------

QByteArray TAzureSharedKeySigner::HttpDate(const QDateTime& pTime)
{
  return QLocale::c().toString(pTime.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")).toLatin1();
}

QByteArray TAzureSharedKeySigner::StringToSign(const TSignRequest& pRequest, const QString& pAccount)
{
  QByteArray lResult = pRequest.Method.toUpper() + '\n';
  // The order here is the order in the signed text. A missing header still gives an empty line,
  // because a value is recognised by its position alone.
  static const char* const cStandardHeaders[] = {
      "Content-Encoding",  "Content-Language", "Content-Length", "Content-MD5",         "Content-Type", "Date",
      "If-Modified-Since", "If-Match",         "If-None-Match",  "If-Unmodified-Since", "Range"};
  for (const char* lName : cStandardHeaders) {
    QByteArray lValue = TrimmedValue(pRequest.Header(lName));
    if (qstrcmp(lName, "Content-Length") == 0 && lValue == "0")
      lValue.clear();
    lResult += lValue + '\n';
  }
  // The x-ms- headers: lower-cased names in order, one "name:value" a line.
  QList<std::pair<QByteArray, QByteArray>> lMsHeaders;
  for (const auto& [lName, lValue] : pRequest.Headers) {
    const QByteArray lLower = lName.trimmed().toLower();
    if (lLower.startsWith("x-ms-"))
      lMsHeaders.append({lLower, TrimmedValue(lValue)});
  }
  std::stable_sort(lMsHeaders.begin(), lMsHeaders.end(),
                   [](const auto& pLeft, const auto& pRight) { return pLeft.first < pRight.first; });
  for (const auto& [lName, lValue] : lMsHeaders)
    lResult += lName + ':' + lValue + '\n';
  // The resource: "/account" and the path as sent, then each query name lower-cased, in
  // order, with its decoded values sorted and joined with ",".
  lResult += '/' + pAccount.toUtf8() + TS3SigV4Signer::CanonicalUri(pRequest.Path);
  QList<std::pair<QByteArray, QList<QByteArray>>> lQuery;
  for (const auto& [lName, lValue] : pRequest.Query) {
    const QByteArray lLower = lName.toLower().toUtf8();
    auto lFound = std::find_if(lQuery.begin(), lQuery.end(), [&](const auto& lItem) { return lItem.first == lLower; });
    if (lFound == lQuery.end())
      lQuery.append({lLower, {lValue.toUtf8()}});
    else
      lFound->second.append(lValue.toUtf8());
  }
  // Names are unique after the grouping above, so this sort needs no stability.
  std::sort(lQuery.begin(), lQuery.end(),
            [](const auto& pLeft, const auto& pRight) { return pLeft.first < pRight.first; });
  // Each line starts with its line end, so the text finishes without one. The query Include=b,
  // comp=list, include=a yields "comp:list" and then "include:a,b".
  for (auto& [lName, lValues] : lQuery) {
    std::sort(lValues.begin(), lValues.end());
    lResult += '\n' + lName + ':' + lValues.join(',');
  }
  return lResult;
}

void TAzureSharedKeySigner::Sign(TSignRequest& pRequest, const QString& pAccount, const QString& pKey,
                                 const QDateTime& pTime)
{
  if (pAccount.isEmpty())
    throw EArgumentException(ResStr("A request cannot be signed without a storage account name."));
  // Strict decoding: by default Qt skips invalid characters, and a mistyped key would then sign
  // with wrong bytes instead of raising here. An empty key decodes without error, hence the
  // separate test for emptiness.
  const auto lKey = QByteArray::fromBase64Encoding(pKey.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!lKey || lKey.decoded.isEmpty())
    throw EArgumentException(ResStr("The storage account key is not valid Base64."));
  // Both x-ms- headers are set before StringToSign runs, because it collects them from the
  // request.
  pRequest.SetHeader("x-ms-date", HttpDate(pTime));
  if (!pRequest.HasHeader("x-ms-version"))
    pRequest.SetHeader("x-ms-version", cServiceVersion);
  // Unlike the S3 signature, this one is sent as Base64 of the raw digest.
  const QByteArray lSignature = HmacSha256(*lKey, StringToSign(pRequest, pAccount)).toBase64();
  pRequest.SetHeader("Authorization", "SharedKey " + pAccount.toUtf8() + ':' + lSignature);
}
