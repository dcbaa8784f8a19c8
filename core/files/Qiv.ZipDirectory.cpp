/*
 * Reads a ZIP central directory from the end of the file backwards: FindZipDirectory locates it
 * through the end records, ReadZipDirectory loads it as one block and walks its records, and
 * ReadZipExtraFields completes each record from its extra data. Sizes and offsets taken from the
 * file are compared with what surrounds them, and a mismatch ends the read with an exception
 * instead of a partial list. Reading goes through pread, so the descriptor's own position neither
 * matters nor moves. Two helpers serve the texts and dates of the records; the converter's day
 * cache is the one state kept between calls.
 */
#include "core/files/Qiv.ZipDirectory.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "platform/Platform.Errors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <zlib.h>

namespace {

// These are the values ZipLE32 gives for the stored bytes: 50 4b 05 06 in the file reads as
// 0x06054b50.
constexpr uint32_t cEndSignature = 0x06054b50;
constexpr uint32_t cEnd64Signature = 0x06064b50;
constexpr uint32_t cEnd64LocatorSignature = 0x07064b50;
constexpr uint32_t cCentralSignature = 0x02014b50;
// Sizes of the fixed parts; names, extra fields and comments follow them. They are signed so that
// they can be subtracted from file positions without turning a small negative result into a huge
// one.
constexpr int64_t cEndRecordSize = 22;
constexpr int64_t cEnd64RecordSize = 56;
constexpr int64_t cEnd64LocatorSize = 20;
constexpr int64_t cCentralRecordSize = 46;
constexpr int64_t cLocalHeaderSize = 30;
constexpr int64_t cMaxCommentSize = 65535;
constexpr uint16_t cExtraZip64 = 0x0001;
constexpr uint16_t cExtraUnicodeComment = 0x6375;
constexpr uint16_t cExtraUnicodePath = 0x7075;
constexpr uint16_t cFlagUtf8 = 0x0800;

uint16_t ZipLE16(const char* pAt)
{
  // The uint8_t casts prevent sign extension where char is signed: bytes 34 F2 must give 0xF234.
  // Reading byte by byte also works at odd addresses and on any host byte order.
  return uint16_t(uint8_t(pAt[0]) | uint16_t(uint8_t(pAt[1])) << 8);
}

uint32_t ZipLE32(const char* pAt)
{
  // The upper half is widened before the shift; as a promoted int it could be shifted into the
  // sign bit.
  return uint32_t(ZipLE16(pAt)) | uint32_t(ZipLE16(pAt + 2)) << 16;
}

uint64_t ZipLE64(const char* pAt)
{
  return uint64_t(ZipLE32(pAt)) | uint64_t(ZipLE32(pAt + 4)) << 32;
}

[[noreturn]] void RaiseDirectoryError(const QString& pZipPath, const QString& pReason)
{
  // Both texts go in with one arg call, so a "%2" inside the path is not taken for a placeholder.
  throw EZipException(ResStr("\"%1\" is not a valid ZIP file: %2").arg(pZipPath, pReason));
}

// Reads exactly pLength bytes at pOffset; raises EOSError when the system fails and
// EZipException when the file ends before (it shrank while read).
void ReadZipBytesAt(int pFd, char* pData, size_t pLength, int64_t pOffset, const QString& pZipPath)
{
  // pread may deliver less than asked, so the three positions advance together until nothing is
  // left. A length of 0 reads nothing and succeeds.
  while (pLength > 0) {
    const ssize_t lRead = ::pread(pFd, pData, pLength, off_t(pOffset));
    if (lRead < 0 && errno == EINTR)
      continue;
    if (lRead < 0)
      throw EOSError::CreateFromCodeWithInfo(WindowsErrorFromErrno(errno, TErrnoContext::File), pZipPath);
    if (lRead == 0)
      RaiseDirectoryError(pZipPath, ResStr("the file ends before its central directory."));
    pData += lRead;
    pLength -= size_t(lRead);
    pOffset += lRead;
  }
}

// Where the central directory lies, as the end records give it.
struct TZipDirectoryPlace
{
  // 64 bits wide because ZIP64 records may replace the 16-bit and 32-bit values. Offset counts
  // from the start of the file.
  uint64_t Entries = 0;
  uint64_t Size = 0;
  uint64_t Offset = 0;
  // Where the end records begin: the directory ends at or before it.
  int64_t EndOffset = 0;
};

// The end of central directory record: the last signature in the file's last 64 KiB + 22
// bytes whose comment fits in the rest of the file, then the ZIP64 end record when a
// locator stands before it.
TZipDirectoryPlace FindZipDirectory(int pFd, int64_t pFileSize, const QString& pZipPath)
{
  // Also keeps the start index of the backward search below from being negative.
  if (pFileSize < cEndRecordSize)
    RaiseDirectoryError(pZipPath, ResStr("no end of central directory record was found."));
  // The extra 20 bytes keep a ZIP64 locator in the buffer even when the end record carries the
  // longest comment: 22 + 65535 + 20 = 65577 bytes at most.
  const int64_t lTailSize = std::min(pFileSize, cEndRecordSize + cMaxCommentSize + cEnd64LocatorSize);
  std::vector<char> lTail(static_cast<size_t>(lTailSize));
  const int64_t lTailStart = pFileSize - lTailSize;
  ReadZipBytesAt(pFd, lTail.data(), lTail.size(), lTailStart, pZipPath);
  int64_t lEnd = -1;
  // Starts at the last place where a whole record fits. With a 1000-byte file and no comment that
  // is 978, and 978 + 22 + 0 = 1000 matches at once. Because of the <=, bytes after the comment
  // are tolerated.
  for (int64_t i = lTailSize - cEndRecordSize; i >= 0; --i) {
    const char* lAt = lTail.data() + i;
    if (ZipLE32(lAt) == cEndSignature && i + cEndRecordSize + ZipLE16(lAt + 20) <= lTailSize) {
      lEnd = i;
      break;
    }
  }
  if (lEnd < 0)
    RaiseDirectoryError(pZipPath, ResStr("no end of central directory record was found."));
  const char* lRecord = lTail.data() + lEnd;
  TZipDirectoryPlace lPlace;
  lPlace.EndOffset = lTailStart + lEnd;
  // Fields 4 and 6 are the number of this disk and of the disk where the directory starts; 8 and
  // 10 count the entries on this disk and in total, which agree in a one-disk archive.
  if (ZipLE16(lRecord + 4) != 0 || ZipLE16(lRecord + 6) != 0 || ZipLE16(lRecord + 8) != ZipLE16(lRecord + 10))
    RaiseDirectoryError(pZipPath, ResStr("archives on several disks are not supported."));
  // Provisional in a ZIP64 archive: the block below overwrites all three.
  lPlace.Entries = ZipLE16(lRecord + 10);
  lPlace.Size = ZipLE32(lRecord + 12);
  lPlace.Offset = ZipLE32(lRecord + 16);
  // The length test comes first so that the locator is not looked for before the start of the
  // buffer. A locator is followed whenever it is present, whatever the fixed fields hold.
  if (lEnd >= cEnd64LocatorSize && ZipLE32(lRecord - cEnd64LocatorSize) == cEnd64LocatorSignature) {
    const char* lLocator = lRecord - cEnd64LocatorSize;
    const uint64_t lEnd64 = ZipLE64(lLocator + 8);
    // The locator names the disk holding the ZIP64 end record and the total number of disks; a
    // total of 0 is accepted like 1.
    if (ZipLE32(lLocator + 4) != 0 || ZipLE32(lLocator + 16) > 1)
      RaiseDirectoryError(pZipPath, ResStr("archives on several disks are not supported."));
    if (lEnd64 > uint64_t(lPlace.EndOffset - cEnd64LocatorSize - cEnd64RecordSize))
      RaiseDirectoryError(pZipPath, ResStr("the ZIP64 end record lies outside the file."));
    char lEnd64Record[cEnd64RecordSize];
    ReadZipBytesAt(pFd, lEnd64Record, sizeof lEnd64Record, int64_t(lEnd64), pZipPath);
    if (ZipLE32(lEnd64Record) != cEnd64Signature)
      RaiseDirectoryError(pZipPath, ResStr("the ZIP64 end record is damaged."));
    if (ZipLE32(lEnd64Record + 16) != 0 || ZipLE32(lEnd64Record + 20) != 0 ||
        ZipLE64(lEnd64Record + 24) != ZipLE64(lEnd64Record + 32))
      RaiseDirectoryError(pZipPath, ResStr("archives on several disks are not supported."));
    lPlace.Entries = ZipLE64(lEnd64Record + 32);
    lPlace.Size = ZipLE64(lEnd64Record + 40);
    lPlace.Offset = ZipLE64(lEnd64Record + 48);
    // The directory has to end before the ZIP64 record now, not merely before the classic one.
    lPlace.EndOffset = int64_t(lEnd64);
  }
  // Offset is compared first so that the subtraction cannot wrap. Adding the two instead could: an
  // offset of 100 and a size of 2^64 - 50 would sum to 50 and pass. A gap between directory and
  // end records is allowed.
  if (lPlace.Offset > uint64_t(lPlace.EndOffset) || lPlace.Size > uint64_t(lPlace.EndOffset) - lPlace.Offset)
    RaiseDirectoryError(pZipPath, ResStr("the central directory lies outside the file."));
  return lPlace;
}

// The extra fields of one record: the ZIP64 sizes and offset where the fixed fields hold
// their escape value, and the Unicode path and comment where their checksums match.
void ReadZipExtraFields(const char* pAt, int64_t pLength, TZipDirectoryRecord& pRecord, bool pSize64,
                        bool pCompressed64, bool pOffset64, const QString& pZipPath)
{
  bool lZip64Seen = false;
  int64_t lPos = 0;
  // Each field starts with a 2-byte id and a 2-byte length; a remainder of one to three bytes is
  // ignored.
  while (pLength - lPos >= 4) {
    const uint16_t lId = ZipLE16(pAt + lPos);
    const int64_t lSize = ZipLE16(pAt + lPos + 2);
    const char* lData = pAt + lPos + 4;
    if (lSize > pLength - lPos - 4)
      RaiseDirectoryError(
          pZipPath,
          ResStr("an extra field of the entry \"%1\" runs past its record.").arg(QString::fromUtf8(pRecord.Name)));
    // The first ZIP64 field counts; a later one is skipped, so it cannot overwrite the values
    // already taken.
    if (lId == cExtraZip64 && !lZip64Seen) {
      lZip64Seen = true;
      // The field holds 8 bytes for each escaped value and omits the others, in a fixed order.
      // With size and offset escaped it needs 16 bytes: the size at 0 and the offset at 8, not at
      // 16.
      int64_t lNeeded = 0;
      for (const bool lWanted : {pSize64, pCompressed64, pOffset64})
        lNeeded += lWanted ? 8 : 0;
      if (lSize < lNeeded)
        RaiseDirectoryError(
            pZipPath, ResStr("the ZIP64 field of the entry \"%1\" is too short.").arg(QString::fromUtf8(pRecord.Name)));
      const char* lValue = lData;
      if (pSize64) {
        pRecord.Size = ZipLE64(lValue);
        lValue += 8;
      }
      if (pCompressed64) {
        pRecord.CompressedSize = ZipLE64(lValue);
        lValue += 8;
      }
      if (pOffset64)
        pRecord.LocalHeaderOffset = ZipLE64(lValue);
    } else if ((lId == cExtraUnicodePath || lId == cExtraUnicodeComment) && lSize >= 5 && lData[0] == 1) {
      // The data is a version byte (1), a 4-byte checksum and the UTF-8 text, hence the minimum of
      // 5 and the text at 5.
      QByteArray& lText = lId == cExtraUnicodePath ? pRecord.Name : pRecord.Comment;
      const QByteArray lUnicode(lData + 5, qsizetype(lSize - 5));
      // The checksum is that of the plain text the field was made for. If a tool renamed the entry
      // but left the field, it no longer matches and the stored name stays.
      const uLong lCrc = ::crc32(0, reinterpret_cast<const Bytef*>(lText.constData()), uInt(lText.size()));
      if (ZipLE32(lData + 1) == uint32_t(lCrc) && QByteArrayView(lUnicode).isValidUtf8()) {
        lText = lUnicode;
        (lId == cExtraUnicodePath ? pRecord.NameIsUtf8 : pRecord.CommentIsUtf8) = true;
      }
    }
    lPos += 4 + lSize;
  }
  // An escape value without its field leaves the real size or offset unknown, so the record cannot
  // be used.
  if ((pSize64 || pCompressed64 || pOffset64) && !lZip64Seen)
    RaiseDirectoryError(pZipPath,
                        ResStr("the entry \"%1\" lacks its ZIP64 field.").arg(QString::fromUtf8(pRecord.Name)));
}

} // namespace

// The declared count and size are checked before they size any memory. pMaxEntries must not be
// negative: it is compared as unsigned, where a negative limit would become a huge one. The
// descriptor stays open and remains the caller's.
std::vector<TZipDirectoryRecord> ReadZipDirectory(int pFd, int64_t pFileSize, const QString& pZipPath,
                                                  int64_t pMaxEntries)
{
  std::vector<TZipDirectoryRecord> lRecords;
  // Must come before FindZipDirectory, which raises for anything shorter than an end record.
  if (pFileSize == 0)
    return lRecords;
  const TZipDirectoryPlace lPlace = FindZipDirectory(pFd, pFileSize, pZipPath);
  if (lPlace.Entries > uint64_t(pMaxEntries))
    throw EZipException(ResStr("\"%1\" holds %2 entries, more than the %3 that are extracted.")
                            .arg(pZipPath, QString::number(lPlace.Entries), QString::number(pMaxEntries)));
  // A record takes at least 46 bytes, so a directory of 100 bytes can hold two. Dividing avoids
  // the overflow that multiplying a large count could cause, and the test bounds the reserve
  // below.
  if (lPlace.Entries > lPlace.Size / uint64_t(cCentralRecordSize))
    RaiseDirectoryError(pZipPath, ResStr("its end record counts %1 entries, more than its central directory holds.")
                                      .arg(QString::number(lPlace.Entries)));
  if (lPlace.Size > uint64_t(cZipMaxDirectoryBytes))
    RaiseDirectoryError(
        pZipPath, ResStr("its central directory is larger than %1 bytes.").arg(QString::number(cZipMaxDirectoryBytes)));
  std::vector<char> lDirectory(static_cast<size_t>(lPlace.Size));
  ReadZipBytesAt(pFd, lDirectory.data(), lDirectory.size(), int64_t(lPlace.Offset), pZipPath);
  lRecords.reserve(size_t(lPlace.Entries));
  const int64_t lLength = int64_t(lDirectory.size());
  int64_t lPos = 0;
  for (uint64_t i = 0; i < lPlace.Entries; ++i) {
    const char* lAt = lDirectory.data() + lPos;
    // The length is tested before the signature, because lAt may already stand at the end of the
    // buffer.
    if (lLength - lPos < cCentralRecordSize || ZipLE32(lAt) != cCentralSignature)
      RaiseDirectoryError(pZipPath,
                          ResStr("record %1 of its central directory is damaged.").arg(QString::number(i + 1)));
    const int64_t lNameLength = ZipLE16(lAt + 28);
    const int64_t lExtraLength = ZipLE16(lAt + 30);
    const int64_t lCommentLength = ZipLE16(lAt + 32);
    if (lNameLength + lExtraLength + lCommentLength > lLength - lPos - cCentralRecordSize)
      RaiseDirectoryError(pZipPath,
                          ResStr("record %1 of its central directory runs past its end.").arg(QString::number(i + 1)));
    TZipDirectoryRecord& lRecord = lRecords.emplace_back();
    // The low byte, the ZIP specification version, is dropped: 0x0314 gives host 3, which is Unix.
    lRecord.HostSystem = uint8_t(ZipLE16(lAt + 4) >> 8);
    lRecord.Flags = ZipLE16(lAt + 8);
    lRecord.DosTime = ZipLE16(lAt + 12);
    lRecord.DosDate = ZipLE16(lAt + 14);
    // The sizes here and the offset below may still be the escape value 0xFFFFFFFF;
    // ReadZipExtraFields then puts in the real ones.
    lRecord.CompressedSize = ZipLE32(lAt + 20);
    lRecord.Size = ZipLE32(lAt + 24);
    const uint16_t lDisk = ZipLE16(lAt + 34);
    lRecord.ExternalAttributes = ZipLE32(lAt + 38);
    lRecord.LocalHeaderOffset = ZipLE32(lAt + 42);
    const char* lName = lAt + cCentralRecordSize;
    // Copies the bytes, so the records outlive the directory buffer.
    lRecord.Name = QByteArray(lName, qsizetype(lNameLength));
    // NUL bytes in a name become blanks, as libzip reads them.
    lRecord.Name.replace('\0', ' ');
    lRecord.Comment = QByteArray(lName + lNameLength + lExtraLength, qsizetype(lCommentLength));
    // One flag bit speaks for both texts, which is why both are validated next. A Unicode extra
    // field can later set either one alone.
    lRecord.NameIsUtf8 = lRecord.CommentIsUtf8 = (lRecord.Flags & cFlagUtf8) != 0;
    if (lRecord.NameIsUtf8 &&
        (!QByteArrayView(lRecord.Name).isValidUtf8() || !QByteArrayView(lRecord.Comment).isValidUtf8()))
      RaiseDirectoryError(
          pZipPath, ResStr("record %1 is marked UTF-8 but its name or comment is not.").arg(QString::number(i + 1)));
    // 0xFFFF is the ZIP64 escape for the disk number and is let through.
    if (lDisk != 0 && lDisk != 0xFFFF)
      RaiseDirectoryError(pZipPath, ResStr("archives on several disks are not supported."));
    // The three conditions are evaluated from the 32-bit values before the call replaces them. It
    // has to run before the range check below, which needs the real offset and compressed size.
    ReadZipExtraFields(lName + lNameLength, lExtraLength, lRecord, lRecord.Size == 0xFFFFFFFFu,
                       lRecord.CompressedSize == 0xFFFFFFFFu, lRecord.LocalHeaderOffset == 0xFFFFFFFFu, pZipPath);
    // The entry's data lies before the directory.
    if (lRecord.LocalHeaderOffset > lPlace.Offset ||
        lPlace.Offset - lRecord.LocalHeaderOffset < uint64_t(cLocalHeaderSize) ||
        lRecord.CompressedSize > lPlace.Offset - lRecord.LocalHeaderOffset - uint64_t(cLocalHeaderSize))
      RaiseDirectoryError(
          pZipPath, ResStr("the data of the entry \"%1\" lies outside the file.").arg(QString::fromUtf8(lRecord.Name)));
    lPos += cCentralRecordSize + lNameLength + lExtraLength + lCommentLength;
  }
  // The counted records must use up the directory exactly; bytes left over mean that the count is
  // too low.
  if (lPos != lLength)
    RaiseDirectoryError(pZipPath, ResStr("its end record counts %1 entries, fewer than its central directory holds.")
                                      .arg(QString::number(lPlace.Entries)));
  return lRecords;
}

QString DecodeCodePage437(QByteArrayView pBytes)
{
  static constexpr char16_t cCodePage437[256] = {
      0x0000, 0x263a, 0x263b, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25d8, 0x25cb, 0x25d9, 0x2642, 0x2640, 0x266a,
      0x266b, 0x263c, 0x25ba, 0x25c4, 0x2195, 0x203c, 0x00b6, 0x00a7, 0x25ac, 0x21a8, 0x2191, 0x2193, 0x2192, 0x2190,
      0x221f, 0x2194, 0x25b2, 0x25bc, 0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029,
      0x002a, 0x002b, 0x002c, 0x002d, 0x002e, 0x002f, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
      0x0038, 0x0039, 0x003a, 0x003b, 0x003c, 0x003d, 0x003e, 0x003f, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045,
      0x0046, 0x0047, 0x0048, 0x0049, 0x004a, 0x004b, 0x004c, 0x004d, 0x004e, 0x004f, 0x0050, 0x0051, 0x0052, 0x0053,
      0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005a, 0x005b, 0x005c, 0x005d, 0x005e, 0x005f, 0x0060, 0x0061,
      0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006a, 0x006b, 0x006c, 0x006d, 0x006e, 0x006f,
      0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007a, 0x007b, 0x007c, 0x007d,
      0x007e, 0x2302, 0x00c7, 0x00fc, 0x00e9, 0x00e2, 0x00e4, 0x00e0, 0x00e5, 0x00e7, 0x00ea, 0x00eb, 0x00e8, 0x00ef,
      0x00ee, 0x00ec, 0x00c4, 0x00c5, 0x00c9, 0x00e6, 0x00c6, 0x00f4, 0x00f6, 0x00f2, 0x00fb, 0x00f9, 0x00ff, 0x00d6,
      0x00dc, 0x00a2, 0x00a3, 0x00a5, 0x20a7, 0x0192, 0x00e1, 0x00ed, 0x00f3, 0x00fa, 0x00f1, 0x00d1, 0x00aa, 0x00ba,
      0x00bf, 0x2310, 0x00ac, 0x00bd, 0x00bc, 0x00a1, 0x00ab, 0x00bb, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561,
      0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255d, 0x255c, 0x255b, 0x2510, 0x2514, 0x2534, 0x252c, 0x251c,
      0x2500, 0x253c, 0x255e, 0x255f, 0x255a, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256c, 0x2567, 0x2568, 0x2564,
      0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256b, 0x256a, 0x2518, 0x250c, 0x2588, 0x2584, 0x258c, 0x2590, 0x2580,
      0x03b1, 0x00df, 0x0393, 0x03c0, 0x03a3, 0x03c3, 0x00b5, 0x03c4, 0x03a6, 0x0398, 0x03a9, 0x03b4, 0x221e, 0x03c6,
      0x03b5, 0x2229, 0x2261, 0x00b1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00f7, 0x2248, 0x00b0, 0x2219, 0x00b7, 0x221a,
      0x207f, 0x00b2, 0x25a0, 0x00a0,
  };
  // Each byte becomes one UTF-16 unit, so the length is known and the loop fills every character
  // left uninitialised here. The uint8_t cast keeps bytes from 128 up from indexing before the
  // table.
  QString lText(pBytes.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < pBytes.size(); ++i)
    lText[i] = QChar(cCodePage437[uint8_t(pBytes[i])]);
  return lText;
}

// The date packs years since 1980 in bits 9 to 15, the month in 5 to 8 and the day in 0 to 4:
// 0x5A21 is year 45, month 1, day 1, so 1 January 2025.
time_t TDosTimeConverter::LocalTime(uint16_t pDosDate, int pHour, int pMinute, int pSecond)
{
  struct tm lTm;
  std::memset(&lTm, 0, sizeof lTm);
  // -1 lets mktime find out whether daylight saving applies; the 0 left by memset would declare
  // standard time all year and shift summer times.
  lTm.tm_isdst = -1;
  lTm.tm_year = ((pDosDate >> 9) & 127) + 1980 - 1900;
  // A stored month of 0 becomes -1 and is normalised by mktime, as is a day of 0: an all-zero date
  // comes out as 30 November 1979.
  lTm.tm_mon = ((pDosDate >> 5) & 15) - 1;
  lTm.tm_mday = pDosDate & 31;
  lTm.tm_hour = pHour;
  lTm.tm_min = pMinute;
  lTm.tm_sec = pSecond;
  return ::mktime(&lTm);
}

time_t TDosTimeConverter::ToUnixTime(uint16_t pDosDate, uint16_t pDosTime)
{
  // Hours are in bits 11 to 15, minutes in 5 to 10 and halved seconds in 0 to 4: 0x6C32 is
  // 13:33:36. Seconds are therefore even and can reach 62.
  const int lHour = (pDosTime >> 11) & 31;
  const int lMinute = (pDosTime >> 5) & 63;
  const int lSecond = (pDosTime << 1) & 62;
  // Such times may run into the next day, whose UTC offset the cached day says nothing about.
  if (lHour > 23 || lMinute > 59 || lSecond > 59)
    return LocalTime(pDosDate, lHour, lMinute, lSecond);
  auto lFound = fDays.find(pDosDate);
  if (lFound == fDays.end()) {
    TDay lDay;
    lDay.Midnight = LocalTime(pDosDate, 0, 0, 0);
    const time_t lLast = LocalTime(pDosDate, 23, 59, 58);
    // From midnight to 23:59:58 an ordinary day counts 86398 seconds; if clocks go forward an hour
    // it is 82798, and the day is not steady. A midnight of -1, mktime's failure value, also leads
    // to the full conversion.
    lDay.SteadyOffset = lDay.Midnight != time_t(-1) && lLast - lDay.Midnight == 86398;
    lFound = fDays.emplace(pDosDate, lDay).first;
  }
  // Days with a clock change are converted anew for each call, since midnight plus the time of day
  // would be off after the change.
  if (!lFound->second.SteadyOffset)
    return LocalTime(pDosDate, lHour, lMinute, lSecond);
  // For 13:33:36 this adds 46800 + 1980 + 36 = 48816 seconds to midnight.
  return lFound->second.Midnight + lHour * 3600 + lMinute * 60 + lSecond;
}
