// "ALL SCANS" over real scans: the members' root folders hang below its root folder, which
// carries their totals and statistics; its list of largest files combines theirs.
#include "classification/Qiv.FileAge.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "model/Korvalin.PostScanActions.Interfaces.h"
#include "model/Qiv.AssocSizeArray.h"
#include "tests/scanning/VirtualRootTestSupport.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace ScanTest;
using namespace VirtualRootTest;

namespace {

// Two scanned members: a with files of 10000, 300000 and 5000 bytes (one in a sub-folder),
// b with 150000 and 100 bytes and 7000 bytes two folders down. The sizes differ in
// allocated space too, so that the lists of largest files have one order.
class VirtualRootTree : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fFolder.isValid());
    const QString lA = fFolder.path() + QStringLiteral("/a");
    const QString lB = fFolder.path() + QStringLiteral("/b");
    ASSERT_TRUE(WriteFiles(
        lA,
        {{QStringLiteral("a1.txt"), 10000}, {QStringLiteral("a2.dat"), 300000}, {QStringLiteral("sub/a3.txt"), 5000}}));
    ASSERT_TRUE(WriteFiles(
        lB,
        {{QStringLiteral("b1.txt"), 150000}, {QStringLiteral("b2.bin"), 100}, {QStringLiteral("d1/d2/b3.dat"), 7000}}));
    fA = TScanRoot::Create(lA);
    fB = TScanRoot::Create(lB);
    ASSERT_TRUE(fA->ScanAndWait());
    ASSERT_TRUE(fB->ScanAndWait());
    fVirtual = Make<TVirtualRoot>(Ref<IScanRoots>());
  }
  void TearDown() override
  {
    if (fVirtual)
      fVirtual->Dispose();
    TModelSettings::SetCurrent(fSavedSettings);
  }

  Ref<IHierarchicalElement> VirtualFolder() const { return fVirtual->GetRootFolder(); }
  int64_t VirtualTotal(TViewType pColumn) const { return VirtualFolder()->GetPlainValue(Own(pColumn)); }
  bool HangsBelowAllScans(const Ref<TScanRoot>& pMember) const
  {
    return pMember->GetRootFolder()->GetParent() == VirtualFolder();
  }
  qsizetype ChildCount() const { return ChildrenOf(VirtualFolder()).size(); }
  // A member's folder taken out and put back: the totals are built again.
  void Rebuild(const Ref<TScanRoot>& pMember)
  {
    fVirtual->RemoveChildRoot(pMember);
    fVirtual->AddChildRoot(pMember);
  }
  // The settings of the process changed by pChange for the rest of the test.
  template <class TChange>
  void ChangeSettings(TChange pChange)
  {
    TModelSettings lSettings = *TModelSettings::Current();
    pChange(lSettings);
    TModelSettings::SetCurrent(std::make_shared<const TModelSettings>(std::move(lSettings)));
  }

  QTemporaryDir fFolder;
  Ref<TScanRoot> fA;
  Ref<TScanRoot> fB;
  Ref<TVirtualRoot> fVirtual;
  const std::shared_ptr<const TModelSettings> fSavedSettings = TModelSettings::Current();
};

} // namespace

TEST_F(VirtualRootTree, MembersHangBelowAllScansWhichSumsTheirTotals)
{
  EXPECT_EQ(VirtualFolder()->GetObjectName(), QStringLiteral("ALL SCANS"));
  fVirtual->AddChildRoot(fA);
  fVirtual->AddChildRoot(fB);
  EXPECT_TRUE(HangsBelowAllScans(fA));
  EXPECT_TRUE(HangsBelowAllScans(fB));
  EXPECT_EQ(ChildCount(), 2);
  EXPECT_EQ(fVirtual->GetPlainValue(Own(vt_Size)), 472100); // the root's column: the members' sum
  for (const TViewType lColumn : cTotalColumns) {
    SCOPED_TRACE(int(lColumn));
    EXPECT_EQ(VirtualTotal(lColumn), ExpectedTotal({fA, fB}, lColumn));
  }
  EXPECT_EQ(VirtualTotal(vt_Size), 472100);
  EXPECT_EQ(VirtualTotal(vt_Files), 6);

  fVirtual->RemoveChildRoot(fA);
  EXPECT_EQ(fA->GetRootFolder()->GetParent(), nullptr);
  EXPECT_TRUE(HangsBelowAllScans(fB));
  EXPECT_EQ(ChildCount(), 1);
  for (const TViewType lColumn : cTotalColumns) {
    SCOPED_TRACE(int(lColumn));
    EXPECT_EQ(VirtualTotal(lColumn), ExpectedTotal({fB}, lColumn));
  }
  // The member that left keeps its own totals.
  EXPECT_EQ(fA->GetRootFolder()->GetPlainValue(Own(vt_Size)), 315000);
  EXPECT_FALSE(fA->HasState(rsDisposed));
}

TEST_F(VirtualRootTree, AddingAMemberTwiceChangesNothing)
{
  fVirtual->AddChildRoot(fA);
  fVirtual->AddChildRoot(fB);
  QList<int64_t> lBefore;
  for (const TViewType lColumn : cTotalColumns)
    lBefore.append(VirtualTotal(lColumn));
  const QStringList lTopBefore = TopPaths(fVirtual);
  fVirtual->AddChildRoot(fA);
  QList<int64_t> lAfter;
  for (const TViewType lColumn : cTotalColumns)
    lAfter.append(VirtualTotal(lColumn));
  EXPECT_EQ(lAfter, lBefore);
  EXPECT_EQ(ChildCount(), 2);
  EXPECT_EQ(TopPaths(fVirtual), lTopBefore);
}

TEST_F(VirtualRootTree, TheCombinedListHoldsTheMembersLargestFiles)
{
  fVirtual->AddChildRoot(fA);
  fVirtual->AddChildRoot(fB);
  const QStringList lA = TopPaths(fA);
  const QStringList lB = TopPaths(fB);
  ASSERT_EQ(lA.size(), 3);
  ASSERT_EQ(lB.size(), 3);
  const QStringList lCombined = TopPaths(fVirtual);
  EXPECT_EQ(QSet<QString>(lCombined.begin(), lCombined.end()),
            QSet<QString>(lA.begin(), lA.end()) + QSet<QString>(lB.begin(), lB.end()));
  ASSERT_FALSE(lCombined.isEmpty());
  EXPECT_TRUE(lCombined.first().endsWith(QStringLiteral("/a2.dat"))); // largest first
  EXPECT_TRUE(lCombined.at(1).endsWith(QStringLiteral("/b1.txt")));

  fVirtual->RemoveChildRoot(fA);
  EXPECT_EQ(TopPaths(fVirtual), lB);
}

TEST_F(VirtualRootTree, TheCombinedRankingsHoldTheMembersLargestByEachMeasure)
{
  // A third member holds one sparse file: the largest by size, no space on the storage.
  const QString lC = fFolder.path() + QStringLiteral("/c");
  ASSERT_TRUE(QDir().mkpath(lC));
  const QString lSparse = lC + QStringLiteral("/sparse.img");
  {
    QFile lFile(lSparse);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly) && lFile.resize(4 << 20)) << lFile.errorString().toStdString();
  }
  struct stat lStat
  {
  };
  ASSERT_EQ(::lstat(QFile::encodeName(lSparse).constData(), &lStat), 0);
  if (lStat.st_blocks != 0)
    GTEST_SKIP() << "the test's file system gives a truncated file blocks";
  const Ref<TScanRoot> lMember = TScanRoot::Create(lC);
  ASSERT_TRUE(lMember->ScanAndWait());
  fVirtual->AddChildRoot(fA);
  fVirtual->AddChildRoot(lMember);
  const Ref<IRankedTopSizeList> lRanked = Supports<IRankedTopSizeList>(Supports<ITopSizeList>(fVirtual));
  ASSERT_TRUE(lRanked);
  const auto lPaths = [](const Ref<IConcurrentList<Ref<IHierarchicalObject>>>& pList) {
    QStringList lResult;
    for (const Ref<IHierarchicalObject>& lItem : pList->ToArray())
      lResult.append(lItem->GetFullPath().mid(lItem->GetFullPath().lastIndexOf(u'/') + 1));
    return lResult;
  };
  EXPECT_EQ(lPaths(lRanked->RankedBy(false)), (QStringList{QStringLiteral("sparse.img"), QStringLiteral("a2.dat"),
                                                           QStringLiteral("a1.txt"), QStringLiteral("a3.txt")}));
  EXPECT_EQ(lPaths(lRanked->RankedBy(true)),
            (QStringList{QStringLiteral("a2.dat"), QStringLiteral("a1.txt"), QStringLiteral("a3.txt")}));
  fVirtual->RemoveChildRoot(lMember);
  EXPECT_FALSE(lPaths(lRanked->RankedBy(false)).contains(QStringLiteral("sparse.img")));
  lMember->Dispose();
}

TEST_F(VirtualRootTree, TheExtensionStatisticsAreTheMembersCombined)
{
  fVirtual->AddChildRoot(fA);
  fVirtual->AddChildRoot(fB);
  const Ref<IFolderData> lFolder = Supports<IFolderData>(VirtualFolder());
  ASSERT_TRUE(lFolder);
  const Ref<ICustomAssocSizeArray> lCombined = lFolder->GetExtensionSizeArray();
  const Ref<ICustomAssocSizeArray> lOfA = Supports<IFolderData>(fA->GetRootFolder())->GetExtensionSizeArray();
  const Ref<ICustomAssocSizeArray> lOfB = Supports<IFolderData>(fB->GetRootFolder())->GetExtensionSizeArray();
  ASSERT_TRUE(lCombined && lOfA && lOfB);
  QStringList lKeys = lCombined->GetKeys(true);
  QStringList lExpectedKeys = lOfA->GetKeys(true) + lOfB->GetKeys(true);
  lExpectedKeys.removeDuplicates();
  lKeys.sort();
  lExpectedKeys.sort();
  EXPECT_EQ(lKeys, lExpectedKeys);
  EXPECT_EQ(lKeys.size(), 3); // txt, dat, bin
  auto lValue = [](const Ref<ICustomAssocSizeArray>& pArray, const QString& pKey, TViewType pColumn) {
    return pArray->GetKeys(true).contains(pKey) ? pArray->GetValue(pKey, Own(pColumn), nullptr) : 0;
  };
  for (const QString& lKey : lExpectedKeys)
    for (const TViewType lColumn : {vt_Files, vt_Size, vt_Allocated}) {
      SCOPED_TRACE(lKey.toStdString() + " " + std::to_string(int(lColumn)));
      EXPECT_EQ(lValue(lCombined, lKey, lColumn), lValue(lOfA, lKey, lColumn) + lValue(lOfB, lKey, lColumn));
    }

  // After a member leaves, its extensions leave too.
  fVirtual->RemoveChildRoot(fB);
  QStringList lLeft = lFolder->GetExtensionSizeArray()->GetKeys(true);
  QStringList lOfAKeys = lOfA->GetKeys(true);
  lLeft.sort();
  lOfAKeys.sort();
  EXPECT_EQ(lLeft, lOfAKeys);
}

TEST_F(VirtualRootTree, AMemberScannedAgainStaysBelowAllScansWithItsNewTotals)
{
  fVirtual->AddChildRoot(fA);
  fVirtual->AddChildRoot(fB);
  ASSERT_TRUE(WriteFiles(fA->GetPath(), {{QStringLiteral("new/a4.bin"), 600000}}));
  ASSERT_TRUE(fA->ScanAndWait());
  EXPECT_TRUE(HangsBelowAllScans(fA));
  EXPECT_EQ(ChildCount(), 2);
  for (const TViewType lColumn : cTotalColumns) {
    SCOPED_TRACE(int(lColumn));
    EXPECT_EQ(VirtualTotal(lColumn), ExpectedTotal({fA, fB}, lColumn));
  }
  EXPECT_EQ(VirtualTotal(vt_Size), 1072100);
  EXPECT_TRUE(TopPaths(fVirtual).first().endsWith(QStringLiteral("/a4.bin")));
}

TEST_F(VirtualRootTree, DisposeTakesEveryMemberOutFirstMemberFirst)
{
  fVirtual->AddChildRoot(fA);
  fVirtual->AddChildRoot(fB);
  const Ref<IHierarchicalElement> lFolderOfB = fB->GetRootFolder();
  fVirtual->Dispose();
  EXPECT_TRUE(fA->HasState(rsDisposed));
  EXPECT_TRUE(fB->HasState(rsDisposed));
  EXPECT_EQ(lFolderOfB->GetParent(), nullptr);
  EXPECT_EQ(ChildCount(), 0);
  EXPECT_TRUE(TopPaths(fVirtual).isEmpty());
}

// The root folder goes with "ALL SCANS": a holder that lets it go after the root (a view's
// notification not yet handled) reaches no root through it.
TEST_F(VirtualRootTree, TheRootFolderLeavesWithTheDisposedRoot)
{
  fVirtual->AddChildRoot(fA);
  const Ref<IHierarchicalElement> lFolder = VirtualFolder();
  ASSERT_EQ(lFolder->GetRoot().get(), static_cast<IHierarchicalRoot*>(fVirtual.get()));
  fVirtual->Dispose();
  EXPECT_EQ(lFolder->GetRoot(), nullptr);
  EXPECT_TRUE(lFolder->GetFolderState().Contains(fsDisposed));
}

TEST_F(VirtualRootTree, FileAgesAreSummedOverMembersWithTheSameIntervals)
{
  auto lItems = [](const Ref<IHierarchicalElement>& pFolder) {
    QList<int64_t> lValues;
    if (const Ref<IFileAgeDistribution> lAges = Supports<IFolderData>(pFolder)->GetFileAgeDistribution(nullptr, dtNone))
      for (const Ref<IBasicSizeData>& lItem : lAges->GetItems())
        lValues << lItem->GetFiles() << lItem->GetSize();
    return lValues;
  };
  const QList<int64_t> lOfA = lItems(fA->GetRootFolder());
  const QList<int64_t> lOfB = lItems(fB->GetRootFolder());
  ASSERT_FALSE(lOfA.isEmpty());
  ASSERT_EQ(lOfA.size(), lOfB.size());
  QList<int64_t> lSum;
  for (qsizetype i = 0; i < lOfA.size(); ++i)
    lSum << lOfA[i] + lOfB[i];
  fVirtual->AddChildRoot(fA);
  fVirtual->AddChildRoot(fB);
  EXPECT_EQ(lItems(VirtualFolder()), lSum);

  // A member whose intervals differ is left out of the file ages (not of the totals).
  const Ref<TFileAges> lOther = Make<TFileAges>(false);
  lOther->SetAsString(QStringLiteral("1;2"));
  fB->SetFileAges(lOther);
  fVirtual->RemoveChildRoot(fB);
  fVirtual->AddChildRoot(fB);
  EXPECT_EQ(lItems(VirtualFolder()), lOfA);
  EXPECT_EQ(VirtualTotal(vt_Size), 472100);
}

// The grouping switches of the settings decide, with every rebuild, which statistics
// "ALL SCANS" shows; its sizes are those of its members whatever they say.
TEST_F(VirtualRootTree, TheStatisticsFollowTheGroupingSwitches)
{
  ChangeSettings([](TModelSettings& pSettings) {
    pSettings.GroupExtensions = true;
    pSettings.GroupUsers = true;
  });
  ASSERT_TRUE(fA->ScanAndWait()); // a collects both kinds now
  ASSERT_TRUE(Supports<IFolderData>(fA->GetRootFolder())->GetUserSizeArray()->GetCount(true) > 0);
  fVirtual->AddChildRoot(fA);
  fVirtual->AddChildRoot(fB);
  const Ref<IFolderData> lFolder = Supports<IFolderData>(VirtualFolder());
  struct TCase
  {
    bool Extensions;
    bool Users;
  };
  for (const TCase lCase : {TCase{true, false}, TCase{false, true}, TCase{false, false}, TCase{true, true}}) {
    SCOPED_TRACE(std::to_string(lCase.Extensions) + std::to_string(lCase.Users));
    ChangeSettings([&](TModelSettings& pSettings) {
      pSettings.GroupExtensions = lCase.Extensions;
      pSettings.GroupUsers = lCase.Users;
    });
    Rebuild(fB);
    EXPECT_EQ(fVirtual->GetDoExtensionsStatistics(), lCase.Extensions);
    EXPECT_EQ(fVirtual->GetDoUsersStatistics(), lCase.Users);
    EXPECT_EQ(lFolder->GetExtensionSizeArray()->GetCount(true) > 0, lCase.Extensions);
    EXPECT_EQ(lFolder->GetUserSizeArray()->GetCount(true) > 0, lCase.Users);
    EXPECT_EQ(VirtualTotal(vt_Size), 472100);
  }
}

namespace {

// Gives every file and folder below pTop (and pTop itself) pSeconds since 1970 as their
// dates of change and access.
bool SetTreeDates(const QString& pTop, time_t pSeconds)
{
  const timespec lTimes[2] = {{pSeconds, 0}, {pSeconds, 0}};
  QStringList lPaths{pTop};
  QDirIterator lItems(pTop, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
  while (lItems.hasNext())
    lPaths.append(lItems.next());
  for (const QString& lPath : lPaths)
    if (utimensat(AT_FDCWD, QFile::encodeName(lPath).constData(), lTimes, 0) != 0)
      return false;
  return true;
}

} // namespace

// The dates of "ALL SCANS" are the latest of the members it holds now: a member that
// leaves takes its later date along.
TEST_F(VirtualRootTree, TheDatesAreTheLatestOfTheMembersThereAre)
{
  ASSERT_TRUE(SetTreeDates(fA->GetPath(), 1609459200)); // 2021-01-01
  ASSERT_TRUE(SetTreeDates(fB->GetPath(), 1293840000)); // 2011-01-01
  ASSERT_TRUE(fA->ScanAndWait());
  ASSERT_TRUE(fB->ScanAndWait());
  const int64_t lOfA = fA->GetRootFolder()->GetPlainValue(Own(vt_LastChange));
  const int64_t lOfB = fB->GetRootFolder()->GetPlainValue(Own(vt_LastChange));
  ASSERT_GT(lOfA, lOfB);
  fVirtual->AddChildRoot(fB);
  fVirtual->AddChildRoot(fA);
  EXPECT_EQ(VirtualTotal(vt_LastChange), lOfA);
  EXPECT_EQ(VirtualTotal(vt_LastAccess), fA->GetRootFolder()->GetPlainValue(Own(vt_LastAccess)));
  fVirtual->RemoveChildRoot(fA);
  EXPECT_EQ(VirtualTotal(vt_LastChange), lOfB);
  EXPECT_EQ(VirtualTotal(vt_LastAccess), fB->GetRootFolder()->GetPlainValue(Own(vt_LastAccess)));
}

// A comparison asked of "ALL SCANS" goes to every member; its comparison folder sums the
// members' compared trees, and it is built again after the totals are.
TEST_F(VirtualRootTree, TheComparisonFolderSumsTheComparedMembers)
{
  const QString lOldPath = fFolder.path() + QStringLiteral("/old");
  ASSERT_TRUE(WriteFiles(lOldPath, {{QStringLiteral("o1.txt"), 2000}, {QStringLiteral("o/o2.dat"), 40}}));
  const Ref<TScanRoot> lOld = TScanRoot::Create(lOldPath);
  ASSERT_TRUE(lOld->ScanAndWait());
  const int64_t lOldSize = lOld->GetRootFolder()->GetPlainValue(Own(vt_Size));
  ASSERT_EQ(lOldSize, 2040);

  fVirtual->AddChildRoot(fA);
  fVirtual->AddChildRoot(fB);
  EXPECT_EQ(VirtualTotal(vt_Size), 472100);
  // Nothing compared yet: an empty comparison folder.
  const Ref<IHierarchicalElement> lNone = fVirtual->GetCompareElement(VirtualFolder());
  ASSERT_TRUE(lNone);
  EXPECT_EQ(lNone->GetPlainValue(Own(vt_Size)), 0);

  fA->CompareWithRoot(Ref<IHierarchicalRoot>(lOld), sctPath, TQivFileTime());
  ASSERT_TRUE(fA->HasState(rsCompared));
  Rebuild(fB);
  const Ref<IHierarchicalElement> lOne = fVirtual->GetCompareElement(VirtualFolder());
  ASSERT_TRUE(lOne);
  EXPECT_EQ(lOne->GetPlainValue(Own(vt_Size)), lOldSize);
  EXPECT_EQ(fVirtual->GetCompareElement(nullptr), lOne); // kept until the next rebuild
  EXPECT_NE(fVirtual->GetState() & rsCompared, 0u);

  fVirtual->CompareWithRoot(Ref<IHierarchicalRoot>(lOld), sctPath, TQivFileTime());
  ASSERT_TRUE(fB->HasState(rsCompared));
  Rebuild(fB);
  const Ref<IHierarchicalElement> lTwo = fVirtual->GetCompareElement(VirtualFolder());
  ASSERT_TRUE(lTwo);
  EXPECT_NE(lTwo, lOne);
  EXPECT_EQ(lTwo->GetPlainValue(Own(vt_Size)), 2 * lOldSize);
  EXPECT_EQ(lTwo->GetPlainValue(Own(vt_Files)), 4);
  lOld->Dispose();
}

// What waits for the comparison of "ALL SCANS" runs once, when the last of its members that
// compare has ended its comparison; at once when none compares.
TEST_F(VirtualRootTree, WhatWaitsForTheComparisonOfAllScansWaitsForEveryMember)
{
  fVirtual->AddChildRoot(fA);
  fVirtual->AddChildRoot(fB);
  int lRuns = 0;
  fVirtual->AfterComparison([&lRuns] { ++lRuns; });
  EXPECT_EQ(lRuns, 1);

  fA->IncludeStates(rsComparing);
  fB->IncludeStates(rsComparing);
  fVirtual->AfterComparison([&lRuns] { ++lRuns; });
  EXPECT_EQ(lRuns, 1);
  fB->SetState(fB->GetState() & ~rsComparing);
  EXPECT_EQ(lRuns, 1);
  fA->SetState(fA->GetState() & ~rsComparing);
  EXPECT_EQ(lRuns, 2);
  // A member's next comparison does not run it again.
  fA->IncludeStates(rsComparing);
  fA->SetState(fA->GetState() & ~rsComparing);
  EXPECT_EQ(lRuns, 2);
}

namespace {

// A post-scan action handler that records what it is asked to do.
class TRecordedParentAction : public TInterfacedObject,
                              public virtual IParentAction,
                              public TRecordedLines<TRecordedParentAction>
{
public:
  explicit TRecordedParentAction(const QVariantList&) {}
  TPostScanActions PostScanActions() override { return {}; }
  void PerformPostProcessActions(const Ref<IHierarchicalRoot>& pRoot, const Ref<IInterface>&) override
  {
    Record(QStringLiteral("perform ") +
           (dynamic_cast<TVirtualRoot*>(pRoot.get()) ? QStringLiteral("ALL SCANS") : pRoot->ToString()));
  }
  void ResolveRequirements() override { Record(QStringLiteral("resolve")); }
};

} // namespace

// Grouped members hand what their actions took back at their ends; the actions run once,
// on "ALL SCANS", when the last member has ended, and again after a member's next scan.
TEST_F(VirtualRootTree, ThePostScanActionsRunOnceOnAllScansWhenItsLastMemberEnds)
{
  TQivGlobalContainer::RegisterType<IParentAction, TRecordedParentAction>();
  TQivGlobalContainer::Build();
  TRecordedParentAction::Take();
  fVirtual->AddChildRoot(fA);
  fVirtual->AddChildRoot(fB);
  const QString lPerform = QStringLiteral("perform ALL SCANS");
  const QString lResolve = QStringLiteral("resolve");
  fB->IncludeStates(rsScanning); // as though b were still at work
  ASSERT_TRUE(fA->ScanAndWait());
  EXPECT_EQ(TRecordedParentAction::Take(), QStringList{lResolve});
  EXPECT_FALSE(fVirtual->HasState(rsScanFinished));
  fB->ExcludeStates(rsScanning);
  ASSERT_TRUE(fB->ScanAndWait());
  EXPECT_EQ(TRecordedParentAction::Take(), (QStringList{lResolve, lPerform}));
  EXPECT_TRUE(fVirtual->HasState(rsScanFinished));

  // The next scan of one member ends the group again.
  ASSERT_TRUE(fA->ScanAndWait());
  EXPECT_EQ(TRecordedParentAction::Take(), (QStringList{lResolve, lPerform}));

  // A root of no group runs the actions itself.
  fVirtual->RemoveChildRoot(fB);
  ASSERT_TRUE(fB->ScanAndWait());
  EXPECT_EQ(TRecordedParentAction::Take(), QStringList{QStringLiteral("perform ") + fB->ToString()});
  TQivGlobalContainer::Finalize();
}

// A member whose scan cannot start (its folder is gone) still ends its part of the group:
// when it is the last member to end, "ALL SCANS" finishes and runs its actions.
TEST_F(VirtualRootTree, AMemberThatCannotStartStillEndsTheGroup)
{
  TQivGlobalContainer::RegisterType<IParentAction, TRecordedParentAction>();
  TQivGlobalContainer::Build();
  TRecordedParentAction::Take();
  const QString lGone = fFolder.path() + QStringLiteral("/gone");
  ASSERT_TRUE(QDir().mkpath(lGone));
  const Ref<TScanRoot> lMissing = TScanRoot::Create(lGone);
  ASSERT_TRUE(QDir(lGone).removeRecursively());
  fVirtual->AddChildRoot(fA);
  fVirtual->AddChildRoot(lMissing);
  lMissing->IncludeStates(rsScanning); // as though it were still at work
  ASSERT_TRUE(fA->ScanAndWait());
  EXPECT_FALSE(fVirtual->HasState(rsScanFinished));
  TRecordedParentAction::Take();
  lMissing->ExcludeStates(rsScanning);
  lMissing->Scan();
  EXPECT_TRUE(WaitUntil([&] { return fVirtual->HasState(rsScanFinished); }, std::chrono::seconds(20)));
  EXPECT_TRUE(TRecordedParentAction::Take().contains(QStringLiteral("perform ALL SCANS")));
  TQivGlobalContainer::Finalize();
}
