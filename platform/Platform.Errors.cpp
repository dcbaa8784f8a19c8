#include "platform/Platform.Errors.h"

#include <QHash>
#include <cerrno>
#include <cstring>

namespace {

struct TErrorText
{
  uint32_t Code;
  const char* Text;
};

// The system texts of the codes the program meets, worded as the system words them.
constexpr TErrorText cErrorTexts[] = {
    {ERROR_SUCCESS, "The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, "Incorrect function."},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
    {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_INVALID_HANDLE, "The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory resources are available to process this command."},
    {ERROR_INVALID_DATA, "The data is invalid."},
    {ERROR_OUTOFMEMORY, "Not enough memory resources are available to complete this operation."},
    {ERROR_INVALID_DRIVE, "The system cannot find the drive specified."},
    {ERROR_NOT_SAME_DEVICE, "The system cannot move the file to a different disk drive."},
    {ERROR_NO_MORE_FILES, "There are no more files."},
    {ERROR_WRITE_PROTECT, "The media is write protected."},
    {ERROR_NOT_READY, "The device is not ready."},
    {ERROR_SHARING_VIOLATION, "The process cannot access the file because it is being used by another process."},
    {ERROR_LOCK_VIOLATION,
     "The process cannot access the file because another process has locked a portion of the file."},
    {ERROR_HANDLE_EOF, "Reached the end of the file."},
    {ERROR_HANDLE_DISK_FULL, "The disk is full."},
    {ERROR_NOT_SUPPORTED, "The request is not supported."},
    {ERROR_BAD_NETPATH, "The network path was not found."},
    {ERROR_NETNAME_DELETED, "The specified network name is no longer available."},
    {ERROR_NETWORK_ACCESS_DENIED, "Network access is denied."},
    {ERROR_BAD_NET_NAME, "The network name cannot be found."},
    {ERROR_TOO_MANY_NAMES, "The name limit for the local computer network adapter card was exceeded."},
    {ERROR_FILE_EXISTS, "The file exists."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_BROKEN_PIPE, "The pipe has been ended."},
    {ERROR_OPEN_FAILED, "The system cannot open the device or file specified."},
    {ERROR_BUFFER_OVERFLOW, "The file name is too long."},
    {ERROR_DISK_FULL, "There is not enough space on the disk."},
    {ERROR_CALL_NOT_IMPLEMENTED, "This function is not supported on this system."},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
    {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect."},
    {ERROR_MOD_NOT_FOUND, "The specified module could not be found."},
    {ERROR_DIR_NOT_EMPTY, "The directory is not empty."},
    {ERROR_BAD_ARGUMENTS, "One or more arguments are not correct."},
    {ERROR_BAD_PATHNAME, "The specified path is invalid."},
    {ERROR_BUSY, "The requested resource is in use."},
    {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
    {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long."},
    {ERROR_FILE_TOO_LARGE, "The file size exceeds the limit allowed and cannot be saved."},
    {ERROR_DIRECTORY, "The directory name is invalid."},
    {ERROR_INVALID_ADDRESS, "Attempt to access invalid address."},
    {ERROR_UNSUPPORTED_COMPRESSION, "The specified compression format is unsupported."},
    {ERROR_OPERATION_ABORTED,
     "The I/O operation has been aborted because of either a thread exit or an application request."},
    {ERROR_BADDB, "The configuration registry database is corrupt."},
    {ERROR_KEY_DELETED, "Illegal operation attempted on a registry key that has been marked for deletion."},
    {ERROR_IO_DEVICE, "The request could not be performed because of an I/O device error."},
    {ERROR_DEVICE_NOT_CONNECTED, "The device is not connected."},
    {ERROR_NOT_FOUND, "Element not found."},
    {ERROR_CANCELLED, "The operation was canceled by the user."},
    {ERROR_CONNECTION_REFUSED, "The remote computer refused the network connection."},
    {ERROR_NETWORK_UNREACHABLE, "The network location cannot be reached."},
    {ERROR_HOST_UNREACHABLE, "The remote system is not reachable by the transport."},
    {ERROR_NOT_AUTHENTICATED,
     "The operation being requested was not performed because the user has not been authenticated."},
    {ERROR_PRIVILEGE_NOT_HELD, "A required privilege is not held by the client."},
    {ERROR_LOGON_FAILURE, "The user name or password is incorrect."},
    {ERROR_NONE_MAPPED, "No mapping between account names and security IDs was done."},
    {ERROR_INVALID_SID, "The security ID structure is invalid."},
    {ERROR_FILE_CORRUPT, "The file or directory is corrupted and unreadable."},
    {ERROR_TIMEOUT, "This operation returned because the timeout period expired."},
    {ERROR_CANT_ACCESS_FILE, "The file cannot be accessed by the system."},
    {ERROR_CANT_RESOLVE_FILENAME, "The name of the file cannot be resolved by the system."},
    {ERROR_NOT_CONNECTED, "This network connection does not exist."},
    {ERROR_NOT_A_REPARSE_POINT, "The file or directory is not a reparse point."},
};

const char* FindErrorText(uint32_t pCode)
{
  // Never destroyed: exit handlers (temporary-file clean-up) still raise errors with texts
  // after static destructors have run.
  static const QHash<uint32_t, const char*>* const sTexts = [] {
    auto* lTexts = new QHash<uint32_t, const char*>();
    for (const TErrorText& lEntry : cErrorTexts)
      lTexts->insert(lEntry.Code, lEntry.Text);
    return lTexts;
  }();
  return sTexts->value(pCode, nullptr);
}

thread_local uint32_t tLastError = 0;

} // namespace

uint32_t WindowsErrorFromErrno(int pErrno, TErrnoContext pContext)
{
  const bool lDirectory = pContext == TErrnoContext::Directory;
  switch (pErrno) {
  case 0: return ERROR_SUCCESS;
  case ENOENT: return lDirectory ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND;
  case ENOTDIR: return ERROR_PATH_NOT_FOUND;
  case EACCES:
  case EPERM:
  case EISDIR: return ERROR_ACCESS_DENIED;
  case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
  case ENOSPC:
  case EDQUOT: return ERROR_DISK_FULL;
  case EEXIST: return lDirectory ? ERROR_ALREADY_EXISTS : ERROR_FILE_EXISTS;
  case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
  case EBUSY: return ERROR_BUSY;
  case ETXTBSY: return ERROR_SHARING_VIOLATION;
  case EWOULDBLOCK: return ERROR_LOCK_VIOLATION;
  case EROFS: return ERROR_WRITE_PROTECT;
  case EIO: return ERROR_IO_DEVICE;
  case EINVAL: return ERROR_INVALID_PARAMETER;
  case EBADF: return ERROR_INVALID_HANDLE;
  case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
  case EMFILE:
  case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
  case EXDEV: return ERROR_NOT_SAME_DEVICE;
  case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
  case EFBIG: return ERROR_FILE_TOO_LARGE;
  case ENOSYS: return ERROR_CALL_NOT_IMPLEMENTED;
  case EOPNOTSUPP: return ERROR_NOT_SUPPORTED;
  case ECANCELED: return ERROR_CANCELLED;
  case EINTR: return ERROR_OPERATION_ABORTED;
  case ETIMEDOUT: return ERROR_TIMEOUT;
  case ECONNREFUSED: return ERROR_CONNECTION_REFUSED;
  case ENETUNREACH: return ERROR_NETWORK_UNREACHABLE;
  case EHOSTUNREACH: return ERROR_HOST_UNREACHABLE;
  case ENOTCONN: return ERROR_NOT_CONNECTED;
  case EPIPE: return ERROR_BROKEN_PIPE;
  case EFAULT: return ERROR_INVALID_ADDRESS;
  case ENODATA: return ERROR_NOT_FOUND;
  case ENODEV:
  case ENXIO: return ERROR_INVALID_DRIVE;
  default: return ERRNO_CODE_FLAG | static_cast<uint32_t>(pErrno);
  }
}

QString SystemErrorText(uint32_t pErrorCode)
{
  if (const char* lText = FindErrorText(pErrorCode))
    return QString::fromUtf8(lText);
  if ((pErrorCode & 0xFFFF0000u) == ERRNO_CODE_FLAG) {
    char lBuffer[256];
    const char* lText = strerror_r(static_cast<int>(pErrorCode & 0xFFFFu), lBuffer, sizeof lBuffer);
    return QString::fromLocal8Bit(lText) + QLatin1Char('.');
  }
  return QStringLiteral("Error Code 0x") + QStringLiteral("%1").arg(pErrorCode, 8, 16, QLatin1Char('0')).toUpper();
}

QString SysErrorMessage(uint32_t pErrorCode)
{
  QString lText = SystemErrorText(pErrorCode);
  qsizetype lLength = lText.size();
  while (lLength > 0 && (lText.at(lLength - 1).unicode() <= 32 || lText.at(lLength - 1) == QLatin1Char('.')))
    --lLength;
  lText.truncate(lLength);
  return lText;
}

uint32_t GetLastError() noexcept
{
  return tLastError;
}

void SetLastError(uint32_t pErrorCode) noexcept
{
  tLastError = pErrorCode;
}

uint32_t SetLastErrorFromErrno(int pErrno, TErrnoContext pContext) noexcept
{
  tLastError = WindowsErrorFromErrno(pErrno, pContext);
  return tLastError;
}
