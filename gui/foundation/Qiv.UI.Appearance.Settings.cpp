/*
 * Keeps the application's colour scheme in step with the style setting, a style forced at start,
 * an environment override and the desktop. Follow wires up the sources, and their changes all end
 * in ApplyStyle, which works out one scheme and applies it only if it differs from the last.
 */
#include "gui/foundation/Qiv.UI.Appearance.Settings.h"

#include "core/logging/Qiv.CmdLineSwitches.h"
#include "settings/Qiv.VizoZorerEvorizizuz.Options.h"

#include <QApplication>
#include <QThread>

TUIStyleFollower::TUIStyleFollower(QApplication& pApplication)
    : QObject(&pApplication)
    , fApplication(&pApplication)
{
  setObjectName(QStringLiteral("UIStyleFollower"));
}

TUIStyleFollower* TUIStyleFollower::Follow(QApplication& pApplication, TQIVDiskSpaceGlobalOptions& pSettings,
                                           std::optional<TUIStyle> pForcedStyle, IDesktopColorSchemeSource* pDesktop)
{
  auto* lFollower = new TUIStyleFollower(pApplication);
  lFollower->fSettingStyle = pSettings.UIStyle();
  // The two styles are kept apart so that SettingStyleChanged can compare with the setting even
  // while a forced style is in effect.
  lFollower->fStyle = pForcedStyle.value_or(lFollower->fSettingStyle);
  // A source passed in has to be stored before the first ApplyStyle, or DesktopScheme could create
  // a portal source instead.
  if (pDesktop) {
    lFollower->fDesktop = pDesktop;
    connect(pDesktop, &IDesktopColorSchemeSource::Changed, lFollower, &TUIStyleFollower::ApplyStyle);
  }
  lFollower->ApplyStyle();
  const QPointer<TUIStyleFollower> lGuard(lFollower);
  TQIVDiskSpaceGlobalOptions* const lSettings = &pSettings;
  pSettings.OnChange().Add([lGuard, lSettings](TObject*, TUpdateLevel) {
    // The settings are read while they tell of the change; only the main thread touches
    // the follower, and a change after it went reaches nobody.
    const TUIStyle lStyle = lSettings->UIStyle();
    QCoreApplication* lApplication = QCoreApplication::instance();
    QMetaObject::invokeMethod(
        lApplication,
        [lGuard, lStyle] {
          if (lGuard)
            lGuard->SettingStyleChanged(lStyle);
        },
        QThread::currentThread() == lApplication->thread() ? Qt::DirectConnection : Qt::QueuedConnection);
  });
  return lFollower;
}

std::optional<TUIStyle> TUIStyleFollower::CommandLineStyle(const QStringList& pArguments)
{
  bool lOk = false;
  const int lValue = FindValueAfterSwitch(pArguments, QStringLiteral("UIStyle")).toInt(&lOk);
  // The range test keeps the cast within the enumeration; a missing or non-numeric value fails in
  // toInt.
  if (!lOk || lValue < int(TUIStyle::Auto) || lValue > int(TUIStyle::DarkDirectoryTree))
    return std::nullopt;
  return TUIStyle(lValue);
}

void TUIStyleFollower::SettingStyleChanged(TUIStyle pStyle)
{
  // Other settings change far more often than the style: they leave a style of the command
  // line in place.
  if (pStyle == fSettingStyle)
    return;
  // Setting both ends a forced style. With Auto stored and DarkDirectoryTree forced, a change that
  // still reports Auto returns above; any other style replaces the forced one.
  fSettingStyle = fStyle = pStyle;
  ApplyStyle();
}

std::optional<TColorScheme> TUIStyleFollower::DesktopScheme()
{
  // The portal source is created on first need and then kept, so its later changes also arrive
  // under a fixed style, where ApplyStyle does not ask it.
  if (!fDesktop) {
    fDesktop = new TPortalColorSchemeSource(this);
    connect(fDesktop, &IDesktopColorSchemeSource::Changed, this, &TUIStyleFollower::ApplyStyle);
  }
  return fDesktop->ColorScheme();
}

void TUIStyleFollower::ApplyStyle()
{
  if (!fApplication)
    return;
  const std::optional<TColorScheme> lOverride = TUIAppearance::ParseColorScheme(qEnvironmentVariable("KORVALIN_STYLE"));
  // The desktop is asked only when its answer counts.
  const std::optional<TColorScheme> lDesktop = !lOverride && fStyle == TUIStyle::Auto ? DesktopScheme() : std::nullopt;
  const TColorScheme lScheme = TUIAppearance::SchemeOfStyle(fStyle, lOverride, lDesktop);
  if (fApplied == lScheme)
    return;
  // Recorded before Apply, so a nested call that arrives at the same scheme stops at the test
  // above.
  fApplied = lScheme;
  TUIAppearance::Apply(*fApplication, lScheme);
}
