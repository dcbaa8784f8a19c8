// The change follower of a root: changes on disk below the followed path reach the root as
// path events on the owner thread; lost events and a tree beyond the watch limit go to the
// root's own handlers instead.
#include "scanning/Korvalin.Root.Refresh.h"
#include "tests/core/ShellChangeNotifierTestSupport.h"

#include <QThread>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Records the events handed to a root.
class TRecordingObserver : public TInterfacedObject, public virtual IPathChangeObserver
{
public:
  void PathChanged(TNotificationEvent pEvent, const QString& pPath, const QString& pNewPath) override
  {
    std::lock_guard lGuard(fLock);
    fEvents.push_back({pEvent, pPath, pNewPath, QThread::currentThread() == QCoreApplication::instance()->thread()});
  }
  bool Has(TNotificationEvent pEvent, const QString& pPath, const QString& pNewPath = {})
  {
    std::lock_guard lGuard(fLock);
    for (const TNotified& lEvent : fEvents)
      if (lEvent.Event == pEvent && lEvent.Path1 == pPath && lEvent.Path2 == pNewPath)
        return true;
    return false;
  }
  std::vector<TNotified> All()
  {
    std::lock_guard lGuard(fLock);
    return fEvents;
  }

private:
  std::mutex fLock;
  std::vector<TNotified> fEvents;
};

struct TFollowed
{
  TNotifierTestFolder Folder;
  Ref<TRecordingObserver> Observer = Make<TRecordingObserver>();
  int Lost = 0;
  int Partial = 0;
  Ref<TRootChangeFollower> Follower;

  // pPrepare fills the folder before it is followed.
  explicit TFollowed(TChangeWatcherLimits pLimits = {}, const std::function<void(const QString&)>& pPrepare = {})
  {
    if (pPrepare)
      pPrepare(Folder.Path());
    Follower = Make<TRootChangeFollower>(
        Observer.get(), Folder.Path(), [this] { ++Lost; }, [this] { ++Partial; }, pLimits);
  }
  ~TFollowed() { Follower->Dispose(); }
  // The watches are put in place by the notifier's reader thread: a first file tells they
  // are. Each round writes a new probe; the event of any probe written so far counts (the
  // newest one's event cannot have arrived yet when it is looked for).
  bool WaitUntilFollowing()
  {
    QStringList lProbes;
    return RunEventsUntil([&] {
      for (const QString& lPath : lProbes)
        if (Observer->Has(neFileCreate, lPath) || Observer->Has(neFileChange, lPath))
          return true;
      lProbes.append(Folder / (u"probe"_s + QString::number(lProbes.size() + 1)));
      WriteFile(lProbes.last());
      return false;
    });
  }
};

TEST(RootChangeFollower, CreatedDeletedAndRenamedItemsReachTheRootOnTheOwnerThread)
{
  TFollowed lFollowed;
  ASSERT_TRUE(lFollowed.WaitUntilFollowing());
  const TNotifierTestFolder& lRoot = lFollowed.Folder;
  const QByteArray lBytes = EncodeFileName(lRoot.Path());
  struct TStep
  {
    std::function<int()> Act;
    TNotificationEvent Event;
    QString Path;
    QString NewPath;
  } const cSteps[] = {
      {[&] { return ::mkdir(lBytes + "/d", 0755); }, neFolderCreate, lRoot / u"d"_s, {}},
      {[&] { return WriteFile(lRoot / u"d/f.txt"_s) ? 0 : -1; }, neFileCreate, lRoot / u"d/f.txt"_s, {}},
      {[&] { return ::rename(lBytes + "/d/f.txt", lBytes + "/d/g.txt"); }, neFileRename, lRoot / u"d/f.txt"_s,
       lRoot / u"d/g.txt"_s},
      {[&] { return ::rename(lBytes + "/d", lBytes + "/e"); }, neFolderRename, lRoot / u"d"_s, lRoot / u"e"_s},
      {[&] { return ::unlink(lBytes + "/e/g.txt"); }, neFileDelete, lRoot / u"e/g.txt"_s, {}},
      {[&] { return ::rmdir(lBytes + "/e"); }, neFolderDelete, lRoot / u"e"_s, {}},
  };
  for (const TStep& lStep : cSteps) {
    SCOPED_TRACE(lStep.Path.toStdString());
    ASSERT_EQ(lStep.Act(), 0);
    EXPECT_TRUE(RunEventsUntil([&] { return lFollowed.Observer->Has(lStep.Event, lStep.Path, lStep.NewPath); }));
  }
  for (const TNotified& lEvent : lFollowed.Observer->All())
    EXPECT_TRUE(lEvent.OnOwnerThread);
  EXPECT_EQ(lFollowed.Lost, 0);
  EXPECT_EQ(lFollowed.Partial, 0);
  EXPECT_FALSE(lFollowed.Follower->FollowsPartOfTree());
}

// Far more changes than may wait for the owner thread (which runs no events meanwhile):
// the events are lost, and the root is told so instead of getting an update of its path.
TEST(RootChangeFollower, LostEventsGoToTheRootsLostHandler)
{
  TFollowed lFollowed;
  ASSERT_TRUE(lFollowed.WaitUntilFollowing());
  const int lFiles = 3 * TQivShellChangeNotifier::cMaxPendingEvents;
  for (int i = 0; i < lFiles; ++i)
    ASSERT_TRUE(WriteFile(lFollowed.Folder / (u"n"_s + QString::number(i)), {}));
  ASSERT_TRUE(RunEventsUntil([&] { return lFollowed.Lost > 0; }));
  EXPECT_FALSE(lFollowed.Observer->Has(neFolderUpdate, lFollowed.Folder.Path()));
}

TEST(RootChangeFollower, ATreeBeyondTheWatchLimitIsFollowedInPart)
{
  TChangeWatcherLimits lLimits;
  lLimits.MaxWatches = 1;
  // The sub-folder needs a second watch.
  TFollowed lFollowed(lLimits, [](const QString& pPath) { ::mkdir(EncodeFileName(pPath + u"/a"_s), 0755); });
  ASSERT_TRUE(RunEventsUntil([&] { return lFollowed.Partial > 0; }));
  EXPECT_TRUE(lFollowed.Follower->FollowsPartOfTree());
}

} // namespace
