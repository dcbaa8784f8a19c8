// Children of one scan, driven by different threads, ask their shared root for its depth
// at once; and the factory dispatches addresses from several threads.
#include "tests/enumerators/EnumeratorTestSupport.h"

#include <QStringList>
#include <atomic>
#include <gtest/gtest.h>
#include <latch>
#include <thread>
#include <vector>

namespace {

constexpr int cEnumeratorThreads = 4;

TEST(EnumeratorBaseConcurrency, ChildrenOnOtherThreadsShareTheRootsDepth)
{
  QList<TFakeItem> lFolders;
  for (int i = 0; i < cEnumeratorThreads; ++i)
    lFolders.append(FakeFolder(QStringLiteral("sub%1").arg(i)));
  Ref<TFakeEnumerator> lRoot = Make<TFakeEnumerator>(QStringLiteral("/srv/data"), lFolders);
  std::vector<Ref<IHierarchicalEnumerator>> lChildren;
  while (lRoot->Next())
    lChildren.push_back(lRoot->GetChildHierarchicalEnumerator());
  ASSERT_EQ(lChildren.size(), size_t(cEnumeratorThreads));

  std::latch lGate(cEnumeratorThreads);
  std::atomic<int> lWrongLevels{0};
  std::vector<std::thread> lThreads;
  for (int i = 0; i < cEnumeratorThreads; ++i)
    lThreads.emplace_back([&lGate, &lWrongLevels, lChild = lChildren[size_t(i)]] {
      lGate.arrive_and_wait();
      if (!lChild->Next())
        ++lWrongLevels;
      for (int n = 0; n < 200; ++n)
        if (lChild->GetPlainValue(TViewTypeHelper::ToMetaData(vt_DirLevel)) != 2)
          ++lWrongLevels;
    });
  for (std::thread& lThread : lThreads)
    lThread.join();
  EXPECT_EQ(lWrongLevels.load(), 0);
}

struct TAcceptingClass
{
  static QString ProtocolPrefix() { return QStringLiteral("file:"); }
  static Ref<IHierarchicalEnumerator> CreateForPath(QString& pPath, const THierarchicalEnumeratorOptions& pOptions)
  {
    return Make<TFakeEnumerator>(pPath, QList<TFakeItem>{FakeFile(QStringLiteral("a.tmp"))}, pOptions);
  }
};

TEST(EnumeratorBaseConcurrency, TheFactoryDispatchesFromSeveralThreads)
{
  THierarchicalEnumeratorRegistry lRegistry;
  lRegistry.RegisterEnumerator(THierarchicalEnumeratorClass::Of<TAcceptingClass>(), true);
  const QStringList lPaths = {QStringLiteral("/data/*.tmp"), QStringLiteral("192.168.1.*"),
                              QStringLiteral("ssh://bob@host/dir/*"), QStringLiteral("/data")};
  std::latch lGate(cEnumeratorThreads);
  std::atomic<int> lFailures{0};
  std::vector<std::thread> lThreads;
  for (int i = 0; i < cEnumeratorThreads; ++i)
    lThreads.emplace_back([&] {
      lGate.arrive_and_wait();
      for (int n = 0; n < 50; ++n)
        for (const QString& lPath : lPaths) {
          const Ref<IHierarchicalEnumerator> lEnumerator =
              lRegistry.CreateForPath(lPath, THierarchicalEnumeratorOptions::Empty());
          if (!lEnumerator || !lEnumerator->Next())
            ++lFailures;
        }
    });
  for (std::thread& lThread : lThreads)
    lThread.join();
  EXPECT_EQ(lFailures.load(), 0);
}

} // namespace
