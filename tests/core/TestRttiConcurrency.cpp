// The property walk cache and the registries under concurrent readers.
#include "core/persistence/Qiv.Classes.h"
#include "core/persistence/Qiv.RTTIUtils.h"

#include <QList>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

// Eight threads repeat property walks, class lookups and collection inserts side by side; each
// counts its own mismatches, which are compared once all have joined.
TEST(RttiConcurrency, WalksAndLookupsFromManyThreads)
{
  const QMetaObject* lClasses[] = {&TComponent::staticMetaObject, &TCollection::staticMetaObject,
                                   &TCollectionItem::staticMetaObject};
  std::vector<std::thread> lThreads;
  // One slot per thread, sized before the first starts, so the plain increments never share an
  // int.
  std::vector<int> lFailures(8, 0);
  for (int t = 0; t < 8; ++t) {
    lThreads.emplace_back([t, &lClasses, &lFailures] {
      for (int i = 0; i < 200; ++i) {
        // Adding t staggers the classes: at i = 0 thread 0 walks TComponent while thread 1 walks
        // TCollection.
        const QList<QMetaProperty> lProperties = TRTTI::GetPublishedProperties(lClasses[(t + i) % 3]);
        const bool lIsComponent = lClasses[(t + i) % 3] == &TComponent::staticMetaObject;
        if (lProperties.size() != (lIsComponent ? 2 : 0))
          ++lFailures[t];
        if (TRTTI::FindClass(QStringLiteral("TComponent")) != &TComponent::staticMetaObject)
          ++lFailures[t];
        auto lCollection = Make<TCollection>();
        lCollection->Add();
        if (lCollection->Items(0)->Index() != 0)
          ++lFailures[t];
      }
    });
  }
  // The threads use lClasses and lFailures by reference, so they must end before the counts are
  // read or the locals go.
  for (std::thread& lThread : lThreads)
    lThread.join();
  EXPECT_EQ(lFailures, std::vector<int>(8, 0));
}
