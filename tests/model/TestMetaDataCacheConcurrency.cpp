// Metadata caches shared between threads: concurrent readers ask the supplier once per
// column, main-thread requests come back through the update callback from the pool, and
// Dispose races with running queries and writers.
#include "model/Qiv.MetaData.Cache.h"
#include "tests/model/MetaDataTestSupport.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/TestSupport.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <latch>
#include <mutex>
#include <thread>
#include <vector>

namespace {

const TShellColumnId cColumns[] = {TShellColumns::Size(), TShellColumns::Name(), TViewTypeHelper::ToMetaData(vt_Owner),
                                   TViewTypeHelper::ToMetaData(vt_MD5), TMetaDataCache::ItemIdListColumn()};

// Counts the calls per column.
class TCountingSupplier : public TInterfacedObject, public virtual IMetaDataSupplier
{
public:
  void GetMetaData(QVariant& Value, const Ref<IMetaDataFormatter>&, const TShellColumnId& Column, bool&) override
  {
    for (size_t i = 0; i < std::size(cColumns); ++i)
      if (cColumns[i] == Column)
        fCalls[i].fetch_add(1);
    std::this_thread::yield(); // widen the window in which others ask for the same column
    Value = QVariant(qint64(Column.Column.pid));
  }
  int Calls(size_t pIndex) const { return fCalls[pIndex].load(); }

private:
  std::atomic<int> fCalls[std::size(cColumns)] = {};
};

TEST(MetaDataCacheConcurrency, ConcurrentReadersAskTheSupplierOncePerColumn)
{
  constexpr int cRounds = 200;
  for (int lRound = 0; lRound < cRounds; ++lRound) {
    Ref<TCountingSupplier> lSupplier = Make<TCountingSupplier>();
    Ref<TMetaDataCache> lCache = Make<TMetaDataCache>(lSupplier, TMetaDataUpdated(), true);
    std::latch lStart(cThreads);
    std::atomic<int> lWrong{0};
    RunOnThreads(cThreads, [&](int pThread) {
      lStart.arrive_and_wait();
      for (size_t i = 0; i < std::size(cColumns); ++i) {
        const TShellColumnId& lColumn = cColumns[(i + size_t(pThread)) % std::size(cColumns)];
        QVariant lValue;
        lCache->GetValue(lValue, lColumn, nullptr, true);
        if (lValue.toLongLong() != qint64(lColumn.Column.pid))
          lWrong.fetch_add(1);
      }
    });
    EXPECT_EQ(lWrong.load(), 0);
    for (size_t i = 0; i < std::size(cColumns); ++i)
      ASSERT_EQ(lSupplier->Calls(i), 1) << "column " << i << " in round " << lRound;
    lCache->Dispose();
  }
}

TEST(MetaDataCacheConcurrency, MainThreadRequestsComeBackThroughTheCallback)
{
  constexpr int cCaches = 40;
  const TShellColumnId lColumns[] = {TViewTypeHelper::ToMetaData(vt_Owner), TViewTypeHelper::ToMetaData(vt_MD5),
                                     TShellColumns::Name()};
  TUpdateRecorder lUpdates;
  std::vector<Ref<TMetaDataCache>> lCaches;
  std::vector<Ref<TCountingSupplier>> lSuppliers;
  for (int i = 0; i < cCaches; ++i) {
    lSuppliers.push_back(Make<TCountingSupplier>());
    lCaches.push_back(Make<TMetaDataCache>(lSuppliers.back(), lUpdates.Callback(), true));
  }
  // The main thread asks each column a few times, as repaints do, while queries run.
  for (int lRepaint = 0; lRepaint < 3; ++lRepaint)
    for (const Ref<TMetaDataCache>& lCache : lCaches)
      for (const TShellColumnId& lColumn : lColumns) {
        QVariant lValue;
        lCache->GetValue(lValue, lColumn, nullptr, true);
        EXPECT_TRUE(IsNullVariant(lValue) || lValue.toLongLong() == qint64(lColumn.Column.pid));
      }
  const size_t lExpected = size_t(cCaches) * std::size(lColumns);
  ASSERT_TRUE(lUpdates.WaitFor(lExpected));
  for (std::thread::id lThread : lUpdates.Threads())
    EXPECT_NE(lThread, std::this_thread::get_id());
  for (int i = 0; i < cCaches; ++i) {
    for (const TShellColumnId& lColumn : lColumns) {
      QVariant lValue;
      lCaches[size_t(i)]->GetValue(lValue, lColumn, nullptr, false);
      EXPECT_EQ(lValue.toLongLong(), qint64(lColumn.Column.pid));
    }
    lCaches[size_t(i)]->Dispose();
  }
  EXPECT_EQ(lUpdates.Columns().size(), lExpected);
  int lCalls = 0;
  for (const Ref<TCountingSupplier>& lSupplier : lSuppliers)
    for (size_t i = 0; i < std::size(cColumns); ++i)
      lCalls += lSupplier->Calls(i);
  EXPECT_EQ(lCalls, int(lExpected));
}

// A value set on another thread (a scan setting a volume's figures) is in the update
// callback while the owner disposes the cache: Dispose returns only once that callback has
// left, so the owner, which the callback names, may go after it.
TEST(MetaDataCacheConcurrency, DisposeWaitsForACallbackOfAValueSetOnAnotherThread)
{
  std::mutex lLock;
  std::condition_variable lChanged;
  bool lInside = false, lRelease = false, lDisposed = false;
  const Ref<TMetaDataCache> lCache = Make<TMetaDataCache>(
      Make<TCountingSupplier>(),
      [&](const TShellColumnId&) {
        std::unique_lock lGuard(lLock);
        lInside = true;
        lChanged.notify_all();
        lChanged.wait(lGuard, [&] { return lRelease; });
      },
      true);
  std::thread lWriter(
      [&] { lCache->SetValue(TShellColumns::Path(), QVariant(qint64(1)), TMetaDataCache::cNeverExpires); });
  {
    std::unique_lock lGuard(lLock);
    lChanged.wait(lGuard, [&] { return lInside; });
  }
  std::thread lDisposer([&] {
    lCache->Dispose();
    std::lock_guard lGuard(lLock);
    lDisposed = true;
    lChanged.notify_all();
  });
  {
    // Dispose must not come back while the callback runs. Without the wait it comes back at
    // once; this gives it a while to, and then lets the callback go.
    std::unique_lock lGuard(lLock);
    EXPECT_FALSE(lChanged.wait_for(lGuard, std::chrono::milliseconds(300), [&] { return lDisposed; }))
        << "Dispose returned while another thread was in the update callback";
    lRelease = true;
    lChanged.notify_all();
  }
  lWriter.join();
  lDisposer.join();
  EXPECT_TRUE(lDisposed);
  // No callback after Dispose: a value set now calls nobody.
  lCache->SetValue(TShellColumns::Size(), QVariant(qint64(2)), TMetaDataCache::cNeverExpires);
}

TEST(MetaDataCacheConcurrency, NoCallbackAfterDisposeReturnsWhileWritersAndQueriesRun)
{
  constexpr int cCaches = 30;
  struct TSlot
  {
    Ref<TMetaDataCache> Cache;
    std::atomic<bool> Disposed{false};
  };
  std::vector<TSlot> lSlots(cCaches);
  std::atomic<int> lLateCallbacks{0};
  // Neither the queries of the pool nor a writer's SetValue on another thread call back
  // once Dispose has returned: the callback points to the cache's owner, which may be gone
  // then. (Dispose waits for the callbacks that began before it.)
  for (TSlot& lSlot : lSlots)
    lSlot.Cache = Make<TMetaDataCache>(
        Make<TCountingSupplier>(),
        [&lSlot, &lLateCallbacks](const TShellColumnId&) {
          if (lSlot.Disposed.load())
            lLateCallbacks.fetch_add(1);
        },
        true);
  std::atomic<bool> lStop{false};
  std::latch lWriterKnown(1);
  std::thread lWriters([&] {
    lWriterKnown.count_down();
    for (int i = 0; !lStop.load(); ++i) {
      TSlot& lSlot = lSlots[size_t(i % cCaches)];
      lSlot.Cache->SetValue(TShellColumns::Path(), QVariant(qint64(i)), TMetaDataCache::cNeverExpires);
      QVariant lValue;
      lSlot.Cache->GetValue(lValue, TShellColumns::Size(), nullptr, true);
      if (i % 7 == 0)
        lSlot.Cache->Clear();
      if (i % 5 == 0)
        lSlot.Cache->Remove(TViewTypeHelper::ToMetaData(vt_Owner));
    }
  });
  lWriterKnown.wait();
  for (TSlot& lSlot : lSlots) {
    QVariant lValue;
    lSlot.Cache->GetValue(lValue, TViewTypeHelper::ToMetaData(vt_Owner), nullptr, true);
    lSlot.Cache->GetValue(lValue, TViewTypeHelper::ToMetaData(vt_MD5), nullptr, true);
  }
  for (TSlot& lSlot : lSlots) {
    lSlot.Cache->Dispose();
    lSlot.Disposed = true;
  }
  lStop = true;
  lWriters.join();
  EXPECT_EQ(lLateCallbacks.load(), 0);
}

} // namespace
