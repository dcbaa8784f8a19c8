#include "enumerators/Qiv.Security.User.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/containers/Qiv.Generics.HashSet.h"
#include "core/files/Qiv.Security.Privileges.h"
#include "core/logging/Qiv.CommandLineParser.h"
#include "core/logging/Qiv.Debug.h"
#include "core/threading/Qiv.Threading.h"
#include "enumerators/Qiv.Network.Windows.h"
#include "model/Qiv.ModelSettings.h"
#include "platform/Platform.Errors.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <unistd.h>
#include <utility>

namespace {

std::atomic<TUsernameFormat> gUsernameFormat{unfUsernameOnly};

} // namespace

QString TUsernameFormatHelper::GetCaption(TUsernameFormat pFormat)
{
  switch (pFormat) {
  case unfUsernameOnly: return ResStr("USERNAME");
  case unfUserAndDomainName: return ResStr("DOMAIN\\USERNAME");
  case unfFullName: return ResStr("FIRSTNAME LASTNAME");
  case unfUserAndFullName: return ResStr("USERNAME (FIRSTNAME LASTNAME)");
  }
  throw ENotImplemented(QStringLiteral("Could not find representation for enum element ") +
                        QString::number(static_cast<int>(pFormat)));
}

TUsernameFormat CurrentUsernameFormat() noexcept
{
  return gUsernameFormat.load(std::memory_order_relaxed);
}

void SetCurrentUsernameFormat(TUsernameFormat pFormat) noexcept
{
  gUsernameFormat.store(pFormat, std::memory_order_relaxed);
}

// ---- TUser -------------------------------------------------------------------------------

namespace {

struct TLogonState
{
  std::mutex Lock;
  Ref<TUser::TUserTokenCache> TokenCache;            // guarded by Lock
  Ref<TConcurrentHashSet<uint32_t>> LoggedOnThreads; // guarded by Lock
};

TLogonState& LogonState()
{
  static TLogonState sState;
  return sState;
}

// The token cache when credentials were ever supplied; nil otherwise (nothing is made).
Ref<TUser::TUserTokenCache> ExistingTokenCache()
{
  std::lock_guard lGuard(LogonState().Lock);
  return LogonState().TokenCache;
}

Ref<TUser::TUserTokenCache> TokenCache()
{
  std::lock_guard lGuard(LogonState().Lock);
  if (!LogonState().TokenCache)
    LogonState().TokenCache = Make<TUser::TUserTokenCache>();
  return LogonState().TokenCache;
}

Ref<TConcurrentHashSet<uint32_t>> LoggedOnThreads()
{
  std::lock_guard lGuard(LogonState().Lock);
  if (!LogonState().LoggedOnThreads)
    LogonState().LoggedOnThreads = Make<TConcurrentHashSet<uint32_t>>();
  return LogonState().LoggedOnThreads;
}

uint32_t CurrentThreadId()
{
  return static_cast<uint32_t>(::gettid());
}

// Back to the program's own identity, and out of the logged-on set.
uint32_t EndImpersonation()
{
  const uint32_t lResult = RevertThreadFileSystemIdentity();
  if (lResult == ERROR_SUCCESS)
    LoggedOnThreads()->Remove(CurrentThreadId());
  return lResult;
}

} // namespace

TUser::TUserTokenCacheItem::TUserTokenCacheItem(const QString& pPassword)
    : fPassword(pPassword.constData(), pPassword.size())
{
}

TUser::TUserTokenCacheItem::~TUserTokenCacheItem()
{
  // The entry's own copy is wiped; a copy someone still shares is only let go (writing
  // to it would detach and wipe a new copy).
  if (fPassword.isDetached() && !fPassword.isEmpty())
    ::explicit_bzero(fPassword.data(), static_cast<size_t>(fPassword.size()) * sizeof(QChar));
}

Ref<TUser::TUserToken> TUser::TUserTokenCacheItem::Token() const
{
  TReadLockGuard lGuard(fLock);
  return fToken;
}

Ref<TUser::TUserToken> TUser::TUserTokenCacheItem::KeepToken(const Ref<TUserToken>& pToken)
{
  TWriteLockGuard lGuard(fLock);
  if (!fToken)
    fToken = pToken;
  return fToken;
}

TUser::TUserTokenCache::TUserTokenCache()
    : TConcurrentCache<QString, Ref<TUserTokenCacheItem>>(nullptr, 1, cNeverExpires)
{
}

bool TUser::TUserTokenCache::AddIfAbsent(const QString& pKey, const QString& pPassword)
{
  const Ref<TUserTokenCacheItem> lItem = Make<TUserTokenCacheItem>(pPassword);
  TWriteLockGuard lGuard(fLock);
  const auto lAdded = fDictionary.try_emplace(pKey, TCacheItem::Create(lItem, cNeverExpires, 0)).second;
  if (lAdded) {
    KeyNotify(pKey, cnAdded);
    ValueNotify(lItem, cnAdded);
  }
  return lAdded;
}

QString TUser::TUserTokenCache::PamUserName(const QString& pKey)
{
  if (!pKey.contains(QLatin1Char('\\')))
    return pKey;
  const QStringList lParts = SplitText(pKey, QLatin1Char('\\'), QLatin1Char('"'));
  const QString lDomain = lParts.value(0);
  const QString lUser = lParts.value(1);
  if (lUser.isEmpty() || lDomain.isEmpty() || lDomain == QLatin1String("."))
    return lUser;
  return lUser + QLatin1Char('@') + lDomain;
}

uint32_t TUser::TUserTokenCache::GetToken(const QString& pKey, Ref<TUserToken>& pToken)
{
  pToken.Reset();
  Ref<TUserTokenCacheItem> lItem;
  if (!TryGetValue(pKey, lItem) || !lItem)
    return ERROR_LOGON_FAILURE;
  pToken = lItem->Token();
  if (pToken)
    return ERROR_SUCCESS;
  const QString lUser = PamUserName(pKey);
  if (lUser.isEmpty())
    return ERROR_LOGON_FAILURE;
  TLogonIdentity lIdentity;
  const uint32_t lResult =
      AuthenticateAccount(TModelSettings::Current()->PamServiceName, lUser, lItem->Password(), lIdentity);
  if (lResult != ERROR_SUCCESS)
    return lResult;
  // Two first logons of one account on two threads: the entry keeps the first token.
  pToken = lItem->KeepToken(Make<TUserToken>(std::move(lIdentity)));
  return ERROR_SUCCESS;
}

void TUser::TUserTokenCache::AddPathToDisconnect(const QString& pPath)
{
  std::lock_guard lGuard(fPathsLock);
  fPathsToDisconnect.append(pPath);
}

void TUser::TUserTokenCache::BeforeDestruction()
{
  QStringList lPaths;
  {
    std::lock_guard lGuard(fPathsLock);
    lPaths.swap(fPathsToDisconnect);
  }
  for (const QString& lPath : lPaths)
    TNetwork::DisconnectNetworkResource(lPath, true, 0);
  TConcurrentCache<QString, Ref<TUserTokenCacheItem>>::BeforeDestruction();
}

uint32_t TUser::SupplyUser(const QString& pUserName, const QString& pPassword)
{
  TokenCache()->AddIfAbsent(pUserName, pPassword);
  return ERROR_SUCCESS;
}

uint32_t TUser::SupplyUser(const QString& pUserName, const QString& pPassword, Ref<TUserToken>& pUserToken)
{
  SupplyUser(pUserName, pPassword);
  return TokenCache()->GetToken(pUserName, pUserToken);
}

uint32_t TUser::LogOn(const Ref<TUserToken>& pUserToken, bool pRequestBackupPrivilege)
{
  if (!pUserToken)
    return ERROR_INVALID_HANDLE;
  if (pRequestBackupPrivilege) {
    // The account's own privilege: only root holds the backup privilege.
    const bool lGranted =
        pUserToken->Identity().User == 0 && TPrivilege::GetPrivilege(QStringLiteral("SeBackupPrivilege"));
    if (!lGranted && TDebug::Active())
      TDebug::Log(QStringLiteral("Backup-Privilege denied for user"));
  }
  if (!TPrivilege::IsPrivilegeEnabled(QStringLiteral("cap_setuid")) ||
      !TPrivilege::IsPrivilegeEnabled(QStringLiteral("cap_setgid")))
    return ERROR_PRIVILEGE_NOT_HELD;
  return SwitchThreadFileSystemIdentity(pUserToken->Identity());
}

uint32_t TUser::LogOn(bool pRequestBackupPrivilege, const QString& pPath)
{
  uint32_t lResult = ERROR_LOGON_FAILURE;
  const uint32_t lThread = CurrentThreadId();
  const Ref<TConcurrentHashSet<uint32_t>> lThreads = LoggedOnThreads();
  if (lThreads->Contains(lThread)) {
    if (ThreadFileSystemIdentitySwitched())
      return ERROR_SUCCESS;
    // A thread that ended while acting as an account left its id behind, and this thread
    // got the id: it acts as nobody yet.
    lThreads->Remove(lThread);
  }
  const Ref<TUserTokenCache> lCache = ExistingTokenCache();
  if (!lCache)
    return lResult;
  const Ref<IEnumerator<QString>> lNames = lCache->GetEnumerator();
  while (lNames->MoveNext()) {
    const QString lName = lNames->GetCurrent();
    Ref<TUserToken> lToken;
    lResult = lCache->GetToken(lName, lToken);
    if (lToken)
      lResult = LogOn(lToken, pRequestBackupPrivilege);
    Ref<TUserTokenCacheItem> lItem;
    if (lResult != ERROR_SUCCESS && !pPath.isEmpty() && lCache->TryGetValue(lName, lItem) && lItem &&
        !lItem->Password().isEmpty()) {
      if (TNetwork::ConnectToNetworkResource(pPath, lName, lItem->Password(), QString(), TNetwork::CONNECT_TEMPORARY) ==
          ERROR_SUCCESS) {
        lCache->AddPathToDisconnect(pPath);
        lResult = ERROR_SUCCESS;
      }
    }
    if (lResult == ERROR_SUCCESS) {
      lThreads->Add(lThread);
      // A pool thread goes on to unrelated work: the impersonation ends with this item.
      TWorkItemEnd::Register([]() { EndImpersonation(); });
      break;
    }
  }
  return lResult;
}

uint32_t TUser::LogOff()
{
  return EndImpersonation();
}

Ref<TUser::IUserTokenCache> TUser::GetLogonUserTokenCache()
{
  return TokenCache();
}

Ref<ISimpleSet<uint32_t>> TUser::GetLoggedOnThreadIDs()
{
  return LoggedOnThreads();
}

void TUser::Finalize()
{
  Ref<TUserTokenCache> lCache; // released after the lock
  Ref<TConcurrentHashSet<uint32_t>> lThreads;
  {
    std::lock_guard lGuard(LogonState().Lock);
    lCache = std::exchange(LogonState().TokenCache, nullptr);
    lThreads = std::exchange(LogonState().LoggedOnThreads, nullptr);
  }
}

void RegisterSuppliedUserLogon()
{
  TQivCommandLineParser::SetOnSupplyUser(
      [](const QString& pUserName, const QString& pPassword) { TUser::SupplyUser(pUserName, pPassword); });
}
