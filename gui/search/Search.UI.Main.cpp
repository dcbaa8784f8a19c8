/*
 * Builds the file search window around a core that holds the presenter manager and starts the
 * searches. CreateActions makes commands that are found again by object name; FormCreate gives
 * each search type a card, presenter, result list and navigation panel, kept in maps under one id.
 * ApplySearchOptionsToForm and ApplyFormToSearchOptions carry state between the shared options and
 * the widgets, and StartSearches runs the latter before the core starts. The container's state
 * changes return through the main thread's queue to ContainerStateChanged. Dispose takes this
 * apart in a fixed order, and a front end chooses between window and bare core.
 */
#include "gui/search/Search.UI.Main.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.CommandLineParser.h"
#include "core/logging/Qiv.Debug.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/system/Qiv.ApplicationHelper.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "gui/expressionbuilder/Qiv.UI.ExpressionBuilder.Dialog.h"
#include "gui/expressionbuilder/Qiv.UI.ExpressionBuilder.h"
#include "gui/foundation/Qiv.UI.ActionSearchBox.h"
#include "gui/foundation/Qiv.UI.CustomStyleDropdown.h"
#include "gui/foundation/Qiv.UI.GapProbe.h"
#include "gui/foundation/Qiv.UI.ListPresenterView.h"
#include "gui/foundation/Qiv.UI.Panel.Navigation.h"
#include "gui/foundation/Qiv.UI.Ribbon.h"
#include "gui/scheduler/Qiv.UI.SchedulerForm.h"
#include "gui/search/Search.Ribbon.Markup.h"
#include "gui/search/Search.UI.DuplicatesDialog.h"
#include "gui/search/Search.UI.Main.Wizard.h"
#include "gui/shell/Qiv.Shell.Controls.DriveList.h"
#include "gui/shell/Qiv.UI.PinDriveListPanel.h"
#include "presenters/lists/Qiv.Presenter.Lists.Tree.h"
#include "scanning/Qiv.VizoZorerEvorizizuz.Search.h"
#include "search/settings/Search.Options.GlobalSearch.h"
#include "search/settings/Search.Options.MatchOptions.h"
#include "search/settings/Search.SettingsFiles.h"
#include "settings/Korvalin.Options.h"
#include "windows/search/Search.Presenter.Duplicates.h"
#include "windows/search/Search.Presenters.h"
#include "windows/search/Search.StatusPresenter.h"
#include "windows/search/Search.UI.Main.Core.h"
#include "windows/search/Search.UI.Main.ResultCommands.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

// The window's answers for its presenters' views, handed to the core (which owns no widget).
class TSearchFormView : public TInterfacedObject, public virtual IPresenterView
{
public:
  explicit TSearchFormView(TSearchForm* pForm)
      : fForm(pForm)
  {
  }
  // After Detach the answer is false for every presenter, so a late question from the core does
  // not reach a form that is going away.
  bool IsPresenterVisible(const TPresenterID& pPresenterID) override
  {
    return fForm && fForm->IsPresenterVisible(pPresenterID);
  }
  // Ids without a navigation panel, such as that of the status bar, are ignored.
  void ActivateViewState(const TPresenterID& pViewState) override
  {
    if (fForm && fForm->fPanels.contains(pViewState))
      fForm->ShowPresenter(pViewState);
  }
  // The view is reference counted and may outlive the form, so Dispose cuts the link here.
  void Detach() { fForm = nullptr; }

private:
  // Not owned, and null after Detach, which is why both answers test it first.
  TSearchForm* fForm;
};

namespace {

// The texts of the search types the window always shows.
QString BasicSearchTitle()
{
  return ResStr("Basic Search");
}

QString DuplicateSearchTitle()
{
  return ResStr("Duplicate Search");
}

// The status bar's refresh while searches run: the threads' count and the status text follow
// the running search.
constexpr int cRunningRefreshMs = 500;

// Advanced searches share one object name for their cards. Code that needs a particular card must
// take it from fCards by id, not search for it by name.
QString CardName(const TPresenterID& pID)
{
  if (pID == PresenterIDBasicSearch)
    return QStringLiteral("BasicSearchCard");
  if (pID == PresenterIDDuplicatesSearch)
    return QStringLiteral("DuplicatesSearchCard");
  return QStringLiteral("CustomSearchCard");
}

} // namespace

TSearchForm::TSearchForm(QWidget* pParent)
    : QMainWindow(pParent)
    , fCore(Make<TSearchFormCore>())
    , fView(Make<TSearchFormView>(this))
    , fSelf(std::make_shared<std::atomic<TSearchForm*>>(this))
{
  setObjectName(QStringLiteral("SearchForm"));
  setWindowTitle(ResStr("File Search"));
  setAccessibleName(ResStr("File Search"));
  // The order matters: the bars are built over the finished actions, so both action steps precede
  // them. The constructor leaves a frame without cards or presenters; FormCreate has to follow
  // before searches can be shown.
  CreateActions();
  CreateSearchWizardAction(*this);
  CreateControls();
  // fCommandBars is null up to this point, and the methods that switch context tabs test for that.
  fCommandBars = new TRibbonCommandBarSet(this, RegisterSearchRibbonTable(), SearchRibbonMarkup(), false);
  auto* lSearchBar = new QToolBar(menuBar());
  lSearchBar->setObjectName(QStringLiteral("TitleSearchBar"));
  lSearchBar->setMovable(false);
  menuBar()->setCornerWidget(lSearchBar, Qt::TopRightCorner);
  auto* lBox = new TTitleSearchBox(this, lSearchBar);
  lBox->SearchBoxHelper().ShortcutAction()->setShortcut(QKeySequence(Qt::Key_F6));
  resize(1000, 640);
}

// Does nothing more when closeEvent or the front end has already disposed of the form.
TSearchForm::~TSearchForm()
{
  Dispose();
}

// Finds a command by its object name among the form's direct children, and returns null for an
// unknown name. Many callers use the result without a test, so renaming or dropping a command
// means changing its lookups too. Actions owned by a menu, such as the comparison methods, are not
// found here.
QAction* TSearchForm::Action(const char* pName) const
{
  return findChild<QAction*>(QString::fromLatin1(pName), Qt::FindDirectChildrenOnly);
}

// The form as parent makes the command visible to Action; adding it to the form as well lets its
// shortcut work while no menu or bar shows it.
QAction* TSearchForm::AddCommand(const char* pName, const QString& pCaption, const QString& pHint)
{
  auto* lNew = new QAction(pCaption, this);
  lNew->setObjectName(QString::fromLatin1(pName));
  lNew->setToolTip(pHint);
  lNew->setStatusTip(pHint);
  addAction(lNew);
  return lNew;
}

// Makes the commands with their handlers. Most handlers ask for the search shown when they are
// triggered, so one command serves whichever list is on screen. Handlers are connected to
// triggered, which setChecked does not emit, so UpdateActions can set check marks without running
// them.
void TSearchForm::CreateActions()
{
  const auto lAction = [this](const char* pName, const QString& pCaption, const QString& pHint, bool pCheckable) {
    QAction* lNew = AddCommand(pName, pCaption, pHint);
    lNew->setCheckable(pCheckable);
    return lNew;
  };
  QAction* lExit = lAction("ExitAction", ResStr("E&xit"), ResStr("Close the file search"), false);
  lExit->setShortcut(QKeySequence::Quit);
  connect(lExit, &QAction::triggered, this, &QWidget::close);
  QAction* lStart = lAction("StartSearchAction", ResStr("&Start"), ResStr("Start the enabled searches"), false);
  lStart->setShortcut(QKeySequence(Qt::Key_F5));
  connect(lStart, &QAction::triggered, this, [this] { StartSearches(); });
  QAction* lStop = lAction("StopSearchAction", ResStr("S&top"), ResStr("Stop the running searches"), false);
  lStop->setShortcut(QKeySequence(Qt::Key_Escape));
  lStop->setShortcutContext(Qt::WindowShortcut);
  connect(lStop, &QAction::triggered, this, [this] { StopSearches(false); });
  QAction* lNew =
      lAction("NewCustomSearchAction", ResStr("&New advanced search"), ResStr("Add an advanced search"), false);
  connect(lNew, &QAction::triggered, this, &TSearchForm::NewCustomSearch);
  QAction* lRename = lAction("RenameCurrentCustomSearchAction", ResStr("&Rename current search"),
                             ResStr("Give the advanced search shown another name"), false);
  connect(lRename, &QAction::triggered, this, &TSearchForm::RenameCurrentCustomSearch);
  QAction* lDelete = lAction("DeleteCurrentCustomSearchAction", ResStr("&Delete current search"),
                             ResStr("Remove the advanced search shown"), false);
  connect(lDelete, &QAction::triggered, this, [this] { DeleteCustomSearch(GetCurrentSearchType()); });
  QAction* lFiles = lAction("IncludeFilesAction", ResStr("&Include files"), ResStr("The search lists files"), true);
  QAction* lFolders =
      lAction("IncludeFoldersAction", ResStr("Include &folders"), ResStr("The search lists folders"), true);
  connect(lFiles, &QAction::triggered, this, [this, lFiles] { IncludeFilesFolders(lFiles); });
  connect(lFolders, &QAction::triggered, this, [this, lFolders] { IncludeFilesFolders(lFolders); });
  QAction* lTopmost = lAction("ReturnCompleteBranchesAction", ResStr("&Topmost matches only"),
                              ResStr("A folder that matches is listed without what it holds"), true);
  connect(lTopmost, &QAction::triggered, this, [this, lTopmost] {
    const Ref<TKRVFileMatchOptions> lSettings = SettingsOf(GetCurrentSearchType());
    if (!lSettings)
      return;
    // Topmost matches are about folders, so folders are switched on first. Otherwise
    // IncludeFilesFolders, called below, would find them off and clear TopmostMatchesOnly again.
    if (lTopmost->isChecked())
      Action("IncludeFoldersAction")->setChecked(true);
    lSettings->TopmostMatchesOnly = lTopmost->isChecked();
    IncludeFilesFolders(Action("IncludeFoldersAction"));
  });
  auto* lModes = new QActionGroup(this);
  const std::pair<const char*, QString> cModes[] = {{"DuplicateFilesModeAction", ResStr("&Duplicate files")},
                                                    {"DuplicateFoldersModeAction", ResStr("Duplicate &folders")},
                                                    {"UniqueFilesModeAction", ResStr("&Unique Files")}};
  // The position in the table becomes the number SetDuplicatesMode casts to TDuplicatesSearchMode:
  // 0 for duplicate files, 1 for duplicate folders, 2 for unique files. Reordering the entries
  // would change what each command selects.
  int lMode = 0;
  for (const auto& [lName, lCaption] : cModes) {
    QAction* lModeAction = lAction(lName, lCaption, lCaption, true);
    lModes->addAction(lModeAction);
    connect(lModeAction, &QAction::triggered, this, [this, lMode] { SetDuplicatesMode(lMode); });
    ++lMode;
  }
  // Scheduled searches: the window's settings in a file of their own, run by a systemd user
  // timer that the scheduler dialog makes; and the list of the tasks.
  QAction* lSchedule = lAction("ScheduleCurrentSearchOptionsAction", ResStr("&Schedule current search"),
                               ResStr("Run the current search at set times (a systemd user timer)"), false);
  connect(lSchedule, &QAction::triggered, this, &TSearchForm::ScheduleCurrentSearch);
  QAction* lManage = lAction("EditScheduledTasksAction", ResStr("&Manage scheduled tasks"),
                             ResStr("Show the scheduled searches; tasks can be changed here"), false);
  connect(lManage, &QAction::triggered, this, [this] { ShowSchedulerDialog(siListOfTasks, QString()); });
  CreateTemplateActions();
  // Commands on the rows of the result list shown: check marks, removal from the list (and
  // from later runs), and the group rules of the duplicates list.
  const auto lListCommand = [this, &lAction](const char* pName, const QString& pCaption, const QString& pHint,
                                             std::function<void(TFileSearchPresenter&)> pRun) {
    QAction* lNew = lAction(pName, pCaption, pHint, false);
    connect(lNew, &QAction::triggered, this, [this, pRun = std::move(pRun)] {
      // The list is looked up when the command runs, not when it is made. Without one the command
      // does nothing; otherwise counts and command states are refreshed after the rows have
      // changed.
      if (const Ref<TFileSearchPresenter> lList = Presenter(GetCurrentSearchType())) {
        pRun(*lList);
        UpdateResultCounts();
        UpdateResultListActions();
      }
    });
    return lNew;
  };
  lListCommand("VirtualStringTreeCheckAllAction", ResStr("&All files and folders"),
               ResStr("Check every file and folder of the list"), [](TFileSearchPresenter& pList) {
                 TSearchResultCommands::CheckMatching(pList, TSearchResultCommands::CreateMatchAllExpression(), ms_All,
                                                      true);
               });
  lListCommand("VirtualStringTreeUncheckAllAction", ResStr("&All files and folders"),
               ResStr("Uncheck every file and folder of the list"), [](TFileSearchPresenter& pList) {
                 TSearchResultCommands::CheckMatching(pList, TSearchResultCommands::CreateMatchAllExpression(), ms_All,
                                                      false);
               });
  // The tool bar shows the commands of several menus side by side: its texts say which.
  Action("VirtualStringTreeCheckAllAction")->setIconText(ResStr("Check all"));
  Action("VirtualStringTreeUncheckAllAction")->setIconText(ResStr("Uncheck all"));
  // One round makes the check command and the other the uncheck command; lCheck is copied into
  // each handler.
  for (const bool lCheck : {true, false})
    lListCommand(lCheck ? "CheckAllMatchingAction" : "UncheckAllMatchingAction",
                 ResStr("Files and folders that match a &custom filter..."),
                 lCheck ? ResStr("Check the files and folders that match a filter you write")
                        : ResStr("Uncheck the files and folders that match a filter you write"),
                 [this, lCheck](TFileSearchPresenter& pList) {
                   // The mark state is worked out before the dialog opens, from whether the popup
                   // is showing and how many rows are selected. It then stays the same for each
                   // Apply of that dialog.
                   CheckOrUncheckMatching(lCheck, TSearchResultCommands::ContextMarkState(
                                                      fResultListPopupShowing, pList.GetView()->SelectedCount()));
                 })
        ->setIconText(lCheck ? ResStr("Check by filter") : ResStr("Uncheck by filter"));
  lListCommand("InvertCheckstatesAction", ResStr("In&vert Checkstates"),
               ResStr("Check the unchecked files and uncheck the checked ones"),
               [](TFileSearchPresenter& pList) { TSearchResultCommands::InvertCheckstates(pList); });
  // Each entry pairs a command with the mark state of the rows it removes, so the three commands
  // share one handler.
  const std::tuple<const char*, QString, QString, TMarkState> cRemovals[] = {
      {"ExcludeSelectedFilesAction", ResStr("&Selected file(s)"), ResStr("Remove the selected files from the list"),
       ms_Selected},
      {"ExcludeCheckedFilesAction", ResStr("&Checked file(s)"), ResStr("Remove the checked files from the list"),
       ms_Checked},
      {"ExcludeUncheckedFilesAction", ResStr("&Unchecked file(s)"), ResStr("Remove the unchecked files from the list"),
       ms_UnChecked}};
  // The tool bar text is derived from the menu caption by dropping the "&" and lowering the case:
  // "&Checked file(s)" becomes "Remove checked file(s)".
  for (const auto& [lName, lCaption, lHint, lMarkState] : cRemovals)
    lListCommand(lName, lCaption, lHint, [lMarkState](TFileSearchPresenter& pList) {
      TSearchResultCommands::ExcludeFromSearchResults(pList, TSearchResultCommands::MatchAllForRemoval(), lMarkState);
    })->setIconText(ResStr("Remove %1").arg(QString(lCaption).remove(u'&').toLower()));
  lListCommand("ExcludeCheckedFilesPermanentlyAction", ResStr("&Checked file(s)"),
               ResStr("Remove the checked files from the list and leave them out of later searches"),
               [this](TFileSearchPresenter& pList) {
                 // The condition is taken from the checked rows while they are still in the list.
                 // The removal further down must come after it, or there would be no checked rows
                 // left to describe.
                 const Ref<IExpression> lFiles = TSearchResultCommands::ItemsCondition(pList, ms_Checked);
                 const TPresenterID lID = GetCurrentSearchType();
                 // The exclusion is stored for the search shown. The result says whether the
                 // global exclude filters were switched on by this call, and just then the user is
                 // told.
                 const bool lNewlyOn = fCore->ExcludePermanently(lID, lFiles);
                 // The filter editor shows the search's own filter with the exclusion.
                 if (TExpressionBuilder* lEditor = fFilterEditors.value(lID); lEditor && SettingsOf(lID))
                   lEditor->SetExpressionTree(SettingsOf(lID)->ExpressionTree);
                 if (lNewlyOn)
                   TDialog::Show(ResStr("Exclude filters have been enabled"),
                                 ResStr("The global exclude filters have been activated for the Basic Search and a "
                                        "new filter has been added to the list of exclude filters."),
                                 dtInformation, TQivDialogButtons{dbOk}, drOk);
                 TSearchResultCommands::ExcludeFromSearchResults(pList, TSearchResultCommands::MatchAllForRemoval(),
                                                                 ms_Checked);
                 // The stored filter no longer matches the run whose results are on screen, so the
                 // search is marked as changed.
                 MarkModified(lID);
               })
      ->setIconText(ResStr("Exclude checked file(s)"));
  // Each rule joins an amount with the file it singles out of a group, so twelve commands need one
  // handler. "All but newest", for example, is allBut with newest.
  const std::tuple<const char*, QString, TCheckAmount, TCheckSpecification> cGroupRules[] = {
      {"DuplicatesCheckOnlyNewestAction", ResStr("Only &newest"), only, newest},
      {"DuplicatesCheckOnlyOldestAction", ResStr("Only &oldest"), only, oldest},
      {"DuplicatesCheckOnlyFirstAction", ResStr("Only &first"), only, first},
      {"DuplicatesCheckOnlyLastAction", ResStr("Only &last"), only, last},
      {"DuplicatesCheckAllButNewestAction", ResStr("All but &newest"), allBut, newest},
      {"DuplicatesCheckAllButOldestAction", ResStr("All but &oldest"), allBut, oldest},
      {"DuplicatesCheckAllButFirstAction", ResStr("All but &first"), allBut, first},
      {"DuplicatesCheckAllButLastAction", ResStr("All but &last"), allBut, last},
      {"DuplicatesUncheckNewestAction", ResStr("&Newest"), uncheck, newest},
      {"DuplicatesUncheckOldestAction", ResStr("&Oldest"), uncheck, oldest},
      {"DuplicatesUncheckFirstAction", ResStr("&First"), uncheck, first},
      {"DuplicatesUncheckLastAction", ResStr("&Last"), uncheck, last}};
  // The hint is built from the caption: "Only &newest" gives "Only newest of each group of
  // duplicates". The handler has an effect just when the list shown is a duplicates list, which
  // the cast tests.
  for (const auto& [lName, lCaption, lAmount, lSpecification] : cGroupRules)
    lListCommand(lName, lCaption, QString(lCaption).remove(u'&') + ResStr(" of each group of duplicates"),
                 [this, lAmount, lSpecification](TFileSearchPresenter& pList) {
                   if (auto* lDuplicates = dynamic_cast<TDuplicateSearchPresenter*>(&pList))
                     lDuplicates->Check(lAmount, lSpecification,
                                        TSearchResultCommands::ContextMarkState(fResultListPopupShowing,
                                                                                pList.GetView()->SelectedCount()));
                 });
  QAction* lEnsure = lAction("DuplicatesEnsureUncheckedInGroupAction", ResStr("&Ensure one unchecked file per group"),
                             ResStr("Every group of duplicates keeps one file unchecked"), true);
  connect(lEnsure, &QAction::triggered, this, [this, lEnsure] {
    // The state has already flipped when triggered arrives, so isChecked gives the new value. It
    // is stored before the rule is applied to the present marks.
    TFileSearchOptions::Instance()->EnsureOneUncheckedDuplicate = lEnsure->isChecked();
    // The rule applies to the check marks there are, and to every later one.
    if (const Ref<TDuplicateSearchPresenter> lList = Ref<TDuplicateSearchPresenter>(
            dynamic_cast<TDuplicateSearchPresenter*>(Presenter(PresenterIDDuplicatesSearch).get()));
        lList && lEnsure->isChecked())
      lList->EnsureOneUncheckedDuplicate();
    // Applying the rule can take check marks away, which changes both the counts and which removal
    // commands are possible.
    UpdateResultCounts();
    UpdateResultListActions();
  });
  QAction* lHardLinks = lAction("DuplicatesIgnoreHardlinksAction", ResStr("Ignore &hardlinks"),
                                ResStr("Files that are hard links of one another are no duplicates"), true);
  connect(lHardLinks, &QAction::triggered, this, [this, lHardLinks] {
    TFileSearchOptions::Instance()->DuplicatesIgnoreHardLinks = lHardLinks->isChecked();
    MarkModified(PresenterIDDuplicatesSearch);
  });
  // "Compare files by": one entry per comparison method, the one in force checked.
  auto* lCompare = new TQivRibbonCollectionAction(this);
  lCompare->setObjectName(QStringLiteral("DuplicatesComparisonMethodAction"));
  lCompare->setText(ResStr("&Compare files by"));
  lCompare->setToolTip(ResStr("Select how files should be compared with each other."));
  lCompare->setStatusTip(lCompare->toolTip());
  auto* lCompareMenu = new QMenu(this);
  lCompareMenu->setObjectName(QStringLiteral("DuplicatesComparisonMethodMenu"));
  lCompareMenu->setAccessibleName(ResStr("Compare files by"));
  lCompare->setMenu(lCompareMenu);
  addAction(lCompare);
  // The group owns the entries and keeps one of the checkable ones marked at a time. It is empty
  // here; RebuildComparisonMethodItems fills it once the settings are known.
  fComparisonMethodItems = new QActionGroup(this);
  fComparisonMethodItems->setExclusive(true);
  // The byte comparison and the replacement by links act on the selected rows.
  const auto lDuplicatesCommand = [this, &lAction](const char* pName, const QString& pCaption, const QString& pHint,
                                                   std::function<void(TDuplicateSearchPresenter&)> pRun) {
    QAction* lNew = lAction(pName, pCaption, pHint, false);
    connect(lNew, &QAction::triggered, this, [this, pRun = std::move(pRun)] {
      // Both conditions must hold: the presenter exists and its list is the one shown. A command
      // triggered while another search is on screen therefore leaves the hidden duplicates list
      // alone.
      if (auto* lList = dynamic_cast<TDuplicateSearchPresenter*>(Presenter(PresenterIDDuplicatesSearch).get());
          lList && GetCurrentSearchType() == PresenterIDDuplicatesSearch) {
        pRun(*lList);
        UpdateResultCounts();
        UpdateResultListActions();
      }
    });
  };
  lDuplicatesCommand("CompareSelectedDupGroupBytewiseAction", ResStr("&Compare/Remove by file content"),
                     ResStr("Compare the files of the selected groups byte by byte and remove the files that differ"),
                     [](TDuplicateSearchPresenter& pList) { pList.CompareSelectedDupGroupBytewise(); });
  // Works on the selected rows; the presenter asks through the confirmation set in FormCreate
  // before files are replaced.
  lDuplicatesCommand("DuplicatesReplaceSelectedByHardlinksAction", ResStr("Replace duplicates by &hardlinks..."),
                     ResStr("Replace the selected duplicates by hard links to the file each group keeps"),
                     [](TDuplicateSearchPresenter& pList) { pList.DeduplicateFiles(ms_Selected); });
  CreateFileCommands();
  CreateLockCommands();
  CreateExportCommands();
  CreateMailAndImportCommands();
  CreateThumbnailCommands();
  CreateSortColumnCommands();
  // Comes last because the popup takes its entries by name from the actions made above.
  CreateResultListPopup();
}

// Opens the filter dialog with the filter kept in the settings, or with none when there are no
// global options. The rows are changed in OnApply, not when the dialog closes.
void TSearchForm::CheckOrUncheckMatching(bool pCheck, TMarkState pMarkState)
{
  const Ref<TGlobalSearchOptions> lSettings = GlobalSearchOptions();
  Ref<IExpression> lFilter = lSettings ? lSettings->CheckAllMatchingExpression() : nullptr;
  // The dialog stays open for further filters; each Apply acts on the list shown then.
  const auto lChanged = std::make_shared<int>(0);
  // Both callbacks share lChanged through a shared pointer, since the count must survive this
  // method if the dialog outlasts it. OnApply writes the count and the summary text reads it.
  TExpressionDialogParameters lParameters;
  lParameters.Title = TSearchResultCommands::CheckFilterTitle(pCheck);
  lParameters.DialogMode = TExpressionDialogMode::ApplyClose;
  lParameters.AvailableExpressions = TAvailableExpressions::Many;
  lParameters.OnApply = [lForm = QPointer<TSearchForm>(this), pCheck, pMarkState,
                         lChanged](const Ref<IExpression>& pFilter) {
    *lChanged = 0;
    if (!lForm || lForm->fDisposed)
      return;
    const Ref<TFileSearchPresenter> lList = lForm->Presenter(lForm->GetCurrentSearchType());
    if (!lList)
      return;
    *lChanged =
        TSearchResultCommands::ApplyCheckFilter(*lList, GlobalSearchOptions().get(), pFilter, pMarkState, pCheck);
    // Refreshed after each Apply, since the dialog stays open and the user goes on seeing the
    // window behind it.
    lForm->UpdateResultCounts();
    lForm->UpdateResultListActions();
  };
  lParameters.OnGetSummaryText = [pCheck, lChanged] {
    return TSearchResultCommands::CheckFilterSummary(pCheck, *lChanged);
  };
  TExpressionDialog::ShowDialog(lFilter, lParameters);
}

// Makes the menu anew from the captions of fComparisonMethods. Each entry keeps its index, so the
// menu has to be rebuilt whenever the list of methods changes, or an entry would choose the wrong
// one.
void TSearchForm::RebuildComparisonMethodItems()
{
  QMenu* lMenu = Action("DuplicatesComparisonMethodAction")->menu();
  for (QAction* lItem : fComparisonMethodItems->actions()) {
    fComparisonMethodItems->removeAction(lItem);
    lMenu->removeAction(lItem);
    // Deleted later, not at once: the rebuild may have been started by the very entry being
    // removed, whose triggered signal is still being handled.
    lItem->deleteLater();
  }
  const QStringList lCaptions = fComparisonMethods.Captions();
  for (qsizetype i = 0; i < lCaptions.size(); ++i) {
    auto* lItem = new QAction(lCaptions.at(i), fComparisonMethodItems);
    lItem->setObjectName(QStringLiteral("ComparisonMethod%1").arg(i));
    // The custom entry opens a column chooser and is no method in itself, so it takes no check
    // mark.
    lItem->setCheckable(!fComparisonMethods.IsCustomCombination(i));
    // A selected index below zero matches no entry and leaves the menu without a mark.
    lItem->setChecked(i == fSelectedComparisonMethod);
    connect(lItem, &QAction::triggered, this, [this, i] { ChooseComparisonMethod(i); });
    lMenu->addAction(lItem);
  }
}

// Makes pMethod the method in force and shows it in the menu. The settings, the selected index and
// the menu entries change together here.
void TSearchForm::ApplyComparisonMethod(const TMetaDataArray& pMethod)
{
  const Ref<TFileSearchOptions> lOptions = TFileSearchOptions::Instance();
  // A method missing from the list makes the list be built again with it, so that it can have an
  // entry and an index.
  if (fComparisonMethods.IndexOf(pMethod) < 0)
    fComparisonMethods.Build(lOptions->GetDuplicatesCompareMetaDataArray(), pMethod);
  fSelectedComparisonMethod = fComparisonMethods.Apply(pMethod, *lOptions);
  // A negative index means that no entry stands for the method. The flag goes with the index to
  // MethodInForce when the form is written back to the options.
  fUpdateComparisonMethod = fSelectedComparisonMethod < 0;
  RebuildComparisonMethodItems();
}

// Returns the columns chosen, or an empty array when the user cancels. A chooser set in
// fCustomColumnsChooser takes the place of the dialog; both start from the stored columns.
TMetaDataArray TSearchForm::SelectCustomComparisonColumns()
{
  const TMetaDataArray lStored = TFileSearchOptions::Instance()->GetDuplicatesCompareMetaDataArray();
  return fCustomColumnsChooser ? fCustomColumnsChooser(lStored) : TDuplicatesForm::SelectColumns(this, lStored);
}

// Acts on a menu entry by its index. An index outside the list is ignored.
void TSearchForm::ChooseComparisonMethod(qsizetype pIndex)
{
  if (pIndex < 0 || pIndex >= fComparisonMethods.Methods().size())
    return;
  // A copy, because ApplyComparisonMethod may rebuild the list this entry comes from.
  TMetaDataArray lMethod = fComparisonMethods.Methods().at(pIndex);
  if (fComparisonMethods.IsCustomCombination(pIndex)) {
    lMethod = SelectCustomComparisonColumns();
    // Cancelled: the settings' method stays in force.
    if (lMethod.isEmpty())
      lMethod = TFileSearchOptions::Instance()->GetDuplicatesCompareMetaDataArray();
    else
      lMethod = fComparisonMethods.Methods().at(fComparisonMethods.AddCustom(lMethod));
  }
  ApplyComparisonMethod(lMethod);
  // Choosing a method also takes the duplicate search into the next start. With one search at a
  // time, this brings its card to the front as well.
  SetSearchTypeEnabled(PresenterIDDuplicatesSearch, true);
  MarkModified(PresenterIDDuplicatesSearch);
}

// Builds the context menu of the result lists. The object names given here are a contract with
// CheckPopupMenuPopup, which looks up two submenus and the separator by name and uses them without
// a null test.
void TSearchForm::CreateResultListPopup()
{
  fResultListPopup = new QMenu(this);
  fResultListPopup->setObjectName(QStringLiteral("ResultListPopup"));
  fResultListPopup->setAccessibleName(ResStr("Result list"));
  AddFileCommandsToPopup();
  // The submenus share the form's own actions instead of copies, so enabling or renaming a command
  // elsewhere shows here too.
  const auto lSubmenu = [this](const char* pName, const QString& pTitle, std::initializer_list<const char*> pActions) {
    QMenu* lMenu = fResultListPopup->addMenu(pTitle);
    lMenu->setObjectName(QString::fromLatin1(pName));
    for (const char* lAction : pActions)
      lMenu->addAction(Action(lAction));
    return lMenu;
  };
  lSubmenu("Check1", ResStr("&Check"),
           {"VirtualStringTreeCheckAllAction", "InvertCheckstatesAction", "CheckAllMatchingAction",
            "CheckFilesInThisFolderAction", "CheckFilesOfThisTypeAction", "CheckFilesInFolderAction",
            "CheckDuplicatesOfRibbonCollectionAction"});
  lSubmenu("Uncheck1", ResStr("&Uncheck"),
           {"VirtualStringTreeUncheckAllAction", "UncheckAllMatchingAction", "UncheckFilesInThisFolderAction",
            "UnCheckFilesOfThisTypeAction", "UnCheckFilesInFolderAction"});
  lSubmenu("Lock1", ResStr("&Lock"),
           {"LockSelectedAction", "UnlockSelectedAction", "UnlockAllAction", "LockAllMatchingItemsAction",
            "LockFilesInFolderAction"});
  lSubmenu("Excludefromsearchresults1", ResStr("Remove from search results"),
           {"ExcludeSelectedFilesAction", "ExcludeCheckedFilesAction", "ExcludeUncheckedFilesAction",
            "ExcludeFiletypeAction", "ExcludeElementsInBranchAction", "ExcludeMatchingAction",
            "ExcludeMatchingQueryAction"});
  lSubmenu("Permanentlyexcludefromsearchresults1", ResStr("Permanently exclude from search results"),
           {"ExcludeCheckedFilesPermanentlyAction"});
  lSubmenu("CopyToClipboard1", ResStr("Copy to clip&board"),
           {"CopySelectedItemsAction", "CopySelectedFullPathsToClipboardAction", "CopySelectedNamesAction",
            "CopySelectedPathsAction", "CopyCheckedItemsAction"});
  // Divides the duplicates commands from the rest and is hidden for other searches, where it would
  // stand at the end of the menu with nothing below it.
  QAction* lSeparator = fResultListPopup->addSeparator();
  lSeparator->setObjectName(QStringLiteral("N12"));
  for (const char* lAction : {"DuplicatesCheckAllButNewestAction", "DuplicatesCheckAllButOldestAction",
                              "DuplicatesCheckOnlyNewestAction", "DuplicatesCheckOnlyOldestAction",
                              "CompareSelectedDupGroupBytewiseAction", "DuplicatesReplaceSelectedByHardlinksAction"})
    fResultListPopup->addAction(Action(lAction));
  connect(fResultListPopup, &QMenu::aboutToShow, this, &TSearchForm::CheckPopupMenuPopup);
  // The command chosen runs after the menu has closed: the rows it acts on are still those
  // of the menu until then.
  connect(fResultListPopup, &QMenu::aboutToHide, this, [this] {
    QMetaObject::invokeMethod(
        this, [this] { fResultListPopupShowing = false; }, Qt::QueuedConnection);
  });
}

// Prepares the menu for the list shown each time it opens: command states first, then the
// visibility of the parts that depend on the selection or the search type.
void TSearchForm::CheckPopupMenuPopup()
{
  // While this is set, ContextMarkState is told that a command comes from the menu. It is cleared
  // through the event queue, after the chosen command has run.
  fResultListPopupShowing = true;
  UpdateResultListActions();
  const Ref<TFileSearchPresenter> lList = Presenter(GetCurrentSearchType());
  const bool lSelection = lList && TSearchResultCommands::HasSelection(*lList);
  for (const char* lName : {"Excludefromsearchresults1", "Permanentlyexcludefromsearchresults1"})
    fResultListPopup->findChild<QMenu*>(QString::fromLatin1(lName))->menuAction()->setVisible(lSelection);
  // The group rules and the two selection commands are hidden by UpdateResultListActions; here the
  // separator follows them.
  const bool lDuplicates = GetCurrentSearchType() == PresenterIDDuplicatesSearch;
  fResultListPopup->findChild<QAction*>(QStringLiteral("N12"))->setVisible(lDuplicates);
}

// Builds the fixed parts: navigation area, search field, error label, path panel, card stack and
// status bar. The cards and panels of the search types are added to them later.
void TSearchForm::CreateControls()
{
  auto* lSplitter = new QSplitter(Qt::Horizontal, this);
  lSplitter->setObjectName(QStringLiteral("ContentPanel"));
  setCentralWidget(lSplitter);

  fNavigationArea = new TNavigationArea(lSplitter);
  fNavigationArea->setObjectName(QStringLiteral("NavigationArea"));
  // Its panels take the focus, not the area that scrolls them.
  fNavigationArea->setFocusPolicy(Qt::NoFocus);
  lSplitter->addWidget(fNavigationArea);

  auto* lMain = new QWidget(lSplitter);
  lMain->setObjectName(QStringLiteral("MainPanel"));
  auto* lMainLayout = new QVBoxLayout(lMain);
  lMainLayout->setContentsMargins(6, 6, 6, 0);
  auto* lTop = new QWidget(lMain);
  lTop->setObjectName(QStringLiteral("TopPanel"));
  auto* lTopLayout = new QVBoxLayout(lTop);
  lTopLayout->setContentsMargins(0, 0, 0, 0);
  fBasicSearchEdit = new TQivCustomStyleDropdown(lTop);
  fBasicSearchEdit->setObjectName(QStringLiteral("BasicSearchEdit"));
  fBasicSearchEdit->SetTextHint(ResStr(" Search "));
  fBasicSearchEdit->setAccessibleName(ResStr("Search for"));
  fBasicSearchEdit->EditField()->setAccessibleName(ResStr("Search for"));
  fBasicSearchEdit->setMinimumHeight(fBasicSearchEdit->fontMetrics().height() + 14);
  lTopLayout->addWidget(fBasicSearchEdit);
  fQueryErrorLabel = new QLabel(lTop);
  fQueryErrorLabel->setObjectName(QStringLiteral("QueryErrorLabel"));
  fQueryErrorLabel->setAccessibleName(ResStr("Query error"));
  fQueryErrorLabel->setWordWrap(true);
  fQueryErrorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  fQueryErrorLabel->setForegroundRole(QPalette::BrightText);
  fQueryErrorLabel->setAutoFillBackground(true);
  fQueryErrorLabel->setBackgroundRole(QPalette::Dark);
  fQueryErrorLabel->hide();
  lTopLayout->addWidget(fQueryErrorLabel);
  fDriveListPanel = new TQivPinDriveListPanel(lTop);
  fDriveListPanel->setObjectName(QStringLiteral("DriveListPanel"));
  fDriveListPanel->setAccessibleName(ResStr("Search in"));
  lTopLayout->addWidget(fDriveListPanel);
  lMainLayout->addWidget(lTop);

  fCardPanel = new QStackedWidget(lMain);
  fCardPanel->setObjectName(QStringLiteral("CardPanel"));
  fCardPanel->setAccessibleName(ResStr("Search Configuration"));
  lMainLayout->addWidget(fCardPanel, 1);
  lSplitter->addWidget(lMain);
  lSplitter->setStretchFactor(1, 1);
  lSplitter->setSizes({220, 780});

  fStatusLabel = new QLabel(this);
  fStatusLabel->setObjectName(QStringLiteral("StatusText"));
  fStatusLabel->setAccessibleName(ResStr("Status"));
  fResultCountLabel = new QLabel(this);
  fResultCountLabel->setObjectName(QStringLiteral("ResultCount"));
  fResultCountLabel->setAccessibleName(ResStr("Results"));
  fProgress = new QProgressBar(this);
  fProgress->setObjectName(QStringLiteral("SearchProgress"));
  fProgress->setAccessibleName(ResStr("Search progress"));
  // Equal limits make the bar a busy indicator, since the length of a search is not known
  // beforehand.
  fProgress->setRange(0, 0);
  fProgress->setMaximumWidth(160);
  fProgress->hide();
  statusBar()->setObjectName(QStringLiteral("StatusBar"));
  statusBar()->addWidget(fStatusLabel, 1);
  statusBar()->addPermanentWidget(fResultCountLabel);
  statusBar()->addPermanentWidget(fProgress);
  fRunningTimer = new QTimer(this);
  // While searches run, the counts on the panels are read twice a second. The timer is started by
  // StartSearches or ContainerStateChanged and stopped when the last search has ended.
  fRunningTimer->setInterval(cRunningRefreshMs);
  connect(fRunningTimer, &QTimer::timeout, this, &TSearchForm::UpdateResultCounts);

  // Turns a change of card into a change of search type by looking for the id that belongs to the
  // widget. A card that is not yet in fCards and fTypes is passed over. This happens when the
  // stack makes its first widget current while CreateCard is still adding it.
  connect(fCardPanel, &QStackedWidget::currentChanged, this, [this](int pIndex) {
    const QWidget* lCard = fCardPanel->widget(pIndex);
    for (auto lAt = fCards.cbegin(); lAt != fCards.cend(); ++lAt)
      if (lAt.value() == lCard && fTypes.Contains(lAt.key())) {
        // The path panel belongs to the search shown: the one left keeps its paths.
        if (fTypes.Selected() != lAt.key()) {
          // With one search at a time each search has paths of its own. They must be saved before
          // Select, because the panel still shows those of the search being left.
          if (!AllowMultipleSearches() && fTypes.Contains(fTypes.Selected()))
            if (const Ref<TKRVFileMatchOptions> lPrevious = SettingsOf(fTypes.Selected())) {
              // Checked paths are kept apart from unchecked ones, so LoadSearchPaths can restore
              // the panel with its check marks. With several searches at once they share the
              // panel, and neither step happens.
              lPrevious->SearchPaths = fDriveListPanel->GetPathsInPanel(slChecked);
              lPrevious->InactiveSearchPaths = fDriveListPanel->GetPathsInPanel(slUnchecked);
            }
          fTypes.Select(lAt.key());
          if (!AllowMultipleSearches())
            LoadSearchPaths(lAt.key());
        }
        // Runs after the selection and the paths are in place, since it draws the panels and
        // commands from them.
        CurrentSearchChanged();
        return;
      }
  });
  // An old error message goes as soon as the text changes; the new text is judged at the next
  // start.
  connect(fBasicSearchEdit, &TQivCustomStyleDropdown::TextChanged, this, [this] {
    fQueryErrorLabel->hide();
    if (!fApplyingOptions)
      MarkModified(PresenterIDBasicSearch);
  });
  // Return starts the enabled searches just as F5 does.
  connect(fBasicSearchEdit->EditField(), &TQivCustomStyleEdit::ReturnPressed, this, [this] { StartSearches(); });
}

// Adds the panel that stands for a search type. CreateCard has to run first for the same id, as
// the panel takes its focus control from fCards.
TNavigationPanel* TSearchForm::CreateNavigationPanel(const TPresenterID& pID, const QString& pCaption,
                                                     const QString& pHint)
{
  auto* lPanel = new TNavigationPanel(fNavigationArea);
  lPanel->setObjectName(pID == PresenterIDBasicSearch        ? QStringLiteral("BasicSearch")
                        : pID == PresenterIDDuplicatesSearch ? QStringLiteral("DuplicateFiles")
                                                             : QStringLiteral("CustomSearchPanel"));
  lPanel->SetCaption(pCaption);
  lPanel->setToolTip(pHint);
  // Check boxes make sense when several searches may run together; otherwise selecting a panel is
  // enough.
  lPanel->SetShowCheckbox(AllowMultipleSearches());
  // The two fixed searches keep their names, so their captions cannot be edited.
  lPanel->SetEditable(pID != PresenterIDBasicSearch && pID != PresenterIDDuplicatesSearch);
  lPanel->SetFocusControl(fCards.value(pID));
  fNavigationArea->AddControl(lPanel);
  fPanels.insert(pID, lPanel);
  // The id is copied into both handlers, so they stay tied to the right search however the panels
  // are ordered.
  connect(lPanel, &TNavigationPanel::Clicked, this, [this, pID] { PanelClicked(pID); });
  connect(lPanel, &TNavigationPanel::CaptionEdited, this,
          [this, pID, lPanel] { RenameSearch(pID, lPanel->Caption()); });
  return lPanel;
}

// Makes an empty card: a vertical splitter, with a filter editor on top if asked for.
// RegisterSearchPresenter later puts the result list below. The basic search has no editor, as its
// filter comes from the search field.
QWidget* TSearchForm::CreateCard(const TPresenterID& pID, const QString& pName, bool pWithFilterEditor)
{
  auto* lCard = new QWidget(fCardPanel);
  lCard->setObjectName(CardName(pID));
  lCard->setAccessibleName(pName);
  auto* lLayout = new QVBoxLayout(lCard);
  lLayout->setContentsMargins(0, 0, 0, 0);
  auto* lSplitter = new QSplitter(Qt::Vertical, lCard);
  // RegisterSearchPresenter finds the splitter by this name.
  lSplitter->setObjectName(QStringLiteral("CardSplitter"));
  lLayout->addWidget(lSplitter);
  if (pWithFilterEditor) {
    auto* lEditor = new TExpressionBuilder(lSplitter);
    lEditor->setObjectName(QStringLiteral("FilterEditor"));
    lEditor->setAccessibleName(ResStr("Filter of %1").arg(pName));
    lSplitter->addWidget(lEditor);
    fFilterEditors.insert(pID, lEditor);
    connect(lEditor, &TExpressionBuilder::Changed, this, [this, pID] { FilterEdited(pID); });
  }
  // Added to the stack before it enters fCards, so the signal the stack sends for its first widget
  // finds no search to select.
  fCardPanel->addWidget(lCard);
  fCards.insert(pID, lCard);
  return lCard;
}

// Joins a presenter to the card made for the same id: registers it, builds its list and connects
// the list to the commands. The card must exist already, since it is used without a test.
void TSearchForm::RegisterSearchPresenter(const TPresenterID& pID, const Ref<TFileSearchPresenter>& pPresenter)
{
  const Ref<IFileSearchPresenterManager> lManager = fCore->PresenterManager();
  Ref<IPresenter<IHierarchicalObject>> lRegistered;
  Ref<TFileSearchPresenter> lPresenter = pPresenter;
  if (lManager->TryGetPresenter(pID, lRegistered)) {
    // The command line started the search before the window was built: its list stays.
    if (const Ref<TFileSearchPresenter> lExisting =
            Ref<TFileSearchPresenter>(dynamic_cast<TFileSearchPresenter*>(lRegistered.get())))
      lPresenter = lExisting;
  } else {
    lManager->RegisterPresenter(pID, lPresenter, true);
  }
  ConnectFileCommands(*lPresenter);
  QWidget* lCard = fCards.value(pID);
  auto* lSplitter = lCard->findChild<QSplitter*>(QStringLiteral("CardSplitter"));
  TListPresenterView* lList = CreateResultList(Supports<IListPresenterCells>(lPresenter), lSplitter);
  lList->setObjectName(QStringLiteral("ResultList"));
  lList->setAccessibleName(ResStr("Results of %1").arg(lCard->accessibleName()));
  lSplitter->addWidget(ResultListWidget(lList));
  // The list takes the spare height. It is the last widget, so its index is count minus one: 1
  // beneath a filter editor, 0 on the basic search's card.
  lSplitter->setStretchFactor(lSplitter->count() - 1, 1);
  fLists.insert(pID, lList);
  lList->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(lList, &QWidget::customContextMenuRequested, this, [this, lList](const QPoint& pPosition) {
    // A scrolling view reports the position relative to its viewport, so it is mapped from there;
    // from the list itself the menu would be off by the header's height.
    fResultListPopup->popup(lList->viewport()->mapToGlobal(pPosition));
  });
  // The commands on the rows follow the rows, their marks and the selection, once per turn
  // of the event loop however many rows a search adds meanwhile.
  QAbstractItemModel* lModel = lList->model();
  for (auto lSignal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
    connect(lModel, lSignal, this, &TSearchForm::ScheduleResultListActionsUpdate);
  connect(lModel, &QAbstractItemModel::dataChanged, this, &TSearchForm::ScheduleResultListActionsUpdate);
  connect(lModel, &QAbstractItemModel::modelReset, this, &TSearchForm::ScheduleResultListActionsUpdate);
  // Connected here once per list; selecting rows changes which commands are possible without the
  // model changing.
  if (lList->selectionModel())
    connect(lList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TSearchForm::ScheduleResultListActionsUpdate);
}

// Returns null when there is no manager, when the id is unknown or when the presenter registered
// is of another class. Callers therefore test the result before use.
Ref<TFileSearchPresenter> TSearchForm::Presenter(const TPresenterID& pID) const
{
  Ref<IPresenter<IHierarchicalObject>> lRegistered;
  if (!fCore->PresenterManager() || !fCore->PresenterManager()->TryGetPresenter(pID, lRegistered))
    return nullptr;
  return Ref<TFileSearchPresenter>(dynamic_cast<TFileSearchPresenter*>(lRegistered.get()));
}

// Returns the search's own settings object, not a copy: what callers write to it, such as
// FilesAndFolders or the search paths, is what the next start uses. Null when the search has no
// presenter.
Ref<TKRVFileMatchOptions> TSearchForm::SettingsOf(const TPresenterID& pID) const
{
  const Ref<TFileSearchPresenter> lPresenter = Presenter(pID);
  return lPresenter ? lPresenter->GetFileMatchOptions() : nullptr;
}

// Decides much of the window's behaviour: check boxes on the panels, separate paths per search,
// and which running search blocks a start. Without global options it is false, one search at a
// time.
bool TSearchForm::AllowMultipleSearches() const
{
  const Ref<TGlobalSearchOptions> lWindow = GlobalSearchOptions();
  return lWindow && lWindow->AllowMultipleSearches;
}

// Second stage of construction, run once after the constructor. It gives the core its view and
// manager, builds the two fixed searches, subscribes to the container and then loads the settings,
// which add the advanced searches. For each search the order is card, presenter, type, panel, as
// each step uses an earlier one.
void TSearchForm::FormCreate()
{
  fCore->SetWindowView(fView.get());
  fCore->CreatePresenterManager();
  // Without a manager there is nothing to register the searches with, and the window stays without
  // cards.
  const Ref<IFileSearchPresenterManager> lManager = fCore->PresenterManager();
  if (!lManager)
    return;
  // The status bar's presenter: its timer refreshes the bar while searches run.
  fStatusPresenter = new TFileSearchStatusPresenter(
      lManager, TSearchContainer::Instance(), fView.get(), [this] { return fTypes.Selected(); },
      [this](const QString& pStatusText, const QString& pCountText) {
        fStatusLabel->setText(pStatusText);
        fResultCountLabel->setText(pCountText);
      },
      this);
  // The two search types every window has; the advanced ones follow the settings.
  CreateCard(PresenterIDBasicSearch, BasicSearchTitle(), false);
  RegisterSearchPresenter(PresenterIDBasicSearch, Make<TFileSearchPresenter>(TSearchPresenterCreationParams::Create(
                                                      BasicSearchTitle(), PresenterIDBasicSearch, lManager)));
  fTypes.Add(PresenterIDBasicSearch, BasicSearchTitle(), false);
  CreateNavigationPanel(PresenterIDBasicSearch, BasicSearchTitle(),
                        ResStr("Select this item for a simple search for files or folders"));
  CreateCard(PresenterIDDuplicatesSearch, DuplicateSearchTitle(), true);
  const Ref<TDuplicateSearchPresenter> lDuplicates = Make<TDuplicateSearchPresenter>(
      TSearchPresenterCreationParams::Create(DuplicateSearchTitle(), PresenterIDDuplicatesSearch, lManager));
  // A deduplication with a user asks first; it cannot be undone.
  lDuplicates->SetDeduplicationConfirmation([lList = lDuplicates.get()](TMarkState pMarkState) {
    // lList is a plain pointer because the presenter itself holds this callback; a counted
    // reference would keep the presenter alive through its own member.
    const Ref<ISearchResultSummary> lSummary = lList->GetDeduplicationInformation();
    // The two marks are replaced by the number and the total size of the rows in the given state,
    // so three files give "Deduplication will remove 3 duplicates", followed by their size in
    // brackets.
    const QString lWhat =
        ResStr("Deduplication will remove {0} duplicates ({1})")
            .replace(QStringLiteral("{0}"), QString::number(lSummary->NumberOfItems(pMarkState)))
            .replace(QStringLiteral("{1}"), TSizeFormat::Default().Format(lSummary->SizeOfItems(pMarkState)));
    // Just a clear Yes lets the deduplication go on.
    return TDialog::Show(
               lWhat, ResStr("Replace files by hardlinks. Note: The deduplication cannot be reverted automatically."),
               dtConfirmation, TQivDialogButtons{dbYes, dbNo}, drNo) == drYes;
  });
  RegisterSearchPresenter(PresenterIDDuplicatesSearch, lDuplicates);
  fTypes.Add(PresenterIDDuplicatesSearch, DuplicateSearchTitle(), false);
  CreateNavigationPanel(PresenterIDDuplicatesSearch, DuplicateSearchTitle(),
                        ResStr("Enable or disable the duplicate search. You can search for duplicate files, duplicate "
                               "folders, or unique files."));
  // AddCustomSearch looks this button up by name to keep it below the panels, so it is added after
  // those of the two fixed searches.
  auto* lAddButton = new QToolButton(fNavigationArea);
  lAddButton->setObjectName(QStringLiteral("AddCustomSearchButton"));
  lAddButton->setDefaultAction(Action("NewCustomSearchAction"));
  lAddButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
  lAddButton->setAccessibleName(ResStr("New advanced search"));
  AttachTemplatesMenu(lAddButton);
  fNavigationArea->AddControl(lAddButton);

  fDriveListPanel->DriveList()->FullRefresh();
  fCore->FormCreate();

  // The container's state changes reach the window on the main thread (none after it went).
  const std::shared_ptr<std::atomic<TSearchForm*>> lSelf = fSelf;
  // The handler captures the shared pointer and not the form. Dispose stores null in it, so a call
  // still waiting in the queue finds no form and does nothing.
  fContainerCookie = TSearchContainer::Instance()->OnStateChanged().Add([lSelf](const Ref<IInterface>&, TSearchState) {
    QueueOnMainThread([lSelf] {
      if (TSearchForm* lForm = lSelf->load())
        lForm->ContainerStateChanged();
    });
  });
  // Comes after the subscription and the two fixed searches, whose presenters and panels it fills.
  // The default advanced search below is added just if this finds none stored, and starts enabled
  // just if no search is active.
  ApplySearchOptionsToForm();
  // The default advanced search exists once the settings hold none.
  if (TFileSearchOptions::Instance()->CustomSearchOptionsList().isEmpty())
    AddCustomSearch(PresenterIDCustomSearch, TFileSearchOptions::Instance()->ActiveSearchIDs.isEmpty());
  UpdateWindowCaption();
  // Selection waits until the stored and default searches have been added, as the enabled one may
  // be among them.
  fTypes.SelectEnabledSearch(true);
  ShowPresenter(fTypes.Selected());
  // A search the command line started shows its progress.
  if (IsAnySearchRunning())
    ContainerStateChanged();
  UpdateActions();
}

// Builds a title such as the application's name followed by " - File Search    (Read-only Mode)".
// If both modes are on, the read-only one is named.
void TSearchForm::UpdateWindowCaption()
{
  QString lCaption = TPath::ApplicationTitle() + QStringLiteral(" - ") + ResStr("File Search");
  if (const TGlobalOptions* lSettings = MainSettings()) {
    if (lSettings->ReadOnlyMode())
      lCaption += QStringLiteral("    (") + ResStr("Read-only Mode") + u')';
    else if (lSettings->RestrictedMode())
      lCaption += QStringLiteral("    (") + ResStr("Restricted Mode") + u')';
  }
  setWindowTitle(lCaption);
}

// Shows the window that FormCreate has filled; the focus and the wizard need it on screen.
void TSearchForm::FormShow()
{
  fTypes.SelectEnabledSearch(true);
  ShowPresenter(fTypes.Selected());
  // When the probe asks for it, the window closes after the run. The connection is queued because
  // SearchesFinished is sent from within AllSearchesFinished: a direct close would dispose of the
  // form while its callers still work on it.
  if (const TMainThreadGapProbe* lProbe = TMainThreadGapProbe::InstallIfAsked(this);
      lProbe && lProbe->ClosesAfterScan())
    connect(this, &TSearchForm::SearchesFinished, this, &QWidget::close, Qt::QueuedConnection);
  // The search field is visible just for the basic search, so with another search selected the
  // focus is left alone.
  show();
  if (fBasicSearchEdit->isVisible())
    fBasicSearchEdit->EditField()->setFocus(Qt::OtherFocusReason);
  // The first-run wizard, in a run that shows its window.
  const TGlobalOptions* lSettings = MainSettings();
  // The last argument forbids the wizard in runs without a window to be seen, on the offscreen
  // platform or with NOGUI set.
  WizardHelper::CheckShowWizard(SearchWizardHost(*this), TQivCommandLineParser::ProcessArguments(),
                                !(lSettings && lSettings->NOGUI()) &&
                                    QGuiApplication::platformName() != QLatin1String("offscreen"));
}

// Loads the options into the widgets. fApplyingOptions is set throughout, because filling editors
// and fields raises the same change signals as typing: without it the searches would be marked as
// modified, switched on or brought to the front by the loading itself.
void TSearchForm::ApplySearchOptionsToForm()
{
  const Ref<TFileSearchOptions> lOptions = TFileSearchOptions::Instance();
  fApplyingOptions = true;
  // A stored search without a panel is created first; the steps after it then work alike for new
  // and existing ones.
  for (const TKRVFileMatchOptionsEntry& lEntry : lOptions->CustomSearchOptionsList()) {
    if (!fPanels.contains(lEntry.first))
      AddCustomSearch(lEntry.first, lOptions->ActiveSearchIDs.contains(lEntry.first));
    if (const Ref<TFileSearchPresenter> lPresenter = Presenter(lEntry.first))
      lPresenter->SetFileMatchOptions(lEntry.second);
    if (TExpressionBuilder* lEditor = fFilterEditors.value(lEntry.first))
      lEditor->SetExpressionTree(lEntry.second->ExpressionTree);
    // A stored search without a title keeps the caption it already has on screen.
    RenameSearch(lEntry.first,
                 lEntry.second->Title.isEmpty() ? fTypes.Entry(lEntry.first).Caption : lEntry.second->Title);
  }
  // Runs over all search types, so those missing from ActiveSearchIDs are switched off as well.
  for (const TPresenterID& lID : fTypes.IDs())
    SetSearchTypeEnabled(lID, lOptions->ActiveSearchIDs.contains(lID));
  QStringList lHistory;
  if (lOptions->BasicSearchHistory())
    for (const Ref<IEnumerator<QString>> lAt = lOptions->BasicSearchHistory()->GetEnumerator(); lAt->MoveNext();)
      lHistory.append(lAt->GetCurrent());
  fBasicSearchEdit->SetItems(lHistory);
  fBasicSearchEdit->SetText(lOptions->BasicSearchLastUsed);
  if (const Ref<TFileSearchPresenter> lBasic = Presenter(PresenterIDBasicSearch))
    lBasic->SetFileMatchOptions(lOptions->BasicSearchOptions());
  if (const Ref<TFileSearchPresenter> lDuplicates = Presenter(PresenterIDDuplicatesSearch))
    lDuplicates->SetFileMatchOptions(lOptions->DuplicateSearchOptions());
  if (TExpressionBuilder* lEditor = fFilterEditors.value(PresenterIDDuplicatesSearch))
    lEditor->SetExpressionTree(lOptions->DuplicateSearchOptions()->ExpressionTree);
  // The list is built before the method is applied, so the stored method can be found in it by
  // index.
  fComparisonMethods.Build(lOptions->GetDuplicatesCompareMetaDataArray());
  ApplyComparisonMethod(lOptions->GetDuplicatesCompareMetaDataArray());
  fDriveListPanel->Clear();
  // The pinned paths go into the panel straight after it is emptied, before the paths of the last
  // scan are added.
  fDriveListPanel->SetPinnedPaths(lOptions->GetPinnedPaths());
  fDriveListPanel->AddPaths(lOptions->ScanPaths, false);
  // A search needs a path: the root folder when none is checked.
  fDriveListPanel->EnsurePathSelected();
  fTypes.SelectEnabledSearch(false);
  // Cleared before UpdateActions. Changes from here on count as the user's.
  fApplyingOptions = false;
  UpdateActions();
}

// Fills the path panel from the search's own settings when one search runs at a time. A search
// with no paths of its own leaves the panel as it is, so a new search begins with the paths of the
// one shown before.
void TSearchForm::LoadSearchPaths(const TPresenterID& pID)
{
  const Ref<TKRVFileMatchOptions> lSettings = SettingsOf(pID);
  if (!lSettings || (lSettings->SearchPaths.isEmpty() && lSettings->InactiveSearchPaths.isEmpty()))
    return;
  // Inactive paths are passed with a leading "-": "/home" active and "/mnt" inactive give "/home"
  // and "-/mnt".
  QStringList lPaths = lSettings->SearchPaths;
  for (const QString& lPath : std::as_const(lSettings->InactiveSearchPaths))
    lPaths.append(u'-' + lPath);
  // Read before Clear empties the panel, then pinned again once the paths are in.
  const QStringList lPinned = fDriveListPanel->PinnedPaths();
  fDriveListPanel->Clear();
  fDriveListPanel->AddPaths(lPaths, true);
  fDriveListPanel->PinItems(lPinned, true, true);
}

// Returns the panel's paths in one list, checked ones first and unchecked ones marked with "-",
// each part sorted. Checked "/srv" and "/home" with unchecked "/mnt" give "/home", "/srv",
// "-/mnt", whatever their order in the panel.
QStringList TSearchForm::PanelScanPaths() const
{
  QStringList lPaths = fDriveListPanel->GetPathsInPanel(slChecked);
  lPaths.sort();
  QStringList lUnchecked = fDriveListPanel->GetPathsInPanel(slUnchecked);
  lUnchecked.sort();
  for (const QString& lPath : std::as_const(lUnchecked))
    lPaths.append(u'-' + lPath);
  return lPaths;
}

// Writes the widgets' state back to the shared options; the counterpart of
// ApplySearchOptionsToForm. Starting, scheduling, opening the options and closing all rely on it.
// The basic search's filter is not taken here, having no editor: StartSearches parses it from the
// text.
void TSearchForm::ApplyFormToSearchOptions()
{
  const Ref<TFileSearchOptions> lOptions = TFileSearchOptions::Instance();
  for (const TPresenterID& lID : fTypes.IDs())
    if (const Ref<TKRVFileMatchOptions> lSettings = SettingsOf(lID)) {
      lSettings->Title = fTypes.Entry(lID).Caption;
      if (TExpressionBuilder* lEditor = fFilterEditors.value(lID))
        lSettings->ExpressionTree = lEditor->ExpressionTree();
    }
  // Follows the loop above, so that the settings it fetches through SettingsOf already carry the
  // current titles and filters.
  fTypes.ApplyToSearchOptions(
      *lOptions, AllowMultipleSearches(), [this](const TPresenterID& pID) { return SettingsOf(pID); },
      PanelScanPaths());
  lOptions->SetPinnedPaths(fDriveListPanel->PinnedPaths());
  lOptions->SetDuplicatesCompareMetaDataArray(
      fComparisonMethods.MethodInForce(fSelectedComparisonMethod, fUpdateComparisonMethod, *lOptions));
  // A blank text is kept as the last one used but does not enter the history.
  const QString lText = fBasicSearchEdit->Text();
  if (!lText.trimmed().isEmpty() && lOptions->BasicSearchHistory())
    lOptions->BasicSearchHistory()->Add(lText);
  lOptions->BasicSearchLastUsed = lText;
}

// Stores the form's state, writes it to a settings file and opens the scheduler with that file.
// Returns the file's path, or an empty string when writing failed and the error has been shown.
QString TSearchForm::ScheduleCurrentSearch()
{
  ApplyFormToSearchOptions();
  QString lFile;
  try {
    lFile = ScheduleSearchOptions(*TFileSearchOptions::Instance());
  } catch (const ESearchSettingsFileError& lError) {
    TDialog::ShowError(lError, QString(), true);
    return QString();
  }
  ShowSchedulerDialog(siOptions, lFile);
  return lFile;
}

void TSearchForm::ShowSchedulerDialog(int pPageIndex, const QString& pOptionsFile)
{
  // The checked search paths, each quoted as the main window hands its scanned paths over.
  QStringList lPaths;
  // An unchecked path keeps its "-" inside the quotes: checked "/home" and unchecked "/mnt" become
  // "/home" "-/mnt", joined by a space. The quotes keep a path containing spaces in one piece.
  for (const QString& lPath : PanelScanPaths())
    lPaths << QLatin1Char('"') + lPath + QLatin1Char('"');
  Ref<IOptionsUIProvider> lProvider;
  TQivGlobalContainer::TryResolve(lProvider);
  TSchedulerForm::ShowScheduler(this, lProvider, pPageIndex,
                                TScheduleDialogOptions::Create(TScheduleDialogMode::KorvalinFileSearch,
                                                               lPaths.join(QLatin1Char(' ')), pOptionsFile, {}, {}));
}

// Starts the enabled searches and returns whether a run began. False means that the form is
// disposed, a search is still running, the query does not parse, or the core declined. The query
// is checked before the old results are cleared, so a typing error costs nothing.
bool TSearchForm::StartSearches()
{
  TDebug::Log(QStringLiteral("TSearchForm.StartSearchActionExecute"));
  // With several searches allowed, one still running blocks the start; otherwise just the selected
  // one does, and another search can start beside it.
  if (fDisposed || (AllowMultipleSearches() ? IsAnySearchRunning() : IsSelectedSearchRunning()))
    return false;
  // The basic search's query: a text that does not parse says where, and nothing runs.
  QString lError;
  const Ref<IExpression> lQuery = TSearchFormCore::ParseBasicSearchText(fBasicSearchEdit->Text(), lError);
  if (!lQuery) {
    fQueryErrorLabel->setText(lError);
    fQueryErrorLabel->show();
    // The error label and the field belong to the basic search, so its card is brought up even if
    // another search was shown.
    ShowPresenter(PresenterIDBasicSearch);
    fBasicSearchEdit->EditField()->setFocus(Qt::OtherFocusReason);
    return false;
  }
  fQueryErrorLabel->hide();
  if (const Ref<TKRVFileMatchOptions> lBasic = SettingsOf(PresenterIDBasicSearch))
    lBasic->ExpressionTree = lQuery;
  if (fCardPanel->currentWidget() && isVisible())
    fCardPanel->currentWidget()->setFocus(Qt::OtherFocusReason);
  // Must come before the empty filters are dropped below, because it writes the editors' trees
  // into the settings and would put an empty group back.
  ApplyFormToSearchOptions();
  // A search whose filter is an empty group has no condition: the start leaves it out (and
  // says so when nothing is left).
  const Ref<TFileSearchOptions> lOptions = TFileSearchOptions::Instance();
  if (lOptions->BasicSearchOptions()->IsEmpty())
    lOptions->BasicSearchOptions()->ExpressionTree = nullptr;
  for (const TKRVFileMatchOptionsEntry& lEntry : lOptions->CustomSearchOptionsList())
    if (lEntry.second->IsEmpty())
      lEntry.second->ExpressionTree = nullptr;
  const TPresenterIDs lActive = lOptions->ActiveSearchIDs;
  // An empty list tells ClearResults to take all search types. With one search at a time, just the
  // lists about to be filled are emptied and the others keep their results.
  ClearResults(AllowMultipleSearches() ? TPresenterIDs() : lActive);
  if (!fCore->StartSearchAction())
    return false;
  RebuildFolderLists();
  for (const TPresenterID& lID : TFileSearchOptions::Instance()->ActiveSearchIDs)
    if (fTypes.Contains(lID)) {
      // The panels show the run at once, without waiting for the container's report.
      // ContainerStateChanged later corrects a mark whose search is not running.
      fTypes.SetInProgress(lID, true);
      UpdatePanel(lID);
    }
  fProgress->show();
  fRunningTimer->start();
  if (fStatusPresenter)
    fStatusPresenter->SearchStarted();
  if (fCommandBars)
    fCommandBars->SetContextAvailability(TSearchWindowTypes::OperationsTabGroup(fTypes.Selected(), false),
                                         TRibbonContextAvailability::Available);
  UpdateEmptyListMessage();
  UpdateStatusBar();
  UpdateActions();
  return true;
}

// Asks the core to stop; pWait is passed on to it. Marks and progress are not reset here: that
// follows when the container reports the change.
void TSearchForm::StopSearches(bool pWait)
{
  if (fDisposed)
    return;
  // A command-line run that the user stops does not end afterwards.
  TRunMode::SetUnattended(false);
  fCore->StopSearches(pWait);
  UpdateActions();
}

// An empty list stands for all search types. The modified marks go as well, since there are no old
// results left for the settings to differ from.
void TSearchForm::ClearResults(const TPresenterIDs& pSearchIDs)
{
  const TPresenterIDs lIDs = pSearchIDs.isEmpty() ? fTypes.IDs() : pSearchIDs;
  for (const TPresenterID& lID : lIDs)
    if (fTypes.Contains(lID)) {
      fTypes.SetModified(lID, false);
      UpdatePanel(lID);
    }
  fCore->ClearResults(lIDs);
  UpdateResultCounts();
}

// Asks the container and not the window's own marks, so a search started from the command line
// before the window existed counts too.
bool TSearchForm::IsAnySearchRunning() const
{
  return TSearchContainer::Instance()->GetState() == ssSearching;
}

// A selected type that has never been started has no search in the container and counts as not
// running.
bool TSearchForm::IsSelectedSearchRunning() const
{
  const Ref<ISearch> lSearch = TSearchContainer::Instance()->GetSearch(fTypes.Selected());
  return lSearch && lSearch->GetState() == ssSearching;
}

// Marks a search as changed since its run. The last argument tells whether the container holds a
// search for it at all. While options are being loaded nothing is marked.
void TSearchForm::MarkModified(const TPresenterID& pID)
{
  if (!fTypes.Contains(pID) || fApplyingOptions)
    return;
  fTypes.SetModified(pID, true, TSearchContainer::Instance()->GetSearch(pID) != nullptr);
  UpdatePanel(pID);
}

// Copies a type's entry to its panel. fTypes holds the state and the panel just shows it, so code
// changes the entry first and then calls this. An id without a panel is ignored, as happens while
// a search is being added or removed.
void TSearchForm::UpdatePanel(const TPresenterID& pID)
{
  TNavigationPanel* lPanel = fPanels.value(pID);
  if (!lPanel)
    return;
  const TSearchWindowTypes::TEntry& lEntry = fTypes.Entry(pID);
  lPanel->SetCaption(fTypes.ShownCaption(pID));
  // Modified searches are set in italics, besides the marking ShownCaption puts into the caption.
  QFont lFont = lPanel->font();
  lFont.setItalic(lEntry.Modified);
  lPanel->setFont(lFont);
  lPanel->SetInProgress(lEntry.InProgress);
  lPanel->SetSelected(pID == fTypes.Selected());
  if (lPanel->Checked() != lEntry.Enabled)
    lPanel->SetChecked(lEntry.Enabled);
}

bool TSearchForm::GetSearchTypeEnabled(const TPresenterID& pSearchType) const
{
  return fTypes.Entry(pSearchType).Enabled;
}

// Switches a type on or off for the next start. With one search at a time, enabling also shows its
// card, except while options are loaded, when the cards would flip past one after another.
void TSearchForm::SetSearchTypeEnabled(const TPresenterID& pSearchType, bool pValue)
{
  fTypes.SetEnabled(pSearchType, pValue);
  UpdatePanel(pSearchType);
  if (pValue && !AllowMultipleSearches() && !fApplyingOptions)
    ShowPresenter(pSearchType);
  UpdateEmptyListMessage();
}

// A click on a panel without a check box shows its search. With check boxes, ticking shows and
// enables it, while clearing the tick disables it and leaves the card on screen as it was.
void TSearchForm::PanelClicked(const TPresenterID& pID)
{
  TNavigationPanel* lPanel = fPanels.value(pID);
  if (!lPanel)
    return;
  if (!lPanel->ShowCheckbox() || lPanel->Checked())
    ShowPresenter(pID);
  if (lPanel->ShowCheckbox())
    SetSearchTypeEnabled(pID, lPanel->Checked());
}

// Brings a search to the front. There are two ways: a card change lets the stack's signal do the
// selecting, while a card already in front sends no signal, so the selection is made by hand. The
// second is needed at the start, when the stack has made its first card current before the type
// was known.
void TSearchForm::ShowPresenter(const TPresenterID& pSearchType)
{
  QWidget* lCard = fCards.value(pSearchType);
  if (!lCard)
    return;
  if (fCardPanel->currentWidget() != lCard) {
    fCardPanel->setCurrentWidget(lCard); // the card change selects the search type
  } else if (fShownSearch != pSearchType || fTypes.Selected() != pSearchType) {
    fTypes.Select(pSearchType);
    CurrentSearchChanged();
  }
}

// Brings the window in line with the selected type. It is reached from the card change and from
// ShowPresenter, both after fTypes.Select.
void TSearchForm::CurrentSearchChanged()
{
  const TPresenterID lID = fTypes.Selected();
  fShownSearch = lID;
  // All panels are redrawn, because the previous one has to lose its selection as the new one
  // gains it.
  for (const TPresenterID& lOther : fTypes.IDs())
    UpdatePanel(lOther);
  fBasicSearchEdit->setVisible(lID == PresenterIDBasicSearch);
  if (lID != PresenterIDBasicSearch)
    fQueryErrorLabel->hide();
  if (fCommandBars) {
    const int32_t lGroup = TSearchWindowTypes::ConfigurationTabGroup(lID, false);
    // The tabs of the other searches go before this one's becomes active, so two configuration
    // tabs do not stand side by side.
    fCommandBars->HideAllContextTabs(lGroup);
    fCommandBars->SetContextAvailability(lGroup, TRibbonContextAvailability::Active);
  }
  // The presenter manager refreshes only the list on screen.
  if (const Ref<IFileSearchPresenterManager> lManager = fCore->PresenterManager())
    lManager->UpdatePresenter(lID, nullptr, ualFull);
  UpdateEmptyListMessage();
  UpdateActions();
  UpdateStatusBar();
}

// Sets the state of the commands from the options and the running searches. It reads and never
// writes settings, so it can be called after any change. The names used must all exist, as the
// lookups are not tested.
void TSearchForm::UpdateActions()
{
  const TPresenterID lID = fTypes.Selected();
  const bool lRunning = AllowMultipleSearches() ? IsAnySearchRunning() : IsSelectedSearchRunning();
  Action("StartSearchAction")->setEnabled(!lRunning && !fDisposed);
  Action("StopSearchAction")->setEnabled(lRunning && !fDisposed);
  const bool lAdvanced = fTypes.Contains(lID) && lID != PresenterIDBasicSearch && lID != PresenterIDDuplicatesSearch;
  Action("RenameCurrentCustomSearchAction")->setEnabled(lAdvanced);
  Action("DeleteCurrentCustomSearchAction")->setEnabled(lAdvanced);
  // The duplicate search has commands of its own for files and folders, so it counts as having no
  // settings here and the include commands are disabled for it.
  const Ref<TKRVFileMatchOptions> lSettings = lID == PresenterIDDuplicatesSearch ? nullptr : SettingsOf(lID);
  for (const char* lName : {"IncludeFilesAction", "IncludeFoldersAction"})
    Action(lName)->setEnabled(lSettings != nullptr);
  Action("ReturnCompleteBranchesAction")->setEnabled(lSettings && lAdvanced);
  if (lSettings) {
    // Files is checked unless the search lists folders alone, and folders unless it lists files
    // alone, so ffFilesAndFolders checks both.
    Action("IncludeFilesAction")->setChecked(lSettings->FilesAndFolders != ffFoldersOnly);
    Action("IncludeFoldersAction")->setChecked(lSettings->FilesAndFolders != ffFilesOnly);
    Action("ReturnCompleteBranchesAction")->setChecked(lSettings->TopmostMatchesOnly);
  }
  const Ref<TFileSearchOptions> lOptions = TFileSearchOptions::Instance();
  Action("DuplicateFilesModeAction")
      ->setChecked(lOptions->DuplicatesSearchMode == TDuplicatesSearchMode::DuplicateFiles);
  Action("DuplicateFoldersModeAction")
      ->setChecked(lOptions->DuplicatesSearchMode == TDuplicatesSearchMode::DuplicateFolders);
  Action("UniqueFilesModeAction")->setChecked(lOptions->DuplicatesSearchMode == TDuplicatesSearchMode::UniqueFiles);
  Action("DuplicatesIgnoreHardlinksAction")->setChecked(lOptions->DuplicatesIgnoreHardLinks);
  Action("DuplicatesEnsureUncheckedInGroupAction")->setChecked(lOptions->EnsureOneUncheckedDuplicate);
  UpdateResultListActions();
}

// Gathers many changes into one update: a thousand rows added in one turn of the event loop find
// the flag set after the first and queue nothing more.
void TSearchForm::ScheduleResultListActionsUpdate()
{
  if (fResultListActionsUpdatePending)
    return;
  fResultListActionsUpdatePending = true;
  QMetaObject::invokeMethod(this, &TSearchForm::UpdateResultListActions, Qt::QueuedConnection);
}

// Sets the commands that depend on rows, marks and selection. Called directly after a command and
// through the queue after model changes.
void TSearchForm::UpdateResultListActions()
{
  // Cleared first, so a change that arrives while this runs can queue another update.
  fResultListActionsUpdatePending = false;
  if (!Action("InvertCheckstatesAction"))
    return;
  const Ref<TFileSearchPresenter> lList = fDisposed ? nullptr : Presenter(GetCurrentSearchType());
  const bool lRows = lList && TSearchResultCommands::HasRows(*lList);
  for (const char* lName :
       {"VirtualStringTreeCheckAllAction", "VirtualStringTreeUncheckAllAction", "InvertCheckstatesAction",
        "ExcludeUncheckedFilesAction", "CheckAllMatchingAction", "UncheckAllMatchingAction"})
    Action(lName)->setEnabled(lRows);
  // lRows is true just with a list, so the list may be used after it in the same condition.
  Action("ExcludeSelectedFilesAction")->setEnabled(lRows && TSearchResultCommands::HasSelection(*lList));
  const bool lChecked = lRows && TSearchResultCommands::HasChecked(*lList);
  Action("ExcludeCheckedFilesAction")->setEnabled(lChecked);
  Action("ExcludeCheckedFilesPermanentlyAction")->setEnabled(lChecked);
  // The group rules while the duplicates list shows groups.
  const bool lGroups = lRows && GetCurrentSearchType() == PresenterIDDuplicatesSearch;
  for (const char* lName :
       {"DuplicatesCheckOnlyNewestAction", "DuplicatesCheckOnlyOldestAction", "DuplicatesCheckOnlyFirstAction",
        "DuplicatesCheckOnlyLastAction", "DuplicatesCheckAllButNewestAction", "DuplicatesCheckAllButOldestAction",
        "DuplicatesCheckAllButFirstAction", "DuplicatesCheckAllButLastAction", "DuplicatesUncheckNewestAction",
        "DuplicatesUncheckOldestAction", "DuplicatesUncheckFirstAction", "DuplicatesUncheckLastAction"}) {
    // Two separate rules: the commands are visible for the duplicate search even while its list is
    // empty, but enabled once it has rows.
    Action(lName)->setEnabled(lGroups);
    Action(lName)->setVisible(GetCurrentSearchType() == PresenterIDDuplicatesSearch);
  }
  // The commands on the selected groups, not in the read-only mode.
  const TGlobalOptions* lMain = MainSettings();
  // These commands change the list or the files themselves, so they need a selection that does not
  // start with a folder, and a window not in read-only mode.
  const bool lSelectedFiles =
      lGroups && !(lMain && lMain->ReadOnlyMode()) && TSearchResultCommands::SelectionStartsWithNoFolder(*lList);
  for (const char* lName : {"CompareSelectedDupGroupBytewiseAction", "DuplicatesReplaceSelectedByHardlinksAction"}) {
    Action(lName)->setVisible(GetCurrentSearchType() == PresenterIDDuplicatesSearch);
    Action(lName)->setEnabled(lSelectedFiles);
  }
  // The commands made by the window's other parts follow the same list, so they are refreshed on
  // the same occasion.
  UpdateExportCommands();
  UpdateFileCommands();
  UpdateThumbnailCommands();
  UpdateSortCommands();
}

// Stores the two include marks as one value. pSender is the command just used and decides which
// mark gives way when both are off: switching files off while folders are off turns folders on.
void TSearchForm::IncludeFilesFolders(QAction* pSender)
{
  const TPresenterID lID = fTypes.Selected();
  const Ref<TKRVFileMatchOptions> lSettings = SettingsOf(lID);
  if (!lSettings)
    return;
  QAction* lFiles = Action("IncludeFilesAction");
  QAction* lFolders = Action("IncludeFoldersAction");
  // One of the two always stays on.
  if (!lFiles->isChecked() && !lFolders->isChecked())
    (pSender == lFiles ? lFolders : lFiles)->setChecked(true);
  lSettings->FilesAndFolders = lFiles->isChecked() && lFolders->isChecked() ? ffFilesAndFolders
                               : lFolders->isChecked()                      ? ffFoldersOnly
                                                                            : ffFilesOnly;
  // Without folders there is no topmost folder to list, so the setting falls back to false and the
  // two never contradict each other.
  if (!lFolders->isChecked())
    lSettings->TopmostMatchesOnly = false;
  MarkModified(lID);
  UpdateActions();
}

void TSearchForm::SetDuplicatesMode(int pMode)
{
  // The mode commands pass 0, 1 or 2, their position in the table they were made from.
  TFileSearchOptions::Instance()->DuplicatesSearchMode = static_cast<TDuplicatesSearchMode>(pMode);
  MarkModified(PresenterIDDuplicatesSearch);
  UpdateActions();
}

// Takes an edited filter into the search's settings. Changes made by loading a filter are ignored,
// as that tree came from the settings.
void TSearchForm::FilterEdited(const TPresenterID& pID)
{
  if (fApplyingOptions)
    return;
  if (const Ref<TKRVFileMatchOptions> lSettings = SettingsOf(pID))
    if (TExpressionBuilder* lEditor = fFilterEditors.value(pID))
      lSettings->ExpressionTree = lEditor->ExpressionTree();
  // Editing a search's filter takes it into the next start.
  if (pID != PresenterIDDuplicatesSearch && !GetSearchTypeEnabled(pID))
    SetSearchTypeEnabled(pID, true);
  MarkModified(pID);
}

// Builds the advanced search pID on screen, for a stored search as well as for a new one. An id
// unknown to the options gets new settings under a generated name; a known one keeps its own. The
// card must precede the presenter and the panel, which both look it up.
void TSearchForm::AddCustomSearch(const TPresenterID& pID, bool pEnabled)
{
  const Ref<TFileSearchOptions> lOptions = TFileSearchOptions::Instance();
  Ref<TKRVFileMatchOptions> lSettings = lOptions->CustomSearchOptionsListObject()->Find(pID);
  if (!lSettings) {
    lSettings = Make<TKRVFileMatchOptions>();
    lSettings->Title = TSearchWindowTypes::NewAdvancedSearchName(fTypes.Captions());
    lOptions->AddCustomSearch(pID, lSettings);
  }
  // A stored search without a title gets a generated one for the screen. Its settings receive it
  // later, when ApplyFormToSearchOptions copies the captions.
  const QString lTitle =
      lSettings->Title.isEmpty() ? TSearchWindowTypes::NewAdvancedSearchName(fTypes.Captions()) : lSettings->Title;
  CreateCard(pID, lTitle, true);
  const Ref<TFileSearchPresenter> lPresenter =
      Make<TFileSearchPresenter>(TSearchPresenterCreationParams::Create(lTitle, pID, fCore->PresenterManager()));
  lPresenter->SetFileMatchOptions(lSettings);
  RegisterSearchPresenter(pID, lPresenter);
  if (TExpressionBuilder* lEditor = fFilterEditors.value(pID)) {
    // The old value is restored, not simply set to false: ApplySearchOptionsToForm calls this in
    // the middle of its own loading and still needs the flag.
    const bool lApplying = fApplyingOptions;
    fApplyingOptions = true;
    lEditor->SetExpressionTree(lSettings->ExpressionTree);
    fApplyingOptions = lApplying;
  }
  fTypes.Add(pID, lTitle, pEnabled);
  // The panel joins fPanels here, so the size used below counts it: with three panels at indexes 0
  // to 2, the add button moves to index 3.
  CreateNavigationPanel(pID, lTitle, lTitle);
  // The add button stays below the searches.
  if (QWidget* lAdd = fNavigationArea->findChild<QWidget*>(QStringLiteral("AddCustomSearchButton")))
    fNavigationArea->SetControlIndex(lAdd, fPanels.size());
  UpdatePanel(pID);
  if (!fApplyingOptions)
    ShowPresenter(pID);
}

// The new search has a generated name at first, so it remains valid if the user cancels the
// renaming or the window is hidden.
void TSearchForm::NewCustomSearch()
{
  const TPresenterID lID = QUuid::createUuid();
  AddCustomSearch(lID, true);
  ShowPresenter(lID);
  // The user names the new search at once.
  if (isVisible())
    RenameCurrentCustomSearch();
}

// Lets the user edit the caption in the panel itself. Does nothing for the two fixed searches,
// whose panels are not editable.
void TSearchForm::RenameCurrentCustomSearch()
{
  const TPresenterID lID = fTypes.Selected();
  TNavigationPanel* lPanel = fPanels.value(lID);
  if (!lPanel || !lPanel->Editable())
    return;
  // The panel may show the marked caption of a modified search, so the plain name is put in for
  // editing. If the editing is cancelled, UpdatePanel brings the marked one back.
  lPanel->SetCaption(fTypes.Entry(lID).Caption);
  if (lPanel->EditCaption())
    RenameSearch(lID, lPanel->Caption());
  else
    UpdatePanel(lID);
}

// Gives a search another name in the places that show it: entry, card, panel and presenter.
// Unknown ids and blank names are ignored. The title in the settings follows with
// ApplyFormToSearchOptions.
void TSearchForm::RenameSearch(const TPresenterID& pID, const QString& pName)
{
  if (!fTypes.Contains(pID) || pName.trimmed().isEmpty())
    return;
  // For a modified search one "*" is taken from each end: "*Photos*" has eight characters, and the
  // middle six give "Photos". For an unmodified search the stars are the user's and stay.
  QString lName = pName;
  // The marking is not part of the name.
  if (fTypes.Entry(pID).Modified && lName.size() > 1 && lName.startsWith(u'*') && lName.endsWith(u'*'))
    lName = lName.mid(1, lName.size() - 2);
  fTypes.SetCaption(pID, lName);
  if (QWidget* lCard = fCards.value(pID))
    lCard->setAccessibleName(lName);
  if (TNavigationPanel* lPanel = fPanels.value(pID))
    lPanel->setToolTip(lName);
  if (const Ref<TFileSearchPresenter> lPresenter = Presenter(pID))
    lPresenter->Rename(lName);
  UpdatePanel(pID);
}

// Removes an advanced search from the window and the options; the two fixed ones are refused.
void TSearchForm::DeleteCustomSearch(const TPresenterID& pID)
{
  if (pID == PresenterIDBasicSearch || pID == PresenterIDDuplicatesSearch || !fTypes.Contains(pID))
    return;
  // Must run while the type is still in fTypes, because ClearResults passes over ids it does not
  // find there.
  ClearResults({pID});
  // Gone from the types before its card is deleted, so the card change that follows cannot select
  // it again.
  fTypes.Remove(pID);
  TFileSearchOptions::Instance()->CustomSearchOptionsListObject()->Entries().removeIf(
      [&pID](const TKRVFileMatchOptionsEntry& pEntry) { return pEntry.first == pID; });
  TFileSearchOptions::Instance()->ActiveSearchIDs.removeAll(pID);
  if (TListPresenterView* lList = fLists.take(pID))
    delete ResultListWidget(lList);
  // The list is deleted by now, so no widget shows the presenter's rows when the manager lets go
  // of it.
  fCore->PresenterManager()->UnregisterPresenter(pID);
  // The editor is a child of the card and is deleted with it below; the map must not keep its
  // pointer.
  fFilterEditors.remove(pID);
  delete fPanels.take(pID);
  delete fCards.take(pID);
  // Deleting the card may have brought another to the front, and this makes selection and card
  // agree.
  ShowPresenter(fTypes.Selected());
}

// The status bar counts as visible as long as the form lives, a search's list just while its type
// is selected.
bool TSearchForm::IsPresenterVisible(const TPresenterID& pPresenterID) const
{
  if (fDisposed)
    return false;
  if (pPresenterID == PresenterIDStatusBar)
    return true;
  return pPresenterID == fTypes.Selected();
}

// Tells the shown list what to say when it has no rows. The text depends on whether searches run,
// whether one has finished before, and on the search's own state, so it is renewed at each of
// these changes.
void TSearchForm::UpdateEmptyListMessage()
{
  const TPresenterID lID = fTypes.Selected();
  const Ref<TFileSearchPresenter> lPresenter = Presenter(lID);
  if (!lPresenter || !Supports<IListPresenterCells>(lPresenter))
    return;
  const TSearchListState lState = TSearchWindowTypes::ListState(
      AllowMultipleSearches(), IsAnySearchRunning(), fSearchWasExecuted, TSearchContainer::Instance()->GetSearch(lID));
  Supports<IListPresenterCells>(lPresenter)
      ->GetListTree()
      ->SetEmptyListMessage(TSearchWindowTypes::EmptyListMessage(lState));
  if (TListPresenterView* lList = fLists.value(lID))
    lList->viewport()->update();
}

// Puts the number of results on each panel. The timer calls it while searches run, and commands
// that change rows call it too. A search without a summary counts as 0.
void TSearchForm::UpdateResultCounts()
{
  const Ref<IFileSearchPresenterManager> lManager = fCore->PresenterManager();
  if (!lManager || TApplicationHelper::Terminated())
    return;
  for (const TPresenterID& lID : fTypes.IDs())
    if (TNavigationPanel* lPanel = fPanels.value(lID)) {
      const Ref<ISearchResultSummary> lSummary = lManager->GetSummaryInformation({lID});
      lPanel->SetHighlightText(TSearchWindowTypes::ResultCountText(lSummary ? lSummary->NumberOfItems(ms_All) : 0));
    }
}

void TSearchForm::UpdateStatusBar()
{
  if (fStatusPresenter && !fDisposed)
    fStatusPresenter->UpdateElement();
}

// Compares the container's state with what the window shows. It may be called more often than
// something changes, as it acts on differences.
void TSearchForm::ContainerStateChanged()
{
  if (fDisposed)
    return;
  // The search types whose search ended leave their bar.
  for (const TPresenterID& lID : fTypes.IDs()) {
    const Ref<ISearch> lSearch = TSearchContainer::Instance()->GetSearch(lID);
    const bool lRunning = lSearch && lSearch->GetState() == ssSearching;
    // Just panels whose state has changed are redrawn.
    if (fTypes.Entry(lID).InProgress != lRunning) {
      fTypes.SetInProgress(lID, lRunning);
      UpdatePanel(lID);
    }
  }
  if (IsAnySearchRunning()) {
    fProgress->show();
    // A search started outside StartSearches, for instance from the command line, gets its timer
    // and progress bar here.
    if (!fRunningTimer->isActive())
      fRunningTimer->start();
    if (fStatusPresenter && !fStatusPresenter->UpdateTimerActive())
      fStatusPresenter->SearchStarted();
  } else if (fRunningTimer->isActive() || fProgress->isVisible()) {
    // Reached when nothing runs but the window still shows a run. AllSearchesFinished stops the
    // timer and hides the bar, so a second report of the same end does not come here again.
    AllSearchesFinished();
  }
  UpdateEmptyListMessage();
  UpdateActions();
}

// Ends a run on screen: stops the refresh, lets each list take in its results and brings counts
// and commands up to date.
void TSearchForm::AllSearchesFinished()
{
  fRunningTimer->stop();
  if (fStatusPresenter)
    fStatusPresenter->SearchEnded();
  fProgress->hide();
  fSearchWasExecuted = true;
  if (const Ref<IFileSearchPresenterManager> lManager = fCore->PresenterManager()) {
    // Each list takes in what its search found.
    for (const Ref<IPresenter<IHierarchicalObject>>& lPresenter : lManager->GetPresentersByIDs(fTypes.IDs()))
      if (const auto lObserver = Supports<IObserver<Ref<IHierarchicalObject>>>(lPresenter))
        lObserver->Update(nullptr, tvoFinished);
    // The lists have taken in their results by now, so the one on screen can be drawn in full.
    lManager->UpdatePresenter(fTypes.Selected(), nullptr, ualFull);
  }
  UpdateResultCounts();
  UpdateStatusBar();
  UpdateEmptyListMessage();
  UpdateActions();
  // Sent last, when the window is up to date, since a receiver may read the results or close the
  // window.
  Q_EMIT SearchesFinished();
}

// Disposes while the widgets still exist, as the form's state is read from them.
void TSearchForm::closeEvent(QCloseEvent* pEvent)
{
  Dispose();
  QMainWindow::closeEvent(pEvent);
}

// Takes the window apart once; later calls return at once. The order is: stop the timers, save the
// form, cut the links by which others could call in, delete the lists, dispose of the core.
void TSearchForm::Dispose()
{
  if (fDisposed)
    return;
  fRunningTimer->stop();
  if (fStatusPresenter)
    fStatusPresenter->UpdateTimer()->stop();
  // Must come before the lists and the core go, because it reads the editors, the path panel and
  // the presenters' settings. Without a manager FormCreate did not get far enough for anything to
  // be saved.
  if (fCore->PresenterManager())
    ApplyFormToSearchOptions();
  fDisposed = true;
  // From here on, state changes already waiting in the main thread's queue find no form.
  fSelf->store(nullptr);
  // Zero means that no subscription was made, as when FormCreate returned early.
  if (fContainerCookie != 0)
    TSearchContainer::Instance()->OnStateChanged().Remove(fContainerCookie);
  fContainerCookie = 0;
  // The view is cut from the form and then taken from the core, so neither can call back during
  // the steps that follow.
  fView->Detach();
  fCore->SetWindowView(nullptr);
  // The lists let go of their presenters before the core disposes of them.
  for (TListPresenterView* lList : std::as_const(fLists))
    delete ResultListWidget(lList);
  fLists.clear();
  fCore->Dispose();
}

// ---- TSearchFormFrontEnd -------------------------------------------------------------------

TSearchFormFrontEnd::TSearchFormFrontEnd() = default;

TSearchFormFrontEnd::~TSearchFormFrontEnd()
{
  Dispose();
}

// A window needs a QApplication, a platform that shows it, and a command line that expects a user.
// If one of these is missing, the core runs alone.
bool TSearchFormFrontEnd::WindowedRun()
{
  // Without a display the run draws offscreen, where nobody would see or close a window.
  return qobject_cast<QApplication*>(QCoreApplication::instance()) &&
         QGuiApplication::platformName() != QLatin1String("offscreen") &&
         !TSearchFormCore::RunsWithoutUser(TGlobalOptions::CommandLine());
}

// Sets either fCore or fForm, never both; the other methods tell the two kinds of run apart by
// which one is there.
void TSearchFormFrontEnd::CreateAsMainForm()
{
  if (!WindowedRun()) {
    fCore = Make<TSearchFormCore>();
    fCore->CreateAsMainForm();
    return;
  }
  // The form is shown separately from being filled, as the application may have been told to end
  // while FormCreate ran.
  fForm = std::make_unique<TSearchForm>();
  fForm->FormCreate();
  if (!TApplicationHelper::Terminated())
    fForm->FormShow();
}

bool TSearchFormFrontEnd::IsVisible() const
{
  return fForm && fForm->isVisible();
}

// A windowed run needs the loop while its window is visible, and after that for as long as the
// form's core still asks for it.
bool TSearchFormFrontEnd::NeedsEventLoop() const
{
  if (fCore)
    return fCore->NeedsEventLoop();
  return IsVisible() || (fForm && fForm->Core()->NeedsEventLoop());
}

// May be called repeatedly, as both members are empty afterwards. The form is disposed of before
// it is deleted, so its destructor finds nothing left to do.
void TSearchFormFrontEnd::Dispose()
{
  if (fForm)
    fForm->Dispose();
  fForm.reset();
  if (const Ref<IDisposable> lCore = Supports<IDisposable>(fCore))
    lCore->Dispose();
  fCore = nullptr;
}

// Registers the front end and not the form under IQivSearchForm, so whoever resolves it gets a
// search with or without a window.
void RegisterSearchWindow()
{
  RegisterSearchRibbonTable();
  TQivGlobalContainer::RegisterType<IQivSearchForm, TSearchFormFrontEnd>();
}
