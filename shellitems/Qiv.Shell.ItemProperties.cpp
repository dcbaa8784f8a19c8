/*
 * Reads the properties of one path, formats its mode, adds up what a folder contains and passes
 * requests for a properties window to a registered handler. CountFolderContents walks the tree
 * without recursion: a stack holds the sub-folders still to enter, and a single descriptor moves
 * down by name and back up through "..". The handler is shared by the process and guarded by a
 * mutex.
 */
#include "shellitems/Qiv.Shell.ItemProperties.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/files/Qiv.IO.AtPath.h"
#include "core/files/Qiv.IO.Files.h"
#include "platform/Platform.FileSystem.h"
#include "platform/Platform.Files.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr unsigned cEntryMask = STATX_TYPE | STATX_SIZE | STATX_BLOCKS;

// A folder on the way down: its identity, to check the way back up, and the sub-folders
// still to be entered.
struct TCountLevel
{
  dev_t Device = 0;
  ino_t Inode = 0;
  // Filled while the folder is listed; Next is the index of the first name not yet tried.
  std::vector<QByteArray> SubFolders;
  size_t Next = 0;
};

// A failing fstat counts as a different folder.
bool IsFolderAt(int pHandle, const TCountLevel& pLevel)
{
  struct stat lStat;
  return ::fstat(pHandle, &lStat) == 0 && lStat.st_dev == pLevel.Device && lStat.st_ino == pLevel.Inode;
}

// The sub-folder pName of the folder open at pParent, opened for listing; -1 with errno set.
// A folder that cannot be searched is refused (EACCES): the walk could not come back up
// through its "..".
int OpenSubFolder(int pParent, const char* pName, TCountLevel& pLevel)
{
  // O_NOFOLLOW makes the open fail if the entry was replaced by a symbolic link, so the walk does
  // not leave the tree.
  const int lHandle = ::openat(pParent, pName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (lHandle < 0)
    return -1;
  struct stat lStat;
  // Opening ".." is the test for search permission; the handle serves no other purpose and is
  // closed at once.
  const int lUp = ::fstat(lHandle, &lStat) == 0 ? ::openat(lHandle, "..", O_PATH | O_DIRECTORY | O_CLOEXEC) : -1;
  if (lUp < 0) {
    // Closing may overwrite errno, which the caller passes to IsGoneError.
    const int lError = errno;
    ::close(lHandle);
    errno = lError;
    return -1;
  }
  ::close(lUp);
  pLevel.Device = lStat.st_dev;
  pLevel.Inode = lStat.st_ino;
  return lHandle;
}

// Entries that went or changed into something else between listing and opening are no
// unreadable folders.
bool IsGoneError(int pError)
{
  return pError == ENOENT || pError == ENOTDIR || pError == ELOOP;
}

std::mutex& PropertiesHandlerLock()
{
  static std::mutex sLock;
  return sLock;
}

TShowPropertiesEvent& PropertiesHandler()
{
  static TShowPropertiesEvent sHandler;
  return sHandler;
}

} // namespace

namespace {

// The root survives: "/a//" becomes "/a", and "//" becomes "/".
QString WithoutTrailingDelimiters(QString pPath)
{
  while (pPath.size() > 1 && pPath.endsWith(QLatin1Char('/')))
    pPath.chop(1);
  return pPath;
}

} // namespace

// "/a/b/" gives "b", a name without a slash is returned as it is, and "/" is its own name.
QString ItemNameOfPath(const QString& pPath)
{
  const QString lPath = WithoutTrailingDelimiters(pPath);
  const qsizetype lSlash = lPath.lastIndexOf(QLatin1Char('/'));
  return lSlash < 0 || lPath == QLatin1String("/") ? lPath : lPath.mid(lSlash + 1);
}

// Path, Name and Location are filled before the disk is asked, so they hold even when Error is
// set; the other fields then keep their defaults.
TItemProperties ReadItemProperties(const QString& pPath)
{
  TItemProperties lResult;
  lResult.Path = pPath;
  const QString lPath = WithoutTrailingDelimiters(pPath);
  const qsizetype lSlash = lPath.lastIndexOf(QLatin1Char('/'));
  lResult.Name = ItemNameOfPath(lPath);
  // "/a/b" lies in "/a" and "/a" in "/"; the root and plain names get no location.
  if (lSlash > 0)
    lResult.Location = lPath.left(lSlash);
  else if (lSlash == 0 && lPath.size() > 1)
    lResult.Location = QStringLiteral("/");
  struct statx lStat;
  lResult.Error = StatDeepPath(lPath, TFollowLinks::No, STATX_BASIC_STATS | STATX_BTIME, lStat);
  if (lResult.Error != 0)
    return lResult;
  lResult.Mode = lStat.stx_mode;
  lResult.IsFolder = S_ISDIR(lStat.stx_mode);
  lResult.IsLink = S_ISLNK(lStat.stx_mode);
  lResult.Size = int64_t(lStat.stx_size);
  // statx counts blocks in units of 512 bytes whatever the block size of the file system: 8 blocks
  // are 4096 bytes.
  lResult.Allocated = int64_t(lStat.stx_blocks) * 512;
  // Not every file system records a creation time; the mask tells whether the field was filled.
  if ((lStat.stx_mask & STATX_BTIME) != 0)
    lResult.Created = TQivFileTime::FromStatxTimestamp(lStat.stx_btime);
  lResult.Modified = TQivFileTime::FromStatxTimestamp(lStat.stx_mtime);
  lResult.Accessed = TQivFileTime::FromStatxTimestamp(lStat.stx_atime);
  lResult.User = lStat.stx_uid;
  lResult.Group = lStat.stx_gid;
  if (lResult.IsLink)
    lResult.LinkTarget = TFile::GetLinkTarget(lPath, false);
  return lResult;
}

// Mode 0755 gives "rwxr-xr-x". The special bits share the place of the x, so they are applied
// after the nine letters: 04755 gives "rwsr-xr-x", and 04644 gives "rwSr--r--".
QString PermissionsText(mode_t pMode)
{
  QString lText(9, QLatin1Char('-'));
  static constexpr char cLetters[] = "rwxrwxrwx";
  for (int i = 0; i < 9; ++i)
    if ((pMode & (mode_t(0400) >> i)) != 0)
      lText[i] = QLatin1Char(cLetters[i]);
  const auto lSpecial = [&lText, pMode](int pAt, mode_t pBit, char pWithSearch, char pWithout) {
    if ((pMode & pBit) != 0)
      lText[pAt] = QLatin1Char(lText[pAt] == QLatin1Char('x') ? pWithSearch : pWithout);
  };
  lSpecial(2, S_ISUID, 's', 'S');
  lSpecial(5, S_ISGID, 's', 'S');
  lSpecial(8, S_ISVTX, 't', 'T');
  return lText;
}

// The mask cuts off the file type: a regular file with 0644 gives "0644", a set-user-ID program
// "4755".
QString OctalModeText(mode_t pMode)
{
  return QStringLiteral("%1").arg(uint(pMode & 07777), 4, 8, QLatin1Char('0'));
}

TFolderContents& TFolderContents::operator+=(const TFolderContents& pOther) noexcept
{
  Files += pOther.Files;
  Folders += pOther.Folders;
  Size += pOther.Size;
  Allocated += pOther.Allocated;
  Unreadable += pOther.Unreadable;
  OtherVolumes += pOther.OtherVolumes;
  return *this;
}

// Returns 0 or an errno value. Counts are added to what pTotals already holds and stay there on an
// error or a cancellation, so the caller must clear it for a fresh count. The start folder itself
// is not counted.
int CountFolderContents(const QString& pFolder, TFolderContents& pTotals, ICancellationIndicator& pToken,
                        const std::function<void(const TFolderContents&)>& pProgress)
{
  const TAtPath lAt(pFolder);
  if (lAt.Error() != 0)
    return lAt.Error();
  TDescriptor lFolder(::openat(lAt.Dir(), lAt.Name(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (lFolder.Get() < 0) {
    const int lError = errno;
    if (!IsGoneError(lError))
      ++pTotals.Unreadable;
    // ELOOP means that the path names a symbolic link, which callers see as "not a folder".
    return lError == ELOOP ? ENOTDIR : lError;
  }
  std::vector<TCountLevel> lStack(1);
  {
    struct stat lStat;
    if (::fstat(lFolder.Get(), &lStat) != 0)
      return errno;
    lStack.front().Device = lStat.st_dev;
    lStack.front().Inode = lStat.st_ino;
  }
  const dev_t lVolume = lStack.front().Device;
  int lSinceProgress = 0;
  // True just after a folder was entered. Listing again on the way back up would count its entries
  // twice.
  bool lList = true;
  for (;;) {
    if (pToken.IsCancellationRequested())
      return ECANCELED;
    if (lList) {
      TCountLevel& lLevel = lStack.back();
      // Sub-folders are only noted here and entered after the listing. The stack does not change
      // meanwhile, which keeps lLevel valid.
      const int lError = ListFolderAt(lFolder.Get(), [&](int pDir, const char* pName, unsigned char) {
        if (pToken.IsCancellationRequested())
          return false;
        struct statx lStat;
        if (StatAt(pDir, pName, TFollowLinks::No, cEntryMask, lStat) != 0)
          return true; // gone meanwhile
        if (S_ISDIR(lStat.stx_mode)) {
          ++pTotals.Folders;
          // statx gives the device in two parts, joined here to compare with st_dev. A folder on
          // another volume is counted but not entered.
          if (makedev(lStat.stx_dev_major, lStat.stx_dev_minor) != lVolume)
            ++pTotals.OtherVolumes;
          else
            lLevel.SubFolders.emplace_back(pName);
        } else {
          ++pTotals.Files;
          pTotals.Size += int64_t(lStat.stx_size);
          pTotals.Allocated += int64_t(lStat.stx_blocks) * 512;
        }
        // The counter runs on from folder to folder, so a tree of many small folders reports
        // progress too.
        if (pProgress && ++lSinceProgress >= cFolderContentsProgressEntries) {
          lSinceProgress = 0;
          pProgress(pTotals);
        }
        return true;
      });
      // A cancelled listing was merely stopped by its callback, so this must be asked before
      // lError is judged.
      if (pToken.IsCancellationRequested())
        return ECANCELED;
      // A sub-folder that fails to list is noted and the walk goes on; failure at the start folder
      // ends the call.
      if (lError != 0) {
        ++pTotals.Unreadable;
        if (lStack.size() == 1)
          return lError;
      }
    }
    TCountLevel& lTop = lStack.back();
    if (lTop.Next < lTop.SubFolders.size()) {
      // Next moves on before the open, so a folder that fails is not tried again. The name is
      // moved out because the push_back below may relocate the stack and make lTop invalid.
      const QByteArray lName = std::move(lTop.SubFolders[lTop.Next++]);
      TCountLevel lChild;
      const int lHandle = OpenSubFolder(lFolder.Get(), lName.constData(), lChild);
      if (lHandle < 0) {
        if (!IsGoneError(errno))
          ++pTotals.Unreadable;
        lList = false;
        continue;
      }
      // Closes the parent, so the walk holds one folder open at any depth.
      lFolder.Reset(lHandle);
      lStack.push_back(std::move(lChild));
      lList = true;
      continue;
    }
    lStack.pop_back();
    if (lStack.empty())
      break;
    const int lUp = ::openat(lFolder.Get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lUp < 0)
      return ESTALE;
    lFolder.Reset(lUp);
    // If a folder was moved during the walk, its ".." leads elsewhere. The stored identity shows
    // this, and the walk stops instead of counting a foreign tree.
    if (!IsFolderAt(lFolder.Get(), lStack.back()))
      return ESTALE;
    lList = false;
  }
  // Reports the entries counted since the last call, so the final totals reach the caller.
  if (pProgress && lSinceProgress > 0)
    pProgress(pTotals);
  return 0;
}

// An empty function removes the handler.
void TItemPropertiesHandler::SetOnShowProperties(const TShowPropertiesEvent& pEventHandler)
{
  const std::lock_guard lGuard(PropertiesHandlerLock());
  PropertiesHandler() = pEventHandler;
}

bool TItemPropertiesHandler::HasHandler()
{
  const std::lock_guard lGuard(PropertiesHandlerLock());
  return bool(PropertiesHandler());
}

// The handler is copied and called without the lock, so it may itself call SetOnShowProperties or
// HasHandler without a deadlock. A handler that returns false is treated like a missing one.
void TItemPropertiesHandler::ShowProperties(const QList<Ref<IItemIdList>>& pItems)
{
  TShowPropertiesEvent lHandler;
  {
    const std::lock_guard lGuard(PropertiesHandlerLock());
    lHandler = PropertiesHandler();
  }
  if (!lHandler || !lHandler(pItems))
    throw ENotSupportedException(ResStr("Properties cannot be shown for these items."));
}
