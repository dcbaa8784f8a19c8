/*
 * Walks one SharePoint folder or web as a sequence of listings and carries out the shell commands
 * on what it finds. Next hands out the entries of fList one by one; when they are used up,
 * AdvanceElementType moves fKind on and fills fList through the service. The getters read the
 * entry at fIndex, and fKind decides which fields they look in, so their answers hold until the
 * next call of Next or Reset. Child enumerators get the same service, and the content of the last
 * list read whole, from their parent. TSharepointOperations turns commands into calls on the
 * storage service, and TSharepointRoot cancels the running requests before it stops a scan.
 */
#include "targets/sharepoint/Qiv.Enumerators.Sharepoint.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.FileAttributes.h"
#include "core/base/Qiv.LeftOutEntries.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/files/Qiv.PathUtils.h"
#include "fileops/Qiv.RemoteStorage.Clipboard.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.ScanRoots.Interfaces.h"
#include "platform/Platform.Errors.h"
#include "targets/sharepoint/Qiv.Enumerators.SharepointSiteCollections.h"

#include <QDateTime>
#include <utility>

namespace {

// Removes every slash at the end, so "/sites/a//" becomes "/sites/a" and "/" becomes an empty
// text.
QString WithoutTrailingSlashes(QString pText)
{
  while (pText.endsWith(u'/'))
    pText.chop(1);
  return pText;
}

// The answer fields of the current kind.
const QString cP;                                          // the entry's own properties
const QString cPI = QStringLiteral("ListItemAllFields/");  // its list item's, inlined
const QString cProperties = QStringLiteral("Properties/"); // its property bag's, inlined

} // namespace

TSharepointEnumerator::TSharepointEnumerator(const TURL& pUrl, const THierarchicalEnumeratorOptions& pOptions)
    : TSharepointEnumerator(pUrl, pOptions, QString(), nullptr)
{
  // A service is taken over from the root enumerator, whether that is a folder level or a
  // site-collections level, so that one scan works through one service. The test against this
  // covers an enumerator that is its own root and has no service yet.
  if (const auto* lRoot = dynamic_cast<const TSharepointEnumerator*>(GetRootEnumerator()); lRoot && lRoot != this)
    fService = lRoot->GetSharePointService();
  else if (const auto* lHost = dynamic_cast<const TSharepointSiteCollectionsEnumerator*>(GetRootEnumerator()))
    fService = lHost->GetSharePointService();
  // fUrl already has its parameters and trailing slashes removed here, because the delegated
  // constructor has run to its end.
  if (!fService)
    fService = Make<TSharePointStorageService>(fUrl);
}

TSharepointEnumerator::TSharepointEnumerator(const TURL& pUrl, const THierarchicalEnumeratorOptions& pOptions,
                                             const QString& pWebFullURL, Ref<ISharePointStorageService> pService)
    : TSharepointEnumerator(pUrl, pOptions, pWebFullURL, std::move(pService), nullptr)
{
}

TSharepointEnumerator::TSharepointEnumerator(const TURL& pUrl, const THierarchicalEnumeratorOptions& pOptions,
                                             const QString& pWebFullURL, Ref<ISharePointStorageService> pService,
                                             std::shared_ptr<const TListContent> pLastList)
    : TBaseHierarchicalEnumeratorUnix(pOptions)
    , fUrl(pUrl)
    , fWebFullURL(pWebFullURL)
    , fService(std::move(pService))
    , fLastList(std::move(pLastList))
{
  // What is left is the bare address of the folder. The path must not end in a slash: child paths
  // are built as path, slash, name, and ListEntries compares the path with the server's directory
  // text. The root of a host therefore has an empty path.
  fUrl.Params.clear();
  fUrl.Path = WithoutTrailingSlashes(fUrl.Path);
}

// pPath goes in as typed and comes out in the spelling the enumerator itself writes. On a nil
// result the caller should not count on its text, since the site-collections branch may have
// rewritten it already.
Ref<IHierarchicalEnumerator> TSharepointEnumerator::CreateForPath(QString& pPath,
                                                                  const THierarchicalEnumeratorOptions& pOptions)
{
  if (TSharepointSiteCollectionsEnumerator::IsSiteCollectionsAddress(pPath)) {
    TURL lHost;
    if (!TURL::TryParse(pPath, lHost) || lHost.Host.isEmpty())
      return nullptr;
    if (!TModelSettings::Current()->DisableSharePointSiteCollections) {
      auto lLevel = Make<TSharepointSiteCollectionsEnumerator>(
          TSharepointSiteCollectionsEnumerator::EvaluateProtocol(lHost), pOptions);
      pPath = lLevel->GetEnumeratedPath();
      return lLevel;
    }
    // Without the site-collections level the host is the site https://host.
    pPath = ProtocolPrefix() + QStringLiteral("https:") + pPath.mid(ProtocolPrefix().size());
  }
  const QString lAddress = TSharePointStorageService::WithoutPrefix(pPath);
  // WithoutPrefix leaves an address without the prefix at its old length, so a difference in
  // length tells that the prefix was there.
  const bool lPrefixed = lAddress.size() != pPath.size();
  TURL lUrl;
  if (!TURL::TryParse(lAddress, lUrl) || lUrl.Host.isEmpty() ||
      (lUrl.Protocol.compare(u"https", Qt::CaseInsensitive) != 0 &&
       lUrl.Protocol.compare(u"http", Qt::CaseInsensitive) != 0))
    return nullptr;
  // A plain web address could belong to any site, so it is accepted just for hosts on the
  // configured suffix. The test for an empty suffix is needed because endsWith is true for an
  // empty text, which would claim every web address.
  if (!lPrefixed) {
    const QString lSuffix = TNetSettings::Current()->SharePointOnlineHostSuffix;
    if (lSuffix.isEmpty() || !lUrl.Host.endsWith(lSuffix, Qt::CaseInsensitive))
      return nullptr;
  }
  pPath = PathOf(lUrl);
  return Make<TSharepointEnumerator>(lUrl, pOptions);
}

QString TSharepointEnumerator::PathOf(const TURL& pUrl)
{
  const QString lAddress = pUrl.AsUrl(TURLCompareOptions{TURLCompareOption::IgnoreCredentials});
  const QString lSuffix = TNetSettings::Current()->SharePointOnlineHostSuffix;
  if (!lSuffix.isEmpty() && pUrl.Host.endsWith(lSuffix, Qt::CaseInsensitive))
    return lAddress;
  return ProtocolPrefix() + lAddress;
}

QString TSharepointEnumerator::GetEnumeratedPath() const
{
  // Works on a copy, since fUrl has to stay without the slash that marks a folder in the written
  // path.
  TURL lUrl = fUrl;
  lUrl.Path += u'/';
  return PathOf(lUrl);
}

QString TSharepointEnumerator::GetFullPath()
{
  // Before the first Next and after the last entry there is no current item, and the enumerator
  // answers for the folder it lists. IsFolder, GetObjectName and GetAttributes follow the same
  // rule.
  if (!Current())
    return GetEnumeratedPath();
  TURL lUrl = fUrl;
  lUrl.Path += u'/' + GetObjectName();
  QString lPath = PathOf(lUrl);
  if (IsFolder())
    lPath += u'/';
  return lPath;
}

Ref<IRemoteStorageService> TSharepointEnumerator::GetRemoteStorageService()
{
  return fService;
}

bool TSharepointEnumerator::IsFolderKind() const
{
  return fKind == TSharepointEnumerationType::Folders || fKind == TSharepointEnumerationType::FoldersFromList ||
         fKind == TSharepointEnumerationType::Webs || fKind == TSharepointEnumerationType::WebFailure;
}

// The usual order is Folders, Files, Webs, Invalid. Once the folders had to come from the whole
// list, the order is FoldersFromList, FilesFromList, Webs. FilesNoList takes the place of Files
// and leads to Webs as well.
void TSharepointEnumerator::AdvanceElementType()
{
  using K = TSharepointEnumerationType;
  switch (fKind) {
  case K::Initializing: fKind = K::Folders; break;
  case K::Folders: fKind = K::Files; break;
  case K::FoldersFromList: fKind = K::FilesFromList; break;
  case K::FilesFromList:
  case K::Files:
  case K::FilesNoList: fKind = K::Webs; break;
  default: fKind = K::Invalid; break;
  }
  // The old entries go before the request is made, so if it throws, Current finds nothing rather
  // than an entry read with the fields of the wrong kind.
  fList.clear();
  if (fKind == K::Invalid)
    return;
  // Asked at the first step and not in the constructor, so that creating an enumerator costs no
  // request for it. It has to be known before the listings below, which all take it.
  if (fWebFullURL.isEmpty())
    fWebFullURL = fService->GetWebFullURL(fUrl);
  // This kind follows FoldersFromList, where the server has already refused the folder's listing;
  // the files are picked from the same list content without asking for that listing again.
  if (fKind == K::FilesFromList) {
    fList = ListEntries(false);
    return;
  }
  try {
    fList = fService->GetElements(fKind, fUrl, fWebFullURL, QString());
  } catch (const EThresholdError&) {
    // The list holds more items than the server's list-view threshold lets a folder's
    // listing ask: this folder's items come from the whole list, read in pages.
    fKind = fKind == K::Folders ? K::FoldersFromList : K::FilesFromList;
    fList = ListEntries(fKind == K::FoldersFromList);
  } catch (const EOSError& lError) {
    // The listing of files with their list-item fields can fail as not found where the folder
    // belongs to no list. The second request goes without those fields, and LoadVersions and
    // GetLastChangeDate know this kind too.
    if (fKind == K::Files && lError.ErrorCode == ERROR_FILE_NOT_FOUND) {
      fKind = K::FilesNoList;
      fList = fService->GetElements(fKind, fUrl, fWebFullURL, QString());
    } else if (fKind == K::Webs && lError.ErrorCode == ERROR_NOT_AUTHENTICATED) {
      // The folders and files have been handed out by now; what failed is the listing of subwebs.
      // The error carries code 1 in place of ERROR_NOT_AUTHENTICATED.
      throw EOSError(ResStr("Access to the list of webs was denied. Please check for the \"Browse Directory\" "
                            "permission to be granted to the user."),
                     1);
    } else {
      throw;
    }
  }
}

// Filters the content of the whole list down to the direct children of this folder. For the path
// "/sites/a/docs" an item whose FileDirRef is "/sites/a/docs" is taken, while one in
// "/sites/a/docs/x" is left to the enumerator of that subfolder. The comparison is exact,
// including capitals.
QList<TSharePointEntry> TSharepointEnumerator::ListEntries(bool pFolders)
{
  const QString lID = fService->GetListID(fUrl, fWebFullURL);
  if (lID.isEmpty())
    throw EOSError(ResStr("The folder lies in no list, and the server refuses its listing for the list-view "
                          "threshold: ") +
                       PathOf(fUrl),
                   68);
  // Content handed down by the parent is used again as long as the list id agrees. For another
  // list a new object replaces the pointer; the old one is const and stays alive for enumerators
  // that still hold it.
  if (!fLastList || fLastList->ID != lID)
    fLastList = std::make_shared<const TListContent>(TListContent{lID, fService->GetListItems(lID, fWebFullURL)});
  // The server marks folders with 1 and files with 0 in FileSystemObjectType.
  const QString lType = pFolders ? QStringLiteral("1") : QStringLiteral("0");
  QList<TSharePointEntry> lEntries;
  for (const TSharePointEntry& lItem : fLastList->Items) {
    const QString lDir = lItem.Value(QStringLiteral("FileDirRef"));
    if (lItem.Value(QStringLiteral("FileSystemObjectType")) == lType &&
        (lDir == fUrl.Path || lDir == WithoutTrailingSlashes(fUrl.Path)))
      lEntries.append(lItem);
  }
  return lEntries;
}

QString TSharepointEnumerator::FieldPrefix() const
{
  switch (fKind) {
  case TSharepointEnumerationType::FoldersFromList: return QStringLiteral("Folder/");
  case TSharepointEnumerationType::FilesFromList: return QStringLiteral("File/");
  default: return QString();
  }
}

bool TSharepointEnumerator::Next()
{
  // The version figures belong to the item being left, and LoadVersions would otherwise answer for
  // the new item with the old numbers.
  fVersionsLoaded = false;
  fVersionCount = 1;
  fVersionsSize = 0;
  fService->SignIn();
  for (;;) {
    if (fKind == TSharepointEnumerationType::Invalid) {
      // Names that were left out are reported once, after all the usable items. The exchange
      // empties the collection while the message is built, so the call after the exception returns
      // false.
      if (!fLeftOut.isEmpty())
        throw ELeftOutEntries(TPath::LeftOutEntriesMessage(GetEnumeratedPath(), std::exchange(fLeftOut, {})),
                              ERROR_INVALID_DATA);
      return false;
    }
    // fIndex starts at -1, so the first step lands on entry 0. An empty list fails this test at
    // once and the loop goes on to the next kind.
    if (fKind != TSharepointEnumerationType::Initializing && fIndex + 1 < int(fList.size())) {
      ++fIndex;
      const QString lName = NameOf(fList[fIndex]);
      // Child addresses are made from names, so a name that is empty, holds a slash or is refused
      // as a child name would lead to a different address. It is noted and skipped, and the
      // listing goes on.
      if (lName.isEmpty() || lName.contains(u'/') || !TPath::ChildNameError(lName).isEmpty()) {
        fLeftOut.append(lName);
        continue;
      }
      return true;
    }
    AdvanceElementType();
    fIndex = -1;
  }
}

// Starts the listing over, but keeps the service, the web address and the list content already
// read, so a second pass can use them again.
void TSharepointEnumerator::Reset(THierarchicalEnumeratorFlags pFlags)
{
  TBaseHierarchicalEnumeratorUnix::Reset(pFlags);
  fKind = TSharepointEnumerationType::Initializing;
  fList.clear();
  fIndex = -1;
  fLeftOut.clear();
}

// The pointer goes into fList and is valid until AdvanceElementType or Reset changes that list.
const TSharePointEntry* TSharepointEnumerator::Current() const
{
  if (fIndex < 0 || fIndex >= int(fList.size()))
    return nullptr;
  return &fList[fIndex];
}

QString TSharepointEnumerator::NameOf(const TSharePointEntry& pEntry) const
{
  if (fKind != TSharepointEnumerationType::Webs)
    return pEntry.Value(FieldPrefix() + QStringLiteral("Name"));
  // A web: the last segment of its address, with its title's capitals when they agree.
  const QString lPath = WithoutTrailingSlashes(pEntry.Value(QStringLiteral("ServerRelativeUrl")));
  // Without any slash lastIndexOf gives -1, and the whole text is the segment. For
  // "/sites/a/marketing" the segment is "marketing": the title "Marketing" is used in its place,
  // the title "Our Marketing" is not, because the name must still lead to the web's address.
  const QString lSegment = lPath.mid(lPath.lastIndexOf(u'/') + 1);
  const QString lTitle = pEntry.Value(QStringLiteral("Title"));
  return lTitle.compare(lSegment, Qt::CaseInsensitive) == 0 ? lTitle : lSegment;
}

QString TSharepointEnumerator::GetObjectName()
{
  const TSharePointEntry* lEntry = Current();
  if (!lEntry)
    return TPath::ExtractFileName(fUrl.Path);
  return NameOf(*lEntry);
}

TAttributes TSharepointEnumerator::GetAttributes()
{
  if (!Current())
    return TAttributes(FILE_ATTRIBUTE_DIRECTORY);
  TAttributes lAttributes(IsFolderKind() ? uint32_t(FILE_ATTRIBUTE_DIRECTORY) : 0u);
  // The Windows attributes Office clients keep in the property bag (hexadecimal).
  bool lNumber = false;
  const uint32_t lStored =
      Current()->Value(cProperties + QStringLiteral("vti_x005f_winfileattribs")).toUInt(&lNumber, 16);
  // The directory bit is taken from the kind and never from the stored value. A stored "20" gives
  // 0x20 for a file and 0x30 for a folder. A missing or unreadable value leaves just the bit from
  // the kind.
  if (lNumber && lStored != 0xFFFFFFFFu)
    lAttributes = TAttributes((lStored & ~uint32_t(FILE_ATTRIBUTE_DIRECTORY)) |
                              (IsFolderKind() ? uint32_t(FILE_ATTRIBUTE_DIRECTORY) : 0u));
  return lAttributes;
}

bool TSharepointEnumerator::IsFolder()
{
  return !Current() || IsFolderKind();
}

int64_t TSharepointEnumerator::GetSize()
{
  const TSharePointEntry* lEntry = Current();
  if (!lEntry || IsFolderKind())
    return 0;
  bool lNumber = false;
  // A missing, unreadable or negative length counts as 0.
  const qlonglong lSize = lEntry->Value(FieldPrefix() + QStringLiteral("Length")).toLongLong(&lNumber);
  return lNumber && lSize > 0 ? lSize : 0;
}

void TSharepointEnumerator::LoadVersions()
{
  if (fVersionsLoaded)
    return;
  // Set before the request, so a request that fails is not repeated for the same item; the
  // defaults below then stand as the answer.
  fVersionsLoaded = true;
  fVersionCount = 1;
  fVersionsSize = 0;
  const TSharePointEntry* lEntry = Current();
  // Folders, webs and files taken from a list are not asked about and keep one version and no
  // extra size.
  if (!lEntry || (fKind != TSharepointEnumerationType::Files && fKind != TSharepointEnumerationType::FilesNoList))
    return;
  TURL lFile = fUrl;
  lFile.Path += u'/' + NameOf(*lEntry);
  QList<TSharePointEntry> lVersions;
  try {
    lVersions = fService->GetElements(TSharepointEnumerationType::Versions, lFile, fWebFullURL, QString());
  } catch (const EOSError& lError) {
    // Without the right to read versions the file has its current one.
    if (lError.ErrorCode == ERROR_NOT_AUTHENTICATED || lError.ErrorCode == ERROR_ACCESS_DENIED)
      return;
    throw;
  }
  // The server's answer holds the earlier versions, hence the one added for the current file. With
  // earlier versions of 100 and 250 bytes and a current file of 300, the count is 3, fVersionsSize
  // is 350 and GetAllocated gives 650 when versions are tracked.
  fVersionCount = int(lVersions.size()) + 1;
  for (const TSharePointEntry& lVersion : lVersions) {
    bool lNumber = false;
    const qlonglong lSize = lVersion.Value(QStringLiteral("Length")).toLongLong(&lNumber);
    if (lNumber && lSize > 0)
      fVersionsSize += lSize;
  }
}

int64_t TSharepointEnumerator::GetAllocated()
{
  const int64_t lSize = GetSize();
  if (!GetOptions().Flags.Contains(heoTrackSharepointFileVersions))
    return lSize;
  LoadVersions();
  return lSize + fVersionsSize;
}

int64_t TSharepointEnumerator::GetPlainValue(const TShellColumnId& pViewType)
{
  if (pViewType == Own(vt_VersionCount)) {
    LoadVersions();
    return fVersionCount;
  }
  return TBaseHierarchicalEnumeratorUnix::GetPlainValue(pViewType);
}

TQivFileTime TSharepointEnumerator::ParseDate(const QString& pText)
{
  if (pText.isEmpty())
    return TQivFileTime();
  QDateTime lTime = QDateTime::fromString(pText, Qt::ISODateWithMs);
  if (!lTime.isValid())
    lTime = QDateTime::fromString(pText, Qt::ISODate);
  if (!lTime.isValid())
    return TQivFileTime();
  const qint64 lMs = lTime.toMSecsSinceEpoch();
  // Rounds down for times before 1970 too, so that the rest is never negative. For -1 ms this
  // gives -1 second and a rest of 999 ms, passed on as 999000000 nanoseconds; plain division would
  // give 0 and a rest of -1, which does not fit the unsigned type.
  const qint64 lSeconds = lMs >= 0 ? lMs / 1000 : (lMs - 999) / 1000;
  return TQivFileTime::FromUnixTime(lSeconds, uint32_t(lMs - lSeconds * 1000) * 1000000u);
}

TQivFileTime TSharepointEnumerator::GetLastChangeDate()
{
  const TSharePointEntry* lEntry = Current();
  if (!lEntry)
    return TQivFileTime();
  if (fKind == TSharepointEnumerationType::Webs)
    return ParseDate(lEntry->Value(QStringLiteral("LastItemModifiedDate")));
  // The list item's date goes first, and a file without one falls through to TimeLastModified at
  // the end.
  if (fKind == TSharepointEnumerationType::Files) {
    const QString lModified = lEntry->Value(cPI + QStringLiteral("Modified"));
    if (!lModified.isEmpty())
      return ParseDate(lModified);
  }
  // A file from a list: its list item's own change date.
  if (fKind == TSharepointEnumerationType::FilesFromList)
    return ParseDate(lEntry->Value(QStringLiteral("Modified")));
  return ParseDate(lEntry->Value(FieldPrefix() + QStringLiteral("TimeLastModified")));
}

TQivFileTime TSharepointEnumerator::GetCreationDate() const
{
  const TSharePointEntry* lEntry = Current();
  if (!lEntry)
    return TQivFileTime();
  return ParseDate(lEntry->Value(fKind == TSharepointEnumerationType::Webs
                                     ? QStringLiteral("Created")
                                     : FieldPrefix() + QStringLiteral("TimeCreated")));
}

Ref<IHierarchicalEnumerator> TSharepointEnumerator::GetChildHierarchicalEnumerator()
{
  const TSharePointEntry* lEntry = Current();
  if (!lEntry || !IsFolderKind())
    return nullptr;
  // The child's path is made from NameOf, the same name Next has checked. An empty web address
  // makes the child ask for its own at its first step.
  TURL lChild = fUrl;
  lChild.Path += u'/' + NameOf(*lEntry);
  // A subweb is a web of its own; a folder stays in its parent's web.
  return Make<TSharepointEnumerator>(
      lChild, GetOptions(), fKind == TSharepointEnumerationType::Webs ? QString() : fWebFullURL, fService, fLastList);
}

// Answers without asking the server for copying, cutting and deleting, also for a missing object.
// The root entry of a scan (htFileCollection) can take a new folder but cannot be renamed.
bool TSharepointOperations::SupportsCommand(const TShellCommand& pCommand, const Ref<IHierarchicalObject>& pObject)
{
  switch (TShellAction(pCommand)) {
  case saDefault:
  case saExplore: return HasBrowserAddress(pObject);
  case saCopy:
  case saCut:
  case saDelete:
  case saDeleteNoUndo: return true;
  case saPaste: return CanPaste(pObject);
  case saRename: return !pObject || pObject->GetHierarchicalObjectType() != htFileCollection;
  case saCreateNewFolder:
    return !pObject || pObject->GetHierarchicalObjectType() == htFolder ||
           pObject->GetHierarchicalObjectType() == htFileCollection;
  default: return false;
  }
}

// The operations need the concrete storage service and not just its general interface, so a
// service of another type registered for the path ends in an exception.
TSharePointStorageService& TSharepointOperations::Service(const QString& pPath)
{
  if (auto* lService = dynamic_cast<TSharePointStorageService*>(RequireService(pPath).get()))
    return *lService;
  throw EInvalidOperation(ResStr("A ISharePointStorageService is required to perform operations."));
}

// A case that returns has done its work here; one that breaks hands the command to the base class,
// as do commands without a case, such as copying and deleting.
void TSharepointOperations::InvokeOperation(const Ref<IHierarchicalObject>& pObject, const TShellCommand& pOperation)
{
  const QString lAddress = pObject ? pObject->GetFullPath() : QString();
  switch (TShellAction(pOperation)) {
  case saDefault:
  case saExplore: OpenInBrowser(pObject, TShellAction(pOperation)); return;
  case saPaste: {
    // A paste that names a destination is left to the base class; here the content comes from the
    // clipboard. Only cut addresses lead to a move, so a clipboard with nothing but local files
    // goes through PasteInto even when it is marked as cut.
    if (!pOperation.Destination.isEmpty())
      break;
    const TRemoteClipboard lClipboard = ReadRemoteClipboard(ProtocolPrefix());
    if (lClipboard.Cut && !lClipboard.Addresses.isEmpty())
      PasteCut(pObject, lClipboard.Files, lClipboard.Addresses);
    else
      PasteInto(pObject, lClipboard.Files, lClipboard.Addresses);
    return;
  }
  case saRename:
    if (!pObject)
      break;
    Service(lAddress).Rename(pObject, pOperation.Destination);
    return;
  case saCreateNewFolder:
    if (!pObject)
      break;
    if (pObject->GetHierarchicalObjectType() == htFile)
      throw EInvalidOperation(ResStr("Creating a subfolder of a file is not possible."));
    if (pOperation.Destination.isEmpty())
      throw EInvalidOperation(ResStr("A folder needs a name."));
    Service(lAddress).CreateFolder(lAddress, pOperation.Destination, QString());
    NotifyViaRoot(pObject, tvoChanged);
    return;
  case saCut:
    // A move to an address on the host.
    if (!pObject || !IsSameProtocol(pOperation.Destination))
      break;
    // The move comes first: if it throws, neither notification is sent and the tree keeps showing
    // the item at its old place. Afterwards the old place is removed and the new one added.
    Service(lAddress).MoveItem(lAddress, pOperation.Destination, pObject->IsFolder());
    NotifyViaRoot(pObject, tvoRemove);
    NotifyViaRoot(pOperation.Destination, tvoAdd);
    return;
  default: break;
  }
  TBaseRemoteStorageRootOperations::InvokeOperation(pObject, pOperation);
}

void TSharepointRoot::Terminate()
{
  // First the requests under way, so that the scan's threads the engine waits for are not
  // held up by a wait for the server.
  if (const auto* lRoot = dynamic_cast<const TSharepointEnumerator*>(GetRootEnumerator().get()))
    if (lRoot->GetSharePointService())
      lRoot->GetSharePointService()->Cancel();
  // The root enumerator is of one type or the other, and each holds the service in its own way, so
  // both are tried. The base class comes last, after the cancelling.
  if (const auto* lHost = dynamic_cast<const TSharepointSiteCollectionsEnumerator*>(GetRootEnumerator().get()))
    lHost->GetSharePointService()->Cancel();
  TCustomUnixRoot::Terminate();
}

void RegisterSharePointTarget()
{
  THierarchicalEnumeratorFactory::RegisterEnumerator(THierarchicalEnumeratorClass::Of<TSharepointEnumerator>(), true);
  // These names come from the same ProtocolPrefix that the written paths and GetProtocolPrefix
  // use, so a change of the prefix there reaches the registrations as well.
  TQivGlobalContainer::RegisterType<IRootOperations, TSharepointOperations>(TSharepointEnumerator::ProtocolPrefix());
  TQivGlobalContainer::RegisterType<IRemoteStorageService, TSharePointStorageService>(
      TSharepointEnumerator::ProtocolPrefix());
  TQivGlobalContainer::RegisterType<IHierarchicalRoot, TSharepointRoot>(TSharepointEnumerator::ProtocolPrefix());
}
