// Readers of one folder level, for the file-system enumerators: the entries of a folder one
// at a time, each with its name as the system gives it (bytes; the caller decodes through
// the file-name codec when it needs the text), its type as the folder tells it, and the
// status of the entry read relative to the folder's descriptor, so that no path is built
// per entry.
//
// Two readers, one per way of reading a folder:
// - TDirectoryReader reads the raw entries (getdents64) in batches into a 64 KiB buffer;
// - TDirectoryStream reads them through the C library's stream (opendir/readdir).
// Both hold nothing (no descriptor, no buffer) until their first Open and after Close, so
// that an enumerator that is made but not yet read costs neither.
//
// One thread per reader. Errors are errno values (Platform.Errors turns them into codes).
#pragma once

#include "platform/Platform.FileSystem.h"

#include <cstddef>
#include <cstdint>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>

// The raw reader: openat(O_DIRECTORY) and getdents64 into a buffer of cBufferSize bytes,
// allocated by the first read and released by Close.
class TDirectoryReader
{
public:
  static constexpr size_t cBufferSize = 65536;

  TDirectoryReader() = default;
  ~TDirectoryReader();
  TDirectoryReader(const TDirectoryReader&) = delete;
  TDirectoryReader& operator=(const TDirectoryReader&) = delete;

  // Opens the folder pName relative to the folder descriptor pDir (AT_FDCWD for a plain
  // path); a link at pName is followed unless pFollow says No (ELOOP or ENOTDIR then).
  // Closes what was open before. 0 or the errno (ENOTDIR when pName is no folder).
  int Open(int pDir, const char* pName, TFollowLinks pFollow = TFollowLinks::Yes);
  // Moves to the next entry ("." and ".." left out). False at the end of the folder or on
  // a read error (Error() tells which; 0 at the end). The position stays valid until the
  // next call of Next, Rewind or Close.
  bool Next();
  // Back before the first entry of the open folder.
  void Rewind();
  // Releases the descriptor and the buffer; there is no current entry afterwards.
  void Close() noexcept;
  // Close, but the descriptor is left open: another owner holds it and closes it.
  void GiveUpDescriptor() noexcept;

  bool IsOpen() const noexcept { return fHandle >= 0; }
  bool HasBuffer() const noexcept { return fBuffer != nullptr; }
  // The descriptor of the open folder (-1 when closed), for *at calls on its entries.
  int Descriptor() const noexcept { return fHandle; }
  int Error() const noexcept { return fError; }

  // The current entry: its name (NUL-terminated), the name's length in bytes and its type
  // (DT_DIR, DT_REG, DT_LNK, ... or DT_UNKNOWN where the file system does not tell).
  const char* Name() const noexcept { return fName; }
  size_t NameLength() const noexcept { return fNameLength; }
  unsigned char Type() const noexcept { return fType; }
  uint64_t Inode() const noexcept { return fInode; }

  // statx of the current entry relative to the folder, links not followed (pFollow No),
  // without forcing a network file system to refresh its attributes. 0 or the errno.
  int Stat(unsigned pMask, struct statx& pStat, TFollowLinks pFollow = TFollowLinks::No) const;

private:
  int fHandle = -1;
  int fError = 0;
  std::unique_ptr<char[]> fBuffer;
  size_t fFilled = 0;
  size_t fOffset = 0;
  const char* fName = nullptr;
  size_t fNameLength = 0;
  unsigned char fType = DT_UNKNOWN;
  uint64_t fInode = 0;
};

// The stream reader: opendir/readdir. The same questions as TDirectoryReader.
class TDirectoryStream
{
public:
  TDirectoryStream() = default;
  ~TDirectoryStream();
  TDirectoryStream(const TDirectoryStream&) = delete;
  TDirectoryStream& operator=(const TDirectoryStream&) = delete;

  // Opens the folder pName relative to pDir (AT_FDCWD for a plain path); a link at pName
  // is followed unless pFollow says No. 0 or the errno.
  int Open(int pDir, const char* pName, TFollowLinks pFollow = TFollowLinks::Yes);
  // Opens a folder through a descriptor of it (opened read-only or O_PATH); pFolder stays
  // the caller's and its position is untouched. 0 or the errno.
  int OpenAt(int pFolder);
  bool Next();
  void Close() noexcept;

  bool IsOpen() const noexcept { return fStream != nullptr; }
  int Descriptor() const noexcept;
  int Error() const noexcept { return fError; }

  const char* Name() const noexcept { return fEntry ? fEntry->d_name : nullptr; }
  unsigned char Type() const noexcept { return fEntry ? fEntry->d_type : (unsigned char)DT_UNKNOWN; }

  int Stat(unsigned pMask, struct statx& pStat, TFollowLinks pFollow = TFollowLinks::No) const;

private:
  DIR* fStream = nullptr;
  const dirent* fEntry = nullptr;
  int fError = 0;
};

// The status fields the enumerators read of every entry: type and mode, link count, size,
// allocation, the four times and the status attributes (mount root, compression).
inline constexpr unsigned cEntryStatMask = STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_SIZE | STATX_BLOCKS |
                                           STATX_ATIME | STATX_MTIME | STATX_CTIME | STATX_BTIME | STATX_INO;
