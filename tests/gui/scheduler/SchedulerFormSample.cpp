/*
 * Builds a scheduler dialog filled with sample data and returns it without showing it. A scheduler
 * over the kept state manager first receives three tasks that run this program, and the dialog is
 * then created on that scheduler with a sample command line. The schedule is set in the dialog's
 * core and copied to the controls before the page pItem is selected.
 */
#include "tests/gui/scheduler/SchedulerFormSample.h"

#include "gui/scheduler/Qiv.UI.SchedulerForm.h"
#include "tests/windows/scheduler/KeptStateManager.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTableView>

Ref<TSchedulerForm> SampleSchedulerForm(const QString& pFolder, int pItem)
{
  const QString lProgram = QCoreApplication::applicationFilePath();
  const Ref<TKeptStateManager> lManager = Make<TKeptStateManager>();
  const Ref<TScheduler> lScheduler =
      Make<TScheduler>(QString(), QFileInfo(lProgram).fileName(), Ref<IUserServiceManager>(lManager));
  const QDate lTomorrow = QDate::currentDate().addDays(1);
  const struct
  {
    const char* Name;
    // Each %1 is replaced by pFolder: with "/tmp/s" the first task scans "/tmp/s/Project" and
    // exports to "/tmp/s/Reports/Project.xlsx".
    const char* Parameters;
    // Days of the month are bits counted from 0, so 1u << 30 in the monthly task is day 31.
    TTriggerOptions Trigger;
    bool Enabled;
  } cTasks[] = {
      {"Weekly report of Project", "/SCAN \"%1/Project\" /EXCEL \"%1/Reports/Project.xlsx\" /NOGUI",
       TTriggerOptions::Create(TASK_TIME_TRIGGER_WEEKLY, lTomorrow, QTime(6, 0), 1, 0, 0, cAllMonths, cMonday, 0, 0, 0),
       true},
      {"Nightly home scan", "/SCAN \"%1\" /XML \"%1/Reports/home.xml.zip\" /NOGUI",
       TTriggerOptions::Create(TASK_TIME_TRIGGER_DAILY, lTomorrow, QTime(2, 30), 1, 0, 0, 0, 0, 0, 0, 0), true},
      {"Month end archive", "/SCAN \"%1/Archive\" /PDF \"%1/Reports/archive.pdf\" /NOGUI",
       TTriggerOptions::Create(TASK_TIME_TRIGGER_MONTHLYDATE, lTomorrow, QTime(23, 0), 0, 1u << 30, 0, cAllMonths, 0, 0,
                               0, 0),
       false}};
  for (const auto& lTask : cTasks) {
    const Ref<IScheduledTask> lMade = lScheduler->CreateTask(TTaskCreationParameters::Create(
        QString::fromUtf8(lTask.Name), lProgram, QString::fromUtf8(lTask.Parameters).arg(pFolder), lTask.Trigger, {},
        {}, TTaskRunLevel::NoAdmin));
    // A task that was not created gives null and is skipped; the dialog still opens with the
    // others.
    if (lMade && !lTask.Enabled)
      lMade->SetEnabled(false);
  }
  const Ref<TSchedulerForm> lForm = Make<TSchedulerForm>(
      TScheduleDialogOptions::Create(
          TScheduleDialogMode::KorvalinMain,
          QStringLiteral("/SCAN \"%1/Project\" \"%1/Pictures\" /EXCEL \"%1/Reports/Project.xlsx\" /TEXT "
                         "\"%1/Reports/Project.txt\" /PIECHART \"%1/Reports/pie.png\" /NOGUI")
              .arg(pFolder),
          {}, {}, lProgram),
      Ref<IScheduler>(lScheduler));
  TSchedulePageCore& lSchedule = lForm->Core().Schedule();
  // The defaults go in first, so that the date and kind set next are the ones that remain.
  lSchedule.SetDefaults(QDateTime::currentDateTime());
  lSchedule.StartDate = lTomorrow;
  lSchedule.Kind = TSchedulePageCore::TKind::Weekly;
  // The assignments above changed only the core; this brings them into the widgets.
  lForm->LoadControls();
  lForm->SelectOptionsPage(pItem);
  if (pItem == siListOfTasks)
    lForm->TasksList()->selectRow(0);
  return lForm;
}
