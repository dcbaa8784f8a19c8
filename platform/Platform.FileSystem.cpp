#include "platform/Platform.FileSystem.h"

#include "platform/Platform.Directory.h"
#include "platform/Platform.FileNames.h"

#include <QByteArray>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <unistd.h>

int StatAt(int pDir, const char* pName, TFollowLinks pFollow, unsigned pMask, struct statx& pStat, TStatSync pSync)
{
  const int lFlags = (pFollow == TFollowLinks::Yes ? 0 : AT_SYMLINK_NOFOLLOW) | AT_NO_AUTOMOUNT |
                     (pSync == TStatSync::DontSync ? AT_STATX_DONT_SYNC : AT_STATX_SYNC_AS_STAT);
  return ::statx(pDir, pName, lFlags, pMask, &pStat) == 0 ? 0 : errno;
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

int MakeFolderPath(const QString& pFolder, mode_t pMode, int* pOpened)
{
  if (pOpened)
    *pOpened = -1;
  if (pFolder.isEmpty() || FileNameHasNul(pFolder))
    return EINVAL;
  if (!pOpened && PathExists(pFolder, TItemKind::Folder))
    return 0;
  const QByteArray lPath = EncodeFileName(pFolder);
  int lParent = ::open(lPath.startsWith('/') ? "/" : ".", O_DIRECTORY | O_PATH | O_CLOEXEC);
  if (lParent < 0)
    return errno;
  for (const QByteArray& lPart : lPath.split('/')) {
    if (lPart.isEmpty())
      continue;
    if (::mkdirat(lParent, lPart.constData(), pMode) != 0 && errno != EEXIST) {
      const int lError = errno;
      ::close(lParent);
      return lError;
    }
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
