// Small work items that refine the rows of a search after its walk:
// - TCheckExistenceWorkItem: asks the root of one row whether the item still exists and
//   answers through one of two callbacks (the path-list import uses it);
// - TSearchDirectorySizeWorkItem: walks the folder of one row with size summing and adds
//   its direct children as child rows (the expandable result view starts it when a folder
//   row is opened).
//
// Threads: both run on a pool; their callbacks and child rows are made on the worker
// thread, so what the callbacks touch must be safe from any thread (the result lists are).
#pragma once

#include "core/threading/Qiv.Threading.h"
#include "model/Qiv.Enumerators.Interfaces.h"
#include "search/engine/Search.Threads.h"

#include <functional>

// A callback that receives one row.
using TItemEvent = std::function<void(const Ref<IHierarchicalObject>& pItem)>;

class TCheckExistenceWorkItem : public TBasicWorkItem
{
public:
  // pOnWorkDone runs on the worker thread. Either callback may be empty (then skipped).
  TCheckExistenceWorkItem(const Ref<IHierarchicalObject>& pItem, const Ref<ICancellationIndicator>& pCancellationToken,
                          const TWorkDoneEvent& pOnWorkDone, const TItemEvent& pOnExistanceConfirmed,
                          const TItemEvent& pOnItemInvalid);

  // Nothing once the token is cancelled. Confirmed when the item's root answers
  // IRootOperations and its check says the item exists; invalid otherwise, also when the
  // check itself fails.
  void DoWork() override;

private:
  const Ref<IHierarchicalObject> fItem;
  const TItemEvent fOnExistanceConfirmed;
  const TItemEvent fOnItemInvalid;
};

class TSearchDirectorySizeWorkItem : public TBasicWorkItem
{
public:
  // pObject: the folder row to fill; its children become rows below it.
  explicit TSearchDirectorySizeWorkItem(const Ref<IHierarchicalObject>& pObject);

  // Enumerates the row's folder with the settings' enumerator flags; every sub-folder is
  // walked to its end first, so that its row shows the totals of its whole subtree. Waits
  // while paused and stops when cancelled. Folders that are links are entered only when
  // the flags follow links, and never one that is already a folder above. Errors go to
  // the default exception handler (level error) and end the item.
  void DoWork() override;

private:
  // False once cancelled; waits while paused.
  bool Proceed();
  // Drives the whole subtree of the current item of pEnumerator (a folder).
  void SummarizeSubtree(const Ref<IHierarchicalEnumerator>& pEnumerator, QSet<TFolderIdentity> pAbove);
  bool MayEnter(const Ref<IHierarchicalEnumerator>& pItem, QSet<TFolderIdentity>& pAbove) const;

  const Ref<IHierarchicalObject> fObject;
  bool fFollowLinks = false;
};
