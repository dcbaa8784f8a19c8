/*
 * Carries out the commands on "s3:" and "s3c:" roots: probing, deleting, creating folders and
 * opening streams, with the rest passed to the base class. Each operation takes the root's service
 * through GetS3Service, so a root without an S3 service ends in an error and not in a null
 * pointer. The delete path sets the bucket on that shared service before it lists or deletes by
 * key, while the probe in CheckIfValid sets it on a clone. For compatible stores the bucket
 * segment is cut from a key before the key is used.
 */
#include "targets/s3/Qiv.RootOperations.S3.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/logging/Qiv.Debug.h"
#include "core/threading/Qiv.SysUtils.h"
#include "model/Qiv.ScanRoots.Interfaces.h"
#include "platform/Platform.Errors.h"
#include "targets/s3/Qiv.Enumerators.S3.h"

#include <QRandomGenerator>

namespace {

Ref<TAmazonS3FolderEnumerator> FolderEnumerator(const Ref<IS3Service>& pService, const QString& pKey)
{
  if (pService->IsCompatible())
    return Make<TS3CompatibleFolderEnumerator>(pKey, pService, THierarchicalEnumeratorOptions::Empty());
  return Make<TAmazonS3FolderEnumerator>(pKey, pService, THierarchicalEnumeratorOptions::Empty());
}

} // namespace

void RegisterS3Operations()
{
  TQivGlobalContainer::RegisterType<IRootOperations, TAamazonS3Operations>(QStringLiteral("s3:"));
  TQivGlobalContainer::RegisterType<IRootOperations, TS3CompatibleOperations>(QStringLiteral("s3c:"));
}

// Throws instead of returning null, so callers use the result unchecked. The path serves the error
// text alone and passes through ShownAddress first.
Ref<IS3Service> TAamazonS3Operations::GetS3Service(const QString& pPath)
{
  if (const Ref<IS3Service> lService = Supports<IS3Service>(GetRemoteStorageService()))
    return lService;
  throw EOSError::CreateFromCodeWithInfo(ERROR_NOT_SUPPORTED, TBaseRemoteStorageService::ShownAddress(pPath));
}

// With bucket "photos" on a compatible store, "photos/2024/a.jpg" becomes "2024/a.jpg". The slash
// belongs to the prefix, so "photos2/a.jpg" stays whole, as does a key that has no bucket segment.
QString TAamazonS3Operations::WithoutBucket(const Ref<IS3Service>& pService, const QString& pKey)
{
  if (!pService->IsCompatible())
    return pKey;
  const QString lPrefix = pService->GetBucketName() + u'/';
  return pKey.startsWith(lPrefix, Qt::CaseInsensitive) ? pKey.mid(lPrefix.size()) : pKey;
}

bool TAamazonS3Operations::SupportsCommand(const TShellCommand& pCommand, const Ref<IHierarchicalObject>& pObject)
{
  if (pCommand == saCopy || pCommand == saCut || pCommand == saCreateNewFolder || pCommand == saDeleteNoUndo)
    return true;
  if (pCommand == saPaste)
    return CanPaste(pObject);
  // Without an object the answer is yes; a folder is refused here and again in InvokeOperation.
  if (pCommand == saRename)
    return !pObject || pObject->GetHierarchicalObjectType() == htFile;
  return false;
}

bool TAamazonS3Operations::CheckIfValid(const Ref<IHierarchicalObject>& pObject)
{
  const QString lPath = pObject ? pObject->GetFullPath() : QString();
  if (lPath.isEmpty())
    return false;
  // The bare roots stand for the list of buckets, so they count as valid without a request.
  if (lPath.compare(QStringLiteral("s3:*"), Qt::CaseInsensitive) == 0 ||
      lPath.compare(QStringLiteral("s3c:*"), Qt::CaseInsensitive) == 0)
    return true;
  const Ref<IS3Service> lService = GetS3Service(lPath);
  const auto* lBase = dynamic_cast<const TS3BaseService*>(lService.get());
  if (!lBase || !lBase->IsS3CompatibleAddress(lPath))
    throw EInvalidOperation(QStringLiteral(" The given pObject did not return a valid S3 URL: ") +
                            TBaseRemoteStorageService::ShownAddress(lPath));
  TURL lURL;
  if (!TURL::TryParse(lPath, lURL))
    return false;
  // The bucket is set on a clone, so the probe does not move the root's service away from the
  // bucket another operation is using.
  const Ref<IS3Service> lClone = lService->Clone();
  if (lClone->GetWasCancelled())
    return false;
  const QString lBucket = TS3BaseService::ExtractBucketName(lURL);
  lClone->SetBucket(lBucket, QString());
  // The slashes at both ends go, so "/docs/2024/" is probed as "docs/2024". A listing prefix
  // matches the start of a key, which lets one request find an object of that name as well as
  // entries below a folder.
  QString lPrefix = lURL.Path;
  while (lPrefix.startsWith(u'/'))
    lPrefix.remove(0, 1);
  while (lPrefix.endsWith(u'/'))
    lPrefix.chop(1);
  if (lURL.Protocol.compare(QStringLiteral("s3c"), Qt::CaseInsensitive) == 0 &&
      lPrefix.startsWith(lBucket + u'/', Qt::CaseInsensitive))
    lPrefix = lPrefix.mid(lBucket.size() + 1);
  std::unique_ptr<TAmazonBucketResult> lPage;
  // Two attempts at most: an error status on the first leads to a pause and a second request, on
  // the second to false. A thrown EOSError is not retried.
  for (int lAttempt = 0; lAttempt < 2; ++lAttempt) {
    TCloudResponseInfo lInfo;
    try {
      lPage = lClone->GetBucket(lPrefix, lInfo, QStringLiteral("-1-"));
    } catch (const EOSError& lError) {
      // The clone ends with this call, so the cancellation is recorded on the root's service,
      // where later operations can see it.
      if (lError.ErrorCode == ERROR_CANCELLED)
        lService->SetWasCancelled(true);
      // Refused access still counts as valid, since the store answered for the address; other
      // errors mean not valid.
      return TSystem::IsAccessDeniedError(lError.ErrorCode);
    }
    if (lInfo.StatusCode < 400)
      break;
    TDebug::Log(QStringLiteral("TCloudResponseInfo.StatusMessage: ") + lInfo.StatusMessage);
    if (lAttempt == 1)
      return false;
    // The random part (900 to 1099 in all) keeps several probes that failed together from
    // repeating at the same moment.
    TSystem::Delay(900 + QRandomGenerator::global()->bounded(200u));
  }
  return lPage && (!lPage->Prefixes.isEmpty() || !lPage->Objects.isEmpty());
}

// A single Next() is enough, as one entry proves content. A path that is not found counts as
// empty; other errors go on to the caller, which stops a delete before its first key.
bool TAamazonS3Operations::FolderHasContent(const Ref<IS3Service>& pService, const QString& pKey)
{
  try {
    return FolderEnumerator(pService, WithoutBucket(pService, pKey))->Next();
  } catch (const EOSError& lError) {
    if (lError.ErrorCode == ERROR_PATH_NOT_FOUND)
      return false;
    throw;
  }
}

void TAamazonS3Operations::DeleteFolderContents(const Ref<IS3Service>& pService, const QString& pKey)
{
  // The level's names first: its pages are not asked for again while it changes.
  QList<std::pair<QString, bool>> lItems;
  const Ref<TAmazonS3FolderEnumerator> lLevel = FolderEnumerator(pService, WithoutBucket(pService, pKey));
  while (lLevel->Next())
    lItems.append({lLevel->Path() + lLevel->GetObjectName(), lLevel->IsFolder()});
  // A sub-folder's own key, with its closing slash, goes after its contents: for "a/b/" holding
  // "y", first "a/b/y", then "a/b/". An exception ends the walk, and what was deleted by then
  // stays deleted.
  for (const auto& [lKey, lFolder] : lItems) {
    if (lFolder) {
      DeleteFolderContents(pService, lKey + u'/');
      pService->DeleteKey(lKey + u'/');
    } else {
      pService->DeleteKey(lKey);
    }
  }
}

// Delete and new folder need a non-null object. The base class gets each command not handled here,
// including the rename of a file.
void TAamazonS3Operations::InvokeOperation(const Ref<IHierarchicalObject>& pObject, const TShellCommand& pOperation)
{
  if (pOperation == saDelete || pOperation == saDeleteNoUndo) {
    const QString lPath = pObject->GetFullPath();
    const Ref<IS3Service> lService = GetS3Service(lPath);
    QString lBucket;
    // The bucket comes from the object's volume column when it has one, otherwise from the
    // address: the extracted bucket name for compatible stores, the host for "s3:".
    if (const Ref<IMetaDataFormatter> lFormatter = Supports<IMetaDataFormatter>(pObject))
      lBucket = lFormatter->GetFormattedString(RootVolumeNameColumn);
    if (lBucket.isEmpty()) {
      TURL lURL;
      if (TURL::TryParse(lPath, lURL))
        lBucket = lService->IsCompatible() ? TS3BaseService::ExtractBucketName(lURL) : lURL.Host;
    }
    // Must come before the folder is listed, because the keys below are relative to the service's
    // current bucket.
    lService->SetBucket(lBucket, QString());
    if (pObject->IsFolder()) {
      QString lKey = TS3BaseService::URLToPath(lPath, false);
      if (!lKey.endsWith(u'/'))
        lKey += u'/';
      if (FolderHasContent(lService, lKey))
        DeleteFolderContents(lService, lKey);
    }
    // The folder's own entry goes last, after everything below it; a file gets here directly.
    DeleteRemoteObject(pObject, true);
    return;
  }
  if (pOperation == saCreateNewFolder) {
    const QString lPath = pObject->GetFullPath();
    GetS3Service(lPath)->CreateFolder(lPath, pOperation.Destination, QString());
    NotifyViaRoot(pObject, tvoChanged);
    return;
  }
  if (pOperation == saRename && pObject && pObject->IsFolder())
    throw EOSError::CreateFromCodeWithInfo(ERROR_NOT_SUPPORTED, ResStr("Folders cannot be renamed, only objects."));
  TBaseRemoteStorageRootOperations::InvokeOperation(pObject, pOperation);
}

void TAamazonS3Operations::DeleteRenamedSource(const Ref<IHierarchicalObject>& pObject, const QString& pAddress)
{
  // The copy set the service to the bucket of both names.
  const Ref<IS3Service> lService = GetS3Service(pAddress);
  // The item is reported as removed only after the delete has returned; if it throws, the view
  // keeps the item.
  lService->DeleteKey(WithoutBucket(lService, TS3BaseService::URLToPath(pAddress, false)));
  NotifyViaRoot(pObject, tvoRemove);
}

Ref<IStream> TAamazonS3Operations::GetStream(const Ref<IHierarchicalObject>& pObject, TStreamRetrieval pRetrieval)
{
  if (!pObject || pObject->GetHierarchicalObjectType() != htFile)
    return nullptr;
  // A caller that asks for no recall gets null for a file above the limit, so large content is not
  // fetched just for it.
  if (pRetrieval == TStreamRetrieval::NoRecall && pObject->GetSize() > cNoRecallMaxBytes)
    return nullptr;
  const QString lPath = pObject->GetFullPath();
  try {
    return GetS3Service(lPath)->GetStream(pObject);
  } catch (const EOSError& lError) {
    // After a cancelled or failed sign-in the root loses its modifiable state; the error still
    // reaches the caller.
    if ((lError.ErrorCode == ERROR_CANCELLED || lError.ErrorCode == ERROR_NOT_AUTHENTICATED) && fRoot)
      fRoot->SetState(fRoot->GetState() & ~rsModifiable);
    throw;
  }
}
