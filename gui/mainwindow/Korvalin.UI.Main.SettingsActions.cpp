/*
 * Adds the settings and options actions to the main window and keeps its ribbon in step with the
 * settings, the view in front and the drive list's focus. CreateSettingsActions registers the
 * actions, then creates one TSettingsActionsKeeper as a child of the window; the free functions
 * find it again by its object name. The keeper turns show, hide and focus events into calls of
 * EnableContexTabForViewState, which maps a view to a tab group and sets the ribbon's state.
 * Settings changes arrive through a subscription and end in UpdateRibbonApplicationModes. A
 * TContextualTabObserver, made at the first showing, raises the details tab once per arming, and
 * switching to another view arms it again.
 */
#include "gui/mainwindow/Korvalin.UI.Main.SettingsActions.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.Product.h"
#include "core/files/Qiv.ZipUtils.h"
#include "core/logging/Qiv.CommandLineParser.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/xml/Qiv.XMLUtils.h"
#include "gui/foundation/Qiv.UI.CheckBoxFileDialog.h"
#include "gui/foundation/Qiv.UI.Controls.h"
#include "gui/foundation/Qiv.UI.DirectoryTree.Control.h"
#include "gui/foundation/Qiv.UI.Ribbon.h"
#include "gui/mainwindow/Korvalin.UI.Main.CommandBars.h"
#include "gui/mainwindow/Korvalin.UI.Main.Context.h"
#include "gui/mainwindow/Korvalin.UI.Main.SearchActions.h"
#include "gui/shell/Qiv.Shell.Controls.DriveList.h"
#include "model/Korvalin.History.Interfaces.h"
#include "model/Qiv.OptionsUI.Interfaces.h"
#include "platform/Platform.Desktop.h"
#include "platform/Platform.Errors.h"
#include "presenters/framework/Qiv.VizoZorerEvorizizuz.PresenterIDHelper.h"
#include "settings/Korvalin.Options.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDomDocument>
#include <QEvent>
#include <QHash>
#include <QThread>
#include <atomic>
#include <memory>
#include <optional>

namespace {

// Keeper() looks the object up by this name among the window's direct children, so no other child
// of the window may carry it.
const QString cKeeperName = QStringLiteral("SettingsActionsKeeper");

// While the question of the first start is open: a window that closes then (a signal, the
// end of the session) closes the question too, so that the run can end.
bool gLevelQuestionShowing = false;

// Asks for a file, imports it as an archive or as a settings file, and reports the outcome. Each
// failure ends in a message and an early return, so the views are switched and refreshed only
// after a successful import.
void ImportOptions(IMainWindowContext& pForm)
{
  TGlobalOptions* lSettings = MainSettings();
  if (!lSettings)
    return;
  TQivSaveDialogProperties lProperties;
  lProperties.Create(ResStr("Select options file to import"), {ffAllFiles, ffXml, ffZip}, ffZip);
  // An empty name after the dialog counts as nothing chosen, so the name must start out empty.
  lProperties.FileName.clear();
  lProperties.DefaultFolder = lSettings->ImportExportSettingsPath();
  lProperties.CheckBoxCaption1 = ResStr("Import scan history");
  lProperties.CheckState1 = true;
  lProperties.CheckBoxCaption2 = ResStr("Import File Search Options");
  lProperties.CheckState2 = true;
  if (!TQIVCheckBoxOpenDialog::ShowCheckBoxDialog(pForm.Window(), lProperties) || lProperties.FileName.isEmpty())
    return;
  const QString lFile = lProperties.FileName;
  if (!TFile::Exists(lFile)) {
    // 2 is the system's error number for a file that does not exist (ENOENT).
    TDialog::ShowError(QString(), SysErrorMessage(2) + QLatin1Char('\n') + lFile);
    return;
  }
  bool lImported = false;
  try {
    // The result of IsValidZipFile picks the way of reading, not the file filter chosen in the
    // dialog. The two check boxes matter only for an archive; the XML branch does not look at
    // them.
    if (IsValidZipFile(lFile)) {
      // The result of TryResolve is not needed: without a history document the reference stays
      // null, and the import gets a null pointer for it.
      Ref<IHistoryDocument> lHistory;
      TQivGlobalContainer::TryResolve(lHistory);
      lImported = lSettings->ImportFromZip(lFile, lHistory.get(), lProperties.CheckState1, lProperties.CheckState2);
    } else {
      // A file that gives no document holds no settings (read as the settings file, it would
      // count as an empty one).
      const std::optional<QDomDocument> lDocument = TXMLUtils::ReadXMLDocumentFromFile(lFile, true);
      // Evaluated from left to right: the settings read the file only once it has parsed as XML
      // and has a root element. If either check fails, lImported stays false and the message below
      // appears.
      lImported = lDocument && !lDocument->documentElement().isNull() && lSettings->ImportFromXML(lFile);
    }
  } catch (const std::exception& lError) {
    TDialog::ShowError(lError, QString(), true);
    return;
  }
  if (!lImported) {
    // Each "%s" is filled in before the two sentences are joined, so a path that itself contains
    // "%s" is shown unchanged.
    TDialog::Show(ResStr("Import options from file \"%s\" failed.").replace(QStringLiteral("%s"), lFile) +
                      QLatin1Char('\n') +
                      ResStr("The given file contains no %s options.")
                          .replace(QStringLiteral("%s"), TProductInfo::Get().fProductName),
                  dtError, TQivDialogButtons{dbOk}, drOk);
    return;
  }
  TDialog::Show(ResStr("Options have been successfully imported from file."), dtInformation, TQivDialogButtons{dbOk},
                drOk);
  // The imported value, size unit and order show at once.
  pForm.SwitchViewType(lSettings->ViewType());
  pForm.SwitchSortType(lSettings->SortBy());
  pForm.RefreshViews(ualFull);
}

// Writes the settings to an archive chosen by the user. Success is silent; an exception of the
// export is shown as an error and goes no further.
void ExportOptions(IMainWindowContext& pForm)
{
  TGlobalOptions* lSettings = MainSettings();
  if (!lSettings)
    return;
  TQivSaveDialogProperties lProperties;
  lProperties.Create(ResStr("Export Korvalin options to ..."), {ffAllFiles, ffZip}, ffZip);
  lProperties.FileName.clear();
  lProperties.DefaultFolder = lSettings->ImportExportSettingsPath();
  // The question about replacing an existing file is left to the dialog; nothing here asks again
  // before the export writes.
  lProperties.Options.Include(fdoOverWritePrompt);
  if (!TQIVCheckBoxSaveDialog::ShowCheckBoxDialog(pForm.Window(), lProperties) || lProperties.FileName.isEmpty())
    return;
  try {
    lSettings->ExportToZip(lProperties.FileName);
  } catch (const std::exception& lError) {
    TDialog::ShowError(lError, QString(), true);
  }
}

// What the window keeps for its ribbon: the settings subscription, the contextual-tab
// observer, and the watch over the views shown and the drive list's focus. The views are
// watched only while the window shows: the window hides before it goes, and its controls
// then go without being watched.
class TSettingsActionsKeeper : public QObject
{
public:
  // The window becomes the parent, so Qt deletes the keeper together with it. The cards and chart
  // panels are collected here once: one that is null at this moment is left out of fViews and its
  // showing is never noticed.
  explicit TSettingsActionsKeeper(IMainWindowContext& pForm)
      : QObject(pForm.Window())
      , fForm(pForm)
      , fSelf(std::make_shared<std::atomic<TSettingsActionsKeeper*>>(this))
  {
    setObjectName(cKeeperName);
    const std::pair<IMainWindowContext::TCard, TPresenterID> cCards[] = {
        {IMainWindowContext::ciDetails, PresenterIDDetailsList},
        {IMainWindowContext::ciExtensions, PresenterIDExtensionsList},
        {IMainWindowContext::ciUsers, PresenterIDUsersList},
        {IMainWindowContext::ciFileAge, PresenterIDAgeOfFilesChart},
        {IMainWindowContext::ciTopFiles, PresenterIDTopFilesList},
        {IMainWindowContext::ciHistory, PresenterIDHistoryChart}};
    for (const auto& [lCard, lView] : cCards)
      if (QWidget* lWidget = pForm.Card(lCard))
        fViews.insert(lWidget, lView);
    for (const TPresenterID& lChart : cChartViews)
      if (QWidget* lPanel = pForm.ChartPanel(lChart))
        fViews.insert(lPanel, lChart);
    // This filter stays for the keeper's whole life, unlike those on the views, because the
    // window's own show and hide events switch the others on and off.
    pForm.Window()->installEventFilter(this);
    if (TGlobalOptions* lSettings = MainSettings()) {
      fSettings = lSettings;
      // The callback holds this shared cell, not the keeper itself. A run still queued when the
      // keeper goes finds null in the cell and does nothing.
      const std::shared_ptr<std::atomic<TSettingsActionsKeeper*>> lSelf = fSelf;
      // May be called on any thread, so it only decides where to run: directly on the main thread,
      // otherwise queued. The pointer is read inside lRun, on the main thread, where the keeper is
      // also destroyed, so it cannot vanish between the check and the use.
      fCookie = lSettings->OnChange().Add([lSelf](TObject*, TUpdateLevel) {
        const auto lRun = [lSelf] {
          if (TSettingsActionsKeeper* lKeeper = lSelf->load())
            UpdateRibbonApplicationModes(lKeeper->fForm);
        };
        if (QThread::currentThread() == qApp->thread())
          lRun();
        else
          ExecuteLater(nullptr, lRun);
      });
    }
  }

  // Runs while the form's own members are already gone: nothing of the form is touched.
  ~TSettingsActionsKeeper() override
  {
    // Cleared first, so that a queued settings callback no longer reaches this object.
    fSelf->store(nullptr);
    // The subscription is removed only while the same settings object is still the current one;
    // otherwise fSettings may point to an object that is gone and is not touched. A cookie of 0
    // means that nothing was subscribed.
    if (fCookie != 0 && MainSettings() == fSettings)
      fSettings->OnChange().Remove(fCookie);
    if (fObserver)
      fObserver->Dispose();
  }

  const Ref<TContextualTabObserver>& Observer() const { return fObserver; }

protected:
  // Only observes: every path ends in the base class, which lets the event go on to its receiver.
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override
  {
    if (pWatched == fForm.Window()) {
      if (pEvent->type() == QEvent::Show)
        FormShown();
      else if (pEvent->type() == QEvent::Hide && !pEvent->spontaneous()) {
        // Reached only for a hide made by the program. A spontaneous one comes from the window
        // system, for example on minimising, and leaves the views watched and the question open.
        WatchViews(false);
        if (gLevelQuestionShowing)
          if (QWidget* lQuestion = QApplication::activeModalWidget())
            lQuestion->close();
      }
    } else if (pWatched == fDriveList) {
      // The drive list's tab is added beside the tab of the current view: the call passes false
      // for hiding the others. Losing the focus takes only this group (142) away again, so the
      // view's tab is still there.
      if (pEvent->type() == QEvent::FocusIn)
        EnableContexTabForViewState(fForm, PresenterIDScansList, false, true);
      else if (pEvent->type() == QEvent::FocusOut)
        if (TRibbonCommandBarSet* lBars = TRibbonCommandBarSet::Of(fForm.Window()))
          lBars->SetContextAvailability(MainContextTabs::cDriveList, TRibbonContextAvailability::NotAvailable);
    } else if (pEvent->type() == QEvent::Show) {
      // Children outside fViews are not reported, so a show event without an entry is simply
      // passed on.
      const auto lView = fViews.constFind(pWatched);
      if (lView != fViews.cend())
        ViewShown(*lView);
    }
    return QObject::eventFilter(pWatched, pEvent);
  }

private:
  static constexpr TPresenterID cChartViews[] = {PresenterIDPieChart, PresenterIDBarChart, PresenterIDTreemap,
                                                 PresenterIDExtensionsPieChart, PresenterIDUsersPieChart};

  // Installs or removes the filters on the views and the drive list as one step. Calling it twice
  // with true does no harm, because Qt keeps an object only once in a widget's list of filters.
  void WatchViews(bool pWatch)
  {
    for (auto lAt = fViews.cbegin(); lAt != fViews.cend(); ++lAt) {
      auto* lWidget = const_cast<QObject*>(lAt.key());
      if (pWatch)
        lWidget->installEventFilter(this);
      else
        lWidget->removeEventFilter(this);
    }
    // The drive list is fetched anew at each showing and forgotten at each hiding, so no pointer
    // to it is kept while the window is hidden.
    if (pWatch)
      fDriveList = fForm.DriveList();
    if (fDriveList) {
      if (pWatch)
        fDriveList->installEventFilter(this);
      else
        fDriveList->removeEventFilter(this);
    }
    if (!pWatch)
      fDriveList = nullptr;
  }

  // The view in front: the page's, on the chart page the chart panel shown.
  TPresenterID CurrentView() const
  {
    // Several panels share the chart page, so the page alone does not name the view. isHidden
    // looks at the panel's own state, whereas isVisible would also depend on its parents.
    if (fForm.ActiveCard() == IMainWindowContext::ciChart) {
      for (const TPresenterID& lChart : cChartViews)
        if (const QWidget* lPanel = fForm.ChartPanel(lChart); lPanel && !lPanel->isHidden())
          return lChart;
      return TPresenterID();
    }
    // A page without an entry gives the null id, which FormShown takes as no view to bring up.
    return fViews.value(fForm.Card(fForm.ActiveCard()));
  }

  // Runs at every showing of the window. The filters are installed only now, so the view already
  // in front is passed to ViewShown directly instead of waiting for an event of its own.
  void FormShown()
  {
    WatchViews(true);
    UpdateRibbonApplicationModes(fForm);
    // The observer and the question belong to the first showing only; a window hidden and shown
    // again keeps its observer and does not subscribe a second one.
    if (!fShownOnce) {
      fShownOnce = true;
      const Ref<IElementPresenterManager> lManager = fForm.PresenterManager();
      Ref<IElementPresenter> lDetails;
      if (lManager && lManager->TryGetPresenter(PresenterIDDetailsList, lDetails))
        if (const Ref<ISelectionObservable> lSelection = Supports<ISelectionObservable>(lDetails))
          fObserver = Make<TContextualTabObserver>(&fForm, lSelection, PresenterIDDetailsList);
      IMainWindowContext* const lForm = &fForm;
      // Queued, so that the modal question opens after the handling of the show event has ended
      // and does not block it.
      ExecuteLater(this, [lForm] { AskForUserInterfaceLevel(*lForm); });
    }
    if (const TPresenterID lView = CurrentView(); !lView.isNull())
      ViewShown(lView);
  }

  // A view came to the front: the selection search follows it, and its tab shows.
  void ViewShown(const TPresenterID& pView)
  {
    SetActionPresenterID(fForm.Action(QStringLiteral("ShowFilesOfCriteriaAction")), pView);
    // Only these two lists take part in the column selection. For any other view the action keeps
    // the id of the list shown last.
    if (pView == PresenterIDDetailsList || pView == PresenterIDTopFilesList)
      SetActionPresenterID(fForm.Action(QStringLiteral("SelectAdditionalColumnsAction")), pView);
    // GroupOfView has no entry for the pie charts of extensions and users and would answer cNone.
    // Passed on as PresenterIDPieChart, they get the chart group (159) like the main pie chart.
    const bool lPie = pView == PresenterIDExtensionsPieChart || pView == PresenterIDUsersPieChart;
    EnableContexTabForViewState(fForm, lPie ? PresenterIDPieChart : pView, true, true);
  }

  // Must not be used in the destructor, which runs when the form's members are already destroyed.
  IMainWindowContext& fForm;
  // Points back to this keeper and is shared with the settings callback, which can outlive it.
  std::shared_ptr<std::atomic<TSettingsActionsKeeper*>> fSelf;
  TGlobalOptions* fSettings = nullptr;
  int fCookie = 0;
  bool fShownOnce = false;
  // Maps each watched page or panel to its view. Filled in the constructor and not changed
  // afterwards.
  QHash<const QObject*, TPresenterID> fViews;
  QWidget* fDriveList = nullptr;
  Ref<TContextualTabObserver> fObserver;
};

// Searches for a plain QObject and casts afterwards, because findChild needs the Q_OBJECT macro
// for a class of its own and the keeper does not declare it. Null before CreateSettingsActions has
// run.
TSettingsActionsKeeper* Keeper(const IMainWindowContext& pForm)
{
  return dynamic_cast<TSettingsActionsKeeper*>(
      pForm.Window()->findChild<QObject*>(cKeeperName, Qt::FindDirectChildrenOnly));
}

// Only the hint goes through ResStr here; the caption is handed to AddAction as it stands.
TQivCustomAction* AddWithHint(IMainWindowContext& pForm, const char* pName, const char* pCaption, const char* pHint,
                              std::function<void(TQivCustomAction*)> pExecute,
                              std::function<void(TQivCustomAction*)> pUpdate = {})
{
  TQivCustomAction* lAction = pForm.AddAction(QString::fromLatin1(pName), QString::fromLatin1(pCaption),
                                              std::move(pExecute), std::move(pUpdate));
  SetActionHint(lAction, ResStr(pHint));
  return lAction;
}

} // namespace

void UpdateOptionsDialogAction(TQivCustomAction* pSender, const QString& pHint)
{
  const bool lAvailable = HasOptionsUI();
  pSender->setEnabled(lAvailable);
  SetActionHint(pSender, lAvailable ? pHint : ResStr("No options dialog is available."));
}

// The whole argument must match after one leading character is removed: "/nooptions" counts, while
// "--NoOptions" leaves "-NoOptions" and does not, nor does "-NoOptions=1".
bool OptionsHiddenByCommandLine()
{
  for (const QString& lArgument : TGlobalOptions::CommandLine())
    if ((lArgument.startsWith(QLatin1Char('-')) || lArgument.startsWith(QLatin1Char('/'))) &&
        lArgument.mid(1).compare(QLatin1String("NoOptions"), Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

void UpdateRibbonApplicationModes(IMainWindowContext& pForm)
{
  TRibbonCommandBarSet* lBars = TRibbonCommandBarSet::Of(pForm.Window());
  const TGlobalOptions* lSettings = MainSettings();
  if (!lBars || !lSettings)
    return;
  IUIOptions* lOptions = lSettings->UILevelOptions();
  // The current modes go in as the starting point for the new ones. Without user-interface options
  // an empty set stands in for them, so the modes are still set.
  lBars->SetApplicationModes(MainRibbonApplicationModes(lBars->ApplicationModes(),
                                                        lOptions ? lOptions->ToSet() : QSet<TUIOption>(),
                                                        lSettings->ShowCheckForUpdate(), IsUserAnAdmin()));
}

void AskForUserInterfaceLevel(IMainWindowContext& pForm)
{
  TGlobalOptions* lSettings = MainSettings();
  if (!lSettings || !lSettings->ShowUILevelDialog())
    return;
  // Cleared before the dialog opens, so the question is not repeated even if it is closed without
  // an answer or ends in an exception.
  lSettings->SetShowUILevelDialog(false);
  const QString lProduct = TProductInfo::Get().fProductName;
  const auto lText = [&lProduct](const char* pText) { return ResStr(pText).replace(QStringLiteral("{0}"), lProduct); };
  TTaskDialogProperties lQuestion;
  lQuestion.Caption = ResStr("User interface");
  lQuestion.IconType = diQuestion;
  lQuestion.Title = lText("{0} can adapt its user interface to the type of user that it uses. Please choose which "
                          "type of user is closest to your tasks that you are going to perform with Korvalin:  ");
  lQuestion.Text = ResStr("You can change this setting again in the options dialog at Options > View > Display");
  lQuestion.VerificationText = lText("Show me a wizard that guides me through my first steps with {0}");
  // Handed over by address and read after the dialog has closed, so it has to live as long as the
  // dialog. It starts as true.
  bool lWizard = true;
  lQuestion.VerificationChecked = &lWizard;
  lQuestion.DefaultButton = 101;
  lQuestion.CommandButtons = {
      {ResStr("Simple Mode"),
       lText("I have no experience in Linux system administration and need to perform only simple tasks with {0}."),
       100},
      {ResStr("Normal Mode"),
       lText("I have limited experience in Linux system administration and want to use all the typical features "
             "of {0}."),
       101},
      {ResStr("Expert Mode"),
       lText("I am experienced in Linux system administration and I need all features and options {0} has to "
             "offer."),
       102}};
  // Lets the keeper close the question when the window hides. It is reset on the normal and on the
  // exception path; left set, a later hide would close whatever modal window is then active.
  gLevelQuestionShowing = true;
  int lAnswer = 0;
  try {
    lAnswer = TDialog::ShowTaskDialog(lQuestion);
  } catch (...) {
    gLevelQuestionShowing = false;
    throw;
  }
  gLevelQuestionShowing = false;
  // The order must match the button ids 100 to 102: answer 101 gives index 1, Normal. Any other
  // answer leaves the options as they are, while the wizard choice below is stored in every case.
  const TUILevel lLevels[] = {TUILevel::Simple, TUILevel::Normal, TUILevel::Expert};
  if (lAnswer >= 100 && lAnswer <= 102) {
    const Ref<IUIOptions> lOptions = TUILevelHelper::UIOptions(lLevels[lAnswer - 100]);
    lSettings->SetInternalUILevelOptions(lOptions.get());
  }
  lSettings->SetShowFirstRunWizard(lWizard);
  pForm.ConfigChanged(ualConfigChanged);
  UpdateRibbonApplicationModes(pForm);
}

// Missing settings or options count as the simple level, so the details list then gives
// cDetailsSimple (324), and above the simple level cDetails (190). Users, top files, charts and
// the drive list have a single group for all levels.
int32_t MainContextTabs::GroupOfView(const TPresenterID& pViewState, const TGlobalOptions* pSettings)
{
  IUIOptions* lOptions = pSettings ? pSettings->UILevelOptions() : nullptr;
  const bool lAboveSimple = lOptions && lOptions->GetUILevel() > TUILevel::Simple;
  if (pViewState == PresenterIDBarChart || pViewState == PresenterIDPieChart || pViewState == PresenterIDTreemap)
    return cChart;
  if (pViewState == PresenterIDDetailsList)
    return lAboveSimple ? cDetails : cDetailsSimple;
  if (pViewState == PresenterIDExtensionsList)
    return lAboveSimple ? cExtensions : cExtensionsSimple;
  if (pViewState == PresenterIDUsersList)
    return cUsers;
  if (pViewState == PresenterIDAgeOfFilesChart)
    return lAboveSimple ? cAgeOfFiles : cAgeOfFilesSimple;
  if (pViewState == PresenterIDTopFilesList)
    return cTop100;
  // The history group depends on a single option, not on the level: without AllowRelocateHistory
  // even a higher level gets the simple variant.
  if (pViewState == PresenterIDHistoryChart)
    return lOptions && lOptions->Contains(TUIOption::AllowRelocateHistory) ? cHistory : cHistorySimple;
  if (pViewState == PresenterIDScansList)
    return cDriveList;
  return cNone;
}

// Pairs the groups in both directions, so a new group with two variants needs both cases here.
// Otherwise its old variant stays visible beside the new one after a change of level.
int32_t MainContextTabs::Sibling(int32_t pGroup)
{
  switch (pGroup) {
  case cDetails: return cDetailsSimple;
  case cDetailsSimple: return cDetails;
  case cExtensions: return cExtensionsSimple;
  case cExtensionsSimple: return cExtensions;
  case cAgeOfFiles: return cAgeOfFilesSimple;
  case cAgeOfFilesSimple: return cAgeOfFiles;
  case cHistory: return cHistorySimple;
  case cHistorySimple: return cHistory;
  default: return cNone;
  }
}

void EnableContexTabForViewState(IMainWindowContext& pForm, const TPresenterID& pViewState,
                                 bool pDisableOtherContextualRibbons, bool pActivate)
{
  const int32_t lGroup = MainContextTabs::GroupOfView(pViewState, MainSettings());
  // Showing another view arms the observer again, so the next selection in the details list can
  // raise its tab. The details view is left out because Update itself calls this function: arming
  // there would raise the tab on every selection. The drive list is left out because its focus
  // does not replace the view.
  if (pViewState != PresenterIDDetailsList && pViewState != PresenterIDScansList)
    if (const Ref<IContextualTabObserver> lObserver = MainContextualTabObserver(pForm))
      lObserver->Activate();
  TRibbonCommandBarSet* lBars = TRibbonCommandBarSet::Of(pForm.Window());
  if (!lBars)
    return;
  if (pDisableOtherContextualRibbons)
    lBars->HideAllContextTabs(lGroup);
  // After a change of the user-interface level the variant shown before may still be up. If lGroup
  // is now 324, its sibling 190 is taken away before 324 is set.
  if (const int32_t lSibling = MainContextTabs::Sibling(lGroup); lSibling != MainContextTabs::cNone)
    lBars->SetContextAvailability(lSibling, TRibbonContextAvailability::NotAvailable);
  // A group that names no command changes nothing.
  lBars->SetContextAvailability(lGroup, (pForm.Window()->isVisible() && pActivate) || lGroup == MainContextTabs::cNone
                                            ? TRibbonContextAvailability::Active
                                            : TRibbonContextAvailability::Available);
}

void ActivateViewState(IMainWindowContext& pForm, const TPresenterID& pViewState)
{
  if (pViewState == PresenterIDScantree) {
    // A tree that is hidden or disabled cannot take the focus; the request is then dropped without
    // an exception, unlike an unknown view below.
    if (QWidget* lTree = pForm.DirectoryTree(); lTree && lTree->isVisible() && lTree->isEnabled())
      lTree->setFocus();
    return;
  }
  for (TQivCustomAction* lAction :
       pForm.Window()->findChildren<TQivCustomAction*>(QString(), Qt::FindDirectChildrenOnly))
    if (ActionPresenterID(lAction) == pViewState &&
        lAction->objectName().startsWith(QLatin1String("Show"), Qt::CaseInsensitive)) {
      lAction->Execute();
      return;
    }
  // Reached when no action matched. The name is only for the exception text: if there is no
  // display name and the lookup throws, the plain name is used, so the caller still gets the
  // EArgumentException.
  QString lName;
  try {
    lName = TPresenterIDHelper::ToDisplayName(pViewState);
  } catch (const Exception&) {
    lName = TPresenterIDHelper::ToName(pViewState);
  }
  throw EArgumentException(lName);
}

// Subscribes itself at once, so updates can arrive as soon as it is constructed. Dispose has to be
// called to undo this; the keeper does so in its destructor.
TContextualTabObserver::TContextualTabObserver(IMainWindowContext* pForm, Ref<ISelectionObservable> pObservable,
                                               const TPresenterID& pPresenterID)
    : fMainForm(pForm)
    , fObservable(std::move(pObservable))
    , fPresenterID(pPresenterID)
{
  if (fObservable)
    fObservable->Subscribe(Ref<ISizeDataSelectableObserver>(this));
}

// Only a selection that passes all these checks uses up the arming; an empty one, or one made
// while the view is not visible, leaves the observer armed. The first selection raises the tab, a
// second returns at once, and after a visit to the extensions list the next one raises it again.
void TContextualTabObserver::Update(const Ref<ISelectable<IBasicSizeData>>& pSelection, TElementOperation)
{
  if (!fIsActive || !fMainForm || !fMainForm->IsPresenterVisible(fPresenterID) || !pSelection ||
      pSelection->GetSelectedCount() < 1)
    return;
  fIsActive = false;
  EnableContexTabForViewState(*fMainForm, fPresenterID, true, true);
}

// Unsubscribes and lets go of the observable and the form. An update that still arrives stops at
// the null form, and a second call finds no observable and does nothing.
void TContextualTabObserver::Dispose()
{
  if (fObservable)
    fObservable->Unsubscribe(Ref<ISizeDataSelectableObserver>(this));
  fObservable = nullptr;
  fMainForm = nullptr;
}

// Also null when the details presenter was not found at the first showing or offers no selection
// to observe; callers have to check.
Ref<IContextualTabObserver> MainContextualTabObserver(const IMainWindowContext& pForm)
{
  const TSettingsActionsKeeper* lKeeper = Keeper(pForm);
  return lKeeper && lKeeper->Observer() ? Ref<IContextualTabObserver>(lKeeper->Observer()) : nullptr;
}

// The lambdas keep the form's address, so the form must outlive its actions. The hint pointers
// they copy refer to string literals and stay valid.
void CreateSettingsActions(IMainWindowContext& pForm)
{
  IMainWindowContext* const lForm = &pForm;
  const char* const cOptionsHint = "Adjust scan settings, include/exclude filter and export options.";
  AddWithHint(
      pForm, "ShowOptionsAction", "Optio&ns...", cOptionsHint, [](TQivCustomAction*) { ShowOptionsPage(-1); },
      [lForm, cOptionsHint](TQivCustomAction* pSender) {
        // Has to come first: it may enable the action, and the check for the command line switch
        // below then disables it again. That check also covers the export, import and reset
        // actions, which have no such check of their own here.
        UpdateOptionsDialogAction(pSender, ResStr(cOptionsHint));
        // Started with "NoOptions": the settings stay as the administrator gave them.
        if (OptionsHiddenByCommandLine())
          for (const char* lName :
               {"ShowOptionsAction", "ExportOptionsAction", "ImportOptionsAction", "ResetOptionsAction"})
            if (TQivCustomAction* lAction = lForm->Action(QString::fromLatin1(lName)))
              lAction->setEnabled(false);
      });
  AddWithHint(pForm, "ImportOptionsAction", "&Import", "Import options of this software from a file.",
              [lForm](TQivCustomAction*) { ImportOptions(*lForm); });
  AddWithHint(pForm, "ExportOptionsAction", "&Export", "Export the current options of this software to a file.",
              [lForm](TQivCustomAction*) { ExportOptions(*lForm); });
  const char* const cAgesHint = "Customize file age intervals (requires a scan refresh).";
  AddWithHint(
      pForm, "CustomizeFileAgeIntervalsAction", "C&ustomize file age intervals", cAgesHint,
      [](TQivCustomAction*) { ShowOptionsPage(IOptionsUI::cFileAgePage); },
      [cAgesHint](TQivCustomAction* pSender) { UpdateOptionsDialogAction(pSender, ResStr(cAgesHint)); });
  AddWithHint(
      pForm, "CustomizeExcludeFiltersAction", "Customize filters", "Customize filters",
      [](TQivCustomAction*) { ShowOptionsPage(IOptionsUI::cScanFilterPage); },
      [](TQivCustomAction* pSender) { UpdateOptionsDialogAction(pSender, ResStr("Customize filters")); });

  // The page and chart actions bring their views to the front (ActivateViewState).
  const std::pair<const char*, TPresenterID> cViewActions[] = {
      {"ShowDetailsAction", PresenterIDDetailsList},
      {"ShowExtensionsListAction", PresenterIDExtensionsList},
      {"ShowUsersListAction", PresenterIDUsersList},
      {"ShowAgeOfFilesAction", PresenterIDAgeOfFilesChart},
      {"ShowTopFilesAction", PresenterIDTopFilesList},
      {"ShowHistoryAction", PresenterIDHistoryChart},
      {"ShowPieChartAction", PresenterIDPieChart},
      {"ShowBarChartAction", PresenterIDBarChart},
      {"ShowTreeMapAction", PresenterIDTreemap},
      {"ShowExtensionsPieChartAction", PresenterIDExtensionsPieChart},
      {"ShowUsersPieChartAction", PresenterIDUsersPieChart}};
  // The page and chart actions must already exist, since they are only looked up here; a missing
  // one is passed over. An id that an action already carries is kept.
  for (const auto& [lName, lView] : cViewActions)
    if (TQivCustomAction* lAction = pForm.Action(QString::fromLatin1(lName));
        lAction && ActionPresenterID(lAction).isNull())
      SetActionPresenterID(lAction, lView);

  // Not stored anywhere: the window owns it as its parent. It comes last because its constructor
  // needs the pages and chart panels in place.
  new TSettingsActionsKeeper(pForm);
}
