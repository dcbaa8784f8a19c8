#include "core/threading/Qiv.ExclusiveResource.h"

#include "core/threading/Qiv.ThreadUtils.h"
#include "core/threading/ThreadPool.h"

#include <QSet>
#include <chrono>
#include <thread>

namespace {

// The held names and their lock; never destroyed, so that releases at process exit find
// them.
struct TReservationTable
{
  TSlimReaderWriterLock Lock;
  QSet<QString> Names;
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
  TWriteLockGuard lGuard(lTable.Lock);
  lTable.Names.remove(pID);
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

bool TWithResource::TWithResourceWorkItem::SleepBeforeRetry()
{
  // The retry interval in short slices, so that a cancel ends the wait soon.
  constexpr int32_t cSlice = 50;
  for (int32_t lSlept = 0; lSlept < cRetryInterval; lSlept += cSlice) {
    if (GetStatus() == TTaskStatus::Canceled)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(cSlice));
  }
  WaitWhilePaused();
  return GetStatus() != TTaskStatus::Canceled;
}

void TWithResource::TWithResourceWorkItem::DoWork()
{
  const Ref<IExclusiveResources> lResources = TExclusiveResources::Instance();
  Ref<IExclusiveResource> lResource1;
  Ref<IExclusiveResource> lResource2;
  for (;;) {
    lResource1 = lResources->TryAcquire(fResourceID1);
    lResource2 = lResources->TryAcquire(fResourceID2);
    if (lResource1 && lResource2)
      break;
    // Nothing is held while waiting.
    lResource1 = nullptr;
    lResource2 = nullptr;
    // The work under these names relies on holding both: a cancelled wait never runs it.
    if (!SleepBeforeRetry())
      return;
  }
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
