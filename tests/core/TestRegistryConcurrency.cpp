#include "core/system/Qiv.RegUtils.h"
#include "tests/platform/RegistryTestFolder.h"

#include <atomic>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

QString ValuePath(const QString& pWriter, int pIndex)
{
  return QStringLiteral("Software\\Concurrent\\") + pWriter + QString::number(pIndex);
}

TEST(RegistryConcurrencyTest, ThreadsWritingDifferentValuesLoseNone)
{
  TRegistryTestFolder lFolder;
  constexpr int cThreads = 4;
  constexpr int cValuesPerThread = 12;
  std::atomic<bool> lWritersDone{false};
  std::atomic<int> lReadErrors{0};

  // A reader checks that every state it sees is whole while the writers run.
  std::thread lReader([&] {
    while (!lWritersDone.load()) {
      QString lProblem;
      if (RegVerifyHive(HKEY_CURRENT_USER, &lProblem) != ERROR_SUCCESS)
        lReadErrors.fetch_add(1);
      TRegUtils::GetKeyValue(ValuePath(QStringLiteral("t0_"), 0), -1);
    }
  });
  std::vector<std::thread> lWriters;
  for (int lThread = 0; lThread < cThreads; ++lThread)
    lWriters.emplace_back([lThread] {
      const QString lWriter = QStringLiteral("t%1_").arg(lThread);
      for (int i = 0; i < cValuesPerThread; ++i)
        TRegUtils::SetKeyValue(ValuePath(lWriter, i), lThread * 1000 + i);
    });
  for (std::thread& lWriter : lWriters)
    lWriter.join();
  lWritersDone.store(true);
  lReader.join();

  EXPECT_EQ(lReadErrors.load(), 0);
  for (int lThread = 0; lThread < cThreads; ++lThread)
    for (int i = 0; i < cValuesPerThread; ++i)
      EXPECT_EQ(TRegUtils::GetKeyValue(ValuePath(QStringLiteral("t%1_").arg(lThread), i), -1), lThread * 1000 + i);
}

// Two processes, released at the same moment, each write their own values into the same
// hive; every value of both must be there afterwards.
TEST(RegistryConcurrencyTest, TwoProcessesWritingAtOnceLoseNothing)
{
  TRegistryTestFolder lFolder;
  constexpr int cValuesPerProcess = 15;
  int lGate[2];
  ASSERT_EQ(pipe(lGate), 0);
  pid_t lChildren[2];
  for (int lProcess = 0; lProcess < 2; ++lProcess) {
    lChildren[lProcess] = fork();
    ASSERT_GE(lChildren[lProcess], 0);
    if (lChildren[lProcess] == 0) {
      close(lGate[1]);
      char lByte;
      while (read(lGate[0], &lByte, 1) < 0 && errno == EINTR) {
      }
      int lFailures = 0;
      for (int i = 0; i < cValuesPerProcess; ++i) {
        try {
          TRegUtils::SetKeyString(ValuePath(QStringLiteral("p%1_").arg(lProcess), i), QString::number(i));
        } catch (...) {
          ++lFailures;
        }
      }
      _exit(lFailures);
    }
  }
  close(lGate[0]);
  close(lGate[1]); // releases both children

  for (pid_t lChild : lChildren) {
    int lStatus = 0;
    ASSERT_EQ(waitpid(lChild, &lStatus, 0), lChild);
    ASSERT_TRUE(WIFEXITED(lStatus));
    EXPECT_EQ(WEXITSTATUS(lStatus), 0);
  }
  EXPECT_EQ(RegVerifyHive(HKEY_CURRENT_USER), ERROR_SUCCESS);
  for (int lProcess = 0; lProcess < 2; ++lProcess)
    for (int i = 0; i < cValuesPerProcess; ++i)
      EXPECT_EQ(TRegUtils::GetKeyString(ValuePath(QStringLiteral("p%1_").arg(lProcess), i)), QString::number(i))
          << lProcess << " " << i;
}

} // namespace
