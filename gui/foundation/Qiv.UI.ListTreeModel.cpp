#include "gui/foundation/Qiv.UI.ListTreeModel.h"

#include "gui/foundation/Qiv.UI.GraphicsUtils.h"
#include "gui/foundation/Qiv.UI.ImageList.h"
#include "model/Qiv.ModelSettings.h"
#include "presenters/lists/Qiv.Presenter.Lists.Tree.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QIcon>
#include <QPalette>
#include <algorithm>
#include <cstdlib>

class TListTreeModel::TTreeObserver : public IListTreeObserver
{
public:
  explicit TTreeObserver(TListTreeModel* pModel)
      : fModel(pModel)
  {
  }
  void BeforeChange(const TListTreeChange& pChange) override { fModel->BeforeChange(pChange); }
  void AfterChange(const TListTreeChange& pChange) override { fModel->AfterChange(pChange); }

private:
  TListTreeModel* fModel;
};

TListTreeModel::TListTreeModel(const Ref<IListPresenterCells>& pCells, QObject* pParent)
    : QAbstractItemModel(pParent)
    , fCells(pCells)
    , fTree(pCells ? pCells->GetListTree() : nullptr)
    , fObserver(std::make_unique<TTreeObserver>(this))
{
  if (!fTree)
    return;
  fShownRoots = fTree->RootNodeCount();
  SyncColumns();
  fTree->AddObserver(fObserver.get());
}

TListTreeModel::~TListTreeModel()
{
  if (fTree)
    fTree->RemoveObserver(fObserver.get());
}

// ---- rows ------------------------------------------------------------------------------------

QModelIndex TListTreeModel::IndexOf(PVirtualNode pNode, int pColumn) const
{
  if (!pNode)
    return QModelIndex();
  return createIndex(static_cast<int>(pNode->Index), pColumn, pNode);
}

PVirtualNode TListTreeModel::NodeOf(const QModelIndex& pIndex)
{
  return pIndex.isValid() ? static_cast<PVirtualNode>(pIndex.internalPointer()) : nullptr;
}

QModelIndex TListTreeModel::index(int pRow, int pColumn, const QModelIndex& pParent) const
{
  if (pRow < 0 || pColumn < 0 || pColumn >= fCaptions.size() || (pParent.isValid() && pParent.column() != 0))
    return QModelIndex();
  if (PVirtualNode lParent = NodeOf(pParent)) {
    if (static_cast<size_t>(pRow) >= lParent->Children.size())
      return QModelIndex();
    return createIndex(pRow, pColumn, lParent->Children[static_cast<size_t>(pRow)].get());
  }
  if (pRow >= fShownRoots)
    return QModelIndex();
  return createIndex(pRow, pColumn, fTree->RootNode(pRow));
}

QModelIndex TListTreeModel::parent(const QModelIndex& pChild) const
{
  const PVirtualNode lNode = NodeOf(pChild);
  return lNode ? IndexOf(lNode->Parent) : QModelIndex();
}

int TListTreeModel::rowCount(const QModelIndex& pParent) const
{
  if (!fTree)
    return 0;
  if (!pParent.isValid())
    return fShownRoots;
  // A flat list answers without reading the node: a view's layout asks about every row,
  // and the nodes lie scattered in memory.
  if (pParent.column() != 0 || fTree->TotalCount() == fTree->RootNodeCount())
    return 0;
  return static_cast<int>(NodeOf(pParent)->Children.size());
}

int TListTreeModel::columnCount(const QModelIndex&) const
{
  return static_cast<int>(fCaptions.size());
}

Qt::ItemFlags TListTreeModel::flags(const QModelIndex& pIndex) const
{
  if (!pIndex.isValid())
    return Qt::NoItemFlags;
  Qt::ItemFlags lFlags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // The names can be edited in place (the view's name editor decides which rows), and carry
  // the check boxes of a tree that has them.
  if (pIndex.column() == fTree->MainColumn()) {
    lFlags |= Qt::ItemIsEditable;
    // A disabled mark (a locked row) shows but does not change on a click.
    const PVirtualNode lNode = NodeOf(pIndex);
    if (fTree->CheckSupport() && !(lNode && IsDisabledCheckState(lNode->CheckState)))
      lFlags |= Qt::ItemIsUserCheckable;
  }
  return lFlags;
}

bool TListTreeModel::setData(const QModelIndex& pIndex, const QVariant& pValue, int pRole)
{
  const PVirtualNode lNode = NodeOf(pIndex);
  if (pRole != Qt::CheckStateRole || !lNode || !fTree->CheckSupport() || pIndex.column() != fTree->MainColumn() ||
      IsDisabledCheckState(lNode->CheckState))
    return false;
  // The tree repaints the node, which the model passes on as a change of the row.
  fTree->SetCheckState(lNode, pValue.value<Qt::CheckState>() == Qt::Checked ? csCheckedNormal : csUncheckedNormal);
  return true;
}

// ---- cells -----------------------------------------------------------------------------------

QVariant TListTreeModel::data(const QModelIndex& pIndex, int pRole) const
{
  const PVirtualNode lNode = NodeOf(pIndex);
  if (!lNode || !lNode->Data)
    return QVariant();
  const int lColumn = pIndex.column();
  switch (pRole) {
  case Qt::DisplayRole:
  case Qt::ToolTipRole: return fCells->GetText(lNode, lColumn, TModelSettings::Current()->SizeFormat);
  case Qt::AccessibleTextRole: {
    // An empty cell is read out by its column's name.
    const QString lText = fCells->GetText(lNode, lColumn, TModelSettings::Current()->SizeFormat);
    return lText.isEmpty() ? fCaptions.value(lColumn) : lText;
  }
  case Qt::EditRole:
    // The name column's item name, which an in-place rename starts from.
    if (lColumn == fTree->MainColumn())
      if (const Ref<IHierarchicalObject> lObject = Supports<IHierarchicalObject>(lNode->Data))
        return lObject->GetObjectName();
    return QVariant();
  case RawValueRole: return QVariant::fromValue<qlonglong>(fCells->GetCellValue(lNode, lColumn));
  case NodeRole: return QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(lNode));
  case Qt::TextAlignmentRole:
    return static_cast<size_t>(lColumn) < fAlignments.size() ? QVariant::fromValue(fAlignments[lColumn]) : QVariant();
  case Qt::CheckStateRole:
    if (lColumn != fTree->MainColumn() || !fTree->CheckSupport())
      return QVariant();
    return QtCheckStateOf(lNode->CheckState);
  case Qt::FontRole:
  case Qt::ForegroundRole:
  case Qt::BackgroundRole: return StyleData(lNode, lColumn, pRole);
  case Qt::DecorationRole: return lColumn == fTree->MainColumn() ? ImageData(lNode) : QVariant();
  default: return QVariant();
  }
}

QVariant TListTreeModel::ImageData(PVirtualNode pNode) const
{
  // The row's icon at the height of the text, from the image list the view model names.
  TImageIndex lIndex = -1;
  Ref<IInterface> lImages;
  fCells->GetCellImage(pNode, ikNormal, QFontMetrics(qApp->font()).height(), lIndex, lImages);
  const Ref<IQivImageListReference> lReference = Supports<IQivImageListReference>(lImages);
  if (lIndex < 0 || !lReference || !lReference->ImageList())
    return QVariant();
  const QIcon lIcon = lReference->ImageList()->Icon(lIndex);
  return lIcon.isNull() ? QVariant() : QVariant(lIcon);
}

QVariant TListTreeModel::StyleData(PVirtualNode pNode, int pColumn, int pRole) const
{
  // The view model changes what a canvas would start with: the window's text on the
  // window's colour, no style.
  TCustomStyleSettings lStyles;
  lStyles.FontColor = clWindowText;
  lStyles.BackGroundColor = clWindow;
  fCells->GetCellStyle(pNode, pColumn, lStyles);
  const QPalette lPalette = qApp->palette();
  const bool lOwnBackground = lStyles.BackGroundColor != clWindow;
  if (pRole == Qt::BackgroundRole)
    return lOwnBackground ? QVariant(QBrush(ResolvedColor(lStyles.BackGroundColor, lPalette))) : QVariant();
  if (pRole == Qt::ForegroundRole) {
    if (lStyles.FontColor == clWindowText && !lOwnBackground)
      return QVariant();
    // The view model's colour, or the palette's text on a background of its own, made
    // readable on that background (the list's colour without one).
    const QColor lBackground =
        lOwnBackground ? ResolvedColor(lStyles.BackGroundColor, lPalette) : lPalette.color(QPalette::Base);
    const QColor lWanted = ResolvedColor(lStyles.FontColor, lPalette);
    return QVariant(ReadableTextColor(lBackground, lWanted, lPalette));
  }
  if (lStyles.FontStyle.IsEmpty())
    return QVariant();
  QFont lFont;
  lFont.setBold(lStyles.FontStyle.Contains(fsBold));
  lFont.setItalic(lStyles.FontStyle.Contains(fsItalic));
  lFont.setUnderline(lStyles.FontStyle.Contains(fsUnderline));
  lFont.setStrikeOut(lStyles.FontStyle.Contains(fsStrikeOut));
  return lFont;
}

// ---- columns ---------------------------------------------------------------------------------

QVariant TListTreeModel::headerData(int pSection, Qt::Orientation pOrientation, int pRole) const
{
  if (pOrientation != Qt::Horizontal || pSection < 0 || pSection >= fCaptions.size())
    return QVariant();
  if (pRole == Qt::DisplayRole || pRole == Qt::ToolTipRole)
    return fCaptions.at(pSection);
  if (pRole == Qt::TextAlignmentRole && static_cast<size_t>(pSection) < fAlignments.size())
    return QVariant::fromValue(fAlignments[pSection]);
  return QVariant();
}

void TListTreeModel::ReadColumns(QStringList& pCaptions, std::vector<Qt::Alignment>& pAlignments) const
{
  const TMetaDataArray& lIds = fTree->HeaderColumns();
  const Ref<IViewTypeColumns> lColumns = fCells->GetColumns();
  for (const TShellColumnId& lId : lIds) {
    Ref<IColumn> lColumn;
    if (lColumns && lColumns->TryGetValue(lId, lColumn) && lColumn) {
      pCaptions.append(lColumn->GetCaption());
      // Cells and captions alike stand in the middle of their row: without a vertical part
      // a cell's text sits at the top of a row taller than the font, where the first row
      // meets the header.
      const TAlignment lAlignment = lColumn->GetAlignment();
      pAlignments.push_back((lAlignment == taRightJustify ? Qt::AlignRight
                             : lAlignment == taCenter     ? Qt::AlignHCenter
                                                          : Qt::AlignLeft) |
                            Qt::AlignVCenter);
    } else {
      pCaptions.append(TMetaDataHelper::GetCaption(lId));
      pAlignments.push_back(Qt::AlignLeft | Qt::AlignVCenter);
    }
  }
}

void TListTreeModel::SyncColumns()
{
  if (!fTree)
    return;
  QStringList lCaptions;
  std::vector<Qt::Alignment> lAlignments;
  ReadColumns(lCaptions, lAlignments);
  const int lOld = static_cast<int>(fCaptions.size());
  const int lNew = static_cast<int>(lCaptions.size());
  if (lNew > lOld) {
    beginInsertColumns(QModelIndex(), lOld, lNew - 1);
    fCaptions = lCaptions;
    fAlignments = lAlignments;
    endInsertColumns();
  } else if (lNew < lOld) {
    beginRemoveColumns(QModelIndex(), lNew, lOld - 1);
    fCaptions = lCaptions;
    fAlignments = lAlignments;
    endRemoveColumns();
  } else {
    fCaptions = lCaptions;
    fAlignments = lAlignments;
  }
  if (lNew > 0) {
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, lNew - 1);
    if (fShownRoots > 0)
      Q_EMIT dataChanged(index(0, 0), index(fShownRoots - 1, lNew - 1));
  }
}

void TListTreeModel::SyncCaptions()
{
  if (!fTree)
    return;
  QStringList lCaptions;
  std::vector<Qt::Alignment> lAlignments;
  ReadColumns(lCaptions, lAlignments);
  // Another set of columns is taken over by SyncColumns, with the header's sizes.
  if (lCaptions.size() != fCaptions.size())
    return;
  int lFirst = -1;
  int lLast = -1;
  for (int i = 0; i < lCaptions.size(); ++i)
    if (lCaptions.at(i) != fCaptions.at(i)) {
      if (lFirst < 0)
        lFirst = i;
      lLast = i;
    }
  if (lFirst < 0)
    return;
  fCaptions = lCaptions;
  Q_EMIT headerDataChanged(Qt::Horizontal, lFirst, lLast);
}

// ---- changes ---------------------------------------------------------------------------------

void TListTreeModel::FlushPendingRows()
{
  const int lCount = fTree ? fTree->RootNodeCount() : 0;
  if (lCount <= fShownRoots)
    return;
  beginInsertRows(QModelIndex(), fShownRoots, lCount - 1);
  fShownRoots = lCount;
  endInsertRows();
}

bool TListTreeModel::ShownPart(const TListTreeChange& pChange, int& pFirst, int& pLast) const
{
  pFirst = pChange.First;
  pLast = pChange.Last;
  if (!pChange.Parent)
    pLast = std::min(pLast, fShownRoots - 1);
  return pFirst <= pLast;
}

void TListTreeModel::BeforeChange(const TListTreeChange& pChange)
{
  fChangeHeld = false;
  // An append to the top level inside an update bracket waits for the bracket's end, so
  // that a fill is told as one insert.
  if (pChange.Kind == lcAdd && !pChange.Parent && fTree->UpdateCount() > 0) {
    fChangeHeld = true;
    return;
  }
  // A repaint inside the bracket leaves the pending rows pending; anything else tells them.
  if (pChange.Kind != lcInvalidate || fTree->UpdateCount() == 0)
    FlushPendingRows();
  const QModelIndex lParent = IndexOf(pChange.Parent);
  int lFirst = 0;
  int lLast = 0;
  switch (pChange.Kind) {
  case lcAdd: beginInsertRows(lParent, pChange.First, pChange.Last); break;
  case lcDelete:
  case lcClear:
    if (ShownPart(pChange, lFirst, lLast))
      beginRemoveRows(lParent, lFirst, lLast);
    else
      fChangeHeld = true;
    break;
  case lcSort: {
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    fSortedIndexes = persistentIndexList();
    fSortedNodes.clear();
    fSortedNodes.reserve(static_cast<size_t>(fSortedIndexes.size()));
    for (const QModelIndex& lIndex : fSortedIndexes)
      fSortedNodes.push_back(NodeOf(lIndex));
    break;
  }
  case lcInvalidate: break;
  }
}

void TListTreeModel::AfterChange(const TListTreeChange& pChange)
{
  if (std::exchange(fChangeHeld, false))
    return;
  switch (pChange.Kind) {
  case lcAdd:
    if (!pChange.Parent)
      fShownRoots = fTree->RootNodeCount();
    endInsertRows();
    break;
  case lcDelete:
  case lcClear:
    if (!pChange.Parent)
      fShownRoots = fTree->RootNodeCount();
    endRemoveRows();
    break;
  case lcSort: {
    QModelIndexList lNew;
    lNew.reserve(fSortedIndexes.size());
    for (qsizetype i = 0; i < fSortedIndexes.size(); ++i)
      lNew.append(IndexOf(fSortedNodes[static_cast<size_t>(i)], fSortedIndexes.at(i).column()));
    changePersistentIndexList(fSortedIndexes, lNew);
    fSortedIndexes.clear();
    fSortedNodes.clear();
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    break;
  }
  case lcInvalidate: {
    int lFirst = 0;
    int lLast = 0;
    const int lColumns = columnCount();
    if (lColumns > 0 && ShownPart(pChange, lFirst, lLast)) {
      const QModelIndex lParent = IndexOf(pChange.Parent);
      Q_EMIT dataChanged(index(lFirst, 0, lParent), index(lLast, lColumns - 1, lParent));
    } else if (!pChange.Parent && fShownRoots == 0) {
      // An empty list has no cell to repaint: the views repaint their area, where the
      // list's empty text stands (no row moves).
      Q_EMIT layoutAboutToBeChanged();
      Q_EMIT layoutChanged();
    }
    break;
  }
  }
}
