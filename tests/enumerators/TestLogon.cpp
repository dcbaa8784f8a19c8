// Supplied accounts: passwords checked through PAM (pam_wrapper with pam_matrix and the
// password file the build writes), tokens kept per account, acting as an account on one
// thread. The CTest entries set the pam_wrapper environment; run alone, the PAM cases skip.
#include "core/logging/Qiv.CommandLineParser.h"
#include "enumerators/Qiv.Security.User.h"
#include "model/Qiv.ModelSettings.h"
#include "platform/Platform.Accounts.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.Logon.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The service the build writes for pam_wrapper, and the passwords of its password file.
const QString cService = QStringLiteral("korvalin-test");
const QString cRightPassword = QStringLiteral("right-password");
const QString cDomainPassword = QStringLiteral("domain-password");

uid_t NobodyId()
{
  uid_t lUser = 0;
  return UserIdOfName(QStringLiteral("nobody"), lUser) ? lUser : uid_t(0);
}

class Logon : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!PamWrapperLoaded())
      GTEST_SKIP() << "pam_wrapper is not loaded (the CTest entry sets LD_PRELOAD and PAM_WRAPPER; not in sanitizer "
                      "builds)";
    if (NobodyId() == 0)
      GTEST_SKIP() << "this system has no account \"nobody\"";
    TUser::Finalize();
    auto lSettings = std::make_shared<TModelSettings>();
    lSettings->PamServiceName = cService;
    TModelSettings::SetCurrent(lSettings);
  }
  void TearDown() override
  {
    TUser::LogOff();
    TUser::Finalize();
    TModelSettings::SetCurrent(nullptr);
  }
};

} // namespace

TEST(LogonNames, DomainAndUserBecomeThePamUserName)
{
  struct TCase
  {
    const char* Key;
    const char* Expected;
  };
  const TCase lCases[] = {
      {"nobody", "nobody"},
      {"nobody@EXAMPLE.COM", "nobody@EXAMPLE.COM"},
      {"EXAMPLE\\nobody", "nobody@EXAMPLE"},
      {"\"EX\\AMPLE\"\\nobody", "nobody@EX\\AMPLE"},
      {".\\nobody", "nobody"},
      {"\\nobody", "nobody"},
      {"EXAMPLE\\", ""},
  };
  for (const TCase& lCase : lCases)
    EXPECT_EQ(TUser::TUserTokenCache::PamUserName(QString::fromUtf8(lCase.Key)), QString::fromUtf8(lCase.Expected))
        << lCase.Key;
}

TEST_F(Logon, RightAndWrongPasswordsAndDomainForms)
{
  struct TCase
  {
    const char* Account;
    QString Password;
    uint32_t Expected;
  };
  // The password file knows "nobody" and "nobody@EXAMPLE"; the user database knows only
  // "nobody", so an accepted "nobody@EXAMPLE" gives 1332, which shows the form PAM got.
  const TCase lCases[] = {
      {"nobody", cRightPassword, ERROR_SUCCESS},
      {"nobody", QStringLiteral("wrong"), ERROR_LOGON_FAILURE},
      {"nobody", QString(), ERROR_LOGON_FAILURE},
      {"no-such-account", cRightPassword, ERROR_LOGON_FAILURE},
      {".\\nobody", cRightPassword, ERROR_SUCCESS},
      {"EXAMPLE\\nobody", cDomainPassword, ERROR_NONE_MAPPED},
      {"EXAMPLE\\nobody", cRightPassword, ERROR_LOGON_FAILURE},
      {"\"EXAMPLE\"\\nobody", cDomainPassword, ERROR_NONE_MAPPED},
  };
  for (const TCase& lCase : lCases) {
    TUser::Finalize();
    Ref<TUser::TUserToken> lToken;
    EXPECT_EQ(TUser::SupplyUser(QString::fromUtf8(lCase.Account), lCase.Password, lToken), lCase.Expected)
        << lCase.Account;
    ASSERT_EQ(bool(lToken), lCase.Expected == ERROR_SUCCESS) << lCase.Account;
    if (lToken) {
      EXPECT_EQ(lToken->Identity().User, NobodyId());
      EXPECT_EQ(lToken->Identity().Name, QStringLiteral("nobody"));
      EXPECT_FALSE(lToken->Identity().Groups.empty());
    }
  }
}

TEST_F(Logon, SupplyingANameTwiceKeepsTheFirstPassword)
{
  EXPECT_EQ(TUser::SupplyUser(QStringLiteral("nobody"), QStringLiteral("wrong")), ERROR_SUCCESS);
  Ref<TUser::TUserToken> lToken;
  EXPECT_EQ(TUser::SupplyUser(QStringLiteral("nobody"), cRightPassword, lToken), ERROR_LOGON_FAILURE);
  TUser::Finalize();
  EXPECT_EQ(TUser::SupplyUser(QStringLiteral("nobody"), cRightPassword), ERROR_SUCCESS);
  EXPECT_EQ(TUser::SupplyUser(QStringLiteral("nobody"), QStringLiteral("wrong"), lToken), ERROR_SUCCESS);
}

TEST_F(Logon, ATokenIsObtainedOnceAndHandedOutAgain)
{
  const Ref<TUser::IUserTokenCache> lCache = TUser::GetLogonUserTokenCache();
  TUser::SupplyUser(QStringLiteral("nobody"), cRightPassword);
  const uint64_t lBefore = LogonCallCounts().Authentications;
  Ref<TUser::TUserToken> lFirst;
  Ref<TUser::TUserToken> lSecond;
  ASSERT_EQ(lCache->GetToken(QStringLiteral("nobody"), lFirst), ERROR_SUCCESS);
  ASSERT_EQ(lCache->GetToken(QStringLiteral("nobody"), lSecond), ERROR_SUCCESS);
  EXPECT_EQ(lFirst.get(), lSecond.get());
  EXPECT_EQ(LogonCallCounts().Authentications, lBefore + 1);
  // A refused password is asked again next time (nothing is kept for it).
  Ref<TUser::TUserToken> lNone;
  EXPECT_EQ(lCache->GetToken(QStringLiteral("unsupplied"), lNone), ERROR_LOGON_FAILURE);
  EXPECT_FALSE(lNone);
}

TEST_F(Logon, WithoutSuppliedAccountsLogOnAnswersLogonFailure)
{
  EXPECT_EQ(TUser::LogOn(false, QStringLiteral("/root")), ERROR_LOGON_FAILURE);
  EXPECT_FALSE(ThreadFileSystemIdentitySwitched());
}

TEST_F(Logon, WithoutTheRightToChangeIdsLogOnAnswersPrivilegeNotHeld)
{
  Ref<TUser::TUserToken> lToken;
  ASSERT_EQ(TUser::SupplyUser(QStringLiteral("nobody"), cRightPassword, lToken), ERROR_SUCCESS);
  // The child runs as "nobody" without capabilities; the token was obtained here.
  const int lResult = RunUnprivileged([&lToken] {
    if (TUser::LogOn(lToken, false) != ERROR_PRIVILEGE_NOT_HELD)
      return 1;
    if (TUser::LogOn(false, QString()) != ERROR_PRIVILEGE_NOT_HELD)
      return 2;
    // Not impersonating, so a further attempt asks again instead of answering 0.
    if (TUser::LogOn(false, QString()) != ERROR_PRIVILEGE_NOT_HELD)
      return 3;
    return ThreadFileSystemIdentitySwitched() ? 4 : 0;
  });
  EXPECT_EQ(lResult, 0);
}

TEST_F(Logon, ASecondLogOnOnTheThreadMakesNoCall)
{
  if (!IsRunningAsRoot())
    GTEST_SKIP() << "acting as another account needs CAP_SETUID and CAP_SETGID (run as root)";
  // The token is obtained here: PAM runs in this process only (pam_wrapper's files go with
  // it), and the child's counts start after it.
  Ref<TUser::TUserToken> lToken;
  ASSERT_EQ(TUser::SupplyUser(QStringLiteral("nobody"), cRightPassword, lToken), ERROR_SUCCESS);
  const int lResult = RunInChild([] {
    if (TUser::LogOn(false, QString()) != ERROR_SUCCESS)
      return 1;
    const TLogonCallCounts lBefore = LogonCallCounts();
    if (TUser::LogOn(false, QString()) != ERROR_SUCCESS)
      return 2;
    const TLogonCallCounts lAfter = LogonCallCounts();
    if (lAfter.Authentications != lBefore.Authentications || lAfter.Switches != lBefore.Switches)
      return 3;
    if (static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1))) != NobodyId())
      return 4;
    // After LogOff the thread is no longer counted as logged on: the next LogOn acts again.
    if (TUser::LogOff() != ERROR_SUCCESS || ::setfsuid(static_cast<uid_t>(-1)) != 0)
      return 5;
    if (TUser::LogOn(false, QString()) != ERROR_SUCCESS || LogonCallCounts().Switches != lAfter.Switches + 1)
      return 6;
    return TUser::LogOff() == ERROR_SUCCESS ? 0 : 7;
  });
  EXPECT_EQ(lResult, 0);
}

TEST_F(Logon, ARootOnlyFileIsUnreadableWhileActingAsNobody)
{
  if (!IsRunningAsRoot())
    GTEST_SKIP() << "the check needs root: a root-only file and the right to act as \"nobody\"";
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  // The folder is open to all, so only the file's own mode can refuse.
  ASSERT_EQ(::chmod(EncodeFileName(lFolder.path()).constData(), 0755), 0);
  const QByteArray lFile = EncodeFileName(lFolder.filePath(QStringLiteral("secret")));
  {
    const int lOut = ::open(lFile.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(lOut, 0);
    ASSERT_EQ(::write(lOut, "x", 1), 1);
    ::close(lOut);
  }
  Ref<TUser::TUserToken> lToken;
  ASSERT_EQ(TUser::SupplyUser(QStringLiteral("nobody"), cRightPassword, lToken), ERROR_SUCCESS);
  const int lResult = RunInChild([&lFile] {
    const auto lReadable = [&lFile] {
      const int lIn = ::open(lFile.constData(), O_RDONLY | O_CLOEXEC);
      if (lIn >= 0)
        ::close(lIn);
      return lIn >= 0;
    };
    if (!lReadable())
      return 1;
    if (TUser::LogOn(true, QString()) != ERROR_SUCCESS)
      return 2;
    if (lReadable() || errno != EACCES)
      return 3;
    if (TUser::LogOff() != ERROR_SUCCESS)
      return 4;
    return lReadable() ? 0 : 5;
  });
  EXPECT_EQ(lResult, 0);
}

TEST_F(Logon, TheCommandLinesAccountIsSupplied)
{
  RegisterSuppliedUserLogon();
  const Ref<TQivCommandLineParser> lParser = TQivCommandLineParser::GetInstance();
  const QString lProgram = QStringLiteral("/usr/bin/korvalin");
  lParser->SetParams(
      {lProgram, QStringLiteral("/USERNAME"), QStringLiteral("nobody"), QStringLiteral("/PASSWORD"), cRightPassword});
  lParser->FireMoment(tmInitialize);
  // A second command line does not replace the password supplied first.
  lParser->SetParams({lProgram, QStringLiteral("/USERNAME"), QStringLiteral("nobody"), QStringLiteral("/PASSWORD"),
                      QStringLiteral("wrong")});
  lParser->FireMoment(tmInitialize);
  TQivCommandLineParser::SetOnSupplyUser(nullptr);
  lParser->SetParams({lProgram});
  Ref<TUser::TUserToken> lToken;
  EXPECT_EQ(TUser::GetLogonUserTokenCache()->GetToken(QStringLiteral("nobody"), lToken), ERROR_SUCCESS);
  EXPECT_TRUE(lToken);
}

TEST_F(Logon, AnIdLeftInTheLoggedOnSetByAnEndedThreadDoesNotCountAsLoggedOn)
{
  if (!IsRunningAsRoot())
    GTEST_SKIP() << "acting as another account needs CAP_SETUID and CAP_SETGID (run as root)";
  Ref<TUser::TUserToken> lToken;
  ASSERT_EQ(TUser::SupplyUser(QStringLiteral("nobody"), cRightPassword, lToken), ERROR_SUCCESS);
  const int lResult = RunInChild([] {
    TUser::GetLoggedOnThreadIDs()->Add(static_cast<uint32_t>(::gettid()));
    if (TUser::LogOn(false, QString()) != ERROR_SUCCESS)
      return 1;
    if (!ThreadFileSystemIdentitySwitched() || static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1))) != NobodyId())
      return 2;
    return TUser::LogOff() == ERROR_SUCCESS ? 0 : 3;
  });
  EXPECT_EQ(lResult, 0);
}
