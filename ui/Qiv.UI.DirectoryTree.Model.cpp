#include "ui/Qiv.UI.DirectoryTree.Model.h"

#include "core/threading/ThreadPool.h"
#include "model/Korvalin.Folder.Interfaces.h"
#include "model/Qiv.ScanRoots.Interfaces.h"
#include "presenters/viewmodels/Qiv.ViewModels.Base.h"
#include "ui/Qiv.UI.GraphicsUtils.h"
#include "ui/Qiv.UI.Resources.h"

#include <QApplication>
#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <algorithm>
#include <cmath>

TDirectoryTreeModel::TDirectoryTreeModel()
    : fSelection(new QItemSelectionModel(this, this))
{
  if (QApplication::instance() && qobject_cast<QApplication*>(QApplication::instance())) {
    fFolderIcon = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    fFileIcon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
  }
}

TDirectoryTreeModel::~TDirectoryTreeModel()
{
  qDeleteAll(fNodes);
}

void TDirectoryTreeModel::AttachView(QTreeView* pView)
{
  if (fView && fView != pView && fView->model() == this)
    fView->setModel(nullptr);
  fView = pView;
  if (!pView)
    return;
  pView->setModel(this);
  // setModel made a selection model of its own: ours is the one the presenter reads.
  QItemSelectionModel* const lMade = pView->selectionModel();
  pView->setSelectionModel(fSelection);
  if (lMade && lMade != fSelection)
    lMade->deleteLater();
}

void TDirectoryTreeModel::SetDetailColumns(const QList<TShellColumnId>& pColumns)
{
  beginResetModel();
  fDetailColumns = pColumns;
  endResetModel();
}

TShellColumnId TDirectoryTreeModel::ColumnId(int pColumn) const
{
  if (pColumn <= 0 || pColumn > fDetailColumns.size())
    return Own(vt_Name);
  return fDetailColumns.at(pColumn - 1);
}

// ---- nodes ------------------------------------------------------------------------------

TDirectoryTreeModel::TNode* TDirectoryTreeModel::Find(const Ref<IHierarchicalElement>& pElement) const
{
  if (!pElement)
    return nullptr;
  return fNodes.value(ObjectIdentity(pElement.get()), nullptr);
}

std::vector<TDirectoryTreeModel::TNode*>& TDirectoryTreeModel::ChildrenOf(TNode* pNode)
{
  if (!pNode)
    return fTop;
  if (!pNode->Children)
    pNode->Children = std::make_unique<std::vector<TNode*>>();
  return *pNode->Children;
}

const std::vector<TDirectoryTreeModel::TNode*>* TDirectoryTreeModel::ChildrenOf(const TNode* pNode) const
{
  return pNode ? pNode->Children.get() : &fTop;
}

QModelIndex TDirectoryTreeModel::IndexOfNode(const TNode* pNode, int pColumn) const
{
  if (!pNode || pNode->Row >= ShownOf(pNode->Parent))
    return QModelIndex();
  return createIndex(pNode->Row, pColumn, const_cast<TNode*>(pNode));
}

QModelIndex TDirectoryTreeModel::IndexOf(const Ref<IHierarchicalElement>& pElement, int pColumn)
{
  TNode* const lNode = Find(pElement);
  if (lNode && lNode->Row >= ShownOf(lNode->Parent))
    Flush(lNode->Parent);
  return IndexOfNode(lNode, pColumn);
}

Ref<IHierarchicalElement> TDirectoryTreeModel::ElementOf(const QModelIndex& pIndex) const
{
  if (!pIndex.isValid() || pIndex.model() != this)
    return nullptr;
  return NodeOf(pIndex)->Element;
}

void TDirectoryTreeModel::Flush(TNode* pParent)
{
  // Rows exist only under a folder in the model: a folder outside it is flushed with its
  // own parent's rows.
  if (pParent && pParent->Row >= ShownOf(pParent->Parent)) {
    if (IsFetched(pParent->Parent))
      Flush(pParent->Parent);
    return;
  }
  std::vector<TNode*>& lChildren = ChildrenOf(pParent);
  const int lShown = ShownOf(pParent);
  const int lCount = int(lChildren.size());
  if (lCount <= lShown)
    return;
  beginInsertRows(IndexOfNode(pParent), lShown, lCount - 1);
  (pParent ? pParent->Shown : fTopShown) = lCount;
  endInsertRows();
  // Fetched folders among the new rows bring the rows that waited for them.
  for (int lRow = lShown; lRow < lCount && lRow < int(lChildren.size()); ++lRow)
    if (TNode* const lChild = lChildren[size_t(lRow)]; lChild->Fetched && lChild->Children)
      Flush(lChild);
}

void TDirectoryTreeModel::FlushPending()
{
  std::vector<TNode*> lParents;
  lParents.swap(fPendingParents);
  for (TNode* lParent : lParents)
    // A folder removed meanwhile left the list (ForgetSubtree).
    Flush(lParent);
}

void TDirectoryTreeModel::ScheduleFlush()
{
  if (fFlushQueued)
    return;
  fFlushQueued = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        fFlushQueued = false;
        FlushPending();
      },
      Qt::QueuedConnection);
}

bool TDirectoryTreeModel::HasNode(const Ref<IHierarchicalElement>& pElement)
{
  return Find(pElement) != nullptr;
}

void TDirectoryTreeModel::AddNode(const Ref<IHierarchicalElement>& pElement, uint8_t pStates)
{
  IInterface* const lIdentity = ObjectIdentity(pElement.get());
  if (!lIdentity || fNodes.contains(lIdentity))
    return;
  AppendNode(Ref<IHierarchicalElement>(pElement), lIdentity, pStates, Find(pElement->GetParent()));
}

void TDirectoryTreeModel::AddNodes(std::vector<std::pair<Ref<IHierarchicalElement>, uint8_t>>& pNodes)
{
  fNodes.reserve(fNodes.size() + qsizetype(pNodes.size()));
  const IHierarchicalElement* lLastParent = nullptr;
  TNode* lParentNode = nullptr;
  bool lReserved = false;
  for (auto& [lElement, lStates] : pNodes) {
    IInterface* const lIdentity = ObjectIdentity(lElement.get());
    if (!lIdentity || fNodes.contains(lIdentity))
      continue;
    // Siblings come in runs: their parent is looked up once per run.
    const Ref<IHierarchicalElement> lParent = lElement->GetParent();
    if (!lParent || lParent.get() != lLastParent) {
      lLastParent = lParent.get();
      lParentNode = Find(lParent);
      // The first run is the folder's own children, nearly always all of them.
      if (!lReserved) {
        std::vector<TNode*>& lSiblings = ChildrenOf(lParentNode);
        lSiblings.reserve(lSiblings.size() + pNodes.size());
        lReserved = true;
      }
    }
    AppendNode(std::move(lElement), lIdentity, lStates, lParentNode);
  }
  pNodes.clear();
}

void TDirectoryTreeModel::AppendNode(Ref<IHierarchicalElement>&& pElement, IInterface* pIdentity, uint8_t pStates,
                                     TNode* pParent)
{
  auto* lNode = new TNode;
  lNode->Element = std::move(pElement);
  lNode->Parent = pParent;
  lNode->Sequence = fNextSequence++;
  lNode->States = uint8_t(pStates & ~StateBit(vsSelected) & ~StateBit(vsExpanded));
  fNodes.insert(pIdentity, lNode);
  std::vector<TNode*>& lSiblings = ChildrenOf(lNode->Parent);
  lNode->Row = int(lSiblings.size());
  lSiblings.push_back(lNode);
  if (!IsFetched(lNode->Parent)) {
    // The view learns of the rows when it fetches the folder; until then the button (of a
    // folder the view has a row of: one still waiting for its own insert has none to draw).
    if (const QModelIndex lParentRow = IndexOfNode(lNode->Parent); lSiblings.size() == 1 && lParentRow.isValid())
      Q_EMIT dataChanged(lParentRow, lParentRow);
    return;
  }
  if (lNode->Parent == fFetching && fFetching)
    return; // fetchMore inserts them together
  if (std::find(fPendingParents.begin(), fPendingParents.end(), lNode->Parent) == fPendingParents.end())
    fPendingParents.push_back(lNode->Parent);
  ScheduleFlush();
}

void TDirectoryTreeModel::ForgetSubtree(TNode* pNode, QList<Ref<IHierarchicalElement>>& pRemoved)
{
  if (pNode->Children)
    for (TNode* lChild : *pNode->Children)
      ForgetSubtree(lChild, pRemoved);
  fPendingParents.erase(std::remove(fPendingParents.begin(), fPendingParents.end(), pNode), fPendingParents.end());
  if (fFetching == pNode)
    fFetching = nullptr;
  fNodes.remove(ObjectIdentity(pNode->Element.get()));
  pRemoved.append(pNode->Element);
  delete pNode;
}

QList<Ref<IHierarchicalElement>> TDirectoryTreeModel::RemoveNode(const Ref<IHierarchicalElement>& pElement)
{
  QList<Ref<IHierarchicalElement>> lRemoved;
  TNode* const lNode = Find(pElement);
  if (!lNode)
    return lRemoved;
  TNode* const lParent = lNode->Parent;
  std::vector<TNode*>& lSiblings = ChildrenOf(lParent);
  const int lRow = lNode->Row;
  const bool lInModel = lRow < ShownOf(lParent);
  if (lInModel)
    beginRemoveRows(IndexOfNode(lParent), lRow, lRow);
  lSiblings.erase(lSiblings.begin() + lRow);
  for (int lIndex = lRow; lIndex < int(lSiblings.size()); ++lIndex)
    lSiblings[size_t(lIndex)]->Row = lIndex;
  if (lInModel)
    --(lParent ? lParent->Shown : fTopShown);
  ForgetSubtree(lNode, lRemoved);
  if (lInModel)
    endRemoveRows();
  return lRemoved;
}

void TDirectoryTreeModel::Clear()
{
  beginResetModel();
  fPendingParents.clear();
  fFetching = nullptr;
  fTop.clear();
  fTopShown = 0;
  qDeleteAll(fNodes);
  fNodes.clear();
  endResetModel();
}

void TDirectoryTreeModel::NodeChanged(const Ref<IHierarchicalElement>& pElement)
{
  const TNode* const lNode = Find(pElement);
  const QModelIndex lFirst = IndexOfNode(lNode);
  if (lFirst.isValid())
    Q_EMIT dataChanged(lFirst, IndexOfNode(lNode, columnCount() - 1));
}

bool TDirectoryTreeModel::ExpandedInView(const TNode* pNode) const
{
  // The view marks a folder expanded before it asks for its rows: the presenter, asked to
  // fill them, is to see it closed until it has.
  if (pNode == fFetching)
    return false;
  if (fView) {
    const QModelIndex lIndex = IndexOfNode(pNode);
    return lIndex.isValid() && fView->isExpanded(lIndex);
  }
  return (pNode->States & StateBit(vsExpanded)) != 0;
}

bool TDirectoryTreeModel::GetState(const Ref<IHierarchicalElement>& pElement, TViewState pState)
{
  if (pState == vsSelected)
    return IsSelected(pElement);
  const TNode* const lNode = Find(pElement);
  if (!lNode)
    return false;
  if (pState == vsExpanded)
    return ExpandedInView(lNode);
  return (lNode->States & StateBit(pState)) != 0;
}

void TDirectoryTreeModel::SetState(const Ref<IHierarchicalElement>& pElement, TViewState pState, bool pEnable)
{
  if (pState == vsSelected) {
    SetSelected(pElement, pEnable);
    return;
  }
  TNode* const lNode = Find(pElement);
  if (!lNode)
    return;
  const uint8_t lBefore = lNode->States;
  lNode->States = pEnable ? uint8_t(lNode->States | StateBit(pState)) : uint8_t(lNode->States & ~StateBit(pState));
  switch (pState) {
  case vsExpanded: {
    if (pEnable) {
      // The rows of an expanded folder are in the model.
      lNode->Fetched = true;
      Flush(lNode);
    }
    const QModelIndex lIndex = IndexOfNode(lNode);
    if (fView && lIndex.isValid() && lNode != fFetching && fView->isExpanded(lIndex) != pEnable)
      fView->setExpanded(lIndex, pEnable);
    return;
  }
  case vsVisible:
    if (fView && lBefore != lNode->States) {
      const QModelIndex lIndex = IndexOfNode(lNode);
      if (lIndex.isValid())
        fView->setRowHidden(lIndex.row(), lIndex.parent(), !pEnable);
    }
    return;
  case vsExpandable:
    if (lBefore != lNode->States) {
      const QModelIndex lIndex = IndexOfNode(lNode);
      if (lIndex.isValid())
        Q_EMIT dataChanged(lIndex, lIndex);
    }
    return;
  default: return;
  }
}

int TDirectoryTreeModel::ChildCount(const Ref<IHierarchicalElement>& pElement)
{
  const TNode* const lNode = Find(pElement);
  return lNode && lNode->Children ? int(lNode->Children->size()) : 0;
}

QList<Ref<IHierarchicalElement>> TDirectoryTreeModel::Elements()
{
  std::vector<const TNode*> lNodes;
  lNodes.reserve(size_t(fNodes.size()));
  for (const TNode* lNode : std::as_const(fNodes))
    lNodes.push_back(lNode);
  std::sort(lNodes.begin(), lNodes.end(),
            [](const TNode* pLeft, const TNode* pRight) { return pLeft->Sequence < pRight->Sequence; });
  QList<Ref<IHierarchicalElement>> lResult;
  lResult.reserve(qsizetype(lNodes.size()));
  for (const TNode* lNode : lNodes)
    lResult.append(lNode->Element);
  return lResult;
}

// ---- selection ----------------------------------------------------------------------------

bool TDirectoryTreeModel::IsSelected(const Ref<IHierarchicalElement>& pElement)
{
  const QModelIndex lIndex = IndexOfNode(Find(pElement));
  return lIndex.isValid() && fSelection->isSelected(lIndex);
}

void TDirectoryTreeModel::SetSelected(const Ref<IHierarchicalElement>& pElement, bool pSelected)
{
  const QModelIndex lIndex = IndexOf(pElement);
  if (!lIndex.isValid())
    return;
  if (!pSelected) {
    fSelection->select(lIndex, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    return;
  }
  // A single selection takes the focus with it.
  if (!fSelection->hasSelection())
    fSelection->setCurrentIndex(lIndex, QItemSelectionModel::Select | QItemSelectionModel::Rows);
  else
    fSelection->select(lIndex, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

int TDirectoryTreeModel::SelectedCount()
{
  return int(fSelection->selectedRows().size());
}

QList<Ref<IHierarchicalElement>> TDirectoryTreeModel::SelectedElements()
{
  std::vector<const TNode*> lNodes;
  for (const QModelIndex& lIndex : fSelection->selectedRows())
    lNodes.push_back(NodeOf(lIndex));
  std::sort(lNodes.begin(), lNodes.end(),
            [](const TNode* pLeft, const TNode* pRight) { return pLeft->Sequence < pRight->Sequence; });
  QList<Ref<IHierarchicalElement>> lResult;
  for (const TNode* lNode : lNodes)
    lResult.append(lNode->Element);
  return lResult;
}

// ---- canvas -----------------------------------------------------------------------------

QFont TDirectoryTreeModel::CanvasFont() const
{
  return fView ? fView->font() : QApplication::font();
}

int TDirectoryTreeModel::TextWidth(const QString& pText)
{
  return QFontMetrics(CanvasFont()).horizontalAdvance(pText);
}

bool TDirectoryTreeModel::IsFontBold()
{
  return CanvasFont().bold();
}

// ---- the scan's images ----------------------------------------------------------------------

int TDirectoryTreeModel::StateImageIndex(const Ref<IHierarchicalElement>& pElement)
{
  if (!pElement)
    return -1;
  const TFolderStates lStates = pElement->GetFolderState();
  if (!lStates.Contains(fsIsRoot) || lStates.Contains(fsRemoving))
    return -1;
  const Ref<IHierarchicalRoot> lRoot = pElement->GetRoot();
  if (!lRoot || (lRoot->GetState() & (rsScanning | rsComparing)) == 0)
    return -1;
  if (const Ref<IPausable> lPausable = Supports<IPausable>(lRoot); lPausable && lPausable->GetPaused())
    return TQivResources::cPausedIndex;
  const double lProgress = double(lRoot->GetPlainValue(RootProgressColumn));
  const int lFrame = int(std::floor(lProgress / 1000000.0 * 15.0));
  return std::clamp(TQivResources::cFirstProgressIndex + lFrame, TQivResources::cFirstProgressIndex,
                    TQivResources::cFirstProgressIndex + TQivResources::cProgressFrameCount - 1);
}

int TDirectoryTreeModel::OverlayImageIndex(const Ref<IHierarchicalElement>& pElement)
{
  if (!pElement)
    return -1;
  const TFolderStates lStates = pElement->GetFolderState();
  if (lStates.Contains(fsIsRoot) || lStates.Contains(fsRemoving))
    return -1;
  if (lStates.Contains(fsScanning))
    return TQivResources::cPendingOverlayIndex;
  const Ref<IPending> lPending = Supports<IPending>(pElement);
  return lPending && lPending->IsPending() ? TQivResources::cPendingOverlayIndex : -1;
}

QIcon TDirectoryTreeModel::Decoration(const Ref<IHierarchicalElement>& pElement) const
{
  const bool lFile = pElement->GetHierarchicalObjectType() == htFile;
  const QIcon& lIcon = lFile ? fFileIcon : fFolderIcon;
  // Without a widget application there are no pictures to draw on.
  if (lIcon.isNull())
    return lIcon;
  const int lState = StateImageIndex(pElement);
  const int lOverlay = lState < 0 ? OverlayImageIndex(pElement) : -1;
  if (lState < 0 && lOverlay < 0)
    return lIcon;
  const QSize lViewSize = fView ? fView->iconSize() : QSize();
  const int lSize = lViewSize.isValid() ? lViewSize.height()
                                        : QApplication::style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, fView);
  TQivVirtualImageList* const lImages = TQivResources::Instance().GetImageListForSize(lSize);
  if (lState >= 0)
    return lImages->Icon(lState);
  const int lKey = lSize * 2 + (lFile ? 1 : 0);
  if (const auto lCached = fOverlaidIcons.constFind(lKey); lCached != fOverlaidIcons.cend())
    return *lCached;
  QPixmap lPixmap = lIcon.pixmap(lSize, lSize);
  {
    QPainter lPainter(&lPixmap);
    lPainter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The overlay takes the lower left corner, as the overlays of the other views do.
    const int lMark = std::max(6, int(std::lround(lSize * 0.6)));
    lPainter.drawImage(QRect(0, lSize - lMark, lMark, lMark), lImages->Image(lOverlay));
  }
  const QIcon lOverlaid(lPixmap);
  fOverlaidIcons.insert(lKey, lOverlaid);
  return lOverlaid;
}

// ---- sorting ----------------------------------------------------------------------------

void TDirectoryTreeModel::SortLevel(TNode* pParent, const TElementLess& pLess, bool pRecursive)
{
  std::vector<TNode*>* const lChildren = pParent ? pParent->Children.get() : &fTop;
  if (!lChildren)
    return;
  const int lShown = ShownOf(pParent);
  std::stable_sort(lChildren->begin(), lChildren->begin() + lShown,
                   [&](const TNode* pLeft, const TNode* pRight) { return pLess(pLeft->Element, pRight->Element); });
  for (int lIndex = 0; lIndex < lShown; ++lIndex)
    (*lChildren)[size_t(lIndex)]->Row = lIndex;
  if (pRecursive)
    for (TNode* lChild : *lChildren)
      SortLevel(lChild, pLess, true);
}

void TDirectoryTreeModel::SortChildren(const Ref<IHierarchicalElement>& pParent, const TElementLess& pLess,
                                       bool pRecursive)
{
  TNode* const lParent = Find(pParent);
  if (pParent && !lParent)
    return;
  FlushPending();
  const QList<QPersistentModelIndex> lParents =
      lParent && !pRecursive ? QList<QPersistentModelIndex>{IndexOfNode(lParent)} : QList<QPersistentModelIndex>();
  Q_EMIT layoutAboutToBeChanged(lParents, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList lBefore = persistentIndexList();
  QList<TNode*> lNodes;
  lNodes.reserve(lBefore.size());
  for (const QModelIndex& lIndex : lBefore)
    lNodes.append(NodeOf(lIndex));
  SortLevel(lParent, pLess, pRecursive);
  QModelIndexList lAfter;
  lAfter.reserve(lBefore.size());
  for (qsizetype lIndex = 0; lIndex < lBefore.size(); ++lIndex)
    lAfter.append(IndexOfNode(lNodes.at(lIndex), lBefore.at(lIndex).column()));
  changePersistentIndexList(lBefore, lAfter);
  Q_EMIT layoutChanged(lParents, QAbstractItemModel::VerticalSortHint);
}

// ---- QAbstractItemModel -------------------------------------------------------------------

QModelIndex TDirectoryTreeModel::index(int pRow, int pColumn, const QModelIndex& pParent) const
{
  if (pColumn < 0 || pColumn >= columnCount() || pRow < 0)
    return QModelIndex();
  const TNode* const lParent = pParent.isValid() ? NodeOf(pParent) : nullptr;
  if (pParent.isValid() && pParent.column() != 0)
    return QModelIndex();
  if (pRow >= ShownOf(lParent))
    return QModelIndex();
  return createIndex(pRow, pColumn, (*ChildrenOf(lParent))[size_t(pRow)]);
}

QModelIndex TDirectoryTreeModel::parent(const QModelIndex& pChild) const
{
  if (!pChild.isValid())
    return QModelIndex();
  return IndexOfNode(NodeOf(pChild)->Parent);
}

int TDirectoryTreeModel::rowCount(const QModelIndex& pParent) const
{
  if (!pParent.isValid())
    return fTopShown;
  if (pParent.column() != 0)
    return 0;
  return NodeOf(pParent)->Shown;
}

int TDirectoryTreeModel::columnCount(const QModelIndex&) const
{
  return 1 + int(fDetailColumns.size());
}

bool TDirectoryTreeModel::hasChildren(const QModelIndex& pParent) const
{
  if (!pParent.isValid())
    return fTopShown > 0;
  if (pParent.column() != 0)
    return false;
  const TNode* const lNode = NodeOf(pParent);
  return lNode->Shown > 0 || (lNode->Children && !lNode->Children->empty()) ||
         (lNode->States & StateBit(vsExpandable)) != 0;
}

bool TDirectoryTreeModel::canFetchMore(const QModelIndex& pParent) const
{
  if (!pParent.isValid() || pParent.column() != 0)
    return false;
  const TNode* const lNode = NodeOf(pParent);
  return !lNode->Fetched && hasChildren(pParent);
}

void TDirectoryTreeModel::fetchMore(const QModelIndex& pParent)
{
  if (!canFetchMore(pParent))
    return;
  TNode* const lNode = NodeOf(pParent);
  lNode->Fetched = true;
  const Ref<IHierarchicalElement> lElement = lNode->Element;
  if (fFetchHandler) {
    fFetching = lNode;
    try {
      fFetchHandler(lElement);
    } catch (...) {
      fFetching = nullptr;
      throw;
    }
    fFetching = nullptr;
  }
  // The handler may have taken the node away (a removed folder).
  if (TNode* const lStill = Find(lElement))
    Flush(lStill);
}

QVariant TDirectoryTreeModel::data(const QModelIndex& pIndex, int pRole) const
{
  if (!pIndex.isValid())
    return QVariant();
  const TNode* const lNode = NodeOf(pIndex);
  const Ref<IHierarchicalElement>& lElement = lNode->Element;
  const int lColumn = pIndex.column();
  switch (pRole) {
  case Qt::DisplayRole:
  case Qt::AccessibleTextRole:
    if (lColumn == 0)
      return fTextHandler ? fTextHandler(lElement) : lElement->GetFormattedString(Own(vt_Name));
    return lElement->GetFormattedString(ColumnId(lColumn));
  case Qt::EditRole: return lElement->GetFormattedString(Own(vt_Name));
  case Qt::DecorationRole:
    if (lColumn != 0)
      return QVariant();
    return Decoration(lElement);
  case ScanImageRole: {
    if (lColumn != 0)
      return QVariant();
    const int lState = StateImageIndex(lElement);
    const int lImage = lState >= 0 ? lState : OverlayImageIndex(lElement);
    return lImage >= 0 ? QVariant(lImage) : QVariant();
  }
  case Qt::FontRole:
  case Qt::ForegroundRole: {
    TCustomStyleSettings lStyles = TCustomStyleSettings::Create();
    TDefaultHierarchicalViewModelProvider::CalculateStyleSettings(
        lElement, lColumn == 0 ? Own(vt_Size) : ColumnId(lColumn), lStyles);
    if (pRole == Qt::FontRole) {
      if (!lStyles.FontStyle.Contains(fsBold))
        return QVariant();
      QFont lFont = CanvasFont();
      lFont.setBold(true);
      return lFont;
    }
    // The default text colour is the palette's; only a rule's colour is data.
    if (lStyles.FontColor == clBlack || lStyles.FontColor == clWindowText)
      return QVariant();
    return ResolvedColor(lStyles.FontColor, fView ? fView->palette() : QApplication::palette());
  }
  case RawValueRole: {
    const TShellColumnId lColumnId = lColumn == 0 ? Own(vt_Size) : ColumnId(lColumn);
    return QVariant::fromValue(qint64(lElement->GetPlainValue(lColumnId)));
  }
  case ElementRole: return QVariant::fromValue(quintptr(lElement.get()));
  default: return QVariant();
  }
}

QVariant TDirectoryTreeModel::headerData(int pSection, Qt::Orientation pOrientation, int pRole) const
{
  if (pOrientation != Qt::Horizontal || pRole != Qt::DisplayRole || pSection < 0 || pSection >= columnCount())
    return QVariant();
  return TMetaDataHelper::GetCaption(ColumnId(pSection));
}

Qt::ItemFlags TDirectoryTreeModel::flags(const QModelIndex& pIndex) const
{
  if (!pIndex.isValid())
    return Qt::NoItemFlags;
  Qt::ItemFlags lFlags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (pIndex.column() == 0)
    lFlags |= Qt::ItemIsEditable;
  return lFlags;
}

// ---- checks -------------------------------------------------------------------------------

qint64 TDirectoryTreeModel::MemoryUsage() const
{
  qint64 lBytes = qint64(sizeof(TNode)) * fNodes.size();
  // A hash entry: the key, the value and the span's offset byte, at QHash's load.
  lBytes += qint64(sizeof(IInterface*) + sizeof(TNode*) + 1) * fNodes.capacity();
  lBytes += qint64(fTop.capacity() * sizeof(TNode*));
  for (const TNode* lNode : std::as_const(fNodes))
    if (lNode->Children)
      lBytes += qint64(sizeof(std::vector<TNode*>) + lNode->Children->capacity() * sizeof(TNode*));
  return lBytes;
}

bool TDirectoryTreeModel::IsConsistent() const
{
  qsizetype lCounted = 0;
  // A folder outside the model has no rows in it; an unfetched one has none either.
  const std::function<bool(const TNode*, bool)> lCheck = [&](const TNode* pParent, bool pInModel) {
    const std::vector<TNode*>* const lChildren = ChildrenOf(pParent);
    if (!lChildren)
      return ShownOf(pParent) == 0;
    if (ShownOf(pParent) > int(lChildren->size()) || ((!pInModel || !IsFetched(pParent)) && ShownOf(pParent) != 0))
      return false;
    for (size_t lIndex = 0; lIndex < lChildren->size(); ++lIndex) {
      const TNode* const lChild = (*lChildren)[lIndex];
      if (lChild->Parent != pParent || lChild->Row != int(lIndex) || Find(lChild->Element) != lChild)
        return false;
      ++lCounted;
      if (!lCheck(lChild, pInModel && int(lIndex) < ShownOf(pParent)))
        return false;
    }
    return true;
  };
  return lCheck(nullptr, true) && lCounted == fNodes.size();
}
