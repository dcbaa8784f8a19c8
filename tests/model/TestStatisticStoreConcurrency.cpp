// The compact statistics storage shared between threads: interning the same texts at once,
// adding and publishing into one store from many threads, readers meanwhile, and age
// counters published from many threads.
#include "model/Qiv.FileAgeCounters.h"
#include "model/Qiv.StatisticStore.h"
#include "tests/support/TestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

TEST(StatisticStoreConcurrency, SameTextGivesSameIdOnEveryThread)
{
  constexpr int cTexts = 3000; // enough to make the table grow while threads look up
  std::vector<std::vector<TStatisticKeyId>> lIds(cThreads, std::vector<TStatisticKeyId>(cTexts));
  RunOnThreads(cThreads, [&](int pThread) {
    for (int i = 0; i < cTexts; ++i) {
      // Each thread walks the texts from another start, so that new texts meet.
      const int lText = (i + pThread * 397) % cTexts;
      lIds[size_t(pThread)][size_t(lText)] = TStatisticKeys::Intern(QStringLiteral(".race%1").arg(lText));
    }
  });
  for (int i = 0; i < cTexts; ++i) {
    for (int t = 1; t < cThreads; ++t)
      ASSERT_EQ(lIds[size_t(t)][size_t(i)], lIds[0][size_t(i)]) << i;
    ASSERT_EQ(TStatisticKeys::Text(lIds[0][size_t(i)]), QStringLiteral(".race%1").arg(i));
  }
}

TEST(StatisticStoreConcurrency, AddsAndPublishesFromManyThreadsSumExactly)
{
  constexpr int cLevels = 300;
  constexpr int cKeys = 40;
  std::vector<TStatisticKey> lKeys;
  for (int i = 0; i < cKeys; ++i)
    lKeys.push_back(TStatisticKeys::KeyOf(QStringLiteral(".sum%1").arg(i), {}));

  TStatisticStore lParent;
  TStatisticStore lRoot;
  std::atomic<bool> lDone{false};
  std::thread lReader([&] {
    // Reads while the store grows and is added to: totals only ever grow.
    int64_t lLastFiles = 0;
    while (!lDone.load()) {
      int64_t lFiles = 0;
      for (const TStatisticEntry& lEntry : lRoot.Snapshot())
        lFiles += lEntry.Files;
      EXPECT_GE(lFiles, lLastFiles);
      lLastFiles = lFiles;
    }
  });
  RunOnThreads(cThreads, [&](int pThread) {
    TStatisticAccumulator lLevel;
    for (int lLevelIndex = 0; lLevelIndex < cLevels; ++lLevelIndex) {
      lLevel.Clear();
      // New keys appear over time, so publishing meets both the shared and the growing path.
      const int lKeyCount = 1 + (lLevelIndex * cKeys) / cLevels;
      for (int f = 0; f < 5; ++f)
        lLevel.AddFile(lKeys[size_t((f * 7 + pThread + lLevelIndex) % lKeyCount)], 3, 4096);
      lParent.Add(lLevel);
      lRoot.Add(lLevel);
      lRoot.Add(lKeys[size_t(pThread % lKeyCount)], {1, 1, 0}); // a single add meanwhile
    }
  });
  lDone = true;
  lReader.join();

  int64_t lParentFiles = 0;
  int64_t lParentSize = 0;
  for (const TStatisticEntry& lEntry : lParent.Snapshot()) {
    lParentFiles += lEntry.Files;
    lParentSize += lEntry.Size;
  }
  EXPECT_EQ(lParentFiles, int64_t(cThreads) * cLevels * 5);
  EXPECT_EQ(lParentSize, int64_t(cThreads) * cLevels * 5 * 3);
  int64_t lRootFiles = 0;
  for (const TStatisticEntry& lEntry : lRoot.Snapshot())
    lRootFiles += lEntry.Files;
  EXPECT_EQ(lRootFiles, int64_t(cThreads) * cLevels * 6);
  // One entry per key, in key order.
  const std::vector<TStatisticEntry> lEntries = lRoot.Snapshot();
  EXPECT_LE(lEntries.size(), size_t(cKeys));
  for (size_t i = 1; i < lEntries.size(); ++i)
    EXPECT_LT(lEntries[i - 1].Key, lEntries[i].Key);
}

TEST(StatisticStoreConcurrency, StoresAddIntoEachOtherWithoutDeadlock)
{
  TStatisticStore lLeft;
  TStatisticStore lRight;
  const TStatisticKey lKey = TStatisticKeys::KeyOf(QStringLiteral(".crossed"), {});
  lLeft.Add(lKey, {1, 1, 1});
  lRight.Add(lKey, {1, 1, 1});
  RunOnThreads(2, [&](int pThread) {
    for (int i = 0; i < 2000; ++i) {
      if (pThread == 0) {
        lLeft.Add(lRight);
        lLeft.Subtract(lRight);
      } else {
        lRight.Add(lLeft);
        lRight.Subtract(lLeft);
      }
    }
  });
  // Finishing is the point: an operation between two stores never holds both locks.
  EXPECT_EQ(lLeft.Count(), 1);
  EXPECT_EQ(lRight.Count(), 1);
}

TEST(StatisticStoreConcurrency, AgeCountersPublishedFromManyThreads)
{
  TFileAgeCounters lRoot;
  lRoot.SetIntervalCount(4);
  RunOnThreads(cThreads, [&](int pThread) {
    TFileAgeAccumulator lLevel(4);
    for (int i = 0; i < 1000; ++i) {
      lLevel.Clear();
      lLevel.AddFile((i + pThread) % 4, 10, 4096);
      lLevel.AddFile(3, 1, 0);
      lRoot.Add(lLevel);
    }
  });
  int64_t lFiles = 0;
  for (const TStatisticValues& lValues : lRoot.Items())
    lFiles += lValues.Files;
  EXPECT_EQ(lFiles, int64_t(cThreads) * 1000 * 2);
  EXPECT_EQ(lRoot.Item(3).Files, int64_t(cThreads) * 1000 + int64_t(cThreads) * 250);
}

} // namespace
