#include "presenters/framework/Qiv.Presenter.DragData.h"

#include "platform/Platform.FileNames.h"

#include <QUrl>

namespace TDragData {

namespace {

// The lines of a URI list without CR, blanks at the ends, empty lines and comments.
QList<QByteArray> UriLinesOf(const QByteArray& pData)
{
  QList<QByteArray> lLines;
  for (const QByteArray& lLine : pData.split('\n')) {
    const QByteArray lUri = lLine.trimmed();
    if (!lUri.isEmpty() && !lUri.startsWith('#'))
      lLines.append(lUri);
  }
  return lLines;
}

} // namespace

QByteArray FileUriOfPath(const QString& pPath)
{
  return QByteArrayLiteral("file://") + EncodeFileName(pPath).toPercentEncoding("/");
}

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
  if (!lRest.startsWith('/') || lRest.contains('?') || lRest.contains('#'))
    return false;
  const QByteArray lBytes = QByteArray::fromPercentEncoding(lRest);
  if (lBytes.contains('\0'))
    return false;
  pPath = DecodeFileName(lBytes);
  return true;
}

std::unique_ptr<QMimeData> CreateMimeData(const QStringList& pPaths, bool pCut)
{
  QList<QByteArray> lUris;
  for (const QString& lPath : pPaths)
    if (TQivDropFiles::IsFileSystemPath(lPath) && !FileNameHasNul(lPath))
      lUris.append(FileUriOfPath(lPath));
  auto lData = std::make_unique<QMimeData>();
  if (lUris.isEmpty())
    return lData;
  lData->setData(QString::fromLatin1(cUriListFormat), lUris.join("\r\n") + "\r\n");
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
  if (pMimeData.hasFormat(lCopied)) {
    QList<QByteArray> lLines = UriLinesOf(pMimeData.data(lCopied));
    if (!lLines.isEmpty() && (lLines.first() == "cut" || lLines.first() == "copy")) {
      lFiles.Cut = lLines.first() == "cut";
      lLines.removeFirst();
    }
    lUris = lLines;
  }
  if (pMimeData.hasFormat(lUriList))
    lUris = UriLinesOf(pMimeData.data(lUriList));
  for (const QByteArray& lUri : lUris) {
    QString lPath;
    if (PathOfFileUri(lUri, lPath))
      lFiles.Paths.append(lPath);
    else
      lFiles.Foreign = true;
  }
  return lFiles;
}

} // namespace TDragData

TMimeDataObject::TMimeDataObject(const QMimeData& pMimeData)
    : fFiles(TDragData::ReadMimeData(pMimeData))
{
}

TMimeDataObject::TMimeDataObject(TDragData::TDroppedFiles pFiles)
    : fFiles(std::move(pFiles))
{
}

QStringList TMimeDataObject::GetFileNames()
{
  return fFiles.Foreign ? QStringList() : fFiles.Paths;
}
