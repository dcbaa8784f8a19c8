#include "platform/Platform.Files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

int RegularFileError(const struct stat& pStat)
{
  if (S_ISLNK(pStat.st_mode))
    return ELOOP;
  return S_ISDIR(pStat.st_mode) ? EISDIR : EOPNOTSUPP;
}

} // namespace

int OpenRegularFileAt(int pDir, const char* pName, struct stat* pStat, bool pFollowLink, bool pBlocking)
{
  struct stat lStat;
  if (::fstatat(pDir, pName, &lStat, pFollowLink ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
    return -1;
  if (!S_ISREG(lStat.st_mode)) {
    errno = RegularFileError(lStat);
    return -1;
  }
  // Non-blocking, so that a FIFO put in place meanwhile cannot hold the open; a link put in
  // place meanwhile is refused by the open itself.
  const int lFile = ::openat(pDir, pName, O_RDONLY | O_NONBLOCK | O_CLOEXEC | (pFollowLink ? 0 : O_NOFOLLOW));
  if (lFile < 0)
    return -1;
  int lError = 0;
  if (::fstat(lFile, &lStat) != 0)
    lError = errno;
  else if (!S_ISREG(lStat.st_mode))
    lError = RegularFileError(lStat);
  else if (pBlocking) {
    if (const int lFlags = ::fcntl(lFile, F_GETFL); lFlags < 0 || ::fcntl(lFile, F_SETFL, lFlags & ~O_NONBLOCK) != 0)
      lError = errno;
  }
  if (lError != 0) {
    ::close(lFile);
    errno = lError;
    return -1;
  }
  if (pStat)
    *pStat = lStat;
  return lFile;
}

int OpenFolderBelowStep(int pFolder, const char* pName, bool pFollow)
{
  if (std::strcmp(pName, "..") == 0 || pName[0] == '\0') {
    errno = EINVAL; // a walk down never climbs
    return -1;
  }
  const int lNext = ::openat(pFolder, pName, O_PATH | O_DIRECTORY | O_CLOEXEC | (pFollow ? 0 : O_NOFOLLOW));
  if (lNext >= 0 || pFollow || errno != ENOTDIR)
    return lNext;
  // O_PATH with O_NOFOLLOW answers a link with ENOTDIR, as it does a file.
  struct stat lStat;
  if (::fstatat(pFolder, pName, &lStat, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(lStat.st_mode))
    errno = ELOOP;
  else
    errno = ENOTDIR;
  return -1;
}

bool IsFileNamed(int pFile, int pDir, const char* pName)
{
  struct stat lOpened;
  struct stat lNamed;
  return ::fstat(pFile, &lOpened) == 0 && lOpened.st_nlink > 0 &&
         ::fstatat(pDir, pName, &lNamed, AT_SYMLINK_NOFOLLOW) == 0 && lNamed.st_dev == lOpened.st_dev &&
         lNamed.st_ino == lOpened.st_ino;
}

bool ReadRegularFile(int pFile, qint64 pLimit, QByteArray& pContent)
{
  struct stat lStat;
  if (::fstat(pFile, &lStat) != 0)
    return false;
  pLimit = std::clamp<qint64>(pLimit, 0, std::numeric_limits<qsizetype>::max() / 2);
  if (lStat.st_size > pLimit) {
    errno = EFBIG;
    return false;
  }
  // One byte more than the limit may be asked for: that tells a file that grew past it.
  // Files of /proc and /sys report a size of 0 (or a page) and some of them answer only
  // the first read (a later offset reads as their end), so at least a page is asked for
  // at once.
  constexpr qint64 cFirstRead = 4096;
  pContent.resize(qsizetype(std::min<qint64>(std::max<qint64>(lStat.st_size, cFirstRead), pLimit)) + 1);
  qsizetype lDone = 0;
  for (;;) {
    if (lDone == pContent.size()) {
      if (lDone > pLimit) {
        pContent.clear();
        errno = EFBIG;
        return false;
      }
      pContent.resize(qsizetype(std::min<qint64>(pLimit + 1, qint64(lDone) * 2)));
    }
    const ssize_t lRead = ::pread(pFile, pContent.data() + lDone, size_t(pContent.size() - lDone), off_t(lDone));
    if (lRead < 0 && errno == EINTR)
      continue;
    if (lRead < 0) {
      const int lError = errno;
      pContent.clear();
      errno = lError;
      return false;
    }
    if (lRead == 0)
      break;
    lDone += lRead;
  }
  pContent.truncate(lDone);
  return true;
}

// --- TDescriptor ----------------------------------------------------------------------------

int WriteAllBytes(int pFile, const QByteArray& pBytes)
{
  qsizetype lDone = 0;
  while (lDone < pBytes.size()) {
    const ssize_t lWritten = ::write(pFile, pBytes.constData() + lDone, size_t(pBytes.size() - lDone));
    if (lWritten < 0 && errno == EINTR)
      continue;
    if (lWritten < 0)
      return errno;
    if (lWritten == 0)
      return EIO;
    lDone += lWritten;
  }
  return 0;
}

void StartWriteback(int pFile, qint64 pOffset, qint64 pLength) noexcept
{
  if (pFile >= 0)
    ::sync_file_range(pFile, off_t(pOffset), off_t(pLength), SYNC_FILE_RANGE_WRITE);
}

int TDescriptor::Close() noexcept
{
  if (fHandle < 0)
    return 0;
  const int lResult = ::close(fHandle);
  fHandle = -1;
  return lResult == 0 ? 0 : errno;
}

// --- TDescriptorFile ------------------------------------------------------------------------

TDescriptorFile::~TDescriptorFile()
{
  TDescriptorFile::close();
}

bool TDescriptorFile::OpenDescriptor(int pHandle, QIODevice::OpenMode pMode)
{
  close();
  if (!QFile::open(pHandle, pMode, QFileDevice::DontCloseHandle)) {
    ::close(pHandle);
    return false;
  }
  fHandle = pHandle;
  return true;
}

void TDescriptorFile::close()
{
  QFile::close();
  if (fHandle >= 0) {
    ::close(fHandle);
    fHandle = -1;
  }
}
