// Cancelling a communicator from another thread while its command runs on the host, and
// commands of several threads running on the host at the same time.
#include "platform/Platform.FileNames.h"
#include "targets/ssh/Qiv.SSH.Communicator.h"
#include "targets/ssh/Qiv.SSH.Errors.h"
#include "tests/support/TestSupport.h"
#include "tests/targets/ssh/SshTestPeer.h"

#include <QDir>
#include <QFile>
#include <chrono>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>

// The read of a command that runs until its input ends (it waits on the shell's input) ends soon after Cancel, with
// 995; the command is known to run on the host (it made a file the test waits for) before Cancel.
TEST(SshCommunicatorCancel, CancelEndsARunningRead)
{
  TSshTestPeer lPeer;
  ASSERT_FIXTURE(StartPeer(lPeer));
  const QString lKnownHosts = lPeer.Folder() + QStringLiteral("/client_known_hosts");
  {
    QFile lFile(lKnownHosts);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write(lPeer.KnownHostsLine());
  }
  TSshConnectionSettings lSettings;
  lSettings.Host = QStringLiteral("127.0.0.1");
  lSettings.Port = lPeer.Port();
  lSettings.User = TSshTestPeer::User();
  lSettings.KnownHostsPath = lKnownHosts;
  const Ref<TUnixCommunicator> lCommunicator = Make<TUnixCommunicator>(lSettings);
  lCommunicator->Connect();

  const QString lHome = lPeer.Folder() + QStringLiteral("/home");
  const int lWatch = ::inotify_init1(IN_CLOEXEC);
  ASSERT_GE(lWatch, 0);
  ASSERT_GE(::inotify_add_watch(lWatch, EncodeFileName(lHome).constData(), IN_CREATE), 0);
  uint32_t lCode = 0;
  std::chrono::steady_clock::time_point lEnded;
  std::thread lRunner([&] {
    try {
      lCommunicator->ExecuteCommand("cd && : > started && read lWaitsForTheChannelToClose");
    } catch (const EOSError& lError) {
      lCode = lError.ErrorCode;
    }
    lEnded = std::chrono::steady_clock::now();
  });
  pollfd lWait{lWatch, POLLIN, 0};
  const bool lStarted = ::poll(&lWait, 1, 20000) == 1;
  ::close(lWatch);
  const auto lCancelled = std::chrono::steady_clock::now();
  lCommunicator->Cancel();
  lRunner.join();
  ASSERT_TRUE(lStarted) << "the command did not start on the host";
  EXPECT_EQ(lCode, 995u);
  const auto lLatency = std::chrono::duration_cast<std::chrono::milliseconds>(lEnded - lCancelled).count();
  RecordProperty("CancelLatencyMs", int(lLatency));
  EXPECT_LT(lLatency, 10000) << "the read waited for the command";
  EXPECT_THROW(lCommunicator->Connect(), EQIVSSHConnectionError);
}

namespace {

// A communicator signed in to pPeer (its host key known), waiting pTimeWait ms for a reply.
Ref<TUnixCommunicator> ConnectedToOverlapPeer(const TSshTestPeer& pPeer, uint64_t pTimeWait)
{
  const QString lKnownHosts = pPeer.Folder() + QStringLiteral("/overlap_known_hosts");
  QFile lFile(lKnownHosts);
  if (lFile.open(QIODevice::WriteOnly))
    lFile.write(pPeer.KnownHostsLine());
  lFile.close();
  TSshConnectionSettings lSettings;
  lSettings.Host = QStringLiteral("127.0.0.1");
  lSettings.Port = pPeer.Port();
  lSettings.User = TSshTestPeer::User();
  lSettings.KnownHostsPath = lKnownHosts;
  lSettings.TimeWait = pTimeWait;
  const Ref<TUnixCommunicator> lCommunicator = Make<TUnixCommunicator>(lSettings);
  lCommunicator->Connect();
  return lCommunicator;
}

} // namespace

// Commands of two threads run on the host at the same time: the first waits in a FIFO for
// what the second writes there, which it can only do while the first still runs. Run one
// after the other, the first would wait until its time-out (1460).
TEST(SshCommunicatorOverlap, ACommandRunsWhileAnotherOneWaitsOnTheHost)
{
  TSshTestPeer lPeer;
  ASSERT_FIXTURE(StartPeer(lPeer));
  const Ref<TUnixCommunicator> lCommunicator = ConnectedToOverlapPeer(lPeer, 15000);
  ASSERT_EQ(lCommunicator->ExecuteCommand("cd && mkfifo gate").ExitStatus, 0);

  const QString lHome = lPeer.Folder() + QStringLiteral("/home");
  const int lWatch = ::inotify_init1(IN_CLOEXEC);
  ASSERT_GE(lWatch, 0);
  ASSERT_GE(::inotify_add_watch(lWatch, EncodeFileName(lHome).constData(), IN_CREATE), 0);
  TShellResult lReader;
  uint32_t lReaderCode = 0;
  std::thread lFirst([&] {
    try {
      lReader = lCommunicator->ExecuteCommand("cd && : > reading && cat gate");
    } catch (const EOSError& lError) {
      lReaderCode = lError.ErrorCode;
    }
  });
  pollfd lWait{lWatch, POLLIN, 0};
  const bool lStarted = ::poll(&lWait, 1, 20000) == 1;
  ::close(lWatch);
  uint32_t lWriterCode = 0;
  TShellResult lWriter;
  try {
    lWriter = lCommunicator->ExecuteCommand("cd && printf 'through the gate' > gate && printf written");
  } catch (const EOSError& lError) {
    lWriterCode = lError.ErrorCode;
  }
  lFirst.join();
  ASSERT_TRUE(lStarted) << "the first command did not start on the host";
  EXPECT_EQ(lReaderCode, 0u);
  EXPECT_EQ(lWriterCode, 0u);
  EXPECT_EQ(lReader.Output, QByteArray("through the gate"));
  EXPECT_EQ(lReader.ExitStatus, 0);
  EXPECT_EQ(lWriter.Output, QByteArray("written"));
}
