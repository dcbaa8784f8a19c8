// A virtual disk image (VHD, VHDX, VMDK, ISO) opened for a scan, and its volumes.
//
// TVirtualDisk opens the image through the libvhdi seam (Qiv.VhdiFile.h) or, for a
// ".vmdk" file, the libvmdk seam (Qiv.VmdkFile.h), for an ".iso" file as the ISO image it
// is (Qiv.IsoImage.h), and finds its volumes: an ISO image's one file system, a file
// system that fills the whole disk, or the partitions of its MBR or GPT partition table. Each volume is named "Volume
// N" (N counting from 1 in the table's order) and knows its byte range and the file system it holds. Disks are shared
// by image path while anything holds them (TVirtualDisk::Get), so all enumerators and NTFS readers of one scan read one
// opened chain of files.
//
// TVirtualDiskDevice reads one volume's byte range for the NTFS reader (INtfsDevice); the
// "vdisk:" device source turns a volume's address into one.
//
// Threads: any thread; a disk is read-only once made.
#pragma once

#include "enumerators/ntfs/Qiv.IO.Ntfs.Device.h"
#include "targets/vdisk/Qiv.DiskImage.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <memory>

struct TVirtualDiskVolume
{
  QString Name;        // "Volume 1", …
  uint64_t Offset = 0; // first byte on the disk
  uint64_t Length = 0;
  QString FileSystem; // "NTFS", "ext4", "FAT", … or empty when not recognised
  bool IsNtfs() const { return FileSystem == QStringLiteral("NTFS"); }
};

class TVirtualDisk
{
public:
  // The disk of pImagePath, opened now or shared with those that hold it. Raises EOSError
  // naming the image (Qiv.VhdiFile.h, Qiv.VmdkFile.h, Qiv.IsoImage.h).
  static std::shared_ptr<TVirtualDisk> Get(const QString& pImagePath);

  explicit TVirtualDisk(std::shared_ptr<TDiskImage> pImage);

  const std::shared_ptr<TDiskImage>& GetImage() const noexcept { return fImage; }
  const QList<TVirtualDiskVolume>& GetVolumes() const noexcept { return fVolumes; }
  // The volume named pName; nil when there is none.
  const TVirtualDiskVolume* FindVolume(const QString& pName) const;

  // The file system at the start of pSector (a volume's first 4 KiB): "NTFS", "ext4", "ext3",
  // "ext2", "FAT", "exFAT", "XFS", "Btrfs" or empty.
  static QString RecogniseFileSystem(const QByteArray& pStart);

private:
  void FindVolumes();
  QByteArray Read(uint64_t pOffset, size_t pLength) const;

  std::shared_ptr<TDiskImage> fImage;
  QList<TVirtualDiskVolume> fVolumes;
};

class TVirtualDiskDevice : public INtfsDevice
{
public:
  TVirtualDiskDevice(std::shared_ptr<TVirtualDisk> pDisk, const TVirtualDiskVolume& pVolume);
  uint64_t GetSize() const override { return fLength; }
  ssize_t ReadAt(void* pBuffer, size_t pLength, uint64_t pOffset) override;

private:
  std::shared_ptr<TVirtualDisk> fDisk;
  uint64_t fOffset;
  uint64_t fLength;
};
