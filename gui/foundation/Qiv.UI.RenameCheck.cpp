#include "gui/foundation/Qiv.UI.RenameCheck.h"

#include "core/threading/Qiv.Threading.Futures.h"
#include "fileops/Qiv.RootOperations.Meta.h"

bool CanRenameThroughRoot(const Ref<IHierarchicalObject>& pObject)
{
  if (!pObject)
    return false;
  const Ref<TMetaRootOperations> lOperations = Make<TMetaRootOperations>(nullptr, nullptr);
  return lOperations->CanInvoke(TShellCommand::Create(saRename), pObject);
}

bool RenameCheckAllows(const Ref<IHierarchicalObject>& pObject, const TRenameCheck& pCheck, uint64_t pTimeout)
{
  // The closure keeps the object and the check alive until the future has run, also when
  // the wait below gave up on it.
  const TRenameCheck lCheck = pCheck ? pCheck : TRenameCheck(&CanRenameThroughRoot);
  const Ref<IFuture<bool>> lFuture =
      TFuture<bool>::CreateAndQueue([lCheck, pObject] { return lCheck(pObject); }, nullptr);
  bool lAllowed = false;
  return lFuture->TryGetValue(pTimeout, lAllowed) == TTaskStatus::Completed && lAllowed;
}
