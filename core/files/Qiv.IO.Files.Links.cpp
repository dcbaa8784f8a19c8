/*
 * Finds where symbolic links lead and remembers the answers that took parent folders into account.
 * ReadLink asks the kernel about one item; ResolveLinkTarget adds a recursive walk up the parents
 * and stores each step in a process-wide cache under a lock. A failure travels as an empty string
 * plus the last error, so that error is saved around calls that would overwrite it.
 */
#include "core/files/Qiv.IO.AtPath.h"
#include "core/files/Qiv.IO.Files.Internal.h"
#include "core/files/Qiv.IO.Files.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"

#include <QHash>
#include <cerrno>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

using namespace QivFilesInternal;

namespace {

// --- Link resolution cache --------------------------------------------------------------

class TLinkCache
{
public:
  bool TryGet(const QString& pPath, TLinkResolutionResult& pResult)
  {
    // Held just for the copy: ResolveLinkTarget recurses between its TryGet and its Set, and a
    // std::mutex locked across that would deadlock.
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
    // readlinkat cuts a long target without an error, so a completely filled buffer may hide a
    // cut: 4096 bytes back in a 4096-byte buffer means another try with 8192.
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
  // With /a/link leading to /b, /a/link/x is no link itself, but its parent resolves to /b and the
  // result becomes /b/x.
  if (pResolveParents && lResult.isEmpty()) {
    const uint32_t lError = GetLastError();
    const QString lParent = ParentOf(pPath);
    if (!lParent.isEmpty() && lParent != pPath) {
      const QString lParentTarget = ResolveLinkTarget(lParent, pResolveShortcuts, true);
      if (!lParentTarget.isEmpty())
        lResult = JoinPath(lParentTarget, NameOf(pPath));
    }
    // The walk up changed the last error; what is reported and cached is the error for pPath
    // itself, even when a parent supplied the target.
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

// True can also mean a remembered failure, with an empty Destination and its ErrorCode.
bool TFile::TryGetCachedLinkResolution(const QString& pPath, TLinkResolutionResult& pResult)
{
  return LinkCache().TryGet(pPath, pResult);
}
