// Read-only access to a file through a movable window mapped into memory (mmap). Hashing
// (32 MiB windows), the duplicate finder and the text content search read files this
// way: they look at the bytes of the current window through WindowPointer, then move
// WindowPosition on until EOF.
//
// - Window offsets are multiples of the allocation granularity (the page size). With
//   AutoAlignOffset (the default) a requested offset is rounded down and the caller skips
//   the difference in the first window.
// - One view of at most WindowSize bytes is mapped at a time; moving the window unmaps
//   the previous view first. An empty window (EOF) leaves the previous view mapped.
// - Bytes of a view must be read through AccessWindow: a file that shrinks while it is
//   mapped turns reads past its new end into an EOSError instead of a crash.
// - An object is used by one thread at a time; independent objects on the same file may
//   be used on different threads.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/threading/Qiv.Threading.h"

#include <QFileDevice>
#include <cstdint>
#include <functional>

// Windows refuses to map an empty file with this code.
constexpr uint32_t ERROR_FILE_INVALID = 1006;

class IMemoryMappedFile : public virtual IInterface
{
public:
  // True when a cancellation indicator was given and it reports a request.
  virtual bool IsCancellationRequested() = 0;
  // The file size in bytes, taken once at construction.
  virtual int64_t Size() = 0;
  // The number of bytes mapped in the current window.
  virtual uint32_t ActualWindowSize() = 0;
  // True when the current window is empty (the window position reached the end).
  virtual bool GetEOF() = 0;
  // The first byte of the current window; nullptr before the first view.
  virtual const uint8_t* WindowPointer() = 0;
  virtual bool ReadOnly() = 0;
};

class IReadOnlyMemoryMappedFile : public virtual IMemoryMappedFile
{
public:
  virtual int64_t WindowPosition() = 0;
  virtual uint32_t WindowSize() = 0;
  virtual bool AutoAlignOffset() = 0;
  // The stream the file is read through; owned by the object when it was built from a
  // handle or given with ownership.
  virtual QFileDevice* FileStream() = 0;
  // Moves the window: an offset at or beyond the end sets the position to the size and
  // EOF (no view is mapped, even when the size is not aligned); the same offset changes
  // nothing; otherwise the window is mapped.
  virtual void SetWindowPosition(int64_t pNewPosition) = 0;
  // A size larger than the file raises EInvalidArgumentValue; otherwise maps again.
  virtual void SetWindowSize(uint32_t pNewWindowSize) = 0;
  // Takes effect at the next mapping.
  virtual void SetAutoAlignOffset(bool pAutoAlignOffset) = 0;
};

// The mapping state: the current view, its size, EOF and the cancellation indicator.
// Destruction unmaps the current view.
class TMemoryMappedFileBase : public TInterfacedObject, public virtual IMemoryMappedFile
{
public:
  ~TMemoryMappedFileBase() override;

  bool IsCancellationRequested() override;
  int64_t Size() override { return fSize; }
  uint32_t ActualWindowSize() override { return fActualWindowSize; }
  bool GetEOF() override { return fEOF; }
  const uint8_t* WindowPointer() override { return fWindowPointer; }
  bool ReadOnly() override { return fReadOnly; }

  // Runs pAccess, which reads bytes of a mapped view. When a read hits a page the file no
  // longer backs (the file shrank) or that cannot be read, pAccess is abandoned where it
  // stands and EOSError 1117 (I/O device error) is raised. pAccess must not own objects
  // that need destruction, nor take locks. Any thread; nests.
  static void AccessWindow(const std::function<void()>& pAccess);

protected:
  TMemoryMappedFileBase() = default;
  // Replaces the current view with pLength bytes of pHandle at pOffset (a multiple of the
  // page size). Raises EOSError; a failed unmap keeps the old view, a failed map leaves
  // no view.
  void MapView(int pHandle, int64_t pOffset, uint32_t pLength);
  void UnmapView();

  uint32_t fActualWindowSize = 0;
  uint8_t* fWindowPointer = nullptr;
  size_t fMappedLength = 0;
  bool fEOF = false;
  bool fReadOnly = true;
  int64_t fSize = 0;
  Ref<ICancellationIndicator> fCancellationIndicator;
};

class TReadOnlyMemoryMappedFile : public TMemoryMappedFileBase, public virtual IReadOnlyMemoryMappedFile
{
public:
  // Maps the file behind an open stream; the first window starts at pPreambleLength
  // (aligned). A window size larger than the file is clipped. An empty file raises
  // EOSError 1006; a stream without descriptor EOSError 6.
  TReadOnlyMemoryMappedFile(QFileDevice* pFileStream, uint32_t pWindowSize, int64_t pPreambleLength, bool pOwnsStream,
                            const Ref<ICancellationIndicator>& pCancellationToken = nullptr);
  // Maps the file of pFileHandle (opened with TFileHandle::Construct and checked); the
  // handle is kept and closed when this object goes, not before.
  TReadOnlyMemoryMappedFile(const Ref<IHandle>& pFileHandle, uint32_t pWindowSize,
                            const Ref<ICancellationIndicator>& pCancellationToken = nullptr);
  ~TReadOnlyMemoryMappedFile() override;

  int64_t WindowPosition() override { return fOffset; }
  uint32_t WindowSize() override { return fWindowSize; }
  bool AutoAlignOffset() override { return fAutoAlignOffset; }
  QFileDevice* FileStream() override { return fStream; }
  void SetWindowPosition(int64_t pNewPosition) override;
  void SetWindowSize(uint32_t pNewWindowSize) override;
  void SetAutoAlignOffset(bool pAutoAlignOffset) override { fAutoAlignOffset = pAutoAlignOffset; }

private:
  void Initialize();
  void MapWindow();
  // An empty window at the end; the previous view stays mapped.
  void SetEndOfFile();

  QFileDevice* fStream = nullptr;
  Ref<IHandle> fHandle;
  int64_t fOffset = 0;
  uint32_t fWindowSize = 0;
  bool fAutoAlignOffset = true;
  uint32_t fAllocationGranularity = 0;
  bool fFreeFileStreamInDestructor = false;
};
