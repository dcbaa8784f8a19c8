// The search window's locks of rows, its removal of rows by a filter, the folder lists of
// its check, uncheck, lock and duplicates commands, and its emptying of the trash.
#include "windows/search/Search.UI.Main.RowLocks.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/logging/Qiv.Dialogs.h"
#include "gui/expressionbuilder/Qiv.UI.ExpressionBuilder.Dialog.h"
#include "gui/foundation/Qiv.UI.SingleControlDialog.h"
#include "gui/search/Search.UI.Main.h"
#include "gui/shell/Qiv.UI.DriveListPanel.h"
#include "gui/shell/QivControls.PathEdit.h"
#include "search/settings/Search.Options.GlobalSearch.h"
#include "settings/Korvalin.Options.h"
#include "windows/search/Search.Presenter.Duplicates.h"
#include "windows/search/Search.Presenters.h"
#include "windows/search/Search.UI.Main.ResultCommands.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <memory>

namespace {

// The folder lists: the collection, what an entry for a checked search path does, and the
// command copied as its last entry.
enum class TFolderList : uint8_t { CheckDuplicates, Check, Uncheck, Lock };

// Both strings are names of window actions, looked up with Action(). The collection carries the
// menu, and LastEntry names the command mirrored at the menu's end.
struct TFolderListRow
{
  const char* Collection;
  TFolderList Kind;
  const char* LastEntry;
};

// Creating, clearing, filling and enabling the menus all loop over this table. CreateLockCommands
// adds the collection actions itself, but the commands for checking and unchecking this folder are
// added elsewhere and must exist before RebuildFolderLists runs, which uses them without a null
// check.
constexpr TFolderListRow cFolderLists[] = {
    {"CheckDuplicatesOfRibbonCollectionAction", TFolderList::CheckDuplicates, "CheckDuplicatesOfSelectedFolderAction"},
    {"CheckFilesInFolderAction", TFolderList::Check, "CheckFilesInThisFolderAction"},
    {"UnCheckFilesInFolderAction", TFolderList::Uncheck, "UncheckFilesInThisFolderAction"},
    {"LockFilesInFolderAction", TFolderList::Lock, "LockFilesInThisFolderAction"}};

// Qt takes a single "&" in an action's text as a mnemonic mark. A folder "R&D" is written as
// "R&&D" here, so that the menu shows "R&D".
QString MenuText(QString pText)
{
  return pText.replace(u'&', QStringLiteral("&&"));
}

// Without settings or level options the answer is false, so the lock menu that depends on it stays
// visible.
bool SimpleLevel()
{
  const TGlobalOptions* lMain = MainSettings();
  IUIOptions* lLevel = lMain ? lMain->UILevelOptions() : nullptr;
  return lLevel && lLevel->GetUILevel() <= TUILevel::Simple;
}

} // namespace

void TSearchForm::CreateLockCommands()
{
  // Commands begin disabled because no list has rows yet; UpdateLockCommands switches them on
  // later.
  const auto lAction = [this](const char* pName, const QString& pCaption, const QString& pHint) {
    QAction* lNew = AddCommand(pName, pCaption, pHint);
    lNew->setEnabled(false);
    return lNew;
  };
  // A command on the list shown, then the counts and the states follow.
  const auto lOnList = [this](QAction* pAction, std::function<void(TFileSearchPresenter&)> pRun) {
    // The list is looked up when the command is triggered, not when it is connected, so the
    // command acts on the list shown at that moment. With no list, or on a disposed window,
    // nothing runs and nothing is refreshed.
    connect(pAction, &QAction::triggered, this, [this, pRun = std::move(pRun)] {
      if (const Ref<TFileSearchPresenter> lList = fDisposed ? nullptr : Presenter(GetCurrentSearchType())) {
        pRun(*lList);
        UpdateResultCounts();
        UpdateResultListActions();
      }
    });
  };
  lOnList(lAction("LockSelectedAction", ResStr("&Selected element(s)"),
                  ResStr("Lock the selected rows: they are unchecked and no check reaches them")),
          [](TFileSearchPresenter& pList) { TSearchRowLocks::LockSelected(pList, GlobalSearchOptions().get(), true); });
  lOnList(
      lAction("UnlockSelectedAction", ResStr("&Unlock selected element(s)"),
              ResStr("Lift the lock of the selected rows")),
      [](TFileSearchPresenter& pList) { TSearchRowLocks::LockSelected(pList, GlobalSearchOptions().get(), false); });
  lOnList(lAction("UnlockAllAction", ResStr("&Unlock all element(s)"), ResStr("Lift the lock of every row")),
          [](TFileSearchPresenter& pList) { TSearchRowLocks::UnlockAll(pList, GlobalSearchOptions().get()); });
  QAction* lLockMatching =
      lAction("LockAllMatchingItemsAction", ResStr("Files and folders that match a &custom filter..."),
              ResStr("Lock the files and folders that match a filter you build"));
  // Connected directly and not through lOnList, because the dialog can apply several filters and
  // each Apply does its own refresh.
  connect(lLockMatching, &QAction::triggered, this, [this] { LockOrRemoveByFilter(true); });
  // The lock and the remove command share the same menu caption, so the icon text is what tells
  // them apart where it is shown without the menu around it.
  lLockMatching->setIconText(ResStr("Lock by filter"));
  QAction* lRemoveMatching =
      lAction("ExcludeMatchingAction", ResStr("Files and folders that match a &custom filter..."),
              ResStr("Remove the files and folders that match a filter you build from the list"));
  connect(lRemoveMatching, &QAction::triggered, this, [this] { LockOrRemoveByFilter(false); });
  lRemoveMatching->setIconText(ResStr("Remove by filter"));
  QAction* lRemoveWritten =
      lAction("ExcludeMatchingQueryAction", ResStr("Files and folders that match a &written filter..."),
              ResStr("Remove the files and folders that match a filter written as in the query box"));
  connect(lRemoveWritten, &QAction::triggered, this, [this] { RemoveByWrittenFilter(); });
  // The caption is empty here because it depends on the focused row; UpdateLockCommands fills it
  // in.
  lOnList(lAction("LockFilesInThisFolderAction", QString(),
                  ResStr("Lock the files and folders in the focused row's folder")),
          [this](TFileSearchPresenter& pList) {
            TSearchRowLocks::LockMatching(
                pList, GlobalSearchOptions().get(),
                TSearchResultCommands::BranchCondition(TSearchResultCommands::FocusedFolderItem(pList)),
                TSearchResultCommands::ContextMarkState(fResultListPopupShowing, pList.GetView()->SelectedCount()),
                true);
          });
  QAction* lSelectFolder = lAction("CheckDuplicatesOfSelectedFolderAction", ResStr("&Select folder..."),
                                   ResStr("Check the duplicates of the files in a folder you choose"));
  connect(lSelectFolder, &QAction::triggered, this, [this] {
    auto* lEdit = new TQivPathEdit;
    lEdit->setAccessibleName(ResStr("Folder"));
    lEdit->SetFolderMode(true);
    lEdit->resize(460, lEdit->sizeHint().height());
    TSingleControlDialog lDialog(lEdit);
    lDialog.SetTitle(ResStr("Check duplicates"));
    lDialog.SetMessageText(ResStr("Check duplicates, if a copy exists in folder:"));
    // The path is read while the dialog is still in scope. An empty path needs no check here, as
    // CheckDuplicatesInFolder ignores it.
    if (lDialog.Show() == QDialog::Accepted)
      CheckDuplicatesInFolder(lEdit->Path());
  });
  QAction* lTrash = lAction("EmptyRecycleBinAction", ResStr("Empty &trash"),
                            ResStr("Remove everything in your trash folders, at home and on every volume"));
  // Emptying the trash needs no result list, so this command is enabled from the start.
  // UpdateLockCommands leaves it alone, and only EmptyTrash switches it off while it works.
  lTrash->setEnabled(true);
  connect(lTrash, &QAction::triggered, this, &TSearchForm::EmptyTrash);
  // The folder lists: one menu each, filled when searches start.
  for (const TFolderListRow& lRow : cFolderLists) {
    QAction* lCollection =
        lAction(lRow.Collection,
                lRow.Kind == TFolderList::CheckDuplicates ? ResStr("&Duplicates, if a copy exists in folder:")
                                                          : ResStr("Files and folders &in"),
                lRow.Kind == TFolderList::CheckDuplicates ? ResStr("Check the duplicates of the files in a folder")
                : lRow.Kind == TFolderList::Lock          ? ResStr("Lock the files and folders in a folder")
                : lRow.Kind == TFolderList::Check         ? ResStr("Check the files and folders in a folder")
                                                          : ResStr("Uncheck the files and folders in a folder"));
    // The window is the parent because QAction::setMenu does not take ownership of the menu.
    auto* lMenu = new QMenu(this);
    lMenu->setObjectName(QString::fromLatin1(lRow.Collection) + QStringLiteral("Menu"));
    // The mnemonic mark is dropped for the accessible name: "Files and folders &in" becomes "Files
    // and folders in".
    lMenu->setAccessibleName(QString(lCollection->text()).remove(u'&'));
    lCollection->setMenu(lMenu);
  }
}

// Serves both commands with one dialog: pLock selects the title, the choice of expressions, the
// action behind Apply and the summary text.
void TSearchForm::LockOrRemoveByFilter(bool pLock)
{
  const Ref<TGlobalSearchOptions> lSettings = GlobalSearchOptions();
  // The remembered lock filter is the starting filter for removing as well as for locking.
  Ref<IExpression> lFilter = lSettings ? lSettings->LockAllMatchingExpression() : nullptr;
  const Ref<TFileSearchPresenter> lShown = Presenter(GetCurrentSearchType());
  // Whether the context menu is showing and how many rows are selected are read now, as the
  // command starts. Every later Apply uses this mark state, even though it looks up the list
  // afresh.
  const TMarkState lMarkState =
      lShown ? TSearchResultCommands::ContextMarkState(fResultListPopupShowing, lShown->GetView()->SelectedCount())
             : ms_All;
  // The dialog stays open for further filters; each Apply acts on the list shown then.
  const auto lCount = std::make_shared<int>(0);
  TExpressionDialogParameters lParameters;
  lParameters.Title = pLock ? TSearchRowLocks::LockFilterTitle() : TSearchRowLocks::RemoveFilterTitle();
  lParameters.DialogMode = TExpressionDialogMode::ApplyClose;
  lParameters.AvailableExpressions = pLock ? TAvailableExpressions::Some : TAvailableExpressions::Many;
  // The window is captured as a QPointer and tested on each Apply, since it may be closed while
  // the dialog is open. The count is reset first, so an Apply that finds no window, filter or list
  // reports 0 and not the previous number.
  lParameters.OnApply = [lForm = QPointer<TSearchForm>(this), pLock, lMarkState,
                         lCount](const Ref<IExpression>& pFilter) {
    *lCount = 0;
    if (!lForm || lForm->fDisposed || !pFilter)
      return;
    const Ref<TFileSearchPresenter> lList = lForm->Presenter(lForm->GetCurrentSearchType());
    if (!lList)
      return;
    *lCount = pLock ? TSearchRowLocks::LockMatching(*lList, GlobalSearchOptions().get(), pFilter, lMarkState, true)
                    : TSearchRowLocks::ApplyRemoveFilter(*lList, GlobalSearchOptions().get(), pFilter, lMarkState);
    lForm->UpdateResultCounts();
    lForm->UpdateResultListActions();
  };
  // Shares lCount with OnApply: the shared pointer lets the summary show what the last Apply did
  // and keeps the number alive for as long as either callback is held.
  lParameters.OnGetSummaryText = [pLock, lCount] {
    return pLock ? TSearchRowLocks::LockFilterSummary(*lCount) : TSearchRowLocks::RemoveFilterSummary(*lCount);
  };
  TExpressionDialog::ShowDialog(lFilter, lParameters);
}

// Returns the number of removed rows, or 0 when there is no list or the question is cancelled. The
// list reference is held throughout, so the filter acts on the list shown at the start, even after
// several attempts.
int TSearchForm::RemoveByWrittenFilter()
{
  const Ref<TFileSearchPresenter> lList = fDisposed ? nullptr : Presenter(GetCurrentSearchType());
  if (!lList)
    return 0;
  const TMarkState lMarkState =
      TSearchResultCommands::ContextMarkState(fResultListPopupShowing, lList->GetView()->SelectedCount());
  // Text and error live outside the loop: after a failed attempt the next question opens with what
  // was typed and with the parser's message.
  QString lText;
  QString lError;
  // Asked again, with the parser's message (which names the position) above the text, until
  // the text parses or the question is cancelled; a text that does not parse removes nothing.
  while (true) {
    // A new control on every pass, because the previous one was deleted or handed to a dialog that
    // has gone out of scope.
    auto* lEdit = new QLineEdit;
    lEdit->setObjectName(QStringLiteral("WrittenFilterEdit"));
    lEdit->setAccessibleName(ResStr("Filter"));
    lEdit->setText(lText);
    // The window takes its size from the control's.
    lEdit->resize(460, lEdit->sizeHint().height());
    const QString lMessage =
        lError.isEmpty() ? TSearchRowLocks::RemoveFilterTitle() : TSearchRowLocks::RemoveFilterTitle() + u'\n' + lError;
    bool lAccepted = false;
    // The replacement question only borrows the control, so it is deleted here, after its text was
    // copied.
    if (fWrittenFilterQuestion) {
      lAccepted = fWrittenFilterQuestion(*lEdit, lMessage);
      lText = lEdit->text();
      delete lEdit;
    } else {
      TSingleControlDialog lDialog(lEdit);
      lDialog.SetTitle(ResStr("Remove by filter"));
      lDialog.SetMessageText(lMessage);
      lAccepted = lDialog.Show() == QDialog::Accepted;
      // Copied before the block ends, because the dialog that holds the control goes away with it.
      lText = lEdit->text();
    }
    if (!lAccepted)
      return 0;
    const int lRemoved =
        TSearchRowLocks::RemoveByWrittenFilter(*lList, GlobalSearchOptions().get(), lText, lMarkState, lError);
    // A negative result means that the text did not parse, and the loop asks again with lError.
    // Zero is a success: the filter was valid but matched no row, so the question ends there.
    if (lRemoved >= 0) {
      UpdateResultCounts();
      UpdateResultListActions();
      return lRemoved;
    }
  }
}

// Works on the duplicates list by its fixed id, whichever list is shown. The cast gives null when
// that list does not exist or is of another type, and then nothing happens, just as for a blank
// folder.
void TSearchForm::CheckDuplicatesInFolder(const QString& pFolder)
{
  auto* lList = dynamic_cast<TDuplicateSearchPresenter*>(Presenter(PresenterIDDuplicatesSearch).get());
  if (!lList || pFolder.trimmed().isEmpty())
    return;
  lList->CheckDuplicatesOutsideFolder(
      pFolder, true,
      TSearchResultCommands::ContextMarkState(fResultListPopupShowing, lList->GetView()->SelectedCount()));
  UpdateResultCounts();
  UpdateResultListActions();
}

// Null when the collection's action does not exist or has no menu yet, so callers can skip it.
QMenu* TSearchForm::FolderListMenu(const char* pCollectionName) const
{
  QAction* lCollection = Action(pCollectionName);
  return lCollection ? lCollection->menu() : nullptr;
}

void TSearchForm::ClearFolderLists()
{
  // QWidget::actions() returns a copy of the list, so entries can be removed while looping over
  // it.
  for (const TFolderListRow& lRow : cFolderLists)
    if (QMenu* lMenu = FolderListMenu(lRow.Collection))
      for (QAction* lEntry : lMenu->actions()) {
        lMenu->removeAction(lEntry);
        // Removing an action from a menu does not delete it. The deletion is deferred because an
        // entry may still be in the middle of its own triggered signal when the lists are rebuilt.
        lEntry->deleteLater();
      }
}

// Replaces all entries with the search paths now checked in the drive panel. CreateLockCommands
// must have run before, since the menus are used here without a null check.
void TSearchForm::RebuildFolderLists()
{
  if (fDisposed)
    return;
  ClearFolderLists();
  const QStringList lPaths = TSearchRowLocks::FolderListEntries(fDriveListPanel->GetPathsInPanel(slChecked));
  for (const TFolderListRow& lRow : cFolderLists) {
    QMenu* lMenu = FolderListMenu(lRow.Collection);
    for (const QString& lPath : lPaths) {
      auto* lEntry = new QAction(MenuText(lPath), lMenu);
      lEntry->setObjectName(QString::fromLatin1(lRow.Collection) + QStringLiteral("Entry"));
      // The path stored as data also marks this as a folder entry: UpdateLockCommands enables
      // entries with valid data by the rows and passes over the last entry, which has none.
      lEntry->setData(lPath);
      lEntry->setToolTip(lPath);
      lMenu->addAction(lEntry);
      // Path and kind are captured by value, since the loop variables are gone by the time the
      // entry is chosen.
      connect(lEntry, &QAction::triggered, this, [this, lPath, lKind = lRow.Kind] {
        // Handled apart because duplicates are checked on the duplicates list and not on the list
        // shown; the method called does its own refresh.
        if (lKind == TFolderList::CheckDuplicates) {
          CheckDuplicatesInFolder(lPath);
          return;
        }
        const Ref<TFileSearchPresenter> lList = fDisposed ? nullptr : Presenter(GetCurrentSearchType());
        if (!lList)
          return;
        const TMarkState lMarkState =
            TSearchResultCommands::ContextMarkState(fResultListPopupShowing, lList->GetView()->SelectedCount());
        const Ref<IExpression> lInside = TSearchRowLocks::InsideFolderCondition(lPath);
        if (lKind == TFolderList::Lock)
          // The remembered lock filter stays as it is.
          TSearchRowLocks::LockAllMatching(*lList, lInside, lMarkState, true);
        else
          TSearchResultCommands::CheckMatching(*lList, lInside, lMarkState, lKind == TFolderList::Check);
        UpdateResultCounts();
        UpdateResultListActions();
      });
    }
    // The last entry does what the command of the focused row's folder does, and follows its
    // caption and state.
    QAction* lLast = Action(lRow.LastEntry);
    // A separate action, not the command itself, so that clearing the menu can delete the entry
    // without destroying the command.
    auto* lEntry = new QAction(lLast->text(), lMenu);
    lEntry->setObjectName(QString::fromLatin1(lRow.Collection) + QStringLiteral("Last"));
    lEntry->setToolTip(lLast->toolTip());
    lEntry->setEnabled(lLast->isEnabled());
    connect(lEntry, &QAction::triggered, lLast, &QAction::trigger);
    // The entry is the context object of this connection, so Qt drops it when the entry is
    // deleted. Without that, each rebuild would leave behind a handler that writes to a deleted
    // entry.
    connect(lLast, &QAction::changed, lEntry, [lEntry, lLast] {
      lEntry->setText(lLast->text());
      lEntry->setEnabled(lLast->isEnabled());
    });
    lMenu->addAction(lEntry);
  }
  // New entries start enabled whatever the list holds; this call brings them in line with the
  // rows.
  UpdateLockCommands();
}

void TSearchForm::UpdateLockCommands()
{
  // This first command stands for the whole set: until CreateLockCommands has run there is nothing
  // to update, and the unchecked lookups below would fail.
  if (!Action("LockSelectedAction"))
    return;
  const Ref<TFileSearchPresenter> lList = fDisposed ? nullptr : Presenter(GetCurrentSearchType());
  const bool lRows = lList && TSearchResultCommands::HasRows(*lList);
  for (const char* lName : {"LockSelectedAction", "UnlockSelectedAction", "UnlockAllAction",
                            "LockAllMatchingItemsAction", "ExcludeMatchingAction", "ExcludeMatchingQueryAction",
                            "CheckFilesInFolderAction", "UnCheckFilesInFolderAction", "LockFilesInFolderAction"})
    Action(lName)->setEnabled(lRows);
  // Null without rows or without a suitable focused row. The caption is then still renewed, but
  // the command is disabled, and the last entry of the lock menu follows through its changed
  // signal.
  const Ref<IHierarchicalObject> lFolderItem = lRows ? TSearchResultCommands::FocusedFolderItem(*lList) : nullptr;
  Action("LockFilesInThisFolderAction")->setText(TSearchResultCommands::ThisFolderCaption(lFolderItem, true));
  Action("LockFilesInThisFolderAction")->setEnabled(lFolderItem != nullptr);
  for (const TFolderListRow& lRow : cFolderLists)
    if (QMenu* lMenu = FolderListMenu(lRow.Collection))
      for (QAction* lEntry : lMenu->actions())
        if (lEntry->data().isValid())
          lEntry->setEnabled(lRows);
  // The duplicates commands on the duplicates list, while it has groups.
  const Ref<TFileSearchPresenter> lDuplicates = fDisposed ? nullptr : Presenter(PresenterIDDuplicatesSearch);
  const bool lDuplicatesShown = GetCurrentSearchType() == PresenterIDDuplicatesSearch;
  // Rows in the duplicates list are not enough: the list must also be the one shown. With another
  // list in front the collection is hidden and both commands are disabled.
  const bool lGroups = lDuplicatesShown && lDuplicates && TSearchResultCommands::HasRows(*lDuplicates);
  Action("CheckDuplicatesOfRibbonCollectionAction")->setVisible(lDuplicatesShown);
  Action("CheckDuplicatesOfRibbonCollectionAction")->setEnabled(lGroups);
  Action("CheckDuplicatesOfSelectedFolderAction")->setEnabled(lGroups);
  // The lock submenu is found by its object name, and only once the context menu exists. It is
  // hidden at the Simple level and below.
  if (QMenu* lLock = fResultListPopup ? fResultListPopup->findChild<QMenu*>(QStringLiteral("Lock1")) : nullptr)
    lLock->menuAction()->setVisible(!SimpleLevel());
}

// Asks, then empties the trash asynchronously. The flag and the disabled command together keep a
// second run from starting until the first has reported back.
void TSearchForm::EmptyTrash()
{
  if (fDisposed || fTrashEmptying)
    return;
  // A set fTrashQuestion replaces the dialog. In the dialog drNo is passed along with the buttons,
  // and any answer other than drYes leaves the trash untouched.
  const bool lConfirmed =
      fTrashQuestion ? fTrashQuestion()
                     : TDialog::Show(TSearchRowLocks::EmptyTrashQuestion(), TSearchRowLocks::EmptyTrashDetails(),
                                     dtConfirmation, TQivDialogButtons{dbYes, dbNo}, drNo) == drYes;
  if (!lConfirmed)
    return;
  // Set before the work starts, so that the callback, whenever it comes, is what clears it.
  fTrashEmptying = true;
  Action("EmptyRecycleBinAction")->setEnabled(false);
  const std::shared_ptr<std::atomic<TSearchForm*>> lSelf = fSelf;
  TSearchRowLocks::EmptyTrashAsync(fTrashMounts, [lSelf](const TEmptyTrashResult& pResult) {
    // The window may have been closed in the meantime; then the result is dropped without a
    // message or a signal.
    TSearchForm* lForm = lSelf->load();
    if (!lForm || lForm->fDisposed)
      return;
    lForm->fTrashEmptying = false;
    lForm->Action("EmptyRecycleBinAction")->setEnabled(true);
    // The error dialog is left out when fTrashQuestion is set, so a caller that answers the
    // question itself is not stopped by a window. It learns of the error from the signal, which is
    // emitted on success and failure alike.
    if (pResult.Error != 0 && !lForm->fTrashQuestion)
      TDialog::ShowError(ResStr("Empty trash"), TSearchRowLocks::EmptyTrashErrorText(pResult));
    Q_EMIT lForm->TrashEmptied(pResult.RemovedItems, pResult.Error);
  });
}
