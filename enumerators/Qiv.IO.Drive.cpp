/*
 * Answers questions about the volume under a path by finding the mount that holds it, probing that
 * mount's source and asking the volume for its space. A path goes through GetVolumeKey to a key,
 * the key to a shared TVolumeInformation in the process-wide cache, and that object fills its
 * values when they are first read. Label, serial number, file system, flags and folder rule are
 * loaded together under the field lock; cluster size, drive type and byte counts each have a path
 * of their own. Free space is the one value asked for again on later calls, through a space object
 * that background runs share. The free functions at the end mostly combine a cache lookup with a
 * small test, while those that need the device itself go to the mount directly.
 */
#include "enumerators/Qiv.IO.Drive.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/containers/Qiv.Generics.Cache.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.Debug.h"
#include "core/paths/Qiv.Shell.PathList.h"
#include "core/threading/Qiv.Threading.Futures.h"
#include "platform/Platform.Desktop.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"

#include <chrono>
#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Must equal the default argument of the TVolumeInformationBase constructor, which takes this
// number to mean that no cluster size was given.
constexpr int64_t cDefaultClusterSize = 4096;
constexpr int64_t cMaximumClusterSize = 0x2000000;
constexpr uint64_t cDriveTypeTimeout = 2000;
constexpr int32_t cFreeSpaceInterval = 2000;

// Windows' file-system flags.
constexpr uint32_t FILE_CASE_SENSITIVE_SEARCH = 0x1;
constexpr uint32_t FILE_CASE_PRESERVED_NAMES = 0x2;
constexpr uint32_t FILE_UNICODE_ON_DISK = 0x4;
constexpr uint32_t FILE_READ_ONLY_VOLUME = 0x80000;

// DriveType casts a TVolumeKind straight to TDriveType, so the two enumerations must keep equal
// numbers; a change to either one stops the build here.
static_assert(int(TVolumeKind::Unknown) == dtUnknown && int(TVolumeKind::NoRootDir) == dtNoRootDir &&
              int(TVolumeKind::Removable) == dtRemovable && int(TVolumeKind::Fixed) == dtFixed &&
              int(TVolumeKind::Remote) == dtRemote && int(TVolumeKind::CdRom) == dtCdRom &&
              int(TVolumeKind::RamDisk) == dtRamDisk);

bool IsLocalAbsolutePath(const QString& pPath)
{
  // Windows forms such as "C:\Data" fail this test, which is how the functions below keep them
  // away from mount lookups. An empty path fails it too.
  return pPath.startsWith(QLatin1Char('/'));
}

// The path with a trailing delimiter of its own kind ("\" for Windows forms).
QString WithTrailingDelimiter(const QString& pPath)
{
  return TPath::EndsWithPathDelimiter(pPath) ? pPath : pPath + TPath::GetPathDelimiter(pPath);
}

using TVolumeCache = ICache<QString, Ref<IVolumeInformation>>;

} // namespace

// ---- TVolumeInformationBase ------------------------------------------------------------

TVolumeInformationBase::TVolumeInformationBase(int64_t pTotalSize, int64_t pFreeSpace, const QString& pFileSystem,
                                               const QString& pVolumeName, int64_t pClusterSize)
{
  if (pTotalSize != 0)
    fTotalSize = pTotalSize;
  if (pFreeSpace != 0)
    fFreeSpace = pFreeSpace;
  if (!pFileSystem.isEmpty())
    fFileSystem = pFileSystem;
  if (!pVolumeName.isEmpty())
    fVolumeName = pVolumeName;
  // With 4,096 the field stays empty. TVolumeInformation depends on this: it passes no arguments
  // to this constructor, and its ClusterSize asks the volume only while the field is empty.
  if (pClusterSize != cDefaultClusterSize)
    fClusterSize = pClusterSize;
}

template <class T>
T TVolumeInformationBase::LoadedField(const std::optional<T>& pField)
{
  // The field is passed by reference and looked at only after the lock is taken, so a load running
  // on another thread is either finished or not yet begun. The mutex is not recursive: an override
  // of LoadVolumeInformation must not call a getter that locks it.
  std::lock_guard lGuard(fFieldLock);
  if (!pField)
    LoadVolumeInformation();
  // An override may leave a field empty, as TVolumeInformation does with the drive type, hence the
  // fallback to a default-constructed value.
  return pField.value_or(T{});
}

QString TVolumeInformationBase::VolumeName()
{
  return LoadedField(fVolumeName);
}

int64_t TVolumeInformationBase::ClusterSize()
{
  // Does not go through LoadedField, because LoadVolumeInformation gives the cluster size no
  // value. The same holds for the total and free bytes below.
  std::lock_guard lGuard(fFieldLock);
  if (!fClusterSize || *fClusterSize == cVolumeNoValue)
    return cDefaultClusterSize;
  return *fClusterSize;
}

uint32_t TVolumeInformationBase::VolumeSerialNumber()
{
  return LoadedField(fVolumeSerialNumber);
}

TDriveType TVolumeInformationBase::DriveType()
{
  return LoadedField(fDriveType);
}

QString TVolumeInformationBase::FileSystem()
{
  return LoadedField(fFileSystem);
}

bool TVolumeInformationBase::FoldersOccupySpace()
{
  return LoadedField(fFoldersOccupySpace);
}

uint32_t TVolumeInformationBase::Flags()
{
  return LoadedField(fFlags);
}

int64_t TVolumeInformationBase::TotalSize()
{
  std::lock_guard lGuard(fFieldLock);
  return fTotalSize.value_or(0);
}

int64_t TVolumeInformationBase::FreeSpace()
{
  std::lock_guard lGuard(fFieldLock);
  return fFreeSpace.value_or(0);
}

bool TVolumeInformationBase::IsReady()
{
  return true;
}

void TVolumeInformationBase::LoadVolumeInformation()
{
  // Only empty fields are filled, so values given to the constructor survive a load that another
  // field caused.
  if (!fVolumeName)
    fVolumeName = QString();
  if (!fVolumeSerialNumber)
    fVolumeSerialNumber = 0;
  if (!fFileSystem)
    fFileSystem = QString();
  if (!fFlags)
    fFlags = 0;
  if (!fDriveType)
    fDriveType = dtUnknown;
  if (!fFoldersOccupySpace)
    fFoldersOccupySpace = false;
}

// ---- TVolumeInformation ----------------------------------------------------------------

TVolumeInformation::TVolumeInformation(const QString& pDrive, std::optional<TMountEntry> pMount,
                                       std::chrono::milliseconds pMainThreadFreeSpaceWait)
    : fDrive(pDrive)
    , fSpace(Make<TSpace>(pDrive))
    , fMainThreadFreeSpaceWait(pMainThreadFreeSpaceWait)
{
  if (!TPath::IsRooted(pDrive))
    throw EInvalidArgumentValue(
        QStringLiteral("The parameter pDrive of TVolumeInformation.Create must be an absolute path, but was: ") +
        pDrive);
  if (pMount) {
    // A mount handed in counts as known, so Mount() never looks it up again.
    fMount = std::move(pMount);
    fMountKnown = true;
  }
  // The runs hold the space object, not this one.
  fFreeSpaceQuery = Make<TUpdateAggregator>([lSpace = fSpace] { lSpace->Refresh(); }, true, cFreeSpaceInterval, true);
}

void TVolumeInformation::Dispose()
{
  if (Ref<IDisposable> lDisposable = Supports<IDisposable>(fFreeSpaceQuery))
    lDisposable->Dispose();
}

QString TVolumeInformation::FileSystemName(const QString& pMountType, const QString& pProbedType,
                                           const QString& pProbedVersion)
{
  // Mount types are compared as they come, while the probed type is lowered first to fit the names
  // below. A fuseblk mount probed as "ntfs" gives "NTFS"; with nothing probed it stays "fuseblk"
  // and ends as "FUSEBLK".
  const QString lType =
      pMountType == QLatin1String("fuseblk") && !pProbedType.isEmpty() ? pProbedType.toLower() : pMountType;
  if (lType == QLatin1String("ntfs") || lType == QLatin1String("ntfs3") || lType == QLatin1String("ntfs-3g"))
    return QStringLiteral("NTFS");
  if (lType == QLatin1String("vfat"))
    return pProbedVersion.startsWith(QLatin1String("FAT")) ? pProbedVersion : QStringLiteral("FAT32");
  if (lType == QLatin1String("msdos"))
    return QStringLiteral("FAT");
  if (lType == QLatin1String("exfat"))
    return QStringLiteral("exFAT");
  if (lType == QLatin1String("iso9660"))
    return QStringLiteral("CDFS");
  // For example, "ext4" becomes "EXT4". FoldersOccupySpaceOn, FileSystemFlags and the volume tests
  // further down work on these display names, not on the mount types.
  return lType.toUpper();
}

int64_t TVolumeInformation::ClusterSizeFrom(bool pQueried, int64_t pFragmentSize, int64_t pSectorSize,
                                            const QString& pFileSystem)
{
  if (!pQueried)
    return cDefaultClusterSize;
  int64_t lSize = pFragmentSize;
  if (pFileSystem.compare(QLatin1String("CDFS"), Qt::CaseInsensitive) == 0 && pSectorSize > 0)
    lSize = pSectorSize;
  // The limit itself is allowed: 33,554,432 is returned as it is, one byte more gives 4,096. A
  // fragment size of 65,536 passes unchanged.
  return lSize <= 0 || lSize > cMaximumClusterSize ? cDefaultClusterSize : lSize;
}

bool TVolumeInformation::FoldersOccupySpaceOn(const QString& pFileSystem)
{
  // A substring test, so "FAT16" and "exFAT" match as well as "FAT".
  return pFileSystem.compare(QLatin1String("CDFS"), Qt::CaseInsensitive) == 0 ||
         pFileSystem.contains(QLatin1String("FAT"), Qt::CaseInsensitive);
}

uint32_t TVolumeInformation::FileSystemFlags(const QString& pFileSystem, bool pReadOnly)
{
  // A read-only NTFS volume gets 0x2 + 0x4 + 0x1 + 0x80000 = 0x80007, a writable FAT32 volume just
  // 0x6.
  uint32_t lFlags = FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK;
  if (!pFileSystem.contains(QLatin1String("FAT"), Qt::CaseInsensitive))
    lFlags |= FILE_CASE_SENSITIVE_SEARCH;
  if (pReadOnly)
    lFlags |= FILE_READ_ONLY_VOLUME;
  return lFlags;
}

std::optional<TMountEntry> TVolumeInformation::Mount()
{
  // LoadVolumeInformation comes here with fFieldLock held, so the order is field lock first, then
  // mount lock. Nothing under the mount lock may take the field lock.
  std::lock_guard lGuard(fMountLock);
  if (!fMountKnown) {
    if (IsLocalAbsolutePath(fDrive))
      fMount = FindMountOfPath(fDrive);
    // Set even when no mount was found, so a failed lookup is not repeated for this object.
    fMountKnown = true;
  }
  return fMount;
}

void TVolumeInformation::LoadVolumeInformation()
{
  // The defaults go in first so that the early returns below still leave the fields with values;
  // otherwise each later read would start the load again.
  TVolumeInformationBase::LoadVolumeInformation();
  // The base call has just put dtUnknown into an empty field, and DriveType would return that at
  // its first check without asking the pool. A type worked out earlier is dropped as well and
  // determined again on the next call.
  fDriveType.reset();   // DriveType determines it on its own
  if (fDrive.isEmpty()) // "/" is a whole drive here, not a fragment of "C:"
    return;
  const std::optional<TMountEntry> lMount = Mount();
  if (!lMount)
    return;
  TVolumeProbe lProbe;
  ProbeVolume(lMount->Source, lProbe);
  // An empty label is still a value, so a volume without one is not probed again.
  fVolumeName = lProbe.Label;
  fVolumeSerialNumber = SerialNumberFromUuid(lProbe.Uuid);
  QString lFileSystem = FileSystemName(lMount->FileSystemType, lProbe.Type, lProbe.Version);
  if (lFileSystem.compare(QLatin1String("FAT"), Qt::CaseInsensitive) == 0 &&
      fDrive.contains(QLatin1String("@SSL"), Qt::CaseInsensitive))
    lFileSystem.clear(); // a WebDAV drive over SSL
  fFileSystem = lFileSystem;
  fFoldersOccupySpace = FoldersOccupySpaceOn(lFileSystem);
  fFlags = FileSystemFlags(lFileSystem, lMount->ReadOnly);
}

int64_t TVolumeInformation::ClusterSize()
{
  {
    // The lock is held just for this check. FileSystem() below takes the same mutex and would
    // deadlock if it were still held, and the volume is asked without blocking readers of other
    // fields.
    std::lock_guard lGuard(fFieldLock);
    if (fClusterSize)
      return *fClusterSize;
  }
  TVolumeSpace lSpace;
  const bool lQueried = GetVolumeSpace(fDrive, lSpace) == 0;
  const QString lFileSystem = FileSystem();
  int64_t lSectorSize = 0;
  // The sector size matters to ClusterSizeFrom for CD file systems alone, so other volumes are
  // spared the device query.
  if (lQueried && lFileSystem.compare(QLatin1String("CDFS"), Qt::CaseInsensitive) == 0)
    if (const std::optional<TMountEntry> lMount = Mount())
      lSectorSize = GetDeviceSectorSize(*lMount);
  const int64_t lSize = ClusterSizeFrom(lQueried, lSpace.FragmentSize, lSectorSize, lFileSystem);
  std::lock_guard lGuard(fFieldLock);
  // Two threads may both have computed a size; the first one stored wins and both return it.
  if (!fClusterSize)
    fClusterSize = lSize;
  return *fClusterSize;
}

TDriveType TVolumeInformation::DriveType()
{
  {
    std::lock_guard lGuard(fFieldLock);
    if (fDriveType)
      return *fDriveType;
  }
  // A hanging network mount must not hold the caller for longer than the time-out: the
  // kind is worked out on the pool, from values captured here.
  const std::optional<TMountEntry> lMount = Mount();
  Ref<IFuture<TDriveType>> lFuture = TFuture<TDriveType>::CreateAndQueue(
      [lMount]() -> TDriveType { return lMount ? TDriveType(GetVolumeKind(*lMount)) : dtNoRootDir; }, nullptr);
  TDriveType lType = dtUnknown;
  // Every status other than Completed, the time-out among them, ends as dtUnknown. The task
  // captured the mount by value, so it can run on after this call has given up.
  if (lFuture->TryGetValue(cDriveTypeTimeout, lType) != TTaskStatus::Completed)
    lType = dtUnknown;
  std::lock_guard lGuard(fFieldLock);
  if (!fDriveType)
    fDriveType = lType;
  return *fDriveType;
}

int64_t TVolumeInformation::TotalSize()
{
  // A failed refresh stores -1, which counts as a value: it is returned and does not cause another
  // refresh here. Refreshes made for FreeSpace update the total too.
  if (!fSpace->Total())
    fSpace->Refresh();
  return fSpace->Total().value_or(0);
}

int64_t TVolumeInformation::FreeSpace()
{
  if (IsMainThread()) {
    // The request goes out before the wait. Once any figure is known the wait ends at once, so the
    // main thread gets the last stored figure, which may be older than this request.
    fFreeSpaceQuery->Execute();
    return fSpace->WaitForFree(fMainThreadFreeSpaceWait).value_or(cVolumeNoValue);
  }
  // Refresh stores a value even on failure, so this branch ends with a byte count or -1.
  fSpace->Refresh();
  return fSpace->Free().value_or(cVolumeNoValue);
}

bool TVolumeInformation::IsReady()
{
  // Asked anew on each call, since a volume can go away while its information stays cached.
  return CheckFolderAccess(fDrive) == 0;
}

void TVolumeInformation::TSpace::Refresh()
{
  // The volume is asked before the lock is taken, so a slow answer blocks neither Total and Free
  // nor the time-out in WaitForFree.
  TVolumeSpace lSpace;
  if (GetVolumeSpace(fDrive, lSpace) != 0)
    lSpace = TVolumeSpace{}; // -1 and -1
  {
    std::lock_guard lGuard(fLock);
    fTotal = lSpace.TotalBytes;
    fFree = lSpace.FreeBytes;
  }
  fRefreshed.notify_all();
}

std::optional<int64_t> TVolumeInformation::TSpace::WaitForFree(std::chrono::milliseconds pTimeout)
{
  std::unique_lock lGuard(fLock);
  // The predicate skips the wait when a figure is already there and guards against spurious
  // wake-ups. On time-out the result is empty, which FreeSpace turns into cVolumeNoValue.
  fRefreshed.wait_for(lGuard, pTimeout, [this] { return fFree.has_value(); });
  return fFree;
}

std::optional<int64_t> TVolumeInformation::TSpace::Total()
{
  std::lock_guard lGuard(fLock);
  return fTotal;
}

std::optional<int64_t> TVolumeInformation::TSpace::Free()
{
  std::lock_guard lGuard(fLock);
  return fFree;
}

// ---- TVolumeInformationCache -----------------------------------------------------------

std::atomic<ICache<QString, Ref<IVolumeInformation>>*> TVolumeInformationCache::fCache{nullptr};

Ref<ICache<QString, Ref<IVolumeInformation>>> TVolumeInformationCache::GetCacheInstance()
{
  // The acquire load pairs with the exchange that publishes the pointer, so a thread that sees the
  // cache also sees it fully constructed.
  TVolumeCache* lCache = fCache.load(std::memory_order_acquire);
  if (lCache)
    return Ref<TVolumeCache>(lCache);
  // Keys are volume keys or exact local paths: compared exactly.
  Ref<TVolumeCache> lNew = Make<TConcurrentCache<QString, Ref<IVolumeInformation>>>(
      nullptr, 0, TConcurrentCache<QString, Ref<IVolumeInformation>>::cNeverExpires);
  TVolumeCache* lExpected = nullptr;
  // The class variable keeps one reference for the life of the process.
  TVolumeCache* lRaw = lNew.get();
  // Counted before the pointer is published, so that the class variable owns its reference from
  // the moment other threads can see it.
  lRaw->AddRef();
  if (fCache.compare_exchange_strong(lExpected, lRaw, std::memory_order_acq_rel))
    return lNew;
  // Gives back the reference meant for the class variable; lNew then drops the last one on return.
  // The failed exchange has written the winner's pointer into lExpected.
  lRaw->Release(); // another thread was first
  return Ref<TVolumeCache>(lExpected);
}

void TVolumeInformationCache::Finalize()
{
  // The exchange hands the pointer to one caller only, so a second call finds null and releases
  // nothing.
  if (TVolumeCache* lCache = fCache.exchange(nullptr, std::memory_order_acq_rel))
    lCache->Release();
}

QString TVolumeInformationCache::GetVolumeKey(const QString& pPath, std::optional<TMountEntry>* pMount)
{
  // Cleared first, so the caller finds a mount here only if this call read the mount table.
  if (pMount)
    pMount->reset();
  // Without a mount to share, each such path is a key of its own: "C:\Data" becomes "C:\Data\".
  if (!IsLocalAbsolutePath(pPath))
    return WithTrailingDelimiter(pPath);
  TMountIdentity lIdentity;
  if (GetMountIdentity(pPath, lIdentity) == 0) {
    // The device too: a mount id may be given again to a later mount.
    if (lIdentity.MountId)
      return QStringLiteral("mount:%1:%2:%3")
          .arg(*lIdentity.MountId)
          .arg(major(lIdentity.Device))
          .arg(minor(lIdentity.Device));
    return QStringLiteral("device:%1:%2").arg(major(lIdentity.Device)).arg(minor(lIdentity.Device));
  }
  // The path cannot be asked (no search right on a parent): its mount by name.
  if (std::optional<TMountEntry> lMount = FindMountForPath(ReadMountTable(), pPath)) {
    if (pMount)
      *pMount = lMount;
    // The same form as the key above, such as "mount:36:8:1" for mount 36 on device 8:1, so a path
    // that cannot be asked shares the entry of its volume.
    return QStringLiteral("mount:%1:%2:%3").arg(lMount->MountId).arg(major(lMount->Device)).arg(minor(lMount->Device));
  }
  return WithTrailingDelimiter(pPath);
}

Ref<IVolumeInformation> TVolumeInformationCache::GetDriveInformation(const QString& pPath)
{
  if (pPath.isEmpty())
    throw EInvalidArgumentValue(
        QStringLiteral("The path given to TVolumeInformationCache.GetDriveInformation() must not be empty"));
  const Ref<TVolumeCache> lCache = GetCacheInstance();
  std::optional<TMountEntry> lMount;
  const QString lKey = GetVolumeKey(pPath, &lMount);
  Ref<IVolumeInformation> lInformation;
  // Nearly all calls of a scan end here. The mount is looked up only on a miss, unless the key
  // already needed it.
  if (lCache->TryGetValue(lKey, lInformation))
    return lInformation;
  if (!lMount && IsLocalAbsolutePath(pPath))
    lMount = FindMountOfPath(pPath);
  // A file below a mount at "/home" gives "/home/", while "/" stays as it is. The object thus
  // describes the volume and not the path that happened to be asked first.
  const QString lDrive = lMount ? WithTrailingDelimiter(lMount->MountPoint) : WithTrailingDelimiter(pPath);
  if (lDrive.isEmpty())
    throw EInvalidArgumentValue(
        QStringLiteral("The parameter lDrive of TVolumeInformation.Create is empty for path: ") + pPath);
  lInformation = Make<TVolumeInformation>(lDrive, lMount);
  lCache->Add(lKey, lInformation, TConcurrentCache<QString, Ref<IVolumeInformation>>::cNeverExpires);
  return lInformation;
}

void TVolumeInformationCache::RemoveDriveInformation(const QString& pPath)
{
  // Reads the pointer directly, since creating a cache just to remove something from it would be
  // pointless.
  TVolumeCache* lCache = fCache.load(std::memory_order_acquire);
  // The key comes from the mount the path is on now. After an unmount the same path leads to the
  // volume beneath, so call this while the volume is still mounted.
  if (lCache && !pPath.isEmpty())
    lCache->Remove(GetVolumeKey(pPath));
}

// ---- Drive functions -------------------------------------------------------------------

QString GetVolumeDrive(const QString& pPath)
{
  const Ref<IVolumeInformation> lInformation = TVolumeInformationCache::GetDriveInformation(pPath);
  // The drive is no part of what this code reads through the interface, hence the cast to the
  // concrete class.
  if (const auto* lVolume = dynamic_cast<const TVolumeInformation*>(lInformation.get()))
    return lVolume->Drive();
  return WithTrailingDelimiter(pPath);
}

TDriveType GetVolumeDriveType(const QString& pPath)
{
  return TVolumeInformationCache::GetDriveInformation(pPath)->DriveType();
}

QString GetVolumeGuidName(const QString& pPath)
{
  return QString();
}

int OpenVolume(const QString& pPath, int pFlagsAndAttributes)
{
  const std::optional<TMountEntry> lMount =
      IsLocalAbsolutePath(pPath) ? FindMountOfPath(pPath) : std::optional<TMountEntry>();
  if (!lMount) {
    SetLastError(ERROR_INVALID_DRIVE);
    return -1;
  }
  const int lHandle = OpenVolumeSource(*lMount, pFlagsAndAttributes);
  // errno has to be read straight after the failed open, before another call can change it.
  if (lHandle < 0)
    SetLastErrorFromErrno(errno);
  return lHandle;
}

bool IsReFSVolume(const QString& pPath)
{
  // Returns before the cache is touched, so Windows forms leave no entry behind, and an empty path
  // gives false where GetDriveInformation would raise.
  if (!IsLocalAbsolutePath(pPath))
    return false;
  return TVolumeInformationCache::GetDriveInformation(pPath)->FileSystem().compare(QLatin1String("REFS"),
                                                                                   Qt::CaseInsensitive) == 0;
}

bool IsNTFSVolume(const QString& pPath)
{
  // As in IsReFSVolume, an empty path or Windows form gives false. NTFS under fuseblk is
  // recognised too, provided the probe found its type.
  if (!IsLocalAbsolutePath(pPath))
    return false;
  return TVolumeInformationCache::GetDriveInformation(pPath)->FileSystem().compare(QLatin1String("NTFS"),
                                                                                   Qt::CaseInsensitive) == 0;
}

bool CanAccessMFT(const QString& pDriveName, bool pCheckReadable)
{
  if (pDriveName.isEmpty())
    throw EInvalidArgumentValue(QStringLiteral("$mft cannot be accessed. Parameter pDriveName must not be empty."));
  if (!IsLocalAbsolutePath(pDriveName))
    return false;
  const std::optional<TMountEntry> lMount = FindMountOfPath(pDriveName);
  // Reading the boot sector proves both that the source opens and that it can be read.
  return lMount && HasNtfsBootSector(lMount->Source);
}

bool IsSubstDrive(const QString& pFileName)
{
  return false;
}

bool IsDriveLetterRoot(const QString& pPath, bool pExcludeRemote)
{
  // "c:\" becomes "C:" and passes; "C:\Data" is too long and "/" too short.
  const QString lPath = TPath::ExcludeTrailingPathDelimiter(pPath).toUpper();
  if (lPath.size() != 2 || lPath.at(1) != QLatin1Char(':') || lPath.at(0) < QLatin1Char('A') ||
      lPath.at(0) > QLatin1Char('Z'))
    return false;
  // The type is asked only when remote drives are excluded. A letter path has no mount here, so
  // its type is dtNoRootDir, or dtUnknown after a time-out, and the test passes.
  return !pExcludeRemote || GetVolumeDriveType(pPath) != dtRemote;
}

uint32_t TDrive::IsReady(const QString& pPath, bool pInteractive)
{
  if (pPath.isEmpty())
    throw EInvalidArgumentValue(QStringLiteral("The parameter pPath of TDrive.IsReady() must not be empty."));
  // Shadow copies are decided by the user's rights alone, before any folder is opened.
  if (TPath::IsShadowCopy(pPath))
    return IsUserAnAdmin() ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
  // Only non-interactive calls take this way for UNC paths; interactive ones go on to the folder
  // check below.
  if (!pInteractive && TQivPathList::IsUNCPath(pPath))
    return TFile::GetFindFirstError(pPath);
  const int lError = CheckFolderAccess(pPath);
  if (lError == 0)
    return ERROR_SUCCESS;
  // Besides returning the Windows code, this leaves it as the last error for callers that read it
  // from there.
  const uint32_t lCode = SetLastErrorFromErrno(lError, TErrnoContext::Directory);
  TDebug::Log(QStringLiteral("TDrive.IsReady for ") + pPath + QStringLiteral(" returns error: ") +
              SysErrorMessage(lCode));
  // Drive mappings that could be refreshed do not exist on Linux.
  return lCode;
}
