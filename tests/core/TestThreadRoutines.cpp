// Thread routines without threads: priority mapping and texts, processor count, CPU usage
// arithmetic, queue order and the pool's setting rules.
#include "core/threading/ThreadPool.h"

#include <atomic>
#include <climits>
#include <gtest/gtest.h>
#include <thread>

namespace {

// One row per priority. Two rows share class 0x4000 yet differ in text, so the text cannot be
// worked out from the class.
struct TPriorityCase
{
  TThreadPriority Priority;
  uint32_t PriorityClass;
  const char* Text;
};

const TPriorityCase cPriorityCases[] = {
    {tpIdle, 0x40, "Idle"},
    {tpLowest, 0x4000, "Low"},
    {tpLower, 0x4000, "Below normal"},
    {tpNormal, 0x20, "Normal"},
    {tpHigher, 0x8000, "Above normal"},
    {tpHighest, 0x80, "High"},
    {tpTimeCritical, 0x100, "Realtime"},
};

TEST(ThreadRoutines, PriorityClassAndTextOfEachPriority)
{
  for (const TPriorityCase& lCase : cPriorityCases) {
    SCOPED_TRACE(lCase.Text);
    EXPECT_EQ(ThreadPriorityToPriorityClass(lCase.Priority), lCase.PriorityClass);
    EXPECT_EQ(ThreadPriorityToString(lCase.Priority), QString::fromUtf8(lCase.Text));
  }
}

TEST(ThreadRoutines, UnknownPriorityRaisesAndHasNoText)
{
  // A number that the priority mapping must reject; the expected message ends in the same 7, so
  // both change together.
  const auto lUnknown = static_cast<TThreadPriority>(7);
  try {
    ThreadPriorityToPriorityClass(lUnknown);
    // Reached only if the call returns. Without it a mapping that raises nothing would pass
    // unnoticed.
    FAIL() << "no exception";
  } catch (const EUnknownEnumException& lError) {
    EXPECT_EQ(lError.Message(), QStringLiteral("Unexpected flag found for enum type TThreadPriority: 7"));
  }
  // The text lookup reports an unknown value with an empty string, while the class lookup raises.
  EXPECT_TRUE(ThreadPriorityToString(lUnknown).isEmpty());
}

TEST(ThreadRoutines, TerminateThreadAndWaitWithEmptyVariableReturns)
{
  Ref<TQivThread> lThread;
  // With the longest time-out, a wait on the empty reference would show up as a hanging test.
  TerminateThreadAndWait(lThread, UINT32_MAX);
  EXPECT_FALSE(lThread);
}

TEST(ThreadRoutines, SleepUnlessTerminatedReturnsAtOnceAfterTermination)
{
  // Would sleep for weeks if the flag were not honoured.
  SetApplicationTerminated(true);
  SleepUnlessTerminated(INT32_MAX);
  EXPECT_TRUE(IsCurrentThreadTerminated());
  // The flag belongs to the whole application. Left set, it would end the sleeps of later tests
  // early and turn their results to false.
  SetApplicationTerminated(false);
  EXPECT_FALSE(IsCurrentThreadTerminated());
}

TEST(ThreadRoutines, SleepUnlessTerminatedWithAConditionEndsWhenItIsAnnounced)
{
  // Already true: at once, with true.
  EXPECT_TRUE(SleepUnlessTerminated(INT32_MAX, [] { return true; }));
  // Made true by another thread, which announces it: woken, with true (weeks otherwise).
  std::atomic<bool> lDone{false};
  // The store comes before the signal, so a waiter that is woken finds the condition true. The
  // other order could wake it too early and leave it asleep again.
  std::thread lOther([&] {
    lDone.store(true);
    SignalTermination();
  });
  // Either thread may get there first: if the store has already happened, the condition is true on
  // entry. An EXPECT rather than an ASSERT lets the test go on to the join, which must happen
  // before lDone and the thread object are destroyed.
  EXPECT_TRUE(SleepUnlessTerminated(INT32_MAX, [&] { return lDone.load(); }));
  lOther.join();
  // Termination ends it too, with false; so does the time-out.
  SetApplicationTerminated(true);
  EXPECT_FALSE(SleepUnlessTerminated(INT32_MAX, [] { return false; }));
  SetApplicationTerminated(false);
  // False stands for both a time-out and termination, so a caller that needs to tell them apart
  // has to ask for the flag.
  EXPECT_FALSE(SleepUnlessTerminated(0, [] { return false; }));
}

TEST(ThreadRoutines, ProcessorCountPrefersTheEnvironment)
{
  struct
  {
    const char* Environment;
    int Platform;
    // A number in the environment wins over the platform's count, even with blanks around it: " 12
    // " gives 12, not 4. Empty or non-numeric text falls back to the platform.
    int Expected;
  } const cCases[] = {{"2", 16, 2}, {"", 16, 16}, {"many", 6, 6}, {" 12 ", 4, 12}};
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Environment);
    EXPECT_EQ(TCustomThreadPool::ProcessorCountFrom(QByteArray(lCase.Environment), lCase.Platform), lCase.Expected);
  }
  EXPECT_EQ(TCustomThreadPool::DefaultMaxRunningThreadsFor(2), 8);
}

TEST(ThreadRoutines, CpuUsageBetweenTwoSamples)
{
  struct
  {
    const char* Previous;
    const char* Current;
    // Busy share of the elapsed time in percent. In the first row user and system grow by 50 each
    // and idle by 100, so 100 of 200 is 50. With no elapsed time the answer is 100 instead of a
    // division by zero, and unreadable text gives -1.
    int Expected;
  } const cCases[] = {
      // user nice system idle iowait irq softirq steal
      {"cpu  100 0 100 800 0 0 0 0", "cpu  150 0 150 900 0 0 0 0", 50},
      {"cpu  100 0 100 800 0 0 0 0", "cpu  100 0 100 1000 0 0 0 0", 0},
      {"cpu  100 0 100 800 0 0 0 0", "cpu  100 0 100 800 0 0 0 0", 100}, // no time passed
      {"cpu  0 0 0 0 0 0 0 0", "cpu  10 0 0 20 10 0 0 0", 25},           // iowait counts as idle
      {"", "cpu  30 0 10 60 0 0 0 0", 40},                               // first sample: since boot
      {"", "garbage", -1},
  };
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Current);
    EXPECT_EQ(TWorkerThreadPool::CpuUsageBetween(lCase.Previous, lCase.Current), lCase.Expected);
  }
  // The real load cannot be predicted, so only its range is checked; a result of -1 would fail.
  const int lLive = TWorkerThreadPool::GetCPUUsage();
  EXPECT_GE(lLive, 0);
  EXPECT_LE(lLive, 100);
}

// A work item that does nothing; its tag lets the queue tests recognise it after it has been
// stored.
class TTagItem : public TBasicWorkItem
{
public:
  explicit TTagItem(int64_t pTag) { SetTag(pTag); }
  void DoWork() override {}
};

TEST(ThreadRoutines, QueueRunsHighestNewestFirstThenNormalInArrivalOrder)
{
  struct
  {
    const char* Adds; // upper case: Highest, lower case: Normal
    // For "aBcDe", D and B are Highest and leave newest first, then a, c and e follow in arrival
    // order: "DBace".
    const char* Expected;
  } const cCases[] = {
      {"abcDE", "EDabc"}, {"aBcDe", "DBace"}, {"ABC", "CBA"}, {"abc", "abc"}, {"", ""},
  };
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Adds);
    TWorkItemsQueue lQueue;
    for (const char* lP = lCase.Adds; *lP; ++lP) {
      const bool lHighest = QChar::fromLatin1(*lP).isUpper();
      // The tag keeps only the lower-case letter, because the case has already been used to choose
      // the priority. The expected text is lowered in the same way before the comparison.
      Ref<IWorkItem> lItem = Make<TTagItem>(QChar::fromLatin1(*lP).toLower().unicode());
      lQueue.Enqueue(lItem, lHighest ? TPriority::Highest : TPriority::Normal);
      EXPECT_EQ(lItem->GetStatus(), TTaskStatus::WaitingToRun);
    }
    std::string lOrder;
    // An empty reference from Dequeue marks the end of the queue and stops the loop.
    while (Ref<IWorkItem> lItem = lQueue.Dequeue())
      lOrder += static_cast<char>(lItem->GetTag());
    std::string lExpected = lCase.Expected;
    for (char& lC : lExpected)
      lC = static_cast<char>(std::tolower(lC));
    EXPECT_EQ(lOrder, lExpected);
  }
}

TEST(ThreadRoutines, QueueSearchAndClear)
{
  TWorkItemsQueue lQueue;
  lQueue.Enqueue(Make<TTagItem>(7), TPriority::Normal);
  lQueue.Enqueue(Make<TTagItem>(9), TPriority::Highest);
  EXPECT_TRUE(lQueue.ContainsTaggedWorkItem(7));
  EXPECT_TRUE(lQueue.ContainsTaggedWorkItem(9));
  EXPECT_FALSE(lQueue.ContainsTaggedWorkItem(8));
  EXPECT_TRUE(lQueue.ContainsWorkItem(InterfaceQueryOf<ICancellationIndicator>()));
  EXPECT_FALSE(lQueue.ContainsWorkItem(InterfaceQueryOf<INonInterruptable>()));
  // Clear hands the removed items back to the caller, so both must be in the result while the
  // queue itself is empty.
  EXPECT_EQ(lQueue.Clear().size(), 2u);
  EXPECT_EQ(lQueue.Count(), 0);
}

// Setting rules need no threads: with an empty queue the pool never creates one.
TEST(ThreadRoutines, PoolSettingRules)
{
  TWorkerThreadPool lPool;
  struct
  {
    int Value;
    int Stored;
  } const cCpuCases[] = {{150, 100}, {-5, 0}, {55, 55}};
  for (const auto& lCase : cCpuCases) {
    lPool.SetMaxCpuUsage(lCase.Value);
    EXPECT_EQ(lPool.MaxCpuUsage(), lCase.Stored);
  }

  struct
  {
    int Min;
    int Max;
    int NewMax;
    // The minimum gives way when the maximum drops below it. From 8, a new maximum of 3 leaves 2,
    // one less than the maximum, but a maximum of 1 leaves 1, not 0. A minimum of 2 under a
    // maximum of 5 stays.
    int ExpectedMin;
  } const cMaxCases[] = {{8, 16, 3, 2}, {8, 16, 1, 1}, {2, 16, 5, 2}};
  for (const auto& lCase : cMaxCases) {
    // The rows share one pool, and the row before may have left a maximum of 3 or 1. Setting the
    // maximum first gives the minimum room, as a minimum above the maximum would change the
    // maximum too.
    lPool.SetMaxRunningThreads(lCase.Max);
    lPool.SetMinWorkerThreads(lCase.Min);
    lPool.SetMaxRunningThreads(lCase.NewMax);
    EXPECT_EQ(lPool.MinWorkerThreads(), lCase.ExpectedMin);
    EXPECT_EQ(lPool.MaxRunningThreads(), lCase.NewMax);
  }

  lPool.SetMaxRunningThreads(14);
  // In this direction the maximum follows: a minimum of 20 lifts 14 to 20, and the two end up
  // equal.
  lPool.SetMinWorkerThreads(20);
  EXPECT_EQ(lPool.MaxRunningThreads(), 20);
  EXPECT_EQ(lPool.MinWorkerThreads(), 20);
  EXPECT_EQ(lPool.Count(), 0);
  EXPECT_FALSE(lPool.WorkItemsActive());
}

} // namespace
