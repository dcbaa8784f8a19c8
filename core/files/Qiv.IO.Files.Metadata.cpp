/*
 * Answers Windows-style questions about a file (reference number, streams, size on disk,
 * compression, reparse tag) from Linux sources: statx, extended attributes and inode flags.
 * "user." attributes play the part of alternate streams. Size queries fall through several
 * sources, with cUnknownSize as the sign to try the next one. Some methods throw on failure and
 * others return a default or an unknown value, so a caller has to know which kind it uses.
 */
#include "core/base/Qiv.Exceptions.h"
#include "core/files/Qiv.IO.Files.Internal.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.Security.Privileges.h"
#include "core/threading/Qiv.SysUtils.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

using namespace QivFilesInternal;

// --- Metadata -----------------------------------------------------------------------------------

uint64_t TFile::GetFileReferenceNumber(const QString& pPath)
{
  struct statx lStat;
  int lErrno = Statx(pPath, false, STATX_INO, lStat);
  // Denied access is the one failure that asks for the privilege, but the second statx follows any
  // failure; its result decides whether an error is raised.
  if (lErrno != 0 && TSystem::IsAccessDeniedError(WindowsErrorFromErrno(lErrno)))
    TPrivilege::GetBackupPrivilege(); // asks at most every 500 ms
  if (lErrno != 0)
    lErrno = Statx(pPath, false, STATX_INO, lStat);
  if (lErrno != 0)
    RaiseLastOSError(SetLastErrorFromErrno(lErrno));
  return lStat.stx_ino;
}

// Keeps the low 48 bits and drops the upper 16: 0x0005000000001234 gives 0x1234. The value -1
// passes unchanged, since masking would turn it into the valid-looking 0xFFFFFFFFFFFF.
int64_t TFile::FileReferenceToRecordNumber(int64_t pReference) noexcept
{
  return pReference == -1 ? -1 : (pReference & 0xFFFFFFFFFFFFLL);
}

int64_t TFile::GetMftRecordNumber(const QString& pPath)
{
  return FileReferenceToRecordNumber(int64_t(GetFileReferenceNumber(pPath)));
}

uint32_t TFile::GetHardLinkCount(const QString& pPath, uint32_t pDefault)
{
  TDescriptor lHandle(OpenMetadataHandle(pPath));
  if (lHandle.Get() < 0)
    return pDefault;
  return GetHardLinkCountByHandle(lHandle.Get(), pDefault);
}

uint32_t TFile::GetHardLinkCountByHandle(int pHandle, uint32_t pDefault)
{
  struct stat lStat;
  // A folder's link count counts its subfolders, not hard links.
  if (pHandle < 0 || ::fstat(pHandle, &lStat) != 0 || S_ISDIR(lStat.st_mode))
    return pDefault;
  return lStat.st_nlink;
}

int64_t TFile::GetAlternateStreamsSize(const QString& pPath)
{
  // Extended attributes are read by path; a path too long for that has none we can see.
  const QByteArray lPath = EncodeFileName(pPath);
  QByteArray lNames(4096, Qt::Uninitialized);
  ssize_t lLength = ::llistxattr(lPath.constData(), lNames.data(), lNames.size());
  // ERANGE means that the names need more than 4096 bytes, so the exact length is asked for first.
  // If the list grows again before the last call, that call fails and the sum is 0.
  if (lLength < 0 && errno == ERANGE) {
    lLength = ::llistxattr(lPath.constData(), nullptr, 0);
    if (lLength > 0) {
      lNames.resize(lLength);
      lLength = ::llistxattr(lPath.constData(), lNames.data(), lNames.size());
    }
  }
  int64_t lSum = 0;
  // Each name ends with a zero byte, so the split leaves an empty last piece, which the prefix
  // test drops. A failed listing (-1) is clamped to an empty one.
  for (const QByteArray& lName : QByteArray::fromRawData(lNames.constData(), std::max<ssize_t>(lLength, 0)).split('\0'))
    if (lName.startsWith("user.")) {
      const ssize_t lSize = ::lgetxattr(lPath.constData(), lName.constData(), nullptr, 0);
      if (lSize > 0)
        lSum += lSize;
    }
  return lSum;
}

namespace {

// The "user." extended attributes of a descriptor: calls pSize with each value's size.
// A metadata (O_PATH) descriptor is reached through its /proc link.
template <class TOnValue>
void ForEachUserAttribute(int pHandle, TOnValue pOnValue)
{
  const QByteArray lProcPath = "/proc/self/fd/" + QByteArray::number(pHandle);
  auto lList = [&](char* pNames, size_t pSize) {
    const ssize_t lLength = ::flistxattr(pHandle, pNames, pSize);
    // The f... calls refuse an O_PATH descriptor with EBADF. The fallback must be the
    // link-following listxattr, not llistxattr, because the /proc entry is itself a link to the
    // open item.
    return lLength < 0 && errno == EBADF ? ::listxattr(lProcPath.constData(), pNames, pSize) : lLength;
  };
  auto lGet = [&](const char* pName) {
    const ssize_t lSize = ::fgetxattr(pHandle, pName, nullptr, 0);
    return lSize < 0 && errno == EBADF ? ::getxattr(lProcPath.constData(), pName, nullptr, 0) : lSize;
  };
  ssize_t lLength = lList(nullptr, 0);
  if (lLength <= 0)
    return;
  QByteArray lNames(lLength, Qt::Uninitialized);
  lLength = lList(lNames.data(), lNames.size());
  for (const QByteArray& lName : QByteArray::fromRawData(lNames.constData(), std::max<ssize_t>(lLength, 0)).split('\0'))
    if (lName.startsWith("user.")) {
      const ssize_t lSize = lGet(lName.constData());
      if (lSize >= 0)
        pOnValue(int64_t(lSize));
    }
}

} // namespace

// Adds to the caller's sums without resetting them. With a minimum of 1000, values of 300 and 5000
// bytes add 5300 to pSizeSum and 5000 to pAllocationSum. An empty attribute adds nothing but still
// makes the result true.
bool TFile::GetAlternateStreamsSizeByHandle(int pHandle, int64_t pMinimumAllocation, int64_t& pSizeSum,
                                            int64_t& pAllocationSum)
{
  bool lAny = false;
  ForEachUserAttribute(pHandle, [&](int64_t pSize) {
    lAny = true;
    pSizeSum += pSize;
    if (pSize >= pMinimumAllocation)
      pAllocationSum += pSize;
  });
  return lAny;
}

// pStreamsSize is added to, while pHasStreams is set afresh. Attributes that are all empty leave
// pHasStreams false, unlike the result of GetAlternateStreamsSizeByHandle. A folder or an item
// that can't be opened counts as one link.
uint32_t TFile::GetHardLinkCountAndStreamsSize(const QString& pPath, int64_t& pStreamsSize, bool& pHasStreams)
{
  pHasStreams = false;
  TDescriptor lHandle(OpenMetadataHandle(pPath));
  if (lHandle.Get() < 0)
    return 1;
  const int64_t lStreams = GetAlternateStreamsSize(pPath);
  if (lStreams > 0) {
    pStreamsSize += lStreams;
    pHasStreams = true;
  }
  return GetHardLinkCountByHandle(lHandle.Get(), 1);
}

int64_t TFile::GetSize(const QString& pPath, bool pRaiseOnError)
{
  struct statx lStat;
  const int lErrno = pPath.isEmpty() ? ENOENT : Statx(pPath, false, STATX_SIZE, lStat);
  if (lErrno == 0)
    return int64_t(lStat.stx_size);
  if (pPath.isEmpty() && pRaiseOnError)
    throw EInvalidArgumentValue(QStringLiteral("pPathToObject"), QString(), QString());
  if (pRaiseOnError)
    RaiseErrno(lErrno, pPath);
  return cUnknownSize;
}

int64_t TFile::GetSizeOnDisk(const QString& pPath, bool pFallBackToSize)
{
  const uint32_t lAttributes = GetAttributes(pPath);
  // A failed attribute read is passed on as unknown, so that the item is taken for neither a
  // folder nor an offline file.
  const int64_t lSize =
      GetSizeOnDiskByAttributes(pPath, lAttributes == INVALID_FILE_ATTRIBUTES ? cAttributesUnknown : lAttributes);
  return lSize == cUnknownSize && pFallBackToSize ? GetSize(pPath, false) : lSize;
}

int64_t TFile::GetSizeOnDiskByAttributes(const QString& pPath, uint32_t pAttributes)
{
  const bool lKnown = !(pAttributes & cAttributesUnknown);
  if (lKnown && (pAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return 0;
  const bool lOffline = lKnown && (pAttributes & FILE_ATTRIBUTE_OFFLINE);
  if (lOffline) {
    const int64_t lSize = GetAllocationSizeByHandle(pPath);
    if (lSize != cUnknownSize)
      return lSize;
  }
  struct statx lStat;
  // The mask is checked because statx can succeed without supplying the block count. Blocks are
  // units of 512 bytes whatever the file system's own block size: 8 blocks are 4096 bytes.
  if (Statx(pPath, false, STATX_BLOCKS, lStat) == 0 && (lStat.stx_mask & STATX_BLOCKS))
    return int64_t(lStat.stx_blocks) * 512;
  int64_t lSize = GetAllocationSizeByHandle(pPath);
  if (lSize == cUnknownSize)
    lSize = GetAllocationSizeByShell(pPath);
  // An offline file always occupies something.
  return lSize == cUnknownSize && lOffline ? 1 : lSize;
}

int64_t TFile::GetAllocationSizeByHandle(const QString& pPath)
{
  TDescriptor lHandle(OpenMetadataHandle(pPath));
  struct stat lStat;
  if (lHandle.Get() < 0 || ::fstat(lHandle.Get(), &lStat) != 0)
    return cUnknownSize;
  return int64_t(lStat.st_blocks) * 512;
}

int64_t TFile::GetAllocationSizeByShell(const QString& /*pPath*/)
{
  return cUnknownSize;
}

bool TFile::IsEmptyFile(const QString& pPath, bool pDefault)
{
  if (!Exists(pPath))
    return pDefault;
  // A sparse file is judged by its allocated blocks, so one with a length of 1 GB and no blocks
  // counts as empty.
  if (GetAttributes(pPath) & FILE_ATTRIBUTE_SPARSE_FILE)
    return GetSizeOnDisk(pPath, true) == 0;
  return GetSize(pPath, false) == 0;
}

uint8_t TFile::GetCompressionType(const QString& pPath)
{
  struct statx lStat;
  if (const int lErrno = Statx(pPath, false, STATX_TYPE, lStat))
    throw EOSError::CreateFromCode(SetLastErrorFromErrno(lErrno));
  // stx_attributes is filled in whatever mask was requested, so asking for STATX_TYPE is enough.
  return (lStat.stx_attributes & STATX_ATTR_COMPRESSED) ? 5 : 6;
}

void TFile::SetCompressionState(const QString& pPath, bool pUncompress)
{
  // The flag ioctls need a really opened descriptor, not an O_PATH one. O_NONBLOCK keeps the open
  // from waiting for a writer when the path is a FIFO.
  TDescriptor lHandle(OpenAt(pPath, O_RDONLY | O_NONBLOCK));
  if (lHandle.Get() < 0)
    RaiseErrno(errno, pPath);
  int lFlags = 0;
  // The present flags are read first because FS_IOC_SETFLAGS replaces the whole set. ENOTTY, the
  // answer where this ioctl is unknown, is reported as an unsupported operation.
  if (::ioctl(lHandle.Get(), FS_IOC_GETFLAGS, &lFlags) != 0)
    RaiseCode(SetLastErrorFromErrno(errno == ENOTTY ? EOPNOTSUPP : errno), pPath);
  lFlags = pUncompress ? (lFlags & ~FS_COMPR_FL) : (lFlags | FS_COMPR_FL);
  if (::ioctl(lHandle.Get(), FS_IOC_SETFLAGS, &lFlags) != 0)
    RaiseCode(SetLastErrorFromErrno(errno == ENOTTY ? EOPNOTSUPP : errno), pPath);
}

void TFile::SetCompression(const QString& pPath, bool pUncompress, uint32_t& pAttributes)
{
  // Taken from the caller's pAttributes, not from the disk, so these must be current for the
  // read-only state to be lifted and put back. They are updated only after success; an exception
  // from the change leaves them as they were.
  const bool lReadOnly = pAttributes & FILE_ATTRIBUTE_READONLY;
  if (lReadOnly)
    RemoveAttributes(pPath, FILE_ATTRIBUTE_READONLY);
  try {
    SetCompressionState(pPath, pUncompress);
  } catch (...) {
    if (lReadOnly)
      AddAttributes(pPath, FILE_ATTRIBUTE_READONLY);
    throw;
  }
  if (lReadOnly)
    AddAttributes(pPath, FILE_ATTRIBUTE_READONLY);
  if (pUncompress)
    pAttributes &= ~uint32_t(FILE_ATTRIBUTE_COMPRESSED);
  else
    pAttributes |= FILE_ATTRIBUTE_COMPRESSED;
}

uint32_t TFile::GetReparseTag(const QString& pPath)
{
  QString lPath = pPath;
  // With a slash at the end the kernel would follow the link and report the folder behind it. The
  // size test keeps the root "/" whole.
  while (lPath.size() > 1 && lPath.endsWith(u'/'))
    lPath.chop(1);
  struct statx lStat;
  if (Statx(lPath, false, STATX_TYPE, lStat) != 0)
    return 0;
  if (S_ISLNK(lStat.stx_mode))
    return 0xA000000C; // IO_REPARSE_TAG_SYMLINK
  // The attributes mask tells whether the mount-root bit is reported at all.
  if ((lStat.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (lStat.stx_attributes & STATX_ATTR_MOUNT_ROOT))
    return 0xA0000003; // IO_REPARSE_TAG_MOUNT_POINT
  return 0;
}

bool TFile::IsCloudReparseTag(uint32_t pTag) noexcept
{
  // Together the two masks fix every bit except 12 to 15, so the 16 tags from 0x9000001A to
  // 0x9000F01A match. 0xA000000C fails the first test, which leaves 0x80000008.
  return (pTag & 0x9000001A) == 0x9000001A && (pTag & 0x6FFF0FE5) == 0;
}

bool TFile::IsBelowCloudReparsePoint(const QString& pPath)
{
  // Starts with the path itself and ends when ParentOf returns an empty path.
  for (QString lPath = pPath; !lPath.isEmpty(); lPath = ParentOf(lPath))
    if (IsCloudReparseTag(GetReparseTag(lPath)))
      return true;
  return false;
}

TQivFileTime TFile::GetApplicationFileDate()
{
  static std::atomic<uint64_t> sCached{0}; // 0 until the first success
  if (const uint64_t lCached = sCached.load(std::memory_order_acquire))
    return TQivFileTime(lCached);
  try {
    const TQivFileTime lTime = GetTimeStamps(TSystem::GetExecutingFile()).LastChange;
    // Only a success is stored, so a failed read is tried again at the next call. Threads that get
    // here together each read the time and store it.
    sCached.store(lTime.Date, std::memory_order_release);
    return lTime;
  } catch (const EOSError&) {
    return TQivFileTime();
  }
}
