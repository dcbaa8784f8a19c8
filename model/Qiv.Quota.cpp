/*
 * Answers quota cells by remembering one current drive and one current user. CellText first calls
 * SetDrive, which probes whether quotas can be read there, then SetUser, which finds the user's
 * entry in the cache or through the reader. Both leave their outcome in fStates, fQuota and
 * fHasQuota, from which the text is chosen. A change of drive resets the user side, so the order
 * of the two calls matters.
 */
#include "model/Qiv.Quota.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "platform/Platform.Accounts.h"
#include "platform/Platform.Volumes.h"

#include <cmath>
#include <unistd.h>
#include <utility>

TQuota::TQuota(TReader pReader, TClock pClock)
    : fReader(pReader ? std::move(pReader) : TReader(&ReadUserDiskQuota))
    , fClock(std::move(pClock))
{
}

void TQuota::SetDrive(const QString& pPath)
{
  // A path without a known mount point stands for itself as the drive.
  const std::optional<TMountEntry> lMount = FindMountOfPath(pPath);
  const QString lDrive = lMount ? lMount->MountPoint : pPath;
  if (lDrive == fDrive)
    return;
  // The cache is keyed by user name alone, so entries of the former drive would pass for figures
  // of the new one.
  fCache.reset();
  fStates.clear();
  fHasQuota = false;
  fUser.clear();
  fUserSet = false;
  fDrive = lDrive;
  // whether the file system keeps quotas at all: the caller's own entry is always readable
  TUserDiskQuota lOwn;
  switch (fReader(fDrive, ::geteuid(), lOwn).Status) {
  case TQuotaStatus::Ok: break;
  case TQuotaStatus::AccessDenied: fStates.insert(uqNoQuotaPrivileges); break;
  case TQuotaStatus::Failed: fStates.insert(uqQuotaError); break;
  default: fStates.insert(uqQuotaNotAvail); break;
  }
}

void TQuota::SetUser(const QString& pUserName)
{
  // fUserSet tells "no user yet" from an empty name, which equals the initial fUser.
  if (fUserSet && pUserName == fUser)
    return;
  fUser = pUserName;
  fUserSet = true;
  fStates.clear();
  fHasQuota = false;
  if (!fCache)
    fCache = std::make_unique<TConcurrentCache<QString, TUserDiskQuota>>(nullptr, 0, cCacheTimeToLive, fClock);
  if (fCache->TryGetValue(pUserName, fQuota)) {
    fHasQuota = true;
    return;
  }
  uid_t lUser = 0;
  if (!UserIdOfName(pUserName, lUser)) {
    fStates = {uqUserNameError};
    return;
  }
  TUserDiskQuota lQuota;
  switch (fReader(fDrive, lUser, lQuota).Status) {
  case TQuotaStatus::Ok:
    fQuota = lQuota;
    fHasQuota = true;
    // Only successful answers are kept; a failed lookup is repeated when the user is selected
    // again after another.
    fCache->Add(pUserName, lQuota, 0);
    break;
  case TQuotaStatus::AccessDenied: fStates.insert(uqNoUserPrivileges); break;
  case TQuotaStatus::NoSuchPath:
  case TQuotaStatus::NotSupported:
  case TQuotaStatus::Failed: fStates.insert(uqQuotaError); break;
  }
}

int TQuota::Percentage(int64_t pUsage, int64_t pLimit)
{
  if (pUsage == 0 || pLimit <= 0)
    return 0;
  // Dividing as double avoids the overflow of an integer usage times 100. 1 of 8 is 12.5 and gives
  // 12, 3 of 8 is 37.5 and gives 38; usage above the limit gives more than 100.
  return static_cast<int>(std::nearbyint(static_cast<double>(pUsage) / static_cast<double>(pLimit) * 100.0));
}

QString TQuota::CellText(const QString& pUser, const QString& pPath, TQuotaViewType pView,
                         const TSizeFormat& pSizeFormat)
{
  SetDrive(pPath);
  // Checked before SetUser, which empties fStates and with it what SetDrive found.
  if (fStates.contains(uqQuotaNotAvail) || fStates.contains(uqNoQuotaPrivileges) || fStates.contains(uqQuotaError))
    return ResStr("not available");
  SetUser(pUser);
  if (fStates.contains(uqUserNameError))
    return ResStr("unknown");
  if (fStates.contains(uqQuotaError))
    return ResStr("not available");
  if (fStates.contains(uqNoUserPrivileges))
    return ResStr("access denied");
  const int64_t lLimit = QuotaLimit();
  const int64_t lUsage = QuotaUsage();
  const int64_t lThreshold = QuotaThreshold();
  if (lLimit == 0 && (pView == qvThreshold || pView == qvLimit))
    return ResStr("unlimited");
  const int lPercent = Percentage(lUsage, lLimit);
  switch (pView) {
  case qvUsage: return pSizeFormat.Format(lUsage);
  case qvThreshold: return pSizeFormat.Format(lThreshold);
  case qvLimit: return pSizeFormat.Format(lLimit);
  case qvRelative: return QString::number(lPercent) + u'%';
  // The last % is literal: 75 gives "(75%)".
  case qvUsageRelative: return ResStr("%1  (%2%)").arg(pSizeFormat.Format(lUsage)).arg(lPercent);
  }
  return {};
}

QString TQuota::GetUserQuota(const QString& pUser, const QString& pPath, TQuotaViewType pView,
                             const TSizeFormat& pSizeFormat)
{
  // Lives from the first call on, so drive, user and cache carry over from cell to cell. Paths
  // that alternate between two mount points drop the cache at each switch.
  static TQuota lShared;
  return lShared.CellText(pUser, pPath, pView, pSizeFormat);
}
