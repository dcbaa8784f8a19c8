// The main module's scan root under parallel readers: its state, values, error list,
// top-size list and root folder are read on other threads while scans start and end and
// errors are reported from several threads. And its disposal on a thread of its own after
// a rescan of a folder that no engine took, and a stop racing the root's removal.
#include "core/base/Qiv.Exceptions.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "platform/Platform.Errors.h"
#include "scanning/Korvalin.Root.h"
#include "tests/scanning/ScanEngineTestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <latch>
#include <thread>
#include <vector>

using namespace ScanTest;

namespace {

// How the listings of a root fail once it has been scanned.
enum class TListingFailure { None, NoEnumerator, Raises };

// A root whose listings fail as set after its scan.
class TFailingListingsRoot : public TScanRoot
{
public:
  using TScanRoot::TScanRoot;
  static Ref<TFailingListingsRoot> Create(const QString& pPath)
  {
    RegisterLocalEnumerators();
    return Make<TFailingListingsRoot>(TRootArguments{nullptr, nullptr, pPath});
  }
  Ref<IHierarchicalEnumerator> CreateEnumerator(THierarchicalEnumeratorFlags pExtraFlags,
                                                const Ref<IHierarchicalBase>& pElement) override
  {
    switch (Failure.load()) {
    case TListingFailure::NoEnumerator: return nullptr;
    case TListingFailure::Raises:
      throw EOSError::CreateFromCodeWithInfo(ERROR_ACCESS_DENIED, pElement ? pElement->GetFullPath() : QString());
    case TListingFailure::None: break;
    }
    return TScanRoot::CreateEnumerator(pExtraFlags, pElement);
  }
  std::atomic<TListingFailure> Failure{TListingFailure::None};
};

} // namespace

TEST(CustomRootConcurrency, ReadersSeeAConsistentRootWhileScansComeAndGo)
{
  const TTree lTree({QStringLiteral("--files"), QStringLiteral("400"), QStringLiteral("--dirs"), QStringLiteral("40"),
                     QStringLiteral("--seed"), QStringLiteral("5"), QStringLiteral("--dense")});
  ASSERT_FIXTURE(lTree.Outcome());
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

TEST(CustomRootConcurrency, ARescanThatNoEngineTookHoldsUpNoDisposal)
{
  const TTree lTree({QStringLiteral("--files"), QStringLiteral("30"), QStringLiteral("--dirs"), QStringLiteral("4"),
                     QStringLiteral("--seed"), QStringLiteral("3")});
  ASSERT_FIXTURE(lTree.Outcome());
  const QStringList lFolders = QDir(lTree.Path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  ASSERT_FALSE(lFolders.isEmpty());

  const struct
  {
    const char* Name;
    TListingFailure Failure;
  } cCases[] = {{"no enumerator", TListingFailure::NoEnumerator},
                {"an enumerator that raises", TListingFailure::Raises}};
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    const Ref<TFailingListingsRoot> lRoot = TFailingListingsRoot::Create(lTree.Path());
    ASSERT_TRUE(lRoot->ScanAndWait());
    const Ref<IHierarchicalElement> lFolder = lRoot->GetRootFolder()->GetSubFolder(lFolders.first(), false, {htFolder});
    ASSERT_TRUE(lFolder);

    lRoot->Failure = lCase.Failure;
    bool lRaised = false;
    try {
      lRoot->AddScanJob(lFolder, nullptr);
    } catch (const EOSError& lError) {
      lRaised = true;
      EXPECT_EQ(lError.ErrorCode, uint32_t(ERROR_ACCESS_DENIED));
    }
    EXPECT_EQ(lRaised, lCase.Failure == TListingFailure::Raises);
    EXPECT_FALSE(lFolder->GetFolderState().Contains(fsScanning));
    EXPECT_EQ(lRoot->GetState() & RootStateScanRunning, TRootStates(0));

    // The disposal waits for the scans of the tree: here for none (a guard against a hang,
    // not a timing).
    std::promise<void> lDisposed;
    std::future<void> lEnd = lDisposed.get_future();
    std::thread lDisposal([&] {
      lRoot->Dispose();
      lDisposed.set_value();
    });
    const bool lEnded = lEnd.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
    if (!lEnded)
      lFolder->ChangeFolderStatesInterlocked({}, {fsScanning}); // lets the wait go, so that the test ends
    lDisposal.join();
    EXPECT_TRUE(lEnded) << "the disposal waited for a scan that nobody runs";
  }
}

// The stop and the removal of a scan run on the pool, each on a thread of its own: whichever
// comes first, the root ends stopped and removed.
TEST(CustomRootConcurrency, AStopAndARemovalOnTwoThreadsLeaveTheRootStoppedAndRemoved)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  for (int lRound = 0; lRound < 200; ++lRound) {
    const Ref<TScanRoot> lRoot = TScanRoot::Create(lFolder.path());
    lRoot->SetState(lRoot->GetState() | rsAutoUpdate);
    std::latch lStart(2);
    std::thread lStop([&] {
      lStart.arrive_and_wait();
      lRoot->Terminate();
    });
    std::thread lRemoval([&] {
      lStart.arrive_and_wait();
      lRoot->SetState((lRoot->GetState() & ~rsAutoUpdate) | rsDisposed);
    });
    lStop.join();
    lRemoval.join();
    const TRootStates lState = lRoot->GetState();
    const bool lBoth = (lState & rsTerminated) != 0 && (lState & rsDisposed) != 0 && !lRoot->FollowsChanges();
    lRoot->Dispose();
    ASSERT_TRUE(lBoth) << "round " << lRound << ", state " << lState;
  }
}
