#include "shellitems/Qiv.Shell.ThumbnailCache.h"

#include "core/paths/Qiv.Shell.SpecialFolders.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"
#include "platform/Platform.Files.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int cNormalEdge = 128;
constexpr int cLargeEdge = 256;
const QByteArray cPngSignature = QByteArrayLiteral("\x89PNG\r\n\x1a\n");

QString CacheRoot()
{
  return GetSpecialFolderPath(SF_INTERNET_CACHE) + QStringLiteral("/thumbnails");
}

QString EntryName(const QString& pPath)
{
  return QString::fromLatin1(QCryptographicHash::hash(ThumbnailUri(pPath).toUtf8(), QCryptographicHash::Md5).toHex()) +
         QStringLiteral(".png");
}

} // namespace

QString ThumbnailCacheFolder(int pEdge)
{
  return CacheRoot() + (pEdge <= cNormalEdge ? QStringLiteral("/normal") : QStringLiteral("/large"));
}

int ThumbnailCacheEdge(int pEdge)
{
  return pEdge <= cNormalEdge ? cNormalEdge : cLargeEdge;
}

QString ThumbnailUri(const QString& pPath)
{
  return LocalFileUri(pPath);
}

QString ThumbnailCachePath(const QString& pPath, int pEdge)
{
  return ThumbnailCacheFolder(pEdge) + u'/' + EntryName(pPath);
}

QImage ReadCachedThumbnail(const QString& pPath, int64_t pMTime, int pEdge)
{
  const QByteArray lFolderName = EncodeFileName(ThumbnailCacheFolder(pEdge));
  const TDescriptor lFolder(::open(lFolderName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (lFolder.Get() < 0)
    return {};
  const QByteArray lEntryName = EncodeFileName(EntryName(pPath));
  // The entry itself is never followed through a link: another program may have put one
  // there, to make us read what it points to.
  const TDescriptor lFile(
      ::openat(lFolder.Get(), lEntryName.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat lStat;
  if (lFile.Get() < 0 || ::fstat(lFile.Get(), &lStat) != 0 || !S_ISREG(lStat.st_mode))
    return {};
  QByteArray lContent;
  if (!ReadRegularFile(lFile.Get(), cMaxThumbnailEntrySize, lContent) || !lContent.startsWith(cPngSignature))
    return {};
  QBuffer lBuffer(&lContent);
  lBuffer.open(QIODevice::ReadOnly);
  // The keys are read from the picture (the reader's own text list splits keys at ':').
  const QImage lImage = QImageReader(&lBuffer, "png").read();
  if (lImage.text(QStringLiteral("Thumb::URI")) != ThumbnailUri(pPath) ||
      lImage.text(QStringLiteral("Thumb::MTime")) != QString::number(pMTime))
    return {};
  return lImage;
}

int WriteCachedThumbnail(const QString& pPath, int64_t pMTime, int64_t pSize, int pEdge, const QImage& pImage)
{
  if (pImage.isNull())
    return EINVAL;
  const QString lFolderPath = ThumbnailCacheFolder(pEdge);
  int lFolder = -1;
  // The cache's folders are private to the user (0700), as the freedesktop cache asks.
  if (const int lError = MakeFolderPath(lFolderPath, 0700, &lFolder))
    return lError;
  const TDescriptor lFolderHandle(lFolder);

  QImage lImage = pImage.convertToFormat(QImage::Format_ARGB32);
  lImage.setText(QStringLiteral("Thumb::URI"), ThumbnailUri(pPath));
  lImage.setText(QStringLiteral("Thumb::MTime"), QString::number(pMTime));
  lImage.setText(QStringLiteral("Thumb::Size"), QString::number(pSize));
  lImage.setText(QStringLiteral("Software"), QStringLiteral("Korvalin"));
  QByteArray lBytes;
  {
    QBuffer lBuffer(&lBytes);
    lBuffer.open(QIODevice::WriteOnly);
    QImageWriter lWriter(&lBuffer, "png");
    if (!lWriter.write(lImage))
      return EIO;
  }

  const QByteArray lEntryName = EncodeFileName(EntryName(pPath));
  const QByteArray lTemporaryName =
      '.' + lEntryName + '.' + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".tmp";
  // A new file only (never through a link, never one that exists), private to the user.
  const int lFile = ::openat(lFolderHandle.Get(), lTemporaryName.constData(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (lFile < 0)
    return errno;
  TDescriptor lFileHandle(lFile);
  int lError = ::fchmod(lFile, 0600) == 0 ? WriteAllBytes(lFile, lBytes) : errno;
  if (lError == 0)
    lError = lFileHandle.Close();
  // The rename replaces a link at the entry's name instead of writing through it.
  if (lError == 0 &&
      ::renameat(lFolderHandle.Get(), lTemporaryName.constData(), lFolderHandle.Get(), lEntryName.constData()) != 0)
    lError = errno;
  if (lError != 0)
    ::unlinkat(lFolderHandle.Get(), lTemporaryName.constData(), 0);
  return lError;
}
