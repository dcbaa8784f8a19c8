#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/diagnostics/Qiv.Messages.MessageManager.h"
#include "core/files/Qiv.IO.AtPath.h"
#include "core/files/Qiv.IO.FaultInjection.h"
#include "core/files/Qiv.IO.Files.Internal.h"
#include "core/files/Qiv.IO.Files.Temporary.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.Security.Privileges.h"
#include "core/paths/Qiv.Shell.PathUtils.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.Files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace QivFilesInternal;

namespace {

// Whether the file of pStat may hold a hole: fewer blocks than its size takes. One without
// is copied as one stretch of data, without asking where its data and holes lie.
bool MayHaveHoles(const struct stat& pStat)
{
  return off_t(pStat.st_blocks) * 512 < pStat.st_size;
}

// Copies the data of pSource to pTarget, keeping holes (where pMayHaveHoles). pTarget holds
// nothing yet. Returns 0 or an errno.
int CopyData(int pSource, int pTarget, off_t pSize, bool pMayHaveHoles)
{
  off_t lOffset = 0;
  off_t lEnd = 0; // where the data written so far ends
  bool lUseCopyRange = true;
  // Only for the reads and writes: where the kernel copies, a file needs no buffer.
  QByteArray lBuffer;
  while (lOffset < pSize) {
    off_t lData = pMayHaveHoles ? ::lseek(pSource, lOffset, SEEK_DATA) : lOffset;
    if (lData < 0) {
      if (errno == ENXIO)
        break;         // only a hole is left
      lData = lOffset; // no hole support: copy everything
    }
    off_t lHole = pMayHaveHoles ? ::lseek(pSource, lData, SEEK_HOLE) : pSize;
    if (lHole < 0)
      lHole = pSize;
    off_t lPosition = lData;
    // The kernel copies the data itself where it can (also sharing extents on file
    // systems that do); any refusal falls back to reading and writing.
    while (lUseCopyRange && lPosition < lHole) {
      loff_t lIn = lPosition, lOut = lPosition;
      const ssize_t lCopied = ::copy_file_range(pSource, &lIn, pTarget, &lOut, size_t(lHole - lPosition), 0);
      if (lCopied > 0) {
        lPosition += lCopied;
        lEnd = lPosition;
        continue;
      }
      if (lCopied == 0)
        break; // the source ended early: the reads below find out
      if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP && errno != EPERM &&
          errno != ETXTBSY)
        return errno;
      lUseCopyRange = false;
    }
    if (lPosition < lHole && lBuffer.isEmpty())
      lBuffer = QByteArray(1 << 20, Qt::Uninitialized);
    while (lPosition < lHole) {
      const ssize_t lRead =
          ::pread(pSource, lBuffer.data(), std::min<off_t>(lBuffer.size(), lHole - lPosition), lPosition);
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
      lEnd = lPosition;
    }
    lOffset = lHole;
  }
  // A trailing hole, or a source that ended early, sets the size. A file whose data ends at
  // its size is not truncated: on ext4 a truncation marks the file to be flushed as it is
  // closed, which would write each copy out at once.
  if (lEnd == pSize)
    return 0;
  return ::ftruncate(pTarget, pSize) == 0 ? 0 : errno;
}

// A target opened to be copied into, emptied when it held something (an empty one is not
// truncated, see CopyData). 0 or the errno.
int EmptyTarget(int pTarget, const struct stat& pTargetStat)
{
  if (pTargetStat.st_size == 0)
    return 0;
  return ::ftruncate(pTarget, 0) == 0 ? 0 : errno;
}

// The permission bits a copy takes over by itself. Set-user-id, set-group-id and sticky
// belong to the source's owner: a copy made by another user (root above all) must not turn
// into a set-id program of its maker. They come back only with the owner (ApplyOwner).
constexpr mode_t cCopiedModeBits = 0777;

// Gives the copy pTarget the times of its source, to the nanosecond: always the
// modification time (as the Windows copy and `cp -a` keep it), the access time too with
// pAccessToo (as it was before the copy read the source). 0 or the errno.
int CopyTimes(int pTarget, const struct stat& pSource, bool pAccessToo)
{
  const timespec lTimes[2] = {pAccessToo ? pSource.st_atim : timespec{0, UTIME_OMIT}, pSource.st_mtim};
  return ::futimens(pTarget, lTimes) == 0 ? 0 : errno;
}

// A FIFO, a socket or a device node: its open alone can wait for ever (a FIFO without a
// writer) or act on a device, so such a file is never opened, only made anew.
bool IsSpecialFile(mode_t pMode)
{
  return S_ISFIFO(pMode) || S_ISSOCK(pMode) || S_ISCHR(pMode) || S_ISBLK(pMode);
}

// The special file pSource made anew at pTo: its type, permission bits, device number and
// times as CopyTimes gives them. Nothing that is at pTo is replaced (EEXIST), whatever
// pFailIfExists says. 0 or the errno.
int RecreateSpecialFile(const struct stat& pSource, const QString& pTo, bool pKeepTimes)
{
  TAtPath lTo(pTo);
  if (lTo.Error() != 0)
    return lTo.Error();
  const mode_t lBits = pSource.st_mode & cCopiedModeBits;
  if (::mknodat(lTo.Dir(), lTo.Name(), (pSource.st_mode & S_IFMT) | lBits, pSource.st_rdev) != 0)
    return errno;
  // The umask took its bits off; a link put there meanwhile is refused, not followed.
  if (::fchmodat(lTo.Dir(), lTo.Name(), lBits, AT_SYMLINK_NOFOLLOW) != 0)
    return errno;
  const timespec lTimes[2] = {pKeepTimes ? pSource.st_atim : timespec{0, UTIME_OMIT}, pSource.st_mtim};
  const int lTimesError = ::utimensat(lTo.Dir(), lTo.Name(), lTimes, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
  return pKeepTimes ? lTimesError : 0;
}

// The copy of one file; returns 0 or the errno (and which side failed in pTargetSide).
// The times follow CopyTimes; only a kept access time that fails is an error. The copy
// goes into pHeld when it is an open target (TFile::CopyInto), else into pTo, opened
// without following a link there (ELOOP). Into a held target the source is read only as
// the regular file at pFrom itself (a link there is refused with ELOOP, not followed), and
// pOpened, when given, receives the status of the very file read: the caller gives its
// owner and mode to the copy (then they are not set here).
// The same with the source pFromName in the folder descriptor pFromDir.
int CopyFileAt(int pFromDir, const char* pFromName, const QString& pTo, bool pFailIfExists, bool pKeepTimes,
               bool& pTargetSide, int pHeld, struct stat* pOpened)
{
  pTargetSide = false;
  struct stat lStat;
  // Only a regular file is opened, and without waiting on what was swapped in meanwhile.
  const bool lIntoHeld = pHeld >= 0;
  TDescriptor lSource(OpenRegularFileAt(pFromDir, pFromName, &lStat, !lIntoHeld, !lIntoHeld));
  if (lSource.Get() < 0) {
    const int lErrno = errno;
    if (lErrno != EOPNOTSUPP || ::fstatat(pFromDir, pFromName, &lStat, 0) != 0 || !IsSpecialFile(lStat.st_mode))
      return lErrno;
    pTargetSide = true;
    return RecreateSpecialFile(lStat, pTo, pKeepTimes);
  }
  pTargetSide = true;
  TDescriptor lOpened;
  if (pHeld < 0) {
    lOpened.Reset(
        OpenAt(pTo, O_WRONLY | O_CREAT | O_NOFOLLOW | (pFailIfExists ? O_EXCL : 0), lStat.st_mode & cCopiedModeBits));
    if (lOpened.Get() < 0)
      return errno;
    struct stat lTargetStat;
    if (::fstat(lOpened.Get(), &lTargetStat) != 0)
      return errno;
    if (lTargetStat.st_dev == lStat.st_dev && lTargetStat.st_ino == lStat.st_ino)
      return EINVAL; // a file onto itself
    if (const int lErrno = EmptyTarget(lOpened.Get(), lTargetStat))
      return lErrno;
  }
  const int lTarget = pHeld < 0 ? lOpened.Get() : pHeld;
  const int lError = CopyData(lSource.Get(), lTarget, lStat.st_size, MayHaveHoles(lStat));
  if (lError != 0)
    return lError;
  if (pOpened)
    *pOpened = lStat;
  else
    ::fchmod(lTarget, lStat.st_mode & cCopiedModeBits);
  const int lTimesError = CopyTimes(lTarget, lStat, pKeepTimes);
  return pKeepTimes ? lTimesError : 0;
}

int CopyFile(const QString& pFrom, const QString& pTo, bool pFailIfExists, bool pKeepTimes, bool& pTargetSide,
             int pHeld = -1, struct stat* pOpened = nullptr)
{
  pTargetSide = false;
  TAtPath lFrom(pFrom);
  if (lFrom.Error() != 0)
    return lFrom.Error();
  return CopyFileAt(lFrom.Dir(), lFrom.Name(), pTo, pFailIfExists, pKeepTimes, pTargetSide, pHeld, pOpened);
}

uint32_t CodeOfCopyErrno(int pErrno, bool pTargetSide)
{
  if (pErrno == EISDIR)
    return ERROR_ACCESS_DENIED;
  if (pErrno == ENOENT && pTargetSide)
    return ERROR_PATH_NOT_FOUND;
  return WindowsErrorFromErrno(pErrno, TErrnoContext::File);
}

// The copy of a file the process may not read, with the backup privilege (the capability
// to read any file). Returns 0 or the Windows code. The privilege is asked for at most
// every 500 ms process-wide; once the calling thread holds it, it is used without asking.
// The copy goes into pHeld as CopyFile's does.
uint32_t CopyWithBackupPrivilege(const QString& pFrom, const QString& pTo, bool pFailIfExists, bool pKeepTimes,
                                 int pHeld = -1)
{
  const QString lBackup = QStringLiteral("SeBackupPrivilege");
  if (!TPrivilege::IsPrivilegeEnabled(lBackup) && !TPrivilege::GetBackupPrivilege())
    return ERROR_ACCESS_DENIED;
  int lHandle = -1;
  if (const uint32_t lCode =
          TFile::TryCreateHandle(pFrom, 0x120089, FILE_SHARE_READ, OPEN_EXISTING,
                                 uint32_t(FILE_FLAG_BACKUP_SEMANTICS) | FILE_ATTRIBUTE_NORMAL, lHandle))
    return lCode;
  TDescriptor lSource(lHandle);
  struct stat lStat;
  if (::fstat(lSource.Get(), &lStat) != 0)
    return SetLastErrorFromErrno(errno);
  if (S_ISDIR(lStat.st_mode))
    return ERROR_ACCESS_DENIED;
  TDescriptor lOpened;
  if (pHeld < 0) {
    if (const uint32_t lCode = TFile::TryCreateHandle(pTo, 0x120116, 0, pFailIfExists ? CREATE_NEW : CREATE_ALWAYS,
                                                      FILE_ATTRIBUTE_NORMAL, lHandle))
      return lCode;
    lOpened.Reset(lHandle);
  }
  const int lTarget = pHeld < 0 ? lOpened.Get() : pHeld;
  if (const int lErrno = CopyData(lSource.Get(), lTarget, lStat.st_size, MayHaveHoles(lStat)))
    return SetLastErrorFromErrno(lErrno);
  ::fchmod(lTarget, lStat.st_mode & cCopiedModeBits);
  if (const int lErrno = CopyTimes(lTarget, lStat, pKeepTimes); lErrno != 0 && pKeepTimes)
    return SetLastErrorFromErrno(lErrno);
  return 0;
}

// One copy step; returns a second target to copy to, normally empty.
QString CopyStep(const QString& pFrom, const QString& pTo, bool pFailIfExists, uint8_t pFlags)
{
  const QString lTargetFolder = ParentOf(pTo);
  const TOwner lOwner = (pFlags & 1) ? ReadOwner(pFrom) : TOwner();
  // The file's own times are the copy's (CopyTimes); the target folder keeps its times.
  TFileTimeStamps lFolderStamps;
  if ((pFlags & 2) && !lTargetFolder.isEmpty())
    lFolderStamps = TFile::TryGetTimeStamps(lTargetFolder);
  bool lTargetSide = false;
  const int lErrno = CopyFile(pFrom, pTo, pFailIfExists, pFlags & 2, lTargetSide);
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
      lCode = CopyWithBackupPrivilege(pFrom, pTo, pFailIfExists, pFlags & 2);
    if (lCode != 0)
      RaiseLastOSError(lCode);
  }
  if (pFlags & 1)
    ApplyOwner(pTo, lOwner);
  if (lFolderStamps.HasAny())
    TFile::TrySetTimeStamps(lTargetFolder, lFolderStamps, 2);
  return QString();
}

// Flushes a file's data (or a folder's entries) to the disk; 0 or the errno.
int SyncPath(const QString& pPath, bool pFolder)
{
  // A special file has no data to flush (and is never opened); its entry goes with the folder's.
  struct statx lStat;
  if (!pFolder && StatDeepPath(pPath, TFollowLinks::No, STATX_TYPE, lStat) == 0 && IsSpecialFile(lStat.stx_mode))
    return 0;
  const TDescriptor lDescriptor(OpenAt(pPath, (pFolder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_NOFOLLOW));
  if (lDescriptor.Get() < 0)
    return errno;
  return ::fsync(lDescriptor.Get()) == 0 ? 0 : errno;
}

// The access and modification times of pStat in the form utimensat takes.
using TTimePair = std::array<timespec, 2>;
TTimePair AccessAndModificationTimes(const struct statx& pStat)
{
  return {timespec{pStat.stx_atime.tv_sec, pStat.stx_atime.tv_nsec},
          timespec{pStat.stx_mtime.tv_sec, pStat.stx_mtime.tv_nsec}};
}

// The temporary copies of this thread's moves to another file system that did not reach
// their place and could not be removed either (a file system that turned read-only): the
// failure of the move names them.
thread_local QStringList tLeftTemporaries;
// The same for copies that reached their place but whose source could not be removed then
// (a move of the same file by another run took it, or the source folder is read-only), and
// that could not be removed again either.
thread_local QStringList tLeftCopies;

// Removes pTemporary, a copy this program made under a fresh name (O_EXCL) that did not
// reach its place; one that stays is kept for the failure of the move to name.
void RemoveTemporary(const QString& pTemporary)
{
  if (TFile::TryDelete(pTemporary, false) != 0 && (TFile::Exists(pTemporary) || TPathUtils::IsReparsePoint(pTemporary)))
    tLeftTemporaries.append(pTemporary);
}

// Where the copy of a move that did not happen took a free name, it goes again (while the
// target is still that copy), so that the file is in one place, the source's; a copy that
// replaced a file, or that cannot be removed, stays and is named (tLeftCopies).
void TakeBackCopy(const QString& pTo, bool pReplace, const struct statx& pCopy)
{
  struct statx lPlaced;
  const TAtPath lTarget(pTo);
  const bool lStillOurs = lTarget.Error() == 0 &&
                          StatAt(lTarget.Dir(), lTarget.Name(), TFollowLinks::No, STATX_INO, lPlaced) == 0 &&
                          lPlaced.stx_ino == pCopy.stx_ino && lPlaced.stx_dev_major == pCopy.stx_dev_major &&
                          lPlaced.stx_dev_minor == pCopy.stx_dev_minor;
  if (lStillOurs && (pReplace || TFile::TryDelete(pTo, false) != 0))
    tLeftCopies.append(pTo);
}

// The copy's identity as TakeBackCopy compares it.
struct statx CopyIdentity(const TDeferredMove& pMove)
{
  struct statx lCopy
  {
  };
  lCopy.stx_ino = pMove.Inode;
  lCopy.stx_dev_major = pMove.DeviceMajor;
  lCopy.stx_dev_minor = pMove.DeviceMinor;
  return lCopy;
}

// The failure of a move raised with the copies it left named, so that the log tells of them.
[[noreturn]] void RaiseMoveFailure(uint32_t pCode, const QString& pFileName)
{
  const QStringList lTemporaries = std::exchange(tLeftTemporaries, {});
  const QStringList lCopies = std::exchange(tLeftCopies, {});
  if (!lTemporaries.isEmpty() || !lCopies.isEmpty()) {
    QString lMessage = EOSError::CreateFromCodeWithInfo(pCode, pFileName).Message();
    if (!lTemporaries.isEmpty())
      lMessage +=
          u' ' + ResStr("The temporary file could not be removed:") + u' ' + lTemporaries.join(QStringLiteral(", "));
    if (!lCopies.isEmpty())
      lMessage += u' ' + ResStr("The copy made at the target stays there:") + u' ' + lCopies.join(QStringLiteral(", "));
    throw EOSError(lMessage, pCode);
  }
  RaiseCode(pCode, pFileName);
}

// The move of a file or link to another file system: the copy is made under a fresh name
// beside the target (never through what is at the target), flushed, renamed into place
// (over the target only with pReplace), and only then is the source removed. With
// pDeferred, the move stops once the copy is in place, unflushed, and *pDeferred describes
// it. Returns 0 or the Windows code.
uint32_t MoveAcrossFileSystems(const QString& pFrom, const QString& pTo, bool pReplace, TDeferredMove* pDeferred)
{
  QString lTemporary;
  // A regular file's copy stays locked until it is in place (TTemporaryFiles::CreateBeside),
  // so that what a killed run left is told from a copy still being made; the folder's
  // leftovers are the operation's to remove (RemoveStaleInFolder), not each file's.
  TDescriptor lHold;
  struct statx lCopy;
  try {
    if (TPathUtils::IsReparsePoint(pFrom)) {
      // The link's own times go with it, as a rename would keep them.
      lTemporary = TTemporaryFiles::NameBeside(pTo);
      TFile::CopySymbolicLink(pFrom, lTemporary, true);
    } else {
      lTemporary = TTemporaryFiles::HoldBeside(pFrom, pTo, lHold);
      if (lHold.Get() >= 0)
        TFile::CopyInto(pFrom, lTemporary, lHold.Get(), true, true);
      else
        TFile::Copy(pFrom, lTemporary, true, true, true);
      if (!pDeferred)
        if (const int lErrno = SyncPath(lTemporary, false))
          RaiseCode(WindowsErrorFromErrno(lErrno), lTemporary);
    }
    TAtPath lSource(lTemporary), lTarget(pTo);
    if (lSource.Error() != 0 || lTarget.Error() != 0)
      RaiseCode(WindowsErrorFromErrno(lSource.Error() ? lSource.Error() : lTarget.Error()), pTo);
    // The copy's identity, so that only this copy is ever taken back from the target.
    if (const int lErrno = StatAt(lSource.Dir(), lSource.Name(), TFollowLinks::No, STATX_INO | STATX_SIZE, lCopy))
      RaiseCode(WindowsErrorFromErrno(lErrno), lTemporary);
    // The rename into place is a move step of its own.
    if (const uint32_t lInjected = TFaultInjection::Take(TFaultPoint::Move, lTemporary))
      RaiseCode(lInjected, pTo);
    if (::renameat2(lSource.Dir(), lSource.Name(), lTarget.Dir(), lTarget.Name(), pReplace ? 0 : RENAME_NOREPLACE) != 0)
      RaiseCode(WindowsErrorFromErrno(errno, errno == EEXIST ? TErrnoContext::Directory : TErrnoContext::File), pTo);
  } catch (const EOSError& lError) {
    if (!lTemporary.isEmpty())
      RemoveTemporary(lTemporary);
    SetLastError(lError.ErrorCode);
    return lError.ErrorCode;
  }
  lHold.Close();
  if (pDeferred) {
    *pDeferred = TDeferredMove{
        true, pFrom, pTo, pReplace, lCopy.stx_dev_major, lCopy.stx_dev_minor, lCopy.stx_ino, int64_t(lCopy.stx_size)};
    return 0;
  }
  SyncPath(ParentOf(pTo), true);
  if (const uint32_t lCode = TFile::TryDelete(pFrom, false)) {
    // The move did not happen.
    TakeBackCopy(pTo, pReplace, lCopy);
    SetLastError(lCode);
    return lCode;
  }
  return 0;
}

// renameat2 with RENAME_NOREPLACE; where the file system lacks it (EINVAL), a taken name is
// tested first, then renameat. 0, or -1 with errno (EEXIST for a taken name).
int RenameWithoutReplacing(int pFromDir, const char* pFrom, int pToDir, const char* pTo)
{
  if (::renameat2(pFromDir, pFrom, pToDir, pTo, RENAME_NOREPLACE) == 0)
    return 0;
  if (errno != EINVAL)
    return -1;
  struct statx lStat;
  if (StatAt(pToDir, pTo, TFollowLinks::No, STATX_TYPE, lStat) == 0) {
    errno = EEXIST;
    return -1;
  }
  return ::renameat(pFromDir, pFrom, pToDir, pTo);
}

// Moves one item; returns 0 or the Windows code. An injected ERROR_NOT_SAME_DEVICE stands
// for a rename that met another file system, so that way can be tried on one.
uint32_t MoveOnce(const QString& pFrom, const QString& pTo, uint32_t pMoveFlags, TDeferredMove* pDeferred)
{
  const uint32_t lInjected = TFaultInjection::Take(TFaultPoint::Move, pFrom);
  if (lInjected != 0 && lInjected != ERROR_NOT_SAME_DEVICE) {
    SetLastError(lInjected);
    return lInjected;
  }
  TAtPath lFrom(pFrom), lTo(pTo);
  if (lFrom.Error() != 0)
    return SetLastErrorFromErrno(lFrom.Error());
  if (lTo.Error() != 0)
    return SetLastErrorFromErrno(lTo.Error(), TErrnoContext::Directory);
  const bool lReplace = pMoveFlags & MOVEFILE_REPLACE_EXISTING;
  int lResult = -1;
  if (lInjected != 0)
    errno = EXDEV;
  else if (lReplace)
    lResult = ::renameat2(lFrom.Dir(), lFrom.Name(), lTo.Dir(), lTo.Name(), 0);
  else
    lResult = RenameWithoutReplacing(lFrom.Dir(), lFrom.Name(), lTo.Dir(), lTo.Name());
  if (lResult == 0)
    return 0;
  const int lErrno = errno;
  // The plain move and the copy-allowed form move files across file systems.
  if (lErrno == EXDEV && (pMoveFlags == 0 || (pMoveFlags & MOVEFILE_COPY_ALLOWED)) &&
      (TFile::Exists(pFrom) || TPathUtils::IsReparsePoint(pFrom)))
    return MoveAcrossFileSystems(pFrom, pTo, lReplace, pDeferred);
  return SetLastErrorFromErrno(lErrno, lErrno == EEXIST ? TErrnoContext::Directory : TErrnoContext::File);
}

uint32_t MoveWithRetries(const QString& pFrom, const QString& pTo, uint32_t pMoveFlags, int pRetryCount,
                         TDeferredMove* pDeferred)
{
  for (;;) {
    uint32_t lCode = MoveOnce(pFrom, pTo, pMoveFlags, pDeferred);
    // A link in the way of a replacing move is removed, and the move made once more.
    if (lCode == ERROR_SHARING_VIOLATION && (pMoveFlags & MOVEFILE_REPLACE_EXISTING) &&
        (TFile::GetAttributes(pTo) & FILE_ATTRIBUTE_REPARSE_POINT) &&
        TFile::GetAttributes(pTo) != INVALID_FILE_ATTRIBUTES && TFile::TryDelete(pTo, false) == 0)
      lCode = MoveOnce(pFrom, pTo, pMoveFlags, pDeferred);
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

} // namespace

uint32_t RenameAtWithoutReplacing(int pFromDir, const char* pFrom, int pToDir, const char* pTo)
{
  if (RenameWithoutReplacing(pFromDir, pFrom, pToDir, pTo) == 0)
    return 0;
  const int lErrno = errno;
  return SetLastErrorFromErrno(lErrno, lErrno == EEXIST ? TErrnoContext::Directory : TErrnoContext::File);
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
  const bool lPlainFile = lAttributes != INVALID_FILE_ATTRIBUTES &&
                          !(lAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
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
                                               "GetParentFolder() instead.")
                                    .arg(pToFile));
  if (const uint32_t lInjected = TFaultInjection::Take(TFaultPoint::Transfer, pFromFile)) {
    SetLastError(lInjected);
    RaiseCode(lInjected, pFromFile);
  }
  const uint8_t lFlags = (pKeepOwnerAndACL ? 1 : 0) | (pKeepTimeStamps ? 2 : 0);
  const QString lSecond = CopyStep(pFromFile, pToFile, pFailIfExists, lFlags);
  if (!lSecond.isEmpty())
    CopyStep(pFromFile, lSecond, pFailIfExists, lFlags);
}

namespace {

// TFile::CopyInto from pFromName in the folder descriptor pFromFolder (pFromFile names the
// source); pFromError, when not 0, is the errno that kept the source from being reached.
void CopyIntoHeld(int pFromFolder, const char* pFromName, const QString& pFromFile, const QString& pToFile, int pTarget,
                  bool pKeepOwnerAndACL, bool pKeepTimeStamps, int pFromError)
{
  if (const uint32_t lInjected = TFaultInjection::Take(TFaultPoint::Transfer, pFromFile)) {
    SetLastError(lInjected);
    RaiseCode(lInjected, pFromFile);
  }
  // The owner and mode given to the copy are those of the file read, as its descriptor
  // shows them: never another file's that took its name meanwhile.
  TOwner lOwner;
  struct stat lRead
  {
  };
  bool lTargetSide = false;
  if (const int lErrno = pFromError != 0 ? pFromError
                                         : CopyFileAt(pFromFolder, pFromName, pToFile, true, pKeepTimeStamps,
                                                      lTargetSide, pTarget, pKeepOwnerAndACL ? &lRead : nullptr)) {
    uint32_t lCode = CodeOfCopyErrno(lErrno, lTargetSide);
    if (lCode == ERROR_ACCESS_DENIED && !lTargetSide) {
      // Read with the backup privilege: the copy's bits and owner as that path reads them.
      if (pKeepOwnerAndACL)
        lOwner = ReadOwner(pFromFile);
      lCode = CopyWithBackupPrivilege(pFromFile, pToFile, true, pKeepTimeStamps, pTarget);
    }
    if (lCode != 0) {
      SetLastError(lCode);
      RaiseLastOSError(lCode);
    }
  } else if (pKeepOwnerAndACL && !S_ISREG(lRead.st_mode)) {
    lOwner = ReadOwner(pFromFile); // no regular file was read
  } else if (pKeepOwnerAndACL) {
    lOwner.Known = true;
    lOwner.User = lRead.st_uid;
    lOwner.Group = lRead.st_gid;
    lOwner.Mode = lRead.st_mode & 07777;
  }
  if (pKeepOwnerAndACL)
    ApplyOwnerToFile(pTarget, lOwner);
}

} // namespace

void TFile::CopyInto(const QString& pFromFile, const QString& pToFile, int pTarget, bool pKeepOwnerAndACL,
                     bool pKeepTimeStamps)
{
  const TAtPath lFrom(pFromFile);
  CopyIntoHeld(lFrom.Dir(), lFrom.Name(), pFromFile, pToFile, pTarget, pKeepOwnerAndACL, pKeepTimeStamps,
               lFrom.Error());
}

void TFile::CopyIntoAt(int pFromFolder, const char* pFromName, const QString& pFromFile, const QString& pToFile,
                       int pTarget, bool pKeepOwnerAndACL, bool pKeepTimeStamps)
{
  CopyIntoHeld(pFromFolder, pFromName, pFromFile, pToFile, pTarget, pKeepOwnerAndACL, pKeepTimeStamps, 0);
}

uint32_t TFile::RenameInFolder(int pFolder, const char* pFrom, const char* pTo, const QString& pFromPath, bool pReplace)
{
  for (int lRetries = 4;; --lRetries) {
    uint32_t lCode = TFaultInjection::Take(TFaultPoint::Move, pFromPath);
    if (lCode == 0) {
      if (pReplace ? ::renameat2(pFolder, pFrom, pFolder, pTo, 0) == 0
                   : RenameWithoutReplacing(pFolder, pFrom, pFolder, pTo) == 0)
        return 0;
      lCode = SetLastErrorFromErrno(errno, errno == EEXIST ? TErrnoContext::Directory : TErrnoContext::File);
    } else {
      SetLastError(lCode);
    }
    if (lCode != ERROR_SHARING_VIOLATION || lRetries <= 0)
      return lCode;
    SleepBeforeRetry();
  }
}

void TFile::Move(const QString& pFileName, const QString& pNewFileName, TFileMoveOptions& pOptions)
{
  if (pFileName.isEmpty() || pNewFileName.isEmpty())
    throw EArgumentException(QStringLiteral("The parameters pFileName and pNewFileName may not be empty."));
  pOptions.RemovedFolderCount = 0;
  const QString lSourceFolder = ParentOf(pFileName);
  // The item's own access and modification times, to the nanosecond (a link's own).
  struct statx lSourceStat;
  const bool lSourceTimesKnown = (pOptions.Flags & TFileMoveOptions::KeepTimeStamps) &&
                                 Statx(pFileName, false, STATX_ATIME | STATX_MTIME, lSourceStat) == 0;
  TOwner lOwner;
  if (pOptions.Flags & TFileMoveOptions::KeepOwnerAndACL) {
    lOwner = ReadOwner(pFileName);
    if (!lOwner.Known) {
      const uint32_t lCode = GetLastError();
      throw EFileSecurityRecieveError(ResStr("File owner could not be queried.") + u' ' +
                                          EOSError::CreateFromCode(lCode).MessageWithoutPath(),
                                      lCode);
    }
  }
  const QString lTargetFolder = ParentOf(pNewFileName);
  if (pOptions.CreateTargetFolder)
    ForceFolders(lTargetFolder);
  const TFileTimeStamps lFolderStamps = (pOptions.Flags & TFileMoveOptions::KeepTimeStamps) && !lTargetFolder.isEmpty()
                                            ? TryGetTimeStamps(lTargetFolder)
                                            : TFileTimeStamps();
  tLeftTemporaries.clear();
  tLeftCopies.clear();
  if (pOptions.DeferSourceRemoval)
    pOptions.DeferSourceRemoval->Pending = false;
  uint32_t lCode = MoveWithRetries(pFileName, pNewFileName, pOptions.MoveFlags, 4, pOptions.DeferSourceRemoval);
  if (lCode == ERROR_ACCESS_DENIED && pOptions.TakeOwnershipOnAccessDenied && !lTargetFolder.isEmpty()) {
    TakeOwnership(lTargetFolder);
    lCode = MoveWithRetries(pFileName, pNewFileName, pOptions.MoveFlags, 4, pOptions.DeferSourceRemoval);
  }
  // A copy left beside the target is named, so that the log tells of it.
  if (lCode != 0)
    RaiseMoveFailure(lCode, pFileName);
  if (pOptions.LinkType != TLinkType::ltNone)
    CreateLink(pFileName, pNewFileName, pOptions.LinkType, pOptions.Flags & TFileMoveOptions::KeepTimeStamps);
  else if (pOptions.RemoveEmptiedFolders)
    pOptions.RemovedFolderCount = RemoveEmptyFolders(lSourceFolder);
  auto lRestoreTimes = [&] {
    if (lSourceTimesKnown) {
      const TTimePair lTimes = AccessAndModificationTimes(lSourceStat);
      TAtPath lTarget(pNewFileName);
      if (lTarget.Error() != 0)
        RaiseErrno(lTarget.Error(), pNewFileName);
      if (::utimensat(lTarget.Dir(), lTarget.Name(), lTimes.data(), AT_SYMLINK_NOFOLLOW) != 0)
        RaiseErrno(errno, pNewFileName);
    }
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

uint32_t TFile::FlushFileSystem(const QString& pFolder)
{
  if (const uint32_t lInjected = TFaultInjection::Take(TFaultPoint::Flush, pFolder)) {
    SetLastError(lInjected);
    return lInjected;
  }
  const TDescriptor lFolder(OpenAt(pFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW));
  if (lFolder.Get() < 0 || ::syncfs(lFolder.Get()) != 0)
    return SetLastErrorFromErrno(errno);
  return 0;
}

uint32_t TFile::FlushItem(const QString& pPath, bool pFolder)
{
  if (const uint32_t lInjected = TFaultInjection::Take(TFaultPoint::Flush, pPath)) {
    SetLastError(lInjected);
    return lInjected;
  }
  // A link's entry is its folder's to flush.
  struct statx lStat;
  if (!pFolder && StatDeepPath(pPath, TFollowLinks::No, STATX_TYPE, lStat) == 0 && S_ISLNK(lStat.stx_mode))
    return 0;
  if (const int lErrno = SyncPath(pPath, pFolder))
    return SetLastErrorFromErrno(lErrno);
  return 0;
}

void TFile::FinishDeferredMove(const TDeferredMove& pMove)
{
  tLeftTemporaries.clear();
  tLeftCopies.clear();
  if (const uint32_t lCode = TryDelete(pMove.From, false)) {
    // The move did not happen.
    TakeBackCopy(pMove.To, pMove.Replace, CopyIdentity(pMove));
    SetLastError(lCode);
    RaiseMoveFailure(lCode, pMove.From);
  }
}

QString TFile::TakeBackDeferredMove(const TDeferredMove& pMove)
{
  tLeftCopies.clear();
  TakeBackCopy(pMove.To, pMove.Replace, CopyIdentity(pMove));
  return std::exchange(tLeftCopies, {}).value(0);
}

void TFile::MoveWithDefaults(const QString& pFileName, const QString& pNewFileName)
{
  TFileMoveOptions lOptions = TFileMoveOptions::Default();
  Move(pFileName, pNewFileName, lOptions);
}

void TFile::CreateLink(const QString& pLinkPath, const QString& pTargetPath, TLinkType& pLinkType, bool pCopyTimeStamps)
{
  QString lLinkPath = pLinkPath;
  switch (pLinkType) {
  case TLinkType::ltHardLink: CreateHardLink(pLinkPath, pTargetPath); break;
  case TLinkType::ltSymbolicLink: CreateSymbolicLink(pLinkPath, pTargetPath); break;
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
  default: throw EUnknownEnumException::CreateForValue(pLinkType);
  }
  if (pCopyTimeStamps && pLinkType == TLinkType::ltSymbolicLink) {
    const TFileTimeStamps lStamps = GetTimeStamps(pTargetPath);
    TAtPath lLink(lLinkPath);
    const timespec lTimes[2] = {ToTimespec(lStamps.LastAccess), ToTimespec(lStamps.LastChange)};
    if (lLink.Error() == 0 && ::utimensat(lLink.Dir(), lLink.Name(), lTimes, AT_SYMLINK_NOFOLLOW) != 0)
      RaiseErrno(errno, lLinkPath);
  }
}

void TFile::CopySymbolicLink(const QString& pLink, const QString& pNewLink, bool pKeepAccessTime)
{
  struct statx lLinkStat;
  const bool lTimesKnown = Statx(pLink, false, STATX_ATIME | STATX_MTIME, lLinkStat) == 0;
  TLinkType lLinkType = TLinkType::ltSymbolicLink;
  CreateLink(pNewLink, GetLinkTarget(pLink, false), lLinkType, false);
  TTimePair lTimes = AccessAndModificationTimes(lLinkStat);
  if (!pKeepAccessTime)
    lTimes[0] = timespec{0, UTIME_NOW};
  const TAtPath lMade(pNewLink);
  if (lTimesKnown && lMade.Error() == 0)
    ::utimensat(lMade.Dir(), lMade.Name(), lTimes.data(), AT_SYMLINK_NOFOLLOW);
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
