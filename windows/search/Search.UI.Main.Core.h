// The file search window's core, free of widgets: the search settings of the process, the
// search window's command line, the start of the enabled searches through the search
// container, and what a command-line run does once they have finished (its exports, then
// the end of the process). A run without a window (NOGUI, or an export switch) is the core
// alone; the window puts its form on the same core.
//
// Creation (FormCreate): "FileSearchOptions.xml" beside the main settings file is read,
// then the command line (HandleCommandLine). A silent run that cannot start (a settings
// or path-list file that cannot be read, a switch that names no setting, a file operation
// without its destination) says why on standard error and ends with a non-zero exit code
// before anything is searched or written. Otherwise the searches start (with IMPORT, a
// path list becomes the results instead); when the search container reports ssFinished
// (or the import has its rows) the post-search actions run on the main thread: each
// export writes its file (a report is written to a temporary file beside its target and
// renamed over it when complete), and without any the results go to the console as a
// text report; then the run ends. A file operation of the command line (MOVE, COPY,
// RECYCLE, DELETE, ZIP, EXECUTE, MOVETO, COPYTO) runs after the exports on the checked
// results through the file-operation engine of the service container; the run ends when
// the engine reports its end, with exit code 0 only when every source succeeded (else the
// first operating-system error code of a failed source, or 1).
//
// Threads: main thread. The search container's state callbacks and the engine's finish
// callback arrive on workers and queue themselves onto the main thread; after Dispose
// they do nothing.
#pragma once

#include "core/composition/Qiv.FrontEnds.Interfaces.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "fileops/Qiv.VizoZorerEvorizizuz.FileOperationOptions.h"
#include "model/Qiv.Search.Interfaces.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"
#include "presenters/framework/Qiv.Presenter.Interfaces.h"
#include "reports/text/Qiv.Hierarchical.Exporting.Helper.h"
#include "search/engine/Search.Importing.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

class IExpression;
class TFileSearchOptions;

// One export a command-line run writes when its searches have finished.
struct TSearchExportRequest
{
  TMediaType MediaType = cmCSV;
  QString FileName;
};

class IFileSearchPresenterManager;

class TSearchFormCore : public TDisposableObject, public virtual IQivSearchForm, public virtual IPresenterView
{
public:
  TSearchFormCore();

  // ---- IQivFrontEnd: FormCreate; the core is never visible itself. The event loop runs
  // while a silent run still has work (its searches, its exports).
  void CreateAsMainForm() override { FormCreate(); }
  bool IsVisible() const override { return false; }
  bool NeedsEventLoop() const override;

  // ---- IPresenterView: the window's answers (SetWindowView); without a window no view is
  // on screen.
  bool IsPresenterVisible(const TPresenterID& pPresenterID) override;
  void ActivateViewState(const TPresenterID& pViewState) override;
  // The window that puts its form on the core answers for the views (nil: none). Not
  // counted: the window outlives its core's presenters.
  void SetWindowView(IPresenterView* pView) { fWindowView = pView; }

  void FormCreate();
  // The presenter manager with the core as its view (once). A run with a user gets a
  // search list for every search it starts; a silent run writes its reports from the
  // result lists themselves and makes none.
  void CreatePresenterManager();
  const Ref<IFileSearchPresenterManager>& PresenterManager() const { return fPresenterManager; }
  // The command line of the search window over pParams (index 0 the program).
  void HandleCommandLine(const QStringList& pParams);

  // Starts the enabled searches over the search paths: not while one is running, nor
  // without a checked path or an enabled search type that has a condition (each said in a
  // message; a silent run then ends). The settings are written first in a run with a user,
  // as far as they may be saved. True when the searches were started.
  bool StartSearchAction();
  // The basic search's query pText as its condition; nil with pError set (the parser's
  // message, which names the position) when it does not parse. An empty text gives an empty
  // condition, with which the basic search does not run.
  static Ref<IExpression> ParseBasicSearchText(const QString& pText, QString& pError);
  // Drops the searches and result lists of pSearchIDs (all of this run's search types when
  // empty), stopping those that run.
  void ClearResults(const TPresenterIDs& pSearchIDs);
  // Stops the running searches; with pWait, waits until none runs, handling what the
  // main thread is handed meanwhile.
  void StopSearches(bool pWait);
  // What a command-line run does once its searches have finished: the exports, or the
  // console report, then the end of the run.
  void RunPostSearchActions();

  // The checked entries the file operations of the window act on: of the current search
  // type only when the search settings' FileOperationsCurrentSearchOnly is on, else of
  // every search of this run; rows that have rows below them (groups of duplicates) are
  // not taken, their members are. A list shown by a presenter gives its checked rows; a
  // result list without one (a run without a user) gives all its rows when results
  // arrive checked (AutoCheckResults, which a file operation of the command line sets).
  THierarchicalObjects GetCheckedFiles();
  // The checked entries of the result lists of pSearchIDs, in that order, as GetCheckedFiles
  // takes them (the window names its current search type or all of its own).
  THierarchicalObjects CheckedFilesOf(const TPresenterIDs& pSearchIDs);
  // The file operation of the command line on the checked entries, through the engine
  // (IFileOperationEngine) of the service container. A destination the operation needs
  // but lacks, no checked entry, no engine or a refused start end the run (with the
  // message and a non-zero exit code where something was wrong).
  void FileOperationUnattended(const TFileOperationOptions& pOptions);
  // The end of a file operation of the window (any thread; the work is done on the main
  // thread): unless cancelled, the entries pAffectedItems are removed from every result
  // list when the operation removes its sources (move, recycle, delete, zip without
  // KeepAfterZip); in a run without a user a failed source is named on standard error and
  // sets the exit code; then the command-line run ends.
  void FileOperationFinished(const TFileOperationOptions& pOptions, const THierarchicalObjects& pAffectedItems,
                             const THierarchicalObjects& pOperationErrors, bool pCancelled);
  // Excluding rows for good: pExpression (the rows taken out of the list of pSearchID)
  // becomes part of what later runs leave out. The basic search ORs it into the global
  // exclude filter and from then on uses that filter; any other search ANDs its negation
  // into its own filter (through its presenter). True when the basic search did not use the
  // exclude filter before (the window says that it is now on).
  bool ExcludePermanently(const TPresenterID& pSearchID, const Ref<IExpression>& pExpression);
  // This run's global exclude filter (nil: none).
  const Ref<IExpression>& GlobalExcludeExpression() const { return fGlobalExcludeExpression; }
  // The file operation the command line asked for; NoOperation when none.
  const TFileOperationOptions& ScheduledFileOperation() const { return fScheduledFileOperation; }
  // A file operation of the window has been started and has not reported its end.
  bool FileOperationRunning() const { return fFileOperationRunning; }

  // Reads the search settings of pFilePath (".xml", or the one settings entry of a ".zip"
  // archive, LoadSearchOptionsFromFile) through ReadSearchOptionsFromXML; false, after the
  // message, when it does not exist, holds no settings or, in a run without a user, may
  // have been planted or changed by another (CheckUnattendedOptionsFile). Another
  // extension reads nothing: false.
  bool ReadOptionsFileFromFile(const QString& pFilePath);
  // Loads the settings file pFullPath into the process's search settings: an active
  // search id that names no search of the file is dropped; with pLoadViewOptions the
  // search window's own settings (GlobalSearchOptions) are read from the file's section
  // "GlobalOptions" first, and a file without it leaves them. False when it cannot be read
  // (with pCheckFileExists a missing file is said in a message); the settings then stay.
  bool ReadSearchOptionsFromXML(const QString& pFullPath, bool pCheckFileExists, bool pLoadViewOptions,
                                bool pApplyToForm);
  // Writes the process's search settings (with this run's exclude filter), and the search
  // window's own settings in the section "GlobalOptions", to pFullPath;
  // with pOnlyIfIntended only when the settings of this process may be saved. True when
  // written; raises the file's errors.
  bool WriteSearchOptionsToXML(const QString& pFullPath, bool pOnlyIfIntended);
  // The message of a settings file that cannot be loaded.
  static QString OptionsFileErrorText(const QString& pFilePath);

  // The search type of pOptions whose caption (an advanced search's title, else the name of
  // the search type) is pCaption, letter case ignored; the first in panel order. False, with
  // the empty id, when none is.
  static bool FindSearchByCaption(const TFileSearchOptions& pOptions, const QString& pCaption, TPresenterID& pID);
  // TITLE: every enabled advanced search of pOptions gets the title pTitle (nothing when it
  // is empty; the basic and the duplicate search keep their names).
  static void RenameEnabledSearches(TFileSearchOptions& pOptions, const QString& pTitle);

  // Whether the command line pParams (index 0 the program) makes a run without a user: a
  // silent run (NOGUI), or a switch that writes a report or acts on the results and ends the
  // run. Such a run has no window.
  static bool RunsWithoutUser(const QStringList& pParams);
  // The search settings file "FileSearchOptions.xml" beside the main settings file; empty
  // when the main settings keep no file.
  static QString SearchOptionsFile();
  // The switches of a run without a window, one line each, under a usage line.
  static QString CommandLineUsage();

  // What the command line asked for (tests).
  const QList<TSearchExportRequest>& Exports() const { return fExports; }
  const QString& MailTo() const { return fMailTo; }
  const QStringList& MailAttachments() const { return fMailAttachments; }
  const QStringList& SearchPaths() const { return fSearchPaths; }
  bool PreventScheduledStart() const { return fPreventScheduledStart; }
  // The searches of the last start; nil before it.
  Ref<ISearch> CurrentSearch() const { return fSearch; }
  // The post-search actions have run.
  bool PostSearchActionsDone() const { return fPostSearchActionsDone; }

  // The window's exports take the route of a command-line run: the report of pMedium, or
  // the path list, of this run's result lists into pFileName. ExportResults answers the
  // exporter's result; WritePathListFile raises on an error.
  TExportResult ExportResults(const QString& pFileName, TMediaType pMedium) const;
  void WritePathListFile(const QString& pFileName) const;
  // Some search of this run found something (the items that could not be read count).
  bool HasResults() const;
  // The window's path-list import (the reader of the command line's IMPORT): the paths of
  // pFilePath become the rows of the search id the import chooses (a new one titled with the
  // file's name, or the duplicate search for a list of groups), whose presenter pProvider
  // makes; with pExcludeNonExistingPaths a path that is gone is an unread item instead. Not
  // while a search or another import runs. A file that cannot be read, or is not a path list,
  // is refused with its error shown: false, and nothing changes. Otherwise pOnFinished runs
  // on the main thread once the rows are in, with the id (null when the list held no path).
  using TImportFinished = std::function<void(const TPresenterID& pSearchID)>;
  bool ReadPaths(const QString& pFilePath, bool pExcludeNonExistingPaths, const Ref<IPresenterProvider>& pProvider,
                 TImportFinished pOnFinished);
  // A path-list import runs.
  bool ImportRunning() const { return fImportWorkItem != nullptr; }
  // The window's e-mail: the report of the rows with pMarkState (ms_All: every row; a group
  // of duplicates goes with its marked files) of the result lists of pSearchIDs, in that
  // order, mailed through the exporter and mail settings of the command line's e-mail. Raises
  // EInvalidMailSettings (nothing is sent) when those settings cannot be used; the sending
  // itself reports its end (an error names the server, never the password).
  void MailResults(const TPresenterIDs& pSearchIDs, TMarkState pMarkState) const;

  // Waits while the global pool holds work that must finish (a file operation), then
  // unsubscribes from the search container, stops a running search and, in a run with a
  // user, keeps the settings as far as they may be saved. Harmless a second time.
  void Dispose() override;

private:
  // The path list pFilePath (IMPORT) as this run's results, instead of a search: the
  // post-search actions of a silent run follow once its rows are in. False after the
  // message (and the exit code) when the list cannot be read; nothing is imported then.
  bool ImportPathListIntoResults(const QString& pFilePath, bool pExcludeNonExistingPaths = false,
                                 const Ref<IPresenterProvider>& pProvider = nullptr);
  // The import's work-done handler (main thread).
  void PathImportFinished();
  // The search's scan errors on standard error of a run without a window, the first one's
  // code as the run's exit code.
  void ReportScanErrors() const;
  // The search's scan errors at the end of the operation log of pOptions (when it has one).
  void LogScanErrors(const TFileOperationOptions& pOptions) const;
  // The basic search's query text becomes its condition; false after the message when it
  // does not parse.
  bool ApplyBasicSearchText();
  // One report of the results of the searches of this run into pRequest's file.
  bool WriteExport(const TSearchExportRequest& pRequest);
  // The mail of this run's results (EMAIL) through the exporter and settings of the
  // window's e-mail, with its attachments; false after the message (and the exit code) when
  // the mail settings cannot be used or the mail was not sent.
  bool SendResultsMail();
  // The rows of the result lists of this run's searches, then the items that could not be
  // processed, as an export walks them.
  Ref<IInterface> ExportRows() const;
  // The same over the lists of pSearchIDs, only the rows with pMarkState; the unread items
  // with pWithScanErrors.
  Ref<IInterface> ExportRows(const TPresenterIDs& pSearchIDs, TMarkState pMarkState, bool pWithScanErrors) const;
  // The path list of the results into pFileName; false after the message (and the exit
  // code) when it cannot be written.
  bool WritePathList(const QString& pFileName);
  // DEDUPLICATE: every group of this run's result lists keeps its newest file and its
  // other members become links to it (TDeduplicationRun, all members marked). The log is
  // the command line's OPERATIONLOG when given, else the settings' deduplication log. The
  // replaced files leave the result lists (a group left with one file too). The count of
  // replaced files is reported; files that could not be replaced are named with
  // their reasons on standard error and set the exit code.
  void DeduplicateResults();
  // The text report of the results on standard output.
  void PrintConsoleReport();
  // A failure of the run: the message on standard error (as a dialog of a silent run) and
  // the exit code pExitCode unless an earlier failure set one.
  static void Fail(const QString& pMessage, int pExitCode = 1);
  // The search ids of this run's result lists: the imported list, else the searches of
  // the last start, else the settings' active searches.
  TPresenterIDs RunSearchIDs() const;
  // The file operation of the command line (pParams) into fScheduledFileOperation; a
  // switch that lacks its value, or a destination the operation needs and lacks, refuses
  // the run with the message. False when refused.
  bool ReadScheduledFileOperation(const QStringList& pParams);
  // The container's state changes reach SearchContainerStateChanged on the main thread
  // (once; nothing after Dispose).
  void SubscribeToSearchContainer();
  void SearchContainerStateChanged(TSearchState pState);
  // The argument at pIndex as a generic switch that names a published setting of the
  // search settings (else of the main settings); the arguments it takes (1 or 2), negated
  // after the message when no setting takes it.
  int ApplyPropertySwitch(const QStringList& pParams, int pIndex);

  QList<TSearchExportRequest> fExports;
  QStringList fSearchPaths;
  QString fExportPathListFileName;
  // The mail the command line asked for (EMAIL): its recipients and subject; the files
  // ATTACH names, and, after ATTACH alone, the CSV, Excel and PDF reports of the run too.
  bool fMailResults = false;
  QString fMailTo;
  QString fMailSubject;
  QStringList fMailAttachments;
  bool fAttachAllReports = false;
  // The command line asked for the duplicates to be replaced by links (DEDUPLICATE).
  bool fDeduplicate = false;
  // The command line asked for the result lists in the order of the settings' SortBy.
  bool fSortResults = false;
  QString fBasicSearchText;
  bool fBasicSearchTextGiven = false;
  Ref<IExpression> fGlobalExcludeExpression;
  bool fPreventScheduledStart = false;
  // The command line runs without a user (set by HandleCommandLine).
  bool fUnattendedRun = false;
  bool fPostSearchActionsDone = false;
  Ref<ISearch> fSearch;
  QString fImportFileName;
  // The running path-list import, and the search id the last one filled.
  Ref<TFileSearchImportWorkItem> fImportWorkItem;
  TPresenterID fImportedID;
  // The window's handler of the running import's end.
  TImportFinished fOnImportFinished;
  Ref<IFileSearchPresenterManager> fPresenterManager;
  IPresenterView* fWindowView = nullptr;
  TFileOperationOptions fScheduledFileOperation = TFileOperationOptions::NoOperation();
  bool fFileOperationRunning = false;
  Ref<ISearchContainer> fContainer;
  int fContainerCookie = 0;
  std::shared_ptr<std::atomic<TSearchFormCore*>> fSelf;
  std::atomic<bool> fDisposed{false};
  bool fInterruptsCaught = false;
};

// Registers TSearchFormCore as the IQivSearchForm of the service container.
void RegisterSearchFormCore();
