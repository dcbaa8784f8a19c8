// The master-file-table path on the fixture images: the table reader (its reads run on
// threads of their own), the index and its root, and the MFT enumerators. A scan reads an
// image that is not mounted through the test hook that names the image for a folder; where
// /dev/fuse works and the tests run as root, one test mounts an image with ntfs-3g and
// scans the mount point through the factory.
#include "core/base/Qiv.FileAttributes.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "enumerators/ntfs/Qiv.Enumerators.Mft.h"
#include "enumerators/ntfs/Qiv.IO.Ntfs.MftIndex.h"
#include "enumerators/ntfs/Qiv.IO.Ntfs.MftReader.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"
#include "tests/enumerators/MftReaderTestSeam.h"
#include "tests/enumerators/NtfsImageSupport.h"
#include "tests/enumerators/NtfsRecordBuilder.h"

#include <QHash>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace NtfsTest;

THierarchicalEnumeratorOptions BackupOptions(std::initializer_list<THierarchicalEnumeratorFlag> pMore = {})
{
  THierarchicalEnumeratorFlags lFlags;
  lFlags.Include(heoUseBackupPrivilege);
  for (THierarchicalEnumeratorFlag lFlag : pMore)
    lFlags.Include(lFlag);
  return THierarchicalEnumeratorOptions::Create(lFlags);
}

// A folder that stands for an image through the test hook, for the life of the object.
class TImageFolder
{
public:
  explicit TImageFolder(const QString& pImage)
      : fPath(fFolder.path() + u'/')
  {
    TMftReaderTestSeam::SetImageFolder(fPath, pImage);
  }
  ~TImageFolder()
  {
    TMftReaderTestSeam::SetImageFolder(fPath, QString());
    TMftVolumeInformationCache::RemoveMftVolumeInformation(fPath);
  }
  const QString& Path() const { return fPath; }

private:
  QTemporaryDir fFolder{QDir::tempPath() + QStringLiteral("/mft-root-XXXXXX")};
  QString fPath;
};

// What a scan saw of one record.
struct TScanned
{
  std::set<TName> Names;
  bool Folder = false;
  int64_t Size = 0;
  int64_t Allocated = 0;
  int32_t Links = 0;
  int64_t Streams = 0;
  TQivFileTime Created, Modified, Accessed;
  TAttributes Attributes = 0;
  QString Path;
};

// Walks an MFT enumerator tree; every item by its record number.
// With pErrors, the error a level ends with is kept there (by the level's path) and the
// walk goes on; without, it fails the walk.
void Walk(const Ref<IHierarchicalEnumerator>& pEnumerator, std::map<int64_t, TScanned>& pSeen, int pDepth = 0,
          QStringList* pErrors = nullptr)
{
  ASSERT_LT(pDepth, 100);
  auto* lMft = dynamic_cast<THierarchicalMftEnumerator*>(pEnumerator.get());
  ASSERT_NE(lMft, nullptr);
  const auto lNext = [&] {
    try {
      return pEnumerator->Next();
    } catch (const EOSError& E) {
      if (!pErrors)
        throw;
      *pErrors << QString::number(E.ErrorCode) + u' ' + E.Message();
      return false;
    }
  };
  while (lNext()) {
    const int64_t lRecord = lMft->GetCurrentMftRecordNumber();
    TScanned& lItem = pSeen[lRecord];
    lItem.Names.insert({lMft->GetParentMftRecordNumber(), pEnumerator->GetObjectName()});
    lItem.Folder = pEnumerator->IsFolder();
    lItem.Size = pEnumerator->GetSize();
    lItem.Allocated = pEnumerator->GetAllocated();
    lItem.Links = lMft->GetNumberOfHardlinks();
    lItem.Streams = lMft->GetADSSize();
    lItem.Created = lMft->GetCreationDate();
    lItem.Modified = pEnumerator->GetLastChangeDate();
    lItem.Accessed = pEnumerator->GetLastAccessDate();
    lItem.Attributes = pEnumerator->GetAttributes();
    lItem.Path = pEnumerator->GetFullPath();
    if (const Ref<IHierarchicalEnumerator> lChild = pEnumerator->GetChildHierarchicalEnumerator())
      Walk(lChild, pSeen, pDepth + 1, pErrors);
  }
}

// The image's table read record by record through the volume reader (the reference).
std::map<int64_t, TMultiMftItemData> ReadEveryRecord(const QString& pImage)
{
  TNtfsVolume lVolume(pImage);
  std::map<int64_t, TMultiMftItemData> lResult;
  TMultiMftItemData lItem;
  for (int64_t lRecord = 0; lRecord <= lVolume.GetLastMftRecordNumberInUse(); ++lRecord)
    if (lVolume.ReadItem(lRecord, true, lItem) == TFileRecordState::InUse && lItem.NumberOfHardlinks > 0)
      lResult[lRecord] = lItem;
  return lResult;
}

#define NTFS_IMAGE_OR_SKIP(pVar, pFixture)                                                                             \
  const TExpandedImage pVar(pFixture);                                                                                 \
  if (pVar.NoXz())                                                                                                     \
    GTEST_SKIP() << "xz is not installed";                                                                             \
  ASSERT_FALSE(pVar.Path().isEmpty()) << "the image could not be expanded with xz"

class NtfsMftImages : public testing::TestWithParam<TImageCase>
{
};

// The offset of the first $FILE_NAME value in a record (after the fix-up).
qsizetype FileNameValueOffset(const TNtfsVolume& pVolume, int64_t pRecord)
{
  std::vector<uint8_t> lBytes;
  if (!pVolume.ReadFileRecord(pRecord, lBytes) || !TFileRecord::FixupMFT(lBytes))
    return -1;
  uint16_t lOffset = 0;
  std::memcpy(&lOffset, lBytes.data() + 20, 2);
  while (lOffset + 24u <= lBytes.size()) {
    uint32_t lType = 0, lLength = 0;
    std::memcpy(&lType, lBytes.data() + lOffset, 4);
    std::memcpy(&lLength, lBytes.data() + lOffset + 4, 4);
    if (lType == cNtfsEndOfAttributes || lLength == 0)
      return -1;
    if (lType == cNtfsFileName) {
      uint16_t lValue = 0;
      std::memcpy(&lValue, lBytes.data() + lOffset + 20, 2);
      return lOffset + lValue;
    }
    lOffset += lLength;
  }
  return -1;
}

} // namespace

// The reader delivers, in pieces and on its reading threads, exactly the records the volume
// reader decodes one by one.
TEST_P(NtfsMftImages, ReaderDeliversEveryRecordOfTheTable)
{
  NTFS_IMAGE_OR_SKIP(lImage, QString::fromLatin1(GetParam().Fixture));
  const std::map<int64_t, TMultiMftItemData> lExpected = ReadEveryRecord(lImage.Path());
  ASSERT_FALSE(lExpected.empty());
  TReadFileMftEnumerator lReader(lImage.Path(), nullptr);
  std::map<int64_t, std::set<TName>> lNames;
  while (lReader.Next()) {
    const TMultiMftItemData& lItem = lReader.GetMultiItemEntry();
    for (int32_t i = 0; i < lItem.NumberOfHardlinks; ++i)
      lNames[lReader.GetCurrentMftRecordNumber()].insert(
          {lItem.MftUniqueHardlinkData[i].ParentFRN, lItem.MftUniqueHardlinkData[i].Name});
  }
  EXPECT_FALSE(lReader.Next()) << "a finished reader stays finished";
  EXPECT_EQ(lReader.GetDamagedRecordCount(), 0u);
  for (const auto& [lRecord, lItem] : lExpected) {
    std::set<TName> lWanted;
    for (int32_t i = 0; i < lItem.NumberOfHardlinks; ++i)
      lWanted.insert({lItem.MftUniqueHardlinkData[i].ParentFRN, lItem.MftUniqueHardlinkData[i].Name});
    // Names of extension records join those of their base record.
    const std::set<TName>& lGot = lNames[lItem.MftCommonHardlinkData.MftRecordNumber];
    for (const TName& lName : lWanted)
      EXPECT_TRUE(lGot.contains(lName)) << "record " << lRecord << " " << lName.second.toStdString();
  }
}

// A scan of the image through the MFT path gives the folders and files, sizes, allocated
// sizes, dates, link counts and stream sizes that sleuthkit reads.
TEST_P(NtfsMftImages, ScanMatchesWhatSleuthkitReads)
{
  if (!HasSleuthkit())
    GTEST_SKIP() << "sleuthkit (fls, istat) is not installed";
  NTFS_IMAGE_OR_SKIP(lImage, QString::fromLatin1(GetParam().Fixture));
  const TImageFolder lFolder(lImage.Path());
  QString lPath = lFolder.Path();
  const Ref<IHierarchicalEnumerator> lRoot = THierarchicalMftEnumerator::CreateForPath(lPath, BackupOptions());
  ASSERT_TRUE(lRoot) << "the MFT path refused the image";
  const Ref<THierarchicalMftRoot> lIndex = dynamic_cast<THierarchicalMftEnumerator*>(lRoot.get())->GetRoot();
  EXPECT_EQ(lIndex->GetState() & (rsScanFinished | rsScanning | rsTerminated), rsScanFinished);
  EXPECT_EQ(lIndex->GetDamagedRecordCount(), 0u);
  EXPECT_TRUE(lIndex->GetFillError().isEmpty());
  std::map<int64_t, TScanned> lSeen;
  Walk(lRoot, lSeen);

  const std::map<int64_t, TFlsEntry> lFls = ReadFls(lImage.Path());
  ASSERT_FALSE(lFls.empty());
  for (const auto& [lRecord, lEntry] : lFls) {
    const std::string lWhere = "record " + std::to_string(lRecord);
    const auto lFound = lSeen.find(lRecord);
    ASSERT_NE(lFound, lSeen.end()) << lWhere;
    const TScanned& lItem = lFound->second;
    EXPECT_EQ(lItem.Folder, lEntry.Directory) << lWhere;
    // A folder is listed under one name; a file under each of its names.
    if (lEntry.Directory)
      EXPECT_TRUE(lEntry.Names.contains(*lItem.Names.begin())) << lWhere;
    else
      EXPECT_EQ(lItem.Names, lEntry.Names) << lWhere;
    const TIstat lIstat = ReadIstat(lImage.Path(), lRecord, GetParam().ClusterSize);
    EXPECT_EQ(lItem.Created, lIstat.Created) << lWhere;
    EXPECT_EQ(lItem.Modified, lIstat.Modified) << lWhere;
    EXPECT_EQ(lItem.Accessed, lIstat.Accessed) << lWhere;
    if (lEntry.Directory)
      continue;
    EXPECT_EQ(lItem.Links, lIstat.Links) << lWhere;
    EXPECT_EQ(lItem.Size, lIstat.Size) << lWhere;
    EXPECT_EQ(lItem.Allocated, lIstat.Size == 0 ? 0 : lIstat.Allocated) << lWhere;
    if (lRecord != 8) { // $BadClus: see the record test
      EXPECT_EQ(lItem.Streams, lIstat.StreamsAllocated) << lWhere;
    }
    EXPECT_EQ((lItem.Attributes & cMftAlternateStreams) != 0, lIstat.HasNamedStream) << lWhere;
  }
  // The path of a file is built from the index.
  for (const auto& [lRecord, lItem] : lSeen)
    if (!lItem.Folder && lRecord > 24 && lItem.Names.size() == 1) {
      EXPECT_EQ(lIndex->GetItemPath(lItem.Names.begin()->first, lItem.Names.begin()->second), lItem.Path);
    }
}

INSTANTIATE_TEST_SUITE_P(Volumes, NtfsMftImages,
                         testing::Values(TImageCase{"ntfs/ntfs-4k.img.xz", 4096},
                                         TImageCase{"ntfs/ntfs-512.img.xz", 512}),
                         [](const testing::TestParamInfo<TImageCase>& pInfo) {
                           return std::string(pInfo.param.ClusterSize == 512 ? "Clusters512" : "Clusters4096");
                         });

// A table split into extents of an odd number of 512-byte clusters: records straddle the
// extent border and the borders of the pieces read; each is joined from its parts and the
// table reads as before.
TEST(NtfsMftReader, RecordsAcrossExtentBordersAreJoined)
{
  NTFS_IMAGE_OR_SKIP(lImage, QStringLiteral("ntfs/ntfs-512.img.xz"));
  const std::map<int64_t, TMultiMftItemData> lSound = ReadEveryRecord(lImage.Path());
  QByteArray lBytes = ReadAll(lImage.Path());
  qsizetype lPairs = 0;
  int64_t lStart = 0, lLength = 0;
  {
    TNtfsVolume lVolume(lImage.Path());
    ASSERT_EQ(lVolume.GetBytesPerCluster(), 512u);
    ASSERT_EQ(lVolume.GetMftDataRuns().GetRuns().size(), 1u) << "the fixture's table is expected in one extent";
    lStart = lVolume.GetMftDataRuns().GetRuns()[0].LCN;
    lLength = lVolume.GetMftDataRuns().GetRuns()[0].Length;
    std::vector<uint8_t> lFirst;
    ASSERT_TRUE(lVolume.ReadFileRecord(0, lFirst));
    ASSERT_TRUE(TFileRecord::FixupMFT(lFirst));
    const std::span<const uint8_t> lData = TFileRecord::FindUnnamedAttribute(lFirst, cNtfsData);
    ASSERT_FALSE(lData.empty());
    uint16_t lPairsOffset = 0;
    std::memcpy(&lPairsOffset, lData.data() + 32, 2);
    ASSERT_GE(lData.size() - lPairsOffset, 8u) << "no room for two runs";
    lPairs = LocateInImage(lVolume, 0, (lData.data() - lFirst.data()) + lPairsOffset);
    ASSERT_NE((lPairs + 8) % 512, 0) << "the mapping pairs must not hold a sector end";
  }
  ASSERT_GT(lLength, 3);
  ASSERT_LT(lLength - 3, 65536);
  ASSERT_LT(lStart, 128);
  // The same clusters as two extents: 3 clusters, then the rest.
  const uint16_t lRest = uint16_t(lLength - 3);
  const char lTwoRuns[] = {0x11, 3, char(lStart), 0x12, char(lRest & 0xFF), char(lRest >> 8), 3, 0};
  std::memcpy(lBytes.data() + lPairs, lTwoRuns, sizeof(lTwoRuns));
  ASSERT_TRUE(WriteAll(lImage.Path(), lBytes));

  TReadFileMftEnumerator lReader(lImage.Path(), nullptr);
  std::map<int64_t, std::set<TName>> lNames;
  while (lReader.Next()) {
    const TMultiMftItemData& lItem = lReader.GetMultiItemEntry();
    for (int32_t i = 0; i < lItem.NumberOfHardlinks; ++i)
      lNames[lReader.GetCurrentMftRecordNumber()].insert(
          {lItem.MftUniqueHardlinkData[i].ParentFRN, lItem.MftUniqueHardlinkData[i].Name});
  }
  EXPECT_GT(lReader.GetJoinedRecordCount(), 0u);
  EXPECT_EQ(lReader.GetDamagedRecordCount(), 0u);
  for (const auto& [lRecord, lItem] : lSound)
    for (int32_t i = 0; i < lItem.NumberOfHardlinks; ++i)
      EXPECT_TRUE(lNames[lItem.MftCommonHardlinkData.MftRecordNumber].contains(
          {lItem.MftUniqueHardlinkData[i].ParentFRN, lItem.MftUniqueHardlinkData[i].Name}))
          << "record " << lRecord;
}

namespace {

// An attribute list entry for a piece of the unnamed data stream.
void AddListEntry(std::vector<uint8_t>& pList, uint32_t pType, int64_t pStartingVCN, int64_t pRecord)
{
  const size_t lAt = pList.size();
  pList.resize(lAt + 32, 0);
  TNtfsRecordBuilder::Set<uint32_t>(pList, lAt, pType);
  TNtfsRecordBuilder::Set<uint16_t>(pList, lAt + 4, 32);
  pList[lAt + 7] = 26;
  TNtfsRecordBuilder::Set<int64_t>(pList, lAt + 8, pStartingVCN);
  TNtfsRecordBuilder::Set<uint64_t>(pList, lAt + 16, uint64_t(pRecord) | (uint64_t(1) << 48));
}

} // namespace

// A fragmented table whose first record holds an attribute list: the further extents come
// from the extension record it names, and the table reads as before. A list whose piece does
// not follow the first, or that names a record outside the extents known, is refused.
TEST(NtfsMftReader, FragmentedTableIsReadThroughItsAttributeList)
{
  NTFS_IMAGE_OR_SKIP(lImage, QStringLiteral("ntfs/ntfs-512.img.xz"));
  const std::map<int64_t, TMultiMftItemData> lSound = ReadEveryRecord(lImage.Path());
  const QByteArray lOriginal = ReadAll(lImage.Path());
  int64_t lStart = 0, lLength = 0, lValid = 0;
  {
    TNtfsVolume lVolume(lImage.Path());
    ASSERT_EQ(lVolume.GetMftDataRuns().GetRuns().size(), 1u);
    lStart = lVolume.GetMftDataRuns().GetRuns()[0].LCN;
    lLength = lVolume.GetMftDataRuns().GetRuns()[0].Length;
    lValid = lVolume.GetMftValidDataLength();
  }
  constexpr int64_t cFirstPiece = 48; // clusters: records 0 to 23
  constexpr int64_t cExtension = 20;  // a reserved record
  ASSERT_GT(lLength, cFirstPiece);
  ASSERT_LT(lLength - cFirstPiece, 256);
  ASSERT_LT(lStart + cFirstPiece, 128);
  const auto lWrite = [&](int64_t pListedVCN, int64_t pListedRecord) {
    std::vector<uint8_t> lList;
    AddListEntry(lList, cNtfsData, 0, 0);
    AddListEntry(lList, cNtfsData, pListedVCN, pListedRecord);
    const std::vector<uint8_t> lFirst =
        TNtfsRecordBuilder()
            .StandardInformation(1, 1, 1, 6)
            .Resident(cNtfsAttributeList, {}, lList)
            .FileName(uint64_t(5) | (uint64_t(5) << 48), QStringLiteral("$MFT"), 3)
            .NonResidentData(QString(), lLength * 512, lValid, 0, 0, {0x11, uint8_t(cFirstPiece), uint8_t(lStart)})
            .Build();
    TNtfsRecordBuilder lExtensionBuilder;
    lExtensionBuilder.BaseRecord(uint64_t(1) << 48)
        .NonResidentData(QString(), 0, 0, 0, 0, {0x11, uint8_t(lLength - cFirstPiece), uint8_t(lStart + cFirstPiece)});
    std::vector<uint8_t> lExtension = lExtensionBuilder.Build();
    TNtfsRecordBuilder::Set<int64_t>(lExtension, lExtensionBuilder.AttributeOffset(0) + 16, cFirstPiece);
    QByteArray lBytes = lOriginal;
    std::memcpy(lBytes.data() + lStart * 512, lFirst.data(), lFirst.size());
    std::memcpy(lBytes.data() + lStart * 512 + cExtension * 1024, lExtension.data(), lExtension.size());
    return WriteAll(lImage.Path(), lBytes);
  };

  ASSERT_TRUE(lWrite(cFirstPiece, cExtension));
  {
    TNtfsVolume lVolume(lImage.Path());
    EXPECT_EQ(lVolume.GetMftDataRuns().GetRuns(),
              (std::vector<TDataRuns::TRun>{{lStart, cFirstPiece}, {lStart + cFirstPiece, lLength - cFirstPiece}}));
  }
  TReadFileMftEnumerator lReader(lImage.Path(), nullptr);
  std::map<int64_t, std::set<TName>> lNames;
  while (lReader.Next()) {
    const TMultiMftItemData& lItem = lReader.GetMultiItemEntry();
    for (int32_t i = 0; i < lItem.NumberOfHardlinks; ++i)
      lNames[lReader.GetCurrentMftRecordNumber()].insert(
          {lItem.MftUniqueHardlinkData[i].ParentFRN, lItem.MftUniqueHardlinkData[i].Name});
  }
  for (const auto& [lRecord, lItem] : lSound) {
    if (lRecord == 0 || lRecord == cExtension)
      continue;
    for (int32_t i = 0; i < lItem.NumberOfHardlinks; ++i)
      EXPECT_TRUE(lNames[lItem.MftCommonHardlinkData.MftRecordNumber].contains(
          {lItem.MftUniqueHardlinkData[i].ParentFRN, lItem.MftUniqueHardlinkData[i].Name}))
          << "record " << lRecord;
  }

  ASSERT_TRUE(lWrite(cFirstPiece - 1, cExtension));
  EXPECT_THROW(TNtfsVolume lGap(lImage.Path()), ENtfsVolumeError);
  ASSERT_TRUE(lWrite(cFirstPiece, 200));
  EXPECT_THROW(TNtfsVolume lOutside(lImage.Path()), ENtfsVolumeError);
}

// A read that fails or comes back short is never decoded: the reader stops with an error
// naming the volume and the byte offset, and the root does not count as a finished index.
TEST(NtfsMftReader, FailedOrShortReadEndsTheFillWithAClearError)
{
  NTFS_IMAGE_OR_SKIP(lImage, QStringLiteral("ntfs/ntfs-4k.img.xz"));
  struct TCase
  {
    const char* Name;
    std::function<ssize_t(int, void*, size_t, off_t)> Read;
    const char* Text;
  };
  const TCase lCases[] = {
      {"failed read", [](int, void*, size_t, off_t) -> ssize_t { return -EIO; }, "failed"},
      {"short read",
       [](int pHandle, void* pBuffer, size_t pLength, off_t pOffset) -> ssize_t {
         return ::pread(pHandle, pBuffer, pLength / 2, pOffset);
       },
       "short"},
  };
  for (const TCase& lCase : lCases) {
    TMftReaderTestSeam::SetReadFunction(lCase.Read);
    {
      TReadFileMftEnumerator lReader(lImage.Path(), nullptr);
      try {
        while (lReader.Next()) {
        }
        ADD_FAILURE() << lCase.Name << ": no error";
      } catch (const ENtfsVolumeError& lError) {
        EXPECT_TRUE(lError.Message().contains(lImage.Path())) << lError.Message().toStdString();
        EXPECT_TRUE(lError.Message().contains(u"at byte")) << lError.Message().toStdString();
        EXPECT_TRUE(lError.Message().contains(QLatin1String(lCase.Text))) << lError.Message().toStdString();
      }
      EXPECT_EQ(lReader.GetTotalMftBytesProcessed(), 0) << lCase.Name << ": a record of the bad read was decoded";
    }
    const TImageFolder lFolder(lImage.Path());
    // In the background: terminated, so that the enumerators fall back to the file system.
    const Ref<THierarchicalMftRoot> lRoot = Make<THierarchicalMftRoot>(lFolder.Path(), true);
    lRoot->Scan();
    lRoot->WaitForFill();
    EXPECT_EQ(lRoot->GetState() & (rsScanFinished | rsScanning | rsTerminated), rsTerminated) << lCase.Name;
    EXPECT_FALSE(lRoot->GetFillError().isEmpty()) << lCase.Name;
    // In the calling thread: the scan fails with the error.
    QString lPath = lFolder.Path();
    EXPECT_THROW(THierarchicalMftEnumerator::CreateForPath(lPath, BackupOptions()), ENtfsVolumeError) << lCase.Name;
    // A mixed tree whose fill failed goes on through the native enumerator.
    ASSERT_TRUE(QDir(lFolder.Path()).mkpath(QStringLiteral("sub")));
    const Ref<TMixedFileSystemEnumerator> lMixed = Make<TMixedFileSystemEnumerator>(lFolder.Path(), BackupOptions());
    ASSERT_TRUE(lMixed->Next());
    const Ref<IHierarchicalEnumerator> lDuringFill = lMixed->GetChildHierarchicalEnumerator();
    ASSERT_NE(dynamic_cast<TMixedFileSystemEnumerator*>(lDuringFill.get()), nullptr) << lCase.Name;
    lDuringFill->Next(); // starts the fill
    lMixed->GetRoot()->WaitForFill();
    EXPECT_TRUE(lMixed->GetRoot()->GetState() & rsTerminated) << lCase.Name;
    const Ref<IHierarchicalEnumerator> lAfterFill = lMixed->GetChildHierarchicalEnumerator();
    EXPECT_NE(dynamic_cast<TNTApiEnumerator*>(lAfterFill.get()), nullptr) << lCase.Name;
    TMftReaderTestSeam::SetReadFunction(nullptr);
  }
}

// A child level's pause while the index fills is a wait for the fill's end, bounded by its
// time-out: it lasts the time-out while the reads are held back, and ends with the fill.
TEST(NtfsMftReader, ATimedWaitForTheFillEndsWithTheFillOrAtItsTimeOut)
{
  NTFS_IMAGE_OR_SKIP(lImage, QStringLiteral("ntfs/ntfs-4k.img.xz"));
  struct TReadGate
  {
    std::mutex Lock;
    std::condition_variable Opened;
    bool Open = false;
  };
  auto lGate = std::make_shared<TReadGate>();
  TMftReaderTestSeam::SetReadFunction([lGate](int pHandle, void* pBuffer, size_t pLength, off_t pOffset) -> ssize_t {
    {
      std::unique_lock lLock(lGate->Lock);
      lGate->Opened.wait(lLock, [&lGate] { return lGate->Open; });
    }
    return ::pread(pHandle, pBuffer, pLength, pOffset);
  });
  const TImageFolder lFolder(lImage.Path());
  const Ref<THierarchicalMftRoot> lRoot = Make<THierarchicalMftRoot>(lFolder.Path(), true);
  lRoot->Scan();
  auto lStart = std::chrono::steady_clock::now();
  EXPECT_FALSE(lRoot->WaitForFill(std::chrono::milliseconds(100)));
  EXPECT_GE(std::chrono::steady_clock::now() - lStart, std::chrono::milliseconds(100));
  std::thread lOpener([lGate] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::lock_guard lGuard(lGate->Lock);
    lGate->Open = true;
    lGate->Opened.notify_all();
  });
  // A time-out beyond any run of the test: true says the fill ended the wait.
  EXPECT_TRUE(lRoot->WaitForFill(std::chrono::seconds(120)));
  lOpener.join();
  lRoot->WaitForFill();
  EXPECT_TRUE(lRoot->GetState() & rsScanFinished);
  TMftReaderTestSeam::SetReadFunction(nullptr);
}

// Cancelling: a reader with a cancelled token stops at the first record that decodes to
// nothing; a root terminated while it fills ends without a finished index.
TEST(NtfsMftReader, CancellationStopsTheReaderAndTheFill)
{
  NTFS_IMAGE_OR_SKIP(lImage, QStringLiteral("ntfs/ntfs-4k.img.xz"));
  int64_t lAll = 0;
  {
    TReadFileMftEnumerator lReader(lImage.Path(), nullptr);
    while (lReader.Next())
      ++lAll;
  }
  const Ref<ICancellationToken> lToken = TCancellationToken::Construct();
  lToken->Cancel();
  TReadFileMftEnumerator lCancelled(lImage.Path(), lToken);
  int64_t lDelivered = 0;
  while (lCancelled.Next())
    ++lDelivered;
  EXPECT_LT(lDelivered, lAll);

  // Reads that take their time, so that the fill is surely running when it is stopped.
  TMftReaderTestSeam::SetReadFunction([](int pHandle, void* pBuffer, size_t pLength, off_t pOffset) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return ::pread(pHandle, pBuffer, pLength, pOffset);
  });
  const TImageFolder lFolder(lImage.Path());
  const Ref<THierarchicalMftRoot> lRoot = Make<THierarchicalMftRoot>(lFolder.Path(), true);
  lRoot->Scan();
  EXPECT_TRUE(lRoot->GetState() & rsScanning);
  lRoot->Scan(); // a second scan while one runs changes nothing
  lRoot->Terminate();
  TMftReaderTestSeam::SetReadFunction(nullptr);
  EXPECT_EQ(lRoot->GetState() & (rsScanFinished | rsScanning | rsTerminated), rsTerminated);
  EXPECT_TRUE(lRoot->GetFillError().isEmpty());
  EXPECT_LT(lRoot->GetTotalObjectsFound(), lAll);
}

// Hostile images: damaged records are skipped and counted, a table leading outside the
// volume is refused, and a parent cycle neither hangs the path walk nor the scan.
TEST(NtfsMftScan, HostileRecordsAreSkippedAndCounted)
{
  NTFS_IMAGE_OR_SKIP(lImage, QStringLiteral("ntfs/ntfs-512.img.xz"));
  QByteArray lBytes = ReadAll(lImage.Path());
  std::map<int64_t, TMultiMftItemData> lSound = ReadEveryRecord(lImage.Path());
  TNtfsVolume lVolume(lImage.Path());
  struct TCase
  {
    const char* Name;
    qsizetype Offset; // in the record; -1: the name length of its first $FILE_NAME
    uint32_t Value;
    int Width;
  };
  const TCase lCases[] = {
      {"fix-up word of the first sector", 510, 0xBEEF, 2},
      {"attribute length near 2^32", 60, 0xFFFFFFF0, 4},
      {"bytes in use beyond the record", 24, 0x10000, 4},
      {"name length past the attribute", -1, 0xFF, 1},
  };
  // Files, so that no folder's contents become unreachable; a sector's end word is
  // compared only where the bytes in use reach it.
  const auto lBytesInUse = [&](int64_t pRecord) {
    std::vector<uint8_t> lRecord;
    uint32_t lInUse = 0;
    if (lVolume.ReadFileRecord(pRecord, lRecord))
      std::memcpy(&lInUse, lRecord.data() + 24, 4);
    return lInUse;
  };
  std::vector<int64_t> lDamaged;
  auto lNext = lSound.lower_bound(30);
  for (const TCase& lCase : lCases) {
    while (lNext != lSound.end() && ((lNext->second.MftCommonHardlinkData.Attributes & cMftDirectory) != 0 ||
                                     (lCase.Offset == 510 && lBytesInUse(lNext->first) < 512)))
      ++lNext;
    ASSERT_NE(lNext, lSound.end());
    qsizetype lOffset = lCase.Offset;
    if (lOffset < 0)
      lOffset = FileNameValueOffset(lVolume, lNext->first) + 64;
    const qsizetype lAt = LocateInImage(lVolume, lNext->first, lOffset);
    ASSERT_GE(lAt, 0) << lCase.Name;
    std::memcpy(lBytes.data() + lAt, &lCase.Value, size_t(lCase.Width));
    lDamaged.push_back(lNext->first);
    ++lNext;
  }
  ASSERT_TRUE(WriteAll(lImage.Path(), lBytes));
  const TImageFolder lFolder(lImage.Path());
  QString lPath = lFolder.Path();
  const Ref<IHierarchicalEnumerator> lEnumerator = THierarchicalMftEnumerator::CreateForPath(lPath, BackupOptions());
  ASSERT_TRUE(lEnumerator);
  const Ref<THierarchicalMftRoot> lIndex = dynamic_cast<THierarchicalMftEnumerator*>(lEnumerator.get())->GetRoot();
  EXPECT_EQ(lIndex->GetDamagedRecordCount(), uint64_t(lDamaged.size()));
  EXPECT_TRUE(lIndex->GetState() & rsScanFinished);
  std::map<int64_t, TScanned> lSeen;
  QStringList lErrors;
  Walk(lEnumerator, lSeen, 0, &lErrors);
  // One level says how many records were lost, once.
  ASSERT_EQ(lErrors.size(), 1) << lErrors.join(u'\n').toStdString();
  EXPECT_TRUE(lErrors[0].startsWith(QStringLiteral("1392 "))) << lErrors[0].toStdString();
  EXPECT_TRUE(lErrors[0].contains(QStringLiteral("holds %1 damaged records").arg(lDamaged.size())))
      << lErrors[0].toStdString();
  lErrors.clear();
  lEnumerator->Reset({});
  Walk(lEnumerator, lSeen, 0, &lErrors);
  EXPECT_TRUE(lErrors.isEmpty()) << lErrors.join(u'\n').toStdString();
  for (int64_t lRecord : lDamaged)
    EXPECT_FALSE(lSeen.contains(lRecord)) << lRecord;
  for (const auto& [lRecord, lItem] : lSound)
    if (std::find(lDamaged.begin(), lDamaged.end(), lRecord) == lDamaged.end() && lRecord >= 24 &&
        lItem.NumberOfHardlinks > 0) {
      EXPECT_TRUE(lSeen.contains(lRecord)) << lRecord;
    }
}

TEST(NtfsMftScan, ParentCycleIsBrokenBelowTheRootAndReported)
{
  NTFS_IMAGE_OR_SKIP(lImage, QStringLiteral("ntfs/ntfs-512.img.xz"));
  QByteArray lBytes = ReadAll(lImage.Path());
  const std::map<int64_t, TMultiMftItemData> lSound = ReadEveryRecord(lImage.Path());
  // Two folders below the root made each other's parent.
  std::vector<int64_t> lFolders;
  for (const auto& [lRecord, lItem] : lSound)
    if (lRecord > 24 && (lItem.MftCommonHardlinkData.Attributes & cMftDirectory) != 0 &&
        lItem.MftUniqueHardlinkData[0].ParentFRN == cNtfsRootFolderRecord &&
        lItem.MftUniqueHardlinkData[0].Name.startsWith(u"dir"))
      lFolders.push_back(lRecord);
  ASSERT_GE(lFolders.size(), 2u);
  {
    TNtfsVolume lVolume(lImage.Path());
    for (int i = 0; i < 2; ++i) {
      const qsizetype lAt = LocateInImage(lVolume, lFolders[i], FileNameValueOffset(lVolume, lFolders[i]));
      ASSERT_GE(lAt, 0);
      ASSERT_NE((lAt + 2) % 512, 0) << "the parent must not hold a sector end";
      const uint64_t lParent = uint64_t(lFolders[1 - i]) | (uint64_t(1) << 48);
      std::memcpy(lBytes.data() + lAt, &lParent, 6); // the 48 bits of the record number
    }
  }
  ASSERT_TRUE(WriteAll(lImage.Path(), lBytes));
  const TImageFolder lFolder(lImage.Path());
  QString lPath = lFolder.Path();
  const Ref<IHierarchicalEnumerator> lEnumerator = THierarchicalMftEnumerator::CreateForPath(lPath, BackupOptions());
  ASSERT_TRUE(lEnumerator);
  const Ref<THierarchicalMftRoot> lIndex = dynamic_cast<THierarchicalMftEnumerator*>(lEnumerator.get())->GetRoot();
  const QString lItemPath = lIndex->GetItemPath(lFolders[0], QStringLiteral("item00.dat"));
  EXPECT_TRUE(lItemPath.startsWith(THierarchicalMftRoot::ParentCycleMarker())) << lItemPath.toStdString();
  // The cycle is broken: its lower record is listed below the root, the other below it,
  // each once (the walk does not loop), and one level names both records.
  const int64_t lLower = std::min(lFolders[0], lFolders[1]), lHigher = std::max(lFolders[0], lFolders[1]);
  EXPECT_EQ(lIndex->GetParentCycleRecords(), (QList<int64_t>{lLower, lHigher}));
  std::map<int64_t, TScanned> lSeen;
  QStringList lErrors;
  Walk(lEnumerator, lSeen, 0, &lErrors);
  ASSERT_TRUE(lSeen.contains(lLower));
  ASSERT_TRUE(lSeen.contains(lHigher));
  EXPECT_EQ(lSeen[lLower].Names.size(), 1u);
  EXPECT_EQ(lSeen[lLower].Names.begin()->first, cNtfsRootFolderRecord);
  EXPECT_EQ(lSeen[lHigher].Names.size(), 1u);
  EXPECT_EQ(lSeen[lHigher].Names.begin()->first, lLower);
  EXPECT_TRUE(lSeen.contains(cNtfsRootFolderRecord));
  ASSERT_EQ(lErrors.size(), 1) << lErrors.join(u'\n').toStdString();
  EXPECT_TRUE(lErrors[0].startsWith(QStringLiteral("1392 "))) << lErrors[0].toStdString();
  EXPECT_TRUE(lErrors[0].contains(QStringLiteral("folder records %1, %2 as parents").arg(lLower).arg(lHigher)))
      << lErrors[0].toStdString();
}

// The item counts kept for the next scan, as the settings would keep them.
class TRecordingEstimates : public TInterfacedObject, public virtual IItemCountEstimates
{
public:
  static QHash<QString, TItemCount>& Counts()
  {
    static QHash<QString, TItemCount> sCounts;
    return sCounts;
  }
  bool TryGetItemCount(const QString& pPath, TItemCount& pCount) override
  {
    if (!Counts().contains(pPath))
      return false;
    pCount = Counts().value(pPath);
    return true;
  }
  void SetItemCount(const QString& pPath, const TItemCount& pCount) override { Counts().insert(pPath, pCount); }
};

// Without a stored count the estimate comes from the volume's records in use; a complete
// fill stores what it found, and the next root of that path starts from it.
TEST(NtfsMftScan, ACompleteFillIsTheEstimateOfTheNextOne)
{
  NTFS_IMAGE_OR_SKIP(lImage, QStringLiteral("ntfs/ntfs-512.img.xz"));
  TQivGlobalContainer::RegisterType<IItemCountEstimates, TRecordingEstimates>();
  TQivGlobalContainer::Build();
  TRecordingEstimates::Counts().clear();
  const TImageFolder lFolder(lImage.Path());
  const Ref<THierarchicalMftRoot> lFirst = Make<THierarchicalMftRoot>(lFolder.Path(), false);
  EXPECT_EQ(lFirst->GetEstimatedFileCount(), 0);
  EXPECT_EQ(lFirst->GetProgress(), -1);
  lFirst->Scan();
  ASSERT_TRUE(lFirst->GetState() & rsScanFinished);
  ASSERT_TRUE(TRecordingEstimates::Counts().contains(lFirst->GetPath()));
  const TItemCount lStored = TRecordingEstimates::Counts().value(lFirst->GetPath());
  EXPECT_EQ(lStored.Files, int64_t(lFirst->GetFiles()->GetFileCount()));
  EXPECT_EQ(lStored.Folders, lFirst->GetFolders()->GetCount());
  EXPECT_GT(lStored.Files, 0);
  EXPECT_EQ(lFirst->GetProgress(), 100);

  const Ref<THierarchicalMftRoot> lSecond = Make<THierarchicalMftRoot>(lFolder.Path(), false);
  EXPECT_EQ(lSecond->GetEstimatedFileCount(), lStored.Files);
  EXPECT_EQ(lSecond->GetEstimatedFolderCount(), lStored.Folders);
  lSecond->Scan();
  EXPECT_EQ(lSecond->GetProgress(), 100);
  TQivGlobalContainer::Finalize();
}

// Observers of the root hear each complete fill; a refresh fills again and reports its end;
// a rename only moves the path; the root answers its own columns.
TEST(NtfsMftScan, RefreshFillsAgainAndObserversHearEachCompleteFill)
{
  NTFS_IMAGE_OR_SKIP(lImage, QStringLiteral("ntfs/ntfs-512.img.xz"));
  const TImageFolder lFolder(lImage.Path());
  std::atomic<int> lWorkDone{0};
  const Ref<THierarchicalMftRoot> lRoot =
      Make<THierarchicalMftRoot>(lFolder.Path(), false, [&lWorkDone](THierarchicalMftRoot*) { ++lWorkDone; });
  struct TFinished : TInterfacedObject, IObserver<THierarchicalMftRoot*>
  {
    std::atomic<int> Count{0};
    void Update(THierarchicalMftRoot* const&, TElementOperation pOperation) override
    {
      if (pOperation == tvoFinished)
        ++Count;
    }
  };
  const Ref<TFinished> lObserver = Make<TFinished>();
  lRoot->RootObservers().Subscribe(lObserver);
  lRoot->Scan();
  ASSERT_TRUE(lRoot->GetState() & rsScanFinished);
  EXPECT_EQ(lObserver->Count.load(), 1);
  const uint64_t lFiles = lRoot->GetFiles()->GetFileCount();
  lRoot->Refresh();
  EXPECT_TRUE(lRoot->GetState() & rsScanFinished);
  EXPECT_EQ(lRoot->GetState() & rsTerminated, 0u);
  EXPECT_EQ(lRoot->GetFiles()->GetFileCount(), lFiles);
  EXPECT_EQ(lObserver->Count.load(), 2);
  EXPECT_EQ(lWorkDone.load(), 1);

  EXPECT_EQ(lRoot->GetFormattedString(TViewTypeHelper::ToMetaData(vt_ProtocolPrefix)), QStringLiteral("file:"));
  EXPECT_EQ(lRoot->GetFormattedString(TViewTypeHelper::ToMetaData(vt_PathDelimiter)), QStringLiteral("/"));
  EXPECT_TRUE(lRoot->GetFormattedString(TViewTypeHelper::ToMetaData(vt_Size)).isEmpty());
  ASSERT_TRUE(lRoot->CanRename());
  lRoot->Rename(QStringLiteral("/mnt/renamed"));
  EXPECT_EQ(lRoot->GetPath(), QStringLiteral("/mnt/renamed/"));
}

// A file with a named stream three folders down carries the stream bit $8000, with or
// without the tracking of hard links and streams.
TEST(NtfsMftScan, NamedStreamThreeFoldersDownCarriesTheStreamBit)
{
  NTFS_IMAGE_OR_SKIP(lImage, QStringLiteral("ntfs/ntfs-4k.img.xz"));
  const TImageFolder lFolder(lImage.Path());
  const QString lWanted = lFolder.Path() + QStringLiteral("nest-a/nest-b/nest-c/deep-stream.txt");
  for (const THierarchicalEnumeratorOptions& lOptions : {BackupOptions(), BackupOptions({heoTrackHardLinksAndADS})}) {
    QString lPath = lFolder.Path();
    const Ref<IHierarchicalEnumerator> lRoot = THierarchicalMftEnumerator::CreateForPath(lPath, lOptions);
    ASSERT_TRUE(lRoot);
    std::map<int64_t, TScanned> lSeen;
    Walk(lRoot, lSeen);
    const auto lFound =
        std::find_if(lSeen.begin(), lSeen.end(), [&](const auto& pEntry) { return pEntry.second.Path == lWanted; });
    ASSERT_NE(lFound, lSeen.end()) << "the file three folders down was not listed";
    EXPECT_NE(lFound->second.Attributes & cMftAlternateStreams, 0u);
    EXPECT_EQ(lFound->second.Size, 16);
  }
}

// The MFT path is taken only for the root of an NTFS volume, with the backup flag and
// without the legacy and one-level flags, and with memory enough for the index.
TEST(NtfsMftEnumerators, AllowedOnlyForVolumeRootsWithTheRightFlags)
{
  NTFS_IMAGE_OR_SKIP(lImage, QStringLiteral("ntfs/ntfs-512.img.xz"));
  const TImageFolder lFolder(lImage.Path());
  EXPECT_TRUE(TBaseMftEnumerator::IsAllowed(lFolder.Path(), BackupOptions()));
  EXPECT_TRUE(TBaseMftEnumerator::IsAllowed(lFolder.Path(), BackupOptions({heoTrackHardLinksAndADS})));
  EXPECT_FALSE(TBaseMftEnumerator::IsAllowed(lFolder.Path(), BackupOptions({heoLegacy})));
  EXPECT_FALSE(TBaseMftEnumerator::IsAllowed(lFolder.Path(), BackupOptions({heoNoRecursive})));
  EXPECT_FALSE(TBaseMftEnumerator::IsAllowed(lFolder.Path(), THierarchicalEnumeratorOptions::Empty()));
  // Below the root, an ordinary folder, the image file itself.
  QDir(lFolder.Path()).mkdir(QStringLiteral("below"));
  EXPECT_FALSE(TBaseMftEnumerator::IsAllowed(lFolder.Path() + QStringLiteral("below/"), BackupOptions()));
  EXPECT_FALSE(TBaseMftEnumerator::IsAllowed(lImage.Folder(), BackupOptions()));
  EXPECT_FALSE(TBaseMftEnumerator::IsAllowed(lImage.Path(), BackupOptions()));
  // Not NTFS: the hook names a file that holds no NTFS boot sector.
  const QString lOther = lImage.Folder() + QStringLiteral("/other.img");
  ASSERT_TRUE(WriteAll(lOther, QByteArray(1 << 20, '\0')));
  const TImageFolder lNotNtfs(lOther);
  EXPECT_FALSE(TBaseMftEnumerator::IsAllowed(lNotNtfs.Path(), BackupOptions()));
  // The memory test.
  EXPECT_TRUE(TBaseMftEnumerator::HasSufficientMemory(1500000, uint64_t(2) << 30));
  EXPECT_FALSE(TBaseMftEnumerator::HasSufficientMemory(2000000, ~uint64_t(0)));
  EXPECT_FALSE(TBaseMftEnumerator::HasSufficientMemory(1500000, 1000000000));
}

// A folder level: its sub-folders first, then its files; folders only lists the
// sub-folders; a clone lists the same folder from the start.
TEST(NtfsMftEnumerators, FoldersComeFirstThenFiles)
{
  NTFS_IMAGE_OR_SKIP(lImage, QStringLiteral("ntfs/ntfs-512.img.xz"));
  const TImageFolder lFolder(lImage.Path());
  const Ref<THierarchicalMftRoot> lRoot = Make<THierarchicalMftRoot>(lFolder.Path(), false);
  lRoot->Scan();
  ASSERT_TRUE(lRoot->GetState() & rsScanFinished);
  const auto lList = [&](bool pFoldersOnly) {
    const Ref<THierarchicalMftEnumerator> lLevel =
        Make<THierarchicalMftEnumerator>(lRoot, lFolder.Path(), BackupOptions(), cNtfsRootFolderRecord, pFoldersOnly);
    QStringList lNames;
    bool lFilesBegun = false;
    while (lLevel->Next()) {
      lFilesBegun |= !lLevel->IsFolder();
      EXPECT_TRUE(!lFilesBegun || !lLevel->IsFolder()) << "a folder after a file";
      lNames.append(lLevel->GetObjectName());
    }
    return lNames;
  };
  const QStringList lAll = lList(false);
  EXPECT_TRUE(lAll.contains(u"dir0") && lAll.contains(u"resident.txt") && lAll.contains(u"$MFT"))
      << lAll.join(u' ').toStdString();
  // The root is its own parent: it is listed among its sub-folders and gives no child.
  EXPECT_TRUE(lAll.contains(u"."));
  const QStringList lFoldersOnly = lList(true);
  EXPECT_TRUE(lFoldersOnly.contains(u"dir0"));
  EXPECT_FALSE(lFoldersOnly.contains(u"resident.txt"));
  const Ref<THierarchicalMftEnumerator> lLevel =
      Make<THierarchicalMftEnumerator>(lRoot, lFolder.Path(), BackupOptions(), cNtfsRootFolderRecord, false);
  ASSERT_TRUE(lLevel->Next());
  const QString lFirst = lLevel->GetObjectName();
  const Ref<TBaseFileSystemEnumerator> lClone = lLevel->Clone();
  ASSERT_TRUE(lClone->Next());
  EXPECT_EQ(lClone->GetObjectName(), lFirst);
  lLevel->Reset(THierarchicalEnumeratorFlags{});
  while (lLevel->Next()) {
    if (lLevel->GetObjectName() == u".") {
      EXPECT_FALSE(lLevel->GetChildHierarchicalEnumerator());
    }
  }
}

// Mounted with ntfs-3g (root and /dev/fuse needed): the factory picks the mixed enumerator
// for the mount point, the index fills in the background, and the folders met after it
// are listed from the index; a file with a named stream three levels down carries the
// stream bit there, and so it does when the image is read through the hook.
TEST(NtfsMftMount, ScansAMountedImageThroughTheMftPath)
{
  if (::geteuid() != 0 || ::access("/dev/fuse", R_OK | W_OK) != 0)
    GTEST_SKIP() << "needs root and /dev/fuse to mount an image with ntfs-3g";
  if (!RunProgram(QStringLiteral("ntfs-3g"), {QStringLiteral("--version")}).Started)
    GTEST_SKIP() << "ntfs-3g is not installed";
  NTFS_IMAGE_OR_SKIP(lImage, QStringLiteral("ntfs/ntfs-4k.img.xz"));
  const QString lMount = lImage.Folder() + QStringLiteral("/mnt");
  ASSERT_TRUE(QDir().mkpath(lMount));
  NtfsTest::TNtfsMount lMounted(lImage.Path(), lMount);
  if (const QByteArray lErrors = lMounted.Mount(QStringLiteral("streams_interface=xattr")); !lErrors.isEmpty())
    GTEST_SKIP() << "ntfs-3g could not mount the image: " << lErrors.constData();
  ASSERT_TRUE(QDir(lMount).mkpath(QStringLiteral("one/two/three")));
  const QString lStreamFile = lMount + QStringLiteral("/one/two/three/streamed.txt");
  ASSERT_TRUE(WriteAll(lStreamFile, QByteArray("main stream")));
  ASSERT_EQ(::setxattr(EncodeFileName(lStreamFile).constData(), "user.extra", "stream data", 11, 0), 0);
  ::sync();

  // The factory's order: the MFT path before the native enumerator.
  THierarchicalEnumeratorRegistry lRegistry;
  lRegistry.RegisterEnumerator(THierarchicalEnumeratorClass::Of<TNTApiEnumerator>(), true);
  lRegistry.RegisterEnumerator(THierarchicalEnumeratorClass::Of<TMixedFileSystemEnumerator>(), true);
  bool lFound = false;
  {
    const Ref<IHierarchicalEnumerator> lRootLevel = lRegistry.CreateForPath(lMount + u'/', BackupOptions(), false);
    auto* lMixed = dynamic_cast<TMixedFileSystemEnumerator*>(lRootLevel.get());
    ASSERT_NE(lMixed, nullptr) << "the factory did not pick the MFT path for the mount";
    const Ref<THierarchicalMftRoot> lIndex = lMixed->GetRoot();
    while (lRootLevel->Next()) {
      if (!lRootLevel->IsFolder() || lRootLevel->GetObjectName() != u"one")
        continue;
      Ref<IHierarchicalEnumerator> lChild = lRootLevel->GetChildHierarchicalEnumerator();
      ASSERT_TRUE(lChild);
      // The first item a child is asked for starts the fill.
      if (dynamic_cast<TMixedFileSystemEnumerator*>(lChild.get())) {
        lChild->Next();
        lIndex->WaitForFill();
        ASSERT_TRUE(lIndex->GetState() & rsScanFinished) << lIndex->GetFillError().toStdString();
        lChild = lRootLevel->GetChildHierarchicalEnumerator();
      }
      ASSERT_NE(dynamic_cast<THierarchicalMftEnumerator*>(lChild.get()), nullptr);
      std::map<int64_t, TScanned> lSeen;
      Walk(lChild, lSeen);
      for (const auto& [lRecord, lItem] : lSeen)
        if (lItem.Path == lStreamFile) {
          lFound = true;
          EXPECT_NE(lItem.Attributes & cMftAlternateStreams, 0u);
          EXPECT_EQ(lItem.Size, 11);
        }
    }
  }
  EXPECT_TRUE(lFound) << "the file three levels down was not listed";

  // The same file read from the image itself.
  lMounted.Unmount();
  const TImageFolder lFolder(lImage.Path());
  QString lPath = lFolder.Path();
  const Ref<IHierarchicalEnumerator> lFromImage = THierarchicalMftEnumerator::CreateForPath(lPath, BackupOptions());
  ASSERT_TRUE(lFromImage);
  std::map<int64_t, TScanned> lSeen;
  Walk(lFromImage, lSeen);
  bool lFoundInImage = false;
  for (const auto& [lRecord, lItem] : lSeen)
    if (lItem.Path == lFolder.Path() + QStringLiteral("one/two/three/streamed.txt")) {
      lFoundInImage = true;
      EXPECT_NE(lItem.Attributes & cMftAlternateStreams, 0u);
    }
  EXPECT_TRUE(lFoundInImage);
}

// Any number of threads may wait for a background fill, and none returns before the fill
// has ended (its end is held at an observer of the complete index).
TEST(NtfsMftScan, EveryWaiterReturnsOnlyAfterTheBackgroundFill)
{
  NTFS_IMAGE_OR_SKIP(lImage, QStringLiteral("ntfs/ntfs-512.img.xz"));
  const TImageFolder lFolder(lImage.Path());
  const Ref<THierarchicalMftRoot> lRoot = Make<THierarchicalMftRoot>(lFolder.Path(), true);
  struct TGate : TInterfacedObject, IObserver<THierarchicalMftRoot*>
  {
    std::mutex Lock;
    std::condition_variable Changed;
    bool Reached = false;
    bool Open = false;
    void Update(THierarchicalMftRoot* const&, TElementOperation pOperation) override
    {
      if (pOperation != tvoFinished)
        return;
      std::unique_lock lGuard(Lock);
      Reached = true;
      Changed.notify_all();
      Changed.wait_for(lGuard, std::chrono::seconds(30), [this] { return Open; });
    }
  };
  const Ref<TGate> lGate = Make<TGate>();
  lRoot->RootObservers().Subscribe(lGate);
  lRoot->Scan();
  {
    std::unique_lock lGuard(lGate->Lock);
    ASSERT_TRUE(lGate->Changed.wait_for(lGuard, std::chrono::seconds(30), [&] { return lGate->Reached; }));
  }
  std::atomic<int> lReturned{0};
  std::vector<std::thread> lWaiters;
  for (int i = 0; i < 3; ++i)
    lWaiters.emplace_back([&] {
      lRoot->WaitForFill();
      ++lReturned;
    });
  // Time for the waiters to begin waiting; none may come back while the end is held.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(lReturned.load(), 0) << "a waiter returned before the fill had ended";
  {
    std::lock_guard lGuard(lGate->Lock);
    lGate->Open = true;
  }
  lGate->Changed.notify_all();
  for (std::thread& lWaiter : lWaiters)
    lWaiter.join();
  EXPECT_EQ(lReturned.load(), 3);
  EXPECT_TRUE(lRoot->GetState() & rsScanFinished);
}

// Mounted with ntfs-3g (root and /dev/fuse needed): the index of a scan's tree is kept by the
// root enumerator the tree names, and a folder an MFT enumerator listed is read again from
// that index (its files as the scan saw them, stream bit included); a folder listed
// natively, the volume root and a folder read afresh are not, and after a folder was read
// afresh the index answers no more.
TEST(NtfsMftMount, AFolderListedFromTheIndexIsReadAgainFromIt)
{
  if (::geteuid() != 0 || ::access("/dev/fuse", R_OK | W_OK) != 0)
    GTEST_SKIP() << "needs root and /dev/fuse to mount an image with ntfs-3g";
  if (!RunProgram(QStringLiteral("ntfs-3g"), {QStringLiteral("--version")}).Started)
    GTEST_SKIP() << "ntfs-3g is not installed";
  NTFS_IMAGE_OR_SKIP(lImage, QStringLiteral("ntfs/ntfs-4k.img.xz"));
  const QString lMount = lImage.Folder() + QStringLiteral("/mnt");
  ASSERT_TRUE(QDir().mkpath(lMount));
  NtfsTest::TNtfsMount lMounted(lImage.Path(), lMount);
  if (const QByteArray lErrors = lMounted.Mount(QStringLiteral("streams_interface=xattr")); !lErrors.isEmpty())
    GTEST_SKIP() << "ntfs-3g could not mount the image: " << lErrors.constData();
  ASSERT_TRUE(QDir(lMount).mkpath(QStringLiteral("one/two/three")));
  const QString lThree = lMount + QStringLiteral("/one/two/three/");
  ASSERT_TRUE(WriteAll(lThree + QStringLiteral("streamed.txt"), QByteArray("main stream")));
  ASSERT_EQ(
      ::setxattr(EncodeFileName(lThree + QStringLiteral("streamed.txt")).constData(), "user.extra", "stream", 6, 0), 0);

  // The scan root's own enumerator, and the tree a scan walks, which names it.
  QString lPath = lMount + u'/';
  const Ref<IHierarchicalEnumerator> lOwner = TMixedFileSystemEnumerator::CreateForPath(lPath, BackupOptions());
  auto* lOwnerMixed = dynamic_cast<TMixedFileSystemEnumerator*>(lOwner.get());
  ASSERT_NE(lOwnerMixed, nullptr);
  THierarchicalEnumeratorOptions lTreeOptions = BackupOptions();
  lTreeOptions.RootEnumerator = lOwner;
  const Ref<IHierarchicalEnumerator> lTree = TMixedFileSystemEnumerator::CreateForPath(lPath, lTreeOptions);
  auto* lTreeMixed = dynamic_cast<TMixedFileSystemEnumerator*>(lTree.get());
  ASSERT_NE(lTreeMixed, nullptr);
  EXPECT_FALSE(lOwnerMixed->GetPublishedIndex()) << "nothing is filled before a child lists";
  const auto lReadAgain = [&](const QString& pFolder, std::initializer_list<THierarchicalEnumeratorFlag> pMore) {
    THierarchicalEnumeratorOptions lOptions = BackupOptions(pMore);
    lOptions.Flags.Include(heoNoRecursive);
    lOptions.RootEnumerator = lOwner;
    QString lFolder = pFolder;
    return TMixedFileSystemEnumerator::CreateForPath(lFolder, lOptions);
  };

  // The first level is listed natively; the first item of a child starts the fill, and the
  // folders met after its end are listed from the index.
  bool lListed = false;
  while (lTree->Next()) {
    if (!lTree->IsFolder() || lTree->GetObjectName() != u"one")
      continue;
    const Ref<IHierarchicalEnumerator> lOne = lTree->GetChildHierarchicalEnumerator();
    ASSERT_NE(dynamic_cast<TMixedFileSystemEnumerator*>(lOne.get()), nullptr);
    ASSERT_TRUE(lOne->Next());
    const Ref<THierarchicalMftRoot> lIndex = lTreeMixed->GetRoot();
    lIndex->WaitForFill();
    ASSERT_TRUE(lIndex->GetState() & rsScanFinished) << lIndex->GetFillError().toStdString();
    EXPECT_EQ(lOwnerMixed->GetPublishedIndex(), lIndex);
    ASSERT_EQ(lOne->GetObjectName(), QStringLiteral("two"));
    const Ref<IHierarchicalEnumerator> lTwo = lOne->GetChildHierarchicalEnumerator();
    std::map<int64_t, TScanned> lSeen;
    Walk(lTwo, lSeen);
    lListed = true;
  }
  ASSERT_TRUE(lListed);

  const Ref<IHierarchicalEnumerator> lAgain = lReadAgain(lThree, {});
  ASSERT_NE(dynamic_cast<THierarchicalMftEnumerator*>(lAgain.get()), nullptr);
  bool lFound = false;
  while (lAgain->Next())
    if (lAgain->GetObjectName() == u"streamed.txt") {
      lFound = true;
      EXPECT_NE(lAgain->GetAttributes() & cMftAlternateStreams, 0u);
      EXPECT_EQ(lAgain->GetSize(), 11);
    }
  EXPECT_TRUE(lFound);
  EXPECT_FALSE(lReadAgain(lMount + QStringLiteral("/one/"), {})) << "a folder listed natively";
  EXPECT_EQ(dynamic_cast<THierarchicalMftEnumerator*>(lReadAgain(lMount + u'/', {}).get()), nullptr);
  EXPECT_FALSE(lReadAgain(lThree, {heoNoCaching})) << "a folder read afresh";
  EXPECT_FALSE(lOwnerMixed->GetPublishedIndex());
  EXPECT_FALSE(lReadAgain(lThree, {}));
}

#undef NTFS_IMAGE_OR_SKIP
