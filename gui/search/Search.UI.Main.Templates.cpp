// The search window's templates and its options dialog.
#include "core/base/Qiv.ResourceStrings.h"
#include "core/logging/Qiv.Dialogs.Input.h"
#include "core/logging/Qiv.Dialogs.h"
#include "gui/expressionbuilder/Qiv.UI.ExpressionBuilder.h"
#include "gui/search/Search.UI.Main.h"
#include "gui/search/Search.UI.Options.h"
#include "search/settings/Search.Options.GlobalSearch.h"
#include "search/settings/Search.Options.h"
#include "windows/search/Search.Presenters.h"
#include "windows/search/Search.UI.Main.Core.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

void TSearchForm::CreateTemplateActions()
{
  // All four commands go through AddCommand, so each becomes a direct child of the form and can be
  // found again by its name with Action, as SaveCurrentSearchAsTemplate does with
  // "ShowAddNewPopupAction".
  const auto lAction = [this](const char* pName, const QString& pCaption, const QString& pHint) {
    return AddCommand(pName, pCaption, pHint);
  };
  connect(lAction("ShowOptionsAction", ResStr("&Options"), ResStr("Change the settings of the file search")),
          &QAction::triggered, this, [this] { ShowOptions(); });
  connect(lAction("SaveCustomTemplateAction", ResStr("Save current filters as template"),
                  ResStr("Keep the filter of this advanced search as a template for new searches")),
          &QAction::triggered, this, [this] { SaveCurrentSearchAsTemplate(); });
  connect(
      lAction("ManageTemplatesAction", ResStr("Manage Templates"), ResStr("Rename, reorder and delete the templates")),
      &QAction::triggered, this, [this] { ShowOptions(sopTemplates); });
  // The menu has to exist before FormCreate calls AttachTemplatesMenu, which hands this pointer to
  // the add button.
  fTemplatesMenu = new QMenu(this);
  fTemplatesMenu->setObjectName(QStringLiteral("TemplatesPopupMenu"));
  fTemplatesMenu->setAccessibleName(ResStr("Select Template"));
  // Rebuilt each time it opens: the templates may have changed.
  connect(fTemplatesMenu, &QMenu::aboutToShow, this, &TSearchForm::FillTemplatesMenu);
  QAction* lPopup = lAction("ShowAddNewPopupAction", ResStr("&Select Template"),
                            ResStr("Add an advanced search made from a template"));
  // With the button missing or the window hidden there is no place to open the menu, so the
  // command just fills it and its entries can still be found.
  connect(lPopup, &QAction::triggered, this, [this] {
    // Opened below its button without a loop of its own (it fills itself as it opens).
    if (auto* lButton = findChild<QToolButton*>(QStringLiteral("AddCustomSearchButton")); lButton && isVisible())
      fTemplatesMenu->popup(lButton->mapToGlobal(QPoint(0, lButton->height())));
    else
      FillTemplatesMenu();
  });
  fTemplateQuestions.QueryName = [](QString& pName) {
    return TInputQuery::QueryString(TSearchTemplates::NameQueryCaption(), TSearchTemplates::NameQueryPrompt(), pName);
  };
  // Each button carries its choice as a number, so the dialog's answer can be turned back into a
  // TTemplateConflictChoice below.
  fTemplateQuestions.AskConflict = [](const QString& pName) {
    TTaskDialogProperties lProperties;
    lProperties.Caption = TSearchTemplates::ConflictTitle();
    lProperties.Title = TSearchTemplates::ConflictTitle();
    lProperties.Text = TSearchTemplates::ConflictText(pName);
    for (const TSearchTemplates::TButton& lButton : TSearchTemplates::ConflictButtons())
      lProperties.CommandButtons.append({lButton.Caption, lButton.Note, static_cast<int>(lButton.Choice)});
    lProperties.DefaultButton = static_cast<int>(TTemplateConflictChoice::ChangeName);
    lProperties.EscapeAnswer = static_cast<int>(TTemplateConflictChoice::Abort);
    const int lAnswer = TDialog::ShowTaskDialog(lProperties);
    // Just these two answers are passed on. Whatever else the dialog returns, Escape included,
    // counts as Abort, so an unexpected number never becomes a choice.
    if (lAnswer == static_cast<int>(TTemplateConflictChoice::Replace) ||
        lAnswer == static_cast<int>(TTemplateConflictChoice::ChangeName))
      return static_cast<TTemplateConflictChoice>(lAnswer);
    return TTemplateConflictChoice::Abort;
  };
}

// With MenuButtonPopup a click on the button still runs its default action, a new empty search,
// while the arrow beside it opens the templates.
void TSearchForm::AttachTemplatesMenu(QToolButton* pButton)
{
  pButton->setMenu(fTemplatesMenu);
  pButton->setPopupMode(QToolButton::MenuButtonPopup);
}

void TSearchForm::FillTemplatesMenu()
{
  // Clearing deletes the entries the menu owns together with their connections, so nothing stays
  // tied to the templates of the last opening.
  fTemplatesMenu->clear();
  QAction* lEmpty = fTemplatesMenu->addAction(ResStr("Empty &advanced search"));
  lEmpty->setObjectName(QStringLiteral("NewCustomSearchActionShortCaption"));
  connect(lEmpty, &QAction::triggered, this, &TSearchForm::NewCustomSearch);
  fTemplatesMenu->addSeparator();
  for (const Ref<TKRVFileMatchOptions>& lTemplate : TFileSearchOptions::Instance()->Templates()->ToArray()) {
    // The caption is the title as it stands: an "&" in it is no mnemonic.
    QString lCaption = lTemplate->Title;
    QAction* lItem = fTemplatesMenu->addAction(lCaption.replace(u'&', QStringLiteral("&&")));
    // The entry holds its own reference to the template, which therefore lives as long as the
    // entry, even if the settings drop it meanwhile.
    connect(lItem, &QAction::triggered, this, [this, lTemplate] { ExecuteTemplate(lTemplate); });
  }
}

// Makes a new advanced search from a template and returns its id. AddCustomSearch comes first
// because it creates the card, presenter and editor that the later steps look up by that id. A
// template with a blank title leaves the generated name, since RenameSearch ignores blank names.
TPresenterID TSearchForm::ExecuteTemplate(const Ref<TKRVFileMatchOptions>& pTemplate)
{
  const TPresenterID lID = QUuid::createUuid();
  AddCustomSearch(lID, true);
  RenameSearch(lID, pTemplate->Title);
  // The new search works on a copy: editing it leaves the template as it is.
  const Ref<TKRVFileMatchOptions> lSearch = Make<TKRVFileMatchOptions>();
  lSearch->Assign(*pTemplate);
  if (const Ref<TFileSearchPresenter> lPresenter = Presenter(lID))
    lPresenter->SetFileMatchOptions(lSearch);
  if (TExpressionBuilder* lEditor = FilterEditor(lID))
    lEditor->SetExpressionTree(lSearch->ExpressionTree);
  // The settings get the same object the presenter got above, so later edits through SettingsOf
  // and the stored options speak of one search.
  TFileSearchOptions::Instance()->AddCustomSearch(lID, lSearch);
  ShowPresenter(lID);
  return lID;
}

// Returns false for the basic and the duplicate search, for a search without settings, and when
// SaveAsTemplate reports that nothing was saved.
bool TSearchForm::SaveCurrentSearchAsTemplate()
{
  const TPresenterID lID = GetCurrentSearchType();
  if (lID == PresenterIDBasicSearch || lID == PresenterIDDuplicatesSearch)
    return false;
  const Ref<TFileSearchPresenter> lPresenter = Presenter(lID);
  const Ref<TKRVFileMatchOptions> lSearch = lPresenter ? lPresenter->GetFileMatchOptions() : nullptr;
  if (!lSearch)
    return false;
  // The filter as its editor shows it now.
  if (TExpressionBuilder* lEditor = FilterEditor(lID))
    lSearch->ExpressionTree = lEditor->ExpressionTree();
  // An untitled search proposes the caption of its panel instead. lName is read again after the
  // save, when the questions may have changed it.
  QString lName = lSearch->Title.isEmpty() ? fTypes.Entry(lID).Caption : lSearch->Title;
  if (!TSearchTemplates::SaveAsTemplate(*TFileSearchOptions::Instance(), lName, *lSearch, fTemplateQuestions))
    return false;
  // The search carries the name it was saved under.
  RenameSearch(lID, lName);
  // Opens the template menu, which is refilled on opening and so lists the template just saved.
  if (QAction* lPopup = Action("ShowAddNewPopupAction"))
    lPopup->trigger();
  return true;
}

Ref<IOptionsUI> TSearchForm::OptionsDialog()
{
  // The provider is made at the first call and kept for later ones. Its first callback writes the
  // options file, unless no file path is known; its second tells whether a run has finished in
  // this window.
  if (!fOptionsProvider)
    fOptionsProvider = Make<TSearchOptionsDialogProvider>(
        [this] {
          if (const QString lFile = TSearchFormCore::SearchOptionsFile(); !lFile.isEmpty())
            fCore->WriteSearchOptionsToXML(lFile, true);
        },
        [this] { return fSearchWasExecuted; });
  return fOptionsProvider->GetOptionsUI();
}

// Brings the form's state into the options before the dialog and the options back into the form
// after it. Without the first step the reload would overwrite edits not yet stored. A negative
// page index reopens the page used last.
void TSearchForm::ShowOptions(int pPageIndex)
{
  ApplyFormToSearchOptions();
  OptionsDialog()->ShowModal(pPageIndex < 0 ? LastSearchOptionsPageIndex() : pPageIndex);
  ApplySearchOptionsToForm();
  if (const Ref<TGlobalSearchOptions> lWindow = GlobalSearchOptions(); lWindow && lWindow->RunSearchAgain) {
    // Cleared before the start, so that one request from the dialog leads to one run.
    lWindow->RunSearchAgain = false;
    StartSearches();
  }
}
