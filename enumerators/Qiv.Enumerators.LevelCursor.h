// Where an enumerator of one folder level stands, and how it steps: the state that the
// enumerators over a snapshot of their level (a listing read once, a range of an index, the
// rows of a snapshot file) share.
//
// - TLevelCursor: before the first item and behind the last the cursor stands on the
//   enumerated folder itself; in between on an item of one of the level's parts, taken in
//   order (a level that lists its sub-folders before its files has two parts, one whose
//   listing mixes them has one). Behind the last item the level is at its end: every further
//   step answers false until Restart. The items themselves are the enumerator's: a step asks
//   it to move within a part.
// - TListedLevelCursor<TLists...>: a level whose parts are lists held in memory, one list per
//   part, filled on the first step; the cursor keeps the index into the list of its part.
//
// Header only, no lock: the cursor belongs to one enumerator, which one thread moves at a
// time.
#pragma once

#include <cstddef>
#include <tuple>
#include <utility>

class TLevelCursor
{
public:
  explicit constexpr TLevelCursor(int pParts) noexcept
      : fParts(pParts)
  {
  }

  // Moves to the next item. pAdvance(pPart, pFirst) moves within part pPart, to its first
  // item when pFirst, and answers whether it stands on one; a part without a further item
  // hands over to the next. False behind the last item of the last part: the cursor is on
  // the folder again, at the end. A step that raises leaves the cursor in the part it was
  // moving in.
  template <class TAdvance>
  bool Step(TAdvance&& pAdvance)
  {
    if (fAtEnd)
      return false;
    bool lFirst = fPart < 0;
    if (lFirst)
      fPart = 0;
    for (;;) {
      if (pAdvance(fPart, lFirst))
        return true;
      if (fPart + 1 >= fParts)
        break;
      ++fPart;
      lFirst = true;
    }
    fPart = -1;
    fAtEnd = true;
    return false;
  }

  // Back on the folder, before the first item.
  void Restart() noexcept
  {
    fPart = -1;
    fAtEnd = false;
  }
  // Stands in part pPart (for a move that places the enumerator on an item directly).
  void EnterPart(int pPart) noexcept
  {
    fPart = pPart;
    fAtEnd = false;
  }

  // On the folder itself: before the first item or behind the last.
  bool OnFolder() const noexcept { return fPart < 0; }
  bool InPart(int pPart) const noexcept { return fPart == pPart; }
  // The part the cursor stands in; -1 on the folder.
  int Part() const noexcept { return fPart; }
  bool AtEnd() const noexcept { return fAtEnd; }

private:
  int fParts;
  int fPart = -1;
  bool fAtEnd = false;
};

// TLists: one list type per part, each with size() and operator[] (std::span for a list the
// enumerator shares with others).
template <class... TLists>
class TListedLevelCursor
{
public:
  static constexpr int cParts = int(sizeof...(TLists));

  // Whether the lists were filled since the last Clear.
  bool IsFilled() const noexcept { return fFilled; }
  // The level's lists, one per part; the cursor goes back on the folder.
  void Fill(TLists... pLists)
  {
    fLists = std::tuple<TLists...>(std::move(pLists)...);
    fFilled = true;
    fIndex = -1;
    fCursor.Restart();
  }
  // Empties the lists: the next step fills them again.
  void Clear()
  {
    fLists = std::tuple<TLists...>();
    fFilled = false;
    fIndex = -1;
    fCursor.Restart();
  }

  // The next item of the lists, part after part (TLevelCursor::Step).
  bool Step()
  {
    const bool lFound = fCursor.Step([this](int pPart, bool pFirst) {
      fIndex = pFirst ? 0 : fIndex + 1;
      return fIndex < PartSize(pPart, std::index_sequence_for<TLists...>());
    });
    if (!lFound)
      fIndex = -1;
    return lFound;
  }

  bool OnFolder() const noexcept { return fCursor.OnFolder(); }
  bool InPart(int pPart) const noexcept { return fCursor.InPart(pPart); }
  bool AtEnd() const noexcept { return fCursor.AtEnd(); }
  // The position of the current item in the list of its part; -1 on the folder.
  std::ptrdiff_t Index() const noexcept { return fIndex; }

  // The current item when it is one of part I; nil otherwise.
  template <std::size_t I>
  const auto* Current() const
  {
    return InPart(int(I)) ? &std::get<I>(fLists)[fIndex] : nullptr;
  }
  // The same, for changing the item in its list.
  template <std::size_t I>
  auto* CurrentForChange()
  {
    return InPart(int(I)) ? &std::get<I>(fLists)[fIndex] : nullptr;
  }
  template <std::size_t I>
  const auto& List() const noexcept
  {
    return std::get<I>(fLists);
  }

private:
  template <std::size_t... I>
  std::ptrdiff_t PartSize(int pPart, std::index_sequence<I...>) const
  {
    const std::ptrdiff_t lSizes[] = {std::ptrdiff_t(std::get<I>(fLists).size())...};
    return lSizes[pPart];
  }

  std::tuple<TLists...> fLists;
  bool fFilled = false;
  std::ptrdiff_t fIndex = -1;
  TLevelCursor fCursor{cParts};
};
