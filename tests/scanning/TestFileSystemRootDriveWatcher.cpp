/*
 * Checks when a root gets a watcher for its drive, what the watcher's events do to the root, and
 * that disposal ends it. Most tests build a root from a path and a given drive, so no real device
 * is needed, and read the shared log's counts of watchers made and ended. One test runs a real
 * scan on a temporary folder instead, and the last covers how a root stores a share form as path
 * and title.
 */
#include "platform/Platform.Volumes.h"
#include "tests/scanning/DriveWatcherTestSupport.h"
#include "tests/scanning/ScanEngineTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace DriveWatcherTest;
using namespace Qt::StringLiterals;

TEST(FileSystemRootDriveWatcher, TheProgressSetUpStartsOneWatcherOfTheRootsDrive)
{
  const Ref<TWatchedRoot> lRoot = Make<TWatchedRoot>(u"/data/projects"_s, u"/data/"_s);
  lRoot->InitProgressMax();
  // The start is queued rather than run inside InitProgressMax, so the test has to process events
  // until the watcher appears.
  ASSERT_TRUE(RunEventsUntil([&] { return lRoot->HasDriveWatcher(); }));
  // The drive was given as "/data/" but is watched without its trailing slash.
  EXPECT_EQ(lRoot->WatchedDrive(), u"/data"_s);
  TTestNotifier* const lNotifier = lRoot->Notifier();
  ASSERT_NE(lNotifier, nullptr);
  EXPECT_EQ(lNotifier->EventFilter().ToMask(), cDriveEventsMask);
  EXPECT_TRUE(lNotifier->Recursive());
  EXPECT_TRUE(lNotifier->Enabled());
  // The drive is added on the main thread, which owns the watcher.
  ASSERT_TRUE(RunEventsUntil([&] { return lNotifier->IsRegistered(u"/data"_s); }));
  EXPECT_EQ(lNotifier->Count(), 1);

  // A later scan keeps the watcher it has.
  lRoot->StartDriveWatcher();
  EXPECT_EQ(lRoot->Log->Made.load(), 1);
  lRoot->Dispose();
  EXPECT_FALSE(lRoot->HasDriveWatcher());
  // No events are processed after Dispose, so the watcher must have ended by the time that call
  // returns.
  EXPECT_EQ(lRoot->Log->Ended.load(), 1);
}

TEST(FileSystemRootDriveWatcher, NoWatcherWithoutALocalDriveForAPreviousStateOrAfterDisposal)
{
  struct TCase
  {
    const char* Name;
    QString Path;
    QString Drive;
    TRootStates States;
    bool Dispose;
  } const cCases[] = {
      {"web root without drive", u"https://host/dav/x"_s, QString(), 0, false},
      {"web address", u"/data/x"_s, u"https://host/dav/"_s, 0, false},
      {"share form", u"/data/x"_s, u"//server/share/"_s, 0, false},
      {"previous state", u"/data/x"_s, u"/data/"_s, rsPreviousState, false},
      {"disposed", u"/data/x"_s, u"/data/"_s, 0, true},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    const Ref<TWatchedRoot> lRoot = Make<TWatchedRoot>(lCase.Path, lCase.Drive);
    lRoot->IncludeStates(lCase.States);
    if (lCase.Dispose)
      lRoot->Dispose();
    lRoot->StartDriveWatcher();
    EXPECT_FALSE(lRoot->HasDriveWatcher());
    // The count also catches a watcher that was made and dropped again, which HasDriveWatcher
    // alone would miss.
    EXPECT_EQ(lRoot->Log->Made.load(), 0);
  }
}

TEST(FileSystemRootDriveWatcher, ARemovalOfTheRootsDriveOrMediumTakesModifiableAway)
{
  struct TCase
  {
    const char* Name;
    QString RootPath;
    TNotificationEvent Event;
    QString Path;
    bool Modifiable;
  } const cCases[] = {
      {"drive at the root", u"/media/stick"_s, neDriveRemove, u"/media/stick"_s, false},
      {"drive above the root", u"/media/stick/photos"_s, neDriveRemove, u"/media/stick"_s, false},
      {"medium above the root", u"/media/stick/photos"_s, neMediaRemove, u"/media/stick"_s, false},
      {"free space changed", u"/media/stick/photos"_s, neDriveSpaceChange, u"/media/stick"_s, true},
      {"another drive", u"/media/stick/photos"_s, neDriveRemove, u"/media/other"_s, true},
      {"a sibling's name prefix", u"/media/stick/photos"_s, neDriveRemove, u"/media/sti"_s, true},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    const Ref<TWatchedRoot> lRoot = Make<TWatchedRoot>(lCase.RootPath, u"/media/stick/"_s);
    // Modifiable is set first so that the cases expecting true show it was kept.
    lRoot->IncludeStates(rsModifiable);
    lRoot->ExcludeStates(rsInitializing);
    lRoot->StartDriveWatcher();
    ASSERT_NE(lRoot->Notifier(), nullptr);
    // The event is handed straight to the notifier, and its effect is checked without processing
    // events.
    lRoot->Notifier()->Notify(lCase.Event, lCase.Path, {}, true);
    EXPECT_EQ(lRoot->HasState(rsModifiable), lCase.Modifiable);
    lRoot->Dispose();
  }
}

TEST(FileSystemRootDriveWatcher, AScanWatchesTheMountPointOfItsFolder)
{
  TNotifierTestFolder lFolder;
  const Ref<ScanTest::TScanRoot> lRoot = ScanTest::TScanRoot::Create(lFolder.Path());
  ASSERT_TRUE(lRoot->ScanAndWait());
  // The temporary folder's mount point differs between machines, so the expected drive is looked
  // up.
  const std::optional<TMountEntry> lMount = FindMountOfPath(lFolder.Path());
  ASSERT_TRUE(lMount.has_value());
  ASSERT_TRUE(RunEventsUntil([&] { return lRoot->HasDriveWatcher(); }));
  EXPECT_EQ(lRoot->WatchedDrive(), lMount->MountPoint);
  lRoot->Dispose();
  EXPECT_FALSE(lRoot->HasDriveWatcher());
}

TEST(FileSystemRoot, AShareFormLeftWithoutPathTakesTheNetworksTopAndShowsWhatWasAsked)
{
  // An enumerator that answers no folder path for the form.
  const Ref<TEnumerator> lEnumerator = Make<TEnumerator>(QString());
  const Ref<TFsRoot> lServer = Make<TFsRoot>(u"\\\\server"_s, Ref<IHierarchicalEnumerator>(lEnumerator));
  // Unescaped, the path is just the two leading backslashes of \\server; the server's name
  // survives only in the title.
  EXPECT_EQ(lServer->GetPath(), u"\\\\"_s);
  lServer->ExcludeStates(rsInitializing);
  EXPECT_EQ(lServer->GetTitle(), u"\\\\server"_s);

  // For contrast, a local path stays exactly as given.
  const Ref<TFsRoot> lLocal = Make<TFsRoot>(u"/data"_s);
  EXPECT_EQ(lLocal->GetPath(), u"/data"_s);
}

} // namespace
