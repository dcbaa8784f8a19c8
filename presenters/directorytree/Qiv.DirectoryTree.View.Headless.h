// THeadlessDirectoryTreeView: the directory tree's nodes without a control (see
// Qiv.DirectoryTree.View.Interfaces.h). A hash of the shown elements by object identity,
// each with its view states, its number of child nodes and the order it was added in; the
// selection is a state bit of the nodes. Nothing is drawn: there is no canvas, and no
// context menu comes up.
//
// Threads: main thread only. Holds a counted reference to every shown element.
#pragma once

#include "presenters/directorytree/Qiv.DirectoryTree.View.Interfaces.h"

#include <QHash>

class THeadlessDirectoryTreeView : public TInterfacedObject,
                                   public virtual IDirectoryTreeView,
                                   public virtual ITreeSelection
{
public:
  // ---- IDirectoryTreeView
  bool HasNode(const Ref<IHierarchicalElement>& pElement) override;
  void AddNode(const Ref<IHierarchicalElement>& pElement, uint8_t pStates) override;
  QList<Ref<IHierarchicalElement>> RemoveNode(const Ref<IHierarchicalElement>& pElement) override;
  void Clear() override;
  bool GetState(const Ref<IHierarchicalElement>& pElement, TViewState pState) override;
  void SetState(const Ref<IHierarchicalElement>& pElement, TViewState pState, bool pEnable) override;
  int ChildCount(const Ref<IHierarchicalElement>& pElement) override;
  QList<Ref<IHierarchicalElement>> Elements() override;
  Ref<ITreeSelection> Selection() override { return Ref<ITreeSelection>(this); }
  bool ShowContextMenu(const QPoint&) override { return false; }
  Ref<ITreeCanvas> Canvas() override { return nullptr; }

  // ---- ITreeSelection
  bool IsSelected(const Ref<IHierarchicalElement>& pElement) override;
  void SetSelected(const Ref<IHierarchicalElement>& pElement, bool pSelected) override;
  int SelectedCount() override;
  QList<Ref<IHierarchicalElement>> SelectedElements() override;

private:
  struct TNode
  {
    Ref<IHierarchicalElement> Element;
    uint64_t Sequence = 0; // the order of adding
    int ChildCount = 0;    // nodes whose element's parent is this element
    uint8_t States = 0;    // bit n = TViewState n
  };
  TNode* Find(const Ref<IHierarchicalElement>& pElement);
  // The shown elements whose node has every state of pMask (0: all), in the order of adding.
  QList<Ref<IHierarchicalElement>> ElementsWhere(uint8_t pMask) const;
  static constexpr uint8_t StateBit(TViewState pState) { return uint8_t(1u << unsigned(pState)); }

  QHash<IInterface*, TNode> fNodes;
  uint64_t fNextSequence = 0;
};
