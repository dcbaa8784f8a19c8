/*
 * Walks one folder level of a blob container as if it were a directory, and hooks the target into
 * the program. The first Next signs in, checks the container and the folder, and lists the level
 * page by page; GetBlobNames then turns the answer into one list of names, and fCurrentIndex moves
 * along it. The getters for name, size, date and checksum read the entry at that index, where -1
 * stands for the folder itself. Enumerators of subfolders share the service, and with it the
 * sign-in and its cancelling.
 */
#include "targets/azure/Qiv.Enumerators.AzureBlob.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.FileAttributes.h"
#include "core/base/Qiv.LeftOutEntries.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/files/Qiv.PathUtils.h"
#include "model/Qiv.ScanRoots.Interfaces.h"
#include "platform/Platform.Errors.h"
#include "targets/azure/Qiv.AzureBlob.Root.h"
#include "targets/azure/Qiv.RootOperations.AzureBlob.h"

#include <QDateTime>
#include <utility>

namespace {

// The marker of the next page; raises when the service names the one just asked for again
// (it would list the same page forever).
QString NextMarker(const QString& pNext, const QString& pAsked)
{
  // An empty pNext means the last page, so it is not compared: the first request has an empty
  // marker too, and a one-page listing would otherwise look like a repeat.
  if (!pNext.isEmpty() && pNext == pAsked)
    throw EOSError(ResStr("The blob service answered the same listing page twice; the listing stops."),
                   ERROR_INVALID_DATA);
  return pNext;
}

} // namespace

TAzureBlobEnumerator::TAzureBlobEnumerator(const QString& pName, const QString& pAccessKey,
                                           const QString& pContainerName, const QString& pPath,
                                           const THierarchicalEnumeratorOptions& pOptions)
    : TAzureBlobEnumerator(nullptr, pContainerName, pPath, pOptions)
{
  // If the scan's root is another enumerator of this kind, its service is shared and the name and
  // key given here go unused. That saves a second sign-in and lets TAzureBlobRoot::Terminate reach
  // these requests. The test against this is there because an enumerator that is its own root has
  // no service yet.
  if (const auto* lRoot = dynamic_cast<const TAzureBlobEnumerator*>(GetRootEnumerator()); lRoot && lRoot != this)
    fRemoteStorageService = lRoot->GetAzureService();
  if (!fRemoteStorageService)
    fRemoteStorageService = Make<TAzureRemoteStorageService>(pName, pAccessKey, pContainerName);
}

// pPath is a listing prefix, either empty for the container's top or ending in "/". Pass true for
// pContainerChecked when the container is known to exist, as it is for the folders found by a
// listing; OpenContainer then skips its checks.
TAzureBlobEnumerator::TAzureBlobEnumerator(Ref<IAzureStorageService> pService, const QString& pContainerName,
                                           const QString& pPath, const THierarchicalEnumeratorOptions& pOptions,
                                           bool pContainerChecked)
    : TBaseHierarchicalEnumeratorUnix(pOptions)
    , fContainerName(pContainerName)
    , fContainerChecked(pContainerChecked)
    , fPath(pPath)
    , fRemoteStorageService(std::move(pService))
{
}

Ref<IHierarchicalEnumerator> TAzureBlobEnumerator::CreateForPath(QString& pPath,
                                                                 const THierarchicalEnumeratorOptions& pOptions)
{
  TURL lUrl;
  if (!TURL::TryParse(pPath, lUrl) || !TAzureRemoteStorageService::IsValid(lUrl))
    return nullptr;
  const QString lSuffix = TNetSettings::Current()->AzureBlobHostSuffix;
  if (!lSuffix.isEmpty() && lUrl.Host.endsWith(lSuffix, Qt::CaseInsensitive))
    lUrl = TAzureRemoteStorageService::ConvertToInternalURL(lUrl);
  const QString lContainer = lUrl.Host;
  // The host "*" names no single container, so no enumerator is made for it.
  if (lContainer.isEmpty() || lContainer == u"*")
    return nullptr;
  return Make<TAzureBlobEnumerator>(lUrl.Username, lUrl.Password, lContainer.toLower(),
                                    TAzureRemoteStorageService::ExtractSubPath(lUrl), pOptions);
}

QString TAzureBlobEnumerator::GetEnumeratedPath() const
{
  TURL lUrl = TAzureRemoteStorageService::GetAzureUrl(fContainerName);
  // fPath is kept without its leading "/", which the address needs back.
  lUrl.Path = u'/' + fPath;
  return lUrl.AsUrl(TURLCompareOptions{TURLCompareOption::IgnoreCredentials});
}

QString TAzureBlobEnumerator::GetFullPath()
{
  if (fCurrentIndex < 0)
    return GetEnumeratedPath();
  // The item's name as stored, empty segments kept: the address reaches this blob only.
  TURL lTop = TAzureRemoteStorageService::GetAzureUrl(fContainerName);
  lTop.Path = QStringLiteral("/");
  // The "/" put in front for EncodePath is cut off again by mid(1), since the top address already
  // ends in one. The name "dir/sub/" is thus encoded as "dir/sub" and gets its closing "/" back
  // below, as a folder.
  QString lPath = IncludeTrailingPathDelimiter(lTop.AsUrl(TURLCompareOptions{TURLCompareOption::IgnoreCredentials})) +
                  TURL::EncodePath(u'/' + TAzureRemoteStorageService::ExcludeTrailingSlashes(CurrentName())).mid(1);
  if (IsFolder())
    lPath += u'/';
  return lPath;
}

// A query for IStream fetches the blob's whole content, and does so again on each such query.
// Folders have no content and answer null.
void* TAzureBlobEnumerator::QueryInterface(const TInterfaceQuery& pQuery) noexcept
{
  if (!pQuery.Is<IStream>())
    return TBaseHierarchicalEnumeratorUnix::QueryInterface(pQuery);
  try {
    if (IsFolder() || CurrentName().isEmpty() || !fRemoteStorageService)
      return nullptr;
    if (Ref<IStream> lStream = fRemoteStorageService->GetStream(Ref<IHierarchicalBase>(this)))
      return QueryView<TOwnedStreamView<TAzureBlobEnumerator>>(this, pQuery, std::move(lStream));
  } catch (...) {
  }
  return nullptr;
}

Ref<IRemoteStorageService> TAzureBlobEnumerator::GetRemoteStorageService()
{
  return fRemoteStorageService;
}

void TAzureBlobEnumerator::OpenContainer()
{
  // The sign-in comes first because the client is made with the connection as it stands at that
  // moment.
  fRemoteStorageService->SignIn();
  fAzureBlobService = fRemoteStorageService->CreateBlobService();
  if (fContainerChecked)
    return;
  // The containers of the account, page after page.
  QList<TAzureContainerItem> lContainers;
  QString lMarker;
  TCloudResponseInfo lResponse;
  do {
    const TAzureContainerListing lPage =
        fAzureBlobService->ListContainers(QString(), lMarker, cContainersPerPage, true, lResponse);
    // The loop is left with the error still in lResponse, and RaiseForListingStatus raises it
    // below. Without that call a refused listing would be reported as a container that does not
    // exist.
    if (lResponse.StatusCode >= 400)
      break;
    lContainers.append(lPage.Containers);
    if (lContainers.size() > cMaxEntriesPerLevel)
      throw EOSError(ResStr("The storage account lists more containers than a scan reads."), ERROR_INVALID_DATA);
    lMarker = NextMarker(lPage.NextMarker, lMarker);
  } while (!lMarker.isEmpty());
  TAzureRemoteStorageService::RaiseForListingStatus(lResponse);
  bool lFound = false;
  // The comparison minds case. CreateForPath has lower-cased the name, in line with the service's
  // own rule for container names.
  for (const TAzureContainerItem& lContainer : lContainers)
    if (lContainer.Name == fContainerName) {
      fContainer = lContainer;
      lFound = true;
      break;
    }
  if (!lFound)
    throw EOSError(
        ResStr("The selected container does not exist or cannot be accessed with the provided credentials: ") +
        fContainerName);
  // A folder without a single entry cannot be told from one that does not exist, so both raise
  // "path not found". This goes for the top of an empty container as well.
  if (!TAzureRemoteStorageService::CheckFolderPath(fContainer.Name, fPath, *fAzureBlobService))
    throw EOSError::CreateFromCodeWithInfo(ERROR_PATH_NOT_FOUND, GetEnumeratedPath());
  fContainerChecked = true;
}

// Lists the level once and keeps the result until Reset. GetBlobNames calls it with fBlobNamesLock
// held, which keeps two threads from listing at the same time.
const QList<TAzureBlobItem>& TAzureBlobEnumerator::GetBlobItems()
{
  if (fBlobItemsLoaded)
    return fBlobItems;
  if (!fAzureBlobService)
    OpenContainer();
  QList<TAzureBlobItem> lItems;
  // This runs parallel to lItems: entry i is the prefix under which item i was listed. Next and
  // GetObjectName cut that prefix off to get the child's name, so the two lists must grow
  // together.
  QStringList lListedUnder;
  // A prefix whose next segment is empty ("/" at the top, "dbl//") is no folder: it is
  // listed as part of this level, its blobs files here and its prefixes folders here.
  QStringList lPrefixes{fPath};
  TCloudResponseInfo lResponse;
  for (qsizetype lNext = 0; lNext < lPrefixes.size() && lResponse.StatusCode < 400; ++lNext) {
    // This is a copy because the append to lPrefixes below may move the list's storage while the
    // prefix is still in use.
    const QString lListed = lPrefixes[lNext];
    QString lMarker;
    do {
      const TAzureBlobListing lPage = fAzureBlobService->ListBlobs(
          fContainerName, lListed, QStringLiteral("/"), lMarker, TAzureBlobService::cMaxResultsPerPage, lResponse);
      if (lResponse.StatusCode >= 400)
        break;
      lItems.append(lPage.Blobs);
      for (qsizetype i = 0; i < lPage.Blobs.size(); ++i)
        lListedUnder.append(lListed);
      for (const QString& lPrefix : lPage.BlobPrefixes) {
        TAzureBlobItem lFolder;
        lFolder.Name = lPrefix.endsWith(u'/') ? lPrefix : lPrefix + u'/';
        // With fPath "dbl/", a blob "dbl//x.txt" is reported as the prefix "dbl//", which equals
        // "dbl/" plus "/". It joins lPrefixes and is listed in a later round of the outer loop,
        // where x.txt turns up as a file of this level. A third "/" is followed in the same way.
        if (lFolder.Name == lListed + u'/') {
          // The same prefix may come back on a later page; listed twice, its blobs would be
          // fetched twice.
          if (!lPrefixes.contains(lFolder.Name))
            lPrefixes.append(lFolder.Name);
          continue;
        }
        lItems.append(std::move(lFolder));
        lListedUnder.append(lListed);
      }
      // The bound covers the whole level, with the extra prefixes counted in, and is tested after
      // each page so that memory stays limited while the service keeps sending.
      if (lItems.size() > cMaxEntriesPerLevel)
        throw EOSError::CreateFromCodeWithInfo(
            ERROR_INVALID_DATA, ResStr("The folder lists more entries than a scan reads: ") + GetEnumeratedPath());
      lMarker = NextMarker(lPage.NextMarker, lMarker);
    } while (!lMarker.isEmpty());
  }
  TAzureRemoteStorageService::RaiseForListingStatus(lResponse);
  // The members are set after the status check, so a failed listing leaves nothing half-filled
  // behind and the next call lists again.
  fBlobItems = std::move(lItems);
  fListedUnder = std::move(lListedUnder);
  fBlobItemsLoaded = true;
  return fBlobItems;
}

std::shared_ptr<const TAzureBlobEnumerator::TBlobNames> TAzureBlobEnumerator::GetBlobNames()
{
  // One list is built: a thread that asks meanwhile waits for it (the listing included).
  std::lock_guard lGuard(fBlobNamesLock);
  if (fBlobNames)
    return fBlobNames;
  // The list is built in a local object and published when complete. It is const from then on, and
  // whoever holds the pointer can go on reading after Reset has dropped it.
  auto lNames = std::make_shared<TBlobNames>();
  const QList<TAzureBlobItem>& lItems = GetBlobItems();
  for (qsizetype i = 0; i < lItems.size(); ++i)
    if (!lNames->Set.contains(lItems[i].Name)) {
      lNames->List.append(lItems[i].Name);
      lNames->ListedUnder.append(fListedUnder[i]);
      lNames->Set.insert(lItems[i].Name);
    }
  // The count is fixed here because the loop appends to the list it walks. The added names need no
  // visit of their own: their parent prefixes were added on the way to them.
  const qsizetype lListed = lNames->List.size();
  for (qsizetype i = 0; i < lListed; ++i) {
    // Adds the folders that a name implies. "a/b/c.txt" has the parts a, b and c.txt and yields
    // "a/" and "a/b/", each added unless it is there. Those at or above fPath are no children and
    // are passed over in Next.
    const QStringList lParts = lNames->List[i].split(u'/', Qt::SkipEmptyParts);
    QString lPrefix;
    for (qsizetype lPart = 0; lPart + 1 < lParts.size(); ++lPart) {
      lPrefix += lParts[lPart] + u'/';
      if (!lNames->Set.contains(lPrefix)) {
        lNames->List.append(lPrefix);
        lNames->ListedUnder.append(fPath);
        lNames->Set.insert(lPrefix);
      }
    }
  }
  fBlobNames = std::move(lNames);
  return fBlobNames;
}

bool TAzureBlobEnumerator::Next()
{
  if (!fAzureBlobService)
    OpenContainer();
  // The local pointer keeps the list alive for the references taken in the loop.
  const std::shared_ptr<const TBlobNames> lNames = GetBlobNames();
  for (;;) {
    ++fCurrentIndex;
    if (fCurrentIndex >= int(lNames->List.size())) {
      // Holding the index at the size makes further calls return false again instead of counting
      // on.
      fCurrentIndex = int(lNames->List.size());
      // The names the service listed that cannot be children: the folder's error, once.
      if (!fLeftOut.isEmpty())
        throw ELeftOutEntries(TPath::LeftOutEntriesMessage(GetEnumeratedPath(), std::exchange(fLeftOut, {})),
                              ERROR_INVALID_DATA);
      return false;
    }
    const QString& lName = lNames->List[fCurrentIndex];
    const QString& lListedUnder = lNames->ListedUnder[fCurrentIndex];
    // Parent folders added by GetBlobNames can lie above this level: under "a/b/" the list also
    // holds "a/", which is skipped here.
    if (!lName.startsWith(lListedUnder, Qt::CaseInsensitive))
      continue;
    // The cut uses the prefix the name was listed under, not fPath. "dbl//x.txt" listed under
    // "dbl//" leaves "x.txt", whereas cutting "dbl/" would leave "/x.txt".
    const QString lRest = lName.mid(lListedUnder.size());
    const QString lChild = TAzureRemoteStorageService::ExcludeTrailingSlashes(lRest);
    // A placeholder of the folder (its own prefix, or one below an empty segment) is none of
    // its children.
    if (lChild.isEmpty() || lChild.contains(u'/'))
      continue;
    // "." and ".." name no child of the folder: left out and named.
    if (!TPath::ChildNameError(lChild).isEmpty()) {
      fLeftOut.append(lName);
      continue;
    }
    return true;
  }
}

void TAzureBlobEnumerator::Reset(THierarchicalEnumeratorFlags pFlags)
{
  TBaseHierarchicalEnumeratorUnix::Reset(pFlags);
  // The next pass lists the folder anew but keeps fAzureBlobService, so it does not sign in or
  // check the container again.
  fCurrentIndex = -1;
  fLeftOut.clear();
  std::lock_guard lGuard(fBlobNamesLock);
  fBlobItems.clear();
  fListedUnder.clear();
  fBlobItemsLoaded = false;
  fBlobNames.reset();
}

QString TAzureBlobEnumerator::CurrentName()
{
  // The answer is the full name from the container's top, or an empty string when the index is on
  // no item. Asking for it lists the folder if that has not been done yet.
  const std::shared_ptr<const TBlobNames> lNames = GetBlobNames();
  if (fCurrentIndex < 0 || fCurrentIndex >= int(lNames->List.size()))
    return QString();
  return lNames->List[fCurrentIndex];
}

// Null stands for "no blob here": before the first item, past the end, or on a folder. GetSize and
// GetLastChangeDate turn it into 0 and an empty time. The pointer leads into fBlobItems and is
// good until Reset.
const TAzureBlobItem* TAzureBlobEnumerator::CurrentBlob()
{
  if (fCurrentIndex < 0 || fCurrentIndex >= int(fBlobItems.size()) || IsFolder())
    return nullptr;
  return &fBlobItems[fCurrentIndex];
}

QString TAzureBlobEnumerator::GetObjectName()
{
  // Before the first item this names the folder itself: "dir/sub/" gives "sub".
  if (fCurrentIndex < 0)
    return TPath::ExtractFileName(TAzureRemoteStorageService::ExcludeTrailingSlashes(fPath));
  const std::shared_ptr<const TBlobNames> lNames = GetBlobNames();
  if (fCurrentIndex >= int(lNames->List.size()))
    return QString();
  return TAzureRemoteStorageService::ExcludeTrailingSlashes(
      lNames->List[fCurrentIndex].mid(lNames->ListedUnder[fCurrentIndex].size()));
}

bool TAzureBlobEnumerator::IsFolder()
{
  // Folder names are kept with their trailing "/", blob names never end in one here.
  return fCurrentIndex < 0 || CurrentName().endsWith(u'/');
}

TAttributes TAzureBlobEnumerator::GetAttributes()
{
  return IsFolder() ? TAttributes(FILE_ATTRIBUTE_DIRECTORY) : TAttributes(0);
}

int64_t TAzureBlobEnumerator::GetSize()
{
  const TAzureBlobItem* lBlob = CurrentBlob();
  if (!lBlob)
    return 0;
  const QString lLength = ValueOf(lBlob->Properties, QStringLiteral("Content-Length"));
  bool lNumber = false;
  const qlonglong lSize = lLength.toLongLong(&lNumber);
  // A missing Content-Length arrives as empty text and fails the conversion too, so an unknown
  // size raises instead of passing as 0.
  if (!lNumber)
    throw EConvertError(ResStr("'%1' is not a valid integer value").arg(lLength));
  return lSize;
}

TQivFileTime TAzureBlobEnumerator::ParseLastModified(const QString& pText)
{
  // The parts are weekday, day, month, year, time and zone, so "Mar" at index 2 gives month 3. The
  // zone has to be present but is not read, as the time is taken as UTC.
  const QStringList lParts = pText.split(u' ', Qt::SkipEmptyParts);
  if (lParts.size() < 6)
    throw EOSError(ResStr("The following date time did not match the expected format: ") + pText);
  // A fixed table keeps the parsing independent of the language set on the machine.
  static const char* const cMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  int lMonth = 0;
  for (int i = 0; i < 12 && lMonth == 0; ++i)
    if (lParts[2].compare(QLatin1StringView(cMonths[i]), Qt::CaseInsensitive) == 0)
      lMonth = i + 1;
  if (lMonth == 0)
    throw EOSError(ResStr("Month was not found: ") + lParts[2]);
  const QDate lDate(lParts[3].toInt(), lMonth, lParts[1].toInt());
  const QTime lTime = QTime::fromString(lParts[4], QStringLiteral("HH:mm:ss"));
  // Text of the right shape with impossible values, such as day 31 in "Feb", gives an empty time,
  // while a wrong shape or an unknown month raises.
  if (!lDate.isValid() || !lTime.isValid())
    return TQivFileTime();
  return TQivFileTime::FromUnixTime(QDateTime(lDate, lTime, Qt::UTC).toSecsSinceEpoch(), 0);
}

TQivFileTime TAzureBlobEnumerator::GetLastChangeDate()
{
  const TAzureBlobItem* lBlob = CurrentBlob();
  if (!lBlob)
    return TQivFileTime();
  return ParseLastModified(ValueOf(lBlob->Properties, QStringLiteral("Last-Modified")));
}

QString TAzureBlobEnumerator::GetFormattedString(const TShellColumnId& pViewType)
{
  if (pViewType == Own(vt_MD5)) {
    const TAzureBlobItem* lBlob = CurrentBlob();
    if (!lBlob)
      return QString();
    // The service sends the checksum in Base64: 24 characters for the 16 bytes of an MD5, shown
    // here as 32 hex digits. A missing, malformed or wrongly sized value gives an empty text.
    const auto lDigest = QByteArray::fromBase64Encoding(
        ValueOf(lBlob->Properties, QStringLiteral("Content-MD5")).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return lDigest && lDigest.decoded.size() == 16 ? QString::fromLatin1(lDigest.decoded.toHex()) : QString();
  }
  if (pViewType == RootVolumeNameColumn)
    return fContainerName;
  return TBaseHierarchicalEnumeratorUnix::GetFormattedString(pViewType);
}

TMetaDataArray TAzureBlobEnumerator::GetAdditionalMetaData()
{
  return {Own(vt_MD5)};
}

Ref<IHierarchicalEnumerator> TAzureBlobEnumerator::GetChildHierarchicalEnumerator()
{
  // An index of -1 has to be excluded by itself, because IsFolder answers true for it and the
  // folder would become its own child.
  if (fCurrentIndex < 0 || !IsFolder())
    return nullptr;
  // The folder's prefix as listed (below an empty segment it is not fPath + its name).
  return Make<TAzureBlobEnumerator>(fRemoteStorageService, fContainerName, CurrentName(), GetOptions(), true);
}

void TAzureBlobRoot::Terminate()
{
  // First the requests under way, so that the scan's threads the engine waits for are not
  // held up by a wait for the server.
  if (const auto* lRoot = dynamic_cast<const TAzureBlobEnumerator*>(GetRootEnumerator().get()))
    if (auto* lService = dynamic_cast<TAzureRemoteStorageService*>(lRoot->GetAzureService().get()))
      lService->Cancel();
  // The base's Terminate comes last because Cancel is what frees threads held up in a request.
  TCustomUnixRoot::Terminate();
}

void RegisterAzureBlobTarget()
{
  // The registrations share ProtocolPrefix() as their key, so that operations, service and root
  // are found for the same addresses. A change to the prefix has to reach them together.
  THierarchicalEnumeratorFactory::RegisterEnumerator(THierarchicalEnumeratorClass::Of<TAzureBlobEnumerator>(), true);
  TQivGlobalContainer::RegisterType<IRootOperations, TAzureBlobOperations>(TAzureBlobEnumerator::ProtocolPrefix());
  TQivGlobalContainer::RegisterType<IRemoteStorageService, TAzureRemoteStorageService>(
      TAzureBlobEnumerator::ProtocolPrefix());
  TQivGlobalContainer::RegisterType<IHierarchicalRoot, TAzureBlobRoot>(TAzureBlobEnumerator::ProtocolPrefix());
}
