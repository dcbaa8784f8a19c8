/*
 * Answers shell-style questions about a local path: its parent, order against other items,
 * attributes, column values, new folders and renaming. The constructors bring the path into one
 * byte form, and Segments splits those bytes afresh at each call, so parents, depth and
 * comparisons work on whole names. Questions about the entry on disk go through Status, which
 * keeps its answer in fStatus until Reload, Rename or MarkInvalid replaces it. fBytes and fStatus
 * are read and replaced under fLock; fSpecialFolder is an atomic cache in which SF_INVALID means
 * not determined yet. Methods that yield a different path build a new item, and only Rename
 * changes the path of an existing one.
 */
#include "shellitems/QivItemIdList.h"

#include "core/base/Qiv.FileAttributes.h"
#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/files/Qiv.IO.AtPath.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/paths/Qiv.Shell.SpecialFolders.h"
#include "core/shell/Navlora.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "fileops/Qiv.VizoZorerEvorizizuz.FileSystem.Operations.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileTypes.h"
#include "platform/Platform.Trash.h"
#include "shellitems/Qiv.Shell.Errors.h"
#include "shellitems/Qiv.Shell.ItemProperties.h"

#include <QUrl>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// GetPropertyValue and HasAttributes read only fields requested here, so a new column or attribute
// that needs another statx field must add its bit. The birth time is requested but not every file
// system delivers it, which is why its reader checks stx_mask.
constexpr unsigned cStatMask =
    STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_BLOCKS | STATX_UID | STATX_ATIME | STATX_MTIME | STATX_BTIME;

// The path's bytes in the one form items keep: repeated "/" as one, no trailing "/" except
// for the root itself; a relative path without leading "/".
QByteArray Normalized(const QByteArray& pBytes, bool pAbsolute)
{
  // "//a//b/" with pAbsolute gives "/a/b"; "/a/" without it gives "a", because a slash is also
  // skipped while the result is still empty.
  QByteArray lResult;
  lResult.reserve(pBytes.size() + 1);
  if (pAbsolute)
    lResult.append('/');
  for (const char lChar : pBytes) {
    if (lChar == '/' && (lResult.isEmpty() || lResult.endsWith('/')))
      continue;
    lResult.append(lChar);
  }
  // The length test keeps the root: a lone "/" has size 1 and is not chopped.
  if (lResult.size() > 1 && lResult.endsWith('/'))
    lResult.chop(1);
  return lResult;
}

// Empty parts are dropped, so the root "/" has no segments and therefore depth 0, while "/a/b"
// gives "a" and "b".
QList<QByteArray> SplitSegments(const QByteArray& pBytes)
{
  QList<QByteArray> lResult;
  for (const QByteArray& lPart : pBytes.split('/'))
    if (!lPart.isEmpty())
      lResult.append(lPart);
  return lResult;
}

// Joins the first pCount segments; a count beyond the list takes them all. For "a", "b" and an
// absolute path, count 1 gives "/a" and count 0 gives "/", which is how the parent of a top-level
// folder becomes the root.
QByteArray JoinSegments(const QList<QByteArray>& pSegments, qsizetype pCount, bool pAbsolute)
{
  QByteArray lResult = pAbsolute ? QByteArray("/") : QByteArray();
  for (qsizetype i = 0; i < pCount && i < pSegments.size(); ++i) {
    if (i > 0)
      lResult.append('/');
    lResult.append(pSegments.at(i));
  }
  return lResult;
}

// The other item's path bytes: exact for our own items, through the codec for others.
QByteArray BytesOf(const Ref<IItemIdList>& pItem, bool& pAbsolute, bool& pVirtual)
{
  if (const auto lOwn = dynamic_cast<TQivItemIdList*>(pItem.get())) {
    const QByteArray lBytes = lOwn->PathBytes();
    // Computer also calls itself absolute, though it has no bytes. Testing for the leading slash
    // keeps it out of pAbsolute, so callers see it only through pVirtual. A relative item without
    // segments sets neither flag.
    pAbsolute = lOwn->IsAbsolute() && lBytes.startsWith('/');
    pVirtual = lBytes.isEmpty() && lOwn->IsAbsolute();
    return lBytes;
  }
  const QString lPath = pItem->Path();
  pAbsolute = lPath.startsWith(QLatin1Char('/'));
  pVirtual = lPath.isEmpty();
  return Normalized(EncodeFileName(lPath), pAbsolute);
}

// GetInfo reads only the state already stored, so building the message causes no further file
// system access.
[[noreturn]] void RaiseNavlora(const QString& pMessage, uint32_t pCode, TQivItemIdList* pItem)
{
  throw ENavloraError(pMessage + pItem->GetInfo(TItemIdListInfoLevel::Normal), pCode);
}

// The trash folders' "files" are the Trash: the home trash and a volume's ".Trash-UID" or
// ".Trash/UID".
bool IsTrashFilesFolder(const QByteArray& pPath)
{
  if (pPath == EncodeFileName(HomeTrashFolder()) + "/files")
    return true;
  if (!pPath.endsWith("/files"))
    return false;
  // Cuts the six characters of "/files". For user 1000, "/mnt/usb/.Trash-1000/files" leaves the
  // name ".Trash-1000", and "/mnt/usb/.Trash/1000/files" leaves a path ending in "/.Trash/1000";
  // another user's number matches neither form.
  const QByteArray lTrash = pPath.chopped(6);
  const QByteArray lName = lTrash.mid(lTrash.lastIndexOf('/') + 1);
  const QByteArray lUid = QByteArray::number(::getuid());
  return lName == ".Trash-" + lUid || lTrash.endsWith("/.Trash/" + lUid);
}

// The special folders a path may be, in the order they are recognised.
constexpr TQivShellFolder cPathFolders[] = {
    SF_PROFILE,   SF_DESKTOPDIRECTORY, SF_PERSONAL, SF_MYPICTURES,    SF_MY_MUSIC,       SF_MY_VIDEOS,     SF_DOWNLOADS,
    SF_TEMPLATES, SF_COMMON_DOCUMENTS, SF_APPDATA,  SF_LOCAL_APPDATA, SF_INTERNET_CACHE, SF_COMMON_APPDATA};

} // namespace

// An empty text becomes Computer here, so callers for whom empty means failure must catch it
// beforehand, as Parse and CreateForSpecialFolder do.
TQivItemIdList::TQivItemIdList(const QString& pPath)
    : TQivItemIdList(EncodeFileName(pPath), pPath.startsWith(QLatin1Char('/')), pPath.isEmpty())
{
}

// Computer counts as absolute and has its special folder set at once. fAbsolute and
// fVirtualComputer are not written after construction, which is why the methods read them without
// the lock.
TQivItemIdList::TQivItemIdList(QByteArray pBytes, bool pAbsolute, bool pVirtualComputer)
    : fBytes(pVirtualComputer ? QByteArray() : Normalized(pBytes, pAbsolute))
    , fAbsolute(pAbsolute || pVirtualComputer)
    , fVirtualComputer(pVirtualComputer)
{
  if (pVirtualComputer)
    fSpecialFolder = SF_DRIVES;
}

// Passes false for Computer, so empty bytes give a relative item without segments, or the root
// when pAbsolute is set, and not the virtual item.
Ref<TQivItemIdList> TQivItemIdList::FromBytes(const QByteArray& pPathBytes, bool pAbsolute)
{
  return Make<TQivItemIdList>(pPathBytes, pAbsolute, false);
}

Ref<IItemIdList> TQivItemIdList::Self()
{
  return Ref<IItemIdList>(static_cast<IItemIdList*>(this));
}

// Hands out a copy made under the lock, because Rename may replace the bytes on another thread. A
// method that needs several facts about one path should take this copy once and derive them from
// it.
QByteArray TQivItemIdList::PathBytes() const
{
  std::lock_guard lGuard(fLock);
  return fBytes;
}

QList<QByteArray> TQivItemIdList::Segments() const
{
  return SplitSegments(PathBytes());
}

QString TQivItemIdList::Text() const
{
  return DecodeFileName(PathBytes());
}

TQivItemIdList::TStatus TQivItemIdList::StatusNow() const
{
  std::lock_guard lGuard(fLock);
  return fStatus;
}

// Resolves on demand and returns a copy, so a caller can go on reading one consistent answer while
// Reload or Rename replaces the stored one. A failure is stored as well: a missing path is not
// looked up again at the next question.
TQivItemIdList::TStatus TQivItemIdList::Status()
{
  TStatus lStatus = StatusNow();
  if (lStatus.State != TState::Unresolved)
    return lStatus;
  if (fVirtualComputer) {
    lStatus.State = TState::Resolved;
    // Computer gets the mode of a read-only folder, so IsFolder and the folder bits work for it
    // without a special case.
    lStatus.Stat.stx_mode = S_IFDIR | 0555;
  } else if (!fAbsolute) {
    lStatus.State = TState::Failed; // a relative list names nothing on its own
  } else {
    const int lError = StatDeepPath(Text(), TFollowLinks::No, cStatMask, lStatus.Stat);
    lStatus.State = lError == 0 ? TState::Resolved : TState::Failed;
  }
  std::lock_guard lGuard(fLock);
  if (fStatus.State == TState::Unresolved)
    fStatus = lStatus; // the first answer stays; a racing resolver's equal answer is dropped
  return fStatus;
}

// Failed, unlike Unresolved, makes Status return at once, so no later question looks at the disk
// again.
void TQivItemIdList::MarkInvalid()
{
  std::lock_guard lGuard(fLock);
  fStatus = TStatus();
  fStatus.State = TState::Failed;
}

// Forgets both cached answers before asking again. Computer leaves early because it has nothing on
// disk and its special folder is fixed.
bool TQivItemIdList::Reload()
{
  if (fVirtualComputer)
    return true;
  {
    std::lock_guard lGuard(fLock);
    fStatus = TStatus();
  }
  fSpecialFolder = SF_INVALID;
  return Status().State == TState::Resolved;
}

// The shared item is relative and empty, so Status fails it without a system call. The static is
// initialised once even when several threads come here first.
Ref<IItemIdList> TQivItemIdList::InvalidItem()
{
  static const Ref<IItemIdList> sInvalid = [] {
    const Ref<TQivItemIdList> lItem = Make<TQivItemIdList>(QByteArray(), false, false);
    lItem->fSpecialFolder = SF_INVALID;
    return Ref<IItemIdList>(lItem);
  }();
  return sInvalid;
}

Ref<IItemIdList> TQivItemIdList::Parse(const QString& pPath)
{
  // Trimming serves only to detect blank text; otherwise the text is used untouched, because a
  // file name may begin or end with spaces.
  const QString lText = pPath.trimmed().isEmpty() ? QString() : pPath;
  if (lText.isEmpty())
    return InvalidItem();
  if (lText.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive)) {
    const QUrl lUrl(lText);
    if (!lUrl.isLocalFile() || !(lUrl.host().isEmpty() || lUrl.host() == QStringLiteral("localhost")))
      return InvalidItem();
    // The escapes are decoded straight to bytes and not through text, so "%20" becomes a space and
    // "%FF" stays the single byte 0xFF even though it is not valid UTF-8.
    const QByteArray lPath = QByteArray::fromPercentEncoding(lUrl.path(QUrl::FullyEncoded).toLatin1());
    return FromBytes(lPath.isEmpty() ? QByteArray("/") : lPath, true);
  }
  return Make<TQivItemIdList>(lText);
}

Ref<IItemIdList> TQivItemIdList::CreateForSpecialFolder(TQivShellFolder pSpecialFolder, bool /*pFromCache*/)
{
  // Made afresh each time: the folders follow the environment and user-dirs.dirs, which
  // tests and the user change while the program runs.
  if (pSpecialFolder == SF_DRIVES)
    return Make<TQivItemIdList>(QString());
  QString lPath;
  if (pSpecialFolder == SF_BITBUCKET)
    lPath = HomeTrashFolder() + QStringLiteral("/files");
  else if (pSpecialFolder != SF_INVALID && pSpecialFolder != SF_UNKNOWN && pSpecialFolder != SF_FILESYSTEMFOLDER)
    lPath = GetSpecialFolderPath(pSpecialFolder);
  // An empty path must stop here, since the constructor would turn it into Computer.
  if (lPath.isEmpty())
    return InvalidItem();
  const Ref<TQivItemIdList> lItem = Make<TQivItemIdList>(lPath);
  if (lItem->IsInvalid())
    return lItem; // no special folder is recorded in an item that is not there
  // Recording the requested value keeps it even when two special folders share one path; detection
  // would answer the first match in cPathFolders.
  lItem->fSpecialFolder = pSpecialFolder;
  return lItem;
}

QList<Ref<IItemIdList>> TQivItemIdList::CreateTrashFolders()
{
  return CreateTrashFolders(ListDrives());
}

QList<Ref<IItemIdList>> TQivItemIdList::CreateTrashFolders(const QList<TMountEntry>& pMounts)
{
  QList<Ref<IItemIdList>> lResult;
  for (const QString& lTrash : TrashFolders(pMounts, ::getuid())) {
    const Ref<TQivItemIdList> lItem = Make<TQivItemIdList>(lTrash + QStringLiteral("/files"));
    if (!lItem->IsFolder())
      continue;
    // Set in advance, so SpecialFolder answers from the cache without running the detection.
    lItem->fSpecialFolder = SF_BITBUCKET;
    lResult.append(lItem);
  }
  return lResult;
}

bool TQivItemIdList::IsParentOf(TQivShellFolder pParentFolder, const Ref<IItemIdList>& pChildItemIdList,
                                bool pAcceptsEquals)
{
  if (pParentFolder == SF_UNKNOWN || pParentFolder == SF_INVALID)
    return false;
  const Ref<IItemIdList> lFolder = CreateForSpecialFolder(pParentFolder, true);
  return lFolder && !lFolder->IsInvalid() && lFolder->IsParentOf(pChildItemIdList, pAcceptsEquals, ilcExact);
}

// An invalid item is refused before the command is looked at. Renaming has its own method because
// it needs a new name and pUpdatePidl. Computer has no properties dialog and falls through to the
// final exception.
void TQivItemIdList::InvokeCommand(const TShellCommand& pCommand)
{
  if (IsInvalid())
    throw ENavloraError(Text(), ERROR_FILE_NOT_FOUND);
  if (pCommand == saRename)
    throw ENotSupportedException(QStringLiteral("saRename not supported. Use Rename instead."));
  if (pCommand == saCreateNewFolder) {
    CreateNewFolder(pCommand.Destination);
    return;
  }
  if (pCommand == saProperties && !fVirtualComputer) {
    TItemPropertiesHandler::ShowProperties({Self()});
    return;
  }
  throw ENotSupportedException(pCommand.ToString(false));
}

Ref<IItemIdList> TQivItemIdList::Concat(const Ref<IItemIdList>& pItemIdList2)
{
  if (!pItemIdList2)
    return Self();
  bool lAbsolute = false, lVirtual = false;
  const QByteArray lOther = BytesOf(pItemIdList2, lAbsolute, lVirtual);
  if (lAbsolute || lVirtual)
    return pItemIdList2;
  if (fVirtualComputer)
    return FromBytes("/" + lOther, true);
  // For the root this gives "//name", which the constructor reduces to "/name". The result is
  // absolute exactly when this item is, so two relative items join into a longer relative one.
  return FromBytes(PathBytes() + "/" + lOther, fAbsolute);
}

// Keeps the first pFragments names: for "/a/b/c", 2 gives "/a/b" and 0 gives "/". A count at or
// above the depth gives a new item for the whole path, and Computer answers itself.
Ref<IItemIdList> TQivItemIdList::GetStartItemIdList(int pFragments)
{
  if (pFragments < 0)
    throw EArgumentException(
        QStringLiteral("TQivItemIdList.GetStartItemIdList: The paramter pFragments must be greater or equal 0."));
  if (fVirtualComputer)
    return Self();
  const QList<QByteArray> lSegments = Segments();
  if (pFragments >= lSegments.size())
    return FromBytes(PathBytes(), fAbsolute);
  return FromBytes(JoinSegments(lSegments, pFragments, fAbsolute), fAbsolute);
}

// The item itself must exist, so this touches the disk if it is unresolved. The parent is a new,
// unresolved item. The root and Computer have no parent and raise, which Rename relies on.
Ref<IItemIdList> TQivItemIdList::GetParent()
{
  if (IsInvalid())
    RaiseNavlora(QStringLiteral("Could not get the parent ItemIdList for invalid ItemIdList: "), 0, this);
  const QList<QByteArray> lSegments = Segments();
  if (fVirtualComputer || lSegments.isEmpty())
    RaiseNavlora(QStringLiteral("Could not get the parent ItemIdList for: "), 0, this);
  return FromBytes(JoinSegments(lSegments, lSegments.size() - 1, fAbsolute), fAbsolute);
}

// For the root and Computer the result is an empty relative item. Relative items count as invalid,
// so the result is meant for Concat or for its name, not for questions about the disk.
Ref<IItemIdList> TQivItemIdList::GetLastPart()
{
  const QList<QByteArray> lSegments = Segments();
  return FromBytes(lSegments.isEmpty() ? QByteArray() : lSegments.last(), false);
}

bool TQivItemIdList::Equals(const Ref<IItemIdList>& pItemIdList2, TItemIdListComparison pComparison)
{
  if (!pItemIdList2)
    return false;
  if (pItemIdList2.get() == static_cast<IItemIdList*>(this))
    return true;
  if (pComparison == ilcExact && Depth() != pItemIdList2->Depth())
    return false;
  return CompareTo(pItemIdList2, pComparison) == 0;
}

// Order is Computer, then relative items, then absolute ones. Comparing names instead of whole
// paths puts "/a/b" before "/a-b", since "a" is a prefix of "a-b"; comparing the raw strings would
// reverse them because "-" sorts before "/", and would separate a folder from its contents.
int TQivItemIdList::CompareTo(const Ref<IItemIdList>& pItemIdList2, TItemIdListComparison /*pComparison*/)
{
  if (!pItemIdList2)
    return -1;
  bool lAbsolute = false, lVirtual = false;
  const QByteArray lOther = BytesOf(pItemIdList2, lAbsolute, lVirtual);
  if (fVirtualComputer || lVirtual)
    return int(lVirtual) - int(fVirtualComputer) == 0 ? 0 : (fVirtualComputer ? -1 : 1); // Computer first
  if (fAbsolute != lAbsolute)
    return fAbsolute ? 1 : -1;
  const QList<QByteArray> lMine = Segments(), lTheirs = SplitSegments(lOther);
  for (qsizetype i = 0; i < lMine.size() && i < lTheirs.size(); ++i)
    if (const int lOrder = lMine.at(i).compare(lTheirs.at(i)); lOrder != 0)
      return lOrder < 0 ? -1 : 1;
  if (lMine.size() != lTheirs.size())
    return lMine.size() < lTheirs.size() ? -1 : 1;
  // Reached only when the paths are equal. An item of another class counts as having an empty
  // query.
  const auto* lOtherItem = dynamic_cast<const TQivItemIdList*>(pItemIdList2.get());
  const int lQueries = SearchQuery().compare(lOtherItem ? lOtherItem->SearchQuery() : QString());
  return lQueries == 0 ? 0 : (lQueries < 0 ? -1 : 1);
}

QString TQivItemIdList::Path()
{
  return fAbsolute ? Text() : QString();
}

int TQivItemIdList::Depth()
{
  return int(Segments().size());
}

bool TQivItemIdList::IsInvalid()
{
  return Status().State != TState::Resolved;
}

// The trash is tested first, then cPathFolders in order, so the earlier entry wins when two
// folders are set to the same path. An existing absolute path that matches nothing is
// SF_FILESYSTEMFOLDER.
TQivShellFolder TQivItemIdList::DetectSpecialFolder()
{
  if (fVirtualComputer)
    return SF_DRIVES;
  if (!fAbsolute || IsInvalid())
    return SF_UNKNOWN;
  const QByteArray lBytes = PathBytes();
  if (IsTrashFilesFolder(lBytes))
    return SF_BITBUCKET;
  for (const TQivShellFolder lFolder : cPathFolders) {
    const QString lPath = GetSpecialFolderPath(lFolder);
    if (!lPath.isEmpty() && Normalized(EncodeFileName(lPath), true) == lBytes)
      return lFolder;
  }
  return SF_FILESYSTEMFOLDER;
}

TQivShellFolder TQivItemIdList::SpecialFolder()
{
  uint8_t lKnown = fSpecialFolder.load();
  // Two threads may both run the detection, since there is no lock around it; each simply stores
  // its result.
  if (lKnown == SF_INVALID) {
    lKnown = DetectSpecialFolder();
    fSpecialFolder = lKnown;
  }
  return TQivShellFolder(lKnown);
}

bool TQivItemIdList::IsSpecialFolder(TQivShellFolder pSpecialFolderToCheck)
{
  return SpecialFolder() == pSpecialFolderToCheck;
}

// The path forms answer without resolving, so they work for a path that is gone. The name forms
// resolve first and give an empty text for an invalid item.
QString TQivItemIdList::DisplayName(TItemIdListDisplayNameFormat pDisplayFormat)
{
  switch (pDisplayFormat) {
  case dnfPath:
  case dnfPhysicalPath:
  case dnfAbsoluteParsing:
  case dnfForExplorer:
  case dnfPreferPhysical: return fVirtualComputer ? DisplayName(dnfNormal) : Path();
  default: break;
  }
  if (fVirtualComputer)
    return ResStr("Computer");
  if (IsInvalid())
    return QString();
  if (IsSpecialFolder(SF_BITBUCKET))
    return ResStr("Trash");
  return Name();
}

QString TQivItemIdList::Name()
{
  const QByteArray lBytes = PathBytes();
  if (lBytes == "/")
    return QStringLiteral("/");
  // Without a slash lastIndexOf gives -1, so mid starts at 0 and a one-segment relative item
  // yields its whole name.
  return DecodeFileName(lBytes.mid(lBytes.lastIndexOf('/') + 1));
}

QString TQivItemIdList::DisplayPath()
{
  return fVirtualComputer ? DisplayName(dnfNormal) : Path();
}

Ref<IItemIdList> TQivItemIdList::LinkTarget()
{
  if (!HasAttributes(SFGAO_LINK))
    return Self();
  QByteArray lTarget(PATH_MAX, Qt::Uninitialized);
  const QByteArray lPath = PathBytes();
  const ssize_t lLength = ::readlink(lPath.constData(), lTarget.data(), size_t(lTarget.size()));
  // A result that fills the buffer may have been cut off, so it is treated like a failed read and
  // the link itself is returned.
  if (lLength <= 0 || lLength >= lTarget.size())
    return Self();
  // readlink writes no terminator and the buffer was never initialised, so only the reported
  // length is valid.
  lTarget.truncate(lLength);
  // A relative target counts from the link's folder: link "/a/b" with target "../c" gives
  // "/a/../c". The dots stay in the path, because removing them as text could change the meaning
  // when "a" is itself a link.
  if (!lTarget.startsWith('/'))
    lTarget = lPath.left(lPath.lastIndexOf('/') + 1) + lTarget;
  return FromBytes(lTarget, true);
}

// Compares whole names, so "/a" is a parent of "/a/b" but not of "/ab". Nothing is read from disk
// for this item's own test, and it also works between two relative items.
bool TQivItemIdList::IsParentOf(const Ref<IItemIdList>& pChildItemIdList, bool pAcceptsEquals,
                                TItemIdListComparison /*pComparisonType*/)
{
  if (!pChildItemIdList)
    return false;
  bool lAbsolute = false, lVirtual = false;
  const QByteArray lChild = BytesOf(pChildItemIdList, lAbsolute, lVirtual);
  if (fVirtualComputer)
    return lAbsolute || (lVirtual && pAcceptsEquals); // every local path lies below Computer
  if (lVirtual || lAbsolute != fAbsolute)
    return false;
  const QList<QByteArray> lMine = Segments(), lTheirs = SplitSegments(lChild);
  if (lTheirs.size() < lMine.size() || (!pAcceptsEquals && lTheirs.size() == lMine.size()))
    return false;
  for (qsizetype i = 0; i < lMine.size(); ++i)
    if (lMine.at(i) != lTheirs.at(i))
      return false;
  return true;
}

bool TQivItemIdList::IsFolder()
{
  return HasAttributes(SFGAO_FOLDER);
}

bool TQivItemIdList::IsAbsolute()
{
  return fAbsolute;
}

bool TQivItemIdList::IsSlow()
{
  return false;
}

// Does not trigger the resolution, and a failed one counts as resolved too.
bool TQivItemIdList::IsResolved()
{
  return StatusNow().State != TState::Unresolved;
}

// Cheap bits come from the stored status and are always computed. The browsable and sub-folder
// bits cost further file system work, so they are computed only when asked for.
bool TQivItemIdList::HasAttributes(uint32_t pAttributes)
{
  const TStatus lStatus = Status();
  if (lStatus.State != TState::Resolved)
    return false;
  const mode_t lMode = lStatus.Stat.stx_mode;
  const bool lFolder = S_ISDIR(lMode);
  uint32_t lHave = 0;
  if (lFolder)
    lHave |= SFGAO_FOLDER | SFGAO_STORAGE | SFGAO_FILESYSANCESTOR;
  if (S_ISLNK(lMode))
    lHave |= SFGAO_LINK;
  if (S_ISREG(lMode))
    lHave |= SFGAO_STREAM;
  if (!fVirtualComputer) {
    // These bits state what kind of item it is; no permission is checked, so the operation itself
    // can still be refused.
    lHave |= SFGAO_FILESYSTEM | SFGAO_CANCOPY | SFGAO_CANMOVE | SFGAO_CANLINK | SFGAO_CANDELETE;
    if (Depth() > 0)
      lHave |= SFGAO_CANRENAME;
    const uint32_t lFileAttributes = FileAttributesFromStatx(Path(), lStatus.Stat);
    if (lFileAttributes & FILE_ATTRIBUTE_HIDDEN)
      lHave |= SFGAO_HIDDEN;
    if (lFileAttributes & FILE_ATTRIBUTE_READONLY)
      lHave |= SFGAO_READONLY;
  }
  if (lFolder && (pAttributes & SFGAO_BROWSABLE) && !IsParentOf(SF_BITBUCKET, Self(), false))
    lHave |= SFGAO_BROWSABLE;
  if (lFolder && (pAttributes & SFGAO_HASSUBFOLDER)) {
    if (fVirtualComputer) {
      lHave |= SFGAO_HASSUBFOLDER;
    } else if (DIR* lDir = ::opendir(PathBytes().constData())) {
      int lCount = 0;
      while (const dirent* lEntry = ::readdir(lDir)) {
        // "." and ".." use up part of the limit as well. Once it is exceeded the search stops, so
        // a sub-folder listed later goes unnoticed.
        if (++lCount > cMaxEntriesForSubFolderTest)
          break;
        const char* lName = lEntry->d_name;
        if (std::strcmp(lName, ".") == 0 || std::strcmp(lName, "..") == 0)
          continue;
        bool lSubFolder = lEntry->d_type == DT_DIR;
        // A link to a folder counts: the folder views list it as a folder.
        if (lEntry->d_type == DT_UNKNOWN || lEntry->d_type == DT_LNK) {
          struct stat lStat;
          // Flag 0 makes fstatat follow the link, and the name is taken relative to the open
          // folder. A dangling link fails here and does not count. DT_UNKNOWN comes from file
          // systems that do not report the type.
          lSubFolder = ::fstatat(::dirfd(lDir), lName, &lStat, 0) == 0 && S_ISDIR(lStat.st_mode);
        }
        if (lSubFolder) {
          lHave |= SFGAO_HASSUBFOLDER;
          break;
        }
      }
      ::closedir(lDir);
    }
  }
  return (lHave & pAttributes) != 0;
}

TShellPropertyValue TQivItemIdList::GetPropertyValue(const TShellColumnId& pShellColumnId)
{
  const TStatus lStatus = Status();
  if (lStatus.State != TState::Resolved || fVirtualComputer)
    return TShellPropertyValue();
  const struct statx& lStat = lStatus.Stat;
  const bool lFolder = S_ISDIR(lStat.stx_mode);
  const QString lName = Name();
  if (pShellColumnId == TShellColumns::Name())
    return QVariant(lName);
  // For "/a/b" this gives "/a", for "/a" it gives "/", and for the root, which has no containing
  // folder, an empty text.
  if (pShellColumnId == TShellColumns::Path())
    return QVariant(Depth() > 0 ? DecodeFileName(JoinSegments(Segments(), Depth() - 1, true)) : QString());
  if (pShellColumnId == TShellColumns::Size())
    return lFolder ? TShellPropertyValue() : TShellPropertyValue(QVariant(qulonglong(lStat.stx_size)));
  if (pShellColumnId == TShellColumns::WriteTime())
    return TShellPropertyValue::FromFileTime(TQivFileTime::FromStatxTimestamp(lStat.stx_mtime));
  if (pShellColumnId == TShellColumns::AccessTime())
    return TShellPropertyValue::FromFileTime(TQivFileTime::FromStatxTimestamp(lStat.stx_atime));
  if (pShellColumnId == TShellColumns::CreateTime())
    return (lStat.stx_mask & STATX_BTIME)
               ? TShellPropertyValue::FromFileTime(TQivFileTime::FromStatxTimestamp(lStat.stx_btime))
               : TShellPropertyValue();
  if (pShellColumnId == TShellColumns::Attributes())
    return QVariant(uint(FileAttributesFromStatx(lName, lStat)));
  if (pShellColumnId == TShellColumns::FileExtension()) {
    const qsizetype lDot = lName.lastIndexOf(QLatin1Char('.'));
    // The extension keeps its dot: "a.tar.gz" gives ".gz". A dot in first place marks a hidden
    // name, so ".profile" has no extension; ElementType follows the same rule but passes "gz"
    // without the dot.
    return QVariant(lFolder || lDot <= 0 ? QString() : lName.mid(lDot));
  }
  if (pShellColumnId == TShellColumns::ElementType()) {
    if (lFolder)
      return QVariant(ResStr("Folder"));
    const qsizetype lDot = lName.lastIndexOf(QLatin1Char('.'));
    return QVariant(FileTypeOfExtension(lDot <= 0 ? QString() : lName.mid(lDot + 1)));
  }
  if (pShellColumnId == TShellColumns::Owner())
    return QVariant(TFile::GetOwnerNameOfId(lStat.stx_uid));
  return TShellPropertyValue();
}

// Columns without text are skipped and leave no blank line; with pFirstOnly the first column that
// has text is the whole answer.
QString TQivItemIdList::GetShellInformation(const QList<TShellColumnId>& pSHColumns, bool pFirstOnly)
{
  QString lResult;
  for (const TShellColumnId& lColumn : pSHColumns) {
    const QString lText = FormatPropertyForDisplay(GetPropertyValue(lColumn).ToVariant(), lColumn);
    if (lText.isEmpty())
      continue;
    if (pFirstOnly)
      return lText;
    if (!lResult.isEmpty())
      lResult += QStringLiteral("\r\n");
    lResult += lText;
  }
  return lResult;
}

void TQivItemIdList::SetPropertyValue(const TShellColumnId& /*pKey*/, const TShellPropertyValue& /*pValue*/)
{
  throw ENavloraError(ResStr("The property cannot be written."), ERROR_NOT_SUPPORTED);
}

Ref<IItemIdList> TQivItemIdList::CreateNewFolder(const QString& pNewFolderName)
{
  if (fVirtualComputer || !IsFolder())
    throw ENavloraError(Format(ResStr("\"%s\" is no folder."), {DisplayPath()}), ERROR_DIRECTORY);
  const QString lBase = pNewFolderName.isEmpty() ? ResStr("New Folder") : pNewFolderName;
  if (const QString lError = RenameTargetNameError(lBase); !lError.isEmpty())
    throw ENavloraError(lError, ERROR_INVALID_NAME);
  const QString lFolder = Path();
  // mkdirat itself is the test for a taken name, so nothing can slip in between a check and the
  // creation. Only EEXIST goes on to the next number: "Docs", "Docs (1)", "Docs (2)". Any other
  // error, or a name that became invalid, ends the loop with an exception.
  for (int lNumber = 0;; ++lNumber) {
    const QString lName = lNumber == 0 ? lBase : lBase + QStringLiteral(" (%1)").arg(lNumber);
    if (const QString lError = RenameTargetNameError(lName); !lError.isEmpty())
      throw ENavloraError(lError, ERROR_INVALID_NAME); // the number made the name too long
    const QString lPath = (lFolder == QStringLiteral("/") ? lFolder : lFolder + QLatin1Char('/')) + lName;
    const TAtPath lAt(lPath);
    if (lAt.Error() != 0)
      throw EOSError::CreateFromCodeWithInfo<ENavloraError>(WindowsErrorFromErrno(lAt.Error()), lPath);
    if (::mkdirat(lAt.Dir(), lAt.Name(), 0777) == 0)
      return Make<TQivItemIdList>(lPath);
    if (errno != EEXIST)
      throw EOSError::CreateFromCodeWithInfo<ENavloraError>(WindowsErrorFromErrno(errno), lPath);
  }
}

// The name is checked before the disk is touched, and the item changes only after the move has
// succeeded, so a failure leaves it as it was. Without pUpdatePidl it keeps the old path and its
// earlier status.
void TQivItemIdList::Rename(const QString& pNewName, uint64_t /*pWindowHandle*/, bool pUpdatePidl)
{
  if (!RenameTargetNameError(pNewName).isEmpty())
    throw ENavloraError(QStringLiteral("Element cannot be renamed"), ERROR_INVALID_NAME);
  const Ref<IItemIdList> lParent = GetParent(); // raises for Computer, "/" and invalid items
  if (!HasAttributes(SFGAO_CANRENAME))
    throw ENavloraError(QStringLiteral("Element cannot be renamed"), ERROR_ACCESS_DENIED);
  // Must come before the move, which would find the item's own name taken and fail.
  if (pNewName == Name())
    return;
  const QString lOldPath = Path();
  const QString lParentPath = lParent->Path();
  const QString lNewPath =
      (lParentPath == QStringLiteral("/") ? lParentPath : lParentPath + QLatin1Char('/')) + pNewName;
  // The file layer's move: RENAME_NOREPLACE, so a taken name (a link too) stays as it is.
  TFileMoveOptions lOptions;
  lOptions.CreateTargetFolder = false;
  lOptions.TakeOwnershipOnAccessDenied = false;
  try {
    TFile::Move(lOldPath, lNewPath, lOptions);
  } catch (const EOSError& lError) {
    // Message and code are carried over, so callers get the same exception type as for the other
    // failures here.
    throw ENavloraError(lError.Message(), lError.ErrorCode);
  }
  if (!pUpdatePidl)
    return;
  {
    // Path and status change under one lock, because the old status describes the old path; the
    // next question resolves the new one.
    std::lock_guard lGuard(fLock);
    fBytes = Normalized(EncodeFileName(lNewPath), true);
    fStatus = TStatus();
  }
  // The new name may make the folder a special one, or stop it being one, so the cached answer is
  // dropped.
  fSpecialFolder = SF_INVALID;
}

QString TQivItemIdList::GetFormattedString(const TShellColumnId& pShellColumnId)
{
  return GetShellInformation({pShellColumnId}, true);
}

// File times are handled first because their number is the Date field, not something the variant
// can convert. NoPlainValue keeps a missing number apart from a real 0, such as the size of an
// empty file.
int64_t TQivItemIdList::GetPlainValue(const TShellColumnId& pShellColumnId)
{
  const TShellPropertyValue lValue = GetPropertyValue(pShellColumnId);
  if (lValue.IsFileTime())
    return int64_t(lValue.FPropertyVariant.value<TQivFileTime>().Date);
  bool lOk = false;
  const qlonglong lNumber = lValue.FPropertyVariant.toLongLong(&lOk);
  return lOk ? int64_t(lNumber) : NoPlainValue;
}

QString TQivItemIdList::GetInfo(TItemIdListInfoLevel pLevel)
{
  // Uses the stored state, so asking for debug text never resolves the item and can truthfully
  // show that it is still unresolved.
  const TState lState = StatusNow().State;
  QString lResult = QStringLiteral("FPath: ") + Text() + QStringLiteral(", fSpecialFolder: ") +
                    QString::fromLatin1(TEnumNames<TQivShellFolder>::Names[fSpecialFolder.load()]) +
                    QStringLiteral(", ") +
                    (lState == TState::Unresolved ? QStringLiteral("Not Resolved yet")
                     : lState == TState::Failed   ? QStringLiteral("Invalid")
                                                  : QStringLiteral("Valid"));
  if (pLevel == TItemIdListInfoLevel::Verbose && lState != TState::Unresolved) {
    QStringList lNames;
    for (const QByteArray& lSegment : Segments())
      lNames.append(DecodeFileName(lSegment));
    lResult += QStringLiteral(", Depth: ") + QString::number(lNames.size());
    if (!lNames.isEmpty())
      lResult += QStringLiteral(", ") + lNames.join(QLatin1Char('\\'));
  }
  return lResult;
}
