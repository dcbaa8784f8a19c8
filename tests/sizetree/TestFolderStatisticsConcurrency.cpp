// Statistics of folders summed when asked while eight scan threads build the tree and
// readers holding the root's arrays ask them again and again.
#include "tests/sizetree/FolderStatisticsTestSupport.h"
#include "tests/sizetree/ScanJobQueue.h"

#include <condition_variable>
#include <deque>
#include <gtest/gtest.h>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

using FolderStatisticsConcurrency = FolderStatistics;

// Each scan job makes its folder's children, queues them and then publishes its own level, so
// eight threads grow a random tree of 3000 folders from the root down. Two readers keep summing
// the root's arrays meanwhile, and at the end the tree is compared with the shape it was built
// from.
TEST_F(FolderStatisticsConcurrency, EightScanThreadsWhileReadersAskRepeatedly)
{
  constexpr int cFolders = 3000;
  std::mt19937 lRandom(11);
  std::vector<TLevel> lShape(cFolders);
  for (int lIndex = 0; lIndex < cFolders; ++lIndex) {
    // A parent has a smaller index than its child, so index 0 is the root and no cycle can arise.
    // For folder 100 the parent comes from 0 to 99 in about one case of three and otherwise from
    // 60 to 99, which mixes wide and deep subtrees.
    if (lIndex > 0)
      lShape[size_t(lIndex)].Parent =
          std::uniform_int_distribution<int>(lRandom() % 3 == 0 ? 0 : std::max(0, lIndex - 40), lIndex - 1)(lRandom);
    lShape[size_t(lIndex)].Files = std::uniform_int_distribution<int>(0, 4)(lRandom);
    lShape[size_t(lIndex)].Size = std::uniform_int_distribution<int64_t>(0, 5000)(lRandom);
    lShape[size_t(lIndex)].Extension = std::uniform_int_distribution<int>(0, 2)(lRandom);
    lShape[size_t(lIndex)].Owner = std::uniform_int_distribution<int>(0, 1)(lRandom);
    lShape[size_t(lIndex)].AgeDays = std::uniform_int_distribution<int>(0, 1000)(lRandom);
  }
  std::vector<std::vector<int>> lChildren(cFolders);
  for (int lIndex = 1; lIndex < cFolders; ++lIndex)
    lChildren[size_t(lShape[size_t(lIndex)].Parent)].push_back(lIndex);

  // Sized before a thread starts: the jobs write different elements, and the vector must not
  // reallocate under them.
  fNodes.assign(cFolders, nullptr);
  fNodes[0] = MakeRootFolder(fRoot.get());
  const Ref<IFolderData> lRootNode = fNodes[0];
  std::vector<std::atomic<IFolderData*>> lPublished(cFolders);
  for (auto& lSlot : lPublished)
    lSlot = nullptr;

  TScanJobQueue lJobs;
  lJobs.Put(0);
  std::atomic<bool> lBuilding{true};
  auto lScan = [&] {
    int lIndex = 0;
    while (lJobs.Take(lIndex)) {
      const Ref<IFolderData> lNode = fNodes[size_t(lIndex)];
      for (int lChild : lChildren[size_t(lIndex)]) {
        // The node must be stored before its index is queued, because the thread that takes the
        // job reads it from fNodes at once.
        fNodes[size_t(lChild)] = lNode->CreateSubItem(Make<TFolderTestItem>(QStringLiteral("d%1").arg(lChild), true));
        lJobs.Put(lChild);
      }
      Publish(lNode, LevelOf(fRoot.get(), lShape[size_t(lIndex)]), lShape[size_t(lIndex)].Files > 0);
      lJobs.Done();
    }
  };
  // Readers hold the root's arrays and ask them again and again: the counts only grow.
  std::atomic<int> lShrunk{0};
  auto lRead = [&] {
    const Ref<ICustomAssocSizeArray> lExtensions = lRootNode->GetExtensionSizeArray();
    const Ref<ICustomAssocSizeArray> lUsers = lRootNode->GetUserSizeArray();
    int64_t lLastFiles = 0;
    while (lBuilding.load()) {
      int64_t lFiles = 0;
      for (const TSums& lSums : {SumsOf(lExtensions)})
        for (const auto& lValue : lSums)
          lFiles += lValue.first;
      int64_t lUserFiles = 0;
      for (const auto& lValue : SumsOf(lUsers))
        lUserFiles += lValue.first;
      // Counted here and checked after the join. The first sum is compared with zero; the owners
      // are summed only to ask that array as well.
      if (lFiles < lLastFiles)
        lShrunk++;
      lLastFiles = lFiles;
      (void)lUserFiles;
    }
  };
  std::vector<std::thread> lReaders;
  for (int lReader = 0; lReader < 2; ++lReader)
    lReaders.emplace_back(lRead);
  std::vector<std::thread> lThreads;
  for (int lThread = 0; lThread < 8; ++lThread)
    lThreads.emplace_back(lScan);
  for (std::thread& lThread : lThreads)
    lThread.join();
  // Cleared after the scan threads have ended, so the readers overlap the whole build and are
  // joined before the final check.
  lBuilding = false;
  for (std::thread& lReader : lReaders)
    lReader.join();

  EXPECT_EQ(lShrunk.load(), 0);
  ExpectSums(lShape);
}

} // namespace
