// Permission texts built by many scan threads at once give what one thread gives.
#include "enumerators/Qiv.Security.PermissionTexts.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <latch>
#include <thread>
#include <vector>

namespace {

// Sets up four files with setfacl, takes the text of each for three inheritance choices on one
// thread, and then lets eight threads build the same texts fifty times over. Texts that differ
// from the first reading are counted, and the count must stay at 0. The comparison holds because
// neither the files nor the expected texts change once the threads start.
TEST(PermissionTextsConcurrency, ThreadsReadingTheSameFilesAgree)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  // Files whose lists name the owner, the group, everyone, an id without account and a mask.
  const char* const lAcls[] = {"u::rwx,g::r-x,o::r--", "u::rw-,g::---,o::---",
                               "u::rw-,u:4000321:rwx,g::r--,m::r-x,o::r--",
                               "u::r--,g:4000322:rw-,g::r--,m::rw-,o::-w-"};
  QStringList lPaths;
  for (const char* lAcl : lAcls) {
    const QString lPath = lDir.filePath(QStringLiteral("f%1").arg(lPaths.size()));
    {
      QFile lFile(lPath);
      ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    }
    if (!RunProgram(QStringLiteral("setfacl"), {QStringLiteral("-m"), QString::fromUtf8(lAcl), lPath}).Succeeded())
      GTEST_SKIP() << "setfacl is not available or the file system has no access control lists";
    lPaths.append(lPath);
  }

  const TAclInheritance lShows[] = {aiAll, aiInheritedOnly, aiNonInheritedOnly};
  QStringList lExpected;
  for (const QString& lPath : lPaths)
    for (TAclInheritance lShow : lShows)
      lExpected.append(GetPermissions(lPath, lShow));

  constexpr int cThreads = 8;
  constexpr int cRounds = 50;
  // The latch holds each thread until all eight have arrived, so that their calls overlap instead
  // of running one after another.
  std::latch lStart(cThreads);
  std::atomic<int> lMismatches{0};
  std::vector<std::thread> lThreads;
  for (int lThread = 0; lThread < cThreads; ++lThread)
    lThreads.emplace_back([&] {
      lStart.arrive_and_wait();
      for (int lRound = 0; lRound < cRounds; ++lRound) {
        // The loops below must nest like those that filled lExpected: file 2 with the third choice
        // is entry 2 * 3 + 2 = 8.
        int lIndex = 0;
        for (const QString& lPath : lPaths)
          for (TAclInheritance lShow : lShows)
            if (GetPermissions(lPath, lShow) != lExpected[lIndex++])
              lMismatches.fetch_add(1);
      }
    });
  for (std::thread& lThread : lThreads)
    lThread.join();
  EXPECT_EQ(lMismatches.load(), 0);
  // Texts that are equal but empty would also give no mismatch.
  EXPECT_FALSE(lExpected[0].isEmpty());
}

} // namespace
