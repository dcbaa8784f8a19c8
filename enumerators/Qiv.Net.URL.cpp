/*
 * Takes addresses apart into the fields of TURL and puts them together again. Create tests the
 * text, checks the authority, splits it with SplitWithRetry, fills the object through Construct
 * and only then decodes the parts, so an escaped "@" or "/" cannot be mistaken for a separator.
 * AsUrl goes the other way and encodes while it joins. Comparing two texts, removing a login and
 * splitting off wildcards are built on these two. Failures are raised as EConvertError, which
 * TryParse turns into false; the regular expressions are kept per thread.
 */
#include "enumerators/Qiv.Net.URL.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/diagnostics/Qiv.LogRedaction.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.Utils.Debug.h"
#include "core/paths/Qiv.Shell.PathUtils.h"
#include "platform/Platform.FileNames.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <cstring>

namespace {

constexpr QChar cAt = QLatin1Char('@');
constexpr QChar cColon = QLatin1Char(':');

bool Has(TURLCompareOptions pOptions, TURLCompareOption pOption)
{
  return pOptions.Contains(pOption);
}

bool SameText(const QString& pLeft, const char* pRight)
{
  // Ignores case; the right side is read as Latin-1 and is an ASCII scheme name in the calls here.
  return pLeft.compare(QLatin1String(pRight), Qt::CaseInsensitive) == 0;
}

bool IsDelimiter(QChar pChar)
{
  return pChar == cSlash || pChar == cBackslash;
}

// --- Messages --------------------------------------------------------------------------

// An address as it may appear in a message: its credentials masked, also when it does
// not parse ("scheme://us@er:pw@host").
QString Quoted(const QString& pAddress)
{
  return QLatin1Char('"') + TLogRedaction::RedactAddress(pAddress) + QLatin1Char('"');
}

QString NoAddressMessage(const QString& pAddress)
{
  return QStringLiteral("Failure parsing URL ") + Quoted(pAddress) + QStringLiteral(": Input has to be a URL");
}

QString ReservedCharactersMessage(const QString& pAddress)
{
  return QStringLiteral("Failure parsing URL ") + Quoted(pAddress) +
         QStringLiteral(": Reserved characters in the username or password (\"@\", \":\") have to be encoded");
}

QString CrackFailedMessage(const QString& pWorkingText, const QString& pAddress)
{
  // Both texts are given because they can differ: by now the working text may have "%2B" for "+",
  // turned backslashes or an inserted "@".
  return QStringLiteral("Failure parsing URL ") + Quoted(pWorkingText) + QStringLiteral(" (Origin: + ") +
         Quoted(pAddress) + QLatin1Char(')');
}

// --- Percent-encoding ------------------------------------------------------------------

// pBytes with "%", every byte outside "!".."~", the bytes of pUnsafe and those of
// pAdditionalUnsafe written as "%XX" (upper-case hexadecimal).
QString PercentEncodeBytes(const QByteArray& pBytes, const char* pUnsafe, const QString& pAdditionalUnsafe)
{
  static const char cHex[] = "0123456789ABCDEF";
  // Compared byte by byte below. A character beyond ASCII adds nothing here, since its bytes are
  // encoded in any case.
  const QByteArray lAdditional = pAdditionalUnsafe.toUtf8();
  QString lResult;
  lResult.reserve(pBytes.size());
  for (const char lChar : pBytes) {
    const auto lByte = static_cast<unsigned char>(lChar);
    // "%" itself is encoded, so that decoding gives back the same text: "%41" becomes "%2541". A
    // zero byte is caught by the range test before strchr, which would find it as the end of
    // pUnsafe.
    const bool lEncode = lByte == '%' || lByte < 0x21 || lByte > 0x7E || std::strchr(pUnsafe, lChar) != nullptr ||
                         lAdditional.contains(lChar);
    if (lEncode) {
      lResult += QLatin1Char('%');
      // The high half of the byte comes first: 0xE4 gives index 14 and then 4, so "%E4".
      lResult += QLatin1Char(cHex[lByte >> 4]);
      lResult += QLatin1Char(cHex[lByte & 0xF]);
    } else {
      // Only bytes from "!" to "~" get here, so reading them as Latin-1 changes nothing.
      lResult += QLatin1Char(lChar);
    }
  }
  return lResult;
}

// pText as UTF-8, encoded as above.
QString PercentEncode(const QString& pText, const char* pUnsafe, const QString& pAdditionalUnsafe)
{
  return PercentEncodeBytes(pText.toUtf8(), pUnsafe, pAdditionalUnsafe);
}

// The characters a path segment holds only encoded.
const char cPathUnsafe[] = "\"#<>?\\^`{|}!()[]'$=,";

// pPath encoded segment by segment ("/" stays) from the bytes pBytesOf gives for each; the
// result starts with "/".
template <class TBytesOf>
QString EncodeSegments(const QString& pPath, const QString& pAdditionalUnsafe, TBytesOf pBytesOf)
{
  // Empty segments are kept, so doubled slashes survive: "a//b c" becomes "/a//b%20c". An empty
  // path comes out as "/". A "/" in pAdditionalUnsafe has no effect, because no segment contains
  // one.
  const QStringList lSegments = pPath.split(cSlash);
  QStringList lEncoded;
  lEncoded.reserve(lSegments.size());
  for (const QString& lSegment : lSegments)
    lEncoded.append(PercentEncodeBytes(pBytesOf(lSegment), cPathUnsafe, pAdditionalUnsafe));
  QString lResult = lEncoded.join(cSlash);
  if (!lResult.startsWith(cSlash))
    lResult.prepend(cSlash);
  return lResult;
}

int HexValue(QChar pChar);

// The bytes pText stands for: its escapes, and its plain text as UTF-8 or, for a file name
// (pFileName), as the file name's own bytes. Raises EConvertError for a malformed escape.
QByteArray PercentDecodeBytes(const QString& pText, bool pFileName)
{
  // Applied to whole runs of plain text and not to single characters, so a surrogate pair is
  // converted in one piece.
  const auto lPlain = [pFileName](QStringView pPart) { return pFileName ? EncodeFileName(pPart) : pPart.toUtf8(); };
  QByteArray lBytes;
  lBytes.reserve(pText.size());
  // Start of the plain run not yet copied. For "a%20b" the run "a" is copied at the "%", the byte
  // 0x20 follows, the start moves to 4, and "b" is copied after the loop.
  qsizetype lPlainStart = 0;
  for (qsizetype i = 0; i < pText.size();) {
    if (pText[i] != QLatin1Char('%')) {
      ++i;
      continue;
    }
    lBytes += lPlain(QStringView(pText).mid(lPlainStart, i - lPlainStart));
    // Both digits have to exist: with "%4" at the end of the text, i + 2 is already past it and
    // the value is -1. The second digit is read only when the first is valid.
    const int lHigh = i + 2 < pText.size() ? HexValue(pText[i + 1]) : -1;
    const int lLow = lHigh >= 0 ? HexValue(pText[i + 2]) : -1;
    if (lLow < 0) // the message never quotes the text: it may be a password
      throw EConvertError(QStringLiteral("Invalid URL encoding at position %1").arg(i + 1));
    // "%C3" gives 12 * 16 + 3 = 195. The bytes are collected first and turned into text by the
    // caller, since one character can be spread over several escapes.
    lBytes += static_cast<char>(lHigh * 16 + lLow);
    i += 3;
    lPlainStart = i;
  }
  lBytes += lPlain(QStringView(pText).mid(lPlainStart));
  return lBytes;
}

// The schemes whose paths are a Unix host's file names: bytes, not text.
bool HasFileNamePaths(const QString& pProtocol)
{
  return pProtocol.compare(QStringLiteral("ssh"), Qt::CaseInsensitive) == 0;
}

int HexValue(QChar pChar)
{
  // Takes ASCII digits and letters only and answers -1 for the rest. HasEncodedCredentials uses it
  // merely to ask whether a character is a hexadecimal digit.
  const char16_t c = pChar.unicode();
  if (c >= u'0' && c <= u'9')
    return c - u'0';
  if (c >= u'a' && c <= u'f')
    return c - u'a' + 10;
  if (c >= u'A' && c <= u'F')
    return c - u'A' + 10;
  return -1;
}

// --- The splitter ----------------------------------------------------------------------

// The parts of an address: scheme ":" ["//" authority] path [extra].
struct TUrlParts
{
  // The split leaves the parts as they stand in the address, still percent-encoded. Host keeps the
  // brackets of an IPv6 address, and Extra begins with its "?" or "#". Port 0 means that no port
  // is known.
  QString Scheme;
  QString Host;
  QString User;
  QString Password;
  QString Path;
  QString Extra;
  uint32_t Port = 0;
};

// The fixed component buffers of the "file:" split, in characters including the
// terminating NUL: a longer component does not fit and the split fails.
constexpr qsizetype cSchemeCapacity = 32;
constexpr qsizetype cHostCapacity = 256;
constexpr qsizetype cUserCapacity = 128;
constexpr qsizetype cPasswordCapacity = 128;
constexpr qsizetype cPathCapacity = 2048;
constexpr qsizetype cExtraCapacity = 1024;

bool IsSchemeCharacter(QChar pChar)
{
  const char16_t c = pChar.unicode();
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' ||
         c == u'.';
}

// "[ipv6]" as written (the content must be an IPv6 address).
bool IsBracketedIPv6(const QString& pHost)
{
  // More than two characters are needed so that something is left between the brackets; "[]" is no
  // host.
  return pHost.size() > 2 && pHost.startsWith(QLatin1Char('[')) && pHost.endsWith(QLatin1Char(']')) &&
         TPath::IsValidIPv6(pHost.mid(1, pHost.size() - 2));
}

// Port digits: empty gives the scheme's default, otherwise 0..65535.
bool ParsePort(const QString& pText, const QString& pScheme, uint32_t& pPort)
{
  // Also the case for "host:" with nothing after the colon. pPort is written only on success.
  if (pText.isEmpty()) {
    pPort = TPath::DefaultPortOf(pScheme, TPath::dpsParsedAddress);
    return true;
  }
  // Five digits at most keep the sum below 100000, so it cannot overflow. Leading zeros count:
  // "00080" is port 80, but six digits are refused.
  if (pText.size() > 5)
    return false;
  uint32_t lPort = 0;
  for (const QChar lChar : pText) {
    if (lChar < QLatin1Char('0') || lChar > QLatin1Char('9'))
      return false;
    // "443" grows as 4, 44, 443.
    lPort = lPort * 10 + (lChar.unicode() - u'0');
  }
  if (lPort > 65535)
    return false;
  pPort = lPort;
  return true;
}

// [user [":" password] "@"] host [":" port]
bool SplitAuthority(const QString& pAuthority, TUrlParts& pParts)
{
  QString lHostPort = pAuthority;
  // The last "@" ends the user information and the first ":" in it ends the user name:
  // "me:pw@host:8080" gives the user "me", the password "pw", the host "host" and port 8080.
  const qsizetype lAt = pAuthority.lastIndexOf(cAt);
  if (lAt >= 0) {
    const QString lUserInfo = pAuthority.left(lAt);
    lHostPort = pAuthority.mid(lAt + 1);
    const qsizetype lColon = lUserInfo.indexOf(cColon);
    pParts.User = lColon < 0 ? lUserInfo : lUserInfo.left(lColon);
    pParts.Password = lColon < 0 ? QString() : lUserInfo.mid(lColon + 1);
  }
  QString lPort;
  // A bracketed host is cut at its "]" first, because the colons inside it are not the one before
  // the port.
  if (lHostPort.startsWith(QLatin1Char('['))) {
    const qsizetype lClose = lHostPort.indexOf(QLatin1Char(']'));
    if (lClose < 0)
      return false;
    pParts.Host = lHostPort.left(lClose + 1);
    const QString lRest = lHostPort.mid(lClose + 1);
    // After the bracket there may be nothing or a ":" with the port, so "[::1]8080" fails.
    if (!IsBracketedIPv6(pParts.Host) || (!lRest.isEmpty() && !lRest.startsWith(cColon)))
      return false;
    lPort = lRest.mid(1);
  } else {
    // Cut at the first colon. In "a:b:c" the port text becomes "b:c", which ParsePort refuses.
    const qsizetype lColon = lHostPort.indexOf(cColon);
    pParts.Host = lColon < 0 ? lHostPort : lHostPort.left(lColon);
    lPort = lColon < 0 ? QString() : lHostPort.mid(lColon + 1);
  }
  return ParsePort(lPort, pParts.Scheme, pParts.Port);
}

bool FitsFixedBuffers(const TUrlParts& pParts)
{
  // The capacities include the terminating NUL, hence "less than": a host of 255 characters fits,
  // one of 256 does not.
  return pParts.Scheme.size() < cSchemeCapacity && pParts.Host.size() < cHostCapacity &&
         pParts.User.size() < cUserCapacity && pParts.Password.size() < cPasswordCapacity &&
         pParts.Path.size() < cPathCapacity && pParts.Extra.size() < cExtraCapacity;
}

// Splits pText into its parts; false when it is not of the form scheme ":" ... or a part
// is malformed (port, bracketed host) or, with pFixedBuffers, too long.
bool SplitUrl(const QString& pText, bool pFixedBuffers, TUrlParts& pParts)
{
  // Clears what an earlier attempt left behind; SplitWithRetry calls this twice with the same
  // parts.
  pParts = TUrlParts();
  const qsizetype lColon = pText.indexOf(cColon);
  // Refuses a text without a colon and one that begins with it, which would have an empty scheme.
  if (lColon <= 0)
    return false;
  pParts.Scheme = pText.left(lColon);
  for (const QChar lChar : pParts.Scheme)
    if (!IsSchemeCharacter(lChar))
      return false;
  qsizetype lPos = lColon + 1;
  // Set here already, since an address without "//" has no authority and ParsePort is not called
  // for it.
  pParts.Port = TPath::DefaultPortOf(pParts.Scheme, TPath::dpsParsedAddress);
  if (QStringView(pText).mid(lPos).startsWith(QStringLiteral("//"))) {
    lPos += 2;
    qsizetype lEnd = lPos;
    while (lEnd < pText.size() && !IsDelimiter(pText[lEnd]) && pText[lEnd] != QLatin1Char('?') &&
           pText[lEnd] != QLatin1Char('#'))
      ++lEnd;
    if (!SplitAuthority(pText.mid(lPos, lEnd - lPos), pParts))
      return false;
    lPos = lEnd;
  }
  qsizetype lExtra = lPos;
  while (lExtra < pText.size() && pText[lExtra] != QLatin1Char('?') && pText[lExtra] != QLatin1Char('#'))
    ++lExtra;
  pParts.Path = pText.mid(lPos, lExtra - lPos);
  pParts.Extra = pText.mid(lExtra);
  return !pFixedBuffers || FitsFixedBuffers(pParts);
}

// The check of the authority before splitting: at most one "@"; at most one ":" in the
// user information; a host (or a bracketed IPv6 address) with at most one ":" before the
// port. Linear in the length of the text.
bool HasEncodedCredentials(const QString& pAuthority)
{
  if (pAuthority.count(cAt) > 1)
    return false;
  const qsizetype lAt = pAuthority.indexOf(cAt);
  if (lAt >= 0 && pAuthority.left(lAt).count(cColon) > 1)
    return false;
  // Without an "@" lAt is -1, and mid(0) takes the whole text as host and port.
  const QString lHostPort = pAuthority.mid(lAt + 1);
  const qsizetype lClose = lHostPort.startsWith(QLatin1Char('[')) ? lHostPort.indexOf(QLatin1Char(']')) : -1;
  const auto IsAddressCharacter = [](QChar c) { return HexValue(c) >= 0 || c == cColon || c == QLatin1Char('.'); };
  // Meaningful only when a closing bracket was found, which the next condition tests before the
  // view is used.
  const QStringView lInside = QStringView(lHostPort).mid(1, lClose - 1);
  // A coarse test of the characters. "[]" passes it as well, because all_of is true for an empty
  // range; IsBracketedIPv6 refuses it later.
  if (lClose > 0 && std::all_of(lInside.begin(), lInside.end(), IsAddressCharacter))
    return lHostPort.mid(lClose + 1).count(cColon) <= 1; // "[ipv6]" and the port
  return lHostPort.count(cColon) <= 1;
}

// The text from the authority on, as Create's check sees it: after the scheme, up to the
// first "\" or "/".
QString AuthorityForCheck(const QString& pUrl)
{
  const QString lRest = TURL::StripProtocol(pUrl);
  qsizetype lEnd = 0;
  while (lEnd < lRest.size() && !IsDelimiter(lRest[lEnd]))
    ++lEnd;
  return lRest.left(lEnd);
}

// A failed split is tried once more with an "@" at the end of the authority ("s3://key:
// secret" is user information, not host and port), unless the text already holds one there.
bool SplitWithRetry(QString& pWorkingText, bool pFixedBuffers, TUrlParts& pParts)
{
  // pWorkingText is changed when the retry inserts the "@", and stays so for the error message in
  // Create.
  if (SplitUrl(pWorkingText, pFixedBuffers, pParts))
    return true;
  if (pWorkingText.startsWith(QStringLiteral("file:")) || pWorkingText.startsWith(QStringLiteral("outlook:")))
    return false;
  const qsizetype lSlashes = pWorkingText.indexOf(QStringLiteral("//"));
  if (lSlashes < 0)
    return false;
  qsizetype lEnd = pWorkingText.indexOf(cSlash, lSlashes + 2);
  if (lEnd < 0)
    lEnd = pWorkingText.size();
  if (QStringView(pWorkingText).left(lEnd).contains(cAt))
    return false;
  pWorkingText.insert(lEnd, cAt);
  return SplitUrl(pWorkingText, pFixedBuffers, pParts);
}

bool IsS3Like(const QString& pProtocol)
{
  return pProtocol == QStringLiteral("s3") || pProtocol == QStringLiteral("s3c");
}

bool IsFileLike(const QString& pProtocol)
{
  return SameText(pProtocol, "file") || SameText(pProtocol, "outlook") || SameText(pProtocol, "gdrive");
}

QString WithoutTrailing(const QString& pPath, bool pBackslashToo)
{
  // Removes a whole run of delimiters, so "/" becomes empty and Equals treats it like an empty
  // path.
  qsizetype lSize = pPath.size();
  while (lSize > 0 && (pPath[lSize - 1] == cSlash || (pBackslashToo && pPath[lSize - 1] == cBackslash)))
    --lSize;
  return pPath.left(lSize);
}

QString WithoutLeadingSlashes(const QString& pPath)
{
  qsizetype lStart = 0;
  while (lStart < pPath.size() && pPath[lStart] == cSlash)
    ++lStart;
  return pPath.mid(lStart);
}

bool HoldsOnlyBackslashes(const QString& pPath)
{
  // Tells a path written in the Windows manner from one with slashes. A path without any delimiter
  // does not count as one.
  return pPath.contains(cBackslash) && !pPath.contains(cSlash);
}

QString RemoveTrailingTextIgnoreCase(const QString& pText, const QString& pSuffix)
{
  return pText.endsWith(pSuffix, Qt::CaseInsensitive) ? pText.left(pText.size() - pSuffix.size()) : pText;
}

// The percent-decoded parameter when it begins with pPath (with case), else pPath.
QString FolderFromParameter(const QString& pEncoded, const QString& pPath)
{
  try {
    const QString lDecoded = TURL::Decode(pEncoded);
    // The prefix test keeps the folder below the path already found. An empty pPath is a prefix of
    // anything, so then the decoded parameter is taken as it is.
    return lDecoded.startsWith(pPath) ? lDecoded : pPath;
  } catch (const EConvertError&) {
    return pPath;
  }
}

} // namespace

// --- Construction ----------------------------------------------------------------------

TURL TURL::Construct(const QString& pHost, const QString& pPath, uint32_t pPort, const QString& pProtocol,
                     const QString& pUserName, const QString& pPassword, const QString& pParams)
{
  // The parts are stored as given and nothing is decoded here; Create does that afterwards. UseSSL
  // follows from the protocol alone, not from the port.
  TURL lUrl;
  lUrl.Host = pHost;
  lUrl.Path = pPath;
  lUrl.Port = pPort;
  lUrl.Protocol = pProtocol;
  lUrl.Username = pUserName;
  lUrl.Password = pPassword;
  lUrl.Params = pParams;
  lUrl.UseSSL = SameText(pProtocol, "https") || SameText(pProtocol, "ftps");
  if (IsS3Like(pProtocol)) {
    if (lUrl.Host.isEmpty())
      lUrl.Host = QStringLiteral("*");
    if (lUrl.Path == QStringLiteral("//"))
      lUrl.Path.clear();
  }
  return lUrl;
}

void TURL::Assign(const QString& pFileSystemPath)
{
  Protocol = QStringLiteral("file");
  Path = pFileSystemPath;
  Host.clear();
  Params.clear();
  Port = 0;
  UseSSL = false;
}

TURL TURL::Empty()
{
  // The result is a "file" address with an empty path, which IsEmpty reports as empty.
  TURL lUrl;
  lUrl.Assign(QString());
  return lUrl;
}

TURL TURL::Create(const QString& pUrl)
{
  if (!IsURL(pUrl))
    throw EConvertError(NoAddressMessage(pUrl));
  const QString lAuthority = AuthorityForCheck(pUrl);
  if (!lAuthority.isEmpty() && !HasEncodedCredentials(lAuthority))
    throw EConvertError(ReservedCharactersMessage(pUrl));

  thread_local const QRegularExpression sSchemeOnly(QStringLiteral("^([0-9a-zA-Z]+):(//)?$"));
  const QRegularExpressionMatch lSchemeOnly = sSchemeOnly.match(pUrl);
  if (lSchemeOnly.hasMatch())
    return Construct(QString(), lSchemeOnly.capturedLength(2) > 0 ? QStringLiteral("//") : QString(), 0,
                     lSchemeOnly.captured(1), QString(), QString(), QString());

  // A "file:" address names a file-system path: it is not percent-decoded, so a "+" stays
  // as it is. Elsewhere "+" is protected from the decoding.
  const bool lFile = pUrl.startsWith(QStringLiteral("file:"));
  QString lWorkingText = pUrl;
  if (pUrl.startsWith(QStringLiteral("file:\\")))
    lWorkingText.replace(cBackslash, cSlash);
  if (!lFile)
    lWorkingText.replace(QLatin1Char('+'), QStringLiteral("%2B"));
  TUrlParts lParts;
  // The fixed length limits apply to "file:" addresses; others may have parts of any length.
  if (!SplitWithRetry(lWorkingText, lFile, lParts))
    throw EConvertError(CrackFailedMessage(lWorkingText, pUrl));

  TURL lUrl =
      Construct(lParts.Host, lParts.Path, lParts.Port, lParts.Scheme, lParts.User, lParts.Password, lParts.Extra);
  if (!lFile) {
    if (lUrl.Protocol == QStringLiteral("outlook")) {
      if (lUrl.Host.isEmpty())
        lUrl.Host = QStringLiteral("*");
      if (lUrl.Path == QStringLiteral("//"))
        lUrl.Path.clear();
    }
    // Each part is decoded on its own after the split, so the password "p%40w" becomes "p@w"
    // without moving the end of the login. Params stay encoded; FolderFromParameter decodes the
    // one value it takes from them.
    try {
      lUrl.Username = Decode(lUrl.Username);
      lUrl.Password = Decode(lUrl.Password);
      lUrl.Path = HasFileNamePaths(lUrl.Protocol) ? DecodeFileNamePath(lUrl.Path) : Decode(lUrl.Path);
    } catch (const EConvertError& e) {
      // Logged with the address quoted through the masking helper, then raised again, so callers
      // still see the failure.
      TDebugLog::LogException(QStringLiteral("Failure decoding URL ") + Quoted(pUrl), e);
      throw;
    }
  }

  if (lUrl.Protocol == QStringLiteral("outlook")) {
    // The store ("user@host" or the host) moves into the path: "\store\folder".
    const QString lStore = lUrl.Username.isEmpty() ? lUrl.Host : lUrl.Username + cAt + lUrl.Host;
    QString lPath = lUrl.Path;
    lPath.replace(cSlash, cBackslash);
    lUrl.Path = cBackslash + lStore + lPath;
    lUrl.Username.clear();
    lUrl.Host.clear();
  }
  return lUrl;
}

TURL TURL::CreateWithWildcards(const QString& pUrl)
{
  TURL lUrl = Create(pUrl);
  // Create ended the path at the first "?", which may have been a wildcard. Joining both again
  // makes "/a" and "?.txt" one path, "/a?.txt".
  lUrl.Path += lUrl.Params;
  lUrl.Params.clear();
  const qsizetype lQuestion = lUrl.Path.lastIndexOf(QLatin1Char('?'));
  if (lQuestion < 0)
    return lUrl;
  thread_local const QRegularExpression sQuery(QStringLiteral("([a-zA-Z0-9]+=[a-zA-Z0-9\\%\\(\\)\\-\\_])(\\&)*"),
                                               QRegularExpression::CaseInsensitiveOption);
  const QString lBefore = lUrl.Path.left(lQuestion);
  const bool lWebPage = lBefore.endsWith(QStringLiteral(".aspx"), Qt::CaseInsensitive) ||
                        lBefore.endsWith(QStringLiteral(".html"), Qt::CaseInsensitive) ||
                        lBefore.endsWith(QStringLiteral(".php"), Qt::CaseInsensitive);
  // A "?" begins a query only after a web page name and with "name=value" behind it:
  // "/list.aspx?id=5" gets the parameters "?id=5". In other cases it stays in the path as a
  // wildcard.
  if (lWebPage && sQuery.match(lUrl.Path, lQuestion + 1).hasMatch()) {
    lUrl.Params = lUrl.Path.mid(lQuestion);
    lUrl.Path = lBefore;
  }
  return lUrl;
}

// --- Text forms ------------------------------------------------------------------------

QString TURL::AsUrl(TURLCompareOptions pOptions) const
{
  const bool lFileLike = IsFileLike(Protocol);
  QString lResult;
  if (!Has(pOptions, TURLCompareOption::IgnoreProtocol))
    lResult += Protocol + cColon;
  // Writes the "//" along with the login, so the branch below must not add it again. The name and
  // the password are encoded, which keeps their "@" and ":" apart from the separators.
  if (!Has(pOptions, TURLCompareOption::IgnoreCredentials) && !Username.isEmpty()) {
    lResult += QStringLiteral("//") + EncodeAuth(Username);
    if (!Password.isEmpty())
      lResult += cColon + EncodeAuth(Password);
    lResult += cAt;
  } else if (!Has(pOptions, TURLCompareOption::IgnoreProtocol) && (!Host.isEmpty() || Path.isEmpty() || lFileLike)) {
    lResult += QStringLiteral("//");
  }
  lResult += Host;
  // The port is left out when it is unknown or the protocol's default, so an address with ":443"
  // for https and one without it give the same text.
  if (!Has(pOptions, TURLCompareOption::IgnorePort) && Port != 0 && !IsDefaultPort(Protocol, Port))
    lResult += cColon + QString::number(Port);

  QString lPath = Path;
  if (lFileLike)
    lPath.replace(cBackslash, cSlash);
  // A "file" path is written as it is, matching Create, which does not decode it. For the encoded
  // protocols an empty path turns into "/" here.
  if (!Has(pOptions, TURLCompareOption::DontEncodePath) && !SameText(Protocol, "file") &&
      !SameText(Protocol, "outlook"))
    lPath = HasFileNamePaths(Protocol) ? EncodeFileNamePath(lPath) : EncodePath(lPath);
  // The "//" after "gdrive:" is already written, so the path follows without its own leading
  // slash.
  if (SameText(Protocol, "gdrive") && Host.isEmpty())
    lPath = lPath == QStringLiteral("//") ? QString() : (lPath.startsWith(cSlash) ? lPath.mid(1) : lPath);
  // Asks the stored Path, since lPath may already have had its backslashes turned. Such a path
  // gets them back.
  if (HoldsOnlyBackslashes(Path))
    lPath.replace(cSlash, cBackslash);
  // "sharepoint:" before a web address: the address stands as it is, not as a path below
  // "/".
  const QStringView lAddress = QStringView(lPath).mid(lPath.startsWith(cSlash) ? 1 : 0);
  if (SameText(Protocol, "sharepoint") && Host.isEmpty() &&
      (lAddress.startsWith(u"http://", Qt::CaseInsensitive) || lAddress.startsWith(u"https://", Qt::CaseInsensitive)))
    lPath = lAddress.toString();
  else if (!lPath.isEmpty() && !IsDelimiter(lPath[0]) && !lFileLike)
    lPath.prepend(cSlash);
  lResult += lPath;

  if (!Has(pOptions, TURLCompareOption::IgnoreParams)) {
    // Keeps a "?" from following the host directly when no path was written.
    if (lPath.isEmpty() && !Params.isEmpty())
      lResult += cSlash;
    lResult += Params;
  }
  return lResult;
}

QString TURL::AsUnc() const
{
  QString lHost = Host;
  if (lHost.startsWith(QLatin1Char('[')) && lHost.endsWith(QLatin1Char(']')))
    lHost = lHost.mid(1, lHost.size() - 2);
  QString lResult = QStringLiteral("\\\\") + lHost;
  // Done before "@SSL" and the port are added, so the test sees the bare address.
  if (TPath::IsValidIPv6(lHost)) // Windows' host-name form of an IPv6 literal
    lResult = TPath::MakeCanonic(lResult);
  if (UseSSL)
    lResult += QStringLiteral("@SSL");
  if (Port != 0 && !IsDefaultPort(Protocol, Port))
    lResult += cAt + QString::number(Port);
  QString lPath = WithoutLeadingSlashes(Path);
  lPath.replace(cSlash, cBackslash);
  // For https, host "h", port 8443 and the path "/dav/a" the result is "\\h@SSL@8443\dav\a".
  // Without a path the WebDAV root name stands in for the share a UNC path needs.
  lResult += lPath.isEmpty() ? QStringLiteral("\\DavWWWRoot\\") : cBackslash + lPath;
  return lResult;
}

QString TURL::SplitWithWildcards(QString& pWildcardPart) const
{
  // The path is split with "/" as its delimiter; a path written with "\" only (an Outlook
  // store path) is split the same way and keeps its "\".
  const bool lBackslashes = HoldsOnlyBackslashes(Path);
  const bool lLeadingSlash = Path.startsWith(cSlash);
  // The leading slash is taken off for the path layer's split and put back afterwards.
  QString lPath = lLeadingSlash ? Path.mid(1) : Path;
  if (lBackslashes)
    lPath.replace(cBackslash, cSlash);
  QString lFolder = TPath::SplitPathWithWildcards(lPath, pWildcardPart);
  if (lBackslashes) {
    lFolder.replace(cSlash, cBackslash);
    pWildcardPart.replace(cSlash, cBackslash);
  }
  while (lFolder.endsWith(cBackslash))
    lFolder.chop(1);
  if (lLeadingSlash)
    lFolder.prepend(cSlash);
  if (!pWildcardPart.isEmpty()) {
    const QChar lDelimiter = lBackslashes ? cBackslash : cSlash;
    // A wildcard part needs a folder that ends with a delimiter: the folder "/a/b" before "*.txt"
    // becomes "/a/b/". The root "/" already ends with one and is not doubled.
    if (!lFolder.endsWith(lDelimiter))
      lFolder += lDelimiter;
  }
  // A copy, so the host, the login, the port and the parameters go into the returned text and this
  // object stays unchanged.
  TURL lFolderUrl = *this;
  lFolderUrl.Path = lFolder;
  return lFolderUrl.AsUrl();
}

QString TURL::SplitPathWithWildCards(const QString& pUrl, QString& pWildCardPath)
{
  // Has to use CreateWithWildcards: with Create a "?" wildcard would end up in the parameters and
  // be missed by the split.
  return CreateWithWildcards(pUrl).SplitWithWildcards(pWildCardPath);
}

// --- Queries ---------------------------------------------------------------------------

QString TURL::GetComputerName() const
{
  QString lHost = Host;
  if (lHost.startsWith(QLatin1Char('[')) && lHost.endsWith(QLatin1Char(']')))
    lHost = lHost.mid(1, lHost.size() - 2);
  // An IP address has no computer name; the cut at the first dot below would answer its first
  // number. "srv.local" gives "srv".
  if (lHost.isEmpty() || TPath::IsValidIP(lHost))
    return QString();
  return lHost.section(QLatin1Char('.'), 0, 0);
}

bool TURL::Equals(const TURL& pUrl, TURLCompareOptions pOptions) const
{
  if (Host.compare(pUrl.Host, Qt::CaseInsensitive) != 0)
    return false;
  // The protocol of this object decides how both paths are compared; that of pUrl is looked at
  // only in the last line.
  const bool lFile = SameText(Protocol, "file");
  // Trailing delimiters do not count, so "/a/" equals "/a".
  const QString lPath1 = WithoutTrailing(Path, lFile);
  const QString lPath2 = WithoutTrailing(pUrl.Path, lFile);
  bool lSamePath;
  if (Has(pOptions, TURLCompareOption::ComparePathCaseSensitive))
    lSamePath = lPath1 == lPath2;
  else if (lFile)
    lSamePath = TPath::SamePathText(lPath1, lPath2); // local paths are exact, Windows forms ignore case
  else
    lSamePath = lPath1.compare(lPath2, Qt::CaseInsensitive) == 0;
  if (!lSamePath)
    return false;
  // Create fills in the default port, so an address that names it equals one that leaves it out.
  if (!Has(pOptions, TURLCompareOption::IgnorePort) && Port != pUrl.Port)
    return false;
  if (!Has(pOptions, TURLCompareOption::IgnoreCredentials) &&
      (Password.compare(pUrl.Password, Qt::CaseInsensitive) != 0 ||
       Username.compare(pUrl.Username, Qt::CaseInsensitive) != 0))
    return false;
  if (!Has(pOptions, TURLCompareOption::IgnoreParams) && Params.compare(pUrl.Params, Qt::CaseInsensitive) != 0)
    return false;
  if (!Has(pOptions, TURLCompareOption::IgnoreSSL) && UseSSL != pUrl.UseSSL)
    return false;
  return Has(pOptions, TURLCompareOption::IgnoreProtocol) || Protocol.compare(pUrl.Protocol, Qt::CaseInsensitive) == 0;
}

bool TURL::Equals(const QString& pLeft, const QString& pRight, TURLCompareOptions pOptions)
{
  // Raises EConvertError when either text is no valid address.
  return Create(pLeft).Equals(Create(pRight), pOptions);
}

bool TURL::IsEmpty() const
{
  if (Protocol.isEmpty())
    return true;
  // The bare scheme already names a place to list here, so these are not empty even without host
  // and path.
  if (Protocol == QStringLiteral("s3") || Protocol == QStringLiteral("gdrive"))
    return false;
  if (Protocol == QStringLiteral("file"))
    return Path.isEmpty();
  // The host "*" stands for all stores and is a target of its own; otherwise an Outlook address is
  // empty when its path has nothing but slashes.
  if (Protocol == QStringLiteral("outlook"))
    return Host != QStringLiteral("*") && WithoutLeadingSlashes(Path).isEmpty();
  return Host.isEmpty();
}

TURL TURL::GetParentFolderURL() const
{
  if (Path.isEmpty())
    return Empty();
  TURL lParent = *this;
  // Only the path changes. The copy keeps the host, the login and the parameters.
  lParent.Path = TPath::GetParentFolder(Path);
  return lParent;
}

QString TURL::GetParameterValueByName(const QString& pName) const
{
  if (pName.isEmpty() || Params.isEmpty())
    return QString();
  // The separator is part of the key, so "id" is not found inside "rootid=". "&" is tried before
  // "?", which means "?id=1&id=2" answers "2". The search regards case.
  QString lKey = QLatin1Char('&') + pName + QLatin1Char('=');
  qsizetype lPos = Params.indexOf(lKey);
  if (lPos < 0) {
    lKey[0] = QLatin1Char('?');
    lPos = Params.indexOf(lKey);
  }
  if (lPos < 0)
    return QString();
  const qsizetype lStart = lPos + lKey.size();
  qsizetype lEnd = Params.indexOf(QLatin1Char('&'), lStart);
  if (lEnd < 0)
    lEnd = Params.size();
  // In "?id=5&x=1" the value starts at 4 and ends before the "&" at 5, giving "5". It is still
  // percent-encoded.
  QString lValue = Params.mid(lStart, lEnd - lStart);
  // "=" is stripped from both ends, so "abc==" is answered as "abc".
  while (lValue.startsWith(QLatin1Char('=')))
    lValue.remove(0, 1);
  while (lValue.endsWith(QLatin1Char('=')))
    lValue.chop(1);
  return lValue;
}

// --- Class functions -------------------------------------------------------------------

bool TURL::IsURL(const QString& pUrl)
{
  // The path layer's test, which also takes a blank after the scheme's colon; an address
  // does not.
  if (!TPath::IsURL(pUrl))
    return false;
  const qsizetype lColon = pUrl.indexOf(cColon);
  return lColon + 1 < pUrl.size() && pUrl[lColon + 1] != QLatin1Char(' ');
}

bool TURL::TryParse(const QString& pString, TURL& pUrl)
{
  // A path is no address; Create would raise for it (every local scan asks).
  if (!IsURL(pString))
    return false;
  try {
    // Create raises before the assignment, so pUrl keeps its old value when the answer is false.
    pUrl = Create(pString);
    return true;
  } catch (const EConvertError&) {
    return false;
  }
}

QString TURL::StripProtocol(const QString& pURL)
{
  if (pURL.startsWith(QStringLiteral("file://")) || pURL.startsWith(QStringLiteral("file:\\\\"))) {
    QString lText = pURL;
    if (lText.size() > 8 && IsDelimiter(lText[7]) && IsDelimiter(lText[8]))
      lText.remove(5, 2);
    if (lText.size() > 8 && lText[8] == cColon)
      return lText.mid(7); // "X:..." after "file://"
    return lText.mid(5);
  }
  // At least two letters are needed, so the "C:" of a drive path is not taken for a scheme. A text
  // without a match is returned as it is.
  thread_local const QRegularExpression sScheme(QStringLiteral("^([a-zA-Z][a-zA-Z]+):(//)?"));
  const QRegularExpressionMatch lMatch = sScheme.match(pURL);
  return lMatch.hasMatch() ? pURL.mid(lMatch.capturedLength()) : pURL;
}

QString TURL::StripCredentials(const QString& pURLOrPath)
{
  TURL lUrl;
  if (!IsURL(pURLOrPath) || !TryParse(pURLOrPath, lUrl))
    return pURLOrPath;
  // "sharepoint:" before a web address: the address is the path here, and its own login
  // goes too.
  const QString lStripped = lUrl.AsUrl(TURLCompareOptions{TURLCompareOption::IgnoreCredentials});
  const qsizetype lColon = lStripped.indexOf(u':');
  const QString lInner = lStripped.mid(lColon + 1);
  if (lUrl.Host.isEmpty() && lColon > 0 && !lInner.startsWith(QStringLiteral("//")) && IsURL(lInner))
    return lStripped.left(lColon + 1) + StripCredentials(lInner);
  return lStripped;
}

bool TURL::IsDefaultPort(const QString& pProtocol, uint32_t pPort)
{
  // 0 means no port and is answered before the protocol is checked, so an impossible protocol
  // raises only together with a port.
  if (pPort == 0)
    return false;
  // Raises EConvertError for a protocol no address can have.
  Create(pProtocol + QStringLiteral("://."));
  return TPath::IsDefaultPort(pProtocol, pPort, TPath::dpsAddress);
}

bool TURL::LooksLikeWebDavOrHTTP(const QString& pUrl)
{
  // Local paths live on local drives, and there are no drive letters mapped to shares.
  if ((pUrl.startsWith(cSlash) && !TPath::IsWindowsForm(pUrl)) || TPath::StartsWithDriveLetter(pUrl))
    return false;
  TURL lUrl;
  if (IsURL(pUrl) && TryParse(pUrl, lUrl) &&
      (lUrl.Protocol == QStringLiteral("http") || lUrl.Protocol == QStringLiteral("https")))
    return true;
  if (!pUrl.startsWith(QStringLiteral("\\\\")))
    return false;
  // Recognises the forms AsUnc writes: "\\host@SSL\...", "\\host@8080\..." and, in the line below,
  // the WebDAV root name inside or at the end of the path.
  thread_local const QRegularExpression sWebDavHost(QStringLiteral("\\\\\\\\([^\\\\@]+)((@SSL)|(@[0-9]{1,5})).*"),
                                                    QRegularExpression::CaseInsensitiveOption);
  return sWebDavHost.match(pUrl).hasMatch() || pUrl.contains(QStringLiteral("\\DavWWWRoot\\"), Qt::CaseInsensitive) ||
         pUrl.endsWith(QStringLiteral("\\DavWWWRoot"), Qt::CaseInsensitive);
}

QString TURL::EncodePath(const QString& pPath, const QString& pAdditionalUnsafe)
{
  return EncodeSegments(pPath, pAdditionalUnsafe, [](const QString& pSegment) { return pSegment.toUtf8(); });
}

QString TURL::EncodeFileNamePath(const QString& pPath)
{
  // Uses the bytes of the file name instead of UTF-8, so a name on a Unix host that is not valid
  // UTF-8 can still be addressed. DecodeFileNamePath is its counterpart.
  return EncodeSegments(pPath, QString(), [](const QString& pSegment) { return EncodeFileName(pSegment); });
}

QString TURL::EncodeAuth(const QString& pUser, const QString& pAdditionalUnsafe)
{
  // Includes "@", ":" and "/", which would otherwise end the user name, the password or the
  // authority: "p@w" is written as "p%40w".
  static const char cUnsafe[] = "\"#'/:;<=>?@[\\]^`{|}";
  return PercentEncode(pUser, cUnsafe, pAdditionalUnsafe);
}

QString TURL::Decode(const QString& pText)
{
  if (!pText.contains(QLatin1Char('%')))
    return pText;
  const QByteArray lBytes = PercentDecodeBytes(pText, false);
  // Stateless makes a sequence cut off at the end an error instead of keeping it for a next call,
  // and ConvertInitialBom keeps a leading U+FEFF in the text. "%C3%A4" decodes to one character,
  // while "%FF" raises.
  QStringDecoder lDecoder(QStringConverter::Utf8,
                          QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
  QString lResult = lDecoder.decode(lBytes);
  if (lDecoder.hasError())
    throw EConvertError(QStringLiteral("The URL encoding does not give UTF-8 text"));
  return lResult;
}

bool TURL::IsFileNameAddress(const QString& pAddress)
{
  return pAddress.startsWith(QLatin1String("ssh:"), Qt::CaseInsensitive);
}

QString TURL::DecodeFileNamePath(const QString& pText)
{
  if (!pText.contains(QLatin1Char('%')))
    return pText;
  // Bytes that are not UTF-8 raise no error here, unlike in Decode; a malformed escape still does.
  return DecodeFileName(PercentDecodeBytes(pText, true));
}

TURL TURL::TrimBrowserURL(const TURL& pURL)
{
  // Changes are made to the copy. The parameters are read from pURL, since those of the copy are
  // cleared first.
  TURL lResult = pURL;
  if (pURL.Path.contains(QStringLiteral("/AllItems.aspx"))) { // a SharePoint library view
    lResult.Params.clear();
    // The longer ending goes first; in the other order "/Forms" would be left behind.
    lResult.Path = RemoveTrailingTextIgnoreCase(lResult.Path, QStringLiteral("/Forms/AllItems.aspx"));
    lResult.Path = RemoveTrailingTextIgnoreCase(lResult.Path, QStringLiteral("/AllItems.aspx"));
    // "id" wins over "RootFolder". With the path "/sites/a/Docs" and the value
    // "%2Fsites%2Fa%2FDocs%2FX" the result is "/sites/a/Docs/X".
    QString lFolder = pURL.GetParameterValueByName(QStringLiteral("id"));
    if (lFolder.isEmpty())
      lFolder = pURL.GetParameterValueByName(QStringLiteral("RootFolder"));
    if (!lFolder.isEmpty())
      lResult.Path = FolderFromParameter(lFolder, lResult.Path);
  } else if (pURL.Path.contains(QStringLiteral("/onedrive.aspx"))) {
    lResult.Params.clear();
    lResult.Path = RemoveTrailingTextIgnoreCase(lResult.Path, QStringLiteral("/onedrive.aspx"));
    thread_local const QRegularExpression sLayouts(QStringLiteral("\\/\\_layouts\\/\\d\\d"));
    // Takes "/_layouts/15" out of the middle: "/personal/me/_layouts/15/onedrive.aspx" leaves
    // "/personal/me", and without an "id" the path becomes "/personal/me/Documents".
    const QRegularExpressionMatch lLayouts = sLayouts.match(lResult.Path);
    if (lLayouts.hasMatch())
      lResult.Path.remove(lLayouts.capturedStart(), lLayouts.capturedLength());
    const QString lFolder = pURL.GetParameterValueByName(QStringLiteral("id"));
    if (!lFolder.isEmpty()) {
      lResult.Path = FolderFromParameter(lFolder, lResult.Path);
    } else if (!lResult.Path.isEmpty()) {
      if (!lResult.Path.endsWith(cSlash))
        lResult.Path += cSlash;
      lResult.Path += QStringLiteral("Documents");
    }
  } else if (pURL.Path.startsWith(QStringLiteral("/:f"))) { // a sharing link
    lResult.Params.clear();
    // Cuts "/:f" off. "/:f:/s/team/x" leaves ":/s/team/x", which becomes "/sites/team/x"; after
    // ":/r" or ":/e" the rest is already the path.
    QString lPath = lResult.Path.mid(3);
    if (lPath.startsWith(QStringLiteral(":/r/")) || lPath.startsWith(QStringLiteral(":/e/")))
      lPath = lPath.mid(3);
    else if (lPath.startsWith(QStringLiteral(":/s/")))
      lPath = QStringLiteral("/sites/") + lPath.mid(4);
    else if (lPath.startsWith(QStringLiteral("/s/")))
      lPath = QStringLiteral("/sites/") + lPath.mid(3);
    lResult.Path = lPath;
  } else if (pURL.Path.contains(QStringLiteral("/_layouts"))) {
    lResult.Params.clear();
    // Tested last, because a path with "/onedrive.aspx" can contain "/_layouts" too and would then
    // miss its own treatment above.
    lResult.Path = lResult.Path.left(lResult.Path.indexOf(QStringLiteral("/_layouts")));
  }
  return lResult;
}
