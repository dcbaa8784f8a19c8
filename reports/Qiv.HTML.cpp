/*
 * Produces the HTML pieces a report is put together from: escaped text, links to files and
 * pictures carried inside the document. Links are built in layers, from a path to a
 * percent-encoded URL, to an escaped target, to the finished anchor. The picture store works in
 * two steps that share its path table: ProcessLine swaps picture sources for numbered CSS classes
 * as lines pass through, and GetCSSDeclaration then writes one rule per collected picture. The
 * declaration therefore has to be asked for after the last line, or later pictures have a class
 * without a rule.
 */
#include "reports/Qiv.HTML.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/threading/Qiv.SysUtils.h"
#include "platform/Platform.FileNames.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <algorithm>

namespace {

// Stands in as the src of a replaced tag; the real picture is shown as the background of the tag's
// class.
const QString cTransparentGif =
    QStringLiteral("data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7");

// Matches lower-case img tags up to the first closing bracket, so a bracket inside an attribute
// value ends the match early.
const QRegularExpression& ImageTagExpression()
{
  static const QRegularExpression lExpression(QStringLiteral("(<img [^>]*/?>)"));
  return lExpression;
}

// The lookarounds keep the attribute name and the quotes out of the match, so replacing the match
// replaces the value alone. Only double-quoted sources are found.
const QRegularExpression& SourceExpression()
{
  static const QRegularExpression lExpression(QStringLiteral("(?<= src=\")([^\"]*)(?=\")"));
  return lExpression;
}

// Group 1 is the name; the value lands in group 2, 3 or 4 depending on whether it is in double
// quotes, in single quotes or bare.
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
  // A type that the extension does not reveal is left out, which gives "data:;base64,...".
  const QString lMime = lType.isDefault() ? QString() : lType.name();
  return QStringLiteral("data:") + lMime + QStringLiteral(";base64,") + QString::fromLatin1(pBytes.toBase64());
}

bool IsWindowsNetworkPath(const QString& pPath)
{
  return pPath.startsWith(QStringLiteral("\\\\"));
}

} // namespace

QString THTMLUtils::FileUrl(const QString& pPath)
{
  // Slashes stay readable as path separators, and backslashes stay only in network paths;
  // elsewhere a backslash is part of a name and becomes %5C. A blank becomes %20 and a # becomes
  // %23, which would otherwise start a fragment.
  const QByteArray lKept = IsWindowsNetworkPath(pPath) ? QByteArrayLiteral("/\\") : QByteArrayLiteral("/");
  return QStringLiteral("file://") + QString::fromLatin1(EncodeFileName(pPath).toPercentEncoding(lKept));
}

// Rebuilds the attribute list from what the expression recognises and drops the text between
// matches. Values come out escaped and in double quotes: target=_blank title='a "b"' becomes
// target="_blank" title="a &quot;b&quot;". Values are taken as plain text, so an entity already in
// one is escaped again.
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
    // The start position tells an empty value from a missing one: alt="" keeps its empty value,
    // while a bare name such as hidden stays bare.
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
  const auto lMarkup = [](QChar pChar) {
    const char16_t lCode = pChar.unicode();
    return lCode == u'&' || lCode == u'<' || lCode == u'>' || lCode == u'"' || lCode == u'\'';
  };
  if (std::none_of(pText.begin(), pText.end(), lMarkup))
    return pText;
  QString lText = pText.toHtmlEscaped();
  // toHtmlEscaped leaves the apostrophe alone. It is replaced last because an earlier replacement
  // would have the ampersand of &#39; escaped too.
  lText.replace(QLatin1Char('\''), QStringLiteral("&#39;"));
  return lText;
}

QString THTMLUtils::FormatAsHyperLink(const QString& pPath, const QString& pCaption,
                                      const QString& pAdditionalAttributes)
{
  return FormatAsHyperLinkMarkup(pPath, Encode(pCaption), pAdditionalAttributes);
}

// The caption goes in as it is, so it must be finished markup; plain text belongs in
// FormatAsHyperLink, which escapes it first.
QString THTMLUtils::FormatAsHyperLinkMarkup(const QString& pPath, const QString& pCaptionMarkup,
                                            const QString& pAdditionalAttributes)
{
  return HyperLinkTo(HyperLinkTarget(pPath), pCaptionMarkup, pAdditionalAttributes);
}

QString THTMLUtils::HyperLinkTarget(const QString& pPath)
{
  // A network path gets a third leading backslash. It still starts with two, so FileUrl recognises
  // it and keeps its backslashes.
  return Encode(FileUrl(IsWindowsNetworkPath(pPath) ? QLatin1Char('\\') + pPath : pPath));
}

// Neither the target nor the caption is escaped here. The target is expected in the form
// HyperLinkTarget returns; only the additional attributes are rebuilt.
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
  // The root directory already ends in a slash; other directories need one before a relative
  // picture path is appended.
  if (!fDocumentPath.endsWith(QLatin1Char('/')))
    fDocumentPath += QLatin1Char('/');
}

QString TEmbeddedImageStore::ClassName(int pNumber) const
{
  // The tick count is fixed in the constructor, so a number gives the same class name in the tag
  // and in the style rule.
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
      // Numbers start at 1, so 0 means that the path is new. A picture used again keeps its first
      // number and gets one rule only, and fOrder keeps the rules in order of first use.
      int lNumber = fImagePaths.value(lPath, 0);
      if (lNumber == 0) {
        lNumber = ++fCounter;
        fImagePaths.insert(lPath, lNumber);
        fOrder.append(lPath);
      }
      // The inserted text closes the src quote itself and leaves the class value open for the
      // tag's own closing quote: src="a.png" becomes src="data:..." class="embedded1_" followed by
      // the ticks.
      lText.replace(lSource.capturedStart(1), lSource.capturedLength(1),
                    cTransparentGif + QStringLiteral("\" class=\"") + ClassName(lNumber));
    }
    lResult += lText;
    lDone = lTag.capturedEnd(1);
  }
  // A matched tag ends beyond position 0, so 0 here means that the line had no tag.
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
    QByteArray lBytes = TFile::ReadAllBytes(lFile);
    QBuffer lBuffer(&lBytes);
    lBuffer.open(QIODevice::ReadOnly);
    QImageReader lReader(&lBuffer);
    const QSize lSize = lReader.size();
    // The reader's size comes from the picture data. Without a valid size no rule can be written,
    // and one such picture ends the whole declaration with an exception.
    if (!lSize.isValid())
      throw EStreamError(Format(ResStr("The picture %s cannot be read: %s"), {lFile, lReader.errorString()}));
    // A background does not give its element a size, so the rule states the picture's own width
    // and height.
    lDeclarations += QLatin1Char('.') + ClassName(fImagePaths.value(lPath)) + QStringLiteral(" {") +
                     QStringLiteral("  background: url(") + DataUri(lFile, lBytes) + QStringLiteral(");") +
                     QStringLiteral("  width: ") + QString::number(lSize.width()) + QStringLiteral("px;") +
                     QStringLiteral("  height: ") + QString::number(lSize.height()) + QStringLiteral("px;") +
                     QStringLiteral(" }");
  }
  return QStringLiteral("<style type=\"text/css\">") + lDeclarations + QStringLiteral("</style>");
}
