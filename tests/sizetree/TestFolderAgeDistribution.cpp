// A folder's file-age distribution: reads give the subtree's values; changes through it
// (files, distributions, reset, the scan-file element) go to the folder's own part, so
// the folder and its ancestors see them and the folders below do not.
#include "core/base/Qiv.StringUtils.h"
#include "tests/classification/FileAgeTestItems.h"
#include "tests/sizetree/FolderStatisticsTestSupport.h"
#include "tests/support/XmlElementTestSupport.h"

#include <gtest/gtest.h>

namespace {

const QString cTag = QStringLiteral("FileAgeDistribution");

// root ─ 1 ─ 2
//      └ 3 (no files)
const std::vector<TLevel> cShape{
    {-1, 2, 100, 0, 0, 0},
    {0, 3, 10, 1, 1, 3},
    {1, 1, 7, 0, 1, 100},
    {0, 0, 0, 0, 0, 0},
};

Ref<IFileAgeDistribution> AgesOfFolder(const Ref<IFolderData>& pFolder)
{
  return pFolder->GetFileAgeDistribution(nullptr, dtNone);
}

} // namespace

TEST_F(FolderStatistics, AFoldersAgesAreItsSubtreesAndTheRootsIntervals)
{
  Build(cShape);
  const Ref<IFileAgeDistribution> lRoot = AgesOfFolder(fNodes[0]);
  ASSERT_TRUE(lRoot);
  EXPECT_EQ(lRoot->GetCount(), 7);
  EXPECT_EQ(lRoot->GetFileAges(), fRoot->Ages);
  EXPECT_FALSE(lRoot->IsEmpty());
  EXPECT_TRUE(AgesOfFolder(fNodes[3])->IsEmpty());
  // 2 files of 100 bytes today, 3 of 10 bytes three days ago, 1 of 7 bytes 100 days ago.
  const QList<Ref<IBasicSizeData>> lItems = lRoot->GetItems();
  ASSERT_EQ(lItems.size(), 7);
  EXPECT_EQ(lItems[0]->GetSize(), 200);
  EXPECT_EQ(lItems[1]->GetFiles(), 3);
  EXPECT_EQ(lItems[3]->GetAllocated(), 14);
  EXPECT_THROW(lRoot->GetItem(7), EArgumentOutOfRangeException);
  // A free-standing copy of a folder's distribution.
  const Ref<IFileAgeDistribution> lCopy = Make<TFileAgeDistribution>(lRoot);
  EXPECT_EQ(lCopy->GetItem(3)->GetFiles(), 1);
  EXPECT_EQ(lCopy->GetFileAges(), fRoot->Ages);
}

TEST_F(FolderStatistics, ChangesThroughAFoldersAgesReachItsAncestorsOnly)
{
  Build(cShape);
  const Ref<IFileAgeDistribution> lMiddle = AgesOfFolder(fNodes[1]);
  const TSums lRootBefore = AgesOf(fNodes[0]);
  const TSums lMiddleBefore = AgesOf(fNodes[1]);
  const TSums lChildBefore = AgesOf(fNodes[2]);

  // A file changed 10 days ago lands in interval 2.
  const Ref<TFileAgeDistribution> lLevel = Make<TFileAgeDistribution>(fRoot->Ages);
  const auto lFile = Make<TAgeTestFile>(DaysBefore(lLevel->Today(), 10), 50, 4096);
  lMiddle->AddFile(lFile, dtLastChange, lFile);
  EXPECT_EQ(lMiddle->GetItem(2)->GetSize(), 50);
  EXPECT_EQ(AgesOf(fNodes[0]).value(QStringLiteral("2")), qMakePair(int64_t(1), int64_t(50)));
  EXPECT_EQ(AgesOf(fNodes[2]), lChildBefore);

  // Subtracting a distribution with the same file restores every folder.
  lLevel->AddFile(lFile, dtLastChange, lFile);
  lMiddle->SubtractDistribution(lLevel);
  EXPECT_EQ(AgesOf(fNodes[0]), lRootBefore);
  EXPECT_EQ(AgesOf(fNodes[1]), lMiddleBefore);
  lMiddle->AddDistribution(lLevel);
  lMiddle->AddDistribution(nullptr);
  EXPECT_EQ(AgesOfFolder(fNodes[0])->GetItem(2)->GetFiles(), 1);

  // A reset empties the folder's subtree as its readers see it; the root loses as much.
  lMiddle->Reset();
  EXPECT_TRUE(lMiddle->IsEmpty());
  EXPECT_TRUE(AgesOf(fNodes[1]).isEmpty());
  const TSums lRootAfter = AgesOf(fNodes[0]);
  EXPECT_EQ(lRootAfter, (TSums{{QStringLiteral("0"), {2, 200}}}));
  EXPECT_EQ(AgesOf(fNodes[2]), lChildBefore);
}

TEST_F(FolderStatistics, AFoldersAgesWriteAndReadTheScanFileElement)
{
  Build(cShape);
  const Ref<IFileAgeDistribution> lRoot = AgesOfFolder(fNodes[0]);
  const QXmlStreamAttributes lAttributes = WrittenElement(*lRoot, cTag);
  ASSERT_EQ(lAttributes.size(), 21);
  EXPECT_EQ(lAttributes[3].qualifiedName().toString(), QStringLiteral("Days_7"));
  EXPECT_EQ(lAttributes[3].value().toString(), QStringLiteral("3"));
  EXPECT_EQ(lAttributes[4].qualifiedName().toString(), QStringLiteral("Size_7"));
  EXPECT_EQ(lAttributes[4].value().toString(), QStringLiteral("30"));
  EXPECT_EQ(lAttributes[5].qualifiedName().toString(), QStringLiteral("Allocated_7"));
  EXPECT_EQ(lAttributes[5].value().toString(), QStringLiteral("60"));
  const Ref<IFileAgeDistribution> lRead = TFileAgeDistribution::CreateFromXML(fRoot->Ages, lAttributes);
  for (int lIndex = 0; lIndex < 7; ++lIndex) {
    EXPECT_EQ(lRead->GetItem(lIndex)->GetFiles(), lRoot->GetItem(lIndex)->GetFiles()) << lIndex;
    EXPECT_EQ(lRead->GetItem(lIndex)->GetAllocated(), lRoot->GetItem(lIndex)->GetAllocated()) << lIndex;
  }
  // A folder without files writes nothing.
  QString lText;
  EXPECT_TRUE(WrittenElement(*AgesOfFolder(fNodes[3]), cTag, &lText).isEmpty());
  EXPECT_FALSE(lText.contains(cTag));

  // Read into the empty folder: its subtree and the root see the values.
  QXmlStreamAttributes lElement;
  lElement.append(QStringLiteral("Days_7"), QStringLiteral("3"));
  lElement.append(QStringLiteral("Size_7"), QStringLiteral("100"));
  const Ref<IFileAgeDistribution> lEmpty = AgesOfFolder(fNodes[3]);
  lEmpty->ReadFromXML(lElement);
  EXPECT_EQ(lEmpty->GetItem(1)->GetFiles(), 3);
  EXPECT_EQ(lEmpty->GetItem(1)->GetAllocated(), 100);
  EXPECT_EQ(lRoot->GetItem(1)->GetFiles(), 6);
  QXmlStreamAttributes lDamaged;
  lDamaged.append(QStringLiteral("Days_7"), QStringLiteral("three"));
  EXPECT_THROW(lEmpty->ReadFromXML(lDamaged), EConvertError);
  EXPECT_EQ(lEmpty->GetItem(1)->GetFiles(), 3);
}

TEST_F(FolderStatistics, AFoldersAgesReadOverItsSubtreeReplaceOnlyTheIntervalsNamed)
{
  Build(cShape);
  const Ref<IFileAgeDistribution> lRoot = AgesOfFolder(fNodes[0]);
  std::vector<TStatisticValues> lBefore;
  for (int lIndex = 0; lIndex < lRoot->GetCount(); ++lIndex) {
    const Ref<IBasicSizeData> lItem = lRoot->GetItem(lIndex);
    lBefore.push_back({lItem->GetFiles(), lItem->GetSize(), lItem->GetAllocated()});
  }
  ASSERT_NE(lBefore[1].Files, 0);
  const TSums lMiddleBefore = AgesOf(fNodes[1]);
  QXmlStreamAttributes lElement;
  lElement.append(QStringLiteral("Days_7"), QStringLiteral("10"));
  lElement.append(QStringLiteral("Size_7"), QStringLiteral("500"));
  lRoot->ReadFromXML(lElement);
  for (int lIndex = 0; lIndex < lRoot->GetCount(); ++lIndex) {
    SCOPED_TRACE(lIndex);
    const Ref<IBasicSizeData> lItem = lRoot->GetItem(lIndex);
    const TStatisticValues lWanted =
        lIndex == 1 ? TStatisticValues{10, 500, lBefore[1].Allocated} : lBefore[size_t(lIndex)];
    EXPECT_EQ(lItem->GetFiles(), lWanted.Files);
    EXPECT_EQ(lItem->GetSize(), lWanted.Size);
    EXPECT_EQ(lItem->GetAllocated(), lWanted.Allocated);
  }
  // The folders below keep theirs.
  EXPECT_EQ(AgesOf(fNodes[1]), lMiddleBefore);
}

TEST_F(FolderStatistics, AFolderKeepsTheIntervalsOfItsScan)
{
  Build(cShape);
  const Ref<IFileAgeDistribution> lMiddle = AgesOfFolder(fNodes[1]);
  EXPECT_THROW(lMiddle->SetFileAges(nullptr), EInvalidArgumentValue);
  const auto lOther = Make<TFileAges>(false);
  lOther->SetAsString(QStringLiteral("5;50"));
  EXPECT_THROW(lMiddle->SetFileAges(lOther), ENotSupportedException);
  EXPECT_FALSE(lMiddle->IsEmpty());
  // The same intervals again: the distribution is reset.
  lMiddle->SetFileAges(Make<TFileAges>(true));
  EXPECT_TRUE(lMiddle->IsEmpty());
}

TEST_F(FolderStatistics, AFolderTakesTheAgesOfADistributionProvider)
{
  Build(cShape);
  const Ref<IFolderData> lCopy = Make<TFolderData>(nullptr, fRoot.get(), true, nullptr);
  lCopy->AssignDistributions(Supports<IDistributionProvider>(fNodes[1]));
  EXPECT_EQ(AgesOf(lCopy), AgesOf(fNodes[1]));
  EXPECT_EQ(SumsOf(lCopy->GetExtensionSizeArray()), SumsOf(fNodes[1]->GetExtensionSizeArray()));
  // Taken again from a folder without files: nothing is left.
  lCopy->AssignDistributions(Supports<IDistributionProvider>(fNodes[3]));
  EXPECT_TRUE(AgesOf(lCopy).isEmpty());
  EXPECT_TRUE(AgesOfFolder(lCopy)->IsEmpty());
}
