// The part of the crash reporting that the lower layers use: call-stack and exception
// texts, the freeze-masking flag, the freeze-detection controls, and the hand-over of
// exceptions to the crash reporter.
//
// The crash reporter itself (report, dialog, sending) is installed by the composition
// root through SetCrashReporter; until then a headless reporter writes every reported
// exception to the message manager at level mlError. Call-stack texts describe the
// calling thread; all operations may be called from any thread.
#pragma once

#include "core/base/Qiv.Core.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>

class ICrashReporter : public virtual IInterface
{
public:
  // An exception the program has dealt with and continues after: recorded, and, as the
  // reporter is configured, shown. Returns when the program may go on.
  virtual void ReportHandledException(std::exception_ptr pException) = 0;
  // An exception that nobody handled (it escaped a destruction or background work);
  // pContext says where it was caught.
  virtual void ReportUnhandledException(std::exception_ptr pException, const QString& pContext) = 0;
  // Stops the detection of main-thread freezes for the rest of the run (main thread).
  virtual void StopFreezeDetection() = 0;
  // Pauses the detection of main-thread freezes.
  virtual void PauseFreezeDetection() = 0;
};

class TExceptionLogUtils
{
public:
  TExceptionLogUtils() = delete;

  // Start-up, called once by the composition root with the program's arguments: the
  // freeze-masking flag is set when a debugger is attached and the arguments lack
  // IGNOREATTACHEDDEBUGGER; errors in destructions go to the crash reporter from now on.
  static void Initialize(const QStringList& pArguments);

  // The freeze-masking flag: while set, the crash reporter drops freeze reports. A plain
  // flag, no nesting count.
  static void MaskFreezeReports() noexcept;
  static void UnmaskFreezeReports() noexcept;
  static bool FreezeReportsMasked() noexcept;

  // Queues to the main thread a call that stops freeze detection for the rest of the run.
  static void StopFreezeDetection();
  static void PauseFreezeDetection();

  // The call stack of the exception being handled (inside a catch block of one of the
  // program's exceptions: where it was created), otherwise of the caller of this
  // function; pSkip frames left out at the innermost end, then at most pMaxLines lines
  // (all when below 1), each ended by CRLF.
  static QString GetCurrentCallStack(int pSkip, int pMaxLines);
  // The call stack of the current thread from the caller of this function on, the first
  // pMaxLines lines (all when below 1), each ended by CRLF.
  static QString GetThreadCallStack(int pMaxLines);
  // "Exception Class : " + class name, CRLF, "Exception Message : " + message, or
  // "Unknown last exception class name!" without an exception; when pMaxLines is not 0,
  // a line break and the thread call stack with that limit follow.
  static QString GetExceptionText(const std::exception* pException, int pMaxLines);

  // Lines pStart to pStart + pMaxLines - 1 of pText (to the last line when pMaxLines is
  // below 1), each followed by CRLF.
  static QString SelectLines(const QString& pText, int pStart, int pMaxLines);

  // Hands a dealt-with exception to the crash reporter; the caller goes on.
  static void ReportHandledException(std::exception_ptr pException);
  static void ReportUnhandledException(std::exception_ptr pException, const QString& pContext);

  // Installs the crash reporter; nullptr restores the headless one.
  static void SetCrashReporter(Ref<ICrashReporter> pReporter);
  static Ref<ICrashReporter> CrashReporter();

  // True when a tracer (debugger) is attached to this process.
  static bool DebuggerAttached();

  // --- The application name (Qiv.ExceptionLog.ApplicationName.cpp) -------------------
  // The name crash reports, the event log and the component host use for titles, sources
  // and file names: once the product information has been assigned, its name (with the
  // edition when that is part of the title; TProductInfo::CrashReportApplicationName);
  // otherwise, once the main window exists, the short product name (then cached for the
  // rest of the run); before, the application title (TPath::ApplicationTitle: the product
  // name of the running program unless the program set another title), read afresh on
  // every call. Any thread.
  static QString GetApplicationName();
  // The product name of pExecutableFile's version information up to its first "/",
  // trimmed; when that is empty, the file name without ".exe".
  static QString ApplicationNameOf(const QString& pExecutableFile);
  // What the application name asks of the user interface: whether the main window exists
  // and the short product name of the product information. The front end installs both
  // (nullptr for none: no main window); installing drops the cached name.
  static void SetProductNameSource(std::function<bool()> pHasMainWindow, std::function<QString()> pShortProductName);
  // Drops the cached name (program end; tests).
  static void ReleaseApplicationName();
};
