/*
 * Makes real changes in temporary folders and checks the records a TChangeWatcher hands to its
 * receiver. Records arrive on the watcher's reader thread and a TChangeCollector keeps them, so a
 * test changes the disk, waits for a record and only then looks at what was collected. Many tests
 * end with a marker file: once its record is in, the records of earlier changes are in too, and
 * the absence of one means something. A watch must be in place before the change it should see,
 * hence the WaitForRequests calls after AddTree. Drive events are checked with made-up mount lists
 * and with a real mount in a child process.
 */
#include "platform/Platform.ChangeNotify.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.Files.h"
#include "tests/platform/ChangeNotifyTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QThread>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using K = TFileChangeKind;
using namespace Qt::StringLiterals;

// A watcher over one followed tree, its watches in place.
struct TWatched
{
  // Both failures and waits are reported here, so a test can change the folder on its next line.
  explicit TWatched(const QString& pRoot, TChangeWatcherLimits pLimits = {}, bool pRecursive = true)
      : Watcher(Collector.Receiver(), pLimits)
  {
    EXPECT_EQ(Watcher.Error(), 0);
    EXPECT_EQ(Watcher.AddTree(pRoot, pRecursive), 0);
    // AddTree returns before the reader has put the watches in place. Without this wait a change
    // made right after could go unseen.
    EXPECT_TRUE(Watcher.WaitForRequests(cChangeGuard));
  }
  // Must stay declared before Watcher: the watcher is built from this collector's receiver, and
  // members are destroyed in reverse order, so the collector outlives it.
  TChangeCollector Collector;
  TChangeWatcher Watcher;
};

TEST(ChangeWatcherTest, ReportsFilesAndFoldersCreatedRenamedAndDeleted)
{
  TChangeTestFolder lRoot;
  TWatched w(lRoot.Path());

  ASSERT_TRUE(MakeFile(lRoot / u"a.txt"_s));
  ASSERT_TRUE(MakeFolder(lRoot / u"d"_s));
  ASSERT_TRUE(RenameItem(lRoot / u"a.txt"_s, lRoot / u"b.txt"_s));
  ASSERT_TRUE(RenameItem(lRoot / u"d"_s, lRoot / u"e"_s));
  ASSERT_EQ(::unlink(EncodeFileName(lRoot / u"b.txt"_s).constData()), 0);
  ASSERT_EQ(::rmdir(EncodeFileName(lRoot / u"e"_s).constData()), 0);

  // The removal of e is the last change made, so once its record is in, the earlier ones are in as
  // well.
  ASSERT_TRUE(w.Collector.WaitFor(K::Deleted, lRoot / u"e"_s));
  const std::vector<TFileChange> lChanges = w.Collector.Changes();
  // In order, each once; the writes of a.txt may come between as Modified.
  const std::vector<TFileChange> lExpected = {
      {K::Created, false, lRoot / u"a.txt"_s, {}},
      {K::Created, true, lRoot / u"d"_s, {}},
      {K::Renamed, false, lRoot / u"a.txt"_s, lRoot / u"b.txt"_s},
      {K::Renamed, true, lRoot / u"d"_s, lRoot / u"e"_s},
      {K::Deleted, false, lRoot / u"b.txt"_s, {}},
      {K::Deleted, true, lRoot / u"e"_s, {}},
  };
  size_t lNext = 0;
  for (const TFileChange& c : lChanges) {
    // How many of these records come depends on how the reads fall, so they take no part in the
    // comparison of order.
    if (c.Kind == K::Modified || c.Kind == K::Attributes)
      continue;
    // Guards the index into lExpected and fails on a record too many; the comparison after the
    // loop catches one too few.
    ASSERT_LT(lNext, lExpected.size()) << "unexpected record for " << c.Path.toStdString();
    EXPECT_EQ(c.Kind, lExpected[lNext].Kind) << lNext;
    EXPECT_EQ(c.IsFolder, lExpected[lNext].IsFolder) << lNext;
    EXPECT_EQ(c.Path, lExpected[lNext].Path) << lNext;
    EXPECT_EQ(c.NewPath, lExpected[lNext].NewPath) << lNext;
    ++lNext;
  }
  EXPECT_EQ(lNext, lExpected.size());
  // The deleted folder's watch went with it: only the root's is left.
  EXPECT_TRUE(w.Watcher.WaitForRequests(cChangeGuard));
  // The renamed folder's watch had moved from d to e and ended with the rmdir.
  EXPECT_EQ(w.Watcher.WatchCount(), 1);
}

TEST(ChangeWatcherTest, WritesToOneFileAreCoalescedWithinARead)
{
  TChangeTestFolder lRoot;
  // Made before the watcher starts, so that no creation records mix with the writes counted below.
  ASSERT_TRUE(MakeFile(lRoot / u"f"_s));
  ASSERT_TRUE(MakeFile(lRoot / u"g"_s));
  TWatched w(lRoot.Path());
  TDescriptor lF(::open(EncodeFileName(lRoot / u"f"_s).constData(), O_WRONLY | O_APPEND | O_CLOEXEC));
  TDescriptor lG(::open(EncodeFileName(lRoot / u"g"_s).constData(), O_WRONLY | O_APPEND | O_CLOEXEC));
  ASSERT_GE(lF.Get(), 0);
  ASSERT_GE(lG.Get(), 0);
  // What one read brings is up to the scheduler: a reader that keeps up reads each write
  // alone. So the reader is held in the call of the first write while the others are
  // made; they then come in one read. The writes alternate between two files, so that the
  // kernel cannot merge them itself (it merges an event only with an equal last one).
  struct TReleaseAtEnd
  {
    TChangeCollector& Collector;
    // A failed assertion leaves the test early while the reader may still be held. lRelease is
    // declared after w and so is destroyed first, which lets the reader go before the watcher
    // ends. In a normal run Release is called twice.
    ~TReleaseAtEnd() { Collector.Release(); }
  } lRelease{w.Collector};
  // Has to come before the first write, or the reader could be through that call already.
  w.Collector.HoldNextCall();
  ASSERT_EQ(::write(lF.Get(), "y", 1), 1);
  // From here the reader is inside the receiver, so whatever is written next piles up in the
  // kernel until Release.
  ASSERT_TRUE(w.Collector.WaitUntilHeld());
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(::write(lF.Get(), "y", 1), 1);
    ASSERT_EQ(::write(lG.Get(), "y", 1), 1);
  }
  // Closed while the reader is still held, so the events of closing fall into the same read as the
  // writes.
  EXPECT_EQ(lF.Close(), 0);
  EXPECT_EQ(lG.Close(), 0);
  ASSERT_TRUE(MakeFile(lRoot / u"marker"_s));
  w.Collector.Release();
  ASSERT_TRUE(w.Collector.WaitFor(K::Created, lRoot / u"marker"_s));

  const auto lModifies = [&](const std::vector<TFileChange>& pCall, const QString& pPath) {
    return std::count_if(pCall.begin(), pCall.end(),
                         [&](const TFileChange& c) { return c.Kind == K::Modified && c.Path == pPath; });
  };
  const std::vector<std::vector<TFileChange>> lCalls = w.Collector.Calls();
  ASSERT_GE(lCalls.size(), 2u);
  // The first call carries just the one write that caught the reader; the other writes must not
  // have slipped into it.
  ASSERT_EQ(lCalls[0].size(), 1u);
  EXPECT_EQ(lModifies(lCalls[0], lRoot / u"f"_s), 1);
  // 200 writes and two closes, read at once: one record per file, before the marker's.
  const std::vector<TFileChange>& lRest = lCalls[1];
  EXPECT_EQ(lModifies(lRest, lRoot / u"f"_s), 1);
  EXPECT_EQ(lModifies(lRest, lRoot / u"g"_s), 1);
  ASSERT_FALSE(lRest.empty());
  // The first write made during the hold went to f, and merging keeps a record at the place of its
  // first event.
  EXPECT_EQ(lRest.front().Kind, K::Modified);
  EXPECT_EQ(lRest.front().Path, lRoot / u"f"_s);
  EXPECT_EQ(std::count_if(lRest.begin(), lRest.end(),
                          [&](const TFileChange& c) { return c.Kind == K::Created && c.Path == lRoot / u"marker"_s; }),
            1);
}

TEST(ChangeWatcherTest, FilesInANewSubFolderAreSeenAtOnce)
{
  TChangeTestFolder lRoot;
  TWatched w(lRoot.Path());
  // The file follows its folder before the reader can have watched the folder: it is
  // reported all the same (found when the folder's watch is put in place).
  ASSERT_TRUE(MakeFolder(lRoot / u"sub"_s));
  // Two levels are made in a row, so the search must also go down into folders it finds itself.
  ASSERT_TRUE(MakeFolder(lRoot / u"sub/deeper"_s));
  ASSERT_TRUE(MakeFile(lRoot / u"sub/deeper/f"_s));
  ASSERT_TRUE(w.Collector.WaitFor(K::Created, lRoot / u"sub/deeper/f"_s));
  // Once watched, later files there come by their own events.
  ASSERT_TRUE(MakeFile(lRoot / u"sub/deeper/g"_s));
  EXPECT_TRUE(w.Collector.WaitFor(K::Created, lRoot / u"sub/deeper/g"_s));
}

TEST(ChangeWatcherTest, ARenameAcrossTwoWatchedFoldersIsOneRecordWithBothPaths)
{
  TChangeTestFolder lRoot;
  ASSERT_TRUE(MakeFolder(lRoot / u"A"_s));
  ASSERT_TRUE(MakeFolder(lRoot / u"B"_s));
  ASSERT_TRUE(MakeFile(lRoot / u"A/f"_s));
  TWatched w(lRoot.Path());

  ASSERT_TRUE(RenameItem(lRoot / u"A/f"_s, lRoot / u"B/g"_s));
  // Without a marker the count below could run before a second, unwanted record had arrived.
  ASSERT_TRUE(MakeFile(lRoot / u"marker"_s));
  ASSERT_TRUE(w.Collector.WaitFor(K::Created, lRoot / u"marker"_s));
  // Matches any kind of record that starts at either path. A count of one therefore rules out an
  // extra deletion of A/f or creation of B/g beside the rename.
  const auto lAbout = [&](const TFileChange& c) { return c.Path == lRoot / u"A/f"_s || c.Path == lRoot / u"B/g"_s; };
  EXPECT_EQ(w.Collector.Count(lAbout), 1);
  EXPECT_EQ(w.Collector.Count([&](const TFileChange& c) {
    return c.Kind == K::Renamed && c.Path == lRoot / u"A/f"_s && c.NewPath == lRoot / u"B/g"_s;
  }),
            1);
}

TEST(ChangeWatcherTest, ARenamedFolderKeepsItsWatchesUnderTheNewName)
{
  TChangeTestFolder lRoot;
  ASSERT_TRUE(MakeFolder(lRoot / u"old"_s));
  ASSERT_TRUE(MakeFolder(lRoot / u"old/in"_s));
  TWatched w(lRoot.Path());
  ASSERT_TRUE(RenameItem(lRoot / u"old"_s, lRoot / u"new"_s));
  // Waiting here makes sure that the rename has been handled before the file is made.
  ASSERT_TRUE(w.Collector.WaitFor(K::Renamed, lRoot / u"old"_s, lRoot / u"new"_s));
  // The folder in was not renamed itself, only its parent. The watcher must carry the new name
  // down to the watches below, or f would be reported under old/in.
  ASSERT_TRUE(MakeFile(lRoot / u"new/in/f"_s));
  EXPECT_TRUE(w.Collector.WaitFor(K::Created, lRoot / u"new/in/f"_s));
  EXPECT_FALSE(w.Collector.Mentions(lRoot / u"old/in"_s));
}

TEST(ChangeWatcherTest, MovesOutOfAndIntoTheTreeAreDeletionsAndCreations)
{
  TChangeTestFolder lRoot, lOutside;
  ASSERT_TRUE(MakeFolder(lRoot / u"in"_s));
  ASSERT_TRUE(MakeFolder(lRoot / u"in/below"_s));
  ASSERT_TRUE(MakeFolder(lOutside / u"comes"_s));
  TWatched w(lRoot.Path());
  // Three at this point: the root, in and in/below.
  const int lWatches = w.Watcher.WatchCount();

  ASSERT_TRUE(RenameItem(lRoot / u"in"_s, lOutside / u"in"_s));
  // The target lies outside the followed tree, so there is no new path to report and the move
  // counts as a deletion.
  ASSERT_TRUE(w.Collector.WaitFor(K::Deleted, lRoot / u"in"_s));
  ASSERT_TRUE(RenameItem(lOutside / u"comes"_s, lRoot / u"comes"_s));
  ASSERT_TRUE(w.Collector.WaitFor(K::Created, lRoot / u"comes"_s));
  // The folder that left is no longer followed; the one that came is.
  ASSERT_TRUE(MakeFile(lOutside / u"in/below/f"_s));
  // Made after the file in the folder that left, so once g is reported, a record for that earlier
  // file would have come too.
  ASSERT_TRUE(MakeFile(lRoot / u"comes/g"_s));
  ASSERT_TRUE(w.Collector.WaitFor(K::Created, lRoot / u"comes/g"_s));
  EXPECT_FALSE(w.Collector.Mentions(lOutside.Path()));
  // Worked through: 3 watches, less the two for in and in/below, plus one for comes, leaves 2. A
  // watch kept on in/below would show here.
  EXPECT_EQ(w.Watcher.WatchCount(), lWatches - 1);
}

TEST(ChangeWatcherTest, LinksAreNotFollowed)
{
  TChangeTestFolder lRoot, lTarget;
  ASSERT_EQ(::symlink(EncodeFileName(lTarget.Path()).constData(), EncodeFileName(lRoot / u"link"_s).constData()), 0);
  TWatched w(lRoot.Path());
  // Only the root is watched; the link's target is a folder, yet it takes no watch.
  EXPECT_EQ(w.Watcher.WatchCount(), 1);
  ASSERT_TRUE(MakeFile(lTarget / u"f"_s));
  ASSERT_TRUE(MakeFile(lRoot / u"marker"_s));
  ASSERT_TRUE(w.Collector.WaitFor(K::Created, lRoot / u"marker"_s));
  // Had the link been followed, the file made in the target would have been reported as link/f.
  EXPECT_FALSE(w.Collector.Mentions(lRoot / u"link"_s));
}

// Folders: root, a, a/b, a/b/c, d.
TEST(ChangeWatcherTest, ATreeBeyondTheWatchLimitOrDepthIsFollowedInPart)
{
  struct TCase
  {
    // Zero sets no limit: the last case watches all five folders and stays complete.
    int MaxWatches;
    // Levels below the root: a is 1, a/b is 2 and a/b/c is 3. A depth of 2 therefore leaves out
    // one folder, and 3 is enough.
    int MaxDepth;
    bool Partial;
  } const cCases[] = {
      {5, 8, false}, // exactly enough
      {3, 8, true},  // the watch limit
      {0, 2, true},  // a/b/c lies deeper than two levels
      {0, 3, false},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(testing::Message() << "limit " << lCase.MaxWatches << " depth " << lCase.MaxDepth);
    TChangeTestFolder lRoot;
    ASSERT_TRUE(MakeFolder(lRoot / u"a"_s));
    ASSERT_TRUE(MakeFolder(lRoot / u"a/b"_s));
    ASSERT_TRUE(MakeFolder(lRoot / u"a/b/c"_s));
    ASSERT_TRUE(MakeFolder(lRoot / u"d"_s));
    TChangeWatcherLimits lLimits;
    lLimits.MaxWatches = lCase.MaxWatches;
    lLimits.MaxDepth = lCase.MaxDepth;
    TWatched w(lRoot.Path(), lLimits);
    EXPECT_EQ(w.Watcher.IsPartial(), lCase.Partial);
    // There is no further wait, so the record must have been handed on before the requests count
    // as done. It names the root once, however many folders were left out.
    EXPECT_EQ(w.Collector.Count([&](const TFileChange& c) { return c.Kind == K::Partial && c.Path == lRoot.Path(); }),
              lCase.Partial ? 1 : 0);
    if (lCase.MaxWatches) {
      EXPECT_LE(w.Watcher.WatchCount(), lCase.MaxWatches);
    }
  }
  // A separate check, that the system's own limit can be read and is a usable number.
  EXPECT_GT(SystemMaxUserWatches(), 1);
}

TEST(ChangeWatcherTest, ANewFolderBeyondTheLimitMakesTheTreePartial)
{
  TChangeTestFolder lRoot;
  TChangeWatcherLimits lLimits;
  // The root takes the only watch, so the tree is complete until a folder is added.
  lLimits.MaxWatches = 1;
  TWatched w(lRoot.Path(), lLimits);
  ASSERT_FALSE(w.Watcher.IsPartial());
  ASSERT_TRUE(MakeFolder(lRoot / u"more"_s));
  // The record names the followed root and not the new folder, because it speaks of the tree as a
  // whole.
  ASSERT_TRUE(w.Collector.WaitFor(K::Partial, lRoot.Path()));
  EXPECT_TRUE(w.Watcher.IsPartial());
  EXPECT_EQ(w.Watcher.WatchCount(), 1);
}

TEST(ChangeWatcherTest, AHostileNameRoundTripsToTheSameBytes)
{
  TChangeTestFolder lRoot;
  TWatched w(lRoot.Path());
  // File names on Linux are bytes and need not be valid UTF-8, as this one is not. The path in the
  // record must lead back to exactly these bytes.
  const QByteArray lBytes = EncodeFileName(lRoot.Path()) + "/bad-\xff\xfe-\xc3(-\xee\xbe\x80";
  const int lFile = ::open(lBytes.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(lFile, 0);
  ::close(lFile);
  // Waits on the kind alone, so a wrongly decoded name fails in the comparison below and not as a
  // timeout.
  ASSERT_TRUE(w.Collector.WaitFor([](const TFileChange& c) { return c.Kind == K::Created; }));
  const TFileChange lCreated = w.Collector.Changes().front();
  EXPECT_EQ(EncodeFileName(lCreated.Path), lBytes);
  // The odd bytes must be carried by valid UTF-16, not by lone surrogates.
  EXPECT_TRUE(lCreated.Path.isValidUtf16());
  // Opens the file by the reported path, which shows that a receiver can use the path as it gets
  // it.
  const int lAgain = OpenRegularFileAt(AT_FDCWD, EncodeFileName(lCreated.Path).constData());
  EXPECT_GE(lAgain, 0);
  if (lAgain >= 0)
    ::close(lAgain);
}

TEST(ChangeWatcherTest, LostEventsAskForTheWholeRootAgain)
{
  // The limit decides how many files are needed. With 16384 the loop below makes 8192 + 16 = 8208
  // files and so 16416 events, 32 more than fit. An unreadable or very large limit skips the test.
  const int lQueued = SystemMaxQueuedEvents();
  if (lQueued <= 0 || lQueued > 200000)
    GTEST_SKIP() << "the kernel's event queue is not small enough to fill here";

  TChangeTestFolder lRoot;
  std::mutex lGateLock;
  std::condition_variable lGate;
  bool lBlocked = false, lOpen = false;
  TChangeCollector lCollector;
  // The gate, the flags and the collector are declared before the watcher, whose receiver uses
  // them, so they are destroyed after it.
  auto lKeep = lCollector.Receiver();
  // The receiver holds the reader up while the kernel's queue overflows.
  TChangeWatcher lWatcher([&](std::vector<TFileChange>& pChanges) {
    {
      std::unique_lock lGuard(lGateLock);
      lBlocked = true;
      lGate.notify_all();
      // Gives up the lock while it waits, so that the test can set lOpen. The time limit keeps a
      // failed test from hanging, and once lOpen is true later calls pass straight through.
      lGate.wait_for(lGuard, cChangeGuard, [&] { return lOpen; });
    }
    // Called after the lock is given back, so the collector never runs under the gate's lock.
    lKeep(pChanges);
  });
  ASSERT_EQ(lWatcher.AddTree(lRoot.Path(), true), 0);
  ASSERT_TRUE(lWatcher.WaitForRequests(cChangeGuard));
  ASSERT_TRUE(MakeFile(lRoot / u"first"_s));
  {
    std::unique_lock lGuard(lGateLock);
    // The reader must be stuck before the queue is filled; otherwise it would empty the queue as
    // fast as the files are made.
    ASSERT_TRUE(lGate.wait_for(lGuard, cChangeGuard, [&] { return lBlocked; }));
  }
  // Each file gives a creation and a close after writing.
  for (int i = 0; i < lQueued / 2 + 16; ++i)
    ASSERT_TRUE(MakeFile(lRoot / QString::number(i), {}));
  {
    std::lock_guard lGuard(lGateLock);
    // Set under the lock, so the waiting receiver cannot miss it between its test and its sleep.
    lOpen = true;
    lGate.notify_all();
  }
  // Nobody can tell which paths the lost events were about, so the record names the root, and
  // whoever receives it has to read the whole tree again.
  EXPECT_TRUE(lCollector.WaitFor(K::Overflow, lRoot.Path()));
}

TEST(ChangeWatcherTest, AFollowedTreeCanBeLeftAgain)
{
  TChangeTestFolder lOne, lTwo;
  TChangeCollector lCollector;
  TChangeWatcher lWatcher(lCollector.Receiver());
  ASSERT_EQ(lWatcher.AddTree(lOne.Path(), true), 0);
  ASSERT_EQ(lWatcher.AddTree(lTwo.Path(), true), 0);
  lWatcher.RemoveTree(lOne.Path());
  // The removal is carried out by the reader as well, so the count is only right after this wait.
  ASSERT_TRUE(lWatcher.WaitForRequests(cChangeGuard));
  EXPECT_EQ(lWatcher.WatchCount(), 1);
  // Made before the marker in the other tree, so a record for it would have arrived first.
  ASSERT_TRUE(MakeFile(lOne / u"f"_s));
  ASSERT_TRUE(MakeFile(lTwo / u"marker"_s));
  ASSERT_TRUE(lCollector.WaitFor(K::Created, lTwo / u"marker"_s));
  EXPECT_FALSE(lCollector.Mentions(lOne.Path()));
}

TEST(ChangeWatcherTest, AStartAskedForComesOnceTheWatchIsInPlaceAndNotAgain)
{
  TChangeTestFolder lRoot;
  TChangeCollector lCollector;
  TChangeWatcher lWatcher(lCollector.Receiver());
  // The second argument keeps to the folder itself without its subfolders; the third asks for a
  // Started record.
  ASSERT_EQ(lWatcher.AddTree(lRoot.Path(), false, true), 0);
  ASSERT_TRUE(lCollector.WaitFor(K::Started, lRoot.Path()));
  // what is made after the start is reported: the watch was in place
  ASSERT_TRUE(MakeFile(lRoot / u"after"_s));
  ASSERT_TRUE(lCollector.WaitFor(K::Created, lRoot / u"after"_s));
  // followed already: no second start; without asking: none
  TChangeTestFolder lOther;
  ASSERT_EQ(lWatcher.AddTree(lRoot.Path(), false, true), 0);
  ASSERT_EQ(lWatcher.AddTree(lOther.Path(), false), 0);
  ASSERT_TRUE(lWatcher.WaitForRequests(cChangeGuard));
  ASSERT_TRUE(MakeFile(lOther / u"marker"_s));
  // This marker comes after both later requests were handled, so a second Started record would be
  // among the changes copied next.
  ASSERT_TRUE(lCollector.WaitFor(K::Created, lOther / u"marker"_s));
  const std::vector<TFileChange> lChanges = lCollector.Changes();
  EXPECT_EQ(std::count_if(lChanges.begin(), lChanges.end(), [](const TFileChange& c) { return c.Kind == K::Started; }),
            1);
}

TEST(ChangeWatcherTest, ASynchronizationReturnsOnceEveryEarlierChangeWasHandedOn)
{
  TChangeTestFolder lRoot;
  TWatched w(lRoot.Path());
  // Several rounds: a round's changes may come while the reader thread is busy with the
  // previous round's, woken or not.
  for (int lRound = 0; lRound < 20; ++lRound) {
    const QString lMade = lRoot / (u"made "_s + QString::number(lRound));
    const QString lRenamed = lRoot / (u"renamed "_s + QString::number(lRound));
    ASSERT_TRUE(MakeFile(lMade));
    ASSERT_TRUE(RenameItem(lMade, lRenamed));
    // Unlike WaitFor, this names no record: it returns when the changes made before the call have
    // been given to the receiver, or false when the time runs out.
    ASSERT_TRUE(w.Watcher.Synchronize(cChangeGuard));
    // No wait: the records are there when it returns.
    const std::vector<TFileChange> lChanges = w.Collector.Changes();
    const auto lHas = [&](K pKind, const QString& pPath) {
      return std::any_of(lChanges.begin(), lChanges.end(),
                         [&](const TFileChange& c) { return c.Kind == pKind && c.Path == pPath; });
    };
    EXPECT_TRUE(lHas(K::Created, lMade)) << lRound;
    // A rename carries the old name in Path, hence lMade and not lRenamed.
    EXPECT_TRUE(lHas(K::Renamed, lMade)) << lRound;
  }
}

TEST(ChangeWatcherTest, RefusesWhatCannotBeFollowed)
{
  TChangeCollector lCollector;
  TChangeWatcher lWatcher(lCollector.Receiver());
  TChangeTestFolder lRoot;
  EXPECT_EQ(lWatcher.AddTree(lRoot / u"missing"_s, true), ENOENT);
  EXPECT_EQ(lWatcher.AddTree(QString(), true), ENOENT);
  // A null character would end the path early in a system call, and the folder before it would be
  // followed instead, so such a path is refused outright.
  EXPECT_EQ(lWatcher.AddTree(lRoot.Path() + QChar(0) + u"x"_s, true), EINVAL);
  // Refused for the kind of file system, although the folder exists and can be opened; a folder
  // below it is refused the same way.
  EXPECT_EQ(lWatcher.AddTree(u"/proc"_s, true), EOPNOTSUPP);
  EXPECT_EQ(lWatcher.AddTree(u"/proc/self"_s, true), EOPNOTSUPP);
}

TEST(ChangeWatcherTest, DrivesThatComeAndGoAreTheDifferenceOfTwoMountLists)
{
  const auto lMount = [](int pId, const char* pPoint, dev_t pDevice) {
    TMountEntry e;
    e.MountId = pId;
    e.MountPoint = QString::fromUtf8(pPoint);
    e.Device = pDevice;
    e.FileSystemType = u"ext4"_s;
    return e;
  };
  // Only mount 1 is in both lists. /data is gone, /media/cd is new, and /media/usb went from mount
  // 3 on device 3 to mount 4 on device 4.
  const QList<TMountEntry> lBefore{lMount(1, "/", 1), lMount(2, "/data", 2), lMount(3, "/media/usb", 3)};
  const QList<TMountEntry> lAfter{lMount(1, "/", 1), lMount(4, "/media/usb", 4), lMount(5, "/media/cd", 5)};
  const std::vector<TFileChange> lChanges = DiffDrives(lBefore, lAfter);
  // Two removals and then two additions. With the removals first, a receiver that keeps drives by
  // path drops the old /media/usb before it adds the new one.
  ASSERT_EQ(lChanges.size(), 4u);
  EXPECT_EQ(lChanges[0].Kind, K::DriveRemoved);
  EXPECT_EQ(lChanges[0].Path, u"/data"_s);
  EXPECT_EQ(lChanges[1].Kind, K::DriveRemoved); // another file system now at the same point
  EXPECT_EQ(lChanges[1].Path, u"/media/usb"_s);
  EXPECT_EQ(lChanges[2].Kind, K::DriveAdded);
  EXPECT_EQ(lChanges[2].Path, u"/media/usb"_s);
  EXPECT_EQ(lChanges[3].Kind, K::DriveAdded);
  EXPECT_EQ(lChanges[3].Path, u"/media/cd"_s);
  EXPECT_TRUE(DiffDrives(lBefore, lBefore).empty());
}

// Mounts a file system in a mount namespace of its own (so nothing is seen outside the
// child) and watches the drive come and go.
TEST(ChangeWatcherTest, AMountAndAnUnmountAreDriveEvents)
{
  TChangeTestFolder lPoint;
  const QByteArray lPointBytes = EncodeFileName(lPoint.Path());
  const int lResult = RunInChild([&]() -> int {
    // Making every mount private matters as much as the new namespace: with shared mounts, the one
    // made below would still spread to the system outside.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      return 77;
    TChangeCollector lCollector;
    TChangeWatcher lWatcher(lCollector.Receiver());
    lWatcher.WatchDrives(true);
    // The watcher needs its first mount list before the mount is made; otherwise the new drive
    // would already be in that list and make no difference.
    if (!lWatcher.WaitForRequests(cChangeGuard))
      return 1;
    // May be refused even in a private namespace, so it gives the skip result too.
    if (::mount("korvalin-test", lPointBytes.constData(), "tmpfs", 0, "size=1m") != 0)
      return 77;
    if (!lCollector.WaitFor(K::DriveAdded, lPoint.Path()))
      return 2;
    if (::umount(lPointBytes.constData()) != 0)
      return 3;
    if (!lCollector.WaitFor(K::DriveRemoved, lPoint.Path()))
      return 4;
    return 0;
  });
  // 77 means that the system refused the setup. The results 1 to 4 tell which step failed: the
  // request, the added drive, the unmount or the removed drive.
  if (lResult == 77)
    GTEST_SKIP() << "no private mount namespace can be made here";
  EXPECT_EQ(lResult, 0);
}

} // namespace
