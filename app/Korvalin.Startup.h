// The pieces of the start-up sequence that app/main.cpp runs in order: the choice of the
// front end, the SQLite requirement, the key of command-line passwords, the headless
// front ends that stand in while the windows do not exist, the exit code of an error that
// ends the start-up, and the switches handed to the settings. Main thread.
#pragma once

#include "windows/main/Korvalin.UI.Main.Core.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <exception>
#include <functional>

// The front end a run creates; None for INSTALLCERTIFICATE and SETADMINFLAG runs.
enum class TFrontEnd { MainForm, SearchForm, Renamer, None };

// SEARCH, "Search:Start" or "Search:Internet" first, then RENAMER, else the main form
// unless INSTALLCERTIFICATE or SETADMINFLAG is given. The plain switch test: an argument
// that is exactly "-NAME" or "/NAME" (any case). pArguments as
// ProgramArguments() gives them.
TFrontEnd ChooseFrontEnd(const QStringList& pArguments);

// INSTALLCERTIFICATE: the certificate chain the program carries goes into the system's
// stores (TCertificate::InstallDefaultCertificates, on the process-wide pool); when it
// fails or has not ended after cInstallCertificatesTimeout ms, the error dialog says so.
// Either way no main form is shown, and when the switch is the only argument the
// application is asked to terminate.
inline constexpr uint64_t cInstallCertificatesTimeout = 10000;
void InstallCertificatesWhenAsked(const QStringList& pArguments);

// What a switch that ends the program (SETADMINFLAG) asks of the application: no main
// form, terminate. Installed with the parser once.
void ConnectCommandLineEnd();

// The SQLite library the program is linked with must answer its version query with a
// SQLite 3 version; otherwise EQIVRequiredFileNotFoundException ("File not found: " and
// the library's file name).
inline constexpr char cSQLiteLibraryFileName[] = "libsqlite3.so.0";
void RequireSQLiteLibrary();
// The check itself, on a version number as sqlite3_libversion_number answers it.
void RequireSQLiteVersion(int pVersionNumber);

// Hands the pass phrase of command-line passwords (see CommandLinePassPhrase) to the
// command-line parser, for ENCRYPTEDPASSWORD.
void SupplyCommandLineDecryptionKey();

// Registers the file search: the one search container of the program (ISearchContainer,
// a singleton) and the searches it starts (ISearch, one per start).
void RegisterFileSearchServices();

// Registers the headless main form and search form with the service container.
// The main form is the main window's core with pPresenters: a silent run (NOGUI, or an
// export switch) is the core's whole command-line run; a run with windows is the window
// SetMainWindowFrontEnd gives; any other run only fires the moment tmCreate and prints the
// program's name and version. The search form is the search window's core
// (windows/search/), registered with the starter of its process (IFileSearchStarter). None
// of them is visible. The renamer, a window, is registered by the window program.
void RegisterHeadlessFrontEnds(TMainPresenterRegistrations pPresenters = {});

// The main window's front end of a run with windows, which the headless main form becomes
// (the window program sets it: app/Korvalin.Windows.cpp): nil when the run has no windows.
void SetMainWindowFrontEnd(std::function<Ref<IQivMainForm>()> pFactory);

// The edition text of the installed product: empty (one edition).
QString InstalledEdition();

// The process exit code for an exception that ended the start-up: a critical command-line
// error's own code, an OS error's code (1 when it has none), else 1.
int ExitCodeOfStartupError(std::exception_ptr pException);

// "<title> <major>.<minor>.<patch>"
QString ProgramNameAndVersion();
