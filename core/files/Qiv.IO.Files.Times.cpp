/*
 * Reads and sets the times of files and folders through the Linux statx and utimensat calls. Both
 * readers for single columns and for failure-tolerant callers go through GetTimeStamps, and every
 * setter ends in SetTimeStamps, which alone creates files and retries. Errors travel as a system
 * error code and are raised with the path; the Try variants turn EOSError into an empty result or
 * false.
 */
#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/diagnostics/Qiv.Messages.MessageManager.h"
#include "core/files/Qiv.IO.AtPath.h"
#include "core/files/Qiv.IO.FaultInjection.h"
#include "core/files/Qiv.IO.Files.Internal.h"
#include "core/files/Qiv.IO.Files.h"
#include "platform/Platform.Errors.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

using namespace QivFilesInternal;

// --- Time stamps ------------------------------------------------------------------------------

TFileTimeStamps TFile::GetTimeStamps(const QString& pPath)
{
  struct statx lStat;
  if (const int lErrno = Statx(pPath, false, STATX_ATIME | STATX_MTIME | STATX_BTIME, lStat))
    RaiseErrno(lErrno, pPath);
  TFileTimeStamps lStamps;
  lStamps.LastAccess = TQivFileTime::FromStatxTimestamp(lStat.stx_atime);
  lStamps.LastChange = TQivFileTime::FromStatxTimestamp(lStat.stx_mtime);
  // Not every file system records a birth time; statx then leaves this bit out of the mask and
  // Creation keeps its default.
  if (lStat.stx_mask & STATX_BTIME)
    lStamps.Creation = TQivFileTime::FromStatxTimestamp(lStat.stx_btime);
  return lStamps;
}

// A column of any other type gives a default time without touching the file.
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

// Creation in pStamps is not applied, since utimensat sets access and modification time only. Only
// a sharing violation is retried: with pRetryCount 2 there are at most three attempts, then the
// error is raised.
void TFile::SetTimeStamps(const QString& pPath, const TFileTimeStamps& pStamps, bool pCreate, int pRetryCount)
{
  for (;;) {
    // An injected code replaces the real work of this pass but takes the same path through retry
    // or raise below.
    uint32_t lCode = TFaultInjection::Take(TFaultPoint::SetTimeStamps, pPath);
    if (lCode != 0)
      SetLastError(lCode);
    else if (pCreate && !Exists(pPath) && !DirectoryExists(pPath)) {
      ForceFolders(ParentOf(pPath));
      // Without O_EXCL, a file that appears after the check above is opened, not reported as an
      // error.
      TDescriptor lCreated(OpenAt(pPath, O_WRONLY | O_CREAT, 0666));
      if (lCreated.Get() < 0)
        lCode = SetLastErrorFromErrno(errno);
    }
    if (lCode == 0) {
      TAtPath lPath(pPath);
      // utimensat fixes this order: access first, then modification. Its flags of 0 make it follow
      // a link at the end of the path.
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
    TMessageManager::Write(
        FormatText(QStringLiteral("ERROR_SHARING_VIOLATION for file \"{0}\" while trying to set time "
                                  "stamps. Start a retry with random sleep (retry count {1})"),
                   pPath, QString::number(pRetryCount)),
        TMessageLevel::mlDebug);
    SleepBeforeRetry();
    --pRetryCount;
  }
}

// Passes false for pCreate, so a missing file is not created here.
bool TFile::TrySetTimeStamps(const QString& pPath, const TFileTimeStamps& pStamps, int pRetryCount)
{
  try {
    SetTimeStamps(pPath, pStamps, false, pRetryCount);
    return true;
  } catch (const EOSError&) {
    return false;
  }
}

// pKinds is a set of bits: 1 access, 2 change, 4 creation. Kinds left out go on as default stamps,
// and with a retry count of 0 the first sharing violation raises.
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

// 3 is access plus change (1 + 2). A missing file is created along with its folders, even when
// pOnlyAccess is set.
void TFile::Touch(const QString& pPath, bool pOnlyAccess)
{
  SetTimeStamp(pPath, TQivFileTime::Now(), pOnlyAccess ? 1 : 3, true);
}
