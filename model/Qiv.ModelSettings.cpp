#include "model/Qiv.ModelSettings.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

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

namespace {

// The snapshot one thread reads: its own copy of the published one, so that threads that
// read it at the same time (the workers of an export) do not count references on one
// shared block. Renewed on the next read after a change; a replaced snapshot that a
// TThreadSnapshot of the thread may still point to waits in Retired until the thread's
// last TThreadSnapshot ends. The pointer, the version and the holders are the thread's
// THeld words, which TThreadSnapshot reads inline.
struct TThreadSettings
{
  std::shared_ptr<const TModelSettings> Settings;
  std::vector<std::shared_ptr<const TModelSettings>> Retired;
};

thread_local TThreadSettings tThreadSettings;

} // namespace

const std::shared_ptr<const TModelSettings>& TModelSettings::RenewedThreadSettings()
{
  THeld& lHeld = tHeld;
  if (!lHeld.Settings || gVersion.load(std::memory_order_acquire) != lHeld.Version) {
    std::shared_ptr<const TModelSettings> lPublished;
    uint64_t lVersion = 0;
    {
      std::lock_guard lGuard(gSettingsLock);
      if (!gSettings)
        gSettings = std::make_shared<const TModelSettings>();
      lPublished = gSettings;
      lVersion = gVersion.load(std::memory_order_relaxed);
    }
    std::shared_ptr<const TModelSettings> lOld =
        std::exchange(tThreadSettings.Settings, std::make_shared<const TModelSettings>(*lPublished));
    lHeld.Settings = tThreadSettings.Settings.get();
    lHeld.Version = lVersion;
    if (lOld && lHeld.Holders > 0) {
      tThreadSettings.Retired.push_back(std::move(lOld));
      lHeld.HasRetired = true;
    }
  }
  return tThreadSettings.Settings;
}

std::shared_ptr<const TModelSettings> TModelSettings::Current()
{
  // Readers ask for the snapshot several times per cell of a list or report: each thread
  // keeps the one it was last given and takes the lock only after a change.
  return RenewedThreadSettings();
}

const TModelSettings* TModelSettings::TThreadSnapshot::RenewAndHold()
{
  const TModelSettings* const lSettings = RenewedThreadSettings().get();
  ++tHeld.Holders;
  return lSettings;
}

void TModelSettings::TThreadSnapshot::ReleaseRetired() noexcept
{
  tHeld.HasRetired = false;
  tThreadSettings.Retired.clear();
}

void TModelSettings::SetCurrent(std::shared_ptr<const TModelSettings> pSettings)
{
  std::shared_ptr<const TModelSettings> lOld; // released after the lock
  std::lock_guard lGuard(gSettingsLock);
  lOld = std::exchange(gSettings, std::move(pSettings));
  gVersion.fetch_add(1, std::memory_order_release);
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
