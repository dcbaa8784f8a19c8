// TConsole: the one way to write text for the user who started a command-line run (scans
// and exports without a window, help output, the error texts of silent runs), or for the
// script that redirected its output to a file or pipe.
//
// - A stream counts as redirected when the process has it open and it is not a terminal
//   (isatty). Text on a terminal reaches the terminal the program was started from; there is
//   nothing to attach to.
// - Set-up, once per process: a redirected standard output, then a redirected standard
//   error, gets the UTF-8 byte-order mark (EF BB BF) unless the switch NOUTF8BOM is given
//   ("-" or "/", any case). Text is always written as UTF-8. A failing mark write puts its
//   message on standard error.
// - Error lines are wrapped in ESC "[91m" ... ESC "[0m" (bright red) when standard output is
//   redirected and standard error is a terminal.
// - A progress line (ShowProgress) exists only on a terminal's standard error: the line is
//   redrawn in place, and taken away before any other text is written.
// - Output errors (a closed pipe, a full disk) are dropped, unless the debug mode is on
//   (DEBUGLOG or DEBUGMODE), when they raise EInOutError. A closed pipe never ends the
//   process: SIGPIPE of these writes is held back and discarded.
//
// Threads: any thread may write; the output always happens on the main thread. A write from
// another thread is queued and returns at once; the queue goes out, in queued order, when
// the main thread's event loop runs its queued calls, or at the latest when the main thread
// calls Flush (the start-up calls it before the program ends, after the worker pools have
// stopped; the application object's end flushes once more), so no line is lost when no
// event loop runs. A write on the main thread goes out
// at once, possibly before writes of other threads still queued.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

enum class TConsoleType { Output, Error };

class TConsole
{
public:
  TConsole() = delete;

  // pMessage to standard output, no line break added.
  static void Write(const QString& pMessage);
  // pMessage and CR LF to standard error.
  static void WriteError(const QString& pMessage);
  // One line on standard error: the system text of pErrorCode, ". ", "Path", ": ", the path in
  // double quotes, two blanks, "(Error Code " pErrorCode ")".
  static void WriteError(uint32_t pErrorCode, const QString& pPath);
  // The line WriteError(pErrorCode, pPath) writes, without the line break.
  static QString ErrorLine(uint32_t pErrorCode, const QString& pPath);
  // Runs the set-up if needed; true when standard output or standard error is redirected.
  static bool IsOutputRedirected();
  // Runs the set-up if needed; true when standard error is open and a terminal.
  static bool IsErrorOnTerminal();
  // The common writer behind the write operations.
  static void WriteConsole(TConsoleType pConsoleType, const QString& pMessage);

  // The one-time set-up, with the switches of the process (or of pArguments, index 0 the
  // program).
  static void EnsureInitialized();
  static void EnsureInitialized(const QStringList& pArguments);
  // The progress line of a run whose standard error is a terminal: pText (cut to the
  // terminal's width) replaces the line shown, drawn in place (carriage return, the text,
  // erase to the end of the line). Any other write takes the line away first; the next call
  // draws it again. Nothing when standard error is redirected or closed. Main thread only
  // (elsewhere nothing).
  static void ShowProgress(const QString& pText);
  // Takes the progress line away, leaving the cursor at the start of the empty line;
  // nothing when no line is shown. Main thread only.
  static void ClearProgress();
  // On the main thread: writes everything queued by other threads. Elsewhere: nothing.
  static void Flush();
  // Forgets the set-up (program end; tests). Writes still queued are dropped.
  static void Finalize();
};
