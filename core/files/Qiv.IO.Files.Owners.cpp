#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/files/Qiv.IO.AtPath.h"
#include "core/files/Qiv.IO.FaultInjection.h"
#include "core/files/Qiv.IO.Files.Internal.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/files/Qiv.Security.Privileges.h"
#include "core/paths/Qiv.Shell.PathList.h"
#include "platform/Platform.Accounts.h"
#include "platform/Platform.Errors.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QivFilesInternal {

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

// Owner and permissions (the mode bits stand for the access control list), given to the
// item at pPath itself: it is opened without following a link at its place, and changed
// through that descriptor, so that a link put there in the meantime passes on nothing to
// what it points to. A link keeps its mode (Linux has none for links).
namespace {

[[noreturn]] void FailToApplyOwner(const char* pWhat, int pErrno)
{
  const uint32_t lCode = WindowsErrorFromErrno(pErrno);
  throw EFileSecurityApplyError(ResStr(pWhat) + u' ' + EOSError::CreateFromCode(lCode).MessageWithoutPath(), lCode);
}

// Owner and group of the item open at pItem, when they differ: 0 or the errno.
int ChangeOwnerOf(int pItem, const struct stat& pStat, const TOwner& pOwner)
{
  if (pStat.st_uid == pOwner.User && pStat.st_gid == pOwner.Group)
    return 0;
  return ::fchownat(pItem, "", pOwner.User, pOwner.Group, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

} // namespace

void ApplyOwner(const QString& pPath, const TOwner& pOwner)
{
  if (!pOwner.Known)
    return;
  TAtPath lPath(pPath);
  if (lPath.Error() != 0)
    FailToApplyOwner("File owner could not be set.", lPath.Error());
  const int lItem = ::openat(lPath.Dir(), lPath.Name(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (lItem < 0)
    FailToApplyOwner("File owner could not be set.", errno);
  struct stat lStat;
  int lErrno = ::fstat(lItem, &lStat) == 0 ? 0 : errno;
  if (lErrno == 0)
    lErrno = ChangeOwnerOf(lItem, lStat, pOwner);
  if (lErrno != 0) {
    ::close(lItem);
    FailToApplyOwner("File owner could not be set.", lErrno);
  }
  if (!S_ISLNK(lStat.st_mode)) {
    // The descriptor's /proc name leads to exactly the opened item.
    const QByteArray lProcName = "/proc/self/fd/" + QByteArray::number(lItem);
    if (::chmod(lProcName.constData(), pOwner.Mode) != 0)
      lErrno = errno;
  }
  ::close(lItem);
  if (lErrno != 0)
    FailToApplyOwner("File access control list could not be set.", lErrno);
}

void ApplyOwnerToFile(int pFile, const TOwner& pOwner)
{
  if (!pOwner.Known)
    return;
  struct stat lStat;
  if (::fstat(pFile, &lStat) != 0)
    FailToApplyOwner("File owner could not be set.", errno);
  if (const int lErrno = ChangeOwnerOf(pFile, lStat, pOwner))
    FailToApplyOwner("File owner could not be set.", lErrno);
  // After the owner: a change of owner clears the set-id bits.
  if (::fchmod(pFile, pOwner.Mode) != 0)
    FailToApplyOwner("File access control list could not be set.", errno);
}

} // namespace QivFilesInternal

using namespace QivFilesInternal;

// --- Owners -------------------------------------------------------------------------------------

namespace {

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

bool TFile::FindUserName(uid_t pUser, QString& pName)
{
  return ::FindUserName(pUser, pName);
}

bool TFile::FindGroupName(gid_t pGroup, QString& pName)
{
  return ::FindGroupName(pGroup, pName);
}

bool TFile::UserNameOrSid(uid_t pUser, QString& pText)
{
  return ::UserNameOrSid(pUser, pText);
}

bool TFile::GroupNameOrSid(gid_t pGroup, QString& pText)
{
  return ::GroupNameOrSid(pGroup, pText);
}

QString TFile::UserSidText(uid_t pUser)
{
  return ::UserSidText(pUser);
}

QString TFile::GroupSidText(gid_t pGroup)
{
  return ::GroupSidText(pGroup);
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
  return GetOwnerNameOfId(lUser);
}

QString TFile::GetOwnerNameOfId(uid_t pUser)
{
  // An owner without an account shows as its SID text, as an unresolved owner always has.
  QString lText;
  UserNameOrSid(pUser, lText);
  return lText;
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

void TFile::SetOwner(const QString& pPath, const QString& pAccountName, TFollowLinks pFollow)
{
  uint32_t lId = 0;
  uid_t lSidUser = 0;
  gid_t lSidGroup = 0;
  if (ParseUserSid(pAccountName, lSidUser) || ParseGroupSid(pAccountName, lSidGroup)) {
    SetOwnerSid(pPath, pAccountName, pFollow);
    return;
  }
  uid_t lUser = 0;
  // A name, a name after a domain part ("host\\user"), or a user id.
  const QString lName = pAccountName.mid(pAccountName.lastIndexOf(u'\\') + 1);
  if (!(UserIdOfName(pAccountName, lUser) || (lName != pAccountName && UserIdOfName(lName, lUser)) ||
        (ParseDecimalId(pAccountName, lId) && (lUser = lId, true)))) {
    SetLastError(ERROR_NONE_MAPPED);
    RaiseCode(ERROR_NONE_MAPPED, pPath);
  }
  SetOwnerSid(pPath, UserSidText(lUser), pFollow);
}

void TFile::SetOwnerSid(const QString& pPath, const QString& pSid, TFollowLinks pFollow)
{
  uid_t lUser = uid_t(-1);
  gid_t lGroup = gid_t(-1);
  if (!ParseUserSid(pSid, lUser) && !ParseGroupSid(pSid, lGroup)) {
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
  // The item itself (what a link at the end points to only when asked): opened, checked
  // through the descriptor, and changed through it.
  const int lItem =
      ::openat(lPath.Dir(), lPath.Name(), O_PATH | O_CLOEXEC | (pFollow == TFollowLinks::Yes ? 0 : O_NOFOLLOW));
  if (lItem < 0)
    RaiseErrno(errno, pPath);
  struct stat lStat;
  int lErrno = ::fstat(lItem, &lStat) == 0 ? 0 : errno;
  const bool lOwnedAlready =
      lErrno == 0 && (lUser == uid_t(-1) || lStat.st_uid == lUser) && (lGroup == gid_t(-1) || lStat.st_gid == lGroup);
  if (lErrno == 0 && !lOwnedAlready && ::fchownat(lItem, "", lUser, lGroup, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) != 0)
    lErrno = errno;
  ::close(lItem);
  if (lErrno != 0)
    RaiseErrno(lErrno, pPath);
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
