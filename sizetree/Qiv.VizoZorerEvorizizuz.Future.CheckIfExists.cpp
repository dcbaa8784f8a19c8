#include "sizetree/Qiv.VizoZorerEvorizizuz.Future.CheckIfExists.h"

#include "model/Qiv.RootOperations.Interfaces.h"

TCheckIfExists::TCheckIfExists(const Ref<IHierarchicalObject>& pObject,
                               Ref<ICancellationIndicator> pCancellationIndicator)
    : TFuture<bool>(std::move(pCancellationIndicator))
    , fObject(pObject)
    , fRoot(pObject ? pObject->GetRoot() : nullptr)
{
}

Ref<TCheckIfExists> TCheckIfExists::CreateNoAdd(const Ref<IHierarchicalObject>& pObject,
                                                Ref<ICancellationIndicator> pCancellationIndicator)
{
  return Make<TCheckIfExists>(pObject, std::move(pCancellationIndicator));
}

Ref<IFuture<bool>> TCheckIfExists::CreateAndQueue(const Ref<IHierarchicalObject>& pObject,
                                                  Ref<ICancellationIndicator> pCancellationIndicator)
{
  Ref<TCheckIfExists> lCheck = CreateNoAdd(pObject, std::move(pCancellationIndicator));
  TWorkerPool::GlobalInstance()->AddWorkItem(Ref<IWorkItem>(lCheck), TPriority::Normal);
  return lCheck;
}

void TCheckIfExists::DoWork()
{
  // An item of a disposed tree has no root any more: not found.
  if (!fObject || !fRoot || !fObject->GetRoot())
    return;
  const Ref<IRootOperations> lOperations = Supports<IRootOperations>(fRoot);
  if (!lOperations)
    return; // no root, or one without file operations: not found
  try {
    SetResult(lOperations->CheckIfValid(fObject));
  } catch (...) {
    // The pool would turn a raising work item into a cancelled one and the reader would
    // see a plain False; the reader of the value gets the error instead.
    fError = std::current_exception();
  }
}

bool TCheckIfExists::GetResult()
{
  // The pool publishes the Completed status after DoWork returned (release/acquire), so a
  // reader that saw it finished sees fError; before that fError is not read.
  if (GetStatus() == TTaskStatus::Completed && fError)
    std::rethrow_exception(fError);
  return TFuture<bool>::GetResult();
}
