// The one door to libvhdi (libvhdi.h is included by Qiv.VhdiFile.cpp alone): a VHD or VHDX
// image opened read-only, with the chain of parents of a differencing disk, whose media
// (the disk the image holds) is read by byte offset.
//
// Every file of the chain is opened without following a final link and checked to be a
// regular file before the library reads a byte of it; the library is handed the opened
// file (/proc/self/fd/N), not the name. A differencing disk's parent is the file the child
// names, resolved relative to the child's folder (a name with a drive letter or an
// absolute path: its last part, in the child's folder); the parent must carry the
// identifier the child records. A chain that leads back into itself or is deeper than
// cMaxParentDepth is refused, and so is a media size beyond cMaxMediaSize.
//
// Reading: once the library has opened and checked a dynamic or differencing VHD (and
// its parents), the disk's blocks are read from its descriptors directly (the library
// asks for each 512-byte sector on its own, some fifteen times slower). The block table
// of every VHD in the chain is read once and checked against the file's size, the block
// size and the disk size the library reported; a chain that does not pass (or holds a
// VHDX) is read through the library alone, as are fixed disks and VHDX. A block's sector
// bitmap is taken bit by bit, one sector each, as the format defines it (the library
// takes a byte that has any bit set for all of its eight sectors).
//
// Threads: any thread. The library's handles read one request at a time; up to
// cMaxReaders requests run at once, each on a set of handles of its own over the same
// checked descriptors. The block reader takes any number of requests at once.
#pragma once

#include "targets/vdisk/Qiv.DiskImage.h"

#include <QString>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <sys/types.h>
#include <vector>

class TVhdiImage : public TDiskImage
{
public:
  // Disks below a child, counting from its parent.
  static constexpr int cMaxParentDepth = 16;
  // The largest disk a VHDX holds (64 TiB); a VHD holds less.
  static constexpr uint64_t cMaxMediaSize = uint64_t(64) << 40;
  // Requests read at once (the table reader keeps up to four in flight).
  static constexpr int cMaxReaders = 4;

  // Opens pPath and its parents. Raises EOSError naming the file: 2/3 when it is missing, 5
  // when it cannot be read, 13 when it is no VHD or VHDX, a damaged one, or its chain of
  // parents is broken, loops or is too deep.
  static std::shared_ptr<TVhdiImage> Open(const QString& pPath);
  ~TVhdiImage() override;
  TVhdiImage(const TVhdiImage&) = delete;
  TVhdiImage& operator=(const TVhdiImage&) = delete;

  const QString& GetPath() const noexcept override { return fPath; }
  uint64_t GetMediaSize() const noexcept override { return fMediaSize; }
  // "VHD" or "VHDX", and "fixed", "dynamic" or "differencing".
  QString GetFormatText() const override;
  // The number of disks below this one (0 for a disk without parent).
  int GetParentCount() const noexcept { return fParentCount; }
  // Reads up to pLength bytes of the media at pOffset: the bytes read (fewer only at the
  // media's end) or -EIO when the library fails (a block outside the file, a broken
  // parent).
  ssize_t ReadAt(void* pBuffer, size_t pLength, uint64_t pOffset) override;
  // ReadAt through the library alone, whatever reader ReadAt takes.
  ssize_t ReadThroughLibrary(void* pBuffer, size_t pLength, uint64_t pOffset);
  // True when ReadAt reads the blocks itself (see the top).
  bool ReadsBlocksDirectly() const noexcept;

  // The library's version text.
  static QString LibraryVersion();

private:
  struct TChain;
  struct TBlockReader;
  // The block readers of the chain, or none when one of its disks did not pass the checks.
  void MakeBlockReaders();
  ssize_t ReadBlocks(size_t pLink, uint8_t* pBuffer, size_t pLength, uint64_t pOffset) const;
  explicit TVhdiImage(std::unique_ptr<TChain> pChain);
  std::unique_ptr<TChain> CopyChain() const;
  // A set of handles for one request, waiting while all are busy; GiveBack returns it.
  TChain* TakeChain();
  void GiveBack(TChain* pChain);

  std::unique_ptr<TChain> fChain; // the checked chain; owns the descriptors
  std::mutex fPoolLock;
  std::condition_variable fPoolChanged;
  std::vector<std::unique_ptr<TChain>> fCopies; // further handles, made when needed
  std::vector<TChain*> fFree;                   // the chains no request reads
  int fCopiesBeingMade = 0;
  bool fCopyFailed = false;
  QString fPath;
  uint64_t fMediaSize = 0;
  int fParentCount = 0;
  std::vector<TBlockReader> fBlockReaders; // one per disk of the chain, the child first
};
