#include "core/threading/Qiv.ExclusiveResource.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "tests/core/ThreadingTestSupport.h"
#include "tests/support/TestSupport.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <latch>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A procedure that stays inside until it is let go, and says whether it ever overlapped
// another one of its group.
struct TProbe
{
  std::atomic<int> Inside{0};
  std::atomic<int> MaxInside{0};
  std::atomic<int> Ran{0};
  std::atomic<bool> LetGo{false};

  std::function<void()> Procedure()
  {
    return [this] {
      const int lNow = Inside.fetch_add(1) + 1;
      int lMax = MaxInside.load();
      while (lNow > lMax && !MaxInside.compare_exchange_weak(lMax, lNow)) {
      }
      Ran.fetch_add(1);
      while (!LetGo.load())
        std::this_thread::sleep_for(1ms);
      Inside.fetch_sub(1);
    };
  }
};

TEST(WithResourceConcurrency, TwoWorkbooksOfOneMediumRunOneAfterTheOther)
{
  TProbe lProbe;
  const Ref<IWorkItem> lFirst = TWithResource::Execute(lProbe.Procedure(), QStringLiteral("/out/one.xlsx"),
                                                       QStringLiteral("Excel-1"), true, true, nullptr, true);
  ASSERT_TRUE(WaitUntil([&] { return lProbe.Ran.load() == 1; }));
  const Ref<IWorkItem> lSecond = TWithResource::Execute(lProbe.Procedure(), QStringLiteral("/out/two.xlsx"),
                                                        QStringLiteral("Excel-1"), true, true, nullptr, true);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(lProbe.Ran.load(), 1) << "the second workbook must wait for the medium";
  lProbe.LetGo.store(true);
  ASSERT_TRUE(lFirst->WaitFor());
  ASSERT_TRUE(lSecond->WaitFor());
  EXPECT_EQ(lProbe.Ran.load(), 2);
  EXPECT_EQ(lProbe.MaxInside.load(), 1);
  EXPECT_EQ(lSecond->GetStatus(), TTaskStatus::Completed);
}

TEST(WithResourceConcurrency, DifferentMediaRunSideBySide)
{
  TProbe lProbe;
  const Ref<IWorkItem> lExcel = TWithResource::Execute(lProbe.Procedure(), QStringLiteral("/out/a.xlsx"),
                                                       QStringLiteral("Excel-2"), true, true, nullptr, true);
  const Ref<IWorkItem> lPdf = TWithResource::Execute(lProbe.Procedure(), QStringLiteral("/out/a.pdf"),
                                                     QStringLiteral("PDF-2"), true, true, nullptr, true);
  EXPECT_TRUE(WaitUntil([&] { return lProbe.Inside.load() == 2; }, 30s));
  lProbe.LetGo.store(true);
  lExcel->WaitFor();
  lPdf->WaitFor();
  EXPECT_EQ(lProbe.MaxInside.load(), 2);
}

TEST(WithResourceConcurrency, AnEmptySecondNameWaitsOnlyForTheFirst)
{
  const Ref<IExclusiveResources> lResources = TExclusiveResources::Instance();
  // Another item's medium is held, which an item without a medium must not wait for.
  Ref<IExclusiveResource> lMedium = lResources->TryAcquire(QStringLiteral("Text-3"));
  ASSERT_TRUE(lMedium);
  std::atomic<bool> lRan{false};
  const Ref<IWorkItem> lItem =
      TWithResource::Execute([&] { lRan.store(true); }, QStringLiteral("/out/three.txt"), true, true, nullptr);
  ASSERT_TRUE(lItem->WaitFor());
  EXPECT_TRUE(lRan.load());
  // And the file's name is free again afterwards.
  EXPECT_TRUE(lResources->TryAcquire(QStringLiteral("/out/three.txt")));
}

// A waiting item tries again when a name comes back, not at the end of its retry interval:
// three rounds of holding the name a moment take far less than three intervals.
TEST(WithResourceConcurrency, AWaitingItemTriesAgainWhenTheNameComesBack)
{
  const Ref<IExclusiveResources> lResources = TExclusiveResources::Instance();
  constexpr int cRounds = 3;
  const auto lStart = std::chrono::steady_clock::now();
  for (int lRound = 0; lRound < cRounds; ++lRound) {
    Ref<IExclusiveResource> lHeld = lResources->TryAcquire(QStringLiteral("/out/nine.txt"));
    ASSERT_TRUE(lHeld);
    std::atomic<bool> lRan{false};
    const Ref<IWorkItem> lItem = TWithResource::Execute([&] { lRan.store(true); }, QStringLiteral("/out/nine.txt"),
                                                        QStringLiteral("Text-9"), true, true, nullptr, true);
    ASSERT_TRUE(WaitUntil([&] { return lItem->GetStatus() == TTaskStatus::Running; }));
    std::this_thread::sleep_for(20ms); // it has found the name held
    EXPECT_FALSE(lRan.load());
    lHeld = nullptr;
    ASSERT_TRUE(lItem->WaitFor());
    EXPECT_TRUE(lRan.load());
    EXPECT_EQ(lItem->GetStatus(), TTaskStatus::Completed);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - lStart,
            std::chrono::milliseconds(cRounds * TWithResource::cRetryInterval / 2));
}

TEST(WithResourceConcurrency, ACancelledWaitNeverRunsTheProcedure)
{
  const Ref<IExclusiveResources> lResources = TExclusiveResources::Instance();
  Ref<IExclusiveResource> lHeld = lResources->TryAcquire(QStringLiteral("/out/four.csv"));
  ASSERT_TRUE(lHeld);
  std::atomic<bool> lRan{false};
  const Ref<IWorkItem> lItem = TWithResource::Execute([&] { lRan.store(true); }, QStringLiteral("/out/four.csv"),
                                                      QStringLiteral("CSV-4"), true, true, nullptr, true);
  ASSERT_TRUE(WaitUntil([&] { return lItem->GetStatus() == TTaskStatus::Running; }));
  lItem->Terminate();
  ASSERT_TRUE(lItem->WaitFor());
  // The name comes free after the cancel; the item must not take it and run.
  lHeld = nullptr;
  std::this_thread::sleep_for(std::chrono::milliseconds(TWithResource::cRetryInterval + 300));
  EXPECT_FALSE(lRan.load());
  EXPECT_EQ(lItem->GetStatus(), TTaskStatus::Canceled);
  // Nothing of the cancelled item stays reserved.
  EXPECT_TRUE(lResources->TryAcquire(QStringLiteral("CSV-4")));
}

TEST(WithResourceConcurrency, AnItemCancelledBeforeItsFirstLookTakesNoName)
{
  // A cancel counts as soon as it is made: the waiter of a cancelled item returns at once and
  // may give its names back before the worker has looked at them.
  std::atomic<bool> lRan{false};
  const Ref<TWithResource::TWithResourceWorkItem> lItem = Make<TWithResource::TWithResourceWorkItem>(
      [&] { lRan.store(true); }, QStringLiteral("/out/seven.csv"), QStringLiteral("CSV-7"), true, nullptr);
  lItem->SetStatus(TTaskStatus::Running);
  lItem->Terminate();
  lItem->DoWork();
  EXPECT_FALSE(lRan.load());
  const Ref<IExclusiveResources> lResources = TExclusiveResources::Instance();
  EXPECT_TRUE(lResources->TryAcquire(QStringLiteral("/out/seven.csv")));
  EXPECT_TRUE(lResources->TryAcquire(QStringLiteral("CSV-7")));
}

TEST(WithResourceConcurrency, APausedItemMakesNoAttemptUntilItIsResumed)
{
  const Ref<IExclusiveResources> lResources = TExclusiveResources::Instance();
  Ref<IExclusiveResource> lHeld = lResources->TryAcquire(QStringLiteral("/out/five.html"));
  ASSERT_TRUE(lHeld);
  std::atomic<bool> lRan{false};
  const Ref<IWorkItem> lItem = TWithResource::Execute([&] { lRan.store(true); }, QStringLiteral("/out/five.html"),
                                                      QStringLiteral("HTML-5"), true, true, nullptr, true);
  ASSERT_TRUE(WaitUntil([&] { return lItem->GetStatus() == TTaskStatus::Running; }));
  lItem->SetStatus(TTaskStatus::Paused);
  lHeld = nullptr;
  std::this_thread::sleep_for(std::chrono::milliseconds(TWithResource::cRetryInterval + 500));
  EXPECT_FALSE(lRan.load());
  // Still waiting: it took nothing while paused.
  EXPECT_TRUE(lResources->TryAcquire(QStringLiteral("/out/five.html")));
  lItem->SetStatus(TTaskStatus::Running);
  ASSERT_TRUE(lItem->WaitFor());
  EXPECT_TRUE(lRan.load());
}

// Set on the thread that plays the worker.
thread_local bool tOnWorker = false;

// Opens Looked when the worker reads the item's status: a wait on the item reads it before
// it sleeps, so the gate tells the test that the worker has come to its wait.
class TWatchedItem : public TWithResource::TWithResourceWorkItem
{
public:
  TWatchedItem(std::function<void()> pProcedure, const QString& pResourceID1, const QString& pResourceID2,
               TGate& pLooked)
      : TWithResourceWorkItem(std::move(pProcedure), pResourceID1, pResourceID2, true, nullptr)
      , fLooked(pLooked)
  {
  }
  TTaskStatus GetStatus() override
  {
    if (tOnWorker)
      fLooked.Open();
    return TWithResourceWorkItem::GetStatus();
  }

private:
  TGate& fLooked;
};

// Paused after its worker made it Running but before its first look, with both names free
// (a user's pause of an export that was just started): it takes the names and runs only
// once it is resumed.
TEST(WithResourceConcurrency, AnItemPausedBeforeItsFirstLookWaitsForItsResume)
{
  TGate lMoved; // the worker came to a wait, or ran the procedure
  std::atomic<bool> lRan{false};
  std::atomic<TTaskStatus> lStatusAtRun{TTaskStatus::Created};
  Ref<TWatchedItem> lItem;
  lItem = Make<TWatchedItem>(
      [&] {
        lRan.store(true); // before the status read below opens the gate
        lStatusAtRun.store(lItem->GetStatus());
        lMoved.Open();
      },
      QStringLiteral("/out/ten.html"), QStringLiteral("HTML-10"), lMoved);
  lItem->SetStatus(TTaskStatus::Running); // as the worker's start makes it
  lItem->SetStatus(TTaskStatus::Paused);
  std::thread lWorker([&] {
    tOnWorker = true;
    lItem->DoWork();
  });
  const bool lMovedInTime = lMoved.Wait();
  EXPECT_FALSE(lRan.load()) << "the procedure ran while the item was paused";
  lItem->SetStatus(TTaskStatus::Running);
  lWorker.join();
  EXPECT_TRUE(lMovedInTime);
  EXPECT_TRUE(lRan.load());
  EXPECT_EQ(lStatusAtRun.load(), TTaskStatus::Running);
  // The names went back with the end of the work.
  const Ref<IExclusiveResources> lResources = TExclusiveResources::Instance();
  EXPECT_TRUE(lResources->TryAcquire(QStringLiteral("/out/ten.html")));
  EXPECT_TRUE(lResources->TryAcquire(QStringLiteral("HTML-10")));
}

TEST(WithResourceConcurrency, TheNamesGoBackWhenTheProcedureRaises)
{
  const Ref<IWorkItem> lItem =
      TWithResource::Execute([] { throw std::runtime_error("export failed"); }, QStringLiteral("/out/six.pdf"),
                             QStringLiteral("PDF-6"), true, true, nullptr, true);
  ASSERT_TRUE(lItem->WaitFor());
  const Ref<IExclusiveResources> lResources = TExclusiveResources::Instance();
  EXPECT_TRUE(lResources->TryAcquire(QStringLiteral("/out/six.pdf")));
  EXPECT_TRUE(lResources->TryAcquire(QStringLiteral("PDF-6")));
}

TEST(WithResourceConcurrency, ASynchronousProcedureRunsOnTheMainThread)
{
  std::atomic<bool> lOnMainThread{false};
  std::atomic<bool> lRan{false};
  const Ref<IWorkItem> lItem = TWithResource::Execute(
      [&] {
        lOnMainThread.store(IsMainThread());
        lRan.store(true);
      },
      QStringLiteral("/out/seven.txt"), QStringLiteral("Text-7"), false, true, nullptr, true);
  // The main thread hands out its queued calls while it waits.
  ASSERT_TRUE(WaitUntil([&] {
    ProcessMainThreadQueue();
    return lItem->GetStatus() == TTaskStatus::Completed;
  }));
  EXPECT_TRUE(lRan.load());
  EXPECT_TRUE(lOnMainThread.load());
}

TEST(WithResourceConcurrency, TheNonInterruptibleItemIsSeenByThePool)
{
  TProbe lProbe;
  const Ref<IWorkItem> lItem = TWithResource::Execute(lProbe.Procedure(), QStringLiteral("/out/eight.csv"),
                                                      QStringLiteral("CSV-8"), true, true, nullptr, true);
  ASSERT_TRUE(WaitUntil([&] { return lProbe.Ran.load() == 1; }));
  EXPECT_TRUE(TWorkerPool::GlobalInstance()->ContainsWorkItem<INonInterruptable>());
  lProbe.LetGo.store(true);
  lItem->WaitFor();
}

} // namespace
