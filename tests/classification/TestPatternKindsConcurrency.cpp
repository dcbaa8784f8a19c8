// One regular-expression pattern and one wildcard pattern matched by many threads at once,
// from their first use on: the compiled expression is made once and shared, each thread
// matches with its own match data, and every answer is the one a single thread gets. A
// list sanitises its file-group pattern while other threads match it.
#include "ClassificationTestItems.h"
#include "classification/Qiv.FileGroupPattern.h"
#include "classification/Qiv.FileTypeGroups.h"
#include "classification/Qiv.PatternMatchingEx.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "tests/support/TestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

constexpr int cPatternKindRounds = 2000;

struct TCase
{
  QString Path;
  bool RegEx;    // ^(keep|take)_\d+\.(txt|log)$, case ignored
  bool Wildcard; // *_7*.txt
};

std::vector<TCase> Cases()
{
  return {
      {QStringLiteral("/d/keep_1.txt"), true, false},  {QStringLiteral("/d/TAKE_72.log"), true, false},
      {QStringLiteral("/d/keep_7.txt"), true, true},   {QStringLiteral("/d/drop_7.txt"), false, true},
      {QStringLiteral("/d/keep_x.txt"), false, false}, {QStringLiteral("/d/a\\keep_1.txt"), false, false},
      {QStringLiteral("/d/keep_70.TXT"), true, true},  {QStringLiteral("/d/keep_1.txt.bak"), false, false},
  };
}

// Starts the threads together, so that the first uses race.
template <class TBody>
void RunTogether(TBody pBody)
{
  std::atomic<int> lReady{0};
  std::vector<std::thread> lThreads;
  for (int i = 0; i < cThreads; ++i)
    lThreads.emplace_back([&, i] {
      ++lReady;
      while (lReady.load() < cThreads)
        std::this_thread::yield();
      pBody(i);
    });
  for (std::thread& lThread : lThreads)
    lThread.join();
}

} // namespace

TEST(PatternKindsConcurrency, OnePatternIsMatchedByManyThreadsFromItsFirstUse)
{
  const auto lRegEx = Make<TRegExPattern>(QStringLiteral("^(keep|take)_\\d+\\.(txt|log)$"),
                                          TPatternTargetHelper::ToMetaData(ptaObjectName), ptyInclude);
  const auto lWildcard = Make<TWildcardPattern>(QStringLiteral("*_7*.txt"), ptyInclude);
  const std::vector<TCase> lCases = Cases();
  std::atomic<int> lWrong{0};
  RunTogether([&](int pThread) {
    for (int lRound = 0; lRound < cPatternKindRounds; ++lRound) {
      const TCase& lCase = lCases[(pThread + lRound) % lCases.size()];
      if (lRegEx->Matches(lCase.Path, false) != lCase.RegEx || lWildcard->Matches(lCase.Path, false) != lCase.Wildcard)
        ++lWrong;
      const Ref<TTestItem> lItem = FileItem(lCase.Path);
      if (lRegEx->Matches(lItem.get(), false) != lCase.RegEx)
        ++lWrong;
    }
  });
  EXPECT_EQ(lWrong.load(), 0);
  EXPECT_TRUE(lRegEx->IsValid());
}

TEST(PatternKindsConcurrency, InvalidExpressionIsReportedAlikeToEveryThread)
{
  const auto lRegEx = Make<TRegExPattern>(QStringLiteral("(keep"), ptyInclude);
  std::vector<QString> lMessages(cThreads);
  std::atomic<int> lMatched{0};
  RunTogether([&](int pThread) {
    if (lRegEx->Matches(QStringLiteral("/d/(keep"), false))
      ++lMatched;
    lMessages[pThread] = lRegEx->ErrorMessage();
  });
  EXPECT_EQ(lMatched.load(), 0);
  for (const QString& lMessage : lMessages) {
    EXPECT_FALSE(lMessage.isEmpty());
    EXPECT_EQ(lMessage, lMessages.front());
  }
}

namespace {

class TStandardGroupsProvider : public TInterfacedObject, public virtual IFileTypeGroupsProvider
{
public:
  Ref<IFileTypeGroups> GetFileTypeGroups() override
  {
    static const Ref<IFileTypeGroups> sGroups = Make<TStandardFileTypes>();
    return sGroups;
  }
};

} // namespace

TEST(PatternKindsConcurrency, ListIsSanitisedWhileItsFileGroupPatternMatches)
{
  TQivGlobalContainer::RegisterType<IFileTypeGroupsProvider, TStandardGroupsProvider>();
  TQivGlobalContainer::Build();
  const auto lAudio = Make<TFileGroupPattern>();
  lAudio->SetPattern(QStringLiteral("Audio"));
  ASSERT_TRUE(lAudio->IsValid());
  const auto lList = Make<TPatternList>(false, ptyInclude, false);
  lList->Add(lAudio);
  std::atomic<int> lWrong{0};
  std::atomic<int> lMatched{0};
  std::atomic<bool> lDone{false};
  // The owner sanitises until the readers have matched a good many times meanwhile.
  std::thread lOwner([&] {
    while (lMatched.load() < cThreads * 200)
      lList->Sanitize();
    lDone = true;
  });
  RunTogether([&](int) {
    while (!lDone) {
      if (!lList->Matches(QStringLiteral("/m/song.mp3")) || lList->Matches(QStringLiteral("/m/movie.mkv")))
        ++lWrong;
      ++lMatched;
    }
  });
  lOwner.join();
  EXPECT_EQ(lWrong.load(), 0);
  EXPECT_TRUE(lAudio->GetActive());
  TQivGlobalContainer::Finalize();
}
