// The debug log: indented trace lines in a plain text file, written only while debug
// logging is on. Whether it is on is one process-wide flag. It starts as the command line
// says (the switch DEBUGLOG or DEBUGMODE, each optionally followed by a folder or a ".txt"
// file), is changed at run time (Ctrl+Shift+Alt+D) and switched off when the program ends.
// A few low-level operations report failures in more detail while it is set.
//
// Lines travel through the message manager to one file handler, made and registered by
// the first line written while the log is on (EnsureInitialized); it stays registered,
// at level mlSilent while the log is off, so that switching on again continues the same
// file. The file: the ".txt" file given after the switch; or, in the folder given, or in
// "<desktop>/<application name> Debug Logs/" without a value, the file
// "<application name>-V<file version>-DebugLog.txt". Characters invalid in file names
// become "_". Files of 50 MiB and more are started afresh when the handler opens them.
// The command line in the log has its passwords masked where they are written (see
// Qiv.LogRedaction.h); in other lines only the passwords of addresses are masked.
//
// Threads: Log and its variants from any thread (the manager serialises the writes); the
// indentation is one process-wide value, clamped to 0..20, that nested blocks on different
// threads share. The flag is an atomic. SetActive from the main thread and at program end.
#pragma once

#include "core/base/Qiv.Core.h"

#include <QString>
#include <QStringList>
#include <exception>
#include <functional>

class IFileMessageHandler;

class TDebug
{
public:
  TDebug() = delete;

  static constexpr int cMaxIndentation = 20;

  // The current value; false until Initialize or SetActive set it.
  static bool Active() noexcept;

  // Start-up rule, called once by the composition root with the program's arguments
  // (ProgramArguments()): Active becomes true when they hold the switch
  // DEBUGLOG or DEBUGMODE ("-" or "/", any case), otherwise false. The arguments are kept
  // for the log's file and its command-line line, which is written from their masked
  // copy (TLogRedaction::RedactedCommandLine).
  static void Initialize(const QStringList& pArguments);

  // The folder or ".txt" file given after DEBUGLOG when that switch is present, otherwise
  // after DEBUGMODE; empty when neither switch is given or no value follows it.
  static QString CommandLineLogPath(const QStringList& pArguments);

  // When the value changes: stores it, sets the file handler (if made) to mlDebug or
  // mlSilent, then calls the change procedure with the new value.
  static void SetActive(bool pActive);
  using TChangeProcedure = std::function<void(bool pActive)>;
  // Called after every change of Active (the component host installs one); {} for none.
  static void SetChangeProcedure(TChangeProcedure pProcedure);

  // While active: a positive pIndentDelta indents before the line, a negative one after
  // it (so the lines that open and close a block are both at the inner level); the line
  // is the indentation's blanks and pText, written at level mlDebug.
  static void Log(const QString& pText, int pIndentDelta = 0);
  // pFormat filled by Format (%s, %d, ...) with pArgs.
  static void LogFmt(const QString& pFormat, const QStringList& pArgs, int pIndentDelta = 0);
  // "Class: message", CRLF, pText, CRLF and the thread's call stack; for a failed
  // component call with a recorded component exception, that exception's text, a blank
  // and pText.
  static void LogException(const QString& pText, const std::exception* pException, int pIndentDelta = 0);
  static void LogException(const std::exception* pException);

  // Makes, configures and registers the file handler once per process, then writes the
  // opening lines (see the .cpp). Log calls it.
  static void EnsureInitialized();
  // Program end: "Debug Log Terminated" (when active), off, and the handler deregistered
  // and released with the cached path (a later Log while active starts over).
  static void Finalize();

  // The file handler, or nullptr before the first line.
  static Ref<IFileMessageHandler> FileHandler();
  // The file name: application name, "-V", file version, "-DebugLog.txt".
  static QString DefaultFileName();
  // "<desktop>/<application name> Debug Logs/" + DefaultFileName(), computed once.
  static QString DefaultLogPath();
  // The product name (trimmed), or the executable's name without folder and extension.
  static QString LogApplicationName();
  // The number of blanks before the next line.
  static int Indentation() noexcept;
};
