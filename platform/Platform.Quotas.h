// Disk quotas of users on a mounted file system, through quotactl(2): the generic forms
// (Q_GETQUOTA, Q_SETQUOTA) and, on XFS, the XFS forms (Q_XGETQUOTA, Q_XSETQLIM). The file
// system is named by any path on it: the call goes to an O_PATH descriptor of that path
// (quotactl_fd), or, on kernels without it, to the block device the mount table gives for
// the path. Sizes are in bytes. Any thread.
#pragma once

#include <QString>
#include <cstdint>
#include <sys/types.h>

// The quota of one user on one file system. A limit of 0 means none.
struct TUserDiskQuota
{
  int64_t UsedBytes = 0;
  int64_t SoftLimitBytes = 0; // the warning threshold
  int64_t HardLimitBytes = 0;
  int64_t UsedFiles = 0;
  int64_t SoftLimitFiles = 0;
  int64_t HardLimitFiles = 0;
};

enum class TQuotaStatus {
  Ok,
  NotSupported, // the file system keeps no user quotas, or they are not turned on
  AccessDenied, // reading another user's quota or setting limits without the right
  NoSuchPath,   // the path does not exist
  Failed        // any other error (Errno says which)
};

struct TQuotaAnswer
{
  TQuotaStatus Status = TQuotaStatus::Failed;
  int Errno = 0;
  bool Succeeded() const noexcept { return Status == TQuotaStatus::Ok; }
};

// The quota of pUser on the file system of pPath. A user without an entry has zeros.
TQuotaAnswer ReadUserDiskQuota(const QString& pPath, uid_t pUser, TUserDiskQuota& pQuota);

// Sets the block limits of pUser on the file system of pPath (bytes, rounded up to whole
// KiB, as quota tools store them); the file limits and the usage stay as they are.
TQuotaAnswer SetUserDiskQuotaLimits(const QString& pPath, uid_t pUser, int64_t pSoftLimitBytes,
                                    int64_t pHardLimitBytes);

// The status an errno of quotactl stands for.
TQuotaStatus QuotaStatusOfErrno(int pErrno) noexcept;
