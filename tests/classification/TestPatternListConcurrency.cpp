// One pattern list evaluated by many scan threads: readers alone must all get the answers
// a single thread gets; with a writer changing the list (additions, removals, re-sorting)
// readers see either state of a change and nothing else.
#include "ClassificationTestItems.h"
#include "classification/Qiv.PatternMatchingEx.h"
#include "tests/support/TestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

constexpr int cReaders = 6;
constexpr int cRounds = 400;

struct TProbe
{
  Ref<TTestItem> Item;
  bool Matches;
  bool PathMatches;
  bool Stop;
};

template <class TBody>
void RunReaders(TBody pBody)
{
  std::vector<std::thread> lThreads;
  for (int i = 0; i < cReaders; ++i)
    lThreads.emplace_back([&pBody, i] { pBody(i); });
  for (std::thread& lThread : lThreads)
    lThread.join();
}

Ref<TPatternList> ScanFilter()
{
  const auto lList = Make<TPatternList>(false, ptyInclude, true);
  lList->AddStrings(S("/data/keep/*;*.txt;/^[a-c]\\.log$/i;\"Readme\";(-)/data/keep/cache;(-)*.tmp"), ptyInclude);
  return lList;
}

} // namespace

TEST(PatternListConcurrency, ReadersAloneGetTheSingleThreadAnswers)
{
  const auto lList = ScanFilter();
  // The answers of one thread first; then every reader must get them again.
  std::vector<TProbe> lProbes;
  for (const char* lPath : {"/data/keep/a.bin", "/data/other/x.txt", "/data/other/B.LOG", "/data/other/readme",
                            "/data/keep/y.tmp", "/data/other/z.bin"})
    lProbes.push_back({FileItem(S(lPath)), false, false, true});
  for (const char* lPath : {"/data", "/data/keep", "/data/keep/cache", "/data/other"})
    lProbes.push_back({FolderItem(S(lPath)), false, false, false});
  for (TProbe& lProbe : lProbes) {
    lProbe.Matches = lList->Matches(lProbe.Item.get(), false);
    lProbe.PathMatches = lList->Matches(lProbe.Item->GetFullPath());
    lProbe.Stop = lList->StopTraversing(lProbe.Item.get());
  }
  ASSERT_TRUE(lProbes[0].Matches);
  ASSERT_FALSE(lProbes[4].Matches);
  ASSERT_TRUE(lProbes[8].Stop);  // the excluded folder
  ASSERT_TRUE(lProbes[9].Stop);  // off the path include
  ASSERT_FALSE(lProbes[7].Stop); // on it

  std::atomic<int> lWrong{0};
  RunReaders([&](int) {
    for (int i = 0; i < cRounds; ++i)
      for (const TProbe& lProbe : lProbes) {
        if (lList->Matches(lProbe.Item.get(), false) != lProbe.Matches ||
            lList->StopTraversing(lProbe.Item.get()) != lProbe.Stop ||
            lList->Matches(lProbe.Item->GetFullPath()) != lProbe.PathMatches)
          ++lWrong;
      }
  });
  EXPECT_EQ(lWrong.load(), 0);
}

TEST(PatternListConcurrency, ReadersSeeEitherStateWhileOneWriterChangesTheList)
{
  const auto lList = ScanFilter();
  const Ref<TTestItem> lKept = FileItem(S("/data/keep/a.bin"));
  const Ref<TTestItem> lLog = FileItem(S("/data/other/c.log"));
  const Ref<TTestItem> lFolder = FolderItem(S("/data/keep"));
  std::atomic<bool> lDone{false};
  std::atomic<int> lWrong{0};

  std::thread lWriter([&] {
    for (int i = 0; i < cRounds; ++i) {
      // An exclude that rejects the log file while it is held, then its removal.
      const Ref<IPattern> lExclude = Make<TWildcardPattern>(S("c.log"), ptyExclude);
      lList->Add(lExclude);
      lList->Add(Make<TWildcardPattern>(S("*.never%1").arg(i), ptyInclude)); // re-sorts the list
      lList->Remove(lExclude);
      lList->SetAutoSort(i % 2 == 0);
      // Switches the "*.tmp" exclude (on object names) off and on again.
      lList->Activate({TPatternTargetHelper::ToMetaData(ptaObjectName)}, TPatternTypes{ptyExclude}, i % 2 == 1);
    }
    lDone = true;
  });
  RunReaders([&](int) {
    while (!lDone) {
      if (!lList->Matches(lKept.get(), false) || lList->StopTraversing(lFolder.get()) ||
          !lList->Matches(S("/data/keep/a.bin")))
        ++lWrong;
      // lLog passes or not depending on whether the exclude is held at that moment.
      lList->Matches(lLog.get(), false);
      if (lList->GetMatchingPattern(lKept.get()) == nullptr)
        ++lWrong;
    }
  });
  lWriter.join();
  EXPECT_EQ(lWrong.load(), 0);
  EXPECT_EQ(lList->Count(false), 6 + cRounds);
  EXPECT_TRUE(lList->Matches(lLog.get(), false));
  EXPECT_FALSE(lList->Matches(FileItem(S("/data/keep/y.tmp")).get(), false)); // the exclude is on again
}
