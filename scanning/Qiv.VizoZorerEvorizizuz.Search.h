// The base of the searches of the file-search window and the container that holds them.
//
// - TBaseSearch: one search: its state (with a state-change event), the cancellation token
//   of its current run (handed out as its own ICancellationToken), its private pool (made
//   on first use, 90 % CPU cap; the end of all its work calls ThreadsDone), the list of
//   items that failed, the status text and the roots it searches. The file-search engine
//   derives the real search from it.
// - TSearchCollection: the result list of each presenter id; looking up an id without a
//   list makes an empty one (reported to observers as an added key).
// - TSearchContainer: the process-wide container that registers each search under the
//   presenter ids it serves, shares one list of roots among them and derives an overall
//   state from theirs.
//
// Threads: state changes run their handlers on the thread that makes them (the caller of
// Start, Stop and Reset, or the pool's last worker when it calls ThreadsDone). The status
// text is guarded by a lock that is only tried, never waited for. The containers have
// their own locks; no lock is held while handlers or other objects' code run.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/containers/Qiv.Generics.Dictionaries.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "core/threading/Qiv.Threading.h"
#include "model/Qiv.Search.Interfaces.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"
#include "model/Qiv.VizoZorerEvorizizuz.Lists.h"

#include <QMutex>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>

class TWorkerThreadPoolRefCounted;

// The processed file and folder counts of each searched path.
using TProcessedItemCounts = ISimpleDictionary<QString, TItemCount>;

class TBaseSearch : public TDisposableObject,
                    public virtual IProgressive,
                    public virtual IHasStatusInformation,
                    public virtual ISearch,
                    public virtual ICancellationToken
{
public:
  // State ssInitializing, an empty error list, no pool yet.
  TBaseSearch();
  // Disposes, then shuts the private pool down (its handler no longer reaches this search).
  ~TBaseSearch() override;

  // ---- ISearch
  void SetScanErrors(const Ref<TSearchResults>& pValue) override;
  Ref<TSearchResults> GetScanErrors() override;
  // Made on first use: ThreadsDone as its all-done handler, at most 90 % CPU.
  Ref<IWorkerThreadPool> GetThreadPool() override;
  TSearchStateChangedMulticastEvent& OnStateChanged() override { return fOnStateChanged; }
  void SetSearchRoots(const Ref<IScanRoots>& pValue) override;
  // A TDSMCustomRoots of its own is made on first use; concurrent first calls agree on one.
  Ref<IScanRoots> GetSearchRoots() override;
  // A value other than the current one is stored and announced with this search as sender.
  void SetState(TSearchState pValue) override;
  TSearchState GetState() override { return fState.load(std::memory_order_acquire); }
  // Stops a searching search, then clears the errors and the status text.
  void Reset() override;
  // A new token for the run (the former one is dropped, not cancelled), then ssSearching.
  // The derived search extends it and calls this first.
  void Start(const TPresenterIDs& pSearchIDs) override;
  // Cancels the run's token and every search expression that is a token, drops the pool
  // (the reference is cleared first) and sets ssFinished.
  void Stop() override;
  QStringList GetSearchPaths() override;

  // ---- IHasStatusInformation: best effort; a busy lock drops the update or reads empty.
  QString GetStatusInformation() override;
  void SetStatusInformation(const QString& pValue) override;

  // ---- ICancellationToken: the token of the current run.
  void Cancel() override;
  bool IsCancellationRequested() override;
  // The current run's token itself (for work items, which keep it).
  Ref<ICancellationToken> GetCancellationToken();

  // Cancels the current run's token. Harmless a second time.
  void Dispose() override;

  // The processed counts per searched path, filled by the derived search.
  const Ref<TProcessedItemCounts>& NumberOfProcessedItems() const { return fNumberOfProcessedItems; }

  // The process-wide search, resolved once from the service container; nil when none is
  // registered.
  static Ref<ISearch> Instance();
  static void DisposeInstance();

protected:
  // The private pool's handler for the end of all its work items: ssFinished.
  virtual void ThreadsDone(bool pWasTerminated);
  void SetSearchPaths(const QStringList& pPaths);

private:
  // Lets the pool's handler reach the search while it exists: the destructor clears the
  // pointer before the pool goes.
  struct TPoolLink
  {
    std::recursive_mutex Lock;
    TBaseSearch* Search = nullptr; // guarded by Lock
  };

  QString fLastSeenPath;
  QMutex fLock; // guards fLastSeenPath only; tried, never waited for
  TSlimReaderWriterLock
      fFieldsLock; // guards fScanErrors, fCancellationToken, fSearchThreadPool, fSearchRoots, fSearchPaths
  Ref<TSearchResults> fScanErrors;
  Ref<ICancellationToken> fCancellationToken;
  TSearchStateChangedMulticastEvent fOnStateChanged;
  Ref<IWorkerThreadPool> fSearchThreadPool;
  std::shared_ptr<TPoolLink> fPoolLink;
  Ref<TProcessedItemCounts> fNumberOfProcessedItems;
  std::atomic<TSearchState> fState{ssInitializing};
  Ref<IScanRoots> fSearchRoots;
  QStringList fSearchPaths;
};

// A group row (duplicates) holds its members and each member holds its group: before a
// result list is let go, its groups' members leave them, or neither would ever be freed.
// Rows that are not groups, and rows another holder keeps, are not otherwise changed.
void DissolveResultGroups(const QList<Ref<IHierarchicalObject>>& pRows);

// The result lists of the presenter ids.
class TSearchCollection : public TConcurrentObservableDictionary<TPresenterID, Ref<TSearchResults>>,
                          public virtual IReadOnlyDictionary<TPresenterID, Ref<TSearchResults>>
{
  using TInherited = TConcurrentObservableDictionary<TPresenterID, Ref<TSearchResults>>;

public:
  explicit TSearchCollection(TValueFactory pFactory);

  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override;
  // The list of the id, made (and reported as added) when it has none.
  Ref<TSearchResults> GetItem(const TPresenterID& pKey) override;
};

class TSearchContainer : public TDisposableObject, public virtual ISearchContainer
{
public:
  // An empty container with its own roots list and result collection.
  TSearchContainer();

  Ref<IScanRoots> GetSearchRoots() override;
  void RegisterSearch(const Ref<ISearch>& pSearch, const TPresenterIDs& pSearchIDs) override;
  void UnregisterSearches(const TPresenterIDs& pSearchIDs) override;
  Ref<ISearch> StartSearch(const TPresenterIDs& pSearchIDs, const TSearchStateChangedEvent& pOnStateChanged) override;
  Ref<ISearch> GetSearch(const QUuid& pPresenterID) override;
  TSearchStateChangedMulticastEvent& OnStateChanged() override { return fOnStateChanged; }
  void SetState(TSearchState pValue) override;
  TSearchState GetState() override { return fState.load(std::memory_order_acquire); }
  void StopSearches() override;
  Ref<IReadOnlyDictionary<TPresenterID, Ref<TSearchResults>>> SearchCollection() override;

  // Unregisters every search, then disposes the shared roots. Harmless a second time.
  void Dispose() override;

  // The process-wide container: resolved once from the service container, or a plain one
  // when none is registered.
  static Ref<ISearchContainer> Instance();
  static void DisposeInstance();

private:
  // Called for every state change of a registered search.
  void SearchStateChanged(TSearchState pState);

  Ref<IScanRoots> fSearchRoots;
  TSlimReaderWriterLock fRootsLock; // guards fSearchRoots
  Ref<TConcurrentDictionary<TPresenterID, Ref<ISearch>>> fSearches;
  TSearchStateChangedMulticastEvent fOnStateChanged;
  Ref<TSearchCollection> fSearchCollection;
  std::atomic<TSearchState> fState{ssInitializing};
  // Lets the handlers subscribed to searches reach the container while it is not disposed.
  std::shared_ptr<std::atomic<TSearchContainer*>> fSelfLink;
};

// Registers TSearchContainer as the one ISearchContainer of the program (a singleton, so
// TSearchContainer::Instance and every resolver share its searches and result lists).
void RegisterSearchContainer();
