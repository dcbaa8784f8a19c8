// The top level of the shell tree on Linux: Computer (the mounted drives below it), Home,
// the user's XDG folders, the local bookmarks of the desktop's file chooser
// ($XDG_CONFIG_HOME/gtk-3.0/bookmarks) and the Trash folders of the user.
//
// The bookmarks file comes from other programs: at most cMaxBookmarksFileSize bytes and
// cMaxBookmarks lines are read, and only "file:" URIs of this machine are taken (an empty
// host or "localhost"); other lines (remote places, comments) are skipped. A bookmark
// that is no folder is left out, and so is one already shown as another root.
//
// The program changes the file only to add or remove a bookmark of a folder: the file is
// replaced whole by a new one made beside it (O_EXCL, the old file's permissions) and
// renamed over it, so readers never see half a file; every other line stays byte for
// byte. A link, or anything but a regular file, at the file's name is refused, and so is
// a file past cMaxBookmarksFileSize: neither is written through nor cut short.
//
// Everything reads the environment afresh; any thread.
#pragma once

#include "core/shell/Qiv.Shell.Types.ItemIdList.h"

#include <QList>
#include <QString>

constexpr qint64 cMaxBookmarksFileSize = 64 * 1024;
constexpr int cMaxBookmarks = 1000;

struct TQivShellTreeRoot
{
  QString Caption;
  Ref<IItemIdList> ItemIdList;
  // SF_DRIVES for Computer, SF_PROFILE for Home, SF_BITBUCKET for a trash, the XDG folder's
  // own, SF_FILESYSTEMFOLDER for a bookmark.
  TQivShellFolder SpecialFolder = SF_FILESYSTEMFOLDER;
};

// The root for an item: "Computer" for SF_DRIVES, "Home" for SF_PROFILE, a trash's caption
// for SF_BITBUCKET, else the folder's name ("/" for the top folder).
TQivShellTreeRoot MakeShellTreeRoot(const Ref<IItemIdList>& pItemIdList, TQivShellFolder pSpecialFolder);
// $XDG_CONFIG_HOME/gtk-3.0/bookmarks ($HOME/.config when the variable is not set).
QString LocalBookmarksFileName();
// The local folders of a bookmarks file, captioned with their label (the text after the
// first blank) or else their folder name. A missing, unreadable or oversized file gives
// none.
QList<TQivShellTreeRoot> ReadLocalBookmarks(const QString& pFileName);
// Whether pFolder is one of the local bookmarks (its path, exactly).
bool IsLocalBookmark(const QString& pFolder);
// Adds pFolder (an absolute path) as the last bookmark, without label; one there already
// changes nothing. False with the reason in pError when the file cannot be written.
bool AddLocalBookmark(const QString& pFolder, QString* pError = nullptr);
// Removes the lines of pFolder; nothing to remove changes nothing. False with the reason
// in pError when the file cannot be written.
bool RemoveLocalBookmark(const QString& pFolder, QString* pError = nullptr);
// Computer, Home, the XDG folders that exist and differ from Home (Desktop, Documents,
// Downloads, Music, Pictures, Public, Templates, Videos), the local bookmarks, the Trash
// folders ("Trash" for the home trash, "Trash (mount point)" for those of other volumes).
QList<TQivShellTreeRoot> CollectShellTreeRoots();
// The name of a trashed item as it was before (the last part of the Path key of
// info/NAME.trashinfo beside pFilesFolder), or pName when there is none. The info file
// is read up to cMaxBookmarksFileSize bytes.
QString TrashedItemCaption(const QString& pFilesFolder, const QString& pName);
