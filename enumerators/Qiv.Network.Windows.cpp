/*
 * Answers which domain this computer belongs to from configuration below a root folder, and
 * answers ERROR_NOT_SUPPORTED for drive mappings and connections. The questions about join status
 * and domain name all run through GetJoinInformation(), which tries the cache first and then hands
 * the read to a worker with a bounded wait; its callers turn an EOSError into a log line and a
 * neutral answer. Root, cache and kept controller share one mutex, held to copy values in and out
 * but not while configuration is read.
 */
#include "enumerators/Qiv.Network.Windows.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/containers/Qiv.Generics.Cache.h"
#include "core/diagnostics/Qiv.LogRedaction.h"
#include "core/diagnostics/Qiv.Messages.MessageManager.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/threading/Qiv.SysUtils.h"
#include "core/threading/Qiv.Threading.Futures.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.Network.h"

#include <QRegularExpression>
#include <memory>
#include <mutex>
#include <optional>
#include <unistd.h>

namespace {

constexpr uint64_t cJoinQueryTimeout = 5000;

using TJoinCache = TConcurrentCache<QString, TNetJoinInformation>;

struct TNetworkState
{
  std::mutex Lock;
  QString ConfigurationRoot;               // guarded by Lock; empty: "/"
  Ref<TJoinCache> JoinCache;               // guarded by Lock; made on first use
  // No value means not asked yet; an empty string is a kept answer, so a configuration without a
  // controller is not read again.
  std::optional<QString> DomainController; // guarded by Lock
};

TNetworkState& State()
{
  // A local static is built on first use and its construction is thread-safe, so the state is
  // ready even for a call made during static initialisation.
  static TNetworkState sState;
  return sState;
}

QString ConfigurationRoot()
{
  std::lock_guard lGuard(State().Lock);
  return State().ConfigurationRoot;
}

Ref<TJoinCache> JoinCache()
{
  // The caller gets its own reference, so a cache that SetConfigurationRoot() swaps out stays
  // alive until the last query using it ends.
  std::lock_guard lGuard(State().Lock);
  if (!State().JoinCache)
    State().JoinCache = Make<TJoinCache>(nullptr, 0, TJoinCache::cNeverExpires);
  return State().JoinCache;
}

// Whether pName stands for this computer.
bool IsThisComputer(const QString& pName)
{
  QString lName = pName;
  // Leading backslashes do not count: "\\PC1" is compared as "PC1", and a name of backslashes
  // alone becomes empty and means this computer.
  while (lName.startsWith(QLatin1Char('\\')))
    lName.remove(0, 1);
  if (lName.isEmpty() || lName == QLatin1String(".") ||
      lName.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
    return true;
  for (const _COMPUTER_NAME_FORMAT lFormat :
       {ComputerNameNetBIOS, ComputerNameDnsHostname, ComputerNameDnsFullyQualified}) {
    const QString lOwn = TSystem::GetComputerName(lFormat);
    if (!lOwn.isEmpty() && lOwn.compare(lName, Qt::CaseInsensitive) == 0)
      return true;
  }
  return false;
}

// What the join query hands from the worker to the waiter.
struct TJoinQuery
{
  // Worker and waiter each hold a shared pointer to this, so a worker that outlasts the wait still
  // writes into live memory.
  std::mutex Lock;
  TNetJoinInformation Information; // guarded by Lock
};

} // namespace

TNetJoinInformation TNetwork::GetJoinInformation(const QString& pComputername)
{
  // The same cache object serves lookup and Add(). If the root changes while the query runs, the
  // old answer lands in the discarded cache and not in the new one.
  const Ref<TJoinCache> lCache = JoinCache();
  TNetJoinInformation lInformation;
  if (lCache->TryGetValue(pComputername, lInformation))
    return lInformation;
  if (!IsThisComputer(pComputername))
    throw EOSError::CreateFromCode(ERROR_NOT_SUPPORTED);
  // The query may hang (a configuration file on a dead network mount): a bounded wait.
  const auto lQuery = std::make_shared<TJoinQuery>();
  // Copied before queueing, so the worker depends on nothing in the shared state.
  const QString lRoot = ConfigurationRoot();
  const Ref<IFuture<int>> lFuture = TFuture<int>::CreateAndQueue(
      [lQuery, lRoot]() -> int {
        TRealmJoin lJoin;
        const int lError = ReadRealmJoin(lJoin, lRoot);
        // The error travels as the future's int result, already as a Windows code; 0 means that
        // Information has been filled.
        if (lError != 0)
          return static_cast<int>(WindowsErrorFromErrno(lError));
        std::lock_guard lGuard(lQuery->Lock);
        lQuery->Information.JoinStatus = lJoin.Joined ? jsNetSetupDomainName : jsNetSetupWorkgroupName;
        lQuery->Information.DomainOrWorkgroupName = lJoin.Joined ? lJoin.DomainName : lJoin.WorkgroupName;
        return 0;
      },
      nullptr);
  int lCode = 0;
  // Giving up does not stop the worker. Any status but Completed is reported as a timeout.
  if (lFuture->TryGetValue(cJoinQueryTimeout, lCode) != TTaskStatus::Completed)
    throw EOSError::CreateFromCode(ERROR_TIMEOUT);
  if (lCode != 0)
    throw EOSError::CreateFromCode(static_cast<uint32_t>(lCode));
  {
    std::lock_guard lGuard(lQuery->Lock);
    lInformation = lQuery->Information;
  }
  // Reached after success alone, so a later call asks again after a failure. Callers that miss the
  // cache together each run their own query.
  lCache->Add(pComputername, lInformation, 0);
  return lInformation;
}

TNetSetupJoinStatus TNetwork::GetJoinStatus(const QString& pComputername)
{
  try {
    return GetJoinInformation(pComputername).JoinStatus;
  } catch (const EOSError& lError) {
    TMessageManager::Write(lError.Message(), mlError);
    return jsNetSetupUnknownStatus;
  }
}

bool TNetwork::IsPartOfDomain(const QString& pComputername)
{
  // An unknown status also gives false, so a failed query reads the same as not being joined.
  const bool lResult = GetJoinStatus(pComputername) == jsNetSetupDomainName;
  TMessageManager::Write(
      QStringLiteral("Part of Domain: ") + (lResult ? QStringLiteral("True") : QStringLiteral("False")), mlDebug);
  return lResult;
}

QString TNetwork::GetMachineDomainName(const QString& pComputername)
{
  try {
    // Status and name come from one answer, so a workgroup's name cannot be returned as a domain.
    const TNetJoinInformation lInformation = GetJoinInformation(pComputername);
    return lInformation.JoinStatus == jsNetSetupDomainName ? lInformation.DomainOrWorkgroupName : QString();
  } catch (const EOSError& lError) {
    TMessageManager::Write(lError.Message(), mlError);
    return QString();
  }
}

QString TNetwork::GetDomainController(const QString& pSystem)
{
  if (pSystem.isEmpty()) {
    std::lock_guard lGuard(State().Lock);
    if (State().DomainController)
      return *State().DomainController;
  }
  // Read without the lock, so a slow file does not block other callers; two threads may therefore
  // both read.
  const QString lController = ReadDomainController(pSystem, ConfigurationRoot());
  if (pSystem.isEmpty()) {
    std::lock_guard lGuard(State().Lock);
    // The first stored answer wins and both threads return it. The copy is made before the guard
    // unlocks.
    if (!State().DomainController)
      State().DomainController = lController;
    return *State().DomainController;
  }
  return lController;
}

uint32_t TNetwork::RefreshNetworkDriveMapping(QChar pDriveLetter, bool pInteractive)
{
  Q_UNUSED(pDriveLetter);
  Q_UNUSED(pInteractive);
  return ERROR_NOT_SUPPORTED;
}

void TNetwork::RefreshNetworkDriveMappings()
{
  if (::geteuid() != 0)
    return;
  for (char16_t lLetter = u'A'; lLetter <= u'Z'; ++lLetter)
    RefreshNetworkDriveMapping(QChar(lLetter), false);
}

uint32_t TNetwork::ConnectToNetworkResource(const QString& pResourceName, const QString& pUserName,
                                            const QString& pPassword, const QString& pLocalMapping,
                                            uint32_t pAdditionalFlags)
{
  Q_UNUSED(pPassword); // never written anywhere
  Q_UNUSED(pLocalMapping);
  Q_UNUSED(pAdditionalFlags);
  const uint32_t lResult = ERROR_NOT_SUPPORTED;
  TMessageManager::Write(Format(QStringLiteral("TSecurity.ConnectToNetworkResource(\"%s\", user: \"%s\"); "
                                               "Error message: %s"),
                                {TLogRedaction::RedactAddress(pResourceName), pUserName, SysErrorMessage(lResult)}),
                         mlWarning);
  return lResult;
}

uint32_t TNetwork::DisconnectNetworkResource(const QString& pResourceName, bool pForce, uint32_t pAdditionalFlags)
{
  Q_UNUSED(pResourceName);
  Q_UNUSED(pForce);
  Q_UNUSED(pAdditionalFlags);
  return ERROR_NOT_SUPPORTED;
}

void TNetwork::SetConfigurationRoot(const QString& pRootFolder)
{
  // Locals are destroyed in reverse order: declared before the guard, the old cache is released
  // once the mutex is free. Swapping the two lines would run its teardown under the lock.
  Ref<TJoinCache> lOldCache; // released after the lock
  std::lock_guard lGuard(State().Lock);
  State().ConfigurationRoot = pRootFolder;
  lOldCache = std::exchange(State().JoinCache, Ref<TJoinCache>());
  State().DomainController.reset();
}

// ---- host functions ----------------------------------------------------------------------

QString ResolveIPv4ToHostName(const QString& pText)
{
  QString lHost;
  return ReverseLookupIPv4(pText, lHost) ? lHost : pText;
}

bool IsValidHostName(const QString& pHost, bool pAllowIPAddresses, Qt::CaseSensitivity pLetterCase)
{
  // The second pattern's class is written "[\w\-.]": a hyphen after a class escape is an
  // error to PCRE2.
  const QString cDotted = QStringLiteral(R"re(^([a-zA-Z0-9-]+\.)+[a-zA-Z0-9]+$)re");
  // Needs at least three characters: "pc1" and "my-pc" pass here without a dot, while "pc" fails
  // both patterns.
  const QString cWord = QStringLiteral(R"re(^([\w][\w\-.]+[\w])$)re");
  static const QRegularExpression sDottedAnyCase(cDotted, QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression sWordAnyCase(cWord, QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression sDotted(cDotted);
  static const QRegularExpression sWord(cWord);
  const bool lAnyCase = pLetterCase == Qt::CaseInsensitive;
  // "$" would also match before a final line break.
  const auto lMatches = [&pHost](const QRegularExpression& pPattern) {
    // For "host" plus a line break the match captures 4 of 5 characters, so the length test
    // rejects it.
    const QRegularExpressionMatch lMatch = pPattern.match(pHost);
    return lMatch.hasMatch() && lMatch.capturedLength(0) == pHost.size();
  };
  if (lMatches(lAnyCase ? sDottedAnyCase : sDotted) || lMatches(lAnyCase ? sWordAnyCase : sWord))
    return true;
  return pAllowIPAddresses && TPath::IsValidIP(pHost);
}

bool IsValidPort(int32_t pPort)
{
  return pPort >= 0 && pPort <= 65535;
}
