/*
 * Resolves the automatic colour style and touch mode to concrete ones and derives style names and
 * row heights from them. The automatic cases read the registry on each call and nothing is cached,
 * so a changed system setting shows at the next call. Values outside the enumerations end in
 * EInvalidOperation, except in IsDark, which answers false for them.
 */
#include "settings/Qiv.VizoZorerEvorizizuz.UITypes.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/system/Qiv.RegUtils.h"

// ---- TUIStyleHelper ---------------------------------------------------------------------

TUIStyle TUIStyleHelper::GetEffectiveStyle(TUIStyle pStyle)
{
  switch (pStyle) {
  // The && binds before the ?:, so both facts must hold for Dark.
  case TUIStyle::Auto: return IsDarkStyleSupported() && IsDarkThemeEnabled() ? TUIStyle::Dark : TUIStyle::Light;
  case TUIStyle::Light: return TUIStyle::Light;
  case TUIStyle::Dark: return IsDarkStyleSupported() ? TUIStyle::Dark : TUIStyle::Light;
  case TUIStyle::DarkDirectoryTree: return TUIStyle::DarkDirectoryTree;
  }
  throw EInvalidOperation(ResStr("No effective style defined for this value."));
}

bool TUIStyleHelper::IsDark(TUIStyle pStyle)
{
  // Just Auto is resolved here: an explicit Dark counts as dark without asking
  // IsDarkStyleSupported.
  const TUIStyle lStyle = pStyle == TUIStyle::Auto ? GetEffectiveStyle(pStyle) : pStyle;
  return lStyle == TUIStyle::Dark || lStyle == TUIStyle::DarkDirectoryTree;
}

QString TUIStyleHelper::GetStyleName(TUIStyle pStyle)
{
  switch (pStyle == TUIStyle::Auto ? GetEffectiveStyle(pStyle) : pStyle) {
  case TUIStyle::Light: return QStringLiteral("Windows");
  case TUIStyle::Dark: return QStringLiteral("QivWindows11Dark");
  case TUIStyle::DarkDirectoryTree: return QStringLiteral("QivWindows10DarkDirectoryTree");
  default: break;
  }
  throw EInvalidOperation(ResStr("No stylename defined for this value."));
}

// Every desktop this program runs on can draw the dark styles; there is no system version
// that lacks them.
bool TUIStyleHelper::IsDarkStyleSupported()
{
  return true;
}

bool TUIStyleHelper::IsDarkThemeEnabled()
{
  const QString lPath =
      QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize\\AppsUseLightTheme");
  // A missing value means light, as does the fallback 1; a stored 0 gives 0 != 1, hence dark.
  return TRegUtils::GetKeyExists(lPath) && TRegUtils::GetKeyValue(lPath, 1) != 1;
}

// ---- TTouchModeHelper -------------------------------------------------------------------

TTouchMode TTouchModeHelper::GetEffectiveMode(TTouchMode pMode)
{
  switch (pMode) {
  case tmAuto: return IsTabletModeEnabled() ? tmTouch : tmNormal;
  case tmTouch:
  case tmNormal: return pMode;
  }
  throw EInvalidOperation(ResStr("No effective mode defined for this value."));
}

int TTouchModeHelper::GetNodeHeight(TTouchMode pMode)
{
  switch (pMode == tmAuto ? GetEffectiveMode(pMode) : pMode) {
  case tmTouch: return 35;
  case tmNormal: return 20;
  default: break;
  }
  throw EInvalidOperation(ResStr("No node height defined for this TouchMode."));
}

bool IsTabletModeEnabled()
{
  // The fallback -1 differs from 1, so a missing value means no tablet mode.
  return TRegUtils::GetKeyValue(
             QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\ImmersiveShell\\TabletMode\\TabletMode"),
             -1) == 1;
}
