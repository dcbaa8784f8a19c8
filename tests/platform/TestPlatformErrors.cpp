/*
 * Checks how errno values become Windows error codes, which texts belong to those codes, and that
 * the last error is kept for each thread. The context can decide the code: ENOENT is a missing
 * file for File but a missing path for Directory.
 */
#include "platform/Platform.Errors.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <thread>

namespace {

TEST(PlatformErrors, ErrnoBecomesWindowsCode)
{
  struct TCase
  {
    int Errno;
    TErrnoContext Context;
    uint32_t Expected;
  };
  const TCase cCases[] = {
      {ENOENT, TErrnoContext::File, ERROR_FILE_NOT_FOUND},
      {ENOENT, TErrnoContext::Directory, ERROR_PATH_NOT_FOUND},
      {ENOTDIR, TErrnoContext::File, ERROR_PATH_NOT_FOUND},
      {EACCES, TErrnoContext::File, ERROR_ACCESS_DENIED},
      {EPERM, TErrnoContext::File, ERROR_ACCESS_DENIED},
      {ENAMETOOLONG, TErrnoContext::File, ERROR_FILENAME_EXCED_RANGE},
      {ENOSPC, TErrnoContext::File, ERROR_DISK_FULL},
      {EEXIST, TErrnoContext::File, ERROR_FILE_EXISTS},
      {EEXIST, TErrnoContext::Directory, ERROR_ALREADY_EXISTS},
      {ENOTEMPTY, TErrnoContext::Directory, ERROR_DIR_NOT_EMPTY},
      {EXDEV, TErrnoContext::File, ERROR_NOT_SAME_DEVICE},
      {0, TErrnoContext::File, ERROR_SUCCESS},
  };
  for (const TCase& lCase : cCases)
    EXPECT_EQ(WindowsErrorFromErrno(lCase.Errno, lCase.Context), lCase.Expected) << lCase.Errno;
}

TEST(PlatformErrors, UnmappedErrnoKeepsItsValueAndItsText)
{
  // EPROTO has no Windows code in the mapping, so the flag bit is set beside the errno value, and
  // the text comes from that errno.
  uint32_t lCode = WindowsErrorFromErrno(EPROTO);
  EXPECT_EQ(lCode, ERRNO_CODE_FLAG | EPROTO);
  EXPECT_EQ(SysErrorMessage(lCode), QStringLiteral("Protocol error"));
}

TEST(PlatformErrors, TextsOfCodes)
{
  // SystemErrorText keeps the closing full stop and SysErrorMessage drops it.
  EXPECT_EQ(SystemErrorText(5), QStringLiteral("Access is denied."));
  EXPECT_EQ(SysErrorMessage(5), QStringLiteral("Access is denied"));
  EXPECT_EQ(SysErrorMessage(32),
            QStringLiteral("The process cannot access the file because it is being used by another process"));
  EXPECT_EQ(SystemErrorText(0xDEADu), QStringLiteral("Error Code 0x0000DEAD"));
}

TEST(PlatformErrors, LastErrorIsPerThreadAndInjectable)
{
  SetLastError(ERROR_SHARING_VIOLATION);
  // Starts at 1, so that the 0 found later must come from the new thread's own last error.
  uint32_t lOther = 1;
  std::thread([&] { lOther = GetLastError(); }).join();
  EXPECT_EQ(lOther, 0u);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(SetLastErrorFromErrno(ENOENT, TErrnoContext::Directory), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // Leaves no error behind for later tests on this thread.
  SetLastError(0);
}

} // namespace
