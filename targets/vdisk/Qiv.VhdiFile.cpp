#include "targets/vdisk/Qiv.VhdiFile.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/files/Qiv.IO.Files.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.Libraries.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>
// libvhdi.h asks for libbfio's header only when its switch for those calls is on; this unit
// uses none of them.
#include <libvhdi.h>

namespace {

// The entry points of libvhdi this program uses, with the library's own signatures. The
// program does not link the library: only a scan of a virtual disk needs it, so it is
// loaded when a run first opens one.
struct TVhdiLibrary
{
  decltype(&::libvhdi_error_free) ErrorFree = nullptr;
  decltype(&::libvhdi_error_backtrace_sprint) ErrorBacktraceSprint = nullptr;
  decltype(&::libvhdi_file_close) FileClose = nullptr;
  decltype(&::libvhdi_file_free) FileFree = nullptr;
  decltype(&::libvhdi_file_initialize) FileInitialize = nullptr;
  decltype(&::libvhdi_file_open) FileOpen = nullptr;
  decltype(&::libvhdi_file_set_parent_file) FileSetParentFile = nullptr;
  decltype(&::libvhdi_file_get_media_size) FileGetMediaSize = nullptr;
  decltype(&::libvhdi_file_get_disk_type) FileGetDiskType = nullptr;
  decltype(&::libvhdi_file_get_utf8_parent_filename_size) FileGetUtf8ParentFilenameSize = nullptr;
  decltype(&::libvhdi_file_get_utf8_parent_filename) FileGetUtf8ParentFilename = nullptr;
  decltype(&::libvhdi_file_get_parent_identifier) FileGetParentIdentifier = nullptr;
  decltype(&::libvhdi_file_get_identifier) FileGetIdentifier = nullptr;
  decltype(&::libvhdi_file_get_file_type) FileGetFileType = nullptr;
  decltype(&::libvhdi_file_read_buffer_at_offset) FileReadBufferAtOffset = nullptr;
  decltype(&::libvhdi_get_version) GetVersion = nullptr;
};

// The process's copy of the library, loaded on the first call from any thread; raises an
// EOSError with the loader's reason when it cannot be (every later call answers the same).
const TVhdiLibrary& Vhdi()
{
  static const TLoadedLibrary<TVhdiLibrary>* const sLoaded =
      LoadLibraryTable<TVhdiLibrary>(KORVALIN_LIBVHDI_SONAME, [](void* pHandle, TVhdiLibrary& pTable, QString& pError) {
        return ResolveLibraryEntry(pHandle, "libvhdi_error_free", pTable.ErrorFree, pError) &&
               ResolveLibraryEntry(pHandle, "libvhdi_error_backtrace_sprint", pTable.ErrorBacktraceSprint, pError) &&
               ResolveLibraryEntry(pHandle, "libvhdi_file_close", pTable.FileClose, pError) &&
               ResolveLibraryEntry(pHandle, "libvhdi_file_free", pTable.FileFree, pError) &&
               ResolveLibraryEntry(pHandle, "libvhdi_file_initialize", pTable.FileInitialize, pError) &&
               ResolveLibraryEntry(pHandle, "libvhdi_file_open", pTable.FileOpen, pError) &&
               ResolveLibraryEntry(pHandle, "libvhdi_file_set_parent_file", pTable.FileSetParentFile, pError) &&
               ResolveLibraryEntry(pHandle, "libvhdi_file_get_media_size", pTable.FileGetMediaSize, pError) &&
               ResolveLibraryEntry(pHandle, "libvhdi_file_get_disk_type", pTable.FileGetDiskType, pError) &&
               ResolveLibraryEntry(pHandle, "libvhdi_file_get_utf8_parent_filename_size",
                                   pTable.FileGetUtf8ParentFilenameSize, pError) &&
               ResolveLibraryEntry(pHandle, "libvhdi_file_get_utf8_parent_filename", pTable.FileGetUtf8ParentFilename,
                                   pError) &&
               ResolveLibraryEntry(pHandle, "libvhdi_file_get_parent_identifier", pTable.FileGetParentIdentifier,
                                   pError) &&
               ResolveLibraryEntry(pHandle, "libvhdi_file_get_identifier", pTable.FileGetIdentifier, pError) &&
               ResolveLibraryEntry(pHandle, "libvhdi_file_get_file_type", pTable.FileGetFileType, pError) &&
               ResolveLibraryEntry(pHandle, "libvhdi_file_read_buffer_at_offset", pTable.FileReadBufferAtOffset,
                                   pError) &&
               ResolveLibraryEntry(pHandle, "libvhdi_get_version", pTable.GetVersion, pError);
      });
  if (!sLoaded->Complete)
    throw EOSError(QStringLiteral("The virtual disk library cannot be loaded: %1").arg(sLoaded->Error),
                   ERROR_MOD_NOT_FOUND);
  return sLoaded->Table;
}

// Owns one error of the library.
struct TVhdiError
{
  libvhdi_error_t* Error = nullptr;
  ~TVhdiError()
  {
    if (Error)
      Vhdi().ErrorFree(&Error);
  }
  QString Text() const
  {
    if (!Error)
      return QString();
    char lBuffer[4096] = {};
    Vhdi().ErrorBacktraceSprint(Error, lBuffer, sizeof(lBuffer));
    // The first line names the failing step (the rest climbs the call chain), after the
    // library's function name.
    QString lLine = QString::fromUtf8(lBuffer).section(u'\n', 0, 0).trimmed();
    if (lLine.startsWith(QStringLiteral("libvhdi_")) && lLine.contains(QStringLiteral(": ")))
      lLine = lLine.section(QStringLiteral(": "), 1);
    while (lLine.endsWith(u'.'))
      lLine.chop(1);
    return lLine;
  }
};

[[noreturn]] void Refuse(const QString& pPath, const QString& pWhy, uint32_t pCode = ERROR_INVALID_DATA)
{
  throw EOSError(QStringLiteral("%1: %2").arg(pPath, pWhy), pCode);
}

// The parent's file as the child names it (see the header).
QString ParentPath(const QString& pChild, QString pName)
{
  pName.replace(u'\\', u'/');
  const bool lDriveLetter = pName.size() >= 2 && pName[1] == u':' && pName[0].isLetter();
  if (lDriveLetter || pName.startsWith(u'/'))
    pName = pName.section(u'/', -1);
  return QDir::cleanPath(QFileInfo(pChild).absolutePath() + u'/' + pName);
}

// Reads exactly pLength bytes at pOffset; false on an error or at the file's end.
bool ReadExactly(int pFd, void* pBuffer, size_t pLength, uint64_t pOffset)
{
  auto* lAt = static_cast<uint8_t*>(pBuffer);
  while (pLength > 0) {
    const ssize_t lRead = ::pread(pFd, lAt, pLength, off_t(pOffset));
    if (lRead < 0 && errno == EINTR)
      continue;
    if (lRead <= 0)
      return false;
    lAt += lRead;
    pLength -= size_t(lRead);
    pOffset += uint64_t(lRead);
  }
  return true;
}

// The VHD format's fields this reader checks (all numbers big-endian).
constexpr uint32_t cSectorSize = 512;
constexpr uint32_t cFooterSize = 512;
constexpr uint32_t cDynamicHeaderSize = 1024;
constexpr uint32_t cUnallocated = 0xFFFFFFFF;
// Blocks larger than this are not read directly (the format's own disks use 2 MiB; the
// bitmap of one block is read whole).
constexpr uint32_t cMaxBlockSize = uint32_t(256) << 20;
// Tables of more entries are left to the library (a 2 TiB disk of the usual 2 MiB blocks
// has a million): the table is held in memory.
constexpr uint64_t cMaxTableEntries = uint64_t(1) << 24;
constexpr uint32_t cDiskTypeFixed = 2;
constexpr uint32_t cDiskTypeDynamic = 3;
constexpr uint32_t cDiskTypeDifferencing = 4;

} // namespace

// How one VHD of a chain is read without the library: a fixed disk's media lies at the
// file's start; a dynamic or differencing disk's blocks lie where its table says, each
// after its sector bitmap (a set bit: the sector is in this file, a clear one: in the
// parent, for a differencing disk).
struct TVhdiImage::TBlockReader
{
  int Fd = -1;
  bool Sparse = false;
  bool Differencing = false;
  uint32_t BlockSize = 0;
  uint32_t BitmapBytes = 0;
  std::vector<uint32_t> Table; // the sector of each block's bitmap, or cUnallocated

  // Reads and checks the disk of pFd (whose library handle reported pDiskType and
  // pMediaSize); false when any field disagrees, and the chain is left to the library.
  bool Load(int pFd, uint32_t pDiskType, uint64_t pMediaSize)
  {
    Fd = pFd;
    struct stat lStat
    {
    };
    if (::fstat(pFd, &lStat) != 0 || lStat.st_size < off_t(cFooterSize))
      return false;
    const uint64_t lFileSize = uint64_t(lStat.st_size);
    uint8_t lFooter[cFooterSize];
    if (!ReadExactly(pFd, lFooter, cFooterSize, lFileSize - cFooterSize) || std::memcmp(lFooter, "conectix", 8) != 0)
      return false;
    const uint64_t lDataOffset = qFromBigEndian<uint64_t>(lFooter + 16);
    const uint64_t lCurrentSize = qFromBigEndian<uint64_t>(lFooter + 48);
    const uint32_t lDiskType = qFromBigEndian<uint32_t>(lFooter + 60);
    if (lCurrentSize != pMediaSize || lDiskType != pDiskType)
      return false;
    if (lDiskType == cDiskTypeFixed) {
      // The media, then the footer.
      return lFileSize >= pMediaSize + cFooterSize;
    }
    if (lDiskType != cDiskTypeDynamic && lDiskType != cDiskTypeDifferencing)
      return false;
    Sparse = true;
    Differencing = lDiskType == cDiskTypeDifferencing;
    uint8_t lHeader[cDynamicHeaderSize];
    if (lDataOffset > lFileSize || lFileSize - lDataOffset < cDynamicHeaderSize + cFooterSize ||
        !ReadExactly(pFd, lHeader, cDynamicHeaderSize, lDataOffset) || std::memcmp(lHeader, "cxsparse", 8) != 0)
      return false;
    const uint64_t lTableOffset = qFromBigEndian<uint64_t>(lHeader + 16);
    const uint32_t lEntries = qFromBigEndian<uint32_t>(lHeader + 28);
    BlockSize = qFromBigEndian<uint32_t>(lHeader + 32);
    if (BlockSize == 0 || BlockSize % cSectorSize != 0 || BlockSize > cMaxBlockSize)
      return false;
    const uint64_t lBlocks = (pMediaSize + BlockSize - 1) / BlockSize;
    if (lBlocks > cMaxTableEntries || lEntries < lBlocks || lTableOffset > lFileSize ||
        (lFileSize - lTableOffset) / 4 < lBlocks)
      return false;
    // One bit per sector, in whole sectors.
    BitmapBytes = ((BlockSize / cSectorSize + 7) / 8 + cSectorSize - 1) / cSectorSize * cSectorSize;
    Table.resize(size_t(lBlocks));
    if (!ReadExactly(pFd, Table.data(), Table.size() * 4, lTableOffset))
      return false;
    // The blocks lie before the footer at the file's end: the part of each inside the
    // disk (the last may be cut by the disk's end) must be in the file.
    const uint64_t lDataEnd = lFileSize - cFooterSize;
    for (size_t b = 0; b < Table.size(); ++b) {
      Table[b] = qFromBigEndian<uint32_t>(Table[b]);
      if (Table[b] == cUnallocated)
        continue;
      const uint64_t lStart = uint64_t(Table[b]) * cSectorSize;
      const uint64_t lInside = std::min<uint64_t>(BlockSize, pMediaSize - uint64_t(b) * BlockSize);
      if (lStart > lDataEnd || lDataEnd - lStart < BitmapBytes + lInside)
        return false;
    }
    return true;
  }
};

// The opened files of one chain, the child first.
struct TVhdiImage::TChain
{
  struct TLink
  {
    QString Path;
    int Fd = -1;
    libvhdi_file_t* File = nullptr;
    bool Opened = false;
  };
  std::vector<TLink> Links;

  ~TChain()
  {
    // The child reads through its parent: children go first.
    for (TLink& lLink : Links) {
      if (lLink.File) {
        if (lLink.Opened)
          Vhdi().FileClose(lLink.File, nullptr);
        Vhdi().FileFree(&lLink.File, nullptr);
      }
      if (lLink.Fd >= 0)
        ::close(lLink.Fd);
    }
  }

  // Opens pPath as the next link; pSeen holds the files of the chain so far. pChild is the
  // disk that names pPath as its parent (empty for the first link): errors of a parent
  // name the child first.
  TLink& OpenLink(const QString& pPath, const QString& pChild, std::set<std::pair<dev_t, ino_t>>& pSeen)
  {
    auto lFail = [&](uint32_t pCode, const QString& pWhy) {
      if (pChild.isEmpty())
        Refuse(pPath, pWhy, pCode);
      throw EOSError(QStringLiteral("%1: its parent disk %2 cannot be read: %3").arg(pChild, pPath, pWhy), pCode);
    };
    Links.push_back({pPath});
    TLink& lLink = Links.back();
    lLink.Fd = TFile::OpenReadHandle(pPath, false);
    if (lLink.Fd < 0) {
      const uint32_t lCode = GetLastError();
      lFail(lCode, SysErrorMessage(lCode));
    }
    struct stat lStat
    {
    };
    if (::fstat(lLink.Fd, &lStat) != 0) {
      const uint32_t lCode = WindowsErrorFromErrno(errno);
      lFail(lCode, SysErrorMessage(lCode));
    }
    if (!S_ISREG(lStat.st_mode))
      lFail(ERROR_INVALID_DATA, QStringLiteral("not a regular file"));
    if (!pSeen.insert({lStat.st_dev, lStat.st_ino}).second)
      Refuse(pChild, QStringLiteral("the chain of parent disks leads back into itself (at %1)").arg(pPath));
    TVhdiError lError;
    if (Vhdi().FileInitialize(&lLink.File, &lError.Error) != 1)
      lFail(ERROR_OUTOFMEMORY, lError.Text());
    // The library opens the descriptor's file, not the name again: the checked file is the
    // one it reads.
    const QByteArray lProcPath = "/proc/self/fd/" + QByteArray::number(lLink.Fd);
    if (Vhdi().FileOpen(lLink.File, lProcPath.constData(), LIBVHDI_OPEN_READ, &lError.Error) != 1)
      lFail(ERROR_INVALID_DATA, QStringLiteral("no VHD or VHDX disk image, or a damaged one (%1)").arg(lError.Text()));
    lLink.Opened = true;
    return lLink;
  }
};

// A further set of library handles over the checked chain's descriptors (the library
// reopens each through /proc/self/fd, the same files), parents set as in the first.
std::unique_ptr<TVhdiImage::TChain> TVhdiImage::CopyChain() const
{
  auto lCopy = std::make_unique<TChain>();
  lCopy->Links.reserve(fChain->Links.size());
  TVhdiError lError;
  for (const TChain::TLink& lLink : fChain->Links) {
    lCopy->Links.push_back({lLink.Path});
    TChain::TLink& lNew = lCopy->Links.back();
    const QByteArray lProcPath = "/proc/self/fd/" + QByteArray::number(lLink.Fd);
    if (Vhdi().FileInitialize(&lNew.File, &lError.Error) != 1 ||
        Vhdi().FileOpen(lNew.File, lProcPath.constData(), LIBVHDI_OPEN_READ, &lError.Error) != 1)
      return nullptr;
    lNew.Opened = true;
  }
  for (size_t i = 0; i + 1 < lCopy->Links.size(); ++i)
    if (Vhdi().FileSetParentFile(lCopy->Links[i].File, lCopy->Links[i + 1].File, &lError.Error) != 1)
      return nullptr;
  return lCopy;
}

TVhdiImage::TVhdiImage(std::unique_ptr<TChain> pChain)
    : fChain(std::move(pChain))
    , fPath(fChain->Links.front().Path)
    , fParentCount(int(fChain->Links.size()) - 1)
{
  fFree.push_back(fChain.get());
}

TVhdiImage::~TVhdiImage()
{
  // The copies read the first chain's descriptors: they go first.
  fCopies.clear();
}

std::shared_ptr<TVhdiImage> TVhdiImage::Open(const QString& pPath)
{
  auto lChain = std::make_unique<TChain>();
  // Room for the whole chain: links never move while it is built.
  lChain->Links.reserve(cMaxParentDepth + 1);
  std::set<std::pair<dev_t, ino_t>> lSeen;
  TVhdiError lError;
  size64_t lMediaSize = 0;
  {
    TChain::TLink& lTop = lChain->OpenLink(pPath, QString(), lSeen);
    if (Vhdi().FileGetMediaSize(lTop.File, &lMediaSize, &lError.Error) != 1)
      Refuse(pPath, lError.Text());
    if (lMediaSize == 0 || lMediaSize > cMaxMediaSize)
      Refuse(pPath, QStringLiteral("a disk of %1 bytes (at most %2 are read)").arg(lMediaSize).arg(cMaxMediaSize));
  }
  for (int lDepth = 0;; ++lDepth) {
    const size_t lChildIndex = lChain->Links.size() - 1;
    const QString lChildPath = lChain->Links[lChildIndex].Path;
    libvhdi_file_t* lChild = lChain->Links[lChildIndex].File;
    uint32_t lDiskType = 0;
    if (Vhdi().FileGetDiskType(lChild, &lDiskType, &lError.Error) != 1)
      Refuse(lChildPath, lError.Text());
    if (lDiskType != LIBVHDI_DISK_TYPE_DIFFERENTIAL)
      break;
    if (lDepth >= cMaxParentDepth)
      Refuse(pPath, QStringLiteral("more than %1 parent disks").arg(cMaxParentDepth));
    size_t lNameSize = 0;
    if (Vhdi().FileGetUtf8ParentFilenameSize(lChild, &lNameSize, &lError.Error) != 1 || lNameSize == 0 ||
        lNameSize > 65536)
      Refuse(lChildPath, QStringLiteral("a differencing disk that names no parent"));
    QByteArray lName(qsizetype(lNameSize), '\0');
    if (Vhdi().FileGetUtf8ParentFilename(lChild, reinterpret_cast<uint8_t*>(lName.data()), lNameSize, &lError.Error) !=
        1)
      Refuse(lChildPath, QStringLiteral("a differencing disk that names no parent"));
    lName.truncate(qsizetype(qstrnlen(lName.constData(), size_t(lName.size()))));
    if (lName.isEmpty())
      Refuse(lChildPath, QStringLiteral("a differencing disk that names no parent"));
    std::array<uint8_t, 16> lWanted{};
    if (Vhdi().FileGetParentIdentifier(lChild, lWanted.data(), lWanted.size(), &lError.Error) != 1)
      Refuse(lChildPath, lError.Text());
    const QString lParentPath = ParentPath(lChildPath, QString::fromUtf8(lName));
    TChain::TLink& lParent = lChain->OpenLink(lParentPath, lChildPath, lSeen);
    std::array<uint8_t, 16> lFound{};
    if (Vhdi().FileGetIdentifier(lParent.File, lFound.data(), lFound.size(), &lError.Error) != 1)
      Refuse(lParentPath, lError.Text());
    if (lFound != lWanted)
      Refuse(lChildPath, QStringLiteral("its parent %1 is not the disk it was made from").arg(lParentPath));
    size64_t lParentSize = 0;
    if (Vhdi().FileGetMediaSize(lParent.File, &lParentSize, &lError.Error) != 1 || lParentSize != lMediaSize)
      Refuse(lChildPath, QStringLiteral("its parent %1 holds a disk of another size").arg(lParentPath));
    if (Vhdi().FileSetParentFile(lChild, lParent.File, &lError.Error) != 1)
      Refuse(lChildPath, lError.Text());
  }
  auto lImage = std::shared_ptr<TVhdiImage>(new TVhdiImage(std::move(lChain)));
  lImage->fMediaSize = lMediaSize;
  lImage->MakeBlockReaders();
  return lImage;
}

void TVhdiImage::MakeBlockReaders()
{
  std::vector<TBlockReader> lReaders(fChain->Links.size());
  for (size_t i = 0; i < fChain->Links.size(); ++i) {
    libvhdi_file_t* lFile = fChain->Links[i].File;
    int lFileType = 0;
    uint32_t lDiskType = 0;
    if (Vhdi().FileGetFileType(lFile, &lFileType, nullptr) != 1 || lFileType != LIBVHDI_FILE_TYPE_VHD ||
        Vhdi().FileGetDiskType(lFile, &lDiskType, nullptr) != 1)
      return;
    // A fixed disk on its own is read as fast through the library; a chain ends there.
    if ((i == 0 && lDiskType == LIBVHDI_DISK_TYPE_FIXED) ||
        (i + 1 < fChain->Links.size()) != (lDiskType == LIBVHDI_DISK_TYPE_DIFFERENTIAL))
      return;
    const uint32_t lFormatType = lDiskType == LIBVHDI_DISK_TYPE_FIXED     ? cDiskTypeFixed
                                 : lDiskType == LIBVHDI_DISK_TYPE_DYNAMIC ? cDiskTypeDynamic
                                                                          : cDiskTypeDifferencing;
    if (!lReaders[i].Load(fChain->Links[i].Fd, lFormatType, fMediaSize))
      return;
  }
  fBlockReaders = std::move(lReaders);
}

bool TVhdiImage::ReadsBlocksDirectly() const noexcept
{
  return !fBlockReaders.empty();
}

// pLength bytes of the media at pOffset (inside the media) as disk pLink of the chain
// holds them: the bytes read or -EIO.
ssize_t TVhdiImage::ReadBlocks(size_t pLink, uint8_t* pBuffer, size_t pLength, uint64_t pOffset) const
{
  const TBlockReader& lDisk = fBlockReaders[pLink];
  if (!lDisk.Sparse)
    return ReadExactly(lDisk.Fd, pBuffer, pLength, pOffset) ? ssize_t(pLength) : -EIO;
  std::vector<uint8_t> lBitmap;
  size_t lDone = 0;
  while (lDone < pLength) {
    const uint64_t lAt = pOffset + lDone;
    const size_t lBlock = size_t(lAt / lDisk.BlockSize);
    const uint32_t lInBlock = uint32_t(lAt % lDisk.BlockSize);
    const size_t lPiece = size_t(std::min<uint64_t>(pLength - lDone, lDisk.BlockSize - lInBlock));
    const uint32_t lEntry = lDisk.Table[lBlock];
    uint8_t* const lOut = pBuffer + lDone;
    if (lEntry == cUnallocated) {
      if (lDisk.Differencing) {
        if (ReadBlocks(pLink + 1, lOut, lPiece, lAt) < 0)
          return -EIO;
      } else {
        std::memset(lOut, 0, lPiece);
      }
    } else {
      // Runs of sectors from this disk or not (from the parent of a differencing disk,
      // zeros in a dynamic one), by the block's bitmap.
      const uint64_t lData = uint64_t(lEntry) * cSectorSize + lDisk.BitmapBytes;
      const uint32_t lFirst = lInBlock / cSectorSize;
      const uint32_t lLast = uint32_t((uint64_t(lInBlock) + lPiece - 1) / cSectorSize);
      lBitmap.resize(lLast / 8 + 1);
      if (!ReadExactly(lDisk.Fd, lBitmap.data(), lBitmap.size(), uint64_t(lEntry) * cSectorSize))
        return -EIO;
      auto lHere = [&](uint32_t pSector) { return (lBitmap[pSector / 8] & (0x80 >> (pSector % 8))) != 0; };
      uint32_t lSector = lFirst;
      size_t lPieceDone = 0;
      while (lPieceDone < lPiece) {
        const bool lFromHere = lHere(lSector);
        uint32_t lEnd = lSector + 1;
        while (lEnd <= lLast && lHere(lEnd) == lFromHere)
          ++lEnd;
        const uint64_t lRunEnd = std::min<uint64_t>(uint64_t(lEnd) * cSectorSize, uint64_t(lInBlock) + lPiece);
        const uint32_t lRunStart = lInBlock + uint32_t(lPieceDone);
        const size_t lRun = size_t(lRunEnd - lRunStart);
        if (lFromHere) {
          if (!ReadExactly(lDisk.Fd, lOut + lPieceDone, lRun, lData + lRunStart))
            return -EIO;
        } else if (lDisk.Differencing) {
          if (ReadBlocks(pLink + 1, lOut + lPieceDone, lRun, lAt + lPieceDone) < 0)
            return -EIO;
        } else {
          std::memset(lOut + lPieceDone, 0, lRun);
        }
        lPieceDone += lRun;
        lSector = lEnd;
      }
    }
    lDone += lPiece;
  }
  return ssize_t(pLength);
}

QString TVhdiImage::GetFormatText() const
{
  libvhdi_file_t* lFile = fChain->Links.front().File;
  int lFileType = 0;
  uint32_t lDiskType = 0;
  Vhdi().FileGetFileType(lFile, &lFileType, nullptr);
  Vhdi().FileGetDiskType(lFile, &lDiskType, nullptr);
  const QString lFormat = lFileType == LIBVHDI_FILE_TYPE_VHDX ? QStringLiteral("VHDX") : QStringLiteral("VHD");
  switch (lDiskType) {
  case LIBVHDI_DISK_TYPE_FIXED: return lFormat + QStringLiteral(", fixed");
  case LIBVHDI_DISK_TYPE_DYNAMIC: return lFormat + QStringLiteral(", dynamic");
  case LIBVHDI_DISK_TYPE_DIFFERENTIAL: return lFormat + QStringLiteral(", differencing");
  default: return lFormat;
  }
}

ssize_t TVhdiImage::ReadAt(void* pBuffer, size_t pLength, uint64_t pOffset)
{
  if (fBlockReaders.empty())
    return ReadThroughLibrary(pBuffer, pLength, pOffset);
  if (pOffset >= fMediaSize)
    return 0;
  pLength = size_t(std::min<uint64_t>(pLength, fMediaSize - pOffset));
  return ReadBlocks(0, static_cast<uint8_t*>(pBuffer), pLength, pOffset);
}

ssize_t TVhdiImage::ReadThroughLibrary(void* pBuffer, size_t pLength, uint64_t pOffset)
{
  if (pOffset >= fMediaSize)
    return 0;
  pLength = size_t(std::min<uint64_t>(pLength, fMediaSize - pOffset));
  TChain* lChain = TakeChain();
  TVhdiError lError;
  size_t lDone = 0;
  ssize_t lResult = 0;
  while (lDone < pLength) {
    const ssize_t lRead =
        Vhdi().FileReadBufferAtOffset(lChain->Links.front().File, static_cast<uint8_t*>(pBuffer) + lDone,
                                      pLength - lDone, off64_t(pOffset + lDone), &lError.Error);
    if (lRead < 0) {
      lResult = -EIO;
      break;
    }
    if (lRead == 0)
      break;
    lDone += size_t(lRead);
  }
  GiveBack(lChain);
  return lResult < 0 ? lResult : ssize_t(lDone);
}

TVhdiImage::TChain* TVhdiImage::TakeChain()
{
  std::unique_lock lGuard(fPoolLock);
  for (;;) {
    if (!fFree.empty()) {
      TChain* lChain = fFree.back();
      fFree.pop_back();
      return lChain;
    }
    if (!fCopyFailed && int(fCopies.size()) + fCopiesBeingMade < cMaxReaders - 1) {
      ++fCopiesBeingMade;
      lGuard.unlock();
      std::unique_ptr<TChain> lCopy = CopyChain();
      lGuard.lock();
      --fCopiesBeingMade;
      if (lCopy) {
        fCopies.push_back(std::move(lCopy));
        return fCopies.back().get();
      }
      // No further handles: this reader waits for one of the others.
      fCopyFailed = true;
    }
    fPoolChanged.wait(lGuard, [this] { return !fFree.empty(); });
  }
}

void TVhdiImage::GiveBack(TChain* pChain)
{
  {
    std::lock_guard lGuard(fPoolLock);
    fFree.push_back(pChain);
  }
  fPoolChanged.notify_one();
}

QString TVhdiImage::LibraryVersion()
{
  return QString::fromLatin1(Vhdi().GetVersion());
}
