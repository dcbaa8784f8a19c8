#include "core/files/Qiv.IO.Files.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/files/Qiv.IO.AtPath.h"
#include "core/files/Qiv.IO.FaultInjection.h"
#include "core/files/Qiv.IO.Files.Internal.h"
#include "platform/Platform.Errors.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace QivFilesInternal {

// --- Small path helpers (local paths only: "/" delimiter) --------------------------------

QString ParentOf(const QString& pPath)
{
  QString lPath = pPath;
  while (lPath.size() > 1 && lPath.endsWith(u'/'))
    lPath.chop(1);
  const qsizetype lSlash = lPath.lastIndexOf(u'/');
  if (lSlash < 0)
    return QString();
  if (lSlash == 0)
    return lPath.size() > 1 ? QStringLiteral("/") : QString();
  return lPath.left(lSlash);
}

QString NameOf(const QString& pPath)
{
  return pPath.mid(pPath.lastIndexOf(u'/') + 1);
}

// The extension with its dot ("" when none); a leading dot of the name is no extension.
qsizetype ExtensionStart(const QString& pPath)
{
  const qsizetype lSlash = pPath.lastIndexOf(u'/');
  const qsizetype lDot = pPath.lastIndexOf(u'.');
  return lDot > lSlash + 1 ? lDot : pPath.size();
}

QString JoinPath(const QString& pFolder, const QString& pName)
{
  return pFolder.endsWith(u'/') ? pFolder + pName : pFolder + u'/' + pName;
}

int Statx(const QString& pPath, bool pFollow, unsigned pMask, struct statx& pStat)
{
  return StatDeepPath(pPath, pFollow ? TFollowLinks::Yes : TFollowLinks::No, pMask, pStat);
}

[[noreturn]] void RaiseCode(uint32_t pCode, const QString& pPath)
{
  throw EOSError::CreateFromCodeWithInfo(pCode, pPath);
}

[[noreturn]] void RaiseErrno(int pErrno, const QString& pPath, TErrnoContext pContext)
{
  RaiseCode(SetLastErrorFromErrno(pErrno, pContext), pPath);
}

// The platform's last-OS-error exception: the system text without the path.
[[noreturn]] void RaiseLastOSError(uint32_t pCode)
{
  throw EOSError::CreateFromCodeWithInfo(pCode, QString());
}

// Sets the mode bits; returns 0 or the Windows code.
uint32_t ChangeMode(const QString& pPath, mode_t pMode)
{
  TAtPath lPath(pPath);
  if (lPath.Error() != 0)
    return SetLastErrorFromErrno(lPath.Error());
  if (::fchmodat(lPath.Dir(), lPath.Name(), pMode, 0) != 0)
    return SetLastErrorFromErrno(errno);
  return 0;
}

// A throttle, not a wait for an event: a sharing violation is another program's open
// handle, and nothing tells when it goes. The pause is bounded (under 1.5 s a retry) and
// the retries are counted by the caller.
void SleepFor(int pMilliseconds)
{
  std::this_thread::sleep_for(std::chrono::milliseconds(pMilliseconds));
}

std::atomic<TFile::TRetryPauseHandler> gRetryPause{&SleepFor};

void SleepBeforeRetry()
{
  static std::mutex sLock;
  static std::mt19937 sRandom(std::random_device{}());
  int lPause;
  {
    std::lock_guard lGuard(sLock);
    lPause = 500 + std::uniform_int_distribution<int>(0, 999)(sRandom);
  }
  gRetryPause.load()(lPause);
}

// Removes the folder when empty, then its parents as long as they are empty.
int RemoveEmptyFolders(const QString& pFolder)
{
  int lRemoved = 0;
  QString lFolder = pFolder;
  while (!lFolder.isEmpty() && lFolder != u"/") {
    TAtPath lPath(lFolder);
    if (lPath.Error() != 0 || ::unlinkat(lPath.Dir(), lPath.Name(), AT_REMOVEDIR) != 0)
      break;
    ++lRemoved;
    lFolder = ParentOf(lFolder);
  }
  return lRemoved;
}

// Creates the folder and its missing parents (mode 0777 less the umask). An empty name is
// nothing to create; a component that is no folder raises 3 (the path is not found).
void ForceFolders(const QString& pFolder)
{
  if (pFolder.isEmpty())
    return;
  if (const int lError = MakeFolderPath(pFolder, 0777))
    RaiseErrno(lError, pFolder, TErrnoContext::Directory);
}

timespec ToTimespec(TQivFileTime pTime)
{
  if (!pTime.IsValid())
    return timespec{0, UTIME_OMIT};
  return pTime.ToUnixTime();
}

int OpenAt(const QString& pPath, int pFlags, mode_t pMode)
{
  TAtPath lPath(pPath);
  if (lPath.Error() != 0) {
    errno = lPath.Error();
    return -1;
  }
  return ::openat(lPath.Dir(), lPath.Name(), pFlags | O_CLOEXEC, pMode);
}

} // namespace QivFilesInternal

using namespace QivFilesInternal;

// Sequential scan, backup semantics (folders allowed), final link not followed.
constexpr uint32_t cReadHandleFlags =
    FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;

namespace {
uint32_t TryOpenHandle(const QString& pPath, uint32_t pDesiredAccess, uint32_t pCreationDisposition,
                       uint32_t pFlagsAndAttributes, bool pKeepNonBlocking, int& pHandle);
} // namespace

// --- TFileMoveOptions -----------------------------------------------------------------------

TFileMoveOptions TFileMoveOptions::Create(bool pKeepOwnerAndACL, bool pKeepTimeStamps, TLinkType pLinkType,
                                          bool pRemoveEmptiedFolders, bool pCreateTargetFolder, bool pTakeOwnership,
                                          uint32_t pMoveFlags)
{
  TFileMoveOptions lOptions;
  lOptions.Flags = (pKeepOwnerAndACL ? KeepOwnerAndACL : 0) | (pKeepTimeStamps ? KeepTimeStamps : 0);
  lOptions.LinkType = pLinkType;
  lOptions.RemoveEmptiedFolders = pRemoveEmptiedFolders;
  lOptions.CreateTargetFolder = pCreateTargetFolder;
  lOptions.TakeOwnershipOnAccessDenied = pTakeOwnership;
  lOptions.MoveFlags = pMoveFlags;
  return lOptions;
}

// --- TFileHandle ------------------------------------------------------------------------------

TFileHandle::TFileHandle(int pNativeHandle, uint32_t pErrorCode)
    : fHandle(pNativeHandle)
    , fErrorCode(pErrorCode)
{
}

Ref<IHandle> TFileHandle::Construct(const QString& pFullPath)
{
  int lHandle = -1;
  const uint32_t lCode =
      TFile::TryCreateHandle(pFullPath, GENERIC_READ | FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             OPEN_EXISTING, cReadHandleFlags, lHandle);
  if (lCode == ERROR_ACCESS_DENIED)
    lHandle = TFile::OpenReadHandle(pFullPath, false);
  return Make<TFileHandle>(lHandle, lHandle >= 0 ? 0 : GetLastError());
}

Ref<IHandle> TFileHandle::ConstructForRegularRead(const QString& pFullPath)
{
  // No advice for sequential reading either: the caller gives it to the files that take
  // more than one read.
  constexpr uint32_t lFlags = cReadHandleFlags & ~uint32_t(FILE_FLAG_SEQUENTIAL_SCAN);
  int lHandle = -1;
  const uint32_t lCode =
      TryOpenHandle(pFullPath, GENERIC_READ | FILE_WRITE_ATTRIBUTES, OPEN_EXISTING, lFlags, true, lHandle);
  if (lCode == ERROR_ACCESS_DENIED)
    TryOpenHandle(pFullPath, GENERIC_READ, OPEN_EXISTING, lFlags, true, lHandle);
  return Make<TFileHandle>(lHandle, lHandle >= 0 ? 0 : GetLastError());
}

Ref<IHandle> TFileHandle::InvalidHandle()
{
  return Make<TFileHandle>(-1, 0);
}

void TFileHandle::Dispose()
{
  if (fHandle >= 0) {
    ::close(fHandle);
    fHandle = -1;
  }
}

bool TFileHandle::CheckValid()
{
  if (IsValid())
    return true;
  RaiseLastOSError(fErrorCode);
}

// --- Handles -----------------------------------------------------------------------------------

namespace {

// The open(2) flags of a Windows open; false for an unknown disposition.
bool OpenFlagsOf(uint32_t pDesiredAccess, uint32_t pCreationDisposition, uint32_t pFlagsAndAttributes, int& pFlags)
{
  const bool lRead = pDesiredAccess & (GENERIC_READ | FILE_READ_DATA);
  const bool lWrite = pDesiredAccess & (GENERIC_WRITE | FILE_WRITE_DATA | FILE_APPEND_DATA);
  const bool lCreates = pCreationDisposition != OPEN_EXISTING && pCreationDisposition != TRUNCATE_EXISTING;
  pFlags = lRead && lWrite ? O_RDWR : lWrite ? O_WRONLY : (lRead || lCreates) ? O_RDONLY : O_PATH;
  if (lRead && !lWrite && (pDesiredAccess & FILE_WRITE_ATTRIBUTES))
    pFlags |= O_NOATIME; // reading leaves the access time alone
  if (pFlagsAndAttributes & FILE_FLAG_OPEN_REPARSE_POINT)
    pFlags |= O_NOFOLLOW;
  switch (pCreationDisposition) {
  case CREATE_NEW: pFlags |= O_CREAT | O_EXCL; return true;
  case CREATE_ALWAYS: pFlags |= O_CREAT | O_TRUNC; return true;
  case OPEN_ALWAYS: pFlags |= O_CREAT; return true;
  case TRUNCATE_EXISTING: pFlags |= O_TRUNC; return true;
  case OPEN_EXISTING: return true;
  default: return false;
  }
}

// The Windows code of a failed open: a missing folder on the way is 3, a missing item 2.
uint32_t CodeOfOpenErrno(int pErrno, const QString& pPath)
{
  if (pErrno == ENOENT && !ParentOf(pPath).isEmpty() && !TFile::DirectoryExists(ParentOf(pPath)))
    return SetLastErrorFromErrno(pErrno, TErrnoContext::Directory);
  return SetLastErrorFromErrno(pErrno);
}

} // namespace

namespace {

// TFile::TryCreateHandle; pKeepNonBlocking: a read-only open stays non-blocking (for a caller
// that reads only what fstat shows to be a regular file, whose reads it does not change).
uint32_t TryOpenHandle(const QString& pPath, uint32_t pDesiredAccess, uint32_t pCreationDisposition,
                       uint32_t pFlagsAndAttributes, bool pKeepNonBlocking, int& pHandle)
{
  pHandle = -1;
  if (const uint32_t lInjected = TFaultInjection::Take(TFaultPoint::Open, pPath)) {
    SetLastError(lInjected);
    return lInjected;
  }
  int lFlags = 0;
  if (!OpenFlagsOf(pDesiredAccess, pCreationDisposition, pFlagsAndAttributes, lFlags)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERROR_INVALID_PARAMETER;
  }
  // A FIFO or a device in a file's place would hold a read-only open until someone opens
  // its other end: the open does not wait, and the descriptor blocks as usual afterwards (a
  // FIFO without a writer then reads as its end).
  const bool lOpensWithoutWaiting = (lFlags & O_ACCMODE) == O_RDONLY && !(lFlags & (O_PATH | O_CREAT));
  const int lHandle = OpenAt(pPath, lOpensWithoutWaiting ? lFlags | O_NONBLOCK : lFlags, 0666);
  if (lHandle < 0)
    return CodeOfOpenErrno(errno, pPath);
  if (lOpensWithoutWaiting && !pKeepNonBlocking) {
    const int lStatusFlags = ::fcntl(lHandle, F_GETFL);
    if (lStatusFlags < 0 || ::fcntl(lHandle, F_SETFL, lStatusFlags & ~O_NONBLOCK) != 0) {
      const uint32_t lCode = SetLastErrorFromErrno(errno);
      ::close(lHandle);
      return lCode;
    }
  }
  struct stat lStat;
  if (!(pFlagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) && ::fstat(lHandle, &lStat) == 0 && S_ISDIR(lStat.st_mode)) {
    ::close(lHandle); // folders only with backup semantics, as on Windows
    SetLastError(ERROR_ACCESS_DENIED);
    return ERROR_ACCESS_DENIED;
  }
  if ((pFlagsAndAttributes & FILE_FLAG_SEQUENTIAL_SCAN) && !(lFlags & O_PATH))
    ::posix_fadvise(lHandle, 0, 0, POSIX_FADV_SEQUENTIAL);
  pHandle = lHandle;
  SetLastError(0);
  return 0;
}

} // namespace

uint32_t TFile::TryCreateHandle(const QString& pPath, uint32_t pDesiredAccess, uint32_t /*pShareMode*/,
                                uint32_t pCreationDisposition, uint32_t pFlagsAndAttributes, int& pHandle)
{
  return TryOpenHandle(pPath, pDesiredAccess, pCreationDisposition, pFlagsAndAttributes, false, pHandle);
}

int TFile::CreateHandle(const QString& pPath, uint32_t pDesiredAccess, uint32_t pShareMode,
                        uint32_t pCreationDisposition, uint32_t pFlagsAndAttributes)
{
  int lHandle = -1;
  TryCreateHandle(pPath, pDesiredAccess, pShareMode, pCreationDisposition, pFlagsAndAttributes, lHandle);
  return lHandle;
}

int TFile::OpenReadHandle(const QString& pPath, bool pWithWriteAttributes)
{
  const uint32_t lShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
  int lHandle = -1;
  const uint32_t lCode =
      TryCreateHandle(pPath, GENERIC_READ | (pWithWriteAttributes ? uint32_t(FILE_WRITE_ATTRIBUTES) : 0u), lShare,
                      OPEN_EXISTING, cReadHandleFlags, lHandle);
  if (lCode == ERROR_ACCESS_DENIED && pWithWriteAttributes)
    TryCreateHandle(pPath, GENERIC_READ, lShare, OPEN_EXISTING, cReadHandleFlags, lHandle);
  return lHandle;
}

int TFile::OpenMetadataHandle(const QString& pPath)
{
  return CreateHandle(pPath, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
}

void TFile::GetFileInformation(const QString& pPath, TByHandleFileInformation& pInformation)
{
  TDescriptor lHandle(OpenMetadataHandle(pPath));
  if (lHandle.Get() < 0)
    RaiseLastOSError(GetLastError());
  struct statx lStat;
  const unsigned lMask = STATX_BASIC_STATS | STATX_BTIME;
  if (::statx(lHandle.Get(), "", AT_EMPTY_PATH, lMask, &lStat) != 0)
    RaiseLastOSError(SetLastErrorFromErrno(errno));
  pInformation.FileAttributes = FileAttributesFromStatx(pPath, lStat);
  pInformation.CreationTime =
      (lStat.stx_mask & STATX_BTIME) ? TQivFileTime::FromStatxTimestamp(lStat.stx_btime) : TQivFileTime();
  pInformation.LastAccessTime = TQivFileTime::FromStatxTimestamp(lStat.stx_atime);
  pInformation.LastWriteTime = TQivFileTime::FromStatxTimestamp(lStat.stx_mtime);
  pInformation.VolumeSerialNumber = makedev(lStat.stx_dev_major, lStat.stx_dev_minor);
  pInformation.FileSize = int64_t(lStat.stx_size);
  pInformation.NumberOfLinks = lStat.stx_nlink;
  pInformation.FileIndex = lStat.stx_ino;
}

TFile::TRetryPauseHandler TFile::SetRetryPauseHandler(TRetryPauseHandler pHandler)
{
  return gRetryPause.exchange(pHandler ? pHandler : &SleepFor);
}
