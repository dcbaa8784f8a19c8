// Builds NTFS file records byte by byte for the decoder's tests: a header, attributes in
// the order added, the end marker, and the update sequence protection of each sector.
#pragma once

#include "enumerators/ntfs/Qiv.IO.Ntfs.FileRecords.h"

#include <QString>
#include <cstdint>
#include <cstring>
#include <vector>

// Assembles one FILE record in a byte buffer whose size is fixed at construction. The constructor
// writes the header, each attribute method builds a complete attribute and hands it to Raw, and
// Raw copies it to fEnd and moves fEnd on. Build works on a copy, adds the end marker and sector
// protection there, and so can be called again after more attributes. The attributes and the end
// marker must fit the chosen size, because the buffer never grows.
class TNtfsRecordBuilder
{
public:
  // A 1024 byte record needs three words here, bytes 48 to 53, which ends before the first
  // attribute at 56.
  static constexpr uint16_t cUsaOffset = 48;
  static constexpr uint16_t cFirstAttribute = 56;
  static constexpr uint16_t cUpdateSequenceNumber = 0x0007;

  explicit TNtfsRecordBuilder(uint32_t pRecordSize = 1024, uint16_t pFlags = 1)
      : fRecord(pRecordSize, 0)
  {
    std::memcpy(fRecord.data(), "FILE", 4);
    Put<uint16_t>(4, cUsaOffset);
    // Counts the sequence number itself plus one saved word per 512 byte sector: 1024 / 512 + 1 =
    // 3.
    Put<uint16_t>(6, uint16_t(pRecordSize / 512 + 1));
    Put<uint16_t>(16, 1);
    Put<uint16_t>(20, cFirstAttribute);
    Put<uint16_t>(22, pFlags);
    Put<uint32_t>(28, pRecordSize);
    fEnd = cFirstAttribute;
  }

  // A nonzero reference marks an extension record; without this call the field stays zero, as in a
  // base record.
  TNtfsRecordBuilder& BaseRecord(uint64_t pReference)
  {
    Put<uint64_t>(32, pReference);
    return *this;
  }

  TNtfsRecordBuilder& StandardInformation(uint64_t pCreated, uint64_t pModified, uint64_t pAccessed,
                                          uint32_t pAttributes)
  {
    std::vector<uint8_t> lValue(72, 0);
    Set<uint64_t>(lValue, 0, pCreated);
    Set<uint64_t>(lValue, 8, pModified);
    // The third time is the record change time, which simply repeats pModified.
    Set<uint64_t>(lValue, 16, pModified);
    Set<uint64_t>(lValue, 24, pAccessed);
    Set<uint32_t>(lValue, 32, pAttributes);
    return Resident(cNtfsStandardInformation, {}, lValue);
  }

  TNtfsRecordBuilder& FileName(uint64_t pParentReference, const QString& pName, uint8_t pNamespace,
                               bool pDirectory = false)
  {
    std::vector<uint8_t> lValue(66 + 2 * pName.size(), 0);
    Set<uint64_t>(lValue, 0, pParentReference);
    Set<uint32_t>(lValue, 56, pDirectory ? cNtfsFileNameDirectoryFlag : 0);
    // The length counts UTF-16 units in a single byte, so a name may have at most 255. The times
    // and sizes before it stay zero.
    lValue[64] = uint8_t(pName.size());
    lValue[65] = pNamespace;
    std::memcpy(lValue.data() + 66, pName.utf16(), 2 * pName.size());
    return Resident(cNtfsFileName, {}, lValue);
  }

  TNtfsRecordBuilder& ResidentData(const QString& pStreamName, uint32_t pLength)
  {
    return Resident(cNtfsData, pStreamName, std::vector<uint8_t>(pLength, 'd'));
  }

  TNtfsRecordBuilder& ReparsePoint(uint32_t pTag)
  {
    std::vector<uint8_t> lValue(8, 0);
    Set<uint32_t>(lValue, 0, pTag);
    return Resident(cNtfsReparsePoint, {}, lValue);
  }

  // Only the presence of the attribute is meaningful; its 32 value bytes are zero and list
  // nothing.
  TNtfsRecordBuilder& AttributeList() { return Resident(cNtfsAttributeList, {}, std::vector<uint8_t>(32, 0)); }

  // A non-resident data attribute; pRuns are its mapping pairs (a zero byte is added).
  TNtfsRecordBuilder& NonResidentData(const QString& pStreamName, int64_t pAllocated, int64_t pSize,
                                      int64_t pCompressed = 0, uint8_t pCompressionUnit = 0,
                                      const std::vector<uint8_t>& pRuns = {0x11, 0x01, 0x20})
  {
    const uint32_t lNameOffset = 72;
    // A three letter stream name ends at 72 + 6 = 78, so the runs start at 80; the default three
    // run bytes plus the zero give 84, padded to a length of 88.
    const uint32_t lRunsOffset = Align8(lNameOffset + 2 * uint32_t(pStreamName.size()));
    const uint32_t lLength = Align8(lRunsOffset + uint32_t(pRuns.size()) + 1);
    std::vector<uint8_t> lAttr(lLength, 0);
    Set<uint32_t>(lAttr, 0, cNtfsData);
    Set<uint32_t>(lAttr, 4, lLength);
    lAttr[8] = 1;
    lAttr[9] = uint8_t(pStreamName.size());
    Set<uint16_t>(lAttr, 10, uint16_t(lNameOffset));
    Set<uint16_t>(lAttr, 32, uint16_t(lRunsOffset));
    Set<uint16_t>(lAttr, 34, pCompressionUnit);
    Set<int64_t>(lAttr, 40, pAllocated);
    Set<int64_t>(lAttr, 48, pSize);
    Set<int64_t>(lAttr, 56, pSize);
    Set<int64_t>(lAttr, 64, pCompressed);
    std::memcpy(lAttr.data() + lNameOffset, pStreamName.utf16(), 2 * pStreamName.size());
    std::memcpy(lAttr.data() + lRunsOffset, pRuns.data(), pRuns.size());
    return Raw(lAttr);
  }

  TNtfsRecordBuilder& Resident(uint32_t pType, const QString& pName, const std::vector<uint8_t>& pValue)
  {
    const uint32_t lNameOffset = 24;
    const uint32_t lValueOffset = Align8(lNameOffset + 2 * uint32_t(pName.size()));
    // The padding counts in the attribute length but not in the value size: the name "a.txt" makes
    // a value of 76 bytes, and 24 + 76 = 100 becomes 104.
    const uint32_t lLength = Align8(lValueOffset + uint32_t(pValue.size()));
    std::vector<uint8_t> lAttr(lLength, 0);
    Set<uint32_t>(lAttr, 0, pType);
    Set<uint32_t>(lAttr, 4, lLength);
    lAttr[9] = uint8_t(pName.size());
    Set<uint16_t>(lAttr, 10, uint16_t(lNameOffset));
    Set<uint32_t>(lAttr, 16, uint32_t(pValue.size()));
    Set<uint16_t>(lAttr, 20, uint16_t(lValueOffset));
    std::memcpy(lAttr.data() + lNameOffset, pName.utf16(), 2 * pName.size());
    std::memcpy(lAttr.data() + lValueOffset, pValue.data(), pValue.size());
    return Raw(lAttr);
  }

  // Takes an attribute with its header already filled in and copies it unchanged. A size that is a
  // multiple of 8 keeps the next attribute aligned.
  TNtfsRecordBuilder& Raw(const std::vector<uint8_t>& pAttribute)
  {
    std::memcpy(fRecord.data() + fEnd, pAttribute.data(), pAttribute.size());
    fAttributeOffsets.push_back(fEnd);
    fEnd += uint32_t(pAttribute.size());
    return *this;
  }

  // Offset of the attribute added at pIndex.
  uint32_t AttributeOffset(size_t pIndex) const { return fAttributeOffsets.at(pIndex); }

  // The finished record: end marker, bytes in use, and each sector's last word moved into
  // the update sequence array (as the file system writes it).
  std::vector<uint8_t> Build(uint32_t pBytesInUse = 0) const
  {
    std::vector<uint8_t> lRecord = fRecord;
    Set<uint32_t>(lRecord, fEnd, cNtfsEndOfAttributes);
    // A nonzero pBytesInUse is written as given. Otherwise a record without attributes gets 56 + 8
    // = 64.
    const uint32_t lInUse = pBytesInUse != 0 ? pBytesInUse : Align8(fEnd + 8);
    Set<uint32_t>(lRecord, 24, lInUse);
    const uint16_t lCount = uint16_t(lRecord.size() / 512 + 1);
    Set<uint16_t>(lRecord, cUsaOffset, cUpdateSequenceNumber);
    for (uint16_t i = 1; i < lCount; ++i) {
      const size_t lWord = size_t(i) * 512 - 2;
      // The original word must be saved before the stamp overwrites it. In a 1024 byte record the
      // words at 510 and 1022 go to 50 and 52. This runs last, so that everything written earlier
      // is protected too.
      std::memcpy(lRecord.data() + cUsaOffset + 2 * i, lRecord.data() + lWord, 2);
      Set<uint16_t>(lRecord, lWord, cUpdateSequenceNumber);
    }
    return lRecord;
  }

  // T is spelled out at the calls because it, and not the argument's own type, decides how many
  // bytes are written. Bytes go in host order.
  template <class T>
  static void Set(std::vector<uint8_t>& pBytes, size_t pOffset, T pValue)
  {
    std::memcpy(pBytes.data() + pOffset, &pValue, sizeof(T));
  }
  template <class T>
  static T Get(const std::vector<uint8_t>& pBytes, size_t pOffset)
  {
    T lValue;
    std::memcpy(&lValue, pBytes.data() + pOffset, sizeof(T));
    return lValue;
  }

private:
  template <class T>
  void Put(size_t pOffset, T pValue)
  {
    Set<T>(fRecord, pOffset, pValue);
  }
  static uint32_t Align8(uint32_t pValue) { return (pValue + 7) & ~7u; }

  std::vector<uint8_t> fRecord;
  uint32_t fEnd = 0;
  std::vector<uint32_t> fAttributeOffsets;
};
