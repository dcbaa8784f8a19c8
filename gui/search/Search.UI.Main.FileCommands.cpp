// The search window's file commands on its results: the actions, their place in the result
// list's popup menu, their states and what they run (see windows/search/
// Search.UI.Main.FileCommands.h).
#include "core/base/Qiv.ResourceStrings.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "gui/fileops/QIV.UI.MoveDialog.h"
#include "gui/foundation/Qiv.UI.Appearance.h"
#include "gui/foundation/Qiv.UI.BulkRenamer.h"
#include "gui/foundation/Qiv.UI.ChangeOwnerAction.h"
#include "gui/foundation/Qiv.UI.ListPresenterView.h"
#include "gui/search/Search.UI.Main.h"
#include "model/Qiv.RootOperations.Interfaces.h"
#include "presenters/lists/Qiv.Presenter.Lists.Interfaces.h"
#include "search/settings/Search.Options.GlobalSearch.h"
#include "settings/Korvalin.Options.h"
#include "shellitems/Qiv.Shell.DesktopApplications.h"
#include "shellitems/Qiv.Shell.ItemProperties.h"
#include "shellitems/QivItemIdList.h"
#include "windows/search/Search.Presenters.h"
#include "windows/search/Search.UI.Main.Core.h"
#include "windows/search/Search.UI.Main.ResultCommands.h"

#include <QAction>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <algorithm>
#include <tuple>

namespace {

// The texts of one command, kept as plain literals and passed through ResStr when the action is
// made. The table also decides which actions exist: CreateFileCommands makes one for each row, and
// the popup and the icon texts use them without a null test, so a new command needs a row here.
struct TFileCommandText
{
  TSearchFileCommand Command;
  const char* Caption;
  const char* Hint;
};

// clang-format off
const TFileCommandText cFileCommandTexts[] = {
    {TSearchFileCommand::Open, "Op&en", "Open the selected files with their applications"},
    {TSearchFileCommand::OpenContainingFolder, "&Open Containing Folder",
     "Open the folders that hold the selected files in the file manager"},
    {TSearchFileCommand::Properties, "P&roperties", "Show the properties of the selected files"},
    {TSearchFileCommand::Cut, "Cu&t", "Cut the selected files to the clipboard"},
    {TSearchFileCommand::Copy, "Cop&y", "Copy the selected files to the clipboard"},
    {TSearchFileCommand::DeleteSelected, "&Delete",
     "Delete the selected files. Hold down Shift to delete them without the trash."},
    {TSearchFileCommand::MoveChecked, "&Move / Copy", "Move or copy the checked files"},
    {TSearchFileCommand::DeleteChecked, "&Delete", "Delete the checked files"},
    {TSearchFileCommand::ArchiveChecked, "Archi&ve", "Put the checked files into a ZIP archive"},
    {TSearchFileCommand::PassToExecutable, "Pass to e&xecutable", "Pass the checked files to a program"},
    {TSearchFileCommand::RenameChecked, "&Bulk Rename",
     "Shows a dialog that allows to rename multiple files at the same time. Check all files in your result lists "
     "that should be included in the rename operation"},
    {TSearchFileCommand::RemoveNonExisting, "&No longer existing elements",
     "Remove the files that no longer exist from the result lists"},
    {TSearchFileCommand::SelectAll, "Select &all", "Select every row of the list"},
    {TSearchFileCommand::InvertSelection, "&Invert selection", "Select the rows that are not selected and deselect the others"},
    {TSearchFileCommand::ChangeOwnerSelected, "Change &File Owner...", "Give the selected files another owner"},
    {TSearchFileCommand::ChangeOwnerChecked, "Change &File Owner", "Give the checked files another owner"},
    {TSearchFileCommand::Compress, "Co&mpress", "Compress the selected files with the file system's compression"},
    {TSearchFileCommand::Decompress, "D&ecompress", "Decompress the selected files"},
};
// clang-format on

// The local paths of pItems.
QStringList LocalPaths(const THierarchicalObjects& pItems)
{
  // Null items and paths that do not start with a slash are left out, so the result can be shorter
  // than pItems: "/tmp/a.txt" stays, "trash:/a.txt" goes. The order is kept.
  QStringList lPaths;
  for (const Ref<IHierarchicalObject>& lItem : pItems)
    if (lItem)
      if (const QString lPath = lItem->GetFullPath(); lPath.startsWith(u'/'))
        lPaths.append(lPath);
  return lPaths;
}

// Opens pPath: a folder in the file manager, a file with the first application for it.
void OpenPath(const QString& pPath)
{
  QString lError;
  // isDir follows symbolic links, so a link to a folder opens in the file manager too. A path that
  // no longer exists is not a folder and takes the way of a file below.
  if (QFileInfo(pPath).isDir()) {
    if (!TDesktopApplications::OpenFolder(pPath, &lError))
      TDialog::ShowError(QString(), lError);
    return;
  }
  const QList<TDesktopEntry> lApplications = TDesktopApplications::ApplicationsForFile(pPath);
  if (lApplications.isEmpty()) {
    TDialog::ShowError(QString(), ResStr("No application is known for \"%1\".").arg(pPath));
    return;
  }
  if (!TDesktopApplications::Launch(lApplications.constFirst(), {pPath}, &lError))
    TDialog::ShowError(QString(), lError);
}

} // namespace

QAction* TSearchForm::FileCommandAction(TSearchFileCommand pCommand) const
{
  // The action is found by its object name, which CreateFileCommands sets from the same
  // ActionName. Until that has run the answer is null, which UpdateFileCommands uses as its test.
  return Action(TSearchFileCommands::ActionName(pCommand));
}

// Makes one disabled action for each row of the text table. All share one handler, which switches
// on the command it captured and then refreshes the counts and the action states.
void TSearchForm::CreateFileCommands()
{
  CreateFocusedRowCommands();
  for (const TFileCommandText& lText : cFileCommandTexts) {
    auto* lAction = new QAction(ResStr(lText.Caption), this);
    lAction->setObjectName(QString::fromLatin1(TSearchFileCommands::ActionName(lText.Command)));
    lAction->setToolTip(ResStr(lText.Hint));
    lAction->setStatusTip(ResStr(lText.Hint));
    lAction->setEnabled(false);
    addAction(lAction);
    const TSearchFileCommand lCommand = lText.Command;
    connect(lAction, &QAction::triggered, this, [this, lCommand] {
      switch (lCommand) {
      case TSearchFileCommand::Open:
        if (const Ref<TFileSearchPresenter> lList = Presenter(GetCurrentSearchType())) {
          // The paths are gathered before the first one is opened, so a selection that changes
          // while an error is shown does not alter what the loop goes through.
          const QStringList lPaths = LocalPaths(lList->GetAsArray(ms_Selected));
          for (const QString& lPath : lPaths)
            OpenPath(lPath);
        }
        break;
      case TSearchFileCommand::OpenContainingFolder:
        if (const Ref<TFileSearchPresenter> lList = Presenter(GetCurrentSearchType())) {
          QStringList lFolders;
          // Several files of one folder open it once: /a/x, /a/y and /b/z open /a and then /b.
          for (const QString& lPath : LocalPaths(lList->GetAsArray(ms_Selected)))
            if (const QString lFolder = QFileInfo(lPath).path(); !lFolders.contains(lFolder))
              lFolders.append(lFolder);
          for (const QString& lFolder : std::as_const(lFolders))
            OpenPath(lFolder);
        }
        break;
      case TSearchFileCommand::Properties:
        if (const Ref<TFileSearchPresenter> lList = Presenter(GetCurrentSearchType())) {
          QList<Ref<IItemIdList>> lItems;
          for (const QString& lPath : LocalPaths(lList->GetAsArray(ms_Selected)))
            lItems.append(TQivItemIdList::Parse(lPath));
          try {
            // Nothing is shown when the selection holds no local path.
            if (!lItems.isEmpty())
              TItemPropertiesHandler::ShowProperties(lItems);
          } catch (const std::exception& lError) {
            // The exception ends here as a message, since it must not travel on through Qt's
            // signal delivery.
            TDialog::ShowError(lError, QString(), false);
          }
        }
        break;
      case TSearchFileCommand::Cut: RunOnSelected(saCut); break;
      case TSearchFileCommand::Copy: RunOnSelected(saCopy); break;
      case TSearchFileCommand::DeleteSelected:
        // Asks for the keys held at this moment, not those of the last event Qt handled, so Shift
        // counts when the command is picked from a menu as well.
        RunOnSelected(QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier) ? saDeleteNoUndo
                                                                                            : saDelete);
        break;
      case TSearchFileCommand::MoveChecked:
      case TSearchFileCommand::DeleteChecked:
      case TSearchFileCommand::ArchiveChecked:
      case TSearchFileCommand::PassToExecutable: RunOnChecked(lCommand); break;
      case TSearchFileCommand::RenameChecked: {
        // The renamer takes the checked files in reverse order of the lists.
        const TGlobalSearchOptions* lWindow = GlobalSearchOptions().get();
        // Without window options only the current search's files are taken, the narrower choice;
        // RunOnChecked applies the same rule.
        THierarchicalObjects lFiles = fCore->CheckedFilesOf(TSearchFileCommands::CheckedSearchIDs(
            GetCurrentSearchType(), fTypes.IDs(), !lWindow || lWindow->FileOperationsCurrentSearchOnly));
        std::reverse(lFiles.begin(), lFiles.end());
        if (!lFiles.isEmpty())
          ShowBulkRenamer(lFiles);
        break;
      }
      case TSearchFileCommand::RemoveNonExisting: RemoveNonExisting(); break;
      case TSearchFileCommand::ChangeOwnerSelected:
      case TSearchFileCommand::ChangeOwnerChecked:
        if (const Ref<TFileSearchPresenter> lList = Presenter(GetCurrentSearchType())) {
          // Both owner commands act on the list shown and differ only in the mark: the checked
          // rows or the selected ones.
          TChangeOwnerAction::ChangeOwnerOf(Supports<IListPresenterItems>(lList),
                                            lCommand == TSearchFileCommand::ChangeOwnerChecked ? ms_Checked
                                                                                               : ms_Selected);
          // The rows may show the owner, so the view is drawn again.
          lList->GetView()->Invalidate();
        }
        break;
      // The verb has to be the one FileCommandState passes to CanInvoke, else the command's state
      // would speak of another operation.
      case TSearchFileCommand::Compress: RunOnSelected(TShellCommand(QStringLiteral("compress"))); break;
      case TSearchFileCommand::Decompress: RunOnSelected(TShellCommand(QStringLiteral("decompress"))); break;
      case TSearchFileCommand::SelectAll:
        if (TListPresenterView* lView = ResultList(GetCurrentSearchType())) {
          lView->selectAll();
          lView->setFocus();
        }
        break;
      case TSearchFileCommand::InvertSelection:
        if (TListPresenterView* lView = ResultList(GetCurrentSearchType())) {
          if (QAbstractItemModel* lModel = lView->model(); lModel && lView->selectionModel()) {
            const int lRows = lModel->rowCount();
            const int lColumns = lModel->columnCount();
            // An empty model has no valid corner cells for a range. The toggle covers all columns,
            // because a range one column wide would flip only the cells of that column. With rows
            // 1 and 3 of rows 0 to 3 selected, rows 0 and 2 are selected afterwards.
            if (lRows > 0 && lColumns > 0)
              lView->selectionModel()->select(
                  QItemSelection(lModel->index(0, 0), lModel->index(lRows - 1, lColumns - 1)),
                  QItemSelectionModel::Toggle);
          }
          lView->setFocus();
        }
        break;
      }
      // Reached after every case, also when a command found nothing to do. Operations that end
      // later report through FileOperationEndHandler.
      UpdateResultCounts();
      UpdateResultListActions();
    });
  }
  // The tool bar shows the commands of several menus side by side: its texts say which.
  FileCommandAction(TSearchFileCommand::DeleteChecked)->setIconText(ResStr("Delete checked"));
  // Only iconText changes, which tool buttons show; menus keep the action's text, "Delete" for the
  // checked and the selected files alike.
  FileCommandAction(TSearchFileCommand::DeleteSelected)->setIconText(ResStr("Delete selected"));
  FileCommandAction(TSearchFileCommand::RemoveNonExisting)->setIconText(ResStr("Remove vanished"));
}

// Makes the commands that work on the folder or the type of the focused row. They get no text
// here, since it names that folder or type: UpdateFocusedRowCommands sets it whenever the states
// are updated.
void TSearchForm::CreateFocusedRowCommands()
{
  // What each command does with the list shown: the rows it acts on are those of the popup's
  // selection while it shows on several rows, else all.
  enum class TKind { CheckFolder, UncheckFolder, CheckType, UncheckType, RemoveType, RemoveBranch };
  const std::tuple<const char*, TKind, const char*> cCommands[] = {
      {"CheckFilesInThisFolderAction", TKind::CheckFolder, "Check the files and folders in the focused row's folder"},
      {"UncheckFilesInThisFolderAction", TKind::UncheckFolder,
       "Uncheck the files and folders in the focused row's folder"},
      {"CheckFilesOfThisTypeAction", TKind::CheckType, "Check the files of the focused row's type"},
      {"UnCheckFilesOfThisTypeAction", TKind::UncheckType, "Uncheck the files of the focused row's type"},
      {"ExcludeFiletypeAction", TKind::RemoveType, "Remove the files of the focused row's type from the list"},
      {"ExcludeElementsInBranchAction", TKind::RemoveBranch,
       "Remove the files and folders in the focused row's folder from the list"}};
  for (const auto& [lName, lKind, lHint] : cCommands) {
    auto* lAction = new QAction(this);
    lAction->setObjectName(QString::fromLatin1(lName));
    lAction->setToolTip(ResStr(lHint));
    lAction->setStatusTip(ResStr(lHint));
    lAction->setEnabled(false);
    addAction(lAction);
    // The init capture stores a copy of the kind; lKind itself is a structured binding into the
    // local table.
    connect(lAction, &QAction::triggered, this, [this, lKind = lKind] {
      const Ref<TFileSearchPresenter> lList = Presenter(GetCurrentSearchType());
      if (!lList)
        return;
      const TMarkState lMarkState =
          TSearchResultCommands::ContextMarkState(fResultListPopupShowing, lList->GetView()->SelectedCount());
      // Folder and type are read when the command is triggered, not when its caption was made.
      // Both conditions are built for each kind, and the switch uses one. Without a folder item
      // the folder commands are disabled by UpdateFocusedRowCommands.
      const Ref<IHierarchicalObject> lFolderItem = TSearchResultCommands::FocusedFolderItem(*lList);
      const Ref<IExpression> lBranch = TSearchResultCommands::BranchCondition(lFolderItem);
      const Ref<IExpression> lType =
          TSearchResultCommands::ThisTypeCondition(TSearchResultCommands::FocusedItem(*lList));
      switch (lKind) {
      case TKind::CheckFolder: TSearchResultCommands::CheckMatching(*lList, lBranch, lMarkState, true); break;
      case TKind::UncheckFolder: TSearchResultCommands::CheckMatching(*lList, lBranch, lMarkState, false); break;
      case TKind::CheckType: TSearchResultCommands::CheckMatching(*lList, lType, lMarkState, true); break;
      case TKind::UncheckType: TSearchResultCommands::CheckMatching(*lList, lType, lMarkState, false); break;
      // The removing kinds take the matching rows out of the list, while the four above only set
      // or clear their checks.
      case TKind::RemoveType: TSearchResultCommands::ExcludeFromSearchResults(*lList, lType, lMarkState); break;
      case TKind::RemoveBranch: TSearchResultCommands::ExcludeFromSearchResults(*lList, lBranch, lMarkState); break;
      }
      UpdateResultCounts();
      UpdateResultListActions();
    });
  }
}

void TSearchForm::UpdateFocusedRowCommands()
{
  // After disposal, or with no rows, both items are null: all six commands are disabled and the
  // captions are those made for a null item.
  const Ref<TFileSearchPresenter> lList = fDisposed ? nullptr : Presenter(GetCurrentSearchType());
  const bool lRows = lList && TSearchResultCommands::HasRows(*lList);
  const Ref<IHierarchicalObject> lFolderItem = lRows ? TSearchResultCommands::FocusedFolderItem(*lList) : nullptr;
  const Ref<IHierarchicalObject> lRowItem = lRows ? TSearchResultCommands::FocusedItem(*lList) : nullptr;
  const QString lFolder = TSearchResultCommands::ThisFolderCaption(lFolderItem, true);
  for (const char* lName : {"CheckFilesInThisFolderAction", "UncheckFilesInThisFolderAction"}) {
    Action(lName)->setText(lFolder);
    // A folder command needs a folder item to compare with, while the type commands below are
    // enabled as soon as the list has rows.
    Action(lName)->setEnabled(lFolderItem != nullptr);
  }
  const QString lType = TSearchResultCommands::ThisTypeCaption(lRowItem, true);
  // The three actions get the same text; their hints, set when they were made, tell them apart.
  for (const char* lName : {"CheckFilesOfThisTypeAction", "UnCheckFilesOfThisTypeAction", "ExcludeFiletypeAction"}) {
    Action(lName)->setText(lType);
    Action(lName)->setEnabled(lRows);
  }
  Action("ExcludeElementsInBranchAction")->setText(TSearchResultCommands::BranchCaption(lFolderItem, true));
  Action("ExcludeElementsInBranchAction")->setEnabled(lFolderItem != nullptr);
}

// Puts the window's own actions into the popup, not copies, so one update of an action's state
// shows wherever it is used. CreateFileCommands has to run first, or the lookups answer null.
void TSearchForm::AddFileCommandsToPopup()
{
  using C = TSearchFileCommand;
  // The order here is the order in the menu. The 18 commands of the text table are spread as 9
  // above the separator, 6 in the submenu of the checked files and 3 below it.
  for (const C lCommand : {C::Open, C::OpenContainingFolder, C::Cut, C::Copy, C::DeleteSelected, C::Properties,
                           C::ChangeOwnerSelected, C::Compress, C::Decompress})
    fResultListPopup->addAction(FileCommandAction(lCommand));
  fResultListPopup->addSeparator();
  QMenu* lChecked = fResultListPopup->addMenu(ResStr("C&hecked files"));
  lChecked->setObjectName(QStringLiteral("CheckedFileOperations1"));
  // The accessible name leaves out the ampersand that marks the shortcut letter in the title.
  lChecked->setAccessibleName(ResStr("Checked files"));
  for (const C lCommand : {C::MoveChecked, C::DeleteChecked, C::ArchiveChecked, C::PassToExecutable, C::RenameChecked,
                           C::ChangeOwnerChecked})
    lChecked->addAction(FileCommandAction(lCommand));
  for (const C lCommand : {C::RemoveNonExisting, C::SelectAll, C::InvertSelection})
    fResultListPopup->addAction(FileCommandAction(lCommand));
  fResultListPopup->addSeparator();
}

// Gathers in one go what the availability of the commands depends on: the list shown, the
// settings, the palette and the selected files. What cannot be asked, for want of a list or of
// settings, keeps the default of the state's type.
TSearchFileCommandState TSearchForm::FileCommandState() const
{
  TSearchFileCommandState lState;
  const Ref<TFileSearchPresenter> lList = fDisposed ? nullptr : Presenter(GetCurrentSearchType());
  lState.HasList = lList != nullptr;
  if (lList) {
    // Asked whenever the rows change: the checked rows only as far as the first one.
    lState.Rows = lList->GetView()->RootNodeCount();
    lState.Selected = lList->GetView()->SelectedCount();
    // A yes or no and not a count: with 40 checked rows it is still 1. It may be tested against
    // zero, but not shown as a number.
    lState.Checked = TSearchResultCommands::HasChecked(*lList) ? 1 : 0;
  }
  if (const TGlobalOptions* lSettings = MainSettings()) {
    lState.ReadOnly = lSettings->ReadOnlyMode();
    IUIOptions* lLevel = lSettings->UILevelOptions();
    // Missing level options count as not simple, so nothing is held back on their account.
    lState.SimpleLevel = lLevel && lLevel->GetUILevel() <= TUILevel::Simple;
  }
  lState.Dark = TUIAppearance::IsDark(palette());
  // The compression commands: the first selected rows' targets are asked, up to a limit.
  if (lList && lState.Selected > 0 && !lState.SimpleLevel) {
    const TShellCommand lCompress(QStringLiteral("compress"));
    const TShellCommand lDecompress(QStringLiteral("decompress"));
    const THierarchicalObjects lSelected = lList->GetAsArray(ms_Selected);
    // Ends with the selection, at the limit, or as soon as both answers are yes, so a selection of
    // thousands of rows stays cheap. One file that can be compressed is enough to offer the
    // command, and files past the limit are not asked.
    for (qsizetype i = 0; i < std::min(lSelected.size(), TSearchFileCommands::cMaxCompressionChecks) &&
                          !(lState.CanCompress && lState.CanDecompress);
         ++i)
      if (const Ref<IRootOperations> lOperations =
              lSelected[i] ? Supports<IRootOperations>(lSelected[i]->GetRoot()) : nullptr) {
        // Once yes, the answer stays yes and CanInvoke is not called again for that command.
        lState.CanCompress = lState.CanCompress || lOperations->CanInvoke(lCompress, lSelected[i]);
        lState.CanDecompress = lState.CanDecompress || lOperations->CanInvoke(lDecompress, lSelected[i]);
      }
  }
  lState.HasBulkRenamer = HasBulkRenamer();
  return lState;
}

void TSearchForm::UpdateFileCommands()
{
  // The Open action stands for all of them: without it, CreateFileCommands has not run yet.
  if (!FileCommandAction(TSearchFileCommand::Open))
    return;
  UpdateFocusedRowCommands();
  UpdateLockCommands();
  // Taken once for all commands, since gathering it walks the selection and may ask the files'
  // roots.
  const TSearchFileCommandState lState = FileCommandState();
  // A command without an action is skipped here, so All may name more commands than the text table
  // holds.
  for (const TSearchFileCommand lCommand : TSearchFileCommands::All())
    if (QAction* lAction = FileCommandAction(lCommand)) {
      const TSearchFileCommandAvailability lAvailability = TSearchFileCommands::Availability(lCommand, lState);
      lAction->setVisible(lAvailability.Visible);
      lAction->setEnabled(lAvailability.Enabled);
    }
}

void TSearchForm::ConnectFileCommands(TFileSearchPresenter& pList)
{
  // The end of a delete on the selection is reported as that of the file-operation dialog,
  // then the core takes what went out of every list.
  Ref<IFileOperationFeedback> lFeedback;
  TQivGlobalContainer::TryResolve(lFeedback);
  // RunOnChecked passes on the same end handler, so a delete on the selection and an operation on
  // the checked files update the lists in the same way.
  pList.SetOnCommandFinished(TMoveToDialogCore::CompletionHandler(lFeedback, FileOperationEndHandler()));
}

// Makes a handler that may outlive the form, as an operation can still run when the window closes.
// It holds a reference to the core, but reaches the form only through the shared pointer in fSelf
// and never captures this.
TOnOperationFinishedEvent TSearchForm::FileOperationEndHandler() const
{
  const Ref<TSearchFormCore> lCore = fCore;
  const std::shared_ptr<std::atomic<TSearchForm*>> lSelf = fSelf;
  return [lCore, lSelf](const TFileOperationOptions& pOptions, const THierarchicalObjects& pHandled,
                        const THierarchicalObjects& pFailed, bool pCancelled) {
    // Whichever thread reports the end, the core and the form are used on the main thread. The
    // arguments are captured by value because the caller's references may be gone when the queued
    // call runs.
    QueueOnMainThread([lCore, lSelf, pOptions, pHandled, pFailed, pCancelled] {
      // Loaded inside the queued call, since the form may go away between the report and this
      // point. A null pointer drops the report, for the core as well.
      TSearchForm* lForm = lSelf->load();
      if (!lForm)
        return;
      // The core works first, so whoever receives the signal finds the lists already updated.
      lCore->FileOperationFinished(pOptions, pHandled, pFailed, pCancelled);
      Q_EMIT lForm->FileOperationEnded();
    });
  };
}

// Hands the command to the presenter of the list shown, which acts on its own selection. An
// exception is shown as a message and does not reach the action's handler.
void TSearchForm::RunOnSelected(const TShellCommand& pCommand)
{
  const Ref<TFileSearchPresenter> lList = Presenter(GetCurrentSearchType());
  if (!lList)
    return;
  try {
    lList->InvokeCommandOnSelected(pCommand);
  } catch (const std::exception& lError) {
    TDialog::ShowError(lError, QString(), false);
  }
}

// Takes the checked files of the current search or of all searches, as the window options say, and
// runs the file-operation dialog on them. The answer is the dialog's result.
TMoveDialogResult TSearchForm::RunOnChecked(TSearchFileCommand pCommand)
{
  const TGlobalSearchOptions* lWindow = GlobalSearchOptions().get();
  const THierarchicalObjects lFiles = fCore->CheckedFilesOf(TSearchFileCommands::CheckedSearchIDs(
      GetCurrentSearchType(), fTypes.IDs(), !lWindow || lWindow->FileOperationsCurrentSearchOnly));
  // With nothing checked no dialog opens, and the caller gets the same answer as when the user
  // cancels.
  if (lFiles.isEmpty())
    return TMoveDialogResult::Cancel;
  TGlobalOptions* lSettings = MainSettings();
  const TSearchFileCommandState lState = FileCommandState();
  // Starts from the options used last, or from fresh ones without settings, and fits them to the
  // command and the user level.
  TFileOperationOptions lOptions = TSearchFileCommands::CheckedOperationOptions(
      lSettings ? lSettings->LastUsedFileOperationOptions() : TFileOperationOptions::Create(), pCommand,
      lState.SimpleLevel);
  const TOnOperationFinishedEvent lFinished = FileOperationEndHandler();
  TMoveDialogResult lResult;
  // fFileOperationDialog, when set, is shown in place of the real dialog; files, options and end
  // handler are the same on both ways.
  if (fFileOperationDialog)
    lResult = TMoveToDialogCore::ShowFileOperationDialog(lFiles, lOptions, ms_Checked, lFinished, fFileOperationDialog);
  else
    lResult = TMoveToDialog::ShowFileOperationDialog(lFiles, lOptions, ms_Checked, lFinished, this);
  // A cancelled dialog leaves the remembered options as they were.
  if (lResult != TMoveDialogResult::Cancel && lSettings)
    lSettings->SetLastUsedFileOperationOptions(lOptions);
  return lResult;
}

// Goes through the lists of all search types, not just the one shown, and answers how many rows
// went in total: 3 from one list and 2 from another give 5.
int TSearchForm::RemoveNonExisting()
{
  const Ref<IFileSearchPresenterManager> lManager = fCore->PresenterManager();
  // The number of rows gives the progress its size; without a manager it is 0.
  const qint64 lRows = lManager ? lManager->GetSummaryInformation({})->NumberOfItems(ms_All) : 0;
  // One progress serves all lists, so it is closed only after the last of them.
  const Ref<IQivProgressControl> lProgress = TSearchResultCommands::UpdatingResultListsProgress(lRows);
  int lRemoved = 0;
  for (const TPresenterID& lID : fTypes.IDs())
    if (const Ref<TFileSearchPresenter> lList = Presenter(lID))
      lRemoved += TSearchFileCommands::RemoveNonExisting(*lList, lProgress);
  lProgress->Close();
  // Refreshed here too, so the counts are right when the method is called from outside the
  // action's handler.
  UpdateResultCounts();
  return lRemoved;
}
