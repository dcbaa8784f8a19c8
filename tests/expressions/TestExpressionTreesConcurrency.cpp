// One expression of text conditions (a mask, a regular expression, a whole-word mask, full
// path prefixes and pattern pruning) matched by eight threads at once: every thread sees
// the answers of a single-threaded walk, and the lazily made patterns and results are
// shared without races.
#include "ExpressionTestSupport.h"

#include <QHash>
#include <gtest/gtest.h>
#include <latch>
#include <thread>
#include <vector>

using enum TStringOperator;

namespace {

Ref<IExpression> Condition(const QString& pValue, TStringOperator pOperator, TViewType pColumn, bool pWholeWord = false)
{
  return Make<TStringExpression>(
      TStringExpressionParameters::Create(pValue, pOperator, Own(pColumn), false, pWholeWord, false));
}

} // namespace

TEST(ExpressionTreesConcurrency, EightThreadsGetTheAnswersOfOne)
{
  const Ref<IExpression> lTree = TMultiExpression::Combine<TExpressionOr>(
      {TMultiExpression::Combine<TExpressionAnd>({Condition(QStringLiteral("*.txt"), Matches, vt_Name),
                                                  Condition(QStringLiteral("/data/old/*"), Matches, vt_FullPath)}),
       Condition(QStringLiteral("^report\\.(doc|txt)$"), MatchesRegEx, vt_Name),
       Condition(QStringLiteral("b*"), Matches, vt_Name, true),
       Condition(QStringLiteral("/other"), StartsWith, vt_FullPath)});
  const QList<TFixtureEntry> lTree2 = FixtureTree();
  QList<Ref<TTestItem>> lItems;
  for (const TFixtureEntry& lEntry : lTree2)
    lItems.append(FixtureItem(lEntry));

  // The answers of one thread, on fresh conditions, as the reference.
  QList<TMatchResultValue> lExpected;
  {
    const Ref<IExpression> lFresh = Supports<ICloneable<IExpression>>(static_cast<IInterface*>(lTree.get()))->Clone();
    for (const Ref<TTestItem>& lItem : lItems)
      lExpected.append(lFresh->Matches(lItem.get())->Value());
  }
  ASSERT_TRUE(lExpected.contains(TMatchResultValue::Match));
  ASSERT_TRUE(lExpected.contains(TMatchResultValue::NoMatch));

  constexpr int cThreads = 8;
  constexpr int cRounds = 300;
  std::latch lStart(cThreads);
  std::vector<int> lMismatches(cThreads, 0);
  std::vector<std::thread> lThreads;
  for (int t = 0; t < cThreads; ++t)
    lThreads.emplace_back([&, t] {
      lStart.arrive_and_wait();
      for (int r = 0; r < cRounds; ++r)
        for (qsizetype i = 0; i < lItems.size(); ++i)
          if (lTree->Matches(lItems[i].get())->Value() != lExpected[i])
            ++lMismatches[t];
    });
  for (std::thread& lThread : lThreads)
    lThread.join();
  for (int t = 0; t < cThreads; ++t)
    EXPECT_EQ(lMismatches[t], 0) << "thread " << t;
}
