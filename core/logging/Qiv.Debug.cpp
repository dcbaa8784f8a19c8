#include "core/logging/Qiv.Debug.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/diagnostics/Qiv.DebugFlag.h"
#include "core/diagnostics/Qiv.LogRedaction.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/files/Qiv.Version.h"
#include "core/logging/Qiv.CmdLineSwitches.h"
#include "core/logging/Qiv.DotNetException.h"
#include "core/logging/Qiv.ExceptionLog.h"
#include "core/logging/Qiv.Messages.CommonMessageManager.h"
#include "core/logging/Qiv.Messages.FileMessageHandler.h"
#include "core/paths/Qiv.Shell.SpecialFolders.h"
#include "core/threading/Qiv.SysUtils.h"
#include "platform/Platform.FileNames.h"

#include <QSysInfo>
#include <algorithm>
#include <atomic>
#include <mutex>

namespace {

std::atomic<int> gIndentation{0};

struct TDebugState
{
  std::mutex Lock;
  QStringList Arguments; // as given to Initialize
  bool HasArguments = false;
  Ref<IFileMessageHandler> Handler; // made once by EnsureInitialized
  QString DefaultLogPath;           // cached
  TDebug::TChangeProcedure ChangeProcedure;
};

TDebugState& DebugState()
{
  static TDebugState sState;
  return sState;
}

// Fast test before the lock: set once the handler exists.
std::atomic<bool> gHandlerMade{false};

QString DebugLogSwitch()
{
  return QStringLiteral("DEBUGLOG");
}
QString DebugModeSwitch()
{
  return QStringLiteral("DEBUGMODE");
}

// The arguments TDebug::Initialize was given, else the program's.
QStringList DebugArguments()
{
  std::lock_guard lGuard(DebugState().Lock);
  if (DebugState().HasArguments)
    return DebugState().Arguments;
  return ProgramArguments();
}

// The handler made by this call, or nullptr when one existed already.
Ref<TFileMessageHandler> MakeHandlerOnce()
{
  std::lock_guard lGuard(DebugState().Lock);
  if (DebugState().Handler)
    return nullptr;
  Ref<TFileMessageHandler> lHandler = Make<TFileMessageHandler>();
  DebugState().Handler = lHandler;
  gHandlerMade.store(true);
  return lHandler;
}

bool HasTxtFileName(const QString& pPath)
{
  const QString lName = pPath.mid(pPath.lastIndexOf(QLatin1Char('/')) + 1);
  const qsizetype lDot = lName.lastIndexOf(QLatin1Char('.'));
  return lDot >= 0 && lName.mid(lDot) == QStringLiteral(".txt");
}

// pFolder + "/" + pName, textually (a name holding ":" must not read as an address).
QString InFolder(const QString& pFolder, const QString& pName)
{
  return pFolder.endsWith(QLatin1Char('/')) ? pFolder + pName : pFolder + QLatin1Char('/') + pName;
}

// The application name with the characters file names cannot hold as "_".
QString ValidApplicationName()
{
  return TPath::GetValidFileName(TDebug::LogApplicationName(), QLatin1Char('_'));
}

QString ChooseLogFile(const QString& pGivenPath)
{
  QString lPath;
  if (pGivenPath.isEmpty())
    lPath = TDebug::DefaultLogPath();
  else if (HasTxtFileName(pGivenPath))
    lPath = pGivenPath;
  else
    lPath = InFolder(pGivenPath, TDebug::DefaultFileName());
  return TPath::GetValidFilePath(lPath, QLatin1Char('_'));
}

QString FileVersion()
{
  return TVersion::GetFileInfo(fiFileVersion, QString());
}

QString Bitness()
{
  return QSysInfo::WordSize == 64 ? ResStr("64 Bit") : ResStr("32 Bit");
}

QString SystemDescription()
{
  return QSysInfo::prettyProductName() + QStringLiteral(" (") + QSysInfo::kernelType() + QLatin1Char(' ') +
         QSysInfo::kernelVersion() + QLatin1Char(')');
}

void WriteOpeningLines()
{
  TDebug::Log(QStringLiteral("Qiv.Debug.TDebug.Create: ACTIVE via CmdLineSwitch"));
  TDebug::LogFmt(QStringLiteral("Application title: %s"), {TPath::ApplicationTitle()});
  TDebug::LogFmt(QStringLiteral("Application version: %s %s on %s"), {FileVersion(), Bitness(), SystemDescription()});
  TDebug::LogFmt(QStringLiteral("Command line: %s"), {TLogRedaction::RedactedCommandLine(DebugArguments())});
}

} // namespace

bool TDebug::Active() noexcept
{
  return TDebugFlag::Active();
}

void TDebug::Initialize(const QStringList& pArguments)
{
  {
    std::lock_guard lGuard(DebugState().Lock);
    DebugState().Arguments = pArguments;
    DebugState().HasArguments = true;
  }
  gIndentation.store(0, std::memory_order_relaxed);
  SetActive(FindCmdLineSwitch(pArguments, DebugLogSwitch()) || FindCmdLineSwitch(pArguments, DebugModeSwitch()));
}

QString TDebug::CommandLineLogPath(const QStringList& pArguments)
{
  if (FindCmdLineSwitch(pArguments, DebugLogSwitch()))
    return FindValueAfterSwitch(pArguments, DebugLogSwitch());
  if (FindCmdLineSwitch(pArguments, DebugModeSwitch()))
    return FindValueAfterSwitch(pArguments, DebugModeSwitch());
  return {};
}

void TDebug::SetActive(bool pActive)
{
  if (TDebugFlag::Exchange(pActive) == pActive)
    return;
  TChangeProcedure lChange;
  Ref<IFileMessageHandler> lHandler;
  {
    std::lock_guard lGuard(DebugState().Lock);
    lChange = DebugState().ChangeProcedure;
    lHandler = DebugState().Handler;
  }
  if (lHandler)
    lHandler->SetMessageLevel(pActive ? mlDebug : mlSilent);
  if (lChange)
    lChange(pActive);
}

void TDebug::SetChangeProcedure(TChangeProcedure pProcedure)
{
  std::lock_guard lGuard(DebugState().Lock);
  DebugState().ChangeProcedure = std::move(pProcedure);
}

void TDebug::Log(const QString& pText, int pIndentDelta)
{
  if (!Active())
    return;
  EnsureInitialized();
  int lIndentation = gIndentation.load(std::memory_order_relaxed);
  if (pIndentDelta > 0) {
    lIndentation = std::min(lIndentation + pIndentDelta, cMaxIndentation);
    gIndentation.store(lIndentation, std::memory_order_relaxed);
  }
  const QString lLine = QString(lIndentation, QLatin1Char(' ')) + pText;
  if (pIndentDelta < 0)
    gIndentation.store(std::max(lIndentation + pIndentDelta, 0), std::memory_order_relaxed);
  TCommonMessageManager::WriteDebug(lLine, QString());
}

void TDebug::LogFmt(const QString& pFormat, const QStringList& pArgs, int pIndentDelta)
{
  Log(Format(pFormat, pArgs), pIndentDelta);
}

void TDebug::LogException(const QString& pText, const std::exception* pException, int pIndentDelta)
{
  if (!Active())
    return;
  TDotNetException lRecorded;
  if (dynamic_cast<const EOleException*>(pException) && TDotNetException::GetLastException(lRecorded, false)) {
    Log(lRecorded.ToString() + QLatin1Char(' ') + pText, pIndentDelta);
    return;
  }
  QString lLine;
  if (pException)
    lLine = ExceptionClassName(*pException) + QStringLiteral(": ") + ExceptionMessage(*pException) + cCrLf;
  lLine += pText;
  if (pException) {
    if (!lLine.endsWith(cCrLf))
      lLine += cCrLf;
    lLine += TExceptionLogUtils::GetThreadCallStack(0);
  }
  Log(lLine, pIndentDelta);
}

void TDebug::LogException(const std::exception* pException)
{
  LogException(QString(), pException, 0);
}

// Once per process: the handler, continuing its file, at level mlSilent until it is
// registered; then mlDebug while active, and the four opening lines.
void TDebug::EnsureInitialized()
{
  if (gHandlerMade.load())
    return;
  const Ref<TFileMessageHandler> lHandler = MakeHandlerOnce();
  if (!lHandler)
    return;
  lHandler->SetPrintHeader(false);
  lHandler->SetAppend(fmhmAppend);
  lHandler->SetFilePath(ChooseLogFile(CommandLineLogPath(DebugArguments())));
  lHandler->SetMaxBakFileCount(0);
  lHandler->SetMessageLevel(mlSilent);
  TMessageManager::Enregister(lHandler);
  if (Active())
    lHandler->SetMessageLevel(mlDebug);
  WriteOpeningLines();
}

void TDebug::Finalize()
{
  LogException(QStringLiteral("Debug Log Terminated"), nullptr);
  SetActive(false);
  Ref<IFileMessageHandler> lHandler;
  {
    std::lock_guard lGuard(DebugState().Lock);
    lHandler = std::move(DebugState().Handler);
    DebugState().Handler = nullptr;
    DebugState().DefaultLogPath.clear();
    gHandlerMade.store(false);
  }
  if (lHandler)
    TMessageManager::Deregister(lHandler);
  gIndentation.store(0, std::memory_order_relaxed);
}

Ref<IFileMessageHandler> TDebug::FileHandler()
{
  std::lock_guard lGuard(DebugState().Lock);
  return DebugState().Handler;
}

QString TDebug::DefaultFileName()
{
  return ValidApplicationName() + QStringLiteral("-V") + FileVersion() + QStringLiteral("-DebugLog.txt");
}

QString TDebug::DefaultLogPath()
{
  {
    std::lock_guard lGuard(DebugState().Lock);
    if (!DebugState().DefaultLogPath.isEmpty())
      return DebugState().DefaultLogPath;
  }
  const QString lFolder = ValidApplicationName() + QStringLiteral(" Debug Logs");
  const QString lPath = InFolder(InFolder(GetSpecialFolderPath(SF_DESKTOP), lFolder), DefaultFileName());
  std::lock_guard lGuard(DebugState().Lock);
  if (DebugState().DefaultLogPath.isEmpty())
    DebugState().DefaultLogPath = lPath;
  return DebugState().DefaultLogPath;
}

QString TDebug::LogApplicationName()
{
  const QString lName = TPath::ApplicationTitle().trimmed();
  if (!lName.isEmpty())
    return lName;
  const QString lFileName = TPath::ExtractFileName(TSystem::GetExecutingFile());
  const qsizetype lDot = lFileName.lastIndexOf(QLatin1Char('.'));
  return lDot > 0 ? lFileName.left(lDot) : lFileName;
}

int TDebug::Indentation() noexcept
{
  return gIndentation.load(std::memory_order_relaxed);
}
