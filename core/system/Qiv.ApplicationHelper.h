// The application helper: small operations on the one application object that the whole
// program uses (the command-line tail, the executable's folder, message pumping without a
// modal loop, deferred termination, restart, the per-application registry key and a few
// queries). It sits here, below every layer that needs it (the post-scan actions end the
// program through TerminateSecure, the dialogs ask IsServiceApplication), and knows of the
// higher layers only through the hooks the start-up installs: the settings' write before a
// restart, the main form's visibility, the modal-start hook and what an interrupt signal
// does (SetInterruptProcedure).
//
// On Linux the application object is the QCoreApplication of main; "terminate" ends its
// event loop (QCoreApplication::exit) and raises the Terminated flag that the start-up
// checks between its steps.
//
// Threads: Terminated, Is64BitApplication, IsServiceApplication, IsTestRun,
// GetRegistryKey, GetExecutableFolder and GetCommandLineArguments from any thread;
// TerminateSecure from any thread (the termination itself runs on the main thread); the
// rest on the main thread.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QCoreApplication;

// The one application object; nullptr before main made it.
QCoreApplication* GetApplication();

class TApplicationHelper
{
public:
  TApplicationHelper() = delete;

  // The arguments without the executable: empty without arguments; otherwise each argument
  // as it was given, one that holds a blank or is empty enclosed in double quotes, joined
  // by single blanks.
  static QString GetCommandLineArguments();
  static QString GetCommandLineArguments(const QStringList& pArguments); // index 0: program
  static QString GetExecutableFolder();

  // Handles the events pending for the main thread; a request to end the event loop made
  // before or meanwhile stays in force (Terminated), so that the outer loop still ends.
  static void ProcessMessagesKeepQuit();
  // Delivers the pending paint and update requests only.
  static void ProcessPaintMessages();

  // Asks the application to terminate now (main thread): Terminated becomes true and the
  // event loop, when it runs, ends.
  static void Terminate();
  static bool Terminated() noexcept;
  // Writes "Application.TerminateSecure - schedule termination" to the debug log and hands
  // "Application.TerminateSecure - terminate" and Terminate to the main thread's queue: a
  // handler that ends the program returns first. Without an application object nothing
  // is handed over.
  static void TerminateSecure();
  // Writes the settings when they are due (the installed procedure), starts the program
  // again with pParameters (elevated through pkexec with pAsAdmin: a failure returns
  // without terminating), then TerminateSecure.
  static void Restart(bool pAsAdmin, const QString& pParameters);

  // False once the application was told not to show a main form; true while there is no
  // main form; otherwise the main form's own answer.
  static bool IsMainFormVisible();
  static void SetShowMainForm(bool pValue) noexcept;
  static bool ShowMainForm() noexcept;
  // The main form's visibility ({} while there is none): the front end installs it.
  static void SetMainFormVisibleTest(std::function<bool()> pTest);
  // Calls the modal-start hook when one is installed.
  static void NotifyModalStarted();
  static void SetModalStartHook(std::function<void()> pHook);
  // The installed modal-start hook ({} when none), for a caller that puts it back later.
  static std::function<void()> ModalStartHook();
  // Writes the settings before a restart when they are due ({} while there are none).
  static void SetWriteSettingsProcedure(std::function<void()> pProcedure);
  // Main thread. Catches SIGINT and SIGTERM: the signal handler only hands the signal
  // number over, and pProcedure runs with it on the main thread when its event loop (or a
  // message pump) runs. Each signal is caught once: a second one ends the process the
  // default way, for a user who does not want to wait for the clean end. Without an
  // application object nothing is caught. {} gives both signals their default action back;
  // it must come before the application object ends.
  static void SetInterruptProcedure(std::function<void(int pSignal)> pProcedure);

  static bool Is64BitApplication() noexcept;
  // Always false in this program.
  static bool IsServiceApplication() noexcept;
  // True when the executable's file name is "Tests" or ends with ".Tests" (an ".exe"
  // after either counts too), compared without regard to case.
  static bool IsTestRun();
  static bool IsTestRun(const QString& pExecutablePath);
  // "Software\QIV Software\" followed by the application title.
  static QString GetRegistryKey();

private:
  // A test that ends a run and goes on in the same process takes the request back.
  friend class TApplicationHelperTestSeam;
  static void ClearTermination() noexcept;
};
