// Helpers of the ZIP tests: archives written byte by byte (stored entries with any raw name,
// host system and Unix mode, declared size and checksum, for names and entries no ordinary
// tool writes; a sparse one whose entry is a hole of zeros), and running Info-ZIP's zip and
// unzip.
#pragma once

#include "platform/Platform.FileNames.h"
#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

struct TRawZipEntry
{
  QByteArray Name;
  QByteArray Content;
  uint8_t Host = 3;          // "version made by": 0 MS-DOS, 3 Unix, 10 NTFS
  uint32_t Mode = 0100644;   // Unix mode (upper half of the external attributes) for Unix hosts
  int64_t DeclaredSize = -1; // the uncompressed size in the headers; -1: the content's
  bool DamagedCrc = false;   // a checksum that does not match the content
};

// Continues a CRC-32 (start with 0) over pSize bytes of pData.
inline uint32_t ZipCrc32Update(uint32_t pCrc, const char* pData, size_t pSize)
{
  static const auto sTable = [] {
    std::array<uint32_t, 256> lTable{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t lValue = i;
      for (int k = 0; k < 8; ++k)
        lValue = (lValue >> 1) ^ (0xEDB88320u & (0u - (lValue & 1u)));
      lTable[i] = lValue;
    }
    return lTable;
  }();
  uint32_t lCrc = ~pCrc;
  for (size_t i = 0; i < pSize; ++i)
    lCrc = (lCrc >> 8) ^ sTable[(lCrc ^ uint8_t(pData[i])) & 0xFF];
  return ~lCrc;
}

inline uint32_t ZipCrc32(const QByteArray& pData)
{
  return ZipCrc32Update(0, pData.constData(), size_t(pData.size()));
}

inline void PutLE(QByteArray& pOut, uint64_t pValue, int pBytes)
{
  for (int i = 0; i < pBytes; ++i)
    pOut.append(char((pValue >> (8 * i)) & 0xFF));
}

// A complete ZIP file of stored entries, without the UTF-8 flag.
inline QByteArray BuildRawZip(const QList<TRawZipEntry>& pEntries)
{
  QByteArray lOut;
  QByteArray lCentral;
  for (const TRawZipEntry& lEntry : pEntries) {
    const uint32_t lOffset = uint32_t(lOut.size());
    const uint32_t lCrc = ZipCrc32(lEntry.Content) ^ (lEntry.DamagedCrc ? 1u : 0u);
    const uint64_t lDeclared =
        lEntry.DeclaredSize >= 0 ? uint64_t(lEntry.DeclaredSize) : uint64_t(lEntry.Content.size());
    auto lCommon = [&](QByteArray& pTo) {
      PutLE(pTo, 10, 2);     // version needed
      PutLE(pTo, 0, 2);      // flags
      PutLE(pTo, 0, 2);      // stored
      PutLE(pTo, 0, 2);      // time
      PutLE(pTo, 0x5921, 2); // date 2024-09-01
      PutLE(pTo, lCrc, 4);
      PutLE(pTo, uint64_t(lEntry.Content.size()), 4);
      PutLE(pTo, lDeclared, 4);
      PutLE(pTo, uint64_t(lEntry.Name.size()), 2);
      PutLE(pTo, 0, 2); // extra
    };
    PutLE(lOut, 0x04034b50, 4);
    lCommon(lOut);
    lOut += lEntry.Name;
    lOut += lEntry.Content;

    PutLE(lCentral, 0x02014b50, 4);
    PutLE(lCentral, uint64_t(lEntry.Host) << 8 | 20, 2);
    lCommon(lCentral);
    PutLE(lCentral, 0, 2); // comment
    PutLE(lCentral, 0, 2); // disk
    PutLE(lCentral, 0, 2); // internal attributes
    PutLE(lCentral, lEntry.Host == 3 ? uint64_t(lEntry.Mode) << 16 : 0, 4);
    PutLE(lCentral, lOffset, 4);
    lCentral += lEntry.Name;
  }
  const uint32_t lCentralOffset = uint32_t(lOut.size());
  lOut += lCentral;
  PutLE(lOut, 0x06054b50, 4);
  PutLE(lOut, 0, 4);
  PutLE(lOut, uint64_t(pEntries.size()), 2);
  PutLE(lOut, uint64_t(pEntries.size()), 2);
  PutLE(lOut, uint64_t(lCentral.size()), 4);
  PutLE(lOut, lCentralOffset, 4);
  PutLE(lOut, 0, 2);
  return lOut;
}

// Writes a ZIP file whose one stored entry pName holds pSize zero bytes, the data left as a
// hole of the file (so it takes next to no disk space). False when it cannot be written.
inline bool WriteSparseZip(const QString& pPath, const QByteArray& pName, uint32_t pSize)
{
  std::vector<char> lZeros(size_t(1) << 20, 0);
  uint32_t lCrc = 0;
  for (uint32_t lLeft = pSize; lLeft > 0;) {
    const uint32_t lPart = std::min<uint32_t>(lLeft, uint32_t(lZeros.size()));
    lCrc = ZipCrc32Update(lCrc, lZeros.data(), lPart);
    lLeft -= lPart;
  }
  const QByteArray lWhole = BuildRawZip({{pName, QByteArray()}});
  // The headers of an empty entry, with the sizes and checksum of the zeros.
  QByteArray lLocal = lWhole.left(30 + pName.size());
  QByteArray lCentral = lWhole.mid(lLocal.size());
  auto lPatch = [&](QByteArray& pHeader, qsizetype pAt) {
    QByteArray lFields;
    PutLE(lFields, lCrc, 4);
    PutLE(lFields, pSize, 4);
    PutLE(lFields, pSize, 4);
    pHeader.replace(pAt, 12, lFields);
  };
  lPatch(lLocal, 14);
  lPatch(lCentral, 16);
  // The end record's offset of the central directory.
  QByteArray lOffset;
  PutLE(lOffset, uint64_t(lLocal.size()) + pSize, 4);
  lCentral.replace(lCentral.size() - 6, 4, lOffset);
  const int lHandle = ::open(EncodeFileName(pPath).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (lHandle < 0)
    return false;
  const bool lDone =
      ::write(lHandle, lLocal.constData(), size_t(lLocal.size())) == lLocal.size() &&
      ::pwrite(lHandle, lCentral.constData(), size_t(lCentral.size()), off_t(lLocal.size()) + pSize) == lCentral.size();
  ::close(lHandle);
  return lDone;
}

// Sets the uncompressed size in every local and central header of pZip to pSize.
inline void SetDeclaredSizes(QByteArray& pZip, uint32_t pSize)
{
  QByteArray lSize;
  PutLE(lSize, pSize, 4);
  for (qsizetype lAt = pZip.indexOf("PK\x03\x04"); lAt >= 0; lAt = pZip.indexOf("PK\x03\x04", lAt + 30))
    pZip.replace(lAt + 22, 4, lSize);
  for (qsizetype lAt = pZip.indexOf("PK\x01\x02"); lAt >= 0; lAt = pZip.indexOf("PK\x01\x02", lAt + 46))
    pZip.replace(lAt + 24, 4, lSize);
}

struct TCentralEntry
{
  uint16_t Flags = 0;
  uint16_t Method = 0;
  uint32_t ExternalAttributes = 0;
};

// The raw names of a ZIP file's central directory with their general-purpose flags,
// compression methods and external attributes.
inline QMap<QByteArray, TCentralEntry> ReadCentralDirectory(const QByteArray& pZip)
{
  auto lLE = [&](qsizetype pAt, int pBytes) {
    uint32_t lValue = 0;
    for (int i = pBytes - 1; i >= 0; --i)
      lValue = lValue << 8 | uint8_t(pZip[pAt + i]);
    return lValue;
  };
  QMap<QByteArray, TCentralEntry> lEntries;
  for (qsizetype lAt = pZip.indexOf("PK\x01\x02"); lAt >= 0 && lAt + 46 <= pZip.size();
       lAt = pZip.indexOf("PK\x01\x02", lAt + 46)) {
    const qsizetype lNameLength = lLE(lAt + 28, 2);
    lEntries.insert(pZip.mid(lAt + 46, lNameLength),
                    TCentralEntry{uint16_t(lLE(lAt + 8, 2)), uint16_t(lLE(lAt + 10, 2)), lLE(lAt + 38, 4)});
  }
  return lEntries;
}

// Runs a program in pFolder; returns its exit code (-1 when it could not run).
inline int RunTool(const QString& pFolder, const QString& pProgram, const QStringList& pArguments,
                   QByteArray* pOutput = nullptr)
{
  TProgramOptions lOptions;
  lOptions.WorkingDirectory = pFolder;
  lOptions.Timeout = std::chrono::seconds(60);
  const TProgramRun lRun = RunProgram(pProgram, pArguments, lOptions);
  if (!lRun.Started || lRun.TimedOut || lRun.ExitCode < 0)
    return -1;
  if (pOutput != nullptr)
    *pOutput = lRun.Output;
  return lRun.ExitCode;
}

// The names in a folder as the file-name codec decodes them, sorted; "." and ".." left out.
inline QStringList ListFolder(const QString& pFolder)
{
  QStringList lNames;
  DIR* lDir = ::opendir(EncodeFileName(pFolder).constData());
  if (lDir == nullptr)
    return lNames;
  while (const dirent* lEntry = ::readdir(lDir)) {
    const QString lName = DecodeFileName(lEntry->d_name);
    if (lName != QStringLiteral(".") && lName != QStringLiteral(".."))
      lNames.append(lName);
  }
  ::closedir(lDir);
  lNames.sort();
  return lNames;
}
