#include "targets/outlook/Qiv.RootOperations.Outlook.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "platform/Platform.Errors.h"
#include "targets/outlook/Qiv.Enumerators.Outlook.h"
#include "targets/outlook/Qiv.Outlook.Service.h"

bool TOutlookOperations::SupportsCommand(const TShellCommand& pCommand, const Ref<IHierarchicalObject>&)
{
  switch (TShellAction(pCommand)) {
  case saDelete:
  case saDeleteNoUndo: return true;
  default: return false;
  }
}

Ref<IStream> TOutlookOperations::GetStream(const Ref<IHierarchicalObject>&, TStreamRetrieval)
{
  return nullptr;
}

void TOutlookOperations::InvokeOperation(const Ref<IHierarchicalObject>& pObject, const TShellCommand& pOperation)
{
  switch (TShellAction(pOperation)) {
  case saDelete:
  case saDeleteNoUndo:
  case saRename:
  case saPaste:
  case saCut:
  case saCreateNewFolder: {
    // Refused whether or not the root still has its service: nothing is written.
    if (const Ref<TOutlookService> lService = Supports<TOutlookService>(GetRemoteStorageService()))
      lService->RaiseReadOnly();
    throw EOSError(TOutlookService::ReadOnlyMessage(pObject ? pObject->GetFullPath() : QString()), ERROR_WRITE_PROTECT);
  }
  default: TBaseRemoteStorageRootOperations::InvokeOperation(pObject, pOperation); return;
  }
}

QString TOutlookOperations::ProtocolPrefix() const
{
  return TRDOEnumerator::ProtocolPrefix();
}

void RegisterOutlookOperations()
{
  TQivGlobalContainer::RegisterType<IRootOperations, TOutlookOperations>(TRDOEnumerator::ProtocolPrefix());
}
