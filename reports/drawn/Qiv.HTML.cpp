#include "reports/drawn/Qiv.HTML.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/threading/Qiv.SysUtils.h"
#include "platform/Platform.FileNames.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSize>
#include <cstring>
#include <utility>

namespace {

const QString cTransparentGif =
    QStringLiteral("data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7");

const QRegularExpression& ImageTagExpression()
{
  static const QRegularExpression lExpression(QStringLiteral("(<img [^>]*/?>)"));
  return lExpression;
}

const QRegularExpression& SourceExpression()
{
  static const QRegularExpression lExpression(QStringLiteral("(?<= src=\")([^\"]*)(?=\")"));
  return lExpression;
}

const QRegularExpression& AttributeExpression()
{
  static const QRegularExpression lExpression(
      QStringLiteral("([A-Za-z_][-A-Za-z0-9_.:]*)(?:\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"'=<>`]+)))?"));
  return lExpression;
}

// The data URI of a file's bytes; the MIME type by the file's extension.
QString DataUri(const QString& pFilePath, const QByteArray& pBytes)
{
  const QMimeType lType = QMimeDatabase().mimeTypeForFile(pFilePath, QMimeDatabase::MatchExtension);
  const QString lMime = lType.isDefault() ? QString() : lType.name();
  return QStringLiteral("data:") + lMime + QStringLiteral(";base64,") + QString::fromLatin1(pBytes.toBase64());
}

// The width and height of a PNG picture, from its header (the signature, then the IHDR chunk
// with the two as 32-bit big-endian numbers); an invalid size and the reason when the bytes
// hold no PNG header. The reports embed the pictures their views wrote, which are PNG files;
// reading the header needs no image library.
QSize PngPictureSize(const QByteArray& pBytes, QString& pReason)
{
  static const QByteArray cSignature = QByteArrayLiteral("\x89PNG\r\n\x1a\n");
  static const QByteArray cHeaderChunk = QByteArrayLiteral("\0\0\0\x0dIHDR");
  const auto lNumber = [&pBytes](qsizetype pAt) {
    uint32_t lValue = 0;
    for (qsizetype i = 0; i < 4; ++i)
      lValue = (lValue << 8) | static_cast<uint8_t>(pBytes[pAt + i]);
    return lValue;
  };
  if (!pBytes.startsWith(cSignature) || pBytes.size() < 24 || pBytes.mid(8, 8) != cHeaderChunk) {
    pReason = QStringLiteral("Unsupported image format");
    return QSize();
  }
  const uint32_t lWidth = lNumber(16);
  const uint32_t lHeight = lNumber(20);
  if (lWidth == 0 || lHeight == 0 || lWidth > 0x7fffffffu || lHeight > 0x7fffffffu) {
    pReason = QStringLiteral("Invalid image size");
    return QSize();
  }
  return QSize(static_cast<int>(lWidth), static_cast<int>(lHeight));
}

bool IsWindowsNetworkPath(const QString& pPath)
{
  return pPath.startsWith(QStringLiteral("\\\\"));
}

// The character reference of an ASCII character that markup does not hold as it is (the
// five of Encode; with pNonBreaking also blank and hyphen), else null.
const char* HtmlReference(char16_t pChar, bool pNonBreaking)
{
  switch (pChar) {
  case u'&': return "&amp;";
  case u'<': return "&lt;";
  case u'>': return "&gt;";
  case u'"': return "&quot;";
  case u'\'': return "&#39;";
  case u' ': return pNonBreaking ? "&nbsp;" : nullptr;
  case u'-': return pNonBreaking ? "&#8209;" : nullptr;
  default: return nullptr;
  }
}

// Whether an ASCII character may need a reference (the table keeps the common case to one
// load: letters, digits and most punctuation need none).
struct THtmlAsciiKinds
{
  bool NeedsLook[128] = {};
  constexpr THtmlAsciiKinds()
  {
    for (const char lChar : {'&', '<', '>', '"', '\'', ' ', '-'})
      NeedsLook[static_cast<unsigned char>(lChar)] = true;
  }
};
constexpr THtmlAsciiKinds cHtmlAsciiKinds;

// "file://" + the bytes of pPath (the file-name codec's) percent-encoded, appended to pOut:
// the unreserved characters, "/" and with pKeepBackslash "\\" are kept, as
// QByteArray::toPercentEncoding keeps them. ASCII is its own byte in the codec, so only the
// runs of other characters go through it. The result holds none of Encode's five
// characters: it is its own escaped form.
void AppendFileUrlBytes(QByteArray& pOut, QStringView pPath, bool pKeepBackslash)
{
  static constexpr char cHexDigits[] = "0123456789ABCDEF";
  // At most three bytes of the codec per unit, each written as "%XX".
  const qsizetype lAt = pOut.size();
  pOut.resize(lAt + 7 + pPath.size() * 9);
  char* lTo = pOut.data() + lAt;
  std::memcpy(lTo, "file://", 7);
  lTo += 7;
  const auto lAppend = [&lTo, pKeepBackslash](unsigned char pCode) {
    const bool lKept = (pCode >= 'a' && pCode <= 'z') || (pCode >= 'A' && pCode <= 'Z') ||
                       (pCode >= '0' && pCode <= '9') || pCode == '-' || pCode == '.' || pCode == '_' || pCode == '~' ||
                       pCode == '/' || (pKeepBackslash && pCode == '\\');
    if (lKept) {
      *lTo++ = char(pCode);
    } else {
      *lTo++ = '%';
      *lTo++ = cHexDigits[pCode >> 4];
      *lTo++ = cHexDigits[pCode & 0xF];
    }
  };
  const qsizetype lSize = pPath.size();
  for (qsizetype i = 0; i < lSize;) {
    if (pPath[i].unicode() < 0x80) {
      lAppend(static_cast<unsigned char>(pPath[i].unicode()));
      ++i;
      continue;
    }
    qsizetype lRunEnd = i + 1;
    while (lRunEnd < lSize && pPath[lRunEnd].unicode() >= 0x80)
      ++lRunEnd;
    for (const char lByte : EncodeFileName(pPath.mid(i, lRunEnd - i)))
      lAppend(static_cast<unsigned char>(lByte));
    i = lRunEnd;
  }
  pOut.truncate(lTo - pOut.constData());
}

} // namespace

QString THTMLUtils::FileUrl(const QString& pPath)
{
  QByteArray lUrl;
  AppendFileUrlBytes(lUrl, pPath, IsWindowsNetworkPath(pPath));
  return QString::fromLatin1(lUrl);
}

QString THTMLUtils::SafeAttributes(const QString& pAttributes)
{
  if (pAttributes.isEmpty())
    return QString();
  QStringList lAttributes;
  QRegularExpressionMatchIterator lMatches = AttributeExpression().globalMatch(pAttributes);
  while (lMatches.hasNext()) {
    const QRegularExpressionMatch lMatch = lMatches.next();
    QString lValue;
    bool lHasValue = false;
    for (int i = 2; i <= 4; ++i)
      if (lMatch.capturedStart(i) >= 0) {
        lValue = lMatch.captured(i);
        lHasValue = true;
      }
    lAttributes.append(lHasValue ? lMatch.captured(1) + QStringLiteral("=\"") + Encode(lValue) + QLatin1Char('"')
                                 : lMatch.captured(1));
  }
  return lAttributes.join(QLatin1Char(' '));
}

QString THTMLUtils::Encode(const QString& pText)
{
  // Most texts hold none of the five: they are shared, not copied.
  if (EncodedLength(pText) == pText.size())
    return pText;
  QString lText;
  lText.reserve(EncodedLength(pText));
  for (const QChar lChar : pText) {
    const char* const lReference = lChar.unicode() < 128 ? HtmlReference(lChar.unicode(), false) : nullptr;
    if (lReference)
      lText += QLatin1String(lReference);
    else
      lText += lChar;
  }
  return lText;
}

qsizetype THTMLUtils::EncodedLength(QStringView pText)
{
  qsizetype lLength = pText.size();
  for (const QChar lChar : pText) {
    const char16_t lCode = lChar.unicode();
    if (lCode < 128 && cHtmlAsciiKinds.NeedsLook[lCode])
      if (const char* const lReference = HtmlReference(lCode, false))
        lLength += qsizetype(std::strlen(lReference)) - 1;
  }
  return lLength;
}

void THTMLUtils::AppendEncoded(QByteArray& pOut, QStringView pText, bool pNonBreaking)
{
  // Written in place into room for the longest form of every unit ("&#8209;"), then cut to
  // what was written.
  const qsizetype lAt = pOut.size();
  pOut.resize(lAt + pText.size() * 7);
  char* lTo = pOut.data() + lAt;
  const char16_t* lFrom = pText.utf16();
  const char16_t* const lEnd = lFrom + pText.size();
  while (lFrom < lEnd) {
    const char16_t lCode = *lFrom++;
    if (lCode < 128) {
      const char* const lReference = cHtmlAsciiKinds.NeedsLook[lCode] ? HtmlReference(lCode, pNonBreaking) : nullptr;
      if (!lReference) {
        *lTo++ = char(lCode);
        continue;
      }
      const size_t lLength = std::strlen(lReference);
      std::memcpy(lTo, lReference, lLength);
      lTo += lLength;
    } else if (!QChar::isSurrogate(lCode)) {
      lTo += EncodeUtf8(lCode, lTo);
    } else if (QChar::isHighSurrogate(lCode) && lFrom < lEnd && QChar::isLowSurrogate(*lFrom)) {
      lTo += EncodeUtf8(QChar::surrogateToUcs4(lCode, *lFrom), lTo);
      ++lFrom;
    } else {
      *lTo++ = '?';
    }
  }
  pOut.truncate(lTo - pOut.constData());
}

void THTMLUtils::AppendHyperLinkTarget(QByteArray& pOut, const QString& pPath)
{
  if (!IsWindowsNetworkPath(pPath)) {
    AppendFileUrlBytes(pOut, pPath, false);
    return;
  }
  // A network path gets one "\\" in front (see FormatAsHyperLink).
  AppendFileUrlBytes(pOut, QString(QLatin1Char('\\') + pPath), true);
}

QString THTMLUtils::FormatAsHyperLink(const QString& pPath, const QString& pCaption,
                                      const QString& pAdditionalAttributes)
{
  return FormatAsHyperLinkMarkup(pPath, Encode(pCaption), pAdditionalAttributes);
}

QString THTMLUtils::FormatAsHyperLinkMarkup(const QString& pPath, const QString& pCaptionMarkup,
                                            const QString& pAdditionalAttributes)
{
  return HyperLinkTo(HyperLinkTarget(pPath), pCaptionMarkup, pAdditionalAttributes);
}

QString THTMLUtils::HyperLinkTarget(const QString& pPath)
{
  QByteArray lTarget;
  AppendHyperLinkTarget(lTarget, pPath);
  return QString::fromLatin1(lTarget);
}

QString THTMLUtils::HyperLinkTo(const QString& pTarget, const QString& pCaptionMarkup,
                                const QString& pAdditionalAttributes)
{
  return QStringLiteral("<a href=\"") + pTarget + QStringLiteral("\" ") + SafeAttributes(pAdditionalAttributes) +
         QLatin1Char('>') + pCaptionMarkup + QStringLiteral("</a>");
}

QString THTMLUtils::GetDataURIBase64(const QString& pFilePath)
{
  return DataUri(pFilePath, TFile::ReadAllBytes(pFilePath));
}

TEmbeddedImageStore::TEmbeddedImageStore(const QString& pPath, bool pEnabled)
    : fEnabled(pEnabled)
    , fTicks(QString::number(TSystem::TickCount()))
{
  fDocumentPath = QFileInfo(pPath).absolutePath();
  if (!fDocumentPath.endsWith(QLatin1Char('/')))
    fDocumentPath += QLatin1Char('/');
}

QString TEmbeddedImageStore::ClassName(int pNumber) const
{
  return QStringLiteral("embedded") + QString::number(pNumber) + QLatin1Char('_') + fTicks;
}

QString TEmbeddedImageStore::ProcessLine(const QString& pLine)
{
  if (!fEnabled)
    return pLine;
  QString lResult;
  qsizetype lDone = 0;
  QRegularExpressionMatchIterator lTags = ImageTagExpression().globalMatch(pLine);
  while (lTags.hasNext()) {
    const QRegularExpressionMatch lTag = lTags.next();
    lResult += pLine.mid(lDone, lTag.capturedStart(1) - lDone);
    QString lText = lTag.captured(1);
    const QRegularExpressionMatch lSource = SourceExpression().match(lText);
    if (lSource.hasMatch() && lSource.capturedLength(1) > 0) {
      const QString lPath = lSource.captured(1);
      int lNumber = fImagePaths.value(lPath, 0);
      if (lNumber == 0) {
        lNumber = ++fCounter;
        fImagePaths.insert(lPath, lNumber);
        fOrder.append(lPath);
      }
      lText.replace(lSource.capturedStart(1), lSource.capturedLength(1),
                    cTransparentGif + QStringLiteral("\" class=\"") + ClassName(lNumber));
    }
    lResult += lText;
    lDone = lTag.capturedEnd(1);
  }
  if (lDone == 0)
    return pLine;
  return lResult + pLine.mid(lDone);
}

QString TEmbeddedImageStore::GetCSSDeclaration()
{
  if (!fEnabled)
    return QString();
  QString lDeclarations;
  for (const QString& lPath : std::as_const(fOrder)) {
    const QString lFile = QFileInfo(lPath).isAbsolute() ? lPath : fDocumentPath + lPath;
    // Read once, as a regular file within the whole-file limit (a FIFO never blocks here).
    const QByteArray lBytes = TFile::ReadAllBytes(lFile);
    QString lReason;
    const QSize lSize = PngPictureSize(lBytes, lReason);
    if (!lSize.isValid())
      throw EStreamError(Format(ResStr("The picture %s cannot be read: %s"), {lFile, lReason}));
    lDeclarations += QLatin1Char('.') + ClassName(fImagePaths.value(lPath)) + QStringLiteral(" {") +
                     QStringLiteral("  background: url(") + DataUri(lFile, lBytes) + QStringLiteral(");") +
                     QStringLiteral("  width: ") + QString::number(lSize.width()) + QStringLiteral("px;") +
                     QStringLiteral("  height: ") + QString::number(lSize.height()) + QStringLiteral("px;") +
                     QStringLiteral(" }");
  }
  return QStringLiteral("<style type=\"text/css\">") + lDeclarations + QStringLiteral("</style>");
}
