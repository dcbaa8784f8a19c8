// Refreshes while other threads read: readers see the old or the new totals of each node,
// never a cleared or half-applied folder, refreshes of one folder exclude each other, and
// the last change is in the tree once they have ended.
#include "tests/sizetree/FolderRefreshTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

TEST(FolderRefreshConcurrency, ReadersSeeOldOrNewTotalsWhileAFolderIsRefreshed)
{
  Ref<TRefreshTestRoot> lRoot = Make<TRefreshTestRoot>();
  lRoot->Extensions = true;
  Ref<IFolderData> lTop = MakeRefreshRootFolder(lRoot.get());
  auto lFile = [](const QString& pName, int64_t pSize) { return Make<TFolderTestItem>(pName, false, pSize, pSize); };
  lRoot->SetLevel(QStringLiteral("/data/"), {Make<TFolderTestItem>(QStringLiteral("a"), true)});
  lRoot->SetLevel(QStringLiteral("/data/a/"),
                  {Make<TFolderTestItem>(QStringLiteral("b"), true), lFile(QStringLiteral("c.bin"), 10)});
  lRoot->SetLevel(QStringLiteral("/data/a/b/"),
                  {lFile(QStringLiteral("x.txt"), 100), lFile(QStringLiteral("y.txt"), 50)});
  lRoot->ScanBranch(lTop);
  const Ref<IFolderData> lA = Child(lTop, QStringLiteral("a"));
  const Ref<IFolderData> lB = Child(lA, QStringLiteral("b"));
  ASSERT_TRUE(lA && lB);

  constexpr int cRounds = 300;
  std::atomic<bool> lDone{false};
  std::atomic<int> lBadReads{0};
  std::vector<std::thread> lThreads;
  // One thread changes the file and refreshes, another refreshes the same folder too.
  lThreads.emplace_back([&] {
    for (int lRound = 0; lRound < cRounds; ++lRound) {
      lRoot->SetLevel(QStringLiteral("/data/a/b/"), {lFile(QStringLiteral("x.txt"), 100),
                                                     lFile(QStringLiteral("y.txt"), lRound % 2 == 0 ? 150 : 50)});
      Refresh(lB, false);
    }
    lDone = true;
  });
  lThreads.emplace_back([&] {
    while (!lDone)
      Refresh(lB, false);
  });
  for (int lReader = 0; lReader < 3; ++lReader)
    lThreads.emplace_back([&] {
      while (!lDone) {
        const int64_t lTopSize = Value(lTop, vt_Size);
        const int64_t lASize = Value(lA, vt_Size);
        const int64_t lBSize = Value(lB, vt_Size);
        const int64_t lFiles = Value(lTop, vt_Files);
        int64_t lText = 150;
        if (Ref<ICustomAssocSizeArray> lExtensions = lB->GetExtensionSizeArray())
          lText = lExtensions->GetValue(QStringLiteral(".txt"), Own(vt_Size), nullptr);
        if ((lTopSize != 160 && lTopSize != 260) || (lASize != 160 && lASize != 260) ||
            (lBSize != 150 && lBSize != 250) || lFiles != 3 || (lText != 150 && lText != 250))
          lBadReads++;
        Ref<IEnumerator<Ref<IFolderData>>> lChildren = lA->GetSubFolders()->GetEnumerator();
        while (lChildren->MoveNext())
          if (!lChildren->GetCurrent())
            lBadReads++;
      }
    });
  for (std::thread& lThread : lThreads)
    lThread.join();

  EXPECT_EQ(lBadReads, 0);
  // The last round left y.txt at 50 bytes: once no re-read runs or is asked for, the
  // tree shows it, whatever the other thread's last re-read saw.
  ASSERT_TRUE(WaitUntil([&lB] {
    const TFolderStates lState = lB->GetFolderState();
    return !lState.Contains(fsUpdatePending) && !lState.Contains(fsRefreshRequested);
  }));
  EXPECT_EQ(Value(lB, vt_Size), 150);
  EXPECT_EQ(Value(lA, vt_Size), 160);
  EXPECT_EQ(Value(lTop, vt_Size), 160);
  EXPECT_FALSE(lB->GetFolderState().Contains(fsUpdatePending));
  lTop->Remove(false);
}

} // namespace
