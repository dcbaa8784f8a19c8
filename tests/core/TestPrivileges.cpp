// Process privileges over capabilities: enabling what the permitted set holds, refusing
// what it lacks, the backup-privilege rate limit, account rights. Capability sets are
// per thread on Linux, so each test changes them only on a thread of its own.
#include "core/files/Qiv.Security.Privileges.h"
#include "core/threading/Qiv.SysUtils.h"
#include "platform/Platform.Errors.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <atomic>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Runs pBody on a new thread (whose capability changes die with it).
void OnOwnThread(const std::function<void()>& pBody)
{
  std::thread lThread(pBody);
  lThread.join();
}

bool IsEffective(cap_value_t pCapability)
{
  cap_t lState = cap_get_proc();
  cap_flag_value_t lValue = CAP_CLEAR;
  cap_get_flag(lState, pCapability, CAP_EFFECTIVE, &lValue);
  cap_free(lState);
  return lValue == CAP_SET;
}

// Clears capabilities of the calling thread from the effective set, and with
// pFromPermitted also from the permitted set (for good).
void ClearCapabilities(std::initializer_list<cap_value_t> pCapabilities, bool pFromPermitted)
{
  cap_t lState = cap_get_proc();
  const std::vector<cap_value_t> lValues(pCapabilities);
  cap_set_flag(lState, CAP_EFFECTIVE, static_cast<int>(lValues.size()), lValues.data(), CAP_CLEAR);
  if (pFromPermitted)
    cap_set_flag(lState, CAP_PERMITTED, static_cast<int>(lValues.size()), lValues.data(), CAP_CLEAR);
  ASSERT_EQ(cap_set_proc(lState), 0);
  cap_free(lState);
}

class PrivilegesAsRoot : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!IsRunningAsRoot())
      GTEST_SKIP() << "needs root (as in CI)";
  }
};

TEST(Privileges, NamesMapToCapabilities)
{
  const std::pair<const char*, cap_value_t> cCases[] = {
      {"SeBackupPrivilege", CAP_DAC_READ_SEARCH},
      {"SeRestorePrivilege", CAP_DAC_OVERRIDE},
      {"SeTakeOwnershipPrivilege", CAP_CHOWN},
      {"SeSecurityPrivilege", CAP_FOWNER},
      {"SeShutdownPrivilege", CAP_SYS_BOOT},
      {"SeDebugPrivilege", CAP_SYS_PTRACE},
      {"cap_sys_nice", CAP_SYS_NICE},
  };
  for (const auto& [lName, lExpected] : cCases) {
    cap_value_t lCapability = -1;
    EXPECT_TRUE(TPrivilege::CapabilityOf(QString::fromUtf8(lName), lCapability)) << lName;
    EXPECT_EQ(lCapability, lExpected) << lName;
  }
}

TEST(Privileges, UnknownNameIsRefused)
{
  EXPECT_FALSE(TPrivilege::GetPrivilege(QStringLiteral("SeNoSuchPrivilege")));
  EXPECT_EQ(GetLastError(), 1313u);
  EXPECT_FALSE(TPrivilege::GetPrivilege(QStringLiteral("cap_no_such_thing")));
}

TEST_F(PrivilegesAsRoot, BackupPrivilegeLetsTheThreadReadAnyFile)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  const QByteArray lPath = QDir(lDir.path()).filePath(QStringLiteral("locked")).toUtf8();
  const int lCreated = ::open(lPath.constData(), O_CREAT | O_WRONLY, 0);
  ASSERT_GE(lCreated, 0);
  ::close(lCreated);

  OnOwnThread([&] {
    ClearCapabilities({CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}, false);
    ASSERT_FALSE(IsEffective(CAP_DAC_READ_SEARCH));
    const int lDenied = ::open(lPath.constData(), O_RDONLY);
    const int lError = errno;
    EXPECT_LT(lDenied, 0);
    EXPECT_EQ(lError, EACCES);

    EXPECT_TRUE(TPrivilege::GetPrivilege(QStringLiteral("SeBackupPrivilege")));
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_TRUE(IsEffective(CAP_DAC_READ_SEARCH));
    const int lFile = ::open(lPath.constData(), O_RDONLY);
    EXPECT_GE(lFile, 0);
    if (lFile >= 0)
      ::close(lFile);
  });
}

TEST_F(PrivilegesAsRoot, CapabilityOutsideThePermittedSetGivesNotAllAssigned)
{
  OnOwnThread([] {
    ClearCapabilities({CAP_SYS_BOOT}, true);
    EXPECT_FALSE(TPrivilege::GetShutDownPrivilege());
    EXPECT_EQ(GetLastError(), 1300u);
    EXPECT_FALSE(IsEffective(CAP_SYS_BOOT));
  });
}

TEST_F(PrivilegesAsRoot, FileSystemPrivilegeWithTwoOfThreeEnablesThoseTwo)
{
  OnOwnThread([] {
    ClearCapabilities({CAP_CHOWN, CAP_DAC_OVERRIDE}, false);
    ClearCapabilities({CAP_FOWNER}, true); // the security privilege is not held
    EXPECT_FALSE(TPrivilege::GetFileSystemPrivilege());
    EXPECT_TRUE(IsEffective(CAP_CHOWN));
    EXPECT_TRUE(IsEffective(CAP_DAC_OVERRIDE));
    EXPECT_FALSE(IsEffective(CAP_FOWNER));
  });
}

TEST_F(PrivilegesAsRoot, DebugPrivilegeIsEnabled)
{
  OnOwnThread([] {
    ClearCapabilities({CAP_SYS_PTRACE}, false);
    EXPECT_TRUE(TPrivilege::GetDebugPrivilege());
    EXPECT_TRUE(IsEffective(CAP_SYS_PTRACE));
  });
}

TEST(Privileges, UnprivilegedProcessHoldsNoBackupPrivilege)
{
  const int lResult = RunUnprivileged([] {
    if (TPrivilege::GetPrivilege(QStringLiteral("SeBackupPrivilege")))
      return 1;
    return GetLastError() == 1300 ? 0 : 2;
  });
  EXPECT_EQ(lResult, 0);
}

// The clock of the backup requests while a test sets it: the machine's pace never decides
// which request falls inside the interval.
std::atomic<uint64_t> gBackupClockNow{0};

uint64_t BackupClock()
{
  return gBackupClockNow.load();
}

TEST(Privileges, BackupRequestsAreRateLimited)
{
  // Past any interval a request of this process has opened on the real clock.
  gBackupClockNow = TSystem::TickCount() + 1000;
  TPrivilege::SetClock(&BackupClock);
  struct TRealClockAgain
  {
    ~TRealClockAgain() { TPrivilege::SetClock(nullptr); }
  } lRealClockAgain;
  // A request sets the last error (0, or 1300 without the capability); a refusal inside the
  // interval asks nothing and leaves it alone.
  constexpr uint32_t cUntouched = 0xC0FFEE;
  const bool lHeld = IsRunningAsRoot();
  const uint32_t lAnswer = lHeld ? 0 : 1300;
  const struct
  {
    uint64_t At; // milliseconds after the first request
    bool Asked;
  } cCalls[] = {{0, true}, {0, false}, {499, false}, {501, true}, {501, false}, {1000, false}, {1002, true}};
  const uint64_t lStart = gBackupClockNow;
  for (const auto& lCall : cCalls) {
    SCOPED_TRACE(testing::Message() << lCall.At << " ms on");
    gBackupClockNow = lStart + lCall.At;
    SetLastError(cUntouched);
    EXPECT_EQ(TPrivilege::GetBackupPrivilege(), lCall.Asked && lHeld);
    EXPECT_EQ(GetLastError(), lCall.Asked ? lAnswer : cUntouched);
  }
  // Back on the real clock, whose times lie before the test's: the interval taken on the
  // test's clock does not hold a request back (a later test of the process asks at once).
  TPrivilege::SetClock(nullptr);
  SetLastError(cUntouched);
  EXPECT_EQ(TPrivilege::GetBackupPrivilege(), lHeld);
  EXPECT_EQ(GetLastError(), lAnswer);
}

TEST(Privileges, AccountRights)
{
  EXPECT_EQ(TPrivilege::AddLogOnAsServicePrivilege(QStringLiteral("no-such-user-qiv"), QString()), 1332u);
  EXPECT_EQ(TPrivilege::AddRemovePrivilege(QStringLiteral("root"), QStringLiteral("SOMEDOMAIN"),
                                           QStringLiteral("SeServiceLogonRight"), false),
            1332u);
  EXPECT_EQ(TPrivilege::AddLogOnAsServicePrivilege(QStringLiteral("root"), QString()), 50u);
}

} // namespace
