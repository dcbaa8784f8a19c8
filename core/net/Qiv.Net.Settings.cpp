// The snapshot of the net settings, apart from the HTTP client: code that only reads a
// setting (the enumerators' host suffixes, on every scan) links this object alone and
// does not bring libcurl and its TLS libraries into a program that never sends a request.
#include "core/net/Qiv.Net.HTTP.Client.h"

#include <mutex>

#ifndef KORVALIN_TELEMETRY_URL
#error "KORVALIN_TELEMETRY_URL is a setting of the build (core/net/CMakeLists.txt)"
#endif

namespace {

std::mutex gSettingsLock;
std::shared_ptr<const TNetSettings>& SettingsSlot()
{
  static std::shared_ptr<const TNetSettings> sSettings = std::make_shared<const TNetSettings>();
  return sSettings;
}

} // namespace

std::shared_ptr<const TNetSettings> TNetSettings::Current()
{
  std::lock_guard lLock(gSettingsLock);
  return SettingsSlot();
}

QString TNetSettings::DefaultTelemetryBaseUrl()
{
  return QStringLiteral(KORVALIN_TELEMETRY_URL);
}

void TNetSettings::SetCurrent(std::shared_ptr<const TNetSettings> pSettings)
{
  if (!pSettings)
    pSettings = std::make_shared<const TNetSettings>();
  std::lock_guard lLock(gSettingsLock);
  SettingsSlot() = std::move(pSettings);
}
