// The scheduler dialog without widgets: its navigation items, what each mode shows, the
// checks before a task is saved, the header texts, and saving a task as a systemd user
// timer. The dialog's widgets show the state held here (the command line's controls, the
// schedule page, the list of tasks) and call these routines; the tests drive them without a
// window.
//
// A user timer runs as the user who owns it, so no account or password is asked for and the
// run level is that user's own. Where no user service manager runs, the task is written all
// the same and the message after saving says how to enable it (NoUserManagerAdvice).
//
// Threads: main thread only.
#pragma once

#include "windows/scheduler/Korvalin.UI.Scheduler.CommandLine.h"
#include "windows/scheduler/Korvalin.UI.Scheduler.SchedulePage.h"
#include "windows/scheduler/Korvalin.UI.Scheduler.TaskList.h"
#include "windows/scheduler/Qiv.Scheduler.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The navigation items, in their order.
enum TSchedulerItem : int {
  siExport = 0,
  siOptions = 1,
  siFileOperation = 2,
  siAdvanced = 3,
  siCommandLine = 4,
  siSchedule = 5,
  siListOfTasks = 6,
  cSchedulerItemCount
};

// The parts of the pages whose presence depends on the mode.
enum class TSchedulerElement : int {
  StatisticsAndCharts,  // the statistics and the charts groups
  ExpandableExcel,      // "Generate expandable/collapsible Excel report"
  EmailIfResultsFound,  // "Send email only if results were found"
  ExportPathsList,      // "List of Paths:"
  XmlExport,            // "XML file:"
  IndexFileExport,      // "Index file:"
  DuplicatesAndSizes,   // the duplicate files and size distribution exports
  ScanFilters,          // the filter group, hiding small elements, the export depth,
                        // grouping scans, the comparison
  ArchiveAttribute,     // the archive-attribute filter
  ExportedElements,     // the exported-elements frame
  OptionsFile,          // "Options File"
  AdvancedSettings,     // "Advanced Settings"
  FileAgeGroups,        // "File Age" and "File Filter" of the file operation page
  OptionsPageOnlyPaths, // the Options page shows only the paths to scan
};

struct TSchedulerNavigationItem
{
  QString Caption;
  int Group; // 0 "Current Task", 1 "All Tasks"
  QString Sheet;
};

// A failed check: the warning and the navigation item that holds the problem.
struct TSchedulerCheck
{
  QString Message;
  int Item = -1;
  bool Passed() const { return Message.isEmpty(); }
};

// What saving gave: the task's name and the information shown, or the error shown.
struct TSchedulerSaveResult
{
  bool Saved = false;
  QString TaskName;
  QString Information;
  QString Error;
};

class TSchedulerDialogCore
{
public:
  // pExecutable: the program the tasks start (empty: this program); pProductName: the
  // product's name in default task names and texts; pReadOnly: the settings are read-only
  // (no file operation is offered). pHost: the list's questions and messages.
  TSchedulerDialogCore(Ref<IScheduler> pScheduler, TScheduleDialogMode pMode, TScheduledCommandLineDefaults pDefaults,
                       QString pExecutable, QString pProductName, bool pReadOnly, TScheduledTaskListCore::THost pHost);

  static const QList<TSchedulerNavigationItem>& Items();
  static QStringList Groups();
  // "systemd Timers" (the tasks are systemd user timers), or the caption of the two modes that edit an action.
  static QString Caption(TScheduleDialogMode pMode);

  TScheduleDialogMode Mode() const { return fMode; }
  void SetMode(TScheduleDialogMode pMode) { fMode = pMode; }
  bool IsShown(TSchedulerElement pElement) const { return IsShown(pElement, fMode); }
  static bool IsShown(TSchedulerElement pElement, TScheduleDialogMode pMode);
  bool IsItemVisible(int pItem) const;
  // The caption of an item in the current mode ("Data Lifecycle" for the file operation of
  // that mode).
  QString ItemCaption(int pItem) const;
  // The caption of the export group: "Export search results" for file searches.
  QString ExportGroupCaption() const;

  TScheduledCommandLine& Controls() { return fControls; }
  const TScheduledCommandLine& Controls() const { return fControls; }
  TSchedulePageCore& Schedule() { return fSchedule; }
  const TSchedulePageCore& Schedule() const { return fSchedule; }
  TScheduledTaskListCore& TaskList() { return fTaskList; }
  const QString& Executable() const { return fExecutable; }
  const Ref<IScheduler>& Scheduler() const { return fScheduler; }

  // The controls from a command line (a task's arguments, a caller's paths, empty to
  // reset); raises EConvertError for a value that cannot be read.
  void SetCommandLine(const QString& pCommandLine);
  QString BuildCommandLine() const;
  // The memo's one line: the executable's file name and the command line.
  QString MemoText() const;

  bool IsEditingTask() const { return !fTaskList.EditingTaskName().isEmpty(); }
  // The header's description on a page (pListPage: the List of Tasks).
  QString HeaderDescription(bool pListPage) const;

  // The checks of the controls, the first failure returned.
  TSchedulerCheck ValidateSettings() const;
  // The schedule's checks at pNow (incomplete, in the past) with item 5.
  TSchedulerCheck CheckSchedule(const QDateTime& pNow) const;
  // "<product> (<kind key> yyyy-MM-dd hh-mm-ss)" of the schedule's kind and start.
  QString DefaultTaskName() const;

  // Saves the task of the controls (a new one, or the one being edited) when both checks
  // pass at pNow; afterwards the controls are reset for a new task. A failed check is
  // returned as the error with its item in pCheck.
  TSchedulerSaveResult SaveTask(const QDateTime& pNow, TSchedulerCheck& pCheck);

  // What a path typed into an export's edit becomes when the edit is left: a folder (or a
  // text ending in "/") gets the file name "<title> Export" ("<title> File Search Export"
  // for file searches); a name without one of pExtensions gets "." and pDefaultExtension.
  static QString CompleteExportPath(const QString& pPath, const QString& pTitle, TScheduleDialogMode pMode,
                                    const QString& pDefaultExtension, const QStringList& pExtensions);
  // The default extension of an export's file, and the extensions its file types allow.
  static QString ExportDefaultExtension(TScheduledExport pExport);
  static QStringList ExportExtensions(TScheduledExport pExport);

private:
  Ref<IScheduler> fScheduler;
  TScheduleDialogMode fMode;
  TScheduleDialogMode fProcessMode;
  TScheduledCommandLineDefaults fDefaults;
  QString fExecutable;
  QString fProductName;
  bool fReadOnly;
  TScheduledCommandLine fControls;
  TSchedulePageCore fSchedule;
  TScheduledTaskListCore fTaskList;
};
