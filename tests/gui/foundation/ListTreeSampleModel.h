// A stand-in, for tests and window samples, of the list views' item model: the top-level
// rows of a list presenter's tree (TListTree), with the presenter's cell texts as the
// display role, told of the tree's changes through its observer hooks. Flat: rows have no
// children here. Main thread.
#pragma once

#include "model/Qiv.ModelSettings.h"
#include "presenters/lists/Qiv.Presenter.Details.h"

#include <QAbstractItemModel>
#include <QTreeView>

namespace ListViewSample {

class TListTreeModel : public QAbstractItemModel, public IListTreeObserver
{
public:
  TListTreeModel(const Ref<TQivDetailsListPresenter>& pPresenter, QObject* pParent)
      : QAbstractItemModel(pParent)
      , fPresenter(pPresenter)
      , fTree(pPresenter->GetView())
  {
    fTree->AddObserver(this);
  }
  ~TListTreeModel() override { fTree->RemoveObserver(this); }

  QModelIndex index(int pRow, int pColumn, const QModelIndex& pParent = QModelIndex()) const override
  {
    if (pParent.isValid() || pRow < 0 || pRow >= fTree->RootNodeCount() || pColumn < 0 || pColumn >= columnCount())
      return QModelIndex();
    return createIndex(pRow, pColumn, fTree->RootNode(pRow));
  }
  QModelIndex parent(const QModelIndex&) const override { return QModelIndex(); }
  int rowCount(const QModelIndex& pParent = QModelIndex()) const override
  {
    return pParent.isValid() ? 0 : fTree->RootNodeCount();
  }
  int columnCount(const QModelIndex& pParent = QModelIndex()) const override
  {
    return pParent.isValid() ? 0 : static_cast<int>(fTree->HeaderColumns().size());
  }
  QVariant data(const QModelIndex& pIndex, int pRole = Qt::DisplayRole) const override
  {
    if (!pIndex.isValid() || pRole != Qt::DisplayRole)
      return QVariant();
    const PVirtualNode lNode = static_cast<PVirtualNode>(pIndex.internalPointer());
    const Ref<IViewModelProvider<IHierarchicalElement>> lModel = fPresenter->GetViewModelProvider();
    if (!lNode->Data || !lModel)
      return QVariant();
    return lModel->GetText(lNode->Data, fTree->HeaderColumns().at(pIndex.column()),
                           fPresenter->GetCurrentHierarchicalObject(), TModelSettings::Current()->SizeFormat);
  }
  QVariant headerData(int pSection, Qt::Orientation pOrientation, int pRole = Qt::DisplayRole) const override
  {
    if (pOrientation != Qt::Horizontal || pRole != Qt::DisplayRole || pSection < 0 || pSection >= columnCount())
      return QVariant();
    return TMetaDataHelper::GetCaption(fTree->HeaderColumns().at(pSection));
  }

  // ---- IListTreeObserver: the top level's changes in the shape of the model's signals
  void BeforeChange(const TListTreeChange& pChange) override
  {
    if (pChange.Parent)
      return;
    switch (pChange.Kind) {
    case lcAdd: beginInsertRows(QModelIndex(), pChange.First, pChange.Last); break;
    case lcDelete: beginRemoveRows(QModelIndex(), pChange.First, pChange.Last); break;
    case lcClear: beginResetModel(); break;
    case lcSort:
      Q_EMIT layoutAboutToBeChanged();
      fMoving = persistentIndexList();
      break;
    case lcInvalidate: break;
    }
  }
  void AfterChange(const TListTreeChange& pChange) override
  {
    if (pChange.Parent)
      return;
    switch (pChange.Kind) {
    case lcAdd: endInsertRows(); break;
    case lcDelete: endRemoveRows(); break;
    case lcClear: endResetModel(); break;
    case lcSort: {
      // The nodes stay; each persistent index follows its node to the node's new row.
      QModelIndexList lMoved;
      for (const QModelIndex& lIndex : std::as_const(fMoving)) {
        const PVirtualNode lNode = static_cast<PVirtualNode>(lIndex.internalPointer());
        lMoved.append(createIndex(fTree->IndexOf(lNode), lIndex.column(), lNode));
      }
      changePersistentIndexList(fMoving, lMoved);
      fMoving.clear();
      Q_EMIT layoutChanged();
      break;
    }
    case lcInvalidate:
      // An empty range (a new empty text of a list without rows) has no cell to tell of.
      if (columnCount() > 0 && pChange.First <= pChange.Last)
        Q_EMIT dataChanged(index(pChange.First, 0), index(pChange.Last, columnCount() - 1));
      break;
    }
  }

private:
  const Ref<TQivDetailsListPresenter> fPresenter;
  TListTree* const fTree;
  QModelIndexList fMoving; // the persistent indexes during a sort
};

// A plain view of a list presenter's rows (the factory the preview asks for its list).
inline QAbstractItemView* MakeListTreeView(const Ref<TQivDetailsListPresenter>& pPresenter, QWidget* pParent)
{
  auto* lView = new QTreeView(pParent);
  lView->setRootIsDecorated(false);
  lView->setUniformRowHeights(true);
  lView->setModel(new TListTreeModel(pPresenter, lView));
  return lView;
}

} // namespace ListViewSample
