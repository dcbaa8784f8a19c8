// The base of every remote-storage service (IRemoteStorageService): one object per target
// address, with the sign-in state machine that every target shares, and the base of the
// services whose paths are separated by "/" (SSH, object stores, ...).
//
// Sign-in (Authenticate): the settled states answer at once without the lock (Authenticated
// returns, Failed raises the error that ended the sign-in, Cancelled raises 1223).
// Otherwise the sign-in lock is taken for the whole sign-in, login dialog included, so
// concurrent callers share one attempt and then see its outcome. A base address without a
// login is first offered to PerformAnonymousAttempt (a target that serves without one is
// signed in at once, nobody is asked); then each pass asks TUserLoginHelper for
// credentials (from the second pass on ignoring the stored ones) and calls
// PerformAuthAttempt; a rejected login (1244) is asked again unless pSingleAttempt, which
// returns with the state Failed. An EOSError of another code (the server cannot be
// reached, say) also settles Failed, and every later call raises that same error, code
// and text, not a refused login. A failure other than EOSError (a programming error)
// leaves the state None, so that the next call signs in afresh; it passes to the caller.
//
// Addresses shown to users (titles, errors, exports, logs) never carry credentials: targets
// write them through ShownAddress.
//
// Threads: any thread may call. The sign-in lock is not re-entrant: a sign-in must not call
// Authenticate of the same service again. The base address has a lock of its own, so any
// thread may read it while a sign-in runs.
#pragma once

#include "core/threading/Qiv.ThreadUtils.h"
#include "enumerators/Qiv.Net.URL.h"
#include "model/Qiv.RemoteStorage.Interfaces.h"
#include "model/Qiv.VizoZorerEvorizizuz.MetaDataSupplier.Base.h"

#include <QString>
#include <QVariantList>
#include <atomic>
#include <mutex>

class TBaseRemoteStorageService : public TBaseMetaDataSupplier, public virtual IRemoteStorageService
{
public:
  explicit TBaseRemoteStorageService(const TURL& pBaseURL);
  // An address (TURL::IsURL) is parsed; any other text is a local path (protocol "file").
  explicit TBaseRemoteStorageService(const QString& pBasePath);
  // What the container passes: the address being scanned as the one argument.
  explicit TBaseRemoteStorageService(const QVariantList& pArguments);

  // The base address of a text as the QString constructor reads it. Raises EConvertError
  // for an address that does not parse.
  static TURL BaseURLFromPath(const QString& pBasePath);
  // An address or path as it may be shown: without user name and password. A text that
  // does not parse as an address still loses what looks like credentials.
  static QString ShownAddress(const QString& pAddressOrPath);
  static QString ShownAddress(const TURL& pURL);
  // The whole content of a local file to upload in one request (at most
  // TFile::cReadAllBytesLimit bytes). A larger file raises EOSError 223 naming the file and
  // the limit; other read errors pass as TFile raises them.
  static QByteArray ReadUploadContent(const QString& pLocalFile);

  void Authenticate(bool pSingleAttempt) final;
  TAuthenticationState GetAuthenticationState() final;
  void ResetAuthentication() final;

  // A copy of the base address; after a successful sign-in it carries the login that
  // worked.
  virtual TURL GetBaseURL() const;
  virtual void SetBaseURL(const TURL& pURL);

protected:
  // One sign-in attempt against the target with the login pURL carries. Raises EOSError
  // 1244 for wrong or missing credentials, 1223 when the user cancelled; anything else for
  // other failures.
  virtual void PerformAuthAttempt(const TURL& pURL) = 0;
  // Whether the target serves pURL (a base address without user name and password)
  // without a login: true signs in without asking anybody; false (the target asks for a
  // login) goes on to the login helper. Asked once per sign-in, before the first pass.
  // Raises as PerformAuthAttempt for other failures. The default: a login is needed.
  virtual bool PerformAnonymousAttempt(const TURL& pURL);

private:
  // The error a settled state raises: 1223 for Cancelled; for Failed the error that ended
  // the sign-in (1244 when there is none).
  [[noreturn]] void RaiseSettledState(TAuthenticationState pState) const;
  // Sets Cancelled (1223) or Failed for pError and keeps it for RaiseSettledState.
  void SettleFailure(const EOSError& pError);
  // One pass of the sign-in loop under the lock.
  void AuthenticationPass();
  // After a successful attempt: the stores that hold the login get the base address's
  // login again.
  void RefreshStoredLogins(const TURL& pURL);

  mutable std::mutex fBaseURLLock;
  TURL fBaseURL; // under fBaseURLLock
  std::atomic<TAuthenticationState> fAuthState{TAuthenticationState::None};
  mutable std::mutex fFailureLock;
  bool fHasFailure = false; // under fFailureLock, as the two below
  uint32_t fFailureCode = 0;
  QString fFailureText;
  TSlimReaderWriterLock fAuthLock; // exclusive only
};

// The base of the services whose paths are separated by "/". It answers the path columns
// of items as addresses: vt_FullPath (the parent's address and the percent-encoded name),
// vt_PathDelimiter ("/"), vt_PathWithoutName and vt_DisplayPathWithoutName (the parent
// folder's address without credentials, with a trailing "/"), vt_DisplayPath (without
// credentials, the path not percent-encoded); every other column is the inherited one.
class TBaseUnixRemoteStorageService : public TBaseRemoteStorageService
{
public:
  using TBaseRemoteStorageService::TBaseRemoteStorageService;

  // An empty text stays empty; otherwise "/" is appended unless it ends with one.
  static QString IncludeTrailingSlash(const QString& pPath);

  void GetMetaData(QVariant& Value, const Ref<IMetaDataFormatter>& Formatter, const TShellColumnId& Column,
                   bool& Cacheable) override;
};
