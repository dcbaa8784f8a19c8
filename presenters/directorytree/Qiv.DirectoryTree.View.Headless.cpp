/*
 * Answers questions about nodes, states, selection and child counts from one hash. Single nodes
 * are looked up through Find, while lists are gathered by a state mask and sorted by the number
 * each node got when it was added, because a hash keeps no order. AddNode and RemoveNode keep the
 * parents' child counts in step, so ChildCount needs no walk.
 */
#include "presenters/directorytree/Qiv.DirectoryTree.View.Headless.h"

#include <algorithm>

THeadlessDirectoryTreeView::TNode* THeadlessDirectoryTreeView::Find(const Ref<IHierarchicalElement>& pElement)
{
  if (!pElement)
    return nullptr;
  const auto lIt = fNodes.find(ObjectIdentity(pElement.get()));
  // The pointer leads into the hash itself, and the next insertion or removal can invalidate it.
  // Callers use it at once and do not keep it.
  return lIt == fNodes.end() ? nullptr : &lIt.value();
}

bool THeadlessDirectoryTreeView::HasNode(const Ref<IHierarchicalElement>& pElement)
{
  return Find(pElement) != nullptr;
}

void THeadlessDirectoryTreeView::AddNode(const Ref<IHierarchicalElement>& pElement, uint8_t pStates)
{
  if (!pElement || Find(pElement))
    return;
  TNode lNode;
  lNode.Element = pElement;
  lNode.Sequence = fNextSequence++;
  lNode.States = pStates;
  // A new node starts with no children and counts only those added after it, so a parent has to be
  // added before its children.
  fNodes.insert(ObjectIdentity(pElement.get()), lNode);
  if (TNode* lParent = Find(pElement->GetParent()))
    ++lParent->ChildCount;
}

QList<Ref<IHierarchicalElement>> THeadlessDirectoryTreeView::RemoveNode(const Ref<IHierarchicalElement>& pElement)
{
  QList<Ref<IHierarchicalElement>> lRemoved;
  if (!Find(pElement))
    return lRemoved;
  IInterface* const lTop = ObjectIdentity(pElement.get());
  fNodes.removeIf([&](const QHash<IInterface*, TNode>::iterator& pNode) {
    // Climbs from each node towards its top-level element; meeting pElement on the way means the
    // node is that element or lies below it. A node three levels below matches at the fourth
    // element looked at.
    for (Ref<IHierarchicalElement> lWalk = pNode->Element; lWalk; lWalk = lWalk->GetParent())
      if (ObjectIdentity(lWalk.get()) == lTop) {
        lRemoved.append(pNode->Element);
        return true;
      }
    return false;
  });
  // Only the parent of the removed top can still have a node whose count must drop; the parents
  // further down went with the branch.
  if (TNode* lParent = Find(pElement->GetParent()))
    --lParent->ChildCount;
  return lRemoved;
}

void THeadlessDirectoryTreeView::Clear()
{
  fNodes.clear();
}

bool THeadlessDirectoryTreeView::GetState(const Ref<IHierarchicalElement>& pElement, TViewState pState)
{
  if (pState == vsSelected)
    return IsSelected(pElement);
  const TNode* lNode = Find(pElement);
  return lNode && (lNode->States & StateBit(pState)) != 0;
}

void THeadlessDirectoryTreeView::SetState(const Ref<IHierarchicalElement>& pElement, TViewState pState, bool pEnable)
{
  if (pState == vsSelected) {
    SetSelected(pElement, pEnable);
    return;
  }
  if (TNode* lNode = Find(pElement))
    lNode->States = pEnable ? uint8_t(lNode->States | StateBit(pState)) : uint8_t(lNode->States & ~StateBit(pState));
}

int THeadlessDirectoryTreeView::ChildCount(const Ref<IHierarchicalElement>& pElement)
{
  const TNode* lNode = Find(pElement);
  return lNode ? lNode->ChildCount : 0;
}

QList<Ref<IHierarchicalElement>> THeadlessDirectoryTreeView::ElementsWhere(uint8_t pMask) const
{
  QList<const TNode*> lNodes;
  for (const TNode& lNode : fNodes)
    if ((lNode.States & pMask) == pMask)
      lNodes.append(&lNode);
  std::sort(lNodes.begin(), lNodes.end(),
            [](const TNode* pLeft, const TNode* pRight) { return pLeft->Sequence < pRight->Sequence; });
  QList<Ref<IHierarchicalElement>> lResult;
  lResult.reserve(lNodes.size());
  for (const TNode* lNode : std::as_const(lNodes))
    lResult.append(lNode->Element);
  return lResult;
}

QList<Ref<IHierarchicalElement>> THeadlessDirectoryTreeView::Elements()
{
  return ElementsWhere(0);
}

bool THeadlessDirectoryTreeView::IsSelected(const Ref<IHierarchicalElement>& pElement)
{
  const TNode* lNode = Find(pElement);
  return lNode && (lNode->States & StateBit(vsSelected)) != 0;
}

void THeadlessDirectoryTreeView::SetSelected(const Ref<IHierarchicalElement>& pElement, bool pSelected)
{
  if (TNode* lNode = Find(pElement))
    lNode->States =
        pSelected ? uint8_t(lNode->States | StateBit(vsSelected)) : uint8_t(lNode->States & ~StateBit(vsSelected));
}

int THeadlessDirectoryTreeView::SelectedCount()
{
  return int(std::count_if(fNodes.cbegin(), fNodes.cend(),
                           [](const TNode& pNode) { return (pNode.States & StateBit(vsSelected)) != 0; }));
}

QList<Ref<IHierarchicalElement>> THeadlessDirectoryTreeView::SelectedElements()
{
  return ElementsWhere(StateBit(vsSelected));
}
