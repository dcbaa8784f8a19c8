// Node state shared between threads: the metadata cache made by many first users at once,
// and the folder-state word changed from many threads.
#include "model/Qiv.MetaData.Cache.h"
#include "platform/Platform.FileNames.h"
#include "sizetree/Qiv.CompactName.h"
#include "tests/sizetree/HierarchicalDataTestSupport.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// Starts pCount threads that wait at one gate, then run pBody together.
template <class TBody>
void RunTogether(int pCount, TBody pBody)
{
  std::atomic<int> lWaiting{0};
  std::atomic<bool> lGo{false};
  std::vector<std::thread> lThreads;
  for (int i = 0; i < pCount; ++i)
    lThreads.emplace_back([&, i] {
      ++lWaiting;
      while (!lGo.load(std::memory_order_acquire))
        std::this_thread::yield();
      pBody(i);
    });
  while (lWaiting.load() < pCount)
    std::this_thread::yield();
  lGo.store(true, std::memory_order_release);
  for (std::thread& lThread : lThreads)
    lThread.join();
}

TEST(HierarchicalDataConcurrency, FirstUsersOfACacheShareOne)
{
  TModelSettingsScope lSettings;
  Ref<TTestRoot> lRoot = Make<TTestRoot>();
  for (int lRound = 0; lRound < 200; ++lRound) {
    Ref<TTestElement> lNode = Make<TTestElement>(lRoot, nullptr);
    std::vector<IMetaDataCache*> lSeen(cThreads, nullptr);
    RunTogether(cThreads, [&](int pThread) {
      lSeen[size_t(pThread)] = lNode->GetMetaDataCache().get();
      // Values stored by one thread are seen by all: they share the one cache.
      lNode->SetValue(TShellColumns::CreateCustomId(0x100 + pThread), QVariant(pThread));
    });
    for (IMetaDataCache* lCache : lSeen)
      EXPECT_EQ(lCache, lSeen[0]);
    for (int t = 0; t < cThreads; ++t) {
      QVariant lValue;
      ASSERT_TRUE(lNode->TryGetMetaData(TShellColumns::CreateCustomId(0x100 + t), lValue)) << t;
      EXPECT_EQ(lValue.toInt(), t);
    }
  }
}

TEST(HierarchicalDataConcurrency, FolderStateChangesAreNeverLost)
{
  constexpr int cRounds = 5000;
  Ref<TTestElement> lNode = Make<TTestElement>(nullptr, nullptr);
  std::atomic<int> lChanges{0};
  // Each thread owns one state bit: it sets and clears it many times and leaves it set,
  // while the others do the same with theirs on the same word.
  RunTogether(cThreads, [&](int pThread) {
    const TFolderState lBit = static_cast<TFolderState>(pThread);
    for (int i = 0; i < cRounds; ++i) {
      lChanges += lNode->ChangeFolderStatesInterlocked({lBit}, {}) ? 1 : 0;
      EXPECT_TRUE(lNode->GetFolderState().Contains(lBit));
      lChanges += lNode->ChangeFolderStatesInterlocked({}, {lBit}) ? 1 : 0;
      EXPECT_FALSE(lNode->GetFolderState().Contains(lBit));
    }
    EXPECT_TRUE(lNode->ChangeFolderStatesInterlocked({lBit}, {}));
    EXPECT_FALSE(lNode->ChangeFolderStatesInterlocked({lBit}, {})); // already set: no change
  });
  EXPECT_EQ(lNode->GetFolderState().Bits(), (1u << cThreads) - 1);
  EXPECT_EQ(lChanges.load(), cThreads * cRounds * 2);
}

TEST(HierarchicalDataConcurrency, SizeHooksFromOneThreadAreReadConsistentlyByOthers)
{
  TModelSettingsScope lSettings;
  Ref<TTestRoot> lRoot = Make<TTestRoot>();
  Ref<TTestContainer> lFolder = Make<TTestContainer>(lRoot, nullptr);
  const Ref<IMetaDataFormatter> lFile = FileOf(10, 4096);
  std::atomic<bool> lDone{false};
  std::thread lReader([&] {
    int64_t lLast = 0;
    while (!lDone.load()) {
      const int64_t lSize = lFolder->GetSize();
      EXPECT_GE(lSize, lLast); // only growing, never torn
      EXPECT_EQ(lSize % 10, 0);
      lLast = lSize;
    }
  });
  for (int i = 0; i < 20000; ++i)
    lFolder->AddSizes(lFile, {});
  lDone = true;
  lReader.join();
  EXPECT_EQ(lFolder->GetSize(), 200000);
  EXPECT_EQ(lFolder->GetFilesCount(), 20000);
}

// A name renamed on one thread while others read it: every read gives one of the names
// whole (a reader that loaded a replaced block still reads it to the end).
TEST(HierarchicalDataConcurrency, NameReadWhileRenamedIsAlwaysOneWholeName)
{
  const QString lNames[] = {
      QStringLiteral("short"),
      QString(200, QLatin1Char('L')),
      QString(QChar(0xD800)) + QStringLiteral("utf16"), // kept as UTF-16
      QString(),
  };
  constexpr int cRenames = 4000;
  TCompactName lName(lNames[0]);
  std::atomic<bool> lDone{false};
  std::atomic<int> lTorn{0};
  RunTogether(cThreads, [&](int pThread) {
    if (pThread == 0) {
      for (int i = 1; i <= cRenames; ++i)
        lName.Set(lNames[i % 4]);
      lDone.store(true, std::memory_order_release);
      return;
    }
    while (!lDone.load(std::memory_order_acquire)) {
      const QString lText = lName.ToString();
      const QByteArray lBytes = lName.ToBytes();
      const bool lKnown = std::find(std::begin(lNames), std::end(lNames), lText) != std::end(lNames);
      const bool lKnownBytes = std::any_of(std::begin(lNames), std::end(lNames),
                                           [&lBytes](const QString& lOne) { return EncodeFileName(lOne) == lBytes; });
      if (!lKnown || !lKnownBytes)
        ++lTorn;
      (void)lName.EqualsBytes("short");
    }
  });
  EXPECT_EQ(lTorn.load(), 0);
  EXPECT_EQ(lName.ToString(), lNames[cRenames % 4]);
}

// A node's parent replaced and dropped on one thread while others walk up from the node:
// a reader gets the parent whole, counted, and alive for as long as it holds it, or none.
TEST(HierarchicalDataConcurrency, ParentReadWhileReplacedIsAliveOrAbsent)
{
  TModelSettingsScope lSettings;
  Ref<TTestRoot> lRoot = Make<TTestRoot>();
  Ref<TTestElement> lNode = Make<TTestElement>(lRoot, nullptr);
  constexpr int cChanges = 3000;
  std::atomic<bool> lDone{false};
  std::atomic<int> lBad{0};
  RunTogether(cThreads, [&](int pThread) {
    if (pThread == 0) {
      for (int i = 0; i < cChanges; ++i) {
        // The only reference to the new parent is the node's: replacing it frees the old.
        Ref<TTestContainer> lParent = Make<TTestContainer>(lRoot, nullptr);
        lParent->SetTestName(QStringLiteral("parent"));
        lNode->SetTestParent(Ref<IHierarchicalElement>(lParent));
        lParent.Reset();
        if (i % 3 == 0)
          lNode->ReleaseTestParent();
      }
      lDone.store(true, std::memory_order_release);
      return;
    }
    while (!lDone.load(std::memory_order_acquire)) {
      if (const Ref<IHierarchicalElement> lParent = lNode->GetParent())
        if (lParent->GetObjectName() != QStringLiteral("parent"))
          ++lBad;
    }
  });
  EXPECT_EQ(lBad.load(), 0);
  lNode->ReleaseTestParent();
  EXPECT_FALSE(lNode->GetParent());
}

// A container that says when it is destroyed.
class TFlaggedParent : public TTestContainer
{
public:
  TFlaggedParent(const Ref<IHierarchicalRoot>& pRoot, std::atomic<bool>& pDestroyed)
      : TTestContainer(pRoot, nullptr)
      , fDestroyed(pDestroyed)
  {
  }
  ~TFlaggedParent() override { fDestroyed.store(true, std::memory_order_release); }

private:
  std::atomic<bool>& fDestroyed;
};

// A walk up holds no count: a parent replaced while the walk reads it (its only reference
// was the node's) lives until the walk ends, and the replacing thread returns only then.
TEST(HierarchicalDataConcurrency, AParentReplacedDuringAWalkUpLivesUntilTheWalkEnds)
{
  TModelSettingsScope lSettings;
  Ref<TTestRoot> lRoot = Make<TTestRoot>();
  Ref<TTestElement> lNode = Make<TTestElement>(lRoot, nullptr);
  for (int lRound = 0; lRound < 50; ++lRound) {
    std::atomic<bool> lDestroyed{false};
    Ref<TFlaggedParent> lOld = Make<TFlaggedParent>(lRoot, lDestroyed);
    lOld->SetTestName(QStringLiteral("old"));
    lNode->SetTestParent(Ref<IHierarchicalElement>(lOld));
    lOld.Reset();
    std::atomic<bool> lWalking{false};
    bool lAliveAfterSwap = false;
    std::thread lWalker([&] {
      const TParentWalk lWalk;
      IHierarchicalElement* const lParent = lNode->ParentDuring(lWalk);
      lWalking.store(true, std::memory_order_release);
      // Until the other thread has swapped the pointer (it cannot let the parent go yet).
      while (lNode->ParentDuring(lWalk) == lParent)
        std::this_thread::yield();
      lAliveAfterSwap =
          !lDestroyed.load(std::memory_order_acquire) && lParent->GetObjectName() == QStringLiteral("old");
    });
    while (!lWalking.load(std::memory_order_acquire))
      std::this_thread::yield();
    lNode->SetTestParent(Ref<IHierarchicalElement>(Make<TTestContainer>(lRoot, nullptr)));
    lWalker.join();
    EXPECT_TRUE(lAliveAfterSwap) << lRound;
    EXPECT_TRUE(lDestroyed.load()) << lRound; // let go once the walk ended
  }
  lNode->ReleaseTestParent();
}

// Parents let go in a batch stay until the batch ends (an inner batch keeps them for the
// outer one), and the batch's end waits for the walks under way at the releases.
TEST(HierarchicalDataConcurrency, ParentsLetGoInABatchLiveUntilItEndsAfterTheWalks)
{
  TModelSettingsScope lSettings;
  Ref<TTestRoot> lRoot = Make<TTestRoot>();
  constexpr int cNodes = 3;
  std::vector<Ref<TTestElement>> lNodes;
  std::atomic<bool> lDestroyed[cNodes] = {false, false, false};
  for (int i = 0; i < cNodes; ++i) {
    lNodes.push_back(Make<TTestElement>(lRoot, nullptr));
    Ref<TFlaggedParent> lParent = Make<TFlaggedParent>(lRoot, lDestroyed[i]);
    lParent->SetTestName(QStringLiteral("old"));
    lNodes.back()->SetTestParent(Ref<IHierarchicalElement>(lParent));
  }
  std::atomic<bool> lWalking{false};
  bool lAliveAfterRelease = false;
  std::thread lWalker([&] {
    const TParentWalk lWalk;
    IHierarchicalElement* const lParent = lNodes[0]->ParentDuring(lWalk);
    lWalking.store(true, std::memory_order_release);
    while (lNodes[0]->ParentDuring(lWalk) == lParent)
      std::this_thread::yield();
    lAliveAfterRelease =
        !lDestroyed[0].load(std::memory_order_acquire) && lParent->GetObjectName() == QStringLiteral("old");
  });
  while (!lWalking.load(std::memory_order_acquire))
    std::this_thread::yield();
  {
    const TParentReleaseBatch lBatch;
    {
      const TParentReleaseBatch lInner;
      for (const Ref<TTestElement>& lNode : lNodes)
        lNode->ReleaseTestParent();
    }
    for (int i = 0; i < cNodes; ++i) {
      EXPECT_FALSE(lNodes[size_t(i)]->GetParent()) << i;
      EXPECT_FALSE(lDestroyed[i].load()) << i << ": kept by the batch";
    }
  }
  lWalker.join();
  EXPECT_TRUE(lAliveAfterRelease);
  for (int i = 0; i < cNodes; ++i)
    EXPECT_TRUE(lDestroyed[i].load()) << i << ": let go at the batch's end";
}

} // namespace

// A free-standing item's full path is worked out by its first reader and kept: readers on
// several threads at once all get it, and none sees a torn value.
TEST(HierarchicalDataConcurrency, FirstReadersOfAFreeStandingItemsPathShareIt)
{
  TModelSettingsScope lSettings;
  Ref<TTestRoot> lRoot = Make<TTestRoot>();
  const QString lPath = QStringLiteral("/data/sub/file.txt");
  for (int lRound = 0; lRound < 200; ++lRound) {
    Ref<THierarchicalObject> lItem = Make<THierarchicalObject>(lRoot);
    lItem->GetMetaDataCache()->SetValue(Own(vt_FullPath), lPath, UINT64_MAX);
    std::vector<QString> lSeen(cThreads);
    RunTogether(cThreads, [&](int pThread) { lSeen[size_t(pThread)] = lItem->GetFullPath(); });
    for (const QString& lText : lSeen)
      EXPECT_EQ(lText, lPath);
  }
}

// A search's results and the other free-standing items outlive the tree they were copied
// from, and a value computed for one on a worker reports the change through its root: the
// item keeps its root until it goes, so the worker finds the root disposed, not freed.
TEST(HierarchicalDataConcurrency, AFreeStandingItemKeepsItsRootForAValueSetOnAWorker)
{
  TModelSettingsScope lSettings;
  // Like the scan roots, it answers for its values with a supplier of its own, which the
  // item's cache keeps.
  struct TWatchedRoot : TTestRoot
  {
    explicit TWatchedRoot(std::atomic<bool>& pGone)
        : fGone(pGone)
    {
    }
    ~TWatchedRoot() override { fGone.store(true); }
    void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override
    {
      if (pQuery.Is<IMetaDataSupplier>())
        return fSupplier->QueryInterface(pQuery);
      return TTestRoot::QueryInterface(pQuery);
    }
    std::atomic<bool>& fGone;
    const Ref<IMetaDataSupplier> fSupplier = Make<TNullSupplier>();
  };
  std::atomic<bool> lGone{false};
  Ref<TWatchedRoot> lRoot = Make<TWatchedRoot>(lGone);
  Ref<THierarchicalObject> lItem = Make<THierarchicalObject>(Ref<IHierarchicalRoot>(lRoot));
  // A change while the root is there is reported through it.
  lItem->SetValue(Own(vt_Owner), QStringLiteral("alice"));
  EXPECT_EQ(lRoot->ChangeReports.load(), 1);
  // The search ends: its root is disposed and let go while the item is still listed.
  TWatchedRoot* lSeen = lRoot.get();
  lRoot->Dispose();
  lRoot = nullptr;
  ASSERT_FALSE(lGone.load());
  // A background value arrives for the item: the disposed root reports nothing.
  std::thread([&] { lItem->SetValue(Own(vt_Owner), QStringLiteral("bob")); }).join();
  EXPECT_EQ(lSeen->ChangeReports.load(), 1);
  EXPECT_EQ(lItem->GetFormattedString(Own(vt_Owner)), QStringLiteral("bob"));
  lItem = nullptr;
  EXPECT_TRUE(lGone.load());
}
