// The tree control under the directory tree presenter, as the presenter sees it: the nodes
// it shows with their view states (IDirectoryTreeView), the one owner of which of them are
// selected (ITreeSelection), and the canvas their value texts are measured on
// (ITreeCanvas). The presenter decides what is shown; the view only keeps it. A run without
// a window keeps the nodes in THeadlessDirectoryTreeView (which answers the selection from
// its nodes); a window puts its item model here, and its selection model answers the
// selection.
//
// Threads: main thread only, like the control.
#pragma once

#include "model/Qiv.Enumerators.Interfaces.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <utility>
#include <vector>

// What the value part of a node text is measured on: the tree's canvas with its font.
class ITreeCanvas : public virtual IInterface
{
public:
  // Width in pixels of pText in the canvas font.
  virtual int TextWidth(const QString& pText) = 0;
  virtual bool IsFontBold() = 0;
};

// Which shown elements are selected. Setting the selection of an element the view does not
// show does nothing.
class ITreeSelection : public virtual IInterface
{
public:
  virtual bool IsSelected(const Ref<IHierarchicalElement>& pElement) = 0;
  virtual void SetSelected(const Ref<IHierarchicalElement>& pElement, bool pSelected) = 0;
  virtual int SelectedCount() = 0;
  // In the order the elements were added to the view.
  virtual QList<Ref<IHierarchicalElement>> SelectedElements() = 0;
};

// A node for IDirectoryTreeView::AddNodes: the element, its parent as the element gave it
// when it was listed (not counted: the element keeps it), and the node's states.
struct TNewTreeNode
{
  Ref<IHierarchicalElement> Element;
  IHierarchicalElement* Parent = nullptr;
  uint8_t States = 0;
};

// The nodes of the tree, one per element (keyed by object identity), each with its view
// states other than the selection (vsSelected is the selection's: asked or set here it is
// passed on to it).
class IDirectoryTreeView : public virtual IInterface
{
public:
  virtual bool HasNode(const Ref<IHierarchicalElement>& pElement) = 0;
  // Adds a node for pElement with pStates (bit n = TViewState n); nothing when it has one.
  // Its parent's node, if shown, counts one child more.
  virtual void AddNode(const Ref<IHierarchicalElement>& pElement, uint8_t pStates) = 0;
  // AddNode for each element with its states, in order: one step for a folder's fill. The
  // elements are distinct and have no node yet; they are taken (the list is left empty).
  // A view that keeps its nodes one by one needs no own version.
  virtual void AddNodes(std::vector<TNewTreeNode>& pNodes)
  {
    for (const TNewTreeNode& lNode : pNodes)
      AddNode(lNode.Element, lNode.States);
    pNodes.clear();
  }
  // AddNodes for the first fill of pParent's node, which has no child nodes yet: a node for
  // each of pChildren (pParent's own children, distinct, in order) with its states
  // pStates[i]. The children are taken (the list is left empty); pStates has one entry per
  // child.
  virtual void AddChildNodes(IHierarchicalElement* pParent, QList<Ref<IHierarchicalElement>>& pChildren,
                             const std::vector<uint8_t>& pStates)
  {
    std::vector<TNewTreeNode> lNodes;
    lNodes.reserve(size_t(pChildren.size()));
    for (qsizetype lIndex = 0; lIndex < pChildren.size(); ++lIndex)
      lNodes.push_back({std::move(pChildren[lIndex]), pParent, pStates[size_t(lIndex)]});
    pChildren.clear();
    AddNodes(lNodes);
  }
  // Removes pElement's node and the nodes of every element below it (any depth); its
  // parent's node counts one child less. Returns the elements removed.
  virtual QList<Ref<IHierarchicalElement>> RemoveNode(const Ref<IHierarchicalElement>& pElement) = 0;
  // Removes every node.
  virtual void Clear() = 0;
  // pElement's values or its scan's state changed: a view that draws them draws its node
  // again. Nothing for an element without node, and nothing by default.
  virtual void NodeChanged(const Ref<IHierarchicalElement>& pElement) { (void)pElement; }
  // False for an element without node.
  virtual bool GetState(const Ref<IHierarchicalElement>& pElement, TViewState pState) = 0;
  // Nothing for an element without node.
  virtual void SetState(const Ref<IHierarchicalElement>& pElement, TViewState pState, bool pEnable) = 0;
  // The nodes whose element's parent is pElement; 0 without node.
  virtual int ChildCount(const Ref<IHierarchicalElement>& pElement) = 0;
  // Every shown element in the order they were added.
  virtual QList<Ref<IHierarchicalElement>> Elements() = 0;
  virtual Ref<ITreeSelection> Selection() = 0;
  // Shows the context menu of the selection at pPoint (screen coordinates); false when no
  // menu came up.
  virtual bool ShowContextMenu(const QPoint& pPoint) = 0;
  // The canvas the nodes are drawn on; nil when nothing is drawn.
  virtual Ref<ITreeCanvas> Canvas() = 0;
};
