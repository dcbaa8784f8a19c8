/*
 * Translates between file paths and the clipboard or drag formats, and picks out dragged content
 * that has no file behind it. CreateMimeData writes a URI list and a cut/copy list; ReadMimeData
 * turns either back into paths through PathOfFileUri and sets Foreign for whatever it cannot map
 * to a local file. FindVirtualItem chooses one content format and a file name, which
 * TVirtualItemDataObject later uses to fetch the bytes. TMimeDataObject reads its data at
 * construction and keeps only the result.
 */
#include "presenters/framework/Qiv.Presenter.DragData.h"

#include "fileops/Qiv.RemoteStorage.Clipboard.h"
#include "platform/Platform.FileNames.h"

#include <QMimeDatabase>
#include <QUrl>

namespace TDragData {

bool PathOfFileUri(const QByteArray& pUri, QString& pPath)
{
  const QByteArray lScheme = QByteArrayLiteral("file:");
  if (pUri.size() < lScheme.size() || pUri.left(lScheme.size()).toLower() != lScheme)
    return false;
  QByteArray lRest = pUri.mid(lScheme.size());
  if (lRest.startsWith("//")) {
    const qsizetype lSlash = lRest.indexOf('/', 2);
    if (lSlash < 0)
      return false;
    const QByteArray lHost = lRest.mid(2, lSlash - 2).toLower();
    if (!lHost.isEmpty() && lHost != "localhost")
      return false;
    lRest = lRest.mid(lSlash);
  }
  // Tested before decoding: a raw "?" or "#" starts a query or fragment, while "%3F" and "%23"
  // belong to the file name and must pass.
  if (!lRest.startsWith('/') || lRest.contains('?') || lRest.contains('#'))
    return false;
  const QByteArray lBytes = QByteArray::fromPercentEncoding(lRest);
  // "%00" becomes a NUL only through decoding, and the system's file calls would end the path
  // there.
  if (lBytes.contains('\0'))
    return false;
  pPath = DecodeFileName(lBytes);
  return true;
}

std::unique_ptr<QMimeData> CreateMimeData(const QStringList& pPaths, bool pCut)
{
  QList<QByteArray> lUris;
  // Paths that cannot be expressed as a file URI are skipped, and when none remain the result
  // carries no format at all.
  for (const QString& lPath : pPaths)
    if (TQivDropFiles::IsFileSystemPath(lPath) && !FileNameHasNul(lPath))
      lUris.append(EncodedFileUri(lPath));
  auto lData = std::make_unique<QMimeData>();
  if (lUris.isEmpty())
    return lData;
  lData->setData(QString::fromLatin1(cUriListFormat), lUris.join("\r\n") + "\r\n");
  // The verb stands on its own first line, which ReadMimeData reads back to tell a move from a
  // copy.
  lData->setData(QString::fromLatin1(cCopiedFilesFormat),
                 (pCut ? QByteArrayLiteral("cut\n") : QByteArrayLiteral("copy\n")) + lUris.join('\n'));
  return lData;
}

TDroppedFiles ReadMimeData(const QMimeData& pMimeData)
{
  TDroppedFiles lFiles;
  QList<QByteArray> lUris;
  const QString lUriList = QString::fromLatin1(cUriListFormat);
  const QString lCopied = QString::fromLatin1(cCopiedFilesFormat);
  // Each format is fetched once (from another program it comes over the window system).
  const QByteArray lCopiedData = pMimeData.hasFormat(lCopied) ? pMimeData.data(lCopied) : QByteArray();
  const QByteArray lUriListData = pMimeData.hasFormat(lUriList) ? pMimeData.data(lUriList) : QByteArray();
  // Outside input: a list beyond the drop limits is refused as a whole, before it is split.
  if (int64_t(lCopiedData.size()) > cMaxDropBytes || int64_t(lUriListData.size()) > cMaxDropBytes) {
    lFiles.Foreign = true;
    return lFiles;
  }
  if (!lCopiedData.isEmpty()) {
    QList<QByteArray> lLines = UriListLines(lCopiedData);
    if (!lLines.isEmpty() && (lLines.first() == "cut" || lLines.first() == "copy")) {
      lFiles.Cut = lLines.first() == "cut";
      lLines.removeFirst();
    }
    lUris = lLines;
  }
  // When both formats are present the URI list supplies the files, while Cut keeps what the verb
  // line said.
  if (pMimeData.hasFormat(lUriList))
    lUris = UriListLines(lUriListData);
  if (int64_t(lUris.size()) > cMaxClipboardEntries) {
    lFiles.Foreign = true;
    return lFiles;
  }
  // Reading goes on after a foreign entry, so Paths can be filled although Foreign is set.
  for (const QByteArray& lUri : lUris) {
    QString lPath;
    if (PathOfFileUri(lUri, lPath))
      lFiles.Paths.append(lPath);
    else
      lFiles.Foreign = true;
  }
  return lFiles;
}

namespace {

// The bytes of pFormat, empty when there are more than pMaxBytes.
QByteArray BoundedData(const QMimeData& pMimeData, const QString& pFormat, int64_t pMaxBytes)
{
  if (!pMimeData.hasFormat(pFormat))
    return {};
  QByteArray lData = pMimeData.data(pFormat);
  return int64_t(lData.size()) > pMaxBytes ? QByteArray() : lData;
}

bool IsContentFormat(const QString& pFormat, bool pNamed)
{
  static const char* const cPrivate[] = {"x-special/", "application/x-qt-",  "application/x-moz-", "text/x-moz-",
                                         "text/_moz_", "application/x-kde-", "chromium/"};
  const qsizetype lSlash = pFormat.indexOf(QLatin1Char('/'));
  // Needs text on both sides of the slash, so names such as "TARGETS" or "image/" are refused.
  if (lSlash <= 0 || lSlash == pFormat.size() - 1 || pFormat.contains(QLatin1Char(' ')))
    return false;
  if (pFormat == QLatin1String(cUriListFormat))
    return false;
  for (const char* lPrefix : cPrivate)
    if (pFormat.startsWith(QLatin1String(lPrefix), Qt::CaseInsensitive))
      return false;
  // Text may be a selection rather than a file: only when the source names a file.
  return pNamed || !pFormat.startsWith(QLatin1String("text/"), Qt::CaseInsensitive);
}

} // namespace

TVirtualItem FindVirtualItem(const QMimeData& pMimeData)
{
  TVirtualItem lItem;
  const QString lSuggested = QStringLiteral("application/x-kde-suggestedfilename");
  lItem.Name = QString::fromUtf8(BoundedData(pMimeData, lSuggested, 4096)).trimmed();
  const bool lNamed = !lItem.Name.isEmpty();
  // The first usable format in the order the source lists them is taken.
  for (const QString& lFormat : pMimeData.formats())
    if (IsContentFormat(lFormat, lNamed)) {
      lItem.Format = lFormat;
      break;
    }
  if (lItem.Format.isEmpty())
    return {};
  if (lItem.Name.isEmpty()) {
    const QList<QByteArray> lUris =
        UriListLines(BoundedData(pMimeData, QString::fromLatin1(cUriListFormat), cMaxDropBytes));
    if (!lUris.isEmpty())
      lItem.Name = QUrl(QString::fromUtf8(lUris.first())).fileName();
  }
  if (lItem.Name.isEmpty())
    lItem.Name = TQivDropFiles::cDefaultFileName;
  const QMimeType lType = QMimeDatabase().mimeTypeForName(lItem.Format);
  // A dot at position 0 does not count as an extension. With image/png, "photo" becomes
  // "photo.png", while "photo.jpg" stays as it is.
  if (lItem.Name.lastIndexOf(QLatin1Char('.')) <= 0 && lType.isValid() && !lType.preferredSuffix().isEmpty())
    lItem.Name += QLatin1Char('.') + lType.preferredSuffix();
  return lItem;
}

} // namespace TDragData

// Only the address of pMimeData is kept, so it must outlive this object.
TVirtualItemDataObject::TVirtualItemDataObject(const QMimeData& pMimeData, TDragData::TVirtualItem pItem)
    : fMimeData(&pMimeData)
    , fItem(std::move(pItem))
{
}

bool TVirtualItemDataObject::GetFileContents(int pIndex, int64_t pMaxBytes, QByteArray& pContents)
{
  if (pIndex != 0 || !fMimeData || !fMimeData->hasFormat(fItem.Format))
    return false;
  pContents = fMimeData->data(fItem.Format);
  // The size is known only after the fetch, so pContents is already filled when an oversized item
  // returns false.
  return int64_t(pContents.size()) <= pMaxBytes;
}

TMimeDataObject::TMimeDataObject(const QMimeData& pMimeData)
    : fFiles(TDragData::ReadMimeData(pMimeData))
{
}

TMimeDataObject::TMimeDataObject(TDragData::TDroppedFiles pFiles)
    : fFiles(std::move(pFiles))
{
}

// One foreign entry withholds the whole list, so a drop is never carried out in part.
QStringList TMimeDataObject::GetFileNames()
{
  return fFiles.Foreign ? QStringList() : fFiles.Paths;
}
