// Process-wide facts about how the program runs that low layers read: whether it runs
// unattended (no user to answer: the NOGUI or EMBEDDING switch, or switched later by the
// settings), and the exit code the process ends with.
//
// The settings set the unattended flag when they are initialised; the composition root
// returns ProcessExitCode() from main. Both are atomics: any thread reads and writes them.
#pragma once

#include <cstdint>

class TRunMode
{
public:
  TRunMode() = delete;

  static bool Unattended() noexcept;
  static void SetUnattended(bool pUnattended) noexcept;

  // The code of the run's failure: a system error code, 1 for a failure without one, or
  // 128 plus the signal that ended the run; 0 until something sets it.
  static int ExitCode() noexcept;
  static void SetExitCode(int pExitCode) noexcept;

  // A run ended by pSignal ends with 128 plus its number, unless a failure came first.
  static void SetEndedBySignal(int pSignal) noexcept;
  // The signal that ended the run (0: none).
  static int EndingSignal() noexcept;

  // The published table of exit codes: the code in 1..125 that a shell is given for the
  // system error code pCode (0 stays 0). Codes above 128 are left to signals.
  static int ShellExitCode(int64_t pCode) noexcept;
  // The code the process ends with: ExitCode() through the table, or 128 plus the signal.
  static int ProcessExitCode() noexcept;
};
