// The state of the modifier keys as the windows see it: the keys that were down with the
// input event the main thread handles now (or handled last), the state Qt keeps from the
// window system's events. Without a window system (no QGuiApplication) no key is down.
#pragma once

#include <Qt>
#include <functional>

// Class of class functions; no instances.
class TKeyboard
{
public:
  TKeyboard() = delete;

  // Whether Shift is down.
  static bool ShiftKeyDown();
  // True when every one of Shift, Alt and Ctrl that pShift contains is down; other members
  // are ignored; an empty set gives true.
  static bool IsKeyPressed(Qt::KeyboardModifiers pShift);

  // Test seam: the modifiers to answer instead of Qt's (empty: Qt's). Main thread.
  static void SetStateSource(std::function<Qt::KeyboardModifiers()> pSource);
};
