#include "core/files/Qiv.IO.ReportFile.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/files/Qiv.IO.AtPath.h"
#include "core/files/Qiv.IO.Files.Temporary.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.Files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// The device of TReportFile::Device.
class TReportFileDevice : public QIODevice
{
public:
  explicit TReportFileDevice(TReportFile& pFile)
      : fReportFile(pFile)
  {
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
  }

protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* pData, qint64 pSize) override
  {
    if (fReportFile.fDeviceError)
      return -1;
    try {
      fReportFile.Write(pData, pSize);
      return pSize;
    } catch (const EOSError& E) {
      fReportFile.fDeviceError = std::current_exception();
      setErrorString(E.Message());
      return -1;
    }
  }

private:
  TReportFile& fReportFile;
};

namespace {

// Attempts at opening a target that others remove and create meanwhile.
constexpr int cReportFileOpenAttempts = 100;
// How much a replaced report writes between two starts of its writeback.
constexpr qint64 cWritebackStep = 8 * 1024 * 1024;

} // namespace

TReportFile::TReportFile(const QString& pTarget, TKind pKind, mode_t pCreateMode)
    : fTarget(pTarget)
    , fKind(pKind)
    , fCreateMode(pCreateMode)
{
  if (pKind == TKind::Append)
    OpenForAppending();
  else
    OpenForReplacing();
}

TReportFile::~TReportFile()
{
  Discard();
}

void TReportFile::Raise(int pErrno) const
{
  const uint32_t lCode = SetLastErrorFromErrno(pErrno ? pErrno : EIO);
  throw EOSError(QStringLiteral("Cannot write \"%1\": %2").arg(fTarget, SystemErrorText(lCode)), lCode);
}

void TReportFile::RaiseText(const QString& pCause, int pErrno) const
{
  throw EOSError(QStringLiteral("Cannot write \"%1\": %2").arg(fTarget, pCause), SetLastErrorFromErrno(pErrno));
}

void TReportFile::OpenForAppending()
{
  TTemporaryFiles::RemoveStaleBeside(fTarget);
  for (int lAttempt = 1;; ++lAttempt) {
    const TAtPath lPath(fTarget);
    if (lPath.Error() != 0)
      Raise(lPath.Error());
    int lHandle =
        ::openat(lPath.Dir(), lPath.Name(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, fCreateMode);
    fCreated = lHandle >= 0;
    if (!fCreated) {
      if (errno != EEXIST)
        Raise(errno);
      // The name is looked at before the open, so that no device or FIFO is even opened.
      struct stat lNamed;
      int lError = ::fstatat(lPath.Dir(), lPath.Name(), &lNamed, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
      if (lError == 0 && S_ISLNK(lNamed.st_mode))
        lError = ELOOP;
      else if (lError == 0 && !S_ISREG(lNamed.st_mode))
        lError = EOPNOTSUPP;
      else if (lError == 0) {
        lHandle =
            ::openat(lPath.Dir(), lPath.Name(), O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        lError = lHandle < 0 ? errno : 0;
      }
      if (lError == ENOENT && lAttempt < cReportFileOpenAttempts)
        continue; // removed meanwhile
      if (lError == ELOOP)
        RaiseText(QStringLiteral("the name is a symbolic link, and a report is not written through a link."), EACCES);
      if (lError != 0)
        Raise(lError);
    }
    fFile.Reset(lHandle);
    struct stat lOpened;
    if (::fstat(lHandle, &lOpened) != 0)
      Raise(errno);
    if (!S_ISREG(lOpened.st_mode))
      Raise(EOPNOTSUPP);
    if (const int lFlags = ::fcntl(lHandle, F_GETFL);
        lFlags < 0 || ::fcntl(lHandle, F_SETFL, lFlags & ~O_NONBLOCK) != 0)
      Raise(errno);
    while (::flock(lHandle, LOCK_EX) != 0)
      if (errno != EINTR)
        Raise(errno);
    // A writer that failed while this one waited has removed the file it had made: the
    // report goes into a file at the name.
    if (IsFileNamed(lHandle, lPath.Dir(), lPath.Name())) {
      if (::fstat(lHandle, &lOpened) != 0)
        Raise(errno);
      fFormerLength = lOpened.st_size;
      return;
    }
    fFile.Close();
    fCreated = false;
    if (lAttempt >= cReportFileOpenAttempts)
      Raise(ENOENT);
  }
}

void TReportFile::OpenForReplacing()
{
  struct stat lNamed;
  bool lReplacesFile = false;
  {
    const TAtPath lPath(fTarget);
    if (lPath.Error() != 0)
      Raise(lPath.Error());
    if (::fstatat(lPath.Dir(), lPath.Name(), &lNamed, AT_SYMLINK_NOFOLLOW) == 0) {
      if (S_ISDIR(lNamed.st_mode))
        Raise(EISDIR);
      if (!S_ISREG(lNamed.st_mode) && !S_ISLNK(lNamed.st_mode))
        Raise(EOPNOTSUPP);
      lReplacesFile = S_ISREG(lNamed.st_mode);
    }
  }
  fFile.Reset(TTemporaryFiles::CreateBeside(fTarget, fTemporaryPath));
  // A replaced report keeps its permissions.
  if (lReplacesFile)
    ::fchmod(fFile.Get(), lNamed.st_mode & 07777);
}

bool TReportFile::ReplaceTail(const QByteArray& pTail)
{
  if (fKind != TKind::Append || fFile.Get() < 0 || fWritten || !fCutTail.isEmpty() || pTail.isEmpty() ||
      fFormerLength < pTail.size())
    return false;
  QByteArray lEnd(pTail.size(), '\0');
  qsizetype lRead = 0;
  while (lRead < lEnd.size()) {
    const ssize_t lChunk = ::pread(fFile.Get(), lEnd.data() + lRead, size_t(lEnd.size() - lRead),
                                   off_t(fFormerLength - pTail.size() + lRead));
    if (lChunk < 0 && errno == EINTR)
      continue;
    if (lChunk < 0)
      Raise(errno);
    if (lChunk == 0)
      return false;
    lRead += lChunk;
  }
  if (lEnd != pTail)
    return false;
  if (::ftruncate(fFile.Get(), off_t(fFormerLength - pTail.size())) != 0)
    Raise(errno);
  fCutTail = pTail;
  return true;
}

void TReportFile::KeepTrailer(const QByteArray& pTrailer)
{
  if (fFile.Get() < 0)
    Raise(EBADF);
  if (fKind != TKind::Append || pTrailer.isEmpty() || !fTrailer.isEmpty())
    return;
  // The file is locked from the open on, so its end is this writer's alone; the trailer
  // is overwritten in place, which O_APPEND would not let a positioned write do.
  struct stat lOpened;
  if (::fstat(fFile.Get(), &lOpened) != 0)
    Raise(errno);
  if (const int lFlags = ::fcntl(fFile.Get(), F_GETFL);
      lFlags < 0 || ::fcntl(fFile.Get(), F_SETFL, lFlags & ~O_APPEND) != 0)
    Raise(errno);
  fTrailerAt = lOpened.st_size;
  fTrailer = pTrailer;
  Write(nullptr, 0);
}

void TReportFile::Write(const char* pData, qint64 pSize)
{
  if (fFile.Get() < 0)
    Raise(EBADF);
  if (!fTrailer.isEmpty()) {
    const QByteArray lBytes = QByteArray(pData, pSize) + fTrailer;
    for (qsizetype lDone = 0; lDone < lBytes.size();) {
      const ssize_t lWritten =
          ::pwrite(fFile.Get(), lBytes.constData() + lDone, size_t(lBytes.size() - lDone), off_t(fTrailerAt + lDone));
      if (lWritten < 0 && errno == EINTR)
        continue;
      if (lWritten <= 0)
        Raise(lWritten < 0 ? errno : ENOSPC);
      lDone += lWritten;
    }
    fWritten = fWritten || pSize > 0;
    fTrailerAt += pSize;
    fLength += pSize;
    return;
  }
  fWritten = true;
  while (pSize > 0) {
    const ssize_t lWritten = ::write(fFile.Get(), pData, size_t(pSize));
    if (lWritten < 0 && errno == EINTR)
      continue;
    if (lWritten <= 0)
      Raise(lWritten < 0 ? errno : ENOSPC);
    pData += lWritten;
    pSize -= lWritten;
    fLength += lWritten;
  }
  // A replaced report is flushed before it is renamed into place; writing its pages back
  // while the report goes on spares most of that wait. Only a start: nothing here waits.
  if (fKind == TKind::Replace && fLength - fWritebackStarted >= cWritebackStep) {
    StartWriteback(fFile.Get(), fWritebackStarted, fLength - fWritebackStarted);
    fWritebackStarted = fLength;
  }
}

void TReportFile::SetPermissions(mode_t pMode)
{
  if (fFile.Get() < 0)
    Raise(EBADF);
  if (::fchmod(fFile.Get(), pMode) != 0)
    Raise(errno);
}

QIODevice& TReportFile::Device()
{
  if (!fDevice)
    fDevice = std::make_unique<TReportFileDevice>(*this);
  return *fDevice;
}

void TReportFile::Commit()
{
  if (fFile.Get() < 0)
    Raise(EBADF);
  try {
    if (fDeviceError)
      std::rethrow_exception(fDeviceError);
    if (fKind == TKind::Replace) {
      if (::fdatasync(fFile.Get()) != 0)
        Raise(errno);
      const TAtPath lFrom(fTemporaryPath);
      const TAtPath lTo(fTarget);
      if (lFrom.Error() != 0 || lTo.Error() != 0)
        Raise(lFrom.Error() ? lFrom.Error() : lTo.Error());
      if (::renameat(lFrom.Dir(), lFrom.Name(), lTo.Dir(), lTo.Name()) != 0)
        Raise(errno);
      fTemporaryPath.clear();
    }
    if (!fTrailer.isEmpty()) {
      if (::ftruncate(fFile.Get(), off_t(fTrailerAt)) != 0)
        Raise(errno);
      fTrailer.clear();
    }
    // A network file system may report a full disk only here.
    if (const int lError = fFile.Close())
      Raise(lError);
  } catch (...) {
    Discard();
    throw;
  }
  fDevice.reset();
}

void TReportFile::Discard() noexcept
{
  if (fKind == TKind::Replace && !fTemporaryPath.isEmpty()) {
    const TAtPath lPath(fTemporaryPath);
    if (lPath.Error() == 0 && fFile.Get() >= 0 && IsFileNamed(fFile.Get(), lPath.Dir(), lPath.Name()))
      ::unlinkat(lPath.Dir(), lPath.Name(), 0);
    fTemporaryPath.clear();
  } else if (fKind == TKind::Append && fFile.Get() >= 0) {
    // Still locked: nobody else has written to the file since it was opened.
    const TAtPath lPath(fTarget);
    if (fCreated && lPath.Error() == 0 && IsFileNamed(fFile.Get(), lPath.Dir(), lPath.Name()))
      ::unlinkat(lPath.Dir(), lPath.Name(), 0);
    else if (::ftruncate(fFile.Get(), fFormerLength - fCutTail.size()) != 0) {
      // The report stays: nothing more can be done about it here.
    } else if (!fCutTail.isEmpty() &&
               ::write(fFile.Get(), fCutTail.constData(), size_t(fCutTail.size())) != fCutTail.size()) {
      // The former end could not be written back; the report is gone at least.
    }
  }
  fFile.Close();
  fDevice.reset();
}
