// The prefetch work item: it asks each file the level includes for each listed column once,
// and stops at once when cancelled or when the files must stay on one thread.
#include "reports/text/Qiv.Hierarchical.Exporting.h"
#include "tests/scanning/RootsTestSupport.h"

#include <atomic>
#include <gtest/gtest.h>

using namespace RootsTest;

namespace {

// Runs the prefetch work item over counting nodes and compares the number of column requests with
// the expected one. The nodes share one counter owned by the test; the item gets them through an
// immediate future, together with a token that may already be cancelled.
class TCountingFile : public TNode
{
public:
  TCountingFile(THierarchicalObjectType pType, std::atomic<int>& pCount)
      : TNode(pType, QStringLiteral("file"), nullptr)
      , fCount(pCount)
  {
  }
  QString GetFormattedString(const TShellColumnId& pColumn) override
  {
    fCount.fetch_add(1);
    return TNode::GetFormattedString(pColumn);
  }

private:
  // Held by reference, so the counter must outlive the nodes; the test declares it before the
  // list.
  std::atomic<int>& fCount;
};

// Behaves as its base does; only the added interface tells the item to leave these files alone.
class TSingleThreadedFiles : public TDeletionSafeEnumerator<Ref<IHierarchicalElement>>, public virtual ISingleThreaded
{
public:
  using TDeletionSafeEnumerator::TDeletionSafeEnumerator;
};

struct TPrefetchCase
{
  bool Cancelled;
  bool SingleThreaded;
  int Asked;
};

class TPrefetchItem : public ::testing::TestWithParam<TPrefetchCase>
{
};

TEST_P(TPrefetchItem, AsksEveryIncludedFileForEveryColumnOnce)
{
  const TPrefetchCase lCase = GetParam();
  std::atomic<int> lAsked{0};
  // Three files and a folder, which the files-only level leaves out.
  QList<Ref<IHierarchicalElement>> lFiles;
  for (int i = 0; i < 3; ++i)
    lFiles.append(Ref<IHierarchicalElement>(Make<TCountingFile>(htFile, lAsked)));
  // It counts into the same counter: if the folder were asked too, the total would be 8 instead of
  // 6.
  lFiles.append(Ref<IHierarchicalElement>(Make<TCountingFile>(htFolder, lAsked)));
  const Ref<IHierarchicalElementEnumerator> lEnumerator =
      lCase.SingleThreaded
          ? Ref<IHierarchicalElementEnumerator>(Make<TSingleThreadedFiles>(lFiles))
          : Ref<IHierarchicalElementEnumerator>(Make<TDeletionSafeEnumerator<Ref<IHierarchicalElement>>>(lFiles));
  const Ref<ICancellationToken> lToken = TCancellationToken::Construct();
  if (lCase.Cancelled)
    lToken->Cancel();
  const Ref<TPrefetchMetaDataWorkItem> lItem = Make<TPrefetchMetaDataWorkItem>(
      Make<TImmediateFuture<Ref<IHierarchicalElementEnumerator>>>(lEnumerator),
      TRecursionLevel::Create(Own(vt_DirLevel), 2147483647.0, false, THierarchicalObjectTypes{htFile}, nullptr),
      QList<TShellColumnId>{Own(vt_Owner), Own(vt_MD5)}, Ref<ICancellationIndicator>(lToken));
  // Called directly instead of being queued, so the count is read once it returns.
  lItem->DoWork();
  EXPECT_EQ(lAsked.load(), lCase.Asked);
}

// Three files times two columns give 6. The two flags are never set together, so each 0 has a
// single cause.
INSTANTIATE_TEST_SUITE_P(Cases, TPrefetchItem,
                         ::testing::Values(TPrefetchCase{false, false, 6}, TPrefetchCase{true, false, 0},
                                           TPrefetchCase{false, true, 0}));

} // namespace
