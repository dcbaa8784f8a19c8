#include "core/threading/ThreadPool.h"

#include <pthread.h>

namespace {

void SetCurrentThreadName(const QString& pName)
{
  pthread_setname_np(pthread_self(), pName.left(15).toUtf8().constData());
}

} // namespace

// ---- TWorkerThread -----------------------------------------------------------------------

TWorkerThread::TWorkerThread(TWorkerThreadPool* pPool)
{
  (void)pPool; // the pool sets itself when it adds the thread
}

Ref<IWorkItem> TWorkerThread::CurrentWorkItem()
{
  std::lock_guard lGuard(fWorkItemLock);
  return fWorkItem;
}

void TWorkerThread::SetWorkItem(Ref<IWorkItem> pWorkItem)
{
  std::lock_guard lGuard(fWorkItemLock);
  fWorkItem.Swap(pWorkItem);
  // the previous item is released after the lock
}

void TWorkerThread::HoldWorkItem(const Ref<IWorkItem>& pWorkItem)
{
  std::lock_guard lGuard(fWorkItemLock);
  fWorkItem = pWorkItem;
}

bool TWorkerThread::TerminateCurrentWorkItem()
{
  std::lock_guard lGuard(fWorkItemLock);
  if (!fWorkItem)
    return false;
  fWorkItem->Terminate();
  return true;
}

bool TWorkerThread::StartWorkItem(const Ref<IWorkItem>& pWorkItem)
{
  std::lock_guard lGuard(fWorkItemLock);
  fWorkItem = pWorkItem;
  // An item taken from the queue just before this thread was terminated was not current
  // when termination looked for it: it is cancelled here instead of running unasked.
  if (Terminated())
    pWorkItem->Terminate();
  if (pWorkItem->GetStatus() == TTaskStatus::Canceled)
    return false; // dropped without DoWork and without completion
  pWorkItem->SetStatus(Paused() ? TTaskStatus::Paused : TTaskStatus::Running);
  return true;
}

void TWorkerThread::TerminatedSet()
{
  TerminateCurrentWorkItem();
  // A worker sleeping for work wakes at once and ends.
  WithThreadPool([](TCustomThreadPool& pPool) { static_cast<TWorkerThreadPool&>(pPool).SignalNewWork(true); });
}

void TWorkerThread::SetPaused(bool pValue)
{
  TQivThread::SetPaused(pValue);
  std::lock_guard lGuard(fWorkItemLock);
  if (fWorkItem) {
    const TTaskStatus lStatus = fWorkItem->GetStatus();
    if (pValue && lStatus == TTaskStatus::Running)
      fWorkItem->SetStatus(TTaskStatus::Paused);
    else if (!pValue && lStatus == TTaskStatus::Paused)
      fWorkItem->SetStatus(TTaskStatus::Running);
  }
}

void TWorkerThread::Execute()
{
  if (CheckTerminated()) {
    SetStatus(TTaskStatus::Completed);
    return;
  }
  bool lGlobal = false;
  WithThreadPool([this, &lGlobal](TCustomThreadPool& pPool) {
    auto& lPool = static_cast<TWorkerThreadPool&>(pPool);
    lGlobal = lPool.IsGlobalPool();
    // No look at the pool's pause here: the pool paused this thread when it added it, under
    // the lock its resume takes, and a look here could take a pause back after the resume.
    lPool.DoThreadStarted(this);
  });
  SetCurrentThreadName(lGlobal ? QStringLiteral("QivGlobalWorker") : ClassName());
  while (!CheckTerminated()) {
    Ref<IWorkItem> lItem;
    if (!WithThreadPool([this, &lItem](TCustomThreadPool& pPool) {
          lItem = static_cast<TWorkerThreadPool&>(pPool).GetNextWorkItem(this);
        }))
      break; // abandoned
    if (!lItem)
      continue;
    if (StartWorkItem(lItem))
      RunWorkItem(lItem);
    SetWorkItem(nullptr);
    // A wait for the non-interruptible work (which asks the pool whether it still holds
    // any) looks again once the item has left the pool, not only at its end before.
    SignalWorkItemLeft(lItem.get());
    lItem.Reset();
    if (!WithThreadPool([](TCustomThreadPool& pPool) { static_cast<TWorkerThreadPool&>(pPool).WorkItemDone(); }))
      break;
  }
  SetStatus(TTaskStatus::Completed);
}

void TWorkerThread::RunWorkItem(const Ref<IWorkItem>& pWorkItem)
{
  TWorkItemEnd::Begin();
  try {
    pWorkItem->DoWork();
  } catch (...) {
    pWorkItem->SetStatus(TTaskStatus::Canceled);
    HandleBackgroundException(this, std::current_exception());
  }
  // What the item left on this thread ends with it, before it counts as finished.
  TWorkItemEnd::End();
  if (pWorkItem->GetStatus() != TTaskStatus::Canceled)
    pWorkItem->SetStatus(TTaskStatus::Completed);
  try {
    pWorkItem->Finished();
  } catch (...) {
    // A completion delivered on the worker that raised; the worker goes on.
    HandleBackgroundException(this, std::current_exception());
  }
}
