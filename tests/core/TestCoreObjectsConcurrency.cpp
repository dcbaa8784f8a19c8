// Reference counting under threads: an object dies exactly once, on whichever thread drops
// its last reference, however the releases race.
#include "core/base/Qiv.Core.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

class TTracked : public TDisposableObject
{
public:
  TTracked(std::atomic<int>& pDisposed, std::atomic<int>& pDestroyed)
      : fDisposed(pDisposed)
      , fDestroyed(pDestroyed)
  {
  }
  ~TTracked() override { fDestroyed.fetch_add(1); }
  void Dispose() override { fDisposed.fetch_add(1); }

private:
  std::atomic<int>& fDisposed;
  std::atomic<int>& fDestroyed;
};

TEST(CoreObjectsConcurrency, LastTwoReferencesDroppedAtOnceDestroyExactlyOnce)
{
  constexpr int cRounds = 2000;
  std::atomic<int> lDisposed{0};
  std::atomic<int> lDestroyed{0};
  for (int lRound = 0; lRound < cRounds; ++lRound) {
    Ref<IDisposable> lFirst = Make<TTracked>(lDisposed, lDestroyed);
    Ref<IDisposable> lSecond = lFirst;
    std::atomic<int> lReady{0};
    // Both threads stay ready to run while they wait for each other, so that they drop
    // their references at the same moment; the one that waits gives its processor up, so
    // that on a busy machine the other one gets there without waiting out a time slice.
    auto lDrop = [&lReady](Ref<IDisposable> pRef) {
      lReady.fetch_add(1);
      while (lReady.load() < 2)
        std::this_thread::yield();
      pRef.Reset();
    };
    std::thread lA(lDrop, std::move(lFirst));
    std::thread lB(lDrop, std::move(lSecond));
    lA.join();
    lB.join();
  }
  EXPECT_EQ(lDestroyed.load(), cRounds);
  EXPECT_EQ(lDisposed.load(), cRounds);
}

TEST(CoreObjectsConcurrency, ManyThreadsCopyingAndDroppingKeepTheCountExact)
{
  std::atomic<int> lDisposed{0};
  std::atomic<int> lDestroyed{0};
  Ref<TTracked> lShared = Make<TTracked>(lDisposed, lDestroyed);
  std::vector<std::thread> lThreads;
  for (int t = 0; t < 8; ++t)
    lThreads.emplace_back([lShared] {
      for (int i = 0; i < 20000; ++i) {
        Ref<IDisposable> lCopy = lShared;
        Ref<IInterface> lAnother = lCopy;
      }
    });
  for (auto& lThread : lThreads)
    lThread.join();
  EXPECT_EQ(lShared->RefCount(), 1);
  EXPECT_EQ(lDestroyed.load(), 0);
  lShared.Reset();
  EXPECT_EQ(lDestroyed.load(), 1);
}

} // namespace
