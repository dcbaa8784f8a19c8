// Cancelling a communicator from another thread while its command runs on the host.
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
  std::string lWhyNot;
  if (!lPeer.Start(lWhyNot))
    GTEST_SKIP() << lWhyNot;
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
