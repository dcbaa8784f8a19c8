// One file content condition matched by many threads while another thread cancels it:
// every match before the cancellation finds the text, every match after it does not.
#include "ExpressionTestSupport.h"
#include "tests/platform/TestTextExtractionFixtures.h"

#include <QTemporaryDir>
#include <atomic>
#include <barrier>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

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
  const Ref<ICancellationToken> lToken = Supports<ICancellationToken>(static_cast<IInterface*>(lCondition.get()));
  ASSERT_TRUE(lToken);

  constexpr int cThreads = 6;
  constexpr int cRounds = 10;
  // Phase 1: all match; the canceller waits at the barrier, cancels, then phase 2 starts.
  std::barrier lPhase(cThreads + 1);
  std::atomic<int> lWrongBefore{0};
  std::atomic<int> lWrongAfter{0};
  std::vector<std::thread> lThreads;
  for (int t = 0; t < cThreads; ++t)
    lThreads.emplace_back([&] {
      for (int r = 0; r < cRounds; ++r)
        if (lCondition->Matches(lItem.get())->Value() != TMatchResultValue::Match)
          ++lWrongBefore;
      lPhase.arrive_and_wait(); // phase 1 done
      lPhase.arrive_and_wait(); // cancelled
      for (int r = 0; r < cRounds; ++r)
        if (lCondition->Matches(lItem.get())->Value() != TMatchResultValue::NoMatch)
          ++lWrongAfter;
    });
  lPhase.arrive_and_wait();
  lToken->Cancel();
  lPhase.arrive_and_wait();
  for (std::thread& lThread : lThreads)
    lThread.join();
  EXPECT_EQ(lWrongBefore.load(), 0);
  EXPECT_EQ(lWrongAfter.load(), 0);
}
