// The percentage of a search run: the walk against the counts of the last complete run of
// the same paths, rounded halves to even and not capped; the duplicates search as the
// second half; a first run unknown until it ends, the next one measured; a cancelled run
// keeps no counts.
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/containers/Qiv.Generics.Dictionaries.h"
#include "expressions/Qiv.Expressions.Numeric.h"
#include "search/engine/Search.Progress.h"
#include "tests/search/SearchRunTestSupport.h"

#include <QHash>
#include <QMutex>
#include <gtest/gtest.h>

using namespace SearchRunTest;

namespace {

const TPresenterID cProgressRun{QStringLiteral("{6A0E2B71-3C4D-4F5E-8A9B-0C1D2E3F4A51}")};

// The counts the settings would keep, in memory; any thread.
class TMemoryItemCountEstimates : public TInterfacedObject, public virtual IItemCountEstimates
{
public:
  // Hands out the counts and leaves the map empty in one step under the lock. The tests use it
  // both to look at what a run stored and, with the result dropped, to start from nothing.
  static QHash<QString, TItemCount> Take()
  {
    QMutexLocker lLock(&Lock());
    return std::exchange(Counts(), {});
  }
  // A second count for the same path replaces the first.
  static void Put(const QString& pPath, TItemCount pCount)
  {
    QMutexLocker lLock(&Lock());
    Counts().insert(pPath, pCount);
  }
  // The lock covers the lookup and the read together, so an entry cannot vanish between them. For
  // an unknown path pCount stays untouched.
  bool TryGetItemCount(const QString& pPath, TItemCount& pCount) override
  {
    QMutexLocker lLock(&Lock());
    if (!Counts().contains(pPath))
      return false;
    pCount = Counts().value(pPath);
    return true;
  }
  void SetItemCount(const QString& pPath, const TItemCount& pCount) override { Put(pPath, pCount); }

private:
  static QMutex& Lock()
  {
    static QMutex sLock;
    return sLock;
  }
  // The map is static because the container makes the instances by type and the test never holds
  // one; Take and Put reach the same counts without an object.
  static QHash<QString, TItemCount>& Counts()
  {
    static QHash<QString, TItemCount> sCounts;
    return sCounts;
  }
};

void RegisterMemoryEstimates()
{
  RegisterSearchServices();
  // The static initializer runs once per process, so later tests that call this function do not
  // register the type or build the container again.
  static const bool lRegistered = [] {
    TQivGlobalContainer::RegisterType<IItemCountEstimates, TMemoryItemCountEstimates>();
    TQivGlobalContainer::Build();
    return true;
  }();
  (void)lRegistered;
}

// A duplicate finder that does nothing.
class TSilentItem : public TBasicWorkItem
{
public:
  // The class does not implement IProgressive, which is what makes this finder one that cannot
  // tell its progress.
  void DoWork() override {}
};

// A duplicate finder that tells its progress.
class TProgressiveItem : public TBasicWorkItem, public virtual IProgressive
{
public:
  explicit TProgressiveItem(int pProgress)
      : fProgress(pProgress)
  {
  }
  void DoWork() override {}
  // The value is fixed at construction, so the expected total can be worked out: 33 gives 50 +
  // 16.5 = 66.5, rounded to the even 66.
  int GetProgress() override { return fProgress; }

private:
  int fProgress;
};

Ref<TProcessedItemCounts> Processed(std::initializer_list<std::pair<const char*, TItemCount>> pCounts)
{
  const Ref<TConcurrentDictionary<QString, TItemCount>> lCounts = Make<TConcurrentDictionary<QString, TItemCount>>();
  for (const auto& [lPath, lCount] : pCounts)
    lCounts->AddOrSetValue(QString::fromUtf8(lPath), lCount);
  return lCounts;
}

} // namespace

TEST(SearchProgress, TheWalkIsMeasuredAgainstTheEstimatesOfItsCheckedPaths)
{
  RegisterMemoryEstimates();
  // Called only to empty the map, which is shared by all tests of the process.
  TMemoryItemCountEstimates::Take();
  // Both numbers of a count go into the total: 2 + 4 for /a and 0 + 2 for /b make the eight that
  // the cases divide by.
  TMemoryItemCountEstimates::Put(QStringLiteral("/a"), TItemCount{2, 4});
  TMemoryItemCountEstimates::Put(QStringLiteral("/b"), TItemCount{0, 2});
  TMemoryItemCountEstimates::Put(QStringLiteral("/empty"), TItemCount{0, 0});
  struct TCase
  {
    const char* Name;
    QStringList Paths;
    Ref<TProcessedItemCounts> Counts;
    bool Duplicates;
    Ref<IWorkItem> Finder;
    int Expected;
  };
  const QStringList lAB = {QStringLiteral("/a"), QStringLiteral("/b")};
  // The leading minus marks a path as unchecked. It has no estimate, but it is left out, so the
  // result is 3 of 6 = 50 and not -1.
  const QStringList lUnchecked = {QStringLiteral("/a"), QStringLiteral("-/new")};
  // 1 of 8 is 12.5 and becomes 12, 3 of 8 is 37.5 and becomes 38. With duplicates, 6 of 8 is 75,
  // and half of it, 37.5, gives 38. Once there is a finder the walk counts as done with 50, even
  // with no counts at all. An estimate of zero gives 0 instead of a division by zero.
  const QList<TCase> lCases = {
      {"one of eight", lAB, Processed({{"/a", {0, 1}}}), false, nullptr, 12},
      {"three of eight, half up to even", lAB, Processed({{"/a", {0, 3}}}), false, nullptr, 38},
      {"counts of both paths", lAB, Processed({{"/a", {0, 3}}, {"/b", {0, 1}}}), false, nullptr, 50},
      {"more than the estimate", lAB, Processed({{"/a", {0, 10}}}), false, nullptr, 125},
      {"a path without an estimate", {QStringLiteral("/a"), QStringLiteral("/new")}, Processed({}), false, nullptr, -1},
      {"an unchecked path without one", lUnchecked, Processed({{"/a", {0, 3}}}), false, nullptr, 50},
      {"estimates of nothing", {QStringLiteral("/empty")}, Processed({{"/empty", {0, 1}}}), false, nullptr, 0},
      {"duplicates: half of the walk", lAB, Processed({{"/a", {0, 6}}}), true, nullptr, 38},
      {"duplicates: the walk unknown", {QStringLiteral("/new")}, Processed({}), true, nullptr, -1},
      {"duplicates: the finder's half", lAB, Processed({}), true, Make<TProgressiveItem>(33), 66},
      {"duplicates: a finder that cannot tell", lAB, Processed({}), true, Make<TSilentItem>(), 50},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    EXPECT_EQ(SearchRunProgress(lCase.Paths, lCase.Counts, lCase.Duplicates, lCase.Finder), lCase.Expected);
  }
  TMemoryItemCountEstimates::Take();
}

TEST(SearchProgress, AFirstRunIsUnknownAndTheNextIsMeasuredByIt)
{
  RegisterMemoryEstimates();
  TMemoryItemCountEstimates::Take();
  const TSearchTree lTree({QStringLiteral("a/"), QStringLiteral("a/b/"), QStringLiteral("a/b/c/"),
                           QStringLiteral("a/b/c/f.txt=3"), QStringLiteral("d/")});
  ASSERT_TRUE(lTree.IsValid());
  TSearchSettingsScope lSettings;
  lSettings->ScanPaths = {lTree.Path()};
  // A size of at least 0 is the condition, so the file in the tree can match.
  const Ref<IExpression> lAnySize = Make<TSizeExpression>(Own(vt_Size), TOperator::LargerOrEqual, 0, false);
  lSettings->AddCustomSearch(cProgressRun, SearchRunTest::AdvancedSearch(lAnySize, ffFilesOnly, false));

  // The walk's end reaches the run on the main thread, so right after Start nothing is known.
  const Ref<ISearch> lFirst = TSearchContainer::Instance()->StartSearch({cProgressRun}, {});
  EXPECT_EQ(Supports<IProgressive>(lFirst)->GetProgress(), -1);
  ASSERT_TRUE(WaitForSearchState(lFirst, ssFinished));
  const QHash<QString, TItemCount> lKept = TMemoryItemCountEstimates::Take();
  ASSERT_TRUE(lKept.contains(lTree.Path()));
  EXPECT_EQ(lKept.value(lTree.Path()).Folders, 4); // a, a/b, a/b/c, d
  // Take has emptied the map, so the counts of the first run are put back for the second run to be
  // measured against.
  for (auto lEntry = lKept.cbegin(); lEntry != lKept.cend(); ++lEntry)
    TMemoryItemCountEstimates::Put(lEntry.key(), lEntry.value());

  const Ref<ISearch> lSecond = TSearchContainer::Instance()->StartSearch({cProgressRun}, {});
  // Read once into a variable, because the run goes on and two calls could return different
  // values. The tree is unchanged since the first run, so the value stays within 0 to 100.
  const int lAtStart = Supports<IProgressive>(lSecond)->GetProgress();
  EXPECT_GE(lAtStart, 0);
  EXPECT_LE(lAtStart, 100);
  ASSERT_TRUE(WaitForSearchState(lSecond, ssFinished));
  EXPECT_EQ(Supports<IProgressive>(lSecond)->GetProgress(), 100);

  // A cancelled run keeps no counts.
  TMemoryItemCountEstimates::Take();
  const Ref<ISearch> lStopped = TSearchContainer::Instance()->StartSearch({cProgressRun}, {});
  lStopped->Stop();
  ASSERT_TRUE(WaitForSearchState(lStopped, ssFinished));
  // The walk's end arrives through the main thread's queue. Running the queue first makes sure
  // that a late arrival would already have stored its counts when the map is checked.
  ProcessMainThreadQueue();
  EXPECT_FALSE(TMemoryItemCountEstimates::Take().contains(lTree.Path()));
}
