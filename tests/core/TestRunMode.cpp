// The exit codes the process ends with: the table that gives every system error a code in
// 1..125, and the codes 128 + N that only a signal gives.
#include "core/diagnostics/Qiv.RunMode.h"
#include "platform/Platform.Errors.h"

#include <csignal>
#include <gtest/gtest.h>

namespace {

class RunModeExitCode : public ::testing::Test
{
protected:
  void SetUp() override { fFormer = TRunMode::ExitCode(); }
  void TearDown() override { TRunMode::SetExitCode(fFormer); }

  int fFormer = 0;
};

TEST_F(RunModeExitCode, EverySystemErrorHasACodeBelow126)
{
  struct TCase
  {
    int64_t SystemCode;
    int ExitCode;
  };
  const TCase cCases[] = {
      {0, 0},
      {1, 1},
      {ERROR_PATH_NOT_FOUND, 3},
      {ERROR_ACCESS_DENIED, 5},
      {ERROR_INVALID_DATA, 13},
      {ERROR_NOT_SAME_DEVICE, 17},
      {ERROR_NOT_SUPPORTED, 50},
      {ERROR_INVALID_PARAMETER, 87},
      {ERROR_DISK_FULL, 112},
      {ERROR_BAD_ARGUMENTS, 88},      // 160: a missing or invalid value
      {ERROR_ALREADY_EXISTS, 89},     // 183: a name clash
      {ERROR_FILE_CORRUPT, 97},       // 1392: a damaged source (not 112, its low byte)
      {ERROR_NOT_AUTHENTICATED, 102}, // 1244: a sign-in error (not 220)
      {ERROR_LOGON_FAILURE, 102},
      {ERROR_CANCELLED, 96},
      {ERROR_TIMEOUT, 101},
      {ERROR_NOT_A_REPARSE_POINT, 125}, // no row of its own
      {int64_t(ERRNO_CODE_FLAG) | 71, 125},
      {100, 125},               // a system code below 126 that the table gave away
      {int32_t(0x80070005), 5}, // an HRESULT that carries a system error
      {int32_t(0x80004005), 125},
      {int64_t(1) << 40, 125},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.SystemCode);
    const int lCode = TRunMode::ShellExitCode(lCase.SystemCode);
    EXPECT_EQ(lCode, lCase.ExitCode);
    EXPECT_GE(lCode, 0);
    EXPECT_LE(lCode, 125);
    EXPECT_EQ(lCode == 0, lCase.SystemCode == 0);
  }
}

TEST_F(RunModeExitCode, TheProcessEndsWithTheTableCodeOr128PlusTheSignal)
{
  TRunMode::SetExitCode(ERROR_FILE_CORRUPT);
  EXPECT_EQ(TRunMode::ProcessExitCode(), 97);
  // A failure before the signal decides the code.
  TRunMode::SetEndedBySignal(SIGTERM);
  EXPECT_EQ(TRunMode::ExitCode(), int(ERROR_FILE_CORRUPT));
  EXPECT_EQ(TRunMode::ProcessExitCode(), 97);

  TRunMode::SetExitCode(0);
  TRunMode::SetEndedBySignal(SIGINT);
  EXPECT_EQ(TRunMode::ExitCode(), 128 + SIGINT);
  EXPECT_EQ(TRunMode::ProcessExitCode(), 128 + SIGINT);
  // The first failure stays the run's code: a later one leaves the signal's.
  TRunMode::SetEndedBySignal(SIGTERM);
  EXPECT_EQ(TRunMode::ProcessExitCode(), 128 + SIGINT);

  // A system code of the same number is no signal: the table maps it.
  TRunMode::SetExitCode(0);
  TRunMode::SetExitCode(128 + SIGINT);
  EXPECT_EQ(TRunMode::ProcessExitCode(), 125);
}

} // namespace
