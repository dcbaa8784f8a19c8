// The custom file list's commands, context menu, keys, drag and drop, tips and the smart
// refresh. Its rows come from many folders: the menu and the verbs work on each selected
// item wherever it is (TItemIdListCollection without a base folder).
#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "gui/foundation/Qiv.UI.ViewDragDrop.h"
#include "gui/shell/Qiv.Shell.Controls.ContextMenu.h"
#include "gui/shell/Qiv.Shell.Controls.CustomFileList.h"
#include "gui/shell/Qiv.Shell.Controls.ShellDrop.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"
#include "presenters/framework/Qiv.Presenter.DragData.h"
#include "shellitems/Qiv.Shell.ContextMenu.h"
#include "shellitems/Qiv.Shell.ControlHelper.h"
#include "shellitems/Qiv.Shell.Errors.h"
#include "shellitems/Qiv.Shell.ItemIdListCollection.h"
#include "shellitems/Qiv.Shell.SelectionList.h"
#include "shellitems/QivItemIdList.h"

#include <QContextMenuEvent>
#include <QDateTime>
#include <QDragMoveEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

TOnBeforeCommand& TQivCustomFileList::OnBeforeCommand()
{
  // The handler is kept in fNavlora, not in the list, so assigning through this reference sets it
  // there.
  return fNavlora->OnBeforeCommand;
}

TOnBeforeShellCommand& TQivCustomFileList::OnBeforeShellCommand()
{
  return fNavlora->OnBeforeShellCommand;
}

bool TQivCustomFileList::DoBeforeCommand(TBeforeCommandEventArgs& pArgs)
{
  // A command is stopped in two ways, by a false result or by fCancel in the arguments. Both are
  // tested before the cut marks are touched, so a refused command leaves them as they were.
  if (!fNavlora->BeforeInvokeCommand(pArgs) || pArgs.fCancel)
    return false;
  // Old cut marks go from all rows before the command runs. A successful cut therefore has to mark
  // its rows afterwards, as InvokeCommandOnSelected and RunMenuVerb do.
  if (pArgs.fCommand.In(TShellActions{saCopy, saCut, saPaste}))
    for (int lRow = 0; lRow < fModel->Count(); ++lRow)
      fModel->SetCut(lRow, false);
  return true;
}

bool TQivCustomFileList::AllowedByHooks(const TShellCommand& pCommand, const Ref<IItemIdListCollection>& pItems,
                                        TCommandSource pSource)
{
  // Wrapping DoBeforeCommand here puts keyboard, menu and direct calls through the same checks,
  // with pSource telling them apart.
  const TBeforeCommandFunc lBefore = [this](TBeforeCommandEventArgs& pArgs) { return DoBeforeCommand(pArgs); };
  return TShellControlHelper::DoBeforeShellCommand(lBefore, pCommand, pItems, pSource);
}

Ref<IItemIdListCollection> TQivCustomFileList::SelectionCollection() const
{
  // The result is never null: without a selection it is an empty collection, which callers detect
  // by Count().
  const Ref<TItemIdListCollection> lItems = Make<TItemIdListCollection>();
  for (const Ref<IItemIdList>& lItem : GetSelectedElements())
    if (lItem)
      lItems->Add(lItem);
  return lItems;
}

void TQivCustomFileList::RemoveSelectedRows()
{
  QList<int> lRows;
  for (const QModelIndex& lIndex : selectionModel()->selectedRows())
    lRows.push_back(lIndex.row());
  // Rows go from the highest down, so a removal does not shift those still to come. With rows 2
  // and 5 selected, removing 2 first would move the old row 5 to 4, and the next call would take
  // the wrong one.
  std::sort(lRows.begin(), lRows.end(), std::greater<int>());
  for (int lRow : lRows)
    RemoveItem(lRow);
}

int TQivCustomFileList::AddDropped(const QStringList& pPaths)
{
  int lAdded = 0;
  for (const QString& lPath : pPaths) {
    // The try sits inside the loop so that one refused path does not end it. A negative result
    // from Add is not counted either, so the total may be less than the number of paths.
    try {
      if (Add(lPath) >= 0)
        ++lAdded;
    } catch (const EArgumentException&) {
      // an entry the list may not hold is left out; the others are added
    }
  }
  return lAdded;
}

int TQivCustomFileList::PasteFilesFromClipboard()
{
  // Pasting here lists the clipboard's files as rows and copies nothing on disk. The paths are
  // read once, so the hooks judge the same files that are then added.
  const QStringList lPaths = ClipboardPaths();
  const Ref<TItemIdListCollection> lItems = Make<TItemIdListCollection>();
  lItems->AddStrings(lPaths);
  if (!AllowedByHooks(saPaste, lItems, TCommandSource::Call))
    return 0;
  return AddDropped(lPaths);
}

bool TQivCustomFileList::InvokeCommandOnSelected(const TShellCommand& pCommand)
{
  // Without ExecuteDelete a delete only takes rows off the list, which a read-only list allows.
  const bool lDelete = pCommand.In(TShellActions{saDelete, saDeleteNoUndo});
  if (RefusedWhileReadOnly(pCommand) && !(lDelete && DeleteTakesRowsOff()))
    return false;
  // Paste comes before the selection test because it adds rows and needs none selected. The result
  // is true even when the hooks refuse it or nothing was added.
  if (pCommand == saPaste) {
    PasteFilesFromClipboard();
    return true;
  }
  const QList<Ref<IItemIdList>> lItems = GetSelectedElements();
  if (lItems.isEmpty())
    return false;
  if (!AllowedByHooks(pCommand, SelectionCollection(), TCommandSource::Call))
    return false;
  // The hooks have been asked by now, so they can also stop a delete that only takes rows off.
  if (lDelete && DeleteTakesRowsOff()) {
    RemoveSelectedRows();
    return false;
  }
  if (pCommand == saRename) {
    // The name editor works on one row, so a rename with several selected is refused.
    if (lItems.size() != 1)
      return false;
    EditSelected();
    return true;
  }
  const bool lDone = RunVerb(MenuVerbOf(pCommand), lItems);
  // The marks are set after the verb succeeded; set earlier, they would be cleared by
  // DoBeforeCommand or stay behind after a failed cut.
  if (lDone && pCommand == saCut)
    for (const QModelIndex& lRow : selectionModel()->selectedRows())
      fModel->SetCut(lRow.row(), true);
  return lDone;
}

// Runs a verb through a fresh shell menu for the given items, without asking the hooks or the
// read-only rule: callers do that first. For delete and paste the outcome reaches the list later,
// through OnOperationFinished, so true does not mean that the files are done.
bool TQivCustomFileList::RunVerb(const QString& pVerb, const QList<Ref<IItemIdList>>& pItems)
{
  const Ref<TItemIdListCollection> lItems = Make<TItemIdListCollection>();
  QStringList lPaths;
  for (const Ref<IItemIdList>& lItem : pItems) {
    lItems->Add(lItem);
    lPaths.append(lItem->Path());
  }
  const Ref<TQivShellContextMenu> lMenu = Make<TQivShellContextMenu>(lItems, nullptr);
  // The callbacks can run after the list is destroyed. The QPointer turns null then, and each
  // callback tests it before use.
  QPointer<TQivCustomFileList> lList(this);
  lMenu->OnRename = [lList] {
    if (lList)
      lList->EditSelected();
  };
  const bool lDelete = IsDeleteVerb(pVerb);
  const bool lPaste = IsVerb(pVerb, ShellActionToVerb(saPaste));
  // A paste goes into the one folder row selected; it reports the clipboard's files, read
  // before they are moved.
  const QStringList lReported = lPaste ? ClipboardPaths() : lPaths;
  // Without files on the clipboard, or with any number of rows other than one, there is no source
  // or no single destination.
  if (lPaste && (lReported.isEmpty() || pItems.size() != 1))
    return false;
  const QString lDestination = lPaste ? pItems.front()->Path() : QString();
  // The handler has to be in place before InvokeCommand starts the operation. It captures copies,
  // since RunVerb may have returned by the time it is called.
  if (lDelete || lPaste)
    lMenu->OnOperationFinished = [lList, lDelete, lReported,
                                  lDestination](const TFileOperationOptions&, const THierarchicalObjects& pHandled,
                                                const THierarchicalObjects& pFailed, bool pCancelled) {
      // A paste reports what the engine did: not a file that failed, nor one a cancel left.
      const QStringList lPasted =
          lDelete ? QStringList() : TShellDrop::DonePaths(lReported, pHandled, pFailed, pCancelled);
      // The engine ends on its pool: the list hears of it on the main thread.
      QueueOnMainThread([lList, lDelete, lReported, lPasted, lDestination] {
        // This test belongs inside the queued call: the list may go between the end of the
        // operation and its turn on the main thread.
        if (!lList)
          return;
        // A paste adds and removes no rows here; it only reports the files that were done, with
        // the folder as destination, and stays silent when there were none.
        if (!lDelete) {
          if (!lPasted.isEmpty())
            lList->DoOperation(PasteOperationsOf(lPasted), lPasted, lDestination);
          return;
        }
        // Only what went is reported, and only its rows go.
        const QStringList lGone = GonePaths(lReported);
        for (const QString& lPath : lGone)
          lList->DeleteItem(lPath);
        if (!lGone.isEmpty())
          lList->DoOperation(TQivShellOperations{sopDelete, sopRemove}, lGone, QString());
      });
    };
  if (lMenu->InvokeCommand(pVerb))
    return true;
  // A failure without an error text stays silent; callers see only the false result.
  if (!lMenu->LastError().isEmpty())
    Q_EMIT CommandFailed(lMenu->LastError());
  return false;
}

// ---- the menu -------------------------------------------------------------------------------

std::unique_ptr<QMenu> TQivCustomFileList::CreateItemContextMenu()
{
  const Ref<IItemIdListCollection> lItems = SelectionCollection();
  // Without a selection there is no menu at all, and ShowContextMenu must expect the null.
  if (lItems->Count() == 0)
    return nullptr;
  const QList<TShellMenuEntry> lEntries =
      Make<TQivShellContextMenu>(lItems, nullptr)->QueryContextMenu(!MenuReadOnly());
  // The runner may be called as long as the menu exists, so it holds a guarded pointer to the
  // list. The selection is not captured: RunMenuVerb reads it again when an entry is clicked.
  QPointer<TQivCustomFileList> lList(this);
  return ::CreateContextMenu(
      this, ItemMenuName(), lEntries,
      [lList](const QString& pVerb) {
        if (lList)
          lList->RunMenuVerb(pVerb);
      },
      LeftOutMenuVerbs());
}

QString TQivCustomFileList::ItemMenuName() const
{
  return ResStr("Item menu");
}

bool TQivCustomFileList::MenuReadOnly() const
{
  // The menu's contents, the left-out verbs and RunMenuVerb all ask here, so that what is shown
  // and what is run follow one answer.
  return ReadOnly();
}

QStringList TQivCustomFileList::LeftOutMenuVerbs() const
{
  // A read-only list offers nothing that changes files.
  if (!MenuReadOnly())
    return {};
  return {ShellActionToVerb(saCut), ShellActionToVerb(saPaste), QLatin1String(cTrashVerb),
          QLatin1String(cDeleteNoUndoVerb), ShellActionToVerb(saRename)};
}

bool TQivCustomFileList::DeleteTakesRowsOff() const
{
  // With ExecuteDelete off, a delete only shortens the list and leaves the files on disk.
  return !ExecuteDelete;
}

bool TQivCustomFileList::RenameSelected()
{
  // True means that editing was asked for, not that a new name was accepted: the answer comes
  // before the user has typed anything.
  EditSelected();
  return true;
}

// Unlike InvokeCommandOnSelected, a paste from the menu goes through RunVerb into the selected
// folder row and does not add rows to the list. fLastMenuVerb is set only on paths where the verb
// was carried out or started, because ShowContextMenu returns it to its caller.
void TQivCustomFileList::RunMenuVerb(const QString& pVerb)
{
  const TShellCommand lCommand(pVerb);
  // Nothing runs while a name is being typed in.
  if ((MenuReadOnly() && RefusedWhileReadOnly(lCommand)) || IsEditing())
    return;
  const Ref<IItemIdListCollection> lSelection = SelectionCollection();
  if (lSelection->Count() == 0)
    return;
  if (!AllowedByHooks(lCommand, lSelection, TCommandSource::ContextMenu))
    return;
  // This must come before RunVerb, which would delete the files themselves.
  if (IsDeleteVerb(pVerb) && DeleteTakesRowsOff()) {
    RemoveSelectedRows();
    fLastMenuVerb = pVerb;
    return;
  }
  if (lCommand == saRename) {
    if (RenameSelected())
      fLastMenuVerb = pVerb;
    return;
  }
  try {
    // The verb is passed on as the menu gave it, so entries that match no known action run as
    // well.
    if (!RunVerb(pVerb, lSelection->Items()))
      return;
  } catch (const ENavloraError&) {
    return; // an item that went meanwhile
  }
  fLastMenuVerb = pVerb;
  if (lCommand == saCut)
    for (const QModelIndex& lRow : selectionModel()->selectedRows())
      fModel->SetCut(lRow.row(), true);
}

QString TQivCustomFileList::ShowContextMenu(const QPoint& pGlobalPos)
{
  const std::unique_ptr<QMenu> lMenu = CreateItemContextMenu();
  if (!lMenu)
    return QString();
  // Cleared before exec, which blocks until the menu closes and lets RunMenuVerb fill it
  // meanwhile. An empty result thus covers a dismissed menu as well as a verb that was refused or
  // failed.
  fLastMenuVerb.clear();
  lMenu->exec(pGlobalPos);
  return fLastMenuVerb;
}

// ---- keys and the mouse ---------------------------------------------------------------------

void TQivCustomFileList::keyPressEvent(QKeyEvent* pEvent)
{
  // While a name is edited, keys such as Return, F2 or Ctrl+A must not act on the list.
  if (IsEditing()) {
    TQivBaseShellListView::keyPressEvent(pEvent);
    return;
  }
  // Qt sets the keypad flag for keys on the numeric pad. It is masked out so that the exact
  // comparison with Shift at F10 is not upset by it.
  const Qt::KeyboardModifiers lModifiers = pEvent->modifiers() & ~Qt::KeypadModifier;
  const bool lControl = lModifiers.testFlag(Qt::ControlModifier);
  switch (pEvent->key()) {
  case Qt::Key_Return:
  case Qt::Key_Enter: InvokeCommandOnSelected(lModifiers.testFlag(Qt::AltModifier) ? saProperties : saDefault); return;
  case Qt::Key_A:
  case Qt::Key_C:
  case Qt::Key_V:
  case Qt::Key_X:
    // Without Control these are plain letters and go on to the base class.
    if (!lControl)
      break;
    if (pEvent->key() == Qt::Key_A)
      SelectAll();
    else
      InvokeCommandOnSelected(pEvent->key() == Qt::Key_C ? saCopy : (pEvent->key() == Qt::Key_V ? saPaste : saCut));
    return;
  case Qt::Key_F2:
    if (selectionModel()->hasSelection())
      InvokeCommandOnSelected(saRename);
    // F2 and F5 break instead of returning, so the base class sees them too after the list has
    // acted.
    break;
  case Qt::Key_F10:
    // Shift must be the only modifier, and a current row is needed to give the menu its place.
    if (lModifiers != Qt::ShiftModifier || !currentIndex().isValid())
      break;
    {
      // the menu from the keyboard, below the current row's text
      const QPoint lAt = visualRect(currentIndex()).bottomLeft();
      QContextMenuEvent lMenu(QContextMenuEvent::Keyboard, lAt, viewport()->mapToGlobal(lAt));
      contextMenuEvent(&lMenu);
    }
    pEvent->accept();
    return;
  case Qt::Key_F5:
    if (isEnabled())
      FullRefresh();
    break;
  default: break;
  }
  TQivBaseShellListView::keyPressEvent(pEvent);
}

void TQivCustomFileList::mouseDoubleClickEvent(QMouseEvent* pEvent)
{
  // A double click on empty space or with another button must not open the selection, so it goes
  // to the base class.
  if (pEvent->button() == Qt::LeftButton && indexAt(pEvent->position().toPoint()).isValid()) {
    InvokeCommandOnSelected(saDefault);
    return;
  }
  TQivBaseShellListView::mouseDoubleClickEvent(pEvent);
}

// ---- drag and drop --------------------------------------------------------------------------

void TQivCustomFileList::startDrag(Qt::DropActions /*pSupportedActions*/)
{
  // Qt's proposed actions are ignored; BeginOleDrag works out the effects from the copy mode and
  // the folders' permissions.
  BeginOleDrag(Qt::LeftButton);
}

void TQivCustomFileList::BeginOleDrag(Qt::MouseButton pButton)
{
  if (!OleDragDrop())
    return;
  QStringList lPaths;
  // The loop can only take effects away. One item in a folder that may not be changed removes
  // moving for the whole drag, since all items share one effect.
  int lEffects = DropEffectFromCopyMode(fCopyMode, AllowedDragEffects());
  for (const Ref<IItemIdList>& lItem : GetSelectedElements()) {
    if (!lItem || lItem->IsInvalid() || lItem->Path().isEmpty())
      continue;
    lPaths.append(lItem->Path());
    // Moving takes the entry out of its folder: only where its user may change it.
    const QByteArray lPath = EncodeFileName(lItem->Path());
    // The part before the last slash is the folder: "/home/a/b.txt" has it at 7 and gives
    // "/home/a". For "/etc" it is at 0, and the minimum of 1 keeps "/" where an empty path would
    // result.
    const QByteArray lFolder = lPath.left(std::max<qsizetype>(lPath.lastIndexOf('/'), 1));
    if (::access(lFolder.constData(), W_OK | X_OK) != 0)
      lEffects &= ~DROPEFFECT_MOVE;
  }
  if (lPaths.isEmpty() || lEffects == DROPEFFECT_NONE)
    return;
  std::unique_ptr<QMimeData> lData = TDragData::CreateMimeData(lPaths, false);
  // No drag starts without a URI list, even if paths were gathered.
  if (!lData->hasFormat(QString::fromLatin1(TDragData::cUriListFormat)))
    return;
  if (OnBeforeShellDrag) {
    // The handler is given the pointer itself, so it can replace the data or reset it to call the
    // drag off. That is why it is tested again before RunDrag takes ownership.
    OnBeforeShellDrag(this, lData);
    if (!lData)
      return;
  }
  RunDrag(std::move(lData), lEffects, pButton);
}

void TQivCustomFileList::DragOver(QDragMoveEvent* pEvent)
{
  // What is dragged out of the list is not dropped back into it.
  if (!TakesDrops() || DragButton() != 0 || DroppedData(pEvent).Paths.isEmpty()) {
    pEvent->ignore();
    return;
  }
  // The row under the drag is told to OnBeforeShellDrop; the drop goes to the list itself.
  const QModelIndex lAt = indexAt(pEvent->position().toPoint());
  // Row -1 stands for no row under the pointer, which also clears a target set by an earlier move.
  SetDropTargetItem(lAt.isValid() ? lAt.row() : -1, false);
  // Link is preferred because the list only refers to the files. If the source offers copy and
  // link, link is chosen; if it offers copy and move, its own proposal stands.
  pEvent->setDropAction(pEvent->possibleActions().testFlag(Qt::LinkAction) ? Qt::LinkAction : pEvent->proposedAction());
  pEvent->accept();
}

void TQivCustomFileList::Drop(QDropEvent* pEvent)
{
  const QStringList lFiles = GetDroppedFiles();
  // The conditions of DragOver are tested again, so the hook is asked only about a drop the list
  // would take.
  bool lExecute = TakesDrops() && DragButton() == 0 && !lFiles.isEmpty();
  // The hook can change lExecute, which is why it is read again below. If no drop button was
  // recorded, the button state comes from the event.
  if (lExecute && OnBeforeShellDrop)
    OnBeforeShellDrop(this, DropItem(), lFiles, lExecute, DropButton() != 0 ? DropButton() : KeyStateOf(pEvent));
  if (lExecute)
    AddDropped(lFiles);
  // The files were listed, not copied or moved: the source does nothing with them.
  pEvent->setDropAction(Qt::IgnoreAction);
  if (lExecute)
    pEvent->accept();
  else
    pEvent->ignore();
}

// ---- the smart refresh ----------------------------------------------------------------------

void TQivCustomFileList::SmartRefresh()
{
  // A disabled list is left alone, as with F5.
  if (!isEnabled())
    return;
  const double lNow = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
  QList<uint64_t> lRefill;
  for (int lRow = 0; lRow < fModel->Count(); ++lRow) {
    const QString lPath = fModel->Item(lRow).Path();
    // Zeroed at the start because the time is read below even when lstat was skipped or failed;
    // lKnown then keeps the result from being used.
    struct stat lStat
    {
    };
    // lstat reads a link's own time, so a change to its target does not make the row count as
    // recent.
    const bool lKnown = !lPath.isEmpty() && ::lstat(EncodeFileName(lPath).constData(), &lStat) == 0;
    const double lWritten = double(lStat.st_mtim.tv_sec) + double(lStat.st_mtim.tv_nsec) / 1e9;
    // The absolute difference also takes in files stamped slightly ahead of this clock. At 1000.0,
    // times of 998.5 and 1001.5 are both 1.5 seconds away and are treated alike.
    if (lKnown && std::fabs(lNow - lWritten) < cSmartRefreshSeconds) {
      fModel->ResetItemData(lRow);
      // The serial is gathered, not the row number, because a row's number changes when rows above
      // it go.
      lRefill.append(fModel->Item(lRow).Serial);
    } else if (Checkboxes() && fModel->SelectionList())
      fModel->RefreshCheckBoxes(lPath);
  }
  // The rows are handed over in one call after the loop, and none is made when nothing changed
  // recently.
  if (!lRefill.isEmpty())
    FillLater(lRefill);
}
