// TChildList: the children a folder's filtered walk hands out (GetEnumeratorFiltered of the
// size tree's folders). A walk of its own copy, like TDeletionSafeEnumerator, with one more
// way out: a caller that keeps every child (the directory tree's fill of a folder) takes
// the copy over by move, so the children are counted once, when the copy is made, and not
// again for each GetCurrent and its release. A list made from one folder's own children
// knows that folder: those children need not be asked for their parent one by one.
//
// A list made for a view's fill may also carry what the listing read of each child as it
// marked it shown (ShownStates), so that the fill need not read the child again.
//
// Threads: made on any thread; the cursor serves one thread at a time.
#pragma once

#include "core/containers/Qiv.Generics.Enumerators.h"
#include "model/Qiv.Enumerators.Interfaces.h"

#include <QList>
#include <algorithm>
#include <cstdint>
#include <vector>

class TChildList : public TEnumeratorIntf<Ref<IHierarchicalElement>>,
                   public virtual ISortable<Ref<IHierarchicalElement>>
{
public:
  explicit TChildList(QList<Ref<IHierarchicalElement>>&& pChildren) noexcept
      : fChildren(std::move(pChildren))
  {
  }
  // The first pListedCount children are pListedFrom's own: it was their parent when they
  // were listed (under its lock).
  TChildList(QList<Ref<IHierarchicalElement>>&& pChildren, Ref<IHierarchicalElement> pListedFrom,
             qsizetype pListedCount) noexcept
      : fChildren(std::move(pChildren))
      , fListedFrom(std::move(pListedFrom))
      , fListedCount(fListedFrom ? std::clamp<qsizetype>(pListedCount, 0, fChildren.size()) : 0)
  {
  }

  // What a listing that marked a child shown read of it, in the same read (bits).
  enum TShownState : uint8_t {
    ssMarked = 0x1,     // the listing marked it (fsShownInView); without it the rest is unset
    ssFirstMark = 0x2,  // it had no mark before
    ssHasFolders = 0x4, // its vt_Folders was 1 or more
    ssHasFiles = 0x8,   // no file itself, and its vt_Files above 0
  };
  // The states of the children, one per child in list order (see TShownState); empty when
  // the listing marked none.
  void SetShownStates(std::vector<uint8_t>&& pStates) noexcept
  {
    fShown = pStates.size() == size_t(fChildren.size()) ? std::move(pStates) : std::vector<uint8_t>();
  }
  // The states of the children TakeRemaining would take, moved out; empty when there are
  // none or the cursor has moved.
  std::vector<uint8_t> TakeShownStates() noexcept
  {
    std::vector<uint8_t> lResult;
    if (fIndex < 0)
      lResult.swap(fShown);
    return lResult;
  }

  // The folder whose own children lead the list; nil when the list does not know one.
  IHierarchicalElement* ListedFrom() const noexcept { return fListedFrom.get(); }
  // How many of the children after the cursor are ListedFrom's own (they come first).
  qsizetype RemainingListed() const noexcept { return std::max<qsizetype>(0, fListedCount - (fIndex + 1)); }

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
    fListedCount = 0;
    fShown.clear();
    return lResult;
  }

  // As TDeletionSafeEnumerator: nil sorts by the default comparer; the cursor keeps its index.
  void Sort(const Ref<IComparer<Ref<IHierarchicalElement>>>& pComparer) override
  {
    const Ref<IComparer<Ref<IHierarchicalElement>>> lComparer =
        pComparer ? pComparer : TComparer<Ref<IHierarchicalElement>>::Default();
    // Sorted, the folder's own children no longer lead.
    fListedCount = fListedCount == fChildren.size() ? fListedCount : 0;
    fShown.clear(); // they no longer follow the children's order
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
  Ref<IHierarchicalElement> fListedFrom;
  qsizetype fListedCount = 0;
  qsizetype fIndex = -1;
  std::vector<uint8_t> fShown;
};
