#include "enumerators/ntfs/Qiv.IO.Ntfs.Volume.h"

#include "core/files/Qiv.IO.Files.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr size_t cBootSectorSize = 512;
// NTFS's limits: sectors of 256 to 4,096 bytes, clusters up to 2 MiB, file records of 512
// bytes (whole fix-up sectors) up to 64 KiB, at most 2^32 file records.
constexpr uint32_t cMaxBytesPerSector = 4096;
constexpr uint32_t cMaxBytesPerCluster = 2 * 1024 * 1024;
constexpr uint32_t cMinFileRecordSize = 512;
constexpr uint32_t cMaxFileRecordSize = 64 * 1024;
constexpr int64_t cMaxFileRecords = int64_t(1) << 32;
// The table's first records are the system files; a table without them is no table.
constexpr int64_t cSystemFileRecords = 16;
// The attribute list of the table's first record: at most this many bytes and this many
// extension records holding further pieces of the table's data.
constexpr size_t cMaxAttributeListSize = 1024 * 1024;
constexpr size_t cMaxListedExtents = 65536;
// The fixed part of an attribute list entry.
constexpr size_t cAttributeListEntrySize = 26;
constexpr uint32_t cNtfsBitmap = 0xB0;

bool IsPowerOfTwo(uint64_t pValue) noexcept
{
  return pValue != 0 && (pValue & (pValue - 1)) == 0;
}

[[noreturn]] void RaiseCorrupt(const QString& pPath, const QString& pWhat)
{
  throw ENtfsVolumeError(QStringLiteral("%1: %2").arg(pPath, pWhat), ERROR_FILE_CORRUPT);
}

[[noreturn]] void RaiseErrno(int pErrno, const QString& pPath)
{
  throw EOSError::CreateFromCodeWithInfo(SetLastErrorFromErrno(pErrno), pPath);
}

} // namespace

// --- TNtfsBootSector --------------------------------------------------------------------

TNtfsBootSector TNtfsBootSector::Parse(std::span<const uint8_t> pSector, uint64_t pDeviceSize, const QString& pPath)
{
  if (pSector.size() < cBootSectorSize || std::memcmp(pSector.data() + 3, "NTFS    ", 8) != 0 || pSector[510] != 0x55 ||
      pSector[511] != 0xAA)
    RaiseCorrupt(pPath, QStringLiteral("no NTFS boot sector"));
  TNtfsBootSector lBoot;
  lBoot.BytesPerSector = ReadNtfsValue<uint16_t>(pSector, 11);
  if (lBoot.BytesPerSector < 256 || lBoot.BytesPerSector > cMaxBytesPerSector || !IsPowerOfTwo(lBoot.BytesPerSector))
    RaiseCorrupt(pPath, QStringLiteral("invalid sector size %1").arg(lBoot.BytesPerSector));
  // Sectors per cluster: a count up to 128, or above that the negative power of two.
  const uint8_t lSectorsPerCluster = pSector[13];
  uint64_t lClusterSize = 0;
  if (lSectorsPerCluster <= 0x80)
    lClusterSize = uint64_t(lSectorsPerCluster) * lBoot.BytesPerSector;
  else if (256 - lSectorsPerCluster <= 21)
    lClusterSize = (uint64_t(1) << (256 - lSectorsPerCluster)) * lBoot.BytesPerSector;
  if (!IsPowerOfTwo(lClusterSize) || lClusterSize > cMaxBytesPerCluster)
    RaiseCorrupt(pPath, QStringLiteral("invalid cluster size (sectors per cluster %1)").arg(lSectorsPerCluster));
  lBoot.BytesPerCluster = uint32_t(lClusterSize);
  // Clusters per file record: a count, or below 0 the negative power of two in bytes.
  const int8_t lClustersPerRecord = int8_t(pSector[64]);
  uint64_t lRecordSize = 0;
  if (lClustersPerRecord > 0)
    lRecordSize = uint64_t(lClustersPerRecord) * lClusterSize;
  else if (lClustersPerRecord < 0 && -lClustersPerRecord < 32)
    lRecordSize = uint64_t(1) << -lClustersPerRecord;
  if (!IsPowerOfTwo(lRecordSize) || lRecordSize < cMinFileRecordSize || lRecordSize > cMaxFileRecordSize)
    RaiseCorrupt(pPath, QStringLiteral("invalid file record size (clusters per record %1)").arg(lClustersPerRecord));
  lBoot.BytesPerFileRecordSegment = uint32_t(lRecordSize);
  lBoot.TotalSectors = ReadNtfsValue<uint64_t>(pSector, 40);
  if (lBoot.TotalSectors == 0 || lBoot.TotalSectors > pDeviceSize / lBoot.BytesPerSector)
    RaiseCorrupt(pPath, QStringLiteral("the volume's %1 sectors reach past the end of the device (%2 bytes)")
                            .arg(lBoot.TotalSectors)
                            .arg(pDeviceSize));
  const uint64_t lMftLCN = ReadNtfsValue<uint64_t>(pSector, 48);
  const uint64_t lVolumeBytes = lBoot.TotalSectors * lBoot.BytesPerSector;
  if (lVolumeBytes < lRecordSize || lMftLCN >= uint64_t(lBoot.GetTotalClusters()) ||
      lMftLCN * lClusterSize > lVolumeBytes - lRecordSize)
    RaiseCorrupt(pPath, QStringLiteral("the master file table's cluster %1 lies outside the volume").arg(lMftLCN));
  lBoot.MftStartLCN = int64_t(lMftLCN);
  return lBoot;
}

// --- TNtfsVolume ------------------------------------------------------------------------

TNtfsVolume::TNtfsVolume(const QString& pPath)
    : fPath(pPath)
{
  if (FileNameHasNul(pPath))
    RaiseErrno(ENOENT, pPath);
  fHandle = ::open(EncodeFileName(pPath).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fHandle < 0)
    RaiseErrno(errno, pPath);
  try {
    struct stat lStat
    {
    };
    if (::fstat(fHandle, &lStat) != 0)
      RaiseErrno(errno, pPath);
    if (S_ISREG(lStat.st_mode)) {
      fDeviceSize = uint64_t(lStat.st_size);
    } else if (S_ISBLK(lStat.st_mode)) {
      if (::ioctl(fHandle, BLKGETSIZE64, &fDeviceSize) != 0)
        RaiseErrno(errno, pPath);
    } else {
      RaiseCorrupt(pPath, QStringLiteral("neither an image file nor a block device"));
    }
    Load();
  } catch (...) {
    ::close(fHandle);
    throw;
  }
}

TNtfsVolume::TNtfsVolume(const QString& pPath, std::shared_ptr<INtfsDevice> pDevice)
    : fPath(pPath)
    , fDevice(std::move(pDevice))
{
  if (!fDevice)
    RaiseErrno(ENODEV, pPath);
  fDeviceSize = fDevice->GetSize();
  Load();
}

void TNtfsVolume::Load()
{
  if (fDeviceSize < cBootSectorSize)
    RaiseCorrupt(fPath, QStringLiteral("too small for a volume"));
  std::array<uint8_t, cBootSectorSize> lSector{};
  ReadAt(0, lSector);
  fBootSector = TNtfsBootSector::Parse(lSector, fDeviceSize, fPath);
  LoadMftExtents();
}

TNtfsVolume::~TNtfsVolume()
{
  if (fHandle >= 0)
    ::close(fHandle);
}

void TNtfsVolume::Fail(const QString& pWhat) const
{
  RaiseCorrupt(fPath, pWhat);
}

void TNtfsVolume::ReadAt(uint64_t pOffset, std::span<uint8_t> pBuffer) const
{
  size_t lDone = 0;
  while (lDone < pBuffer.size()) {
    if (fDevice) {
      const ssize_t lRead = fDevice->ReadAt(pBuffer.data() + lDone, pBuffer.size() - lDone, pOffset + lDone);
      if (lRead < 0)
        RaiseErrno(int(-lRead), fPath);
      if (lRead == 0)
        RaiseErrno(EIO, fPath);
      lDone += size_t(lRead);
      continue;
    }
    const ssize_t lRead = ::pread(fHandle, pBuffer.data() + lDone, pBuffer.size() - lDone, off_t(pOffset + lDone));
    if (lRead < 0) {
      if (errno == EINTR)
        continue;
      RaiseErrno(errno, fPath);
    }
    if (lRead == 0)
      RaiseErrno(EIO, fPath);
    lDone += size_t(lRead);
  }
}

void TNtfsVolume::LoadMftExtents()
{
  const uint32_t lRecordSize = fBootSector.BytesPerFileRecordSegment;
  const int64_t lVolumeClusters = fBootSector.GetTotalClusters();
  std::vector<uint8_t> lRecord(lRecordSize);
  ReadAt(uint64_t(fBootSector.MftStartLCN) * fBootSector.BytesPerCluster, lRecord);
  if (!TFileRecord::IsExistingFileRecord(lRecord) || TFileRecord::CheckHeader(lRecord) != TFileRecordDamage::None)
    Fail(QStringLiteral("the master file table's first record is no file record"));
  if (!TFileRecord::FixupMFT(lRecord) || TFileRecord::CheckAttributes(lRecord) != TFileRecordDamage::None)
    Fail(QStringLiteral("the master file table's first record is damaged"));
  const std::span<const uint8_t> lData = TFileRecord::FindUnnamedAttribute(lRecord, cNtfsData);
  if (lData.empty() || lData[8] == 0 || TFileRecord::GetStartingVCN(lData) != 0)
    Fail(QStringLiteral("the master file table has no data extents"));
  if (!fMftDataRuns.Decode(lData, lVolumeClusters))
    Fail(QStringLiteral("the master file table's run list reaches past the volume's %1 clusters").arg(lVolumeClusters));
  const int64_t lValid = TFileRecord::GetInitializedSize(lData);
  const int64_t lSize = TFileRecord::GetDataSize(lData);
  if (!TFileRecord::FindUnnamedAttribute(lRecord, cNtfsAttributeList).empty()) {
    // The records of the further pieces lie in the extents known so far.
    fMftValidDataLength =
        std::clamp<int64_t>(fMftDataRuns.GetTotalLength() * int64_t(fBootSector.BytesPerCluster), 0, lValid);
    LoadListedExtents(lRecord);
    fMftValidDataLength = 0;
  }
  // The extents are inside the volume, so their bytes cannot overflow.
  const int64_t lExtentBytes = fMftDataRuns.GetTotalLength() * int64_t(fBootSector.BytesPerCluster);
  if (lValid < cSystemFileRecords * lRecordSize || lValid > lSize || lSize > lExtentBytes)
    Fail(QStringLiteral("the master file table's size %1 (valid %2) does not fit its %3 bytes of extents")
             .arg(lSize)
             .arg(lValid)
             .arg(lExtentBytes));
  if (lValid / lRecordSize > cMaxFileRecords)
    Fail(QStringLiteral("the master file table claims %1 records").arg(lValid / lRecordSize));
  // The records in use must not lie in holes.
  int64_t lVirtual = 0;
  for (const TDataRuns::TRun& lRun : fMftDataRuns.GetRuns()) {
    if (lRun.LCN == TDataRuns::cSparseRun && lVirtual < lValid)
      Fail(QStringLiteral("the master file table has a hole"));
    lVirtual += lRun.Length * int64_t(fBootSector.BytesPerCluster);
  }
  fMftValidDataLength = lValid;
  LoadLastRecordInUse(lRecord);
}

std::vector<uint8_t> TNtfsVolume::ReadNonResident(std::span<const uint8_t> pAttribute, size_t pLength) const
{
  TDataRuns lRuns;
  if (pAttribute.size() < 64 || !lRuns.Decode(pAttribute, fBootSector.GetTotalClusters()))
    Fail(QStringLiteral("a run list of the master file table's first record reaches past the volume"));
  std::vector<uint8_t> lBytes(pLength, 0);
  size_t lDone = 0;
  for (const TDataRuns::TRun& lRun : lRuns.GetRuns()) {
    if (lDone == pLength)
      break;
    const size_t lPiece =
        size_t(std::min<uint64_t>(uint64_t(lRun.Length) * fBootSector.BytesPerCluster, pLength - lDone));
    if (lRun.LCN != TDataRuns::cSparseRun)
      ReadAt(uint64_t(lRun.LCN) * fBootSector.BytesPerCluster, std::span<uint8_t>(lBytes).subspan(lDone, lPiece));
    lDone += lPiece;
  }
  lBytes.resize(lDone);
  return lBytes;
}

namespace {

// The value of a resident attribute, or empty when it does not lie inside the attribute.
std::span<const uint8_t> CheckedResidentValue(std::span<const uint8_t> pAttribute)
{
  if (pAttribute.size() < 24 || pAttribute[8] != 0)
    return {};
  const uint64_t lOffset = ReadNtfsValue<uint16_t>(pAttribute, 20);
  const uint64_t lLength = ReadNtfsValue<uint32_t>(pAttribute, 16);
  if (lOffset + lLength > pAttribute.size())
    return {};
  return pAttribute.subspan(lOffset, lLength);
}

} // namespace

void TNtfsVolume::LoadListedExtents(std::span<const uint8_t> pFirstRecord)
{
  const std::span<const uint8_t> lListAttribute = TFileRecord::FindUnnamedAttribute(pFirstRecord, cNtfsAttributeList);
  std::vector<uint8_t> lNonResident;
  std::span<const uint8_t> lList;
  if (lListAttribute[8] == 0) {
    lList = CheckedResidentValue(lListAttribute);
    if (lList.empty())
      Fail(QStringLiteral("the master file table's attribute list lies outside its record"));
  } else {
    if (lListAttribute.size() < 64)
      Fail(QStringLiteral("the master file table's attribute list is damaged"));
    const int64_t lSize = TFileRecord::GetDataSize(lListAttribute);
    if (lSize < 0 || uint64_t(lSize) > cMaxAttributeListSize)
      Fail(QStringLiteral("the master file table's attribute list claims %1 bytes").arg(lSize));
    lNonResident = ReadNonResident(lListAttribute, size_t(lSize));
    lList = lNonResident;
  }
  // The pieces of the unnamed data stream kept in other records, by their first virtual
  // cluster.
  std::vector<std::pair<int64_t, int64_t>> lPieces;
  for (size_t lPosition = 0; lList.size() - lPosition >= cAttributeListEntrySize;) {
    const uint32_t lType = ReadNtfsValue<uint32_t>(lList, lPosition);
    const uint16_t lLength = ReadNtfsValue<uint16_t>(lList, lPosition + 4);
    if (lLength < cAttributeListEntrySize || lLength > lList.size() - lPosition)
      Fail(QStringLiteral("the master file table's attribute list is damaged at byte %1").arg(lPosition));
    const int64_t lRecord = TFile::FileReferenceToRecordNumber(ReadNtfsValue<int64_t>(lList, lPosition + 16));
    if (lType == cNtfsData && lList[lPosition + 6] == 0 && lRecord != 0)
      lPieces.emplace_back(ReadNtfsValue<int64_t>(lList, lPosition + 8), lRecord);
    if (lPieces.size() > cMaxListedExtents)
      Fail(QStringLiteral("the master file table's attribute list names too many records"));
    lPosition += lLength;
  }
  std::sort(lPieces.begin(), lPieces.end());
  std::vector<uint8_t> lRecord;
  for (const auto& [lStartingVCN, lRecordNumber] : lPieces) {
    if (lStartingVCN != fMftDataRuns.GetTotalLength())
      Fail(QStringLiteral("the master file table's piece at cluster %1 does not follow its %2 clusters")
               .arg(lStartingVCN)
               .arg(fMftDataRuns.GetTotalLength()));
    if (!ReadFileRecord(lRecordNumber, lRecord))
      Fail(QStringLiteral("the master file table's extension record %1 lies outside its extents").arg(lRecordNumber));
    if (!TFileRecord::IsExistingFileRecord(lRecord) || TFileRecord::CheckHeader(lRecord) != TFileRecordDamage::None ||
        !TFileRecord::FixupMFT(lRecord) || TFileRecord::CheckAttributes(lRecord) != TFileRecordDamage::None ||
        TFileRecord::GetBaseRecordNumber(lRecord) != 0)
      Fail(QStringLiteral("the master file table's extension record %1 is damaged").arg(lRecordNumber));
    const std::span<const uint8_t> lPiece = TFileRecord::FindUnnamedAttribute(lRecord, cNtfsData);
    TDataRuns lRuns;
    if (lPiece.empty() || lPiece[8] == 0 || TFileRecord::GetStartingVCN(lPiece) != lStartingVCN ||
        !lRuns.Decode(lPiece, fBootSector.GetTotalClusters()))
      Fail(QStringLiteral("the master file table's extension record %1 holds no sound piece").arg(lRecordNumber));
    for (const TDataRuns::TRun& lRun : lRuns.GetRuns())
      fMftDataRuns.Add(lRun.LCN, lRun.Length);
    if (fMftDataRuns.GetTotalLength() > fBootSector.GetTotalClusters())
      Fail(QStringLiteral("the master file table's extents are longer than the volume"));
  }
}

void TNtfsVolume::LoadLastRecordInUse(std::span<const uint8_t> pFirstRecord)
{
  const int64_t lCount = GetMftRecordCount();
  fLastRecordInUse = lCount - 1;
  const std::span<const uint8_t> lAttribute = TFileRecord::FindUnnamedAttribute(pFirstRecord, cNtfsBitmap);
  if (lAttribute.empty())
    return;
  const size_t lNeeded = size_t((lCount + 7) / 8);
  std::vector<uint8_t> lNonResident;
  std::span<const uint8_t> lBitmap;
  if (lAttribute[8] == 0) {
    lBitmap = CheckedResidentValue(lAttribute);
  } else if (lAttribute.size() >= 64) {
    const int64_t lInitialized = TFileRecord::GetInitializedSize(lAttribute);
    if (lInitialized <= 0)
      return;
    lNonResident =
        ReadNonResident(lAttribute, std::min<size_t>(lNeeded, size_t(std::min<int64_t>(lInitialized, lNeeded))));
    lBitmap = lNonResident;
  }
  lBitmap = lBitmap.first(std::min(lBitmap.size(), lNeeded));
  for (size_t i = lBitmap.size(); i-- > 0;) {
    if (lBitmap[i] == 0)
      continue;
    for (int lBit = 7; lBit >= 0; --lBit)
      if ((lBitmap[i] & (1u << lBit)) != 0 && int64_t(i) * 8 + lBit < lCount) {
        fLastRecordInUse = int64_t(i) * 8 + lBit;
        return;
      }
  }
}

bool TNtfsVolume::ReadFileRecord(int64_t pRecordNumber, std::vector<uint8_t>& pBuffer) const
{
  if (pRecordNumber < 0 || pRecordNumber >= GetMftRecordCount())
    return false;
  const uint32_t lRecordSize = fBootSector.BytesPerFileRecordSegment;
  const int64_t lClusterSize = fBootSector.BytesPerCluster;
  pBuffer.resize(lRecordSize);
  // A record may straddle two extents when clusters are smaller than records.
  int64_t lVirtual = pRecordNumber * lRecordSize;
  size_t lDone = 0;
  int64_t lRunStart = 0;
  for (const TDataRuns::TRun& lRun : fMftDataRuns.GetRuns()) {
    const int64_t lRunBytes = lRun.Length * lClusterSize;
    if (lVirtual < lRunStart + lRunBytes) {
      const int64_t lInRun = lVirtual - lRunStart;
      const size_t lPiece = size_t(std::min<int64_t>(lRunBytes - lInRun, int64_t(lRecordSize - lDone)));
      ReadAt(uint64_t(lRun.LCN * lClusterSize + lInRun), std::span<uint8_t>(pBuffer).subspan(lDone, lPiece));
      lDone += lPiece;
      lVirtual += int64_t(lPiece);
      if (lDone == lRecordSize)
        return true;
    }
    lRunStart += lRunBytes;
  }
  // The extents were checked to cover the valid data length.
  return false;
}

TFileRecordState TNtfsVolume::ReadItem(int64_t pRecordNumber, bool pSkipDOSNames, TMultiMftItemData& pItemData)
{
  pItemData.Reset();
  if (!ReadFileRecord(pRecordNumber, fRecord))
    return TFileRecordState::NotFileRecord;
  const int64_t lBase = TFileRecord::GetBaseRecordNumber(fRecord);
  const TFileRecordState lState =
      DecodeFileRecord(fRecord, lBase != 0 ? lBase : pRecordNumber, pSkipDOSNames, pItemData);
  if (lState == TFileRecordState::Damaged)
    ++fDamagedRecords;
  return lState;
}
