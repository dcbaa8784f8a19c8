// The colour style and the touch mode of the user interface, with the operations that
// resolve their automatic values against the system.
//
// The system facts are read at every call (the registry stand-in, no cache): any thread
// may call.
#pragma once

#include "core/base/Qiv.Exceptions.h"
#include "model/Qiv.ModelSettings.h" // TTouchMode

#include <QString>
#include <cstdint>

enum class TUIStyle : uint8_t { Auto = 0, Light = 1, Dark = 2, DarkDirectoryTree = 3 };
QIV_ENUM_NAMES(TUIStyle, "Auto", "Light", "Dark", "DarkDirectoryTree");

class TUIStyleHelper
{
public:
  // Auto: Dark when dark styles are available and the user's application theme is dark,
  // else Light. Dark: Dark when dark styles are available, else Light. Light and
  // DarkDirectoryTree stay. EInvalidOperation for other values.
  static TUIStyle GetEffectiveStyle(TUIStyle pStyle);
  // True for Dark and DarkDirectoryTree (Auto resolved first).
  static bool IsDark(TUIStyle pStyle);
  // The name of the visual style to load (Auto resolved first). EInvalidOperation for
  // other values.
  static QString GetStyleName(TUIStyle pStyle);

  // The system facts GetEffectiveStyle consults.
  static bool IsDarkStyleSupported();
  // The user's application theme is dark: the value
  // "Software\Microsoft\Windows\CurrentVersion\Themes\Personalize\AppsUseLightTheme" of the
  // current user exists and is not 1.
  static bool IsDarkThemeEnabled();
};

class TTouchModeHelper
{
public:
  // tmAuto: tmTouch in tablet mode, else tmNormal; tmTouch and tmNormal stay.
  // EInvalidOperation for other values.
  static TTouchMode GetEffectiveMode(TTouchMode pMode);
  // Row height of tree and list views in pixels: tmTouch 35, tmNormal 20 (tmAuto resolved
  // first). EInvalidOperation for other values.
  static int GetNodeHeight(TTouchMode pMode);
};

// The current user's "...\ImmersiveShell\TabletMode" registry value is 1.
bool IsTabletModeEnabled();
