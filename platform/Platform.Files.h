// Reading files that come from outside the program (settings stores, logs, the recently
// used list) without letting them cost a hang or all memory: only regular files are
// opened, the open never blocks (a FIFO put in a file's place is refused, not waited for),
// and reads stop at a limit. The file layer's whole-file reads and the platform stand-ins'
// own stores open their files here.
//
// Pure functions over descriptors; any thread may call. Errors are errno values (the one
// table in Platform.Errors turns them into Windows codes).
#pragma once

#include <QByteArray>
#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

// Opens pName (relative to the folder descriptor pDir, or AT_FDCWD) read-only when it is a
// regular file: the name is checked before the open, so no device is even opened, and the
// opened descriptor again, so a file swapped in between is caught. The descriptor is
// blocking, close-on-exec. Returns it, or -1 with errno set: EISDIR for a folder,
// EOPNOTSUPP for a FIFO, socket or device, else the system's. pStat, when given, receives
// the opened file's status. With pFollowLink false a final symbolic link is not followed:
// it is refused with ELOOP, as the link it is, and never opened. With pBlocking false the
// descriptor keeps the O_NONBLOCK of its open (two system calls fewer): on a regular file
// that flag changes no read, no copy_file_range and no seek, so a copy that only reads
// the file through it loses nothing.
int OpenRegularFileAt(int pDir, const char* pName, struct stat* pStat = nullptr, bool pFollowLink = true,
                      bool pBlocking = true);

// Opens the folder pRelative ("a/b/c", no leading or trailing slash; empty for pTop
// itself) below the folder descriptor pTop one name at a time, following a symbolic link
// only at the depths pMayFollow allows (0 for the first name): a folder someone replaced by
// a link cannot take the walk elsewhere. Returns an O_PATH descriptor of the folder, or -1
// with errno: ELOOP where a name is a link not to be followed, ENOTDIR where it is no
// folder, else the system's; pStopped, when given, receives how many names were walked
// before the one that failed.
template <class TMayFollow>
int OpenFolderBelow(int pTop, const QByteArray& pRelative, const TMayFollow& pMayFollow, int* pStopped = nullptr);
int OpenFolderBelowStep(int pFolder, const char* pName, bool pFollow);

template <class TMayFollow>
int OpenFolderBelow(int pTop, const QByteArray& pRelative, const TMayFollow& pMayFollow, int* pStopped)
{
  int lFolder = OpenFolderBelowStep(pTop, ".", true);
  int lDepth = 0;
  for (qsizetype lStart = 0; lFolder >= 0 && lStart < pRelative.size(); ++lDepth) {
    qsizetype lEnd = pRelative.indexOf('/', lStart);
    if (lEnd < 0)
      lEnd = pRelative.size();
    const QByteArray lName = pRelative.mid(lStart, lEnd - lStart);
    lStart = lEnd + 1;
    const int lNext = OpenFolderBelowStep(lFolder, lName.constData(), pMayFollow(lDepth));
    const int lError = errno;
    ::close(lFolder);
    lFolder = lNext;
    errno = lError;
    if (lFolder < 0 && pStopped)
      *pStopped = lDepth;
  }
  return lFolder;
}

// pFile is the file that pName in pDir names: neither removed nor replaced by another file
// since it was opened (a link at the name is not followed).
bool IsFileNamed(int pFile, int pDir, const char* pName);

// Reads pFile from offset 0 to its end into pContent, taking at most pLimit bytes: false
// with errno EFBIG when the file holds more (also when it grows past pLimit while read),
// false with the system's errno when a read fails.
bool ReadRegularFile(int pFile, qint64 pLimit, QByteArray& pContent);

// Writes all of pBytes to pFile at its position, going on after short writes and
// interruptions. 0, or the errno of the write that failed (EIO for a write that took
// nothing).
int WriteAllBytes(int pFile, const QByteArray& pBytes);

// Starts writing the pages of pFile that lie in [pOffset, pOffset + pLength) (pLength 0:
// to the end) back to storage, and returns without waiting for them: a later fsync then
// waits only for what was written since. Nothing is reported (a start that fails leaves
// the work to that fsync).
void StartWriteback(int pFile, qint64 pOffset = 0, qint64 pLength = 0) noexcept;

// An open descriptor, closed when the object goes.
class TDescriptor
{
public:
  explicit TDescriptor(int pHandle = -1) noexcept
      : fHandle(pHandle)
  {
  }
  ~TDescriptor() { Close(); }
  TDescriptor(const TDescriptor&) = delete;
  TDescriptor& operator=(const TDescriptor&) = delete;
  int Get() const noexcept { return fHandle; }
  // Hands the descriptor over; this object no longer closes it.
  int Release() noexcept
  {
    const int lHandle = fHandle;
    fHandle = -1;
    return lHandle;
  }
  // Closes the descriptor held and holds pHandle.
  void Reset(int pHandle = -1) noexcept
  {
    Close();
    fHandle = pHandle;
  }
  // 0, or the errno of closing.
  int Close() noexcept;

private:
  int fHandle;
};

// A QFile over a descriptor it owns. Qt would close a descriptor handed over with
// AutoCloseHandle itself; this class closes it in our own code instead, right after Qt has
// let go of it, so that every open and close of a descriptor is made by the program (the
// thread checker, which leaves calls from Qt's libraries aside, then sees a reused
// descriptor number closed before it is opened again). Not for sharing between threads.
class TDescriptorFile : public QFile
{
public:
  TDescriptorFile() = default;
  ~TDescriptorFile() override;
  TDescriptorFile(const TDescriptorFile&) = delete;
  TDescriptorFile& operator=(const TDescriptorFile&) = delete;

  // Takes pHandle over: on success the file reads and writes through it; on failure (Qt
  // refuses the mode) it is closed at once and false returned. Closes what was open first.
  bool OpenDescriptor(int pHandle, QIODevice::OpenMode pMode);
  void close() override;

private:
  int fHandle = -1;
};
