// The NTFS volume reader and the record decoder on real images (made by mkntfs and filled
// through ntfs-3g, see tests/fixtures/ntfs/make-images), compared with what sleuthkit's fls
// and istat read from the same image: names, parents, sizes, allocations, dates, link counts,
// streams. The images are expanded into the test program's private temporary folder.
#include "enumerators/ntfs/Qiv.IO.Ntfs.Volume.h"
#include "tests/enumerators/NtfsImageSupport.h"

#include <algorithm>
#include <functional>

namespace {

using namespace NtfsTest;

// Items is keyed by base record number, so a file whose attributes spill into further records
// still has one entry.
struct TDecodedVolume
{
  std::map<int64_t, TMultiMftItemData> Items;
  uint64_t Damaged = 0;
};

// Works in two passes. An extension record can come before or after its base in the table, so
// extensions are set aside in the first pass and merged once the bases have been read.
TDecodedVolume DecodeVolume(TNtfsVolume& pVolume)
{
  TDecodedVolume lResult;
  std::vector<TMultiMftItemData> lExtensions;
  TMultiMftItemData lItem;
  for (int64_t lRecord = 0; lRecord < pVolume.GetMftRecordCount(); ++lRecord) {
    if (pVolume.ReadItem(lRecord, true, lItem) != TFileRecordState::InUse)
      continue;
    // An extension record carries the number of its base in MftRecordNumber. A mismatch with the
    // number it was read under therefore marks it as an extension.
    if (lItem.MftCommonHardlinkData.MftRecordNumber != lRecord)
      lExtensions.push_back(lItem);
    else
      lResult.Items[lRecord] = lItem;
  }
  for (const TMultiMftItemData& lExtension : lExtensions) {
    // operator[] creates an empty item when the base was not decoded, so an extension alone is
    // enough to put its base's number in Items.
    TMultiMftItemData& lBase = lResult.Items[lExtension.MftCommonHardlinkData.MftRecordNumber];
    for (uint32_t lType : {cNtfsStandardInformation, cNtfsFileName, cNtfsData}) {
      if (!lExtension.MftEntryAttributes.Contains(lType))
        continue;
      lBase.AssignMftAttributeData(lExtension, lType);
      if (lType == cNtfsFileName)
        lBase.NumberOfHardlinks += lExtension.NumberOfHardlinks;
    }
  }
  // Taken after the loop because the count reflects the records read so far.
  lResult.Damaged = pVolume.GetDamagedRecordCount();
  return lResult;
}

// Returns (parent, name) pairs as a set, so the order in which names are stored does not matter.
// Equal pairs collapse into one, which is why the link count is compared separately.
std::set<TName> NamesOf(const TMultiMftItemData& pItem)
{
  std::set<TName> lNames;
  for (int32_t i = 0; i < pItem.NumberOfHardlinks; ++i)
    lNames.insert({pItem.MftUniqueHardlinkData[i].ParentFRN, pItem.MftUniqueHardlinkData[i].Name});
  return lNames;
}

class NtfsImages : public testing::TestWithParam<TImageCase>
{
};

} // namespace

TEST_P(NtfsImages, EveryRecordMatchesWhatSleuthkitReads)
{
  // Checked before the image is expanded, so a machine without the tools skips at little cost.
  if (!HasSleuthkit())
    GTEST_SKIP() << "sleuthkit (fls, istat) is not installed";
  const TExpandedImage lImage(QString::fromLatin1(GetParam().Fixture));
  // A missing xz skips the test, while an expansion that fails with xz present is a failure.
  if (lImage.NoXz())
    GTEST_SKIP() << "xz is not installed";
  ASSERT_FALSE(lImage.Path().isEmpty()) << "the image could not be expanded with xz";
  TNtfsVolume lVolume(lImage.Path());
  EXPECT_EQ(lVolume.GetBytesPerCluster(), GetParam().ClusterSize);
  EXPECT_EQ(lVolume.GetBytesPerFileRecordSegment(), 1024u);
  const TDecodedVolume lDecoded = DecodeVolume(lVolume);
  EXPECT_EQ(lDecoded.Damaged, 0u);

  // The root folder is record 5 and its own parent.
  ASSERT_TRUE(lDecoded.Items.contains(5));
  EXPECT_EQ(NamesOf(lDecoded.Items.at(5)), (std::set<TName>{{5, QStringLiteral(".")}}));

  const std::map<int64_t, TFlsEntry> lFls = ReadFls(lImage.Path());
  // With an empty listing the loop below would compare nothing and the test would pass.
  ASSERT_FALSE(lFls.empty());
  for (const auto& [lRecord, lEntry] : lFls) {
    const std::string lWhere = "record " + std::to_string(lRecord);
    const auto lFound = lDecoded.Items.find(lRecord);
    // This must be an ASSERT, since the iterator is dereferenced on the next line.
    ASSERT_NE(lFound, lDecoded.Items.end()) << lWhere;
    const TMultiMftItemData& lItem = lFound->second;
    EXPECT_EQ(NamesOf(lItem), lEntry.Names) << lWhere;
    const TAttributes lAttributes = lItem.MftCommonHardlinkData.Attributes;
    // The mask yields the flag's bit value rather than 1, so it is reduced to a bool before the
    // comparison. The other flags below are treated the same way.
    EXPECT_EQ((lAttributes & cMftDirectory) != 0, lEntry.Directory) << lWhere;

    const TIstat lIstat = ReadIstat(lImage.Path(), lRecord, GetParam().ClusterSize);
    EXPECT_EQ(lItem.NumberOfHardlinks, lIstat.Links) << lWhere;
    EXPECT_EQ(lItem.MftCommonHardlinkData.CreationDate, lIstat.Created) << lWhere;
    EXPECT_EQ(lItem.MftCommonHardlinkData.LastChangeDate, lIstat.Modified) << lWhere;
    EXPECT_EQ(lItem.MftCommonHardlinkData.LastAccessDate, lIstat.Accessed) << lWhere;
    EXPECT_EQ((lAttributes & cMftCompressed) != 0, lIstat.Compressed) << lWhere;
    EXPECT_EQ((lAttributes & cMftSparse) != 0, lIstat.Sparse) << lWhere;
    // Sizes, allocations and named streams are compared for files alone; a folder's checks end
    // here.
    if (lEntry.Directory)
      continue;
    EXPECT_EQ(lItem.MftFileSizeData.Size, lIstat.Size) << lWhere;
    EXPECT_EQ(lItem.MftFileSizeData.SizeOnDisk, lIstat.Allocated) << lWhere;
    // $BadClus (record 8): its stream $Bad is one hole as long as the volume without the
    // sparse flag; the decoder counts its allocated size as it stands, istat lists no cluster.
    if (lRecord != 8) {
      EXPECT_EQ(lItem.MftFileSizeData.ADSSizeOnDisk, lIstat.StreamsAllocated) << lWhere;
    }
    EXPECT_EQ((lAttributes & cMftAlternateStreams) != 0, lIstat.HasNamedStream) << lWhere;
  }
  // Every decoded record with a name is one fls reaches (fls does not list the root).
  for (const auto& [lRecord, lItem] : lDecoded.Items)
    if (lItem.NumberOfHardlinks > 0 && lRecord != 5) {
      // The loop above starts from the fls listing and cannot notice a record that only the
      // decoder reports. This is the opposite direction.
      EXPECT_TRUE(lFls.contains(lRecord)) << "record " << lRecord;
    }
}

INSTANTIATE_TEST_SUITE_P(Volumes, NtfsImages,
                         testing::Values(TImageCase{"ntfs/ntfs-4k.img.xz", 4096},
                                         TImageCase{"ntfs/ntfs-512.img.xz", 512}),
                         [](const testing::TestParamInfo<TImageCase>& pInfo) {
                           // The suffix becomes part of the test name and must be unique within
                           // the suite. Any size other than 512 maps to Clusters4096, so a third
                           // size needs its own branch.
                           return std::string(pInfo.param.ClusterSize == 512 ? "Clusters512" : "Clusters4096");
                         });

// A volume corrupter: each case damages the boot sector or the table's first record of a
// sound image; opening the volume must give a clear error and read nothing outside it.
TEST(NtfsVolume, RefusesVolumesWhoseLayoutLeadsOutside)
{
  const TExpandedImage lImage(QStringLiteral("ntfs/ntfs-512.img.xz"));
  if (lImage.NoXz())
    GTEST_SKIP() << "xz is not installed";
  ASSERT_FALSE(lImage.Path().isEmpty()) << "the image could not be expanded with xz";
  const QByteArray lSound = ReadAll(lImage.Path());
  const TNtfsBootSector lBoot = TNtfsBootSector::Parse(Bytes(lSound), uint64_t(lSound.size()), lImage.Path());
  // Where the table's first record and its data attribute's mapping pairs lie.
  const qsizetype lMftOffset = qsizetype(lBoot.MftStartLCN) * lBoot.BytesPerCluster;
  // The record is copied because the fixup changes it in place: it puts back the last two bytes of
  // each 512-byte sector. lSound keeps the bytes as they are on disk.
  std::vector<uint8_t> lFirst(lSound.begin() + lMftOffset, lSound.begin() + lMftOffset + 1024);
  ASSERT_TRUE(TFileRecord::FixupMFT(lFirst));
  const std::span<const uint8_t> lData = TFileRecord::FindUnnamedAttribute(lFirst, cNtfsData);
  ASSERT_FALSE(lData.empty());
  // lData points into lFirst, so the pointer difference is the attribute's offset within the
  // record. Adding the record's own position gives an offset into the image.
  const qsizetype lAttribute = lMftOffset + (lData.data() - lFirst.data());
  uint16_t lPairsOffset = 0;
  std::memcpy(&lPairsOffset, lData.data() + 32, 2);
  const qsizetype lPairs = lAttribute + lPairsOffset;
  // The last two bytes of each sector hold the update sequence number. With lPairs at 504 in its
  // sector, a 7-byte write would reach byte 510, and the record would be refused for a failed
  // fixup instead of for its runs.
  ASSERT_NE((lPairs + 8) % 512, 0) << "the mapping pairs must not hold a sector end";

  struct TCase
  {
    const char* Name;
    std::function<void(QByteArray&)> Damage;
  };
  // Plain offsets are boot sector fields; those built on lMftOffset or lAttribute lie in the
  // table's first record. Sizes stored as negative bytes are powers of two: -31 at offset 64 means
  // records of 2^31 bytes.
  const TCase lCases[] = {
      {"no NTFS signature", [](QByteArray& v) { v[3] = 'X'; }},
      {"sector size of 300", [](QByteArray& v) { Put<uint16_t>(v, 11, 300); }},
      {"three sectors per cluster", [](QByteArray& v) { v[13] = 3; }},
      {"clusters of 2^32 sectors", [](QByteArray& v) { v[13] = char(0xE0); }},
      {"file records of no cluster", [](QByteArray& v) { v[64] = 0; }},
      {"file records of 2^31 bytes", [](QByteArray& v) { v[64] = char(-31); }},
      {"more sectors than the device", [&](QByteArray& v) { Put<uint64_t>(v, 40, uint64_t(lSound.size() / 512 + 1)); }},
      {"sector count near 2^64", [](QByteArray& v) { Put<uint64_t>(v, 40, ~uint64_t(0)); }},
      {"table start past the volume", [](QByteArray& v) { Put<uint64_t>(v, 48, uint64_t(1) << 40); }},
      {"table start on the last cluster", [&](QByteArray& v) { Put<uint64_t>(v, 48, lBoot.GetTotalClusters() - 1); }},
      {"first record's bytes in use beyond it", [&](QByteArray& v) { Put<uint32_t>(v, lMftOffset + 24, 4096); }},
      {"first record's attribute length near 2^32",
       [&](QByteArray& v) { Put<uint32_t>(v, lAttribute + 4, 0xFFFFFFF0); }},
      {"run past the end of the volume",
       [&](QByteArray& v) {
         // Header 0x32 announces two length bytes and three offset bytes. The offset 00 00 10 is
         // cluster 0x100000, which is 512 MiB into the volume at 512 bytes per cluster.
         const char lPairsPast[] = {0x32, char(0xFF), char(0xFF), 0x00, 0x00, 0x10, 0x00};
         std::memcpy(v.data() + lPairs, lPairsPast, sizeof(lPairsPast));
       }},
      {"run before the start of the volume",
       [&](QByteArray& v) {
         // One length byte (16 clusters) and one offset byte. Offsets are signed and the first
         // counts from zero, so 0x80 leads to cluster -128.
         const char lPairsBefore[] = {0x11, 0x10, char(0x80), 0x00};
         std::memcpy(v.data() + lPairs, lPairsBefore, sizeof(lPairsBefore));
       }},
      {"table in a hole",
       [&](QByteArray& v) {
         // The header's high digit is 0, so the run has no offset and is a hole, here 0x4000
         // clusters long.
         const char lHole[] = {0x02, 0x00, 0x40, 0x00};
         std::memcpy(v.data() + lPairs, lHole, sizeof(lHole));
       }},
      {"valid length beyond the data size", [&](QByteArray& v) { Put<int64_t>(v, lAttribute + 56, int64_t(1) << 40); }},
      {"table larger than its extents",
       [&](QByteArray& v) {
         // Both lengths are raised together. Raising the valid length alone would repeat the
         // previous case and not test the extents.
         Put<int64_t>(v, lAttribute + 48, int64_t(1) << 40);
         Put<int64_t>(v, lAttribute + 56, int64_t(1) << 40);
       }},
      {"table without its system records", [&](QByteArray& v) { Put<int64_t>(v, lAttribute + 56, 1024); }},
      {"device shorter than a boot sector", [](QByteArray& v) { v.truncate(100); }},
  };
  const QString lCopy = lImage.Folder() + QStringLiteral("/damaged.img");
  for (const TCase& lCase : lCases) {
    // Each case starts from a fresh copy, so damage does not add up.
    QByteArray lVolume = lSound;
    lCase.Damage(lVolume);
    // Stops the whole test, because after a failed write the file might not hold this case's
    // damage.
    ASSERT_TRUE(WriteAll(lCopy, lVolume)) << lCase.Name;
    EXPECT_THROW(TNtfsVolume lOpened(lCopy), ENtfsVolumeError) << lCase.Name;
  }
  // Neither a folder nor a missing file is a volume.
  EXPECT_THROW(TNtfsVolume lFolder(lImage.Folder()), ENtfsVolumeError);
  // A missing file is reported as an operating system error, unlike a folder, which is refused as
  // a volume.
  EXPECT_THROW(TNtfsVolume lMissing(lImage.Folder() + QStringLiteral("/missing.img")), EOSError);
  // The sound image opens.
  ASSERT_TRUE(WriteAll(lCopy, lSound));
  // Written to the same path as the damaged copies, this shows that the refusals came from the
  // damage and not from the copying.
  EXPECT_NO_THROW(TNtfsVolume lOpened(lCopy));
}

// Damaged records in the table are skipped and counted; the others decode as before.
TEST(NtfsVolume, CountsDamagedRecordsAndReadsTheRest)
{
  const TExpandedImage lImage(QStringLiteral("ntfs/ntfs-512.img.xz"));
  if (lImage.NoXz())
    GTEST_SKIP() << "xz is not installed";
  ASSERT_FALSE(lImage.Path().isEmpty()) << "the image could not be expanded with xz";
  QByteArray lBytes = ReadAll(lImage.Path());
  TNtfsVolume lSound(lImage.Path());
  const TDecodedVolume lBefore = DecodeVolume(lSound);
  ASSERT_EQ(lBefore.Damaged, 0u);

  // Files in use after the system records, each damaged in another way where it lies on
  // the volume (a record may straddle two extents: each field is written where it is).
  const auto lLocate = [&](int64_t pRecord, qsizetype pOffsetInRecord) {
    const TNtfsBootSector& lBoot = lSound.GetBootSector();
    // Position within the table as if it were contiguous. Record 40, offset 24, with 1024-byte
    // records gives 40984; if the first run covers 32768 bytes, 8216 remains to be found in the
    // second.
    int64_t lVirtual = pRecord * lBoot.BytesPerFileRecordSegment + pOffsetInRecord;
    for (const TDataRuns::TRun& lRun : lSound.GetMftDataRuns().GetRuns()) {
      const int64_t lRunBytes = lRun.Length * lBoot.BytesPerCluster;
      if (lVirtual < lRunBytes)
        return qsizetype(lRun.LCN * lBoot.BytesPerCluster + lVirtual);
      lVirtual -= lRunBytes;
    }
    // The position lies past the last run; the caller asserts against a negative result. The casts
    // give both returns the same type, as the lambda's deduced return type requires.
    return qsizetype(-1);
  };
  struct TCase
  {
    const char* Name;
    qsizetype Offset;
    uint32_t Value;
  };
  // Offset 60 is the length field, 4 bytes into a first attribute that starts at byte 56. The
  // value 0x0FF0 is 4080, well past a 1024-byte record.
  const TCase lCases[] = {
      {"bytes in use beyond the record", 24, 0x10000},
      {"first attribute's length near 2^32", 60, 0xFFFFFFF0},
      {"update sequence array outside the record", 4, 0x0FF0},
  };
  std::vector<int64_t> lDamaged;
  // Items holds only decoded base records, so this is the first one numbered 30 or higher. Each
  // case then takes the next entry, and no record is damaged twice.
  auto lNext = lBefore.Items.lower_bound(30);
  for (const TCase& lCase : lCases) {
    ASSERT_NE(lNext, lBefore.Items.end());
    const qsizetype lAt = lLocate(lNext->first, lCase.Offset);
    ASSERT_GE(lAt, 0) << lCase.Name;
    // This field is 16 bits wide. A 32-bit write would also overwrite the array's entry count that
    // follows it.
    if (lCase.Offset == 4)
      Put<uint16_t>(lBytes, lAt, uint16_t(lCase.Value));
    else
      Put<uint32_t>(lBytes, lAt, lCase.Value);
    lDamaged.push_back(lNext->first);
    ++lNext;
  }
  ASSERT_TRUE(WriteAll(lImage.Path(), lBytes));
  TNtfsVolume lVolume(lImage.Path());
  TMultiMftItemData lItem;
  for (size_t i = 0; i < lDamaged.size(); ++i) {
    EXPECT_EQ(lVolume.ReadItem(lDamaged[i], true, lItem), TFileRecordState::Damaged) << lCases[i].Name;
    // A damaged record must leave no names in the item passed in.
    EXPECT_EQ(lItem.NumberOfHardlinks, 0) << lCases[i].Name;
  }
  // Checked before DecodeVolume reads the damaged records again, so it covers just the reads
  // above.
  EXPECT_EQ(lVolume.GetDamagedRecordCount(), uint64_t(lDamaged.size()));
  const TDecodedVolume lAfter = DecodeVolume(lVolume);
  for (const auto& [lRecord, lSoundItem] : lBefore.Items) {
    const bool lWasDamaged = std::find(lDamaged.begin(), lDamaged.end(), lRecord) != lDamaged.end();
    EXPECT_EQ(lAfter.Items.contains(lRecord), !lWasDamaged) << lRecord;
    // The second condition keeps at() from throwing when the expectation above has already failed
    // for this record.
    if (!lWasDamaged && lAfter.Items.contains(lRecord)) {
      EXPECT_EQ(NamesOf(lAfter.Items.at(lRecord)), NamesOf(lSoundItem)) << lRecord;
    }
  }
}
