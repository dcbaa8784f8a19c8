#include "platform/Platform.Snapshots.h"

#include "platform/Platform.FileNames.h"
#include "platform/Platform.Files.h"

#include <btrfsutil.h>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

// The errno a failed libbtrfsutil call left; EIO where it left none.
int ErrnoOf(enum btrfs_util_error pError)
{
  if (pError == BTRFS_UTIL_OK)
    return 0;
  if (pError == BTRFS_UTIL_ERROR_NOT_BTRFS)
    return ENOTSUP;
  return errno != 0 ? errno : EIO;
}

void Fill(TBtrfsSubvolume& pSubvolume, const QString& pPath, const struct btrfs_util_subvolume_info& pInfo)
{
  pSubvolume.Path = pPath;
  pSubvolume.Id = pInfo.id;
  pSubvolume.Uuid = QByteArray(reinterpret_cast<const char*>(pInfo.uuid), sizeof pInfo.uuid);
  pSubvolume.ParentUuid = QByteArray(reinterpret_cast<const char*>(pInfo.parent_uuid), sizeof pInfo.parent_uuid);
  pSubvolume.CreatedSeconds = pInfo.otime.tv_sec;
  pSubvolume.CreatedNanoseconds = static_cast<int32_t>(pInfo.otime.tv_nsec);
  pSubvolume.ReadOnly = (pInfo.flags & 1u) != 0; // BTRFS_ROOT_SUBVOL_RDONLY
}

// pFolder's parent folder by its text; empty for "/".
QString ParentFolder(const QString& pFolder)
{
  const qsizetype lSlash = pFolder.lastIndexOf(QLatin1Char('/'));
  if (lSlash <= 0)
    return pFolder == QStringLiteral("/") ? QString() : QStringLiteral("/");
  return pFolder.left(lSlash);
}

// The first inode of every subvolume's tree: its root folder.
constexpr ino_t cSubvolumeRootInode = 256;

} // namespace

bool TBtrfsSubvolume::IsSnapshot() const
{
  for (const char lByte : ParentUuid)
    if (lByte != 0)
      return true;
  return false;
}

int IsOnBtrfs(const QString& pPath, bool& pOnBtrfs)
{
  struct statfs lStatus
  {
  };
  if (statfs(EncodeFileName(pPath).constData(), &lStatus) != 0)
    return errno;
  pOnBtrfs = static_cast<unsigned long>(lStatus.f_type) == BTRFS_SUPER_MAGIC;
  return 0;
}

int GetSubvolumeOf(const QString& pPath, TBtrfsSubvolume& pSubvolume)
{
  bool lOnBtrfs = false;
  if (const int lError = IsOnBtrfs(pPath, lOnBtrfs))
    return lError;
  if (!lOnBtrfs)
    return ENOTSUP;
  QString lFolder = WithoutTrailingDelimiter(pPath);
  if (lFolder.isEmpty())
    lFolder = QStringLiteral("/");
  struct stat lStatus
  {
  };
  if (stat(EncodeFileName(lFolder).constData(), &lStatus) != 0)
    return errno;
  if (!S_ISDIR(lStatus.st_mode))
    return ENOTDIR;
  // Up while the parent is on the same device: the highest such folder is the root of the
  // subvolume as far as it is reached from here.
  for (;;) {
    const QString lParent = ParentFolder(lFolder);
    if (lParent.isEmpty())
      break;
    struct stat lParentStatus
    {
    };
    if (stat(EncodeFileName(lParent).constData(), &lParentStatus) != 0 || lParentStatus.st_dev != lStatus.st_dev)
      break;
    lFolder = lParent;
    lStatus = lParentStatus;
  }
  if (lStatus.st_ino != cSubvolumeRootInode)
    return ENOENT;
  struct btrfs_util_subvolume_info lInfo
  {
  };
  errno = 0;
  if (const enum btrfs_util_error lError = btrfs_util_subvolume_info(EncodeFileName(lFolder).constData(), 0, &lInfo))
    return ErrnoOf(lError);
  Fill(pSubvolume, lFolder, lInfo);
  return 0;
}

int ListSubvolumesBelow(const QString& pTopFolder, QList<TBtrfsSubvolume>& pSubvolumes)
{
  pSubvolumes.clear();
  btrfs_util_subvolume_iterator* lIterator = nullptr;
  errno = 0;
  if (const enum btrfs_util_error lError =
          btrfs_util_create_subvolume_iterator(EncodeFileName(pTopFolder).constData(), 0, 0, &lIterator))
    return ErrnoOf(lError);
  const QString lTop = WithoutTrailingDelimiter(pTopFolder);
  int lResult = 0;
  for (;;) {
    char* lPath = nullptr;
    struct btrfs_util_subvolume_info lInfo
    {
    };
    errno = 0;
    const enum btrfs_util_error lError = btrfs_util_subvolume_iterator_next_info(lIterator, &lPath, &lInfo);
    if (lError == BTRFS_UTIL_ERROR_STOP_ITERATION)
      break;
    if (lError != BTRFS_UTIL_OK) {
      lResult = ErrnoOf(lError);
      break;
    }
    TBtrfsSubvolume lSubvolume;
    Fill(lSubvolume, lTop + QLatin1Char('/') + DecodeFileName(lPath), lInfo);
    std::free(lPath);
    pSubvolumes.append(lSubvolume);
  }
  btrfs_util_destroy_subvolume_iterator(lIterator);
  if (lResult != 0)
    pSubvolumes.clear();
  return lResult;
}

int CreateReadOnlySnapshot(const QString& pSourceRoot, const QString& pParentFolder, const QString& pName)
{
  const QByteArray lName = EncodeFileName(pName);
  if (lName.isEmpty() || lName.contains('/') || lName == "." || lName == ".." || FileNameHasNul(pName))
    return EINVAL;
  const TDescriptor lSource(
      open(EncodeFileName(pSourceRoot).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (lSource.Get() < 0)
    return errno;
  const TDescriptor lParent(
      open(EncodeFileName(pParentFolder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (lParent.Get() < 0)
    return errno;
  // What was opened is the root of a subvolume and a folder of the same file system.
  struct stat lSourceStatus
  {
  };
  struct stat lParentStatus
  {
  };
  if (fstat(lSource.Get(), &lSourceStatus) != 0 || fstat(lParent.Get(), &lParentStatus) != 0)
    return errno;
  if (lSourceStatus.st_ino != cSubvolumeRootInode)
    return EINVAL;
  // The folder that gets the snapshot is this user's (or root's), and no one else may write
  // it: a folder planted by another user would give them the snapshot's name.
  if ((lParentStatus.st_uid != geteuid() && lParentStatus.st_uid != 0) || (lParentStatus.st_mode & 0022) != 0)
    return EPERM;
  errno = 0;
  return ErrnoOf(btrfs_util_create_snapshot_fd2(lSource.Get(), lParent.Get(), lName.constData(),
                                                BTRFS_UTIL_CREATE_SNAPSHOT_READ_ONLY, nullptr, nullptr));
}
