/*
 * Turns a volume's kind, file system type and space reading into the words and numbers of the
 * drive columns. Both column functions return true when the column is theirs, whether or not they
 * had a value to give, so false tells the caller to look elsewhere.
 */
#include "gui/shell/Qiv.Shell.Controls.Volumes.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"

#include <cmath>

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

bool DriveMountColumnValue(const TShellColumnId& pId, TVolumeKind pKind, const QString& pFileSystemType,
                           QVariant& pValue)
{
  // The type column of a drive is its type of storage.
  if (pId == TShellColumns::StorageType() || pId == TShellColumns::ElementType())
    pValue = StorageTypeText(pKind, pFileSystemType);
  else if (pId == TShellColumns::FileSystem())
    pValue = pFileSystemType;
  else
    return false;
  return true;
}

bool DriveSpaceColumnValue(const TShellColumnId& pId, int pError, const TVolumeSpace& pSpace, QVariant& pValue,
                           QString& pText)
{
  // A negative byte count marks the reading as unknown, just as an error does.
  const bool lKnown = pError == 0 && pSpace.TotalBytes >= 0 && pSpace.FreeBytes >= 0;
  if (pId == TShellColumns::FullCapacity() || pId == TShellColumns::FreeSize()) {
    const int64_t lBytes = pId == TShellColumns::FullCapacity() ? pSpace.TotalBytes : pSpace.FreeBytes;
    if (lKnown) {
      pValue = qint64(lBytes);
      pText = TSizeFormat::Default().Format(lBytes);
    }
    // Still true without a reading: the column is handled, and pValue and pText stay as the caller
    // passed them.
    return true;
  }
  if (pId == TShellColumns::QivDriveListFreePercentage()) {
    // A volume of 0 bytes has no percentage; the test also avoids dividing by zero.
    if (lKnown && pSpace.TotalBytes > 0) {
      // With 25 of 200 bytes free the value is 12.5. The text reads "12 %", since nearbyint rounds
      // halves to even in the default rounding mode.
      const double lPercent = double(pSpace.FreeBytes) * 100.0 / double(pSpace.TotalBytes);
      pValue = lPercent;
      pText = QString::number(qint64(std::nearbyint(lPercent))) + QStringLiteral(" %");
    }
    return true;
  }
  return false;
}
