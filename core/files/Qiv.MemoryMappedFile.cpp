/*
 * Maps a file read-only one window at a time, and turns a fault while reading a mapped page into
 * an EOSError. Constructing the reader checks the stream, takes the file size and maps a first
 * window; later changes of position or size go through MapWindow, which aligns the offset, limits
 * the length and has the base class swap the view. Offset, window length and end-of-file flag
 * change together, so a caller sees an empty window at the end of the file. Reads of the window
 * belong inside AccessWindow, since the SIGBUS handler can return control only to a thread that
 * has a guard set.
 */
#include "core/files/Qiv.MemoryMappedFile.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/threading/Qiv.SysUtils.h"
#include "platform/Platform.Errors.h"

#include <QFile>
#include <algorithm>
#include <csetjmp>
#include <csignal>
#include <mutex>
#include <sys/mman.h>

namespace {

// ---- Guarded reads of mapped pages ---------------------------------------------------------
// A read of a page that the file no longer backs raises SIGBUS. While a thread runs inside
// AccessWindow, the handler jumps back to it; elsewhere the signal goes to the handler that
// was installed before (or ends the process, as it would without this one).

struct TAccessGuard
{
  sigjmp_buf Env;
  // The guard that was active when this one was set, so that nested AccessWindow calls on one
  // thread unwind one level at a time.
  TAccessGuard* Outer;
};

// Per thread, because a fault is delivered to the thread that caused it and must jump into that
// thread's own stack.
thread_local TAccessGuard* tAccessGuard = nullptr;
struct sigaction gPreviousBusAction;
std::once_flag gBusHandlerInstalled;

void OnBusError(int pSignal, siginfo_t* pInfo, void* pContext)
{
  if (TAccessGuard* lGuard = tAccessGuard)
    siglongjmp(lGuard->Env, 1);
  // SA_SIGINFO decides which of the two handler members is the valid one.
  if ((gPreviousBusAction.sa_flags & SA_SIGINFO) && gPreviousBusAction.sa_sigaction) {
    gPreviousBusAction.sa_sigaction(pSignal, pInfo, pContext);
    return;
  }
  if (gPreviousBusAction.sa_handler != SIG_DFL && gPreviousBusAction.sa_handler != SIG_IGN) {
    gPreviousBusAction.sa_handler(pSignal);
    return;
  }
  // The faulting read runs again after the return and then ends the process as usual.
  ::signal(pSignal, SIG_DFL);
}

void InstallBusHandler()
{
  // Once only: a second installation would save OnBusError as its own predecessor, and an
  // unguarded fault would then call it without end.
  std::call_once(gBusHandlerInstalled, [] {
    struct sigaction lAction = {};
    lAction.sa_sigaction = &OnBusError;
    lAction.sa_flags = SA_SIGINFO;
    sigemptyset(&lAction.sa_mask);
    ::sigaction(SIGBUS, &lAction, &gPreviousBusAction);
  });
}

[[noreturn]] void RaiseLastOSErrorFromErrno(int pErrno)
{
  throw EOSError::CreateFromCodeWithInfo(SetLastErrorFromErrno(pErrno), QString());
}

} // namespace

// ---- TMemoryMappedFileBase ----------------------------------------------------------------

TMemoryMappedFileBase::~TMemoryMappedFileBase()
{
  if (fWindowPointer)
    ::munmap(fWindowPointer, fMappedLength);
}

bool TMemoryMappedFileBase::IsCancellationRequested()
{
  return fCancellationIndicator && fCancellationIndicator->IsCancellationRequested();
}

// Runs pAccess with a guard set. A fault leaves pAccess by a jump, which runs no destructors in
// the frames it skips, so pAccess should do plain reads and hold nothing that needs releasing.
void TMemoryMappedFileBase::AccessWindow(const std::function<void()>& pAccess)
{
  InstallBusHandler();
  TAccessGuard lGuard;
  lGuard.Outer = tAccessGuard;
  // The nonzero second argument saves the signal mask. SIGBUS is blocked while its handler runs,
  // and the jump must unblock it again or the next fault would end the process.
  if (sigsetjmp(lGuard.Env, 1) != 0) {
    tAccessGuard = lGuard.Outer;
    SetLastError(ERROR_IO_DEVICE);
    throw EOSError::CreateFromCodeWithInfo(ERROR_IO_DEVICE, QString());
  }
  tAccessGuard = &lGuard;
  try {
    pAccess();
  } catch (...) {
    tAccessGuard = lGuard.Outer;
    throw;
  }
  tAccessGuard = lGuard.Outer;
}

void TMemoryMappedFileBase::UnmapView()
{
  if (!fWindowPointer)
    return;
  if (::munmap(fWindowPointer, fMappedLength) != 0)
    RaiseLastOSErrorFromErrno(errno);
  fWindowPointer = nullptr;
  fMappedLength = 0;
}

// The old view goes first, so an object holds one view at most; if mmap fails, it holds none.
void TMemoryMappedFileBase::MapView(int pHandle, int64_t pOffset, uint32_t pLength)
{
  UnmapView();
  void* lView = ::mmap(nullptr, pLength, PROT_READ, MAP_SHARED, pHandle, static_cast<off_t>(pOffset));
  if (lView == MAP_FAILED)
    RaiseLastOSErrorFromErrno(errno);
  fWindowPointer = static_cast<uint8_t*>(lView);
  fMappedLength = pLength;
}

// ---- TReadOnlyMemoryMappedFile ------------------------------------------------------------

TReadOnlyMemoryMappedFile::TReadOnlyMemoryMappedFile(QFileDevice* pFileStream, uint32_t pWindowSize,
                                                     int64_t pPreambleLength, bool pOwnsStream,
                                                     const Ref<ICancellationIndicator>& pCancellationToken)
    : fStream(pFileStream)
    , fHandle(TFileHandle::InvalidHandle())
    , fOffset(pPreambleLength)
    , fWindowSize(pWindowSize)
    , fFreeFileStreamInDestructor(pOwnsStream)
{
  fCancellationIndicator = pCancellationToken;
  try {
    Initialize();
  } catch (...) {
    // The destructor does not run for a constructor that throws, so an owned stream is deleted
    // here, also on failure.
    if (fFreeFileStreamInDestructor)
      delete fStream;
    throw;
  }
}

TReadOnlyMemoryMappedFile::TReadOnlyMemoryMappedFile(const Ref<IHandle>& pFileHandle, uint32_t pWindowSize,
                                                     const Ref<ICancellationIndicator>& pCancellationToken)
    : fHandle(pFileHandle)
    , fWindowSize(pWindowSize)
    , fFreeFileStreamInDestructor(true)
{
  fCancellationIndicator = pCancellationToken;
  auto* lFile = new QFile();
  fStream = lFile;
  try {
    pFileHandle->CheckValid();
    // DontCloseHandle leaves the descriptor to pFileHandle; deleting the QFile does not close it.
    if (!lFile->open(pFileHandle->GetHandle(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
      throw EOSError::CreateFromCodeWithInfo(ERROR_INVALID_HANDLE, QString());
    Initialize();
  } catch (...) {
    delete fStream;
    throw;
  }
}

TReadOnlyMemoryMappedFile::~TReadOnlyMemoryMappedFile()
{
  fHandle->Dispose();
  if (fFreeFileStreamInDestructor)
    delete fStream;
  fStream = nullptr;
}

void TReadOnlyMemoryMappedFile::Initialize()
{
  fEOF = false;
  fAutoAlignOffset = true;
  fReadOnly = true;
  if (!fStream || fStream->handle() < 0)
    throw EOSError::CreateFromCodeWithInfo(ERROR_INVALID_HANDLE, QString());
  fSize = fStream->size();
  fAllocationGranularity = TSystem::GetMemoryAllocationGranularity();
  if (fAllocationGranularity == 0xFFFFFFFFu || fAllocationGranularity == 0)
    RaiseLastOSErrorFromErrno(errno);
  // No mapping of an empty file, as on Windows.
  if (fSize == 0) {
    SetLastError(ERROR_FILE_INVALID);
    throw EOSError::CreateFromCodeWithInfo(ERROR_FILE_INVALID, QString());
  }
  MapWindow();
}

void TReadOnlyMemoryMappedFile::MapWindow()
{
  if (!fStream)
    throw EUnknownValueException(QStringLiteral("File Stream not set. Function not allowed if page file is used."));
  // At the end, the window is empty: aligning would map the tail of the file again.
  if (fOffset >= fSize) {
    SetEndOfFile();
    return;
  }
  // mmap needs an aligned offset, so fOffset itself moves back. With a granularity of 4096, a file
  // of 12000 bytes and a window size of 4096, offset 10000 becomes 8192 and the window is the
  // remaining 3808 bytes.
  const int64_t lRemainder = fOffset % fAllocationGranularity;
  if (lRemainder != 0) {
    if (!fAutoAlignOffset)
      throw EInvalidArgumentValue(QStringLiteral("fOffset"), QString::number(fOffset),
                                  QStringLiteral("The offset must be a multiple of the allocation granularity. "
                                                 "You maybe want to set AutoAlignOffset to true."));
    fOffset -= lRemainder;
  }
  const int64_t lLength = std::clamp<int64_t>(fSize - fOffset, 0, fWindowSize);
  fActualWindowSize = static_cast<uint32_t>(lLength);
  if (lLength == 0) {
    fEOF = true;
    return;
  }
  MapView(fStream->handle(), fOffset, fActualWindowSize);
  fEOF = false;
}

void TReadOnlyMemoryMappedFile::SetEndOfFile()
{
  fOffset = fSize;
  fActualWindowSize = 0;
  fEOF = true;
}

void TReadOnlyMemoryMappedFile::SetWindowPosition(int64_t pNewPosition)
{
  // fOffset holds the aligned position, so asking again for an unaligned one maps the window anew.
  if (pNewPosition == fOffset)
    return;
  if (pNewPosition > fSize) {
    SetEndOfFile();
    return;
  }
  fOffset = pNewPosition;
  MapWindow();
}

void TReadOnlyMemoryMappedFile::SetWindowSize(uint32_t pNewWindowSize)
{
  if (static_cast<int64_t>(pNewWindowSize) > fSize)
    throw EInvalidArgumentValue(QStringLiteral("pNewWindowSize"), QString::number(pNewWindowSize),
                                QStringLiteral("Window size larger than file."));
  // The requested size is kept even where the end of the file shortens the current window, so a
  // later move back gets the full size again.
  fWindowSize = pNewWindowSize;
  MapWindow();
}
