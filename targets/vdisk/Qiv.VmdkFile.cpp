/*
 * Loads libvmdk at run time, opens a single-file VMDK through it and serves the disk's bytes by
 * offset. Open checks the file on its own descriptor, lets the library read the header through
 * that descriptor, refuses layouts it does not handle, and then has the extent opened through a
 * temporary link. What it acquires belongs to the image's THandle, so a refusal thrown at a later
 * step still releases it. ReadAt then works on that handle and on the media size Open stored. Both
 * reach the library through the table from Vmdk, and TVmdkError turns its errors into message
 * text.
 */
#include "targets/vdisk/Qiv.VmdkFile.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/files/Qiv.IO.Files.Temporary.h"
#include "core/files/Qiv.IO.Files.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.Libraries.h"

#include <QByteArray>
#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
// Debian's libvmdk.h declares calls over libbfio handles, whose headers it does not bring;
// this unit uses none of them, so the library's switch for them is turned off first.
#include <libvmdk/features.h>
#undef LIBVMDK_HAVE_BFIO
#include <libvmdk.h>

namespace {

// The entry points of libvmdk this program uses, with the library's own signatures. The
// program does not link the library: only a scan of a VMDK image needs it, so it is
// loaded when a run first opens one.
struct TVmdkLibrary
{
  // decltype takes the type from the header without referring to the function, so the table
  // creates no link dependency. A pointer stays null until Vmdk's loader resolves it, so a new
  // field also needs its own line there.
  decltype(&::libvmdk_error_free) ErrorFree = nullptr;
  decltype(&::libvmdk_error_backtrace_sprint) ErrorBacktraceSprint = nullptr;
  decltype(&::libvmdk_handle_initialize) HandleInitialize = nullptr;
  decltype(&::libvmdk_handle_free) HandleFree = nullptr;
  decltype(&::libvmdk_handle_open) HandleOpen = nullptr;
  decltype(&::libvmdk_handle_close) HandleClose = nullptr;
  decltype(&::libvmdk_handle_get_disk_type) HandleGetDiskType = nullptr;
  decltype(&::libvmdk_handle_get_media_size) HandleGetMediaSize = nullptr;
  decltype(&::libvmdk_handle_get_parent_content_identifier) HandleGetParentContentIdentifier = nullptr;
  decltype(&::libvmdk_handle_get_number_of_extents) HandleGetNumberOfExtents = nullptr;
  decltype(&::libvmdk_handle_get_extent_descriptor) HandleGetExtentDescriptor = nullptr;
  decltype(&::libvmdk_handle_set_extent_data_files_path) HandleSetExtentDataFilesPath = nullptr;
  decltype(&::libvmdk_handle_open_extent_data_files) HandleOpenExtentDataFiles = nullptr;
  decltype(&::libvmdk_handle_read_buffer_at_offset) HandleReadBufferAtOffset = nullptr;
  decltype(&::libvmdk_extent_descriptor_free) ExtentDescriptorFree = nullptr;
  decltype(&::libvmdk_extent_descriptor_get_type) ExtentDescriptorGetType = nullptr;
  decltype(&::libvmdk_extent_descriptor_get_utf8_filename_size) ExtentDescriptorGetUtf8FilenameSize = nullptr;
  decltype(&::libvmdk_extent_descriptor_get_utf8_filename) ExtentDescriptorGetUtf8Filename = nullptr;
};

// The process's copy of the library, loaded on the first call from any thread; raises an
// EOSError with the loader's reason when it cannot be (every later call answers the same).
const TVmdkLibrary& Vmdk()
{
  // A function-local static is initialised once even when threads race here, and it keeps a
  // failure as well as a success. Being a plain pointer it has no destructor, so nothing is torn
  // down here at exit while an image may still need the table.
  static const TLoadedLibrary<TVmdkLibrary>* const sLoaded =
      LoadLibraryTable<TVmdkLibrary>(KORVALIN_LIBVMDK_SONAME, [](void* pHandle, TVmdkLibrary& pTable, QString& pError) {
        // The && chain stops at the first entry that cannot be resolved and leaves the later ones
        // null. The name and the field in each line must belong together.
        return ResolveLibraryEntry(pHandle, "libvmdk_error_free", pTable.ErrorFree, pError) &&
               ResolveLibraryEntry(pHandle, "libvmdk_error_backtrace_sprint", pTable.ErrorBacktraceSprint, pError) &&
               ResolveLibraryEntry(pHandle, "libvmdk_handle_initialize", pTable.HandleInitialize, pError) &&
               ResolveLibraryEntry(pHandle, "libvmdk_handle_free", pTable.HandleFree, pError) &&
               ResolveLibraryEntry(pHandle, "libvmdk_handle_open", pTable.HandleOpen, pError) &&
               ResolveLibraryEntry(pHandle, "libvmdk_handle_close", pTable.HandleClose, pError) &&
               ResolveLibraryEntry(pHandle, "libvmdk_handle_get_disk_type", pTable.HandleGetDiskType, pError) &&
               ResolveLibraryEntry(pHandle, "libvmdk_handle_get_media_size", pTable.HandleGetMediaSize, pError) &&
               ResolveLibraryEntry(pHandle, "libvmdk_handle_get_parent_content_identifier",
                                   pTable.HandleGetParentContentIdentifier, pError) &&
               ResolveLibraryEntry(pHandle, "libvmdk_handle_get_number_of_extents", pTable.HandleGetNumberOfExtents,
                                   pError) &&
               ResolveLibraryEntry(pHandle, "libvmdk_handle_get_extent_descriptor", pTable.HandleGetExtentDescriptor,
                                   pError) &&
               ResolveLibraryEntry(pHandle, "libvmdk_handle_set_extent_data_files_path",
                                   pTable.HandleSetExtentDataFilesPath, pError) &&
               ResolveLibraryEntry(pHandle, "libvmdk_handle_open_extent_data_files", pTable.HandleOpenExtentDataFiles,
                                   pError) &&
               ResolveLibraryEntry(pHandle, "libvmdk_handle_read_buffer_at_offset", pTable.HandleReadBufferAtOffset,
                                   pError) &&
               ResolveLibraryEntry(pHandle, "libvmdk_extent_descriptor_free", pTable.ExtentDescriptorFree, pError) &&
               ResolveLibraryEntry(pHandle, "libvmdk_extent_descriptor_get_type", pTable.ExtentDescriptorGetType,
                                   pError) &&
               ResolveLibraryEntry(pHandle, "libvmdk_extent_descriptor_get_utf8_filename_size",
                                   pTable.ExtentDescriptorGetUtf8FilenameSize, pError) &&
               ResolveLibraryEntry(pHandle, "libvmdk_extent_descriptor_get_utf8_filename",
                                   pTable.ExtentDescriptorGetUtf8Filename, pError);
      });
  // A partly filled table never leaves this function: callers use its pointers without testing
  // them for null.
  if (!sLoaded->Complete)
    throw EOSError(QStringLiteral("The virtual disk library cannot be loaded: %1").arg(sLoaded->Error),
                   ERROR_MOD_NOT_FOUND);
  return sLoaded->Table;
}

// Owns one error of the library.
struct TVmdkError
{
  libvmdk_error_t* Error = nullptr;
  // Error is non-null only after a library call has set it, so the table is already loaded and
  // Vmdk() cannot raise out of this destructor.
  ~TVmdkError()
  {
    if (Error)
      Vmdk().ErrorFree(&Error);
  }
  // Reduces the library's backtrace to one line for a message. For example "libvmdk_handle_open:
  // unable to open file.\n…" becomes "unable to open file": the first line is kept, the function
  // name up to the first ": " is cut, and the final dots are dropped. Without an error the text is
  // empty.
  QString Text() const
  {
    if (!Error)
      return QString();
    char lBuffer[4096] = {};
    Vmdk().ErrorBacktraceSprint(Error, lBuffer, sizeof(lBuffer));
    QString lLine = QString::fromUtf8(lBuffer).section(u'\n', 0, 0).trimmed();
    if (lLine.startsWith(QStringLiteral("libvmdk_")) && lLine.contains(QStringLiteral(": ")))
      lLine = lLine.section(QStringLiteral(": "), 1);
    while (lLine.endsWith(u'.'))
      lLine.chop(1);
    return lLine;
  }
};

// Throws in every case, which is why Open goes on after a call to it without a return. The message
// reads "<path>: <reason>"; the default code is for bad content, and callers pass another for
// system errors and unsupported kinds.
[[noreturn]] void RefuseVmdk(const QString& pPath, const QString& pWhy, uint32_t pCode = ERROR_INVALID_DATA)
{
  throw EOSError(QStringLiteral("%1: %2").arg(pPath, pWhy), pCode);
}

// The kinds of VMDK whose whole disk lies in the one file.
QString KindText(int pDiskType)
{
  // An empty text stands for every other disk type, and Open refuses the image on it. A kind added
  // here is thereby accepted by that check, but must still pass the single sparse extent checks
  // that follow.
  switch (pDiskType) {
  case LIBVMDK_DISK_TYPE_MONOLITHIC_SPARSE: return QStringLiteral("monolithic sparse");
  case LIBVMDK_DISK_TYPE_STREAM_OPTIMIZED: return QStringLiteral("stream-optimised");
  default: return QString();
  }
}

// A folder of ours and the one link in it, removed when this ends.
struct TExtentFolder
{
  QByteArray Folder;
  QByteArray Link;
  // The link goes first, because rmdir removes only an empty folder. An empty member means that
  // step was never reached, so this also cleans up correctly when Open throws halfway.
  ~TExtentFolder()
  {
    if (!Link.isEmpty())
      ::unlink(Link.constData());
    if (!Folder.isEmpty())
      ::rmdir(Folder.constData());
  }
};

} // namespace

// What an open image holds: the file descriptor and the library's handle. Each member starts in a
// state the destructor skips, so the object can be destroyed after any step of Open.
struct TVmdkImage::THandle
{
  int Fd = -1;
  libvmdk_handle_t* Handle = nullptr;
  // Set once HandleOpen has succeeded, so that a handle that was merely initialised is freed
  // without being closed.
  bool Opened = false;
  bool ExtentsOpened = false;
  ~THandle()
  {
    // Teardown runs in reverse: close the library's handle, free it, then close the descriptor
    // that its /proc path refers to. Errors are not asked for, since a destructor has nobody to
    // report them to.
    if (Handle) {
      if (Opened)
        Vmdk().HandleClose(Handle, nullptr);
      Vmdk().HandleFree(&Handle, nullptr);
    }
    if (Fd >= 0)
      ::close(Fd);
  }
};

// The order of the steps matters: the file is checked before the library sees it, the kind, parent
// and extent are checked before the extent's data is opened, and the media size is asked for last.
// Each failure leaves through RefuseVmdk, and the destructors of the locals undo what was done.
std::shared_ptr<TVmdkImage> TVmdkImage::Open(const QString& pPath)
{
  // The constructor is private, so std::make_shared could not call it.
  std::shared_ptr<TVmdkImage> lImage(new TVmdkImage());
  lImage->fPath = pPath;
  lImage->fHandle = std::make_unique<THandle>();
  THandle& lHandle = *lImage->fHandle;
  lHandle.Fd = TFile::OpenReadHandle(pPath, false);
  if (lHandle.Fd < 0) {
    // The code is fetched before anything else runs, as a later system call could replace it.
    const uint32_t lCode = GetLastError();
    RefuseVmdk(pPath, SysErrorMessage(lCode), lCode);
  }
  struct stat lStat
  {
  };
  // The check is made on the descriptor, not the path, so it holds for the very file read later
  // even if the name is pointed elsewhere meanwhile.
  if (::fstat(lHandle.Fd, &lStat) != 0) {
    const uint32_t lCode = WindowsErrorFromErrno(errno);
    RefuseVmdk(pPath, SysErrorMessage(lCode), lCode);
  }
  if (!S_ISREG(lStat.st_mode))
    RefuseVmdk(pPath, QStringLiteral("not a regular file"));
  // Loaded only after the file checks, so a missing or unreadable file is reported as such even
  // where the library is absent.
  const TVmdkLibrary& lLibrary = Vmdk();
  TVmdkError lError;
  if (lLibrary.HandleInitialize(&lHandle.Handle, &lError.Error) != 1)
    RefuseVmdk(pPath, lError.Text(), ERROR_OUTOFMEMORY);
  // The library opens the descriptor's file, not the name again.
  const QByteArray lProcPath = "/proc/self/fd/" + QByteArray::number(lHandle.Fd);
  // With descriptor 7 the library is given "/proc/self/fd/7". The descriptor must therefore stay
  // open while the library may still open that path, which includes the extent's link below.
  if (lLibrary.HandleOpen(lHandle.Handle, lProcPath.constData(), LIBVMDK_OPEN_READ, &lError.Error) != 1)
    RefuseVmdk(pPath, QStringLiteral("no VMDK disk image, or a damaged one (%1)").arg(lError.Text()));
  lHandle.Opened = true;
  int lDiskType = 0;
  if (lLibrary.HandleGetDiskType(lHandle.Handle, &lDiskType, &lError.Error) != 1)
    RefuseVmdk(pPath, lError.Text());
  lImage->fFormatText = KindText(lDiskType);
  if (lImage->fFormatText.isEmpty())
    RefuseVmdk(pPath,
               QStringLiteral("a VMDK disk whose data lies in other files or on a device; only VMDK disks held in one "
                              "file (monolithic sparse, stream-optimised) are read"),
               ERROR_NOT_SUPPORTED);
  lImage->fFormatText = QStringLiteral("VMDK, ") + lImage->fFormatText;
  // 0xFFFFFFFF is the VMDK format's value for "no parent", so the variable starts with it and only
  // a different value reported by the library refuses the disk.
  uint32_t lParent = 0xFFFFFFFF;
  if (lLibrary.HandleGetParentContentIdentifier(lHandle.Handle, &lParent, nullptr) == 1 && lParent != 0xFFFFFFFF)
    RefuseVmdk(pPath, QStringLiteral("a VMDK disk with a parent disk; only VMDK disks without one are read"),
               ERROR_NOT_SUPPORTED);
  int lExtents = 0;
  if (lLibrary.HandleGetNumberOfExtents(lHandle.Handle, &lExtents, &lError.Error) != 1 || lExtents != 1)
    RefuseVmdk(pPath, QStringLiteral("a VMDK disk of %1 extents; only a disk held in one file is read").arg(lExtents),
               ERROR_NOT_SUPPORTED);
  libvmdk_extent_descriptor_t* lExtent = nullptr;
  if (lLibrary.HandleGetExtentDescriptor(lHandle.Handle, 0, &lExtent, &lError.Error) != 1 || !lExtent)
    RefuseVmdk(pPath, lError.Text());
  int lExtentType = 0;
  size_t lNameSize = 0;
  QByteArray lName;
  // The size counts the closing NUL, so a usable name needs at least 2. "disk.vmdk" reports 10:
  // ten bytes are fetched, then the truncation below leaves 9. The limit of 4096 keeps a size
  // taken from the image from driving a large allocation.
  const bool lDescribed = lLibrary.ExtentDescriptorGetType(lExtent, &lExtentType, nullptr) == 1 &&
                          lLibrary.ExtentDescriptorGetUtf8FilenameSize(lExtent, &lNameSize, nullptr) == 1 &&
                          lNameSize > 1 && lNameSize <= 4096;
  if (lDescribed) {
    lName.resize(qsizetype(lNameSize));
    if (lLibrary.ExtentDescriptorGetUtf8Filename(lExtent, reinterpret_cast<uint8_t*>(lName.data()), lNameSize,
                                                 nullptr) != 1)
      lName.clear();
    lName.truncate(qsizetype(qstrnlen(lName.constData(), size_t(lName.size()))));
  }
  // Freed before the checks, because they throw and nothing else owns the descriptor; type and
  // name have been copied out by now.
  lLibrary.ExtentDescriptorFree(&lExtent, nullptr);
  // The library looks for the extent by the descriptor's name in the folder it is given:
  // a plain name, found there as a link of ours to the checked descriptor.
  if (!lDescribed || lExtentType != LIBVMDK_EXTENT_TYPE_SPARSE || lName.isEmpty() || lName.contains('/') ||
      lName == "." || lName == "..")
    RefuseVmdk(pPath, QStringLiteral("a VMDK disk whose extent is not the file itself"), ERROR_NOT_SUPPORTED);
  {
    // The block limits the folder's life: link and folder go at its closing brace, or when a
    // refusal throws, and the extent must be open by then. The name has no slash and is no dot
    // name, so the link lies directly in the folder.
    TExtentFolder lFolder;
    lFolder.Folder = EncodeFileName(TTemporaryFiles::CreateFreshFolder());
    const QByteArray lLink = lFolder.Folder + lName;
    if (::symlink(lProcPath.constData(), lLink.constData()) != 0) {
      const uint32_t lCode = WindowsErrorFromErrno(errno);
      RefuseVmdk(pPath, QStringLiteral("its extent cannot be opened: %1").arg(SysErrorMessage(lCode)), lCode);
    }
    // Recorded only once the link exists, so the destructor unlinks nothing this call did not
    // create.
    lFolder.Link = lLink;
    // The folder has to be set before the extent is opened, since that is where the library looks
    // for it.
    if (lLibrary.HandleSetExtentDataFilesPath(lHandle.Handle, lFolder.Folder.constData(), size_t(lFolder.Folder.size()),
                                              &lError.Error) != 1 ||
        lLibrary.HandleOpenExtentDataFiles(lHandle.Handle, &lError.Error) != 1)
      RefuseVmdk(pPath, QStringLiteral("no VMDK disk image, or a damaged one (%1)").arg(lError.Text()));
  }
  size64_t lMediaSize = 0;
  if (lLibrary.HandleGetMediaSize(lHandle.Handle, &lMediaSize, &lError.Error) != 1)
    RefuseVmdk(pPath, lError.Text());
  // The limit is 64 TiB, 2^46 bytes, so each offset ReadAt passes on fits the signed off64_t.
  if (lMediaSize == 0 || lMediaSize > cMaxMediaSize)
    RefuseVmdk(pPath, QStringLiteral("a disk of %1 bytes (at most %2 are read)").arg(lMediaSize).arg(cMaxMediaSize));
  lImage->fMediaSize = lMediaSize;
  return lImage;
}

// Defined here because unique_ptr needs the complete THandle to delete it, and the header only
// declares that type.
TVmdkImage::~TVmdkImage() = default;

// Returns the bytes read, 0 at or past the end, or -EIO. A failure after some pieces were read
// also gives -EIO, so the buffer's content then does not count.
ssize_t TVmdkImage::ReadAt(void* pBuffer, size_t pLength, uint64_t pOffset)
{
  if (pOffset >= fMediaSize)
    return 0;
  // The test above keeps this subtraction from wrapping. On a disk of 1000 bytes, 200 asked for at
  // 900 become 100.
  pLength = size_t(std::min<uint64_t>(pLength, fMediaSize - pOffset));
  std::lock_guard lGuard(fReadLock);
  TVmdkError lError;
  size_t lDone = 0;
  while (lDone < pLength) {
    const ssize_t lRead = Vmdk().HandleReadBufferAtOffset(fHandle->Handle, static_cast<uint8_t*>(pBuffer) + lDone,
                                                          pLength - lDone, off64_t(pOffset + lDone), &lError.Error);
    if (lRead < 0)
      return -EIO;
    // The library had no more to give: the loop ends with a short count instead of spinning.
    if (lRead == 0)
      break;
    lDone += size_t(lRead);
  }
  return ssize_t(lDone);
}
