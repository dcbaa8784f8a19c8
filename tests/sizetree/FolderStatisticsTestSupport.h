// Support of the statistics tests of folders: a fixture shape of folder levels, the sums
// expected by extension and owner, and a fixture that builds the tree as scan jobs do.
#pragma once

#include "tests/sizetree/FolderTestSupport.h"

#include <QHash>
#include <gtest/gtest.h>
#include <vector>


inline const QStringList cExtensions{QStringLiteral(".txt"), QStringLiteral(".jpg"), QStringLiteral(".c")};
inline const QStringList cOwners{QStringLiteral("alice"), QStringLiteral("bob")};

// One folder of a fixture: its parent (−1 for the root) and its own files, each file of
// pSize bytes under one extension and one owner.
struct TLevel
{
  int Parent = -1;
  int Files = 0;
  int64_t Size = 0;
  int Extension = 0;
  int Owner = 0;
};

using TSums = QHash<QString, QPair<int64_t, int64_t>>; // key → files, size

struct TExpectedStatistics
{
  TSums Extensions;
  TSums Users;
};

inline std::vector<TExpectedStatistics> ExpectedOf(const std::vector<TLevel>& pShape)
{
  std::vector<TExpectedStatistics> lResult(pShape.size());
  for (size_t lIndex = 0; lIndex < pShape.size(); ++lIndex) {
    const TLevel& lLevel = pShape[lIndex];
    if (lLevel.Files == 0)
      continue;
    for (int lNode = int(lIndex); lNode >= 0; lNode = pShape[size_t(lNode)].Parent) {
      auto& lExtension = lResult[size_t(lNode)].Extensions[cExtensions[lLevel.Extension]];
      lExtension.first += lLevel.Files;
      lExtension.second += lLevel.Files * lLevel.Size;
      auto& lUser = lResult[size_t(lNode)].Users[cOwners[lLevel.Owner]];
      lUser.first += lLevel.Files;
      lUser.second += lLevel.Files * lLevel.Size;
    }
  }
  return lResult;
}

// The non-zero entries of an array.
inline TSums SumsOf(const Ref<ICustomAssocSizeArray>& pArray)
{
  TSums lSums;
  if (!pArray)
    return lSums;
  for (const QString& lKey : pArray->GetKeys(true)) {
    Ref<IBasicSizeData> lEntry;
    if (pArray->TryGetValue(lKey, lEntry))
      lSums.insert(lKey, {lEntry->GetFiles(), lEntry->GetSize()});
  }
  return lSums;
}

// A scan job's accumulator of one level, counting extensions and owners.
inline Ref<IFolderData> LevelOf(TFolderTestRoot* pRoot, const TLevel& pLevel)
{
  Ref<TFileGroupData> lLevel = Make<TFileGroupData>(nullptr, pRoot, nullptr);
  const Ref<ICustomAssocSizeArray> lExtensions = lLevel->GetExtensionSizeArray();
  const Ref<ICustomAssocSizeArray> lUsers = lLevel->GetUserSizeArray();
  for (int lFile = 0; lFile < pLevel.Files; ++lFile) {
    Ref<TFolderTestItem> lItem =
        Make<TFolderTestItem>(QStringLiteral("f%1").arg(lFile), false, pLevel.Size, 2 * pLevel.Size);
    lLevel->AddSizes(lItem, {});
    lExtensions->AddSizes(cExtensions[pLevel.Extension], lItem);
    lUsers->AddSizes(cOwners[pLevel.Owner], lItem);
  }
  return lLevel;
}

// Publishes a level the way a scan job does: the sums go up, and the accumulator becomes
// the "[Files]" node when the folder has sub-folders.
inline void Publish(const Ref<IFolderData>& pNode, const Ref<IFolderData>& pLevel, bool pHasFiles)
{
  pNode->AddSizesRecursive(pLevel);
  if (pNode->GetPlainValue(FolderColumn(vt_Folders)) > 0 && pHasFiles)
    pLevel->SetParentFolder(pNode, true);
}

class FolderStatistics : public ::testing::Test
{
protected:
  void SetUp() override
  {
    fRoot = Make<TFolderTestRoot>();
    fRoot->Extensions = true;
    fRoot->Users = true;
    fRoot->State = RootStateValid | RootStateScanRunning;
  }
  void TearDown() override
  {
    if (!fNodes.empty() && fNodes[0])
      fNodes[0]->Remove(false);
  }

  // Builds pShape on one thread (parents come before their children).
  void Build(const std::vector<TLevel>& pShape)
  {
    fNodes.assign(pShape.size(), nullptr);
    fNodes[0] = MakeRootFolder(fRoot.get());
    for (size_t lIndex = 1; lIndex < pShape.size(); ++lIndex)
      fNodes[lIndex] = fNodes[size_t(pShape[lIndex].Parent)]->CreateSubItem(
          Make<TFolderTestItem>(QStringLiteral("d%1").arg(lIndex), true));
    for (size_t lIndex = 0; lIndex < pShape.size(); ++lIndex)
      Publish(fNodes[lIndex], LevelOf(fRoot.get(), pShape[lIndex]), pShape[lIndex].Files > 0);
  }

  void ExpectSums(const std::vector<TLevel>& pShape)
  {
    const std::vector<TExpectedStatistics> lExpected = ExpectedOf(pShape);
    for (size_t lIndex = 0; lIndex < pShape.size(); ++lIndex) {
      SCOPED_TRACE(lIndex);
      EXPECT_EQ(SumsOf(fNodes[lIndex]->GetExtensionSizeArray()), lExpected[lIndex].Extensions);
      EXPECT_EQ(SumsOf(fNodes[lIndex]->GetUserSizeArray()), lExpected[lIndex].Users);
    }
  }

  Ref<TFolderTestRoot> fRoot;
  std::vector<Ref<IFolderData>> fNodes;
};

