// TWebDavClient: the requests of a WebDAV folder target over the program's HTTP layer
// (core/net): PROPFIND listings (Depth 0 and 1), GET, PUT, DELETE, COPY and MKCOL.
//
// A client is made for one server (scheme, host and port of an http or https address) and
// signs every request in with Basic authentication when it has a login. The login lives
// only in the client: addresses it answers or names in errors never carry it, nor does
// any request address (the password travels in the Authorization header alone, which the
// HTTP layer masks in its trace). Without a login no Authorization header goes out (a
// server that serves without one answers; one that asks answers 401, 1244). https unless
// the host is this machine or the WebDavAllowPlainHttp setting allows plain http (the HTTP
// layer refuses the rest); a redirect is followed only to the same scheme, host and port,
// so never from https to http; the certificate is checked against the CA file of the net
// settings.
//
// Paths are the decoded paths on the server ("/dav/a b/"); the client percent-encodes
// them. Failures are EOSError: the HTTP layer's codes below HTTP, the statuses through
// RaiseHTTPStatusError (401 1244, 403 5, 404 2, ...), 412 of a request that must not
// replace anything 183.
//
// Threads: any thread; the login is read under a lock, requests share nothing else.
#pragma once

#include "core/net/Qiv.Net.HTTP.Client.h"
#include "core/net/Qiv.Net.Listings.h"
#include "enumerators/Qiv.Net.URL.h"

#include <QList>
#include <QString>
#include <mutex>

class TWebDavClient
{
public:
  // pAddress: an http or https address; its user name and password become the login.
  explicit TWebDavClient(const TURL& pAddress);

  void SetLogin(const QString& pUser, const QString& pPassword);
  bool HasLogin() const;

  // "scheme://host[:port]" (the port only where it is not the scheme's default).
  QString Origin() const { return fOrigin; }
  // The request address of pPath: the origin and the percent-encoded path.
  QString AddressOf(const QString& pPath) const;
  // Whether pAddress (an address of any form) names this client's server; its decoded
  // path goes to pPath.
  bool IsOwnAddress(const QString& pAddress, QString& pPath) const;

  // The entries of the folder pPath (Depth 1), without the folder itself, each with its
  // decoded Href; EOSError when it cannot be listed. An entry whose href is no path of this
  // server is left out and, with pLeftOut, named there as the server gave it.
  QList<TWebDavEntry> ListFolder(const QString& pPath, QStringList* pLeftOut = nullptr) const;
  // The entry of pPath itself (Depth 0).
  TWebDavEntry Stat(const QString& pPath) const;
  // Whether something is at pPath (404 answers false; other failures raise).
  bool Exists(const QString& pPath) const;
  // GET pPath into the new local file pLocalFile (a final link is not followed). An
  // existing local file is never replaced (183); a failed transfer leaves no file.
  void Download(const QString& pPath, const QString& pLocalFile) const;
  // The content of the file pPath, at most pMaxSize bytes: a longer one raises 223
  // (ERROR_FILE_TOO_LARGE) and is not read further.
  QByteArray ReadFile(const QString& pPath, qint64 pMaxSize) const;
  // PUT the local file to pPath; an existing item there is not replaced (183).
  void Upload(const QString& pLocalFile, const QString& pPath) const;
  // DELETE pPath (a folder with its content). Any failure raises, a partial one too.
  void Delete(const QString& pPath) const;
  // COPY pFrom to pTo on the same server with "Overwrite: F" (an existing pTo: 183).
  void Copy(const QString& pFrom, const QString& pTo) const;
  // MKCOL pPath; an existing item: 183.
  void MakeFolder(const QString& pPath) const;

private:
  struct TLogin
  {
    QString User;
    QString Password;
  };
  TLogin Login() const;
  // Sends pRequest to pPath's address with the login, answers the response; a status
  // of 400 or more raises (412 as 183 when pNoReplace).
  struct TSend
  {
    bool NoReplace = false;
    bool NotFoundIsAnswer = false;
  };
  THTTPResponse Send(THTTPRequest& pRequest, const QString& pPath, TSend pHow) const;
  QList<TWebDavEntry> Propfind(const QString& pPath, int pDepth) const;

  TURL fServer; // scheme, host and port; no path, no login
  QString fOrigin;
  mutable std::mutex fLoginLock;
  TLogin fLogin; // under fLoginLock
};
