/*
 * Answers the two content-based columns for one path and keeps each result. Value picks the column
 * and formats what MimeDescription or ImageSize gives; both work on the bytes that Head loads on
 * its first call. The optionals tell "not asked yet" from "asked, nothing found", so a file that
 * could not be opened is not tried again.
 */
#include "gui/foundation/Qiv.UI.ShellColumnValues.h"

#include "core/files/Qiv.IO.Files.h"
#include "presenters/columns/Qiv.ColumnManager.h"

#include <QBuffer>
#include <QImageReader>
#include <QMimeDatabase>
#include <QMimeType>
#include <cerrno>
#include <unistd.h>

TShellFileColumnValues::TShellFileColumnValues(const QString& pPath)
    : fPath(pPath)
{
}

bool TShellFileColumnValues::IsSupported(const TShellColumnId& pColumn)
{
  return pColumn == TBaseColumnManager::MimeDescriptionColumn() || pColumn == TBaseColumnManager::ImageSizeColumn();
}

const QByteArray& TShellFileColumnValues::Head()
{
  if (fHead)
    return *fHead;
  fHead.emplace();
  // Counts the attempt before the open, so a file that cannot be opened gives 1 as well.
  ++fReads;
  int lHandle = -1;
  if (TFile::TryOpenRegularFile(fPath, lHandle) != 0)
    return *fHead;
  fReadable = true;
  fHead->resize(cMaxHeadBytes);
  qint64 lRead = 0;
  // read may deliver less than asked, so the loop runs to the limit, the end of the file or an
  // error. A 1000-byte file gives 1000, then 0, and the buffer shrinks from 262144 to 1000 bytes.
  while (lRead < cMaxHeadBytes) {
    const ssize_t lCount = ::read(lHandle, fHead->data() + lRead, size_t(cMaxHeadBytes - lRead));
    if (lCount < 0 && errno == EINTR)
      continue;
    if (lCount <= 0)
      break;
    lRead += lCount;
  }
  ::close(lHandle);
  fHead->resize(lRead);
  return *fHead;
}

QString TShellFileColumnValues::MimeDescription()
{
  if (!fMimeDescription) {
    const QByteArray& lHead = Head();
    // Stored before the check, so an unreadable file keeps an empty description.
    fMimeDescription = QString();
    if (!fReadable)
      return *fMimeDescription;
    // A format the content names wins over the name (a picture named .txt is a picture);
    // text and unknown content go by name and content together.
    const QMimeDatabase lDatabase;
    QMimeType lType = lDatabase.mimeTypeForData(lHead);
    if (!lType.isValid() || lType.isDefault() || lType.inherits(QStringLiteral("text/plain")) || lHead.isEmpty())
      lType = lDatabase.mimeTypeForFileNameAndData(fPath.mid(fPath.lastIndexOf(QLatin1Char('/')) + 1), lHead);
    if (lType.isValid())
      fMimeDescription = lType.comment().trimmed();
  }
  return *fMimeDescription;
}

QSize TShellFileColumnValues::ImageSize()
{
  if (!fImageSize) {
    QByteArray lHead = Head(); // the buffer reads a copy; Head() stays as read
    QBuffer lBuffer(&lHead);
    lBuffer.open(QIODevice::ReadOnly);
    QImageReader lReader(&lBuffer);
    fImageSize = lReader.canRead() ? lReader.size() : QSize();
  }
  return *fImageSize;
}

QVariant TShellFileColumnValues::Value(const TShellColumnId& pColumn)
{
  if (pColumn == TBaseColumnManager::MimeDescriptionColumn()) {
    const QString lDescription = MimeDescription();
    return lDescription.isEmpty() ? QVariant() : QVariant(lDescription);
  }
  if (pColumn == TBaseColumnManager::ImageSizeColumn()) {
    const QSize lSize = ImageSize();
    // The invalid size of a file that is no readable picture becomes a Null value.
    if (!lSize.isValid())
      return {};
    return QStringLiteral("%1 x %2").arg(lSize.width()).arg(lSize.height());
  }
  return {};
}
