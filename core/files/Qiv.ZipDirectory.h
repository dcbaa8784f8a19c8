// The central directory of a ZIP archive read straight from the file, for listing: one
// read of the directory instead of libzip's open, which converts every entry's date through
// the system's time-zone rules and costs most of a listing's time. Extraction and writing
// stay with libzip (Qiv.ZipUtils).
//
// The archive is outside input: the end records, their counts and offsets, every record's
// lengths and its local header offset are checked against the file before use, and a
// directory that does not add up raises EZipException naming the archive and the fault.
// ZIP64 end records and extra fields are read; Info-ZIP's Unicode path and comment fields
// replace the stored bytes when their checksum matches them, as libzip does.
//
// Free functions and a converter without shared state; any thread may call.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <ctime>
#include <unordered_map>
#include <vector>

// One record of the central directory, its texts as stored (not decoded; NUL bytes of a
// name made blanks).
struct TZipDirectoryRecord
{
  QByteArray Name;
  QByteArray Comment;
  // General-purpose bit 11, or the name came from a Unicode path field.
  bool NameIsUtf8 = false;
  bool CommentIsUtf8 = false;
  uint8_t HostSystem = 0; // the high byte of "version made by"
  uint16_t Flags = 0;     // general-purpose bits; bit 0: encrypted
  uint32_t ExternalAttributes = 0;
  uint16_t DosTime = 0;
  uint16_t DosDate = 0;
  uint64_t Size = 0;
  uint64_t CompressedSize = 0;
  uint64_t LocalHeaderOffset = 0;
};

// The most bytes of central directory read into memory (1 GiB; a directory of 4 Mi entries
// with names of 200 bytes stays well below).
constexpr int64_t cZipMaxDirectoryBytes = int64_t(1) << 30;

// The records of the archive open at pFd (a regular file of pFileSize bytes; pZipPath names
// it in messages), in archive order. An empty file is an empty archive. Raises EOSError when
// the file cannot be read, EZipException when no end record is found, the archive spans
// several disks, the directory does not fit the file or its own counts, or holds more than
// pMaxEntries records.
std::vector<TZipDirectoryRecord> ReadZipDirectory(int pFd, int64_t pFileSize, const QString& pZipPath,
                                                  int64_t pMaxEntries);

// Text in IBM code page 437, as libzip converts it: the graphic characters for the control
// bytes 1 to 31 and 127 included.
QString DecodeCodePage437(QByteArrayView pBytes);

// MS-DOS dates and times as local times, the way libzip reads them (mktime with the
// daylight-saving rule left to the system), converted once per distinct date: a day without
// a change of its UTC offset takes its midnight's conversion plus the time of day. Values
// out of range (hour 24 and more, minute 60 and more) are normalised by mktime as libzip
// leaves them. Not for concurrent use; one per listing.
class TDosTimeConverter
{
public:
  time_t ToUnixTime(uint16_t pDosDate, uint16_t pDosTime);

private:
  struct TDay
  {
    time_t Midnight = 0;
    bool SteadyOffset = false;
  };
  static time_t LocalTime(uint16_t pDosDate, int pHour, int pMinute, int pSecond);
  std::unordered_map<uint16_t, TDay> fDays;
};
