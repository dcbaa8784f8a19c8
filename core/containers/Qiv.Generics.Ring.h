// Two small containers:
// - TCircularList<T>: a fixed number of slots that one cursor visits in a circle. No lock:
//   one thread owns and uses it. Not counted; its owner frees it.
// - TUpdateQueue<T>: collects changed elements from any thread, one list per kind of
//   change, until a consumer takes the whole batch at once and leaves empty lists behind.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/containers/Qiv.Interfaces.h"
#include "core/threading/Qiv.ThreadUtils.h"

#include <QList>
#include <array>
#include <utility>

// The rhythm of use: a producer fills the ring with Add followed by MoveNext until IsFull,
// which brings the cursor back to slot 0; a consumer then works on Current and calls
// MoveNext, so every slot comes back after Capacity moves.
template <class T>
class TCircularList : public TObject
{
public:
  // pSize slots, all empty; the cursor on slot 0; Count 0.
  explicit TCircularList(int pSize) { SetCapacity(pSize); }
  ~TCircularList() override { Clear(); }
  TCircularList(const TCircularList&) = delete;
  TCircularList& operator=(const TCircularList&) = delete;

  // Stores pValue in the slot under the cursor (releasing what it held) and counts it; the
  // cursor stays. When Count has reached Capacity it raises EInvalidOperation ("Capacity
  // exceeded!") and changes nothing.
  void Add(const T& Value)
  {
    if (fCount >= Capacity())
      throw EInvalidOperation(ResStr("Capacity exceeded!"));
    fItems[fCurrent] = Value;
    ++fCount;
  }
  // Takes the item under the cursor off the count and answers it; item and cursor stay.
  T UseCurrent()
  {
    T lResult = Current();
    --fCount;
    return lResult;
  }
  // One slot on, from the last slot back to slot 0.
  void MoveNext() noexcept
  {
    if (fCurrent >= Capacity() - 1)
      fCurrent = 0;
    else
      ++fCurrent;
  }
  bool IsFull() const noexcept { return fCount == Capacity(); }
  // Puts the cursor on a slot; a position outside the slots raises
  // EArgumentOutOfRangeException.
  void SetCurrent(int pIndex)
  {
    CheckSlot(pIndex);
    fCurrent = pIndex;
  }
  // Releases every item and all slots: capacity, count and cursor become 0.
  void Clear()
  {
    fItems.clear();
    fCount = 0;
    fCurrent = 0;
  }

  // The item under the cursor; a list without slots raises EArgumentOutOfRangeException.
  const T& Current() const
  {
    CheckSlot(fCurrent);
    return fItems.at(fCurrent);
  }
  int CurrentIndex() const noexcept { return fCurrent; }
  // Items added and not yet taken with UseCurrent; a count, not a record of filled slots.
  int Count() const noexcept { return fCount; }
  int Capacity() const noexcept { return static_cast<int>(fItems.size()); }
  // Resizes the slots, keeping the items of the slots that remain (new slots are empty).
  // A value below Count raises EArgumentOutOfRangeException ("Argument out of range") and
  // changes nothing. A cursor beyond the new last slot goes back to slot 0.
  void SetCapacity(int pValue)
  {
    if (pValue < fCount)
      throw EArgumentOutOfRangeException(ResStr("Argument out of range"));
    fItems.resize(pValue);
    if (fCurrent >= pValue)
      fCurrent = 0;
  }

private:
  void CheckSlot(int pIndex) const
  {
    if (pIndex < 0 || pIndex >= Capacity())
      throw EArgumentOutOfRangeException(ResStr("Argument out of range"));
  }

  int fCount = 0;
  QList<T> fItems; // the slots; its length is the capacity
  int fCurrent = 0;
};

// Any thread may queue; the consumer (usually the main thread) takes whole batches. Every
// operation holds the lock exclusively, so a batch that TakeAll answered never receives a
// later item. Items of a dropped batch are released after the lock.
template <class T>
class TUpdateQueue : public TInterfacedObject, public virtual IUpdateQueue<T>
{
public:
  TUpdateQueue() = default;

  // Appends pItem to the list of pOperation; duplicates stay. An operation outside
  // tvoInvalid..tvoFinished raises EArgumentOutOfRangeException.
  void Enqueue(TElementOperation pOperation, const T& pItem) override
  {
    if (pOperation > tvoFinished)
      throw EArgumentOutOfRangeException();
    TWriteLockGuard lGuard(fLock);
    fUpdateLists[pOperation].append(pItem);
  }

  // The whole batch: one list for each of the five operations, in queuing order. The
  // caller is its only holder; the queue goes on with five new empty lists.
  TElementOperationLists<T> TakeAll() override
  {
    TBatch lBatch = TakeBatch();
    TElementOperationLists<T> lResult;
    for (int lOperation = tvoInvalid; lOperation <= tvoFinished; ++lOperation)
      lResult.insert(static_cast<TElementOperation>(lOperation), std::move(lBatch[lOperation]));
    return lResult;
  }

  // Drops every queued item.
  void Clear() override { TakeBatch(); }

private:
  using TBatch = std::array<QList<T>, tvoFinished + 1>;

  // Swaps the current batch for five new empty lists. The lists handed out never shared
  // a buffer with anything the queue keeps.
  TBatch TakeBatch()
  {
    TBatch lBatch;
    TWriteLockGuard lGuard(fLock);
    std::swap(lBatch, fUpdateLists);
    return lBatch;
  }

  TBatch fUpdateLists; // indexed by TElementOperation; guarded by fLock
  TSlimReaderWriterLock fLock;
};
