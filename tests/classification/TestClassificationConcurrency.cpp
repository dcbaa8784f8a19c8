// Many threads evaluating one pattern list (the regular-expression pattern compiles once and
// matches without a lock) while the owner changes it; many threads making a mask
// list's first match at once; readers of the text-file masks while they are replaced.
#include "ClassificationTestItems.h"
#include "classification/Qiv.PatternMatching.h"
#include "classification/Qiv.PatternMatchingEx.h"
#include "classification/content/Qiv.SearchUtils.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

constexpr int cClassifierThreads = 4;
constexpr int cClassifierRounds = 300;

template <class TBody>
void RunThreads(TBody pBody)
{
  std::vector<std::thread> lThreads;
  for (int i = 0; i < cClassifierThreads; ++i)
    lThreads.emplace_back([&pBody, i] { pBody(i); });
  for (std::thread& lThread : lThreads)
    lThread.join();
}

} // namespace

TEST(ClassificationConcurrency, ListIsEvaluatedByManyThreadsWhileTheOwnerChangesIt)
{
  const auto lList = Make<TPatternList>(false, ptyInclude, true);
  lList->Add(QStringLiteral("/^keep_\\d+\\.txt$/i"), ptyInclude);
  lList->Add(QStringLiteral("*.log"), ptyInclude);
  std::atomic<int> lWrong{0};
  std::atomic<bool> lDone{false};

  std::thread lOwner([&] {
    for (int i = 0; i < cClassifierRounds; ++i) {
      // Excludes that never touch the paths the readers test.
      const Ref<IPattern> lExclude = Make<TWildcardPattern>(QStringLiteral("*.bak%1").arg(i), ptyExclude);
      lList->Add(lExclude);
      if (i % 2 == 0)
        lList->Remove(lExclude);
    }
    lDone = true;
  });
  RunThreads([&](int pIndex) {
    const Ref<TTestItem> lFile = FileItem(QStringLiteral("/d/KEEP_%1.txt").arg(pIndex));
    while (!lDone) {
      if (!lList->Matches(QStringLiteral("/d/keep_%1.txt").arg(pIndex)) || !lList->Matches(lFile.get(), false) ||
          lList->Matches(QStringLiteral("/d/other.txt")) || !lList->Matches(QStringLiteral("/d/x.log")))
        ++lWrong;
    }
  });
  lOwner.join();
  EXPECT_EQ(lWrong.load(), 0);
  EXPECT_EQ(lList->Count(false), 2 + cClassifierRounds / 2);
}

TEST(ClassificationConcurrency, FirstMatchesOfAMaskListPrepareItOnce)
{
  // Every round the owner changes the entries (nobody matches then), and all threads
  // make the first match of the new entries at once, released by one gate.
  constexpr int cMatchThreads = 8;
  TPatterns lPatterns;
  for (int lRound = 0; lRound < 40; ++lRound) {
    lPatterns.AssignFromString(QStringLiteral("*.a;*.b;name;*.c*;*.a%1").arg(lRound));
    std::atomic<int> lWaiting{cMatchThreads};
    std::atomic<int> lWrong{0};
    std::vector<std::thread> lThreads;
    for (int i = 0; i < cMatchThreads; ++i)
      lThreads.emplace_back([&, lRound] {
        --lWaiting;
        while (lWaiting.load() > 0)
          std::this_thread::yield();
        for (int k = 0; k < 50; ++k)
          if (!lPatterns.Matches(QStringLiteral("x.b")) || !lPatterns.Matches(QStringLiteral("/p/name/q")) ||
              !lPatterns.Matches(QStringLiteral("x.a%1").arg(lRound)) || lPatterns.Matches(QStringLiteral("x.d")) ||
              lPatterns.Matches(QStringLiteral("a\\name")) ||
              lPatterns.GetMatchingPattern(QStringLiteral("y.cpp")) != QStringLiteral("*.c*"))
            ++lWrong;
      });
    for (std::thread& lThread : lThreads)
      lThread.join();
    EXPECT_EQ(lWrong.load(), 0) << lRound;
    EXPECT_TRUE(lPatterns.ConvertedPatterns().endsWith(QStringLiteral("name;*/name/*;*/name")));
  }
}

TEST(ClassificationConcurrency, TextFileExtensionsAreReadWhileReplaced)
{
  const QString lFirst = QStringLiteral("*.one;*.two");
  const QString lSecond = QStringLiteral("*.three");
  std::atomic<int> lWrong{0};
  std::atomic<bool> lDone{false};
  std::thread lWriter([&] {
    for (int i = 0; i < cClassifierRounds; ++i)
      SetTextFileExtensions(i % 2 ? lFirst : lSecond);
    lDone = true;
  });
  RunThreads([&](int) {
    while (!lDone) {
      const QString lValue = TextFileExtensions();
      if (lValue != lFirst && lValue != lSecond && lValue != DefaultTextFileExtensions())
        ++lWrong;
    }
  });
  lWriter.join();
  EXPECT_EQ(lWrong.load(), 0);
  SetTextFileExtensions(DefaultTextFileExtensions());
}
