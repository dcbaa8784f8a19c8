// TChildList: the children a folder's filtered walk hands out (GetEnumeratorFiltered of the
// size tree's folders). A walk of its own copy, like TDeletionSafeEnumerator, with one more
// way out: a caller that keeps every child (the directory tree's fill of a folder) takes
// the copy over by move, so the children are counted once, when the copy is made, and not
// again for each GetCurrent and its release.
//
// Threads: made on any thread; the cursor serves one thread at a time.
#pragma once

#include "core/containers/Qiv.Generics.Enumerators.h"
#include "model/Qiv.Enumerators.Interfaces.h"

#include <QList>

class TChildList : public TEnumeratorIntf<Ref<IHierarchicalElement>>,
                   public virtual ISortable<Ref<IHierarchicalElement>>
{
public:
  explicit TChildList(QList<Ref<IHierarchicalElement>>&& pChildren) noexcept
      : fChildren(std::move(pChildren))
  {
  }

  // For a loop that reads every child of pChildren (counted pointers) in turn: asks for the
  // node a few children after pIndex. The nodes lie scattered in the heap; a walk that waits
  // for each in turn spends most of its time waiting for memory.
  template <class TList>
  static void PrefetchAhead(const TList& pChildren, qsizetype pIndex) noexcept
  {
    constexpr qsizetype cDistance = 16;
    if (pIndex + cDistance < pChildren.size())
      __builtin_prefetch(pChildren[pIndex + cDistance].get());
  }

  // The children after the cursor, in walk order, moved out; the list is empty afterwards
  // (every later MoveNext answers false).
  QList<Ref<IHierarchicalElement>> TakeRemaining()
  {
    const qsizetype lFrom = fIndex + 1;
    QList<Ref<IHierarchicalElement>> lResult;
    if (lFrom == 0)
      lResult.swap(fChildren);
    else {
      lResult.reserve(std::max<qsizetype>(0, fChildren.size() - lFrom));
      for (qsizetype lIndex = lFrom; lIndex < fChildren.size(); ++lIndex)
        lResult.append(std::move(fChildren[lIndex]));
      fChildren.clear();
    }
    fIndex = -1;
    return lResult;
  }

  // As TDeletionSafeEnumerator: nil sorts by the default comparer; the cursor keeps its index.
  void Sort(const Ref<IComparer<Ref<IHierarchicalElement>>>& pComparer) override
  {
    const Ref<IComparer<Ref<IHierarchicalElement>>> lComparer =
        pComparer ? pComparer : TComparer<Ref<IHierarchicalElement>>::Default();
    std::stable_sort(fChildren.begin(), fChildren.end(),
                     [&lComparer](const Ref<IHierarchicalElement>& pLeft, const Ref<IHierarchicalElement>& pRight) {
                       return lComparer->Compare(pLeft, pRight) < 0;
                     });
  }

protected:
  // After the last child the cursor is back before the first, as with the snapshots.
  bool DoMoveNext() override
  {
    if (++fIndex < fChildren.size())
      return true;
    fIndex = -1;
    return false;
  }
  Ref<IHierarchicalElement> DoGetCurrent() override
  {
    return fIndex < 0 ? Ref<IHierarchicalElement>() : fChildren.at(fIndex);
  }

private:
  QList<Ref<IHierarchicalElement>> fChildren;
  qsizetype fIndex = -1;
};
