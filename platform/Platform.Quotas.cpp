#include "platform/Platform.Quotas.h"

#include "platform/Platform.FileNames.h"
#include "platform/Platform.Volumes.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/dqblk_xfs.h>
#include <linux/magic.h>
#include <sys/quota.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

#ifndef SYS_quotactl_fd
#define SYS_quotactl_fd 443
#endif

namespace {

constexpr int64_t cQuotaBlock = 1024; // the unit of the generic block limits (QIF_DQBLKSIZE)
constexpr int64_t cXfsBlock = 512;    // the unit of the XFS block counts (basic blocks)

// An O_PATH descriptor of the path, links not followed: it names the file system and reads
// nothing.
class TPathDescriptor
{
public:
  explicit TPathDescriptor(const QString& pPath)
      : fFd(::open(EncodeFileName(pPath).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC))
      , fErrno(fFd < 0 ? errno : 0)
  {
  }
  ~TPathDescriptor()
  {
    if (fFd >= 0)
      ::close(fFd);
  }
  TPathDescriptor(const TPathDescriptor&) = delete;
  TPathDescriptor& operator=(const TPathDescriptor&) = delete;
  int Fd() const noexcept { return fFd; }
  int Errno() const noexcept { return fErrno; }

private:
  int fFd;
  int fErrno;
};

bool IsXfs(int pFd)
{
  struct statfs lStat;
  return ::fstatfs(pFd, &lStat) == 0 && lStat.f_type == XFS_SUPER_MAGIC;
}

// One quota command on the file system of pFd (pPath is its path, for the mount table).
int QuotaControl(int pFd, const QString& pPath, int pCommand, uid_t pUser, void* pData)
{
  if (::syscall(SYS_quotactl_fd, pFd, static_cast<unsigned>(pCommand), static_cast<int>(pUser), pData) == 0)
    return 0;
  if (errno != ENOSYS)
    return errno;
  const std::optional<TMountEntry> lMount = FindMountOfPath(pPath);
  if (!lMount || !lMount->Source.startsWith(u'/'))
    return ENOTBLK;
  return ::quotactl(pCommand, EncodeFileName(lMount->Source).constData(), static_cast<int>(pUser),
                    static_cast<caddr_t>(pData)) == 0
             ? 0
             : errno;
}

TQuotaAnswer Answer(int pErrno)
{
  return {pErrno == 0 ? TQuotaStatus::Ok : QuotaStatusOfErrno(pErrno), pErrno};
}

} // namespace

TQuotaStatus QuotaStatusOfErrno(int pErrno) noexcept
{
  switch (pErrno) {
  case 0: return TQuotaStatus::Ok;
  case ENOSYS:  // no quota support in the kernel
  case ENOTSUP: // the file system has no quotas (EOPNOTSUPP is the same value)
  case ESRCH:   // quotas are not turned on for the file system
  case ENOTBLK: // no block device behind the mount
  case EINVAL:  // a command the file system does not know
  case ENOTTY: return TQuotaStatus::NotSupported;
  case EPERM:
  case EACCES: return TQuotaStatus::AccessDenied;
  case ENOENT:
  case ENOTDIR:
  case ELOOP: return TQuotaStatus::NoSuchPath;
  default: return TQuotaStatus::Failed;
  }
}

TQuotaAnswer ReadUserDiskQuota(const QString& pPath, uid_t pUser, TUserDiskQuota& pQuota)
{
  pQuota = {};
  TPathDescriptor lPath(pPath);
  if (lPath.Fd() < 0)
    return Answer(lPath.Errno());
  if (IsXfs(lPath.Fd())) {
    fs_disk_quota lQuota{};
    if (const int lErrno = QuotaControl(lPath.Fd(), pPath, QCMD(Q_XGETQUOTA, USRQUOTA), pUser, &lQuota))
      return Answer(lErrno == ENOENT ? 0 : lErrno); // no entry: nothing used, no limits
    pQuota.UsedBytes = static_cast<int64_t>(lQuota.d_bcount) * cXfsBlock;
    pQuota.SoftLimitBytes = static_cast<int64_t>(lQuota.d_blk_softlimit) * cXfsBlock;
    pQuota.HardLimitBytes = static_cast<int64_t>(lQuota.d_blk_hardlimit) * cXfsBlock;
    pQuota.UsedFiles = static_cast<int64_t>(lQuota.d_icount);
    pQuota.SoftLimitFiles = static_cast<int64_t>(lQuota.d_ino_softlimit);
    pQuota.HardLimitFiles = static_cast<int64_t>(lQuota.d_ino_hardlimit);
    return Answer(0);
  }
  struct if_dqblk lQuota
  {
  };
  if (const int lErrno = QuotaControl(lPath.Fd(), pPath, QCMD(Q_GETQUOTA, USRQUOTA), pUser, &lQuota))
    return Answer(lErrno);
  pQuota.UsedBytes = static_cast<int64_t>(lQuota.dqb_curspace);
  pQuota.SoftLimitBytes = static_cast<int64_t>(lQuota.dqb_bsoftlimit) * cQuotaBlock;
  pQuota.HardLimitBytes = static_cast<int64_t>(lQuota.dqb_bhardlimit) * cQuotaBlock;
  pQuota.UsedFiles = static_cast<int64_t>(lQuota.dqb_curinodes);
  pQuota.SoftLimitFiles = static_cast<int64_t>(lQuota.dqb_isoftlimit);
  pQuota.HardLimitFiles = static_cast<int64_t>(lQuota.dqb_ihardlimit);
  return Answer(0);
}

TQuotaAnswer SetUserDiskQuotaLimits(const QString& pPath, uid_t pUser, int64_t pSoftLimitBytes, int64_t pHardLimitBytes)
{
  if (pSoftLimitBytes < 0 || pHardLimitBytes < 0)
    return {TQuotaStatus::Failed, EINVAL};
  const auto lBlocks = [](int64_t pBytes, int64_t pUnit) {
    return static_cast<uint64_t>((pBytes + pUnit - 1) / pUnit);
  };
  TPathDescriptor lPath(pPath);
  if (lPath.Fd() < 0)
    return Answer(lPath.Errno());
  if (IsXfs(lPath.Fd())) {
    fs_disk_quota lQuota{};
    lQuota.d_version = FS_DQUOT_VERSION;
    lQuota.d_flags = FS_USER_QUOTA;
    lQuota.d_id = pUser;
    lQuota.d_fieldmask = FS_DQ_BSOFT | FS_DQ_BHARD;
    // whole KiB first, as the generic form stores them, then in basic blocks
    lQuota.d_blk_softlimit = lBlocks(pSoftLimitBytes, cQuotaBlock) * (cQuotaBlock / cXfsBlock);
    lQuota.d_blk_hardlimit = lBlocks(pHardLimitBytes, cQuotaBlock) * (cQuotaBlock / cXfsBlock);
    return Answer(QuotaControl(lPath.Fd(), pPath, QCMD(Q_XSETQLIM, USRQUOTA), pUser, &lQuota));
  }
  struct if_dqblk lQuota
  {
  };
  lQuota.dqb_bsoftlimit = lBlocks(pSoftLimitBytes, cQuotaBlock);
  lQuota.dqb_bhardlimit = lBlocks(pHardLimitBytes, cQuotaBlock);
  lQuota.dqb_valid = QIF_BLIMITS;
  return Answer(QuotaControl(lPath.Fd(), pPath, QCMD(Q_SETQUOTA, USRQUOTA), pUser, &lQuota));
}
