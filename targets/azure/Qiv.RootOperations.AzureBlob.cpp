#include "targets/azure/Qiv.RootOperations.AzureBlob.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/net/Qiv.Net.Retry.h"
#include "core/threading/Qiv.SysUtils.h"
#include "fileops/Qiv.RemoteStorage.Clipboard.h"
#include "fileops/Qiv.VizoZorerEvorizizuz.FileSystem.Operations.h"
#include "platform/Platform.Errors.h"
#include "targets/azure/Qiv.Enumerators.AzureBlob.h"

namespace {

bool MeansExistsButUnreachable(uint32_t pCode)
{
  return TSystem::IsAccessDeniedError(pCode);
}

// The address of a container's blob or folder, the name percent-encoded.
QString BlobAddress(const QString& pContainer, const QString& pBlobName)
{
  return TAzureBlobEnumerator::ProtocolPrefix() + QStringLiteral("//") + pContainer +
         (pBlobName.isEmpty() ? QStringLiteral("/") : TURL::EncodePath(pBlobName));
}

} // namespace

Ref<IAzureStorageService> TAzureBlobOperations::GetAzureService()
{
  const Ref<IAzureStorageService> lService = Supports<IAzureStorageService>(GetRemoteStorageService());
  if (!lService)
    throw EInvalidOperation(ResStr("An AzureStorageService is required to perform this operation."));
  return lService;
}

bool TAzureBlobOperations::SupportsCommand(const TShellCommand& pCommand, const Ref<IHierarchicalObject>& pObject)
{
  switch (TShellAction(pCommand)) {
  case saDefault:
  case saOpen: return !pObject || pObject->GetHierarchicalObjectType() == htFile;
  case saCopy:
  case saCut:
  case saRename:
  case saDeleteNoUndo: return true;
  case saPaste: return CanPaste(pObject);
  default: return false;
  }
}

bool TAzureBlobOperations::CheckIfValid(const Ref<IHierarchicalObject>& pObject)
{
  if (!TBaseRemoteStorageRootOperations::CheckIfValid(pObject))
    return false;
  const QString lPath = pObject->GetFullPath();
  if (lPath.isEmpty() || !lPath.startsWith(QStringLiteral("azureblob://")))
    return false;
  Ref<IAzureStorageService> lClone;
  try {
    lClone = GetAzureService()->Clone();
  } catch (const EOSError& lError) {
    if (lError.ErrorCode == ERROR_CANCELLED)
      GetAzureService()->SetWasCanceled(true);
    return MeansExistsButUnreachable(lError.ErrorCode);
  }
  TURL lUrl;
  if (lClone->GetWasCanceled() || !TURL::TryParse(lPath, lUrl))
    return false;
  const QString lContainer = lUrl.Host.toLower();
  const QString lFolderPath = TAzureRemoteStorageService::ExtractSubPath(lUrl);
  if (lClone->GetAuthenticationState() != TAuthenticationState::Authenticated) {
    try {
      lClone->Authenticate(false);
    } catch (const EOSError& lError) {
      if (lError.ErrorCode == ERROR_NOT_AUTHENTICATED)
        return false;
    }
    if (lClone->GetAuthenticationState() != TAuthenticationState::Authenticated)
      return false;
  }
  const std::unique_ptr<TAzureBlobService> lClient = lClone->CreateBlobService();
  if (pObject->IsFolder())
    return TAzureRemoteStorageService::CheckFolderPath(lContainer, lFolderPath, *lClient);
  TCloudResponseInfo lResponse;
  lClient->GetBlobProperties(lContainer, TAzureRemoteStorageService::ExcludeTrailingSlashes(lFolderPath), lResponse);
  return lResponse.StatusCode == 200;
}

bool TAzureBlobOperations::FolderExists(const QString& pContainer, const QString& pPath)
{
  return TAzureRemoteStorageService::CheckFolderPath(pContainer, pPath, *GetAzureService()->CreateBlobService());
}

void TAzureBlobOperations::DeleteFolderContents(const QString& pContainer, const QString& pPath)
{
  const Ref<IAzureStorageService> lService = GetAzureService();
  TCloudRetry::Run(TCloudRetry::BlobForm(), [&] {
    const Ref<TAzureBlobEnumerator> lLevel =
        Make<TAzureBlobEnumerator>(lService, pContainer, TBaseUnixRemoteStorageService::IncludeTrailingSlash(pPath),
                                   THierarchicalEnumeratorOptions::Empty(), true);
    while (lLevel->Next()) {
      if (lLevel->IsFolder())
        DeleteFolderContents(pContainer, TAzureRemoteStorageService::GetFullBlobName(lLevel->GetFullPath(), false));
      lService->Delete(lLevel, false);
    }
  });
}

void TAzureBlobOperations::CopyFolder(const QString& pContainer, const QString& pFrom, const QString& pTo)
{
  const Ref<IAzureStorageService> lService = GetAzureService();
  const QString lSourcePrefix =
      TBaseUnixRemoteStorageService::IncludeTrailingSlash(TAzureRemoteStorageService::GetFullBlobName(pFrom, false));
  const QString lTargetPrefix =
      TBaseUnixRemoteStorageService::IncludeTrailingSlash(TAzureRemoteStorageService::GetFullBlobName(pTo, false));
  TCloudRetry::Run(TCloudRetry::BlobForm(), [&] {
    const Ref<TAzureBlobEnumerator> lLevel =
        Make<TAzureBlobEnumerator>(lService, pContainer, lSourcePrefix, THierarchicalEnumeratorOptions::Empty(), true);
    while (lLevel->Next()) {
      const QString lSource =
          BlobAddress(pContainer, TAzureRemoteStorageService::GetFullBlobName(lLevel->GetFullPath(), false));
      const QString lTarget = BlobAddress(pContainer, lTargetPrefix + lLevel->GetObjectName());
      if (lLevel->IsFolder())
        CopyFolder(pContainer, TBaseUnixRemoteStorageService::IncludeTrailingSlash(lSource),
                   TBaseUnixRemoteStorageService::IncludeTrailingSlash(lTarget));
      else
        lService->CopyFile(lSource, lTarget);
    }
  });
}

void TAzureBlobOperations::InvokeOperation(const Ref<IHierarchicalObject>& pObject, const TShellCommand& pOperation)
{
  TURL lUrl;
  const QString lFullPath = pObject ? pObject->GetFullPath() : QString();
  try {
    lUrl = TURL::Create(lFullPath);
  } catch (const EConvertError& lError) {
    throw EOSError(lError.Message(), ERROR_NOT_SUPPORTED);
  }
  const QString lContainer = lUrl.Host.toLower();
  const QString lFolderPath = TAzureRemoteStorageService::ExtractSubPath(lUrl);
  const bool lFolder = pObject->IsFolder();
  // A folder's address after a rename: its parent's address and the new name.
  const auto lRenamedFolder = [&] {
    const QString lOwn = TAzureRemoteStorageService::ExcludeTrailingSlashes(lFolderPath);
    const QString lParent = lOwn.contains(u'/') ? lOwn.left(lOwn.lastIndexOf(u'/') + 1) : QString();
    return BlobAddress(lContainer, lParent + pOperation.Destination + u'/');
  };
  switch (TShellAction(pOperation)) {
  case saDefault:
  case saOpen: Open(pObject); return;
  case saDelete:
  case saDeleteNoUndo:
    if (lFolder) {
      if (!FolderExists(lContainer, lFolderPath))
        return; // gone already: nothing to delete
      DeleteFolderContents(lContainer, lFolderPath);
    }
    DeleteRemoteObject(pObject, true);
    return;
  case saRename:
    if (!lFolder)
      break; // a blob: the server-side copy and the delete of the base
    if (!RenameTargetNameError(pOperation.Destination).isEmpty())
      throw EOSError::CreateFromCodeWithInfo(ERROR_INVALID_NAME, pOperation.Destination);
    CopyFolder(lContainer, BlobAddress(lContainer, lFolderPath), lRenamedFolder());
    if (const Ref<IViewTypeSetter> lSetter = Supports<IViewTypeSetter>(pObject))
      lSetter->SetValue(Own(vt_Name), pOperation.Destination);
    DeleteFolderContents(lContainer, lFolderPath);
    return;
  case saPaste:
    if (!lFolder)
      break; // a blob: the inherited paste refuses it
    if (IsFolderCopyName(pOperation.Destination)) {
      // A copy of the folder beside it (inside it for the container's top) under the name.
      const QString lCopy =
          lFolderPath.isEmpty() ? BlobAddress(lContainer, pOperation.Destination + u'/') : lRenamedFolder();
      if (FolderExists(lContainer, lFolderPath)) {
        CopyFolder(lContainer, BlobAddress(lContainer, lFolderPath), lCopy);
        NotifyViaRoot(lCopy, tvoAdd);
      }
      return;
    }
    if (pOperation.Destination.isEmpty()) {
      PasteClipboardInto(pObject, lContainer);
      return;
    }
    break; // local files named by the command: uploads
  case saCreateNewFolder:
    throw EOSError(ResStr("Azure Blob Storage does not support adding empty folders."), ERROR_NOT_SUPPORTED);
  default: break;
  }
  TBaseRemoteStorageRootOperations::InvokeOperation(pObject, pOperation);
}

bool TAzureBlobOperations::IsFolderCopyName(const QString& pDestination)
{
  return !pDestination.isEmpty() && !pDestination.contains(u'/') && !pDestination.contains(u'\r') &&
         !pDestination.contains(u'\n') && RenameTargetNameError(pDestination).isEmpty();
}

void TAzureBlobOperations::PasteClipboardInto(const Ref<IHierarchicalObject>& pFolder, const QString& pContainer)
{
  const TRemoteClipboard lClipboard = ReadRemoteClipboard(ProtocolPrefix());
  // Folders of the container are copied blob by blob; files and blobs as the base pastes.
  QStringList lBlobs;
  const QString lTarget =
      TBaseUnixRemoteStorageService::IncludeTrailingSlash(TURL::Create(pFolder->GetFullPath()).Path.mid(1));
  for (const QString& lSource : lClipboard.Addresses) {
    if (!lSource.endsWith(u'/')) {
      lBlobs << lSource;
      continue;
    }
    TURL lUrl;
    if (!TURL::TryParse(lSource, lUrl) || lUrl.Host.toLower() != pContainer)
      throw EOSError::CreateFromCodeWithInfo(ERROR_NOT_SUPPORTED, TBaseRemoteStorageService::ShownAddress(lSource));
    const QString lSourcePrefix = TAzureRemoteStorageService::ExtractSubPath(lUrl);
    // A folder does not go into itself or below itself.
    if (lTarget.startsWith(lSourcePrefix))
      throw EOSError::CreateFromCodeWithInfo(ERROR_INVALID_PARAMETER, TBaseRemoteStorageService::ShownAddress(lSource));
    const QString lName = TPath::ExtractFileName(TAzureRemoteStorageService::ExcludeTrailingSlashes(lUrl.Path));
    CopyFolder(pContainer, BlobAddress(pContainer, lSourcePrefix), BlobAddress(pContainer, lTarget + lName + u'/'));
  }
  PasteInto(pFolder, lClipboard.Files, lBlobs);
}

void TAzureBlobOperations::Open(const Ref<IHierarchicalObject>& pObject)
{
  if (!pObject || pObject->IsFolder())
    return;          // folders are browsed, not opened
  GetAzureService(); // the target's own service, or EInvalidOperation
  OpenDownloadedCopy(pObject);
}

Ref<IStream> TAzureBlobOperations::GetStream(const Ref<IHierarchicalObject>& pObject, TStreamRetrieval pRetrieval)
{
  if (!pObject || pObject->GetHierarchicalObjectType() != htFile)
    return nullptr;
  if (pRetrieval == TStreamRetrieval::NoRecall && pObject->GetSize() > cNoRecallMaxBytes)
    return nullptr;
  try {
    return GetAzureService()->GetStream(pObject);
  } catch (const EOSError& lError) {
    if ((lError.ErrorCode == ERROR_CANCELLED || lError.ErrorCode == ERROR_NOT_AUTHENTICATED) && fRoot)
      fRoot->SetState(fRoot->GetState() & ~rsModifiable);
    throw;
  }
}
