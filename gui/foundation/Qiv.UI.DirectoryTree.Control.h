// TDirectoryTreeControl: the tree control the directory tree is shown in, a QTreeView with
// the keys every tree of the program shares (the tree event hub):
// - Right and Left as QTreeView has them: expand, or go to the first child; collapse, or go
//   to the parent.
// - F2 with exactly one row selected edits its name (the name column's cell) in place (the item delegate, see
//   Qiv.UI.NameEditor.h); with more rows the bulk rename handler, when one is set.
// - Ctrl+V pastes (also with nothing selected); with a selection Delete, Shift+Delete
//   (without undo), Return, Alt+Return (properties), Ctrl+X and Ctrl+C run their shell
//   command through the command handler (its error shown as an error dialog); in a
//   restricted or read-only run Delete,
//   Shift+Delete and Ctrl+X do nothing and the key passes on.
// - Typing searches incrementally: the typed text, collected while keys follow each other
//   within the keyboard input interval, is compared with the same-length beginning of the
//   rows' names (EditRole of the name column) by the logical comparison (case ignored, digits as numbers),
//   from the current row down and around; the first match becomes current.
//
// - The context menu (the menu key, Shift+F10 or a right click) goes to the context menu
//   handler with a position in the viewport: the click's, or for the keyboard the bottom
//   right corner of the first selected row, one pixel in.
//
// The lists share these keys: they are trees of rows whose names may be in another column
// than the first (SetNameColumn). A flat list (a table) has them through TItemViewKeys.
//
// Rows are of uniform height, so that a folder of many rows lays out at once. Main thread.
#pragma once

#include "core/shell/Qiv.Shell.Types.Commands.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTreeView>
#include <functional>

class QMenu;

// The keys above for any item view: the view hands its key presses to KeyPress (and does
// its own handling when the key was not taken) and its keyboardSearch to Search.
class TItemViewKeys
{
public:
  // Runs the command on the selection; true when it was taken.
  using TCommandHandler = std::function<bool(const TShellCommand&)>;
  // The row shown below a row (invalid after the last).
  using TRowBelow = std::function<QModelIndex(const QModelIndex&)>;

  TItemViewKeys(QAbstractItemView* pView, TRowBelow pRowBelow);

  void SetCommandHandler(TCommandHandler pHandler) { fCommandHandler = std::move(pHandler); }
  void SetBulkRenameHandler(std::function<void()> pHandler) { fBulkRenameHandler = std::move(pHandler); }
  int NameColumn() const { return fNameColumn; }
  void SetNameColumn(int pColumn) { fNameColumn = pColumn; }
  QString SearchText() const { return fSearchText; }
  // True when the key was taken; pEditing: a name is being edited in place.
  bool KeyPress(QKeyEvent* pEvent, bool pEditing);
  void Search(const QString& pSearch);

private:
  bool RunCommand(TShellAction pAction);
  QModelIndex FindByName(const QString& pText, const QModelIndex& pStart, bool pIncludeStart) const;

  QAbstractItemView* fView;
  TRowBelow fRowBelow;
  TCommandHandler fCommandHandler;
  std::function<void()> fBulkRenameHandler;
  QString fSearchText;
  int fNameColumn = 0;
  QElapsedTimer fSearchTyped;
};

class TDirectoryTreeControl : public QTreeView
{
  Q_OBJECT

public:
  using TCommandHandler = TItemViewKeys::TCommandHandler;

  explicit TDirectoryTreeControl(QWidget* pParent = nullptr);

  void SetCommandHandler(TCommandHandler pHandler) { fKeys.SetCommandHandler(std::move(pHandler)); }
  void SetBulkRenameHandler(std::function<void()> pHandler) { fKeys.SetBulkRenameHandler(std::move(pHandler)); }
  // Shows the context menu asked for at the viewport position; none: QTreeView's own.
  void SetContextMenuHandler(std::function<void(const QPoint&)> pHandler) { fContextMenuHandler = std::move(pHandler); }
  // The control's own menu (not owned): what the window offers beside the items' commands.
  QMenu* PopupMenu() const;
  void SetPopupMenu(QMenu* pMenu);
  // The column of the names that F2 edits and typing searches (0 unless set).
  int NameColumn() const { return fKeys.NameColumn(); }
  void SetNameColumn(int pColumn) { fKeys.SetNameColumn(pColumn); }
  // The text typed so far in the incremental search.
  QString SearchText() const { return fKeys.SearchText(); }
  // A name is being edited in place.
  bool IsEditing() const { return state() == QAbstractItemView::EditingState; }

  void keyboardSearch(const QString& pSearch) override { fKeys.Search(pSearch); }

protected:
  // The rows a folder's expansion fetches from the directory tree's model arrive while
  // QTreeView lays the folder out (it asks for them after it marked the folder expanded),
  // and that layout places them: QTreeView would lay out every row of the tree once more
  // for them. Every other insertion goes the usual way.
  void rowsInserted(const QModelIndex& pParent, int pStart, int pEnd) override;
  void keyPressEvent(QKeyEvent* pEvent) override;
  void contextMenuEvent(QContextMenuEvent* pEvent) override;

private:
  TItemViewKeys fKeys;
  std::function<void(const QPoint&)> fContextMenuHandler;
  QPointer<QMenu> fPopupMenu;
};
