// TListTableControl: the control a flat list is shown in, a QTableView that behaves as the
// program's trees do (TDirectoryTreeControl): the same keys (TItemViewKeys), rows selected
// whole, Left and Right scroll sideways, no grid, the header's captions at the left.
//
// It keeps no record per row beyond its row header's section size (the vertical header is
// hidden, every row is of the one height of the first row), where a QTreeView lays out a
// record of some 40 bytes for every row. Main thread.
#pragma once

#include "gui/foundation/Qiv.UI.DirectoryTree.Control.h"

#include <QTableView>

class TListTableControl : public QTableView
{
  Q_OBJECT

public:
  using TCommandHandler = TItemViewKeys::TCommandHandler;

  explicit TListTableControl(QWidget* pParent = nullptr);

  void SetCommandHandler(TCommandHandler pHandler) { fKeys.SetCommandHandler(std::move(pHandler)); }
  void SetBulkRenameHandler(std::function<void()> pHandler) { fKeys.SetBulkRenameHandler(std::move(pHandler)); }
  int NameColumn() const { return fKeys.NameColumn(); }
  void SetNameColumn(int pColumn) { fKeys.SetNameColumn(pColumn); }
  QString SearchText() const { return fKeys.SearchText(); }
  bool IsEditing() const { return state() == QAbstractItemView::EditingState; }

  void keyboardSearch(const QString& pSearch) override { fKeys.Search(pSearch); }
  void setModel(QAbstractItemModel* pModel) override;
  void reset() override;

protected:
  void keyPressEvent(QKeyEvent* pEvent) override;
  QModelIndex moveCursor(CursorAction pAction, Qt::KeyboardModifiers pModifiers) override;
  void rowsInserted(const QModelIndex& pParent, int pStart, int pEnd) override;
  void changeEvent(QEvent* pEvent) override;
  // Every row takes the first row's height (again after the delegate's height changed).
  void FitRowHeight();

private:
  TItemViewKeys fKeys;
};
