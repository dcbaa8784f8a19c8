#include "core/files/Qiv.ZipUtils.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.Wildcards.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/files/Qiv.IO.AtPath.h"
#include "core/files/Qiv.IO.FaultInjection.h"
#include "core/files/Qiv.IO.Files.Temporary.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/files/Qiv.ZipDirectory.h"
#include "core/paths/Qiv.Shell.PathUtils.h"
#include "core/threading/Qiv.ClaimedWork.h"
#include "core/threading/Qiv.Threading.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"
#include "platform/Platform.Files.h"

#include <QSet>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zip.h>
#include <zlib.h>

namespace {

constexpr qint64 cMaxLinkTargetSize = 4096;

// --- Errors --------------------------------------------------------------------------

// An entry that cannot be extracted: the reason, a blank and the entry name in quotes.
class EZipEntryError : public EZipException
{
public:
  EZipEntryError(const QString& pReason, const QString& pEntryName)
      : EZipException(pReason + QStringLiteral(" \"") + pEntryName + QLatin1Char('"'))
  {
  }
};

QString ZipErrorText(zip_error_t* pError)
{
  return QString::fromUtf8(zip_error_strerror(pError));
}

[[noreturn]] void RaiseOpenError(const QString& pPath, int pErrno)
{
  const uint32_t lCode = WindowsErrorFromErrno(pErrno, TErrnoContext::File);
  throw EOSError(ResStr("Cannot open file \"%1\". %2").arg(pPath, SysErrorMessage(lCode)), lCode);
}

[[noreturn]] void RaiseCreateError(const QString& pPath, int pErrno)
{
  const uint32_t lCode = WindowsErrorFromErrno(pErrno, TErrnoContext::File);
  throw EOSError(ResStr("Cannot create file \"%1\". %2").arg(pPath, SysErrorMessage(lCode)), lCode);
}

[[noreturn]] void RaiseWriteError(const QString& pPath, int pErrno)
{
  throw EOSError::CreateFromCodeWithInfo(WindowsErrorFromErrno(pErrno, TErrnoContext::File), pPath);
}

// The error of libzip on pZip as the program raises it: a system error (a file that could
// not be opened, created or written) as EOSError, the rest as EZipException.
[[noreturn]] void RaiseArchiveError(zip_error_t* pError, const QString& pZipPath, bool pWriting)
{
  const int lErrno = zip_error_system_type(pError) == ZIP_ET_SYS ? zip_error_code_system(pError) : 0;
  if (lErrno != 0) {
    if (pWriting)
      RaiseCreateError(pZipPath, lErrno);
    RaiseOpenError(pZipPath, lErrno);
  }
  throw EZipException(ResStr("\"%1\" is not a valid ZIP file: %2").arg(pZipPath, ZipErrorText(pError)));
}

// --- Paths for libzip --------------------------------------------------------------

// A path that libzip can open by name: the encoded path, or for a deep path its name
// below the descriptor of its folder (which pAt keeps open).
QByteArray LibZipName(const TAtPath& pAt)
{
  if (pAt.Dir() == AT_FDCWD)
    return QByteArray(pAt.Name());
  return QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(pAt.Dir()) + '/' + pAt.Name();
}

// --- Sources of entries --------------------------------------------------------------

// The commands the sources of a file added to an archive answer (the same for a file read
// while libzip writes it and for one deflated ahead).
zip_int64_t FileSourceCommands()
{
  return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                        ZIP_SOURCE_GET_FILE_ATTRIBUTES, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
}

// A source's answer to ZIP_SOURCE_GET_FILE_ATTRIBUTES: a regular file made on a Unix host,
// with the permission bits of the file as it was checked.
zip_int64_t UnixFileAttributes(void* pData, zip_uint64_t pLength, const struct stat& pSeen, zip_error_t& pError)
{
  auto* lAttributes = ZIP_SOURCE_GET_ARGS(zip_file_attributes_t, pData, pLength, &pError);
  if (lAttributes == nullptr)
    return -1;
  lAttributes->valid |= ZIP_FILE_ATTRIBUTES_HOST_SYSTEM | ZIP_FILE_ATTRIBUTES_EXTERNAL_FILE_ATTRIBUTES;
  lAttributes->host_system = ZIP_OPSYS_UNIX;
  lAttributes->external_file_attributes = zip_uint32_t(S_IFREG | (pSeen.st_mode & 07777)) << 16;
  return sizeof(zip_file_attributes_t);
}

// A regular file as libzip reads it at Commit: the name is opened again then, without
// following a final link, and read only while it still bears the file that was checked
// when the entry was added (device, inode, size and time of last change); else the
// archive is not written (ZIP_ER_CHANGED). So a name swapped for a link or another file
// in between cannot redirect the read, and no descriptor stays open per entry.
struct TCheckedFileSource
{
  int Dir = AT_FDCWD; // owned by the TAtPath the caller keeps
  QByteArray Name;
  struct stat Seen
  {
  };
  int Fd = -1;
  int64_t Left = 0;
  zip_error_t Error;

  bool Fail(int pZipError, int pErrno)
  {
    zip_error_set(&Error, pZipError, pErrno);
    return false;
  }
  bool Open()
  {
    Fd = ::openat(Dir, Name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (Fd < 0)
      return Fail(ZIP_ER_OPEN, errno);
    struct stat lNow
    {
    };
    if (::fstat(Fd, &lNow) != 0)
      return Fail(ZIP_ER_READ, errno);
    if (!S_ISREG(lNow.st_mode) || lNow.st_dev != Seen.st_dev || lNow.st_ino != Seen.st_ino ||
        lNow.st_size != Seen.st_size || lNow.st_mtim.tv_sec != Seen.st_mtim.tv_sec ||
        lNow.st_mtim.tv_nsec != Seen.st_mtim.tv_nsec)
      return Fail(ZIP_ER_CHANGED, 0);
    Left = int64_t(Seen.st_size);
    return true;
  }
  zip_int64_t Read(void* pData, zip_uint64_t pLength)
  {
    const size_t lWanted = size_t(std::min<zip_uint64_t>(pLength, zip_uint64_t(Left)));
    for (;;) {
      const ssize_t lRead = lWanted == 0 ? 0 : ::read(Fd, pData, lWanted);
      if (lRead < 0 && errno == EINTR)
        continue;
      if (lRead < 0) {
        zip_error_set(&Error, ZIP_ER_READ, errno);
        return -1;
      }
      Left -= lRead;
      return zip_int64_t(lRead);
    }
  }
  void Close()
  {
    if (Fd >= 0)
      ::close(std::exchange(Fd, -1));
  }

  static zip_int64_t Callback(void* pState, void* pData, zip_uint64_t pLength, zip_source_cmd_t pCommand)
  {
    auto& lState = *static_cast<TCheckedFileSource*>(pState);
    switch (pCommand) {
    case ZIP_SOURCE_OPEN: return lState.Open() ? 0 : -1;
    case ZIP_SOURCE_READ: return lState.Read(pData, pLength);
    case ZIP_SOURCE_CLOSE: lState.Close(); return 0;
    case ZIP_SOURCE_STAT: {
      auto* lStat = ZIP_SOURCE_GET_ARGS(zip_stat_t, pData, pLength, &lState.Error);
      if (lStat == nullptr)
        return -1;
      zip_stat_init(lStat);
      lStat->size = zip_uint64_t(lState.Seen.st_size);
      lStat->mtime = lState.Seen.st_mtim.tv_sec;
      lStat->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_GET_FILE_ATTRIBUTES: return UnixFileAttributes(pData, pLength, lState.Seen, lState.Error);
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&lState.Error, pData, pLength);
    case ZIP_SOURCE_FREE:
      lState.Close();
      zip_error_fini(&lState.Error);
      delete &lState;
      return 0;
    case ZIP_SOURCE_SUPPORTS: return FileSourceCommands();
    default: zip_error_set(&lState.Error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
  }
};

// --- Files deflated ahead of the writer ----------------------------------------------------

// Files up to this size that an archive update adds are deflated on the global pool before
// the writer gets to them; a larger one is deflated by libzip as the writer reaches it, so
// that no file's whole deflated data waits in memory.
constexpr int64_t cDeflateAheadFileBytes = int64_t(8) << 20;
// The file bytes deflated ahead that the writer has not taken yet are kept below this (one
// file more at most), and so is the memory their deflated data holds.
constexpr int64_t cDeflateAheadBytes = int64_t(48) << 20;
// The size of the pieces a file is read in.
constexpr size_t cDeflateReadBytes = size_t(256) << 10;

// A deflate stream and the buffers of one thread, kept from file to file: a new stream
// would allocate (and free) its window and tables for every file.
class TThreadDeflater
{
public:
  TThreadDeflater()
      : fInput(cDeflateReadBytes)
  {
    fReady = deflateInit2(&fStream, cZipDeflateLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  }
  ~TThreadDeflater()
  {
    if (fReady)
      deflateEnd(&fStream);
  }
  TThreadDeflater(const TThreadDeflater&) = delete;
  TThreadDeflater& operator=(const TThreadDeflater&) = delete;

  static TThreadDeflater& OfThisThread()
  {
    thread_local TThreadDeflater tDeflater;
    return tDeflater;
  }

  // Deflates what pReader gives until its end (raw deflate, no header) into pData, with the
  // CRC-32 of the bytes read in pCrc. False, with the error in pReader.Error, when a read
  // fails or the stream cannot be made.
  bool Deflate(TCheckedFileSource& pReader, QByteArray& pData, uint32_t& pCrc)
  {
    if (!fReady || deflateReset(&fStream) != Z_OK) {
      zip_error_set(&pReader.Error, ZIP_ER_MEMORY, 0);
      return false;
    }
    const size_t lBound = size_t(deflateBound(&fStream, uLong(pReader.Left)));
    if (fOutput.size() < lBound)
      fOutput.resize(lBound);
    uLong lCrc = crc32(0, nullptr, 0);
    fStream.next_out = fOutput.data();
    fStream.avail_out = uInt(fOutput.size());
    for (bool lEnd = false; !lEnd;) {
      const zip_int64_t lRead = pReader.Read(fInput.data(), fInput.size());
      if (lRead < 0)
        return false;
      lEnd = lRead == 0;
      lCrc = crc32(lCrc, fInput.data(), uInt(lRead));
      fStream.next_in = fInput.data();
      fStream.avail_in = uInt(lRead);
      int lResult = Z_OK;
      do {
        if (fStream.avail_out == 0) {
          // More than the bound: the file grew after its size was taken.
          fOutput.resize(fOutput.size() + cDeflateReadBytes);
          fStream.next_out = fOutput.data() + fStream.total_out;
          fStream.avail_out = uInt(fOutput.size() - fStream.total_out);
        }
        lResult = deflate(&fStream, lEnd ? Z_FINISH : Z_NO_FLUSH);
        if (lResult == Z_STREAM_ERROR) {
          zip_error_set(&pReader.Error, ZIP_ER_INTERNAL, 0);
          return false;
        }
      } while (lEnd ? lResult != Z_STREAM_END : fStream.avail_out == 0);
    }
    pData = QByteArray(reinterpret_cast<const char*>(fOutput.data()), qsizetype(fStream.total_out));
    pCrc = uint32_t(lCrc);
    // The room of a large file is not kept for the small ones.
    if (fOutput.size() > 4 * cDeflateReadBytes)
      std::vector<Bytef>().swap(fOutput);
    return true;
  }

private:
  z_stream fStream{};
  bool fReady = false;
  std::vector<Bytef> fInput;
  std::vector<Bytef> fOutput;
};

// A regular file of an archive update, deflated by whoever claims it first: a job on the
// pool, or the writer when it gets there before any job did. It is read once, opened again
// by its name with the checks of TCheckedFileSource (the same errors when it changed).
struct TDeflatedFile : TClaimedWork
{
  TCheckedFileSource Reader;
  QByteArray Data; // the deflated bytes, until the writer has copied them
  uint32_t Crc = 0;
  bool Failed = false;
  // Set by the deflate-ahead under its lock.
  bool Queued = false;
  bool Dropped = false;   // the entry went (deleted or replaced) before the archive was written
  size_t Order = 0;       // its place in the writer's order
  zip_uint64_t Index = 0; // its entry's index in the archive, the writer's order

  TDeflatedFile() { zip_error_init(&Reader.Error); }
  ~TDeflatedFile() { zip_error_fini(&Reader.Error); }
  int64_t Size() const { return int64_t(Reader.Seen.st_size); }

  void Make()
  {
    Failed = !Reader.Open() || !TThreadDeflater::OfThisThread().Deflate(Reader, Data, Crc);
    Reader.Close();
    if (Failed)
      Data = QByteArray();
    SetDone();
  }
};

// The files of one archive update deflated on the global pool ahead of the writer (libzip's
// zip_close, which takes each entry's data in archive order, one after the other): when the
// writer opens an entry, the next files are handed to the pool as far as the window
// (cDeflateAheadBytes) allows, and an entry's data is let go once it is copied. A file no job
// has claimed yet when the writer needs it is deflated by the writer, so a busy or missing
// pool only makes the write slower; the archive is the same whoever deflated its entries.
// Every job ends (Stop) before the folders the files are opened in are closed.
class TDeflateAhead
{
public:
  // A file added to the update (in any order; the writer's order is taken at Start).
  void Add(const std::shared_ptr<TDeflatedFile>& pFile)
  {
    std::lock_guard lGuard(fLock);
    fFiles.push_back(pFile);
  }
  // The file's entry went before the archive was written: nobody deflates it.
  void Drop(TDeflatedFile& pFile)
  {
    std::lock_guard lGuard(fLock);
    pFile.Dropped = true;
    Release(pFile);
  }
  // The writer starts; it takes the entries in the order of their indexes.
  void Start()
  {
    std::lock_guard lGuard(fLock);
    std::erase_if(fFiles, [](const std::shared_ptr<TDeflatedFile>& pFile) { return pFile->Dropped; });
    std::stable_sort(fFiles.begin(), fFiles.end(),
                     [](const auto& pLeft, const auto& pRight) { return pLeft->Index < pRight->Index; });
    for (size_t i = 0; i < fFiles.size(); ++i)
      fFiles[i]->Order = i;
    fStarted = true;
    Fill();
  }
  // The writer needs pFile's data: the window moves on to it, and the file is deflated
  // here unless a job has claimed it (then the writer deflates later files of the window
  // until that job is done, and waits when none is left).
  void Take(TDeflatedFile& pFile)
  {
    {
      std::lock_guard lGuard(fLock);
      if (fStarted && pFile.Order >= fNext)
        fNext = pFile.Order + 1;
      Fill();
    }
    if (pFile.Claim()) {
      pFile.Make();
      return;
    }
    // A job has it: meanwhile the writer deflates files after it rather than wait idle, as
    // the pool may have no other thread to give (it grows only while the processors are
    // not busy).
    while (!pFile.IsDone()) {
      TDeflatedFile* lLater = NextUnclaimed();
      if (lLater == nullptr) {
        pFile.Wait();
        return;
      }
      lLater->Make();
    }
  }
  // The writer has copied pFile's data.
  void Taken(TDeflatedFile& pFile)
  {
    std::lock_guard lGuard(fLock);
    Release(pFile);
    pFile.Data = QByteArray();
    Fill();
  }
  // No more jobs; returns once none runs. The files' folders (Reader.Dir) stay open until
  // then.
  void Stop()
  {
    fJobs->Canceled.store(true, std::memory_order_release);
    fJobs->WaitIdle();
  }

private:
  class TDeflateWorkItem : public TBasicWorkItem
  {
  public:
    TDeflateWorkItem(std::shared_ptr<TDeflatedFile> pFile, std::shared_ptr<TClaimedWorkJobs> pJobs)
        : fFile(std::move(pFile))
        , fJobs(std::move(pJobs))
    {
      SetFireOnWorkDoneSynchronized(false);
    }
    ~TDeflateWorkItem() override
    {
      // Never run (the pool ended first): the file stays unclaimed for the writer.
      if (!fRan)
        fJobs->End();
    }
    void DoWork() override
    {
      fRan = true;
      if (!fJobs->Canceled.load(std::memory_order_acquire) && fFile->Claim())
        fFile->Make();
      fFile.reset();
      fJobs->End();
    }

  private:
    std::shared_ptr<TDeflatedFile> fFile;
    std::shared_ptr<TClaimedWorkJobs> fJobs;
    bool fRan = false;
  };

  // The next file handed to the pool that no job has claimed yet, claimed for the writer;
  // nil when there is none.
  TDeflatedFile* NextUnclaimed()
  {
    std::lock_guard lGuard(fLock);
    fHelp = std::max(fHelp, fNext);
    while (fHelp < fQueue) {
      TDeflatedFile& lFile = *fFiles[fHelp++];
      if (!lFile.Dropped && lFile.Claim())
        return &lFile;
    }
    return nullptr;
  }
  // Under fLock.
  void Release(TDeflatedFile& pFile)
  {
    if (pFile.Queued) {
      pFile.Queued = false;
      fAheadBytes -= pFile.Size();
    }
  }
  // Hands files after the writer's to the pool while the window has room. Under fLock.
  void Fill()
  {
    if (!fStarted || fJobs->Canceled.load(std::memory_order_acquire))
      return;
    fQueue = std::max(fQueue, fNext);
    while (fQueue < fFiles.size() && fAheadBytes < cDeflateAheadBytes) {
      const std::shared_ptr<TDeflatedFile>& lFile = fFiles[fQueue++];
      if (lFile->Dropped)
        continue;
      lFile->Queued = true;
      fAheadBytes += lFile->Size();
      fJobs->Begin();
      // Made first: an item that does not get queued ends its job when it goes.
      Ref<IWorkItem> lItem = Make<TDeflateWorkItem>(lFile, fJobs);
      try {
        TWorkerPool::GlobalInstance()->AddWorkItem(lItem);
      } catch (const Exception&) {
        // No pool (the process is ending): the writer deflates the rest itself.
        fJobs->Canceled.store(true, std::memory_order_release);
        return;
      }
    }
  }

  std::mutex fLock;
  std::vector<std::shared_ptr<TDeflatedFile>> fFiles; // in the writer's order once started
  bool fStarted = false;
  size_t fNext = 0;  // the first file after the one the writer took last
  size_t fQueue = 0; // the first file not handed to the pool
  size_t fHelp = 0;  // the first file the writer has not tried to claim for itself
  int64_t fAheadBytes = 0;
  const std::shared_ptr<TClaimedWorkJobs> fJobs = std::make_shared<TClaimedWorkJobs>();
};

// The data of a file deflated ahead, as libzip takes already compressed data: the method and
// (once read) the CRC in its stat; the entry is then written without compressing again.
struct TDeflatedFileSource
{
  std::shared_ptr<TDeflatedFile> File;
  TDeflateAhead* Ahead = nullptr; // outlives the source's use in zip_close
  qsizetype Position = 0;
  bool Read = false; // the data was taken and copied
  zip_error_t Error;

  static zip_int64_t Callback(void* pState, void* pData, zip_uint64_t pLength, zip_source_cmd_t pCommand)
  {
    auto& lState = *static_cast<TDeflatedFileSource*>(pState);
    TDeflatedFile& lFile = *lState.File;
    switch (pCommand) {
    case ZIP_SOURCE_OPEN:
      // The data is let go once copied: a second read would find none.
      if (lState.Read) {
        zip_error_set(&lState.Error, ZIP_ER_INTERNAL, 0);
        return -1;
      }
      lState.Ahead->Take(lFile);
      if (lFile.Failed) {
        zip_error_set(&lState.Error, zip_error_code_zip(&lFile.Reader.Error),
                      zip_error_code_system(&lFile.Reader.Error));
        return -1;
      }
      lState.Position = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      const qsizetype lCount =
          qsizetype(std::min<zip_uint64_t>(pLength, zip_uint64_t(lFile.Data.size() - lState.Position)));
      ::memcpy(pData, lFile.Data.constData() + lState.Position, size_t(lCount));
      lState.Position += lCount;
      return zip_int64_t(lCount);
    }
    case ZIP_SOURCE_CLOSE:
      lState.Read = true;
      lState.Ahead->Taken(lFile);
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* lStat = ZIP_SOURCE_GET_ARGS(zip_stat_t, pData, pLength, &lState.Error);
      if (lStat == nullptr)
        return -1;
      zip_stat_init(lStat);
      lStat->size = zip_uint64_t(lFile.Reader.Seen.st_size);
      lStat->mtime = lFile.Reader.Seen.st_mtim.tv_sec;
      lStat->comp_method = ZIP_CM_DEFLATE;
      lStat->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME | ZIP_STAT_COMP_METHOD;
      // What only the deflated data tells, once the writer has read it.
      if (lState.Read) {
        lStat->crc = lFile.Crc;
        lStat->comp_size = zip_uint64_t(lState.Position);
        lStat->valid |= ZIP_STAT_CRC | ZIP_STAT_COMP_SIZE;
      }
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_GET_FILE_ATTRIBUTES: return UnixFileAttributes(pData, pLength, lFile.Reader.Seen, lState.Error);
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&lState.Error, pData, pLength);
    case ZIP_SOURCE_FREE:
      if (!lState.Read)
        lState.Ahead->Drop(lFile);
      zip_error_fini(&lState.Error);
      delete &lState;
      return 0;
    case ZIP_SOURCE_SUPPORTS: return FileSourceCommands();
    default: zip_error_set(&lState.Error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
  }
};

// The entry data of the item at pAt (pPath its name in messages), never read through a
// link: a regular file as a TCheckedFileSource (with pAhead, up to cDeflateAheadFileBytes,
// as a TDeflatedFileSource deflated ahead by pAhead, which pFile then names), a symbolic
// link as its target text (stored as a link entry by AddItemEntry). pItem gets what was
// found. Raises EOSError for what cannot be opened and for a folder or special file.
zip_source_t* ItemSource(zip_t* pZip, const QString& pPath, const TAtPath& pAt, TZipItemIdentity& pItem,
                         TDeflateAhead* pAhead = nullptr, std::shared_ptr<TDeflatedFile>* pFile = nullptr)
{
  if (pAt.Error() != 0)
    RaiseOpenError(pPath, pAt.Error());
  struct stat lStat
  {
  };
  if (::fstatat(pAt.Dir(), pAt.Name(), &lStat, AT_SYMLINK_NOFOLLOW) != 0)
    RaiseOpenError(pPath, errno);
  pItem.Device = lStat.st_dev;
  pItem.Inode = lStat.st_ino;
  pItem.IsLink = S_ISLNK(lStat.st_mode);
  zip_source_t* lSource = nullptr;
  if (pItem.IsLink) {
    QByteArray lTarget(cMaxLinkTargetSize + 1, Qt::Uninitialized);
    const ssize_t lLength = ::readlinkat(pAt.Dir(), pAt.Name(), lTarget.data(), size_t(lTarget.size()));
    if (lLength < 0)
      RaiseOpenError(pPath, errno);
    struct stat lAfter
    {
    };
    // The text read must be that of the link seen.
    if (::fstatat(pAt.Dir(), pAt.Name(), &lAfter, AT_SYMLINK_NOFOLLOW) != 0 || lAfter.st_ino != lStat.st_ino ||
        lAfter.st_dev != lStat.st_dev)
      RaiseOpenError(pPath, ENOENT);
    if (lLength > cMaxLinkTargetSize)
      RaiseOpenError(pPath, ENAMETOOLONG);
    void* lCopy = ::malloc(size_t(std::max<ssize_t>(lLength, 1)));
    if (lCopy == nullptr)
      throw std::bad_alloc();
    ::memcpy(lCopy, lTarget.constData(), size_t(lLength));
    lSource = zip_source_buffer(pZip, lCopy, zip_uint64_t(lLength), 1);
    if (lSource == nullptr)
      ::free(lCopy);
  } else {
    // Opened without waiting: a FIFO would wait for a writer.
    TDescriptor lFd(::openat(pAt.Dir(), pAt.Name(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (lFd.Get() < 0 || ::fstat(lFd.Get(), &lStat) != 0)
      RaiseOpenError(pPath, errno);
    if (!S_ISREG(lStat.st_mode))
      RaiseOpenError(pPath, S_ISDIR(lStat.st_mode) ? EISDIR : EINVAL);
    if (lStat.st_dev != pItem.Device || lStat.st_ino != pItem.Inode)
      RaiseOpenError(pPath, ENOENT); // replaced while it was looked at
    if (pAhead != nullptr && int64_t(lStat.st_size) <= cDeflateAheadFileBytes) {
      auto lFile = std::make_shared<TDeflatedFile>();
      lFile->Reader.Dir = pAt.Dir();
      lFile->Reader.Name = QByteArray(pAt.Name());
      lFile->Reader.Seen = lStat;
      auto* lState = new TDeflatedFileSource;
      lState->File = lFile;
      lState->Ahead = pAhead;
      zip_error_init(&lState->Error);
      lSource = zip_source_function(pZip, &TDeflatedFileSource::Callback, lState);
      if (lSource == nullptr) {
        zip_error_fini(&lState->Error);
        delete lState;
        RaiseArchiveError(zip_get_error(pZip), pPath, false);
      }
      pAhead->Add(lFile);
      if (pFile != nullptr)
        *pFile = std::move(lFile);
      return lSource;
    }
    auto* lState = new TCheckedFileSource;
    lState->Dir = pAt.Dir();
    lState->Name = QByteArray(pAt.Name());
    lState->Seen = lStat;
    zip_error_init(&lState->Error);
    lSource = zip_source_function(pZip, &TCheckedFileSource::Callback, lState);
    if (lSource == nullptr) {
      zip_error_fini(&lState->Error);
      delete lState;
    }
  }
  if (lSource == nullptr)
    RaiseArchiveError(zip_get_error(pZip), pPath, false);
  return lSource;
}

// The settings of a new entry at pIndex for pItem: a link is stored (its target text is
// no data to compress) with the Unix link type and mode in its external attributes, as
// unzip and the readers here take it; a file is deflated at cZipDeflateLevel.
void SetItemEntryAttributes(zip_t* pZip, zip_uint64_t pIndex, const TZipItemIdentity& pItem)
{
  if (!pItem.IsLink) {
    zip_set_file_compression(pZip, pIndex, ZIP_CM_DEFLATE, zip_uint32_t(cZipDeflateLevel));
    return;
  }
  zip_set_file_compression(pZip, pIndex, ZIP_CM_STORE, 0);
  zip_file_set_external_attributes(pZip, pIndex, 0, ZIP_OPSYS_UNIX, zip_uint32_t(S_IFLNK | 0777) << 16);
}

// --- Reading archives ----------------------------------------------------------------

bool IsValidUtf8(const QByteArray& pBytes)
{
  return QByteArrayView(pBytes).isValidUtf8();
}

bool IsWindowsHost(zip_uint8_t pOpSys)
{
  return pOpSys == ZIP_OPSYS_DOS || pOpSys == ZIP_OPSYS_OS_2 || pOpSys == ZIP_OPSYS_WINDOWS_NTFS ||
         pOpSys == ZIP_OPSYS_VFAT;
}

bool HasUnixMode(zip_uint8_t pOpSys)
{
  return pOpSys == ZIP_OPSYS_UNIX || pOpSys == ZIP_OPSYS_OS_X;
}

int64_t ClampedSize(zip_uint64_t pSize)
{
  return pSize > zip_uint64_t(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                   : int64_t(pSize);
}

// A libzip source over a descriptor the program opened: libzip reads it through pread here,
// and the descriptor is closed here when libzip frees the source, so every open, read and
// close of it is our own call (the thread checker, which leaves calls from libzip aside,
// then sees a reused descriptor number closed before it is opened again).
class TDescriptorZipSource
{
public:
  // Takes pFd over; it is closed when libzip frees the source, or here when creating the
  // source fails.
  static zip_source_t* Create(int pFd, int64_t pSize, zip_error_t* pError)
  {
    auto* lState = new TDescriptorZipSource(pFd, pSize);
    zip_source_t* lSource = zip_source_function_create(&Callback, lState, pError);
    if (lSource == nullptr)
      delete lState;
    return lSource;
  }

private:
  TDescriptorZipSource(int pFd, int64_t pSize)
      : fFd(pFd)
      , fSize(pSize)
  {
    zip_error_init(&fError);
  }
  ~TDescriptorZipSource()
  {
    zip_error_fini(&fError);
    ::close(fFd);
  }

  static zip_int64_t Callback(void* pState, void* pData, zip_uint64_t pLength, zip_source_cmd_t pCommand)
  {
    auto* lSelf = static_cast<TDescriptorZipSource*>(pState);
    switch (pCommand) {
    case ZIP_SOURCE_OPEN: lSelf->fOffset = 0; return 0;
    case ZIP_SOURCE_READ: return lSelf->Read(pData, pLength);
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: {
      if (pLength < sizeof(zip_stat_t)) {
        zip_error_set(&lSelf->fError, ZIP_ER_INVAL, 0);
        return -1;
      }
      auto* lStat = static_cast<zip_stat_t*>(pData);
      zip_stat_init(lStat);
      lStat->size = zip_uint64_t(lSelf->fSize);
      lStat->valid |= ZIP_STAT_SIZE;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&lSelf->fError, pData, pLength);
    case ZIP_SOURCE_FREE: delete lSelf; return 0;
    case ZIP_SOURCE_SEEK: {
      const zip_int64_t lOffset = zip_source_seek_compute_offset(
          zip_uint64_t(lSelf->fOffset), zip_uint64_t(lSelf->fSize), pData, pLength, &lSelf->fError);
      if (lOffset < 0)
        return -1;
      lSelf->fOffset = lOffset;
      return 0;
    }
    case ZIP_SOURCE_TELL: return lSelf->fOffset;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                            ZIP_SOURCE_SUPPORTS, -1);
    default: zip_error_set(&lSelf->fError, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
  }

  // Reads up to pLength bytes at the offset; 0 at the end of the size taken at the open (a
  // file that grew is read as it was). Small reads are served from a buffer of the next
  // cReadAhead bytes: opening an archive reads the local header of every entry, a few
  // bytes each, and one system call per header would cost more than the rest of a listing.
  zip_int64_t Read(void* pData, zip_uint64_t pLength)
  {
    const int64_t lLeft = fSize - fOffset;
    if (lLeft <= 0)
      return 0;
    const size_t lWanted = size_t(std::min<zip_uint64_t>(pLength, zip_uint64_t(lLeft)));
    if (lWanted >= cReadAhead) {
      const ssize_t lRead = ReadAt(pData, lWanted, fOffset);
      if (lRead > 0)
        fOffset += lRead;
      return lRead;
    }
    if (fOffset < fBufferStart || fOffset + int64_t(lWanted) > fBufferStart + int64_t(fBufferLength)) {
      fBuffer.resize(cReadAhead);
      const ssize_t lRead = ReadAt(fBuffer.data(), fBuffer.size(), fOffset);
      if (lRead < 0)
        return lRead;
      fBufferStart = fOffset;
      fBufferLength = size_t(lRead);
    }
    const size_t lServed = std::min(lWanted, fBufferLength - size_t(fOffset - fBufferStart));
    ::memcpy(pData, fBuffer.data() + (fOffset - fBufferStart), lServed);
    fOffset += int64_t(lServed);
    return zip_int64_t(lServed);
  }

  ssize_t ReadAt(void* pData, size_t pLength, int64_t pOffset)
  {
    for (;;) {
      const ssize_t lRead = ::pread(fFd, pData, pLength, off_t(pOffset));
      if (lRead < 0 && errno == EINTR)
        continue;
      if (lRead < 0)
        zip_error_set(&fError, ZIP_ER_READ, errno);
      return lRead;
    }
  }

  static constexpr size_t cReadAhead = size_t(64) * 1024;
  std::vector<char> fBuffer;
  int64_t fBufferStart = 0;
  size_t fBufferLength = 0;
  int fFd;
  int64_t fSize;
  int64_t fOffset = 0;
  zip_error_t fError;
};

// An entry name as stored: valid UTF-8 is text; otherwise code page 437 from Windows hosts,
// bytes (kept exactly by the file-name codec) from every other host. Windows hosts delimit
// with "\\" too. (A name flagged UTF-8 that is not is refused by both readers before.)
QString DecodedEntryName(const QByteArray& pBytes, zip_uint8_t pOpSys)
{
  QString lName = IsValidUtf8(pBytes) || !IsWindowsHost(pOpSys) ? DecodeFileName(pBytes) : DecodeCodePage437(pBytes);
  if (IsWindowsHost(pOpSys))
    lName.replace(cBackslash, cSlash);
  return lName;
}

// The name of entry pIndex of pZip, decoded as above.
QString DecodedEntryName(zip_t* pZip, zip_uint64_t pIndex, zip_uint8_t pOpSys, const QString& pZipPath)
{
  const char* lRaw = zip_get_name(pZip, pIndex, ZIP_FL_ENC_RAW);
  if (lRaw == nullptr)
    throw EZipException(ResStr("\"%1\" is not a valid ZIP file: %2").arg(pZipPath, ZipErrorText(zip_get_error(pZip))));
  return DecodedEntryName(QByteArray(lRaw), pOpSys);
}

// An entry that could not be opened for reading: without a password or with a wrong one
// EOSError 1244 (the password is never part of the text), anything else EZipEntryError.
[[noreturn]] void RaiseEntryOpenError(zip_error_t* pError, const QString& pEntryName)
{
  const int lCode = zip_error_code_zip(pError);
  if (lCode == ZIP_ER_NOPASSWD || lCode == ZIP_ER_WRONGPASSWD)
    throw EOSError(SysErrorMessage(ERROR_NOT_AUTHENTICATED) + QStringLiteral(": ") + pEntryName,
                   ERROR_NOT_AUTHENTICATED);
  throw EZipEntryError(ZipErrorText(pError), pEntryName);
}

struct TZipEntry
{
  zip_uint64_t Index = 0;
  QString Name;
  bool IsFolder = false;
  bool IsLink = false;
  bool IsEncrypted = false;
  // Permission bits for the extracted file; 0 when the archive has none.
  mode_t Permissions = 0;
  zip_uint8_t OpSys = ZIP_OPSYS_UNIX;
  zip_uint32_t ExternalAttributes = 0;
  time_t MTime = 0;
  // The sizes the central directory declares.
  int64_t Size = 0;
  int64_t CompressedSize = 0;

  // The text after the last "/".
  QString LastSegment() const { return Name.mid(Name.lastIndexOf(cSlash) + 1); }
};

// The archive file at pZipPath opened for reading into pFd, pSize its size. Regular files only, opened
// without waiting: a FIFO would wait for a writer. Raises EOSError when it cannot be opened,
// EZipException when it is no regular file.
void OpenArchiveForReading(const QString& pZipPath, TDescriptor& pFd, int64_t& pSize)
{
  const TAtPath lAt(pZipPath);
  if (lAt.Error() != 0)
    RaiseOpenError(pZipPath, lAt.Error());
  struct stat lStat
  {
  };
  pFd.Reset(OpenRegularFileAt(lAt.Dir(), lAt.Name(), &lStat));
  if (pFd.Get() < 0 && errno == EOPNOTSUPP)
    throw EZipException(
        ResStr("\"%1\" is not a valid ZIP file: %2").arg(pZipPath, ResStr("it is not a regular file.")));
  if (pFd.Get() < 0)
    RaiseOpenError(pZipPath, errno);
  pSize = int64_t(lStat.st_size);
}

// The kind of an entry from its name and the host's attributes: folder, link, permissions.
void DescribeEntryKind(TZipEntry& pEntry)
{
  pEntry.IsFolder = pEntry.Name.endsWith(cSlash);
  if (HasUnixMode(pEntry.OpSys)) {
    const mode_t lMode = mode_t(pEntry.ExternalAttributes >> 16);
    pEntry.IsLink = S_ISLNK(lMode) && !pEntry.IsFolder;
    pEntry.Permissions = lMode & 0777;
  }
}

// A name met twice (a folder "a/" and a file "a" included) would make two items of one path,
// and an extraction write one over the other: such an archive is not read.
void RefuseNamesMetTwice(const std::vector<TZipEntry>& pEntries, const QString& pZipPath)
{
  QSet<QString> lNames;
  lNames.reserve(qsizetype(pEntries.size()));
  for (const TZipEntry& lEntry : pEntries) {
    const QString& lName = lEntry.Name;
    const QString lKey = lName.endsWith(cSlash) ? lName.chopped(1) : lName;
    const qsizetype lBefore = lNames.size();
    lNames.insert(lKey);
    if (lNames.size() == lBefore)
      throw EZipException(
          ResStr("\"%1\" holds the entry name \"%2\" more than once; it is not read.").arg(pZipPath, lKey));
  }
}

// An archive opened for reading through the file-name codec; owns the libzip handle.
class TZipReader
{
public:
  // Raises EOSError when the file cannot be opened, EZipException when it is no ZIP file.
  explicit TZipReader(const QString& pZipPath)
      : fPath(pZipPath)
  {
    TDescriptor lFd;
    OpenArchiveForReading(pZipPath, lFd, fFileSize);
    zip_error_t lError;
    zip_error_init(&lError);
    // The source owns the descriptor from here, also when it cannot be made.
    zip_source_t* lSource = TDescriptorZipSource::Create(lFd.Release(), fFileSize, &lError);
    if (lSource != nullptr) {
      fZip = zip_open_from_source(lSource, ZIP_RDONLY, &lError);
      if (fZip == nullptr)
        zip_source_free(lSource);
    }
    if (fZip == nullptr) {
      try {
        RaiseArchiveError(&lError, pZipPath, false);
      } catch (...) {
        zip_error_fini(&lError);
        throw;
      }
    }
    zip_error_fini(&lError);
  }
  ~TZipReader()
  {
    if (fZip != nullptr)
      zip_discard(fZip);
  }
  TZipReader(const TZipReader&) = delete;
  TZipReader& operator=(const TZipReader&) = delete;

  zip_t* Handle() const noexcept { return fZip; }
  const QString& Path() const noexcept { return fPath; }
  int64_t FileSize() const noexcept { return fFileSize; }

  // Raises EZipException when the archive holds more than pMaxEntries entries.
  std::vector<TZipEntry> Entries(int64_t pMaxEntries) const
  {
    const zip_int64_t lCount = zip_get_num_entries(fZip, 0);
    if (lCount > pMaxEntries)
      throw EZipException(ResStr("\"%1\" holds %2 entries, more than the %3 that are extracted.")
                              .arg(fPath, QString::number(lCount), QString::number(pMaxEntries)));
    std::vector<TZipEntry> lEntries;
    lEntries.reserve(size_t(std::max<zip_int64_t>(lCount, 0)));
    for (zip_int64_t i = 0; i < lCount; ++i)
      lEntries.push_back(Entry(zip_uint64_t(i)));
    RefuseNamesMetTwice(lEntries, fPath);
    return lEntries;
  }

  // The content of a small entry (a symbolic link's target).
  QByteArray ReadSmallEntry(const TZipEntry& pEntry) const
  {
    zip_file_t* lFile = zip_fopen_index(fZip, pEntry.Index, 0);
    if (lFile == nullptr)
      throw EZipEntryError(ZipErrorText(zip_get_error(fZip)), pEntry.Name);
    QByteArray lData(cMaxLinkTargetSize + 1, Qt::Uninitialized);
    const zip_int64_t lRead = zip_fread(lFile, lData.data(), zip_uint64_t(lData.size()));
    const QString lError = lRead < 0 ? ZipErrorText(zip_file_get_error(lFile)) : QString();
    zip_fclose(lFile);
    if (lRead < 0)
      throw EZipEntryError(lError, pEntry.Name);
    if (lRead > cMaxLinkTargetSize)
      throw EZipEntryError(ResStr("The target of the symbolic link is too long."), pEntry.Name);
    lData.truncate(qsizetype(lRead));
    return lData;
  }

private:
  TZipEntry Entry(zip_uint64_t pIndex) const
  {
    TZipEntry lEntry;
    lEntry.Index = pIndex;
    zip_uint8_t lOpSys = ZIP_OPSYS_UNIX;
    zip_uint32_t lAttributes = 0;
    if (zip_file_get_external_attributes(fZip, pIndex, 0, &lOpSys, &lAttributes) != 0) {
      lOpSys = ZIP_OPSYS_DOS;
      lAttributes = 0;
    }
    lEntry.OpSys = lOpSys;
    lEntry.ExternalAttributes = lAttributes;
    lEntry.Name = DecodedEntryName(fZip, pIndex, lOpSys, fPath);
    DescribeEntryKind(lEntry);
    zip_stat_t lStat;
    zip_stat_init(&lStat);
    if (zip_stat_index(fZip, pIndex, 0, &lStat) == 0) {
      if (lStat.valid & ZIP_STAT_MTIME)
        lEntry.MTime = lStat.mtime;
      if (lStat.valid & ZIP_STAT_SIZE)
        lEntry.Size = ClampedSize(lStat.size);
      if (lStat.valid & ZIP_STAT_COMP_SIZE)
        lEntry.CompressedSize = ClampedSize(lStat.comp_size);
      if (lStat.valid & ZIP_STAT_ENCRYPTION_METHOD)
        lEntry.IsEncrypted = lStat.encryption_method != ZIP_EM_NONE;
    }
    return lEntry;
  }

  QString fPath;
  int64_t fFileSize = 0;
  zip_t* fZip = nullptr;
};

// --- Safety of entries -----------------------------------------------------------------

QStringList SplitOnAnyDelimiter(const QString& pName)
{
  QString lName = pName;
  lName.replace(cBackslash, cSlash);
  return lName.split(cSlash);
}

// Why the entry name may not be extracted, or "" when it may.
QString UnsafeNameReason(const QString& pName)
{
  if (pName.isEmpty() || FileNameHasNul(pName))
    return ResStr("The entry name is not valid.");
  if (pName.startsWith(cSlash) || pName.startsWith(cBackslash) || TPath::StartsWithDriveLetter(pName))
    return ResStr("The entry name is an absolute path; it is not extracted.");
  const QStringList lSegments = SplitOnAnyDelimiter(pName);
  if (lSegments.contains(QStringLiteral("..")))
    return ResStr("The entry name leads out of the destination folder; it is not extracted.");
  return QString();
}

// A link's target resolved from the link's folder (pFolder, the parts below the
// destination), segment by segment as the system does, with pIsLink telling which paths
// below the destination are links. False when the target is empty or absolute, climbs
// above the destination, or runs into or through a link. Otherwise pResolved is the path
// it names below the destination and pPlain its plain form: the leading ".." segments,
// then names.
bool ResolveLinkTarget(const QStringList& pFolder, const QString& pTarget,
                       const std::function<bool(const QStringList&)>& pIsLink, QStringList& pResolved,
                       QStringList& pPlain)
{
  if (pTarget.isEmpty() || pTarget.startsWith(cSlash) || FileNameHasNul(pTarget))
    return false;
  pResolved = pFolder;
  pPlain.clear();
  for (const QString& lSegment : pTarget.split(cSlash)) {
    if (lSegment.isEmpty() || lSegment == QStringLiteral("."))
      continue;
    if (lSegment != QStringLiteral("..")) {
      pResolved.append(lSegment);
      pPlain.append(lSegment);
      if (pIsLink(pResolved))
        return false;
    } else if (pResolved.isEmpty())
      return false;
    else {
      pResolved.removeLast();
      if (!pPlain.isEmpty() && pPlain.last() != QStringLiteral(".."))
        pPlain.removeLast();
      else
        pPlain.append(lSegment);
    }
  }
  return true;
}

// One entry to extract, with the path it gets below the destination.
struct TPlannedEntry
{
  TZipEntry Entry;
  QStringList Parts;
  // A link's target in its plain form, and the path it names below the destination.
  QByteArray LinkTarget;
  QStringList LinkResolved;

  QString RelativePath() const { return Parts.join(cSlash); }
};

QStringList TargetParts(const TZipEntry& pEntry, bool pKeepFolders)
{
  if (!pKeepFolders) {
    const QString lLast = pEntry.LastSegment();
    return lLast.isEmpty() || lLast == QStringLiteral(".") ? QStringList() : QStringList{lLast};
  }
  QStringList lParts = pEntry.Name.split(cSlash, Qt::SkipEmptyParts);
  lParts.removeAll(QStringLiteral("."));
  return lParts;
}

bool ExpandsTooMuch(int64_t pSize, int64_t pBase)
{
  return pSize > cZipRatioFloorBytes && __int128(pBase) * cZipMaxRatio < __int128(pSize);
}

// Raises EZipException when the planned files break the size limits, as declared.
void CheckSizes(const TZipReader& pReader, const std::vector<TPlannedEntry>& pPlan, const TZipLimits& pLimits)
{
  __int128 lTotal = 0;
  for (const TPlannedEntry& lPlanned : pPlan) {
    const TZipEntry& lEntry = lPlanned.Entry;
    if (lEntry.IsFolder || lEntry.IsLink)
      continue;
    if (ExpandsTooMuch(lEntry.Size, lEntry.CompressedSize))
      throw EZipEntryError(ResStr("The entry expands more than %1 times; it is not extracted.").arg(cZipMaxRatio),
                           lEntry.Name);
    lTotal += lEntry.Size;
  }
  if (lTotal > pLimits.MaxTotalBytes)
    throw EZipException(ResStr("\"%1\" would take more than %2 bytes when extracted; it is not extracted.")
                            .arg(pReader.Path(), QString::number(pLimits.MaxTotalBytes)));
  const int64_t lTotalSize =
      lTotal > std::numeric_limits<int64_t>::max() ? std::numeric_limits<int64_t>::max() : int64_t(lTotal);
  if (ExpandsTooMuch(lTotalSize, pReader.FileSize()))
    throw EZipException(
        ResStr("\"%1\" expands more than %2 times; it is not extracted.").arg(pReader.Path()).arg(cZipMaxRatio));
}

// Checks every entry before anything is written; raises EZipEntryError for the first
// unsafe one, EZipException for an archive beyond pLimits.
std::vector<TPlannedEntry> PlanExtraction(const TZipReader& pReader, const std::vector<TZipEntry>& pEntries,
                                          bool pKeepFolders, const TZipLimits& pLimits)
{
  std::vector<TPlannedEntry> lPlan;
  QSet<QString> lLinks;
  for (const TZipEntry& lEntry : pEntries) {
    const QString lReason = UnsafeNameReason(lEntry.Name);
    if (!lReason.isEmpty())
      throw EZipEntryError(lReason, lEntry.Name);
    TPlannedEntry lPlanned{lEntry, TargetParts(lEntry, pKeepFolders), {}, {}};
    if (lPlanned.Parts.isEmpty())
      continue;
    if (lEntry.IsLink) {
      if (!pLimits.AllowLinks)
        throw EZipEntryError(ResStr("The entry is a symbolic link; links are not extracted here."), lEntry.Name);
      lLinks.insert(lPlanned.RelativePath());
    }
    lPlan.push_back(std::move(lPlanned));
  }
  const auto lIsArchiveLink = [&](const QStringList& pPath) { return lLinks.contains(pPath.join(cSlash)); };
  for (TPlannedEntry& lPlanned : lPlan) {
    for (qsizetype i = 1; i < lPlanned.Parts.size(); ++i)
      if (lLinks.contains(lPlanned.Parts.mid(0, i).join(cSlash)))
        throw EZipEntryError(ResStr("The entry lies behind a symbolic link of the archive; it is not extracted."),
                             lPlanned.Entry.Name);
    if (!lPlanned.Entry.IsLink)
      continue;
    const QString lTarget = DecodeFileName(pReader.ReadSmallEntry(lPlanned.Entry));
    QStringList lPlain;
    if (!ResolveLinkTarget(lPlanned.Parts.mid(0, lPlanned.Parts.size() - 1), lTarget, lIsArchiveLink,
                           lPlanned.LinkResolved, lPlain))
      throw EZipEntryError(
          ResStr("The symbolic link leads out of the destination folder or to another link; it is not extracted."),
          lPlanned.Entry.Name);
    lPlanned.LinkTarget = lPlain.isEmpty() ? QByteArrayLiteral(".") : EncodeFileName(lPlain.join(cSlash));
  }
  CheckSizes(pReader, lPlan, pLimits);
  return lPlan;
}

// --- Writing below the destination ------------------------------------------------------

// Opens the destination folder, creating it and its missing parents (links on the way
// there are followed: the caller chose that path).
int OpenDestination(const QString& pFolder)
{
  const QString lPath = TPath::ExcludeTrailingPathDelimiter(pFolder);
  if (lPath.isEmpty() || FileNameHasNul(lPath))
    throw EOSError::CreateFromCodeWithInfo(ERROR_INVALID_NAME, pFolder);
  int lDir = -1;
  if (const int lError = MakeFolderPath(lPath, 0777, &lDir))
    throw EOSError::CreateFromCodeWithInfo(
        lError == ENOTDIR ? ERROR_DIRECTORY : WindowsErrorFromErrno(lError, TErrnoContext::Directory), pFolder);
  return lDir;
}

// Writes planned entries below the destination and remembers what it created there, so
// that a failed extraction can take it back (Rollback).
class TExtractor
{
public:
  TExtractor(const TZipReader& pReader, const QString& pDestFolder)
      : fReader(pReader)
      , fDestFolder(pDestFolder)
      , fDest(OpenDestination(pDestFolder))
  {
  }

  void Extract(const TPlannedEntry& pEntry)
  {
    TDescriptor lFolder(OpenFolders(pEntry, pEntry.Entry.IsFolder ? pEntry.Parts.size() : pEntry.Parts.size() - 1));
    if (pEntry.Entry.IsFolder)
      return;
    if (pEntry.Entry.IsLink)
      WriteLink(pEntry, lFolder.Get());
    else
      WriteFile(pEntry, lFolder.Get());
  }

  QString TargetPath(const TPlannedEntry& pEntry) const
  {
    return TPath::ExcludeTrailingPathDelimiter(fDestFolder) + cSlash + pEntry.RelativePath();
  }

  // Removes the files, links and folders this extractor created, newest first (a folder
  // that holds anything else stays); errors are ignored.
  void Rollback() noexcept
  {
    for (auto lItem = fCreated.rbegin(); lItem != fCreated.rend(); ++lItem)
      ::unlinkat(fDest.Get(), lItem->Path.constData(), lItem->IsFolder ? AT_REMOVEDIR : 0);
    fCreated.clear();
  }

private:
  // The folder of the first pCount parts, created where missing; never through a link.
  int OpenFolders(const TPlannedEntry& pEntry, qsizetype pCount)
  {
    TDescriptor lDir(::fcntl(fDest.Get(), F_DUPFD_CLOEXEC, 0));
    if (lDir.Get() < 0)
      RaiseWriteError(fDestFolder, errno);
    for (qsizetype i = 0; i < pCount; ++i) {
      const QByteArray lName = EncodeFileName(pEntry.Parts[i]);
      if (::mkdirat(lDir.Get(), lName.constData(), 0777) == 0)
        Created(pEntry, i + 1, true);
      else if (errno != EEXIST)
        RaiseWriteError(TargetPath(pEntry), errno);
      TDescriptor lChild(::openat(lDir.Get(), lName.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      struct stat lStat
      {
      };
      if (lChild.Get() < 0 || ::fstat(lChild.Get(), &lStat) != 0 || !S_ISDIR(lStat.st_mode))
        throw EZipEntryError(
            ResStr("A file or symbolic link in the destination folder is in the way; the entry is not extracted."),
            pEntry.Entry.Name);
      lDir.Reset(lChild.Release());
    }
    return lDir.Release();
  }

  // Records that the first pCount parts of the entry's path were created here.
  void Created(const TPlannedEntry& pEntry, qsizetype pCount, bool pIsFolder)
  {
    fCreated.push_back({EncodeFileName(pEntry.Parts.mid(0, pCount).join(cSlash)), pIsFolder});
  }

  // Opens the file for writing; an existing link in its place is replaced, not followed.
  int CreateTarget(const TPlannedEntry& pEntry, int pFolder, const QByteArray& pName)
  {
    const mode_t lMode = pEntry.Entry.Permissions != 0 ? pEntry.Entry.Permissions : 0666;
    const int lFlags = O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC;
    int lFd = ::openat(pFolder, pName.constData(), lFlags | O_EXCL, lMode);
    if (lFd >= 0) {
      Created(pEntry, pEntry.Parts.size(), false);
      return lFd;
    }
    if (errno == EEXIST)
      lFd = ::openat(pFolder, pName.constData(), lFlags, lMode);
    if (lFd < 0 && errno == ELOOP && ::unlinkat(pFolder, pName.constData(), 0) == 0)
      lFd = ::openat(pFolder, pName.constData(), lFlags | O_EXCL, lMode);
    if (lFd < 0)
      RaiseCreateError(TargetPath(pEntry), errno);
    return lFd;
  }

  void WriteFile(const TPlannedEntry& pEntry, int pFolder)
  {
    zip_file_t* lSource = zip_fopen_index(fReader.Handle(), pEntry.Entry.Index, 0);
    if (lSource == nullptr)
      RaiseEntryOpenError(zip_get_error(fReader.Handle()), pEntry.Entry.Name);
    const QByteArray lName = EncodeFileName(pEntry.Parts.last());
    TDescriptor lTarget;
    try {
      lTarget.Reset(CreateTarget(pEntry, pFolder, lName));
    } catch (...) {
      zip_fclose(lSource);
      throw;
    }
    try {
      Copy(pEntry, lSource, lTarget.Get());
      if (pEntry.Entry.MTime != 0) {
        const timespec lTimes[2] = {{0, UTIME_OMIT}, {pEntry.Entry.MTime, 0}};
        ::futimens(lTarget.Get(), lTimes);
      }
      if (::close(lTarget.Release()) != 0)
        RaiseWriteError(TargetPath(pEntry), errno);
    } catch (...) {
      zip_fclose(lSource);
      ::unlinkat(pFolder, lName.constData(), 0);
      throw;
    }
    zip_fclose(lSource);
  }

  // Copies the entry's data, never more than it declares: one byte beyond is read to find
  // out, and stops the copy before it is written.
  void Copy(const TPlannedEntry& pEntry, zip_file_t* pSource, int pTarget)
  {
    std::vector<char> lBuffer(size_t(256) * 1024);
    int64_t lLeft = pEntry.Entry.Size;
    for (;;) {
      const zip_uint64_t lWanted = std::min<zip_uint64_t>(lBuffer.size(), zip_uint64_t(lLeft) + 1);
      const zip_int64_t lRead = zip_fread(pSource, lBuffer.data(), lWanted);
      if (lRead < 0)
        throw EZipEntryError(ZipErrorText(zip_file_get_error(pSource)), pEntry.Entry.Name);
      if (lRead == 0)
        return;
      if (lRead > lLeft)
        throw EZipEntryError(ResStr("The entry holds more data than it declares; it is not extracted."),
                             pEntry.Entry.Name);
      lLeft -= lRead;
      for (zip_int64_t lDone = 0; lDone < lRead;) {
        const ssize_t lWritten = ::write(pTarget, lBuffer.data() + lDone, size_t(lRead - lDone));
        if (lWritten < 0 && errno == EINTR)
          continue;
        if (lWritten <= 0)
          RaiseWriteError(TargetPath(pEntry), lWritten < 0 ? errno : ENOSPC);
        lDone += lWritten;
      }
    }
  }

  // Raises EZipEntryError when the link's target runs into or through a link that is
  // already in the destination (the archive's own links were checked by the plan).
  void CheckTargetOnDisk(const TPlannedEntry& pEntry)
  {
    TDescriptor lDir(::fcntl(fDest.Get(), F_DUPFD_CLOEXEC, 0));
    for (const QString& lPart : pEntry.LinkResolved) {
      const QByteArray lName = EncodeFileName(lPart);
      struct statx lStat = {};
      if (lDir.Get() < 0 || StatAt(lDir.Get(), lName.constData(), TFollowLinks::No, STATX_TYPE, lStat) != 0)
        return; // nothing there yet
      if (S_ISLNK(lStat.stx_mode))
        throw EZipEntryError(
            ResStr("The symbolic link leads out of the destination folder or to another link; it is not extracted."),
            pEntry.Entry.Name);
      if (!S_ISDIR(lStat.stx_mode))
        return;
      lDir.Reset(::openat(lDir.Get(), lName.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
  }

  void WriteLink(const TPlannedEntry& pEntry, int pFolder)
  {
    CheckTargetOnDisk(pEntry);
    const QByteArray lName = EncodeFileName(pEntry.Parts.last());
    if (::symlinkat(pEntry.LinkTarget.constData(), pFolder, lName.constData()) == 0) {
      Created(pEntry, pEntry.Parts.size(), false);
      return;
    }
    struct statx lStat
    {
    };
    if (errno == EEXIST && StatAt(pFolder, lName.constData(), TFollowLinks::No, STATX_TYPE, lStat) == 0 &&
        !S_ISDIR(lStat.stx_mode) && ::unlinkat(pFolder, lName.constData(), 0) == 0 &&
        ::symlinkat(pEntry.LinkTarget.constData(), pFolder, lName.constData()) == 0)
      return;
    RaiseCreateError(TargetPath(pEntry), errno);
  }

  struct TCreated
  {
    QByteArray Path; // below the destination
    bool IsFolder;
  };

  const TZipReader& fReader;
  QString fDestFolder;
  TDescriptor fDest;
  std::vector<TCreated> fCreated;
};

// --- Writing archives ------------------------------------------------------------------

// A new archive written through the file-name codec; owns the libzip handle and the
// descriptors of deep folders (source files and the archive are named below them).
class TZipWriter
{
public:
  explicit TZipWriter(const QString& pZipPath)
      : fPath(pZipPath)
      , fTarget(std::make_unique<TAtPath>(pZipPath))
  {
    if (fTarget->Error() != 0)
      RaiseCreateError(pZipPath, fTarget->Error());
    int lCode = 0;
    fZip = zip_open(LibZipName(*fTarget).constData(), ZIP_CREATE | ZIP_TRUNCATE, &lCode);
    if (fZip == nullptr) {
      zip_error_t lError;
      zip_error_init_with_code(&lError, lCode);
      try {
        RaiseArchiveError(&lError, pZipPath, true);
      } catch (...) {
        zip_error_fini(&lError);
        throw;
      }
    }
  }
  ~TZipWriter()
  {
    if (fZip != nullptr)
      zip_discard(fZip);
  }
  TZipWriter(const TZipWriter&) = delete;
  TZipWriter& operator=(const TZipWriter&) = delete;

  void AddFile(const QString& pFile, const QString& pEntryName)
  {
    auto lAt = std::make_unique<TAtPath>(pFile);
    TZipItemIdentity lItem;
    zip_source_t* lSource = ItemSource(fZip, pFile, *lAt, lItem);
    const QByteArray lName = EncodeFileName(pEntryName);
    const zip_flags_t lEncoding = IsValidUtf8(lName) ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_GUESS;
    const zip_int64_t lIndex = zip_file_add(fZip, lName.constData(), lSource, lEncoding | ZIP_FL_OVERWRITE);
    if (lIndex < 0) {
      zip_source_free(lSource);
      RaiseArchiveError(zip_get_error(fZip), fPath, true);
    }
    SetItemEntryAttributes(fZip, zip_uint64_t(lIndex), lItem);
    if (lAt->Dir() != AT_FDCWD)
      fDeepSources.push_back(std::move(lAt));
  }

  zip_int64_t EntryCount() const { return zip_get_num_entries(fZip, 0); }

  // Writes the archive. libzip writes no file for an archive without entries, so that one
  // is written here: the end record alone.
  void Close()
  {
    if (EntryCount() == 0) {
      zip_discard(std::exchange(fZip, nullptr));
      WriteEmptyArchive();
      return;
    }
    if (zip_close(fZip) != 0)
      RaiseArchiveError(zip_get_error(fZip), fPath, true);
    fZip = nullptr;
  }

private:
  void WriteEmptyArchive()
  {
    static const char cEndRecord[22] = {'P', 'K', 5, 6};
    TDescriptor lFd(::openat(fTarget->Dir(), fTarget->Name(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (lFd.Get() < 0)
      RaiseCreateError(fPath, errno);
    if (::write(lFd.Get(), cEndRecord, sizeof cEndRecord) != ssize_t(sizeof cEndRecord))
      RaiseWriteError(fPath, errno != 0 ? errno : ENOSPC);
    if (::close(lFd.Release()) != 0)
      RaiseWriteError(fPath, errno);
  }

  QString fPath;
  std::unique_ptr<TAtPath> fTarget;
  std::vector<std::unique_ptr<TAtPath>> fDeepSources;
  zip_t* fZip = nullptr;
};

// The entry name of a zipped file: relative, "/"-delimited, without "." and ".." parts.
QString EntryNameFor(const QString& pFile, bool pStorePaths, bool pKeepDriveLetter)
{
  if (!pStorePaths)
    return TPath::ExtractFileName(pFile);
  const bool lWindowsForm = TPath::IsWindowsForm(pFile);
  QString lName = pKeepDriveLetter && lWindowsForm ? TPath::RemoveDriveIndicatorChar(pFile)
                                                   : TPath::ExtractFullPathWithoutDrive(pFile);
  if (lWindowsForm)
    lName.replace(cBackslash, cSlash);
  QStringList lParts;
  for (const QString& lPart : lName.split(cSlash, Qt::SkipEmptyParts)) {
    if (lPart == QStringLiteral("..")) {
      if (!lParts.isEmpty())
        lParts.removeLast();
    } else if (lPart != QStringLiteral("."))
      lParts.append(lPart);
  }
  return lParts.join(cSlash);
}

Ref<IQivZipFile> TryResolveZipService(const QString& pZipPath)
{
  try {
    return TQivGlobalContainer::Resolve<IQivZipFile>(QString(), QVariantList{pZipPath});
  } catch (const EContainerException&) {
    return nullptr;
  }
}

// --- Entry streams ------------------------------------------------------------------------

// One entry of an archive as a sequential read-only device; owns the archive it reads.
class TZipEntryDevice : public QIODevice
{
public:
  TZipEntryDevice(std::unique_ptr<TZipReader> pReader, zip_file_t* pFile, qint64 pSize)
      : fReader(std::move(pReader))
      , fFile(pFile)
      , fSize(pSize)
  {
    QIODevice::open(QIODevice::ReadOnly);
  }
  ~TZipEntryDevice() override
  {
    QIODevice::close();
    zip_fclose(fFile);
  }

  bool isSequential() const override { return true; }
  qint64 size() const override { return fSize; }
  qint64 bytesAvailable() const override { return fSize - fRead + QIODevice::bytesAvailable(); }

protected:
  // Never more than the entry declares: a read that finds more data fails.
  qint64 readData(char* pData, qint64 pMaxSize) override
  {
    const qint64 lLeft = fSize - fRead;
    char lProbe = 0;
    const bool lProbing = lLeft == 0 && pMaxSize > 0;
    const zip_int64_t lRead =
        lProbing ? zip_fread(fFile, &lProbe, 1) : zip_fread(fFile, pData, zip_uint64_t(std::min(pMaxSize, lLeft)));
    if (lRead < 0) {
      setErrorString(ZipErrorText(zip_file_get_error(fFile)));
      return -1;
    }
    if (lProbing && lRead > 0) {
      setErrorString(ResStr("The entry holds more data than it declares."));
      return -1;
    }
    fRead += lRead;
    return lRead;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

private:
  std::unique_ptr<TZipReader> fReader;
  zip_file_t* fFile;
  qint64 fSize;
  qint64 fRead = 0;
};

// pPathInsideZip empty: the first entry that is neither a folder nor a link.
std::unique_ptr<QIODevice> OpenEntryDevice(const QString& pZipPath, const QString& pPathInsideZip,
                                           const QByteArray& pPassword = QByteArray())
{
  auto lReader = std::make_unique<TZipReader>(pZipPath);
  // The caller reads as much as it wants: no total, but the ratios hold.
  TZipLimits lLimits;
  lLimits.MaxTotalBytes = std::numeric_limits<int64_t>::max();
  const std::vector<TZipEntry> lEntries = lReader->Entries(lLimits.MaxEntries);
  const TZipEntry* lFound = nullptr;
  if (pPathInsideZip.isEmpty()) {
    for (const TZipEntry& lEntry : lEntries)
      if (!lEntry.IsFolder && !lEntry.IsLink) {
        lFound = &lEntry;
        break;
      }
  }
  for (Qt::CaseSensitivity lCase : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
    if (lFound != nullptr || pPathInsideZip.isEmpty())
      break;
    for (const TZipEntry& lEntry : lEntries)
      if (!lEntry.IsFolder && lEntry.Name.compare(pPathInsideZip, lCase) == 0) {
        lFound = &lEntry;
        break;
      }
    if (lFound != nullptr)
      break;
  }
  if (lFound == nullptr)
    return nullptr;
  CheckSizes(*lReader, {TPlannedEntry{*lFound, {}, {}, {}}}, lLimits);
  zip_file_t* lFile = pPassword.isEmpty()
                          ? zip_fopen_index(lReader->Handle(), lFound->Index, 0)
                          : zip_fopen_index_encrypted(lReader->Handle(), lFound->Index, 0, pPassword.constData());
  if (lFile == nullptr)
    RaiseEntryOpenError(zip_get_error(lReader->Handle()), lFound->Name);
  return std::make_unique<TZipEntryDevice>(std::move(lReader), lFile, lFound->Size);
}

} // namespace

// --- Zipping ---------------------------------------------------------------------------------

bool ZipFiles(const QStringList& pFiles, const QString& pZipPath, bool pStorePaths, bool pKeepDriveLetter)
{
  TZipWriter lWriter(TPath::GetUnicodeAPICallPath(pZipPath, true, false));
  for (const QString& lFile : pFiles)
    lWriter.AddFile(TPath::GetUnicodeAPICallPath(lFile, true, false),
                    EntryNameFor(lFile, pStorePaths, pKeepDriveLetter));
  const bool lComplete = lWriter.EntryCount() == pFiles.size();
  lWriter.Close();
  return lComplete;
}

bool ZipSingleFile(const QString& pSourcePath, const QString& pZipPath)
{
  const QString lSource = TPath::GetUnicodeAPICallPath(pSourcePath, true, false);
  const QString lZip = TPath::GetUnicodeAPICallPath(pZipPath, true, false);
  if (Ref<IQivZipFile> lService = TryResolveZipService(lZip)) {
    lService->Add(lSource, TPath::ExtractFileName(lSource));
    lService->Dispose();
    return true;
  }
  if (TFile::GetSize(lSource, false) > cMaxZipSingleFileSize)
    throw EInvalidOperation(ResStr("Files > 4GB can not be zipped using this method."));
  return ZipFiles(QStringList{lSource}, lZip, false, false);
}

bool ZipFileAndDelete(const QString& pSourcePath, const QString& pZipPath)
{
  const QString lTarget = pZipPath.isEmpty() ? pSourcePath + QStringLiteral(".zip") : pZipPath;
  if (TFile::Exists(lTarget))
    TFile::TryDelete(lTarget, false);
  if (!ZipSingleFile(pSourcePath, lTarget))
    return false;
  return TFile::TryDelete(pSourcePath, false) == ERROR_SUCCESS;
}

// --- Extracting --------------------------------------------------------------------------

void UnzipFile(const QString& pZipPath, const QString& pDestFolder, bool pCreateSubdirs, const TZipLimits& pLimits,
               const QString& pFileMask)
{
  const TZipReader lReader(TPath::GetUnicodeAPICallPath(pZipPath, true, true));
  std::vector<TZipEntry> lEntries = lReader.Entries(pLimits.MaxEntries);
  if (!pCreateSubdirs)
    std::erase_if(lEntries, [](const TZipEntry& pEntry) { return pEntry.IsFolder; });
  if (!pFileMask.isEmpty())
    std::erase_if(lEntries,
                  [&](const TZipEntry& pEntry) { return !WildcardMatches(pEntry.Name, pFileMask, cShellMaskRules); });
  const std::vector<TPlannedEntry> lPlan = PlanExtraction(lReader, lEntries, pCreateSubdirs, pLimits);
  TExtractor lExtractor(lReader, TPath::GetUnicodeAPICallPath(pDestFolder, true, true));
  try {
    for (const TPlannedEntry& lEntry : lPlan)
      lExtractor.Extract(lEntry);
  } catch (...) {
    lExtractor.Rollback();
    throw;
  }
}

void ExtractFileFromZip(QString& pExtractedPath, const QString& pZipPath, const QString& pDestFolder,
                        const QString& pFileName, bool pKeepFolders)
{
  pExtractedPath.clear();
  const QString lZip = TPath::GetUnicodeAPICallPath(pZipPath, true, true);
  const QString lDest = TPath::GetUnicodeAPICallPath(pDestFolder, true, true);
  std::unique_ptr<TZipReader> lReader;
  try {
    lReader = std::make_unique<TZipReader>(lZip);
  } catch (const EOSError& lError) {
    EOSError lOpenError(lError.Message() + QStringLiteral(" \"") + lZip + QLatin1Char('"'), ERROR_OPEN_FAILED);
    lOpenError.SetInnerException(std::current_exception());
    throw lOpenError;
  }
  const TZipLimits lLimits;
  std::unique_ptr<TExtractor> lExtractor = std::make_unique<TExtractor>(*lReader, lDest);
  std::vector<TZipEntry> lEntries;
  try {
    lEntries = lReader->Entries(lLimits.MaxEntries);
  } catch (const EZipException& lError) {
    EOSError lEntryError(lError.Message(), ERROR_INVALID_DATA);
    lEntryError.SetInnerException(std::current_exception());
    throw lEntryError;
  }
  for (const TZipEntry& lEntry : lEntries) {
    if (lEntry.IsFolder || lEntry.LastSegment().compare(pFileName, Qt::CaseInsensitive) != 0)
      continue;
    try {
      const std::vector<TPlannedEntry> lPlan = PlanExtraction(*lReader, {lEntry}, pKeepFolders, lLimits);
      if (lPlan.empty())
        break;
      try {
        lExtractor->Extract(lPlan.front());
      } catch (...) {
        lExtractor->Rollback();
        throw;
      }
      pExtractedPath = lExtractor->TargetPath(lPlan.front());
      return;
    } catch (const EZipException& lError) {
      EOSError lEntryError(lError.Message(), ERROR_INVALID_DATA);
      lEntryError.SetInnerException(std::current_exception());
      throw lEntryError;
    }
  }
  throw EOSError(SysErrorMessage(ERROR_FILE_NOT_FOUND) + QStringLiteral(" \"") + pFileName + QLatin1Char('"'),
                 ERROR_FILE_NOT_FOUND);
}

std::unique_ptr<QIODevice> OpenZipEntryStream(const QString& pPath)
{
  if (!TPath::IsZipFilePath(pPath))
    return nullptr;
  const QString lZip = TPath::ExtractZipFilePath(pPath);
  const QString lInside = TPath::ExtractPathInsideZip(pPath);
  if (Ref<IQivZipFile> lService = TryResolveZipService(lZip))
    return lService->OpenStream(lInside);
  return OpenEntryDevice(lZip, lInside);
}

std::unique_ptr<QIODevice> OpenFirstZipEntryStream(const QString& pZipPath)
{
  return OpenEntryDevice(pZipPath, QString());
}

QStringList ZipEntryNames(const QString& pZipPath)
{
  const TZipReader lReader(pZipPath);
  QStringList lNames;
  for (const TZipEntry& lEntry : lReader.Entries(cZipMaxEntries))
    if (!lEntry.IsFolder && !lEntry.IsLink)
      lNames.append(lEntry.Name);
  return lNames;
}

std::unique_ptr<QIODevice> OpenZipEntry(const QString& pZipPath, const QString& pEntryName, const QByteArray& pPassword)
{
  if (pEntryName.isEmpty())
    return nullptr;
  return OpenEntryDevice(pZipPath, pEntryName, pPassword);
}

namespace {

// The file attribute bits of a listed entry (see TZipEntryInfo).
uint32_t ZipEntryAttributes(const TZipEntry& pEntry)
{
  uint32_t lAttributes = pEntry.ExternalAttributes & 0xFFFFu;
  if (HasUnixMode(pEntry.OpSys)) {
    const mode_t lMode = mode_t(pEntry.ExternalAttributes >> 16);
    if (lMode != 0 && (lMode & S_IWUSR) == 0)
      lAttributes |= FILE_ATTRIBUTE_READONLY;
    if (S_ISDIR(lMode))
      lAttributes |= FILE_ATTRIBUTE_DIRECTORY;
  }
  if (pEntry.IsFolder)
    lAttributes |= FILE_ATTRIBUTE_DIRECTORY;
  if (pEntry.IsLink)
    lAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
  if (pEntry.IsEncrypted)
    lAttributes |= FILE_ATTRIBUTE_ENCRYPTED;
  return lAttributes;
}

} // namespace

std::vector<TZipEntryInfo> ListZipEntries(const QString& pZipPath)
{
  // The central directory read directly (Qiv.ZipDirectory), not through libzip's open.
  int64_t lFileSize = 0;
  TDescriptor lFd;
  OpenArchiveForReading(pZipPath, lFd, lFileSize);
  std::vector<TZipDirectoryRecord> lRecords = ReadZipDirectory(lFd.Get(), lFileSize, pZipPath, cZipMaxListedEntries);
  std::vector<TZipEntry> lEntries;
  lEntries.reserve(lRecords.size());
  TDosTimeConverter lTimes;
  for (size_t i = 0; i < lRecords.size(); ++i) {
    const TZipDirectoryRecord& lRecord = lRecords[i];
    TZipEntry& lEntry = lEntries.emplace_back();
    lEntry.Index = zip_uint64_t(i);
    lEntry.OpSys = lRecord.HostSystem;
    lEntry.ExternalAttributes = lRecord.ExternalAttributes;
    lEntry.Name = DecodedEntryName(lRecord.Name, lRecord.HostSystem);
    DescribeEntryKind(lEntry);
    lEntry.MTime = lTimes.ToUnixTime(lRecord.DosDate, lRecord.DosTime);
    lEntry.Size = ClampedSize(lRecord.Size);
    lEntry.CompressedSize = ClampedSize(lRecord.CompressedSize);
    lEntry.IsEncrypted = (lRecord.Flags & 1) != 0;
  }
  RefuseNamesMetTwice(lEntries, pZipPath);
  std::vector<TZipEntryInfo> lInfos;
  lInfos.reserve(lEntries.size());
  for (size_t i = 0; i < lEntries.size(); ++i) {
    TZipEntry& lEntry = lEntries[i];
    const QByteArray& lComment = lRecords[i].Comment;
    const uint32_t lAttributes = ZipEntryAttributes(lEntry);
    lInfos.push_back(TZipEntryInfo{
        std::move(lEntry.Name), IsValidUtf8(lComment) ? QString::fromUtf8(lComment) : DecodeCodePage437(lComment),
        lEntry.IsFolder || (lAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0, lEntry.IsLink, lEntry.IsEncrypted,
        lAttributes, int64_t(lEntry.MTime), lEntry.Size, lEntry.CompressedSize});
  }
  return lInfos;
}

bool IsValidZipFile(const QString& pPath)
{
  try {
    const TZipReader lReader(pPath);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

// --- Updating an archive -----------------------------------------------------------------

struct TZipArchiveUpdate::TState
{
  QString Path;
  std::unique_ptr<TAtPath> Target;
  std::vector<std::unique_ptr<TAtPath>> DeepSources;
  TDeflateAhead Ahead; // its jobs end before the folders above are closed
  zip_t* Zip = nullptr;
  bool Existed = false;

  // The entry of that name: its raw bytes, else its name as the readers decode it (names in
  // code page 437 or with "\" delimiters from Windows hosts). The decoded names are read
  // once, on the first name the raw lookup misses, and kept up to date by every change
  // below: each new name of a large archive misses, and decoding every entry again for each
  // would make adding n files take time in n squared.
  zip_int64_t Locate(const QString& pEntryName) const
  {
    const zip_int64_t lIndex = zip_name_locate(Zip, EncodeFileName(pEntryName).constData(), ZIP_FL_ENC_RAW);
    if (lIndex >= 0)
      return lIndex;
    if (!DecodedKnown) {
      Decoded.clear();
      DecodedOf.clear();
      const zip_int64_t lCount = zip_get_num_entries(Zip, 0);
      for (zip_int64_t i = 0; i < lCount; ++i)
        if (zip_get_name(Zip, zip_uint64_t(i), ZIP_FL_ENC_RAW) != nullptr)
          Named(DecodedName(zip_uint64_t(i)), zip_uint64_t(i));
      DecodedKnown = true;
    }
    const auto lFound = Decoded.constFind(pEntryName);
    return lFound == Decoded.cend() ? -1 : zip_int64_t(lFound.value());
  }
  // The entry at pIndex is now named pName (as the readers decode it). The first entry of a
  // name is the one found, as a walk in index order finds it.
  void Named(const QString& pName, zip_uint64_t pIndex) const
  {
    if (Decoded.contains(pName))
      DecodedTwice = true;
    else
      Decoded.insert(pName, pIndex);
    DecodedOf.insert(pIndex, pName);
  }
  // The entry at pIndex was deleted or is to be renamed. Where two entries shared its
  // decoded name, the names are read again when next needed.
  void Unnamed(zip_uint64_t pIndex) const
  {
    if (!DecodedKnown)
      return;
    const auto lName = DecodedOf.constFind(pIndex);
    if (lName != DecodedOf.cend()) {
      Decoded.remove(lName.value());
      DecodedOf.erase(lName);
    }
    if (DecodedTwice)
      DecodedKnown = DecodedTwice = false;
  }
  // An entry was added at pIndex, or renamed there (a replaced entry keeps its index).
  void Added(zip_uint64_t pIndex) const
  {
    if (DecodedKnown && !DecodedOf.contains(pIndex))
      Named(DecodedName(pIndex), pIndex);
  }
  mutable bool DecodedKnown = false;
  mutable bool DecodedTwice = false;
  mutable QHash<QString, zip_uint64_t> Decoded;
  mutable QHash<zip_uint64_t, QString> DecodedOf;
  QString DecodedName(zip_uint64_t pIndex) const
  {
    zip_uint8_t lOpSys = ZIP_OPSYS_UNIX;
    zip_uint32_t lAttributes = 0;
    if (zip_file_get_external_attributes(Zip, pIndex, 0, &lOpSys, &lAttributes) != 0)
      lOpSys = ZIP_OPSYS_DOS;
    return DecodedEntryName(Zip, pIndex, lOpSys, Path);
  }
  void CheckFree(const QString& pEntryName) const
  {
    if (Locate(pEntryName) >= 0)
      throw EOSError::CreateFromCodeWithInfo(ERROR_ALREADY_EXISTS, pEntryName);
  }
  zip_uint64_t Existing(const QString& pEntryName) const
  {
    const zip_int64_t lIndex = Locate(pEntryName);
    if (lIndex < 0)
      throw EOSError::CreateFromCodeWithInfo(ERROR_FILE_NOT_FOUND, pEntryName);
    return zip_uint64_t(lIndex);
  }
  // pReplace: an entry of that name is replaced by the new one.
  zip_uint64_t Add(const QString& pEntryName, zip_source_t* pSource, bool pReplace)
  {
    const QByteArray lName = EncodeFileName(pEntryName);
    const zip_flags_t lEncoding = IsValidUtf8(lName) ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_GUESS;
    const zip_int64_t lIndex =
        zip_file_add(Zip, lName.constData(), pSource, lEncoding | (pReplace ? ZIP_FL_OVERWRITE : 0));
    if (lIndex < 0) {
      zip_source_free(pSource);
      RaiseArchiveError(zip_get_error(Zip), Path, true);
    }
    Added(zip_uint64_t(lIndex));
    return zip_uint64_t(lIndex);
  }
};

TZipArchiveUpdate::TZipArchiveUpdate(const QString& pZipPath)
    : fState(std::make_unique<TState>())
{
  TState& lState = *fState;
  lState.Path = pZipPath;
  lState.Target = std::make_unique<TAtPath>(TPath::GetUnicodeAPICallPath(pZipPath, true, false));
  if (lState.Target->Error() != 0)
    RaiseOpenError(pZipPath, lState.Target->Error());
  struct statx lStat
  {
  };
  const int lStatError = StatAt(lState.Target->Dir(), lState.Target->Name(), TFollowLinks::No, STATX_TYPE, lStat);
  if (lStatError != 0 && lStatError != ENOENT)
    RaiseOpenError(pZipPath, lStatError);
  lState.Existed = lStatError == 0;
  if (lState.Existed && S_ISLNK(lStat.stx_mode))
    throw EOSError(ResStr("Cannot open file \"%1\". %2").arg(pZipPath, SysErrorMessage(ERROR_CANT_RESOLVE_FILENAME)),
                   ERROR_CANT_RESOLVE_FILENAME);
  if (lState.Existed && !S_ISREG(lStat.stx_mode))
    RaiseOpenError(pZipPath, S_ISDIR(lStat.stx_mode) ? EISDIR : EINVAL);
  int lCode = 0;
  lState.Zip = zip_open(LibZipName(*lState.Target).constData(), lState.Existed ? 0 : ZIP_CREATE | ZIP_EXCL, &lCode);
  if (lState.Zip == nullptr) {
    zip_error_t lError;
    zip_error_init_with_code(&lError, lCode);
    try {
      RaiseArchiveError(&lError, pZipPath, !lState.Existed);
    } catch (...) {
      zip_error_fini(&lError);
      throw;
    }
  }
}

TZipArchiveUpdate::~TZipArchiveUpdate()
{
  fState->Ahead.Stop();
  if (fState->Zip != nullptr)
    zip_discard(fState->Zip);
}

bool TZipArchiveUpdate::Existed() const
{
  return fState->Existed;
}

bool TZipArchiveUpdate::HasEntry(const QString& pEntryName) const
{
  return fState->Locate(pEntryName) >= 0 || fState->Locate(pEntryName + cSlash) >= 0;
}

int64_t TZipArchiveUpdate::EntryModified(const QString& pEntryName) const
{
  const zip_int64_t lIndex = fState->Locate(pEntryName);
  zip_stat_t lStat;
  zip_stat_init(&lStat);
  if (lIndex < 0 || zip_stat_index(fState->Zip, zip_uint64_t(lIndex), 0, &lStat) != 0 ||
      (lStat.valid & ZIP_STAT_MTIME) == 0)
    return -1;
  return int64_t(lStat.mtime);
}

QStringList TZipArchiveUpdate::EntryNames() const
{
  QStringList lNames;
  const zip_int64_t lCount = zip_get_num_entries(fState->Zip, 0);
  for (zip_int64_t i = 0; i < lCount; ++i)
    // Deleted entries keep their place without a name.
    if (zip_get_name(fState->Zip, zip_uint64_t(i), ZIP_FL_ENC_RAW) != nullptr)
      lNames.append(fState->DecodedName(zip_uint64_t(i)));
  return lNames;
}

void TZipArchiveUpdate::DeleteEntry(const QString& pEntryName)
{
  const zip_uint64_t lIndex = fState->Existing(pEntryName);
  if (zip_delete(fState->Zip, lIndex) != 0)
    RaiseArchiveError(zip_get_error(fState->Zip), fState->Path, true);
  fState->Unnamed(lIndex);
}

void TZipArchiveUpdate::RenameEntry(const QString& pEntryName, const QString& pNewName)
{
  const zip_uint64_t lIndex = fState->Existing(pEntryName);
  fState->CheckFree(pNewName);
  const QByteArray lName = EncodeFileName(pNewName);
  if (zip_file_rename(fState->Zip, lIndex, lName.constData(), IsValidUtf8(lName) ? ZIP_FL_ENC_UTF_8 : 0) != 0)
    RaiseArchiveError(zip_get_error(fState->Zip), fState->Path, true);
  fState->Unnamed(lIndex);
  fState->Added(lIndex);
}

TZipItemIdentity TZipArchiveUpdate::AddFile(const QString& pPath, const QString& pEntryName, bool pReplace)
{
  TState& lState = *fState;
  if (!pReplace)
    lState.CheckFree(pEntryName);
  if (const uint32_t lInjected = TFaultInjection::Take(TFaultPoint::Transfer, pPath))
    throw EOSError(ResStr("Cannot open file \"%1\". %2").arg(pPath, SysErrorMessage(lInjected)), lInjected);
  auto lAt = std::make_unique<TAtPath>(TPath::GetUnicodeAPICallPath(pPath, true, false));
  TZipItemIdentity lItem;
  std::shared_ptr<TDeflatedFile> lDeflated;
  zip_source_t* lSource = ItemSource(lState.Zip, pPath, *lAt, lItem, &lState.Ahead, &lDeflated);
  const zip_uint64_t lIndex = lState.Add(pEntryName, lSource, pReplace);
  if (lDeflated)
    lDeflated->Index = lIndex;
  SetItemEntryAttributes(lState.Zip, lIndex, lItem);
  if (lAt->Dir() != AT_FDCWD)
    lState.DeepSources.push_back(std::move(lAt));
  return lItem;
}

void TZipArchiveUpdate::AddFolder(const QString& pEntryName)
{
  TState& lState = *fState;
  lState.CheckFree(pEntryName);
  lState.CheckFree(pEntryName + cSlash);
  const QByteArray lName = EncodeFileName(pEntryName + cSlash);
  const zip_int64_t lIndex =
      zip_dir_add(lState.Zip, lName.constData(), IsValidUtf8(lName) ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_GUESS);
  if (lIndex < 0)
    RaiseArchiveError(zip_get_error(lState.Zip), lState.Path, true);
  // Unix mode of a folder (0755) in the high half, the MS-DOS directory attribute low.
  zip_file_set_external_attributes(lState.Zip, zip_uint64_t(lIndex), 0, ZIP_OPSYS_UNIX,
                                   (zip_uint32_t(S_IFDIR | 0755) << 16) | 0x10);
  lState.Added(zip_uint64_t(lIndex));
}

void TZipArchiveUpdate::AddData(const QString& pEntryName, const QByteArray& pData, bool pReplace)
{
  TState& lState = *fState;
  if (!pReplace)
    lState.CheckFree(pEntryName);
  // The source keeps its own copy of the bytes.
  void* lCopy = ::malloc(size_t(std::max<qsizetype>(pData.size(), 1)));
  if (lCopy == nullptr)
    throw std::bad_alloc();
  ::memcpy(lCopy, pData.constData(), size_t(pData.size()));
  zip_source_t* lSource = zip_source_buffer(lState.Zip, lCopy, zip_uint64_t(pData.size()), 1);
  if (lSource == nullptr) {
    ::free(lCopy);
    RaiseArchiveError(zip_get_error(lState.Zip), lState.Path, true);
  }
  lState.Add(pEntryName, lSource, pReplace);
}

namespace {

// Whether an entry of pZip is left: a deleted one still has its index, without a name.
bool HasLiveEntries(zip_t* pZip)
{
  const zip_int64_t lCount = zip_get_num_entries(pZip, 0);
  for (zip_int64_t lIndex = 0; lIndex < lCount; ++lIndex)
    if (zip_get_name(pZip, zip_uint64_t(lIndex), ZIP_FL_ENC_RAW) != nullptr)
      return true;
  return false;
}

// The archive pPath (pTarget), left without entries, replaced by the end record alone:
// written under a fresh name beside it with the archive's permissions, synced, and renamed
// over it.
void ReplaceByEmptyArchive(const QString& pPath, const TAtPath& pTarget)
{
  static const char cEndRecord[22] = {'P', 'K', 5, 6};
  struct statx lStat
  {
  };
  const int lStatError = StatAt(pTarget.Dir(), pTarget.Name(), TFollowLinks::No, STATX_MODE, lStat);
  if (lStatError != 0)
    RaiseWriteError(pPath, lStatError);
  QString lPartial;
  TDescriptor lFd(TTemporaryFiles::CreateBeside(pPath, lPartial));
  const QByteArray lPartialName = EncodeFileName(lPartial);
  const auto lFail = [&](int pError) {
    ::unlink(lPartialName.constData());
    RaiseWriteError(pPath, pError);
  };
  if (::write(lFd.Get(), cEndRecord, sizeof cEndRecord) != ssize_t(sizeof cEndRecord))
    lFail(errno != 0 ? errno : ENOSPC);
  if (::fchmod(lFd.Get(), lStat.stx_mode & 07777) != 0 || ::fsync(lFd.Get()) != 0)
    lFail(errno);
  if (::close(lFd.Release()) != 0)
    lFail(errno);
  if (::renameat(AT_FDCWD, lPartialName.constData(), pTarget.Dir(), pTarget.Name()) != 0)
    lFail(errno);
}

} // namespace

void TZipArchiveUpdate::Commit()
{
  TState& lState = *fState;
  if (const uint32_t lInjected = TFaultInjection::Take(TFaultPoint::Write, lState.Path))
    throw EOSError(ResStr("Cannot create file \"%1\". %2").arg(lState.Path, SysErrorMessage(lInjected)), lInjected);
  // libzip writes a temporary file beside the archive and renames it over the archive (the
  // rename replaces a link put there meanwhile, never follows it); a failed write removes
  // the temporary file. An archive without entries is no file to libzip: a new one is not
  // written, and one whose last entries went would be removed; it stays, as the end record
  // alone, written the same way.
  if (!HasLiveEntries(lState.Zip)) {
    zip_discard(std::exchange(lState.Zip, nullptr));
    if (lState.Existed)
      ReplaceByEmptyArchive(lState.Path, *lState.Target);
    return;
  }
  // The files are deflated on the pool while zip_close writes the entries one by one.
  lState.Ahead.Start();
  const int lClosed = zip_close(lState.Zip);
  lState.Ahead.Stop();
  if (lClosed != 0)
    RaiseArchiveError(zip_get_error(lState.Zip), lState.Path, true);
  lState.Zip = nullptr;
  TDescriptor lFd(::openat(lState.Target->Dir(), lState.Target->Name(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (lFd.Get() < 0 || ::fsync(lFd.Get()) != 0)
    RaiseWriteError(lState.Path, errno);
  const TAtPath lFolderAt(TPath::GetUnicodeAPICallPath(TPath::ExtractFilePath(lState.Path), true, false));
  TDescriptor lFolder(
      lFolderAt.Error() == 0 ? ::openat(lFolderAt.Dir(), lFolderAt.Name(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1);
  if (lFolder.Get() >= 0)
    ::fsync(lFolder.Get());
}
