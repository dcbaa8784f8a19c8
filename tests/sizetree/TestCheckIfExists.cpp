// The background existence check of a tree item: real files that exist or were deleted,
// items without root or without root operations, a cancelled check, and a root whose check
// raises.
#include "sizetree/Qiv.VizoZorerEvorizizuz.Future.CheckIfExists.h"
#include "tests/sizetree/TopSizeListTestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs existence checks on the global worker pool and reads their answers through the future. The
// items are made on a test root that looks at real files in a temporary folder, counts its checks
// and can be told to raise for chosen paths. Tests either queue a check at once with
// CreateAndQueue or make it with CreateNoAdd and add it later, when something must happen in
// between. GetValue waits for the end of the check, so the status is read after it.
class CheckIfExists : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fDir.isValid());
    fRoot->RealFiles = true;
  }
  // Checks with EXPECT because an ASSERT cannot leave a function that returns a value. The file is
  // closed when lFile goes out of scope, before the caller uses the path.
  QString CreateFile(const QString& pName)
  {
    const QString lPath = fDir.path() + QLatin1Char('/') + pName;
    QFile lFile(lPath);
    EXPECT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write("content");
    return lPath;
  }
  // pRoot may be null, which gives the item without a root that one of the cases needs.
  Ref<IHierarchicalObject> Item(IHierarchicalRoot* pRoot, const QString& pPath)
  {
    return Make<TListTestFile>(pRoot, pPath, 7);
  }

  QTemporaryDir fDir;
  Ref<TOperationsTestRoot> fRoot = Make<TOperationsTestRoot>();
};

TEST_F(CheckIfExists, AnswersWhetherTheFileIsStillThere)
{
  const QString lKept = CreateFile(QStringLiteral("kept.bin"));
  const QString lDeleted = CreateFile(QStringLiteral("deleted.bin"));
  ASSERT_TRUE(QFile::remove(lDeleted));
  Ref<TListTestRoot> lPlainRoot = Make<TListTestRoot>();
  struct
  {
    const char* Name;
    Ref<IHierarchicalObject> Item;
    bool Expected;
  } const lCases[] = {
      {"existing file", Item(fRoot.get(), lKept), true},
      {"deleted file", Item(fRoot.get(), lDeleted), false},
      {"no root", Item(nullptr, lKept), false},
      {"root without operations", Item(lPlainRoot.get(), lKept), false},
  };
  for (const auto& lCase : lCases) {
    const Ref<IFuture<bool>> lFuture = TCheckIfExists::CreateAndQueue(lCase.Item, nullptr);
    // Read before the status: GetValue waits for the pool, and without that wait the check could
    // still be running in the next line.
    EXPECT_EQ(lFuture->GetValue(), lCase.Expected) << lCase.Name;
    EXPECT_EQ(lFuture->GetStatus(), TTaskStatus::Completed) << lCase.Name;
  }
}

TEST_F(CheckIfExists, ACheckCancelledBeforeItRunsStaysCancelled)
{
  const Ref<ICancellationToken> lToken = TCancellationToken::Construct();
  // Cancelled before the check is queued, so no pool thread can get ahead of it and the outcome is
  // certain.
  lToken->Cancel();
  const Ref<IFuture<bool>> lFuture =
      TCheckIfExists::CreateAndQueue(Item(fRoot.get(), CreateFile(QStringLiteral("f.bin"))), lToken);
  EXPECT_EQ(lFuture->GetStatus(), TTaskStatus::Canceled);
  EXPECT_FALSE(lFuture->GetValue());
  // The pool drops a cancelled item without running it.
  EXPECT_EQ(fRoot->Checks.load(), 0);
}

TEST_F(CheckIfExists, AnErrorOfTheRootsCheckReachesTheReader)
{
  const QString lPath = CreateFile(QStringLiteral("files-node"));
  // Must be in place before the check is queued, as the pool may start it at once.
  fRoot->Failing.insert(lPath);
  const Ref<IFuture<bool>> lFuture = TCheckIfExists::CreateAndQueue(Item(fRoot.get(), lPath), nullptr);
  EXPECT_THROW(lFuture->GetValue(), EInvalidOperation);
  // A check that raised still counts as completed; the error is kept apart from the status and
  // raised again for whoever reads the value.
  EXPECT_EQ(lFuture->GetStatus(), TTaskStatus::Completed);
  bool lValue = true;
  EXPECT_THROW(lFuture->TryGetValue(1000, lValue), EInvalidOperation);
}

TEST_F(CheckIfExists, AQueuedCheckKeepsTheRootOfItsItem)
{
  // The reader of a scan file may let go of the root before the pool runs the check.
  Ref<TOperationsTestRoot> lRoot = Make<TOperationsTestRoot>();
  lRoot->RealFiles = true;
  // Made without queuing, so that the test's reference to the root is gone before any thread can
  // run the check.
  const Ref<TCheckIfExists> lCheck =
      TCheckIfExists::CreateNoAdd(Item(lRoot.get(), CreateFile(QStringLiteral("h.bin"))), nullptr);
  lRoot = nullptr; // the check holds the last reference
  TWorkerPool::GlobalInstance()->AddWorkItem(Ref<IWorkItem>(lCheck), TPriority::Normal);
  EXPECT_TRUE(Ref<IFuture<bool>>(lCheck)->GetValue());
}

TEST_F(CheckIfExists, CreateNoAddRunsOnlyWhenAddedToAPool)
{
  const Ref<TCheckIfExists> lCheck =
      TCheckIfExists::CreateNoAdd(Item(fRoot.get(), CreateFile(QStringLiteral("g.bin"))), nullptr);
  // Nothing has been queued yet, so neither the status nor the root's count can change before
  // AddWorkItem below.
  EXPECT_EQ(lCheck->GetStatus(), TTaskStatus::Created);
  EXPECT_EQ(fRoot->Checks.load(), 0);
  TWorkerPool::GlobalInstance()->AddWorkItem(Ref<IWorkItem>(lCheck), TPriority::Normal);
  EXPECT_TRUE(Ref<IFuture<bool>>(lCheck)->GetValue());
}

} // namespace
