// TSharepointSiteCollectionsEnumerator: the level above the sites of a SharePoint host, the
// address "sharepoint://host" (a port allowed; no path). It lists the host's site
// collections as the server's search names them (contentclass:sts_site, 100 rows a page,
// paged until a page brings nothing new), each site once even when pages repeat it. Each
// site collection is a folder whose path is the site's own SharePoint address (as
// TSharepointEnumerator writes it, with a trailing "/"), listed by a TSharepointEnumerator
// that shares this level's service; opening a site gives it a sign-in of its own
// (AddSiteAuthenticator), so that a site whose sign-in is refused fails alone.
//
// The host is asked over https. Only where plain http may go to the host (this machine, or
// the net settings' SharePointAllowPlainHttp) and https is not spoken there (the probe of
// _api/Web/ fails below HTTP) is it asked over http. A row naming a site on another scheme,
// host or port is left out and named at the end of the listing, so that the login goes to
// no other server.
//
// With the setting DisableSharePointSiteCollections the address is the site https://host
// (TSharepointEnumerator::CreateForPath).
//
// Threads: one scan thread moves an enumerator.
#pragma once

#include "enumerators/Qiv.Enumerators.Base.h"
#include "targets/sharepoint/Qiv.Enumerators.SharePointStorageService.h"

#include <QSet>

class TSharepointSiteCollectionsEnumerator : public TBaseHierarchicalEnumeratorUnix, public virtual IHighLatency
{
public:
  // pUrl: the host as EvaluateProtocol gives it; the service of the options' root
  // enumerator when it is this kind's, else a new one.
  TSharepointSiteCollectionsEnumerator(const TURL& pUrl, const THierarchicalEnumeratorOptions& pOptions);

  static QString ProtocolPrefix() { return QStringLiteral("sharepoint:"); }
  // Whether pPath is a host's site-collections address ("sharepoint://host[:port][/]").
  static bool IsSiteCollectionsAddress(const QString& pPath);
  // The host of a site-collections address with the scheme it is asked with (see above).
  static TURL EvaluateProtocol(const TURL& pUrl);
  // The title of a root of this level: "Site Collections on {0}", {0} the host's address.
  QString Title() const;

  QString GetProtocolPrefix() const override { return ProtocolPrefix(); }
  // "sharepoint://host[:port]/".
  QString GetEnumeratedPath() const override;
  // The current site's SharePoint address with a trailing "/".
  QString GetFullPath() override;
  Ref<IRemoteStorageService> GetRemoteStorageService() override;
  const Ref<TSharePointStorageService>& GetSharePointService() const { return fService; }

  bool Next() override;
  void Reset(THierarchicalEnumeratorFlags pFlags) override;
  Ref<IHierarchicalEnumerator> GetChildHierarchicalEnumerator() override;
  // The current site collection's address as the search gives it.
  QString GetObjectName() override;
  TAttributes GetAttributes() override;
  bool IsFolder() override { return true; }
  int64_t GetSize() override { return 0; }
  // vt_FullPath: the site's path, from which the tree names the node and its children.
  TMetaDataArray GetAdditionalMetaData() override;

private:
  // The current site's address without credentials.
  TURL CurrentSite() const;

  TURL fUrl;
  Ref<TSharePointStorageService> fService;
  QList<TSharePointEntry> fPage;
  int fIndex = -1;
  int fNextRow = 0;
  bool fDone = false;
  QSet<QString> fAlreadyEnumerated;
  QStringList fLeftOut;
};
