// Windows error codes on Linux. The program keeps Windows codes wherever they are part of
// its behaviour (error columns, messages, exit codes); this is the one place where Linux
// errno values become such codes and where codes become texts.
#pragma once

#include <QString>
#include <cstdint>

// Windows error codes the program names.
enum : uint32_t {
  ERROR_SUCCESS = 0,
  ERROR_INVALID_FUNCTION = 1,
  ERROR_FILE_NOT_FOUND = 2,
  ERROR_PATH_NOT_FOUND = 3,
  ERROR_TOO_MANY_OPEN_FILES = 4,
  ERROR_ACCESS_DENIED = 5,
  ERROR_INVALID_HANDLE = 6,
  ERROR_NOT_ENOUGH_MEMORY = 8,
  ERROR_INVALID_DATA = 13,
  ERROR_OUTOFMEMORY = 14,
  ERROR_INVALID_DRIVE = 15,
  ERROR_NOT_SAME_DEVICE = 17,
  ERROR_NO_MORE_FILES = 18,
  ERROR_WRITE_PROTECT = 19,
  ERROR_NOT_READY = 21,
  ERROR_SHARING_VIOLATION = 32,
  ERROR_LOCK_VIOLATION = 33,
  ERROR_HANDLE_EOF = 38,
  ERROR_HANDLE_DISK_FULL = 39,
  ERROR_NOT_SUPPORTED = 50,
  ERROR_BAD_NETPATH = 53,
  ERROR_NETNAME_DELETED = 64,
  ERROR_NETWORK_ACCESS_DENIED = 65,
  ERROR_BAD_NET_NAME = 67,
  ERROR_TOO_MANY_NAMES = 68,
  ERROR_FILE_EXISTS = 80,
  ERROR_INVALID_PARAMETER = 87,
  ERROR_BROKEN_PIPE = 109,
  ERROR_OPEN_FAILED = 110,
  ERROR_BUFFER_OVERFLOW = 111,
  ERROR_DISK_FULL = 112,
  ERROR_CALL_NOT_IMPLEMENTED = 120,
  ERROR_INSUFFICIENT_BUFFER = 122,
  ERROR_INVALID_NAME = 123,
  ERROR_MOD_NOT_FOUND = 126,
  ERROR_DIR_NOT_EMPTY = 145,
  ERROR_BAD_ARGUMENTS = 160,
  ERROR_BAD_PATHNAME = 161,
  ERROR_BUSY = 170,
  ERROR_ALREADY_EXISTS = 183,
  ERROR_FILENAME_EXCED_RANGE = 206,
  ERROR_FILE_TOO_LARGE = 223,
  ERROR_DIRECTORY = 267,
  ERROR_INVALID_ADDRESS = 487,
  ERROR_UNSUPPORTED_COMPRESSION = 618,
  ERROR_OPERATION_ABORTED = 995,
  ERROR_BADDB = 1009,
  ERROR_KEY_DELETED = 1018,
  ERROR_IO_DEVICE = 1117,
  ERROR_DEVICE_NOT_CONNECTED = 1167,
  ERROR_NOT_FOUND = 1168,
  ERROR_CANCELLED = 1223,
  ERROR_CONNECTION_REFUSED = 1225,
  ERROR_NETWORK_UNREACHABLE = 1231,
  ERROR_HOST_UNREACHABLE = 1232,
  ERROR_NOT_AUTHENTICATED = 1244,
  ERROR_PRIVILEGE_NOT_HELD = 1314,
  ERROR_LOGON_FAILURE = 1326,
  ERROR_NONE_MAPPED = 1332,
  ERROR_INVALID_SID = 1337,
  ERROR_FILE_CORRUPT = 1392,
  ERROR_TIMEOUT = 1460,
  ERROR_CANT_ACCESS_FILE = 1920,
  ERROR_CANT_RESOLVE_FILENAME = 1921,
  ERROR_NOT_CONNECTED = 2250,
  ERROR_NOT_A_REPARSE_POINT = 4390,
};

// Codes for errno values that have no Windows counterpart: this bit (the "customer code"
// bit of Windows error codes) plus the errno value. Their text is the C library's.
constexpr uint32_t ERRNO_CODE_FLAG = 0x20000000u;

// Some errno values mean two Windows codes, depending on what the call was about.
enum class TErrnoContext {
  File,     // ENOENT: the file was not found (2); EEXIST: the file exists (80)
  Directory // ENOENT: the path was not found (3); EEXIST: it already exists (183)
};

uint32_t WindowsErrorFromErrno(int pErrno, TErrnoContext pContext = TErrnoContext::File);

// The system text of a code as the system words it ("Access is denied."); for an
// unknown code "Error Code 0x" and eight hexadecimal digits.
QString SystemErrorText(uint32_t pErrorCode);

// The text as messages show it: the system text without trailing blanks and periods.
QString SysErrorMessage(uint32_t pErrorCode);

// The calling thread's last error, as Windows keeps it: platform calls that fail set it
// (from errno, or directly where a code has no errno, e.g. a sharing violation in tests).
uint32_t GetLastError() noexcept;
void SetLastError(uint32_t pErrorCode) noexcept;
uint32_t SetLastErrorFromErrno(int pErrno, TErrnoContext pContext = TErrnoContext::File) noexcept;
