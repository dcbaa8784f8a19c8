// The list of scheduled tasks and its commands, over real unit files in the test's own
// folder and a service manager that keeps the states it was asked for.
#include "core/base/Qiv.Exceptions.h"
#include "core/files/Qiv.IO.Files.h"
#include "platform/Platform.FileNames.h"
#include "tests/support/TestSupport.h"
#include "tests/windows/scheduler/SchedulerDialogTestSupport.h"
#include "windows/scheduler/Korvalin.UI.Scheduler.TaskList.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// The scheduler dialog's fixture with four tasks, three scans and a search.
class TaskListTest : public SchedulerDialogFixture
{
protected:
  void SetUp() override
  {
    SchedulerDialogFixture::SetUp();
    for (const auto& [lName, lParams] :
         {std::pair{S("alpha"), S("/NOGUI /SCAN \"/srv/a\"")}, std::pair{S("beta"), S("/NOGUI /TEXT /SCAN \"/srv/b\"")},
          std::pair{S("gamma"), S("/NOGUI /SCAN \"/srv/c\"")}, std::pair{S("search"), S("/SEARCH:Start /NOGUI")}})
      ASSERT_TRUE(fScheduler->CreateTask(TTaskCreationParameters::Create(
          lName, fProgram, lParams,
          TTriggerOptions::Create(TASK_TIME_TRIGGER_DAILY, QDate(2027, 1, 2), QTime(3, 0), 1, 0, 0, 0, 0, 0, 0, 0), {},
          {}, TTaskRunLevel::NoAdmin)));
  }

  // The questions marked when they stand for several rows.
  TScheduledTaskListCore::THost Host()
  {
    return {[this](const QString&, const QString& pText, bool pMany) {
              fQuestions << pText + (pMany ? S(" [many]") : QString());
              return fAnswers.isEmpty() ? TScheduledTaskListCore::TAnswer::No : fAnswers.takeFirst();
            },
            [this](const QString& pMessage) { fErrors << pMessage; },
            [this](const QString& pMessage) { fInformation << pMessage; }};
  }

  QStringList Names(const TScheduledTaskListModel& pModel) const
  {
    QStringList lNames;
    for (int i = 0; i < pModel.rowCount(); ++i)
      lNames << pModel.data(pModel.index(i, TScheduledTaskListModel::colName)).toString();
    return lNames;
  }
};

} // namespace

// The main module's list holds the scans, the file search's the searches; the cells and the
// hint of a row; a task whose schedule cannot be read shows its error in the first column.
TEST_F(TaskListTest, ListsTheTasksOfTheMode)
{
  TScheduledTaskListCore lCore(Ref<IScheduler>(fScheduler), TScheduleDialogMode::KorvalinMain, Host());
  QAbstractItemModelTester lTester(&lCore.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  lCore.Refill();
  EXPECT_EQ(Names(lCore.Model()), (QStringList{S("alpha"), S("beta"), S("gamma")}));
  const TScheduledTaskListModel& lModel = lCore.Model();
  EXPECT_EQ(lModel.headerData(TScheduledTaskListModel::colNextRun, Qt::Horizontal).toString(), S("Next runtime"));
  EXPECT_EQ(lModel.data(lModel.index(1, TScheduledTaskListModel::colStatus)).toString(), S("Ready"));
  EXPECT_EQ(lModel.data(lModel.index(1, TScheduledTaskListModel::colParameters)).toString(),
            S("/NOGUI /TEXT /SCAN /srv/b"));
  EXPECT_FALSE(lModel.data(lModel.index(1, TScheduledTaskListModel::colNextRun)).toString().isEmpty());
  const QStringList lHint = lModel.data(lModel.index(1, 0), Qt::ToolTipRole).toString().split(S("\r\n"));
  ASSERT_EQ(lHint.size(), 7);
  EXPECT_EQ(lHint[0], S("Name:                beta"));
  EXPECT_EQ(lHint[1], S("Application:        ") + fProgram);
  EXPECT_EQ(lHint[6], S("State:                Activated"));

  TScheduledTaskListCore lSearch(Ref<IScheduler>(fScheduler), TScheduleDialogMode::KorvalinFileSearch, Host());
  lSearch.Refill();
  EXPECT_EQ(Names(lSearch.Model()), QStringList{S("search")});

  // A damaged schedule: the error text alone.
  QFile lTimer(TScheduler::DefaultUnitFolder() + S("/korvalin-gamma.timer"));
  ASSERT_TRUE(lTimer.open(QIODevice::ReadOnly));
  QByteArray lText = lTimer.readAll();
  lTimer.close();
  lText.replace("X-Korvalin-Trigger=daily", "X-Korvalin-Trigger=hourly");
  ASSERT_TRUE(lTimer.open(QIODevice::WriteOnly | QIODevice::Truncate));
  lTimer.write(lText);
  lTimer.close();
  lCore.Refill();
  EXPECT_EQ(lModel.data(lModel.index(2, 0)).toString(), S("The schedule of this task cannot be read"));
  EXPECT_EQ(lModel.data(lModel.index(2, TScheduledTaskListModel::colParameters)).toString(), QString());
  QString lLine;
  TTriggerOptions lTrigger;
  EXPECT_FALSE(lCore.EditTask({2}, lLine, lTrigger));
  EXPECT_EQ(fErrors, QStringList{S("The schedule of this task cannot be read")});
  EXPECT_TRUE(lCore.EditingTaskName().isEmpty());
}

// Deleting three rows asks per row; yes to all deletes the rest without asking, no to all
// stops at once; the task being edited is no longer edited once deleted.
TEST_F(TaskListTest, DeleteAsksPerRow)
{
  TScheduledTaskListCore lCore(Ref<IScheduler>(fScheduler), TScheduleDialogMode::KorvalinMain, Host());
  QAbstractItemModelTester lTester(&lCore.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  lCore.Refill();
  fAnswers = {TScheduledTaskListCore::TAnswer::NoToAll};
  lCore.DeleteTasks({0, 1, 2});
  EXPECT_EQ(fQuestions.size(), 1);
  EXPECT_EQ(Names(lCore.Model()).size(), 3);

  fQuestions.clear();
  lCore.SetEditingTaskName(S("gamma"));
  fAnswers = {TScheduledTaskListCore::TAnswer::No, TScheduledTaskListCore::TAnswer::YesToAll};
  lCore.DeleteTasks({0, 1, 2});
  EXPECT_EQ(fQuestions, (QStringList{S("Do you really want to delete the task 'alpha'? [many]"),
                                     S("Do you really want to delete the task 'beta'? [many]")}));
  EXPECT_EQ(Names(lCore.Model()), QStringList{S("alpha")});
  EXPECT_TRUE(lCore.EditingTaskName().isEmpty());
  lCore.Refill();
  EXPECT_EQ(Names(lCore.Model()), QStringList{S("alpha")});

  // One row: a plain yes-or-no question.
  fQuestions.clear();
  fAnswers = {TScheduledTaskListCore::TAnswer::Yes};
  lCore.DeleteTasks({0});
  EXPECT_EQ(fQuestions, QStringList{S("Do you really want to delete the task 'alpha'?")});
  EXPECT_EQ(lCore.Model().rowCount(), 0);
}

// Enable and disable follow the first row; run starts the tasks that do not run and names the
// last; with the first running, the same command stops every running one without a message;
// an error ends the loop and is shown.
TEST_F(TaskListTest, EnableRunAndStop)
{
  TScheduledTaskListCore lCore(Ref<IScheduler>(fScheduler), TScheduleDialogMode::KorvalinMain, Host());
  lCore.Refill();
  EXPECT_EQ(lCore.ActivateCaption({0, 1}), S("Disa&ble"));
  lCore.ToggleEnabled({0, 1});
  EXPECT_FALSE(fManager->Enabled.contains(S("korvalin-alpha.timer")));
  EXPECT_FALSE(fManager->Enabled.contains(S("korvalin-beta.timer")));
  EXPECT_TRUE(fManager->Enabled.contains(S("korvalin-gamma.timer")));
  EXPECT_EQ(lCore.ActivateCaption({0}), S("&Enable"));
  EXPECT_FALSE(lCore.CanExecute({0, 2}));
  EXPECT_TRUE(lCore.CanExecute({2, 0}));
  lCore.ToggleEnabled({0, 1});

  fManager->Active.insert(S("korvalin-beta.service"));
  EXPECT_EQ(lCore.ExecuteCaption({0, 1, 2}), S("&Run"));
  lCore.RunOrStop({0, 1, 2});
  EXPECT_EQ(fManager->Active,
            (QSet<QString>{S("korvalin-alpha.service"), S("korvalin-beta.service"), S("korvalin-gamma.service")}));
  EXPECT_EQ(fInformation, QStringList{S("Task \"gamma\" executed successfully.")});

  fInformation.clear();
  fManager->Active.remove(S("korvalin-gamma.service"));
  EXPECT_EQ(lCore.ExecuteCaption({1, 0, 2}), S("&Stop"));
  lCore.RunOrStop({1, 0, 2});
  EXPECT_TRUE(fManager->Active.isEmpty());
  EXPECT_TRUE(fInformation.isEmpty());

  fManager->FailStartOf = S("korvalin-beta.service");
  lCore.RunOrStop({0, 1, 2});
  EXPECT_EQ(fErrors, QStringList{S("refused")});
  EXPECT_EQ(fManager->Active, QSet<QString>{S("korvalin-alpha.service")});
  EXPECT_TRUE(fInformation.isEmpty());
}

// Edit loads the command line and the trigger and marks the task as edited; a copy loads the
// same but edits none; the export writes both unit texts.
TEST_F(TaskListTest, EditCopyAndExport)
{
  TScheduledTaskListCore lCore(Ref<IScheduler>(fScheduler), TScheduleDialogMode::KorvalinMain, Host());
  lCore.Refill();
  QString lLine;
  TTriggerOptions lTrigger;
  ASSERT_TRUE(lCore.EditTask({1, 0}, lLine, lTrigger));
  EXPECT_EQ(lLine, S("/NOGUI /TEXT /SCAN /srv/b"));
  EXPECT_EQ(lTrigger.TriggerType, TASK_TIME_TRIGGER_DAILY);
  EXPECT_EQ(lTrigger.TriggerTime, QTime(3, 0));
  EXPECT_EQ(lCore.EditingTaskName(), S("beta"));
  ASSERT_TRUE(lCore.DuplicateTask({0}, lLine, lTrigger));
  EXPECT_EQ(lLine, S("/NOGUI /SCAN /srv/a"));
  EXPECT_TRUE(lCore.EditingTaskName().isEmpty());
  EXPECT_FALSE(lCore.EditTask({}, lLine, lTrigger));

  const QString lFile = fRoot.filePath(S("alpha.xml"));
  lCore.ExportTask(0, lFile);
  const QString lText = TFile::ReadText(lFile);
  EXPECT_TRUE(lText.contains(S("OnCalendar=*-*-* 03:00:00"))) << lText.toStdString();
  EXPECT_TRUE(lText.contains(S("ExecStart=\"") + fProgram + S("\" \"/NOGUI\" \"/SCAN\" \"/srv/a\"")))
      << lText.toStdString();
}
