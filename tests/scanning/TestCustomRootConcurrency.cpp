// The main module's scan root under parallel readers: its state, values, error list,
// top-size list and root folder are read on other threads while scans start and end and
// errors are reported from several threads.
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "scanning/Korvalin.Root.h"
#include "tests/scanning/ScanEngineTestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace ScanTest;

TEST(CustomRootConcurrency, ReadersSeeAConsistentRootWhileScansComeAndGo)
{
  const TTree lTree({QStringLiteral("--files"), QStringLiteral("400"), QStringLiteral("--dirs"), QStringLiteral("40"),
                     QStringLiteral("--seed"), QStringLiteral("5"), QStringLiteral("--dense")});
  if (!lTree.Valid())
    GTEST_SKIP() << lTree.WhyNot();
  TFindTotals lFind;
  ASSERT_TRUE(CountWithFind(lTree.Path(), lFind));

  const Ref<TScanRoot> lRoot = TScanRoot::Create(lTree.Path());
  // Items with errors, kept apart from the tree that the scans replace.
  std::vector<Ref<IHierarchicalObject>> lItems;
  for (int i = 0; i < 16; ++i) {
    const Ref<IHierarchicalElement> lItem =
        lRoot->GetRootFolder()->GetSubFolder(QStringLiteral("e%1").arg(i), true, {htFolder});
    Supports<IViewTypeSetter>(lItem)->SetValue(Own(vt_Error), QStringLiteral("Access is denied"));
    lItems.push_back(Ref<IHierarchicalObject>(lItem));
  }

  std::atomic<bool> lStop{false};
  std::atomic<int64_t> lReads{0};
  std::atomic<int> lBadValues{0};
  std::vector<std::thread> lThreads;
  for (int t = 0; t < 3; ++t)
    lThreads.emplace_back([&] {
      while (!lStop.load()) {
        const TRootStates lState = lRoot->GetState();
        (void)lState;
        const int64_t lProgress = lRoot->GetPlainValue(RootProgressColumn);
        if (lProgress < -1 || lProgress > 1000000)
          ++lBadValues;
        const int64_t lSeen = lRoot->GetPlainValue(RootFilesSeenColumn);
        if (lSeen < 0 || lSeen > lFind.Files)
          ++lBadValues;
        if (lRoot->GetPlainValue(RootErrorCountColumn) > int64_t(lItems.size()))
          ++lBadValues;
        (void)lRoot->GetPlainValue(RootExcludedObjectsColumn);
        if (const Ref<IHierarchicalElement> lFolder = lRoot->GetRootFolder())
          if (lFolder->GetPlainValue(Own(vt_Files)) > lFind.Files)
            ++lBadValues;
        const Ref<IEnumerator<Ref<IHierarchicalObject>>> lErrors = lRoot->GetErrors()->GetEnumerator();
        while (lErrors->MoveNext())
          if (!lErrors->GetCurrent())
            ++lBadValues;
        (void)Supports<ITopSizeList>(lRoot);
        (void)lRoot->GetFileAges();
        (void)lRoot->GetExpression();
        (void)lRoot->GetFormattedString(Own(vt_Error));
        (void)lRoot->GetTitle();
        (void)lRoot->GetPaused();
        ++lReads;
      }
    });
  for (int t = 0; t < 2; ++t)
    lThreads.emplace_back([&, t] {
      while (!lStop.load())
        for (size_t i = t; i < lItems.size(); i += 2)
          lRoot->HandleError(lItems[i]);
    });

  for (int lScan = 0; lScan < 3; ++lScan) {
    ASSERT_TRUE(lRoot->ScanAndWait());
    EXPECT_EQ(lRoot->GetRootFolder()->GetPlainValue(Own(vt_Files)), lFind.Files);
    EXPECT_EQ(lRoot->GetRootFolder()->GetPlainValue(Own(vt_Size)), lFind.Size);
  }
  lStop = true;
  for (std::thread& lThread : lThreads)
    lThread.join();
  EXPECT_GT(lReads.load(), 0);
  EXPECT_EQ(lBadValues.load(), 0);

  // Each item is listed once however often and from however many threads it was reported.
  for (const Ref<IHierarchicalObject>& lItem : lItems)
    lRoot->HandleError(lItem);
  EXPECT_EQ(lRoot->ErrorCount(), int(lItems.size()));
  lRoot->Dispose();
}
