// Numeric conditions matched by several threads at once: the unit table and each leaf's
// shared result are built once without races, every thread gets the same result object,
// and the pruning answers do not depend on which thread asks.
#include "ExpressionTestSupport.h"
#include "expressions/Qiv.Expressions.Numeric.h"

#include <QSet>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

TEST(NumericConditionsConcurrency, ManyThreadsShareResultsAndPruneAlike)
{
  constexpr int64_t cLimit = 1000;
  Ref<IExpression> lSize = Make<TSizeExpression>(Own(vt_Size), TOperator::Larger, cLimit, false);
  Ref<IExpression> lLevel = Make<TRecursionLevelExpression>(Own(vt_DirLevel), TOperator::Smaller, 4, false);
  Ref<IExpression> lDuration = Make<TNumericExpression>(TShellColumnId::FromString(u"System.Media.Duration"),
                                                        TOperator::LargerOrEqual, 60, false);
  const Ref<IExpression> cLeaves[] = {lSize, lLevel, lDuration};

  constexpr int cThreads = 6;
  constexpr int cRounds = 300;
  std::mutex lLock;
  QSet<const void*> lResults[3];
  int lCounts[3][3] = {};
  std::vector<std::thread> lThreads;
  for (int t = 0; t < cThreads; ++t)
    lThreads.emplace_back([&, t] {
      for (int i = 0; i < cRounds; ++i) {
        // Alternately a large and a small folder at depth 2 and 5, holding a 60 s video.
        const bool lLarge = (i + t) % 2 == 0;
        Ref<TTestItem> lItem = Make<TTestItem>(QStringLiteral("folder%1").arg(i), true);
        lItem->SetPlain(vt_Size, lLarge ? 2 * cLimit : cLimit / 2)
            .SetPlain(vt_DirLevel, lLarge ? 2 : 5)
            .SetPlain(TShellColumnId::FromString(u"System.Media.Duration"), 600000000);
        for (int c = 0; c < 3; ++c) {
          Ref<IMatchResult> lResult = cLeaves[c]->Matches(lItem.get());
          std::lock_guard lGuard(lLock);
          ++lCounts[c][static_cast<int>(lResult->Value())];
          if (lResult->Value() == TMatchResultValue::Match)
            lResults[c].insert(lResult.get());
        }
      }
    });
  for (std::thread& lThread : lThreads)
    lThread.join();

  constexpr int cHalf = cThreads * cRounds / 2;
  const int M = static_cast<int>(TMatchResultValue::Match);
  const int X = static_cast<int>(TMatchResultValue::NeverMatch);
  EXPECT_EQ(lCounts[0][M], cHalf);
  EXPECT_EQ(lCounts[0][X], cHalf) << "small folders are pruned by the size condition";
  EXPECT_EQ(lCounts[1][M], cHalf);
  EXPECT_EQ(lCounts[1][X], cHalf) << "deep folders are pruned by the depth condition";
  EXPECT_EQ(lCounts[2][M], 2 * cHalf);
  for (int c = 0; c < 3; ++c)
    EXPECT_EQ(lResults[c].size(), 1) << "leaf " << c << " keeps one result for every match";
}
