// An NTFS volume read directly from a block device or an image file: its boot sector, the
// extents of its master file table and single file records.
//
// Everything taken from the volume is checked before it is used: the boot sector's sizes,
// the table's record 0 and its run list must stay inside the device, and the number of
// records must fit the table's extents. A volume that fails a check raises
// ENtfsVolumeError (an EOSError with ERROR_FILE_CORRUPT) naming the path and the fault;
// buffers are sized from checked values only.
//
// One object is used by one thread at a time.
#pragma once

#include "core/base/Qiv.Exceptions.h"
#include "enumerators/ntfs/Qiv.IO.Ntfs.Device.h"
#include "enumerators/ntfs/Qiv.IO.Ntfs.FileRecords.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class ENtfsVolumeError : public EOSError
{
public:
  using EOSError::EOSError;
};

// The fields of the boot sector the reader uses, checked.
struct TNtfsBootSector
{
  uint32_t BytesPerSector = 0;
  uint32_t BytesPerCluster = 0;
  uint32_t BytesPerFileRecordSegment = 0;
  uint64_t TotalSectors = 0;
  int64_t MftStartLCN = 0;

  // The volume's clusters (the whole clusters of its sectors).
  int64_t GetTotalClusters() const noexcept { return int64_t(TotalSectors * BytesPerSector / BytesPerCluster); }

  // Reads the first 512 bytes of a volume of pDeviceSize bytes. Raises ENtfsVolumeError
  // (with pPath in its text) for a sector that is not an NTFS boot sector or whose sizes
  // are outside NTFS's limits or beyond the device.
  static TNtfsBootSector Parse(std::span<const uint8_t> pSector, uint64_t pDeviceSize, const QString& pPath);
};

class TNtfsVolume
{
public:
  // Opens pPath for reading (a regular file or a block device; anything else is refused),
  // reads the boot sector and the table's record 0 and decodes the table's extents. Raises
  // EOSError when the path cannot be opened or read, ENtfsVolumeError when the volume is
  // not a sound NTFS volume.
  explicit TNtfsVolume(const QString& pPath);
  // The same over a device that is read through its own interface (a virtual disk's
  // volume); pPath names it in errors.
  TNtfsVolume(const QString& pPath, std::shared_ptr<INtfsDevice> pDevice);
  ~TNtfsVolume();
  TNtfsVolume(const TNtfsVolume&) = delete;
  TNtfsVolume& operator=(const TNtfsVolume&) = delete;

  const TNtfsBootSector& GetBootSector() const noexcept { return fBootSector; }
  uint32_t GetBytesPerFileRecordSegment() const noexcept { return fBootSector.BytesPerFileRecordSegment; }
  uint32_t GetBytesPerCluster() const noexcept { return fBootSector.BytesPerCluster; }
  uint32_t GetBytesPerSector() const noexcept { return fBootSector.BytesPerSector; }
  // Bytes of the table that hold records.
  int64_t GetMftValidDataLength() const noexcept { return fMftValidDataLength; }
  // The number of records the table holds (valid data length div record size).
  int64_t GetMftRecordCount() const noexcept { return fMftValidDataLength / fBootSector.BytesPerFileRecordSegment; }
  const TDataRuns& GetMftDataRuns() const noexcept { return fMftDataRuns; }
  // The highest record the table's bitmap ($MFT:$BITMAP) marks in use; the last record of
  // the table when the bitmap cannot be read.
  int64_t GetLastMftRecordNumberInUse() const noexcept { return fLastRecordInUse; }
  // The path the volume was opened by and its open descriptor (for the table reader's own
  // reads; valid as long as this object).
  const QString& GetPath() const noexcept { return fPath; }
  int GetHandle() const noexcept { return fHandle; }
  // The device the volume is read through (the handle is then -1); nil when it is read
  // through its handle.
  const std::shared_ptr<INtfsDevice>& GetDevice() const noexcept { return fDevice; }
  uint64_t GetDeviceSize() const noexcept { return fDeviceSize; }

  // Reads the raw bytes of record pRecordNumber (no fix-up) into pBuffer, which is resized
  // to the record size. False for a number outside the table. Raises EOSError when the
  // device cannot be read.
  bool ReadFileRecord(int64_t pRecordNumber, std::vector<uint8_t>& pBuffer) const;

  // Reads and decodes record pRecordNumber: an extension record is decoded under its base
  // record's number. A damaged record is counted (GetDamagedRecordCount) and answers
  // Damaged; a number outside the table answers NotFileRecord.
  TFileRecordState ReadItem(int64_t pRecordNumber, bool pSkipDOSNames, TMultiMftItemData& pItemData);
  // The damaged records ReadItem met so far.
  uint64_t GetDamagedRecordCount() const noexcept { return fDamagedRecords; }

private:
  // Reads pLength bytes at pOffset of the device; raises EOSError on a read error or a
  // short read.
  void ReadAt(uint64_t pOffset, std::span<uint8_t> pBuffer) const;
  // Reads and checks the boot sector and the table's extents of a device of fDeviceSize.
  void Load();
  void LoadMftExtents();
  // The extents of the table kept in extension records that the attribute list of record
  // 0 names (a fragmented table).
  void LoadListedExtents(std::span<const uint8_t> pFirstRecord);
  void LoadLastRecordInUse(std::span<const uint8_t> pFirstRecord);
  // Reads the bytes of a non-resident attribute's first pLength bytes (at most its runs).
  std::vector<uint8_t> ReadNonResident(std::span<const uint8_t> pAttribute, size_t pLength) const;
  [[noreturn]] void Fail(const QString& pWhat) const;

  QString fPath;
  int fHandle = -1;
  std::shared_ptr<INtfsDevice> fDevice;
  uint64_t fDeviceSize = 0;
  TNtfsBootSector fBootSector;
  TDataRuns fMftDataRuns;
  int64_t fMftValidDataLength = 0;
  int64_t fLastRecordInUse = -1;
  uint64_t fDamagedRecords = 0;
  std::vector<uint8_t> fRecord;
};
