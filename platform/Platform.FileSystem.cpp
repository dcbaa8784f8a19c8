#include "platform/Platform.FileSystem.h"

#include "platform/Platform.Directory.h"
#include "platform/Platform.FileNames.h"

#include <QByteArray>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

int StatAt(int pDir, const char* pName, TFollowLinks pFollow, unsigned pMask, struct statx& pStat, TStatSync pSync)
{
  const int lFlags = (pFollow == TFollowLinks::Yes ? 0 : AT_SYMLINK_NOFOLLOW) | AT_NO_AUTOMOUNT |
                     (pSync == TStatSync::DontSync ? AT_STATX_DONT_SYNC : AT_STATX_SYNC_AS_STAT);
  return ::statx(pDir, pName, lFlags, pMask, &pStat) == 0 ? 0 : errno;
}

int StatDescriptor(int pHandle, unsigned pMask, struct statx& pStat)
{
  if (pHandle < 0)
    return EBADF;
  return ::statx(pHandle, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, pMask, &pStat) == 0 ? 0 : errno;
}

int StatPath(const QString& pPath, TFollowLinks pFollow, unsigned pMask, struct statx& pStat)
{
  if (pPath.isEmpty())
    return ENOENT;
  if (FileNameHasNul(pPath))
    return EINVAL;
  return StatAt(AT_FDCWD, EncodeFileName(pPath).constData(), pFollow, pMask, pStat);
}

bool PathExists(const QString& pPath, TItemKind pKind, TFollowLinks pFollow)
{
  struct statx lStat;
  if (StatPath(pPath, pFollow, STATX_TYPE, lStat) != 0)
    return false;
  switch (pKind) {
  case TItemKind::Any: return true;
  case TItemKind::NotFolder: return !S_ISDIR(lStat.stx_mode);
  case TItemKind::Folder: return S_ISDIR(lStat.stx_mode);
  case TItemKind::RegularFile: return S_ISREG(lStat.stx_mode);
  }
  return false;
}

int AccessPath(const QString& pPath, int pMode, TFollowLinks pFollow)
{
  if (pPath.isEmpty())
    return ENOENT;
  if (FileNameHasNul(pPath))
    return EINVAL;
  const int lFlags = AT_EACCESS | (pFollow == TFollowLinks::Yes ? 0 : AT_SYMLINK_NOFOLLOW);
  return ::faccessat(AT_FDCWD, EncodeFileName(pPath).constData(), pMode, lFlags) == 0 ? 0 : errno;
}

int MakeFolderPath(const QString& pFolder, mode_t pMode, int* pOpened, bool* pCreated)
{
  if (pOpened)
    *pOpened = -1;
  if (pCreated)
    *pCreated = false;
  if (pFolder.isEmpty() || FileNameHasNul(pFolder))
    return EINVAL;
  if (!pOpened && !pCreated && PathExists(pFolder, TItemKind::Folder))
    return 0;
  const QByteArray lPath = EncodeFileName(pFolder);
  int lParent = ::open(lPath.startsWith('/') ? "/" : ".", O_DIRECTORY | O_PATH | O_CLOEXEC);
  if (lParent < 0)
    return errno;
  for (const QByteArray& lPart : lPath.split('/')) {
    if (lPart.isEmpty())
      continue;
    const bool lMade = ::mkdirat(lParent, lPart.constData(), pMode) == 0;
    if (!lMade && errno != EEXIST) {
      const int lError = errno;
      ::close(lParent);
      return lError;
    }
    if (pCreated)
      *pCreated = lMade;
    const int lChild = ::openat(lParent, lPart.constData(), O_DIRECTORY | O_PATH | O_CLOEXEC);
    const int lError = errno;
    ::close(lParent);
    if (lChild < 0)
      return lError;
    lParent = lChild;
  }
  if (pOpened)
    *pOpened = lParent;
  else
    ::close(lParent);
  return 0;
}

int ListFolderAt(int pFolder, const TFolderEntryHandler& pOnEntry)
{
  TDirectoryStream lStream;
  if (const int lError = lStream.OpenAt(pFolder))
    return lError;
  while (lStream.Next())
    if (!pOnEntry(lStream.Descriptor(), lStream.Name(), lStream.Type()))
      return 0;
  return lStream.Error();
}

int ListFolder(const QString& pPath, TFollowLinks pFollow, const TFolderEntryHandler& pOnEntry)
{
  if (pPath.isEmpty())
    return ENOENT;
  if (FileNameHasNul(pPath))
    return EINVAL;
  const int lFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (pFollow == TFollowLinks::Yes ? 0 : O_NOFOLLOW);
  const int lFolder = ::open(EncodeFileName(pPath).constData(), lFlags);
  if (lFolder < 0)
    return errno;
  const int lError = ListFolderAt(lFolder, pOnEntry);
  ::close(lFolder);
  return lError;
}

namespace {

// A folder the tree walk went down into: its name in the folder above, its identity, and
// the sub-folders still to remove.
struct TTreeLevel
{
  QByteArray Name;
  dev_t Device = 0;
  ino_t Inode = 0;
  bool Listed = false;
  bool Forced = false;
  std::vector<QByteArray> Pending;
};

bool IsMountRoot(const struct stat& pFolder, const struct stat& pParent, int pFolderFd)
{
  if (pFolder.st_dev != pParent.st_dev)
    return true;
  struct statx lStatx;
  if (::statx(pFolderFd, "", AT_EMPTY_PATH, STATX_BASIC_STATS, &lStatx) == 0 &&
      (lStatx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT))
    return (lStatx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  return false;
}

// Adds owner read, write and search permission to the folder open as pFolder (an O_PATH
// or read-only descriptor) through its /proc name, so the folder changed is the one opened.
bool GrantOwnerAccess(int pFolder)
{
  struct stat lStat;
  if (::fstat(pFolder, &lStat) != 0 || !S_ISDIR(lStat.st_mode))
    return false;
  const QByteArray lProcName = "/proc/self/fd/" + QByteArray::number(pFolder);
  return ::chmod(lProcName.constData(), (lStat.st_mode & 07777) | S_IRWXU) == 0;
}

// Opens the sub-folder pName of pParent for listing, never through a link. With pForce,
// a folder this user may not read is given owner access first. -1 with errno.
int OpenTreeFolder(int pParent, const char* pName, bool pForce)
{
  const int lFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  int lFolder = ::openat(pParent, pName, lFlags);
  if (lFolder < 0 && errno == EACCES && pForce) {
    const int lPathFd = ::openat(pParent, pName, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (lPathFd >= 0) {
      const bool lGranted = GrantOwnerAccess(lPathFd);
      ::close(lPathFd);
      if (lGranted)
        lFolder = ::openat(pParent, pName, lFlags);
      else
        errno = EACCES;
    } else {
      errno = EACCES;
    }
  }
  return lFolder;
}

} // namespace

int RemoveTreeAt(int pParent, const char* pName, const TRemoveTreeControl& pControl, int& pRemovedFolders,
                 QByteArray* pFailed)
{
  const auto lCancelled = [&] { return pControl.Cancelled && pControl.Cancelled(); };
  std::vector<TTreeLevel> lLevels;
  const auto lFail = [&](int pError, const QByteArray& pLast) {
    if (pFailed) {
      QByteArray lPath;
      for (const TTreeLevel& lLevel : lLevels)
        lPath += (lPath.isEmpty() ? "" : "/") + lLevel.Name;
      if (!pLast.isEmpty())
        lPath += (lPath.isEmpty() ? "" : "/") + pLast;
      *pFailed = lPath;
    }
    return pError;
  };

  int lCurrent = OpenTreeFolder(pParent, pName, pControl.Force);
  if (lCurrent < 0)
    return lFail(errno == ELOOP ? ENOTDIR : errno, pName);
  {
    // The folder against the one above it (pName may hold several parts): a mount root,
    // and the root of everything (its own parent), are refused.
    struct stat lStat, lAboveStat;
    const int lAbove = ::openat(lCurrent, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
    const bool lRead = lAbove >= 0 && ::fstat(lCurrent, &lStat) == 0 && ::fstat(lAbove, &lAboveStat) == 0;
    const int lError = errno;
    if (lAbove >= 0)
      ::close(lAbove);
    if (!lRead) {
      ::close(lCurrent);
      return lFail(lError, pName);
    }
    if (IsMountRoot(lStat, lAboveStat, lCurrent) ||
        (lStat.st_dev == lAboveStat.st_dev && lStat.st_ino == lAboveStat.st_ino)) {
      ::close(lCurrent);
      return lFail(EBUSY, pName);
    }
    lLevels.push_back(TTreeLevel{QByteArray(pName), lStat.st_dev, lStat.st_ino, false, false, {}});
  }

  int lError = 0;
  QByteArray lFailedName;
  while (lError == 0) {
    TTreeLevel& lLevel = lLevels.back();
    if (!lLevel.Pending.empty()) {
      // Enter the next sub-folder.
      const QByteArray lName = std::move(lLevel.Pending.back());
      lLevel.Pending.pop_back();
      if (lCancelled()) {
        lError = ECANCELED;
        break;
      }
      const int lChild = OpenTreeFolder(lCurrent, lName.constData(), pControl.Force);
      if (lChild < 0) {
        if (errno == ENOENT)
          continue; // gone meanwhile
        if (errno == ENOTDIR || errno == ELOOP) {
          // Replaced by something else meanwhile: removed as it is now.
          if (::unlinkat(lCurrent, lName.constData(), 0) != 0 && errno != ENOENT) {
            lError = errno;
            lFailedName = lName;
          }
          continue;
        }
        lError = errno;
        lFailedName = lName;
        break;
      }
      struct stat lStat, lHere;
      if (::fstat(lChild, &lStat) != 0 || ::fstat(lCurrent, &lHere) != 0) {
        lError = errno;
        lFailedName = lName;
        ::close(lChild);
        break;
      }
      if (IsMountRoot(lStat, lHere, lChild)) {
        ::close(lChild);
        lError = EBUSY;
        lFailedName = lName;
        break;
      }
      ::close(lCurrent);
      lCurrent = lChild;
      lLevels.push_back(TTreeLevel{lName, lStat.st_dev, lStat.st_ino, false, false, {}});
      continue;
    }
    if (!lLevel.Listed) {
      // Remove what is no folder and note the folders; a folder is listed twice (the second
      // time to find what was added while its sub-folders were removed).
      lLevel.Listed = true;
      const auto lOnEntry = [&](int, const char* pEntry, unsigned char pType) {
        if (lCancelled()) {
          lError = ECANCELED;
          return false;
        }
        if (pType == DT_DIR) {
          lLevel.Pending.emplace_back(pEntry);
          return true;
        }
        for (;;) {
          if (::unlinkat(lCurrent, pEntry, 0) == 0 || errno == ENOENT)
            return true;
          if (errno == EISDIR) {
            lLevel.Pending.emplace_back(pEntry);
            return true;
          }
          if ((errno == EACCES || errno == EPERM) && pControl.Force && !lLevel.Forced) {
            lLevel.Forced = true;
            if (GrantOwnerAccess(lCurrent))
              continue;
            errno = EACCES;
          }
          lError = errno;
          lFailedName = pEntry;
          return false;
        }
      };
      int lListError = ListFolderAt(lCurrent, lOnEntry);
      if (lListError == EACCES && pControl.Force && !lLevel.Forced) {
        lLevel.Forced = true;
        if (GrantOwnerAccess(lCurrent))
          lListError = ListFolderAt(lCurrent, lOnEntry);
      }
      if (lError == 0 && lListError != 0)
        lError = lListError;
      if (!lLevel.Pending.empty())
        lLevel.Listed = false; // list once more when the sub-folders are gone
      continue;
    }
    // The folder is empty: remove it from the one above.
    if (lLevels.size() == 1)
      break;
    const int lAbove = ::openat(lCurrent, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lAbove < 0) {
      lError = errno;
      break;
    }
    const TTreeLevel& lParentLevel = lLevels[lLevels.size() - 2];
    struct stat lAboveStat;
    if (::fstat(lAbove, &lAboveStat) != 0 || lAboveStat.st_dev != lParentLevel.Device ||
        lAboveStat.st_ino != lParentLevel.Inode) {
      ::close(lAbove);
      lError = ESTALE;
      break;
    }
    ::close(lCurrent);
    lCurrent = lAbove;
    const QByteArray lName = lLevels.back().Name;
    lLevels.pop_back();
    if (::unlinkat(lCurrent, lName.constData(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
      lError = errno;
      lFailedName = lName;
      break;
    }
    ++pRemovedFolders;
  }
  ::close(lCurrent);
  if (lError != 0)
    return lFail(lError, lFailedName);
  // The top folder: checked once more to be the one emptied.
  struct stat lTop;
  if (::fstatat(pParent, pName, &lTop, AT_SYMLINK_NOFOLLOW) != 0) {
    lLevels.clear();
    return errno == ENOENT ? 0 : lFail(errno, pName);
  }
  const bool lSame = lTop.st_dev == lLevels.front().Device && lTop.st_ino == lLevels.front().Inode;
  lLevels.clear();
  if (!lSame)
    return lFail(ESTALE, pName);
  if (::unlinkat(pParent, pName, AT_REMOVEDIR) != 0)
    return lFail(errno, pName);
  ++pRemovedFolders;
  return 0;
}

QString ExecutableFilePath()
{
  std::vector<char> lBuffer(4096);
  for (;;) {
    const ssize_t lLength = ::readlink("/proc/self/exe", lBuffer.data(), lBuffer.size());
    if (lLength <= 0)
      return QString();
    if (size_t(lLength) < lBuffer.size())
      return DecodeFileName(lBuffer.data(), qsizetype(lLength));
    if (lBuffer.size() >= (size_t(1) << 20))
      return QString();
    lBuffer.resize(lBuffer.size() * 2);
  }
}

QString ResolvedPath(const QString& pPath, int* pError)
{
  const QByteArray lName = EncodeFileName(pPath);
  if (lName.isEmpty() || lName.contains('\0')) {
    if (pError)
      *pError = lName.isEmpty() ? ENOENT : EINVAL;
    return {};
  }
  char* lResolved = realpath(lName.constData(), nullptr);
  if (!lResolved) {
    if (pError)
      *pError = errno;
    return {};
  }
  const QString lResult = DecodeFileName(static_cast<const char*>(lResolved));
  std::free(lResolved);
  if (pError)
    *pError = 0;
  return lResult;
}
