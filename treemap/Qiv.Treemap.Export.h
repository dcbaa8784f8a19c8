// Treemap pictures written to files: PNG, JPEG, BMP (or GIF) through QImageWriter, into a file
// beside the target that is renamed over it once complete, so a failure leaves whatever was
// there and no partial file; a link at the target is replaced, never followed.
//
// Any thread; the picture is only read.
#pragma once

#include "core/base/Qiv.Exceptions.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

class ETreemapPictureError : public Exception
{
  using Exception::Exception;
};

// The largest picture written: per side, and in bytes of 32-bit pixels.
inline constexpr int cTreemapMaxPictureSide = 16384;
inline constexpr int64_t cTreemapMaxPictureBytes = int64_t(256) * 1024 * 1024;

// Raises ETreemapPictureError unless pSize is positive and within the bounds above.
void CheckTreemapPictureSize(QSize pSize);
// JPEG quality as written: pQuality limited to 1..100.
int ClampTreemapJpegQuality(int pQuality) noexcept;
// Writes pPicture to pPath in pFormat ("png", "jpeg", "bmp", "gif" where Qt can write it);
// pQuality and pTitle (the picture's "Title" text, left out when empty) for JPEG only.
// Raises ETreemapPictureError (size, a format that cannot be written) before anything is
// written, or EOSError (the file) naming pPath.
void SaveTreemapPicture(const QImage& pPicture, const QString& pPath, const QByteArray& pFormat, int pQuality = 100,
                        const QString& pTitle = QString());
