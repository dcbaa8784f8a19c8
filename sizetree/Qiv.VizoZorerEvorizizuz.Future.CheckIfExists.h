// Answers in the background whether an item of the tree still exists on its target (for
// file-system roots: whether its path exists). The scan-file reader queues one for the
// root element of every root it reads, so that an opened scan file can tell whether the
// scanned location is still there.
//
// The answer is False for an item without root or whose root has no IRootOperations.
// When the root's check raises, the future completes and a reader of its value gets that
// error. A check whose indicator is cancelled before the pool runs it stays cancelled.
#pragma once

#include "core/threading/Qiv.Threading.Futures.h"
#include "model/Qiv.Enumerators.Interfaces.h"

#include <exception>

class TCheckIfExists : public TFuture<bool>
{
public:
  // Not queued: add it to a pool as an IWorkItem.
  TCheckIfExists(const Ref<IHierarchicalObject>& pObject, Ref<ICancellationIndicator> pCancellationIndicator);

  static Ref<TCheckIfExists> CreateNoAdd(const Ref<IHierarchicalObject>& pObject,
                                         Ref<ICancellationIndicator> pCancellationIndicator);
  // Created and queued on the process-wide pool with priority Normal.
  static Ref<IFuture<bool>> CreateAndQueue(const Ref<IHierarchicalObject>& pObject,
                                           Ref<ICancellationIndicator> pCancellationIndicator);

  void DoWork() override;
  // The answer; raises the error of the root's check when it raised.
  bool GetResult() override;

private:
  const Ref<IHierarchicalObject> fObject;
  // The item's root, held from the start: the reader that queued the check may let go of
  // the tree before the pool runs it, and an item does not keep its root alive.
  const Ref<IHierarchicalRoot> fRoot;
  std::exception_ptr fError; // written by DoWork before the status says Completed
};
