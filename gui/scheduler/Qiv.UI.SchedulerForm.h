// The scheduler dialog on Qt Widgets (TSchedulerForm): the options dialog frame with the
// pages of a scheduled scan or search (exports, scan options, a file operation, advanced
// options, the command line, the schedule) and the list of the program's tasks. What the
// controls hold, what each mode shows, the checks and the saving are the dialog's core
// (windows/scheduler/Korvalin.UI.Scheduler.Dialog.Core.h); the widgets show it and hand
// every change to it. "Save Task" writes the task as a systemd user timer and keeps the
// dialog open on the list; "Close" ends it.
//
// The list of tasks is a table over the core's model with the commands edit, edit a copy,
// delete, enable or disable, run or stop, and refresh, in buttons and in the list's menu;
// the Command Line page copies the command line, saves it as a shell script and runs it.
// The on-idle trigger of other schedulers is not offered: systemd has none.
//
// Every control is named for assistive technology; labels are their controls' buddies.
// Main thread only. Counted (Make<T>()) like every options dialog.
#pragma once

#include "gui/options/Korvalin.UI.Options.h"
#include "model/Qiv.OptionsUI.Interfaces.h"
#include "windows/fileops/Qiv.UI.MoveOptionsFrame.Core.h"
#include "windows/scheduler/Korvalin.UI.Scheduler.Dialog.Core.h"

#include <QList>
#include <array>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableView;
class QTimeEdit;
class TCheckListCombobox;
class TMoveOptionsFrame;
class TQivPathEdit;
class TQivPatternManagerEditEx;

// How the dialog is opened (TScheduleDialogOptions::Create takes the fields in this order:
// mode, command line, options file, hidden pages, executable).
struct TScheduleDialogOptions
{
  TScheduleDialogMode Mode = TScheduleDialogMode::KorvalinMain;
  QString CommandLine;
  QString OptionsPath;
  QString TaskExecutable;
  QList<int> HidePages;

  static TScheduleDialogOptions Create(TScheduleDialogMode pMode, const QString& pCommandLine,
                                       const QString& pOptionsPath, const QList<int>& pHidePages,
                                       const QString& pTaskExecutable);
};

class TSchedulerForm : public TQivOptionDlg
{
  Q_OBJECT

public:
  // pScheduler null: the user's own (TScheduler); pEmailPage: the options dialog whose
  // e-mail page "Configure" opens (null: the button is disabled).
  explicit TSchedulerForm(const TScheduleDialogOptions& pOptions, Ref<IScheduler> pScheduler = {},
                          Ref<IOptionsUIProvider> pEmailPage = {});
  ~TSchedulerForm() override;

  // Opens the dialog on pPageIndex for pOptions and returns the command line when it ended
  // with OK in the modes that edit an action, else an empty text.
  static QString ShowScheduler(QWidget* pOwner, Ref<IOptionsUIProvider> pEmailPage, int pPageIndex,
                               const TScheduleDialogOptions& pOptions);

  TSchedulerDialogCore& Core() { return *fCore; }
  QTableView* TasksList() const { return fTasksList; }

  void ShowModal(int pPageIndex) override;
  void SelectOptionsPage(int pIndex) override;
  void OKBtnClick() override;
  // The memo, the header and the OK button from the controls (and the list on its page).
  void UpdateState();
  // The controls from the core again (after a command line or a trigger was loaded).
  void LoadControls();

protected:
  void Save() override;
  void FormShow() override;
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
  QWidget* MakeExportPage();
  QWidget* MakeOptionsPage();
  QWidget* MakeFileOperationPage();
  QWidget* MakeAdvancedPage();
  QWidget* MakeCommandLinePage();
  QWidget* MakeSchedulePage();
  QWidget* MakeTasksPage();
  void MakeTaskActions();
  void ApplyMode();
  // The core from the controls, then the enabled states and UpdateState.
  void ControlsChanged();
  void ReadControls();
  void UpdateEnabled();
  void UpdateActions();
  QList<int> SelectedRows() const;
  void EditTask(bool pCopy);
  bool IsListPageActive() const;
  QAction* NewAction(const char* pName, const QString& pCaption, const QString& pHint);

  std::unique_ptr<TSchedulerDialogCore> fCore;
  TMoveOptionsFrameCore fMoveCore;
  Ref<IOptionsUIProvider> fEmailPage;
  QString fResultCommandLine;
  bool fLoading = false;

  // Export page.
  QGroupBox* fExportGroup = nullptr;
  std::array<QCheckBox*, cScheduledExportCount> fExportBoxes{};
  std::array<TQivPathEdit*, cScheduledExportCount> fExportPaths{};
  QCheckBox* fEMailBox = nullptr;
  QLineEdit* fEMailEdit = nullptr;
  QPushButton* fConfigureMail = nullptr;
  QRadioButton* fSheetNameRadio = nullptr;
  QRadioButton* fAutoSheetNameRadio = nullptr;
  QLineEdit* fSheetNameEdit = nullptr;
  QCheckBox* fAttachBox = nullptr;
  QCheckBox* fExpandableBox = nullptr;
  QCheckBox* fResultsOnlyBox = nullptr;
  QGroupBox* fStatisticsGroup = nullptr;
  QGroupBox* fChartsGroup = nullptr;
  QRadioButton* fAppendRadio = nullptr;
  QRadioButton* fOverwriteRadio = nullptr;
  QCheckBox* fWithDateBox = nullptr;
  QGroupBox* fExpandGroup = nullptr;
  QRadioButton* fFullExpandRadio = nullptr;
  QRadioButton* fToLevelRadio = nullptr;
  QSpinBox* fLevelEdit = nullptr;
  QGroupBox* fElementsGroup = nullptr;
  QCheckBox* fSingleFilesBox = nullptr;
  QCheckBox* fFilesNodeBox = nullptr;

  // Options page.
  QLineEdit* fPathEditDir = nullptr;
  QGroupBox* fOptionsFileGroup = nullptr;
  QCheckBox* fSettingsBox = nullptr;
  TQivPathEdit* fSettingsPath = nullptr;
  QGroupBox* fFilterGroup = nullptr;
  QCheckBox* fArchiveBox = nullptr;
  QCheckBox* fExcludeBox = nullptr;
  TQivPatternManagerEditEx* fExcludeEdit = nullptr;
  QCheckBox* fIncludeBox = nullptr;
  TQivPatternManagerEditEx* fIncludeEdit = nullptr;
  QCheckBox* fHideSmallBox = nullptr;
  QSpinBox* fHideSmallEdit = nullptr;
  QGroupBox* fExportOptionsGroup = nullptr;
  QComboBox* fSizeUnitCombo = nullptr;
  QComboBox* fSortByCombo = nullptr;
  QCheckBox* fIncludeUnitsBox = nullptr;

  // File operation page.
  TMoveOptionsFrame* fMoveFrame = nullptr;

  // Advanced page.
  QGroupBox* fAdvancedGroup = nullptr;
  QCheckBox* fGroupScansBox = nullptr;
  QCheckBox* fNoGuiBox = nullptr;
  QCheckBox* fTitleBox = nullptr;
  QLineEdit* fTitleEdit = nullptr;
  QWidget* fComparePanel = nullptr;
  QCheckBox* fCompareBox = nullptr;
  TQivPathEdit* fComparePath = nullptr;
  QComboBox* fSeparatorCombo = nullptr;
  QCheckBox* fRecycleBinBox = nullptr;

  // Command line page.
  QPlainTextEdit* fCommandLineMemo = nullptr;
  QLineEdit* fCustomCmdEdit = nullptr;

  // Schedule page.
  QGroupBox* fScheduleGroup = nullptr;
  QPushButton* fModifyScheduleButton = nullptr;
  QLabel* fUnsupportedNotice = nullptr;
  QDateEdit* fStartDate = nullptr;
  QTimeEdit* fStartTime = nullptr;
  QRadioButton* fOnceRadio = nullptr;
  QRadioButton* fDailyRadio = nullptr;
  QSpinBox* fDailySpin = nullptr;
  QRadioButton* fWeeklyRadio = nullptr;
  QComboBox* fWeeklyCombo = nullptr;
  QRadioButton* fMonthlyRadio = nullptr;
  QRadioButton* fMonthDayRadio = nullptr;
  TCheckListCombobox* fMonthDays = nullptr;
  QRadioButton* fMonthWeekRadio = nullptr;
  QComboBox* fMonthWeekCombo = nullptr;
  TCheckListCombobox* fMonthWeekDays = nullptr;
  QList<QWidget*> fDailyLabels, fWeeklyLabels;

  // List of tasks page.
  QTableView* fTasksList = nullptr;
  QLabel* fManagerNotice = nullptr;
  QAction* fEditTaskAction = nullptr;
  QAction* fDuplicateTaskAction = nullptr;
  QAction* fDeleteTaskAction = nullptr;
  QAction* fActivateAction = nullptr;
  QAction* fExecuteAction = nullptr;
  QAction* fUpdateTasksAction = nullptr;
  QAction* fCopyCommandLineAction = nullptr;
  QAction* fSaveScriptAction = nullptr;
  QAction* fTestCommandLineAction = nullptr;
};
