// The contracts of the program's containers and observers. Everything else programs
// against these interfaces, never against the container classes.
//
// Element types: T is the value a container holds. Interface elements are held as
// Ref<I> (IConcurrentList<Ref<IPattern>>), so a container keeps its elements alive.
//
// Promises every container implementation keeps (see each class for details):
// - Every operation may be called from any thread. A container owns one slim
//   reader/writer lock (not re-entrant): reads take it shared, changes exclusively.
//   GetCount takes no lock and may be out of date when the caller sees it.
// - GetEnumerator/GetKeys copy the content under the shared lock into a snapshot
//   enumerator; walking it holds no lock, so the walker may change the container.
// - Change reports (observers, list change events) go out after the lock is released,
//   synchronously, on the thread that made the change; an observer may call back into
//   the container. While holding its lock a container calls only comparers, element
//   releases and its documented hooks, none of which may call back into it.
// - A missing element or key is never an error (Remove answers -1, TryGetValue false).
//   Index errors raise EArgumentOutOfRangeException, a present key on Add raises the
//   duplicate-key error; the container is then unchanged and its lock released.
//
// Interface identity is the C++ type: IObserver<int> and IObserver<TMarkState> are two
// interfaces. To ask an object for "an enumerable of whatever element type", query
// IUntypedEnumerable, which every IEnumerable<T> answers.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/base/Qiv.Exceptions.h"

#include <QHashFunctions>
#include <QList>
#include <QMap>
#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>

// The kind of change every observer call and update queue carries (one byte).
enum TElementOperation : uint8_t {
  tvoInvalid = 0, // no valid operation (also what an action without element operation converts to)
  tvoAdd = 1,
  tvoRemove = 2,
  tvoChanged = 3, // changed or replaced
  tvoFinished = 4 // a series of changes is complete (end of a scan, reset of a list's content)
};
QIV_ENUM_NAMES(TElementOperation, "tvoInvalid", "tvoAdd", "tvoRemove", "tvoChanged", "tvoFinished");

// A subset of the elements of a list view by their check and selection marks (one byte).
enum TMarkState : uint8_t {
  ms_All = 0,
  ms_Checked = 1,
  ms_Selected = 2,
  ms_UnChecked = 3,
  ms_UnSelected = 4,
  ms_UnSpecified = 5
};
QIV_ENUM_NAMES(TMarkState, "ms_All", "ms_Checked", "ms_Selected", "ms_UnChecked", "ms_UnSelected", "ms_UnSpecified");

// The change a list reports through its change event. Lists send only caAdded,
// caRemoved and caReseted.
enum TCollectionChangedAction : uint8_t {
  caAdded = 0,
  caRemoved = 1,
  caExtracted = 2,
  caReplaced = 3,
  caMoved = 4,
  caReseted = 5,
  caChanged = 6
};
QIV_ENUM_NAMES(TCollectionChangedAction, "caAdded", "caRemoved", "caExtracted", "caReplaced", "caMoved", "caReseted",
               "caChanged");

// A key with its value: what a dictionary's enumerator yields (copies of the entries).
template <class TKey, class TValue>
struct TPair
{
  TKey Key{};
  TValue Value{};

  TPair() = default;
  TPair(TKey pKey, TValue pValue)
      : Key(std::move(pKey))
      , Value(std::move(pValue))
  {
  }
  // From a standard pair, e.g. an element of QHash::asKeyValueRange().
  template <class K, class V>
  explicit TPair(const std::pair<K, V>& pPair)
      : Key(pPair.first)
      , Value(pPair.second)
  {
  }
  bool operator==(const TPair&) const = default;
};

template <class TKey, class TValue>
size_t qHash(const TPair<TKey, TValue>& pPair, size_t pSeed = 0)
{
  return qHashMulti(pSeed, pPair.Key, pPair.Value);
}

// Orders two values for sorting.
template <class T>
class IComparer : public virtual IInterface
{
public:
  // Negative when Left sorts before Right, 0 when they are equal, positive otherwise.
  virtual int Compare(const T& Left, const T& Right) = 0;
};

// An object that can hand out a new, independent copy of itself as T.
template <class T>
class ICloneable : public virtual IInterface
{
public:
  virtual Ref<T> Clone() = 0;
};

namespace QivDetail {
// The natural order of a type: operator< where the type has one (strings by UTF-16
// code units, numbers, enumerations by ordinal, Refs by address); a pair by key, then
// value; plain values without an order by their bytes. Anything else has no default
// order and raises when compared.
template <class T>
struct TDefaultOrder
{
  static int Compare(const T& pLeft, const T& pRight)
  {
    if constexpr (requires { pLeft < pRight; }) {
      std::less<T> lLess;
      return lLess(pLeft, pRight) ? -1 : (lLess(pRight, pLeft) ? 1 : 0);
    } else if constexpr (std::has_unique_object_representations_v<T>) {
      return std::memcmp(&pLeft, &pRight, sizeof(T));
    } else {
      throw ENotImplemented(QStringLiteral("%1 has no default order").arg(ClassNameOf(typeid(T))));
    }
  }
};

template <class TKey, class TValue>
struct TDefaultOrder<TPair<TKey, TValue>>
{
  static int Compare(const TPair<TKey, TValue>& pLeft, const TPair<TKey, TValue>& pRight)
  {
    int lResult = TDefaultOrder<TKey>::Compare(pLeft.Key, pRight.Key);
    return lResult != 0 ? lResult : TDefaultOrder<TValue>::Compare(pLeft.Value, pRight.Value);
  }
};
} // namespace QivDetail

// A comparer that calls a function. Stateless apart from the function; any thread.
template <class T>
class TDelegatedComparer : public TInterfacedObject, public virtual IComparer<T>
{
public:
  using TComparison = std::function<int(const T& Left, const T& Right)>;

  explicit TDelegatedComparer(TComparison pComparison)
      : fComparison(std::move(pComparison))
  {
  }
  int Compare(const T& Left, const T& Right) override { return fComparison(Left, Right); }

private:
  TComparison fComparison;
};

// Factory of comparers.
template <class T>
class TComparer
{
public:
  // The default comparer of T (its natural order). One shared instance per type, made
  // on first use and kept for the life of the process.
  static Ref<IComparer<T>> Default()
  {
    static IComparer<T>* const lDefault = Construct(&QivDetail::TDefaultOrder<T>::Compare).Detach();
    return Ref<IComparer<T>>(lDefault);
  }
  static Ref<IComparer<T>> Construct(typename TDelegatedComparer<T>::TComparison pComparison)
  {
    return Make<TDelegatedComparer<T>>(std::move(pComparison));
  }
};

template <class T>
class IEnumerator;

// A walk over elements of any type, each seen as an interface reference: nil for
// elements that are not interfaces.
class IUntypedEnumerator : public virtual IInterface
{
public:
  virtual bool MoveNext() = 0;
  virtual Ref<IInterface> GetCurrentInterface() = 0;
};

// The query for "an enumerable of whatever element type". Every IEnumerable<T> answers
// it with a default implementation; a class that is enumerable over two element types
// must choose by overriding GetUntypedEnumerator.
class IUntypedEnumerable : public virtual IInterface
{
public:
  virtual Ref<IUntypedEnumerator> GetUntypedEnumerator() = 0;
};

template <class T>
class IEnumerable : public virtual IUntypedEnumerable
{
public:
  // From a container: a new snapshot enumerator before the first element. An enumerator
  // that is itself enumerable returns itself, at its current position.
  virtual Ref<IEnumerator<T>> GetEnumerator() = 0;

  Ref<IUntypedEnumerator> GetUntypedEnumerator() override;
};

template <class T>
class IEnumerator : public virtual IInterface
{
public:
  // The element at the cursor; meaningful after MoveNext answered true.
  virtual T GetCurrent() = 0;
  // Advances the cursor; false when no element is left.
  virtual bool MoveNext() = 0;
  // The enumerator itself, so an enumerator can be walked wherever an enumerable is.
  virtual Ref<IEnumerator<T>> GetEnumerator() = 0;
};

template <class T>
class ISortable : public virtual IInterface
{
public:
  // Reorders in place; nil means the container's own comparer where it has one, else
  // the default comparer of T.
  virtual void Sort(const Ref<IComparer<T>>& pComparer) = 0;
};

template <class T>
class ISimpleList : public virtual IEnumerable<T>
{
public:
  virtual T GetItem(int pIndex) = 0;
  virtual void SetItem(int pIndex, const T& pItem) = 0;
  virtual int GetCount() = 0;
  // Appends; answers the new element's index.
  virtual int Add(const T& pItem) = 0;
  // Removes the first equal element; answers its former index, or -1.
  virtual int Remove(const T& pItem) = 0;
};

template <class T>
class IConcurrentList : public virtual ISimpleList<T>
{
public:
  // Appends all under one exclusive hold; walks pItems a second time to report them.
  virtual void AddRange(const Ref<IEnumerable<T>>& pItems) = 0;
  virtual void Insert(int pIndex, const T& pItem) = 0;
  virtual void InsertRange(int pIndex, const QList<T>& pItems) = 0;
  virtual void Delete(int pIndex) = 0;
  // A count beyond the end is lowered; an index past the end raises and removes nothing.
  virtual void DeleteRange(int pIndex, int pCount) = 0;
  virtual void Clear() = 0;
  virtual T First() = 0;
  virtual T Last() = 0;
  virtual bool Contains(const T& pItem) = 0;
  virtual int IndexOf(const T& pItem) = 0;
  virtual int LastIndexOf(const T& pItem) = 0;
  virtual void Reverse() = 0;
  virtual QList<T> ToArray() = 0;
};

// Walks TPair copies of the entries.
template <class TKey, class TValue>
class ISimpleReadOnlyDictionary : public virtual IEnumerable<TPair<TKey, TValue>>
{
public:
  virtual bool TryGetValue(const TKey& pKey, TValue& pValue) = 0;
  virtual bool ContainsKey(const TKey& pKey) = 0;
  // A snapshot of the keys; walk it directly (its GetEnumerator returns itself).
  virtual Ref<IEnumerator<TKey>> GetKeys() = 0;
  virtual int GetCount() = 0;
};

template <class TKey, class TValue>
class IReadOnlyDictionary : public virtual ISimpleReadOnlyDictionary<TKey, TValue>
{
public:
  // What a missing key does is up to the implementing class.
  virtual TValue GetItem(const TKey& pKey) = 0;
};

template <class TKey, class TValue>
class ISimpleDictionary : public virtual ISimpleReadOnlyDictionary<TKey, TValue>
{
public:
  // A present key raises the duplicate-key error.
  virtual void Add(const TKey& pKey, const TValue& pValue) = 0;
  virtual void AddOrSetValue(const TKey& pKey, const TValue& pValue) = 0;
  virtual void Remove(const TKey& pKey) = 0;
  virtual void Clear() = 0;
};

template <class T>
class ISimpleSet : public virtual IEnumerable<T>
{
public:
  // An item already present stays present once.
  virtual void Add(const T& pItem) = 0;
  virtual void Remove(const T& pItem) = 0;
  virtual bool Contains(const T& pItem) = 0;
};

template <class TKey, class TValue>
class ICache : public virtual IInterface
{
public:
  // pTimeToLive in milliseconds: 0 is the cache's default lifetime, UINT64_MAX never
  // expires.
  virtual void Add(const TKey& pKey, const TValue& pValue, uint64_t pTimeToLive) = 0;
  // True only for a stored entry that has not expired.
  virtual bool TryGetValue(const TKey& pKey, TValue& pValue) = 0;
  virtual void Remove(const TKey& pKey) = 0;
  // The key of an unexpired entry holding an equal value.
  virtual bool LookupKeyForValue(const TValue& pValue, TKey& pKey) = 0;
};

// The pending items of an update queue: one list (possibly empty) for each of the five
// operations.
template <class T>
using TElementOperationLists = QMap<TElementOperation, QList<T>>;

template <class T>
class IUpdateQueue : public virtual IInterface
{
public:
  // An item queued twice is held twice.
  virtual void Enqueue(TElementOperation pOperation, const T& pItem) = 0;
  // Hands over the pending lists and starts five new empty ones, in one exclusive hold.
  virtual TElementOperationLists<T> TakeAll() = 0;
  virtual void Clear() = 0;
};

template <class T>
class IObserver : public virtual IInterface
{
public:
  // One change report; may call back into whatever sent it.
  virtual void Update(const T& pValue, TElementOperation pOperation) = 0;
};

// Dispose removes every observer.
template <class T>
class IObservable : public virtual IDisposable
{
public:
  // Keeps a counted reference; subscribing twice keeps the observer once.
  virtual void Subscribe(const Ref<IObserver<T>>& pObserver) = 0;
  virtual void Unsubscribe(const Ref<IObserver<T>>& pObserver) = 0;
  // Calls Update of a copy of the observer set on the calling thread, with no lock held.
  // An exception from an observer ends the pass and reaches the caller.
  virtual void Notify(const T& pValue, TElementOperation pOperation) = 0;
};

// A shared flag that outlives its owner; Dispose marks it disposed, for good.
class IDisposeToken : public virtual IDisposable
{
public:
  virtual bool IsDisposed() = 0;
};

namespace QivDetail {
template <class T>
struct TUntypedElement
{
  static Ref<IInterface> Of(const T&) { return nullptr; }
};
template <CInterface U>
struct TUntypedElement<Ref<U>>
{
  static Ref<IInterface> Of(const Ref<U>& pElement) { return Ref<IInterface>(pElement.get()); }
};

// Walks a typed enumerator and answers its elements as interfaces. Owns the typed
// enumerator; one consumer at a time.
template <class T>
class TUntypedEnumeratorAdapter : public TInterfacedObject, public virtual IUntypedEnumerator
{
public:
  explicit TUntypedEnumeratorAdapter(Ref<IEnumerator<T>> pEnumerator)
      : fEnumerator(std::move(pEnumerator))
  {
  }
  bool MoveNext() override { return fEnumerator && fEnumerator->MoveNext(); }
  Ref<IInterface> GetCurrentInterface() override
  {
    return fEnumerator ? TUntypedElement<T>::Of(fEnumerator->GetCurrent()) : nullptr;
  }

private:
  Ref<IEnumerator<T>> fEnumerator;
};
} // namespace QivDetail

template <class T>
Ref<IUntypedEnumerator> IEnumerable<T>::GetUntypedEnumerator()
{
  return Make<QivDetail::TUntypedEnumeratorAdapter<T>>(GetEnumerator());
}
