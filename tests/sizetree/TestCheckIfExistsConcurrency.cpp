// Existence checks read while they run: readers that poll a check before, during and after
// its run see False or the final answer, and the error of a raising root check only once
// the check has completed.
#include "sizetree/Qiv.VizoZorerEvorizizuz.Future.CheckIfExists.h"
#include "tests/sizetree/TopSizeListTestSupport.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

TEST(CheckIfExistsConcurrency, ReadersPollingRunningChecksSeeTheAnswerOrTheErrorWhenDone)
{
  constexpr int cChecks = 200;
  Ref<TOperationsTestRoot> lRoot = Make<TOperationsTestRoot>();
  QList<Ref<IHierarchicalObject>> lItems;
  for (int i = 0; i < cChecks; ++i) {
    const QString lPath = QStringLiteral("/data/f%1").arg(i);
    if (i % 2 == 1)
      lRoot->Failing.insert(lPath);
    else if (i % 4 == 2)
      lRoot->Gone.insert(lPath);
    lItems.append(Make<TListTestFile>(lRoot.get(), lPath, 1));
  }
  std::vector<Ref<IFuture<bool>>> lFutures;
  for (const Ref<IHierarchicalObject>& lItem : lItems)
    lFutures.push_back(TCheckIfExists::CreateAndQueue(lItem, nullptr));

  std::vector<std::thread> lReaders;
  std::atomic<int> lErrors{0};
  std::atomic<int> lWrong{0};
  for (int r = 0; r < 4; ++r)
    lReaders.emplace_back([&] {
      for (int i = 0; i < cChecks; ++i) {
        bool lValue = false;
        try {
          // Polls without waiting (False until the answer is there), then waits for the end.
          lFutures[i]->TryGetValue(0, lValue);
          if (lValue && i % 4 != 0)
            ++lWrong;
          lValue = lFutures[i]->GetValue();
          if (i % 2 == 1 || lValue != (i % 4 == 0))
            ++lWrong;
        } catch (const EInvalidOperation&) {
          if (i % 2 == 1)
            ++lErrors;
          else
            ++lWrong;
        }
      }
    });
  for (std::thread& lReader : lReaders)
    lReader.join();
  EXPECT_EQ(lWrong.load(), 0);
  EXPECT_EQ(lErrors.load(), 4 * cChecks / 2);
}

} // namespace
