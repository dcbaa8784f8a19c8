#include "core/threading/Qiv.Threading.Futures.h"
#include "core/threading/ThreadPool.h"
#include "tests/core/ContainerTestTypes.h"
#include "tests/core/ThreadingTestSupport.h"

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

// Failure guard for waits on work that must end; never a timing assertion.
constexpr uint64_t cGuardMs = 20000;

template <class T>
Ref<IWorkItem> WorkItemOf(const Ref<IFuture<T>>& pFuture)
{
  return Supports<IWorkItem>(pFuture);
}

// Installs a background exception handler for the test and counts what it receives.
class TExceptionCatcher
{
public:
  TExceptionCatcher()
  {
    SetBackgroundExceptionHandler([this](TObject*, std::exception_ptr pException) {
      try {
        std::rethrow_exception(pException);
      } catch (const std::runtime_error& lError) {
        if (QString::fromUtf8(lError.what()) == QStringLiteral("probe failed"))
          fCaught.fetch_add(1);
      } catch (...) {
      }
    });
  }
  ~TExceptionCatcher() { SetBackgroundExceptionHandler({}); }
  int Caught() const { return fCaught.load(); }

private:
  std::atomic<int> fCaught{0};
};

// Runs the main thread's events until the pool and the completion handed to the main
// thread have let the future go (only the caller's reference is left).
template <class T>
bool SettleOnMainThread(const Ref<IFuture<T>>& pFuture)
{
  auto lObject = dynamic_cast<TInterfacedObject*>(pFuture.get());
  const auto lStart = TClock::now();
  while (lObject->RefCount() != 1) {
    if (MillisecondsSince(lStart) > int64_t(cGuardMs))
      return false;
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Anonymous futures hand their completion to the main thread. Each test ends when the
// process-wide pool has finished all its items (the count falls after the completion was
// handed over) and the main thread has run what they handed over, so that nothing of one
// test is left for the next or for the end of the process.
class FutureTest : public ::testing::Test
{
protected:
  void TearDown() override
  {
    const auto lStart = TClock::now();
    while (TWorkerThreadPool::Instance()->WorkItemsCount() != 0 && MillisecondsSince(lStart) < int64_t(cGuardMs))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(TWorkerThreadPool::Instance()->WorkItemsCount(), 0);
    QCoreApplication::processEvents();
    ProcessMainThreadQueue();
  }
};

} // namespace

TEST_F(FutureTest, GetValueWaitsForTheValueComputedOnAWorker)
{
  const std::thread::id lWaiter = std::this_thread::get_id();
  Ref<IFuture<QString>> lFuture = TFuture<QString>::CreateAndQueue(
      [lWaiter] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return std::this_thread::get_id() != lWaiter ? QStringLiteral("computed on a worker")
                                                     : QStringLiteral("computed by the waiter");
      },
      nullptr);
  EXPECT_EQ(lFuture->GetValue(), QStringLiteral("computed on a worker"));
  EXPECT_EQ(lFuture->GetStatus(), TTaskStatus::Completed);
  QString lValue;
  EXPECT_EQ(lFuture->TryGetValue(1000, lValue), TTaskStatus::Completed);
  EXPECT_EQ(lValue, QStringLiteral("computed on a worker"));
}

TEST_F(FutureTest, ConstructDoesNotQueue)
{
  auto lPool = TWorkerPool::CreateInstance(TAllWorkItemsFinished());
  Ref<IFuture<int>> lFuture = TFuture<int>::Construct([] { return 42; }, nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(lFuture->GetStatus(), TTaskStatus::Created);

  lPool->AddWorkItem(WorkItemOf(lFuture), TPriority::Highest);
  EXPECT_EQ(lFuture->GetValue(), 42);
  EXPECT_EQ(lFuture->GetStatus(), TTaskStatus::Completed);
  EXPECT_TRUE(SettleOnMainThread(lFuture));
}

TEST_F(FutureTest, CreateAndQueueUsesTheGivenPool)
{
  std::atomic<int> lAllDone{0};
  auto lPool = TWorkerPool::CreateInstance(TAllWorkItemsFinished([&lAllDone](bool) { lAllDone.fetch_add(1); }));
  Ref<IFuture<bool>> lFuture = TFuture<bool>::CreateAndQueue([] { return true; }, nullptr, lPool);
  EXPECT_TRUE(lFuture->GetValue());
  WorkItemOf(lFuture)->WaitFor();
  // The pool counts the item as finished just after its status turned Completed.
  const auto lStart = TClock::now();
  while (lAllDone.load() == 0 && MillisecondsSince(lStart) < int64_t(cGuardMs))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(lAllDone.load(), 1);
  EXPECT_TRUE(SettleOnMainThread(lFuture));
}

// A time-out under 40 ms makes no polling step: Running, whatever the status, and the
// value that stands.
TEST_F(FutureTest, TryGetValueUnderFortyMillisecondsNeverLooksAtTheStatus)
{
  Ref<IFuture<int>> lFinished = TFuture<int>::CreateAndQueue([] { return 7; }, nullptr);
  ASSERT_EQ(lFinished->GetValue(), 7);
  auto lToken = TCancellationToken::Construct();
  lToken->Cancel();
  Ref<IFuture<int>> lCancelled = TFuture<int>::Construct([] { return 8; }, Ref<ICancellationIndicator>(lToken));

  const struct
  {
    const char* Name;
    Ref<IFuture<int>> Future;
    uint64_t Timeout;
    TTaskStatus Expected;
    int Value;
  } lCases[] = {
      {"finished, 0 ms", lFinished, 0, TTaskStatus::Running, 7},
      {"finished, 39 ms", lFinished, 39, TTaskStatus::Running, 7},
      {"finished, 40 ms", lFinished, 40, TTaskStatus::Completed, 7},
      {"cancelled, 0 ms", lCancelled, 0, TTaskStatus::Running, 0},
      {"cancelled, 40 ms", lCancelled, 40, TTaskStatus::Canceled, 0},
  };
  for (const auto& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    int lValue = -1;
    EXPECT_EQ(lCase.Future->TryGetValue(lCase.Timeout, lValue), lCase.Expected);
    EXPECT_EQ(lValue, lCase.Value);
  }
}

TEST_F(FutureTest, TryGetValueOfUnfinishedWorkSleepsItsStepsAndReportsRunning)
{
  auto lGate = std::make_shared<TGate>();
  Ref<IFuture<QString>> lRunning = TFuture<QString>::CreateAndQueue(
      [lGate] {
        lGate->Wait();
        return QStringLiteral("late");
      },
      nullptr);
  Ref<IFuture<QString>> lNeverQueued = TFuture<QString>::Construct([] { return QStringLiteral("never"); }, nullptr);

  const struct
  {
    const char* Name;
    Ref<IFuture<QString>> Future;
    uint64_t Timeout;
  } lCases[] = {
      {"running, 100 ms: two steps", lRunning, 100},
      {"never queued, 200 ms", lNeverQueued, 200},
  };
  for (const auto& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    QString lValue = QStringLiteral("stale");
    const auto lStart = TClock::now();
    EXPECT_EQ(lCase.Future->TryGetValue(lCase.Timeout, lValue), TTaskStatus::Running);
    EXPECT_GE(MillisecondsSince(lStart), int64_t(lCase.Timeout / 40 * 40));
    EXPECT_TRUE(lValue.isEmpty()); // cleared, and nothing computed yet
  }
  EXPECT_EQ(lNeverQueued->GetStatus(), TTaskStatus::Created);
  lGate->Open();
  EXPECT_EQ(lRunning->GetValue(), QStringLiteral("late"));
}

// The wait ends with the future's end: a hundred waits for futures that end a moment after
// each wait began, each with a time-out beyond the guard of the whole test, so that the
// answer Completed can only come from the end. (The time-out of unfinished work still
// holds: the test above.)
TEST_F(FutureTest, TryGetValueEndsWhenAnotherThreadFinishesTheFuture)
{
  constexpr int cRounds = 100;
  for (int lRound = 0; lRound < cRounds; ++lRound) {
    auto lGate = std::make_shared<TGate>();
    Ref<IFuture<int>> lFuture = TFuture<int>::CreateAndQueue(
        [lGate, lRound] {
          lGate->Wait();
          return lRound;
        },
        nullptr);
    std::thread lFinisher([lGate] {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      lGate->Open();
    });
    int lValue = -1;
    EXPECT_EQ(lFuture->TryGetValue(3 * cGuardMs, lValue), TTaskStatus::Completed);
    EXPECT_EQ(lValue, lRound);
    lFinisher.join();
  }
}

TEST_F(FutureTest, AfterATimeOutTheWorkStillCompletesWithItsSideEffects)
{
  auto lGate = std::make_shared<TGate>();
  auto lSideEffect = std::make_shared<std::atomic<int>>(0);
  Ref<IFuture<int>> lFuture = TFuture<int>::CreateAndQueue(
      [lGate, lSideEffect] {
        lGate->Wait();
        lSideEffect->store(1);
        return 5;
      },
      nullptr);
  int lValue = -1;
  EXPECT_EQ(lFuture->TryGetValue(40, lValue), TTaskStatus::Running);
  EXPECT_EQ(lValue, 0);
  lGate->Open();
  // The waiter gave up; the item runs to its end anyway.
  EXPECT_TRUE(WorkItemOf(lFuture)->WaitFor());
  EXPECT_EQ(lSideEffect->load(), 1);
  EXPECT_EQ(lFuture->GetStatus(), TTaskStatus::Completed);
  EXPECT_EQ(lFuture->GetValue(), 5);
}

TEST_F(FutureTest, CancelledIndicatorEndsTheWaitWithTheDefaultValue)
{
  // Already cancelled, never queued: GetValue returns at once instead of waiting for ever.
  auto lCancelled = TCancellationToken::Construct();
  lCancelled->Cancel();
  Ref<IFuture<QString>> lIdle =
      TFuture<QString>::Construct([] { return QStringLiteral("x"); }, Ref<ICancellationIndicator>(lCancelled));
  EXPECT_TRUE(lIdle->GetValue().isEmpty());
  EXPECT_EQ(lIdle->GetStatus(), TTaskStatus::Canceled);

  // Cancelled while the function runs: the waiter stops at its next status read while the
  // function goes on to its end. The gates outlive the test: the work may still be in them.
  auto lInside = std::make_shared<TGate>();
  auto lRelease = std::make_shared<TGate>();
  auto lLeft = std::make_shared<TGate>();
  auto lToken = TCancellationToken::Construct();
  Ref<IFuture<QString>> lBusy = TFuture<QString>::CreateAndQueue(
      [lInside, lRelease, lLeft] {
        lInside->Open();
        lRelease->Wait();
        lLeft->Open();
        return QStringLiteral("finished anyway");
      },
      Ref<ICancellationIndicator>(lToken));
  lInside->Wait();
  std::thread lCanceller([lToken] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    lToken->Cancel();
  });
  EXPECT_TRUE(lBusy->GetValue().isEmpty());
  QString lValue;
  EXPECT_EQ(lBusy->TryGetValue(40, lValue), TTaskStatus::Canceled);
  lCanceller.join();
  lRelease->Open();
  lLeft->Wait();
  EXPECT_TRUE(WorkItemOf(lBusy)->WaitFor());
  EXPECT_EQ(lBusy->GetStatus(), TTaskStatus::Canceled);
}

// A future nobody runs ends for its waiters when its token is cancelled from outside:
// GetValue with the default value, WaitFor of its work item with true.
TEST_F(FutureTest, TokenCancelledFromOutsideEndsGetValueAndWaitFor)
{
  auto lToken = TCancellationToken::Construct();
  Ref<IFuture<QString>> lFuture =
      TFuture<QString>::Construct([] { return QStringLiteral("never run"); }, Ref<ICancellationIndicator>(lToken));
  std::atomic<int> lEntered{0};
  std::atomic<bool> lValueEmpty{false};
  std::atomic<bool> lWaited{false};
  std::thread lValueWaiter([&] {
    lEntered.fetch_add(1);
    lValueEmpty = lFuture->GetValue().isEmpty();
  });
  std::thread lItemWaiter([&] {
    lEntered.fetch_add(1);
    lWaited = WorkItemOf(lFuture)->WaitFor();
  });
  const auto lStart = TClock::now();
  while (lEntered.load() != 2 && MillisecondsSince(lStart) < int64_t(cGuardMs))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  lToken->Cancel();
  lValueWaiter.join();
  lItemWaiter.join();
  EXPECT_TRUE(lValueEmpty);
  EXPECT_TRUE(lWaited);
  EXPECT_EQ(lFuture->GetStatus(), TTaskStatus::Canceled);
}

TEST_F(FutureTest, RaisingFunctionCancelsAndTheExceptionGoesToTheHandler)
{
  TExceptionCatcher lCatcher;
  Ref<IFuture<Ref<IProbe>>> lFuture =
      TFuture<Ref<IProbe>>::CreateAndQueue([]() -> Ref<IProbe> { throw std::runtime_error("probe failed"); }, nullptr);
  Ref<IProbe> lValue = Make<TProbe>(1);
  EXPECT_EQ(lFuture->TryGetValue(cGuardMs, lValue), TTaskStatus::Canceled);
  EXPECT_FALSE(lValue);
  EXPECT_FALSE(lFuture->GetValue());
  // The worker marks the item Canceled before it hands the exception on.
  const auto lStart = TClock::now();
  while (lCatcher.Caught() == 0 && MillisecondsSince(lStart) < int64_t(cGuardMs))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(lCatcher.Caught(), 1);
}

namespace {

// Sets a long text as its value. Its completion stays on the worker, so many of them can
// finish at once without going through the main thread.
class TTextFuture : public TFuture<QString>
{
public:
  explicit TTextFuture(QString pText)
      : TFuture<QString>(nullptr)
      , fText(std::move(pText))
  {
  }
  void DoWork() override { SetResult(QString(fText.constData(), fText.size())); }

private:
  const QString fText;
};

} // namespace

// A waiter that stops early reads while the worker writes: it must see the default or the
// whole value (ThreadSanitizer checks that reads and writes do not race).
TEST_F(FutureTest, EarlyReadsSeeTheDefaultOrTheCompleteValue)
{
  const QString lExpected = QString(1000, QLatin1Char('v'));
  std::vector<Ref<IFuture<QString>>> lFutures;
  for (int i = 0; i < 200; ++i) {
    auto lFuture = Make<TTextFuture>(lExpected);
    TWorkerPool::GlobalInstance()->AddWorkItem(Ref<IWorkItem>(lFuture));
    lFutures.push_back(lFuture);
  }
  for (const auto& lFuture : lFutures) {
    QString lValue;
    lFuture->TryGetValue(0, lValue);
    EXPECT_TRUE(lValue.isEmpty() || lValue == lExpected);
  }
  for (const auto& lFuture : lFutures)
    EXPECT_EQ(lFuture->GetValue(), lExpected);
}

namespace {

// A descendant that counts its work and builds its value when it is asked for.
class TSquareFuture : public TFuture<int>
{
public:
  explicit TSquareFuture(int pBase)
      : TFuture<int>(nullptr)
      , fBase(pBase)
  {
  }
  void DoWork() override
  {
    SetResult(fBase);
    fWorker.store(std::this_thread::get_id());
  }
  int GetResult() override
  {
    const int lStored = TFuture<int>::GetResult();
    return lStored * lStored;
  }
  void DoWorkDone() override { fDoneOn.store(std::this_thread::get_id()); }

  std::atomic<std::thread::id> fWorker;
  std::atomic<std::thread::id> fDoneOn;

private:
  const int fBase;
};

} // namespace

TEST_F(FutureTest, DescendantHandsOutGetResultAndCompletesOnTheWorker)
{
  auto lFuture = Make<TSquareFuture>(9);
  EXPECT_FALSE(lFuture->FireOnWorkDoneSynchronized());
  TWorkerPool::GlobalInstance()->AddWorkItem(Ref<IWorkItem>(lFuture));
  Ref<IFuture<int>> lAsFuture = lFuture;
  EXPECT_EQ(lAsFuture->GetValue(), 81);
  int lValue = 0;
  EXPECT_EQ(lAsFuture->TryGetValue(40, lValue), TTaskStatus::Completed);
  EXPECT_EQ(lValue, 81);
  // The completion step runs on the worker, right after DoWork.
  const auto lStart = TClock::now();
  while (lFuture->fDoneOn.load() == std::thread::id() && MillisecondsSince(lStart) < int64_t(cGuardMs))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(lFuture->fDoneOn.load(), lFuture->fWorker.load());
  EXPECT_NE(lFuture->fDoneOn.load(), std::this_thread::get_id());
}

TEST_F(FutureTest, AnonymousFutureKeepsMainThreadCompletion)
{
  Ref<IFuture<int>> lFuture = TFuture<int>::Construct([] { return 1; }, nullptr);
  auto lItem = dynamic_cast<TBasicWorkItem*>(lFuture.get());
  ASSERT_NE(lItem, nullptr);
  EXPECT_TRUE(lItem->FireOnWorkDoneSynchronized());
}

// --- Immediate futures ------------------------------------------------------------------

TEST(ImmediateFuture, IsCompletedAtOnceWhateverTheTimeOut)
{
  Ref<IFuture<QString>> lFuture = Make<TImmediateFuture<QString>>(QStringLiteral("known"));
  EXPECT_EQ(lFuture->GetStatus(), TTaskStatus::Completed);
  EXPECT_EQ(lFuture->GetValue(), QStringLiteral("known"));
  for (uint64_t lTimeout : {uint64_t(0), uint64_t(39), uint64_t(1000000)}) {
    QString lValue = QStringLiteral("stale");
    const auto lStart = TClock::now();
    EXPECT_EQ(lFuture->TryGetValue(lTimeout, lValue), TTaskStatus::Completed);
    EXPECT_LT(MillisecondsSince(lStart), int64_t(cGuardMs)); // never waits for the time-out
    EXPECT_EQ(lValue, QStringLiteral("known"));
  }
  EXPECT_FALSE(Supports<IWorkItem>(lFuture));
}

TEST(ImmediateFuture, ReleasesItsValueWithTheLastReference)
{
  std::atomic<int> lDestroyed{0};
  Ref<IFuture<Ref<IProbe>>> lFuture = Make<TImmediateFuture<Ref<IProbe>>>(Ref<IProbe>(Make<TProbe>(3, &lDestroyed)));
  Ref<IProbe> lValue;
  EXPECT_EQ(lFuture->TryGetValue(0, lValue), TTaskStatus::Completed);
  EXPECT_EQ(lValue->Id(), 3);
  lFuture.Reset();
  EXPECT_EQ(lDestroyed.load(), 0); // still held by the caller
  lValue.Reset();
  EXPECT_EQ(lDestroyed.load(), 1);
}

TEST(ImmediateFuture, ManyThreadsReadTheSameValue)
{
  Ref<IFuture<QString>> lFuture = Make<TImmediateFuture<QString>>(QStringLiteral("shared"));
  std::atomic<int> lMatches{0};
  std::vector<std::thread> lThreads;
  for (int i = 0; i < 8; ++i)
    lThreads.emplace_back([lFuture, &lMatches] {
      for (int j = 0; j < 500; ++j) {
        QString lValue;
        if (lFuture->TryGetValue(0, lValue) == TTaskStatus::Completed && lValue == QStringLiteral("shared") &&
            lFuture->GetValue() == lValue)
          lMatches.fetch_add(1);
      }
    });
  for (auto& lThread : lThreads)
    lThread.join();
  EXPECT_EQ(lMatches.load(), 8 * 500);
}
