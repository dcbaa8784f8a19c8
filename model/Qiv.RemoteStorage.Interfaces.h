// The contracts of the special scan targets (remote storage: cloud, SFTP, object stores)
// that the size tree passes along: a root of such a target hands out its storage service,
// through which the file-operation engine deletes, uploads, downloads, copies and creates
// folders on the target, and through which every user of the target signs in once. The
// services sit above the size tree (targets/) and are reached only through these
// interfaces.
#pragma once

#include "core/base/Qiv.Core.h"
#include "model/Qiv.Enumerators.Interfaces.h"

#include <QString>
#include <cstdint>

// The sign-in state of one target's service, in this order (other parts compare the
// ordinals):
// - None: nobody has signed in yet, or the state was reset;
// - Issued: a sign-in is running;
// - Authenticated: signed in;
// - Failed: the last sign-in ended with wrong or missing credentials (error 1244 on every
//   later call until reset);
// - Cancelled: the user cancelled the login dialog (error 1223 on every later call until
//   reset).
enum class TAuthenticationState : uint8_t { None, Issued, Authenticated, Failed, Cancelled };
QIV_ENUM_NAMES(TAuthenticationState, "None", "Issued", "Authenticated", "Failed", "Cancelled");

// The storage service of one remote target, made for one target address. Any thread may
// call it. Failures are EOSError values with Windows codes (1244 sign-in needed or refused,
// 1223 cancelled by the user, 5 access denied, 2 not found, 50 not supported, ...).
class IRemoteStorageService : public virtual IInterface
{
public:
  // Removes one object of the target; pPermanently false means recoverably where the
  // target can.
  virtual void Delete(const Ref<IHierarchicalBase>& pObject, bool pPermanently) = 0;
  // Copies a local file into the target folder object under the file's own name;
  // pPreserveTimeStamps asks the target to keep the local file's time stamps where it can.
  virtual void Upload(const QString& pLocalFile, const Ref<IHierarchicalBase>& pTargetFolder,
                      bool pPreserveTimeStamps) = 0;
  // Copies one object of the target to a local path.
  virtual void Download(const Ref<IHierarchicalBase>& pObject, const QString& pLocalPath) = 0;
  // Copies an object to another place of the same target; both are the target's own full
  // paths (addresses). A rename is a copy followed by a delete.
  virtual void CopyFile(const QString& pSource, const QString& pDestination) = 0;
  // Creates the folder pBasePath joined with pRelativePath; pTemplateFolder may name an
  // existing folder whose properties the new one takes.
  virtual void CreateFolder(const QString& pBasePath, const QString& pRelativePath, const QString& pTemplateFolder) = 0;
  // Signs in unless signed in already. With pSingleAttempt a rejected login returns with
  // the state Failed instead of asking again.
  virtual void Authenticate(bool pSingleAttempt) = 0;
  virtual TAuthenticationState GetAuthenticationState() = 0;
  // Back to None: the next Authenticate signs in again.
  virtual void ResetAuthentication() = 0;
};

// Answered by a root whose target is remote storage.
class IRemoteStorageServiceProvider : public virtual IInterface
{
public:
  // The target's storage service; nil when it is not available (not connected).
  virtual Ref<IRemoteStorageService> GetRemoteStorageService() = 0;
};
