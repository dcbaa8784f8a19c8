/*
 * Builds the list of top-level entries for a folder tree: computer, home, the user's special
 * folders, bookmarks and trash folders, in that order. CollectShellTreeRoots drives it, turning
 * paths into items with FolderItem and captions with MakeShellTreeRoot, and keeps a set of shown
 * paths so that a folder met again is skipped. Bookmarks and trash records are read through
 * ReadSmallFile, where a failure looks like an empty file. TrashedItemCaption separately recovers
 * the original name of a trashed item.
 */
#include "shell/Qiv.UI.Shell.TreeRoots.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/paths/Qiv.Shell.SpecialFolders.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"
#include "platform/Platform.Trash.h"
#include "presenters/framework/Qiv.Presenter.DragData.h"
#include "shellnamespace/QivItemIdList.h"

#include <QSet>

namespace {

QString ConfigHome()
{
  // A relative XDG_CONFIG_HOME is ignored like an unset one, and the profile's .config folder is
  // used.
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
    // Callers split the result at line ends; an empty array gives one empty line, which they skip.
    return QByteArray();
  }
}

QString LastSegment(const QString& pPath)
{
  // A path ending in a slash gives an empty segment, so "/" gives "" and callers need a fallback
  // for it.
  const qsizetype lSlash = pPath.lastIndexOf(QLatin1Char('/'));
  return lSlash < 0 ? pPath : pPath.mid(lSlash + 1);
}

Ref<IItemIdList> FolderItem(const QString& pPath)
{
  // Links are followed, so a link to a folder is accepted as a folder. A null result tells the
  // caller to leave the entry out.
  if (pPath.isEmpty() || !PathExists(pPath, TItemKind::Folder, TFollowLinks::Yes))
    return nullptr;
  return Ref<IItemIdList>(Make<TQivItemIdList>(pPath));
}

// "Trash" for the home trash, else "Trash (" + the volume's top folder + ")".
QString TrashCaption(const QString& pFilesFolder)
{
  // For "/mnt/usb/.Trash-1000/files" the trash is "/mnt/usb/.Trash-1000" and the top "/mnt/usb".
  // For "/mnt/usb/.Trash/1000/files" the first parent is "/mnt/usb/.Trash", so one more step up is
  // needed to reach "/mnt/usb".
  const QString lTrash = TPath::GetParentFolder(pFilesFolder);
  if (lTrash == HomeTrashFolder())
    return ResStr("Trash");
  QString lTop = TPath::GetParentFolder(lTrash);
  if (!LastSegment(lTrash).startsWith(QStringLiteral(".Trash-")))
    lTop = TPath::GetParentFolder(lTop); // "$topdir/.Trash/$uid"
  return ResStr("Trash") + QStringLiteral(" (") + lTop + QLatin1Char(')');
}

} // namespace

TQivShellTreeRoot MakeShellTreeRoot(const Ref<IItemIdList>& pItemIdList, TQivShellFolder pSpecialFolder)
{
  QString lCaption;
  const QString lPath = pItemIdList ? pItemIdList->Path() : QString();
  switch (pSpecialFolder) {
  case SF_DRIVES: lCaption = ResStr("Computer"); break;
  case SF_PROFILE: lCaption = ResStr("Home"); break;
  case SF_BITBUCKET: lCaption = TrashCaption(lPath); break;
  // The last segment of "/" is empty, so the root folder shows its path instead.
  default: lCaption = lPath == QStringLiteral("/") ? lPath : LastSegment(lPath); break;
  }
  return {lCaption, pItemIdList, pSpecialFolder};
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
    // Blank and rejected lines count too: the limit bounds the lines examined, not the bookmarks
    // kept.
    if (++lCount > cMaxBookmarks)
      break;
    const QByteArray lTrimmed = lLine.trimmed();
    if (lTrimmed.isEmpty())
      continue;
    const qsizetype lBlank = lTrimmed.indexOf(' ');
    const QByteArray lUri = lBlank < 0 ? lTrimmed : lTrimmed.left(lBlank);
    QString lPath;
    if (!TDragData::PathOfFileUri(lUri, lPath))
      continue; // a remote place or no URI at all
    const Ref<IItemIdList> lItem = FolderItem(lPath);
    if (!lItem)
      continue;
    const QString lLabel = lBlank < 0 ? QString() : QString::fromUtf8(lTrimmed.mid(lBlank + 1)).trimmed();
    lResult.append({lLabel.isEmpty() ? LastSegment(lItem->Path()) : lLabel, lItem, SF_FILESYSTEMFOLDER});
  }
  return lResult;
}

QList<TQivShellTreeRoot> CollectShellTreeRoots()
{
  QList<TQivShellTreeRoot> lRoots;
  // Paths already in the tree. The computer entry and the trash folders do not take part in this
  // check.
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
    // The set also grows with the bookmarks, so of two bookmarks for one folder the first one
    // wins, with its label.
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
    // The 5 skips "Path=". Percent codes stand for bytes, so they are undone before the bytes are
    // decoded as a file name: "Path=docs/a%20b.txt" gives "a b.txt".
    const QString lOriginal = DecodeFileName(QByteArray::fromPercentEncoding(lLine.mid(5).trimmed()));
    const QString lName = LastSegment(lOriginal);
    return lName.isEmpty() ? pName : lName;
  }
  return pName;
}
