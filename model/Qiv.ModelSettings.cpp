#include "model/Qiv.ModelSettings.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace {

std::mutex gSettingsLock;
std::shared_ptr<const TModelSettings> gSettings; // guarded by gSettingsLock
std::atomic<int> gThrottleOverrides{0};
// Raised by every SetCurrent, under gSettingsLock.
std::atomic<uint64_t> gVersion{1};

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
// last TThreadSnapshot ends.
struct TThreadSettings
{
  std::shared_ptr<const TModelSettings> Settings;
  uint64_t Version = 0;
  int Holders = 0;
  std::vector<std::shared_ptr<const TModelSettings>> Retired;
};

thread_local TThreadSettings tThreadSettings;

// The calling thread's snapshot, renewed first when a change was published since.
TThreadSettings& RenewedThreadSettings()
{
  if (!tThreadSettings.Settings || gVersion.load(std::memory_order_acquire) != tThreadSettings.Version) {
    std::shared_ptr<const TModelSettings> lPublished;
    {
      std::lock_guard lGuard(gSettingsLock);
      if (!gSettings)
        gSettings = std::make_shared<const TModelSettings>();
      lPublished = gSettings;
      tThreadSettings.Version = gVersion.load(std::memory_order_relaxed);
    }
    std::shared_ptr<const TModelSettings> lOld =
        std::exchange(tThreadSettings.Settings, std::make_shared<const TModelSettings>(*lPublished));
    if (lOld && tThreadSettings.Holders > 0)
      tThreadSettings.Retired.push_back(std::move(lOld));
  }
  return tThreadSettings;
}

} // namespace

std::shared_ptr<const TModelSettings> TModelSettings::Current()
{
  // Readers ask for the snapshot several times per cell of a list or report: each thread
  // keeps the one it was last given and takes the lock only after a change.
  return RenewedThreadSettings().Settings;
}

TModelSettings::TThreadSnapshot::TThreadSnapshot()
{
  TThreadSettings& lThread = RenewedThreadSettings();
  ++lThread.Holders;
  fSettings = lThread.Settings.get();
}

TModelSettings::TThreadSnapshot::~TThreadSnapshot()
{
  if (--tThreadSettings.Holders == 0 && !tThreadSettings.Retired.empty())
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
