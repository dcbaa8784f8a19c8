/*
 * Gives a folder one key made from the keys of what lies below it, and thins out the groups that
 * such keys produce. CalculateHash walks the tree, calling itself for subfolders and asking an
 * embedded work item for the key of each file. QueryHash then stores the finished key in the
 * dictionary shared by the folder items, so that the item of a parent folder can take it over.
 * RemoveNestedFolderGroups works on finished groups and uses none of this state.
 */
#include "search/engine/Search.Duplicates.Folders.h"

#include "core/base/Qiv.FileAttributes.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/files/Qiv.PathUtils.h"
#include "enumerators/Qiv.Enumerators.Base.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.VizoZorerEvorizizuz.Lists.h"
#include "scanning/Qiv.VizoZorerEvorizizuz.Search.h"
#include "search/engine/Search.Results.h"
#include "sizetree/Qiv.Hierarchical.Data.h"

#include <algorithm>

TDuplicateFolderWorkItem::TDuplicateFolderWorkItem(const TDuplicatesWorkItemParameters& pParameters,
                                                   const Ref<TKnownFolderKeys>& pKnownFolders)
    : TDuplicateQueryHashWorkItem(pParameters)
    , fChecksumKnownFolders(pKnownFolders)
{
  // The embedded item serves only through CalculateHash, which gets the file as an argument, so it
  // has no object of its own. ReadLength must be 0 along with that: IsPartial then answers before
  // it touches the null object.
  TDuplicatesWorkItemParameters lCalculator = pParameters;
  lCalculator.HierarchicalObject = nullptr;
  lCalculator.ReadLength = 0;
  fHashCalculator = CreateDuplicateQueryWorkItem(lCalculator);
}

bool TDuplicateFolderWorkItem::ComparesContents() const
{
  return fParameters.MetaData == TMetaDataArray{Own(vt_MD5)} || fParameters.MetaData == TMetaDataArray{Own(vt_SHA256)};
}

void TDuplicateFolderWorkItem::QueryHash()
{
  TDuplicateQueryHashWorkItem::QueryHash();
  fChecksumKnownFolders->AddOrSetValue(fParameters.HierarchicalObject->GetFullPath(), fMD5Hash);
}

TMD5Hash TDuplicateFolderWorkItem::CalculateHash(const Ref<IHierarchicalObject>& pItem)
{
  const bool lContents = ComparesContents();
  QList<TMD5Hash> lKeys;
  // With contents compared, the folder itself adds only a fixed key, so its name and dates do not
  // count and empty folders get equal keys. A folder with files x and y combines three keys: the
  // fixed one, x's and y's.
  if (lContents) {
    TMD5Hash lEmpty;
    THashUtils::GetEmptyHash(ht_md5, lEmpty.HashByteArray);
    lKeys.append(lEmpty);
  } else {
    lKeys.append(fHashCalculator->CalculateHash(pItem));
  }
  QString lPath = pItem->GetFullPath();
  const Ref<IHierarchicalEnumerator> lEntries = THierarchicalEnumeratorFactory::CreateForPath(
      lPath, THierarchicalEnumeratorOptions::Create(TModelSettings::Current()->HierarchicalEnumeratorOptions));
  const Ref<IHierarchicalRoot> lRoot = pItem->GetRoot();
  for (;;) {
    WaitWhilePaused();
    if (IsCancellationRequested() || !lEntries->Next())
      break;
    TMD5Hash lKnown;
    // Looked up before the row is made, since a hit needs neither row nor walk. A miss for a
    // subfolder costs only time: the recursion works out its key.
    if (fChecksumKnownFolders->TryGetValue(lEntries->GetFullPath(), lKnown)) {
      lKeys.append(lKnown);
      continue;
    }
    const Ref<IHierarchicalObject> lEntry = Make<THierarchicalObject>(Ref<IHierarchicalBase>(lEntries), lRoot);
    if (lEntry->IsFolder()) {
      // An EOSError from a file further down leaves the whole recursion, so QueryHash stores no
      // key and DoWork reports the error on the folder.
      lKeys.append(CalculateHash(lEntry));
    } else if (lContents && (lEntry->GetAttributes() & FILE_ATTRIBUTE_OFFLINE) != 0) {
      // An offline file is not read: its size stands for it.
      lKeys.append(KeyOfText(QStringLiteral("OFFLINE_FILE_SIZE_") + lEntry->GetFormattedString(Own(vt_Size))));
    } else {
      lKeys.append(fHashCalculator->CalculateHash(lEntry));
    }
  }
  const TMD5Hash lKey = TMD5Hash::Combine(lKeys);
  if (fParameters.MetaData == TMetaDataArray{Own(vt_MD5)})
    if (const Ref<IHasMD5Hash> lRow = Supports<IHasMD5Hash>(pItem))
      lRow->SetMD5Hash(lKey);
  return lKey;
}

void TDuplicateFolderWorkItem::Publish()
{
  TDuplicateQueryHashWorkItem::Publish();
  if (fParameters.MetaData == TMetaDataArray{Own(vt_MD5)})
    if (const Ref<IHasMD5Hash> lRow = Supports<IHasMD5Hash>(fParameters.HierarchicalObject))
      lRow->SetMD5Hash(fMD5Hash);
}

// ---- nested groups ---------------------------------------------------------------------------

namespace {

QList<Ref<IHierarchicalObject>> SortedFolderGroupMembers(const Ref<IHierarchicalObject>& pGroup,
                                                         const Ref<TSubfolderComparer>& pComparer)
{
  QList<Ref<IHierarchicalObject>> lMembers;
  if (const Ref<IHierarchicalParent> lParent = Supports<IHierarchicalParent>(pGroup))
    lMembers = lParent->GetChildList()->ToArray();
  std::stable_sort(lMembers.begin(), lMembers.end(),
                   [&](const Ref<IHierarchicalObject>& pLeft, const Ref<IHierarchicalObject>& pRight) {
                     return pComparer->Compare(pLeft, pRight) < 0;
                   });
  return lMembers;
}

// Whether every folder of pInner lies inside a folder of pOuter (both sorted).
bool FolderGroupIsNested(const QList<Ref<IHierarchicalObject>>& pOuter, const QList<Ref<IHierarchicalObject>>& pInner)
{
  // One walk over both lists: a match moves on in pInner, a miss in pOuter, and two misses in a
  // row mean not nested. Outer /a, /b with inner /a/x, /b/x: match, miss, match, true. With inner
  // /a/x, /c/x it misses at /a and at /b and returns false. An empty pInner after a kept group
  // counts as nested.
  qsizetype a = 0, b = 0;
  bool lMatched = true;
  while (a < pOuter.size() && b < pInner.size()) {
    if (TPath::IsSubPathOf(pOuter[a]->GetFullPath(), pInner[b]->GetFullPath())) {
      lMatched = true;
      ++b;
    } else if (!lMatched) {
      return false;
    } else {
      lMatched = false;
      ++a;
    }
  }
  return lMatched && b == pInner.size();
}

} // namespace

void RemoveNestedFolderGroups(QList<Ref<IHierarchicalObject>>& pGroups)
{
  const Ref<TSubfolderComparer> lComparer = Make<TSubfolderComparer>(nullptr);
  QList<QList<Ref<IHierarchicalObject>>> lMembers;
  lMembers.reserve(pGroups.size());
  QList<qsizetype> lOrder;
  for (qsizetype i = 0; i < pGroups.size(); ++i) {
    lMembers.append(SortedFolderGroupMembers(pGroups[i], lComparer));
    lOrder.append(i);
  }
  std::stable_sort(lOrder.begin(), lOrder.end(), [&](qsizetype pLeft, qsizetype pRight) {
    // Groups without members go first, and first() is not called on an empty list.
    if (lMembers[pLeft].isEmpty() || lMembers[pRight].isEmpty())
      return lMembers[pLeft].size() < lMembers[pRight].size();
    return lComparer->Compare(lMembers[pLeft].first(), lMembers[pRight].first()) < 0;
  });
  QList<qsizetype> lKept;
  for (const qsizetype lIndex : lOrder) {
    // Compared with the last group kept, not the last one looked at, so one outer group removes a
    // whole chain: after {/a, /b} both {/a/x, /b/x} and {/a/x/y, /b/x/y} go.
    if (!lKept.isEmpty() && FolderGroupIsNested(lMembers[lKept.last()], lMembers[lIndex]))
      continue;
    lKept.append(lIndex);
  }
  QList<Ref<IHierarchicalObject>> lResult;
  for (const qsizetype lIndex : lKept)
    lResult.append(pGroups[lIndex]);
  // The groups left out are never published: their members leave them, or a group and its
  // members, holding each other, would never be freed.
  QList<Ref<IHierarchicalObject>> lDropped;
  for (qsizetype i = 0; i < pGroups.size(); ++i)
    if (!lKept.contains(i))
      lDropped.append(pGroups[i]);
  DissolveResultGroups(lDropped);
  pGroups = lResult;
}
