// The view states of list elements as the rest of the program asks for them:
// - TFolderDataTreeNodeMapper<T>: the live map from an element to the node of a list tree
//   that shows it. The list presenters add an entry for each node they create; the mapper
//   removes it when the tree frees the node (it owns the tree's OnFreeNode event), so an
//   entry exists exactly as long as its node. Keys are compared by object identity (the
//   same object reached through another interface is the same key).
// - TViewStateProvider<T>: a frozen snapshot of the states of every element of a list,
//   captured by the presenter before an export, so that the exporter asks without touching
//   the tree.
//
// Threads: the map is a concurrent dictionary (lookups share its lock, changes hold it
// exclusively; no lock is held while the tree is read). GetStateInView may be asked from
// any thread: the lookup runs on the caller's thread, every read of the tree on the main
// thread (handed over synchronously; vsVisible needs no hand-over). Nodes are created and
// freed on the main thread. A snapshot is read-only and may be read from any thread.
#pragma once

#include "core/base/Qiv.Exceptions.h"
#include "core/containers/Qiv.Generics.Dictionaries.h"
#include "core/threading/ThreadPool.h"
#include "model/Qiv.Enumerators.Interfaces.h"
#include "presenters/lists/Qiv.Presenter.Lists.Tree.h"

#include <QHash>
#include <cstdint>

using TViewStates = TSmallSet<TViewState, uint8_t>;

// The map of a list tree, element to node.
template <class T, class TNode>
class IModelViewMapper : public virtual IInterface
{
public:
  virtual bool TryGetValue(const Ref<T>& pElement, TNode& pNode) = 0;
  virtual bool ContainsKey(const Ref<T>& pElement) = 0;
  // A mapped element raises the dictionary's duplicate error.
  virtual void Add(const Ref<T>& pElement, const TNode& pNode) = 0;
  // Clears the bound tree when the map holds entries (they leave through the tree's free
  // event); an empty map leaves the tree alone.
  virtual void Reset() = 0;
  virtual bool GetStateInView(const Ref<T>& pElement, TViewState pViewState) = 0;
};

// Equality of list elements: the same object (compared through IInterface); the hash is
// taken from the low 32 bits of that pointer. Nil equals nothing.
template <class T>
Ref<IEqualityComparer<Ref<T>>> ElementIdentityComparer()
{
  static const Ref<IEqualityComparer<Ref<T>>> sComparer = TEqualityComparer<Ref<T>>::Construct(
      [](const Ref<T>& pLeft, const Ref<T>& pRight) {
        IInterface* lLeft = ObjectIdentity(pLeft.get());
        return lLeft && lLeft == ObjectIdentity(pRight.get());
      },
      [](const Ref<T>& pValue) {
        return static_cast<size_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(ObjectIdentity(pValue.get()))));
      });
  return sComparer;
}

template <class T>
class TFolderDataTreeNodeMapper : public TConcurrentDictionary<Ref<T>, PVirtualNode>,
                                  public virtual IModelViewMapper<T, PVirtualNode>,
                                  public virtual IDisposable
{
  using TInherited = TConcurrentDictionary<Ref<T>, PVirtualNode>;

public:
  // Binds pControl (not owned). A tree that already has a free handler raises
  // EInvalidOperation: the mapper must see every freed node.
  explicit TFolderDataTreeNodeMapper(TListTree* pControl)
      : TInherited(500, ElementIdentityComparer<T>())
      , fControl(pControl)
  {
    if (fControl && fControl->OnFreeNode)
      throw EInvalidOperation(
          QStringLiteral("TFolderDataTreeNodeMapper supports only Virtual Treeview controls that don't the OnFreeNode "
                         "event. Recommendation: store only ref-counted objects as node data."));
    if (fControl)
      fControl->OnFreeNode = [this](PVirtualNode pNode) { FreeNode(pNode); };
  }

  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override
  {
    if (pQuery.Is<IModelViewMapper<T, PVirtualNode>>() || pQuery.Is<IDisposable>())
      return TInterfacedObject::QueryInterface(pQuery);
    return TInherited::QueryInterface(pQuery);
  }

  bool TryGetValue(const Ref<T>& pElement, PVirtualNode& pNode) override
  {
    return TInherited::TryGetValue(pElement, pNode);
  }
  bool ContainsKey(const Ref<T>& pElement) override { return TInherited::ContainsKey(pElement); }
  void Add(const Ref<T>& pElement, const PVirtualNode& pNode) override { TInherited::Add(pElement, pNode); }

  void Reset() override
  {
    if (this->GetCount() > 0 && fControl)
      fControl->Clear();
  }

  bool GetStateInView(const Ref<T>& pElement, TViewState pViewState) override
  {
    PVirtualNode lNode = nullptr;
    if (!ObjectIdentity(pElement.get()) || !TryGetValue(pElement, lNode))
      return pViewState == vsExpandable;
    if (pViewState == vsVisible)
      return true;
    bool lResult = false;
    TQivThread::Synchronize([&] {
      PVirtualNode lNow = nullptr;
      if (!fControl || !TryGetValue(pElement, lNow)) {
        lResult = pViewState == vsExpandable;
        return;
      }
      switch (pViewState) {
      case vsSelected: lResult = lNow->Selected; break;
      case vsExpanded: lResult = lNow->Expanded; break;
      case vsExpandable: lResult = TListTree::HasChildren(lNow); break;
      case vsChecked: lResult = lNow->CheckState == csCheckedNormal || lNow->CheckState == csCheckedPressed; break;
      case vsInitialized: lResult = lNow->Initialized; break;
      default:
        throw ENotImplemented(
            QStringLiteral("TFolderDataTreeNodeMapper.GetStateInView not implemented for view state %1")
                .arg(static_cast<int>(pViewState)));
      }
    });
    return lResult;
  }

  // Empties tree and map and lets go of the tree; a second call does nothing more.
  void Dispose() override
  {
    Reset();
    if (fControl) {
      fControl->OnFreeNode = nullptr;
      fControl = nullptr;
    }
  }

private:
  void FreeNode(PVirtualNode pNode)
  {
    if (pNode && pNode->Data)
      this->Remove(Supports<T>(pNode->Data));
  }

  TListTree* fControl;
};

// The states of every element of a list at one moment. Elements it does not hold answer
// false for every state.
template <class T>
class TViewStateProvider : public TInterfacedObject, public virtual IViewStateProvider<Ref<T>>
{
public:
  using TStates = ISimpleDictionary<Ref<T>, TViewStates>;

  // pStates: filled by the creator, which lets go of it (keys by the creator's comparer).
  explicit TViewStateProvider(const Ref<TStates>& pStates)
      : fStatesInView(pStates)
  {
  }

  bool HasViewState(const Ref<T>& pElement, TViewState pViewState) override
  {
    TViewStates lStates;
    return fStatesInView && fStatesInView->TryGetValue(pElement, lStates) && lStates.Contains(pViewState);
  }

private:
  const Ref<TStates> fStatesInView;
};
