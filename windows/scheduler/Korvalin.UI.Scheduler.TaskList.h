// The list of the program's scheduled tasks and the commands on whole tasks, without widgets:
// the scheduler dialog's List of Tasks page shows the model and calls the commands with the
// selected rows.
//
// The model has a row per task of the dialog's kind (in the file search's mode the tasks
// whose arguments hold "SEARCH", in the others the rest) and the columns "Name", "Status",
// "Last run result", "Schedule options", "Next runtime", "Command line options" and "Run
// as..."; a task that cannot be read shows its error text in the first column only. The
// tool tip of a row is the task's details on seven lines.
//
// The commands ask and report through the host's callbacks; an error of one task is shown
// and, where the commands say so, ends the loop. The list and the core stay usable.
//
// Threads: main thread only.
#pragma once

#include "windows/scheduler/Korvalin.UI.Scheduler.CommandLine.h"
#include "windows/scheduler/Qiv.Scheduler.h"

#include <QAbstractTableModel>
#include <QList>
#include <functional>

class TScheduledTaskListModel : public QAbstractTableModel
{
  Q_OBJECT

public:
  enum TColumn : int {
    colName,
    colStatus,
    colLastResult,
    colSchedule,
    colNextRun,
    colParameters,
    colRunAs,
    cColumnCount
  };

  explicit TScheduledTaskListModel(QObject* pParent = nullptr);

  // The tasks shown, in order.
  void SetTasks(const QList<Ref<IScheduledTask>>& pTasks);
  const QList<Ref<IScheduledTask>>& Tasks() const { return fTasks; }
  Ref<IScheduledTask> TaskAt(int pRow) const;
  void RemoveTaskAt(int pRow);
  // Every row again (states change outside the list).
  void Repaint();

  int rowCount(const QModelIndex& pParent = QModelIndex()) const override;
  int columnCount(const QModelIndex& pParent = QModelIndex()) const override;
  QVariant data(const QModelIndex& pIndex, int pRole = Qt::DisplayRole) const override;
  QVariant headerData(int pSection, Qt::Orientation pOrientation, int pRole = Qt::DisplayRole) const override;

  // The text of a cell, and the tool tip of a row.
  static QString CellText(IScheduledTask& pTask, int pColumn);
  static QString RowHint(IScheduledTask& pTask);
  // The text of a last run's result: the system text of success for 0, else the exit code.
  static QString LastResultText(int pResult);

private:
  QList<Ref<IScheduledTask>> fTasks;
};

class TScheduledTaskListCore
{
public:
  enum class TAnswer { Yes, No, YesToAll, NoToAll };
  struct THost
  {
    // A yes-or-no question; pMany adds yes to all and no to all.
    std::function<TAnswer(const QString& pTitle, const QString& pText, bool pMany)> Confirm;
    std::function<void(const QString& pMessage)> ShowError;
    std::function<void(const QString& pMessage)> ShowInformation;
  };

  TScheduledTaskListCore(Ref<IScheduler> pScheduler, TScheduleDialogMode pMode, THost pHost);

  TScheduledTaskListModel& Model() { return fModel; }
  // The name of the task the dialog edits (empty: a new task).
  const QString& EditingTaskName() const { return fEditingTaskName; }
  void SetEditingTaskName(const QString& pName) { fEditingTaskName = pName; }

  // Fills the list again; an error is shown and leaves it empty.
  void Refill();

  // The actions' states for the selected rows (in selection order).
  bool CanEdit(const QList<int>& pRows) const { return !pRows.isEmpty(); }
  bool CanDuplicate(const QList<int>& pRows) const { return pRows.size() == 1; }
  // "Disa&ble" for an enabled first task, else "&Enable"; the hint likewise.
  QString ActivateCaption(const QList<int>& pRows) const;
  QString ActivateHint(const QList<int>& pRows) const;
  // Enabled when the first task is enabled; "&Stop" while it runs, else "&Run".
  bool CanExecute(const QList<int>& pRows) const;
  QString ExecuteCaption(const QList<int>& pRows) const;

  // Edit: false when nothing is to be loaded (no row, a task that cannot be read, whose
  // error is shown, or a task without arguments); else the command line and the trigger to
  // load, and the task's name becomes EditingTaskName.
  bool EditTask(const QList<int>& pRows, QString& pCommandLine, TTriggerOptions& pTrigger);
  // Edit a copy: as EditTask, then no task is being edited, so saving makes a new one.
  bool DuplicateTask(const QList<int>& pRows, QString& pCommandLine, TTriggerOptions& pTrigger);
  // Deletes the rows after asking per row ("Delete Scheduled Task"); yes to all deletes the
  // rest without asking, no to all stops; an error stops.
  void DeleteTasks(const QList<int>& pRows);
  // Every selected task gets the opposite of the first one's enabled state.
  void ToggleEnabled(const QList<int>& pRows);
  // Runs the tasks that do not run, or stops the ones that run, by the first one's state;
  // after a complete run "Task "%s" executed successfully." names the last one.
  void RunOrStop(const QList<int>& pRows);
  // Writes the task's unit texts into pPath (UTF-8); raises EOSError.
  void ExportTask(int pRow, const QString& pPath);

private:
  Ref<IScheduledTask> FirstTask(const QList<int>& pRows) const;
  void ShowError(const std::exception& pError) const;

  Ref<IScheduler> fScheduler;
  TScheduleDialogMode fMode;
  THost fHost;
  TScheduledTaskListModel fModel;
  QString fEditingTaskName;
};
