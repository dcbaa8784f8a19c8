// The search window's e-mail of its results and its path-list import: the report of the
// current list (or of every enabled list) mailed as the command line's e-mail mails it, and
// a path list read by the command line's IMPORT reader into a result list of its own.
#include "classification/Qiv.FileFilters.h"
#include "classification/Qiv.SaveDialogProperties.h"
#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.Dialogs.h"
#include "gui/foundation/Qiv.UI.CheckBoxFileDialog.h"
#include "gui/foundation/Qiv.UI.Notification.h"
#include "gui/options/Korvalin.UI.InvalidMailSettings.h"
#include "gui/search/Search.UI.Main.h"
#include "presenters/framework/Qiv.Presenter.Interfaces.h"
#include "scanning/Qiv.VizoZorerEvorizizuz.Search.h"
#include "search/engine/Search.Importing.h"
#include "search/settings/Search.Options.GlobalSearch.h"
#include "search/settings/Search.Options.h"
#include "windows/search/Search.Presenters.h"
#include "windows/search/Search.UI.Main.Core.h"
#include "windows/search/Search.UI.Main.ResultCommands.h"
#include "windows/search/Search.UI.Options.Core.h"

#include <QAction>
#include <QDir>
#include <QPointer>

namespace {

// The window as the import sees it: the list of the search id the import fills.
class TSearchFormPresenterProvider : public TInterfacedObject, public virtual IPresenterProvider
{
public:
  explicit TSearchFormPresenterProvider(TSearchForm* pForm)
      : fForm(pForm)
  {
  }
  // The form finds or creates the list for the id. Once the form is destroyed the QPointer reads
  // as null, and the import gets no list instead of a dangling window.
  Ref<IInterface> GetPresenter(const TPresenterID& pID, const QString& pTitle) override
  {
    return fForm ? Ref<IInterface>(fForm->ImportedListPresenter(pID, pTitle)) : nullptr;
  }

private:
  // The provider is reference counted and handed to the core, so it can outlive the window; a bare
  // pointer here would not notice that.
  QPointer<TSearchForm> fForm;
};

// The import dialog's title from the command's caption: no "&", "_" as a blank, no "..."
// at the end.
QString DialogTitleOfCaption(QString pCaption)
{
  // "&Import path list..." becomes "Import path list". The dots are cut only as a group of three
  // at the very end, so dots elsewhere in a caption stay.
  pCaption.remove(QLatin1Char('&'));
  pCaption.replace(QLatin1Char('_'), QLatin1Char(' '));
  if (pCaption.endsWith(QStringLiteral("...")))
    pCaption.chop(3);
  return pCaption;
}

} // namespace

void TSearchForm::CreateMailAndImportCommands()
{
  QAction* lMail = AddCommand("ExportEmailAction", ResStr("Send by E&mail"),
                              ResStr("Send the results by e-mail as the e-mail settings say"));
  // Stays disabled until UpdateMailAndImportCommands is told that there are results.
  lMail->setEnabled(false);
  connect(lMail, &QAction::triggered, this, [this] { SendResultsByEmail(); });
  QAction* lImport = AddCommand("ImportPathsAction", ResStr("&Import path list..."),
                                ResStr("Show the paths of a path list file as results"));
  connect(lImport, &QAction::triggered, this, [this] { ShowImportDialog(); });
}

// The two commands have different conditions: mail needs results, while import works on an empty
// window but must not overlap a running search or another import. The lookups tolerate a call made
// before the commands exist.
void TSearchForm::UpdateMailAndImportCommands(bool pHasResults)
{
  if (QAction* lMail = Action("ExportEmailAction"))
    lMail->setEnabled(pHasResults && !fDisposed);
  if (QAction* lImport = Action("ImportPathsAction"))
    lImport->setEnabled(!fDisposed && !IsAnySearchRunning() && !fCore->ImportRunning());
}

// Without settings, or with EmailExportAllLists off, the answer is the one current list, or an
// empty set when no search type is current. Otherwise it is the enabled entries in the order of
// fTypes, whether or not they hold rows.
TPresenterIDs TSearchForm::MailedSearchIDs() const
{
  const Ref<TGlobalSearchOptions> lWindow = GlobalSearchOptions();
  if (!lWindow || !lWindow->EmailExportAllLists)
    return GetCurrentSearchType().isNull() ? TPresenterIDs{} : TPresenterIDs{GetCurrentSearchType()};
  TPresenterIDs lIDs;
  for (const TSearchWindowTypes::TEntry& lEntry : fTypes.Entries())
    if (lEntry.Enabled)
      lIDs.append(lEntry.ID);
  return lIDs;
}

void TSearchForm::SendResultsByEmail()
{
  const Ref<TGlobalSearchOptions> lWindow = GlobalSearchOptions();
  // Without settings every row counts, not just the checked ones.
  const TMarkState lMarks = lWindow && lWindow->EmailCheckedItemsOnly ? ms_Checked : ms_All;
  ShowingErrors([&] {
    // Only invalid mail settings are handled here, inside the action given to ShowingErrors; any
    // other exception passes on to ShowingErrors.
    try {
      fCore->MailResults(MailedSearchIDs(), lMarks);
    } catch (const EInvalidMailSettings& lError) {
      // Nothing was sent: the user may put the settings right on the e-mail page.
      if (AskToReviewMailSettings(lError.Message()))
        ShowOptions(sopEmail);
    }
  });
}

// Returns true when the import has started, not when it is done; the outcome arrives later in
// PathImportFinished. CreateMailAndImportCommands must have run before, because the title is taken
// from the action it adds.
bool TSearchForm::ShowImportDialog()
{
  const Ref<TGlobalSearchOptions> lWindow = GlobalSearchOptions();
  TQivSaveDialogProperties lProperties;
  TFileFilters lTypes;
  for (const TFileFilter lType : {ffAllFiles, ffText, ffCsv})
    lTypes.Include(lType);
  lProperties.Create(DialogTitleOfCaption(Action("ImportPathsAction")->text()), lTypes, ffText);
  lProperties.FileName.clear();
  lProperties.DefaultFolder = QDir::homePath();
  lProperties.CheckBoxCaption1 = ResStr("Exclude non existing paths");
  // Both boxes start checked when there are no settings to read.
  lProperties.CheckState1 = lWindow ? lWindow->ImportExcludeNonExistingPaths : true;
  lProperties.CheckBoxCaption2 = ResStr("Checkmark imported files");
  lProperties.CheckState2 = lWindow ? lWindow->CheckImportedPaths : true;
  // When fImportDialog is set it stands in for the dialog. It gets the same properties and has to
  // leave the file name and both check states in them, as they are read from there below.
  const bool lChosen = fImportDialog ? fImportDialog(lProperties)
                                     : TQIVCheckBoxOpenDialog::ShowCheckBoxDialog(this, lProperties, nullptr);
  if (!lChosen || lProperties.FileName.isEmpty())
    return false;
  // The choices are stored only after a file was picked, so a cancelled dialog changes no setting.
  // They must be stored before the reading starts: the second box is not passed to ReadPaths, and
  // PathImportFinished reads it back from CheckImportedPaths.
  if (lWindow) {
    lWindow->ImportExcludeNonExistingPaths = lProperties.CheckState1;
    lWindow->CheckImportedPaths = lProperties.CheckState2;
  }
  bool lStarted = false;
  ShowingErrors([&] { lStarted = ReadPaths(lProperties.FileName, lProperties.CheckState1); });
  return lStarted;
}

// Starts the import and returns at once with whether it started; it refuses on a disposed window
// or while a search runs. The provider hands the core a list to fill, and the callback reports the
// end.
bool TSearchForm::ReadPaths(const QString& pFileName, bool pExcludeNonExistingPaths)
{
  if (fDisposed || IsAnySearchRunning())
    return false;
  // The callback captures this shared holder and not the window itself, so an import that ends
  // after the window is gone finds null and does nothing.
  const std::shared_ptr<std::atomic<TSearchForm*>> lSelf = fSelf;
  const bool lStarted = fCore->ReadPaths(pFileName, pExcludeNonExistingPaths, Make<TSearchFormPresenterProvider>(this),
                                         [lSelf](const TPresenterID& pSearchID) {
                                           if (TSearchForm* lForm = lSelf->load())
                                             lForm->PathImportFinished(pSearchID);
                                         });
  UpdateExportCommands();
  return lStarted;
}

// Called through the provider for the search id of the import. A known id reuses its list, and an
// unknown one is registered first, so repeated calls with one id do not add a second search.
Ref<TFileSearchPresenter> TSearchForm::ImportedListPresenter(const TPresenterID& pID, const QString& pTitle)
{
  if (fDisposed)
    return nullptr;
  if (!fTypes.Contains(pID)) {
    // A list of its own: an advanced search without a condition, named after the file.
    const Ref<TKRVFileMatchOptions> lSettings = Make<TKRVFileMatchOptions>();
    // An import without a title gets a fresh name, worked out from the captions already in use.
    lSettings->Title = pTitle.isEmpty() ? TSearchWindowTypes::NewAdvancedSearchName(fTypes.Captions()) : pTitle;
    TFileSearchOptions::Instance()->AddCustomSearch(pID, lSettings);
    AddCustomSearch(pID, false);
  }
  const Ref<TFileSearchPresenter> lList = Presenter(pID);
  // The import registered its search before the list was there: the list takes its rows.
  Ref<TSearchResults> lResults;
  // An id without registered results is no error: the list is returned as it is and can still be
  // filled later.
  if (lList && TSearchContainer::Instance()->SearchCollection()->TryGetValue(pID, lResults))
    if (const Ref<IResultListPresenter> lResultList = Supports<IResultListPresenter>(lList))
      lResultList->SetResultList(lResults);
  return lList;
}

// Also runs for an import that yielded nothing. A null id or an empty list leaves the count at 0,
// which skips showing the list, but the notification, the refresh and the signal still follow.
void TSearchForm::PathImportFinished(const TPresenterID& pSearchID)
{
  if (fDisposed)
    return;
  int lCount = 0;
  const Ref<IFileSearchPresenterManager> lManager = fCore->PresenterManager();
  if (!pSearchID.isNull() && lManager) {
    // Each list takes in what the import put into it.
    for (const Ref<IPresenter<IHierarchicalObject>>& lPresenter : lManager->GetPresentersByIDs(fTypes.IDs()))
      if (const auto lObserver = Supports<IObserver<Ref<IHierarchicalObject>>>(lPresenter))
        lObserver->Update(nullptr, tvoFinished);
    // Counted after the loop above, so that the rows the lists have just taken in are included.
    if (const Ref<TFileSearchPresenter> lList = Presenter(pSearchID))
      lCount = int(lList->GetResultSummary()->NumberOfItems(ms_All));
  }
  if (lCount > 0) {
    // Reached only with at least one row, so an empty import neither enables its list nor switches
    // the window to it.
    fSearchWasExecuted = true;
    SetSearchTypeEnabled(pSearchID, true);
    ShowPresenter(pSearchID);
    const Ref<TGlobalSearchOptions> lWindow = GlobalSearchOptions();
    // The match-all expression with ms_All reaches every row whatever its mark. The last argument
    // decides between checking and unchecking: with CheckImportedPaths off the rows are unchecked,
    // and without settings they are checked.
    if (const Ref<TFileSearchPresenter> lList = Presenter(pSearchID))
      TSearchResultCommands::CheckMatching(*lList, TSearchResultCommands::CreateMatchAllExpression(), ms_All,
                                           !lWindow || lWindow->CheckImportedPaths);
  }
  // With 12 rows the text reads "12 file(s) have been imported".
  const QString lText =
      QString(ResStr("{0} file(s) have been imported")).replace(QStringLiteral("{0}"), QString::number(lCount));
  TQIVNotification::Notify(TPath::ApplicationTitle(), lText, false, false);
  RebuildFolderLists();
  UpdateResultCounts();
  UpdateStatusBar();
  UpdateEmptyListMessage();
  UpdateActions();
  UpdateExportCommands();
  // Emitted last, so that a receiver sees the window already refreshed. The count is 0 when
  // nothing came in.
  Q_EMIT PathListImported(pSearchID, lCount);
}
