/*
 * Tests the change notifier in three layers. Plain conversions between events, shell flags and
 * watcher records are checked directly, without a notifier. Filtering and the merging of repeated
 * events are driven by calling Notify on a test notifier, with a clock set by hand where time
 * matters. The remaining tests register temporary folders with a real notifier and either check
 * its count and registrations at once or change the disk and run the event loop until the recorder
 * holds the expected event. That waiting is needed because watches are set up on a reader thread
 * while the handlers run on the owner thread.
 */
#include "core/shell/Qiv.Shell.ChangeNotifier.Types.h"
#include "core/system/Qiv.Shell.ChangeNotifier.h"
#include "tests/core/ShellChangeNotifierTestSupport.h"

#include <climits>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace Qt::StringLiterals;

TEST(ShellChangeNotifierTest, EventsMapToAndFromTheShellEventFlags)
{
  // The position in this table is the ordinal of the event, so the order of the entries matters as
  // much as their values.
  const uint32_t cFlags[] = {0x08000000, 0x800, 0x2,     0x4,    0x1,   0x100,  0x80,   0x10000,    0x40000, 0x20, 0x40,
                             0x8,        0x10,  0x20000, 0x1000, 0x600, 0x4000, 0x8000, 0x7FFFFFFF, 0,       0};
  // neFileChange ($2000) sits between neAttributesChange and neFileCreate.
  std::vector<uint32_t> lExpected(std::begin(cFlags), std::end(cFlags));
  lExpected.insert(lExpected.begin() + 2, 0x2000);
  // The 21 flags plus the inserted one make 22 entries, ordinals 0 to 21. A mismatch stops the
  // test here, before the loops index past the end of the vector.
  ASSERT_EQ(lExpected.size(), size_t(nePopulated) + 1);
  for (int i = 0; i <= nePopulated; ++i)
    EXPECT_EQ(ShellEventFlagsOf(TNotificationEvent(i)), lExpected[size_t(i)]) << i;

  for (int i = 0; i < neUnknown; ++i) {
    // neNetShare stands for two shell bits, 0x200 and 0x400, so its combined flags 0x600 do not
    // convert back. Either bit alone gives neNetShare, while a value with several bits, such as
    // 0x600 or 0x3, gives neUnknown.
    if (i != neNetShare) {
      EXPECT_EQ(NotificationEventFromShellEvent(lExpected[size_t(i)]), TNotificationEvent(i)) << i;
    }
  }
  EXPECT_EQ(NotificationEventFromShellEvent(0x200), neNetShare);
  EXPECT_EQ(NotificationEventFromShellEvent(0x400), neNetShare);
  EXPECT_EQ(NotificationEventFromShellEvent(0x600), neUnknown);
  EXPECT_EQ(NotificationEventFromShellEvent(0x3), neUnknown);
  EXPECT_EQ(NotificationEventFromShellEvent(0x7FFFFFFF), neUnknown);

  // 0x7FFFF has the low 19 bits set, one for each event with an ordinal from 0 to 18. neUnknown
  // follows them and is therefore outside the default set.
  EXPECT_EQ(cDefaultNotificationEvents.ToMask(), 0x7FFFFu);
  EXPECT_TRUE(cDefaultNotificationEvents.Contains(neImageListChange));
  EXPECT_FALSE(cDefaultNotificationEvents.Contains(neUnknown));
  // The mask joins the flags of its events: 0x2 for the file, 0x8 for the folder and 0x600 for the
  // share give 0x60A.
  EXPECT_EQ(ShellEventMaskOf({neFileCreate, neFolderCreate, neNetShare}), 0x60Au);
}

TEST(ShellChangeNotifierTest, EnsureIntegerRangeTakesTheLowBitsUpToTheLargestInteger)
{
  EXPECT_EQ(EnsureIntegerRange(0), 0);
  EXPECT_EQ(EnsureIntegerRange(-1), -1);
  EXPECT_EQ(EnsureIntegerRange(0x7FFFFFFF), 0x7FFFFFFF);
  // Only values above the largest integer raise an error. Values below the smallest one keep their
  // low 32 bits: those of INT64_MIN are all zero, and those of -0x100000001 are all ones, which
  // reads as -1.
  EXPECT_EQ(EnsureIntegerRange(INT64_MIN), 0);
  EXPECT_EQ(EnsureIntegerRange(-0x100000001LL), -1);
  try {
    EnsureIntegerRange(0x80000000LL);
    // Reached only when the call returns normally, so accepting 0x80000000, one above the limit,
    // fails the test.
    FAIL() << "no range error";
  } catch (const ERangeError& e) {
    EXPECT_EQ(e.Message(), u"Value exceeds Integer range."_s);
  }
}

TEST(ShellChangeNotifierTest, WatcherRecordsBecomeTheirEvents)
{
  struct TCase
  {
    TFileChangeKind Kind;
    bool IsFolder;
    TNotificationEvent Event;
  } const cCases[] = {
      {TFileChangeKind::Created, false, neFileCreate},      {TFileChangeKind::Created, true, neFolderCreate},
      {TFileChangeKind::Deleted, false, neFileDelete},      {TFileChangeKind::Deleted, true, neFolderDelete},
      {TFileChangeKind::Renamed, false, neFileRename},      {TFileChangeKind::Renamed, true, neFolderRename},
      {TFileChangeKind::Modified, false, neFileChange},     {TFileChangeKind::Attributes, false, neAttributesChange},
      {TFileChangeKind::Overflow, true, neFolderUpdate},    {TFileChangeKind::DriveAdded, true, neDriveAdd},
      {TFileChangeKind::DriveRemoved, true, neDriveRemove},
  };
  // EventOf needs no notifier instance. The path is the same in every case, so the result can
  // differ only through the kind and the folder flag.
  for (const TCase& c : cCases)
    EXPECT_EQ(TQivShellChangeNotifier::EventOf({c.Kind, c.IsFolder, u"/x"_s, {}}), c.Event) << int(c.Kind);
}

// Each step: event, item, milliseconds since the first step, whether OnChange fires.
TEST(ShellChangeNotifierTest, TheSameDeletionOrDriveEventWithinThreeSecondsFiresOnce)
{
  struct TStep
  {
    TNotificationEvent Event;
    const char16_t* Path;
    uint64_t At;
    bool Fires;
  };
  // The cases fix the rules of the merging. The window is exclusive at its end: a repeat after
  // 2999 ms is dropped, one after 3000 ms fires. Only the latest item is remembered, so in A B A
  // the second A fires, and an event of an unchecked kind, such as a creation, clears the memory.
  // For drives the path alone decides: a removal 6 ms after the addition of the same drive is
  // dropped.
  struct TCase
  {
    const char* Name;
    std::vector<TStep> Steps;
  } const cCases[] = {
      {"twice", {{neFileDelete, u"/a", 0, true}, {neFileDelete, u"/a", 2999, false}}},
      {"again later", {{neFileDelete, u"/a", 0, true}, {neFileDelete, u"/a", 3000, true}}},
      {"A B A", {{neFileDelete, u"/a", 0, true}, {neFileDelete, u"/b", 10, true}, {neFileDelete, u"/a", 20, true}}},
      {"drives", {{neDriveAdd, u"/m", 0, true}, {neDriveAdd, u"/m", 5, false}, {neDriveRemove, u"/m", 6, false}}},
      {"another event forgets",
       {{neFileDelete, u"/a", 0, true}, {neFileCreate, u"/c", 1, true}, {neFileDelete, u"/a", 2, true}}},
      {"creations are not checked", {{neFileCreate, u"/c", 0, true}, {neFileCreate, u"/c", 1, true}}},
      {"media", {{neMediaInsert, u"/m", 0, true}, {neMediaInsert, u"/m", 1, false}}},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    // A new notifier for each case keeps the remembered item of one case from suppressing the
    // first step of the next.
    TTestNotifier lNotifier;
    TNotifiedRecorder lRecorder;
    lRecorder.Attach(lNotifier);
    size_t lFired = 0;
    for (const TStep& s : lCase.Steps) {
      lNotifier.Now = 100000 + s.At;
      lNotifier.Notify(s.Event, QString::fromUtf16(s.Path));
      // A step has fired when the recorder has grown since the step before. This works without
      // running the event loop because Notify is expected to call OnChange before it returns.
      const size_t lNow = lRecorder.All().size();
      EXPECT_EQ(lNow > lFired, s.Fires) << "at " << s.At;
      lFired = lNow;
    }
  }
}

TEST(ShellChangeNotifierTest, AChangeOfAFolderIsAFolderUpdateWhenTheFilterWantsOne)
{
  TTestNotifier lNotifier;
  TNotifiedRecorder lRecorder;
  lRecorder.Attach(lNotifier);
  lNotifier.Notify(neFileChange, u"/d"_s, {}, true);
  lNotifier.Notify(neFileChange, u"/f"_s, {}, false);
  TNotificationEvents lFilter = cDefaultNotificationEvents;
  // Without neFolderUpdate in the filter, the folder change of /e is dropped altogether. It does
  // not fall back to neFileChange, which is why two events are expected below.
  lFilter.Exclude(neFolderUpdate);
  lNotifier.SetEventFilter(lFilter);
  lNotifier.Notify(neFileChange, u"/e"_s, {}, true);
  lNotifier.Notify(neAssociationChange, u"/g"_s); // without a path: not passed on
  const std::vector<TNotified> lAll = lRecorder.All();
  ASSERT_EQ(lAll.size(), 2u);
  EXPECT_EQ(lAll[0].Event, neFolderUpdate);
  EXPECT_EQ(lAll[0].Path1, u"/d"_s);
  EXPECT_EQ(lAll[1].Event, neFileChange);
  EXPECT_EQ(lAll[1].Path1, u"/f"_s);
}

TEST(ShellChangeNotifierTest, ChangesOnDiskReachOnChangeOnTheOwnerThread)
{
  TNotifierTestFolder lRoot;
  ASSERT_TRUE(WriteFile(lRoot / u"existing"_s));
  TQivShellChangeNotifier lNotifier;
  TNotifiedRecorder lRecorder;
  lRecorder.Attach(lNotifier);
  lNotifier.AddPath(lRoot.Path());
  ASSERT_TRUE(lNotifier.IsRegistered(lRoot.Path()));

  // The watches are put in place by the reader thread: a first file tells they are.
  ASSERT_TRUE(RunEventsUntil([&] {
    // The file is written again on each poll, since a write before the watch exists goes
    // unnoticed. If the first write was missed, a later one finds the file already there and
    // arrives as a change, so either event counts.
    WriteFile(lRoot / u"probe"_s);
    return lRecorder.Has(neFileCreate, lRoot / u"probe"_s) || lRecorder.Has(neFileChange, lRoot / u"probe"_s);
  }));
  const QByteArray lRootBytes = EncodeFileName(lRoot.Path());
  // One change at a time, each awaited, so that every item is watched when it changes.
  struct TStep
  {
    // Returns 0 on success, as the system calls do; the WriteFile steps turn their bool into 0 or
    // -1 to match.
    std::function<int()> Act;
    TNotificationEvent Event;
    QString Path1;
    // Filled for renames only, with the new name; Path1 then holds the old one.
    QString Path2;
  } const cSteps[] = {
      {[&] { return ::mkdir(lRootBytes + "/d", 0755); }, neFolderCreate, lRoot / u"d"_s, {}},
      {[&] { return WriteFile(lRoot / u"d/f"_s) ? 0 : -1; }, neFileCreate, lRoot / u"d/f"_s, {}},
      {[&] { return ::rename(lRootBytes + "/d/f", lRootBytes + "/d/g"); }, neFileRename, lRoot / u"d/f"_s,
       lRoot / u"d/g"_s},
      {[&] { return ::rename(lRootBytes + "/d", lRootBytes + "/e"); }, neFolderRename, lRoot / u"d"_s, lRoot / u"e"_s},
      {[&] { return ::chmod(lRootBytes + "/existing", 0600); }, neAttributesChange, lRoot / u"existing"_s, {}},
      {[&] { return WriteFile(lRoot / u"existing"_s, "more") ? 0 : -1; }, neFileChange, lRoot / u"existing"_s, {}},
      {[&] { return ::unlink(lRootBytes + "/e/g"); }, neFileDelete, lRoot / u"e/g"_s, {}},
      {[&] { return ::rmdir(lRootBytes + "/e"); }, neFolderDelete, lRoot / u"e"_s, {}},
  };
  for (const TStep& lStep : cSteps) {
    SCOPED_TRACE(lStep.Path1.toStdString());
    // The steps build on each other: d/f becomes d/g, then d becomes e, and the last two remove
    // e/g and e. A failed step would make the later ones meaningless, so it ends the test. A
    // missing event is merely recorded as a failure.
    ASSERT_EQ(lStep.Act(), 0);
    EXPECT_TRUE(RunEventsUntil([&] { return lRecorder.Has(lStep.Event, lStep.Path1, lStep.Path2); }));
  }
  for (const TNotified& n : lRecorder.All())
    EXPECT_TRUE(n.OnOwnerThread);
}

TEST(ShellChangeNotifierTest, AnEntryGetsOnlyTheEventsOfItsFilter)
{
  TNotifierTestFolder lRoot;
  TQivShellChangeNotifier lNotifier;
  TNotifiedRecorder lRecorder;
  lRecorder.Attach(lNotifier);
  lNotifier.AddPath(lRoot.Path(), true, {neFileCreate});
  // The watches are put in place by the reader thread: new files tell when they are.
  int lProbe = 0;
  // Each poll needs a new name because this entry passes creations only. Rewriting a file first
  // made before the watch existed would be a change, which the filter drops, and the wait would
  // never end well.
  ASSERT_TRUE(RunEventsUntil([&] {
    WriteFile(lRoot / (u"probe"_s + QString::number(++lProbe)));
    return !lRecorder.All().empty();
  }));
  ASSERT_EQ(::mkdir(EncodeFileName(lRoot / u"d"_s), 0755), 0);
  ASSERT_TRUE(WriteFile(lRoot / u"marker"_s));
  // The marker is made after the folder, so once it has arrived, an event for the folder would
  // have been recorded before it. This makes the absence of neFolderCreate testable without a
  // fixed delay.
  ASSERT_TRUE(RunEventsUntil([&] { return lRecorder.Has(neFileCreate, lRoot / u"marker"_s); }));
  for (const TNotified& n : lRecorder.All())
    EXPECT_EQ(n.Event, neFileCreate) << n.Path1.toStdString();
}

TEST(ShellChangeNotifierTest, WatchedPathsAreCountedOnceAndClearedTogether)
{
  std::vector<std::unique_ptr<TNotifierTestFolder>> lFolders;
  for (int i = 0; i < 5; ++i)
    lFolders.push_back(std::make_unique<TNotifierTestFolder>());
  TQivShellChangeNotifier lNotifier;
  lNotifier.AddPath(lFolders[0]->Path());
  lNotifier.AddPath(lFolders[0]->Path());
  EXPECT_EQ(lNotifier.Count(), 1);
  // Adds the first folder a third time along with four new ones, so the count goes from 1 to 5.
  for (const auto& lFolder : lFolders)
    lNotifier.AddPath(lFolder->Path());
  EXPECT_EQ(lNotifier.Count(), 5);
  lNotifier.RemovePath(lFolders[1]->Path());
  EXPECT_EQ(lNotifier.Count(), 4);
  EXPECT_FALSE(lNotifier.IsRegistered(lFolders[1]->Path()));
  lNotifier.Clear();
  EXPECT_EQ(lNotifier.Count(), 0);
  EXPECT_FALSE(lNotifier.IsRegistered(lFolders[0]->Path()));
  EXPECT_THROW(lNotifier.AddItemIdList(Ref<IItemIdList>(), {}), EInvalidArgumentValue);
}

TEST(ShellChangeNotifierTest, TheComputerFolderIsWatchedOnlyWhileNothingElseIs)
{
  TNotifierTestFolder lRoot;
  TQivShellChangeNotifier lNotifier;
  // With no path added, Loaded registers one entry under the empty path. The first real path takes
  // its place, so the count stays at 1 instead of rising to 2.
  lNotifier.Loaded();
  EXPECT_EQ(lNotifier.Count(), 1);
  EXPECT_TRUE(lNotifier.IsRegistered(QString()));
  lNotifier.AddPath(lRoot.Path());
  EXPECT_EQ(lNotifier.Count(), 1);
  EXPECT_TRUE(lNotifier.IsRegistered(lRoot.Path()));
  EXPECT_FALSE(lNotifier.IsRegistered(QString()));
}

TEST(ShellChangeNotifierTest, DisablingAStartedNotifierEndsTheRegistrationsAndEnablingRenewsThem)
{
  TNotifierTestFolder lOne, lTwo;
  TQivShellChangeNotifier lNotifier;
  lNotifier.AddPath(lOne.Path());
  lNotifier.AddPath(lTwo.Path());
  lNotifier.Start();
  lNotifier.SetEnabled(false);
  EXPECT_FALSE(lNotifier.IsRegistered(lOne.Path()));
  EXPECT_FALSE(lNotifier.IsRegistered(lTwo.Path()));
  // Disabling ends the registrations but keeps the entries, and from these SetEnabled(true) can
  // register both paths again.
  EXPECT_EQ(lNotifier.Count(), 2);
  lNotifier.SetEnabled(true);
  EXPECT_TRUE(lNotifier.IsRegistered(lOne.Path()));
  EXPECT_TRUE(lNotifier.IsRegistered(lTwo.Path()));
  // A new filter registers again; a path added while disabled waits for Start.
  lNotifier.SetEventFilter({neFileCreate});
  EXPECT_TRUE(lNotifier.IsRegistered(lOne.Path()));
}

TEST(ShellChangeNotifierTest, TheDirectoryListFollowsTheWatchedPathsBothWays)
{
  TNotifierTestFolder lOne, lTwo, lThree;
  TQivShellChangeNotifier lNotifier;
  lNotifier.AddPath(lTwo.Path());
  lNotifier.AddPath(lOne.Path());
  // The paths are added in one order and compared in sorted order, since the directory list keeps
  // itself sorted and the names of the temporary folders are not known beforehand.
  QStringList lExpected{lOne.Path(), lTwo.Path()};
  lExpected.sort();
  EXPECT_EQ(lNotifier.Directories().ToStringList(), lExpected);

  // Changes made through the list act on the notifier itself: Add registers the path and Remove
  // ends its registration.
  lNotifier.Directories().Add(lThree.Path());
  EXPECT_EQ(lNotifier.Count(), 3);
  EXPECT_TRUE(lNotifier.IsRegistered(lThree.Path()));
  lNotifier.Directories().Remove(lOne.Path());
  EXPECT_EQ(lNotifier.Count(), 2);
  EXPECT_FALSE(lNotifier.IsRegistered(lOne.Path()));

  TQivPathList lOther(QStringList{lOne.Path()});
  lNotifier.Directories().Assign(lOther);
  EXPECT_EQ(lNotifier.Count(), 3); // adds, ends nothing
  EXPECT_EQ(lNotifier.Directories().Count(), 3);
}

TEST(ShellChangeNotifierTest, ATreeBeyondTheWatchLimitIsReportedAsFollowedInPart)
{
  TNotifierTestFolder lRoot;
  ASSERT_EQ(::mkdir(EncodeFileName(lRoot / u"a"_s), 0755), 0);
  TChangeWatcherLimits lLimits;
  // The root and its subfolder a need two watches, so a limit of one leaves part of the tree
  // unwatched.
  lLimits.MaxWatches = 1;
  TQivShellChangeNotifier lNotifier(true, lLimits);
  bool lReported = false;
  // Set before AddPath so that the report cannot come before its handler. It also checks that the
  // sender is this notifier.
  lNotifier.OnPartialTree = [&](TQivShellChangeNotifier* pSender) { lReported = pSender == &lNotifier; };
  lNotifier.AddPath(lRoot.Path());
  ASSERT_TRUE(RunEventsUntil([&] { return lReported; }));
  EXPECT_TRUE(lNotifier.FollowsPartOfTree());
}

} // namespace

namespace {

// The owner thread runs no events while far more changes arrive than may wait for it (or
// than the kernel queues): they are replaced by one update of the watched folder.
TEST(ShellChangeNotifierTest, ChangesBeyondWhatMayWaitBecomeOneUpdateOfTheFolder)
{
  TNotifierTestFolder lRoot;
  TQivShellChangeNotifier lNotifier;
  TNotifiedRecorder lRecorder;
  lRecorder.Attach(lNotifier);
  lNotifier.AddPath(lRoot.Path());
  int lProbe = 0;
  // Waits until the watch is live; otherwise the burst below could pass unseen and produce no
  // update.
  ASSERT_TRUE(RunEventsUntil([&] {
    WriteFile(lRoot / (u"probe"_s + QString::number(++lProbe)));
    return !lRecorder.All().empty();
  }));
  // Each new file is a creation and a change.
  const int lFiles = 3 * TQivShellChangeNotifier::cMaxPendingEvents;
  // No events are run inside this loop, so nothing drains the queue. With a creation and a change
  // per file, about six times the permitted number of events arrives.
  for (int i = 0; i < lFiles; ++i)
    ASSERT_TRUE(WriteFile(lRoot / (u"n"_s + QString::number(i)), {}));
  ASSERT_TRUE(RunEventsUntil([&] { return lRecorder.Has(neFolderUpdate, lRoot.Path()); }));
  int lCreations = 0;
  // Counts creations of the burst files alone; the probe files do not match the prefix n.
  for (const TNotified& n : lRecorder.All())
    lCreations += n.Event == neFileCreate && n.Path1.startsWith(lRoot / u"n"_s) ? 1 : 0;
  // Fewer creations than files shows that the update replaced events instead of merely being added
  // to them.
  EXPECT_LT(lCreations, lFiles);
}

} // namespace
