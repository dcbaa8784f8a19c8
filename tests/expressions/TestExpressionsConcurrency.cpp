// One expression tree matched by several threads at once: every thread gets the same
// shared result objects, and lazily built state (the kept And result, the leaves' results,
// the file-type-group lookup, the time span's bounds, a mask's whole-word expression) is
// built once without races.
#include "ExpressionTestSupport.h"
#include "core/time/Qiv.FileTime.h"

#include <QSet>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

TEST(ExpressionsConcurrency, ManyThreadsMatchOneTreeAndShareItsResults)
{
  Ref<IExpression> lTree = TMultiExpression::Combine<TExpressionAnd>(
      {NameCondition(QStringLiteral("photo"), TStringOperator::StartsWith),
       Make<TFileTypeGroupExpression>(QStringLiteral("Images"), TStringOperator::Equals, false),
       Make<TAttributeExpression>(TAttributes(0x20), false),
       Make<TTimespanExpression>(TTimespan::Create(0, 7, dvDays, false), Own(vt_LastChange), false)});
  const int64_t lNow = static_cast<int64_t>(TQivFileTime::Now().Date);

  constexpr int cThreads = 6;
  constexpr int cRounds = 200;
  std::mutex lLock;
  QSet<const void*> lResults;
  int lMatches = 0;
  int lFailures = 0;
  std::vector<std::thread> lThreads;
  for (int t = 0; t < cThreads; ++t)
    lThreads.emplace_back([&, t] {
      for (int i = 0; i < cRounds; ++i) {
        const bool lShouldMatch = (i + t) % 2 == 0;
        Ref<TTestItem> lItem =
            Make<TTestItem>(lShouldMatch ? QStringLiteral("photo%1.jpg").arg(i) : QStringLiteral("photo%1.txt").arg(i));
        lItem->SetPlain(vt_Attributes, 0x20).SetPlain(vt_LastChange, lNow);
        Ref<IMatchResult> lResult = lTree->Matches(lItem.get());
        std::lock_guard lGuard(lLock);
        if (lResult->Value() == TMatchResultValue::Match) {
          ++lMatches;
          lResults.insert(lResult.get());
        } else {
          ++lFailures;
          EXPECT_FALSE(lShouldMatch);
        }
      }
    });
  for (std::thread& lThread : lThreads)
    lThread.join();

  EXPECT_EQ(lMatches, cThreads * cRounds / 2);
  EXPECT_EQ(lFailures, cThreads * cRounds / 2);
  EXPECT_EQ(lResults.size(), 1) << "a pure And keeps one result for every match";
}

// The whole-word expression of a mask costs nothing until the first match; the threads
// that match at once then compile it once between them and all get the right answers.
TEST(ExpressionsConcurrency, WholeWordMaskIsCompiledByTheFirstMatch)
{
  const Ref<TStringExpression> lCondition = Make<TStringExpression>(TStringExpressionParameters::Create(
      QStringLiteral("*annual report*"), TStringOperator::Matches, Own(vt_Name), false, true, false));
  EXPECT_FALSE(lCondition->HasCompiledWholeWordRegEx()) << "compiled before any match";

  constexpr int cThreads = 6;
  constexpr int cRounds = 50;
  std::atomic<int> lWrong{0};
  std::vector<std::thread> lThreads;
  for (int t = 0; t < cThreads; ++t)
    lThreads.emplace_back([&, t] {
      for (int i = 0; i < cRounds; ++i) {
        const bool lShouldMatch = (i + t) % 2 == 0;
        Ref<TTestItem> lItem = Make<TTestItem>(lShouldMatch ? QStringLiteral("the Annual Report %1.pdf").arg(i)
                                                            : QStringLiteral("annual %1.pdf").arg(i));
        const bool lMatched = lCondition->Matches(lItem.get())->Value() == TMatchResultValue::Match;
        if (lMatched != lShouldMatch)
          ++lWrong;
      }
    });
  for (std::thread& lThread : lThreads)
    lThread.join();
  EXPECT_EQ(lWrong.load(), 0);
  EXPECT_TRUE(lCondition->HasCompiledWholeWordRegEx());
}
