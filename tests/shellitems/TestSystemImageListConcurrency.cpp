// The icon source from many threads at once, as the enumerators and the thumbnail pool ask
// it: every thread gets the same number for a key and the same picture for a number.
#include "shellitems/Qiv.Shell.SystemImageList.h"
#include "tests/support/TestSupport.h"

#include <QImage>
#include <QStringList>
#include <gtest/gtest.h>
#include <mutex>
#include <vector>

namespace {

TEST(SystemImageListConcurrency, ThreadsAgreeOnNumbersAndPictures)
{
  const QStringList lExtensions{S("txt"), S("png"), S("pdf"), S("zip"), S("c"), S("html"), S("mp3"), S("conc-unknown")};
  constexpr int cThreads = 8;
  std::mutex lLock;
  std::vector<std::vector<int>> lNumbers;
  std::vector<std::vector<QImage>> lPictures;
  RunOnThreads(cThreads, [&](int pThread) {
    std::vector<int> lMine;
    std::vector<QImage> lDrawn;
    // each thread walks the keys from another start, so first lookups collide
    for (qsizetype i = 0; i < lExtensions.size(); ++i) {
      const QString& lExtension = lExtensions.at((i + pThread) % lExtensions.size());
      const int lNumber = TQivSystemImageList::GetIndexFromExtension(lExtension, si_ExtraLarge, false);
      lMine.push_back(lNumber);
      lDrawn.push_back(TQivSystemImageList::GetInstance(si_ExtraLarge).Image(lNumber));
    }
    std::rotate(lMine.begin(), lMine.end() - (pThread % lExtensions.size()), lMine.end());
    std::rotate(lDrawn.begin(), lDrawn.end() - (pThread % lExtensions.size()), lDrawn.end());
    std::lock_guard lGuard(lLock);
    lNumbers.push_back(lMine);
    lPictures.push_back(lDrawn);
  });
  ASSERT_EQ(lNumbers.size(), size_t(cThreads));
  for (size_t t = 1; t < lNumbers.size(); ++t) {
    EXPECT_EQ(lNumbers.at(t), lNumbers.at(0));
    for (size_t i = 0; i < lPictures.at(t).size(); ++i)
      EXPECT_EQ(lPictures.at(t).at(i), lPictures.at(0).at(i));
  }
  for (const int lNumber : lNumbers.at(0))
    EXPECT_GE(lNumber, 0);
  EXPECT_EQ(lPictures.at(0).at(0).size(), QSize(48, 48));
}

} // namespace
