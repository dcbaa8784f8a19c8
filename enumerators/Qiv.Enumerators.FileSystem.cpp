/*
 * Walks a folder entry by entry and builds a child enumerator for each subfolder that may be
 * entered. TCustomFileSystemEnumerator reads the names from fStream, LoadEntry turns each into the
 * shared record (fStat, fAttributes, fEntryName), and the getters answer from that record until
 * the next Next or Reset. A child is made while its parent stands on the entry: it takes the
 * parent's folder handle and the entry's name, and opens its folder from there on its first Next.
 * CanDescend decides about links and mount points before a child is made, and CheckOpenedFolder
 * compares what was opened with what was listed when links are not followed.
 */
#include "enumerators/Qiv.Enumerators.FileSystem.h"

#include "core/base/Qiv.FileAttributes.h"
#include "core/base/Qiv.Wildcards.h"
#include "core/columns/Qiv.StringUtils.Variants.h"
#include "core/files/Qiv.IO.AtPath.h"
#include "core/files/Qiv.IO.FaultInjection.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/files/Qiv.Security.Privileges.h"
#include "core/logging/Qiv.Debug.h"
#include "core/paths/Qiv.Shell.PathUtils.h"
#include "core/threading/Qiv.SysUtils.h"
#include "core/threading/Qiv.Threading.Futures.h"
#include "enumerators/Qiv.IO.Drive.h"
#include "enumerators/Qiv.IO.FileInfo.h"
#include "enumerators/Qiv.Net.URL.h"
#include "enumerators/Qiv.Security.User.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.Volumes.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>

namespace {

// How long the existence test of a path may take before the path counts as a folder.
constexpr uint64_t cFileExistsTimeout = 30000;

const QString& NoCurrentObjectText()
{
  static const QString cText = QStringLiteral("This enumerator does not have a current object. Did you call Next()?");
  return cText;
}

// Whether pPath names an existing item that is no folder (links followed), asked on the
// global pool: a path on an unreachable network mount may hang. A time-out or failure
// counts as no file.
bool FileExistsWithTimeout(const QString& pPath)
{
  // The task keeps its own copy of the path, because after a time-out it may still be running when
  // the caller's string is gone.
  const Ref<IFuture<bool>> lFuture = TFuture<bool>::CreateAndQueue(
      [lPath = pPath] { return PathExists(lPath, TItemKind::NotFolder, TFollowLinks::Yes); }, nullptr);
  bool lExists = false;
  return lFuture->TryGetValue(cFileExistsTimeout, lExists) == TTaskStatus::Completed && lExists;
}

// True for ".profile" and "...", false for "." and "..". Each test stops at the terminating zero,
// so short and empty names are not read past their end.
bool IsDotName(const char* pName) noexcept
{
  return pName[0] == '.' && pName[1] != 0 && !(pName[1] == '.' && pName[2] == 0);
}

// Called by OpenFolderAt just before it opens a folder; null means no call.
void (*gFolderOpeningHook)(const QString& pFolder) = nullptr;

} // namespace

// ---- TBaseFileSystemEnumerator ------------------------------------------------------------

TBaseFileSystemEnumerator::TBaseFileSystemEnumerator(const QString& pPath,
                                                     const THierarchicalEnumeratorOptions& pOptions)
    : TBaseVisualHierarchicalEnumerator(pOptions)
    , fPath(pPath)
{
  // An empty path would become "/" as soon as a delimiter is appended, and the root folder would
  // be listed instead.
  if (pPath.isEmpty())
    throw EInvalidArgumentValue(QStringLiteral("pPath"), QString(), QStringLiteral("no qualified path identifier"));
  // An enumerator whose options already name a root enumerator does not ask for the privilege
  // again.
  if (pOptions.Flags.Contains(heoUseBackupPrivilege) && !pOptions.RootEnumerator)
    TPrivilege::GetBackupPrivilege();
}

TBaseFileSystemEnumerator::TBaseFileSystemEnumerator(const QString& pPath)
    : TBaseFileSystemEnumerator(pPath, THierarchicalEnumeratorOptions::Empty())
{
}

QList<THierarchicalEnumeratorProtocol> TBaseFileSystemEnumerator::AddressProtocols()
{
  return {{QStringLiteral("\\\\"), true}};
}

// pPath is changed for the caller too: a "file:" address is replaced by the path without its
// protocol, even when the answer is false.
bool TBaseFileSystemEnumerator::AcceptsPath(QString& pPath, bool pLiteral)
{
  if (pPath.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
    pPath = TURL::StripProtocol(pPath);
  if (pPath.isEmpty())
    return false;
  const QString lText = pPath.endsWith(u'/') ? pPath : pPath + u'/';
  // A path ending in "/" is taken for a folder without asking the disk. For "/home/a.txt" the disk
  // is asked, which may take up to 30 seconds, and an existing item that is no folder is rejected.
  // Shadow copies and volume GUID paths are accepted whatever this test says.
  const bool lRejected = !TPath::IsPath(lText, pLiteral) || (!pPath.endsWith(u'/') && FileExistsWithTimeout(pPath));
  return !lRejected || TPath::IsShadowCopy(pPath) || TPath::IsVolumeGUID(pPath);
}

bool TBaseFileSystemEnumerator::FollowLink(const QString& pLinkSourcePath, const QString& pLinkDestinationPath,
                                           const QString& pRootPath)
{
  if (pLinkDestinationPath.isEmpty())
    return false;
  // A target related to the scanned root is refused, so that the scan does not list the same
  // folders twice or run in a circle.
  if (TPath::ArePathsRelated(pRootPath, pLinkDestinationPath))
    return false;
  QString lSource = pLinkSourcePath;
  if (lSource.size() > 1 && lSource.endsWith(u'/'))
    lSource.chop(1);
  const QString lParent = TPath::GetParentFolder(lSource);
  if (!lParent.isEmpty()) {
    const QString lParentTarget = TFile::GetLinkTarget(lParent, false);
    // Where the folder holding the link is a link itself, that folder's target is compared too,
    // since the root path alone does not show where the scan really is.
    if (!lParentTarget.isEmpty())
      return !TPath::ArePathsRelated(lParentTarget, pLinkDestinationPath);
  }
  return true;
}

QString TBaseFileSystemEnumerator::IncludeTrailingPathDelimiter(const QString& pText) const
{
  return pText.endsWith(u'/') ? pText : pText + u'/';
}

// Makes one folder entry the current item. pStatName is what the system calls look up relative to
// pFolder; pName is the name the item shows. The name is kept as a pointer and not copied, so the
// caller's buffer must stay valid until the next entry is loaded or cleared. False means the entry
// vanished after it was listed, and Next then goes on to the following one.
bool TBaseFileSystemEnumerator::LoadEntry(int pFolder, const char* pStatName, const char* pName, size_t pNameLength,
                                          unsigned char pType)
{
  // statx writes the whole record; where it fails, the record is cleared here.
  ClearEntryButStatus();
  const int lError = StatAt(pFolder, pStatName, TFollowLinks::No, cEntryStatMask, fStat, TStatSync::DontSync);
  if (lError == ENOENT) {
    fStat = {};
    return false;
  }
  if (lError != 0) {
    // The entry is there but tells nothing more: keep its name and the type the folder gave.
    fStat = {};
    // Only folders and links keep their kind; DT_UNKNOWN and other types such as DT_SOCK are
    // treated as regular files.
    fStat.stx_mode = pType == DT_DIR ? S_IFDIR : pType == DT_LNK ? S_IFLNK : S_IFREG;
    fStat.stx_mode |= S_IWUSR;
  }
  fEntryName = pName;
  fEntryNameLength = pNameLength;
  fHasEntry = true;
  // The first call described the link itself, so a second one follows it to learn whether it leads
  // to a folder. For a dangling link that call fails and the item does not count as a folder.
  if (S_ISLNK(fStat.stx_mode)) {
    struct statx lTarget;
    fLinkToFolder = StatAt(pFolder, pStatName, TFollowLinks::Yes, STATX_TYPE, lTarget, TStatSync::DontSync) == 0 &&
                    S_ISDIR(lTarget.stx_mode);
  }
  fAttributes =
      FileAttributesFromStatx(fStat, IsDotName(pName)) | (fLinkToFolder ? uint32_t(FILE_ATTRIBUTE_DIRECTORY) : 0u);
  // FILE_ATTRIBUTE_NORMAL is only valid alone, so it has to go once the folder attribute has been
  // added.
  if (fLinkToFolder)
    fAttributes &= ~TAttributes(FILE_ATTRIBUTE_NORMAL);
  return true;
}

// Loads a single item by its path instead of from a folder listing. Answers 0 or an errno value;
// on an error no entry is current.
int TBaseFileSystemEnumerator::LoadObject(const QString& pPath)
{
  ClearEntry();
  QString lPath = pPath;
  // With a trailing "/" the kernel would resolve a link to its target. "/data/link//" is cut to
  // "/data/link", while "/" stays as it is.
  while (lPath.size() > 1 && lPath.endsWith(u'/'))
    lPath.chop(1);
  TAtPath lAt(lPath);
  if (lAt.Error() != 0)
    return lAt.Error();
  // The encoded name has to live in a member, because LoadEntry keeps only a pointer to it.
  fObjectName = EncodeFileName(TPath::ExtractFileName(lPath));
  if (!LoadEntry(lAt.Dir(), lAt.Name(), fObjectName.constData(), size_t(fObjectName.size()), DT_UNKNOWN))
    return ENOENT;
  return 0;
}

// Lets a child open its folder relative to the parent's open folder. It must run while the parent
// still stands on the child's entry; without an entry or a descriptor the child simply opens by
// path.
void TBaseFileSystemEnumerator::TakeParentFolder(TBaseFileSystemEnumerator& pParent)
{
  if (!pParent.fHasEntry || !pParent.fEntryName)
    return;
  // A folder listed as a real folder is entered as that folder only: a link put in its
  // place afterwards is not followed, unless links are followed anyway.
  if (!GetFlags().Contains(heoFollowLinks) && S_ISDIR(pParent.fStat.stx_mode)) {
    fOpenWithoutLinks = true;
    // CheckOpenedFolder compares against these two: the folder as it was listed, and the folder
    // that listed it.
    fFolderIdentity = IdentityOf(pParent.fStat);
    fParentIdentity = pParent.fFolderIdentity;
  }
  // The handle is made for the first child and shared by the later ones of the same pass.
  if (!pParent.fFolderForChildren) {
    const int lFolder = pParent.FolderDescriptor();
    if (lFolder < 0)
      return;
    if (pParent.LendsFolderDescriptor()) {
      // An open relative to the folder does not move the parent's read position.
      pParent.fFolderForChildren = Make<TFileHandle>(lFolder, 0);
    } else {
      // A descriptor of its own: the reader's closing stays the parent's.
      const int lHandle = ::openat(lFolder, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (lHandle < 0)
        return; // the child goes by its path
      pParent.fFolderForChildren = Make<TFileHandle>(lHandle, 0);
    }
  }
  // The child may open its folder only after the parent has moved on, so it holds a reference to
  // the handle and a copy of the name, whose original buffer belongs to the parent's reader.
  fParentFolder = pParent.fFolderForChildren;
  fNameInParent = QByteArray(pParent.fEntryName, qsizetype(pParent.fEntryNameLength));
}

// Opens the folder through pOpen and answers 0 or an errno value. pOpen must leave the opened
// folder where FolderDescriptor finds it, because the identity check reads it from there.
int TBaseFileSystemEnumerator::OpenFolderAt(const QString& pPath,
                                            const std::function<int(int, const char*, TFollowLinks)>& pOpen)
{
  if (gFolderOpeningHook)
    gFolderOpeningHook(fPath);
  const TFollowLinks lFollow = fOpenWithoutLinks ? TFollowLinks::No : TFollowLinks::Yes;
  int lError = 0;
  if (fParentFolder) {
    // Only the last name is looked up here. pPath is not used, so changes to the folders above
    // cannot lead the open elsewhere.
    lError = pOpen(fParentFolder->GetHandle(), fNameInParent.constData(), lFollow);
  } else {
    TAtPath lAt(pPath);
    lError = lAt.Error() != 0 ? lAt.Error() : pOpen(lAt.Dir(), lAt.Name(), lFollow);
  }
  // Without following, a link in the folder's place fails as a link or as no folder.
  if (fOpenWithoutLinks && lError == ENOTDIR)
    lError = ELOOP;
  return lError != 0 ? lError : CheckOpenedFolder(FolderDescriptor());
}

// Answers 0 when the opened folder may be listed, and ELOOP when it is not the expected one. A
// folder with nothing to compare against has its identity recorded instead.
int TBaseFileSystemEnumerator::CheckOpenedFolder(int pFolder)
{
  if (GetFlags().Contains(heoFollowLinks) || pFolder < 0)
    return 0;
  struct statx lStat;
  if (fOpenWithoutLinks && fParentIdentity.IsKnown()) {
    const int lError = StatAt(pFolder, "..", TFollowLinks::No, STATX_INO, lStat, TStatSync::DontSync);
    // This compares the place, not the folder: one newly created under the same parent passes,
    // while one whose ".." is a different folder gives ELOOP.
    if (lError == 0)
      return IdentityOf(lStat) == fParentIdentity ? 0 : ELOOP;
    // A folder that may be read but not searched has no ".." to ask: then what was opened
    // must be the folder that was listed.
    if (lError != EACCES)
      return lError;
  }
  // A failed query is an error only where an identity was expected; otherwise the folder is listed
  // with none recorded.
  if (StatDescriptor(pFolder, STATX_INO, lStat) != 0)
    return fOpenWithoutLinks && fFolderIdentity.IsKnown() ? ELOOP : 0;
  if (fOpenWithoutLinks && fFolderIdentity.IsKnown())
    return IdentityOf(lStat) == fFolderIdentity ? 0 : ELOOP;
  // TakeParentFolder hands this identity to the children as their parent's.
  fFolderIdentity = IdentityOf(lStat);
  return 0;
}

void TBaseFileSystemEnumerator::SetFolderOpeningHook(void (*pHook)(const QString& pFolder))
{
  gFolderOpeningHook = pHook;
}

void TBaseFileSystemEnumerator::ClearEntry() noexcept
{
  ClearEntryButStatus();
  fStat = {};
}

void TBaseFileSystemEnumerator::ClearEntryButStatus() noexcept
{
  fHasEntry = false;
  fLinkToFolder = false;
  fAttributes = 0;
  fEntryName = nullptr;
  fEntryNameLength = 0;
  fNameDecoded = false;
  fFullPath.clear();
  // NoPlainValue and -1 mean "not counted yet"; HasHardLinksOrStreams fills both on demand. Left
  // uncleared, they would pass the previous entry's counts on to the next one.
  fADSSize = NoPlainValue;
  fNumberOfHardLinks = -1;
}

QString TBaseFileSystemEnumerator::GetObjectName()
{
  if (!fHasEntry)
    return QString();
  // The name is decoded once per entry and only on demand, so entries whose name nobody asks for
  // cost nothing here.
  if (!fNameDecoded) {
    fName = DecodeFileName(fEntryName, qsizetype(fEntryNameLength));
    fNameDecoded = true;
  }
  return fName;
}

QString TBaseFileSystemEnumerator::GetFullPath()
{
  // With fPath "/home", a folder "docs" gives "/home/docs/" and a file "a.txt" gives
  // "/home/a.txt". The text is kept until the entry changes.
  if (fFullPath.isEmpty()) {
    // One text: a folder's path is asked for with its delimiter (by its child enumerator
    // and its node), so it is made so at once.
    const QString lName = GetObjectName();
    const bool lDelimited = fPath.endsWith(u'/');
    const bool lFolder = IsFolder();
    QString lPath;
    lPath.reserve(fPath.size() + lName.size() + (lDelimited ? 0 : 1) + (lFolder ? 1 : 0));
    lPath.append(fPath);
    if (!lDelimited)
      lPath.append(u'/');
    lPath.append(lName);
    if (lFolder)
      lPath.append(u'/');
    fFullPath = std::move(lPath);
  }
  if (IsFolder())
    return IncludeTrailingPathDelimiter(fFullPath);
  return fFullPath;
}

TAttributes TBaseFileSystemEnumerator::GetAttributes()
{
  // Called for its side effect: it may add cAttrHardLinksOrStreams to fAttributes before they are
  // returned.
  if (GetFlags().Contains(heoTrackHardLinksAndADS))
    HasHardLinksOrStreams();
  return fAttributes;
}

// Reads fAttributes directly, because GetAttributes may count hard links, which needs the full
// path, which in turn asks this method.
bool TBaseFileSystemEnumerator::IsFolder()
{
  return (fAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int64_t TBaseFileSystemEnumerator::GetSize()
{
  if (!fHasEntry || IsFolder())
    return 0;
  return int64_t(fStat.stx_size);
}

TQivFileTime TBaseFileSystemEnumerator::GetLastAccessDate()
{
  return fHasEntry ? TQivFileTime::FromStatxTimestamp(fStat.stx_atime) : TQivFileTime();
}

// The change date is mtime, the last write to the contents.
TQivFileTime TBaseFileSystemEnumerator::GetLastChangeDate()
{
  return fHasEntry ? TQivFileTime::FromStatxTimestamp(fStat.stx_mtime) : TQivFileTime();
}

// Not every file system records a birth time; stx_mask tells whether the field was filled, and
// without it the date stays empty.
TQivFileTime TBaseFileSystemEnumerator::GetCreationDate() const
{
  return fHasEntry && (fStat.stx_mask & STATX_BTIME) ? TQivFileTime::FromStatxTimestamp(fStat.stx_btime)
                                                     : TQivFileTime();
}

// The modify date is ctime, which also moves when only the metadata changes, for example on chmod.
TQivFileTime TBaseFileSystemEnumerator::GetLastModifyDate() const
{
  return fHasEntry ? TQivFileTime::FromStatxTimestamp(fStat.stx_ctime) : TQivFileTime();
}

QString TBaseFileSystemEnumerator::GetOwner() const
{
  // GetFullPath builds and caches its text, so it cannot be called through a const object.
  auto* lSelf = const_cast<TBaseFileSystemEnumerator*>(this);
  return TFile::GetOwnerText(lSelf->GetFullPath());
}

QString TBaseFileSystemEnumerator::GetFormattedString(const TShellColumnId& pViewType)
{
  if (pViewType == TShellColumnId{AdditionalColumnsFormatId, 205})
    return QString();
  if (!TMetaDataHelper::IsViewType(pViewType) || TMetaDataHelper::IsViewType(pViewType, vt_OfficeAuthor))
    return GetFileMetaDataAsString(GetFullPath(), pViewType);
  if (TMetaDataHelper::IsViewType(pViewType) && TMetaDataHelper::AsViewType(pViewType) == vt_OwnerSID)
    return TFile::GetOwnerSidText(GetFullPath());
  return TBaseVisualHierarchicalEnumerator::GetFormattedString(pViewType);
}

int64_t TBaseFileSystemEnumerator::GetPlainValue(const TShellColumnId& pViewType)
{
  if (TMetaDataHelper::IsViewType(pViewType) && TMetaDataHelper::AsViewType(pViewType) == vt_Hardlinks) {
    // Without tracking, the count is given as 1 without touching the disk.
    if (!GetFlags().Contains(heoTrackHardLinksAndADS))
      return 1;
    HasHardLinksOrStreams();
    return fNumberOfHardLinks;
  }
  return TBaseVisualHierarchicalEnumerator::GetPlainValue(pViewType);
}

QVariant TBaseFileSystemEnumerator::GetVariantValue(const TShellColumnId& pMetaData)
{
  const QVariant lValue = TBaseVisualHierarchicalEnumerator::GetVariantValue(pMetaData);
  // The file's own metadata is read only when the inherited value is null or empty.
  return VarIsNullOrEmpty(lValue) ? GetFileMetaData(GetFullPath(), pMetaData) : lValue;
}

TMetaDataArray TBaseFileSystemEnumerator::GetAdditionalMetaData()
{
  TMetaDataArray lResult = TBaseVisualHierarchicalEnumerator::GetAdditionalMetaData();
  if (GetFlags().Contains(heoTrackHardLinksAndADS) && HasCurrentHandle())
    lResult.append(TViewTypeHelper::ToMetaData(vt_Hardlinks));
  return lResult;
}

QString TBaseFileSystemEnumerator::GetAPIPath()
{
  return TPath::GetUnicodeAPICallPath(fPath, true, false);
}

// Counts hard links and stream bytes once per entry and marks the entry's attributes when there is
// something to report. GetAttributes, GetPlainValue and GetAllocated share the result through
// fADSSize and fNumberOfHardLinks.
bool TBaseFileSystemEnumerator::HasHardLinksOrStreams()
{
  if (fADSSize != NoPlainValue || fNumberOfHardLinks != -1)
    return fADSSize > 0 || fNumberOfHardLinks > 1;
  // Leaving NoPlainValue marks the entry as counted, so later calls answer from the two fields.
  fADSSize = 0;
  bool lHasStreams = false;
  fNumberOfHardLinks = int(TFile::GetHardLinkCountAndStreamsSize(GetFullPath(), fADSSize, lHasStreams));
  const bool lResult = lHasStreams || fNumberOfHardLinks > 1;
  if (lResult)
    fAttributes |= cAttrHardLinksOrStreams;
  return lResult;
}

// Asks the volume once and keeps the answer; 0 means not asked yet. An unknown volume, or one
// reporting zero or less, counts as 4096, so GetAllocated has a positive multiple to round to.
int64_t TBaseFileSystemEnumerator::GetClusterSize()
{
  if (fClusterSize == 0) {
    const Ref<IVolumeInformation> lVolume = TVolumeInformationCache::GetDriveInformation(fPath);
    fClusterSize = lVolume ? lVolume->ClusterSize() : 4096;
    if (fClusterSize <= 0)
      fClusterSize = 4096;
  }
  return fClusterSize;
}

void TBaseFileSystemEnumerator::ReadSiblingLinks()
{
  // Tests whether an answer is there, not whether it is true, so a "false" is not worked out again
  // either.
  if (fAllSiblingsAreLinks)
    return;
  // A second enumerator does the reading, because running through this one would lose the current
  // entry. Files do not matter, and the first real folder settles the answer; a folder without
  // subfolders counts as all links.
  const Ref<TBaseFileSystemEnumerator> lClone = Clone();
  bool lAllLinks = true;
  while (lClone->Next()) {
    if (lClone->IsFolder() && !(lClone->GetAttributes() & FILE_ATTRIBUTE_REPARSE_POINT)) {
      lAllLinks = false;
      break;
    }
  }
  fAllSiblingsAreLinks = lAllLinks;
}

// Decides whether the current folder is entered. Ordinary folders pass at once, pseudo file
// systems are refused, and links and mount points depend on the flags, on the parent and, at the
// root, on the siblings. A link with a known target must pass FollowLink as well.
bool TBaseFileSystemEnumerator::CanDescend()
{
  if (!(GetAttributes() & FILE_ATTRIBUTE_REPARSE_POINT))
    return true;
  // The item itself, without the delimiter a folder's full path ends with (which would
  // make every question about a link one about its target).
  GetFullPath();
  // The call above serves to fill fFullPath, which is then cut from "/mnt/usb/" to "/mnt/usb".
  QString lFullPath = fFullPath;
  if (lFullPath.size() > 1 && lFullPath.endsWith(u'/'))
    lFullPath.chop(1);
  // Kernel interfaces mounted inside the tree (/proc, /sys, ...) hold no user data.
  if (!S_ISLNK(fStat.stx_mode) && IsPseudoFileSystemMountPoint(lFullPath))
    return false;
  // A child is told this by its constructor; only an enumerator without a parent has to find out,
  // and it keeps the answer. Everything below, the log text included, relies on the value being
  // set.
  if (!fParentWasSymLink) {
    // The scanned folder itself: only a link counts. A mount root is where a volume
    // starts, as a drive root is elsewhere, and "/" is always one.
    struct statx lStat;
    QString lPath = fPath;
    while (lPath.size() > 1 && lPath.endsWith(u'/'))
      lPath.chop(1);
    fParentWasSymLink = StatDeepPath(lPath, TFollowLinks::No, STATX_TYPE, lStat) == 0 && S_ISLNK(lStat.stx_mode);
  }

  QString lTarget;
  uint32_t lError = 0;
  try {
    lTarget = TFile::GetLinkTarget(lFullPath, false);
    // The error code must be read right after the call that set it, and it only means something
    // when no target came back.
    lError = lTarget.isEmpty() ? GetLastError() : 0;
    if (TSystem::IsAccessDeniedError(lError) && !GetFlags().Contains(heoUseBackupPrivilege) &&
        TPrivilege::GetBackupPrivilege()) {
      lTarget = TFile::GetLinkTarget(lFullPath, false);
      lError = lTarget.isEmpty() ? GetLastError() : 0;
    }
  } catch (const std::exception&) {
    lTarget.clear();
    // Any code that is neither 0 nor "access denied" leads to the last branch, where the settings
    // decide.
    lError = ERROR_INVALID_FUNCTION;
  }
  // The root of a mount is no link: it has no target of its own.
  if (lTarget.isEmpty() && !S_ISLNK(fStat.stx_mode))
    lError = ERROR_NOT_A_REPARSE_POINT;

  const THierarchicalEnumeratorFlags lFlags = GetFlags();
  const bool lMayTestSiblings = !lFlags.Contains(heoDontFollowLinksIfAllSiblingsAreLinks) && IsRootEnumeratorSelf();
  // Kept as a lambda so that it runs only in the branches that need it. The cheap tests come
  // first; reading the siblings goes through the folder and is left to the end. The sibling rule
  // lets a scan started on a folder of nothing but links show more than an empty result.
  auto lPredicate = [&] {
    if (lFlags.Contains(heoFollowLinks))
      return true;
    if (!lFlags.Contains(heoDontFollowLinksIfParentIsLink) && *fParentWasSymLink)
      return true;
    if (lMayTestSiblings) {
      ReadSiblingLinks();
      return *fAllSiblingsAreLinks;
    }
    return false;
  };

  if (!lTarget.isEmpty()) {
    if (!lPredicate())
      return false;
    // A relative target counts from the folder that holds the link: "../data" in "/home/u" becomes
    // "/home/u/../data".
    if (!TPath::IsRooted(lTarget))
      lTarget = IncludeTrailingPathDelimiter(fPath) + lTarget;
    // The whole scan's starting folder is compared, not just this one, since a link deep in the
    // tree may lead back to any level above.
    IHierarchicalEnumerator* lRoot = GetRootEnumerator();
    const QString lRootPath =
        lRoot ? lRoot->GetFormattedString(TViewTypeHelper::ToMetaData(vt_PathWithoutName)) : fPath;
    return FollowLink(lFullPath, lTarget, lRootPath);
  }
  if (lError == 0) {
    // With neither a target nor an error the item is handled as a plain folder, and dropping the
    // attribute lets later calls return at the first test.
    SetAttributes(fAttributes & ~TAttributes(FILE_ATTRIBUTE_REPARSE_POINT));
    return true;
  }
  if (TSystem::IsAccessDeniedError(lError))
    return false;
  // Mount points of ordinary volumes arrive here as well, with ERROR_NOT_A_REPARSE_POINT, so the
  // settings for links also decide whether the scan crosses into another volume.
  const bool lResult = lPredicate();
  TDebug::LogException(
      QStringLiteral("Link destination for ") + lFullPath + QStringLiteral(" could not be resolved with ErrorCode ") +
          QString::number(lError) + QStringLiteral(". Basing decision on settings (") +
          (lFlags.Contains(heoFollowLinks) ? QStringLiteral("True") : QStringLiteral("False")) +
          QStringLiteral(") and parent (") + (*fParentWasSymLink ? QStringLiteral("True") : QStringLiteral("False")) +
          QStringLiteral(")"),
      nullptr, 0);
  return lResult;
}

// Runs pOpen up to three times: as things stand, with the backup privilege, and after a logon.
// Only a first failure with "access denied" leads to the further tries. pOpen returns an errno
// value, while the answer is the Windows code, 0 for success.
uint32_t TBaseFileSystemEnumerator::OpenWithRetries(const std::function<int()>& pOpen)
{
  if (const uint32_t lInjected = TFaultInjection::Take(TFaultPoint::Open, fPath))
    return lInjected;
  int lErrno = pOpen();
  if (lErrno == 0)
    return 0;
  uint32_t lCode = WindowsErrorFromErrno(lErrno, TErrnoContext::Directory);
  if (TSystem::IsAccessDeniedError(lCode)) {
    // With heoUseBackupPrivilege set the privilege was already asked for, so a second try would
    // change nothing.
    if (!GetFlags().Contains(heoUseBackupPrivilege) && TPrivilege::GetBackupPrivilege()) {
      lErrno = pOpen();
      lCode = lErrno == 0 ? 0 : WindowsErrorFromErrno(lErrno, TErrnoContext::Directory);
    }
    // LogOn answers 0 on success. Under heoForceUserImpersonation OpenSearch has already logged on
    // before the first try.
    if (lCode != 0 && !GetFlags().Contains(heoForceUserImpersonation) &&
        TUser::LogOn(GetFlags().Contains(heoUseBackupPrivilege), fPath) == 0) {
      lErrno = pOpen();
      lCode = lErrno == 0 ? 0 : WindowsErrorFromErrno(lErrno, TErrnoContext::Directory);
    }
  }
  return lCode;
}

void TBaseFileSystemEnumerator::LogOnForPath()
{
  const uint32_t lResult = TUser::LogOn(GetFlags().Contains(heoUseBackupPrivilege), fPath);
  if (lResult != 0)
    throw EOSError::CreateFromCodeWithInfo(lResult, fPath);
}

// ---- TCustomFileSystemEnumerator ----------------------------------------------------------

TCustomFileSystemEnumerator::TCustomFileSystemEnumerator(const QString& pPath,
                                                         const THierarchicalEnumeratorOptions& pOptions)
    : TBaseFileSystemEnumerator(pPath, pOptions)
{
}

TCustomFileSystemEnumerator::TCustomFileSystemEnumerator(const QString& pPath)
    : TCustomFileSystemEnumerator(pPath, THierarchicalEnumeratorOptions::Empty())
{
}

TCustomFileSystemEnumerator::TCustomFileSystemEnumerator(TBaseFileSystemEnumerator& pParent,
                                                         const THierarchicalEnumeratorOptions& pOptions)
    : TCustomFileSystemEnumerator(pParent.IncludeTrailingPathDelimiter(pParent.GetFullPath()), pOptions)
{
  // Saves the child from looking at its own folder in CanDescend. Unlike the test made there, this
  // also counts a parent entry that is a mount point.
  fParentWasSymLink = (pParent.GetAttributes() & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  TakeParentFolder(pParent);
}

// Stands on one item instead of listing a folder. Next runs in here, so the item is current as
// soon as the object exists, and the caller's first Next already answers false. A missing item
// makes the constructor throw.
TCustomFileSystemEnumerator::TCustomFileSystemEnumerator(const QString& pPathToObject,
                                                         const THierarchicalEnumeratorOptions& pOptions, TSingleObject)
    : TCustomFileSystemEnumerator(pPathToObject, pOptions)
{
  fSingleObjectOnly = true;
  fObjectPath = pPathToObject;
  while (fObjectPath.size() > 1 && fObjectPath.endsWith(u'/'))
    fObjectPath.chop(1);
  if (!Next())
    throw EOSError::CreateFromCodeWithInfo(ERROR_FILE_NOT_FOUND, pPathToObject);
  // Until here fPath was the item's own path; from now on it is the folder containing it, except
  // for "/", which has none.
  fPath = fObjectPath == QLatin1String("/") ? fObjectPath : TPath::ExtractFilePath(fObjectPath);
}

Ref<IHierarchicalEnumerator>
TCustomFileSystemEnumerator::CreateForObject(const QString& pPathToObject,
                                             const THierarchicalEnumeratorOptions& pOptions)
{
  return Make<TCustomFileSystemEnumerator>(pPathToObject, pOptions, TSingleObject{});
}

QString TCustomFileSystemEnumerator::GetAPIPath()
{
  if (fSingleObjectOnly)
    return TBaseFileSystemEnumerator::GetAPIPath();
  if (!fPath.endsWith(u'/')) {
    const QString lLast = fPath.mid(fPath.lastIndexOf(u'/') + 1);
    if (lLast.contains(u'*') || lLast.contains(u'?')) {
      fMask = lLast;
      fPath = fPath.left(fPath.size() - lLast.size());
      if (fPath.isEmpty())
        fPath = QStringLiteral("./");
    } else {
      fPath += u'/';
    }
  }
  return TBaseFileSystemEnumerator::GetAPIPath();
}

void TCustomFileSystemEnumerator::OpenSearch()
{
  if (GetFlags().Contains(heoForceUserImpersonation))
    LogOnForPath();
  // This comes before the open because it may rewrite fPath, which the logon retry and the error
  // text use.
  const QString lPath = GetAPIPath();
  const uint32_t lCode = OpenWithRetries([&] {
    return OpenFolderAt(lPath, [this](int pDir, const char* pName, TFollowLinks pFollow) {
      return fStream.Open(pDir, pName, pFollow);
    });
  });
  // Only released after the last retry, since each try opens relative to the parent's folder.
  ReleaseParentFolder();
  if (lCode != 0) {
    // The stream may be open even now, when CheckOpenedFolder has rejected the folder; left open,
    // the following Next would read from it.
    fStream.Close();
    throw EOSError::CreateFromCodeWithInfo(lCode, fPath);
  }
}

bool TCustomFileSystemEnumerator::Next()
{
  fFullPath.clear();
  fADSSize = NoPlainValue;
  if (fSingleObjectOnly) {
    if (fSingleObjectDelivered) {
      ClearEntry();
      return false;
    }
    if (LoadObject(fObjectPath) != 0) {
      ClearEntry();
      return false;
    }
    fSingleObjectDelivered = true;
    return true;
  }
  // The folder is opened by the first Next and not by the constructor, so an unreadable folder
  // throws from here.
  if (!fStream.IsOpen())
    OpenSearch();
  while (fStream.Next()) {
    const char* lName = fStream.Name();
    // The mask is tested before LoadEntry, which spares the system call for names that do not
    // match.
    if (!fMask.isEmpty() && !WildcardMatches(DecodeFileName(lName), fMask, cFileMaskRules))
      continue;
    if (LoadEntry(fStream.Descriptor(), lName, lName, std::strlen(lName), fStream.Type()))
      return true;
  }
  // Closes the stream, so a further Next begins a new pass from the start.
  Reset(THierarchicalEnumeratorFlags{heoDefault});
  return false;
}

// The current entry goes together with the stream, because fEntryName is a pointer obtained from
// it.
void TCustomFileSystemEnumerator::Reset(THierarchicalEnumeratorFlags pFlags)
{
  fStream.Close();
  ReleaseFolderForChildren();
  ClearEntry();
  fSingleObjectDelivered = false;
  TBaseFileSystemEnumerator::Reset(pFlags);
}

QString TCustomFileSystemEnumerator::GetObjectName()
{
  // Unlike the base class, which answers an empty name, this throws when no entry is current;
  // GetFullPath does the same when it has to build a folder entry's path.
  if (!HasCurrentHandle() || !HasEntry())
    throw EInvalidOperation(NoCurrentObjectText());
  return TBaseFileSystemEnumerator::GetObjectName();
}

QString TCustomFileSystemEnumerator::GetFullPath()
{
  if (fFullPath.isEmpty())
    fFullPath = fSingleObjectOnly ? fObjectPath : IncludeTrailingPathDelimiter(fPath) + GetObjectName();
  // Here the cached text has no delimiter and gets it on the way out, so CanDescend must cope with
  // fFullPath in either form.
  return IsFolder() ? IncludeTrailingPathDelimiter(fFullPath) : fFullPath;
}

TAttributes TCustomFileSystemEnumerator::GetAttributes()
{
  return TBaseFileSystemEnumerator::GetAttributes();
}

// Gives the disk space charged to the item, in whole clusters: with 4096-byte clusters a plain
// file of 5000 bytes takes 8192. The real allocation is asked for only when the file is compressed
// or tracking is on; otherwise the size is rounded up.
int64_t TCustomFileSystemEnumerator::GetAllocated()
{
  if (!HasEntry())
    return 0;
  const int64_t lSize = GetSize();
  int64_t lResult = lSize;
  const TAttributes lAttributes = GetAttributes();
  if ((lAttributes & FILE_ATTRIBUTE_COMPRESSED) || GetFlags().Contains(heoTrackHardLinksAndADS)) {
    const int64_t lOnDisk = IsFolder() ? 0 : AllocatedOnDisk();
    lResult = lOnDisk;
    // Fewer bytes on disk than the size says, in a file neither sparse nor offline, is taken as
    // compression and remembered in the attributes.
    if (lOnDisk < lSize && !(lAttributes & (FILE_ATTRIBUTE_SPARSE_FILE | FILE_ATTRIBUTE_OFFLINE)))
      SetAttributes(lAttributes | FILE_ATTRIBUTE_COMPRESSED);
  }
  if (GetFlags().Contains(heoTrackHardLinksAndADS) && HasHardLinksOrStreams()) {
    lResult += fADSSize;
    // The space is shared evenly among the names: 8192 bytes with two links count as 4096 for
    // each, so adding up all names gives the file's space once.
    if (fNumberOfHardLinks > 1)
      return RoundUpToMultiple(lResult, GetClusterSize()) / fNumberOfHardLinks;
    return RoundUpToMultiple(lResult, GetClusterSize());
  }
  return RoundUpToMultiple(lResult, GetClusterSize());
}

Ref<IHierarchicalEnumerator> TCustomFileSystemEnumerator::GetChildHierarchicalEnumerator()
{
  // CanDescend comes last, as it may read link targets and whole folders.
  if (!HasEntry() || !IsFolder() || GetObjectName().isEmpty() || !CanDescend())
    return nullptr;
  return Make<TCustomFileSystemEnumerator>(static_cast<TBaseFileSystemEnumerator&>(*this), GetOptions());
}

Ref<IHierarchicalEnumerator> TCustomFileSystemEnumerator::CreateFindFirstEnumerator()
{
  try {
    // The single-object constructor throws EOSError when the item cannot be loaded, which becomes
    // nil here; other exceptions pass through.
    return TFileSystemEnumerator::CreateForObject(fPath, GetOptions());
  } catch (const EOSError&) {
    return nullptr;
  }
}

// The copy shares only path and options. It starts before its first entry with a stream of its
// own, so reading it leaves this enumerator's position alone.
Ref<TBaseFileSystemEnumerator> TCustomFileSystemEnumerator::Clone()
{
  return Make<TCustomFileSystemEnumerator>(fPath, GetOptions());
}

// ---- TFileSystemEnumerator ----------------------------------------------------------------

Ref<IHierarchicalEnumerator> TFileSystemEnumerator::CreateForObject(const QString& pPathToObject,
                                                                    const THierarchicalEnumeratorOptions& pOptions)
{
  return Make<TFileSystemEnumerator>(pPathToObject, pOptions, TSingleObject{});
}

// Overridden so that the copy is of this class and not of the base.
Ref<TBaseFileSystemEnumerator> TFileSystemEnumerator::Clone()
{
  return Make<TFileSystemEnumerator>(fPath, GetOptions());
}

void TFileSystemEnumerator::Register()
{
  THierarchicalEnumeratorFactory::RegisterEnumerator(THierarchicalEnumeratorClass::Of<TFileSystemEnumerator>(), false);
}
