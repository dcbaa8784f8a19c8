// The one door to libiso9660 (cdio/iso9660.h is included by Qiv.IsoImage.cpp alone): an
// ISO image opened read-only, and the tree of its file system read once.
//
// The image file is opened without following a final link and checked to be a regular file
// before a byte of it is read; the library is handed the opened file (/proc/self/fd/N), not
// the name. As a disk (TDiskImage) the image is its own media: its bytes as they lie in the
// file. Open checks the primary volume descriptor and the size the volume records: an image
// shorter than that is cut short and refused.
//
// The tree: Rock Ridge names, modes, links and times when the image carries them (as the
// kernel's mount prefers them), else the Joliet names, else the plain ISO 9660 names as the
// kernel shows them (lower case, without the version ";1"). A symbolic link is an entry of
// its own with its target's text; nothing follows it. Folders that Rock Ridge moved out of
// levels deeper than eight (into a folder such as "rr_moved") are put back where their
// stand-ins are, and the folder that held only them is dropped. A folder met twice (a damaged image
// whose folders lead back into each other) or deeper than cMaxDepth is not read again; a
// folder the library cannot read keeps its error, and the others are read on.
//
// Threads: any thread; the tree is read once, under a lock, and is read-only afterwards.
#pragma once

#include "core/time/Qiv.FileTime.h"
#include "targets/vdisk/Qiv.DiskImage.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>
#include <sys/types.h>
#include <vector>

struct TIsoEntry
{
  QString Name;
  bool Folder = false;
  bool Link = false;
  QString LinkTarget;    // a link's target as the image records it
  int64_t Size = 0;      // bytes; 0 for folders and links
  int64_t Allocated = 0; // whole blocks of 2 KiB
  uint32_t Mode = 0;     // the POSIX mode (type and permission bits); 0 without Rock Ridge
  TQivFileTime LastChange;
  TQivFileTime LastAccess;
  TQivFileTime Creation;
  std::vector<int> Children; // indexes into TIsoTree::Entries (folders only)
  QString Error;             // why the folder could not be read; empty when it was
};

struct TIsoTree
{
  // Entries[0] is the root folder (named "").
  std::vector<TIsoEntry> Entries;
  // "Rock Ridge", "Joliet" or "ISO 9660": where the names came from.
  QString Names;
};

class TIsoImage : public TDiskImage
{
public:
  static constexpr uint32_t cBlockSize = 2048;
  // Folders below the root that are read.
  static constexpr int cMaxDepth = 128;

  // Opens pPath. Raises EOSError naming the file: 2/3 when it is missing, 5 when it cannot
  // be read, 13 when it is no ISO image or is cut short.
  static std::shared_ptr<TIsoImage> Open(const QString& pPath);
  ~TIsoImage() override;
  TIsoImage(const TIsoImage&) = delete;
  TIsoImage& operator=(const TIsoImage&) = delete;

  const QString& GetPath() const noexcept override { return fPath; }
  uint64_t GetMediaSize() const noexcept override { return fMediaSize; }
  // "ISO image".
  QString GetFormatText() const override;
  ssize_t ReadAt(void* pBuffer, size_t pLength, uint64_t pOffset) override;

  // The image's tree, read on the first call. Raises EOSError naming the file when the
  // library cannot be loaded or cannot open the image (13); folders that cannot be read
  // keep their errors in the tree.
  std::shared_ptr<const TIsoTree> GetTree();

  // The file-system text of an image's start (its first 34 KiB at least): "ISO 9660" when
  // sector 16 holds a volume descriptor, else empty.
  static QString RecogniseFileSystem(const QByteArray& pStart);

private:
  TIsoImage() = default;
  std::shared_ptr<TIsoTree> ReadTree() const;

  QString fPath;
  int fFd = -1;
  uint64_t fMediaSize = 0;
  std::mutex fTreeLock;
  std::shared_ptr<const TIsoTree> fTree;
};
