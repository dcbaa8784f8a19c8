// The scheduler dialog offscreen, over the user's unit folder inside the test's own folder
// and a service manager that keeps its states: a schedule chosen and "Save Task" write the
// scheduler's own unit files for the dialog's command line and trigger, the dialog staying
// open on the list; "Close" writes nothing; a failed check names its page and writes nothing;
// the list's model, editing, enabling and deleting a task; what the file search's mode shows;
// the schedule's controls as the trigger; every control named and reached by the keyboard;
// the text contrast in the light and the dark look.
#include "core/logging/Qiv.Dialogs.h"
#include "core/system/Qiv.System.Process.h"
#include "gui/foundation/Qiv.UI.ComboBox.h"
#include "gui/scheduler/Qiv.UI.SchedulerForm.h"
#include "gui/shell/QivControls.PathEdit.h"
#include "tests/gui/foundation/UITestSupport.h"
#include "tests/windows/scheduler/SchedulerDialogTestSupport.h"

#include <QAbstractItemModelTester>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimeEdit>

namespace {

// Answers every question with one button and records what was shown.
class TRecordingHost : public TInterfacedObject, public virtual IQivDialogHost, public virtual IQivTaskDialogHost
{
public:
  void ShowErrorDialog(const QString&, const QString& pMessage) override { Shown.append(pMessage); }
  int ShowTaskDialog(const TTaskDialogProperties& pProperties) override
  {
    Shown.append(pProperties.Title.isEmpty() ? pProperties.Text : pProperties.Title + u'\n' + pProperties.Text);
    for (const TQivDialogCustomButton& lButton : pProperties.CommandButtons)
      if (lButton.Id == Answer)
        return Answer;
    return pProperties.CommandButtons.isEmpty() ? pProperties.DefaultButton : pProperties.CommandButtons.first().Id;
  }
  int Answer = TDialog::ModalResultOf(drOk);
  QStringList Shown;
};

class SchedulerForm : public SchedulerDialogFixture
{
protected:
  void SetUp() override
  {
    SchedulerDialogFixture::SetUp();
    fHost = Make<TRecordingHost>();
    TDialog::SetHost(fHost);
  }
  void TearDown() override
  {
    if (fForm)
      fForm->close();
    fForm = {};
    TDialog::SetHost(nullptr);
    SchedulerDialogFixture::TearDown();
  }

  TSchedulerForm& Open(TScheduleDialogMode pMode = TScheduleDialogMode::KorvalinMain, const QString& pCommandLine = {})
  {
    fForm = Make<TSchedulerForm>(TScheduleDialogOptions::Create(pMode, pCommandLine, {}, {}, fProgram),
                                 Ref<IScheduler>(fScheduler));
    fForm->SelectOptionsPage(siOptions);
    fForm->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(fForm.get()));
    return *fForm;
  }

  template <class T>
  T* Find(const char* pName) const
  {
    T* lWidget = fForm->findChild<T*>(QString::fromLatin1(pName));
    EXPECT_TRUE(lWidget) << pName;
    return lWidget;
  }

  // A daily schedule every pDays days, tomorrow at 04:00.
  void ChooseDaily(int pDays)
  {
    Find<QRadioButton>("RadioButtonTriggerDaily")->click();
    Find<QSpinBox>("SpinEditTriggerDaily")->setValue(pDays);
    Find<QDateEdit>("StartAtDateTimePicker")->setDate(QDate::currentDate().addDays(1));
    Find<QTimeEdit>("ScheduleTimePicker")->setTime(QTime(4, 0));
  }

  void FillScanWithText()
  {
    Find<QLineEdit>("PathEditDir")->setText(QStringLiteral("\"/srv/data one\""));
    Find<QCheckBox>("CheckBoxTXT")->click();
    Find<TQivPathEdit>("TXTPathEdit")->SetPath(QStringLiteral("/srv/out/report 100%.txt"));
  }

  Ref<TRecordingHost> fHost;
  Ref<TSchedulerForm> fForm;
};

} // namespace

// A daily trigger chosen and "Save Task": the two unit files are the scheduler's own for the
// dialog's command line and trigger; the dialog stays open, on the list, with the new task.
TEST_F(SchedulerForm, SaveTaskWritesTheCoresUnitsAndStaysOpen)
{
  TSchedulerForm& lForm = Open();
  FillScanWithText();
  ChooseDaily(3);
  TSchedulerDialogCore& lCore = lForm.Core();
  const QString lParameters = lCore.BuildCommandLine();
  EXPECT_TRUE(lParameters.contains(QStringLiteral("/TEXT \"/srv/out/report 100%.txt\""))) << lParameters.toStdString();
  EXPECT_EQ(Find<QPlainTextEdit>("CommandLineMemo")->toPlainText(), lCore.MemoText());
  const TTriggerOptions lTrigger = lCore.Schedule().GetTriggerOptions();
  EXPECT_EQ(lTrigger.TriggerType, TASK_TIME_TRIGGER_DAILY);
  EXPECT_EQ(lTrigger.TriggerInterval, 3u);
  const QString lName = lCore.DefaultTaskName();

  QTest::mouseClick(lForm.OKButton(), Qt::LeftButton);
  ASSERT_EQ(fHost->Shown.size(), 1) << fHost->Shown.join(u'|').toStdString();
  EXPECT_EQ(fHost->Shown.first(), QStringLiteral("Task \"%1\" added successfully.").arg(lName));
  const QString lStem = TaskUnitStem(lName);
  const std::map<QString, QByteArray> lExpected = {
      {lStem + QStringLiteral(".service"), ServiceUnitText(lName, fProgram, SplitCommandLineArguments(lParameters))},
      {lStem + QStringLiteral(".timer"), TimerUnitText(lName, lTrigger)}};
  EXPECT_EQ(UnitFiles(), lExpected);
  EXPECT_TRUE(fManager->Enabled.contains(lStem + QStringLiteral(".timer")));
  EXPECT_TRUE(lForm.isVisible());
  EXPECT_EQ(lForm.SelectedItemIndex(), int(siListOfTasks));
  EXPECT_FALSE(lForm.OKButton()->isEnabled());
  ASSERT_EQ(lForm.TasksList()->model()->rowCount(), 1);
  EXPECT_EQ(lForm.TasksList()->model()->index(0, 0).data().toString(), lName);
  // The controls are those of a new task again.
  EXPECT_TRUE(Find<QLineEdit>("PathEditDir")->text().isEmpty());
  EXPECT_FALSE(Find<QCheckBox>("CheckBoxTXT")->isChecked());
}

// "Close" writes nothing; a failed check shows its warning, selects its page, writes nothing.
TEST_F(SchedulerForm, CloseAndFailedChecksWriteNothing)
{
  {
    TSchedulerForm& lForm = Open();
    FillScanWithText();
    ChooseDaily(1);
    QTest::mouseClick(lForm.CancelButton(), Qt::LeftButton);
    EXPECT_FALSE(lForm.isVisible());
    EXPECT_EQ(lForm.ModalResult(), int(mrCancel));
    EXPECT_TRUE(UnitFiles().empty());
  }
  struct TCase
  {
    const char* Name;
    std::function<void()> Setup;
    QString Warning;
    int Item;
  };
  const TCase cCases[] = {
      {"no path to scan",
       [this] {
         FillScanWithText();
         Find<QLineEdit>("PathEditDir")->clear();
         ChooseDaily(1);
       },
       QStringLiteral("No path to scan specified."), siOptions},
      {"a text export without its file",
       [this] {
         FillScanWithText();
         Find<TQivPathEdit>("TXTPathEdit")->SetPath({});
         ChooseDaily(1);
       },
       QStringLiteral("No path and filename for Text export specified."), siExport},
      {"a start in the past",
       [this] {
         FillScanWithText();
         ChooseDaily(1);
         Find<QDateEdit>("StartAtDateTimePicker")->setDate(QDate::currentDate().addDays(-1));
       },
       QStringLiteral("The configured start date/time is in the past."), siSchedule},
      {"monthly without a day",
       [this] {
         FillScanWithText();
         ChooseDaily(1);
         Find<QRadioButton>("RadioButtonTriggerMonthly")->click();
       },
       QStringLiteral("The scheduling options are incomplete."), siSchedule},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    fHost->Shown.clear();
    TSchedulerForm& lForm = Open();
    lCase.Setup();
    QTest::mouseClick(lForm.OKButton(), Qt::LeftButton);
    EXPECT_EQ(fHost->Shown, QStringList{lCase.Warning});
    EXPECT_EQ(lForm.SelectedItemIndex(), lCase.Item);
    EXPECT_TRUE(lForm.isVisible());
    EXPECT_TRUE(UnitFiles().empty());
    lForm.close();
  }
}

// The list over the model (checked by the model tester): editing loads the task's command line
// and trigger and saving rewrites its files; disabling and deleting act on the selection, and
// deleting removes exactly its two files.
TEST_F(SchedulerForm, TheListEditsDisablesAndDeletesTasks)
{
  const TTriggerOptions lWeekly = TTriggerOptions::Create(TASK_TIME_TRIGGER_WEEKLY, QDate::currentDate().addDays(1),
                                                          QTime(5, 30), 1, 0, 0, cAllMonths, cThursday, 0, 0, 0);
  for (const QString& lName : {QStringLiteral("alpha"), QStringLiteral("beta")})
    ASSERT_TRUE(fScheduler->CreateTask(TTaskCreationParameters::Create(
        lName, fProgram, QStringLiteral("/SCAN \"/srv/%1\" /HTML \"/srv/%1.html\"").arg(lName), lWeekly, {}, {},
        TTaskRunLevel::NoAdmin)));
  TSchedulerForm& lForm = Open();
  QAbstractItemModelTester lTester(lForm.TasksList()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  lForm.SelectOptionsPage(siListOfTasks);
  QTableView* lList = lForm.TasksList();
  ASSERT_EQ(lList->model()->rowCount(), 2);

  // Disable the first: the action's caption follows its state.
  lList->selectRow(0);
  auto* lActivate = Find<QPushButton>("ActivateTaskButton");
  EXPECT_EQ(lActivate->text(), QStringLiteral("Disa&ble"));
  QTest::mouseClick(lActivate, Qt::LeftButton);
  EXPECT_FALSE(fManager->Enabled.contains(TaskUnitStem(QStringLiteral("alpha")) + QStringLiteral(".timer")));
  EXPECT_EQ(lActivate->text(), QStringLiteral("&Enable"));

  // Enter edits the selected task: its command line and weekly trigger in the controls.
  lList->setFocus();
  lList->selectRow(1);
  QTest::keyClick(lList, Qt::Key_Return);
  EXPECT_EQ(lForm.SelectedItemIndex(), int(siOptions));
  EXPECT_EQ(Find<QLineEdit>("PathEditDir")->text(), QStringLiteral("\"/srv/beta\""));
  EXPECT_TRUE(Find<QCheckBox>("CheckBoxHTML")->isChecked());
  EXPECT_TRUE(Find<QRadioButton>("RadioButtonTriggerWeekly")->isChecked());
  EXPECT_EQ(Find<QComboBox>("WeeklyTriggerComboBox")->currentIndex(), 3); // Thursday
  Find<TQivPathEdit>("HTMLPathEdit")->SetPath(QStringLiteral("/srv/beta-new.html"));
  const QString lParameters = lForm.Core().BuildCommandLine();
  const TTriggerOptions lLoaded = lForm.Core().Schedule().GetTriggerOptions();
  EXPECT_EQ(lLoaded.TriggerType, TASK_TIME_TRIGGER_WEEKLY);
  EXPECT_EQ(lLoaded.TriggerDaysOfWeek, cThursday);
  EXPECT_EQ(lLoaded.TriggerTime, QTime(5, 30));
  QTest::mouseClick(lForm.OKButton(), Qt::LeftButton);
  EXPECT_EQ(fHost->Shown.value(0), QStringLiteral("Task \"beta\" updated successfully."));
  const QString lBeta = TaskUnitStem(QStringLiteral("beta"));
  EXPECT_EQ(UnitFiles()[lBeta + QStringLiteral(".service")],
            ServiceUnitText(QStringLiteral("beta"), fProgram, SplitCommandLineArguments(lParameters)));
  EXPECT_EQ(UnitFiles()[lBeta + QStringLiteral(".timer")], TimerUnitText(QStringLiteral("beta"), lLoaded));

  // Run the enabled one now: its service starts, the message names it, the action stops it.
  fHost->Shown.clear();
  lForm.SelectOptionsPage(siListOfTasks);
  lList->selectRow(1);
  auto* lExecute = Find<QPushButton>("ExecuteTaskButton");
  ASSERT_TRUE(lExecute->isEnabled());
  EXPECT_EQ(lExecute->text(), QStringLiteral("&Run"));
  QTest::mouseClick(lExecute, Qt::LeftButton);
  EXPECT_TRUE(fManager->Active.contains(lBeta + QStringLiteral(".service")));
  EXPECT_EQ(fHost->Shown, QStringList{QStringLiteral("Task \"beta\" executed successfully.")});
  EXPECT_EQ(lExecute->text(), QStringLiteral("&Stop"));
  QTest::mouseClick(lExecute, Qt::LeftButton);
  EXPECT_FALSE(fManager->Active.contains(lBeta + QStringLiteral(".service")));

  // Delete with Yes: exactly the two files of that task go.
  std::map<QString, QByteArray> lBefore = UnitFiles();
  fAnswers.clear();
  fHost->Answer = TDialog::ModalResultOf(drYes);
  lList->selectRow(0);
  QTest::mouseClick(Find<QPushButton>("DeleteTaskButton"), Qt::LeftButton);
  const QString lAlpha = TaskUnitStem(QStringLiteral("alpha"));
  lBefore.erase(lAlpha + QStringLiteral(".timer"));
  lBefore.erase(lAlpha + QStringLiteral(".service"));
  EXPECT_EQ(UnitFiles(), lBefore);
  ASSERT_EQ(lList->model()->rowCount(), 1);
  EXPECT_EQ(lList->model()->index(0, 0).data().toString(), QStringLiteral("beta"));
}

TEST_F(SchedulerForm, TheFileSearchModeShowsItsParts)
{
  TSchedulerForm& lForm = Open(TScheduleDialogMode::KorvalinFileSearch, QStringLiteral("\"/srv/find\""));
  TNavigationItems& lItems = lForm.Navigation()->MenuItems();
  EXPECT_TRUE(lItems[siFileOperation].Visible);
  lForm.SelectOptionsPage(siExport);
  EXPECT_EQ(Find<QGroupBox>("GroupBoxExport")->title(), QStringLiteral("Export search results"));
  EXPECT_FALSE(Find<QGroupBox>("ChartsGroupBox")->isVisible());
  EXPECT_TRUE(Find<QCheckBox>("ExportPathsListCheckBox")->isVisible());
  EXPECT_FALSE(Find<QCheckBox>("CheckBoxXML")->isVisible());
  TSchedulerForm& lMain = Open();
  EXPECT_FALSE(lMain.Navigation()->MenuItems()[siFileOperation].Visible);
  lMain.SelectOptionsPage(siSchedule);
  // No idle trigger: four kinds only, and the note says why.
  EXPECT_EQ(lMain.findChild<QButtonGroup*>(QStringLiteral("RadioGroupInterval"))->buttons().size(), 4);
  EXPECT_TRUE(Find<QLabel>("IdleTriggerNote")->text().contains(QStringLiteral("idle")));
}

// On each page every control is named for assistive technology, labels name their buddies,
// and pressing Tab from the page list reaches every enabled control of the page.
TEST_F(SchedulerForm, EveryControlIsNamedAndReachedByTab)
{
  TSchedulerForm& lForm = Open();
  FillScanWithText();
  lForm.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&lForm));
  for (int lItem = 0; lItem < cSchedulerItemCount; ++lItem) {
    if (!lForm.Navigation()->MenuItems()[lItem].Visible)
      continue;
    SCOPED_TRACE(lItem);
    lForm.SelectOptionsPage(lItem);
    QWidget* lPage = lForm.PageControl()->currentWidget();
    QList<QWidget*> lWanted;
    for (QWidget* lControl : lPage->findChildren<QWidget*>()) {
      if (!lControl->isVisibleTo(&lForm) || qobject_cast<QAbstractSpinBox*>(lControl->parentWidget()) ||
          qobject_cast<QComboBox*>(lControl->parentWidget()))
        continue;
      const bool lOperated = qobject_cast<QAbstractButton*>(lControl) || qobject_cast<QComboBox*>(lControl) ||
                             qobject_cast<QAbstractSpinBox*>(lControl) || qobject_cast<QLineEdit*>(lControl) ||
                             qobject_cast<QAbstractItemView*>(lControl) || qobject_cast<QPlainTextEdit*>(lControl);
      if (lOperated) {
        QAccessibleInterface* lAccessible = QAccessible::queryAccessibleInterface(lControl);
        EXPECT_TRUE(lAccessible && !lAccessible->text(QAccessible::Name).trimmed().isEmpty())
            << lControl->objectName().toStdString() << " " << lControl->metaObject()->className();
        if (lControl->isEnabled() && (lControl->focusPolicy() & Qt::TabFocus) && !lControl->focusProxy())
          lWanted << lControl;
      }
      if (auto* lLabel = qobject_cast<QLabel*>(lControl); lLabel && lLabel->text().contains(u'&')) {
        EXPECT_TRUE(lLabel->buddy()) << lLabel->text().toStdString();
      }
    }
    ASSERT_FALSE(lWanted.isEmpty());
    // Tab round the window once, from the page list back to it.
    lForm.Navigation()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == lForm.Navigation(); }));
    QSet<QWidget*> lReached;
    for (int lStep = 0; lStep < 400; ++lStep) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QWidget* lFocus = QApplication::focusWidget();
      if (!lFocus || lFocus == lForm.Navigation())
        break;
      lReached.insert(lFocus);
    }
    // Tab enters a group of radio buttons at its checked one (the arrows move inside it).
    const auto lGroupOf = [](QWidget* pControl) -> const QObject* {
      auto* lRadio = qobject_cast<QRadioButton*>(pControl);
      if (!lRadio)
        return pControl;
      return lRadio->group() ? static_cast<const QObject*>(lRadio->group()) : lRadio->parentWidget();
    };
    QSet<const QObject*> lReachedGroups;
    for (QWidget* lFocus : lReached)
      lReachedGroups.insert(lGroupOf(lFocus));
    for (QWidget* lControl : lWanted)
      EXPECT_TRUE(lReachedGroups.contains(lGroupOf(lControl)))
          << lControl->objectName().toStdString() << " " << lControl->metaObject()->className();
  }
}

// The schedule's controls and the trigger: the days 1 and 31 of a month are bits 0 and 30,
// the last Friday of a month is week 16 and Friday's bit, and a loaded trigger checks exactly
// its items; only the controls of the chosen kind take input.
TEST_F(SchedulerForm, TheScheduleControlsAreTheTrigger)
{
  TSchedulerForm& lForm = Open();
  lForm.SelectOptionsPage(siSchedule);
  auto* lDays = Find<TCheckListCombobox>("MonthDayCheckListEdit");
  auto* lWeekDays = Find<TCheckListCombobox>("MonthWeekDayCheckListEdit");
  Find<QRadioButton>("RadioButtonTriggerMonthly")->click();
  EXPECT_FALSE(Find<QSpinBox>("SpinEditTriggerDaily")->isEnabled());
  EXPECT_TRUE(lDays->isEnabled());
  EXPECT_FALSE(lWeekDays->isEnabled());
  lDays->SetChecked(0, true);
  lDays->SetChecked(30, true);
  TTriggerOptions lTrigger = lForm.Core().Schedule().GetTriggerOptions();
  EXPECT_EQ(lTrigger.TriggerType, TASK_TIME_TRIGGER_MONTHLYDATE);
  EXPECT_EQ(lTrigger.TriggerDaysOfMonth, 1u | (1u << 30));

  Find<QRadioButton>("MonthWeekRadioButton")->click();
  EXPECT_FALSE(lDays->isEnabled());
  EXPECT_TRUE(lWeekDays->isEnabled());
  Find<QComboBox>("MonthWeekCombobox")->setCurrentIndex(4);
  lWeekDays->SetChecked(5, true);
  lTrigger = lForm.Core().Schedule().GetTriggerOptions();
  EXPECT_EQ(lTrigger.TriggerType, TASK_TIME_TRIGGER_MONTHLYDOW);
  EXPECT_EQ(lTrigger.TriggerWeeksOfMonth, cLastWeek);
  EXPECT_EQ(lTrigger.TriggerDaysOfWeek, cFriday);

  // Loading a monthly trigger for the days 2 and 31.
  lForm.Core().Schedule().SetTriggerOptions(TTriggerOptions::Create(TASK_TIME_TRIGGER_MONTHLYDATE, QDate(2027, 3, 1),
                                                                    QTime(7, 45), 0, (1u << 1) | (1u << 30), 0,
                                                                    cAllMonths, 0, 0, 0, 0));
  lForm.LoadControls();
  EXPECT_TRUE(Find<QRadioButton>("MonthDayRadioButton")->isChecked());
  QList<int> lChecked;
  for (int lItem = 0; lItem < 31; ++lItem)
    if (lDays->GetChecked(lItem))
      lChecked << lItem;
  EXPECT_EQ(lChecked, (QList<int>{1, 30}));
  EXPECT_EQ(Find<QTimeEdit>("ScheduleTimePicker")->time(), QTime(7, 45));
  EXPECT_EQ(Find<QDateEdit>("StartAtDateTimePicker")->date(), QDate(2027, 3, 1));

  // Daily: the interval is the spin box's.
  Find<QRadioButton>("RadioButtonTriggerDaily")->click();
  EXPECT_TRUE(Find<QSpinBox>("SpinEditTriggerDaily")->isEnabled());
  EXPECT_FALSE(lDays->isEnabled());
  Find<QSpinBox>("SpinEditTriggerDaily")->setValue(3);
  EXPECT_EQ(lForm.Core().Schedule().GetTriggerOptions().TriggerInterval, 3u);
}

// In the light and the dark look, the text of every shown control stands out from its
// background by at least 4.5:1, the command line's console colours too.
TEST_F(SchedulerForm, TextContrastInBothLooks)
{
  for (const TColorScheme lScheme : {TColorScheme::Light, TColorScheme::Dark}) {
    SCOPED_TRACE(lScheme == TColorScheme::Light ? "light" : "dark");
    const TAppliedColorScheme lLook(lScheme);
    TSchedulerForm& lForm = Open();
    for (int lItem = 0; lItem < cSchedulerItemCount; ++lItem) {
      if (!lForm.Navigation()->MenuItems()[lItem].Visible)
        continue;
      lForm.SelectOptionsPage(lItem);
      for (QWidget* lControl : lForm.PageControl()->currentWidget()->findChildren<QWidget*>()) {
        if (!lControl->isVisibleTo(&lForm) || !lControl->isEnabled())
          continue;
        const QPalette lPalette = lControl->palette();
        const bool lEdit = qobject_cast<QLineEdit*>(lControl) || qobject_cast<QPlainTextEdit*>(lControl) ||
                           qobject_cast<QAbstractItemView*>(lControl);
        const QColor lText = lPalette.color(lEdit ? QPalette::Text : QPalette::WindowText);
        const QColor lBack = lPalette.color(lEdit ? QPalette::Base : QPalette::Window);
        EXPECT_GE(TColorHelper::ContrastRatio(FromQColor(lText), FromQColor(lBack)), 4.5)
            << lControl->objectName().toStdString() << " " << lControl->metaObject()->className();
      }
    }
    lForm.close();
  }
}
