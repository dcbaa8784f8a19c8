// The base of the file searches (state changes, runs and their tokens, reset, the roots
// made on demand) and the container of the searches (registration per presenter id, the
// result lists made on lookup, the overall state, starting a search from the service
// container).
#include "core/composition/Qiv.ServiceLocator.h"
#include "scanning/Qiv.VizoZorerEvorizizuz.Search.h"
#include "tests/scanning/SearchContainerTestSupport.h"

#include <gtest/gtest.h>

using namespace SearchContainerTest;

// SetState announces a change only when the value differs from the current one. Of the four calls
// here, the first repeats the initial ssInitializing and the third repeats ssSearching, so two
// events remain.
TEST(BaseSearch, OnlyAChangedStateIsAnnounced)
{
  const Ref<TTestSearch> lSearch = Make<TTestSearch>();
  TStateRecorder lRecorder(lSearch->OnStateChanged());
  EXPECT_EQ(lSearch->GetState(), ssInitializing);
  lSearch->SetState(ssInitializing);
  lSearch->SetState(ssSearching);
  lSearch->SetState(ssSearching);
  lSearch->SetState(ssStopped);
  EXPECT_EQ(lRecorder.States, (QList<TSearchState>{ssSearching, ssStopped}));
  // An ASSERT, because the next line indexes the list and must not run on an empty one.
  ASSERT_EQ(lRecorder.Senders.size(), 2);
  // Senders are compared by address, so the cast goes through ISearch to name one particular
  // IInterface base of the object.
  EXPECT_EQ(lRecorder.Senders[0], static_cast<IInterface*>(static_cast<ISearch*>(lSearch.get())));
}

// Start replaces the token of the previous run instead of cancelling it, so work still holding the
// old token does not notice a later Stop.
TEST(BaseSearch, EachRunHasItsOwnTokenAndStopCancelsOnlyTheCurrentOne)
{
  const Ref<TTestSearch> lSearch = Make<TTestSearch>();
  lSearch->Start({});
  // The reference keeps the first token alive over the second Start. Its address therefore cannot
  // be reused, and comparing the two pointers is meaningful.
  const Ref<ICancellationToken> lFirst = lSearch->GetCancellationToken();
  EXPECT_EQ(lSearch->GetState(), ssSearching);
  lSearch->Start({});
  const Ref<ICancellationToken> lSecond = lSearch->GetCancellationToken();
  ASSERT_NE(lFirst.get(), lSecond.get());
  EXPECT_FALSE(lFirst->IsCancellationRequested()); // dropped, not cancelled

  lSearch->Stop();
  EXPECT_TRUE(lSecond->IsCancellationRequested());
  // The search answers for its current run, so this follows the second token.
  EXPECT_TRUE(lSearch->IsCancellationRequested());
  EXPECT_FALSE(lFirst->IsCancellationRequested());
  // Stop ends in ssFinished; ssStopped is reached in these tests only by setting it directly.
  EXPECT_EQ(lSearch->GetState(), ssFinished);
  EXPECT_TRUE(lSearch->ExpressionToken->IsCancellationRequested());
}

// Reset empties errors and status in both cases but goes through a stop only when the search is
// running. An idle search stays in ssInitializing with its token uncancelled, while a started one
// ends in ssFinished.
TEST(BaseSearch, ResetStopsOnlyARunningSearchAndClearsErrorsAndStatus)
{
  struct TCase
  {
    const char* Name;
    bool Started;
    TSearchState Expected;
  };
  for (const TCase& lCase : {TCase{"not searching", false, ssInitializing}, TCase{"searching", true, ssFinished}}) {
    SCOPED_TRACE(lCase.Name);
    const Ref<TTestSearch> lSearch = Make<TTestSearch>();
    if (lCase.Started)
      lSearch->Start({});
    // Filled after Start, so that only Reset can account for the empty values below.
    lSearch->GetScanErrors()->Add(ErrorItem(QStringLiteral("/data/a")));
    lSearch->SetStatusInformation(QStringLiteral("/data/a"));
    EXPECT_EQ(lSearch->GetStatusInformation(), QStringLiteral("/data/a"));
    lSearch->Reset();
    EXPECT_EQ(lSearch->GetState(), lCase.Expected);
    EXPECT_EQ(lSearch->GetScanErrors()->GetCount(), 0);
    EXPECT_EQ(lSearch->GetStatusInformation(), QString());
    // Started doubles as the expected answer: only the running search had something to cancel.
    EXPECT_EQ(lSearch->IsCancellationRequested(), lCase.Started);
  }
}

// The first GetSearchRoots makes a list and later calls return the same one. A list given
// afterwards still replaces it.
TEST(BaseSearch, ARootsListIsMadeOnceWhenNoneWasGiven)
{
  const Ref<TTestSearch> lSearch = Make<TTestSearch>();
  const Ref<IScanRoots> lOwn = lSearch->GetSearchRoots();
  ASSERT_TRUE(lOwn);
  EXPECT_EQ(lSearch->GetSearchRoots().get(), lOwn.get());
  const Ref<TDSMCustomRoots> lGiven = Make<TDSMCustomRoots>();
  lSearch->SetSearchRoots(lGiven);
  EXPECT_EQ(lSearch->GetSearchRoots().get(), static_cast<IScanRoots*>(lGiven.get()));
}

TEST(SearchContainer, AnIdWithoutResultsGetsAnEmptyListReportedAsAdded)
{
  const Ref<TSearchContainer> lContainer = Make<TSearchContainer>();
  const Ref<IReadOnlyDictionary<TPresenterID, Ref<TSearchResults>>> lCollection = lContainer->SearchCollection();
  const Ref<TKeyRecorder> lObserver = Make<TKeyRecorder>();
  // Subscribed before the first lookup, since it is GetItem that creates the list and raises the
  // add event.
  Supports<IObservable<TPresenterID>>(lCollection)->Subscribe(lObserver);
  EXPECT_FALSE(lCollection->ContainsKey(cFirstID)); // asking does not create
  const Ref<TSearchResults> lList = lCollection->GetItem(cFirstID);
  ASSERT_TRUE(lList);
  EXPECT_EQ(lList->GetCount(), 0);
  EXPECT_TRUE(Supports<IDeleteConditional>(lList)); // a result list of the search window
  EXPECT_EQ(lCollection->GetItem(cFirstID).get(), lList.get());
  // One event for two GetItem calls: the second lookup found the existing list.
  EXPECT_EQ(lObserver->Events, (QList<QPair<TPresenterID, TElementOperation>>{{cFirstID, tvoAdd}}));
  // A list that no search served still follows the shared roots, which hold it: the
  // container's disposal takes it out and lets both go.
  lContainer->Dispose();
  EXPECT_FALSE(lCollection->ContainsKey(cFirstID));
  EXPECT_EQ(lObserver->Events,
            (QList<QPair<TPresenterID, TElementOperation>>{{cFirstID, tvoAdd}, {cFirstID, tvoRemove}}));
}

TEST(SearchContainer, RegisteringAgainUnderARunningIdStopsAndDisposesTheFirstSearch)
{
  const Ref<TSearchContainer> lContainer = Make<TSearchContainer>();
  const Ref<TTestSearch> lFirst = Make<TTestSearch>();
  lContainer->RegisterSearch(lFirst, {cFirstID, cSecondID});
  // Registration hands the container's shared roots to the search.
  EXPECT_EQ(lFirst->GetSearchRoots().get(), lContainer->GetSearchRoots().get());
  lFirst->Start({});
  // Held over the second registration so that the old list can still be examined, and so that the
  // new list cannot get its address.
  const Ref<TSearchResults> lOldResults = lContainer->SearchCollection()->GetItem(cFirstID);
  lOldResults->Add(ErrorItem(QStringLiteral("/data/old")));
  EXPECT_EQ(lContainer->GetSearch(cSecondID).get(), static_cast<ISearch*>(lFirst.get()));

  const Ref<TTestSearch> lSecond = Make<TTestSearch>();
  // Only cFirstID is taken over, yet the first search is stopped and disposed as a whole although
  // cSecondID still leads to it.
  lContainer->RegisterSearch(lSecond, {cFirstID});
  EXPECT_EQ(lFirst->GetState(), ssFinished);
  EXPECT_TRUE(lFirst->Disposed);
  EXPECT_EQ(lOldResults->GetCount(), 0); // the old list was disposed
  EXPECT_EQ(lContainer->GetSearch(cFirstID).get(), static_cast<ISearch*>(lSecond.get()));
  // The other id of the first search keeps it; an unknown id has none.
  EXPECT_EQ(lContainer->GetSearch(cSecondID).get(), static_cast<ISearch*>(lFirst.get()));
  EXPECT_FALSE(lContainer->GetSearch(QUuid::createUuid()));
  const Ref<TSearchResults> lNewResults = lContainer->SearchCollection()->GetItem(cFirstID);
  EXPECT_NE(lNewResults.get(), lOldResults.get());
  EXPECT_EQ(lNewResults->GetCount(), 0);
  lContainer->Dispose();
}

// The container stays in ssSearching while one search is running, then takes the state of the
// search that ended last. With ssStopped followed by ssFinished, the result is ssFinished.
TEST(SearchContainer, TheOverallStateEndsOnlyWhenEverySearchHasEnded)
{
  struct TCase
  {
    const char* Name;
    TSearchState FirstEnd;
    TSearchState SecondEnd;
  };
  for (const TCase& lCase :
       {TCase{"both finish", ssFinished, ssFinished}, TCase{"stopped, then finished", ssStopped, ssFinished},
        TCase{"finished, then stopped", ssFinished, ssStopped}}) {
    SCOPED_TRACE(lCase.Name);
    const Ref<TSearchContainer> lContainer = Make<TSearchContainer>();
    TStateRecorder lRecorder(lContainer->OnStateChanged());
    const Ref<TTestSearch> lFirst = Make<TTestSearch>();
    const Ref<TTestSearch> lSecond = Make<TTestSearch>();
    lContainer->RegisterSearch(lFirst, {cFirstID});
    lContainer->RegisterSearch(lSecond, {cSecondID});
    lFirst->Start({});
    lSecond->Start({});
    EXPECT_EQ(lContainer->GetState(), ssSearching);
    // The state is set directly because Stop would give ssFinished in every case.
    lFirst->SetState(lCase.FirstEnd);
    EXPECT_EQ(lContainer->GetState(), ssSearching);
    lSecond->SetState(lCase.SecondEnd);
    EXPECT_EQ(lContainer->GetState(), lCase.SecondEnd);
    // Two searches started, but the container announced ssSearching once, and the first end
    // announced nothing.
    EXPECT_EQ(lRecorder.States, (QList<TSearchState>{ssSearching, lCase.SecondEnd}));
    lContainer->Dispose();
  }
}

TEST(SearchContainer, StopSearchesStopsOnlyTheSearchingOnes)
{
  const Ref<TSearchContainer> lContainer = Make<TSearchContainer>();
  const Ref<TTestSearch> lRunning = Make<TTestSearch>();
  const Ref<TTestSearch> lIdle = Make<TTestSearch>();
  lContainer->RegisterSearch(lRunning, {cFirstID});
  lContainer->RegisterSearch(lIdle, {cSecondID});
  lRunning->Start({});
  lContainer->StopSearches();
  EXPECT_EQ(lRunning->GetState(), ssFinished);
  EXPECT_TRUE(lRunning->IsCancellationRequested());
  EXPECT_EQ(lIdle->GetState(), ssInitializing);
  // The counter shows that Stop was not even called on the idle search, which its unchanged state
  // alone would not prove.
  EXPECT_EQ(lIdle->Stops, 0);
  lContainer->Dispose();
}

TEST(SearchContainer, StartSearchResolvesANewSearchSubscribesRegistersAndStartsIt)
{
  // StartSearch resolves ISearch from this process-wide container, so the type must be registered
  // and built first. Finalize at the end undoes it for later tests.
  TQivGlobalContainer::RegisterType<ISearch, TTestSearch>();
  TQivGlobalContainer::Build();
  const Ref<TSearchContainer> lContainer = Make<TSearchContainer>();
  QList<TSearchState> lStates;
  const Ref<ISearch> lSearch = lContainer->StartSearch(
      {cFirstID, cSecondID}, [&lStates](const Ref<IInterface>&, TSearchState pState) { lStates.append(pState); });
  ASSERT_TRUE(lSearch);
  // Seeing ssSearching proves that the handler was attached before the start. This must be checked
  // before the second StartSearch, which finishes this search and so changes its state again.
  EXPECT_EQ(lStates, QList<TSearchState>{ssSearching});
  EXPECT_EQ(lContainer->GetSearch(cFirstID).get(), lSearch.get());
  EXPECT_EQ(lContainer->GetSearch(cSecondID).get(), lSearch.get());
  EXPECT_EQ(lContainer->GetState(), ssSearching);
  EXPECT_EQ(dynamic_cast<TTestSearch*>(lSearch.get())->StartedWith, (TPresenterIDs{cFirstID, cSecondID}));
  // The same ids give a new search object and end the first one; an empty handler is accepted.
  const Ref<ISearch> lOther = lContainer->StartSearch({cFirstID, cSecondID}, {});
  EXPECT_NE(lOther.get(), lSearch.get());
  EXPECT_EQ(lSearch->GetState(), ssFinished);
  lContainer->Dispose();
  EXPECT_EQ(lOther->GetState(), ssFinished);
  EXPECT_FALSE(lContainer->GetSearch(cFirstID));
  TQivGlobalContainer::Finalize();
}

TEST(SearchContainer, InstanceFallsBackToAPlainContainer)
{
  const Ref<ISearchContainer> lInstance = TSearchContainer::Instance();
  ASSERT_TRUE(lInstance);
  EXPECT_EQ(TSearchContainer::Instance().get(), lInstance.get());
  TSearchContainer::DisposeInstance();
  // lInstance still holds the disposed container, so a new one cannot share its address.
  EXPECT_NE(TSearchContainer::Instance().get(), lInstance.get());
  // The comparison above created another instance, which must not remain for later tests.
  TSearchContainer::DisposeInstance();
}
