// The Excel writer's size format is shared by every thread: a reader always sees one whole
// value that some writer set, never a mix of two.
#include "reports/text/Qiv.XLSReadWrite.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

TEST(ExcelSizeFormat, ResetGivesAutomaticUnitTwoDecimalsAndUnits)
{
  // Unit, decimals and unit display all differ from the reset values, so a Reset that missed one
  // would fail the last check.
  ExcelSizeFormat::Set(TSizeFormat::Create(suMega, 4, iuNoUnit));
  EXPECT_EQ(ExcelSizeFormat::Get(), TSizeFormat::Create(suMega, 4, iuNoUnit));
  ExcelSizeFormat::Reset();
  EXPECT_EQ(ExcelSizeFormat::Get(), TSizeFormat::Create(suAuto, 2, iuSizeValues));
}

TEST(ExcelSizeFormat, ReadersSeeWholeValuesWhileOthersWrite)
{
  // The two formats share no field value, so any mix, such as suKilo with 3 decimals, equals
  // neither.
  const TSizeFormat lFirst = TSizeFormat::Create(suKilo, 1, iuNoUnit);
  const TSizeFormat lSecond = TSizeFormat::Create(suGiga, 3, iuAlways);
  // Must precede the threads: a reader may run before the first write and would count an older
  // value as torn.
  ExcelSizeFormat::Set(lFirst);
  std::atomic<int> lTorn{0};
  std::vector<std::thread> lThreads;
  for (int lWriter = 0; lWriter < 2; ++lWriter)
    lThreads.emplace_back([lWriter, lFirst, lSecond] {
      for (int i = 0; i < 20000; ++i)
        ExcelSizeFormat::Set(lWriter == 0 ? lFirst : lSecond);
    });
  for (int lReader = 0; lReader < 2; ++lReader)
    lThreads.emplace_back([&lTorn, lFirst, lSecond] {
      for (int i = 0; i < 20000; ++i) {
        const TSizeFormat lSeen = ExcelSizeFormat::Get();
        // Relaxed counting is enough, because the joins below order every increment before the
        // final load.
        if (!(lSeen == lFirst) && !(lSeen == lSecond))
          lTorn.fetch_add(1, std::memory_order_relaxed);
      }
    });
  for (std::thread& lThread : lThreads)
    lThread.join();
  EXPECT_EQ(lTorn.load(), 0);
  // Later tests in this process would otherwise inherit the last written format.
  ExcelSizeFormat::Reset();
}

} // namespace
