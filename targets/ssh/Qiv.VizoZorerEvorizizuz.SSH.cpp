/*
 * Turns the items of an "ssh:" root into host paths and hands the work on them to the root's
 * communicator. InvokeOperation picks out rename, new folder and delete, and leaves other commands
 * to the base class. The methods that reach the host from here ask GetCommunicator for the
 * connection each time, which also renews its permission to reconnect. Rename and new folder check
 * the name first, rename and upload then ask whether the target exists, and only after that is the
 * host changed. Problems leave as EOSError, so the steps after a failed one do not run.
 */
#include "targets/ssh/Qiv.VizoZorerEvorizizuz.SSH.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/logging/Qiv.Utils.Debug.h"
#include "fileops/Qiv.VizoZorerEvorizizuz.FileSystem.Operations.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileSystem.h"

#include <QFileInfo>
#include <algorithm>
#include <cstring>

void TSSHRootOperations::Register()
{
  TQivGlobalContainer::RegisterType<IRootOperations, TSSHRootOperations>(QStringLiteral("ssh:"));
}

Ref<TUnixCommunicator> TSSHRootOperations::GetCommunicator(const QString& pPath)
{
  // Stays empty when the root offers no storage service. The cast below then gives null, as it
  // does for a service of another kind, so both cases end in the same error.
  Ref<IRemoteStorageService> lService;
  if (const Ref<IRemoteStorageServiceProvider> lProvider = Supports<IRemoteStorageServiceProvider>(fRoot))
    lService = lProvider->GetRemoteStorageService();
  if (auto* lCommunicator = dynamic_cast<TUnixCommunicator*>(lService.get())) {
    // Each operation on the host may open a lost connection once more, also after the
    // scan (or an earlier operation) used that for its own loss.
    lCommunicator->AllowReopening();
    return Ref<TUnixCommunicator>(lCommunicator);
  }
  throw EOSError::CreateFromCodeWithInfo(ERROR_NOT_SUPPORTED, TBaseRemoteStorageService::ShownAddress(pPath));
}

Ref<IRemoteStorageService> TSSHRootOperations::RequireService(const QString& pPath)
{
  // The base's operations get their service here, so they too may reopen a lost connection once.
  return GetCommunicator(pPath);
}

void TSSHRootOperations::InvokeOperation(const Ref<IHierarchicalObject>& pObject, const TShellCommand& pOperation)
{
  if (pOperation == saRename) {
    Rename(pObject, pOperation.Destination);
    return;
  }
  if (pOperation == saCreateNewFolder) {
    CreateNewFolder(pObject, pOperation.Destination);
    return;
  }
  // The host has no recycle bin: every delete is final.
  if (pOperation == saDelete) {
    DeleteRemoteObject(pObject, true);
    return;
  }
  TBaseRemoteStorageRootOperations::InvokeOperation(pObject, pOperation);
}

void TSSHRootOperations::Rename(const Ref<IHierarchicalObject>& pObject, const QString& pNewName)
{
  // Without this return an unchanged name would be found on the host as the item itself and be
  // refused as already existing.
  if (pNewName == pObject->GetObjectName())
    return;
  if (!RenameTargetNameError(pNewName).isEmpty())
    throw EOSError::CreateFromCodeWithInfo(ERROR_INVALID_NAME, pNewName);
  const QString lAddress = pObject->GetFullPath();
  QString lFolder;
  QString lName;
  if (!TUnixCommunicator::SplitHostPath(lAddress, lFolder, lName))
    throw EOSError::CreateFromCodeWithInfo(ERROR_INVALID_NAME, TBaseRemoteStorageService::ShownAddress(lAddress));
  const Ref<TUnixCommunicator> lCommunicator = GetCommunicator(lAddress);
  if (lCommunicator->Exists(TBaseUnixRemoteStorageService::IncludeTrailingSlash(lFolder) + pNewName))
    throw EOSError::CreateFromCodeWithInfo(ERROR_ALREADY_EXISTS, pNewName);
  lCommunicator->Rename(lFolder, lName, pNewName);
  // Reached only when the host's rename has not raised, so the item keeps its old name after a
  // failure.
  if (const Ref<IViewTypeSetter> lSetter = Supports<IViewTypeSetter>(pObject))
    lSetter->SetValue(Own(vt_Name), pNewName);
}

void TSSHRootOperations::CreateNewFolder(const Ref<IHierarchicalObject>& pParentFolder, const QString& pName)
{
  const QString lAddress = pParentFolder->GetFullPath();
  // An item of another protocol is passed over without an error and without a notification.
  if (!IsSameProtocol(lAddress))
    return;
  if (!RenameTargetNameError(pName).isEmpty())
    throw EOSError::CreateFromCodeWithInfo(ERROR_INVALID_NAME, pName);
  GetCommunicator(lAddress)->CreateFolder(lAddress, pName, QString());
  NotifyViaRoot(pParentFolder, tvoChanged);
}

void TSSHRootOperations::UploadInto(const QString& pLocalFile, const Ref<IHierarchicalObject>& pFolder)
{
  const QString lAddress = pFolder->GetFullPath();
  const Ref<TUnixCommunicator> lCommunicator = GetCommunicator(lAddress);
  // The target takes only the last part of the local path: "/home/ann/a.txt" put into "/srv" is
  // looked for as "/srv/a.txt".
  const QString lTarget = TBaseUnixRemoteStorageService::IncludeTrailingSlash(TUnixCommunicator::HostPath(lAddress)) +
                          QFileInfo(pLocalFile).fileName();
  if (lCommunicator->Exists(lTarget))
    throw EOSError::CreateFromCodeWithInfo(ERROR_ALREADY_EXISTS, lTarget);
  lCommunicator->Upload(pLocalFile, pFolder, true);
}

bool TSSHRootOperations::CheckIfValid(const Ref<IHierarchicalObject>& pObject)
{
  TBaseRemoteStorageRootOperations::CheckIfValid(pObject);
  const QString lAddress = pObject->GetFullPath();
  return GetCommunicator(lAddress)->Exists(TUnixCommunicator::HostPath(lAddress));
}

Ref<IStream> TSSHRootOperations::GetStream(const Ref<IHierarchicalObject>& pObject, TStreamRetrieval pRetrieval)
{
  // The communicator is fetched inside the callback, so it is asked for only if the base gets as
  // far as reading.
  return ReadContentStream(pObject, pRetrieval, [this](const QString& pAddress, int64_t pMaxSize) {
    return GetCommunicator(pAddress)->ReadFile(TUnixCommunicator::HostPath(pAddress), pMaxSize);
  });
}

bool TSSHRootOperations::SupportsCommand(const TShellCommand& pCommand, const Ref<IHierarchicalObject>& pObject)
{
  if (pCommand == saCopy || pCommand == saCut || pCommand == saCreateNewFolder || pCommand == saDeleteNoUndo)
    return true;
  if (pCommand == saPaste)
    return CanPaste(pObject);
  // Without an item the rename is offered, and the type is asked only of an item that exists.
  if (pCommand == saRename)
    return !pObject || pObject->GetHierarchicalObjectType() != htFileCollection;
  return false;
}
