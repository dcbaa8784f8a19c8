/*
 * Holds waiting work items in two lists behind one read/write lock. Highest items leave first,
 * newest before oldest; normal ones follow, oldest first. An atomic count beside the lists lets
 * callers look for work without the lock.
 */
#include "core/threading/ThreadPool.h"

#include <algorithm>

// ---- TWorkItemsQueue ---------------------------------------------------------------------

int TWorkItemsQueue::Count()
{
  return fCount.load(std::memory_order_seq_cst);
}

void TWorkItemsQueue::Enqueue(const Ref<IWorkItem>& pItem, TPriority pPriority)
{
  // Set before the item is visible, or it could overwrite the Running status of a quick worker.
  pItem->SetStatus(TTaskStatus::WaitingToRun);
  TWriteLockGuard lGuard(fLock);
  if (pPriority == TPriority::Highest)
    fHighest.push_back(pItem);
  else
    fNormal.push_back(pItem);
  // Sequentially consistent, so that an add checking for sleepers and a worker about to sleep
  // cannot miss each other.
  fCount.fetch_add(1, std::memory_order_seq_cst);
}

Ref<IWorkItem> TWorkItemsQueue::Dequeue(TWorkerThread* pTaker)
{
  Ref<IWorkItem> lItem;
  if (Count() == 0)
    return lItem;
  TWriteLockGuard lGuard(fLock);
  if (!fHighest.empty()) {
    lItem = std::move(fHighest.back());
    fHighest.pop_back();
  } else if (!fNormal.empty()) {
    lItem = std::move(fNormal.front());
    fNormal.pop_front();
  }
  if (lItem) {
    // Still under the queue lock: a search of the queue, then of the workers, finds the item in
    // one of them.
    if (pTaker)
      pTaker->HoldWorkItem(lItem);
    fCount.fetch_sub(1, std::memory_order_release);
  }
  return lItem;
}

IWorkItems TWorkItemsQueue::Clear()
{
  IWorkItems lItems;
  TWriteLockGuard lGuard(fLock);
  lItems.reserve(fHighest.size() + fNormal.size());
  // Keeps the order of Dequeue: Highest A, Highest B and Normal C give B, A, C.
  for (auto lIt = fHighest.rbegin(); lIt != fHighest.rend(); ++lIt)
    lItems.push_back(std::move(*lIt));
  for (Ref<IWorkItem>& lItem : fNormal)
    lItems.push_back(std::move(lItem));
  fHighest.clear();
  fNormal.clear();
  fCount.store(0, std::memory_order_release);
  return lItems;
}

bool TWorkItemsQueue::ContainsWorkItem(const TInterfaceQuery& pInterfaceID)
{
  auto lSupports = [&pInterfaceID](const Ref<IWorkItem>& lItem) {
    return lItem->QueryInterface(pInterfaceID) != nullptr;
  };
  TReadLockGuard lGuard(fLock);
  return std::any_of(fHighest.begin(), fHighest.end(), lSupports) ||
         std::any_of(fNormal.begin(), fNormal.end(), lSupports);
}

bool TWorkItemsQueue::ContainsTaggedWorkItem(int64_t pTag)
{
  auto lHasTag = [pTag](const Ref<IWorkItem>& lItem) { return lItem->GetTag() == pTag; };
  TReadLockGuard lGuard(fLock);
  return std::any_of(fHighest.begin(), fHighest.end(), lHasTag) || std::any_of(fNormal.begin(), fNormal.end(), lHasTag);
}
