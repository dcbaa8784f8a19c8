// The content search from many threads at once: searches of texts, regular expressions and
// snippets over text files and documents give the answers of a single thread.
#include "classification/content/Qiv.SearchUtils.h"
#include "tests/platform/TestTextExtractionFixtures.h"

#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <latch>
#include <thread>
#include <vector>

using namespace TextExtractionFixtures;

// Records what one thread answers for five pairs of file and text, then has eight threads put the
// same searches at the same time and counts each answer that differs. The case table and the
// recorded snippets are complete before the first thread starts and are only read after that, so
// they need no lock. The threads take their locals by reference, so they must be joined before the
// counter is checked and the locals go away.
TEST(ContentSearchConcurrency, ManyThreadsGetTheSingleThreadAnswers)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  const QString lText = lDir.filePath(QStringLiteral("a.txt"));
  // "cat" starts at byte 412: 7 bytes of header line, 400 of filler, a line break and "the ". A
  // search that gave up inside the long line would miss it.
  ASSERT_TRUE(WriteFile(lText, QByteArray("header\n") + QByteArray(400, 'x') + "\nthe cat sat\n"));
  const QString lDocx = lDir.filePath(QStringLiteral("b.docx"));
  ASSERT_TRUE(MakeDocx(lDocx, {QStringLiteral("Minutes of the meeting."), QStringLiteral("Budget: 42 units")},
                       lDir.filePath(QStringLiteral("parts"))));

  struct TCase
  {
    QString File;
    QString Text;
    bool Found;
    bool RegExFound;
  };
  const std::vector<TCase> lCases = {
      {lText, QStringLiteral("cat"), true, true},     {lText, QStringLiteral("dog"), false, false},
      {lDocx, QStringLiteral("meeting"), true, true}, {lDocx, QStringLiteral("agenda"), false, false},
      {lDocx, QStringLiteral("42"), true, true},
  };
  // What one thread answers.
  std::vector<QString> lSnippets;
  for (const TCase& c : lCases) {
    ASSERT_EQ(TFileContentSearch::FileContains(c.File, c.Text, true, true), c.Found) << c.Text.toStdString();
    ASSERT_EQ(TFileContentSearch::ContentMatchesRegEx(c.File, true, c.Text), c.RegExFound) << c.Text.toStdString();
    lSnippets.push_back(TFileContentSearch::GetMatchingTextSnippet(c.File, c.Text, true, true, false));
    // A snippet is empty exactly when the text is not found, so the snippets recorded here also
    // tell hits from misses.
    ASSERT_EQ(lSnippets.back().isEmpty(), !c.Found) << c.Text.toStdString();
  }

  constexpr int cThreads = 8;
  constexpr int cRounds = 20;
  // Holds each thread until the eighth has arrived; otherwise the first could be done before the
  // last one starts, and little would overlap.
  std::latch lStart(cThreads);
  std::atomic<int> lWrong{0};
  std::vector<std::thread> lThreads;
  for (int t = 0; t < cThreads; ++t)
    lThreads.emplace_back([&, t] {
      lStart.arrive_and_wait();
      for (int r = 0; r < cRounds; ++r) {
        // Threads start at different cases and move on by one each round: thread 3 takes cases 3,
        // 4, 0, 1. Threads 0 and 5 stay on the same case, so equal and different searches both
        // overlap.
        const size_t i = size_t(t + r) % lCases.size();
        const TCase& c = lCases[i];
        try {
          // The list form with the same text twice must answer like the single text used for the
          // recorded answers.
          if (TFileContentSearch::FileContains(c.File, QStringList{c.Text, c.Text}, true, true) != c.Found ||
              TFileContentSearch::ContentMatchesRegEx(c.File, true, c.Text) != c.RegExFound ||
              TFileContentSearch::GetMatchingTextSnippet(c.File, c.Text, true, true, false) != lSnippets[i])
            ++lWrong;
        } catch (...) {
          // An exception leaving a thread function would end the whole program, so it is counted
          // as a wrong answer.
          ++lWrong;
        }
      }
    });
  for (std::thread& lThread : lThreads)
    lThread.join();
  EXPECT_EQ(lWrong.load(), 0);
}
