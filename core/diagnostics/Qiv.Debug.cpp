#include "core/diagnostics/Qiv.Debug.h"

#include "core/diagnostics/Qiv.CmdLineSwitches.h"

#include <atomic>

namespace {
std::atomic<bool> gActive{false};

QString DebugLogSwitch()
{
  return QStringLiteral("DEBUGLOG");
}
QString DebugModeSwitch()
{
  return QStringLiteral("DEBUGMODE");
}
} // namespace

bool TDebug::Active() noexcept
{
  return gActive.load(std::memory_order_relaxed);
}

void TDebug::Initialize(const QStringList& pArguments)
{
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

void TDebug::SetActive(bool pActive) noexcept
{
  gActive.store(pActive, std::memory_order_relaxed);
}
