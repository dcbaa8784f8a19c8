// NTFS file records: the checks of a record of the master file table, the update-sequence
// fix-up, the attribute walk and the item records the MFT scanner keeps (one decoded
// record with all its names, one name of a file, one folder entry).
//
// Records are read as bytes in a caller-owned buffer; all integers are little-endian. Every
// read stays inside the record's bytes in use: a record whose header, update sequence
// array, attribute lengths, value lengths or name lengths point past them is damaged and is
// not decoded (DecodeFileRecord answers Damaged and names the first fault met).
//
// Pure functions on caller-owned data: any thread may call, nothing is shared.
#pragma once

#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/time/Qiv.FileTime.h"

#include <QString>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

class IHierarchicalBase;

// Little-endian reads; the caller has checked that the bytes lie inside the span.
template <class T>
T ReadNtfsValue(std::span<const uint8_t> pBytes, size_t pOffset) noexcept
{
  T lValue;
  std::memcpy(&lValue, pBytes.data() + pOffset, sizeof(T));
  return lValue;
}

// Attribute type codes the decoder handles.
enum : uint32_t {
  cNtfsStandardInformation = 0x10,
  cNtfsAttributeList = 0x20,
  cNtfsFileName = 0x30,
  cNtfsData = 0x80,
  cNtfsReparsePoint = 0xC0,
  cNtfsEndOfAttributes = 0xFFFFFFFF
};

// Attribute bits the decoder sets (the Windows file attribute values).
enum : uint32_t {
  cMftDirectory = 0x10,
  cMftSparse = 0x200,
  cMftReparsePoint = 0x400,
  cMftCompressed = 0x800,
  cMftAlternateStreams = 0x8000,
  cMftRecallOnDataAccess = 0x400000,
  cMftNoAttributes = 0x80000000
};

// The flags of a file name that mark the name of a directory.
constexpr uint32_t cNtfsFileNameDirectoryFlag = 0x10000000;
// The namespace of a short (8.3) name only.
constexpr uint8_t cNtfsDosNamespace = 2;
// The fix-up works on sectors of this size whatever the volume's sector size is.
constexpr uint32_t cNtfsFixupSectorSize = 512;
// The fixed part of a file record header: the reads of the header stay below it.
constexpr uint32_t cNtfsFileRecordHeaderSize = 42;

// What one record of the table is.
enum class TFileRecordState {
  InUse,         // a file record in use, fixed up and decoded
  NotFileRecord, // no "FILE" signature (never used, or overwritten)
  NotInUse,      // flags 0 or 2: a deleted file or folder
  Damaged        // see TFileRecordDamage; not decoded
};

// The first fault found in a damaged record.
enum class TFileRecordDamage {
  None,
  RecordTooSmall,      // shorter than the fixed header
  BytesInUse,          // bytes in use beyond the record, or too few for the header
  UpdateSequenceArray, // the array lies outside the record or has no entries
  FixupMismatch,       // a sector does not end with the update sequence number (torn write)
  AttributeOffset,     // the first attribute lies outside the bytes in use
  AttributeLength,     // an attribute reaches past the bytes in use, or is too short for its header
  ValueLength,         // a resident value reaches past its attribute or is too short for its fields
  NameLength,          // an attribute name or a file name reaches past its attribute
  NonResidentHeader    // a non-resident header too short for the sizes read from it
};

// Checks and operations on the bytes of one file record.
class TFileRecord
{
public:
  // The four signature bytes are "FILE".
  static bool IsFileRecord(std::span<const uint8_t> pRecord) noexcept;
  // The flags are neither 0 nor 2 (1 and 3 are records in use).
  static bool Exists(std::span<const uint8_t> pRecord) noexcept;
  static bool IsExistingFileRecord(std::span<const uint8_t> pRecord) noexcept;
  // The first attribute is standard information; extension records fail this test.
  // False when the header is damaged.
  static bool HasStandardAttribute(std::span<const uint8_t> pRecord) noexcept;
  static uint16_t GetFlags(std::span<const uint8_t> pRecord) noexcept;
  // The record number part of the base record reference (all 48 bits); 0 for a base record.
  static int64_t GetBaseRecordNumber(std::span<const uint8_t> pRecord) noexcept;

  // The header's own limits: the fixed header fits, the bytes in use lie inside the record
  // and the update sequence array inside the bytes in use.
  static TFileRecordDamage CheckHeader(std::span<const uint8_t> pRecord) noexcept;
  // The update-sequence fix-up: for each 512-byte sector whose last word lies below the
  // bytes in use, compares that word with the update sequence number and puts back the
  // saved word. True when every compared word matched (the words are replaced all the
  // same). Needs a header that CheckHeader accepted; otherwise changes nothing and answers
  // false. Never touches a byte outside the record.
  static bool FixupMFT(std::span<uint8_t> pRecord) noexcept;
  // The attribute walk of a fixed-up record: every attribute up to the end marker, a zero
  // length or a type above $C0 lies inside the bytes in use, and so do the values and names
  // the decoder reads.
  static TFileRecordDamage CheckAttributes(std::span<const uint8_t> pRecord) noexcept;
  // The first attribute of pType that has no name, in a record CheckAttributes accepted;
  // empty when there is none.
  static std::span<const uint8_t> FindUnnamedAttribute(std::span<const uint8_t> pRecord, uint32_t pType) noexcept;
  // Fields of a non-resident attribute header (checked by CheckAttributes for $80).
  static int64_t GetStartingVCN(std::span<const uint8_t> pAttribute) noexcept;
  static int64_t GetAllocatedSize(std::span<const uint8_t> pAttribute) noexcept;
  static int64_t GetDataSize(std::span<const uint8_t> pAttribute) noexcept;
  static int64_t GetInitializedSize(std::span<const uint8_t> pAttribute) noexcept;
};

// The run list of a non-resident attribute: (first logical cluster, length in clusters)
// per extent, in the order of the virtual clusters. A sparse extent has the logical
// cluster cSparseRun.
class TDataRuns
{
public:
  static constexpr int64_t cSparseRun = -1;
  struct TRun
  {
    int64_t LCN;
    int64_t Length;
    friend bool operator==(const TRun&, const TRun&) = default;
  };

  void Add(int64_t pLCN, int64_t pDataRunLength) { fRuns.push_back({pLCN, pDataRunLength}); }
  // The sum of the lengths in clusters.
  int64_t GetTotalLength() const noexcept;
  const std::vector<TRun>& GetRuns() const noexcept { return fRuns; }
  void Clear() noexcept { fRuns.clear(); }

  // Decodes the mapping pairs of a non-resident attribute (pAttribute is the whole
  // attribute, checked by CheckAttributes). Every run must lie inside a volume of
  // pVolumeClusters clusters, lengths must be positive and the virtual clusters must not
  // overflow. False (and an empty list) when any of that fails.
  bool Decode(std::span<const uint8_t> pAttribute, int64_t pVolumeClusters);

private:
  std::vector<TRun> fRuns;
};

// Dates, record number and attributes shared by all names of a record.
struct TMftCommonHardlinkData
{
  TQivFileTime CreationDate;
  TQivFileTime LastChangeDate;
  TQivFileTime LastAccessDate;
  int64_t MftRecordNumber = -1;
  TAttributes Attributes = cMftNoAttributes;

  void Reset() noexcept { *this = TMftCommonHardlinkData(); }
};

// One name: its parent folder, whether it is a short name only, the name (as a mount of the
// volume shows it: the UTF-16 name's bytes through the file-name codec).
struct TMftUniqueHardlinkData
{
  int64_t ParentFRN = -1;
  bool DOSName = false;
  QString Name;

  void Reset()
  {
    ParentFRN = -1;
    DOSName = false;
    Name.clear();
  }
};

// Sizes of the unnamed data stream and the clusters of the alternate streams.
struct TMftFileSizeData
{
  int64_t Size = 0;
  int64_t SizeOnDisk = 0;
  int64_t ADSSizeOnDisk = 0;

  void Reset() noexcept { *this = TMftFileSizeData(); }
};

// One folder entry: the value type of the folder index.
struct TMftHardlinkData
{
  TMftCommonHardlinkData MftCommonHardlinkData;
  TMftUniqueHardlinkData MftUniqueHardlinkData;

  void Reset()
  {
    MftCommonHardlinkData.Reset();
    MftUniqueHardlinkData.Reset();
  }
};

// One name of one file or folder.
struct TMftItemData
{
  TMftFileSizeData MftFileSizeData;
  int32_t NumberOfHardlinks = 0;
  TMftHardlinkData MftHardlinkData;

  void Reset()
  {
    MftFileSizeData.Reset();
    NumberOfHardlinks = 0;
    MftHardlinkData.Reset();
  }
  bool Isfolder() const noexcept { return (MftHardlinkData.MftCommonHardlinkData.Attributes & cMftDirectory) != 0; }
  void Assign(const TMftItemData& pMftItemData) { *this = pMftItemData; }
  // The item of a live object of an enumerator or a tree, under the given record numbers:
  // its dates, attributes, name and sizes; no short name, no stream clusters known
  // (NoPlainValue), no link count (-1).
  void AssignFromObject(IHierarchicalBase& pObject, int64_t pMftRecordNumber, int64_t pParentMftRecordNumber);
};
using PMftItemData = TMftItemData*;

// The attribute types met in a record: types 16 to 247, bit n - 16 for type n.
class TMftEntryAttributes
{
public:
  void Include(uint32_t pType) noexcept;
  bool Contains(uint32_t pType) const noexcept;
  bool IsEmpty() const noexcept;
  void Clear() noexcept { fBits.fill(0); }
  friend bool operator==(const TMftEntryAttributes&, const TMftEntryAttributes&) = default;

private:
  std::array<uint8_t, 29> fBits{};
};

// One decoded record with all its names.
class TMultiMftItemData
{
public:
  TMftCommonHardlinkData MftCommonHardlinkData;
  TMftFileSizeData MftFileSizeData;
  // The names gathered; the name array may hold more (reused) entries.
  int32_t NumberOfHardlinks = 0;
  TMftEntryAttributes MftEntryAttributes;
  std::vector<TMftUniqueHardlinkData> MftUniqueHardlinkData;

  void Reset();
  // Decodes one fixed-up record that CheckAttributes accepted: true when at least one
  // attribute was handled. pMftRecordNumber is the base record's number for extension
  // records. A record that fails CheckAttributes is not decoded (false).
  bool ProcessFileRecord(std::span<const uint8_t> pRecord, int64_t pMftRecordNumber, bool pSkipDOSNames);
  // Merges another record's data of one attribute type (files spread over extension
  // records): $10 the dates, $30 the names (the caller adds the count), $80 the sizes above
  // 0; the attributes are or-ed in every case.
  void AssignMftAttributeData(const TMultiMftItemData& pSource, uint32_t pAttributeType);
  // The item of the name at pPosition (0 to NumberOfHardlinks - 1); false and pItemData
  // unchanged for any other position.
  bool GetItemEntry(int32_t pPosition, TMftItemData& pItemData) const;
  // The first name that is not a short name only; 0 when there is none.
  int32_t GetFirstNonDOSNamePosition() const noexcept;

private:
  void ProcessStandardInformation(std::span<const uint8_t> pValue);
  void ProcessFileName(std::span<const uint8_t> pValue, bool pSkipDOSNames);
  void ProcessData(std::span<const uint8_t> pAttribute);
  void ProcessReparsePoint(std::span<const uint8_t> pValue);
};

// The whole road of one record read from the table: header checks, fix-up, attribute
// checks and decoding. A fix-up mismatch makes the record damaged (a torn write leaves
// its attributes unreliable). pItemData is reset first and holds the decoded record only
// when the answer is InUse; pDamage names the fault of a damaged record.
TFileRecordState DecodeFileRecord(std::span<uint8_t> pRecord, int64_t pMftRecordNumber, bool pSkipDOSNames,
                                  TMultiMftItemData& pItemData, TFileRecordDamage* pDamage = nullptr);
