#include "platform/Platform.Directory.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

bool IsDotOrDotDot(const char* pName) noexcept
{
  return pName[0] == '.' && (pName[1] == 0 || (pName[1] == '.' && pName[2] == 0));
}

int OpenFlags(TFollowLinks pFollow) noexcept
{
  return O_RDONLY | O_DIRECTORY | O_CLOEXEC | (pFollow == TFollowLinks::No ? O_NOFOLLOW : 0);
}

// The layout getdents64 writes (the C library declares it only for its own use).
struct TLinuxDirent64
{
  uint64_t d_ino;
  int64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[1];
};

// Released entry buffers wait here for the thread's next folders: a scan reads one folder
// after another, nested as deep as the tree, and 64 KiB taken from the heap for each cost
// more than reading a small folder (the heap also hands freed blocks back to the system,
// which flushes every thread's page tables). A spare is kept per level that one thread
// holds open at once, up to cMaxSpares.
struct TSpareBuffers
{
  static constexpr int cMaxSpares = 32;
  std::unique_ptr<char[]> Buffers[cMaxSpares];
  int Count = 0;
};
thread_local TSpareBuffers tSpares;

std::unique_ptr<char[]> TakeBuffer()
{
  if (tSpares.Count > 0)
    return std::move(tSpares.Buffers[--tSpares.Count]);
  return std::make_unique_for_overwrite<char[]>(TDirectoryReader::cBufferSize);
}

void ReleaseBuffer(std::unique_ptr<char[]>& pBuffer) noexcept
{
  if (pBuffer && tSpares.Count < TSpareBuffers::cMaxSpares)
    tSpares.Buffers[tSpares.Count++] = std::move(pBuffer);
  pBuffer.reset();
}

} // namespace

// ---- TDirectoryReader ----------------------------------------------------------------------

TDirectoryReader::~TDirectoryReader()
{
  Close();
}

int TDirectoryReader::Open(int pDir, const char* pName, TFollowLinks pFollow)
{
  Close();
  fHandle = ::openat(pDir, pName, OpenFlags(pFollow));
  fError = fHandle < 0 ? errno : 0;
  return fError;
}

bool TDirectoryReader::Next()
{
  fName = nullptr;
  fNameLength = 0;
  fType = DT_UNKNOWN;
  if (fHandle < 0)
    return false;
  for (;;) {
    if (fOffset >= fFilled) {
      if (!fBuffer)
        fBuffer = TakeBuffer();
      const ssize_t lRead = ::getdents64(fHandle, fBuffer.get(), cBufferSize);
      if (lRead <= 0) {
        fError = lRead < 0 ? errno : 0;
        fFilled = fOffset = 0;
        return false;
      }
      fFilled = size_t(lRead);
      fOffset = 0;
    }
    const auto* lEntry = reinterpret_cast<const TLinuxDirent64*>(fBuffer.get() + fOffset);
    fOffset += lEntry->d_reclen;
    if (IsDotOrDotDot(lEntry->d_name))
      continue;
    fName = lEntry->d_name;
    fNameLength = std::strlen(fName);
    fType = lEntry->d_type;
    fInode = lEntry->d_ino;
    return true;
  }
}

void TDirectoryReader::Rewind()
{
  fName = nullptr;
  fFilled = fOffset = 0;
  fError = 0;
  if (fHandle >= 0 && ::lseek(fHandle, 0, SEEK_SET) < 0)
    fError = errno;
}

void TDirectoryReader::Close() noexcept
{
  if (fHandle >= 0)
    ::close(fHandle);
  fHandle = -1;
  ReleaseBuffer(fBuffer);
  fFilled = fOffset = 0;
  fName = nullptr;
  fNameLength = 0;
  fType = DT_UNKNOWN;
}

void TDirectoryReader::GiveUpDescriptor() noexcept
{
  fHandle = -1;
  Close();
}

int TDirectoryReader::Stat(unsigned pMask, struct statx& pStat, TFollowLinks pFollow) const
{
  if (fHandle < 0 || !fName)
    return EBADF;
  return StatAt(fHandle, fName, pFollow, pMask, pStat, TStatSync::DontSync);
}

// ---- TDirectoryStream ----------------------------------------------------------------------

TDirectoryStream::~TDirectoryStream()
{
  Close();
}

int TDirectoryStream::Open(int pDir, const char* pName, TFollowLinks pFollow)
{
  Close();
  const int lHandle = ::openat(pDir, pName, OpenFlags(pFollow));
  if (lHandle < 0)
    return fError = errno;
  fStream = ::fdopendir(lHandle);
  if (!fStream) {
    fError = errno;
    ::close(lHandle);
    return fError;
  }
  return fError = 0;
}

int TDirectoryStream::OpenAt(int pFolder)
{
  return Open(pFolder, ".");
}

bool TDirectoryStream::Next()
{
  fEntry = nullptr;
  if (!fStream)
    return false;
  for (;;) {
    errno = 0;
    const dirent* lEntry = ::readdir(fStream);
    if (!lEntry) {
      fError = errno;
      return false;
    }
    if (IsDotOrDotDot(lEntry->d_name))
      continue;
    fEntry = lEntry;
    return true;
  }
}

void TDirectoryStream::Close() noexcept
{
  if (fStream)
    ::closedir(fStream);
  fStream = nullptr;
  fEntry = nullptr;
}

int TDirectoryStream::Descriptor() const noexcept
{
  return fStream ? ::dirfd(fStream) : -1;
}

int TDirectoryStream::Stat(unsigned pMask, struct statx& pStat, TFollowLinks pFollow) const
{
  if (!fStream || !fEntry)
    return EBADF;
  return StatAt(::dirfd(fStream), fEntry->d_name, pFollow, pMask, pStat, TStatSync::DontSync);
}
