/*
 * Keeps the run's state in three atomics and turns the stored failure code into the number a shell
 * receives. The exit code and the ending signal form a pair: a signal counts only while the exit
 * code equals 128 plus its number. SetExitCode and SetEndedBySignal maintain that pair, and
 * ProcessExitCode checks it again before it decides between the signal form and ShellExitCode.
 */
#include "core/diagnostics/Qiv.RunMode.h"

#include "platform/Platform.Errors.h"

#include <atomic>

namespace {
std::atomic<bool> gUnattended{false};
std::atomic<int> gExitCode{0};
std::atomic<int> gEndingSignal{0};

// The numbers the table gives to system errors above 125 (kept apart from the system
// codes below 126 that the program reports as they are).
enum : int {
  cInvalidValue = 88,
  cNameExists = 89,
  cFolderNotEmpty = 90,
  cBusy = 91,
  cNameTooLong = 92,
  cFileTooLarge = 93,
  cNotAFolder = 94,
  cNotSupportedHere = 95,
  cCancelled = 96,
  cDamagedSource = 97,
  cDeviceError = 98,
  cNotFound = 99,
  cNetwork = 100,
  cTimeout = 101,
  cSignIn = 102,
  cPrivilege = 103,
  cUnknownAccount = 104,
  cUnreachableFile = 105,
  cOtherSystemError = 125
};

// ShellExitCode treats this whole range as taken, so a new table number outside it needs the
// bounds moved, or a system code of the same value would pass through unchanged.
constexpr int cFirstTableCode = cInvalidValue;
constexpr int cLastTableCode = cUnreachableFile;

// System codes the table names that are declared above this layer.
constexpr uint32_t cFileInvalid = 1006;
constexpr uint32_t cDeviceFeatureNotSupported = 316;
constexpr uint32_t cDirectoryNotSupported = 336;

// Receives codes above 125 only, as ShellExitCode settles the smaller ones itself. Several system
// errors may share one number: 183 (name exists) gives 89, while 316 and 336 both give 95.
int TableCodeOf(uint32_t pCode) noexcept
{
  switch (pCode) {
  case ERROR_BAD_ARGUMENTS:
  case ERROR_BAD_PATHNAME: return cInvalidValue;
  case ERROR_ALREADY_EXISTS: return cNameExists;
  case ERROR_DIR_NOT_EMPTY: return cFolderNotEmpty;
  case ERROR_BUSY: return cBusy;
  case ERROR_FILENAME_EXCED_RANGE: return cNameTooLong;
  case ERROR_FILE_TOO_LARGE: return cFileTooLarge;
  case ERROR_DIRECTORY: return cNotAFolder;
  case cDeviceFeatureNotSupported:
  case cDirectoryNotSupported:
  case ERROR_UNSUPPORTED_COMPRESSION: return cNotSupportedHere;
  case ERROR_OPERATION_ABORTED:
  case ERROR_CANCELLED: return cCancelled;
  case cFileInvalid:
  case ERROR_BADDB:
  case ERROR_FILE_CORRUPT: return cDamagedSource;
  case ERROR_IO_DEVICE: return cDeviceError;
  case ERROR_NOT_FOUND: return cNotFound;
  case ERROR_CONNECTION_REFUSED:
  case ERROR_NETWORK_UNREACHABLE:
  case ERROR_HOST_UNREACHABLE:
  case ERROR_NOT_CONNECTED: return cNetwork;
  case ERROR_TIMEOUT: return cTimeout;
  case ERROR_NOT_AUTHENTICATED:
  case ERROR_LOGON_FAILURE: return cSignIn;
  case ERROR_PRIVILEGE_NOT_HELD: return cPrivilege;
  case ERROR_NONE_MAPPED:
  case ERROR_INVALID_SID: return cUnknownAccount;
  case ERROR_CANT_ACCESS_FILE:
  case ERROR_CANT_RESOLVE_FILENAME: return cUnreachableFile;
  default: return cOtherSystemError;
  }
}
} // namespace

bool TRunMode::Unattended() noexcept
{
  return gUnattended.load(std::memory_order_relaxed);
}

void TRunMode::SetUnattended(bool pUnattended) noexcept
{
  gUnattended.store(pUnattended, std::memory_order_relaxed);
}

int TRunMode::ExitCode() noexcept
{
  return gExitCode.load(std::memory_order_relaxed);
}

void TRunMode::SetExitCode(int pExitCode) noexcept
{
  gExitCode.store(pExitCode, std::memory_order_relaxed);
  // A different code means that the run no longer counts as ended by the signal. After signal 15,
  // setting 143 keeps the signal and setting 5 clears it.
  if (pExitCode != 128 + gEndingSignal.load(std::memory_order_relaxed))
    gEndingSignal.store(0, std::memory_order_relaxed);
}

void TRunMode::SetEndedBySignal(int pSignal) noexcept
{
  int lNone = 0;
  // Succeeds only while the exit code is still 0, so an earlier failure or an earlier signal keeps
  // its place.
  if (gExitCode.compare_exchange_strong(lNone, 128 + pSignal, std::memory_order_relaxed))
    gEndingSignal.store(pSignal, std::memory_order_relaxed);
}

int TRunMode::EndingSignal() noexcept
{
  return gEndingSignal.load(std::memory_order_relaxed);
}

int TRunMode::ShellExitCode(int64_t pCode) noexcept
{
  if (pCode == 0)
    return 0;
  // An HRESULT that carries a system error (facility 7) stands for that error.
  if (pCode < 0 && (static_cast<uint32_t>(pCode) & 0xFFFF0000u) == 0x80070000u)
    pCode = static_cast<uint32_t>(pCode) & 0xFFFFu;
  // Negative codes that carry no system error end here: 0x80004005 gives 125, whereas 0x80070005
  // was already reduced to 5 above.
  if (pCode < 0 || pCode > int64_t(UINT32_MAX))
    return cOtherSystemError;
  // Below 126 a code is its own exit code, apart from the numbers the table gives away.
  if (pCode <= 125)
    return (pCode >= cFirstTableCode && pCode <= cLastTableCode) || pCode == cOtherSystemError ? cOtherSystemError
                                                                                               : int(pCode);
  return TableCodeOf(static_cast<uint32_t>(pCode));
}

int TRunMode::ProcessExitCode() noexcept
{
  const int lCode = ExitCode();
  const int lSignal = EndingSignal();
  // With signal 15 recorded, 143 is returned as it is; the same 143 without a signal goes through
  // the table and becomes 125.
  if (lSignal != 0 && lCode == 128 + lSignal)
    return lCode;
  return ShellExitCode(lCode);
}
