// Whether the debug log is on: one process-wide flag. The debug log (TDebug,
// core/logging/Qiv.Debug.h) owns it and switches it; low layers that report failures in
// more detail while it is on read it here, without depending on the log itself.
//
// Threads: an atomic; any thread reads it.
#pragma once

class TDebugFlag
{
public:
  TDebugFlag() = delete;

  // The current value; false until the debug log switches it on.
  static bool Active() noexcept;
  // Sets the value and returns the one before. Only TDebug calls it.
  static bool Exchange(bool pActive) noexcept;
};
