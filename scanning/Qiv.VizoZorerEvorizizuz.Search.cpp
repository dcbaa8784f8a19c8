/*
 * Runs a search through its states and keeps the searches and result lists of the presenter ids. A
 * run begins when Start swaps in a new token and announces ssSearching; it ends with ssFinished,
 * set either by Stop or by the pool's all-done handler. The container subscribes to each search it
 * registers and derives its own state from those changes. Shared fields are exchanged under a
 * short lock, and the object taken out is released after the lock is left. Both the pool's handler
 * and the container's subscription go through a link object whose pointer is cleared at the end,
 * so late calls find nothing to act on.
 */
#include "scanning/Qiv.VizoZorerEvorizizuz.Search.h"

#include "core/composition/Qiv.ServiceLocator.h"
#include "core/logging/Qiv.Debug.h"
#include "core/threading/ThreadPool.h"
#include "expressions/Qiv.Expressions.Interfaces.h"
#include "scanning/Qiv.Roots.List.h"

namespace {

// The roots shared by the searches of a container; the result lists follow them.
class TSharedSearchRoots : public TDSMCustomRoots, public virtual ISearchRootList
{
};

std::mutex gSearchInstanceLock;
Ref<ISearch> gSearchInstance;         // guarded by gSearchInstanceLock
// Tells "not asked yet" from "asked, none registered": after a failed lookup the instance stays
// nil and the service container is not asked again until DisposeInstance.
bool gSearchInstanceResolved = false; // guarded by gSearchInstanceLock

std::mutex gSearchContainerInstanceLock;
Ref<ISearchContainer> gSearchContainerInstance; // guarded by gSearchContainerInstanceLock

} // namespace

// ---- TBaseSearch ---------------------------------------------------------------------------

TBaseSearch::TBaseSearch()
    : fScanErrors(TObservableConcurrentList<Ref<IHierarchicalObject>>::CreateList())
    , fCancellationToken(TCancellationToken::Construct())
    , fPoolLink(std::make_shared<TPoolLink>())
    , fNumberOfProcessedItems(Make<TConcurrentDictionary<QString, TItemCount>>())
{
  fPoolLink->Search = this;
}

TBaseSearch::~TBaseSearch()
{
  {
    // Waits for a handler that is inside ThreadsDone on another thread. The lock must be
    // recursive: when the handler's own reference is the last one, this destructor runs on the
    // thread that already holds it.
    std::lock_guard lGuard(fPoolLink->Lock);
    fPoolLink->Search = nullptr;
  }
  Ref<IWorkerThreadPool> lPool;
  {
    TWriteLockGuard lGuard(fFieldsLock);
    lPool = std::move(fSearchThreadPool);
  }
  lPool = nullptr; // the last reference shuts the pool down
}

void TBaseSearch::SetScanErrors(const Ref<TSearchResults>& pValue)
{
  Ref<TSearchResults> lOld; // released after the lock
  TWriteLockGuard lGuard(fFieldsLock);
  lOld = std::exchange(fScanErrors, pValue);
}

Ref<TSearchResults> TBaseSearch::GetScanErrors()
{
  TReadLockGuard lGuard(fFieldsLock);
  return fScanErrors;
}

Ref<IWorkerThreadPool> TBaseSearch::GetThreadPool()
{
  {
    TReadLockGuard lGuard(fFieldsLock);
    if (fSearchThreadPool)
      return fSearchThreadPool;
  }
  TWorkerPoolConfig lConfig = TWorkerPoolConfig::Create();
  lConfig.MaxCpuUsage = 90;
  // The handler keeps the link, not the search. A reference to the search here would close a
  // circle (search, pool, handler, search), and the destructor that clears the link would never
  // run.
  lConfig.OnAllWorkItemsFinished = [lLink = fPoolLink](bool pTerminated) {
    std::lock_guard lGuard(lLink->Lock);
    if (TBaseSearch* lSearch = lLink->Search) {
      Ref<IInterface> lKeepAlive(static_cast<ISearch*>(lSearch));
      lSearch->ThreadsDone(pTerminated);
    }
  };
  Ref<IWorkerThreadPool> lCreated = TWorkerPool::CreateInstance(lConfig);
  Ref<IWorkerThreadPool> lResult;
  {
    TWriteLockGuard lGuard(fFieldsLock);
    // Looked at again because another thread may have stored its pool since the read lock was
    // left; replacing that one would leave two callers working with different pools.
    if (!fSearchThreadPool)
      fSearchThreadPool = lCreated;
    lResult = fSearchThreadPool;
  }
  return lResult; // a pool that lost the race goes with lCreated, outside the lock
}

void TBaseSearch::SetSearchRoots(const Ref<IScanRoots>& pValue)
{
  Ref<IScanRoots> lOld;
  TWriteLockGuard lGuard(fFieldsLock);
  lOld = std::exchange(fSearchRoots, pValue);
}

Ref<IScanRoots> TBaseSearch::GetSearchRoots()
{
  {
    TReadLockGuard lGuard(fFieldsLock);
    if (fSearchRoots)
      return fSearchRoots;
  }
  Ref<IScanRoots> lCreated = Make<TDSMCustomRoots>();
  Ref<IScanRoots> lResult;
  {
    TWriteLockGuard lGuard(fFieldsLock);
    // The same second look as in GetThreadPool: a list set or made by another thread in the
    // meantime wins, and lCreated is dropped.
    if (!fSearchRoots)
      fSearchRoots = lCreated;
    lResult = fSearchRoots;
  }
  return lResult;
}

void TBaseSearch::SetState(TSearchState pValue)
{
  // The exchange lets one caller alone announce a change. If Stop and ThreadsDone both set
  // ssFinished during ssSearching, the first gets ssSearching back and announces, the second gets
  // ssFinished back and returns.
  if (fState.exchange(pValue, std::memory_order_acq_rel) == pValue)
    return;
  fOnStateChanged.Invoke(Ref<IInterface>(static_cast<ISearch*>(this)), pValue);
}

void TBaseSearch::Reset()
{
  if (GetState() == ssSearching)
    Stop();
  if (Ref<TSearchResults> lErrors = GetScanErrors())
    lErrors->Clear();
  // Unlike the two status accessors this waits for the lock, so the clearing is not skipped when
  // the lock is busy. The state is left as it is; after a stopped run that is ssFinished.
  QMutexLocker lGuard(&fLock);
  fLastSeenPath.clear();
}

void TBaseSearch::Start(const TPresenterIDs& pSearchIDs)
{
  (void)pSearchIDs;
  Ref<ICancellationToken> lOld;
  {
    TWriteLockGuard lGuard(fFieldsLock);
    // A cancelled token stays with the old run, so a search can be started again after Stop. The
    // swap comes before SetState, so handlers of ssSearching that ask for the token get the new
    // one.
    lOld = std::exchange(fCancellationToken, TCancellationToken::Construct());
  }
  lOld = nullptr;
  SetState(ssSearching);
}

void TBaseSearch::Stop()
{
  // The token is cancelled before the pool is let go, so that work items watching it can end
  // early.
  Cancel();
  if (Ref<TSearchExpressions> lExpressions = GetSearchExpressions()) {
    for (Ref<IEnumerator<TPair<TPresenterID, Ref<IExpression>>>> lPairs = lExpressions->GetEnumerator();
         lPairs->MoveNext();)
      if (Ref<ICancellationToken> lToken = Supports<ICancellationToken>(lPairs->GetCurrent().Value))
        lToken->Cancel();
  }
  Ref<IWorkerThreadPool> lPool;
  {
    TWriteLockGuard lGuard(fFieldsLock);
    // Leaves the field nil at once: a later GetThreadPool makes a new pool, and the release below,
    // which may shut this one down, happens without fFieldsLock.
    lPool = std::move(fSearchThreadPool);
  }
  lPool = nullptr;
  SetState(ssFinished);
}

QStringList TBaseSearch::GetSearchPaths()
{
  TReadLockGuard lGuard(fFieldsLock);
  return fSearchPaths;
}

void TBaseSearch::SetSearchPaths(const QStringList& pPaths)
{
  TWriteLockGuard lGuard(fFieldsLock);
  fSearchPaths = pPaths;
}

QString TBaseSearch::GetStatusInformation()
{
  if (!fLock.tryLock())
    return {};
  QString lResult = fLastSeenPath;
  fLock.unlock();
  return lResult;
}

void TBaseSearch::SetStatusInformation(const QString& pValue)
{
  if (!fLock.tryLock())
    return;
  fLastSeenPath = pValue;
  fLock.unlock();
}

Ref<ICancellationToken> TBaseSearch::GetCancellationToken()
{
  TReadLockGuard lGuard(fFieldsLock);
  return fCancellationToken;
}

void TBaseSearch::Cancel()
{
  if (Ref<ICancellationToken> lToken = GetCancellationToken())
    lToken->Cancel();
}

bool TBaseSearch::IsCancellationRequested()
{
  Ref<ICancellationToken> lToken = GetCancellationToken();
  return lToken && lToken->IsCancellationRequested();
}

void TBaseSearch::Dispose()
{
  // Neither the state nor the pool changes here, and nothing is announced; the pool goes with Stop
  // or the destructor.
  Cancel();
}

void TBaseSearch::ThreadsDone(bool pWasTerminated)
{
  (void)pWasTerminated;
  TDebug::Log(QStringLiteral("TBaseSearch.ThreadsDone-> Setting state to finished"));
  // A terminated pool and one that ran out of work lead to the same state. After Stop has already
  // set ssFinished this announces nothing.
  SetState(ssFinished);
  TDebug::Log(QStringLiteral("TBaseSearch.ThreadsDone-> State set to finished successful"));
}

Ref<ISearch> TBaseSearch::Instance()
{
  std::lock_guard lGuard(gSearchInstanceLock);
  if (!gSearchInstanceResolved) {
    gSearchInstanceResolved = true;
    TQivGlobalContainer::TryResolve<ISearch>(gSearchInstance);
  }
  return gSearchInstance;
}

void TBaseSearch::DisposeInstance()
{
  Ref<ISearch> lInstance;
  {
    std::lock_guard lGuard(gSearchInstanceLock);
    lInstance = std::move(gSearchInstance);
    // Makes the next Instance call ask the service container again.
    gSearchInstanceResolved = false;
  }
}

// ---- TSearchCollection ----------------------------------------------------------------------

TSearchCollection::TSearchCollection(TValueFactory pFactory)
    : TInherited(std::move(pFactory))
{
}

void* TSearchCollection::QueryInterface(const TInterfaceQuery& pQuery) noexcept
{
  if (pQuery.Is<IReadOnlyDictionary<TPresenterID, Ref<TSearchResults>>>())
    return static_cast<IReadOnlyDictionary<TPresenterID, Ref<TSearchResults>>*>(this);
  return TInherited::QueryInterface(pQuery);
}

Ref<TSearchResults> TSearchCollection::GetItem(const TPresenterID& pKey)
{
  Ref<TSearchResults> lResult;
  // The answer can be ignored, since a missing key gets its list from the factory.
  TryGetValue(pKey, lResult);
  return lResult;
}

// ---- TSearchContainer -----------------------------------------------------------------------

TSearchContainer::TSearchContainer()
    : fSelfLink(std::make_shared<std::atomic<TSearchContainer*>>(this))
{
  Ref<TSharedSearchRoots> lRoots = Make<TSharedSearchRoots>();
  fSearchRoots = lRoots;
  fSearches = Make<TConcurrentDictionary<TPresenterID, Ref<ISearch>>>();
  Ref<ISearchRootList> lFollowed = lRoots;
  // The factory holds the roots themselves and does not read fSearchRoots, so every list follows
  // the same roots object.
  fSearchCollection =
      Make<TSearchCollection>([lFollowed]() -> Ref<TSearchResults> { return Make<TSearchResultList>(lFollowed); });
}

Ref<IScanRoots> TSearchContainer::GetSearchRoots()
{
  TReadLockGuard lGuard(fRootsLock);
  return fSearchRoots;
}

void TSearchContainer::RegisterSearch(const Ref<ISearch>& pSearch, const TPresenterIDs& pSearchIDs)
{
  // Whatever served these ids before is stopped and disposed and its result lists removed, so the
  // new search starts with fresh lists.
  UnregisterSearches(pSearchIDs);
  pSearch->SetSearchRoots(GetSearchRoots());
  pSearch->OnStateChanged().Add([lLink = fSelfLink](const Ref<IInterface>&, TSearchState pState) {
    if (TSearchContainer* lContainer = lLink->load(std::memory_order_acquire))
      lContainer->SearchStateChanged(pState);
  });
  for (const TPresenterID& lID : pSearchIDs)
    fSearches->AddOrSetValue(lID, pSearch);
}

void DissolveResultGroups(const QList<Ref<IHierarchicalObject>>& pRows)
{
  for (const Ref<IHierarchicalObject>& lRow : pRows) {
    const Ref<IHierarchicalParent> lGroup = Supports<IHierarchicalParent>(lRow);
    if (!lGroup)
      continue;
    const Ref<TSearchResults> lMembers = lGroup->GetChildList();
    if (!lMembers)
      continue;
    for (const Ref<IHierarchicalObject>& lMember : lMembers->ToArray())
      if (const Ref<IHasParent<Ref<IHierarchicalObject>>> lChild =
              Supports<IHasParent<Ref<IHierarchicalObject>>>(lMember))
        lChild->SetParent(nullptr);
    lMembers->Clear();
  }
}

namespace {

// Lets one result list go: its groups dissolved, then the list disposed.
void DisposeResultList(const Ref<TSearchResults>& pRows)
{
  if (!pRows)
    return;
  // The rows must be read and their groups dissolved while the list still holds them, hence before
  // Dispose.
  DissolveResultGroups(pRows->ToArray());
  if (Ref<IDisposable> lDisposable = Supports<IDisposable>(pRows))
    lDisposable->Dispose();
}

} // namespace

void TSearchContainer::UnregisterSearches(const TPresenterIDs& pSearchIDs)
{
  for (const TPresenterID& lID : pSearchIDs) {
    Ref<ISearch> lSearch;
    // An id without a search is passed over together with any result list it has; Dispose collects
    // those lists afterwards.
    if (!fSearches->TryGetValue(lID, lSearch) || !lSearch)
      continue;
    // A search serving two of the ids is met twice. The second time it is no longer ssSearching,
    // so only its Dispose is repeated.
    if (lSearch->GetState() == ssSearching)
      lSearch->Stop();
    if (Ref<IDisposable> lDisposable = Supports<IDisposable>(lSearch))
      lDisposable->Dispose();
    fSearches->Remove(lID);
    // Asked first because TryGetValue alone would make an empty list, and report it as added, for
    // an id that has none.
    if (fSearchCollection->ContainsKey(lID)) {
      Ref<TSearchResults> lResults;
      fSearchCollection->TryGetValue(lID, lResults);
      DisposeResultList(lResults);
      fSearchCollection->Remove(lID);
    }
  }
}

Ref<ISearch> TSearchContainer::StartSearch(const TPresenterIDs& pSearchIDs,
                                           const TSearchStateChangedEvent& pOnStateChanged)
{
  Ref<ISearch> lSearch = TQivGlobalContainer::Resolve<ISearch>();
  // Subscribed before registration and Start, so the caller also hears the change to ssSearching.
  if (pOnStateChanged)
    lSearch->OnStateChanged().Add(pOnStateChanged);
  RegisterSearch(lSearch, pSearchIDs);
  lSearch->Start(pSearchIDs);
  return lSearch;
}

Ref<ISearch> TSearchContainer::GetSearch(const QUuid& pPresenterID)
{
  Ref<ISearch> lSearch;
  fSearches->TryGetValue(pPresenterID, lSearch);
  return lSearch;
}

void TSearchContainer::SetState(TSearchState pValue)
{
  if (fState.exchange(pValue, std::memory_order_acq_rel) == pValue)
    return;
  fOnStateChanged.Invoke(Ref<IInterface>(static_cast<ISearchContainer*>(this)), pValue);
}

void TSearchContainer::SearchStateChanged(TSearchState pState)
{
  if (pState != ssStopped && pState != ssFinished) {
    SetState(pState);
    return;
  }
  for (Ref<IEnumerator<TPair<TPresenterID, Ref<ISearch>>>> lPairs = fSearches->GetEnumerator(); lPairs->MoveNext();) {
    // The reporting search stored its state before announcing it, so it already counts as ended
    // here. With two searches, the first to finish returns at the one still ssSearching; the
    // second finds both ended and its state becomes the container's.
    const TSearchState lState = lPairs->GetCurrent().Value->GetState();
    if (lState != ssStopped && lState != ssFinished)
      return;
  }
  SetState(pState);
}

void TSearchContainer::StopSearches()
{
  for (Ref<IEnumerator<TPair<TPresenterID, Ref<ISearch>>>> lPairs = fSearches->GetEnumerator(); lPairs->MoveNext();) {
    const Ref<ISearch> lSearch = lPairs->GetCurrent().Value;
    // Searches stay registered and keep their results. One found under several ids is stopped only
    // once, as its state has changed by the second visit.
    if (lSearch->GetState() == ssSearching)
      lSearch->Stop();
  }
}

Ref<IReadOnlyDictionary<TPresenterID, Ref<TSearchResults>>> TSearchContainer::SearchCollection()
{
  return fSearchCollection;
}

void TSearchContainer::Dispose()
{
  // The ids are copied first because UnregisterSearches removes entries from the dictionary being
  // walked.
  TPresenterIDs lIDs;
  for (Ref<IEnumerator<TPresenterID>> lKeys = fSearches->GetKeys(); lKeys->MoveNext();)
    lIDs.append(lKeys->GetCurrent());
  UnregisterSearches(lIDs);
  // Lists made for ids that no search served: each follows the shared roots list, which
  // holds it in turn, so only its disposal lets both go.
  TPresenterIDs lListIDs;
  for (Ref<IEnumerator<TPresenterID>> lKeys = fSearchCollection->GetKeys(); lKeys->MoveNext();)
    lListIDs.append(lKeys->GetCurrent());
  for (const TPresenterID& lID : lListIDs) {
    Ref<TSearchResults> lResults;
    if (fSearchCollection->TryGetValue(lID, lResults))
      DisposeResultList(lResults);
    fSearchCollection->Remove(lID);
  }
  Ref<IScanRoots> lRoots;
  {
    TWriteLockGuard lGuard(fRootsLock);
    lRoots = std::move(fSearchRoots);
  }
  if (Ref<IDisposable> lDisposable = Supports<IDisposable>(lRoots))
    lDisposable->Dispose();
  // Cleared last, so the ssFinished of searches stopped above still reaches the container and its
  // observers; later changes are ignored.
  fSelfLink->store(nullptr, std::memory_order_release);
}

Ref<ISearchContainer> TSearchContainer::Instance()
{
  std::lock_guard lGuard(gSearchContainerInstanceLock);
  // A plain container made here is kept, so the service container is not asked again before
  // DisposeInstance.
  if (!gSearchContainerInstance && !TQivGlobalContainer::TryResolve<ISearchContainer>(gSearchContainerInstance))
    gSearchContainerInstance = Make<TSearchContainer>();
  return gSearchContainerInstance;
}

void TSearchContainer::DisposeInstance()
{
  Ref<ISearchContainer> lInstance;
  {
    std::lock_guard lGuard(gSearchContainerInstanceLock);
    // Taken out under the lock but disposed after it: Dispose stops searches and so runs state
    // handlers, and one that called Instance would otherwise wait for a lock its own thread holds.
    lInstance = std::move(gSearchContainerInstance);
  }
  if (Ref<IDisposable> lDisposable = Supports<IDisposable>(lInstance))
    lDisposable->Dispose();
}

void RegisterSearchContainer()
{
  TQivGlobalContainer::RegisterType<ISearchContainer, TSearchContainer>().AsSingleton();
}
