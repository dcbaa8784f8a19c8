// The remote-storage service of the SharePoint target: one object per scanned address
// (a site, library or folder), shared by the target's enumerators, root and operations.
//
// Request core (SendRequest): every request carries the sign-in's credentials (Basic, from
// the login store, /PASSWORD or /ENCRYPTEDPASSWORD, or NTLM through libcurl when the server
// refuses Basic and asks for it, or, for a site on the online host suffix that refuses
// Basic otherwise, the online sign-in through the security token service of the net settings: the password for a token,
// the token for the site's rtFa/FedAuth cookies; sites that serve without one are signed in anonymously) and waits out
// throttling: a 429 or 503 sets the service's shared delay to its Retry-After (seconds or an HTTP date; 120 s without
// one), and every request of the service first waits the pending delay, within MaxThrottleWaitTime (minutes; 0 never
// waits, negative has no limit; the main thread never waits). A 400 or 500 whose body names one of SharePoint's known
// errors ends the request; any other 400 or 500 is asked again after a second, up to 20 s on the main thread, 300 s
// elsewhere. An answer that was invalid or a reset connection is asked again after 900-1099 ms within the same budget.
// A 401 once signed in signs in again once, silently, and repeats the request; a second refusal ends it (and every
// later request) with EOSError 1244. Final statuses of 400 and above raise through RaiseHTTPStatusError (403 5, 404 2,
// 429/503 170,
// ...). Failures below HTTP raise the HTTP layer's code with " - Request: " and the address (without secrets).
//
// Addresses: the server names the web (site) of an address (POST _api/contextinfo); its
// answer must lie on the scheme, host and port asked, so that the credentials go nowhere
// else, and so must every page link of a listing. Items are addressed by server-relative
// path (GetFolderByServerRelativeUrl('...'), or ...Path(decodedurl='...') for names with
// "%" or "#"), quotes doubled and the path percent-encoded, sent as the parameter alias @v.
//
// Plain http goes only to this machine unless the net settings' SharePointAllowPlainHttp
// allows it (the HTTP layer refuses it otherwise). Answers are bounded by the HTTP layer's
// answer size and stall time-out; listings by cMaxEntriesPerListing.
//
// Cancel (the scan's root calls it when the scan is stopped) ends the requests under way at
// once, in their waits (throttling, the repetitions) or their transfers, with EOSError 995;
// requests begun after it are sent as usual.
//
// Threads: any thread; the throttle delay is one atomic value; the web-address cache and
// the digest are under a lock of their own; the credentials under another.
#pragma once

#include "core/files/Qiv.IO.Files.h"
#include "core/net/Qiv.Net.HTTP.Client.h"
#include "targets/remote/Qiv.RemoteStorage.Service.h"
#include "targets/sharepoint/Qiv.SharePoint.Feed.h"

#include <QHash>
#include <QVariantList>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

// The kinds of listing of a SharePoint level, in their order; the display texts are those
// of DisplayText.
enum class TSharepointEnumerationType : uint8_t {
  Initializing,
  Folders,
  FoldersFromList,
  Files,
  FilesNoList,
  FilesFromList,
  Webs,
  WebFailure,
  Invalid,
  Versions,
  SiteCollection
};

class ISharePointStorageService : public virtual IRemoteStorageService
{
public:
  // The web (site) address that holds pURL, as the server names it.
  virtual QString GetWebFullURL(const TURL& pURL) = 0;
  // One listing of pURL (Folders, Files, FilesNoList, Webs or Versions), every page.
  virtual QList<TSharePointEntry> GetElements(TSharepointEnumerationType pElementType, const TURL& pURL,
                                              const QString& pWebURL, const QString& pExtraQuery) = 0;
  // The list a folder belongs to, as its id ("guid'...'"); empty when it is in none.
  virtual QString GetListID(const TURL& pFolderURL, const QString& pWebURL) = 0;
  // Every item of the list pListID (files and folders, each with its FileDirRef and
  // FileSystemObjectType), read in pages of cListPageSize ordered by id, so that no call
  // asks more of a list than its list-view threshold allows.
  virtual QList<TSharePointEntry> GetListItems(const QString& pListID, const QString& pWebURL) = 0;
  // Authenticate(false).
  virtual void SignIn() = 0;
  // Ends the requests under way, in their waits or transfers, with EOSError 995. Any thread.
  virtual void Cancel() noexcept = 0;
};

class TSharePointStorageService : public TBaseUnixRemoteStorageService, public virtual ISharePointStorageService
{
public:
  static constexpr int cMaxEntriesPerListing = 5000000;
  // The fixed field lists of the listings.
  static const QString& ItemFields();
  static const QString& ShortProperties();
  static const QString& DocumentProperties();
  static const QString& ListItemFields();

  explicit TSharePointStorageService(const TURL& pURL);
  // What the container passes: the address being scanned.
  explicit TSharePointStorageService(const QVariantList& pArguments);

  static QString DisplayText(TSharepointEnumerationType pType);
  // "sharepoint:https://..." or "sharepoint:http://..." (also with a "/" after the colon)
  // without its prefix; any other text as it is.
  static QString WithoutPrefix(const QString& pAddress);
  // GetFolderByServerRelativeUrl('...') and its kin for a server-relative path.
  static QString GetServerRelativeReference(QString pPath, bool pIsFolder);
  // The first server-relative reference's quoted literal moved into the alias @v.
  static QString UseParameterAlias(const QString& pURL);

  // The request core: the body of a successful answer; raises as the header says.
  QByteArray SendRequest(const QString& pURL, bool pPost, qint64 pMaxResponseSize = -1);
  QByteArray GetRequest(const QString& pURL) { return SendRequest(pURL, false); }
  QByteArray PostRequest(const QString& pURL) { return SendRequest(pURL, true); }
  // The pending throttle delay in milliseconds (0: none).
  uint32_t ThrottleDelay() const noexcept { return fThrottleDelay.load(std::memory_order_relaxed); }
  void Cancel() noexcept override;
  // How many times Cancel was called: a request begun at pEpoch is cancelled once it differs.
  uint64_t CancelEpoch() const noexcept { return fCancelEpoch.load(std::memory_order_acquire); }
  // Called on the requesting thread as a wait for the server begins, with its length in
  // milliseconds (for the tests, which cancel during it).
  void SetWaitStarted(std::function<void(uint32_t pMilliseconds)> pWaitStarted)
  {
    fWaitStarted = std::move(pWaitStarted);
  }

  QString GetWebFullURL(const TURL& pURL) override;
  QList<TSharePointEntry> GetElements(TSharepointEnumerationType pElementType, const TURL& pURL, const QString& pWebURL,
                                      const QString& pExtraQuery) override;
  QString GetListID(const TURL& pFolderURL, const QString& pWebURL) override;
  QList<TSharePointEntry> GetListItems(const QString& pListID, const QString& pWebURL) override;
  static constexpr int cListPageSize = 5000;
  // One page of the site collections of pURL's host, found by the search query: its rows
  // (the cells SiteId, Path and Title) from pStartRow, cSiteCollectionsPageSize at most.
  QList<TSharePointEntry> SearchSiteCollections(const TURL& pURL, int pStartRow);
  static constexpr int cSiteCollectionsPageSize = 100;
  // A sign-in of its own for the site collection pURL, with the service's login and kind
  // (the same credentials, or for the online sign-in the site's own cookies), once per site;
  // the requests under the site then carry it. A refused sign-in is kept: every later
  // request under that site raises EOSError 1244 without being sent, while the other sites
  // go on.
  void AddSiteAuthenticator(const TURL& pURL);
  void SignIn() override { Authenticate(false); }
  void SetBaseURL(const TURL& pURL) override;
  // The login name of the OAuth2 sign-in.
  static bool IsOAuthLogin(const QString& pUser);

  // Changes on the server, each only on the user's command (the root operations): Delete
  // moves a file or folder to the site's recycle bin, or removes it for good; Upload sends a
  // local file (a regular file, opened without following a link; with pPreserveTimeStamps
  // its creation and change times are given to the new file, a missing folder is made with
  // the times of the file's local folder, and the folder's times are given back after the
  // upload changed them) into a folder, replacing a
  // file of that name: up to cWholeUploadLimit bytes in one PUT streamed from the file, a
  // larger one in cUploadChunkSize chunks of one upload session (StartUpload, ContinueUpload,
  // FinishUpload; a failure or a Cancel between chunks cancels the session on the server
  // before the error passes); a folder that is not there is made first, with its missing
  // parents. CopyFile copies a file within one host (another host raises the "different
  // hosts" error before any request). The POSTs carry the form digest of the web.
  void Delete(const Ref<IHierarchicalBase>& pObject, bool pPermanently) override;
  void Upload(const QString& pLocalFile, const Ref<IHierarchicalBase>& pTargetFolder,
              bool pPreserveTimeStamps) override;
  void CopyFile(const QString& pSource, const QString& pDestination) override;
  // Copies a file to this computer: pLocalPath must not exist (a new file, O_EXCL, never
  // through a link; missing parent folders are made), mode 0644 less the umask; the content
  // streams into it, at most MaxDownloadSize bytes, each stall within the net settings'
  // time-out; a failed, cut or cancelled download removes what it wrote. A folder raises 50.
  void Download(const Ref<IHierarchicalBase>& pObject, const QString& pLocalPath) override;
  // Makes the folder pRelativePath (one name, or names joined by "/") in the folder
  // pBasePath (an address). A name that no folder can have raises 123 before any request.
  // With a template folder (a local folder) the new folder gets its creation and change
  // times, and pBasePath gets back the times it had before (a new folder changes them;
  // where they cannot be set, as on a library's own folder, they stay as the server made
  // them).
  void CreateFolder(const QString& pBasePath, const QString& pRelativePath, const QString& pTemplateFolder) override;
  // Makes the folder pFolder and the parents it lacks (parent first); with pLocalFolder each
  // folder made gets the times of the local folder at its place (pFolder those of
  // pLocalFolder, its parent those of pLocalFolder's parent, ...).
  void CreateFolderPath(const TURL& pFolder);
  void CreateFolderPath(const TURL& pFolder, const QString& pLocalFolder);
  // Sets the "Created" and "Modified" fields of the list item of the file or folder pItem to
  // pTimeStamps' creation and last change (each left as it is when not valid), written in
  // local time as the server's form takes them.
  void SetTimeStamps(const TURL& pItem, const TFileTimeStamps& pTimeStamps, bool pIsFolder);
  // Renames the file or folder item pObject within its folder: as a list item (its
  // FileLeafRef, MERGE), or, outside every list, by moving it (MoveTo). The same name sends
  // nothing; a name no item can have raises 123 before any request.
  void Rename(const Ref<IHierarchicalBase>& pObject, const QString& pNewName);
  // Moves the file or folder pSource (an address) to pDestination on the same host (the
  // server's MoveTo; an item of that name is not replaced). Another host raises the
  // "different hosts" error before any request.
  void MoveItem(const QString& pSource, const QString& pDestination, bool pIsFolder);
  // pContent as the file pFileName in the folder pFolder (an address).
  void UploadContent(const QByteArray& pContent, const TURL& pFolder, const QString& pFileName);

  // The column values of the items of a SharePoint root (the root's supplier; the columns
  // not named here are the base supplier's):
  // - vt_OfficeLastSaveDate: the item's change date (vt_LastChange).
  // - SharePointElementTypeColumn(): 3 (Files).
  // - Asked of the server lazily, only for an item of a root that may be queried live, is not
  //   starting a scan and whose service is signed in (otherwise Null, not kept, and no
  //   request and no sign-in): vt_Owner, vt_OfficeAuthor, Keywords, LastSavedBy and
  //   vt_Version of a file (LoadListItemFields: one request for the five, kept in the item's
  //   cache), vt_VersionCount (the file's versions, the current one counted), free space and
  //   capacity of a folder (the site collection's quota, GetSiteUsage, both kept), the
  //   volume name (the site's title, GetSiteTitle), and vt_LastChange and vt_CreationDate
  //   of an item that has none (the server's item). A failed request gives Null, not kept.
  // - vt_Title of the level of a host's site collections: "Site Collections on {0}".
  // Items of a closed root and folders being removed answer Null.
  void GetMetaData(QVariant& Value, const Ref<IMetaDataFormatter>& Formatter, const TShellColumnId& Column,
                   bool& Cacheable) override;
  // This target's own column: the kind of listing an item came from (the ordinal of its
  // TSharepointEnumerationType).
  static constexpr TShellColumnId SharePointElementTypeColumn() noexcept
  {
    return TShellColumnId(TFormatId(0x3F0AC0D2A38748DBull, 0xBA9B150C7EC56F84ull), 0);
  }
  // The list-item fields of the file pName in the folder pFolderURL: author and editor (by
  // their display names), keywords (the Keywords field, then the managed keywords it does
  // not hold yet, joined by ", ") and version label. One request; a file outside every list
  // gives its Author and ModifiedBy instead. A name nobody has is empty.
  struct TListItemFields
  {
    QString Author;
    QString Editor;
    QString Keywords;
    QString Version;
  };
  TListItemFields ReadListItemFields(const TURL& pFolderURL, const QString& pName);
  // ReadListItemFields stored in pCache, never expiring: vt_OfficeAuthor and vt_Owner (the
  // author), LastSavedBy (the editor), Keywords and vt_Version.
  void LoadListItemFields(const TURL& pFolderURL, const QString& pName, const Ref<IMetaDataCache>& pCache);
  // The display name of the user pUserId (digits) of the web pWebURL; asked once per id for
  // the service's lifetime. Empty for an empty or unreadable id or a failed request.
  QString GetUserName(const QString& pWebURL, const QString& pUserId);
  // The title of the web (site) of pPath (an item's address); asked once per web. Empty for
  // an address that does not parse; a failed request raises.
  QString GetSiteTitle(const QString& pPath);
  // The storage quota of the site collection of pPath (the service's base address when
  // empty): its capacity (storage used / fraction used) and free space (capacity - used, not
  // below 0); both 0 for the level of a host's site collections, without a quota, or when the
  // server refuses (5, 170, 1244). Other failures raise.
  void GetSiteUsage(const QString& pPath, qint64& pFreeSpace, qint64& pCapacity);
  // The versions of the file pName in pFolderURL, the current one counted; 1 when the server
  // refuses the versions (5, 1244).
  int GetVersionCount(const TURL& pFolderURL, const QString& pName);
  // A date of the item at pPath (a file when not pIsFolder) as the server has it now:
  // vt_LastChange (the list item's Modified, else TimeLastModified, else
  // LastItemModifiedDate) or vt_CreationDate (TimeCreated, else Created); an invalid time
  // for any other column.
  TQivFileTime GetDateFromServer(const QString& pPath, bool pIsFolder, TViewType pColumn);

  // Files above this size are uploaded in chunks of cUploadChunkSize.
  static constexpr qint64 cWholeUploadLimit = 262143999;
  static constexpr qint64 cUploadChunkSize = 8388608;
  // The most bytes a download writes (its default: 1 TiB); more ends it with 223.
  static constexpr qint64 cDefaultMaxDownloadSize = qint64(1) << 40;
  void SetMaxDownloadSize(qint64 pBytes) { fMaxDownloadSize.store(pBytes, std::memory_order_relaxed); }
  qint64 MaxDownloadSize() const { return fMaxDownloadSize.load(std::memory_order_relaxed); }
  // Called on the uploading thread after each chunk the server took, with the bytes sent so
  // far (for the tests, which cancel between chunks).
  void SetChunkSent(std::function<void(qint64 pSent)> pChunkSent) { fChunkSent = std::move(pChunkSent); }

protected:
  void PerformAuthAttempt(const TURL& pURL) override;
  bool PerformAnonymousAttempt(const TURL& pURL) override;

private:
  // Every page of a listing from pUrl on, each next link on the web pWebURL's own server:
  // pFeedShown names the listing to the feed's parser, more than cMaxEntriesPerListing
  // entries raise pTooMany, and a page asked for twice ends the listing with an error
  // naming pShown.
  QList<TSharePointEntry> ReadAllPages(QString pUrl, const QString& pWebURL, const QString& pFeedShown,
                                       const QString& pShown, const QString& pTooMany);

  struct TAnswer
  {
    int Status = 0;
    QString Reason;
    QByteArray Body;
    QByteArray Challenge; // WWW-Authenticate
  };
  // What a request carries of the sign-in: a header value (Basic, Bearer), or NTLM
  // credentials that libcurl answers the server's challenge with.
  struct TCredentials
  {
    QByteArray Authorization;
    bool Ntlm = false;
    QString User;
    QString Password;
    QString RefreshToken; // an OAuth2 login's; empty for the others
    QByteArray Cookie;    // the online sign-in's cookies ("rtFa=...; FedAuth=...")
  };
  // The online sign-in: the cookies for pURL's site, or empty when the token service or
  // the site refused the login.
  TCredentials SignInThroughSts(const TURL& pURL);
  // The online sign-in of a federated account: its federation server (from the token
  // service's user-realm discovery, https or this machine only) trades the login for a SAML
  // assertion, the token service the assertion for a token, the token the site's cookies.
  // Empty when a step refused the login.
  TCredentials SignInThroughFederation(const TURL& pURL);
  // pRequest (a token request) at the token service, the token it gives for pURL's site's
  // cookies; empty when either refused.
  TCredentials SignInWithStsToken(const TURL& pURL, const QByteArray& pRequest);
  // pURL's scheme, host and port.
  static QString HostOnly(const TURL& pURL);
  // Trades pRefreshToken for a bearer token: the credentials, with the refresh token to
  // keep (the new one when the service sent one). Raises 1244 when it is refused.
  static TCredentials RequestToken(const QString& pRefreshToken, const TURL& pURL);
  // The OAuth2 device-code sign-in of a login "auth:MSAL" without a refresh token: the code
  // the identity service gives is shown (TDeviceCodePrompt) while the token endpoint is
  // asked at the interval it names, each wait woken by the user's cancel (1223) or the
  // service's Cancel (995); the credentials with the refresh token to keep. A code that is
  // refused or not entered in time raises 1244.
  TCredentials SignInWithDeviceCode(const TURL& pURL);
  // The repeated sign-in: the status of a probe with the credentials (renewed first for an
  // OAuth2 login).
  int SignInAgain();
  uint64_t SignInGeneration() const;
  // The sign-in again after a refusal seen at pGeneration, once for all threads: false when
  // it was refused (every later request then raises 1244).
  bool RenewSignIn(uint64_t pGeneration);
  // What a write sends besides a plain POST; a GET with a ResponseWriter streams the body
  // of its answer there (the answer's Body then stays empty).
  struct TWrite
  {
    QList<std::pair<QByteArray, QByteArray>> Headers;
    QByteArray Body;
    // Instead of Body: BodySize bytes from BodyReader.
    THTTPBodyReader BodyReader;
    qint64 BodySize = -1;
    THTTPBodyWriter ResponseWriter;
    // Before each sending (a repetition starts the body and the answer afresh).
    std::function<void()> BeforeSend;
  };
  // Where an upload's bytes come from: Read as THTTPBodyReader, Rewind to the start.
  struct TUploadSource
  {
    qint64 Size = 0;
    std::function<qint64(char* pBuffer, qint64 pMaxSize)> Read;
    std::function<void()> Rewind;
  };
  void UploadSource(const TUploadSource& pSource, const TURL& pFolder, const QString& pFileName);
  // The creation and change times of the folder pFolder; empty when they cannot be read
  // (pMissing then says whether the server has no such folder). A cancel passes.
  TFileTimeStamps TryGetFolderTimeStamps(const TURL& pFolder, bool* pMissing = nullptr);
  // SetTimeStamps, a refusal written to the debug log only. A cancel passes.
  void TrySetTimeStamps(const TURL& pItem, const TFileTimeStamps& pTimeStamps, bool pIsFolder);
  // The chunked upload of pSource to the file pFileRef (a server-relative reference) of pBase.
  void UploadInChunks(const TUploadSource& pSource, const QString& pBase, const QString& pFileRef);
  // A GET of pURL with pWrite (its address aliased): the answer, not judged.
  TAnswer Read(const QString& pURL, const TWrite& pWrite);
  // The throttling and retry core for one request with pCredentials.
  TAnswer ExecuteRequest(const QString& pURL, bool pPost, const TCredentials& pCredentials, qint64 pMaxResponseSize,
                         const TWrite* pWrite = nullptr);
  // One POST of a write (its address aliased): the answer, not judged.
  TAnswer Write(const QString& pURL, const TWrite& pWrite, bool pAlias = true);
  // The REST base ("<web>/_api/Web/") of the web that holds pURL.
  QString RestBaseOf(const TURL& pURL);
  // One request and its final status check.
  QByteArray SendOnce(const QString& pURL, bool pPost, qint64 pMaxResponseSize);
  // POST _api/contextinfo of pURL with pAuthorization: its status.
  int ProbeSignIn(const TURL& pURL, const TCredentials& pCredentials, QByteArray* pChallenge = nullptr);
  TCredentials Credentials() const;
  // The credentials of a request to pURL: those of the site collection it lies under
  // (AddSiteAuthenticator), else the service's own. A site whose sign-in was refused
  // raises EOSError 1244.
  TCredentials Credentials(const QString& pURL) const;
  // Raises EOSError 1244 when pURL lies under a site collection whose sign-in was refused.
  void RequireSiteSignIn(const QString& pURL) const;
  struct TSiteSignIn
  {
    QString Key; // the site's address without credentials, percent-decoded
    bool Refused = false;
    bool Own = true; // the service's own credentials (else Credentials)
    TCredentials Credentials;
  };
  // The entry of the site collection pURL lies under; nullptr for none. Under fSiteLock.
  const TSiteSignIn* SiteOf(const QString& pURL) const;
  // Raises EOSError 13 when pAddress is not on the scheme, host and port of pAsked.
  static void RequireSameOrigin(const QString& pAddress, const TURL& pAsked);
  // Waits pMilliseconds, woken by Cancel; raises 995 when the request begun at pEpoch was
  // cancelled.
  void Wait(uint32_t pMilliseconds, uint64_t pEpoch);
  void RaiseWhenCancelled(uint64_t pEpoch) const;

  std::atomic<uint32_t> fThrottleDelay{0};
  std::atomic<uint64_t> fCancelEpoch{0};
  std::function<void(uint32_t)> fWaitStarted;
  std::function<void(qint64)> fChunkSent;
  std::atomic<qint64> fMaxDownloadSize{cDefaultMaxDownloadSize};
  mutable std::mutex fCredentialLock;
  TCredentials fCredentials;    // under fCredentialLock; empty: none
  bool fRejected = false;       // under fCredentialLock: the repeated sign-in was refused
  QString fRotatedRefreshToken; // under fCredentialLock: the refresh token to store
  std::mutex fSignInAgainLock;
  uint64_t fSignInGeneration = 0; // under fCredentialLock
  std::mutex fWebLock;
  QString fLastWebFullURLQuery; // under fWebLock, as the two below
  QString fLastWebFullURLResult;
  QString fXRequestDigest;
  mutable std::mutex fSiteLock;
  QList<TSiteSignIn> fSiteSignIns; // under fSiteLock
  // The first d:Title of the entry at pURL; nullopt when the request failed (written to the
  // debug log).
  std::optional<QString> QueryTitle(const QString& pURL);
  std::mutex fNameLock;
  QHash<QString, QString> fUserNames;  // under fNameLock: user id -> display name
  QHash<QString, QString> fSiteTitles; // under fNameLock: web address -> title
};
