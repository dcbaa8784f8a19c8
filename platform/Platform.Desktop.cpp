#include "platform/Platform.Desktop.h"

#include <QByteArray>
#include <QtGlobal>
#include <atomic>
#include <unistd.h>

namespace {

std::atomic<bool> gSystemStyleHooks{true};
std::atomic<bool> gTaskDialogStyles{true};

QByteArray ThemeName()
{
  return qgetenv("GTK_THEME").toLower();
}

} // namespace

bool IsHighContrastOn()
{
  return ThemeName().contains("highcontrast");
}

bool IsHighContrastWithDarkBackground()
{
  const QByteArray lTheme = ThemeName();
  return lTheme.contains("highcontrast") && (lTheme.contains("inverse") || lTheme.contains(":dark"));
}

bool SystemStyleHooksEnabled() noexcept
{
  return gSystemStyleHooks.load(std::memory_order_relaxed);
}

void SetSystemStyleHooksEnabled(bool pEnabled) noexcept
{
  gSystemStyleHooks.store(pEnabled, std::memory_order_relaxed);
}

bool TaskDialogStylesEnabled() noexcept
{
  return gTaskDialogStyles.load(std::memory_order_relaxed);
}

void SetTaskDialogStylesEnabled(bool pEnabled) noexcept
{
  gTaskDialogStyles.store(pEnabled, std::memory_order_relaxed);
}

bool IsUserAnAdmin() noexcept
{
  return geteuid() == 0;
}
