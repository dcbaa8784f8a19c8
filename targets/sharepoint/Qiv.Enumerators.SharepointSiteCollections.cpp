/*
 * Lists the site collections of one SharePoint host as folders and keeps a sign-in for the sites
 * that are opened. Next() pages through the server's search, skips repeats and leaves out rows on
 * another origin. Opening a row first records the site's sign-in in the service, then starts a
 * TSharepointEnumerator on that same service. Later requests find their credentials by address in
 * the list of site sign-ins, which fSiteLock guards. The root class takes its title and column
 * supplier from the enumerator and resolves paths below the host by walking the listed sites.
 */
#include "targets/sharepoint/Qiv.Enumerators.SharepointSiteCollections.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.FileAttributes.h"
#include "core/base/Qiv.LeftOutEntries.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.Debug.h"
#include "core/net/Qiv.Net.HTTP.h"
#include "model/Korvalin.Folder.Interfaces.h"
#include "platform/Platform.Errors.h"
#include "targets/sharepoint/Qiv.Enumerators.Sharepoint.h"

#include <QUrl>

namespace {

QString WithoutCredentials(const TURL& pURL)
{
  return pURL.AsUrl(TURLCompareOptions{TURLCompareOption::IgnoreCredentials});
}

// An address as the site table compares it: without trailing "/", percent-decoded.
QString SiteKey(const QString& pAddress)
{
  QString lKey = QUrl::fromPercentEncoding(pAddress.toUtf8());
  while (lKey.endsWith(u'/'))
    lKey.chop(1);
  return lKey;
}

// Scheme and host are compared without case, the port as a number. For a listing over https on
// 443, a row with an http address or with port 8443 is therefore another origin.
bool SameOrigin(const TURL& pLeft, const TURL& pRight)
{
  return pLeft.Protocol.compare(pRight.Protocol, Qt::CaseInsensitive) == 0 &&
         pLeft.Host.compare(pRight.Host, Qt::CaseInsensitive) == 0 && pLeft.Port == pRight.Port;
}

} // namespace

// ---- the service's part: the search of the site collections and the sites' own sign-ins

QList<TSharePointEntry> TSharePointStorageService::SearchSiteCollections(const TURL& pURL, int pStartRow)
{
  // The query is sent to the web that pURL belongs to. StartRow counts rows, not pages, so the
  // caller advances it by cSiteCollectionsPageSize after each answer.
  const QString lUrl = IncludeTrailingSlash(GetWebFullURL(pURL)) +
                       QStringLiteral("_api/search/query?querytext='contentclass:sts_site'&selectproperties='SiteId,"
                                      "Path,Title'&trimduplicates=false&RowLimit=%1&StartRow=%2")
                           .arg(cSiteCollectionsPageSize)
                           .arg(pStartRow);
  return TSharePointAnswer::ParseSearchRows(GetRequest(lUrl), ShownAddress(pURL));
}

// The caller must hold fSiteLock and be done with the result before releasing it, since the
// pointer leads into fSiteSignIns, which can grow. Null means that no site of its own is recorded
// for the address.
const TSharePointStorageService::TSiteSignIn* TSharePointStorageService::SiteOf(const QString& pURL) const
{
  const QString lAsked = QUrl::fromPercentEncoding(pURL.toUtf8());
  for (const TSiteSignIn& lSite : fSiteSignIns)
    if (lAsked.startsWith(lSite.Key + u'/') || lAsked.startsWith(lSite.Key + u'?') ||
        lAsked.compare(lSite.Key, Qt::CaseInsensitive) == 0)
      return &lSite;
  return nullptr;
}

// Raises the refusal remembered for a site without sending a request. An address under no recorded
// site passes.
void TSharePointStorageService::RequireSiteSignIn(const QString& pURL) const
{
  std::lock_guard lGuard(fSiteLock);
  if (const TSiteSignIn* lSite = SiteOf(pURL); lSite && lSite->Refused)
    throw EOSError::CreateFromCodeWithInfo(ERROR_NOT_AUTHENTICATED, ShownAddress(lSite->Key));
}

// Picks the credentials for one address: a refused site throws, a site with cookies of its own
// gets those, and everything else gets the login's credentials.
TSharePointStorageService::TCredentials TSharePointStorageService::Credentials(const QString& pURL) const
{
  {
    std::lock_guard lGuard(fSiteLock);
    if (const TSiteSignIn* lSite = SiteOf(pURL)) {
      if (lSite->Refused)
        throw EOSError::CreateFromCodeWithInfo(ERROR_NOT_AUTHENTICATED, ShownAddress(lSite->Key));
      // Own tells that the site uses the login's credentials; only a site signed in by cookies has
      // it false.
      if (!lSite->Own)
        return lSite->Credentials;
    }
  }
  return Credentials();
}

// Records once per site how it is to be signed in to. A refusal is recorded as well and not thrown
// from here, so it surfaces when credentials for that site are asked for, while its neighbours
// stay usable.
void TSharePointStorageService::AddSiteAuthenticator(const TURL& pURL)
{
  TSiteSignIn lSite;
  lSite.Key = SiteKey(WithoutCredentials(pURL));
  {
    // The lock covers only this look-up and is released before the sign-in requests, so that other
    // threads needing credentials do not wait for the network.
    std::lock_guard lGuard(fSiteLock);
    for (const TSiteSignIn& lKnown : fSiteSignIns)
      if (lKnown.Key == lSite.Key)
        return;
  }
  // The service's kind again, for the site: the online sign-in's cookies are the site's
  // own; the other kinds' credentials are the login's, which the site must take.
  TURL lLogin = pURL;
  // The site's address gets the login's user and password, because the search row it comes from
  // carries none.
  const TURL lBase = GetBaseURL();
  lLogin.Username = lBase.Username;
  lLogin.Password = lBase.Password;
  lLogin.Params.clear();
  const TCredentials lOwn = Credentials();
  try {
    // A cookie in the login's credentials marks the online sign-in. Federation is tried only when
    // the first way returns no cookie.
    if (!lOwn.Cookie.isEmpty()) {
      TCredentials lCookies = SignInThroughSts(lLogin);
      if (lCookies.Cookie.isEmpty())
        lCookies = SignInThroughFederation(lLogin);
      lSite.Own = false;
      lSite.Credentials = lCookies;
      // An empty cookie counts as refused without a probe. Otherwise the status decides: 200 is
      // accepted, 401 or 403 is refused.
      lSite.Refused = lCookies.Cookie.isEmpty() || ProbeSignIn(lLogin, lCookies) >= 400;
    } else {
      lSite.Refused = ProbeSignIn(lLogin, lOwn) >= 400;
    }
  } catch (const EOSError& lError) {
    TDebug::Log(QStringLiteral("TSharePointStorageService.AddSiteAuthenticator: ") + lError.Message());
    // An error during sign-in is stored like a refusal, so the early look-up above finds it and
    // the site is not tried again.
    lSite.Refused = true;
  }
  if (lSite.Refused)
    lSite.Credentials = TCredentials();
  // Looked up a second time because another thread may have added the same site while the lock was
  // free; the entry that came first stays.
  std::lock_guard lGuard(fSiteLock);
  for (const TSiteSignIn& lKnown : fSiteSignIns)
    if (lKnown.Key == lSite.Key)
      return;
  fSiteSignIns.append(std::move(lSite));
}

// ---- the enumerator

TSharepointSiteCollectionsEnumerator::TSharepointSiteCollectionsEnumerator(
    const TURL& pUrl, const THierarchicalEnumeratorOptions& pOptions)
    : TBaseHierarchicalEnumeratorUnix(pOptions)
    , fUrl(pUrl)
{
  // Only the host part is kept, as this level stands above the sites.
  fUrl.Params.clear();
  fUrl.Path.clear();
  // A level below the root takes over the root's service and with it the sign-ins already made.
  // The check against this matters because the enumerator can be its own root, and its fService is
  // still empty here.
  if (const auto* lRoot = dynamic_cast<const TSharepointSiteCollectionsEnumerator*>(GetRootEnumerator());
      lRoot && lRoot != this)
    fService = lRoot->GetSharePointService();
  if (!fService)
    fService = Make<TSharePointStorageService>(fUrl);
}

bool TSharepointSiteCollectionsEnumerator::IsSiteCollectionsAddress(const QString& pPath)
{
  static const QString cPrefix = QStringLiteral("sharepoint://");
  if (!pPath.startsWith(cPrefix, Qt::CaseInsensitive))
    return false;
  // What follows the prefix must be a host with at most one slash, at its end: "host" and "host/"
  // pass, "host/sites/a" and a lone "/" do not.
  const QString lRest = pPath.mid(cPrefix.size());
  const qsizetype lSlash = lRest.indexOf(u'/');
  return !lRest.isEmpty() && (lSlash < 0 || lSlash == lRest.size() - 1) && lSlash != 0;
}

TURL TSharepointSiteCollectionsEnumerator::EvaluateProtocol(const TURL& pUrl)
{
  TURL lUrl = pUrl;
  if (lUrl.Protocol.compare(u"sharepoint", Qt::CaseInsensitive) != 0)
    return lUrl;
  // A port given by the user is kept for both schemes; otherwise the port follows the scheme, 443
  // or 80.
  const bool lPortGiven = !TURL::IsDefaultPort(lUrl.Protocol, lUrl.Port) && lUrl.Port != 0;
  const auto lWith = [&](const QString& pProtocol) {
    TURL lAs = lUrl;
    lAs.Protocol = pProtocol;
    lAs.UseSSL = pProtocol == u"https";
    if (!lPortGiven)
      lAs.Port = pProtocol == u"https" ? 443 : 80;
    return lAs;
  };
  const TURL lHttps = lWith(QStringLiteral("https"));
  // Without leave for plain http the answer is https at once, with no probe sent.
  if (!IsLoopbackHost(lUrl.Host) && !TNetSettings::Current()->SharePointAllowPlainHttp)
    return lHttps;
  THTTPRequest lProbe;
  // The probe carries no user or password, as it only has to find out whether https is spoken.
  lProbe.Url =
      TBaseUnixRemoteStorageService::IncludeTrailingSlash(WithoutCredentials(lHttps)) + QStringLiteral("_api/Web/");
  // Short limits, so that a silent host holds up the opening for seconds only and a large answer
  // is not read in full.
  lProbe.ConnectTimeoutMs = 5000;
  lProbe.StallTimeoutMs = 5000;
  lProbe.MaxResponseSize = 64 * 1024;
  try {
    (void)THTTPClient::Execute(lProbe);
    return lHttps;
  } catch (const EHTTPError&) {
    // No https there: where plain http may go, the host is asked over it.
    return lWith(QStringLiteral("http"));
  }
}

QString TSharepointSiteCollectionsEnumerator::Title() const
{
  QString lHost = GetEnumeratedPath();
  while (lHost.endsWith(u'/'))
    lHost.chop(1);
  return ResStr("Site Collections on {0}").replace(QStringLiteral("{0}"), lHost);
}

QString TSharepointSiteCollectionsEnumerator::GetEnumeratedPath() const
{
  TURL lUrl = fUrl;
  QString lHost = lUrl.Host;
  if (!TURL::IsDefaultPort(lUrl.Protocol, lUrl.Port) && lUrl.Port != 0)
    lHost += u':' + QString::number(lUrl.Port);
  return QStringLiteral("sharepoint://") + lHost + u'/';
}

// Without a current row the result is an empty TURL, which GetChildHierarchicalEnumerator
// recognises by its empty host.
TURL TSharepointSiteCollectionsEnumerator::CurrentSite() const
{
  if (fIndex < 0 || fIndex >= int(fPage.size()))
    return TURL();
  TURL lSite = TURL::Create(fPage[fIndex].Value(QStringLiteral("Path")));
  lSite.Username.clear();
  lSite.Password.clear();
  lSite.Params.clear();
  while (lSite.Path.endsWith(u'/'))
    lSite.Path.chop(1);
  return lSite;
}

QString TSharepointSiteCollectionsEnumerator::GetFullPath()
{
  if (fIndex < 0 || fIndex >= int(fPage.size()))
    return GetEnumeratedPath();
  TURL lSite = CurrentSite();
  // CurrentSite has cut the trailing slashes, so exactly one is added here. GetElementByPath
  // relies on that slash when it compares path beginnings.
  lSite.Path += u'/';
  return TSharepointEnumerator::PathOf(lSite);
}

Ref<IRemoteStorageService> TSharepointSiteCollectionsEnumerator::GetRemoteStorageService()
{
  return fService;
}

// Moves to the next usable row and fetches a page when the current one is used up. The first call
// starts with an empty page and so goes straight to the search at row 0; the following pages start
// at 100, 200 and so on.
bool TSharepointSiteCollectionsEnumerator::Next()
{
  fService->SignIn();
  for (;;) {
    while (fIndex + 1 < int(fPage.size())) {
      ++fIndex;
      const QString lPath = fPage[fIndex].Value(QStringLiteral("Path"));
      if (lPath.isEmpty() || fAlreadyEnumerated.contains(lPath))
        continue;
      // The path is noted before the checks below, so a row that is left out is also named only
      // once.
      fAlreadyEnumerated.insert(lPath);
      TURL lSite;
      if (!TURL::TryParse(lPath, lSite) || !SameOrigin(lSite, fUrl) || !lSite.Username.isEmpty() ||
          !lSite.Password.isEmpty()) {
        fLeftOut.append(TBaseUnixRemoteStorageService::ShownAddress(lPath));
        continue;
      }
      return true;
    }
    if (fDone) {
      // Rows left out are reported after the last site has been delivered. The exchange empties
      // the list, so a further call returns false instead of throwing again.
      if (!fLeftOut.isEmpty())
        throw ELeftOutEntries(TPath::LeftOutEntriesMessage(GetEnumeratedPath(), std::exchange(fLeftOut, {})),
                              ERROR_INVALID_DATA);
      return false;
    }
    const qsizetype lKnown = fAlreadyEnumerated.size();
    fPage = fService->SearchSiteCollections(fUrl, fNextRow);
    fNextRow += TSharePointStorageService::cSiteCollectionsPageSize;
    fIndex = -1;
    // The last page is the empty one; a page of repeats only ends the listing too, so
    // that a server answering the same rows for every page cannot hold it forever.
    bool lNew = false;
    for (const TSharePointEntry& lRow : fPage)
      lNew = lNew || !fAlreadyEnumerated.contains(lRow.Value(QStringLiteral("Path")));
    // fDone stops further fetching, but the rows of the page just read are still walked. The limit
    // is tested against the count before this page, so the listing may pass it by a page or so.
    if (!lNew || lKnown > TSharePointStorageService::cMaxEntriesPerListing)
      fDone = true;
  }
}

void TSharepointSiteCollectionsEnumerator::Reset(THierarchicalEnumeratorFlags pFlags)
{
  // The service is kept, so a second pass reuses its sign-ins; everything that describes the
  // position in the listing starts anew.
  TBaseHierarchicalEnumeratorUnix::Reset(pFlags);
  fPage.clear();
  fIndex = -1;
  fNextRow = 0;
  fDone = false;
  fAlreadyEnumerated.clear();
  fLeftOut.clear();
}

QString TSharepointSiteCollectionsEnumerator::GetObjectName()
{
  if (fIndex < 0 || fIndex >= int(fPage.size()))
    throw EInvalidOperation(ResStr("This enumerator does not have a current object. Did you call Next()?"));
  return WithoutCredentials(CurrentSite());
}

TAttributes TSharepointSiteCollectionsEnumerator::GetAttributes()
{
  return TAttributes(FILE_ATTRIBUTE_DIRECTORY);
}

TMetaDataArray TSharepointSiteCollectionsEnumerator::GetAdditionalMetaData()
{
  TMetaDataArray lColumns = TBaseHierarchicalEnumeratorUnix::GetAdditionalMetaData();
  lColumns.append(Own(vt_FullPath));
  return lColumns;
}

Ref<IHierarchicalEnumerator> TSharepointSiteCollectionsEnumerator::GetChildHierarchicalEnumerator()
{
  const TURL lSite = CurrentSite();
  if (lSite.Host.isEmpty())
    return nullptr;
  // The sign-in must be recorded before the child exists, since the child asks the shared service
  // for the credentials of this address.
  fService->AddSiteAuthenticator(lSite);
  return Make<TSharepointEnumerator>(lSite, GetOptions(), QString(), fService);
}

// ---- the root of a host's site collections

void TSharepointRoot::AfterConstruction()
{
  TCustomUnixRoot::AfterConstruction();
  const Ref<IHierarchicalEnumerator> lEnumerator = GetRootEnumerator();
  Ref<IRemoteStorageService> lService;
  // A root can start at the host level or inside a site; both enumerators hand out their service,
  // but only the host level sets a title here.
  if (const auto* lLevel = dynamic_cast<const TSharepointSiteCollectionsEnumerator*>(lEnumerator.get())) {
    SetTitle(lLevel->Title());
    lService = lLevel->GetSharePointService();
  } else if (const auto* lFolder = dynamic_cast<const TSharepointEnumerator*>(lEnumerator.get())) {
    lService = lFolder->GetSharePointService();
  }
  // The items' columns that the server answers come from the scan's service.
  if (const Ref<IMetaDataSupplier> lSupplier = Supports<IMetaDataSupplier>(lService))
    SetMetaDataSupplier(lSupplier);
}

Ref<IHierarchicalElement> TSharepointRoot::GetElementByPath(const QString& pPath, bool pFill,
                                                            THierarchicalObjectTypes pObjectTypes,
                                                            const Ref<IHierarchicalElement>& pStartElement)
{
  // The walk below applies only when the search starts at the root folder of a host's site
  // collections; any other root or start element goes to the base class.
  const Ref<IHierarchicalElement> lStart = pStartElement ? pStartElement : GetRootFolder();
  if (!lStart || !TSharepointSiteCollectionsEnumerator::IsSiteCollectionsAddress(GetPath()) ||
      lStart.get() != GetRootFolder().get())
    return TCustomUnixRoot::GetElementByPath(pPath, pFill, pObjectTypes, pStartElement);
  // Below the host: the site collection whose path the asked one begins with.
  const Ref<IFolderData> lFolder = Supports<IFolderData>(lStart);
  const Ref<IFolderDataList> lChildren = lFolder ? lFolder->GetSubFolders() : nullptr;
  if (!lChildren)
    return nullptr;
  const Ref<IEnumerator<Ref<IFolderData>>> lWalk = lChildren->GetEnumerator();
  while (lWalk->MoveNext()) {
    const Ref<IFolderData> lSite = lWalk->GetCurrent();
    if (lSite->GetHierarchicalObjectType() != htFolder)
      continue;
    const QString lSitePath = lSite->GetFullPath();
    // Site paths end in "/", so "…/sites/a/" does not match a path below "…/sites/ab/". The second
    // test accepts the site itself written without its slash.
    if (lSitePath.isEmpty() ||
        !(pPath.startsWith(lSitePath) || pPath == TPath::ExcludeTrailingPathDelimiter(lSitePath)))
      continue;
    // Down the names below the site, as the look-up below a root folder goes.
    QString lRest;
    try {
      // For the site itself nothing remains after its path, the loop makes no step and the site is
      // the result. An address that cannot be decoded finds nothing.
      lRest = TURL::Decode(pPath.mid(lSitePath.size()));
    } catch (const EConvertError&) {
      return nullptr;
    }
    Ref<IHierarchicalElement> lCurrent(lSite);
    for (const QString& lName : lRest.split(u'/', Qt::SkipEmptyParts)) {
      if (!lCurrent || lCurrent->GetHierarchicalObjectType() == htFile)
        return nullptr;
      // Folders are allowed on the way down whatever kind was asked for, otherwise a search for a
      // file would stop at the first folder above it.
      THierarchicalObjectTypes lTypes = pObjectTypes;
      if (lCurrent->GetPlainValue(Own(vt_Folders)) > 0)
        lTypes.Include(htFolder);
      lCurrent =
          lCurrent->GetSubFolder(lName, pFill && pObjectTypes != THierarchicalObjectTypes{htFileCollection}, lTypes);
    }
    if (!lCurrent)
      return nullptr;
    if (pObjectTypes == THierarchicalObjectTypes{htFileCollection} &&
        lCurrent->GetHierarchicalObjectType() != htFileCollection)
      return lCurrent->GetSubFolder(QString(), pFill, pObjectTypes);
    // An element of a kind that was not asked for counts as not found.
    return pObjectTypes.Contains(lCurrent->GetHierarchicalObjectType()) ? lCurrent : nullptr;
  }
  return nullptr;
}
