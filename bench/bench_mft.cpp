// The master-file-table path on a large table: an image of KORVALIN_MFT_RECORDS records
// (default 1,000,000) built from the records of the 4 KiB fixture image (its system records
// as they are, then folders and files made from one folder and one file record of it, with
// names and parents varied and the update sequence fix-up computed again), written once
// into a temporary folder, so that it lies in the page cache when it is read.
//
// - BM_ReadTable: the table reader alone (pieces of 256 KiB read on its threads, every
//   record fixed up and decoded); bytes per second of the table.
// - BM_FillIndex: the whole fill of a root's index (the reader, the dictionaries, the
//   sub-folder lists), the time of one scan of the image. Every tenth record is a folder
//   below a random earlier one; the nine files after it share one random folder.
// - BM_AddFiles: the file dictionary alone with every name in a random folder (no two
//   neighbours share one): the worst case of its lookups.
//
//   bench_mft [--benchmark_filter=...]
#include "enumerators/ntfs/Qiv.IO.Ntfs.MftIndex.h"
#include "enumerators/ntfs/Qiv.IO.Ntfs.MftReader.h"
#include "tests/enumerators/MftReaderTestSeam.h"
#include "tests/enumerators/NtfsRecordBuilder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

constexpr uint32_t cRecordSize = 1024;
constexpr uint32_t cClusterSize = 4096;
constexpr int64_t cSystemRecords = 24;

QByteArray ExpandFixture(const QString& pRelative)
{
  const QByteArray lCommand =
      "xz -dc '" + QString::fromUtf8(KORVALIN_FIXTURES_DIR).toUtf8() + '/' + pRelative.toUtf8() + "'";
  QByteArray lResult;
  if (FILE* lPipe = ::popen(lCommand.constData(), "r")) {
    char lBuffer[65536];
    size_t lRead = 0;
    while ((lRead = std::fread(lBuffer, 1, sizeof(lBuffer), lPipe)) > 0)
      lResult.append(lBuffer, qsizetype(lRead));
    ::pclose(lPipe);
  }
  return lResult;
}

// Moves each sector's last word into the update sequence array again.
void Protect(std::vector<uint8_t>& pRecord)
{
  uint16_t lUsaOffset = 0, lUsaCount = 0, lUsn = 0;
  std::memcpy(&lUsaOffset, pRecord.data() + 4, 2);
  std::memcpy(&lUsaCount, pRecord.data() + 6, 2);
  std::memcpy(&lUsn, pRecord.data() + lUsaOffset, 2);
  lUsn = uint16_t(lUsn + 1 == 0 ? 1 : lUsn + 1);
  std::memcpy(pRecord.data() + lUsaOffset, &lUsn, 2);
  for (uint16_t i = 1; i < lUsaCount; ++i) {
    uint8_t* lWord = pRecord.data() + size_t(i) * 512 - 2;
    std::memcpy(pRecord.data() + lUsaOffset + 2 * i, lWord, 2);
    std::memcpy(lWord, &lUsn, 2);
  }
}

// The first $FILE_NAME value of a fixed-up record.
uint8_t* FileNameValue(std::vector<uint8_t>& pRecord)
{
  uint16_t lOffset = 0;
  std::memcpy(&lOffset, pRecord.data() + 20, 2);
  for (;;) {
    uint32_t lType = 0, lLength = 0;
    std::memcpy(&lType, pRecord.data() + lOffset, 4);
    std::memcpy(&lLength, pRecord.data() + lOffset + 4, 4);
    if (lType == cNtfsEndOfAttributes || lLength == 0)
      return nullptr;
    if (lType == cNtfsFileName) {
      uint16_t lValue = 0;
      std::memcpy(&lValue, pRecord.data() + lOffset + 20, 2);
      return pRecord.data() + lOffset + lValue;
    }
    lOffset += uint16_t(lLength);
  }
}

class TBenchImage
{
public:
  static TBenchImage& Instance()
  {
    static TBenchImage sImage;
    return sImage;
  }
  const QString& Image() const { return fImage; }
  const QString& Folder() const { return fRoot; }
  int64_t TableBytes() const { return fRecords * cRecordSize; }
  int64_t Records() const { return fRecords; }
  bool Ok() const { return !fImage.isEmpty(); }

private:
  TBenchImage()
  {
    const char* lCount = std::getenv("KORVALIN_MFT_RECORDS");
    fRecords = std::max<int64_t>(lCount ? std::atoll(lCount) : 1000000, 100);
    const QByteArray lFixture = ExpandFixture(QStringLiteral("ntfs/ntfs-4k.img.xz"));
    if (lFixture.isEmpty())
      return;
    const QString lFixturePath = fFolder.filePath(QStringLiteral("fixture.img"));
    QFile lFixtureFile(lFixturePath);
    if (!lFixtureFile.open(QIODevice::WriteOnly) || lFixtureFile.write(lFixture) != lFixture.size())
      return;
    lFixtureFile.close();
    TNtfsVolume lSource(lFixturePath);
    // The templates: the system records, a folder and a file below the root.
    std::vector<std::vector<uint8_t>> lSystem(cSystemRecords);
    for (int64_t i = 0; i < cSystemRecords; ++i)
      lSource.ReadFileRecord(i, lSystem[size_t(i)]);
    std::vector<uint8_t> lFolderTemplate, lFileTemplate;
    TMultiMftItemData lItem;
    for (int64_t i = cSystemRecords;
         i < lSource.GetMftRecordCount() && (lFolderTemplate.empty() || lFileTemplate.empty()); ++i) {
      if (lSource.ReadItem(i, true, lItem) != TFileRecordState::InUse || lItem.NumberOfHardlinks != 1)
        continue;
      std::vector<uint8_t>& lTarget =
          (lItem.MftCommonHardlinkData.Attributes & cMftDirectory) != 0 ? lFolderTemplate : lFileTemplate;
      if (lTarget.empty() && lItem.MftUniqueHardlinkData[0].Name.size() >= 7) {
        lSource.ReadFileRecord(i, lTarget);
        TFileRecord::FixupMFT(lTarget);
      }
    }
    if (lFolderTemplate.empty() || lFileTemplate.empty())
      return;

    // Boot sector, then the table from cluster 1.
    const int64_t lTableClusters = (fRecords * cRecordSize + cClusterSize - 1) / cClusterSize;
    const int64_t lImageBytes = (1 + lTableClusters) * cClusterSize;
    QByteArray lImage(lImageBytes, '\0');
    std::memcpy(lImage.data(), lFixture.constData(), 512);
    const uint64_t lSectors = uint64_t(lImageBytes / 512);
    const uint64_t lMftLCN = 1;
    std::memcpy(lImage.data() + 40, &lSectors, 8);
    std::memcpy(lImage.data() + 48, &lMftLCN, 8);
    // Record 0: the table's own record, one extent, no bitmap (every record counts).
    std::vector<uint8_t> lRuns = {0x44};
    for (int i = 0; i < 4; ++i)
      lRuns.push_back(uint8_t(uint64_t(lTableClusters) >> (8 * i)));
    for (int i = 0; i < 4; ++i)
      lRuns.push_back(uint8_t(lMftLCN >> (8 * i)));
    const std::vector<uint8_t> lFirst =
        TNtfsRecordBuilder()
            .StandardInformation(1, 1, 1, 0x6)
            .FileName(5, QStringLiteral("$MFT"), 3)
            .NonResidentData(QString(), lTableClusters * cClusterSize, fRecords * cRecordSize, 0, 0, lRuns)
            .Build();
    char* lTable = lImage.data() + cClusterSize;
    std::memcpy(lTable, lFirst.data(), cRecordSize);
    for (int64_t i = 1; i < cSystemRecords; ++i)
      std::memcpy(lTable + i * cRecordSize, lSystem[size_t(i)].data(), cRecordSize);
    std::mt19937_64 lRandom(42);
    std::vector<int64_t> lFolders = {5};
    int64_t lGroupParent = -1;
    std::vector<uint8_t> lRecord;
    for (int64_t i = cSystemRecords; i < fRecords; ++i) {
      const bool lFolder = i % 10 == 0;
      lRecord = lFolder ? lFolderTemplate : lFileTemplate;
      uint8_t* lValue = FileNameValue(lRecord);
      // A folder goes below any folder made before; the files that follow it in the table
      // go together into one folder (a table fills record by record as files are made, so
      // the names of one folder mostly lie side by side).
      if (lFolder || lGroupParent < 0)
        lGroupParent = lFolders[lRandom() % lFolders.size()];
      const int64_t lParent = lGroupParent;
      std::memcpy(lValue, &lParent, 6);
      // The last three characters before the extension (or the end) carry the number.
      const uint8_t lLength = lValue[64];
      char16_t* lName = reinterpret_cast<char16_t*>(lValue + 66);
      int64_t lNumber = i;
      for (int lDigit = 0; lDigit < 5 && lDigit < lLength; ++lDigit, lNumber /= 36)
        lName[lLength - 1 - lDigit] = u"0123456789abcdefghijklmnopqrstuvwxyz"[lNumber % 36];
      const uint32_t lRecordNumber = uint32_t(i);
      std::memcpy(lRecord.data() + 44, &lRecordNumber, 4);
      Protect(lRecord);
      std::memcpy(lTable + i * cRecordSize, lRecord.data(), cRecordSize);
      if (lFolder)
        lFolders.push_back(i);
    }
    fImage = fFolder.filePath(QStringLiteral("table.img"));
    QFile lFile(fImage);
    if (!lFile.open(QIODevice::WriteOnly) || lFile.write(lImage) != lImage.size())
      fImage.clear();
    fRoot = fFolder.filePath(QStringLiteral("root")) + u'/';
    QDir().mkpath(fRoot);
    TMftReaderTestSeam::SetImageFolder(fRoot, fImage);
  }

  QTemporaryDir fFolder{QDir::tempPath() + QStringLiteral("/bench-mft-XXXXXX")};
  QString fImage;
  QString fRoot;
  int64_t fRecords = 0;
};

void BM_ReadTable(benchmark::State& pState)
{
  TBenchImage& lImage = TBenchImage::Instance();
  if (!lImage.Ok()) {
    pState.SkipWithError("the image could not be built (xz and the fixtures are needed)");
    return;
  }
  int64_t lDelivered = 0;
  for (auto _ : pState) {
    TReadFileMftEnumerator lReader(lImage.Image(), nullptr);
    lDelivered = 0;
    while (lReader.Next())
      ++lDelivered;
    benchmark::DoNotOptimize(lDelivered);
  }
  pState.counters["records"] = double(lDelivered);
  pState.SetBytesProcessed(pState.iterations() * lImage.TableBytes());
}
BENCHMARK(BM_ReadTable)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_FillIndex(benchmark::State& pState)
{
  TBenchImage& lImage = TBenchImage::Instance();
  if (!lImage.Ok()) {
    pState.SkipWithError("the image could not be built (xz and the fixtures are needed)");
    return;
  }
  uint64_t lFiles = 0;
  int lFolders = 0;
  Ref<THierarchicalMftRoot> lRoot;
  for (auto _ : pState) {
    // Freeing the previous index is not part of the fill.
    pState.PauseTiming();
    lRoot = nullptr;
    pState.ResumeTiming();
    lRoot = Make<THierarchicalMftRoot>(lImage.Folder(), false);
    lRoot->Scan();
    lFiles = lRoot->GetFiles()->GetFileCount();
    lFolders = lRoot->GetFolders()->GetCount();
  }
  pState.counters["files"] = double(lFiles);
  pState.counters["folders"] = double(lFolders);
  pState.SetBytesProcessed(pState.iterations() * lImage.TableBytes());
}
BENCHMARK(BM_FillIndex)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The file dictionary alone: 900,000 names added to 100,000 folders in random order.
void BM_AddFiles(benchmark::State& pState)
{
  TMftItemData lItem;
  lItem.MftHardlinkData.MftUniqueHardlinkData.Name = QStringLiteral("file00001.bin");
  std::vector<int64_t> lParents(900000);
  std::mt19937_64 lRandom(7);
  for (int64_t& lParent : lParents)
    lParent = int64_t(lRandom() % 100000) * 10;
  for (auto _ : pState) {
    const Ref<TFileDictionary> lFiles = Make<TFileDictionary>(133333);
    for (int64_t lParent : lParents) {
      lItem.MftHardlinkData.MftUniqueHardlinkData.ParentFRN = lParent;
      lFiles->AddFile(lItem);
    }
    pState.PauseTiming();
    lFiles->Clear();
    pState.ResumeTiming();
  }
  pState.SetItemsProcessed(pState.iterations() * int64_t(lParents.size()));
}
BENCHMARK(BM_AddFiles)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
