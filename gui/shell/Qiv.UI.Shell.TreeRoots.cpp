/*
 * Builds the list of root entries for the shell tree and keeps the bookmarks file that supplies
 * some of them. CollectShellTreeRoots turns folder paths into items through FolderItem and drops
 * paths already shown. The Make...Rows functions instead return row sources whose callbacks are
 * called later and create the next level's source row by row. Reading bookmarks tolerates failure
 * and yields nothing, while both changes to the file go through ChangeBookmarksFile, which reports
 * failure through Refused. PathOfBookmarkLine is the one place that decides which folder a line
 * names, so reading, testing, adding and removing agree.
 */
#include "gui/shell/Qiv.UI.Shell.TreeRoots.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/paths/Qiv.Shell.SpecialFolders.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"
#include "platform/Platform.Files.h"
#include "platform/Platform.Trash.h"
#include "presenters/framework/Qiv.Presenter.DragData.h"
#include "shellitems/QivItemIdList.h"

#include <QRandomGenerator>
#include <QSet>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An empty or relative XDG_CONFIG_HOME counts as not set: "conf" gives the .config folder of the
// profile, "/data/conf" is taken as it is.
QString ConfigHome()
{
  const QByteArray lConfig = qgetenv("XDG_CONFIG_HOME");
  if (!lConfig.isEmpty() && lConfig.startsWith('/'))
    return DecodeFileName(lConfig);
  return GetSpecialFolderPath(SF_PROFILE) + QStringLiteral("/.config");
}

// The bytes of a small file of another program, or nothing when it is missing, no regular
// file, unreadable or past pLimit.
QByteArray ReadSmallFile(const QString& pFileName, qint64 pLimit)
{
  try {
    return TFile::ReadAllBytes(pFileName, pLimit);
  } catch (const Exception&) {
    // Callers split the result at line ends; empty bytes give them one empty line, which matches
    // nothing, so they need no check of their own.
    return QByteArray();
  }
}

// "/a/b" gives "b", a text without a slash comes back whole, and "/" gives an empty text, which
// callers have to handle.
QString LastSegment(const QString& pPath)
{
  const qsizetype lSlash = pPath.lastIndexOf(QLatin1Char('/'));
  return lSlash < 0 ? pPath : pPath.mid(lSlash + 1);
}

// Null for an empty path and for anything that is no existing folder; a link to a folder counts as
// one. Callers must test the result before asking for its Path.
Ref<IItemIdList> FolderItem(const QString& pPath)
{
  if (pPath.isEmpty() || !PathExists(pPath, TItemKind::Folder, TFollowLinks::Yes))
    return nullptr;
  return Ref<IItemIdList>(Make<TQivItemIdList>(pPath));
}

// "Trash" for the home trash, else "Trash (" + the volume's top folder + ")".
QString TrashCaption(const QString& pFilesFolder)
{
  // Two layouts lead to the same top folder. "/mnt/usb/.Trash-1000/files" has the trash
  // "/mnt/usb/.Trash-1000", whose parent is already "/mnt/usb". "/mnt/usb/.Trash/1000/files" has
  // the trash "/mnt/usb/.Trash/1000", so one more step up is needed.
  const QString lTrash = TPath::GetParentFolder(pFilesFolder);
  if (lTrash == HomeTrashFolder())
    return ResStr("Trash");
  QString lTop = TPath::GetParentFolder(lTrash);
  if (!LastSegment(lTrash).startsWith(QStringLiteral(".Trash-")))
    lTop = TPath::GetParentFolder(lTop); // "$topdir/.Trash/$uid"
  return ResStr("Trash") + QStringLiteral(" (") + lTop + QLatin1Char(')');
}

// The local path a bookmarks line names; empty for a remote place, a comment or no URI.
QString PathOfBookmarkLine(const QByteArray& pLine)
{
  const QByteArray lTrimmed = pLine.trimmed();
  const qsizetype lBlank = lTrimmed.indexOf(' ');
  const QByteArray lUri = lBlank < 0 ? lTrimmed : lTrimmed.left(lBlank);
  QString lPath;
  if (lUri.isEmpty() || !TDragData::PathOfFileUri(lUri, lPath))
    return QString();
  // "file:///a/b/" and "file:///a/b" name one folder.
  while (lPath.size() > 1 && lPath.endsWith(QLatin1Char('/')))
    lPath.chop(1);
  return lPath;
}

// Returns false in every case, so that a caller can fill in the reason and leave in one statement;
// pError may be null when the reason is not wanted.
bool Refused(QString* pError, const QString& pFileName, int pErrno)
{
  if (pError)
    *pError = ResStr("The bookmarks file \"%1\" cannot be changed: %2")
                  .arg(pFileName, SystemErrorText(WindowsErrorFromErrno(pErrno)));
  return false;
}

// Replaces the bookmarks file by what pChange makes of its bytes (none when it does not
// exist): a new file beside it, renamed over it. Nothing is written when nothing changes.
bool ChangeBookmarksFile(const std::function<QByteArray(const QByteArray&)>& pChange, QString* pError)
{
  const QString lFileName = LocalBookmarksFileName();
  const QString lFolder = TPath::GetParentFolder(lFileName);
  const QByteArray lName = EncodeFileName(LastSegment(lFileName));
  try {
    TFile::ForceDirectories(lFolder);
  } catch (const Exception&) {
    // errno can be 0 after an exception; EACCES then stands in, so the message still carries a
    // reason.
    return Refused(pError, lFileName, errno ? errno : EACCES);
  }
  // The steps below name the file relative to this descriptor, so they all work in the same folder
  // even if its path is renamed or replaced meanwhile.
  const TDescriptor lDir(::open(EncodeFileName(lFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (lDir.Get() < 0)
    return Refused(pError, lFileName, errno);
  QByteArray lOld;
  mode_t lMode = 0644;
  struct stat lStat;
  // The name itself is examined, not the target of a link. ENOENT is the one error that is no
  // failure: lOld stays empty and lMode 0644, and the first bookmark creates the file.
  if (::fstatat(lDir.Get(), lName.constData(), &lStat, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISREG(lStat.st_mode))
      return Refused(pError, lFileName, S_ISLNK(lStat.st_mode) ? ELOOP : EINVAL);
    // The name may have changed hands since the check above. O_NOFOLLOW makes the open fail on a
    // link, and O_NONBLOCK keeps it from waiting for a writer if a FIFO is there now.
    const TDescriptor lFile(::openat(lDir.Get(), lName.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (lFile.Get() < 0)
      return Refused(pError, lFileName, errno);
    // Asked again of the opened file, because only this answer is sure to describe the file that
    // is read; lMode is taken from it too.
    if (::fstat(lFile.Get(), &lStat) != 0 || !S_ISREG(lStat.st_mode))
      return Refused(pError, lFileName, EINVAL);
    if (!ReadRegularFile(lFile.Get(), cMaxBookmarksFileSize, lOld))
      return Refused(pError, lFileName, errno);
    lMode = lStat.st_mode & 0777;
  } else if (errno != ENOENT)
    return Refused(pError, lFileName, errno);
  const QByteArray lNew = pChange(lOld);
  // A change function says "nothing to do" by returning the bytes it was given; this counts as
  // success.
  if (lNew == lOld)
    return true;
  const QByteArray lTemp =
      '.' + lName + '.' + QByteArray::number(QRandomGenerator::system()->generate64(), 16) + QByteArrayLiteral(".tmp");
  // Declared outside the block because lOut goes out of scope before the rename, while the error
  // is still needed after it.
  int lError = 0;
  {
    // O_EXCL fails on a name already taken instead of reusing that file. The file starts with
    // 0600, so other users cannot open it before its final permissions are set.
    const TDescriptor lOut(
        ::openat(lDir.Get(), lTemp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (lOut.Get() < 0)
      return Refused(pError, lFileName, errno);
    // From here errors are collected instead of returned, so that the temporary file is removed
    // below. The first error wins, as each later step runs only while lError is 0.
    lError = WriteAllBytes(lOut.Get(), lNew);
    // The permissions are set with fchmod because the mode given to open is reduced by the
    // process's umask.
    if (lError == 0 && ::fchmod(lOut.Get(), lMode) != 0)
      lError = errno;
    // The bytes must reach the disk before the rename; otherwise a crash could leave the bookmarks
    // name on an empty or partial file.
    if (lError == 0 && ::fsync(lOut.Get()) != 0)
      lError = errno;
  }
  // The rename replaces whatever is at the name now, a link too, and never writes through it.
  if (lError == 0 && ::renameat(lDir.Get(), lTemp.constData(), lDir.Get(), lName.constData()) != 0)
    lError = errno;
  // The old file is still in place here, since a failed rename changes nothing; only the temporary
  // file has to go.
  if (lError != 0) {
    ::unlinkat(lDir.Get(), lTemp.constData(), 0);
    return Refused(pError, lFileName, lError);
  }
  return true;
}

} // namespace

TQivShellTreeRoot MakeShellTreeRoot(const Ref<IItemIdList>& pItemIdList, TQivShellFolder pSpecialFolder)
{
  QString lCaption;
  // A null item is allowed and gives an empty path; the captions of Computer and Home do not
  // depend on it.
  const QString lPath = pItemIdList ? pItemIdList->Path() : QString();
  switch (pSpecialFolder) {
  case SF_DRIVES: lCaption = ResStr("Computer"); break;
  case SF_PROFILE: lCaption = ResStr("Home"); break;
  case SF_BITBUCKET: lCaption = TrashCaption(lPath); break;
  default: lCaption = lPath == QStringLiteral("/") ? lPath : LastSegment(lPath); break;
  }
  return {lCaption, pItemIdList, pSpecialFolder};
}

TQivShellTreeRoot MakePlaceRoot(TShellPlacesModel::TTopRow pPlace)
{
  const TShellPlaceRow lTop = TShellPlacesModel::TopRow(pPlace);
  // Any place other than Quick Access and Libraries is treated as the network.
  const TQivShellFolder lFolder = pPlace == TShellPlacesModel::trQuickAccess ? SF_QUICKACCESS
                                  : pPlace == TShellPlacesModel::trLibraries ? SF_LIBRARIES
                                                                             : SF_NETWORK;
  return {lTop.Caption, Ref<IItemIdList>(Make<TQivItemIdList>(lTop.Address)), lFolder};
}

std::shared_ptr<const TQivShellTreeRowSource> MakeShareFolderRows(const QString& pFolder,
                                                                  TShellPlacesModel::TFolderLister pLister)
{
  auto lRows = std::make_shared<TQivShellTreeRowSource>();
  // The default is settled once, and RowsBelow hands the same lister to each deeper level, so a
  // lister given at the top serves the whole subtree.
  const TShellPlacesModel::TFolderLister lLister =
      pLister ? std::move(pLister) : TShellPlacesModel::TFolderLister(&TShellPlacesModel::ListShareFolders);
  lRows->List = [lLister, pFolder] { return lLister(pFolder); };
  lRows->Slow = true;
  lRows->Sorted = true;
  lRows->BusyCaption = ResStr("Listing the folders...");
  // Recursion happens one level per call: the source for "\\name\share\a" is made only when
  // RowsBelow is called for that row. The callbacks hold copies, so they do not depend on the
  // arguments' lifetime.
  lRows->RowsBelow = [lLister](const TShellPlaceRow& pRow) { return MakeShareFolderRows(pRow.Address, lLister); };
  return lRows;
}

std::shared_ptr<const TQivShellTreeRowSource> MakeShareRows(const QString& pComputer,
                                                            TShellPlacesModel::TShareLister pLister,
                                                            TShellPlacesModel::TFolderLister pFolders)
{
  auto lRows = std::make_shared<TQivShellTreeRowSource>();
  const TShellPlacesModel::TShareLister lLister =
      pLister ? std::move(pLister) : TShellPlacesModel::TShareLister(&TShellPlacesModel::ListComputerShares);
  lRows->List = [lLister, pComputer] { return lLister(pComputer); };
  lRows->Slow = true;
  lRows->BusyCaption = ResStr("Listing the shares...");
  // pFolders may still be empty here; MakeShareFolderRows puts its default in. Sorted stays false,
  // so shares keep the lister's order.
  lRows->RowsBelow = [pFolders](const TShellPlaceRow& pRow) { return MakeShareFolderRows(pRow.Address, pFolders); };
  return lRows;
}

std::shared_ptr<const TQivShellTreeRowSource> MakePlaceRows(TQivShellFolder pFolder,
                                                            TShellPlacesModel::TNetworkLister pLister,
                                                            TShellPlacesModel::TShareLister pShares,
                                                            TShellPlacesModel::TFolderLister pFolders)
{
  auto lRows = std::make_shared<TQivShellTreeRowSource>();
  switch (pFolder) {
  case SF_QUICKACCESS:
    lRows->List = [] { return TShellPlacesModel::FolderRows(TShellPlacesModel::trQuickAccess); };
    lRows->LeafRows = true;
    break;
  // Neither LeafRows nor RowsBelow is set, which marks these rows as ordinary folders to browse.
  case SF_LIBRARIES: lRows->List = [] { return TShellPlacesModel::FolderRows(TShellPlacesModel::trLibraries); }; break;
  case SF_NETWORK:
    lRows->List =
        pLister ? std::move(pLister) : TShellPlacesModel::TNetworkLister(&TShellPlacesModel::ListNetworkComputers);
    lRows->Slow = true;
    lRows->BusyCaption = ResStr("Searching the network...");
    // Both listers are carried along unused by this level, because the shares and folders below
    // are reached only through this callback.
    lRows->RowsBelow = [pShares, pFolders](const TShellPlaceRow& pRow) {
      return MakeShareRows(pRow.Address, pShares, pFolders);
    };
    break;
  default: return nullptr;
  }
  return lRows;
}

QString LocalBookmarksFileName()
{
  return ConfigHome() + QStringLiteral("/gtk-3.0/bookmarks");
}

QList<TQivShellTreeRoot> ReadLocalBookmarks(const QString& pFileName)
{
  QList<TQivShellTreeRoot> lResult;
  const QList<QByteArray> lLines = ReadSmallFile(pFileName, cMaxBookmarksFileSize).split('\n');
  int lCount = 0;
  for (const QByteArray& lLine : lLines) {
    // Counts lines, not accepted bookmarks: comments and remote places use up the limit as well.
    if (++lCount > cMaxBookmarks)
      break;
    const QByteArray lTrimmed = lLine.trimmed();
    const QString lPath = PathOfBookmarkLine(lTrimmed);
    if (lPath.isEmpty())
      continue; // a remote place or no URI at all
    const qsizetype lBlank = lTrimmed.indexOf(' ');
    const Ref<IItemIdList> lItem = FolderItem(lPath);
    if (!lItem)
      continue;
    const QString lLabel = lBlank < 0 ? QString() : QString::fromUtf8(lTrimmed.mid(lBlank + 1)).trimmed();
    lResult.append({lLabel.isEmpty() ? LastSegment(lItem->Path()) : lLabel, lItem, SF_FILESYSTEMFOLDER});
  }
  return lResult;
}

bool IsLocalBookmark(const QString& pFolder)
{
  int lCount = 0;
  for (const QByteArray& lLine : ReadSmallFile(LocalBookmarksFileName(), cMaxBookmarksFileSize).split('\n')) {
    if (++lCount > cMaxBookmarks)
      break;
    // Compares text without looking at the disk, so a bookmark of a folder that has vanished still
    // counts. The test for an empty pFolder matters because skipped lines give an empty path too
    // and would match it.
    if (!pFolder.isEmpty() && PathOfBookmarkLine(lLine) == pFolder)
      return true;
  }
  return false;
}

bool AddLocalBookmark(const QString& pFolder, QString* pError)
{
  // Checked before the file is touched, since a relative path or one with a NUL names no folder a
  // "file:" URI could stand for.
  if (!pFolder.startsWith(QLatin1Char('/')) || FileNameHasNul(pFolder))
    return Refused(pError, LocalBookmarksFileName(), EINVAL);
  return ChangeBookmarksFile(
      [&pFolder](const QByteArray& pOld) {
        // Returning the old bytes unchanged makes ChangeBookmarksFile succeed without writing.
        for (const QByteArray& lLine : pOld.split('\n'))
          if (PathOfBookmarkLine(lLine) == pFolder)
            return pOld;
        QByteArray lNew = pOld;
        if (!lNew.isEmpty() && !lNew.endsWith('\n'))
          lNew += '\n';
        return lNew + EncodedFileUri(pFolder) + '\n';
      },
      pError);
}

bool RemoveLocalBookmark(const QString& pFolder, QString* pError)
{
  return ChangeBookmarksFile(
      [&pFolder](const QByteArray& pOld) {
        // Line by line, each kept with its own end, so the others stay as they were.
        QByteArray lNew;
        qsizetype lStart = 0;
        while (lStart < pOld.size()) {
          qsizetype lEnd = pOld.indexOf('\n', lStart);
          // lEnd lies just past the line end, or at the end of the bytes for an unfinished last
          // line: "A\nB" gives 0 to 2, then 2 to 3.
          lEnd = lEnd < 0 ? pOld.size() : lEnd + 1;
          const QByteArray lLine = pOld.mid(lStart, lEnd - lStart);
          // Comments and remote places have an empty path, so an empty pFolder would delete them
          // all; it keeps every line instead.
          if (pFolder.isEmpty() || PathOfBookmarkLine(lLine) != pFolder)
            lNew += lLine;
          lStart = lEnd;
        }
        return lNew;
      },
      pError);
}

QList<TQivShellTreeRoot> CollectShellTreeRoots()
{
  QList<TQivShellTreeRoot> lRoots;
  // Paths already taken by a root. The first to claim a path keeps it, so the order is Home, then
  // the user folders, then the bookmarks; Computer and the trashes take no part.
  QSet<QString> lShown;
  lRoots.append(MakeShellTreeRoot(TQivItemIdList::CreateForSpecialFolder(SF_DRIVES, false), SF_DRIVES));
  const QString lHome = GetSpecialFolderPath(SF_PROFILE);
  if (const Ref<IItemIdList> lItem = FolderItem(lHome)) {
    lRoots.append(MakeShellTreeRoot(lItem, SF_PROFILE));
    lShown.insert(lItem->Path());
  }
  for (const TQivShellFolder lFolder : {SF_DESKTOPDIRECTORY, SF_PERSONAL, SF_DOWNLOADS, SF_MY_MUSIC, SF_MYPICTURES,
                                        SF_COMMON_DOCUMENTS, SF_TEMPLATES, SF_MY_VIDEOS}) {
    const Ref<IItemIdList> lItem = FolderItem(GetSpecialFolderPath(lFolder));
    if (!lItem || lShown.contains(lItem->Path()))
      continue; // switched off (xdg-user-dirs points such folders at $HOME) or missing
    lShown.insert(lItem->Path());
    lRoots.append(MakeShellTreeRoot(lItem, lFolder));
  }
  for (const TQivShellTreeRoot& lBookmark : ReadLocalBookmarks(LocalBookmarksFileName())) {
    if (lShown.contains(lBookmark.ItemIdList->Path()))
      continue;
    lShown.insert(lBookmark.ItemIdList->Path());
    lRoots.append(lBookmark);
  }
  for (const Ref<IItemIdList>& lTrash : TQivItemIdList::CreateTrashFolders())
    lRoots.append(MakeShellTreeRoot(lTrash, SF_BITBUCKET));
  return lRoots;
}

QString TrashedItemCaption(const QString& pFilesFolder, const QString& pName)
{
  const QString lInfo =
      TPath::GetParentFolder(pFilesFolder) + QStringLiteral("/info/") + pName + QStringLiteral(".trashinfo");
  for (const QByteArray& lLine : ReadSmallFile(lInfo, cMaxBookmarksFileSize).split('\n')) {
    if (!lLine.startsWith("Path="))
      continue;
    // Percent signs are resolved to raw bytes before decoding, as a file name need not be valid
    // UTF-8. "Path=docs/my%20file.txt" becomes "docs/my file.txt" and then "my file.txt".
    const QString lOriginal = DecodeFileName(QByteArray::fromPercentEncoding(lLine.mid(5).trimmed()));
    const QString lName = LastSegment(lOriginal);
    // The first Path line decides, even when it yields no name.
    return lName.isEmpty() ? pName : lName;
  }
  return pName;
}
