// Statistics of folders summed when asked: every folder answers the sums over its subtree
// by extension and owner, while only the nodes that hold a folder level's files store
// them; readers holding a folder's array see later changes; removing, unloading and
// subtracting keep the values the operations gave before.
#include "model/Qiv.SizeData.h"
#include "model/Qiv.StatisticStore.h"
#include "sizetree/Korvalin.ScanLevel.h"
#include "tests/sizetree/FolderStatisticsTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>
#include <set>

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

// A folder's sum takes its sub-folders' sums in child order, so keys arrive before, between
// and after the ones it has already: every order of the extensions (and owners and ages
// with them) gives each folder the sums of its subtree.
TEST_F(FolderStatistics, SubtreeSumsHoldWhereverAChildsKeysFallAmongItsParents)
{
  // root ─ 1 ─ 2
  //      │   └ 3
  //      ├ 4 ─ 5
  //      └ 6
  int lOrder[] = {0, 1, 2};
  do {
    const int lA = lOrder[0], lB = lOrder[1], lC = lOrder[2];
    SCOPED_TRACE(testing::Message() << lA << lB << lC);
    const std::vector<TLevel> lShape{
        {-1, 1, 3, lB, 0, 0},   {0, 2, 5, lA, 1, 3},     {1, 3, 7, lC, 0, 400}, {1, 1, 11, lB, 1, 0},
        {0, 4, 13, lC, 1, 100}, {4, 2, 17, lA, 0, 5000}, {0, 5, 19, lB, 1, 3},
    };
    Build(lShape);
    ExpectSums(lShape);
    fNodes[0]->Remove(false);
    fNodes.clear();
  } while (std::next_permutation(std::begin(lOrder), std::end(lOrder)));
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

// ---- levels published as a scan job publishes them ---------------------------------------

// A file of a walked level, with its owner.
class TOwnedLevelFile : public TFolderTestItem
{
public:
  TOwnedLevelFile(const QString& pName, int64_t pSize, uint64_t pChanged, QString pOwner)
      : TFolderTestItem(pName, false, pSize, 2 * pSize, pChanged)
      , Owner(std::move(pOwner))
  {
  }
  QString GetFormattedString(const TShellColumnId& pViewType) override
  {
    return pViewType == Own(vt_Owner) ? Owner : TFolderTestItem::GetFormattedString(pViewType);
  }

  QString Owner;
};

// Files of one level that share extension, owner and age (TLevel without its parent).
struct TLevelGroup
{
  int Files = 0;
  int64_t Size = 0;
  int Extension = 0;
  int Owner = 0;
  int AgeDays = 0;
};

// Walks pGroups as the level of pFolder and publishes it, as a scan job does.
void PublishWalkedLevel(TFolderTestRoot* pRoot, const Ref<IFolderData>& pFolder,
                        const std::vector<TLevelGroup>& pGroups)
{
  TScanLevel lLevel;
  lLevel.Begin(pRoot, nullptr, false);
  for (const TLevelGroup& lGroup : pGroups)
    for (int lFile = 0; lFile < lGroup.Files; ++lFile) {
      const Ref<IHierarchicalBase> lItem =
          Make<TOwnedLevelFile>(QStringLiteral("f%1").arg(lFile) + cExtensions[lGroup.Extension], lGroup.Size,
                                ChangedDaysAgo(lGroup.AgeDays), cOwners[lGroup.Owner]);
      lLevel.AddFile(lItem, nullptr, lGroup.Size, 2 * lGroup.Size, {compr_no});
    }
  lLevel.PublishToFolder(dynamic_cast<TCustomFolderData&>(*pFolder));
}

TExpectedStatistics ExpectedOfGroups(const std::vector<TLevelGroup>& pGroups, int pTimes)
{
  TExpectedStatistics lResult;
  for (const TLevelGroup& lGroup : pGroups)
    for (TSums* lSums : {&lResult.Extensions, &lResult.Users, &lResult.Ages}) {
      const QString lKey = lSums == &lResult.Extensions ? cExtensions[lGroup.Extension]
                           : lSums == &lResult.Users    ? cOwners[lGroup.Owner]
                                                        : QString::number(IntervalOfDays(lGroup.AgeDays));
      (*lSums)[lKey].first += pTimes * lGroup.Files;
      (*lSums)[lKey].second += pTimes * lGroup.Files * lGroup.Size;
    }
  return lResult;
}

// The heap a store of pEntries entries takes.
size_t HeapOfEntries(int pEntries)
{
  TStatisticStore lStore;
  for (int lIndex = 0; lIndex < pEntries; ++lIndex)
    lStore.Add({TStatisticKeyId(lIndex + 1), TStatisticKeyId(lIndex + 1)}, {1, 1, 1});
  return lStore.HeapBytes();
}

// The level of a folder without sub-folders is stored by the folder, one with sub-folders
// by its "[Files]" node. An owner or a file age that has one entry for the whole level
// takes no room: only the extensions, and the owners or ages that differ within the
// level, are stored. Every reader still sees every entry.
TEST_F(FolderStatistics, ALevelStoresOnlyTheEntriesItsTotalsDoNotGive)
{
  const struct
  {
    const char* Name;
    std::vector<TLevelGroup> Groups;
    int Stored; // entries with room of their own
  } lCases[] = {
      {"one extension, owner and age", {{3, 10, 0, 0, 0}}, 1},
      {"two extensions", {{3, 10, 0, 0, 0}, {2, 7, 1, 0, 0}}, 2},
      {"two owners", {{3, 10, 0, 0, 0}, {2, 7, 0, 1, 0}}, 3},
      {"two ages", {{3, 10, 0, 0, 0}, {2, 7, 0, 0, 400}}, 3},
      {"two of everything", {{3, 10, 0, 0, 0}, {2, 7, 1, 1, 400}}, 6},
  };
  for (const auto& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    // root ─ leaf
    //      └ parent ─ child (no files)
    const Ref<IFolderData> lRootFolder = MakeRootFolder(fRoot.get());
    const Ref<IFolderData> lLeaf = lRootFolder->CreateSubItem(Make<TFolderTestItem>(QStringLiteral("leaf"), true));
    const Ref<IFolderData> lParent = lRootFolder->CreateSubItem(Make<TFolderTestItem>(QStringLiteral("parent"), true));
    lParent->CreateSubItem(Make<TFolderTestItem>(QStringLiteral("child"), true));
    PublishWalkedLevel(fRoot.get(), lLeaf, lCase.Groups);
    PublishWalkedLevel(fRoot.get(), lParent, lCase.Groups);

    std::set<QString> lOwners, lAges;
    for (const TLevelGroup& lGroup : lCase.Groups) {
      lOwners.insert(cOwners[lGroup.Owner]);
      lAges.insert(QString::number(IntervalOfDays(lGroup.AgeDays)));
    }
    const TExpectedStatistics lLevel = ExpectedOfGroups(lCase.Groups, 1);
    const int lEntries = int(lLevel.Extensions.size() + lOwners.size() + lAges.size());
    for (const Ref<IFolderData>& lHolder : {lLeaf, lParent->GetFilesNode()}) {
      ASSERT_TRUE(lHolder);
      auto* lNode = dynamic_cast<TCustomFolderData*>(lHolder.get());
      EXPECT_EQ(lNode->StoredStatisticCount(), lEntries);
      EXPECT_EQ(lNode->StatisticHeapBytes(), HeapOfEntries(lCase.Stored));
      EXPECT_EQ(SumsOf(lHolder->GetExtensionSizeArray()), lLevel.Extensions);
      EXPECT_EQ(SumsOf(lHolder->GetUserSizeArray()), lLevel.Users);
      EXPECT_EQ(AgesOf(lHolder), lLevel.Ages);
    }
    EXPECT_EQ(dynamic_cast<TCustomFolderData*>(lParent.get())->StoredStatisticCount(), 0);
    const TExpectedStatistics lBoth = ExpectedOfGroups(lCase.Groups, 2);
    EXPECT_EQ(SumsOf(lRootFolder->GetExtensionSizeArray()), lBoth.Extensions);
    EXPECT_EQ(SumsOf(lRootFolder->GetUserSizeArray()), lBoth.Users);
    EXPECT_EQ(AgesOf(lRootFolder), lBoth.Ages);
    lRootFolder->Remove(false);
  }
}

// Changes through the arrays of a level that stores only its extensions reach the level and
// its ancestors exactly, whichever kind they change.
TEST_F(FolderStatistics, ChangesOfALevelThatStoresOnlyItsExtensionsStayExact)
{
  const std::vector<TLevelGroup> lGroups{{4, 10, 0, 0, 0}};
  const Ref<TSizeData> lChange = Make<TSizeData>();
  lChange->SetFiles(1);
  lChange->SetSize(5);
  lChange->SetAllocated(10);
  const struct
  {
    const char* Name;
    std::function<void(const Ref<IFolderData>&)> Change;
    TExpectedStatistics Expected;
  } lCases[] = {
      {"another owner",
       [&](const Ref<IFolderData>& pLevel) { pLevel->GetUserSizeArray()->AddSizes(cOwners[1], lChange); },
       {{{cExtensions[0], {4, 40}}}, {{cOwners[0], {4, 40}}, {cOwners[1], {1, 5}}}, {{QStringLiteral("0"), {4, 40}}}}},
      {"the same owner",
       [&](const Ref<IFolderData>& pLevel) { pLevel->GetUserSizeArray()->AddSizes(cOwners[0], lChange); },
       {{{cExtensions[0], {4, 40}}}, {{cOwners[0], {5, 45}}}, {{QStringLiteral("0"), {4, 40}}}}},
      {"another extension",
       [&](const Ref<IFolderData>& pLevel) { pLevel->GetExtensionSizeArray()->AddSizes(cExtensions[2], lChange); },
       {{{cExtensions[0], {4, 40}}, {cExtensions[2], {1, 5}}},
        {{cOwners[0], {4, 40}}},
        {{QStringLiteral("0"), {4, 40}}}}},
      {"the ages",
       [&](const Ref<IFolderData>& pLevel) { pLevel->GetFileAgeDistribution(nullptr, dtNone)->Reset(); },
       {{{cExtensions[0], {4, 40}}}, {{cOwners[0], {4, 40}}}, {}}},
  };
  for (const auto& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    const Ref<IFolderData> lRootFolder = MakeRootFolder(fRoot.get());
    const Ref<IFolderData> lLeaf = lRootFolder->CreateSubItem(Make<TFolderTestItem>(QStringLiteral("leaf"), true));
    PublishWalkedLevel(fRoot.get(), lLeaf, lGroups);
    // A reader that kept the sums before the change sees the change too.
    const Ref<ICustomAssocSizeArray> lRootUsers = lRootFolder->GetUserSizeArray();
    ASSERT_EQ(SumsOf(lRootUsers), ExpectedOfGroups(lGroups, 1).Users);
    lCase.Change(lLeaf);
    for (const Ref<IFolderData>& lNode : {lLeaf, lRootFolder}) {
      EXPECT_EQ(SumsOf(lNode->GetExtensionSizeArray()), lCase.Expected.Extensions);
      EXPECT_EQ(SumsOf(lNode->GetUserSizeArray()), lCase.Expected.Users);
      EXPECT_EQ(AgesOf(lNode), lCase.Expected.Ages);
    }
    EXPECT_EQ(SumsOf(lRootUsers), lCase.Expected.Users);
    lRootFolder->Remove(false);
  }
}

} // namespace
