#include "targets/remote/Qiv.RemoteStorage.RootOperations.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.FileAttributes.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.IO.Files.Temporary.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/files/Qiv.Streams.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/logging/Qiv.Utils.Debug.h"
#include "fileops/Qiv.RemoteStorage.Clipboard.h"
#include "fileops/Qiv.VizoZorerEvorizizuz.FileSystem.Operations.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileSystem.h"
#include "targets/remote/Qiv.RemoteStorage.Service.h"

#include <QUrl>

namespace {

// The last part of an address or path ("/"-delimited), trailing delimiters left aside.
QString LastRemoteNamePart(QString pPath)
{
  while (pPath.endsWith(u'/'))
    pPath.chop(1);
  return pPath.mid(pPath.lastIndexOf(u'/') + 1);
}

} // namespace

bool TBaseRemoteStorageRootOperations::IsSameProtocol(const QString& pPath) const
{
  return pPath.startsWith(ProtocolPrefix(), Qt::CaseInsensitive);
}

Ref<IRemoteStorageService> TBaseRemoteStorageRootOperations::GetRemoteStorageService()
{
  if (const Ref<IRemoteStorageServiceProvider> lProvider = Supports<IRemoteStorageServiceProvider>(fRoot))
    return lProvider->GetRemoteStorageService();
  return Supports<IRemoteStorageService>(fRoot);
}

Ref<IRemoteStorageService> TBaseRemoteStorageRootOperations::RequireService(const QString& pPath)
{
  if (const Ref<IRemoteStorageService> lService = GetRemoteStorageService())
    return lService;
  throw EOSError::CreateFromCodeWithInfo(ERROR_NOT_SUPPORTED, TBaseRemoteStorageService::ShownAddress(pPath));
}

void TBaseRemoteStorageRootOperations::DeleteRemoteObject(const Ref<IHierarchicalObject>& pObject, bool pPermanently)
{
  RequireService(pObject->GetFullPath())->Delete(pObject, pPermanently);
  NotifyViaRoot(pObject, tvoRemove);
}

void TBaseRemoteStorageRootOperations::DeleteRenamedSource(const Ref<IHierarchicalObject>& pObject,
                                                           const QString& pAddress)
{
  if (pObject->GetFullPath() == pAddress) {
    DeleteRemoteObject(pObject, true);
    return;
  }
  // The item was replaced meanwhile: the one now at the old address is deleted.
  const Ref<IHierarchicalElement> lNow =
      fRoot ? fRoot->GetElementByPath(pAddress, false, THierarchicalObjectTypes{htFile}, nullptr) : nullptr;
  if (!lNow)
    throw EOSError(ResStr("%1 was copied to its new name, but the old one could not be deleted: it is no longer in "
                          "the tree.")
                       .arg(TBaseRemoteStorageService::ShownAddress(pAddress)),
                   ERROR_FILE_NOT_FOUND);
  DeleteRemoteObject(Ref<IHierarchicalObject>(lNow), true);
}

bool TBaseRemoteStorageRootOperations::CanPaste(const Ref<IHierarchicalObject>& pObject)
{
  try {
    if (ReadRemoteClipboard(ProtocolPrefix()).IsEmpty())
      return false;
  } catch (const Exception&) {
    return false;
  }
  return pObject && pObject->IsFolder();
}

void TBaseRemoteStorageRootOperations::InvokeOperation(const Ref<IHierarchicalObject>& pObject,
                                                       const TShellCommand& pOperation)
{
  TDebugLog::LogMessage(ClassName() + QStringLiteral(".InvokeOperation(") + pOperation.ToString(true) +
                        QStringLiteral(") ") + (pObject ? pObject->GetFullPath() : QString()));
  switch (TShellAction(pOperation)) {
  case saCopy:
    if (pOperation.Destination.isEmpty())
      break; // the paths to the clipboard
    if (IsSameProtocol(pOperation.Destination)) {
      RequireService(pObject->GetFullPath())->CopyFile(pObject->GetFullPath(), pOperation.Destination);
      NotifyViaRoot(pOperation.Destination, tvoAdd);
    } else {
      DownloadTo(pObject, pOperation.Destination);
    }
    return;
  case saPaste:
    if (!pOperation.Destination.isEmpty()) {
      PasteInto(pObject, pOperation.Destination.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts), {});
    } else {
      const TRemoteClipboard lClipboard = ReadRemoteClipboard(ProtocolPrefix());
      PasteInto(pObject, lClipboard.Files, lClipboard.Addresses);
    }
    return;
  case saRename: {
    if (!pObject || pObject->IsFolder())
      break;
    if (!RenameTargetNameError(pOperation.Destination).isEmpty())
      throw EOSError::CreateFromCodeWithInfo(ERROR_INVALID_NAME, pOperation.Destination);
    // The address is read once: while the copy runs, a refresh of the folder (after an
    // earlier operation there) may replace the item in the size tree.
    const QString lAddress = pObject->GetFullPath();
    if (lAddress.isEmpty())
      throw EOSError::CreateFromCodeWithInfo(ERROR_FILE_NOT_FOUND, pObject->GetObjectName());
    // Addresses hold their names percent-encoded: so does the new one.
    const QString lNewAddress =
        lAddress.left(lAddress.lastIndexOf(u'/') + 1) + TURL::EncodePath(pOperation.Destination).mid(1);
    RequireService(lAddress)->CopyFile(lAddress, lNewAddress);
    DeleteRenamedSource(pObject, lAddress);
    if (const Ref<IViewTypeSetter> lSetter = Supports<IViewTypeSetter>(pObject))
      lSetter->SetValue(Own(vt_Name), pOperation.Destination);
    return;
  }
  case saDelete:
  case saDeleteNoUndo: DeleteRemoteObject(pObject, pOperation == saDeleteNoUndo); return;
  default: break;
  }
  TBaseRootOperations::InvokeOperation(pObject, pOperation);
}

void TBaseRemoteStorageRootOperations::OpenDownloadedCopy(const Ref<IHierarchicalObject>& pObject)
{
  if (!pObject || pObject->IsFolder())
    return; // folders are browsed, not opened
  // The desktop's handler is the dialog host's: a run without a window has none, and then
  // nothing is downloaded either.
  const Ref<IQivWebPageHost> lOpener = Supports<IQivWebPageHost>(TDialog::Host());
  if (!lOpener)
    return;
  const Ref<IRemoteStorageService> lService = RequireService(pObject->GetFullPath());
  const QString lName = LocalFileName(pObject);
  const QString lPlaced = TTemporaryFiles::Get(TPath::ExtractFileExtension(lName).mid(1),
                                               TPath::ExtractFullPathWithoutExtension(lName), true);
  const QString lLocal = TPath::GetParentFolder(lPlaced) + u'/' + lName;
  lService->Download(pObject, lLocal);
  TFile::AddAttributes(lLocal, FILE_ATTRIBUTE_READONLY);
  lOpener->OpenWebPage(QUrl::fromLocalFile(lLocal).toString(QUrl::FullyEncoded));
}

void TBaseRemoteStorageRootOperations::DownloadTo(const Ref<IHierarchicalObject>& pObject, const QString& pDestination)
{
  const QString lAddress = pObject->GetFullPath();
  const Ref<IRemoteStorageService> lService = RequireService(lAddress);
  if (pObject->IsFolder())
    throw EOSError::CreateFromCodeWithInfo(ERROR_NOT_SUPPORTED, TBaseRemoteStorageService::ShownAddress(lAddress));
  // The destination is the new local path, or a folder (not a link to one) to copy into.
  QString lTarget = pDestination;
  if (PathExists(lTarget, TItemKind::Folder, TFollowLinks::No))
    lTarget = TBaseUnixRemoteStorageService::IncludeTrailingSlash(lTarget) + pObject->GetObjectName();
  if (PathExists(lTarget, TItemKind::Any, TFollowLinks::No))
    throw EOSError::CreateFromCodeWithInfo(ERROR_ALREADY_EXISTS, lTarget);
  lService->Download(pObject, lTarget);
}

void TBaseRemoteStorageRootOperations::UploadInto(const QString& pLocalFile, const Ref<IHierarchicalObject>& pFolder)
{
  RequireService(pFolder->GetFullPath())->Upload(pLocalFile, pFolder, true);
}

void TBaseRemoteStorageRootOperations::PasteInto(const Ref<IHierarchicalObject>& pFolder, const QStringList& pFiles,
                                                 const QStringList& pAddresses)
{
  const QString lAddress = pFolder ? pFolder->GetFullPath() : QString();
  if (!pFolder || !pFolder->IsFolder())
    throw EOSError::CreateFromCodeWithInfo(ERROR_NOT_SUPPORTED, TBaseRemoteStorageService::ShownAddress(lAddress));
  const Ref<IRemoteStorageService> lService = RequireService(lAddress);
  for (const QString& lLocalFile : pFiles)
    UploadInto(lLocalFile, pFolder);
  const QString lFolder = TBaseUnixRemoteStorageService::IncludeTrailingSlash(lAddress);
  for (const QString& lSource : pAddresses)
    lService->CopyFile(lSource, lFolder + LastRemoteNamePart(lSource));
  NotifyViaRoot(pFolder, tvoChanged);
}

Ref<IStream> TBaseRemoteStorageRootOperations::ReadContentStream(
    const Ref<IHierarchicalObject>& pObject, TStreamRetrieval pRetrieval,
    const std::function<QByteArray(const QString& pAddress, int64_t pMaxSize)>& pRead)
{
  if (!pObject || pObject->GetHierarchicalObjectType() != htFile)
    return nullptr;
  const bool lNoRecall = pRetrieval == TStreamRetrieval::NoRecall;
  if (lNoRecall && pObject->GetSize() > cNoRecallMaxBytes)
    return nullptr;
  // The item's size may be unknown or out of date: the read itself stops at the limit.
  try {
    return Make<TReadOnlyBytesStream>(
        pRead(pObject->GetFullPath(), lNoRecall ? cNoRecallMaxBytes : TFile::cReadAllBytesLimit));
  } catch (const EOSError& lError) {
    if (lNoRecall && lError.ErrorCode == ERROR_FILE_TOO_LARGE)
      return nullptr;
    throw;
  }
}
