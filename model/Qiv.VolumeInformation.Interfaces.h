// What the program knows about the volume under a path (IVolumeInformation) and the kinds
// of drive (TDriveType). Implemented by enumerators/Qiv.IO.Drive; the enumerators, the
// metadata columns and the scan roots read it.
//
// On Linux a volume is a mounted file system: its mount point stands where a drive root
// stands on Windows. Every operation may be called from worker threads and the main
// thread at once.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/base/Qiv.Exceptions.h"
#include "model/Qiv.Enumerators.Interfaces.h"

#include <QString>
#include <cstdint>

// The kinds of drive, in the order Windows numbers them.
enum TDriveType : uint8_t { dtUnknown, dtNoRootDir, dtRemovable, dtFixed, dtRemote, dtCdRom, dtRamDisk };
QIV_ENUM_NAMES(TDriveType, "dtUnknown", "dtNoRootDir", "dtRemovable", "dtFixed", "dtRemote", "dtCdRom", "dtRamDisk");

using TDriveTypes = TSmallSet<TDriveType, uint8_t>;

class IVolumeInformation : public virtual IInterface
{
public:
  // The label; empty when the volume has none or it cannot be read.
  virtual QString VolumeName() = 0;
  // Bytes per allocation unit; 4,096 when unknown.
  virtual int64_t ClusterSize() = 0;
  virtual uint32_t VolumeSerialNumber() = 0;
  virtual TDriveType DriveType() = 0;
  // The file-system name as Windows spells it where there is a counterpart ("NTFS",
  // "FAT32", "exFAT", "CDFS"), otherwise the mount's type in upper case ("EXT4").
  virtual QString FileSystem() = 0;
  // Whether a folder takes space of its own that counts in sizes (FAT file systems and
  // CD file systems).
  virtual bool FoldersOccupySpace() = 0;
  // The file-system flags in Windows' form (FILE_CASE_SENSITIVE_SEARCH, ...).
  virtual uint32_t Flags() = 0;
  // Bytes; 0 when unknown, -1 when the volume could not be asked.
  virtual int64_t TotalSize() = 0;
  // Bytes; see the implementation for when the no-value marker is answered.
  virtual int64_t FreeSpace() = 0;
  virtual bool IsReady() = 0;
};
