// Children of one scan, driven by different threads, ask their shared root for its depth
// at once; the native enumerator's children read their folders on other threads through
// their parent's descriptor while the parent still reads; and the factory dispatches
// addresses from several threads.
#include "enumerators/Qiv.Enumerators.NTApi.h"
#include "tests/core/FileTestSupport.h"
#include "tests/enumerators/EnumeratorTestSupport.h"

#include <QDir>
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

class NativeChildrenConcurrency : public TFileTestFolder
{
};

// The children made first walk their folders on threads of their own while the parent
// reads on; the descriptor they share is closed by whichever of them lets it go last.
TEST_F(NativeChildrenConcurrency, ChildrenReadOnOtherThreadsWhileTheParentReads)
{
  const auto lOpenDescriptors = [] {
    return QDir(QStringLiteral("/proc/self/fd"))
        .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
        .size();
  };
  constexpr int cFolders = 8;
  constexpr int cFilesEach = 3;
  MakeFolder(PathOf(QStringLiteral("p")));
  for (int i = 0; i < cFolders; ++i) {
    const QString lFolder = QStringLiteral("p/sub%1").arg(i);
    MakeFolder(PathOf(lFolder));
    for (int n = 0; n < cFilesEach; ++n)
      WriteFile(PathOf(lFolder + QStringLiteral("/f%1").arg(n)), "x");
  }
  const qsizetype lBefore = lOpenDescriptors();
  std::atomic<int> lWrongCounts{0};
  // The gate outlives the threads: a released waiter may still be reading it after the
  // count reached zero, so it must not go with the parent's scope.
  std::latch lGate(cFolders / 2 + 1);
  std::vector<std::thread> lThreads;
  {
    const auto lParent = Make<TNTApiEnumerator>(PathOf(QStringLiteral("p")));
    while (lParent->Next()) {
      Ref<IHierarchicalEnumerator> lChild = lParent->GetChildHierarchicalEnumerator();
      if (!lChild) {
        ADD_FAILURE() << "no child for " << lParent->GetObjectName().toStdString();
        break;
      }
      const bool lGated = lThreads.size() < size_t(cFolders / 2);
      lThreads.emplace_back([&lGate, &lWrongCounts, lGated, lChild = std::move(lChild)]() mutable {
        if (lGated)
          lGate.arrive_and_wait();
        int lFiles = 0;
        while (lChild->Next())
          ++lFiles;
        if (lFiles != cFilesEach)
          ++lWrongCounts;
        lChild = nullptr;
      });
      if (lThreads.size() == size_t(cFolders / 2))
        lGate.arrive_and_wait();
    }
    // A parent that ended early lets the gated children go all the same.
    if (lThreads.size() < size_t(cFolders / 2))
      lGate.count_down(std::ptrdiff_t(cFolders / 2 - lThreads.size()) + 1);
    EXPECT_EQ(lThreads.size(), size_t(cFolders));
  }
  for (std::thread& lThread : lThreads)
    lThread.join();
  EXPECT_EQ(lWrongCounts.load(), 0);
  EXPECT_EQ(lOpenDescriptors(), lBefore);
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
