// One file content condition matched by many threads while another thread cancels it:
// every match before the cancellation finds the text, every match after it does not.
#include "ExpressionTestSupport.h"
#include "tests/platform/TestTextExtractionFixtures.h"

#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <latch>
#include <thread>
#include <vector>

// Six threads share one condition and one item, and two latches split their work into a phase
// before the cancellation and a phase after it. The main thread waits until the whole first phase
// is done, cancels through the condition's token, and only then opens the second latch. Wrong
// answers are counted inside the threads and checked after the joins, so each phase has its own
// verdict.
TEST(FileContentConditionConcurrency, CancelFromAnotherThreadReachesRunningWorkers)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  const QString lPath = lDir.filePath(QStringLiteral("m.docx"));
  ASSERT_TRUE(TextExtractionFixtures::MakeDocx(lPath, {QStringLiteral("alpha"), QStringLiteral("beta gamma")},
                                               lDir.filePath(QStringLiteral("parts"))));
  Ref<TTestItem> lItem = Make<TTestItem>(QStringLiteral("m.docx"));
  lItem->SetText(vt_FullPath, lPath);
  lItem->SetText(vt_ProtocolPrefix, QStringLiteral("file:"));
  const Ref<TFileContentExpression> lCondition = Make<TFileContentExpression>(TStringExpressionParameters::Create(
      QStringLiteral("{alpha;gamma}"), TStringOperator::Contains, PatternColumn(59), false, false, false));
  // The token is obtained from the condition itself, so cancelling it concerns the same object
  // that the threads are matching.
  const Ref<ICancellationToken> lToken = Supports<ICancellationToken>(static_cast<IInterface*>(lCondition.get()));
  ASSERT_TRUE(lToken);

  constexpr int cThreads = 6;
  constexpr int cRounds = 10;
  // Phase 1: all match; the canceller waits for them, cancels, then phase 2 starts.
  std::latch lPhaseOneDone(cThreads);
  std::latch lCancelled(1);
  // Atomic because six threads may increment the same counter; each phase makes 6 x 10 = 60
  // matches.
  std::atomic<int> lWrongBefore{0};
  std::atomic<int> lWrongAfter{0};
  std::vector<std::thread> lThreads;
  for (int t = 0; t < cThreads; ++t)
    lThreads.emplace_back([&] {
      for (int r = 0; r < cRounds; ++r)
        if (lCondition->Matches(lItem.get())->Value() != TMatchResultValue::Match)
          ++lWrongBefore;
      lPhaseOneDone.count_down();
      // Holds the workers until Cancel has returned; without it a second-phase match could still
      // rightly find the text and be counted as wrong.
      lCancelled.wait();
      for (int r = 0; r < cRounds; ++r)
        if (lCondition->Matches(lItem.get())->Value() != TMatchResultValue::NoMatch)
          ++lWrongAfter;
    });
  lPhaseOneDone.wait();
  lToken->Cancel();
  lCancelled.count_down();
  // The threads use the latches, counters and item by reference, so they must end before these
  // locals do.
  for (std::thread& lThread : lThreads)
    lThread.join();
  EXPECT_EQ(lWrongBefore.load(), 0);
  EXPECT_EQ(lWrongAfter.load(), 0);
}
