// The NTFS file record decoder on records built byte by byte: names, sizes, attributes,
// the fix-up, merging, and damaged records of every kind.
#include "enumerators/ntfs/Qiv.IO.Ntfs.FileRecords.h"
#include "platform/Platform.FileNames.h"
#include "tests/enumerators/NtfsRecordBuilder.h"

#include <functional>
#include <gtest/gtest.h>
#include <string_view>

using namespace Qt::StringLiterals;

namespace {

constexpr uint64_t cCreated = 133000000000000000ULL;
constexpr uint64_t cModified = 133000000010000000ULL;
constexpr uint64_t cAccessed = 133000000020000000ULL;
// A parent reference with sequence number 3 in its top 16 bits.
constexpr uint64_t cParentReference = (uint64_t(3) << 48) | 0x0000123456789ABCULL;
constexpr int64_t cParentRecord = 0x0000123456789ABCLL;

TNtfsRecordBuilder FileWithInformation(uint32_t pAttributes = 0x20)
{
  TNtfsRecordBuilder lBuilder;
  lBuilder.StandardInformation(cCreated, cModified, cAccessed, pAttributes);
  return lBuilder;
}

TFileRecordState Decode(std::vector<uint8_t>& pRecord, TMultiMftItemData& pItem, bool pSkipDOSNames = true,
                        TFileRecordDamage* pDamage = nullptr)
{
  return DecodeFileRecord(pRecord, 42, pSkipDOSNames, pItem, pDamage);
}

QStringList Names(const TMultiMftItemData& pItem)
{
  QStringList lNames;
  for (int32_t i = 0; i < pItem.NumberOfHardlinks; ++i)
    lNames << pItem.MftUniqueHardlinkData[i].Name;
  return lNames;
}

} // namespace

TEST(NtfsFileRecords, DecodesDatesAttributesAndTheRecordNumber)
{
  std::vector<uint8_t> lRecord =
      FileWithInformation(0x21).FileName(cParentReference, QStringLiteral("a.txt"), 1).ResidentData({}, 5).Build();
  TMultiMftItemData lItem;
  ASSERT_EQ(Decode(lRecord, lItem), TFileRecordState::InUse);
  EXPECT_EQ(lItem.MftCommonHardlinkData.MftRecordNumber, 42);
  EXPECT_EQ(lItem.MftCommonHardlinkData.CreationDate, TQivFileTime(cCreated));
  EXPECT_EQ(lItem.MftCommonHardlinkData.LastChangeDate, TQivFileTime(cModified));
  EXPECT_EQ(lItem.MftCommonHardlinkData.LastAccessDate, TQivFileTime(cAccessed));
  EXPECT_EQ(lItem.MftCommonHardlinkData.Attributes, 0x21u);
  ASSERT_EQ(lItem.NumberOfHardlinks, 1);
  EXPECT_EQ(lItem.MftUniqueHardlinkData[0].ParentFRN, cParentRecord);
  EXPECT_EQ(lItem.MftUniqueHardlinkData[0].Name, QStringLiteral("a.txt"));
  for (uint32_t lType : {cNtfsStandardInformation, cNtfsFileName, cNtfsData})
    EXPECT_TRUE(lItem.MftEntryAttributes.Contains(lType)) << lType;
  EXPECT_FALSE(lItem.MftEntryAttributes.Contains(cNtfsAttributeList));
}

TEST(NtfsFileRecords, GathersLongAndShortNamesByNamespace)
{
  const QString lLong = QStringLiteral("Long file name.text");
  const QString lShort = QStringLiteral("LONGFI~1.TEX");
  struct
  {
    const char* Name;
    bool ShortFirst;
    bool SkipDOSNames;
    QStringList Expected;
    int32_t FirstNonDOS;
  } const lCases[] = {
      {"short names skipped", true, true, {lLong}, 0},
      {"short first, replaced by the long name", true, false, {lLong}, 0},
      {"long first, both kept", false, false, {lLong, lShort}, 0},
  };
  for (const auto& lCase : lCases) {
    TNtfsRecordBuilder lBuilder = FileWithInformation();
    if (lCase.ShortFirst)
      lBuilder.FileName(cParentReference, lShort, 2).FileName(cParentReference, lLong, 1);
    else
      lBuilder.FileName(cParentReference, lLong, 1).FileName(cParentReference, lShort, 2);
    std::vector<uint8_t> lRecord = lBuilder.Build();
    TMultiMftItemData lItem;
    ASSERT_EQ(Decode(lRecord, lItem, lCase.SkipDOSNames), TFileRecordState::InUse) << lCase.Name;
    EXPECT_EQ(Names(lItem), lCase.Expected) << lCase.Name;
    EXPECT_EQ(lItem.GetFirstNonDOSNamePosition(), lCase.FirstNonDOS) << lCase.Name;
    EXPECT_FALSE(lItem.MftUniqueHardlinkData[0].DOSName) << lCase.Name;
  }
  // A name in both namespaces at once (3) is a normal name; a lone short name is the only
  // entry, and no position holds a long name.
  TNtfsRecordBuilder lBoth = FileWithInformation();
  std::vector<uint8_t> lRecord = lBoth.FileName(cParentReference, QStringLiteral("BOTH.TXT"), 3).Build();
  TMultiMftItemData lItem;
  ASSERT_EQ(Decode(lRecord, lItem), TFileRecordState::InUse);
  EXPECT_EQ(Names(lItem), QStringList{QStringLiteral("BOTH.TXT")});
  lRecord = FileWithInformation().FileName(cParentReference, lShort, 2).Build();
  ASSERT_EQ(Decode(lRecord, lItem, false), TFileRecordState::InUse);
  EXPECT_EQ(lItem.NumberOfHardlinks, 1);
  EXPECT_TRUE(lItem.MftUniqueHardlinkData[0].DOSName);
  EXPECT_EQ(lItem.GetFirstNonDOSNamePosition(), 0);
}

TEST(NtfsFileRecords, HardLinksShareDatesAndSizesWithTheirOwnParents)
{
  TNtfsRecordBuilder lBuilder = FileWithInformation();
  lBuilder.FileName(11, QStringLiteral("one"), 1).FileName(12, QStringLiteral("two"), 1);
  lBuilder.FileName(13, QStringLiteral("three"), 0).NonResidentData({}, 8192, 5000);
  std::vector<uint8_t> lRecord = lBuilder.Build();
  TMultiMftItemData lMulti;
  ASSERT_EQ(Decode(lRecord, lMulti), TFileRecordState::InUse);
  ASSERT_EQ(lMulti.NumberOfHardlinks, 3);
  const QStringList lNames{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")};
  for (int32_t i = 0; i < 3; ++i) {
    TMftItemData lItem;
    ASSERT_TRUE(lMulti.GetItemEntry(i, lItem));
    EXPECT_EQ(lItem.MftHardlinkData.MftUniqueHardlinkData.ParentFRN, 11 + i);
    EXPECT_EQ(lItem.MftHardlinkData.MftUniqueHardlinkData.Name, lNames[i]);
    EXPECT_EQ(lItem.MftHardlinkData.MftCommonHardlinkData.CreationDate, TQivFileTime(cCreated));
    EXPECT_EQ(lItem.MftFileSizeData.Size, 5000);
    EXPECT_EQ(lItem.MftFileSizeData.SizeOnDisk, 8192);
    EXPECT_EQ(lItem.NumberOfHardlinks, 3);
    EXPECT_FALSE(lItem.Isfolder());
  }
  // Positions outside the names leave the item as it was.
  TMftItemData lUntouched;
  lUntouched.MftFileSizeData.Size = 77;
  for (int32_t lPosition : {-1, 3, 32})
    EXPECT_FALSE(lMulti.GetItemEntry(lPosition, lUntouched)) << lPosition;
  EXPECT_EQ(lUntouched.MftFileSizeData.Size, 77);
  EXPECT_EQ(lUntouched.MftHardlinkData.MftCommonHardlinkData.MftRecordNumber, -1);
}

TEST(NtfsFileRecords, CountsSizesByStreamKind)
{
  const QString lWof = QStringLiteral("WofCompressedData");
  struct TCase
  {
    const char* Name;
    uint32_t StandardAttributes;
    bool Directory;
    std::function<void(TNtfsRecordBuilder&)> Streams;
    int64_t Size;
    int64_t SizeOnDisk;
    int64_t ADSSizeOnDisk;
    uint32_t Attributes;
  };
  const TCase lCases[] = {
      {"resident unnamed", 0x20, false, [](auto& b) { b.ResidentData({}, 700); }, 700, 0, 0, 0x20},
      {"non-resident unnamed", 0x20, false, [](auto& b) { b.NonResidentData({}, 12288, 10000); }, 10000, 12288, 0,
       0x20},
      {"compressed unnamed counts its compressed size", 0x820, false,
       [](auto& b) { b.NonResidentData({}, 65536, 60000, 8192, 4); }, 60000, 8192, 0, 0x820},
      {"named resident stream", 0x20, false, [](auto& b) { b.ResidentData({}, 10).ResidentData(u"ads"_s, 30); }, 10, 0,
       0, 0x8020},
      {"named non-resident stream", 0x20, false,
       [](auto& b) { b.ResidentData({}, 10).NonResidentData(u"ads"_s, 20480, 20000); }, 10, 0, 20480, 0x8020},
      {"named compressed stream", 0x20, false, [](auto& b) { b.NonResidentData(u"ads"_s, 65536, 60000, 4096, 4); }, 0,
       0, 4096, 0x8020},
      {"system streams change nothing", 0x20, false,
       [](auto& b) {
         b.ResidentData(u"Win32App_1"_s, 40).NonResidentData(u"Win32App_1:extra"_s, 4096, 100);
         b.NonResidentData(u"${3D0CE612-FDEE-43f7-8ACA-957BEC0CCBA0}.SyncRootIdentity"_s, 4096, 100);
       },
       0, 0, 0, 0x20},
      {"a shorter name does not match a system stream", 0x20, false,
       [](auto& b) { b.ResidentData(u"Win32App_"_s, 40); }, 0, 0, 0, 0x8020},
      {"overlay compression: stream becomes the size on disk", 0x20, false,
       [lWof](auto& b) { b.NonResidentData(lWof, 8192, 7000); }, 0, 8192, 0, 0x820},
      {"overlay compression after a counted data stream", 0x20, false,
       [lWof](auto& b) { b.NonResidentData({}, 4096, 100).NonResidentData(lWof, 8192, 7000); }, 100, 4096, 8192, 0x820},
      {"unnamed data after the overlay stream is not counted", 0x20, false,
       [lWof](auto& b) { b.NonResidentData(lWof, 8192, 7000).NonResidentData({}, 4096, 100); }, 100, 8192, 0, 0x820},
      {"directories count no data", 0x10, true, [](auto& b) { b.NonResidentData({}, 4096, 100); }, 0, 0, 0, 0x10},
      {"invalid attributes become no attributes", 0xFFFFFFFF, false, [](auto& b) { b.ResidentData({}, 1); }, 1, 0, 0,
       0x80000000},
  };
  for (const TCase& lCase : lCases) {
    TNtfsRecordBuilder lBuilder = FileWithInformation(lCase.StandardAttributes);
    lBuilder.FileName(cParentReference, QStringLiteral("x"), 1, lCase.Directory);
    lCase.Streams(lBuilder);
    std::vector<uint8_t> lRecord = lBuilder.Build();
    TMultiMftItemData lItem;
    ASSERT_EQ(Decode(lRecord, lItem), TFileRecordState::InUse) << lCase.Name;
    EXPECT_EQ(lItem.MftFileSizeData.Size, lCase.Size) << lCase.Name;
    EXPECT_EQ(lItem.MftFileSizeData.SizeOnDisk, lCase.SizeOnDisk) << lCase.Name;
    EXPECT_EQ(lItem.MftFileSizeData.ADSSizeOnDisk, lCase.ADSSizeOnDisk) << lCase.Name;
    EXPECT_EQ(lItem.MftCommonHardlinkData.Attributes, lCase.Attributes) << lCase.Name;
  }
}

TEST(NtfsFileRecords, MarksCloudPlaceholdersByTheirReparseTag)
{
  const struct
  {
    uint32_t Tag;
    bool Cloud;
  } lCases[] = {{0x9000001A, true}, {0x9000301A, true}, {0x9000F01A, true}, {0xA000000C, false}, {0xA0000003, false}};
  for (const auto& lCase : lCases) {
    std::vector<uint8_t> lRecord =
        FileWithInformation().FileName(cParentReference, QStringLiteral("p"), 1).ReparsePoint(lCase.Tag).Build();
    TMultiMftItemData lItem;
    ASSERT_EQ(Decode(lRecord, lItem), TFileRecordState::InUse);
    EXPECT_EQ((lItem.MftCommonHardlinkData.Attributes & cMftRecallOnDataAccess) != 0, lCase.Cloud)
        << std::hex << lCase.Tag;
    EXPECT_FALSE(lItem.MftEntryAttributes.Contains(cNtfsReparsePoint));
  }
}

TEST(NtfsFileRecords, NamesReadAsAMountShowsThem)
{
  const struct
  {
    const char* Name;
    QString Utf16;
    QByteArray MountBytes;
  } lCases[] = {
      {"accents", QStringLiteral("caf\u00e9"), QByteArray("caf\xc3\xa9")},
      {"outside the basic plane", QString::fromUtf16(u"\U0001F600"), QByteArray("\xf0\x9f\x98\x80")},
      {"character of the codec's byte block", QString(QChar(0xEF80)), QByteArray("\xee\xbe\x80")},
      {"lone surrogate", QString(QChar(0xD800)), QByteArray("\xef\xbf\xbd")},
  };
  for (const auto& lCase : lCases) {
    std::vector<uint8_t> lRecord = FileWithInformation().FileName(cParentReference, lCase.Utf16, 1).Build();
    TMultiMftItemData lItem;
    ASSERT_EQ(Decode(lRecord, lItem), TFileRecordState::InUse) << lCase.Name;
    EXPECT_EQ(EncodeFileName(lItem.MftUniqueHardlinkData[0].Name), lCase.MountBytes) << lCase.Name;
  }
}

TEST(NtfsFileRecords, ExtensionRecordsAndRecordStates)
{
  // An extension record: no standard information first; its names count for the base.
  TNtfsRecordBuilder lExtension;
  lExtension.BaseRecord((uint64_t(5) << 48) | 0x0000ABCD00000010ULL);
  lExtension.FileName(cParentReference, QStringLiteral("more"), 1);
  std::vector<uint8_t> lRecord = lExtension.Build();
  EXPECT_FALSE(TFileRecord::HasStandardAttribute(lRecord));
  EXPECT_EQ(TFileRecord::GetBaseRecordNumber(lRecord), 0x0000ABCD00000010LL);
  TMultiMftItemData lItem;
  ASSERT_EQ(DecodeFileRecord(lRecord, TFileRecord::GetBaseRecordNumber(lRecord), true, lItem), TFileRecordState::InUse);
  EXPECT_EQ(lItem.MftCommonHardlinkData.MftRecordNumber, 0x0000ABCD00000010LL);
  EXPECT_TRUE(lItem.MftEntryAttributes.Contains(cNtfsAttributeList));

  const struct
  {
    const char* Name;
    uint16_t Flags;
    bool Signature;
    TFileRecordState Expected;
  } lCases[] = {
      {"file in use", 1, true, TFileRecordState::InUse},
      {"folder in use", 3, true, TFileRecordState::InUse},
      {"deleted file", 0, true, TFileRecordState::NotInUse},
      {"deleted folder", 2, true, TFileRecordState::NotInUse},
      {"no signature", 1, false, TFileRecordState::NotFileRecord},
  };
  for (const auto& lCase : lCases) {
    TNtfsRecordBuilder lBuilder(1024, lCase.Flags);
    lBuilder.StandardInformation(cCreated, cModified, cAccessed, 0x20);
    std::vector<uint8_t> lBytes = lBuilder.FileName(cParentReference, QStringLiteral("f"), 1).Build();
    if (!lCase.Signature)
      std::memcpy(lBytes.data(), "BAAD", 4);
    EXPECT_EQ(Decode(lBytes, lItem), lCase.Expected) << lCase.Name;
    EXPECT_EQ(lItem.NumberOfHardlinks, lCase.Expected == TFileRecordState::InUse ? 1 : 0) << lCase.Name;
  }
}

TEST(NtfsFileRecords, FixupRestoresSectorEndsWithinTheBytesInUse)
{
  // Data across the first sector end: after the fix-up the bytes are the real ones.
  TNtfsRecordBuilder lBuilder = FileWithInformation();
  lBuilder.FileName(cParentReference, QStringLiteral("f"), 1).ResidentData({}, 600);
  std::vector<uint8_t> lRecord = lBuilder.Build();
  ASSERT_EQ(TNtfsRecordBuilder::Get<uint16_t>(lRecord, 510), TNtfsRecordBuilder::cUpdateSequenceNumber);
  EXPECT_TRUE(TFileRecord::FixupMFT(lRecord));
  EXPECT_EQ(TNtfsRecordBuilder::Get<uint16_t>(lRecord, 510), uint16_t(0x6464));

  // Bytes in use of 400 in a 1,024-byte record: no sector end is below them.
  std::vector<uint8_t> lShort = FileWithInformation().Build(400);
  TNtfsRecordBuilder::Set<uint16_t>(lShort, 510, 0xBEEF);
  const std::vector<uint8_t> lBefore = lShort;
  EXPECT_TRUE(TFileRecord::FixupMFT(lShort));
  EXPECT_EQ(lShort, lBefore);

  // A torn write: the words are replaced all the same and the answer is false.
  std::vector<uint8_t> lTorn = lBuilder.Build();
  TNtfsRecordBuilder::Set<uint16_t>(lTorn, 1022, 0x1111);
  TNtfsRecordBuilder::Set<uint32_t>(lTorn, 24, 1024);
  EXPECT_FALSE(TFileRecord::FixupMFT(lTorn));
  EXPECT_EQ(TNtfsRecordBuilder::Get<uint16_t>(lTorn, 510), uint16_t(0x6464));
}

TEST(NtfsFileRecords, MergesExtensionRecordData)
{
  std::vector<uint8_t> lBaseBytes = FileWithInformation(0x20)
                                        .AttributeList()
                                        .FileName(7, QStringLiteral("base"), 1)
                                        .NonResidentData({}, 4096, 1000)
                                        .Build();
  TMultiMftItemData lBase;
  ASSERT_EQ(DecodeFileRecord(lBaseBytes, 100, true, lBase), TFileRecordState::InUse);
  EXPECT_TRUE(lBase.MftEntryAttributes.Contains(cNtfsAttributeList));

  TNtfsRecordBuilder lExtensionBuilder;
  lExtensionBuilder.BaseRecord(100).FileName(8, QStringLiteral("second"), 1).FileName(9, QStringLiteral("third"), 1);
  std::vector<uint8_t> lExtensionBytes = lExtensionBuilder.NonResidentData(u"ads"_s, 8192, 8000).Build();
  TMultiMftItemData lExtension;
  ASSERT_EQ(DecodeFileRecord(lExtensionBytes, 100, true, lExtension), TFileRecordState::InUse);

  lBase.AssignMftAttributeData(lExtension, cNtfsFileName);
  lBase.NumberOfHardlinks += lExtension.NumberOfHardlinks;
  lBase.AssignMftAttributeData(lExtension, cNtfsData);
  EXPECT_EQ(Names(lBase), (QStringList{u"base"_s, u"second"_s, u"third"_s}));
  EXPECT_EQ(int64_t(lBase.MftUniqueHardlinkData.size()), int64_t(lBase.NumberOfHardlinks));
  EXPECT_EQ(lBase.MftUniqueHardlinkData[2].ParentFRN, 9);
  // Sizes above 0 replace, others stay; the attributes are or-ed without "no attributes".
  EXPECT_EQ(lBase.MftFileSizeData.Size, 1000);
  EXPECT_EQ(lBase.MftFileSizeData.SizeOnDisk, 4096);
  EXPECT_EQ(lBase.MftFileSizeData.ADSSizeOnDisk, 8192);
  EXPECT_EQ(lBase.MftCommonHardlinkData.Attributes, 0x8020u);
  EXPECT_EQ(lBase.MftCommonHardlinkData.CreationDate, TQivFileTime(cCreated));
}

// A corrupter: each case damages a sound record in one way. The record lies in a buffer of
// exactly its size, so that a read or write outside it shows under AddressSanitizer.
TEST(NtfsFileRecords, SkipsDamagedRecordsWithoutLeavingThem)
{
  TNtfsRecordBuilder lBuilder = FileWithInformation();
  lBuilder.FileName(cParentReference, QStringLiteral("victim.txt"), 1);
  lBuilder.ResidentData(u"stream"_s, 400);
  lBuilder.NonResidentData({}, 4096, 1000, 512, 4);
  const uint32_t lInformation = lBuilder.AttributeOffset(0);
  const uint32_t lName = lBuilder.AttributeOffset(1);
  const uint32_t lStream = lBuilder.AttributeOffset(2);
  const uint32_t lData = lBuilder.AttributeOffset(3);
  using TBytes = std::vector<uint8_t>;
  using B = TNtfsRecordBuilder;
  struct TCase
  {
    const char* Name;
    std::function<void(TBytes&)> Damage;
    TFileRecordDamage Expected;
  };
  const TCase lCases[] = {
      {"fix-up word of sector 1", [](TBytes& r) { B::Set<uint16_t>(r, 510, 0x0008); },
       TFileRecordDamage::FixupMismatch},
      {"update sequence array past the record", [](TBytes& r) { B::Set<uint16_t>(r, 4, 1020); },
       TFileRecordDamage::UpdateSequenceArray},
      {"update sequence array of 65,535 entries", [](TBytes& r) { B::Set<uint16_t>(r, 6, 0xFFFF); },
       TFileRecordDamage::UpdateSequenceArray},
      {"update sequence array without entries", [](TBytes& r) { B::Set<uint16_t>(r, 6, 0); },
       TFileRecordDamage::UpdateSequenceArray},
      {"update sequence array over the header", [](TBytes& r) { B::Set<uint16_t>(r, 4, 2); },
       TFileRecordDamage::UpdateSequenceArray},
      {"bytes in use beyond the record", [](TBytes& r) { B::Set<uint32_t>(r, 24, 4096); },
       TFileRecordDamage::BytesInUse},
      {"bytes in use near 2^32", [](TBytes& r) { B::Set<uint32_t>(r, 24, 0xFFFFFFF8); }, TFileRecordDamage::BytesInUse},
      {"bytes in use inside the header", [](TBytes& r) { B::Set<uint32_t>(r, 24, 16); }, TFileRecordDamage::BytesInUse},
      {"first attribute past the bytes in use", [](TBytes& r) { B::Set<uint16_t>(r, 20, 0xFFF0); },
       TFileRecordDamage::AttributeOffset},
      {"attribute length near 2^32", [=](TBytes& r) { B::Set<uint32_t>(r, lName + 4, 0xFFFFFFF8); },
       TFileRecordDamage::AttributeLength},
      {"attribute length past the bytes in use", [=](TBytes& r) { B::Set<uint32_t>(r, lData + 4, 1000); },
       TFileRecordDamage::AttributeLength},
      {"attribute shorter than its header", [=](TBytes& r) { B::Set<uint32_t>(r, lInformation + 4, 8); },
       TFileRecordDamage::AttributeLength},
      {"file name length past the value", [=](TBytes& r) { r[lName + 24 + 64] = 255; }, TFileRecordDamage::NameLength},
      {"attribute name past the attribute", [=](TBytes& r) { r[lStream + 9] = 255; }, TFileRecordDamage::NameLength},
      {"attribute name offset near 2^16", [=](TBytes& r) { B::Set<uint16_t>(r, lStream + 10, 0xFFFF); },
       TFileRecordDamage::NameLength},
      {"value length near 2^32", [=](TBytes& r) { B::Set<uint32_t>(r, lInformation + 16, 0xFFFFFFF0); },
       TFileRecordDamage::ValueLength},
      {"value offset past the attribute", [=](TBytes& r) { B::Set<uint16_t>(r, lName + 20, 0xFFF0); },
       TFileRecordDamage::ValueLength},
      {"standard information too short", [=](TBytes& r) { B::Set<uint32_t>(r, lInformation + 16, 20); },
       TFileRecordDamage::ValueLength},
      {"non-resident header too short", [=](TBytes& r) { B::Set<uint32_t>(r, lData + 4, 32); },
       TFileRecordDamage::NonResidentHeader},
  };
  for (const TCase& lCase : lCases) {
    TBytes lRecord = lBuilder.Build();
    ASSERT_EQ(lRecord.size(), 1024u);
    lCase.Damage(lRecord);
    lRecord.shrink_to_fit();
    TMultiMftItemData lItem;
    TFileRecordDamage lDamage = TFileRecordDamage::None;
    EXPECT_EQ(Decode(lRecord, lItem, true, &lDamage), TFileRecordState::Damaged) << lCase.Name;
    EXPECT_EQ(lDamage, lCase.Expected) << lCase.Name;
    EXPECT_EQ(lItem.NumberOfHardlinks, 0) << lCase.Name;
    EXPECT_EQ(lItem.MftCommonHardlinkData.MftRecordNumber, -1) << lCase.Name;
    // The direct operations stay inside the record as well.
    if (lCase.Expected != TFileRecordDamage::FixupMismatch) {
      EXPECT_FALSE(lItem.ProcessFileRecord(lRecord, 42, true)) << lCase.Name;
    }
    TFileRecord::HasStandardAttribute(lRecord);
    TFileRecord::FindUnnamedAttribute(lRecord, cNtfsData);
  }
  // A record shorter than the fixed header.
  TBytes lTiny(24, 0);
  std::memcpy(lTiny.data(), "FILE", 4);
  TMultiMftItemData lItem;
  EXPECT_EQ(TFileRecord::CheckHeader(lTiny), TFileRecordDamage::RecordTooSmall);
  EXPECT_FALSE(TFileRecord::FixupMFT(lTiny));
  EXPECT_FALSE(lItem.ProcessFileRecord(lTiny, 1, true));
}

TEST(NtfsFileRecords, DecodesRunListsInsideTheVolumeOnly)
{
  using TRuns = std::vector<TDataRuns::TRun>;
  struct TCase
  {
    const char* Name;
    std::vector<uint8_t> Pairs;
    int64_t VolumeClusters;
    bool Decoded;
    TRuns Expected;
  };
  const TCase lCases[] = {
      {"one run", {0x21, 0x10, 0x00, 0x01}, 1000, true, {{256, 16}}},
      {"relative offsets, also backwards", {0x11, 0x04, 0x40, 0x11, 0x02, 0xF0}, 1000, true, {{64, 4}, {48, 2}}},
      {"a sparse run", {0x11, 0x04, 0x40, 0x01, 0x08, 0x11, 0x02, 0x10}, 1000, true, {{64, 4}, {-1, 8}, {80, 2}}},
      {"run past the end of the volume", {0x21, 0x10, 0xF8, 0x03}, 1000, false, {}},
      {"run before the start of the volume", {0x11, 0x04, 0x10, 0x11, 0x04, 0xE0}, 1000, false, {}},
      {"length of zero", {0x11, 0x00, 0x10}, 1000, false, {}},
      {"length field of nine bytes", {0x19, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0x10}, 1000, false, {}},
      {"length near 2^63", {0x18, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, 1000, false, {}},
      {"offset near 2^63", {0x81, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, 1000, false, {}},
      {"pairs cut off by the attribute's end", {0x44, 0x01}, 1000, false, {}},
      {"lengths that add up beyond the volume", {0x12, 0xE8, 0x03, 0x00, 0x12, 0xE8, 0x03, 0x00}, 1000, false, {}},
  };
  for (const TCase& lCase : lCases) {
    // The pairs end the attribute; the builder's terminating zero is cut off for the case
    // of pairs that run past the end.
    TNtfsRecordBuilder lBuilder;
    lBuilder.NonResidentData({}, 4096, 4096, 0, 0, lCase.Pairs);
    std::vector<uint8_t> lRecord = lBuilder.Build();
    const uint32_t lOffset = lBuilder.AttributeOffset(0);
    uint32_t lLength = TNtfsRecordBuilder::Get<uint32_t>(lRecord, lOffset + 4);
    if (std::string_view(lCase.Name).starts_with("pairs cut off"))
      lLength = TNtfsRecordBuilder::Get<uint16_t>(lRecord, lOffset + 32) + uint32_t(lCase.Pairs.size());
    std::vector<uint8_t> lAttribute(lRecord.begin() + lOffset, lRecord.begin() + lOffset + lLength);
    TDataRuns lRuns;
    lRuns.Add(1, 1);
    EXPECT_EQ(lRuns.Decode(lAttribute, lCase.VolumeClusters), lCase.Decoded) << lCase.Name;
    EXPECT_EQ(lRuns.GetRuns(), lCase.Expected) << lCase.Name;
  }
}
