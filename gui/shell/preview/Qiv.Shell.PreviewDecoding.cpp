/*
 * Picks a preview by MIME type and turns the file's bytes into something a pane can show: a scaled
 * image, a rendered drawing, decoded text or an opened PDF. BuiltInPreviewFor makes the choice;
 * the matching function then opens the file again for itself, so the calls do not depend on one
 * another. Files are opened through OpenForPreview, and size limits are checked before the costly
 * step. Failures come back as values: Kind stays None or becomes Refused, Ok stays false or
 * Document stays null, with Error giving the reason. The only state kept between calls is a list
 * of picture types, filled once.
 */
#include "gui/shell/preview/Qiv.Shell.PreviewDecoding.h"

#include "core/base/Qiv.StringUtils.h"
#include "core/files/Qiv.Streams.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.Files.h"

#include <QBuffer>
#include <QImageIOHandler>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPainter>
#include <QPdfDocument>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QSvgRenderer>
#include <QThread>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// 64 MiB, which at four bytes a pixel is 16,777,216 pixels: a picture of 4096 x 4096 just fits.
constexpr qint64 cAllocationLimitBytes = qint64(cPreviewAllocationLimitMiB) * 1024 * 1024;
// The bytes the MIME database sees of a file's content.
constexpr qint64 cMimeSniffBytes = 4096;
// Larger files are not taken for text at all.
constexpr qint64 cMaxTextFileSize = 419430400;

// The file at pPath opened read-only when it is a regular file (see OpenRegularFileAt). A
// link is previewed as the link it is: its target is never read.
int OpenForPreview(const QString& pPath, struct stat* pStat = nullptr)
{
  const QByteArray lName = EncodeFileName(pPath);
  return OpenRegularFileAt(AT_FDCWD, lName.constData(), pStat, false);
}

// Up to pLimit bytes from the start of pFile.
QByteArray ReadHead(int pFile, qint64 pLimit)
{
  // The buffer starts at full size with undefined content; the truncate at the end keeps the part
  // that was not read out of the result.
  QByteArray lBytes(pLimit, Qt::Uninitialized);
  qint64 lDone = 0;
  while (lDone < pLimit) {
    // pread may deliver less than asked, hence the loop. It takes its own offset and leaves the
    // descriptor's position alone.
    const ssize_t lRead = ::pread(pFile, lBytes.data() + lDone, size_t(pLimit - lDone), lDone);
    if (lRead < 0 && errno == EINTR)
      continue;
    // End of file and a read error end the loop alike: the caller gets what had arrived, which may
    // be nothing.
    if (lRead <= 0)
      break;
    lDone += lRead;
  }
  lBytes.truncate(lDone);
  return lBytes;
}

// The whole file when it holds at most pLimit bytes; pTooLarge tells a larger one.
bool ReadWhole(const QString& pPath, qint64 pLimit, QByteArray& pContent, bool& pTooLarge)
{
  pTooLarge = false;
  const TDescriptor lFile(OpenForPreview(pPath));
  if (lFile.Get() < 0)
    return false;
  if (ReadRegularFile(lFile.Get(), pLimit, pContent))
    return true;
  // errno has to be read right after ReadRegularFile fails, before lFile closes its descriptor on
  // return and may change it. When the file could not even be opened, pTooLarge stays false.
  pTooLarge = errno == EFBIG;
  return false;
}

// Scales pOwn to pBox with its aspect kept: 4000 x 3000 in a box of 800 x 800 becomes 800 x 600.
// Without pEnlarge a size that already fits is returned as it is.
QSize FitInto(const QSize& pOwn, const QSize& pBox, bool pEnlarge)
{
  // An empty size on either side leaves nothing to scale by, so pOwn goes back unchanged, possibly
  // invalid. RenderPreviewSvg tests for that afterwards.
  if (!pOwn.isValid() || pOwn.isEmpty() || !pBox.isValid() || pBox.isEmpty())
    return pOwn;
  if (!pEnlarge && pOwn.width() <= pBox.width() && pOwn.height() <= pBox.height())
    return pOwn;
  QSize lScaled = pOwn.scaled(pBox, Qt::KeepAspectRatio);
  // Integer scaling can round a thin side to nothing: 10000 x 1 in 100 x 100 gives 100 x 0, which
  // is raised to 100 x 1.
  return lScaled.expandedTo(QSize(1, 1));
}

// pOwn is passed empty when the file was turned down before its dimensions were known.
TPreviewPicture Refused(const QSize& pOwn, const QString& pWhy)
{
  TPreviewPicture lResult;
  lResult.Kind = TPreviewKind::Refused;
  lResult.OwnSize = pOwn;
  lResult.Error = pWhy;
  return lResult;
}

// Whether an image in a data: URL stays inside the limits a picture file has.
bool DataImageWithinLimits(const QString& pUrl)
{
  // A data: URL without a comma has no payload to measure; it counts as outside the limits and the
  // caller drops it.
  const qsizetype lComma = pUrl.indexOf(QLatin1Char(','));
  if (lComma < 0)
    return false;
  const QString lHead = pUrl.left(lComma);
  QByteArray lData = pUrl.mid(lComma + 1).toLatin1();
  lData = lHead.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive) ? QByteArray::fromBase64(lData)
                                                                        : QByteArray::fromPercentEncoding(lData);
  QBuffer lBuffer(&lData);
  lBuffer.open(QIODevice::ReadOnly);
  QImageReader lReader(&lBuffer);
  // Asks the reader for the dimensions without decoding the picture. If they cannot be told, the
  // size is invalid and the answer is false.
  const QSize lSize = lReader.size();
  return lSize.isValid() && qint64(lSize.width()) * lSize.height() * 4 <= cAllocationLimitBytes;
}

// Letters, digits and the underscore make up words, so a whole-word search for "foo" passes over
// "foo_bar".
bool IsWordCharacter(QChar pChar)
{
  return pChar.isLetterOrNumber() || pChar == QLatin1Char('_');
}

} // namespace

QString PreviewKindName(TPreviewKind pKind)
{
  switch (pKind) {
  case TPreviewKind::Image: return QStringLiteral("image");
  case TPreviewKind::Svg: return QStringLiteral("svg");
  case TPreviewKind::Text: return QStringLiteral("text");
  case TPreviewKind::Pdf: return QStringLiteral("pdf");
  case TPreviewKind::Thumbnail: return QStringLiteral("thumbnail");
  case TPreviewKind::Refused: return QStringLiteral("refused");
  case TPreviewKind::None: break;
  }
  return QStringLiteral("none");
}

TPreviewKind BuiltInPreviewForType(const QMimeType& pType)
{
  if (!pType.isValid())
    return TPreviewKind::None;
  const QString lName = pType.name();
  // Tested before the general image branch, so that a drawing goes to the SVG renderer even where
  // QImageReader lists the type as one it reads.
  if (lName == QLatin1String("image/svg+xml"))
    return TPreviewKind::Svg;
  if (lName == QLatin1String("application/pdf"))
    return TPreviewKind::Pdf;
  // Only the exact type matches here. Source code such as text/x-c++src gets None and reaches Text
  // through its ancestors in BuiltInPreviewFor.
  if (lName == QLatin1String("text/plain"))
    return TPreviewKind::Text;
  // Read once; the list is the same for the life of the process.
  static const QList<QByteArray> sPictureTypes = QImageReader::supportedMimeTypes();
  if (lName.startsWith(QLatin1String("image/")) && sPictureTypes.contains(lName.toLatin1()))
    return TPreviewKind::Image;
  return TPreviewKind::None;
}

TPreviewKind BuiltInPreviewFor(const QString& pPath, QString* pMimeName)
{
  const QMimeDatabase lDatabase;
  QByteArray lHead;
  {
    const TDescriptor lFile(OpenForPreview(pPath));
    // If the file cannot be opened the head stays empty and the type has to come from the name.
    if (lFile.Get() >= 0)
      lHead = ReadHead(lFile.Get(), cMimeSniffBytes);
  }
  const QString lName = pPath.mid(pPath.lastIndexOf(QLatin1Char('/')) + 1);
  const QMimeType lByContent = lDatabase.mimeTypeForFileNameAndData(lName, lHead);
  // MatchExtension looks at the name alone, so the bare file name is enough and the file is not
  // touched.
  const QMimeType lByName = lDatabase.mimeTypeForFile(lName, QMimeDatabase::MatchExtension);
  if (pMimeName)
    *pMimeName = lByContent.name();
  // The type itself first, then the name's, then the families of both in their order.
  QList<QMimeType> lCandidates{lByContent, lByName};
  // Ancestors come after both types themselves because the first match wins: an SVG is also XML
  // and so plain text, and would otherwise risk being shown as its source.
  for (const QMimeType& lType : {lByContent, lByName})
    for (const QString& lAncestor : lType.allAncestors())
      lCandidates.append(lDatabase.mimeTypeForName(lAncestor));
  for (const QMimeType& lType : lCandidates) {
    const TPreviewKind lKind = BuiltInPreviewForType(lType);
    if (lKind != TPreviewKind::None)
      return lKind;
  }
  return TPreviewKind::None;
}

TPreviewPicture DecodePreviewImage(const QString& pPath, const QSize& pBox)
{
  TPreviewPicture lResult;
  QByteArray lContent;
  bool lTooLarge = false;
  if (!ReadWhole(pPath, cMaxPreviewPictureFile, lContent, lTooLarge)) {
    if (lTooLarge)
      return Refused({}, QStringLiteral("The file is too large to preview."));
    lResult.Error = QStringLiteral("The file could not be read.");
    return lResult;
  }
  QBuffer lBuffer(&lContent);
  lBuffer.open(QIODevice::ReadOnly);
  QImageReader lReader(&lBuffer);
  lReader.setAllocationLimit(cPreviewAllocationLimitMiB);
  // This comes from the header, before any pixel is decoded; the checks that follow depend on it.
  // A format that does not report its size ends as "could not be read".
  lResult.OwnSize = lReader.size();
  if (!lReader.canRead() || !lResult.OwnSize.isValid() || lResult.OwnSize.isEmpty()) {
    lResult.Error = QStringLiteral("The picture could not be read.");
    return lResult;
  }
  const QSize lOwn = lResult.OwnSize;
  if (qint64(lOwn.width()) * lOwn.height() > cMaxPreviewPixels)
    return Refused(lOwn, QStringLiteral("The picture is too large to preview."));
  const QSize lTarget = FitInto(lOwn, pBox, false);
  // What the decoder allocates: the scaled picture where it decodes scaled, else all of it.
  const bool lDecodesScaled = lReader.supportsOption(QImageIOHandler::ScaledSize);
  // Take a picture of 12000 x 9000 in a box of 800 x 600. It has 108 million pixels and passes the
  // pixel limit. Decoded scaled it needs under 2 MB; a format that must decode it whole needs 432
  // MB and is refused.
  const QSize lAllocated = lDecodesScaled ? lTarget : lOwn;
  if (qint64(lAllocated.width()) * lAllocated.height() * 4 > cAllocationLimitBytes)
    return Refused(lOwn, QStringLiteral("The picture is too large to preview."));
  if (lTarget != lOwn)
    lReader.setScaledSize(lTarget);
  lResult.Picture = lReader.read();
  if (lResult.Picture.isNull()) {
    lResult.Error = QStringLiteral("The picture could not be read.");
    return lResult;
  }
  // Kind is set only once a picture exists, so the early returns above leave it at None.
  lResult.Kind = TPreviewKind::Image;
  return lResult;
}

// Copies the document token by token from reader to writer and leaves out what is not wanted.
// Comments are not copied either, but do not count in pDropped.
QByteArray WithoutExternalReferences(const QByteArray& pSvg, int* pDropped)
{
  int lDropped = 0;
  QByteArray lOut;
  QXmlStreamReader lReader(pSvg);
  QXmlStreamWriter lWriter(&lOut);
  while (!lReader.atEnd()) {
    switch (lReader.readNext()) {
    case QXmlStreamReader::StartDocument: lWriter.writeStartDocument(); break;
    case QXmlStreamReader::EndDocument: lWriter.writeEndDocument(); break;
    case QXmlStreamReader::StartElement: {
      // Declarations are written before the start tag because the writer then attaches them to the
      // next element. Written without them, a prefixed element would get a prefix made up by the
      // writer.
      for (const QXmlStreamNamespaceDeclaration& lDeclaration : lReader.namespaceDeclarations())
        if (lDeclaration.prefix().isEmpty())
          lWriter.writeDefaultNamespace(lDeclaration.namespaceUri().toString());
        else
          lWriter.writeNamespace(lDeclaration.namespaceUri().toString(), lDeclaration.prefix().toString());
      lWriter.writeStartElement(lReader.namespaceUri().toString(), lReader.name().toString());
      for (const QXmlStreamAttribute& lAttribute : lReader.attributes()) {
        // The local name without its prefix, so href and xlink:href are treated alike, as are base
        // and xml:base.
        const QString lName = lAttribute.name().toString();
        const QString lValue = lAttribute.value().trimmed().toString();
        const bool lIsReference = lName == QLatin1String("href") || lName == QLatin1String("base");
        // Fragments and data: URLs count as inside the document. An embedded image must also pass
        // DataImageWithinLimits, as its few bytes may claim a huge size.
        const bool lInside =
            lValue.startsWith(QLatin1Char('#')) ||
            (lValue.startsWith(QLatin1String("data:"), Qt::CaseInsensitive) &&
             (!lValue.startsWith(QLatin1String("data:image/"), Qt::CaseInsensitive) || DataImageWithinLimits(lValue)));
        // A base attribute is dropped whatever its value, since it changes what the relative
        // references below it point to.
        if (lIsReference && !(lName == QLatin1String("href") && lInside)) {
          ++lDropped;
          continue;
        }
        lWriter.writeAttribute(lAttribute);
      }
      break;
    }
    case QXmlStreamReader::EndElement: lWriter.writeEndElement(); break;
    case QXmlStreamReader::Characters:
      if (lReader.isCDATA())
        lWriter.writeCDATA(lReader.text().toString());
      else
        lWriter.writeCharacters(lReader.text().toString());
      break;
    case QXmlStreamReader::DTD:
    case QXmlStreamReader::EntityReference:
    case QXmlStreamReader::ProcessingInstruction:
      // A document type may declare entities and a style-sheet instruction names a file:
      // neither reaches the renderer.
      ++lDropped;
      break;
    default: break;
    }
  }
  if (pDropped)
    *pDropped = lDropped;
  // After a parse error lOut holds only part of the drawing. It is discarded, and RenderPreviewSvg
  // takes the empty result as unreadable.
  if (lReader.hasError())
    return {};
  return lOut;
}

TPreviewPicture RenderPreviewSvg(const QString& pPath, const QSize& pBox)
{
  TPreviewPicture lResult;
  QByteArray lContent;
  bool lTooLarge = false;
  if (!ReadWhole(pPath, cMaxPreviewSvgFile, lContent, lTooLarge)) {
    if (lTooLarge)
      return Refused({}, QStringLiteral("The drawing is too large to preview."));
    lResult.Error = QStringLiteral("The file could not be read.");
    return lResult;
  }
  const QByteArray lSafe = WithoutExternalReferences(lContent);
  QSvgRenderer lRenderer;
  if (lSafe.isEmpty() || !lRenderer.load(lSafe) || !lRenderer.isValid()) {
    lResult.Error = QStringLiteral("The drawing could not be read.");
    return lResult;
  }
  lResult.OwnSize = lRenderer.defaultSize();
  // Enlarging is allowed here, since vector content can be drawn at any size: a 16 x 16 icon in a
  // box of 320 x 200 is rendered at 200 x 200.
  QSize lTarget = FitInto(lResult.OwnSize, pBox, true);
  if (!lTarget.isValid() || lTarget.isEmpty())
    lTarget = pBox;
  // The target may still be empty when both the drawing and the box give no size, and no image
  // could be made from that.
  if (!lTarget.isValid() || lTarget.isEmpty() || qint64(lTarget.width()) * lTarget.height() * 4 > cAllocationLimitBytes)
    return Refused(lResult.OwnSize, QStringLiteral("The drawing is too large to preview."));
  QImage lPicture(lTarget, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined pixels; without the fill they would show through wherever the
  // drawing paints nothing.
  lPicture.fill(Qt::transparent);
  {
    // The inner block ends the painter before the image is copied into the result.
    QPainter lPainter(&lPicture);
    lRenderer.render(&lPainter, QRectF(QPointF(0, 0), QSizeF(lTarget)));
  }
  lResult.Picture = lPicture;
  lResult.Kind = TPreviewKind::Svg;
  return lResult;
}

bool PreviewTextCanLoad(const QString& pPath)
{
  struct stat lStatus
  {
  };
  const TDescriptor lFile(OpenForPreview(pPath, &lStatus));
  if (lFile.Get() < 0 || lStatus.st_size > cMaxTextFileSize)
    return false;
  const QByteArray lHead = ReadHead(lFile.Get(), cTextTestBytes);
  // The mark is tested first because UTF-16 text would fail the byte test: its own mark, FF FE,
  // contains 0xFF.
  if (TBOM::Detect(lHead.left(4)).Length > 0)
    return true;
  for (const char lByte : lHead) {
    // char may be signed. Without the cast every byte from 0x80 up would be negative, count as
    // below 0x20 and rule out accented text.
    const auto lValue = static_cast<unsigned char>(lByte);
    if (lValue == 0xFF || (lValue < 0x20 && lValue != 0x00 && lValue != 0x09 && lValue != 0x0A && lValue != 0x0D))
      return false;
  }
  // An empty file has no byte that speaks against it and so counts as text.
  return true;
}

QString DecodePreviewText(const QByteArray& pBytes, bool* pEncodingError)
{
  const TBOM lBOM = TBOM::Detect(pBytes);
  const QByteArray lBody = pBytes.mid(lBOM.Length);
  QString lText;
  bool lError = false;
  if (lBOM.Encoding == TEncodingKind::Ansi) {
    lText = AnsiToText(lBody);
  } else {
    // Stateless makes an incomplete sequence at the end an error instead of something held back
    // for a next call. That is why ReadPreviewText trims a cut tail before it decodes.
    QStringDecoder lDecoder(lBOM.Encoding == TEncodingKind::Utf8      ? QStringConverter::Utf8
                            : lBOM.Encoding == TEncodingKind::Utf16LE ? QStringConverter::Utf16LE
                                                                      : QStringConverter::Utf16BE,
                            QStringConverter::Flag::Stateless);
    lText = lDecoder.decode(lBody);
    lError = lDecoder.hasError();
  }
  if (pEncodingError)
    *pEncodingError = lError;
  return lText;
}

TPreviewText ReadPreviewText(const QString& pPath)
{
  TPreviewText lResult;
  struct stat lStatus
  {
  };
  const TDescriptor lFile(OpenForPreview(pPath, &lStatus));
  if (lFile.Get() < 0) {
    lResult.Error = QStringLiteral("The file could not be read.");
    return lResult;
  }
  QByteArray lBytes = ReadHead(lFile.Get(), cMaxPreviewText);
  lResult.Truncated = lStatus.st_size > lBytes.size();
  if (lResult.Truncated) {
    // A character cut at the end is left out rather than shown as an error.
    const TBOM lBOM = TBOM::Detect(lBytes);
    if (lBOM.Encoding == TEncodingKind::Utf8) {
      qsizetype lEnd = lBytes.size();
      qsizetype lBack = 0;
      // Steps back over continuation bytes (10xxxxxx) to the lead byte. If the euro sign E2 82 AC
      // is cut after 82, the loop passes 82, finds E2 and the text ends before it. After a plain
      // ASCII byte nothing is removed.
      while (lBack < 4 && lEnd > 0 && (static_cast<unsigned char>(lBytes.at(lEnd - 1)) & 0xC0) == 0x80) {
        --lEnd;
        ++lBack;
      }
      if (lEnd > 0 && static_cast<unsigned char>(lBytes.at(lEnd - 1)) >= 0xC0)
        lBytes.truncate(lEnd - 1);
    } else if (lBOM.Encoding != TEncodingKind::Ansi && lBytes.size() % 2 != 0) {
      // UTF-16 units are two bytes, so an odd last byte is half a unit.
      lBytes.chop(1);
    }
  }
  bool lError = false;
  QString lText = DecodePreviewText(lBytes, &lError);
  if (lError) {
    lResult.Error = QStringLiteral("Encoding error. File doesn't seem to be a valid text file.");
    return lResult;
  }
  // The text box counts a line break as one character; so do the hits.
  lText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  lResult.Text = std::move(lText);
  lResult.Ok = true;
  return lResult;
}

TPreviewPdf OpenPreviewPdf(const QString& pPath)
{
  TPreviewPdf lResult;
  const TDescriptor lFile(OpenForPreview(pPath));
  if (lFile.Get() < 0) {
    lResult.Error = QStringLiteral("The file could not be read.");
    return lResult;
  }
  // The document reads the descriptor opened here (a regular file, the name's bytes as they
  // are), through its own handle on it.
  // The document may be handed to the main thread (moveToThread) and then dropped by the
  // worker: it is deleted on the thread it belongs to.
  std::shared_ptr<QPdfDocument> lDocument(new QPdfDocument, [](QPdfDocument* pDocument) {
    if (pDocument->thread() == QThread::currentThread())
      delete pDocument;
    else
      pDocument->deleteLater();
  });
  const QPdfDocument::Error lError = lDocument->load(QStringLiteral("/proc/self/fd/%1").arg(lFile.Get()));
  // A document without pages is treated as a failure too, so the size of page 0 can be asked for
  // below.
  if (lError != QPdfDocument::Error::None || lDocument->status() != QPdfDocument::Status::Ready ||
      lDocument->pageCount() <= 0) {
    lResult.Error = QStringLiteral("The PDF document could not be opened.");
    return lResult;
  }
  lResult.Pages = lDocument->pageCount();
  lResult.FirstPageSize = lDocument->pagePointSize(0);
  lResult.Document = std::move(lDocument);
  return lResult;
}

// Collects the hits through lAdd, which counts each one and joins neighbours. "ab" in "abab" is
// found at 0 and 2: the list holds the single range (0, 4) while pFound receives 2.
QList<std::pair<int, int>> FindPreviewHits(const QString& pText, const QString& pTerm,
                                           const TSelectionOptions& pOptions, int* pFound)
{
  QList<std::pair<int, int>> lHits;
  int lFound = 0;
  const auto lAdd = [&lHits, &lFound](int pStart, int pLength) {
    ++lFound;
    if (!lHits.isEmpty() && lHits.last().first + lHits.last().second == pStart)
      lHits.last().second += pLength;
    else
      lHits.append({pStart, pLength});
  };
  // An empty term would match at every position, so it finds nothing.
  if (!pTerm.isEmpty()) {
    if (pOptions.RegEx) {
      const QRegularExpression lExpression(pTerm, QRegularExpression::CaseInsensitiveOption |
                                                      QRegularExpression::MultilineOption);
      // An invalid expression, as while the user is still typing it, gives no hits and no error.
      // IgnoreCase and WholeWord are not looked at in this branch.
      if (lExpression.isValid()) {
        QRegularExpressionMatchIterator lMatches = lExpression.globalMatch(pText);
        while (lMatches.hasNext()) {
          const QRegularExpressionMatch lMatch = lMatches.next();
          if (lMatch.capturedLength() > 0)
            lAdd(int(lMatch.capturedStart()), int(lMatch.capturedLength()));
        }
      }
    } else {
      const Qt::CaseSensitivity lCase = pOptions.IgnoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
      qsizetype lAt = pText.indexOf(pTerm, 0, lCase);
      while (lAt >= 0) {
        const qsizetype lEnd = lAt + pTerm.size();
        // The start and the end of the text count as word boundaries. For "cat" in "cat, concat"
        // the hit at 0 is whole; the one at 8 follows an "n" and is not.
        const bool lWhole = (lAt == 0 || !IsWordCharacter(pText.at(lAt - 1))) &&
                            (lEnd >= pText.size() || !IsWordCharacter(pText.at(lEnd)));
        if (!pOptions.WholeWord || lWhole)
          lAdd(int(lAt), int(pTerm.size()));
        lAt = pText.indexOf(pTerm, lAt + 1, lCase);
      }
    }
  }
  if (pFound)
    *pFound = lFound;
  return lHits;
}
