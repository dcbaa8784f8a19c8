#include "shell/Qiv.Shell.Controls.Volumes.h"

#include "core/base/Qiv.ResourceStrings.h"

QString StorageTypeText(TVolumeKind pKind, const QString& pFileSystemType)
{
  // Told by the file system first: a cloud client's or a phone's mount is no plain drive.
  if (IsMobileDeviceFileSystemType(pFileSystemType))
    return ResStr("Portable Device");
  if (IsCloudFileSystemType(pFileSystemType))
    return ResStr("Cloud Storage");
  switch (pKind) {
  case TVolumeKind::Fixed: return ResStr("Local Disk");
  case TVolumeKind::Removable: return ResStr("Removable Disk");
  case TVolumeKind::Remote: return ResStr("Network Drive");
  case TVolumeKind::CdRom: return ResStr("Optical Drive");
  case TVolumeKind::RamDisk: return ResStr("RAM Disk");
  case TVolumeKind::Unknown:
  case TVolumeKind::NoRootDir: break;
  }
  return ResStr("Unknown");
}
