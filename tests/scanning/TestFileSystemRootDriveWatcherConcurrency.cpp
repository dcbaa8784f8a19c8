#include "tests/scanning/DriveWatcherTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace DriveWatcherTest;
using namespace Qt::StringLiterals;

// The root's drive is found only once the test lets it: the queued start waits there.
class TGatedRoot : public TWatchedRoot
{
public:
  using TWatchedRoot::TWatchedRoot;

  std::atomic<bool> Asked{false};
  std::atomic<bool> Open{false};

protected:
  QString DriveOfRoot() override
  {
    Asked.store(true);
    WaitUntil([&] { return Open.load(); });
    return TWatchedRoot::DriveOfRoot();
  }
};

// Disposes the root as the last user of it and waits until the queued start let it go.
void ReleaseAndWait(Ref<TWatchedRoot>& pRoot)
{
  const std::shared_ptr<TWatcherLog> lLog = pRoot->Log;
  pRoot = nullptr;
  // The pool hands the end of a work item to the main thread.
  ASSERT_TRUE(RunEventsUntil([&] { return lLog->RootDestroyed.load(); }));
}

TEST(FileSystemRootDriveWatcherConcurrency, DisposalWhileTheStartWaitsForTheDriveLeavesNoWatcher)
{
  const std::shared_ptr<TWatcherLog> lLog = std::make_shared<TWatcherLog>();
  Ref<TGatedRoot> lGated = Make<TGatedRoot>(u"/data/x"_s, u"/data/"_s, lLog);
  lGated->InitProgressMax();
  ASSERT_TRUE(WaitUntil([&] { return lGated->Asked.load(); }));
  lGated->DisposeAndLog();
  lGated->Open.store(true);
  Ref<TWatchedRoot> lRoot(lGated.get());
  lGated = nullptr;
  ReleaseAndWait(lRoot);
  EXPECT_EQ(lLog->Made.load(), 0);
}

TEST(FileSystemRootDriveWatcherConcurrency, DisposalRacingTheQueuedStartNeverLeavesAWatcherBehind)
{
  for (int i = 0; i < 50; ++i) {
    const std::shared_ptr<TWatcherLog> lLog = std::make_shared<TWatcherLog>();
    Ref<TWatchedRoot> lRoot = Make<TWatchedRoot>(u"/data/x"_s, u"/data/"_s, lLog);
    lRoot->InitProgressMax();
    if (i % 2 == 1)
      std::this_thread::yield();
    lRoot->DisposeAndLog();
    EXPECT_FALSE(lRoot->HasDriveWatcher());
    ReleaseAndWait(lRoot);
    EXPECT_FALSE(lLog->MadeAfterDisposal.load()) << i;
    // Whatever was made before the disposal ended with it.
    EXPECT_EQ(lLog->Made.load(), lLog->Ended.load()) << i;
  }
  // The watchers' queued additions for the main thread are dropped with them.
  QCoreApplication::processEvents();
}

} // namespace
