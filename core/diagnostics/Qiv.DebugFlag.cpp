#include "core/diagnostics/Qiv.DebugFlag.h"

#include <atomic>

namespace {
std::atomic<bool> gActive{false};
} // namespace

bool TDebugFlag::Active() noexcept
{
  return gActive.load(std::memory_order_relaxed);
}

bool TDebugFlag::Exchange(bool pActive) noexcept
{
  return gActive.exchange(pActive);
}
