/*
 * Splits a path into a folder descriptor and a name, so that one system call can reach it at any
 * depth. Shorter paths keep AT_FDCWD and the full name; longer ones are walked folder by folder,
 * holding one descriptor at a time. Callers check Error() before they use Dir() and Name().
 */
#include "core/files/Qiv.IO.AtPath.h"

#include "platform/Platform.FileNames.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <unistd.h>

TAtPath::TAtPath(const QString& pPath)
    : fDir(AT_FDCWD)
{
  if (pPath.isEmpty() || FileNameHasNul(pPath)) {
    fError = pPath.isEmpty() ? ENOENT : EINVAL;
    return;
  }
  QByteArray lBytes = EncodeFileName(pPath);
  // PATH_MAX counts the terminating null byte, so a path of exactly that length is already too
  // long.
  if (lBytes.size() < PATH_MAX) {
    fName = lBytes;
    return;
  }
  while (lBytes.size() > 1 && lBytes.endsWith('/'))
    lBytes.chop(1);
  const qsizetype lSlash = lBytes.lastIndexOf('/');
  fName = lBytes.mid(lSlash + 1);
  int lDir = ::open(lBytes.startsWith('/') ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (lDir < 0) {
    fError = errno;
    return;
  }
  const QList<QByteArray> lParts = lBytes.left(std::max<qsizetype>(lSlash, 0)).split('/');
  for (const QByteArray& lPart : lParts) {
    if (lPart.isEmpty())
      continue;
    const int lNext = ::openat(lDir, lPart.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    // Saved before close, which may overwrite errno.
    const int lError = errno;
    ::close(lDir);
    if (lNext < 0) {
      fError = lError;
      return;
    }
    lDir = lNext;
  }
  fDir = lDir;
  fOwnsDir = true;
}

TAtPath::~TAtPath()
{
  if (fOwnsDir)
    ::close(fDir);
}

int StatDeepPath(const QString& pPath, TFollowLinks pFollow, unsigned pMask, struct statx& pStat)
{
  TAtPath lPath(pPath);
  if (lPath.Error() != 0)
    return lPath.Error();
  return StatAt(lPath.Dir(), lPath.Name(), pFollow, pMask, pStat);
}
