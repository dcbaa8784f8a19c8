#include "platform/Platform.Accounts.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <latch>
#include <thread>
#include <vector>

// Many threads ask for the same names at once, before any is cached: each thread gets the
// one name of each id, and asking again gives the same name.
TEST(AccountsConcurrency, ThreadsShareOneCachedNamePerId)
{
  // Group ids few tests ask for, so that the first questions here fill the cache.
  const gid_t cGroups[] = {1, 2, 3, 4, 5, 6, 7, 8, 65533};
  constexpr int cThreads = 8;
  std::latch lStart(cThreads);
  std::vector<QStringList> lAnswers(cThreads);
  std::vector<std::thread> lThreads;
  for (int i = 0; i < cThreads; ++i)
    lThreads.emplace_back([&, i] {
      lStart.arrive_and_wait();
      for (gid_t lGroup : cGroups)
        lAnswers[i].append(GroupNameOf(lGroup));
      lAnswers[i].append(UserNameOf(0));
    });
  for (std::thread& lThread : lThreads)
    lThread.join();
  for (int i = 1; i < cThreads; ++i)
    EXPECT_EQ(lAnswers[i], lAnswers[0]) << i;
  for (size_t k = 0; k < std::size(cGroups); ++k) {
    EXPECT_FALSE(lAnswers[0][qsizetype(k)].isEmpty()) << cGroups[k];
    const QString lAgain = GroupNameOf(cGroups[k]);
    EXPECT_EQ(lAgain, lAnswers[0][qsizetype(k)]);
  }
  EXPECT_EQ(lAnswers[0].last(), QStringLiteral("root"));
}
