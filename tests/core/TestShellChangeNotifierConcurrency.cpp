#include "core/system/Qiv.Shell.ChangeNotifier.h"
#include "tests/core/ShellChangeNotifierTestSupport.h"

#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using namespace Qt::StringLiterals;

TEST(ShellChangeNotifierConcurrencyTest, AnAdditionFromAWorkerTakesEffectOnTheOwnerThread)
{
  TNotifierTestFolder lRoot;
  TQivShellChangeNotifier lNotifier;
  std::thread([&] { lNotifier.AddPath(lRoot.Path()); }).join();
  EXPECT_EQ(lNotifier.Count(), 0); // queued, not yet run
  ASSERT_TRUE(RunEventsUntil([&] { return lNotifier.Count() == 1; }));
  EXPECT_TRUE(lNotifier.IsRegistered(lRoot.Path()));
}

TEST(ShellChangeNotifierConcurrencyTest, ANotifierMadeOnAWorkerForThisThreadDeliversHere)
{
  TNotifierTestFolder lRoot;
  std::unique_ptr<TQivShellChangeNotifier> lNotifier;
  TNotifiedRecorder lRecorder;
  QThread* const lOwner = QThread::currentThread();
  std::thread([&] {
    lNotifier = std::make_unique<TQivShellChangeNotifier>(true, TChangeWatcherLimits{}, lOwner);
    lNotifier->AddPath(lRoot.Path());
  }).join();
  // Nothing runs before this thread handles its events: the handler is set here.
  EXPECT_EQ(lNotifier->Count(), 0);
  lRecorder.Attach(*lNotifier);
  ASSERT_TRUE(RunEventsUntil([&] { return lNotifier->IsRegistered(lRoot.Path()); }));
  // The watches are put in place by the reader thread: a file written until it is seen.
  ASSERT_TRUE(RunEventsUntil([&] {
    WriteFile(lRoot / u"probe"_s);
    return lRecorder.Has(neFileCreate, lRoot / u"probe"_s) || lRecorder.Has(neFileChange, lRoot / u"probe"_s);
  }));
  for (const TNotified& lNotified : lRecorder.All())
    EXPECT_TRUE(lNotified.OnOwnerThread);
  lNotifier.reset();
}

TEST(ShellChangeNotifierConcurrencyTest, AFilterOfDriveEventsAloneWatchesNoTree)
{
  TNotifierTestFolder lRoot;
  TQivShellChangeNotifier lNotifier;
  TNotifiedRecorder lRecorder;
  lRecorder.Attach(lNotifier);
  lNotifier.AddPath(lRoot.Path(), true, {neDriveRemove, neMediaRemove});
  lNotifier.AddPath(lRoot / u"missing"_s, true, {neDriveRemove});
  // Registered without a watch on the folders (a missing one too).
  EXPECT_TRUE(lNotifier.IsRegistered(lRoot.Path()));
  EXPECT_TRUE(lNotifier.IsRegistered(lRoot / u"missing"_s));
  // A second notifier on the same folder sees the files written; the drive-only one does not.
  TQivShellChangeNotifier lProbe;
  TNotifiedRecorder lProbeRecorder;
  lProbeRecorder.Attach(lProbe);
  lProbe.AddPath(lRoot.Path(), true, {neFileCreate, neFileChange});
  ASSERT_TRUE(RunEventsUntil([&] {
    WriteFile(lRoot / u"probe"_s);
    return !lProbeRecorder.All().empty();
  }));
  ASSERT_TRUE(WriteFile(lRoot / u"later"_s));
  ASSERT_TRUE(RunEventsUntil([&] { return lProbeRecorder.Has(neFileCreate, lRoot / u"later"_s); }));
  EXPECT_TRUE(lRecorder.All().empty());
}

TEST(ShellChangeNotifierConcurrencyTest, AnAdditionQueuedForADestroyedNotifierNeverRuns)
{
  TNotifierTestFolder lRoot;
  auto lNotifier = std::make_unique<TQivShellChangeNotifier>();
  std::thread([&] { lNotifier->AddPath(lRoot.Path()); }).join();
  lNotifier.reset();
  // Whatever was queued for it is gone with it: a later notifier sees none of it.
  TQivShellChangeNotifier lNext;
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(lNext.Count(), 0);
}

TEST(ShellChangeNotifierConcurrencyTest, AsynchronousHandlersRunOnWorkersAndEndBeforeTheNotifierDoes)
{
  TNotifierTestFolder lRoot;
  auto lNotifier = std::make_unique<TQivShellChangeNotifier>();
  lNotifier->SetNotifyAsynchronously(true);
  std::mutex lLock;
  std::condition_variable lChanged;
  bool lEntered = false, lReleased = false;
  std::atomic<bool> lHandlerDone{false}, lOnOwner{false};
  QThread* const lOwner = QThread::currentThread();
  lNotifier->OnChange = [&](TQivShellChangeNotifier*, TNotificationEvent, const QString&, const QString&) {
    if (QThread::currentThread() == lOwner)
      lOnOwner = true;
    std::unique_lock lGuard(lLock);
    if (lEntered) // only the first handler waits at the gate
      return;
    lEntered = true;
    lChanged.notify_all();
    lChanged.wait_for(lGuard, std::chrono::milliseconds(cNotifierGuardMs), [&] { return lReleased; });
    lHandlerDone = true;
  };
  lNotifier->AddPath(lRoot.Path());
  // The handler blocks at its gate on a worker; the owner thread keeps running events.
  ASSERT_TRUE(RunEventsUntil([&] {
    WriteFile(lRoot / u"probe"_s);
    std::lock_guard lGuard(lLock);
    return lEntered;
  }));
  std::thread lOpener([&] {
    std::lock_guard lGuard(lLock);
    lReleased = true;
    lChanged.notify_all();
  });
  lNotifier.reset(); // waits for the handler that runs
  EXPECT_TRUE(lHandlerDone);
  lOpener.join();
  EXPECT_FALSE(lOnOwner);
}

TEST(ShellChangeNotifierConcurrencyTest, NotifiersEndCleanlyWhileChangesArrive)
{
  TNotifierTestFolder lRoot;
  std::atomic<bool> lStop{false};
  std::thread lWriter([&] {
    for (int i = 0; !lStop; ++i) {
      const QString lFile = lRoot / (u"f"_s + QString::number(i % 17));
      WriteFile(lFile);
      if (i % 2)
        ::unlink(EncodeFileName(lFile).constData());
    }
  });
  for (int lRound = 0; lRound < 10; ++lRound) {
    // The count outlives the notifier: with asynchronous notification the handler runs on
    // the pool until the notifier's destructor has waited for it.
    std::atomic<int> lSeen{0};
    TQivShellChangeNotifier lNotifier;
    lNotifier.SetNotifyAsynchronously(lRound % 2 == 1);
    lNotifier.OnChange = [&](TQivShellChangeNotifier*, TNotificationEvent, const QString&, const QString&) { ++lSeen; };
    lNotifier.AddPath(lRoot.Path());
    ASSERT_TRUE(RunEventsUntil([&] { return lSeen > 0; }));
  }
  lStop = true;
  lWriter.join();
}

// A reading of the folder on another thread hands its result on behind the changes made
// before it: they reach OnChange first.
TEST(ShellChangeNotifierConcurrencyTest, AReadingHandedOnAfterChangesComesBehindTheChangesMadeBeforeIt)
{
  TNotifierTestFolder lRoot;
  TQivShellChangeNotifier lNotifier;
  TNotifiedRecorder lRecorder;
  lRecorder.Attach(lNotifier);
  lNotifier.AddPath(lRoot.Path());
  ASSERT_TRUE(lNotifier.WaitUntilWatching(std::chrono::milliseconds(cNotifierGuardMs)));
  const TQivShellChangeNotifier::TAfterChanges lAfterChanges = lNotifier.AfterChanges();
  for (int lRound = 0; lRound < 20; ++lRound) {
    SCOPED_TRACE(lRound);
    const QString lMade = lRoot / (u"made "_s + QString::number(lRound));
    bool lReadingArrived = false;
    bool lChangeSeenFirst = false;
    bool lOnOwnerThread = false;
    std::thread lReading([&] {
      EXPECT_TRUE(WriteFile(lMade));
      lAfterChanges(std::chrono::milliseconds(cNotifierGuardMs), [&] {
        lChangeSeenFirst = lRecorder.Has(neFileCreate, lMade);
        lOnOwnerThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        lReadingArrived = true;
      });
    });
    EXPECT_TRUE(RunEventsUntil([&] { return lReadingArrived; }));
    lReading.join();
    EXPECT_TRUE(lChangeSeenFirst);
    EXPECT_TRUE(lOnOwnerThread);
  }
  // Once the notifier is gone, what is handed on is dropped.
  TQivShellChangeNotifier::TAfterChanges lLeft;
  {
    TQivShellChangeNotifier lGone;
    lGone.AddPath(lRoot.Path());
    lLeft = lGone.AfterChanges();
  }
  bool lRan = false;
  lLeft(std::chrono::milliseconds(cNotifierGuardMs), [&] { lRan = true; });
  QCoreApplication::processEvents();
  EXPECT_FALSE(lRan);
}

} // namespace
