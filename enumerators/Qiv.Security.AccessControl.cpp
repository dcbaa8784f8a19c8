#include "enumerators/Qiv.Security.AccessControl.h"

#include <atomic>

namespace {

std::atomic<TAclStringFormat> gAclStringFormat{UnixEnhanced};

} // namespace

TAclStringFormat CurrentAclStringFormat() noexcept
{
  return gAclStringFormat.load(std::memory_order_relaxed);
}

void SetCurrentAclStringFormat(TAclStringFormat pFormat) noexcept
{
  gAclStringFormat.store(pFormat, std::memory_order_relaxed);
}
