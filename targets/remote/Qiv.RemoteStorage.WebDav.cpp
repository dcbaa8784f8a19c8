#include "targets/remote/Qiv.RemoteStorage.WebDav.h"

#include "core/composition/Qiv.ServiceLocator.h"
#include "fileops/Qiv.VizoZorerEvorizizuz.FileSystem.Operations.h"
#include "platform/Platform.Errors.h"
#include "scanning/Korvalin.Root.h"

#include <QFileInfo>

namespace {

QString WithTrailingSlash(const QString& pPath)
{
  return pPath.endsWith(QLatin1Char('/')) ? pPath : pPath + QLatin1Char('/');
}

bool IsWebAddress(const QString& pText)
{
  return pText.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) ||
         pText.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive);
}

} // namespace

// ---- TWebDavStorageService ----------------------------------------------------------------

TWebDavStorageService::TWebDavStorageService(const QVariantList& pArguments)
    : TBaseUnixRemoteStorageService(pArguments)
{
  TURL lServer = GetBaseURL();
  lServer.Username.clear();
  lServer.Password.clear();
  fClient = std::make_shared<TWebDavClient>(lServer);
}

std::shared_ptr<const TWebDavClient> TWebDavStorageService::SignedInClient()
{
  try {
    Authenticate(false);
  } catch (const EOSError& lError) {
    if (lError.ErrorCode == ERROR_NOT_AUTHENTICATED || lError.ErrorCode == ERROR_CANCELLED)
      throw EOSError(ShownAddress(GetBaseURL()) + QStringLiteral(": ") + lError.Message(), lError.ErrorCode);
    throw;
  }
  return fClient;
}

void TWebDavStorageService::Request(const std::function<void(const TWebDavClient&)>& pRequest)
{
  bool lAnonymous = false;
  {
    std::lock_guard lGuard(fAnonymousLock);
    lAnonymous = fAnonymous;
  }
  try {
    pRequest(*SignedInClient());
    return;
  } catch (const EOSError& lError) {
    if (!lAnonymous || lError.ErrorCode != ERROR_NOT_AUTHENTICATED)
      throw;
  }
  {
    // The server asks for a login after all: the next sign-in looks for one. The first
    // thread that sees the refusal resets the sign-in, the others use what it brings.
    std::lock_guard lGuard(fAnonymousLock);
    if (fAnonymous) {
      fAnonymous = false;
      fAnonymousRefused = true;
      ResetAuthentication();
    }
  }
  pRequest(*SignedInClient());
}

void TWebDavStorageService::PerformAuthAttempt(const TURL& pURL)
{
  fClient->SetLogin(pURL.Username, pURL.Password);
  QString lPath = pURL.Path.isEmpty() ? QStringLiteral("/") : pURL.Path;
  fClient->Stat(lPath);
}

bool TWebDavStorageService::PerformAnonymousAttempt(const TURL& pURL)
{
  {
    std::lock_guard lGuard(fAnonymousLock);
    if (fAnonymousRefused)
      return false;
  }
  fClient->SetLogin(QString(), QString());
  try {
    fClient->Stat(pURL.Path.isEmpty() ? QStringLiteral("/") : pURL.Path);
  } catch (const EOSError& lError) {
    // 401: the server asks for a login. Every other failure passes.
    if (lError.ErrorCode == ERROR_NOT_AUTHENTICATED)
      return false;
    throw;
  }
  std::lock_guard lGuard(fAnonymousLock);
  fAnonymous = true;
  return true;
}

QString TWebDavStorageService::ServerPath(const QString& pAddress) const
{
  QString lPath;
  if (!fClient->IsOwnAddress(pAddress, lPath))
    throw EOSError::CreateFromCodeWithInfo(ERROR_INVALID_PARAMETER, ShownAddress(pAddress));
  return lPath;
}

bool TWebDavStorageService::Exists(const QString& pAddress)
{
  QString lPath;
  if (!fClient->IsOwnAddress(pAddress, lPath))
    return false;
  bool lExists = false;
  Request([&](const TWebDavClient& pClient) { lExists = pClient.Exists(lPath); });
  return lExists;
}

QByteArray TWebDavStorageService::ReadFile(const QString& pAddress, qint64 pMaxSize)
{
  const QString lPath = ServerPath(pAddress);
  QByteArray lContent;
  Request([&](const TWebDavClient& pClient) { lContent = pClient.ReadFile(lPath, pMaxSize); });
  return lContent;
}

void TWebDavStorageService::Delete(const Ref<IHierarchicalBase>& pObject, bool pPermanently)
{
  (void)pPermanently; // the server has no recycle bin
  const QString lPath = ServerPath(pObject->GetFullPath());
  const QString lTarget = pObject->IsFolder() ? WithTrailingSlash(lPath) : lPath;
  Request([&](const TWebDavClient& pClient) { pClient.Delete(lTarget); });
}

void TWebDavStorageService::Upload(const QString& pLocalFile, const Ref<IHierarchicalBase>& pTargetFolder,
                                   bool pPreserveTimeStamps)
{
  (void)pPreserveTimeStamps; // the server sets the times of what it receives
  const QString lFolder = WithTrailingSlash(ServerPath(pTargetFolder->GetFullPath()));
  const QString lTarget = lFolder + QFileInfo(pLocalFile).fileName();
  Request([&](const TWebDavClient& pClient) { pClient.Upload(pLocalFile, lTarget); });
}

void TWebDavStorageService::Download(const Ref<IHierarchicalBase>& pObject, const QString& pLocalPath)
{
  if (pObject->IsFolder())
    throw EOSError::CreateFromCodeWithInfo(ERROR_NOT_SUPPORTED, ShownAddress(pObject->GetFullPath()));
  const QString lSource = ServerPath(pObject->GetFullPath());
  Request([&](const TWebDavClient& pClient) { pClient.Download(lSource, pLocalPath); });
}

void TWebDavStorageService::CopyFile(const QString& pSource, const QString& pDestination)
{
  const QString lFrom = ServerPath(pSource);
  const QString lTo = ServerPath(pDestination);
  Request([&](const TWebDavClient& pClient) { pClient.Copy(lFrom, lTo); });
}

void TWebDavStorageService::CreateFolder(const QString& pBasePath, const QString& pRelativePath,
                                         const QString& pTemplateFolder)
{
  (void)pTemplateFolder;
  QString lPath = WithTrailingSlash(ServerPath(pBasePath));
  for (const QString& lPart : pRelativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    if (!RenameTargetNameError(lPart).isEmpty())
      throw EOSError::CreateFromCodeWithInfo(ERROR_INVALID_NAME, lPart);
    lPath += lPart + QLatin1Char('/');
    Request([&](const TWebDavClient& pClient) {
      if (!pClient.Exists(lPath))
        pClient.MakeFolder(lPath);
    });
  }
}

// ---- TWebDavRootOperations ----------------------------------------------------------------

TWebDavStorageService& TWebDavRootOperations::Service(const QString& pPath)
{
  if (auto* lService = dynamic_cast<TWebDavStorageService*>(GetRemoteStorageService().get()))
    return *lService;
  throw EOSError::CreateFromCodeWithInfo(ERROR_NOT_SUPPORTED, TBaseRemoteStorageService::ShownAddress(pPath));
}

Ref<IRemoteStorageService> TWebDavRootOperations::RequireService(const QString& pPath)
{
  return Ref<IRemoteStorageService>(&Service(pPath));
}

void TWebDavRootOperations::InvokeOperation(const Ref<IHierarchicalObject>& pObject, const TShellCommand& pOperation)
{
  if (pOperation == saCopy && IsWebAddress(pOperation.Destination)) {
    QString lTarget = pOperation.Destination;
    if (lTarget.endsWith(QLatin1Char('/')))
      lTarget += TURL::EncodePath(pObject->GetObjectName()).mid(1);
    Service(pObject->GetFullPath()).CopyFile(pObject->GetFullPath(), lTarget);
    NotifyViaRoot(lTarget, tvoAdd);
    return;
  }
  if (pOperation == saCreateNewFolder) {
    const QString lAddress = pObject->GetFullPath();
    if (!RenameTargetNameError(pOperation.Destination).isEmpty())
      throw EOSError::CreateFromCodeWithInfo(ERROR_INVALID_NAME, pOperation.Destination);
    TWebDavStorageService& lService = Service(lAddress);
    const QString lFolder = WithTrailingSlash(lService.ServerPath(lAddress)) + pOperation.Destination;
    lService.Request([&](const TWebDavClient& pClient) { pClient.MakeFolder(lFolder); });
    NotifyViaRoot(pObject, tvoChanged);
    return;
  }
  if (pOperation == saDelete) {
    DeleteRemoteObject(pObject, true); // no recycle bin on the server
    return;
  }
  if (pOperation == saOpen || pOperation == saDefault) {
    OpenDownloadedCopy(pObject);
    return;
  }
  TBaseRemoteStorageRootOperations::InvokeOperation(pObject, pOperation);
}

bool TWebDavRootOperations::CheckIfValid(const Ref<IHierarchicalObject>& pObject)
{
  if (!TBaseRemoteStorageRootOperations::CheckIfValid(pObject) || !pObject)
    return false;
  const QString lAddress = pObject->GetFullPath();
  return !lAddress.isEmpty() && Service(lAddress).Exists(lAddress);
}

Ref<IStream> TWebDavRootOperations::GetStream(const Ref<IHierarchicalObject>& pObject, TStreamRetrieval pRetrieval)
{
  try {
    return ReadContentStream(pObject, pRetrieval, [this](const QString& pAddress, int64_t pMaxSize) {
      return Service(pAddress).ReadFile(pAddress, pMaxSize);
    });
  } catch (const EOSError& lError) {
    if ((lError.ErrorCode == ERROR_CANCELLED || lError.ErrorCode == ERROR_NOT_AUTHENTICATED) && fRoot)
      fRoot->SetState(fRoot->GetState() & ~rsModifiable);
    throw;
  }
}

bool TWebDavRootOperations::SupportsCommand(const TShellCommand& pCommand, const Ref<IHierarchicalObject>& pObject)
{
  if (pCommand == saCopy || pCommand == saCut || pCommand == saCreateNewFolder || pCommand == saDeleteNoUndo)
    return true;
  if (pCommand == saOpen || pCommand == saDefault)
    return !pObject || pObject->GetHierarchicalObjectType() == htFile;
  if (pCommand == saPaste)
    return CanPaste(pObject);
  if (pCommand == saRename)
    return pObject && !pObject->IsFolder() && pObject->GetHierarchicalObjectType() != htFileCollection;
  return false;
}

void RegisterWebDavTarget()
{
  TWebDavEnumerator::Register();
  const QString lPrefix = TWebDavEnumerator::ProtocolPrefix();
  TQivGlobalContainer::RegisterType<IRemoteStorageService, TWebDavStorageService>(lPrefix);
  TQivGlobalContainer::RegisterType<IHierarchicalRoot, TCustomUnixRoot>(lPrefix);
  TQivGlobalContainer::RegisterType<IRootOperations, TWebDavRootOperations>(lPrefix);
}
