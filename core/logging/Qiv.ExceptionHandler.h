// The one place that decides what happens to an exception that reached a user action:
// shown to the user, written to the log, swallowed, or passed on to the crash reporter.
// Actions, command-line handling and tool runs run their work through it.
//
// Keeps no state; the only thing it changes outside the exception is the process exit
// code (TRunMode) in unattended runs. Any thread (the dialog host decides where dialogs
// appear).
#pragma once

#include "core/base/Qiv.Exceptions.h"
#include "core/diagnostics/Qiv.Messages.MessageHandler.h"

#include <functional>

class TExceptionHandler
{
public:
  TExceptionHandler() = delete;

  // True when the exception was dealt with and must not be raised again:
  // - EOSError with code 1223, 0x80270000 or 0x80270001 (cancelled): true, nothing else;
  // - anything but a stream, zip, OS, OLE, printer or file-not-found error: false;
  // - no message and no additional text: false;
  // - otherwise an error dialog (any level but mlSilent) or two error lines in the
  //   message manager (mlSilent); printer errors get "Printer Error: " before their
  //   message; unattended runs set the exit code to the OS error code (1 for other
  //   classes and for an OS error without a code); true.
  static bool DefaultExceptionHandler(Exception& pException, const QString& pAdditionalText,
                                      TMessageLevel pMessageLevel);

  // Runs pProc; false when it returns normally. An Exception (or descendant) it raises
  // goes to DefaultExceptionHandler: true when that dealt with it, otherwise the same
  // exception is raised again. Anything else passes unchanged.
  static bool HandleDefaultExceptions(const std::function<void()>& pProc, const QString& pAdditionalText,
                                      TMessageLevel pMessageLevel);
};
