// The column values the SharePoint storage service supplies for the items of a SharePoint
// root, and the reading requests behind them (list-item fields, user names, the site's
// usage and title, versions, an item's dates).
#include "core/base/Qiv.ResourceStrings.h"
#include "core/columns/Qiv.StringUtils.Variants.h"
#include "core/logging/Qiv.Debug.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "model/Qiv.MetaData.Cache.h"
#include "model/Qiv.ScanRoots.Interfaces.h"
#include "platform/Platform.Errors.h"
#include "targets/sharepoint/Qiv.Enumerators.SharePointStorageService.h"
#include "targets/sharepoint/Qiv.Enumerators.Sharepoint.h"
#include "targets/sharepoint/Qiv.Enumerators.SharepointSiteCollections.h"

#include <QRegularExpression>
#include <cmath>

namespace {

// A null item gives an empty text, which the callers then treat as having no address.
QString ItemText(const Ref<IMetaDataFormatter>& pItem, TViewType pColumn)
{
  return pItem ? pItem->GetFormattedString(Own(pColumn)) : QString();
}

// The address of an item's path ("sharepoint:" + http(s) address, or an address on the
// online host suffix); false when it is none.
bool AddressOfPath(const QString& pPath, TURL& pURL)
{
  // pURL is parsed in place, so callers use it only after a true result.
  const QString lAddress = TSharePointStorageService::WithoutPrefix(pPath);
  return !lAddress.isEmpty() && TURL::TryParse(lAddress, pURL) && !pURL.Host.isEmpty();
}

// The columns asked of the server only once the target is signed in.
bool IsListItemColumn(const TShellColumnId& pColumn)
{
  // One answer of ReadListItemFields fills these five columns. GetMetaData also uses the test to
  // choose the kind of empty value after an error.
  return pColumn == Own(vt_Owner) || pColumn == Own(vt_OfficeAuthor) || pColumn == TShellColumns::Keywords() ||
         pColumn == TShellColumns::LastSavedBy() || pColumn == Own(vt_Version);
}

// Both columns come from a single GetSiteUsage call.
bool IsSpaceColumn(const TShellColumnId& pColumn)
{
  return pColumn == TShellColumns::Volume_FreeSpace() || pColumn == TShellColumns::Volume_TotalSpace();
}

bool IsDateColumn(const TShellColumnId& pColumn)
{
  return pColumn == Own(vt_LastChange) || pColumn == Own(vt_CreationDate);
}

} // namespace

// Works from cheap to costly: fixed values and columns of the base class first, then the host
// level, then the state of the item and its root, and only at the end requests to the server.
// Cacheable is set to false where the reason for an empty cell can pass, so that the cell is asked
// for again.
void TSharePointStorageService::GetMetaData(QVariant& Value, const Ref<IMetaDataFormatter>& Formatter,
                                            const TShellColumnId& Column, bool& Cacheable)
{
  if (Column == SharePointElementTypeColumn()) {
    Value = QVariant(int(TSharepointEnumerationType::Files));
    return;
  }
  const bool lSiteLevelTitle = Column == Own(vt_Title);
  const bool lOfficeDate = Column == Own(vt_OfficeLastSaveDate);
  const bool lVersionCount = Column == Own(vt_VersionCount);
  const bool lVolumeName = Column == RootVolumeNameColumn;
  // Columns this service does not supply leave here, before the item's path is even formatted.
  if (!lSiteLevelTitle && !lOfficeDate && !lVersionCount && !lVolumeName && !IsListItemColumn(Column) &&
      !IsSpaceColumn(Column) && !IsDateColumn(Column)) {
    TBaseRemoteStorageService::GetMetaData(Value, Formatter, Column, Cacheable);
    return;
  }
  const QString lPath = ItemText(Formatter, vt_FullPath);
  if (TSharepointSiteCollectionsEnumerator::IsSiteCollectionsAddress(lPath)) {
    // The level of a host's site collections has no site of its own.
    if (!lSiteLevelTitle) {
      TBaseRemoteStorageService::GetMetaData(Value, Formatter, Column, Cacheable);
      return;
    }
    QString lHost = ShownAddress(lPath);
    while (lHost.endsWith(u'/'))
      lHost.chop(1);
    Value = ResStr("Site Collections on {0}").replace(QStringLiteral("{0}"), lHost);
    return;
  }
  // Below the host level the title column is the base class's; this service has its own answer
  // only for the host.
  if (lSiteLevelTitle) {
    TBaseRemoteStorageService::GetMetaData(Value, Formatter, Column, Cacheable);
    return;
  }
  if (lOfficeDate) {
    // The change date the item has (the listing's); without one, the server's.
    const int64_t lOwn = Formatter ? Formatter->GetPlainValue(Own(vt_LastChange)) : 0;
    // A value of 0 or less means the item has no change date. The column then goes on through the
    // checks below and ends in GetDateFromServer.
    if (lOwn > 0) {
      Value = QVariant(qint64(lOwn));
      return;
    }
  }

  // Only an item of a root that may be queried live, that is not starting a scan, and only
  // once the service is signed in: a column never signs in nor asks before that.
  Value = VarNull();
  const Ref<IHierarchicalObject> lItem = Supports<IHierarchicalObject>(Formatter);
  // An item being removed gets an empty value and no request.
  if (const Ref<IHierarchicalElement> lElement = Supports<IHierarchicalElement>(Formatter))
    if (lElement->GetFolderState().Contains(fsRemoving))
      return;
  const Ref<IHierarchicalRoot> lRoot = lItem ? lItem->GetRoot() : nullptr;
  // An item without a root counts as state 0. It lacks rsModifiable and so ends below with an
  // empty, uncached value.
  const TRootStates lState = lRoot ? lRoot->GetState() : 0;
  // A disposed root will not answer later either, so Cacheable is left as it is, unlike in the
  // next check.
  if ((lState & rsDisposed) != 0)
    return;
  if ((lState & rsModifiable) == 0 || (lState & rsInitializing) != 0 ||
      GetAuthenticationState() != TAuthenticationState::Authenticated) {
    Cacheable = false;
    return;
  }
  const bool lFolder = (TDSMIntermediateValueSupplier::GetAttributes(Formatter) & FILE_ATTRIBUTE_DIRECTORY) != 0;
  try {
    if (lVolumeName) {
      Value = GetSiteTitle(lPath);
      return;
    }
    if (IsSpaceColumn(Column)) {
      // Space is shown for folders only; a file keeps the empty value.
      if (!lFolder)
        return;
      qint64 lFree = 0;
      qint64 lCapacity = 0;
      GetSiteUsage(lPath, lFree, lCapacity);
      // The usage answer holds both figures, so both go to the item's cache and the other space
      // column needs no request of its own.
      if (const Ref<IMetaDataCache> lCache = Supports<IMetaDataCache>(Formatter)) {
        lCache->SetValue(TShellColumns::Volume_FreeSpace(), QVariant(lFree), TMetaDataCache::cNeverExpires);
        lCache->SetValue(TShellColumns::Volume_TotalSpace(), QVariant(lCapacity), TMetaDataCache::cNeverExpires);
      }
      Value = QVariant(Column == TShellColumns::Volume_FreeSpace() ? lFree : lCapacity);
      return;
    }
    // The Office save date gets this far only when the item had no change date. It is asked for as
    // vt_LastChange, because GetDateFromServer knows just the two date columns.
    if (IsDateColumn(Column) || lOfficeDate) {
      const TQivFileTime lDate =
          GetDateFromServer(lPath, lFolder, lOfficeDate ? vt_LastChange : TMetaDataHelper::AsViewType(Column));
      if (lDate.IsValid())
        Value = QVariant(qint64(lDate.Date));
      return;
    }
    if (lFolder)
      return; // files only: the list-item fields and versions
    TURL lFile;
    // An address without a path names the host and not a file.
    if (!AddressOfPath(lPath, lFile) || lFile.Path.isEmpty())
      return;
    const TURL lParent = lFile.GetParentFolderURL();
    const QString lName = ItemText(Formatter, vt_Name);
    if (lVersionCount) {
      Value = QVariant(qint64(GetVersionCount(lParent, lName)));
      return;
    }
    const Ref<IMetaDataCache> lCache = Supports<IMetaDataCache>(Formatter);
    // Without a cache the other four values of the answer would be lost and each column would cost
    // its own request, so nothing is asked.
    if (!lCache) {
      Cacheable = false;
      return;
    }
    const TListItemFields lFields = ReadListItemFields(lParent, lName);
    // The other four columns of the same answer go to the item's cache, so that they cost
    // no request of their own.
    const auto lStore = [&](const TShellColumnId& pColumn, const QString& pText) {
      if (pColumn == Column)
        Value = pText;
      else
        lCache->SetValue(pColumn, pText, TMetaDataCache::cNeverExpires);
    };
    // The file's author serves two columns, the Office author and the owner.
    lStore(Own(vt_OfficeAuthor), lFields.Author);
    lStore(Own(vt_Owner), lFields.Author);
    lStore(TShellColumns::LastSavedBy(), lFields.Editor);
    lStore(TShellColumns::Keywords(), lFields.Keywords);
    lStore(Own(vt_Version), lFields.Version);
  } catch (const EOSError& lError) {
    // An empty cell, asked again later (a count without a value, so that it reads as none).
    TDebug::LogException(QStringLiteral("TSharePointStorageService.GetMetaData: "), &lError);
    Value = lVersionCount || IsListItemColumn(Column) ? QVariant() : VarNull();
    Cacheable = false;
  }
}

// Keeps two outcomes apart: nullopt when the request or its answer failed, an empty string when
// the server answered without a title. GetUserName remembers only the second.
std::optional<QString> TSharePointStorageService::QueryTitle(const QString& pURL)
{
  try {
    const TSharePointFeed lFeed = TSharePointAnswer::ParseFeed(GetRequest(pURL), ShownAddress(pURL));
    return lFeed.Entries.isEmpty() ? QString() : lFeed.Entries.first().Value(QStringLiteral("Title"));
  } catch (const EOSError& lError) {
    TDebug::LogException(QStringLiteral("TSharePointStorageService.QueryTitle: "), &lError);
    return std::nullopt;
  }
}

// Turns a user id into a name and remembers it. The lock is held for the look-up and for the
// insert but not during the request, so two threads may ask for the same id at once; the later
// insert replaces the earlier one.
QString TSharePointStorageService::GetUserName(const QString& pWebURL, const QString& pUserId)
{
  // The id goes into the address: only the digits the server writes are taken.
  static const QRegularExpression cDigits(QStringLiteral("^[0-9]{1,18}$"));
  // "12" passes; an empty id, "-1" or "12)" gives an empty name without a request.
  if (!cDigits.match(pUserId).hasMatch())
    return QString();
  {
    std::lock_guard lGuard(fNameLock);
    if (const auto lKnown = fUserNames.constFind(pUserId); lKnown != fUserNames.cend())
      return *lKnown;
  }
  const std::optional<QString> lName =
      QueryTitle(IncludeTrailingSlash(pWebURL) + QStringLiteral("_api/Web/GetUserById(") + pUserId +
                 QStringLiteral(")/?$select=Title"));
  // A failed request is not remembered, so the next item with this user asks again.
  if (!lName)
    return QString();
  std::lock_guard lGuard(fNameLock);
  fUserNames.insert(pUserId, *lName);
  return *lName;
}

// Reads author, editor, keywords and version of one file. Usually one request is enough; when the
// list-item request fails, author and editor are read one by one from the file itself, and
// keywords and version stay empty.
TSharePointStorageService::TListItemFields TSharePointStorageService::ReadListItemFields(const TURL& pFolderURL,
                                                                                         const QString& pName)
{
  Authenticate(false);
  TURL lItem = pFolderURL;
  lItem.Path = IncludeTrailingSlash(lItem.Path) + pName;
  // The web is looked up from the folder, while the reference below names the file by its full
  // path inside that web.
  const QString lWeb = GetWebFullURL(pFolderURL);
  const QString lFileRef =
      IncludeTrailingSlash(lWeb) + QStringLiteral("_api/Web/") + GetServerRelativeReference(lItem.Path, false);
  TListItemFields lFields;
  TSharePointEntry lEntry;
  bool lInList = true;
  QByteArray lAnswer;
  try {
    // The author's and editor's names come along (expanded), so the item costs one request.
    lAnswer = GetRequest(lFileRef + QStringLiteral("/ListItemAllFields?$select=Keywords,TaxKeyword,AuthorId,EditorId,"
                                                   "OData__UIVersionString,Author/Title,Editor/Title"
                                                   "&$expand=Author,Editor"));
    const TSharePointFeed lFeed = TSharePointAnswer::ParseFeed(lAnswer, ShownAddress(lItem));
    if (!lFeed.Entries.isEmpty())
      lEntry = lFeed.Entries.first();
  } catch (const EOSError& lError) {
    // A cancelled request must end the whole read. Taken for a missing list item, it would start
    // further requests after the user has stopped.
    if (lError.ErrorCode == ERROR_OPERATION_ABORTED)
      throw;
    lInList = false; // the file is no item of a list
  }
  if (!lInList) {
    // Its Author and ModifiedBy properties instead.
    const auto lUserOf = [&](const QString& pProperty) {
      // Each user is read under its own try, so an author that cannot be read does not cost the
      // editor.
      try {
        const TSharePointFeed lFeed =
            TSharePointAnswer::ParseFeed(GetRequest(lFileRef + u'/' + pProperty), ShownAddress(lItem));
        if (lFeed.Entries.isEmpty())
          return QString();
        const QString lTitle = lFeed.Entries.first().Value(QStringLiteral("Title")).trimmed();
        // The id is looked up only when the answer has no title, which saves a request in the
        // usual case.
        return lTitle.isEmpty() ? GetUserName(lWeb, lFeed.Entries.first().Value(QStringLiteral("Id"))).trimmed()
                                : lTitle;
      } catch (const EOSError& lError) {
        if (lError.ErrorCode == ERROR_OPERATION_ABORTED)
          throw;
        return QString();
      }
    };
    lFields.Author = lUserOf(QStringLiteral("Author"));
    lFields.Editor = lUserOf(QStringLiteral("ModifiedBy"));
    return lFields;
  }
  // The expanded name is preferred; the id is resolved through GetUserName only when that name is
  // empty.
  const auto lUser = [&](const QString& pExpanded, const QString& pIdField) {
    const QString lTitle = lEntry.Value(pExpanded).trimmed();
    return lTitle.isEmpty() ? GetUserName(lWeb, lEntry.Value(pIdField).trimmed()).trimmed() : lTitle;
  };
  lFields.Author = lUser(QStringLiteral("Author/Title"), QStringLiteral("AuthorId"));
  lFields.Editor = lUser(QStringLiteral("Editor/Title"), QStringLiteral("EditorId"));
  QString lKeywords = lEntry.Value(QStringLiteral("Keywords"));
  // Taxonomy labels are joined to the plain keywords unless their text is already there: keywords
  // "Budget" with labels "Budget" and "Plan" give "Budget, Plan". The labels are taken from the
  // raw answer, which is why lAnswer is kept outside the try block.
  for (const QString& lLabel : TSharePointAnswer::TaxonomyLabels(lAnswer, QStringLiteral("TaxKeyword"))) {
    if (lLabel.isEmpty() || lKeywords.contains(lLabel))
      continue;
    if (!lKeywords.isEmpty())
      lKeywords += QStringLiteral(", ");
    lKeywords += lLabel;
  }
  lFields.Keywords = lKeywords.trimmed();
  lFields.Version = lEntry.Value(QStringLiteral("OData__UIVersionString"));
  return lFields;
}

// Fills the same five columns as GetMetaData, but all of them into the given cache. An error in
// the read reaches the caller before any value is stored.
void TSharePointStorageService::LoadListItemFields(const TURL& pFolderURL, const QString& pName,
                                                   const Ref<IMetaDataCache>& pCache)
{
  const TListItemFields lFields = ReadListItemFields(pFolderURL, pName);
  if (!pCache)
    return;
  pCache->SetValue(Own(vt_OfficeAuthor), lFields.Author, TMetaDataCache::cNeverExpires);
  pCache->SetValue(Own(vt_Owner), lFields.Author, TMetaDataCache::cNeverExpires);
  pCache->SetValue(TShellColumns::LastSavedBy(), lFields.Editor, TMetaDataCache::cNeverExpires);
  pCache->SetValue(TShellColumns::Keywords(), lFields.Keywords, TMetaDataCache::cNeverExpires);
  pCache->SetValue(Own(vt_Version), lFields.Version, TMetaDataCache::cNeverExpires);
}

// Titles are remembered by web address, so all items of one web share a single request. Errors are
// not caught here; GetMetaData turns an EOSError into an empty cell.
QString TSharePointStorageService::GetSiteTitle(const QString& pPath)
{
  TURL lURL;
  if (!AddressOfPath(pPath, lURL))
    return QString();
  Authenticate(false);
  const QString lWeb = GetWebFullURL(lURL);
  {
    std::lock_guard lGuard(fNameLock);
    if (const auto lKnown = fSiteTitles.constFind(lWeb); lKnown != fSiteTitles.cend())
      return *lKnown;
  }
  // An answer without entries gives a default entry and so an empty title. That is remembered too,
  // and the web is not asked again.
  const QString lTitle =
      TSharePointAnswer::ParseFeed(GetRequest(IncludeTrailingSlash(lWeb) + QStringLiteral("_api/Web/?$select=Title")),
                                   ShownAddress(lWeb))
          .Entries.value(0)
          .Value(QStringLiteral("Title"));
  std::lock_guard lGuard(fNameLock);
  fSiteTitles.insert(lWeb, lTitle);
  return lTitle;
}

// Both results are set to 0 first and stay so wherever no quota can be told, so 0 for the capacity
// means unknown. An empty path asks for the service's own base address.
void TSharePointStorageService::GetSiteUsage(const QString& pPath, qint64& pFreeSpace, qint64& pCapacity)
{
  pFreeSpace = 0;
  pCapacity = 0;
  if (TSharepointSiteCollectionsEnumerator::IsSiteCollectionsAddress(pPath))
    return;
  Authenticate(false);
  TURL lURL = GetBaseURL();
  if (!pPath.isEmpty() && !AddressOfPath(pPath, lURL))
    return;
  QByteArray lAnswer;
  try {
    lAnswer = GetRequest(IncludeTrailingSlash(GetWebFullURL(lURL)) + QStringLiteral("_api/site/usage"));
  } catch (const EOSError& lError) {
    // Usage is often closed to ordinary users, and a busy server is no failure of the item either;
    // these cases give zeros. Other errors go to the caller.
    if (lError.ErrorCode == ERROR_ACCESS_DENIED || lError.ErrorCode == ERROR_BUSY ||
        lError.ErrorCode == ERROR_NOT_AUTHENTICATED)
      return;
    throw;
  }
  const QString lWhat = ShownAddress(lURL);
  bool lNumber = false;
  const qint64 lStorage =
      TSharePointAnswer::FirstDataValue(lAnswer, QStringLiteral("Storage"), lWhat).trimmed().toLongLong(&lNumber);
  if (!lNumber || lStorage < 0)
    return;
  // The value is used as a fraction of the quota, not as a percentage: 5,000,000 bytes at 0.25
  // give a capacity of 20,000,000 and 15,000,000 free.
  const double lFraction = TSharePointAnswer::FirstDataValue(lAnswer, QStringLiteral("StoragePercentageUsed"), lWhat)
                               .trimmed()
                               .toDouble(&lNumber);
  // Without a fraction no quota can be derived.
  if (!lNumber || !(lFraction > 0) || !std::isfinite(lFraction))
    return;
  const double lCapacity = std::nearbyint(double(lStorage) / lFraction);
  // The bound lies just under the largest qint64, about 9.22e18; converting a larger double would
  // be undefined.
  if (!(lCapacity < 9.0e18))
    return;
  pCapacity = qint64(lCapacity);
  // A site over its quota has a fraction above 1: 5,000,000 bytes at 1.25 give a capacity of
  // 4,000,000, and the free space is held at 0 instead of turning negative.
  pFreeSpace = std::max<qint64>(pCapacity - lStorage, 0);
}

// Adds one for the current file to the versions the server lists, so three listed versions make 4.
int TSharePointStorageService::GetVersionCount(const TURL& pFolderURL, const QString& pName)
{
  Authenticate(false);
  TURL lFile = pFolderURL;
  lFile.Path = IncludeTrailingSlash(lFile.Path) + pName;
  try {
    return int(GetElements(TSharepointEnumerationType::Versions, lFile, GetWebFullURL(pFolderURL), QString()).size()) +
           1;
  } catch (const EOSError& lError) {
    // Where the versions may not be read, the file still counts as its one current version.
    if (lError.ErrorCode == ERROR_NOT_AUTHENTICATED || lError.ErrorCode == ERROR_ACCESS_DENIED)
      return 1;
    throw;
  }
}

// Asks the server for one date of an item. An invalid time is returned for another column, for an
// address without a path and when no field holds a usable date; request errors go to the caller.
TQivFileTime TSharePointStorageService::GetDateFromServer(const QString& pPath, bool pIsFolder, TViewType pColumn)
{
  if (pColumn != vt_LastChange && pColumn != vt_CreationDate)
    return TQivFileTime();
  TURL lURL;
  if (!AddressOfPath(pPath, lURL) || lURL.Path.isEmpty())
    return TQivFileTime();
  Authenticate(false);
  // Trailing slashes go, so that the reference and the parent folder are formed from the item's
  // own name. The size test keeps a lone "/" as the root.
  while (lURL.Path.size() > 1 && lURL.Path.endsWith(u'/'))
    lURL.Path.chop(1);
  // A file's web is that of its folder.
  const QString lRef = IncludeTrailingSlash(GetWebFullURL(pIsFolder ? lURL : lURL.GetParentFolderURL())) +
                       QStringLiteral("_api/Web/") + GetServerRelativeReference(lURL.Path, pIsFolder);
  QByteArray lAnswer;
  if (pIsFolder) {
    lAnswer = GetRequest(lRef + QStringLiteral("/?$select=") + ItemFields() + u',' + ShortProperties() +
                         QStringLiteral("&$expand=Properties"));
  } else {
    // The first request also expands the list item, which may fail for a file that belongs to no
    // list. The second asks for the file's own fields alone; after a cancel it is not sent.
    try {
      lAnswer = GetRequest(lRef + QStringLiteral("/?$select=") + ItemFields() + u',' + ListItemFields() + u',' +
                           DocumentProperties() + QStringLiteral("&$expand=Properties,ListItemAllFields"));
    } catch (const EOSError& lError) {
      if (lError.ErrorCode == ERROR_OPERATION_ABORTED)
        throw;
      lAnswer = GetRequest(lRef + QStringLiteral("/?$select=") + ItemFields() + u',' + DocumentProperties() +
                           QStringLiteral("&$expand=Properties"));
    }
  }
  const TSharePointFeed lFeed = TSharePointAnswer::ParseFeed(lAnswer, ShownAddress(lURL));
  if (lFeed.Entries.isEmpty())
    return TQivFileTime();
  const TSharePointEntry& lEntry = lFeed.Entries.first();
  // The fields stand in order of preference and the first valid date wins. A file without a list
  // item has no ListItemAllFields/Modified, so its TimeLastModified is taken.
  const QStringList lFields =
      pColumn == vt_LastChange ? QStringList{QStringLiteral("ListItemAllFields/Modified"),
                                             QStringLiteral("TimeLastModified"), QStringLiteral("LastItemModifiedDate")}
                               : QStringList{QStringLiteral("TimeCreated"), QStringLiteral("Created")};
  for (const QString& lField : lFields) {
    const TQivFileTime lDate = TSharepointEnumerator::ParseDate(lEntry.Value(lField));
    if (lDate.IsValid())
      return lDate;
  }
  return TQivFileTime();
}
