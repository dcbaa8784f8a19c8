/*
 * Opens a disk image with the reader its file extension selects, works out the volumes on it and
 * reads a single volume as if it were a disk of its own. Get shares one disk per path through a
 * process-wide table that gDisksLock guards. The constructor runs FindVolumes, which reads the
 * partition tables through Read and names file systems by their signatures, so the volume list is
 * complete before Get enters the disk in the table. A TVirtualDiskDevice then shifts each request
 * by its volume's offset and passes it to the image.
 */
#include "targets/vdisk/Qiv.VirtualDisk.h"

#include "core/base/Qiv.Exceptions.h"
#include "platform/Platform.Errors.h"
#include "targets/vdisk/Qiv.IsoImage.h"
#include "targets/vdisk/Qiv.VhdiFile.h"
#include "targets/vdisk/Qiv.VmdkFile.h"

#include <QByteArray>
#include <QHash>
#include <QtEndian>
#include <algorithm>
#include <mutex>

namespace {

constexpr uint64_t cSector = 512;
// GPT: at most this many partition entries are read (the usual table has 128).
constexpr uint32_t cMaxGptEntries = 1024;

std::mutex gDisksLock;
// Weak pointers: an entry does not keep its disk open. Once the last user lets go, lock() gives
// null and the next Get opens the image again and replaces the entry.
QHash<QString, std::weak_ptr<TVirtualDisk>>& Disks()
{
  static QHash<QString, std::weak_ptr<TVirtualDisk>> sDisks;
  return sDisks;
}

// No bounds check here: the caller must have made sure that pAt + 4 bytes are present.
uint32_t Le32(const QByteArray& pBytes, qsizetype pAt)
{
  return qFromLittleEndian<uint32_t>(pBytes.constData() + pAt);
}
uint64_t Le64(const QByteArray& pBytes, qsizetype pAt)
{
  return qFromLittleEndian<uint64_t>(pBytes.constData() + pAt);
}

} // namespace

std::shared_ptr<TVirtualDisk> TVirtualDisk::Get(const QString& pImagePath)
{
  {
    std::lock_guard lGuard(gDisksLock);
    if (std::shared_ptr<TVirtualDisk> lDisk = Disks().value(pImagePath).lock())
      return lDisk;
  }
  // Opened outside the lock: a slow image holds up no other.
  std::shared_ptr<TDiskImage> lImage;
  if (pImagePath.endsWith(QStringLiteral(".vmdk"), Qt::CaseInsensitive))
    lImage = TVmdkImage::Open(pImagePath);
  else if (pImagePath.endsWith(QStringLiteral(".iso"), Qt::CaseInsensitive))
    lImage = TIsoImage::Open(pImagePath);
  else
    lImage = TVhdiImage::Open(pImagePath);
  auto lDisk = std::make_shared<TVirtualDisk>(std::move(lImage));
  std::lock_guard lGuard(gDisksLock);
  // Two threads may have opened the same image meanwhile. The first to get here wins, and the
  // other drops its own disk and returns the winner's.
  if (std::shared_ptr<TVirtualDisk> lOther = Disks().value(pImagePath).lock())
    return lOther;
  Disks().insert(pImagePath, lDisk);
  return lDisk;
}

TVirtualDisk::TVirtualDisk(std::shared_ptr<TDiskImage> pImage)
    : fImage(std::move(pImage))
{
  FindVolumes();
}

const TVirtualDiskVolume* TVirtualDisk::FindVolume(const QString& pName) const
{
  for (const TVirtualDiskVolume& lVolume : fVolumes)
    if (lVolume.Name == pName)
      return &lVolume;
  return nullptr;
}

QByteArray TVirtualDisk::Read(uint64_t pOffset, size_t pLength) const
{
  QByteArray lBytes(qsizetype(pLength), '\0');
  const ssize_t lRead = fImage->ReadAt(lBytes.data(), pLength, pOffset);
  if (lRead < 0)
    throw EOSError(QStringLiteral("%1: the disk cannot be read at byte %2").arg(fImage->GetPath()).arg(pOffset),
                   ERROR_IO_DEVICE);
  // A read cut short by the media's end gives a shorter array, so callers check the size before
  // they index into it.
  lBytes.truncate(qsizetype(lRead));
  return lBytes;
}

QString TVirtualDisk::RecogniseFileSystem(const QByteArray& pStart)
{
  if (pStart.size() >= 512 && pStart.mid(3, 8) == "NTFS    ")
    return QStringLiteral("NTFS");
  if (pStart.size() >= 512 && pStart.mid(3, 8) == "EXFAT   ")
    return QStringLiteral("exFAT");
  if (pStart.size() >= 4 && pStart.left(4) == "XFSB")
    return QStringLiteral("XFS");
  if (pStart.size() >= 0x10048 && pStart.mid(0x10040, 8) == "_BHRfS_M")
    return QStringLiteral("Btrfs");
  // The ext superblock starts at byte 1024 and holds its magic 0xEF53 little-endian at 0x38, so
  // 0x53 comes first. The size test also covers the feature words read below.
  if (pStart.size() >= 1024 + 0x68 && uint8_t(pStart[1024 + 0x38]) == 0x53 && uint8_t(pStart[1024 + 0x39]) == 0xEF) {
    const uint32_t lCompat = Le32(pStart, 1024 + 0x5C);
    const uint32_t lIncompat = Le32(pStart, 1024 + 0x60);
    if (lIncompat & 0x40) // extents
      return QStringLiteral("ext4");
    // Without extents, the journal flag tells ext3 from ext2.
    return (lCompat & 0x4) ? QStringLiteral("ext3") : QStringLiteral("ext2");
  }
  if (pStart.size() >= 512 && (pStart.mid(54, 3) == "FAT" || pStart.mid(82, 3) == "FAT"))
    return QStringLiteral("FAT");
  return QString();
}

void TVirtualDisk::FindVolumes()
{
  const uint64_t lSize = fImage->GetMediaSize();
  // An ISO image is one volume (a hybrid image's partition table describes the same
  // file system to a firmware).
  if (dynamic_cast<const TIsoImage*>(fImage.get())) {
    TVirtualDiskVolume lVolume;
    lVolume.Name = QStringLiteral("Volume 1");
    lVolume.Length = lSize;
    // 17 sectors of 2048 bytes reach through sector 16, where the ISO 9660 volume descriptors
    // begin.
    lVolume.FileSystem = TIsoImage::RecogniseFileSystem(Read(0, size_t(std::min<uint64_t>(lSize, 17 * 2048))));
    fVolumes.append(lVolume);
    return;
  }
  auto lAdd = [&](uint64_t pFirst, uint64_t pLength) {
    if (pFirst >= lSize || pLength == 0)
      return;
    pLength = std::min(pLength, lSize - pFirst);
    TVirtualDiskVolume lVolume;
    // Numbered by volumes added, not by table slot: if only entries 1 and 3 are used, they become
    // Volume 1 and Volume 2.
    lVolume.Name = QStringLiteral("Volume %1").arg(fVolumes.size() + 1);
    lVolume.Offset = pFirst;
    lVolume.Length = pLength;
    // Btrfs keeps its signature at 64 KiB.
    lVolume.FileSystem = RecogniseFileSystem(Read(pFirst, size_t(std::min<uint64_t>(pLength, 0x10048))));
    fVolumes.append(lVolume);
  };
  const QByteArray lFirst = Read(0, 2 * cSector);
  // The file system test comes first because a FAT or NTFS boot sector also ends in 55 AA, and its
  // boot code would otherwise be taken for partition entries.
  if (!RecogniseFileSystem(Read(0, size_t(std::min<uint64_t>(lSize, 0x10048)))).isEmpty() || lFirst.size() < 1024 ||
      uint8_t(lFirst[510]) != 0x55 || uint8_t(lFirst[511]) != 0xAA) {
    lAdd(0, lSize); // a file system on the whole disk (or nothing known)
    return;
  }
  bool lProtective = false;
  for (int i = 0; i < 4; ++i) {
    const qsizetype lEntry = 446 + i * 16;
    const uint8_t lType = uint8_t(lFirst[lEntry + 4]);
    if (lType == 0xEE)
      lProtective = true;
  }
  if (lProtective && lFirst.mid(512, 8) == "EFI PART") {
    const uint64_t lTableLba = Le64(lFirst, 512 + 72);
    const uint32_t lCount = std::min(Le32(lFirst, 512 + 80), cMaxGptEntries);
    const uint32_t lEntrySize = Le32(lFirst, 512 + 84);
    if (lEntrySize < 128 || lEntrySize > 4096 || lTableLba >= lSize / cSector)
      return;
    const QByteArray lTable = Read(lTableLba * cSector, size_t(lCount) * lEntrySize);
    // Stops at the last whole entry when the table was cut short by the end of the disk.
    for (uint32_t i = 0; i < lCount && qsizetype(i + 1) * lEntrySize <= lTable.size(); ++i) {
      const qsizetype lAt = qsizetype(i) * lEntrySize;
      // An all-zero type GUID marks an unused entry.
      if (lTable.mid(lAt, 16) == QByteArray(16, '\0'))
        continue;
      const uint64_t lFirstLba = Le64(lTable, lAt + 32);
      const uint64_t lLastLba = Le64(lTable, lAt + 40);
      if (lLastLba < lFirstLba || lLastLba >= lSize / cSector)
        continue;
      // The last LBA is inclusive: 2048 to 4095 is 2048 sectors, so 1 MiB at offset 1 MiB.
      lAdd(lFirstLba * cSector, (lLastLba - lFirstLba + 1) * cSector);
    }
    return;
  }
  // MBR: the four primary entries (extended partitions are not followed).
  for (int i = 0; i < 4; ++i) {
    const qsizetype lEntry = 446 + i * 16;
    const uint8_t lType = uint8_t(lFirst[lEntry + 4]);
    if (lType == 0 || lType == 0x05 || lType == 0x0F || lType == 0x85)
      continue;
    lAdd(uint64_t(Le32(lFirst, lEntry + 8)) * cSector, uint64_t(Le32(lFirst, lEntry + 12)) * cSector);
  }
}

// ---- TVirtualDiskDevice ----------------------------------------------------------------

TVirtualDiskDevice::TVirtualDiskDevice(std::shared_ptr<TVirtualDisk> pDisk, const TVirtualDiskVolume& pVolume)
    : fDisk(std::move(pDisk))
    , fOffset(pVolume.Offset)
    , fLength(pVolume.Length)
{
}

ssize_t TVirtualDiskDevice::ReadAt(void* pBuffer, size_t pLength, uint64_t pOffset)
{
  if (pOffset >= fLength)
    return 0;
  // Clipped so that a read cannot run into the next volume: in a 1048576-byte volume, 4096 bytes
  // asked at 1047552 become 1024.
  return fDisk->GetImage()->ReadAt(pBuffer, size_t(std::min<uint64_t>(pLength, fLength - pOffset)), fOffset + pOffset);
}
