// What the view models, exports and the search window ask of the searches of the
// file-search window: a running search with its state, its private pool, the items it
// could not process and the paths it searches; and the container that holds the searches
// by the ids of the presenters they serve, with one result list per id. The search
// container of the search window answers them; it is registered in the service container
// as ISearchContainer. Without one no search is found. Header only.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/containers/Qiv.Interfaces.h"
#include "core/threading/Qiv.Threading.h"
#include "model/Qiv.Enumerators.Interfaces.h"
#include "model/Qiv.PresenterIDs.h"
#include "model/Qiv.ScanRoots.Interfaces.h"

#include <QList>
#include <QMutex>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <utility>
#include <vector>

class IExpression;

// The state of a search.
enum TSearchState : uint8_t { ssInitializing, ssSearching, ssStopped, ssDiscarded, ssFinished };

// A handler of a state change: the search or container (pSender) and its new state.
using TSearchStateChangedEvent = std::function<void(const Ref<IInterface>& pSender, TSearchState pState)>;

// A multicast event of state handlers. Add answers a cookie for Remove. Any thread may add,
// remove and invoke; Invoke calls copies of the handlers on the calling thread, so a
// handler may add or remove handlers.
class TSearchStateChangedMulticastEvent
{
public:
  int Add(TSearchStateChangedEvent pHandler)
  {
    QMutexLocker lLock(&fLock);
    fHandlers.append({fNextCookie, std::move(pHandler)});
    return fNextCookie++;
  }
  void Remove(int pCookie)
  {
    QMutexLocker lLock(&fLock);
    fHandlers.removeIf([pCookie](const auto& pEntry) { return pEntry.first == pCookie; });
  }
  void Clear()
  {
    QMutexLocker lLock(&fLock);
    fHandlers.clear();
  }
  int Count() const
  {
    QMutexLocker lLock(&fLock);
    return int(fHandlers.size());
  }
  void Invoke(const Ref<IInterface>& pSender, TSearchState pState) const
  {
    // A copy of each handler made under the lock: a list sharing the guarded one's buffer
    // would be read outside the lock while Add or Remove changes that buffer in place.
    std::vector<TSearchStateChangedEvent> lHandlers;
    {
      QMutexLocker lLock(&fLock);
      lHandlers.reserve(size_t(fHandlers.size()));
      for (const auto& lEntry : fHandlers)
        lHandlers.push_back(lEntry.second);
    }
    for (const TSearchStateChangedEvent& lHandler : lHandlers)
      lHandler(pSender, pState);
  }

private:
  mutable QMutex fLock;
  QList<std::pair<int, TSearchStateChangedEvent>> fHandlers; // guarded by fLock
  int fNextCookie = 1;                                       // guarded by fLock
};

// The text of what a piece of work is looking at. Best effort: a busy writer or reader
// skips the update or reads an empty text. Any thread.
class IHasStatusInformation : public virtual IInterface
{
public:
  virtual QString GetStatusInformation() = 0;
  virtual void SetStatusInformation(const QString& pValue) = 0;
};

// The progress of a piece of work in percent, or -1 when it cannot be told. Any thread.
class IProgressive : public virtual IInterface
{
public:
  virtual int GetProgress() = 0;
};

using TSearchResults = IConcurrentList<Ref<IHierarchicalObject>>;
// The filter of each view of a search, by search id.
using TSearchExpressions = ISimpleDictionary<TPresenterID, Ref<IExpression>>;

// One search. Any thread unless noted.
class ISearch : public virtual IInterface
{
public:
  // Replaces the list of items on which errors occurred.
  virtual void SetScanErrors(const Ref<TSearchResults>& pValue) = 0;
  // The items on which errors occurred, in the order they were met.
  virtual Ref<TSearchResults> GetScanErrors() = 0;
  // The search's private pool, made on first use.
  virtual Ref<IWorkerThreadPool> GetThreadPool() = 0;
  // The handlers run on the thread that changes the state.
  virtual TSearchStateChangedMulticastEvent& OnStateChanged() = 0;
  virtual void SetSearchRoots(const Ref<IScanRoots>& pValue) = 0;
  // The roots searched; a list of its own is made on first use when none was set.
  virtual Ref<IScanRoots> GetSearchRoots() = 0;
  virtual void SetState(TSearchState pValue) = 0;
  virtual TSearchState GetState() = 0;
  // Stops a running search and clears its errors and status text.
  virtual void Reset() = 0;
  // Begins a new run for the searches pSearchIDs. Main thread.
  virtual void Start(const TPresenterIDs& pSearchIDs) = 0;
  // Cancels the run and ends it (ssFinished).
  virtual void Stop() = 0;
  // The paths searched.
  virtual QStringList GetSearchPaths() = 0;
  // The filter of each view, by search id; a new dictionary on every call.
  virtual Ref<TSearchExpressions> GetSearchExpressions() = 0;
};

// The searches of the search window, by the presenters they serve, with one result list
// per presenter id. Any thread.
class ISearchContainer : public virtual IInterface
{
public:
  // The roots shared by all searches.
  virtual Ref<IScanRoots> GetSearchRoots() = 0;
  // Registers pSearch under every id of pSearchIDs, replacing the searches and result
  // lists those ids had.
  virtual void RegisterSearch(const Ref<ISearch>& pSearch, const TPresenterIDs& pSearchIDs) = 0;
  // Stops and disposes the searches of the ids and drops their result lists.
  virtual void UnregisterSearches(const TPresenterIDs& pSearchIDs) = 0;
  // A new search from the service container, with pOnStateChanged subscribed, registered
  // under the ids and started. Main thread.
  virtual Ref<ISearch> StartSearch(const TPresenterIDs& pSearchIDs,
                                   const TSearchStateChangedEvent& pOnStateChanged) = 0;
  // The search that serves the presenter pPresenterID, or nil.
  virtual Ref<ISearch> GetSearch(const QUuid& pPresenterID) = 0;
  virtual TSearchStateChangedMulticastEvent& OnStateChanged() = 0;
  virtual void SetState(TSearchState pValue) = 0;
  // The overall state of the registered searches.
  virtual TSearchState GetState() = 0;
  // Stops every registered search that is searching.
  virtual void StopSearches() = 0;
  // The result list of each presenter id; asking for an id without a list makes an empty
  // one.
  virtual Ref<IReadOnlyDictionary<TPresenterID, Ref<TSearchResults>>> SearchCollection() = 0;
};
