// The central directory reader behind ListZipEntries: what it lists agrees with libzip's own
// reading of the same archive (names in code page 437 and as bytes, Unicode path fields,
// comments, ZIP64 sizes, local times around daylight-saving changes), and malformed
// directories (truncated, offsets out of range, counts that lie, over-long names and
// fields, ZIP64 records missing or misplaced) give a clear error naming the archive.
#include "core/base/Qiv.Exceptions.h"
#include "core/files/Qiv.ZipUtils.h"
#include "tests/core/FileTestSupport.h"
#include "tests/core/ZipTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QFileInfo>
#include <cstdlib>
#include <ctime>
#include <zip.h>
#include <zlib.h>

namespace {

// One entry of a hand-made central directory.
struct TRawDirectoryEntry
{
  // The test tables fill this struct by position, as in {"b.txt", 0, 0, 0, 0x5921, {}, "caf\x82"},
  // so the order of the fields matters and new ones belong at the end. The name is kept as raw
  // bytes, since its encoding is what many cases are about.
  QByteArray Name;
  // The system that made the entry: 0 for DOS, 3 for Unix, 11 for Windows. It decides how a name
  // that is not UTF-8 is decoded and whether backslashes separate folders.
  uint8_t Host = 3;
  uint16_t Flags = 0;
  uint16_t DosTime = 0;
  // 1 September 2024, the value of ZipDosDate(2024, 9, 1).
  uint16_t DosDate = 0x5921;
  QByteArray Extra = QByteArray();   // of the central record
  QByteArray Comment = QByteArray(); // of the central record
  uint64_t Size = 1;                 // the declared sizes; 0xFFFFFFFF or more go to a ZIP64 field
  // Used for host 3 only; a regular file with permissions 644.
  uint32_t Mode = 0100644;
};

QByteArray ZipUnicodeField(uint16_t pId, const QByteArray& pStored, const QByteArray& pUnicode, uint32_t pCrcXor = 0)
{
  QByteArray lField;
  // Builds an extra field of identifier, length, version 1, checksum of the stored text, and the
  // UTF-8 text. The length covers the 5 bytes of version and checksum too, so a 10-byte name gives
  // 15. The checksum ties the field to the stored name or comment; a nonzero pCrcXor spoils it,
  // and a reader then has to ignore the field.
  PutLE(lField, pId, 2);
  PutLE(lField, uint64_t(5 + pUnicode.size()), 2);
  lField.append(char(1));
  PutLE(lField,
        uint32_t(::crc32(0, reinterpret_cast<const Bytef*>(pStored.constData()), uInt(pStored.size()))) ^ pCrcXor, 4);
  return lField + pUnicode;
}

// An archive whose entries hold one byte each ("x", stored) while their headers declare
// Size; with pZip64 its end records are ZIP64 ones (and sizes of 4 GiB and more work).
QByteArray BuildDirectoryZip(const QList<TRawDirectoryEntry>& pEntries, bool pZip64 = false)
{
  QByteArray lOut;
  QByteArray lCentral;
  for (const TRawDirectoryEntry& lEntry : pEntries) {
    // Taken before the local header is written, because the central record must point at its first
    // byte.
    const uint64_t lOffset = uint64_t(lOut.size());
    // 0xFFFFFFFF itself counts as large: in the 32-bit field that value means "see the ZIP64
    // field", so it cannot stand for a size.
    const bool lLarge = lEntry.Size >= 0xFFFFFFFFu;
    PutLE(lOut, 0x04034b50, 4);
    PutLE(lOut, 20, 2);
    PutLE(lOut, lEntry.Flags, 2);
    PutLE(lOut, 0, 2);
    PutLE(lOut, lEntry.DosTime, 2);
    PutLE(lOut, lEntry.DosDate, 2);
    PutLE(lOut, ZipCrc32("x"), 4);
    // The local header gives the true length of 1 and no extra field, whatever Size says. Only the
    // central record carries the declared size, extra fields and comment.
    PutLE(lOut, 1, 4);
    PutLE(lOut, 1, 4);
    PutLE(lOut, uint64_t(lEntry.Name.size()), 2);
    PutLE(lOut, 0, 2);
    lOut += lEntry.Name;
    lOut += 'x';

    QByteArray lExtra = lEntry.Extra;
    if (lLarge) {
      // ZIP64 field: identifier 1, 8 bytes of data, the uncompressed size. It holds just that one
      // number because only fields set to the marker value may appear in it, and the compressed
      // size below stays an ordinary 1.
      PutLE(lExtra, 1, 2);
      PutLE(lExtra, 8, 2);
      PutLE(lExtra, lEntry.Size, 8);
    }
    PutLE(lCentral, 0x02014b50, 4);
    // The host is the high byte and the version, 4.5 for ZIP64, the low one: host 3 gives 3 * 256
    // + 45 = 813.
    PutLE(lCentral, uint64_t(lEntry.Host) << 8 | 45, 2);
    PutLE(lCentral, 20, 2);
    PutLE(lCentral, lEntry.Flags, 2);
    PutLE(lCentral, 0, 2);
    PutLE(lCentral, lEntry.DosTime, 2);
    PutLE(lCentral, lEntry.DosDate, 2);
    PutLE(lCentral, ZipCrc32("x"), 4);
    PutLE(lCentral, 1, 4);
    PutLE(lCentral, lLarge ? 0xFFFFFFFFu : lEntry.Size, 4);
    PutLE(lCentral, uint64_t(lEntry.Name.size()), 2);
    PutLE(lCentral, uint64_t(lExtra.size()), 2);
    PutLE(lCentral, uint64_t(lEntry.Comment.size()), 2);
    PutLE(lCentral, 0, 2);
    PutLE(lCentral, 0, 2);
    // Unix hosts keep the file mode in the upper 16 bits of the external attributes; for the
    // others the DOS archive bit is set.
    PutLE(lCentral, lEntry.Host == 3 ? uint64_t(lEntry.Mode) << 16 : 0x20, 4);
    PutLE(lCentral, lOffset, 4);
    // Name, extra field and comment follow the 46 fixed bytes in this order, matching the three
    // lengths written above. Records are collected apart and appended after all the data, as the
    // format wants the directory behind the entries.
    lCentral += lEntry.Name + lExtra + lEntry.Comment;
  }
  const uint64_t lCentralOffset = uint64_t(lOut.size());
  lOut += lCentral;
  const uint64_t lCount = uint64_t(pEntries.size());
  if (pZip64) {
    const uint64_t lEnd64 = uint64_t(lOut.size());
    PutLE(lOut, 0x06064b50, 4);
    // The size of the ZIP64 end record leaves out its signature and this field itself: 56 - 12 =
    // 44.
    PutLE(lOut, 44, 8);
    PutLE(lOut, 45, 2);
    PutLE(lOut, 45, 2);
    PutLE(lOut, 0, 4);
    PutLE(lOut, 0, 4);
    // The count stands twice, for this disk and for the whole archive; a test that changes it has
    // to patch both.
    PutLE(lOut, lCount, 8);
    PutLE(lOut, lCount, 8);
    PutLE(lOut, uint64_t(lCentral.size()), 8);
    PutLE(lOut, lCentralOffset, 8);
    // The locator, 20 bytes directly before the ordinary end record. A reader goes from the end
    // record back to the locator and from there by lEnd64 to the ZIP64 record.
    PutLE(lOut, 0x07064b50, 4);
    PutLE(lOut, 0, 4);
    PutLE(lOut, lEnd64, 8);
    PutLE(lOut, 1, 4);
  }
  PutLE(lOut, 0x06054b50, 4);
  PutLE(lOut, 0, 4);
  // In a ZIP64 archive the count, size and offset here are all ones, which sends the reader to the
  // ZIP64 record for the real values.
  PutLE(lOut, pZip64 ? 0xFFFF : lCount, 2);
  PutLE(lOut, pZip64 ? 0xFFFF : lCount, 2);
  PutLE(lOut, pZip64 ? 0xFFFFFFFFu : uint64_t(lCentral.size()), 4);
  PutLE(lOut, pZip64 ? 0xFFFFFFFFu : lCentralOffset, 4);
  // No archive comment, so the end record is exactly the last 22 bytes of the file.
  PutLE(lOut, 0, 2);
  return lOut;
}

// Offsets into an archive of BuildDirectoryZip: its end record and the first central record.
qsizetype ZipEndRecordAt(const QByteArray& pZip)
{
  // Searches from the back, where the end record stands.
  return pZip.lastIndexOf("PK\x05\x06");
}

qsizetype ZipCentralRecordAt(const QByteArray& pZip, int pNumber = 0)
{
  qsizetype lAt = pZip.indexOf("PK\x01\x02");
  // pNumber counts from 0. Each further search starts behind the 46 fixed bytes of the record just
  // found, so that record is not found again.
  for (int i = 0; i < pNumber; ++i)
    lAt = pZip.indexOf("PK\x01\x02", lAt + 46);
  return lAt;
}

void PatchZipField(QByteArray& pZip, qsizetype pAt, uint64_t pValue, int pBytes)
{
  QByteArray lBytes;
  PutLE(lBytes, pValue, pBytes);
  // Replaces as many bytes as it writes, so the archive keeps its length and offsets found earlier
  // stay valid after a patch.
  pZip.replace(pAt, pBytes, lBytes);
}

// What libzip itself reads from an archive, entry by entry, in the terms of TZipEntryInfo
// (names decoded as the ZIP utilities document it; comments as libzip guesses them).
struct TLibzipEntry
{
  QString Name;
  QString Comment;
  int64_t MTime = 0;
  int64_t Size = 0;
  int64_t CompressedSize = 0;
  bool IsEncrypted = false;
};

std::vector<TLibzipEntry> ReadWithLibzip(const QString& pZip)
{
  std::vector<TLibzipEntry> lEntries;
  int lError = 0;
  zip_t* lArchive = zip_open(EncodeFileName(pZip).constData(), ZIP_RDONLY, &lError);
  if (lArchive == nullptr) {
    // The failure is recorded and an empty list returned; the caller then stops at the differing
    // number of entries.
    ADD_FAILURE() << "libzip cannot open " << pZip.toStdString() << ": " << lError;
    return lEntries;
  }
  for (zip_int64_t i = 0; i < zip_get_num_entries(lArchive, 0); ++i) {
    zip_uint8_t lHost = 0;
    zip_uint32_t lAttributes = 0;
    zip_file_get_external_attributes(lArchive, zip_uint64_t(i), 0, &lHost, &lAttributes);
    // The raw flag asks for the name without conversion, so the choice of decoding below rests on
    // the bytes themselves.
    const QByteArray lRaw(zip_get_name(lArchive, zip_uint64_t(i), ZIP_FL_ENC_RAW));
    const bool lWindows = lHost == ZIP_OPSYS_DOS || lHost == ZIP_OPSYS_WINDOWS_NTFS;
    TLibzipEntry lEntry;
    // Names that are valid UTF-8, and all names from other hosts, are decoded like file names on
    // disk. Only a DOS or Windows name that is not UTF-8 takes libzip's strict reading, which
    // converts from code page 437: byte 0x82 becomes an e with an acute accent.
    lEntry.Name = QByteArrayView(lRaw).isValidUtf8() || !lWindows
                      ? DecodeFileName(lRaw)
                      : QString::fromUtf8(zip_get_name(lArchive, zip_uint64_t(i), ZIP_FL_ENC_STRICT));
    // Only on these hosts is a backslash a separator; in a name from Unix it is an ordinary
    // character and stays.
    if (lWindows)
      lEntry.Name.replace(u'\\', u'/');
    zip_uint32_t lLength = 0;
    // Flag 0 lets libzip guess the encoding and hand back UTF-8. The length comes separately, and
    // a null pointer becomes an empty comment.
    const char* lComment = zip_file_get_comment(lArchive, zip_uint64_t(i), &lLength, 0);
    lEntry.Comment = lComment == nullptr ? QString() : QString::fromUtf8(lComment, qsizetype(lLength));
    zip_stat_t lStat;
    zip_stat_init(&lStat);
    zip_stat_index(lArchive, zip_uint64_t(i), 0, &lStat);
    lEntry.MTime = int64_t(lStat.mtime);
    lEntry.Size = int64_t(lStat.size);
    lEntry.CompressedSize = int64_t(lStat.comp_size);
    lEntry.IsEncrypted = lStat.encryption_method != ZIP_EM_NONE;
    lEntries.push_back(lEntry);
  }
  // Closes the archive without writing anything. The strings libzip returned belong to the
  // archive, which is why the loop copies them into Qt types first.
  zip_discard(lArchive);
  return lEntries;
}

// The entries of ListZipEntries and of libzip are the same, the times within
// pTimeTolerance seconds; failures are reported with pLabel.
void ExpectSameAsLibzip(const QString& pZip, const char* pLabel, int64_t pTimeTolerance = 0)
{
  SCOPED_TRACE(pLabel);
  const std::vector<TZipEntryInfo> lListed = ListZipEntries(pZip);
  const std::vector<TLibzipEntry> lExpected = ReadWithLibzip(pZip);
  // The loop uses one index for both lists, so different lengths have to end the function here.
  // Entries are compared in directory order, without sorting.
  ASSERT_EQ(lListed.size(), lExpected.size());
  for (size_t i = 0; i < lListed.size(); ++i) {
    SCOPED_TRACE(lExpected[i].Name.toStdString());
    EXPECT_EQ(lListed[i].Name, lExpected[i].Name);
    EXPECT_EQ(lListed[i].Comment, lExpected[i].Comment);
    EXPECT_LE(std::abs(lListed[i].MTime - lExpected[i].MTime), pTimeTolerance)
        << lListed[i].MTime << " against " << lExpected[i].MTime;
    EXPECT_EQ(lListed[i].Size, lExpected[i].Size);
    EXPECT_EQ(lListed[i].CompressedSize, lExpected[i].CompressedSize);
    EXPECT_EQ(lListed[i].IsEncrypted, lExpected[i].IsEncrypted);
  }
}

class ZipDirectory : public TFileTestFolder
{
protected:
  QString WriteArchive(const QString& pName, const QByteArray& pBytes)
  {
    WriteFile(PathOf(pName), pBytes);
    return PathOf(pName);
  }
};

uint16_t ZipDosDate(int pYear, int pMonth, int pDay)
{
  // Seven bits for the years since 1980, four for the month, five for the day: 2024-09-01 gives 44
  // * 512 + 9 * 32 + 1 = 22817, or 0x5921. The largest year is 1980 + 127 = 2107, which the time
  // test uses.
  return uint16_t((pYear - 1980) << 9 | pMonth << 5 | pDay);
}

uint16_t ZipDosTime(int pHour, int pMinute, int pSecond)
{
  // Seconds are stored halved, so odd ones lose a second: 23:59:58 is kept as 23, 59 and 29. The
  // test times use even seconds.
  return uint16_t(pHour << 11 | pMinute << 5 | pSecond / 2);
}

} // namespace

TEST_F(ZipDirectory, ListingAgreesWithLibzipOnNamesCommentsSizesAndFlags)
{
  QByteArray lEveryByte;
  // Zero is left out because a name ends at a NUL byte, and both slashes because they can act as
  // separators; names with those bytes have cases of their own.
  for (int i = 1; i < 256; ++i)
    if (i != '/' && i != '\\')
      lEveryByte.append(char(i));
  const QByteArray lLatin1 = QByteArrayLiteral("lat\xe9n.txt");
  struct TCase
  {
    const char* Label;
    QList<TRawDirectoryEntry> Entries;
    bool Zip64 = false;
  };
  // Each entry reads name, host, flags, time, date, extra field, comment, size, with the rest left
  // at its default. Flag 0x0800 marks a UTF-8 name, 0x0001 an encrypted entry, and 0x0041 adds the
  // bit for strong encryption. The expected results are not written down: libzip's reading of the
  // same file supplies them.
  const QList<TCase> lCases{
      {"every byte from a DOS host is code page 437", {{lEveryByte + ".txt", 0}}},
      {"every byte from a Unix host is bytes", {{lEveryByte + ".txt", 3}}},
      {"backslashes of a Windows host delimit", {{"dir\\sub\\f\x82.txt", 11}, {"dir\\plain.txt", 0}}},
      {"a UTF-8 flagged name", {{"caf\xc3\xa9.txt", 3, 0x0800}}},
      {"a Unicode path field with its checksum replaces the name",
       {{lLatin1, 0, 0, 0, 0x5921, ZipUnicodeField(0x7075, lLatin1, "l\xc3\xa4ten.txt")}}},
      {"a Unicode path field with a wrong checksum is left aside",
       {{lLatin1, 0, 0, 0, 0x5921, ZipUnicodeField(0x7075, lLatin1, "l\xc3\xa4ten.txt", 1)}}},
      {"comments: UTF-8, code page 437 and from a Unicode field",
       {{"a.txt", 3, 0, 0, 0x5921, {}, "caf\xc3\xa9"},
        {"b.txt", 0, 0, 0, 0x5921, {}, "caf\x82"},
        {"c.txt", 0, 0, 0, 0x5921, ZipUnicodeField(0x6375, "caf\x82", "caf\xc3\xa9!"), "caf\x82"}}},
      {"encrypted entries", {{"secret.txt", 3, 0x0001}, {"strong.txt", 3, 0x0041}}},
      {"declared sizes of 4 GiB and more through ZIP64 fields",
       {{"big.bin", 3, 0, 0, 0x5921, {}, {}, uint64_t(5) << 30}, {"small.txt"}},
       true},
      {"ZIP64 end records", {{"a.txt"}, {"b/c.txt"}}, true},
      {"a name ends at a NUL byte", {{QByteArray("nul\0tail.txt", 12), 3}}},
      {"other extra fields pass", {{"a.txt", 3, 0, 0, 0x5921, QByteArray("UT\x05\x00\x01\x00\x00\x00\x00", 9)}}},
  };
  for (const TCase& lCase : lCases)
    ExpectSameAsLibzip(WriteArchive(S("case.zip"), BuildDirectoryZip(lCase.Entries, lCase.Zip64)), lCase.Label);
}

TEST_F(ZipDirectory, LocalTimesAgreeWithLibzipAroundDaylightSavingChanges)
{
  // With an unknown zone name the C library falls back to a zone without clock changes, and the
  // comparison would pass without testing them.
  if (!QFileInfo::exists(S("/usr/share/zoneinfo/Europe/Berlin")))
    GTEST_SKIP() << "the zone Europe/Berlin is not installed";
  // Local times that exist once: the days of a change included.
  const QList<std::pair<uint16_t, uint16_t>> lStamps{
      {ZipDosDate(2024, 9, 1), ZipDosTime(12, 30, 4)},         {ZipDosDate(2024, 9, 1), ZipDosTime(0, 0, 0)},
      {ZipDosDate(2024, 9, 1), ZipDosTime(23, 59, 58)},        {ZipDosDate(2024, 3, 31), ZipDosTime(1, 59, 58)},
      {ZipDosDate(2024, 3, 31), ZipDosTime(3, 0, 0)},          {ZipDosDate(2024, 10, 27), ZipDosTime(1, 0, 0)},
      {ZipDosDate(2024, 10, 27), ZipDosTime(23, 0, 0)},        {ZipDosDate(2024, 1, 15), ZipDosTime(8, 0, 0)},
      {ZipDosDate(2024, 1, 15), uint16_t(25 << 11 | 61 << 5)}, {uint16_t(0), uint16_t(0)},
      {ZipDosDate(2107, 12, 31), ZipDosTime(23, 59, 58)},
  };
  // Local times that do not exist or exist twice: mktime picks an offset by its last call,
  // so only the hour's difference is fixed.
  const QList<std::pair<uint16_t, uint16_t>> lUnsteady{
      {ZipDosDate(2024, 3, 31), ZipDosTime(2, 30, 0)},
      {ZipDosDate(2024, 10, 27), ZipDosTime(2, 30, 0)},
  };
  auto lArchiveOf = [&](const QString& pName, const QList<std::pair<uint16_t, uint16_t>>& pStamps) {
    QList<TRawDirectoryEntry> lEntries;
    // The pairs hold date then time, while the struct wants time before date, hence the second
    // member first.
    for (qsizetype i = 0; i < pStamps.size(); ++i)
      lEntries.append({QByteArray("t") + QByteArray::number(i), 3, 0, pStamps[i].second, pStamps[i].first});
    return WriteArchive(pName, BuildDirectoryZip(lEntries));
  };
  // The stamps include values no clock shows, such as hour 25 with minute 61, and a date of zero
  // with month and day 0. The listing has to turn these into the same time as libzip; by the
  // carrying rules of mktime, 25:61 on 15 January is 02:01 on the 16th.
  const QString lZip = lArchiveOf(S("times.zip"), lStamps);
  const QString lUnsteadyZip = lArchiveOf(S("unsteady.zip"), lUnsteady);
  // A zone with daylight-saving time, in a child: the test program keeps its own.
  EXPECT_EQ(RunInChild([&] {
              ::setenv("TZ", "Europe/Berlin", 1);
              ::tzset();
              ExpectSameAsLibzip(lZip, "Europe/Berlin");
              // On 31 March 02:30 is skipped, and on 27 October it comes twice. Either reading is
              // right, and they differ by the one hour allowed here.
              ExpectSameAsLibzip(lUnsteadyZip, "Europe/Berlin, changes", 3600);
              // Failures recorded in the child do not reach the test in the parent, so they travel
              // as the exit code, which the parent compares with 0.
              return ::testing::Test::HasFailure() ? 1 : 0;
            }),
            0);
  // Back in the parent, whose zone was not touched. Only the steady stamps are compared here.
  ExpectSameAsLibzip(lZip, "the zone of the system");
}

TEST_F(ZipDirectory, MalformedDirectoriesGiveClearErrorsNamingTheArchive)
{
  const QByteArray lGood = BuildDirectoryZip({{"a.txt"}, {"dir/b.txt"}});
  const QByteArray lGood64 =
      BuildDirectoryZip({{"a.txt"}, {"big.bin", 3, 0, 0, 0x5921, {}, {}, uint64_t(5) << 30}}, true);
  // These positions are found once in the intact archives and used on copies of them. That holds
  // because patches never change a length; a case that builds another archive has to search again.
  const qsizetype lEnd = ZipEndRecordAt(lGood);
  const qsizetype lFirst = ZipCentralRecordAt(lGood);
  const qsizetype lSecond = ZipCentralRecordAt(lGood, 1);
  // Signature 6, 6 is the ZIP64 end record; 6, 7 below is its locator.
  const qsizetype lEnd64 = lGood64.indexOf("PK\x06\x06");
  const qsizetype lLocator64 = lGood64.indexOf("PK\x06\x07");
  struct TCase
  {
    const char* Label;
    std::function<QByteArray()> Make;
    // A part of the expected message. It makes sure that the intended check refuses the archive
    // and not some other one.
    const char* Reason;
  };
  const QList<TCase> lCases{
      {"truncated in the middle", [&] { return lGood.left(lGood.size() / 2); }, "no end of central directory"},
      {"truncated in the end record", [&] { return lGood.left(lGood.size() - 4); }, "no end of central directory"},
      {"no archive at all", [&] { return QByteArray(4096, 'x'); }, "no end of central directory"},
      {"directory offset past the end",
       [&] {
         QByteArray lZip = lGood;
         // Offset 16 of the end record holds the start of the directory, offset 12 its size.
         PatchZipField(lZip, lEnd + 16, 0x7FFFFFF0, 4);
         return lZip;
       },
       "lies outside the file"},
      {"directory size past the end record",
       [&] {
         QByteArray lZip = lGood;
         // The size of the whole file cannot fit between the start of the directory and the end
         // record.
         PatchZipField(lZip, lEnd + 12, uint64_t(lGood.size()), 4);
         return lZip;
       },
       "lies outside the file"},
      {"a count larger than the directory",
       [&] {
         // The long names make the directory 2 * (46 + 100) = 292 bytes, room enough for three
         // records of at least 46 bytes. The count of 3 therefore looks possible, and the fault
         // shows only when the third record is read.
         QByteArray lZip = BuildDirectoryZip({{QByteArray(100, 'a')}, {QByteArray(100, 'b')}});
         PatchZipField(lZip, ZipEndRecordAt(lZip) + 8, 3, 2);
         PatchZipField(lZip, ZipEndRecordAt(lZip) + 10, 3, 2);
         return lZip;
       },
       "record 3 of its central directory is damaged"},
      {"a count far larger than the directory",
       [&] {
         QByteArray lZip = lGood;
         // Here the directory has 106 bytes, while 60000 records need at least 2760000, so the
         // count can be refused before any record is read.
         PatchZipField(lZip, lEnd + 8, 60000, 2);
         PatchZipField(lZip, lEnd + 10, 60000, 2);
         return lZip;
       },
       "more than its central directory holds"},
      {"a count smaller than the directory",
       [&] {
         QByteArray lZip = lGood;
         // The first record is intact, but the second one is left over behind it, which has to be
         // an error and not a shorter list.
         PatchZipField(lZip, lEnd + 8, 1, 2);
         PatchZipField(lZip, lEnd + 10, 1, 2);
         return lZip;
       },
       "fewer than its central directory holds"},
      {"a name running past the directory",
       [&] {
         QByteArray lZip = lGood;
         // Offset 28 of a central record is the length of the name.
         PatchZipField(lZip, lSecond + 28, 0xFFFF, 2);
         return lZip;
       },
       "record 2 of its central directory runs past its end"},
      {"an extra field running past its record",
       [&] {
         // The field announces 0x40 = 64 bytes of data, but only one follows.
         QByteArray lZip = BuildDirectoryZip({{"a.txt", 3, 0, 0, 0x5921, QByteArray("UT\x40\x00\x01", 5)}});
         return lZip;
       },
       "an extra field of the entry \"a.txt\""},
      {"a local header offset past the directory",
       [&] {
         QByteArray lZip = lGood;
         // Offset 42 is the position of the local header. The end of the file is a place where no
         // entry can begin.
         PatchZipField(lZip, lFirst + 42, uint64_t(lGood.size()), 4);
         return lZip;
       },
       "the data of the entry \"a.txt\" lies outside"},
      {"a compressed size past the directory",
       [&] {
         QByteArray lZip = lGood;
         // Offset 20 is the compressed size; 65536 bytes reach far beyond the place where the
         // directory starts.
         PatchZipField(lZip, lFirst + 20, 0x10000, 4);
         return lZip;
       },
       "the data of the entry \"a.txt\" lies outside"},
      {"several disks",
       [&] {
         QByteArray lZip = lGood;
         // Offset 4 is the number of this disk, which is 0 in an archive of one piece.
         PatchZipField(lZip, lEnd + 4, 1, 2);
         return lZip;
       },
       "several disks"},
      {"a UTF-8 flag on a name that is not",
       [&] {
         // Byte 0xE9 would open a three-byte UTF-8 sequence, but an "n" follows, so the flag
         // contradicts the name.
         return BuildDirectoryZip({{"lat\xe9n.txt", 3, 0x0800}});
       },
       "marked UTF-8"},
      {"a ZIP64 size without its field",
       [&] {
         QByteArray lZip = lGood;
         // Offset 24 is the uncompressed size. The marker value sends the reader to a ZIP64 field,
         // and this record has no extra field at all.
         PatchZipField(lZip, lSecond + 24, 0xFFFFFFFFu, 4);
         return lZip;
       },
       "lacks its ZIP64 field"},
      {"a ZIP64 locator pointing past the file",
       [&] {
         QByteArray lZip = lGood64;
         PatchZipField(lZip, lLocator64 + 8, uint64_t(lGood64.size()) * 2, 8);
         return lZip;
       },
       "ZIP64 end record lies outside"},
      {"a ZIP64 locator pointing at no end record",
       [&] {
         QByteArray lZip = lGood64;
         // Position 0 lies inside the file but holds a local header, so it is the signature that
         // must be refused and not the range.
         PatchZipField(lZip, lLocator64 + 8, 0, 8);
         return lZip;
       },
       "ZIP64 end record is damaged"},
      {"a ZIP64 count that lies",
       [&] {
         QByteArray lZip = lGood64;
         // Offsets 24 and 32 hold the two counts of the ZIP64 end record.
         PatchZipField(lZip, lEnd64 + 24, 1000, 8);
         PatchZipField(lZip, lEnd64 + 32, 1000, 8);
         return lZip;
       },
       "more than its central directory holds"},
      {"a ZIP64 count beyond what is listed",
       [&] {
         QByteArray lZip = lGood64;
         // This count is also too large for the directory, so the expected message shows that the
         // fixed limit of 4194304, or 2 to the power of 22, is checked first.
         PatchZipField(lZip, lEnd64 + 24, uint64_t(1) << 40, 8);
         PatchZipField(lZip, lEnd64 + 32, uint64_t(1) << 40, 8);
         return lZip;
       },
       "more than the 4194304"},
      {"a ZIP64 directory offset past the end",
       [&] {
         QByteArray lZip = lGood64;
         // Offset 48 is the start of the directory. Such a value appears only in 64-bit fields,
         // and it still fits a signed number, so it has to fail by its range.
         PatchZipField(lZip, lEnd64 + 48, uint64_t(1) << 62, 8);
         return lZip;
       },
       "lies outside the file"},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Label);
    const QString lZip = WriteArchive(S("bad.zip"), lCase.Make());
    try {
      ListZipEntries(lZip);
      // Reached only if nothing was thrown. An exception of another type is not caught here and
      // fails the test as well.
      ADD_FAILURE() << "listed";
    } catch (const EZipException& lError) {
      // The message must carry the full path in quotation marks, so the user can tell which
      // archive is meant.
      EXPECT_TRUE(lError.Message().contains(S("\"") + lZip + S("\""))) << lError.Message().toStdString();
      EXPECT_TRUE(lError.Message().contains(S(lCase.Reason))) << lError.Message().toStdString();
    }
  }
  // The unchanged archives list; an empty file is an empty archive, as libzip has it.
  EXPECT_EQ(ListZipEntries(WriteArchive(S("good.zip"), lGood)).size(), 2u);
  // The second entry declares 5 GiB but stores one byte. Listing accepts that, because only the
  // compressed size is held against the file.
  EXPECT_EQ(ListZipEntries(WriteArchive(S("good64.zip"), lGood64)).size(), 2u);
  EXPECT_TRUE(ListZipEntries(WriteArchive(S("empty.zip"), QByteArray())).empty());
}
