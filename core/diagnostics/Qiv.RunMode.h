// Process-wide facts about how the program runs that low layers read: whether it runs
// unattended (no user to answer: the NOGUI or EMBEDDING switch, or switched later by the
// settings), and the exit code the process ends with.
//
// The settings set the unattended flag when they are initialised; the composition root
// returns ExitCode() from main. Both are atomics: any thread reads and writes them.
#pragma once

class TRunMode
{
public:
  TRunMode() = delete;

  static bool Unattended() noexcept;
  static void SetUnattended(bool pUnattended) noexcept;

  // The code the process ends with; 0 until something sets it.
  static int ExitCode() noexcept;
  static void SetExitCode(int pExitCode) noexcept;
};
