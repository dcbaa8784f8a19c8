/*
 * Starts threads that wait on a shared latch and then ask for file types together, and checks the
 * answers and the lookup count. Each thread writes only its own element of a vector sized
 * beforehand, so no lock is needed, and the vectors are read after the joins.
 */
#include "platform/Platform.FileTypes.h"

#include <QMimeDatabase>
#include <gtest/gtest.h>
#include <latch>
#include <thread>
#include <vector>

TEST(FileTypesConcurrency, ThreadsAskingAtOnceShareOneLookup)
{
  constexpr int cThreads = 8;
  const QString lExpected = QMimeDatabase().mimeTypeForName(QStringLiteral("image/gif")).comment();
  // Only the difference counts, but gif must not be asked for earlier in this process: a kept
  // answer would make it 0.
  const uint64_t lBefore = FileTypeLookupCount();
  std::latch lStart(cThreads);
  std::vector<QString> lAnswers(cThreads);
  std::vector<std::thread> lThreads;
  for (int i = 0; i < cThreads; ++i)
    lThreads.emplace_back([&, i] {
      lStart.arrive_and_wait();
      lAnswers[size_t(i)] = FileTypeOfExtension(i % 2 ? QStringLiteral(".GIF") : QStringLiteral("gif"));
    });
  for (std::thread& lThread : lThreads)
    lThread.join();
  for (const QString& lAnswer : lAnswers)
    EXPECT_EQ(lAnswer, lExpected);
  EXPECT_EQ(FileTypeLookupCount() - lBefore, 1u);
}

TEST(FileTypesConcurrency, DistinctExtensionsFromManyThreads)
{
  constexpr int cThreads = 6;
  std::latch lStart(cThreads);
  std::vector<std::vector<QString>> lAnswers(cThreads);
  std::vector<std::thread> lThreads;
  for (int i = 0; i < cThreads; ++i)
    lThreads.emplace_back([&, i] {
      lStart.arrive_and_wait();
      // Round 7 asks for x7q and expects "X7Q File".
      for (int lRound = 0; lRound < 50; ++lRound)
        lAnswers[size_t(i)].push_back(FileTypeOfExtension(QStringLiteral("x%1q").arg(lRound)));
    });
  for (std::thread& lThread : lThreads)
    lThread.join();
  for (const std::vector<QString>& lOneThread : lAnswers)
    for (int lRound = 0; lRound < 50; ++lRound)
      EXPECT_EQ(lOneThread[size_t(lRound)], QStringLiteral("X%1Q File").arg(lRound));
}
