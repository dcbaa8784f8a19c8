/*
 * Encodes a picture into a temporary file beside the target and moves it over the target as the
 * last step. Size and format are checked before that file exists, so such a refusal leaves nothing
 * to remove. After that, encoding and disk errors gather in one string, and a single place behind
 * the close deletes the file and raises.
 */
#include "treemap/Qiv.Treemap.Export.h"

#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.IO.Files.Temporary.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"

#include <QFile>
#include <QImageWriter>
#include <algorithm>
#include <cerrno>
#include <unistd.h>

void CheckTreemapPictureSize(QSize pSize)
{
  // The sides alone do not bound the memory: 16384 x 16384 passes both side tests but needs 1 GiB,
  // while 8192 x 8192 takes exactly 256 MiB and is allowed. The product is widened to 64 bits
  // first, as it can overflow an int.
  if (pSize.width() < 1 || pSize.height() < 1 || pSize.width() > cTreemapMaxPictureSide ||
      pSize.height() > cTreemapMaxPictureSide || int64_t(pSize.width()) * pSize.height() * 4 > cTreemapMaxPictureBytes)
    throw ETreemapPictureError(
        Format(ResStr("A picture of %s x %s pixels cannot be made: at most %s pixels per side and %s MiB are allowed."),
               {QString::number(pSize.width()), QString::number(pSize.height()),
                QString::number(cTreemapMaxPictureSide), QString::number(cTreemapMaxPictureBytes / (1024 * 1024))}));
}

int ClampTreemapJpegQuality(int pQuality) noexcept
{
  return std::clamp(pQuality, 1, 100);
}

void SaveTreemapPicture(const QImage& pPicture, const QString& pPath, const QByteArray& pFormat, int pQuality,
                        const QString& pTitle)
{
  CheckTreemapPictureSize(pPicture.size());
  const QByteArray lFormat = pFormat.toLower();
  if (!QImageWriter::supportedImageFormats().contains(lFormat))
    throw ETreemapPictureError(
        Format(ResStr("Pictures of the format \"%s\" cannot be written: %s"), {QString::fromLatin1(pFormat), pPath}));
  QString lPartial;
  const int lHandle = TTemporaryFiles::CreateBeside(pPath, lPartial);
  const QByteArray lPartialName = EncodeFileName(lPartial);
  QString lError;
  {
    QFile lFile;
    // The descriptor has to outlive lFile, because fsync needs it after the block.
    if (!lFile.open(lHandle, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
      lError = lFile.errorString();
    else {
      QImageWriter lWriter(&lFile, lFormat);
      if (lFormat == "jpeg" || lFormat == "jpg") {
        lWriter.setQuality(ClampTreemapJpegQuality(pQuality));
        if (!pTitle.isEmpty())
          lWriter.setText(QStringLiteral("Title"), pTitle);
      }
      if (!lWriter.write(pPicture))
        lError = lWriter.errorString();
      else if (!lFile.flush())
        lError = lFile.errorString();
    }
  }
  // The flush handed Qt's buffer to the system; syncing before the rename keeps the target's name
  // from pointing at unwritten data.
  if (lError.isEmpty() && ::fsync(lHandle) != 0)
    lError = QString::fromLocal8Bit(strerror(errno));
  ::close(lHandle);
  if (!lError.isEmpty()) {
    ::unlink(lPartialName.constData());
    throw ETreemapPictureError(Format(ResStr("The picture could not be written to %s: %s"), {pPath, lError}));
  }
  // rename replaces a link at the target itself, never what it points to.
  if (::rename(lPartialName.constData(), EncodeFileName(pPath).constData()) != 0) {
    // errno is taken before unlink can overwrite it.
    const uint32_t lCode = SetLastErrorFromErrno(errno);
    ::unlink(lPartialName.constData());
    throw EOSError::CreateFromCodeWithInfo(lCode, pPath);
  }
}
