// The WebDAV target ("webdav:"): its storage service and its root operations.
//
// TWebDavStorageService is the IRemoteStorageService of one WebDAV address and the
// connection (IWebDavConnection) its enumerators list through. It signs in like every
// remote target (TBaseRemoteStorageService: the address's login, the command line, the
// stores of logins, the login dialog); an attempt is a PROPFIND of the base folder with
// Basic authentication, 401 being a rejected login (1244). An address without a login is
// first tried without one: a server that serves it (no 401) is used without a login and
// nobody is asked; when such a server later asks for a login (401 to a write, say), the
// service signs in with one through the same state machine and repeats the request; from
// then on it always sends the login. Items are addressed by their
// http(s) addresses, as the enumerator shows them (without login); the operations are
// WebDAV requests: DELETE, PUT (never over an existing item), GET, COPY ("Overwrite: F")
// and MKCOL. The server has no recycle bin: every delete is final.
//
// TWebDavRootOperations are the root operations of "webdav:" roots: those of the remote
// targets (TBaseRemoteStorageRootOperations), a copy to an address of the same server
// being a COPY on it, a new folder an MKCOL; an item is valid while the server has
// something at its address; a file's content is read into memory (GET, at most
// TFile::cReadAllBytesLimit bytes, with NoRecall at most 1 MiB or nothing).
//
// RegisterWebDavTarget registers the enumerator class, the service, the root class and the
// root operations of "webdav:".
//
// Threads: any thread; the client serves several at once.
#pragma once

#include "enumerators/Qiv.Enumerators.WebDav.h"
#include "targets/remote/Qiv.RemoteStorage.RootOperations.h"
#include "targets/remote/Qiv.RemoteStorage.Service.h"

#include <memory>
#include <mutex>

class TWebDavStorageService : public TBaseUnixRemoteStorageService, public virtual IWebDavConnection
{
public:
  // The address being scanned as the one argument (with the login it came with).
  explicit TWebDavStorageService(const QVariantList& pArguments);

  // Signs in (Authenticate) and answers the client; a failed sign-in raises its EOSError
  // with the base address (without login) in the text.
  std::shared_ptr<const TWebDavClient> SignedInClient() override;
  void Request(const std::function<void(const TWebDavClient&)>& pRequest) override;

  void Delete(const Ref<IHierarchicalBase>& pObject, bool pPermanently) override;
  void Upload(const QString& pLocalFile, const Ref<IHierarchicalBase>& pTargetFolder,
              bool pPreserveTimeStamps) override;
  void Download(const Ref<IHierarchicalBase>& pObject, const QString& pLocalPath) override;
  void CopyFile(const QString& pSource, const QString& pDestination) override;
  // Makes every missing folder of pRelativePath below pBasePath; pTemplateFolder is not
  // used (the server keeps its own times).
  void CreateFolder(const QString& pBasePath, const QString& pRelativePath, const QString& pTemplateFolder) override;

  // The decoded server path of an address of this server; EOSError 87 for any other.
  QString ServerPath(const QString& pAddress) const;
  // Whether something is at the address (an address of another server: false).
  bool Exists(const QString& pAddress);
  // The content of the file at the address, at most pMaxSize bytes (more: EOSError 223).
  QByteArray ReadFile(const QString& pAddress, qint64 pMaxSize);

protected:
  void PerformAuthAttempt(const TURL& pURL) override;
  // A PROPFIND of the base folder without a login: true when it is answered, false for 401.
  bool PerformAnonymousAttempt(const TURL& pURL) override;

private:
  std::shared_ptr<TWebDavClient> fClient;
  std::mutex fAnonymousLock;
  bool fAnonymous = false;        // under fAnonymousLock: signed in without a login
  bool fAnonymousRefused = false; // under fAnonymousLock: the server asked for a login
};

class TWebDavRootOperations : public TBaseRemoteStorageRootOperations
{
public:
  using TBaseRemoteStorageRootOperations::InvokeOperation;
  using TBaseRemoteStorageRootOperations::TBaseRemoteStorageRootOperations;

  // A copy to an http(s) address is a copy on the server; a new folder (pObject the
  // parent, the destination its name) an MKCOL; every delete is final; a file is opened
  // as a downloaded read-only copy; the rest as the base does.
  void InvokeOperation(const Ref<IHierarchicalObject>& pObject, const TShellCommand& pOperation) override;
  bool SupportsCommand(const TShellCommand& pCommand, const Ref<IHierarchicalObject>& pObject) override;
  // The inherited check, then whether the server still has the item.
  bool CheckIfValid(const Ref<IHierarchicalObject>& pObject) override;
  // A file's content; nil for anything else, and with NoRecall for more than 1 MiB. A
  // sign-in that fails or is cancelled makes the root not modifiable.
  Ref<IStream> GetStream(const Ref<IHierarchicalObject>& pObject, TStreamRetrieval pRetrieval) override;

protected:
  QString ProtocolPrefix() const override { return TWebDavEnumerator::ProtocolPrefix(); }
  // The root's service when it is a WebDAV service; EOSError 50 naming pPath otherwise.
  Ref<IRemoteStorageService> RequireService(const QString& pPath) override;

private:
  TWebDavStorageService& Service(const QString& pPath);
};

void RegisterWebDavTarget();
