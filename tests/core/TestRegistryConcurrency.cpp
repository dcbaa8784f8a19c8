#include "core/system/Qiv.RegUtils.h"
#include "platform/Platform.FileNames.h"
#include "tests/platform/RegistryTestFolder.h"
#include "tests/support/TestSupport.h"

#include <atomic>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The path of a writer's values without their number.
QString ValuePrefix(const QString& pWriter)
{
  return QStringLiteral("Software\\Concurrent\\") + pWriter;
}

QString ValuePath(const QString& pWriter, int pIndex)
{
  return ValuePrefix(pWriter) + QString::number(pIndex);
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
// hive; every value of both must be there afterwards. The writers are programs of their
// own (registry_writer), not forks of this one: a fork would carry the threads earlier
// tests left in this process (a finished pool worker not yet joined), which the child's
// end would then report as its own.
TEST(RegistryConcurrencyTest, TwoProcessesWritingAtOnceLoseNothing)
{
  TRegistryTestFolder lFolder;
  constexpr int cValuesPerProcess = 15;
  // The gate: both writers read its read end until the write end, which only this process
  // holds once they run, is closed.
  int lGate[2];
  ASSERT_EQ(::pipe2(lGate, O_CLOEXEC), 0);
  ASSERT_EQ(::fcntl(lGate[0], F_SETFD, 0), 0);
  // Everything a child needs is made before the fork: between the fork and the exec a
  // child of a process with threads makes only async-signal-safe calls.
  const QByteArray lProgram = EncodeFileName(TestProgramPath(QStringLiteral("registry_writer")));
  const QByteArray lGateText = QByteArray::number(lGate[0]);
  const QByteArray lCount = QByteArray::number(cValuesPerProcess);
  QByteArray lPrefixes[2];
  pid_t lChildren[2] = {-1, -1};
  for (int lProcess = 0; lProcess < 2; ++lProcess) {
    lPrefixes[lProcess] = ValuePrefix(QStringLiteral("p%1_").arg(lProcess)).toUtf8();
    char* const lArguments[] = {const_cast<char*>(lProgram.constData()), const_cast<char*>(lGateText.constData()),
                                const_cast<char*>(lPrefixes[lProcess].constData()),
                                const_cast<char*>(lCount.constData()), nullptr};
    lChildren[lProcess] = ::fork();
    if (lChildren[lProcess] == 0) {
      ::execv(lArguments[0], lArguments);
      ::_exit(127);
    }
    if (lChildren[lProcess] < 0)
      break;
  }
  ::close(lGate[0]);
  ::close(lGate[1]); // releases both children

  for (pid_t lChild : lChildren) {
    ASSERT_GT(lChild, 0);
    int lStatus = 0;
    ASSERT_EQ(::waitpid(lChild, &lStatus, 0), lChild);
    ASSERT_TRUE(WIFEXITED(lStatus));
    EXPECT_EQ(WEXITSTATUS(lStatus), 0) << "127: " << lProgram.constData() << " could not be started";
  }
  EXPECT_EQ(RegVerifyHive(HKEY_CURRENT_USER), ERROR_SUCCESS);
  for (int lProcess = 0; lProcess < 2; ++lProcess)
    for (int i = 0; i < cValuesPerProcess; ++i)
      EXPECT_EQ(TRegUtils::GetKeyString(ValuePath(QStringLiteral("p%1_").arg(lProcess), i)), QString::number(i))
          << lProcess << " " << i;
}

} // namespace
