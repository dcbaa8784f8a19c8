/*
 * Turns privilege names into Linux capabilities and raises them for the calling thread. The named
 * requests pass through GetPrivilege, which takes a copy of the thread's capability state, checks
 * the permitted set, sets the effective flag in the copy and applies the copy. Results travel as a
 * bool plus the last error. Backup requests are also throttled by a process-wide tick kept in an
 * atomic and measured on a replaceable clock. Account rights take a separate path that looks up
 * the account and answers with an error code.
 */
#include "core/files/Qiv.Security.Privileges.h"

#include "core/threading/Qiv.SysUtils.h"
#include "platform/Platform.Accounts.h"
#include "platform/Platform.Errors.h"

#include <cerrno>
#include <memory>
#include <unistd.h>

std::atomic<uint64_t> TPrivilege::fNextBackupRequestTick{0};
std::atomic<TPrivilege::TClock> TPrivilege::fClock{nullptr};

namespace {
constexpr uint32_t cErrorNotSupported = 50;
constexpr uint32_t cErrorNotAllAssigned = 1300;
constexpr uint32_t cErrorNoSuchPrivilege = 1313;
constexpr uint32_t cErrorNoneMapped = 1332;
constexpr uint64_t cBackupRequestInterval = 500;

struct TPrivilegeCapability
{
  const char* Privilege;
  cap_value_t Capability;
};

// Searched from the top by exact, case-sensitive comparison, so "sebackupprivilege" finds nothing
// here.
constexpr TPrivilegeCapability cPrivileges[] = {
    {"SeBackupPrivilege", CAP_DAC_READ_SEARCH}, {"SeRestorePrivilege", CAP_DAC_OVERRIDE},
    {"SeTakeOwnershipPrivilege", CAP_CHOWN},    {"SeSecurityPrivilege", CAP_FOWNER},
    {"SeShutdownPrivilege", CAP_SYS_BOOT},      {"SeDebugPrivilege", CAP_SYS_PTRACE},
};

// libcap allocates capability states itself, so they must go back through cap_free and not delete.
// unique_ptr skips the deleter for a null pointer.
struct TCapFree
{
  void operator()(_cap_struct* pCaps) const noexcept { cap_free(pCaps); }
};
using TCapState = std::unique_ptr<_cap_struct, TCapFree>;

bool AccountExists(const QString& pName)
{
  uid_t lUser = 0;
  return UserIdOfName(pName, lUser);
}
} // namespace

bool TPrivilege::CapabilityOf(const QString& pPrivilege, cap_value_t& pCapability)
{
  for (const TPrivilegeCapability& lEntry : cPrivileges) {
    if (pPrivilege == QLatin1StringView(lEntry.Privilege)) {
      pCapability = lEntry.Capability;
      return true;
    }
  }
  // Kept in a local because constData() points into it during the libcap call. Only names that
  // begin with "cap_", in either case, reach libcap.
  const QByteArray lName = pPrivilege.toLatin1();
  return pPrivilege.startsWith(QLatin1StringView("cap_"), Qt::CaseInsensitive) &&
         cap_from_name(lName.constData(), &pCapability) == 0;
}

bool TPrivilege::GetPrivilege(const QString& pPrivilege)
{
  // This is a copy of the thread's state: changing it has no effect until the overload below
  // applies it. The last error is left as it was when no state can be read.
  TCapState lState(cap_get_proc());
  if (!lState)
    return true;
  return GetPrivilege(pPrivilege, lState.get());
}

bool TPrivilege::GetPrivilege(const QString& pPrivilege, cap_t pToken)
{
  cap_value_t lCapability = 0;
  if (!CapabilityOf(pPrivilege, lCapability)) {
    SetLastError(cErrorNoSuchPrivilege);
    return false;
  }
  // Looking at the permitted set first lets the caller tell a privilege the process was never
  // given (1300) from a system call that failed.
  cap_flag_value_t lPermitted = CAP_CLEAR;
  if (cap_get_flag(pToken, lCapability, CAP_PERMITTED, &lPermitted) != 0) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  if (lPermitted != CAP_SET) {
    SetLastError(cErrorNotAllAssigned);
    return false;
  }
  // cap_set_proc applies the whole of pToken, including flags the caller changed earlier. It runs
  // only if the flag could be set, and errno is read before another call can overwrite it.
  if (cap_set_flag(pToken, CAP_EFFECTIVE, 1, &lCapability, CAP_SET) != 0 || cap_set_proc(pToken) != 0) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  SetLastError(0);
  return true;
}

bool TPrivilege::IsPrivilegeEnabled(const QString& pPrivilege)
{
  cap_value_t lCapability = 0;
  if (!CapabilityOf(pPrivilege, lCapability))
    return false;
  TCapState lState(cap_get_proc());
  cap_flag_value_t lEffective = CAP_CLEAR;
  // The null test must come first; an unreadable state counts as not enabled, whereas GetPrivilege
  // answers true for it.
  return lState && cap_get_flag(lState.get(), lCapability, CAP_EFFECTIVE, &lEffective) == 0 && lEffective == CAP_SET;
}

void TPrivilege::SetClock(TClock pClock)
{
  // The release store pairs with the acquire load in Now.
  fClock.store(pClock, std::memory_order_release);
  fNextBackupRequestTick.store(0, std::memory_order_relaxed);
}

uint64_t TPrivilege::Now()
{
  // Loaded once, so the pointer tested is the pointer called even if SetClock runs in between.
  const TClock lClock = fClock.load(std::memory_order_acquire);
  return lClock ? lClock() : TSystem::TickCount();
}

bool TPrivilege::GetBackupPrivilege()
{
  const uint64_t lNow = Now();
  // The bound itself is still refused: after a request that ended at tick 1000 the bound is 1500,
  // so 1500 gives false and 1501 asks again.
  if (lNow <= fNextBackupRequestTick.load(std::memory_order_relaxed))
    return false;
  const bool lResult = GetPrivilege(QStringLiteral("SeBackupPrivilege"));
  // The clock is read again so that the interval runs from the end of the request. It starts after
  // a failed request too.
  fNextBackupRequestTick.store(Now() + cBackupRequestInterval, std::memory_order_relaxed);
  return lResult;
}

bool TPrivilege::GetFileSystemPrivilege()
{
  // Each result goes into its own local because chaining the calls with && would skip the later
  // requests after the first failure.
  const bool lOwnership = GetPrivilege(QStringLiteral("SeTakeOwnershipPrivilege"));
  const bool lSecurity = GetPrivilege(QStringLiteral("SeSecurityPrivilege"));
  const bool lRestore = GetPrivilege(QStringLiteral("SeRestorePrivilege"));
  return lOwnership && lSecurity && lRestore;
}

bool TPrivilege::GetShutDownPrivilege()
{
  return GetPrivilege(QStringLiteral("SeShutdownPrivilege"));
}

bool TPrivilege::GetDebugPrivilege()
{
  return GetPrivilege(QStringLiteral("SeDebugPrivilege"));
}

uint32_t TPrivilege::AddLogOnAsServicePrivilege(const QString& pUserName, const QString& pDomain)
{
  return AddRemovePrivilege(pUserName, pDomain, QStringLiteral("SeServiceLogonRight"), true);
}

uint32_t TPrivilege::AddRemovePrivilege(const QString& pUserName, const QString& pDomain,
                                        const QString& /*pPermissionName*/, bool /*pAddPermission*/)
{
  // Builds the name to look up: "DOM" or "DOM\" with "ann" both give "DOM\ann", and an empty
  // domain leaves "ann". The permission name and direction play no part, and neither outcome is 0.
  QString lAccount = pUserName;
  if (!pDomain.isEmpty())
    lAccount = (pDomain.endsWith(QLatin1Char('\\')) ? pDomain : pDomain + QLatin1Char('\\')) + pUserName;
  if (!AccountExists(lAccount))
    return cErrorNoneMapped;
  return cErrorNotSupported;
}
