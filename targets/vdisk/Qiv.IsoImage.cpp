#include "targets/vdisk/Qiv.IsoImage.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/files/Qiv.IO.Files.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.Libraries.h"

#include <QByteArray>
#include <QSet>
#include <QtEndian>
#include <algorithm>
#include <cdio/iso9660.h>
#include <cdio/logging.h>
#include <cerrno>
#include <ctime>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint64_t cDescriptorOffset = 16 * TIsoImage::cBlockSize;

// The entry points of libiso9660 and of the libcdio it stands on that this program uses,
// with the libraries' own signatures. The program links neither: only a scan of an ISO
// image needs them, so they are loaded when a run first reads one.
struct TCdioLibrary
{
  decltype(&::_cdio_list_begin) ListBegin = nullptr;
  decltype(&::_cdio_list_node_next) ListNext = nullptr;
  decltype(&::_cdio_list_node_data) ListData = nullptr;
  decltype(&::cdio_log_set_handler) SetLogHandler = nullptr;
};

struct TIsoLibrary
{
  decltype(&::iso9660_open_ext) OpenExt = nullptr;
  decltype(&::iso9660_close) Close = nullptr;
  decltype(&::iso9660_ifs_readdir) ReadDir = nullptr;
  decltype(&::iso9660_filelist_free) FileListFree = nullptr;
  decltype(&::iso9660_name_translate_ext) NameTranslate = nullptr;
  decltype(&::iso9660_ifs_get_joliet_level) JolietLevel = nullptr;
  const TCdioLibrary* Cdio = nullptr;
};

// The library's complaints about a damaged image reach the user as the scan's errors, not
// on standard error.
void QuietLog(cdio_log_level_t, const char*) {}

// The process's copy of the libraries, loaded on the first call from any thread; raises an
// EOSError with the loader's reason when they cannot be (every later call answers the same).
const TIsoLibrary& Iso()
{
  static const TLoadedLibrary<TCdioLibrary>* const sCdio =
      LoadLibraryTable<TCdioLibrary>(KORVALIN_LIBCDIO_SONAME, [](void* pHandle, TCdioLibrary& pTable, QString& pError) {
        const bool lComplete = ResolveLibraryEntry(pHandle, "_cdio_list_begin", pTable.ListBegin, pError) &&
                               ResolveLibraryEntry(pHandle, "_cdio_list_node_next", pTable.ListNext, pError) &&
                               ResolveLibraryEntry(pHandle, "_cdio_list_node_data", pTable.ListData, pError) &&
                               ResolveLibraryEntry(pHandle, "cdio_log_set_handler", pTable.SetLogHandler, pError);
        if (lComplete)
          pTable.SetLogHandler(&QuietLog);
        return lComplete;
      });
  static const TLoadedLibrary<TIsoLibrary>* const sLoaded = LoadLibraryTable<TIsoLibrary>(
      KORVALIN_LIBISO9660_SONAME, [](void* pHandle, TIsoLibrary& pTable, QString& pError) {
        if (!sCdio->Complete) {
          pError = sCdio->Error;
          return false;
        }
        pTable.Cdio = &sCdio->Table;
        return ResolveLibraryEntry(pHandle, "iso9660_open_ext", pTable.OpenExt, pError) &&
               ResolveLibraryEntry(pHandle, "iso9660_close", pTable.Close, pError) &&
               ResolveLibraryEntry(pHandle, "iso9660_ifs_readdir", pTable.ReadDir, pError) &&
               ResolveLibraryEntry(pHandle, "iso9660_filelist_free", pTable.FileListFree, pError) &&
               ResolveLibraryEntry(pHandle, "iso9660_name_translate_ext", pTable.NameTranslate, pError) &&
               ResolveLibraryEntry(pHandle, "iso9660_ifs_get_joliet_level", pTable.JolietLevel, pError);
      });
  if (!sLoaded->Complete)
    throw EOSError(QStringLiteral("The ISO image library cannot be loaded: %1").arg(sLoaded->Error),
                   ERROR_MOD_NOT_FOUND);
  return sLoaded->Table;
}

[[noreturn]] void RefuseIso(const QString& pPath, const QString& pWhy, uint32_t pCode = ERROR_INVALID_DATA)
{
  throw EOSError(QStringLiteral("%1: %2").arg(pPath, pWhy), pCode);
}

// A time of the short form (years since 1900 ... seconds, the offset from UTC in quarter
// hours); 0 when it holds none.
TQivFileTime FromShortTime(const iso9660_dtime_t& pTime)
{
  if (pTime.dt_month < 1 || pTime.dt_month > 12 || pTime.dt_day < 1 || pTime.dt_day > 31)
    return TQivFileTime();
  struct tm lTm
  {
  };
  lTm.tm_year = pTime.dt_year;
  lTm.tm_mon = pTime.dt_month - 1;
  lTm.tm_mday = pTime.dt_day;
  lTm.tm_hour = pTime.dt_hour;
  lTm.tm_min = pTime.dt_minute;
  lTm.tm_sec = pTime.dt_second;
  return TQivFileTime::FromUnixTime(int64_t(::timegm(&lTm)) - int64_t(int8_t(pTime.dt_gmtoff)) * 15 * 60, 0);
}

TQivFileTime FromRockTime(const iso_rock_time_t& pTime)
{
  if (!pTime.b_used || pTime.b_longdate)
    return TQivFileTime();
  return FromShortTime(pTime.t.dtime);
}

// The library's broken-down time of a record (local or UTC, its offset in tm_gmtoff).
TQivFileTime FromRecordTime(struct tm pTm)
{
  if (pTm.tm_mday == 0)
    return TQivFileTime();
  const long lOffset = pTm.tm_gmtoff;
  return TQivFileTime::FromUnixTime(int64_t(::timegm(&pTm)) - lOffset, 0);
}

struct TOpenedIso
{
  iso9660_t* Handle = nullptr;
  ~TOpenedIso()
  {
    if (Handle)
      Iso().Close(Handle);
  }
};

// Owns a list the library read.
struct TFileList
{
  CdioList_t* List = nullptr;
  ~TFileList()
  {
    if (List)
      Iso().FileListFree(List);
  }
};

// The Rock Ridge relocation marks of a folder's records, in their order: a record with "CL"
// stands for a folder that was moved elsewhere (to keep the plain tree within eight
// levels), the block given; a record with "RE" is such a moved folder.
struct TRelocationMark
{
  bool Placeholder = false;
  uint32_t Block = 0;
  bool Moved = false;
};

// The marks of the records of a folder's bytes; empty when a record runs over its block.
std::vector<TRelocationMark> RelocationMarks(const QByteArray& pFolder)
{
  std::vector<TRelocationMark> lMarks;
  const auto* lBytes = reinterpret_cast<const uint8_t*>(pFolder.constData());
  const qsizetype lSize = pFolder.size();
  qsizetype lAt = 0;
  while (lAt < lSize) {
    const qsizetype lLength = lBytes[lAt];
    if (lLength == 0) { // the rest of the block is padding
      lAt = (lAt / TIsoImage::cBlockSize + 1) * TIsoImage::cBlockSize;
      continue;
    }
    if (lLength < 34 || lAt + lLength > lSize)
      return {};
    const qsizetype lNameLength = lBytes[lAt + 32];
    TRelocationMark lMark;
    qsizetype lEntry = lAt + 33 + lNameLength + (lNameLength % 2 == 0 ? 1 : 0);
    while (lEntry + 4 <= lAt + lLength) {
      const qsizetype lEntryLength = lBytes[lEntry + 2];
      if (lEntryLength < 4 || lEntry + lEntryLength > lAt + lLength)
        break;
      if (lBytes[lEntry] == 'C' && lBytes[lEntry + 1] == 'L' && lEntryLength >= 12) {
        lMark.Placeholder = true;
        lMark.Block = qFromLittleEndian<uint32_t>(lBytes + lEntry + 4);
      } else if (lBytes[lEntry] == 'R' && lBytes[lEntry + 1] == 'E')
        lMark.Moved = true;
      else if (lBytes[lEntry] == 'S' && lBytes[lEntry + 1] == 'T')
        break;
      lEntry += lEntryLength;
    }
    lMarks.push_back(lMark);
    lAt += lLength;
  }
  return lMarks;
}

class TTreeReader
{
public:
  // The largest folder whose records are read for relocation marks.
  static constexpr uint32_t cMaxMarkedFolder = 16 << 20;

  TTreeReader(iso9660_t* pIso, bool pRock, uint8_t pJoliet, TIsoImage& pImage, TIsoTree& pTree)
      : fIso(pIso)
      , fRock(pRock)
      , fJoliet(pJoliet)
      , fImage(pImage)
      , fTree(pTree)
  {
  }

  // Puts each folder that Rock Ridge moved back in the place its stand-in holds, and drops
  // the folder that held only moved folders.
  void PutMovedFoldersBack()
  {
    std::vector<int> lEmptied;
    for (const auto& [lPlaceholder, lBlock] : fPlaceholders) {
      const auto lMoved = fMoved.find(lBlock);
      if (lMoved == fMoved.end())
        continue;
      const auto [lFolder, lParent] = lMoved->second;
      fMoved.erase(lMoved); // a moved folder has one place
      TIsoEntry& lStandIn = fTree.Entries[size_t(lPlaceholder)];
      const TIsoEntry& lReal = fTree.Entries[size_t(lFolder)];
      lStandIn.Folder = true;
      lStandIn.Link = false;
      lStandIn.Size = 0;
      lStandIn.Allocated = 0;
      lStandIn.Mode = lReal.Mode;
      lStandIn.LastChange = lReal.LastChange;
      lStandIn.LastAccess = lReal.LastAccess;
      lStandIn.Creation = lReal.Creation;
      lStandIn.Children = lReal.Children;
      lStandIn.Error = lReal.Error;
      std::vector<int>& lSiblings = fTree.Entries[size_t(lParent)].Children;
      lSiblings.erase(std::remove(lSiblings.begin(), lSiblings.end(), lFolder), lSiblings.end());
      if (lSiblings.empty())
        lEmptied.push_back(lParent);
    }
    for (const int lEmpty : lEmptied)
      for (TIsoEntry& lEntry : fTree.Entries)
        if (fTree.Entries[size_t(lEmpty)].Children.empty())
          lEntry.Children.erase(std::remove(lEntry.Children.begin(), lEntry.Children.end(), lEmpty),
                                lEntry.Children.end());
    if (!fPlaceholders.empty())
      KeepATree();
  }

  // Reads the folder at pPath ("/" or "/a/b/") into entry pIndex and its sub-folders; a
  // folder the library cannot read keeps the error in its entry.
  void ReadFolder(int pIndex, const QByteArray& pPath, int pDepth)
  {
    const TIsoLibrary& lLibrary = Iso();
    std::vector<std::pair<int, QByteArray>> lFolders;
    {
      TFileList lList;
      lList.List = lLibrary.ReadDir(fIso, pPath.constData());
      if (!lList.List) {
        fTree.Entries[size_t(pIndex)].Error = QStringLiteral("the folder cannot be read from the image");
        return;
      }
      const std::vector<TRelocationMark> lMarks = fRock ? Marks(lList.List) : std::vector<TRelocationMark>();
      size_t lRecord = 0;
      for (CdioListNode_t* lNode = lLibrary.Cdio->ListBegin(lList.List); lNode;
           lNode = lLibrary.Cdio->ListNext(lNode), ++lRecord) {
        const auto* lStat = static_cast<const iso9660_stat_t*>(lLibrary.Cdio->ListData(lNode));
        if (!lStat)
          continue;
        const TRelocationMark lMark = lRecord < lMarks.size() ? lMarks[lRecord] : TRelocationMark();
        const QByteArray lRaw(lStat->filename);
        if (lRaw.isEmpty() || lRaw == "." || lRaw == ".." || lRaw.contains('/'))
          continue;
        TIsoEntry lEntry;
        QByteArray lName = lRaw;
        const bool lRockEntry = fRock && lStat->rr.b3_rock == yep;
        if (!lRockEntry && fJoliet == 0) {
          QByteArray lTranslated(lRaw.size() + 1, '\0');
          lLibrary.NameTranslate(lRaw.constData(), lTranslated.data(), 0);
          lName = QByteArray(lTranslated.constData());
        }
        lEntry.Name = QString::fromUtf8(lName);
        lEntry.Folder = lStat->type == iso9660_stat_s::_STAT_DIR;
        lEntry.LastChange = FromRecordTime(lStat->tm);
        if (lRockEntry) {
          lEntry.Mode = uint32_t(lStat->rr.st_mode);
          lEntry.Link = S_ISLNK(lEntry.Mode);
          if (lEntry.Link) {
            lEntry.Folder = false;
            if (lStat->rr.psz_symlink && lStat->rr.i_symlink > 0)
              lEntry.LinkTarget = QString::fromUtf8(lStat->rr.psz_symlink, lStat->rr.i_symlink);
          }
          if (const TQivFileTime lTime = FromRockTime(lStat->rr.modify); lTime.IsValid())
            lEntry.LastChange = lTime;
          lEntry.LastAccess = FromRockTime(lStat->rr.access);
          lEntry.Creation = FromRockTime(lStat->rr.create);
        }
        if (!lEntry.Folder && !lEntry.Link) {
          lEntry.Size = int64_t(lStat->size);
          lEntry.Allocated = (lEntry.Size + TIsoImage::cBlockSize - 1) / TIsoImage::cBlockSize * TIsoImage::cBlockSize;
        }
        const int lIndex = int(fTree.Entries.size());
        fTree.Entries.push_back(std::move(lEntry));
        fTree.Entries[size_t(pIndex)].Children.push_back(lIndex);
        if (lMark.Placeholder && !fTree.Entries[size_t(lIndex)].Folder)
          fPlaceholders.emplace_back(lIndex, lMark.Block);
        if (lMark.Moved && fTree.Entries[size_t(lIndex)].Folder)
          fMoved.emplace(uint32_t(lStat->lsn), std::pair{lIndex, pIndex});
        if (fTree.Entries[size_t(lIndex)].Folder) {
          // A folder is known by its first block: one met again leads back into the tree.
          if (fSeen.contains(lStat->lsn))
            fTree.Entries[size_t(lIndex)].Error = QStringLiteral("the folder leads back into the image's tree");
          else if (pDepth >= TIsoImage::cMaxDepth)
            fTree.Entries[size_t(lIndex)].Error =
                QStringLiteral("the folder lies deeper than %1 folders").arg(TIsoImage::cMaxDepth);
          else {
            fSeen.insert(lStat->lsn);
            lFolders.emplace_back(lIndex, pPath + lRaw + '/');
          }
        }
      }
    } // the list is given back before the sub-folders are read
    for (const auto& [lIndex, lPath] : lFolders)
      ReadFolder(lIndex, lPath, pDepth + 1);
  }

private:
  // A damaged image's stand-in may name a folder above itself: every entry keeps one place
  // below the root, and a folder that would hold an entry a second time loses it and keeps
  // the error instead.
  void KeepATree()
  {
    std::vector<bool> lPlaced(fTree.Entries.size(), false);
    std::vector<int> lPending{0};
    lPlaced[0] = true;
    while (!lPending.empty()) {
      const int lFolder = lPending.back();
      lPending.pop_back();
      std::vector<int>& lChildren = fTree.Entries[size_t(lFolder)].Children;
      for (auto lChild = lChildren.begin(); lChild != lChildren.end();) {
        if (lPlaced[size_t(*lChild)]) {
          fTree.Entries[size_t(lFolder)].Error = QStringLiteral("the folder leads back into the image's tree");
          lChild = lChildren.erase(lChild);
          continue;
        }
        lPlaced[size_t(*lChild)] = true;
        lPending.push_back(*lChild);
        ++lChild;
      }
    }
  }

  // The relocation marks of a listed folder's records, counting "." and ".." as the list
  // does; empty when its records cannot be read or do not match the list.
  std::vector<TRelocationMark> Marks(CdioList_t* pList)
  {
    const TIsoLibrary& lLibrary = Iso();
    size_t lCount = 0;
    const iso9660_stat_t* lSelf = nullptr;
    for (CdioListNode_t* lNode = lLibrary.Cdio->ListBegin(pList); lNode; lNode = lLibrary.Cdio->ListNext(lNode)) {
      const auto* lStat = static_cast<const iso9660_stat_t*>(lLibrary.Cdio->ListData(lNode));
      if (lCount++ == 0 && lStat && QByteArray(lStat->filename) == ".")
        lSelf = lStat;
    }
    if (!lSelf || lSelf->size == 0 || lSelf->size > cMaxMarkedFolder)
      return {};
    QByteArray lBytes(qsizetype(lSelf->size), '\0');
    if (fImage.ReadAt(lBytes.data(), size_t(lBytes.size()), uint64_t(lSelf->lsn) * TIsoImage::cBlockSize) !=
        ssize_t(lBytes.size()))
      return {};
    std::vector<TRelocationMark> lMarks = RelocationMarks(lBytes);
    if (lMarks.size() != lCount)
      return {};
    return lMarks;
  }

  iso9660_t* fIso;
  bool fRock;
  uint8_t fJoliet;
  TIsoImage& fImage;
  TIsoTree& fTree;
  QSet<lsn_t> fSeen;
  std::vector<std::pair<int, uint32_t>> fPlaceholders; // entry, block of the folder it stands for
  std::map<uint32_t, std::pair<int, int>> fMoved;      // block → moved folder's entry, its parent
};

// Whether the root's entries carry Rock Ridge.
bool HasRockRidge(iso9660_t* pIso)
{
  const TIsoLibrary& lLibrary = Iso();
  TFileList lList;
  lList.List = lLibrary.ReadDir(pIso, "/");
  if (!lList.List)
    return false;
  for (CdioListNode_t* lNode = lLibrary.Cdio->ListBegin(lList.List); lNode; lNode = lLibrary.Cdio->ListNext(lNode))
    if (const auto* lStat = static_cast<const iso9660_stat_t*>(lLibrary.Cdio->ListData(lNode));
        lStat && lStat->rr.b3_rock == yep)
      return true;
  return false;
}

} // namespace

std::shared_ptr<TIsoImage> TIsoImage::Open(const QString& pPath)
{
  std::shared_ptr<TIsoImage> lImage(new TIsoImage());
  lImage->fPath = pPath;
  lImage->fFd = TFile::OpenReadHandle(pPath, false);
  if (lImage->fFd < 0) {
    const uint32_t lCode = GetLastError();
    RefuseIso(pPath, SysErrorMessage(lCode), lCode);
  }
  struct stat lStat
  {
  };
  if (::fstat(lImage->fFd, &lStat) != 0) {
    const uint32_t lCode = WindowsErrorFromErrno(errno);
    RefuseIso(pPath, SysErrorMessage(lCode), lCode);
  }
  if (!S_ISREG(lStat.st_mode))
    RefuseIso(pPath, QStringLiteral("not a regular file"));
  lImage->fMediaSize = uint64_t(lStat.st_size);
  QByteArray lDescriptor(cBlockSize, '\0');
  const ssize_t lRead = lImage->ReadAt(lDescriptor.data(), cBlockSize, cDescriptorOffset);
  if (lRead < 0)
    RefuseIso(pPath, SysErrorMessage(ERROR_IO_DEVICE), ERROR_IO_DEVICE);
  lDescriptor.truncate(lRead);
  if (lDescriptor.size() < qsizetype(cBlockSize) || lDescriptor.mid(1, 5) != "CD001" || uint8_t(lDescriptor[0]) != 1)
    RefuseIso(pPath, QStringLiteral("no ISO image, or a damaged one (no primary volume descriptor)"));
  // The volume's size in blocks (both-endian; the little-endian half) and its block size.
  const uint64_t lBlocks = qFromLittleEndian<uint32_t>(lDescriptor.constData() + 80);
  const uint64_t lBlockSize = qFromLittleEndian<uint16_t>(lDescriptor.constData() + 128);
  if (lBlockSize != cBlockSize)
    RefuseIso(pPath, QStringLiteral("an ISO image of %1-byte blocks; only 2048-byte blocks are read").arg(lBlockSize),
              ERROR_NOT_SUPPORTED);
  if (lBlocks * lBlockSize > lImage->fMediaSize)
    RefuseIso(pPath, QStringLiteral("the ISO image is cut short: the file holds %1 of the %2 bytes its volume records")
                         .arg(lImage->fMediaSize)
                         .arg(lBlocks * lBlockSize));
  return lImage;
}

TIsoImage::~TIsoImage()
{
  if (fFd >= 0)
    ::close(fFd);
}

QString TIsoImage::GetFormatText() const
{
  return QStringLiteral("ISO image");
}

ssize_t TIsoImage::ReadAt(void* pBuffer, size_t pLength, uint64_t pOffset)
{
  if (pOffset >= fMediaSize)
    return 0;
  pLength = size_t(std::min<uint64_t>(pLength, fMediaSize - pOffset));
  size_t lDone = 0;
  while (lDone < pLength) {
    const ssize_t lRead = ::pread(fFd, static_cast<char*>(pBuffer) + lDone, pLength - lDone, off_t(pOffset + lDone));
    if (lRead < 0 && errno == EINTR)
      continue;
    if (lRead < 0)
      return -EIO;
    if (lRead == 0)
      break;
    lDone += size_t(lRead);
  }
  return ssize_t(lDone);
}

QString TIsoImage::RecogniseFileSystem(const QByteArray& pStart)
{
  if (pStart.size() >= qsizetype(cDescriptorOffset + 6) && pStart.mid(qsizetype(cDescriptorOffset) + 1, 5) == "CD001")
    return QStringLiteral("ISO 9660");
  return QString();
}

std::shared_ptr<const TIsoTree> TIsoImage::GetTree()
{
  std::lock_guard lGuard(fTreeLock);
  if (!fTree)
    fTree = ReadTree();
  return fTree;
}

std::shared_ptr<TIsoTree> TIsoImage::ReadTree() const
{
  const TIsoLibrary& lLibrary = Iso();
  // The library opens the descriptor's file, not the name again.
  const QByteArray lProcPath = "/proc/self/fd/" + QByteArray::number(fFd);
  TOpenedIso lOpened;
  // Rock Ridge lives in the primary tree: that tree first, Joliet's only without it.
  lOpened.Handle = lLibrary.OpenExt(lProcPath.constData(), ISO_EXTENSION_ROCK_RIDGE | ISO_EXTENSION_HIGH_SIERRA);
  if (!lOpened.Handle)
    RefuseIso(fPath, QStringLiteral("no ISO image, or a damaged one (its volume cannot be read)"));
  const bool lRock = HasRockRidge(lOpened.Handle);
  uint8_t lJoliet = 0;
  if (!lRock) {
    if (iso9660_t* lAll = lLibrary.OpenExt(lProcPath.constData(), ISO_EXTENSION_ALL)) {
      lLibrary.Close(lOpened.Handle);
      lOpened.Handle = lAll;
      lJoliet = lLibrary.JolietLevel(lAll);
    }
  }
  auto lTree = std::make_shared<TIsoTree>();
  lTree->Names = lRock ? QStringLiteral("Rock Ridge") : lJoliet ? QStringLiteral("Joliet") : QStringLiteral("ISO 9660");
  lTree->Entries.emplace_back();
  lTree->Entries.front().Folder = true;
  TTreeReader lReader(lOpened.Handle, lRock, lJoliet, const_cast<TIsoImage&>(*this), *lTree);
  lReader.ReadFolder(0, "/", 0);
  lReader.PutMovedFoldersBack();
  return lTree;
}
