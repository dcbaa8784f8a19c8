#include "targets/outlook/Qiv.RootOperations.Outlook.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "platform/Platform.Errors.h"
#include "targets/outlook/Qiv.Enumerators.Outlook.h"
#include "targets/outlook/Qiv.Outlook.Service.h"

bool TOutlookOperations::SupportsCommand(const TShellCommand& pCommand, const Ref<IHierarchicalObject>& pObject)
{
  switch (TShellAction(pCommand)) {
  case saDelete:
  case saDeleteNoUndo: return true;
  case saDefault: return !pObject || !pObject->IsFolder(); // only items can be opened
  default: return false;
  }
}

QString TOutlookOperations::GetActionCaption(TShellAction pAction)
{
  return pAction == saDefault ? QStringLiteral("Open") : TBaseRemoteStorageRootOperations::GetActionCaption(pAction);
}

Ref<TOutlookService> TOutlookOperations::Service(const Ref<IHierarchicalObject>& pObject)
{
  if (const Ref<TOutlookService> lService = Supports<TOutlookService>(GetRemoteStorageService()))
    return lService;
  QString lFile, lInside;
  if (!TRDOEnumerator::SplitAddress(pObject->GetFullPath(), lFile, lInside))
    throw EOSError::CreateFromCodeWithInfo(ERROR_PATH_NOT_FOUND, pObject->GetFullPath());
  return Make<TOutlookService>(lFile);
}

Ref<IStream> TOutlookOperations::GetStream(const Ref<IHierarchicalObject>& pObject, TStreamRetrieval pRetrieval)
{
  if (!pObject || pObject->IsFolder())
    return nullptr;
  return ReadContentStream(pObject, pRetrieval, [this, pObject](const QString&, int64_t pMaxSize) {
    QByteArray lBytes = Service(pObject)->MessageFileOf(Ref<IHierarchicalBase>(pObject));
    if (lBytes.size() > pMaxSize)
      throw EOSError::CreateFromCodeWithInfo(ERROR_FILE_TOO_LARGE, pObject->GetFullPath());
    return lBytes;
  });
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
  case saDefault:
    if (pObject && !pObject->IsFolder())
      Service(pObject)->DisplayItem(Ref<IHierarchicalBase>(pObject));
    return;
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
