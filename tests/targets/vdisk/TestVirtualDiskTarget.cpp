// The "vdisk:" target over the NTFS tests' own fixture images put into virtual disks: a
// fixed, a dynamic VHD, a VHDX and VMDKs (monolithic sparse, stream-optimised) written by
// qemu-img, a differencing VHD (and a chain of them) and an MBR-partitioned disk written by
// the test-only writer (VhdTestWriter.h). The scan of each volume must equal the MFT
// reader's scan of the raw image: names, kinds, sizes, allocations and counts. Then
// addresses, damaged disks (cut files, a block table pointing past the file, a disk of 2^60
// bytes, parents that loop, are too deep, are missing or are another disk, a link to an
// image), a volume that is not NTFS (refused with the reason when pkexec is missing or
// declined, through a stand-in runner), and mutation tests: mutated copies of the disks
// each scan or fail with an error naming the file, none crashes, none of the VHDs runs over
// 10 s. The number of copies is KORVALIN_VHD_MUTATIONS (200 unless set), for VHDs and for
// VMDKs each.
#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.FileAttributes.h"
#include "enumerators/ntfs/Qiv.Enumerators.Mft.h"
#include "platform/Platform.Errors.h"
#include "targets/vdisk/Qiv.Enumerators.VirtualDisk.h"
#include "targets/vdisk/Qiv.VhdiFile.h"
#include "targets/vdisk/Qiv.VmdkFile.h"
#include "tests/enumerators/NtfsImageSupport.h"
#include "tests/support/ByteMutations.h"
#include "tests/support/TestSupport.h"
#include "tests/targets/vdisk/VhdTestWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <thread>
#include <tuple>
#include <unistd.h>

namespace {

using namespace VhdTest;

// Relative path → folder, size, allocated.
using TListing = std::map<QString, std::tuple<bool, int64_t, int64_t>>;

THierarchicalEnumeratorOptions Options()
{
  return THierarchicalEnumeratorOptions::Create(THierarchicalEnumeratorFlags{heoDefault});
}

void Walk(const Ref<IHierarchicalEnumerator>& pLevel, const QString& pPrefix, TListing& pListing, int pDepth = 0)
{
  ASSERT_LT(pDepth, 64) << pPrefix.toStdString();
  while (pLevel->Next()) {
    const QString lPath = pPrefix + pLevel->GetObjectName();
    const bool lFolder = pLevel->IsFolder();
    pListing[lPath] = {lFolder, pLevel->GetSize(), pLevel->GetAllocated()};
    if (lFolder)
      if (const Ref<IHierarchicalEnumerator> lChild = pLevel->GetChildHierarchicalEnumerator())
        Walk(lChild, lPath + u'/', pListing, pDepth + 1);
  }
}

// The MFT reader's listing of a raw image, without the root's entry for itself (".", the
// root being its own parent in the table), which a volume's top level does not show.
TListing RawListing(const QString& pImage)
{
  TListing lListing;
  Walk(Make<THierarchicalMftEnumerator>(pImage, Options()), QString(), lListing);
  EXPECT_EQ(lListing.erase(QStringLiteral(".")), size_t(1));
  return lListing;
}

// The volumes of a "vdisk:" address by name, each with its listing.
std::map<QString, TListing> DiskListing(const QString& pImage)
{
  QString lAddress = TVirtualDiskEnumerator::ProtocolPrefix() + pImage;
  const Ref<IHierarchicalEnumerator> lTop = TVirtualDiskEnumerator::CreateForPath(lAddress, Options());
  EXPECT_TRUE(lTop) << pImage.toStdString();
  std::map<QString, TListing> lVolumes;
  if (!lTop)
    return lVolumes;
  while (lTop->Next()) {
    EXPECT_TRUE(lTop->IsFolder());
    EXPECT_EQ(lTop->GetSize(), 0);
    EXPECT_EQ(lTop->GetFullPath(), lAddress + u'/' + lTop->GetObjectName() + u'/');
    TListing& lListing = lVolumes[lTop->GetObjectName()];
    Walk(lTop->GetChildHierarchicalEnumerator(), QString(), lListing);
  }
  return lVolumes;
}

int Files(const TListing& pListing)
{
  int lCount = 0;
  for (const auto& [lPath, lEntry] : pListing)
    lCount += std::get<0>(lEntry) ? 0 : 1;
  return lCount;
}

class VirtualDiskTarget : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { TVirtualDiskEnumerator::Register(); }

  void SetUp() override { ASSERT_TRUE(fFolder.isValid()); }
  void TearDown() override { TVirtualDiskEnumerator::SetElevatedRunner(nullptr); }

  QString PathOf(const QString& pName) const { return fFolder.filePath(pName); }

  // The raw image of a fixture; empty (and the test skipped by the caller) without xz.
  QString Expand(const char* pFixture)
  {
    auto lImage = std::make_unique<NtfsTest::TExpandedImage>(QStringLiteral("ntfs/") + QString::fromLatin1(pFixture));
    if (lImage->NoXz())
      return QString();
    EXPECT_FALSE(lImage->Path().isEmpty()) << pFixture;
    const QString lPath = lImage->Path();
    fImages.push_back(std::move(lImage));
    return lPath;
  }

  static bool HasQemuImg() { return RunProgram(QStringLiteral("qemu-img"), {QStringLiteral("--version")}).Succeeded(); }

  // qemu-img convert -O pFormat (with pOptions) of a raw image.
  QString Convert(const QString& pRaw, const QString& pFormat, const QString& pOptions, const QString& pName)
  {
    const QString lOut = PathOf(pName);
    QStringList lArguments{QStringLiteral("convert"), QStringLiteral("-f"), QStringLiteral("raw"), QStringLiteral("-O"),
                           pFormat};
    if (!pOptions.isEmpty())
      lArguments << QStringLiteral("-o") << pOptions;
    lArguments << pRaw << lOut;
    const TProgramRun lRun = RunProgram(QStringLiteral("qemu-img"), lArguments);
    EXPECT_TRUE(lRun.Succeeded()) << lRun.Errors.constData();
    return lOut;
  }

  // A differencing disk over a parent whose even blocks were zeroed: the child holds those
  // blocks, so that only the pair reads as the raw image. pDepth children are stacked (the
  // lower ones hold nothing). Answers the top child.
  QString MakeDifferencing(const QByteArray& pRaw, const QString& pStem, int pDepth = 1)
  {
    QByteArray lHoled = pRaw;
    QList<bool> lChildBlocks;
    for (qsizetype b = 0; b * cBlockSize < pRaw.size(); ++b) {
      const bool lEven = b % 2 == 0;
      lChildBlocks.append(lEven);
      if (lEven)
        lHoled.replace(b * cBlockSize, std::min<qsizetype>(cBlockSize, pRaw.size() - b * cBlockSize),
                       QByteArray(std::min<qsizetype>(cBlockSize, pRaw.size() - b * cBlockSize), '\0'));
    }
    QString lParentName = pStem + QStringLiteral("-parent.vhd");
    EXPECT_TRUE(WriteFile(PathOf(lParentName), MakeVhd(lHoled, cDynamic, Identifier(1))));
    TIdentifier lParentId = Identifier(1);
    const QList<bool> lNothing(lChildBlocks.size(), false);
    for (int i = 1; i <= pDepth; ++i) {
      const QString lName = pStem + QStringLiteral("-child%1.vhd").arg(i);
      const bool lTop = i == pDepth;
      EXPECT_TRUE(WriteFile(PathOf(lName), MakeVhd(lTop ? pRaw : QByteArray(pRaw.size(), '\0'), cDifferencing,
                                                   Identifier(uint8_t(1 + i)), lTop ? lChildBlocks : lNothing,
                                                   lParentName, lParentId)));
      lParentName = lName;
      lParentId = Identifier(uint8_t(1 + i));
    }
    return PathOf(lParentName);
  }

  QTemporaryDir fFolder{QDir::tempPath() + QStringLiteral("/vdisk-XXXXXX")};
  std::vector<std::unique_ptr<NtfsTest::TExpandedImage>> fImages;
};

TEST_F(VirtualDiskTarget, AddressesAndDeviceTypes)
{
  for (const auto& [lName, lType] :
       {std::pair{"a.vhd", 7u}, {"A.VHDX", 7u}, {"x.iso", 2u}, {"disk.img", 0x22u}, {"vhd", 0x22u}})
    EXPECT_EQ(TVirtualDiskEnumerator::GetDeviceType(QString::fromLatin1(lName)), lType) << lName;
  // An image file, a folder named like one, a file with another extension.
  ASSERT_TRUE(WriteFile(PathOf(QStringLiteral("disk.vhd")), QByteArray(4096, 'x')));
  ASSERT_TRUE(QDir(fFolder.path()).mkdir(QStringLiteral("folder.vhdx")));
  ASSERT_TRUE(WriteFile(PathOf(QStringLiteral("disk.img")), QByteArray(4096, 'x')));
  QString lImage, lInside;
  ASSERT_TRUE(TVirtualDiskEnumerator::SplitAddress(
      QStringLiteral("vdisk:") + PathOf(QStringLiteral("disk.vhd/Volume 1/a/b/")), lImage, lInside));
  EXPECT_EQ(lImage, PathOf(QStringLiteral("disk.vhd")));
  EXPECT_EQ(lInside, QStringLiteral("Volume 1/a/b"));
  for (const QString& lPath :
       {QStringLiteral("vdisk:") + PathOf(QStringLiteral("folder.vhdx")), PathOf(QStringLiteral("folder.vhdx")),
        QStringLiteral("vdisk:") + PathOf(QStringLiteral("disk.img")), PathOf(QStringLiteral("disk.img")),
        QStringLiteral("file:") + PathOf(QStringLiteral("disk.vhd")), PathOf(QStringLiteral("missing.vhd"))}) {
    QString lCopy = lPath;
    EXPECT_FALSE(TVirtualDiskEnumerator::CreateForPath(lCopy, Options())) << lPath.toStdString();
  }
  // A plain path of an image file is taken as its address.
  QString lPlain = PathOf(QStringLiteral("disk.vhd"));
  const Ref<IHierarchicalEnumerator> lFromPlain = TVirtualDiskEnumerator::CreateForPath(lPlain, Options());
  ASSERT_TRUE(lFromPlain);
  EXPECT_EQ(Supports<TVirtualDiskEnumerator>(lFromPlain)->GetEnumeratedPath(), QStringLiteral("vdisk:") + lPlain);
  // An ISO image is taken by its address and by its plain path (its contents: TestIsoImage).
  ASSERT_TRUE(WriteFile(PathOf(QStringLiteral("disc.iso")), QByteArray(4096, 'x')));
  QString lIso = QStringLiteral("vdisk:") + PathOf(QStringLiteral("disc.iso"));
  EXPECT_TRUE(TVirtualDiskEnumerator::CreateForPath(lIso, Options()));
  QString lPlainIso = PathOf(QStringLiteral("disc.iso"));
  EXPECT_TRUE(TVirtualDiskEnumerator::CreateForPath(lPlainIso, Options()));
  // A relative address is taken against the working folder.
  const QString lWorking = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(fFolder.path()));
  const bool lSplit = TVirtualDiskEnumerator::SplitAddress(QStringLiteral("vdisk:disk.vhd/Volume 1"), lImage, lInside);
  QDir::setCurrent(lWorking);
  ASSERT_TRUE(lSplit);
  EXPECT_EQ(lImage, PathOf(QStringLiteral("disk.vhd")));
  EXPECT_EQ(lInside, QStringLiteral("Volume 1"));
  // A file that is no disk image: taken by the target, refused by its first Next, naming it.
  QString lAddress = QStringLiteral("vdisk:") + PathOf(QStringLiteral("disk.vhd"));
  const Ref<IHierarchicalEnumerator> lTop = TVirtualDiskEnumerator::CreateForPath(lAddress, Options());
  ASSERT_TRUE(lTop);
  try {
    lTop->Next();
    ADD_FAILURE() << "no error";
  } catch (const EOSError& lError) {
    EXPECT_EQ(lError.ErrorCode, uint32_t(ERROR_INVALID_DATA));
    EXPECT_TRUE(lError.Message().contains(PathOf(QStringLiteral("disk.vhd")))) << lError.Message().toStdString();
  }
}

// Each kind of disk holding each fixture scans as the raw image does.
TEST_F(VirtualDiskTarget, EachKindOfDiskScansAsTheRawImage)
{
  if (!HasQemuImg())
    GTEST_SKIP() << "qemu-img (Debian's qemu-utils) is not installed";
  for (const char* lFixture : {"ntfs-512.img.xz", "ntfs-4k.img.xz"}) {
    SCOPED_TRACE(lFixture);
    const QString lRawPath = Expand(lFixture);
    if (lRawPath.isEmpty())
      GTEST_SKIP() << "xz is not installed";
    const QByteArray lRaw = ReadFile(lRawPath);
    ASSERT_EQ(lRaw.size() % 512, 0);
    const TListing lExpected = RawListing(lRawPath);
    ASSERT_GT(Files(lExpected), 10);
    ASSERT_GT(lExpected.size() - size_t(Files(lExpected)), size_t(2));
    const QString lStem = QString::fromLatin1(lFixture).section(u'.', 0, 0);
    // The raw image behind an MBR: one partition at 1 MiB.
    QByteArray lPartitioned(1024 * 1024, '\0');
    lPartitioned[446 + 4] = char(0x07);
    qToLittleEndian(uint32_t(2048), lPartitioned.data() + 446 + 8);
    qToLittleEndian(uint32_t(lRaw.size() / 512), lPartitioned.data() + 446 + 12);
    lPartitioned[510] = char(0x55);
    lPartitioned[511] = char(0xAA);
    lPartitioned += lRaw;
    const QString lMbr = PathOf(lStem + QStringLiteral("-mbr.vhd"));
    ASSERT_TRUE(WriteFile(lMbr, MakeVhd(lPartitioned, cDynamic, Identifier(9))));
    const std::pair<QString, QString> lDisks[] = {
        {QStringLiteral("fixed VHD"),
         Convert(lRawPath, QStringLiteral("vpc"), QStringLiteral("subformat=fixed,force_size=on"),
                 lStem + QStringLiteral("-fixed.vhd"))},
        {QStringLiteral("dynamic VHD"), Convert(lRawPath, QStringLiteral("vpc"), QStringLiteral("force_size=on"),
                                                lStem + QStringLiteral("-dynamic.vhd"))},
        {QStringLiteral("VHDX"), Convert(lRawPath, QStringLiteral("vhdx"), QString(), lStem + QStringLiteral(".vhdx"))},
        {QStringLiteral("differencing VHD"), MakeDifferencing(lRaw, lStem)},
        {QStringLiteral("chain of differencing VHDs"), MakeDifferencing(lRaw, lStem + QStringLiteral("-chain"), 3)},
        {QStringLiteral("MBR-partitioned VHD"), lMbr},
    };
    for (const auto& [lKind, lDisk] : lDisks) {
      SCOPED_TRACE(lKind.toStdString());
      const std::map<QString, TListing> lVolumes = DiskListing(lDisk);
      ASSERT_EQ(lVolumes.size(), size_t(1));
      EXPECT_EQ(lVolumes.begin()->first, QStringLiteral("Volume 1"));
      const TListing& lFound = lVolumes.begin()->second;
      EXPECT_EQ(lFound.size(), lExpected.size());
      EXPECT_EQ(Files(lFound), Files(lExpected));
      EXPECT_TRUE(lFound == lExpected);
      for (const auto& [lPath, lEntry] : lExpected) {
        const auto lOther = lFound.find(lPath);
        if (lOther == lFound.end())
          ADD_FAILURE() << "missing " << lPath.toStdString();
        else if (lOther->second != lEntry)
          ADD_FAILURE() << "differs " << lPath.toStdString();
      }
    }
    // The parent of the differencing disk alone is not the volume: the child's blocks count.
    const QString lParent = PathOf(lStem + QStringLiteral("-parent.vhd"));
    QString lAddress = QStringLiteral("vdisk:") + lParent;
    const Ref<IHierarchicalEnumerator> lTop = TVirtualDiskEnumerator::CreateForPath(lAddress, Options());
    ASSERT_TRUE(lTop);
    ASSERT_TRUE(lTop->Next());
    EXPECT_THROW(lTop->GetChildHierarchicalEnumerator(), EOSError);
  }
}

// A folder inside a volume, asked for by its address (as a scan reads a folder's files
// again), is listed from the index of the scan's top level, as the scan listed it.
TEST_F(VirtualDiskTarget, AFolderAddressInsideAVolumeListsItsLevel)
{
  const QString lRawPath = Expand("ntfs-512.img.xz");
  if (lRawPath.isEmpty())
    GTEST_SKIP() << "xz is not installed";
  const QString lDisk = PathOf(QStringLiteral("disk.vhd"));
  ASSERT_TRUE(WriteFile(lDisk, MakeVhd(ReadFile(lRawPath), cDynamic, Identifier(3))));
  QString lAddress = QStringLiteral("vdisk:") + lDisk;
  const Ref<IHierarchicalEnumerator> lTop = TVirtualDiskEnumerator::CreateForPath(lAddress, Options());
  ASSERT_TRUE(lTop && lTop->Next());
  TListing lWhole;
  Walk(lTop->GetChildHierarchicalEnumerator(), QString(), lWhole);
  int lFolders = 0;
  for (const auto& [lPath, lEntry] : lWhole) {
    ASSERT_NE(lPath, QStringLiteral("."));
    if (!std::get<0>(lEntry) || lPath.startsWith(u'$'))
      continue;
    ++lFolders;
    QString lFolder = lAddress + QStringLiteral("/Volume 1/") + lPath;
    const Ref<IHierarchicalEnumerator> lLevel = TVirtualDiskEnumerator::CreateForPath(
        lFolder, THierarchicalEnumeratorOptions::Create(THierarchicalEnumeratorFlags{heoDefault}, lTop));
    ASSERT_TRUE(lLevel) << lPath.toStdString();
    TListing lBelow;
    Walk(lLevel, lPath + u'/', lBelow);
    TListing lExpected;
    for (const auto& [lOther, lValue] : lWhole)
      if (lOther.startsWith(lPath + u'/'))
        lExpected[lOther] = lValue;
    EXPECT_TRUE(lBelow == lExpected) << lPath.toStdString();
    for (const auto& [lOther, lValue] : lExpected)
      if (lBelow.count(lOther) == 0 || lBelow.at(lOther) != lValue)
        ADD_FAILURE() << "differs or missing: " << lOther.toStdString() << " " << lBelow.count(lOther);
    for (const auto& [lOther, lValue] : lBelow)
      if (lExpected.count(lOther) == 0)
        ADD_FAILURE() << "extra: " << lOther.toStdString();
  }
  EXPECT_GT(lFolders, 0);
  QString lMissing = lAddress + QStringLiteral("/Volume 1/no such folder");
  EXPECT_THROW(TVirtualDiskEnumerator::CreateForPath(lMissing, Options()), EOSError);
  QString lNoVolume = lAddress + QStringLiteral("/Volume 9");
  EXPECT_THROW(TVirtualDiskEnumerator::CreateForPath(lNoVolume, Options()), EOSError);
}

// A GPT disk with two partitions: two folders of size 0, the NTFS one scanned as the raw
// image, the other refused with the reason (a dynamic disk cannot be loop-mounted), and no
// volume of another disk.
TEST_F(VirtualDiskTarget, ADiskWithTwoPartitionsListsTwoVolumes)
{
  const QString lRawPath = Expand("ntfs-512.img.xz");
  if (lRawPath.isEmpty())
    GTEST_SKIP() << "xz is not installed";
  const QByteArray lRaw = ReadFile(lRawPath);
  const TListing lExpected = RawListing(lRawPath);
  constexpr qsizetype cFirst = 2048 * 512;
  const qsizetype lSecond = cFirst + lRaw.size();
  const qsizetype lSecondLength = 4 * 1024 * 1024;
  QByteArray lDisk(lSecond + lSecondLength + cFirst, '\0');
  // Protective MBR, GPT header at LBA 1, its entries at LBA 2.
  lDisk[446 + 4] = char(0xEE);
  lDisk[510] = char(0x55);
  lDisk[511] = char(0xAA);
  lDisk.replace(512, 8, "EFI PART");
  qToLittleEndian(uint64_t(2), lDisk.data() + 512 + 72);
  qToLittleEndian(uint32_t(128), lDisk.data() + 512 + 80);
  qToLittleEndian(uint32_t(128), lDisk.data() + 512 + 84);
  const std::pair<qsizetype, qsizetype> lParts[] = {{cFirst, lRaw.size()}, {lSecond, lSecondLength}};
  for (int i = 0; i < 2; ++i) {
    char* lEntry = lDisk.data() + 1024 + 128 * i;
    lEntry[0] = char(0xA2 + i); // any type but none
    qToLittleEndian(uint64_t(lParts[i].first / 512), lEntry + 32);
    qToLittleEndian(uint64_t((lParts[i].first + lParts[i].second) / 512 - 1), lEntry + 40);
  }
  lDisk.replace(cFirst, lRaw.size(), lRaw);
  lDisk[lSecond + 1024 + 0x38] = char(0x53);
  lDisk[lSecond + 1024 + 0x39] = char(0xEF);
  const QString lPath = PathOf(QStringLiteral("gpt.vhd"));
  ASSERT_TRUE(WriteFile(lPath, MakeVhd(lDisk, cDynamic, Identifier(7))));
  QString lAddress = QStringLiteral("vdisk:") + lPath;
  const Ref<IHierarchicalEnumerator> lTop = TVirtualDiskEnumerator::CreateForPath(lAddress, Options());
  ASSERT_TRUE(lTop);
  QStringList lNames;
  while (lTop->Next()) {
    lNames.append(lTop->GetObjectName());
    EXPECT_TRUE(lTop->IsFolder());
    EXPECT_EQ(lTop->GetAttributes(), TAttributes(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(lTop->GetSize(), 0);
    EXPECT_EQ(lTop->GetAllocated(), 0);
    if (lNames.size() == 1) {
      TListing lFound;
      Walk(lTop->GetChildHierarchicalEnumerator(), QString(), lFound);
      EXPECT_TRUE(lFound == lExpected);
    } else {
      try {
        lTop->GetChildHierarchicalEnumerator();
        ADD_FAILURE() << "no error";
      } catch (const EOSError& lError) {
        EXPECT_TRUE(lError.Message().contains(QStringLiteral("Volume 2 holds ext2, not NTFS")))
            << lError.Message().toStdString();
      }
    }
  }
  EXPECT_EQ(lNames, (QStringList{QStringLiteral("Volume 1"), QStringLiteral("Volume 2")}));
}

// What a whole scan of a disk came to: empty when it listed, else the error (marked when
// it does not name pNamed).
QString ScanOutcome(const QString& pDisk, const QString& pNamed)
{
  try {
    DiskListing(pDisk);
    return QString();
  } catch (const EOSError& lError) {
    return lError.Message().contains(pNamed) ? QStringLiteral("refused: ") + lError.Message()
                                             : QStringLiteral("unnamed: ") + lError.Message();
  } catch (const std::exception& lError) {
    return QStringLiteral("other: ") + QString::fromUtf8(lError.what());
  }
}

// The copies each mutation test makes: KORVALIN_VHD_MUTATIONS, 200 unless set.
int MutationCount()
{
  return qEnvironmentVariableIsSet("KORVALIN_VHD_MUTATIONS") ? qEnvironmentVariableIntValue("KORVALIN_VHD_MUTATIONS")
                                                             : 200;
}

// A mutated copy's scan, on a thread of its own: counted in pScanned when it listed, in
// pRefused when it failed naming pNamed; any other end fails the test. False when the scan
// did not end within 10 s (the thread is left running; the test program ends).
bool CountMutatedScan(const QString& pDisk, const QString& pNamed, int& pScanned, int& pRefused)
{
  auto lDone = std::make_shared<std::promise<QString>>();
  std::future<QString> lResult = lDone->get_future();
  std::thread([lDone, pDisk, pNamed] { lDone->set_value(ScanOutcome(pDisk, pNamed)); }).detach();
  if (lResult.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "scanning " << pDisk.toStdString() << " did not end within 10 s";
    return false;
  }
  const QString lOutcome = lResult.get();
  if (lOutcome.isEmpty())
    ++pScanned;
  else if (lOutcome.startsWith(QStringLiteral("refused: ")))
    ++pRefused;
  else
    ADD_FAILURE() << pDisk.toStdString() << ": " << lOutcome.toStdString();
  return true;
}

TEST_F(VirtualDiskTarget, DamagedDisksAndBrokenChainsAreRefused)
{
  const QString lRawPath = Expand("ntfs-512.img.xz");
  if (lRawPath.isEmpty())
    GTEST_SKIP() << "xz is not installed";
  const QByteArray lRaw = ReadFile(lRawPath);
  const QByteArray lGood = MakeVhd(lRaw, cDynamic, Identifier(4));
  ASSERT_TRUE(WriteFile(PathOf(QStringLiteral("good.vhd")), lGood));
  ASSERT_TRUE(ScanOutcome(PathOf(QStringLiteral("good.vhd")), QString()).isEmpty());
  struct TCase
  {
    QString Name;
    QByteArray Bytes;
    QString Why; // a part of the message; empty: any message naming the file
  };
  std::vector<TCase> lCases;
  for (const qsizetype lCut :
       {qsizetype(100), qsizetype(511), qsizetype(1536), qsizetype(4096), lGood.size() / 2, lGood.size() - 1})
    lCases.push_back({QStringLiteral("cut-%1.vhd").arg(lCut), lGood.left(lCut), QString()});
  {
    // Every block of the table points past the end of the file.
    QByteArray lBytes = lGood;
    for (qsizetype b = 0; b < 4; ++b)
      PutBe32(lBytes, cFooterSize + cHeaderSize + b * 4, 0x7FFFFFF0u);
    lCases.push_back({QStringLiteral("table-past-end.vhd"), lBytes, QString()});
  }
  {
    // A disk of 2^60 bytes in both copies of the footer.
    QByteArray lBytes = lGood;
    for (const qsizetype lAt : {qsizetype(0), lBytes.size() - cFooterSize}) {
      PutBe64(lBytes, lAt + 40, uint64_t(1) << 60);
      PutBe64(lBytes, lAt + 48, uint64_t(1) << 60);
      SetChecksum(lBytes, lAt, cFooterSize, lAt + 64);
    }
    lCases.push_back({QStringLiteral("huge.vhd"), lBytes, QString()});
  }
  for (const TCase& lCase : lCases)
    ASSERT_TRUE(WriteFile(PathOf(lCase.Name), lCase.Bytes));
  // Two differencing disks naming each other.
  const QByteArray lEmpty(lRaw.size(), '\0');
  const QList<bool> lNone(4, false);
  ASSERT_TRUE(WriteFile(PathOf(QStringLiteral("loop-a.vhd")), MakeVhd(lEmpty, cDifferencing, Identifier(20), lNone,
                                                                      QStringLiteral("loop-b.vhd"), Identifier(21))));
  ASSERT_TRUE(WriteFile(PathOf(QStringLiteral("loop-b.vhd")), MakeVhd(lEmpty, cDifferencing, Identifier(21), lNone,
                                                                      QStringLiteral("loop-a.vhd"), Identifier(20))));
  lCases.push_back({QStringLiteral("loop-a.vhd"), {}, QStringLiteral("leads back into itself")});
  // A disk that names itself.
  ASSERT_TRUE(WriteFile(PathOf(QStringLiteral("self.vhd")), MakeVhd(lEmpty, cDifferencing, Identifier(22), lNone,
                                                                    QStringLiteral("self.vhd"), Identifier(22))));
  lCases.push_back({QStringLiteral("self.vhd"), {}, QStringLiteral("leads back into itself")});
  // A parent named by an absolute Windows path is looked for in the child's folder; here it
  // is another disk than the one the child was made from.
  ASSERT_TRUE(WriteFile(
      PathOf(QStringLiteral("stranger.vhd")),
      MakeVhd(lEmpty, cDifferencing, Identifier(23), lNone, QStringLiteral("C:\\disks\\good.vhd"), Identifier(99))));
  lCases.push_back({QStringLiteral("stranger.vhd"), {}, QStringLiteral("is not the disk it was made from")});
  ASSERT_TRUE(WriteFile(PathOf(QStringLiteral("orphan.vhd")), MakeVhd(lEmpty, cDifferencing, Identifier(24), lNone,
                                                                      QStringLiteral("gone.vhd"), Identifier(25))));
  lCases.push_back({QStringLiteral("orphan.vhd"), {}, QStringLiteral("gone.vhd")});
  // One disk more than the chain may hold.
  const QString lDeep = MakeDifferencing(lRaw, QStringLiteral("deep"), TVhdiImage::cMaxParentDepth + 1);
  lCases.push_back({QFileInfo(lDeep).fileName(), {}, QStringLiteral("more than 16 parent disks")});
  // A link to a good disk is not followed.
  ASSERT_EQ(::symlink(EncodeFileName(PathOf(QStringLiteral("good.vhd"))).constData(),
                      EncodeFileName(PathOf(QStringLiteral("link.vhd"))).constData()),
            0);
  lCases.push_back({QStringLiteral("link.vhd"), {}, QString()});
  for (const TCase& lCase : lCases) {
    const QString lPath = PathOf(lCase.Name);
    const QString lOutcome = ScanOutcome(lPath, lCase.Name.section(u'-', 0, 0));
    EXPECT_TRUE(lOutcome.startsWith(QStringLiteral("refused: ")))
        << lCase.Name.toStdString() << ": " << lOutcome.toStdString();
    EXPECT_TRUE(lOutcome.contains(lCase.Why)) << lCase.Name.toStdString() << ": " << lOutcome.toStdString();
  }
  // The chain just within the limit is read.
  const QString lDeepest = MakeDifferencing(lRaw, QStringLiteral("deepest"), TVhdiImage::cMaxParentDepth);
  EXPECT_EQ(ScanOutcome(lDeepest, QString()), QString());
}

// A volume that is not NTFS can only be scanned mounted: without pkexec, or when the user
// declines, it is refused with the reason; a disk that cannot be loop-mounted is refused
// without asking.
TEST_F(VirtualDiskTarget, AVolumeThatIsNotNtfsIsRefusedWithTheReason)
{
  if (!HasQemuImg())
    GTEST_SKIP() << "qemu-img (Debian's qemu-utils) is not installed";
  // An ext4 superblock's magic and extents feature at 1 KiB of a 4 MiB volume.
  QByteArray lRaw(4 * 1024 * 1024, '\0');
  lRaw[1024 + 0x38] = char(0x53);
  lRaw[1024 + 0x39] = char(0xEF);
  qToLittleEndian(uint32_t(0x40), lRaw.data() + 1024 + 0x60);
  ASSERT_TRUE(WriteFile(PathOf(QStringLiteral("ext.img")), lRaw));
  const QString lFixed = Convert(PathOf(QStringLiteral("ext.img")), QStringLiteral("vpc"),
                                 QStringLiteral("subformat=fixed,force_size=on"), QStringLiteral("ext-fixed.vhd"));
  const QString lDynamic = Convert(PathOf(QStringLiteral("ext.img")), QStringLiteral("vpc"),
                                   QStringLiteral("force_size=on"), QStringLiteral("ext-dynamic.vhd"));
  QStringList lAsked;
  int lAnswer = -1;
  TVirtualDiskEnumerator::SetElevatedRunner([&](const QStringList& pArguments) {
    lAsked = pArguments;
    return lAnswer;
  });
  auto lChildError = [&](const QString& pDisk) {
    QString lAddress = QStringLiteral("vdisk:") + pDisk;
    const Ref<IHierarchicalEnumerator> lTop = TVirtualDiskEnumerator::CreateForPath(lAddress, Options());
    EXPECT_TRUE(lTop && lTop->Next());
    if (!lTop)
      return QString();
    EXPECT_EQ(lTop->GetObjectName(), QStringLiteral("Volume 1"));
    try {
      lTop->GetChildHierarchicalEnumerator();
      ADD_FAILURE() << "no error";
    } catch (const EOSError& lError) {
      EXPECT_EQ(lError.ErrorCode, uint32_t(ERROR_NOT_SUPPORTED));
      EXPECT_TRUE(lError.Message().contains(pDisk)) << lError.Message().toStdString();
      EXPECT_TRUE(lError.Message().contains(QStringLiteral("ext4, not NTFS"))) << lError.Message().toStdString();
      return lError.Message();
    }
    return QString();
  };
  for (const auto& [lCode, lReason] : {std::pair{-1, "pkexec, which is not installed"},
                                       {126, "through pkexec was declined"},
                                       {32, "failed (exit status 32)"}}) {
    lAnswer = lCode;
    lAsked.clear();
    EXPECT_TRUE(lChildError(lFixed).contains(QString::fromLatin1(lReason))) << lReason;
    // The fixed disk's volume lies in the file as it is: mounted read-only at its offset.
    ASSERT_FALSE(lAsked.isEmpty());
    EXPECT_EQ(lAsked.front(), QStringLiteral("/usr/bin/mount"));
    EXPECT_TRUE(lAsked.contains(QStringLiteral("ro,loop,offset=0,sizelimit=%1").arg(lRaw.size())));
    EXPECT_EQ(lAsked.mid(lAsked.indexOf(QStringLiteral("--")) + 1).front(), lFixed);
  }
  lAsked.clear();
  EXPECT_TRUE(lChildError(lDynamic).contains(QStringLiteral("only a fixed VHD can be loop-mounted")));
  EXPECT_TRUE(lAsked.isEmpty());
}

// Mutated copies of a dynamic VHD, a VHDX and a differencing VHD: each scans or fails with
// an error naming a file; none crashes and none runs over 10 s (each scan runs on a thread
// of its own).
TEST_F(VirtualDiskTarget, MutatedDisksScanOrFailCleanly)
{
  if (!HasQemuImg())
    GTEST_SKIP() << "qemu-img (Debian's qemu-utils) is not installed";
  const QString lRawPath = Expand("ntfs-512.img.xz");
  if (lRawPath.isEmpty())
    GTEST_SKIP() << "xz is not installed";
  const int lCount = MutationCount();
  const QByteArray lRaw = ReadFile(lRawPath);
  const QString lDifferencing = MakeDifferencing(lRaw, QStringLiteral("mutated"));
  const QString lSeeds[] = {
      Convert(lRawPath, QStringLiteral("vpc"), QStringLiteral("force_size=on"), QStringLiteral("seed.vhd")),
      Convert(lRawPath, QStringLiteral("vhdx"), QString(), QStringLiteral("seed.vhdx")), lDifferencing};
  std::mt19937 lRandom(1989u); // the same copies every run
  int lScanned = 0;
  int lRefused = 0;
  for (int i = 0; i < lCount; ++i) {
    const QString& lSeed = lSeeds[i % 3];
    const QByteArray lBytes = ReadFile(lSeed);
    ASSERT_FALSE(lBytes.isEmpty());
    // Half the changes hit the headers and tables at either end, where the format lives.
    const QByteArray lCopy = MutatedCopy(lBytes, lRandom, 1 << 20);
    // The differencing child keeps its name: its parent stays the seed's parent.
    const QString lName =
        i % 3 == 2 ? lSeed : PathOf(QStringLiteral("mutated-%1.%2").arg(i).arg(QFileInfo(lSeed).suffix()));
    ASSERT_TRUE(WriteFile(lName, lCopy));
    if (!CountMutatedScan(lName, QStringLiteral(".vhd"), lScanned, lRefused))
      return;
    if (i % 3 == 2)
      ASSERT_TRUE(WriteFile(lName, lBytes));
    else
      QFile::remove(lName);
  }
  EXPECT_EQ(lScanned + lRefused, lCount);
}

// VMDK images held in one file (qemu-img's monolithic sparse and stream-optimised disks,
// also under another name than their descriptor gives) read as the raw image and scan as
// it; VMDKs whose data lies in other files, damaged ones and links are refused naming the
// file.
TEST_F(VirtualDiskTarget, VmdkDisksInOneFileScanAsTheRawImageAndOthersAreRefused)
{
  if (!HasQemuImg())
    GTEST_SKIP() << "qemu-img (Debian's qemu-utils) is not installed";
  const QString lRawPath = Expand("ntfs-512.img.xz");
  if (lRawPath.isEmpty())
    GTEST_SKIP() << "xz is not installed";
  const QByteArray lRaw = ReadFile(lRawPath);
  const TListing lExpected = RawListing(lRawPath);
  ASSERT_GT(Files(lExpected), 10);
  const QString lSparse = Convert(lRawPath, QStringLiteral("vmdk"), QString(), QStringLiteral("sparse.vmdk"));
  const QString lStream = Convert(lRawPath, QStringLiteral("vmdk"), QStringLiteral("subformat=streamOptimized"),
                                  QStringLiteral("stream.vmdk"));
  const QString lMoved = PathOf(QStringLiteral("moved.vmdk"));
  ASSERT_TRUE(WriteFile(lMoved, ReadFile(lSparse)));
  const std::pair<QString, QString> lDisks[] = {{lSparse, QStringLiteral("VMDK, monolithic sparse")},
                                                {lStream, QStringLiteral("VMDK, stream-optimised")},
                                                {lMoved, QStringLiteral("VMDK, monolithic sparse")}};
  for (const auto& [lDisk, lFormat] : lDisks) {
    SCOPED_TRACE(lDisk.toStdString());
    const std::shared_ptr<TVmdkImage> lImage = TVmdkImage::Open(lDisk);
    EXPECT_EQ(lImage->GetFormatText(), lFormat);
    ASSERT_EQ(lImage->GetMediaSize(), uint64_t(lRaw.size()));
    QByteArray lRead(lRaw.size(), '\0');
    for (qsizetype lAt = 0; lAt < lRead.size(); lAt += 300007)
      ASSERT_EQ(lImage->ReadAt(lRead.data() + lAt, 300007, uint64_t(lAt)),
                ssize_t(std::min<qsizetype>(300007, lRead.size() - lAt)));
    EXPECT_TRUE(lRead == lRaw);
    const std::map<QString, TListing> lVolumes = DiskListing(lDisk);
    ASSERT_EQ(lVolumes.size(), size_t(1));
    EXPECT_TRUE(lVolumes.begin()->second == lExpected);
  }
  const QString lFlat = Convert(lRawPath, QStringLiteral("vmdk"), QStringLiteral("subformat=monolithicFlat"),
                                QStringLiteral("flat.vmdk"));
  const QString lSplit = Convert(lRawPath, QStringLiteral("vmdk"), QStringLiteral("subformat=twoGbMaxExtentSparse"),
                                 QStringLiteral("split.vmdk"));
  const QByteArray lGood = ReadFile(lSparse);
  ASSERT_TRUE(WriteFile(PathOf(QStringLiteral("cut.vmdk")), lGood.left(100)));
  ASSERT_TRUE(WriteFile(PathOf(QStringLiteral("headless.vmdk")), lGood.left(4096)));
  ASSERT_TRUE(WriteFile(PathOf(QStringLiteral("text.vmdk")), QByteArray("# Disk DescriptorFile\nnothing here\n")));
  ASSERT_EQ(
      ::symlink(EncodeFileName(lSparse).constData(), EncodeFileName(PathOf(QStringLiteral("link.vmdk"))).constData()),
      0);
  const std::pair<QString, QString> lRefused[] = {
      {lFlat, QStringLiteral("data lies in other files")}, {lSplit, QStringLiteral("data lies in other files")},
      {PathOf(QStringLiteral("cut.vmdk")), QString()},     {PathOf(QStringLiteral("headless.vmdk")), QString()},
      {PathOf(QStringLiteral("text.vmdk")), QString()},    {PathOf(QStringLiteral("link.vmdk")), QString()},
  };
  for (const auto& [lDisk, lWhy] : lRefused) {
    const QString lOutcome = ScanOutcome(lDisk, QFileInfo(lDisk).fileName());
    EXPECT_TRUE(lOutcome.startsWith(QStringLiteral("refused: ")))
        << lDisk.toStdString() << ": " << lOutcome.toStdString();
    EXPECT_TRUE(lOutcome.contains(lWhy)) << lOutcome.toStdString();
  }
  // A ".vmdk" name is a disk image's, in any letter case.
  EXPECT_EQ(TVirtualDiskEnumerator::GetDeviceType(QStringLiteral("/a/Disk.VMDK")), 7u);
}

// Mutated copies of VMDK disks (monolithic sparse and stream-optimised) each scan or are
// refused naming the file; none crashes or runs over 10 s. KORVALIN_VHD_MUTATIONS copies (200 unless set).
TEST_F(VirtualDiskTarget, MutatedVmdkDisksScanOrFailCleanly)
{
  if (!HasQemuImg())
    GTEST_SKIP() << "qemu-img (Debian's qemu-utils) is not installed";
  const QString lRawPath = Expand("ntfs-512.img.xz");
  if (lRawPath.isEmpty())
    GTEST_SKIP() << "xz is not installed";
  const int lCount = MutationCount();
  const QByteArray lSeeds[] = {
      ReadFile(Convert(lRawPath, QStringLiteral("vmdk"), QString(), QStringLiteral("seed.vmdk"))),
      ReadFile(Convert(lRawPath, QStringLiteral("vmdk"), QStringLiteral("subformat=streamOptimized"),
                       QStringLiteral("seed-stream.vmdk")))};
  std::mt19937 lRandom(2007u); // the same copies every run
  int lScanned = 0;
  int lRefused = 0;
  for (int i = 0; i < lCount; ++i) {
    const QByteArray& lSeed = lSeeds[i % 2];
    ASSERT_FALSE(lSeed.isEmpty());
    // The descriptor and the grain directories lie in the first 64 KiB, the footer of a
    // stream-optimised disk at its end.
    const QByteArray lCopy = MutatedCopy(lSeed, lRandom, 64 * 1024);
    const QString lName = PathOf(QStringLiteral("mutated-%1.vmdk").arg(i));
    ASSERT_TRUE(WriteFile(lName, lCopy));
    if (!CountMutatedScan(lName, QStringLiteral("mutated-"), lScanned, lRefused))
      return;
    QFile::remove(lName);
  }
  EXPECT_EQ(lScanned + lRefused, lCount);
}

} // namespace
