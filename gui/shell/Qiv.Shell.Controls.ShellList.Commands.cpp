// The folder list's commands, context menus and keys.
#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "gui/shell/Qiv.Shell.Controls.BackgroundMenu.h"
#include "gui/shell/Qiv.Shell.Controls.ContextMenu.h"
#include "gui/shell/Qiv.Shell.Controls.ShellDrop.h"
#include "gui/shell/Qiv.Shell.Controls.ShellList.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"
#include "presenters/framework/Qiv.Presenter.DragData.h"
#include "shellitems/Qiv.Shell.Clipboard.h"
#include "shellitems/Qiv.Shell.ContextMenu.h"
#include "shellitems/Qiv.Shell.ControlHelper.h"
#include "shellitems/Qiv.Shell.Errors.h"
#include "shellitems/Qiv.Shell.ItemIdListCollection.h"
#include "shellitems/Qiv.Shell.Navlora.h"
#include "shellitems/QivItemIdList.Helpers.h"
#include "shellitems/QivItemIdList.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <algorithm>

// Runs once, from the constructor. The event accessors below and the filter methods dereference
// fNavlora without a check, so it has to be made before they can be used.
void TQivShellList::SetUpCommands()
{
  fNavlora = std::make_unique<TNavlora>(this);
  // A command that fails is reported by ShowCommandError, which follows the list's own
  // ShowErrorMessages.
  fNavlora->SetShowErrorMessages(false);
  SetShellContextMenu(true);
  connect(this, &TQivShellList::PathChanged, this, [this] {
    // The background menu matches the folder it is shown for; a pending editor the old one.
    fQivBackgroundCM.reset();
    fEditWhenListed.clear();
  });
  connect(this, &TQivShellList::ItemAdded, this, [this](const QByteArray&) { EditListedRow(); });
  // The first fill of an empty list adds its rows without ItemAdded (EnumerationDone tells
  // AddEntries not to announce them), so a row waiting for its editor is looked for at Populated
  // too.
  connect(this, &TQivShellList::Populated, this, [this] { EditListedRow(); });
}

TOnBeforeCommand& TQivShellList::OnBeforeCommand()
{
  return fNavlora->OnBeforeCommand;
}

TOnBeforeShellCommand& TQivShellList::OnBeforeShellCommand()
{
  return fNavlora->OnBeforeShellCommand;
}

TOnContextMenuSelectEvent& TQivShellList::OnContextMenuSelect()
{
  return fNavlora->OnContextMenuSelect;
}

// The gate that the command paths pass as lBefore. A handler can refuse in two ways, by the result
// of BeforeInvokeCommand or by setting fCancel, and either one stops the command.
bool TQivShellList::DoBeforeCommand(TBeforeCommandEventArgs& pArgs)
{
  const bool lAllowed = fNavlora->BeforeInvokeCommand(pArgs);
  // The old cut marks go here, before the command runs and even when it is then refused. A cut
  // that succeeds marks its rows afterwards, in InvokeCommandOnSelected or RunMenuVerb.
  if (pArgs.fCommand.In(TShellActions{saCopy, saCut, saPaste}))
    ClearCutStates();
  return lAllowed && !pArgs.fCancel;
}

// The selected items in row order, without the parent-folder row, which GetSelectedElements leaves
// out.
Ref<IItemIdListCollection> TQivShellList::SelectionCollection() const
{
  const Ref<TItemIdListCollection> lItems = Make<TItemIdListCollection>(fFolder);
  for (const Ref<IItemIdList>& lItem : GetSelectedElements())
    lItems->Add(lItem);
  return lItems;
}

// InvokeCommandOnSelected reports a copy or a cut with this as soon as the verb has run. Deletes
// and pastes end later on the engine's pool and are reported from ReportWhenDone.
TQivShellOperations TQivShellList::OperationsForCommand(const TShellCommand& pCommand) const
{
  switch (pCommand.fCommand) {
  case saCopy: return TQivShellOperations{sopCopy};
  case saCut: return TQivShellOperations{sopCut};
  case saPaste: return TQivShellOperations{sopPaste, sopAdd};
  case saDelete:
  case saDeleteNoUndo: return TQivShellOperations{sopDelete, sopRemove};
  default: return TQivShellOperations{};
  }
}

// True means the command was dealt with here. The order matters: the refusals for a read-only list
// and for Computer come before the handlers are asked, and browsing and renaming are tried before
// the verb goes to the shell menu.
bool TQivShellList::InvokeCommandOnSelected(const TShellCommand& pCommand)
{
  const QModelIndexList lRows = selectionModel()->selectedRows();
  if (lRows.isEmpty())
    return false;
  // The parent-folder row alone goes up on the default command and swallows any other with true.
  // Selected together with other rows it is left out, and the command works on the others.
  if (lRows.size() == 1 && fModel->Item(lRows.front().row()).IsParentFolderItem) {
    if (pCommand == saDefault)
      GoUp();
    return true;
  }
  const QList<Ref<IItemIdList>> lItems = GetSelectedElements();
  if (lItems.isEmpty() || RefusedWhileReadOnly(pCommand) || RefusedOnComputer(pCommand))
    return false;
  const TBeforeCommandFunc lBefore = [this](TBeforeCommandEventArgs& pArgs) { return DoBeforeCommand(pArgs); };
  if (!TShellControlHelper::DoBeforeShellCommand(lBefore, pCommand, SelectionCollection(), TCommandSource::Call))
    return false;
  // Only a single item can be browsed into. When HandleOpen declines, as for an ordinary file, or
  // when several items are selected, the verb below opens them.
  if (lItems.size() == 1 && pCommand.In(TShellActions{saDefault, saOpen}) && HandleOpen(lItems.front(), pCommand))
    return true;
  if (lItems.size() == 1 && pCommand == saRename) {
    EditSelected();
    return true;
  }
  // Shift+Delete arrives without soAllowUndo; RunVerb then replaces the trash verb with the one
  // that deletes without undo.
  const bool lAllowUndo = pCommand.OperationOptions.Contains(soAllowUndo);
  if (!RunVerb(MenuVerbOf(pCommand), lItems, lAllowUndo))
    return false;
  // Marked only once the verb has succeeded, so a failed cut leaves no row looking cut.
  if (pCommand == saCut)
    for (const QModelIndex& lRow : selectionModel()->selectedRows())
      fModel->SetCut(lRow.row(), true);
  if (pCommand.In(TShellActions{saCopy, saCut})) {
    QStringList lPaths;
    for (const Ref<IItemIdList>& lItem : lItems)
      lPaths.append(lItem->DisplayPath());
    DoOperation(OperationsForCommand(pCommand), lPaths, Path());
  }
  return true;
}

// Runs a command on the shown folder itself, whatever rows are selected. The handlers get fFolder
// as the item.
bool TQivShellList::InvokeCommandOnFolder(const TShellCommand& pCommand)
{
  if (!fFolder || RefusedWhileReadOnly(pCommand))
    return false;
  const TBeforeCommandFunc lBefore = [this](TBeforeCommandEventArgs& pArgs) { return DoBeforeCommand(pArgs); };
  if (!TShellControlHelper::DoBeforeShellCommand(lBefore, pCommand, fFolder, TCommandSource::Call))
    return false;
  // A new folder is made by the list and not by the menu verb, so that its row can open an editor
  // for the name.
  if (IsVerb(pCommand.ToCommand(), ShellActionToVerb(saCreateNewFolder)))
    return CreateDir(QString(), true);
  // With no items the verb is for the folder, and a paste goes into Path().
  const bool lDone = RunVerb(MenuVerbOf(pCommand), {});
  // The rows are read again after a delay of the row count plus 300 ms: 200 rows wait 500 ms. A
  // paste may still be running then, so ReportWhenDone starts the timer again when it ends.
  RestartUpdateTimer();
  return lDone;
}

// Browses into a folder, or into the folder a link leads to. False leaves the item to the caller,
// which goes on to run the verb on it.
bool TQivShellList::HandleOpen(const Ref<IItemIdList>& pItem, const TShellCommand& pCommand)
{
  // Items in the Trash are not browsed into: their folders are what was deleted.
  if (!fFolder || fFolder->SpecialFolder() == SF_BITBUCKET || TQivItemIdList::IsParentOf(SF_BITBUCKET, fFolder, true))
    return false;
  if (pItem->IsFolder()) {
    SetFolderIdList(TQivItemIdList::Parse(pItem->Path()));
    return true;
  }
  const Ref<IItemIdList> lTarget = TShellLinkHelper::Resolve(pItem);
  const TBeforeCommandFunc lBefore = [this](TBeforeCommandEventArgs& pArgs) { return DoBeforeCommand(pArgs); };
  // The handlers are asked about the target only after it has proved to be a folder. They were
  // already asked about the link, but the folder to be shown is another item.
  if (lTarget && !lTarget->IsInvalid() && TQivItemIdList::Parse(lTarget->Path())->IsFolder() &&
      TShellControlHelper::DoBeforeShellCommand(lBefore, pCommand, lTarget, TCommandSource::Call)) {
    SetFolderIdList(TQivItemIdList::Parse(lTarget->Path()));
    return true;
  }
  return false;
}

// The common way to the shell menu: with pItems the verb is for them, with none for the shown
// folder. False means that nothing was started or that the verb failed; an error text, if there is
// one, has then been shown.
bool TQivShellList::RunVerb(const QString& pVerb, const QList<Ref<IItemIdList>>& pItems, bool pAllowUndo)
{
  if (!fFolder)
    return false;
  QString lVerb = pVerb;
  if (IsVerb(lVerb, QLatin1String(cTrashVerb)) && !pAllowUndo)
    lVerb = QLatin1String(cDeleteNoUndoVerb);
  const Ref<TItemIdListCollection> lItems = Make<TItemIdListCollection>(fFolder);
  QStringList lPaths;
  for (const Ref<IItemIdList>& lItem : pItems) {
    lItems->Add(lItem);
    lPaths.append(lItem->Path());
  }
  const Ref<TQivShellContextMenu> lMenu = Make<TQivShellContextMenu>(lItems, fFolder);
  // The callbacks can run after the list is gone, so they hold a QPointer and test it first.
  QPointer<TQivShellList> lList(this);
  lMenu->OnRename = [lList] {
    if (lList)
      lList->EditSelected();
  };
  // A paste reports the clipboard's files, read before they are moved.
  const bool lPaste = IsVerb(lVerb, ShellActionToVerb(saPaste));
  // A paste on a folder row goes into that folder, else into the folder shown.
  const QString lPasteFolder = pItems.size() == 1 && pItems.front()->IsFolder() ? pItems.front()->Path() : Path();
  // Set before InvokeCommand, because the engine ends on another thread and could be done before
  // that call returns.
  lMenu->OnOperationFinished = ReportWhenDone(lVerb, lPaste ? ClipboardPaths() : lPaths, lPasteFolder);
  // A paste without files in the clipboard ends here quietly, with no error shown.
  if (lPaste && ClipboardPaths().isEmpty())
    return false;
  const bool lDone = lMenu->InvokeCommand(lVerb);
  if (!lDone) {
    if (!lMenu->LastError().isEmpty())
      ShowCommandError(lMenu->LastError());
    return false;
  }
  // A file made from a "new" verb gets its name editor. The wait is set before the reading starts,
  // so the row is caught whether the watch or the reading brings it.
  if (lVerb.startsWith(QLatin1String(cNewFileVerbPrefix)) && !lMenu->LastCreated().isEmpty()) {
    EditRowWhenListed(lMenu->LastCreated());
    SmartRefresh();
  }
  return true;
}

// Makes the handler for the end of an engine operation; verbs other than delete and paste get an
// empty one. The handler runs on the engine's pool, so it works on captured copies and touches the
// list only in the part queued to the main thread.
TOnOperationFinishedEvent TQivShellList::ReportWhenDone(const QString& pVerb, const QStringList& pPaths,
                                                        const QString& pPasteFolder)
{
  const bool lDelete = IsDeleteVerb(pVerb);
  const bool lPaste = IsVerb(pVerb, ShellActionToVerb(saPaste));
  if (!lDelete && !lPaste)
    return {};
  QPointer<TQivShellList> lList(this);
  const QString lDestination = lPaste ? pPasteFolder : QString();
  return [lList, lDelete, pPaths, lDestination](const TFileOperationOptions&, const THierarchicalObjects& pHandled,
                                                const THierarchicalObjects& pFailed, bool pCancelled) {
    const QString lTarget = lDestination;
    // A paste reports what the engine did: not a file that failed, nor one a cancel left.
    const QStringList lPasted = lDelete ? QStringList() : TShellDrop::DonePaths(pPaths, pHandled, pFailed, pCancelled);
    // The engine ends on its pool: the list hears of it on the main thread.
    QueueOnMainThread([lList, lDelete, pPaths, lPasted, lTarget] {
      // The list may have been destroyed between the end of the operation and this turn of the
      // main thread.
      if (!lList)
        return;
      if (lDelete) {
        // Only what went is reported (a cancel or a failure leaves the rest).
        const QStringList lGone = GonePaths(pPaths);
        // With automatic refresh on, the deletion events take the rows away; without it the folder
        // has to be read again.
        if (!lList->AutomaticRefresh())
          lList->SmartRefresh();
        if (!lGone.isEmpty())
          lList->DoOperation(TQivShellOperations{sopDelete, sopRemove}, lGone, QString());
        return;
      }
      lList->RestartUpdateTimer();
      if (!lPasted.isEmpty())
        lList->DoOperation(PasteOperationsOf(lPasted), lPasted, lTarget);
    });
  };
}

// Makes a folder in the one shown; false for a read-only list, no folder, or an error, which is
// shown. Without pEditMode nothing is read again here, and the row comes through the watch or the
// next reading.
bool TQivShellList::CreateDir(const QString& pName, bool pEditMode)
{
  if (!fFolder || ReadOnly())
    return false;
  try {
    const Ref<IItemIdList> lNew = fFolder->CreateNewFolder(pName);
    clearSelection();
    if (pEditMode) {
      // The path is taken from the item made, since pName may be empty and does not then tell the
      // name the folder got.
      EditRowWhenListed(lNew->Path());
      SmartRefresh();
    }
    return true;
  } catch (const Exception& lError) {
    ShowCommandError(lError.Message());
    return false;
  }
}

// Remembers the last part of the path as bytes, the form in which the model finds rows:
// "/home/a/New Folder" has its last slash at 7, so "New Folder" is kept from 8 on. A path without
// a slash is kept whole.
void TQivShellList::EditRowWhenListed(const QString& pPath)
{
  const QByteArray lPath = EncodeFileName(pPath);
  fEditWhenListed = lPath.mid(lPath.lastIndexOf('/') + 1);
  // The watch may have added the row already, and then no further signal would come for it.
  EditListedRow();
}

// Called for each row that arrives. It does nothing until the awaited name is in the model, and
// keeps waiting while it is not.
void TQivShellList::EditListedRow()
{
  if (fEditWhenListed.isEmpty())
    return;
  const int lRow = fModel->RowOfName(fEditWhenListed);
  if (lRow < 0)
    return;
  // Cleared before the editor opens, so that later rows or a Populated do not open it a second
  // time.
  fEditWhenListed.clear();
  const QModelIndex lIndex = fModel->index(lRow, 0);
  // Selecting the row is the list's doing and is not passed on as a choice of the user, as in
  // SelectListedFile. The row must be selected before edit(), which refuses when no item is.
  fIgnoreChanges = true;
  selectionModel()->setCurrentIndex(lIndex, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  fIgnoreChanges = false;
  scrollTo(lIndex);
  setFocus();
  edit(lIndex);
}

// Makes a link in the shown folder for each file in the clipboard and returns how many were made.
// The handlers are asked once for the whole paste, under the verb "pastelink".
int TQivShellList::PasteShortcuts()
{
  if (!fFolder || ReadOnly())
    return 0;
  const TBeforeCommandFunc lBefore = [this](TBeforeCommandEventArgs& pArgs) { return DoBeforeCommand(pArgs); };
  if (!TShellControlHelper::DoBeforeShellCommand(lBefore, TShellCommand(QStringLiteral("pastelink")), fFolder,
                                                 TCommandSource::Call))
    return 0;
  int lMade = 0;
  for (const QString& lPath : ClipboardPaths()) {
    // Caught inside the loop so that one failure does not end the rest: of three files with one
    // name taken, two links are made and 2 is returned.
    try {
      if (TShellLinkHelper::AddLinkTo(TQivItemIdList::Parse(lPath), Path(), QString()))
        ++lMade;
    } catch (const ENavloraError&) {
      // a name that is taken or a source that went: that one is left out
    }
  }
  RestartUpdateTimer();
  return lMade;
}

bool TQivShellList::ClipboardHasFiles()
{
  return !ClipboardPaths().isEmpty();
}

// Only the look of the rows changes; the clipboard keeps its files.
void TQivShellList::ClearCutStates()
{
  for (int lRow = 0; lRow < fModel->Count(); ++lRow)
    fModel->SetCut(lRow, false);
}

// CommandFailed goes out in either case; ShowErrorMessages decides only about the dialog.
void TQivShellList::ShowCommandError(const QString& pMessage)
{
  Q_EMIT CommandFailed(pMessage);
  if (ShowErrorMessages)
    TDialog::ShowError(QString(), pMessage);
}

// ---- menus ----------------------------------------------------------------------------------

std::unique_ptr<QMenu> TQivShellList::CreateItemContextMenu()
{
  // With nothing selected, or only the parent-folder row, there is no item menu, and
  // ShowContextMenu shows nothing for the null.
  const QList<Ref<IItemIdList>> lItems = GetSelectedElements();
  if (lItems.isEmpty() || !fFolder)
    return nullptr;
  const Ref<TItemIdListCollection> lCollection = Make<TItemIdListCollection>(fFolder);
  for (const Ref<IItemIdList>& lItem : lItems)
    lCollection->Add(lItem);
  const QList<TShellMenuEntry> lEntries =
      Make<TQivShellContextMenu>(lCollection, fFolder)->QueryContextMenu(!ReadOnly());
  // A read-only list offers nothing that changes files.
  QStringList lLeftOut;
  if (ReadOnly())
    lLeftOut << ShellActionToVerb(saCut) << ShellActionToVerb(saPaste) << QLatin1String(cTrashVerb)
             << QLatin1String(cDeleteNoUndoVerb) << ShellActionToVerb(saRename);
  QPointer<TQivShellList> lList(this);
  // The items are captured when the menu is made, so the chosen verb works on what the menu was
  // opened for, even if the rows are read again while it is open.
  std::unique_ptr<QMenu> lMenu = ::CreateContextMenu(
      this, ResStr("Item menu"), lEntries,
      [lList, lItems](const QString& pVerb) {
        if (lList)
          lList->RunMenuVerb(pVerb, lItems);
      },
      lLeftOut);
  MergeOwnerMenu(lMenu.get(), PopupMenu, fShowContextMenuOnTop);
  return lMenu;
}

// Runs the verb chosen in the item menu. fLastMenuVerb is set only where the command was carried
// out; a refusal, a veto or a failure leaves it empty for ShowContextMenu to return.
void TQivShellList::RunMenuVerb(const QString& pVerb, const QList<Ref<IItemIdList>>& pItems)
{
  const TShellCommand lCommand(pVerb);
  // Tested again here, since a verb that the menu still offers may be one the list refuses.
  if (RefusedWhileReadOnly(lCommand) || RefusedOnComputer(lCommand))
    return;
  const Ref<TItemIdListCollection> lItems = Make<TItemIdListCollection>(fFolder);
  for (const Ref<IItemIdList>& lItem : pItems)
    lItems->Add(lItem);
  // The handler sees the verb first and can stop it by clearing lExecute; OnBeforeCommand is then
  // not asked.
  if (fNavlora->OnContextMenuSelect) {
    bool lExecute = true;
    fNavlora->OnContextMenuSelect(pVerb, lExecute);
    if (!lExecute)
      return;
  }
  const TBeforeCommandFunc lBefore = [this](TBeforeCommandEventArgs& pArgs) { return DoBeforeCommand(pArgs); };
  if (!TShellControlHelper::DoBeforeShellCommand(lBefore, lCommand, lItems, TCommandSource::ContextMenu))
    return;
  if (lCommand == saRename) {
    EditSelected();
    fLastMenuVerb = pVerb;
    return;
  }
  if (lCommand == saOpen && pItems.size() == 1 && HandleOpen(pItems.front(), lCommand)) {
    fLastMenuVerb = pVerb;
    return;
  }
  try {
    if (!RunVerb(pVerb, pItems))
      return;
  } catch (const ENavloraError&) {
    // The error stands for items that are no longer as listed, so the rows are brought up to date.
    SmartRefresh();
    return;
  }
  fLastMenuVerb = pVerb;
  if (lCommand == saCut)
    for (const QModelIndex& lRow : selectionModel()->selectedRows())
      fModel->SetCut(lRow.row(), true);
}

// Returns the verb that was run, or an empty string when none was.
QString TQivShellList::ShowContextMenu(const QPoint& pGlobalPos)
{
  std::unique_ptr<QMenu> lMenu;
  try {
    lMenu = CreateItemContextMenu();
  } catch (const ENavloraError&) {
    SmartRefresh(); // a row whose item went meanwhile
    if (PopupMenu)
      PopupMenu->exec(pGlobalPos); // the owner's entries still work
    return QString();
  }
  if (!lMenu)
    return QString();
  // exec() blocks until the menu closes, and RunMenuVerb fills this meanwhile. A verb left from an
  // earlier menu would otherwise be returned for a cancelled one.
  fLastMenuVerb.clear();
  lMenu->exec(pGlobalPos);
  return fLastMenuVerb;
}

// Made on first use and owned by the list. PathChanged destroys it, so the pointer must not be
// kept across a change of folder.
TQivBackgroundContextMenu* TQivShellList::BackgroundContextMenu()
{
  if (!fQivBackgroundCM)
    fQivBackgroundCM = std::make_unique<TQivBackgroundContextMenu>(this);
  return fQivBackgroundCM.get();
}

bool TQivShellList::ShowBackgroundMenu(const QPoint& pGlobalPos)
{
  // The owner's menu takes the place of the shell's background menu; the two are never shown
  // together.
  if (BackgroundPopupMenu)
    BackgroundPopupMenu->exec(pGlobalPos);
  else if (ShellContextMenu())
    BackgroundContextMenu()->Popup(pGlobalPos);
  return true;
}

// ---- history --------------------------------------------------------------------------------

bool TQivShellList::IsMovePossible(int pDelta) const
{
  return pDelta != 0 && History()->IsMovePossible(pDelta);
}

// Negative goes back, positive forward; a distance the history does not have does nothing.
void TQivShellList::MoveInHistory(int pDelta)
{
  if (!IsMovePossible(pDelta))
    return;
  // The link takes the distance as a uint8_t, so it is capped first: -300 asks for 255 steps back.
  if (fShellLink) {
    // The link moves every control, this list among them, and adds nothing meanwhile.
    if (pDelta < 0)
      fShellLink->MoveBack(uint8_t(std::min(-pDelta, 255)));
    else
      fShellLink->MoveForward(uint8_t(std::min(pDelta, 255)));
    return;
  }
  if (pDelta < 0)
    fHistory->MoveBack(uint8_t(-pDelta));
  else
    fHistory->MoveForward(uint8_t(pDelta));
  if (const Ref<IItemIdList> lFolder = fHistory->CurrentFolderItemIdList()) {
    // SetFolderIdList calls AnnouncePath, which would add the folder to the history as a new
    // visit; the flag keeps a move within the history from doing so.
    fIsMoving = true;
    SetFolderIdList(lFolder);
    fIsMoving = false;
  }
}

// ---- keys and the mouse ------------------------------------------------------------------------

void TQivShellList::keyPressEvent(QKeyEvent* pEvent)
{
  // While a name is edited, keys such as Backspace, Delete and Ctrl+A belong to the editor, not to
  // the folder.
  if (IsEditing()) {
    TQivBaseShellListView::keyPressEvent(pEvent);
    return;
  }
  // Arrows on the keypad carry a modifier of their own; without it Alt with a keypad arrow would
  // not count as Alt alone.
  const Qt::KeyboardModifiers lModifiers = pEvent->modifiers() & ~Qt::KeypadModifier;
  const bool lAltOnly = lModifiers == Qt::AltModifier;
  const bool lControl = lModifiers.testFlag(Qt::ControlModifier);
  const bool lSelected = selectionModel()->hasSelection();
  switch (pEvent->key()) {
  case Qt::Key_Return:
  case Qt::Key_Enter: InvokeCommandOnSelected(lModifiers.testFlag(Qt::AltModifier) ? saProperties : saDefault); return;
  case Qt::Key_Escape: ClearCutStates(); return;
  case Qt::Key_Backspace: GoUpByKey(); return;
  case Qt::Key_Left:
  case Qt::Key_Right:
    if (lAltOnly) {
      MoveInHistory(pEvent->key() == Qt::Key_Left ? -1 : 1);
      return;
    }
    break;
  case Qt::Key_Up:
    if (lAltOnly) {
      GoUp();
      return;
    }
    break;
  case Qt::Key_Delete:
    // In a read-only list the key is still consumed, so the base view never sees it.
    if (!ReadOnly()) {
      TShellCommand lCommand(saDelete);
      if (lModifiers.testFlag(Qt::ShiftModifier))
        lCommand.OperationOptions.Exclude(soAllowUndo); // deleted for good, not into the Trash
      InvokeCommandOnSelected(lCommand);
    }
    return;
  case Qt::Key_A:
    if (lControl) {
      SelectAll();
      return;
    }
    break;
  case Qt::Key_C:
    if (lControl) {
      InvokeCommandOnSelected(saCopy);
      return;
    }
    break;
  case Qt::Key_V:
    if (lControl) {
      // Pastes into the shown folder even when a folder row is selected, because the command goes
      // to the folder and not to the selection.
      if (!ReadOnly())
        InvokeCommandOnFolder(saPaste);
      return;
    }
    break;
  case Qt::Key_X:
    if (lControl) {
      if (!ReadOnly())
        InvokeCommandOnSelected(saCut);
      return;
    }
    break;
  case Qt::Key_F2:
    if (lSelected)
      InvokeCommandOnSelected(saRename);
    return;
  case Qt::Key_F5: RefreshLinked(); return;
  case Qt::Key_F10:
    if (lModifiers.testFlag(Qt::ShiftModifier)) {
      // A menu opened by key has no mouse position, so it appears at the top left corner of the
      // current row.
      if (ShellContextMenu() && lSelected)
        ShowContextMenu(RowsView()->viewport()->mapToGlobal(RowsView()->visualRect(currentIndex()).topLeft()));
      return;
    }
    break;
  default: break;
  }
  TQivBaseShellListView::keyPressEvent(pEvent);
}

// The rows of Computer are mount points, which cannot be cut, deleted or renamed. The command is
// tested both as an action and by its verb, so that one given only as verb text is caught too.
bool TQivShellList::RefusedOnComputer(const TShellCommand& pCommand) const
{
  if (!IsComputerShown())
    return false;
  const QString lVerb = MenuVerbOf(pCommand);
  return pCommand.In(TShellActions{saCut, saDelete, saDeleteNoUndo, saRename}) || IsDeleteVerb(lVerb) ||
         IsVerb(lVerb, ShellActionToVerb(saCut)) || IsVerb(lVerb, ShellActionToVerb(saRename));
}

// Works out first whether an editor would really open, so that the handlers are asked about a
// rename only then and not on any click that passes through here.
bool TQivShellList::edit(const QModelIndex& pIndex, EditTrigger pTrigger, QEvent* pEvent)
{
  // a click on a check box marks the row and opens no editor
  const bool lWouldOpen = pIndex.isValid() && !IsEditing() && (fModel->flags(pIndex) & Qt::ItemIsEditable) &&
                          (pTrigger == AllEditTriggers || (editTriggers() & pTrigger)) &&
                          !IsCheckBoxClick(pIndex, pEvent);
  // A mount point keeps its name.
  if (lWouldOpen && IsComputerShown())
    return false;
  if (lWouldOpen) {
    const TBeforeCommandFunc lBefore = [this](TBeforeCommandEventArgs& pArgs) { return DoBeforeCommand(pArgs); };
    // With only the parent-folder row selected there is no item to rename, and no editor opens.
    if (GetSelectedElements().isEmpty() ||
        !TShellControlHelper::DoBeforeShellCommand(lBefore, saRename, SelectionCollection(), TCommandSource::Call))
      return false;
  }
  return TQivBaseShellListView::edit(pIndex, pTrigger, pEvent);
}

// An OnDblClick handler replaces the default action altogether.
void TQivShellList::mouseDoubleClickEvent(QMouseEvent* pEvent)
{
  if (OnDblClick) {
    OnDblClick();
    return;
  }
  const QModelIndexList lSelected = selectionModel()->selectedRows();
  if (lSelected.isEmpty())
    return;
  // selectedRows() promises no order, so the topmost row is searched for.
  const int lFirst =
      std::min_element(lSelected.begin(), lSelected.end(), [](const QModelIndex& a, const QModelIndex& b) {
        return a.row() < b.row();
      })->row();
  const QModelIndex lAt = RowsView()->indexAt(pEvent->position().toPoint());
  // The command runs for the whole selection, but only from its first row: with rows 2 and 5
  // selected, a double click on 2 opens both and one on 5 does nothing.
  if (lAt.isValid() && lAt.row() == lFirst)
    InvokeCommandOnSelected(saDefault);
}
