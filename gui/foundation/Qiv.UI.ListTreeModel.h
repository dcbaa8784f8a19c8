// TListTreeModel: the one item model of every list presenter. It stands over the
// presenter's TListTree and keeps nothing per row: an index carries its node, so index,
// parent, rowCount and data are answered from the node; texts, values and styles come from
// the presenter's cells (its view model) when a view asks. The main column's cells are
// editable, their EditRole the item's name (what an in-place rename starts from); while the
// tree has check boxes they are checkable, the mark the node's check state.
//
// Changes reach the model through the tree's observer hooks, as contiguous ranges: rows
// appended to the top level inside an update bracket of the tree are told as one insert
// when the bracket ends (or before any other change), a sort as one layout change (the
// only one), a repaint as one change of data. The model holds the presenter (counted),
// which holds the tree; it leaves the tree's observers when it goes.
//
// Threads: main thread only, like the tree.
#pragma once

#include "presenters/lists/Qiv.Presenter.Lists.Cells.h"

#include <QAbstractItemModel>
#include <QStringList>
#include <memory>
#include <vector>

struct TListTreeChange;

class TListTreeModel : public QAbstractItemModel
{
  Q_OBJECT

public:
  // The plain value of a cell (qlonglong), and the node of a row (TListNode*, as a
  // pointer in a quintptr).
  enum TRole { RawValueRole = Qt::UserRole + 1, NodeRole };

  explicit TListTreeModel(const Ref<IListPresenterCells>& pCells, QObject* pParent = nullptr);
  ~TListTreeModel() override;

  const Ref<IListPresenterCells>& Cells() const { return fCells; }
  TListTree* Tree() const { return fTree; }
  // The row of pNode (nil: the invalid index, the parent of the top level).
  QModelIndex IndexOf(PVirtualNode pNode, int pColumn = 0) const;
  static PVirtualNode NodeOf(const QModelIndex& pIndex);
  // Takes over the tree's header columns (their number and captions); call after the
  // presenter applied a column set.
  void SyncColumns();
  // Reads the captions of the same columns again (a column that names the kind of size
  // its shares are of follows the settings), and tells the header of those that changed.
  void SyncCaptions();
  // Tells the rows appended in the running update bracket now.
  void FlushPendingRows();

  QModelIndex index(int pRow, int pColumn, const QModelIndex& pParent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& pChild) const override;
  int rowCount(const QModelIndex& pParent = QModelIndex()) const override;
  int columnCount(const QModelIndex& pParent = QModelIndex()) const override;
  QVariant data(const QModelIndex& pIndex, int pRole = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& pIndex) const override;
  // The check mark of a row's main column, while the tree has check boxes.
  bool setData(const QModelIndex& pIndex, const QVariant& pValue, int pRole = Qt::EditRole) override;
  QVariant headerData(int pSection, Qt::Orientation pOrientation, int pRole = Qt::DisplayRole) const override;

private:
  // The tree's observer (Qiv.Presenter.Lists.Tree.h stays out of this header).
  class TTreeObserver;
  void BeforeChange(const TListTreeChange& pChange);
  void AfterChange(const TListTreeChange& pChange);
  // The rows of pChange that the model shows (the top level without the pending rows).
  bool ShownPart(const TListTreeChange& pChange, int& pFirst, int& pLast) const;
  // The captions and alignments of the tree's header columns, as the columns give them.
  void ReadColumns(QStringList& pCaptions, std::vector<Qt::Alignment>& pAlignments) const;
  QVariant StyleData(PVirtualNode pNode, int pColumn, int pRole) const;
  QVariant ImageData(PVirtualNode pNode) const;

  Ref<IListPresenterCells> fCells;
  TListTree* fTree;
  std::unique_ptr<TTreeObserver> fObserver;
  // Top-level rows the model has told of; the tree's rows beyond them are pending.
  int fShownRoots = 0;
  bool fChangeHeld = false; // the change in progress is an append that waits
  QStringList fCaptions;
  std::vector<Qt::Alignment> fAlignments;
  QModelIndexList fSortedIndexes;
  std::vector<PVirtualNode> fSortedNodes;
};
