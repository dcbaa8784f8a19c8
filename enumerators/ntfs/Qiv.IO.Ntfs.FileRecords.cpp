/*
 * Turns the raw bytes of one NTFS file record into an item with dates, names, sizes and attribute
 * bits. DecodeFileRecord runs the steps in a fixed order: signature and flags, header limits,
 * fix-up in place, attribute checks, then ProcessFileRecord, which walks the attributes again and
 * passes the handled types to the item. The decoding methods do no bounds checks of their own and
 * rely on CheckAttributes having accepted the same bytes. TDataRuns decodes run lists apart from
 * that path, and AssignMftAttributeData joins the results of several records of one file.
 */
#include "enumerators/ntfs/Qiv.IO.Ntfs.FileRecords.h"

#include "core/files/Qiv.IO.Files.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "model/Qiv.Enumerators.Interfaces.h"
#include "platform/Platform.FileNames.h"

#include <cstring>
#include <limits>

namespace {

// Offsets of the file record header.
constexpr size_t cUsaOffset = 4;
constexpr size_t cUsaCount = 6;
constexpr size_t cAttributeOffset = 20;
constexpr size_t cFlags = 22;
constexpr size_t cBytesInUse = 24;
constexpr size_t cBaseFileRecord = 32;

// Offsets of the attribute header.
constexpr size_t cAttrLength = 4;
constexpr size_t cAttrNonResident = 8;
constexpr size_t cAttrNameLength = 9;
constexpr size_t cAttrNameOffset = 10;
// Offsets 16 and 20 have this meaning in a resident attribute only; in a non-resident one the same
// bytes belong to the starting VCN, so the non-resident flag must be looked at first.
constexpr size_t cAttrValueLength = 16;
constexpr size_t cAttrValueOffset = 20;
constexpr size_t cAttrRunListOffset = 32;
constexpr size_t cAttrCompressionUnit = 34;
constexpr size_t cAttrAllocatedSize = 40;
constexpr size_t cAttrDataSize = 48;
constexpr size_t cAttrCompressedSize = 64;
// The shortest attribute headers: resident (up to the value offset) and non-resident (up to
// the data size), and a compressed non-resident one (up to the compressed size).
constexpr uint32_t cResidentHeaderSize = 24;
// The 64 bytes also cover the initialized size, which GetInitializedSize reads at 56.
constexpr uint32_t cNonResidentHeaderSize = 64;
constexpr uint32_t cCompressedHeaderSize = 72;

// The fields a handled resident value must hold.
constexpr uint32_t cStandardInformationSize = 36;
// The name's length in characters stands at 64 and its namespace at 65, so the characters start at
// 66.
constexpr uint32_t cFileNameFixedSize = 66;
constexpr uint32_t cReparsePointSize = 4;

// Data streams of the system whose size is not the user's: they change nothing.
constexpr char16_t cSyncRootIdentity[] = u"${3D0CE612-FDEE-43f7-8ACA-957BEC0CCBA0}.SyncRootIdentity";
constexpr char16_t cWin32App[] = u"Win32App_1";
// Unlike the two names above, this one does change the item: ProcessData marks the file as
// compressed and counts the stream's allocation.
constexpr char16_t cWofCompressedData[] = u"WofCompressedData";

uint32_t BytesInUse(std::span<const uint8_t> pRecord) noexcept
{
  return ReadNtfsValue<uint32_t>(pRecord, cBytesInUse);
}

// The attribute's name (UTF-16 code units), checked to lie inside it.
std::u16string_view AttributeName(std::span<const uint8_t> pAttribute)
{
  const uint8_t lLength = pAttribute[cAttrNameLength];
  if (lLength == 0)
    return {};
  const uint16_t lOffset = ReadNtfsValue<uint16_t>(pAttribute, cAttrNameOffset);
  // Copied because the name may stand at an address not aligned for char16_t. The returned view
  // points into this per-thread buffer, so it holds only until the next call with a named
  // attribute on the same thread.
  thread_local std::u16string tName;
  tName.resize(lLength);
  std::memcpy(tName.data(), pAttribute.data() + lOffset, size_t(lLength) * 2);
  return tName;
}

// A named attribute whose first characters equal pText, case respected; a shorter name
// does not match.
template <size_t N>
bool NameStartsWith(std::u16string_view pName, const char16_t (&pText)[N])
{
  // N counts the terminating zero, which must not take part in the comparison: "Win32App_1" has N
  // = 11 and compares 10 characters.
  constexpr size_t lLength = N - 1;
  return pName.size() >= lLength && pName.substr(0, lLength) == std::u16string_view(pText, lLength);
}

std::span<const uint8_t> ResidentValue(std::span<const uint8_t> pAttribute)
{
  // Valid only for an attribute whose value limits CheckAttribute has tested; subspan does not
  // check the range itself.
  return pAttribute.subspan(ReadNtfsValue<uint16_t>(pAttribute, cAttrValueOffset),
                            ReadNtfsValue<uint32_t>(pAttribute, cAttrValueLength));
}

// Walks the attributes of a record whose bytes in use were checked: pHandle gets each
// attribute's bytes. Stops at the end marker, at a zero length or at a type above $C0, or
// when pHandle answers a damage.
template <class THandle>
TFileRecordDamage WalkAttributes(std::span<const uint8_t> pRecord, THandle pHandle)
{
  const uint32_t lInUse = BytesInUse(pRecord);
  uint32_t lOffset = ReadNtfsValue<uint16_t>(pRecord, cAttributeOffset);
  if (lOffset < cNtfsFileRecordHeaderSize || lOffset > lInUse)
    return TFileRecordDamage::AttributeOffset;
  for (;;) {
    // The subtraction cannot wrap, because lOffset never passes lInUse. Four bytes are enough
    // here, since an end marker needs no length field behind it.
    if (lInUse - lOffset < 4)
      return TFileRecordDamage::AttributeLength;
    const uint32_t lType = ReadNtfsValue<uint32_t>(pRecord, lOffset);
    // The end marker $FFFFFFFF is above $C0 too, so this one test covers it as well.
    if (lType > cNtfsReparsePoint)
      return TFileRecordDamage::None;
    if (lInUse - lOffset < 8)
      return TFileRecordDamage::AttributeLength;
    const uint32_t lLength = ReadNtfsValue<uint32_t>(pRecord, lOffset + cAttrLength);
    // A zero length must end the walk, as the offset would otherwise never advance.
    if (lLength == 0)
      return TFileRecordDamage::None;
    // The lower limit lets the handlers read any header field below offset 24 without a test of
    // their own; the upper one keeps the next offset inside the bytes in use.
    if (lLength > lInUse - lOffset || lLength < cResidentHeaderSize)
      return TFileRecordDamage::AttributeLength;
    const TFileRecordDamage lDamage = pHandle(lType, pRecord.subspan(lOffset, lLength));
    if (lDamage != TFileRecordDamage::None)
      return lDamage;
    lOffset += lLength;
  }
}

// The checks of one attribute: its name, and the fields of the value or the non-resident
// header the decoder reads.
TFileRecordDamage CheckAttribute(uint32_t pType, std::span<const uint8_t> pAttribute)
{
  const uint32_t lLength = uint32_t(pAttribute.size());
  const uint8_t lNameLength = pAttribute[cAttrNameLength];
  // Tested before the type is looked at, so it also holds for attributes the decoder passes over.
  // A name of 17 characters at offset 24 ends at 24 + 34 = 58 and needs an attribute of at least
  // 58 bytes.
  if (lNameLength != 0 && uint64_t(ReadNtfsValue<uint16_t>(pAttribute, cAttrNameOffset)) + 2u * lNameLength > lLength)
    return TFileRecordDamage::NameLength;
  const bool lNonResident = pAttribute[cAttrNonResident] != 0;
  // Has to come before the value checks, which would take parts of the starting VCN for a value
  // length and offset.
  if (pType == cNtfsData && lNonResident) {
    if (lLength < cNonResidentHeaderSize)
      return TFileRecordDamage::NonResidentHeader;
    // The compressed size at 64 is read only when the low byte of the compression unit is not 0,
    // so only then must the header reach 72 bytes.
    if ((ReadNtfsValue<uint16_t>(pAttribute, cAttrCompressionUnit) & 0xFF) != 0 && lLength < cCompressedHeaderSize)
      return TFileRecordDamage::NonResidentHeader;
    return TFileRecordDamage::None;
  }
  uint32_t lNeeded = 0;
  switch (pType) {
  case cNtfsStandardInformation: lNeeded = cStandardInformationSize; break;
  case cNtfsFileName: lNeeded = cFileNameFixedSize; break;
  case cNtfsReparsePoint: lNeeded = cReparsePointSize; break;
  // An empty resident stream is valid, hence no minimum; its value must still lie inside the
  // attribute.
  case cNtfsData: lNeeded = 0; break;
  default: return TFileRecordDamage::None;
  }
  // Values read where they stand (also the rare non-resident ones of these types).
  const uint64_t lValueOffset = ReadNtfsValue<uint16_t>(pAttribute, cAttrValueOffset);
  // Both are widened to 64 bits so that a length near 4 GB cannot wrap the sum below and pass the
  // test.
  const uint64_t lValueLength = ReadNtfsValue<uint32_t>(pAttribute, cAttrValueLength);
  if (lValueOffset + lValueLength > lLength || lValueLength < lNeeded)
    return TFileRecordDamage::ValueLength;
  if (pType == cNtfsFileName) {
    const auto lValue = pAttribute.subspan(lValueOffset, lValueLength);
    // The name length inside the value is a second limit, apart from the value's own: 5 characters
    // need 66 + 10 = 76 bytes. ProcessFileName copies the characters relying on this.
    if (cFileNameFixedSize + 2u * lValue[64] > lValueLength)
      return TFileRecordDamage::NameLength;
  }
  return TFileRecordDamage::None;
}

} // namespace

// --- TFileRecord ------------------------------------------------------------------------

bool TFileRecord::IsFileRecord(std::span<const uint8_t> pRecord) noexcept
{
  return pRecord.size() >= 4 && std::memcmp(pRecord.data(), "FILE", 4) == 0;
}

uint16_t TFileRecord::GetFlags(std::span<const uint8_t> pRecord) noexcept
{
  // Bytes too short for the header give 0, which Exists takes as not in use; DecodeFileRecord
  // therefore answers NotInUse for them, not Damaged.
  return pRecord.size() >= cNtfsFileRecordHeaderSize ? ReadNtfsValue<uint16_t>(pRecord, cFlags) : 0;
}

bool TFileRecord::Exists(std::span<const uint8_t> pRecord) noexcept
{
  const uint16_t lFlags = GetFlags(pRecord);
  return lFlags != 0 && lFlags != 2;
}

bool TFileRecord::IsExistingFileRecord(std::span<const uint8_t> pRecord) noexcept
{
  return IsFileRecord(pRecord) && Exists(pRecord);
}

bool TFileRecord::HasStandardAttribute(std::span<const uint8_t> pRecord) noexcept
{
  if (CheckHeader(pRecord) != TFileRecordDamage::None)
    return false;
  const uint32_t lOffset = ReadNtfsValue<uint16_t>(pRecord, cAttributeOffset);
  // CheckHeader guarantees at least 42 bytes in use, so taking 4 off cannot wrap, and the type
  // read stays inside them.
  return lOffset >= cNtfsFileRecordHeaderSize && lOffset <= BytesInUse(pRecord) - 4 &&
         ReadNtfsValue<uint32_t>(pRecord, lOffset) == cNtfsStandardInformation;
}

int64_t TFileRecord::GetBaseRecordNumber(std::span<const uint8_t> pRecord) noexcept
{
  if (pRecord.size() < cNtfsFileRecordHeaderSize)
    return 0;
  // The upper 16 bits of an NTFS file reference are a sequence number and must not reach the
  // record number.
  return TFile::FileReferenceToRecordNumber(ReadNtfsValue<int64_t>(pRecord, cBaseFileRecord));
}

TFileRecordDamage TFileRecord::CheckHeader(std::span<const uint8_t> pRecord) noexcept
{
  if (pRecord.size() < cNtfsFileRecordHeaderSize)
    return TFileRecordDamage::RecordTooSmall;
  const uint32_t lInUse = BytesInUse(pRecord);
  // This comes before the array check, which uses the bytes in use as its limit.
  if (lInUse > pRecord.size() || lInUse < cNtfsFileRecordHeaderSize)
    return TFileRecordDamage::BytesInUse;
  const uint32_t lUsaOffset = ReadNtfsValue<uint16_t>(pRecord, cUsaOffset);
  const uint32_t lUsaCount = ReadNtfsValue<uint16_t>(pRecord, cUsaCount);
  // The array may start at 40, because the last header field read here, the base reference, ends
  // at 32 + 8 = 40. With 3 entries at offset 48 it ends at 54, which must not exceed the bytes in
  // use.
  if (lUsaCount == 0 || lUsaOffset < cNtfsFileRecordHeaderSize - 2 || lUsaOffset + 2 * lUsaCount > lInUse)
    return TFileRecordDamage::UpdateSequenceArray;
  return TFileRecordDamage::None;
}

bool TFileRecord::FixupMFT(std::span<uint8_t> pRecord) noexcept
{
  // The words are replaced in place, so a record is to be fixed up once per read. A second run
  // would compare the restored words with the sequence number and normally report a mismatch.
  if (CheckHeader(pRecord) != TFileRecordDamage::None)
    return false;
  const uint32_t lInUse = BytesInUse(pRecord);
  const uint32_t lUsaOffset = ReadNtfsValue<uint16_t>(pRecord, cUsaOffset);
  const uint32_t lUsaCount = ReadNtfsValue<uint16_t>(pRecord, cUsaCount);
  uint8_t* const lUsa = pRecord.data() + lUsaOffset;
  bool lMatched = true;
  // Entry 0 is the update sequence number itself; entries 1 and up are the saved words, one per
  // sector. A 1024-byte record has 3 entries.
  for (uint32_t lSector = 1; lSector < lUsaCount; ++lSector) {
    // The last two bytes of the sector: 510 for sector 1, 1022 for sector 2. With 600 bytes in use
    // only the word at 510 is handled, since 1022 + 2 exceeds 600.
    const uint64_t lLastWord = uint64_t(lSector) * cNtfsFixupSectorSize - 2;
    // Bytes in use never exceed the record, so a word below them lies inside it.
    if (lLastWord + 2 > lInUse)
      break;
    uint8_t* const lWord = pRecord.data() + lLastWord;
    // The loop goes on after a mismatch, so the remaining words are still restored; only the
    // answer changes.
    if (std::memcmp(lWord, lUsa, 2) != 0)
      lMatched = false;
    std::memcpy(lWord, lUsa + 2 * lSector, 2);
  }
  return lMatched;
}

TFileRecordDamage TFileRecord::CheckAttributes(std::span<const uint8_t> pRecord) noexcept
{
  const TFileRecordDamage lHeader = CheckHeader(pRecord);
  if (lHeader != TFileRecordDamage::None)
    return lHeader;
  return WalkAttributes(pRecord, CheckAttribute);
}

std::span<const uint8_t> TFileRecord::FindUnnamedAttribute(std::span<const uint8_t> pRecord, uint32_t pType) noexcept
{
  std::span<const uint8_t> lFound;
  if (CheckAttributes(pRecord) != TFileRecordDamage::None)
    return lFound;
  // The handler answers None each time, so the walk runs to its end, and the test for an empty
  // lFound keeps the first match. The span returned points into pRecord and lives no longer than
  // that buffer.
  WalkAttributes(pRecord, [&](uint32_t pAttributeType, std::span<const uint8_t> pAttribute) {
    if (lFound.empty() && pAttributeType == pType && pAttribute[cAttrNameLength] == 0)
      lFound = pAttribute;
    return TFileRecordDamage::None;
  });
  return lFound;
}

int64_t TFileRecord::GetStartingVCN(std::span<const uint8_t> pAttribute) noexcept
{
  // Meaningful for a non-resident attribute only. Like the three getters below it reads unchecked;
  // CheckAttributes vouches for these fields of $80 alone, so for other types the caller must know
  // that the header is long enough.
  return ReadNtfsValue<int64_t>(pAttribute, 16);
}

int64_t TFileRecord::GetAllocatedSize(std::span<const uint8_t> pAttribute) noexcept
{
  return ReadNtfsValue<int64_t>(pAttribute, cAttrAllocatedSize);
}

int64_t TFileRecord::GetDataSize(std::span<const uint8_t> pAttribute) noexcept
{
  return ReadNtfsValue<int64_t>(pAttribute, cAttrDataSize);
}

int64_t TFileRecord::GetInitializedSize(std::span<const uint8_t> pAttribute) noexcept
{
  return ReadNtfsValue<int64_t>(pAttribute, 56);
}

// --- TDataRuns --------------------------------------------------------------------------

int64_t TDataRuns::GetTotalLength() const noexcept
{
  // Sparse runs count too. After a successful Decode the sum is at most the volume's cluster
  // count; runs put in by Add are not limited.
  int64_t lTotal = 0;
  for (const TRun& lRun : fRuns)
    lTotal += lRun.Length;
  return lTotal;
}

bool TDataRuns::Decode(std::span<const uint8_t> pAttribute, int64_t pVolumeClusters)
{
  fRuns.clear();
  if (pAttribute.size() < cNonResidentHeaderSize || pAttribute[cAttrNonResident] == 0)
    return false;
  size_t lPosition = ReadNtfsValue<uint16_t>(pAttribute, cAttrRunListOffset);
  int64_t lLCN = 0;
  int64_t lTotal = 0;
  // Runs may already have been added when a fault shows, so every failure after this point drops
  // them and no partial list is left.
  const auto lFail = [this] {
    fRuns.clear();
    return false;
  };
  for (;;) {
    // The list has to end with a zero header byte; running out of attribute bytes first is a
    // failure.
    if (lPosition >= pAttribute.size())
      return lFail();
    const uint8_t lHeader = pAttribute[lPosition++];
    if (lHeader == 0)
      return true;
    // The low half of the header byte is the size of the length field, the high half that of the
    // offset field. The bytes 21 18 34 56 (hex) give 1 length byte and 2 offset bytes: 24 clusters
    // at an offset of $5634 = 22068.
    const size_t lLengthBytes = lHeader & 0x0F;
    const size_t lOffsetBytes = lHeader >> 4;
    if (lLengthBytes == 0 || lLengthBytes > 8 || lOffsetBytes > 8 ||
        pAttribute.size() - lPosition < lLengthBytes + lOffsetBytes)
      return lFail();
    uint64_t lLength = 0;
    for (size_t i = 0; i < lLengthBytes; ++i)
      lLength |= uint64_t(pAttribute[lPosition + i]) << (8 * i);
    lPosition += lLengthBytes;
    // Written as a subtraction so that the sum cannot overflow: with 1000 clusters in the volume
    // and 900 gathered, a run of 200 fails because 900 > 800. Sparse runs use up the same limit.
    if (lLength == 0 || lLength > uint64_t(pVolumeClusters) || lTotal > pVolumeClusters - int64_t(lLength))
      return lFail();
    lTotal += int64_t(lLength);
    // No offset field means a hole. lLCN stays as it is, because the next offset is relative to
    // the last run that has clusters.
    if (lOffsetBytes == 0) {
      fRuns.push_back({cSparseRun, int64_t(lLength)});
      continue;
    }
    // The offset is signed, so a run may lie before the previous one. A single byte $F0 has bit 7
    // set and is extended to -16: after a run at 100 the next starts at 84. Eight bytes fill the
    // value already, and a shift by 64 would be undefined.
    uint64_t lDelta = 0;
    for (size_t i = 0; i < lOffsetBytes; ++i)
      lDelta |= uint64_t(pAttribute[lPosition + i]) << (8 * i);
    lPosition += lOffsetBytes;
    // Sign-extend the relative offset.
    if (lOffsetBytes < 8 && (lDelta & (uint64_t(1) << (8 * lOffsetBytes - 1))) != 0)
      lDelta |= ~uint64_t(0) << (8 * lOffsetBytes);
    // The run must start and end inside the volume.
    if (__builtin_add_overflow(lLCN, int64_t(lDelta), &lLCN) || lLCN < 0 || lLCN > pVolumeClusters - int64_t(lLength))
      return lFail();
    fRuns.push_back({lLCN, int64_t(lLength)});
  }
}

// --- TMftEntryAttributes ----------------------------------------------------------------

void TMftEntryAttributes::Include(uint32_t pType) noexcept
{
  // Type $30 (48) gives 48 - 16 = 32, which is byte 4, bit 0. The highest type, 247, falls into
  // byte 28, the last of the array; types outside the range are ignored.
  if (pType >= 16 && pType <= 247)
    fBits[(pType - 16) / 8] |= uint8_t(1u << ((pType - 16) % 8));
}

bool TMftEntryAttributes::Contains(uint32_t pType) const noexcept
{
  return pType >= 16 && pType <= 247 && (fBits[(pType - 16) / 8] & (1u << ((pType - 16) % 8))) != 0;
}

bool TMftEntryAttributes::IsEmpty() const noexcept
{
  for (uint8_t lByte : fBits)
    if (lByte != 0)
      return false;
  return true;
}

// --- TMultiMftItemData ------------------------------------------------------------------

void TMultiMftItemData::Reset()
{
  MftCommonHardlinkData.Reset();
  MftFileSizeData.Reset();
  NumberOfHardlinks = 0;
  MftEntryAttributes.Clear();
  MftUniqueHardlinkData.clear();
}

bool TMultiMftItemData::ProcessFileRecord(std::span<const uint8_t> pRecord, int64_t pMftRecordNumber,
                                          bool pSkipDOSNames)
{
  // The walk below reads values and names unchecked, so the record is tested here even when
  // DecodeFileRecord has just done it.
  if (TFileRecord::CheckAttributes(pRecord) != TFileRecordDamage::None)
    return false;
  // Nothing is reset here: sizes and names add to what the item already holds, and the marks
  // DecodeFileRecord set beforehand survive.
  MftCommonHardlinkData.MftRecordNumber = pMftRecordNumber;
  bool lHandled = false;
  WalkAttributes(pRecord, [&](uint32_t pType, std::span<const uint8_t> pAttribute) {
    switch (pType) {
    case cNtfsStandardInformation: ProcessStandardInformation(ResidentValue(pAttribute)); break;
    // Only the presence of the list is noted; its entries are not read here.
    case cNtfsAttributeList: MftEntryAttributes.Include(cNtfsAttributeList); break;
    case cNtfsFileName: ProcessFileName(ResidentValue(pAttribute), pSkipDOSNames); break;
    case cNtfsData: ProcessData(pAttribute); break;
    case cNtfsReparsePoint: ProcessReparsePoint(ResidentValue(pAttribute)); break;
    default: return TFileRecordDamage::None;
    }
    lHandled = true;
    return TFileRecordDamage::None;
  });
  return lHandled;
}

void TMultiMftItemData::ProcessStandardInformation(std::span<const uint8_t> pValue)
{
  MftCommonHardlinkData.CreationDate = TQivFileTime(ReadNtfsValue<uint64_t>(pValue, 0));
  MftCommonHardlinkData.LastChangeDate = TQivFileTime(ReadNtfsValue<uint64_t>(pValue, 8));
  MftCommonHardlinkData.LastAccessDate = TQivFileTime(ReadNtfsValue<uint64_t>(pValue, 24));
  const uint32_t lAttributes = ReadNtfsValue<uint32_t>(pValue, 32);
  // An assignment, not an or: it replaces bits gathered so far. It relies on NTFS keeping
  // attributes in ascending type order, so that $10 comes before the $30 and $80 that add bits.
  MftCommonHardlinkData.Attributes = lAttributes == 0xFFFFFFFF ? cMftNoAttributes : lAttributes;
  MftEntryAttributes.Include(cNtfsStandardInformation);
}

void TMultiMftItemData::ProcessFileName(std::span<const uint8_t> pValue, bool pSkipDOSNames)
{
  const uint8_t lNamespace = pValue[65];
  // A skipped short name leaves no trace in the item: no count, no directory bit and no $30 mark.
  if (pSkipDOSNames && lNamespace == cNtfsDosNamespace)
    return;
  const uint8_t lLength = pValue[64];
  QString lUtf16(lLength, Qt::Uninitialized);
  std::memcpy(lUtf16.data(), pValue.data() + cFileNameFixedSize, size_t(lLength) * 2);
  // The name as a mount of the volume shows it, so that it reads as the local enumerators
  // read it on the mount.
  QString lName = FileNameFromUtf16(lUtf16);
  // Grows by 32 entries at a time, so the array is usually longer than the count;
  // NumberOfHardlinks alone tells which entries are names.
  if (int64_t(MftUniqueHardlinkData.size()) <= NumberOfHardlinks)
    MftUniqueHardlinkData.resize(MftUniqueHardlinkData.size() + 32);
  int32_t lPosition = NumberOfHardlinks;
  // When short names are kept, a name that follows a short one takes its place: "LONGNA~1.TXT" and
  // then "Long name.txt" leave one entry and a count of 1. In the reverse order both stay and the
  // count is 2.
  if (!pSkipDOSNames && NumberOfHardlinks > 0 && MftUniqueHardlinkData[NumberOfHardlinks - 1].DOSName)
    lPosition = NumberOfHardlinks - 1;
  else
    ++NumberOfHardlinks;
  TMftUniqueHardlinkData& lEntry = MftUniqueHardlinkData[lPosition];
  lEntry.ParentFRN = TFile::FileReferenceToRecordNumber(ReadNtfsValue<int64_t>(pValue, 0));
  lEntry.Name = std::move(lName);
  lEntry.DOSName = lNamespace == cNtfsDosNamespace;
  // The folder bit comes from the name and is needed by ProcessData, which runs later in the walk.
  // In a record without $10 it is or-ed onto cMftNoAttributes, which AssignMftAttributeData
  // removes when records are merged.
  if ((ReadNtfsValue<uint32_t>(pValue, 56) & cNtfsFileNameDirectoryFlag) != 0)
    MftCommonHardlinkData.Attributes |= cMftDirectory;
  MftEntryAttributes.Include(cNtfsFileName);
}

void TMultiMftItemData::ProcessData(std::span<const uint8_t> pAttribute)
{
  MftEntryAttributes.Include(cNtfsData);
  TAttributes& lAttributes = MftCommonHardlinkData.Attributes;
  // Data streams of a folder are marked as met above but add neither sizes nor attribute bits.
  if ((lAttributes & cMftDirectory) != 0)
    return;
  const std::u16string_view lName = AttributeName(pAttribute);
  if (NameStartsWith(lName, cWin32App) || NameStartsWith(lName, cSyncRootIdentity))
    return;
  const bool lNonResident = pAttribute[cAttrNonResident] != 0;
  // Called for non-resident streams only. CheckAttribute made sure the header reaches the
  // compressed size whenever the unit is not 0.
  const auto lClusters = [&] {
    if ((ReadNtfsValue<uint16_t>(pAttribute, cAttrCompressionUnit) & 0xFF) != 0)
      return ReadNtfsValue<int64_t>(pAttribute, cAttrCompressedSize);
    return ReadNtfsValue<int64_t>(pAttribute, cAttrAllocatedSize);
  };
  if (!lName.empty()) {
    if (!lNonResident) {
      // A resident stream lives inside the record and takes no clusters, so only its presence is
      // marked.
      lAttributes |= cMftAlternateStreams;
    } else if (NameStartsWith(lName, cWofCompressedData)) {
      lAttributes |= cMftCompressed;
      const int64_t lAllocated = ReadNtfsValue<int64_t>(pAttribute, cAttrAllocatedSize);
      // If the unnamed stream has added no clusters, this stream holds the file's real data and
      // its allocation becomes the size on disk, say 0 and then 40960. Otherwise it counts with
      // the alternate streams.
      if (MftFileSizeData.SizeOnDisk == 0)
        MftFileSizeData.SizeOnDisk = lAllocated;
      else
        MftFileSizeData.ADSSizeOnDisk += lAllocated;
    } else {
      lAttributes |= cMftAlternateStreams;
      MftFileSizeData.ADSSizeOnDisk += lClusters();
    }
  } else if (lNonResident) {
    MftFileSizeData.Size += ReadNtfsValue<int64_t>(pAttribute, cAttrDataSize);
    // With a compression unit the allocated size includes holes, so the compressed size is added.
    // With a unit of 0 and the compressed bit already set nothing is added, which leaves the size
    // on disk to a WofCompressedData stream.
    if ((ReadNtfsValue<uint16_t>(pAttribute, cAttrCompressionUnit) & 0xFF) != 0)
      MftFileSizeData.SizeOnDisk += ReadNtfsValue<int64_t>(pAttribute, cAttrCompressedSize);
    else if ((lAttributes & cMftCompressed) == 0)
      MftFileSizeData.SizeOnDisk += ReadNtfsValue<int64_t>(pAttribute, cAttrAllocatedSize);
  } else {
    // The content sits in the record itself: its length counts as the size, but no clusters are
    // used.
    MftFileSizeData.Size += ReadNtfsValue<uint32_t>(pAttribute, cAttrValueLength);
    MftFileSizeData.SizeOnDisk = 0;
  }
}

void TMultiMftItemData::ProcessReparsePoint(std::span<const uint8_t> pValue)
{
  // Only tags of cloud files matter here; other reparse points leave the attributes as they are.
  if (TFile::IsCloudReparseTag(ReadNtfsValue<uint32_t>(pValue, 0)))
    MftCommonHardlinkData.Attributes |= cMftRecallOnDataAccess;
}

void TMultiMftItemData::AssignMftAttributeData(const TMultiMftItemData& pSource, uint32_t pAttributeType)
{
  switch (pAttributeType) {
  case cNtfsStandardInformation:
    MftCommonHardlinkData.CreationDate = pSource.MftCommonHardlinkData.CreationDate;
    MftCommonHardlinkData.LastChangeDate = pSource.MftCommonHardlinkData.LastChangeDate;
    MftCommonHardlinkData.LastAccessDate = pSource.MftCommonHardlinkData.LastAccessDate;
    break;
  case cNtfsFileName:
    // Drops the spare entries first, so that the new names follow directly after the used ones.
    // With 2 names in 32 entries and 3 in the source the array ends with 5, while the count stays
    // 2 until the caller adds 3. pSource must be another object, since a vector cannot insert its
    // own range.
    MftUniqueHardlinkData.resize(NumberOfHardlinks);
    MftUniqueHardlinkData.insert(MftUniqueHardlinkData.end(), pSource.MftUniqueHardlinkData.begin(),
                                 pSource.MftUniqueHardlinkData.begin() + pSource.NumberOfHardlinks);
    MftCommonHardlinkData.MftRecordNumber = pSource.MftCommonHardlinkData.MftRecordNumber;
    break;
  case cNtfsData:
    // Sizes are taken over, not summed, and a 0 in the source means it knows nothing, so it does
    // not wipe out a size found earlier.
    if (pSource.MftFileSizeData.Size > 0)
      MftFileSizeData.Size = pSource.MftFileSizeData.Size;
    if (pSource.MftFileSizeData.SizeOnDisk > 0)
      MftFileSizeData.SizeOnDisk = pSource.MftFileSizeData.SizeOnDisk;
    if (pSource.MftFileSizeData.ADSSizeOnDisk > 0)
      MftFileSizeData.ADSSizeOnDisk = pSource.MftFileSizeData.ADSSizeOnDisk;
    break;
  default: break;
  }
  // The marker for missing attributes goes away as soon as anything is merged: $80000000 or-ed
  // with $20 leaves $20.
  MftCommonHardlinkData.Attributes =
      (MftCommonHardlinkData.Attributes | pSource.MftCommonHardlinkData.Attributes) & ~cMftNoAttributes;
  MftEntryAttributes.Include(pAttributeType);
}

bool TMultiMftItemData::GetItemEntry(int32_t pPosition, TMftItemData& pItemData) const
{
  // The count and the array are public and may differ for a while, as between
  // AssignMftAttributeData and the caller's new count, so both limits are tested.
  if (pPosition < 0 || pPosition >= NumberOfHardlinks || size_t(pPosition) >= MftUniqueHardlinkData.size())
    return false;
  pItemData.MftHardlinkData.MftCommonHardlinkData = MftCommonHardlinkData;
  pItemData.MftHardlinkData.MftUniqueHardlinkData = MftUniqueHardlinkData[pPosition];
  pItemData.MftFileSizeData = MftFileSizeData;
  pItemData.NumberOfHardlinks = NumberOfHardlinks;
  return true;
}

int32_t TMultiMftItemData::GetFirstNonDOSNamePosition() const noexcept
{
  for (int32_t i = 0; i < NumberOfHardlinks && size_t(i) < MftUniqueHardlinkData.size(); ++i)
    if (!MftUniqueHardlinkData[i].DOSName)
      return i;
  // Also the answer for an item without names; GetItemEntry then refuses position 0, so its result
  // has to be checked.
  return 0;
}

// --- DecodeFileRecord -------------------------------------------------------------------

TFileRecordState DecodeFileRecord(std::span<uint8_t> pRecord, int64_t pMftRecordNumber, bool pSkipDOSNames,
                                  TMultiMftItemData& pItemData, TFileRecordDamage* pDamage)
{
  pItemData.Reset();
  const auto lAnswer = [pDamage](TFileRecordState pState, TFileRecordDamage pFault) {
    if (pDamage)
      *pDamage = pFault;
    return pState;
  };
  if (!TFileRecord::IsFileRecord(pRecord))
    return lAnswer(TFileRecordState::NotFileRecord, TFileRecordDamage::None);
  if (!TFileRecord::Exists(pRecord))
    return lAnswer(TFileRecordState::NotInUse, TFileRecordDamage::None);
  TFileRecordDamage lDamage = TFileRecord::CheckHeader(pRecord);
  // A record that does not start with $10 is marked as if it had an attribute list, so that a
  // caller can tell that its data is spread over several records. The mark must follow the Reset
  // above, and ProcessFileRecord keeps it.
  if (lDamage == TFileRecordDamage::None && !TFileRecord::HasStandardAttribute(pRecord))
    pItemData.MftEntryAttributes.Include(cNtfsAttributeList);
  // Has to run before CheckAttributes: until the saved words are back, the last two bytes of each
  // sector hold the sequence number and could falsify a length or a name.
  if (lDamage == TFileRecordDamage::None && !TFileRecord::FixupMFT(pRecord))
    lDamage = TFileRecordDamage::FixupMismatch;
  if (lDamage == TFileRecordDamage::None)
    lDamage = TFileRecord::CheckAttributes(pRecord);
  if (lDamage != TFileRecordDamage::None) {
    // Takes back the mark that may have been set above, so a damaged record leaves an empty item.
    pItemData.Reset();
    return lAnswer(TFileRecordState::Damaged, lDamage);
  }
  // The result is not used: a record in use without any handled attribute is still answered as
  // InUse, with an item that has no names.
  pItemData.ProcessFileRecord(pRecord, pMftRecordNumber, pSkipDOSNames);
  return lAnswer(TFileRecordState::InUse, TFileRecordDamage::None);
}

void TMftItemData::AssignFromObject(IHierarchicalBase& pObject, int64_t pMftRecordNumber,
                                    int64_t pParentMftRecordNumber)
{
  Reset();
  TMftCommonHardlinkData& lCommon = MftHardlinkData.MftCommonHardlinkData;
  // A missing or non-positive creation date leaves the default that Reset put there, as the
  // conversion to unsigned would turn a negative value into a huge date.
  const int64_t lCreated = pObject.GetPlainValue(TViewTypeHelper::ToMetaData(vt_CreationDate));
  if (lCreated != NoPlainValue && lCreated > 0)
    lCommon.CreationDate = TQivFileTime(uint64_t(lCreated));
  lCommon.LastChangeDate = pObject.GetLastChangeDate();
  lCommon.LastAccessDate = pObject.GetLastAccessDate();
  lCommon.Attributes = pObject.GetAttributes();
  lCommon.MftRecordNumber = pMftRecordNumber;
  MftHardlinkData.MftUniqueHardlinkData.Name = pObject.GetObjectName();
  MftHardlinkData.MftUniqueHardlinkData.ParentFRN = pParentMftRecordNumber;
  MftHardlinkData.MftUniqueHardlinkData.DOSName = false;
  MftFileSizeData.Size = pObject.GetSize();
  MftFileSizeData.SizeOnDisk = pObject.GetAllocated();
  MftFileSizeData.ADSSizeOnDisk = NoPlainValue;
  // With -1 in place of a count, such an item can be told from a decoded one, whose count is never
  // negative.
  NumberOfHardlinks = -1;
}
