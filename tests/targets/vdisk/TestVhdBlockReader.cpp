// The block reader of dynamic and differencing VHDs against the library's reads of the
// same disks, byte for byte over whole disks: a dynamic disk with blocks left out, one
// whose sector bitmaps are partly clear, a chain of three (a dynamic disk and two
// differencing children with blocks present here and there and partly written blocks),
// qemu-img's dynamic disk and a differencing disk over its fixed one, and a disk the checks refuse (a table
// entry past the file) read through the library alone. The library takes a byte of a
// bitmap for its eight sectors, so the disks compared with it have bitmaps of whole
// bytes; bitmaps whose bytes mix set and clear bits are read sector by sector, checked
// against the sectors the test wrote.
#include "targets/vdisk/Qiv.VhdiFile.h"
#include "tests/support/TestSupport.h"
#include "tests/targets/vdisk/VhdTestWriter.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

namespace {

using namespace VhdTest;

// A disk's contents: blocks of random bytes, some of zeros, the last one cut short (the
// disk ends three sectors into it).
QByteArray Media(uint32_t pSeed, int pBlocks)
{
  std::mt19937 lRandom(pSeed);
  QByteArray lMedia(qsizetype(pBlocks) * cBlockSize + 3 * 512, '\0');
  for (qsizetype b = 0; b * cBlockSize < lMedia.size(); ++b) {
    if (lRandom() % 4 == 0)
      continue;
    const qsizetype lEnd = std::min<qsizetype>(lMedia.size(), (b + 1) * cBlockSize);
    for (qsizetype i = b * cBlockSize; i < lEnd; ++i)
      lMedia[i] = char(lRandom());
  }
  return lMedia;
}

// Gives every block present in pDisk a bitmap of bytes set, clear and (unless
// pWholeBytes) mixed.
void ScrambleBitmaps(QByteArray& pDisk, uint32_t pSeed, bool pWholeBytes = true)
{
  std::mt19937 lRandom(pSeed);
  const uint32_t lBlocks = Be32(pDisk, cFooterSize + 28);
  for (uint32_t b = 0; b < lBlocks; ++b) {
    const uint32_t lSector = Be32(pDisk, cFooterSize + cHeaderSize + qsizetype(b) * 4);
    if (lSector == 0xFFFFFFFF)
      continue;
    for (qsizetype i = 0; i < 512; ++i) {
      const uint32_t lKind = lRandom() % (pWholeBytes ? 2 : 3);
      pDisk[qsizetype(lSector) * 512 + i] = char(lKind == 0 ? 0x00 : lKind == 1 ? 0xFF : lRandom());
    }
  }
}

QList<bool> SomeBlocks(uint32_t pSeed, qsizetype pMediaSize)
{
  std::mt19937 lRandom(pSeed);
  QList<bool> lPresent;
  for (qsizetype b = 0; b * cBlockSize < pMediaSize; ++b)
    lPresent.append(lRandom() % 3 != 0);
  return lPresent;
}

class VhdBlockReader : public ::testing::Test
{
protected:
  void SetUp() override { ASSERT_TRUE(fFolder.isValid()); }
  QString PathOf(const QString& pName) const { return fFolder.filePath(pName); }

  // The whole disk through the library, then the same through ReadAt in pieces of odd
  // sizes and at random places: every byte the same.
  static void ExpectReadsAsTheLibrary(const QString& pPath, bool pDirect)
  {
    SCOPED_TRACE(pPath.toStdString());
    const std::shared_ptr<TVhdiImage> lImage = TVhdiImage::Open(pPath);
    ASSERT_EQ(lImage->ReadsBlocksDirectly(), pDirect);
    const uint64_t lSize = lImage->GetMediaSize();
    QByteArray lLibrary(qsizetype(lSize), '\0');
    for (uint64_t lAt = 0; lAt < lSize; lAt += 1 << 20)
      ASSERT_EQ(lImage->ReadThroughLibrary(lLibrary.data() + lAt, 1 << 20, lAt),
                ssize_t(std::min<uint64_t>(1 << 20, lSize - lAt)));
    QByteArray lRead(qsizetype(lSize), '\0');
    for (uint64_t lAt = 0; lAt < lSize; lAt += (1 << 20) + 4097)
      ASSERT_EQ(lImage->ReadAt(lRead.data() + lAt, (1 << 20) + 4097, lAt),
                ssize_t(std::min<uint64_t>((1 << 20) + 4097, lSize - lAt)));
    ASSERT_TRUE(lRead == lLibrary) << "the disk reads otherwise than through the library";
    std::mt19937_64 lRandom(5);
    for (int i = 0; i < 300; ++i) {
      const uint64_t lAt = lRandom() % lSize;
      const size_t lLength = size_t(1 + lRandom() % (3 * cBlockSize));
      QByteArray lPiece(qsizetype(lLength), '\x55');
      const ssize_t lGot = lImage->ReadAt(lPiece.data(), lLength, lAt);
      ASSERT_EQ(lGot, ssize_t(std::min<uint64_t>(lLength, lSize - lAt))) << lAt << " " << lLength;
      ASSERT_TRUE(lPiece.left(lGot) == lLibrary.mid(qsizetype(lAt), lGot)) << lAt << " " << lLength;
    }
    char lByte = 0;
    EXPECT_EQ(lImage->ReadAt(&lByte, 1, lSize), 0);
  }

  QTemporaryDir fFolder{QDir::tempPath() + QStringLiteral("/vhd-blocks-XXXXXX")};
};

TEST_F(VhdBlockReader, DynamicAndDifferencingDisksReadAsTheLibraryReadsThem)
{
  const QByteArray lMedia = Media(11, 5);
  // A dynamic disk: the blocks of zeros left out.
  ASSERT_TRUE(WriteFile(PathOf(QStringLiteral("dynamic.vhd")), MakeVhd(lMedia, cDynamic, Identifier(1))));
  ExpectReadsAsTheLibrary(PathOf(QStringLiteral("dynamic.vhd")), true);
  // A dynamic disk whose sector bitmaps are partly clear (the blocks are read whole).
  QByteArray lPartly = MakeVhd(lMedia, cDynamic, Identifier(1), SomeBlocks(2, lMedia.size()));
  ScrambleBitmaps(lPartly, 3);
  ASSERT_TRUE(WriteFile(PathOf(QStringLiteral("partly.vhd")), lPartly));
  ExpectReadsAsTheLibrary(PathOf(QStringLiteral("partly.vhd")), true);
  // A chain of three: every disk with other bytes, other blocks and partly written ones.
  ASSERT_TRUE(WriteFile(PathOf(QStringLiteral("base.vhd")),
                        MakeVhd(Media(21, 5), cDynamic, Identifier(2), SomeBlocks(22, lMedia.size()))));
  QString lParent = QStringLiteral("base.vhd");
  for (uint8_t i = 1; i <= 2; ++i) {
    const QString lName = QStringLiteral("child%1.vhd").arg(i);
    QByteArray lChild = MakeVhd(Media(30u + i, 5), cDifferencing, Identifier(uint8_t(2 + i)),
                                SomeBlocks(40u + i, lMedia.size()), lParent, Identifier(uint8_t(1 + i)));
    ScrambleBitmaps(lChild, 50u + i);
    ASSERT_TRUE(WriteFile(PathOf(lName), lChild));
    lParent = lName;
  }
  ExpectReadsAsTheLibrary(PathOf(QStringLiteral("child1.vhd")), true);
  ExpectReadsAsTheLibrary(PathOf(QStringLiteral("child2.vhd")), true);
}

// Whether sector pSector of block pBlock of pDisk (a VHD the writer made) is in the file.
bool SectorHere(const QByteArray& pDisk, qsizetype pBlock, qsizetype pSector)
{
  const uint32_t lEntry = Be32(pDisk, cFooterSize + cHeaderSize + pBlock * 4);
  if (lEntry == 0xFFFFFFFF)
    return false;
  return (uint8_t(pDisk[qsizetype(lEntry) * 512 + pSector / 8]) & (0x80 >> (pSector % 8))) != 0;
}

TEST_F(VhdBlockReader, BitmapsAreReadSectorBySector)
{
  const QByteArray lBelow = Media(81, 3);
  const QByteArray lAbove = Media(82, 3);
  ASSERT_TRUE(WriteFile(PathOf(QStringLiteral("below.vhd")), MakeVhd(lBelow, cDynamic, Identifier(9))));
  QByteArray lChild = MakeVhd(lAbove, cDifferencing, Identifier(10), SomeBlocks(83, lAbove.size()),
                              QStringLiteral("below.vhd"), Identifier(9));
  ScrambleBitmaps(lChild, 84, false);
  ASSERT_TRUE(WriteFile(PathOf(QStringLiteral("above.vhd")), lChild));
  QByteArray lDynamic = MakeVhd(lAbove, cDynamic, Identifier(11), SomeBlocks(85, lAbove.size()));
  ScrambleBitmaps(lDynamic, 86, false);
  ASSERT_TRUE(WriteFile(PathOf(QStringLiteral("sparse.vhd")), lDynamic));
  // A sector of the child comes from it or from the disk below; one of the dynamic disk
  // from it or is zeros.
  QByteArray lChildWanted(lAbove.size(), '\0');
  QByteArray lDynamicWanted(lAbove.size(), '\0');
  for (qsizetype lAt = 0; lAt < lAbove.size(); lAt += 512) {
    const qsizetype lBlock = lAt / cBlockSize;
    const qsizetype lSector = (lAt % cBlockSize) / 512;
    lChildWanted.replace(lAt, 512, (SectorHere(lChild, lBlock, lSector) ? lAbove : lBelow).mid(lAt, 512));
    if (SectorHere(lDynamic, lBlock, lSector))
      lDynamicWanted.replace(lAt, 512, lAbove.mid(lAt, 512));
  }
  for (const auto& [lName, lWanted] : {std::pair{QStringLiteral("above.vhd"), lChildWanted},
                                       std::pair{QStringLiteral("sparse.vhd"), lDynamicWanted}}) {
    const std::shared_ptr<TVhdiImage> lImage = TVhdiImage::Open(PathOf(lName));
    ASSERT_TRUE(lImage->ReadsBlocksDirectly()) << lName.toStdString();
    QByteArray lRead(lWanted.size(), '\0');
    // Pieces that start and end inside sectors.
    for (qsizetype lAt = 0; lAt < lRead.size(); lAt += 70001)
      ASSERT_EQ(lImage->ReadAt(lRead.data() + lAt, 70001, uint64_t(lAt)),
                ssize_t(std::min<qsizetype>(70001, lRead.size() - lAt)));
    EXPECT_TRUE(lRead == lWanted) << lName.toStdString();
  }
}

TEST_F(VhdBlockReader, QemuImgDisksReadAsTheLibraryReadsThem)
{
  if (!RunProgram(QStringLiteral("qemu-img"), {QStringLiteral("--version")}).Succeeded())
    GTEST_SKIP() << "qemu-img (Debian's qemu-utils) is not installed";
  const QByteArray lMedia = Media(61, 4);
  ASSERT_TRUE(WriteFile(PathOf(QStringLiteral("raw.img")), lMedia));
  const TProgramRun lRun =
      RunProgram(QStringLiteral("qemu-img"),
                 {QStringLiteral("convert"), QStringLiteral("-f"), QStringLiteral("raw"), QStringLiteral("-O"),
                  QStringLiteral("vpc"), QStringLiteral("-o"), QStringLiteral("subformat=fixed,force_size=on"),
                  PathOf(QStringLiteral("raw.img")), PathOf(QStringLiteral("fixed.vhd"))});
  ASSERT_TRUE(lRun.Succeeded()) << lRun.Errors.constData();
  const QByteArray lFixed = ReadFile(PathOf(QStringLiteral("fixed.vhd")));
  ASSERT_GE(lFixed.size(), lMedia.size() + cFooterSize);
  // The child records the fixed disk's identifier (its footer at the file's end).
  TIdentifier lFixedId{};
  for (size_t i = 0; i < lFixedId.size(); ++i)
    lFixedId[i] = uint8_t(lFixed[lFixed.size() - cFooterSize + 68 + qsizetype(i)]);
  QByteArray lChild = MakeVhd(Media(62, 4), cDifferencing, Identifier(7), SomeBlocks(63, lMedia.size()),
                              QStringLiteral("fixed.vhd"), lFixedId);
  ScrambleBitmaps(lChild, 64);
  ASSERT_TRUE(WriteFile(PathOf(QStringLiteral("over-fixed.vhd")), lChild));
  ExpectReadsAsTheLibrary(PathOf(QStringLiteral("over-fixed.vhd")), true);
  // The fixed disk on its own stays with the library.
  ExpectReadsAsTheLibrary(PathOf(QStringLiteral("fixed.vhd")), false);
  // qemu-img's own dynamic disk of the same bytes.
  const TProgramRun lDynamic =
      RunProgram(QStringLiteral("qemu-img"),
                 {QStringLiteral("convert"), QStringLiteral("-f"), QStringLiteral("raw"), QStringLiteral("-O"),
                  QStringLiteral("vpc"), QStringLiteral("-o"), QStringLiteral("force_size=on"),
                  PathOf(QStringLiteral("raw.img")), PathOf(QStringLiteral("dynamic.vhd"))});
  ASSERT_TRUE(lDynamic.Succeeded()) << lDynamic.Errors.constData();
  ExpectReadsAsTheLibrary(PathOf(QStringLiteral("dynamic.vhd")), true);
}

TEST_F(VhdBlockReader, ADiskTheChecksRefuseIsReadThroughTheLibrary)
{
  const QByteArray lMedia = Media(71, 4);
  QByteArray lBytes = MakeVhd(lMedia, cDynamic, Identifier(8), QList<bool>(5, true));
  // The last block's table entry points past the file's end.
  PutBe32(lBytes, cFooterSize + cHeaderSize + 4 * 4, 0x7FFFFFF0u);
  ASSERT_TRUE(WriteFile(PathOf(QStringLiteral("past-end.vhd")), lBytes));
  const std::shared_ptr<TVhdiImage> lImage = TVhdiImage::Open(PathOf(QStringLiteral("past-end.vhd")));
  EXPECT_FALSE(lImage->ReadsBlocksDirectly());
  // The blocks before it read as the library reads them; the last one fails alike.
  QByteArray lDirect(cBlockSize, '\0');
  QByteArray lLibrary(cBlockSize, '\0');
  EXPECT_EQ(lImage->ReadAt(lDirect.data(), cBlockSize, cBlockSize), ssize_t(cBlockSize));
  EXPECT_EQ(lImage->ReadThroughLibrary(lLibrary.data(), cBlockSize, cBlockSize), ssize_t(cBlockSize));
  EXPECT_TRUE(lDirect == lMedia.mid(cBlockSize, cBlockSize));
  EXPECT_TRUE(lLibrary == lDirect);
  EXPECT_EQ(lImage->ReadAt(lDirect.data(), 512, 4 * uint64_t(cBlockSize)),
            lImage->ReadThroughLibrary(lLibrary.data(), 512, 4 * uint64_t(cBlockSize)));
}

} // namespace
