#include "core/threading/Qiv.ExclusiveResource.h"

#include "core/threading/Qiv.ThreadUtils.h"
#include "core/threading/ThreadPool.h"

#include <QList>
#include <QSet>
#include <atomic>
#include <chrono>
#include <vector>

namespace {

// The held names and their lock; never destroyed, so that releases at process exit find
// them.
struct TReservationTable
{
  TSlimReaderWriterLock Lock;
  QSet<QString> Names;
  // Counts the names given back (changed under Lock), so that a waiting item can tell that
  // one came back since it last tried.
  std::atomic<uint64_t> Releases{0};
  // The work items waiting for a name to come back; each takes itself out before its wait
  // ends. Guarded by Lock.
  QList<TBasicWorkItem*> Waiting;
};

TReservationTable& Table()
{
  static TReservationTable* const lTable = new TReservationTable();
  return *lTable;
}

} // namespace

Ref<IExclusiveResources> TExclusiveResources::Instance()
{
  // Made once (thread-safe static initialisation); every resource object holds it too.
  static const Ref<IExclusiveResources> lInstance = Make<TExclusiveResources>();
  return lInstance;
}

bool TExclusiveResources::TryReserve(const QString& pID)
{
  if (pID.isEmpty())
    return true;
  TReservationTable& lTable = Table();
  TWriteLockGuard lGuard(lTable.Lock);
  if (lTable.Names.contains(pID))
    return false;
  lTable.Names.insert(pID);
  return true;
}

void TExclusiveResources::Release(const QString& pID)
{
  if (pID.isEmpty())
    return;
  TReservationTable& lTable = Table();
  std::vector<Ref<TBasicWorkItem>> lWaiting;
  {
    TWriteLockGuard lGuard(lTable.Lock);
    if (!lTable.Names.remove(pID))
      return;
    lTable.Releases.fetch_add(1, std::memory_order_seq_cst);
    lWaiting.assign(lTable.Waiting.cbegin(), lTable.Waiting.cend());
  }
  for (const Ref<TBasicWorkItem>& lItem : lWaiting)
    lItem->WakeWaiters();
}

Ref<IExclusiveResource> TExclusiveResources::TryAcquire(const QString& pID)
{
  if (!TryReserve(pID))
    return nullptr;
  return Make<TExclusiveResource>(pID, Instance());
}

TExclusiveResource::TExclusiveResource(const QString& pID, Ref<IExclusiveResources> pOwner)
    : fID(pID)
    , fOwner(std::move(pOwner))
{
}

TExclusiveResource::~TExclusiveResource()
{
  if (fOwner)
    fOwner->Release(fID);
}

TWithResource::TWithResourceWorkItem::TWithResourceWorkItem(std::function<void()> pProcedure,
                                                            const QString& pResourceID1, const QString& pResourceID2,
                                                            bool pExecuteAsync, Ref<IInterface> pRef)
    : fProcedure(std::move(pProcedure))
    , fResourceID1(pResourceID1)
    , fResourceID2(pResourceID2)
    , fExecuteAsync(pExecuteAsync)
    , fRef(std::move(pRef))
{
}

TWithResource::TWithResourceWorkItem::TReservation
TWithResource::TWithResourceWorkItem::TryReserveBoth(uint64_t& pReleases)
{
  TReservationTable& lTable = Table();
  TWriteLockGuard lGuard(lTable.Lock);
  // A cancel is looked at under the lock a release takes too: a wait cancelled before its
  // names come back never takes them, even when its first look comes after both.
  if (RawStatus() == TTaskStatus::Canceled) {
    pReleases = lTable.Releases.load(std::memory_order_seq_cst);
    return TReservation::Cancelled;
  }
  // So is a pause: one made before a name came back holds the item off that name until
  // it is resumed, also when the pause came before the worker's first look.
  if (RawStatus() == TTaskStatus::Paused) {
    pReleases = lTable.Releases.load(std::memory_order_seq_cst);
    return TReservation::Paused;
  }
  // One name given twice is held by the first when the second is asked for.
  const bool lFree = (fResourceID1.isEmpty() || !lTable.Names.contains(fResourceID1)) &&
                     (fResourceID2.isEmpty() || !lTable.Names.contains(fResourceID2)) &&
                     (fResourceID1.isEmpty() || fResourceID1 != fResourceID2);
  if (lFree) {
    if (!fResourceID1.isEmpty())
      lTable.Names.insert(fResourceID1);
    if (!fResourceID2.isEmpty())
      lTable.Names.insert(fResourceID2);
  }
  // Read under the lock that the failed look held: a name given back after it is seen.
  pReleases = lTable.Releases.load(std::memory_order_seq_cst);
  return lFree ? TReservation::Taken : TReservation::Held;
}

bool TWithResource::TWithResourceWorkItem::SleepBeforeRetry(uint64_t pReleases)
{
  TReservationTable& lTable = Table();
  {
    TWriteLockGuard lGuard(lTable.Lock);
    lTable.Waiting.append(this);
  }
  // Woken when a name comes back or the item is cancelled. The retry interval stays as the
  // longest wait.
  WaitForEvent(TWaitClock::now() + std::chrono::milliseconds(cRetryInterval), [this, &lTable, pReleases] {
    return RawStatus() == TTaskStatus::Canceled || lTable.Releases.load(std::memory_order_seq_cst) != pReleases;
  });
  {
    TWriteLockGuard lGuard(lTable.Lock);
    lTable.Waiting.removeOne(this);
  }
  if (GetStatus() == TTaskStatus::Canceled)
    return false;
  WaitWhilePaused();
  return GetStatus() != TTaskStatus::Canceled;
}

void TWithResource::TWithResourceWorkItem::DoWork()
{
  // Both names are taken in one step or none is, so nothing is held while waiting.
  uint64_t lReleases = 0;
  for (;;) {
    const TReservation lReservation = TryReserveBoth(lReleases);
    if (lReservation == TReservation::Taken)
      break;
    // The work under these names relies on holding both: a cancelled wait never runs it.
    if (lReservation == TReservation::Cancelled)
      return;
    if (lReservation == TReservation::Paused) {
      WaitWhilePaused();
      if (GetStatus() == TTaskStatus::Canceled)
        return;
    } else if (!SleepBeforeRetry(lReleases)) {
      return;
    }
  }
  const Ref<IExclusiveResources> lResources = TExclusiveResources::Instance();
  const Ref<IExclusiveResource> lResource1 = Make<TExclusiveResource>(fResourceID1, lResources);
  const Ref<IExclusiveResource> lResource2 = Make<TExclusiveResource>(fResourceID2, lResources);
  if (fExecuteAsync)
    fProcedure();
  else
    TQivThread::Synchronize(fProcedure);
  // lResource1 and lResource2 go here, also when the procedure raised.
}

Ref<IWorkItem> TWithResource::Execute(std::function<void()> pProcedure, const QString& pResourceID1,
                                      const QString& pResourceID2, bool pExecuteAsync, bool pUseNonInteruptable,
                                      Ref<IInterface> pRef, bool pWaitAsync)
{
  Ref<IWorkItem> lItem;
  if (pUseNonInteruptable)
    lItem = Make<TWithResourceWorkItemNonInteruptable>(std::move(pProcedure), pResourceID1, pResourceID2, pExecuteAsync,
                                                       std::move(pRef));
  else
    lItem =
        Make<TWithResourceWorkItem>(std::move(pProcedure), pResourceID1, pResourceID2, pExecuteAsync, std::move(pRef));
  if (pWaitAsync)
    TWorkerPool::GlobalInstance()->AddWorkItem(lItem, TPriority::Normal);
  else
    lItem->DoWork();
  return lItem;
}

Ref<IWorkItem> TWithResource::Execute(std::function<void()> pProcedure, const QString& pResourceID, bool pExecuteAsync,
                                      bool pUseNonInteruptable, Ref<IInterface> pRef)
{
  return Execute(std::move(pProcedure), pResourceID, QString(), pExecuteAsync, pUseNonInteruptable, std::move(pRef),
                 true);
}
