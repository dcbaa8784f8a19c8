#include "enumerators/Qiv.Security.Sid.h"
#include "platform/Platform.Accounts.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <latch>
#include <thread>
#include <vector>

// Many threads ask for the names of the same owners at once, before any is cached: POSIX
// ids with and without accounts and SIDs that no account has. Every thread gets the same
// names, and the databases are asked about each id a few times at most, not once per
// question.
TEST(SidConcurrency, ThreadsAskingTheSameOwnersShareOneAnswerEach)
{
  std::vector<TSidPtr> lSids;
  uint32_t lPosixIds = 0;
  lSids.emplace_back(CreateUserSid(0));
  for (uint32_t lId = 3910000000u; lPosixIds < 20; ++lId)
    if (!FindUser(lId, nullptr)) {
      lSids.emplace_back(CreateUserSid(lId));
      ++lPosixIds;
    }
  lSids.emplace_back(CreateGroupSid(0));
  for (uint32_t i = 0; i < 20; ++i)
    lSids.emplace_back(CreateSid(SECURITY_NT_AUTHORITY, {21, 99, 98, 97, 7000 + i}));
  lPosixIds += 2;
  lSids.emplace_back(CreateWellKnownSid(TWellKnownSid::Everyone));

  constexpr int cThreads = 8;
  constexpr int cRounds = 200;
  const uint64_t lBefore = AccountLookupCount();
  std::latch lStart(cThreads);
  std::vector<QStringList> lAnswers(cThreads);
  std::vector<std::thread> lThreads;
  for (int t = 0; t < cThreads; ++t)
    lThreads.emplace_back([&, t] {
      lStart.arrive_and_wait();
      for (int r = 0; r < cRounds; ++r) {
        QStringList lRound;
        for (const TSidPtr& lSid : lSids)
          lRound.append(TSID2Username::GetLogonName(lSid.get(), QString()).ToString(unfUserAndDomainName));
        if (r == 0)
          lAnswers[t] = lRound;
        else if (lRound != lAnswers[t])
          lAnswers[t] = QStringList{QStringLiteral("changed in round %1").arg(r)};
      }
    });
  for (std::thread& lThread : lThreads)
    lThread.join();
  for (int t = 1; t < cThreads; ++t)
    EXPECT_EQ(lAnswers[t], lAnswers[0]) << t;
  ASSERT_EQ(lAnswers[0].size(), qsizetype(lSids.size()));
  EXPECT_TRUE(lAnswers[0][0].endsWith(QStringLiteral("\\root")));
  EXPECT_EQ(lAnswers[0][1], QStringLiteral("S-1-22-1-%1").arg(lSids[1]->SubAuthority[1]));
  EXPECT_EQ(lAnswers[0].last(), QStringLiteral("Everyone"));
  // Each id is asked about once, or by each thread that missed it at the same moment.
  EXPECT_LE(AccountLookupCount() - lBefore, uint64_t(lPosixIds) * cThreads);
}

// Threads meet many new ids at once, so the cache by id grows while others read it: every
// answer is the SID text of its id (none of them has an account), and every id keeps
// answering after the growth.
TEST(SidConcurrency, OwnersStayFoundWhileTheCacheGrows)
{
  constexpr uint32_t cFirst = 3920000000u;
  constexpr uint32_t cCount = 3000;
  for (uint32_t lId = cFirst; lId < cFirst + cCount; lId += 500)
    ASSERT_FALSE(FindUser(lId, nullptr)) << "an account uses the test's ids";
  constexpr int cThreads = 8;
  std::latch lStart(cThreads);
  std::vector<int> lWrong(cThreads, 0);
  std::vector<std::thread> lThreads;
  for (int t = 0; t < cThreads; ++t)
    lThreads.emplace_back([&, t] {
      lStart.arrive_and_wait();
      // Each thread walks all ids from its own starting point, then asks for them again.
      for (int lPass = 0; lPass < 2; ++lPass)
        for (uint32_t k = 0; k < cCount; ++k) {
          const uint32_t lId = cFirst + (k + uint32_t(t) * (cCount / cThreads)) % cCount;
          const TSidPtr lSid(CreateUserSid(lId));
          if (TSID2Username::GetLogonName(lSid.get(), QString()).Name != QStringLiteral("S-1-22-1-%1").arg(lId))
            ++lWrong[size_t(t)];
        }
    });
  for (std::thread& lThread : lThreads)
    lThread.join();
  for (int t = 0; t < cThreads; ++t)
    EXPECT_EQ(lWrong[size_t(t)], 0) << t;
}
