/*
 * Keeps the flat list of search results in step with its scan roots, and supplies the sort key
 * that groups folders with their sub-folders. Roots reach the list through one observer interface
 * and item changes through another; Follow ties the two together by subscribing the list to a
 * root's items. Removal by condition works in two phases: matches are gathered under the write
 * lock, then announced once it is released. Dispose undoes the subscriptions and breaks the links
 * between rows and their children before the base class clears the list.
 */
#include "model/Qiv.VizoZorerEvorizizuz.Lists.h"

#include "core/files/Qiv.PathUtils.h"
#include "core/shell/Qiv.Shell.Types.PropertyValue.h"

namespace {

// The options of the progress control DeleteConditional makes when given none.
constexpr TProgressDialogOptions cDeleteProgressOptions = 2059;

// pProgress must not be null here; DeleteConditional makes a control before the first call.
bool IsCancelled(const Ref<IQivProgressControl>& pProgress)
{
  return pProgress->IsCancellationRequested();
}

} // namespace

// ---- TSearchResultList --------------------------------------------------------------------

void DetachChildRows(const Ref<IHierarchicalObject>& pRow)
{
  const Ref<IHierarchicalParent> lParent = Supports<IHierarchicalParent>(pRow);
  if (!lParent)
    return;
  const Ref<IConcurrentList<Ref<IHierarchicalObject>>> lChildren = lParent->GetChildList();
  if (!lChildren)
    return;
  // The loop walks the array from ToArray because its body may remove entries from lChildren.
  for (const Ref<IHierarchicalObject>& lChild : lChildren->ToArray()) {
    DetachChildRows(lChild);
    const auto lChildRow = Supports<IHasParent<Ref<IHierarchicalObject>>>(lChild);
    // Only a child that names this very row as its parent has that link cleared. Any other child
    // is taken out of the child list instead, and its own parent link stays as it is.
    if (lChildRow && lChildRow->GetParent().get() == pRow.get())
      lChildRow->SetParent(nullptr);
    else
      lChildren->Remove(lChild);
  }
}

TSearchResultList::TSearchResultList(const Ref<ISearchRootList>& pRoots)
    : TObservableConcurrentList<Ref<IHierarchicalObject>>(nullptr, 0)
    , fRoots(pRoots)
{
}

void TSearchResultList::AfterConstruction()
{
  TObservableConcurrentList::AfterConstruction();
  if (!fRoots)
    return;
  // Subscribed before the walk, so that a root added while the walk runs is still announced
  // through Update.
  fRoots->Subscribe(Ref<IRootObserver>(this));
  const Ref<IEnumerator<Ref<IHierarchicalRoot>>> lRoots = fRoots->GetEnumerator();
  while (lRoots->MoveNext())
    Follow(lRoots->GetCurrent(), true);
}

void TSearchResultList::Dispose()
{
  if (fRoots) {
    const Ref<IEnumerator<Ref<IHierarchicalRoot>>> lRoots = fRoots->GetEnumerator();
    while (lRoots->MoveNext())
      Follow(lRoots->GetCurrent(), false);
    fRoots->Unsubscribe(Ref<IRootObserver>(this));
  }
  // Has to come before the base Dispose, while the rows can still be reached through the list.
  for (const Ref<IHierarchicalObject>& lRow : ToArray())
    DetachChildRows(lRow);
  TObservableConcurrentList::Dispose();
}

void TSearchResultList::Follow(const Ref<IHierarchicalRoot>& pRoot, bool pSubscribe)
{
  // A root that does not announce item changes is skipped without an error.
  const auto lItems = Supports<IObservable<Ref<IHierarchicalObject>>>(pRoot);
  if (!lItems)
    return;
  const Ref<IObserver<Ref<IHierarchicalObject>>> lSelf(this);
  if (pSubscribe)
    lItems->Subscribe(lSelf);
  else
    lItems->Unsubscribe(lSelf);
}

void TSearchResultList::Update(const Ref<IHierarchicalRoot>& pRoot, TElementOperation pOperation)
{
  if (pOperation == tvoAdd)
    Follow(pRoot, true);
  else if (pOperation == tvoRemove)
    Follow(pRoot, false);
}

void TSearchResultList::Update(const Ref<IHierarchicalObject>& pItem, TElementOperation pOperation)
{
  if (pOperation == tvoChanged)
    Observers()->Notify(pItem, tvoChanged);
}

int TSearchResultList::Remove(const Ref<IHierarchicalObject>& pItem)
{
  const int lIndex = TObservableConcurrentList::Remove(pItem);
  if (lIndex < 0)
    Observers()->Notify(pItem, tvoRemove);
  return lIndex;
}

void TSearchResultList::CollectChildren(const Ref<IHierarchicalObject>& pGroup,
                                        const THierarchicalObjectCondition& pCondition,
                                        const Ref<IQivProgressControl>& pProgress,
                                        QList<Ref<IHierarchicalObject>>& pRemoved)
{
  const Ref<IHierarchicalParent> lParent = Supports<IHierarchicalParent>(pGroup);
  const Ref<IConcurrentList<Ref<IHierarchicalObject>>> lChildren = lParent ? lParent->GetChildList() : nullptr;
  if (!lChildren)
    return;
  // Children are judged after their own descendants, so pRemoved holds nested matches before the
  // group above them. The child lists are not changed here; the matches are merely collected for
  // the later notification.
  const Ref<IEnumerator<Ref<IHierarchicalObject>>> lWalk = lChildren->GetEnumerator();
  while (lWalk->MoveNext() && !IsCancelled(pProgress)) {
    const Ref<IHierarchicalObject> lChild = lWalk->GetCurrent();
    CollectChildren(lChild, pCondition, pProgress, pRemoved);
    if (pCondition(lChild))
      pRemoved.append(lChild);
    pProgress->StepIt(1, QString(), QString());
  }
}

void TSearchResultList::DeleteConditional(const THierarchicalObjectCondition& pCondition,
                                          const Ref<IQivProgressControl>& pProgress)
{
  // pCondition runs while the exclusive lock is held, so it must not change this list.
  Ref<IQivProgressControl> lProgress = pProgress;
  if (!lProgress) {
    lProgress = CreateProgressControl(cDeleteProgressOptions, QString(), nullptr);
    lProgress->SetMax(GetCount());
  }
  QList<Ref<IHierarchicalObject>> lRemoved;
  {
    TWriteLockGuard lGuard(fLock);
    // Walks backwards so that removeAt does not shift rows still to be visited: with five rows,
    // removing index 3 moves row 4 down to 3, and the walk goes on at 2.
    for (qsizetype i = fList.size() - 1; i >= 0 && !IsCancelled(lProgress); --i) {
      const Ref<IHierarchicalObject> lItem = fList.at(i);
      CollectChildren(lItem, pCondition, lProgress, lRemoved);
      if (pCondition(lItem)) {
        lRemoved.append(lItem);
        fList.removeAt(i);
      }
      lProgress->StepIt(1, QString(), QString());
    }
    SyncCount();
  }
  // Runs after a cancellation too, since the rows taken out by then are already gone from the
  // list.
  for (const Ref<IHierarchicalObject>& lItem : lRemoved)
    Observers()->Notify(lItem, tvoRemove);
}

// ---- TSubfolderComparer -------------------------------------------------------------------

TSubfolderComparer::TSubfolderComparer(const Ref<ICancellationIndicator>& pCancellationToken)
    : fCancellationToken(pCancellationToken)
{
}

QString TSubfolderComparer::GetKey(const Ref<IHierarchicalObject>& pItem)
{
  QString lKey = pItem->GetFormattedString(TViewTypeHelper::ToMetaData(vt_DisplayPath));
  if (pItem->GetRoot() && lKey.isEmpty())
    return lKey;
  // The closing delimiter keeps a folder next to its contents. Compared character by character,
  // "/a", "/a-b", "/a/c" would put "/a-b" in between, as "-" sorts before "/"; with it the order
  // is "/a-b/", "/a/", "/a/c/".
  if (!TPath::EndsWithPathDelimiter(lKey))
    lKey += TPath::GetPathDelimiter(lKey);
  return lKey;
}

int TSubfolderComparer::Compare(const Ref<IHierarchicalObject>& Left, const Ref<IHierarchicalObject>& Right)
{
  if (fCancellationToken && fCancellationToken->IsCancellationRequested())
    return 1;
  return CompareTextLogical(GetKey(Left), GetKey(Right));
}
