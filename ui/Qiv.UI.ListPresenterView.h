// TListPresenterView: the list view of a list presenter. A QTreeView over the one list
// model (TListTreeModel) of the presenter's tree:
// - the header shows the presenter's column set (ApplyColumns) and gives what the user
//   changes there back to it (widths, order); a click on a section is the presenter's
//   header click, which sorts through the presenter; the sort indicator shows the tree's
//   sort column and direction;
// - the selection is owned by the view's QItemSelectionModel and mirrored to the tree's
//   nodes (one update bracket per change, so the presenter hears one selection change);
//   a selection the presenter makes in the tree (a removed row's neighbour, select all)
//   is taken over by the selection model;
// - the delegate paints the percent columns as size bars (the bar colours are data) and
//   marks matches of a highlighter in the text, with palette roles;
// - the tree's empty-list message is drawn into an empty list.
//
// The view holds the presenter through the model (counted). Main thread only.
#pragma once

#include "presenters/lists/Qiv.Presenter.Lists.Cells.h"

#include <QItemSelection>
#include <QList>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <functional>
#include <utility>

class TListTreeModel;

// The parts of a cell's text that match what the user searches for: (start, length).
using TTextMatches = QList<std::pair<int, int>>;
using TTextHighlighter = std::function<TTextMatches(const QString& pText)>;

class TListCellDelegate : public QStyledItemDelegate
{
  Q_OBJECT

public:
  explicit TListCellDelegate(QObject* pParent = nullptr);

  void SetHighlighter(TTextHighlighter pHighlighter) { fHighlighter = std::move(pHighlighter); }
  void paint(QPainter* pPainter, const QStyleOptionViewItem& pOption, const QModelIndex& pIndex) const override;

private:
  bool PaintSizeBar(QPainter* pPainter, const QStyleOptionViewItem& pOption, const QModelIndex& pIndex) const;
  bool PaintHighlighted(QPainter* pPainter, const QStyleOptionViewItem& pOption, const QModelIndex& pIndex) const;

  TTextHighlighter fHighlighter;
};

class TListPresenterView : public QTreeView
{
  Q_OBJECT

public:
  explicit TListPresenterView(const Ref<IListPresenterCells>& pCells, QWidget* pParent = nullptr);
  ~TListPresenterView() override;

  TListTreeModel* ListModel() const { return fModel; }
  TListCellDelegate* CellDelegate() const { return fDelegate; }
  // Shows the presenter's column set in the header (captions, order, widths, visibility,
  // sort indicator).
  void ApplyColumns();
  // The header's widths and order become the column set's (screen medium).
  void TakeOverColumns();
  // Gives the sort indicator the tree's sort column and direction.
  void SyncSortIndicator();

protected:
  void paintEvent(QPaintEvent* pEvent) override;

private:
  void HeaderClicked(int pSection);
  void ViewSelectionChanged(const QItemSelection& pSelected, const QItemSelection& pDeselected);
  void TreeRowsRepainted(const QModelIndex& pTopLeft, const QModelIndex& pBottomRight);
  // The selection model takes the nodes' selection of rows pFirst..pLast of pParent, or of
  // every row.
  void TakeOverTreeSelection(const QModelIndex& pParent, int pFirst, int pLast);
  void TakeOverWholeTreeSelection();
  int SelectedRowCount() const;
  void SectionResized(int pSection, int pOldSize, int pNewSize);

  TListTreeModel* fModel;
  TListCellDelegate* fDelegate;
  bool fMirroring = false; // a selection change is passed on in either direction
  bool fApplying = false;  // the column set is being written into the header
};
