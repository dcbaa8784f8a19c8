/*
 * Walks the children of a folder and of its counterpart in older data side by side, both sorted by
 * name, and creates a placeholder where only the older side has a name. The folder's state flag is
 * claimed first, then both child lists are read, then the gaps are filled, descending into a
 * placeholder when the filter accepts it.
 */
#include "model/Qiv.VizoZorerEvorizizuz.HierarchicalElements.Helper.h"

#include "core/base/Qiv.StringUtils.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"

#include <QList>
#include <algorithm>

namespace {

const TShellColumnId cName = TViewTypeHelper::ToMetaData(vt_Name);
constexpr TRootStates cUnrestrictedStates = rsModifiable | rsSnapshotDatabase;

// The sort must use the same text comparison as the merge in EnsureDummyFolderForCompare; with
// another order the merge would step past matching names.
QList<Ref<IHierarchicalElement>> SortedChildren(const Ref<IHierarchicalElement>& pFolder, const TRecursionLevel& pLevel)
{
  QList<Ref<IHierarchicalElement>> lChildren;
  Ref<IHierarchicalElementEnumerator> lWalk = pFolder->GetEnumeratorFiltered(pLevel)->GetValue();
  while (lWalk && lWalk->MoveNext())
    if (lWalk->GetCurrent())
      lChildren.append(lWalk->GetCurrent());
  std::stable_sort(lChildren.begin(), lChildren.end(),
                   [](const Ref<IHierarchicalElement>& pLeft, const Ref<IHierarchicalElement>& pRight) {
                     return AnsiCompareText(pLeft->GetFormattedString(cName), pRight->GetFormattedString(cName)) < 0;
                   });
  return lChildren;
}

// Either of the two state bits is enough; an element without a root counts as restricted.
bool HasUnrestrictedState(const Ref<IHierarchicalElement>& pElement)
{
  Ref<IHierarchicalRoot> lRoot = pElement->GetRoot();
  return lRoot && (lRoot->GetState() & cUnrestrictedStates) != 0;
}

} // namespace

void THierarchicalElementsHelper::EnsureDummyFolderForCompare(const Ref<IHierarchicalElement>& pFolder,
                                                              const Ref<IHierarchicalElement>& pCompareFolder,
                                                              const TDummyFilter& pFilter)
{
  if (!pFolder || !pCompareFolder)
    return;
  if (!pFolder->ChangeFolderStatesInterlocked({fsDummySubFoldersAdded}, {}))
    return; // completed before (or by another thread)
  // Both sides are read at the same level, unrestricted only if both roots allow it; otherwise
  // children hidden on one side alone would look as if they had disappeared.
  const TRecursionLevel lLevel = HasUnrestrictedState(pCompareFolder) && HasUnrestrictedState(pFolder)
                                     ? TRecursionLevel::Unrestricted()
                                     : TRecursionLevel::Full();
  // Both lists are complete before the first placeholder is made, so the additions do not disturb
  // the merge.
  const QList<Ref<IHierarchicalElement>> lCurrent = SortedChildren(pFolder, lLevel);
  const QList<Ref<IHierarchicalElement>> lCompared = SortedChildren(pCompareFolder, lLevel);
  // A folder has one node of its files, named by how many there are: the two trees' nodes
  // are each other's whatever their counts.
  const bool lHasFilesNode =
      std::any_of(lCurrent.cbegin(), lCurrent.cend(), [](const Ref<IHierarchicalElement>& pChild) {
        return pChild->GetHierarchicalObjectType() == htFileCollection;
      });
  qsizetype lIndex = 0;
  for (const Ref<IHierarchicalElement>& lOld : lCompared) {
    if (lHasFilesNode && lOld->GetHierarchicalObjectType() == htFileCollection)
      continue;
    const QString lName = lOld->GetFormattedString(cName);
    // The index only moves forward. With current a, c and older a, b, c: b skips a and stops at c,
    // which differs, so b gets a placeholder; the older c then matches. A match does not advance
    // the index, so a repeated older name matches again.
    while (lIndex < lCurrent.size() && AnsiCompareText(lName, lCurrent[lIndex]->GetFormattedString(cName)) > 0)
      ++lIndex;
    if (lIndex < lCurrent.size() && AnsiCompareText(lName, lCurrent[lIndex]->GetFormattedString(cName)) == 0)
      continue;
    // Only the older data has it: the place of lOld in the current tree is pFolder's
    // child of that name, made as needed.
    Ref<IHierarchicalElement> lDummy = pFolder->GetSubFolder(lName, true, {lOld->GetHierarchicalObjectType()});
    if (!lDummy)
      continue;
    lDummy->ChangeFolderStatesInterlocked({fsIsDummyForComparison}, {});
    // Without a filter the work stops at this level.
    if (pFilter && pFilter(lDummy, true))
      EnsureDummyFolderForCompare(lDummy, lOld, pFilter);
  }
}
