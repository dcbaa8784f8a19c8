/*
 * Runs two treemap items on the global worker pool to show how a newer request overtakes an older
 * one. A gate stops the old item inside its data callback, the test then raises the latest logical
 * time and opens the gate, and the old item finds itself outdated. Atomics carry the times and
 * counters between threads, and a condition variable announces the finished picture.
 */
#include "core/threading/ThreadPool.h"
#include "tests/treemap/TreemapTestSupport.h"

#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

namespace {
// Holds the provider's thread at its first child until the test opens it.
class TTreemapTestGate
{
public:
  void Arrive()
  {
    std::unique_lock lLock(fMutex);
    fArrived = true;
    fChanged.notify_all();
    // Waiting releases the mutex, so Open can get in. Once open the gate stays open, and the time
    // limit keeps a failed test from blocking a pool thread for good.
    fChanged.wait_for(lLock, std::chrono::seconds(30), [this] { return fOpen; });
  }
  bool WaitArrived()
  {
    std::unique_lock lLock(fMutex);
    // Answers false if nobody arrived within the limit; an arrival before this call is remembered
    // and counts.
    return fChanged.wait_for(lLock, std::chrono::seconds(30), [this] { return fArrived; });
  }
  void Open()
  {
    std::lock_guard lLock(fMutex);
    fOpen = true;
    fChanged.notify_all();
  }

private:
  std::mutex fMutex;
  std::condition_variable fChanged;
  bool fArrived = false;
  bool fOpen = false;
};
} // namespace

// A resize during a layout: the control's newer request (logical time 2) makes the older item
// stop at its next check, and only the newer item reports its picture.
TEST(TreemapWorkerConcurrency, NewerRequestCancelsTheOlderItem)
{
  TTreemapTestTree lTree(u"root"_qs, 300);
  for (int i = 0; i < 30; ++i)
    lTree.Add(0, QStringLiteral("f%1").arg(i), 10);
  std::atomic<int64_t> lLatest{1};
  // Stays 0 throughout, so no newer picture is ever reported as shown and the old item can be
  // cancelled only through the latest time.
  std::atomic<int64_t> lCurrent{0};
  std::atomic<int> lDeliveredOld{0};
  std::atomic<int> lDeliveredNew{0};
  TTreemapTestGate lGate;
  std::mutex lDeliveryMutex;
  std::condition_variable lDelivery;

  auto lMakeItem = [&](int64_t pTime, const QRect& pRect, std::atomic<int>& pDelivered) {
    Ref<TTreemapWorkItem> lItem = Make<TTreemapWorkItem>();
    lTree.Attach(*lItem);
    lItem->SetLogicalTime(pTime);
    lItem->SetFlags(TTreemapFlags{tmfTerminateOutdatedWorker});
    lItem->SetZoomRect(pRect);
    lItem->SetClientRect(pRect);
    // The report must not need the test's thread, which blocks in the waits below.
    lItem->SetFireOnWorkDoneSynchronized(false);
    lItem->OnGetCurrentLogicalTime = [&](int64_t& pLatest, int64_t& pCurrentTime) {
      pLatest = lLatest.load();
      pCurrentTime = lCurrent.load();
    };
    lItem->SetOnWorkDone([&pDelivered, &lDeliveryMutex, &lDelivery](const Ref<IWorkItem>&) {
      // Counting under the mutex keeps the waiting thread from missing the notification between
      // its test and its sleep.
      std::lock_guard lLock(lDeliveryMutex);
      ++pDelivered;
      lDelivery.notify_all();
    });
    return lItem;
  };
  Ref<TTreemapWorkItem> lOld = lMakeItem(1, QRect(0, 0, 200, 100), lDeliveredOld);
  // Calls end when the item terminates itself, which comes before its status reads Canceled.
  std::atomic<int> lOldChildCalls{0};
  // Replaces the callback set by Attach. The request for the root has parent id 0 and is neither
  // counted nor held.
  lOld->OnGetChildData = [&](TTreemapElementID pParentID, int pIndex, TTreemapElementID, ITreeMapWorkItem&,
                             TTreemapItem& pData) {
    if (pParentID != 0)
      ++lOldChildCalls;
    if (pParentID != 0 && pIndex == 0)
      lGate.Arrive();
    lTree.Fill(pParentID, pIndex, pData);
  };
  TWorkerPool::GlobalInstance()->AddWorkItem(Ref<IWorkItem>(lOld));
  ASSERT_TRUE(lGate.WaitArrived());

  // Has to come before the gate opens; otherwise the old item could pass its next check and ask
  // for more children.
  lLatest = 2;
  Ref<TTreemapWorkItem> lNew = lMakeItem(2, QRect(0, 0, 400, 300), lDeliveredNew);
  lGate.Open();
  TWorkerPool::GlobalInstance()->AddWorkItem(Ref<IWorkItem>(lNew));
  ASSERT_TRUE(lOld->WaitFor());
  ASSERT_TRUE(lNew->WaitFor());
  {
    // the completion is delivered after the status is final
    std::unique_lock lLock(lDeliveryMutex);
    ASSERT_TRUE(lDelivery.wait_for(lLock, std::chrono::seconds(30), [&] { return lDeliveredNew.load() > 0; }));
  }

  EXPECT_EQ(lOld->GetStatus(), TTaskStatus::Canceled);
  EXPECT_EQ(lNew->GetStatus(), TTaskStatus::Completed);
  EXPECT_EQ(lOldChildCalls.load(), 1) << "the old item stopped at the check after the newer request";
  EXPECT_EQ(lNew->CachedElementsRoot().Children.size(), 30u);
  EXPECT_EQ(lNew->ClientBitmap().size(), QSize(400, 300));
  EXPECT_EQ(lDeliveredOld.load(), 0);
  EXPECT_EQ(lDeliveredNew.load(), 1);
}
