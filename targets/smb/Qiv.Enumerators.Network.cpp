#include "targets/smb/Qiv.Enumerators.Network.h"

#include "classification/Qiv.PatternMatching.h"
#include "core/logging/Qiv.Utils.Debug.h"
#include "core/paths/Qiv.Shell.PathList.h"
#include "core/threading/Qiv.SysUtils.h"

#include <QRegularExpression>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QString cUncStart = QStringLiteral("\\\\");

bool IsDelimiter(QChar pChar)
{
  return pChar == QLatin1Char('\\') || pChar == QLatin1Char('/');
}

bool HasWildcard(const QString& pText)
{
  return pText.contains(QLatin1Char('*')) || pText.contains(QLatin1Char('?'));
}

// A socket that is closed when it goes.
struct TSocket
{
  int Fd = -1;
  TSocket() = default;
  TSocket(const TSocket&) = delete;
  TSocket& operator=(const TSocket&) = delete;
  TSocket(TSocket&& pOther) noexcept
      : Fd(std::exchange(pOther.Fd, -1))
  {
  }
  ~TSocket()
  {
    if (Fd >= 0)
      ::close(Fd);
  }
};

} // namespace

Ref<TSmbSession> SmbSessionFor(const THierarchicalEnumeratorOptions& pOptions)
{
  if (pOptions.RootEnumerator)
    if (const Ref<ISmbSessionProvider> lProvider = Supports<ISmbSessionProvider>(pOptions.RootEnumerator.get()))
      if (Ref<TSmbSession> lSession = lProvider->SmbSession())
        return lSession;
  return Make<TSmbSession>();
}

// ---- TShareEnumerator ---------------------------------------------------------------------

TShareEnumerator::TShareEnumerator(const QString& pServerName, const THierarchicalEnumeratorOptions& pOptions,
                                   Ref<TSmbSession> pSession)
    : TBaseVisualHierarchicalEnumerator(pOptions)
    , fServerName(pServerName)
{
  if (fServerName.isEmpty())
    throw EArgumentNilException(QStringLiteral("aServerName"));
  while (fServerName.size() > 2 && IsDelimiter(fServerName.back()))
    fServerName.chop(1);
  if (!fServerName.startsWith(QLatin1Char('\\')))
    fServerName.prepend(cUncStart);
  fSession = pSession ? std::move(pSession) : SmbSessionFor(pOptions);
  TDebugLog::LogDebugMessage(QStringLiteral("TShareEnumerator created for path: ") + fServerName);
}

TShareEnumerator::TShareEnumerator(const QString& pServerName)
    : TShareEnumerator(pServerName, THierarchicalEnumeratorOptions::Empty())
{
}

Ref<IHierarchicalEnumerator> TShareEnumerator::CreateForPath(QString& pPath,
                                                             const THierarchicalEnumeratorOptions& pOptions)
{
  if (pPath.compare(QStringLiteral("\\\\*"), Qt::CaseInsensitive) == 0 || !TQivPathList::IsUncServer(pPath))
    return nullptr;
  return Make<TShareEnumerator>(pPath, pOptions);
}

bool TShareEnumerator::Next()
{
  if (!fShares)
    fShares = fSession->ListShares(fServerName.mid(2));
  for (;;) {
    ++fIterator;
    if (fIterator >= static_cast<int>(fShares->size()))
      return false;
    QString lName = (*fShares)[static_cast<size_t>(fIterator)].Name;
    while (lName.endsWith(QLatin1Char('\\')))
      lName.chop(1);
    if (!lName.endsWith(QStringLiteral("IPC$"), Qt::CaseInsensitive))
      return true;
  }
}

void TShareEnumerator::Reset(THierarchicalEnumeratorFlags pFlags)
{
  fIterator = -1;
  TBaseVisualHierarchicalEnumerator::Reset(pFlags);
}

QString TShareEnumerator::GetObjectName()
{
  if (!fShares || fIterator < 0 || fIterator >= static_cast<int>(fShares->size()))
    return QString();
  return (*fShares)[static_cast<size_t>(fIterator)].Name;
}

TSmbEntry::TKind TShareEnumerator::CurrentKind() const
{
  if (!fShares || fIterator < 0 || fIterator >= static_cast<int>(fShares->size()))
    return TSmbEntry::skOther;
  return (*fShares)[static_cast<size_t>(fIterator)].Kind;
}

TAttributes TShareEnumerator::GetAttributes()
{
  return GetObjectName().endsWith(QLatin1Char('$')) ? 18 : 16;
}

Ref<IHierarchicalEnumerator> TShareEnumerator::GetChildHierarchicalEnumerator()
{
  // The share's folders through this server's session, whatever the scan's root is.
  const QString lShare = GetFullPath();
  if (lShare.isEmpty())
    return nullptr;
  return Make<TSmbFolderEnumerator>(lShare, GetOptions(), fSession);
}

// ---- TSmbFolderEnumerator -----------------------------------------------------------------

bool TSmbFolderEnumerator::SplitSharePath(const QString& pPath, QString& pServer, QStringList& pSegments)
{
  if (pPath.size() < 5 || !IsDelimiter(pPath[0]) || !IsDelimiter(pPath[1]) || IsDelimiter(pPath[2]))
    return false;
  // The device and long-path forms of Windows are no share paths.
  if (pPath[2] == QLatin1Char('?') || pPath[2] == QLatin1Char('.'))
    if (pPath.size() == 3 || IsDelimiter(pPath[3]))
      return false;
  QStringList lParts;
  QString lPart;
  for (qsizetype i = 2; i < pPath.size(); ++i) {
    if (IsDelimiter(pPath[i])) {
      if (!lPart.isEmpty())
        lParts.append(std::exchange(lPart, QString()));
    } else
      lPart += pPath[i];
  }
  if (!lPart.isEmpty())
    lParts.append(lPart);
  if (lParts.size() < 2)
    return false;
  pServer = lParts.takeFirst();
  pSegments = lParts;
  return true;
}

TSmbFolderEnumerator::TSmbFolderEnumerator(const QString& pPath, const THierarchicalEnumeratorOptions& pOptions,
                                           Ref<TSmbSession> pSession)
    : TBaseHierarchicalEnumerator(pOptions)
{
  if (!SplitSharePath(pPath, fServer, fSegments))
    throw EInvalidArgumentValue(QStringLiteral("Not a share path: ") + pPath);
  fEnumeratedPath = cUncStart + fServer + QLatin1Char('\\') + fSegments.join(QLatin1Char('\\'));
  fSession = pSession ? std::move(pSession) : SmbSessionFor(pOptions);
}

Ref<IHierarchicalEnumerator> TSmbFolderEnumerator::CreateForPath(QString& pPath,
                                                                 const THierarchicalEnumeratorOptions& pOptions)
{
  QString lServer;
  QStringList lSegments;
  if (!SplitSharePath(pPath, lServer, lSegments) || (!pOptions.LiteralPath && HasWildcard(pPath)))
    return nullptr;
  return Make<TSmbFolderEnumerator>(pPath, pOptions);
}

const TSmbEntry* TSmbFolderEnumerator::Current() const
{
  if (!fItems || fIterator < 0 || fIterator >= static_cast<int>(fItems->size()))
    return nullptr;
  return &(*fItems)[static_cast<size_t>(fIterator)];
}

bool TSmbFolderEnumerator::Next()
{
  if (!fItems)
    fItems = fSession->ListFolder(fServer, fSegments);
  if (fIterator < static_cast<int>(fItems->size()))
    ++fIterator;
  return fIterator < static_cast<int>(fItems->size());
}

void TSmbFolderEnumerator::Reset(THierarchicalEnumeratorFlags pFlags)
{
  fIterator = -1;
  TBaseHierarchicalEnumerator::Reset(pFlags);
}

QString TSmbFolderEnumerator::GetObjectName()
{
  const TSmbEntry* lItem = Current();
  return lItem ? lItem->Name : QString();
}

TAttributes TSmbFolderEnumerator::GetAttributes()
{
  const TSmbEntry* lItem = Current();
  return lItem ? lItem->Attributes : 0;
}

int64_t TSmbFolderEnumerator::GetSize()
{
  const TSmbEntry* lItem = Current();
  return lItem ? lItem->Size : 0;
}

TQivFileTime TSmbFolderEnumerator::GetLastAccessDate()
{
  const TSmbEntry* lItem = Current();
  return lItem ? lItem->LastAccess : TQivFileTime();
}

TQivFileTime TSmbFolderEnumerator::GetLastChangeDate()
{
  const TSmbEntry* lItem = Current();
  return lItem ? lItem->LastWrite : TQivFileTime();
}

TQivFileTime TSmbFolderEnumerator::GetCreationDate() const
{
  const TSmbEntry* lItem = Current();
  return lItem ? lItem->Creation : TQivFileTime();
}

Ref<IHierarchicalEnumerator> TSmbFolderEnumerator::GetChildHierarchicalEnumerator()
{
  const TSmbEntry* lItem = Current();
  if (!lItem || lItem->Kind != TSmbEntry::skFolder)
    return nullptr;
  return Make<TSmbFolderEnumerator>(fEnumeratedPath + QLatin1Char('\\') + lItem->Name, GetOptions(), fSession);
}

// ---- TIpV4ClassCNetEnumerator -------------------------------------------------------------

TIpV4ClassCNetEnumerator::TIpV4ClassCNetEnumerator(const QString& pNetwork,
                                                   const THierarchicalEnumeratorOptions& pOptions, uint16_t pPort,
                                                   int pProbeTimeOutMs)
    : TBaseHierarchicalEnumerator(pOptions)
    , fPort(pPort != 0 ? pPort : TSmbSettings::Current().Port)
    , fProbeTimeOutMs(pProbeTimeOutMs)
{
  const qsizetype lDot = pNetwork.lastIndexOf(QLatin1Char('.'));
  fLastPart = pNetwork.mid(lDot + 1);
  fNetworkPrefix = pNetwork.left(lDot + 1);
}

Ref<IHierarchicalEnumerator> TIpV4ClassCNetEnumerator::CreateForPath(QString& pPath,
                                                                     const THierarchicalEnumeratorOptions& pOptions)
{
  QString lText = pPath;
  while (lText.startsWith(QLatin1Char('\\')))
    lText.remove(0, 1);
  while (lText.endsWith(QLatin1Char('\\')))
    lText.chop(1);
  static const QRegularExpression sPattern(
      QStringLiteral("^(?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.){3}"
                     "(?:25[0-5\\?\\*]|2[0-4\\?][0-9\\?\\*]|[01\\?]?[0-9\\?][0-9\\?\\*]|[012]\\*|\\*?|\\?)$"),
      QRegularExpression::CaseInsensitiveOption);
  if (!HasWildcard(lText) || !sPattern.match(lText).hasMatch())
    return nullptr;
  return Make<TIpV4ClassCNetEnumerator>(lText, pOptions);
}

std::vector<int> TIpV4ClassCNetEnumerator::Candidates(const QString& pLastPart)
{
  // Every host address of the net: each is probed, so an address without a server is
  // never listed; the net's own address (0) and its broadcast address (255) are not hosts.
  std::vector<int> lNumbers;
  for (int lNumber = 1; lNumber <= 254; ++lNumber)
    if (MatchesWildcardList(QString::number(lNumber), pLastPart))
      lNumbers.push_back(lNumber);
  return lNumbers;
}

void TIpV4ClassCNetEnumerator::Probe()
{
  // Every candidate is asked at once; the probe ends when each has answered or refused,
  // or when the time-out has passed for those still silent.
  std::vector<int> lNumbers = Candidates(fLastPart);
  std::vector<TSocket> lSockets(lNumbers.size());
  std::vector<pollfd> lWaiting;
  std::vector<size_t> lWaitingIndex;
  std::vector<int> lAnswering;
  for (size_t i = 0; i < lNumbers.size(); ++i) {
    sockaddr_in lAddress{};
    lAddress.sin_family = AF_INET;
    lAddress.sin_port = htons(fPort);
    const QByteArray lText = (fNetworkPrefix + QString::number(lNumbers[i])).toLatin1();
    if (inet_pton(AF_INET, lText.constData(), &lAddress.sin_addr) != 1)
      continue;
    lSockets[i].Fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (lSockets[i].Fd < 0)
      continue;
    if (::connect(lSockets[i].Fd, reinterpret_cast<const sockaddr*>(&lAddress), sizeof lAddress) == 0)
      lAnswering.push_back(lNumbers[i]);
    else if (errno == EINPROGRESS) {
      lWaiting.push_back(pollfd{lSockets[i].Fd, POLLOUT, 0});
      lWaitingIndex.push_back(i);
    }
  }
  const uint64_t lDeadline = TSystem::TickCount() + static_cast<uint64_t>(fProbeTimeOutMs);
  size_t lOpen = lWaiting.size();
  while (lOpen > 0) {
    const uint64_t lNow = TSystem::TickCount();
    if (lNow >= lDeadline)
      break;
    const int lReady = ::poll(lWaiting.data(), lWaiting.size(), static_cast<int>(lDeadline - lNow));
    if (lReady < 0 && errno == EINTR)
      continue;
    if (lReady <= 0)
      break;
    for (size_t w = 0; w < lWaiting.size(); ++w) {
      if (lWaiting[w].fd < 0 || lWaiting[w].revents == 0)
        continue;
      int lError = 0;
      socklen_t lLength = sizeof lError;
      if (::getsockopt(lWaiting[w].fd, SOL_SOCKET, SO_ERROR, &lError, &lLength) == 0 && lError == 0)
        lAnswering.push_back(lNumbers[lWaitingIndex[w]]);
      lWaiting[w].fd = -1; // poll skips it from now on
      --lOpen;
    }
  }
  std::sort(lAnswering.begin(), lAnswering.end());
  TDebugLog::LogDebugMessage(QStringLiteral("TIpV4ClassCNetEnumerator: %1 of %2 addresses of %3 answer on port %4")
                                 .arg(static_cast<qsizetype>(lAnswering.size()))
                                 .arg(static_cast<qsizetype>(lNumbers.size()))
                                 .arg(GetEnumeratedPath())
                                 .arg(fPort));
  fAnswering = std::move(lAnswering);
}

bool TIpV4ClassCNetEnumerator::Next()
{
  if (!fAnswering)
    Probe();
  ++fIterator;
  if (fIterator >= static_cast<int>(fAnswering->size())) {
    Reset({heoDefault});
    return false;
  }
  return true;
}

void TIpV4ClassCNetEnumerator::Reset(THierarchicalEnumeratorFlags pFlags)
{
  TBaseHierarchicalEnumerator::Reset(pFlags);
  fAnswering.reset();
  fIterator = -1;
}

QString TIpV4ClassCNetEnumerator::GetObjectName()
{
  if (!fAnswering || fIterator < 0 || fIterator >= static_cast<int>(fAnswering->size()))
    return QString();
  return fNetworkPrefix + QString::number((*fAnswering)[static_cast<size_t>(fIterator)]);
}

QString TIpV4ClassCNetEnumerator::GetFullPath()
{
  const QString lName = GetObjectName();
  return lName.startsWith(cUncStart) ? lName : cUncStart + lName;
}

QString TIpV4ClassCNetEnumerator::GetEnumeratedPath() const
{
  return cUncStart + fNetworkPrefix + fLastPart;
}

Ref<IHierarchicalEnumerator> TIpV4ClassCNetEnumerator::GetChildHierarchicalEnumerator()
{
  return Make<TShareEnumerator>(GetFullPath(), GetOptions());
}

// ---- TNetworkComputerEnumerator -----------------------------------------------------------

TNetworkComputerEnumerator::TNetworkComputerEnumerator(const THierarchicalEnumeratorOptions& pOptions)
    : TNetworkComputerEnumerator(pOptions, TSetup())
{
}

TNetworkComputerEnumerator::TNetworkComputerEnumerator(const THierarchicalEnumeratorOptions& pOptions, TSetup pSetup)
    : TBaseHierarchicalEnumerator(pOptions)
    , fSetup(std::move(pSetup))
{
}

Ref<IHierarchicalEnumerator> TNetworkComputerEnumerator::CreateForPath(QString& pPath,
                                                                       const THierarchicalEnumeratorOptions& pOptions)
{
  if (pPath == QStringLiteral("\\\\*") || pPath == QStringLiteral("\\\\"))
    return Make<TNetworkComputerEnumerator>(pOptions);
  return nullptr;
}

bool TNetworkComputerEnumerator::SystemBusRuns()
{
  QByteArray lAddress = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
  QByteArray lPath = QByteArrayLiteral("/run/dbus/system_bus_socket");
  if (lAddress.startsWith("unix:path="))
    lPath = lAddress.mid(10).split(',').constFirst();
  else if (!lAddress.isEmpty())
    return true; // another transport: taken as there
  TSocket lSocket;
  lSocket.Fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un lUnix{};
  lUnix.sun_family = AF_UNIX;
  if (lSocket.Fd < 0 || static_cast<size_t>(lPath.size()) >= sizeof lUnix.sun_path)
    return false;
  std::memcpy(lUnix.sun_path, lPath.constData(), static_cast<size_t>(lPath.size()));
  return ::connect(lSocket.Fd, reinterpret_cast<const sockaddr*>(&lUnix), sizeof lUnix) == 0;
}

QStringList TNetworkComputerEnumerator::LocalClassCNetworks()
{
  QStringList lNetworks;
  ifaddrs* lList = nullptr;
  if (::getifaddrs(&lList) != 0)
    return lNetworks;
  for (const ifaddrs* lEntry = lList; lEntry; lEntry = lEntry->ifa_next) {
    if (!lEntry->ifa_addr || lEntry->ifa_addr->sa_family != AF_INET || (lEntry->ifa_flags & IFF_UP) == 0 ||
        (lEntry->ifa_flags & IFF_LOOPBACK) != 0)
      continue;
    const auto* lAddress = reinterpret_cast<const sockaddr_in*>(lEntry->ifa_addr);
    const uint32_t lHost = ntohl(lAddress->sin_addr.s_addr);
    const QString lNetwork =
        QStringLiteral("%1.%2.%3.*").arg(lHost >> 24).arg((lHost >> 16) & 0xFF).arg((lHost >> 8) & 0xFF);
    if (!lNetworks.contains(lNetwork))
      lNetworks.append(lNetwork);
  }
  ::freeifaddrs(lList);
  return lNetworks;
}

bool TNetworkComputerEnumerator::BrowseAvahi()
{
  const QString cProbing = QStringLiteral("probing the class-C nets of this computer instead");
  if (!SystemBusRuns()) {
    fBrowseNote = QStringLiteral("TNetworkComputerEnumerator: no system bus runs, so Avahi cannot browse for "
                                 "_smb._tcp; ") +
                  cProbing;
    return true;
  }
  const TAvahiBrowseResult lResult =
      TAvahiBrowser::Browse(QStringLiteral("_smb._tcp"), fSetup.AvahiTimeOutMs, fSetup.AvahiCallTimeOutMs);
  if (lResult.Outcome == TAvahiBrowseResult::boStopped) {
    fBrowseNote = QStringLiteral("TNetworkComputerEnumerator: ") + lResult.Reason;
    return false;
  }
  if (!lResult.Answered()) {
    fBrowseNote = QStringLiteral("TNetworkComputerEnumerator: Avahi cannot browse for _smb._tcp: ") + lResult.Reason +
                  QStringLiteral("; ") + cProbing;
    return true;
  }
  fAnnounced = lResult.Computers;
  // An address Avahi gave stands for its computer: the probe does not list it again.
  for (const TAvahiBrowseResult::TComputer& lComputer : fAnnounced)
    if (!lComputer.Address.isEmpty() && !fSeen.contains(lComputer.Address))
      fSeen.append(lComputer.Address);
  fBrowseNote = QStringLiteral("TNetworkComputerEnumerator: %1 computers announce _smb._tcp through Avahi (")
                    .arg(static_cast<qsizetype>(fAnnounced.size())) +
                lResult.Reason + QStringLiteral("); probing the class-C nets of this computer too");
  return true;
}

bool TNetworkComputerEnumerator::Next()
{
  if (!fNetworks) {
    fAnnounced.clear();
    fAnnouncedIndex = -1;
    const bool lGoOn = BrowseAvahi();
    TDebugLog::LogDebugMessage(fBrowseNote);
    if (!lGoOn) {
      Reset({heoDefault});
      return false;
    }
    fNetworks = fSetup.Networks.isEmpty() ? LocalClassCNetworks() : fSetup.Networks;
    fNetworkIndex = -1;
  }
  // First the computers Avahi announced, then those the probe finds.
  while (fAnnouncedIndex + 1 < static_cast<int>(fAnnounced.size())) {
    const QString& lName = fAnnounced[static_cast<size_t>(++fAnnouncedIndex)].HostName;
    if (!fSeen.contains(lName)) {
      fSeen.append(lName);
      return true;
    }
  }
  fAnnouncedIndex = static_cast<int>(fAnnounced.size());
  for (;;) {
    if (fChild) {
      while (fChild->Next()) {
        const QString lName = fChild->GetObjectName();
        if (!fSeen.contains(lName)) {
          fSeen.append(lName);
          return true;
        }
      }
      fChild = nullptr;
    }
    if (++fNetworkIndex >= static_cast<int>(fNetworks->size())) {
      Reset({heoDefault});
      return false;
    }
    fChild = Make<TIpV4ClassCNetEnumerator>((*fNetworks)[fNetworkIndex], GetOptions(), fSetup.Port);
  }
}

void TNetworkComputerEnumerator::Reset(THierarchicalEnumeratorFlags pFlags)
{
  fChild = nullptr;
  fAnnounced.clear();
  fAnnouncedIndex = -1;
  fNetworks.reset();
  fNetworkIndex = -1;
  fSeen.clear();
  TBaseHierarchicalEnumerator::Reset(pFlags);
}

QString TNetworkComputerEnumerator::GetObjectName()
{
  if (fAnnouncedIndex >= 0 && fAnnouncedIndex < static_cast<int>(fAnnounced.size()))
    return fAnnounced[static_cast<size_t>(fAnnouncedIndex)].HostName;
  return fChild ? fChild->GetObjectName() : QString();
}

QString TNetworkComputerEnumerator::GetFullPath()
{
  if (fAnnouncedIndex >= 0 && fAnnouncedIndex < static_cast<int>(fAnnounced.size()))
    return cUncStart + fAnnounced[static_cast<size_t>(fAnnouncedIndex)].HostName;
  return fChild ? fChild->GetFullPath() : QString();
}

Ref<IHierarchicalEnumerator> TNetworkComputerEnumerator::GetChildHierarchicalEnumerator()
{
  if (fAnnouncedIndex >= 0 && fAnnouncedIndex < static_cast<int>(fAnnounced.size()))
    return Make<TShareEnumerator>(GetFullPath(), GetOptions());
  return fChild ? fChild->GetChildHierarchicalEnumerator() : nullptr;
}

void RegisterNetworkEnumerators()
{
  // Asked first, most particular last registered: the whole network, the class-C
  // patterns, servers, then folders of shares.
  THierarchicalEnumeratorFactory::RegisterEnumerator(THierarchicalEnumeratorClass::Of<TSmbFolderEnumerator>(), true);
  THierarchicalEnumeratorFactory::RegisterEnumerator(THierarchicalEnumeratorClass::Of<TShareEnumerator>(), true);
  THierarchicalEnumeratorFactory::RegisterEnumerator(THierarchicalEnumeratorClass::Of<TIpV4ClassCNetEnumerator>(),
                                                     true);
  THierarchicalEnumeratorFactory::RegisterEnumerator(THierarchicalEnumeratorClass::Of<TNetworkComputerEnumerator>(),
                                                     true);
}
