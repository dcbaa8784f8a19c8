#include "core/files/Qiv.IO.Files.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/base/Qiv.Exceptions.h"
#include "core/diagnostics/Qiv.Messages.MessageManager.h"
#include "core/files/Qiv.IO.AtPath.h"
#include "core/files/Qiv.IO.FaultInjection.h"
#include "core/files/Qiv.Security.Privileges.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/paths/Qiv.Shell.PathList.h"
#include "core/threading/Qiv.SysUtils.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.Files.h"
#include "platform/Platform.FileNames.h"

#include <QCoreApplication>
#include <QHash>
#include <QIODevice>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <mutex>
#include <pwd.h>
#include <random>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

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
  TAtPath lPath(pPath);
  if (lPath.Error() != 0)
    return lPath.Error();
  const int lFlags = (pFollow ? 0 : AT_SYMLINK_NOFOLLOW) | AT_NO_AUTOMOUNT;
  return ::statx(lPath.Dir(), lPath.Name(), lFlags, pMask, &pStat) == 0 ? 0 : errno;
}

[[noreturn]] void RaiseCode(uint32_t pCode, const QString& pPath)
{
  throw EOSError::CreateFromCodeWithInfo(pCode, pPath);
}

[[noreturn]] void RaiseErrno(int pErrno, const QString& pPath, TErrnoContext pContext = TErrnoContext::File)
{
  RaiseCode(SetLastErrorFromErrno(pErrno, pContext), pPath);
}

// The platform's last-OS-error exception: the system text without the path.
[[noreturn]] void RaiseLastOSError(uint32_t pCode)
{
  throw EOSError::CreateFromCodeWithInfo(pCode, QString());
}

uint32_t DeriveAttributes(const QString& pPath, const struct statx& pStat)
{
  uint32_t lAttributes = 0;
  const mode_t lMode = pStat.stx_mode;
  if (S_ISDIR(lMode))
    lAttributes |= FILE_ATTRIBUTE_DIRECTORY;
  if (NameOf(pPath).startsWith(u'.') && NameOf(pPath) != u"." && NameOf(pPath) != u"..")
    lAttributes |= FILE_ATTRIBUTE_HIDDEN;
  if ((lMode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 && !S_ISLNK(lMode))
    lAttributes |= FILE_ATTRIBUTE_READONLY;
  if (S_ISLNK(lMode) || (pStat.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT && pStat.stx_attributes & STATX_ATTR_MOUNT_ROOT))
    lAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
  if (S_ISREG(lMode) && int64_t(pStat.stx_blocks) * 512 < int64_t(pStat.stx_size))
    lAttributes |= FILE_ATTRIBUTE_SPARSE_FILE;
  if (pStat.stx_attributes & STATX_ATTR_COMPRESSED)
    lAttributes |= FILE_ATTRIBUTE_COMPRESSED;
  if (pStat.stx_attributes & STATX_ATTR_ENCRYPTED)
    lAttributes |= FILE_ATTRIBUTE_ENCRYPTED;
  return lAttributes == 0 ? uint32_t(FILE_ATTRIBUTE_NORMAL) : lAttributes;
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

// Creates the folder and its missing parents (mode 0777 less the umask).
void ForceFolders(const QString& pFolder)
{
  if (pFolder.isEmpty() || TFile::DirectoryExists(pFolder))
    return;
  ForceFolders(ParentOf(pFolder));
  TAtPath lPath(pFolder);
  if (lPath.Error() != 0)
    RaiseErrno(lPath.Error(), pFolder, TErrnoContext::Directory);
  if (::mkdirat(lPath.Dir(), lPath.Name(), 0777) != 0 && errno != EEXIST)
    RaiseErrno(errno, pFolder, TErrnoContext::Directory);
}

timespec ToTimespec(TQivFileTime pTime)
{
  if (!pTime.IsValid())
    return timespec{0, UTIME_OMIT};
  return pTime.ToUnixTime();
}

class TDescriptor
{
public:
  explicit TDescriptor(int pHandle = -1) noexcept
    : fHandle(pHandle)
  {
  }
  ~TDescriptor()
  {
    if (fHandle >= 0)
      ::close(fHandle);
  }
  TDescriptor(const TDescriptor&) = delete;
  TDescriptor& operator=(const TDescriptor&) = delete;
  int Get() const noexcept { return fHandle; }
  // Hands the descriptor over; this object no longer closes it.
  int Release() noexcept { return std::exchange(fHandle, -1); }

private:
  int fHandle;
};

int OpenAt(const QString& pPath, int pFlags, mode_t pMode = 0)
{
  TAtPath lPath(pPath);
  if (lPath.Error() != 0) {
    errno = lPath.Error();
    return -1;
  }
  return ::openat(lPath.Dir(), lPath.Name(), pFlags | O_CLOEXEC, pMode);
}

// Copies the data of pSource to pTarget, keeping holes. Returns 0 or an errno.
int CopyData(int pSource, int pTarget, off_t pSize)
{
  off_t lOffset = 0;
  QByteArray lBuffer(1 << 20, Qt::Uninitialized);
  while (lOffset < pSize) {
    off_t lData = ::lseek(pSource, lOffset, SEEK_DATA);
    if (lData < 0) {
      if (errno == ENXIO)
        break; // only a hole is left
      lData = lOffset; // no hole support: copy everything
    }
    off_t lHole = ::lseek(pSource, lData, SEEK_HOLE);
    if (lHole < 0)
      lHole = pSize;
    off_t lPosition = lData;
    while (lPosition < lHole) {
      const ssize_t lRead = ::pread(pSource, lBuffer.data(), std::min<off_t>(lBuffer.size(), lHole - lPosition), lPosition);
      if (lRead < 0)
        return errno;
      if (lRead == 0)
        break;
      for (ssize_t lDone = 0; lDone < lRead;) {
        const ssize_t lWritten = ::pwrite(pTarget, lBuffer.constData() + lDone, lRead - lDone, lPosition + lDone);
        if (lWritten < 0)
          return errno;
        lDone += lWritten;
      }
      lPosition += lRead;
    }
    lOffset = lHole;
  }
  return ::ftruncate(pTarget, pSize) == 0 ? 0 : errno;
}

// The permission bits a copy takes over by itself. Set-user-id, set-group-id and sticky
// belong to the source's owner: a copy made by another user (root above all) must not turn
// into a set-id program of its maker. They come back only with the owner (ApplyOwner).
constexpr mode_t cCopiedModeBits = 0777;

// The copy of one file; returns 0 or the errno (and which side failed in pTargetSide).
int CopyFile(const QString& pFrom, const QString& pTo, bool pFailIfExists, bool& pTargetSide)
{
  pTargetSide = false;
  TDescriptor lSource(OpenAt(pFrom, O_RDONLY));
  if (lSource.Get() < 0)
    return errno;
  struct stat lStat;
  if (::fstat(lSource.Get(), &lStat) != 0)
    return errno;
  if (S_ISDIR(lStat.st_mode))
    return EISDIR;
  pTargetSide = true;
  TDescriptor lTarget(
      OpenAt(pTo, O_WRONLY | O_CREAT | (pFailIfExists ? O_EXCL : O_TRUNC), lStat.st_mode & cCopiedModeBits));
  if (lTarget.Get() < 0)
    return errno;
  struct stat lTargetStat;
  if (::fstat(lTarget.Get(), &lTargetStat) == 0 && lTargetStat.st_dev == lStat.st_dev && lTargetStat.st_ino == lStat.st_ino)
    return EINVAL; // a file onto itself
  const int lError = CopyData(lSource.Get(), lTarget.Get(), lStat.st_size);
  if (lError == 0)
    ::fchmod(lTarget.Get(), lStat.st_mode & cCopiedModeBits);
  return lError;
}

uint32_t CodeOfCopyErrno(int pErrno, bool pTargetSide)
{
  if (pErrno == EISDIR)
    return ERROR_ACCESS_DENIED;
  if (pErrno == ENOENT && pTargetSide)
    return ERROR_PATH_NOT_FOUND;
  return WindowsErrorFromErrno(pErrno, TErrnoContext::File);
}

struct TOwner
{
  bool Known = false;
  uid_t User = 0;
  gid_t Group = 0;
  mode_t Mode = 0;
};

TOwner ReadOwner(const QString& pPath)
{
  struct statx lStat;
  TOwner lOwner;
  if (Statx(pPath, true, STATX_UID | STATX_GID | STATX_MODE, lStat) == 0) {
    lOwner.Known = true;
    lOwner.User = lStat.stx_uid;
    lOwner.Group = lStat.stx_gid;
    lOwner.Mode = lStat.stx_mode & 07777;
  }
  return lOwner;
}

// Owner and permissions (the mode bits stand for the access control list).
void ApplyOwner(const QString& pPath, const TOwner& pOwner)
{
  if (!pOwner.Known)
    return;
  TAtPath lPath(pPath);
  struct stat lStat;
  if (lPath.Error() == 0 && ::fstatat(lPath.Dir(), lPath.Name(), &lStat, 0) == 0 && lStat.st_uid == pOwner.User
      && lStat.st_gid == pOwner.Group) {
    // the owner is right already
  } else if (lPath.Error() != 0 || ::fchownat(lPath.Dir(), lPath.Name(), pOwner.User, pOwner.Group, 0) != 0) {
    const uint32_t lCode = WindowsErrorFromErrno(lPath.Error() ? lPath.Error() : errno);
    throw EFileSecurityApplyError(ResStr("File owner could not be set.") + u' '
                                    + EOSError::CreateFromCode(lCode).MessageWithoutPath(),
                                  lCode);
  }
  if (::fchmodat(lPath.Dir(), lPath.Name(), pOwner.Mode, 0) != 0) {
    const uint32_t lCode = WindowsErrorFromErrno(errno);
    throw EFileSecurityApplyError(ResStr("File access control list could not be set.") + u' '
                                    + EOSError::CreateFromCode(lCode).MessageWithoutPath(),
                                  lCode);
  }
}

// The copy of a file the process may not read, with the backup privilege (the capability
// to read any file). Returns 0 or the Windows code. The privilege is asked for at most
// every 500 ms process-wide; once the calling thread holds it, it is used without asking.
uint32_t CopyWithBackupPrivilege(const QString& pFrom, const QString& pTo, bool pFailIfExists)
{
  const QString lBackup = QStringLiteral("SeBackupPrivilege");
  if (!TPrivilege::IsPrivilegeEnabled(lBackup) && !TPrivilege::GetBackupPrivilege())
    return ERROR_ACCESS_DENIED;
  int lHandle = -1;
  if (const uint32_t lCode = TFile::TryCreateHandle(pFrom, 0x120089, FILE_SHARE_READ, OPEN_EXISTING,
                                                    uint32_t(FILE_FLAG_BACKUP_SEMANTICS) | FILE_ATTRIBUTE_NORMAL, lHandle))
    return lCode;
  TDescriptor lSource(lHandle);
  struct stat lStat;
  if (::fstat(lSource.Get(), &lStat) != 0)
    return SetLastErrorFromErrno(errno);
  if (S_ISDIR(lStat.st_mode))
    return ERROR_ACCESS_DENIED;
  if (const uint32_t lCode = TFile::TryCreateHandle(pTo, 0x120116, 0, pFailIfExists ? CREATE_NEW : CREATE_ALWAYS,
                                                    FILE_ATTRIBUTE_NORMAL, lHandle))
    return lCode;
  TDescriptor lTarget(lHandle);
  if (const int lErrno = CopyData(lSource.Get(), lTarget.Get(), lStat.st_size))
    return SetLastErrorFromErrno(lErrno);
  ::fchmod(lTarget.Get(), lStat.st_mode & cCopiedModeBits);
  return 0;
}

// One copy step; returns a second target to copy to, normally empty.
QString CopyStep(const QString& pFrom, const QString& pTo, bool pFailIfExists, uint8_t pFlags)
{
  const QString lTargetFolder = ParentOf(pTo);
  const TOwner lOwner = (pFlags & 1) ? ReadOwner(pFrom) : TOwner();
  TFileTimeStamps lSourceStamps, lFolderStamps;
  if (pFlags & 2) {
    lSourceStamps = TFile::TryGetTimeStamps(pFrom);
    if (!lTargetFolder.isEmpty())
      lFolderStamps = TFile::TryGetTimeStamps(lTargetFolder);
  }
  bool lTargetSide = false;
  const int lErrno = CopyFile(pFrom, pTo, pFailIfExists, lTargetSide);
  if (lErrno != 0) {
    uint32_t lCode = CodeOfCopyErrno(lErrno, lTargetSide);
    SetLastError(lCode);
    if ((lCode == ERROR_FILE_NOT_FOUND || lCode == ERROR_PATH_NOT_FOUND) && lTargetSide && TFile::Exists(pFrom)) {
      try {
        ForceFolders(lTargetFolder);
      } catch (const EOSError&) {
        if (!TFile::DirectoryExists(lTargetFolder))
          throw;
      }
      return pTo;
    }
    // A folder as target: copy into it (Windows answers access denied there).
    if ((lCode == ERROR_ACCESS_DENIED || lCode == ERROR_FILE_EXISTS) && TFile::DirectoryExists(pTo))
      return JoinPath(pTo, NameOf(pFrom));
    if (lCode == ERROR_ACCESS_DENIED)
      lCode = CopyWithBackupPrivilege(pFrom, pTo, pFailIfExists);
    if (lCode != 0)
      RaiseLastOSError(lCode);
  }
  if (pFlags & 1)
    ApplyOwner(pTo, lOwner);
  if (lSourceStamps.HasAny())
    TFile::SetTimeStamps(pTo, lSourceStamps, false, 2);
  if (lFolderStamps.HasAny())
    TFile::TrySetTimeStamps(lTargetFolder, lFolderStamps, 2);
  return QString();
}

// Moves one item; returns 0 or the Windows code.
uint32_t MoveOnce(const QString& pFrom, const QString& pTo, uint32_t pMoveFlags)
{
  if (const uint32_t lInjected = TFaultInjection::Take(TFaultPoint::Move, pFrom)) {
    SetLastError(lInjected);
    return lInjected;
  }
  TAtPath lFrom(pFrom), lTo(pTo);
  if (lFrom.Error() != 0)
    return SetLastErrorFromErrno(lFrom.Error());
  if (lTo.Error() != 0)
    return SetLastErrorFromErrno(lTo.Error(), TErrnoContext::Directory);
  const bool lReplace = pMoveFlags & MOVEFILE_REPLACE_EXISTING;
  int lResult = ::renameat2(lFrom.Dir(), lFrom.Name(), lTo.Dir(), lTo.Name(), lReplace ? 0 : RENAME_NOREPLACE);
  if (lResult != 0 && errno == EINVAL && !lReplace) {
    // A file system without RENAME_NOREPLACE.
    struct stat lStat;
    if (::fstatat(lTo.Dir(), lTo.Name(), &lStat, AT_SYMLINK_NOFOLLOW) == 0)
      return SetLastErrorFromErrno(EEXIST, TErrnoContext::Directory);
    lResult = ::renameat(lFrom.Dir(), lFrom.Name(), lTo.Dir(), lTo.Name());
  }
  if (lResult == 0)
    return 0;
  const int lErrno = errno;
  // The plain move and the copy-allowed form move files across file systems.
  if (lErrno == EXDEV && (pMoveFlags == 0 || (pMoveFlags & MOVEFILE_COPY_ALLOWED)) && TFile::Exists(pFrom)) {
    try {
      TFile::Copy(pFrom, pTo, !lReplace, true, true);
      TFile::Delete(pFrom, false);
      return 0;
    } catch (const EOSError& lError) {
      SetLastError(lError.ErrorCode);
      return lError.ErrorCode;
    }
  }
  return SetLastErrorFromErrno(lErrno, lErrno == EEXIST ? TErrnoContext::Directory : TErrnoContext::File);
}

uint32_t MoveWithRetries(const QString& pFrom, const QString& pTo, uint32_t pMoveFlags, int pRetryCount)
{
  for (;;) {
    uint32_t lCode = MoveOnce(pFrom, pTo, pMoveFlags);
    // A link in the way of a replacing move is removed, and the move made once more.
    if (lCode == ERROR_SHARING_VIOLATION && (pMoveFlags & MOVEFILE_REPLACE_EXISTING)
        && (TFile::GetAttributes(pTo) & FILE_ATTRIBUTE_REPARSE_POINT) && TFile::GetAttributes(pTo) != INVALID_FILE_ATTRIBUTES
        && TFile::TryDelete(pTo, false) == 0)
      lCode = MoveOnce(pFrom, pTo, pMoveFlags);
    if (lCode != ERROR_SHARING_VIOLATION || pRetryCount <= 0)
      return lCode;
    // The placeholders are numbered ones: filled here, not by the manager's Format.
    TMessageManager::Write(FormatText(QStringLiteral("ERROR_SHARING_VIOLATION for file \"{0}\" while trying to move to "
                                                     "\"{1}\". Start a retry with random sleep (retry count {2})"),
                                      pFrom, pTo, QString::number(pRetryCount)),
                           TMessageLevel::mlDebug);
    SleepBeforeRetry();
    --pRetryCount;
  }
}

void CreateHardLink(const QString& pLinkPath, const QString& pTargetPath)
{
  TAtPath lLink(pLinkPath), lTarget(pTargetPath);
  int lErrno = lLink.Error() ? lLink.Error() : lTarget.Error();
  if (lErrno == 0 && ::linkat(lTarget.Dir(), lTarget.Name(), lLink.Dir(), lLink.Name(), 0) == 0)
    return;
  if (lErrno == 0)
    lErrno = errno;
  uint32_t lCode = WindowsErrorFromErrno(lErrno);
  if ((lCode == ERROR_FILE_NOT_FOUND || lCode == ERROR_ACCESS_DENIED) && TFile::DirectoryExists(pTargetPath))
    lCode = ERROR_DIRECTORY_NOT_SUPPORTED;
  else if (lCode == ERROR_INVALID_FUNCTION)
    lCode = ERROR_DEVICE_FEATURE_NOT_SUPPORTED;
  SetLastError(lCode);
  RaiseLastOSError(lCode);
}

void CreateSymbolicLink(const QString& pLinkPath, const QString& pTargetPath)
{
  TAtPath lLink(pLinkPath);
  if (FileNameHasNul(pTargetPath))
    RaiseLastOSError(ERROR_INVALID_NAME);
  int lErrno = lLink.Error();
  if (lErrno == 0 && ::symlinkat(EncodeFileName(pTargetPath).constData(), lLink.Dir(), lLink.Name()) == 0)
    return;
  if (lErrno == 0)
    lErrno = errno;
  RaiseLastOSError(SetLastErrorFromErrno(lErrno));
}

// --- Link resolution cache --------------------------------------------------------------

class TLinkCache
{
public:
  bool TryGet(const QString& pPath, TLinkResolutionResult& pResult)
  {
    std::lock_guard lGuard(fLock);
    auto lFound = fEntries.constFind(pPath);
    if (lFound == fEntries.constEnd())
      return false;
    pResult = *lFound;
    return true;
  }
  void Set(const QString& pPath, const TLinkResolutionResult& pResult)
  {
    std::lock_guard lGuard(fLock);
    fEntries.insert(pPath, pResult);
  }

private:
  std::mutex fLock;
  QHash<QString, TLinkResolutionResult> fEntries; // exact keys
};

TLinkCache& LinkCache()
{
  static TLinkCache* sCache = new TLinkCache(); // lives until the process ends
  return *sCache;
}

} // namespace

// Sequential scan, backup semantics (folders allowed), final link not followed.
constexpr uint32_t cReadHandleFlags =
  FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;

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
  const uint32_t lCode = TFile::TryCreateHandle(pFullPath, GENERIC_READ | FILE_WRITE_ATTRIBUTES,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                                                cReadHandleFlags, lHandle);
  if (lCode == ERROR_ACCESS_DENIED)
    lHandle = TFile::OpenReadHandle(pFullPath, false);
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
  case CREATE_NEW:
    pFlags |= O_CREAT | O_EXCL;
    return true;
  case CREATE_ALWAYS:
    pFlags |= O_CREAT | O_TRUNC;
    return true;
  case OPEN_ALWAYS:
    pFlags |= O_CREAT;
    return true;
  case TRUNCATE_EXISTING:
    pFlags |= O_TRUNC;
    return true;
  case OPEN_EXISTING:
    return true;
  default:
    return false;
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

uint32_t TFile::TryCreateHandle(const QString& pPath, uint32_t pDesiredAccess, uint32_t /*pShareMode*/,
                                uint32_t pCreationDisposition, uint32_t pFlagsAndAttributes, int& pHandle)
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
  const int lHandle = OpenAt(pPath, lFlags, 0666);
  if (lHandle < 0)
    return CodeOfOpenErrno(errno, pPath);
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
  const uint32_t lCode = TryCreateHandle(pPath, GENERIC_READ | (pWithWriteAttributes ? uint32_t(FILE_WRITE_ATTRIBUTES) : 0u),
                                         lShare, OPEN_EXISTING, cReadHandleFlags, lHandle);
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
  pInformation.FileAttributes = DeriveAttributes(pPath, lStat);
  pInformation.CreationTime =
    (lStat.stx_mask & STATX_BTIME) ? TQivFileTime::FromStatxTimestamp(lStat.stx_btime) : TQivFileTime();
  pInformation.LastAccessTime = TQivFileTime::FromStatxTimestamp(lStat.stx_atime);
  pInformation.LastWriteTime = TQivFileTime::FromStatxTimestamp(lStat.stx_mtime);
  pInformation.VolumeSerialNumber = makedev(lStat.stx_dev_major, lStat.stx_dev_minor);
  pInformation.FileSize = int64_t(lStat.stx_size);
  pInformation.NumberOfLinks = lStat.stx_nlink;
  pInformation.FileIndex = lStat.stx_ino;
}

// --- Existence, attributes, access -----------------------------------------------------------

bool TFile::Exists(const QString& pPath)
{
  struct statx lStat;
  return Statx(pPath, true, STATX_TYPE, lStat) == 0 && !S_ISDIR(lStat.stx_mode);
}

bool TFile::DirectoryExists(const QString& pPath)
{
  struct statx lStat;
  return Statx(pPath, true, STATX_TYPE, lStat) == 0 && S_ISDIR(lStat.stx_mode);
}

void TFile::ForceDirectories(const QString& pFolder)
{
  if (pFolder.isEmpty() || DirectoryExists(pFolder))
    return;
  const qsizetype lSlash = pFolder.lastIndexOf(QLatin1Char('/'));
  if (lSlash > 0)
    ForceDirectories(pFolder.left(lSlash));
  if (::mkdir(EncodeFileName(pFolder).constData(), 0777) != 0 && errno != EEXIST)
    RaiseErrno(errno, pFolder, TErrnoContext::Directory);
}

uint32_t TFile::GetAttributes(const QString& pPath)
{
  struct statx lStat;
  const int lErrno = Statx(pPath, false, STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_BLOCKS, lStat);
  if (lErrno != 0) {
    SetLastErrorFromErrno(lErrno);
    return INVALID_FILE_ATTRIBUTES;
  }
  uint32_t lAttributes = DeriveAttributes(pPath, lStat);
  struct statx lTarget;
  if (S_ISLNK(lStat.stx_mode) && Statx(pPath, true, STATX_TYPE, lTarget) == 0 && S_ISDIR(lTarget.stx_mode))
    lAttributes |= FILE_ATTRIBUTE_DIRECTORY;
  return lAttributes;
}

void TFile::AddAttributes(const QString& pPath, uint32_t pAttributes)
{
  struct statx lStat;
  if (const int lErrno = Statx(pPath, true, STATX_MODE, lStat))
    RaiseLastOSError(SetLastErrorFromErrno(lErrno));
  const uint32_t lOld = DeriveAttributes(pPath, lStat);
  if ((lOld & pAttributes) != 0 || !(pAttributes & FILE_ATTRIBUTE_READONLY))
    return;
  if (const uint32_t lCode = ChangeMode(pPath, lStat.stx_mode & 07777 & ~(S_IWUSR | S_IWGRP | S_IWOTH)))
    RaiseLastOSError(lCode);
}

void TFile::RemoveAttributes(const QString& pPath, uint32_t pAttributes)
{
  struct statx lStat;
  if (const int lErrno = Statx(pPath, true, STATX_MODE, lStat))
    RaiseLastOSError(SetLastErrorFromErrno(lErrno));
  const uint32_t lOld = DeriveAttributes(pPath, lStat);
  if ((lOld & pAttributes & FILE_ATTRIBUTE_READONLY) == 0)
    return;
  if (const uint32_t lCode = ChangeMode(pPath, (lStat.stx_mode & 07777) | S_IWUSR))
    RaiseLastOSError(lCode);
}

void TFile::RemoveReadOnly(const QString& pPath)
{
  RemoveAttributes(pPath, FILE_ATTRIBUTE_READONLY);
}

uint32_t TFile::GetFindFirstError(const QString& pPath)
{
  struct statx lStat;
  const int lErrno = Statx(pPath, false, STATX_TYPE, lStat);
  return lErrno == 0 ? 0 : SetLastErrorFromErrno(lErrno);
}

uint32_t TFile::CheckReadAccess(const QString& pPath)
{
  int lHandle = -1;
  const uint32_t lCode = TryCreateHandle(pPath, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, lHandle);
  TDescriptor lClose(lHandle);
  return lCode;
}

bool TFile::IsInUse(const QString& pPath, bool pForDelete)
{
  if (DirectoryExists(pPath))
    return false;
  int lHandle = -1;
  const uint32_t lCode = TryCreateHandle(pPath, GENERIC_WRITE, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, lHandle);
  TDescriptor lClose(lHandle);
  if (lCode == 0)
    return false;
  // A missing file is not in use, also when its folder is missing.
  return pForDelete || (lCode != ERROR_FILE_NOT_FOUND && lCode != ERROR_PATH_NOT_FOUND);
}

bool TFile::DeleteOnReboot(const QString& pPath)
{
  SetLastError(ERROR_NOT_SUPPORTED);
  return false;
}

// --- Delete, copy, move, link ---------------------------------------------------------------

void TFile::Delete(const QString& pPath, bool pForce, bool pRemoveEmptyFolders, int& pRemovedFolderCount)
{
  pRemovedFolderCount = 0;
  uint32_t lCode = 0;
  if ((lCode = TFaultInjection::Take(TFaultPoint::Delete, pPath)) != 0) {
    SetLastError(lCode);
  } else {
    TAtPath lPath(pPath);
    int lErrno = lPath.Error();
    if (lErrno == 0 && ::unlinkat(lPath.Dir(), lPath.Name(), 0) != 0)
      lErrno = errno;
    // A folder is no file: the Windows call answers access denied.
    if (lErrno == EISDIR) {
      SetLastError(ERROR_ACCESS_DENIED);
      lCode = ERROR_ACCESS_DENIED;
    } else if (lErrno != 0) {
      lCode = SetLastErrorFromErrno(lErrno);
    }
  }
  if (lCode == ERROR_FILE_NOT_FOUND)
    RaiseCode(lCode, pPath);
  // Forced: a read-only file loses the flag, and then the user takes ownership (which is
  // what a folder with the sticky bit asks for). Folders and links are never taken over:
  // deleting them needs no change of owner, and a link's owner change would reach its target.
  const uint32_t lAttributes = pForce && lCode == ERROR_ACCESS_DENIED ? GetAttributes(pPath) : INVALID_FILE_ATTRIBUTES;
  const bool lPlainFile = lAttributes != INVALID_FILE_ATTRIBUTES
                          && !(lAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
  auto lDeleteOnceMore = [&](auto pPrepare) {
    try {
      pPrepare();
      int lIgnored;
      Delete(pPath, false, false, lIgnored);
      lCode = 0;
    } catch (const EOSError& lError) {
      lCode = lError.ErrorCode;
    }
  };
  if (lPlainFile && (lAttributes & FILE_ATTRIBUTE_READONLY))
    lDeleteOnceMore([&] { RemoveReadOnly(pPath); });
  if (lPlainFile && lCode == ERROR_ACCESS_DENIED)
    lDeleteOnceMore([&] { TakeOwnership(pPath); });
  if (lCode != 0)
    RaiseCode(lCode, pPath);
  if (pRemoveEmptyFolders)
    pRemovedFolderCount = RemoveEmptyFolders(ParentOf(pPath));
}

void TFile::Delete(const QString& pPath, bool pForce)
{
  int lIgnored;
  Delete(pPath, pForce, false, lIgnored);
}

uint32_t TFile::TryDelete(const QString& pPath, bool pForce)
{
  try {
    Delete(pPath, pForce);
    return 0;
  } catch (const EOSError& lError) {
    return lError.ErrorCode;
  }
}

void TFile::Copy(const QString& pFromFile, const QString& pToFile, bool pFailIfExists, bool pKeepOwnerAndACL,
                 bool pKeepTimeStamps)
{
  if (pFromFile.isEmpty() || pToFile.isEmpty())
    throw EArgumentException(QStringLiteral("The parameters pFromFile and pToFile may not be empty."));
  if (pToFile.endsWith(u'/'))
    throw EInvalidArgumentValue(QStringLiteral("pFilePath"), pToFile,
                                QStringLiteral("The path \"%1\" is not a path to a file. Consider using "
                                               "GetParentFolder() instead.").arg(pToFile));
  const uint8_t lFlags = (pKeepOwnerAndACL ? 1 : 0) | (pKeepTimeStamps ? 2 : 0);
  const QString lSecond = CopyStep(pFromFile, pToFile, pFailIfExists, lFlags);
  if (!lSecond.isEmpty())
    CopyStep(pFromFile, lSecond, pFailIfExists, lFlags);
}

void TFile::Move(const QString& pFileName, const QString& pNewFileName, TFileMoveOptions& pOptions)
{
  if (pFileName.isEmpty() || pNewFileName.isEmpty())
    throw EArgumentException(QStringLiteral("The parameters pFileName and pNewFileName may not be empty."));
  pOptions.RemovedFolderCount = 0;
  const QString lSourceFolder = ParentOf(pFileName);
  const TFileTimeStamps lSourceStamps =
    (pOptions.Flags & TFileMoveOptions::KeepTimeStamps) ? TryGetTimeStamps(pFileName) : TFileTimeStamps();
  TOwner lOwner;
  if (pOptions.Flags & TFileMoveOptions::KeepOwnerAndACL) {
    lOwner = ReadOwner(pFileName);
    if (!lOwner.Known) {
      const uint32_t lCode = GetLastError();
      throw EFileSecurityRecieveError(ResStr("File owner could not be queried.") + u' '
                                        + EOSError::CreateFromCode(lCode).MessageWithoutPath(),
                                      lCode);
    }
  }
  const QString lTargetFolder = ParentOf(pNewFileName);
  if (pOptions.CreateTargetFolder)
    ForceFolders(lTargetFolder);
  const TFileTimeStamps lFolderStamps = (pOptions.Flags & TFileMoveOptions::KeepTimeStamps) && !lTargetFolder.isEmpty()
                                          ? TryGetTimeStamps(lTargetFolder)
                                          : TFileTimeStamps();
  uint32_t lCode = MoveWithRetries(pFileName, pNewFileName, pOptions.MoveFlags, 4);
  if (lCode == ERROR_ACCESS_DENIED && pOptions.TakeOwnershipOnAccessDenied && !lTargetFolder.isEmpty()) {
    TakeOwnership(lTargetFolder);
    lCode = MoveWithRetries(pFileName, pNewFileName, pOptions.MoveFlags, 4);
  }
  if (lCode != 0)
    RaiseCode(lCode, pFileName);
  if (pOptions.LinkType != TLinkType::ltNone)
    CreateLink(pFileName, pNewFileName, pOptions.LinkType, pOptions.Flags & TFileMoveOptions::KeepTimeStamps);
  else if (pOptions.RemoveEmptiedFolders)
    pOptions.RemovedFolderCount = RemoveEmptyFolders(lSourceFolder);
  auto lRestoreTimes = [&] {
    if (lSourceStamps.HasAny())
      SetTimeStamps(pNewFileName, lSourceStamps, false, 4);
    if (lFolderStamps.HasAny())
      TrySetTimeStamps(lTargetFolder, lFolderStamps, 4);
  };
  try {
    if (pOptions.Flags & TFileMoveOptions::KeepOwnerAndACL)
      ApplyOwner(pNewFileName, lOwner);
  } catch (...) {
    lRestoreTimes();
    throw;
  }
  lRestoreTimes();
}

void TFile::MoveWithDefaults(const QString& pFileName, const QString& pNewFileName)
{
  TFileMoveOptions lOptions = TFileMoveOptions::Default();
  Move(pFileName, pNewFileName, lOptions);
}

void TFile::CreateLink(const QString& pLinkPath, const QString& pTargetPath, TLinkType& pLinkType,
                       bool pCopyTimeStamps)
{
  QString lLinkPath = pLinkPath;
  switch (pLinkType) {
  case TLinkType::ltHardLink:
    CreateHardLink(pLinkPath, pTargetPath);
    break;
  case TLinkType::ltSymbolicLink:
    CreateSymbolicLink(pLinkPath, pTargetPath);
    break;
  case TLinkType::ltShortCut:
    // Shell shortcuts have no Linux form.
    SetLastError(ERROR_NOT_SUPPORTED);
    RaiseLastOSError(ERROR_NOT_SUPPORTED);
  case TLinkType::ltAuto:
    try {
      CreateHardLink(pLinkPath, pTargetPath);
      pLinkType = TLinkType::ltHardLink;
    } catch (const EOSError&) {
      CreateSymbolicLink(pLinkPath, pTargetPath);
      pLinkType = TLinkType::ltSymbolicLink;
    }
    break;
  default:
    throw EUnknownEnumException::CreateForValue(pLinkType);
  }
  if (pCopyTimeStamps && pLinkType == TLinkType::ltSymbolicLink) {
    const TFileTimeStamps lStamps = GetTimeStamps(pTargetPath);
    TAtPath lLink(lLinkPath);
    const timespec lTimes[2] = {ToTimespec(lStamps.LastAccess), ToTimespec(lStamps.LastChange)};
    if (lLink.Error() == 0 && ::utimensat(lLink.Dir(), lLink.Name(), lTimes, AT_SYMLINK_NOFOLLOW) != 0)
      RaiseErrno(errno, lLinkPath);
  }
}

QString TFile::EnsureShortcutExtension(const QString& pPath)
{
  for (const char* lExtension : {".pif", ".lnk", ".url"})
    if (pPath.endsWith(QLatin1StringView(lExtension), Qt::CaseInsensitive))
      return pPath;
  if (pPath.endsWith(QLatin1StringView(".com"), Qt::CaseInsensitive))
    return pPath + QStringLiteral(".pif");
  return pPath + QStringLiteral(".lnk");
}

// --- Time stamps ------------------------------------------------------------------------------

TFileTimeStamps TFile::GetTimeStamps(const QString& pPath)
{
  struct statx lStat;
  if (const int lErrno = Statx(pPath, false, STATX_ATIME | STATX_MTIME | STATX_BTIME, lStat))
    RaiseErrno(lErrno, pPath);
  TFileTimeStamps lStamps;
  lStamps.LastAccess = TQivFileTime::FromStatxTimestamp(lStat.stx_atime);
  lStamps.LastChange = TQivFileTime::FromStatxTimestamp(lStat.stx_mtime);
  if (lStat.stx_mask & STATX_BTIME)
    lStamps.Creation = TQivFileTime::FromStatxTimestamp(lStat.stx_btime);
  return lStamps;
}

TQivFileTime TFile::GetTimeStamp(const QString& pPath, const TShellColumnId& pColumnId)
{
  if (TMetaDataHelper::IsViewType(pColumnId, vt_LastAccess))
    return GetTimeStamps(pPath).LastAccess;
  if (TMetaDataHelper::IsViewType(pColumnId, vt_LastChange))
    return GetTimeStamps(pPath).LastChange;
  if (TMetaDataHelper::IsViewType(pColumnId, vt_CreationDate))
    return GetTimeStamps(pPath).Creation;
  return TQivFileTime();
}

TFileTimeStamps TFile::TryGetTimeStamps(const QString& pPath)
{
  try {
    return GetTimeStamps(pPath);
  } catch (const EOSError&) {
    return TFileTimeStamps::Empty();
  }
}

void TFile::SetTimeStamps(const QString& pPath, const TFileTimeStamps& pStamps, bool pCreate, int pRetryCount)
{
  for (;;) {
    uint32_t lCode = TFaultInjection::Take(TFaultPoint::SetTimeStamps, pPath);
    if (lCode != 0)
      SetLastError(lCode);
    else if (pCreate && !Exists(pPath) && !DirectoryExists(pPath)) {
      ForceFolders(ParentOf(pPath));
      TDescriptor lCreated(OpenAt(pPath, O_WRONLY | O_CREAT, 0666));
      if (lCreated.Get() < 0)
        lCode = SetLastErrorFromErrno(errno);
    }
    if (lCode == 0) {
      TAtPath lPath(pPath);
      const timespec lTimes[2] = {ToTimespec(pStamps.LastAccess), ToTimespec(pStamps.LastChange)};
      if (lPath.Error() != 0)
        lCode = SetLastErrorFromErrno(lPath.Error());
      else if (::utimensat(lPath.Dir(), lPath.Name(), lTimes, 0) != 0)
        lCode = SetLastErrorFromErrno(errno);
    }
    if (lCode == 0)
      return;
    if (lCode != ERROR_SHARING_VIOLATION || pRetryCount <= 0)
      RaiseCode(lCode, pPath);
    TMessageManager::Write(FormatText(QStringLiteral("ERROR_SHARING_VIOLATION for file \"{0}\" while trying to set time "
                                                     "stamps. Start a retry with random sleep (retry count {1})"),
                                      pPath, QString::number(pRetryCount)),
                           TMessageLevel::mlDebug);
    SleepBeforeRetry();
    --pRetryCount;
  }
}

bool TFile::TrySetTimeStamps(const QString& pPath, const TFileTimeStamps& pStamps, int pRetryCount)
{
  try {
    SetTimeStamps(pPath, pStamps, false, pRetryCount);
    return true;
  } catch (const EOSError&) {
    return false;
  }
}

void TFile::SetTimeStamp(const QString& pPath, TQivFileTime pTime, uint8_t pKinds, bool pCreate)
{
  TFileTimeStamps lStamps;
  if (pKinds & 1)
    lStamps.LastAccess = pTime;
  if (pKinds & 2)
    lStamps.LastChange = pTime;
  if (pKinds & 4)
    lStamps.Creation = pTime;
  SetTimeStamps(pPath, lStamps, pCreate, 0);
}

void TFile::Touch(const QString& pPath, bool pOnlyAccess)
{
  SetTimeStamp(pPath, TQivFileTime::Now(), pOnlyAccess ? 1 : 3, true);
}

TFile::TRetryPauseHandler TFile::SetRetryPauseHandler(TRetryPauseHandler pHandler)
{
  return gRetryPause.exchange(pHandler ? pHandler : &SleepFor);
}

// --- Owners -------------------------------------------------------------------------------------

namespace {

const QString& UserSidPrefix()
{
  static const QString sPrefix = QStringLiteral("S-1-22-1-");
  return sPrefix;
}

const QString& GroupSidPrefix()
{
  static const QString sPrefix = QStringLiteral("S-1-22-2-");
  return sPrefix;
}

// User names by user id, looked up once per process (ids without a name keep their number).
class TUserNames
{
public:
  QString NameOf(uid_t pUser)
  {
    {
      std::lock_guard lGuard(fLock);
      const auto lFound = fNames.constFind(pUser);
      if (lFound != fNames.constEnd())
        return *lFound;
    }
    const QString lName = LookUp(pUser);
    std::lock_guard lGuard(fLock);
    fNames.insert(pUser, lName);
    return lName;
  }

private:
  static QString LookUp(uid_t pUser)
  {
    std::vector<char> lBuffer(16384);
    for (;;) {
      passwd lEntry{};
      passwd* lResult = nullptr;
      const int lError = ::getpwuid_r(pUser, &lEntry, lBuffer.data(), lBuffer.size(), &lResult);
      if (lError == ERANGE && lBuffer.size() < (1u << 20)) {
        lBuffer.resize(lBuffer.size() * 2);
        continue;
      }
      return lError == 0 && lResult ? DecodeFileName(lResult->pw_name) : QString::number(pUser);
    }
  }

  std::mutex fLock;
  QHash<uid_t, QString> fNames;
};

TUserNames& UserNames()
{
  static TUserNames* sNames = new TUserNames(); // lives until the process ends
  return *sNames;
}

bool UserIdOfName(const QString& pName, uid_t& pUser)
{
  const QByteArray lName = EncodeFileName(pName);
  std::vector<char> lBuffer(16384);
  for (;;) {
    passwd lEntry{};
    passwd* lResult = nullptr;
    const int lError = ::getpwnam_r(lName.constData(), &lEntry, lBuffer.data(), lBuffer.size(), &lResult);
    if (lError == ERANGE && lBuffer.size() < (1u << 20)) {
      lBuffer.resize(lBuffer.size() * 2);
      continue;
    }
    if (lError != 0 || !lResult)
      return false;
    pUser = lResult->pw_uid;
    return true;
  }
}

// A decimal id after pPrefix (or alone, with an empty prefix).
bool ParseId(const QString& pText, const QString& pPrefix, uint32_t& pId)
{
  if (!pText.startsWith(pPrefix) || pText.size() == pPrefix.size())
    return false;
  const QStringView lDigits = QStringView(pText).mid(pPrefix.size());
  for (QChar lChar : lDigits)
    if (lChar < u'0' || lChar > u'9')
      return false;
  bool lOk = false;
  pId = lDigits.toUInt(&lOk);
  return lOk;
}

// The owning user and group, links followed; 0 or the Windows code (also the last error).
uint32_t ReadOwnerIds(const QString& pPath, uid_t& pUser, gid_t& pGroup)
{
  struct statx lStat;
  if (const int lErrno = Statx(pPath, true, STATX_UID | STATX_GID, lStat))
    return SetLastErrorFromErrno(lErrno);
  pUser = lStat.stx_uid;
  pGroup = lStat.stx_gid;
  SetLastError(0);
  return 0;
}

} // namespace

QString TFile::UserSidText(uid_t pUser)
{
  return UserSidPrefix() + QString::number(pUser);
}

QString TFile::GroupSidText(gid_t pGroup)
{
  return GroupSidPrefix() + QString::number(pGroup);
}

uint32_t TFile::GetOwnerSid(const QString& pPath, QString& pSid)
{
  pSid.clear();
  uid_t lUser = 0;
  gid_t lGroup = 0;
  const uint32_t lCode = ReadOwnerIds(pPath, lUser, lGroup);
  if (lCode == 0)
    pSid = UserSidText(lUser);
  return lCode;
}

QString TFile::GetOwnerSidText(const QString& pPath)
{
  QString lSid;
  return GetOwnerSid(pPath, lSid) == 0 ? lSid : QString();
}

QString TFile::GetOwner(const QString& pPath)
{
  uid_t lUser = 0;
  gid_t lGroup = 0;
  if (const uint32_t lCode = ReadOwnerIds(pPath, lUser, lGroup))
    RaiseCode(lCode, pPath);
  return UserNames().NameOf(lUser);
}

QString TFile::GetOwnerText(const QString& pPath)
{
  if (TPath::IsNetworkRoot(pPath) || TQivPathList::IsUncServer(pPath))
    return QString();
  try {
    return GetOwner(pPath);
  } catch (const EOSError& lError) {
    return FormatText(QStringLiteral("{0}: {1}"), ResStr("Error"), SysErrorMessage(lError.ErrorCode));
  }
}

void TFile::SetOwner(const QString& pPath, const QString& pAccountName)
{
  uint32_t lId = 0;
  if (ParseId(pAccountName, UserSidPrefix(), lId) || ParseId(pAccountName, GroupSidPrefix(), lId)) {
    SetOwnerSid(pPath, pAccountName);
    return;
  }
  uid_t lUser = 0;
  // A name, a name after a domain part ("host\\user"), or a user id.
  const QString lName = pAccountName.mid(pAccountName.lastIndexOf(u'\\') + 1);
  if (!(UserIdOfName(pAccountName, lUser) || (lName != pAccountName && UserIdOfName(lName, lUser))
        || (ParseId(pAccountName, QString(), lId) && (lUser = lId, true)))) {
    SetLastError(ERROR_NONE_MAPPED);
    RaiseCode(ERROR_NONE_MAPPED, pPath);
  }
  SetOwnerSid(pPath, UserSidText(lUser));
}

void TFile::SetOwnerSid(const QString& pPath, const QString& pSid)
{
  uint32_t lId = 0;
  uid_t lUser = uid_t(-1);
  gid_t lGroup = gid_t(-1);
  if (ParseId(pSid, UserSidPrefix(), lId))
    lUser = lId;
  else if (ParseId(pSid, GroupSidPrefix(), lId))
    lGroup = lId;
  else {
    SetLastError(ERROR_INVALID_SID);
    RaiseCode(ERROR_INVALID_SID, pPath);
  }
  if (const uint32_t lInjected = TFaultInjection::Take(TFaultPoint::ChangeOwner, pPath)) {
    SetLastError(lInjected);
    RaiseCode(lInjected, pPath);
  }
  TAtPath lPath(pPath);
  if (lPath.Error() != 0)
    RaiseErrno(lPath.Error(), pPath);
  if (::fchownat(lPath.Dir(), lPath.Name(), lUser, lGroup, 0) != 0)
    RaiseErrno(errno, pPath);
}

void TFile::TakeOwnership(const QString& pPath)
{
  TPrivilege::GetPrivilege(QStringLiteral("SeTakeOwnershipPrivilege"));
  SetOwnerSid(pPath, UserSidText(::geteuid()));
  struct statx lStat;
  if (const int lErrno = Statx(pPath, true, STATX_TYPE | STATX_MODE, lStat))
    RaiseErrno(lErrno, pPath);
  const mode_t lFull = S_IRUSR | S_IWUSR | (S_ISDIR(lStat.stx_mode) ? S_IXUSR : 0);
  if ((lStat.stx_mode & lFull) != lFull)
    if (const uint32_t lCode = ChangeMode(pPath, (lStat.stx_mode & 07777) | lFull))
      RaiseCode(lCode, pPath);
}

bool TFile::TryTakeOwnership(const QString& pPath)
{
  try {
    TakeOwnership(pPath);
    return true;
  } catch (const EOSError&) {
    return false;
  }
}

// --- Backups, whole files, extensions -------------------------------------------------------

QString TFile::CreateBackup(const QString& pPath, int pNumberOfBackups, const Ref<IQivFileOperationLogFile>& pLog)
{
  return RotateBackups(pPath, QStringLiteral("bak"), pNumberOfBackups, pLog);
}

QString TFile::RotateBackups(const QString& pPath, const QString& pTag, int pCount,
                             const Ref<IQivFileOperationLogFile>& pLog)
{
  if (!Exists(pPath))
    {
    SetLastError(ERROR_FILE_NOT_FOUND);
    RaiseCode(ERROR_FILE_NOT_FOUND, pPath);
  }
  const qsizetype lExtensionStart = ExtensionStart(pPath);
  const QString lBase = pPath.left(lExtensionStart);
  const QString lExtension = pPath.mid(lExtensionStart);
  const QString lTag = pTag.startsWith(u'.') ? pTag : u'.' + pTag;
  auto lBackup = [&](int pNumber) { return lBase + lTag + QString::number(pNumber) + lExtension; };
  TryDelete(lBackup(pCount - 1), true);
  int lFirstMissing = 0;
  while (lFirstMissing < pCount && Exists(lBackup(lFirstMissing)))
    ++lFirstMissing;
  if (pCount > 1 && lFirstMissing > 0)
    for (int lNumber = lFirstMissing; lNumber >= 1; --lNumber) {
      MoveWithDefaults(lBackup(lNumber - 1), lBackup(lNumber));
      if (pLog)
        pLog->LogOperation(true, ResStr("Rename old backup"), lBackup(lNumber - 1), lBackup(lNumber), ResStr("Success."));
    }
  Copy(pPath, lBackup(0), true);
  if (pLog)
    pLog->LogOperation(true, ResStr("Back up existing"), pPath, lBackup(0), ResStr("Success."));
  return lBackup(0);
}

uint32_t TFile::TryOpenRegularFile(const QString& pPath, int& pHandle)
{
  pHandle = -1;
  TAtPath lPath(pPath);
  if (lPath.Error() != 0)
    return SetLastErrorFromErrno(lPath.Error());
  const int lHandle = OpenRegularFileAt(lPath.Dir(), lPath.Name());
  if (lHandle < 0)
    return SetLastErrorFromErrno(errno);
  pHandle = lHandle;
  return 0;
}

QByteArray TFile::ReadAllBytes(const QString& pPath, int64_t pMaxSize)
{
  int lHandle = -1;
  if (const uint32_t lCode = TryOpenRegularFile(pPath, lHandle))
    RaiseCode(lCode, pPath);
  TDescriptor lFile(lHandle);
  return ReadAllBytesByHandle(lFile.Get(), pPath, pMaxSize);
}

QByteArray TFile::ReadAllBytesByHandle(int pHandle, const QString& pPath, int64_t pMaxSize)
{
  struct stat lStat;
  if (::fstat(pHandle, &lStat) != 0)
    RaiseErrno(errno, pPath);
  if (!S_ISREG(lStat.st_mode))
    RaiseErrno(S_ISDIR(lStat.st_mode) ? EISDIR : EOPNOTSUPP, pPath);
  QByteArray lBytes;
  if (!ReadRegularFile(pHandle, pMaxSize, lBytes))
    RaiseErrno(errno, pPath);
  return lBytes;
}

QString TFile::ReadText(const QString& pPath, bool pKeepAccessDate, int pMaxLines, int pSkipLines)
{
  TQivFileTime lAccess;
  if (pKeepAccessDate)
    lAccess = TryGetTimeStamps(pPath).LastAccess;
  QString lPath = pPath;
  if (lPath.size() >= 2 && lPath.startsWith(u'"') && lPath.endsWith(u'"'))
    lPath = lPath.mid(1, lPath.size() - 2);
  const QByteArray lBytes = ReadAllBytes(lPath);
  QString lText;
  if (lBytes.startsWith("\xFF\xFE"))
    lText = QStringDecoder(QStringDecoder::Utf16LE).decode(lBytes.mid(2));
  else if (lBytes.startsWith("\xFE\xFF"))
    lText = QStringDecoder(QStringDecoder::Utf16BE).decode(lBytes.mid(2));
  else if (lBytes.startsWith("\xEF\xBB\xBF"))
    lText = QString::fromUtf8(lBytes.mid(3));
  else
    lText = QStringDecoder("windows-1252").decode(lBytes);
  while (lText.endsWith(QStringLiteral("\r\n")))
    lText.chop(2);
  if (pMaxLines != -1 || pSkipLines != 0) {
    QStringList lLines = lText.split(QStringLiteral("\r\n"));
    lLines.remove(0, std::min<qsizetype>(std::max(pSkipLines, 0), lLines.size()));
    if (pMaxLines >= 0 && pMaxLines < lLines.size())
      lLines.resize(pMaxLines);
    lText = lLines.join(QStringLiteral("\r\n"));
  }
  if (pKeepAccessDate && lAccess.IsValid()) {
    try {
      SetTimeStamp(lPath, lAccess, 1, false);
    } catch (const EOSError&) {
    }
  }
  return lText;
}

void TFile::WriteText(const QString& pPath, const QString& pText, bool pAppend)
{
  WriteTextWithEncoding(pPath, pText, pAppend, QStringLiteral("UTF-8"));
}

void TFile::WriteTextWithEncoding(const QString& pPath, const QString& pText, bool pAppend, const QString& pEncoding)
{
  if (pAppend && pText.isEmpty())
    return;
  ForceFolders(ParentOf(pPath));
  // Appending writes with O_APPEND: every write lands at the end as it is then, also when
  // other processes append to the same file (a log shared by several runs). The lock
  // makes the byte-order mark of a new file and the text one step for those writers.
  TDescriptor lHandle(OpenAt(pPath, pAppend ? (O_RDWR | O_CREAT | O_APPEND) : (O_WRONLY | O_CREAT | O_TRUNC), 0666));
  if (lHandle.Get() < 0)
    RaiseLastOSError(SetLastErrorFromErrno(errno));
  if (pAppend)
    while (::flock(lHandle.Get(), LOCK_EX) != 0 && errno == EINTR) {
    }
  QString lEncoding = pEncoding;
  struct stat lStat;
  const off_t lSize = ::fstat(lHandle.Get(), &lStat) == 0 ? lStat.st_size : 0;
  if (pAppend && lEncoding.isEmpty() && lSize > 0) {
    char lHead[4] = {};
    const QByteArray lStart(lHead, std::max<ssize_t>(0, ::pread(lHandle.Get(), lHead, 4, 0)));
    const QByteArray lRead(lHead, 4);
    if (lRead.startsWith("\xFF\xFE"))
      lEncoding = QStringLiteral("UTF-16LE");
    else if (lRead.startsWith("\xFE\xFF"))
      lEncoding = QStringLiteral("UTF-16BE");
    else if (lRead.startsWith("\xEF\xBB\xBF"))
      lEncoding = QStringLiteral("UTF-8");
  }
  QByteArray lBytes;
  if (lEncoding.isEmpty()) {
    lBytes = QStringEncoder("windows-1252").encode(pText);
  } else {
    QStringEncoder lEncoder(lEncoding.toLatin1().constData(),
                            lSize == 0 ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    lBytes = lEncoder.encode(pText);
  }
  for (qsizetype lDone = 0; lDone < lBytes.size();) {
    const ssize_t lWritten = ::write(lHandle.Get(), lBytes.constData() + lDone, lBytes.size() - lDone);
    if (lWritten < 0) {
      if (errno == EINTR)
        continue;
      RaiseLastOSError(SetLastErrorFromErrno(errno));
    }
    lDone += lWritten;
  }
}

void TFile::SetShortcutRunAsAdministrator(const QString& pPath)
{
  if (!HasExtension(pPath, QStringLiteral(".lnk")))
    return;
  SetLastError(ERROR_NOT_SUPPORTED);
  RaiseCode(ERROR_NOT_SUPPORTED, pPath);
}

bool TFile::HasExtension(const QString& pPath, const QString& pExtension)
{
  QString lPath = pPath;
  if (lPath.endsWith(u'/'))
    lPath.chop(1);
  const QString lWanted = pExtension.startsWith(u'.') ? pExtension : u'.' + pExtension;
  return lPath.mid(ExtensionStart(lPath)).compare(lWanted, Qt::CaseInsensitive) == 0;
}

bool TFile::HasAnyExtension(const QString& pPath, const QStringList& pExtensions)
{
  for (const QString& lExtension : pExtensions)
    if (HasExtension(pPath, lExtension))
      return true;
  return false;
}

bool TFile::IsExcelFile(const QString& pPath)
{
  return HasAnyExtension(pPath, {QStringLiteral(".xls"), QStringLiteral(".xlsx"), QStringLiteral(".xlsm")});
}

bool TFile::IsImageFile(const QString& pPath)
{
  return HasAnyExtension(pPath, {QStringLiteral(".bmp"), QStringLiteral(".jpg"), QStringLiteral(".png"),
                                 QStringLiteral(".jpeg"), QStringLiteral(".gif")});
}

bool TFile::IsHTMLFile(const QString& pPath)
{
  return HasAnyExtension(pPath, {QStringLiteral(".html"), QStringLiteral(".htm")});
}

// --- Metadata -----------------------------------------------------------------------------------

uint64_t TFile::GetFileReferenceNumber(const QString& pPath)
{
  struct statx lStat;
  int lErrno = Statx(pPath, false, STATX_INO, lStat);
  if (lErrno != 0 && TSystem::IsAccessDeniedError(WindowsErrorFromErrno(lErrno)))
    TPrivilege::GetBackupPrivilege(); // asks at most every 500 ms
  if (lErrno != 0)
    lErrno = Statx(pPath, false, STATX_INO, lStat);
  if (lErrno != 0)
    RaiseLastOSError(SetLastErrorFromErrno(lErrno));
  return lStat.stx_ino;
}

int64_t TFile::FileReferenceToRecordNumber(int64_t pReference) noexcept
{
  return pReference == -1 ? -1 : (pReference & 0xFFFFFFFFFFFFLL);
}

int64_t TFile::GetMftRecordNumber(const QString& pPath)
{
  return FileReferenceToRecordNumber(int64_t(GetFileReferenceNumber(pPath)));
}

uint32_t TFile::GetHardLinkCount(const QString& pPath, uint32_t pDefault)
{
  TDescriptor lHandle(OpenMetadataHandle(pPath));
  if (lHandle.Get() < 0)
    return pDefault;
  return GetHardLinkCountByHandle(lHandle.Get(), pDefault);
}

uint32_t TFile::GetHardLinkCountByHandle(int pHandle, uint32_t pDefault)
{
  struct stat lStat;
  // A folder's link count counts its subfolders, not hard links.
  if (pHandle < 0 || ::fstat(pHandle, &lStat) != 0 || S_ISDIR(lStat.st_mode))
    return pDefault;
  return lStat.st_nlink;
}

int64_t TFile::GetAlternateStreamsSize(const QString& pPath)
{
  // Extended attributes are read by path; a path too long for that has none we can see.
  const QByteArray lPath = EncodeFileName(pPath);
  QByteArray lNames(4096, Qt::Uninitialized);
  ssize_t lLength = ::llistxattr(lPath.constData(), lNames.data(), lNames.size());
  if (lLength < 0 && errno == ERANGE) {
    lLength = ::llistxattr(lPath.constData(), nullptr, 0);
    if (lLength > 0) {
      lNames.resize(lLength);
      lLength = ::llistxattr(lPath.constData(), lNames.data(), lNames.size());
    }
  }
  int64_t lSum = 0;
  for (const QByteArray& lName : QByteArray::fromRawData(lNames.constData(), std::max<ssize_t>(lLength, 0)).split('\0'))
    if (lName.startsWith("user.")) {
      const ssize_t lSize = ::lgetxattr(lPath.constData(), lName.constData(), nullptr, 0);
      if (lSize > 0)
        lSum += lSize;
    }
  return lSum;
}

namespace {

// The "user." extended attributes of a descriptor: calls pSize with each value's size.
// A metadata (O_PATH) descriptor is reached through its /proc link.
template <class TOnValue>
void ForEachUserAttribute(int pHandle, TOnValue pOnValue)
{
  const QByteArray lProcPath = "/proc/self/fd/" + QByteArray::number(pHandle);
  auto lList = [&](char* pNames, size_t pSize) {
    const ssize_t lLength = ::flistxattr(pHandle, pNames, pSize);
    return lLength < 0 && errno == EBADF ? ::listxattr(lProcPath.constData(), pNames, pSize) : lLength;
  };
  auto lGet = [&](const char* pName) {
    const ssize_t lSize = ::fgetxattr(pHandle, pName, nullptr, 0);
    return lSize < 0 && errno == EBADF ? ::getxattr(lProcPath.constData(), pName, nullptr, 0) : lSize;
  };
  ssize_t lLength = lList(nullptr, 0);
  if (lLength <= 0)
    return;
  QByteArray lNames(lLength, Qt::Uninitialized);
  lLength = lList(lNames.data(), lNames.size());
  for (const QByteArray& lName : QByteArray::fromRawData(lNames.constData(), std::max<ssize_t>(lLength, 0)).split('\0'))
    if (lName.startsWith("user.")) {
      const ssize_t lSize = lGet(lName.constData());
      if (lSize >= 0)
        pOnValue(int64_t(lSize));
    }
}

} // namespace

bool TFile::GetAlternateStreamsSizeByHandle(int pHandle, int64_t pMinimumAllocation, int64_t& pSizeSum,
                                            int64_t& pAllocationSum)
{
  bool lAny = false;
  ForEachUserAttribute(pHandle, [&](int64_t pSize) {
    lAny = true;
    pSizeSum += pSize;
    if (pSize >= pMinimumAllocation)
      pAllocationSum += pSize;
  });
  return lAny;
}

uint32_t TFile::GetHardLinkCountAndStreamsSize(const QString& pPath, int64_t& pStreamsSize, bool& pHasStreams)
{
  pHasStreams = false;
  TDescriptor lHandle(OpenMetadataHandle(pPath));
  if (lHandle.Get() < 0)
    return 1;
  const int64_t lStreams = GetAlternateStreamsSize(pPath);
  if (lStreams > 0) {
    pStreamsSize += lStreams;
    pHasStreams = true;
  }
  return GetHardLinkCountByHandle(lHandle.Get(), 1);
}

int64_t TFile::GetSize(const QString& pPath, bool pRaiseOnError)
{
  struct statx lStat;
  const int lErrno = pPath.isEmpty() ? ENOENT : Statx(pPath, false, STATX_SIZE, lStat);
  if (lErrno == 0)
    return int64_t(lStat.stx_size);
  if (pPath.isEmpty() && pRaiseOnError)
    throw EInvalidArgumentValue(QStringLiteral("pPathToObject"), QString(), QString());
  if (pRaiseOnError)
    RaiseErrno(lErrno, pPath);
  return cUnknownSize;
}

int64_t TFile::GetSizeOnDisk(const QString& pPath, bool pFallBackToSize)
{
  const uint32_t lAttributes = GetAttributes(pPath);
  const int64_t lSize =
    GetSizeOnDiskByAttributes(pPath, lAttributes == INVALID_FILE_ATTRIBUTES ? cAttributesUnknown : lAttributes);
  return lSize == cUnknownSize && pFallBackToSize ? GetSize(pPath, false) : lSize;
}

int64_t TFile::GetSizeOnDiskByAttributes(const QString& pPath, uint32_t pAttributes)
{
  const bool lKnown = !(pAttributes & cAttributesUnknown);
  if (lKnown && (pAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return 0;
  const bool lOffline = lKnown && (pAttributes & FILE_ATTRIBUTE_OFFLINE);
  if (lOffline) {
    const int64_t lSize = GetAllocationSizeByHandle(pPath);
    if (lSize != cUnknownSize)
      return lSize;
  }
  struct statx lStat;
  if (Statx(pPath, false, STATX_BLOCKS, lStat) == 0 && (lStat.stx_mask & STATX_BLOCKS))
    return int64_t(lStat.stx_blocks) * 512;
  int64_t lSize = GetAllocationSizeByHandle(pPath);
  if (lSize == cUnknownSize)
    lSize = GetAllocationSizeByShell(pPath);
  // An offline file always occupies something.
  return lSize == cUnknownSize && lOffline ? 1 : lSize;
}

int64_t TFile::GetAllocationSizeByHandle(const QString& pPath)
{
  TDescriptor lHandle(OpenMetadataHandle(pPath));
  struct stat lStat;
  if (lHandle.Get() < 0 || ::fstat(lHandle.Get(), &lStat) != 0)
    return cUnknownSize;
  return int64_t(lStat.st_blocks) * 512;
}

int64_t TFile::GetAllocationSizeByShell(const QString& /*pPath*/)
{
  return cUnknownSize;
}

bool TFile::IsEmptyFile(const QString& pPath, bool pDefault)
{
  if (!Exists(pPath))
    return pDefault;
  if (GetAttributes(pPath) & FILE_ATTRIBUTE_SPARSE_FILE)
    return GetSizeOnDisk(pPath, true) == 0;
  return GetSize(pPath, false) == 0;
}

uint8_t TFile::GetCompressionType(const QString& pPath)
{
  struct statx lStat;
  if (const int lErrno = Statx(pPath, false, STATX_TYPE, lStat))
    throw EOSError::CreateFromCode(SetLastErrorFromErrno(lErrno));
  return (lStat.stx_attributes & STATX_ATTR_COMPRESSED) ? 5 : 6;
}

void TFile::SetCompressionState(const QString& pPath, bool pUncompress)
{
  TDescriptor lHandle(OpenAt(pPath, O_RDONLY | O_NONBLOCK));
  if (lHandle.Get() < 0)
    RaiseErrno(errno, pPath);
  int lFlags = 0;
  if (::ioctl(lHandle.Get(), FS_IOC_GETFLAGS, &lFlags) != 0)
    RaiseCode(SetLastErrorFromErrno(errno == ENOTTY ? EOPNOTSUPP : errno), pPath);
  lFlags = pUncompress ? (lFlags & ~FS_COMPR_FL) : (lFlags | FS_COMPR_FL);
  if (::ioctl(lHandle.Get(), FS_IOC_SETFLAGS, &lFlags) != 0)
    RaiseCode(SetLastErrorFromErrno(errno == ENOTTY ? EOPNOTSUPP : errno), pPath);
}

void TFile::SetCompression(const QString& pPath, bool pUncompress, uint32_t& pAttributes)
{
  const bool lReadOnly = pAttributes & FILE_ATTRIBUTE_READONLY;
  if (lReadOnly)
    RemoveAttributes(pPath, FILE_ATTRIBUTE_READONLY);
  try {
    SetCompressionState(pPath, pUncompress);
  } catch (...) {
    if (lReadOnly)
      AddAttributes(pPath, FILE_ATTRIBUTE_READONLY);
    throw;
  }
  if (lReadOnly)
    AddAttributes(pPath, FILE_ATTRIBUTE_READONLY);
  if (pUncompress)
    pAttributes &= ~uint32_t(FILE_ATTRIBUTE_COMPRESSED);
  else
    pAttributes |= FILE_ATTRIBUTE_COMPRESSED;
}

uint32_t TFile::GetReparseTag(const QString& pPath)
{
  QString lPath = pPath;
  while (lPath.size() > 1 && lPath.endsWith(u'/'))
    lPath.chop(1);
  struct statx lStat;
  if (Statx(lPath, false, STATX_TYPE, lStat) != 0)
    return 0;
  if (S_ISLNK(lStat.stx_mode))
    return 0xA000000C; // IO_REPARSE_TAG_SYMLINK
  if ((lStat.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (lStat.stx_attributes & STATX_ATTR_MOUNT_ROOT))
    return 0xA0000003; // IO_REPARSE_TAG_MOUNT_POINT
  return 0;
}

bool TFile::IsCloudReparseTag(uint32_t pTag) noexcept
{
  return (pTag & 0x9000001A) == 0x9000001A && (pTag & 0x6FFF0FE5) == 0;
}

bool TFile::IsBelowCloudReparsePoint(const QString& pPath)
{
  for (QString lPath = pPath; !lPath.isEmpty(); lPath = ParentOf(lPath))
    if (IsCloudReparseTag(GetReparseTag(lPath)))
      return true;
  return false;
}

TQivFileTime TFile::GetApplicationFileDate()
{
  static std::atomic<uint64_t> sCached{0}; // 0 until the first success
  if (const uint64_t lCached = sCached.load(std::memory_order_acquire))
    return TQivFileTime(lCached);
  try {
    const TQivFileTime lTime = GetTimeStamps(TSystem::GetExecutingFile()).LastChange;
    sCached.store(lTime.Date, std::memory_order_release);
    return lTime;
  } catch (const EOSError&) {
    return TQivFileTime();
  }
}

// --- Links ---------------------------------------------------------------------------------------

namespace {

// readlink of the item itself: the target, or empty with the last error set.
QString ReadLink(const QString& pPath)
{
  TAtPath lPath(pPath);
  if (lPath.Error() != 0) {
    SetLastErrorFromErrno(lPath.Error());
    return QString();
  }
  QByteArray lBuffer(4096, Qt::Uninitialized);
  for (;;) {
    const ssize_t lLength = ::readlinkat(lPath.Dir(), lPath.Name(), lBuffer.data(), lBuffer.size());
    if (lLength < 0) {
      if (errno == EINVAL)
        SetLastError(ERROR_NOT_A_REPARSE_POINT);
      else
        SetLastErrorFromErrno(errno);
      return QString();
    }
    if (lLength < lBuffer.size()) {
      SetLastError(0);
      return DecodeFileName(lBuffer.constData(), lLength);
    }
    lBuffer.resize(lBuffer.size() * 2);
  }
}

} // namespace

QString TFile::ResolveLinkTarget(const QString& pPath, bool pResolveShortcuts, bool pResolveParents)
{
  TLinkResolutionResult lCached;
  if (pResolveParents && LinkCache().TryGet(pPath, lCached)) {
    SetLastError(lCached.ErrorCode);
    return lCached.Destination;
  }
  QString lResult = ReadLink(pPath);
  if (pResolveParents && lResult.isEmpty()) {
    const uint32_t lError = GetLastError();
    const QString lParent = ParentOf(pPath);
    if (!lParent.isEmpty() && lParent != pPath) {
      const QString lParentTarget = ResolveLinkTarget(lParent, pResolveShortcuts, true);
      if (!lParentTarget.isEmpty())
        lResult = JoinPath(lParentTarget, NameOf(pPath));
    }
    SetLastError(lError);
  }
  if (pResolveParents)
    LinkCache().Set(pPath, TLinkResolutionResult{lResult, GetLastError()});
  return lResult;
}

QString TFile::GetLinkTarget(const QString& pPath, bool pResolveShortcuts)
{
  QString lResult = ResolveLinkTarget(pPath, pResolveShortcuts, false);
  const uint32_t lError = GetLastError();
  if (lError == ERROR_NOT_FOUND) {
    const QString lTarget = ResolveLinkTarget(pPath, pResolveShortcuts, true);
    if (lTarget.isEmpty())
      return QString();
    if (lTarget != pPath)
      return ResolveLinkTarget(lTarget, pResolveShortcuts, false);
    return lResult;
  }
  SetLastError(lError);
  return lResult;
}

QString TFile::GetDfsTarget(const QString& /*pPath*/)
{
  SetLastError(ERROR_NOT_SUPPORTED);
  return QString();
}

bool TFile::TryGetCachedLinkResolution(const QString& pPath, TLinkResolutionResult& pResult)
{
  return LinkCache().TryGet(pPath, pResult);
}

// --- TStreamWriterHelper ---------------------------------------------------------------------------

void TStreamWriterHelper::WriteStream(QTextStream& pWriter, const QByteArray& pStream)
{
  pWriter.flush();
  QIODevice* lDevice = pWriter.device();
  if (!lDevice)
    throw EInvalidOperation(QStringLiteral("The text writer has no stream to write to."));
  if (lDevice->write(pStream) != pStream.size())
    throw EStreamError(QStringLiteral("Stream write error"));
}
