// TListTree: the rows of a list as the list presenters keep them, without a control. A
// node carries one counted reference to its element (the node data), has children, a
// selection and a check state, and can be expanded. The header part holds the sort column
// and direction and the number of columns applied. A window binds a control to the same
// tree later (it draws the nodes and forwards the user's clicks); a run without a window
// uses the tree alone, so the lists, their order and their selection are the same there.
//
// Events are plain callbacks, each with one handler (the presenter, or the node mapper for
// OnFreeNode). The tree calls them on the thread that changes it. Observers
// (IListTreeObserver, any number) are told before and after each change of the rows, in
// the shape an item model passes on (rows inserted, removed, reordered, changed).
//
// Threads: main thread only, like the control it stands for. Not locked.
#pragma once

#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.Interfaces.h"
#include "presenters/lists/Qiv.Presenter.Lists.CheckState.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

class TListTree;

// What the tree is doing at length (its start can be refused by the start handler).
enum TVTOperationKind : uint8_t { okSortTree, okGetMaxColumnWidth, okExport };

// One row. Created and freed by its tree only.
struct TListNode
{
  Ref<IMetaDataFormatter> Data;
  TListNode* Parent = nullptr; // nil at the top level
  std::vector<std::unique_ptr<TListNode>> Children;
  // The node's place among its siblings, kept by the tree: walks and deletions find a node
  // without searching its level, which holds every row of a flat list.
  size_t Index = 0;
  bool Selected = false;
  bool Expanded = false;
  bool Initialized = true;
  TCheckState CheckState = csUncheckedNormal;
};
using PVirtualNode = TListNode*;

// What changes about the rows an observer is told of.
enum TListTreeChangeKind : uint8_t {
  lcAdd,       // the rows are new (they exist from the After call on)
  lcDelete,    // the rows go with their children (they still exist in the Before call)
  lcClear,     // every top-level row goes with its children
  lcSort,      // the rows are put in a new order, their children too
  lcInvalidate // the rows stay where they are; what they show has changed
};

// One change: the rows First..Last (at least one) of Parent's children (nil: the top
// level). A sort and a whole-tree invalidation name the whole top level.
struct TListTreeChange
{
  TListTreeChangeKind Kind;
  PVirtualNode Parent;
  int First;
  int Last;
  bool operator==(const TListTreeChange&) const = default;
};

// Told of every change of a tree's rows: Before while the rows stand as they were, After
// once they stand as they are, with the same change, never nested. The tree holds no count
// of an observer: an observer removes itself before it goes. It must not change the tree
// from either call, nor add or remove observers.
class IListTreeObserver
{
public:
  virtual ~IListTreeObserver() = default;
  virtual void BeforeChange(const TListTreeChange& pChange) = 0;
  virtual void AfterChange(const TListTreeChange& pChange) = 0;
};

class TListTree
{
public:
  TListTree();
  ~TListTree();
  TListTree(const TListTree&) = delete;
  TListTree& operator=(const TListTree&) = delete;

  // ---- nodes
  // A new last child of pParent (nil: at the top level) carrying pData.
  PVirtualNode AddChild(PVirtualNode pParent, const Ref<IMetaDataFormatter>& pData);
  // Frees the node and its children (children first; OnFreeNode for each).
  void DeleteNode(PVirtualNode pNode);
  // Frees every node.
  void Clear();
  // The node's parent; nil at the top level.
  static PVirtualNode GetParent(PVirtualNode pNode) { return pNode ? pNode->Parent : nullptr; }
  static bool HasChildren(PVirtualNode pNode) { return pNode && !pNode->Children.empty(); }
  PVirtualNode GetFirst() const;
  // The last node in tree order (the deepest last child of the last top-level node).
  PVirtualNode GetLast() const;
  // Tree order: parent before children, siblings in order.
  PVirtualNode GetNext(PVirtualNode pNode) const;
  PVirtualNode GetPrevious(PVirtualNode pNode) const;
  PVirtualNode GetNextSibling(PVirtualNode pNode) const;
  PVirtualNode GetPreviousSibling(PVirtualNode pNode) const;
  PVirtualNode GetFirstChild(PVirtualNode pNode) const;
  // The top-level nodes and their number (the number may be read on any thread: the
  // delay of a re-sort that a worker schedules depends on it).
  int RootNodeCount() const { return fRootNodeCount.load(std::memory_order_acquire); }
  PVirtualNode RootNode(int pIndex) const { return fRoots.at(static_cast<size_t>(pIndex)).get(); }
  // Every node at any depth.
  int TotalCount() const { return fTotalCount; }
  // The node's place among its siblings; -1 for nil.
  int IndexOf(PVirtualNode pNode) const;
  // Whether pNode is a node of this tree (not freed). A lookup: the set of nodes it reads is
  // made by the first call and kept from then on, so trees nobody asks carry none.
  bool Contains(PVirtualNode pNode) const;

  // ---- selection (OnAddToSelection / OnRemoveFromSelection per node, OnChange once)
  void SetSelected(PVirtualNode pNode, bool pValue);
  int SelectedCount() const { return fSelectedCount; }
  // In tree order.
  PVirtualNode GetFirstSelected() const;
  PVirtualNode GetNextSelected(PVirtualNode pNode) const;
  void SelectAll();
  void InvertSelection();
  void ClearSelection();
  PVirtualNode FocusedNode() const { return fFocusedNode; }
  void SetFocusedNode(PVirtualNode pNode) { fFocusedNode = pNode; }

  // ---- checks and expansion
  bool CheckSupport() const { return fCheckSupport; }
  void SetCheckSupport(bool pValue) { fCheckSupport = pValue; }
  void SetCheckState(PVirtualNode pNode, TCheckState pState);
  void SetExpanded(PVirtualNode pNode, bool pValue);
  // True for a node without parent or one whose parent chain is expanded.
  bool IsVisibleNode(PVirtualNode pNode) const;

  // ---- updates and painting
  void BeginUpdate();
  // The EndUpdate that closes the outermost bracket calls OnUpdating(false).
  void EndUpdate();
  int UpdateCount() const { return fUpdateCount; }
  // A repaint request of the whole tree or of one node; counted (a control repaints) and
  // told to the observers.
  void Invalidate();
  void InvalidateNode(PVirtualNode pNode);
  int64_t Invalidations() const { return fInvalidations; }
  bool Visible() const { return fVisible; }
  void SetVisible(bool pValue) { fVisible = pValue; }
  bool IsEditing() const { return fEditing; }
  void SetEditing(bool pValue) { fEditing = pValue; }
  QString EmptyListMessage() const { return fEmptyListMessage; }
  // A new text is told to the observers as a repaint of the whole list when it has no
  // rows (the text stands where the rows would) and the caller is the main thread.
  void SetEmptyListMessage(const QString& pValue);

  // ---- header
  // -1: no sort column.
  int SortColumn() const { return fSortColumn; }
  void SetSortColumn(int pValue) { fSortColumn = pValue; }
  TSortDirection SortDirection() const { return fSortDirection; }
  void SetSortDirection(TSortDirection pValue) { fSortDirection = pValue; }
  int MainColumn() const { return fMainColumn; }
  void SetMainColumn(int pValue) { fMainColumn = pValue; }
  // The columns applied to the header (their ids in index order).
  const TMetaDataArray& HeaderColumns() const { return fHeaderColumns; }
  void SetHeaderColumns(const TMetaDataArray& pValue) { fHeaderColumns = pValue; }
  bool AutoSort() const { return fAutoSort; }
  void SetAutoSort(bool pValue) { fAutoSort = pValue; }

  // ---- sorting
  // Sorts every level by pColumn (stable; OnCompareNodes decides, descending reverses it).
  // The start handler may cancel the sort (CancelOperation); OnEndOperation follows a
  // started sort. A negative column sorts nothing.
  void SortTree(int pColumn, TSortDirection pDirection);
  // Asked by the start handler: the operation being started does not run.
  void CancelOperation() { fOperationCanceled = true; }
  int64_t Sorts() const { return fSorts; }

  // ---- observers (not counted; see IListTreeObserver)
  void AddObserver(IListTreeObserver* pObserver);
  void RemoveObserver(IListTreeObserver* pObserver);

  // ---- events
  std::function<void(PVirtualNode)> OnFreeNode;
  std::function<void()> OnChange;
  std::function<int(PVirtualNode, PVirtualNode, int)> OnCompareNodes;
  // The sort keys of the nodes pNodes by column pColumn into pKeys (one per node, in
  // order), or false when they have none. With keys a level is sorted by them, and
  // OnCompareNodes decides between equal keys only: a key that is less must mean the node
  // compares less.
  std::function<bool(const std::vector<PVirtualNode>& pNodes, int pColumn, std::vector<int64_t>& pKeys)> OnGetSortKeys;
  // Between nodes of equal keys: the texts that decide (one per node of pNodes, in order)
  // and their direction (1, -1 or 0), or false. OnCompareNodes of two such nodes must be
  // CompareTextLogical of their texts times that direction; the texts are then read once per
  // node instead of the nodes being compared pairwise.
  std::function<bool(const std::vector<PVirtualNode>& pNodes, int pColumn, std::vector<QString>& pTexts,
                     int& pDirection)>
      OnGetTieTexts;
  std::function<void(PVirtualNode)> OnAddToSelection;
  std::function<void(PVirtualNode)> OnRemoveFromSelection;
  // true at the start of the outermost update bracket, false at its end.
  std::function<void(bool)> OnUpdating;
  std::function<void(TVTOperationKind)> OnStartOperation;
  std::function<void(TVTOperationKind)> OnEndOperation;

private:
  using TChildren = std::vector<std::unique_ptr<TListNode>>;
  TChildren& SiblingsOf(PVirtualNode pNode);
  const TChildren& SiblingsOf(PVirtualNode pNode) const;
  void FreeChildren(PVirtualNode pNode);
  void Forget(PVirtualNode pNode);
  // Frees the node and its children without telling the observers.
  void RemoveNode(PVirtualNode pNode);
  void NotifyBefore(const TListTreeChange& pChange);
  void NotifyAfter(const TListTreeChange& pChange);
  // The top level as one change, if it has rows.
  bool TopLevelChange(TListTreeChangeKind pKind, TListTreeChange& pChange) const;
  void SortLevel(TChildren& pLevel, int pColumn, TSortDirection pDirection);
  // SortLevel's sort of the level itself by the nodes' keys; false when they have none.
  bool SortLevelByKeys(TChildren& pLevel, int pColumn, TSortDirection pDirection);
  static void Renumber(TChildren& pLevel, size_t pFrom);
  void Changed();

  TChildren fRoots;
  std::vector<IListTreeObserver*> fObservers;
  // Every node, once Contains has been asked (fNodesKept); kept by AddChild and Forget.
  mutable std::unordered_set<const TListNode*> fNodes;
  mutable bool fNodesKept = false;
  std::atomic<int> fRootNodeCount{0};
  int fTotalCount = 0;
  int fSelectedCount = 0;
  PVirtualNode fFocusedNode = nullptr;
  bool fCheckSupport = false;
  int fUpdateCount = 0;
  bool fChangedInUpdate = false;
  int64_t fInvalidations = 0;
  bool fVisible = true;
  bool fEditing = false;
  QString fEmptyListMessage;
  int fSortColumn = -1;
  TSortDirection fSortDirection = sdAscending;
  int fMainColumn = 0;
  TMetaDataArray fHeaderColumns;
  bool fAutoSort = false;
  bool fOperationCanceled = false;
  int64_t fSorts = 0;
};
