// Whether debug logging is on: one process-wide flag. It starts as the command line says
// (the switch DEBUGLOG or DEBUGMODE, each optionally followed by a folder or a ".txt"
// file) and is changed at run time by the debug log (Ctrl+Shift+Alt+D) and switched off
// when the program ends. A few low-level operations report failures in more detail while
// it is set.
//
// The flag is an atomic: written at start-up and by the main thread, read by any thread.
#pragma once

#include <QString>
#include <QStringList>

class TDebug
{
public:
  TDebug() = delete;

  // The current value; false until Initialize or SetActive set it.
  static bool Active() noexcept;

  // Start-up rule, called once by the composition root with the program's arguments
  // (QCoreApplication::arguments()): Active becomes true when they hold the switch
  // DEBUGLOG or DEBUGMODE ("-" or "/", any case), otherwise false.
  static void Initialize(const QStringList& pArguments);

  // The folder or ".txt" file given after DEBUGLOG when that switch is present, otherwise
  // after DEBUGMODE; empty when neither switch is given or no value follows it.
  static QString CommandLineLogPath(const QStringList& pArguments);

  // Stores the value. The debug log adds what a change means for its file handler.
  static void SetActive(bool pActive) noexcept;
};
