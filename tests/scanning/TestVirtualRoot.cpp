// "ALL SCANS" over real scans: the members' root folders hang below its root folder, which
// carries their totals and statistics; its list of largest files combines theirs.
#include "classification/Qiv.FileAge.h"
#include "model/Qiv.AssocSizeArray.h"
#include "tests/scanning/VirtualRootTestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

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
  }

  Ref<IHierarchicalElement> VirtualFolder() const { return fVirtual->GetRootFolder(); }
  int64_t VirtualTotal(TViewType pColumn) const { return VirtualFolder()->GetPlainValue(Own(pColumn)); }
  bool HangsBelowAllScans(const Ref<TScanRoot>& pMember) const
  {
    return pMember->GetRootFolder()->GetParent() == VirtualFolder();
  }
  qsizetype ChildCount() const { return ChildrenOf(VirtualFolder()).size(); }

  QTemporaryDir fFolder;
  Ref<TScanRoot> fA;
  Ref<TScanRoot> fB;
  Ref<TVirtualRoot> fVirtual;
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
