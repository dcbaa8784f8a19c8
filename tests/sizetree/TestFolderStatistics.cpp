// Statistics of folders summed when asked: every folder answers the sums over its subtree
// by extension and owner, while only the nodes that hold a folder level's files store
// them; readers holding a folder's array see later changes; removing, unloading and
// subtracting keep the values the operations gave before.
#include "tests/sizetree/FolderStatisticsTestSupport.h"

#include <gtest/gtest.h>

namespace {

// root ─ 1 ─ 2 ─ 3
//      │   └ 4
//      └ 5 (no files)
const std::vector<TLevel> cFixture{
    {-1, 2, 100, 0, 0, 0}, {0, 3, 10, 1, 1, 3},   {1, 1, 7, 0, 1, 100},
    {2, 4, 5, 2, 0, 400},  {1, 2, 3, 1, 0, 5000}, {0, 0, 0, 0, 0, 0},
};

TEST_F(FolderStatistics, EveryFolderAnswersTheSumsOfItsSubtree)
{
  Build(cFixture);
  ExpectSums(cFixture);
  // Asked again (kept sums) the answers are the same.
  ExpectSums(cFixture);
}

TEST_F(FolderStatistics, OnlyTheHoldersOfALevelsFilesStoreStatistics)
{
  Build(cFixture);
  for (size_t lIndex = 0; lIndex < cFixture.size(); ++lIndex) {
    SCOPED_TRACE(lIndex);
    auto* lFolder = dynamic_cast<TCustomFolderData*>(fNodes[lIndex].get());
    const bool lHasSubFolders = fNodes[lIndex]->GetPlainValue(Own(vt_Folders)) > 0;
    // A folder with sub-folders keeps its files' statistics in its "[Files]" node.
    // One entry each of extension, owner and file age.
    const int lStored = cFixture[lIndex].Files > 0 ? 3 : 0;
    EXPECT_EQ(lFolder->StoredStatisticCount(), lHasSubFolders ? 0 : lStored);
    if (lHasSubFolders && cFixture[lIndex].Files > 0) {
      auto* lFiles = dynamic_cast<TCustomFolderData*>(fNodes[lIndex]->GetFilesNode().get());
      ASSERT_TRUE(lFiles);
      EXPECT_EQ(lFiles->StoredStatisticCount(), lStored);
    }
  }
}

TEST_F(FolderStatistics, AReaderHoldingAFolderArraySeesLaterPublishes)
{
  Build(cFixture);
  const Ref<ICustomAssocSizeArray> lRootExtensions = fNodes[0]->GetExtensionSizeArray();
  const Ref<ICustomAssocSizeArray> lMiddleUsers = fNodes[2]->GetUserSizeArray();
  const int64_t lTxtBefore = lRootExtensions->GetValue(QStringLiteral(".txt"), Own(vt_Files), nullptr);
  const int64_t lAliceBefore = lMiddleUsers->GetValue(QStringLiteral("alice"), Own(vt_Files), nullptr);

  std::vector<TLevel> lGrown = cFixture;
  lGrown.push_back({3, 5, 1, 0, 0});
  fNodes.push_back(fNodes[3]->CreateSubItem(Make<TFolderTestItem>(QStringLiteral("d%1").arg(lGrown.size() - 1), true)));
  Publish(fNodes.back(), LevelOf(fRoot.get(), lGrown.back()), true);

  EXPECT_EQ(lRootExtensions->GetValue(QStringLiteral(".txt"), Own(vt_Files), nullptr), lTxtBefore + 5);
  EXPECT_EQ(lMiddleUsers->GetValue(QStringLiteral("alice"), Own(vt_Files), nullptr), lAliceBefore + 5);
  ExpectSums(lGrown);
}

TEST_F(FolderStatistics, ChangesThroughAFolderArrayReachItsAncestors)
{
  Build(cFixture);
  const Ref<TFolderTestItem> lFile = Make<TFolderTestItem>(QStringLiteral("x.pdf"), false, 50, 100);
  fNodes[2]->GetExtensionSizeArray()->AddSizes(QStringLiteral(".pdf"), lFile);
  const Ref<TNamedSizeData> lOne = Make<TNamedSizeData>(QStringLiteral(".txt"));
  lOne->AddValues(50, 100, 1);
  fNodes[2]->GetExtensionSizeArray()->GetOrCreate(QStringLiteral(".txt"))->Add(lOne);
  for (int lNode : {2, 1, 0}) {
    SCOPED_TRACE(lNode);
    const TSums lSums = SumsOf(fNodes[size_t(lNode)]->GetExtensionSizeArray());
    EXPECT_EQ(lSums.value(QStringLiteral(".pdf")), (QPair<int64_t, int64_t>(1, 50)));
  }
  const std::vector<TExpectedStatistics> lExpected = ExpectedOf(cFixture);
  const auto lTxt = lExpected[0].Extensions.value(QStringLiteral(".txt"));
  EXPECT_EQ(SumsOf(fNodes[0]->GetExtensionSizeArray()).value(QStringLiteral(".txt")),
            (QPair<int64_t, int64_t>(lTxt.first + 1, lTxt.second + 50)));
  // A sibling's subtree does not see it.
  EXPECT_FALSE(SumsOf(fNodes[4]->GetExtensionSizeArray()).contains(QStringLiteral(".pdf")));
}

// Removing a folder with its parent updated takes its subtree out of every ancestor;
// subtracting a source takes it from the folder and its ancestors; unloading keeps the
// ancestors' values.
TEST_F(FolderStatistics, RemoveSubtractAndUnloadKeepTheirResults)
{
  Build(cFixture);
  const std::vector<TExpectedStatistics> lBefore = ExpectedOf(cFixture);

  // Remove folder 2 (with 3 below) and update the parents.
  fNodes[2]->Remove(true);
  std::vector<TLevel> lWithout = cFixture;
  lWithout[2].Files = 0;
  lWithout[3].Files = 0;
  const std::vector<TExpectedStatistics> lAfterRemove = ExpectedOf(lWithout);
  for (int lNode : {1, 0}) {
    SCOPED_TRACE(lNode);
    EXPECT_EQ(SumsOf(fNodes[size_t(lNode)]->GetExtensionSizeArray()), lAfterRemove[size_t(lNode)].Extensions);
    EXPECT_EQ(SumsOf(fNodes[size_t(lNode)]->GetUserSizeArray()), lAfterRemove[size_t(lNode)].Users);
    EXPECT_EQ(AgesOf(fNodes[size_t(lNode)]), lAfterRemove[size_t(lNode)].Ages);
  }

  // Subtract a level of 2 files of ".jpg"/bob from folder 4: 4, 1 and the root lose them.
  TLevel lPart{4, 2, 3, 1, 1};
  fNodes[4]->SubSizesRecursive(LevelOf(fRoot.get(), lPart), false);
  for (int lNode : {4, 1, 0}) {
    SCOPED_TRACE(lNode);
    const TSums lExtensions = SumsOf(fNodes[size_t(lNode)]->GetExtensionSizeArray());
    const auto lWanted = lAfterRemove[size_t(lNode)].Extensions.value(QStringLiteral(".jpg"));
    EXPECT_EQ(lExtensions.value(QStringLiteral(".jpg")),
              (QPair<int64_t, int64_t>(lWanted.first - 2, lWanted.second - 6)));
  }

  // Unloading folder 1 frees its nodes; the root keeps its values.
  const TSums lRootExtensions = SumsOf(fNodes[0]->GetExtensionSizeArray());
  const TSums lRootUsers = SumsOf(fNodes[0]->GetUserSizeArray());
  const TSums lRootAges = AgesOf(fNodes[0]);
  fNodes[1]->Unload(false);
  EXPECT_EQ(SumsOf(fNodes[0]->GetExtensionSizeArray()), lRootExtensions);
  EXPECT_EQ(SumsOf(fNodes[0]->GetUserSizeArray()), lRootUsers);
  EXPECT_EQ(AgesOf(fNodes[0]), lRootAges);
  EXPECT_NE(lRootExtensions, lBefore[0].Extensions);
}

} // namespace
