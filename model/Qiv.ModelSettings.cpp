#include "model/Qiv.ModelSettings.h"

#include <atomic>
#include <mutex>

namespace {

std::mutex gSettingsLock;
std::shared_ptr<const TModelSettings> gSettings; // guarded by gSettingsLock
std::atomic<int> gThrottleOverrides{0};

} // namespace

QList<TColor> TModelSettings::DefaultChartColors()
{
  return {0x009D7C22, 0x00B2C317, 0x0077CBFF, 0x00EFF9FE, 0x00736DFE, 0x00BEEBC6, 0x00B8DBA9,
          0x00B8A57C, 0x009A3638, 0x00870802, 0x004282F0, 0x003100E0, 0x006F1F3B};
}

std::shared_ptr<const TModelSettings> TModelSettings::Current()
{
  std::lock_guard lGuard(gSettingsLock);
  if (!gSettings)
    gSettings = std::make_shared<const TModelSettings>();
  return gSettings;
}

void TModelSettings::SetCurrent(std::shared_ptr<const TModelSettings> pSettings)
{
  std::shared_ptr<const TModelSettings> lOld; // released after the lock
  std::lock_guard lGuard(gSettingsLock);
  lOld = std::exchange(gSettings, std::move(pSettings));
}

int TModelSettings::EffectiveMaxThrottleWaitTime() const noexcept
{
  return gThrottleOverrides.load(std::memory_order_acquire) > 0 ? -1 : MaxThrottleWaitTime;
}

void TModelSettings::BeginThrottleOverride() noexcept
{
  gThrottleOverrides.fetch_add(1, std::memory_order_acq_rel);
}

void TModelSettings::EndThrottleOverride() noexcept
{
  gThrottleOverrides.fetch_sub(1, std::memory_order_acq_rel);
}
