// A file-type-group condition matched by many threads at once: the group's compiled masks
// are made once (by Prepare, or by the first match of a condition that was not prepared)
// and read without a lock; every thread gets the answer of the masks.
#include "ExpressionTestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

struct TGroupCase
{
  const char* Name;
  bool InGroup; // one of the standard image masks
};

const TGroupCase cItems[] = {
    {"photo.jpg", true},   {"PHOTO.JPEG", true},   {"scan.png", true},     {"icon.gif", true},
    {"report.txt", false}, {"archive.zip", false}, {"noextension", false}, {"jpg", false},
};

// Eight threads released together match every item many times; answers the mismatches.
int MatchFromEightThreads(const Ref<IExpression>& pCondition, bool pNegative)
{
  constexpr int cThreads = 8;
  constexpr int cRounds = 300;
  std::atomic<bool> lGo{false};
  std::atomic<int> lMismatches{0};
  std::vector<std::thread> lThreads;
  for (int t = 0; t < cThreads; ++t)
    lThreads.emplace_back([&] {
      while (!lGo.load(std::memory_order_acquire))
        std::this_thread::yield();
      for (int i = 0; i < cRounds; ++i)
        for (const TGroupCase& lCase : cItems) {
          Ref<TTestItem> lItem = Make<TTestItem>(QString::fromUtf8(lCase.Name));
          const bool lMatched = pCondition->Matches(lItem.get())->Value() == TMatchResultValue::Match;
          if (lMatched != (lCase.InGroup != pNegative))
            ++lMismatches;
        }
    });
  lGo.store(true, std::memory_order_release);
  for (std::thread& lThread : lThreads)
    lThread.join();
  return lMismatches.load();
}

TEST(FileGroupConditionConcurrency, PreparedGroupIsMatchedFromEightThreads)
{
  EXPECT_EQ(MatchFromEightThreads(
                Make<TFileTypeGroupExpression>(QStringLiteral("Images"), TStringOperator::Equals, false), false),
            0);
  EXPECT_EQ(MatchFromEightThreads(
                Make<TFileTypeGroupExpression>(QStringLiteral("Images"), TStringOperator::NotEquals, false), true),
            0);
}

TEST(FileGroupConditionConcurrency, GroupResolvedByTheFirstMatchesIsMadeOnce)
{
  // Made without Prepare (as a reader makes it before it reads the properties): the
  // threads race to resolve the group, one compiled form wins.
  Ref<TFileTypeGroupExpression> lCondition = Make<TFileTypeGroupExpression>();
  lCondition->SetValue(QStringLiteral("Images"));
  lCondition->SetMetaData(PatternColumn(56));
  EXPECT_EQ(MatchFromEightThreads(lCondition, false), 0);
  EXPECT_FALSE(lCondition->IsFallbackGroup());
}

} // namespace
