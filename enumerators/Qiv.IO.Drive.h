// Drive and volume information: what the rest of the program needs to know about the
// volume under a path (label, serial, file system, flags, cluster size, drive type, total
// and free bytes, readiness), cached process-wide because scans ask for it per folder,
// and a few yes/no questions about drives.
//
// On Linux a volume is a mounted file system (platform/Platform.Volumes). The cache is
// keyed by the volume, not by the path asked for: every path on one mount shares one
// TVolumeInformation, created for the mount point, so the cache holds one entry per mount
// however many folders a scan asks about.
//
// Every function may be called from any thread.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/containers/Qiv.Interfaces.h"
#include "core/threading/Qiv.ThreadUtils.UpdateAggregator.h"
#include "model/Qiv.VolumeInformation.Interfaces.h"
#include "platform/Platform.Volumes.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

// The value a column answers when it has none.
inline constexpr int64_t cVolumeNoValue = INT64_MIN;

// Volume information whose values are given (or defaulted); the base of the real one.
// Each field is a value plus a mark whether it holds one; the first read of a field
// without a value calls LoadVolumeInformation. Fields are guarded by a small lock of the
// object, so concurrent first reads are safe and compute the same value.
class TVolumeInformationBase : public TDisposableObject, public virtual IVolumeInformation
{
public:
  // Each argument gives its field a value only when it is not 0 or empty, the cluster size
  // only when it is not 4,096.
  TVolumeInformationBase(int64_t pTotalSize = 0, int64_t pFreeSpace = 0, const QString& pFileSystem = QString(),
                         const QString& pVolumeName = QString(), int64_t pClusterSize = 4096);

  QString VolumeName() override;
  // 4,096 when the field has no value or holds the no-value marker.
  int64_t ClusterSize() override;
  uint32_t VolumeSerialNumber() override;
  TDriveType DriveType() override;
  QString FileSystem() override;
  bool FoldersOccupySpace() override;
  uint32_t Flags() override;
  // 0 without a value.
  int64_t TotalSize() override;
  int64_t FreeSpace() override;
  bool IsReady() override;
  void Dispose() override {}

protected:
  // Gives every field among volume name, serial number, file system, flags, drive type and
  // folders-occupy-space that has no value its default. Called with fFieldLock held.
  virtual void LoadVolumeInformation();
  // Runs LoadVolumeInformation under the field lock when pField has no value.
  template <class T>
  T LoadedField(const std::optional<T>& pField);

  std::mutex fFieldLock;
  std::optional<QString> fVolumeName;
  std::optional<int64_t> fClusterSize;
  std::optional<uint32_t> fVolumeSerialNumber;
  std::optional<TDriveType> fDriveType;
  std::optional<QString> fFileSystem;
  std::optional<bool> fFoldersOccupySpace;
  std::optional<uint32_t> fFlags;
  std::optional<int64_t> fTotalSize;
  std::optional<int64_t> fFreeSpace;
};

// The information of one mounted volume, read from the system once per value (free space
// excepted, which is refreshed on request).
class TVolumeInformation : public TVolumeInformationBase
{
public:
  // pDrive: an absolute path on the volume (the cache passes the mount point with a
  // trailing delimiter). pMount: the mount it is on when the caller knows it, else it is
  // looked up when first needed. pMainThreadFreeSpaceWait: how long FreeSpace waits on
  // the main thread for a refresh when nothing is known yet. Raises EInvalidArgumentValue
  // for an empty or relative path.
  explicit TVolumeInformation(const QString& pDrive, std::optional<TMountEntry> pMount = std::nullopt,
                              std::chrono::milliseconds pMainThreadFreeSpaceWait = cMainThreadFreeSpaceWait);

  // How long FreeSpace waits on the main thread for the first refresh, unless told otherwise.
  static constexpr std::chrono::milliseconds cMainThreadFreeSpaceWait{50};

  // The file-system name shown for a mount of type pMountType on which libblkid found
  // pProbedType / pProbedVersion (both empty when it could not look): "NTFS" for ntfs,
  // ntfs3 and an NTFS volume under fuseblk, the FAT version ("FAT32", "FAT16", "FAT12";
  // "FAT32" when unknown) for vfat, "FAT" for msdos, "exFAT" for exfat, "CDFS" for
  // iso9660, otherwise the type (the probed one for fuseblk) in upper case.
  static QString FileSystemName(const QString& pMountType, const QString& pProbedType, const QString& pProbedVersion);
  // The cluster size from what the volume answered: pQueried false (the volume could not
  // be asked) gives 4,096; a CD file system takes the sector size (the fragment size when
  // the sector size is unknown); 0 or more than 32 MiB gives 4,096.
  static int64_t ClusterSizeFrom(bool pQueried, int64_t pFragmentSize, int64_t pSectorSize, const QString& pFileSystem);
  // Whether folders take space of their own on the file system: CDFS and the FAT family
  // (FAT, FAT32, exFAT).
  static bool FoldersOccupySpaceOn(const QString& pFileSystem);
  // FILE_CASE_SENSITIVE_SEARCH and FILE_CASE_PRESERVED_NAMES (only the latter on FAT file
  // systems), FILE_UNICODE_ON_DISK, and FILE_READ_ONLY_VOLUME for a read-only mount.
  static uint32_t FileSystemFlags(const QString& pFileSystem, bool pReadOnly);

  // Computed once: the fragment size of the volume (the sector size on CD file systems);
  // 0, more than 32 MiB or a failure give 4,096.
  int64_t ClusterSize() override;
  // Computed once on the process-wide pool; answers dtUnknown when that takes longer
  // than 2,000 ms.
  TDriveType DriveType() override;
  // Refreshed once when it has no value.
  int64_t TotalSize() override;
  // On the main thread: asks a worker to refresh (merged with the requests of the last
  // 2,000 ms) and, when nothing is known yet, waits for its answer up to the main-thread
  // wait (50 ms unless the constructor was told otherwise); then cVolumeNoValue. On other
  // threads the refresh runs synchronously. -1 when the volume cannot be asked.
  int64_t FreeSpace() override;
  bool IsReady() override;

  const QString& Drive() const noexcept { return fDrive; }
  void Dispose() override;

protected:
  void LoadVolumeInformation() override;

private:
  // Total and free bytes, shared with the free-space aggregator's runs (which may outlive
  // this object by one run).
  class TSpace : public TInterfacedObject
  {
  public:
    explicit TSpace(const QString& pDrive)
        : fDrive(pDrive)
    {
    }
    // Stores total and free bytes (-1 and -1 when the volume cannot be asked) and wakes
    // the threads in WaitForFree.
    void Refresh();
    std::optional<int64_t> Total();
    std::optional<int64_t> Free();
    // Free, waiting up to pTimeout for a refresh when nothing is known yet.
    std::optional<int64_t> WaitForFree(std::chrono::milliseconds pTimeout);

  private:
    const QString fDrive;
    std::mutex fLock;
    std::condition_variable fRefreshed;
    std::optional<int64_t> fTotal;
    std::optional<int64_t> fFree;
  };

  // The mount of fDrive, looked up once.
  std::optional<TMountEntry> Mount();

  const QString fDrive;
  const Ref<TSpace> fSpace;
  const std::chrono::milliseconds fMainThreadFreeSpaceWait;
  Ref<IExecutable> fFreeSpaceQuery;
  std::mutex fMountLock;
  bool fMountKnown = false;
  std::optional<TMountEntry> fMount;
};

// The process-wide cache of volume information. Class functions only.
class TVolumeInformationCache
{
public:
  TVolumeInformationCache() = delete;

  // The information of the volume that holds pPath (an absolute local path, which need
  // not exist: its nearest existing parent decides). Raises EInvalidArgumentValue for an
  // empty path.
  static Ref<IVolumeInformation> GetDriveInformation(const QString& pPath);
  // Drops the entry of the volume that holds pPath, when the cache exists.
  static void RemoveDriveInformation(const QString& pPath);
  // The cache, created on first use (two threads creating it at once keep one).
  static Ref<ICache<QString, Ref<IVolumeInformation>>> GetCacheInstance();
  // Releases the cache: the class's finalisation, for the composition root at the end,
  // when no other thread asks any more (a reader between loading the cache and counting
  // it would be left with a released object). A later question creates a new one.
  static void Finalize();
  // The cache key of the volume that holds pPath: its mount id and device (the device
  // alone where the kernel does not tell mount ids); for a path that is no local absolute
  // path, or whose volume cannot be found, the path itself with a trailing delimiter.
  // One statx; the mount table is read only when the path cannot be asked, and pMount
  // then receives the mount found in it.
  static QString GetVolumeKey(const QString& pPath, std::optional<TMountEntry>* pMount = nullptr);

private:
  static std::atomic<ICache<QString, Ref<IVolumeInformation>>*> fCache;
};

// The drive of the volume that holds pPath (an absolute local path): the mount point with a
// trailing delimiter ("/" for the root file system). For another path, the path itself with
// a trailing delimiter. Raises EInvalidArgumentValue for an empty path.
QString GetVolumeDrive(const QString& pPath);
// DriveType of the cached information of pPath.
TDriveType GetVolumeDriveType(const QString& pPath);
// Linux has no volume GUID paths: always empty.
QString GetVolumeGuidName(const QString& pPath);
// Opens the block device (or image file) of the volume that holds pPath read-only;
// pFlagsAndAttributes: extra open flags among O_DIRECT, O_NOATIME and O_NONBLOCK. A
// descriptor the caller closes, or -1 with the last error set (ERROR_INVALID_DRIVE when
// no mount holds the path).
int OpenVolume(const QString& pPath, int pFlagsAndAttributes = 0);
bool IsReFSVolume(const QString& pPath);
bool IsNTFSVolume(const QString& pPath);
// Whether the master file table of the NTFS volume mounted at pDriveName can be read: the
// mount source is a device or image this process can open whose boot sector says NTFS
// (pCheckReadable also reads it). Raises EInvalidArgumentValue for an empty name.
bool CanAccessMFT(const QString& pDriveName, bool pCheckReadable = false);
// Whether the path is on a SUBST drive: a Windows drive form that cannot occur on
// Linux, so always false.
bool IsSubstDrive(const QString& pFileName);
// The path without trailing delimiter is exactly a drive letter and ":" (a Windows form
// kept in scan files and settings; never a local Linux path); with pExcludeRemote the
// drive type must not be dtRemote.
bool IsDriveLetterRoot(const QString& pPath, bool pExcludeRemote = false);

class TDrive
{
public:
  TDrive() = delete;
  // 0 when the folder pPath can be opened, else the Windows error code. Raises
  // EInvalidArgumentValue for an empty path.
  static uint32_t IsReady(const QString& pPath, bool pInteractive);
};
