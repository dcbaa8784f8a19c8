#include "core/threading/Qiv.GlobalResource.h"
#include "tests/support/TestSupport.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <latch>
#include <thread>
#include <vector>

namespace {

// The post-scan actions' case: the main thread registers the writers while workers that
// release or read their names are already running; no worker gets past its call before
// registration ends, and every count it sees includes the writers registered meanwhile.
TEST(GlobalResourceReferencesConcurrency, WorkersWaitUntilRegistrationEnds)
{
  const Ref<IGlobalResourceReferences> lReferences = Make<TGlobalResourceReferences>();
  constexpr int cWorkers = 6;
  struct TWorkerResult
  {
    bool EndedWhenReturned = false;
    int32_t Count = 0;
  };
  std::vector<TWorkerResult> lResults(cWorkers);
  std::atomic<bool> lEnded{false};
  std::atomic<int> lCalling{0};

  auto lName = [](int pIndex) { return QStringLiteral("file%1.csv").arg(pIndex); };
  for (int i = 0; i < cWorkers; ++i)
    lReferences->AddReference(lName(i));

  std::vector<std::thread> lThreads;
  for (int i = 0; i < cWorkers; ++i) {
    lThreads.emplace_back([&, i] {
      lCalling.fetch_add(1);
      // Even workers release their name (the writers), odd ones read it (the consumers).
      if (i % 2 == 0)
        lReferences->ReleaseReference(lName(i));
      lResults[i].Count = lReferences->GetReferenceCount(lName(i));
      lResults[i].EndedWhenReturned = lEnded.load();
    });
  }
  ASSERT_TRUE(WaitUntil([&] { return lCalling.load() == cWorkers; }));
  // Still registering while the workers wait: a second writer for every name.
  for (int i = 0; i < cWorkers; ++i)
    lReferences->AddReference(lName(i));
  lEnded.store(true);
  lReferences->EndRegistration();
  for (std::thread& lThread : lThreads)
    lThread.join();

  for (int i = 0; i < cWorkers; ++i) {
    EXPECT_TRUE(lResults[i].EndedWhenReturned) << i;
    EXPECT_EQ(lResults[i].Count, i % 2 == 0 ? 1 : 2) << i;
  }
}

// A waiting worker goes on when registration ends, and only then: it answers the count as
// registered, after the end; twenty rounds let the end race the worker's first look.
TEST(GlobalResourceReferencesConcurrency, AWaitingWorkerGoesOnWhenRegistrationEnds)
{
  constexpr int cRounds = 20;
  const QString lName = QStringLiteral("report.txt");
  for (int lRound = 0; lRound < cRounds; ++lRound) {
    const Ref<IGlobalResourceReferences> lReferences = Make<TGlobalResourceReferences>();
    lReferences->AddReference(lName);
    std::atomic<int32_t> lCount{-1};
    std::atomic<bool> lEnding{false};
    std::atomic<bool> lAnsweredAfterTheEnd{false};
    std::thread lWorker([&] {
      lCount.store(lReferences->GetReferenceCount(lName));
      lAnsweredAfterTheEnd.store(lEnding.load());
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(5)); // most rounds: the worker waits
    lEnding.store(true);
    lReferences->EndRegistration();
    lWorker.join();
    EXPECT_EQ(lCount.load(), 1);
    EXPECT_TRUE(lAnsweredAfterTheEnd.load()) << "round " << lRound;
  }
}

// The mail's wait for its attachments: it ends when the last writer of any of the names has
// released it (woken by that release, long before its guard), and only then; with a writer
// left it ends when its time is up, saying so.
TEST(GlobalResourceReferencesConcurrency, AWaitForReleasesEndsWithTheLastReleaseOrItsTime)
{
  const Ref<IGlobalResourceReferences> lReferences = Make<TGlobalResourceReferences>();
  const QStringList lNames{QStringLiteral("a.xlsx%AFTERWRITE%"), QStringLiteral("b.xlsx%AFTERWRITE%")};
  lReferences->AddReference(lNames[0]);
  lReferences->AddReference(lNames[1]);
  lReferences->AddReference(lNames[1]);
  lReferences->EndRegistration();
  EXPECT_FALSE(lReferences->WaitUntilReleased(lNames, std::chrono::milliseconds(20)));

  std::atomic<int> lReleased{0};
  std::latch lWaiting(1);
  std::thread lWriters([&] {
    lWaiting.wait();
    for (const QString& lName : {lNames[1], lNames[0], lNames[1]}) {
      lReleased.fetch_add(1);
      lReferences->ReleaseReference(lName);
    }
  });
  lWaiting.count_down();
  EXPECT_TRUE(lReferences->WaitUntilReleased(lNames, std::chrono::minutes(2)));
  EXPECT_EQ(lReleased.load(), 3);
  lWriters.join();
  EXPECT_TRUE(lReferences->WaitUntilReleased(lNames, std::chrono::milliseconds(0)));
  EXPECT_TRUE(lReferences->WaitUntilReleased({}, std::chrono::milliseconds(0)));
}

TEST(GlobalResourceReferencesConcurrency, CountsStayExactUnderConcurrentAddsAndReleases)
{
  const Ref<IGlobalResourceReferences> lReferences = Make<TGlobalResourceReferences>();
  constexpr int cThreads = 4;
  constexpr int cPerThread = 500;
  const QString lShared = QStringLiteral("shared.zip");
  auto lRun = [&](auto pAction) {
    std::latch lStart(cThreads);
    std::vector<std::thread> lThreads;
    for (int t = 0; t < cThreads; ++t)
      lThreads.emplace_back([&, t] {
        lStart.arrive_and_wait();
        for (int i = 0; i < cPerThread; ++i)
          pAction(t);
      });
    for (std::thread& lThread : lThreads)
      lThread.join();
  };
  auto lOwn = [](int pThread) { return QStringLiteral("own%1.txt").arg(pThread); };

  lRun([&](int t) {
    lReferences->AddReference(lShared);
    lReferences->AddReference(lOwn(t));
  });
  lReferences->EndRegistration();
  EXPECT_EQ(lReferences->GetReferenceCount(lShared), cThreads * cPerThread);
  lRun([&](int t) {
    lReferences->ReleaseReference(lShared);
    lReferences->ReleaseReference(lOwn(t));
    lReferences->ReleaseReference(lOwn(t));
    EXPECT_LE(lReferences->GetReferenceCount(lShared), cThreads * cPerThread);
  });
  EXPECT_EQ(lReferences->GetReferenceCount(lShared), 0);
  for (int t = 0; t < cThreads; ++t)
    EXPECT_EQ(lReferences->GetReferenceCount(lOwn(t)), -cPerThread) << t;
}

TEST(GlobalResourceReferencesConcurrency, ThreadsRacingForTheProcessTableGetTheSameOne)
{
  constexpr int cThreads = 8;
  std::latch lStart(cThreads);
  std::vector<IGlobalResourceReferences*> lSeen(cThreads, nullptr);
  std::vector<std::thread> lThreads;
  for (int t = 0; t < cThreads; ++t)
    lThreads.emplace_back([&, t] {
      lStart.arrive_and_wait();
      lSeen[t] = TGlobalResourceReferences::Instance().get();
    });
  for (std::thread& lThread : lThreads)
    lThread.join();
  ASSERT_NE(lSeen[0], nullptr);
  for (int t = 1; t < cThreads; ++t)
    EXPECT_EQ(lSeen[t], lSeen[0]) << t;
}

} // namespace
