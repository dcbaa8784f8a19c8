// The users list's quota columns: the disk quota of an owner on the file system of the
// scanned path, as cell text ("not available", "unknown", "access denied", "unlimited", a
// size, a percentage). The file system's quota is read through Platform.Quotas; a user's
// entry found is kept for five minutes per file system, so the cells of one list ask the
// system once per user. Quotas of Linux have no warning events and no per-volume quota log:
// the limit and the threshold are the hard and the soft block limits. One shared instance
// serves GetUserQuota; main thread (the list paints), no lock.
#pragma once

#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/containers/Qiv.Generics.Cache.h"
#include "platform/Platform.Quotas.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>

enum TUserQuotaState : uint8_t {
  uqNoQuotaPrivileges,
  uqNoUserPrivileges,
  uqQuotaNotAvail,
  uqUserNameError,
  uqQuotaError
};
using TUserQuotaStates = std::set<TUserQuotaState>;

enum TQuotaViewType : uint8_t { qvUsage, qvThreshold, qvLimit, qvRelative, qvUsageRelative };

class TQuota
{
public:
  // How the quota of a user is read (ReadUserDiskQuota unless replaced) and the clock of the
  // cache in milliseconds (nil: the system's tick count).
  using TReader = std::function<TQuotaAnswer(const QString& pPath, uid_t pUser, TUserDiskQuota& pQuota)>;
  using TClock = std::function<uint64_t()>;
  static constexpr uint64_t cCacheTimeToLive = 300000;

  explicit TQuota(TReader pReader = {}, TClock pClock = {});

  // The file system of pPath (its mount point); the same mount point keeps the cache, another
  // drops it and the states, and tells whether its quotas can be read at all.
  void SetDrive(const QString& pPath);
  // The account name; the same name (case-sensitive) changes nothing, another empties the
  // states and finds the user's entry (the cache first).
  void SetUser(const QString& pUserName);
  const QString& Drive() const { return fDrive; }
  const TUserQuotaStates& UserQuotaStates() const { return fStates; }
  // The current user's figures; 0 without an entry.
  int64_t QuotaLimit() const { return fHasQuota ? fQuota.HardLimitBytes : 0; }
  int64_t QuotaThreshold() const { return fHasQuota ? fQuota.SoftLimitBytes : 0; }
  int64_t QuotaUsage() const { return fHasQuota ? fQuota.UsedBytes : 0; }

  // The text of one cell for pUser on the file system of pPath.
  QString CellText(const QString& pUser, const QString& pPath, TQuotaViewType pView, const TSizeFormat& pSizeFormat);
  // The same on the shared instance.
  static QString GetUserQuota(const QString& pUser, const QString& pPath, TQuotaViewType pView,
                              const TSizeFormat& pSizeFormat);
  // The usage in per cent of the limit, rounded half to even; 0 without usage or limit.
  static int Percentage(int64_t pUsage, int64_t pLimit);

private:
  TReader fReader;
  TClock fClock;
  QString fDrive;
  QString fUser;
  bool fUserSet = false;
  TUserQuotaStates fStates;
  TUserDiskQuota fQuota;
  bool fHasQuota = false;
  std::unique_ptr<TConcurrentCache<QString, TUserDiskQuota>> fCache;
};
