/*
 * Ties the settings object to state that belongs to the whole process. Thread count, size format
 * and colour lists are members of the object, while the silent flag goes to TRunMode, the
 * statistics switch and user identifier go to TTelemetry, and the identifier's context sits in a
 * function-local static here. The reads and writes of the silent flag run EnsureSilentFlag first,
 * so the command line is applied once and cannot overwrite a later assignment.
 */
#include "settings/Qiv.GlobalOptions.Common.h"

#include "core/diagnostics/Qiv.RunMode.h"
#include "core/logging/Qiv.CommandLineParser.h"
#include "core/threading/Qiv.SysUtils.h"

#include <atomic>
#include <mutex>

namespace {

// The silent flag lives in TRunMode; this only records whether it was taken from the
// command line (or assigned) yet.
std::once_flag gSilentFlagOnce;

void EnsureSilentFlag()
{
  // Concurrent first callers wait here until the command line has been applied, so none of them
  // reads the flag too early.
  std::call_once(gSilentFlagOnce, [] {
    TRunMode::SetUnattended(TQIVCommonGlobalOptions::SilentFromCommandLine(TQivCommandLineParser::ProcessArguments()));
  });
}

// The context of the anonymous usage identifier (the identifier itself is TTelemetry's).
struct TUsageStatistics
{
  std::mutex Lock;
  QString ExtendedContext; // guarded by Lock
};

TUsageStatistics& UsageStatistics()
{
  // Built on the first call, with initialisation that C++ makes thread-safe, so start-up order
  // between source files does not matter.
  static TUsageStatistics sState;
  return sState;
}

} // namespace

TQIVCommonGlobalOptions::TQIVCommonGlobalOptions(TComponent* pOwner)
    : TQIVCommonGlobalOptions(pOwner, [] {
      TGlobalOptionsConfig lConfig = TGlobalOptionsConfig::Default();
      lConfig.ReadOptionsAfterCreation = true;
      return lConfig;
    }())
{
}

TQIVCommonGlobalOptions::TQIVCommonGlobalOptions(TComponent* pOwner, const TGlobalOptionsConfig& pConfig)
    : TQivGlobalOptions(pOwner, pConfig)
{
  EnsureSilentFlag();
}

TQIVCommonGlobalOptions* TQIVCommonGlobalOptions::Instance() noexcept
{
  return dynamic_cast<TQIVCommonGlobalOptions*>(TQivGlobalOptions::Instance());
}

// --- Silent flag ---------------------------------------------------------------------------------

bool TQIVCommonGlobalOptions::SilentMode() noexcept
{
  EnsureSilentFlag();
  return TRunMode::Unattended();
}

void TQIVCommonGlobalOptions::SetSilentMode(bool pValue) noexcept
{
  // Uses up the one-time command-line read before assigning. Otherwise, with NOGUI on the command
  // line, SetSilentMode(false) followed by a first SilentMode() would apply the switch and return
  // true.
  EnsureSilentFlag();
  TRunMode::SetUnattended(pValue);
}

bool TQIVCommonGlobalOptions::SilentFromCommandLine(const QStringList& pCommandLine)
{
  return TQivCommandLineParser::FindSwitch(QStringLiteral("NOGUI"), pCommandLine) ||
         TQivCommandLineParser::FindSwitch(QStringLiteral("EMBEDDING"), pCommandLine);
}

void TQIVCommonGlobalOptions::SetSilent(bool pValue)
{
  SetSilentMode(pValue);
}

void TQIVCommonGlobalOptions::SetNOGUI(bool pValue)
{
  TQivGlobalOptions::SetNOGUI(pValue);
  // Only switching on touches the silent flag: SetNOGUI(true) followed by SetNOGUI(false) leaves
  // the program silent until SetSilent(false) is called.
  if (pValue)
    SetSilent(true);
}

// --- Defaults ------------------------------------------------------------------------------------

void TQIVCommonGlobalOptions::InitializeDefaults()
{
  TQivGlobalOptions::InitializeDefaults();
  fApplicationPath = TSystem::GetExecutingDir();
  SetMaximumThreads(8);
  SetAlwaysStartAsAdministrator(false);
  fAskForRestartAsAdministrator = true;
  SetThreadPriority(tpNormal);
  fSizeFormat = TSizeFormat::Create(suAuto, 1, TSizeFormat::Default().IncludeUnit);
  // An existing list is not replaced here, so pointers handed out by RecentlyUsedFilePaths() stay
  // usable after a return to defaults.
  if (!fRecentlyUsedFilePaths)
    fRecentlyUsedFilePaths = Make<TRecentlyUsedPaths>(10);
  fDoNotDownloadOfflineFiles = true;
  fNextCSATDisplay = 0;
}

void TQIVCommonGlobalOptions::FreeOwnedObjects()
{
  fRecentlyUsedFilePaths.Reset();
  TQivGlobalOptions::FreeOwnedObjects();
}

void TQIVCommonGlobalOptions::SetChartColorList(TQivColorList* pValue)
{
  // The palette object is refilled, not replaced, so pointers from ChartColorList() stay usable.
  // Passing that same pointer back changes nothing.
  if (pValue != fChartColors.get())
    fChartColors->Assign(pValue ? pValue->ToList() : QList<TColor>());
}

TCustomColorDictionary* TQIVCommonGlobalOptions::CustomSliceColors()
{
  if (!fCustomSliceColors)
    fCustomSliceColors = Make<TCustomColorDictionary>(false);
  return fCustomSliceColors.get();
}

IRecentlyUsedStrings* TQIVCommonGlobalOptions::RecentlyUsedFilePaths()
{
  if (!fRecentlyUsedFilePaths)
    fRecentlyUsedFilePaths = Make<TRecentlyUsedPaths>(10);
  return fRecentlyUsedFilePaths.get();
}

// --- Thread priority and printer -----------------------------------------------------------------

void TQIVCommonGlobalOptions::SetThreadPriority(TThreadPriority pValue)
{
  // A rejected value leaves the previous priority in place. The comparison uses the enum's
  // ordinals, so it relies on tpTimeCritical being the last accepted one.
  if (static_cast<int>(pValue) <= static_cast<int>(tpTimeCritical))
    fThreadPriority = pValue;
}

void TQIVCommonGlobalOptions::SetPrinterOrientation(TPrinterOrientation)
{
  // No printer layer: nothing to change.
}

TPrinterOrientation TQIVCommonGlobalOptions::GetPrinterOrientation() const
{
  return poPortrait;
}

void TQIVCommonGlobalOptions::SetPrinterName(const QString&)
{
  // No printer layer: nothing to change.
}

QString TQIVCommonGlobalOptions::GetPrinterName() const
{
  return QString();
}

// --- Usage statistics ----------------------------------------------------------------------------

bool TQIVCommonGlobalOptions::GetSendAnonymousUserStatistics() const
{
  return TTelemetry::SendAnonymousUserStatistics();
}

void TQIVCommonGlobalOptions::SetSendAnonymousUserStatistics(bool pValue)
{
  TTelemetry::SetSendAnonymousUserStatistics(pValue);
}

QString TQIVCommonGlobalOptions::UserGUID() const
{
  return TTelemetry::GetUserID();
}

void TQIVCommonGlobalOptions::SetUserGUID(const QString& pValue)
{
  TTelemetry::SetUserID(pValue);
}

TUserIDState TQIVCommonGlobalOptions::UserState() const
{
  return TTelemetry::UserIDState();
}

void TQIVCommonGlobalOptions::SetUserState(TUserIDState pValue)
{
  TTelemetry::SetUserIDState(pValue);
}

QString TQIVCommonGlobalOptions::UserIDExtendedContext() const
{
  TUsageStatistics& lState = UsageStatistics();
  std::lock_guard lGuard(lState.Lock);
  // The copy is made while the lock is held, as the guard is released only after the return value
  // has been built.
  return lState.ExtendedContext;
}

void TQIVCommonGlobalOptions::SetUserIDExtendedContext(const QString& pValue)
{
  TUsageStatistics& lState = UsageStatistics();
  std::lock_guard lGuard(lState.Lock);
  lState.ExtendedContext = pValue;
}
