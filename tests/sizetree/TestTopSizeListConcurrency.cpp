// The list of the largest files under concurrent offers: it ends with exactly the N largest
// files, largest first, and its observers heard every addition and removal.
#include "sizetree/Qiv.VizoZorerEvorizizuz.TopSizeList.h"
#include "tests/sizetree/TopSizeListTestSupport.h"

#include <algorithm>
#include <barrier>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <thread>
#include <vector>

namespace {

// Counts additions and removals.
class TCountingObserver : public TInterfacedObject, public virtual IObserver<Ref<IHierarchicalObject>>
{
public:
  void Update(const Ref<IHierarchicalObject>&, TElementOperation pOperation) override
  {
    if (pOperation == tvoAdd)
      ++Added;
    else if (pOperation == tvoRemove)
      ++Removed;
  }
  std::atomic<int> Added{0};
  std::atomic<int> Removed{0};
};

TEST(TopSizeListConcurrency, ConcurrentOffersKeepExactlyTheLargest)
{
  constexpr int cThreads = 8;
  constexpr int cFilesPerThread = 3000;
  constexpr int cCapacity = 50;
  Ref<TListTestRoot> lRoot = Make<TListTestRoot>();
  Ref<TTopSizeFileList> lList = Make<TTopSizeFileList>(lRoot, cCapacity, false);
  Ref<TCountingObserver> lObserver = Make<TCountingObserver>();
  Supports<IObservable<Ref<IHierarchicalObject>>>(lList)->Subscribe(lObserver);

  // The files of each thread, made before the start; sizes repeat so that ties occur.
  std::vector<std::vector<Ref<TListTestFile>>> lFiles(cThreads);
  std::vector<int64_t> lAllSizes;
  std::mt19937_64 lRandom(20261217);
  std::uniform_int_distribution<int64_t> lSize(0, 20000);
  for (int t = 0; t < cThreads; ++t)
    for (int i = 0; i < cFilesPerThread; ++i) {
      const int64_t lValue = lSize(lRandom);
      lAllSizes.push_back(lValue);
      lFiles[t].push_back(Make<TListTestFile>(lRoot.get(), QStringLiteral("/data/%1/%2").arg(t).arg(i), lValue));
    }

  std::barrier lStart(cThreads);
  std::vector<std::thread> lThreads;
  for (int t = 0; t < cThreads; ++t)
    lThreads.emplace_back([&, t] {
      lStart.arrive_and_wait();
      for (const Ref<TListTestFile>& lFile : lFiles[t])
        lList->AddItem(lFile, false);
    });
  for (std::thread& lThread : lThreads)
    lThread.join();

  std::sort(lAllSizes.begin(), lAllSizes.end(), std::greater<>());
  lAllSizes.resize(cCapacity);
  std::vector<int64_t> lKept;
  for (const Ref<IHierarchicalObject>& lItem : lList->ToArray())
    lKept.push_back(lItem->GetSize());
  EXPECT_EQ(lKept, lAllSizes);
  EXPECT_EQ(lList->GetMinSizeNeeded(), lAllSizes.back() + 1);
  EXPECT_EQ(lObserver->Added.load() - lObserver->Removed.load(), cCapacity);
  lList->Dispose();
}

TEST(TopSizeListConcurrency, OffersRemovalsAndRefreshesMeetWithoutLosingOrder)
{
  constexpr int cCapacity = 20;
  Ref<TOperationsTestRoot> lRoot = Make<TOperationsTestRoot>();
  Ref<TTopSizeFileList> lList = Make<TTopSizeFileList>(lRoot, cCapacity, false);
  std::barrier lStart(4);
  std::vector<std::thread> lThreads;
  for (int t = 0; t < 2; ++t)
    lThreads.emplace_back([&, t] {
      lStart.arrive_and_wait();
      for (int i = 0; i < 2000; ++i)
        lList->AddItem(
            Make<TListTestFile>(lRoot.get(), QStringLiteral("/data/%1/f%2").arg(t).arg(i), 1 + (i * 7919) % 5000),
            i % 3 == 0);
    });
  lThreads.emplace_back([&] {
    lStart.arrive_and_wait();
    for (int i = 0; i < 200; ++i)
      lList->RemovePath(QStringLiteral("/data/%1").arg(i % 2));
  });
  lThreads.emplace_back([&] {
    lStart.arrive_and_wait();
    for (int i = 0; i < 200; ++i)
      lList->Refresh(false);
  });
  for (std::thread& lThread : lThreads)
    lThread.join();

  const QList<Ref<IHierarchicalObject>> lItems = lList->ToArray();
  EXPECT_LE(lItems.size(), cCapacity);
  for (qsizetype i = 1; i < lItems.size(); ++i)
    EXPECT_GE(lItems.at(i - 1)->GetSize(), lItems.at(i)->GetSize());
  lList->Dispose();
}

} // namespace
