// The list presenters under notifications from worker threads: bursts are merged into one
// pass on the main thread, a pass applies adds before removals before changes, a finished
// list is shown in one refill, and sorts wait for their delay or for the values of a slow
// column computed on a worker.
#include "tests/presenters/ListPresenterTestSupport.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace ListTest;

namespace {

void RunThreads(int pCount, const std::function<void(int)>& pBody)
{
  std::vector<std::thread> lThreads;
  for (int i = 0; i < pCount; ++i)
    lThreads.emplace_back(pBody, i);
  for (std::thread& lThread : lThreads)
    lThread.join();
}

Ref<IHierarchicalObject> O(const Ref<TListItem>& pItem)
{
  return Ref<IHierarchicalObject>(pItem);
}

} // namespace

TEST(ListUpdatePipeline, ABurstOfChangesIsAppliedInOnePass)
{
  TListFixture lFixture;
  QList<Ref<TListItem>> lItems;
  for (int i = 0; i < 100; ++i)
    lItems.append(lFixture.AddItem(QStringLiteral("r%1").arg(i), i));
  lFixture.Show();
  const Ref<IElementObserver> lObserver(lFixture.Presenter.get());
  // Ten thousand changes from four threads, before the main thread gets to run anything.
  RunThreads(4, [&](int pThread) {
    for (int i = 0; i < 2500; ++i)
      lObserver->Update(O(lItems.at((pThread * 2500 + i) % lItems.size())), tvoChanged);
  });
  ASSERT_TRUE(WaitFor([&] { return lFixture.Presenter->Changed.load() == 10000; }));
  Settle(1200); // room for a further pass
  EXPECT_EQ(lFixture.Presenter->Changed.load(), 10000);
  EXPECT_EQ(lFixture.Presenter->ChangePasses.size(), 1);
  EXPECT_FALSE(lFixture.Presenter->ChangePasses.contains(-1)); // all inside one update bracket
}

TEST(ListUpdatePipeline, APassAddsThenRemovesThenChanges)
{
  TListFixture lFixture;
  const Ref<TListItem> lGoes = lFixture.AddItem(QStringLiteral("goes"), 1);
  const Ref<TListItem> lStays = lFixture.AddItem(QStringLiteral("stays"), 2);
  lFixture.Show();
  lFixture.Presenter->Recording.store(true);
  const Ref<TListItem> lNew = Make<TListItem>(lFixture.Root.get(), QStringLiteral("new"), 3);
  std::thread lWorker([&] {
    const Ref<IElementObserver> lObserver(lFixture.Presenter.get());
    lObserver->Update(O(lGoes), tvoChanged);
    lObserver->Update(O(lStays), tvoChanged);
    lObserver->Update(O(lGoes), tvoRemove);
    lObserver->Update(O(lNew), tvoAdd);
  });
  lWorker.join();
  ASSERT_TRUE(WaitFor([&] { return lFixture.Presenter->Sequence().size() == 4; }));
  EXPECT_EQ(lFixture.Presenter->Sequence(),
            (QStringList{QStringLiteral("add new"), QStringLiteral("remove goes"), QStringLiteral("change goes"),
                         QStringLiteral("change stays")}));
  EXPECT_EQ(lFixture.Names(), (QStringList{QStringLiteral("stays"), QStringLiteral("new")}));
}

TEST(ListUpdatePipeline, AFinishedListIsShownInOneRefill)
{
  TListFixture lFixture;
  lFixture.Show();
  const int lFills = lFixture.Presenter->Fills.load();
  // The updatable of the presenter silences the list while a caller fills it.
  lFixture.Presenter->BeginUpdate();
  std::thread lWorker([&] {
    for (int i = 0; i < 50; ++i)
      lFixture.AddItem(QStringLiteral("f%1").arg(i), i);
  });
  lWorker.join();
  lFixture.Presenter->EndUpdate();
  Settle(700);
  EXPECT_EQ(lFixture.Presenter->GetView()->TotalCount(), 0); // nothing was queued or replayed
  std::thread lFinisher(
      [&] { Supports<IObservable<Ref<IHierarchicalObject>>>(lFixture.List)->Notify(nullptr, tvoFinished); });
  lFinisher.join();
  ASSERT_TRUE(WaitFor([&] { return lFixture.Presenter->Fills.load() == lFills + 1; }));
  EXPECT_EQ(lFixture.Presenter->GetView()->TotalCount(), 50);
}

TEST(ListUpdatePipeline, ItemsAddedOnWorkersAllAppearOnce)
{
  TListFixture lFixture;
  lFixture.Show();
  RunThreads(4, [&](int pThread) {
    for (int i = 0; i < 200; ++i)
      lFixture.AddItem(QStringLiteral("t%1-%2").arg(pThread).arg(i), i);
  });
  ASSERT_TRUE(WaitFor([&] { return lFixture.Presenter->GetView()->TotalCount() == 800; }));
  Settle(700);
  EXPECT_EQ(lFixture.Presenter->GetView()->TotalCount(), 800);
  EXPECT_EQ(lFixture.Presenter->GetModelViewMapper()->GetStateInView(Ref<IMetaDataFormatter>(lFixture.List->GetItem(0)),
                                                                     vsVisible),
            true);
}

TEST(ListSortDelay, RepeatedSortRequestsEndInOneDelayedSort)
{
  TListFixture lFixture;
  for (int i = 0; i < 5; ++i)
    lFixture.AddItem(QStringLiteral("r%1").arg(i), i);
  lFixture.Show();
  TListTree* lView = lFixture.Presenter->GetView();
  const int64_t lSorts = lView->Sorts();
  for (int i = 0; i < 3; ++i)
    lFixture.Presenter->SortBy(Own(vt_Size));
  EXPECT_EQ(lView->Sorts(), lSorts); // waits for its delay
  ASSERT_TRUE(WaitFor([&] { return lView->Sorts() == lSorts + 1; }));
  Settle(700);
  EXPECT_EQ(lView->Sorts(), lSorts + 1);
  EXPECT_EQ(lFixture.Names().first(), QStringLiteral("r4"));
}

TEST(ListSortDelay, ASlowColumnIsComputedOnAWorkerBeforeTheSort)
{
  TListFixture lFixture;
  const int cValues[] = {3, 1, 2};
  for (int i = 0; i < 3; ++i)
    lFixture.AddItem(QStringLiteral("r%1").arg(i), i)->SetValue(Own(vt_Owner), cValues[i]);
  lFixture.Show();
  TListTree* lView = lFixture.Presenter->GetView();
  const int64_t lSorts = lView->Sorts();
  lFixture.Presenter->HeaderClick(2); // vt_Owner: ascending by default
  EXPECT_EQ(lView->Sorts(), lSorts);
  ASSERT_TRUE(WaitFor([&] { return lView->Sorts() == lSorts + 1; }));
  EXPECT_EQ(lFixture.Names(), (QStringList{QStringLiteral("r1"), QStringLiteral("r2"), QStringLiteral("r0")}));
}

TEST(ListSortDelay, DisposedPresenterRunsNoQueuedWork)
{
  auto lFixture = std::make_unique<TListFixture>();
  for (int i = 0; i < 3; ++i)
    lFixture->AddItem(QStringLiteral("r%1").arg(i), i);
  lFixture->Show();
  const Ref<TCountingListPresenter> lPresenter = lFixture->Presenter;
  lPresenter->SortBy(Own(vt_Size));
  std::thread lWorker([&] {
    Ref<IElementObserver>(lPresenter.get())
        ->Update(O(Make<TListItem>(lFixture->Root.get(), QStringLiteral("x"), 1)), tvoAdd);
  });
  lWorker.join();
  lFixture.reset(); // disposes the presenter
  const int64_t lSorts = lPresenter->GetView()->Sorts();
  Settle(1200);
  EXPECT_EQ(lPresenter->GetView()->Sorts(), lSorts);
  EXPECT_EQ(lPresenter->Passes.load(), 0);
}

TEST(ListExportThreads, ViewStatesAreReadThroughTheMainThread)
{
  TListFixture lFixture;
  QList<Ref<TListItem>> lItems;
  for (int i = 0; i < 20; ++i)
    lItems.append(lFixture.AddItem(QStringLiteral("r%1").arg(i), i));
  lFixture.Show();
  TListTree* lView = lFixture.Presenter->GetView();
  for (int i = 0; i < 20; i += 2)
    lView->SetSelected(lFixture.NodeOf(lItems.at(i)), true);
  // An export thread captures the states and asks the presenter itself meanwhile; the main
  // thread keeps processing its queue until it is done.
  std::atomic<bool> lDone{false};
  QList<bool> lLive;
  QList<bool> lCaptured;
  std::thread lExport([&] {
    TExportSettings lSettings;
    const TRecursionLevel lLevel =
        lFixture.Presenter->GetRecursionLevel(Ref<IMetaDataFormatter>(lItems.at(0)), lSettings);
    for (const Ref<TListItem>& lItem : lItems) {
      lLive.append(lFixture.Presenter->HasViewState(Ref<IMetaDataFormatter>(lItem), vsSelected));
      lCaptured.append(lLevel.QueryablePresenter->HasViewState(Ref<IMetaDataFormatter>(lItem), vsSelected));
    }
    lDone.store(true);
  });
  const bool lFinished = WaitFor([&] { return lDone.load(); });
  lExport.join();
  ASSERT_TRUE(lFinished);
  ASSERT_EQ(lLive.size(), 20);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(lLive.at(i), i % 2 == 0) << i;
    EXPECT_EQ(lCaptured.at(i), i % 2 == 0) << i;
  }
}
