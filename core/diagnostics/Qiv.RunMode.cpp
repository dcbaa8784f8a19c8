#include "core/diagnostics/Qiv.RunMode.h"

#include <atomic>

namespace {
std::atomic<bool> gUnattended{false};
std::atomic<int> gExitCode{0};
} // namespace

bool TRunMode::Unattended() noexcept
{
  return gUnattended.load(std::memory_order_relaxed);
}

void TRunMode::SetUnattended(bool pUnattended) noexcept
{
  gUnattended.store(pUnattended, std::memory_order_relaxed);
}

int TRunMode::ExitCode() noexcept
{
  return gExitCode.load(std::memory_order_relaxed);
}

void TRunMode::SetExitCode(int pExitCode) noexcept
{
  gExitCode.store(pExitCode, std::memory_order_relaxed);
}
