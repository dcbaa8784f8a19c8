/*
 * Keeps a list's rows as a tree of nodes, each level a vector that owns its nodes, and changes,
 * walks, selects and sorts them. Row changes run between NotifyBefore and NotifyAfter, which carry
 * the same TListTreeChange. Finding a node rests on its Index matching its slot, so erasing from
 * or reordering a level must be followed by Renumber. Freeing goes through Forget, which takes a
 * node out of the shared counters, selection and focus while it still exists. Update brackets hold
 * OnChange back until the outermost EndUpdate. SortTree works level by level, by integer keys
 * where a handler supplies them, otherwise by OnCompareNodes.
 */
#include "presenters/lists/Qiv.Presenter.Lists.Tree.h"

#include "core/shell/Qiv.Shell.Types.PropertyValue.h"

#include <algorithm>

TListTree::TListTree() = default;

TListTree::~TListTree()
{
  // The handlers belong to owners that may be gone by now.
  OnFreeNode = nullptr;
  OnChange = nullptr;
  OnCompareNodes = nullptr;
  OnGetSortKeys = nullptr;
  OnGetTieTexts = nullptr;
  OnAddToSelection = nullptr;
  OnRemoveFromSelection = nullptr;
  OnUpdating = nullptr;
  OnStartOperation = nullptr;
  OnEndOperation = nullptr;
  // The observers are not dropped like the handlers: one still registered is told of this clear
  // while the tree is being destroyed.
  Clear();
}

// The vector that owns pNode: its parent's children or the top level. pNode must not be nil.
TListTree::TChildren& TListTree::SiblingsOf(PVirtualNode pNode)
{
  return pNode->Parent ? pNode->Parent->Children : fRoots;
}

const TListTree::TChildren& TListTree::SiblingsOf(PVirtualNode pNode) const
{
  return pNode->Parent ? pNode->Parent->Children : fRoots;
}

PVirtualNode TListTree::AddChild(PVirtualNode pParent, const Ref<IMetaDataFormatter>& pData)
{
  auto lNode = std::make_unique<TListNode>();
  lNode->Data = pData;
  lNode->Parent = pParent;
  // The node lives on the heap, so this pointer stays valid when the level's vector grows or is
  // reordered.
  PVirtualNode lResult = lNode.get();
  TChildren& lLevel = pParent ? pParent->Children : fRoots;
  // The size before the push is the new node's slot: a third child gets Index 2 and is announced
  // as rows 2..2.
  lNode->Index = lLevel.size();
  const int lRow = static_cast<int>(lNode->Index);
  const TListTreeChange lChange{lcAdd, pParent, lRow, lRow};
  NotifyBefore(lChange);
  lLevel.push_back(std::move(lNode));
  // Until Contains has built the set there is nothing to keep up to date; its first call collects
  // the nodes present then.
  if (fNodesKept)
    fNodes.insert(lResult);
  if (!pParent)
    fRootNodeCount.store(static_cast<int>(fRoots.size()), std::memory_order_release);
  ++fTotalCount;
  ++fInvalidations;
  NotifyAfter(lChange);
  return lResult;
}

// Takes a node out of the tree's bookkeeping without unlinking it. The caller removes it from its
// level afterwards, so the handlers still meet a live node with its data and parent.
void TListTree::Forget(PVirtualNode pNode)
{
  if (pNode->Selected) {
    pNode->Selected = false;
    --fSelectedCount;
    if (OnRemoveFromSelection)
      OnRemoveFromSelection(pNode);
    // Outside an update bracket this calls OnChange for each selected node freed; Clear opens a
    // bracket to get one call.
    Changed();
  }
  if (fFocusedNode == pNode)
    fFocusedNode = nullptr;
  --fTotalCount;
  if (fNodesKept)
    fNodes.erase(pNode);
  if (OnFreeNode)
    OnFreeNode(pNode);
}

void TListTree::FreeChildren(PVirtualNode pNode)
{
  // Children first, the last one first, so that a free handler never meets a freed parent.
  while (!pNode->Children.empty()) {
    PVirtualNode lChild = pNode->Children.back().get();
    FreeChildren(lChild);
    Forget(lChild);
    // Going from the back means no sibling moves, so the remaining Index values stay right without
    // Renumber.
    pNode->Children.pop_back();
  }
}

void TListTree::RemoveNode(PVirtualNode pNode)
{
  FreeChildren(pNode);
  Forget(pNode);
  // The slot must be looked up before the erase, which frees pNode; nothing may read the node
  // after that.
  const int lIndex = IndexOf(pNode);
  if (lIndex >= 0) {
    TChildren& lSiblings = SiblingsOf(pNode);
    lSiblings.erase(lSiblings.begin() + lIndex);
    // Only later siblings moved: after erasing slot 1 of four, the former 2 and 3 become 1 and 2.
    Renumber(lSiblings, static_cast<size_t>(lIndex));
  }
  fRootNodeCount.store(static_cast<int>(fRoots.size()), std::memory_order_release);
  ++fInvalidations;
}

void TListTree::DeleteNode(PVirtualNode pNode)
{
  if (!pNode)
    return;
  const int lIndex = IndexOf(pNode);
  if (lIndex < 0) {
    RemoveNode(pNode);
    return;
  }
  // Parent and row are copied now because pNode is gone by the time NotifyAfter needs them.
  const TListTreeChange lChange{lcDelete, pNode->Parent, lIndex, lIndex};
  NotifyBefore(lChange);
  RemoveNode(pNode);
  NotifyAfter(lChange);
}

void TListTree::Clear()
{
  // The bracket joins the selection changes of the freed nodes into one OnChange at EndUpdate.
  BeginUpdate();
  TListTreeChange lChange{};
  // One lcClear stands for all rows, which is why the loop below uses RemoveNode and not
  // DeleteNode, which would report each row inside this change.
  const bool lTell = TopLevelChange(lcClear, lChange);
  if (lTell)
    NotifyBefore(lChange);
  while (!fRoots.empty())
    RemoveNode(fRoots.back().get());
  if (lTell)
    NotifyAfter(lChange);
  EndUpdate();
}

// Fills pChange with the whole top level, so five rows give 0..4. An empty tree returns false and
// leaves pChange untouched, as there is no row to name.
bool TListTree::TopLevelChange(TListTreeChangeKind pKind, TListTreeChange& pChange) const
{
  if (fRoots.empty())
    return false;
  pChange = {pKind, nullptr, 0, static_cast<int>(fRoots.size()) - 1};
  return true;
}

void TListTree::SetEmptyListMessage(const QString& pValue)
{
  if (fEmptyListMessage == pValue)
    return;
  fEmptyListMessage = pValue;
  // The observers (item models) are told on the main thread only.
  if (!fRoots.empty() || fObservers.empty() || !IsMainThread())
    return;
  // The range 0..-1 names no row. TopLevelChange cannot build this change, since it refuses an
  // empty list.
  const TListTreeChange lChange{lcInvalidate, nullptr, 0, -1};
  NotifyBefore(lChange);
  NotifyAfter(lChange);
}

void TListTree::AddObserver(IListTreeObserver* pObserver)
{
  // Nil and an observer already registered are ignored, so one RemoveObserver is enough to end the
  // calls.
  if (pObserver && std::find(fObservers.begin(), fObservers.end(), pObserver) == fObservers.end())
    fObservers.push_back(pObserver);
}

void TListTree::RemoveObserver(IListTreeObserver* pObserver)
{
  std::erase(fObservers, pObserver);
}

// Walks fObservers itself, not a copy, so adding or removing an observer from within a call would
// invalidate the loop.
void TListTree::NotifyBefore(const TListTreeChange& pChange)
{
  for (IListTreeObserver* lObserver : fObservers)
    lObserver->BeforeChange(pChange);
}

void TListTree::NotifyAfter(const TListTreeChange& pChange)
{
  for (IListTreeObserver* lObserver : fObservers)
    lObserver->AfterChange(pChange);
}

PVirtualNode TListTree::GetFirst() const
{
  return fRoots.empty() ? nullptr : fRoots.front().get();
}

PVirtualNode TListTree::GetLast() const
{
  PVirtualNode lNode = fRoots.empty() ? nullptr : fRoots.back().get();
  while (lNode && !lNode->Children.empty())
    lNode = lNode->Children.back().get();
  return lNode;
}

// Checks the stored Index against the slot instead of searching the level, so the cost does not
// grow with the list. It reads the node, so pNode must still exist; Contains is the test for a
// pointer that may be stale.
int TListTree::IndexOf(PVirtualNode pNode) const
{
  if (!pNode)
    return -1;
  const TChildren& lSiblings = SiblingsOf(pNode);
  return pNode->Index < lSiblings.size() && lSiblings[pNode->Index].get() == pNode ? static_cast<int>(pNode->Index)
                                                                                   : -1;
}

// Compares addresses only and never reads through pNode, so it may be asked about a node already
// freed.
bool TListTree::Contains(PVirtualNode pNode) const
{
  if (!pNode)
    return false;
  if (!fNodesKept) {
    fNodes.reserve(static_cast<size_t>(fTotalCount));
    for (PVirtualNode lNode = GetFirst(); lNode; lNode = GetNext(lNode))
      fNodes.insert(lNode);
    // Set only once the set is complete; from here on AddChild and Forget maintain it.
    fNodesKept = true;
  }
  return fNodes.contains(pNode);
}

PVirtualNode TListTree::GetNextSibling(PVirtualNode pNode) const
{
  if (!pNode)
    return nullptr;
  const TChildren& lSiblings = SiblingsOf(pNode);
  const int lIndex = IndexOf(pNode);
  return lIndex >= 0 && static_cast<size_t>(lIndex) + 1 < lSiblings.size() ? lSiblings[lIndex + 1].get() : nullptr;
}

PVirtualNode TListTree::GetPreviousSibling(PVirtualNode pNode) const
{
  // Nil gives -1 here, so SiblingsOf is not reached with a nil node.
  const int lIndex = IndexOf(pNode);
  return lIndex > 0 ? SiblingsOf(pNode)[lIndex - 1].get() : nullptr;
}

PVirtualNode TListTree::GetFirstChild(PVirtualNode pNode) const
{
  return pNode && !pNode->Children.empty() ? pNode->Children.front().get() : nullptr;
}

// Goes to the first child, else to the next sibling of the nearest ancestor-or-self that has one.
// With A holding B and C, followed by D, the order is A, B, C, D: from C the climb reaches A,
// whose sibling is D. Collapsed children are visited too.
PVirtualNode TListTree::GetNext(PVirtualNode pNode) const
{
  if (!pNode)
    return nullptr;
  if (!pNode->Children.empty())
    return pNode->Children.front().get();
  for (PVirtualNode lNode = pNode; lNode; lNode = lNode->Parent)
    if (PVirtualNode lSibling = GetNextSibling(lNode))
      return lSibling;
  return nullptr;
}

// The reverse of GetNext: the deepest last descendant of the previous sibling, or the parent when
// there is none. In A(B, C), D it leads from D to C and from B to A.
PVirtualNode TListTree::GetPrevious(PVirtualNode pNode) const
{
  if (!pNode)
    return nullptr;
  PVirtualNode lNode = GetPreviousSibling(pNode);
  if (!lNode)
    return pNode->Parent;
  while (!lNode->Children.empty())
    lNode = lNode->Children.back().get();
  return lNode;
}

// Reports a selection change now, or only notes it while an update bracket is open.
void TListTree::Changed()
{
  if (fUpdateCount > 0) {
    fChangedInUpdate = true;
    return;
  }
  if (OnChange)
    OnChange();
}

void TListTree::SetSelected(PVirtualNode pNode, bool pValue)
{
  if (!pNode || pNode->Selected == pValue)
    return;
  pNode->Selected = pValue;
  if (pValue) {
    // The count changes before the handler runs, so the handler reads the new SelectedCount.
    ++fSelectedCount;
    if (OnAddToSelection)
      OnAddToSelection(pNode);
  } else {
    --fSelectedCount;
    if (OnRemoveFromSelection)
      OnRemoveFromSelection(pNode);
  }
  InvalidateNode(pNode);
  Changed();
}

PVirtualNode TListTree::GetFirstSelected() const
{
  // Spares a walk over the whole tree when nothing is selected.
  if (fSelectedCount == 0)
    return nullptr;
  for (PVirtualNode lNode = GetFirst(); lNode; lNode = GetNext(lNode))
    if (lNode->Selected)
      return lNode;
  return nullptr;
}

PVirtualNode TListTree::GetNextSelected(PVirtualNode pNode) const
{
  for (PVirtualNode lNode = GetNext(pNode); lNode; lNode = GetNext(lNode))
    if (lNode->Selected)
      return lNode;
  return nullptr;
}

void TListTree::SelectAll()
{
  // OnChange comes once at the end, but the per-node selection handlers and row invalidations
  // still run for each node that changes.
  BeginUpdate();
  for (PVirtualNode lNode = GetFirst(); lNode; lNode = GetNext(lNode))
    SetSelected(lNode, true);
  EndUpdate();
}

void TListTree::InvertSelection()
{
  BeginUpdate();
  for (PVirtualNode lNode = GetFirst(); lNode; lNode = GetNext(lNode))
    SetSelected(lNode, !lNode->Selected);
  EndUpdate();
}

void TListTree::ClearSelection()
{
  BeginUpdate();
  // The walk ends as soon as the last selected node is cleared, not at the end of the tree.
  for (PVirtualNode lNode = GetFirst(); lNode && fSelectedCount > 0; lNode = GetNext(lNode))
    SetSelected(lNode, false);
  EndUpdate();
}

void TListTree::SetCheckState(PVirtualNode pNode, TCheckState pState)
{
  if (!pNode || pNode->CheckState == pState)
    return;
  // Only this node changes; parents and children keep their own check state.
  pNode->CheckState = pState;
  InvalidateNode(pNode);
}

void TListTree::SetExpanded(PVirtualNode pNode, bool pValue)
{
  if (!pNode || pNode->Expanded == pValue)
    return;
  pNode->Expanded = pValue;
  InvalidateNode(pNode);
}

// Only the ancestors count: the node's own Expanded flag plays no part, and nil is not visible.
bool TListTree::IsVisibleNode(PVirtualNode pNode) const
{
  for (PVirtualNode lParent = pNode ? pNode->Parent : nullptr; lParent; lParent = lParent->Parent)
    if (!lParent->Expanded)
      return false;
  return pNode != nullptr;
}

void TListTree::BeginUpdate()
{
  // Brackets nest; only the step from 0 to 1 reports the start.
  if (fUpdateCount++ == 0 && OnUpdating)
    OnUpdating(true);
}

void TListTree::EndUpdate()
{
  // An EndUpdate without a matching BeginUpdate is ignored, so the count cannot go below zero.
  if (fUpdateCount == 0)
    return;
  if (--fUpdateCount > 0)
    return;
  // The count is already 0 here. The repaint comes first, then the end of the update, then the
  // pending OnChange.
  Invalidate();
  if (OnUpdating)
    OnUpdating(false);
  // The flag is cleared before the handler runs, so a change noted in a bracket the handler opens
  // is not lost.
  if (std::exchange(fChangedInUpdate, false) && OnChange)
    OnChange();
}

void TListTree::Invalidate()
{
  ++fInvalidations;
  TListTreeChange lChange{};
  // An empty tree only raises the counter, as there is no row to report.
  if (!fObservers.empty() && TopLevelChange(lcInvalidate, lChange)) {
    NotifyBefore(lChange);
    NotifyAfter(lChange);
  }
}

void TListTree::InvalidateNode(PVirtualNode pNode)
{
  if (!pNode)
    return;
  ++fInvalidations;
  const int lRow = IndexOf(pNode);
  if (lRow < 0 || fObservers.empty())
    return;
  const TListTreeChange lChange{lcInvalidate, pNode->Parent, lRow, lRow};
  NotifyBefore(lChange);
  NotifyAfter(lChange);
}

namespace {

// A stable bottom-up merge sort of places. The items compared may answer otherwise for the
// same pair later in one sort (a search that is still filling in their metadata, a value
// read from a tree that changes): the standard sorts are undefined then, and walked past the
// start of the level. This one only reads inside its runs and ends with an order of the same
// places, whatever the answers.
template <class TLess>
void MergeSortPlaces(std::vector<size_t>& pPlaces, TLess pLess)
{
  const size_t lCount = pPlaces.size();
  std::vector<size_t> lMerged(lCount);
  // Runs of 1, 2, 4 and so on are merged in pairs. With five places, the pass of width 2 finds the
  // last place without a partner run and copies it; the pass of width 4 merges it with the first
  // four.
  for (size_t lWidth = 1; lWidth < lCount; lWidth *= 2) {
    for (size_t lLeft = 0; lLeft < lCount; lLeft += 2 * lWidth) {
      const size_t lMiddle = std::min(lLeft + lWidth, lCount);
      const size_t lEnd = std::min(lLeft + 2 * lWidth, lCount);
      size_t i = lLeft;
      size_t j = lMiddle;
      size_t k = lLeft;
      while (i < lMiddle && j < lEnd)
        lMerged[k++] = pLess(pPlaces[j], pPlaces[i]) ? pPlaces[j++] : pPlaces[i++];
      while (i < lMiddle)
        lMerged[k++] = pPlaces[i++];
      while (j < lEnd)
        lMerged[k++] = pPlaces[j++];
    }
    // Each pass has written all slots of lMerged, so swapping hands the result on without a copy.
    pPlaces.swap(lMerged);
  }
}

} // namespace

// Sorts one level by keys fetched once for all its nodes. It returns false with the level
// untouched when there are no keys or their number does not fit, and SortLevel then compares
// pairwise.
bool TListTree::SortLevelByKeys(TChildren& pLevel, int pColumn, TSortDirection pDirection)
{
  if (!OnGetSortKeys)
    return false;
  std::vector<PVirtualNode> lNodes;
  lNodes.reserve(pLevel.size());
  for (const std::unique_ptr<TListNode>& lNode : pLevel)
    lNodes.push_back(lNode.get());
  std::vector<int64_t> lKeys;
  if (!OnGetSortKeys(lNodes, pColumn, lKeys) || lKeys.size() != lNodes.size())
    return false;
  // The keys and places side by side, so that the sort reads no node but for equal keys.
  struct TKeyedPlace
  {
    int64_t Key;
    size_t Place;
  };
  std::vector<TKeyedPlace> lOrder(lNodes.size());
  for (size_t i = 0; i < lNodes.size(); ++i)
    lOrder[i] = TKeyedPlace{lKeys[i], i};
  lKeys = {};
  const bool lDescending = pDirection == sdDescending;
  // The keys are fixed copies, so the standard sort is sound here. Keys 5, 3, 5, 3 ascending give
  // places 1, 3, 0, 2, that is the runs 1, 3 and 0, 2 for the step below.
  std::stable_sort(lOrder.begin(), lOrder.end(), [&](const TKeyedPlace& pLeft, const TKeyedPlace& pRight) {
    return lDescending ? pLeft.Key > pRight.Key : pLeft.Key < pRight.Key;
  });
  // Each run of equal keys is then sorted on its own, which is the order of one stable sort
  // by the key and, between equal keys, OnCompareNodes.
  if (OnCompareNodes)
    for (size_t lStart = 0; lStart < lOrder.size();) {
      size_t lEnd = lStart + 1;
      while (lEnd < lOrder.size() && lOrder[lEnd].Key == lOrder[lStart].Key)
        ++lEnd;
      if (lEnd - lStart > 1) {
        const auto lFirst = lOrder.begin() + static_cast<std::ptrdiff_t>(lStart);
        const auto lLast = lOrder.begin() + static_cast<std::ptrdiff_t>(lEnd);
        std::vector<PVirtualNode> lRun;
        lRun.reserve(lEnd - lStart);
        for (auto lPlace = lFirst; lPlace != lLast; ++lPlace)
          lRun.push_back(lNodes[lPlace->Place]);
        std::vector<QString> lTexts;
        int lTieDirection = 1;
        if (OnGetTieTexts && OnGetTieTexts(lRun, pColumn, lTexts, lTieDirection) && lTexts.size() == lRun.size()) {
          std::vector<size_t> lPlaces(lRun.size());
          for (size_t i = 0; i < lPlaces.size(); ++i)
            lPlaces[i] = i;
          // Descending flips the direction of the texts; a direction of 0 stays 0.
          SortPlacesByTextLogical(lPlaces, lTexts, lDescending ? -lTieDirection : lTieDirection);
          // The run is copied because its slots are overwritten while being read: for places 1, 0
          // the first write would destroy the entry the second one needs.
          const std::vector<TKeyedPlace> lTied(lFirst, lLast);
          for (size_t i = 0; i < lPlaces.size(); ++i)
            lOrder[lStart + i] = lTied[lPlaces[i]];
        } else {
          std::vector<size_t> lPlaces(lRun.size());
          for (size_t i = 0; i < lPlaces.size(); ++i)
            lPlaces[i] = i;
          MergeSortPlaces(lPlaces, [&](size_t pLeft, size_t pRight) {
            const int lResult = OnCompareNodes(lRun[pLeft], lRun[pRight], pColumn);
            // Descending tests for greater instead of swapping the operands or reversing the
            // result, so equal nodes keep their order.
            return lDescending ? lResult > 0 : lResult < 0;
          });
          const std::vector<TKeyedPlace> lTied(lFirst, lLast);
          for (size_t i = 0; i < lPlaces.size(); ++i)
            lOrder[lStart + i] = lTied[lPlaces[i]];
        }
      }
      lStart = lEnd;
    }
  TChildren lSorted;
  lSorted.reserve(pLevel.size());
  // The nodes move only after the handlers have run, so one that throws leaves the level in its
  // old order. Index values are stale until SortLevel calls Renumber.
  for (const TKeyedPlace& lPlace : lOrder)
    lSorted.push_back(std::move(pLevel[lPlace.Place]));
  pLevel = std::move(lSorted);
  return true;
}

void TListTree::SortLevel(TChildren& pLevel, int pColumn, TSortDirection pDirection)
{
  // Without OnCompareNodes the level keeps its order, even if a key handler is set.
  if (pLevel.size() > 1 && OnCompareNodes && !SortLevelByKeys(pLevel, pColumn, pDirection)) {
    // The places are sorted, and the nodes moved once at the end: a comparison that throws
    // leaves the level as it was.
    std::vector<size_t> lPlaces(pLevel.size());
    for (size_t i = 0; i < lPlaces.size(); ++i)
      lPlaces[i] = i;
    MergeSortPlaces(lPlaces, [&](size_t pLeft, size_t pRight) {
      const int lResult = OnCompareNodes(pLevel[pLeft].get(), pLevel[pRight].get(), pColumn);
      return pDirection == sdDescending ? lResult > 0 : lResult < 0;
    });
    TChildren lSorted;
    lSorted.reserve(pLevel.size());
    for (size_t lPlace : lPlaces)
      lSorted.push_back(std::move(pLevel[lPlace]));
    pLevel = std::move(lSorted);
  }
  // Runs before the children are sorted, so that handlers called for them find correct Index
  // values on this level.
  Renumber(pLevel, 0);
  for (const std::unique_ptr<TListNode>& lNode : pLevel)
    SortLevel(lNode->Children, pColumn, pDirection);
}

void TListTree::Renumber(TChildren& pLevel, size_t pFrom)
{
  for (size_t i = pFrom; i < pLevel.size(); ++i)
    pLevel[i]->Index = i;
}

void TListTree::SortTree(int pColumn, TSortDirection pDirection)
{
  if (pColumn < 0)
    return;
  // Cleared before the start handler is asked, so that a CancelOperation left from earlier cannot
  // stop this sort.
  fOperationCanceled = false;
  if (OnStartOperation)
    OnStartOperation(okSortTree);
  // A refused sort ends here: observers are not told, Sorts does not grow and OnEndOperation is
  // not called.
  if (std::exchange(fOperationCanceled, false))
    return;
  TListTreeChange lChange{};
  // Sorting keeps the number of top-level rows, so the same range holds for both notifications. An
  // empty tree tells no observer but still counts as a sort.
  const bool lTell = TopLevelChange(lcSort, lChange);
  if (lTell)
    NotifyBefore(lChange);
  SortLevel(fRoots, pColumn, pDirection);
  ++fSorts;
  ++fInvalidations;
  if (lTell)
    NotifyAfter(lChange);
  if (OnEndOperation)
    OnEndOperation(okSortTree);
}
