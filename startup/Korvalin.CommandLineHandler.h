// The command line of the main module: TCommandLineHandler turns the arguments into
// settings, scan targets and post-scan actions, starts the scans, exports at once when a
// scan file was opened instead of scanned, and decides whether a run without a window ends
// by itself. The main window calls it once while it opens: HandleCommandLineSwitches, then
// ProcessCommandlineTasks, then (also after a failure) the end of the output-file
// registration, then FinalizeCommandLineOptions.
//
// Switches: an argument is a switch only by the parser's rule ("-NAME" always, "/NAME"
// when nothing exists at that absolute path), so "/srv/reports/out.csv" is a file name and
// "/home/me" a path to scan. Names are compared whole, ignoring ASCII case; only "/DEBUG"
// is matched as a prefix. Every switch of the loop is registered with the program-wide
// parser as an ignored switch (RegisterSwitches), so the parser passes them over and
// "/SCAN" reads as a switch.
//
// Failures of an unattended run: an export, comparison, scan-file load or scan that fails
// leaves a non-zero exit code (the code of an EOSError, else 1) and its error on standard
// error; the first failure's code is kept. A switch refused while the loop reads it (a
// missing or unusable file name or value, a medium this version cannot write, a scan file
// that cannot be read) fails such a run before anything is scanned: no scan starts and
// the run ends with that code.
//
// Threads: main thread (start-up). The state lives for the process; Reset puts it back.
#pragma once

#include "classification/Qiv.PatternMatching.Interfaces.h"
#include "model/Korvalin.PostScanActions.Interfaces.h"
#include "model/Qiv.ScanRoots.Interfaces.h"
#include "platform/Platform.Volumes.h"
#include "reports/text/Qiv.Hierarchical.Exporting.Helper.h"

#include <QString>
#include <QStringList>
#include <functional>

class TCommandLineHandler
{
public:
  TCommandLineHandler() = delete;

  // What the window hands over besides its presenter manager and roots: the directory
  // tree presenter (may be nil) and how to hide its options command (/NOOPTIONS; may be
  // empty).
  struct TWindow
  {
    Ref<IElementPresenterManager> PresenterManager;
    Ref<IScanRoots> Roots;
    Ref<IElementPresenter> DirectoryTreePresenter;
    std::function<void()> HideOptionsAction;
  };

  // The switch loop over the process arguments (index 0 the program).
  static void HandleCommandLineSwitches(const TWindow& pWindow);
  // The switch loop over pParams (index 0 the program). Raises Exception for a search
  // switch ("A search command line option was passed to the main module").
  static void HandleCommandLineSwitches(const QStringList& pParams, const TWindow& pWindow);
  // Starts the scans gathered (or the start-up paths of the settings); none in an
  // unattended run that has failed already.
  static void ProcessCommandlineTasks(const Ref<IScanRoots>& pRoots);
  // Ends a silent run that has nothing left to do, and a failed one without active scans;
  // releases the handler and the opened root.
  static void FinalizeCommandLineOptions(const Ref<IScanRoots>& pRoots);

  // The argument pParams[pParameterIndex] as an output file name: not one when it is
  // missing, reads as a switch, names an existing folder or ends with "/". Otherwise it is
  // expanded (environment variables, %DATE%, %TIME%, %MYDOCUMENTS%), stamped with the date
  // and time when "/DATE" is on the command line, its folder is created, and the index
  // moves past it. pShowError: a missing file name and a folder that cannot be created
  // are reported and noted as failures (NoteFailure).
  static QString CheckFileName(const QStringList& pParams, int& pParameterIndex, bool pShowError);
  // The advice shown after a mail whose settings cannot be used: where the SMTP settings of
  // the logged-on user are.
  static QString ReviewSmtpSettingsText();

  // Reads an XML scan file into the window's roots; the root, or nil after the error was
  // reported. The root's top folder becomes the current object (from a background read
  // only when there is none yet) and the directory tree is expanded to pLevel, both on the
  // main thread. pDelayed (a scan file alone on the command line, IsLoneScanFileCommandLine)
  // on the main thread: the file is read on a worker and nil comes back at once.
  static Ref<IHierarchicalRoot> LoadFromXMLFile(const QString& pFilePath, const TRecursionLevel& pLevel,
                                                const TWindow& pWindow, bool pDelayed = false);
  // The names of the help switch: "?" and "HELP", and the "--help" and "-h" of Linux
  // programs (the one name "-help": "--NAME" stays no switch).
  static const QStringList& HelpSwitches();
  // Whether a help switch stands on pParams (index 0 the program).
  static bool AsksForHelp(const QStringList& pParams);
  // The command line is one argument, or "/OPEN" and one argument (index 0 the program).
  static bool IsLoneScanFileCommandLine(const QStringList& pParams);
  // An export, print or mail switch stands on the command line: the run is silent even
  // without /NOGUI.
  static bool NamesAnExport(const QStringList& pParams);
  // Expands the window's directory tree below pElement to pLevel (nothing without one).
  static void ExpandDirectoryTree(const TWindow& pWindow, const Ref<IHierarchicalElement>& pElement,
                                  const TRecursionLevel& pLevel);
  // The warning that pPaths cannot be accessed and are skipped (their list as the title);
  // false, and nothing shown, without paths.
  static bool ShowPathsNotFoundError(const QStringList& pPaths);
  // Starts the scan of one path as the command line's one step for paths to scan made it
  // (quotes, variables, working folder, shortcut; the paths gathered are in that form).
  // Initialisation here in a silent run, else on the pool.
  static Ref<IHierarchicalRoot> ScanCommandLinePath(const QString& pPath, const Ref<IScanRoots>& pRoots);

  // The reading of switches and paths that the search window's command line shares:
  // whether pArgument is the switch pName (without indicator; "-NAME" always, "/NAME" when
  // nothing exists at that absolute path, ASCII case ignored); a path to scan as the
  // command line gives it; the paths of a path-list file, one a line, blank lines skipped
  // (raises the file's read error).
  static bool IsSwitch(const QString& pArgument, QStringView pName);
  static QString ScanPath(const QString& pText);
  static QStringList ReadScanPathList(const QString& pFile);
  // The first pattern of pPatterns that does not parse (a regular expression that does
  // not compile) with the reason; empty when each of them parses.
  static QString PatternThatDoesNotParse(const Ref<IPatterns>& pPatterns);
  // The screen shows exactly the columns named in pColumnNames (separated by commas, a
  // name may stand in double quotes), in that order. An unknown name is reported (as a
  // parameter pSwitch that was not applied), noted as a failure, and nothing changes:
  // false.
  static bool ShowColumns(const QString& pColumnNames, const QString& pSwitch);
  // The report switches both windows read alike, at pParams[pIndex]: LISTSEPARATOR value
  // (a tab for "TAB...", else its first character, for text and CSV reports), NOHEADERS
  // (or NOHEADER; silent), NOUNITS (sizes in bytes, no group separator; silent),
  // CLOSEAFTEREXPORT value (True unless the value reads False) and EXPANDABLEREPORT
  // [True|False]. False when the argument is none of them; else the index moves past what
  // it took.
  static bool HandleReportSwitch(const QStringList& pParams, int& pIndex);

  // Registers the loop's switches with the program-wide parser: ignored switches (so the
  // parser passes them over), and the commands USECOLUMNS and EMPTYRECYCLEBIN that run at
  // the moment tmCreate. Once per process, before tmCreate.
  static void RegisterSwitches();
  // The mounts whose trash folders EMPTYRECYCLEBIN empties besides the home trash: the
  // drives of the mount table unless pSource is given (tests give their own volumes).
  static void SetTrashMounts(std::function<QList<TMountEntry>()> pSource);

  // The initial state: nothing gathered, no handler, no opened root.
  static void Reset();

  // The state gathered (tests and the window).
  static TMediaTypes ExportMediaTypes();
  static QStringList PathsToScan();
  static QString ReportTitle();
  static bool UseColumns();
  static bool ScanFileOpened();
  static Ref<IHierarchicalRoot> OpenedRoot();

  // Records a failure of an unattended run: the exit code of pError (the code of an
  // EOSError, else 1) unless an earlier failure set one. Outside an unattended run the
  // code is kept, and becomes the exit code when a later switch of the loop makes the run
  // unattended.
  static void NoteFailure(std::exception_ptr pError);
  static void NoteFailure(int pExitCode);
};
