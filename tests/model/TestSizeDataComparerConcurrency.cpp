// The shared size-data comparer when several threads ask for it at once.
#include "model/Qiv.VizoZorerEvorizizuz.SizeData.Comparer.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

TEST(SizeDataComparerConcurrency, ThreadsObtainTheSameInstance)
{
  constexpr int cThreads = 8;
  std::atomic<int> lWaiting{cThreads};
  std::vector<IComparer<Ref<IBasicSizeData>>*> lSeen(cThreads, nullptr);
  std::vector<std::thread> lThreads;
  for (int i = 0; i < cThreads; ++i)
    lThreads.emplace_back([&, i] {
      // All threads start asking together.
      lWaiting.fetch_sub(1);
      while (lWaiting.load() > 0)
        std::this_thread::yield();
      lSeen[i] = TSizeDataComparer::GetInstance().get();
    });
  for (std::thread& lThread : lThreads)
    lThread.join();
  ASSERT_NE(lSeen[0], nullptr);
  for (IComparer<Ref<IBasicSizeData>>* lInstance : lSeen)
    EXPECT_EQ(lInstance, lSeen[0]);
}

} // namespace
