/*
 * Runs TChangeWatcher against a thread that never stops changing a folder, so that adding, leaving
 * and destruction overlap with arriving events. One test ends twenty watchers in turn and checks
 * that no receiver is called once its watcher is gone. The other shares one watcher between four
 * threads that add and leave the busy tree, then proves with a marker file that a second tree is
 * still followed. The folder is declared before its writer, so the writer is joined before the
 * folder goes.
 */
#include "platform/Platform.ChangeNotify.h"
#include "platform/Platform.FileNames.h"
#include "tests/platform/ChangeNotifyTestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

using K = TFileChangeKind;
using namespace Qt::StringLiterals;

// A writer that keeps making and removing files and folders until stopped.
class TBusyWriter
{
public:
  explicit TBusyWriter(const QString& pFolder)
      : fThread([this, pFolder] {
        for (int i = 0; !fStop.load(std::memory_order_acquire); ++i) {
          // For i = 15 this is d1/f2, which is renamed and then unlinked; for i = 5 nothing was
          // renamed in this round, and a failed unlink is ignored.
          const QString lFolder = pFolder + u"/d"_s + QString::number(i % 7);
          const QString lFile = lFolder + u"/f"_s + QString::number(i % 13);
          MakeFolder(lFolder);
          MakeFile(lFile);
          if (i % 3 == 0)
            RenameItem(lFile, lFile + u".moved"_s);
          if (i % 5 == 0)
            ::unlink(EncodeFileName(lFile + u".moved"_s).constData());
          fRounds.fetch_add(1, std::memory_order_release);
        }
      })
  {
  }
  ~TBusyWriter()
  {
    fStop.store(true, std::memory_order_release);
    fThread.join();
  }
  int Rounds() const { return fRounds.load(std::memory_order_acquire); }

private:
  // Both must stand before the thread, which uses them as soon as it is constructed.
  std::atomic<bool> fStop{false};
  std::atomic<int> fRounds{0};
  std::thread fThread;
};

TEST(ChangeWatcherConcurrencyTest, WatchersEndCleanlyWhileEventsArrive)
{
  TChangeTestFolder lRoot;
  TBusyWriter lWriter(lRoot.Path());
  for (int lRound = 0; lRound < 20; ++lRound) {
    // Declared outside the block, so the receiver's references outlive the watcher.
    std::atomic<int> lReceived{0};
    std::atomic<bool> lEnded{false};
    {
      TChangeWatcher lWatcher([&](std::vector<TFileChange>& pChanges) {
        EXPECT_FALSE(lEnded.load(std::memory_order_acquire));
        lReceived.fetch_add(int(pChanges.size()), std::memory_order_relaxed);
      });
      ASSERT_EQ(lWatcher.AddTree(lRoot.Path(), true), 0);
      if (lRound % 2) {
        ASSERT_TRUE(lWatcher.WaitForRequests(cChangeGuard));
      }
      // Ends with the tree being added, or with records on their way.
    }
    lEnded.store(true, std::memory_order_release);
  }
  EXPECT_GT(lWriter.Rounds(), 0);
}

TEST(ChangeWatcherConcurrencyTest, TreesAreAddedAndLeftFromSeveralThreadsWhileEventsArrive)
{
  TChangeTestFolder lRoot, lOther;
  TBusyWriter lWriter(lRoot.Path());
  TChangeCollector lCollector;
  TChangeWatcher lWatcher(lCollector.Receiver());
  ASSERT_EQ(lWatcher.AddTree(lOther.Path(), true), 0);
  std::vector<std::thread> lThreads;
  for (int t = 0; t < 4; ++t)
    lThreads.emplace_back([&] {
      for (int i = 0; i < 25; ++i) {
        EXPECT_EQ(lWatcher.AddTree(lRoot.Path(), true), 0);
        lWatcher.RemoveTree(lRoot.Path());
        (void)lWatcher.IsPartial();
        (void)lWatcher.WatchCount();
      }
    });
  for (std::thread& lThread : lThreads)
    lThread.join();
  ASSERT_TRUE(lWatcher.WaitForRequests(cChangeGuard));
  // The last request left the busy tree: the other one is still followed.
  ASSERT_TRUE(MakeFile(lOther / u"marker"_s));
  EXPECT_TRUE(lCollector.WaitFor(K::Created, lOther / u"marker"_s));
  // The busy tree must leave no watch behind; the one left belongs to lOther.
  EXPECT_EQ(lWatcher.WatchCount(), 1);
}

} // namespace
