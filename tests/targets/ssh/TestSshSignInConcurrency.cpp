// Sign-in by password and keyboard-interactive, a wrong password and a server that goes
// silent, against the libssh server of TSshSignInServer (a thread of the test).
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/logging/Qiv.Dialogs.h"
#include "platform/Platform.FileNames.h"
#include "targets/remote/Qiv.UserLoginHelper.h"
#include "targets/ssh/Qiv.SSH.Communicator.h"
#include "targets/ssh/Qiv.SSH.Errors.h"
#include "tests/support/TestSupport.h"
#include "tests/targets/remote/RemoteSignInTestSupport.h"
#include "tests/targets/ssh/SshSignInServer.h"

#include <QDir>
#include <QFile>
#include <chrono>
#include <gtest/gtest.h>

namespace {

// Counts the dialogs a sign-in shows (it must show none).
class TSshCountingDialogHost : public TInterfacedObject, public IQivDialogHost, public IQivTaskDialogHost
{
public:
  void ShowErrorDialog(const QString&, const QString&) override { ++Shown; }
  int ShowTaskDialog(const TTaskDialogProperties&) override
  {
    ++Shown;
    return 2;
  }
  int Shown = 0;
};

} // namespace

// Each case gets its own server, port, known-hosts file and communicator, so the attempt count
// starts at zero and nothing carries over. The dialog host alone spans the cases, and its count is
// read once at the end.
TEST(SshSignIn, PasswordAndKeyboardInteractive)
{
  using TMode = TSshSignInServer::TMode;
  struct TCase
  {
    const char* Name;
    TMode Mode;
    // What the client offers. The server is built with "s3cr3t pass" in each case, so this field
    // alone decides between success and 1244.
    const char* Password;
    uint32_t Code; // 0: signed in
  };
  const TCase lCases[] = {
      {"password", TMode::Password, "s3cr3t pass", 0},
      {"keyboard-interactive", TMode::KeyboardInteractive, "s3cr3t pass", 0},
      {"wrong password", TMode::Password, "wrong-Pa55", 1244},
      {"wrong answer", TMode::KeyboardInteractive, "wrong-Pa55", 1244},
  };
  // The test keeps its own reference because it reads the count after the last case.
  const Ref<TSshCountingDialogHost> lHost = Make<TSshCountingDialogHost>();
  TDialog::SetHost(lHost);
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    TSshSignInServer lServer(lCase.Mode, "korvtest", "s3cr3t pass");
    std::string lWhyNot;
    ASSERT_TRUE(lServer.Start(lWhyNot)) << lWhyNot;
    // The port in the name gives each server a known-hosts file of its own, so a case never meets
    // the host key of an earlier one.
    const QString lKnownHosts = EnvironmentPath("TMPDIR") + QStringLiteral("/known_hosts_%1").arg(lServer.Port());
    {
      // The inner block destroys the QFile, which flushes and closes it, so the line is on disk
      // before Connect needs it.
      QFile lFile(lKnownHosts);
      ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
      lFile.write(lServer.KnownHostsLine());
    }
    TSshConnectionSettings lSettings;
    lSettings.Host = QStringLiteral("127.0.0.1");
    lSettings.Port = lServer.Port();
    lSettings.User = QStringLiteral("korvtest");
    lSettings.Password = QString::fromUtf8(lCase.Password);
    // With a path that names no file there is no private key to offer, which leaves the password
    // as the only way in.
    lSettings.KeyFiles = {QStringLiteral("/nonexistent-key")};
    lSettings.KnownHostsPath = lKnownHosts;
    lSettings.TimeWait = 20000;
    {
      // No agent: the server offers no public keys anyway, and none may be tried.
      TScopedEnvironmentVariable lNoAgent("SSH_AUTH_SOCK", QByteArray(), true);
      // Declared after lNoAgent and therefore destroyed before it, so this reference is gone
      // before the environment guard ends.
      const Ref<TUnixCommunicator> lCommunicator = Make<TUnixCommunicator>(lSettings);
      try {
        // Both outcomes are checked against Code. A wrong password that connects fails the next
        // line (1244 is not 0), and a good one that throws fails the comparison in the handler
        // (its error code is not 0).
        lCommunicator->Connect();
        EXPECT_EQ(lCase.Code, 0u);
        EXPECT_TRUE(lCommunicator->IsConnected());
      } catch (const EQIVSSHConnectionError& lError) {
        EXPECT_EQ(lError.ErrorCode, lCase.Code) << lError.Message().toStdString();
        // The message may end up in front of a user or in a log, so it must not repeat the
        // password, yet it must say which account on which host was refused.
        EXPECT_FALSE(lError.Message().contains(QString::fromUtf8(lCase.Password))) << lError.Message().toStdString();
        EXPECT_TRUE(lError.Message().contains(QStringLiteral("korvtest@127.0.0.1"))) << lError.Message().toStdString();
      }
      // Stands after the handler so that it covers accepted and refused logins alike.
      EXPECT_EQ(lServer.Attempts(), 1) << "one attempt, no retry";
    }
  }
  EXPECT_EQ(lHost->Shown, 0) << "a sign-in shows no dialog";
  // The host is set through a static call and would otherwise stay in place for later tests in the
  // same process.
  TDialog::SetHost(nullptr);
}

// A server that takes the connection and never answers: the connect ends with 1460 once
// the time-out (SSHTimeOut) has passed, not after the client's own 30 seconds.
TEST(SshSignIn, ASilentDropEndsAtTheTimeOut)
{
  TSshSignInServer lServer(TSshSignInServer::TMode::SilentDrop, "korvtest", "x");
  std::string lWhyNot;
  ASSERT_TRUE(lServer.Start(lWhyNot)) << lWhyNot;
  TSshConnectionSettings lSettings;
  lSettings.Host = QStringLiteral("127.0.0.1");
  lSettings.Port = lServer.Port();
  lSettings.User = QStringLiteral("korvtest");
  // No file is written under this name: the server never answers, so there is no host key to
  // compare.
  lSettings.KnownHostsPath = EnvironmentPath("TMPDIR") + QStringLiteral("/known_hosts_silent");
  lSettings.TimeWait = 1500;
  const Ref<TUnixCommunicator> lCommunicator = Make<TUnixCommunicator>(lSettings);
  // A steady clock, so a change of the system time during the wait can't distort the measured
  // span.
  const auto lStart = std::chrono::steady_clock::now();
  try {
    lCommunicator->Connect();
    ADD_FAILURE() << "connected to a silent server";
  } catch (const EQIVSSHConnectionError& lError) {
    EXPECT_EQ(lError.ErrorCode, 1460u) << lError.Message().toStdString();
  }
  const auto lTaken =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - lStart).count();
  RecordProperty("SilentDropMs", int(lTaken));
  // The limit is ten times the 1500 set above, which leaves room for a slow machine, and still
  // half of the client's 30 seconds, so the two time-outs can't be confused.
  EXPECT_LT(lTaken, 15000) << "the client's own 30 s passed, not SSHTimeOut";
}

// A connection without a password in its settings takes the login from the login helper
// (here its temporary store) through the shared sign-in; a wrong one leaves the sign-in
// Failed after one attempt, and later commands raise 1244 without trying again.
class SshSharedSignInTest : public TRemoteSignInTest
{
};

TEST_F(SshSharedSignInTest, TakesTheLoginFromTheLoginHelper)
{
  struct TCase
  {
    const char* User;
    const char* StoredPassword;
    TAuthenticationState State;
  };
  // The server accepts "right pass" for either user, so the stored password decides the state.
  const TCase lCases[] = {{"korvstore", "right pass", TAuthenticationState::Authenticated},
                          {"korvwrong", "wrong pass", TAuthenticationState::Failed}};
  // Stands outside the loop so that it also covers the silent run at the end.
  TScopedEnvironmentVariable lNoAgent("SSH_AUTH_SOCK", QByteArray(), true);
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.User);
    TSshSignInServer lServer(TSshSignInServer::TMode::Password, lCase.User, "right pass");
    std::string lWhyNot;
    ASSERT_TRUE(lServer.Start(lWhyNot)) << lWhyNot;
    const QString lKnownHosts = EnvironmentPath("TMPDIR") + QStringLiteral("/known_hosts_%1").arg(lServer.Port());
    {
      QFile lFile(lKnownHosts);
      ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
      lFile.write(lServer.KnownHostsLine());
    }
    // Must come before Authenticate. The address carries the server's port and the user, so the
    // two rounds store separate logins.
    TUserLoginHelper::StoreCredentials(TURL::Construct(QStringLiteral("127.0.0.1"), QStringLiteral("/"),
                                                       uint32_t(lServer.Port()), QStringLiteral("ssh"),
                                                       QString::fromUtf8(lCase.User),
                                                       QString::fromUtf8(lCase.StoredPassword), QString()),
                                       false);
    // Password is left unset on purpose: that is what sends the sign-in to the login helper.
    TSshConnectionSettings lSettings;
    lSettings.Host = QStringLiteral("127.0.0.1");
    lSettings.Port = lServer.Port();
    lSettings.User = QString::fromUtf8(lCase.User);
    lSettings.KeyFiles = {QStringLiteral("/nonexistent-key")};
    lSettings.KnownHostsPath = lKnownHosts;
    lSettings.TimeWait = 20000;
    const Ref<TUnixCommunicator> lCommunicator = Make<TUnixCommunicator>(lSettings);
    // Nothing catches here, so a refused login has to come back as the Failed state; an exception
    // would end the test.
    lCommunicator->Authenticate(true);
    EXPECT_EQ(lCommunicator->GetAuthenticationState(), lCase.State);
    EXPECT_EQ(lCommunicator->IsConnected(), lCase.State == TAuthenticationState::Authenticated);
    EXPECT_EQ(lServer.Attempts(), 1);
    if (lCase.State == TAuthenticationState::Failed) {
      try {
        // The error must come from the remembered state. The attempt count below tells this apart
        // from a second refusal by the server, which would give 1244 as well.
        lCommunicator->ExecuteCommand("true");
        ADD_FAILURE() << "a failed sign-in ran a command";
      } catch (const EOSError& lError) {
        EXPECT_EQ(lError.ErrorCode, 1244u);
      }
      EXPECT_EQ(lServer.Attempts(), 1) << "no new attempt after Failed";
    }
  }
  // Nothing stored and no one to ask: 1244 before any attempt.
  TQIVCommonGlobalOptions::SetSilentMode(true);
  // Neither round stored a login for this user, and silent mode rules out asking for one.
  TSshSignInServer lServer(TSshSignInServer::TMode::Password, "korvnone", "right pass");
  std::string lWhyNot;
  ASSERT_TRUE(lServer.Start(lWhyNot)) << lWhyNot;
  TSshConnectionSettings lSettings;
  lSettings.Host = QStringLiteral("127.0.0.1");
  lSettings.Port = lServer.Port();
  lSettings.User = QStringLiteral("korvnone");
  lSettings.KeyFiles = {QStringLiteral("/nonexistent-key")};
  lSettings.KnownHostsPath = EnvironmentPath("TMPDIR") + QStringLiteral("/known_hosts_none");
  const Ref<TUnixCommunicator> lCommunicator = Make<TUnixCommunicator>(lSettings);
  EXPECT_EQ(RaisedCode([&] { lCommunicator->Authenticate(false); }), 1244u);
  // A refused password gives 1244 too, so only the count of zero shows that the sign-in stopped
  // for want of a login.
  EXPECT_EQ(lServer.Attempts(), 0);
  EXPECT_TRUE(fLoginHost->Shown().isEmpty()) << "no login dialog in a silent run";
}
