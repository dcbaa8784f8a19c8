/*
 * Implements a tree view over a model that owns its nodes, with check boxes on the nodes and a
 * master check box in the header. The model keeps each node's row number in the node and wraps
 * every change of structure in Qt's begin and end calls, so that views and persistent indexes
 * follow. A click on a node's box passes through setData and CheckClicked to NodeCheckClicked,
 * which adjusts the master box; a click on the master box goes the other way, to
 * SetCheckStateForAll. BeginUpdate and EndUpdate bracket bulk work, and the outermost EndUpdate
 * recomputes the master box. Node pointers stay good until the node or an ancestor is deleted or
 * the model is cleared.
 */
#include "gui/foundation/Qiv.UI.VirtualTree.h"

#include "core/base/Qiv.Graphics.h"
#include "core/base/Qiv.GraphicsUtils.ColorHelper.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <algorithm>

namespace {

// TColor carries red in its lowest byte and blue in its third: 0x336699 becomes red 0x99, green
// 0x66, blue 0x33. TreeTColorOf is the inverse and drops the alpha.
QColor TreeQColorOf(TColor pColor)
{
  return QColor(pColor & 0xFF, (pColor >> 8) & 0xFF, (pColor >> 16) & 0xFF);
}

TColor TreeTColorOf(const QColor& pColor)
{
  return static_cast<TColor>(pColor.red()) | (static_cast<TColor>(pColor.green()) << 8) |
         (static_cast<TColor>(pColor.blue()) << 16);
}

// Rows of the default height, the sort column tinted by the header.
class TVirtualTreeItemDelegate : public QStyledItemDelegate
{
public:
  TVirtualTreeItemDelegate(TVirtualStringTreeEx* pTree)
      : QStyledItemDelegate(pTree)
      , fTree(pTree)
  {
  }
  QSize sizeHint(const QStyleOptionViewItem& pOption, const QModelIndex& pIndex) const override
  {
    QSize lSize = QStyledItemDelegate::sizeHint(pOption, pIndex);
    // The default height is a minimum; a row whose content needs more keeps its own height.
    lSize.setHeight(std::max(lSize.height(), TVirtualStringTreeEx::cDefaultNodeHeight));
    return lSize;
  }
  void paint(QPainter* pPainter, const QStyleOptionViewItem& pOption, const QModelIndex& pIndex) const override
  {
    // The tint is filled before the base class paints, so that text, check box and selection come
    // out on top of it.
    const TVTHeaderEx* lHeader = fTree->Header();
    if (lHeader->ColorizeSortColumn() && lHeader->isSortIndicatorShown() &&
        pIndex.column() == lHeader->sortIndicatorSection() && pIndex.column() < fTree->Nodes()->ColumnCount()) {
      // The tree's background reduced by 4 %.
      const TColor lBase = TreeTColorOf(fTree->palette().color(QPalette::Base));
      pPainter->fillRect(pOption.rect, TreeQColorOf(TColorHelper::GetReducedColor(lBase, 0.04)));
    }
    QStyledItemDelegate::paint(pPainter, pOption, pIndex);
  }

private:
  TVirtualStringTreeEx* fTree;
};

} // namespace

// --- TVirtualTreeModel -----------------------------------------------------------------

TVirtualTreeModel::TVirtualTreeModel(QObject* pParent)
    : QAbstractItemModel(pParent)
    , fRoot(std::make_unique<TVirtualNode>())
{
}

// At least one column always remains. Going from 3 to 5 announces the insertion of columns 3 to 4,
// from 5 to 2 the removal of 2 to 4. The nodes' texts are not cut, so those of a removed column
// show again if the count grows back.
void TVirtualTreeModel::SetColumnCount(int pValue)
{
  pValue = std::max(1, pValue);
  if (pValue == fColumnCount)
    return;
  if (pValue > fColumnCount) {
    beginInsertColumns(QModelIndex(), fColumnCount, pValue - 1);
    fColumnCount = pValue;
    endInsertColumns();
  } else {
    beginRemoveColumns(QModelIndex(), pValue, fColumnCount - 1);
    fColumnCount = pValue;
    endRemoveColumns();
  }
}

// Brings the cached row numbers from pFrom on into line with the child list. IndexOf trusts these
// numbers without searching, so this has to run after every change of order and before views are
// told that the change is done.
void TVirtualTreeModel::Renumber(TVirtualNode* pParent, int pFrom)
{
  for (int lRow = pFrom; lRow < pParent->ChildCount(); ++lRow)
    pParent->fChildren[lRow]->fRow = lRow;
}

// A null parent means the top level. The returned pointer survives later additions, because the
// list holds owning pointers and moves just those when it grows.
TVirtualNode* TVirtualTreeModel::AddChild(TVirtualNode* pParent, const QStringList& pTexts)
{
  TVirtualNode* lParent = pParent ? pParent : fRoot.get();
  const int lRow = lParent->ChildCount();
  // For the root, IndexOf gives an invalid index, which is how Qt names the top level.
  beginInsertRows(IndexOf(lParent), lRow, lRow);
  auto lNode = std::make_unique<TVirtualNode>();
  lNode->Texts = pTexts;
  lNode->fParent = lParent;
  lNode->fRow = lRow;
  TVirtualNode* lResult = lNode.get();
  lParent->fChildren.push_back(std::move(lNode));
  endInsertRows();
  return lResult;
}

void TVirtualTreeModel::DeleteNode(TVirtualNode* pNode)
{
  if (!pNode || pNode == fRoot.get())
    return;
  // Parent and row are read now, since the erase below frees the node with its whole subtree.
  TVirtualNode* lParent = pNode->fParent;
  const int lRow = pNode->fRow;
  beginRemoveRows(IndexOf(lParent), lRow, lRow);
  lParent->fChildren.erase(lParent->fChildren.begin() + lRow);
  // Deleting row 2 of 5 turns the former rows 3 and 4 into 2 and 3.
  Renumber(lParent, lRow);
  endRemoveRows();
}

// Frees all nodes but keeps the root, the column count and the header texts. The reset invalidates
// persistent indexes, so a view's selection and expansion go with them.
void TVirtualTreeModel::Clear()
{
  beginResetModel();
  fRoot->fChildren.clear();
  endResetModel();
}

// Moves a node with its subtree to the end of pTarget's children, or next to pTarget as a sibling.
// The node object itself is kept, so pointers to it stay valid. Requests that make no sense are
// dropped without any signal.
void TVirtualTreeModel::MoveTo(TVirtualNode* pNode, TVirtualNode* pTarget, TAttachMode pMode)
{
  if (!pNode || !pTarget || pNode == fRoot.get())
    return;
  // Walking up from the target finds whether it is the node itself or lies below it; such a move
  // would cut the subtree off from the root.
  for (const TVirtualNode* lUp = pTarget; lUp; lUp = lUp->fParent)
    if (lUp == pNode)
      return;
  TVirtualNode* lNewParent = pMode == amAddChildLast ? pTarget : pTarget->fParent;
  // Just the root has no parent, and nothing can be placed before or after it.
  if (!lNewParent)
    return;
  // The destination is counted while the node still sits in its old place, as beginMoveRows
  // expects it.
  int lDestination = pMode == amAddChildLast   ? lNewParent->ChildCount()
                     : pMode == amInsertBefore ? pTarget->fRow
                                               : pTarget->fRow + 1;
  TVirtualNode* lOldParent = pNode->fParent;
  const int lSource = pNode->fRow;
  // Both values mean the place the node already has, before itself or before its next sibling; Qt
  // does not accept them as a move.
  if (lOldParent == lNewParent && (lDestination == lSource || lDestination == lSource + 1))
    return;
  beginMoveRows(IndexOf(lOldParent), lSource, lSource, IndexOf(lNewParent), lDestination);
  // Ownership is taken out before the erase, which would otherwise destroy the node.
  std::unique_ptr<TVirtualNode> lOwned = std::move(lOldParent->fChildren[lSource]);
  lOldParent->fChildren.erase(lOldParent->fChildren.begin() + lSource);
  // Taking the node out shifts later siblings up by one. Moving A after C in A, B, C, D starts
  // with source 0 and destination 3; after the erase the destination is 2, giving B, C, A, D.
  if (lOldParent == lNewParent && lDestination > lSource)
    --lDestination;
  lOwned->fParent = lNewParent;
  lNewParent->fChildren.insert(lNewParent->fChildren.begin() + lDestination, std::move(lOwned));
  Renumber(lOldParent, 0);
  if (lNewParent != lOldParent)
    Renumber(lNewParent, 0);
  endMoveRows();
}

// Reorders the child lists but leaves the row numbers stale, so it is to be called from Sort,
// which renumbers afterwards.
void TVirtualTreeModel::SortChildren(TVirtualNode* pParent, int pColumn, Qt::SortOrder pOrder, bool pRecursive)
{
  // Equal texts keep their order in both directions, since descending order turns the comparison
  // round and does not reverse the list. A node with no text in the column compares as an empty
  // string.
  std::stable_sort(
      pParent->fChildren.begin(), pParent->fChildren.end(),
      [pColumn, pOrder](const std::unique_ptr<TVirtualNode>& pLeft, const std::unique_ptr<TVirtualNode>& pRight) {
        const int lOrder = QString::localeAwareCompare(pLeft->Texts.value(pColumn), pRight->Texts.value(pColumn));
        return pOrder == Qt::AscendingOrder ? lOrder < 0 : lOrder > 0;
      });
  for (auto& lChild : pParent->fChildren)
    if (pRecursive)
      SortChildren(lChild.get(), pColumn, pOrder, true);
}

// Sorts the children of pParent, or of the root for null, and with pRecursive all levels below.
// Persistent indexes carry row numbers, so they are noted as nodes before the sort and built anew
// after it; this keeps selection, current row and expansion on the same nodes.
void TVirtualTreeModel::Sort(TVirtualNode* pParent, int pColumn, Qt::SortOrder pOrder, bool pRecursive)
{
  TVirtualNode* lParent = pParent ? pParent : fRoot.get();
  Q_EMIT layoutAboutToBeChanged();
  const QModelIndexList lBefore = persistentIndexList();
  // Node and column together identify a cell whatever its row becomes.
  QList<std::pair<TVirtualNode*, int>> lKept;
  lKept.reserve(lBefore.size());
  for (const QModelIndex& lIndex : lBefore)
    lKept.append({NodeOf(lIndex), lIndex.column()});
  SortChildren(lParent, pColumn, pOrder, pRecursive);
  // Rows of every sorted level, renumbered from the new order.
  QList<TVirtualNode*> lLevels{lParent};
  // The list grows while it is walked, level by level, hence the loop by position. Without
  // pRecursive it holds pParent's level alone.
  for (qsizetype lAt = 0; lAt < lLevels.size(); ++lAt) {
    Renumber(lLevels[lAt], 0);
    if (pRecursive || lAt == 0)
      for (int lRow = 0; pRecursive && lRow < lLevels[lAt]->ChildCount(); ++lRow)
        lLevels.append(lLevels[lAt]->Child(lRow));
  }
  QModelIndexList lAfter;
  lAfter.reserve(lKept.size());
  // Has to follow the renumbering, because IndexOf reads the new row from the node. The order
  // matches lBefore entry by entry, as changePersistentIndexList requires.
  for (const auto& [lNode, lColumn] : lKept)
    lAfter.append(IndexOf(lNode, lColumn));
  changePersistentIndexList(lBefore, lAfter);
  Q_EMIT layoutChanged();
}

// Stores the state and repaints the box, but does not emit CheckClicked: that signal is kept for
// setData, so a change made by code is not taken for a click. pNode must not be null.
void TVirtualTreeModel::SetCheckState(TVirtualNode* pNode, TCheckState pState)
{
  if (pNode->CheckState == pState)
    return;
  pNode->CheckState = pState;
  const QModelIndex lIndex = IndexOf(pNode);
  Q_EMIT dataChanged(lIndex, lIndex, {Qt::CheckStateRole});
}

void TVirtualTreeModel::SetCheckType(TVirtualNode* pNode, TCheckType pType)
{
  if (pNode->CheckType == pType)
    return;
  pNode->CheckType = pType;
  const QModelIndex lIndex = IndexOf(pNode);
  Q_EMIT dataChanged(lIndex, lIndex, {Qt::CheckStateRole});
}

// Lists every node but the root, each parent ahead of its children: A with A1 and A2, then B,
// gives A, A1, A2, B. A subtree is thus one unbroken run of the list, which FullExpand relies on.
QList<TVirtualNode*> TVirtualTreeModel::AllNodes() const
{
  QList<TVirtualNode*> lNodes;
  QList<TVirtualNode*> lStack;
  // Rows are pushed last to first, because the stack hands back the latest entry first.
  for (int lRow = fRoot->ChildCount() - 1; lRow >= 0; --lRow)
    lStack.append(fRoot->Child(lRow));
  while (!lStack.isEmpty()) {
    TVirtualNode* lNode = lStack.takeLast();
    lNodes.append(lNode);
    for (int lRow = lNode->ChildCount() - 1; lRow >= 0; --lRow)
      lStack.append(lNode->Child(lRow));
  }
  return lNodes;
}

int TVirtualTreeModel::TotalCount() const
{
  // Walks the whole tree on each call, so it is better not called inside a loop over the nodes.
  return static_cast<int>(AllNodes().size());
}

QModelIndex TVirtualTreeModel::IndexOf(const TVirtualNode* pNode, int pColumn) const
{
  // Null and the root share the invalid index; the root is never shown as a row.
  if (!pNode || pNode == fRoot.get())
    return {};
  return createIndex(pNode->fRow, pColumn, const_cast<TVirtualNode*>(pNode));
}

TVirtualNode* TVirtualTreeModel::NodeOf(const QModelIndex& pIndex) const
{
  // The reverse of IndexOf: an invalid index leads to the root, so callers such as index and
  // rowCount treat the top level like any other parent.
  return pIndex.isValid() ? static_cast<TVirtualNode*>(pIndex.internalPointer()) : fRoot.get();
}

QModelIndex TVirtualTreeModel::index(int pRow, int pColumn, const QModelIndex& pParent) const
{
  const TVirtualNode* lParent = NodeOf(pParent);
  if (pRow < 0 || pRow >= lParent->ChildCount() || pColumn < 0 || pColumn >= fColumnCount)
    return {};
  return createIndex(pRow, pColumn, lParent->Child(pRow));
}

QModelIndex TVirtualTreeModel::parent(const QModelIndex& pChild) const
{
  if (!pChild.isValid())
    return {};
  // A top-level node has the root as its parent, and that comes out as the invalid index Qt
  // expects.
  return IndexOf(NodeOf(pChild)->fParent);
}

int TVirtualTreeModel::rowCount(const QModelIndex& pParent) const
{
  // By Qt's convention children hang under the first column; the other cells of a row report none.
  if (pParent.isValid() && pParent.column() != 0)
    return 0;
  return NodeOf(pParent)->ChildCount();
}

int TVirtualTreeModel::columnCount(const QModelIndex&) const
{
  return fColumnCount;
}

QVariant TVirtualTreeModel::data(const QModelIndex& pIndex, int pRole) const
{
  if (!pIndex.isValid())
    return {};
  const TVirtualNode* lNode = NodeOf(pIndex);
  // A column beyond the node's texts reads as an empty string.
  if (pRole == Qt::DisplayRole || pRole == Qt::EditRole)
    return lNode->Texts.value(pIndex.column());
  if (pRole == Qt::CheckStateRole && pIndex.column() == 0 && lNode->CheckType == ctCheckBox)
    return QtCheckStateOf(lNode->CheckState);
  return {};
}

// The way in for what the user does in the view: ticking a box in column 0 or editing a text. A
// box that is disabled, or a node without one, falls through and the call returns false.
bool TVirtualTreeModel::setData(const QModelIndex& pIndex, const QVariant& pValue, int pRole)
{
  if (!pIndex.isValid())
    return false;
  TVirtualNode* lNode = NodeOf(pIndex);
  if (pRole == Qt::CheckStateRole && pIndex.column() == 0 && lNode->CheckType == ctCheckBox &&
      !IsDisabledCheckState(lNode->CheckState)) {
    // Any value other than Qt::Checked, partially checked included, unticks the box.
    SetCheckState(lNode, pValue.toInt() == Qt::Checked ? csCheckedNormal : csUncheckedNormal);
    // Emitted after the state is stored, since NodeCheckClicked reads it from the node.
    Q_EMIT CheckClicked(lNode);
    return true;
  }
  if (pRole == Qt::EditRole) {
    // Pads the list up to the column: writing column 3 of a node with one text adds three empty
    // ones first.
    while (lNode->Texts.size() <= pIndex.column())
      lNode->Texts.append(QString());
    lNode->Texts[pIndex.column()] = pValue.toString();
    Q_EMIT dataChanged(pIndex, pIndex, {Qt::DisplayRole, Qt::EditRole});
    return true;
  }
  return false;
}

Qt::ItemFlags TVirtualTreeModel::flags(const QModelIndex& pIndex) const
{
  // The invalid index stands for the empty area, which takes drops as well.
  if (!pIndex.isValid())
    return Qt::ItemIsDropEnabled;
  Qt::ItemFlags lFlags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
  const TVirtualNode* lNode = NodeOf(pIndex);
  // The same conditions as in setData, so a box the view offers for clicking is one setData will
  // accept.
  if (pIndex.column() == 0 && lNode->CheckType == ctCheckBox && !IsDisabledCheckState(lNode->CheckState))
    lFlags |= Qt::ItemIsUserCheckable;
  return lFlags;
}

QVariant TVirtualTreeModel::headerData(int pSection, Qt::Orientation pOrientation, int pRole) const
{
  if (pOrientation == Qt::Horizontal && pRole == Qt::DisplayRole && pSection >= 0 && pSection < fColumnCount)
    return fHeaderTexts.value(pSection);
  return QAbstractItemModel::headerData(pSection, pOrientation, pRole);
}

bool TVirtualTreeModel::setHeaderData(int pSection, Qt::Orientation pOrientation, const QVariant& pValue, int pRole)
{
  if (pOrientation != Qt::Horizontal || pRole != Qt::EditRole || pSection < 0 || pSection >= fColumnCount)
    return false;
  // Captions are filled up with empty strings when a later section is named first.
  while (fHeaderTexts.size() <= pSection)
    fHeaderTexts.append(QString());
  fHeaderTexts[pSection] = pValue.toString();
  Q_EMIT headerDataChanged(pOrientation, pSection, pSection);
  return true;
}

// --- TVTHeaderEx -----------------------------------------------------------------------

TVTHeaderEx::TVTHeaderEx(QWidget* pParent)
    : QHeaderView(Qt::Horizontal, pParent)
{
  setSectionsClickable(true);
  setHighlightSections(true);
  // The body has to be repainted too, because the item delegate tints the column the sort
  // indicator points at.
  connect(this, &QHeaderView::sortIndicatorChanged, this, [this] {
    if (auto* lView = qobject_cast<QAbstractItemView*>(parentWidget()))
      lView->viewport()->update();
  });
}

void TVTHeaderEx::SetColorizeSortColumn(bool pValue)
{
  if (fColorizeSortColumn == pValue)
    return;
  fColorizeSortColumn = pValue;
  if (auto* lView = qobject_cast<QAbstractItemView*>(parentWidget()))
    lView->viewport()->update();
}

void TVTHeaderEx::SetHasMasterCheckbox(bool pValue)
{
  if (fHasMasterCheckbox == pValue)
    return;
  fHasMasterCheckbox = pValue;
  viewport()->update();
}

void TVTHeaderEx::SetMasterCheckState(TCheckState pValue)
{
  if (fMasterCheckState == pValue)
    return;
  fMasterCheckState = pValue;
  viewport()->update();
}

// The first call counts even if the column stays the same: it also turns on the room for the box
// that initStyleOptionForIndex makes in the caption. Until then the header leaves the caption
// where it is.
void TVTHeaderEx::SetMasterColumn(int pColumn)
{
  if (fMasterColumn == pColumn && fRoomForMasterCheckbox)
    return;
  fMasterColumn = pColumn;
  fRoomForMasterCheckbox = true;
  viewport()->update();
}

void TVTHeaderEx::initStyleOptionForIndex(QStyleOptionHeader* pOption, int pLogicalIndex) const
{
  QHeaderView::initStyleOptionForIndex(pOption, pLogicalIndex);
  // A section that already has an icon keeps it, and no room is made for the box there.
  if (!fHasMasterCheckbox || !fRoomForMasterCheckbox || pLogicalIndex != fMasterColumn || !pOption->icon.isNull())
    return;
  // An empty picture of the box's width (and a gap) before the caption: the box is drawn there.
  const QSize lBox = MasterCheckboxRect().size();
  QPixmap lRoom(lBox.width() + 2, lBox.height());
  lRoom.fill(Qt::transparent);
  pOption->icon = QIcon(lRoom);
}

// Used for painting, for hit testing and for the caption's room, so the three agree. The position
// comes from the section's place in the viewport and so follows scrolling; a box 16 high in a
// header of 24 gets top 4.
QRect TVTHeaderEx::MasterCheckboxRect() const
{
  QStyleOptionButton lOption;
  lOption.initFrom(this);
  const QRect lIndicator = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &lOption, this);
  const int lLeft = sectionViewportPosition(fMasterColumn) + 4;
  return QRect(QPoint(lLeft, (height() - lIndicator.height()) / 2), lIndicator.size());
}

void TVTHeaderEx::paintSection(QPainter* pPainter, const QRect& pRect, int pLogicalIndex) const
{
  // The section goes first, background and caption, since it would otherwise cover the box.
  QHeaderView::paintSection(pPainter, pRect, pLogicalIndex);
  if (pLogicalIndex != fMasterColumn || !fHasMasterCheckbox)
    return;
  QStyleOptionButton lOption;
  lOption.initFrom(this);
  lOption.rect = MasterCheckboxRect();
  const Qt::CheckState lState = QtCheckStateOf(fMasterCheckState);
  lOption.state |= lState == Qt::Checked            ? QStyle::State_On
                   : lState == Qt::PartiallyChecked ? QStyle::State_NoChange
                                                    : QStyle::State_Off;
  // The box paints over the section's caption start: the caption is indented in the model
  // (or by the header, in a master column set). The section's drawing leaves the painter
  // clipped to nothing: the box clips to the section.
  pPainter->save();
  // This clip replaces the one left behind by the section, and restore() brings that back for the
  // caller.
  pPainter->setClipRect(pRect);
  style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &lOption, pPainter, this);
  pPainter->restore();
}

void TVTHeaderEx::mousePressEvent(QMouseEvent* pEvent)
{
  if (fHasMasterCheckbox && pEvent->button() == Qt::LeftButton &&
      MasterCheckboxRect().contains(pEvent->position().toPoint())) {
    // A mixed box becomes checked, like an unchecked one; just a checked box becomes unchecked.
    const TCheckState lNew = QtCheckStateOf(fMasterCheckState) == Qt::Checked ? csUncheckedNormal : csCheckedNormal;
    SetMasterCheckState(lNew);
    // The tree answers this signal by setting all nodes that are not disabled.
    Q_EMIT MasterCheckboxClicked(lNew);
    pEvent->accept();
    // The base class does not see this press, so a click on the box does not count as one on the
    // section, which could change the sorting.
    return;
  }
  QHeaderView::mousePressEvent(pEvent);
}

// --- TVirtualStringTreeEx --------------------------------------------------------------

TVirtualStringTreeEx::TVirtualStringTreeEx(QWidget* pParent)
    : QTreeView(pParent)
    , fModel(new TVirtualTreeModel(this))
    , fHeader(new TVTHeaderEx(this))
{
  fHeader->setStretchLastSection(true);
  setHeader(fHeader);
  setModel(fModel);
  setItemDelegate(new TVirtualTreeItemDelegate(this));
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setMouseTracking(true); // hot tracking
  setAllColumnsShowFocus(true);
  connect(fModel, &TVirtualTreeModel::CheckClicked, this, &TVirtualStringTreeEx::NodeCheckClicked);
  connect(fHeader, &TVTHeaderEx::MasterCheckboxClicked, this,
          [this](TCheckState pState) { SetCheckStateForAll(pState); });
  // An accessible name given by hand stays; the derived one follows the object name.
  connect(this, &QObject::objectNameChanged, this, [this](const QString& pName) {
    // The last derived name is remembered to tell it from one given by hand: a current name that
    // is neither empty nor the derived one is left alone.
    if (accessibleName().isEmpty() || accessibleName() == fDerivedAccessibleName) {
      fDerivedAccessibleName = AccessibleNameOf(pName);
      setAccessibleName(fDerivedAccessibleName);
    }
  });
}

void TVirtualStringTreeEx::SetShowMasterCheckbox(bool pValue)
{
  fShowMasterCheckbox = pValue;
  fHeader->SetHasMasterCheckbox(pValue);
  if (pValue)
    fHeader->SetMasterCheckState(GetOverallCheckState());
}

// Calls nest through a counter, and the first one stops the repainting. Each call needs its
// EndUpdate, also when an exception passes, or the tree stays frozen.
void TVirtualStringTreeEx::BeginUpdate()
{
  if (fUpdateCount++ == 0)
    setUpdatesEnabled(false);
}

void TVirtualStringTreeEx::EndUpdate()
{
  // A surplus call is ignored, and inner calls just count down.
  if (fUpdateCount == 0 || --fUpdateCount > 0)
    return;
  setUpdatesEnabled(true);
  // NodeCheckClicked does nothing during an update, and changes made by code send no click, so the
  // master box catches up here.
  if (fShowMasterCheckbox)
    fHeader->SetMasterCheckState(GetOverallCheckState());
}

// Leaves disabled nodes as they are and gives a node without a box one. The master box is not
// recomputed here; calls placed between BeginUpdate and EndUpdate get that at the end.
void TVirtualStringTreeEx::SetChecked(TVirtualNode* pItem, bool pValue)
{
  if (!pItem || pItem->CheckState == csUncheckedDisabled || pItem->CheckState == csCheckedDisabled)
    return;
  if (pItem->CheckType == ctNone)
    fModel->SetCheckType(pItem, ctCheckBox);
  fModel->SetCheckState(pItem, pValue ? csCheckedNormal : csUncheckedNormal);
}

// A disabled checked node does not count as checked here, nor therefore in CheckedCount.
bool TVirtualStringTreeEx::Checked(const TVirtualNode* pItem) const
{
  return pItem && (pItem->CheckState == csCheckedNormal || pItem->CheckState == csCheckedPressed);
}

int TVirtualStringTreeEx::CheckedCount() const
{
  const QList<TVirtualNode*> lNodes = fModel->AllNodes();
  return static_cast<int>(
      std::count_if(lNodes.begin(), lNodes.end(), [this](const TVirtualNode* pNode) { return Checked(pNode); }));
}

int TVirtualStringTreeEx::UnCheckedCount() const
{
  const QList<TVirtualNode*> lNodes = fModel->AllNodes();
  // Counts csUncheckedNormal alone, so with mixed, pressed or disabled nodes CheckedCount and this
  // count do not add up to the total.
  return static_cast<int>(std::count_if(
      lNodes.begin(), lNodes.end(), [](const TVirtualNode* pNode) { return pNode->CheckState == csUncheckedNormal; }));
}

void TVirtualStringTreeEx::Checkall()
{
  SetCheckStateForAll(csCheckedNormal);
}

// Covers nodes in collapsed branches and those without a box as well; disabled ones keep their
// state. The update bracket spares a repaint per node.
void TVirtualStringTreeEx::SetCheckStateForAll(TCheckState pState)
{
  BeginUpdate();
  for (TVirtualNode* lNode : fModel->AllNodes())
    if (!IsDisabledCheckState(lNode->CheckState))
      fModel->SetCheckState(lNode, pState);
  EndUpdate();
}

// Gives the state all nodes share, or csMixedNormal as soon as one differs from the first. States
// are compared exactly, so csCheckedNormal beside csCheckedDisabled is mixed. An empty tree counts
// as unchecked.
TCheckState TVirtualStringTreeEx::GetOverallCheckState() const
{
  const QList<TVirtualNode*> lNodes = fModel->AllNodes();
  if (lNodes.isEmpty())
    return csUncheckedNormal;
  const TCheckState lFirst = lNodes.first()->CheckState;
  for (const TVirtualNode* lNode : lNodes)
    if (lNode->CheckState != lFirst)
      return csMixedNormal;
  return lFirst;
}

// Adjusts the master box after one click, walking all states just where needed. A checked or
// unchecked master that the new state contradicts must become mixed, which needs no look at the
// other nodes.
void TVirtualStringTreeEx::NodeCheckClicked(TVirtualNode* pNode)
{
  if (IsUpdating() || !fShowMasterCheckbox)
    return;
  fHeader->SetHasMasterCheckbox(true);
  const TCheckState lNew = pNode->CheckState;
  const TCheckState lMaster = fHeader->MasterCheckState();
  // A lone node has no others to differ from, so the master takes over its state.
  if (fModel->RootNode()->ChildCount() == 1 && fModel->TotalCount() == 1)
    fHeader->SetMasterCheckState(lNew);
  else if ((lMaster == csCheckedNormal && lNew != csCheckedNormal) ||
           (lMaster == csUncheckedNormal && lNew != csUncheckedNormal))
    fHeader->SetMasterCheckState(csMixedNormal);
  else if (lMaster == csMixedNormal)
    fHeader->SetMasterCheckState(GetOverallCheckState());
}

// Selects the rows that can be reached without expanding anything: children of a collapsed node
// are passed over. The rows are added to the present selection.
void TVirtualStringTreeEx::SelectAll()
{
  QItemSelection lSelection;
  QList<TVirtualNode*> lStack;
  for (int lRow = 0; lRow < fModel->RootNode()->ChildCount(); ++lRow)
    lStack.append(fModel->RootNode()->Child(lRow));
  while (!lStack.isEmpty()) {
    TVirtualNode* lNode = lStack.takeLast();
    lSelection.select(fModel->IndexOf(lNode, 0), fModel->IndexOf(lNode, fModel->ColumnCount() - 1));
    if (IsExpanded(lNode))
      for (int lRow = 0; lRow < lNode->ChildCount(); ++lRow)
        lStack.append(lNode->Child(lRow));
  }
  selectionModel()->select(lSelection, QItemSelectionModel::Select);
}

void TVirtualStringTreeEx::InvertSelection()
{
  // Toggling could leave several rows selected, which the other selection modes do not allow.
  if (selectionMode() != QAbstractItemView::ExtendedSelection && selectionMode() != QAbstractItemView::MultiSelection)
    return;
  BeginUpdate();
  QItemSelection lToggle;
  // Unlike SelectAll, this includes the rows inside collapsed nodes.
  for (TVirtualNode* lNode : fModel->AllNodes())
    lToggle.select(fModel->IndexOf(lNode, 0), fModel->IndexOf(lNode, fModel->ColumnCount() - 1));
  selectionModel()->select(lToggle, QItemSelectionModel::Toggle);
  EndUpdate();
}

void TVirtualStringTreeEx::ClearSelection()
{
  selectionModel()->clearSelection();
}

bool TVirtualStringTreeEx::IsSelected(const TVirtualNode* pNode) const
{
  return selectionModel()->isSelected(fModel->IndexOf(pNode));
}

void TVirtualStringTreeEx::SetSelected(TVirtualNode* pNode, bool pValue)
{
  selectionModel()->select(fModel->IndexOf(pNode),
                           (pValue ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                               QItemSelectionModel::Rows);
}

// The nodes come in tree order, not in the order they were selected, and include those hidden in
// collapsed branches. Each call walks the whole tree.
QList<TVirtualNode*> TVirtualStringTreeEx::SelectedNodes() const
{
  QList<TVirtualNode*> lSelected;
  for (TVirtualNode* lNode : fModel->AllNodes())
    if (IsSelected(lNode))
      lSelected.append(lNode);
  return lSelected;
}

bool TVirtualStringTreeEx::IsNodeSelected() const
{
  // Asks the selection model directly and so avoids the walk SelectedNodes makes.
  return selectionModel()->hasSelection();
}

int TVirtualStringTreeEx::UnSelectedCount() const
{
  return fModel->TotalCount() - static_cast<int>(SelectedNodes().size());
}

// Sorts by the column and direction the header shows. Null sorts the whole tree with all its
// levels, a node just its direct children.
void TVirtualStringTreeEx::SortTree(TVirtualNode* pNode)
{
  fModel->Sort(pNode, fHeader->sortIndicatorSection(), fHeader->sortIndicatorOrder(), pNode == nullptr);
}

bool TVirtualStringTreeEx::IsExpanded(const TVirtualNode* pNode) const
{
  return isExpanded(fModel->IndexOf(pNode));
}

bool TVirtualStringTreeEx::HasNonExpandedItems() const
{
  for (const TVirtualNode* lNode : fModel->AllNodes())
    if (lNode->ChildCount() > 0 && !IsExpanded(lNode))
      return true;
  return false;
}

// Opens the ancestors so that pNode's row can show; pNode itself is not expanded.
void TVirtualStringTreeEx::ExpandTo(TVirtualNode* pNode)
{
  if (!pNode || fModel->TotalCount() <= 1)
    return;
  BeginUpdate();
  // Stops below the root, which has no index to expand.
  for (TVirtualNode* lUp = pNode->Parent(); lUp && lUp != fModel->RootNode(); lUp = lUp->Parent())
    expand(fModel->IndexOf(lUp));
  EndUpdate();
}

// Expands pNode's subtree, or the whole tree for null, with steps on the progress dialog if there
// is one. A cancel ends the walk and leaves open what was expanded so far.
void TVirtualStringTreeEx::FullExpand(TVirtualNode* pNode)
{
  const Ref<IQivProgressControl> lProgress = fProgressDialog;
  if (lProgress) {
    // A maximum set beforehand by the caller is kept.
    if (lProgress->GetMax() < 1)
      lProgress->SetMax(fModel->TotalCount());
    lProgress->Show();
  }
  const auto lClose = [&lProgress] {
    if (lProgress)
      lProgress->Close();
  };
  if (fModel->TotalCount() <= 1) {
    lClose();
    return;
  }
  // The walk covers pNode and everything up to the next sibling of it or of an ancestor.
  const QList<TVirtualNode*> lAll = fModel->AllNodes();
  qsizetype lFrom = 0;
  qsizetype lTo = lAll.size();
  // In the list A, A1, A2, B the walk for A starts at 0 and stops at B, position 3. A2 has no next
  // sibling, so the search climbs to A, finds B again, and the walk covers position 2 alone. With
  // nothing following, it runs to the end.
  if (pNode) {
    lFrom = lAll.indexOf(pNode);
    const TVirtualNode* lStop = nullptr;
    for (const TVirtualNode* lUp = pNode; lUp && lUp != fModel->RootNode() && !lStop; lUp = lUp->Parent())
      if (lUp->Row() + 1 < lUp->Parent()->ChildCount())
        lStop = lUp->Parent()->Child(lUp->Row() + 1);
    if (lStop)
      lTo = lAll.indexOf(const_cast<TVirtualNode*>(lStop));
  }
  BeginUpdate();
  try {
    for (qsizetype lAt = lFrom; lAt >= 0 && lAt < lTo; ++lAt) {
      if (lAll[lAt]->ChildCount() > 0 && !IsExpanded(lAll[lAt]))
        expand(fModel->IndexOf(lAll[lAt]));
      if (lProgress) {
        if (lProgress->IsCancellationRequested())
          break;
        // One step per node visited, whether or not it had to be expanded.
        lProgress->StepIt(1, QString(), QString());
      }
    }
  } catch (...) {
    // The update count and the dialog have to be put right before the exception goes on, or the
    // tree would stay without repaints.
    EndUpdate();
    lClose();
    throw;
  }
  EndUpdate();
  lClose();
}

void TVirtualStringTreeEx::ExpandSelected(bool pExpand)
{
  // The list is taken once beforehand, so expanding or collapsing does not disturb the loop.
  const QList<TVirtualNode*> lSelected = SelectedNodes();
  const Ref<IQivProgressControl> lProgress = fProgressDialog;
  BeginUpdate();
  if (lProgress) {
    lProgress->SetMax(static_cast<int32_t>(lSelected.size()));
    lProgress->Show();
  }
  for (TVirtualNode* lNode : lSelected) {
    setExpanded(fModel->IndexOf(lNode), pExpand);
    if (lProgress) {
      // Rows handled before a cancel keep their new state.
      if (lProgress->IsCancellationRequested())
        break;
      lProgress->StepIt(1, QString(), QString());
    }
  }
  if (lProgress)
    lProgress->Close();
  EndUpdate();
}

bool TVirtualStringTreeEx::IsScrollBarVisible(bool pVertical) const
{
  return (pVertical ? verticalScrollBar() : horizontalScrollBar())->isVisible();
}

int TVirtualStringTreeEx::GetScrollBarWidth(bool pVertical) const
{
  // Asked of the style, so the width is also known while the bar is hidden.
  return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr,
                              pVertical ? verticalScrollBar() : horizontalScrollBar());
}

// Turns a control's name into readable words: underscores become spaces, and a space goes between
// a small and a capital letter. "btnOpenFile" gives "btn Open File"; a run of capitals stays
// together, "viewURLList" giving "view URLList".
QString TVirtualStringTreeEx::AccessibleNameOf(const QString& pControlName)
{
  static const QRegularExpression sCamelCase(QStringLiteral("([a-z])([A-Z])"));
  QString lName = pControlName;
  lName.replace(QLatin1Char('_'), QLatin1Char(' '));
  return lName.replace(sCamelCase, QStringLiteral("\\1 \\2"));
}

void TVirtualStringTreeEx::keyPressEvent(QKeyEvent* pEvent)
{
  // With several rows selected, Right expands and Left collapses all of them; the base class then
  // still gets the key for its usual handling of the current row.
  if ((pEvent->key() == Qt::Key_Right || pEvent->key() == Qt::Key_Left) && SelectedNodes().size() > 1)
    ExpandSelected(pEvent->key() == Qt::Key_Right);
  QTreeView::keyPressEvent(pEvent);
}

void TVirtualStringTreeEx::SetEmptyListMessage(const QString& pValue)
{
  fEmptyListMessage = pValue;
  viewport()->update();
}

// Writes the message over the empty tree, after the base class has painted so that it is not
// covered. One top-level node is enough to suppress it.
void TVirtualStringTreeEx::paintEvent(QPaintEvent* pEvent)
{
  QTreeView::paintEvent(pEvent);
  if (fEmptyListMessage.isEmpty() || fModel->RootNode()->ChildCount() > 0)
    return;
  QPainter lPainter(viewport());
  lPainter.setPen(palette().color(QPalette::PlaceholderText));
  // Six pixels are kept free on each side, so a viewport 200 wide wraps the text at 188.
  lPainter.drawText(viewport()->rect().adjusted(6, 6, -6, -6), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                    fEmptyListMessage);
}
