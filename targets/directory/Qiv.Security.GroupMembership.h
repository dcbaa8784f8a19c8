// The groups of an account, nested groups included, cached per account name for one hour:
// the account's groups on this machine (getgrouplist through NSS) and, when its domain
// has a directory, the groups of the directory (memberOf of the account, then of every
// group found, each group walked once so that cycles end).
//
// An account "COMPUTER\user" whose COMPUTER is this machine's host name has its local
// groups only; the directory is not asked. An account this machine does not know has no
// local groups.
//
// The cache is safe from any thread; two threads that miss the same account at once may
// both build its list, and the one added last stays.
#pragma once

#include "core/containers/Qiv.Generics.Cache.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

class TUserGroupCache : public TConcurrentCache<QString, QStringList>
{
public:
  static constexpr uint64_t cTimeToLive = 3600000; // ms, one hour

  // pDomain: the domain of accounts named without one; empty for this machine's domain.
  // pClock: nil for TSystem::TickCount (tests pass their own).
  explicit TUserGroupCache(const QString& pDomain = QString(), TClock pClock = {});

  // The groups of pUserName (see the unit comment); nothing when neither this machine nor
  // the directory knows a group of it. Names compare without letter case, each once.
  std::optional<QStringList> GetGroups(const QString& pUserName);
  // Whether a group of pUserName matches pGroupName as a file-name pattern ("*" and "?",
  // any letter case).
  bool IsInGroup(const QString& pUserName, const QString& pGroupName);
  bool IsInAnyGroup(const QString& pUserName, const QStringList& pGroupNames);

  // The groups of an account on this machine, by name, its primary group first.
  static QStringList LocalGroups(const QString& pAccount);
  // The directory groups of pAccount in pDomain, nested ones included.
  static QStringList DirectoryGroups(const QString& pAccount, const QString& pDomain);

private:
  QString fDomain;
};

// The process-wide cache (made on first use) and what is asked of it.
class TUserGroups
{
public:
  static Ref<TUserGroupCache> GetUserGroupCache();
  // pGroups takes a copy of the account's groups; unchanged when there are none.
  static void GetAllGroups(const QString& pUserName, QStringList& pGroups);
  static bool IsInGroup(const QString& pUserName, const QString& pGroupName);
  static bool IsInGroup(const QString& pUserName, const QStringList& pGroupNames);
  // The same for the user running the process.
  static bool IsLoggedOnInGroup(const QString& pGroupName);
  static bool IsLoggedOnInGroup(const QStringList& pGroupNames);
};
