// The group generator fed from many threads at once, as the query workers of a duplicate
// search feed it: every item ends in the one group of its key, and every key announces
// one group and then each further member once.
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "search/engine/Search.Duplicates.Grouping.h"
#include "tests/search/SearchRowsTestSupport.h"
#include "tests/search/SearchRunTestSupport.h"

#include <QMap>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

TEST(DuplicatesGroupGeneratorConcurrency, ConcurrentAddsFormOneGroupPerKey)
{
  SearchRunTest::RegisterSearchServices();
  constexpr int cThreads = 8;
  constexpr int cKeys = 50;
  constexpr int cPerKeyAndThread = 3;
  const Ref<TDuplicatesGroupGenerator> lGenerator = Make<TDuplicatesGroupGenerator>();
  std::mutex lLock;
  QMap<QString, int> lGroupsByFirstMember; // announced groups, by the path of a member
  int lMembersAnnounced = 0;
  lGenerator->SetOnNewDuplicateAdded([&](const Ref<IHierarchicalObject>& pItem) {
    const std::lock_guard lGuard(lLock);
    if (Supports<IFileGroup>(pItem))
      ++lGroupsByFirstMember[pItem->GetFormattedString(Own(vt_Name))];
    else
      ++lMembersAnnounced;
  });
  // Rows are made up front: the search container's roots are not what is tested here.
  QList<QList<Ref<IHierarchicalObject>>> lRows(cThreads);
  for (int t = 0; t < cThreads; ++t)
    for (int k = 0; k < cKeys; ++k)
      for (int n = 0; n < cPerKeyAndThread; ++n)
        lRows[t].append(SearchRowsTest::RowOf(QStringLiteral("/k%1/t%2-%3").arg(k).arg(t).arg(n)));
  std::vector<std::thread> lWorkers;
  for (int t = 0; t < cThreads; ++t)
    lWorkers.emplace_back([&, t] {
      for (const Ref<IHierarchicalObject>& lRow : std::as_const(lRows[t])) {
        TMD5Hash lKey;
        lKey.HashByteArray.fill(0);
        lKey.HashByteArray[0] = uint8_t(lRow->GetFullPath().section(u'/', 1, 1).mid(1).toInt());
        lGenerator->Add(lRow, lKey);
      }
    });
  for (std::thread& lWorker : lWorkers)
    lWorker.join();
  constexpr int cPerKey = cThreads * cPerKeyAndThread;
  int lGroups = 0;
  for (auto lCount = lGroupsByFirstMember.cbegin(); lCount != lGroupsByFirstMember.cend(); ++lCount)
    lGroups += lCount.value();
  EXPECT_EQ(lGroups, cKeys);
  EXPECT_EQ(lMembersAnnounced, cKeys * (cPerKey - 2));
  // Every row of a key has the same parent, which holds them all once.
  for (int k = 0; k < cKeys; ++k) {
    Ref<IHierarchicalObject> lParent;
    for (int t = 0; t < cThreads; ++t)
      for (const Ref<IHierarchicalObject>& lRow : std::as_const(lRows[t])) {
        if (!lRow->GetFullPath().startsWith(QStringLiteral("/k%1/").arg(k)))
          continue;
        const Ref<IHierarchicalObject> lOwn = Supports<IHasParent<Ref<IHierarchicalObject>>>(lRow)->GetParent();
        ASSERT_TRUE(lOwn);
        if (!lParent)
          lParent = lOwn;
        EXPECT_EQ(lOwn, lParent);
      }
    EXPECT_EQ(Supports<IHierarchicalParent>(lParent)->GetChildList()->GetCount(), cPerKey);
    // A group and its members hold each other.
    DissolveResultGroups({lParent});
  }
}
