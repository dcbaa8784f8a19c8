/*
 * Gives item views their shared keys and incremental search, and adapts QTreeView for the
 * directory tree. The control offers each key press to TItemViewKeys first and lets QTreeView
 * handle what was not taken; typed letters come back through keyboardSearch to Search, which moves
 * the current row by way of FindByName. TItemViewKeys knows the order of rows only through the
 * row-below function it is given, so it also serves views that are not trees.
 */
#include "gui/foundation/Qiv.UI.DirectoryTree.Control.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/shell/Qiv.Shell.Types.PropertyValue.h"
#include "gui/foundation/Qiv.UI.DirectoryTree.Model.h"
#include "model/Qiv.ModelSettings.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>

TItemViewKeys::TItemViewKeys(QAbstractItemView* pView, TRowBelow pRowBelow)
    : fView(pView)
    , fRowBelow(std::move(pRowBelow))
{
}

TDirectoryTreeControl::TDirectoryTreeControl(QWidget* pParent)
    : QTreeView(pParent)
    , fKeys(this, [this](const QModelIndex& pIndex) { return indexBelow(pIndex); })
{
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  // F2 is decided here (one row: in place; more: the bulk renamer).
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setAnimated(false);
  setAccessibleName(ResStr("Directory tree"));
  header()->setStretchLastSection(true);
  // An expansion asked for while a layout is pending is only recorded by QTreeView, which
  // then fetches nothing: the rows are fetched here.
  connect(this, &QTreeView::expanded, this, [this](const QModelIndex& pIndex) {
    // The test keeps a folder that QTreeView has already fetched from being fetched a second time.
    if (model() && model()->canFetchMore(pIndex))
      model()->fetchMore(pIndex);
  });
}

void TDirectoryTreeControl::rowsInserted(const QModelIndex& pParent, int pStart, int pEnd)
{
  if (state() == QAbstractItemView::ExpandingState)
    if (const auto* lModel = qobject_cast<const TDirectoryTreeModel*>(model());
        lModel && lModel->InsertsFetchedRowsBelow(pParent)) {
      // Skips QTreeView's version and its new layout. This is right only while a layout is under
      // way that will place the rows, hence the tests for the expanding state and for the model's
      // own fetch; with any other model the cast gives null and the usual way is taken.
      QAbstractItemView::rowsInserted(pParent, pStart, pEnd);
      return;
    }
  QTreeView::rowsInserted(pParent, pStart, pEnd);
}

void TDirectoryTreeControl::keyPressEvent(QKeyEvent* pEvent)
{
  // A taken key must not reach QTreeView as well: on Ctrl+C, for example, Qt would put the current
  // cell's text on the clipboard over what the command placed there.
  if (fKeys.KeyPress(pEvent, state() == QAbstractItemView::EditingState)) {
    pEvent->accept();
    return;
  }
  QTreeView::keyPressEvent(pEvent);
}

// KeyPress does not look at the result: a key whose command failed, was cancelled or had no
// handler still counts as taken.
bool TItemViewKeys::RunCommand(TShellAction pAction)
{
  if (!fCommandHandler)
    return false;
  // The key's command fails as a menu's does: the user is told, the window goes on. Nothing
  // may leave a key event through Qt's event loop.
  try {
    // EAbort is caught first, so a cancelled command ends silently while another Exception is
    // shown.
    return fCommandHandler(TShellCommand::Create(pAction));
  } catch (const EAbort&) {
    return false; // cancelled
  } catch (const Exception& lError) {
    TDialog::ShowError(lError, QString(), false);
    return false;
  }
}

bool TItemViewKeys::KeyPress(QKeyEvent* pEvent, bool pEditing)
{
  // Enter on the keypad carries the keypad modifier; left in, Alt+Enter there would fail the exact
  // comparison with AltModifier below.
  const Qt::KeyboardModifiers lModifiers = pEvent->modifiers() & ~Qt::KeypadModifier;
  const bool lControl = lModifiers.testFlag(Qt::ControlModifier);
  // Stands before the selection test, since pasting needs no selected row.
  if (pEvent->key() == Qt::Key_V && lControl) {
    RunCommand(saPaste);
    return true;
  }
  QItemSelectionModel* lSelection = fView->selectionModel();
  // Counts rows, not cells: one selected row of three columns gives 1. A view without a model may
  // have no selection model, which counts as 0.
  const qsizetype lSelected = lSelection ? lSelection->selectedRows().size() : 0;
  if (lSelected == 0)
    return false;
  // Deletes and cuts change the disk: not in a restricted or read-only run.
  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  const bool lRestricted = lSettings->RestrictedMode || lSettings->ReadOnlyMode;
  bool lTaken = true;
  switch (pEvent->key()) {
  case Qt::Key_F2:
    if (lSelected == 1) {
      // selectedRows() gives cells of column 0, while the name may be in another column.
      const QModelIndex lIndex = lSelection->selectedRows().constFirst().siblingAtColumn(fNameColumn);
      fView->setCurrentIndex(lIndex);
      // An explicit edit() opens the editor even though the control has its edit triggers switched
      // off.
      fView->edit(lIndex);
    } else if (fBulkRenameHandler)
      fBulkRenameHandler();
    break;
  case Qt::Key_Delete:
    if (lRestricted)
      lTaken = false;
    else
      RunCommand(lModifiers.testFlag(Qt::ShiftModifier) ? saDeleteNoUndo : saDelete);
    break;
  case Qt::Key_Return:
  case Qt::Key_Enter:
    // While a name is edited, Enter is left to the editing and must not open the item.
    if (pEditing)
      lTaken = false;
    else
      RunCommand(lModifiers == Qt::AltModifier ? saProperties : saDefault);
    break;
  case Qt::Key_X:
    // An X without Ctrl is not taken, so the view can pass it to the incremental search; C below
    // works the same way.
    lTaken = lControl && !lRestricted;
    if (lTaken)
      RunCommand(saCut);
    break;
  case Qt::Key_C:
    lTaken = lControl;
    if (lTaken)
      RunCommand(saCopy);
    break;
  default: lTaken = false; break;
  }
  return lTaken;
}

QMenu* TDirectoryTreeControl::PopupMenu() const
{
  return fPopupMenu;
}

void TDirectoryTreeControl::SetPopupMenu(QMenu* pMenu)
{
  fPopupMenu = pMenu;
}

void TDirectoryTreeControl::contextMenuEvent(QContextMenuEvent* pEvent)
{
  if (!fContextMenuHandler) {
    QTreeView::contextMenuEvent(pEvent);
    return;
  }
  QPoint lPosition = pEvent->pos();
  // Only a menu asked for by keyboard is moved to the selection; a click keeps its own position.
  if (pEvent->reason() == QContextMenuEvent::Keyboard && selectionModel() && selectionModel()->hasSelection()) {
    const QModelIndexList lSelected = selectionModel()->selectedRows();
    if (!lSelected.isEmpty())
      lPosition = visualRect(lSelected.constFirst()).bottomRight() - QPoint(1, 1);
  }
  pEvent->accept();
  fContextMenuHandler(lPosition);
}

QModelIndex TItemViewKeys::FindByName(const QString& pText, const QModelIndex& pStart, bool pIncludeStart) const
{
  const QAbstractItemModel* lModel = fView->model();
  if (!lModel || pText.isEmpty())
    return QModelIndex();
  const auto lMatches = [&](const QModelIndex& pIndex) {
    // The typed "re" is compared with the first two characters of "Report" and matches. A name
    // shorter than the typed text is compared whole.
    const QString lName = pIndex.siblingAtColumn(fNameColumn).data(Qt::EditRole).toString();
    return CompareTextLogical(pText, QStringView(lName).left(pText.size())) == 0;
  };
  const QModelIndex lFirst = lModel->index(0, 0, fView->rootIndex());
  // Column 0, as for lFirst, so that the comparison with lStart in the loop can succeed.
  QModelIndex lStart = pStart.isValid() ? pStart.siblingAtColumn(0) : lFirst;
  if (!lStart.isValid())
    return QModelIndex();
  QModelIndex lIndex = pIncludeStart ? lStart : fRowBelow(lStart);
  // Down to the last row shown, then from the top back to the start.
  for (bool lWrapped = false;;) {
    // With rows A, B, C, D and a start at C that is not included, the order is D, A, B, C: the
    // start is tried last.
    if (!lIndex.isValid()) {
      // Reaching the end a second time means the start was never met, as when it lies in a
      // collapsed folder; the search stops here instead of going round forever.
      if (lWrapped)
        return QModelIndex();
      lWrapped = true;
      lIndex = lFirst;
    }
    if (lMatches(lIndex))
      return lIndex;
    if (lWrapped && lIndex == lStart)
      return QModelIndex();
    lIndex = fRowBelow(lIndex);
  }
}

void TItemViewKeys::Search(const QString& pSearch)
{
  if (pSearch.isEmpty()) {
    fSearchText.clear();
    return;
  }
  // The timer is invalid before the first key. It restarts with each key, so the limit applies to
  // the pause between two keys, not to the whole word.
  if (!fSearchTyped.isValid() || fSearchTyped.elapsed() > QApplication::keyboardInputInterval())
    fSearchText.clear();
  fSearchTyped.start();
  // A new search moves on from the current row; a longer text may stay on it.
  const bool lContinued = !fSearchText.isEmpty();
  fSearchText += pSearch;
  // Typing "a" looks from the row below the current one; a quick "b" then looks for "ab" from the
  // current row on, so "Abc" found by "a" stays current. Two quick "a" look for "aa", not for the
  // next "a".
  const QModelIndex lFound = FindByName(fSearchText, fView->currentIndex(), lContinued);
  // Without a match the current row stays, and the typed text is kept until a pause clears it.
  if (lFound.isValid())
    fView->setCurrentIndex(lFound);
}
