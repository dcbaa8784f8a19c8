/*
 * Provides waiting, tick counts, host names, free memory, environment expansion and small
 * conversions on top of Linux and Qt. Delay is the centre: on the main thread it alternates
 * between pumping messages, running queued procedures and sleeping until its deadline or the
 * caller's condition is reached. The other functions are mostly independent of it. Shared state is
 * limited to the replaceable message pump, held in an atomic, and the computer name cache, which
 * has its own lock.
 */
#include "core/threading/Qiv.SysUtils.h"

#include "core/base/Qiv.Core.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QLocale>
#include <QStandardPaths>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <netdb.h>
#include <optional>
#include <sys/socket.h>
#include <sys/sysinfo.h>
#include <sys/types.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace {

// ---- message pump --------------------------------------------------------------------

void DefaultMessagePump(TSystem::TProcessMessages pProcessMessages)
{
  // In the other mode key and mouse events are not lost: they stay queued for a later pass, so
  // user input cannot re-enter the code that is waiting.
  if (pProcessMessages == TSystem::pmAllMessages)
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  else
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

std::atomic<TSystem::TMessagePump> gMessagePump{nullptr};

void PumpMessages(TSystem::TProcessMessages pProcessMessages)
{
  // Only the pump is skipped; Delay runs the queued procedures separately, so they go on in this
  // mode too.
  if (pProcessMessages == TSystem::pmNoMessages)
    return;
  TSystem::TMessagePump lPump = gMessagePump.load(std::memory_order_acquire);
  (lPump ? lPump : &DefaultMessagePump)(pProcessMessages);
}

// Runs the procedures other threads queued to the main thread (queued slot and
// invokeMethod calls), without waiting for more.
void RunQueuedMainThreadProcedures()
{
  // The null receiver covers every object of the calling thread, and the MetaCall filter leaves
  // other posted events in the queue.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

// ---- computer names ------------------------------------------------------------------

// The computer names found so far, per form. Guarded by Lock; a form is entered once.
struct TComputerNameCache
{
  TSlimReaderWriterLock Lock;
  std::array<QString, ComputerNameMax> Names;
  // Kept apart from the names because an empty string can be a valid answer, as for a host without
  // a domain.
  std::array<bool, ComputerNameMax> Known{};
};

TComputerNameCache& ComputerNameCache()
{
  static TComputerNameCache lCache;
  return lCache;
}

std::optional<QString> HostName()
{
  // Zeroed and passed one byte short, so the text is terminated even if the system cuts a long
  // name without ending it.
  char lBuffer[256] = {};
  if (gethostname(lBuffer, sizeof(lBuffer) - 1) != 0 || lBuffer[0] == '\0')
    return std::nullopt;
  return QString::fromUtf8(lBuffer);
}

QString FirstLabel(const QString& pName)
{
  const qsizetype lDot = pName.indexOf(QLatin1Char('.'));
  return lDot < 0 ? pName : pName.left(lDot);
}

// "pc1.lan.local" gives "lan.local"; a name without a dot gives an empty string, which DnsDomain
// takes as "not fully qualified".
QString AfterFirstLabel(const QString& pName)
{
  const qsizetype lDot = pName.indexOf(QLatin1Char('.'));
  return lDot < 0 ? QString() : pName.mid(lDot + 1);
}

// The DNS domain of this host: from the host name when it is fully qualified, else from
// the canonical name the resolver gives for it; empty when there is none; nullopt when the
// name cannot be resolved.
std::optional<QString> DnsDomain(const QString& pHostName)
{
  // Tried first because it spares the resolver call, which may block on the network.
  const QString lFromHostName = AfterFirstLabel(pHostName);
  if (!lFromHostName.isEmpty())
    return lFromHostName;
  addrinfo lHints{};
  lHints.ai_family = AF_UNSPEC;
  lHints.ai_socktype = SOCK_STREAM;
  lHints.ai_flags = AI_CANONNAME;
  addrinfo* lResult = nullptr;
  if (getaddrinfo(pHostName.toUtf8().constData(), nullptr, &lHints, &lResult) != 0)
    return std::nullopt;
  QString lCanonical;
  if (lResult && lResult->ai_canonname)
    lCanonical = QString::fromUtf8(lResult->ai_canonname);
  // The canonical name belongs to this list, so it has to be copied into lCanonical before the
  // list is freed.
  freeaddrinfo(lResult);
  return AfterFirstLabel(lCanonical);
}

std::optional<QString> FindComputerName(_COMPUTER_NAME_FORMAT pFormat)
{
  const std::optional<QString> lHostName = HostName();
  if (!lHostName)
    return std::nullopt;
  switch (pFormat) {
  case ComputerNameNetBIOS:
  // NetBIOS names have at most 15 characters: "workstation-number7.lan" becomes "WORKSTATION-NUM".
  // The cut comes last because upper-casing can lengthen a text ("ß" becomes "SS").
  case ComputerNamePhysicalNetBIOS: return FirstLabel(*lHostName).toUpper().left(15);
  case ComputerNameDnsHostname:
  case ComputerNamePhysicalDnsHostname: return FirstLabel(*lHostName);
  case ComputerNameDnsDomain:
  case ComputerNamePhysicalDnsDomain: return DnsDomain(*lHostName);
  case ComputerNameDnsFullyQualified:
  case ComputerNamePhysicalDnsFullyQualified: {
    // An unresolved domain fails the whole form, while an empty one is an answer and gives the
    // bare host name without a trailing dot.
    const std::optional<QString> lDomain = DnsDomain(*lHostName);
    if (!lDomain)
      return std::nullopt;
    const QString lHost = FirstLabel(*lHostName);
    return lDomain->isEmpty() ? lHost : lHost + QLatin1Char('.') + *lDomain;
  }
  default: return std::nullopt;
  }
}

// ---- memory --------------------------------------------------------------------------

std::optional<uint64_t> MemAvailableFromProc()
{
  // The "e" sets close-on-exec, so a child process started meanwhile does not inherit the file.
  FILE* lFile = std::fopen("/proc/meminfo", "re");
  if (!lFile)
    return std::nullopt;
  std::optional<uint64_t> lResult;
  char lLine[256];
  unsigned long long lKiB = 0;
  while (std::fgets(lLine, sizeof(lLine), lFile)) {
    // Gives 1 only for the wanted line, since the others fail on the literal text. The blank in
    // the format matches any run of spaces; a value of 2048 kB becomes 2097152 bytes.
    if (std::sscanf(lLine, "MemAvailable: %llu kB", &lKiB) == 1) {
      lResult = static_cast<uint64_t>(lKiB) * 1024u;
      break;
    }
  }
  std::fclose(lFile);
  return lResult;
}

// ---- environment ---------------------------------------------------------------------

// Windows expansion of %NAME%: a defined name is replaced by its value, an unknown one
// stays as written and is skipped whole, so that its closing "%" never opens another name
// ("%DATE%_%TIME%" stays intact although shells define "_"). A "%" without a closing one
// is copied as it is.
QString ExpandVariables(const QString& pString)
{
  QString lResult;
  lResult.reserve(pString.size());
  qsizetype lPos = 0;
  while (lPos < pString.size()) {
    const qsizetype lStart = pString.indexOf(QLatin1Char('%'), lPos);
    // In "%HOME%/x%" the first pair spans positions 0 to 5 and the scan goes on at 6; the last "%"
    // finds no partner, so "/x%" is copied as it stands.
    const qsizetype lEnd = lStart < 0 ? -1 : pString.indexOf(QLatin1Char('%'), lStart + 1);
    if (lEnd < 0) {
      lResult += QStringView(pString).mid(lPos);
      break;
    }
    lResult += QStringView(pString).mid(lPos, lStart - lPos);
    const QByteArray lName = pString.mid(lStart + 1, lEnd - lStart - 1).toUtf8();
    // An empty name ("%%") is never looked up and stays in the text. Inserted values are not
    // scanned again here, because lPos moves over the input only.
    if (!lName.isEmpty() && qEnvironmentVariableIsSet(lName.constData()))
      lResult += EnvironmentPath(lName.constData());
    else
      lResult += QStringView(pString).mid(lStart, lEnd - lStart + 1);
    lPos = lEnd + 1;
  }
  return lResult;
}

QString ExpandPlaceholders(QString pString)
{
  if (!pString.contains(QLatin1Char('%')))
    return pString;
  // Read once for both placeholders, so date and time belong to the same moment even around
  // midnight.
  const QDateTime lNow = QDateTime::currentDateTime();
  pString.replace(QStringLiteral("%DATE%"), lNow.toString(QStringLiteral("yyyy-MM-dd")), Qt::CaseInsensitive);
  pString.replace(QStringLiteral("%TIME%"), lNow.toString(QStringLiteral("HH-mm-ss")), Qt::CaseInsensitive);
  // The test avoids looking up the documents folder for texts that do not name it.
  if (pString.contains(QStringLiteral("%MYDOCUMENTS%"), Qt::CaseInsensitive))
    pString.replace(QStringLiteral("%MYDOCUMENTS%"),
                    QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), Qt::CaseInsensitive);
  return pString;
}

} // namespace

// ---- TSystem: waiting and timing ---------------------------------------------------------

TSystem::TMessagePump TSystem::SetMessagePump(TMessagePump pPump) noexcept
{
  // Hands back the previous pump so that a caller can restore it; nullptr selects the default
  // pump.
  return gMessagePump.exchange(pPump, std::memory_order_acq_rel);
}

uint64_t TSystem::TickCount() noexcept
{
  timespec lNow{};
  // This clock also counts the time the machine is suspended and does not jump when the wall clock
  // is set. 12 s and 345678901 ns give 12345.
  clock_gettime(CLOCK_BOOTTIME, &lNow);
  return static_cast<uint64_t>(lNow.tv_sec) * 1000u + static_cast<uint64_t>(lNow.tv_nsec) / 1000000u;
}

bool TSystem::IsTimeElapsed(uint64_t pStartTickCount, uint64_t pTimeSpan) noexcept
{
  return TickCount() - pStartTickCount >= pTimeSpan;
}

void TSystem::Delay(uint32_t pMilliseconds, TProcessMessages pProcessMessages)
{
  Delay(pMilliseconds, pProcessMessages, {});
}

bool TSystem::Delay(uint32_t pMilliseconds, TProcessMessages pProcessMessages, const std::function<bool()>& pDone)
{
  const auto lEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(pMilliseconds);
  // Without an application object there is no event handling to drive, so even the main thread
  // then just waits.
  const bool lPumps = IsMainThread() && QCoreApplication::instance();
  // With nothing to pump and no condition to test, nothing could end the wait early, so a plain
  // sleep is enough.
  if (!lPumps && !pDone) {
    std::this_thread::sleep_until(lEnd);
    return false;
  }
  // Pumps what is there, then whenever something is handed to the main thread (or work
  // ends), and at the end; else sleeps.
  const auto lPump = [lPumps, pProcessMessages] {
    if (lPumps) {
      PumpMessages(pProcessMessages);
      RunQueuedMainThreadProcedures();
    }
  };
  // Tested before any pumping: a condition that already holds returns without handling a message,
  // and so does a delay of 0 just below.
  if (pDone && pDone())
    return true;
  if (std::chrono::steady_clock::now() >= lEnd)
    return false;
  TMainThreadWait lWait;
  lPump();
  for (;;) {
    // Comes before the deadline test, so a condition that the last pump made true still answers
    // true when the time has run out as well.
    if (pDone && pDone())
      return true;
    if (std::chrono::steady_clock::now() >= lEnd)
      return false;
    lWait.Wait(lEnd);
    lPump();
  }
}

// ---- TSystem: process, machine and environment -------------------------------------------

QString TSystem::GetExecutingFile()
{
  return ExecutableFilePath();
}

QString TSystem::GetExecutingDir()
{
  const QString lFile = GetExecutingFile();
  // The slash is kept: "/opt/app/bin" gives "/opt/app/". Without a slash the index is -1 and the
  // result is empty.
  return lFile.left(lFile.lastIndexOf(QLatin1Char('/')) + 1);
}

QString TSystem::GetComputerName(_COMPUTER_NAME_FORMAT pFormat)
{
  // The format is used as an index into both cache arrays, so values outside them must stop here.
  if (pFormat < 0 || pFormat >= ComputerNameMax)
    return QString();
  TComputerNameCache& lCache = ComputerNameCache();
  {
    TReadLockGuard lGuard(lCache.Lock);
    if (lCache.Known[pFormat])
      return lCache.Names[pFormat];
  }
  // Looked up without the lock (name resolution may take a while); two threads may both
  // look up a form, and the first to store wins.
  const std::optional<QString> lName = FindComputerName(pFormat);
  // A failed lookup is not stored, so a later call tries again, for example once the network is
  // up.
  if (!lName)
    return QString();
  TWriteLockGuard lGuard(lCache.Lock);
  if (!lCache.Known[pFormat]) {
    lCache.Names[pFormat] = *lName;
    lCache.Known[pFormat] = true;
  }
  // Answers the stored name rather than the thread's own find, so that all callers agree; the copy
  // is made before the guard gives the lock back.
  return lCache.Names[pFormat];
}

uint64_t TSystem::GetFreeAvailableMemory()
{
  // Preferred because the kernel's estimate includes cache it can reclaim; the free memory used as
  // a fallback leaves that out and is usually lower.
  if (const std::optional<uint64_t> lAvailable = MemAvailableFromProc())
    return *lAvailable;
  struct sysinfo lInfo
  {
  };
  if (sysinfo(&lInfo) != 0)
    return 0;
  // The kernel reports freeram in units of mem_unit bytes, so the product is needed to get bytes.
  return static_cast<uint64_t>(lInfo.freeram) * lInfo.mem_unit;
}

uint32_t TSystem::GetMemoryAllocationGranularity() noexcept
{
  return static_cast<uint32_t>(sysconf(_SC_PAGESIZE));
}

bool TSystem::IsAccessDeniedError(uint32_t pErrorCode) noexcept
{
  // Failures to reach or log on to a network location are grouped with plain denial, so callers
  // treat them alike.
  switch (pErrorCode) {
  case ERROR_ACCESS_DENIED:
  case ERROR_BAD_NETPATH:
  case ERROR_NETNAME_DELETED:
  case ERROR_NETWORK_ACCESS_DENIED:
  case ERROR_LOGON_FAILURE:
  case ERROR_CANT_ACCESS_FILE: return true;
  default: return false;
  }
}

QString TSystem::GetLastErrorMessage()
{
  const uint32_t lError = GetLastError();
  return lError == ERROR_SUCCESS ? QString() : SysErrorMessage(lError);
}

QString TSystem::ExpandEnvironmentStrings(const QString& pString)
{
  // The order matters: an environment variable named DATE wins over the built-in date, and a
  // "%DATE%" inside a variable's value is still replaced by the second step.
  return ExpandPlaceholders(ExpandVariables(pString));
}

bool TSystem::SetEnvironmentVariable(const QString& pVarName, const QString& pVarValue)
{
  // "=" separates name and value in the environment, and a null character would silently cut the
  // name short when it is passed as a C string.
  if (pVarName.isEmpty() || pVarName.contains(QLatin1Char('=')) || pVarName.contains(QChar(u'\0'))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // qputenv serialises with Qt's own environment reads (qEnvironmentVariable).
  if (!qputenv(pVarName.toUtf8().constData(), pVarValue.toUtf8())) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  return true;
}

bool TSystem::IsValidHandle(intptr_t pHandle) noexcept
{
  // Both values are tested because Windows-style calls report failure as either 0 or -1.
  return pHandle != 0 && pHandle != -1;
}

// ---- TConvert ----------------------------------------------------------------------------

int64_t TConvert::DoubleDWORDToInt64(uint32_t pLow, uint32_t pHigh) noexcept
{
  // The bits are kept and only read as signed: low 0xFFFFFFFE with high 0xFFFFFFFF gives -2.
  return static_cast<int64_t>(DoubleDWORDToUInt64(pLow, pHigh));
}

uint64_t TConvert::DoubleDWORDToUInt64(uint32_t pLow, uint32_t pHigh) noexcept
{
  // Widened before the shift, since shifting a 32-bit value by 32 is undefined. High 1 and low 5
  // give 4294967301.
  return (static_cast<uint64_t>(pHigh) << 32) | pLow;
}

void TConvert::Int64ToDoubleDWord(int64_t pValue, uint32_t& pLowWord, uint32_t& pHighWord) noexcept
{
  // Negative values keep their bit pattern: -1 gives 0xFFFFFFFF in both halves, and
  // DoubleDWORDToInt64 turns them back into -1.
  UInt64ToDoubleDWord(static_cast<uint64_t>(pValue), pLowWord, pHighWord);
}

void TConvert::UInt64ToDoubleDWord(uint64_t pValue, uint32_t& pLowWord, uint32_t& pHighWord) noexcept
{
  pLowWord = static_cast<uint32_t>(pValue);
  pHighWord = static_cast<uint32_t>(pValue >> 32);
}

bool TSystem::CurrentLocaleIsMetric()
{
  // Uses the program's default locale, which is the system's unless it was replaced. Both the US
  // and the UK imperial systems answer false.
  return QLocale().measurementSystem() == QLocale::MetricSystem;
}
