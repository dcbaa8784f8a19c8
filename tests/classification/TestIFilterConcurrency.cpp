#include "classification/content/Qiv.IFilter.h"
#include "tests/platform/TestTextExtractionFixtures.h"

#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <latch>
#include <thread>
#include <vector>

using namespace TextExtractionFixtures;

namespace {

// Search workers each read documents with their own object at the same time: every one
// gets the whole text and the properties.
TEST(IFilterSearchConcurrency, WorkersWithTheirOwnObjectsReadTheSameDocuments)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  const QString lPdf = lDir.filePath(QStringLiteral("d.pdf"));
  ASSERT_TRUE(
      WriteFile(lPdf, MakePdf({QStringLiteral("Shared pdf words")}, QStringLiteral("PT"), QStringLiteral("PA"))));
  const QString lDocx = lDir.filePath(QStringLiteral("d.docx"));
  ASSERT_TRUE(MakeDocx(lDocx, {QStringLiteral("Shared docx words")}, lDir.filePath(QStringLiteral("parts"))));

  constexpr int cThreads = 6;
  constexpr int cRounds = 20;
  std::latch lGate(cThreads);
  std::atomic<int> lFailures{0};
  std::vector<std::thread> lThreads;
  for (int t = 0; t < cThreads; ++t)
    lThreads.emplace_back([&, t] {
      lGate.arrive_and_wait();
      for (int i = 0; i < cRounds; ++i) {
        const bool lUsePdf = (t + i) % 2 == 0;
        TIFilterSearch lSearch;
        lSearch.InitializeForFile(lUsePdf ? lPdf : lDocx);
        const bool lOk = lSearch.IsReady() &&
                         lSearch.Matches(lUsePdf ? QStringLiteral("PDF") : QStringLiteral("DOCX"), true, true) &&
                         lSearch.GetMetaData(QStringLiteral("System.Title")) ==
                             (lUsePdf ? QStringLiteral("PT") : QStringLiteral("Docx title")) &&
                         lSearch.GetFileContent().simplified() ==
                             (lUsePdf ? QStringLiteral("Shared pdf words") : QStringLiteral("Shared docx words"));
        if (!lOk)
          ++lFailures;
      }
    });
  for (std::thread& lThread : lThreads)
    lThread.join();
  EXPECT_EQ(lFailures.load(), 0);
}

} // namespace
