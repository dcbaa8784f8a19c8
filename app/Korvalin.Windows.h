// The windows' part of the program. Two programs share app/main.cpp: korvalin-window, which
// holds the windows and links Qt Widgets (Korvalin.Windows.cpp), and korvalin, the program
// that runs without windows and links neither Qt Widgets, Qt Print Support nor QtGui
// (Korvalin.WindowHandOver.cpp): it hands every run that needs them (a window, a picture, a
// report that draws) to korvalin-window beside it, before it does anything else. A run
// without windows, which the scheduled scans, the file managers' menus and the scripts
// start, so maps some 9 MB less, and QtGui's X11, GL and font libraries another 4 MB.
// Main thread.
#pragma once

#include "windows/main/Korvalin.UI.Main.Core.h"

#include <QStringList>
#include <functional>
#include <memory>

class QCoreApplication;
class TGlobalOptions;

// In korvalin: replaces the process with the window program (korvalin-window in the folder
// of /proc/self/exe, never one found on PATH), with the same arguments and environment; when
// that fails, says why on standard error and ends the process with exit code 127. In
// korvalin-window, which is that program, nothing.
void HandOverToWindowProgram(char** pArgv);

// The widgets' application of a run with windows, or of a run without windows that writes
// the pictures of charts and treemaps (offscreen): with the windows' style and dialog host
// when it has a display. Only the program that holds the windows makes one; korvalin hands
// the run over instead (HandOverToWindowProgram).
std::unique_ptr<QCoreApplication> CreateWidgetsApplication(int& pArgc, char** pArgv);

// Whether pApp is a widgets' application (CreateWidgetsApplication).
bool IsWidgetsApplication(QCoreApplication* pApp);

// QtGui's application of a run without windows that draws its reports (PDF, printing):
// offscreen without a display. Only the program that holds the windows makes one, since
// korvalin links no QtGui; korvalin hands the run over instead (HandOverToWindowProgram).
std::unique_ptr<QCoreApplication> CreateDrawingApplication(int& pArgc, char** pArgv);

// Whether the application's windows are drawn offscreen (shown nowhere); in korvalin, which
// has no QtGui application, true.
bool DrawsOffscreen();

// The factory of the main window's chart or treemap pId (a PresenterID* of the charts and
// treemaps): they draw on hosts of their own, which need the widgets' application, and
// without it they are not made (nil).
std::function<Ref<IElementPresenter>(const TMainPresenterContext&)> DrawnPresenter(TPresenterID pId);

// The windows' services: the scan-target browser, the options dialog, the end of the
// dialogs' file operations, the main and search windows' command tables and the search
// window, the renamer, the main window (SetMainWindowFrontEnd), the PDF and printer reports
// and the window clipboard of the roots' copy and cut. In korvalin, nothing: a run that
// draws a report is handed over, and a copy without a clipboard says that none is
// available.
void RegisterWindowServices();

// At the shutdown: saves the PDF reports still held open for appending (TPDFExport). In
// korvalin, which writes none, nothing.
void SaveOpenDrawnReports();

// What a run with windows (a widgets' application with a display) sets up once the settings
// exist: the UI style, the window clipboard, the properties, print and print-preview windows,
// the icons.
void InstallWindows(QCoreApplication& pApp, TGlobalOptions& pSettings, const QStringList& pArguments);
