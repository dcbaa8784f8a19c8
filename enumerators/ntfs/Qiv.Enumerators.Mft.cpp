/*
 * Decides whether a path is the root of an NTFS volume whose file table may be indexed, and lists
 * folders either from that index or through the native enumerator while the index is being filled.
 * A mixed enumerator starts at the volume root; the first Next of a child level publishes the
 * shared index to the root enumerator and starts the fill. Each folder entered afterwards gets its
 * kind of enumerator from the state of the fill at that moment. Index levels copy nothing from
 * their parent's cursor: they share the index by reference and find their folder by record number.
 * The published index later serves repeated reads of folders already listed from it, until a fresh
 * read lets it go. fRootLock guards the two index references of a mixed enumerator, and references
 * are swapped under it but released outside it.
 */
#include "enumerators/ntfs/Qiv.Enumerators.Mft.h"

#include "core/base/Qiv.FileAttributes.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/logging/Qiv.Debug.h"
#include "core/threading/Qiv.SysUtils.h"
#include "enumerators/ntfs/Qiv.IO.Ntfs.MftReader.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.Volumes.h"

#include <chrono>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The volume root a path stands for: a folder a test named an image for, or the mount
// point of a mount whose source is a device or image file.
bool IsMftVolumeRoot(const QString& pPath)
{
  const QString lPath = WithoutTrailingDelimiter(pPath);
  // Relative and empty paths end here, before any system call is made.
  if (!lPath.startsWith(u'/'))
    return false;
  // Most paths are no mount root: one statx answers them without reading the mount table.
  TMountIdentity lIdentity;
  if (!TMftVolumeInformation::IsImageFolder(lPath) &&
      (GetMountIdentity(lPath, lIdentity) != 0 || !lIdentity.IsMountRoot))
    return false;
  const QString lSource = TMftVolumeInformation::ResolveVolumeSource(lPath);
  if (lSource.isEmpty())
    return false;
  const std::optional<TMountEntry> lMount = FindMountOfPath(lPath);
  // Three cases meet here. A mount root with this source must pass the source and volume kind
  // checks. A path that matches the mount or the source only in part is refused. What is left is a
  // folder unrelated to its mount: with an image named for /tmp/x, the mount found may be that of
  // /, so neither the mount point nor the source matches and only the boot sector decides.
  if (lMount && lMount->MountPoint == lPath && lMount->Source == lSource) {
    if (!TBaseMftEnumerator::IsTrustedMountSource(*lMount, ::geteuid()))
      return false;
    const TVolumeKind lKind = GetVolumeKind(*lMount);
    if (lKind != TVolumeKind::Fixed && lKind != TVolumeKind::Removable)
      return false;
  } else if (lSource == lPath || (lMount && (lMount->MountPoint == lPath || lMount->Source == lSource))) {
    // An image file itself is no folder to scan, and a folder below a mount point is not
    // the root of its volume; only the test hook names an image for any other folder.
    return false;
  }
  // This check reads from the source itself, so it comes last, after the cheaper ones have ruled
  // out other paths.
  return HasNtfsBootSector(lSource);
}

// While the index fills, a child level pauses up to this long per item, giving the fill
// time; the end of the fill ends the pause.
constexpr std::chrono::milliseconds cIndexPause{50};

// Test hook, off by default: with KORVALIN_TEST_MFT_WAIT_FOR_INDEX=1 in the environment, a
// child level waits for the index to be complete instead of pausing 50 ms per item, so that
// every folder met after the first item is listed from the index (a small volume is
// otherwise walked natively before its index is ready). Read once.
bool WaitsForTheIndex()
{
  static const bool sWaits = qgetenv("KORVALIN_TEST_MFT_WAIT_FOR_INDEX") == "1";
  return sWaits;
}

// Whether pPath (without its trailing delimiter) lies strictly below the folder pRoot
// (with its trailing delimiter).
bool IsBelow(const QString& pPath, const QString& pRoot)
{
  // The trailing delimiter of pRoot keeps siblings out: with the root /mnt/vol/, the path
  // /mnt/vol/a is below it, while /mnt/volume does not start with it and /mnt/vol is too short.
  return pRoot.endsWith(u'/') && pPath.size() > pRoot.size() && pPath.startsWith(pRoot);
}

} // namespace

// --- TBaseMftEnumerator -----------------------------------------------------------------

bool TBaseMftEnumerator::IsTrustedMountSource(const TMountEntry& pMount, uid_t pUser)
{
  const QString& lType = pMount.FileSystemType;
  // ntfs-3g mounts a block device as fuseblk and an image file as fuse.
  const bool lFuse = lType == u"fuse" || lType == u"fuseblk";
  if (!lFuse && lType != u"ntfs3" && lType != u"ntfs")
    return false;
  if (lFuse) {
    // Whoever mounts a FUSE file system names its source: only a mount made by this user
    // (or by root for root) is believed.
    bool lOwned = false;
    // The prefix has eight characters, so user_id=1000 leaves 1000 to compare with pUser. Without
    // such an option lOwned stays false and the mount is refused.
    for (const QString& lOption : pMount.SuperOptions.split(u','))
      if (lOption.startsWith(QLatin1String("user_id=")))
        lOwned = lOption.mid(8).toUInt() == pUser;
    if (!lOwned)
      return false;
  }
  if (lType == u"fuse")
    return true; // an image file, whose volume has no device number of its own
  // A volume on a block device is that device: the mount's device number must be the
  // source's.
  if (FileNameHasNul(pMount.Source))
    return false;
  struct stat lStat
  {
  };
  // stat follows symbolic links, so a source given as a link is judged by the device it leads to.
  // st_rdev is the number of the device the node stands for, not of the file system that holds the
  // node.
  return ::stat(EncodeFileName(pMount.Source).constData(), &lStat) == 0 && S_ISBLK(lStat.st_mode) &&
         lStat.st_rdev == pMount.Device;
}

bool TBaseMftEnumerator::HasSufficientMemory(int64_t pRecordsInUse, uint64_t pAvailableMemory)
{
  // The limit caps the budget however much memory is free. With 4 GB available, 1,932,735 records
  // still pass (1,932,735,000 bytes) and 1,932,736 do not. A negative record count, which stands
  // for an unreadable table, is refused before the cast would turn it into a huge number.
  const uint64_t lAvailable = std::min<uint64_t>(pAvailableMemory, cMemoryLimit);
  return pRecordsInUse >= 0 && uint64_t(pRecordsInUse) * 1000 <= lAvailable;
}

bool TBaseMftEnumerator::HasSufficientMemory(const QString& pDrive)
{
  // Both figures are read once and kept, so that the log line shows the same numbers the decision
  // was made with.
  const int64_t lRecords = TMftVolumeInformationCache::GetMftVolumeInformation(pDrive)->GetLastMftRecordNumberInUse();
  const uint64_t lAvailable = TSystem::GetFreeAvailableMemory();
  if (HasSufficientMemory(lRecords, lAvailable))
    return true;
  if (TDebug::Active())
    TDebug::Log(QStringLiteral("TBaseMftEnumerator.HasSufficientMemory : Not sufficient memory to fill the MftRoot "
                               "(%1 MFT entries / %2 Bytes memory available).")
                    .arg(lRecords)
                    .arg(std::min<uint64_t>(lAvailable, cMemoryLimit)));
  return false;
}

bool TBaseMftEnumerator::IsAllowed(const QString& pPath, const THierarchicalEnumeratorOptions& pOptions)
{
  THierarchicalEnumeratorFlags lFlags = pOptions.Flags;
  const bool lBackup = lFlags.Contains(heoUseBackupPrivilege);
  // The flags cost nothing to test, so they come before the mount lookup and the reading of the
  // volume's table.
  if (!lBackup || lFlags.Contains(heoLegacy) || lFlags.Contains(heoNoRecursive))
    return false;
  if (!IsMftVolumeRoot(pPath))
    return false;
  const QString lDrive = WithoutTrailingDelimiter(pPath) + u'/';
  // The memory rule would refuse a negative count as well, but would log it as a lack of memory;
  // testing it first keeps the two causes apart.
  if (TMftVolumeInformationCache::GetMftVolumeInformation(lDrive)->GetLastMftRecordNumberInUse() < 0)
    return false; // the table cannot be read
  return HasSufficientMemory(lDrive);
}

// --- THierarchicalMftEnumerator ---------------------------------------------------------

THierarchicalMftEnumerator::THierarchicalMftEnumerator(const Ref<THierarchicalMftRoot>& pRoot, const QString& pPath,
                                                       const THierarchicalEnumeratorOptions& pOptions,
                                                       int64_t pParentMftRecordNumber, bool pFoldersOnly)
    : TBaseFileSystemEnumerator(pPath.endsWith(u'/') ? pPath : pPath + u'/', pOptions)
    , fRoot(pRoot ? pRoot : Make<THierarchicalMftRoot>(pPath, false))
    , fFoldersOnly(pFoldersOnly)
    , fParentMftRecordNumber(TFile::FileReferenceToRecordNumber(pParentMftRecordNumber))
{
}

// Delegates with no root, which makes one without background filling, and starts at the volume's
// root folder record. Scan then runs inside the constructor, so a failing fill means that no
// enumerator comes into being.
THierarchicalMftEnumerator::THierarchicalMftEnumerator(const QString& pPath,
                                                       const THierarchicalEnumeratorOptions& pOptions)
    : THierarchicalMftEnumerator(nullptr, pPath, pOptions, cNtfsRootFolderRecord, false)
{
  fRoot->Scan();
}

THierarchicalMftEnumerator::THierarchicalMftEnumerator(TBaseFileSystemEnumerator& pParent,
                                                       const THierarchicalEnumeratorOptions& pOptions,
                                                       const Ref<THierarchicalMftRoot>& pRoot,
                                                       int64_t pParentMftRecordNumber, bool pFoldersOnly)
    : THierarchicalMftEnumerator(pRoot, pParent.IncludeTrailingPathDelimiter(pParent.GetFullPath()),
                                 THierarchicalEnumeratorOptions::Create(
                                     [&] {
                                       // heoNoCaching asks for a fresh read, and
                                       // CreateForListedFolder answers it by dropping the
                                       // published index. Levels that are themselves listed from
                                       // the index therefore do not carry the flag on.
                                       THierarchicalEnumeratorFlags lFlags = pOptions.Flags;
                                       lFlags.Exclude(heoNoCaching);
                                       return lFlags;
                                     }(),
                                     pOptions.RootEnumerator),
                                 pParentMftRecordNumber, pFoldersOnly)
{
  // Reads the parent's current item, so the parent must still stand on the folder being entered.
  fParentWasSymLink = (pParent.GetAttributes() & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

Ref<IHierarchicalEnumerator> THierarchicalMftEnumerator::CreateForPath(QString& pPath,
                                                                       const THierarchicalEnumeratorOptions& pOptions)
{
  if (!TBaseMftEnumerator::IsAllowed(pPath, pOptions))
    return nullptr;
  return Make<THierarchicalMftEnumerator>(pPath, pOptions);
}

// Clears the level, so the next Next fetches the folder's lists from the index again, and drops
// the values cached for the current item.
void THierarchicalMftEnumerator::ResetCursor()
{
  fLevel.Clear();
  fFullPath.clear();
  fNumberOfHardLinks = -1;
  fADSSize = NoPlainValue;
}

// The lists are fetched from the index on the first call rather than in the constructor, so an
// enumerator that is made but never stepped costs no lookup. The values cached for the previous
// item are dropped first, since the getters would otherwise answer with its path.
bool THierarchicalMftEnumerator::Next()
{
  fFullPath.clear();
  fNumberOfHardLinks = -1;
  fADSSize = NoPlainValue;
  if (!fLevel.IsFilled()) {
    QList<TMftItemData> lFiles;
    // A folders-only level hands out no files, so it does not mark the folder as listed;
    // CreateForListedFolder relies on that mark to know that the files of a folder came from this
    // index.
    if (!fFoldersOnly) {
      lFiles = fRoot->GetFolderFiles(fParentMftRecordNumber);
      fRoot->MarkListed(fParentMftRecordNumber);
    }
    fLevel.Fill(fRoot->GetSubFolders(fParentMftRecordNumber), std::move(lFiles));
  }
  if (fLevel.Step()) {
    // A successful step stands on a folder or a file of the level, so CurrentCommon is not null
    // here. Loading the attributes anew also removes the hard link and stream bit set for the
    // previous item.
    fAttributes = CurrentCommon()->Attributes;
    return true;
  }
  ReportDamagedRecords();
  return false;
}

void THierarchicalMftEnumerator::ReportDamagedRecords()
{
  // The items of damaged records are in no list, and parent cycles were broken: the scan
  // is told once, by the first level of the index that ends.
  const QString lReport = fRoot->TakeFillDamageReport();
  // The error takes the place of the false that would end the level, after all its items have been
  // handed out, so none of them is lost to the report.
  if (!lReport.isEmpty())
    throw EOSError(lReport, ERROR_FILE_CORRUPT);
}

void THierarchicalMftEnumerator::Reset(THierarchicalEnumeratorFlags pFlags)
{
  ResetCursor();
  TBaseFileSystemEnumerator::Reset(pFlags);
}

bool THierarchicalMftEnumerator::HasCurrentHandle() const
{
  return !fLevel.OnFolder();
}

// Gives the part that folders and files have in common, or null when the cursor is on neither. The
// pointer leads into the list held by fLevel, so it must not be kept across Next or Reset.
const TMftCommonHardlinkData* THierarchicalMftEnumerator::CurrentCommon() const
{
  if (const TMftHardlinkData* lFolder = fLevel.Current<0>())
    return &lFolder->MftCommonHardlinkData;
  if (const TMftItemData* lFile = fLevel.Current<1>())
    return &lFile->MftHardlinkData.MftCommonHardlinkData;
  return nullptr;
}

QString THierarchicalMftEnumerator::GetObjectName()
{
  if (const TMftHardlinkData* lFolder = fLevel.Current<0>())
    return lFolder->MftUniqueHardlinkData.Name;
  if (const TMftItemData* lFile = fLevel.Current<1>())
    return lFile->MftHardlinkData.MftUniqueHardlinkData.Name;
  return QString();
}

QString THierarchicalMftEnumerator::GetFullPath()
{
  // The cache holds the path without a trailing delimiter, which is added for folders on return:
  // fPath /mnt/vol/ and the name docs give /mnt/vol/docs/ for a folder and /mnt/vol/docs for a
  // file.
  if (fFullPath.isEmpty())
    fFullPath = fPath + GetObjectName();
  return IsFolder() ? IncludeTrailingPathDelimiter(fFullPath) : fFullPath;
}

TAttributes THierarchicalMftEnumerator::GetAttributes()
{
  // Called for its side effect: it adds cAttrHardLinksOrStreams to fAttributes, which the next
  // statement returns.
  if (GetFlags().Contains(heoTrackHardLinksAndADS))
    HasHardLinksOrStreams();
  return HasCurrentHandle() ? fAttributes : 0;
}

bool THierarchicalMftEnumerator::IsFolder()
{
  // Reads fAttributes directly instead of through GetAttributes, so the test does not set off the
  // hard link and stream check.
  return HasCurrentHandle() && (fAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void THierarchicalMftEnumerator::SetAttributes(TAttributes pAttributes)
{
  fAttributes = pAttributes;
  // The entry in the level's list is changed along with fAttributes, so that CurrentCommon and the
  // cached value agree.
  if (TMftHardlinkData* lFolder = fLevel.CurrentForChange<0>())
    lFolder->MftCommonHardlinkData.Attributes = pAttributes;
  else if (TMftItemData* lFile = fLevel.CurrentForChange<1>())
    lFile->MftHardlinkData.MftCommonHardlinkData.Attributes = pAttributes;
}

int64_t THierarchicalMftEnumerator::GetSize()
{
  const TMftItemData* lFile = fLevel.Current<1>();
  return lFile ? lFile->MftFileSizeData.Size : 0;
}

int32_t THierarchicalMftEnumerator::GetNumberOfHardlinks() const
{
  const TMftItemData* lFile = fLevel.Current<1>();
  // At least 1, even if the record holds 0, because GetAllocated divides by this number.
  return lFile ? std::max(lFile->NumberOfHardlinks, 1) : 1;
}

int64_t THierarchicalMftEnumerator::GetADSSize() const
{
  const TMftItemData* lFile = fLevel.Current<1>();
  return lFile ? lFile->MftFileSizeData.ADSSizeOnDisk : 0;
}

int64_t THierarchicalMftEnumerator::GetAllocated()
{
  const TMftItemData* lFile = fLevel.Current<1>();
  if (!lFile)
    return 0;
  const TMftFileSizeData& lSizes = lFile->MftFileSizeData;
  if (lSizes.Size == 0)
    return 0;
  int64_t lResult = lSizes.SizeOnDisk;
  // With tracking on, the streams are added and the total is shared evenly among the names of the
  // file, so that adding up all names counts the space about once. With 8,192 bytes on disk, 4,096
  // in streams and 3 links, each name reports 12,288 / 3 = 4,096. The division drops any
  // remainder. With tracking off, every name reports the full size on disk.
  if (GetFlags().Contains(heoTrackHardLinksAndADS) && HasHardLinksOrStreams()) {
    lResult += lSizes.ADSSizeOnDisk;
    if (GetNumberOfHardlinks() > 1)
      lResult /= GetNumberOfHardlinks();
  }
  return lResult;
}

bool THierarchicalMftEnumerator::HasHardLinksOrStreams()
{
  // Folders yield 1 link and 0 stream bytes, so they never get the bit. Here the bit is only ever
  // added; Next removes it by loading the attributes of the next item.
  fNumberOfHardLinks = GetNumberOfHardlinks();
  fADSSize = GetADSSize();
  const bool lResult = fADSSize > 0 || fNumberOfHardLinks > 1;
  if (lResult)
    fAttributes |= cAttrHardLinksOrStreams;
  return lResult;
}

TQivFileTime THierarchicalMftEnumerator::GetLastAccessDate()
{
  const TMftCommonHardlinkData* lCommon = CurrentCommon();
  return lCommon ? lCommon->LastAccessDate : TQivFileTime();
}

TQivFileTime THierarchicalMftEnumerator::GetLastChangeDate()
{
  const TMftCommonHardlinkData* lCommon = CurrentCommon();
  return lCommon ? lCommon->LastChangeDate : TQivFileTime();
}

TQivFileTime THierarchicalMftEnumerator::GetCreationDate() const
{
  const TMftCommonHardlinkData* lCommon = CurrentCommon();
  return lCommon ? lCommon->CreationDate : TQivFileTime();
}

int64_t THierarchicalMftEnumerator::GetCurrentMftRecordNumber() const
{
  const TMftCommonHardlinkData* lCommon = CurrentCommon();
  // Record numbers start at 0, so -1 cannot be mistaken for a real one.
  return lCommon ? lCommon->MftRecordNumber : -1;
}

Ref<IHierarchicalEnumerator> THierarchicalMftEnumerator::GetChildHierarchicalEnumerator()
{
  // Also ends here when the cursor is on no item, since IsFolder is false then.
  if (!IsFolder())
    return nullptr;
  const int64_t lRecord = GetCurrentMftRecordNumber();
  // The root folder is its own parent and is never entered again.
  if (lRecord == fParentMftRecordNumber)
    return nullptr;
  if ((GetAttributes() & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
    return Make<THierarchicalMftEnumerator>(static_cast<TBaseFileSystemEnumerator&>(*this), GetOptions(), fRoot,
                                            lRecord, fFoldersOnly);
  // A link or junction: entered through the file system when the link rules allow it.
  if (!CanDescend())
    return nullptr;
  return Make<TCustomNTApiEnumerator>(static_cast<TBaseFileSystemEnumerator&>(*this), GetOptions(), int64_t(0));
}

Ref<TBaseFileSystemEnumerator> THierarchicalMftEnumerator::Clone()
{
  // The copy shares the filled index, so no second scan is needed, but it starts before the first
  // item: the position of this enumerator is not carried over.
  return Make<THierarchicalMftEnumerator>(fRoot, fPath, GetOptions(), fParentMftRecordNumber, fFoldersOnly);
}

// --- TMixedFileSystemEnumerator ---------------------------------------------------------

TMixedFileSystemEnumerator::TMixedFileSystemEnumerator(const QString& pPath,
                                                       const THierarchicalEnumeratorOptions& pOptions)
    : TCustomNTApiEnumerator(pPath, pOptions)
    , fIsRootLevel(true)
    , fRoot(Make<THierarchicalMftRoot>(pPath, true))
{
}

TMixedFileSystemEnumerator* TMixedFileSystemEnumerator::OwnerOfTree(const THierarchicalEnumeratorOptions& pOptions,
                                                                    const TMixedFileSystemEnumerator* pExcept)
{
  // The cast gives null when the options name no root enumerator or one of another class, and
  // child levels fail the fIsRootLevel test. The result is a borrowed pointer, valid only as long
  // as the options' root enumerator lives.
  auto* lOwner = dynamic_cast<TMixedFileSystemEnumerator*>(pOptions.RootEnumerator.get());
  return lOwner && lOwner != pExcept && lOwner->fIsRootLevel ? lOwner : nullptr;
}

void TMixedFileSystemEnumerator::PublishIndex(const Ref<THierarchicalMftRoot>& pIndex)
{
  // Excluding this enumerator keeps it from publishing to itself. The paths are compared without
  // their trailing delimiters, so /mnt/vol and /mnt/vol/ count as the same volume, and an index of
  // another volume is not handed over.
  TMixedFileSystemEnumerator* lOwner = OwnerOfTree(GetOptions(), this);
  if (!lOwner || WithoutTrailingDelimiter(lOwner->fPath) != WithoutTrailingDelimiter(pIndex->GetPath()))
    return;
  Ref<THierarchicalMftRoot> lOld;
  {
    std::lock_guard lGuard(lOwner->fRootLock);
    // The former index moves into lOld, declared outside the locked block, so that if this was its
    // last reference it is destroyed after the lock is released.
    lOld = std::exchange(lOwner->fPublishedIndex, pIndex);
  }
}

Ref<THierarchicalMftRoot> TMixedFileSystemEnumerator::GetPublishedIndex() const
{
  std::lock_guard lGuard(fRootLock);
  return fPublishedIndex;
}

void TMixedFileSystemEnumerator::ForgetPublishedIndex()
{
  // Declared before the guard on purpose: locals are destroyed in reverse order, so the lock is
  // released first and the old index, possibly a large one, is let go after that.
  Ref<THierarchicalMftRoot> lOld;
  std::lock_guard lGuard(fRootLock);
  lOld = std::exchange(fPublishedIndex, nullptr);
}

Ref<IHierarchicalEnumerator>
TMixedFileSystemEnumerator::CreateForListedFolder(const QString& pPath, const THierarchicalEnumeratorOptions& pOptions)
{
  // From here on every unmet condition returns null and leaves the folder to the next enumerator.
  // The tests go from cheap to costly: owner, index, path, flags and state come before the record
  // number, which is asked of the file system.
  TMixedFileSystemEnumerator* lOwner = OwnerOfTree(pOptions, nullptr);
  if (!lOwner)
    return nullptr;
  const Ref<THierarchicalMftRoot> lIndex = lOwner->GetPublishedIndex();
  if (!lIndex)
    return nullptr;
  const QString lPath = WithoutTrailingDelimiter(pPath);
  if (!IsBelow(lPath, lIndex->GetPath()))
    return nullptr;
  // Tested after IsBelow, so a fresh read elsewhere on the system leaves this volume's index in
  // place.
  if (pOptions.Flags.Contains(heoNoCaching)) {
    // A folder read afresh: from now on the tree no longer holds what the index recorded.
    lOwner->ForgetPublishedIndex();
    return nullptr;
  }
  if (pOptions.Flags.Contains(heoLegacy) || (lIndex->GetState() & rsScanFinished) == 0 ||
      (lIndex->GetState() & rsTerminated) != 0)
    return nullptr;
  int64_t lRecord = -1;
  try {
    lRecord = TFile::FileReferenceToRecordNumber(TFile::GetMftRecordNumber(lPath));
  } catch (const EOSError&) {
    return nullptr;
  }
  // A folder that the scan walked natively is in the index too, but its files were counted from
  // the native listing, so it is read natively again.
  if (!lIndex->WasListed(lRecord))
    return nullptr;
  TMftHardlinkData lFolder;
  const qsizetype lNameStart = lPath.lastIndexOf(u'/') + 1;
  // NTFS reuses record numbers and folders get renamed, so the number alone is no proof. For
  // /mnt/vol/a/b the recorded name must be b.
  if (!lIndex->GetFolders()->TryGetValue(lRecord, lFolder) ||
      lFolder.MftUniqueHardlinkData.Name != lPath.mid(lNameStart))
    return nullptr;
  return Make<THierarchicalMftEnumerator>(lIndex, lPath, pOptions, lRecord, false);
}

TMixedFileSystemEnumerator::TMixedFileSystemEnumerator(TBaseFileSystemEnumerator& pParent,
                                                       const THierarchicalEnumeratorOptions& pOptions,
                                                       const Ref<THierarchicalMftRoot>& pRoot)
    : TCustomNTApiEnumerator(pParent, pOptions, int64_t(0))
    , fRoot(pRoot)
{
}

TMixedFileSystemEnumerator::~TMixedFileSystemEnumerator()
{
  // Both references are taken out under the lock and released when the destructor's body ends,
  // after the inner block has unlocked.
  Ref<THierarchicalMftRoot> lRoot, lPublished;
  {
    std::lock_guard lGuard(fRootLock);
    lRoot = std::exchange(fRoot, nullptr);
    lPublished = std::exchange(fPublishedIndex, nullptr);
  }
}

Ref<THierarchicalMftRoot> TMixedFileSystemEnumerator::GetRoot() const
{
  // Returns a counted reference, so a caller keeps its index alive even if Reset replaces fRoot a
  // moment later.
  std::lock_guard lGuard(fRootLock);
  return fRoot;
}

Ref<IHierarchicalEnumerator> TMixedFileSystemEnumerator::CreateForPath(QString& pPath,
                                                                       const THierarchicalEnumeratorOptions& pOptions)
{
  // A path that fails here may still be a folder below an indexed volume whose files are being
  // read again, so the published index is asked before giving up.
  if (!TBaseMftEnumerator::IsAllowed(pPath, pOptions))
    return CreateForListedFolder(pPath, pOptions);
  return Make<TMixedFileSystemEnumerator>(pPath, pOptions);
}

void TMixedFileSystemEnumerator::Register()
{
  THierarchicalEnumeratorFactory::RegisterEnumerator(THierarchicalEnumeratorClass::Of<TMixedFileSystemEnumerator>(),
                                                     true);
}

bool TMixedFileSystemEnumerator::Next()
{
  // The root level neither starts nor waits for the fill, so listing just the top folder costs no
  // scan. The first Next of any child level finds the index in its initial state and starts it.
  if (!fIsRootLevel) {
    if (const Ref<THierarchicalMftRoot> lRoot = GetRoot()) {
      if ((lRoot->GetState() & rsInitializing) != 0) {
        // Published before the scan starts, so the owner holds the index from the beginning of its
        // fill; CreateForListedFolder turns it down until the state says finished.
        PublishIndex(lRoot);
        lRoot->Scan();
      }
      // The state is read again, because Scan has changed it or the fill may have ended meanwhile.
      // The pause applies to each call: 100 calls during the fill wait about 5 seconds at most.
      if ((lRoot->GetState() & (rsInitializing | rsScanning)) != 0) {
        if (WaitsForTheIndex())
          lRoot->WaitForFill();
        else
          lRoot->WaitForFill(cIndexPause);
      }
    }
  }
  return TCustomNTApiEnumerator::Next();
}

void TMixedFileSystemEnumerator::Reset(THierarchicalEnumeratorFlags pFlags)
{
  TCustomNTApiEnumerator::Reset(pFlags);
  Ref<THierarchicalMftRoot> lOld;
  {
    std::lock_guard lGuard(fRootLock);
    // Without an index there is nothing to replace or cancel. Otherwise a new, unfilled one for
    // the same volume takes its place, and the next child level to be stepped starts its fill.
    if (!fRoot)
      return;
    lOld = fRoot;
    fRoot = Make<THierarchicalMftRoot>(lOld->GetPath(), true);
  }
  // Cancelled after the swap and outside the lock, so GetRoot already hands out the new index and
  // is not held up while the old fill is being stopped.
  lOld->Cancel();
}

Ref<IHierarchicalEnumerator> TMixedFileSystemEnumerator::NativeChild()
{
  if (!CanDescend())
    return nullptr;
  return Make<TNTApiEnumerator>(static_cast<TBaseFileSystemEnumerator&>(*this), GetOptions(), int64_t(0));
}

Ref<IHierarchicalEnumerator> TMixedFileSystemEnumerator::GetChildHierarchicalEnumerator()
{
  if (!IsFolder())
    return nullptr;
  // One reference is held for the whole method, so a Reset meanwhile cannot take the index away
  // between the tests below.
  const Ref<THierarchicalMftRoot> lRoot = GetRoot();
  if (!lRoot || (lRoot->GetState() & rsTerminated) != 0)
    return NativeChild();
  const TRootStates lState = lRoot->GetState();
  const bool lLink = (GetAttributes() & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  // While the fill runs, the child shares this index and so can switch to it for its own
  // sub-folders as soon as the fill ends. Links go native at once, since their targets need not
  // lie in this volume's table.
  if ((lState & (rsInitializing | rsScanning)) != 0) {
    if (lLink)
      return NativeChild();
    return Make<TMixedFileSystemEnumerator>(static_cast<TBaseFileSystemEnumerator&>(*this), GetOptions(), lRoot);
  }
  if ((lState & rsScanFinished) == 0)
    return nullptr;
  if (lLink)
    return GetFlags().Contains(heoFollowLinks) ? NativeChild() : nullptr;
  // The folder's record number: the index's entry of this name below the enumerated
  // folder's record.
  // The folder's record number is its inode number on ntfs3 and ntfs-3g; the index must
  // know the folder under that number by this name and parent, or the folder is listed
  // natively.
  int64_t lRecord = -1;
  try {
    lRecord = TFile::FileReferenceToRecordNumber(TFile::GetMftRecordNumber(GetFullPath()));
  } catch (const EOSError&) {
    // The folder may have vanished or be unreadable by now; the native enumerator then deals with
    // it, and the scan of its siblings goes on.
    return NativeChild();
  }
  TMftHardlinkData lFolder;
  // A folder created after the fill has no entry under its number, and one renamed since has an
  // entry with another name; both are listed natively rather than with the contents of a different
  // folder.
  if (!lRoot->GetFolders()->TryGetValue(lRecord, lFolder) || lFolder.MftUniqueHardlinkData.Name != GetObjectName())
    return NativeChild();
  THierarchicalEnumeratorFlags lFlags = GetFlags();
  lFlags.Exclude(heoNoCaching);
  return Make<THierarchicalMftEnumerator>(static_cast<TBaseFileSystemEnumerator&>(*this),
                                          THierarchicalEnumeratorOptions::Create(lFlags, GetOptions().RootEnumerator),
                                          lRoot, lRecord, false);
}

Ref<TBaseFileSystemEnumerator> TMixedFileSystemEnumerator::Clone()
{
  // The copy is a plain native enumerator without an index, so cloning neither starts a second
  // fill nor adds a holder to this one.
  return Make<TCustomNTApiEnumerator>(fPath, GetOptions());
}
