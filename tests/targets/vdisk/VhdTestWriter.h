// A test-only writer of dynamic and differencing VHD files (the parts of the format the
// tests need: footer, dynamic header, block table, blocks with full sector bitmaps), and
// the patches the tests make to headers.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QtEndian>
#include <array>
#include <cstdint>

namespace VhdTest {

constexpr uint32_t cBlockSize = 2 * 1024 * 1024;
constexpr uint32_t cDynamic = 3;
constexpr uint32_t cDifferencing = 4;
constexpr qsizetype cFooterSize = 512;
constexpr qsizetype cHeaderSize = 1024;

using TIdentifier = std::array<uint8_t, 16>;

inline void PutBe32(QByteArray& pBytes, qsizetype pAt, uint32_t pValue)
{
  qToBigEndian(pValue, pBytes.data() + pAt);
}
inline void PutBe64(QByteArray& pBytes, qsizetype pAt, uint64_t pValue)
{
  qToBigEndian(pValue, pBytes.data() + pAt);
}
inline uint32_t Be32(const QByteArray& pBytes, qsizetype pAt)
{
  return qFromBigEndian<uint32_t>(pBytes.constData() + pAt);
}

// One's complement of the byte sum, the checksum field counted as zero.
inline void SetChecksum(QByteArray& pBytes, qsizetype pStart, qsizetype pLength, qsizetype pField)
{
  PutBe32(pBytes, pField, 0);
  uint32_t lSum = 0;
  for (qsizetype i = pStart; i < pStart + pLength; ++i)
    lSum += uint8_t(pBytes[i]);
  PutBe32(pBytes, pField, ~lSum);
}

inline QByteArray Footer(uint64_t pSize, uint32_t pDiskType, const TIdentifier& pIdentifier)
{
  QByteArray lFooter(cFooterSize, '\0');
  lFooter.replace(0, 8, "conectix");
  PutBe32(lFooter, 8, 2);
  PutBe32(lFooter, 12, 0x00010000);
  PutBe64(lFooter, 16, uint64_t(cFooterSize)); // the dynamic header follows the footer's copy
  lFooter.replace(28, 4, "kvln");
  PutBe32(lFooter, 36, 0x5769326B); // "Wi2k"
  PutBe64(lFooter, 40, pSize);
  PutBe64(lFooter, 48, pSize);
  PutBe32(lFooter, 56, (uint32_t(1024) << 16) | (16u << 8) | 63u);
  PutBe32(lFooter, 60, pDiskType);
  for (int i = 0; i < 16; ++i)
    lFooter[68 + i] = char(pIdentifier[size_t(i)]);
  SetChecksum(lFooter, 0, cFooterSize, 64);
  return lFooter;
}

// A dynamic (no parent) or differencing disk of pMedia's size (a multiple of 512) holding
// the blocks pPresent marks (all of them when it is empty; a block of zeros is left out of
// a dynamic disk). A differencing disk names pParentName and pParentIdentifier.
inline QByteArray MakeVhd(const QByteArray& pMedia, uint32_t pDiskType, const TIdentifier& pIdentifier,
                          const QList<bool>& pPresent = {}, const QString& pParentName = {},
                          const TIdentifier& pParentIdentifier = {})
{
  const uint64_t lSize = uint64_t(pMedia.size());
  const uint32_t lBlocks = uint32_t((lSize + cBlockSize - 1) / cBlockSize);
  const qsizetype lTableBytes = ((qsizetype(lBlocks) * 4 + 511) / 512) * 512;
  const QByteArray lFooter = Footer(lSize, pDiskType, pIdentifier);
  QByteArray lHeader(cHeaderSize, '\0');
  lHeader.replace(0, 8, "cxsparse");
  PutBe64(lHeader, 8, ~uint64_t(0));
  PutBe64(lHeader, 16, uint64_t(cFooterSize + cHeaderSize));
  PutBe32(lHeader, 24, 0x00010000);
  PutBe32(lHeader, 28, lBlocks);
  PutBe32(lHeader, 32, cBlockSize);
  for (int i = 0; i < 16; ++i)
    lHeader[40 + i] = char(pParentIdentifier[size_t(i)]);
  for (qsizetype i = 0; i < pParentName.size() && i < 256; ++i)
    qToBigEndian(uint16_t(pParentName[i].unicode()), lHeader.data() + 64 + 2 * i);
  SetChecksum(lHeader, 0, cHeaderSize, 36);
  QByteArray lTable(lTableBytes, char(0xFF));
  QByteArray lData;
  qsizetype lNext = cFooterSize + cHeaderSize + lTableBytes;
  const QByteArray lZeros(cBlockSize, '\0');
  for (uint32_t b = 0; b < lBlocks; ++b) {
    QByteArray lBlock = pMedia.mid(qsizetype(b) * cBlockSize, cBlockSize);
    lBlock.append(QByteArray(cBlockSize - lBlock.size(), '\0'));
    const bool lWanted = pPresent.isEmpty() ? (pDiskType == cDifferencing || lBlock != lZeros)
                                            : (b < uint32_t(pPresent.size()) && pPresent[b]);
    if (!lWanted)
      continue;
    PutBe32(lTable, qsizetype(b) * 4, uint32_t(lNext / 512));
    lData.append(QByteArray(512, char(0xFF))); // every sector of the block is here
    lData.append(lBlock);
    lNext += 512 + cBlockSize;
  }
  return lFooter + lHeader + lTable + lData + lFooter;
}

inline TIdentifier Identifier(uint8_t pSeed)
{
  TIdentifier lId{};
  for (size_t i = 0; i < lId.size(); ++i)
    lId[i] = uint8_t(pSeed * 31 + i * 7 + 1);
  return lId;
}

inline bool WriteFile(const QString& pPath, const QByteArray& pBytes)
{
  QFile lFile(pPath);
  return lFile.open(QIODevice::WriteOnly | QIODevice::Truncate) && lFile.write(pBytes) == pBytes.size();
}

inline QByteArray ReadFile(const QString& pPath)
{
  QFile lFile(pPath);
  return lFile.open(QIODevice::ReadOnly) ? lFile.readAll() : QByteArray();
}

} // namespace VhdTest
