// Presenters and their managers under notifications and calls from worker threads: bursts
// from several scan threads merge into one update, the real pool runs merged updates while
// notifications keep coming, and calls from workers reach the presenters on the main thread.
#include "tests/presenters/PresenterFrameworkTestSupport.h"

#include <QCoreApplication>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace PresenterTest;

namespace {

// Waits (processing the main thread's queue) until pDone holds; false after a generous
// guard time.
bool WaitFor(const std::function<bool()>& pDone)
{
  const auto lDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!pDone()) {
    if (std::chrono::steady_clock::now() > lDeadline)
      return false;
    ProcessMainThreadQueue();
    std::this_thread::yield();
  }
  return true;
}

void RunThreads(int pCount, const std::function<void(int)>& pBody)
{
  std::vector<std::thread> lThreads;
  for (int i = 0; i < pCount; ++i)
    lThreads.emplace_back(pBody, i);
  for (std::thread& lThread : lThreads)
    lThread.join();
}

Ref<IHierarchicalElement> E(const Ref<TTestElement>& pElement)
{
  return Ref<IHierarchicalElement>(pElement.get());
}

TEST(PresenterConcurrency, BurstsFromScanThreadsBecomeOneUpdate)
{
  const Ref<TTestRoot> lRoot = Make<TTestRoot>(QStringLiteral("/data"));
  QList<Ref<TTestElement>> lFolders;
  for (int i = 0; i < 4; ++i)
    lFolders.append(lRoot->Folder()->Add(QStringLiteral("f%1").arg(i)));
  const Ref<TManualDelayQueue> lQueue = Make<TManualDelayQueue>();
  const Ref<TRecordingPresenter> lPresenter = Make<TRecordingPresenter>(nullptr, PresenterIDTreemap, lQueue);
  lPresenter->Update(E(lRoot->Folder()), ualFull);

  RunThreads(4, [&](int pThread) {
    const Ref<IHierarchicalObject> lElement(lFolders[pThread].get());
    for (int i = 0; i < 2000; ++i)
      lRoot->Notify(lElement, pThread == 2 && i == 1000 ? tvoChanged : tvoAdd);
  });
  EXPECT_EQ(lQueue->Delays(), QList<int32_t>{500});
  EXPECT_EQ(lPresenter->GetPendingOperation(), tvoChanged);
  EXPECT_EQ(lQueue->Drain(), 1);
  EXPECT_EQ(lPresenter->StatusLevels(), QList<TUpdateLevel>{ualFull});
  lPresenter->Dispose();
  lRoot->Dispose();
}

// With the global pool, merged updates run on workers while notifications go on; the last
// notification always leads to an update after it, and nothing is pending at the end.
TEST(PresenterConcurrency, PoolRunsMergedUpdatesWhileNotificationsContinue)
{
  const Ref<TTestRoot> lRoot = Make<TTestRoot>(QStringLiteral("/data"));
  const Ref<TTestElement> lFolder = lRoot->Folder()->Add(QStringLiteral("f"));
  const Ref<TRecordingPresenter> lPresenter =
      Make<TRecordingPresenter>(nullptr, PresenterIDTreemap, IPresenterDelayQueue::PoolInstance());
  lPresenter->SetDelay(1);
  lPresenter->Update(E(lRoot->Folder()), ualFull);

  RunThreads(4, [&](int) {
    for (int i = 0; i < 3000; ++i)
      lRoot->Notify(Ref<IHierarchicalObject>(lFolder.get()), i % 3 ? tvoAdd : tvoChanged);
  });
  const int lBefore = lPresenter->StatusLevels().size();
  lRoot->Notify(Ref<IHierarchicalObject>(lRoot->Folder().get()), tvoFinished);
  EXPECT_TRUE(WaitFor(
      [&] { return lPresenter->StatusLevels().size() > lBefore && lPresenter->GetPendingOperation() == tvoInvalid; }));
  for (TUpdateLevel lLevel : lPresenter->StatusLevels())
    EXPECT_EQ(lLevel, ualFull);
  lPresenter->Dispose();
  lRoot->Dispose();
}

TEST(PresenterConcurrency, DisposeWhileWorkersNotify)
{
  const Ref<TTestRoot> lRoot = Make<TTestRoot>(QStringLiteral("/data"));
  const Ref<TTestElement> lFolder = lRoot->Folder()->Add(QStringLiteral("f"));
  const Ref<TRecordingPresenter> lPresenter =
      Make<TRecordingPresenter>(nullptr, PresenterIDTreemap, IPresenterDelayQueue::PoolInstance());
  lPresenter->SetDelay(1);
  lPresenter->Update(E(lFolder), ualFull);
  std::atomic<bool> lDisposed{false};
  std::thread lDisposer([&] {
    lPresenter->Dispose();
    lDisposed = true;
  });
  RunThreads(3, [&](int) {
    for (int i = 0; i < 2000; ++i)
      lRoot->Notify(Ref<IHierarchicalObject>(lFolder.get()), i % 2 ? tvoAdd : tvoRemove);
  });
  lDisposer.join();
  EXPECT_TRUE(lDisposed);
  EXPECT_EQ(lPresenter->GetCurrentHierarchicalObject(), nullptr);
  const int lAfter = lPresenter->StatusLevels().size();
  lRoot->Notify(Ref<IHierarchicalObject>(lFolder.get()), tvoFinished); // unsubscribed: no effect
  EXPECT_EQ(lPresenter->StatusLevels().size(), lAfter);
  lRoot->Dispose();
}

// A presenter that notes the thread it ends on.
class TEndNotingPresenter : public TRecordingPresenter
{
public:
  TEndNotingPresenter(std::atomic<bool>& pEnded, std::atomic<bool>& pEndedOnMain)
      : TRecordingPresenter(nullptr, PresenterIDTreemap, IPresenterDelayQueue::PoolInstance())
      , fEnded(pEnded)
      , fEndedOnMain(pEndedOnMain)
  {
  }
  ~TEndNotingPresenter() override
  {
    fEndedOnMain.store(IsMainThread());
    fEnded.store(true);
  }

private:
  std::atomic<bool>& fEnded;
  std::atomic<bool>& fEndedOnMain;
};

// A presenter let go while its delayed update waits on a worker ends on the main thread, as
// its widgets need: the update's item lets go of it there.
TEST(PresenterConcurrency, APresenterLetGoDuringItsDelayedUpdateEndsOnTheMainThread)
{
  const Ref<TTestRoot> lRoot = Make<TTestRoot>(QStringLiteral("/data"));
  const Ref<TTestElement> lFolder = lRoot->Folder()->Add(QStringLiteral("f"));
  std::atomic<bool> lEnded{false};
  std::atomic<bool> lEndedOnMain{false};
  Ref<TEndNotingPresenter> lPresenter = Make<TEndNotingPresenter>(lEnded, lEndedOnMain);
  lPresenter->SetDelay(50);
  lPresenter->Update(E(lFolder), ualFull);
  lRoot->Notify(Ref<IHierarchicalObject>(lFolder.get()), tvoChanged); // the delayed update waits
  lPresenter->Dispose();
  lPresenter.Reset();
  ASSERT_TRUE(WaitFor([&] { return lEnded.load(); }));
  EXPECT_TRUE(lEndedOnMain.load());
  lRoot->Dispose();
}

class ManagerConcurrencyTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    fView = Make<TTestView>();
    fManager = Make<TPresenterManager<IHierarchicalElement>>(fView.get());
    fQueue = Make<TManualDelayQueue>();
    fPresenter = Make<TRecordingPresenter>(fManager, PresenterIDDetailsList, fQueue);
    fManager->RegisterPresenter(PresenterIDDetailsList, fPresenter, true);
    fView->SetVisible(PresenterIDDetailsList, true);
    fRoot = Make<TTestRoot>(QStringLiteral("/data"));
  }
  void TearDown() override
  {
    fManager->Dispose();
    fRoot->Dispose();
    ProcessMainThreadQueue(); // queued routings of the disposed manager do nothing
  }

  Ref<TTestView> fView;
  Ref<TPresenterManager<IHierarchicalElement>> fManager;
  Ref<TManualDelayQueue> fQueue;
  Ref<TRecordingPresenter> fPresenter;
  Ref<TTestRoot> fRoot;
};

TEST_F(ManagerConcurrencyTest, SettingsChangeOnAWorkerRefreshesOnTheMainThread)
{
  fManager->SetCurrentHierarchicalObject(E(fRoot->Folder()));
  fPresenter->ClearRecords();
  std::thread([] { TModelSettingsChange::Notify(ualQuick); }).join();
  EXPECT_TRUE(fPresenter->Updates().isEmpty()); // not before the main thread runs it
  ProcessMainThreadQueue();
  ASSERT_EQ(fPresenter->Updates().size(), 1);
  EXPECT_EQ(fPresenter->Updates()[0].Object, ObjectIdentity(fRoot->Folder().get()));
  EXPECT_EQ(fPresenter->Updates()[0].Level, ualQuick);
}

TEST_F(ManagerConcurrencyTest, CurrentObjectSetOnWorkersIsRoutedWhenTheMainThreadRuns)
{
  QList<Ref<TTestElement>> lFolders;
  for (int i = 0; i < 4; ++i)
    lFolders.append(fRoot->Folder()->Add(QStringLiteral("f%1").arg(i)));
  RunThreads(4, [&](int pThread) {
    for (int i = 0; i < 200; ++i)
      fManager->SetCurrentHierarchicalObject(E(lFolders[(pThread + i) % 4]));
  });
  const Ref<IHierarchicalElement> lLast(fRoot->Folder().get());
  std::thread([&] { fManager->SetCurrentHierarchicalObject(lLast); }).join();
  ProcessMainThreadQueue();
  // Every routing reads the current object when it runs: all show the last one.
  const QList<TUpdateRecord> lUpdates = fPresenter->Updates();
  ASSERT_FALSE(lUpdates.isEmpty());
  for (const TUpdateRecord& lUpdate : lUpdates)
    EXPECT_EQ(lUpdate.Object, ObjectIdentity(lLast.get()));
  EXPECT_EQ(ObjectIdentity(fPresenter->GetCurrentHierarchicalObject().get()), ObjectIdentity(lLast.get()));
}

TEST_F(ManagerConcurrencyTest, RoutingQueuedBeforeDisposeDoesNothing)
{
  std::thread([&] { fManager->SetCurrentHierarchicalObject(E(fRoot->Folder())); }).join();
  fManager->Dispose();
  ProcessMainThreadQueue();
  EXPECT_TRUE(fPresenter->Updates().isEmpty());
  EXPECT_EQ(fPresenter->DisposeCount(), 1);
}

// The settings' change event: Unsubscribe waits for a call running on another thread, and a
// handler may unsubscribe itself.
TEST(ModelSettingsChangeConcurrency, UnsubscribeWaitsForARunningCall)
{
  std::atomic<bool> lInside{false};
  std::atomic<bool> lRelease{false};
  std::atomic<bool> lFinished{false};
  const int lCookie = TModelSettingsChange::Subscribe([&](TUpdateLevel) {
    lInside = true;
    while (!lRelease)
      std::this_thread::yield();
    lFinished = true;
  });
  std::thread lNotifier([] { TModelSettingsChange::Notify(ualFull); });
  while (!lInside)
    std::this_thread::yield();
  std::atomic<bool> lUnsubscribed{false};
  std::thread lUnsubscriber([&] {
    TModelSettingsChange::Unsubscribe(lCookie);
    lUnsubscribed = true;
    EXPECT_TRUE(lFinished);
  });
  lRelease = true;
  lUnsubscriber.join();
  lNotifier.join();
  EXPECT_TRUE(lUnsubscribed);
  EXPECT_EQ(TModelSettingsChange::Count(), 0);

  int lCalls = 0;
  int lSelf = 0;
  lSelf = TModelSettingsChange::Subscribe([&](TUpdateLevel) {
    ++lCalls;
    TModelSettingsChange::Unsubscribe(lSelf);
  });
  TModelSettingsChange::Notify(ualQuick);
  TModelSettingsChange::Notify(ualQuick);
  EXPECT_EQ(lCalls, 1);
}

} // namespace
