// The totals of a search change from several threads at once.
#include "presenters/viewmodels/Qiv.ViewModels.SearchSummary.h"

#include <gtest/gtest.h>
#include <latch>
#include <thread>
#include <vector>

TEST(SearchSummaryConcurrency, ConcurrentChangesAllCount)
{
  constexpr int cThreads = 6;
  constexpr int cRounds = 5000;
  const Ref<ISearchResultSummary> lSummary = Make<TSearchResultSummary>(QUuid());
  // The count covers the six workers and the main thread, so nobody starts before all have arrived
  // and the changes and reads can overlap.
  std::latch lStart(cThreads + 1);
  std::vector<std::thread> lThreads;
  for (int i = 0; i < cThreads; ++i)
    lThreads.emplace_back([&, i] {
      // Threads 0 and 3 change ms_All, 1 and 4 ms_Checked, 2 and 5 ms_Selected, so two threads
      // compete for each total.
      const TMarkState lState = i % 3 == 0 ? ms_All : (i % 3 == 1 ? ms_Checked : ms_Selected);
      lStart.arrive_and_wait();
      for (int lRound = 0; lRound < cRounds; ++lRound) {
        lSummary->ChangeNumberOfItems(lState, 1);
        lSummary->ChangeSizeOfItems(lState, 10);
      }
    });
  // A reader meanwhile sees whole numbers that only grow.
  lStart.arrive_and_wait();
  int32_t lLast = 0;
  for (int lRound = 0; lRound < 1000; ++lRound) {
    const int32_t lNow = lSummary->NumberOfItems(ms_All);
    EXPECT_GE(lNow, lLast);
    lLast = lNow;
  }
  // The exact totals are known only once all workers have ended.
  for (std::thread& lThread : lThreads)
    lThread.join();
  for (TMarkState lState : {ms_All, ms_Checked, ms_Selected}) {
    // Two threads with 5000 rounds each give 10,000 items and, at 10 per round, a size of 100,000.
    // A lost update would leave less.
    EXPECT_EQ(lSummary->NumberOfItems(lState), 2 * cRounds);
    EXPECT_EQ(lSummary->SizeOfItems(lState), 20 * int64_t(cRounds));
  }
}
