// A disk image opened read-only (Qiv.VhdiFile.h: VHD, VHDX; Qiv.VmdkFile.h: VMDK;
// Qiv.IsoImage.h: ISO), whose media (the disk the image holds) is read by byte offset.
//
// Threads: any thread.
#pragma once

#include <QString>
#include <cstdint>
#include <sys/types.h>

class TDiskImage
{
public:
  virtual ~TDiskImage() = default;
  // The image file as the user named it.
  virtual const QString& GetPath() const noexcept = 0;
  virtual uint64_t GetMediaSize() const noexcept = 0;
  // The format and the kind of disk ("VHD, fixed", "VMDK, monolithic sparse", …).
  virtual QString GetFormatText() const = 0;
  // Reads up to pLength bytes of the media at pOffset: the bytes read (fewer only at the
  // media's end) or -EIO when the image cannot be read there.
  virtual ssize_t ReadAt(void* pBuffer, size_t pLength, uint64_t pOffset) = 0;
};
