// What the view models and exports ask of the searches of the file-search window: a
// running search by the id of a presenter it serves, with the items it could not process
// and the paths it searches. The search container of the search window answers them; it is
// registered in the service container as ISearchContainer. Without one no search is found.
// Header only.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/containers/Qiv.Interfaces.h"
#include "model/Qiv.Enumerators.Interfaces.h"

#include <QStringList>
#include <QUuid>

// The state of a search.
enum TSearchState : uint8_t { ssInitializing, ssSearching, ssStopped, ssDiscarded, ssFinished };

// One search. Any thread.
class ISearch : public virtual IInterface
{
public:
  // The items on which errors occurred, in the order they were met.
  virtual Ref<IConcurrentList<Ref<IHierarchicalObject>>> GetScanErrors() = 0;
  // The paths searched.
  virtual QStringList GetSearchPaths() = 0;
};

// The searches of the search window, by the presenters they serve. Any thread.
class ISearchContainer : public virtual IInterface
{
public:
  // The search that serves the presenter pPresenterID, or nil.
  virtual Ref<ISearch> GetSearch(const QUuid& pPresenterID) = 0;
};
