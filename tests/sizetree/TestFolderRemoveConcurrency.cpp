// A folder removed while its level is re-read: the removal waits for the re-read that
// runs, so the folder's sizes leave its ancestors exactly once, whichever comes first.
#include "tests/sizetree/FolderRefreshTestSupport.h"
#include "tests/support/TestSupport.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <latch>
#include <thread>

namespace {

// /data/a holds c.bin (10 bytes) and the folder b with x.txt (100) and y.txt (50).
struct TTree
{
  Ref<TRefreshTestRoot> Root = Make<TRefreshTestRoot>();
  Ref<IFolderData> Top;
  Ref<IFolderData> A;
  Ref<IFolderData> B;

  TTree()
  {
    Root->Extensions = true;
    Top = MakeRefreshRootFolder(Root.get());
    Root->SetLevel(QStringLiteral("/data/"), {Make<TFolderTestItem>(QStringLiteral("a"), true)});
    Root->SetLevel(QStringLiteral("/data/a/"),
                   {Make<TFolderTestItem>(QStringLiteral("b"), true), File(QStringLiteral("c.bin"), 10)});
    Root->SetLevel(QStringLiteral("/data/a/b/"),
                   {File(QStringLiteral("x.txt"), 100), File(QStringLiteral("y.txt"), 50)});
    Root->ScanBranch(Top);
    A = Child(Top, QStringLiteral("a"));
    B = Child(A, QStringLiteral("b"));
  }
  ~TTree() { Top->Remove(false); }
  // b's files changed on disk: y.txt grew by 100 bytes.
  void GrowY()
  {
    Root->SetLevel(QStringLiteral("/data/a/b/"),
                   {File(QStringLiteral("x.txt"), 100), File(QStringLiteral("y.txt"), 150)});
  }
  // What is left once b is gone: a with c.bin only.
  void ExpectOnlyCLeft()
  {
    EXPECT_EQ(Value(A, vt_Size), 10);
    EXPECT_EQ(Value(A, vt_Allocated), 10);
    EXPECT_EQ(Value(A, vt_Files), 1);
    EXPECT_EQ(Value(Top, vt_Size), 10);
    EXPECT_EQ(Value(Top, vt_Files), 1);
    EXPECT_EQ(A->GetExtensionSizeArray()->GetValue(QStringLiteral(".txt"), Own(vt_Size), nullptr), 0);
  }
};

TEST(FolderRemoveConcurrency, RemoveWaitsForTheReReadThatRunsAndTakesTheSizesOnce)
{
  TTree lTree;
  ASSERT_TRUE(lTree.A && lTree.B);
  ASSERT_EQ(Value(lTree.Top, vt_Size), 160);
  lTree.Root->CloseGate();
  // The re-read takes b's claim and stops at the gate, in its enumeration.
  std::thread lReader([&] { Supports<IRefreshable>(lTree.B)->Refresh(false); });
  ASSERT_TRUE(WaitUntil([&] { return lTree.B->GetFolderState().Contains(fsUpdatePending); }));
  std::thread lRemover([&] { lTree.B->Remove(true); });
  ASSERT_TRUE(WaitUntil([&] { return lTree.B->GetFolderState().Contains(fsRemoving); }));
  // Removing has begun, but b stays in the tree while its re-read holds the claim.
  EXPECT_FALSE(lTree.B->GetFolderState().Contains(fsDisposed));
  EXPECT_EQ(Value(lTree.A, vt_Size), 160);
  lTree.GrowY();
  lTree.Root->OpenGate();
  lReader.join();
  lRemover.join();

  EXPECT_TRUE(lTree.B->GetFolderState().Contains(fsDisposed));
  EXPECT_FALSE(Child(lTree.A, QStringLiteral("b")));
  lTree.ExpectOnlyCLeft();
}

TEST(FolderRemoveConcurrency, NoReReadStartsOnceAFolderIsBeingRemoved)
{
  TTree lTree;
  ASSERT_TRUE(lTree.B);
  lTree.B->ChangeFolderStatesInterlocked({fsRemoving}, {});
  const int lEnumerations = lTree.Root->Enumerations;
  lTree.GrowY();
  std::thread([&] { Supports<IRefreshable>(lTree.B)->Refresh(false); }).join();

  EXPECT_EQ(lTree.Root->Enumerations, lEnumerations);
  EXPECT_FALSE(lTree.B->GetFolderState().Contains(fsUpdatePending));
  EXPECT_EQ(Value(lTree.A, vt_Size), 160);
  lTree.B->Remove(true);
  lTree.ExpectOnlyCLeft();
}

// Re-reads and removals started together at shifting offsets: every round ends with b's
// sizes gone from its ancestors exactly once.
TEST(FolderRemoveConcurrency, RemovalsRacingReReadsTakeTheSizesOnce)
{
  constexpr int cRounds = 300;
  for (int lRound = 0; lRound < cRounds; ++lRound) {
    TTree lTree;
    ASSERT_TRUE(lTree.B);
    lTree.GrowY();
    std::latch lStart(2);
    std::thread lReader([&] {
      lStart.arrive_and_wait();
      Supports<IRefreshable>(lTree.B)->Refresh(false);
    });
    std::thread lRemover([&] {
      lStart.arrive_and_wait();
      // A different moment of the re-read each round.
      std::atomic<int> lSpin{0};
      while (lSpin.fetch_add(1, std::memory_order_relaxed) < (lRound % 50) * 40) {
      }
      lTree.B->Remove(true);
    });
    lReader.join();
    lRemover.join();
    SCOPED_TRACE(lRound);
    lTree.ExpectOnlyCLeft();
    if (HasFailure())
      break;
  }
}

} // namespace
