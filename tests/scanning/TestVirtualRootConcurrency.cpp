// "ALL SCANS" while its members scan: members join while their scans run, report their ends
// from their scan threads, and readers walk the aggregate folder and its combined list
// meanwhile; once every scan has ended the totals are exactly the members' and the
// aggregate has finished once.
#include "tests/scanning/VirtualRootTestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace ScanTest;
using namespace VirtualRootTest;

TEST(VirtualRootConcurrency, MembersJoinWhileTheyScanAndTheTotalsEndExact)
{
  const TTree lTreeA({QStringLiteral("--files"), QStringLiteral("300"), QStringLiteral("--dirs"), QStringLiteral("30"),
                      QStringLiteral("--seed"), QStringLiteral("11")});
  const TTree lTreeB({QStringLiteral("--files"), QStringLiteral("300"), QStringLiteral("--dirs"), QStringLiteral("30"),
                      QStringLiteral("--seed"), QStringLiteral("12")});
  ASSERT_FIXTURE(lTreeA.Outcome());
  ASSERT_FIXTURE(lTreeB.Outcome());
  const Ref<TScanRoot> lA = TScanRoot::Create(lTreeA.Path());
  const Ref<TScanRoot> lB = TScanRoot::Create(lTreeB.Path());
  const Ref<TVirtualRoot> lVirtual = Make<TVirtualRoot>(Ref<IScanRoots>());

  std::atomic<bool> lStop{false};
  std::atomic<int> lBadValues{0};
  std::vector<std::thread> lReaders;
  for (int t = 0; t < 2; ++t)
    lReaders.emplace_back([&] {
      while (!lStop.load()) {
        const Ref<IHierarchicalElement> lFolder = lVirtual->GetRootFolder();
        for (const TViewType lColumn : cTotalColumns)
          (void)lFolder->GetPlainValue(Own(lColumn));
        for (const Ref<IHierarchicalElement>& lChild : ChildrenOf(lFolder))
          if (!lChild)
            ++lBadValues;
        for (const QString& lPath : TopPaths(lVirtual))
          if (lPath.isEmpty())
            ++lBadValues;
        (void)lVirtual->GetState();
        (void)lVirtual->GetPlainValue(Own(vt_Size));
      }
    });

  // B joins while its scan runs (or just after it ended); A joins before its scan starts,
  // so that at least one member reports its end to the aggregate: a member that ended
  // before it joined has nothing to report.
  lVirtual->AddChildRoot(lA);
  lB->Scan();
  lVirtual->AddChildRoot(lB);
  lA->Scan();
  EXPECT_TRUE(lA->WaitForFinishedScans(1));
  EXPECT_TRUE(lB->WaitForFinishedScans(1));
  // The end of both scans has been reported to the aggregate (after the members' own ends).
  EXPECT_TRUE(WaitUntil([&] { return lVirtual->HasState(rsScanFinished); }));
  lStop.store(true);
  for (std::thread& lReader : lReaders)
    lReader.join();
  EXPECT_EQ(lBadValues.load(), 0);

  const Ref<IHierarchicalElement> lFolder = lVirtual->GetRootFolder();
  EXPECT_EQ(lA->GetRootFolder()->GetParent(), lFolder);
  EXPECT_EQ(lB->GetRootFolder()->GetParent(), lFolder);
  for (const TViewType lColumn : cTotalColumns) {
    SCOPED_TRACE(int(lColumn));
    EXPECT_EQ(lFolder->GetPlainValue(Own(lColumn)), ExpectedTotal({lA, lB}, lColumn));
  }
  EXPECT_GT(lFolder->GetPlainValue(Own(vt_Files)), 0);
  lVirtual->Dispose();
  EXPECT_TRUE(lA->HasState(rsDisposed));
  EXPECT_TRUE(lB->HasState(rsDisposed));
}
