// A main-module root after its scan, on a real folder: a refresh after changes applies the
// difference, followed changes (files and folders created, deleted, renamed) reach the
// tree, an excluded item leaves it and stays out, and a comparison finds each element's
// partner in the other tree.
#include "scanning/Korvalin.Root.Refresh.h"
#include "tests/core/ShellChangeNotifierTestSupport.h"
#include "tests/scanning/ScanEngineTestSupport.h"

#include <QSet>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <latch>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;
using ScanTest::TScanRoot;

namespace {

// A folder with a/x.bin (100 bytes), b/y.bin (50) and z.txt (10), and a root over it.
struct TScannedFolder
{
  TNotifierTestFolder Folder;
  Ref<TScanRoot> Root;

  // pMakeRoot: the root over the folder's path (a TScanRoot when not given).
  explicit TScannedFolder(int64_t pXSize = 100, std::function<Ref<TScanRoot>(const QString&)> pMakeRoot = {})
  {
    ::mkdir(EncodeFileName(Folder / u"a"_s), 0755);
    ::mkdir(EncodeFileName(Folder / u"b"_s), 0755);
    WriteFile(Folder / u"a/x.bin"_s, QByteArray(pXSize, 'x'));
    WriteFile(Folder / u"b/y.bin"_s, QByteArray(50, 'y'));
    WriteFile(Folder / u"z.txt"_s, QByteArray(10, 'z'));
    Root = pMakeRoot ? pMakeRoot(Folder.Path()) : TScanRoot::Create(Folder.Path());
  }
  ~TScannedFolder() { Root->Dispose(); }
  Ref<IHierarchicalElement> Node(const QString& pRelative, THierarchicalObjectType pType = htFolder)
  {
    return Root->GetElementByPath(Folder / pRelative, false, {pType}, nullptr);
  }
  int64_t SizeOf(const QString& pRelative)
  {
    const Ref<IHierarchicalElement> lNode = Node(pRelative);
    return lNode ? lNode->GetPlainValue(Own(vt_Size)) : -1;
  }
  int64_t Total() { return Root->GetRootFolder()->GetPlainValue(Own(vt_Size)); }
  int64_t Files() { return Root->GetRootFolder()->GetPlainValue(Own(vt_Files)); }
  // The watches are put in place on the notifier's thread: writes a probe file of one byte
  // every 100 ms (one written before the watches were in place is not seen) until the tree
  // grows. pProbes: the number of probes written.
  bool ProbeUntilFollowed(int& pProbes)
  {
    const int64_t lBefore = Total();
    auto lLastProbe = std::chrono::steady_clock::time_point();
    return RunEventsUntil([&] {
      if (std::chrono::steady_clock::now() - lLastProbe > std::chrono::milliseconds(100)) {
        WriteFile(Folder / (u"probe"_s + QString::number(++pProbes)), "p");
        lLastProbe = std::chrono::steady_clock::now();
      }
      return Total() > lBefore;
    });
  }
};

// A listing of a folder that leaves out the entries named in its set.
class TMissingEntriesEnumerator : public TFileSystemEnumerator
{
public:
  TMissingEntriesEnumerator(const QString& pPath, const THierarchicalEnumeratorOptions& pOptions, QSet<QString> pMissed)
      : TFileSystemEnumerator(pPath, pOptions)
      , fMissed(std::move(pMissed))
  {
  }
  bool Next() override
  {
    while (TFileSystemEnumerator::Next())
      if (!fMissed.contains(GetObjectName()))
        return true;
    return false;
  }

private:
  const QSet<QString> fMissed;
};

// A root whose next listing of its own folder leaves out the entries named through
// MissOnce, as a listing that runs beside a rename may show neither name.
class TMissingEntriesRoot : public TScanRoot
{
public:
  using TScanRoot::TScanRoot;
  static Ref<TScanRoot> Create(const QString& pPath, Ref<TMissingEntriesRoot>& pRoot)
  {
    ScanTest::RegisterLocalEnumerators();
    pRoot = Make<TMissingEntriesRoot>(TRootArguments{nullptr, nullptr, pPath});
    return pRoot;
  }
  Ref<IHierarchicalEnumerator> CreateEnumerator(THierarchicalEnumeratorFlags pExtraFlags,
                                                const Ref<IHierarchicalBase>& pElement) override
  {
    // The folder node itself (its "[Files]" node reads the same path for the files).
    const Ref<IHierarchicalElement> lRootFolder = GetRootFolder();
    if (!lRootFolder || Supports<IHierarchicalElement>(pElement).get() != lRootFolder.get())
      return TScanRoot::CreateEnumerator(pExtraFlags, pElement);
    QSet<QString> lMissed;
    {
      std::lock_guard lGuard(fMissedLock);
      lMissed = std::exchange(fMissedOnce, {});
    }
    if (lMissed.isEmpty())
      return TScanRoot::CreateEnumerator(pExtraFlags, pElement);
    const THierarchicalEnumeratorFlags lFlags = THierarchicalEnumeratorFlags::FromMask(
        TModelSettings::Current()->HierarchicalEnumeratorOptions.ToMask() | pExtraFlags.ToMask());
    return Make<TMissingEntriesEnumerator>(pElement->GetFullPath(), THierarchicalEnumeratorOptions::Create(lFlags),
                                           std::move(lMissed));
  }
  void MissOnce(QSet<QString> pNames)
  {
    std::lock_guard lGuard(fMissedLock);
    fMissedOnce = std::move(pNames);
  }

private:
  std::mutex fMissedLock;
  QSet<QString> fMissedOnce;
};

// A root whose scans end only once the test opens its gate: a comparison meets its scan
// while it is under way, whatever the speed of the machine.
class THeldRoot : public TScanRoot
{
public:
  using TScanRoot::TScanRoot;
  static Ref<THeldRoot> Create(const QString& pPath)
  {
    ScanTest::RegisterLocalEnumerators();
    return Make<THeldRoot>(TRootArguments{nullptr, nullptr, pPath});
  }
  void ScanFinished() override
  {
    fGate.wait();
    TScanRoot::ScanFinished();
  }
  void OpenGate()
  {
    if (!fOpened.exchange(true))
      fGate.count_down();
  }

private:
  std::latch fGate{1};
  std::atomic<bool> fOpened{false};
};

// Runs pWork on a worker thread (there a refresh runs at once) and waits for it.
template <class TWork>
void OffMainThread(TWork pWork)
{
  std::thread(pWork).join();
}

TEST(RootRefresh, ARefreshAfterChangesAppliesTheDifference)
{
  TScannedFolder lTree;
  ASSERT_TRUE(lTree.Root->ScanAndWait());
  ASSERT_EQ(lTree.Total(), 160);
  ASSERT_TRUE(WriteFile(lTree.Folder / u"a/x.bin"_s, QByteArray(200, 'x')));
  ASSERT_TRUE(WriteFile(lTree.Folder / u"a/w.bin"_s, QByteArray(30, 'w')));
  ASSERT_EQ(::unlink(EncodeFileName(lTree.Folder / u"b/y.bin"_s)), 0);

  OffMainThread([&] {
    lTree.Root->RefreshPath(lTree.Folder / u"a"_s, tvoChanged, htFolder);
    lTree.Root->RefreshPath(lTree.Folder / u"b"_s, tvoChanged, htFolder);
  });

  EXPECT_EQ(lTree.SizeOf(u"a"_s), 330);
  EXPECT_EQ(lTree.SizeOf(u"b"_s), 0);
  EXPECT_EQ(lTree.Total(), 340);
  EXPECT_EQ(lTree.Files(), 3);
}

TEST(RootRefresh, AChangeBelowAnUnknownFolderRefreshesTheNearestKnownAncestor)
{
  TScannedFolder lTree;
  ASSERT_TRUE(lTree.Root->ScanAndWait());
  ASSERT_EQ(::mkdir(EncodeFileName(lTree.Folder / u"a/new"_s), 0755), 0);
  ASSERT_TRUE(WriteFile(lTree.Folder / u"a/new/n.bin"_s, QByteArray(25, 'n')));

  // a/new is unknown to the tree: a is read again, finds it and has it scanned.
  OffMainThread([&] { lTree.Root->RefreshPath(lTree.Folder / u"a/new/n.bin"_s, tvoChanged, htFile); });
  ASSERT_TRUE(RunEventsUntil([&] { return lTree.SizeOf(u"a/new"_s) == 25; }));
  EXPECT_EQ(lTree.SizeOf(u"a"_s), 125);
  EXPECT_TRUE(RunEventsUntil([&] { return lTree.Total() == 185; }));
}

TEST(RootRefresh, DeletingTheScannedFolderEndsItsAutomaticUpdatesAndKeepsTheRootFolder)
{
  TScannedFolder lTree;
  ASSERT_TRUE(lTree.Root->ScanAndWait());
  lTree.Root->SetState(lTree.Root->GetState() | rsAutoUpdate);
  OffMainThread([&] { lTree.Root->RefreshPath(lTree.Folder.Path(), tvoRemove, htFolder); });
  EXPECT_FALSE(lTree.Root->HasState(rsAutoUpdate));
  ASSERT_TRUE(lTree.Root->GetRootFolder());
  EXPECT_EQ(lTree.Total(), 160);
}

TEST(RootRefresh, AnEmptyPathIsRefused)
{
  TScannedFolder lTree;
  EXPECT_THROW(lTree.Root->RefreshPath(QString(), tvoChanged, htFolder), EArgumentException);
}

TEST(RootRefresh, FollowedChangesOfFilesAndFoldersReachALiveRoot)
{
  TScannedFolder lTree;
  ASSERT_TRUE(lTree.Root->ScanAndWait());
  lTree.Root->FollowChanges(true);
  int lProbe = 0;
  ASSERT_TRUE(lTree.ProbeUntilFollowed(lProbe));
  const auto lTotalWithoutProbes = [&] { return lTree.Total() - lProbe; };

  // A file created in a known folder.
  ASSERT_TRUE(WriteFile(lTree.Folder / u"b/v.bin"_s, QByteArray(70, 'v')));
  EXPECT_TRUE(RunEventsUntil([&] { return lTree.SizeOf(u"b"_s) == 120; }));
  // A file deleted.
  ASSERT_EQ(::unlink(EncodeFileName(lTree.Folder / u"b/y.bin"_s)), 0);
  EXPECT_TRUE(RunEventsUntil([&] { return lTree.SizeOf(u"b"_s) == 70; }));
  // A folder created with a file in it.
  ASSERT_EQ(::mkdir(EncodeFileName(lTree.Folder / u"c"_s), 0755), 0);
  ASSERT_TRUE(WriteFile(lTree.Folder / u"c/n.bin"_s, QByteArray(40, 'n')));
  EXPECT_TRUE(RunEventsUntil([&] { return lTree.SizeOf(u"c"_s) == 40; }));
  // A folder renamed in place keeps its node, size and children.
  const Ref<IHierarchicalElement> lA = lTree.Node(u"a"_s);
  ASSERT_TRUE(lA);
  ASSERT_EQ(::rename(EncodeFileName(lTree.Folder / u"a"_s), EncodeFileName(lTree.Folder / u"d"_s)), 0);
  EXPECT_TRUE(RunEventsUntil([&] { return lTree.Node(u"d"_s) && !lTree.Node(u"a"_s); }));
  EXPECT_EQ(lTree.Node(u"d"_s).get(), lA.get());
  EXPECT_EQ(lTree.SizeOf(u"d"_s), 100);
  // A folder deleted.
  ASSERT_EQ(::unlink(EncodeFileName(lTree.Folder / u"c/n.bin"_s)), 0);
  ASSERT_EQ(::rmdir(EncodeFileName(lTree.Folder / u"c"_s)), 0);
  EXPECT_TRUE(RunEventsUntil([&] { return !lTree.Node(u"c"_s); }));
  EXPECT_TRUE(RunEventsUntil([&] { return lTotalWithoutProbes() == 180; }));
  EXPECT_FALSE(lTree.Root->FollowsPartOfTree());
  lTree.Root->FollowChanges(false);
}

// A followed folder's rename event comes after the rename itself, so a re-read of the parent
// may list the new name first, or, running beside the rename, neither name; and a refresh
// without following gets no rename event at all. The folder keeps its node, its
// sub-folders and its sums.
TEST(RootRefresh, AFolderRenamedBeforeItsParentIsReReadKeepsItsNode)
{
  struct TCase
  {
    const char* Name;
    QSet<QString> MissedByTheListing;
    bool EventAfterReRead;
  };
  const TCase lCases[] = {
      {"new name listed, rename event after the re-read", {}, true},
      {"new name listed, no rename event", {}, false},
      {"neither name listed, rename event after the re-read", {u"d"_s}, true},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    Ref<TMissingEntriesRoot> lRoot;
    TScannedFolder lTree(100, [&](const QString& pPath) { return TMissingEntriesRoot::Create(pPath, lRoot); });
    ASSERT_EQ(::mkdir(EncodeFileName(lTree.Folder / u"a/sub"_s), 0755), 0);
    ASSERT_TRUE(WriteFile(lTree.Folder / u"a/sub/s.bin"_s, QByteArray(7, 's')));
    ASSERT_TRUE(lTree.Root->ScanAndWait());
    const Ref<IHierarchicalElement> lA = lTree.Node(u"a"_s);
    const Ref<IHierarchicalElement> lSub = lTree.Node(u"a/sub"_s);
    ASSERT_TRUE(lA && lSub);
    const int64_t lFolders = lTree.Root->GetRootFolder()->GetPlainValue(Own(vt_Folders));
    ASSERT_EQ(::rename(EncodeFileName(lTree.Folder / u"a"_s), EncodeFileName(lTree.Folder / u"d"_s)), 0);

    lRoot->MissOnce(lCase.MissedByTheListing);
    OffMainThread([&] { lTree.Root->RefreshPath(lTree.Folder.Path(), tvoChanged, htFolder); });
    if (lCase.EventAfterReRead)
      lTree.Root->PathChanged(neFolderRename, lTree.Folder / u"a"_s, lTree.Folder / u"d"_s);

    EXPECT_FALSE(lTree.Node(u"a"_s));
    EXPECT_EQ(lTree.Node(u"d"_s).get(), lA.get());
    EXPECT_EQ(lTree.Node(u"d/sub"_s).get(), lSub.get());
    EXPECT_EQ(lTree.SizeOf(u"d"_s), 107);
    EXPECT_EQ(lTree.Total(), 167);
    EXPECT_EQ(lTree.Files(), 4);
    EXPECT_EQ(lTree.Root->GetRootFolder()->GetPlainValue(Own(vt_Folders)), lFolders);
  }
}

// Automatic updates switched on follow the root's path; switched off, they stop.
TEST(RootRefresh, AutomaticUpdatesStartAndStopFollowingTheRootsPath)
{
  TScannedFolder lTree;
  ASSERT_TRUE(lTree.Root->ScanAndWait());
  ASSERT_FALSE(lTree.Root->FollowsChanges());
  lTree.Root->SetState(lTree.Root->GetState() | rsAutoUpdate);
  EXPECT_TRUE(lTree.Root->FollowsChanges());
  int lProbe = 0;
  EXPECT_TRUE(lTree.ProbeUntilFollowed(lProbe));
  lTree.Root->SetState(lTree.Root->GetState() & ~rsAutoUpdate);
  EXPECT_FALSE(lTree.Root->FollowsChanges());
  // A root showing a previous state is not followed.
  lTree.Root->SetState(lTree.Root->GetState() | rsAutoUpdate | rsPreviousState);
  EXPECT_FALSE(lTree.Root->FollowsChanges());
}

TEST(RootRefresh, AnExcludedFolderLeavesTheTreeAndStaysOutOfRefreshes)
{
  TScannedFolder lTree;
  ASSERT_TRUE(lTree.Root->ScanAndWait());
  const int64_t lExcludedBefore = lTree.Root->ExcludedObjects();
  lTree.Root->Exclude(Ref<IHierarchicalObject>(lTree.Node(u"a"_s)), false);
  EXPECT_EQ(lTree.Root->ExcludedObjects(), lExcludedBefore + 1);
  ASSERT_TRUE(RunEventsUntil([&] { return !lTree.Node(u"a"_s); }));
  EXPECT_EQ(lTree.Total(), 60);

  // The root folder read again leaves a out.
  OffMainThread([&] { lTree.Root->RefreshPath(lTree.Folder.Path(), tvoChanged, htFolder); });
  EXPECT_FALSE(lTree.Node(u"a"_s));
  EXPECT_EQ(lTree.Total(), 60);
  EXPECT_TRUE(lTree.Node(u"b"_s));
}

TEST(RootCompare, AComparisonWithAFinishedRootFindsThePartnersAtOnce)
{
  TScannedFolder lOld;
  TScannedFolder lNew(300);
  ASSERT_TRUE(lOld.Root->ScanAndWait());
  ASSERT_TRUE(lNew.Root->ScanAndWait());

  lNew.Root->CompareWithRoot(Ref<IHierarchicalRoot>(lOld.Root), sctPath, TQivFileTime());
  EXPECT_TRUE(lNew.Root->HasState(rsCompared));
  EXPECT_FALSE(lNew.Root->HasState(rsComparing));
  EXPECT_EQ(lNew.Root->GetCompareData().CompareRoot.get(), static_cast<IHierarchicalRoot*>(lOld.Root.get()));

  const Ref<IHierarchicalElement> lPartner = lNew.Root->GetCompareElement(lNew.Node(u"a"_s));
  ASSERT_TRUE(lPartner);
  EXPECT_EQ(lPartner.get(), lOld.Node(u"a"_s).get());
  // The size change shows: 300 bytes now, 100 in the compared tree.
  EXPECT_EQ(lNew.SizeOf(u"a"_s), 300);
  EXPECT_EQ(lPartner->GetPlainValue(Own(vt_Size)), 100);
  EXPECT_EQ(lNew.Root->GetCompareElement(lNew.Root->GetRootFolder()).get(), lOld.Root->GetRootFolder().get());
}

// Two trees compared with one that is still being scanned (as each member of a group is
// compared with the same earlier tree): the second comparison waits for the scan the first
// one started instead of starting it again, and both find their partners in its full tree.
TEST(RootCompare, AComparisonWithARootStillScanningWaitsForThatScan)
{
  TScannedFolder lOld(100, [](const QString& pPath) { return Ref<TScanRoot>(THeldRoot::Create(pPath)); });
  THeldRoot* const lHeld = static_cast<THeldRoot*>(lOld.Root.get());
  // A failed assertion leaves the scan free to end.
  const struct TOpenAtEnd
  {
    THeldRoot* Root;
    ~TOpenAtEnd() { Root->OpenGate(); }
  } lOpenAtEnd{lHeld};
  TScannedFolder lFirst(300);
  TScannedFolder lSecond(500);
  ASSERT_TRUE(lFirst.Root->ScanAndWait());
  ASSERT_TRUE(lSecond.Root->ScanAndWait());

  lFirst.Root->CompareWithRoot(Ref<IHierarchicalRoot>(lOld.Root), sctPath, TQivFileTime());
  const Ref<IHierarchicalElement> lTree = lOld.Root->GetRootFolder();
  ASSERT_TRUE(lTree);
  ASSERT_FALSE(lOld.Root->HasState(rsScanFinished));
  lSecond.Root->CompareWithRoot(Ref<IHierarchicalRoot>(lOld.Root), sctPath, TQivFileTime());
  EXPECT_EQ(lOld.Root->GetRootFolder().get(), lTree.get());
  lHeld->OpenGate();
  // The comparisons hear of the scan's end on the main thread.
  ASSERT_TRUE(RunEventsUntil([&] { return lOld.Root->FinishedScans() >= 1; }));
  EXPECT_EQ(lOld.Root->FinishedScans(), 1);

  for (TScannedFolder* lNew : {&lFirst, &lSecond}) {
    ASSERT_TRUE(RunEventsUntil([&] { return lNew->Root->HasState(rsCompared) && !lNew->Root->HasState(rsComparing); }));
    EXPECT_EQ(lNew->Root->GetCompareElement(lNew->Root->GetRootFolder()).get(), lOld.Root->GetRootFolder().get());
    const Ref<IHierarchicalElement> lPartner = lNew->Root->GetCompareElement(lNew->Node(u"a"_s));
    ASSERT_TRUE(lPartner);
    EXPECT_EQ(lPartner->GetPlainValue(Own(vt_Size)), 100);
  }
}

TEST(RootCompare, ComparingARootWithItselfDoesNothing)
{
  TScannedFolder lTree;
  ASSERT_TRUE(lTree.Root->ScanAndWait());
  lTree.Root->CompareWithRoot(Ref<IHierarchicalRoot>(lTree.Root), sctPath, TQivFileTime());
  EXPECT_FALSE(lTree.Root->HasState(rsCompared | rsComparing));
  EXPECT_FALSE(lTree.Root->GetCompareData().CompareRoot);
  EXPECT_FALSE(lTree.Root->GetCompareElement(lTree.Node(u"a"_s)));
}

} // namespace
