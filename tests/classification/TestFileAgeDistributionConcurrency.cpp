// Many scan threads adding files and whole distributions to one file-age distribution while
// a reader takes its entries and writes it: no addition is lost.
#include "classification/Qiv.FileAge.h"
#include "tests/classification/FileAgeTestItems.h"

#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

TEST(FileAgeDistributionConcurrency, ConcurrentAdditionsAreAllCounted)
{
  constexpr int cThreads = 4;
  constexpr int cFiles = 2000;
  const auto lTotal = Make<TFileAgeDistribution>(Ref<IFileAges>(Make<TFileAges>(true)));
  const TDateTime lToday = lTotal->Today();
  // Per thread: files of all ages, and a level's distribution added as a whole.
  const double cDays[] = {0.5, 3, 20, 100, 300, 700, 5000};
  std::atomic<bool> lDone{false};

  std::thread lReader([&] {
    QTemporaryDir lFolder;
    do {
      // Entries only grow while threads add.
      int64_t lFiles = 0;
      for (const Ref<IBasicSizeData>& lItem : lTotal->GetItems())
        lFiles += lItem->GetFiles();
      EXPECT_GE(lFiles, 0);
      TXMLFileStream lStream(lFolder.filePath(QStringLiteral("ages.xml")), false, QStringLiteral("UTF-8"));
      lStream.StartDocument();
      lTotal->WriteToXML(lStream, QStringLiteral("FileAgeDistribution"));
      lStream.EndDocument();
    } while (!lDone);
  });
  std::vector<std::thread> lThreads;
  for (int lThread = 0; lThread < cThreads; ++lThread)
    lThreads.emplace_back([&] {
      const auto lLevel = Make<TFileAgeDistribution>(lTotal->GetFileAges());
      for (int i = 0; i < cFiles; ++i) {
        const auto lFile = Make<TAgeTestFile>(DaysBefore(lToday, cDays[i % 7]), 10, 16);
        lTotal->AddFile(lFile, dtLastChange, lFile);
        lLevel->AddFile(lFile, dtLastChange, lFile);
      }
      lTotal->AddDistribution(lLevel);
    });
  for (std::thread& lThread : lThreads)
    lThread.join();
  lDone = true;
  lReader.join();

  for (int lInterval = 0; lInterval < 7; ++lInterval) {
    const Ref<IBasicSizeData> lItem = lTotal->GetItem(lInterval);
    const int64_t lFiles = 2 * cThreads * ((cFiles + 6 - lInterval) / 7);
    EXPECT_EQ(lItem->GetFiles(), lFiles) << lInterval;
    EXPECT_EQ(lItem->GetSize(), 10 * lFiles) << lInterval;
    EXPECT_EQ(lItem->GetAllocated(), 16 * lFiles) << lInterval;
  }
}
