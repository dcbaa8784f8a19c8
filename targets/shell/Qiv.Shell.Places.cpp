/*
 * Turns "shell:" addresses into a place and the names below it, lists the virtual places, and maps
 * a listed name back to a local path. ParseShellAddress finds the place in a constant table;
 * ListShellPlace builds the items and gives each a name unique in its listing. LocalPathOf lists
 * the place again and looks the name up there, so both directions depend on the same naming rule.
 * Nothing is kept between calls, so a name means whatever the listing of that moment gives it.
 */
#include "targets/shell/Qiv.Shell.Places.h"

#include "core/base/Qiv.FileAttributes.h"
#include "core/paths/Qiv.Shell.SpecialFolders.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.Files.h"
#include "platform/Platform.RecentFiles.h"
#include "platform/Platform.TrashItems.h"

#include <QSet>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

constexpr qint64 cMaxShellBookmarksBytes = 64 * 1024;
constexpr int cMaxShellBookmarkLines = 1000;

struct TShellPlaceName
{
  const char* Name;  // the place's own name
  const char* Alias; // another name for it (nullptr: none)
  TShellPlaceKind Kind;
  TQivShellFolder Folder; // a folder place's special folder
};

// The order matters: AddPlaceUserFolders walks the first cShellUserFolderCount rows by index, so
// the user folders must stay in front and the count must follow when one is added or removed. Home
// comes ninth and is therefore not listed among them.
const TShellPlaceName cShellPlaces[] = {
    {"Desktop", nullptr, TShellPlaceKind::Folder, SF_DESKTOPDIRECTORY},
    {"Documents", "Personal", TShellPlaceKind::Folder, SF_PERSONAL},
    {"Downloads", nullptr, TShellPlaceKind::Folder, SF_DOWNLOADS},
    {"Music", "My Music", TShellPlaceKind::Folder, SF_MY_MUSIC},
    {"Pictures", "My Pictures", TShellPlaceKind::Folder, SF_MYPICTURES},
    {"Videos", "My Video", TShellPlaceKind::Folder, SF_MY_VIDEOS},
    {"Templates", nullptr, TShellPlaceKind::Folder, SF_TEMPLATES},
    {"Public", nullptr, TShellPlaceKind::Folder, SF_COMMON_DOCUMENTS},
    {"Home", "Profile", TShellPlaceKind::Folder, SF_PROFILE},
    {"Trash", "RecycleBinFolder", TShellPlaceKind::Trash, SF_INVALID},
    {"Recent", nullptr, TShellPlaceKind::Recent, SF_INVALID},
    {"Libraries", nullptr, TShellPlaceKind::Libraries, SF_INVALID},
    {"QuickAccess", "Quick Access", TShellPlaceKind::QuickAccess, SF_INVALID},
};

// The user folders in the order the places show them (Home aside).
constexpr int cShellUserFolderCount = 8;

// Returns a pointer into the constant table, valid for the whole run, or nullptr for an unknown
// name. "personal" finds the Documents row, and callers go on with that row's Name, not with the
// alias.
const TShellPlaceName* FindShellPlace(const QString& pName)
{
  for (const TShellPlaceName& lPlace : cShellPlaces)
    if (pName.compare(QLatin1String(lPlace.Name), Qt::CaseInsensitive) == 0 ||
        (lPlace.Alias && pName.compare(QLatin1String(lPlace.Alias), Qt::CaseInsensitive) == 0))
      return &lPlace;
  return nullptr;
}

// The first item keeps its plain name and later ones are numbered from 2: with "a" and "a (2)"
// taken, another "a" becomes "a (3)". Given names are recorded too, so no later item can repeat
// one. The comparison is case-sensitive.
QString UniquePlaceItemName(QSet<QString>& pTaken, const QString& pName)
{
  QString lName = pName;
  for (int lNumber = 2; pTaken.contains(lName); ++lNumber)
    lName = QStringLiteral("%1 (%2)").arg(pName).arg(lNumber);
  pTaken.insert(lName);
  return lName;
}

QString PlaceLastPart(const QString& pPath)
{
  // Without a "/" lastIndexOf gives -1 and the whole text is returned; a path that ends in "/"
  // gives an empty name.
  return pPath.mid(pPath.lastIndexOf(QLatin1Char('/')) + 1);
}

void TakePlaceItemStatus(const struct statx& pStatus, TShellItem& pItem)
{
  // An empty mask means that no status was filled in; the item then keeps its defaults instead of
  // taking zeros for a mode and times.
  if (pStatus.stx_mask == 0)
    return;
  pItem.Folder = S_ISDIR(pStatus.stx_mode);
  pItem.Link = S_ISLNK(pStatus.stx_mode);
  // The leading dot is read from the item's name, so callers must set Name before they call this.
  pItem.Attributes = FileAttributesFromStatx(pStatus, pItem.Name.startsWith(QLatin1Char('.')));
  pItem.Size = pItem.Folder ? 0 : int64_t(pStatus.stx_size);
  // statx counts blocks in units of 512 bytes whatever the block size of the file system: 8 blocks
  // are 4096 bytes. A sparse file can therefore have less allocated than its size.
  pItem.Allocated = pItem.Folder ? 0 : int64_t(pStatus.stx_blocks) * 512;
  pItem.LastChange = TQivFileTime::FromStatxTimestamp(pStatus.stx_mtime);
  pItem.LastAccess = TQivFileTime::FromStatxTimestamp(pStatus.stx_atime);
}

// The status of a local path, its final link not followed; false when it is not there.
bool PlaceItemStatusOf(const QString& pPath, struct statx& pStatus, int& pError)
{
  // AT_NO_AUTOMOUNT keeps a mere listing from mounting something at the end of the path. pError is
  // written only on failure.
  if (::statx(AT_FDCWD, EncodeFileName(pPath).constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
              STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_BLOCKS | STATX_MTIME | STATX_ATIME, &pStatus) != 0) {
    pError = errno;
    return false;
  }
  return true;
}

// A local folder as an item: only when it is there and a folder (a link is not followed).
void AddPlaceFolder(TShellLevel& pLevel, QSet<QString>& pNames, QSet<QString>& pPaths, const QString& pName,
                    const QString& pPath)
{
  // The set of paths makes a folder appear once per listing, even when a bookmark names a user
  // folder under another label.
  if (pPath.isEmpty() || pPaths.contains(pPath))
    return;
  struct statx lStatus
  {
  };
  int lError = 0;
  // The status is that of the path itself, so a link to a folder has the link type and is left out
  // here.
  if (!PlaceItemStatusOf(pPath, lStatus, lError) || !S_ISDIR(lStatus.stx_mode))
    return;
  // Path and name are recorded only once the folder is known to be there; a skipped folder uses up
  // neither, and a later item of that name gets no needless number.
  pPaths.insert(pPath);
  TShellItem lItem;
  lItem.Name = UniquePlaceItemName(pNames, pName);
  lItem.LocalPath = pPath;
  TakePlaceItemStatus(lStatus, lItem);
  pLevel.Items.append(lItem);
}

void AddPlaceUserFolders(TShellLevel& pLevel, QSet<QString>& pNames, QSet<QString>& pPaths, bool pLibrariesOnly)
{
  const QString lHome = GetSpecialFolderPath(SF_PROFILE);
  for (int i = 0; i < cShellUserFolderCount; ++i) {
    const TShellPlaceName& lPlace = cShellPlaces[i];
    // Tested by special folder and not by row, so the four library folders may stand anywhere
    // among the user folders of the table.
    if (pLibrariesOnly && lPlace.Folder != SF_PERSONAL && lPlace.Folder != SF_MY_MUSIC &&
        lPlace.Folder != SF_MYPICTURES && lPlace.Folder != SF_MY_VIDEOS)
      continue;
    const QString lPath = GetSpecialFolderPath(lPlace.Folder);
    if (lPath == lHome)
      continue; // xdg-user-dirs switches a folder off by pointing it at $HOME
    AddPlaceFolder(pLevel, pNames, pPaths, QLatin1String(lPlace.Name), lPath);
  }
}

// Adds a place that has an address but no local path. The address is made from the unique name,
// which stays plain because the user folders listed before it have other names.
void AddVirtualPlace(TShellLevel& pLevel, QSet<QString>& pNames, const char* pName)
{
  TShellItem lItem;
  lItem.Name = UniquePlaceItemName(pNames, QLatin1String(pName));
  lItem.PlaceAddress = ShellPlaceAddress(lItem.Name);
  lItem.Folder = true;
  lItem.Attributes = FILE_ATTRIBUTE_DIRECTORY;
  pLevel.Items.append(lItem);
}

TShellLevel ListTrashPlace()
{
  TShellLevel lLevel;
  const TTrashListing lListing = ListTrash();
  // An error together with items is a partial listing: the items are shown and the message goes to
  // LeftOut. Only an error without a single item fails the whole place.
  if (lListing.Error != 0 && lListing.Items.isEmpty()) {
    lLevel.Error = lListing.Error;
    lLevel.Message = lListing.Message;
    return lLevel;
  }
  if (lListing.Error != 0)
    lLevel.LeftOut.append(lListing.Message);
  QSet<QString> lNames;
  for (const TTrashItem& lTrashed : lListing.Items) {
    TShellItem lItem;
    // Several trash folders can hold the same name, so two trashed "report.txt" show as
    // "report.txt" and "report.txt (2)". LocalPath keeps the real path, which is what a delete
    // must work from.
    lItem.Name = UniquePlaceItemName(lNames, DecodeFileName(lTrashed.Name));
    lItem.LocalPath = lTrashed.ItemPath;
    TakePlaceItemStatus(lTrashed.Status, lItem);
    lItem.OriginalPath = lTrashed.OriginalPath;
    lItem.DeletionDate = lTrashed.DeletionDate;
    lItem.Error = lTrashed.Error;
    lLevel.Items.append(lItem);
  }
  return lLevel;
}

TShellLevel ListRecentPlace()
{
  TShellLevel lLevel;
  const TRecentFilesList lList = ReadRecentFiles();
  if (lList.Error != 0) {
    lLevel.Error = lList.Error;
    lLevel.Message = lList.Message;
    return lLevel;
  }
  QSet<QString> lNames;
  QSet<QString> lPaths;
  for (const TRecentFile& lFile : lList.Files) {
    if (!lFile.Error.isEmpty()) {
      lLevel.LeftOut.append(lFile.Error);
      continue;
    }
    // The first entry for a path wins; a repeated one is dropped before its status is asked for.
    if (lPaths.contains(lFile.Path))
      continue;
    struct statx lStatus
    {
    };
    int lError = 0;
    if (!PlaceItemStatusOf(lFile.Path, lStatus, lError)) {
      // ENOENT and ENOTDIR both mean that the path is gone and are passed over silently. Any other
      // failure, such as a denied access, is reported with its reason.
      if (lError != ENOENT && lError != ENOTDIR)
        lLevel.LeftOut.append(QStringLiteral("%1: %2").arg(lFile.Path, SysErrorMessage(WindowsErrorFromErrno(lError))));
      continue; // a file removed since it was used is no longer recent
    }
    lPaths.insert(lFile.Path);
    TShellItem lItem;
    const QString lName = PlaceLastPart(lFile.Path);
    // The root folder has no last part, so it would otherwise be listed with an empty name.
    lItem.Name = UniquePlaceItemName(lNames, lName.isEmpty() ? QStringLiteral("/") : lName);
    lItem.LocalPath = lFile.Path;
    TakePlaceItemStatus(lStatus, lItem);
    lLevel.Items.append(lItem);
  }
  return lLevel;
}

} // namespace

bool ParseShellAddress(const QString& pPath, TShellAddress& pAddress)
{
  if (!pPath.startsWith(QStringLiteral("shell:"), Qt::CaseInsensitive))
    return false;
  // The prefix is 6 characters long. Empty parts are skipped, so "shell:/Trash//a/" gives
  // {"Trash", "a"}, and both "shell:" and "shell:/" give no names and keep the default kind
  // Places.
  QStringList lNames = pPath.mid(6).split(QLatin1Char('/'), Qt::SkipEmptyParts);
  TShellAddress lAddress;
  if (!lNames.isEmpty()) {
    const TShellPlaceName* lPlace = FindShellPlace(lNames.first());
    if (!lPlace)
      return false;
    lNames.removeFirst();
    lAddress.Kind = lPlace->Kind;
    lAddress.Place = QLatin1String(lPlace->Name);
    if (lPlace->Kind == TShellPlaceKind::Folder) {
      lAddress.Folder = GetSpecialFolderPath(lPlace->Folder);
      if (lAddress.Folder.isEmpty())
        return false;
    }
  }
  // The names below are taken as they stand, without a look at the disk; LocalPathOf decides what
  // they lead to.
  lAddress.Below = lNames;
  // Written only on success, so a caller's address is unchanged when the result is false.
  pAddress = lAddress;
  return true;
}

QString ShellPlaceAddress(const QString& pPlace)
{
  return QStringLiteral("shell:") + pPlace;
}

// The two sets are shared by all steps of one listing, so the order of the steps decides which
// item keeps a plain name. A Folder place gives an empty level, because its content is not listed
// here.
TShellLevel ListShellPlace(TShellPlaceKind pKind)
{
  TShellLevel lLevel;
  QSet<QString> lNames;
  QSet<QString> lPaths;
  switch (pKind) {
  case TShellPlaceKind::Trash: return ListTrashPlace();
  case TShellPlaceKind::Recent: return ListRecentPlace();
  case TShellPlaceKind::Libraries: AddPlaceUserFolders(lLevel, lNames, lPaths, true); break;
  case TShellPlaceKind::QuickAccess:
    // The user folders come first: a bookmark of the same path is then dropped, and one labelled
    // "Music" for another folder becomes "Music (2)".
    AddPlaceUserFolders(lLevel, lNames, lPaths, false);
    for (const TShellBookmark& lBookmark :
         ReadShellBookmarks(ConfigHomeFolder() + QStringLiteral("/gtk-3.0/bookmarks")))
      AddPlaceFolder(lLevel, lNames, lPaths,
                     lBookmark.Label.isEmpty() ? PlaceLastPart(lBookmark.Path) : lBookmark.Label, lBookmark.Path);
    break;
  case TShellPlaceKind::Places:
    AddPlaceUserFolders(lLevel, lNames, lPaths, false);
    AddVirtualPlace(lLevel, lNames, "Trash");
    AddVirtualPlace(lLevel, lNames, "Recent");
    break;
  case TShellPlaceKind::Folder: break;
  }
  return lLevel;
}

// Builds the path from the names without checking that it exists; callers test that themselves.
// With /home/u/Documents as the folder, "shell:Documents/a/b" gives /home/u/Documents/a/b.
QString LocalPathOf(const TShellAddress& pAddress, QString* pError)
{
  // Sets the reason only when a caller wants one and returns the empty path that stands for
  // failure; pError is not touched on success.
  const auto lFail = [pError](const QString& pText) {
    if (pError)
      *pError = pText;
    return QString();
  };
  QString lBase;
  QStringList lBelow = pAddress.Below;
  if (pAddress.Kind == TShellPlaceKind::Folder) {
    lBase = pAddress.Folder;
  } else {
    if (lBelow.isEmpty())
      return lFail(QStringLiteral("%1 is no local folder").arg(ShellPlaceAddress(pAddress.Place)));
    // A full listing for each call, because only the listing knows which item a numbered name such
    // as "a (2)" belongs to. When items come or go, the number can move to another item.
    const TShellLevel lLevel = ListShellPlace(pAddress.Kind);
    // Taken off the list, so that only the names below the item are left for the loop that extends
    // the path.
    const QString lName = lBelow.takeFirst();
    for (const TShellItem& lItem : lLevel.Items)
      if (lItem.Name == lName)
        lBase = lItem.LocalPath;
    if (lBase.isEmpty())
      return lFail(lLevel.Error != 0
                       ? lLevel.Message
                       : QStringLiteral("%1 holds no item \"%2\"").arg(ShellPlaceAddress(pAddress.Place), lName));
  }
  for (const QString& lName : lBelow) {
    // Either name would make the joined path point somewhere other than an entry of the folder
    // reached so far.
    if (lName == QStringLiteral("..") || lName == QStringLiteral("."))
      return lFail(QStringLiteral("The name \"%1\" leads out of its folder").arg(lName));
    lBase = WithoutTrailingDelimiter(lBase) + QLatin1Char('/') + lName;
  }
  return lBase;
}

// A file that is missing, unreadable or refused gives an empty list and no error, so a user
// without bookmarks just sees the user folders.
QList<TShellBookmark> ReadShellBookmarks(const QString& pFileName)
{
  QList<TShellBookmark> lResult;
  const TDescriptor lFile(OpenRegularFileAt(AT_FDCWD, EncodeFileName(pFileName).constData(), nullptr, false));
  QByteArray lContent;
  if (lFile.Get() < 0 || !ReadRegularFile(lFile.Get(), cMaxShellBookmarksBytes, lContent))
    return lResult;
  int lCount = 0;
  for (const QByteArray& lRaw : lContent.split('\n')) {
    // Empty and skipped lines count too, so the limit bounds the work and not the number of
    // bookmarks.
    if (++lCount > cMaxShellBookmarkLines)
      break;
    const QByteArray lLine = lRaw.trimmed();
    const qsizetype lBlank = lLine.indexOf(' ');
    const QByteArray lUri = lBlank < 0 ? lLine : lLine.left(lBlank);
    QByteArray lRest;
    if (lUri.startsWith("file:///"))
      lRest = lUri.mid(7);
    else if (lUri.startsWith("file://localhost/"))
      lRest = lUri.mid(16);
    else
      continue; // a remote place, a comment or no URI
    // Decoded as bytes first and turned into text afterwards, because a file name need not be
    // valid UTF-8.
    const QByteArray lPath = QByteArray::fromPercentEncoding(lRest);
    // A "%00" decodes to a zero byte, at which a system call would end the path and so reach a
    // different file.
    if (lPath.contains('\0'))
      continue;
    lResult.append({WithoutTrailingDelimiter(DecodeFileName(lPath)),
                    lBlank < 0 ? QString() : QString::fromUtf8(lLine.mid(lBlank + 1)).trimmed()});
  }
  return lResult;
}
