// TWebDavEnumerator: WebDAV folders ("webdav:" targets), given as http or https addresses
// or as the Windows network form of a WebDAV share ("\\host@SSL@8443\DavWWWRoot\dir").
// There is no WebDAV redirector to mount them: each folder is listed by one PROPFIND with
// Depth 1 (TWebDavClient), and the instance is the current item, like the find-first
// enumerator of local folders: files and folders with sizes, dates and attributes, a child
// enumerator per folder.
//
// The root enumerator of a scan gets the connection of its address (IWebDavConnection):
// the target's storage service resolved from the container under "IRemoteStorageService"
// and "webdav:", which signs in through the program's logins; without one, a connection
// with the login the address carries. Every enumerator below it lists through the same
// connection. Addresses the enumerator shows never carry the login.
//
// A folder that cannot be listed raises EOSError from the first Next, with the address
// (an unreachable server, a refused login 1244, a missing folder 2).
//
// Threads: one thread per enumerator; the connection serves the scan's threads at once.
#pragma once

#include "enumerators/Qiv.Enumerators.Base.h"
#include "enumerators/Qiv.Net.URL.h"
#include "enumerators/Qiv.Net.WebDav.h"
#include "model/Qiv.RemoteStorage.Interfaces.h"

#include <functional>
#include <memory>

// The signed-in requests of one WebDAV target.
class IWebDavConnection : public virtual IInterface
{
public:
  // The client, signed in first where the connection signs in (raising its EOSError:
  // 1244 for a refused or missing login, 1223 when the user cancelled).
  virtual std::shared_ptr<const TWebDavClient> SignedInClient() = 0;
  // Runs pRequest with the signed-in client. Where the connection signed in without a
  // login (a server that served without one) and the server now asks for one (1244), it
  // signs in with a login and runs pRequest once more.
  virtual void Request(const std::function<void(const TWebDavClient&)>& pRequest) = 0;
};

class TWebDavEnumerator : public TBaseHierarchicalEnumeratorUnix, public virtual IHighLatency
{
public:
  // pUrl: an http or https address of the folder (with the login it came with).
  TWebDavEnumerator(const TURL& pUrl, const THierarchicalEnumeratorOptions& pOptions,
                    Ref<IWebDavConnection> pConnection);

  static QString ProtocolPrefix() { return QStringLiteral("webdav:"); }
  // An enumerator for an http(s) address whose host is neither on the SharePoint online
  // nor on the Azure blob storage host suffix, or for a "webdav:" address that looks like
  // WebDAV (TURL::LooksLikeWebDavOrHTTP); nil otherwise.
  static Ref<IHierarchicalEnumerator> CreateForPath(QString& pPath, const THierarchicalEnumeratorOptions& pOptions);
  // The http(s) address of a WebDAV address (see the file comment; "webdav:" in front is
  // taken off); false when it is none.
  static bool TryWebDavAddress(const QString& pPath, TURL& pUrl);
  // Registers the class with the enumerator factory (high priority: in front of the
  // local-folder enumerators, which would take an address for a relative path).
  static void Register();

  QString GetProtocolPrefix() const override { return ProtocolPrefix(); }
  // The inherited capabilities and ecNoSecurityInfo.
  TEnumeratorCapabilities GetCapabilities() const override;
  // The folder's address without login, with a trailing "/".
  QString GetEnumeratedPath() const override;
  // The enumerated address and the percent-encoded name.
  QString GetFullPath() override;
  Ref<IRemoteStorageService> GetRemoteStorageService() override;
  bool Next() override;
  void Reset(THierarchicalEnumeratorFlags pFlags) override;
  Ref<IHierarchicalEnumerator> GetChildHierarchicalEnumerator() override;
  QString GetObjectName() override;
  // $10 for folders, $80 for files; $2 added for names beginning with ".".
  TAttributes GetAttributes() override;
  bool IsFolder() override;
  int64_t GetSize() override;
  int64_t GetAllocated() override { return GetSize(); }
  // The server keeps no access time: the last change.
  TQivFileTime GetLastAccessDate() override { return GetLastChangeDate(); }
  TQivFileTime GetLastChangeDate() override;
  TQivFileTime GetCreationDate() const override;

  const Ref<IWebDavConnection>& Connection() const { return fConnection; }

private:
  const TWebDavEntry& Current() const;

  TURL fUrl;
  Ref<IWebDavConnection> fConnection;
  QList<TWebDavEntry> fEntries;
  QStringList fLeftOut; // what the listing named that cannot be a child, as the server gave it
  bool fIsInitialized = false;
  qsizetype fCurrentIndex = -1;
};
