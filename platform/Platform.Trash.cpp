#include "platform/Platform.Trash.h"

#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The folders of a trash whose entries are removed; "expunged" is where other programs
// park what they are removing.
constexpr const char* cTrashParts[] = {"files", "info", "expunged"};

QString Child(const QString& pFolder, const QString& pName)
{
  const QString lFolder = WithoutTrailingDelimiter(pFolder);
  return lFolder == QStringLiteral("/") ? lFolder + pName : lFolder + QLatin1Char('/') + pName;
}

// lstat of a path: whether it is a folder (no link), with its mode and owner.
bool IsFolderNoLink(const QString& pPath, struct statx& pStat)
{
  return StatPath(pPath, TFollowLinks::No, STATX_TYPE | STATX_MODE | STATX_UID, pStat) == 0 && S_ISDIR(pStat.stx_mode);
}

void Note(TEmptyTrashResult& pResult, int pError, const QString& pPath)
{
  if (pResult.Error == 0 && pError != 0) {
    pResult.Error = pError;
    pResult.FailedPath = pPath;
  }
}

// Removes every entry of the folder open at pFolder (a folder below: the whole tree; a
// link: the link).
void RemoveEntries(int pFolder, const QString& pPath, TEmptyTrashResult& pResult)
{
  std::vector<QByteArray> lNames;
  const int lListError = ListFolderAt(pFolder, [&lNames](int, const char* pName, unsigned char) {
    lNames.emplace_back(pName);
    return true;
  });
  Note(pResult, lListError, pPath);
  for (const QByteArray& lName : lNames) {
    struct stat lStat;
    if (::fstatat(pFolder, lName.constData(), &lStat, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT)
        Note(pResult, errno, Child(pPath, DecodeFileName(lName)));
      continue;
    }
    int lError = 0;
    if (S_ISDIR(lStat.st_mode)) {
      int lRemovedFolders = 0;
      QByteArray lFailed;
      lError = RemoveTreeAt(pFolder, lName.constData(), TRemoveTreeControl{{}, true}, lRemovedFolders, &lFailed);
      if (lError != 0 && !lFailed.isEmpty()) {
        Note(pResult, lError, Child(pPath, DecodeFileName(lFailed)));
        continue;
      }
    } else if (::unlinkat(pFolder, lName.constData(), 0) != 0 && errno != ENOENT) {
      lError = errno;
    }
    if (lError != 0)
      Note(pResult, lError, Child(pPath, DecodeFileName(lName)));
    else
      ++pResult.RemovedItems;
  }
}

} // namespace

QString HomeTrashFolder()
{
  return Child(DataHomeFolder(), QStringLiteral("Trash"));
}

QStringList VolumeTrashFolders(const QString& pTopFolder, uid_t pUserId)
{
  QStringList lFolders;
  const QString lUser = QString::number(pUserId);
  struct statx lStat;
  const QString lShared = Child(pTopFolder, QStringLiteral(".Trash"));
  if (IsFolderNoLink(lShared, lStat) && (lStat.stx_mode & S_ISVTX)) {
    const QString lOwn = Child(lShared, lUser);
    if (IsFolderNoLink(lOwn, lStat))
      lFolders.append(lOwn);
  }
  const QString lOwn = Child(pTopFolder, QStringLiteral(".Trash-") + lUser);
  if (IsFolderNoLink(lOwn, lStat) && lStat.stx_uid == pUserId)
    lFolders.append(lOwn);
  return lFolders;
}

QStringList TrashFolders(const QList<TMountEntry>& pMounts, uid_t pUserId)
{
  QStringList lFolders;
  const QString lHome = HomeTrashFolder();
  if (PathExists(lHome, TItemKind::Folder))
    lFolders.append(lHome);
  for (const TMountEntry& lMount : pMounts) {
    if (lMount.ReadOnly || IsPseudoFileSystemType(lMount.FileSystemType) ||
        GetVolumeKind(lMount) == TVolumeKind::Remote)
      continue;
    for (const QString& lFolder : VolumeTrashFolders(lMount.MountPoint, pUserId))
      if (!lFolders.contains(lFolder))
        lFolders.append(lFolder);
  }
  return lFolders;
}

QStringList TrashFolders()
{
  return TrashFolders(ListDrives(), ::getuid());
}

TEmptyTrashResult EmptyTrashFolder(const QString& pTrashFolder, bool pFollowLink)
{
  TEmptyTrashResult lResult;
  if (pTrashFolder.isEmpty() || FileNameHasNul(pTrashFolder)) {
    Note(lResult, EINVAL, pTrashFolder);
    return lResult;
  }
  const int lTrash = ::open(EncodeFileName(pTrashFolder).constData(),
                            O_RDONLY | O_DIRECTORY | O_CLOEXEC | (pFollowLink ? 0 : O_NOFOLLOW));
  if (lTrash < 0) {
    if (errno != ENOENT)
      Note(lResult, errno, pTrashFolder);
    return lResult;
  }
  for (const char* lPart : cTrashParts) {
    const QString lPath = Child(pTrashFolder, QString::fromLatin1(lPart));
    const int lFolder = ::openat(lTrash, lPart, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (lFolder < 0) {
      // Missing is empty; a link or anything else in its place is left alone.
      if (errno != ENOENT && errno != ELOOP && errno != ENOTDIR)
        Note(lResult, errno, lPath);
      continue;
    }
    RemoveEntries(lFolder, lPath, lResult);
    ::close(lFolder);
  }
  // The size cache describes folders that are gone now.
  struct stat lCache;
  if (::fstatat(lTrash, "directorysizes", &lCache, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(lCache.st_mode) &&
      ::unlinkat(lTrash, "directorysizes", 0) != 0 && errno != ENOENT)
    Note(lResult, errno, Child(pTrashFolder, QStringLiteral("directorysizes")));
  ::close(lTrash);
  return lResult;
}

TEmptyTrashResult EmptyTrash(const QList<TMountEntry>& pMounts)
{
  TEmptyTrashResult lResult;
  const QString lHome = HomeTrashFolder();
  for (const QString& lFolder : TrashFolders(pMounts, ::getuid())) {
    const TEmptyTrashResult lOne = EmptyTrashFolder(lFolder, lFolder == lHome);
    lResult.RemovedItems += lOne.RemovedItems;
    Note(lResult, lOne.Error, lOne.FailedPath);
  }
  return lResult;
}

TEmptyTrashResult EmptyTrash()
{
  return EmptyTrash(ListDrives());
}
