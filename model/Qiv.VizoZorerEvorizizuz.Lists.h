// Two small lists of the data model:
// - TSearchResultList: the observable, thread-safe list of search results of a window. It
//   follows the scan roots of the searches (so that a root's item changes reach the
//   list's observers), tells its observers about removals also of items shown under a
//   group, and removes results by a condition.
// - TSubfolderComparer: orders items by display path so that every folder comes directly
//   before its sub-folders (duplicate finder, file operations).
#pragma once

#include "core/containers/Qiv.Generics.Lists.h"
#include "core/threading/Qiv.Progress.h"
#include "core/threading/Qiv.Threading.h"
#include "model/Qiv.Enumerators.Interfaces.h"
#include "model/Qiv.ScanRoots.Interfaces.h"

#include <functional>

using THierarchicalObjectCondition = std::function<bool(const Ref<IHierarchicalObject>& pObject)>;

// Removes the items of a list (and the children of its groups) that meet a condition.
class IDeleteConditional : public virtual IInterface
{
public:
  // pProgress may be nil (a progress control is then made); its cancellation stops the
  // walk between items, keeping what was removed so far.
  virtual void DeleteConditional(const THierarchicalObjectCondition& pCondition,
                                 const Ref<IQivProgressControl>& pProgress) = 0;
};

// The scan roots of the searches: an observable list (tvoAdd and tvoRemove of roots) that
// can be walked. Each root announces changes of its items as an
// IObservable<Ref<IHierarchicalObject>>.
class ISearchRootList : public virtual IRootObservable, public virtual IEnumerable<Ref<IHierarchicalRoot>>
{
};

// Threads: changed under the list's exclusive lock; item changes arrive from scan threads
// and are only passed on. Observers are told after the lock is released, so they may read
// the list.
// A row and the rows below it hold each other (the child its parent, the parent its child
// list): this takes every row below pRow, at any depth, off its parent, so that each is
// freed with its last outside reference. The found items are left as they are.
void DetachChildRows(const Ref<IHierarchicalObject>& pRow);

class TSearchResultList : public TObservableConcurrentList<Ref<IHierarchicalObject>>,
                          public virtual IRootObserver,
                          public virtual IObserver<Ref<IHierarchicalObject>>,
                          public virtual IDeleteConditional
{
public:
  // pRoots: the root list of the search container (may be nil: no roots are followed).
  explicit TSearchResultList(const Ref<ISearchRootList>& pRoots);

  // Subscribes to the root list and to every root already in it.
  void AfterConstruction() override;
  // Unsubscribes from every root and from the root list, lets the rows' child rows go
  // (DetachChildRows), then empties the list.
  void Dispose() override;

  // A root added to the searches is followed, a removed one no longer; other operations
  // are ignored.
  void Update(const Ref<IHierarchicalRoot>& pRoot, TElementOperation pOperation) override;
  // tvoChanged of an item is passed on to the observers; other operations are ignored.
  void Update(const Ref<IHierarchicalObject>& pItem, TElementOperation pOperation) override;

  // The former index of the item, or -1; observers hear tvoRemove even when the item was
  // not in the list (it may be shown under a group).
  int Remove(const Ref<IHierarchicalObject>& pItem) override;

  void DeleteConditional(const THierarchicalObjectCondition& pCondition,
                         const Ref<IQivProgressControl>& pProgress) override;

private:
  void Follow(const Ref<IHierarchicalRoot>& pRoot, bool pSubscribe);
  // Collects the children of a group that meet the condition, depth-first.
  void CollectChildren(const Ref<IHierarchicalObject>& pGroup, const THierarchicalObjectCondition& pCondition,
                       const Ref<IQivProgressControl>& pProgress, QList<Ref<IHierarchicalObject>>& pRemoved);

  const Ref<ISearchRootList> fRoots;
};

class TSubfolderComparer : public TInterfacedObject, public virtual IComparer<Ref<IHierarchicalObject>>
{
public:
  // pCancellationToken may be nil.
  explicit TSubfolderComparer(const Ref<ICancellationIndicator>& pCancellationToken);

  // 1 once the token reports cancellation (a cancelled sort ends quickly); otherwise the
  // logical order of the display paths with a trailing delimiter.
  int Compare(const Ref<IHierarchicalObject>& Left, const Ref<IHierarchicalObject>& Right) override;

  // The display path with a trailing delimiter (the delimiter of the item's target); an
  // item with a root and an empty path keeps the empty text.
  static QString GetKey(const Ref<IHierarchicalObject>& pItem);

protected:
  const Ref<ICancellationIndicator> fCancellationToken;
};
