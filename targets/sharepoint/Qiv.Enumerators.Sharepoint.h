// TSharepointEnumerator: the SharePoint target's enumerator. One instance lists one folder
// (a document library is a folder) or web of a SharePoint site through the REST interface:
// its subfolders, then its files (with their list-item fields; a folder outside every list
// with the plain file fields), then, at a web's own root, its subwebs. A folder whose listing
// the server refuses for its list-view threshold is listed from the whole list instead, read
// in pages the threshold allows and kept for the folders below. The instance is the current
// item.
//
// Addresses taken: "sharepoint:https://host/sites/name/library/..." (or http), and web
// addresses on the SharePoint online host suffix of the net settings. "sharepoint://host"
// is the level of the host's site collections (TSharepointSiteCollectionsEnumerator), or,
// with the setting DisableSharePointSiteCollections, the site "sharepoint:https://host". Paths the
// enumerator writes are the web addresses of the items without credentials, names
// percent-encoded, after "sharepoint:" unless they are on the online host suffix (so that
// the factory gives this enumerator for them again). A child is addressed by its parent's path and its own name (a name
// the server gives that cannot be a child, with "/" or "." or "..", is left out and named).
//
// The root enumerator of a scan makes the target's service (or takes the one of the
// options' root enumerator); its children share it. A level's web address is asked once
// and handed to its children.
//
// Threads: one scan thread moves an enumerator.
#pragma once

#include "enumerators/Qiv.Enumerators.Base.h"
#include "fileops/Qiv.VizoZorerEvorizizuz.RootOperations.Base.h"
#include "scanning/Korvalin.Root.h"
#include "targets/remote/Qiv.RemoteStorage.RootOperations.h"
#include "targets/sharepoint/Qiv.Enumerators.SharePointStorageService.h"

#include <memory>

class TSharepointEnumerator : public TBaseHierarchicalEnumeratorUnix, public virtual IHighLatency
{
public:
  TSharepointEnumerator(const TURL& pUrl, const THierarchicalEnumeratorOptions& pOptions);
  TSharepointEnumerator(const TURL& pUrl, const THierarchicalEnumeratorOptions& pOptions, const QString& pWebFullURL,
                        Ref<ISharePointStorageService> pService);
  // The whole content of a list read in list mode, with its id: handed to the children, so
  // that each folder of a list beyond the list-view threshold costs no further listing.
  struct TListContent
  {
    QString ID;
    QList<TSharePointEntry> Items;
  };
  TSharepointEnumerator(const TURL& pUrl, const THierarchicalEnumeratorOptions& pOptions, const QString& pWebFullURL,
                        Ref<ISharePointStorageService> pService, std::shared_ptr<const TListContent> pLastList);

  static QString ProtocolPrefix() { return QStringLiteral("sharepoint:"); }
  // An enumerator for a "sharepoint:" + http(s) address, or for a web address on the
  // online host suffix; nil otherwise.
  static Ref<IHierarchicalEnumerator> CreateForPath(QString& pPath, const THierarchicalEnumeratorOptions& pOptions);
  // The path of an item as the enumerator writes it (and the factory takes it back): the
  // address without credentials, after "sharepoint:" unless the host is on the online host
  // suffix.
  static QString PathOf(const TURL& pUrl);

  QString GetProtocolPrefix() const override { return ProtocolPrefix(); }
  QString GetEnumeratedPath() const override;
  QString GetFullPath() override;
  Ref<IRemoteStorageService> GetRemoteStorageService() override;
  const Ref<ISharePointStorageService>& GetSharePointService() const { return fService; }

  bool Next() override;
  void Reset(THierarchicalEnumeratorFlags pFlags) override;
  Ref<IHierarchicalEnumerator> GetChildHierarchicalEnumerator() override;
  QString GetObjectName() override;
  TAttributes GetAttributes() override;
  bool IsFolder() override;
  int64_t GetSize() override;
  TQivFileTime GetLastChangeDate() override;
  TQivFileTime GetCreationDate() const override;
  // The size, and with the option heoTrackSharepointFileVersions the earlier versions' sizes
  // as well (asked of the server once per file, only then).
  int64_t GetAllocated() override;
  // vt_VersionCount: the file's versions, the current one included (asked once per file).
  int64_t GetPlainValue(const TShellColumnId& pViewType) override;

  // "2024-01-02T03:04:05Z" (fractions allowed) as a file time; 0 for an empty or unreadable
  // text.
  static TQivFileTime ParseDate(const QString& pText);
  TSharepointEnumerationType CurrentKind() const { return fKind; }

private:
  // The next listing kind and its entries.
  void AdvanceElementType();
  // The items of this folder's list whose folder is this one: folders (pFolders) or files.
  QList<TSharePointEntry> ListEntries(bool pFolders);
  // Where the current kind's answer fields are: "" (the entry's own), "Folder/" or "File/".
  QString FieldPrefix() const;
  const TSharePointEntry* Current() const;
  QString NameOf(const TSharePointEntry& pEntry) const;
  bool IsFolderKind() const;

  TURL fUrl;
  QString fWebFullURL;
  Ref<ISharePointStorageService> fService;
  TSharepointEnumerationType fKind = TSharepointEnumerationType::Initializing;
  QList<TSharePointEntry> fList;
  int fIndex = -1;
  QStringList fLeftOut;
  std::shared_ptr<const TListContent> fLastList;
  // The current file's versions: loaded once (LoadVersions), the current one counted.
  void LoadVersions();
  bool fVersionsLoaded = false;
  int fVersionCount = 1;
  int64_t fVersionsSize = 0;
};

// The root operations, each through the target's service: deleting (to the site's Trash,
// or without undo for good); copies to this computer (a new local file) and within the host,
// and pasting into a folder the clipboard's local files (uploaded) and the addresses of this
// target it holds (copied), through the remote-storage base; a cut with a destination on the
// host moves the item there (the server's move); renaming a file or folder (as a list item,
// else by moving it); a new folder in a folder; a paste of addresses that were cut moves
// those items (PasteCut). The default action opens the item in the desktop's browser, and
// "explore" the folder that holds it (BrowserAddress), offered for items with a web
// address (not the root of a host's site collections).
class TSharepointOperations : public TBaseRemoteStorageRootOperations
{
public:
  using TBaseRemoteStorageRootOperations::InvokeOperation;
  using TBaseRemoteStorageRootOperations::TBaseRemoteStorageRootOperations;

  bool SupportsCommand(const TShellCommand& pCommand, const Ref<IHierarchicalObject>& pObject) override;
  void InvokeOperation(const Ref<IHierarchicalObject>& pObject, const TShellCommand& pOperation) override;
  // "&Open in browser" for the default action, "&Navigate to here in browser" for explore.
  QString GetActionCaption(TShellAction pAction) override;

  // The web address a browser opens for the item at pItemAddress (its path as the
  // enumerator writes it): for saDefault the item itself with "?web=1" (the site then shows
  // a document in the browser rather than handing it over), for saExplore the folder that
  // holds it. Written without credentials, query or fragment of the item's address, each
  // name percent-encoded as UTF-8 ("'", "%", "#" and every letter beyond ASCII too). An
  // address that is not http or https raises EOSError 13.
  static QString BrowserAddress(const QString& pItemAddress, TShellAction pAction);

protected:
  QString ProtocolPrefix() const override { return TSharepointEnumerator::ProtocolPrefix(); }

private:
  TSharePointStorageService& Service(const QString& pPath);
  // Hands BrowserAddress to the desktop's opener (the dialog host's IQivWebPageHost); a run
  // without a window has none, and nothing is opened.
  void OpenInBrowser(const Ref<IHierarchicalObject>& pObject, TShellAction pAction);
  // Whether the item has a web address (BrowserAddress raises nothing); true without one.
  static bool HasBrowserAddress(const Ref<IHierarchicalObject>& pObject);
  // A paste of what was cut: the local files uploaded into the folder pFolder, the items at
  // pAddresses moved into it on the server (MoveItem: what fails stays where it was, and the
  // paste stops there). An item already in pFolder stays; a folder is never moved into
  // itself or below (EOSError 87, before any request).
  void PasteCut(const Ref<IHierarchicalObject>& pFolder, const QStringList& pFiles, const QStringList& pAddresses);
};

// The root of a SharePoint scan ("sharepoint:"). Stopping its scan also cancels the
// service's requests, so that a wait for a throttling server ends at once.
class TSharepointRoot : public TCustomUnixRoot
{
public:
  using TCustomUnixRoot::TCustomUnixRoot;
  void Terminate() override;
  // A root of a host's site collections is titled "Site Collections on {0}". The items'
  // columns are answered by the scan's service (TSharePointStorageService::GetMetaData).
  void AfterConstruction() override;
  // On a root of a host's site collections: the element of the site collection whose path
  // the asked path begins with; nil under none.
  Ref<IHierarchicalElement> GetElementByPath(const QString& pPath, bool pFill, THierarchicalObjectTypes pObjectTypes,
                                             const Ref<IHierarchicalElement>& pStartElement) override;
};

// Registers the target: the enumerator with the factory (asked first), TSharepointOperations
// as "IRootOperations" + "sharepoint:", TSharePointStorageService as "IRemoteStorageService"
// + "sharepoint:" and TSharepointRoot as "IHierarchicalRoot" + "sharepoint:".
void RegisterSharePointTarget();
