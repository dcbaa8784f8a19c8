/*
 * Creates the main window's search actions and, when one is triggered, opens the file search with
 * options that fit it. Every path ends in Start, which passes a scan element, optional match
 * options, an id for the search and whether to run it at once. The preset and selection actions
 * carry a presenter id as a dynamic property, read when the action runs, so changing the property
 * redirects the action without rebuilding it. Preset, template and advanced searches open without
 * running; searches made from a selection run immediately.
 */
#include "gui/mainwindow/Korvalin.UI.Main.SearchActions.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "expressions/Qiv.Expressions.h"
#include "gui/mainwindow/Korvalin.UI.Main.Context.h"
#include "model/Qiv.FileSearchStarter.Interfaces.h"
#include "presenters/framework/Qiv.VizoZorerEvorizizuz.PresenterIDHelper.h"
#include "presenters/lists/Qiv.Presenter.Lists.Interfaces.h"
#include "search/settings/Search.Options.h"
#include "settings/Korvalin.Options.h"

#include <QAction>
#include <QVariant>

namespace {

// The key under which SetActionPresenterID stores the id and ActionPresenterID finds it.
constexpr const char* cPresenterIDProperty = "PresenterID";

// The starter of the search window; nil when the program has none.
Ref<IFileSearchStarter> SearchStarter()
{
  Ref<IFileSearchStarter> lStarter;
  TQivGlobalContainer::TryResolve(lStarter);
  return lStarter;
}

void Start(const Ref<IHierarchicalElement>& pElement, const Ref<TKRVFileMatchOptions>& pOptions,
           const TPresenterID& pSearchType, bool pRunSearch)
{
  // With no starter registered the action does nothing. Missing options are passed on as an empty
  // interface reference, which leaves the search without preset conditions.
  if (const Ref<IFileSearchStarter> lStarter = SearchStarter())
    lStarter->StartFileSearch(pElement, pOptions ? Ref<IInterface>(pOptions) : Ref<IInterface>(), pSearchType,
                              pRunSearch);
}

// A short hint and a long one (the long one shows in the status bar and the action search).
void SetHints(QAction* pAction, const char* pShort, const char* pLong = nullptr)
{
  // With one text given, it serves as both tooltip and status tip.
  pAction->setToolTip(ResStr(pShort));
  pAction->setStatusTip(ResStr(pLong ? pLong : pShort));
}

// The ready-made searches and the plain search window: the current node, under the
// action's id (a fresh one for the kinds that may show several results side by side).
void PresetSearch(IMainWindowContext& pForm, const TPresenterID& pActionID)
{
  // A fresh id makes every start a search of its own. The duplicates search and the basic search
  // keep the action's id, so repeated starts use the same one.
  const bool lFresh = pActionID == PresenterIDBiggestSearch || pActionID == PresenterIDOldestSearch ||
                      pActionID == PresenterIDTemporarySearch;
  // The chain below tests pActionID and not lSearchType, because a fresh id would match none of
  // the known kinds.
  const TPresenterID lSearchType = lFresh ? TPresenterIDHelper::CreateNew() : pActionID;
  Ref<TKRVFileMatchOptions> lOptions;
  if (pActionID == PresenterIDBiggestSearch)
    lOptions = TFileSearchOptions::CreateTemplateLargeFiles();
  else if (pActionID == PresenterIDOldestSearch)
    lOptions = TFileSearchOptions::CreateTemplateModifiedLongTimeAgo();
  else if (pActionID == PresenterIDTemporarySearch)
    lOptions = TFileSearchOptions::CreateTemplateTempSearch();
  else if (pActionID != PresenterIDDuplicatesSearch && pActionID != PresenterIDBasicSearch && !pActionID.isNull()) {
    // Reached by an id that is none of the known kinds: it gets options without conditions, under
    // the title of the custom search. Duplicates, basic and null ids leave lOptions nil;
    // FileSearchAction, for example, has a null id and passes on a null search type and no
    // options.
    lOptions = Make<TKRVFileMatchOptions>();
    lOptions->Title = TPresenterIDHelper::ToDisplayName(PresenterIDCustomSearch);
  }
  Start(pForm.CurrentNode(), lOptions, lSearchType, false);
}

// A template over the whole current scan, wherever in it the selection is.
void TemplateSearch(IMainWindowContext& pForm, Ref<TKRVFileMatchOptions> pTemplate, const char* pTitle)
{
  // Writes into the template it was given, so callers must pass one made for this call and not a
  // shared object.
  pTemplate->Title = ResStr(pTitle);
  const Ref<IHierarchicalRoot> lRoot = pForm.CurrentRoot();
  // Without a current scan the element is nil, and the search is still started with it.
  Start(lRoot ? lRoot->GetRootFolder() : nullptr, pTemplate, TPresenterIDHelper::CreateNew(), false);
}

// The advanced search starts with one name condition that every name meets.
void AdvancedSearch(IMainWindowContext& pForm)
{
  const Ref<TKRVFileMatchOptions> lOptions = Make<TKRVFileMatchOptions>();
  lOptions->Title = TPresenterIDHelper::ToDisplayName(PresenterIDCustomSearch);
  // The condition is on the name column with the pattern "*", which gives the advanced search a
  // first row to edit without narrowing the result.
  lOptions->ExpressionTree = Make<TStringExpression>(TStringExpressionParameters::Create(
      QStringLiteral("*"), TStringOperator::Contains, TViewTypeHelper::ToMetaData(vt_Name), false, false, false));
  Start(pForm.CurrentNode(), lOptions, TPresenterIDHelper::CreateNew(), false);
}

// The presenter under the action's id when it turns a selection into a search condition.
Ref<ISearchExpressionExtractable> Extractable(IMainWindowContext& pForm, const QAction* pAction)
{
  const Ref<IElementPresenterManager> lManager = pForm.PresenterManager();
  Ref<IElementPresenter> lPresenter;
  // A missing manager, an unknown id and a presenter that cannot make conditions all end in nil,
  // so callers need just one test.
  if (!lManager || !lManager->TryGetPresenter(ActionPresenterID(pAction), lPresenter))
    return nullptr;
  return Supports<ISearchExpressionExtractable>(lPresenter);
}

// The files of the selection of a list or chart, searched at once.
void SelectionSearch(IMainWindowContext& pForm, const QAction* pAction)
{
  const Ref<ISearchExpressionExtractable> lSource = Extractable(pForm, pAction);
  // The update handler hides the action in this case, but the presenter can change between an
  // update and the click, so it is looked up and tested again.
  if (!lSource)
    return;
  const Ref<TKRVFileMatchOptions> lOptions = Make<TKRVFileMatchOptions>(true);
  // The condition is taken from the selection at the moment of the click; later changes of the
  // selection do not affect this search.
  lOptions->ExpressionTree = lSource->ExtractSearchExpression();
  lOptions->Title = TPresenterIDHelper::ToDisplayName(ActionPresenterID(pAction));
  // The final true runs the search at once, as the selection already supplies the condition; the
  // other actions here pass false and wait for the user.
  Start(pForm.CurrentNode(), lOptions, TPresenterIDHelper::CreateNew(), true);
}

void SelectionSearchUpdate(IMainWindowContext& pForm, TQivCustomAction* pSender)
{
  // This action serves several views, so its caption follows the id it holds now: the users pie
  // chart and users map ask for a user, any other id for an extension. ShowFilesOfUserAction
  // shares this handler but keeps its caption.
  if (pSender->objectName() == QLatin1String("ShowFilesOfCriteriaAction")) {
    const TPresenterID lID = ActionPresenterID(pSender);
    pSender->setText(lID == PresenterIDUsersPieChart || lID == PresenterIDUsersMap
                         ? ResStr("&Search for files of this user")
                         : ResStr("&Search for files of this extension"));
  }
  const TGlobalOptions* lSettings = MainSettings();
  const Ref<ISearchExpressionExtractable> lSource = Extractable(pForm, pSender);
  // Visible only with settings present, outside restricted mode, and with a presenter whose
  // selection gives a condition right now. The order matters: both pointers are tested before they
  // are used.
  pSender->setVisible(lSettings && !lSettings->RestrictedMode() && lSource && lSource->CanExtractSearchExpression());
}

} // namespace

TPresenterID ActionPresenterID(const QAction* pAction)
{
  // An action that was never given an id has no such property, and the conversion then yields a
  // null id. PresetSearch treats that as the plain search window.
  return pAction ? pAction->property(cPresenterIDProperty).value<QUuid>() : TPresenterID();
}

void SetActionPresenterID(QAction* pAction, const TPresenterID& pPresenterID)
{
  if (pAction)
    pAction->setProperty(cPresenterIDProperty, QVariant::fromValue(pPresenterID));
}

void CreateSearchActions(IMainWindowContext& pForm)
{
  // The handlers below keep this bare pointer, so the form must outlive the actions it gets here.
  IMainWindowContext* const lForm = &pForm;
  // Builds an action whose handler asks the sender for its id instead of capturing pID.
  // SetActionPresenterID can run after AddAction because the id is not needed before the first
  // trigger.
  const auto lPreset = [lForm](const char* pName, const char* pCaption, const TPresenterID& pID) {
    TQivCustomAction* lAction =
        lForm->AddAction(QString::fromLatin1(pName), QString::fromLatin1(pCaption),
                         [lForm](TQivCustomAction* pSender) { PresetSearch(*lForm, ActionPresenterID(pSender)); });
    SetActionPresenterID(lAction, pID);
    return lAction;
  };
  // The null id makes PresetSearch open the search window without options, for the current node.
  TQivCustomAction* lAction = lPreset("FileSearchAction", "Open Korvalin File &Search", TPresenterID());
  SetHints(lAction, "Start the Korvalin File Search. Select and customize any of the available templates, or create "
                    "your own search definition.");
  lAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  SetHints(lPreset("FileSearchPopupAction", "&Search with Korvalin File Search", TPresenterID()),
           "Start the Korvalin File Search for this folder.");
  SetHints(lPreset("FileSearchBiggestAction", "&Large files", PresenterIDBiggestSearch),
           "Search for large files in the currently selected scan.",
           "Start the Korvalin File Search and show a list of the largest files in the currently selected branch.");
  SetHints(lPreset("OldesFilesSearchAction", "&Old files", PresenterIDOldestSearch),
           "Search for old files in the currently selected scan.",
           "Start the Korvalin File Search and show a list of the oldest files in the currently selected branch.");
  SetHints(lPreset("TemporaryFilesSearchAction", "&Temporary files", PresenterIDTemporarySearch),
           "Search for temporary and obsolete files in the currently selected scan.",
           "Start the Korvalin File Search and show a list of temporary and obsolete files in the currently selected "
           "branch.");
  SetHints(lPreset("DuplicateFilesSearchAction", "&Duplicate files", PresenterIDDuplicatesSearch),
           "Search for duplicate files in the currently selected scan.",
           "Start the Korvalin File Search and show a list of all duplicate files in the currently selected branch.");

  SetHints(pForm.AddAction(QStringLiteral("FileSearchLongPathsAction"), QStringLiteral("Files with long &paths"),
                           [lForm](TQivCustomAction*) {
                             // The template is created inside the handler, so each trigger gets a
                             // new object and TemplateSearch can set its title freely.
                             TemplateSearch(*lForm, TFileSearchOptions::CreateTemplateLongPaths(),
                                            "Files with long paths");
                           }),
           "Search for all files in the currently selected scan with paths exceeding 255 characters.");
  SetHints(pForm.AddAction(
               QStringLiteral("FileSearchRecentlyCreatedAction"), QStringLiteral("Files that were created recently"),
               [lForm](TQivCustomAction*) {
                 TemplateSearch(*lForm, TFileSearchOptions::CreateTemplateRecentlyCreated(), "Recently created");
               }),
           "Search for files that were created recently. You can further customize the date parameters for this "
           "search in the \"Date\" tab of the advanced search.");
  SetHints(pForm.AddAction(QStringLiteral("CustomSearchAction"), QStringLiteral("&Advanced search"),
                           [lForm](TQivCustomAction*) { AdvancedSearch(*lForm); }),
           "Search the currently selected scan for files or folders matching certain search criteria.",
           "Open the \"Advanced File Search\", allowing you to specify special and individual search criteria.");

  // Like lPreset, but with an update handler as well, because these actions depend on the current
  // view and its selection. Both handlers find their presenter through the id stored on the
  // action.
  const auto lSelection = [lForm](const char* pName, const char* pCaption, const TPresenterID& pID) {
    TQivCustomAction* lSearch = lForm->AddAction(
        QString::fromLatin1(pName), QString::fromLatin1(pCaption),
        [lForm](TQivCustomAction* pSender) { SelectionSearch(*lForm, pSender); },
        [lForm](TQivCustomAction* pSender) { SelectionSearchUpdate(*lForm, pSender); });
    SetActionPresenterID(lSearch, pID);
    return lSearch;
  };
  // The page and chart switches point it at the view shown; the extensions list at first.
  SetHints(lSelection("ShowFilesOfCriteriaAction", "&Search for files of this extension", PresenterIDExtensionsList),
           "Start the file search module and search for files of the selected file group.");
  // Its id is set to the users list here, so it looks up that presenter unless the id is changed
  // later.
  SetHints(lSelection("ShowFilesOfUserAction", "&Search for files of this user", PresenterIDUsersList),
           "Start the file search module and search for files that are owned by the selected user(s).");
}
