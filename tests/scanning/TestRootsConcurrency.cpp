// The root base and the list of roots under threads: state bits changed from many threads,
// the remote storage service and the root operations published once, roots created, found
// and removed while others walk the list.
#include "tests/scanning/RootsTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QSet>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace RootsTest;

namespace {

// Runs pWork(index) on cThreads threads released together.
template <class TWork>
void RunTogether(TWork pWork)
{
  std::atomic<bool> lGo{false};
  std::vector<std::thread> lThreads;
  for (int i = 0; i < cThreads; ++i)
    lThreads.emplace_back([&lGo, &pWork, i] {
      while (!lGo.load())
        std::this_thread::yield();
      pWork(i);
    });
  lGo.store(true);
  for (std::thread& lThread : lThreads)
    lThread.join();
}

} // namespace

TEST(RootsConcurrency, EachStateBitIsReportedNewOnce)
{
  const Ref<TRoot> lRoot = Make<TRoot>(QStringLiteral("/data"));
  std::atomic<int> lNew{0};
  RunTogether([&](int i) {
    const TRootStates lBit = TRootStates(1) << (16 + i);
    for (int lRound = 0; lRound < 200; ++lRound) {
      if (lRoot->IncludeStates(rsScanning))
        ++lNew;
      lRoot->IncludeStates(lBit);
      lRoot->ExcludeStates(lBit);
    }
    lRoot->IncludeStates(lBit);
  });
  EXPECT_EQ(lNew.load(), 1);
  for (int i = 0; i < cThreads; ++i)
    EXPECT_TRUE(lRoot->HasState(TRootStates(1) << (16 + i))) << i;
  EXPECT_TRUE(lRoot->HasState(rsScanning));
}

TEST(RootsConcurrency, ServicesArePublishedOnce)
{
  TRegistrations lRegistrations;
  const Ref<TRoot> lRoot = Make<TRoot>(QStringLiteral("/data"));
  lRoot->SetRootEnumerator(Make<TEnumerator>(QStringLiteral("/data")));
  std::vector<Ref<IRemoteStorageService>> lServices(cThreads);
  std::vector<Ref<IRootOperations>> lOperations(cThreads);
  RunTogether([&](int i) {
    lServices[i] = lRoot->GetRemoteStorageService();
    lOperations[i] = lRoot->GetRootOperations();
    (void)lRoot->GetTitle();
  });
  for (int i = 0; i < cThreads; ++i) {
    EXPECT_EQ(lServices[i], lServices[0]) << i;
    EXPECT_EQ(lOperations[i], lOperations[0]) << i;
  }
  EXPECT_NE(lServices[0], nullptr);
  lRoot->Dispose();
}

TEST(RootsConcurrency, RootsComeAndGoWhileTheListIsWalked)
{
  TRegistrations lRegistrations;
  const Ref<TDSMCustomRoots> lRoots = Make<TDSMCustomRoots>();
  constexpr int cPerThread = 20;
  RunTogether([&](int i) {
    for (int n = 0; n < cPerThread; ++n) {
      // Every thread asks for the shared path too; half of the threads remove their own roots again.
      lRoots->CreateRootIfNotExists(QStringLiteral("/fake/shared"), true);
      const Ref<IHierarchicalRoot> lOwn =
          lRoots->CreateRootIfNotExists(QStringLiteral("/fake/%1/%2").arg(i).arg(n), true);
      (void)TDSMCustomRoots::ActiveScans(lRoots);
      (void)TDSMCustomRoots::GetScannedPaths(lRoots, QStringLiteral(";"));
      if (i % 2 == 1)
        lRoots->RemoveRoot(lOwn);
    }
  });
  QSet<QString> lPaths;
  const Ref<IEnumerator<Ref<IHierarchicalRoot>>> lAll = lRoots->GetEnumerator();
  while (lAll->MoveNext())
    lPaths.insert(lAll->GetCurrent()->GetPath());
  // The kept roots of the even threads and the shared root at least once (two threads may
  // both miss it before either adds it).
  EXPECT_GE(lRoots->GetCount(), cThreads / 2 * cPerThread + 1);
  EXPECT_EQ(lPaths.size(), cThreads / 2 * cPerThread + 1);
  EXPECT_TRUE(lPaths.contains(QStringLiteral("/fake/shared")));
  lRoots->Dispose();
}

// A root disposed while scan threads ask for its owner (to report the end of a scan): each
// gets the owner whole or, once the root let it go, none.
TEST(RootsConcurrency, OwnerAskedForWhileTheRootIsDisposed)
{
  TRegistrations lRegistrations;
  for (int lRound = 0; lRound < 50; ++lRound) {
    const Ref<TDSMCustomRoots> lRoots = Make<TDSMCustomRoots>();
    const Ref<IHierarchicalRoot> lRoot = lRoots->CreateRootIfNotExists(QStringLiteral("/fake/a"), true);
    auto* lConcrete = dynamic_cast<TRoot*>(lRoot.get());
    ASSERT_NE(lConcrete, nullptr);
    ASSERT_EQ(lConcrete->GetOwner().get(), static_cast<IScanRoots*>(lRoots.get()));
    std::atomic<int> lStrangers{0};
    RunTogether([&](int i) {
      if (i == 0) {
        lRoot->Dispose();
        return;
      }
      for (int lRead = 0; lRead < 200; ++lRead)
        if (const Ref<IScanRoots> lOwner = lConcrete->GetOwner())
          if (lOwner.get() != static_cast<IScanRoots*>(lRoots.get()))
            ++lStrangers;
    });
    EXPECT_EQ(lStrangers.load(), 0);
    EXPECT_EQ(lConcrete->GetOwner(), nullptr);
    lRoots->Dispose();
  }
}
