// The scan engine's rules: thread counts, the CPU cap, the kept threads of slow targets,
// the queue-or-recurse rule, and how an engine sets up its pool. No scan runs here.
#include "tests/scanning/TestScanEngineSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(ScanEngineRules, CpuCapFallsWithProcessorsBetween60And80)
{
  const struct
  {
    int Processors;
    int Cap;
  } lCases[] = {{1, 80}, {2, 80}, {4, 80}, {5, 75}, {6, 70}, {7, 65}, {8, 60}, {16, 60}, {128, 60}};
  for (const auto& lCase : lCases)
    EXPECT_EQ(TScanEngine::CpuCapFor(lCase.Processors), lCase.Cap) << lCase.Processors << " processors";
}

TEST(ScanEngineRules, RunningThreadsShrinkWithEveryActiveScan)
{
  const struct
  {
    int Maximum;
    int ActiveScans;
    int Threads;
  } lCases[] = {{4, 1, 4}, {4, 2, 3}, {4, 3, 2}, {4, 4, 1}, {4, 9, 1}, {1, 1, 1}, {0, 1, 1}, {26, 1, 26}};
  for (const auto& lCase : lCases)
    EXPECT_EQ(TScanEngine::RunningThreadsFor(lCase.Maximum, lCase.ActiveScans), lCase.Threads)
        << lCase.Maximum << " threads, " << lCase.ActiveScans << " scans";
}

TEST(ScanEngineRules, HighLatencyTargetsKeepHalfTheirThreads)
{
  const struct
  {
    int Running;
    int Kept;
  } lCases[] = {{1, 1}, {2, 2}, {3, 2}, {5, 3}, {8, 4}, {9, 5}};
  for (const auto& lCase : lCases)
    EXPECT_EQ(TScanEngine::KeptThreadsFor(lCase.Running), lCase.Kept) << lCase.Running << " running threads";
}

TEST(ScanEngineRules, SubFoldersAreQueuedUnlessTheQueueIsLongAndTheMachineBusy)
{
  const struct
  {
    bool FromRoot;
    int Queue;
    int MaxThreads;
    int Cpu;
    int Cap;
    int Threads;
    bool Cancelled;
    bool InThread;
  } lCases[] = {
      // the root folder's sub-folders always get jobs
      {true, 1000, 4, 100, 60, 4, true, false},
      // a short queue: a job of its own
      {false, 4, 4, 100, 60, 4, false, false},
      // a longer queue and the CPU at the cap: walked at once
      {false, 5, 4, 60, 60, 4, false, true},
      // ... below the cap: queued
      {false, 5, 4, 59, 60, 4, false, false},
      // the queue beyond 20 per thread: walked at once whatever the CPU
      {false, 81, 4, 10, 60, 4, false, true},
      {false, 80, 4, 10, 60, 4, false, false},
      // a cancelled job does not queue more
      {false, 5, 4, 10, 60, 4, true, true},
  };
  for (const auto& lCase : lCases)
    EXPECT_EQ(TScanEngine::WalkInThread(lCase.FromRoot, lCase.Queue, lCase.MaxThreads, lCase.Cpu, lCase.Cap,
                                        lCase.Threads, lCase.Cancelled),
              lCase.InThread)
        << "queue " << lCase.Queue << ", cpu " << lCase.Cpu;
}

// Enumerators that carry the markers the engine reads.
class TSingleThreadedEnumerator : public TFolderTestEnumerator, public virtual ISingleThreaded
{
public:
  TSingleThreadedEnumerator()
      : TFolderTestEnumerator({})
  {
  }
};

class THighLatencyEnumerator : public TFolderTestEnumerator, public virtual IHighLatency
{
public:
  THighLatencyEnumerator()
      : TFolderTestEnumerator({})
  {
  }
};

TEST(ScanEngine, PoolFollowsTheEnumeratorAndTheProcessors)
{
  TScanEngineTuning lEight;
  lEight.ProcessorCount = 8;
  {
    const Ref<TScanEngine> lEngine =
        Make<TScanEngine>(4, Ref<IHierarchicalEnumerator>(Make<TFolderTestEnumerator>(QList<Ref<TFolderTestItem>>())),
                          tpLower, TAllWorkItemsFinished(), lEight);
    EXPECT_EQ(lEngine->Pool()->MaxRunningThreads(), 4);
    EXPECT_EQ(lEngine->Pool()->MaxCpuUsage(), 60);
    EXPECT_EQ(lEngine->Pool()->MinWorkerThreads(), 1);
    EXPECT_EQ(lEngine->Pool()->Priority(), tpLower);
  }
  {
    TScanEngineTuning lTwo;
    lTwo.ProcessorCount = 2;
    const Ref<TScanEngine> lEngine = Make<TScanEngine>(
        8, Ref<IHierarchicalEnumerator>(Make<TSingleThreadedEnumerator>()), tpNormal, TAllWorkItemsFinished(), lTwo);
    EXPECT_EQ(lEngine->Pool()->MaxRunningThreads(), 1);
    EXPECT_EQ(lEngine->Pool()->MaxCpuUsage(), 80);
  }
  {
    const Ref<TScanEngine> lEngine = Make<TScanEngine>(5, Ref<IHierarchicalEnumerator>(Make<THighLatencyEnumerator>()),
                                                       tpNormal, TAllWorkItemsFinished(), lEight);
    EXPECT_EQ(lEngine->Pool()->MaxRunningThreads(), 5);
    EXPECT_EQ(lEngine->Pool()->MinWorkerThreads(), 3);
  }
  {
    // Fewer than one thread asked for: one.
    const Ref<TScanEngine> lEngine = Make<TScanEngine>(0, Ref<IHierarchicalEnumerator>(Make<THighLatencyEnumerator>()),
                                                       tpNormal, TAllWorkItemsFinished(), lEight);
    EXPECT_EQ(lEngine->Pool()->MaxRunningThreads(), 1);
    EXPECT_EQ(lEngine->Pool()->MinWorkerThreads(), 1);
  }
  {
    TScanEngineTuning lUncapped = lEight;
    lUncapped.Uncapped = true;
    const Ref<TScanEngine> lEngine =
        Make<TScanEngine>(6, Ref<IHierarchicalEnumerator>(Make<TFolderTestEnumerator>(QList<Ref<TFolderTestItem>>())),
                          tpNormal, TAllWorkItemsFinished(), lUncapped);
    EXPECT_EQ(lEngine->Pool()->MaxCpuUsage(), 100);
    EXPECT_EQ(lEngine->Pool()->MinWorkerThreads(), 6);
  }
}

TEST(ScanEngine, InfoPausableAndDispose)
{
  const Ref<TScanEngine> lEngine =
      Make<TScanEngine>(3, Ref<IHierarchicalEnumerator>(Make<TFolderTestEnumerator>(QList<Ref<TFolderTestItem>>())),
                        tpNormal, TAllWorkItemsFinished());
  EXPECT_EQ(lEngine->GetInfo(TItemIdListInfoLevel::Normal), QStringLiteral("Threads: 0 of max 3"));
  // The engine hands out its pool's pause switch.
  const Ref<IPausable> lPausable = Supports<IPausable>(Ref<IScanEngine>(lEngine));
  ASSERT_TRUE(lPausable);
  lPausable->SetPaused(true);
  EXPECT_TRUE(lEngine->Pool()->GetPaused());
  lPausable->SetPaused(false);
  EXPECT_FALSE(lEngine->Pool()->GetPaused());

  lEngine->Dispose();
  EXPECT_FALSE(lEngine->Pool());
  EXPECT_EQ(lEngine->GetInfo(TItemIdListInfoLevel::Normal), QStringLiteral("No worker threadpool active"));
  EXPECT_FALSE(Supports<IPausable>(Ref<IScanEngine>(lEngine)));
  lEngine->Dispose(); // a second time: nothing
  // Queueing on a disposed engine is refused; the folder keeps its state.
  const Ref<TEngineTestRoot> lRoot = Make<TEngineTestRoot>();
  const Ref<TFolderData> lFolder = MakeRootFolder(lRoot.get());
  EXPECT_THROW(lEngine->QueueJob(lFolder, Make<TFolderTestEnumerator>(QList<Ref<TFolderTestItem>>()), nullptr, false),
               EInvalidOperation);
}

} // namespace
