// Enumerators that the containers and other classes hand out:
// - TDeletionSafeEnumerator<T>: a snapshot. It copies its source when it is created and
//   walks only its copy, so the source may change (on any thread, also from inside the
//   loop body) without disturbing the walk, and copied interface elements stay alive
//   until the enumerator goes.
// - TEnumeratorIntf<T>: the base for a class written as a cursor (DoGetCurrent and
//   DoMoveNext) that is handed out as IEnumerator<T> and IEnumerable<T>.
// - TEmptyEnumerator<T>: yields nothing; serves as an empty enumerator or enumerable, and
//   CreateFuture hands one out as an already completed future.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/containers/Qiv.Interfaces.h"
#include "core/threading/Qiv.Threading.Futures.h"

#include <QList>
#include <algorithm>
#include <concepts>
#include <ranges>

// Copies its source at construction and walks the copy. The copy is made in the
// constructor on the creating thread, calling out only to the source; containers create
// it under their shared lock and release the lock before handing it out. Afterwards it
// shares nothing with the source. No lock: the reference count is atomic, so it may
// be passed between threads, but the cursor serves one thread at a time.
//
// There is no finished state: after MoveNext answered false the cursor is back before
// the first element, and a further MoveNext starts a new walk over the same copy.
template <class T>
class TDeletionSafeEnumerator : public TInterfacedObject,
                                public virtual ISortable<T>,
                                public virtual IEnumerator<T>,
                                public virtual IEnumerable<T>
{
public:
  // From an array (or a list) of elements, in index order. The copy is deep: it never
  // shares Qt's implicitly shared buffer with the source, whose owner may change it on
  // another thread once its lock is released.
  explicit TDeletionSafeEnumerator(const QList<T>& pToEnumerate)
      : fToEnumerate(pToEnumerate)
  {
    fToEnumerate.detach();
  }
  explicit TDeletionSafeEnumerator(QList<T>&& pToEnumerate)
      : fToEnumerate(std::move(pToEnumerate))
  {
    fToEnumerate.detach();
  }
  // From any collection in its own enumeration order: a std/Qt container, the keys of a
  // QHash (hash.keyBegin()/keyEnd() as a range), hash.asKeyValueRange() into TPairs...
  template <std::ranges::input_range TRange>
  requires std::constructible_from<T, std::ranges::range_reference_t<const TRange&>> &&
      (!std::same_as<std::remove_cvref_t<TRange>, QList<T>>)explicit TDeletionSafeEnumerator(const TRange& pToEnumerate)
      : fToEnumerate(CopyRange(pToEnumerate))
  {
  }
  // From the program's own enumerable: copies what its enumerator yields; nil gives an
  // empty copy.
  explicit TDeletionSafeEnumerator(const Ref<IEnumerable<T>>& pToEnumerate)
  {
    if (pToEnumerate)
      CopyFrom(pToEnumerate->GetEnumerator(), fToEnumerate);
  }
  // From the program's own enumerator: copies what it yields from its current position
  // on (it is not reset first) and leaves it in its own end state; nil gives an empty
  // copy.
  explicit TDeletionSafeEnumerator(const Ref<IEnumerator<T>>& pToEnumerate)
  {
    if (pToEnumerate)
      CopyFrom(pToEnumerate->GetEnumerator(), fToEnumerate);
  }

  // A new independent list of the elements (no enumerator is created). Nil gives an
  // empty list.
  static QList<T> CreateEnumerable(const Ref<IEnumerator<T>>& pToEnumerate)
  {
    QList<T> lResult;
    if (pToEnumerate)
      CopyFrom(pToEnumerate->GetEnumerator(), lResult);
    return lResult;
  }
  template <std::ranges::input_range TRange>
  requires std::constructible_from<T, std::ranges::range_reference_t<const TRange&>>
  static QList<T> CreateEnumerable(const TRange& pToEnumerate) { return CopyRange(pToEnumerate); }

  void Reset() noexcept { fCurrentSubObjectIndex = -1; }

  bool MoveNext() override
  {
    ++fCurrentSubObjectIndex;
    bool lResult = fCurrentSubObjectIndex < fToEnumerate.size();
    if (!lResult)
      Reset();
    return lResult;
  }

  // The element at the cursor, or the default value of T before the first element.
  T GetCurrent() override
  {
    qsizetype lIndex = fCurrentSubObjectIndex;
    return lIndex < 0 ? T{} : fToEnumerate.at(lIndex);
  }
  T Current() { return GetCurrent(); }

  // The object itself, at its current position.
  Ref<IEnumerator<T>> GetEnumerator() override { return Ref<IEnumerator<T>>(this); }

  // Sorts the copy; nil sorts by the default comparer of T. The cursor keeps its index,
  // so a walk under way continues at the next index of the new order. The order of
  // equal elements is not defined.
  void Sort(const Ref<IComparer<T>>& pComparer) override
  {
    Ref<IComparer<T>> lComparer = pComparer ? pComparer : TComparer<T>::Default();
    std::stable_sort(fToEnumerate.begin(), fToEnumerate.end(),
                     [&lComparer](const T& pLeft, const T& pRight) { return lComparer->Compare(pLeft, pRight) < 0; });
  }

private:
  static void CopyFrom(const Ref<IEnumerator<T>>& pEnumerator, QList<T>& pTarget)
  {
    if (!pEnumerator)
      return;
    while (pEnumerator->MoveNext())
      pTarget.append(pEnumerator->GetCurrent());
  }

  template <class TRange>
  static QList<T> CopyRange(const TRange& pRange)
  {
    QList<T> lResult;
    if constexpr (std::ranges::sized_range<const TRange&>)
      lResult.reserve(static_cast<qsizetype>(std::ranges::size(pRange)));
    for (auto&& lElement : pRange)
      lResult.append(T(lElement));
    return lResult;
  }

  QList<T> fToEnumerate;
  // -1 before the first element, else the index of the current element.
  qsizetype fCurrentSubObjectIndex = -1;
};

// Base of a cursor class handed out as the program's enumerator and enumerable. A
// descendant supplies DoGetCurrent and DoMoveNext and owns whatever it walks.
// GetEnumerator answers the object itself without rewinding: enumerating an enumerator a
// second time continues where the first pass stopped. References may be taken and
// dropped on any thread; the cursor serves one consumer at a time.
template <class T>
class TEnumeratorIntf : public TInterfacedObject, public virtual IEnumerable<T>, public virtual IEnumerator<T>
{
public:
  T GetCurrent() final { return DoGetCurrent(); }
  bool MoveNext() final { return DoMoveNext(); }
  T Current() { return DoGetCurrent(); }
  Ref<IEnumerator<T>> GetEnumerator() final { return Ref<IEnumerator<T>>(this); }

protected:
  virtual T DoGetCurrent() = 0;
  virtual bool DoMoveNext() = 0;
};

// Yields nothing: MoveNext is false on every call, the current element the default value
// of T (nil for interfaces). Stateless, so any thread may use it. Serves as an empty
// IEnumerator<T> or, since GetEnumerator returns the object, an empty IEnumerable<T>.
template <class T>
class TEmptyEnumerator : public TEnumeratorIntf<T>, public virtual ISortable<T>
{
public:
  // A new empty enumerator inside a new, already completed future: GetStatus is
  // Completed, GetValue answers at once and TryGetValue whatever the time-out. The
  // future holds the enumerator's only reference.
  static Ref<IFuture<Ref<IEnumerator<T>>>> CreateFuture()
  {
    return Make<TImmediateFuture<Ref<IEnumerator<T>>>>(Ref<IEnumerator<T>>(Make<TEmptyEnumerator<T>>()));
  }

  // Does nothing; the comparer is neither called nor kept.
  void Sort(const Ref<IComparer<T>>&) override {}

protected:
  T DoGetCurrent() override { return T{}; }
  bool DoMoveNext() override { return false; }
};
