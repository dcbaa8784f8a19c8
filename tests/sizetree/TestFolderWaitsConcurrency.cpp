// The waits of folder nodes: a removal for the update claim another thread holds, a fill
// of file nodes for the claim of a re-read, and the end of the scans below a folder. Each
// wait asks again only when such work ends, never on a timer: while the work is held at
// a gate, the waiting thread asks nothing more, and it goes on as soon as the work ends.
#include "tests/sizetree/FolderTestSupport.h"
#include "tests/support/TestSupport.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

// A folder node that counts the attempts to take its update claim and the walks over its
// children.
class TCountingFolder : public TFolderData
{
public:
  using TFolderData::TFolderData;

  bool ChangeFolderStatesInterlocked(TFolderStates pInclude, TFolderStates pExclude) override
  {
    if (pInclude.Contains(fsUpdatePending))
      ClaimAttempts.fetch_add(1);
    return TFolderData::ChangeFolderStatesInterlocked(pInclude, pExclude);
  }
  Ref<IHierarchicalElementEnumerator> GetEnumerator() override
  {
    Walks.fetch_add(1);
    return TFolderData::GetEnumerator();
  }

  std::atomic<int> ClaimAttempts{0};
  std::atomic<int> Walks{0};
};

// How long the work stays held: long enough for a waiter that looked again on a timer to
// do so several times.
constexpr auto cHold = std::chrono::milliseconds(300);

Ref<TCountingFolder> AddCountingFolder(TFolderTestRoot* pRoot, const Ref<IFolderData>& pParent)
{
  const Ref<TCountingFolder> lFolder = Make<TCountingFolder>(Ref<IHierarchicalElement>(pParent), pRoot, true,
                                                             Make<TFolderTestItem>(QStringLiteral("held"), true));
  pParent->AddSubFolder(Ref<IFolderData>(lFolder));
  return lFolder;
}

TEST(FolderWaitsConcurrency, ARemovalWaitsForTheClaimUntilItIsGivenBack)
{
  const Ref<TFolderTestRoot> lRoot = Make<TFolderTestRoot>();
  const Ref<TFolderData> lTop = MakeRootFolder(lRoot.get());
  const Ref<TCountingFolder> lFolder = AddCountingFolder(lRoot.get(), Ref<IFolderData>(lTop));
  ASSERT_TRUE(lFolder->TryClaimUpdate());
  lFolder->ClaimAttempts = 0;

  std::atomic<bool> lRemoved{false};
  std::thread lRemover([&] {
    lFolder->Remove(true);
    lRemoved = true;
  });
  ASSERT_TRUE(WaitUntil([&] { return lFolder->ClaimAttempts.load() >= 1; }));
  std::this_thread::sleep_for(cHold);
  EXPECT_EQ(lFolder->ClaimAttempts.load(), 1) << "no attempt while the claim stays taken";
  EXPECT_FALSE(lRemoved.load());

  lFolder->ChangeFolderStatesInterlocked({}, {fsUpdatePending});
  EXPECT_TRUE(WaitUntil([&] { return lRemoved.load(); })) << "the removal goes on when the claim is given back";
  lRemover.join();
  EXPECT_EQ(lFolder->ClaimAttempts.load(), 2);
  EXPECT_TRUE(lFolder->GetFolderState().Contains(fsDisposed));
  lTop->Remove(false);
}

TEST(FolderWaitsConcurrency, AFillOfFilesWaitsForTheClaimAndFillsWhenItIsGivenBack)
{
  const Ref<TFolderTestRoot> lRoot = Make<TFolderTestRoot>();
  const Ref<TFolderData> lTop = MakeRootFolder(lRoot.get());
  const Ref<TCountingFolder> lFolder = AddCountingFolder(lRoot.get(), Ref<IFolderData>(lTop));
  Publish(Ref<IFolderData>(lFolder), MakeLevel(lRoot.get(), 2, 10), true);
  lRoot->LevelItems = {Make<TFolderTestItem>(QStringLiteral("a.txt"), false, 10, 20),
                       Make<TFolderTestItem>(QStringLiteral("b.txt"), false, 10, 20)};
  ASSERT_TRUE(lFolder->TryClaimUpdate()); // a re-read of the level runs
  lFolder->ClaimAttempts = 0;

  const Ref<IFuture<Ref<IHierarchicalElementEnumerator>>> lFill =
      lFolder->GetEnumeratorFiltered(TRecursionLevel::Unrestricted());
  ASSERT_TRUE(lFill);
  ASSERT_TRUE(WaitUntil([&] { return lFolder->ClaimAttempts.load() >= 1; }, std::chrono::seconds(10)));
  std::this_thread::sleep_for(cHold);
  EXPECT_EQ(lFolder->ClaimAttempts.load(), 1) << "no attempt while the claim stays taken";
  EXPECT_EQ(lRoot->Enumerations.load(), 0);

  lFolder->ChangeFolderStatesInterlocked({}, {fsUpdatePending});
  const Ref<IHierarchicalElementEnumerator> lFiles = lFill->GetValue();
  EXPECT_EQ(lFolder->ClaimAttempts.load(), 2);
  EXPECT_EQ(lRoot->Enumerations.load(), 1);
  QStringList lNames;
  while (lFiles->MoveNext())
    lNames.append(lFiles->GetCurrent()->GetObjectName());
  lNames.sort();
  EXPECT_EQ(lNames, QStringList({QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
  lTop->Remove(false);
}

TEST(FolderWaitsConcurrency, CancellingPendingScansWaitsUntilTheLastScanBelowEnds)
{
  const Ref<TFolderTestRoot> lRoot = Make<TFolderTestRoot>();
  lRoot->State = RootStateValid | RootStateScanRunning;
  const Ref<TCountingFolder> lTop = Make<TCountingFolder>(static_cast<IKorvalinRoot*>(lRoot.get()));
  const Ref<IFolderData> lScanned = AddFolder(Ref<IFolderData>(lTop), QStringLiteral("scanned"));
  lScanned->ChangeFolderStatesInterlocked({fsScanning}, {});
  ASSERT_TRUE(lTop->IsPending());
  lTop->ChangeFolderStatesInterlocked({}, {fsSubFolderScanningFinished});
  lTop->Walks = 0;

  std::atomic<bool> lDone{false};
  std::thread lCanceller([&] {
    lTop->CancelPendingScans(true);
    lDone = true;
  });
  // One walk marks the children, one finds the scan below still running.
  ASSERT_TRUE(WaitUntil([&] { return lTop->Walks.load() >= 2; }));
  std::this_thread::sleep_for(cHold);
  EXPECT_EQ(lTop->Walks.load(), 2) << "no walk while the scan below runs";
  EXPECT_FALSE(lDone.load());
  EXPECT_TRUE(lScanned->GetFolderState().Contains(fsRemoving));

  lScanned->ChangeFolderStatesInterlocked({}, {fsScanning}); // its scan job ends
  EXPECT_TRUE(WaitUntil([&] { return lDone.load(); })) << "the wait ends with the last scan below";
  lCanceller.join();
  EXPECT_EQ(lTop->Walks.load(), 3);
  EXPECT_FALSE(lTop->IsPending());
  lRoot->State = RootStateValid;
  lTop->Remove(false);
}

} // namespace
