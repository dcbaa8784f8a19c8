// The search result list while scan threads report item changes and results are added
// and removed from other threads.
#include "tests/model/SearchResultTestSupport.h"

#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

TEST(SearchResultListConcurrency, ChangesAddsAndConditionalDeletesTogether)
{
  constexpr int cWriters = 4;
  constexpr int cItemsPerWriter = 500;
  auto lRoots = Make<TTestRootList>();
  auto lRoot = Make<TObservingRoot>();
  lRoots->AddRoot(lRoot);
  auto lList = Make<TSearchResultList>(lRoots);
  auto lHeard = Listen(lList);

  std::atomic<int> lStarted{0};
  std::atomic<bool> lWritersDone{false};
  std::vector<std::thread> lThreads;
  // Writers add results; even-numbered ones are marked for removal.
  for (int t = 0; t < cWriters; ++t)
    lThreads.emplace_back([&, t] {
      ++lStarted;
      for (int i = 0; i < cItemsPerWriter; ++i)
        lList->Add(TestItem(htFile, QStringLiteral("%1-%2").arg(i % 2 == 0 ? u"even"_qs : u"odd"_qs).arg(t)));
    });
  // A scan thread reports changes of its items.
  lThreads.emplace_back([&] {
    ++lStarted;
    const Ref<IHierarchicalObject> lChanged = TestItem(htFile, u"changed"_qs);
    do
      lRoot->Notify(lChanged, tvoChanged);
    while (!lWritersDone.load());
  });
  // The main thread removes the even results while the writers add.
  while (lStarted.load() < cWriters + 1)
    std::this_thread::yield();
  const THierarchicalObjectCondition lEven = [](const Ref<IHierarchicalObject>& pObject) {
    return pObject->GetObjectName().startsWith(u"even"_qs);
  };
  for (int i = 0; i < 20; ++i)
    lList->DeleteConditional(lEven, nullptr);
  for (int t = 0; t < cWriters; ++t)
    lThreads[t].join();
  lWritersDone = true;
  lThreads.back().join();
  lList->DeleteConditional(lEven, nullptr);

  // Exactly the odd results remain, and every even one was announced as removed.
  const QStringList lNames = NamesOf(lList);
  EXPECT_EQ(lNames.size(), cWriters * cItemsPerWriter / 2);
  EXPECT_EQ(lList->GetCount(), lNames.size());
  EXPECT_TRUE(
      std::all_of(lNames.cbegin(), lNames.cend(), [](const QString& pName) { return pName.startsWith(u"odd"_qs); }));
  const QStringList lHeardNow = lHeard->Heard();
  EXPECT_EQ(lHeardNow.filter(QRegularExpression(QStringLiteral("^even-\\d+:remove$"))).size(),
            cWriters * cItemsPerWriter / 2);
  EXPECT_GT(lHeardNow.count(u"changed:changed"_qs), 0);

  lList->Dispose();
  lRoots->Dispose();
}

} // namespace
