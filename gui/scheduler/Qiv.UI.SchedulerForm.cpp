/*
 * Builds the pages of the task scheduler dialog and keeps them in step with fCore, which holds the
 * command line settings, the schedule and the task list. A changed control calls ControlsChanged,
 * which copies the widgets into the core and then refreshes enabling, command line text and
 * actions. LoadControls goes the other way, with fLoading holding ControlsChanged off meanwhile.
 * The constructor makes the core first, then the pages, then the actions that refer to widgets on
 * them. ApplyMode empties the sort list, so LoadControls has to follow it. Depending on the mode,
 * Save stores a task or keeps a command line for ShowScheduler to return.
 */
#include "gui/scheduler/Qiv.UI.SchedulerForm.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/files/Qiv.Product.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/system/Qiv.System.Process.h"
#include "gui/fileops/Qiv.UI.MoveOptionsFrame.h"
#include "gui/foundation/Qiv.UI.CheckBoxFileDialog.h"
#include "gui/foundation/Qiv.UI.ComboBox.h"
#include "gui/foundation/Qiv.UI.DialogHeader.h"
#include "gui/options/Qiv.UI.PatternManagerEx.h"
#include "gui/shell/QivControls.PathEdit.h"
#include "reports/text/Qiv.Hierarchical.Exporting.MediaOptions.h"
#include "settings/Korvalin.Options.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// A caption as assistive technology reads it: without mnemonics, a closing colon and blanks.
QString Spoken(QString pCaption)
{
  // A doubled ampersand stands for a literal one, so it is parked as the control character 1 while
  // the single mnemonic marks are removed. "Sa&ve && close:" becomes "Save & close"; without the
  // detour both ampersands of the pair would vanish.
  pCaption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  pCaption.remove(u'&');
  pCaption.replace(u'\x01', u'&');
  // Blanks go first, because a blank after the colon would keep endsWith from finding it.
  pCaption = pCaption.trimmed();
  if (pCaption.endsWith(u':'))
    pCaption.chop(1);
  return pCaption;
}

// Returns the widget with its own type, so that creating, naming and assigning fit in one
// expression. An empty pSpoken leaves the accessible name unset, which lets Buddy fill it from the
// label later, as it does for StartAtDateTimePicker.
template <class T>
T* Named(T* pWidget, const char* pName, const QString& pSpoken = {})
{
  pWidget->setObjectName(QString::fromLatin1(pName));
  if (!pSpoken.isEmpty())
    pWidget->setAccessibleName(Spoken(pSpoken));
  return pWidget;
}

QCheckBox* NewCheck(QWidget* pParent, const char* pName, const QString& pCaption)
{
  return Named(new QCheckBox(pCaption, pParent), pName, pCaption);
}

QRadioButton* NewRadio(QWidget* pParent, const char* pName, const QString& pCaption)
{
  return Named(new QRadioButton(pCaption, pParent), pName, pCaption);
}

// No spoken name is passed, unlike in NewCheck and NewRadio: the group box is left with its title
// alone.
QGroupBox* NewGroup(QWidget* pParent, const char* pName, const QString& pCaption)
{
  return Named(new QGroupBox(pCaption, pParent), pName);
}

// Makes the label whose mnemonic moves the focus to pControl. A name the control already has wins
// over the caption: SizeUnitComboBox keeps "Size unit", while CustomCmdEdit, made without one,
// gets "Append these parameters".
QLabel* Buddy(QWidget* pParent, const QString& pCaption, QWidget* pControl)
{
  auto* lLabel = new QLabel(pCaption, pParent);
  lLabel->setBuddy(pControl);
  if (pControl->accessibleName().isEmpty())
    pControl->setAccessibleName(Spoken(pCaption));
  return lLabel;
}

// One export of the page: its box, caption, object names and the group it sits in.
struct TExportRow
{
  // Also the index of the row's widgets in fExportBoxes and fExportPaths.
  TScheduledExport Export;
  // The object name of the check box; the name of the path edit is derived from it.
  const char* Box;
  const char* Caption;
  // Used directly as an index into the arrays of group boxes and grids in MakeExportPage, each of
  // which has three entries.
  int Group; // 0 the export group, 1 statistics, 2 charts
};

// The order of the rows is their order on the page within each group. LoadControls, ReadControls
// and UpdateEnabled run over every index below cScheduledExportCount and use the box and the path
// edit without a check, so a new export value needs a row here too.
const TExportRow cExportRows[] = {
    {seExcel, "CheckBoxExcel", "&Excel file:", 0},
    {seHtml, "CheckBoxHTML", "&HTML file:", 0},
    {seText, "CheckBoxTXT", "&Text/CSV file:", 0},
    {seSqlite, "CheckBoxIndexFile", "&Index file:", 0},
    {seXml, "CheckBoxXML", "&XML file:", 0},
    {sePdf, "CheckBoxPDF", "P&DF file:", 0},
    {seExportPathsList, "ExportPathsListCheckBox", "&List of Paths:", 0},
    {seTopFilesList, "CheckBoxTopFiles", "To&p files", 1},
    {seExtensionsList, "CheckBoxExtensions", "Statistics on &file types:", 1},
    {seUsersList, "CheckBoxUsers", "Statistics on &user names:", 1},
    {seDuplicatesList, "CheckBoxDuplicates", "&Duplicate files", 1},
    {seAgeOfFiles, "CheckBoxAgeOfFiles", "Age of Files", 2},
    {sePieChart, "CheckBoxPieChart", "Pie chart", 2},
    {seHistoryChart, "CheckBoxHistory", "History", 2},
    {seExtensionsChart, "CheckBoxExtensionsTreemap", "Extensions (treemap chart)", 2},
    {seBarChart, "CheckBoxBarChart", "Bar chart", 2},
    {seExtensionsPieChart, "CheckBoxExtensionsPie", "Extensions (pie chart)", 2},
    {seUsersChart, "CheckBoxUsersTreemap", "Users (treemap chart)", 2},
    {seTreemap, "CheckBoxTreemap", "Treemap chart", 2},
    {seUsersPieChart, "CheckBoxUsersPie", "Users (pie chart)", 2},
    {seSizeDistribution, "CheckBoxSizeDistribution", "Si&ze distribution", 2},
};

// The file types a path edit's browse dialog offers, from the export's extensions.
QString FileFilterOf(TScheduledExport pExport)
{
  // The result alternates captions and masks, separated by bars. With the extensions txt and csv
  // it reads "Export files|*.txt;*.csv|All files|*", before translation of the captions.
  QStringList lMasks;
  for (const QString& lExtension : TSchedulerDialogCore::ExportExtensions(pExport))
    lMasks << QStringLiteral("*.") + lExtension;
  return ResStr("Export files") + u'|' + lMasks.join(u';') + u'|' + ResStr("All files") + QStringLiteral("|*");
}

} // namespace

TScheduleDialogOptions TScheduleDialogOptions::Create(TScheduleDialogMode pMode, const QString& pCommandLine,
                                                      const QString& pOptionsPath, const QList<int>& pHidePages,
                                                      const QString& pTaskExecutable)
{
  TScheduleDialogOptions lOptions;
  lOptions.Mode = pMode;
  lOptions.CommandLine = pCommandLine;
  lOptions.OptionsPath = pOptionsPath;
  lOptions.HidePages = pHidePages;
  lOptions.TaskExecutable = pTaskExecutable;
  return lOptions;
}

// pScheduler and pEmailPage may both be null: the first is then replaced by a TScheduler, the
// second leaves the "Configure" button disabled.
TSchedulerForm::TSchedulerForm(const TScheduleDialogOptions& pOptions, Ref<IScheduler> pScheduler,
                               Ref<IOptionsUIProvider> pEmailPage)
    : fEmailPage(std::move(pEmailPage))
{
  setObjectName(QStringLiteral("SchedulerForm"));
  setMinimumSize(800, 450);
  resize(980, 660);
  if (!pScheduler)
    pScheduler = Make<TScheduler>();
  QString lProduct = TProductInfo::ProductName();
  if (lProduct.isEmpty())
    lProduct = QString::fromLatin1(TProductInfo::cProductName);
  // The task list core shows no dialogs itself; it gets these three callbacks: a question, an
  // error message and an information. In the question "to all" buttons appear just when several
  // tasks are concerned, and anything other than an explicit yes, such as a closed dialog, counts
  // as No.
  TScheduledTaskListCore::THost lHost{
      [](const QString& pTitle, const QString& pText, bool pMany) {
        TQivDialogButtons lButtons{dbYes, dbNo};
        if (pMany)
          lButtons = TQivDialogButtons{dbYes, dbNo, dbYesToAll, dbNoToAll};
        switch (TDialog::Show(pTitle, pText, dtConfirmation, lButtons, drNo)) {
        case drYes: return TScheduledTaskListCore::TAnswer::Yes;
        case drYesToAll: return TScheduledTaskListCore::TAnswer::YesToAll;
        case drNoToAll: return TScheduledTaskListCore::TAnswer::NoToAll;
        default: return TScheduledTaskListCore::TAnswer::No;
        }
      },
      [](const QString& pMessage) { TDialog::Show(pMessage, dtError, TQivDialogButtons{dbClose}, drClose); },
      [](const QString& pMessage) { TDialog::Show(pMessage, dtInformation, TQivDialogButtons{dbOk}, drOk); }};
  // Where a command line says nothing: the settings' size unit and last file operation.
  TScheduledCommandLineDefaults lDefaults;
  // MainSettings can return null; the defaults of TScheduledCommandLineDefaults then stay as they
  // are. The size unit is capped at suAuto, so a higher unit from the settings turns into the
  // automatic one.
  if (const TGlobalOptions* lSettings = MainSettings()) {
    lDefaults.SizeUnitIndex = std::min(int(lSettings->SizeUnit()), int(suAuto));
    lDefaults.LastUsedFileOperation = lSettings->LastUsedFileOperationOptions();
  }
  // The core has to exist before the pages: MakeExportPage asks it for a caption and MakeTasksPage
  // attaches the model of its task list to the view.
  fCore = std::make_unique<TSchedulerDialogCore>(pScheduler, pOptions.Mode, std::move(lDefaults),
                                                 pOptions.TaskExecutable, lProduct, false, std::move(lHost));

  TNavigationGroups lGroups;
  const QStringList lGroupCaptions = TSchedulerDialogCore::Groups();
  for (int lIndex = 0; lIndex < lGroupCaptions.size(); ++lIndex) {
    TNavigationGroup lGroup;
    lGroup.Caption = lGroupCaptions.at(lIndex);
    lGroup.GroupIndex = lIndex;
    lGroups.append(lGroup);
  }
  // The navigation items are added in the order of Items(), so an index such as siListOfTasks
  // means the same entry here, in SelectOptionsPage and in SelectedItemIndex. Each item carries
  // the Sheet name that its page is added with below.
  TNavigationItems lItems;
  for (const TSchedulerNavigationItem& lEntry : TSchedulerDialogCore::Items()) {
    TNavigationItem lItem;
    lItem.SetCaption(lEntry.Caption);
    lItem.GroupIndex = lEntry.Group;
    lItem.SetFocusControlName(lEntry.Sheet);
    lItems.append(lItem);
  }
  SetNavigation(TSchedulerDialogCore::Caption(pOptions.Mode), lGroups, lItems);
  const QList<TSchedulerNavigationItem>& lEntries = TSchedulerDialogCore::Items();
  AddPage(lEntries[siExport].Sheet, MakeExportPage(), 547);
  AddPage(lEntries[siOptions].Sheet, MakeOptionsPage(), 547);
  AddPage(lEntries[siFileOperation].Sheet, MakeFileOperationPage(), 547);
  AddPage(lEntries[siAdvanced].Sheet, MakeAdvancedPage(), 547);
  AddPage(lEntries[siCommandLine].Sheet, MakeCommandLinePage(), 547);
  AddPage(lEntries[siSchedule].Sheet, MakeSchedulePage(), 547);
  AddPage(lEntries[siListOfTasks].Sheet, MakeTasksPage(), 547);
  // Comes after the pages, because the actions attach to fTasksList and their buttons go into
  // layouts that are looked up on the finished pages.
  MakeTaskActions();

  // The standard OK button serves as "Save Task" and Cancel as "Close". ApplyMode changes both
  // captions again for the modes that hand a command line back instead of saving a task.
  OKButton()->setText(ResStr("Save Task"));
  OKButton()->setAccessibleName(ResStr("Save Task"));
  OKButton()->setToolTip(ResStr("Save the task and keep the dialog open."));
  CancelButton()->setText(ResStr("Close"));
  CancelButton()->setAccessibleName(ResStr("Close"));
  CancelButton()->setToolTip(ResStr("Close the dialog."));
  ApplyButton()->hide();
  // Connected after the pages and actions are made, since UpdateState reaches for the memo, the
  // task list and every action, and adding the first page to a tab widget already changes its
  // current index.
  connect(PageControl(), &QTabWidget::currentChanged, this, [this] { UpdateState(); });

  // The lists the drop-downs open, and the text of an editable one, carry their box's name.
  for (QComboBox* lCombo : findChildren<QComboBox*>()) {
    if (lCombo->accessibleName().isEmpty())
      continue;
    // The drop-down list and the line edit are widgets of their own, which do not take over the
    // accessible name of the box. The loop finds children that exist at this moment, so it has to
    // run after the last page is made.
    lCombo->view()->setAccessibleName(lCombo->accessibleName());
    if (lCombo->lineEdit())
      lCombo->lineEdit()->setAccessibleName(lCombo->accessibleName());
  }
  for (TCheckListCombobox* lCheckList : findChildren<TCheckListCombobox*>())
    lCheckList->Popup()->CheckListBox()->setAccessibleName(lCheckList->accessibleName());

  // The command line is parsed first and the explicit options file applied after it, so that a
  // path given in the options wins over one in the command line.
  fCore->SetCommandLine(pOptions.CommandLine);
  if (!pOptions.OptionsPath.isEmpty()) {
    fCore->Controls().SettingsPath = pOptions.OptionsPath;
    fCore->Controls().SettingsChecked = true;
  }
  ApplyMode();
  // Follows ApplyMode, which sets Visible for the items from the mode and would overwrite these
  // values. Indexes outside the menu are ignored.
  for (const int lPage : pOptions.HidePages)
    if (lPage >= 0 && lPage < Navigation()->MenuItems().size())
      Navigation()->MenuItems()[lPage].Visible = false;
  Navigation()->Update();
  // Brings the parsed command line into the widgets; up to here they show the values they were
  // created with. It also fills the sort text that ApplyMode cleared.
  LoadControls();
}

TSchedulerForm::~TSchedulerForm() = default;

// Runs the dialog modally and returns the command line it produced. The string is empty when the
// dialog was not confirmed, and also in the two modes that save tasks, because Save fills
// fResultCommandLine in the other two modes only.
QString TSchedulerForm::ShowScheduler(QWidget* pOwner, Ref<IOptionsUIProvider> pEmailPage, int pPageIndex,
                                      const TScheduleDialogOptions& pOptions)
{
  const Ref<TSchedulerForm> lForm = Make<TSchedulerForm>(pOptions, Ref<IScheduler>(), std::move(pEmailPage));
  // The flags are passed on together with Qt::Dialog, because setParent with a parent alone resets
  // the window flags and would embed the form in its owner as a plain child widget.
  if (pOwner)
    lForm->setParent(pOwner, lForm->windowFlags() | Qt::Dialog);
  lForm->ShowModal(pPageIndex);
  const QString lResult = lForm->ModalResult() == mrOk ? lForm->fResultCommandLine : QString();
  // Takes the form out of its owner's children before lForm goes. Lifetime is governed by the
  // reference, and a parent that still listed the form could delete it as well.
  lForm->setParent(nullptr);
  return lResult;
}

// ---- the pages ----------------------------------------------------------------------------

QWidget* TSchedulerForm::MakeExportPage()
{
  auto* lPage = new QWidget;
  auto* lLayout = new QVBoxLayout(lPage);
  fExportGroup = NewGroup(lPage, "GroupBoxExport", fCore->ExportGroupCaption());
  fStatisticsGroup = NewGroup(lPage, "RightPaneExportGroupBox", ResStr("Include &statistics"));
  fChartsGroup = NewGroup(lPage, "ChartsGroupBox", ResStr("Include &charts"));
  // Indexed by TExportRow::Group, so the order of these three must match the numbers used in
  // cExportRows.
  QGroupBox* lGroups[] = {fExportGroup, fStatisticsGroup, fChartsGroup};
  QGridLayout* lGrids[3];
  for (int lIndex = 0; lIndex < 3; ++lIndex)
    lGrids[lIndex] = new QGridLayout(lGroups[lIndex]);
  for (const TExportRow& lRow : cExportRows) {
    QGroupBox* lGroup = lGroups[lRow.Group];
    QGridLayout* lGrid = lGrids[lRow.Group];
    auto* lBox = NewCheck(lGroup, lRow.Box, ResStr(lRow.Caption));
    auto* lPath = new TQivPathEdit(lGroup);
    // Turns "CheckBoxExcel" into "ExcelPathEdit" and "ExportPathsListCheckBox" into
    // "ExportPathsListPathEdit".
    lPath->setObjectName(QString::fromLatin1(lRow.Box).replace(QStringLiteral("CheckBox"), QString()) +
                         QStringLiteral("PathEdit"));
    lPath->setAccessibleName(Spoken(ResStr(lRow.Caption)) + ResStr(" path"));
    lPath->Edit()->setAccessibleName(lPath->accessibleName());
    lPath->Button()->setAccessibleName(ResStr("Browse for ") + Spoken(ResStr(lRow.Caption)));
    lPath->SetDefaultExt(TSchedulerDialogCore::ExportDefaultExtension(lRow.Export));
    lPath->SetFileFilter(FileFilterOf(lRow.Export));
    lPath->SetDialogTitle(ResStr("Select file name"));
    lPath->SetDialogButtonCaption(ResStr("OK"));
    // The row is taken once, before anything is added. Adding the box makes the grid grow, so
    // asking rowCount again for the path edit would put it one line below its box.
    const int lLine = lGrid->rowCount();
    lGrid->addWidget(lBox, lLine, 0);
    lGrid->addWidget(lPath, lLine, 1);
    fExportBoxes[lRow.Export] = lBox;
    fExportPaths[lRow.Export] = lPath;
    connect(lBox, &QCheckBox::toggled, this, [this] { ControlsChanged(); });
    connect(lPath, &TQivPathEdit::Changed, this, [this] { ControlsChanged(); });
    // When the focus leaves the edit, the core completes what was typed, using the application
    // title, the mode and the extensions of this export. The path is written back just when it
    // differs, which spares a pointless round through Changed and ControlsChanged.
    connect(lPath, &TQivPathEdit::Exited, this, [this, lPath, lExport = lRow.Export] {
      const QString lDone = TSchedulerDialogCore::CompleteExportPath(
          lPath->Path(), TPath::ApplicationTitle(), fCore->Mode(),
          TSchedulerDialogCore::ExportDefaultExtension(lExport), TSchedulerDialogCore::ExportExtensions(lExport));
      if (lDone != lPath->Path())
        lPath->SetPath(lDone);
    });
  }
  // The remaining rows continue below the exports that the loop has already placed in the first
  // group.
  QGridLayout* lExportGrid = lGrids[0];
  int lLine = lExportGrid->rowCount();
  fEMailBox = NewCheck(fExportGroup, "EMailCheckBox", ResStr("&Send email:"));
  fEMailEdit = Named(new QLineEdit(fExportGroup), "EMailValidationEdit", ResStr("Email addresses"));
  fEMailEdit->setToolTip(ResStr("Addresses separated by \";\""));
  fConfigureMail = Named(new QPushButton(ResStr("&Configure"), fExportGroup), "ConfigureMailButton",
                         ResStr("Configure email settings"));
  // The button needs a provider. Even with one, GetOptionsUI may return null, and the click then
  // does nothing.
  fConfigureMail->setEnabled(bool(fEmailPage));
  connect(fConfigureMail, &QPushButton::clicked, this, [this] {
    if (fEmailPage)
      if (const Ref<IOptionsUI> lOptions = fEmailPage->GetOptionsUI())
        lOptions->ShowModal(IOptionsUI::cEmailPage);
  });
  auto* lMailRow = new QHBoxLayout;
  lMailRow->addWidget(fEMailEdit, 1);
  lMailRow->addWidget(fConfigureMail);
  lExportGrid->addWidget(fEMailBox, lLine, 0);
  lExportGrid->addLayout(lMailRow, lLine++, 1);
  fSheetNameRadio = NewRadio(fExportGroup, "SheetNameRadioButton", ResStr("Sheet na&me:"));
  fSheetNameEdit = Named(new QLineEdit(fExportGroup), "SheetNameEdit", ResStr("Sheet name"));
  lExportGrid->addWidget(fSheetNameRadio, lLine, 0);
  lExportGrid->addWidget(fSheetNameEdit, lLine++, 1);
  fAutoSheetNameRadio = NewRadio(fExportGroup, "AutoSheetNameRadioButton",
                                 ResStr("Aut&omatically generated sheet name (including date and time)"));
  // Initial values like this one are set before the signals are connected. ControlsChanged reads
  // the controls of all pages, and the later pages do not exist yet while this one is being built.
  fAutoSheetNameRadio->setChecked(true);
  lExportGrid->addWidget(fAutoSheetNameRadio, lLine++, 0, 1, 2);
  fAttachBox = NewCheck(fExportGroup, "AttachCheckBox", ResStr("Attach &generated files to email"));
  lExportGrid->addWidget(fAttachBox, lLine++, 0, 1, 2);
  fExpandableBox =
      NewCheck(fExportGroup, "ExpandableExcelSheetCheckBox", ResStr("Generate expanda&ble/collapsible Excel report"));
  lExportGrid->addWidget(fExpandableBox, lLine++, 0, 1, 2);
  fResultsOnlyBox =
      NewCheck(fExportGroup, "EmailIfResultsFoundCheckBox", ResStr("Send email onl&y if results were found"));
  lExportGrid->addWidget(fResultsOnlyBox, lLine++, 0, 1, 2);
  lExportGrid->setColumnStretch(1, 1);
  lGrids[1]->setColumnStretch(1, 1);
  lGrids[2]->setColumnStretch(1, 1);
  for (QAbstractButton* lButton : std::initializer_list<QAbstractButton*>{
           fEMailBox, fSheetNameRadio, fAutoSheetNameRadio, fAttachBox, fExpandableBox, fResultsOnlyBox})
    connect(lButton, &QAbstractButton::toggled, this, [this] { ControlsChanged(); });
  connect(fEMailEdit, &QLineEdit::textChanged, this, [this] { ControlsChanged(); });
  connect(fSheetNameEdit, &QLineEdit::textChanged, this, [this] { ControlsChanged(); });
  lLayout->addWidget(fExportGroup);
  lLayout->addWidget(fStatisticsGroup);
  lLayout->addWidget(fChartsGroup);

  auto* lGeneral = NewGroup(lPage, "GeneralOptionsGroupBox", ResStr("File Options"));
  auto* lGeneralLayout = new QVBoxLayout(lGeneral);
  // Radio buttons with the same parent exclude each other, so this pair, the sheet name pair and
  // the export depth pair each need a group box of their own to stay independent.
  fAppendRadio = NewRadio(lGeneral, "AppendRadioButton", ResStr("Appe&nd to existing files"));
  fOverwriteRadio = NewRadio(lGeneral, "OverwriteRadioButton", ResStr("Over&write existing files"));
  fOverwriteRadio->setChecked(true);
  fWithDateBox = NewCheck(lGeneral, "ExportWithDateCheckBox", ResStr("&Add date and time to filenames"));
  for (QWidget* lControl : std::initializer_list<QWidget*>{fAppendRadio, fOverwriteRadio, fWithDateBox})
    lGeneralLayout->addWidget(lControl);
  lLayout->addWidget(lGeneral);

  fExpandGroup = NewGroup(lPage, "ExpandGroupBox", ResStr("Export depth"));
  auto* lExpandLayout = new QHBoxLayout(fExpandGroup);
  fFullExpandRadio = NewRadio(fExpandGroup, "FullExpandRadioButton", ResStr("&Full"));
  fToLevelRadio = NewRadio(fExpandGroup, "ExpandToLevelRadioButton", ResStr("To &level"));
  fLevelEdit = Named(new QSpinBox(fExpandGroup), "ExpandToLevelEdit", ResStr("Export depth level"));
  // The spin box holds an int, so its largest value is the upper limit; LoadControls casts the
  // level of the core to int to match.
  fLevelEdit->setRange(0, 2147483647);
  fLevelEdit->setValue(1);
  lExpandLayout->addWidget(fFullExpandRadio);
  lExpandLayout->addWidget(fToLevelRadio);
  lExpandLayout->addWidget(fLevelEdit);
  lExpandLayout->addStretch(1);
  lLayout->addWidget(fExpandGroup);

  fElementsGroup = NewGroup(lPage, "ExportedElementsFrame", ResStr("Exported elements"));
  auto* lElements = new QHBoxLayout(fElementsGroup);
  // A display of a fixed fact: it is local, disabled and never read. ReadControls puts
  // cExportFolders into the exported elements in any case.
  auto* lFolders = NewCheck(fElementsGroup, "CheckBoxFolders", ResStr("Folders (Always included)"));
  lFolders->setChecked(true);
  lFolders->setEnabled(false);
  fSingleFilesBox = NewCheck(fElementsGroup, "IncludeSingleFilesCheckbox", ResStr("Single Files"));
  fFilesNodeBox = NewCheck(fElementsGroup, "IncludeFilesNodeCheckBox", ResStr("[Files] node"));
  lElements->addWidget(lFolders);
  lElements->addWidget(fSingleFilesBox);
  lElements->addWidget(fFilesNodeBox);
  lElements->addStretch(1);
  lLayout->addWidget(fElementsGroup);
  for (QAbstractButton* lButton :
       std::initializer_list<QAbstractButton*>{fAppendRadio, fOverwriteRadio, fWithDateBox, fFullExpandRadio,
                                               fToLevelRadio, fSingleFilesBox, fFilesNodeBox})
    connect(lButton, &QAbstractButton::toggled, this, [this] { ControlsChanged(); });
  connect(fLevelEdit, &QSpinBox::valueChanged, this, [this] { ControlsChanged(); });
  // Checking the XML export while a depth is set: the XML file holds only that depth.
  connect(fExportBoxes[seXml], &QCheckBox::clicked, this, [this](bool pChecked) {
    // The question hangs on clicked, which comes from the user's action and not from setChecked,
    // so LoadControls can tick the box without opening a dialog. Unticking, or a depth already set
    // to full, asks nothing.
    if (!pChecked || !fToLevelRadio->isChecked())
      return;
    // A yes checks the "Full" radio button, whose toggled signal then carries the change to the
    // core through ControlsChanged. With a no, the limited depth stays.
    if (TDialog::Show(ResStr("The XML file will only include information for directories up to the expand level "
                             "that was set under \"Options > Expand\".\r\nDo you want to activate \"Full Expand\"? "
                             "(Applies to all selected exports)"),
                      dtWarning, TQivDialogButtons{dbYes, dbNo}, drYes) == drYes)
      fFullExpandRadio->setChecked(true);
  });
  lLayout->addStretch(1);
  return lPage;
}

// The page of what is scanned and how it is presented. In some modes ApplyMode hides the options
// file, filter and export option groups; the paths group has no member of its own and stays
// visible.
QWidget* TSchedulerForm::MakeOptionsPage()
{
  auto* lPage = new QWidget;
  auto* lLayout = new QVBoxLayout(lPage);
  auto* lPaths = NewGroup(lPage, "PathsGroupBox", ResStr("&Path(s) to scan"));
  auto* lPathsLayout = new QHBoxLayout(lPaths);
  fPathEditDir = Named(new QLineEdit(lPaths), "PathEditDir", ResStr("Path(s) to scan"));
  fPathEditDir->setToolTip(ResStr("Paths in double quotes, separated by blanks"));
  auto* lBrowse =
      Named(new QPushButton(QStringLiteral("..."), lPaths), "PathDirButton", ResStr("Add a folder to scan"));
  connect(lBrowse, &QPushButton::clicked, this, [this] {
    const QString lFolder =
        QFileDialog::getExistingDirectory(this, ResStr("Select a folder"), QString(), QFileDialog::DontUseNativeDialog);
    // A cancelled folder dialog returns an empty string, and the paths are left alone.
    if (!lFolder.isEmpty())
      fPathEditDir->setText(
          (QuoteScheduledValue(fPathEditDir->text().trimmed()) + u' ' + QuoteScheduledValue(lFolder)).trimmed());
  });
  lPathsLayout->addWidget(fPathEditDir, 1);
  lPathsLayout->addWidget(lBrowse);
  lLayout->addWidget(lPaths);

  fOptionsFileGroup = NewGroup(lPage, "OptionsFileGroupBox", ResStr("Options File"));
  auto* lOptionsFile = new QHBoxLayout(fOptionsFileGroup);
  fSettingsBox = NewCheck(fOptionsFileGroup, "SettingsCheckBox", ResStr("Use saved &options:"));
  fSettingsPath = new TQivPathEdit(fOptionsFileGroup);
  fSettingsPath->setObjectName(QStringLiteral("SettingsPathEdit"));
  fSettingsPath->setAccessibleName(ResStr("Saved options file"));
  fSettingsPath->Edit()->setAccessibleName(ResStr("Saved options file"));
  fSettingsPath->Button()->setAccessibleName(ResStr("Browse for the saved options file"));
  fSettingsPath->SetDefaultExt(QStringLiteral("xml"));
  lOptionsFile->addWidget(fSettingsBox);
  lOptionsFile->addWidget(fSettingsPath, 1);
  lLayout->addWidget(fOptionsFileGroup);

  fFilterGroup = NewGroup(lPage, "FilterGroupBox", ResStr("Filter"));
  auto* lFilter = new QGridLayout(fFilterGroup);
  fArchiveBox = NewCheck(fFilterGroup, "ArchiveAttributeCheckBox", ResStr("Only files with the &archive attribute"));
  fExcludeBox = NewCheck(fFilterGroup, "ExcludeCheckBox", ResStr("E&xclude:"));
  fExcludeEdit = new TQivPatternManagerEditEx(fFilterGroup);
  fExcludeEdit->setObjectName(QStringLiteral("ExcludePatternManagerEdit"));
  fIncludeBox = NewCheck(fFilterGroup, "IncludeCheckBox", ResStr("&Include only:"));
  fIncludeEdit = new TQivPatternManagerEditEx(fFilterGroup);
  fIncludeEdit->setObjectName(QStringLiteral("IncludePatternManagerEdit"));
  // Both pattern edits get the same treatment. The signal comes from the inner line edit, which is
  // also where ReadControls takes the text from.
  for (auto [lEdit, lName] : {std::pair{fExcludeEdit, ResStr("Patterns to exclude")},
                              std::pair{fIncludeEdit, ResStr("Patterns to include")}}) {
    lEdit->setAccessibleName(lName);
    lEdit->Edit()->setAccessibleName(lName);
    lEdit->Edit()->setToolTip(ResStr("Please enter the file type patterns:"));
    lEdit->Button()->setAccessibleName(lName + ResStr(" (edit the list)"));
    connect(lEdit->Edit(), &QLineEdit::textChanged, this, [this] { ControlsChanged(); });
  }
  fHideSmallBox = NewCheck(fFilterGroup, "HideSmallFoldersCheckBox", ResStr("&Hide elements smaller than:"));
  fHideSmallEdit =
      Named(new QSpinBox(fFilterGroup), "HideSmallFoldersSizeEdit", ResStr("Smallest size shown in bytes"));
  // Sizes are in bytes and limited to what an int holds, just under 2 GB. The start value 1048576
  // is 1024 * 1024, one megabyte.
  fHideSmallEdit->setRange(0, 2147483647);
  fHideSmallEdit->setSuffix(ResStr(" bytes"));
  fHideSmallEdit->setValue(1048576);
  lFilter->addWidget(fArchiveBox, 0, 0, 1, 2);
  lFilter->addWidget(fExcludeBox, 1, 0);
  lFilter->addWidget(fExcludeEdit, 1, 1);
  lFilter->addWidget(fIncludeBox, 2, 0);
  lFilter->addWidget(fIncludeEdit, 2, 1);
  lFilter->addWidget(fHideSmallBox, 3, 0);
  lFilter->addWidget(fHideSmallEdit, 3, 1);
  lFilter->setColumnStretch(1, 1);
  lLayout->addWidget(fFilterGroup);

  fExportOptionsGroup = NewGroup(lPage, "GroupBoxOptionen", ResStr("Export Options"));
  auto* lExportOptions = new QGridLayout(fExportOptionsGroup);
  fSizeUnitCombo = Named(new QComboBox(fExportOptionsGroup), "SizeUnitComboBox", ResStr("Size unit"));
  // The position in this list is what is stored as SizeUnitIndex, in both directions, so entries
  // cannot be reordered or inserted without changing the meaning of the index.
  fSizeUnitCombo->addItems(
      {ResStr("Bytes"), ResStr("KB"), ResStr("MB"), ResStr("GB"), ResStr("TB"), ResStr("Automatic Units")});
  fSortByCombo = Named(new QComboBox(fExportOptionsGroup), "SortByComboBox", ResStr("Sort by"));
  // Editable, because SortBy is free text in the core: setCurrentText can then show a value that
  // is not among the columns ApplyMode fills in.
  fSortByCombo->setEditable(true);
  fIncludeUnitsBox = NewCheck(fExportOptionsGroup, "IncludeSizeUnitsCheckBox", ResStr("I&nclude units in export"));
  lExportOptions->addWidget(Buddy(fExportOptionsGroup, ResStr("Size &unit:"), fSizeUnitCombo), 0, 0);
  lExportOptions->addWidget(fSizeUnitCombo, 0, 1);
  lExportOptions->addWidget(Buddy(fExportOptionsGroup, ResStr("Sort &by:"), fSortByCombo), 1, 0);
  lExportOptions->addWidget(fSortByCombo, 1, 1);
  lExportOptions->addWidget(fIncludeUnitsBox, 2, 0, 1, 2);
  lExportOptions->setColumnStretch(2, 1);
  lLayout->addWidget(fExportOptionsGroup);
  lLayout->addStretch(1);

  connect(fPathEditDir, &QLineEdit::textChanged, this, [this] { ControlsChanged(); });
  connect(fSettingsPath, &TQivPathEdit::Changed, this, [this] { ControlsChanged(); });
  for (QAbstractButton* lButton : std::initializer_list<QAbstractButton*>{fSettingsBox, fArchiveBox, fExcludeBox,
                                                                          fIncludeBox, fHideSmallBox, fIncludeUnitsBox})
    connect(lButton, &QAbstractButton::toggled, this, [this] { ControlsChanged(); });
  connect(fHideSmallEdit, &QSpinBox::valueChanged, this, [this] { ControlsChanged(); });
  connect(fSizeUnitCombo, &QComboBox::currentIndexChanged, this, [this] { ControlsChanged(); });
  connect(fSortByCombo, &QComboBox::currentTextChanged, this, [this] { ControlsChanged(); });
  return lPage;
}

// Wraps the shared frame for move options, which works on fMoveCore. The file operation of the
// command line is exchanged with the frame through Apply in LoadControls and AssignTo in
// ReadControls, not through single widgets.
QWidget* TSchedulerForm::MakeFileOperationPage()
{
  auto* lPage = new QWidget;
  auto* lLayout = new QVBoxLayout(lPage);
  fMoveFrame = new TMoveOptionsFrame(fMoveCore, lPage);
  fMoveFrame->setObjectName(QStringLiteral("MoveOptionsFrame"));
  lLayout->addWidget(fMoveFrame);
  lLayout->addStretch(1);
  // The frame tells its core; the command line follows on every click.
  for (QAbstractButton* lButton : fMoveFrame->findChildren<QAbstractButton*>())
    connect(lButton, &QAbstractButton::clicked, this, [this] { ControlsChanged(); });
  // findChildren returns the controls the frame has now. One that the frame created later would
  // not be connected, and its changes would not reach the command line until some other control
  // changed.
  for (QLineEdit* lEdit : fMoveFrame->findChildren<QLineEdit*>())
    connect(lEdit, &QLineEdit::textChanged, this, [this] { ControlsChanged(); });
  return lPage;
}

QWidget* TSchedulerForm::MakeAdvancedPage()
{
  auto* lPage = new QWidget;
  auto* lLayout = new QVBoxLayout(lPage);
  fAdvancedGroup = NewGroup(lPage, "AdvancedGroupBox", ResStr("Advanced Settings"));
  auto* lGrid = new QGridLayout(fAdvancedGroup);
  fGroupScansBox = NewCheck(fAdvancedGroup, "GroupScansCheckBox", ResStr("&Group all scans in one root"));
  fNoGuiBox = NewCheck(fAdvancedGroup, "NoGuiCheckBox", ResStr("&Start without user interface"));
  fTitleBox = NewCheck(fAdvancedGroup, "TitleCheckBox", ResStr("Report &title:"));
  fTitleEdit = Named(new QLineEdit(fAdvancedGroup), "TitleEdit", ResStr("Report title"));
  // The panel exists so that the check box and the path can be hidden together with one call in
  // ApplyMode.
  fComparePanel = Named(new QWidget(fAdvancedGroup), "ComparePanel");
  auto* lCompare = new QHBoxLayout(fComparePanel);
  lCompare->setContentsMargins(0, 0, 0, 0);
  fCompareBox = NewCheck(fComparePanel, "CompareCheckBox", ResStr("&Compare with a saved report:"));
  fComparePath = new TQivPathEdit(fComparePanel);
  fComparePath->setObjectName(QStringLiteral("ComparePathEdit"));
  fComparePath->setAccessibleName(ResStr("Saved report to compare with"));
  fComparePath->Edit()->setAccessibleName(ResStr("Saved report to compare with"));
  fComparePath->Button()->setAccessibleName(ResStr("Browse for the saved report"));
  fComparePath->SetFileFilter(ResStr("Reports") + QStringLiteral("|*.xml.zip;*.xml;*.sqlite|") + ResStr("All files") +
                              QStringLiteral("|*"));
  lCompare->addWidget(fCompareBox);
  lCompare->addWidget(fComparePath, 1);
  fSeparatorCombo = Named(new QComboBox(fAdvancedGroup), "ListSeperatorComboBox", ResStr("List separator"));
  // The position of a caption is cast to and from the separator value in ReadControls and
  // LoadControls, so this order has to follow the enumeration.
  for (const TListSeparatorType lType : {lsDefault, lsSemicolon, lsComma, lsTab, lsSpace, lsPipe})
    fSeparatorCombo->addItem(TListSeparatorTypeHelper::GetCaption(lType));
  fRecycleBinBox = NewCheck(fAdvancedGroup, "EmptyRecycleBinCheckBox", ResStr("&Empty Trash"));
  int lLine = 0;
  lGrid->addWidget(fGroupScansBox, lLine++, 0, 1, 2);
  lGrid->addWidget(fNoGuiBox, lLine++, 0, 1, 2);
  lGrid->addWidget(fTitleBox, lLine, 0);
  lGrid->addWidget(fTitleEdit, lLine++, 1);
  lGrid->addWidget(fComparePanel, lLine++, 0, 1, 2);
  lGrid->addWidget(Buddy(fAdvancedGroup, ResStr("List &separator:"), fSeparatorCombo), lLine, 0);
  lGrid->addWidget(fSeparatorCombo, lLine++, 1);
  lGrid->addWidget(fRecycleBinBox, lLine++, 0, 1, 2);
  lGrid->setColumnStretch(1, 1);
  lLayout->addWidget(fAdvancedGroup);
  lLayout->addStretch(1);
  for (QAbstractButton* lButton :
       std::initializer_list<QAbstractButton*>{fGroupScansBox, fNoGuiBox, fTitleBox, fCompareBox, fRecycleBinBox})
    connect(lButton, &QAbstractButton::toggled, this, [this] { ControlsChanged(); });
  connect(fTitleEdit, &QLineEdit::textChanged, this, [this] { ControlsChanged(); });
  connect(fComparePath, &TQivPathEdit::Changed, this, [this] { ControlsChanged(); });
  connect(fSeparatorCombo, &QComboBox::currentIndexChanged, this, [this] { ControlsChanged(); });
  return lPage;
}

// Shows the command line the other pages add up to and takes extra parameters. The memo is written
// by UpdateState and is not an input; the custom parameters are read like any other control.
QWidget* TSchedulerForm::MakeCommandLinePage()
{
  auto* lPage = new QWidget;
  auto* lLayout = new QVBoxLayout(lPage);
  auto* lUsed = NewGroup(lPage, "UsedParametersGroupBox", ResStr("Used command line parameters"));
  auto* lUsedLayout = new QVBoxLayout(lUsed);
  fCommandLineMemo = Named(new QPlainTextEdit(lUsed), "CommandLineMemo", ResStr("Used command line parameters"));
  fCommandLineMemo->setReadOnly(true);
  // In a plain text edit Tab would otherwise be handled by the editor; here it moves on to the
  // next control, so keyboard users are not caught in the memo.
  fCommandLineMemo->setTabChangesFocus(true);
  fCommandLineMemo->setFrameShape(QFrame::NoFrame);
  // White on a dark grey in either style: a console's look, contrast well above 4.5:1.
  QPalette lMemoPalette = fCommandLineMemo->palette();
  // Base is the background of the text area and Text its foreground; both are set, since one alone
  // could clash with the colours of a light or dark style.
  lMemoPalette.setColor(QPalette::Base, QColor(38, 38, 38));
  lMemoPalette.setColor(QPalette::Text, Qt::white);
  fCommandLineMemo->setPalette(lMemoPalette);
  QFont lMono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  fCommandLineMemo->setFont(lMono);
  lUsedLayout->addWidget(fCommandLineMemo);
  lLayout->addWidget(lUsed, 1);

  auto* lCustom = NewGroup(lPage, "CustomParametersGroupBox", ResStr("Custom command line parameters"));
  lCustom->setToolTip(ResStr("These parameters will be added, in addition to the ones that are automatically "
                             "generated by the settings in this dialog"));
  auto* lCustomLayout = new QHBoxLayout(lCustom);
  fCustomCmdEdit = Named(new QLineEdit(lCustom), "CustomCmdEdit");
  lCustomLayout->addWidget(Buddy(lCustom, ResStr("&Append these parameters:"), fCustomCmdEdit));
  lCustomLayout->addWidget(fCustomCmdEdit, 1);
  connect(fCustomCmdEdit, &QLineEdit::textChanged, this, [this] { ControlsChanged(); });
  lLayout->addWidget(lCustom);

  auto* lButtons = new QHBoxLayout;
  // Left empty here. MakeTaskActions finds the layout by this name and puts the buttons in.
  lButtons->setObjectName(QStringLiteral("CommandLineButtons"));
  lLayout->addLayout(lButtons);
  return lPage;
}

// The page for the start and the repetition of a task. It has a second state: when the schedule is
// locked, UpdateEnabled disables the group and shows the notice and the "Modify Schedule" button,
// which are children of the page and not of the group, so they stay usable.
QWidget* TSchedulerForm::MakeSchedulePage()
{
  auto* lPage = new QWidget;
  auto* lLayout = new QVBoxLayout(lPage);
  fModifyScheduleButton =
      Named(new QPushButton(ResStr("Modify Schedule"), lPage), "ModifyScheduleButton", ResStr("Modify Schedule"));
  fModifyScheduleButton->hide();
  fUnsupportedNotice = Named(new QLabel(lPage), "UnsupportedScheduleLabel");
  fUnsupportedNotice->setWordWrap(true);
  fUnsupportedNotice->hide();
  fScheduleGroup = NewGroup(lPage, "ScheduleGroupBox", ResStr("Schedule Interval"));
  auto* lGrid = new QGridLayout(fScheduleGroup);
  fStartDate = Named(new QDateEdit(fScheduleGroup), "StartAtDateTimePicker");
  fStartDate->setCalendarPopup(true);
  fStartDate->setToolTip(ResStr("The date when the task should be executed first"));
  fStartTime = Named(new QTimeEdit(fScheduleGroup), "ScheduleTimePicker", ResStr("Start time"));
  fStartTime->setDisplayFormat(QStringLiteral("HH:mm"));
  fStartTime->setToolTip(ResStr("The day time when the scan should be executed"));
  auto* lStart = new QHBoxLayout;
  lStart->addWidget(fStartDate);
  lStart->addWidget(fStartTime);
  lStart->addStretch(1);
  int lLine = 0;
  lGrid->addWidget(Buddy(fScheduleGroup, ResStr("&Start:"), fStartDate), lLine, 0);
  lGrid->addLayout(lStart, lLine++, 1);

  // The four intervals and the two monthly forms are all children of fScheduleGroup. Without
  // separate button groups they would form a single exclusive set, and choosing "On day" would
  // clear "Monthly".
  auto* lKinds = new QButtonGroup(fScheduleGroup);
  lKinds->setObjectName(QStringLiteral("RadioGroupInterval"));
  fOnceRadio = NewRadio(fScheduleGroup, "RadioButtonTriggerOnce", ResStr("&Once"));
  fDailyRadio = NewRadio(fScheduleGroup, "RadioButtonTriggerDaily", ResStr("&Daily:"));
  fWeeklyRadio = NewRadio(fScheduleGroup, "RadioButtonTriggerWeekly", ResStr("&Weekly:"));
  fMonthlyRadio = NewRadio(fScheduleGroup, "RadioButtonTriggerMonthly", ResStr("&Monthly:"));
  for (QRadioButton* lRadio : {fOnceRadio, fDailyRadio, fWeeklyRadio, fMonthlyRadio})
    lKinds->addButton(lRadio);
  lGrid->addWidget(fOnceRadio, lLine++, 0);

  fDailySpin = Named(new QSpinBox(fScheduleGroup), "SpinEditTriggerDaily", ResStr("Every n days"));
  fDailySpin->setRange(1, 365);
  auto* lEvery = Buddy(fScheduleGroup, ResStr("&Every"), fDailySpin);
  auto* lDays = new QLabel(ResStr("day(s)"), fScheduleGroup);
  // Kept so that UpdateEnabled can grey the words around the spin box together with it.
  fDailyLabels = {lEvery, lDays};
  auto* lDaily = new QHBoxLayout;
  lDaily->addWidget(lEvery);
  lDaily->addWidget(fDailySpin);
  lDaily->addWidget(lDays);
  lDaily->addStretch(1);
  lGrid->addWidget(fDailyRadio, lLine, 0);
  lGrid->addLayout(lDaily, lLine++, 1);

  fWeeklyCombo = Named(new QComboBox(fScheduleGroup), "WeeklyTriggerComboBox", ResStr("Day of the week"));
  const QLocale lLocale;
  // QLocale counts days from 1 for Monday, so index 0 of this box is Monday and index 6 Sunday.
  // The list of week days for the monthly form further down starts with Sunday instead; the two
  // numberings must not be mixed.
  for (int lDay = 1; lDay <= 7; ++lDay) // Monday to Sunday
    fWeeklyCombo->addItem(lLocale.dayName(lDay, QLocale::LongFormat));
  auto* lOn = Buddy(fScheduleGroup, ResStr("E&very week, on"), fWeeklyCombo);
  fWeeklyLabels = {lOn};
  auto* lWeekly = new QHBoxLayout;
  lWeekly->addWidget(lOn);
  lWeekly->addWidget(fWeeklyCombo);
  lWeekly->addStretch(1);
  lGrid->addWidget(fWeeklyRadio, lLine, 0);
  lGrid->addLayout(lWeekly, lLine++, 1);

  auto* lForms = new QButtonGroup(fScheduleGroup);
  lForms->setObjectName(QStringLiteral("RadioGroupMonthly"));
  fMonthDayRadio = NewRadio(fScheduleGroup, "MonthDayRadioButton", ResStr("O&n day:"));
  fMonthWeekRadio = NewRadio(fScheduleGroup, "MonthWeekRadioButton", ResStr("Every:"));
  lForms->addButton(fMonthDayRadio);
  lForms->addButton(fMonthWeekRadio);
  fMonthDays = Named(new TCheckListCombobox(fScheduleGroup), "MonthDayCheckListEdit", ResStr("Days of the month"));
  QStringList lDayItems;
  // Day n sits at index n - 1, which is also its bit in MonthDays: day 1 is bit 0 and day 31 is
  // bit 30.
  for (int lDay = 1; lDay <= 31; ++lDay)
    lDayItems << QString::number(lDay);
  fMonthDays->SetItems(lDayItems);
  fMonthDays->SetColumns(4);
  fMonthDays->CaptionEdit()->setAccessibleName(ResStr("Days of the month"));
  fMonthWeekCombo = Named(new QComboBox(fScheduleGroup), "MonthWeekCombobox", ResStr("Week of the month"));
  // The index is stored as MonthWeek, so "First" is 0 and "Last" is 4.
  fMonthWeekCombo->addItems({ResStr("First"), ResStr("Second"), ResStr("Third"), ResStr("Fourth"), ResStr("Last")});
  fMonthWeekDays =
      Named(new TCheckListCombobox(fScheduleGroup), "MonthWeekDayCheckListEdit", ResStr("Days of the week"));
  // The index is the bit in WeekDays, with Sunday as bit 0 and Saturday as bit 6.
  fMonthWeekDays->SetItems({ResStr("Sunday"), ResStr("Monday"), ResStr("Tuesday"), ResStr("Wednesday"),
                            ResStr("Thursday"), ResStr("Friday"), ResStr("Saturday")});
  fMonthWeekDays->CaptionEdit()->setAccessibleName(ResStr("Days of the week"));
  lGrid->addWidget(fMonthlyRadio, lLine++, 0);
  auto* lMonthDays = new QHBoxLayout;
  lMonthDays->addWidget(fMonthDayRadio);
  lMonthDays->addWidget(fMonthDays, 1);
  lGrid->addLayout(lMonthDays, lLine++, 1);
  auto* lMonthWeek = new QHBoxLayout;
  lMonthWeek->addWidget(fMonthWeekRadio);
  lMonthWeek->addWidget(fMonthWeekCombo);
  lMonthWeek->addWidget(fMonthWeekDays, 1);
  lGrid->addLayout(lMonthWeek, lLine++, 1);
  auto* lNote = Named(
      new QLabel(ResStr("A systemd timer has no trigger for an idle computer, so none is offered."), fScheduleGroup),
      "IdleTriggerNote");
  lNote->setWordWrap(true);
  lGrid->addWidget(lNote, lLine++, 0, 1, 2);
  lGrid->setColumnStretch(1, 1);
  lLayout->addWidget(fModifyScheduleButton, 0, Qt::AlignLeft);
  lLayout->addWidget(fScheduleGroup);
  lLayout->addWidget(fUnsupportedNotice);
  lLayout->addStretch(1);

  // A change of radio button emits toggled twice, once for the button going off and once for the
  // one going on. ControlsChanged reads the whole state each time, so the last run leaves the
  // final choice in the core.
  for (QAbstractButton* lButton : std::initializer_list<QAbstractButton*>{
           fOnceRadio, fDailyRadio, fWeeklyRadio, fMonthlyRadio, fMonthDayRadio, fMonthWeekRadio})
    connect(lButton, &QAbstractButton::toggled, this, [this] { ControlsChanged(); });
  connect(fStartDate, &QDateEdit::dateChanged, this, [this] { ControlsChanged(); });
  connect(fStartTime, &QTimeEdit::timeChanged, this, [this] { ControlsChanged(); });
  connect(fDailySpin, &QSpinBox::valueChanged, this, [this] { ControlsChanged(); });
  connect(fWeeklyCombo, &QComboBox::currentIndexChanged, this, [this] { ControlsChanged(); });
  connect(fMonthWeekCombo, &QComboBox::currentIndexChanged, this, [this] { ControlsChanged(); });
  connect(fMonthDays, &TCheckListCombobox::Changed, this, [this] { ControlsChanged(); });
  connect(fMonthWeekDays, &TCheckListCombobox::Changed, this, [this] { ControlsChanged(); });
  // The core changes the schedule, and LoadControls then shows the result, including whether the
  // notice and this button are still needed.
  connect(fModifyScheduleButton, &QPushButton::clicked, this, [this] {
    fCore->Schedule().ModifySchedule();
    LoadControls();
  });
  return lPage;
}

// The list of existing tasks, shown by a table view over the model inside fCore. Its rows are
// refilled by UpdateState whenever this page is the active one.
QWidget* TSchedulerForm::MakeTasksPage()
{
  auto* lPage = new QWidget;
  auto* lLayout = new QVBoxLayout(lPage);
  fManagerNotice = Named(new QLabel(lPage), "NoUserManagerLabel");
  fManagerNotice->setWordWrap(true);
  // The notice is specific to TScheduler. With another implementation of IScheduler the cast gives
  // null, the text stays empty and the label is hidden below.
  if (auto* lScheduler = dynamic_cast<TScheduler*>(fCore->Scheduler().get()); lScheduler && !lScheduler->Manager())
    fManagerNotice->setText(lScheduler->ManagerMissingReason());
  fManagerNotice->setVisible(!fManagerNotice->text().isEmpty());
  lLayout->addWidget(fManagerNotice);
  fTasksList = Named(new QTableView(lPage), "TasksList", ResStr("Scheduled tasks"));
  // setModel does not take ownership: the model is part of the core, and the view merely refers to
  // it.
  fTasksList->setModel(&fCore->TaskList().Model());
  fTasksList->setSelectionBehavior(QAbstractItemView::SelectRows);
  fTasksList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  fTasksList->setContextMenuPolicy(Qt::CustomContextMenu);
  fTasksList->verticalHeader()->hide();
  fTasksList->horizontalHeader()->setAccessibleName(ResStr("Columns of the scheduled tasks"));
  fTasksList->setShowGrid(true);
  fTasksList->setWordWrap(false);
  fTasksList->setTextElideMode(Qt::ElideRight);
  // Tab leaves the table for the buttons instead of walking through the cells; the arrow keys
  // still move between rows.
  fTasksList->setTabKeyNavigation(false);
  // One width in pixels per column. The loop reads as many entries as the model has columns, so a
  // new column needs a width here.
  const int cWidths[] = {150, 60, 200, 250, 120, 250, 100};
  for (int lColumn = 0; lColumn < TScheduledTaskListModel::cColumnCount; ++lColumn)
    fTasksList->setColumnWidth(lColumn, cWidths[lColumn]);
  fTasksList->installEventFilter(this);
  connect(fTasksList, &QAbstractItemView::doubleClicked, this, [this] { EditTask(false); });
  // The selection model comes into being with setModel, so this connection has to follow it, and
  // it would be lost if another model were set later.
  connect(fTasksList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateActions(); });
  lLayout->addWidget(fTasksList, 1);
  auto* lButtons = new QHBoxLayout;
  lButtons->setObjectName(QStringLiteral("TaskButtons"));
  lLayout->addLayout(lButtons);
  return lPage;
}

// Creates an action owned by the form and adds it to the form as well, because a shortcut works
// only for an action that belongs to some widget.
QAction* TSchedulerForm::NewAction(const char* pName, const QString& pCaption, const QString& pHint)
{
  auto* lAction = new QAction(pCaption, this);
  lAction->setObjectName(QString::fromLatin1(pName));
  lAction->setToolTip(pHint);
  lAction->setStatusTip(pHint);
  addAction(lAction);
  return lAction;
}

void TSchedulerForm::MakeTaskActions()
{
  fEditTaskAction =
      NewAction("EditTaskAction", ResStr("Edit &Task"), ResStr("Edit the first selected task in this dialog"));
  fDuplicateTaskAction = NewAction("DuplicateTaskAction", ResStr("Edit a &copy of this task"),
                                   ResStr("Creates a copy of the selected task"));
  fDeleteTaskAction = NewAction("DeleteTaskAction", ResStr("&Delete Task"), ResStr("Delete the selected task(s)"));
  fDeleteTaskAction->setShortcut(QKeySequence::Delete);
  // With the widget context Delete fires when a widget holding the action has the focus, which is
  // why the action is added to the list too. In the text fields of the dialog the key keeps
  // deleting characters.
  fDeleteTaskAction->setShortcutContext(Qt::WidgetShortcut);
  fTasksList->addAction(fDeleteTaskAction);
  fActivateAction =
      NewAction("ActivateDeactivateTaskAction", ResStr("Disa&ble"), ResStr("Deactivates all selected tasks."));
  fExecuteAction = NewAction("ExecuteStopTaskAction", ResStr("&Run"), ResStr("Execute the selected Task(s) now"));
  fUpdateTasksAction = NewAction("UpdateTasksAction", ResStr("&Refresh List"), ResStr("Read the list of tasks again"));
  fUpdateTasksAction->setShortcut(QKeySequence(Qt::Key_F5));
  // In contrast to Delete, F5 works wherever the focus is within the window. The action runs
  // UpdateState, so on other pages it renews the command line text instead of the task list.
  fUpdateTasksAction->setShortcutContext(Qt::WindowShortcut);
  fCopyCommandLineAction = NewAction("CopyCommndLineToClipboardAction", ResStr("&Copy to Clipboard"),
                                     ResStr("Copy the selected command line to the clipboard"));
  fSaveScriptAction = NewAction("SaveToBatchFileAction", ResStr("&Save to Script File"),
                                ResStr("Save the selected task to a shell script"));
  fTestCommandLineAction = NewAction("TestCommandLineAction", ResStr("Test command line"),
                                     ResStr("Test the command line options that are specified above. This will start "
                                            "a new instance."));

  connect(fEditTaskAction, &QAction::triggered, this, [this] { EditTask(false); });
  connect(fDuplicateTaskAction, &QAction::triggered, this, [this] { EditTask(true); });
  // The rows are looked up when the action runs. UpdateActions follows explicitly here and in the
  // two handlers below, because the state of a task can change without a change of the selection,
  // and that signal would then not come.
  connect(fDeleteTaskAction, &QAction::triggered, this, [this] {
    fCore->TaskList().DeleteTasks(SelectedRows());
    UpdateActions();
  });
  connect(fActivateAction, &QAction::triggered, this, [this] {
    fCore->TaskList().ToggleEnabled(SelectedRows());
    UpdateActions();
  });
  connect(fExecuteAction, &QAction::triggered, this, [this] {
    fCore->TaskList().RunOrStop(SelectedRows());
    fCore->TaskList().Model().Repaint();
    UpdateActions();
  });
  connect(fUpdateTasksAction, &QAction::triggered, this, [this] { UpdateState(); });
  connect(fCopyCommandLineAction, &QAction::triggered, this, [this] {
    // A selection in the memo has priority over the full text. Qt separates paragraphs in
    // selectedText with U+2029 and in toPlainText with a newline, so CommandLineClipboardText can
    // receive either.
    QString lText = fCommandLineMemo->textCursor().selectedText();
    if (lText.isEmpty())
      lText = fCommandLineMemo->toPlainText();
    QApplication::clipboard()->setText(CommandLineClipboardText(lText, fCore->Executable()));
  });
  connect(fSaveScriptAction, &QAction::triggered, this, [this] {
    // Nothing is written before the settings pass. A failed check names the page it concerns, and
    // the dialog goes there after showing the message.
    const TSchedulerCheck lCheck = fCore->ValidateSettings();
    if (!lCheck.Passed()) {
      TDialog::Show(lCheck.Message, dtWarning, TQivDialogButtons{dbOk}, drOk);
      SelectOptionsPage(lCheck.Item);
      return;
    }
    TQivSaveDialogProperties lProperties;
    lProperties.Create(ResStr("Save to Script File"), TFileFilters{ffAllFiles}, ffAllFiles);
    lProperties.DefaultExtension = QStringLiteral("sh");
    lProperties.CheckBoxCaption1 = ResStr("&Execute script after saving");
    if (!TQIVCheckBoxSaveDialog::ShowCheckBoxDialog(this, lProperties))
      return;
    QFile lFile(lProperties.FileName);
    // An existing file is emptied by Truncate. Opening and writing share one error path, and
    // errorString describes whichever of the two failed.
    if (!lFile.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        lFile.write(ShellScriptText(fCore->Executable(), fCore->BuildCommandLine())) < 0) {
      TDialog::ShowError(ResStr("The script could not be written."), lFile.errorString());
      return;
    }
    // Adds the right to execute for the owner to the permissions the file has already, leaving the
    // others as they are.
    lFile.setPermissions(lFile.permissions() | QFileDevice::ExeOwner);
    // Has to happen before the script is started: QFile buffers what is written, and Linux refuses
    // to execute a file that is still open for writing.
    lFile.close();
    // The state of the first check box in the save dialog, "Execute script after saving".
    if (lProperties.CheckState1)
      TProcess::Start(lProperties.FileName);
  });
  connect(fTestCommandLineAction, &QAction::triggered, this, [this] {
    const TSchedulerCheck lCheck = fCore->ValidateSettings();
    if (!lCheck.Passed()) {
      TDialog::Show(lCheck.Message, dtWarning, TQivDialogButtons{dbOk}, drOk);
      SelectOptionsPage(lCheck.Item);
      return;
    }
    // The command line is built afresh from the core instead of being taken from the memo, whose
    // text is meant for display.
    TProcess::Start(fCore->Executable(), fCore->BuildCommandLine());
  });

  // The buttons below the list and on the Command Line page, and the list's menu.
  auto* lTaskButtons = findChild<QHBoxLayout*>(QStringLiteral("TaskButtons"));
  auto* lCommandButtons = findChild<QHBoxLayout*>(QStringLiteral("CommandLineButtons"));
  QWidget* lTasksPage = fTasksList->parentWidget();
  // Two steps up: from the memo to its group box, and from there to the page.
  QWidget* lCommandPage = fCommandLineMemo->parentWidget()->parentWidget();
  // Makes a push button that mirrors an action. A click triggers the action, and each change of
  // the action's text, hint or enabled state is copied to the button, so UpdateActions has to deal
  // with actions alone. This is how a button turns from "Run" into "Stop".
  const auto lButton = [](QWidget* pParent, QHBoxLayout* pLayout, const char* pName, QAction* pAction) {
    auto* lButton = new QPushButton(pAction->text(), pParent);
    lButton->setObjectName(QString::fromLatin1(pName));
    lButton->setAccessibleName(Spoken(pAction->text()));
    lButton->setToolTip(pAction->toolTip());
    connect(lButton, &QPushButton::clicked, pAction, &QAction::trigger);
    connect(pAction, &QAction::changed, lButton, [lButton, pAction] {
      lButton->setEnabled(pAction->isEnabled());
      lButton->setText(pAction->text());
      lButton->setAccessibleName(Spoken(pAction->text()));
      lButton->setToolTip(pAction->toolTip());
    });
    pLayout->addWidget(lButton);
  };
  lButton(lTasksPage, lTaskButtons, "EditTaskButton", fEditTaskAction);
  lButton(lTasksPage, lTaskButtons, "DuplicateTaskButton", fDuplicateTaskAction);
  lButton(lTasksPage, lTaskButtons, "DeleteTaskButton", fDeleteTaskAction);
  lButton(lTasksPage, lTaskButtons, "ActivateTaskButton", fActivateAction);
  lButton(lTasksPage, lTaskButtons, "ExecuteTaskButton", fExecuteAction);
  lTaskButtons->addStretch(1);
  lButton(lTasksPage, lTaskButtons, "UpdateTasksButton", fUpdateTasksAction);
  lButton(lCommandPage, lCommandButtons, "CopyToClipboardButton", fCopyCommandLineAction);
  lButton(lCommandPage, lCommandButtons, "ExecuteButton", fTestCommandLineAction);
  lButton(lCommandPage, lCommandButtons, "SaveToBatchButton", fSaveScriptAction);
  lCommandButtons->addStretch(1);
  // The menu reuses the actions of the buttons and therefore shows the same captions and enabled
  // states. It lives for the length of exec and does not own the actions.
  connect(fTasksList, &QWidget::customContextMenuRequested, this, [this](const QPoint& pAt) {
    QMenu lMenu(this);
    lMenu.setObjectName(QStringLiteral("TasksPopupMenu"));
    lMenu.addActions({fEditTaskAction, fDeleteTaskAction, fDuplicateTaskAction});
    lMenu.addSeparator();
    lMenu.addActions({fExecuteAction, fActivateAction});
    lMenu.addSeparator();
    lMenu.addAction(fUpdateTasksAction);
    // For a scroll area such as the table the position arrives in coordinates of the viewport, so
    // that is the widget to map from; mapping from the table itself would be off by the height of
    // the header.
    lMenu.exec(fTasksList->viewport()->mapToGlobal(pAt));
  });
}

// ---- mode, state and the controls -----------------------------------------------------------

void TSchedulerForm::ApplyMode()
{
  const bool lWasLoading = fLoading;
  // Clearing and filling the sort box emits signals that would make ControlsChanged write the
  // passing contents into SortBy. The earlier value of the flag is restored at the end, so a
  // caller that is loading keeps its own protection.
  fLoading = true;
  using E = TSchedulerElement;
  const TSchedulerDialogCore& c = *fCore;
  TNavigationItems& lItems = Navigation()->MenuItems();
  // Bounded by both counts, because the menu and the core's items are separate lists.
  for (int lItem = 0; lItem < lItems.size() && lItem < cSchedulerItemCount; ++lItem) {
    lItems[lItem].Visible = c.IsItemVisible(lItem);
    lItems[lItem].SetCaption(c.ItemCaption(lItem));
  }
  Navigation()->Update();
  fExportGroup->setTitle(c.ExportGroupCaption());
  fStatisticsGroup->setVisible(c.IsShown(E::StatisticsAndCharts));
  fChartsGroup->setVisible(c.IsShown(E::StatisticsAndCharts));
  fExpandableBox->setVisible(c.IsShown(E::ExpandableExcel));
  fResultsOnlyBox->setVisible(c.IsShown(E::EmailIfResultsFound));
  // These exports exist in some modes only. Box and path edit are hidden together, and the
  // duplicates list and the size distribution share one element, so they come and go as a pair.
  for (const TScheduledExport lExport : {seExportPathsList, seXml, seSqlite, seDuplicatesList, seSizeDistribution}) {
    const E lElement = lExport == seExportPathsList ? E::ExportPathsList
                       : lExport == seXml           ? E::XmlExport
                       : lExport == seSqlite        ? E::IndexFileExport
                                                    : E::DuplicatesAndSizes;
    fExportBoxes[lExport]->setVisible(c.IsShown(lElement));
    fExportPaths[lExport]->setVisible(c.IsShown(lElement));
  }
  fFilterGroup->setVisible(c.IsShown(E::ScanFilters));
  fExpandGroup->setVisible(c.IsShown(E::ScanFilters));
  fGroupScansBox->setVisible(c.IsShown(E::ScanFilters));
  fComparePanel->setVisible(c.IsShown(E::ScanFilters));
  fArchiveBox->setVisible(c.IsShown(E::ArchiveAttribute));
  fElementsGroup->setVisible(c.IsShown(E::ExportedElements));
  fOptionsFileGroup->setVisible(c.IsShown(E::OptionsFile));
  fAdvancedGroup->setVisible(c.IsShown(E::AdvancedSettings));
  // The sense is reversed here: the element means that the page is reduced to its paths, so the
  // group shows when the element does not.
  fExportOptionsGroup->setVisible(!c.IsShown(E::OptionsPageOnlyPaths));
  // The file search offers plain XML settings; the other modes accept zipped ones too.
  fSettingsPath->SetFileFilter(
      c.Mode() == TScheduleDialogMode::KorvalinFileSearch
          ? ResStr("Settings files") + QStringLiteral("|*.xml|") + ResStr("All files") + QStringLiteral("|*")
          : ResStr("Settings files") + QStringLiteral("|*.xml;*.zip|") + ResStr("All files") + QStringLiteral("|*"));
  // In the data life cycle mode the choice of no operation is taken away. The button belongs to
  // the shared frame and is found by its object name, so a frame without it is simply left as it
  // is.
  if (auto* lNoOperation = fMoveFrame->findChild<QRadioButton*>(QStringLiteral("NoOperationRadioButton")))
    lNoOperation->setVisible(c.Mode() != TScheduleDialogMode::DataLifeCycle);
  // This also empties the edit text, which is why the constructor and Save call LoadControls
  // afterwards to bring SortBy back.
  fSortByCombo->clear();
  if (c.Mode() == TScheduleDialogMode::KorvalinFileSearch)
    fSortByCombo->addItem(ResStr(cNoSorting));
  for (const char* lColumn :
       {"Name", "Path", "Size", "Allocated", "Files", "Last Change", "Last Access", "Creation Date"})
    fSortByCombo->addItem(ResStr(lColumn));
  // In these modes the dialog produces a command line for its caller, so it is a normal OK and
  // Cancel dialog with a title of its own.
  if (c.Mode() == TScheduleDialogMode::AutomatedReporting || c.Mode() == TScheduleDialogMode::DataLifeCycle) {
    setWindowTitle(TSchedulerDialogCore::Caption(c.Mode()));
    OKButton()->setText(ResStr("&OK"));
    CancelButton()->setText(ResStr("&Cancel"));
  }
  fLoading = lWasLoading;
}

bool TSchedulerForm::eventFilter(QObject* pWatched, QEvent* pEvent)
{
  // Enter in the list edits the first selected task.
  if (pWatched == fTasksList && pEvent->type() == QEvent::KeyPress) {
    const auto* lKey = static_cast<QKeyEvent*>(pEvent);
    if ((lKey->key() == Qt::Key_Return || lKey->key() == Qt::Key_Enter) && lKey->modifiers() == Qt::NoModifier) {
      EditTask(false);
      // The key counts as handled and goes no further, neither to the table nor to the dialog
      // around it.
      return true;
    }
  }
  return TQivOptionDlg::eventFilter(pWatched, pEvent);
}

// Copies the core into every control, then refreshes what depends on them. The reference c points
// at the live settings and not at a copy: without fLoading the first changed widget would run
// ReadControls and overwrite the values still waiting to be shown with those of widgets not filled
// yet.
void TSchedulerForm::LoadControls()
{
  fLoading = true;
  const TScheduledCommandLine& c = fCore->Controls();
  for (int lExport = 0; lExport < cScheduledExportCount; ++lExport) {
    fExportBoxes[lExport]->setChecked(c.ExportChecked[lExport]);
    fExportPaths[lExport]->SetPath(c.ExportPath[lExport]);
  }
  fEMailBox->setChecked(c.EMailChecked);
  fEMailEdit->setText(c.EMail);
  (c.SheetNameSelected ? fSheetNameRadio : fAutoSheetNameRadio)->setChecked(true);
  fSheetNameEdit->setText(c.SheetName);
  fAttachBox->setChecked(c.AttachChecked);
  fExpandableBox->setChecked(c.ExpandableReport);
  fResultsOnlyBox->setChecked(c.EmailIfResultsFound);
  (c.Append ? fAppendRadio : fOverwriteRadio)->setChecked(true);
  fWithDateBox->setChecked(c.ExportWithDate);
  (c.FullExpand ? fFullExpandRadio : fToLevelRadio)->setChecked(true);
  fLevelEdit->setValue(int(c.ExpandLevel));
  // ExportedElements is a set of bits; the bit for folders has no test here because its box is
  // fixed.
  fSingleFilesBox->setChecked(c.ExportedElements & cExportSingleFiles);
  fFilesNodeBox->setChecked(c.ExportedElements & cExportFilesNode);

  fPathEditDir->setText(c.ScanPaths);
  fSettingsBox->setChecked(c.SettingsChecked);
  fSettingsPath->SetPath(c.SettingsPath);
  fArchiveBox->setChecked(c.ArchiveBitFilesOnly);
  fExcludeBox->setChecked(c.ExcludeChecked);
  fExcludeEdit->SetText(c.ExcludePatterns);
  fIncludeBox->setChecked(c.IncludeChecked);
  fIncludeEdit->SetText(c.IncludePatterns);
  fHideSmallBox->setChecked(c.HideSmallFoldersChecked);
  // The stored size is 64 bits wide and the spin box 32. A size of 3221225472 bytes is shown as
  // 2147483647 instead of turning negative in the cast.
  fHideSmallEdit->setValue(int(std::min<int64_t>(c.HideSmallFoldersSize, 2147483647)));
  fSizeUnitCombo->setCurrentIndex(c.SizeUnitIndex);
  fSortByCombo->setCurrentText(c.SortBy);
  fIncludeUnitsBox->setChecked(c.IncludeSizeUnits);

  fMoveFrame->Apply(c.FileOperation);

  fGroupScansBox->setChecked(c.GroupScans);
  fNoGuiBox->setChecked(c.NoGui);
  fTitleBox->setChecked(c.TitleChecked);
  fTitleEdit->setText(c.Title);
  fCompareBox->setChecked(c.CompareChecked);
  fComparePath->SetPath(c.ComparePath);
  // Relies on the entries of the box being in the order of the enumeration, as MakeAdvancedPage
  // adds them.
  fSeparatorCombo->setCurrentIndex(int(c.ListSeparator));
  fRecycleBinBox->setChecked(c.EmptyRecycleBin);
  fCustomCmdEdit->setText(c.CustomParameters);

  const TSchedulePageCore& s = fCore->Schedule();
  fStartDate->setDate(s.StartDate);
  fStartTime->setTime(s.StartTime);
  fOnceRadio->setChecked(s.Kind == TSchedulePageCore::TKind::Once);
  fDailyRadio->setChecked(s.Kind == TSchedulePageCore::TKind::Daily);
  fWeeklyRadio->setChecked(s.Kind == TSchedulePageCore::TKind::Weekly);
  fMonthlyRadio->setChecked(s.Kind == TSchedulePageCore::TKind::Monthly);
  fMonthDayRadio->setChecked(s.MonthlyForm == TSchedulePageCore::TMonthlyForm::OnDays);
  fMonthWeekRadio->setChecked(s.MonthlyForm == TSchedulePageCore::TMonthlyForm::OnWeek);
  fDailySpin->setValue(s.DailyInterval);
  fWeeklyCombo->setCurrentIndex(s.WeeklyDay);
  fMonthWeekCombo->setCurrentIndex(s.MonthWeek);
  // Bit n stands for day n + 1. A value of 16385 is 1 + 16384, bits 0 and 14, and ticks the days 1
  // and 15.
  for (int lDay = 0; lDay < 31; ++lDay)
    fMonthDays->SetChecked(lDay, s.MonthDays & (1u << lDay));
  // Bit 0 is Sunday here. A value of 34 is 2 + 32, bits 1 and 5, and ticks Monday and Friday.
  for (int lDay = 0; lDay < 7; ++lDay)
    fMonthWeekDays->SetChecked(lDay, s.WeekDays & (1u << lDay));
  // From here on changes by the user count again. The two calls below do the work that
  // ControlsChanged skipped while the flag was set.
  fLoading = false;
  UpdateEnabled();
  UpdateState();
}

// The counterpart of LoadControls: it takes over all controls at once, whichever changed, so no
// handler needs to know its own field. A control added to the dialog has to appear in both
// methods, or its value is lost at the next load.
void TSchedulerForm::ReadControls()
{
  TScheduledCommandLine& c = fCore->Controls();
  for (int lExport = 0; lExport < cScheduledExportCount; ++lExport) {
    c.ExportChecked[lExport] = fExportBoxes[lExport]->isChecked();
    c.ExportPath[lExport] = fExportPaths[lExport]->Path();
  }
  c.EMailChecked = fEMailBox->isChecked();
  c.EMail = fEMailEdit->text();
  c.SheetNameSelected = fSheetNameRadio->isChecked();
  c.SheetName = fSheetNameEdit->text();
  c.AttachChecked = fAttachBox->isChecked();
  c.ExpandableReport = fExpandableBox->isChecked();
  c.EmailIfResultsFound = fResultsOnlyBox->isChecked();
  c.Append = fAppendRadio->isChecked();
  c.ExportWithDate = fWithDateBox->isChecked();
  c.FullExpand = fFullExpandRadio->isChecked();
  c.ExpandLevel = fLevelEdit->value();
  // The set is built anew each time: folders always, the other two by their boxes. With "Single
  // Files" alone ticked the result is cExportFolders | cExportSingleFiles.
  c.ExportedElements = cExportFolders | (fSingleFilesBox->isChecked() ? cExportSingleFiles : 0) |
                       (fFilesNodeBox->isChecked() ? cExportFilesNode : 0);

  c.ScanPaths = fPathEditDir->text();
  c.SettingsChecked = fSettingsBox->isChecked();
  c.SettingsPath = fSettingsPath->Path();
  c.ArchiveBitFilesOnly = fArchiveBox->isChecked();
  c.ExcludeChecked = fExcludeBox->isChecked();
  c.ExcludePatterns = fExcludeEdit->Edit()->text();
  c.IncludeChecked = fIncludeBox->isChecked();
  c.IncludePatterns = fIncludeEdit->Edit()->text();
  c.HideSmallFoldersChecked = fHideSmallBox->isChecked();
  c.HideSmallFoldersSize = fHideSmallEdit->value();
  c.SizeUnitIndex = fSizeUnitCombo->currentIndex();
  c.SortBy = fSortByCombo->currentText();
  c.IncludeSizeUnits = fIncludeUnitsBox->isChecked();

  fMoveFrame->AssignTo(c.FileOperation);

  c.GroupScans = fGroupScansBox->isChecked();
  c.NoGui = fNoGuiBox->isChecked();
  c.TitleChecked = fTitleBox->isChecked();
  c.Title = fTitleEdit->text();
  c.CompareChecked = fCompareBox->isChecked();
  c.ComparePath = fComparePath->Path();
  // currentIndex is -1 when nothing is selected; this becomes 0, the first separator, because -1
  // is no value of the enumeration.
  c.ListSeparator = TScheduledListSeparator(std::max(0, fSeparatorCombo->currentIndex()));
  c.EmptyRecycleBin = fRecycleBinBox->isChecked();
  c.CustomParameters = fCustomCmdEdit->text();

  TSchedulePageCore& s = fCore->Schedule();
  s.StartDate = fStartDate->date();
  s.StartTime = fStartTime->time();
  // The first checked button decides. None remains for a page on which no interval has been
  // chosen.
  s.Kind = fOnceRadio->isChecked()      ? TSchedulePageCore::TKind::Once
           : fDailyRadio->isChecked()   ? TSchedulePageCore::TKind::Daily
           : fWeeklyRadio->isChecked()  ? TSchedulePageCore::TKind::Weekly
           : fMonthlyRadio->isChecked() ? TSchedulePageCore::TKind::Monthly
                                        : TSchedulePageCore::TKind::None;
  s.MonthlyForm = fMonthDayRadio->isChecked()    ? TSchedulePageCore::TMonthlyForm::OnDays
                  : fMonthWeekRadio->isChecked() ? TSchedulePageCore::TMonthlyForm::OnWeek
                                                 : TSchedulePageCore::TMonthlyForm::None;
  s.DailyInterval = fDailySpin->value();
  s.WeeklyDay = fWeeklyCombo->currentIndex();
  s.MonthWeek = fMonthWeekCombo->currentIndex();
  // The mask starts from zero, so that days unticked since the last reading drop out. Ticking 1
  // and 15 gives 1 + 16384 = 16385.
  s.MonthDays = 0;
  for (int lDay = 0; lDay < 31; ++lDay)
    if (fMonthDays->GetChecked(lDay))
      s.MonthDays |= 1u << lDay;
  s.WeekDays = 0;
  for (int lDay = 0; lDay < 7; ++lDay)
    if (fMonthWeekDays->GetChecked(lDay))
      s.WeekDays |= 1u << lDay;
}

// Every control reports here. The order matters: UpdateEnabled and UpdateState work from the core,
// so the widgets must have been read into it before.
void TSchedulerForm::ControlsChanged()
{
  if (fLoading)
    return;
  ReadControls();
  UpdateEnabled();
  UpdateState();
}

// Derives the enabled state of the controls from the core, not from the widgets, so it is correct
// after loading as well as after a click. Controls are disabled but keep their values.
void TSchedulerForm::UpdateEnabled()
{
  const TScheduledCommandLine& c = fCore->Controls();
  for (int lExport = 0; lExport < cScheduledExportCount; ++lExport)
    fExportPaths[lExport]->setEnabled(c.ExportChecked[lExport]);
  fEMailEdit->setEnabled(c.EMailChecked);
  fAttachBox->setEnabled(c.AttachEnabled());
  fResultsOnlyBox->setEnabled(c.EmailIfResultsFoundEnabled());
  fExpandableBox->setEnabled(c.ExpandableReportEnabled());
  fSheetNameRadio->setEnabled(c.ExportChecked[seExcel]);
  fAutoSheetNameRadio->setEnabled(c.ExportChecked[seExcel]);
  fSheetNameEdit->setEnabled(c.SheetNameEnabled());
  fAppendRadio->setEnabled(c.OverwriteChoiceEnabled());
  fOverwriteRadio->setEnabled(c.OverwriteChoiceEnabled());
  fLevelEdit->setEnabled(!c.FullExpand);
  fSettingsPath->setEnabled(c.SettingsChecked);
  fExcludeEdit->setEnabled(c.ExcludeChecked);
  fIncludeEdit->setEnabled(c.IncludeChecked);
  fHideSmallEdit->setEnabled(c.HideSmallFoldersChecked);
  fTitleEdit->setEnabled(c.TitleChecked);
  fComparePath->setEnabled(c.CompareChecked);
  fRecycleBinBox->setEnabled(c.EmptyRecycleBinEnabled);

  const TSchedulePageCore& s = fCore->Schedule();
  // This sweep treats all controls of the group alike, and the lines below then refine single
  // ones. The order cannot be turned round, since the sweep would enable the interval fields of
  // the radio buttons that are not chosen. Direct children are enough, because a disabled parent
  // disables what is inside it.
  for (QWidget* lControl : fScheduleGroup->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    lControl->setEnabled(!s.Locked);
  fDailySpin->setEnabled(s.DailyIntervalEnabled());
  for (QWidget* lLabel : fDailyLabels)
    lLabel->setEnabled(s.DailyIntervalEnabled());
  fWeeklyCombo->setEnabled(s.WeeklyDayEnabled());
  for (QWidget* lLabel : fWeeklyLabels)
    lLabel->setEnabled(s.WeeklyDayEnabled());
  fMonthDayRadio->setEnabled(s.MonthlyFormsEnabled());
  fMonthWeekRadio->setEnabled(s.MonthlyFormsEnabled());
  fMonthDays->setEnabled(s.MonthDaysEnabled());
  fMonthWeekCombo->setEnabled(s.MonthWeekEnabled());
  fMonthWeekDays->setEnabled(s.MonthWeekEnabled());
  fModifyScheduleButton->setVisible(s.Locked);
  fUnsupportedNotice->setVisible(s.Locked);
  fUnsupportedNotice->setText(TSchedulePageCore::UnsupportedTitle() + QStringLiteral("\n") +
                              TSchedulePageCore::UnsupportedText());
}

// Decides between the two faces of the dialog: the list of existing tasks, and the pages that
// describe one task.
bool TSchedulerForm::IsListPageActive() const
{
  return SelectedItemIndex() == siListOfTasks;
}

// Brings the derived parts up to date for the active page. It runs on a page change, after every
// control change and after F5.
void TSchedulerForm::UpdateState()
{
  const bool lList = IsListPageActive();
  if (lList) {
    // The tasks are read again each time, so a task that was just saved shows up as soon as the
    // page opens.
    fCore->TaskList().Refill();
  } else {
    fCommandLineMemo->setPlainText(fCore->MemoText());
  }
  Header()->SetDescription(fCore->HeaderDescription(lList));
  // On the list page nothing is being described that could be saved.
  OKButton()->setEnabled(!lList);
  // Last, because the actions depend on the rows and selection left by the refill and on the text
  // just put into the memo.
  UpdateActions();
}

// Gives the selected rows from top to bottom. Qt does not promise that order: with row 5 clicked
// before row 2, sorting makes the result 2, 5, so that the first entry is the upper task.
QList<int> TSchedulerForm::SelectedRows() const
{
  QList<int> lRows;
  // A view has no selection model before a model is set; the result is then empty.
  if (!fTasksList->selectionModel())
    return lRows;
  for (const QModelIndex& lIndex : fTasksList->selectionModel()->selectedRows())
    lRows << lIndex.row();
  std::sort(lRows.begin(), lRows.end());
  return lRows;
}

void TSchedulerForm::UpdateActions()
{
  const QList<int> lRows = SelectedRows();
  TScheduledTaskListCore& lList = fCore->TaskList();
  const bool lOnList = IsListPageActive();
  // The selection in the table survives a change of page, so a suitable selection alone is not
  // enough; the list must also be in view.
  fEditTaskAction->setEnabled(lOnList && lList.CanEdit(lRows));
  fDuplicateTaskAction->setEnabled(lList.CanDuplicate(lRows));
  fDeleteTaskAction->setEnabled(lOnList && lList.CanEdit(lRows));
  fActivateAction->setEnabled(lOnList && lList.CanEdit(lRows));
  // With nothing selected there is no state to name, so the caption and hint of the last selection
  // stay on the disabled action.
  if (!lRows.isEmpty()) {
    fActivateAction->setText(lList.ActivateCaption(lRows));
    fActivateAction->setToolTip(lList.ActivateHint(lRows));
  }
  fExecuteAction->setEnabled(lList.CanExecute(lRows));
  fExecuteAction->setText(lList.ExecuteCaption(lRows));
  // The hint is chosen by comparing the caption with the translated "&Stop". It depends on
  // ExecuteCaption returning exactly that text, mnemonic included.
  fExecuteAction->setToolTip(fExecuteAction->text() == ResStr("&Stop") ? ResStr("Stop the selected Task(s)")
                                                                       : ResStr("Execute the selected Task(s) now"));
  const bool lHaveCommandLine = !fCore->BuildCommandLine().isEmpty();
  fCopyCommandLineAction->setEnabled(!fCommandLineMemo->toPlainText().isEmpty());
  fSaveScriptAction->setEnabled(lHaveCommandLine);
  fTestCommandLineAction->setEnabled(lHaveCommandLine);
}

// Loads the first selected task, or a copy of it, into the pages. The task list core does the
// reading and returns false when there is nothing to load, in which case the dialog is left
// unchanged.
void TSchedulerForm::EditTask(bool pCopy)
{
  QString lCommandLine;
  TTriggerOptions lTrigger;
  const QList<int> lRows = SelectedRows();
  const bool lLoaded = pCopy ? fCore->TaskList().DuplicateTask(lRows, lCommandLine, lTrigger)
                             : fCore->TaskList().EditTask(lRows, lCommandLine, lTrigger);
  if (!lLoaded)
    return;
  // A task that cannot be shown (a schedule the page has no controls for) loads nothing.
  const TScheduledCommandLine lControls = fCore->Controls();
  // Copies by value, so that assigning them back restores the state before the attempt.
  const TSchedulePageCore lSchedule = fCore->Schedule();
  try {
    // Two steps, of which the second can throw when the first has already replaced the settings.
    // Both parts are therefore put back together, and the name of the edited task is cleared so
    // that no task stays marked as being edited.
    fCore->SetCommandLine(lCommandLine);
    fCore->Schedule().SetTriggerOptions(lTrigger);
  } catch (const std::exception& lError) {
    fCore->Controls() = lControls;
    fCore->Schedule() = lSchedule;
    fCore->TaskList().SetEditingTaskName({});
    TDialog::ShowError(lError, QString(), true);
    return;
  }
  // Reached only with both parts loaded. The controls are filled first, then the page is shown and
  // the focus goes to the paths.
  LoadControls();
  SelectOptionsPage(siOptions);
  fPathEditDir->setFocus();
}

// ---- showing and saving -------------------------------------------------------------------

void TSchedulerForm::FormShow()
{
  UpdateState();
}

// Prepares what depends on the moment of showing and then hands over to the base class, which runs
// the dialog.
void TSchedulerForm::ShowModal(int pPageIndex)
{
  fSettingsPath->SetDialogTitle(ResStr("Choose your %1 Options")
                                    .arg(fCore->Mode() == TScheduleDialogMode::KorvalinFileSearch
                                             ? ResStr("File Search")
                                             : TPath::ApplicationTitle()));
  // The start date and time are preset from the clock when the dialog opens and not when it is
  // constructed. LoadControls has to follow, or the schedule page would keep the old values and
  // the next ControlsChanged would write them back.
  fCore->Schedule().SetDefaults(QDateTime::currentDateTime());
  LoadControls();
  TQivOptionDlg::ShowModal(pPageIndex);
}

// Adds the refresh to the base method, so that a jump made by code shows current data just as a
// click on the page does.
void TSchedulerForm::SelectOptionsPage(int pIndex)
{
  TQivOptionDlg::SelectOptionsPage(pIndex);
  UpdateState();
}

void TSchedulerForm::OKBtnClick()
{
  // Set before Save, which withdraws it when the check fails. The order matters: set afterwards,
  // it would override the refusal and the dialog would close on invalid settings.
  SetModalResult(mrOk);
  Save();
  // Saving a task never closes the dialog: "Close" does.
  if (fCore->Mode() == TScheduleDialogMode::KorvalinMain || fCore->Mode() == TScheduleDialogMode::KorvalinFileSearch)
    SetModalResult(mrNone);
  else if (ModalResult() == mrOk)
    close();
}

// Has two outcomes. In the reporting and data life cycle modes it checks the settings and keeps
// the command line for ShowScheduler; in the others it has the core store a task and then shows it
// in the list.
void TSchedulerForm::Save()
{
  ReadControls();
  const TScheduleDialogMode lMode = fCore->Mode();
  if (lMode == TScheduleDialogMode::AutomatedReporting || lMode == TScheduleDialogMode::DataLifeCycle) {
    const TSchedulerCheck lCheck = fCore->ValidateSettings();
    if (!lCheck.Passed()) {
      TDialog::Show(lCheck.Message, dtWarning, TQivDialogButtons{dbOk}, drOk);
      SelectOptionsPage(lCheck.Item);
      // Takes back the mrOk of OKBtnClick, so that the dialog stays open on the page with the
      // problem.
      SetModalResult(mrNone);
      return;
    }
    fResultCommandLine = fCore->BuildCommandLine();
    return;
  }
  TSchedulerCheck lCheck;
  // The wait cursor covers the saving alone and is restored before any of the message dialogs
  // below opens.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const TSchedulerSaveResult lResult = fCore->SaveTask(QDateTime::currentDateTime(), lCheck);
  QApplication::restoreOverrideCursor();
  // The check comes first: a failed one means the settings need correcting and leads to their
  // page, while a result that is not saved is an error of the saving itself and is reported with
  // its text.
  if (!lCheck.Passed()) {
    TDialog::Show(lCheck.Message, dtWarning, TQivDialogButtons{dbOk}, drOk);
    SelectOptionsPage(lCheck.Item);
    return;
  }
  if (!lResult.Saved) {
    TDialog::ShowError(ResStr("The task could not be saved."), lResult.Error);
    return;
  }
  TDialog::Show(lResult.Information, dtInformation, TQivDialogButtons{dbOk}, drOk);
  // Refreshes the captions and the visibility from the core after the save. It empties the sort
  // box, so LoadControls has to come right after.
  ApplyMode();
  LoadControls();
  // Opens the list, which UpdateState refills on the way, so the saved task can be seen at once.
  SelectOptionsPage(siListOfTasks);
}
