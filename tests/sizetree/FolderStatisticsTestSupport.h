// Support of the statistics tests of folders: a fixture shape of folder levels, the sums
// expected by extension and owner, and a fixture that builds the tree as scan jobs do.
#pragma once

#include "classification/Qiv.FileAge.h"
#include "core/time/Qiv.DateTime.h"
#include "core/time/Qiv.FileTime.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"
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
  // How many days ago the level's files changed.
  int AgeDays = 0;
};

// The default file-age intervals (upper bounds in days) and the interval of an age.
inline const std::vector<int64_t> cAgeBounds{1, 7, 30, 182, 365, 730, 2147483647};
inline int IntervalOfDays(int64_t pDays)
{
  for (size_t lIndex = 0; lIndex < cAgeBounds.size(); ++lIndex)
    if (cAgeBounds[lIndex] >= pDays)
      return int(lIndex);
  return int(cAgeBounds.size()) - 1;
}

// A scan root that also collects file ages (the default intervals).
class TAgesTestRoot : public TFolderTestRoot, public virtual IFileAgeProvider
{
public:
  Ref<IFileAges> GetFileAges() override { return Ages; }
  void SetFileAges(const Ref<IFileAges>& pFileAges) override { Ages = pFileAges; }

  Ref<IFileAges> Ages = Make<TFileAges>(true);
};

using TSums = QHash<QString, QPair<int64_t, int64_t>>; // key → files, size

struct TExpectedStatistics
{
  TSums Extensions;
  TSums Users;
  TSums Ages; // interval index → files, size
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
      auto& lAge = lResult[size_t(lNode)].Ages[QString::number(IntervalOfDays(lLevel.AgeDays))];
      lAge.first += lLevel.Files;
      lAge.second += lLevel.Files * lLevel.Size;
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

// The non-zero intervals of a folder's file-age distribution.
inline TSums AgesOf(const Ref<IFolderData>& pFolder)
{
  TSums lSums;
  if (Ref<IFileAgeDistribution> lAges = pFolder->GetFileAgeDistribution(nullptr, dtNone))
    for (int lIndex = 0; lIndex < lAges->GetCount(); ++lIndex) {
      const Ref<IBasicSizeData> lItem = lAges->GetItem(lIndex);
      if (lItem->GetFiles() != 0 || lItem->GetSize() != 0)
        lSums.insert(QString::number(lIndex), {lItem->GetFiles(), lItem->GetSize()});
    }
  return lSums;
}

// The change date of a file pDays days old: noon of the local day pDays days before today
// (ages count from today's local midnight, so its age is pDays - 0.5 days).
inline uint64_t ChangedDaysAgo(int pDays)
{
  return TQivFileTime::FromLocalDateTime(DateOf(Now()) - pDays + 0.5).Date;
}

// A scan job's accumulator of one level, counting extensions and owners.
inline Ref<IFolderData> LevelOf(TFolderTestRoot* pRoot, const TLevel& pLevel)
{
  Ref<TFileGroupData> lLevel = Make<TFileGroupData>(nullptr, pRoot, nullptr);
  const Ref<ICustomAssocSizeArray> lExtensions = lLevel->GetExtensionSizeArray();
  const Ref<ICustomAssocSizeArray> lUsers = lLevel->GetUserSizeArray();
  for (int lFile = 0; lFile < pLevel.Files; ++lFile) {
    Ref<TFolderTestItem> lItem = Make<TFolderTestItem>(QStringLiteral("f%1").arg(lFile), false, pLevel.Size,
                                                       2 * pLevel.Size, ChangedDaysAgo(pLevel.AgeDays));
    lLevel->AddSizes(lItem, {});
    lExtensions->AddSizes(cExtensions[pLevel.Extension], lItem);
    lUsers->AddSizes(cOwners[pLevel.Owner], lItem);
  }
  return lLevel;
}

class FolderStatistics : public ::testing::Test
{
protected:
  void SetUp() override
  {
    fRoot = Make<TAgesTestRoot>();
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
      EXPECT_EQ(AgesOf(fNodes[lIndex]), lExpected[lIndex].Ages);
    }
  }

  Ref<TAgesTestRoot> fRoot;
  std::vector<Ref<IFolderData>> fNodes;
};
