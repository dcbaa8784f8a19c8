// The content search from several threads at once over the same corpus (as search workers
// call it): every thread gets the answers a single thread gets, file by file.
#include "classification/content/Qiv.SearchUtils.h"
#include "core/base/Qiv.Exceptions.h"
#include "tests/classification/ContentCorpusFixtures.h"

#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace ContentCorpus;

namespace {

// The answers for one file: contains (plain, ignoring case, whole word), regular
// expression, snippet, and the error text of the first that raised one.
struct TAnswers
{
  bool Plain = false;
  bool IgnoreCase = false;
  bool WholeWord = false;
  bool RegEx = false;
  QString Snippet;
  QString Error;

  friend bool operator==(const TAnswers&, const TAnswers&) = default;
};

TAnswers Answer(const QString& pPath)
{
  TAnswers lAnswers;
  const auto lGuard = [&](const auto& pCall) {
    try {
      pCall();
    } catch (const Exception& e) {
      if (lAnswers.Error.isEmpty())
        lAnswers.Error = e.Message();
    }
  };
  lGuard(
      [&] { lAnswers.Plain = TFileContentSearch::FileContains(pPath, QStringLiteral("M\u00fcller"), false, false); });
  lGuard([&] { lAnswers.IgnoreCase = TFileContentSearch::FileContains(pPath, QStringLiteral("ZEBRA"), true, false); });
  lGuard([&] {
    lAnswers.WholeWord = TFileContentSearch::FileContains(
        pPath, QStringList{QStringLiteral("cat"), QStringLiteral("zebra")}, false, true);
  });
  lGuard([&] { lAnswers.RegEx = TFileContentSearch::ContentMatchesRegEx(pPath, true, QStringLiteral("order-\\d+")); });
  lGuard([&] {
    lAnswers.Snippet = TFileContentSearch::GetMatchingTextSnippet(pPath, QStringLiteral("zebra"), false, true, false);
  });
  return lAnswers;
}

TEST(ContentCorpusConcurrency, ThreadsGetTheAnswersOfOneThread)
{
  QTemporaryDir lRoot;
  QTemporaryDir lMirror;
  ASSERT_TRUE(lRoot.isValid() && lMirror.isValid());
  TContentCorpus lCorpus;
  const QString lError = lCorpus.Build(lRoot.path(), lMirror.path());
  if (lError.startsWith(QStringLiteral("tool missing")))
    GTEST_SKIP() << lError.toStdString();
  ASSERT_TRUE(lError.isEmpty()) << lError.toStdString();

  std::vector<QString> lPaths;
  std::vector<TAnswers> lExpected;
  for (const TCorpusFile& f : lCorpus.Files()) {
    lPaths.push_back(lCorpus.File(f.Path));
    lExpected.push_back(Answer(lPaths.back()));
  }
  // Some answers differ from file to file, so a mixed-up answer shows.
  ASSERT_TRUE(std::any_of(lExpected.begin(), lExpected.end(), [](const TAnswers& a) { return a.Plain; }));
  ASSERT_TRUE(std::any_of(lExpected.begin(), lExpected.end(), [](const TAnswers& a) { return !a.Plain; }));

  constexpr int cThreads = 8;
  constexpr int cRounds = 3;
  std::atomic<int> lReady{0};
  std::vector<std::vector<TAnswers>> lGot(cThreads, std::vector<TAnswers>(lPaths.size()));
  std::vector<int> lMismatches(cThreads, 0);
  std::vector<std::thread> lThreads;
  for (int t = 0; t < cThreads; ++t)
    lThreads.emplace_back([&, t] {
      // A gate: all threads start together.
      ++lReady;
      while (lReady.load() < cThreads)
        std::this_thread::yield();
      for (int r = 0; r < cRounds; ++r)
        // Each thread starts at another file, so different files are searched at once.
        for (size_t k = 0; k < lPaths.size(); ++k) {
          const size_t i = (k + size_t(t) * 7) % lPaths.size();
          lGot[t][i] = Answer(lPaths[i]);
          if (!(lGot[t][i] == lExpected[i]))
            ++lMismatches[t];
        }
    });
  for (std::thread& lThread : lThreads)
    lThread.join();
  for (int t = 0; t < cThreads; ++t) {
    EXPECT_EQ(lMismatches[t], 0) << "thread " << t;
    for (size_t i = 0; i < lPaths.size(); ++i)
      EXPECT_TRUE(lGot[t][i] == lExpected[i]) << lPaths[i].toStdString() << " thread " << t;
  }
}

} // namespace
