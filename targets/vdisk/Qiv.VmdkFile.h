// The one door to libvmdk (libvmdk.h is included by Qiv.VmdkFile.cpp alone): a VMDK image
// opened read-only whose media is read by byte offset.
//
// Only a VMDK that holds its whole disk in the one file is read: a monolithic sparse or a
// stream-optimised disk (one extent, named by the image's own descriptor). A disk whose
// data lies in other files (flat, split, device or VMFS extents) or that has a parent
// disk is refused with the reason. The file is opened without following a final link
// and checked to be a regular file before the library reads a byte of it; the library is
// handed the opened file (/proc/self/fd/N), and its one extent is that same descriptor
// (through a link of ours to it, in a folder only this user can enter, removed as soon as
// the library has opened it), whatever name the descriptor gives it.
//
// Threads: any thread; reads take turns on the library's one handle.
#pragma once

#include "targets/vdisk/Qiv.DiskImage.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>

class TVmdkImage : public TDiskImage
{
public:
  // The largest disk read (as for VHDX).
  static constexpr uint64_t cMaxMediaSize = uint64_t(64) << 40;

  // Opens pPath. Raises EOSError naming the file: 2/3 when it is missing, 5 when it cannot
  // be read, 13 when it is no VMDK or a damaged one, 50 for a kind of VMDK not read (see
  // the top), 126 when the library cannot be loaded.
  static std::shared_ptr<TVmdkImage> Open(const QString& pPath);
  ~TVmdkImage() override;
  TVmdkImage(const TVmdkImage&) = delete;
  TVmdkImage& operator=(const TVmdkImage&) = delete;

  const QString& GetPath() const noexcept override { return fPath; }
  uint64_t GetMediaSize() const noexcept override { return fMediaSize; }
  // "VMDK, monolithic sparse" or "VMDK, stream-optimised".
  QString GetFormatText() const override { return fFormatText; }
  ssize_t ReadAt(void* pBuffer, size_t pLength, uint64_t pOffset) override;

private:
  struct THandle;
  TVmdkImage() = default;

  std::unique_ptr<THandle> fHandle;
  std::mutex fReadLock; // the library's handle reads one request at a time
  QString fPath;
  QString fFormatText;
  uint64_t fMediaSize = 0;
};
