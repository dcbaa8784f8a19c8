#include "targets/directory/Qiv.Security.GroupMembership.h"

#include "classification/Qiv.PatternMatching.h"
#include "core/threading/Qiv.SysUtils.h"
#include "enumerators/Qiv.Network.Windows.h"
#include "enumerators/Qiv.Security.User.h"
#include "targets/directory/Qiv.Enumerators.DirectoryGroups.h"

#include <atomic>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

bool ContainsName(const QStringList& pList, const QString& pName)
{
  return pList.contains(pName, Qt::CaseInsensitive);
}

// Adds the groups pEnumerator lists, and the groups each of them belongs to.
void Walk(IHierarchicalEnumerator& pEnumerator, QStringList& pGroups)
{
  while (pEnumerator.Next()) {
    const QString lName = pEnumerator.GetObjectName();
    if (lName.isEmpty() || ContainsName(pGroups, lName))
      continue;
    pGroups.append(lName);
    if (pEnumerator.IsFolder())
      if (const Ref<IHierarchicalEnumerator> lChild = pEnumerator.GetChildHierarchicalEnumerator())
        Walk(*lChild, pGroups);
  }
}

std::atomic<TUserGroupCache*> gCache{nullptr};

} // namespace

TUserGroupCache::TUserGroupCache(const QString& pDomain, TClock pClock)
    : TConcurrentCache<QString, QStringList>(TEqualityComparer<QString>::Default(), 0, cTimeToLive, std::move(pClock))
    , fDomain(pDomain)
{
}

QStringList TUserGroupCache::LocalGroups(const QString& pAccount)
{
  QStringList lNames;
  const QByteArray lAccount = pAccount.toUtf8();
  std::vector<char> lBuffer(16384);
  passwd lEntry{};
  passwd* lFound = nullptr;
  if (getpwnam_r(lAccount.constData(), &lEntry, lBuffer.data(), lBuffer.size(), &lFound) != 0 || !lFound)
    return lNames;
  const gid_t lPrimary = lFound->pw_gid;
  int lCount = 64;
  std::vector<gid_t> lGroups(static_cast<size_t>(lCount));
  while (getgrouplist(lAccount.constData(), lPrimary, lGroups.data(), &lCount) < 0)
    lGroups.resize(static_cast<size_t>(lCount) + 64), lCount = static_cast<int>(lGroups.size());
  lGroups.resize(static_cast<size_t>(lCount));
  // The primary group first, as the account's own listing has it.
  std::stable_partition(lGroups.begin(), lGroups.end(), [lPrimary](gid_t pGroup) { return pGroup == lPrimary; });
  for (const gid_t lGroup : lGroups) {
    group lGroupEntry{};
    group* lGroupFound = nullptr;
    QString lName;
    if (getgrgid_r(lGroup, &lGroupEntry, lBuffer.data(), lBuffer.size(), &lGroupFound) == 0 && lGroupFound)
      lName = QString::fromUtf8(lGroupFound->gr_name);
    else
      lName = QString::number(lGroup);
    if (!ContainsName(lNames, lName))
      lNames.append(lName);
  }
  return lNames;
}

QStringList TUserGroupCache::DirectoryGroups(const QString& pAccount, const QString& pDomain)
{
  QStringList lGroups;
  TUserGroupsEnumerator lEnumerator(pAccount, pDomain);
  Walk(lEnumerator, lGroups);
  return lGroups;
}

std::optional<QStringList> TUserGroupCache::GetGroups(const QString& pUserName)
{
  QStringList lGroups;
  if (TryGetValue(pUserName, lGroups))
    return lGroups;
  QString lAccount = pUserName;
  QString lDomain;
  bool lLocalOnly = false;
  if (const qsizetype lSlash = pUserName.indexOf(QLatin1Char('\\')); lSlash >= 0) {
    lDomain = pUserName.left(lSlash);
    lAccount = pUserName.mid(lSlash + 1);
    lLocalOnly = lDomain.compare(TSystem::GetComputerName(ComputerNameDnsHostname), Qt::CaseInsensitive) == 0 ||
                 lDomain == QStringLiteral(".");
  } else
    lDomain = fDomain.isEmpty() ? TNetwork::GetMachineDomainName() : fDomain;
  lGroups = LocalGroups(lAccount);
  if (!lLocalOnly && !lDomain.isEmpty())
    for (const QString& lGroup : DirectoryGroups(lAccount, lDomain))
      if (!ContainsName(lGroups, lGroup))
        lGroups.append(lGroup);
  if (lGroups.isEmpty())
    return std::nullopt;
  Add(pUserName, lGroups, 0);
  return lGroups;
}

bool TUserGroupCache::IsInGroup(const QString& pUserName, const QString& pGroupName)
{
  const std::optional<QStringList> lGroups = GetGroups(pUserName);
  if (!lGroups)
    return false;
  return std::any_of(lGroups->begin(), lGroups->end(),
                     [&](const QString& pGroup) { return MatchesSpec(pGroup, pGroupName); });
}

bool TUserGroupCache::IsInAnyGroup(const QString& pUserName, const QStringList& pGroupNames)
{
  return std::any_of(pGroupNames.begin(), pGroupNames.end(),
                     [&](const QString& pGroup) { return IsInGroup(pUserName, pGroup); });
}

Ref<TUserGroupCache> TUserGroups::GetUserGroupCache()
{
  TUserGroupCache* lCache = gCache.load(std::memory_order_acquire);
  if (!lCache) {
    auto* lNew = new TUserGroupCache();
    lNew->AddRef();
    if (gCache.compare_exchange_strong(lCache, lNew, std::memory_order_acq_rel))
      lCache = lNew;
    else
      lNew->Release();
  }
  return Ref<TUserGroupCache>(lCache);
}

void TUserGroups::GetAllGroups(const QString& pUserName, QStringList& pGroups)
{
  if (const std::optional<QStringList> lGroups = GetUserGroupCache()->GetGroups(pUserName))
    pGroups = *lGroups;
}

bool TUserGroups::IsInGroup(const QString& pUserName, const QString& pGroupName)
{
  return GetUserGroupCache()->IsInGroup(pUserName, pGroupName);
}

bool TUserGroups::IsInGroup(const QString& pUserName, const QStringList& pGroupNames)
{
  return GetUserGroupCache()->IsInAnyGroup(pUserName, pGroupNames);
}

bool TUserGroups::IsLoggedOnInGroup(const QString& pGroupName)
{
  return IsInGroup(TUser::GetLoggedOnUser(), pGroupName);
}

bool TUserGroups::IsLoggedOnInGroup(const QStringList& pGroupNames)
{
  return IsInGroup(TUser::GetLoggedOnUser(), pGroupNames);
}
