/*
 * Supplies the table of scheduled tasks and the commands that act on its rows. Refill fetches the
 * tasks from fScheduler, keeps those that fit the mode and hands them to fModel; the model stores
 * references and asks the tasks for their texts whenever a view wants a cell. The commands receive
 * row numbers, resolve them through TaskAt and report to the user through the callbacks in fHost.
 * EditTask records a name in fEditingTaskName, which marks the next save as an update, while
 * duplicating or deleting that task clears it.
 */
#include "windows/scheduler/Korvalin.UI.Scheduler.TaskList.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/time/Qiv.DateTime.h"
#include "core/time/Qiv.FormatSettings.h"
#include "platform/Platform.Errors.h"

namespace {

// Empty text means that the task can be used. A task that does not implement IValidate counts as
// valid.
QString ErrorOf(IScheduledTask& pTask)
{
  if (auto* lValidate = dynamic_cast<IValidate*>(&pTask); lValidate && !lValidate->IsValid())
    return lValidate->ErrorMessage();
  return {};
}

// A task without a next run has an invalid time and gets an empty cell. Otherwise the text follows
// the current short date and time formats.
QString DateTimeText(const QDateTime& pWhen)
{
  if (!pWhen.isValid())
    return {};
  const auto lSettings = TFormatSettings::Current();
  const QDate lDate = pWhen.date();
  const QTime lTime = pWhen.time();
  const TDateTime lValue =
      EncodeDateTime(lDate.year(), lDate.month(), lDate.day(), lTime.hour(), lTime.minute(), lTime.second(), 0);
  return FormatDateTime(lSettings->ShortDateFormat + QLatin1Char(' ') + lSettings->ShortTimeFormat, lValue, *lSettings);
}

} // namespace

// --- The model --------------------------------------------------------------------------

TScheduledTaskListModel::TScheduledTaskListModel(QObject* pParent)
    : QAbstractTableModel(pParent)
{
}

// A model reset makes attached views drop their selection and current index, so row numbers taken
// before this call must not be used afterwards.
void TScheduledTaskListModel::SetTasks(const QList<Ref<IScheduledTask>>& pTasks)
{
  beginResetModel();
  fTasks = pTasks;
  endResetModel();
}

// Gives a null reference for a row outside the list, so callers can pass stale row numbers as long
// as they test the result.
Ref<IScheduledTask> TScheduledTaskListModel::TaskAt(int pRow) const
{
  if (pRow < 0 || pRow >= fTasks.size())
    return {};
  return fTasks.at(pRow);
}

// The begin and end calls must enclose the change so that views and persistent indexes stay in
// step. A row of -1, as indexOf returns for an absent task, is ignored.
void TScheduledTaskListModel::RemoveTaskAt(int pRow)
{
  if (pRow < 0 || pRow >= fTasks.size())
    return;
  beginRemoveRows(QModelIndex(), pRow, pRow);
  fTasks.removeAt(pRow);
  endRemoveRows();
}

// The cells are not cached, so announcing a change is enough to make the views read the tasks
// again. An empty list is skipped, because it has no last row to name.
void TScheduledTaskListModel::Repaint()
{
  if (!fTasks.isEmpty())
    Q_EMIT dataChanged(index(0, 0), index(static_cast<int>(fTasks.size()) - 1, cColumnCount - 1));
}

int TScheduledTaskListModel::rowCount(const QModelIndex& pParent) const
{
  // In a table the cells have no children, so a valid parent must report 0 rows; columnCount
  // follows the same rule.
  return pParent.isValid() ? 0 : static_cast<int>(fTasks.size());
}

int TScheduledTaskListModel::columnCount(const QModelIndex& pParent) const
{
  return pParent.isValid() ? 0 : cColumnCount;
}

QVariant TScheduledTaskListModel::data(const QModelIndex& pIndex, int pRole) const
{
  // Rejects indexes that are invalid or out of range before fTasks.at, which requires an existing
  // row.
  if (!checkIndex(pIndex, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
    return {};
  const Ref<IScheduledTask>& lTask = fTasks.at(pIndex.row());
  switch (pRole) {
  case Qt::DisplayRole: return CellText(*lTask, pIndex.column());
  case Qt::ToolTipRole: return RowHint(*lTask);
  default: return {};
  }
}

QVariant TScheduledTaskListModel::headerData(int pSection, Qt::Orientation pOrientation, int pRole) const
{
  // The range test also protects the caption array below, whose order must match the column
  // numbers used in CellText.
  if (pOrientation != Qt::Horizontal || pRole != Qt::DisplayRole || pSection < 0 || pSection >= cColumnCount)
    return QAbstractTableModel::headerData(pSection, pOrientation, pRole);
  static const char* const cCaptions[] = {
      "Name", "Status", "Last run result", "Schedule options", "Next runtime", "Command line options", "Run as..."};
  return ResStr(cCaptions[pSection]);
}

QString TScheduledTaskListModel::LastResultText(int pResult)
{
  if (pResult == 0)
    return SysErrorMessage(0);
  return ResStr("Exit code %1").arg(pResult);
}

// A faulty task shows its error in the name column and leaves the rest blank, so none of its other
// properties are queried.
QString TScheduledTaskListModel::CellText(IScheduledTask& pTask, int pColumn)
{
  const QString lError = ErrorOf(pTask);
  if (!lError.isEmpty())
    return pColumn == colName ? lError : QString();
  switch (pColumn) {
  case colName: return pTask.GetName();
  case colStatus: return pTask.GetStateText();
  case colLastResult: return LastResultText(pTask.GetLastTaskResult());
  case colSchedule: return pTask.GetTriggerDescription();
  case colNextRun: return DateTimeText(pTask.GetNextRunTime());
  case colParameters: return pTask.GetParameters();
  case colRunAs: return pTask.GetUserId();
  default: return {};
  }
}

// The tooltip for a whole row, the same in each column. A faulty task gives its error text alone,
// as in CellText.
QString TScheduledTaskListModel::RowHint(IScheduledTask& pTask)
{
  const QString lError = ErrorOf(pTask);
  if (!lError.isEmpty())
    return lError;
  const QStringList lLines = {
      ResStr("Name") + QStringLiteral(":") + QString(16, QLatin1Char(' ')) + pTask.GetName(),
      ResStr("Application") + QStringLiteral(":") + QString(8, QLatin1Char(' ')) + pTask.GetApplicationName(),
      ResStr("Command line") + QStringLiteral(":") + QString(2, QLatin1Char(' ')) + pTask.GetParameters(),
      ResStr("Schedule options") + QStringLiteral(": ") + pTask.GetTriggerDescription(),
      ResStr("User name:") + QString(8, QLatin1Char(' ')) + pTask.GetUserId(),
      ResStr("Last Status") + QStringLiteral(":") + QString(7, QLatin1Char(' ')) +
          LastResultText(pTask.GetLastTaskResult()),
      ResStr("State") + QStringLiteral(":") + QString(16, QLatin1Char(' ')) +
          (pTask.IsEnabled() ? ResStr("Activated") : ResStr("DEACTIVATED")),
  };
  return lLines.join(QStringLiteral("\r\n"));
}

// --- The commands -----------------------------------------------------------------------

TScheduledTaskListCore::TScheduledTaskListCore(Ref<IScheduler> pScheduler, TScheduleDialogMode pMode, THost pHost)
    : fScheduler(std::move(pScheduler))
    , fMode(pMode)
    , fHost(std::move(pHost))
{
}

void TScheduledTaskListCore::ShowError(const std::exception& pError) const
{
  if (fHost.ShowError)
    fHost.ShowError(ExceptionMessage(pError));
}

// The task list and the filter are one step: a task appears when "contains SEARCH" and "file
// search mode" agree. A task with SEARCH in its parameters is listed in file search mode alone,
// and one without it in the other modes. The comparison is case-sensitive.
void TScheduledTaskListCore::Refill()
{
  QList<Ref<IScheduledTask>> lShown;
  try {
    for (const Ref<IScheduledTask>& lTask : fScheduler->GetTasks()) {
      const bool lSearch = lTask->GetParameters().contains(QLatin1String("SEARCH"));
      if (lSearch == (fMode == TScheduleDialogMode::KorvalinFileSearch))
        lShown << lTask;
    }
  } catch (const std::exception& lError) {
    // A failure halfway shows an empty list together with the error, not a part that could pass
    // for the complete list.
    lShown.clear();
    ShowError(lError);
  }
  fModel.SetTasks(lShown);
}

// The first entry of pRows decides the captions and the direction of the commands for the whole
// selection. With no selection or a stale row the result is null, which callers must test.
Ref<IScheduledTask> TScheduledTaskListCore::FirstTask(const QList<int>& pRows) const
{
  return pRows.isEmpty() ? Ref<IScheduledTask>() : fModel.TaskAt(pRows.first());
}

QString TScheduledTaskListCore::ActivateCaption(const QList<int>& pRows) const
{
  const Ref<IScheduledTask> lTask = FirstTask(pRows);
  return lTask && lTask->IsEnabled() ? ResStr("Disa&ble") : ResStr("&Enable");
}

QString TScheduledTaskListCore::ActivateHint(const QList<int>& pRows) const
{
  const Ref<IScheduledTask> lTask = FirstTask(pRows);
  return lTask && lTask->IsEnabled() ? ResStr("Deactivates all selected tasks.")
                                     : ResStr("Activates all selected tasks.");
}

// Looks at the first selected task alone; a disabled one cannot be started from here.
bool TScheduledTaskListCore::CanExecute(const QList<int>& pRows) const
{
  const Ref<IScheduledTask> lTask = FirstTask(pRows);
  return lTask && lTask->IsEnabled();
}

QString TScheduledTaskListCore::ExecuteCaption(const QList<int>& pRows) const
{
  const Ref<IScheduledTask> lTask = FirstTask(pRows);
  return lTask && lTask->IsRunning() ? ResStr("&Stop") : ResStr("&Run");
}

// The outputs are meant for use when the result is true. A task with an error shows that error and
// is not loaded. On success fEditingTaskName holds the task's name, and the dialog's SaveTask then
// updates that task instead of creating one.
bool TScheduledTaskListCore::EditTask(const QList<int>& pRows, QString& pCommandLine, TTriggerOptions& pTrigger)
{
  const Ref<IScheduledTask> lTask = FirstTask(pRows);
  if (!lTask)
    return false;
  const QString lError = ErrorOf(*lTask);
  if (!lError.isEmpty()) {
    if (fHost.ShowError)
      fHost.ShowError(lError);
    return false;
  }
  try {
    fEditingTaskName = lTask->GetName();
    const QString lCommandLine = lTask->GetParameters();
    // There is nothing to load into the controls without parameters, so the edit is called off
    // without a message and the name set above is withdrawn.
    if (lCommandLine.isEmpty()) {
      fEditingTaskName.clear();
      return false;
    }
    pCommandLine = lCommandLine;
    pTrigger = lTask->GetTriggerOptions();
    return true;
  } catch (const std::exception& lFailure) {
    ShowError(lFailure);
    return false;
  }
}

bool TScheduledTaskListCore::DuplicateTask(const QList<int>& pRows, QString& pCommandLine, TTriggerOptions& pTrigger)
{
  const bool lLoaded = EditTask(pRows, pCommandLine, pTrigger);
  // Clearing the name turns the loaded settings into a new task at the next save. It is cleared
  // even when nothing was loaded, so an edit already in progress ends as well.
  fEditingTaskName.clear();
  return lLoaded;
}

// Asks for each task until the user answers Yes to all. No skips one task; No to all ends the
// command, but tasks deleted before that answer stay deleted.
void TScheduledTaskListCore::DeleteTasks(const QList<int>& pRows)
{
  // The tasks first: removing rows moves the later ones up.
  QList<Ref<IScheduledTask>> lTasks;
  for (const int lRow : pRows)
    if (const Ref<IScheduledTask> lTask = fModel.TaskAt(lRow))
      lTasks << lTask;
  bool lYesToAll = false;
  for (const Ref<IScheduledTask>& lTask : lTasks) {
    const QString lName = lTask->GetName();
    if (!lYesToAll) {
      const TAnswer lAnswer =
          fHost.Confirm(ResStr("Delete Scheduled Task"),
                        ResStr("Do you really want to delete the task '%s'?").replace(QStringLiteral("%s"), lName),
                        lTasks.size() > 1);
      if (lAnswer == TAnswer::NoToAll)
        return;
      if (lAnswer == TAnswer::No)
        continue;
      // Once this is true the question is skipped for the remaining tasks.
      lYesToAll = lAnswer == TAnswer::YesToAll;
    }
    // The first failure ends the whole command. The row is removed further down, after the
    // scheduler has deleted the task, so a failed task stays in the list.
    try {
      fScheduler->DeleteTask(lName);
    } catch (const std::exception& lError) {
      ShowError(lError);
      return;
    }
    // Without this, a later save would be treated as an update of a task that has just been
    // deleted.
    if (lName == fEditingTaskName)
      fEditingTaskName.clear();
    // The row is looked up anew, since earlier removals shift the list: after row 1 is deleted,
    // the task from row 2 is found at row 1.
    fModel.RemoveTaskAt(static_cast<int>(fModel.Tasks().indexOf(lTask)));
  }
}

// The opposite of the first task's state is applied to the whole selection. If the first is
// enabled and the second disabled, both end up disabled. A failure is shown and the loop goes on,
// unlike in DeleteTasks.
void TScheduledTaskListCore::ToggleEnabled(const QList<int>& pRows)
{
  const Ref<IScheduledTask> lFirst = FirstTask(pRows);
  if (!lFirst)
    return;
  const bool lEnable = !lFirst->IsEnabled();
  for (const int lRow : pRows) {
    const Ref<IScheduledTask> lTask = fModel.TaskAt(lRow);
    if (!lTask)
      continue;
    try {
      lTask->SetEnabled(lEnable);
    } catch (const std::exception& lError) {
      ShowError(lError);
    }
  }
  fModel.Repaint();
}

// The first task sets the direction. If it is idle, idle tasks are started and running ones left
// alone; if it is running, running tasks are stopped and idle ones left alone.
void TScheduledTaskListCore::RunOrStop(const QList<int>& pRows)
{
  const Ref<IScheduledTask> lFirst = FirstTask(pRows);
  if (!lFirst)
    return;
  const bool lRun = !lFirst->IsRunning();
  QString lLast;
  try {
    for (const int lRow : pRows) {
      const Ref<IScheduledTask> lTask = fModel.TaskAt(lRow);
      if (!lTask)
        continue;
      const bool lRunning = lTask->IsRunning();
      if (lRun && !lRunning)
        lTask->Run();
      else if (!lRun && lRunning)
        lTask->Stop();
      // Recorded even for a task that needed no action, so the message names the last existing
      // task of the selection.
      lLast = lTask->GetName();
    }
  } catch (const Exception& lError) {
    ShowError(lError);
    fModel.Repaint();
    return;
  }
  fModel.Repaint();
  // Stopping gives no message; the repainted rows show the new state.
  if (lRun && fHost.ShowInformation)
    fHost.ShowInformation(ResStr("Task \"%s\" executed successfully.").replace(QStringLiteral("%s"), lLast));
}

// Does nothing for a row without a task. Exceptions from reading the XML or writing the file are
// not caught here and reach the caller, unlike in the commands above.
void TScheduledTaskListCore::ExportTask(int pRow, const QString& pPath)
{
  const Ref<IScheduledTask> lTask = fModel.TaskAt(pRow);
  if (!lTask)
    return;
  TFile::WriteTextWithEncoding(pPath, lTask->GetXml(), false, QStringLiteral("UTF-8"));
}
