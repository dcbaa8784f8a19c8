/*
 * Builds the search options dialog and carries values between its controls and a core object that
 * holds the settings. The constructor makes the pages from the core's tables of navigation items
 * and bindings, and the signal handlers connected there write each change straight to the core
 * under the binding's control name. Showing the form loads the core and fills the controls, with
 * fLoading set so that filling is not taken for editing. The filter editor, the file groups and
 * the mail, sign-in and language parts are not bindings: they are filled when shown and collected
 * in Save before or after the core saves. Closing drops the file group editor and cancels the
 * core, and a provider at the end creates one form and hands it out again on later requests.
 */
#include "gui/search/Search.UI.Options.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/logging/Qiv.Dialogs.Input.h"
#include "core/logging/Qiv.Dialogs.h"
#include "gui/expressionbuilder/Qiv.UI.ExpressionBuilder.h"
#include "gui/options/Korvalin.UI.AzureConfigurationFrame.h"
#include "gui/options/Korvalin.UI.FileGroupEdit.h"
#include "gui/options/Korvalin.UI.MailFrame.h"
#include "gui/options/Korvalin.UI.OptionsPage.h"
#include "gui/options/Qiv.UI.DateFormatComboBox.h"
#include "gui/shell/QivControls.PathEdit.h"
#include "search/settings/Search.Options.GlobalSearch.h"
#include "search/settings/Search.Options.h"
#include "settings/Korvalin.Options.h"
#include "windows/options/Korvalin.UI.AzureConfigurationFrame.Core.h"
#include "windows/options/Korvalin.UI.FileGroupEdit.Core.h"
#include "windows/options/Korvalin.UI.MailFrame.Core.h"
#include "windows/options/Korvalin.UI.Options.Core.h"

#include <QAbstractItemView>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Shared by all instances of the form: the constructor resets it to 0 and FormClose stores the
// selected item, so it describes the form closed last.
int gLastSearchOptionsPageIndex = 0;

} // namespace

int LastSearchOptionsPageIndex()
{
  return gLastSearchOptionsPageIndex;
}

// The three cores are created in the initializer list because MakePage, called in the body,
// already hands the frame cores to the frames. Ownership of the cores stays with the form; the
// frames get plain pointers.
TSearchOptionsForm::TSearchOptionsForm(TGlobalOptions* pMain, TGlobalSearchOptions* pWindow, TFileSearchOptions* pFiles,
                                       TSearchOptionsDialogCore::TSearchSettingsWriter pWriteSearchSettings)
    : fCore(std::make_unique<TSearchOptionsDialogCore>(pMain, pWindow, pFiles, std::move(pWriteSearchSettings)))
    , fEmailFrameCore(std::make_unique<TEmailFrameCore>())
    , fSignInFrameCore(std::make_unique<TAzureConfigFrameCore>())
{
  setObjectName(QStringLiteral("SearchOptionsForm"));
  gLastSearchOptionsPageIndex = 0;
  // Held in a replaceable function so that the rename action can get its answer without this input
  // dialog. It returns whether a name was given and passes the name back through pValue.
  AskName = [](const QString& pCaption, const QString& pPrompt, QString& pValue) {
    return TInputQuery::QueryString(pCaption, pPrompt, pValue);
  };
  TNavigationGroups lGroups;
  for (int lIndex = 0; lIndex < TSearchOptionsDialogCore::Groups().size(); ++lIndex) {
    TNavigationGroup lGroup;
    lGroup.Caption = TSearchOptionsDialogCore::Groups().at(lIndex).Caption;
    lGroup.Description = TSearchOptionsDialogCore::Groups().at(lIndex).Description;
    // An entry's Group is used as an index into Groups(), so a group's position in that table is
    // its identity. Reordering the groups means renumbering the entries that refer to them.
    lGroup.GroupIndex = lIndex;
    lGroups.append(lGroup);
  }
  TNavigationItems lItems;
  for (const TSearchOptionsNavigationItem& lEntry : TSearchOptionsDialogCore::Items()) {
    TNavigationItem lItem;
    lItem.SetCaption(lEntry.Caption);
    lItem.GroupIndex = lEntry.Group;
    // The sheet name given here is the same one AddPage gets below, which ties the navigation
    // entry to its page.
    lItem.SetFocusControlName(lEntry.Sheet);
    lItems.append(lItem);
  }
  SetNavigation(TSearchOptionsDialogCore::Caption(), lGroups, lItems);
  for (const TSearchOptionsNavigationItem& lEntry : TSearchOptionsDialogCore::Items())
    AddPage(lEntry.Sheet, MakePage(lEntry.Page), lEntry.HelpContext);
}

TSearchOptionsForm::~TSearchOptionsForm() = default;

// Creates one control per binding, registers it by name in fControls and connects it to the core.
// The controls get no settings here; ShowValues fills them later and relies on the widget type
// chosen for each kind.
QWidget* TSearchOptionsForm::MakePage(TSearchOptionsPage pPage)
{
  TOptionsPageLayout lPage(fControls);
  QWidget* lContent = lPage.Content();
  QVBoxLayout* lLayout = lPage.Layout();
  QHash<QString, QFormLayout*> lGroups;
  for (const TSearchOptionBinding& lBinding : TSearchOptionsDialogCore::Bindings(pPage)) {
    QFormLayout* lForm = lPage.Form(lBinding.Group, lBinding.Control);
    // Remembered by group caption so that the explaining label further down can be added to a form
    // that the bindings created. Bindings of one group simply write the same key again.
    lGroups.insert(lBinding.Group, lForm);
    const QString lText = OptionsAccessibleText(lBinding.Caption);
    // The handlers outlive this loop, so they capture a copy of the name and not the binding.
    const QString lName = lBinding.Control;
    switch (lBinding.Kind) {
    case TSearchOptionKind::Check: {
      auto* lBox = lPage.AddCheck(lForm, lName, lBinding.Caption);
      connect(lBox, &QCheckBox::toggled, this, [this, lName](bool pOn) {
        if (!fLoading)
          fCore->SetValue(lName, pOn);
      });
      break;
    }
    case TSearchOptionKind::Number: {
      auto* lSpin = lPage.AddNumber(lForm, lName, lBinding.Caption, lBinding.Minimum, lBinding.Maximum);
      connect(lSpin, &QSpinBox::valueChanged, this, [this, lName](int pValue) {
        if (!fLoading)
          fCore->SetValue(lName, pValue);
      });
      break;
    }
    case TSearchOptionKind::Choice: {
      TDateFormatComboBox* lDates = nullptr;
      // This one choice needs its own combo box class, which is passed to AddChoice; for the
      // others lDates stays null.
      if (lName == QLatin1String("DateFormatComboBox")) {
        // Its entries are the formats in the order of their values, each an example.
        lDates = new TDateFormatComboBox(lContent);
        lDates->SetAvailableDateFormats(OptionsDialogDateFormats());
        lDates->SetCurrentDateFormat(dfDate);
      }
      auto* lCombo = lPage.AddChoice(lForm, lName, lBinding.Caption, lBinding.Items, lDates);
      // A combo box reports index -1 when it has no current entry. That is not a value to store,
      // so only indexes from 0 up reach the core.
      connect(lCombo, &QComboBox::currentIndexChanged, this, [this, lName](int pIndex) {
        if (!fLoading && pIndex >= 0)
          fCore->SetValue(lName, pIndex);
      });
      break;
    }
    case TSearchOptionKind::Radio: {
      // Button ids equal the positions in Controls, so the stored value is the index of the
      // checked button: with three buttons, checking the last one stores 2. ShowValues reads the
      // value back by the same rule.
      QList<int> lIds;
      for (int lIndex = 0; lIndex < lBinding.Controls.size(); ++lIndex)
        lIds.append(lIndex);
      auto* lGroup = lPage.AddRadio(lForm, lBinding.Controls, lBinding.Items, lIds, QString(),
                                    OptionsAccessibleText(lBinding.Group));
      // Moving from button 0 to button 1 gives two signals, off for 0 and on for 1. Only the
      // second is used, so the core gets the single value 1 under the name of the binding, not of
      // the button.
      connect(lGroup, &QButtonGroup::idToggled, this, [this, lName](int pIndex, bool pOn) {
        if (fLoading || !pOn)
          return;
        fCore->SetValue(lName, pIndex);
        if (lName == QLatin1String("InheritThreadOptionsRadioButton"))
          UpdateThreadControls();
        // The value must be in the core before this call, because the level is read back from the
        // core and not from the buttons.
        if (lName == QLatin1String(TSearchOptionsDialogCore::cApplicationModeControl))
          ApplyUILevelToControls();
        // The saved settings take the path their edit shows.
        if (lName == QLatin1String("LoadLastSearchSettingsRadioButton") && pIndex == 1)
          if (auto* lEdit = qobject_cast<QLineEdit*>(Control(QStringLiteral("SavedSearchOptionsPathEdit"))))
            fCore->SetValue(QStringLiteral("SavedSearchOptionsPathEdit"), lEdit->text());
      });
      break;
    }
    case TSearchOptionKind::Text: {
      auto* lPath = new TQivPathEdit(lContent);
      // The outer widget takes a derived name because the plain binding name goes to the line edit
      // inside it, registered below. ShowValues casts the control of that name to QLineEdit.
      lPath->setObjectName(lName + QStringLiteral("Panel"));
      lPath->SetFileFilter(ResStr("XML files (*.xml)") + QStringLiteral("|*.xml|") + ResStr("All files (*)") +
                           QStringLiteral("|*"));
      lPath->SetDialogTitle(lText);
      lPath->setAccessibleName(lText);
      // Without the fLoading check, filling the edit in ShowValues would itself choose the saved
      // settings. Checking the button runs the radio handler above if it was not checked yet; if
      // it was, no toggle follows and only the path is stored.
      connect(lPath, &TQivPathEdit::Changed, this, [this, lName, lPath] {
        if (fLoading)
          return;
        fCore->SetValue(lName, lPath->Path());
        // Editing the path chooses the saved settings.
        if (auto* lButton = qobject_cast<QRadioButton*>(Control(QStringLiteral("LoadSavedSettingsRadioButton"))))
          lButton->setChecked(true);
      });
      lPage.Enter(lPath->Edit(), lName, lBinding.Caption);
      lForm->addRow(lPath);
      break;
    }
    }
  }
  AddFrames(pPage, lLayout, lContent);
  // The label is added only if some binding of this page used exactly this translated caption as
  // its group; otherwise value() gives null and the label is left out.
  if (pPage == sopSearchEngine) {
    // The two modes of the search configuration, explained.
    if (QFormLayout* lForm = lGroups.value(ResStr("Search configuration mode"))) {
      auto* lExplained = new QLabel(
          ResStr("Individual:") + QStringLiteral("\n") + ResStr("• \"Start\" only starts the current search") +
              QStringLiteral("\n") + ResStr("• Search paths are defined for each search configuration individually") +
              QStringLiteral("\n") + ResStr("Combined:") + QStringLiteral("\n") +
              ResStr("• Shows a checkbox for each search configuration") + QStringLiteral("\n") +
              ResStr("• \"Start\" will run every search configuration that is checkmarked") + QStringLiteral("\n") +
              ResStr("• Search paths are shared between all search configurations"),
          lContent);
      lExplained->setObjectName(QStringLiteral("SearchConfigurationModeLabel"));
      lExplained->setWordWrap(true);
      lForm->addRow(lExplained);
    }
  } else if (pPage == sopExcludeFilter) {
    AddExcludeFilterPage(lLayout, lContent);
  } else if (pPage == sopFileGroups) {
    // The frame has no editor yet. ShowValues gives it one at each showing and FormClose takes it
    // away.
    fFileGroupsEditFrame = new TFileGroupsEditFrame(lContent);
    fFileGroupsEditFrame->setObjectName(QStringLiteral("FileGroupsEditFrame"));
    fFileGroupsEditFrame->SetConfirmDelete(false);
    fFileGroupsEditFrame->setMinimumHeight(360);
    lLayout->addWidget(fFileGroupsEditFrame, 1);
  } else if (pPage == sopTemplates) {
    AddTemplatesPage(lLayout, lContent);
  }
  // These three pages hold a widget with stretch 1 that takes the spare height. The other pages
  // need the stretch at the end to keep their groups at the top.
  if (pPage != sopFileGroups && pPage != sopTemplates && pPage != sopExcludeFilter)
    lLayout->addStretch(1);
  return lContent;
}

// Adds the parts that are not described by bindings. They are registered in fControls by name as
// well, but ShowValues fills them separately through their own cores or methods.
void TSearchOptionsForm::AddFrames(TSearchOptionsPage pPage, QVBoxLayout* pLayout, QWidget* pContent)
{
  if (pPage == sopEmail) {
    fEmailFrame = new TEmailFrame(fEmailFrameCore.get(), pContent);
    fEmailFrame->setObjectName(QStringLiteral("EmailFrame"));
    fControls.insert(QStringLiteral("EmailFrame"), fEmailFrame);
    pLayout->addWidget(fEmailFrame);
  } else if (pPage == sopSearchEngine) {
    fSignInFrame = new TAzureConfigFrame(fSignInFrameCore.get(), pContent);
    fSignInFrame->setObjectName(QStringLiteral("AzureConfigurationFrame"));
    fControls.insert(QStringLiteral("AzureConfigurationFrame"), fSignInFrame);
    pLayout->addWidget(fSignInFrame);
  } else if (pPage == sopView) {
    auto* lBox = new QGroupBox(ResStr("Language"), pContent);
    lBox->setObjectName(QStringLiteral("LanguageGroupBox"));
    auto* lBoxLayout = new QVBoxLayout(lBox);
    fLanguageComboBox = new TLanguageComboBox(lBox);
    fLanguageComboBox->setAccessibleName(ResStr("Language"));
    fLanguageComboBox->view()->setAccessibleName(ResStr("Language"));
    fControls.insert(QStringLiteral("UILanguageComboBox"), fLanguageComboBox);
    lBoxLayout->addWidget(fLanguageComboBox);
    pLayout->addWidget(lBox);
  }
}

// Moves what the mail and sign-in frames hold into the core's Main options. Save calls it before
// fCore->Save(), so that these values are already in Main when the core saves.
void TSearchOptionsForm::ApplyFramesToSettings()
{
  TGlobalOptions* lMain = fCore->Copies().Main;
  // Incomplete mail settings are kept as entered: the frame's answer does not stop OK.
  QString lMailError;
  fEmailFrameCore->TryApplySettings(lMailError);
  // Contents are assigned into the existing objects, which keeps the pointers held by Main
  // unchanged. If either side has no such object, that part is skipped.
  if (lMain->Mail() && fEmailFrameCore->Mail())
    lMain->Mail()->Assign(fEmailFrameCore->Mail());
  if (lMain->MailTransportSettings() && fEmailFrameCore->SMTPTransportSettings())
    lMain->MailTransportSettings()->Assign(fEmailFrameCore->SMTPTransportSettings());
  lMain->SetEmailTransportType(fEmailFrameCore->TransportType());
  fSignInFrameCore->ApplyFrameToOptions(lMain);
}

void TSearchOptionsForm::AddExcludeFilterPage(QVBoxLayout* pLayout, QWidget* pPage)
{
  auto* lApplyTo = new QGroupBox(ResStr("Apply global search filter to"), pPage);
  lApplyTo->setObjectName(QStringLiteral("ApplyToGroupBox"));
  auto* lApplyLayout = new QVBoxLayout(lApplyTo);
  fExcludeBoxesPanel = new QWidget(lApplyTo);
  fExcludeBoxesPanel->setObjectName(QStringLiteral("GlobalExcludeCheckboxesPanel"));
  // Giving the panel as parent installs the layout on it. FillExcludeFilterBoxes casts the panel's
  // layout to QHBoxLayout, so the two must be changed together. The panel stays empty until the
  // first showing.
  new QHBoxLayout(fExcludeBoxesPanel);
  lApplyLayout->addWidget(fExcludeBoxesPanel);
  pLayout->addWidget(lApplyTo);

  auto* lFilterBox = new QGroupBox(ResStr("Exclude the following files"), pPage);
  lFilterBox->setObjectName(QStringLiteral("GlobalExcludeGroupBox"));
  auto* lFilterLayout = new QVBoxLayout(lFilterBox);
  fExcludeEditor = new TExpressionBuilder(lFilterBox);
  fExcludeEditor->setObjectName(QStringLiteral("GlobalExcludeExpressionBuilder"));
  fExcludeEditor->setAccessibleName(ResStr("Exclude the following files"));
  fExcludeEditor->setToolTip(ResStr("Exclude files that match the following conditions"));
  fExcludeEditor->setMinimumHeight(240);
  lFilterLayout->addWidget(fExcludeEditor);
  pLayout->addWidget(lFilterBox, 1);
}

void TSearchOptionsForm::FillExcludeFilterBoxes()
{
  // Made anew for each showing: the advanced searches may have changed.
  qDeleteAll(fExcludeBoxes);
  fExcludeBoxes.clear();
  auto* lLayout = static_cast<QHBoxLayout*>(fExcludeBoxesPanel->layout());
  // Deleting the boxes takes them out of the layout, but the stretch added at the end of the last
  // filling is still there. Without this loop one more stretch would pile up at each showing.
  while (QLayoutItem* lItem = lLayout->takeAt(0))
    delete lItem;
  for (const TExcludeFilterTarget& lTarget : fCore->ExcludeFilterTargets()) {
    auto* lBox = new QCheckBox(lTarget.Caption, fExcludeBoxesPanel);
    lBox->setObjectName(lTarget.Control);
    // Only the accessible name falls back to a general text; the visible caption stays empty.
    lBox->setAccessibleName(lTarget.Caption.isEmpty() ? ResStr("Advanced Search") : lTarget.Caption);
    // Set before the signal is connected, so showing the present state does not write it back.
    // This handler has no fLoading check and depends on that order.
    lBox->setChecked(fCore->ExcludeFilterApplies(lTarget.ID));
    const TPresenterID lID = lTarget.ID;
    connect(lBox, &QCheckBox::toggled, this, [this, lID](bool pOn) { fCore->SetExcludeFilterApplies(lID, pOn); });
    lLayout->addWidget(lBox);
    fExcludeBoxes.append(lBox);
  }
  lLayout->addStretch(1);
}

// Builds the template list with its actions. Each action appears both in the list's context menu
// and as a button beside it, and after a change the list is filled again from the core.
void TSearchOptionsForm::AddTemplatesPage(QVBoxLayout* pLayout, QWidget* pPage)
{
  auto* lBox = new QGroupBox(ResStr("Manage templates"), pPage);
  lBox->setObjectName(QStringLiteral("TemplatesGroupBox"));
  auto* lRow = new QHBoxLayout(lBox);
  fTemplatesList = new QListWidget(lBox);
  fTemplatesList->setObjectName(QStringLiteral("TemplatesStringListView"));
  fTemplatesList->setAccessibleName(ResStr("Manage templates"));
  fTemplatesList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // With this policy the context menu consists of the actions added to the list, in the order they
  // are added, separators included.
  fTemplatesList->setContextMenuPolicy(Qt::ActionsContextMenu);
  lRow->addWidget(fTemplatesList, 1);
  auto* lButtons = new QVBoxLayout;
  lRow->addLayout(lButtons);
  pLayout->addWidget(lBox, 1);

  // Makes one action and its button. pName is the key in fTemplateActions and must stay unique
  // there; the button is named after it with "Button" at the end. pHint may be null, and then no
  // tooltip is set.
  const auto lAdd = [this, lBox, lButtons](const char* pName, const char* pCaption, const char* pHint,
                                           std::function<void()> pRun) {
    auto* lAction = new QAction(ResStr(pCaption), this);
    lAction->setObjectName(QString::fromLatin1(pName));
    if (pHint)
      lAction->setToolTip(ResStr(pHint));
    connect(lAction, &QAction::triggered, this, std::move(pRun));
    fTemplatesList->addAction(lAction);
    fTemplateActions.insert(lAction->objectName(), lAction);
    auto* lButton = new QPushButton(lAction->text(), lBox);
    lButton->setObjectName(lAction->objectName() + QStringLiteral("Button"));
    lButton->setAccessibleName(OptionsAccessibleText(lAction->text()));
    if (pHint)
      lButton->setToolTip(ResStr(pHint));
    // The button goes through the action, so pRun is connected only once and a disabled action
    // does nothing from either place.
    connect(lButton, &QPushButton::clicked, lAction, &QAction::trigger);
    // An action made here does not control the button's state by itself, so the button follows
    // each change. UpdateTemplateActions therefore only has to enable or disable the actions.
    connect(lAction, &QAction::changed, lButton, [lButton, lAction] { lButton->setEnabled(lAction->isEnabled()); });
    lButtons->addWidget(lButton);
  };
  lAdd("DeleteTemplateAction", "&Delete selected template(s)", "Delete selected template(s)", [this] {
    // The rows are those of the list, which FillTemplatesList keeps in the order of
    // TemplateRows(). Filling again without arguments leaves nothing selected.
    fCore->DeleteTemplates(SelectedTemplateRows());
    FillTemplatesList();
  });
  lAdd("RenameTemplateAction", "Rename selected template", nullptr, [this] {
    const QList<int> lRows = SelectedTemplateRows();
    if (lRows.isEmpty())
      return;
    // Only the topmost selected template is renamed. With rows 2 and 4 selected, row 2 gets the
    // new name and both rows are selected again afterwards.
    const Ref<TKRVFileMatchOptions> lTemplate = fCore->TemplateRows().at(lRows.first());
    // The prompt starts with the present title. If AskName is empty or returns false, neither the
    // core nor the list is touched.
    QString lName = lTemplate->Title;
    if (AskName && AskName(TSearchOptionsDialogCore::RenameCaption(lTemplate->Title),
                           TSearchOptionsDialogCore::RenamePrompt(lTemplate->Title), lName)) {
      fCore->RenameTemplate(lRows.first(), lName);
      FillTemplatesList(lRows);
    }
  });
  auto* lSeparator1 = new QAction(this);
  lSeparator1->setSeparator(true);
  fTemplatesList->addAction(lSeparator1);
  // The core returns the rows where the moved templates ended up, and these are selected again, so
  // the action can be repeated on the same templates.
  lAdd("MoveTemplateUpAction", "Move selected template(s) &up", "Move selected template(s) up one position",
       [this] { FillTemplatesList(fCore->MoveTemplatesUp(SelectedTemplateRows())); });
  lAdd("MoveTemplateDownAction", "Move selected template(s) &down", "Move selected template(s) down one position",
       [this] { FillTemplatesList(fCore->MoveTemplatesDown(SelectedTemplateRows())); });
  auto* lSeparator2 = new QAction(this);
  lSeparator2->setSeparator(true);
  fTemplatesList->addAction(lSeparator2);
  lAdd("ResetTemplatesAction", "&Reset to default", nullptr, [this] {
    fCore->ResetTemplates();
    FillTemplatesList();
  });
  lButtons->addStretch(1);
  connect(fTemplatesList, &QListWidget::itemSelectionChanged, this, &TSearchOptionsForm::UpdateTemplateActions);
}

QAction* TSearchOptionsForm::TemplateAction(const QString& pName) const
{
  return fTemplateActions.value(pName);
}

QList<int> TSearchOptionsForm::SelectedTemplateRows() const
{
  QList<int> lRows;
  for (const QModelIndex& lIndex : fTemplatesList->selectionModel()->selectedRows())
    lRows.append(lIndex.row());
  // The selection model gives rows in no promised order. After clicking row 3 and then adding row
  // 1 the result is still 1, 3, which the rename action needs to find the topmost row.
  std::sort(lRows.begin(), lRows.end());
  return lRows;
}

// Rebuilds the list from the core and selects the rows in pSelected. Clearing loses the old
// selection, so callers that want to keep it must pass it.
void TSearchOptionsForm::FillTemplatesList(const QList<int>& pSelected)
{
  fTemplatesList->clear();
  for (const Ref<TKRVFileMatchOptions>& lTemplate : fCore->TemplateRows()) {
    auto* lItem = new QListWidgetItem(lTemplate->Title, fTemplatesList);
    lItem->setToolTip(TSearchOptionsDialogCore::TemplateHint(*lTemplate));
  }
  // Rows beyond the end are passed over, since item() gives null for them.
  for (const int lRow : pSelected)
    if (QListWidgetItem* lItem = fTemplatesList->item(lRow))
      lItem->setSelected(true);
  // Called directly because an empty pSelected selects nothing and so cannot be relied on to
  // signal a change.
  UpdateTemplateActions();
}

void TSearchOptionsForm::UpdateTemplateActions()
{
  const bool lSelected = fTemplatesList && !fTemplatesList->selectedItems().isEmpty();
  // Resetting works on the whole list and stays enabled; the other actions need at least one
  // selected row.
  for (auto lAt = fTemplateActions.cbegin(); lAt != fTemplateActions.cend(); ++lAt)
    lAt.value()->setEnabled(lAt.key() == QLatin1String("ResetTemplatesAction") || lSelected);
}

void TSearchOptionsForm::LoadControls()
{
  fCore->Load();
  ShowValues();
}

// Fills the whole form from the core, which must be loaded first. It can run again at each
// showing, so the parts made here replace those of the last run.
void TSearchOptionsForm::ShowValues()
{
  // The binding handlers return early while this is true, and the old value comes back on leaving
  // by any path. What those handlers would also have updated has to be called by hand below.
  const QScopedValueRollback lLoading(fLoading, true);
  // Visits all pages, not just the one in view. The casts below are unchecked: a page with
  // bindings must have been made by MakePage, and each kind must keep the widget type it gets
  // there.
  for (int lPage = 0; lPage < cSearchOptionsPageCount; ++lPage)
    for (const TSearchOptionBinding& lBinding :
         TSearchOptionsDialogCore::Bindings(static_cast<TSearchOptionsPage>(lPage))) {
      const QVariant lValue = fCore->Value(lBinding.Control);
      switch (lBinding.Kind) {
      case TSearchOptionKind::Check:
        static_cast<QCheckBox*>(Control(lBinding.Control))->setChecked(lValue.toBool());
        break;
      case TSearchOptionKind::Number:
        static_cast<QSpinBox*>(Control(lBinding.Control))->setValue(lValue.toInt());
        break;
      case TSearchOptionKind::Choice:
        static_cast<QComboBox*>(Control(lBinding.Control))->setCurrentIndex(lValue.toInt());
        break;
      case TSearchOptionKind::Radio:
        // A value no button stands for leaves the buttons as they were.
        if (lValue.toInt() >= 0 && lValue.toInt() < lBinding.Controls.size())
          static_cast<QRadioButton*>(Control(lBinding.Controls.at(lValue.toInt())))->setChecked(true);
        break;
      case TSearchOptionKind::Text:
        static_cast<QLineEdit*>(Control(lBinding.Control))->setText(lValue.toString());
        break;
      }
    }
  // The radio handler that normally does this was silenced by fLoading, as was the one for the
  // application mode, so both updates are made explicitly in this method.
  UpdateThreadControls();
  // The buttons start at Normal: filling checks another one as a click would, which puts
  // that level's standard set in place.
  if (const int lMode = fCore->Value(QString::fromLatin1(TSearchOptionsDialogCore::cApplicationModeControl)).toInt();
      lMode != 0)
    fCore->SetValue(QString::fromLatin1(TSearchOptionsDialogCore::cApplicationModeControl), lMode);
  ApplyUILevelToControls();
  FillExcludeFilterBoxes();
  fExcludeEditor->SetExpressionTree(fCore->ExcludeExpression());
  // The frame lets go of the editor of the last showing before it goes.
  fFileGroupsEditFrame->SetEditor(nullptr);
  fFileGroupsEditor = std::make_unique<TFileGroupsEditCore>();
  // The frame edits this separate object. Its groups reach the Main options only when Save assigns
  // them back, so closing without saving loses them.
  fFileGroupsEditor->Assign(Ref<IFileTypeGroups>(fCore->Copies().Main->FileTypes()));
  fFileGroupsEditFrame->SetEditor(fFileGroupsEditor.get());
  // The SMTP settings before the mail, both before the transport, as the main dialog does.
  TGlobalOptions* lMain = fCore->Copies().Main;
  fEmailFrameCore->SetSMTPTransportSettings(lMain->MailTransportSettings());
  fEmailFrameCore->SetMail(lMain->Mail());
  fEmailFrameCore->SetTransportType(lMain->EmailTransportType());
  fEmailFrame->ShowValues();
  // The frame's core takes the options first, since the frame then shows what its core holds.
  fSignInFrameCore->ApplyOptionsToFrame(lMain);
  fSignInFrame->ShowValues();
  fLanguageComboBox->Fill();
  FillTemplatesList();
}

void TSearchOptionsForm::UpdateThreadControls()
{
  // The priority and thread count shown are the main settings': editable while the search
  // window takes its thread settings from there.
  const bool lInherit = fCore->Value(QStringLiteral("InheritThreadOptionsRadioButton")).toInt() == 0;
  // Index 0, the first button, enables both controls; any other value disables them.
  for (const char* lName : {"PriorityComboBox", "MaximumThreadsSpin"})
    Control(QString::fromLatin1(lName))->setEnabled(lInherit);
}

// Shows or hides groups, controls and navigation entries for the present level. It only changes
// visibility, never the stored values, and can be called again after each change of level.
void TSearchOptionsForm::ApplyUILevelToControls()
{
  const TUILevel lLevel = fCore->ApplicationMode();
  const bool lExpert = lLevel == TUILevel::Expert;
  // Restricted counts with Simple here. Of the levels named in this method, Expert shows both
  // kinds of groups, while Simple and Restricted hide both.
  const bool lAboveSimple = lLevel != TUILevel::Simple && lLevel != TUILevel::Restricted;
  const TSearchOptionsLevelRules& lRules = TSearchOptionsDialogCore::LevelRules();
  // Rules and boxes are matched by title, with blanks around the rule's text ignored. A title that
  // differs in any other way does not match, and its box keeps its visibility.
  const auto lNamed = [](const QStringList& pGroups, const QString& pTitle) {
    for (const QString& lGroup : pGroups)
      if (lGroup.trimmed() == pTitle)
        return true;
    return false;
  };
  for (QGroupBox* lBox : findChildren<QGroupBox*>()) {
    if (lNamed(lRules.ExpertGroups, lBox->title()))
      lBox->setVisible(lExpert);
    else if (lNamed(lRules.AboveSimpleGroups, lBox->title()))
      lBox->setVisible(lAboveSimple);
  }
  for (const QString& lName : lRules.AboveSimpleControls)
    if (QWidget* lControl = Control(lName))
      lControl->setVisible(lAboveSimple);
  // Set apart from the title rules because the frame is reached directly through its member.
  fSignInFrame->setVisible(lExpert);
  TNavigationItems& lItems = Navigation()->MenuItems();
  const QList<TSearchOptionsNavigationItem>& lEntries = TSearchOptionsDialogCore::Items();
  // Entry and menu item are paired by index, which holds because the constructor filled the
  // navigation from Items() in the same order. The reference changes the items in place, and
  // Update() follows once after the loop.
  for (int lIndex = 0; lIndex < lItems.size() && lIndex < lEntries.size(); ++lIndex)
    if (lRules.AboveSimplePages.contains(lEntries.at(lIndex).Page))
      lItems[lIndex].Visible = lAboveSimple;
  Navigation()->Update();
}

void TSearchOptionsForm::FormShow()
{
  LoadControls();
}

// Collects what the handlers did not write as it was edited, then lets the core save. Values of
// bindings are in the core already.
void TSearchOptionsForm::Save()
{
  // Saving may be asked for before the form was shown. Loading first fills the editors and frames,
  // so that they do not hand over unfilled values.
  if (!fCore->IsLoaded())
    LoadControls();
  // The filter editor shows an empty row for no filter: that is no filter.
  const Ref<IExpression> lFilter = fExcludeEditor->ExpressionTree();
  // Only a multi-expression without active parts is replaced by a null reference. An expression of
  // another kind gives a null lMulti and is stored as it is.
  const auto lMulti = Supports<IMultiExpression>(lFilter);
  fCore->SetExcludeExpression(lMulti && lMulti->ActiveCount() == 0 ? Ref<IExpression>() : lFilter);
  // The editor exists from ShowValues until FormClose; without it the file types in Main stay as
  // they are.
  if (fFileGroupsEditor)
    fCore->Copies().Main->FileTypes()->Assign(fFileGroupsEditor->FileTypeGroups());
  ApplyFramesToSettings();
  fCore->Save();
  // The language chosen applies at once.
  fLanguageComboBox->Store();
  FillTemplatesList();
}

void TSearchOptionsForm::FormClose()
{
  // With nothing selected the index is negative and 0 is stored instead, so the remembered page is
  // always a usable start.
  gLastSearchOptionsPageIndex = std::max(SelectedItemIndex(), 0);
  // The frame holds a plain pointer to the editor, so it must let go before reset() destroys the
  // object.
  fFileGroupsEditFrame->SetEditor(nullptr);
  fFileGroupsEditor.reset();
  fCore->Cancel();
}

// pSearchWasExecuted tells whether a search has run and pAsk puts the question. Both are only
// handed to the core here; nothing is asked yet.
void TSearchOptionsForm::SetSearchWasExecuted(std::function<bool()> pSearchWasExecuted, std::function<bool()> pAsk)
{
  // An empty pAsk gets the standard task dialog. Its buttons answer 100 and 101, and only 100
  // counts as yes; Escape gives 101 and so means no.
  if (!pAsk)
    pAsk = [] {
      TTaskDialogProperties lProperties;
      lProperties.Caption = ResStr("Question");
      lProperties.Title = TSearchOptionsDialogCore::RunAgainTitle();
      lProperties.Text = TSearchOptionsDialogCore::RunAgainText();
      lProperties.IconType = diQuestion;
      const auto lButtons = TSearchOptionsDialogCore::RunAgainButtons();
      lProperties.CommandButtons = {{lButtons.at(0).first, lButtons.at(0).second, 100},
                                    {lButtons.at(1).first, lButtons.at(1).second, 101}};
      lProperties.DefaultButton = 100;
      lProperties.EscapeAnswer = 101;
      return TDialog::ShowTaskDialog(lProperties) == 100;
    };
  fCore->SetRunAgainQuestion(std::move(pSearchWasExecuted), std::move(pAsk));
}

TSearchOptionsDialogProvider::TSearchOptionsDialogProvider(
    TSearchOptionsDialogCore::TSearchSettingsWriter pWriteSearchSettings, std::function<bool()> pSearchWasExecuted)
    : fWriteSearchSettings(std::move(pWriteSearchSettings))
    , fSearchWasExecuted(std::move(pSearchWasExecuted))
{
}

Ref<IOptionsUI> TSearchOptionsDialogProvider::GetOptionsUI()
{
  // The form is made on the first request and kept, so later requests get the same object with its
  // core. Fresh values come from FormShow, which loads at each showing.
  if (!fOptionsDialog) {
    const Ref<TSearchOptionsForm> lForm = Make<TSearchOptionsForm>(
        MainSettings(), GlobalSearchOptions().get(), TFileSearchOptions::Instance().get(), fWriteSearchSettings);
    // Without such a function the question about running the search again is not set up in the
    // core.
    if (fSearchWasExecuted)
      lForm->SetSearchWasExecuted(fSearchWasExecuted);
    fOptionsDialog = lForm;
  }
  return fOptionsDialog;
}
